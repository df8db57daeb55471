/*
 * Maps the Kora configuration image to and from the setup dialog's control values through one
 * field table. Decode runs every row through BrioFieldCodec into a copy of the values, then sets
 * the averaging text and the LED mode lists itself. Encode first runs all checks. It then encodes
 * each row into a copy of the configuration image, skipping rows whose checks failed, and reports
 * the first error. RowFor adapts temperature and difference rows to high-resolution devices in
 * both directions, and ContextOf supplies the ranges the checks use.
 */
#include "setup_brio/kora_codec.h"

#include <array>
#include <cstring>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "setup_brio/brio_codec_helpers.h"
#include "setup_brio/briov2_setup_rules.h"

namespace {

using Codes = BrioSecondGenCodes;
using Width = BrioFieldWidth;
using brio_codec_helpers::Celsius;
using brio_codec_helpers::Is;
using brio_codec_helpers::kAmbientByte;
using brio_codec_helpers::kAmbientSourceCodes;
using brio_codec_helpers::kAverageOffset;
using brio_codec_helpers::Kelvin;
using brio_codec_helpers::kHoldByte;
using brio_codec_helpers::kInAlarmSourceCodes;
using brio_codec_helpers::kLedAlarmModeCodes;
using brio_codec_helpers::kLedAlarmSourceCodes;
using brio_codec_helpers::kOutAlarmSourceCodes;
using brio_codec_helpers::Masked;
using brio_codec_helpers::Name;
using brio_codec_helpers::PartA;

// ---- The field table -------------------------------------------------------

// A single bit that an item 1 sets and item 0 or no selection clears.
constexpr std::array<BrioCode, 3> SetForItemOne(std::uint32_t bit) {
  // The third entry pairs no selection (-1) with code 0, so an empty list clears the bit instead
  // of keeping it.
  return {BrioCode{0, 0}, BrioCode{bit, 1}, BrioCode{0, -1}};
}

constexpr auto kKoraAverageModeCodes = SetForItemOne(0x40);  // normal, smart
constexpr auto kOutModeCodes = SetForItemOne(0x0008);        // communication, burst
constexpr auto kMilliampModeCodes = SetForItemOne(0x0010);   // mA output, mA alarm output
constexpr auto kKoraInAlarmModeCodes = SetForItemOne(0x0020);
constexpr auto kKoraOutAlarmModeCodes = SetForItemOne(0x0100);

// HoldModeListClosed rewrites this byte directly, because no row of the table covers it.
constexpr int kHoldListByte = 40;  // no control's; the hold-mode list changes it
constexpr int kKoraLedByte = 74;
constexpr int kKoraPinWord = 78;
// The serial number is three bytes, stored high byte first, from this offset of the calibration
// image.
constexpr int kSerialOffset = 2;

// These are the bounds of every milliampere check, in milliamperes.
constexpr float kMilliampMin = 4.0f;
constexpr float kMilliampMax = 21.0f;

// Every pin-word row shares the 16-bit word at offset 78 and owns only the bits of its mask within
// it.
constexpr BrioFieldRow KoraWordList(const char* name, std::uint32_t mask, std::span<const BrioCode> codes) {
  return BrioRow::List(name, kKoraPinWord, Width::U16, mask, codes, kBrioKeepItem);
}
constexpr BrioFieldRow KoraWordBit(const char* name, std::uint32_t mask) {
  return BrioRow::Bit(name, kKoraPinWord, mask, Width::U16);
}
// A current in tenths of a milliampere, one byte.
constexpr BrioFieldRow Milliamps(const char* name, int offset, const char* caption) {
  // Scale 10 with one decimal stores 20.0 mA as raw 200. One byte ends at 255, which is 25.5 mA.
  return BrioRow::Sized(BrioRow::Scaled(name, offset, 10.0, 1, caption), Width::U8);
}
constexpr BrioFieldRow CheckedMilliamps(const char* name, int offset, const char* caption, int order) {
  return PartA(BrioRow::Checked(Milliamps(name, offset, caption), order, 1.0, kMilliampMin, kMilliampMax));
}
// Channel n uses the 16-bit word at 42 + 2n: channel 0 at 42, channel 7 at 56.
constexpr BrioFieldRow KoraBurst(const char* name, int channel) {
  return BrioRow::List(name, 42 + 2 * channel, Width::U16, 0, Codes::KoraBurstCodes(), 0);
}

// Several rows share one byte or word (38, 74, 78), each owning the bits of its mask. cbFailsafe's
// mask is the union of the two single fail-safe bits of the two rows after it.
constexpr BrioFieldRow kKoraTable[] = {
    // The 23 checks, in their order. All but the sighting support's two are
    // stored only when every check passed; those two when their own passes.
    PartA(
        BrioRow::Checked(BrioRow::Scaled("eEmiss", 0, 1000.0, 3, "Emissivity"), 1, 1000.0, 100.0f, 1100.0f)),
    PartA(BrioRow::Checked(BrioRow::Scaled("eTrans", 2, 1000.0, 3, "Transmission"), 2, 1000.0, 100.0f,
                           1100.0f)),
    PartA(BrioRow::Checked(
        BrioRow::Rule("eAvg", SetupValueKind::Text, kAverageOffset, Width::U16, "Average time"), 3, 1.0, 0.0f,
        Codes::kTimeMax)),
    PartA(BrioRow::CheckedWithin(BrioRow::Difference("eAvgSmartHysterese", 94, 0.0, "avg. smart hysterese"),
                                 4, 10.0, Codes::ZeroToTargetHigh)),
    PartA(
        BrioRow::Checked(BrioRow::Scaled("eGain", 24, 32768.0, 3, "gen. Gain"), 5, 32768.0, 0.0f, 65535.0f)),
    PartA(BrioRow::CheckedWithin(BrioRow::Difference("eOffs", 26, 1000.0, "gen. Offset"), 6, 10.0,
                                 Codes::OffsetLimits)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eFixAmb", 28, "fixed ambient Temp"), 7, 1.0,
                                 Codes::HeadLowToTargetHigh)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eAmbFsTmin", 62, "failsafe Headtemp. min."), 8, 1.0,
                                 Codes::HeadLimits)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eAmbFsTmax", 64, "failsafe Headtemp. max."), 9, 1.0,
                                 Codes::HeadLimits)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eTargetFsTmin", 68, "failsafe Objecttemp. min."), 10,
                                 1.0, Codes::TargetLimits)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eTargetFsTmax", 70, "failsafe Objecttemp. max."), 11,
                                 1.0, Codes::TargetLimits)),
    CheckedMilliamps("eAmbFsmAmin", 66, "failsafe Head mA min.", 12),
    CheckedMilliamps("eAmbFsmAmax", 67, "failsafe Head mA max.", 13),
    CheckedMilliamps("eTargetFsmAmin", 72, "failsafe Object mA min.", 14),
    CheckedMilliamps("eTargetFsmAmax", 73, "failsafe Object mA max.", 15),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eInAlarmTempTarget", 16, "input alarm value"), 16, 1.0,
                                 Codes::TargetLimits)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eInAlarmTempHead", 18, "input alarm value"), 17, 1.0,
                                 Codes::HeadLimits)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eOutAlarmTempTarget", 20, "output alarm value"), 18,
                                 1.0, Codes::TargetLimits)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eOutAlarmTempHead", 22, "output alarm value"), 19, 1.0,
                                 Codes::HeadLimits)),
    CheckedMilliamps("eAlarmMAmin", 96, "output alarm mA min value", 20),
    CheckedMilliamps("eAlarmMAmax", 97, "output alarm mA max value", 21),
    BrioRow::CheckedWithin(BrioRow::Difference("eAimingHysterese", 90, 0.0, "aiming hysterese"), 22, 1.0,
                           Codes::ZeroToTargetHighLess100),
    BrioRow::Checked(BrioRow::Scaled("eAimingresetTime", 92, 10.0, 1, "aiming reset time"), 23, 1.0, 0.0f,
                     Codes::kTimeMax),

    // Unchecked numbers: refused (and left as stored) when they are no
    // number or do not fit their field.
    BrioRow::ByRule(BrioRow::Scaled("eHTime", 6, 10.0, 1, "hold time")),
    BrioRow::Temperature("eHSchwelle", 8, "adv. hold threshold"),
    BrioRow::Difference("eHHysterese", 10, 0.0, "adv. hold hysterese"),
    BrioRow::Temperature("eBlueLEDalarmTempTarget", 12, "LED alarm value"),
    BrioRow::Temperature("eBlueLEDalarmTempHead", 14, "LED alarm value"),
    BrioRow::Temperature("eTmin", 58, "output Temp min"),
    BrioRow::Temperature("eTmax", 60, "output Temp max"),
    BrioRow::Temperature("eLED_Percent_Tmin", 80, "LED percent of range Temp 0%"),
    BrioRow::Temperature("eLED_Percent_Tmax", 82, "LED percent of range Temp 100%"),
    BrioRow::Temperature("eMVin_Percent_Tmin", 84, "input percent Temp min"),
    BrioRow::Temperature("eMVin_Percent_Tmax", 86, "input percent Temp max"),
    Milliamps("eMAmin", 88, "output mA min"),
    Milliamps("eMAmax", 89, "output mA max"),

    // Post processing and fail-safe bits (byte 38), averaging (39), ambient
    // source (41).
    BrioRow::List("cbHoldMode", kHoldByte, Width::U8, Codes::kHoldModeMask, Codes::kHoldModeCodes, 0),
    PartA(BrioRow::ByRule(
        BrioRow::Bit("cbFailsafe", kHoldByte, Codes::kHeadFailSafeBit | Codes::kTargetFailSafeBit))),
    PartA(BrioRow::ByRule(BrioRow::Bit("cbAmbFailSafe", kHoldByte, Codes::kHeadFailSafeBit))),
    PartA(BrioRow::ByRule(BrioRow::Bit("cbTargetFailSafe", kHoldByte, Codes::kTargetFailSafeBit))),
    BrioRow::List("cbAvgMode", 39, Width::U8, 0x40, kKoraAverageModeCodes, kBrioKeepItem),
    BrioRow::List("cbAmb_Src", kAmbientByte, Width::U8, 0x0F, kAmbientSourceCodes, kBrioKeepItem),
    KoraBurst("cbBurst1", 0),
    KoraBurst("cbBurst2", 1),
    KoraBurst("cbBurst3", 2),
    KoraBurst("cbBurst4", 3),
    KoraBurst("cbBurst5", 4),
    KoraBurst("cbBurst6", 5),
    KoraBurst("cbBurst7", 6),
    KoraBurst("cbBurst8", 7),

    // Status LED (byte 74).
    Masked(
        BrioRow::Rule("cbBlueLEDMode", SetupValueKind::ListIndex, kKoraLedByte, Width::U8, "cbBlueLEDMode"),
        Codes::kLedModeMask),
    Masked(
        BrioRow::Rule("cbSightingMode", SetupValueKind::ListIndex, kKoraLedByte, Width::U8, "cbSightingMode"),
        Codes::kLedModeMask),
    BrioRow::List("cbBlueLEDalarmMode", kKoraLedByte, Width::U8, Codes::kLedAlarmModeBit, kLedAlarmModeCodes,
                  kBrioKeepItem),
    BrioRow::List("cbBlueLEDalarmSource", kKoraLedByte, Width::U8, 0x30, kLedAlarmSourceCodes, kBrioKeepItem),
    BrioRow::Bit("cbAL1DiffMode", kKoraLedByte, Codes::kLedDifferenceModeBit),

    // The pin configuration word (78).
    KoraWordList("cbInMode", Codes::kInputModeMask, Codes::kKoraInputModeCodes),
    KoraWordList("cbOutMode", 0x0008, kOutModeCodes),
    KoraWordList("cbMAmode", 0x0010, kMilliampModeCodes),
    KoraWordList("cbInAlarmMode", 0x0020, kKoraInAlarmModeCodes),
    KoraWordList("cbInAlarmSource", 0x00C0, kInAlarmSourceCodes),
    KoraWordList("cbOutAlarmMode", 0x0100, kKoraOutAlarmModeCodes),
    KoraWordList("cbOutAlarmSource", 0x0600, kOutAlarmSourceCodes),
    KoraWordBit("cbAL2DiffMode", 0x0800),
    KoraWordBit("cbAL3DiffMode", 0x1000),
    KoraWordBit("cbIndicationAtAlarm", 0x4000),
};

