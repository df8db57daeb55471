#pragma once

// Images of a Briov2 device as a user would leave them, for the tests that
// drive the main window against the emulated device.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/devsim/brio_profiles.h"

namespace briov2_test {

inline void PutWord(std::span<std::uint8_t> image, std::size_t offset, std::uint16_t value) {
  image[offset] = static_cast<std::uint8_t>(value & 0xFF);
  image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A temperature word (tenths above -100 °C).
inline std::uint16_t T(int celsius) { return static_cast<std::uint16_t>(celsius * 10 + 1000); }

// Images as the device may hold them, already in the form the dialog
// stores: the ambient source byte's high nibble 2, a burst chain that
// starts with a channel and ends with "<none>" to the last one. The bytes
// the dialog does not know keep the profile's pattern.
inline void SeedNormalImages(BrioProfile& p) {
  std::array<std::uint8_t, 128> c = p.configuration;
  PutWord(c, 0, 950);     // emissivity 0.950
  PutWord(c, 2, 1000);    // transmission 1.000
  PutWord(c, 4, 12);      // averaging 0.300 s
  PutWord(c, 6, 25);      // hold time 2.5 s
  PutWord(c, 8, T(200));  // advanced-hold threshold
  PutWord(c, 10, 100);    // advanced-hold hysteresis 10.0 K
  PutWord(c, 12, T(100));
  PutWord(c, 14, T(70));
  PutWord(c, 16, T(50));
  PutWord(c, 18, T(60));
  PutWord(c, 20, T(100));
  PutWord(c, 22, T(80));
  PutWord(c, 24, 32768);                                     // gain 1.000
  PutWord(c, 26, 1000);                                      // offset 0.0 K
  PutWord(c, 28, T(23));                                     // fixed ambient
  c[38] = static_cast<std::uint8_t>((c[38] & 0x60) | 0x04);  // peak hold, no fail-safe
  c[39] = static_cast<std::uint8_t>(c[39] | 0x40);           // smart averaging
  c[40] = static_cast<std::uint8_t>(c[40] & ~0xA0);          // no material table, 0-10 V
  c[41] = 0x24;                                              // ambient from the head
  const std::uint16_t burst[8] = {0x0200, 0x0202, 0x027C, 0x0204, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 8; ++i) PutWord(c, 42 + 2 * i, burst[i]);
  PutWord(c, 58, T(0));
  PutWord(c, 60, T(1000));
  PutWord(c, 62, T(0));
  PutWord(c, 64, T(80));
  PutWord(c, 66, 0);
  PutWord(c, 68, 10000);
  PutWord(c, 70, T(0));
  PutWord(c, 72, T(1000));
  PutWord(c, 74, 0);
  PutWord(c, 76, 10000);
  c[78] = static_cast<std::uint8_t>((c[78] & 0x40) | 0x04);  // LED: self diagnostic
  PutWord(c, 82, 0x0019);  // IN: alarm output (open collector); OUT: burst output
  PutWord(c, 84, 100);
  PutWord(c, 86, 1100);
  PutWord(c, 88, T(-20));
  PutWord(c, 90, T(80));
  PutWord(c, 92, 0);
  PutWord(c, 94, 3500);
  PutWord(c, 96, 20);
  PutWord(c, 98, 100);
  PutWord(c, 100, 20);
  BrioProfiles::SetConfiguration(p, c);

  std::array<std::uint8_t, 256> e{};
  std::copy_n(p.mainSegment.begin(), e.size(), e.begin());
  for (std::size_t row = 0; row < 10; ++row) {
    PutWord(e, 6 * row, 950);
    PutWord(e, 6 * row + 2, static_cast<std::uint16_t>(1400 + 50 * row));
  }
  PutWord(e, 60, 50);  // prealarm difference 5.0
  e[62] = 10;
  e[63] = 50;
  e[64] = 90;
  e[65] = static_cast<std::uint8_t>(e[65] & ~0x01);  // no online maintenance
  e[66] = 12;                                        // 12 V for service
  PutWord(e, 68, T(0));
  PutWord(e, 70, T(100));
  PutWord(e, 72, T(0));
  PutWord(e, 74, T(100));
  e[76] = 0;
  e[77] = 100;
  BrioProfiles::SetExtended(p, e);

  std::array<std::uint8_t, 128> k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(0xC3 ^ (11 * i));
  PutWord(k, 0, 1018);  // firmware version
  k[2] = 0x10;          // serial 1080004
  k[3] = 0x7A;
  k[4] = 0xC4;
  BrioProfiles::SetCalibration(p, k);
}

}  // namespace briov2_test
