#pragma once

#include <span>

#include "setup_common/setup_form_builder.h"

class QAction;
class QMenu;
class QWidget;
class TOptStringGrid;

// The pages and rows the second-generation setup dialogs build alike: the
// status LED, post processing and calibration pages, the burst channel rows
// and the factory-data page's buttons, grid and popup menu.
class BrioSecondGenPages {
 public:
  using Rows = std::span<const TSetupFormBuilder::TRow>;
  // On the pages named "statusLED", "Hold", "Calibration" and "Kali".
  static Rows StatusLedPage();
  static Rows HoldPage();
  static Rows CalibrationPage();
  static Rows KaliButtons();
  // "Value 1:" ... and cbBurst1 ... in the group gbOut_BurstSettings.
  static void AddBurstRows(TSetupFormBuilder& builder, int channels);

  // The factory-data grid on `page` with its popup menu (owned by `owner`):
  // "Eingabe EnerTab" and "Berechne LSB ( Folienspezial)".
  struct TKaliGrid {
    TOptStringGrid* Grid = nullptr;
    QMenu* Menu = nullptr;
    QAction* EnerTab = nullptr;
    QAction* Lsb = nullptr;
  };
  static TKaliGrid CreateKaliGrid(QWidget* page, QWidget* owner);
};
