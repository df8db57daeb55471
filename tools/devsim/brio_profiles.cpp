/*
 * Builds the catalogue of simulated Brio devices and edits their flash images. Build creates each
 * profile through Make, once per image kind, and All caches both lists. Names, Find and Default
 * look profiles up by generation and name and return copies, which the Set functions can then
 * change. LoadInto copies a profile's four flash blocks and its chip byte into BrioMemory.
 * SetBurstChannels and BurstChannels write and read the burst channel list in the layout that the
 * generation and feature word select, using the same bits for burst on.
 */
#include "tools/devsim/brio_profiles.h"

#include <algorithm>

#include "tools/devsim/brio_factory_images.h"
#include "tools/devsim/brio_memory.h"
#include "tools/devsim/brio_wire.h"
#include "tools/devsim/emissivity_scene.h"

namespace BrioProfiles {

namespace {

using namespace BrioWire;

void PutWord(std::span<std::uint8_t> image, int at, std::uint16_t value) {
  image[std::size_t(at)] = std::uint8_t(value & 0xFF);
  image[std::size_t(at) + 1] = std::uint8_t(value >> 8);
}

std::uint16_t GetWord(std::span<const std::uint8_t> image, int at) {
  return std::uint16_t(image[std::size_t(at)] | (image[std::size_t(at) + 1] << 8));
}

// The Briov2 or Dunav2 bit selects the V2 burst layout, whose mode word is at offset 82.
bool UsesV2Layout(std::uint16_t featureWord) {
  return (featureWord & (Feature::Briov2 | Feature::Dunav2)) != 0;
}

// Needs Duna2Wv2 or Duna2W2Mv2 and neither V2 bit, so a word that holds both kinds counts as V2.
bool UsesTwoWireLayout(std::uint16_t featureWord) {
  return !UsesV2Layout(featureWord) && (featureWord & (Feature::Duna2Wv2 | Feature::Duna2W2Mv2)) != 0;
}

// Reads up to count little-endian words from offset at and stops before the first zero word, which
// ends a channel list.
std::vector<std::uint16_t> WordsUpToZero(std::span<const std::uint8_t> image, int at, int count) {
  std::vector<std::uint16_t> out;
  for (int i = 0; i < count; ++i) {
    const std::uint16_t w = GetWord(image, at + 2 * i);
    if (w == 0) break;
    out.push_back(w);
  }
  return out;
}

}  // namespace

// Declared here so Make can call it; the definition further down sits outside the anonymous
// namespace as a public function.
void SetSerial(BrioProfile& p, std::uint32_t serial);

namespace {

// Flash contents by `images` (see Images), the serial number where the
// programs look for it and every burst switch off. The test patterns are
// seeded by `seed`.
BrioProfile Make(Images images, const char* name, const char* description, int generation, int code,
                 std::uint32_t serial, std::uint16_t features, double low, double high,
                 std::uint16_t calibrationWord0, std::uint16_t calibrationWord44, std::uint8_t seed) {
  BrioProfile p;
  p.name = QString::fromLatin1(name);
  p.description = QString::fromLatin1(description);
  p.generation = generation;
  p.deviceTypeCode = code;
  // Only 24 bits are kept, the three bytes the calibration segment holds the number in.
  p.serial = serial & 0xFFFFFF;
  p.featureWord = features;
  p.rangeLow = low;
  p.rangeHigh = high;
  const bool pattern = images == Images::TestPattern;
  if (pattern) {
    // Values wrap at 256; seed 0x11 gives configuration bytes 0x11, 0x14, 0x17 and so on.
    for (std::size_t i = 0; i < p.configuration.size(); ++i) p.configuration[i] = std::uint8_t(seed + 3 * i);
    for (std::size_t i = 0; i < p.calibration.size(); ++i)
      p.calibration[i] = std::uint8_t(0x40 + seed + 5 * i);
  } else {
    // A name without a factory image keeps the zero-filled configuration.
    const auto factory = BrioFactoryImages::Configuration(p.name);
    if (factory) p.configuration = *factory;
    if (generation == 1) {
      // The converter scale that puts the default image's output range
      // (0..350 °C) on 0..3500 mV, the input scaling the image carries at
      // offsets 24 and 26, and the variant of the first default image.
      PutWord(p.calibration, kGen1ConverterSpan - kCalibrationAddress, 4254);
      PutWord(p.calibration, kGen1ConverterZero - kCalibrationAddress, 3764);
      PutWord(p.calibration, kGen1InputScaling1 - kCalibrationAddress, 0x0068);
      PutWord(p.calibration, kGen1InputScaling2 - kCalibrationAddress, 0x1F95);
      PutWord(p.calibration, kGen1Variant - kCalibrationAddress, 0);
    }
  }
  // The first 256 bytes are zero for factory images and a seeded ramp for patterns. Bytes 256..511
  // always get 0x5A XOR their index, truncated to a byte, so index 256 gives 0x5A.
  for (std::size_t i = 0; i < p.mainSegment.size(); ++i)
    p.mainSegment[i] = std::uint8_t(i < 256 ? (pattern ? seed ^ (7 * i) : 0) : 0x5A ^ i);
  if (!pattern) {
    const auto extended = BrioFactoryImages::Extended(p.name);
    // A factory extended image, where one exists, overwrites the start of the segment, and the
    // rest keeps the fill.
    if (extended) std::copy(extended->begin(), extended->end(), p.mainSegment.begin());
  }
  // Sixteen words 0xC200 + 0x20k + seed; the next line then overwrites the last one, so every
  // profile's reset vector is 0xC200.
  for (int k = 0; k < 16; ++k) PutWord(p.vectors, 2 * k, std::uint16_t(0xC200 + 0x20 * k + seed));
  PutWord(p.vectors, kVectorSize - 2, 0xC200);  // reset vector

  // Called after the calibration fill, so serial bytes 2..4 replace the pattern or factory bytes
  // there.
  SetSerial(p, serial);
  // Word 0 (calibration version) and offset 88 (calibration word 44, the old layout's device
  // identifier) are written after the fill, so both image kinds hold the given values; neither
  // word touches bytes 2..4.
  if (generation == 2) {
    PutWord(p.calibration, 0, calibrationWord0);
    PutWord(p.calibration, 88, calibrationWord44);
  }
  // The factory settings stream nothing; a pattern gets every burst switch
  // of every layout cleared.
  if (!pattern) return p;
  // Clearing bit 0x08 alone switches a flag byte off, since BurstChannels needs both bits of 0x88
  // set.
  if (generation == 1) {
    p.configuration[kGen1BurstFlags] &= std::uint8_t(~0x08);
  } else {
    // Every second-generation pattern gets all three switches cleared, whatever its feature word,
    // so the ramp cannot leave any layout switched on.
    p.configuration[kLoopBurstFlags] &= std::uint8_t(~0x08);
    PutWord(p.configuration, kV2BurstMode, GetWord(p.configuration, kV2BurstMode) & ~kBurstModeMask);
    PutWord(p.configuration, kTwoWireBurstMode,
            GetWord(p.configuration, kTwoWireBurstMode) & ~kBurstModeMask);
  }
  return p;
}

// The order of appends is the order Names reports. After the generation, the arguments are type
// code, serial, feature word, range low and high, calibration version, calibration word 44 and
// pattern seed.
std::vector<BrioProfile> Build(Images images) {
  using namespace BrioWire::Feature;
  std::vector<BrioProfile> list;
  list.push_back(
      Make(images, "voduz1", "first generation, Voduz1 (code 3)", 1, 3, 11000, 0, -30, 1000, 0, 0, 0x11));
  list.push_back(
      Make(images, "dunav1", "first generation, Dunav1 (code 4)", 1, 4, 1012345, 0, 0, 500, 0, 0, 0x22));
  list.push_back(Make(images, "brio-2w", "second generation, 4-20 mA two-wire (code 5)", 2, 5, 10501, 0x0002,
                      -30, 1000, 1000, 0, 0x33));
  list.push_back(Make(images, "duna-2w-v1", "second generation, feature word 0 (code 6)", 2, 6, 10602, 0, 0,
                      600, 1000, 0, 0x44));
  list.push_back(Make(images, "fenn-2w", "second generation, Fenn 2W with laser (code 7)", 2, 7, 10703,
                      Fenn2W | Laser, -40, 900, 1000, 0, 0x55));
  {
    BrioProfile p =
        Make(images, "briov2", "second generation, Briov2 with \"F\", input off and TC-K table (code 8)", 2,
             8, 1080004, Briov2 | ExtendedIdentity | Laser, -30, 1000, 1018, 0, 0x66);
    // Make leaves flagWord and the second range at their defaults, so they are set afterwards.
    p.flagWord = 0x0003;
    p.range2Low = -25.0;
    p.range2High = 80.0;
    list.push_back(p);
  }
  {
    BrioProfile p = Make(images, "dunav2", "second generation, Dunav2 with \"F\" (code 9)", 2, 9, 1090005,
                         Dunav2 | ExtendedIdentity, 0, 1200, 1000, 0, 0x77);
    p.flagWord = 0x0001;
    list.push_back(p);
  }
  list.push_back(Make(images, "duna-2w-v2", "second generation, Duna2Wv2 (code 10)", 2, 10, 11006, Duna2Wv2,
                      -20, 800, 1000, 0, 0x88));
  list.push_back(Make(images, "duna-2w2m-v2",
                      "second generation, Duna2W2Mv2, new calibration layout (code 11)", 2, 11, 11107,
                      Duna2W2Mv2 | ExtendedIdentity, -20, 800, 1000, 0, 0x99));
  // The Kora models (codes 10, 11) at hundredths (a range a word of
  // hundredths holds, up to 555.35 °C): the device identifier
  // word ("GeraetKennung") 1000..1999, which the old calibration layout
  // keeps at data offset 88 and the new one at 28; the resolution follows
  // the word at 88, so the new-layout device carries it in both places.
  list.push_back(Make(images, "duna-2w-v2-hires",
                      "second generation, Duna2Wv2, old calibration layout, temperatures in hundredths "
                      "(code 10)",
                      2, 10, 11010, Duna2Wv2, -20, 500, 1000, 1500, 0xC3));
  {
    BrioProfile p = Make(images, "duna-2w2m-v2-hires",
                         "second generation, Duna2W2Mv2, new calibration layout, temperatures in hundredths "
                         "(code 11)",
                         2, 11, 11111, Duna2W2Mv2 | ExtendedIdentity, -20, 500, 1000, 1500, 0xD4);
    PutWord(p.calibration, kDeviceIdNewLayout, 1500);
    list.push_back(p);
  }
  // The 4-20 mA models by calibration layout: the version word (calibration
  // word 0) and the layout bits 0x1000 / 0x2000 of the feature word say
  // which one the device holds.
  {
    BrioProfile p = Make(images, "brio-2w-new-layout",
                         "second generation, 4-20 mA two-wire, calibration version 2500: new layout (code 5)",
                         2, 5, 10511, 0x0002, -30, 1000, 2500, 0, 0xE5);
    // Sets the new layout's identifier word at offset 28 to 0, over whatever pattern or factory
    // bytes are there.
    PutWord(p.calibration, kDeviceIdNewLayout, 0);
    list.push_back(p);
  }
  {
    BrioProfile p = Make(images, "fenn-2w-new-layout",
                         "second generation, Fenn 2W with feature bit 0x2000, calibration version 3000: new "
                         "layout (code 7)",
                         2, 7, 10712, Fenn2WAlt, -40, 900, 3000, 0, 0xF6);
    PutWord(p.calibration, kDeviceIdNewLayout, 0);
    list.push_back(p);
  }
  list.push_back(Make(images, "brio-2w-unknown-layout",
                      "second generation, 4-20 mA two-wire, calibration version 3000 without layout bits: a "
                      "layout the program does not know (code 5)",
                      2, 5, 10513, 0x0002, -30, 1000, 3000, 0, 0x17));
  list.push_back(Make(images, "duna-2w-v1-hires",
                      "second generation, feature word 0, device identifier 1500: temperatures in hundredths "
                      "(code 6)",
                      2, 6, 10614, 0, -50, 500, 1000, 1500, 0x28));
  list.push_back(Make(images, "briov2-hires",
                      "second generation, Briov2 with temperatures in hundredths (code 8)", 2, 8, 1080108,
                      Briov2 | ExtendedIdentity, -50, 500, 1017, 1500, 0xA1));
  list.push_back(Make(images, "fenn-2w-hires",
                      "second generation, Fenn 2W with temperatures in hundredths (code 7)", 2, 7, 10709,
                      Fenn2W | HighResolutionHelper, -50, 500, 10500, 0, 0xB2));
  return list;
}

const std::vector<BrioProfile>& All(Images images = Images::Factory) {
  // Both function-local statics are built on the first call, whichever kind is asked for, and the
  // same references are returned from then on.
  static const std::vector<BrioProfile> factory = Build(Images::Factory);
  static const std::vector<BrioProfile> pattern = Build(Images::TestPattern);
  return images == Images::TestPattern ? pattern : factory;
}

}  // namespace

QStringList Names(int generation) {
  QStringList names;
  // The names come from the factory list; the pattern list is built by the same calls, so it has
  // the same names in the same order.
  for (const BrioProfile& p : All())
    if (p.generation == generation) names << p.name;
  return names;
}

std::optional<BrioProfile> Find(int generation, const QString& name, Images images) {
  for (const BrioProfile& p : All(images)) {
    // Names are compared case-insensitively. The match is returned as a copy, so callers can
    // change it without touching the cached list.
    if (p.generation == generation && p.name.compare(name, Qt::CaseInsensitive) == 0) return p;
  }
  return std::nullopt;
}

BrioProfile Default(int generation, Images images) {
  // Generation 1 picks voduz1 and any other generation picks briov2.
  return *Find(generation, generation == 1 ? QStringLiteral("voduz1") : QStringLiteral("briov2"), images);
}

void SetSerial(BrioProfile& p, std::uint32_t serial) {
  // For example, serial 1080004 is 0x107AC4 and is stored as bytes 0x10, 0x7A, 0xC4.
  p.serial = serial & 0xFFFFFF;
  // Both generations keep it in the calibration segment (0x1082..0x1084,
  // high byte first); the configuration block starts with the emissivity.
  p.calibration[2] = std::uint8_t(p.serial >> 16);
  p.calibration[3] = std::uint8_t(p.serial >> 8);
  p.calibration[4] = std::uint8_t(p.serial);
}

void SetConfiguration(BrioProfile& p, std::span<const std::uint8_t> bytes) {
  // A shorter input replaces only the leading bytes, and anything past 128 bytes is ignored.
  const std::size_t n = std::min(bytes.size(), p.configuration.size());
  std::copy_n(bytes.begin(), n, p.configuration.begin());
}

void SetCalibration(BrioProfile& p, std::span<const std::uint8_t> bytes) {
  const std::size_t n = std::min(bytes.size(), p.calibration.size());
  std::copy_n(bytes.begin(), n, p.calibration.begin());
  // Recomputed from bytes 2..4 so that serial matches what the copied segment now holds.
  p.serial = std::uint32_t(p.calibration[2] << 16 | p.calibration[3] << 8 | p.calibration[4]);
}

void SetExtended(BrioProfile& p, std::span<const std::uint8_t> bytes) {
  // At most the 256-byte extended image; bytes 256..511 of the main segment stay as they are.
  const std::size_t n = std::min(bytes.size(), std::size_t(kExtendedSize));
  std::copy_n(bytes.begin(), n, p.mainSegment.begin());
}

bool SetConfigurationWord(BrioProfile& p, int offset, std::uint16_t value) {
  // 126 is the last offset whose word still fits the 128-byte block; odd offsets are allowed.
  if (offset < 0 || offset > kImageSize - 2) return false;
  PutWord(p.configuration, offset, value);
  return true;
}

bool SetCalibrationWord(BrioProfile& p, std::uint16_t address, std::uint16_t value) {
  // Accepts 0x1080..0x10FE. A word written at 0x1081..0x1084 overlaps serial bytes 2..4, so serial
  // is recomputed after every write.
  if (address < kCalibrationAddress || address > kCalibrationAddress + kImageSize - 2) return false;
  PutWord(p.calibration, address - kCalibrationAddress, value);
  p.serial = std::uint32_t(p.calibration[2] << 16 | p.calibration[3] << 8 | p.calibration[4]);
  return true;
}

void SetOutputRange(BrioProfile& p, double lowCelsius, double highCelsius) {
  // Tenths of a degree above -100 °C, written whatever the profile's generation.
  PutWord(p.configuration, kGen1OutputRangeLow, EncodeTemperature(lowCelsius));
  PutWord(p.configuration, kGen1OutputRangeHigh, EncodeTemperature(highCelsius));
}

// Load ignores region rules, so the images go into flash as they are and the chip byte reaches
// 0x0FF0, which no region covers.
void LoadInto(const BrioProfile& p, BrioMemory& memory) {
  memory.Load(kConfigAddress, p.configuration);
  memory.Load(kCalibrationAddress, p.calibration);
  memory.Load(kExtendedAddress, p.mainSegment);
  memory.Load(kVectorAddress, p.vectors);
  const std::uint8_t chip[1] = {p.chipId};
  memory.Load(kFamilyMarker, chip);
}

void SetBurstChannels(BrioProfile& p, std::span<const std::uint16_t> channels) {
  std::span<std::uint8_t> c(p.configuration);
  // Writes count words starting at offset at, with 0 in the slots past the list's end.
  auto putList = [&](int at, int count) {
    for (int i = 0; i < count; ++i)
      PutWord(c, at + 2 * i, i < int(channels.size()) ? channels[std::size_t(i)] : 0);
  };
  // A list whose first entry is 0 counts as off, like the readers, which stop at the first zero
  // word.
  const bool on = !channels.empty() && channels[0] != 0;
  if (p.generation == 1) {
    // Six slots, one more than the reader's five, so a five-channel list still has a zero after
    // it.
    putList(kGen1BurstChannels, kGen1MaxChannels + 1);
    // On sets both bits of 0x88; off clears only 0x08, which is enough to fail BurstChannels'
    // both-bits test.
    c[kGen1BurstFlags] =
        on ? std::uint8_t(c[kGen1BurstFlags] | kBurstFlagBits) : std::uint8_t(c[kGen1BurstFlags] & ~0x08);
    return;
  }
  if (UsesV2Layout(p.featureWord) || UsesTwoWireLayout(p.featureWord)) {
    putList(kV2BurstChannels, kV2MaxChannels);
    const int at = UsesV2Layout(p.featureWord) ? kV2BurstMode : kTwoWireBurstMode;
    // The V2 word needs both bits of 0x0018 and the two-wire word needs exactly 0x0008. The masked
    // bits are cleared first, so off leaves neither set.
    const std::uint16_t onBits = UsesV2Layout(p.featureWord) ? kBurstModeMask : 0x0008;
    PutWord(c, at, std::uint16_t((GetWord(c, at) & ~kBurstModeMask) | (on ? onBits : 0)));
    return;
  }
  // Any other second-generation feature word uses the 4-20 mA layout, with flag byte 32 and five
  // words from offset 34.
  putList(kLoopBurstChannels, kLoopMaxChannels);
  c[kLoopBurstFlags] =
      on ? std::uint8_t(c[kLoopBurstFlags] | kBurstFlagBits) : std::uint8_t(c[kLoopBurstFlags] & ~0x08);
}

std::vector<std::uint16_t> BurstChannels(int generation, std::uint16_t featureWord,
                                         std::span<const std::uint8_t> c) {
  // Anything shorter than a full 128-byte configuration reads as no burst.
  if (c.size() < std::size_t(kImageSize)) return {};
  if (generation == 1) {
    if ((c[kGen1BurstFlags] & kBurstFlagBits) != kBurstFlagBits) return {};
    return WordsUpToZero(c, kGen1BurstChannels, kGen1MaxChannels);
  }
  if (UsesV2Layout(featureWord)) {
    if ((GetWord(c, kV2BurstMode) & kBurstModeMask) != kBurstModeMask) return {};
    return WordsUpToZero(c, kV2BurstChannels, kV2MaxChannels);
  }
  // A two-wire device whose mode bits are not exactly 0x0008 falls through to the 4-20 mA flag
  // byte below.
  if (UsesTwoWireLayout(featureWord) && (GetWord(c, kTwoWireBurstMode) & kBurstModeMask) == 0x0008)
    return WordsUpToZero(c, kV2BurstChannels, kV2MaxChannels);
  if ((c[kLoopBurstFlags] & kBurstFlagBits) != kBurstFlagBits) return {};
  return WordsUpToZero(c, kLoopBurstChannels, kLoopMaxChannels);
}

}  // namespace BrioProfiles

double BrioLiveValues::ShownTarget() const {
  // Emissivities are turned from thousandths into fractions, so 950 and 900 are passed as 0.95 and
  // 0.9, together with the internal temperature.
  if (!scene) return target;
  return EmissivityScene::ShownTemperature(sceneTemp, sceneEmissivity / 1000.0, emissivity / 1000.0,
                                           internal);
}
