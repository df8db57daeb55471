/*
 * Translates between the bit fields of second-generation Brio setup images and the list items and
 * limits of the setup dialogs. Most methods scan the constant BrioCode tables of
 * BrioSecondGenCodes in order, so the first matching entry decides, and they return nothing for an
 * item or code that no entry stands for. The two Encode methods write into the encoder's target
 * image and hand a row to KeepBits when none of its controls changed. The range helpers convert
 * Celsius bounds from the caps into the display unit.
 */
#include "setup_brio/brio_second_gen_codes.h"

#include <algorithm>
#include <cmath>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "setup_brio/brio_codec_helpers.h"

// The driver's DriverRangeLow and DriverRangeHigh become RangeLow and RangeHigh; every other field
// copies across under its own name.
TBrioSecondGenCaps TBrioSecondGenCaps::Of(const TBrioSetupImages& images) {
  TBrioSecondGenCaps caps;
  caps.HasExtendedIdentity = images.HasExtendedIdentity;
  caps.SupportsInputOff = images.SupportsInputOff;
  caps.HasTCKTable = images.HasTCKTable;
  caps.IsDuna2W2Mv2 = images.IsDuna2W2Mv2;
  caps.OutputModeMask = images.OutputModeMask;
  caps.RangeLow = images.DriverRangeLow;
  caps.RangeHigh = images.DriverRangeHigh;
  return caps;
}

// ---- Post processing -------------------------------------------------------

int BrioSecondGenCodes::HoldModeItem(std::uint8_t modeByte) {
  // Only bits under 0x87 count, so the fail-safe bits never affect the item; e.g. 0x8C masks to
  // 0x84, which matches no code, so it reads as item 0.
  const std::uint8_t bits = modeByte & kHoldModeMask;
  for (const BrioCode& code : kHoldModeCodes) {
    if (code.Code == bits) return code.Item;
  }
  return 0;
}

std::optional<std::uint8_t> BrioSecondGenCodes::HoldModeBits(int item) {
  // Item -1 matches the last entry and yields 0x00; any item outside -1 to 4 yields nothing.
  for (const BrioCode& code : kHoldModeCodes) {
    if (code.Item == item) return static_cast<std::uint8_t>(code.Code);
  }
  return std::nullopt;
}

// ---- Status LED ------------------------------------------------------------

std::optional<BrioSecondGenCodes::LedModeItems> BrioSecondGenCodes::LedModeOf(std::uint8_t ledByte) {
  // Codes 2 and 3 both give mode item 2 and differ only in the sighting item; e.g. 0x0B masks to
  // 3, giving mode 2 with sighting 1.
  switch (ledByte & kLedModeMask) {
    case 0:
      return LedModeItems{0, std::nullopt};
    case 1:
      return LedModeItems{1, std::nullopt};
    case 2:
      return LedModeItems{2, 0};
    case 3:
      return LedModeItems{2, 1};
    case 4:
      return LedModeItems{3, std::nullopt};
    case 5:
      return LedModeItems{4, std::nullopt};
    default:
      return std::nullopt;
  }
}

std::optional<std::uint8_t> BrioSecondGenCodes::LedModeBits(int modeItem, int sightingItem) {
  switch (modeItem) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      // Any sighting item other than 0, including -1, encodes as code 3.
      return sightingItem == 0 ? 2 : 3;
    case 3:
      return 4;
    case 4:
      return 5;
    default:
      return std::nullopt;
  }
}

// ---- Encode rules ----------------------------------------------------------

namespace {

using brio_codec_helpers::Name;

// The row's byte with the bits under its mask replaced by `bits`.
void WriteBits(const BrioFieldRow& row, const BrioImageSet& images, std::uint32_t bits) {
  // Bits outside row.Mask survive and bits of `bits` outside it are dropped; e.g. old 0x9C, mask
  // 0x18 and bits 0x08 give 0x8C.
  const auto old = static_cast<std::uint32_t>(BrioFieldCodec::ReadRaw(images, row));
  BrioFieldCodec::WriteRaw(images, row, (old & ~row.Mask) | (bits & row.Mask));
}

}  // namespace