// ---- Encode ----------------------------------------------------------------

// One encode: the values, what the device held (when known), the image.
class KoraEncoder {
 public:
  // device_ is a copy of the baseline's configuration image, or of the output image as it is now
  // when there is no baseline. Only the configuration slot of each image set is filled; the other
  // three stay null.
  KoraEncoder(const SetupValues& values, const KoraBaseline* baseline, const BrioCodecContext& context,
              BrioConfigImage& out)
      : device_(baseline ? baseline->Images.Config : out),
        encoder_(values, baseline ? &baseline->Values : nullptr,
                 BrioImageSet{&device_, nullptr, nullptr, nullptr}, context,
                 BrioImageSet{&out, nullptr, nullptr, nullptr}) {}

  // eAvg and eHTime convert their numbers to raw counts with their own functions. The fail-safe
  // and LED-mode rows are encoded as groups with their partner rows and report no error from here.
  std::optional<BrioFieldError> Field(const BrioFieldRow& row) {
    if (Is(row, "eAvg")) return Number(row, &Codes::AverageTimeCount);
    if (Is(row, "eHTime")) return Number(row, &Codes::HoldTimeRaw);
    if (Is(row, "cbFailsafe")) {
      Codes::EncodeFailSafe(row, encoder_);
      return std::nullopt;
    }
    if (Is(row, "cbBlueLEDMode")) {
      Codes::EncodeLedMode(row, encoder_);
      return std::nullopt;
    }
    // cbAmbFailSafe, cbTargetFailSafe and cbSightingMode go with their group;
    // the other rule rows are the model's own.
    return encoder_.Row(row);
  }

