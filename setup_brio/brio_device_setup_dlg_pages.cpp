// The pages of the first-generation setup dialog: its controls, where they
// stand and their hints. The groups whose sizes the dialog's rules change
// (fail-safe, alarm, post processing) are placed by pixel, so all are.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "setup_brio/brio_device_setup_dlg.h"
#include "setup_brio/brio_setup_buttons.h"
#include "setup_common/setup_change_timer.h"
#include "setup_common/setup_form_builder.h"

namespace {

using Form = TSetupFormBuilder;

// Fixed text shown as the hint of the ambient field and of both fail-safe temperature fields. The
// constant does not take RangeLow or RangeHigh into account.
constexpr const char* kTempHint = "-40 ... 500°C";
// Hint shared by the fail-safe and alarm-output millivolt fields. The mV output fields pass their
// own hint text instead.
constexpr const char* kBrioMvHint = "0 ... 11000";
// The items of the fail-safe lists, as they stand (they are not renamed).
const std::initializer_list<const char*> kFailsafeItems = {
    "@under -> mV min  , @over -> mV max", "@under -> mV max , @over -> mV min",
    "@under -> mV min  , @over -> mV min", "@under -> mV max , @over -> mV max"};

}  // namespace

// Builds the widget tree in a set order: the tab widget and its six pages first, because each
// Create...Page fills a page pointer set here, then the page contents, the buttons and the change
// timer. The object names given throughout are the keys the language and configuration files use,
// so renaming one breaks that lookup.
void TBrioDeviceSetupDLg::CreatePages() {
  setObjectName(QStringLiteral("BrioDeviceSetupDLg"));
  setWindowTitle(QStringLiteral("Device Setup"));
  resize(567, 418);
  auto* layout = new QVBoxLayout(this);
  pControl = new QTabWidget(this);
  pControl->setObjectName(QStringLiteral("pControl"));
  // Stretch 1 gives the tab widget whatever height the layout has left over.
  layout->addWidget(pControl, 1);
  tsGeneral = Form::Page(pControl, "tsGeneral", "General");
  tsOutput = Form::Page(pControl, "tsOutput", "Output");
  tsMaterial = Form::Page(pControl, "tsMaterial", "Material tab.");
  tsAlarm = Form::Page(pControl, "tsAlarm", "Alarm");
  tsPostProcessing = Form::Page(pControl, "tsPostProcessing", "Post Processing");
  tsCalibration = Form::Page(pControl, "tsCalibration", "Calibration");
  CreateGeneralPage();
  CreateOutputPage();
  CreateMaterialPage();
  CreateAlarmPage();
  CreatePostProcessingPage();
  CreateCalibrationPage();
  // The material table is not offered.
  Form::OfferPage(pControl, kPageMaterial, false);
  CreateButtons();
  // The tick only sets which controls are shown and enabled.
  SetupChangeTimer::TRules rules;
  // The timer ticks every kChangeTimerMs, which is 100 ms. Its rules carry only the interval.
  rules.intervalMs = kChangeTimerMs;
  ChangeTimer = new SetupChangeTimer(this, QStringLiteral("ChangeTimer"), rules);
}

