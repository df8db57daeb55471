// The pages of the 4-20 mA setup dialog as tables: every control with the
// page or group it sits on, its name, caption, hint and place. The bottom
// of every page (from y = 276) is left free for the IN pin box, which moves
// onto whichever page is shown. The check boxes of the alarm and fail-safe
// groups sit on the page beside their group's caption (in a group they would
// be disabled with it).

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "setup_brio/brio_form_rows.h"
#include "setup_brio/brio_second_gen_pages.h"
#include "setup_brio/dazo4_20_device_setup_dlg.h"
#include "setup_brio/emissivity_switch_poller.h"
#include "ui/opt_string_grid.h"

namespace {

using namespace brio_form_rows;

// Hint for the four head-temperature fail-safe edits; the target fail-safe temperature edits get
// an empty hint instead.
constexpr const char* kDazo4_20HeadHint = "-20 ... 125°C";
// Hint shared by every milliampere edit in the fail-safe group, both head and target rows.
constexpr const char* kDazo4_20CurrentHint = "4.0 ... 21.0";

// The tab order must match the kPage* constants in the header: CreatePages hides tab kPageMatTab
// (3) by index, so moving a row here would hide the wrong page.
constexpr Row kDazo4_20Pages[] = {
    P("General", "General"),         P("mAOutput", "mA Output"), P("Output", "Output"),
    P("MatTab", "Material tab."),    P("Alarm", "Alarm"),        P("Hold", "Post Processing"),
    P("Calibration", "Calibration"), P("Kali", "Kali"),
};

// Each row names its parent first, and coordinates inside a group are relative to it. The general
// group spans y 4 to 154 and the switches group 160 to 256, so both stay above the IN pin box at
// 276. lblEmissSrc and cbEmissSrc take the same places as lblAmbSrc and cbAmbSrc; TakeComponents
// hides and disables them. Each U row's number matches its label name's suffix (TempLbl1 → 1).
constexpr Row kGeneralPage[] = {
    G("General", "gbGeneral", "General setup", 8, 4, 420, 150),
    L("gbGeneral", "lblTrans", "Transmission:", 12, 20, 150),
    E("gbGeneral", "eTrans", "0.1 ... 1.1", 190, 20),
    L("gbGeneral", "lblAvg", "Avg. Time [s]:", 12, 45, 150),
    E("gbGeneral", "eAvg", "", 190, 45),
    K("gbGeneral", "cbSmartAvg", "Smart averaging", 262, 47, 150),
    L("gbGeneral", "lblEmiss", "Emissivity:", 12, 70, 150),
    E("gbGeneral", "eEmiss", "0.1 ... 1.1", 190, 70),
    L("gbGeneral", "lblAmbSrc", "Ambient temp. source:", 12, 95, 150),
    C("gbGeneral", "cbAmbSrc", 190, 95, 170),
    L("gbGeneral", "lblFixAmb", "Ambient temperature:", 12, 120, 130),
    U("gbGeneral", "TempLbl1", 1, 142, 120),
    E("gbGeneral", "eFixAmb", "", 190, 120),
    // Never shown: the emissivity is always the fixed value (or the switches').
    L("gbGeneral", "lblEmissSrc", "Emissivity Source:", 12, 95, 150),
    C("gbGeneral", "cbEmissSrc", 190, 95, 170),
    G("General", "gbSwitches", "Emissivity switches :", 8, 160, 420, 96),
    K("gbSwitches", "cbSwitches", "Enable emissivity switches", 12, 20, 300),
    L("gbSwitches", "lblSwitches", "Act. switch setting = ", 12, 46, 350),
    L("gbSwitches", "lblSwitchMode", "Emissivity = Fix value * switches", 12, 70, 350),
    // The IN pin box, moved onto the page shown.
    G("General", "gbINPinConfig", "\"IN\" pin is configured as", 8, 276, 232, 46),
    L("gbINPinConfig", "lblINPinConfig", "", 4, 19, 224),
};

// The fail-safe group runs from y 82 to 272 (82 + 190), just clear of the IN pin box at 276.
// cbFailsafe is a page-level box 16 wide on the group's top edge, so disabling the group leaves it
// usable.
constexpr Row kMAOutputPage[] = {
    G("mAOutput", "gbOutput", "mA output  :", 8, 4, 420, 76),
    L("gbOutput", "lblOutputTempMin", "Temp min @ 4mA", 12, 20, 110),
    U("gbOutput", "TempLbl3", 3, 122, 20),
    E("gbOutput", "eTmin", "", 190, 20),
    L("gbOutput", "lblOutputTempMax", "Temp max @ 20mA", 12, 46, 110),
    U("gbOutput", "TempLbl4", 4, 122, 46),
    E("gbOutput", "eTmax", "", 190, 46),
    G("mAOutput", "gbFailsafe", "Failsafe settings :", 8, 82, 300, 190),
    K("mAOutput", "cbFailsafe", "", 120, 82, 16),
    K("gbFailsafe", "cbAmbFailSafe", "Headtemp. FailSafe", 8, 20, 200),
    L("gbFailsafe", "lblAmbFsTmin", "Temp min:", 8, 44, 70),
    E("gbFailsafe", "eAmbFsTmin", kDazo4_20HeadHint, 80, 44, 55),
    U("gbFailsafe", "TempLbl5", 5, 138, 44),
    E("gbFailsafe", "eAmbFsmAmin", kDazo4_20CurrentHint, 190, 44, 55),
    L("gbFailsafe", "lblAmbFsmAmin", "mA", 250, 44, 30),
    L("gbFailsafe", "lblAmbFsTmax", "Temp max:", 8, 70, 70),
    E("gbFailsafe", "eAmbFsTmax", kDazo4_20HeadHint, 80, 70, 55),
    U("gbFailsafe", "TempLbl6", 6, 138, 70),
    E("gbFailsafe", "eAmbFsmAmax", kDazo4_20CurrentHint, 190, 70, 55),
    L("gbFailsafe", "lblAmbFsmAmax", "mA", 250, 70, 30),
    K("gbFailsafe", "cbTargetFailSafe", "Targettemp. FailSafe", 8, 104, 200),
    L("gbFailsafe", "lblTargetFsTmin", "Temp min:", 8, 128, 70),
    E("gbFailsafe", "eTargetFsTmin", "", 80, 128, 55),
    U("gbFailsafe", "TempLbl10", 10, 138, 128),
    E("gbFailsafe", "eTargetFsmAmin", kDazo4_20CurrentHint, 190, 128, 55),
    L("gbFailsafe", "lblTargetFsmAmin", "mA", 250, 128, 30),
    L("gbFailsafe", "lblTargetFsTmax", "Temp max:", 8, 154, 70),
    E("gbFailsafe", "eTargetFsTmax", "", 80, 154, 55),
    U("gbFailsafe", "TempLbl11", 11, 138, 154),
    E("gbFailsafe", "eTargetFsmAmax", kDazo4_20CurrentHint, 190, 154, 55),
    L("gbFailsafe", "lblTargetFsmAmax", "mA", 250, 154, 30),
};

// gbBurst is empty in this table; its combo rows are added by AddBurstRows in CreatePages.
constexpr Row kDazo4_20OutputPage[] = {
    G("Output", "gbOutputMode", "Mode:", 8, 4, 420, 50),
    C("gbOutputMode", "cbOutMode", 12, 20, 250),
    G("Output", "gbBurst", "Burstmode :", 8, 60, 420, 104),
};

// cbAlarm sits on the page over the alarm group's caption line, like cbFailsafe. The object and
// head rows share y 80 and x 12/92/150, so only one may be visible at a time.
constexpr Row kAlarmPage[] = {
    G("Alarm", "gbAlarm", "Alarm :", 8, 4, 250, 150),
    K("Alarm", "cbAlarm", "", 60, 4, 16),
    L("gbAlarm", "lblAlarmSource", "Source:", 12, 22, 60),
    C("gbAlarm", "cbAlarmSource", 80, 22, 150),
    L("gbAlarm", "lblAlarmMode", "Mode:", 12, 48, 60),
    C("gbAlarm", "cbAlarmMode", 80, 48, 150),
    // The two rows share a place: the source shows one of them.
    L("gbAlarm", "lblAl_Object", "Temp Target ", 12, 80, 80),
    U("gbAlarm", "TempLbl2", 2, 92, 80),
    E("gbAlarm", "eAl_Object", "", 150, 80),
    L("gbAlarm", "lblAl_Head", "Temp Head ", 12, 80, 80),
    U("gbAlarm", "TempLbl12", 12, 92, 80),
    E("gbAlarm", "eAl_Head", "", 150, 80),
};

// The hints give the accepted gain and offset ranges as the user sees them.
constexpr Row kDazo4_20CalibrationPage[] = {
    G("Calibration", "gbCalibration", "Calibration", 8, 4, 300, 85),
    L("gbCalibration", "lblGain", "Gain:", 12, 22, 60),
    E("gbCalibration", "eGain", "0 ... 1.999", 110, 22),
    L("gbCalibration", "lblOffs", "Offset:", 12, 48, 60),
    E("gbCalibration", "eOffs", "-200.0 ... 200.0", 110, 48),
};

// The burst boxes the device's list offers beyond the dialog's three.
constexpr int kBurstShown = 3;

}  // namespace

