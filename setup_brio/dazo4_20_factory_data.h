#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "setup_brio/brio_calibration_layout.h"
#include "setup_brio/brio_factory_data.h"
#include "setup_brio/dazo4_20_codec.h"

// The factory-data page of the 4-20 mA setup dialog without its widgets:
// the calibration image of the layout in use and five configuration words
// (black-body temperatures, their LSB values, the reflection) with the
// master flag, as a two-column grid; the energy-table input and the LSB
// interpolation over the black-body nodes.
class Dazo4_20FactoryData {
 public:
  using TLayout = BrioCalibrationLayout::TLayout;

  static constexpr int kOldRowCount = 59;  // with the header row
  static constexpr int kNewRowCount = 51;
  static constexpr int kTableValues = 30;
  // Old layout grid rows.
  static constexpr int kBlackBody1Row = 23;    // "T.BB1(int. Format)/AL %"
  static constexpr int kBlackBody2Row = 24;    // "T.BB2 (int. Format)"
  static constexpr int kLsb1Row = 25;          // "LSB Temp. BB1"
  static constexpr int kLsb2Row = 26;          // "LSB Temp. BB2"
  static constexpr int kFirstTempTabRow = 29;  // "TempTab 0" ... "TempTab 29"
  // A black-body temperature typed below this is in degrees (the internal
  // format holds tenths) and is stored times 10; the LSB computation takes
  // values up to and including it as degrees.
  static constexpr int kShortBlackBodyLimit = 2500;

  // The raw temperature words of the black-body interpolation (700 ...
  // 2400 degrees Celsius); node i belongs to "TempTab " + i.
  static constexpr std::array<std::uint16_t, 30> kBlackBodyNodes = {
      8000,  8400,  8800,  9100,  9600,  10000, 10400, 10800, 11200, 11600,
      12000, 12400, 12900, 13400, 13900, 14400, 14900, 15400, 15900, 16500,
      17200, 17900, 18700, 19500, 20300, 21100, 22000, 23000, 24000, 25000};
  static std::span<const std::uint16_t> BlackBodyNodes() { return kBlackBodyNodes; }

  // The rows of a layout in grid order (image 0: the calibration data of the
  // layout, 1: the configuration data); none for TLayout::None.
  static std::span<const BrioFactoryRow> OldRows();
  static std::span<const BrioFactoryRow> NewRows();
  static std::span<const BrioFactoryRow> Rows(TLayout layout);
  // 59, 51, or 0 for no layout.
  static int RowCount(TLayout layout);

  // ShowFactoryDataOld / ShowFactoryDataNew; an empty grid for no layout.
  // The functions below that take a grid expect its names in the language
  // Show gave it (`texts`).
  static BrioFactoryGrid Show(const Dazo4_20Images& images, TLayout layout,
                              const BrioFactoryTexts& texts = {});
  // TakeFactoryDataOld / TakeFactoryDataNew: the grid's values into the
  // calibration image of the layout and the configuration image. All or
  // nothing: a cell that is no integer or does not fit its field changes no
  // image and gives false (show BrioFactoryData::TakeErrorText()). A
  // black-body temperature below 2500 is stored times 10 only when its
  // cell differs from `shown` (the grid as Show made it). No layout, or a
  // grid not shown for this layout: false, nothing changed.
  static bool Take(const BrioFactoryGrid& grid, const BrioFactoryGrid& shown, Dazo4_20Images& images,
                   TLayout layout, const BrioFactoryTexts& texts = {});

  // "Eingabe EnerTab": 30 numbers from the input box's answer into the
  // TempTab rows of the old layout. False, no cell changed, when the answer
  // does not hold them (show BrioFactoryData::TableErrorText()), and on any
  // grid that is not the old layout's.
  static bool EnterEnerTab(const QString& answer, BrioFactoryGrid& grid, TLayout layout,
                           const BrioFactoryTexts& texts = {});
  static QString EnerTabCaption(const BrioFactoryTexts& texts = {});  // "30x Ener Tab getrennt durch TAB"

  // "Berechne LSB ( Folienspezial)": the LSB values of the two black-body
  // temperatures of the old layout's grid, interpolated over the TempTab
  // words of the calibration image, into the LSB rows. False, nothing
  // written, when the grid is not the old layout's, a temperature is no
  // integer or no 16-bit word, or a result does not fit a word; `error`
  // then says why.
  static bool ComputeBlackBodyLsb(BrioFactoryGrid& grid, const Dazo4_20Images& images,
                                  QString* error = nullptr, const BrioFactoryTexts& texts = {});
  // The LSB value at raw temperature `t` (up to 2500 taken as degrees),
  // extrapolated below node 0 and above node 29.
  static std::int64_t BlackBodyLsb(std::uint16_t t, const BrioCalibrationImage& calibration);
};