void TBrioDeviceSetupDLg::CreateGeneralPage() {
  // The group spans y 8 to 188, well above the IN-pin group at y 226.
  gbGeneral = Form::Group(tsGeneral, "gbGeneral", "General setup", 8, 8, 530, 180);
  QWidget* g = gbGeneral;
  // The fields stand in one column, right of the longest caption with its
  // unit ("Ambient temperature: [°F]:").
  constexpr int kField = 190;
  Form::Label(g, "lblTrans", "Transmission:", 12, 22);
  eTrans = Form::Edit(g, "eTrans", kField, 22, "0.1 ... 1.1");
  Form::Label(g, "lblAvg", "Avg. Time [s]:", 12, 47);
  eAvg = Form::Edit(g, "eAvg", kField, 47, "0 ... 999.95");
  // The box starts 80 px right of the average field's left edge, which leaves the field that much
  // room. It sits 2 px lower to line up with the edit's text.
  cbSmartAvg = Form::Check(g, "cbSmartAvg", "Smart averaging", kField + 80, 49, 160);
  Form::Label(g, "lblEmissSrc", "Emissivity Source:", 12, 72, 170);
  cbEmissSrc = Form::Combo(g, "cbEmissSrc", kField, 72, 180, {"FixedValue", "External Analog"});
  lblEmiss = Form::Label(g, "lblEmiss", "Emissivity:", 12, 97);
  eEmiss = Form::Edit(g, "eEmiss", kField, 97, "0.1 ... 1.1");
  Form::Label(g, "lblAmbSrc", "Ambient temp. source:", 12, 122, 170);
  cbAmbSrc =
      Form::Combo(g, "cbAmbSrc", kField, 122, 180, {"Internal (Head)", "External Analog", "FixedValue"});
  lblFixAmb = Form::Label(g, "lblFixAmb", "Ambient temperature:", 12, 147, 150);
  eFixAmb = Form::Edit(g, "eFixAmb", kField, 147, kTempHint);
  // TempLbl1 is paired with lblFixAmb, the caption it stands behind, so the unit-label code can
  // find its neighbour.
  TempLbl[0] = Form::Label(g, "TempLbl1", "", 137, 147, 40);
  TempLblPartner[0] = lblFixAmb;

  // The group goes along to every page shown, at this place: below the
  // tallest groups of any page (those of the output page end at 218).
  gbINPinConfig = Form::Group(tsGeneral, "gbINPinConfig", "\"IN\" pin is configured as", 8, 226, 530, 60);
  // Built by hand rather than with Form::Label so it can span the group's inner width (8 + 514 =
  // 522 of 530), centred and bold. It starts with no text.
  lblINPinConfig = new QLabel(gbINPinConfig);
  lblINPinConfig->setObjectName(QStringLiteral("lblINPinConfig"));
  lblINPinConfig->setGeometry(8, 24, 514, 20);
  lblINPinConfig->setAlignment(Qt::AlignCenter);
  QFont bold = lblINPinConfig->font();
  bold.setBold(true);
  lblINPinConfig->setFont(bold);
}

