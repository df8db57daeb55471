// The pages of the Briov2 setup dialog as tables: every control with the
// page or group it sits on, its name, caption, hint and place. The groups
// that stand in for each other (the OUT modes, the IN modes, the LED modes)
// share one place; the dialog shows one of them at a time. The bottom of
// every page (from y = 400) is left free for the two pin boxes, which move
// onto whichever page is shown.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "setup_brio/brio_form_rows.h"
#include "setup_brio/brio_second_gen_pages.h"
#include "setup_brio/briov2_device_setup_dlg.h"
#include "ui/caption_panel.h"
#include "ui/d_spin_edit.h"
#include "ui/led_shape.h"
#include "ui/opt_string_grid.h"
#include "ui/radio_group.h"

namespace {

using namespace brio_form_rows;

// Range texts shown as hints beside the edits. The head hint is used twice, by the shared IN rows
// through AddInputRows and by the OUT alarm's head edit, so both show the same range.
constexpr const char* kBriov2HeadHint = "-40 ... 500°C";
constexpr const char* kEmissHint = "0.100 ... 1.100";
constexpr const char* kMvHint = "0 ... 10000";
constexpr const char* kFsMvHint = "0 ... 10000 mV";
constexpr const char* kAlarmVoltHint = "0,0 ... 10,0";

// One row per tab, in the order the kPage constants in the header count (General 0 to Kali 7). The
// first text is the object name that TakeComponents and CreateKaliPage look the page up by, and
// the parent name that later rows use; the second is the tab caption.
constexpr Row kBriov2Pages[] = {
    P("General", "General"),         P("Input", "IN (green)"),
    P("Output", "OUT (yellow)"),     P("statusLED", "Status LED"),
    P("Hold", "Post Processing"),    P("MaterialTable", "Material table"),
    P("Calibration", "Calibration"), P("Kali", "Kali"),
};

// Beside the general setup group's own rows.
constexpr Row kGeneralPageExtra[] = {
    M("gbGeneral", "memHintEmissivity", 275, 95, 195, 46),
};

// After the shared IN rows.
constexpr Row kInputSlopeGroups[] = {
    G("Input", "gbMVin_Emiss_Settings", "Slope settings :", 8, 58, 260, 80),
    L("gbMVin_Emiss_Settings", "lblEmissAt0V", "Emissivity @ 0V :", 12, 20, 120),
    E("gbMVin_Emiss_Settings", "eEmissAt0V", kEmissHint, 160, 20),
    L("gbMVin_Emiss_Settings", "lblEmissAt10V", "Emissivity @ 10V :", 12, 46, 120),
    E("gbMVin_Emiss_Settings", "eEmissAt10V", kEmissHint, 160, 46),
    G("Input", "gbMVin_Ambient_Settings", "Slope settings :", 8, 58, 260, 80),
    L("gbMVin_Ambient_Settings", "lblAmbientAt0V", "Temp. @ 0V :", 12, 20, 80),
    U("gbMVin_Ambient_Settings", "TempLbl17", 17, 92, 20),
    E("gbMVin_Ambient_Settings", "eAmbientAt0V", "", 160, 20),
    L("gbMVin_Ambient_Settings", "lblAmbientAt10V", "Temp. @ 10V :", 12, 46, 80),
    U("gbMVin_Ambient_Settings", "TempLbl18", 18, 92, 46),
    E("gbMVin_Ambient_Settings", "eAmbientAt10V", "", 160, 46),
};

// Only the mode group sits above y = 58. Below it, the alarm, burst and online-maintenance groups
// of kOutputPageRest all start at (8, 58) with a width of 470, so the OUT mode decides which of
// them is seen.
constexpr Row kBriov2OutputPage[] = {
    G("Output", "gbOutputMode", "Mode:", 8, 4, 470, 50),
    C("gbOutputMode", "cbOutMode", 12, 20, 300),
};

// The mV output with its fail-safe group beside it comes between the two
// tables.
constexpr Row kOutputPageRest[] = {
    // Alarm output.
    G("Output", "gbOut_AlarmSettings", "Alarm settings :", 8, 58, 470, 190),
    L("gbOut_AlarmSettings", "lblOutAlarmSource", "Source:", 12, 20, 90),
    C("gbOut_AlarmSettings", "cbOutAlarmSource", 110, 20, 130),
    L("gbOut_AlarmSettings", "lblOutAlarmMode", "Mode:", 12, 46, 90),
    C("gbOut_AlarmSettings", "cbOutAlarmMode", 110, 46, 130),
    L("gbOut_AlarmSettings", "lblOutAlarmTempTarget", "Temp Target :", 12, 77, 75),
    U("gbOut_AlarmSettings", "TempLbl13", 13, 87, 77),
    E("gbOut_AlarmSettings", "eOutAlarmTempTarget", "", 160, 76),
    L("gbOut_AlarmSettings", "lblOutAlarmTempHead", "Temp Head :", 12, 103, 75),
    U("gbOut_AlarmSettings", "TempLbl14", 14, 87, 103),
    E("gbOut_AlarmSettings", "eOutAlarmTempHead", kBriov2HeadHint, 160, 102),
    K("gbOut_AlarmSettings", "cbAL3DiffMode", "Difference Mode (To-Tamb) :", 12, 104, 228),
    L("gbOut_AlarmSettings", "lblAlarmMVmin", "Low alarm voltage [V] :", 12, 128, 145),
    E("gbOut_AlarmSettings", "eAlarmMVmin", kAlarmVoltHint, 160, 128),
    L("gbOut_AlarmSettings", "lblAlarmMVmax", "High alarm voltage [V] :", 12, 154, 145),
    E("gbOut_AlarmSettings", "eAlarmMVmax", kAlarmVoltHint, 160, 154),
    M("gbOut_AlarmSettings", "memHintGreenPortAlarm", 255, 20, 205, 60),
    // Burst output (its channel rows are added after the page's table).
    G("Output", "gbOut_BurstSettings", "Burstmode :", 8, 58, 470, 240),
    N("gbOut_BurstSettings", "pnlBurstInfo", "unidirektionaler digitaler Ausgang (9600 Baud)", 266, 20, 194,
      60),
    // Online maintenance; the OUT alarm target row moves in above its rows.
    G("Output", "gbOnlineMaintenance", "Online maintenance mode :", 8, 58, 470, 262),
    L("gbOnlineMaintenance", "lblPreAlarmDiff", "prealarm diff.", 12, 68, 85),
    U("gbOnlineMaintenance", "TempLbl31", 31, 97, 68),
    S("gbOnlineMaintenance", "dsePrealarmDiff", 160, 68, 65, {0.0, 100.0, 0.1, 1}),
    G("gbOnlineMaintenance", "gbmVTristates", "mV ouput tristate values :", 12, 96, 240, 104),
    L("gbmVTristates", "lblTSnoalarm", "no alarm", 10, 22, 75),
    S("gbmVTristates", "dseTSnoalarm", 90, 22, 65, {0.0, 10.0, 0.1, 1}),
    L("gbmVTristates", "lblTSnoalarmUnit", "[ V ]", 160, 22, 40),
    L("gbmVTristates", "lblTSprealarm", "prealarm", 10, 48, 75),
    S("gbmVTristates", "dseTSprealarm", 90, 48, 65, {0.0, 10.0, 0.1, 1}),
    L("gbmVTristates", "lblTSprealarmUnit", "[ V ]", 160, 48, 40),
    L("gbmVTristates", "lblTSalarm", "alarm", 10, 74, 75),
    S("gbmVTristates", "dseTSalarm", 90, 74, 65, {0.0, 10.0, 0.1, 1}),
    L("gbmVTristates", "lblTSalarmUnit", "[ V ]", 160, 74, 40),
    L("gbOnlineMaintenance", "lblVoltageForService", "voltage for service", 12, 208, 140),
    S("gbOnlineMaintenance", "dseVoltageForService", 160, 208, 65, {5.0, 30.0, 1.0, 0}),
    L("gbOnlineMaintenance", "lblVoltageForServiceUnit", "[ V ]", 230, 208, 40),
    L("gbOnlineMaintenance", "lblVoltageForServiceHint", "At Vcc=5V the unit works in analog mode.", 12, 234,
      446),
};

// The group spans y 8 to 297 (8 + 289) and the ten material rows fill it. The radio group below
// starts at y 300 and, with a height of 58, ends at 358, short of the strip from y = 400 kept for
// the pin boxes.
constexpr Row kMaterialTablePage[] = {
    G("MaterialTable", "gbMaterialTable", "Material Table :", 8, 8, 470, 289),
    // Sits on the group's caption line (the caption makes room for it).
    K("MaterialTable", "cbMaterialTable", "", 12, 8, 16),
    L("gbMaterialTable", "lblMatTabEmiss", "Emiss.", 110, 18, 60),
    L("gbMaterialTable", "lblMatTabAlarm", "Alarm", 185, 18, 60),
    L("gbMaterialTable", "lblMatTabDiff", "Difference mode", 285, 18, 120, "TObj - TAmb"),
    {.Kind = ControlKind::Radio,
     .Parent = "MaterialTable",
     .Name = "rgMatTabPower",
     .Caption = "minimum ouput voltage :",
     .X = 8,
     .Y = 300,
     .W = 300,
     .H = 58,
     .Items = "Uout 0 - 5V|Uout 0 - 10V",
     .Columns = 2},
};

// Row n sits at y = 38 + 25·n inside gbMaterialTable: row 0 at 38, row 9 at 263, whose 22-pixel
// panel ends at 285, within the group's 289. kMaterialRows must equal the size of pnlPos, which
// TakeComponents fills by index.
constexpr int kMaterialRows = 10;
constexpr int kMaterialTop = 38, kMaterialStep = 25;

// Builds a name such as "pnlPos3". It must match the names CreateMaterialTableRows builds with
// std::to_string, or the lookup gives null.
QString Numbered(const char* prefix, int n) { return QString::fromLatin1(prefix) + QString::number(n); }

}  // namespace

