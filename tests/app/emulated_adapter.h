#pragma once

// Where the tests that drive the program against an emulated device find
// it: the COM port it is served under and the USB identity of the adapter
// a scan lists there.

#include <cstdint>

namespace test_support {

// The COM port the emulated device is served under (the emulator's own
// default).
inline constexpr int kDevicePort = 9;

// A Brio's USB adapter, as the scan recognizes one.
inline constexpr std::uint16_t kSiliconLabsVendor = 0x10C4;
inline constexpr std::uint16_t kBrioProduct = 0x80C4;

}  // namespace test_support
