#pragma once

#include <span>

#include "setup_brio/brio_setup_buttons.h"
#include "setup_common/setup_form_builder.h"

class QAction;
class QMenu;
class QWidget;
class TOptStringGrid;

// The pages and rows the second-generation setup dialogs build alike: the
// general setup group and the pin boxes, the analog output with its
// fail-safe group, the status LED, post processing and calibration pages,
// the burst channel rows and the factory-data page's buttons, grid and popup
// menu.
class BrioSecondGenPages {
 public:
  using Rows = std::span<const TSetupFormBuilder::TRow>;
  // The group gbGeneral on the page "General" (a model may add rows to it).
  static Rows GeneralSetupGroup();
  // gbINPinConfig and gbOUTPinConfig at the foot of the page "General".
  static Rows PinBoxes();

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

  // On the pages named "statusLED", "Hold", "Calibration" and "Kali".
  static Rows StatusLedPage();
  static Rows HoldPage();
  static Rows CalibrationPage();
  static Rows KaliButtons();
  // "Value 1:" ... and cbBurst1 ... in `group`; the rows beyond `shown`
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
};
