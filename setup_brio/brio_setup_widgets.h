#pragma once

#include <initializer_list>

#include "setup_brio/brio_factory_data.h"

class QTabWidget;
class QWidget;
class TOptStringGrid;

// What the second-generation setup dialogs do to their widgets alike: move
// a control into another group, show or enable a set of controls, bring a
// control's page to the front, and move the factory-data grid's cells.
class BrioSetupWidgets {
 public:
  // Moves `w` into `parent` at (x, y) and keeps it shown or hidden as it
  // was (a new parent hides a widget).
  static void MoveInto(QWidget* w, QWidget* parent, int x, int y);
  // Null entries are skipped.
  static void Enable(std::initializer_list<QWidget*> widgets, bool enabled);
  static void Show(std::initializer_list<QWidget*> widgets, bool visible);
  static int Bottom(const QWidget* w);
  // The widget's own visibility (not its window's): shown once its parent is.
  static bool VisibleFlag(const QWidget* w);
  // Brings the page of `pages` that holds `control` to the front.
  static void ShowPageOf(QTabWidget* pages, const QWidget* control);

  // The factory-data grid's cells and back (the row count follows `cells`).
  static BrioFactoryGrid CellsOf(const TOptStringGrid& grid);
  static void SetCells(TOptStringGrid& grid, const BrioFactoryGrid& cells);
  // Empties every cell.
  static void ClearCells(TOptStringGrid& grid);
};
