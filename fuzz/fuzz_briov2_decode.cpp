// Decodes arbitrary Briov2 images: 128 configuration bytes, 256 extended
// bytes, then one byte of device facts (extended identity, input off, TC K
// table, wide output mask, Fahrenheit) and, optionally, a text typed into
// one field (a byte choosing the field, the rest the text); a short input is
// padded with zeros. Decoding then encoding with the decode's own baseline
// gives the images back (but the ambient byte's high nibble, always 2); an
// encode of an edited field, with or without the baseline, never crashes,
// never touches the calibration image, and what it stored decodes again.
// The sanitizers watch every conversion of a number to an integer.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "fuzz/brio_codec_fuzz_harness.h"
#include "fuzz/config_file_fuzz_harness.h"
#include "setup_brio/briov2_codec.h"

using config_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  config_fuzz::StartApplication("fuzz_briov2_decode");
  constexpr std::size_t kImages = 128 + 256;
  const auto bytes = brio_codec_fuzz::Head<kImages + 2>(data, size);

  Briov2Images images;
  images.Config.Loaded = true;
  images.Extended.Loaded = true;
  for (int i = 0; i < 128; ++i) images.Config.Data[i] = bytes[i];
  for (int i = 0; i < 256; ++i) images.Extended.Data[i] = bytes[128 + i];
  const std::uint8_t facts = bytes[kImages];
  TBrioSecondGenCaps caps;
  caps.HasExtendedIdentity = (facts & 0x01) != 0;
  caps.SupportsInputOff = (facts & 0x02) != 0;
  caps.HasTCKTable = (facts & 0x04) != 0;
  caps.OutputModeMask = (facts & 0x08) ? 0x8018 : 0x0018;
  caps.RangeLow = (facts & 0x20) ? -40.0f : 0.0f;
  caps.RangeHigh = (facts & 0x40) ? 3000.0f : 500.0f;
  const bool fahrenheit = (facts & 0x10) != 0;

  SetupValues values;
  if (facts & 0x80) brio_codec_fuzz::PresetLists(values, Briov2Codec::Table());
  Briov2Codec::Decode(images, caps, fahrenheit, values);

  // The identity with the baseline.
  const Briov2Baseline baseline{images, values};
  Briov2Images same = images;
  Check(!Briov2Codec::Encode(values, &baseline, caps, fahrenheit, same).has_value());
  Briov2Images expected = images;
  expected.Config.Data[41] = static_cast<std::uint8_t>((expected.Config.Data[41] & 0x0F) | 0x20);
  Check(same.Config.Data == expected.Config.Data);
  Check(same.Extended.Data == expected.Extended.Data);

  // One field edited with the rest of the input as its text.
  SetupValues edited = values;
  brio_codec_fuzz::EditOneField(edited, Briov2Codec::Table(), data, size, kImages + 1);
  brio_codec_fuzz::WithAndWithoutBaseline(baseline, [&](const Briov2Baseline* base) {
    Briov2Images out = images;
    (void)Briov2Codec::Encode(edited, base, caps, fahrenheit, out);
    Check(out.Calibration.Data == images.Calibration.Data);
    SetupValues back = values;
    Briov2Codec::Decode(out, caps, fahrenheit, back);
  });

  // The factory defaults (refused by a check where the device's range is
  // narrower than they are).
  Briov2Images defaults = images;
  (void)Briov2Codec::Encode(Briov2Codec::FactoryDefaults(caps, fahrenheit), nullptr, caps, fahrenheit,
                            defaults);
  return 0;
}
