#pragma once

#include <QString>
#include <span>

#include "setup_brio/brio_factory_data.h"
#include "setup_brio/kora_codec.h"

// The factory-data page of the Kora setup dialog without its widgets: the
// calibration values of the old layout (image B, rows 1-50, the grid's rows
// 51-56 empty) or of the new layout (image C, rows 1-42).
class KoraFactoryData {
 public:
  static constexpr int kOldLayoutRowCount = 57;
  static constexpr int kNewLayoutRowCount = 43;
  static constexpr int kFirstTempTabRow = 21;  // old layout: "TempTab 0" ... "TempTab 29"
  static constexpr int kTableValues = 30;

  // The rows of the layout in grid order (grid row r holds Rows()[r - 1]).
  static std::span<const BrioFactoryRow> Rows(bool newLayout);
  // The grid's row count, the header row included: 43 or 57.
  static int RowCount(bool newLayout);

  // The grid of the layout's calibration image.
  static BrioFactoryGrid Show(const KoraImages& images, bool newLayout, const BrioFactoryTexts& texts = {});
  // Takes the grid's values back into the layout's calibration image. All
  // or nothing: a cell that is no integer or lies outside its field's range
  // changes nothing and gives false (show BrioFactoryData::TakeErrorText()).
  // The configuration image and the other layout's image are never touched.
  static bool Take(const BrioFactoryGrid& grid, KoraImages& images, bool newLayout);

  // "Eingabe EnerTab": 30 numbers from the input box's answer into the
  // TempTab rows of the old layout. False, and no cell changed, when the
  // answer does not hold them, and always on the new layout, which has no
  // such rows (show BrioFactoryData::TableErrorText()).
  static bool EnterEnerTab(const QString& answer, BrioFactoryGrid& grid, bool newLayout);

  static QString EnerTabCaption(const BrioFactoryTexts& texts = {});  // "30x Ener Tab getrennt durch TAB"
};
