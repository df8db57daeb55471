#pragma once

// Images of the 4-20 mA models as a user would leave them, for the tests of
// their setup dialog on its own and in the main window.

#include <cstdint>

#include "setup_brio/brio_calibration_layout.h"
#include "setup_brio/brio_setup_images.h"
#include "tests/setup_brio/brio_config_word.h"

namespace dazo4_20_test {

using Layout = BrioCalibrationLayout::TLayout;

using brio_test::SetWord;

// A temperature word (tenths, or hundredths) of `celsius`.
inline std::uint16_t Raw(double celsius, bool hundredths = false) {
  return static_cast<std::uint16_t>(hundredths ? celsius * 100 + 10000 : celsius * 10 + 1000);
}

struct Device {
  std::uint8_t type = 5;
  Layout layout = Layout::Old;
  bool hundredths = false;
  bool duna2W2Mv2 = false;
};

// The images of a device set up as a user would leave it: every field a
// value the dialog shows and stores exactly as it is.
inline TBrioSetupImages CanonicalImages(const Device& d) {
  TBrioSetupImages images;
  images.DriverRangeLow = 0.0f;
  images.DriverRangeHigh = 1000.0f;
  images.IsDuna2W2Mv2 = d.duna2W2Mv2;
  BrioConfigImage& c = images.Config;
  c.Loaded = true;
  const bool h = d.hundredths;
  SetWord(c, 0, 950);
  SetWord(c, 2, 1000);
  SetWord(c, 4, 4);  // 0.100 s
  SetWord(c, 6, 0);
  SetWord(c, 8, Raw(200, h));
  SetWord(c, 10, h ? 1000 : 100);  // 10 K
  SetWord(c, 12, Raw(100, h));
  SetWord(c, 14, Raw(70, h));
  SetWord(c, 16, 32768);
  SetWord(c, 18, h ? 10000 : 1000);  // offset 0
  SetWord(c, 20, Raw(23, h));
  c.Data[30] = 0x00;
  c.Data[31] = 0x40;                       // smart averaging
  c.Data[32] = 0x02;                       // communication output, IN pin communication input
  c.Data[33] = d.type == 7 ? 0xF4 : 0x24;  // head temperature; emissivity fixed (switches off)
  SetWord(c, 34, 0x0200);
  SetWord(c, 36, 0x0202);
  SetWord(c, 38, 0x0204);
  SetWord(c, 46, Raw(0, h));
  SetWord(c, 48, Raw(500, h));
  SetWord(c, 50, Raw(0, h));
  SetWord(c, 52, Raw(80, h));
  c.Data[54] = 40;
  c.Data[55] = 200;
  SetWord(c, 56, Raw(0, h));
  SetWord(c, 58, Raw(500, h));
  c.Data[60] = 40;
  c.Data[61] = 200;
  c.Data[62] = 0x00;
  for (int i = 76; i < 128; ++i) c.Data[i] = static_cast<std::uint8_t>(i);  // carried unchanged
  BrioCalibrationImage& cal = images.Calibration;
  cal.Loaded = true;
  const std::uint16_t version = d.layout == Layout::Old ? 1000 : d.layout == Layout::New ? 2500 : 3500;
  cal.Data[0] = static_cast<std::uint8_t>(version & 0xFF);
  cal.Data[1] = static_cast<std::uint8_t>(version >> 8);
  cal.Data[2] = 0x00;
  cal.Data[3] = 0x30;
  cal.Data[4] = 0x39;  // serial 12345
  const std::uint16_t identifier = h ? 1500 : 0;
  cal.Data[88] = static_cast<std::uint8_t>(identifier & 0xFF);
  cal.Data[89] = static_cast<std::uint8_t>(identifier >> 8);
  for (int i = 0; i < 30; ++i) {  // TempTab i = 1000 + 100 i
    cal.Data[16 + 2 * i] = static_cast<std::uint8_t>((1000 + 100 * i) & 0xFF);
    cal.Data[17 + 2 * i] = static_cast<std::uint8_t>((1000 + 100 * i) >> 8);
  }
  images.NewCalibration.Loaded = true;
  images.NewCalibration.Data[2] = 0x01;
  return images;
}

}  // namespace dazo4_20_test
