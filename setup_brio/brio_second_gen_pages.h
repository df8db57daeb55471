#pragma once

#include <QString>
#include <QTimer>
#include <span>
#include <string>

#include "setup_brio/brio_led_preview_view.h"
#include "setup_brio/brio_setup_buttons.h"
#include "setup_common/setup_change_timer.h"
#include "setup_common/setup_form_builder.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TOptStringGrid;

// The pages and rows the second-generation setup dialogs build alike: the
// general setup group and the pin boxes, the IN page, the analog output
// with its fail-safe group, the status LED, post processing and calibration
// pages, the burst channel rows, the factory-data page's buttons, grid and
// popup menu, the button row and the timers; and the taking of the shared
// controls into the dialogs' fields.
class BrioSecondGenPages {
 public:
  using Rows = std::span<const TSetupFormBuilder::TRow>;
  // The group gbGeneral on the page "General" (a model may add rows to it).
  static Rows GeneralSetupGroup();
  // gbINPinConfig and gbOUTPinConfig at the foot of the page "General".
  static Rows PinBoxes();

  // The IN page "Input": the mode group, the alarm group and the percent
  // range group (a model may add groups after them).
  struct TInputRows {
    int AlarmHeight = 0;                  // gbIn_AlarmSettings
    const char* HeadHint = "";            // eInAlarmTempHead
    const char* AlarmHintMemo = nullptr;  // a memo below the alarm rows, when named
  };
  static void AddInputRows(TSetupFormBuilder& builder, const TInputRows& input);

  // The analog output's settings group gbOut_<unit>Settings (range, slope
  // panel, adjust button, fail-safe box) and the group gbFailsafe beside it,
  // on `page`; `unit` is "mV" or "mA", which also names the controls
  // (eMVmin, pmVslope, eAmbFsmVmin ...).
  struct TAnalogOutput {
    const char* Page = "";
    const char* Unit = "";
    const char* RangeHint = "";     // eMVmin, eMVmax
    const char* FailSafeHint = "";  // eAmbFsmVmin ... eTargetFsmVmax
  };
  static void AddAnalogOutputRows(TSetupFormBuilder& builder, const TAnalogOutput& output);

  // On the pages named "statusLED", "Calibration" and "Kali".
  static Rows StatusLedPage();
  static Rows CalibrationPage();
  // The post processing group gbPostProcessing on the page "Hold"; the
  // 4-20 mA dialog places it otherwise.
  struct THoldPlace {
    int Y = 8, W = 400;                // the group's
    int EditX = 170;                   // the list's and the edits'
    int RemarkX = 240, RemarkW = 120;  // "(999.9 = infinite)"
  };
  static void AddHoldRows(TSetupFormBuilder& builder, const THoldPlace& place);
  static void AddHoldRows(TSetupFormBuilder& builder) { AddHoldRows(builder, THoldPlace{}); }
  static Rows KaliButtons();
  // "Value 1:" ... and cbBurst1 ... in the group; the rows beyond Shown
  // are made but hidden.
  struct TBurstRows {
    const char* Group = "gbOut_BurstSettings";
    int Channels = 0;
    int ComboX = 75;
    int Shown = -1;  // all
  };
  static void AddBurstRows(TSetupFormBuilder& builder, const TBurstRows& burst);
  static void AddBurstRows(TSetupFormBuilder& builder, int channels) {
    AddBurstRows(builder, TBurstRows{.Channels = channels});
  }

  // The factory-data grid on `page` with its popup menu (owned by `owner`):
  // "Eingabe EnerTab" and "Berechne LSB ( Folienspezial)".
  struct TKaliGrid {
    TOptStringGrid* Grid = nullptr;
    QMenu* Menu = nullptr;
    QAction* EnerTab = nullptr;
    QAction* Lsb = nullptr;
  };
  static TKaliGrid CreateKaliGrid(QWidget* page, QWidget* owner);

  // Adds the dialog's button row and hands its buttons to the dialog's
  // btnSave, btnLoad, btnDefault, btnCancel and btnOK.
  template <class Dialog>
  static void AddSetupButtons(Dialog& dialog) {
    const TBrioSetupButtons buttons = TBrioSetupButtons::AddTo(&dialog);
    dialog.btnSave = buttons.Save;
    dialog.btnLoad = buttons.Load;
    dialog.btnDefault = buttons.Default;
    dialog.btnCancel = buttons.Cancel;
    dialog.btnOK = buttons.OK;
  }

