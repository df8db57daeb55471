/*
 * Tests KoraCodec, which moves setup values between the dialog's named controls and a 128-byte
 * configuration image for a device described by TKoraCaps and a display unit. Decode turns image
 * words and bytes into texts, list indexes and marks, leaving some lists as they were when a
 * stored code matches no item. Encode runs an ordered table of range checks and reports only the
 * first failure. It writes most checked fields only when every check passes and the other fields
 * regardless. Given a KoraBaseline, it keeps the stored bits of each control whose value is
 * unchanged. FactoryDefaults supplies values for empty images, and the round-trip tests tie Decode
 * and Encode together.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "brio_codec_test_text.h"
#include "brio_first_gen_fixture.h"
#include "setup_brio/brio_second_gen_codes.h"
#include "setup_brio/kora_codec.h"

using brio_test::Describe;
using brio_test::N;
using brio_test::SeparatorGuard;
using brio_test::SetWord;

namespace {

// A device of range -30 ... 1000 degrees Celsius; a high-resolution one
// (whose words end at 555.35 degrees) of -30 ... 500 degrees and, unless
// told otherwise, with the new calibration layout.
TKoraCaps KoraCaps(bool highResolution = false, std::optional<bool> newLayout = std::nullopt) {
  TKoraCaps caps;
  caps.Base.RangeLow = -30.0f;
  caps.Base.RangeHigh = highResolution ? 500.0f : 1000.0f;
  caps.HighResolution = highResolution;
  // The layout follows the resolution unless given, so KoraCaps(true) is a new-layout device and
  // KoraCaps(true, false) an old-layout one with hundredths words.
  caps.NewLayout = newLayout.value_or(highResolution);
  return caps;
}

// The factory defaults encoded into empty images.
KoraImages DefaultKoraImages(const TKoraCaps& caps = KoraCaps(), bool fahrenheit = false) {
  KoraImages images;
  images.Config.Loaded = true;
  // The defaults must pass every check, or the checked fields would stay zero. The EXPECT makes
  // such a failure show in whichever test called this helper.
  const std::optional<BrioFieldError> e =
      KoraCodec::Encode(KoraCodec::FactoryDefaults(caps, fahrenheit), nullptr, caps, fahrenheit, images);
  EXPECT_FALSE(e.has_value()) << Describe(e);
  return images;
}

SetupValues DecodedKora(const KoraImages& images, const TKoraCaps& caps = KoraCaps(), bool fahrenheit = false,
                        SetupValues prior = {}) {
  // Decode writes into the copy of prior, so a list whose stored code matches no item can keep the
  // prior's index. Callers pass a prior to tell "left as it was" apart from a decoded item.
  KoraCodec::Decode(images, caps, fahrenheit, prior);
  return prior;
}

class KoraCodecTest : public brio_test::PointSeparatorTest {};

// ---- Caps -----------------------------------------------------------------------

TEST_F(KoraCodecTest, CapsTakeTheHeadRangeFromTheDriverOnlyWithTheExtendedIdentity) {
  // Without the extended identity the head range is the fixed -20 ... 125 degrees, whatever the
  // driver's second range says. With it, the driver's second range (-10 ... 85 here) is taken, and
  // the flag is copied into Base. The main range always comes from the driver's first range.
  TBrioSetupImages images;
  images.IsHighResolution = true;
  images.IsDuna2W2Mv2 = true;
  images.DriverRangeLow = 0.0f;
  images.DriverRangeHigh = 500.0f;
  images.DriverRange2Low = -10.0f;
  images.DriverRange2High = 85.0f;
  TKoraCaps caps = TKoraCaps::Of(images);
  EXPECT_TRUE(caps.HighResolution);
  EXPECT_TRUE(caps.NewLayout);
  EXPECT_EQ(caps.Base.RangeLow, 0.0f);
  EXPECT_EQ(caps.Base.RangeHigh, 500.0f);
  EXPECT_EQ(caps.HeadLow, -20.0f);
  EXPECT_EQ(caps.HeadHigh, 125.0f);
  images.HasExtendedIdentity = true;
  caps = TKoraCaps::Of(images);
  EXPECT_EQ(caps.HeadLow, -10.0f);
  EXPECT_EQ(caps.HeadHigh, 85.0f);
  EXPECT_TRUE(caps.Base.HasExtendedIdentity);
}

TEST_F(KoraCodecTest, SerialNumberIsImageBBytesTwoToFour) {
  KoraImages images;
  // Bytes 2 to 4 of the calibration image, most significant first, give the number: 0x12D687 = 18
  // * 65536 + 214 * 256 + 135 = 1234567. The new layout's image is given a different byte to show
  // it is never read.
  images.Calibration.Data[2] = 0x12;
  images.Calibration.Data[3] = 0xD6;
  images.Calibration.Data[4] = 0x87;
  images.NewCalibration.Data[2] = 0x55;  // never the new layout's
  EXPECT_EQ(KoraCodec::SerialNumber(images), 1234567u);
}

TEST_F(KoraCodecTest, ClosingTheHoldModeListRewritesByte40OnlyWithBit4) {
  // Byte 40 is rewritten only when bit 4 (0x10) is set: bits 0, 1 and 4 end cleared and bit 1 is
  // set, so 0xF1 becomes 0xE2 and 0x13 becomes 0x02. Without bit 4 the byte stays, and byte 39
  // never changes.
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0x10, 0x02}, {0x13, 0x02}, {0xF1, 0xE2},
                                                         {0x03, 0x03}, {0xEF, 0xEF}, {0x00, 0x00}};
  for (const auto& [before, after] : cases) {
    KoraImages images;
    images.Config.Data[40] = before;
    images.Config.Data[39] = 0x55;
    KoraCodec::HoldModeListClosed(images);
    EXPECT_EQ(images.Config.Data[40], after) << int(before);
    EXPECT_EQ(images.Config.Data[39], 0x55);
  }
}

// ---- Decode -----------------------------------------------------------------

TEST_F(KoraCodecTest, DecodeEdgeCases) {
  // Each case writes one word or byte of an otherwise zero configuration image, decodes it with
  // the given caps and unit, and compares one control's value; what names the case in failures.
  struct Case {
    const char* what;
    std::function<void(KoraImages&)> image;
    TKoraCaps caps;
    bool fahrenheit;
    const char* name;
    SetupValue expected;
  };
  const auto T = [](const char* t) { return SetupValue::OfText(QString::fromUtf8(t)); };
  const auto I = [](int i) { return SetupValue::OfIndex(i); };
  const auto M = [](bool m) { return SetupValue::OfMark(m); };
  const auto word = [](int offset, std::uint16_t v) {
    return [=](KoraImages& i) { SetWord(i.Config, offset, v); };
  };
  const auto byte = [](int offset, std::uint8_t v) {
    return [=](KoraImages& i) { i.Config.Data[offset] = v; };
  };
  // Tenths caps store a temperature as tenths plus 1000, and hundredths caps as hundredths plus
  // 10000. So 1250 is (1250 - 1000) / 10 = 25.0, and 12500 is (12500 - 10000) / 100 = 25.0, or
  // 77.0 in Fahrenheit. Words of 1000 degrees and up show no decimals (11013 is 1001), and words
  // above 3000 show "-----". Differences and the offset carry no 1000 and only scale, so 30 tenths
  // is 3.0 C or 5.4 F, and 9750 in hundredths is -2.5.
  const TKoraCaps tenths = KoraCaps();
  // Other numbers follow their own scales. Gain is the word over 32768, so 32768 is 1.000. The
  // averaging count is in 0.025 steps, so 12 is 0.300, and count 0 shows the step itself. The mA
  // bytes are tenths, so 40 is 4.0. The list cases read codes from bits: byte 38 holds the hold
  // modes and the fail-safe bits 0x08 and 0x10, byte 74 the LED mode, contact, source and
  // difference, and word 78 the input, output and alarm settings.
  const TKoraCaps hundredths = KoraCaps(true);

  // Lists start at an item no code gives, so "left as it was" shows.
  const Case cases[] = {
      {"count 0 shows the base", word(4, 0), tenths, false, "eAvg", T("0.025")},
      {"count 12", word(4, 12), tenths, false, "eAvg", T("0.300")},
      {"count 39998", word(4, 39998), tenths, false, "eAvg", T("999.950")},
      {"emissivity", word(0, 950), tenths, false, "eEmiss", T("0.950")},
      {"transmission", word(2, 1100), tenths, false, "eTrans", T("1.100")},
      {"gain", word(24, 32768), tenths, false, "eGain", T("1.000")},
      {"offset", word(26, 1100), tenths, false, "eOffs", T("10.0")},
      {"offset in F, a difference", word(26, 1100), tenths, true, "eOffs", T("18.0")},
      {"offset, high resolution", word(26, 10000 - 250), hundredths, false, "eOffs", T("-2.5")},
      {"hold time", word(6, 15), tenths, false, "eHTime", T("1.5")},
      {"temperature", word(58, 1250), tenths, false, "eTmin", T("25.0")},
      {"temperature in F", word(58, 1250), tenths, true, "eTmin", T("77.0")},
      {"temperature, high resolution", word(58, 12500), hundredths, false, "eTmin", T("25.0")},
      {"temperature, high resolution, F", word(60, 12500), hundredths, true, "eTmax", T("77.0")},
      {"temperature from 1000 up", word(60, 11013), tenths, false, "eTmax", T("1001")},
      {"temperature above 3000 C", word(60, 0xFFFF), tenths, false, "eTmax", T("-----")},
      {"difference", word(10, 30), tenths, false, "eHHysterese", T("3.0")},
      {"difference in F", word(10, 30), tenths, true, "eHHysterese", T("5.4")},
      {"difference, high resolution", word(90, 250), hundredths, false, "eAimingHysterese", T("2.5")},
      {"smart hysteresis", word(94, 20), tenths, true, "eAvgSmartHysterese", T("3.6")},
      {"aiming reset time", word(92, 100), tenths, false, "eAimingresetTime", T("10.0")},
      {"mA byte", byte(88, 40), tenths, false, "eMAmin", T("4.0")},
      {"mA byte, fail-safe", byte(73, 205), tenths, false, "eTargetFsmAmax", T("20.5")},
      {"alarm current", byte(97, 210), tenths, false, "eAlarmMAmax", T("21.0")},
      {"LED percent", word(82, 1500), tenths, false, "eLED_Percent_Tmax", T("50.0")},
      {"IN percent", word(84, 2000), tenths, true, "eMVin_Percent_Tmin", T("212.0")},
      {"hold 0x05 is no code", byte(38, 0x05), tenths, false, "cbHoldMode", I(0)},
      {"hold peak", byte(38, 0x04 | 0x60), tenths, false, "cbHoldMode", I(1)},
      {"hold valley", byte(38, 0x80), tenths, false, "cbHoldMode", I(2)},
      {"hold adv. peak", byte(38, 0x01), tenths, false, "cbHoldMode", I(3)},
      {"hold adv. valley", byte(38, 0x02 | 0x08), tenths, false, "cbHoldMode", I(4)},
      {"fail-safe head", byte(38, 0x08), tenths, false, "cbAmbFailSafe", M(true)},
      {"fail-safe target", byte(38, 0x10), tenths, false, "cbTargetFailSafe", M(true)},
      {"fail-safe either", byte(38, 0x10), tenths, false, "cbFailsafe", M(true)},
      {"fail-safe neither", byte(38, 0xE7), tenths, false, "cbFailsafe", M(false)},
      {"smart averaging", byte(39, 0x40), tenths, false, "cbAvgMode", I(1)},
      {"normal averaging", byte(39, 0xBF), tenths, false, "cbAvgMode", I(0)},
      {"ambient head", byte(41, 0x24), tenths, false, "cbAmb_Src", I(0)},
      {"ambient fixed", byte(41, 0x22), tenths, false, "cbAmb_Src", I(1)},
      {"ambient unknown", byte(41, 0x25), tenths, false, "cbAmb_Src", I(7)},
      {"burst process", word(42, 0x0200), tenths, false, "cbBurst1", I(1)},
      {"burst electronic", word(56, 0x0276), tenths, false, "cbBurst8", I(7)},
      {"burst 0x0280", word(56, 0x0280), tenths, false, "cbBurst8", I(0)},
      {"burst 0x027C", word(46, 0x027C), tenths, false, "cbBurst3", I(0)},
      {"LED off", byte(74, 0x00), tenths, false, "cbBlueLEDMode", I(0)},
      {"LED alarm", byte(74, 0x01), tenths, false, "cbBlueLEDMode", I(1)},
      {"LED aiming, minimum", byte(74, 0x03), tenths, false, "cbBlueLEDMode", I(2)},
      {"LED aiming, minimum: sighting", byte(74, 0x03), tenths, false, "cbSightingMode", I(1)},
      {"LED aiming, maximum: sighting", byte(74, 0x02), tenths, false, "cbSightingMode", I(0)},
      {"LED self diagnostic", byte(74, 0x04), tenths, false, "cbBlueLEDMode", I(3)},
      {"LED percent", byte(74, 0x05), tenths, false, "cbBlueLEDMode", I(4)},
      {"LED code 6", byte(74, 0x06), tenths, false, "cbBlueLEDMode", I(7)},
      {"LED code 7: sighting kept", byte(74, 0x07), tenths, false, "cbSightingMode", I(7)},
      {"LED alarm closed", byte(74, 0x08), tenths, false, "cbBlueLEDalarmMode", I(1)},
      {"LED source 11", byte(74, 0x30), tenths, false, "cbBlueLEDalarmSource", I(1)},
      {"LED source 01", byte(74, 0x10), tenths, false, "cbBlueLEDalarmSource", I(2)},
      {"LED source 10", byte(74, 0x20), tenths, false, "cbBlueLEDalarmSource", I(3)},
      {"LED difference", byte(74, 0x80), tenths, false, "cbAL1DiffMode", M(true)},
      {"input valid high", word(78, 0x0005), tenths, false, "cbInMode", I(0)},
      {"input valid low", word(78, 0x0004), tenths, false, "cbInMode", I(1)},
      {"input hold rising", word(78, 0x0006), tenths, false, "cbInMode", I(2)},
      {"input hold falling", word(78, 0x0007), tenths, false, "cbInMode", I(3)},
      {"input communication", word(78, 0x0018), tenths, false, "cbInMode", I(4)},
      {"input alarm output", word(78, 0x0001), tenths, false, "cbInMode", I(5)},
      {"input percent", word(78, 0x2000), tenths, false, "cbInMode", I(6)},
      {"input 0x0002 is no Kora code", word(78, 0x0002), tenths, false, "cbInMode", I(77)},
      {"input 0x2007", word(78, 0x2007), tenths, false, "cbInMode", I(77)},
      {"OUT burst", word(78, 0x0008), tenths, false, "cbOutMode", I(1)},
      {"OUT communication", word(78, 0xFFF7), tenths, false, "cbOutMode", I(0)},
      {"mA alarm output", word(78, 0x0010), tenths, false, "cbMAmode", I(1)},
      {"mA output", word(78, 0xFFEF), tenths, false, "cbMAmode", I(0)},
      {"IN alarm closed", word(78, 0x0020), tenths, false, "cbInAlarmMode", I(1)},
      {"IN source 11", word(78, 0x00C0), tenths, false, "cbInAlarmSource", I(1)},
      {"IN source 01", word(78, 0x0040), tenths, false, "cbInAlarmSource", I(2)},
      {"IN source 10", word(78, 0x0080), tenths, false, "cbInAlarmSource", I(3)},
      {"OUT alarm closed", word(78, 0x0100), tenths, false, "cbOutAlarmMode", I(1)},
      {"OUT source 11", word(78, 0x0600), tenths, false, "cbOutAlarmSource", I(1)},
      {"OUT source 10", word(78, 0x0400), tenths, false, "cbOutAlarmSource", I(3)},
      {"IN difference", word(78, 0x0800), tenths, false, "cbAL2DiffMode", M(true)},
      {"OUT difference", word(78, 0x1000), tenths, false, "cbAL3DiffMode", M(true)},
      {"indication", word(78, 0x4000), tenths, false, "cbIndicationAtAlarm", M(true)},
  };
  // Before each decode the lists are primed with indexes that no code produces (7 and 77), so a
  // case expecting 7 or 77 proves the list was left as it was. The hold mode's primed 3 is
  // overwritten even by 0x05, which matches no item and decodes to 0.
  for (const Case& c : cases) {
    KoraImages images;
    c.image(images);
    SetupValues prior;
    for (const char* list : {"cbAmb_Src", "cbBlueLEDMode", "cbSightingMode"}) prior.SetIndex(N(list), 7);
    prior.SetIndex(N("cbInMode"), 77);
    prior.SetIndex(N("cbHoldMode"), 3);
    const SetupValues v = DecodedKora(images, c.caps, c.fahrenheit, prior);
    EXPECT_EQ(v.Get(N(c.name)), std::optional<SetupValue>(c.expected)) << c.what;
  }
}

// With a comma as separator every decoded text uses it, whether the three decimals of emissivity
// and averaging, the single decimal of a temperature, or a mA byte: byte 66 = 40 gives "4,0". The
// averaging count left at 0 shows as "0,025".
TEST_F(KoraCodecTest, DecodeFollowsTheDecimalSeparator) {
  SeparatorGuard comma(QLatin1Char(','));
  KoraImages images;
  SetWord(images.Config, 0, 950);
  SetWord(images.Config, 58, 1250);
  images.Config.Data[66] = 40;
  const SetupValues v = DecodedKora(images);
  EXPECT_EQ(v.Text(N("eEmiss")), QStringLiteral("0,950"));
  EXPECT_EQ(v.Text(N("eTmin")), QStringLiteral("25,0"));
  EXPECT_EQ(v.Text(N("eAvg")), QStringLiteral("0,025"));
  EXPECT_EQ(v.Text(N("eAmbFsmAmin")), QStringLiteral("4,0"));
}

// ---- Checks -------------------------------------------------------------------

TEST_F(KoraCodecTest, TheTableHoldsTheChecksInOrderWithTheirLabels) {
  const char* const labels[KoraCodec::kCheckCount] = {"Emissivity",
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
                                                      "failsafe Head mA min.",
                                                      "failsafe Head mA max.",
                                                      "failsafe Object mA min.",
                                                      "failsafe Object mA max.",
                                                      "input alarm value",
                                                      "input alarm value",
                                                      "output alarm value",
                                                      "output alarm value",
                                                      "output alarm mA min value",
                                                      "output alarm mA max value",
                                                      "aiming hysterese",
                                                      "aiming reset time"};
  // The first 23 rows are the checks, their Order running 1 to 23 in table order; that order
  // decides which failure Encode reports. Later rows carry Order 0 and are not range-checked. No
  // two rows share a name.
  const BrioFieldTable table = KoraCodec::Table();
  ASSERT_GE(table.size(), 23u);
  for (int i = 0; i < 23; ++i) {
    EXPECT_EQ(table[i].Check.Order, i + 1) << table[i].Name;
    EXPECT_STREQ(table[i].Caption, labels[i]) << table[i].Name;
    // All but the sighting support's two wait for every check.
    EXPECT_EQ(table[i].NeedsAllChecks, i < 21) << table[i].Name;
  }
  for (std::size_t i = 23; i < table.size(); ++i) EXPECT_EQ(table[i].Check.Order, 0) << table[i].Name;
  QStringList names;
  for (const BrioFieldRow& row : table) names << QString::fromLatin1(row.Name);
  EXPECT_EQ(names.removeDuplicates(), 0);
}

// Every limit is compared in the display unit: the value as typed against
// the limits converted into that unit.
TEST_F(KoraCodecTest, ChecksAcceptTheirBoundsInTheDisplayUnit) {
  struct Case {
    const char* name;
    const char* text;
    bool fahrenheit;
    const char* failsWith;  // nullptr: passes
    bool comma = false;     // the program's separator is a comma
  };
  // Bounds are compared after conversion to the display unit: -20 C is -4 F and 1000 C is 1832 F,
  // and a value just past either end, such as -4.1 F, fails. Either character is taken as the
  // decimal point whichever separator the program uses. Empty text or "-----" fails like an
  // out-of-range number.
  const Case cases[] = {
      {"eEmiss", "0,95", false, nullptr},
      {"eEmiss", "0,95", false, nullptr, true},
      {"eEmiss", "0.95", false, nullptr, true},
      {"eEmiss", "1.1", false, nullptr},
      {"eEmiss", "0.1", false, nullptr},
      {"eEmiss", "0.09", false, "Emissivity"},
      {"eEmiss", "1.1001", false, "Emissivity"},
      {"eEmiss", "-----", false, "Emissivity"},
      {"eEmiss", "", false, "Emissivity"},
      {"eTrans", "1.2", false, "Transmission"},
      {"eAvg", "0.02", false, nullptr},
      {"eAvg", "999.95", false, nullptr},
      {"eAvg", "1000", false, "Average time"},
      {"eAvg", "-0.1", false, "Average time"},
      {"eAvgSmartHysterese", "100", false, nullptr},
      {"eAvgSmartHysterese", "100.1", false, "avg. smart hysterese"},
      {"eAvgSmartHysterese", "183.2", true, nullptr},
      {"eAvgSmartHysterese", "183.3", true, "avg. smart hysterese"},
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
      {"eFixAmb", "-4.1", true, "fixed ambient Temp"},
      {"eAmbFsTmin", "-20", false, nullptr},
      {"eAmbFsTmin", "-20.1", false, "failsafe Headtemp. min."},
      {"eAmbFsTmax", "125", false, nullptr},
      {"eAmbFsTmax", "125.1", false, "failsafe Headtemp. max."},
      {"eAmbFsTmax", "257", true, nullptr},
      {"eAmbFsTmax", "257.1", true, "failsafe Headtemp. max."},
      {"eTargetFsTmin", "-30", false, nullptr},
      {"eTargetFsTmin", "-30.1", false, "failsafe Objecttemp. min."},
      {"eTargetFsTmax", "1832", true, nullptr},
      {"eTargetFsTmax", "1832.1", true, "failsafe Objecttemp. max."},
      {"eTargetFsTmin", "-22.1", true, "failsafe Objecttemp. min."},
      {"eAmbFsmAmin", "4", false, nullptr},
      {"eAmbFsmAmin", "3.9", false, "failsafe Head mA min."},
      {"eAmbFsmAmax", "21", false, nullptr},
      {"eAmbFsmAmax", "21.1", false, "failsafe Head mA max."},
      {"eTargetFsmAmin", "3.99", true, "failsafe Object mA min."},
      {"eTargetFsmAmax", "21.01", false, "failsafe Object mA max."},
      {"eInAlarmTempTarget", "1000", false, nullptr},
      {"eInAlarmTempTarget", "1000.1", false, "input alarm value"},
      {"eInAlarmTempHead", "257.1", true, "input alarm value"},
      {"eOutAlarmTempTarget", "-30.1", false, "output alarm value"},
      {"eOutAlarmTempHead", "-4", true, nullptr},
      {"eOutAlarmTempHead", "-4.1", true, "output alarm value"},
      {"eAlarmMAmin", "4.0", false, nullptr},
      {"eAlarmMAmin", "3", false, "output alarm mA min value"},
      {"eAlarmMAmax", "21.5", false, "output alarm mA max value"},
      {"eAimingHysterese", "900", false, nullptr},
      {"eAimingHysterese", "900.1", false, "aiming hysterese"},
      {"eAimingHysterese", "1732", true, nullptr},
      {"eAimingHysterese", "1732.1", true, "aiming hysterese"},
      {"eAimingHysterese", "-0.1", false, "aiming hysterese"},
      {"eAimingresetTime", "999.95", false, nullptr},
      {"eAimingresetTime", "1000", false, "aiming reset time"},
  };
  for (const Case& c : cases) {
    SeparatorGuard separator(c.comma ? QLatin1Char(',') : QLatin1Char('.'));
    const TKoraCaps caps = KoraCaps();
    KoraImages images = DefaultKoraImages(caps, c.fahrenheit);
    // The images and values start from the factory defaults, which pass every check, so the one
    // changed text alone decides the result.
    SetupValues v = KoraCodec::FactoryDefaults(caps, c.fahrenheit);
    v.SetText(N(c.name), QString::fromLatin1(c.text));
    const std::optional<BrioFieldError> e = KoraCodec::Encode(v, nullptr, caps, c.fahrenheit, images);
    const std::string what = std::string(c.name) + " = \"" + c.text + (c.fahrenheit ? "\" F" : "\" C") +
                             (c.comma ? " (comma)" : "");
    if (c.failsWith) {
      ASSERT_TRUE(e.has_value()) << what;
      EXPECT_EQ(e->Control, N(c.name)) << what;
      // The message is the fixed "Error value : " prefix followed by the failing row's caption,
      // and the error names the control whose text failed.
      EXPECT_EQ(e->Message(), QStringLiteral("Error value : ") + QLatin1String(c.failsWith)) << what;
    } else {
      EXPECT_FALSE(e.has_value()) << what << ": " << Describe(e);
    }
  }
}

// The head range follows the driver's second range where the device has it.
TEST_F(KoraCodecTest, HeadChecksFollowTheHeadRange) {
  // With a 0 ... 85 C head range, 85.1 C and 185.1 F (85 C is 185 F) fail while 85 and 185 pass.
  // The fixed ambient temperature's low end becomes the head's 0 C, that is 32 F, so -0.1 C and
  // 31.9 F fail its check.
  TKoraCaps caps = KoraCaps();
  caps.HeadLow = 0.0f;
  caps.HeadHigh = 85.0f;
  for (const bool fahrenheit : {false, true}) {
    KoraImages images = DefaultKoraImages(caps, fahrenheit);
    SetupValues v = KoraCodec::FactoryDefaults(caps, fahrenheit);
    v.SetText(N("eInAlarmTempHead"), fahrenheit ? QStringLiteral("185.1") : QStringLiteral("85.1"));
    std::optional<BrioFieldError> e = KoraCodec::Encode(v, nullptr, caps, fahrenheit, images);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->Control, N("eInAlarmTempHead"));
    v.SetText(N("eInAlarmTempHead"), fahrenheit ? QStringLiteral("185") : QStringLiteral("85"));
    e = KoraCodec::Encode(v, nullptr, caps, fahrenheit, images);
    EXPECT_FALSE(e.has_value()) << Describe(e);
    // The fixed ambient temperature runs from the head's low end to the range's high end.
    v.SetText(N("eFixAmb"), fahrenheit ? QStringLiteral("31.9") : QStringLiteral("-0.1"));
    e = KoraCodec::Encode(v, nullptr, caps, fahrenheit, images);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->Caption, QStringLiteral("fixed ambient Temp"));
  }
}

TEST_F(KoraCodecTest, OnlyTheFirstFailingCheckIsReported) {
  const TKoraCaps caps = KoraCaps();
  KoraImages images = DefaultKoraImages(caps);
  SetupValues v = KoraCodec::FactoryDefaults(caps, false);
  // Gain is check 5, before the alarm mA maximum (21) and the aiming reset time (23), so it alone
  // is reported although all three fail.
  v.SetText(N("eAimingresetTime"), QStringLiteral("5000"));
  v.SetText(N("eAlarmMAmax"), QStringLiteral("30"));
  v.SetText(N("eGain"), QStringLiteral("3"));
  v.SetText(N("eTmin"), QStringLiteral("x"));  // unchecked, refused after the checks
  const std::optional<BrioFieldError> e = KoraCodec::Encode(v, nullptr, caps, false, images);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(*e, (BrioFieldError{N("eGain"), QStringLiteral("gen. Gain")}));
}

// ---- Encode -------------------------------------------------------------------

TEST_F(KoraCodecTest, EncodedNumbers) {
  struct Case {
    const char* name;
    const char* text;
    bool fahrenheit;
    bool highResolution;
    int offset;
    int bytes;
    int expected;
  };
  // Worked encodings: 500 C becomes 500 * 10 + 1000 = 6000, 176 F is 80 C giving 1800, and 32 F is
  // 0 C giving 1000. A gain of 1 is 32768, and 18 F of offset is a 10 C difference, giving 1100.
  // The averaging time counts 0.025 steps, so 0.3 is 12 and 999.95 is 39998, while 0.02 drops to
  // 0. A hold time of 1000 is stored as 9999. In hundredths, 555.35 C is 55535 + 10000 = 65535.
  const Case cases[] = {
      {"eEmiss", "0,95", false, false, 0, 2, 950},
      {"eTrans", "1.1", false, false, 2, 2, 1100},
      {"eAvg", "0.02", false, false, 4, 2, 0},
      {"eAvg", "0.025", false, false, 4, 2, 1},
      {"eAvg", "0.3", false, false, 4, 2, 12},
      {"eAvg", "999.95", false, false, 4, 2, 39998},
      {"eHTime", "1.5", false, false, 6, 2, 15},
      {"eHTime", "1000", false, false, 6, 2, 9999},
      {"eHSchwelle", "25.0", false, false, 8, 2, 1250},
      {"eHSchwelle", "77.0", true, false, 8, 2, 1250},
      {"eHSchwelle", "25.0", false, true, 8, 2, 12500},
      {"eHSchwelle", "77.0", true, true, 8, 2, 12500},
      {"eHHysterese", "5.4", true, false, 10, 2, 30},
      {"eHHysterese", "5.4", true, true, 10, 2, 300},
      {"eBlueLEDalarmTempTarget", "-100", false, false, 12, 2, 0},
      {"eInAlarmTempTarget", "500", false, false, 16, 2, 6000},
      {"eOutAlarmTempHead", "176", true, false, 22, 2, 1800},
      {"eGain", "1", false, false, 24, 2, 32768},
      {"eOffs", "18", true, false, 26, 2, 1100},
      {"eOffs", "-100", false, false, 26, 2, 0},
      {"eOffs", "-2.5", false, true, 26, 2, 9750},
      {"eFixAmb", "23", false, true, 28, 2, 12300},
      {"eTmin", "0", false, false, 58, 2, 1000},
      {"eTmax", "555.35", false, true, 60, 2, 65535},
      {"eAmbFsmAmin", "4", false, false, 66, 1, 40},
      {"eTargetFsmAmax", "20.5", false, false, 73, 1, 205},
      {"eLED_Percent_Tmin", "32", true, false, 80, 2, 1000},
      {"eMVin_Percent_Tmax", "100", false, false, 86, 2, 2000},
      {"eMAmin", "4.25", false, false, 88, 1, 42},  // halves go to the even neighbour
      {"eMAmax", "25.5", false, false, 89, 1, 255},
      {"eAimingHysterese", "3.6", true, false, 90, 2, 20},
      {"eAimingresetTime", "10", false, false, 92, 2, 100},
      {"eAvgSmartHysterese", "3.6", true, false, 94, 2, 20},
      {"eAlarmMAmin", "4.0", false, false, 96, 1, 40},
      {"eAlarmMAmax", "21", false, false, 97, 1, 210},
  };
  for (const Case& c : cases) {
    const TKoraCaps caps = KoraCaps(c.highResolution);
    // Default images and values let every check pass, so the changed field is written.
    KoraImages images = DefaultKoraImages(caps, c.fahrenheit);
    SetupValues v = KoraCodec::FactoryDefaults(caps, c.fahrenheit);
    v.SetText(N(c.name), QString::fromLatin1(c.text));
    const std::optional<BrioFieldError> e = KoraCodec::Encode(v, nullptr, caps, c.fahrenheit, images);
    EXPECT_FALSE(e.has_value()) << c.name << ": " << Describe(e);
    const auto& data = images.Config.Data;
    // Two-byte fields are read back low byte first, the order Encode writes them in.
    const int raw = c.bytes == 1 ? data[c.offset] : data[c.offset] | (data[c.offset + 1] << 8);
    EXPECT_EQ(raw, c.expected) << c.name << " = \"" << c.text << "\""
                               << (c.highResolution ? " hundredths" : "");
  }
}

TEST_F(KoraCodecTest, EncodedListsAndBits) {
  struct Case {
    const char* name;
    SetupValue value;
    int offset;
    int bytes;
    unsigned mask;
    unsigned before;  // the bits under the mask before
    unsigned expected;
  };
  const auto I = [](int i) { return SetupValue::OfIndex(i); };
  const auto M = [](bool m) { return SetupValue::OfMark(m); };
  // before is placed under the mask, and the expected value is the masked result, so each case
  // shows which bits a choice sets and which stored ones it keeps. Peak hold over 0x78 gives 0x7C,
  // and input mode 0 over 0xDFF8 sets the low bits to 101 and clears 0x2000, giving 0xDFFD. Index
  // 8 or -1 of a burst list leaves its word as stored, but OUT mode -1 still clears 0x0008.
  const Case cases[] = {
      {"cbHoldMode", I(1), 38, 1, 0xFF, 0x78, 0x7C},
      {"cbHoldMode", I(2), 38, 1, 0xFF, 0x00, 0x80},
      {"cbHoldMode", I(3), 38, 1, 0xFF, 0x00, 0x01},
      {"cbHoldMode", I(4), 38, 1, 0xFF, 0x00, 0x02},
      // "Off" clears bits 0, 1, 2 and 7 and keeps bits 3-6.
      {"cbHoldMode", I(0), 38, 1, 0xFF, 0x05 | 0x78, 0x78},
      {"cbHoldMode", I(0), 38, 1, 0xFF, 0xFF, 0x78},
      {"cbAvgMode", I(1), 39, 1, 0xFF, 0x00, 0x40},
      {"cbAvgMode", I(0), 39, 1, 0xFF, 0xFF, 0xBF},
      {"cbAmb_Src", I(1), 41, 1, 0xFF, 0x04, 0x22},
      {"cbAmb_Src", I(0), 41, 1, 0xFF, 0xF2, 0x24},
      {"cbAmb_Src", I(-1), 41, 1, 0xFF, 0x07, 0x27},
      {"cbBurst1", I(1), 42, 2, 0xFFFF, 0, 0x0200},
      {"cbBurst2", I(4), 44, 2, 0xFFFF, 0, 0x1002},
      {"cbBurst8", I(7), 56, 2, 0xFFFF, 0, 0x0276},
      {"cbBurst8", I(0), 56, 2, 0xFFFF, 0x0200, 0x0000},
      {"cbBurst3", I(8), 46, 2, 0xFFFF, 0x4321, 0x4321},  // no item 8: the word stays
      {"cbBurst3", I(-1), 46, 2, 0xFFFF, 0x4321, 0x4321},
      {"cbBlueLEDMode", I(0), 74, 1, 0x07, 0x05, 0x00},
      {"cbBlueLEDMode", I(1), 74, 1, 0x07, 0x00, 0x01},
      {"cbBlueLEDMode", I(3), 74, 1, 0x07, 0x00, 0x04},
      {"cbBlueLEDMode", I(4), 74, 1, 0x07, 0x00, 0x05},
      {"cbBlueLEDMode", I(5), 74, 1, 0x07, 0x06, 0x06},
      {"cbBlueLEDMode", I(-1), 74, 1, 0x07, 0x07, 0x07},
      {"cbBlueLEDalarmMode", I(1), 74, 1, 0x08, 0x00, 0x08},
      {"cbBlueLEDalarmMode", I(0), 74, 1, 0x08, 0x08, 0x00},
      {"cbBlueLEDalarmMode", I(-1), 74, 1, 0x08, 0x08, 0x08},
      {"cbBlueLEDalarmSource", I(1), 74, 1, 0x30, 0x00, 0x30},
      {"cbBlueLEDalarmSource", I(2), 74, 1, 0x30, 0x00, 0x10},
      {"cbBlueLEDalarmSource", I(3), 74, 1, 0x30, 0x00, 0x20},
      {"cbBlueLEDalarmSource", I(0), 74, 1, 0x30, 0x30, 0x00},
      {"cbAL1DiffMode", M(true), 74, 1, 0x80, 0x00, 0x80},
      {"cbAL1DiffMode", M(false), 74, 1, 0x80, 0x80, 0x00},
      {"cbInMode", I(0), 78, 2, 0xFFFF, 0xDFF8, 0xDFFD},
      {"cbInMode", I(1), 78, 2, 0xFFFF, 0x0000, 0x0004},
      {"cbInMode", I(2), 78, 2, 0xFFFF, 0x0000, 0x0006},
      {"cbInMode", I(3), 78, 2, 0xFFFF, 0x0000, 0x0007},
      {"cbInMode", I(4), 78, 2, 0xFFFF, 0x2007, 0x0000},
      {"cbInMode", I(5), 78, 2, 0xFFFF, 0x0000, 0x0001},
      {"cbInMode", I(6), 78, 2, 0xFFFF, 0x0007, 0x2000},
      {"cbInMode", I(-1), 78, 2, 0xFFFF, 0x2001, 0x2001},
      {"cbOutMode", I(1), 78, 2, 0xFFFF, 0x0000, 0x0008},
      {"cbOutMode", I(0), 78, 2, 0xFFFF, 0xFFFF, 0xFFF7},
      {"cbOutMode", I(-1), 78, 2, 0xFFFF, 0x0008, 0x0000},
      {"cbMAmode", I(1), 78, 2, 0xFFFF, 0x0000, 0x0010},
      {"cbMAmode", I(0), 78, 2, 0xFFFF, 0x0010, 0x0000},
      {"cbInAlarmMode", I(1), 78, 2, 0xFFFF, 0x0000, 0x0020},
      {"cbInAlarmMode", I(0), 78, 2, 0xFFFF, 0x0020, 0x0000},
      {"cbOutAlarmMode", I(1), 78, 2, 0xFFFF, 0x0000, 0x0100},
      {"cbIndicationAtAlarm", M(true), 78, 2, 0xFFFF, 0x0000, 0x4000},
      {"cbIndicationAtAlarm", M(false), 78, 2, 0xFFFF, 0xFFFF, 0xBFFF},
      // The alarm sources and difference modes are stored with the decode's codes.
      {"cbInAlarmSource", I(1), 78, 2, 0xFFFF, 0x0000, 0x00C0},
      {"cbInAlarmSource", I(2), 78, 2, 0xFFFF, 0x0000, 0x0040},
      {"cbInAlarmSource", I(3), 78, 2, 0xFFFF, 0x0000, 0x0080},
      {"cbInAlarmSource", I(0), 78, 2, 0xFFFF, 0xFFFF, 0xFF3F},
      {"cbInAlarmSource", I(-1), 78, 2, 0xFFFF, 0x0080, 0x0080},
      {"cbOutAlarmSource", I(1), 78, 2, 0xFFFF, 0x0000, 0x0600},
      {"cbOutAlarmSource", I(2), 78, 2, 0xFFFF, 0x0000, 0x0200},
      {"cbOutAlarmSource", I(3), 78, 2, 0xFFFF, 0x0000, 0x0400},
      {"cbOutAlarmSource", I(0), 78, 2, 0xFFFF, 0x0600, 0x0000},
      {"cbAL2DiffMode", M(true), 78, 2, 0xFFFF, 0x0000, 0x0800},
      {"cbAL2DiffMode", M(false), 78, 2, 0xFFFF, 0x0800, 0x0000},
      {"cbAL3DiffMode", M(true), 78, 2, 0xFFFF, 0x0000, 0x1000},
      {"cbAL3DiffMode", M(false), 78, 2, 0xFFFF, 0xFFFF, 0xEFFF},
  };
  for (const Case& c : cases) {
    KoraImages images;
    auto& data = images.Config.Data;
    data[c.offset] = static_cast<std::uint8_t>(c.before & 0xFF);
    if (c.bytes == 2) data[c.offset + 1] = static_cast<std::uint8_t>(c.before >> 8);
    // Only this control holds a value: the others keep their bits.
    SetupValues v;
    v.Set(N(c.name), c.value);
    // Encode writes list and mark fields even when it returns an error, which is why the bits are
    // checked after a call that fails.
    const std::optional<BrioFieldError> e = KoraCodec::Encode(v, nullptr, KoraCaps(), false, images);
    const std::string what = std::string(c.name) + " offset " + std::to_string(c.offset);
    EXPECT_TRUE(e.has_value()) << what;  // the checks fail on the missing texts
    const unsigned raw = c.bytes == 1 ? data[c.offset] : data[c.offset] | (data[c.offset + 1] << 8);
    EXPECT_EQ(raw & c.mask, c.expected) << what;
  }
}

// A chosen alarm source or difference mode is stored, so the decode that
// follows the exit of its list shows the choice instead of undoing it.
TEST_F(KoraCodecTest, AlarmSourcesAndDifferenceModesSurviveTheNextDecode) {
  const TKoraCaps caps = KoraCaps();
  KoraImages images = DefaultKoraImages(caps);
  SetupValues shown = DecodedKora(images, caps);
  // The baseline holds the decoded defaults, so each of the six controls changed below differs
  // from it and has to be written. The masks then show the stored codes: IN source 2 as 0x0040,
  // OUT source 3 as 0x0400, both difference bits, the LED source 1 as 0x30 and its difference bit
  // 0x80.
  const KoraBaseline baseline{images, shown};
  shown.SetIndex(N("cbInAlarmSource"), 2);
  shown.SetIndex(N("cbOutAlarmSource"), 3);
  shown.SetIndex(N("cbBlueLEDalarmSource"), 1);
  shown.SetMark(N("cbAL1DiffMode"), true);
  shown.SetMark(N("cbAL2DiffMode"), true);
  shown.SetMark(N("cbAL3DiffMode"), true);
  ASSERT_FALSE(KoraCodec::Encode(shown, &baseline, caps, false, images).has_value());
  const SetupValues again = DecodedKora(images, caps);
  for (const char* name : {"cbInAlarmSource", "cbOutAlarmSource", "cbBlueLEDalarmSource", "cbAL1DiffMode",
                           "cbAL2DiffMode", "cbAL3DiffMode"}) {
    EXPECT_EQ(again.Get(N(name)), shown.Get(N(name))) << name;
  }
  EXPECT_EQ(images.Config.WordAt(78) & 0x1FC0, 0x0040 | 0x0400 | 0x0800 | 0x1000);
  EXPECT_EQ(images.Config.Data[74] & 0xB0, 0x80 | 0x30);
}

TEST_F(KoraCodecTest, SightingModeChoosesTheAimingCode) {
  // Item 2 of the LED list is the aiming mode. A sighting index of 0 stores code 2, and any other,
  // -1 included, stores code 3. Only the low three bits of byte 74 are compared, since the missing
  // texts make Encode fail.
  for (const int sighting : {0, 1, -1}) {
    KoraImages images;
    SetupValues v;
    v.SetIndex(N("cbBlueLEDMode"), 2);
    v.SetIndex(N("cbSightingMode"), sighting);
    KoraCodec::Encode(v, nullptr, KoraCaps(), false, images);
    EXPECT_EQ(images.Config.Data[74] & 0x07, sighting == 0 ? 2 : 3) << sighting;
  }
}

TEST_F(KoraCodecTest, FailSafeBitsAreSetOnlyWhileFailSafeIsOn) {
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
    const TKoraCaps caps = KoraCaps();
    KoraImages images = DefaultKoraImages(caps);
    // Byte 38 starts with both fail-safe bits set, beside 0x60 and peak's 0x04. The head and
    // target bits are written only while the general fail-safe mark is on, and the other bits come
    // through as they were.
    images.Config.Data[38] = 0x60 | 0x18 | 0x04;
    SetupValues v = KoraCodec::FactoryDefaults(caps, false);
    v.SetIndex(N("cbHoldMode"), 1);
    v.SetMark(N("cbFailsafe"), c.failsafe);
    v.SetMark(N("cbAmbFailSafe"), c.head);
    v.SetMark(N("cbTargetFailSafe"), c.target);
    ASSERT_FALSE(KoraCodec::Encode(v, nullptr, caps, false, images).has_value());
    EXPECT_EQ(images.Config.Data[38], 0x60 | 0x04 | c.expected);
  }
}

// A failed check leaves every field that waits for the checks (bytes 0-5
// among them, and the fail-safe bits), and stores the modes, channels and
// unchecked numbers all the same; the calibration images are never touched.
TEST_F(KoraCodecTest, AnEmissivityErrorLeavesBytes0To5ButStoresAChangedHoldMode) {
  const TKoraCaps caps = KoraCaps();
  KoraImages before = DefaultKoraImages(caps);
  before.Calibration.Data.fill(0xA5);
  before.NewCalibration.Data.fill(0x5A);
  KoraImages images = before;
  SetupValues v = KoraCodec::FactoryDefaults(caps, false);
  // Emissivity 0.09 fails the first check. Fields that wait for every check, such as bytes 0-5,
  // byte 96, word 16 and the fail-safe bits, keep their old bytes. The valley hold mode (0x80),
  // the fourth burst list, the IN source, the unchecked eTmax (500 C as 6000) and the aiming
  // hysteresis, whose own check passes, are written.
  v.SetText(N("eEmiss"), QStringLiteral("0.09"));
  v.SetText(N("eTrans"), QStringLiteral("0.800"));
  v.SetText(N("eAvg"), QStringLiteral("1"));
  v.SetText(N("eAlarmMAmin"), QStringLiteral("5"));
  v.SetText(N("eInAlarmTempTarget"), QStringLiteral("300"));
  v.SetMark(N("cbFailsafe"), true);
  v.SetMark(N("cbAmbFailSafe"), true);
  v.SetIndex(N("cbHoldMode"), 2);
  v.SetIndex(N("cbBurst4"), 5);
  v.SetIndex(N("cbInAlarmSource"), 3);
  v.SetText(N("eTmax"), QStringLiteral("500"));
  v.SetText(N("eAimingHysterese"), QStringLiteral("3.0"));
  const std::optional<BrioFieldError> e = KoraCodec::Encode(v, nullptr, caps, false, images);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(*e, (BrioFieldError{N("eEmiss"), QStringLiteral("Emissivity")}));
  EXPECT_EQ(e->Message(), QStringLiteral("Error value : Emissivity"));
  // Not written.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(images.Config.Data[i], before.Config.Data[i]) << i;
  EXPECT_EQ(images.Config.Data[96], before.Config.Data[96]);
  EXPECT_EQ(images.Config.WordAt(16), before.Config.WordAt(16));
  EXPECT_EQ(images.Config.Data[38] & 0x18, 0);
  // Written.
  EXPECT_EQ(images.Config.Data[38] & 0x87, 0x80);
  EXPECT_EQ(images.Config.WordAt(48), 0x0206);
  EXPECT_EQ(images.Config.WordAt(78) & 0x00C0, 0x0080);
  EXPECT_EQ(images.Config.WordAt(60), 6000);
  EXPECT_EQ(images.Config.WordAt(90), 30);
  EXPECT_EQ(images.Calibration.Data, before.Calibration.Data);
  EXPECT_EQ(images.NewCalibration.Data, before.NewCalibration.Data);

  // With the emissivity mended everything is written.
  v.SetText(N("eEmiss"), QStringLiteral("0.9"));
  // Once the emissivity passes, the held-back fields are written: transmission 0.800 as 800,
  // averaging 1 as 1 / 0.025 = 40, alarm mA 5 as 50, the 300 C input alarm as 4000, and the head
  // fail-safe bit 0x08.
  ASSERT_FALSE(KoraCodec::Encode(v, nullptr, caps, false, images).has_value());
  EXPECT_EQ(images.Config.WordAt(0), 900);
  EXPECT_EQ(images.Config.WordAt(2), 800);
  EXPECT_EQ(images.Config.WordAt(4), 40);
  EXPECT_EQ(images.Config.Data[96], 50);
  EXPECT_EQ(images.Config.WordAt(16), 4000);
  EXPECT_EQ(images.Config.Data[38] & 0x18, 0x08);
}

TEST_F(KoraCodecTest, AmbientSourceHighNibbleIsAlwaysTwo) {
  KoraImages images;
  images.Config.Data[41] = 0xF4;
  // Even with no values at all, Encode forces the high nibble of byte 41 to 2 and keeps the low
  // nibble, so 0xF4 becomes 0x24.
  KoraCodec::Encode({}, nullptr, KoraCaps(), false, images);
  EXPECT_EQ(images.Config.Data[41], 0x24);
}

// An unchecked field that holds no number, or a number its field cannot
// hold, keeps what it stored and is reported like a range error with its
// caption; the other fields are stored all the same.
TEST_F(KoraCodecTest, UncheckedFieldsAreRefusedInsteadOfStoredWrapped) {
  struct Case {
    const char* name;
    const char* text;
    int offset;
    int bytes;
    const char* caption;
    bool highResolution = false;
  };
  // Numbers a word cannot hold are refused rather than wrapped. 6453.6 C would need 6453.6 * 10 +
  // 1000 = 65536 tenths, and 555.4 C or a 655.4 difference in hundredths would need 65540. Text,
  // empty strings and "-----" are refused too.
  const Case cases[] = {
      {"eTmin", "", 58, 2, "output Temp min"},
      {"eTmin", "-----", 58, 2, "output Temp min"},
      {"eTmin", "abc", 58, 2, "output Temp min"},
      {"eTmax", "6453.6", 60, 2, "output Temp max"},
      {"eTmax", "-100.1", 60, 2, "output Temp max"},
      {"eTmax", "555.4", 60, 2, "output Temp max", true},
      {"eTmax", "nan", 60, 2, "output Temp max"},
      {"eMAmin", "30", 88, 1, "output mA min"},
      {"eMAmin", "-0.1", 88, 1, "output mA min"},
      {"eMAmax", "", 89, 1, "output mA max"},
      {"eHTime", "-0.1", 6, 2, "hold time"},
      {"eHTime", "1e40", 6, 2, "hold time"},
      {"eHTime", "abc", 6, 2, "hold time"},
      {"eHSchwelle", "-----", 8, 2, "adv. hold threshold"},
      {"eHHysterese", "-1", 10, 2, "adv. hold hysterese"},
      {"eHHysterese", "655.4", 10, 2, "adv. hold hysterese", true},
      {"eBlueLEDalarmTempTarget", "1,2,3", 12, 2, "LED alarm value"},
      {"eBlueLEDalarmTempHead", "", 14, 2, "LED alarm value"},
      {"eLED_Percent_Tmin", "-----", 80, 2, "LED percent of range Temp 0%"},
      {"eLED_Percent_Tmax", "7000", 82, 2, "LED percent of range Temp 100%"},
      {"eMVin_Percent_Tmin", "x", 84, 2, "input percent Temp min"},
      {"eMVin_Percent_Tmax", "-----", 86, 2, "input percent Temp max"},
  };
  for (const Case& c : cases) {
    const TKoraCaps caps = KoraCaps(c.highResolution);
    KoraImages before = DefaultKoraImages(caps);
    // A field that is written would overwrite this 0x3C, so an unchanged byte proves it was
    // skipped. The burst list and the passing emissivity show that the rest is still stored:
    // 0x0208 and 500.
    before.Config.Data[c.offset] = 0x3C;  // a stored value that is no default
    KoraImages images = before;
    SetupValues v = KoraCodec::FactoryDefaults(caps, false);
    v.SetText(N(c.name), QString::fromLatin1(c.text));
    v.SetIndex(N("cbBurst5"), 3);
    v.SetText(N("eEmiss"), QStringLiteral("0.5"));
    const std::optional<BrioFieldError> e = KoraCodec::Encode(v, nullptr, caps, false, images);
    const std::string what = std::string(c.name) + " = \"" + c.text + "\"";
    ASSERT_TRUE(e.has_value()) << what;
    EXPECT_EQ(*e, (BrioFieldError{N(c.name), QString::fromLatin1(c.caption)})) << what;
    for (int i = 0; i < c.bytes; ++i)
      EXPECT_EQ(images.Config.Data[c.offset + i], before.Config.Data[c.offset + i]) << what;
    EXPECT_EQ(images.Config.WordAt(50), 0x0208) << what;  // the rest is stored
    EXPECT_EQ(images.Config.WordAt(0), 500) << what;
  }
}

// The sighting support's hysteresis and reset time are stored only when
// their own check passes, whatever the other checks did.
TEST_F(KoraCodecTest, AimingFieldsAreStoredOnlyWhenTheirCheckPasses) {
  struct Case {
    const char* hysteresis;
    const char* resetTime;
    const char* otherEmissivity;
    std::uint16_t expectedHysteresis;
    std::uint16_t expectedReset;
    const char* error;
  };
  const std::uint16_t kept = 0x1234;
  // Each aiming word is written exactly when its own text passes, whether the emissivity (5
  // exceeds 1.1) fails or not. The reported error is the first failing check in table order, so
  // emissivity wins even over a bad hysteresis. kept marks a word that was not written.
  const Case cases[] = {
      {"3.0", "12.5", "0.9", 30, 125, nullptr},
      {"3.0", "12.5", "5", 30, 125, "Emissivity"},
      {"900.1", "12.5", "0.9", kept, 125, "aiming hysterese"},
      {"-1", "1000", "0.9", kept, kept, "aiming hysterese"},
      {"3.0", "1000", "0.9", 30, kept, "aiming reset time"},
      {"abc", "-----", "5", kept, kept, "Emissivity"},
  };
  for (const Case& c : cases) {
    const TKoraCaps caps = KoraCaps();
    KoraImages images = DefaultKoraImages(caps);
    SetWord(images.Config, 90, kept);
    SetWord(images.Config, 92, kept);
    SetupValues v = KoraCodec::FactoryDefaults(caps, false);
    v.SetText(N("eAimingHysterese"), QString::fromLatin1(c.hysteresis));
    v.SetText(N("eAimingresetTime"), QString::fromLatin1(c.resetTime));
    v.SetText(N("eEmiss"), QString::fromLatin1(c.otherEmissivity));
    const std::optional<BrioFieldError> e = KoraCodec::Encode(v, nullptr, caps, false, images);
    const std::string what = std::string(c.hysteresis) + " / " + c.resetTime + " / " + c.otherEmissivity;
    EXPECT_EQ(images.Config.WordAt(90), c.expectedHysteresis) << what;
    EXPECT_EQ(images.Config.WordAt(92), c.expectedReset) << what;
    if (c.error) {
      ASSERT_TRUE(e.has_value()) << what;
      EXPECT_EQ(e->Caption, QLatin1String(c.error)) << what;
    } else {
      EXPECT_FALSE(e.has_value()) << what << ": " << Describe(e);
    }
  }
}

// ---- Round trips --------------------------------------------------------------

// An image every field of which the display shows exactly: tenths below
// 1000 degrees (and in the display unit), known codes, a gain of whole
// thousandths.
KoraImages ExactlyShownImages() {
  KoraImages images = DefaultKoraImages(KoraCaps());
  auto& c = images.Config;
  SetWord(c, 0, 930);
  SetWord(c, 2, 870);
  SetWord(c, 4, 40);
  SetWord(c, 6, 125);
  SetWord(c, 8, 3455);
  SetWord(c, 10, 47);
  SetWord(c, 12, 1951);
  SetWord(c, 14, 1703);
  SetWord(c, 16, 5004);
  SetWord(c, 18, 1452);
  SetWord(c, 20, 1007);
  SetWord(c, 22, 1601);
  // 16384 / 32768 = 0.5, a gain of whole thousandths.
  SetWord(c, 24, 16384);
  SetWord(c, 26, 1025);
  SetWord(c, 28, 1231);
  // The bytes no control stands for get distinct values, so one that is lost or overwritten shows
  // in the comparison.
  for (int i = 30; i < 38; ++i) c.Data[i] = static_cast<std::uint8_t>(0xC0 + i);
  c.Data[38] = 0x08 | 0x10 | 0x04 | 0x60;
  c.Data[39] = 0x40 | 0x15;
  c.Data[40] = 0x13;
  c.Data[41] = 0x22;
  // Selectors 1 to 7 cycle through 0x0200, 0x0202, 0x0204 and 0x0206, and the eighth holds 0x0276,
  // all codes that the decode maps to list items.
  for (int i = 0; i < 8; ++i) SetWord(c, 42 + 2 * i, i == 7 ? 0x0276 : 0x0200 + 2 * (i % 4));
  SetWord(c, 58, 999);
  SetWord(c, 60, 5003);
  SetWord(c, 62, 905);
  SetWord(c, 64, 1999);
  c.Data[66] = 41;
  c.Data[67] = 199;
  SetWord(c, 68, 800);
  SetWord(c, 70, 1500);
  c.Data[72] = 45;
  c.Data[73] = 210;
  c.Data[74] = 0x80 | 0x20 | 0x08 | 0x03;
  c.Data[75] = 0x75;
  c.Data[76] = 0x76;
  c.Data[77] = 0x77;
  SetWord(c, 78,
          0x8000 | 0x4000 | 0x1000 | 0x0800 | 0x0400 | 0x0100 | 0x0080 | 0x0020 | 0x0010 | 0x0008 | 0x0001);
  SetWord(c, 80, 1113);
  SetWord(c, 82, 4567);
  SetWord(c, 84, 2222);
  SetWord(c, 86, 5789);
  c.Data[88] = 38;
  c.Data[89] = 212;
  SetWord(c, 90, 33);
  SetWord(c, 92, 9999);
  SetWord(c, 94, 7);
  c.Data[96] = 42;
  c.Data[97] = 207;
  for (int i = 98; i < 128; ++i) c.Data[i] = static_cast<std::uint8_t>(i);
  return images;
}

// The bits of the configuration image that no control stands for: bytes
// 30-37, 40, 75-77 and 98-127, bits 5 and 6 of byte 38, all but bit 6 of
// byte 39, bit 6 of byte 74 and bit 15 of word 78.
std::array<std::uint8_t, 128> OwnedBits() {
  std::array<std::uint8_t, 128> owned;
  // The result marks with 0xFF each bit that some control writes. The bytes and bits named above
  // are 0, and byte 79's 0x7F leaves out bit 15 of word 78.
  owned.fill(0xFF);
  for (int i = 30; i < 38; ++i) owned[i] = 0;
  for (int i = 75; i < 78; ++i) owned[i] = 0;
  for (int i = 98; i < 128; ++i) owned[i] = 0;
  owned[40] = 0;
  owned[38] = 0x9F;
  owned[39] = 0x40;
  owned[74] = 0xBF;
  owned[79] = 0x7F;
  return owned;
}

// Encoded without a baseline into an image whose every field bit is
// flipped, the decoded values give the image back: every field is written
// from its control, every other bit is carried through.
TEST_F(KoraCodecTest, CanonicalImagesSurviveDecodeAndEncodeWithoutABaseline) {
  struct Case {
    bool fahrenheit;
    bool highResolution;
  };
  const std::array<std::uint8_t, 128> owned = OwnedBits();
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    const TKoraCaps caps = KoraCaps(c.highResolution);
    KoraImages images = ExactlyShownImages();
    images.Calibration.Data.fill(0x11);
    images.NewCalibration.Data.fill(0x22);
    // A tenths temperature w becomes (w - 1000) * 10 + 10000, so 3455 (245.5 degrees) becomes
    // 34550. Differences are multiplied by 10, and the offset 1025 (2.5) becomes 10250.
    if (c.highResolution) {
      // The same temperatures and differences in hundredths.
      for (const int offset : {8, 12, 14, 16, 18, 20, 22, 28, 58, 60, 62, 64, 68, 70, 80, 82, 84, 86}) {
        SetWord(images.Config, offset,
                static_cast<std::uint16_t>((images.Config.WordAt(offset) - 1000) * 10 + 10000));
      }
      for (const int offset : {10, 90, 94}) SetWord(images.Config, offset, images.Config.WordAt(offset) * 10);
      SetWord(images.Config, 26, 10250);
    }
    const std::string what = std::string(c.fahrenheit ? "F" : "C") + (c.highResolution ? " hundredths" : "");
    const SetupValues values = DecodedKora(images, caps, c.fahrenheit);
    KoraImages out = images;
    // Flipping every owned bit means that any field Encode did not rewrite from its control would
    // differ from the source. The unowned bits stay and must come through unchanged.
    for (int i = 0; i < 128; ++i) out.Config.Data[i] ^= owned[i];
    out.Calibration.Data.fill(0x33);
    const std::optional<BrioFieldError> e = KoraCodec::Encode(values, nullptr, caps, c.fahrenheit, out);
    EXPECT_FALSE(e.has_value()) << what << ": " << Describe(e);
    for (int i = 0; i < 128; ++i)
      EXPECT_EQ(out.Config.Data[i], images.Config.Data[i]) << what << " byte " << i;
    // The calibration images are the caller's.
    EXPECT_EQ(out.Calibration.Data[0], 0x33);
    EXPECT_EQ(out.NewCalibration.Data, images.NewCalibration.Data);
  }
}

// Random bytes everywhere produce codes no list knows and values the display cannot show exactly.
KoraImages RandomKoraImages(std::mt19937& rng) {
  KoraImages images;
  std::uniform_int_distribution<int> byte(0, 255);
  images.Config.Loaded = true;
  images.Calibration.Loaded = true;
  for (auto& b : images.Config.Data) b = static_cast<std::uint8_t>(byte(rng));
  for (auto& b : images.Calibration.Data) b = static_cast<std::uint8_t>(byte(rng));
  for (auto& b : images.NewCalibration.Data) b = static_cast<std::uint8_t>(byte(rng));
  return images;
}

TKoraCaps RandomKoraCaps(std::mt19937& rng) {
  // Four random bits choose the resolution, the layout, a -40 low end with a 0 ... 85 head range
  // (or a 0 low end), and a 2000 or 600 high end.
  std::uniform_int_distribution<int> bits(0, 15);
  const int b = bits(rng);
  TKoraCaps caps = KoraCaps((b & 1) != 0, (b & 2) != 0);
  caps.Base.RangeLow = (b & 4) ? -40.0f : 0.0f;
  caps.Base.RangeHigh = (b & 8) ? 2000.0f : 600.0f;
  if (b & 4) {
    caps.HeadLow = 0.0f;
    caps.HeadHigh = 85.0f;
  }
  return caps;
}

TEST_F(KoraCodecTest, DecodeThenEncodeWithItsBaselineIsTheIdentity) {
  // The fixed seed makes every run draw the same 600 image and caps pairs; odd runs use
  // Fahrenheit, and every other pair of runs primes all lists with item 0.
  std::mt19937 rng(20261211);
  for (int n = 0; n < 600; ++n) {
    const KoraImages images = RandomKoraImages(rng);
    const TKoraCaps caps = RandomKoraCaps(rng);
    const bool fahrenheit = (n & 1) != 0;
    // The lists as a freshly filled dialog holds them (item 0), or none.
    SetupValues prior;
    if (n & 2) {
      for (const BrioFieldRow& row : KoraCodec::Table()) {
        if (row.Kind == SetupValueKind::ListIndex) prior.SetIndex(QString::fromLatin1(row.Name), 0);
      }
    }
    const SetupValues values = DecodedKora(images, caps, fahrenheit, prior);
    const KoraBaseline baseline{images, values};
    KoraImages out = images;
    const std::optional<BrioFieldError> e = KoraCodec::Encode(values, &baseline, caps, fahrenheit, out);
    EXPECT_FALSE(e.has_value()) << n << ": " << Describe(e);
    KoraImages expected = images;
    // Apart from the high nibble of byte 41, which Encode always sets to 2, decoding and then
    // encoding against the decoded baseline gives back every byte. This holds even where a random
    // code matches no item or the display rounds the value.
    expected.Config.Data[41] = static_cast<std::uint8_t>((expected.Config.Data[41] & 0x0F) | 0x20);
    ASSERT_TRUE(out == expected) << n;
  }
}

// With a baseline, one changed control changes only its own bits.
TEST_F(KoraCodecTest, OneChangedFieldChangesOnlyItsBits) {
  std::mt19937 rng(7);
  struct Change {
    const char* name;
    SetupValue value;
    std::vector<std::pair<int, std::uint8_t>> mask;  // offset, bits that may change
  };
  const Change changes[] = {
      {"eHTime", SetupValue::OfText(QStringLiteral("12.5")), {{6, 0xFF}, {7, 0xFF}}},
      {"eMAmax", SetupValue::OfText(QStringLiteral("20")), {{89, 0xFF}}},
      {"cbHoldMode", SetupValue::OfIndex(4), {{38, 0x87}}},
      {"cbTargetFailSafe", SetupValue::OfMark(true), {{38, 0x18}}},
      {"cbInMode", SetupValue::OfIndex(6), {{78, 0x07}, {79, 0x20}}},
      {"cbInAlarmSource", SetupValue::OfIndex(3), {{78, 0xC0}}},
      {"cbOutAlarmSource", SetupValue::OfIndex(3), {{79, 0x06}}},
      {"cbAL1DiffMode", SetupValue::OfMark(true), {{74, 0x80}}},
      {"cbAL3DiffMode", SetupValue::OfMark(true), {{79, 0x10}}},
      {"cbSightingMode", SetupValue::OfIndex(1), {}},  // the LED mode is not the aiming support
  };
  for (const Change& c : changes) {
    for (int n = 0; n < 50; ++n) {
      KoraImages images = RandomKoraImages(rng);
      // Fail-safe is turned off and byte 74 set to self diagnostic, keeping bits 3-6. Only the
      // change's mask and byte 41's high nibble may then differ, and a sighting change touches no
      // bit because the LED mode is not aiming.
      images.Config.Data[38] &= 0xE7;                                   // fail-safe off
      images.Config.Data[74] = (images.Config.Data[74] & 0x78) | 0x04;  // self diagnostic
      const TKoraCaps caps = RandomKoraCaps(rng);
      const SetupValues decoded = DecodedKora(images, caps, false);
      const KoraBaseline baseline{images, decoded};
      SetupValues values = decoded;
      values.Set(N(c.name), c.value);
      // The target fail-safe bit is written only while fail-safe is on, so that mark is set too;
      // both of its bits lie in the 0x18 mask.
      if (std::string(c.name) == "cbTargetFailSafe") values.SetMark(N("cbFailsafe"), true);
      KoraImages out = images;
      KoraCodec::Encode(values, &baseline, caps, false, out);
      for (int i = 0; i < 128; ++i) {
        std::uint8_t free = i == 41 ? 0xF0 : 0x00;
        for (const auto& [offset, bits] : c.mask) {
          if (offset == i) free |= bits;
        }
        ASSERT_EQ(out.Config.Data[i] & ~free, images.Config.Data[i] & ~free) << c.name << " byte " << i;
      }
    }
  }
}

TEST_F(KoraCodecTest, UntouchedFieldsKeepWhatTheDisplayCannotShow) {
  struct Case {
    const char* what;
    int offset;
    std::uint16_t word;
    std::uint16_t mask;
    bool highResolution;
  };
  // Each value here is one the display shows only approximately: gain 33059 / 32768 to three
  // decimals, a temperature of 1000 and up shown whole, 0xFFFF as "-----", a hundredths word,
  // input mode 0x2001 with no item (the list keeps the prior's 0), and an averaging count of 0.
  // With the baseline, the unchanged control keeps its stored bits.
  const Case cases[] = {
      {"gain shown with 3 decimals", 24, 33059, 0xFFFF, false},
      {"temperature from 1000 up", 60, 11013, 0xFFFF, false},
      {"temperature above 3000 C", 58, 0xFFFF, 0xFFFF, false},
      {"hundredths", 58, 12345, 0xFFFF, true},
      {"input mode 0x2001", 78, 0x2001, 0x2007, false},
      {"averaging count 0", 4, 0, 0xFFFF, false},
  };
  for (const Case& c : cases) {
    const TKoraCaps caps = KoraCaps(c.highResolution);
    KoraImages images = DefaultKoraImages(caps);
    SetWord(images.Config, c.offset,
            static_cast<std::uint16_t>((images.Config.WordAt(c.offset) & ~c.mask) | c.word));
    SetupValues prior;
    prior.SetIndex(N("cbInMode"), 0);
    const SetupValues values = DecodedKora(images, caps, false, prior);
    const KoraBaseline baseline{images, values};
    KoraImages kept = images;
    EXPECT_FALSE(KoraCodec::Encode(values, &baseline, caps, false, kept).has_value()) << c.what;
    EXPECT_EQ(kept.Config.WordAt(c.offset) & c.mask, c.word) << c.what;
  }
}

// ---- Factory defaults -----------------------------------------------------------

TEST_F(KoraCodecTest, FactoryDefaultsOfBothLayouts) {
  struct Case {
    const char* name;
    const char* oldCelsius;
    const char* newCelsius;
    const char* newFahrenheit;
  };
  // The device's range is -30 ... 1000 degrees Celsius.
  const Case texts[] = {
      {"eTrans", "1.000", "1.000", "1.000"},
      {"eAvg", "0.3", "0.3", "0.3"},
      {"eEmiss", "0.950", "0.950", "0.950"},
      {"eAvgSmartHysterese", "2.0", "2.0", "3.6"},
      {"eFixAmb", "23.0", "23.0", "73.4"},
      {"eAmbFsTmin", "0.0", "0.0", "32.0"},
      {"eAmbFsTmax", "80.0", "80.0", "176.0"},
      {"eAmbFsmAmin", "4", "4", "4"},
      {"eAmbFsmAmax", "20", "20", "20"},
      {"eTargetFsTmin", "0.0", "-30.0", "-22.0"},
      {"eTargetFsTmax", "1000.0", "1000.0", "1832.0"},
      {"eTargetFsmAmin", "4", "4", "4"},
      {"eTargetFsmAmax", "20", "20", "20"},
      {"eTmin", "0.0", "-30.0", "-22.0"},
      {"eTmax", "350.0", "1000.0", "1832.0"},
      {"eMAmin", "4", "4", "4"},
      {"eMAmax", "20", "20", "20"},
      {"eBlueLEDalarmTempTarget", "100.0", "100.0", "212.0"},
      {"eHSchwelle", "200.0", "700.0", "1292.0"},
      {"eBlueLEDalarmTempHead", "70.0", "70.0", "158.0"},
      {"eHTime", "0.0", "0.0", "0.0"},
      {"eHHysterese", "10.0", "10.0", "18.0"},
      {"eGain", "1.000", "1.000", "1.000"},
      {"eOffs", "0.0", "0.0", "0.0"},
      {"eAimingHysterese", "2.0", "2.0", "3.6"},
      {"eAimingresetTime", "10.0", "10.0", "10.0"},
      {"eMVin_Percent_Tmin", "0.0", "-30.0", "-22.0"},
      {"eMVin_Percent_Tmax", "100.0", "1000.0", "1832.0"},
      {"eLED_Percent_Tmin", "0.0", "-30.0", "-22.0"},
      {"eLED_Percent_Tmax", "100.0", "1000.0", "1832.0"},
      {"eAlarmMAmin", "4", "4", "4"},
      {"eAlarmMAmax", "20", "20", "20"},
      {"eInAlarmTempTarget", "50.0", "500.0", "932.0"},
      {"eInAlarmTempHead", "60.0", "60.0", "140.0"},
      {"eOutAlarmTempTarget", "100.0", "500.0", "932.0"},
      {"eOutAlarmTempHead", "80.0", "80.0", "176.0"},
  };
  // The old layout uses fixed ranges for the target fail-safe minimum, the output and the percent
  // ranges (0 ... 1000, 0 ... 350 and 0 ... 100). The new one follows the device's -30 ... 1000.
  // Fahrenheit texts are conversions, with differences only scaled by 1.8, so 10.0 C becomes 18.0
  // F.
  const SetupValues oldC = KoraCodec::FactoryDefaults(KoraCaps(false, false), false);
  const SetupValues newC = KoraCodec::FactoryDefaults(KoraCaps(false, true), false);
  const SetupValues newF = KoraCodec::FactoryDefaults(KoraCaps(false, true), true);
  for (const Case& t : texts) {
    EXPECT_EQ(oldC.Text(N(t.name)), QLatin1String(t.oldCelsius)) << t.name;
    EXPECT_EQ(newC.Text(N(t.name)), QLatin1String(t.newCelsius)) << t.name;
    EXPECT_EQ(newF.Text(N(t.name)), QLatin1String(t.newFahrenheit)) << t.name;
  }
  // The new layout's head fail-safe maximum is 75 degrees on a high-resolution device.
  EXPECT_EQ(KoraCodec::FactoryDefaults(KoraCaps(true, true), false).Text(N("eAmbFsTmax")),
            QStringLiteral("75.0"));
  EXPECT_EQ(KoraCodec::FactoryDefaults(KoraCaps(true, false), false).Text(N("eAmbFsTmax")),
            QStringLiteral("80.0"));

  // Both layouts give the same lists and marks. Index with a fallback of 99 returning -1 shows
  // that the LED alarm mode is present and holds -1; that value and the absent controls below
  // leave their bits as stored when the defaults are encoded.
  for (const SetupValues* v : {&oldC, &newC}) {
    EXPECT_EQ(v->Index(N("cbAvgMode")), 1);
    EXPECT_EQ(v->Index(N("cbAmb_Src")), 0);
    EXPECT_EQ(v->Index(N("cbOutMode")), 0);
    EXPECT_EQ(v->Index(N("cbBlueLEDalarmSource")), 0);
    EXPECT_EQ(v->Index(N("cbBlueLEDalarmMode"), 99), -1);
    EXPECT_EQ(v->Index(N("cbBlueLEDMode")), 3);
    EXPECT_EQ(v->Index(N("cbHoldMode")), 0);
    EXPECT_EQ(v->Index(N("cbInMode")), 4);
    EXPECT_EQ(v->Index(N("cbInAlarmSource")), 0);
    EXPECT_EQ(v->Index(N("cbInAlarmMode")), 0);
    for (const char* m : {"cbFailsafe", "cbAmbFailSafe", "cbTargetFailSafe", "cbAL2DiffMode",
                          "cbIndicationAtAlarm", "cbAL3DiffMode"}) {
      ASSERT_TRUE(v->Has(N(m))) << m;
      EXPECT_FALSE(v->Mark(N(m), true)) << m;
    }
    const int bursts[8] = {1, 2, 6, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v->Index(QStringLiteral("cbBurst%1").arg(i + 1)), bursts[i]);
    for (const char* untouched :
         {"cbSightingMode", "cbOutAlarmSource", "cbOutAlarmMode", "cbAL1DiffMode", "cbMAmode"}) {
      EXPECT_FALSE(v->Has(N(untouched))) << untouched;
    }
  }
  // Both layouts hold the same names in the same order, starting with transmission and ending with
  // the AL3 difference mode.
  const QStringList start = {N("eTrans"), N("eAvg"), N("eEmiss"), N("eAvgSmartHysterese"), N("cbAvgMode")};
  EXPECT_EQ(oldC.Names().mid(0, start.size()), start);
  EXPECT_EQ(oldC.Names().last(), N("cbAL3DiffMode"));
  EXPECT_EQ(oldC.Names(), newC.Names());
}

// The defaults pass every check in either unit and layout, keep the LED
// alarm bit, and decode back to themselves.
TEST_F(KoraCodecTest, FactoryDefaultsEncodeInEveryUnitAndLayout) {
  for (const bool fahrenheit : {false, true}) {
    for (const bool highResolution : {false, true}) {
      const TKoraCaps caps = KoraCaps(highResolution);
      const std::string what =
          std::string(fahrenheit ? "F" : "C") + (highResolution ? " new, hundredths" : " old");
      KoraImages images;
      images.Config.Data[74] = 0x08;
      const SetupValues defaults = KoraCodec::FactoryDefaults(caps, fahrenheit);
      const std::optional<BrioFieldError> e = KoraCodec::Encode(defaults, nullptr, caps, fahrenheit, images);
      ASSERT_FALSE(e.has_value()) << what << ": " << Describe(e);
      EXPECT_EQ(images.Config.Data[74], 0x08 | 0x04) << what;  // self diagnostic, alarm bit kept
      // d and o are a temperature word's scale and offset: 23 C is 23 * 10 + 1000 = 1230 in tenths
      // and 23 * 100 + 10000 = 12300 in hundredths. Tenths caps here are the old layout, so the
      // output maximum 350 gives 4500 and the target fail-safe maximum 1000 gives 11000.
      // High-resolution caps are the new layout, whose 500 high end gives 60000 for both.
      const int d = highResolution ? 100 : 10;
      const int o = highResolution ? 10000 : 1000;
      EXPECT_EQ(images.Config.WordAt(28), 23 * d + o) << what;
      EXPECT_EQ(images.Config.WordAt(4), 12) << what;
      EXPECT_EQ(images.Config.WordAt(24), 32768) << what;
      EXPECT_EQ(images.Config.WordAt(26), o) << what;
      EXPECT_EQ(images.Config.WordAt(94), 2 * d) << what;
      EXPECT_EQ(images.Config.Data[66], 40) << what;
      EXPECT_EQ(images.Config.Data[97], 200) << what;
      EXPECT_EQ(images.Config.WordAt(78), 0x0000) << what;  // communication in and out, mA output
      EXPECT_EQ(images.Config.Data[41], 0x24) << what;
      EXPECT_EQ(images.Config.Data[39], 0x40) << what;
      EXPECT_EQ(images.Config.Data[38], 0x00) << what;
      EXPECT_EQ(images.Config.WordAt(42), 0x0200) << what;
      EXPECT_EQ(images.Config.WordAt(46), 0x0204) << what;
      EXPECT_EQ(images.Config.WordAt(60), highResolution ? 500 * d + o : 4500) << what;
      EXPECT_EQ(images.Config.WordAt(70), highResolution ? 500 * d + o : 11000) << what;
      const SetupValues back = DecodedKora(images, caps, fahrenheit);
      for (const char* name : {"eFixAmb", "eTmin", "eHHysterese", "eAmbFsTmax", "eOutAlarmTempTarget",
                               "eAimingHysterese", "eTrans", "eTargetFsTmin"}) {
        EXPECT_EQ(back.Text(N(name)), defaults.Text(N(name))) << what << " " << name;
      }
    }
  }
}

// The new layout's 700 degree threshold does not fit a hundredths word: a
// high-resolution device takes its range's high end instead. The old
// layout's target fail-safe range stays 0 ... 1000 degrees whatever the
// device's range, so a device that ends lower refuses it.
TEST_F(KoraCodecTest, FactoryDefaultsOnHighResolutionDevices) {
  const TKoraCaps newLayout = KoraCaps(true);
  // 700 C in hundredths would need 700 * 100 + 10000 = 80000, beyond a 16-bit word.
  EXPECT_EQ(KoraCodec::FactoryDefaults(newLayout, false).Text(N("eHSchwelle")), QStringLiteral("500.0"));
  EXPECT_EQ(KoraCodec::FactoryDefaults(KoraCaps(false, true), false).Text(N("eHSchwelle")),
            QStringLiteral("700.0"));

  const TKoraCaps oldLayout = KoraCaps(true, false);
  const SetupValues defaults = KoraCodec::FactoryDefaults(oldLayout, false);
  EXPECT_EQ(defaults.Text(N("eTargetFsTmax")), QStringLiteral("1000.0"));
  KoraImages images;
  // The 1000 C default exceeds this device's 500 C high end, so the target fail-safe maximum check
  // refuses the old layout's own default.
  const std::optional<BrioFieldError> e = KoraCodec::Encode(defaults, nullptr, oldLayout, false, images);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->Caption, QStringLiteral("failsafe Objecttemp. max."));
}

}  // namespace
