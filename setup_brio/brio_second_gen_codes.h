#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "setup_brio/brio_field_codec.h"
#include "setup_brio/brio_field_table.h"
#include "setup_brio/brio_setup_images.h"

// What a second-generation setup dialog takes from the driver when its
// images are copied in, kept for the whole showing so that what the dialog
// offers, checks and encodes does not change under it.
struct TBrioSecondGenCaps {
  bool HasExtendedIdentity = false;  // burst channel code table
  bool SupportsInputOff = false;     // input mode "not used" offered
  bool HasTCKTable = false;          // thermocouple-K output and table
  bool IsDuna2W2Mv2 = false;         // no factory-default button
  std::uint16_t OutputModeMask = 0x0018;
  float RangeLow = -30.0f;  // the driver's measuring range, degrees Celsius
  float RangeHigh = 1000.0f;

  static TBrioSecondGenCaps Of(const TBrioSetupImages& images);
};

// The codes the second-generation images share between their models: the
// post-processing bits, the status LED byte, the two-bit alarm source, the
// IN and OUT pin functions, the burst channel addresses, and the bounds of
// the range checks. The models place them at their own offsets; the code
// tables here are in the models' list item order.
class BrioSecondGenCodes {
 public:
  // ---- Post processing (the mode byte) ----
  static constexpr std::uint8_t kHoldModeMask = 0x87;
  static constexpr std::uint8_t kHeadFailSafeBit = 0x08;
  static constexpr std::uint8_t kTargetFailSafeBit = 0x10;
  // Items 0 "Off", 1 "Peak hold", 2 "Valley hold", 3 "Adv. peak hold",
  // 4 "Adv. valley hold"; a list without a selection (-1) is written as
  // "Off" (the first matching code decodes, so 0x00 still reads as item 0).
  // Every other combination of the bits reads as "Off".
  static constexpr BrioCode kHoldModeCodes[] = {{0x00, 0}, {0x04, 1}, {0x80, 2},
                                                {0x01, 3}, {0x02, 4}, {0x00, -1}};
  static int HoldModeItem(std::uint8_t modeByte);
  // The hold bits of an item; nothing for an item the list does not have.
  static std::optional<std::uint8_t> HoldModeBits(int item);

  // ---- Status LED byte ----
  static constexpr std::uint8_t kLedModeMask = 0x07;
  static constexpr std::uint8_t kLedAlarmModeBit = 0x08;
  static constexpr int kLedAlarmSourceShift = 4;
  static constexpr std::uint8_t kLedDifferenceModeBit = 0x80;
  // The LED mode list and, for the aiming support, the sighting list.
  struct LedModeItems {
    int Mode = 0;
    std::optional<int> Sighting;  // set only by the aiming-support codes
  };
  // Nothing for the codes 6 and 7, which no item stands for.
  static std::optional<LedModeItems> LedModeOf(std::uint8_t ledByte);
  // The three mode bits; nothing for no selection or an unknown item. The
  // aiming support searches the minimum unless the sighting item is 0.
  static std::optional<std::uint8_t> LedModeBits(int modeItem, int sightingItem);
  // ---- Encode rules of the mode and LED bytes ----
  // Both apply the baseline rule of BrioFieldCodec::EncodeRow: a group none
  // of whose controls changed takes the baseline's bits, a group missing a
  // control keeps its bits.
  // The fail-safe bits (`row`: the mode byte, Mask both bits): both cleared,
  // then set from cbAmbFailSafe and cbTargetFailSafe only while cbFailsafe
  // is ticked.
  static void EncodeFailSafe(const BrioFieldRow& row, const SetupValues& values,
                             const BrioFieldCodec::Baseline* baseline, const BrioImageSet& images);
  // The LED mode bits (`row`: the LED byte, Mask kLedModeMask) from
  // cbBlueLEDMode and, for the aiming support, cbSightingMode; no selection
  // or an item without a code leaves them.
  static void EncodeLedMode(const BrioFieldRow& row, const SetupValues& values,
                            const BrioFieldCodec::Baseline* baseline, const BrioImageSet& images);
  // Normally open (0) or closed (1), one bit.
  static constexpr std::array<BrioCode, 2> OpenClosedCodesAt(std::uint32_t bit) {
    return {BrioCode{0, 0}, BrioCode{bit, 1}};
  }

