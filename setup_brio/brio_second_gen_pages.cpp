/*
 * Holds the constant row tables of the second-generation setup pages and the functions that hand
 * them, or rows composed at run time, to a TSetupFormBuilder. Fixed tables are returned as spans
 * over static arrays. The input, analog output, hold and burst rows depend on per-dialog
 * parameters and are added one by one, with control names built from the unit text or the channel
 * number. CreateKaliGrid builds the factory-data grid and a popup menu tied to its context-menu
 * signal. TControls looks up the built widgets by name through the same builder, and StylePinLabel
 * resizes a pin box's label after it is built.
 */
#include "setup_brio/brio_second_gen_pages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "setup_brio/brio_form_rows.h"
#include "ui/opt_string_grid.h"

namespace {

using namespace brio_form_rows;

// The first argument of each row names its parent: the group row is parented to the page
// "General", and every other row to gbGeneral. The edit and list names here are the same seven
// names as the kGeneral run of the configuration-file table.
constexpr Row kGeneralSetupGroup[] = {
    G("General", "gbGeneral", "General setup", 8, 4, 470, 208),
    L("gbGeneral", "lblTrans", "Transmission:", 12, 20, 150),
    E("gbGeneral", "eTrans", "0.1 ... 1.1", 200, 20),
    L("gbGeneral", "lblAvg", "Avg. Time [s]:", 12, 45, 150),
    E("gbGeneral", "eAvg", "0 ... 999.95", 200, 45),
    L("gbGeneral", "lblAvgMode", "Avg. mode:", 12, 70, 150),
    C("gbGeneral", "cbAvgMode", 200, 70, 100, "normal|smart"),
    L("gbGeneral", "lblAvgSmartHysterese", "Avg. hysteresis:", 12, 95, 100),
    U("gbGeneral", "TempLbl20", 20, 112, 95),
    E("gbGeneral", "eAvgSmartHysterese", "", 200, 95),
    L("gbGeneral", "lblEmiss", "Emissivity fix value:", 12, 120, 150),
    E("gbGeneral", "eEmiss", "0.1 .. 1.1", 200, 120),
    L("gbGeneral", "lblAmbSource", "Ambient temp. source:", 12, 145, 150),
    C("gbGeneral", "cbAmb_Src", 200, 145, 180),
    L("gbGeneral", "lblFixAmb", "Ambient temperature:", 12, 170, 130),
    U("gbGeneral", "TempLbl1", 1, 142, 170),
    E("gbGeneral", "eFixAmb", "", 200, 170),
};

// The two boxes sit side by side at y 392: IN at x 6, OUT at x 244 (6 + 232 + 6). Their labels
// start with empty captions; StylePinLabel later sizes them and may grow the boxes.
constexpr Row kPinBoxes[] = {
    G("General", "gbINPinConfig", "\"IN\" pin is configured as", 6, 392, 232, 54),
    L("gbINPinConfig", "lblINPinConfig", "", 4, 17, 224),
    G("General", "gbOUTPinConfig", "\"OUT\" pin is configured as", 244, 392, 232, 54),
    L("gbOUTPinConfig", "lblOUTPinConfig", "", 4, 17, 224),
};

// The IN page's alarm rows up to the head temperature's edit.
constexpr Row kInputAlarmRows[] = {
    L("gbIn_AlarmSettings", "lblInAlarmSource", "Source:", 12, 20, 55),
    C("gbIn_AlarmSettings", "cbInAlarmSource", 70, 20, 134),
    L("gbIn_AlarmSettings", "lblInAlarmMode", "Mode:", 12, 46, 55),
    C("gbIn_AlarmSettings", "cbInAlarmMode", 70, 46, 134),
    L("gbIn_AlarmSettings", "lblInAlarmTempTarget", "Temp Target :", 12, 72, 75),
    U("gbIn_AlarmSettings", "TempLbl15", 15, 87, 72),
    E("gbIn_AlarmSettings", "eInAlarmTempTarget", "", 135, 72),
    L("gbIn_AlarmSettings", "lblInAlarmTempHead", "Temp Head :", 12, 98, 75),
    U("gbIn_AlarmSettings", "TempLbl16", 16, 87, 98),
};

// From the alarm group's last box on.
constexpr Row kInputPercentRows[] = {
    K("gbIn_AlarmSettings", "cbIndicationAtAlarm", "indication for values above alarm levels", 208, 20, 260),
    G("Input", "gbMVinPercentInfo", "Percent range settings :", 8, 58, 240, 80),
    L("gbMVinPercentInfo", "lblMVinPercentMin", "Temp min", 8, 20, 55),
    U("gbMVinPercentInfo", "TempLbl32", 32, 63, 20),
    E("gbMVinPercentInfo", "eMVin_Percent_Tmin", "", 110, 20, 60),
    L("gbMVinPercentInfo", "lblMVinPercent0", "= 0%", 174, 20, 50),
    L("gbMVinPercentInfo", "lblMVinPercentMax", "Temp max", 8, 46, 55),
    U("gbMVinPercentInfo", "TempLbl33", 33, 63, 46),
    E("gbMVinPercentInfo", "eMVin_Percent_Tmax", "", 110, 46, 60),
    L("gbMVinPercentInfo", "lblMVinPercent100", "= 100%", 174, 46, 50),
};

// gbBlueLEDAlarm, gbAimingSettings, gbSelfdiagnosticInfo and gbLED_PercentInfo all start at 8,58
// on the page, so their layouts overlap. The two "Preview :" groups, gbSelfDiag_preview and
// gbTempCode_preview, are looked up by name by CreateLedPreviewAndTimers to hold the LED lamps.
// Each bbProzent row carries an extra number (24, 31, 8) that is the same as the percentage in the
// label beside it.
constexpr Row kStatusLedPage[] = {
    G("statusLED", "gbBlueLEDMode", "Mode:", 8, 4, 470, 50),
    C("gbBlueLEDMode", "cbBlueLEDMode", 12, 20, 250),
    G("statusLED", "gbBlueLEDAlarm", "Alarm settings :", 8, 58, 300, 150),
    L("gbBlueLEDAlarm", "lblBlueLEDalarmSource", "Source:", 12, 20, 90),
    C("gbBlueLEDAlarm", "cbBlueLEDalarmSource", 110, 20, 150),
    L("gbBlueLEDAlarm", "lblBlueLEDalarmMode", "Mode:", 12, 46, 90),
    C("gbBlueLEDAlarm", "cbBlueLEDalarmMode", 110, 46, 150),
    L("gbBlueLEDAlarm", "lblBlueLEDalarmTempTarget", "Temp. :", 12, 72, 45),
    U("gbBlueLEDAlarm", "TempLbl2", 2, 57, 72),
    E("gbBlueLEDAlarm", "eBlueLEDalarmTempTarget", "", 110, 72),
    L("gbBlueLEDAlarm", "lblBlueLEDalarmTempHead", "Temp. :", 12, 98, 45),
    U("gbBlueLEDAlarm", "TempLbl12", 12, 57, 98),
    E("gbBlueLEDAlarm", "eBlueLEDalarmTempHead", "", 110, 98),
    K("gbBlueLEDAlarm", "cbAL1DiffMode", "Difference Mode (To-Tamb) :", 12, 100, 250),
    G("statusLED", "gbAimingSettings", "Sighting support settings :", 8, 58, 300, 110),
    L("gbAimingSettings", "lblSightingMode", "Mode :", 12, 20, 100),
    C("gbAimingSettings", "cbSightingMode", 120, 20, 160),
    L("gbAimingSettings", "lblAimingHysterese", "Hysteresis :", 12, 46, 70),
    U("gbAimingSettings", "TempLbl19", 19, 82, 46),
    E("gbAimingSettings", "eAimingHysterese", "", 120, 46),
    L("gbAimingSettings", "lblAimingresetTime", "Reset Time (s):", 12, 72, 105),
    E("gbAimingSettings", "eAimingresetTime", "", 120, 72),
    G("statusLED", "gbSelfdiagnosticInfo", "Self diagnostic  :", 8, 58, 470, 160),
    L("gbSelfdiagnosticInfo", "lblSelfDiagNormal", "normal :", 12, 20, 160),
    L("gbSelfdiagnosticInfo", "lblSelfDiagNormalCode", "intermittent on", 175, 20, 100),
    B("gbSelfdiagnosticInfo", "bbNormal", ">", 282, 20, 30, 22),
    L("gbSelfdiagnosticInfo", "lblSelfDiagHot", "Sensor over heated :", 12, 46, 160),
    L("gbSelfdiagnosticInfo", "lblSelfDiagHotCode", "fast flash", 175, 46, 100),
    B("gbSelfdiagnosticInfo", "bbHot", ">", 282, 46, 30, 22),
    L("gbSelfdiagnosticInfo", "lblSelfDiagRange", "out of measuring  range :", 12, 72, 160),
    L("gbSelfdiagnosticInfo", "lblSelfDiagRangeCode", "double flash", 175, 72, 100),
    B("gbSelfdiagnosticInfo", "bbRange", ">", 282, 72, 30, 22),
    L("gbSelfdiagnosticInfo", "lblSelfDiagStable", "not stable :", 12, 98, 160),
    L("gbSelfdiagnosticInfo", "lblSelfDiagStableCode", "intermittent off", 175, 98, 100),
    B("gbSelfdiagnosticInfo", "bbStable", ">", 282, 98, 30, 22),
    L("gbSelfdiagnosticInfo", "lblSelfDiagAlarm", "Alarm fault :", 12, 124, 160),
    L("gbSelfdiagnosticInfo", "lblSelfDiagAlarmCode", "always on", 175, 124, 100),
    B("gbSelfdiagnosticInfo", "bbALfault", ">", 282, 124, 30, 22),
    G("gbSelfdiagnosticInfo", "gbSelfDiag_preview", "Preview :", 330, 18, 140, 90),
    G("statusLED", "gbLED_PercentInfo", "Percent range settings :", 8, 58, 250, 80),
    L("gbLED_PercentInfo", "lblLED_PercentMin", "Temp min", 8, 20, 55),
    U("gbLED_PercentInfo", "TempLbl34", 34, 63, 20),
    E("gbLED_PercentInfo", "eLED_Percent_Tmin", "", 110, 20, 60),
    L("gbLED_PercentInfo", "lblLED_Percent0", "= 0%", 174, 20, 50),
    L("gbLED_PercentInfo", "lblLED_PercentMax", "Temp max", 8, 46, 55),
    U("gbLED_PercentInfo", "TempLbl35", 35, 63, 46),
    E("gbLED_PercentInfo", "eLED_Percent_Tmax", "", 110, 46, 60),
    L("gbLED_PercentInfo", "lblLED_Percent100", "= 100%", 174, 46, 50),
    G("statusLED", "gbLEDTempCodeAnzBsp", "Beispiele :", 8, 145, 470, 110),
    B("gbLEDTempCodeAnzBsp", "bbProzent1", ">", 12, 20, 30, 22, 24),
    L("gbLEDTempCodeAnzBsp", "lblProzent1", "24%", 48, 20, 50),
    B("gbLEDTempCodeAnzBsp", "bbProzent2", ">", 12, 46, 30, 22, 31),
    L("gbLEDTempCodeAnzBsp", "lblProzent2", "31%", 48, 46, 50),
    B("gbLEDTempCodeAnzBsp", "bbProzent3", ">", 12, 72, 30, 22, 8),
    L("gbLEDTempCodeAnzBsp", "lblProzent3", "8%", 48, 72, 50),
    G("gbLEDTempCodeAnzBsp", "gbTempCode_preview", "Preview :", 330, 14, 140, 86),
};

// Only the group's top and width, the column of the list and edits, and the remark's column and
// width come from `at`; every other coordinate is fixed. The array size of 12 must match the
// number of rows listed. With the default THoldPlace the group is at y 8, is 400 wide, and its
// edits are at x 170.
constexpr std::array<Row, 12> HoldRows(const BrioSecondGenPages::THoldPlace& at) {
  return {{
      G("Hold", "gbPostProcessing", "Post processing", 8, at.Y, at.W, 137),
      L("gbPostProcessing", "lblHoldMode", "Hold mode:", 8, 18, 130),
      C("gbPostProcessing", "cbHoldMode", at.EditX, 18, 200),
      L("gbPostProcessing", "lblHoldTime", "Hold time [sec]:", 8, 46, 130),
      E("gbPostProcessing", "eHTime", "", at.EditX, 46),
      L("gbPostProcessing", "lblHoldTimeRemark", "(999.9 = infinite)", at.RemarkX, 46, at.RemarkW),
      L("gbPostProcessing", "lblThreshold", "Adv. Hold Threshold", 8, 78, 125),
      U("gbPostProcessing", "TempLbl7", 7, 133, 78),
      E("gbPostProcessing", "eHSchwelle", "", at.EditX, 78),
      L("gbPostProcessing", "lblHysterese", "Adv. Hold Hyterese", 8, 104, 125),
      U("gbPostProcessing", "TempLbl8", 8, 133, 104),
      E("gbPostProcessing", "eHHysterese", "", at.EditX, 104),
  }};
}

// The edit and offset names are the kCalibration run of the configuration-file table; TempLbl36 is
// the unit label for slot 36, whose caption is lblOffset.
constexpr Row kCalibrationPage[] = {
    G("Calibration", "gbCalibration", "Calibration", 8, 8, 300, 85),
    L("gbCalibration", "lblGain", "Gain:", 12, 22, 60),
    E("gbCalibration", "eGain", "0 ... 1.999", 110, 22),
    L("gbCalibration", "lblOffset", "Offset:", 12, 48, 50),
    U("gbCalibration", "TempLbl36", 36, 62, 48),
    E("gbCalibration", "eOffs", "-200.0 ... 200.0", 110, 48),
};

// These are the factory-data page's two buttons, placed side by side above the grid, which
// CreateKaliGrid places at y 40.
constexpr Row kKaliPage[] = {
    B("Kali", "bDaten_Anzeigen", "Daten anzeigen", 8, 8, 130, 25),
    B("Kali", "bDaten_uebernehmen", "Daten übernehmen", 146, 8, 130, 25),
};

// Burst row n is drawn at y = 20 + 26 * (n - 1): row 1 at 20, row 8 at 202.
constexpr int kBurstTop = 20, kBurstStep = 26;

}  // namespace