// The order of the Add calls matters: a row names its parent page or group, so each parent comes
// before its children. The pages come first, kOutputPageRest before the burst channels that go
// into gbOut_BurstSettings, and kMaterialTablePage before the material rows. pControl must already
// exist, since it is named and laid out here before any page is added.
void TBriov2DeviceSetupDLg::CreatePages() {
  setObjectName(QString::fromLatin1(kFormName));
  setWindowTitle(QStringLiteral("Device Setup"));
  resize(507, 546);
  auto* layout = new QVBoxLayout(this);
  pControl->setObjectName(QStringLiteral("pControl"));
  TSetupFormBuilder::AddWithTabRows(layout, pControl);
  builder_.Add(kBriov2Pages);
  builder_.Add(BrioSecondGenPages::GeneralSetupGroup());
  builder_.Add(kGeneralPageExtra);
  builder_.Add(BrioSecondGenPages::PinBoxes());
  // AlarmHintMemo names the memo that TakeComponents later fetches as memHintYellowPortAlarm, so
  // the two names must stay alike.
  BrioSecondGenPages::AddInputRows(
      builder_, {.AlarmHeight = 170, .HeadHint = kBriov2HeadHint, .AlarmHintMemo = "memHintYellowPortAlarm"});
  builder_.Add(kInputSlopeGroups);
  builder_.Add(kBriov2OutputPage);
  BrioSecondGenPages::AddAnalogOutputRows(
      builder_, {.Page = "Output", .Unit = "mV", .RangeHint = kMvHint, .FailSafeHint = kFsMvHint});
  builder_.Add(kOutputPageRest);
  // The same kBurstChannels count goes to TakeBurstCombos, so every channel row added here is also
  // taken back.
  BrioSecondGenPages::AddBurstRows(builder_, TBriov2SetupRules::kBurstChannels);
  builder_.Add(BrioSecondGenPages::StatusLedPage());
  BrioSecondGenPages::AddHoldRows(builder_);
  builder_.Add(kMaterialTablePage);
  CreateMaterialTableRows();
  builder_.Add(BrioSecondGenPages::CalibrationPage());
  builder_.Add(BrioSecondGenPages::KaliButtons());
  // Comes after kBriov2Pages, since it looks the Kali page up by name to place the grid on it.
  CreateKaliPage();
  CreateButtons();

  BrioSecondGenPages::CreateLedPreviewAndTimers(*this, ledView_, builder_);
}