  // ---- Alarm source: two bits, the same code for every alarm ----
  // 00 -> 0 "Process temp", 11 -> 1 "Actually temp", 01 -> 2 "Head temp",
  // 10 -> 3 "Electronic temp".
  static constexpr int kAlarmSourceItems[4] = {0, 2, 3, 1};             // by the two-bit value
  static constexpr std::uint32_t kAlarmSourceValues[4] = {0, 3, 1, 2};  // by item
  static int AlarmSourceItem(std::uint32_t twoBits);
  static std::optional<std::uint32_t> AlarmSourceBits(int item);
  // The code table of an alarm source whose two bits start at `shift`.
  static constexpr std::array<BrioCode, 4> AlarmSourceCodesAt(int shift) {
    return {BrioCode{kAlarmSourceValues[0] << shift, 0}, BrioCode{kAlarmSourceValues[1] << shift, 1},
            BrioCode{kAlarmSourceValues[2] << shift, 2}, BrioCode{kAlarmSourceValues[3] << shift, 3}};
  }

  // ---- Pin configuration word ----
  // IN pin function: bits 0-2 and 13.
  static constexpr std::uint16_t kInputModeMask = 0x2007;
  enum InputFunction : std::uint16_t {
    kInCommunication = 0x0000,
    kInAlarmOutput = 0x0001,
    kInExtEmissivity = 0x0002,
    kInExtAmbient = 0x0003,
    kInValidLowActive = 0x0004,
    kInValidHighActive = 0x0005,
    kInHoldRising = 0x0006,
    kInHoldFalling = 0x0007,
    kInSendPercent = 0x2000,
    kInNotUsed = 0x2007,
  };
  static constexpr int kInputNotUsedItem = 9;
  // The Briov2 IN list: 0 ext. emissivity, 1 ext. ambient, 2 valid high,
  // 3 valid low, 4 hold rising, 5 hold falling, 6 communication, 7 alarm
  // output, 8 send percent, and 9 "not used" only on a device that offers it.
  static constexpr BrioCode kBriov2InputModeCodes[] = {
      {kInExtEmissivity, 0},          {kInExtAmbient, 1},  {kInValidHighActive, 2},
      {kInValidLowActive, 3},         {kInHoldRising, 4},  {kInHoldFalling, 5},
      {kInCommunication, 6},          {kInAlarmOutput, 7}, {kInSendPercent, 8},
      {kInNotUsed, kInputNotUsedItem}};
  static std::span<const BrioCode> Briov2InputModeCodes(bool supportsInputOff);
  static int Briov2InputModeCount(bool supportsInputOff);
  // The Kora IN list: 0 valid high, 1 valid low, 2 hold rising, 3 hold
  // falling, 4 communication, 5 alarm output, 6 send percent.
  static constexpr BrioCode kKoraInputModeCodes[] = {
      {kInValidHighActive, 0}, {kInValidLowActive, 1}, {kInHoldRising, 2}, {kInHoldFalling, 3},
      {kInCommunication, 4},   {kInAlarmOutput, 5},    {kInSendPercent, 6}};
  static constexpr int kKoraInAlarmOutputItem = 5;
  static constexpr int kKoraInSendPercentItem = 6;