// Each accessor converts a static array to a span, so the rows stay valid for the whole program.
BrioSecondGenPages::Rows BrioSecondGenPages::GeneralSetupGroup() { return kGeneralSetupGroup; }
BrioSecondGenPages::Rows BrioSecondGenPages::PinBoxes() { return kPinBoxes; }
BrioSecondGenPages::Rows BrioSecondGenPages::StatusLedPage() { return kStatusLedPage; }
BrioSecondGenPages::Rows BrioSecondGenPages::CalibrationPage() { return kCalibrationPage; }
BrioSecondGenPages::Rows BrioSecondGenPages::KaliButtons() { return kKaliPage; }

// All names derive from output.Unit. For "mV", `upper` is "MV", so this call builds the group
// gbOut_mVSettings captioned "mV settings :", the pairs lblMVmin/eMVmin and lblMVmax/eMVmax, the
// panel pmVslope, and fail-safe controls such as lblAmbFsTmin, eAmbFsTmin and eAmbFsmVmin.
void BrioSecondGenPages::AddAnalogOutputRows(TSetupFormBuilder& builder, const TAnalogOutput& output) {
  const std::string unit = output.Unit;
  std::string upper = unit;
  // The char is cast to unsigned char first because std::toupper is undefined for negative values
  // other than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string settings = "gbOut_" + unit + "Settings", caption = unit + " settings :";
  // The builder copies the texts, so the strings need only live for the call.
  const auto add = [&builder](const Row& row) { builder.Add(row); };
  // `box` points into `settings`, which lives until the function returns, so it outlives every add
  // call below.
  const char* box = settings.c_str();

  add(G(output.Page, box, caption.c_str(), 8, 58, 174, 250));
  add(L(box, "lblOutputTempMin", "Temp min", 8, 20, 50));
  add(U(box, "TempLbl3", 3, 58, 20));
  add(E(box, "eTmin", "", 108, 20, 62));
  add(L(box, "lblOutputTempMax", "Temp max", 8, 46, 50));
  add(U(box, "TempLbl4", 4, 58, 46));
  add(E(box, "eTmax", "", 108, 46, 62));
  // This loop makes the range rows: "min" at y 72 and "max" at y 98, each a caption and an edit
  // that shows output.RangeHint.
  for (const auto& [end, y] : {std::pair<const char*, int>{"min", 72}, {"max", 98}}) {
    const std::string name = "lbl" + upper + end, text = unit + " " + end + " :", edit = "e" + upper + end;
    add(L(box, name.c_str(), text.c_str(), 8, y, 90));
    add(E(box, edit.c_str(), output.RangeHint, 108, y, 62));
  }
  const std::string slope = "p" + unit + "slope";
  // The slope panel's name keeps the unit's own case ("pmVslope"), while the range edits use
  // `upper`.
  add(N(box, slope.c_str(), "- - - - -", 8, 126, 164, 40));
  add(B(box, "btnAdjustOutputSlope", "Adjust output slope", 8, 172, 164, 25));
  add(K(box, "cbFailsafe", "enable failsafe", 8, 206, 164));

  // The fail-safe group starts at x 184, just right of the settings group, which spans x 8 to 182.
  add(G(output.Page, "gbFailsafe", "Failsafe settings :", 184, 58, 297, 195));
  const std::string unitCaption = "[ " + unit + " ] :";
  struct TFailSafe {
    const char* Source;  // "Amb", "Target"
    const char* Check;
    const char* Caption;
    int Y;
    int MinSlot;
  };
  // MinSlot is the unit-label slot of the "min" row, and "max" takes the next slot: 5 and 6 for
  // Amb, 10 and 11 for Target. These match the captions lblAmbFsTmin/Tmax and lblTargetFsTmin/Tmax
  // in the slot table.
  constexpr TFailSafe kFailSafes[] = {{"Amb", "cbAmbFailSafe", "Headtemp. FailSafe", 20, 5},
                                      {"Target", "cbTargetFailSafe", "Targettemp. FailSafe", 102, 10}};
  for (const TFailSafe& fs : kFailSafes) {
    add(K("gbFailsafe", fs.Check, fs.Caption, 8, fs.Y, 200));
    for (int i = 0; i < 2; ++i) {
      const char* end = i == 0 ? "min" : "max";
      // Each source has its check at fs.Y and two rows below it, 22 and 48 further down: Amb at 42
      // and 68, Target at 124 and 150.
      const int y = fs.Y + 22 + 26 * i, slot = fs.MinSlot + i;
      const std::string prefix = std::string(fs.Source) + "Fs", temp = "lbl" + prefix + "T" + end,
                        tempEdit = "e" + prefix + "T" + end, unitLabel = "TempLbl" + std::to_string(slot),
                        valueLabel = "lbl" + prefix + unit + end, valueEdit = "e" + prefix + unit + end,
                        tempCaption = std::string("Temp ") + end + ":";
      add(L("gbFailsafe", temp.c_str(), tempCaption.c_str(), 8, y, 55));
      add(U("gbFailsafe", unitLabel.c_str(), slot, 63, y));
      add(E("gbFailsafe", tempEdit.c_str(), "", 105, y, 55));
      // The caption has all the room up to its edit: drawn in DejaVu Sans
      // with full hinting, which rounds each glyph to whole pixels, it
      // takes 46 px.
      add(L("gbFailsafe", valueLabel.c_str(), unitCaption.c_str(), 168, y, 47));
      // The value edits show output.FailSafeHint, while the temperature edits beside them have no
      // hint.
      add(E("gbFailsafe", valueEdit.c_str(), output.FailSafeHint, 215, y, 70));
    }
  }
}