// Each row adds a caption panel, an emissivity spin edit (0.1 to 1.1 in steps of 0.001, three
// decimals), an alarm spin edit, a unit label and a check box. For row 4: y = 38 + 100 = 138, with
// the names pnlPos4, dseEmiss4, dseAl4 and cbDiff4 and unit slot 25. The ten rows therefore take
// slots 21 to 30.
void TBriov2DeviceSetupDLg::CreateMaterialTableRows() {
  for (int row = 0; row < kMaterialRows; ++row) {
    const int y = kMaterialTop + kMaterialStep * row;
    const std::string r = std::to_string(row);
    // These strings are locals of each pass, so their c_str() pointers are valid only until that
    // pass ends.
    const std::string panel = "pnlPos" + r, emiss = "dseEmiss" + r, alarm = "dseAl" + r, diff = "cbDiff" + r,
                      unit = "TempLbl" + std::to_string(21 + row);
    builder_.Add(N("gbMaterialTable", panel.c_str(), "", 12, y, 90, 22));
    builder_.Add(S("gbMaterialTable", emiss.c_str(), 110, y, 68, {0.1, 1.1, 0.001, 3}, "0.100 .. 1.100"));
    builder_.Add(S("gbMaterialTable", alarm.c_str(), 185, y, 68, {0.0, 0.0, 0.1, 1}));
    builder_.Add(U("gbMaterialTable", unit.c_str(), 21 + row, 256, y));
    builder_.Add(K("gbMaterialTable", diff.c_str(), "", 300, y + 2, 16));
  }
}

