#include "setup_brio/briov2_factory_data.h"

#include <array>

namespace {

using Type = BrioFactoryFieldType;
constexpr int kCal = 0;
constexpr int kExt = 1;

constexpr std::array<BrioFactoryRow, 86> MakeRows() {
  std::array<BrioFactoryRow, 86> rows{{
      {"Seriennummer", kCal, 2, Type::Serial24},      {"allg. Offset", kCal, 82, Type::Signed16},
      {"TpSensi", kCal, 14, Type::Unsigned16},        {"DAC Faktor", kCal, 78, Type::Unsigned16},
      {"DAC Offset", kCal, 80, Type::Signed16},       {"NTC Faktor", kCal, 84, Type::Unsigned16},
      {"NTC Offset", kCal, 86, Type::Signed16},       {"Amb_Typ", kCal, 7, Type::Unsigned8},
      {"Filt_Typ", kCal, 6, Type::Unsigned8},         {"alpha low", kCal, 8, Type::Unsigned8},
      {"alpha med", kCal, 9, Type::Unsigned8},        {"alpha high", kCal, 10, Type::Unsigned8},
      {"TP_Ri_Sens", kCal, 76, Type::Signed8},        {"TP_Ri", kCal, 11, Type::Unsigned8},
      {"Pt_R0", kCal, 12, Type::Unsigned8},           {"Pt_Sl", kCal, 13, Type::Unsigned8},
      {"TempSensorFact", kCal, 90, Type::Unsigned16}, {"TempSensorOffs", kCal, 92, Type::Signed16},
      {"DriftProZehntel", kCal, 94, Type::Signed16},  {"GeraetKennung", kCal, 88, Type::Signed16},
      {"Uin_Fact", kCal, 96, Type::Unsigned16},       {"Uin_Offs", kCal, 98, Type::Signed16},
      {"Vp_Fact", kCal, 100, Type::Unsigned16},       {"Vp_Offs", kCal, 102, Type::Signed16},
      {"Vp_Drift", kCal, 104, Type::Signed16},
  }};
  constexpr const char* kTempTab[30] = {"TempTab 0",  "TempTab 1",  "TempTab 2",  "TempTab 3",  "TempTab 4",
                                        "TempTab 5",  "TempTab 6",  "TempTab 7",  "TempTab 8",  "TempTab 9",
                                        "TempTab 10", "TempTab 11", "TempTab 12", "TempTab 13", "TempTab 14",
                                        "TempTab 15", "TempTab 16", "TempTab 17", "TempTab 18", "TempTab 19",
                                        "TempTab 20", "TempTab 21", "TempTab 22", "TempTab 23", "TempTab 24",
                                        "TempTab 25", "TempTab 26", "TempTab 27", "TempTab 28", "TempTab 29"};
  constexpr const char* kTckTab[30] = {"TCK Tab 0",  "TCK Tab 1",  "TCK Tab 2",  "TCK Tab 3",  "TCK Tab 4",
                                       "TCK Tab 5",  "TCK Tab 6",  "TCK Tab 7",  "TCK Tab 8",  "TCK Tab 9",
                                       "TCK Tab 10", "TCK Tab 11", "TCK Tab 12", "TCK Tab 13", "TCK Tab 14",
                                       "TCK Tab 15", "TCK Tab 16", "TCK Tab 17", "TCK Tab 18", "TCK Tab 19",
                                       "TCK Tab 20", "TCK Tab 21", "TCK Tab 22", "TCK Tab 23", "TCK Tab 24",
                                       "TCK Tab 25", "TCK Tab 26", "TCK Tab 27", "TCK Tab 28", "TCK Tab 29"};
  for (int i = 0; i < 30; ++i) {
    rows[25 + i] = {kTempTab[i], kCal, 16 + 2 * i, Type::Unsigned16};
    rows[55 + i] = {kTckTab[i], kExt, 78 + 2 * i, Type::Unsigned16};
  }
  rows[85] = {"TCK 0 ", kExt, 138, Type::Unsigned16};
  return rows;
}

constexpr std::array<BrioFactoryRow, 86> kRows = MakeRows();

std::span<const BrioFactoryRow> RowsShown(bool hasTCK) {
  return std::span<const BrioFactoryRow>(kRows).first(hasTCK ? kRows.size()
                                                             : Briov2FactoryData::kCalibrationRows);
}

}  // namespace

std::span<const BrioFactoryRow> Briov2FactoryData::Rows() { return kRows; }

int Briov2FactoryData::RowCount(bool hasTCK) { return hasTCK ? kTck0Row + 1 : kCalibrationRows + 2; }

BrioFactoryGrid Briov2FactoryData::Show(const Briov2Images& images, bool hasTCK) {
  const std::array<std::span<const std::uint8_t>, 2> spans = {images.Calibration.Data, images.Extended.Data};
  return BrioFactoryData::Show(RowsShown(hasTCK), spans, RowCount(hasTCK));
}

bool Briov2FactoryData::Take(const BrioFactoryGrid& grid, Briov2Images& images, bool hasTCK) {
  const std::array<std::span<std::uint8_t>, 2> spans = {images.Calibration.Data, images.Extended.Data};
  return BrioFactoryData::Take(RowsShown(hasTCK), grid, spans);
}

bool Briov2FactoryData::EnterEnerTab(const QString& answer, BrioFactoryGrid& grid) {
  const auto input = BrioFactoryData::ParseTable(answer, kTableValues, false);
  return input && BrioFactoryData::FillColumn(kRows, grid, kFirstTempTabRow, input->Values);
}

bool Briov2FactoryData::EnterTckTab(const QString& answer, BrioFactoryGrid& grid) {
  const auto input = BrioFactoryData::ParseTable(answer, kTableValues, true);
  if (!input || grid.size() <= static_cast<std::size_t>(kTck0Row)) return false;
  const bool extra = input->Extra && *input->Extra != -1;
  if (extra && !BrioFactoryData::InRange(kRows[kTck0Row - 1].Type, *input->Extra)) return false;
  if (!BrioFactoryData::FillColumn(kRows, grid, kFirstTckRow, input->Values)) return false;
  if (extra) grid[kTck0Row][1] = QString::number(*input->Extra);
  return true;
}

QString Briov2FactoryData::EnerTabCaption() {
  return BrioFactoryData::TableCaption(kTableValues, QStringLiteral("Ener Tab"));
}

QString Briov2FactoryData::TckTabCaption() {
  return BrioFactoryData::TableCaption(kTableValues, QStringLiteral("TC-K Tab"));
}
