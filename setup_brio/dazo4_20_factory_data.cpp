/*
 * Builds the row tables of the old and new calibration layouts at compile time, and moves grids to
 * and from the device images through BrioFactoryData. Each row names an image (0 for the layout's
 * calibration bytes, 1 for the configuration bytes), a byte offset and a field type. Show and Take
 * pass the two images' bytes in that order, so a row's image number indexes the span array. Grid
 * row n holds table row n - 1, because grid row 0 is the header. Take, EnterEnerTab and
 * ComputeBlackBodyLsb first check through ShowsRows that the grid's captions match the layout's
 * rows, so a grid shown for another layout or language is refused before anything is written.
 */
#include "setup_brio/dazo4_20_factory_data.h"

#include <algorithm>

#include "platform/number_text.h"
#include "ui/lng_ini_supp.h"

namespace {

using Type = BrioFactoryFieldType;
constexpr int kLayoutCalibration = 0;  // the calibration data of the layout
constexpr int kCfg = 1;                // the configuration data
constexpr const char* kStars = "******************";
// Every black-body row is given this limit, the same one BlackBodyLsb uses to tell whole degrees
// from tenths.
constexpr int kBlackBodyLimit = Dazo4_20FactoryData::kShortBlackBodyLimit;

constexpr BrioFactoryRow Heading(const char* key, const char* name) {
  return {key, name, kLayoutCalibration, 0, Type::Heading, 0, kStars, 0};
}
// The master flag is the single bit Dazo4_20Codec::kMasterBit at configuration offset 30, and both
// layouts share it.
constexpr BrioFactoryRow Master() {
  return {LNG_OTHER_TEXT("FactoryMaster", "Master (0/1)"), kCfg, 30, Type::Flag, Dazo4_20Codec::kMasterBit};
}
constexpr BrioFactoryRow BlackBody(const char* key, const char* name, int offset) {
  return {key, name, kCfg, offset, Type::Unsigned16, 0, nullptr, kBlackBodyLimit};
}
constexpr BrioFactoryRow WordRow(const char* key, const char* name, int image, int offset) {
  return {key, name, image, offset, Type::Unsigned16};
}
// Row `number` of a numbered series of words.
constexpr BrioFactoryRow NumberedWord(const char* key, const char* format, int image, int offset,
                                      int number) {
  return {key, format, image, offset, Type::Unsigned16, 0, nullptr, 0, number};
}

// The foil-special rows that follow each layout's calibration rows; the
// layouts name the black bodies differently.
constexpr std::array<BrioFactoryRow, 8> FoilSpecialRows(const char* blackBody1Key, const char* blackBody1,
                                                        const char* blackBody2Key, const char* blackBody2) {
  // Both layouts put these eight rows at configuration offsets 66 to 74, so only their place in
  // the table differs: index 20 in the old table, 23 in the new one.
  return {{
      Heading(LNG_OTHER_TEXT("FactoryFoilSpecial", "* FOLIEN SPECIAL *")),
      Master(),
      BlackBody(blackBody1Key, blackBody1, 66),
      BlackBody(blackBody2Key, blackBody2, 68),
      WordRow(LNG_OTHER_TEXT("FactoryLsbBlackBody1", "LSB Temp. BB1"), kCfg, 70),
      WordRow(LNG_OTHER_TEXT("FactoryLsbBlackBody2", "LSB Temp. BB2"), kCfg, 72),
      WordRow(LNG_OTHER_TEXT("FactoryReflection", "Reflection"), kCfg, 74),
      Heading(nullptr, kStars),
  }};
}
// Copies `part` into `rows` starting at index `at`; the callers keep at + M within N.
template <std::size_t N, std::size_t M>
constexpr void Put(std::array<BrioFactoryRow, N>& rows, std::size_t at,
                   const std::array<BrioFactoryRow, M>& part) {
  for (std::size_t i = 0; i < M; ++i) rows[at + i] = part[i];
}

// The old table has 58 rows for grid rows 1 to 58: twenty calibration fields at indices 0 to 19,
// the foil-special block at 20 to 27 and thirty TempTab words at 28 to 57. Index 22 is grid row 23
// (kBlackBody1Row), and TempTab 0 at index 28 is grid row 29 (kFirstTempTabRow).
constexpr std::array<BrioFactoryRow, Dazo4_20FactoryData::kOldRowCount - 1> MakeOldRows() {
  std::array<BrioFactoryRow, Dazo4_20FactoryData::kOldRowCount - 1> rows{{
      {LNG_OTHER_TEXT("FactorySerialNumber", "Seriennummer"), kLayoutCalibration, 2, Type::Serial24},
      {LNG_OTHER_TEXT("FactoryOffset", "allg. Offset"), kLayoutCalibration, 82, Type::Signed16},
      WordRow(LNG_OTHER_TEXT("FactoryTpSensi", "TpSensi"), kLayoutCalibration, 14),
      WordRow(LNG_OTHER_TEXT("FactoryDacFactor", "DAC Faktor"), kLayoutCalibration, 78),
      {LNG_OTHER_TEXT("FactoryDacOffset", "DAC Offset"), kLayoutCalibration, 80, Type::Signed16},
      WordRow(LNG_OTHER_TEXT("FactoryNtcFactor", "NTC Faktor"), kLayoutCalibration, 84),
      {LNG_OTHER_TEXT("FactoryNtcOffset", "NTC Offset"), kLayoutCalibration, 86, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryAmbType", "Amb_Typ"), kLayoutCalibration, 7, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryFiltType", "Filt_Typ"), kLayoutCalibration, 6, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryAlphaLow", "alpha low"), kLayoutCalibration, 8, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryAlphaMed", "alpha med"), kLayoutCalibration, 9, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryAlphaHigh", "alpha high"), kLayoutCalibration, 10, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryTpRiSens", "TP_Ri_Sens"), kLayoutCalibration, 76, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryTpRi", "TP_Ri"), kLayoutCalibration, 11, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryTpRiHi", "TP_Ri_hi"), kLayoutCalibration, 12, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryFiltShift", "Filt_Shift"), kLayoutCalibration, 13, Type::Signed8},
      WordRow(LNG_OTHER_TEXT("FactoryTempSensorFact", "TempSensorFact"), kLayoutCalibration, 90),
      {LNG_OTHER_TEXT("FactoryTempSensorOffs", "TempSensorOffs"), kLayoutCalibration, 92, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryDriftPerTenth", "DriftProZehntel"), kLayoutCalibration, 94, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryDeviceId", "GeraetKennung"), kLayoutCalibration, 88, Type::Signed16},
  }};
  Put(rows, 20,
      FoilSpecialRows(LNG_OTHER_TEXT("FactoryBlackBody1Old", "T.BB1(int. Format)/AL %"),
                      LNG_OTHER_TEXT("FactoryBlackBody2Old", "T.BB2 (int. Format)")));
  // TempTab i is the calibration word at offset 16 + 2i, so TempTab 29 sits at 74. BlackBodyLsb
  // reads the same words as its node values, so these offsets must stay in step with it.
  for (int i = 0; i < 30; ++i)
    rows[28 + i] =
        NumberedWord(LNG_OTHER_TEXT("FactoryTempTab", "TempTab %d"), kLayoutCalibration, 16 + 2 * i, i);
  return rows;
}

