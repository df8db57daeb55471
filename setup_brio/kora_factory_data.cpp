/*
 * Builds two fixed tables of factory calibration rows at compile time, one for the old layout
 * (image B) and one for the new layout (image C), and passes the chosen one to the shared
 * BrioFactoryData routines. Each row names a caption key, an offset into the calibration image and
 * a field type. Repeated rows such as TempTab or the ADC channels also carry their loop index as
 * the last member, next to a caption with a %d. Show reads the image that the layout picks
 * (NewCalibration or Calibration), Take writes back into that same image, and EnterEnerTab only
 * fills the TempTab column of the old layout.
 */
#include "setup_brio/kora_factory_data.h"

#include <array>

#include "ui/lng_ini_supp.h"

namespace {

using Type = BrioFactoryFieldType;

// The old layout (image B).
constexpr std::array<BrioFactoryRow, 50> MakeKoraOldRows() {
  // The twenty named fields fill indices 0-19. The remaining 30 slots stay value-initialized until
  // the loop below fills them, so all 50 are set before the table is returned.
  std::array<BrioFactoryRow, 50> rows{{
      {LNG_OTHER_TEXT("FactorySerialNumber", "Seriennummer"), 0, 2, Type::Serial24},
      {LNG_OTHER_TEXT("FactoryOffset", "allg. Offset"), 0, 82, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryTpSensi", "TpSensi"), 0, 14, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryDacFactor", "DAC Faktor"), 0, 78, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryDacOffset", "DAC Offset"), 0, 80, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryNtcFactor", "NTC Faktor"), 0, 84, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryNtcOffset", "NTC Offset"), 0, 86, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryAmbType", "Amb_Typ"), 0, 7, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryFiltType", "Filt_Typ"), 0, 6, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryAlphaLow", "alpha low"), 0, 8, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryAlphaMed", "alpha med"), 0, 9, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryAlphaHigh", "alpha high"), 0, 10, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryTpRiSens", "TP_Ri_Sens"), 0, 76, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryTpRi", "TP_Ri"), 0, 11, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryPtR0", "Pt_R0"), 0, 12, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryPtSl", "Pt_Sl"), 0, 13, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryTempSensorFact", "TempSensorFact"), 0, 90, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryTempSensorOffs", "TempSensorOffs"), 0, 92, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryDriftPerTenth", "DriftProZehntel"), 0, 94, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryDeviceId", "GeraetKennung"), 0, 88, Type::Signed16},
  }};
  // Thirty TempTab words two bytes apart: i = 0 reads offset 16 and i = 29 reads offset 74. They
  // sit at indices 20-49, so grid row 21 (kFirstTempTabRow) holds "TempTab 0" and grid row 50
  // holds "TempTab 29".
  for (int i = 0; i < 30; ++i)
    rows[20 + i] = {
        LNG_OTHER_TEXT("FactoryTempTab", "TempTab %d"), 0, 16 + 2 * i, Type::Unsigned16, 0, nullptr, 0, i};
  return rows;
}

