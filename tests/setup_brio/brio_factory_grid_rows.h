#pragma once

#include <QLatin1Char>
#include <QString>
#include <QStringList>
#include <cstddef>

#include "setup_brio/brio_factory_data.h"

// Finding rows and building expected cells in a factory data grid.
namespace brio_test {

// The row named `name` in the grid, or -1.
inline int RowOf(const BrioFactoryGrid& grid, const QString& name) {
  for (std::size_t r = 0; r < grid.size(); ++r) {
    if (grid[r][0] == name) return static_cast<int>(r);
  }
  return -1;
}
inline int RowOf(const BrioFactoryGrid& grid, const char* name) {
  return RowOf(grid, QString::fromLatin1(name));
}

// `count` numbers 1 ... count with TABs, each wrapped as `wrap` (%1 = the number).
inline QString Numbers(const QString& wrap, int count = 30) {
  QStringList parts;
  for (int i = 1; i <= count; ++i) parts << wrap.arg(i);
  return parts.join(QLatin1Char('\t'));
}

}  // namespace brio_test
