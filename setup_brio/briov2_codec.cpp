/*
 * Maps the second-generation setup dialog's values to and from a configuration image and an
 * extended image through the field table kBriov2Table. Decode runs every row through
 * BrioFieldCodec, with code tables fitted to the device's capabilities by RowFor, and then
 * overwrites the fields that need rules: average time, LED and sighting mode, and output mode.
 * Encode first runs the table's checks and skips the NeedsAllChecks rows unless all checks passed.
 * Every other row goes through Encoder, which sends rule rows to its own handlers and the rest to
 * BrioBaselineEncoder; the first error wins. FactoryDefaults builds the values a fresh device
 * shows.
 */
#include "setup_brio/briov2_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "setup_brio/brio_codec_helpers.h"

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

constexpr BrioCode kAverageModeCodes[] = {{0x00, 0}, {0x40, 1}};  // normal, smart
// The list order runs opposite to the bit: bit 0x20 set is item 0 and bit 0x20 clear is item 1.
constexpr BrioCode kMatTabPowerCodes[] = {{0x20, 0}, {0x00, 1}};  // 0-5 V, 0-10 V
// Each alarm mode uses one bit of the pin word. The bit passed here must equal the mask its
// WordList row gets below (0x0020 and 0x0100), or the codes would fall outside the field.
constexpr auto kInAlarmModeCodes = Codes::OpenClosedCodesAt(0x0020);
constexpr auto kOutAlarmModeCodes = Codes::OpenClosedCodesAt(0x0100);

// The item a mode list shows for a code no item stands for: none. The
// field then keeps its bits until the user chooses an item.
constexpr int kNoSelection = -1;

// These are byte offsets into the configuration image, except kOnlineMaintenanceByte, which is an
// offset into the extended image. kPinWord is read as a 16-bit word.
constexpr int kLedByte = 78;
constexpr int kPinWord = 82;
constexpr int kOnlineMaintenanceByte = 65;  // extended image

// Rows not wrapped by Ext address the configuration image.
constexpr BrioFieldRow Ext(BrioFieldRow r) { return BrioRow::InImage(r, BrioImageId::Extended); }
// Every pin-word list reads and writes only the bits under `mask` at offset 82. cbInMode is the
// one row here that passes kNoSelection instead of the default.
constexpr BrioFieldRow WordList(const char* name, std::uint32_t mask, std::span<const BrioCode> codes,
                                int unknownItem = kBrioKeepItem) {
  return BrioRow::List(name, kPinWord, Width::U16, mask, codes, unknownItem);
}
// A single flag bit inside the 16-bit pin word.
constexpr BrioFieldRow WordBit(const char* name, std::uint32_t mask) {
  return BrioRow::Bit(name, kPinWord, mask, Width::U16);
}
// The scale is 1.0 with no decimals, so the raw value is the millivolt number itself: an entry of
// 10000 is stored as 10000.
constexpr BrioFieldRow Millivolts(const char* name, int offset, const char* caption) {
  return BrioRow::Scaled(name, offset, 1.0, 0, caption);
}
// Each of the eight channels takes one 16-bit word from offset 42 on, so channel 3 sits at 48 and
// channel 7 at 56. kBurstCodes is the table RowFor replaces with the capability-dependent one,
// matching it by its data pointer.
constexpr BrioFieldRow Burst(const char* name, int channel) {
  return BrioRow::List(name, 42 + 2 * channel, Width::U16, 0, Codes::kBurstCodes, 0);
}
// Material table row r: emissivity, alarm temperature (tenths of a degree
// Celsius above -100, never converted) and the flag word (bit 0 difference
// mode), six bytes a row.
constexpr BrioFieldRow MatEmissivity(const char* name, int r, const char* caption) {
  // Row r puts its emissivity at byte 6r of the extended image. For r = 3 that is byte 18, and an
  // emissivity of 0.95 is stored as 950.
  return BrioRow::AsSpin(Ext(BrioRow::Scaled(name, 6 * r, 1000.0, 3, caption)));
}
constexpr BrioFieldRow MatAlarm(const char* name, int r, const char* caption) {
  // The alarm sits at byte 6r + 2. By the rule above, 40.0 °C is 140 degrees above -100, which is
  // 1400 tenths.
  return BrioRow::AsSpin(Ext(BrioRow::Biased(BrioRow::Scaled(name, 6 * r + 2, 10.0, 1, caption), 1000.0)));
}
// The bit sits at byte 6r + 4, so row 9's flag is bit 0 of byte 58.
constexpr BrioFieldRow MatDifference(const char* name, int r) {
  return Ext(BrioRow::Bit(name, 6 * r + 4, 0x01));
}
// A one-byte field of the extended image shown as a spin box. At 10 raw per unit, one byte holds
// 0.0 to 25.5.
constexpr BrioFieldRow ExtByteSpin(const char* name, int offset, double rawPerUnit, int decimals,
                                   const char* caption) {
  return BrioRow::AsSpin(
      Ext(BrioRow::Sized(BrioRow::Scaled(name, offset, rawPerUnit, decimals, caption), Width::U8)));
}