// The alarm rows are split into two tables around eInAlarmTempHead, because that edit's hint comes
// from the caller. The order of the Add calls keeps the rows in table order. The alarm group's
// height is input.AlarmHeight, which defaults to 0 in TInputRows.
void BrioSecondGenPages::AddInputRows(TSetupFormBuilder& builder, const TInputRows& input) {
  builder.Add(G("Input", "gbInputMode", "Mode:", 8, 4, 470, 50));
  builder.Add(C("gbInputMode", "cbInMode", 12, 20, 446));
  builder.Add(G("Input", "gbIn_AlarmSettings", "Alarm settings :", 8, 58, 470, input.AlarmHeight));
  builder.Add(kInputAlarmRows);
  builder.Add(E("gbIn_AlarmSettings", "eInAlarmTempHead", input.HeadHint, 135, 98));
  builder.Add(K("gbIn_AlarmSettings", "cbAL2DiffMode", "Difference Mode (TObj-TAmb) :", 4, 100, 204));
  // A memo row is added only when AlarmHintMemo is non-null, and the memo takes that text as its
  // name.
  if (input.AlarmHintMemo) builder.Add(M("gbIn_AlarmSettings", input.AlarmHintMemo, 12, 124, 446, 36));
  builder.Add(kInputPercentRows);
}

