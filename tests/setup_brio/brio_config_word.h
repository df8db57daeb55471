#pragma once

#include <cstdint>

#include "drivers/brio/brio_image.h"

namespace brio_test {

// Stores `value` little-endian at `offset` of a configuration image, as the
// device keeps its words.
inline void SetWord(BrioConfigImage& c, int offset, std::uint16_t value) {
  c.Data[offset] = static_cast<std::uint8_t>(value & 0xFF);
  c.Data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace brio_test