// Order matters, because Encode writes the rows in this order. Rows that share the hold byte, the
// LED byte or the pin word each see the bits the earlier rows wrote there. The cbOutMode rule
// reads the pin word only after the alarm rows have set it. Each checked row's number argument is
// its check number, 1 to 27, and FindRow looks rows up by their first argument.
constexpr BrioFieldRow kBriov2Table[] = {
    // The 27 checks, in their order. Most of them are stored only when all
    // passed; the sighting support's two are stored always.
    PartA(
        BrioRow::Checked(BrioRow::Scaled("eEmiss", 0, 1000.0, 3, "Emissivity"), 1, 1000.0, 100.0f, 1100.0f)),
    PartA(BrioRow::Checked(BrioRow::Scaled("eTrans", 2, 1000.0, 3, "Transmission"), 2, 1000.0, 100.0f,
                           1100.0f)),
    PartA(BrioRow::Checked(
        BrioRow::Rule("eAvg", SetupValueKind::Text, kAverageOffset, Width::U16, "Average time"), 3, 1.0, 0.0f,
        Codes::kTimeMax)),
    PartA(BrioRow::CheckedWithin(BrioRow::Difference("eAvgSmartHysterese", 100, 0.0, "avg. smart hysterese"),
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
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eTargetFsTmin", 70, "failsafe Objecttemp. min."), 10,
                                 1.0, Codes::TargetLimits)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eTargetFsTmax", 72, "failsafe Objecttemp. max."), 11,
                                 1.0, Codes::TargetLimits)),
    PartA(BrioRow::Checked(Millivolts("eAmbFsmVmin", 66, "failsafe Head mV min."), 12, 1.0, 0.0f, 11000.0f)),
    PartA(BrioRow::Checked(Millivolts("eAmbFsmVmax", 68, "failsafe Head mV max."), 13, 1.0, 0.0f, 11000.0f)),
    PartA(BrioRow::Checked(Millivolts("eTargetFsmVmin", 74, "failsafe Object mV min."), 14, 1.0, 0.0f,
                           11000.0f)),
    PartA(BrioRow::Checked(Millivolts("eTargetFsmVmax", 76, "failsafe Object mV max."), 15, 1.0, 0.0f,
                           11000.0f)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eInAlarmTempTarget", 16, "input alarm value"), 16, 1.0,
                                 Codes::TargetLimits)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eInAlarmTempHead", 18, "input alarm value"), 17, 1.0,
                                 Codes::HeadLimits)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eOutAlarmTempTarget", 20, "output alarm value"), 18,
                                 1.0, Codes::TargetLimits)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eOutAlarmTempHead", 22, "output alarm value"), 19, 1.0,
                                 Codes::HeadLimits)),
    PartA(BrioRow::Checked(
        Ext(BrioRow::Sized(BrioRow::Scaled("eAlarmMVmin", 76, 10.0, 1, "output alarm mV min value"),
                           Width::U8)),
        20, 1.0, 0.0f, 11.0f)),
    PartA(BrioRow::Checked(
        Ext(BrioRow::Sized(BrioRow::Scaled("eAlarmMVmax", 77, 10.0, 1, "output alarm mV max value"),
                           Width::U8)),
        21, 1.0, 0.0f, 11.0f)),
    PartA(BrioRow::Checked(BrioRow::Scaled("eEmissAt0V", 84, 1000.0, 3, "input ext. emissivity @ 0V"), 22,
                           1000.0, 100.0f, 1100.0f)),
    PartA(BrioRow::Checked(BrioRow::Scaled("eEmissAt10V", 86, 1000.0, 3, "input ext. emissivity @ 10V"), 23,
                           1000.0, 100.0f, 1100.0f)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eAmbientAt0V", 88, "mV in , ext. ambient Tmin"), 24,
                                 1.0, Codes::TargetLimits)),
    PartA(BrioRow::CheckedWithin(BrioRow::Temperature("eAmbientAt10V", 90, "mV in , ext. ambient Tmax"), 25,
                                 1.0, Codes::TargetLimits)),
    BrioRow::CheckedWithin(BrioRow::Difference("eAimingHysterese", 96, 0.0, "aiming hysterese"), 26, 1.0,
                           Codes::ZeroToTargetHighLess100),
    BrioRow::Checked(BrioRow::Scaled("eAimingresetTime", 98, 10.0, 1, "aiming reset time"), 27, 1.0, 0.0f,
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
    Millivolts("eMVmin", 92, "output mV min"),
    Millivolts("eMVmax", 94, "output mV max"),
    Ext(BrioRow::Temperature("eLED_Percent_Tmin", 68, "LED percent of range Temp 0%")),
    Ext(BrioRow::Temperature("eLED_Percent_Tmax", 70, "LED percent of range Temp 100%")),
    Ext(BrioRow::Temperature("eMVin_Percent_Tmin", 72, "input percent Temp min")),
    Ext(BrioRow::Temperature("eMVin_Percent_Tmax", 74, "input percent Temp max")),

    // Post processing and fail-safe bits (byte 38).
    BrioRow::List("cbHoldMode", kHoldByte, Width::U8, Codes::kHoldModeMask, Codes::kHoldModeCodes,
                  kNoSelection),
    PartA(BrioRow::ByRule(
        BrioRow::Bit("cbFailsafe", kHoldByte, Codes::kHeadFailSafeBit | Codes::kTargetFailSafeBit))),
    PartA(BrioRow::ByRule(BrioRow::Bit("cbAmbFailSafe", kHoldByte, Codes::kHeadFailSafeBit))),
    PartA(BrioRow::ByRule(BrioRow::Bit("cbTargetFailSafe", kHoldByte, Codes::kTargetFailSafeBit))),
    BrioRow::List("cbAvgMode", 39, Width::U8, 0x40, kAverageModeCodes, kBrioKeepItem),
    BrioRow::Bit("cbMaterialTable", 40, 0x80),
    BrioRow::List("rgMatTabPower", 40, Width::U8, 0x20, kMatTabPowerCodes, kBrioKeepItem),
    BrioRow::List("cbAmb_Src", kAmbientByte, Width::U8, 0x0F, kAmbientSourceCodes, kNoSelection),
    Burst("cbBurst1", 0),
    Burst("cbBurst2", 1),
    Burst("cbBurst3", 2),
    Burst("cbBurst4", 3),
    Burst("cbBurst5", 4),
    Burst("cbBurst6", 5),
    Burst("cbBurst7", 6),
    Burst("cbBurst8", 7),

    // Status LED (byte 78).
    Masked(BrioRow::Rule("cbBlueLEDMode", SetupValueKind::ListIndex, kLedByte, Width::U8, "cbBlueLEDMode"),
           Codes::kLedModeMask),
    Masked(BrioRow::Rule("cbSightingMode", SetupValueKind::ListIndex, kLedByte, Width::U8, "cbSightingMode"),
           Codes::kLedModeMask),
    BrioRow::List("cbBlueLEDalarmMode", kLedByte, Width::U8, Codes::kLedAlarmModeBit, kLedAlarmModeCodes,
                  kBrioKeepItem),
    BrioRow::List("cbBlueLEDalarmSource", kLedByte, Width::U8, 0x30, kLedAlarmSourceCodes, kBrioKeepItem),
    BrioRow::Bit("cbAL1DiffMode", kLedByte, Codes::kLedDifferenceModeBit),

    // The pin configuration word (82).
    WordList("cbInMode", Codes::kInputModeMask, Codes::kBriov2InputModeCodes, kNoSelection),
    WordList("cbInAlarmMode", 0x0020, kInAlarmModeCodes),
    WordList("cbInAlarmSource", 0x00C0, kInAlarmSourceCodes),
    WordList("cbOutAlarmMode", 0x0100, kOutAlarmModeCodes),
    WordList("cbOutAlarmSource", 0x0600, kOutAlarmSourceCodes),
    WordBit("cbAL2DiffMode", 0x0800),
    WordBit("cbAL3DiffMode", 0x1000),
    WordBit("cbIndicationAtAlarm", 0x4000),
    // The mode bits under the device's mask, and the extended image's
    // online-maintenance bit.
    BrioRow::Rule("cbOutMode", SetupValueKind::ListIndex, kPinWord, Width::U16, "cbOutMode"),

    // Material table (extended image).
    MatEmissivity("dseEmiss0", 0, "material table emissivity 0"),
    MatAlarm("dseAl0", 0, "material table alarm 0"),
    MatDifference("cbDiff0", 0),
    MatEmissivity("dseEmiss1", 1, "material table emissivity 1"),
    MatAlarm("dseAl1", 1, "material table alarm 1"),
    MatDifference("cbDiff1", 1),
    MatEmissivity("dseEmiss2", 2, "material table emissivity 2"),
    MatAlarm("dseAl2", 2, "material table alarm 2"),
    MatDifference("cbDiff2", 2),
    MatEmissivity("dseEmiss3", 3, "material table emissivity 3"),
    MatAlarm("dseAl3", 3, "material table alarm 3"),
    MatDifference("cbDiff3", 3),
    MatEmissivity("dseEmiss4", 4, "material table emissivity 4"),
    MatAlarm("dseAl4", 4, "material table alarm 4"),
    MatDifference("cbDiff4", 4),
    MatEmissivity("dseEmiss5", 5, "material table emissivity 5"),
    MatAlarm("dseAl5", 5, "material table alarm 5"),
    MatDifference("cbDiff5", 5),
    MatEmissivity("dseEmiss6", 6, "material table emissivity 6"),
    MatAlarm("dseAl6", 6, "material table alarm 6"),
    MatDifference("cbDiff6", 6),
    MatEmissivity("dseEmiss7", 7, "material table emissivity 7"),
    MatAlarm("dseAl7", 7, "material table alarm 7"),
    MatDifference("cbDiff7", 7),
    MatEmissivity("dseEmiss8", 8, "material table emissivity 8"),
    MatAlarm("dseAl8", 8, "material table alarm 8"),
    MatDifference("cbDiff8", 8),
    MatEmissivity("dseEmiss9", 9, "material table emissivity 9"),
    MatAlarm("dseAl9", 9, "material table alarm 9"),
    MatDifference("cbDiff9", 9),

    // Online maintenance (extended image).
    BrioRow::AsSpin(Ext(BrioRow::Scaled("dsePrealarmDiff", 60, 10.0, 1, "prealarm diff."))),
    ExtByteSpin("dseTSnoalarm", 62, 10.0, 1, "tristate no alarm"),
    ExtByteSpin("dseTSprealarm", 63, 10.0, 1, "tristate prealarm"),
    ExtByteSpin("dseTSalarm", 64, 10.0, 1, "tristate alarm"),
    ExtByteSpin("dseVoltageForService", 66, 1.0, 0, "voltage for service"),
};