// Overload without a place uses the default THoldPlace.
void BrioSecondGenPages::AddHoldRows(TSetupFormBuilder& builder, const THoldPlace& place) {
  builder.Add(HoldRows(place));
}

// A Channels value of 0 or less adds no rows. With Shown = -1, the default, all rows stay visible.
// With Channels 8 and Shown 4, rows 5 to 8 are built and then hidden, so they can still be found
// by name.
void BrioSecondGenPages::AddBurstRows(TSetupFormBuilder& builder, const TBurstRows& burst) {
  for (int n = 1; n <= burst.Channels; ++n) {
    const int y = kBurstTop + kBurstStep * (n - 1);
    const std::string caption = "Value " + std::to_string(n) + ":";
    const std::string label = "lblBurst" + std::to_string(n);
    const std::string combo = "cbBurst" + std::to_string(n);
    // The widgets that builder.Add returns are kept only so that the rows beyond Shown can be
    // hidden.
    QWidget* l = builder.Add(L(burst.Group, label.c_str(), caption.c_str(), 12, y, 60));
    QWidget* c = builder.Add(C(burst.Group, combo.c_str(), burst.ComboX, y, 180));
    if (burst.Shown >= 0 && n > burst.Shown) {
      l->hide();
      c->hide();
    }
  }
}

