// Reads arbitrary text as the answer of a factory page's table input box
// ("30x Ener Tab getrennt durch TAB"), with and without an extra value, and
// enters it into the 4-20 mA old layout's grid. The tokenizer gives exactly
// the numbers asked for (never negative: a sign is dropped with what
// precedes the digits, and a number beyond the integer range is refused) or
// nothing; the grid changes in the TempTab rows only, and only when all
// thirty were read and fit their rows. The same text also serves as every
// caption a language file could give the grid.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/config_file_fuzz_harness.h"
#include "setup_brio/brio_factory_data.h"
#include "setup_brio/dazo4_20_factory_data.h"

using config_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  config_fuzz::StartApplication("fuzz_brio_energy_table");
  const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  for (const bool extra : {false, true}) {
    const auto input = BrioFactoryData::ParseTable(answer, 30, extra);
    if (!input) continue;
    Check(input->Values.size() == 30);
    for (const int v : input->Values) Check(v >= 0);
    Check(extra || !input->Extra);
  }

  Dazo4_20Images images;
  const BrioFactoryGrid shown = Dazo4_20FactoryData::Show(images, Dazo4_20FactoryData::TLayout::Old);
  BrioFactoryGrid grid = shown;
  const bool entered = Dazo4_20FactoryData::EnterEnerTab(answer, grid, Dazo4_20FactoryData::TLayout::Old);
  // Entered exactly when thirty numbers were read and each fits the 16-bit
  // TempTab rows.
  const auto parsed = BrioFactoryData::ParseTable(answer, 30, false);
  const bool fits = parsed && std::all_of(parsed->Values.begin(), parsed->Values.end(),
                                          [](int v) { return v >= 0 && v <= 0xFFFF; });
  Check(entered == fits);
  Check(grid.size() == shown.size());
  for (std::size_t r = 0; r < grid.size(); ++r) {
    if (r < 29 || !entered) Check(grid[r] == shown[r]);
  }
  // The same text as every caption of a language file (a format for the
  // numbered rows): the grid keeps its rows, and a grid shown in a language
  // takes the table in that language.
  const BrioFactoryTexts texts = [&answer](const char*, const char*) { return answer; };
  BrioFactoryGrid translated = Dazo4_20FactoryData::Show(images, Dazo4_20FactoryData::TLayout::Old, texts);
  Check(translated.size() == shown.size());
  Check(Dazo4_20FactoryData::EnterEnerTab(answer, translated, Dazo4_20FactoryData::TLayout::Old, texts) ==
        entered);
  Dazo4_20FactoryData::EnerTabCaption(texts);
  BrioFactoryData::TakeErrorText(texts);
  BrioFactoryGrid other = Dazo4_20FactoryData::Show(images, Dazo4_20FactoryData::TLayout::New);
  const BrioFactoryGrid otherShown = other;
  Check(!Dazo4_20FactoryData::EnterEnerTab(answer, other, Dazo4_20FactoryData::TLayout::New));
  Check(other == otherShown);
  return 0;
}
