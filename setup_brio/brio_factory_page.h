#pragma once

#include <QRect>

#include "setup_brio/brio_factory_data.h"

class QAction;
class QMenu;
class QWidget;
class TOptStringGrid;

// The widgets of a Brio setup dialog's factory-data page: the two-column
// grid sgKali (columns of 180 pixels, row 0 the headings) with its popup
// menu PopupMenu1, and the moves of BrioFactoryGrid cells to and from it.
struct TBrioFactoryPage {
  TOptStringGrid* Grid = nullptr;
  QMenu* Menu = nullptr;

  // Makes the grid on `page` at `geometry` (rows `rowHeight` pixels high,
  // 0: the grid's own) and its popup menu, owned by `menuOwner`.
  static TBrioFactoryPage Create(QWidget* page, QWidget* menuOwner, const QRect& geometry, int rowHeight = 0);
  // A popup command named `name`.
  QAction* AddAction(const char* name, const char* caption) const;

  // The cells as they stand, and new cells (the row count follows them).
  BrioFactoryGrid Read() const;
  void Show(const BrioFactoryGrid& grid) const;
  // Every cell emptied, the rows kept.
  void Clear() const;
};
