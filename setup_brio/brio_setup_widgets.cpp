/*
 * Small widget helpers for the Brio setup dialogs. They move a widget into another parent without
 * losing an explicit hide, enable or show lists while skipping nulls, and measure geometry and
 * visibility relative to the parent. They also bring the page holding a control to the front and
 * copy the two-column factory grid to and from BrioFactoryGrid.
 */
#include "setup_brio/brio_setup_widgets.h"

#include <QTabWidget>
#include <QWidget>

#include "ui/opt_string_grid.h"

void BrioSetupWidgets::MoveInto(QWidget* w, QWidget* parent, int x, int y) {
  // Taken before setParent, which hides the widget. Afterwards only a widget hidden on purpose
  // stays hidden; any other is shown again.
  const bool hidden = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
  if (w->parentWidget() != parent) w->setParent(parent);
  w->move(x, y);
  w->setVisible(!hidden);
}

void BrioSetupWidgets::Enable(std::initializer_list<QWidget*> widgets, bool enabled) {
  for (QWidget* w : widgets)
    if (w != nullptr) w->setEnabled(enabled);
}

void BrioSetupWidgets::Show(std::initializer_list<QWidget*> widgets, bool visible) {
  for (QWidget* w : widgets)
    if (w != nullptr) w->setVisible(visible);
}

int BrioSetupWidgets::Bottom(const QWidget* w) { return w->y() + w->height(); }

bool BrioSetupWidgets::VisibleFlag(const QWidget* w) {
  // Relative to the parent, a widget counts as visible by its own flags even while the parent
  // itself is hidden.
  return w->parentWidget() != nullptr ? w->isVisibleTo(w->parentWidget()) : w->isVisible();
}

void BrioSetupWidgets::ShowPageOf(QTabWidget* pages, const QWidget* control) {
  // The loop does not stop at a match. A control on no page leaves the current page as it was.
  for (int page = 0; page < pages->count(); ++page)
    if (pages->widget(page)->isAncestorOf(control)) pages->setCurrentIndex(page);
}

BrioFactoryGrid BrioSetupWidgets::CellsOf(const TOptStringGrid& grid) {
  // Only columns 0 and 1 are copied, whatever the grid's column count.
  BrioFactoryGrid cells(static_cast<std::size_t>(grid.RowCount()));
  for (int row = 0; row < grid.RowCount(); ++row)
    for (int col = 0; col < 2; ++col) cells[static_cast<std::size_t>(row)][col] = grid.Cells(col, row);
  return cells;
}

void BrioSetupWidgets::SetCells(TOptStringGrid& grid, const BrioFactoryGrid& cells) {
  // The grid takes the row count from `cells`. ClearCells, by contrast, keeps the rows and empties
  // every column.
  grid.SetRowCount(static_cast<int>(cells.size()));
  for (int row = 0; row < static_cast<int>(cells.size()); ++row)
    for (int col = 0; col < 2; ++col) grid.SetCells(col, row, cells[static_cast<std::size_t>(row)][col]);
}

void BrioSetupWidgets::ClearCells(TOptStringGrid& grid) {
  for (int row = 0; row < grid.RowCount(); ++row)
    for (int col = 0; col < grid.ColCount(); ++col) grid.SetCells(col, row, QString());
}