// The row as this device reads it: the code tables that depend on what the
// driver reported.
BrioFieldRow RowFor(const BrioFieldRow& row, const TBrioSecondGenCaps& caps) {
  // Rows are recognised by the identity of their code table pointer, not by name. Any row built on
  // kBurstCodes (all eight burst rows) or kBriov2InputModeCodes (cbInMode) gets the table the
  // capabilities call for.
  if (row.Codes.data() == Codes::kBurstCodes) {
    BrioFieldRow r = row;
    r.Codes = Codes::BurstCodes(caps.HasExtendedIdentity);
    return r;
  }
  if (row.Codes.data() == Codes::kBriov2InputModeCodes) {
    BrioFieldRow r = row;
    r.Codes = Codes::Briov2InputModeCodes(caps.SupportsInputOff);
    return r;
  }
  // Every other row is returned unchanged.
  return row;
}

// The name must be in kBriov2Table; Q_ASSERT checks this only in debug builds.
const BrioFieldRow& Briov2RowOf(const char* name) {
  const BrioFieldRow* row = BrioFieldCodec::FindRow(kBriov2Table, QString::fromLatin1(name));
  Q_ASSERT(row);
  return *row;
}

// The output mode's bits: the word's bits under the device's mask, and the
// online-maintenance bit of the extended image.
BrioFieldRow OutputModeBitsRow(const TBrioSecondGenCaps& caps) {
  // Starts from the table's whole-word cbOutMode row and narrows it to the device's
  // OutputModeMask, so only those bits are read or written.
  BrioFieldRow r = Briov2RowOf("cbOutMode");
  r.Mask = caps.OutputModeMask;
  return r;
}

