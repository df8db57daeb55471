// Decodes arbitrary 4-20 mA images: 128 configuration bytes, the device
// identifier word (two bytes, little-endian), then one byte of device facts
// (device type, Fahrenheit, fine time steps, loaded from a file, range) and,
// optionally, a text typed into one field (a byte choosing the field, the
// rest the text); a short input is padded with zeros. Decoding, the
// pin-function step and an encode with that baseline never fail and change
// no byte but the ones the dialog always writes (the emissivity source's
// nibble, the fourth burst slot and end mark, the loop temperatures moved
// into the range); an encode of an edited field either stores it or leaves
// every image as it was, and what it stored decodes again. The calibration
// images are never touched. The sanitizers watch every conversion of a
// number to an integer.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <set>

#include "fuzz/brio_codec_fuzz_harness.h"
#include "fuzz/config_file_fuzz_harness.h"
#include "setup_brio/dazo4_20_codec.h"

using config_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  config_fuzz::StartApplication("fuzz_dazo4_20_decode");
  constexpr std::size_t kFacts = 128 + 2;
  const auto bytes = brio_codec_fuzz::Head<kFacts + 2>(data, size);

  Dazo4_20Images images;
  images.Config.Loaded = true;
  for (int i = 0; i < 128; ++i) images.Config.Data[i] = bytes[i];
  images.Calibration.Data[88] = bytes[128];
  images.Calibration.Data[89] = bytes[129];
  for (int i = 0; i < 128; ++i) images.NewCalibration.Data[i] = static_cast<std::uint8_t>(i);
  const std::uint8_t facts = bytes[kFacts];
  TDazo4_20Caps caps;
  caps.DeviceType = static_cast<std::uint8_t>(5 + (facts & 0x03) % 3);
  const bool fahrenheit = (facts & 0x04) != 0;
  caps.FineTimeResolution = (facts & 0x08) != 0;
  const bool loadedFromFile = (facts & 0x10) != 0;
  caps.RangeLow = (facts & 0x20) ? 250.0f : -30.0f;
  caps.RangeHigh = (facts & 0x40) ? 2500.0f : 500.0f;
  caps.Hundredths = Dazo4_20Codec::UsesHundredths(images);

  SetupValues values;
  if (facts & 0x80) values.SetIndex(QStringLiteral("cbAmbSrc"), 1);
  Dazo4_20Codec::Decode(images, caps, fahrenheit, loadedFromFile, values);
  Dazo4_20Codec::UpdatePinFunctions(images, caps, values);

  // The identity with the baseline, but the bytes always written.
  const Dazo4_20Baseline baseline{images, values};
  Dazo4_20Images same = images;
  Check(!Dazo4_20Codec::Encode(values, &baseline, caps, fahrenheit, same).has_value());
  const std::set<int> written = {33, 40, 41, 44, 45, 46, 47, 48, 49};
  for (int i = 0; i < 128; ++i) Check(written.count(i) || same.Config.Data[i] == images.Config.Data[i]);
  Check(same.Calibration.Data == images.Calibration.Data);
  Check(same.NewCalibration.Data == images.NewCalibration.Data);

  // One field edited with the rest of the input as its text.
  SetupValues edited = values;
  brio_codec_fuzz::EditOneField(edited, Dazo4_20Codec::Table(), data, size, kFacts + 1);
  brio_codec_fuzz::WithAndWithoutBaseline(baseline, [&](const Dazo4_20Baseline* base) {
    Dazo4_20Images out = images;
    if (Dazo4_20Codec::Encode(edited, base, caps, fahrenheit, out).has_value()) Check(out == images);
    Check(out.Calibration.Data == images.Calibration.Data);
    Check(out.NewCalibration.Data == images.NewCalibration.Data);
    SetupValues back = values;
    Dazo4_20Codec::Decode(out, caps, fahrenheit, false, back);
  });

  // The defaults (refused only where the device's range is too narrow).
  Dazo4_20Images defaults = images;
  SetupValues shown;
  (void)Dazo4_20Codec::ApplyDefaults(caps, fahrenheit, defaults, shown);
  return 0;
}