// pControl is dereferenced at once, so it must already exist when this runs; the member starts as
// nullptr. Every table is added before TakeComponents can look its controls up by name.
void TDazo4_20DeviceSetupDLg::CreatePages() {
  // The object name is the form name the language file knows this dialog by.
  setObjectName(QString::fromLatin1(kFormName));
  setWindowTitle(QStringLiteral("Device Setup"));
  // Only the family changes to Arial; the point size is copied from the current font.
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSize(font().pointSize());
  setFont(arial);
  resize(408, 423);
  auto* layout = new QVBoxLayout(this);
  pControl->setObjectName(QStringLiteral("pControl"));
  TSetupFormBuilder::AddWithTabRows(layout, pControl);
  // The page rows go in first; every later table names one of these pages, or a group on them, as
  // its parent.
  builder_.Add(kDazo4_20Pages);
  builder_.Add(kGeneralPage);
  builder_.Add(kMAOutputPage);
  builder_.Add(kDazo4_20OutputPage);
  // The burst combos fill the otherwise empty gbBurst, one row per channel, with the combos at x
  // 80.
  BrioSecondGenPages::AddBurstRows(builder_, {.Group = "gbBurst",
                                              .Channels = TDazo4_20SetupRules::kBurstChannels,
                                              .ComboX = 80,
                                              .Shown = kBurstShown});
  builder_.Add(kAlarmPage);
  // The hold rows start at y 4 on the Hold page, with the edit at x 175 and the remark label at x
  // 245.
  BrioSecondGenPages::AddHoldRows(builder_, {.Y = 4, .W = 420, .EditX = 175, .RemarkX = 245, .RemarkW = 140});
  builder_.Add(kDazo4_20CalibrationPage);
  builder_.Add(BrioSecondGenPages::KaliButtons());
  // The factory page needs the Kali widget, which exists only after the page rows are added.
  CreateKaliPage();
  CreateButtons();
  // The material table of this model is not edited here: its tab stays hidden.
  TSetupFormBuilder::OfferPage(pControl, kPageMatTab, false);

  // The change timer is created here along with the pages.
  BrioSecondGenPages::CreateChangeTimer(*this);
  // Parented to the dialog, so the poller is destroyed with it; it only schedules reads, and the
  // reads go through StartSwitchRead.
  SwitchPoller = new EmissivitySwitchPoller(this);
}