void TBrioDeviceSetupDLg::CreateOutputPage() {
  QWidget* p = tsOutput;
  // gbOutput, gbBurst and gbOutAlarm all start at (8, 58) and overlap on the page. Showing more
  // than one at a time would stack them.
  gbMode = Form::Group(p, "gbMode", "Mode:", 8, 4, 530, 48);
  cbOutMode =
      Form::Combo(gbMode, "cbOutMode", 12, 20, 200, {"mVOutput", "CommOutput", "BurstOutput", "AlarmOutput"});

  // 180 px wide, so it ends at x 188, just left of the fail-safe group at x 192.
  gbOutput = Form::Group(p, "gbOutput", "mV output  :", 8, 58, 180, 130);
  lblOutputTempMin = Form::Label(gbOutput, "lblOutputTempMin", "Temp min", 8, 22, 50);
  eTmin = Form::Edit(gbOutput, "eTmin", 105, 22, "-30.0..900.0");
  // TempLbl3 fills the gap between its caption (x 8 to 58) and the field at x 105, ending at x
  // 103.
  TempLbl[2] = Form::Label(gbOutput, "TempLbl3", "", 58, 22, 45);
  TempLblPartner[2] = lblOutputTempMin;
  lblOutputTempMax = Form::Label(gbOutput, "lblOutputTempMax", "Temp max", 8, 47, 50);
  eTmax = Form::Edit(gbOutput, "eTmax", 105, 47, "-30.0..900.0");
  TempLbl[3] = Form::Label(gbOutput, "TempLbl4", "", 58, 47, 45);
  TempLblPartner[3] = lblOutputTempMax;
  Form::Label(gbOutput, "lblMVmin", "mV min :", 8, 72, 90);
  eMVmin = Form::Edit(gbOutput, "eMVmin", 105, 72, "0 ... 10000");
  Form::Label(gbOutput, "lblMVmax", "mV min :", 8, 97, 90);
  eMVmax = Form::Edit(gbOutput, "eMVmax", 105, 97, "0 ... 10000");

  // 137 px tall, so it ends at y 195.
  gbFailsafe = Form::Group(p, "gbFailsafe", "Failsafe settings :", 192, 58, 345, 137);
  QWidget* f = gbFailsafe;
  Form::Label(f, "lblFsTmin", "Temp min:", 8, 22, 70);
  eFsTmin = Form::Edit(f, "eFsTmin", 80, 22, kTempHint);
  // TempLbl5 and TempLbl6 get no partner, so their units stand right of the fields (field at x 80,
  // unit at x 147).
  TempLbl[4] = Form::Label(f, "TempLbl5", "", 147, 22, 35);
  Form::Label(f, "lblFsTmax", "Temp max:", 8, 47, 70);
  eFsTmax = Form::Edit(f, "eFsTmax", 80, 47, kTempHint);
  TempLbl[5] = Form::Label(f, "TempLbl6", "", 147, 47, 35);
  // A second column at x 185 on the same rows as the temperatures. Each mV field has a fixed "mV"
  // label after it.
  eFsmVmin = Form::Edit(f, "eFsmVmin", 185, 22, kBrioMvHint);
  Form::Label(f, "lblFsmVmin", "mV", 255, 22, 30);
  eFsmVmax = Form::Edit(f, "eFsmVmax", 185, 47, kBrioMvHint);
  Form::Label(f, "lblFsmVmax", "mV", 255, 47, 30);
  Form::Label(f, "lblFsAmb", "Amb. failsafe:", 8, 75, 90);
  // Both fail-safe lists take kFailsafeItems, so their indices 0 to 3 mean the same choices.
  cbFsAmb = Form::Combo(f, "cbFsAmb", 100, 75, 235, kFailsafeItems);
  Form::Label(f, "lblFsTarget", "Target failsafe:", 8, 102, 90);
  cbFsTarget = Form::Combo(f, "cbFsTarget", 100, 102, 235, kFailsafeItems);
  // The box sits on the group's frame, outside it, so the group's enabling
  // does not reach it.
  cbFailsafe = Form::Check(p, "cbFailsafe", "", 300, 56);

  gbBurst = Form::Group(p, "gbBurst", "Burstmode :", 8, 58, 260, 160);
  // The three name arrays and cbBurst are indexed together by i. All four hold five entries,
  // matching the loop bound.
  const char* burstNames[] = {"cbBurst1", "cbBurst2", "cbBurst3", "cbBurst4", "cbBurst5"};
  const char* burstLabels[] = {"lblBurst1", "lblBurst2", "lblBurst3", "lblBurst4", "lblBurst5"};
  const char* burstCaptions[] = {"Value 1:", "Value 2:", "Value 3:", "Value 4:", "Value 5:"};
  for (int i = 0; i < 5; ++i) {
    // Rows are 26 px apart: y 22, 48, 74, 100 and 126, all inside the 160-px group.
    Form::Label(gbBurst, burstLabels[i], burstCaptions[i], 8, 22 + 26 * i, 60);
    // Every burst list gets the same seven items, with "None" at index 0.
    cbBurst[i] = Form::Combo(gbBurst, burstNames[i], 70, 22 + 26 * i, 180,
                             {"None", "ProcessTemp", "InternalTemp", "Emissivity", "Transmissivity",
                              "AmbientTemp", "ActTargetTemp"});
  }

  gbOutAlarm = Form::Group(p, "gbOutAlarm", "Alarm output :", 8, 58, 300, 160);
  QWidget* a = gbOutAlarm;
  Form::Label(a, "lblAlarmSource", "Source:", 8, 22, 90);
  cbAlarmSource = Form::Combo(a, "cbAlarmSource", 110, 22, 150, {"TargetTemp", "HeadTemp"});
  Form::Label(a, "lblAlarmMode", "Mode:", 8, 48, 90);
  cbAlarmMode = Form::Combo(a, "cbAlarmMode", 110, 48, 150, {"Normally Open", "Normally Close"});
  // The caption is only 40 px wide. TempLbl9, at x 48 right after it, is its partner.
  lblAlarm2 = Form::Label(a, "lblAlarm2", "Temp", 8, 74, 40);
  eAlarm2 = Form::Edit(a, "eAlarm2", 110, 74, "-30.0..900.0");
  TempLbl[8] = Form::Label(a, "TempLbl9", "", 48, 74, 50);
  TempLblPartner[8] = lblAlarm2;
  Form::Label(a, "lblAlarmMVmin", "Low alarm mV :", 8, 100, 100);
  eAlarmMVmin = Form::Edit(a, "eAlarmMVmin", 110, 100, kBrioMvHint);
  Form::Label(a, "lblAlarmMVmax", "High alarm mV :", 8, 126, 100);
  eAlarmMVmax = Form::Edit(a, "eAlarmMVmax", 110, 126, kBrioMvHint);

  // Never shown: its values only travel through the configuration file.
  gbOutput05 = Form::Group(p, "gbOutput05", "mV output 0-5V :", 8, 200, 180, 120);
  // These edits have no captions, and the two mV fields have no hint text, since the group is
  // never displayed.
  eTmin5 = Form::Edit(gbOutput05, "eTmin5", 105, 22, "-30.0..900.0");
  eTmax5 = Form::Edit(gbOutput05, "eTmax5", 105, 47, "-30.0..900.0");
  eMVmin5 = Form::Edit(gbOutput05, "eMVmin5", 105, 72, "");
  eMVmax5 = Form::Edit(gbOutput05, "eMVmax5", 105, 97, "");
  // Hidden and disabled, so the fields can neither be seen nor take focus.
  gbOutput05->setVisible(false);
  gbOutput05->setEnabled(false);
}

