#pragma once

// Values as the emulator's state and the wire hold them.

#include <cmath>
#include <cstdint>

namespace argotest {

// Temperature word: tenths of a degree C above -100 °C.
inline std::uint16_t Word(double celsius) {
  return static_cast<std::uint16_t>(std::lround(celsius * 10 + 1000));
}

}  // namespace argotest