// Built by hand because this bit has no table row: it is one bit of byte 65 of the extended image.
// It still carries the name cbOutMode.
BrioFieldRow OnlineMaintenanceRow() {
  BrioFieldRow r;
  r.Name = "cbOutMode";
  r.Image = BrioImageId::Extended;
  r.Offset = kOnlineMaintenanceByte;
  r.Width = Width::U8;
  r.Mask = Codes::kOnlineMaintenanceBit;
  return r;
}

// ---- Encode ----------------------------------------------------------------

// One encode: the values, what the device held (when known), the images.
class Encoder {
 public:
  // Without a baseline, device_ is a copy of `out`, so the images being encoded stand for what the
  // device held. target_ points into `out`, and its two middle slots stay null. encoder_ can take
  // device_'s addresses because device_ is declared, and so initialised, before encoder_.
  Encoder(const SetupValues& values, const Briov2Baseline* baseline, const TBrioSecondGenCaps& caps,
          const BrioCodecContext& context, Briov2Images& out)
      : values_(values),
        caps_(caps),
        target_{&out.Config, nullptr, nullptr, &out.Extended},
        device_(baseline ? baseline->Images : out),
        encoder_(values, baseline ? &baseline->Values : nullptr,
                 BrioImageSet{&device_.Config, nullptr, nullptr, &device_.Extended}, context, target_) {}

