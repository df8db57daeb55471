#pragma once

#include <QString>
#include <span>

#include "setup_brio/brio_factory_data.h"
#include "setup_brio/briov2_codec.h"

// The factory-data page of the Briov2 setup dialog without its widgets: the
// calibration values (rows 1-55) and, on a device with the thermocouple-K
// table, that table from the extended image (rows 56-86).
class Briov2FactoryData {
 public:
  static constexpr int kCalibrationRows = 55;
  static constexpr int kFirstTempTabRow = 26;  // "TempTab 0" ... "TempTab 29"
  static constexpr int kFirstTckRow = 56;      // "TCK Tab 0" ... "TCK Tab 29"
  static constexpr int kTck0Row = 86;          // "TCK 0 "
  static constexpr int kTableValues = 30;

  // Rows 1-86 in grid order (image 0 the calibration data, 1 the extended data).
  static std::span<const BrioFactoryRow> Rows();
  // The grid's row count: 87 with the thermocouple-K table, else 57 (the last row empty).
  static int RowCount(bool hasTCK);

  // The grid of the images.
  static BrioFactoryGrid Show(const Briov2Images& images, bool hasTCK, const BrioFactoryTexts& texts = {});
  // Takes the grid's values back into the calibration image and, with the
  // thermocouple-K table, the extended image. All or nothing: a cell that
  // is no integer or lies outside its field's range changes no image and
  // gives false (show BrioFactoryData::TakeErrorText()). The configuration
  // image is never touched.
  static bool Take(const BrioFactoryGrid& grid, Briov2Images& images, bool hasTCK);

  // "Eingabe EnerTab": 30 numbers from the input box's answer into the
  // TempTab rows. False (no cell changed) when the answer does not hold
  // them (show BrioFactoryData::TableErrorText()).
  static bool EnterEnerTab(const QString& answer, BrioFactoryGrid& grid);
  // "Eingabe TC-K Tab": 30 numbers into the TCK Tab rows and an optional
  // 31st into "TCK 0 " (unless it is -1). False as above, also for a grid
  // without those rows.
  static bool EnterTckTab(const QString& answer, BrioFactoryGrid& grid);

  static QString EnerTabCaption(const BrioFactoryTexts& texts = {});  // "30x Ener Tab getrennt durch TAB"
  static QString TckTabCaption(const BrioFactoryTexts& texts = {});   // "30x TC-K Tab getrennt durch TAB"
};