  // The dialog's ChangeTimer, running Dialog::kChangeTimerMs after a change.
  template <class Dialog>
  static void CreateChangeTimer(Dialog& dialog) {
    SetupChangeTimer::TRules rules;
    rules.intervalMs = Dialog::kChangeTimerMs;
    dialog.ChangeTimer = new SetupChangeTimer(&dialog, QStringLiteral("ChangeTimer"), rules);
  }
  // The LED preview lamps in the status LED page's preview groups (into
  // shLED, shPreview, shLEDprozent and shPreviewProzent), the change timer
  // and the dialog's tiLEDtimer of Dialog::kLedTimerMs.
  template <class Dialog>
  static void CreateLedPreviewAndTimers(Dialog& dialog, TBrioLedPreviewView& view,
                                        const TSetupFormBuilder& builder) {
    view.Create(builder.Widget(QStringLiteral("gbSelfDiag_preview")),
                builder.Widget(QStringLiteral("gbTempCode_preview")));
    dialog.shLED = view.Lamp();
    dialog.shPreview = view.Preview();
    dialog.shLEDprozent = view.PercentLamp();
    dialog.shPreviewProzent = view.PercentPreview();
    CreateChangeTimer(dialog);
    dialog.tiLEDtimer = new QTimer(&dialog);
    dialog.tiLEDtimer->setObjectName(QStringLiteral("tiLEDtimer"));
    dialog.tiLEDtimer->setInterval(Dialog::kLedTimerMs);
  }

  // The controls the tables made, by the names the tables give them (null
  // when none or of another class).
  class TControls {
   public:
    explicit TControls(const TSetupFormBuilder& builder) : builder_(builder) {}
    QWidget* Widget(const char* name) const;
    QGroupBox* Group(const char* name) const;
    QLineEdit* Edit(const char* name) const;
    QLabel* Label(const char* name) const;
    QComboBox* Combo(const char* name) const;
    QCheckBox* Check(const char* name) const;
    QPushButton* Button(const char* name) const;
    QPlainTextEdit* Memo(const char* name) const;

   private:
    const TSetupFormBuilder& builder_;
  };

  // A pin box's label: centred, bold, room for `lines` lines of its texts
  // (the box grows when the font's lines are taller than its place holds).
  static void StylePinLabel(QLabel* label, int lines);

