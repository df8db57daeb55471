#pragma once

// What a measurement left behind, as a test reads it: the records file the
// program writes with THERMASENTINEL_TEST_RECORDS (eight raw values and the
// time a line, one line a record taken) and the rows of a saved
// measurement data file.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace test_support {

struct RecordsFile {
  std::vector<std::array<std::uint16_t, 8>> values;
  std::vector<double> times;  // seconds from the first frame

  static RecordsFile Read(const QString& path) {
    RecordsFile r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return r;
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QList<QByteArray> fields = line.split('\t');
      if (fields.size() < 9) continue;
      std::array<std::uint16_t, 8> v{};
      for (int i = 0; i < 8; ++i) v[std::size_t(i)] = static_cast<std::uint16_t>(fields[i].toUInt());
      r.values.push_back(v);
      r.times.push_back(fields[8].toDouble());
    }
    return r;
  }

  // The chart slots (of `resolution` seconds from the first record's time)
  // the records after the first completed: those before the slot of the
  // last record, which is still filling.
  long CompletedSlots(double resolution) const {
    if (times.size() < 3) return 0;
    auto slot = [&](double t) { return std::lround((t - times.front()) / resolution); };
    const long last = slot(times.back());
    for (std::size_t i = times.size() - 2; i >= 1; --i)
      if (slot(times[i]) != last) return slot(times[i]) + 1;
    return 0;
  }
};

// The rows of a saved measurement data file (-1 when it cannot be read).
inline int DataFileRows(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> lines = f.readAll().split('\n');
  int rows = 0;
  for (qsizetype i = 7; i < lines.size() && !lines[i].startsWith("---"); ++i) ++rows;
  return rows;
}

}  // namespace test_support