// The shared creator returns the grid, its popup menu and the Ener-table and LSB actions. The TC-K
// entry is then appended to the same menu, after the shared entries, and given an object name like
// the other named components.
void TBriov2DeviceSetupDLg::CreateKaliPage() {
  const BrioSecondGenPages::TKaliGrid kali =
      BrioSecondGenPages::CreateKaliGrid(builder_.Widget(QStringLiteral("Kali")), this);
  sgKali = kali.Grid;
  PopupMenu1 = kali.Menu;
  EingabeEnerTab1 = kali.EnerTab;
  BerechneLSBFolienspezial1 = kali.Lsb;
  EingabeTCKTab1 = PopupMenu1->addAction(QStringLiteral("Eingabe TC-K Tab"));
  EingabeTCKTab1->setObjectName(QStringLiteral("EingabeTCKTab1"));
}

void TBriov2DeviceSetupDLg::CreateButtons() { BrioSecondGenPages::AddSetupButtons(*this); }

// Must run after CreatePages: each member is fetched by the name its table row gave, and a name
// that does not match yields null. The Take helpers of BrioSecondGenPages fill the members shared
// with the Kora dialog.
void TBriov2DeviceSetupDLg::TakeComponents() {
  using Pages = BrioSecondGenPages;
  const Pages::TControls c(builder_);

  General = c.Widget("General");
  Input = c.Widget("Input");
  Output = c.Widget("Output");
  statusLED = c.Widget("statusLED");
  Hold = c.Widget("Hold");
  MaterialTable = c.Widget("MaterialTable");
  Calibration = c.Widget("Calibration");
  Kali = c.Widget("Kali");

  Pages::TakeGeneralControls(*this, c);
  memHintEmissivity = c.Memo("memHintEmissivity");
  memHintYellowPortAlarm = c.Memo("memHintYellowPortAlarm");
  memHintGreenPortAlarm = c.Memo("memHintGreenPortAlarm");

  Pages::TakeInputControls(*this, c);
  gbMVin_Emiss_Settings = c.Group("gbMVin_Emiss_Settings");
  gbMVin_Ambient_Settings = c.Group("gbMVin_Ambient_Settings");

  gbOutputMode = c.Group("gbOutputMode");
  gbOut_mVSettings = c.Group("gbOut_mVSettings");
  Pages::TakeAnalogOutputControls(*this, c);
  gbOut_BurstSettings = c.Group("gbOut_BurstSettings");
  gbOnlineMaintenance = c.Group("gbOnlineMaintenance");
  cbOutMode = c.Combo("cbOutMode");
  Pages::TakeBurstCombos(*this, c, TBriov2SetupRules::kBurstChannels);
  eMVmin = c.Edit("eMVmin");
  eMVmax = c.Edit("eMVmax");
  eAmbFsmVmin = c.Edit("eAmbFsmVmin");
  eAmbFsmVmax = c.Edit("eAmbFsmVmax");
  pmVslope = Control<CaptionPanel>(QStringLiteral("pmVslope"));
  dseVoltageForService = Control<TDSpinEdit>(QStringLiteral("dseVoltageForService"));
  // Used without a null check, so the dseVoltageForService row must exist. 5.0 is the low end of
  // that spin edit's 5 to 30 range.
  dseVoltageForService->SetValue(5.0);
  lblVoltageForServiceHint = c.Label("lblVoltageForServiceHint");

  Pages::TakeStatusLedControls(*this, c);
  Pages::TakeHoldControls(*this, c);

  cbMaterialTable = c.Check("cbMaterialTable");
  gbMaterialTable = c.Group("gbMaterialTable");
  rgMatTabPower = Control<RadioGroup>(QStringLiteral("rgMatTabPower"));
  // Ten places, one per material row, fetched as pnlPos0 to pnlPos9.
  for (int row = 0; row < kMaterialRows; ++row) pnlPos[row] = Control<CaptionPanel>(Numbered("pnlPos", row));

  Pages::TakeKaliButtons(*this, c);
}