// The new table has 50 rows: 23 calibration fields at indices 0 to 22, the foil-special block at
// 23 to 30, six ADC-shift bytes at 31 to 36, six ADC-factor words at 37 to 42, six ADC-offset
// words at 43 to 48 and LSB_null at 49.
constexpr std::array<BrioFactoryRow, Dazo4_20FactoryData::kNewRowCount - 1> MakeNewRows() {
  std::array<BrioFactoryRow, Dazo4_20FactoryData::kNewRowCount - 1> rows{{
      {LNG_OTHER_TEXT("FactorySerialNumber", "Seriennummer"), kLayoutCalibration, 2, Type::Serial24},
      {LNG_OTHER_TEXT("FactoryOffset", "allg. Offset"), kLayoutCalibration, 70, Type::Signed16},
      WordRow(LNG_OTHER_TEXT("FactoryTpSensi", "TpSensi"), kLayoutCalibration, 14),
      WordRow(LNG_OTHER_TEXT("FactoryDacFactor", "DAC Faktor"), kLayoutCalibration, 18),
      {LNG_OTHER_TEXT("FactoryDacOffset", "DAC Offset"), kLayoutCalibration, 20, Type::Signed16},
      WordRow(LNG_OTHER_TEXT("FactoryNtcFactor", "NTC Faktor"), kLayoutCalibration, 24),
      {LNG_OTHER_TEXT("FactoryNtcOffset", "NTC Offset"), kLayoutCalibration, 26, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryAmbType", "Amb_Typ"), kLayoutCalibration, 7, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryFiltType", "Filt_Typ"), kLayoutCalibration, 6, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryFsDr70", "FS_Dr_70"), kLayoutCalibration, 8, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryAlphaMed", "alpha med"), kLayoutCalibration, 9, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryAlphaHigh", "alpha high"), kLayoutCalibration, 10, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryTpRiSens", "TP_Ri_Sens"), kLayoutCalibration, 16, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryFsDr120", "FS_Dr_120"), kLayoutCalibration, 11, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryTpRiSenseHi", "TP_Ri_Sense_hi"), kLayoutCalibration, 12, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryTpRiHi", "TP_Ri_hi"), kLayoutCalibration, 13, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryFiltShift", "Filt_Shift"), kLayoutCalibration, 36, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryOfDr70", "Of_Dr_70"), kLayoutCalibration, 37, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryOfDr120", "Of_Dr_120"), kLayoutCalibration, 38, Type::Signed8},
      WordRow(LNG_OTHER_TEXT("FactoryTempSensorFact", "TempSensorFact"), kLayoutCalibration, 30),
      {LNG_OTHER_TEXT("FactoryTempSensorOffs", "TempSensorOffs"), kLayoutCalibration, 32, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryDriftPerTenth", "DriftProZehntel"), kLayoutCalibration, 34, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryDeviceId", "GeraetKennung"), kLayoutCalibration, 28, Type::Signed16},
  }};
  Put(rows, 23,
      FoilSpecialRows(LNG_OTHER_TEXT("FactoryBlackBody1", "Temp. BB1 (int. Format)"),
                      LNG_OTHER_TEXT("FactoryBlackBody2", "Temp. BB2 (int. Format)")));
  // Channel i gets its shift byte at 39 + i, its factor word at 46 + 2i and its offset word at 58
  // + 2i, so channel 5 ends at bytes 44, 57 and 69.
  for (int i = 0; i < 6; ++i) {
    rows[31 + i] = {LNG_OTHER_TEXT("FactoryAdcShift", "ADC-SHIFT Kanal %d"),
                    kLayoutCalibration,
                    39 + i,
                    Type::Unsigned8,
                    0,
                    nullptr,
                    0,
                    i};
    rows[37 + i] = NumberedWord(LNG_OTHER_TEXT("FactoryAdcFact", "ADC-FACT Kanal %d"), kLayoutCalibration,
                                46 + 2 * i, i);
    rows[43 + i] = NumberedWord(LNG_OTHER_TEXT("FactoryAdcOffs", "ADC-OFFS Kanal %d"), kLayoutCalibration,
                                58 + 2 * i, i);
  }
  rows[49] = WordRow(LNG_OTHER_TEXT("FactoryLsbNull", "LSB_null"), kLayoutCalibration, 22);
  return rows;
}