void TBrioDeviceSetupDLg::CreateMaterialPage() {
  // Each row holds a caption label, an emissivity field, low and high fields, and an output list.
  // None of these controls is kept in a member, so they can be reached only by object name.
  static const char* const kNames[8][5] = {
      {"lblPos1", "eEmiss1", "eLo1", "eHi1", "cbOut1"}, {"lblPos2", "eEmiss2", "eLo2", "eHi2", "cbOut2"},
      {"lblPos3", "eEmiss3", "eLo3", "eHi3", "cbOut3"}, {"lblPos4", "eEmiss4", "eLo4", "eHi4", "cbOut4"},
      {"lblPos5", "eEmiss5", "eLo5", "eHi5", "cbOut5"}, {"lblPos6", "eEmiss6", "eLo6", "eHi6", "cbOut6"},
      {"lblPos7", "eEmiss7", "eLo7", "eHi7", "cbOut7"}, {"lblPos8", "eEmiss8", "eLo8", "eHi8", "cbOut8"}};
  static const char* const kCaptions[8] = {
      "Pos. 1 :", "Pos. 2 :", "Pos. 3 :", "Pos. 4 :", "Pos. 5 :", "Pos. 6 :", "Pos. 7 :", "Pos. 8 :"};
  for (int row = 0; row < 8; ++row) {
    // Rows are 26 px apart: row 1 at y 10, row 8 at y 192.
    const int y = 10 + 26 * row;
    Form::Label(tsMaterial, kNames[row][0], kCaptions[row], 8, y, 50);
    Form::Edit(tsMaterial, kNames[row][1], 60, y, "", 60);
    Form::Edit(tsMaterial, kNames[row][2], 125, y, "", 60);
    Form::Edit(tsMaterial, kNames[row][3], 190, y, "", 60);
    // Each output list starts on its first item, "blue led".
    Form::Combo(tsMaterial, kNames[row][4], 255, y, 110, {"blue led", "mV output", "none"})
        ->setCurrentIndex(0);
  }
}