void BrioSecondGenCodes::EncodeFailSafe(const BrioFieldRow& row, const BrioBaselineEncoder& encoder) {
  const SetupValues& values = encoder.Values();
  const auto unchanged = [&encoder](const char* name) { return encoder.Unchanged(Name(name)); };
  for (const char* name : {"cbFailsafe", "cbAmbFailSafe", "cbTargetFailSafe"}) {
    // If any of the three checkboxes is missing from the values, the row is not written at all.
    if (!values.Has(Name(name))) return;
  }
  if (unchanged("cbFailsafe") && unchanged("cbAmbFailSafe") && unchanged("cbTargetFailSafe")) {
    encoder.KeepBits(row);
    return;
  }
  std::uint32_t bits = 0;
  // Both fail-safe bits stay clear unless cbFailsafe is ticked, whatever the other two say; with
  // all three ticked the bits are 0x18.
  if (values.Mark(Name("cbFailsafe"))) {
    if (values.Mark(Name("cbAmbFailSafe"))) bits |= kHeadFailSafeBit;
    if (values.Mark(Name("cbTargetFailSafe"))) bits |= kTargetFailSafeBit;
  }
  WriteBits(row, encoder.Target(), bits);
}

void BrioSecondGenCodes::EncodeLedMode(const BrioFieldRow& row, const BrioBaselineEncoder& encoder) {
  const SetupValues& values = encoder.Values();
  if (!values.Has(Name("cbBlueLEDMode"))) return;
  const int mode = values.Index(Name("cbBlueLEDMode"));
  const int sighting = values.Index(Name("cbSightingMode"));
  // The sighting list counts as a change only while mode item 2 is selected; in any other mode, an
  // edited sighting alone still leaves the row to KeepBits.
  if (encoder.Unchanged(Name("cbBlueLEDMode")) && (mode != 2 || encoder.Unchanged(Name("cbSightingMode")))) {
    encoder.KeepBits(row);
    return;
  }
  // When LedModeBits returns nothing, such as for no selection (-1), the row is left as it is.
  if (const std::optional<std::uint8_t> bits = LedModeBits(mode, sighting)) WriteBits(row, encoder.Target(), *bits);
}

// ---- Alarm source ----------------------------------------------------------

int BrioSecondGenCodes::AlarmSourceItem(std::uint32_t twoBits) { return kAlarmSourceItems[twoBits & 3u]; }

std::optional<std::uint32_t> BrioSecondGenCodes::AlarmSourceBits(int item) {
  // kAlarmSourceValues inverts kAlarmSourceItems; e.g. item 1 gives 3, and AlarmSourceItem(3)
  // gives 1 again.
  if (item < 0 || item > 3) return std::nullopt;
  return kAlarmSourceValues[item];
}

// ---- Pin configuration -----------------------------------------------------

std::span<const BrioCode> BrioSecondGenCodes::Briov2InputModeCodes(bool supportsInputOff) {
  // The span views a static table, so it stays valid after the call returns.
  const std::span<const BrioCode> all(kBriov2InputModeCodes);
  // "not used" is the last entry.
  return supportsInputOff ? all : all.first(all.size() - 1);
}

// This gives 10 when "not used" is offered and 9 otherwise.
int BrioSecondGenCodes::Briov2InputModeCount(bool supportsInputOff) {
  return static_cast<int>(Briov2InputModeCodes(supportsInputOff).size());
}

// Both the table flag and bit 15 in the mask are needed; the default mask 0x0018 lacks bit 15.
bool BrioSecondGenCodes::OffersTckOutput(const TBrioSecondGenCaps& caps) {
  // A device that keeps bit 15 outside its mode mask could never leave the
  // thermocouple mode again once it was written.
  return caps.HasTCKTable && (caps.OutputModeMask & kTckOutputBit) != 0;
}

int BrioSecondGenCodes::Briov2OutputModeCount(const TBrioSecondGenCaps& caps) {
  // Item 5 (kOutTckItem) is the only item that drops out of the count.
  return OffersTckOutput(caps) ? 6 : 5;
}