constexpr auto kOldRows = MakeOldRows();
constexpr auto kNewRows = MakeNewRows();

// Returns null for TLayout::None, and each caller in this file then gives up: Show returns an
// empty grid and Take returns false.
BrioCalibrationImage* CalibrationOf(Dazo4_20Images& images, Dazo4_20FactoryData::TLayout layout) {
  switch (layout) {
    case Dazo4_20FactoryData::TLayout::Old:
      return &images.Calibration;
    case Dazo4_20FactoryData::TLayout::New:
      return &images.NewCalibration;
    case Dazo4_20FactoryData::TLayout::None:
      break;
  }
  return nullptr;
}

// Whether `grid` holds the rows of `rows` by name in the language of
// `texts` (it was shown for them).
bool ShowsRows(const BrioFactoryGrid& grid, std::span<const BrioFactoryRow> rows,
               const BrioFactoryTexts& texts) {
  // The grid needs the header row plus one row per table entry, so a grid of exactly rows.size()
  // rows fails. An empty table (no layout) never matches.
  if (rows.empty() || grid.size() <= rows.size()) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Compares column 0 of grid row i + 1 with the caption in the language of `texts`, so a grid
    // shown in another language fails the check.
    if (grid[i + 1][0] != BrioFactoryData::Caption(rows[i], texts)) return false;
  }
  return true;
}

}  // namespace

std::span<const BrioFactoryRow> Dazo4_20FactoryData::OldRows() { return kOldRows; }
std::span<const BrioFactoryRow> Dazo4_20FactoryData::NewRows() { return kNewRows; }

std::span<const BrioFactoryRow> Dazo4_20FactoryData::Rows(TLayout layout) {
  switch (layout) {
    case TLayout::Old:
      return kOldRows;
    case TLayout::New:
      return kNewRows;
    case TLayout::None:
      break;
  }
  return {};
}

// Adds one for the header row: 58 + 1 = 59 for the old layout, 50 + 1 = 51 for the new one.
int Dazo4_20FactoryData::RowCount(TLayout layout) {
  const auto rows = Rows(layout);
  return rows.empty() ? 0 : static_cast<int>(rows.size()) + 1;
}

BrioFactoryGrid Dazo4_20FactoryData::Show(const Dazo4_20Images& images, TLayout layout,
                                          const BrioFactoryTexts& texts) {
  // CalibrationOf needs a mutable image set, so it is given a local copy. `calibration` points
  // into `copy`, which lives until the grid is built.
  Dazo4_20Images copy = images;
  const BrioCalibrationImage* calibration = CalibrationOf(copy, layout);
  if (!calibration) return {};
  // Span 0 is the layout's calibration bytes and span 1 the configuration bytes, matching the
  // image numbers stored in the rows.
  const std::array<std::span<const std::uint8_t>, 2> spans = {calibration->Data, images.Config.Data};
  return BrioFactoryData::Show(Rows(layout), spans, RowCount(layout), texts);
}

