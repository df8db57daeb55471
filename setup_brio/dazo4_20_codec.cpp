/*
 * Converts the Dazo4_20 device's configuration image to and from the dialog's named setup values
 * through a table of field rows. The table is patched for the device's resolution, which is
 * hundredths when the calibration identifier lies in 1000-1999, and for its time resolution.
 * Decode reads every row except cbAlarm into the values and then rewrites the averaging time, the
 * emissivity source and the 4/20 mA temperatures. Encode runs every check first, then writes into
 * a copy started from the baseline images, and replaces the caller's images only when every row
 * succeeded. UpdatePinFunctions and the close-up and click handlers edit the configuration bytes
 * directly.
 */
#include "setup_brio/dazo4_20_codec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "setup_brio/brio_codec_helpers.h"
#include "setup_brio/brio_second_gen_codes.h"

namespace {

using Codes = BrioSecondGenCodes;
using Width = BrioFieldWidth;
using brio_codec_helpers::Celsius;
using brio_codec_helpers::Is;
using brio_codec_helpers::kAverageOffset;
using brio_codec_helpers::Kelvin;
using brio_codec_helpers::Name;

// ---- The field table ---------------------------------------------------------

constexpr int kHoldTimeOffset = 6;
// Encode writes 0 to this word and the end mark after all rows, whatever the values hold.
constexpr int kFourthBurstOffset = 40;
constexpr int kBurstEndMarkOffset = 44;
// These are bits 0, 1 and 4 of the output byte. At most one is meant to be set, and the handlers
// clear all three before setting one.
constexpr std::uint8_t kInPinMask = 0x13;  // byte 32: alarm output, communication, trigger
constexpr std::uint8_t kInPinCommunication = 0x02;
constexpr std::uint8_t kInPinTrigger = 0x10;
constexpr std::uint8_t kEmissivitySourceMask = 0x30;  // byte 33
// This bit lies inside kEmissivitySourceMask (0x30), so the fixed source is bits 4-5 equal to 2.
constexpr std::uint8_t kEmissivityFixed = 0x20;       // also: switches off (device type 7)
constexpr std::uint8_t kAlarmOnBit = 0x01;            // byte 62
constexpr std::uint8_t kHeadFailSafeBit = Codes::kHeadFailSafeBit;
constexpr std::uint8_t kTargetFailSafeBit = Codes::kTargetFailSafeBit;

// Under mask 0x80, a clear bit is item 0 and a set bit is item 1.
constexpr BrioCode kOutputModeCodes[] = {{0x00, 0}, {0x80, 1}};  // communication, burst
// Head temperature, fixed value; the analog input (1) shows as the fixed
// value and is written as it.
constexpr BrioCode kAmbientSourceWithAliasCodes[] = {{0x04, 0}, {0x02, 1}, {0x01, 1, true}};
// Normally open, normally closed; no selection counts as closed.
constexpr BrioCode kAlarmModeCodes[] = {{0x00, 0}, {0x02, 1}, {0x02, -1}};
// Target, head; the list's two empty items and no selection count as head.
constexpr BrioCode kAlarmSourceCodes[] = {{0x00, 0}, {0x04, 1}, {0x04, 2}, {0x04, 3}, {0x04, -1}};
// Items 0 "<none>" ... 7 "Electronic temp."; the shared list's first eight.
constexpr std::span<const BrioCode> kFirstEightBurstCodes =
    std::span<const BrioCode>(Codes::kBurstCodes).first(8);

void OffsetLimits(const BrioCodecContext& context, float& min, float& max) {
  // -200 ... 200 K, in tenths, as a difference in the display unit.
  min = SentinelUtils::DeltaCelsiusToUnit(context.Fahrenheit, -2000.0f);
  max = SentinelUtils::DeltaCelsiusToUnit(context.Fahrenheit, 2000.0f);
}

// A one-byte milliamp field is stored in tenths with one decimal and checked in the given order
// against 4.0 and 21.0. For example, 20.0 mA is stored as 200.
constexpr BrioFieldRow CheckedMilliampByte(const char* name, int offset, const char* caption, int order) {
  return BrioRow::Checked(BrioRow::Sized(BrioRow::Scaled(name, offset, 10.0, 1, caption), Width::U8), order,
                          1.0, 4.0f, 21.0f);
}
// A 16-bit burst slot with no mask, decoded through the first eight burst codes, with item 0 as
// the fallback.
constexpr BrioFieldRow BurstAt(const char* name, int offset) {
  return BrioRow::List(name, offset, Width::U16, 0, kFirstEightBurstCodes, 0);
}

// The order numbers 1-14 fix the sequence in which RunChecks tests the checked rows. ByRule rows
// and plain rows are only refused when their text does not fit the field.
constexpr BrioFieldRow kDazo4_20Table[] = {
    // The 14 checks, in their order.
    BrioRow::Checked(BrioRow::Scaled("eEmiss", 0, 1000.0, 3, "Emissivity"), 1, 1000.0, 100.0f, 1100.0f),
    BrioRow::Checked(BrioRow::Scaled("eTrans", 2, 1000.0, 3, "Transmission"), 2, 1000.0, 100.0f, 1100.0f),
    BrioRow::Checked(BrioRow::Rule("eAvg", SetupValueKind::Text, kAverageOffset, Width::U16, "Average time"),
                     3, 1.0, 0.0f, 999.95f),
    BrioRow::Checked(BrioRow::Scaled("eGain", 16, 32768.0, 3, "gen. Gain"), 4, 32768.0, 0.0f, 65535.0f),
    BrioRow::CheckedWithin(BrioRow::Difference("eOffs", 18, 1000.0, "gen. Offset"), 5, 10.0, OffsetLimits),
    BrioRow::CheckedWithin(BrioRow::Temperature("eFixAmb", 20, "fixed ambient Temp"), 6, 1.0,
                           Codes::HeadLowToTargetHigh),
    BrioRow::CheckedWithin(BrioRow::Temperature("eAmbFsTmin", 50, "failsafe Headtemp. min."), 7, 1.0,
                           Codes::HeadLimits),
    BrioRow::CheckedWithin(BrioRow::Temperature("eAmbFsTmax", 52, "failsafe Headtemp. max."), 8, 1.0,
                           Codes::HeadLimits),
    BrioRow::CheckedWithin(BrioRow::Temperature("eTargetFsTmin", 56, "failsafe Objecttemp. min."), 9, 1.0,
                           Codes::TargetLimits),
    BrioRow::CheckedWithin(BrioRow::Temperature("eTargetFsTmax", 58, "failsafe Objecttemp. max."), 10, 1.0,
                           Codes::TargetLimits),
    CheckedMilliampByte("eAmbFsmAmin", 54, "failsafe Head mA min.", 11),
    CheckedMilliampByte("eAmbFsmAmax", 55, "failsafe Head mA max.", 12),
    CheckedMilliampByte("eTargetFsmAmin", 60, "failsafe Object mA min.", 13),
    CheckedMilliampByte("eTargetFsmAmax", 61, "failsafe Object mA max.", 14),

    // Unchecked numbers: refused (the images kept) when they are no number
    // or do not fit their field. Captions are the form's labels.
    BrioRow::ByRule(BrioRow::Temperature("eTmin", 46, "Temp min @ 4mA")),
    BrioRow::ByRule(BrioRow::Temperature("eTmax", 48, "Temp max @ 20mA")),
    BrioRow::ByRule(BrioRow::Scaled("eHTime", kHoldTimeOffset, 10.0, 1, "Hold time [sec]")),
    BrioRow::Temperature("eHSchwelle", 8, "Adv. Hold Threshold"),
    BrioRow::Difference("eHHysterese", 10, 0.0, "Adv. Hold Hyterese"),
    BrioRow::Temperature("eAl_Object", 12, "Temp Target"),
    BrioRow::Temperature("eAl_Head", 14, "Temp Head"),

    // Post processing and fail-safe (byte 30), smart averaging (31).
    BrioRow::List("cbHoldMode", Dazo4_20Codec::kModeByte, Width::U8, Codes::kHoldModeMask,
                  Codes::kHoldModeCodes, 0),
    BrioRow::Bit("cbAmbFailSafe", Dazo4_20Codec::kModeByte, kHeadFailSafeBit),
    BrioRow::Bit("cbTargetFailSafe", Dazo4_20Codec::kModeByte, kTargetFailSafeBit),
    BrioRow::Bit("cbSmartAvg", 31, 0x40),
    // Output mode (32), sources (33).
    BrioRow::List("cbOutMode", Dazo4_20Codec::kOutputByte, Width::U8, 0x80, kOutputModeCodes, kBrioKeepItem),
    BrioRow::List("cbAmbSrc", Dazo4_20Codec::kSourceByte, Width::U8, 0x0F, kAmbientSourceWithAliasCodes,
                  kBrioKeepItem),
    // The emissivity source's bits follow the device type (see Encode).
    BrioRow::Rule("cbEmissSrc", SetupValueKind::ListIndex, Dazo4_20Codec::kSourceByte, Width::U8,
                  "cbEmissSrc"),
    BrioRow::Rule("cbSwitches", SetupValueKind::Mark, Dazo4_20Codec::kSourceByte, Width::U8, "cbSwitches"),
    // Burst list: the fourth slot and the end mark are always written 0.
    BurstAt("cbBurst1", 34),
    BurstAt("cbBurst2", 36),
    BurstAt("cbBurst3", 38),
    BrioRow::ByRule(BurstAt("cbBurst4", kFourthBurstOffset)),
    BurstAt("cbBurst5", 42),
    // Alarm (byte 62).
    BrioRow::Bit("cbAlarm", Dazo4_20Codec::kAlarmByte, kAlarmOnBit),
    BrioRow::List("cbAlarmMode", Dazo4_20Codec::kAlarmByte, Width::U8, 0x02, kAlarmModeCodes, 0),
    BrioRow::List("cbAlarmSource", Dazo4_20Codec::kAlarmByte, Width::U8, 0x04, kAlarmSourceCodes, 0),
};

constexpr std::size_t kRowCount = std::size(kDazo4_20Table);
using RowArray = std::array<BrioFieldRow, kRowCount>;

// The table at a resolution: hundredths temperature and difference words,
// the averaging limit and hold-time step of the time resolution.
RowArray TableFor(bool hundredths, const TDazo4_20HoldRange& range) {
  // This works on a copy because the constant table keeps tenths and the coarse defaults. For
  // hundredths temperatures, raw = Celsius × 100 + 10000, so 25.00 °C is stored as 12500.
  RowArray table{};
  std::copy(std::begin(kDazo4_20Table), std::end(kDazo4_20Table), table.begin());
  for (BrioFieldRow& row : table) {
    if (hundredths && row.Coding == BrioCoding::Temperature) {
      row.RawPerUnit = 100.0;
      row.RawBias = 10000.0;
      row.Hundredths = true;
    }
    if (hundredths && row.Coding == BrioCoding::Difference) {
      row.RawPerUnit = 100.0;
      // Only a difference that already has a bias gets the hundredths bias. eOffs therefore moves
      // to 10000, and eHHysterese keeps 0.
      if (row.RawBias != 0.0) row.RawBias = 10000.0;
    }
    if (Is(row, "eAvg")) row.Check.Max = static_cast<float>(range.AvgTimeLimit);
    if (Is(row, "eHTime")) {
      // The hold time is stored in hundredths at fine resolution and in tenths otherwise, so 2.5 s
      // becomes 250 or 25.
      row.RawPerUnit = range.FineTimeResolution ? 100.0 : 10.0;
      row.Decimals = range.HoldDecimals;
    }
  }
  return table;
}

const BrioFieldRow& RowOf(const RowArray& table, const char* name) {
  for (const BrioFieldRow& row : table) {
    if (Is(row, name)) return row;
  }
  // Only names from the constant table are looked up. In a release build an unknown name would
  // silently return the first row.
  Q_ASSERT(false);
  return table.front();
}

BrioCodecContext ContextOf(const TDazo4_20Caps& caps, bool fahrenheit) {
  BrioCodecContext context;
  context.Fahrenheit = fahrenheit;
  context.RangeLow = caps.RangeLow;
  context.RangeHigh = caps.RangeHigh;
  // The head temperature limits are fixed at -20 to 125 °C for every device, unlike the target
  // range, which comes from the caps.
  context.HeadLow = -20.0f;
  context.HeadHigh = 125.0f;
  context.SinglePrecisionText = true;
  return context;
}

// The raw form of a temperature in degrees Celsius at the row's resolution,
// kept inside the word.
std::uint16_t RawOfCelsius(const BrioFieldRow& row, double celsius) {
  const std::optional<std::int64_t> raw =
      BrioFieldCodec::RoundChecked(celsius * row.RawPerUnit + row.RawBias);
  // A value that cannot be rounded becomes 0, and the result is clamped to the unsigned word. At
  // hundredths, 25 °C gives 12500.
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(raw.value_or(0), 0, 0xFFFF));
}