std::optional<int> BrioSecondGenCodes::Briov2OutputModeItem(std::uint16_t word,
                                                            const TBrioSecondGenCaps& caps) {
  // Masking drops bit 15 on devices whose mask lacks it; e.g. with mask 0x0018, the word 0x8018
  // reads as 0x0018, which is burst (item 4).
  const std::uint16_t bits = word & caps.OutputModeMask;
  const int count = Briov2OutputModeCount(caps);
  for (const BrioCode& code : kBriov2OutputModeCodes) {
    // The first entry with these bits decides, so 0x0000 decodes as communication (item 3) and
    // never as online maintenance or -1. A matched item at or beyond the count, i.e. TC K when it
    // is not offered, gives nothing instead of searching on.
    if (code.Code == bits) {
      if (code.Item < count) return code.Item;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::uint16_t> BrioSecondGenCodes::Briov2OutputModeBits(int item,
                                                                      const TBrioSecondGenCaps& caps) {
  // The count check rejects TC K when it is not offered, while -1 passes and finds 0x0000; e.g.
  // item 5 with mask 0x8018 gives 0x8000.
  if (item >= Briov2OutputModeCount(caps)) return std::nullopt;
  for (const BrioCode& code : kBriov2OutputModeCodes) {
    if (code.Item == item) return static_cast<std::uint16_t>(code.Code & caps.OutputModeMask);
  }
  return std::nullopt;
}

// ---- Burst channels --------------------------------------------------------

std::span<const BrioCode> BrioSecondGenCodes::BurstCodes(bool extendedIdentity) {
  // The two tables differ only in items 7 to 9.
  if (extendedIdentity) return kBurstCodesExtendedIdentity;
  return kBurstCodes;
}

// ---- Hold and averaging time ------------------------------------------------

std::optional<std::int64_t> BrioSecondGenCodes::HoldTimeRaw(double seconds) {
  // NaN is caught first because std::min(NaN, 999.9) returns NaN; infinity clamps to 999.9 and
  // reaches RoundChecked as 9999.0.
  if (std::isnan(seconds)) return std::nullopt;
  return BrioFieldCodec::RoundChecked(std::min(seconds, 999.9) * 10.0);
}

QString BrioSecondGenCodes::AverageTimeText(std::uint16_t count) {
  // A count of 0 shows as 0.025; otherwise the count is multiplied by 0.025, so a count of 40
  // shows 1.000.
  return NumberText::FormatFixed(count > 0 ? count * kAverageTimeBase : kAverageTimeBase, 3);
}

std::optional<std::int64_t> BrioSecondGenCodes::AverageTimeCount(double seconds) {
  if (std::isnan(seconds)) return std::nullopt;
  // Anything below one step, negatives included, stores 0 without rounding.
  if (seconds < kAverageTimeBase) return 0;
  const std::optional<std::int64_t> count =
      BrioFieldCodec::RoundChecked(std::min(seconds, 999.95) / kAverageTimeBase);
  if (!count) return std::nullopt;
  // 999.95 / 0.025 is 39998, and this min caps the count there whatever RoundChecked returns for
  // the clamped value.
  return std::min<std::int64_t>(*count, 39998);
}

// ---- Range checks ----------------------------------------------------------

BrioCodecContext BrioSecondGenCodes::ContextOf(const TBrioSecondGenCaps& caps, bool fahrenheit) {
  BrioCodecContext context;
  context.Fahrenheit = fahrenheit;
  context.RangeLow = caps.RangeLow;
  context.RangeHigh = caps.RangeHigh;
  // The head bounds are fixed at -20 to 125 °C, unlike the target range, which comes from the
  // caps.
  context.HeadLow = -20.0f;
  context.HeadHigh = 125.0f;
  context.SinglePrecisionText = true;
  return context;
}

void BrioSecondGenCodes::TargetLimits(const BrioCodecContext& context, float& min, float& max) {
  min = SentinelUtils::CelsiusToUnit(context.Fahrenheit, context.RangeLow);
  max = SentinelUtils::CelsiusToUnit(context.Fahrenheit, context.RangeHigh);
}

void BrioSecondGenCodes::HeadLimits(const BrioCodecContext& context, float& min, float& max) {
  min = SentinelUtils::CelsiusToUnit(context.Fahrenheit, context.HeadLow);
  max = SentinelUtils::CelsiusToUnit(context.Fahrenheit, context.HeadHigh);
}

void BrioSecondGenCodes::HeadLowToTargetHigh(const BrioCodecContext& context, float& min, float& max) {
  min = SentinelUtils::CelsiusToUnit(context.Fahrenheit, context.HeadLow);
  max = SentinelUtils::CelsiusToUnit(context.Fahrenheit, context.RangeHigh);
}

void BrioSecondGenCodes::ZeroToTargetHigh(const BrioCodecContext& context, float& min, float& max) {
  min = 0.0f;
  max = SentinelUtils::CelsiusToUnit(context.Fahrenheit, context.RangeHigh);
}

void BrioSecondGenCodes::ZeroToTargetHighLess100(const BrioCodecContext& context, float& min, float& max) {
  min = 0.0f;
  // The 100 is subtracted after conversion and is itself not converted; with a range high of 1000
  // °C shown in Celsius, the bound is 900.
  max = SentinelUtils::CelsiusToUnit(context.Fahrenheit, context.RangeHigh) - 100.0f;
}

void BrioSecondGenCodes::OffsetLimits(const BrioCodecContext& context, float& min, float& max) {
  // The offset bounds go through the same conversion as temperatures.
  min = SentinelUtils::CelsiusToUnit(context.Fahrenheit, -1000.0f);
  max = SentinelUtils::CelsiusToUnit(context.Fahrenheit, 1000.0f);
}