// The new layout (image C).
constexpr std::array<BrioFactoryRow, 42> MakeKoraNewRows() {
  // The 23 named fields fill indices 0-22. The loop fills indices 23-40 and the last statement
  // fills index 41, so every one of the 42 slots is set.
  std::array<BrioFactoryRow, 42> rows{{
      {LNG_OTHER_TEXT("FactorySerialNumber", "Seriennummer"), 0, 2, Type::Serial24},
      {LNG_OTHER_TEXT("FactoryOffset", "allg. Offset"), 0, 70, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryTpSensi", "TpSensi"), 0, 14, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryDacFactor", "DAC Faktor"), 0, 18, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryDacOffset", "DAC Offset"), 0, 20, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryNtcFactor", "NTC Faktor"), 0, 24, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryNtcOffset", "NTC Offset"), 0, 26, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryAmbType", "Amb_Typ"), 0, 7, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryFiltType", "Filt_Typ"), 0, 6, Type::Unsigned8},
      {LNG_OTHER_TEXT("FactoryFsDr70", "FS_Dr_70"), 0, 8, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryAlphaMed", "alpha med"), 0, 9, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryAlphaHigh", "alpha high"), 0, 10, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryTpRiSens", "TP_Ri_Sens"), 0, 16, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryFsDr120", "FS_Dr_120"), 0, 11, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryTpRiSenseHi", "TP_Ri_Sense_hi"), 0, 12, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryTpRiHi", "TP_Ri_hi"), 0, 13, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryFiltShift", "Filt_Shift"), 0, 36, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryOfDr70", "Of_Dr_70"), 0, 37, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryOfDr120", "Of_Dr_120"), 0, 38, Type::Signed8},
      {LNG_OTHER_TEXT("FactoryTempSensorFact", "TempSensorFact"), 0, 30, Type::Unsigned16},
      {LNG_OTHER_TEXT("FactoryTempSensorOffs", "TempSensorOffs"), 0, 32, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryDriftPerTenth", "DriftProZehntel"), 0, 34, Type::Signed16},
      {LNG_OTHER_TEXT("FactoryDeviceId", "GeraetKennung"), 0, 28, Type::Signed16},
  }};
  // Six channels with three rows each. Shift bytes go to indices 23-28 at offsets 39-44. Factor
  // words go to indices 29-34 at offsets 46-56, and offset words go to indices 35-40 at offsets
  // 58-68. For i = 5 that gives 44, 56 and 68.
  for (int i = 0; i < 6; ++i) {
    rows[23 + i] = {LNG_OTHER_TEXT("FactoryAdcShift", "ADC-SHIFT Kanal %d"),
                    0,
                    39 + i,
                    Type::Unsigned8,
                    0,
                    nullptr,
                    0,
                    i};
    rows[29 + i] = {LNG_OTHER_TEXT("FactoryAdcFact", "ADC-FACT Kanal %d"),
                    0,
                    46 + 2 * i,
                    Type::Unsigned16,
                    0,
                    nullptr,
                    0,
                    i};
    rows[35 + i] = {LNG_OTHER_TEXT("FactoryAdcOffs", "ADC-OFFS Kanal %d"),
                    0,
                    58 + 2 * i,
                    Type::Unsigned16,
                    0,
                    nullptr,
                    0,
                    i};
  }
  // The last slot, index 41, follows the channel rows, so LSB_null is grid row 42 even though its
  // offset lies before the channel data.
  rows[41] = {LNG_OTHER_TEXT("FactoryLsbNull", "LSB_null"), 0, 22, Type::Unsigned16};
  return rows;
}

// Both tables are evaluated at compile time. An index outside an array inside the Make functions
// would therefore stop the build instead of failing at run time.
constexpr std::array<BrioFactoryRow, 50> kKoraOldRows = MakeKoraOldRows();
constexpr std::array<BrioFactoryRow, 42> kKoraNewRows = MakeKoraNewRows();

// The writable counterpart of the selection in Show. Take writes through it, so only the layout's
// own image changes.
BrioCalibrationImage& ImageOf(KoraImages& images, bool newLayout) {
  return newLayout ? images.NewCalibration : images.Calibration;
}

}  // namespace

// The span points into the static tables, so it stays valid for the whole run.
std::span<const BrioFactoryRow> KoraFactoryData::Rows(bool newLayout) {
  if (newLayout) return kKoraNewRows;
  return kKoraOldRows;
}

// One header row plus the rows: 1 + 42 = 43 for the new layout. The old layout's 57 is 1 + 50 rows
// + 6 empty grid rows (51-56).
int KoraFactoryData::RowCount(bool newLayout) { return newLayout ? kNewLayoutRowCount : kOldLayoutRowCount; }

BrioFactoryGrid KoraFactoryData::Show(const KoraImages& images, bool newLayout,
                                      const BrioFactoryTexts& texts) {
  const BrioCalibrationImage& image = newLayout ? images.NewCalibration : images.Calibration;
  // The shared routine takes a list of images; both Kora layouts read from a single one.
  const std::array<std::span<const std::uint8_t>, 1> spans = {image.Data};
  return BrioFactoryData::Show(Rows(newLayout), spans, RowCount(newLayout), texts);
}

bool KoraFactoryData::Take(const BrioFactoryGrid& grid, KoraImages& images, bool newLayout) {
  // The span refers to the chosen image's Data, so the values Take accepts land directly in that
  // image.
  const std::array<std::span<std::uint8_t>, 1> spans = {ImageOf(images, newLayout).Data};
  return BrioFactoryData::Take(Rows(newLayout), grid, spans);
}

bool KoraFactoryData::EnterEnerTab(const QString& answer, BrioFactoryGrid& grid, bool newLayout) {
  // The new layout has no energy table: its rows from 21 on are other
  // calibration values.
  if (newLayout) return false;
  // Expects kTableValues (30) numbers. When parsing fails, the && stops before FillColumn, so no
  // cell changes. Otherwise the 30 values go to grid rows 21-50, TempTab 0 to TempTab 29.
  const auto input = BrioFactoryData::ParseTable(answer, kTableValues, false);
  return input && BrioFactoryData::FillColumn(kKoraOldRows, grid, kFirstTempTabRow, input->Values);
}

QString KoraFactoryData::EnerTabCaption(const BrioFactoryTexts& texts) {
  // The caption is built from the table size and the table's name, with any translated texts
  // applied.
  return BrioFactoryData::TableCaption(kTableValues, QStringLiteral("Ener Tab"), texts);
}