bool Dazo4_20FactoryData::Take(const BrioFactoryGrid& grid, const BrioFactoryGrid& shown,
                               Dazo4_20Images& images, TLayout layout, const BrioFactoryTexts& texts) {
  BrioCalibrationImage* calibration = CalibrationOf(images, layout);
  // Both checks run before any write, so a missing layout or a foreign grid leaves `images`
  // untouched.
  if (!calibration || !ShowsRows(grid, Rows(layout), texts)) return false;
  const std::array<std::span<std::uint8_t>, 2> spans = {calibration->Data, images.Config.Data};
  return BrioFactoryData::Take(Rows(layout), grid, spans, &shown);
}

bool Dazo4_20FactoryData::EnterEnerTab(const QString& answer, BrioFactoryGrid& grid, TLayout layout,
                                       const BrioFactoryTexts& texts) {
  if (layout != TLayout::Old || !ShowsRows(grid, kOldRows, texts)) return false;
  const auto input = BrioFactoryData::ParseTable(answer, kTableValues, false);
  // The 30 parsed values fill grid rows 29 to 58, so value k lands in TempTab k.
  return input && BrioFactoryData::FillColumn(kOldRows, grid, kFirstTempTabRow, input->Values);
}

QString Dazo4_20FactoryData::EnerTabCaption(const BrioFactoryTexts& texts) {
  return BrioFactoryData::TableCaption(kTableValues, QStringLiteral("Ener Tab"), texts);
}

std::int64_t Dazo4_20FactoryData::BlackBodyLsb(std::uint16_t t, const BrioCalibrationImage& calibration) {
  // A value up to 2500 is whole degrees and becomes tenths, so t = 1020 gives T = 10200. A larger
  // t is taken as tenths already.
  const std::int64_t T = t <= kShortBlackBodyLimit ? std::int64_t{t} * 10 : std::int64_t{t};
  // The search stops at the first node above T, but at index 29 at most. After the decrement, i is
  // the segment's lower node: T = 10200 stops at node 6 (10400), so i = 5. Below node 0 the
  // segment stays 0–1, and above node 28 it stays 28–29, so those values are extrapolated.
  std::size_t i = 1;
  while (i < kBlackBodyNodes.size() - 1 && kBlackBodyNodes[i] <= T) ++i;
  --i;
  // Node i's LSB is TempTab i, the word at 16 + 2i; for i = 5 these are offsets 26 and 28.
  const double low = calibration.WordAt(16 + 2 * i);
  const double high = calibration.WordAt(16 + 2 * (i + 1));
  const double node = kBlackBodyNodes[i];
  const double span = kBlackBodyNodes[i + 1] - node;
  // Linear interpolation, rounded: with TempTab 5 = 3000 and TempTab 6 = 3400, T = 10200 gives 200
  // * 400 / 400 + 3000 = 3200. An extrapolated result can leave the 16-bit range, which the caller
  // checks.
  return NumberText::Round((static_cast<double>(T) - node) * (high - low) / span + low);
}

bool Dazo4_20FactoryData::ComputeBlackBodyLsb(BrioFactoryGrid& grid, const Dazo4_20Images& images,
                                              QString* error, const BrioFactoryTexts& texts) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  // The row constants used below are old-layout positions, so only the old layout's grid is
  // accepted.
  if (!ShowsRows(grid, kOldRows, texts))
    return fail(QStringLiteral("The grid does not show the black-body rows"));
  std::array<std::int64_t, 2> lsb{};
  const int temperatureRows[2] = {kBlackBody1Row, kBlackBody2Row};
  // Both temperatures are checked and converted before either LSB cell is written, so a failure on
  // the second one leaves the grid unchanged.
  for (int k = 0; k < 2; ++k) {
    const QString& cell = grid[static_cast<std::size_t>(temperatureRows[k])][1];
    const std::optional<std::int64_t> t = BrioFactoryData::CellValue(cell);
    if (!t) return fail(QStringLiteral("'%1' is not a valid integer value").arg(cell));
    if (*t < 0 || *t > 0xFFFF) return fail(QStringLiteral("'%1' is not a 16-bit value").arg(cell));
    // The interpolation always uses images.Calibration, the old layout's image, in line with the
    // old-layout grid required above.
    lsb[k] = BlackBodyLsb(static_cast<std::uint16_t>(*t), images.Calibration);
    if (lsb[k] < 0 || lsb[k] > 0xFFFF)
      return fail(QStringLiteral("LSB value %1 does not fit a 16-bit word").arg(lsb[k]));
  }
  grid[kLsb1Row][1] = QString::number(lsb[0]);
  grid[kLsb2Row][1] = QString::number(lsb[1]);
  return true;
}
