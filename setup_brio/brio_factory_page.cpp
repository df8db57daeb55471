/*
 * Builds the factory-data grid widget with its popup menu, and copies BrioFactoryGrid cells into
 * and out of that widget. Create must run first, since every other method uses the Grid and Menu
 * it sets.
 */
#include "setup_brio/brio_factory_page.h"

#include <QAction>
#include <QMenu>

#include "ui/opt_string_grid.h"

TBrioFactoryPage TBrioFactoryPage::Create(QWidget* page, QWidget* menuOwner, const QRect& geometry,
                                          int rowHeight) {
  TBrioFactoryPage p;
  p.Grid = new TOptStringGrid(page);
  p.Grid->setObjectName(QStringLiteral("sgKali"));
  p.Grid->setGeometry(geometry);
  p.Grid->SetColCount(2);
  p.Grid->SetFixedRows(1);
  p.Grid->SetColWidths(0, 180);
  p.Grid->SetColWidths(1, 180);
  if (rowHeight > 0) p.Grid->SetDefaultRowHeight(rowHeight);
  p.Menu = new QMenu(menuOwner);
  p.Menu->setObjectName(QStringLiteral("PopupMenu1"));
  p.Grid->setContextMenuPolicy(Qt::CustomContextMenu);
  TOptStringGrid* grid = p.Grid;
  QMenu* menu = p.Menu;
  // The requested point is mapped from the grid's viewport to screen coordinates, where popup
  // places the menu.
  QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                   [grid, menu](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
  return p;
}

QAction* TBrioFactoryPage::AddAction(const char* name, const char* caption) const {
  QAction* action = Menu->addAction(QString::fromUtf8(caption));
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

BrioFactoryGrid TBrioFactoryPage::Read() const {
  // The result is sized to the widget's rows, and both columns of each row are copied.
  BrioFactoryGrid grid(static_cast<std::size_t>(Grid->RowCount()));
  for (int row = 0; row < Grid->RowCount(); ++row)
    for (int col = 0; col < 2; ++col) grid[static_cast<std::size_t>(row)][col] = Grid->Cells(col, row);
  return grid;
}

void TBrioFactoryPage::Show(const BrioFactoryGrid& grid) const {
  // The widget takes the grid's row count first, so extra rows are dropped and missing ones added
  // before the cells are set.
  Grid->SetRowCount(static_cast<int>(grid.size()));
  for (int row = 0; row < static_cast<int>(grid.size()); ++row)
    for (int col = 0; col < 2; ++col) Grid->SetCells(col, row, grid[static_cast<std::size_t>(row)][col]);
}

void TBrioFactoryPage::Clear() const {
  for (int row = 0; row < Grid->RowCount(); ++row)
    for (int col = 0; col < Grid->ColCount(); ++col) Grid->SetCells(col, row, QString());
}
