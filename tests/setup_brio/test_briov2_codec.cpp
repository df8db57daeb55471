/*
 * Checks Briov2Codec's conversion, in both directions, between raw device images (a config block,
 * an extended block and a calibration block) and named dialog values. Decode cases write single
 * words, bytes or bits into fresh images and compare one decoded control. Encode cases start from
 * factory defaults or an almost empty value set and read back the stored bytes. Further tests
 * cover the ordered range checks, which writes still happen after a failed check, and the baseline
 * rule: encoding values against a baseline built from the same images returns every untouched bit
 * unchanged. The last test covers BrioFieldCodec::KeepingPendingEdits.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "brio_codec_test_text.h"
#include "brio_first_gen_fixture.h"
#include "setup_brio/brio_second_gen_codes.h"
#include "setup_brio/briov2_codec.h"

using brio_test::Describe;
using brio_test::N;
using brio_test::SeparatorGuard;
using brio_test::SetWord;

namespace {

// Stores a 16-bit value little-endian, low byte at offset and high byte at offset + 1, into the
// extended image, matching how the cases read words back with data[o] | data[o + 1] << 8. There is
// no bounds check, so offset + 1 must lie inside Data.
void SetExtendedWord(BrioExtendedImage& c, int offset, std::uint16_t value) {
  c.Data[offset] = static_cast<std::uint8_t>(value & 0xFF);
  c.Data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Builds the capability set every test uses; by default the output mode mask lacks bit 15, so "TC
// K output" is not offered unless a caller passes 0x8018 together with tck (see
// ThermocoupleOutputOnlyWhereTheMaskHasBit15).
TBrioSecondGenCaps Briov2Caps(bool extendedIdentity = false, bool inputOff = false, bool tck = false,
                              std::uint16_t mask = 0x0018) {
  TBrioSecondGenCaps caps;
  caps.HasExtendedIdentity = extendedIdentity;
  caps.SupportsInputOff = inputOff;
  caps.HasTCKTable = tck;
  caps.OutputModeMask = mask;
  // The range is the same for every caller except RandomBriov2Caps, which overrides it; several
  // bound cases below (eTargetFsTmin failing at -30.1, eAmbientAt10V at 1000.1) sit just past
  // these two values.
  caps.RangeLow = -30.0f;
  caps.RangeHigh = 1000.0f;
  return caps;
}

// The factory defaults encoded into empty images.
Briov2Images DefaultBriov2Images(const TBrioSecondGenCaps& caps = Briov2Caps(), bool fahrenheit = false) {
  // Both images are marked loaded, as RandomBriov2Images does too, before the factory defaults are
  // encoded into them.
  Briov2Images images;
  images.Config.Loaded = true;
  images.Extended.Loaded = true;
  // No baseline is passed, so every value present in the defaults is encoded from its text, index,
  // mark or spin alone.
  const std::optional<BrioFieldError> e =
      Briov2Codec::Encode(Briov2Codec::FactoryDefaults(caps, fahrenheit), nullptr, caps, fahrenheit, images);
  // A failing default encode is recorded as a test failure, but the images are still returned so
  // the caller can go on.
  EXPECT_FALSE(e.has_value()) << Describe(e);
  return images;
}

// prior is taken by value: Decode fills this copy, and any list the images do not set keeps the
// index prior gave it, which is how the edge cases tell "left alone" from "no selection".
SetupValues DecodedBriov2(const Briov2Images& images, const TBrioSecondGenCaps& caps = Briov2Caps(),
                          bool fahrenheit = false, SetupValues prior = {}) {
  Briov2Codec::Decode(images, caps, fahrenheit, prior);
  return prior;
}

// The expected texts throughout use '.' as the decimal separator; DecodeFollowsTheDecimalSeparator
// switches to ',' with a SeparatorGuard for its own scope.
class Briov2CodecTest : public brio_test::PointSeparatorTest {};

// ---- Decode -----------------------------------------------------------------

TEST_F(Briov2CodecTest, DecodeEdgeCases) {
  // One decode case: a mutator applied to fresh images, the caps and unit to decode with, and the
  // single control whose decoded value must equal expected.
  struct Case {
    const char* what;
    std::function<void(Briov2Images&)> image;
    TBrioSecondGenCaps caps;
    bool fahrenheit;
    const char* name;
    SetupValue expected;
  };
  // Short builders for the four SetupValue kinds the cases compare: text, list index, check mark
  // and spin number.
  const auto T = [](const char* t) { return SetupValue::OfText(QString::fromUtf8(t)); };
  const auto I = [](int i) { return SetupValue::OfIndex(i); };
  const auto M = [](bool m) { return SetupValue::OfMark(m); };
  const auto S = [](double v) { return SetupValue::OfSpin(v); };
  // Each of these returns a mutator that writes exactly one location (config word, config byte,
  // extended byte, extended word); every other byte keeps what a default-constructed Briov2Images
  // holds.
  const auto word = [](int offset, std::uint16_t v) {
    return [=](Briov2Images& i) { SetWord(i.Config, offset, v); };
  };
  const auto byte = [](int offset, std::uint8_t v) {
    return [=](Briov2Images& i) { i.Config.Data[offset] = v; };
  };
  const auto ext = [](int offset, std::uint8_t v) {
    return [=](Briov2Images& i) { i.Extended.Data[offset] = v; };
  };
  const auto extWord = [](int offset, std::uint16_t v) {
    return [=](Briov2Images& i) { SetExtendedWord(i.Extended, offset, v); };
  };
  // Caps variants for the output list: tck has both the TC K table and bit 15 in the mask,
  // tckNarrow has the table but a mask without bit 15, and wideNoTck the reverse. Only tck makes
  // word 82 = 0x8000 decode as item 5; wideNoTck gives -1, and under tckNarrow bit 15 is ignored
  // so 0x8010 reads as item 0.
  const TBrioSecondGenCaps plain = Briov2Caps();
  const TBrioSecondGenCaps ident = Briov2Caps(true);
  const TBrioSecondGenCaps inputOff = Briov2Caps(false, true);
  const TBrioSecondGenCaps tck = Briov2Caps(false, false, true, 0x8018);
  const TBrioSecondGenCaps tckNarrow = Briov2Caps(false, false, true, 0x0018);
  const TBrioSecondGenCaps wideNoTck = Briov2Caps(false, false, false, 0x8018);

  // Lists start at an item no code gives: a code no item stands for shows
  // no selection, and a list the image does not set stays where it was.
  const Case cases[] = {
      {"count 0 shows the base", word(4, 0), plain, false, "eAvg", T("0.025")},
      {"count 12", word(4, 12), plain, false, "eAvg", T("0.300")},
      {"count 39998", word(4, 39998), plain, false, "eAvg", T("999.950")},
      {"emissivity", word(0, 950), plain, false, "eEmiss", T("0.950")},
      {"gain", word(24, 32768), plain, false, "eGain", T("1.000")},
      {"gain 0xFFFF", word(24, 0xFFFF), plain, false, "eGain", T("2.000")},
      {"offset", word(26, 1100), plain, false, "eOffs", T("10.0")},
      {"offset in F", word(26, 1100), plain, true, "eOffs", T("18.0")},
      {"hold time", word(6, 15), plain, false, "eHTime", T("1.5")},
      {"temperature", word(58, 1250), plain, false, "eTmin", T("25.0")},
      {"temperature in F", word(58, 1250), plain, true, "eTmin", T("77.0")},
      {"temperature from 1000 up", word(60, 11013), plain, false, "eTmax", T("1001")},
      {"temperature above 3000 C", word(60, 0xFFFF), plain, false, "eTmax", T("-----")},
      {"difference", word(10, 30), plain, false, "eHHysterese", T("3.0")},
      {"difference in F", word(10, 30), plain, true, "eHHysterese", T("5.4")},
      {"mV", word(92, 3500), plain, false, "eMVmin", T("3500")},
      {"alarm volts", ext(76, 35), plain, false, "eAlarmMVmin", T("3.5")},
      {"LED percent (extended)", extWord(68, 1500), plain, false, "eLED_Percent_Tmin", T("50.0")},
      {"IN percent (extended)", extWord(74, 2000), plain, true, "eMVin_Percent_Tmax", T("212.0")},
      {"hold 0x05 is no code", byte(38, 0x05), plain, false, "cbHoldMode", I(-1)},
      {"hold peak", byte(38, 0x04 | 0x60), plain, false, "cbHoldMode", I(1)},
      {"hold valley", byte(38, 0x80), plain, false, "cbHoldMode", I(2)},
      {"hold adv. peak", byte(38, 0x01), plain, false, "cbHoldMode", I(3)},
      {"hold adv. valley", byte(38, 0x02 | 0x08), plain, false, "cbHoldMode", I(4)},
      {"fail-safe head", byte(38, 0x08), plain, false, "cbAmbFailSafe", M(true)},
      {"fail-safe either", byte(38, 0x10), plain, false, "cbFailsafe", M(true)},
      {"fail-safe neither", byte(38, 0x87), plain, false, "cbFailsafe", M(false)},
      {"smart averaging", byte(39, 0x40), plain, false, "cbAvgMode", I(1)},
      {"material table", byte(40, 0x80), plain, false, "cbMaterialTable", M(true)},
      {"0-5 V", byte(40, 0x20), plain, false, "rgMatTabPower", I(0)},
      {"0-10 V", byte(40, 0x80), plain, false, "rgMatTabPower", I(1)},
      {"ambient head", byte(41, 0x24), plain, false, "cbAmb_Src", I(0)},
      {"ambient fixed", byte(41, 0x22), plain, false, "cbAmb_Src", I(1)},
      {"ambient unknown", byte(41, 0x25), plain, false, "cbAmb_Src", I(-1)},
      {"burst 0x027C", word(46, 0x027C), plain, false, "cbBurst3", I(8)},
      {"burst 0x027C, ext. identity", word(46, 0x027C), ident, false, "cbBurst3", I(9)},
      {"burst 0x0280", word(56, 0x0280), plain, false, "cbBurst8", I(9)},
      {"burst 0x0280, ext. identity", word(56, 0x0280), ident, false, "cbBurst8", I(0)},
      {"burst 0x0272, ext. identity", word(42, 0x0272), ident, false, "cbBurst1", I(7)},
      {"burst unknown", word(42, 0x1234), plain, false, "cbBurst1", I(0)},
      {"LED off", byte(78, 0x00), plain, false, "cbBlueLEDMode", I(0)},
      {"LED aiming, minimum", byte(78, 0x03), plain, false, "cbBlueLEDMode", I(2)},
      {"LED aiming, minimum: sighting", byte(78, 0x03), plain, false, "cbSightingMode", I(1)},
      {"LED aiming, maximum: sighting", byte(78, 0x02), plain, false, "cbSightingMode", I(0)},
      {"LED percent", byte(78, 0x05), plain, false, "cbBlueLEDMode", I(4)},
      {"LED code 6", byte(78, 0x06), plain, false, "cbBlueLEDMode", I(-1)},
      {"LED code 7: sighting kept", byte(78, 0x07), plain, false, "cbSightingMode", I(7)},
      {"LED alarm closed", byte(78, 0x08), plain, false, "cbBlueLEDalarmMode", I(1)},
      {"LED source 11", byte(78, 0x30), plain, false, "cbBlueLEDalarmSource", I(1)},
      {"LED source 01", byte(78, 0x10), plain, false, "cbBlueLEDalarmSource", I(2)},
      {"LED source 10", byte(78, 0x20), plain, false, "cbBlueLEDalarmSource", I(3)},
      {"LED difference", byte(78, 0x80), plain, false, "cbAL1DiffMode", M(true)},
      {"input emissivity", word(82, 0x0002), plain, false, "cbInMode", I(0)},
      {"input valid high", word(82, 0x0005), plain, false, "cbInMode", I(2)},
      {"input valid low", word(82, 0x0004), plain, false, "cbInMode", I(3)},
      {"input communication", word(82, 0x0018), plain, false, "cbInMode", I(6)},
      {"input percent", word(82, 0x2000), plain, false, "cbInMode", I(8)},
      {"input 0x2007 without input-off", word(82, 0x2007), plain, false, "cbInMode", I(-1)},
      {"input 0x2007 with input-off", word(82, 0x2007), inputOff, false, "cbInMode", I(9)},
      {"input 0x2001", word(82, 0x2001), inputOff, false, "cbInMode", I(-1)},
      {"IN alarm closed", word(82, 0x0020), plain, false, "cbInAlarmMode", I(1)},
      {"IN source 11", word(82, 0x00C0), plain, false, "cbInAlarmSource", I(1)},
      {"IN source 01", word(82, 0x0040), plain, false, "cbInAlarmSource", I(2)},
      {"OUT alarm closed", word(82, 0x0100), plain, false, "cbOutAlarmMode", I(1)},
      {"OUT source 10", word(82, 0x0400), plain, false, "cbOutAlarmSource", I(3)},
      {"IN difference", word(82, 0x0800), plain, false, "cbAL2DiffMode", M(true)},
      {"OUT difference", word(82, 0x1000), plain, false, "cbAL3DiffMode", M(true)},
      {"indication", word(82, 0x4000), plain, false, "cbIndicationAtAlarm", M(true)},
      {"out mV", word(82, 0x0010), plain, false, "cbOutMode", I(0)},
      {"out alarm", word(82, 0x0008), plain, false, "cbOutMode", I(1)},
      {"out communication", word(82, 0x0000), plain, false, "cbOutMode", I(3)},
      {"out burst", word(82, 0x0018), plain, false, "cbOutMode", I(4)},
      {"out mV with online maintenance",
       [](Briov2Images& i) {
         // 0x0010 in word 82 alone decodes as output item 0 (mV); the extended byte below turns
         // the same code into item 2.
         SetWord(i.Config, 82, 0x0010);
         // The low bit of extended byte 65 marks online maintenance; EncodedListsAndBits expects
         // item 2 to set it (0xF0 becomes 0xF1) and item 4 to clear it.
         i.Extended.Data[65] = 0x01;
       },
       plain, false, "cbOutMode", I(2)},
      {"out TC K", word(82, 0x8000), tck, false, "cbOutMode", I(5)},
      {"out 0x8000 where no TC K is offered", word(82, 0x8000), wideNoTck, false, "cbOutMode", I(-1)},
      {"out bit 15 outside the mask", word(82, 0x8010), tckNarrow, false, "cbOutMode", I(0)},
      {"material emissivity", extWord(0, 950), plain, false, "dseEmiss0", S(0.95)},
      {"material alarm, never converted", extWord(56, 1400), plain, true, "dseAl9", S(40.0)},
      {"material difference", extWord(4, 0x0001), plain, false, "cbDiff0", M(true)},
      {"material difference, other bits", extWord(10, 0xFFFE), plain, false, "cbDiff1", M(false)},
      {"prealarm difference", extWord(60, 25), plain, true, "dsePrealarmDiff", S(2.5)},
      {"tristate alarm", ext(64, 75), plain, false, "dseTSalarm", S(7.5)},
      {"voltage for service", ext(66, 24), plain, false, "dseVoltageForService", S(24.0)},
  };
  // Every case gets fresh images with only its own location written, so the expected value depends
  // on that one write plus the seeded prior below.
  for (const Case& c : cases) {
    Briov2Images images;
    c.image(images);
    // The lists start at indices no code produces (7, 77, 3) so a result of -1 proves the decode
    // cleared a list, while an unchanged 7, as in "LED code 7: sighting kept", proves it left the
    // list alone.
    SetupValues prior;
    for (const char* list : {"cbAmb_Src", "cbBlueLEDMode", "cbSightingMode", "cbOutMode"})
      prior.SetIndex(N(list), 7);
    // cbInMode and cbHoldMode get their own starting indices; 3 for hold is also a real item
    // (advanced peak), so "hold 0x05 is no code" only passes if the decode overwrites it with -1.
    prior.SetIndex(N("cbInMode"), 77);
    prior.SetIndex(N("cbHoldMode"), 3);
    // The decode runs with each case's caps and unit, so identical bytes can give different items,
    // for example burst 0x027C giving 8 plain and 9 with extended identity.
    const SetupValues v = DecodedBriov2(images, c.caps, c.fahrenheit, prior);
    // Comparing optionals also fails when the decode never sets the named control at all.
    EXPECT_EQ(v.Get(N(c.name)), std::optional<SetupValue>(c.expected)) << c.what;
  }
}

// The decoded texts follow the current decimal separator: with ',' set, 950 shows as "0,950" and
// 1250 as "25,0".
TEST_F(Briov2CodecTest, DecodeFollowsTheDecimalSeparator) {
  // The guard switches the separator to ',' for the rest of this test only.
  SeparatorGuard comma(QLatin1Char(','));
  Briov2Images images;
  SetWord(images.Config, 0, 950);
  SetWord(images.Config, 58, 1250);
  const SetupValues v = DecodedBriov2(images);
  EXPECT_EQ(v.Text(N("eEmiss")), QStringLiteral("0,950"));
  EXPECT_EQ(v.Text(N("eTmin")), QStringLiteral("25,0"));
  // Word 4 is never written here and decodes like an averaging count of 0, which shows the base
  // value 0.025 rather than zero.
  EXPECT_EQ(v.Text(N("eAvg")), QStringLiteral("0,025"));
}

// ---- Checks -------------------------------------------------------------------

TEST_F(Briov2CodecTest, TheTableHoldsTheChecksInOrderWithTheirLabels) {
  // The captions of the 27 checked rows in table order; "input alarm value" and "output alarm
  // value" each appear twice, so captions need not be unique while control names must be.
  const char* const labels[27] = {"Emissivity",
                                  "Transmission",
                                  "Average time",
                                  "avg. smart hysterese",
                                  "gen. Gain",
                                  "gen. Offset",
                                  "fixed ambient Temp",
                                  "failsafe Headtemp. min.",
                                  "failsafe Headtemp. max.",
                                  "failsafe Objecttemp. min.",
                                  "failsafe Objecttemp. max.",
                                  "failsafe Head mV min.",
                                  "failsafe Head mV max.",
                                  "failsafe Object mV min.",
                                  "failsafe Object mV max.",
                                  "input alarm value",
                                  "input alarm value",
                                  "output alarm value",
                                  "output alarm value",
                                  "output alarm mV min value",
                                  "output alarm mV max value",
                                  "input ext. emissivity @ 0V",
                                  "input ext. emissivity @ 10V",
                                  "mV in , ext. ambient Tmin",
                                  "mV in , ext. ambient Tmax",
                                  "aiming hysterese",
                                  "aiming reset time"};
  // The first 27 rows must be the checked ones with Check.Order running 1 to 27; ASSERT_GE stops
  // the loop from indexing past a shorter table.
  const BrioFieldTable table = Briov2Codec::Table();
  ASSERT_GE(table.size(), 27u);
  for (int i = 0; i < 27; ++i) {
    EXPECT_EQ(table[i].Check.Order, i + 1) << table[i].Name;
    EXPECT_STREQ(table[i].Caption, labels[i]) << table[i].Name;
  }
  // Every row after the 27th has order 0, meaning no range check, like eTmin in
  // TheFirstFailingCheckIsReported.
  for (std::size_t i = 27; i < table.size(); ++i) EXPECT_EQ(table[i].Check.Order, 0) << table[i].Name;
  // Every control name once.
  QStringList names;
  for (const BrioFieldRow& row : table) names << QString::fromLatin1(row.Name);
  // removeDuplicates returns how many entries it dropped, so 0 means each control name appears in
  // exactly one row.
  EXPECT_EQ(names.removeDuplicates(), 0);
}

// Each case changes one text in the factory defaults and encodes without a baseline. Bounds apply
// in the display unit: eFixAmb accepts 1000 in Celsius and 1832 in Fahrenheit (1000 × 1.8 + 32),
// eAmbFsTmin -20 C and -4 F, eAmbFsTmax 125 C and 257 F. Comma input such as "0,5" passes under
// the point separator, while "", "-----" and "inf" fail.
TEST_F(Briov2CodecTest, ChecksAcceptTheirBoundsInTheDisplayUnit) {
  struct Case {
    const char* name;
    const char* text;
    bool fahrenheit;
    // When set, the caption of the check that must fail; the expected message is "Error value : "
    // followed by it.
    const char* failsWith;  // nullptr: passes
  };
  const Case cases[] = {
      {"eEmiss", "1.1", false, nullptr},
      {"eEmiss", "1.1001", false, "Emissivity"},
      {"eEmiss", "0,5", false, nullptr},
      {"eEmiss", "0.5", false, nullptr},
      {"eEmiss", "0.0999", false, "Emissivity"},
      {"eEmiss", "-----", false, "Emissivity"},
      {"eEmiss", "", false, "Emissivity"},
      {"eEmiss", "inf", false, "Emissivity"},
      {"eTrans", "0.1", false, nullptr},
      {"eTrans", "1.2", false, "Transmission"},
      {"eAvg", "0.02", false, nullptr},
      {"eAvg", "999.95", false, nullptr},
      {"eAvg", "1000", false, "Average time"},
      {"eAvg", "-0.1", false, "Average time"},
      {"eAvgSmartHysterese", "100", false, nullptr},
      {"eAvgSmartHysterese", "100.1", false, "avg. smart hysterese"},
      {"eGain", "1.99996", false, nullptr},
      {"eGain", "2", false, "gen. Gain"},
      {"eOffs", "-100", false, nullptr},
      {"eOffs", "100", false, nullptr},
      {"eOffs", "100.1", false, "gen. Offset"},
      {"eOffs", "-100.1", false, "gen. Offset"},
      {"eOffs", "-176.8", true, nullptr},
      {"eOffs", "183.2", true, nullptr},
      {"eOffs", "183.3", true, "gen. Offset"},
      {"eOffs", "-176.9", true, "gen. Offset"},
      {"eFixAmb", "-20", false, nullptr},
      {"eFixAmb", "-20.1", false, "fixed ambient Temp"},
      {"eFixAmb", "1000", false, nullptr},
      {"eFixAmb", "1832", true, nullptr},
      {"eFixAmb", "1832.1", true, "fixed ambient Temp"},
      {"eAmbFsTmin", "-20", false, nullptr},
      {"eAmbFsTmin", "-20.1", false, "failsafe Headtemp. min."},
      {"eAmbFsTmax", "125", false, nullptr},
      {"eAmbFsTmax", "125.1", false, "failsafe Headtemp. max."},
      {"eAmbFsTmin", "-4", true, nullptr},
      {"eAmbFsTmin", "-4.1", true, "failsafe Headtemp. min."},
      {"eAmbFsTmax", "257", true, nullptr},
      {"eAmbFsTmax", "257.1", true, "failsafe Headtemp. max."},
      {"eInAlarmTempHead", "257.1", true, "input alarm value"},
      {"eOutAlarmTempHead", "-4.1", true, "output alarm value"},
      {"eTargetFsTmin", "-30", false, nullptr},
      {"eTargetFsTmin", "-30.1", false, "failsafe Objecttemp. min."},
      {"eTargetFsTmax", "-22", true, nullptr},
      {"eTargetFsTmax", "-22.1", true, "failsafe Objecttemp. max."},
      {"eTargetFsmVmax", "11000", false, nullptr},
      {"eTargetFsmVmax", "11000.1", false, "failsafe Object mV max."},
      {"eAmbFsmVmin", "-1", false, "failsafe Head mV min."},
      {"eAlarmMVmax", "11", false, nullptr},
      {"eAlarmMVmax", "11.1", false, "output alarm mV max value"},
      {"eEmissAt10V", "1.1", false, nullptr},
      {"eEmissAt0V", "0.09", false, "input ext. emissivity @ 0V"},
      {"eAmbientAt10V", "1000.1", false, "mV in , ext. ambient Tmax"},
      {"eAimingHysterese", "900", false, nullptr},
      {"eAimingHysterese", "900.1", false, "aiming hysterese"},
      {"eAimingHysterese", "1732", true, nullptr},
      {"eAimingHysterese", "1732.1", true, "aiming hysterese"},
      {"eAimingresetTime", "999.95", false, nullptr},
      {"eAimingresetTime", "1000", false, "aiming reset time"},
  };
  // Fresh default images and values are built per case, so a failure in one case cannot leak bytes
  // into the next.
  for (const Case& c : cases) {
    const TBrioSecondGenCaps caps = Briov2Caps();
    Briov2Images images = DefaultBriov2Images(caps, c.fahrenheit);
    SetupValues v = Briov2Codec::FactoryDefaults(caps, c.fahrenheit);
    v.SetText(N(c.name), QString::fromLatin1(c.text));
    // The encode goes into images that already hold the defaults, so only the one changed field
    // can cause an error.
    const std::optional<BrioFieldError> e = Briov2Codec::Encode(v, nullptr, caps, c.fahrenheit, images);
    const std::string what = std::string(c.name) + " = \"" + c.text + (c.fahrenheit ? "\" F" : "\" C");
    if (c.failsWith) {
      ASSERT_TRUE(e.has_value()) << what;
      EXPECT_EQ(e->Control, N(c.name)) << what;
      // The error carries both the control to point at and the caption of its check.
      EXPECT_EQ(e->Message(), QStringLiteral("Error value : ") + QLatin1String(c.failsWith)) << what;
    } else {
      EXPECT_FALSE(e.has_value()) << what << ": " << Describe(e);
    }
  }
}

// Two checks fail here: eAimingresetTime (order 27) and eTrans (order 2). The report names eTrans,
// so checks are tried in order and the lowest failing one wins.
TEST_F(Briov2CodecTest, TheFirstFailingCheckIsReported) {
  const TBrioSecondGenCaps caps = Briov2Caps();
  Briov2Images images = DefaultBriov2Images(caps);
  SetupValues v = Briov2Codec::FactoryDefaults(caps, false);
  // 5000 is beyond the aiming reset time bound, which ChecksAcceptTheirBoundsInTheDisplayUnit puts
  // below 1000.
  v.SetText(N("eAimingresetTime"), QStringLiteral("5000"));
  v.SetText(N("eTrans"), QStringLiteral("2"));
  // eTmin has no check row; its bad text would be refused by a later stage, yet the error still
  // names eTrans, so that stage never runs ahead of the checks.
  v.SetText(N("eTmin"), QStringLiteral("x"));  // unchecked, refused later
  const std::optional<BrioFieldError> e = Briov2Codec::Encode(v, nullptr, caps, false, images);
  ASSERT_TRUE(e.has_value());
  // The whole error is compared: the control and the caption only, with no raw value.
  EXPECT_EQ(*e, (BrioFieldError{N("eTrans"), QStringLiteral("Transmission")}));
}

// ---- Encode -------------------------------------------------------------------

TEST_F(Briov2CodecTest, EncodedNumbers) {
  // One numeric field per case: its text and unit, which image it lives in, its offset and width,
  // and the raw integer expected there.
  struct Case {
    const char* name;
    const char* text;
    bool fahrenheit;
    bool extended;
    int offset;
    int bytes;
    int expected;
  };
  // Worked numbers: eAvg stores counts of 0.025 (0.3 becomes 12, 0.025 becomes 1, 0.02 becomes 0);
  // eHTime 1000 is stored as 9999, not 10000; temperatures are tenths plus 1000, so 25.0 C and
  // 77.0 F both give 1250; differences in F are divided by 1.8 first (5.4 F gives 30). Ties go to
  // the even count: eMVmin 2.5 gives 2, eMVmax 3.5 gives 4, eAlarmMVmin 0.25 gives 2.
  const Case cases[] = {
      {"eEmiss", "0,5", false, false, 0, 2, 500},
      {"eEmiss", "1.1", false, false, 0, 2, 1100},
      {"eAvg", "0.02", false, false, 4, 2, 0},
      {"eAvg", "0.025", false, false, 4, 2, 1},
      {"eAvg", "0.3", false, false, 4, 2, 12},
      {"eAvg", "999.95", false, false, 4, 2, 39998},
      {"eHTime", "1.5", false, false, 6, 2, 15},
      {"eHTime", "1000", false, false, 6, 2, 9999},
      {"eHSchwelle", "25.0", false, false, 8, 2, 1250},
      {"eHSchwelle", "77.0", true, false, 8, 2, 1250},
      {"eHSchwelle", "-0.05", false, false, 8, 2, 999},  // the single's -0.0500000007
      {"eHHysterese", "5.4", true, false, 10, 2, 30},
      {"eGain", "1", false, false, 24, 2, 32768},
      {"eOffs", "18", true, false, 26, 2, 1100},
      {"eOffs", "-100", false, false, 26, 2, 0},
      {"eMVmin", "2.5", false, false, 92, 2, 2},
      {"eMVmax", "3.5", false, false, 94, 2, 4},
      {"eAimingresetTime", "10", false, false, 98, 2, 100},
      {"eAvgSmartHysterese", "3.6", true, false, 100, 2, 20},
      {"eAlarmMVmin", "0.25", false, true, 76, 1, 2},
      {"eAlarmMVmax", "3.5", false, true, 77, 1, 35},
      {"eLED_Percent_Tmax", "212", true, true, 70, 2, 2000},
  };
  for (const Case& c : cases) {
    const TBrioSecondGenCaps caps = Briov2Caps();
    Briov2Images images = DefaultBriov2Images(caps, c.fahrenheit);
    SetupValues v = Briov2Codec::FactoryDefaults(caps, c.fahrenheit);
    v.SetText(N(c.name), QString::fromLatin1(c.text));
    const std::optional<BrioFieldError> e = Briov2Codec::Encode(v, nullptr, caps, c.fahrenheit, images);
    EXPECT_FALSE(e.has_value()) << c.name << ": " << Describe(e);
    const auto& data = c.extended ? std::span<const std::uint8_t>(images.Extended.Data)
                                  : std::span<const std::uint8_t>(images.Config.Data);
    // Reads the raw value back little-endian, one byte or two, to compare with the expected
    // integer.
    const int raw = c.bytes == 1 ? data[c.offset] : data[c.offset] | (data[c.offset + 1] << 8);
    EXPECT_EQ(raw, c.expected) << c.name << " = \"" << c.text << "\"";
  }
}

// Each case presets only the bits of before at one location, encodes a value set holding just the
// one control, and compares only the bits under mask. Items with no selection (-1) keep the bits
// already there, except cbOutMode, whose -1 stores 0x0000 like item 3 (communication output), and
// cbAmb_Src, where the high nibble becomes 2 anyway (0x07 becomes 0x27).
TEST_F(Briov2CodecTest, EncodedListsAndBits) {
  struct Case {
    const char* name;
    SetupValue value;
    TBrioSecondGenCaps caps;
    bool extended;
    int offset;
    int bytes;
    unsigned mask;
    // before is written into the images first, so a kept value and a written value can be told
    // apart.
    unsigned before;  // the bits under the mask before
    unsigned expected;
  };
  const auto I = [](int i) { return SetupValue::OfIndex(i); };
  const auto M = [](bool m) { return SetupValue::OfMark(m); };
  const TBrioSecondGenCaps plain = Briov2Caps();
  const TBrioSecondGenCaps ident = Briov2Caps(true);
  const TBrioSecondGenCaps inputOff = Briov2Caps(false, true);
  // Codes can depend on caps: cbBurst2 item 8 stores 0x027C plain and 0x0278 with extended
  // identity, and cbInMode item 9 stores 0x2007 only with input-off support, otherwise the preset
  // 0x0001 stays.
  const Case cases[] = {
      {"cbHoldMode", I(1), plain, false, 38, 1, 0x87, 0x00, 0x04},
      {"cbHoldMode", I(2), plain, false, 38, 1, 0x87, 0x00, 0x80},
      {"cbHoldMode", I(3), plain, false, 38, 1, 0x87, 0x00, 0x01},
      {"cbHoldMode", I(4), plain, false, 38, 1, 0x87, 0x00, 0x02},
      {"cbHoldMode", I(0), plain, false, 38, 1, 0x87, 0x85, 0x00},
      {"cbAvgMode", I(0), plain, false, 39, 1, 0x40, 0x40, 0x00},
      {"cbMaterialTable", M(true), plain, false, 40, 1, 0x80, 0x00, 0x80},
      {"rgMatTabPower", I(0), plain, false, 40, 1, 0x20, 0x00, 0x20},
      {"rgMatTabPower", I(1), plain, false, 40, 1, 0x20, 0x20, 0x00},
      {"cbAmb_Src", I(1), plain, false, 41, 1, 0xFF, 0x04, 0x22},
      {"cbAmb_Src", I(0), plain, false, 41, 1, 0xFF, 0x02, 0x24},
      {"cbAmb_Src", I(-1), plain, false, 41, 1, 0xFF, 0x07, 0x27},
      {"cbBurst2", I(8), plain, false, 44, 2, 0xFFFF, 0, 0x027C},
      {"cbBurst2", I(8), ident, false, 44, 2, 0xFFFF, 0, 0x0278},
      {"cbBurst8", I(9), ident, false, 56, 2, 0xFFFF, 0, 0x027C},
      {"cbBurst8", I(-1), ident, false, 56, 2, 0xFFFF, 0x4321, 0x4321},
      {"cbBlueLEDMode", I(3), plain, false, 78, 1, 0x07, 0x00, 0x04},
      {"cbBlueLEDMode", I(4), plain, false, 78, 1, 0x07, 0x00, 0x05},
      {"cbBlueLEDMode", I(-1), plain, false, 78, 1, 0x07, 0x06, 0x06},
      {"cbBlueLEDalarmMode", I(1), plain, false, 78, 1, 0x08, 0x00, 0x08},
      {"cbBlueLEDalarmMode", I(-1), plain, false, 78, 1, 0x08, 0x08, 0x08},
      {"cbBlueLEDalarmSource", I(1), plain, false, 78, 1, 0x30, 0x00, 0x30},
      {"cbBlueLEDalarmSource", I(2), plain, false, 78, 1, 0x30, 0x00, 0x10},
      {"cbBlueLEDalarmSource", I(3), plain, false, 78, 1, 0x30, 0x00, 0x20},
      {"cbInMode", I(0), plain, false, 82, 2, 0x2007, 0x0000, 0x0002},
      {"cbInMode", I(2), plain, false, 82, 2, 0x2007, 0x0000, 0x0005},
      {"cbInMode", I(5), plain, false, 82, 2, 0x2007, 0x0000, 0x0007},
      {"cbInMode", I(8), plain, false, 82, 2, 0x2007, 0x0000, 0x2000},
      {"cbInMode", I(9), plain, false, 82, 2, 0x2007, 0x0001, 0x0001},
      {"cbInMode", I(9), inputOff, false, 82, 2, 0x2007, 0x0001, 0x2007},
      {"cbInMode", I(-1), plain, false, 82, 2, 0x2007, 0x2001, 0x2001},
      {"cbInAlarmMode", I(1), plain, false, 82, 2, 0x0020, 0, 0x0020},
      {"cbOutAlarmMode", I(1), plain, false, 82, 2, 0x0100, 0, 0x0100},
      {"cbIndicationAtAlarm", M(true), plain, false, 82, 2, 0x4000, 0, 0x4000},
      // Alarm sources and difference modes are stored with the decode's codes.
      {"cbInAlarmSource", I(1), plain, false, 82, 2, 0x00C0, 0x0000, 0x00C0},
      {"cbInAlarmSource", I(2), plain, false, 82, 2, 0x00C0, 0x0000, 0x0040},
      {"cbInAlarmSource", I(3), plain, false, 82, 2, 0x00C0, 0x0000, 0x0080},
      {"cbInAlarmSource", I(0), plain, false, 82, 2, 0x00C0, 0x00C0, 0x0000},
      {"cbInAlarmSource", I(-1), plain, false, 82, 2, 0x00C0, 0x0080, 0x0080},
      {"cbOutAlarmSource", I(1), plain, false, 82, 2, 0x0600, 0x0000, 0x0600},
      {"cbOutAlarmSource", I(2), plain, false, 82, 2, 0x0600, 0x0000, 0x0200},
      {"cbOutAlarmSource", I(3), plain, false, 82, 2, 0x0600, 0x0000, 0x0400},
      {"cbOutAlarmSource", I(-1), plain, false, 82, 2, 0x0600, 0x0400, 0x0400},
      {"cbAL1DiffMode", M(true), plain, false, 78, 1, 0x80, 0x00, 0x80},
      {"cbAL1DiffMode", M(false), plain, false, 78, 1, 0x80, 0x80, 0x00},
      {"cbAL2DiffMode", M(true), plain, false, 82, 2, 0x0800, 0, 0x0800},
      {"cbAL3DiffMode", M(true), plain, false, 82, 2, 0x1000, 0, 0x1000},
      {"cbAL3DiffMode", M(false), plain, false, 82, 2, 0x1000, 0x1000, 0},
      {"cbOutMode", I(0), plain, false, 82, 2, 0x0018, 0x0000, 0x0010},
      {"cbOutMode", I(1), plain, false, 82, 2, 0x0018, 0x0000, 0x0008},
      {"cbOutMode", I(3), plain, false, 82, 2, 0x0018, 0x0018, 0x0000},
      {"cbOutMode", I(4), plain, false, 82, 2, 0x0018, 0x0000, 0x0018},
      {"cbOutMode", I(-1), plain, false, 82, 2, 0x0018, 0x0018, 0x0000},
      {"cbOutMode", I(2), plain, true, 65, 1, 0xFF, 0xF0, 0xF1},
      {"cbOutMode", I(4), plain, true, 65, 1, 0xFF, 0xF1, 0xF0},
      {"cbDiff3", M(true), plain, true, 22, 2, 0xFFFF, 0xABCC, 0xABCD},
      {"dseEmiss9", SetupValue::OfSpin(0.951), plain, true, 54, 2, 0xFFFF, 0, 951},
      {"dseAl9", SetupValue::OfSpin(85.0), plain, true, 56, 2, 0xFFFF, 0, 1850},
      {"dsePrealarmDiff", SetupValue::OfSpin(2.5), plain, true, 60, 2, 0xFFFF, 0, 25},
      {"dseTSprealarm", SetupValue::OfSpin(3.3), plain, true, 63, 1, 0xFF, 0, 33},
      {"dseVoltageForService", SetupValue::OfSpin(24.0), plain, true, 66, 1, 0xFF, 0, 24},
  };
  for (const Case& c : cases) {
    Briov2Images images;
    // The span picks the image the case names; writing through it changes images directly.
    const std::span<std::uint8_t> data = c.extended ? std::span<std::uint8_t>(images.Extended.Data)
                                                    : std::span<std::uint8_t>(images.Config.Data);
    data[c.offset] = static_cast<std::uint8_t>(c.before & 0xFF);
    if (c.bytes == 2) data[c.offset + 1] = static_cast<std::uint8_t>(c.before >> 8);
    // Only this control holds a value: the others keep their bits.
    SetupValues v;
    v.Set(N(c.name), c.value);
    // Fahrenheit is passed on purpose: the material table spins are not converted, so dseAl9 =
    // 85.0 still stores 1850 (85 × 10 + 1000).
    const std::optional<BrioFieldError> e = Briov2Codec::Encode(v, nullptr, c.caps, true, images);
    const std::string what = std::string(c.name) + " offset " + std::to_string(c.offset);
    // The 27 checks fail on the missing texts; only the always-written part counts here.
    EXPECT_TRUE(e.has_value()) << what;
    const unsigned raw = c.bytes == 1 ? data[c.offset] : data[c.offset] | (data[c.offset + 1] << 8);
    // Only the bits under mask are compared; neighbouring bits of the same byte or word belong to
    // other controls.
    EXPECT_EQ(raw & c.mask, c.expected) << what;
  }
}

// With LED mode item 2 (aiming) the sighting list picks the low three bits of byte 78: code 2 only
// for sighting 0, and code 3 for 1 and also for -1. Decode reads 0x02 back as sighting 0 and 0x03
// as sighting 1.
TEST_F(Briov2CodecTest, SightingModeChoosesTheAimingCode) {
  for (const int sighting : {0, 1, -1}) {
    Briov2Images images;
    SetupValues v;
    v.SetIndex(N("cbBlueLEDMode"), 2);
    v.SetIndex(N("cbSightingMode"), sighting);
    Briov2Codec::Encode(v, nullptr, Briov2Caps(), false, images);
    // The result is taken even though Encode fails on the missing checked texts, since this code
    // is among the bits written regardless.
    EXPECT_EQ(images.Config.Data[78] & 0x07, sighting == 0 ? 2 : 3) << sighting;
  }
}

// Byte 38 holds the head (0x08) and target (0x10) fail-safe bits. Each is set only when cbFailsafe
// and its own mark are both on; with cbFailsafe off or both marks off the two bits are cleared.
TEST_F(Briov2CodecTest, FailSafeBitsAreSetOnlyWhileFailSafeIsOn) {
  struct Case {
    bool failsafe, head, target;
    std::uint8_t expected;
  };
  const Case cases[] = {{true, true, true, 0x18},
                        {true, true, false, 0x08},
                        {true, false, true, 0x10},
                        {false, true, true, 0x00},
                        {true, false, false, 0x00}};
  for (const Case& c : cases) {
    const TBrioSecondGenCaps caps = Briov2Caps();
    Briov2Images images = DefaultBriov2Images(caps);
    // The preset has both fail-safe bits on, so each case also shows that the encode clears them;
    // 0x60 and hold code 0x04 belong to other controls and must survive.
    images.Config.Data[38] = 0x60 | 0x18 | 0x04;
    SetupValues v = Briov2Codec::FactoryDefaults(caps, false);
    v.SetIndex(N("cbHoldMode"), 1);
    v.SetMark(N("cbFailsafe"), c.failsafe);
    v.SetMark(N("cbAmbFailSafe"), c.head);
    v.SetMark(N("cbTargetFailSafe"), c.target);
    ASSERT_FALSE(Briov2Codec::Encode(v, nullptr, caps, false, images).has_value());
    // 0x60 is kept and hold item 1 rewrites 0x04, so only the fail-safe pair may differ between
    // cases.
    EXPECT_EQ(images.Config.Data[38], 0x60 | 0x04 | c.expected);
  }
}

// The ambient source byte always leaves the encode with high nibble 2, even from an empty value
// set: 0xF4 comes out as 0x24, the low nibble 4 kept because no source is chosen.
TEST_F(Briov2CodecTest, AmbientSourceHighNibbleIsAlwaysTwo) {
  Briov2Images images;
  images.Config.Data[41] = 0xF4;
  Briov2Codec::Encode({}, nullptr, Briov2Caps(), false, images);
  // The error from the empty value set is ignored; only byte 41 matters here.
  EXPECT_EQ(images.Config.Data[41], 0x24);
}

// A failing check leaves the fields stored only after every check passed,
// and stores the modes, channels and the material table all the same.
TEST_F(Briov2CodecTest, AFailedCheckStillWritesTheModesButNotTheCheckedFields) {
  // The encode fails on eTrans (check 2). Emissivity, transmission, the alarm mV byte and the
  // fail-safe bits stay as before, while bursts, output and hold modes, the material table and the
  // aiming hysteresis are written anyway. eAimingHysterese, itself one of the 27 checks, lands in
  // word 96 all the same.
  const TBrioSecondGenCaps caps = Briov2Caps();
  const Briov2Images before = DefaultBriov2Images(caps);
  Briov2Images images = before;
  SetupValues v = Briov2Codec::FactoryDefaults(caps, false);
  v.SetText(N("eEmiss"), QStringLiteral("0.800"));
  // 5 is far outside the transmission range, whose upper bound lies between 0.1 and 1.2 per the
  // check cases.
  v.SetText(N("eTrans"), QStringLiteral("5"));  // check 2 fails
  v.SetText(N("eAlarmMVmin"), QStringLiteral("1.0"));
  v.SetMark(N("cbFailsafe"), true);
  v.SetMark(N("cbAmbFailSafe"), true);
  v.SetIndex(N("cbBurst4"), 5);
  v.SetIndex(N("cbOutMode"), 4);
  v.SetIndex(N("cbHoldMode"), 2);
  v.SetSpin(N("dseAl3"), 99.0);
  v.SetText(N("eAimingHysterese"), QStringLiteral("3.0"));
  const std::optional<BrioFieldError> e = Briov2Codec::Encode(v, nullptr, caps, false, images);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->Message(), QStringLiteral("Error value : Transmission"));
  // Not written.
  EXPECT_EQ(images.Config.WordAt(0), before.Config.WordAt(0));
  EXPECT_EQ(images.Config.WordAt(2), before.Config.WordAt(2));
  EXPECT_EQ(images.Extended.Data[76], before.Extended.Data[76]);
  EXPECT_EQ(images.Config.Data[38] & 0x18, 0);
  // Written.
  EXPECT_EQ(images.Config.WordAt(48), 0x0206);
  EXPECT_EQ(images.Config.WordAt(82) & 0x0018, 0x0018);
  EXPECT_EQ(images.Config.Data[38] & 0x87, 0x80);
  // dseAl3 = 99.0 becomes 99 × 10 + 1000 = 1990 at extended word 20, the rows of the material
  // table being six bytes apart (dseAl4 at 26, dseAl9 at 56).
  EXPECT_EQ(images.Extended.WordAt(20), 1990);
  // eAimingHysterese 3.0 is stored as tenths, 30.
  EXPECT_EQ(images.Config.WordAt(96), 30);

  // With the bad field mended everything is written.
  v.SetText(N("eTrans"), QStringLiteral("0.9"));
  ASSERT_FALSE(Briov2Codec::Encode(v, nullptr, caps, false, images).has_value());
  EXPECT_EQ(images.Config.WordAt(0), 800);
  EXPECT_EQ(images.Config.WordAt(2), 900);
  EXPECT_EQ(images.Extended.Data[76], 10);
  EXPECT_EQ(images.Config.Data[38] & 0x18, 0x08);
}

// "TC K output" exists only where the device's mode mask has bit 15; bit 15
// is never written outside the mask.
TEST_F(Briov2CodecTest, ThermocoupleOutputOnlyWhereTheMaskHasBit15) {
  // The output list has six items only when both the TC K table and mask bit 15 are present; the
  // input list grows from 9 to 10 items with input-off support.
  EXPECT_EQ(Briov2Codec::OutModeCount(Briov2Caps(false, false, true, 0x0018)), 5);
  EXPECT_EQ(Briov2Codec::OutModeCount(Briov2Caps(false, false, false, 0x8018)), 5);
  EXPECT_EQ(Briov2Codec::OutModeCount(Briov2Caps(false, false, true, 0x8018)), 6);
  EXPECT_EQ(Briov2Codec::InModeCount(Briov2Caps(false, true)), 10);
  EXPECT_EQ(Briov2Codec::InModeCount(Briov2Caps()), 9);

  {  // narrow mask: item 5 is not offered and stores nothing
    // Under the narrow mask item 5 does not exist, so the word keeps 0x0010; item 4 then writes
    // 0x0018 normally.
    const TBrioSecondGenCaps caps = Briov2Caps(false, false, true, 0x0018);
    Briov2Images images;
    SetWord(images.Config, 82, 0x0010);
    SetupValues v;
    v.SetIndex(N("cbOutMode"), 5);
    Briov2Codec::Encode(v, nullptr, caps, false, images);
    EXPECT_EQ(images.Config.WordAt(82), 0x0010);
    v.SetIndex(N("cbOutMode"), 4);
    Briov2Codec::Encode(v, nullptr, caps, false, images);
    EXPECT_EQ(images.Config.WordAt(82), 0x0018);
  }
  {  // wide mask: item 5 stores bit 15 alone, and another item clears it
    // The starting word 0x001D mixes output bits 0x0018 with input bits 0x0005; item 5 clears the
    // output bits and sets bit 15 alone, giving 0x8005, and the input bits stay.
    const TBrioSecondGenCaps caps = Briov2Caps(false, false, true, 0x8018);
    Briov2Images images;
    SetWord(images.Config, 82, 0x0018 | 0x0005);
    SetupValues v;
    v.SetIndex(N("cbOutMode"), 5);
    Briov2Codec::Encode(v, nullptr, caps, false, images);
    // Decoding the result with the same caps yields item 5 again, so this code makes a round trip.
    EXPECT_EQ(images.Config.WordAt(82), 0x8005);
    EXPECT_EQ(DecodedBriov2(images, caps).Index(N("cbOutMode")), 5);
    v.SetIndex(N("cbOutMode"), 0);
    Briov2Codec::Encode(v, nullptr, caps, false, images);
    // Item 0 clears bit 15 and sets 0x0010, keeping the input bits: 0x0015.
    EXPECT_EQ(images.Config.WordAt(82), 0x0015);
  }
}

// An unchecked field that holds no number, or a number its field cannot
// hold, keeps what it stored and is reported like a range error; the other
// fields are stored all the same.
TEST_F(Briov2CodecTest, UncheckedFieldsAreNeverStoredWrapped) {
  // Each case gives an unchecked field a text that is no number or whose raw value would not fit
  // 16 bits: eTmin 6453.6 would be 65536 (6453.6 × 10 + 1000) and -100.1 would be -1. The error
  // names the field and its own caption, its bytes stay as they were, and the burst word and
  // emissivity are still written.
  struct Case {
    const char* name;
    const char* text;
    bool extended;
    int offset;
    int bytes;
    const char* caption;
  };
  // Captions here come from fields without a check order, so errors from unchecked fields carry a
  // caption as well.
  const Case cases[] = {
      {"eTmin", "-----", false, 58, 2, "output Temp min"},
      {"eTmax", "inf", false, 60, 2, "output Temp max"},
      {"eTmax", "nan", false, 60, 2, "output Temp max"},
      {"eTmin", "", false, 58, 2, "output Temp min"},
      {"eTmin", "6453.6", false, 58, 2, "output Temp min"},
      {"eTmin", "-100.1", false, 58, 2, "output Temp min"},
      {"eMVmin", "-1", false, 92, 2, "output mV min"},
      {"eMVmax", "65536", false, 94, 2, "output mV max"},
      {"eHTime", "-0.1", false, 6, 2, "hold time"},
      {"eHTime", "1e40", false, 6, 2, "hold time"},
      {"eHSchwelle", "abc", false, 8, 2, "adv. hold threshold"},
      {"eHHysterese", "-1", false, 10, 2, "adv. hold hysterese"},
      {"eBlueLEDalarmTempTarget", "1,2,3", false, 12, 2, "LED alarm value"},
      {"eBlueLEDalarmTempHead", "-----", false, 14, 2, "LED alarm value"},
      {"eLED_Percent_Tmin", "-----", true, 68, 2, "LED percent of range Temp 0%"},
      {"eLED_Percent_Tmax", "7000", true, 70, 2, "LED percent of range Temp 100%"},
      {"eMVin_Percent_Tmin", "x", true, 72, 2, "input percent Temp min"},
      {"eMVin_Percent_Tmax", "-----", true, 74, 2, "input percent Temp max"},
  };
  for (const Case& c : cases) {
    const TBrioSecondGenCaps caps = Briov2Caps();
    const Briov2Images before = DefaultBriov2Images(caps);
    Briov2Images images = before;
    SetupValues v = Briov2Codec::FactoryDefaults(caps, false);
    v.SetText(N(c.name), QString::fromLatin1(c.text));
    v.SetIndex(N("cbBurst5"), 3);
    v.SetText(N("eEmiss"), QStringLiteral("0.5"));
    // The encode starts from default images, so was holds the defaults for comparison.
    const std::optional<BrioFieldError> e = Briov2Codec::Encode(v, nullptr, caps, false, images);
    const std::string what = std::string(c.name) + " = \"" + c.text + "\"";
    ASSERT_TRUE(e.has_value()) << what;
    EXPECT_EQ(*e, (BrioFieldError{N(c.name), QString::fromLatin1(c.caption)})) << what;
    const auto& now = c.extended ? std::span<const std::uint8_t>(images.Extended.Data)
                                 : std::span<const std::uint8_t>(images.Config.Data);
    const auto& was = c.extended ? std::span<const std::uint8_t>(before.Extended.Data)
                                 : std::span<const std::uint8_t>(before.Config.Data);
    // Every byte of the refused field must equal the bytes before the encode, so no wrapped or
    // partial value is stored.
    for (int i = 0; i < c.bytes; ++i) EXPECT_EQ(now[c.offset + i], was[c.offset + i]) << what;
    // cbBurst5 item 3 at 42 + 2 × 4 = 50 and eEmiss 0.5 as 500 show the other fields were stored
    // despite the error.
    EXPECT_EQ(images.Config.WordAt(50), 0x0208) << what;  // the rest is stored
    EXPECT_EQ(images.Config.WordAt(0), 500) << what;
  }
}

// Spin values are refused the same way when they are no number or beyond their byte: NaN in dseAl2
// and 300 in the one-byte service voltage both keep their stored values.
TEST_F(Briov2CodecTest, ASpinWithoutANumberIsRefusedAndKept) {
  const TBrioSecondGenCaps caps = Briov2Caps();
  Briov2Images images = DefaultBriov2Images(caps);
  SetupValues v = Briov2Codec::FactoryDefaults(caps, false);
  // 300 cannot fit the single byte at extended offset 66, which keeps its preset 12.
  v.SetSpin(N("dseVoltageForService"), 300.0);  // beyond the byte
  v.SetSpin(N("dseAl2"), std::nan(""));
  images.Extended.Data[66] = 12;
  const std::uint16_t al2 = images.Extended.WordAt(14);
  const std::optional<BrioFieldError> e = Briov2Codec::Encode(v, nullptr, caps, false, images);
  ASSERT_TRUE(e.has_value());
  // Both spins are invalid; the error names dseAl2 because its row comes first in the table.
  EXPECT_EQ(e->Control, N("dseAl2"));  // the first in table order
  EXPECT_EQ(images.Extended.Data[66], 12);
  EXPECT_EQ(images.Extended.WordAt(14), al2);
}

// ---- The baseline: what nobody touched goes back as it came ------------------

Briov2Images RandomBriov2Images(std::mt19937& rng) {
  Briov2Images images;
  std::uniform_int_distribution<int> byte(0, 255);
  images.Config.Loaded = true;
  images.Extended.Loaded = true;
  for (auto& b : images.Config.Data) b = static_cast<std::uint8_t>(byte(rng));
  for (auto& b : images.Extended.Data) b = static_cast<std::uint8_t>(byte(rng));
  // The calibration block gets values too, although the codec is never expected to change it.
  for (auto& b : images.Calibration.Data) b = static_cast<std::uint8_t>(byte(rng));
  return images;
}

// One draw of four bits sets each capability and the mask, and bits 0 and 1 also pick the range,
// so caps and range vary together across rounds.
TBrioSecondGenCaps RandomBriov2Caps(std::mt19937& rng) {
  std::uniform_int_distribution<int> bits(0, 15);
  const int b = bits(rng);
  // Bit 3 chooses between the wide mask 0x8018 and the narrow 0x0018.
  TBrioSecondGenCaps caps = Briov2Caps((b & 1) != 0, (b & 2) != 0, (b & 4) != 0, (b & 8) ? 0x8018 : 0x0018);
  caps.RangeLow = (b & 1) ? -40.0f : 0.0f;
  caps.RangeHigh = (b & 2) ? 2000.0f : 600.0f;
  return caps;
}

// Decodes random images and encodes the values back against a baseline of those same images and
// values; nothing counts as touched, so every byte must come back, except the forced high nibble
// of config byte 41.
TEST_F(Briov2CodecTest, DecodeThenEncodeWithItsBaselineIsTheIdentity) {
  // A fixed seed keeps the 600 rounds the same on every run.
  std::mt19937 rng(20261211);
  for (int n = 0; n < 600; ++n) {
    const Briov2Images images = RandomBriov2Images(rng);
    const TBrioSecondGenCaps caps = RandomBriov2Caps(rng);
    const bool fahrenheit = (n & 1) != 0;
    // The lists as a freshly filled dialog holds them (item 0), or none.
    SetupValues prior;
    // In half the rounds every list row starts at index 0, in the other half no list has a prior
    // value, so both ways a list can reach the encode are covered.
    if (n & 2) {
      for (const BrioFieldRow& row : Briov2Codec::Table()) {
        if (row.Kind == SetupValueKind::ListIndex) prior.SetIndex(QString::fromLatin1(row.Name), 0);
      }
    }
    const SetupValues values = DecodedBriov2(images, caps, fahrenheit, prior);
    // The baseline pairs the images with exactly the values decoded from them, so no control
    // differs from its baseline.
    const Briov2Baseline baseline{images, values};
    Briov2Images out = images;
    const std::optional<BrioFieldError> e = Briov2Codec::Encode(values, &baseline, caps, fahrenheit, out);
    EXPECT_FALSE(e.has_value()) << n << ": " << Describe(e);
    Briov2Images expected = images;
    // The encode always sets the high nibble of byte 41 to 2; the expected images get the same
    // change, and every other byte must match exactly.
    expected.Config.Data[41] = static_cast<std::uint8_t>((expected.Config.Data[41] & 0x0F) | 0x20);
    ASSERT_EQ(out.Config.Data, expected.Config.Data) << n;
    ASSERT_EQ(out.Extended.Data, expected.Extended.Data) << n;
    ASSERT_EQ(out.Calibration.Data, expected.Calibration.Data) << n;
  }
}

// The encode into other images than the baseline's: a field nobody touched
// takes the baseline's bits, a changed one its own, and only its bits.
TEST_F(Briov2CodecTest, OneChangedFieldChangesOnlyItsBits) {
  // Each change sets one control on top of the decoded values and lists the only bits allowed to
  // differ; the random images stay distinct from the default images, so any field wrongly
  // re-encoded from its text would show up.
  std::mt19937 rng(7);
  struct Change {
    const char* name;
    SetupValue value;
    bool extended;
    // Pairs of offset and the bits that may change there; an empty list means no byte may change
    // apart from byte 41's high nibble.
    std::vector<std::pair<int, std::uint8_t>> mask;  // offset, bits that may change
  };
  // cbOutAlarmSource lives in bits 0x0600 of word 82, which is bits 0x06 of byte 83;
  // cbSightingMode has no bits here because the LED mode is forced to self diagnostic below, which
  // is not the aiming mode.
  const Change changes[] = {
      {"eHTime", SetupValue::OfText(QStringLiteral("12.5")), false, {{6, 0xFF}, {7, 0xFF}}},
      {"cbHoldMode", SetupValue::OfIndex(4), false, {{38, 0x87}}},
      {"cbTargetFailSafe", SetupValue::OfMark(true), false, {{38, 0x18}}},
      {"cbInAlarmSource", SetupValue::OfIndex(3), false, {{82, 0xC0}}},
      {"cbOutAlarmSource", SetupValue::OfIndex(3), false, {{83, 0x06}}},
      {"cbAL1DiffMode", SetupValue::OfMark(true), false, {{78, 0x80}}},
      {"cbSightingMode", SetupValue::OfIndex(1), false, {}},  // LED mode is not the aiming support
      {"dseAl4", SetupValue::OfSpin(-10.0), true, {{26, 0xFF}, {27, 0xFF}}},
      {"cbDiff9", SetupValue::OfMark(true), true, {{58, 0x01}}},
  };
  for (const Change& c : changes) {
    for (int n = 0; n < 50; ++n) {
      Briov2Images images = RandomBriov2Images(rng);
      // Fail-safe is cleared in the random byte so that setting cbTargetFailSafe has a visible
      // effect on bit 0x10.
      images.Config.Data[38] &= 0xE7;                                   // fail-safe off
      // LED mode code 4 (self diagnostic) is forced while the alarm and source bits under 0x78
      // stay random, so the sighting change cannot reach the aiming code.
      images.Config.Data[78] = (images.Config.Data[78] & 0x78) | 0x04;  // self diagnostic
      const TBrioSecondGenCaps caps = RandomBriov2Caps(rng);
      const SetupValues decoded = DecodedBriov2(images, caps, false);
      const Briov2Baseline baseline{images, decoded};
      SetupValues values = decoded;
      values.Set(N(c.name), c.value);
      // The target fail-safe bit is written only while cbFailsafe is on, so that mark is switched
      // on too; both belong to the same 0x18 bits.
      if (std::string(c.name) == "cbTargetFailSafe") values.SetMark(N("cbFailsafe"), true);
      Briov2Images out = images;
      Briov2Codec::Encode(values, &baseline, caps, false, out);
      for (int i = 0; i < 128; ++i) {
        // The high nibble of config byte 41 is always free, since every encode sets it to 2.
        std::uint8_t free = i == 41 ? 0xF0 : 0x00;
        for (const auto& [offset, bits] : c.mask) {
          if (!c.extended && offset == i) free |= bits;
        }
        // Outside the freed bits every config byte must equal its input byte.
        ASSERT_EQ(out.Config.Data[i] & ~free, images.Config.Data[i] & ~free)
            << c.name << " config byte " << i;
      }
      for (int i = 0; i < 256; ++i) {
        std::uint8_t free = 0;
        for (const auto& [offset, bits] : c.mask) {
          if (c.extended && offset == i) free |= bits;
        }
        ASSERT_EQ(out.Extended.Data[i] & ~free, images.Extended.Data[i] & ~free)
            << c.name << " ext byte " << i;
      }
    }
  }
}

// What the display cannot show exactly, and codes no list item stands for,
// reach the device unchanged when nobody touched them; without a baseline
// they are encoded from what is shown.
TEST_F(Briov2CodecTest, UntouchedFieldsKeepWhatTheDisplayCannotShow) {
  // The baseline keeps raw codes the display rounds or cannot name. Without a baseline the shown
  // text is encoded: gain 33059 comes back as 33063 from its three decimals, 11013 shown as 1001
  // becomes 11010, count 0 shown as 0.025 becomes 1, and gain 0xFFFF shown as 2.000 or temperature
  // 0xFFFF shown as "-----" fail their checks and stay unwritten.
  struct Case {
    const char* what;
    int offset;
    std::uint16_t word;
    std::uint16_t mask;
    std::uint16_t literal;  // what an encode without a baseline stores
    bool literalFails;
  };
  // literalFails marks the cases where the baseline-free encode must report an error, which
  // happens to leave the word as it was.
  const Case cases[] = {
      {"gain shown with 3 decimals", 24, 33059, 0xFFFF, 33063, false},
      {"gain 0xFFFF shown as 2.000", 24, 0xFFFF, 0xFFFF, 0xFFFF, true},
      {"temperature from 1000 up", 60, 11013, 0xFFFF, 11010, false},
      {"temperature above 3000 C", 58, 0xFFFF, 0xFFFF, 0xFFFF, true},
      // No selection: the input keeps its bits, the output is stored as
      // "communication output".
      {"input mode 0x2001", 82, 0x2001, 0x2007, 0x2001, false},
      {"output bits unknown under the wide mask", 82, 0x8008, 0x8018, 0x0000, false},
      {"averaging count 0", 4, 0, 0xFFFF, 1, false},
  };
  for (const Case& c : cases) {
    // Wide mask without the TC K table, so output bits 0x8008 match no item and decode as no
    // selection.
    const TBrioSecondGenCaps caps = Briov2Caps(false, false, false, 0x8018);
    Briov2Images images = DefaultBriov2Images(caps);
    // Only the bits under mask are replaced, so the rest of the default word stays.
    SetWord(images.Config, c.offset,
            static_cast<std::uint16_t>((images.Config.WordAt(c.offset) & ~c.mask) | c.word));
    SetupValues prior;
    // The lists start at item 0, so the -1 the decode gives for codes 0x2001 and 0x8008 is its own
    // result.
    prior.SetIndex(N("cbInMode"), 0);
    prior.SetIndex(N("cbOutMode"), 0);
    const SetupValues values = DecodedBriov2(images, caps, false, prior);
    const Briov2Baseline baseline{images, values};

    Briov2Images kept = images;
    // With the baseline every value equals its baseline, so the raw bits must be back under the
    // mask.
    EXPECT_FALSE(Briov2Codec::Encode(values, &baseline, caps, false, kept).has_value()) << c.what;
    EXPECT_EQ(kept.Config.WordAt(c.offset) & c.mask, c.word) << c.what;

    Briov2Images literal = images;
    // Without a baseline the same values are encoded from what is shown.
    const std::optional<BrioFieldError> e = Briov2Codec::Encode(values, nullptr, caps, false, literal);
    EXPECT_EQ(e.has_value(), c.literalFails) << c.what << ": " << Describe(e);
    EXPECT_EQ(literal.Config.WordAt(c.offset) & c.mask, c.literal) << c.what;
  }
}

// Byte 38 holds hold code 0x05 (no item), head fail-safe 0x08 and 0x40, which no control shows.
// Setting target fail-safe may add only 0x10, and later choosing hold item 1 replaces only the
// hold bits under 0x87.
TEST_F(Briov2CodecTest, UntouchedModeBitsKeepTheirNeighboursMaskExact) {
  const TBrioSecondGenCaps caps = Briov2Caps();
  Briov2Images images = DefaultBriov2Images(caps);
  // The decode reads cbFailsafe as on from the 0x08 bit, so the target mark alone is enough for
  // 0x10 to be written.
  images.Config.Data[38] = 0x05 | 0x08 | 0x40;  // no hold code, head fail-safe, a bit nobody shows
  const SetupValues values = DecodedBriov2(images, caps);
  ASSERT_EQ(values.Index(N("cbHoldMode")), -1);
  const Briov2Baseline baseline{images, values};
  SetupValues edited = values;
  edited.SetMark(N("cbTargetFailSafe"), true);
  Briov2Images out = images;
  ASSERT_FALSE(Briov2Codec::Encode(edited, &baseline, caps, false, out).has_value());
  // 0x05, 0x08 and 0x40 survive and only 0x10 is new.
  EXPECT_EQ(out.Config.Data[38], 0x05 | 0x18 | 0x40);
  // Choosing a hold mode replaces the hold bits, and only them.
  edited.SetIndex(N("cbHoldMode"), 1);
  ASSERT_FALSE(Briov2Codec::Encode(edited, &baseline, caps, false, out).has_value());
  // Item 1 writes code 0x04 in place of 0x05, so the hold mode now counts as touched; out still
  // holds the earlier encode, but the baseline still has the original byte.
  EXPECT_EQ(out.Config.Data[38], 0x04 | 0x18 | 0x40);
}

// Transmission 2.000 is outside its check, yet as long as it equals the baseline it is neither
// checked nor rewritten; editing it to 2.001 makes it touched, and then its check fails.
TEST_F(Briov2CodecTest, UntouchedCheckedFieldsAreNotCheckedAgain) {
  const TBrioSecondGenCaps caps = Briov2Caps();
  Briov2Images images = DefaultBriov2Images(caps);
  SetWord(images.Config, 2, 2000);  // a transmission of 2.000, out of range
  const SetupValues values = DecodedBriov2(images, caps);
  const Briov2Baseline baseline{images, values};
  Briov2Images out = images;
  // Untouched values pass unchecked, and word 2 keeps 2000.
  EXPECT_FALSE(Briov2Codec::Encode(values, &baseline, caps, false, out).has_value());
  EXPECT_EQ(out.Config.WordAt(2), 2000);
  SetupValues edited = values;
  edited.SetText(N("eTrans"), QStringLiteral("2.001"));
  // The edited text differs from the baseline's, so the transmission check runs and reports its
  // caption.
  const std::optional<BrioFieldError> e = Briov2Codec::Encode(edited, &baseline, caps, false, out);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->Caption, QStringLiteral("Transmission"));
}

// ---- Factory defaults -----------------------------------------------------------

TEST_F(Briov2CodecTest, FactoryDefaultsInTheirOrder) {
  // The factory defaults list names in a fixed order starting with transmission and ending with
  // cbAL3DiffMode; the controls left out here are never written by an encode of the defaults, so
  // their bits keep what the images held.
  const SetupValues c = Briov2Codec::FactoryDefaults(Briov2Caps(), false);
  const QStringList expectedStart = {N("eTrans"),         N("eAvg"),
                                     N("eEmiss"),         N("eAvgSmartHysterese"),
                                     N("cbAvgMode"),      N("cbAmb_Src"),
                                     N("eFixAmb"),        N("cbFailsafe"),
                                     N("cbAmbFailSafe"),  N("cbTargetFailSafe"),
                                     N("eAmbFsTmin"),     N("eAmbFsTmax"),
                                     N("eAmbFsmVmin"),    N("eAmbFsmVmax"),
                                     N("eTargetFsTmin"),  N("eTargetFsTmax"),
                                     N("eTargetFsmVmin"), N("eTargetFsmVmax"),
                                     N("eTmin"),          N("eTmax"),
                                     N("cbOutMode")};
  EXPECT_EQ(c.Names().mid(0, expectedStart.size()), expectedStart);
  // Only the first 21 names and the last one are pinned; the order in between is free.
  EXPECT_EQ(c.Names().last(), N("cbAL3DiffMode"));
  for (const char* untouched : {"cbOutAlarmSource", "cbOutAlarmMode", "cbSightingMode", "cbAL1DiffMode",
                                "cbDiff0", "rgMatTabPower", "dsePrealarmDiff", "dseVoltageForService"}) {
    // Has reports whether a name is present at all, not what value it holds.
    EXPECT_FALSE(c.Has(N(untouched))) << untouched;
  }

  struct Case {
    const char* name;
    const char* celsius;
    const char* fahrenheit;
  };
  // Temperatures shift with the unit (23.0 C shows as 73.4 F) and differences only scale (2.0
  // becomes 3.6 and 10.0 becomes 18.0); emissivity, times and volts read the same in both units.
  const Case texts[] = {
      {"eTrans", "1.000", "1.000"},
      {"eAvg", "0.3", "0.3"},
      {"eEmiss", "0.950", "0.950"},
      {"eAvgSmartHysterese", "2.0", "3.6"},
      {"eFixAmb", "23.0", "73.4"},
      {"eAmbFsTmax", "80.0", "176.0"},
      {"eTargetFsTmax", "1000.0", "1832.0"},
      {"eTmin", "0.0", "32.0"},
      {"eTmax", "350.0", "662.0"},
      {"eMVmax", "3500", "3500"},
      {"eHTime", "0.0", "0.0"},
      {"eHHysterese", "10.0", "18.0"},
      {"eOffs", "0.0", "0.0"},
      {"eAimingresetTime", "10.0", "10.0"},
      {"eEmissAt0V", "0.1", "0.1"},
      {"eEmissAt10V", "1.1", "1.1"},
      {"eAmbientAt0V", "-20.0", "-4.0"},
      {"eAlarmMVmin", "0", "0"},
      {"eAlarmMVmax", "3.50", "3.50"},
      {"eOutAlarmTempHead", "80.0", "176.0"},
  };
  const SetupValues f = Briov2Codec::FactoryDefaults(Briov2Caps(), true);
  for (const Case& t : texts) {
    EXPECT_EQ(c.Text(N(t.name)), QLatin1String(t.celsius)) << t.name;
    EXPECT_EQ(f.Text(N(t.name)), QLatin1String(t.fahrenheit)) << t.name;
  }
  for (int i = 0; i < 10; ++i) {
    const QString al = QStringLiteral("dseAl%1").arg(i);
    EXPECT_EQ(c.Spin(al), 40.0 + 5 * i);
    EXPECT_EQ(f.Spin(al), 40.0 + 5 * i);  // the material table is in degrees Celsius
    EXPECT_EQ(f.Spin(QStringLiteral("dseEmiss%1").arg(i)), 0.95);
  }
  // The default 99 would come back if the name were missing, so -1 here means the defaults hold
  // cbBlueLEDalarmMode with no selection, which lets the encode keep the LED alarm bit.
  EXPECT_EQ(c.Index(N("cbBlueLEDalarmMode"), 99), -1);
  EXPECT_EQ(c.Index(N("cbBlueLEDMode")), 3);
  EXPECT_EQ(c.Index(N("cbInMode")), 6);
  // With input-off support the default input item is 9 instead of 6.
  EXPECT_EQ(Briov2Codec::FactoryDefaults(Briov2Caps(false, true), false).Index(N("cbInMode")), 9);
  // Defaults for cbBurst1 to cbBurst8 in order.
  const int bursts[8] = {1, 2, 6, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c.Index(QStringLiteral("cbBurst%1").arg(i + 1)), bursts[i]);
}

// Factory defaults must encode without error in both units and both capability sets, and decode
// back to the same texts. Byte 78 starts with the LED alarm bit 0x08 set, which the encode keeps
// because that list has no selection.
TEST_F(Briov2CodecTest, FactoryDefaultsEncodeInEveryUnitAndKeepTheLedAlarmBit) {
  for (const bool fahrenheit : {false, true}) {
    for (const TBrioSecondGenCaps& caps : {Briov2Caps(), Briov2Caps(true, true, true, 0x8018)}) {
      Briov2Images images;
      // Only the alarm bit is preset, so any other bit of byte 78 after the encode comes from the
      // defaults.
      images.Config.Data[78] = 0x08;
      const std::optional<BrioFieldError> e = Briov2Codec::Encode(
          Briov2Codec::FactoryDefaults(caps, fahrenheit), nullptr, caps, fahrenheit, images);
      ASSERT_FALSE(e.has_value()) << Describe(e);
      EXPECT_EQ(images.Config.Data[78], 0x08 | 0x04);  // self diagnostic, alarm bit kept
      EXPECT_EQ(images.Extended.WordAt(2), 1400);      // 40 degrees Celsius in either unit
      EXPECT_EQ(images.Extended.WordAt(56), 1850);
      EXPECT_EQ(images.Config.WordAt(28), 1230);  // 23.0 degrees Celsius
      EXPECT_EQ(images.Config.WordAt(60), 4500);  // 350 degrees Celsius
      EXPECT_EQ(images.Config.WordAt(4), 12);
      EXPECT_EQ(images.Extended.Data[77], 35);
      // Input item 9 stores 0x2007 under the 0x2007 mask, and item 6 stores 0x0018, none of whose
      // bits fall under that mask.
      EXPECT_EQ(images.Config.WordAt(82) & 0x2007, caps.SupportsInputOff ? 0x2007 : 0x0000);
      // DecodedBriov2 again, the defaults come back.
      const SetupValues back = DecodedBriov2(images, caps, fahrenheit);
      const SetupValues defaults = Briov2Codec::FactoryDefaults(caps, fahrenheit);
      for (const char* name : {"eFixAmb", "eTmax", "eHHysterese", "eAmbientAt0V", "eOutAlarmTempTarget"}) {
        EXPECT_EQ(back.Text(N(name)), defaults.Text(N(name))) << name;
      }
    }
  }
}

// Given the values shown when the images were last loaded (last), the dialog now (shown) and a
// fresh decode (decoded), each case fits one rule: where shown differs from last the user's text
// stays, otherwise the decoded text wins. That keeps held-back or reshaped edits ("7", "0.31") and
// still shows a coupled change (eFixAmb 25.0) nobody typed.
TEST(BrioFieldCodecPendingEdits, AnEditTheImagesDidNotTakeIsKept) {
  SetupValues last, shown, decoded;
  const auto set = [](SetupValues& v, const char* name, const char* text) {
    v.SetText(QString::fromLatin1(name), QString::fromLatin1(text));
  };
  // Untouched, stored, held back, and stored as another value than typed.
  set(last, "eGain", "1.000");
  set(shown, "eGain", "1.000");
  set(decoded, "eGain", "1.000");
  set(last, "eTrans", "1.000");
  set(shown, "eTrans", "0.800");
  set(decoded, "eTrans", "0.800");
  set(last, "eEmiss", "0.950");
  set(shown, "eEmiss", "7");
  set(decoded, "eEmiss", "0.950");
  set(last, "eAvg", "0.300");
  set(shown, "eAvg", "0.31");
  set(decoded, "eAvg", "0.300");
  // A value the images changed without an edit (the coupling) shows.
  set(last, "eFixAmb", "23.0");
  set(shown, "eFixAmb", "23.0");
  set(decoded, "eFixAmb", "25.0");
  // The result is a new set; none of the three inputs is changed.
  const SetupValues kept = BrioFieldCodec::KeepingPendingEdits(decoded, last, shown);
  EXPECT_EQ(kept.Text(QStringLiteral("eGain")), QStringLiteral("1.000"));
  EXPECT_EQ(kept.Text(QStringLiteral("eTrans")), QStringLiteral("0.800"));
  EXPECT_EQ(kept.Text(QStringLiteral("eEmiss")), QStringLiteral("7"));
  EXPECT_EQ(kept.Text(QStringLiteral("eAvg")), QStringLiteral("0.31"));
  // eFixAmb was not edited (shown equals last), so the decoded 25.0 replaces the 23.0 on screen.
  EXPECT_EQ(kept.Text(QStringLiteral("eFixAmb")), QStringLiteral("25.0"));
}

}  // namespace