 private:
  // rawOf turns the typed number into the field's raw value; the base encoder applies it.
  std::optional<BrioFieldError> Number(const BrioFieldRow& row,
                                       std::optional<std::int64_t> (*rawOf)(double)) {
    return encoder_.Number(row, rawOf);
  }

  // device_ is declared before encoder_, so it is built first and encoder_ can take its address.
  // Reordering these members would hand encoder_ an unbuilt image.
  BrioConfigImage device_;  // what the device held (the image itself without a baseline)
  const BrioBaselineEncoder encoder_;
};

}  // namespace

// ---- TKoraCaps ----------------------------------------------------------------

TKoraCaps TKoraCaps::Of(const TBrioSetupImages& images) {
  // All fields start from the struct's defaults, so the head range stays -20..125 unless set
  // below.
  TKoraCaps caps;
  caps.Base = TBrioSecondGenCaps::Of(images);
  caps.HighResolution = images.IsHighResolution;
  caps.NewLayout = images.IsDuna2W2Mv2;
  // The driver's second range gives the head range only on devices with the extended identity.
  if (images.HasExtendedIdentity) {
    caps.HeadLow = images.DriverRange2Low;
    caps.HeadHigh = images.DriverRange2High;
  }
  return caps;
}

// ---- KoraCodec ----------------------------------------------------------------