  // Rule rows and rows flagged EncodeByRule go to ByRule; every other row is encoded by the
  // baseline encoder alone.
  std::optional<BrioFieldError> Field(const BrioFieldRow& row) {
    if (row.Coding == BrioCoding::Rule || row.EncodeByRule) return ByRule(row);
    return encoder_.Row(row);
  }

 private:
  bool Unchanged(const char* name) const { return encoder_.Unchanged(Name(name)); }
  bool Has(const char* name) const { return values_.Has(Name(name)); }

  // eAvg and eHTime go through their own raw converters. cbFailsafe and cbBlueLEDMode are encoded
  // by the shared helpers, which also set the bits of their partner rows, and they never report an
  // error from here.
  std::optional<BrioFieldError> ByRule(const BrioFieldRow& row) {
    if (Is(row, "eAvg")) return Number(row, &BrioSecondGenCodes::AverageTimeCount);
    if (Is(row, "eHTime")) return Number(row, &BrioSecondGenCodes::HoldTimeRaw);
    if (Is(row, "cbFailsafe")) Codes::EncodeFailSafe(row, encoder_);
    if (Is(row, "cbBlueLEDMode")) Codes::EncodeLedMode(row, encoder_);
    if (Is(row, "cbOutMode")) return OutputMode();
    // cbAmbFailSafe, cbTargetFailSafe and cbSightingMode go with their group.
    return std::nullopt;
  }

  // A number stored through `rawOf`; refused (and the field kept) when it
  // is no number or does not fit.
  std::optional<BrioFieldError> Number(const BrioFieldRow& row,
                                       std::optional<std::int64_t> (*rawOf)(double)) {
    return encoder_.Number(row, rawOf);
  }