  // OUT pin mode: bits 3-4, and bit 15 where the device's mask has it.
  static constexpr std::uint16_t kTckOutputBit = 0x8000;
  static constexpr int kOutOnlineMaintenanceItem = 2;
  static constexpr int kOutTckItem = 5;
  static constexpr std::uint8_t kOnlineMaintenanceBit = 0x01;  // extended byte
  // The Briov2 OUT list: 0 mV output, 1 alarm output, 2 online maintenance
  // (not a code of the word: an extended-image bit), 3 communication,
  // 4 burst, 5 thermocouple K.
  static constexpr BrioCode kBriov2OutputModeCodes[] = {
      {0x0010, 0},
      {0x0008, 1},
      {0x0000, 3},
      {0x0018, 4},
      {kTckOutputBit, kOutTckItem},
      // Only written (the first matching code decodes): online maintenance
      // and no selection leave the word's mode bits clear.
      {0x0000, kOutOnlineMaintenanceItem},
      {0x0000, -1}};
  // The list item of the word's mode bits under the device's mask, before
  // the online-maintenance bit is looked at; nothing for a code no offered
  // item stands for.
  static std::optional<int> Briov2OutputModeItem(std::uint16_t word, const TBrioSecondGenCaps& caps);
  // The mode bits of an item, within the device's mask; nothing for an item
  // the list does not offer.
  static std::optional<std::uint16_t> Briov2OutputModeBits(int item, const TBrioSecondGenCaps& caps);
  // Whether the OUT list offers "TC K output".
  static bool OffersTckOutput(const TBrioSecondGenCaps& caps);
  static int Briov2OutputModeCount(const TBrioSecondGenCaps& caps);

  // ---- Burst channels: the device address of the value sent ----
  // Items 0 "<none>" .. 9 "mV power supply"; the electronic temperature and
  // the two voltages sit elsewhere on devices with the extended identity.
  static constexpr BrioCode kBurstCodes[] = {{0x0000, 0}, {0x0200, 1}, {0x0202, 2}, {0x0208, 3}, {0x1002, 4},
                                             {0x0206, 5}, {0x0204, 6}, {0x0276, 7}, {0x027C, 8}, {0x0280, 9}};
  static constexpr BrioCode kBurstCodesExtendedIdentity[] = {
      {0x0000, 0}, {0x0200, 1}, {0x0202, 2}, {0x0208, 3}, {0x1002, 4},
      {0x0206, 5}, {0x0204, 6}, {0x0272, 7}, {0x0278, 8}, {0x027C, 9}};
  static std::span<const BrioCode> BurstCodes(bool extendedIdentity);
  // The Kora lists offer items 0 "<none>" .. 7 "Electronic temp." of the
  // plain table, whatever the identity.
  static constexpr std::span<const BrioCode> KoraBurstCodes() {
    return std::span<const BrioCode>(kBurstCodes).first(8);
  }

  // ---- Hold time: tenths of a second; values above 999.9 s (infinite) are
  // stored as 999.9 s; nothing for a value that is not a number ----
  static std::optional<std::int64_t> HoldTimeRaw(double seconds);

  // ---- Averaging time: a count of 0.025 s steps ----
  static constexpr double kAverageTimeBase = 0.025;
  // The time as shown (3 decimals); a count of 0 shows the step itself.
  static QString AverageTimeText(std::uint16_t count);
  // The count stored for a typed time: 0 below one step, at most 39998
  // (999.95 s); nothing for a value that is not a number.
  static std::optional<std::int64_t> AverageTimeCount(double seconds);

  // ---- Range checks ----
  // The context of a codec of these images.
  static BrioCodecContext ContextOf(const TBrioSecondGenCaps& caps, bool fahrenheit);
  // The bounds, in the display unit.
  static void TargetLimits(const BrioCodecContext& context, float& min, float& max);
  static void HeadLimits(const BrioCodecContext& context, float& min, float& max);
  static void HeadLowToTargetHigh(const BrioCodecContext& context, float& min, float& max);
  static void ZeroToTargetHigh(const BrioCodecContext& context, float& min, float& max);
  static void ZeroToTargetHighLess100(const BrioCodecContext& context, float& min, float& max);
  // The offset check: CelsiusToUnit of -1000 and 1000 (tenths of a kelvin).
  static void OffsetLimits(const BrioCodecContext& context, float& min, float& max);
  // Time fields: 0 .. 999.95 s.
  static constexpr float kTimeMax = 999.95f;
};