  // The dialog's fields for the controls of the shared tables, taken from
  // `c`: the general setup group with the pin boxes, the IN page, the
  // status LED page, the post processing group, the burst combo boxes and
  // the factory-data buttons.
  template <class Dialog>
  static void TakeGeneralControls(Dialog& d, const TControls& c) {
    d.eEmiss = c.Edit("eEmiss");
    d.eTrans = c.Edit("eTrans");
    d.eAvg = c.Edit("eAvg");
    d.eFixAmb = c.Edit("eFixAmb");
    d.lblEmiss = c.Label("lblEmiss");
    d.lblAmbSource = c.Label("lblAmbSource");
    d.lblFixAmb = c.Label("lblFixAmb");
    d.cbAvgMode = c.Combo("cbAvgMode");
    d.cbAmb_Src = c.Combo("cbAmb_Src");
    d.gbINPinConfig = c.Group("gbINPinConfig");
    d.gbOUTPinConfig = c.Group("gbOUTPinConfig");
    d.lblINPinConfig = c.Label("lblINPinConfig");
    d.lblOUTPinConfig = c.Label("lblOUTPinConfig");
    // A long mode text takes a second line.
    StylePinLabel(d.lblINPinConfig, 2);
    StylePinLabel(d.lblOUTPinConfig, 2);
  }
  // The analog output's controls named alike in every unit, and the OUT
  // alarm group's.
  template <class Dialog>
  static void TakeAnalogOutputControls(Dialog& d, const TControls& c) {
    d.gbFailsafe = c.Group("gbFailsafe");
    d.gbOut_AlarmSettings = c.Group("gbOut_AlarmSettings");
    d.cbOutAlarmSource = c.Combo("cbOutAlarmSource");
    d.cbOutAlarmMode = c.Combo("cbOutAlarmMode");
    d.eTmin = c.Edit("eTmin");
    d.eTmax = c.Edit("eTmax");
    d.eOutAlarmTempTarget = c.Edit("eOutAlarmTempTarget");
    d.eOutAlarmTempHead = c.Edit("eOutAlarmTempHead");
    d.lblOutAlarmTempTarget = c.Label("lblOutAlarmTempTarget");
    d.cbFailsafe = c.Check("cbFailsafe");
    d.cbAmbFailSafe = c.Check("cbAmbFailSafe");
    d.cbTargetFailSafe = c.Check("cbTargetFailSafe");
    d.cbAL3DiffMode = c.Check("cbAL3DiffMode");
    d.btnAdjustOutputSlope = c.Button("btnAdjustOutputSlope");
  }
  template <class Dialog>
  static void TakeInputControls(Dialog& d, const TControls& c) {
    d.gbInputMode = c.Group("gbInputMode");
    d.gbIn_AlarmSettings = c.Group("gbIn_AlarmSettings");
    d.gbMVinPercentInfo = c.Group("gbMVinPercentInfo");
    d.cbInMode = c.Combo("cbInMode");
    d.cbInMode->setMaxVisibleItems(10);
    d.cbInAlarmSource = c.Combo("cbInAlarmSource");
    d.cbInAlarmMode = c.Combo("cbInAlarmMode");
    d.cbAL2DiffMode = c.Check("cbAL2DiffMode");
    d.cbIndicationAtAlarm = c.Check("cbIndicationAtAlarm");
    d.eInAlarmTempTarget = c.Edit("eInAlarmTempTarget");
    d.eInAlarmTempHead = c.Edit("eInAlarmTempHead");
  }
  template <class Dialog>
  static void TakeStatusLedControls(Dialog& d, const TControls& c) {
    d.gbBlueLEDMode = c.Group("gbBlueLEDMode");
    d.gbBlueLEDAlarm = c.Group("gbBlueLEDAlarm");
    d.gbAimingSettings = c.Group("gbAimingSettings");
    d.gbSelfdiagnosticInfo = c.Group("gbSelfdiagnosticInfo");
    d.gbLED_PercentInfo = c.Group("gbLED_PercentInfo");
    d.gbLEDTempCodeAnzBsp = c.Group("gbLEDTempCodeAnzBsp");
    d.cbBlueLEDMode = c.Combo("cbBlueLEDMode");
    d.cbBlueLEDalarmSource = c.Combo("cbBlueLEDalarmSource");
    d.cbBlueLEDalarmMode = c.Combo("cbBlueLEDalarmMode");
    d.cbSightingMode = c.Combo("cbSightingMode");
    d.cbAL1DiffMode = c.Check("cbAL1DiffMode");
    d.bbNormal = c.Button("bbNormal");
    d.bbHot = c.Button("bbHot");
    d.bbRange = c.Button("bbRange");
    d.bbStable = c.Button("bbStable");
    d.bbALfault = c.Button("bbALfault");
    d.bbProzent1 = c.Button("bbProzent1");
    d.bbProzent2 = c.Button("bbProzent2");
    d.bbProzent3 = c.Button("bbProzent3");
  }
  template <class Dialog>
  static void TakeHoldControls(Dialog& d, const TControls& c) {
    d.gbPostProcessing = c.Group("gbPostProcessing");
    d.cbHoldMode = c.Combo("cbHoldMode");
    d.eHTime = c.Edit("eHTime");
    d.eHSchwelle = c.Edit("eHSchwelle");
    d.eHHysterese = c.Edit("eHHysterese");
    d.lblHoldTime = c.Label("lblHoldTime");
    d.lblHoldTimeRemark = c.Label("lblHoldTimeRemark");
    d.lblThreshold = c.Label("lblThreshold");
    d.lblHysterese = c.Label("lblHysterese");
  }
  // cbBurst1 ... into cbBurst[0] ...
  template <class Dialog>
  static void TakeBurstCombos(Dialog& d, const TControls& c, int channels) {
    for (int n = 0; n < channels; ++n) d.cbBurst[n] = c.Combo(("cbBurst" + std::to_string(n + 1)).c_str());
  }
  template <class Dialog>
  static void TakeKaliButtons(Dialog& d, const TControls& c) {
    d.bDaten_Anzeigen = c.Button("bDaten_Anzeigen");
    d.bDaten_uebernehmen = c.Button("bDaten_uebernehmen");
  }
};