  // An absent value stores nothing, and an unchanged one keeps the device's bits in both places.
  // Otherwise the chosen item is turned into mode bits for the pin word and decides the extended
  // image's online-maintenance bit.
  std::optional<BrioFieldError> OutputMode() {
    if (!Has("cbOutMode")) return std::nullopt;
    const BrioFieldRow modeBits = OutputModeBitsRow(caps_);
    const BrioFieldRow online = OnlineMaintenanceRow();
    if (Unchanged("cbOutMode")) {
      encoder_.KeepBits(modeBits);
      encoder_.KeepBits(online);
      return std::nullopt;
    }
    const int item = values_.Index(Name("cbOutMode"));
    // An item the device does not offer stores nothing.
    const std::optional<std::uint16_t> bits = Codes::Briov2OutputModeBits(item, caps_);
    if (!bits) return std::nullopt;
    // Reads the pin word as the earlier rows left it in the target, so the alarm and difference
    // bits they wrote survive the merge.
    const auto word = static_cast<std::uint32_t>(BrioFieldCodec::ReadRaw(target_, modeBits));
    // Only the bits under the mask are replaced. For example, with mask 0x000E, word 0x123B and
    // mode bits 0x0004, the result is 0x1231 | 0x0004 = 0x1235.
    BrioFieldCodec::WriteRaw(target_, modeBits, (word & ~std::uint32_t{caps_.OutputModeMask}) | *bits);
    std::uint8_t& ext = target_.Extended->Data[kOnlineMaintenanceByte];
    // Every other offered item clears the bit, so choosing another mode takes online maintenance
    // off the extended image.
    if (item == Codes::kOutOnlineMaintenanceItem) {
      ext |= Codes::kOnlineMaintenanceBit;
    } else {
      ext &= static_cast<std::uint8_t>(~Codes::kOnlineMaintenanceBit);
    }
    return std::nullopt;
  }

  const SetupValues& values_;
  const TBrioSecondGenCaps& caps_;
  BrioImageSet target_;
  Briov2Images device_;  // what the device held (the images themselves without a baseline)
  const BrioBaselineEncoder encoder_;
};

}  // namespace

// ---- Briov2Codec ------------------------------------------------------------

BrioFieldTable Briov2Codec::Table() { return kBriov2Table; }

int Briov2Codec::InModeCount(const TBrioSecondGenCaps& caps) {
  return BrioSecondGenCodes::Briov2InputModeCount(caps.SupportsInputOff);
}

int Briov2Codec::OutModeCount(const TBrioSecondGenCaps& caps) {
  return BrioSecondGenCodes::Briov2OutputModeCount(caps);
}

// Decode uses this for eAvg's text and ByRule uses AverageTimeCount for its raw count, so the
// shown text and the stored count follow the same shared conversion.
QString Briov2Codec::AverageTimeText(std::uint16_t count) {
  return BrioSecondGenCodes::AverageTimeText(count);
}

std::optional<std::int64_t> Briov2Codec::AverageTimeCount(double seconds) {
  return BrioSecondGenCodes::AverageTimeCount(seconds);
}

