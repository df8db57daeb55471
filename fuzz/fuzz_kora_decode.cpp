// Decodes arbitrary Kora configuration images: 128 bytes, then one byte of
// device facts (high resolution, new layout, extended head range, Fahrenheit,
// measuring range, lists preset) and, optionally, a text typed into one
// field (a byte choosing the field, the rest the text); a short input is
// padded with zeros. Decoding then encoding with the decode's own baseline
// gives the image back (but the ambient byte's high nibble, always 2); an
// encode of an edited field, with or without the baseline, never crashes,
// never touches the calibration images, and what it stored decodes again.
// The sanitizers watch every conversion of a number to an integer.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "fuzz/brio_codec_fuzz_harness.h"
#include "fuzz/config_file_fuzz_harness.h"
#include "setup_brio/kora_codec.h"

using config_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  config_fuzz::StartApplication("fuzz_kora_decode");
  constexpr std::size_t kImage = 128;
  const auto bytes = brio_codec_fuzz::Head<kImage + 2>(data, size);

  KoraImages images;
  images.Config.Loaded = true;
  images.Calibration.Loaded = true;
  for (std::size_t i = 0; i < kImage; ++i) {
    images.Config.Data[i] = bytes[i];
    images.Calibration.Data[i] = static_cast<std::uint8_t>(bytes[i] ^ 0x5A);
    images.NewCalibration.Data[i] = static_cast<std::uint8_t>(bytes[i] ^ 0xA5);
  }
  const std::uint8_t facts = bytes[kImage];
  TKoraCaps caps;
  caps.HighResolution = (facts & 0x01) != 0;
  caps.NewLayout = (facts & 0x02) != 0;
  if (facts & 0x04) {
    caps.HeadLow = 0.0f;
    caps.HeadHigh = 85.0f;
  }
  const bool fahrenheit = (facts & 0x08) != 0;
  caps.Base.RangeLow = (facts & 0x20) ? -40.0f : 0.0f;
  caps.Base.RangeHigh = (facts & 0x40) ? 3000.0f : 500.0f;

  SetupValues values;
  if (facts & 0x80) brio_codec_fuzz::PresetLists(values, KoraCodec::Table());
  KoraCodec::Decode(images, caps, fahrenheit, values);

  // The identity with the baseline.
  const KoraBaseline baseline{images, values};
  KoraImages same = images;
  Check(!KoraCodec::Encode(values, &baseline, caps, fahrenheit, same).has_value());
  KoraImages expected = images;
  expected.Config.Data[41] = static_cast<std::uint8_t>((expected.Config.Data[41] & 0x0F) | 0x20);
  Check(same == expected);

  // One field edited with the rest of the input as its text.
  SetupValues edited = values;
  brio_codec_fuzz::EditOneField(edited, KoraCodec::Table(), data, size, kImage + 1);
  brio_codec_fuzz::WithAndWithoutBaseline(baseline, [&](const KoraBaseline* base) {
    KoraImages out = images;
    (void)KoraCodec::Encode(edited, base, caps, fahrenheit, out);
    Check(out.Calibration.Data == images.Calibration.Data);
    Check(out.NewCalibration.Data == images.NewCalibration.Data);
    SetupValues back = values;
    KoraCodec::Decode(out, caps, fahrenheit, back);
  });

  // The factory defaults (refused by a check where the device's range is
  // narrower than they are).
  KoraImages defaults = images;
  (void)KoraCodec::Encode(KoraCodec::FactoryDefaults(caps, fahrenheit), nullptr, caps, fahrenheit, defaults);
  (void)KoraCodec::SerialNumber(images);
  return 0;
}
