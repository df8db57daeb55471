// What the fuzz targets of the second-generation Brio codecs share: the
// input cut to a fixed head (padded with zeros), the lists preset, one field
// edited with the rest of the input as its text, and the encodes with the
// decode's baseline and without one.

#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

#include "setup_brio/brio_field_table.h"
#include "setup_common/setup_values.h"

namespace brio_codec_fuzz {

// The input's first N bytes; a short input is padded with zeros.
template <std::size_t N>
std::array<std::uint8_t, N> Head(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, N> bytes{};
  for (std::size_t i = 0; i < size && i < N; ++i) bytes[i] = data[i];
  return bytes;
}

// Every list of `table` on its first item.
inline void PresetLists(SetupValues& values, const BrioFieldTable& table) {
  for (const BrioFieldRow& row : table) {
    if (row.Kind == SetupValueKind::ListIndex) values.SetIndex(QString::fromLatin1(row.Name), 0);
  }
}

// When the input goes on past byte `at`: that byte picks a field of
// `table`, and the bytes after it are the text typed into it (a list takes
// the text's length less 2 as its item, a spin edit a value made of the
// length, a check box flips).
inline void EditOneField(SetupValues& edited, const BrioFieldTable& table, const std::uint8_t* data,
                         std::size_t size, std::size_t at) {
  if (size <= at) return;
  const BrioFieldRow& row = table[data[at] % table.size()];
  const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data) + at + 1,
                                           static_cast<qsizetype>(size - at - 1));
  const QString name = QString::fromLatin1(row.Name);
  switch (row.Kind) {
    case SetupValueKind::Text:
      edited.SetText(name, text);
      break;
    case SetupValueKind::Spin:
      edited.SetSpin(name, text.size() * 13.7 - 50.0);
      break;
    case SetupValueKind::ListIndex:
      edited.SetIndex(name, static_cast<int>(text.size()) - 2);
      break;
    case SetupValueKind::Mark:
      edited.SetMark(name, !edited.Mark(name));
      break;
  }
}

// `encode(base)` with the decode's baseline, then without one.
template <class Baseline, class Encode>
void WithAndWithoutBaseline(const Baseline& baseline, Encode encode) {
  for (const Baseline* base : {&baseline, static_cast<const Baseline*>(nullptr)}) encode(base);
}

}  // namespace brio_codec_fuzz