// Decodes into a copy of `values` and assigns it back at the end, so names outside the table keep
// what the caller had. The image copy lets the row set hold non-const pointers while `images`
// stays const.
void Briov2Codec::Decode(const Briov2Images& images, const TBrioSecondGenCaps& caps, bool fahrenheit,
                         SetupValues& values) {
  Briov2Images copy = images;
  const BrioImageSet set{&copy.Config, nullptr, nullptr, &copy.Extended};
  const BrioCodecContext context = BrioSecondGenCodes::ContextOf(caps, fahrenheit);

  SetupValues decoded = values;
  for (const BrioFieldRow& row : kBriov2Table)
    BrioFieldCodec::DecodeRow(RowFor(row, caps), set, context, decoded);

  // Overwrites whatever the table's rule row decoded for eAvg with the text form of the stored
  // count.
  decoded.SetText(Name("eAvg"), AverageTimeText(images.Config.WordAt(kAverageOffset)));
  // The LED byte carries both the LED mode and the sighting mode; the sighting list is set only
  // when LedModeOf reports a sighting item.
  if (const auto led = BrioSecondGenCodes::LedModeOf(images.Config.Data[kLedByte])) {
    decoded.SetIndex(Name("cbBlueLEDMode"), led->Mode);
    if (led->Sighting) decoded.SetIndex(Name("cbSightingMode"), *led->Sighting);
  } else {
    decoded.SetIndex(Name("cbBlueLEDMode"), kNoSelection);  // the sighting list stays as it is
  }
  // A pin word the capabilities cannot map shows no item. A set online-maintenance bit in the
  // extended image then overrides whatever the word gave.
  const auto out = BrioSecondGenCodes::Briov2OutputModeItem(images.Config.WordAt(kPinWord), caps);
  decoded.SetIndex(Name("cbOutMode"), out ? *out : kNoSelection);
  if (images.Extended.Data[kOnlineMaintenanceByte] & BrioSecondGenCodes::kOnlineMaintenanceBit) {
    decoded.SetIndex(Name("cbOutMode"), BrioSecondGenCodes::kOutOnlineMaintenanceItem);
  }
  values = decoded;
}

std::optional<BrioFieldError> Briov2Codec::Encode(const SetupValues& values, const Briov2Baseline* baseline,
                                                  const TBrioSecondGenCaps& caps, bool fahrenheit,
                                                  Briov2Images& images) {
  // All checks run over the whole table before anything is encoded. `result` holds the first check
  // error, and allPassed decides whether the NeedsAllChecks rows are written.
  const BrioCodecContext context = BrioSecondGenCodes::ContextOf(caps, fahrenheit);
  std::optional<BrioFieldError> result =
      BrioFieldCodec::RunChecks(kBriov2Table, values, context, baseline ? &baseline->Values : nullptr);
  const bool allPassed = !result;

  // Encoding works on a copy that is assigned back even when an error is returned, so rows without
  // the NeedsAllChecks flag are stored despite a failed check.
  Briov2Images out = images;
  Encoder encoder(values, baseline, caps, context, out);
  for (const BrioFieldRow& row : kBriov2Table) {
    if (row.NeedsAllChecks && !allPassed) continue;
    std::optional<BrioFieldError> error = encoder.Field(RowFor(row, caps));
    // A field error is kept only when no check failed and no earlier field failed, so the first
    // error in table order is the one returned.
    if (error && !result) result = error;
  }
  // The ambient source byte's high nibble is always written as 2.
  std::uint8_t& ambient = out.Config.Data[kAmbientByte];
  // The low nibble keeps the source code the cbAmb_Src row wrote; for example, a stored 0x53
  // becomes 0x23.
  ambient = static_cast<std::uint8_t>((ambient & 0x0F) | 0x20);

  images = out;
  return result;
}