BrioFieldTable KoraCodec::Table() { return kKoraTable; }

BrioFieldRow KoraCodec::RowFor(const BrioFieldRow& row, const TKoraCaps& caps) {
  // A device without high resolution uses the table's tenths rows unchanged.
  if (!caps.HighResolution) return row;
  BrioFieldRow r = row;
  // Hundredths above -100 °C: 23.0 °C is stored as 23 × 100 + 10000 = 12300, and a 16-bit word
  // reaches at most (65535 − 10000) / 100 = 555.35 °C.
  if (r.Coding == BrioCoding::Temperature) {
    r.RawPerUnit = 100.0;
    r.RawBias = 10000.0;
    r.Hundredths = true;
  } else if (r.Coding == BrioCoding::Difference) {
    r.RawPerUnit = 100.0;
    r.RawBias *= 10.0;  // the offset's raw zero: 1000 becomes 10000
  }
  return r;
}

BrioCodecContext KoraCodec::ContextOf(const TKoraCaps& caps, bool fahrenheit) {
  // The head range replaces whatever the second-generation context set for it.
  BrioCodecContext context = BrioSecondGenCodes::ContextOf(caps.Base, fahrenheit);
  context.HeadLow = caps.HeadLow;
  context.HeadHigh = caps.HeadHigh;
  return context;
}

void KoraCodec::HoldModeListClosed(KoraImages& images) {
  // The same byte and rule as the Briov2 models'.
  std::uint8_t& b = images.Config.Data[kHoldListByte];
  // The byte is changed in place in the caller's configuration image; the other images are not
  // touched.
  b = TBriov2SetupRules::HoldModeCloseUp(b);
}

std::uint32_t KoraCodec::SerialNumber(const KoraImages& images) {
  const auto& d = images.Calibration.Data;
  // For example, bytes 0x01, 0x02 and 0x03 give 0x010203, which is 66051.
  return (static_cast<std::uint32_t>(d[kSerialOffset]) << 16) |
         (static_cast<std::uint32_t>(d[kSerialOffset + 1]) << 8) | d[kSerialOffset + 2];
}

