#pragma once

#include <QRect>
#include <vector>

// Where the tabs of a page control go when they are laid out in as many
// rows as they need: in order, left to right, a new row where the next tab
// would stick out; with more than one row every row is widened to the full
// width, its extra room shared among its tabs, and the row of the current
// tab goes to the bottom, next to the pages (the other rows keep their
// order above it).
class TabRows {
 public:
  // `widths`: each tab's width, 0 for a tab that is not shown (its rect
  // stays empty). All tabs are `height` high. `current`: the current tab's
  // index, -1 for none.
  static std::vector<QRect> Arrange(const std::vector<int>& widths, int available, int height,
                                    int current = -1);
  // How many rows `rects` (from Arrange) take.
  static int RowCount(const std::vector<QRect>& rects, int height);
};