void TDazo4_20DeviceSetupDLg::CreateKaliPage() {
  // The grid rectangle ends at y 270 (40 + 230), above the band kept for the IN pin box.
  factoryPage_ =
      TBrioFactoryPage::Create(builder_.Widget(QStringLiteral("Kali")), this, QRect(8, 40, 420, 230), 16);
  // The grid and its popup menu are owned by the factory page; the dialog keeps the pointers under
  // the form's names.
  sgKali = factoryPage_.Grid;
  PopupMenu1 = factoryPage_.Menu;
  // The actions keep the names the form and language file use; their handlers are bound elsewhere.
  EingabeEnerTab1 = factoryPage_.AddAction("EingabeEnerTab1", "Eingabe EnerTab");
  BerechneLSBFolienspezial1 =
      factoryPage_.AddAction("BerechneLSBFolienspezial1", "Berechne LSB ( Folienspezial)");
}

void TDazo4_20DeviceSetupDLg::CreateButtons() { BrioSecondGenPages::AddSetupButtons(*this); }

// This must run after CreatePages, because every pointer is fetched from builder_ by the name its
// table row gave it.
void TDazo4_20DeviceSetupDLg::TakeComponents() {
  using Pages = BrioSecondGenPages;
  const Pages::TControls c(builder_);

  General = c.Widget("General");
  mAOutput = c.Widget("mAOutput");
  Output = c.Widget("Output");
  MatTab = c.Widget("MatTab");
  Alarm = c.Widget("Alarm");
  Hold = c.Widget("Hold");
  Calibration = c.Widget("Calibration");
  Kali = c.Widget("Kali");

  gbGeneral = c.Group("gbGeneral");
  gbSwitches = c.Group("gbSwitches");
  gbINPinConfig = c.Group("gbINPinConfig");
  eTrans = c.Edit("eTrans");
  eAvg = c.Edit("eAvg");
  eEmiss = c.Edit("eEmiss");
  eFixAmb = c.Edit("eFixAmb");
  cbSmartAvg = c.Check("cbSmartAvg");
  cbSwitches = c.Check("cbSwitches");
  cbAmbSrc = c.Combo("cbAmbSrc");
  cbEmissSrc = c.Combo("cbEmissSrc");
  lblEmiss = c.Label("lblEmiss");
  lblFixAmb = c.Label("lblFixAmb");
  lblSwitches = c.Label("lblSwitches");
  lblSwitchMode = c.Label("lblSwitchMode");
  lblINPinConfig = c.Label("lblINPinConfig");
  // The IN pin label is styled once here; its text is set later through ShowInPinLabel.
  Pages::StylePinLabel(lblINPinConfig, 1);
  // The emissivity source row shares its place with the ambient source row, so it is both hidden
  // and disabled to keep it out of view and out of focus.
  for (QWidget* hidden : {c.Widget("lblEmissSrc"), static_cast<QWidget*>(cbEmissSrc)}) {
    hidden->hide();
    hidden->setEnabled(false);
  }
  // The switches group starts hidden whatever the device type.
  gbSwitches->hide();

  gbOutput = c.Group("gbOutput");
  gbFailsafe = c.Group("gbFailsafe");
  eTmin = c.Edit("eTmin");
  eTmax = c.Edit("eTmax");
  cbFailsafe = c.Check("cbFailsafe");
  cbAmbFailSafe = c.Check("cbAmbFailSafe");
  cbTargetFailSafe = c.Check("cbTargetFailSafe");
  eAmbFsTmin = c.Edit("eAmbFsTmin");
  eAmbFsTmax = c.Edit("eAmbFsTmax");
  eAmbFsmAmin = c.Edit("eAmbFsmAmin");
  eAmbFsmAmax = c.Edit("eAmbFsmAmax");
  eTargetFsTmin = c.Edit("eTargetFsTmin");
  eTargetFsTmax = c.Edit("eTargetFsTmax");
  eTargetFsmAmin = c.Edit("eTargetFsmAmin");
  eTargetFsmAmax = c.Edit("eTargetFsmAmax");

  gbOutputMode = c.Group("gbOutputMode");
  gbBurst = c.Group("gbBurst");
  cbOutMode = c.Combo("cbOutMode");
  // This fills the cbBurst array, kBurstChannels entries, from the rows AddBurstRows created.
  Pages::TakeBurstCombos(*this, c, TDazo4_20SetupRules::kBurstChannels);

  gbAlarm = c.Group("gbAlarm");
  cbAlarm = c.Check("cbAlarm");
  cbAlarmSource = c.Combo("cbAlarmSource");
  cbAlarmMode = c.Combo("cbAlarmMode");
  eAl_Object = c.Edit("eAl_Object");
  eAl_Head = c.Edit("eAl_Head");
  lblAl_Object = c.Label("lblAl_Object");
  lblAl_Head = c.Label("lblAl_Head");

  // The hold-mode combo, edits and labels come from the shared hold rows, so they are taken by the
  // shared helper.
  Pages::TakeHoldControls(*this, c);

  eGain = c.Edit("eGain");
  eOffs = c.Edit("eOffs");

  // The factory-data buttons come from KaliButtons and are taken the same shared way.
  Pages::TakeKaliButtons(*this, c);
}