void KoraCodec::Decode(const KoraImages& images, const TKoraCaps& caps, bool fahrenheit,
                       SetupValues& values) {
  // Decoding reads a copy, so the caller's images are never changed here.
  BrioConfigImage config = images.Config;
  const BrioImageSet set{&config, nullptr, nullptr, nullptr};
  const BrioCodecContext context = ContextOf(caps, fahrenheit);

  // The copy starts from the caller's values, so a row that decodes to nothing keeps the value
  // held before. The caller's values change only at the end.
  SetupValues decoded = values;
  for (const BrioFieldRow& row : kKoraTable)
    BrioFieldCodec::DecodeRow(RowFor(row, caps), set, context, decoded);

  // The averaging text from the rows is replaced by the text for the raw count at the averaging
  // offset.
  decoded.SetText(Name("eAvg"), AverageTimeText(config.WordAt(kAverageOffset)));
  // When the LED byte yields no mode, both LED lists keep their earlier values. The sighting list
  // is set only when a sighting item came back.
  if (const auto led = BrioSecondGenCodes::LedModeOf(config.Data[kKoraLedByte])) {
    decoded.SetIndex(Name("cbBlueLEDMode"), led->Mode);
    if (led->Sighting) decoded.SetIndex(Name("cbSightingMode"), *led->Sighting);
  }
  values = decoded;
}

std::optional<BrioFieldError> KoraCodec::Encode(const SetupValues& values, const KoraBaseline* baseline,
                                                const TKoraCaps& caps, bool fahrenheit, KoraImages& images) {
  // With the baseline's values, the checks can pass over fields that still equal them.
  const BrioCodecContext context = ContextOf(caps, fahrenheit);
  const SetupValues* unchanged = baseline ? &baseline->Values : nullptr;
  std::optional<BrioFieldError> result = BrioFieldCodec::RunChecks(kKoraTable, values, context, unchanged);
  // The first check that failed, if any, stays the reported result throughout.
  const bool allPassed = !result;

  // The rows are encoded into a copy, and only its data is written back at the end.
  BrioConfigImage out = images.Config;
  KoraEncoder encoder(values, baseline, context, out);
  for (const BrioFieldRow& row : kKoraTable) {
    // After any failed check, rows that need all checks keep their stored bits.
    if (row.NeedsAllChecks && !allPassed) continue;
    // A checked field stored always is stored only when its own check passes.
    if (row.Check.Order > 0 && !row.NeedsAllChecks &&
        BrioFieldCodec::RunChecks(BrioFieldTable(&row, 1), values, context, unchanged)) {
      continue;
    }
    // The row is adapted here as in Decode, so a high-resolution device gets hundredths.
    std::optional<BrioFieldError> error = encoder.Field(RowFor(row, caps));
    // An earlier check failure or field error is not replaced by a later one.
    if (error && !result) result = error;
  }
  // The ambient source byte's high nibble is always written as 2.
  std::uint8_t& ambient = out.Data[kAmbientByte];
  // The low nibble, the ambient source, stays: 0x53 becomes 0x23.
  ambient = static_cast<std::uint8_t>((ambient & 0x0F) | 0x20);

  // Only the bytes are copied back; Loaded and both calibration images stay as they were.
  images.Config.Data = out.Data;
  return result;
}

