#include "setup_brio/kora_factory_data.h"

#include <array>

namespace {

using Type = BrioFactoryFieldType;

constexpr const char* kTempTab[30] = {"TempTab 0",  "TempTab 1",  "TempTab 2",  "TempTab 3",  "TempTab 4",
                                      "TempTab 5",  "TempTab 6",  "TempTab 7",  "TempTab 8",  "TempTab 9",
                                      "TempTab 10", "TempTab 11", "TempTab 12", "TempTab 13", "TempTab 14",
                                      "TempTab 15", "TempTab 16", "TempTab 17", "TempTab 18", "TempTab 19",
                                      "TempTab 20", "TempTab 21", "TempTab 22", "TempTab 23", "TempTab 24",
                                      "TempTab 25", "TempTab 26", "TempTab 27", "TempTab 28", "TempTab 29"};

// The old layout (image B).
constexpr std::array<BrioFactoryRow, 50> MakeOldRows() {
  std::array<BrioFactoryRow, 50> rows{{
      {"Seriennummer", 0, 2, Type::Serial24},      {"allg. Offset", 0, 82, Type::Signed16},
      {"TpSensi", 0, 14, Type::Unsigned16},        {"DAC Faktor", 0, 78, Type::Unsigned16},
      {"DAC Offset", 0, 80, Type::Signed16},       {"NTC Faktor", 0, 84, Type::Unsigned16},
      {"NTC Offset", 0, 86, Type::Signed16},       {"Amb_Typ", 0, 7, Type::Unsigned8},
      {"Filt_Typ", 0, 6, Type::Unsigned8},         {"alpha low", 0, 8, Type::Unsigned8},
      {"alpha med", 0, 9, Type::Unsigned8},        {"alpha high", 0, 10, Type::Unsigned8},
      {"TP_Ri_Sens", 0, 76, Type::Signed8},        {"TP_Ri", 0, 11, Type::Unsigned8},
      {"Pt_R0", 0, 12, Type::Unsigned8},           {"Pt_Sl", 0, 13, Type::Unsigned8},
      {"TempSensorFact", 0, 90, Type::Unsigned16}, {"TempSensorOffs", 0, 92, Type::Signed16},
      {"DriftProZehntel", 0, 94, Type::Signed16},  {"GeraetKennung", 0, 88, Type::Signed16},
  }};
  for (int i = 0; i < 30; ++i) rows[20 + i] = {kTempTab[i], 0, 16 + 2 * i, Type::Unsigned16};
  return rows;
}

constexpr const char* kAdcShift[6] = {"ADC-SHIFT Kanal 0", "ADC-SHIFT Kanal 1", "ADC-SHIFT Kanal 2",
                                      "ADC-SHIFT Kanal 3", "ADC-SHIFT Kanal 4", "ADC-SHIFT Kanal 5"};
constexpr const char* kAdcFact[6] = {"ADC-FACT Kanal 0", "ADC-FACT Kanal 1", "ADC-FACT Kanal 2",
                                     "ADC-FACT Kanal 3", "ADC-FACT Kanal 4", "ADC-FACT Kanal 5"};
constexpr const char* kAdcOffs[6] = {"ADC-OFFS Kanal 0", "ADC-OFFS Kanal 1", "ADC-OFFS Kanal 2",
                                     "ADC-OFFS Kanal 3", "ADC-OFFS Kanal 4", "ADC-OFFS Kanal 5"};

// The new layout (image C).
constexpr std::array<BrioFactoryRow, 42> MakeNewRows() {
  std::array<BrioFactoryRow, 42> rows{{
      {"Seriennummer", 0, 2, Type::Serial24},    {"allg. Offset", 0, 70, Type::Signed16},
      {"TpSensi", 0, 14, Type::Unsigned16},      {"DAC Faktor", 0, 18, Type::Unsigned16},
      {"DAC Offset", 0, 20, Type::Signed16},     {"NTC Faktor", 0, 24, Type::Unsigned16},
      {"NTC Offset", 0, 26, Type::Signed16},     {"Amb_Typ", 0, 7, Type::Unsigned8},
      {"Filt_Typ", 0, 6, Type::Unsigned8},       {"FS_Dr_70", 0, 8, Type::Signed8},
      {"alpha med", 0, 9, Type::Signed8},        {"alpha high", 0, 10, Type::Signed8},
      {"TP_Ri_Sens", 0, 16, Type::Signed8},      {"FS_Dr_120", 0, 11, Type::Signed8},
      {"TP_Ri_Sense_hi", 0, 12, Type::Signed8},  {"TP_Ri_hi", 0, 13, Type::Signed8},
      {"Filt_Shift", 0, 36, Type::Signed8},      {"Of_Dr_70", 0, 37, Type::Signed8},
      {"Of_Dr_120", 0, 38, Type::Signed8},       {"TempSensorFact", 0, 30, Type::Unsigned16},
      {"TempSensorOffs", 0, 32, Type::Signed16}, {"DriftProZehntel", 0, 34, Type::Signed16},
      {"GeraetKennung", 0, 28, Type::Signed16},
  }};
  for (int i = 0; i < 6; ++i) {
    rows[23 + i] = {kAdcShift[i], 0, 39 + i, Type::Unsigned8};
    rows[29 + i] = {kAdcFact[i], 0, 46 + 2 * i, Type::Unsigned16};
    rows[35 + i] = {kAdcOffs[i], 0, 58 + 2 * i, Type::Unsigned16};
  }
  rows[41] = {"LSB_null", 0, 22, Type::Unsigned16};
  return rows;
}

constexpr std::array<BrioFactoryRow, 50> kOldRows = MakeOldRows();
constexpr std::array<BrioFactoryRow, 42> kNewRows = MakeNewRows();

BrioCalibrationImage& ImageOf(KoraImages& images, bool newLayout) {
  return newLayout ? images.NewCalibration : images.Calibration;
}

}  // namespace

std::span<const BrioFactoryRow> KoraFactoryData::Rows(bool newLayout) {
  if (newLayout) return kNewRows;
  return kOldRows;
}

int KoraFactoryData::RowCount(bool newLayout) { return newLayout ? kNewLayoutRowCount : kOldLayoutRowCount; }

BrioFactoryGrid KoraFactoryData::Show(const KoraImages& images, bool newLayout) {
  const BrioCalibrationImage& image = newLayout ? images.NewCalibration : images.Calibration;
  const std::array<std::span<const std::uint8_t>, 1> spans = {image.Data};
  return BrioFactoryData::Show(Rows(newLayout), spans, RowCount(newLayout));
}

bool KoraFactoryData::Take(const BrioFactoryGrid& grid, KoraImages& images, bool newLayout) {
  const std::array<std::span<std::uint8_t>, 1> spans = {ImageOf(images, newLayout).Data};
  return BrioFactoryData::Take(Rows(newLayout), grid, spans);
}

bool KoraFactoryData::EnterEnerTab(const QString& answer, BrioFactoryGrid& grid, bool newLayout) {
  // The new layout has no energy table: its rows from 21 on are other
  // calibration values.
  if (newLayout) return false;
  const auto input = BrioFactoryData::ParseTable(answer, kTableValues, false);
  return input && BrioFactoryData::FillColumn(kOldRows, grid, kFirstTempTabRow, input->Values);
}

QString KoraFactoryData::EnerTabCaption() {
  return BrioFactoryData::TableCaption(kTableValues, QStringLiteral("Ener Tab"));
}