// A 4 mA or 20 mA temperature word moved into the device range: below the
// lower limit it becomes the lower limit, then above the upper one the upper.
std::uint16_t WithinRange(const BrioFieldRow& row, std::uint16_t raw, const TDazo4_20Caps& caps) {
  // The lower limit is tested first, so with an inverted range (low above high) the upper limit
  // wins.
  const auto celsius = [&row](std::uint16_t r) { return (r - row.RawBias) / row.RawPerUnit; };
  if (celsius(raw) < caps.RangeLow) raw = RawOfCelsius(row, caps.RangeLow);
  if (celsius(raw) > caps.RangeHigh) raw = RawOfCelsius(row, caps.RangeHigh);
  return raw;
}

QString TemperatureText(const BrioFieldRow& row, std::uint16_t raw, bool fahrenheit) {
  QString text;
  SentinelUtils::FormatRawTemperature(raw, fahrenheit, row.Hundredths, text);
  return text;
}

std::uint16_t WordOf(const BrioConfigImage& image, int offset) {
  return image.WordAt(static_cast<std::size_t>(offset));
}
void SetWord(BrioConfigImage& image, int offset, std::uint16_t value) {
  // The word is little-endian, so 0x1234 is written as 0x34 at the offset and 0x12 after it.
  image.Data[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value);
  image.Data[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Whether the row's bits in the image are a code that only decodes (an
// alias of an item whose own code is another).
bool HoldsAliasCode(const BrioFieldRow& row, const BrioImageSet& images) {
  // The first code equal to the masked bits decides. cbAmbSrc holding 0x01 (the analog input) is
  // an alias and gives true.
  const auto bits = static_cast<std::uint32_t>(BrioFieldCodec::ReadRaw(images, row)) & row.Mask;
  for (const BrioCode& code : row.Codes) {
    if (code.Code == bits) return code.DecodeOnly;
  }
  return false;
}

}  // namespace

// ---- Caps --------------------------------------------------------------------

TDazo4_20Caps TDazo4_20Caps::Of(const TBrioSetupImages& images, std::uint8_t deviceType) {
  TDazo4_20Caps caps;
  caps.DeviceType = deviceType;
  caps.FeatureWord = images.FeatureWord;
  caps.CalibrationVersion = images.CalibrationVersion();
  caps.IsDuna2W2Mv2 = images.IsDuna2W2Mv2;
  caps.RangeLow = images.DriverRangeLow;
  caps.RangeHigh = images.DriverRangeHigh;
  // Only the calibration image is filled, because UsesHundredths reads only its identifier word.
  Dazo4_20Images dazo;
  dazo.Calibration = images.Calibration;
  caps.Hundredths = Dazo4_20Codec::UsesHundredths(dazo);
  caps.FineTimeResolution = Dazo4_20Codec::FineTimeResolutionFor(images.DriverRangeHigh);
  return caps;
}

// ---- Dazo4_20Codec -------------------------------------------------------------

BrioFieldTable Dazo4_20Codec::Table() { return kDazo4_20Table; }

std::int16_t Dazo4_20Codec::DeviceIdentifier(const Dazo4_20Images& images) {
  // The word is read as signed, so a stored value of 0x8000 or above counts as negative and is
  // never in the hundredths range.
  return static_cast<std::int16_t>(images.Calibration.WordAt(kIdentifierOffset));
}

bool Dazo4_20Codec::UsesHundredths(const Dazo4_20Images& images) {
  const std::int16_t id = DeviceIdentifier(images);
  // The bounds are inclusive: identifiers 1000 and 1999 both use hundredths.
  return id >= 1000 && id <= 1999;
}

TDazo4_20HoldRange Dazo4_20Codec::UpdateHoldRangeTexts(bool fine) {
  TDazo4_20HoldRange r;
  r.FineTimeResolution = fine;
  // Fine resolution sets steps of 0.01 and limits of 655. The coarse branch changes only the hint
  // texts and keeps the struct's own defaults for the steps and limits.
  if (fine) {
    r.AvgTimeStep = 0.01;
    r.AvgTimeLimit = 655.0;
    r.HoldTimeStep = 0.01;
    r.HoldTimeLimit = 655.0;
    r.AvgDecimals = 2;
    r.HoldDecimals = 2;
    r.AvgHint = QStringLiteral("0 ... 655.0");
    r.HoldTimeHint = QStringLiteral("0 ... 655.0 (655.0 = infinite)");
    r.HoldTimeRemark = QStringLiteral("(655.0 = infinite)");
  } else {
    r.AvgHint = QStringLiteral("0 ... 999.95");
    r.HoldTimeHint = QStringLiteral("0 ... 999.9 (999.9 = infinite)");
    r.HoldTimeRemark = QStringLiteral("(999.9 = infinite)");
  }
  return r;
}

QString Dazo4_20Codec::AverageTimeText(std::uint16_t count, const TDazo4_20HoldRange& range) {
  // A count of 0 is shown as one step, so at fine resolution 0 and 1 both read "0.01", and 150
  // reads "1.50".
  return NumberText::FormatFixed(count > 0 ? count * range.AvgTimeStep : range.AvgTimeStep,
                                 range.AvgDecimals);
}

std::optional<std::int64_t> Dazo4_20Codec::AverageTimeCount(double seconds, const TDazo4_20HoldRange& range) {
  if (std::isnan(seconds)) return std::nullopt;
  // Compared as the dialog holds both, in single precision: the step typed
  // exactly is one step.
  if (static_cast<float>(seconds) < static_cast<float>(range.AvgTimeStep)) return 0;
  // The typed value is capped at the limit and then divided by the step. At fine resolution, 1.234
  // s gives 123.4, which rounds to 123.
  return BrioFieldCodec::RoundChecked(std::min(seconds, range.AvgTimeLimit) / range.AvgTimeStep);
}

void Dazo4_20Codec::Decode(const Dazo4_20Images& images, const TDazo4_20Caps& caps, bool fahrenheit,
                           bool loadedFromFile, SetupValues& values) {
  const TDazo4_20HoldRange range = UpdateHoldRangeTexts(caps.FineTimeResolution);
  const RowArray table = TableFor(UsesHundredths(images), range);
  // The image set takes non-const pointers, so decoding from a copy keeps the caller's images
  // unchanged. The values are likewise built in a copy and assigned only at the end.
  Dazo4_20Images copy = images;
  const BrioImageSet set{&copy.Config, &copy.Calibration, &copy.NewCalibration, nullptr};
  const BrioCodecContext context = ContextOf(caps, fahrenheit);

  SetupValues decoded = values;
  for (const BrioFieldRow& row : table) {
    // cbAlarm is skipped here; its mark comes from UpdatePinFunctions.
    if (!Is(row, "cbAlarm"))
      BrioFieldCodec::DecodeRow(row, set, context, decoded);  // the pin-function step's
  }

  // The row decode's averaging text is replaced with one that follows the time resolution's step
  // and decimals.
  decoded.SetText(Name("eAvg"), AverageTimeText(images.Config.WordAt(kAverageOffset), range));
  decoded.SetIndex(Name("cbEmissSrc"), 0);
  for (const char* name : {"eTmin", "eTmax"}) {
    const BrioFieldRow& row = RowOf(table, name);
    std::uint16_t raw = WordOf(images.Config, row.Offset);
    // A file's word is shown as stored. A word read from the device is first moved into the device
    // range, and Encode later repeats this test to tell whether the text was changed.
    if (!loadedFromFile) raw = WithinRange(row, raw, caps);
    decoded.SetText(Name(name), TemperatureText(row, raw, fahrenheit));
  }
  values = decoded;
}

TDazo4_20Text Dazo4_20Codec::InPinConfigText(const Dazo4_20Images& images) {
  if (images.Config.Data[kAlarmByte] & kAlarmOnBit) return {"AlarmOutput", "alarm output"};
  return {"CommInput", "communication input"};
}

TDazo4_20PinFunctions Dazo4_20Codec::UpdatePinFunctions(Dazo4_20Images& images, const TDazo4_20Caps& caps,
                                                        SetupValues& values) {
  TDazo4_20PinFunctions result;
  auto& data = images.Config.Data;
  const bool alarm = (data[kAlarmByte] & kAlarmOnBit) != 0;
  values.SetMark(Name("cbAlarm"), alarm);
  // The alarm group stays enabled with the alarm off when the calibration identifier is positive.
  result.AlarmGroupEnabled = alarm || DeviceIdentifier(images) > 0;
  // When no IN pin bit is set and source bits 0 and 4 are clear, the pin becomes the communication
  // input. For example, output 0x00 with source 0x24 becomes 0x02, and the caller learns that the
  // image changed.
  if ((data[kOutputByte] & kInPinMask) == 0 && (data[kSourceByte] & 0x11) == 0) {
    data[kOutputByte] |= kInPinCommunication;
    result.ImageChanged = true;
  }
  result.InPinConfig = InPinConfigText(images);
  // A low nibble of 2 shows the fixed value (item 1) and 4 shows the head temperature (item 0).
  // Any other nibble leaves cbAmbSrc as it stood.
  switch (data[kSourceByte] & 0x0F) {
    case 2:
      values.SetIndex(Name("cbAmbSrc"), 1);
      break;
    case 4:
      values.SetIndex(Name("cbAmbSrc"), 0);
      break;
    default:
      break;
  }
  values.SetIndex(Name("cbEmissSrc"), 0);
  if (caps.HasEmissivitySwitches())
    values.SetMark(Name("cbSwitches"), (data[kSourceByte] & kEmissivityFixed) == 0);
  return result;
}

std::optional<BrioFieldError> Dazo4_20Codec::Encode(const SetupValues& values,
                                                    const Dazo4_20Baseline* baseline,
                                                    const TDazo4_20Caps& caps, bool fahrenheit,
                                                    Dazo4_20Images& images) {
  const TDazo4_20HoldRange range = UpdateHoldRangeTexts(caps.FineTimeResolution);
  const RowArray table = TableFor(UsesHundredths(images), range);
  const BrioCodecContext context = ContextOf(caps, fahrenheit);
  const SetupValues* baselineValues = baseline ? &baseline->Values : nullptr;
  // All checks run before any image is touched, so a refused value never leaves a partial encode.
  if (auto error = BrioFieldCodec::RunChecks(table, values, context, baselineValues)) return error;

  Dazo4_20Images out = images;
  // Fields the user did not change are taken from this set, which holds the baseline's images when
  // a baseline is given and the current images otherwise.
  Dazo4_20Images device = baseline ? baseline->Images : images;
  const BrioImageSet target{&out.Config, &out.Calibration, &out.NewCalibration, nullptr};
  const BrioImageSet from{&device.Config, &device.Calibration, &device.NewCalibration, nullptr};
  const BrioBaselineEncoder encoder(values, baselineValues, from, context, target);

  const auto rawOfRow = [&context](const BrioFieldRow& row) {
    return [&row, &context](double v) { return BrioFieldCodec::RawOf(row, v, context); };
  };

  for (const BrioFieldRow& row : table) {
    std::optional<BrioFieldError> error;
    if (Is(row, "eAvg")) {
      error = encoder.Number(row, [&range](double v) { return AverageTimeCount(v, range); });
    } else if (Is(row, "eHTime")) {
      error = encoder.Number(row, [&range, &row](double v) {
        return BrioFieldCodec::RoundChecked(std::min(v, range.HoldTimeLimit) * row.RawPerUnit);
      });
    } else if (Is(row, "eTmin") || Is(row, "eTmax")) {
      const QString name = Name(row.Name);
      // An unchanged temperature is rewritten as the decode showed it. If the device word lay
      // below RangeLow and was shown as RangeLow, the moved word is written; if the text matches
      // the stored word instead, that word is kept.
      if (values.Has(name) && encoder.Unchanged(name)) {
        // What the decode showed: the stored word moved into the device
        // range, or the stored word itself when it was shown as stored.
        const std::uint16_t stored = WordOf(device.Config, row.Offset);
        const std::uint16_t within = WithinRange(row, stored, caps);
        const bool shownWithin = values.Text(name) == TemperatureText(row, within, fahrenheit);
        SetWord(out.Config, row.Offset, shownWithin ? within : stored);
      } else {
        error = encoder.Number(row, rawOfRow(row));
      }
    } else if (row.Coding == BrioCoding::CodeList && encoder.Unchanged(Name(row.Name)) &&
               HoldsAliasCode(row, from)) {
      error = BrioFieldCodec::EncodeRow(row, values, context, target);
    } else {
      error = encoder.Row(row);
    }
    // The first failing row ends the encode; `out` is discarded and `images` is left as it was.
    if (error) return error;  // `images` untouched
  }

  // Emissivity source: the switches on device type 7, else the fixed value.
  std::uint8_t& sources = out.Config.Data[kSourceByte];
  if (caps.HasEmissivitySwitches()) {
    const QString name = Name("cbSwitches");
    if (values.Has(name)) {
      if (encoder.Unchanged(name)) {
        // An unchanged box keeps the device's high nibble over the newly encoded low nibble.
        sources = static_cast<std::uint8_t>((sources & 0x0F) | (device.Config.Data[kSourceByte] & 0xF0));
      } else if (values.Mark(name)) {
        // A marked box clears only the fixed bit, and an unmarked one sets the whole high nibble.
        sources &= static_cast<std::uint8_t>(~kEmissivityFixed);
      } else {
        sources |= 0xF0;
      }
    }
  } else {
    // Without switches, the high nibble is forced to the fixed source and the ambient bits in the
    // low nibble are kept.
    sources = static_cast<std::uint8_t>((sources & 0x0F) | kEmissivityFixed);
  }
  SetWord(out.Config, kFourthBurstOffset, 0);
  SetWord(out.Config, kBurstEndMarkOffset, 0);

  // The images are assigned only here, after every row succeeded.
  images = out;
  return std::nullopt;
}

SetupValues Dazo4_20Codec::Defaults(const TDazo4_20Caps& caps, bool fahrenheit) {
  const bool F = fahrenheit;
  SetupValues v;
  const auto text = [&v](const char* name, const QString& t) { v.SetText(Name(name), t); };
  const auto index = [&v](const char* name, int item) { v.SetIndex(Name(name), item); };
  const auto mark = [&v](const char* name, bool m) { v.SetMark(Name(name), m); };
  // Within the device range, where the checks and the decode want them.
  const auto inRange = [&caps](double t) {
    // Defaults are clamped into the device range because the checks and the decode's range move
    // would otherwise alter them.
    return std::clamp(t, static_cast<double>(caps.RangeLow), static_cast<double>(caps.RangeHigh));
  };
  const bool h = caps.Hundredths;

  text("eTmin", Celsius(inRange(0.0), F));
  // Tenths: the 20 mA point at the range's upper limit (a 0 degree span
  // would leave the loop without a slope).
  text("eTmax", Celsius(inRange(h ? 100.0 : caps.RangeHigh), F));
  text("eTrans", QStringLiteral("1.000"));
  text("eAvg", QStringLiteral("0.1"));
  text("eEmiss", QStringLiteral("0.950"));
  mark("cbSmartAvg", true);
  index("cbAmbSrc", 0);
  index("cbEmissSrc", 0);
  text("eFixAmb", Celsius(23.0, F));
  mark("cbFailsafe", false);
  mark("cbAmbFailSafe", false);
  mark("cbTargetFailSafe", false);
  text("eAmbFsTmin", Celsius(0.0, F));
  text("eAmbFsTmax", Celsius(80.0, F));
  text("eAmbFsmAmin", QStringLiteral("4.0"));
  text("eAmbFsmAmax", QStringLiteral("20.0"));
  text("eTargetFsmAmin", QStringLiteral("4.0"));
  text("eTargetFsmAmax", QStringLiteral("20.0"));
  text("eTargetFsTmin", Celsius(inRange(0.0), F));
  text("eTargetFsTmax", Celsius(inRange(h ? 150.0 : 500.0), F));
  index("cbOutMode", 0);
  index("cbBurst1", 1);
  index("cbBurst2", 2);
  index("cbBurst3", 6);
  index("cbBurst4", 0);
  index("cbBurst5", 0);
  mark("cbAlarm", false);
  index("cbAlarmSource", 0);
  index("cbAlarmMode", 0);
  text("eAl_Object", Celsius(h ? 50.0 : 100.0, F));
  text("eHSchwelle", Celsius(h ? 50.0 : 200.0, F));
  text("eAl_Head", Celsius(70.0, F));
  index("cbHoldMode", 0);
  text("eHTime", QStringLiteral("0.0"));
  text("eHHysterese", Kelvin(10.0, F));
  text("eGain", QStringLiteral("1.000"));
  text("eOffs", QStringLiteral("0.0"));
  return v;
}

void Dazo4_20Codec::SetDefaultCurrentTexts(SetupValues& values) {
  // Only the head current texts are reset to "4" and "20" without a decimal; the object current
  // texts keep "4.0" and "20.0".
  values.SetText(Name("eAmbFsmAmin"), QStringLiteral("4"));
  values.SetText(Name("eAmbFsmAmax"), QStringLiteral("20"));
}

std::optional<BrioFieldError> Dazo4_20Codec::ApplyDefaults(const TDazo4_20Caps& caps, bool fahrenheit,
                                                           Dazo4_20Images& images, SetupValues& values) {
  SetupValues defaults = Defaults(caps, fahrenheit);
  // With no baseline every row is written from the defaults. On an error both the images and the
  // values stay unchanged.
  if (auto error = Encode(defaults, nullptr, caps, fahrenheit, images)) return error;
  SetDefaultCurrentTexts(defaults);
  // Only the default names are overwritten; any other entries in `values` are kept.
  for (const QString& name : defaults.Names()) values.Set(name, *defaults.Get(name));
  return std::nullopt;
}

bool Dazo4_20Codec::FailsafeMarkOf(const Dazo4_20Images& images) {
  // The mark is set when either the head or the target failsafe bit is set.
  return (images.Config.Data[kModeByte] & (kHeadFailSafeBit | kTargetFailSafeBit)) != 0;
}

void Dazo4_20Codec::cbOutModeCloseUp(Dazo4_20Images& images) {
  auto& data = images.Config.Data;
  // This clears the IN pin bits and sets the emissivity source to fixed. For example, source 0x34
  // becomes 0x24.
  data[kOutputByte] &= static_cast<std::uint8_t>(~kInPinMask);
  data[kSourceByte] =
      static_cast<std::uint8_t>((data[kSourceByte] & ~kEmissivitySourceMask) | kEmissivityFixed);
}

void Dazo4_20Codec::cbAmbSrcCloseUp(Dazo4_20Images& images, int item) {
  // Items other than head (0) and fixed (1), including no selection, change nothing.
  if (item != 0 && item != 1) return;
  auto& data = images.Config.Data;
  data[kOutputByte] &= static_cast<std::uint8_t>(~kInPinMask);
  // Bits 0-2 become 4 for the head source or 2 for the fixed value, and bit 3 is kept. For
  // example, 0x21 with item 1 becomes 0x22.
  data[kSourceByte] = static_cast<std::uint8_t>((data[kSourceByte] & ~0x07) | (item == 0 ? 4 : 2));
}

void Dazo4_20Codec::cbAlarmClick(Dazo4_20Images& images, bool checked) {
  auto& b = images.Config.Data[kAlarmByte];
  b = checked ? static_cast<std::uint8_t>(b | kAlarmOnBit) : static_cast<std::uint8_t>(b & ~kAlarmOnBit);
}

void Dazo4_20Codec::cbHoldModeCloseUp(Dazo4_20Images& images) {
  auto& b = images.Config.Data[kOutputByte];
  // Only a trigger pin is moved: its IN bits are replaced by the communication bit. For example,
  // 0x91 becomes 0x82, while a byte without bit 4 stays as it is.
  if (b & kInPinTrigger) b = static_cast<std::uint8_t>((b & ~kInPinMask) | kInPinCommunication);
}