SetupValues KoraCodec::FactoryDefaults(const TKoraCaps& caps, bool fahrenheit) {
  const bool F = fahrenheit;
  // The new layout takes several defaults from the device's measuring range instead of fixed
  // temperatures.
  const bool newLayout = caps.NewLayout;
  const float low = caps.Base.RangeLow;
  const float high = caps.Base.RangeHigh;
  SetupValues v;
  const auto text = [&v](const char* name, const QString& t) { v.SetText(Name(name), t); };
  const auto index = [&v](const char* name, int item) { v.SetIndex(Name(name), item); };
  const auto mark = [&v](const char* name, bool m) { v.SetMark(Name(name), m); };
  // Literal texts such as "4" have no decimal separator, so they hold for every separator setting.
  const auto literal = [&text](const char* name, const char* t) { text(name, QString::fromLatin1(t)); };
  // Texts typed with a decimal point follow the program's separator.
  const auto fixed = [&text](const char* name, double value, int decimals) {
    text(name, NumberText::FormatFixed(value, decimals));
  };

  fixed("eTrans", 1.0, 3);
  fixed("eAvg", 0.3, 1);
  fixed("eEmiss", 0.95, 3);
  text("eAvgSmartHysterese", Kelvin(2.0, F));
  index("cbAvgMode", 1);
  index("cbAmb_Src", 0);
  text("eFixAmb", Celsius(23.0, F));
  mark("cbFailsafe", false);
  mark("cbAmbFailSafe", false);
  mark("cbTargetFailSafe", false);
  text("eAmbFsTmin", Celsius(0.0, F));
  // This is 75 °C only for a new-layout high-resolution device and 80 °C otherwise.
  text("eAmbFsTmax", Celsius(newLayout && caps.HighResolution ? 75.0 : 80.0, F));
  literal("eAmbFsmAmin", "4");
  literal("eAmbFsmAmax", "20");
  text("eTargetFsTmin", newLayout ? Celsius(low, F) : Celsius(0.0, F));
  text("eTargetFsTmax", newLayout ? Celsius(high, F) : Celsius(1000.0, F));
  literal("eTargetFsmAmin", "4");
  literal("eTargetFsmAmax", "20");
  index("cbOutMode", 0);
  // Burst channels 1 to 3 default to items 1, 2 and 6, and channels 4 to 8 to item 0.
  const int bursts[8] = {1, 2, 6, 0, 0, 0, 0, 0};
  const char* const burstNames[8] = {"cbBurst1", "cbBurst2", "cbBurst3", "cbBurst4",
                                     "cbBurst5", "cbBurst6", "cbBurst7", "cbBurst8"};
  for (int i = 0; i < 8; ++i) index(burstNames[i], bursts[i]);
  text("eTmin", newLayout ? Celsius(low, F) : Celsius(0.0, F));
  text("eTmax", newLayout ? Celsius(high, F) : Celsius(350.0, F));
  literal("eMAmin", "4");
  literal("eMAmax", "20");
  index("cbBlueLEDalarmSource", 0);
  index("cbBlueLEDalarmMode", -1);  // its list has two items; the default names a third
  text("eBlueLEDalarmTempTarget", Celsius(100.0, F));
  index("cbBlueLEDMode", 3);
  // The new layout's 700 degrees lie beyond what a hundredths word holds
  // (555.35): there the threshold is the range's high end.
  double threshold = newLayout ? 700.0 : 200.0;
  // For a new-layout high-resolution device with a range high of 500, the threshold of 700 becomes
  // 500. The old layout's 200 is lowered only when the range ends below it.
  if (caps.HighResolution && threshold > high) threshold = high;
  text("eHSchwelle", Celsius(threshold, F));
  text("eBlueLEDalarmTempHead", Celsius(70.0, F));
  index("cbHoldMode", 0);
  fixed("eHTime", 0.0, 1);
  text("eHHysterese", Kelvin(10.0, F));
  fixed("eGain", 1.0, 3);
  fixed("eOffs", 0.0, 1);
  text("eAimingHysterese", Kelvin(2.0, F));
  fixed("eAimingresetTime", 10.0, 1);
  index("cbInMode", 4);
  text("eMVin_Percent_Tmin", newLayout ? Celsius(low, F) : Celsius(0.0, F));
  text("eMVin_Percent_Tmax", newLayout ? Celsius(high, F) : Celsius(100.0, F));
  text("eLED_Percent_Tmin", newLayout ? Celsius(low, F) : Celsius(0.0, F));
  text("eLED_Percent_Tmax", newLayout ? Celsius(high, F) : Celsius(100.0, F));
  // Set twice by the defaults ("4.0", "20.0" first); the last values stand.
  literal("eAlarmMAmin", "4");
  literal("eAlarmMAmax", "20");
  // The new layout raises both alarm levels for the target to 500.
  text("eInAlarmTempTarget", Celsius(newLayout ? 500.0 : 50.0, F));
  text("eInAlarmTempHead", Celsius(60.0, F));
  index("cbInAlarmSource", 0);
  index("cbInAlarmMode", 0);
  mark("cbAL2DiffMode", false);
  mark("cbIndicationAtAlarm", false);
  text("eOutAlarmTempTarget", Celsius(newLayout ? 500.0 : 100.0, F));
  text("eOutAlarmTempHead", Celsius(80.0, F));
  mark("cbAL3DiffMode", false);
  return v;
}