void TBrioDeviceSetupDLg::CreateAlarmPage() {
  // The group starts at y 8, right below the check box that is placed on its title frame.
  gbAlarm = Form::Group(tsAlarm, "gbAlarm", "Alarm :", 8, 8, 225, 115);
  Form::Label(gbAlarm, "lblLEDsource", "Source:", 8, 24, 60);
  cbLEDsource = Form::Combo(gbAlarm, "cbLEDsource", 70, 24, 145, {"TargetTemp", "HeadTemp"});
  Form::Label(gbAlarm, "lblLEDmode", "Mode:", 8, 52, 60);
  cbLEDmode = Form::Combo(gbAlarm, "cbLEDmode", 70, 52, 145, {"Normally Off", "Normally On"});
  Form::Label(gbAlarm, "lblAlarm1", "Temp:", 8, 80, 60);
  eAlarm1 = Form::Edit(gbAlarm, "eAlarm1", 70, 80, "-30.0..900.0");
  TempLbl[1] = Form::Label(gbAlarm, "TempLbl2", "", 140, 80, 40);
  // Like cbFailsafe, this box is parented to the page at (60, 6), over gbAlarm's top edge at y 8,
  // rather than inside the group.
  cbAlarm = Form::Check(tsAlarm, "cbAlarm", "", 60, 6);
}

void TBrioDeviceSetupDLg::CreatePostProcessingPage() {
  // 137 px is only the starting height. The hold mode later sets this group's size.
  gbPostProcessing = Form::Group(tsPostProcessing, "gbPostProcessing", "Post processing", 8, 8, 400, 137);
  QWidget* g = gbPostProcessing;
  // The unit labels follow their captions ("Adv. Hold Threshold [°C]:"):
  // the column of the list and the edits starts right of the longest pair.
  constexpr int kEditX = 180;
  Form::Label(g, "lblHoldMode", "Hold mode:", 8, 18, 130);
  // Seven hold modes, with index 0 as "Off".
  cbHoldMode = Form::Combo(g, "cbHoldMode", kEditX, 18, 200,
                           {"Off", "PeakHold", "ValleyHold", "AdvPeakHold", "AdvValleyHold",
                            "PeakHold trigger off", "ValleyHold trigger off"});
  lblHTime = Form::Label(g, "lblHTime", "Hold time [sec]:", 8, 46, 130);
  // The hint repeats the remark that lblHTimeRemark shows to the right of the field, at x kEditX +
  // 70 = 250.
  eHTime = Form::Edit(g, "eHTime", kEditX, 46, "0 ... 999.9 (999.9 = infinite)");
  lblHTimeRemark = Form::Label(g, "lblHTimeRemark", "(999.9 = infinite)", kEditX + 70, 46, 120);
  lblThreshold = Form::Label(g, "lblThreshold", "Adv. Hold Threshold", 8, 78, 125);
  eHSchwelle = Form::Edit(g, "eHSchwelle", kEditX, 78, "0 ... 999.9");
  // TempLbl7 and TempLbl8 start at x 133, directly after their 125-px captions that begin at x 8.
  // Each is paired with its caption.
  TempLbl[6] = Form::Label(g, "TempLbl7", "", 133, 78, 40);
  TempLblPartner[6] = lblThreshold;
  lblHysterese = Form::Label(g, "lblHysterese", "Adv. Hold Hyterese", 8, 104, 125);
  eHHysterese = Form::Edit(g, "eHHysterese", kEditX, 104, "0 ... 999.9");
  TempLbl[7] = Form::Label(g, "TempLbl8", "", 133, 104, 40);
  TempLblPartner[7] = lblHysterese;
}

void TBrioDeviceSetupDLg::CreateCalibrationPage() {
  // The group itself is not kept in a member; only the gain and offset fields are.
  auto* g = Form::Group(tsCalibration, "gbCalibration", "Calibration", 8, 8, 250, 80);
  Form::Label(g, "lblGain", "Gain:", 8, 22, 60);
  eGain = Form::Edit(g, "eGain", 80, 22, "0 ... 1.999");
  Form::Label(g, "lblOffs", "Offset:", 8, 48, 60);
  eOffs = Form::Edit(g, "eOffs", 80, 48, "-200.0 ... 200.0");
}

void TBrioDeviceSetupDLg::CreateButtons() {
  // The shared helper creates the buttons. Only the five pointers it returns are kept here.
  const TBrioSetupButtons buttons = TBrioSetupButtons::AddTo(this);
  btnSave = buttons.Save;
  btnLoad = buttons.Load;
  btnDefault = buttons.Default;
  btnCancel = buttons.Cancel;
  btnOK = buttons.OK;
}
