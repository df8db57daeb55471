/*
 * Maps the second-generation Brio factory-data grid onto two byte images, calibration and
 * extended. A compile-time table gives each field a caption, its image, its byte offset and its
 * type. Show and Take pass the rows and both images to the shared BrioFactoryData code. Without
 * the thermocouple-K table only the first kCalibrationRows rows take part.
 */
#include "setup_brio/briov2_factory_data.h"

#include <array>

#include "ui/lng_ini_supp.h"

namespace {

using Type = BrioFactoryFieldType;
// Indices into the span pairs that Show and Take build, so the calibration image must come first
// there.
constexpr int kCal = 0;
constexpr int kExt = 1;

// Rows 0 to 24 are the named fields. Rows 25 to 54 are TempTab (calibration offsets 16 to 74),
// rows 55 to 84 are TCK Tab (extended offsets 78 to 136), and row 85, TCK 0, sits at extended
// offset 138 (136 + 2).
constexpr std::array<BrioFactoryRow, 86> MakeRows() {
  std::array<BrioFactoryRow, 86> rows{{
      {LNG_OTHER_TEXT("FactorySerialNumber", "Seriennummer"), kCal, 2, Type::Serial24},
      {LNG_OTHER_TEXT("FactoryOffset", "allg. Offset"), kCal, 82, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryTpSensi", "TpSensi"), kCal, 14, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryDacFactor", "DAC Faktor"), kCal, 78, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryDacOffset", "DAC Offset"), kCal, 80, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryNtcFactor", "NTC Faktor"), kCal, 84, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryNtcOffset", "NTC Offset"), kCal, 86, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryAmbType", "Amb_Typ"), kCal, 7, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryFiltType", "Filt_Typ"), kCal, 6, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryAlphaLow", "alpha low"), kCal, 8, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryAlphaMed", "alpha med"), kCal, 9, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryAlphaHigh", "alpha high"), kCal, 10, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryTpRiSens", "TP_Ri_Sens"), kCal, 76, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryTpRi", "TP_Ri"), kCal, 11, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryPtR0", "Pt_R0"), kCal, 12, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryPtSl", "Pt_Sl"), kCal, 13, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryTempSensorFact", "TempSensorFact"), kCal, 90, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryTempSensorOffs", "TempSensorOffs"), kCal, 92, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryDriftPerTenth", "DriftProZehntel"), kCal, 94, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryDeviceId", "GeraetKennung"), kCal, 88, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryUinFact", "Uin_Fact"), kCal, 96, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryUinOffs", "Uin_Offs"), kCal, 98, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryVpFact", "Vp_Fact"), kCal, 100, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryVpOffs", "Vp_Offs"), kCal, 102, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryVpDrift", "Vp_Drift"), kCal, 104, Type::Signed16},
  }};
  // Two bytes per entry, so entry i sits at base + 2·i; for i = 29 that is 16 + 58 = 74 and 78 +
  // 58 = 136.
  for (int i = 0; i < 30; ++i) {
    rows[25 + i] = {
        LNG_OTHER_TEXT("FactoryTempTab", "TempTab %d"), kCal, 16 + 2 * i, Type::Unsigned16, 0, nullptr, 0, i};
    rows[55 + i] = {
        LNG_OTHER_TEXT("FactoryTckTab", "TCK Tab %d"), kExt, 78 + 2 * i, Type::Unsigned16, 0, nullptr, 0, i};
  }
  rows[85] = {LNG_OTHER_TEXT("FactoryTck0", "TCK 0 "), kExt, 138, Type::Unsigned16};
  return rows;
}

// Built at compile time, so an index outside the 86 places in MakeRows stops the build.
constexpr std::array<BrioFactoryRow, 86> kRows = MakeRows();

// Without the TC-K table only the first kCalibrationRows rows reach BrioFactoryData.
std::span<const BrioFactoryRow> RowsShown(bool hasTCK) {
  return std::span<const BrioFactoryRow>(kRows).first(hasTCK ? kRows.size()
                                                             : Briov2FactoryData::kCalibrationRows);
}

}  // namespace

std::span<const BrioFactoryRow> Briov2FactoryData::Rows() { return kRows; }

int Briov2FactoryData::RowCount(bool hasTCK) { return hasTCK ? kTck0Row + 1 : kCalibrationRows + 2; }

BrioFactoryGrid Briov2FactoryData::Show(const Briov2Images& images, bool hasTCK,
                                        const BrioFactoryTexts& texts) {
  const std::array<std::span<const std::uint8_t>, 2> spans = {images.Calibration.Data, images.Extended.Data};
  return BrioFactoryData::Show(RowsShown(hasTCK), spans, RowCount(hasTCK), texts);
}

bool Briov2FactoryData::Take(const BrioFactoryGrid& grid, Briov2Images& images, bool hasTCK) {
  const std::array<std::span<std::uint8_t>, 2> spans = {images.Calibration.Data, images.Extended.Data};
  return BrioFactoryData::Take(RowsShown(hasTCK), grid, spans);
}

// On a parse failure, && stops before FillColumn and the grid is not changed.
bool Briov2FactoryData::EnterEnerTab(const QString& answer, BrioFactoryGrid& grid) {
  const auto input = BrioFactoryData::ParseTable(answer, kTableValues, false);
  return input && BrioFactoryData::FillColumn(kRows, grid, kFirstTempTabRow, input->Values);
}

// The grid must reach the TCK 0 row, so it must have been shown with the TC-K table. An extra
// value other than -1 is range-checked against kRows[kTck0Row - 1] before anything is written, and
// is set only after the column has been filled.
bool Briov2FactoryData::EnterTckTab(const QString& answer, BrioFactoryGrid& grid) {
  const auto input = BrioFactoryData::ParseTable(answer, kTableValues, true);
  if (!input || grid.size() <= static_cast<std::size_t>(kTck0Row)) return false;
  const bool extra = input->Extra && *input->Extra != -1;
  if (extra && !BrioFactoryData::InRange(kRows[kTck0Row - 1].Type, *input->Extra)) return false;
  if (!BrioFactoryData::FillColumn(kRows, grid, kFirstTckRow, input->Values)) return false;
  if (extra) grid[kTck0Row][1] = QString::number(*input->Extra);
  return true;
}

QString Briov2FactoryData::EnerTabCaption(const BrioFactoryTexts& texts) {
  return BrioFactoryData::TableCaption(kTableValues, QStringLiteral("Ener Tab"), texts);
}

QString Briov2FactoryData::TckTabCaption(const BrioFactoryTexts& texts) {
  return BrioFactoryData::TableCaption(kTableValues, QStringLiteral("TC-K Tab"), texts);
}