// The grid has two columns of 180 px (360 of its 384 px width) and one fixed header row. The menu
// is parented to `owner`, not to the grid's page.
BrioSecondGenPages::TKaliGrid BrioSecondGenPages::CreateKaliGrid(QWidget* page, QWidget* owner) {
  TKaliGrid k;
  k.Grid = new TOptStringGrid(page);
  k.Grid->setObjectName(QStringLiteral("sgKali"));
  k.Grid->setGeometry(8, 40, 384, 312);
  k.Grid->SetColCount(2);
  k.Grid->SetFixedRows(1);
  k.Grid->SetColWidths(0, 180);
  k.Grid->SetColWidths(1, 180);
  k.Menu = new QMenu(owner);
  k.Menu->setObjectName(QStringLiteral("PopupMenu1"));
  QMenu* menu = k.Menu;
  const auto item = [menu](const char* name, const char* caption) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
  };
  k.EnerTab = item("EingabeEnerTab1", "Eingabe EnerTab");
  k.Lsb = item("BerechneLSBFolienspezial1", "Berechne LSB ( Folienspezial)");
  TOptStringGrid* grid = k.Grid;
  // With the custom policy the grid emits customContextMenuRequested, and the lambda maps that
  // position from the viewport to global coordinates before popping up the menu. Because the menu
  // is the connection's context object, the connection ends when the menu is destroyed.
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                   [grid, menu](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
  return k;
}

