#include "setup_brio/loop_temperature_output.h"

LoopTemperatureOutput::TRange LoopTemperatureOutput::RangeOf(const std::array<std::uint8_t, 128>& config,
                                                             bool loaded) {
  const auto word = [&config](int at) {
    return int(config[std::size_t(at)] | config[std::size_t(at) + 1] << 8);
  };
  TRange range;
  if (!loaded) return range;
  const int low = word(kRangeLowOffset) - 1000;
  const int high = word(kRangeHighOffset) - 1000;
  // An erased or never-programmed range would drive the output to a value
  // nobody chose.
  if (low >= high) return range;
  return TRange{low, high, true};
}
