#include <gtest/gtest.h>

#include "setup_brio/brio_calibration_layout.h"

namespace {

using TLayout = BrioCalibrationLayout::TLayout;

struct LayoutCase {
  std::uint16_t version;
  std::uint16_t feature;
  TLayout layout;
};

TEST(BrioCalibrationLayoutTest, VersionWordAndFeatureBitsChooseTheLayout) {
  const LayoutCase cases[] = {
      {1999, 0x0000, TLayout::Old},  // firmware from before the layout bits
      {0, 0x0000, TLayout::Old},
      {1500, 0x2000, TLayout::New},  // the new-layout bit wins below 2000
      {2000, 0x0000, TLayout::New},
      {2999, 0x0000, TLayout::New},
      {2500, 0x1000, TLayout::Old},  // the old-layout bit wins from 2000 up
      {2500, 0x3000, TLayout::Old},
      {3000, 0x0000, TLayout::None},  // a version no rule knows
      {3000, 0x2000, TLayout::New},
      {3000, 0x1000, TLayout::Old},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " feature 0x" << std::hex << c.feature);
    EXPECT_EQ(BrioCalibrationLayout::Of(c.version, c.feature), c.layout);
    EXPECT_EQ(BrioCalibrationLayout::UsesNewCalibrationLayout(c.version, c.feature), c.layout == TLayout::New);
  }
}

}  // namespace
