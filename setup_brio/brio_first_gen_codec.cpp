/*
 * Converts a first-generation Brio configuration image to dialog values and back, using the
 * calibration image for the converter's W and S words. ParamsToControls runs the generic table
 * decode, then named rules overwrite the Rule rows (average time, output line, levels, output and
 * hold mode); a zero divisor or non-finite result throws BrioDecodeError and leaves the caller's
 * values untouched. ControlsToParams runs every range check first, then encodes into a copy of the
 * image in a fixed order of table rows and rules, and copies it back only when nothing was
 * refused. LoadDefaults picks one of two factory images by the calibration's variant.
 */
#include "setup_brio/brio_first_gen_codec.h"

#include <cmath>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "ui/lng_ini_supp.h"

namespace {

// ---- The field table -------------------------------------------------------

// Each burst code is the device address of the value it sends.
constexpr BrioCode kBurstCodes[] = {{0x0000, 0}, {0x0200, 1}, {0x0202, 2}, {0x0208, 3},
                                    {0x1002, 4}, {0x0206, 5}, {0x0204, 6}};
// Byte 42 holds both fail-safe lists (masks 0x18 and 0x60) beside the hold-mode bits (0x87), so
// the three masks must stay disjoint; in each list code 0x00 is item 3.
constexpr BrioCode kFailSafeAmbient[] = {{0x18, 0}, {0x08, 1}, {0x10, 2}, {0x00, 3}};
constexpr BrioCode kFailSafeTarget[] = {{0x60, 0}, {0x20, 1}, {0x40, 2}, {0x00, 3}};
// Byte 45 carries the ambient source in its low nibble and the emissivity source in its high
// nibble; EncodeInputScaling later reads bits 0x01 and 0x10 of that same byte.
constexpr BrioCode kAmbientSource[] = {{0x04, 0}, {0x01, 1}, {0x02, 2}};
constexpr BrioCode kEmissivitySource[] = {{0x20, 0}, {0x10, 1}};
// Alarm sources (bytes 102 and 103): no bit counts as the target; both bits
// leave the list as it is.
constexpr BrioCode kAlarmSource[] = {{0x20, 0}, {0x00, 0, true}, {0x40, 1}};
// Item 0 sets bit 0x10 and item 1 clears it (cbLEDmode, cbAlarmMode). In kAlarmSource above, item
// 0 is encoded as 0x20 because its 0x00 entry is decode-only, and code 0x60 is unknown and keeps
// the shown item.
constexpr BrioCode kNormallySet[] = {{0x10, 0}, {0x00, 1}};

// RunChecks follows each check's Order, and the generic encode stops at the first refusal, so that
// row's caption is the error shown. Offsets are data bytes of the configuration image; the
// fail-safe and alarm level rows share words 28 and 30, and -1 marks controls that are only
// derived.
constexpr BrioFieldRow kFirstGenTable[] = {
    // The eight checked fields, in the order of the checks.
    BrioRow::Checked(BrioRow::Scaled("eEmiss", 0, 1000.0, 3, "Emissivity"), 1, 1000.0, 100.0f, 1100.0f),
    BrioRow::Checked(BrioRow::Scaled("eTrans", 2, 1000.0, 3, "Transmission"), 2, 1000.0, 100.0f, 1100.0f),
    BrioRow::Checked(BrioRow::Rule("eAvg", SetupValueKind::Text, 4, BrioFieldWidth::U16, "Average time"), 3,
                     1.0, 0.0f, 999.95f),
    BrioRow::Checked(BrioRow::Scaled("eGain", 20, 32768.0, 3, "gen. Gain"), 4, 32768.0, 0.0f, 65535.0f),
    BrioRow::Checked(BrioRow::Difference("eOffs", 22, 1000.0, "gen. Offset"), 5, 10.0, -2000.0f, 2000.0f),
    BrioRow::Checked(BrioRow::Temperature("eFixAmb", 32, "fixed ambient Temp"), 6, 10.0, -300.0f, 9000.0f),
    // The output levels stand for the slope A (34, unsigned) and the offset
    // B (38, signed) that the analog-output rule makes of them.
    BrioRow::Checked(BrioRow::Rule("eMVmin", SetupValueKind::Text, 34, BrioFieldWidth::U32, "Output mV min."),
                     7, 1.0, 0.0f, 11000.0f),
    BrioRow::Checked(BrioRow::Rule("eMVmax", SetupValueKind::Text, 38, BrioFieldWidth::S32, "Output mV max."),
                     8, 1.0, 0.0f, 11000.0f),
    // Unchecked numbers: refused when they are no number or do not fit.
    BrioRow::Scaled("eHTime", 6, 10.0, 1, "Hold time"),
    BrioRow::Temperature("eHSchwelle", 8, "adv. Hold threshold"),
    BrioRow::Difference("eHHysterese", 10, 0.0, "adv. Hold hysteresis"),
    BrioRow::ByRule(BrioRow::Temperature("eFsTmin", 12, "failsafe Temp. min.")),
    BrioRow::ByRule(BrioRow::Temperature("eFsTmax", 14, "failsafe Temp. max.")),
    BrioRow::Temperature("eAlarm1", 16, "LED alarm Temp"),
    BrioRow::Temperature("eAlarm2", 18, "output alarm Temp"),
    BrioRow::Rule("eFsmVmax", SetupValueKind::Text, 28, BrioFieldWidth::U16, "failsafe mV max."),
    BrioRow::Rule("eFsmVmin", SetupValueKind::Text, 30, BrioFieldWidth::U16, "failsafe mV min."),
    BrioRow::Rule("eAlarmMVmax", SetupValueKind::Text, 28, BrioFieldWidth::U16, "alarm mV max."),
    BrioRow::Rule("eAlarmMVmin", SetupValueKind::Text, 30, BrioFieldWidth::U16, "alarm mV min."),
    BrioRow::Temperature("eTmin", 118, "Output Temp. min."),
    BrioRow::Temperature("eTmax", 120, "Output Temp. max."),
    // The hidden 0-5 V group: derived from the analog output, never stored.
    BrioRow::Rule("eTmin5", SetupValueKind::Text, -1, BrioFieldWidth::U16, "eTmin5"),
    BrioRow::Rule("eTmax5", SetupValueKind::Text, -1, BrioFieldWidth::U16, "eTmax5"),
    BrioRow::Rule("eMVmin5", SetupValueKind::Text, -1, BrioFieldWidth::U16, "eMVmin5"),
    BrioRow::Rule("eMVmax5", SetupValueKind::Text, -1, BrioFieldWidth::U16, "eMVmax5"),
    // Bits and lists.
    BrioRow::List("cbFsAmb", 42, BrioFieldWidth::U8, 0x18, kFailSafeAmbient, kBrioKeepItem),
    BrioRow::List("cbFsTarget", 42, BrioFieldWidth::U8, 0x60, kFailSafeTarget, kBrioKeepItem),
    BrioRow::Rule("cbHoldMode", SetupValueKind::ListIndex, 42, BrioFieldWidth::U8, "cbHoldMode"),
    BrioRow::Bit("cbSmartAvg", 43, 0x40),
    BrioRow::Rule("cbOutMode", SetupValueKind::ListIndex, 44, BrioFieldWidth::U8, "cbOutMode"),
    BrioRow::List("cbAmbSrc", 45, BrioFieldWidth::U8, 0x0F, kAmbientSource, kBrioKeepItem),
    BrioRow::List("cbEmissSrc", 45, BrioFieldWidth::U8, 0xF0, kEmissivitySource, kBrioKeepItem),
    BrioRow::List("cbLEDsource", 102, BrioFieldWidth::U8, 0x60, kAlarmSource, kBrioKeepItem),
    BrioRow::List("cbLEDmode", 102, BrioFieldWidth::U8, 0x10, kNormallySet, kBrioKeepItem),
    BrioRow::ByRule(
        BrioRow::List("cbAlarmSource", 103, BrioFieldWidth::U8, 0x60, kAlarmSource, kBrioKeepItem)),
    BrioRow::ByRule(BrioRow::List("cbAlarmMode", 103, BrioFieldWidth::U8, 0x10, kNormallySet, kBrioKeepItem)),
    BrioRow::List("cbBurst1", 106, BrioFieldWidth::U16, 0, kBurstCodes, 0),
    BrioRow::List("cbBurst2", 108, BrioFieldWidth::U16, 0, kBurstCodes, 0),
    BrioRow::List("cbBurst3", 110, BrioFieldWidth::U16, 0, kBurstCodes, 0),
    BrioRow::List("cbBurst4", 112, BrioFieldWidth::U16, 0, kBurstCodes, 0),
    BrioRow::List("cbBurst5", 114, BrioFieldWidth::U16, 0, kBurstCodes, 0),
};

// Rows the rules address directly.
const BrioFieldRow& FirstGenRow(const char* name) {
  // Every name passed in must exist in kFirstGenTable; the rules reach their rows only through
  // these strings.
  const BrioFieldRow* row = BrioFieldCodec::FindRow(kFirstGenTable, QString::fromLatin1(name));
  Q_ASSERT(row);
  return *row;
}

// These offsets repeat those of table rows (eFsTmin, eFsTmax, the level rows, eTmin, eTmax) so the
// rules can address the words directly; a change to one must be made to the other.
constexpr int kFailSafeLowOffset = 12;
constexpr int kFailSafeHighOffset = 14;
constexpr int kScaling1Offset = 24;
constexpr int kScaling2Offset = 26;
constexpr int kUpperLevelOffset = 28;
constexpr int kLowerLevelOffset = 30;
constexpr int kBurstEndOffset = 116;
constexpr int kRangeLowOffset = 118;
constexpr int kRangeHighOffset = 120;

// ---- Factory defaults ------------------------------------------------------

constexpr std::array<std::uint8_t, 128> kDefaultFirst = {
    0xb6, 0x03, 0xe8, 0x03, 0x02, 0x00, 0x0a, 0x00, 0x14, 0x05, 0x1e, 0x00, 0x00, 0x00, 0x08, 0x52,  //
    0x14, 0x05, 0x14, 0x05, 0x00, 0x80, 0xe8, 0x03, 0x68, 0x00, 0x95, 0x1f, 0x04, 0x25, 0x5b, 0x12,  //
    0xce, 0x04, 0x9e, 0x10, 0x00, 0x00, 0xb4, 0x0e, 0x00, 0x00, 0x78, 0x40, 0x02, 0x24, 0x64, 0x00,  //
    0xc9, 0x00, 0x2e, 0x01, 0x93, 0x01, 0xf8, 0x01, 0xee, 0x02, 0xb6, 0x03, 0x4b, 0x04, 0xe8, 0x03,  //
    0x1b, 0x04, 0x14, 0x05, 0x58, 0x02, 0x20, 0x03, 0x84, 0x03, 0xbc, 0x02, 0xd0, 0x07, 0x60, 0x04,  //
    0xae, 0x06, 0x72, 0x06, 0x20, 0x03, 0xe8, 0x03, 0xd7, 0x10, 0xa0, 0x0f, 0xa0, 0x0f, 0x10, 0x10,  //
    0x00, 0x11, 0x20, 0x10, 0x10, 0x10, 0x30, 0x29, 0x07, 0x00, 0x00, 0x02, 0x02, 0x02, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe8, 0x03, 0x94, 0x11, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
};

// As the factory lists it, also the LED alarm at 501.0 degrees (0x10-0x11).
constexpr std::array<std::uint8_t, 128> kDefaultSecond = {
    0xb6, 0x03, 0xe8, 0x03, 0x02, 0x00, 0x0a, 0x00, 0x14, 0x05, 0x1e, 0x00, 0x00, 0x00, 0x08, 0x52,  //
    0x7a, 0x17, 0x14, 0x05, 0x00, 0x80, 0xe8, 0x03, 0x67, 0x00, 0xae, 0x1a, 0x75, 0x26, 0xc0, 0x11,  //
    0xce, 0x04, 0x70, 0x12, 0x00, 0x00, 0xb3, 0x0d, 0x00, 0x00, 0x78, 0x40, 0x02, 0x24, 0x64, 0x00,  //
    0xc9, 0x00, 0x2e, 0x01, 0x93, 0x01, 0xf8, 0x01, 0xee, 0x02, 0xb6, 0x03, 0x4b, 0x04, 0xe8, 0x03,  //
    0x1b, 0x04, 0x14, 0x05, 0x58, 0x02, 0x20, 0x03, 0x84, 0x03, 0xbc, 0x02, 0xd0, 0x07, 0x60, 0x04,  //
    0xae, 0x06, 0x72, 0x06, 0x20, 0x03, 0xe8, 0x03, 0xd7, 0x10, 0xa0, 0x0f, 0xa0, 0x0f, 0x10, 0x10,  //
    0x00, 0x11, 0x20, 0x10, 0x10, 0x10, 0x30, 0x29, 0x07, 0x00, 0x00, 0x02, 0x02, 0x02, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe8, 0x03, 0x94, 0x11, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
};

// ---- Helpers ---------------------------------------------------------------

std::uint16_t ImageWord(const BrioConfigImage& image, int offset) {
  return image.WordAt(static_cast<std::size_t>(offset));
}

void PutWord(BrioConfigImage& image, int offset, std::uint16_t value) {
  // Low byte first, the little-endian order ReadRaw uses for the table's fields.
  image.Data[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value & 0xFF);
  image.Data[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(value >> 8);
}

double Finite(double value) {
  // The decode rules pass their results through Finite or RoundOrThrow, so a corrupt image ends in
  // BrioDecodeError, which the main window answers by loading defaults, instead of showing NaN.
  if (!std::isfinite(value)) throw BrioDecodeError("first-generation image: a result is not a finite number");
  return value;
}

std::int64_t RoundOrThrow(double value) {
  const std::optional<std::int64_t> r = BrioFieldCodec::RoundChecked(value);
  if (!r) throw BrioDecodeError("first-generation image: a result is not a finite number");
  return *r;
}

// The analog output's line: a raw target temperature x gives (x - Z) * F / 10 mV.
struct OutputLine {
  // Millivolts per raw tenth, times ten: F = 10 * A / W.
  double F = 0.0;
  // The raw temperature word at which the output is 0 mV: Z = (ZeroPoint - B) * 4096 / A.
  double Z = 0.0;
  double MilliVolts(double x) const { return (x - Z) * F / 10.0; }
};

// The converter reading that stands for 0 mV: solving LevelMilliVolts(raw) = 0 gives raw = S +
// 1000 * W / 4096.
double ZeroPoint(const BrioFirstGenCalibration& cal) { return cal.S + 1000.0 * cal.W / 4096.0; }

// BrioImageSet holds non-const pointers, so the slope and offset are read from a copy and the
// caller's image is not written.
OutputLine LineOf(const BrioConfigImage& config, const BrioFirstGenCalibration& cal) {
  BrioConfigImage copy = config;
  const BrioImageSet images{&copy, nullptr, nullptr, nullptr};
  const std::int64_t A = BrioFieldCodec::ReadRaw(images, FirstGenRow("eMVmin"));  // the slope, unsigned
  const std::int64_t B = BrioFieldCodec::ReadRaw(images, FirstGenRow("eMVmax"));  // the offset, signed
  // Both divisors are checked before use; a zero W or A would make F or Z infinite.
  if (cal.W == 0) throw BrioDecodeError("first-generation image: calibration word W is 0");
  if (A == 0) throw BrioDecodeError("first-generation image: output slope A is 0");
  OutputLine line;
  // With W 4096, S 0, A 4096 and B 0: ZeroPoint is 1000, F is 10 and Z is 1000, so raw 2000 (100.0
  // degrees) gives (2000 - 1000) * 10 / 10 = 1000 mV.
  line.F = Finite(10.0 * A / cal.W);
  line.Z = Finite((ZeroPoint(cal) - B) * 4096.0 / A);
  return line;
}

QString Integer(std::int64_t value) { return QString::number(value); }

// The converter value of an output level and back.
double LevelMilliVolts(std::uint16_t raw, const BrioFirstGenCalibration& cal) {
  // With W 4096 and S 0, raw 3000 reads as 3000 * 4096 / 4096 - 1000 = 2000 mV. There is no W
  // check here; ParamsToControls refuses W = 0 before calling this.
  return Finite((static_cast<double>(raw) - cal.S) * 4096.0 / cal.W - 1000.0);
}

std::optional<BrioFieldError> EncodeLevel(const SetupValues& values, const char* name,
                                          const BrioFirstGenCalibration& cal, BrioConfigImage& config) {
  const BrioFieldRow& row = FirstGenRow(name);
  const std::optional<double> mv = BrioFieldCodec::NumberOf(values, QString::fromLatin1(name));
  if (!mv) return BrioFieldCodec::ErrorFor(row);
  // Inverse of LevelMilliVolts: 2000 mV with W 4096 and S 0 gives round(3000 * 4096 / 4096 + 0) =
  // 3000. Levels have no range check, so only a text that is no number or a word outside U16 is
  // refused, under the row's caption.
  const std::optional<std::int64_t> raw =
      BrioFieldCodec::RoundChecked((*mv + 1000.0) * cal.W / 4096.0 + cal.S);
  if (!raw || !BrioFieldCodec::Fits(BrioFieldWidth::U16, *raw)) return BrioFieldCodec::ErrorFor(row);
  PutWord(config, row.Offset, static_cast<std::uint16_t>(*raw));
  return std::nullopt;
}

// ---- Decode rules ----------------------------------------------------------

void DecodeAnalogOutput(const BrioConfigImage& config, const BrioFirstGenCalibration& cal,
                        SetupValues& values) {
  // Throws when W or A is zero; the shown levels come from the image's slope and offset words, not
  // from the stored level controls.
  const OutputLine line = LineOf(config, cal);
  // The output range ends as raw temperature words (tenths above -100 degrees), independent of the
  // display unit.
  const double xLo = ImageWord(config, kRangeLowOffset);
  const double xHi = ImageWord(config, kRangeHighOffset);
  // The lower end is taken 0.1 mV lower before rounding.
  std::int64_t mvLo = RoundOrThrow(((xLo - line.Z) * line.F - 1.0) / 10.0);
  std::int64_t mvHi = RoundOrThrow(line.MilliVolts(xHi));
  // Clamped at the outer ends of the 0..11000 mV range that checks 7 and 8 accept.
  if (mvLo < 0) mvLo = 0;
  if (mvHi > 11000) mvHi = 11000;
  values.SetText(QStringLiteral("eMVmin"), Integer(mvLo));
  values.SetText(QStringLiteral("eMVmax"), Integer(mvHi));

  // The hidden 0-5 V group, in degrees Celsius whatever the unit.
  double x5Lo = xLo;
  double x5Hi = xHi;
  double mv5Lo = static_cast<double>(mvLo);
  double mv5Hi = static_cast<double>(mvHi);
  // The 0-5 V group caps the upper level at 5000 mV and moves its temperature to where the line
  // reaches it, x = 5000 * 10 / F + Z rounded to a whole word; with F 10 and Z 1000 that is 6000,
  // or 500.0 degrees.
  if (mv5Hi > 5000.0) {
    mv5Hi = 5000.0;
    x5Hi = static_cast<double>(RoundOrThrow(5000.0 * 10.0 / line.F + line.Z));
  }
  // The group's temperatures are then held inside raw 700..10000, which reads as -30.0..900.0
  // degrees by x / 10 - 100; each clamp recomputes its millivolts from the line.
  if (x5Lo < 700.0) {
    x5Lo = 700.0;
    mv5Lo = line.MilliVolts(x5Lo);
  }
  if (x5Hi > 10000.0) {
    x5Hi = 10000.0;
    mv5Hi = line.MilliVolts(x5Hi);
  }
  // Last, the group is narrowed to the fail-safe limits of words 12 and 14, so it stays inside
  // them.
  const double fsLo = ImageWord(config, kFailSafeLowOffset);
  const double fsHi = ImageWord(config, kFailSafeHighOffset);
  if (fsLo > x5Lo) {
    x5Lo = fsLo;
    mv5Lo = line.MilliVolts(x5Lo);
  }
  if (fsHi < x5Hi) {
    x5Hi = fsHi;
    mv5Hi = line.MilliVolts(x5Hi);
  }
  values.SetText(QStringLiteral("eTmin5"), NumberText::FormatFixed(Finite(x5Lo / 10.0 - 100.0), 1));
  values.SetText(QStringLiteral("eTmax5"), NumberText::FormatFixed(Finite(x5Hi / 10.0 - 100.0), 1));
  values.SetText(QStringLiteral("eMVmin5"), NumberText::FormatFixed(Finite(mv5Lo), 0));
  values.SetText(QStringLiteral("eMVmax5"), NumberText::FormatFixed(Finite(mv5Hi), 0));
}

// Words 28 and 30 hold one upper and one lower level shared by the fail-safe and alarm outputs, so
// both pairs of controls show the same millivolts; ControlsToParams writes only one pair, chosen
// by cbOutMode.
void DecodeLevels(const BrioConfigImage& config, const BrioFirstGenCalibration& cal, SetupValues& values) {
  const QString lower =
      NumberText::FormatFixed(LevelMilliVolts(ImageWord(config, kLowerLevelOffset), cal), 0);
  const QString upper =
      NumberText::FormatFixed(LevelMilliVolts(ImageWord(config, kUpperLevelOffset), cal), 0);
  values.SetText(QStringLiteral("eFsmVmin"), lower);
  values.SetText(QStringLiteral("eAlarmMVmin"), lower);
  values.SetText(QStringLiteral("eFsmVmax"), upper);
  values.SetText(QStringLiteral("eAlarmMVmax"), upper);
}

// ---- Encode rules ----------------------------------------------------------

std::optional<BrioFieldError> EncodeAverageTime(const SetupValues& values, BrioConfigImage& config) {
  // eAvg is a Rule row, so the generic encode leaves word 4 to this rule; check 3 already limited
  // it to 0..999.95 s, which gives at most raw 19999.
  const BrioFieldRow& row = FirstGenRow("eAvg");
  const std::optional<double> seconds = BrioFieldCodec::NumberOf(values, QStringLiteral("eAvg"));
  if (!seconds) return BrioFieldCodec::ErrorFor(row);
  const std::optional<std::int64_t> raw = BrioFirstGenCodec::AverageTimeRaw(*seconds);
  if (!raw || !BrioFieldCodec::Fits(BrioFieldWidth::U16, *raw)) return BrioFieldCodec::ErrorFor(row);
  PutWord(config, row.Offset, static_cast<std::uint16_t>(*raw));
  return std::nullopt;
}

std::optional<BrioFieldError> EncodeFailSafeLimits(const SetupValues& values, const BrioCodecContext& context,
                                                   const BrioImageSet& images) {
  // The limits are ByRule rows the generic encode skips, so they are written only here, from the
  // controls only when cbFailsafe is ticked.
  if (!values.Mark(QStringLiteral("cbFailsafe"))) {
    // No fail-safe: the limits go to -100 and 2000 degrees.
    PutWord(*images.Config, kFailSafeLowOffset, 0);
    PutWord(*images.Config, kFailSafeHighOffset, 21000);
    return std::nullopt;
  }
  if (auto e = BrioFieldCodec::EncodeRow(FirstGenRow("eFsTmin"), values, context, images)) return e;
  return BrioFieldCodec::EncodeRow(FirstGenRow("eFsTmax"), values, context, images);
}

std::optional<BrioFieldError> EncodeInputScaling(const BrioFirstGenCalibration& cal,
                                                 BrioConfigImage& config) {
  // Runs after the generic encode, so byte 45 already holds the newly chosen source bits; 0x01 is
  // ambient source item 1, 0x10 emissivity source item 1.
  switch (config.Data[45] & 0x11) {
    case 0x00:
    case 0x10:
      // Neither bit, or only 0x10: the calibration's two scaling words go crosswise, InputScaling1
      // to word 26 and InputScaling2 to word 24.
      PutWord(config, kScaling2Offset, cal.InputScaling1);
      PutWord(config, kScaling1Offset, cal.InputScaling2);
      return std::nullopt;
    case 0x01: {
      // The ambient temperature comes in on the analog input.
      const std::optional<std::int64_t> raw = BrioFieldCodec::RoundChecked(cal.InputScaling1 * 3.7);
      // Example: InputScaling1 1000 puts 3700 in word 26 and 800 in word 24; a product above 65535
      // is refused under cbAmbSrc's caption, which is its name.
      if (!raw || !BrioFieldCodec::Fits(BrioFieldWidth::U16, *raw)) {
        return BrioFieldCodec::ErrorFor(FirstGenRow("cbAmbSrc"));
      }
      PutWord(config, kScaling2Offset, static_cast<std::uint16_t>(*raw));
      PutWord(config, kScaling1Offset, 800);
      return std::nullopt;
    }
    // Both bits set: words 24 and 26 keep what the image held.
    default:
      return std::nullopt;
  }
}

std::optional<BrioFieldError> EncodeOutputMode(const SetupValues& values, const BrioFirstGenCalibration& cal,
                                               BrioConfigImage& config) {
  // Bits 0x88 of byte 44 and bit 0x08 of byte 103 select the mode; OutputModeItem reads them back
  // the same way, so the cases here and there must stay paired.
  std::uint8_t& b44 = config.Data[44];
  std::uint8_t& b103 = config.Data[103];
  switch (values.Index(QStringLiteral("cbOutMode"))) {
    case 0:  // mV output
      b44 &= ~0x88;
      b103 |= 0x08;
      return std::nullopt;
    // Communication leaves byte 103 alone, since decoding 0x08 in byte 44 does not look at byte
    // 103.
    case 1:  // communication output
      b44 = static_cast<std::uint8_t>((b44 & ~0x88) | 0x08);
      return std::nullopt;
    // Burst sets both bits of 0x88; byte 103 again plays no part on decode.
    case 2:  // burst output
      b44 |= 0x88;
      return std::nullopt;
    case 3: {  // alarm output: its levels replace the fail-safe levels
      // Clearing 0x08 of byte 103 is what tells alarm output from mV output when byte 44 has
      // neither bit.
      b44 &= ~0x88;
      b103 &= ~0x08;
      const int source = values.Index(QStringLiteral("cbAlarmSource"));
      // cbAlarmSource and cbAlarmMode are ByRule rows, written only here; any source other than
      // item 1 writes 0x20, as kAlarmSource encodes item 0.
      b103 = static_cast<std::uint8_t>((b103 & ~0x60) | (source == 1 ? 0x40 : 0x20));
      if (values.Index(QStringLiteral("cbAlarmMode")) == 0) {
        b103 |= 0x10;
      } else {
        b103 &= ~0x10;
      }
      // The alarm levels take words 30 and 28 through the eAlarmMV rows' offsets.
      if (auto e = EncodeLevel(values, "eAlarmMVmin", cal, config)) return e;
      return EncodeLevel(values, "eAlarmMVmax", cal, config);
    }
    default:
      return std::nullopt;
  }
}

std::optional<BrioFieldError> EncodeAnalogOutput(const SetupValues& values, const BrioCodecContext& context,
                                                 const BrioFirstGenCalibration& cal,
                                                 BrioConfigImage& config) {
  const auto number = [&values](const char* name) {
    return BrioFieldCodec::NumberOf(values, QString::fromLatin1(name));
  };
  const std::optional<double> tLoUnit = number("eTmin");
  const std::optional<double> tHiUnit = number("eTmax");
  const std::optional<double> mLo = number("eMVmin");
  const std::optional<double> mHi = number("eMVmax");
  // Each missing number is refused under the control it came from, in this fixed order.
  if (!tLoUnit) return BrioFieldCodec::ErrorFor(FirstGenRow("eTmin"));
  if (!tHiUnit) return BrioFieldCodec::ErrorFor(FirstGenRow("eTmax"));
  if (!mLo) return BrioFieldCodec::ErrorFor(FirstGenRow("eMVmin"));
  if (!mHi) return BrioFieldCodec::ErrorFor(FirstGenRow("eMVmax"));
  // Typed temperatures are in the display unit; the line is built in Celsius, the typed value
  // first narrowed to single precision.
  const double tLo = SentinelUtils::UnitToCelsius(context.Fahrenheit, static_cast<float>(*tLoUnit));
  const double tHi = SentinelUtils::UnitToCelsius(context.Fahrenheit, static_cast<float>(*tHiUnit));
  // dT is in raw tenths, matching the raw temperature words the line is read against on decode.
  const double dT = 10.0 * (tHi - tLo);
  const double dM = *mHi - *mLo;
  // Equal temperatures or levels leave the slope undefined.
  if (!(dT != 0.0) || !std::isfinite(dT)) return BrioFieldCodec::ErrorFor(FirstGenRow("eTmax"));
  if (!(dM != 0.0) || !std::isfinite(dM)) return BrioFieldCodec::ErrorFor(FirstGenRow("eMVmax"));
  // With W 4096 and S 0, 0..100 degrees to 0..1000 mV gives dT 1000, dM 1000, xLo 1000, Z 1000, A
  // = 4096 and B = round(1000 - 4096 * 1000 / 4096) = 0, which LineOf turns back into F 10 and Z
  // 1000.
  const double xLo = 10.0 * tLo + 1000.0;
  const double Z = xLo - *mLo * dT / dM;
  // The slope must be a positive number the unsigned field holds (a zero
  // slope could never be decoded again).
  const std::optional<std::int64_t> A = BrioFieldCodec::RoundChecked(dM / dT * cal.W);
  if (!A || *A <= 0 || !BrioFieldCodec::Fits(BrioFieldWidth::U32, *A)) {
    return BrioFieldCodec::ErrorFor(FirstGenRow("eMVmax"));
  }
  const std::optional<std::int64_t> B = BrioFieldCodec::RoundChecked(ZeroPoint(cal) - *A * Z / 4096.0);
  // B is the signed offset; a value outside S32 is refused under eMVmin's caption.
  if (!B || !BrioFieldCodec::Fits(BrioFieldWidth::S32, *B))
    return BrioFieldCodec::ErrorFor(FirstGenRow("eMVmin"));
  const BrioImageSet images{&config, nullptr, nullptr, nullptr};
  BrioFieldCodec::WriteRaw(images, FirstGenRow("eMVmin"), *A);  // both fit: checked above
  BrioFieldCodec::WriteRaw(images, FirstGenRow("eMVmax"), *B);
  return std::nullopt;
}

}  // namespace

BrioFirstGenCalibration BrioFirstGenCalibration::From(const BrioCalibrationImage& calibration) {
  // Data byte i is device address 0x1080 + i.
  BrioFirstGenCalibration c;
  // These words are read unsigned; S and Variant are then reinterpreted as signed 16-bit values.
  c.InputScaling1 = calibration.WordAt(0x10BE - 0x1080);
  c.InputScaling2 = calibration.WordAt(0x10CC - 0x1080);
  c.W = calibration.WordAt(0x10D0 - 0x1080);
  c.S = static_cast<std::int16_t>(calibration.WordAt(0x10D2 - 0x1080));
  c.Variant = static_cast<std::int16_t>(calibration.WordAt(0x10D6 - 0x1080));
  // The serial is three bytes, most significant first.
  c.Serial = (static_cast<std::uint32_t>(calibration.Data[2]) << 16) |
             (static_cast<std::uint32_t>(calibration.Data[3]) << 8) | calibration.Data[4];
  return c;
}

// The table is a static array, so the returned span stays valid for the program's run.
BrioFieldTable BrioFirstGenCodec::Table() { return kFirstGenTable; }

bool BrioFirstGenCodec::CheckRange(float value, float minimum, float maximum) {
  return BrioFieldCodec::CheckRange(value, minimum, maximum);
}

// Bits 0x87 of byte 42 pick the hold kind; bit 0x10 of byte 44 turns items 1 and 2 into their
// triggered forms 5 and 6. Any other pattern, several bits included, shows item 0.
int BrioFirstGenCodec::HoldModeItem(std::uint8_t byte42, std::uint8_t byte44) {
  const bool trigger = (byte44 & 0x10) != 0;
  switch (byte42 & 0x87) {
    case 0x04:
      return trigger ? 5 : 1;
    case 0x80:
      return trigger ? 6 : 2;
    case 0x01:
      return 3;
    case 0x02:
      return 4;
    default:
      return 0;
  }
}

// Inverse of HoldModeItem for byte 42 only: items 1 and 5, and 2 and 6, give the same bits, and
// byte 44's trigger bit is not set here. An unknown item gives nothing, and ControlsToParams then
// leaves byte 42's hold bits as they were.
std::optional<std::uint8_t> BrioFirstGenCodec::HoldModeBits(int item) {
  switch (item) {
    case 0:
      return 0x00;
    case 1:
    case 5:
      return 0x04;
    case 2:
    case 6:
      return 0x80;
    case 3:
      return 0x01;
    case 4:
      return 0x02;
    default:
      return std::nullopt;
  }
}

// 0x08 alone is communication and both bits are burst; with neither or only 0x80, bit 0x08 of byte
// 103 separates mV output (set) from alarm output (clear).
int BrioFirstGenCodec::OutputModeItem(std::uint8_t byte44, std::uint8_t byte103) {
  switch (byte44 & 0x88) {
    case 0x08:
      return 1;
    case 0x88:
      return 2;
    default:
      return (byte103 & 0x08) ? 0 : 3;
  }
}

// Raw counts 0.05 s steps: 2.5 s gives 50. Times under 0.045 s give 0, so 0.03 s, the text shown
// for raw 0, reads back as 0.
std::optional<std::int64_t> BrioFirstGenCodec::AverageTimeRaw(double seconds) {
  if (!std::isfinite(seconds)) return std::nullopt;
  if (seconds < 0.045) return 0;
  return BrioFieldCodec::RoundChecked(seconds * 20.0);
}

QString BrioFirstGenCodec::AverageTimeText(std::uint16_t raw) {
  // Raw 0 is shown as 0.03 with the locale's decimal separator.
  if (raw == 0) return QStringLiteral("0.03").replace(QLatin1Char('.'), NumberText::DecimalSeparator());
  // Shown in steps of 0.03 s. Where that step would not read back as the
  // same word, or would leave the range the check allows (raw 19999 would
  // show 999.96), the exact time is shown instead.
  const double steps = static_cast<double>(NumberText::Round(raw * 0.05 / 0.03));
  // The stepped text is kept only when ParseNumber and AverageTimeRaw turn it back into the same
  // raw word and it passes check 3; otherwise raw * 0.05 with two decimals is shown.
  const QString stepped = NumberText::FormatFixed(steps * 0.03, 2);
  const std::optional<double> back = BrioFieldCodec::ParseNumber(stepped);
  const std::optional<std::int64_t> rawBack = back ? AverageTimeRaw(*back) : std::nullopt;
  if (back && rawBack && *rawBack == raw && CheckRange(static_cast<float>(*back), 0.0f, 999.95f))
    return stepped;
  return NumberText::FormatFixed(raw * 0.05, 2);
}

void BrioFirstGenCodec::ParamsToControls(const BrioConfigImage& config,
                                         const BrioCalibrationImage& calibration, bool fahrenheit,
                                         SetupValues& values) {
  const BrioFirstGenCalibration cal = BrioFirstGenCalibration::From(calibration);
  // W is checked before anything is decoded, since LevelMilliVolts divides by it without a check
  // of its own.
  if (cal.W == 0) throw BrioDecodeError("first-generation image: calibration word W is 0");
  BrioConfigImage configCopy = config;
  BrioCalibrationImage calibrationCopy = calibration;
  // Copies, because BrioImageSet holds non-const pointers and the caller's images are const.
  const BrioImageSet images{&configCopy, &calibrationCopy, nullptr, nullptr};
  // Only the unit is set; the range fields keep their defaults, and no row of this table takes its
  // limits from the context.
  const BrioCodecContext context{fahrenheit};

  // Work on a copy, so a failing decode leaves the caller's values as they were.
  SetupValues decoded = values;
  // The generic decode runs first; the rules after it fill the Rule rows it skips, both level
  // pairs included.
  BrioFieldCodec::Decode(kFirstGenTable, images, context, decoded);
  decoded.SetText(QStringLiteral("eAvg"), AverageTimeText(ImageWord(config, 4)));
  DecodeAnalogOutput(config, cal, decoded);
  DecodeLevels(config, cal, decoded);
  decoded.SetIndex(QStringLiteral("cbOutMode"), OutputModeItem(config.Data[44], config.Data[103]));
  decoded.SetIndex(QStringLiteral("cbHoldMode"), HoldModeItem(config.Data[42], config.Data[44]));
  values = decoded;
}

std::optional<BrioFieldError> BrioFirstGenCodec::ControlsToParams(const SetupValues& values,
                                                                  const BrioCalibrationImage& calibration,
                                                                  bool fahrenheit, BrioConfigImage& config) {
  const BrioCodecContext context{fahrenheit};
  // Every range check runs before anything is written; no unchanged set is passed, so all eight
  // checked fields are checked even when untouched.
  if (auto e = BrioFieldCodec::RunChecks(kFirstGenTable, values, context)) return e;

  const BrioFirstGenCalibration cal = BrioFirstGenCalibration::From(calibration);
  // All writes go to out; config is replaced only at the end, so a refusal at any step leaves the
  // caller's image as it was.
  BrioConfigImage out = config;
  BrioCalibrationImage calibrationCopy = calibration;
  const BrioImageSet images{&out, &calibrationCopy, nullptr, nullptr};

  // Generic rows first: the rules below read bits it has just written (byte 45 in
  // EncodeInputScaling) or fill words it left to them.
  if (auto e = BrioFieldCodec::Encode(kFirstGenTable, values, context, images)) return e;
  if (auto e = EncodeAverageTime(values, out)) return e;
  if (auto e = EncodeFailSafeLimits(values, context, images)) return e;
  // In alarm-output mode the alarm levels take these words, so the hidden
  // fail-safe levels are neither stored nor refused.
  if (values.Index(QStringLiteral("cbOutMode")) != 3) {
    if (auto e = EncodeLevel(values, "eFsmVmin", cal, out)) return e;
    if (auto e = EncodeLevel(values, "eFsmVmax", cal, out)) return e;
  }
  if (auto e = EncodeInputScaling(cal, out)) return e;
  // Word 116 is written as 0 on every successful encode.
  PutWord(out, kBurstEndOffset, 0);
  // Output mode comes before the analog output, and in alarm mode it fills words 28 and 30 with
  // the alarm levels.
  if (auto e = EncodeOutputMode(values, cal, out)) return e;
  if (auto e = EncodeAnalogOutput(values, context, cal, out)) return e;
  // Only the 0x87 bits are replaced, keeping the fail-safe list bits 0x18 and 0x60 the generic
  // encode wrote into byte 42.
  if (const std::optional<std::uint8_t> bits = HoldModeBits(values.Index(QStringLiteral("cbHoldMode")))) {
    out.Data[42] = static_cast<std::uint8_t>((out.Data[42] & ~0x87) | *bits);
  }
  config = out;
  return std::nullopt;
}

// Byte 44's 0x13 bits decide first: 0x01 is alarm output, 0x10 trigger input, any other non-zero
// mix communication. Only with none of them does byte 45's 0x11 choose an analog input,
// communication, or an empty label.
BrioLanguageText BrioFirstGenCodec::InPinLabel(const BrioConfigImage& config) {
  const BrioLanguageText alarm{LNG_OTHER_TEXT("AlarmOutput", "alarm output")};
  const BrioLanguageText trigger{LNG_OTHER_TEXT("ExtTriggerInput", "ext. trigger input")};
  const BrioLanguageText comm{LNG_OTHER_TEXT("CommInput", "communication input")};
  switch (config.Data[44] & 0x13) {
    case 0x00:
      break;
    case 0x01:
      return alarm;
    case 0x10:
      return trigger;
    default:
      return comm;
  }
  switch (config.Data[45] & 0x11) {
    case 0x01:
      return {LNG_OTHER_TEXT("AnalogAmbInput", "analog ambient input")};
    case 0x10:
      return {LNG_OTHER_TEXT("AnalogEmissInput", "analog emissivity input")};
    case 0x11:
      return comm;
    default:
      return {"", ""};
  }
}

BrioLanguageText BrioFirstGenCodec::CommEmissivityInputLabel() {
  return {LNG_OTHER_TEXT("CommEmissInput", "communication emissivity input")};
}

// Variants below 1, negative ones included, take the first table; all others the second.
const std::array<std::uint8_t, 128>& BrioFirstGenCodec::DefaultData(std::int16_t variant) {
  return variant < 1 ? kDefaultFirst : kDefaultSecond;
}

// Replaces the whole data array; the calibration image is not touched.
void BrioFirstGenCodec::LoadDefaults(std::int16_t variant, BrioConfigImage& config) {
  config.Data = DefaultData(variant);
}
