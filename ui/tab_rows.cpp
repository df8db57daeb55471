/*
 * Lays tabs out in two passes: it wraps tab indices greedily into rows, then turns each row into
 * rectangles, with the current tab's row moved last and the rows justified. RowCount works the row
 * count back from the lowest rectangle.
 */
#include "ui/tab_rows.h"

#include <algorithm>

std::vector<QRect> TabRows::Arrange(const std::vector<int>& widths, int available, int height, int current) {
  std::vector<QRect> rects(widths.size());
  // Rows of tab indices first, then their places.
  std::vector<std::vector<std::size_t>> rows(1);
  int used = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (widths[i] <= 0) continue;
    // A new row opens only after a non-empty row, so a tab wider than `available` still gets a row
    // to itself.
    if (!rows.back().empty() && used + widths[i] > available) {
      rows.emplace_back();
      used = 0;
    }
    rows.back().push_back(i);
    used += widths[i];
  }
  // The current tab's row moves to the bottom.
  for (std::size_t r = 0; r + 1 < rows.size(); ++r)
    if (std::find(rows[r].begin(), rows[r].end(), static_cast<std::size_t>(current)) != rows[r].end()) {
      std::vector<std::size_t> row = std::move(rows[r]);
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(r));
      rows.push_back(std::move(row));
      break;
    }
  const bool justify = rows.size() > 1;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::size_t>& row = rows[r];
    int total = 0;
    for (std::size_t i : row) total += widths[i];
    const int extra = justify ? std::max(0, available - total) : 0;
    int x = 0;
    for (std::size_t k = 0; k < row.size(); ++k) {
      // The extra room shared evenly, the remainder to the first tabs.
      const int share = row.empty()
                            ? 0
                            : extra / static_cast<int>(row.size()) +
                                  (static_cast<int>(k) < extra % static_cast<int>(row.size()) ? 1 : 0);
      // Example: with 10 extra pixels and 3 tabs, the shares are 4, 3 and 3.
      const int w = widths[row[k]] + share;
      rects[row[k]] = QRect(x, static_cast<int>(r) * height, w, height);
      x += w;
    }
  }
  return rects;
}

int TabRows::RowCount(const std::vector<QRect>& rects, int height) {
  int bottom = 0;
  for (const QRect& r : rects)
    if (!r.isEmpty()) bottom = std::max(bottom, r.bottom() + 1);
  // Rounds up: a bottom edge of 45 with height 20 gives 3 rows.
  return height > 0 ? (bottom + height - 1) / height : 0;
}