namespace {
// The control names are plain ASCII literals, so Latin-1 conversion reproduces them as written.
QString Latin1(const char* name) { return QString::fromLatin1(name); }
}  // namespace

// Each lookup forwards the name to the builder given at construction, so a TControls must not
// outlive that builder.
QWidget* BrioSecondGenPages::TControls::Widget(const char* name) const {
  return builder_.Widget(Latin1(name));
}
QGroupBox* BrioSecondGenPages::TControls::Group(const char* name) const {
  return builder_.Get<QGroupBox>(Latin1(name));
}
QLineEdit* BrioSecondGenPages::TControls::Edit(const char* name) const {
  return builder_.Get<QLineEdit>(Latin1(name));
}
QLabel* BrioSecondGenPages::TControls::Label(const char* name) const {
  return builder_.Get<QLabel>(Latin1(name));
}
QComboBox* BrioSecondGenPages::TControls::Combo(const char* name) const {
  return builder_.Get<QComboBox>(Latin1(name));
}
QCheckBox* BrioSecondGenPages::TControls::Check(const char* name) const {
  return builder_.Get<QCheckBox>(Latin1(name));
}
QPushButton* BrioSecondGenPages::TControls::Button(const char* name) const {
  return builder_.Get<QPushButton>(Latin1(name));
}
QPlainTextEdit* BrioSecondGenPages::TControls::Memo(const char* name) const {
  return builder_.Get<QPlainTextEdit>(Latin1(name));
}

// The label must have a parent widget, because its box is read and resized. For example, in a 54
// px box with the label at y 17, the room is 54 - 17 - 2 = 35. Two lines at 16 px need 32, so the
// height stays 35. At 20 px they need 40, and the box grows to 17 + 40 + 2 = 59.
void BrioSecondGenPages::StylePinLabel(QLabel* label, int lines) {
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  // The label fills its box, which grows when the lines do not fit.
  QWidget* box = label->parentWidget();
  const int height = std::max(box->height() - label->y() - 2, lines * QFontMetrics(bold).lineSpacing());
  label->resize(label->width(), height);
  box->resize(box->width(), label->y() + height + 2);
}
