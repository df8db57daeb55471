/*
 * Chooses the calibration layout from the version and feature word, in order, so the old-layout
 * bit overrides a version of 2000 to 2999.
 */
#include "setup_brio/brio_calibration_layout.h"

BrioCalibrationLayout::TLayout BrioCalibrationLayout::Of(std::uint16_t calibrationVersion,
                                                         std::uint16_t featureWord) {
  if (calibrationVersion >= 2000 && (featureWord & kOldLayoutFeature) != 0) return TLayout::Old;
  // The new-layout bit also applies below 2000: version 1500 with bit 0x2000 gives New before the
  // old-layout fallback is reached.
  if ((calibrationVersion >= 2000 && calibrationVersion <= 2999) || (featureWord & kNewLayoutFeature) != 0)
    return TLayout::New;
  if (calibrationVersion < 2000) return TLayout::Old;
  // Reached only for version 3000 or above with neither layout bit set.
  return TLayout::None;
}
