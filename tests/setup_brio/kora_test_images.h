#pragma once

// Images of the Kora models as a device may hold them, for the tests of
// their setup dialog on its own and in the main window.

#include <cstdint>

#include "setup_brio/brio_setup_images.h"
#include "tests/setup_brio/brio_config_word.h"

namespace kora_test {

using brio_test::SetWord;

// A device as it comes: every checked field within its range (tenths of a
// degree above -100 °C), the IN pin the communication input, the mA output,
// the status LED on self diagnostic, bursts 1, 2 and 6.
inline TBrioSetupImages CanonicalImages(bool newLayout) {
  TBrioSetupImages images;
  images.IsDuna2W2Mv2 = newLayout;
  images.DriverRangeLow = -30.0f;
  images.DriverRangeHigh = 1600.0f;
  BrioConfigImage& a = images.Config;
  a.Loaded = true;
  const auto t = [](double celsius) { return static_cast<int>(celsius * 10 + 1000); };
  SetWord(a, 0, 950);      // emissivity
  SetWord(a, 2, 1000);     // transmission
  SetWord(a, 4, 12);       // 0.3 s
  SetWord(a, 6, 0);        // hold time
  SetWord(a, 8, t(200));   // threshold
  SetWord(a, 10, 100);     // hysteresis 10 K
  SetWord(a, 12, t(100));  // LED alarm target
  SetWord(a, 14, t(70));   // LED alarm head
  SetWord(a, 16, t(50));   // IN alarm target
  SetWord(a, 18, t(60));   // IN alarm head
  SetWord(a, 20, t(100));  // OUT alarm target
  SetWord(a, 22, t(80));   // OUT alarm head
  SetWord(a, 24, 32768);   // gain 1
  SetWord(a, 26, 1000);    // offset 0
  SetWord(a, 28, t(23));   // fixed ambient
  a.Data[41] = 0x24;       // head temperature
  SetWord(a, 42, 0x0200);
  SetWord(a, 44, 0x0202);
  SetWord(a, 46, 0x0204);
  SetWord(a, 58, t(0));    // output 0 °C
  SetWord(a, 60, t(350));  //        350 °C
  SetWord(a, 62, t(0));    // head fail-safe
  SetWord(a, 64, t(80));
  a.Data[66] = 40;
  a.Data[67] = 200;
  SetWord(a, 68, t(0));  // target fail-safe
  SetWord(a, 70, t(1000));
  a.Data[72] = 40;
  a.Data[73] = 200;
  a.Data[74] = 0x04;  // self diagnostic
  SetWord(a, 80, t(0));
  SetWord(a, 82, t(100));
  SetWord(a, 84, t(0));
  SetWord(a, 86, t(100));
  a.Data[88] = 40;      // 4.0 mA
  a.Data[89] = 200;     // 20.0 mA
  SetWord(a, 90, 20);   // aiming hysteresis 2 K
  SetWord(a, 92, 100);  // 10 s
  SetWord(a, 94, 20);   // smart hysteresis 2 K
  a.Data[96] = 40;
  a.Data[97] = 200;
  for (BrioCalibrationImage* cal : {&images.Calibration, &images.NewCalibration}) {
    cal->Loaded = true;
    for (int i = 0; i < 128; ++i) cal->Data[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  images.Calibration.Data[2] = 0x01;  // serial 66051
  images.Calibration.Data[3] = 0x02;
  images.Calibration.Data[4] = 0x03;
  return images;
}

}  // namespace kora_test