// Temperatures go through Celsius and differences through Kelvin, so they read in the unit
// `fahrenheit` selects. Emissivities, times and millivolts are written as fixed text without
// conversion.
SetupValues Briov2Codec::FactoryDefaults(const TBrioSecondGenCaps& caps, bool fahrenheit) {
  const bool F = fahrenheit;
  SetupValues v;
  const auto text = [&v](const char* name, const QString& t) { v.SetText(Name(name), t); };
  const auto fixed = [&text](const char* name, double value, int decimals) {
    text(name, NumberText::FormatFixed(value, decimals));
  };
  const auto index = [&v](const char* name, int item) { v.SetIndex(Name(name), item); };
  const auto mark = [&v](const char* name, bool m) { v.SetMark(Name(name), m); };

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
  text("eAmbFsTmax", Celsius(80.0, F));
  text("eAmbFsmVmin", QStringLiteral("0"));
  text("eAmbFsmVmax", QStringLiteral("10000"));
  text("eTargetFsTmin", Celsius(0.0, F));
  text("eTargetFsTmax", Celsius(1000.0, F));
  text("eTargetFsmVmin", QStringLiteral("0"));
  text("eTargetFsmVmax", QStringLiteral("10000"));
  // Set twice by the defaults (1000 first); the last values stand.
  text("eTmin", Celsius(0.0, F));
  text("eTmax", Celsius(350.0, F));
  index("cbOutMode", 0);
  const int bursts[8] = {1, 2, 6, 0, 0, 0, 0, 0};
  const char* const burstNames[8] = {"cbBurst1", "cbBurst2", "cbBurst3", "cbBurst4",
                                     "cbBurst5", "cbBurst6", "cbBurst7", "cbBurst8"};
  // Bursts 1 to 3 default to items 1, 2 and 6, and the other five to item 0.
  for (int i = 0; i < 8; ++i) index(burstNames[i], bursts[i]);
  text("eMVmin", QStringLiteral("0"));
  text("eMVmax", QStringLiteral("3500"));
  index("cbBlueLEDalarmSource", 0);
  index("cbBlueLEDalarmMode", -1);  // its list has two items; the default names a third
  text("eBlueLEDalarmTempTarget", Celsius(100.0, F));
  index("cbBlueLEDMode", 3);
  text("eHSchwelle", Celsius(200.0, F));
  text("eBlueLEDalarmTempHead", Celsius(70.0, F));
  index("cbHoldMode", 0);
  fixed("eHTime", 0.0, 1);
  text("eHHysterese", Kelvin(10.0, F));
  fixed("eGain", 1.0, 3);
  fixed("eOffs", 0.0, 1);
  text("eAimingHysterese", Kelvin(2.0, F));
  fixed("eAimingresetTime", 10.0, 1);
  // Devices that can switch the input off default to the not-used item; others default to item 6.
  index("cbInMode", caps.SupportsInputOff ? BrioSecondGenCodes::kInputNotUsedItem : 6);
  // These two values are exactly the bounds of checks 22 and 23: scaled by 1000 they give 100 and
  // 1100.
  fixed("eEmissAt0V", 0.1, 1);
  fixed("eEmissAt10V", 1.1, 1);
  text("eAmbientAt0V", Celsius(-20.0, F));
  text("eAmbientAt10V", Celsius(80.0, F));
  text("eMVin_Percent_Tmin", Celsius(0.0, F));
  text("eMVin_Percent_Tmax", Celsius(100.0, F));
  text("eLED_Percent_Tmin", Celsius(0.0, F));
  text("eLED_Percent_Tmax", Celsius(100.0, F));
  // Set twice by the defaults ("0.0", "10.0" first); the last values stand.
  text("eAlarmMVmin", QStringLiteral("0"));
  // This gives the text "3.50", which at 10 raw per unit is stored as 35 in one byte and lies
  // inside check 21's range of 0 to 11.
  fixed("eAlarmMVmax", 3.5, 2);
  mark("cbMaterialTable", false);
  // The material table: emissivities, and alarm temperatures in degrees
  // Celsius whatever the display unit (the table never converts them).
  const char* const emissivities[10] = {"dseEmiss0", "dseEmiss1", "dseEmiss2", "dseEmiss3", "dseEmiss4",
                                        "dseEmiss5", "dseEmiss6", "dseEmiss7", "dseEmiss8", "dseEmiss9"};
  const char* const alarms[10] = {"dseAl0", "dseAl1", "dseAl2", "dseAl3", "dseAl4",
                                  "dseAl5", "dseAl6", "dseAl7", "dseAl8", "dseAl9"};
  for (const char* name : emissivities) v.SetSpin(Name(name), 0.95);
  // The alarms rise by 5 from row to row: 40 for row 0 up to 40 + 45 = 85 for row 9. They are set
  // as spin values, not texts.
  for (int i = 0; i < 10; ++i) v.SetSpin(Name(alarms[i]), 40.0 + 5.0 * i);
  text("eInAlarmTempTarget", Celsius(50.0, F));
  text("eInAlarmTempHead", Celsius(60.0, F));
  index("cbInAlarmSource", 0);
  index("cbInAlarmMode", 0);
  mark("cbAL2DiffMode", false);
  mark("cbIndicationAtAlarm", false);
  text("eOutAlarmTempTarget", Celsius(100.0, F));
  text("eOutAlarmTempHead", Celsius(80.0, F));
  mark("cbAL3DiffMode", false);
  return v;
}
