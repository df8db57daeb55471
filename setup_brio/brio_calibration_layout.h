#pragma once

#include <cstdint>

// Which layout the calibration image of a 4-20 mA model (device type codes
// 5-7) is in, from its version word (the first word of the image as read)
// and the identification's feature word. The setup dialog's factory page,
// its configuration file and the write after OK all go by this one rule.
class BrioCalibrationLayout {
 public:
  enum class TLayout { None, Old, New };

  static constexpr std::uint16_t kOldLayoutFeature = 0x1000;
  static constexpr std::uint16_t kNewLayoutFeature = 0x2000;

  // The old layout when the version is 2000 or above and the feature word
  // has bit 0x1000; else the new one when the version is 2000..2999 or the
  // feature word has bit 0x2000; else the old one for a version below 2000
  // (firmware from before the layout bits holds the old layout); else none.
  static TLayout Of(std::uint16_t calibrationVersion, std::uint16_t featureWord);
  static bool UsesNewCalibrationLayout(std::uint16_t calibrationVersion, std::uint16_t featureWord) {
    return Of(calibrationVersion, featureWord) == TLayout::New;
  }
};
