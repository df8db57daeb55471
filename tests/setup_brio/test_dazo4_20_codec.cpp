/*
 * Exercises the Dazo4_20 codec, which moves the dialog's texts, list items and marks to and from
 * the configuration and calibration images. Decode fills SetupValues from the images, and
 * UpdatePinFunctions then may rewrite byte 32 and sets the pin-dependent controls. Encode checks
 * the fields in table order and writes them back, and ApplyDefaults stores the button's default
 * set. A baseline of images plus the values shown from them lets Encode keep the bytes of
 * untouched fields exactly. The fixture uses a point decimal separator unless a SeparatorGuard
 * changes it. Close-up handlers, hold-range texts, caps and emissivity-switch captions are covered
 * as well.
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
#include "setup_brio/dazo4_20_codec.h"
#include "setup_brio/dazo4_20_switches.h"

using brio_test::Describe;
using brio_test::N;
using brio_test::SeparatorGuard;
using brio_test::SetWord;
using brio_test::Word;

namespace {

// Caps default to device type 5 and a -30 to 1000 range. fine picks the finer time resolution,
// which turns the averaging step from 0.025 and the hold time step from 0.1 into 0.01 each, as the
// decode cases show.
TDazo4_20Caps Dazo4_20Caps(std::uint8_t type = 5, float low = -30.0f, float high = 1000.0f,
                           bool fine = false) {
  TDazo4_20Caps caps;
  caps.DeviceType = type;
  caps.RangeLow = low;
  caps.RangeHigh = high;
  caps.FineTimeResolution = fine;
  return caps;
}

// Writes the identifier little-endian into calibration bytes 88 and 89. For example, 1500 is
// 0x05DC and is stored as 0xDC then 0x05, and a negative value keeps its two's-complement bytes.
void SetIdentifier(Dazo4_20Images& images, std::int16_t id) {
  images.Calibration.Data[88] = static_cast<std::uint8_t>(id);
  images.Calibration.Data[89] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(id) >> 8);
}

// The button's defaults encoded into images whose other bytes are seeded.
Dazo4_20Images DefaultDazo4_20Images(TDazo4_20Caps caps = Dazo4_20Caps(), bool fahrenheit = false,
                                     std::int16_t id = 0) {
  // Only identifiers from 1000 to 1999 turn on hundredths; the identifier cases in DecodeEdgeCases
  // probe these bounds with 999, 1000, 1999 and 2000.
  caps.Hundredths = id >= 1000 && id <= 1999;
  Dazo4_20Images images;
  images.Config.Loaded = true;
  images.Calibration.Loaded = true;
  // Every config byte first gets the pattern i*5+3, so a byte the codec does not write keeps a
  // value unlike its neighbours. The four control bytes are then set explicitly.
  for (std::size_t i = 0; i < 128; ++i) images.Config.Data[i] = static_cast<std::uint8_t>(i * 5 + 3);
  images.Config.Data[Dazo4_20Codec::kModeByte] = 0x40;  // master flag, no hold, no fail-safe
  images.Config.Data[Dazo4_20Codec::kOutputByte] = 0x02;
  // Switch-capable caps start with 0xF4, which has bit 0x20 set and so decodes with the switches
  // off. Both values carry ambient nibble 4, which decodes as the head source.
  images.Config.Data[Dazo4_20Codec::kSourceByte] = caps.HasEmissivitySwitches() ? 0xF4 : 0x24;
  images.Config.Data[Dazo4_20Codec::kAlarmByte] = 0x00;
  SetIdentifier(images, id);
  SetupValues values;
  // Defaults must encode without error; otherwise every test built on these images starts from a
  // broken set.
  const std::optional<BrioFieldError> e = Dazo4_20Codec::ApplyDefaults(caps, fahrenheit, images, values);
  EXPECT_FALSE(e.has_value()) << Describe(e);
  return images;
}

// What the dialog shows after the images were copied in: decode, then the
// pin-function step.
SetupValues ShownDazo4_20(Dazo4_20Images& images, const TDazo4_20Caps& caps = Dazo4_20Caps(),
                          bool fahrenheit = false, bool loadedFromFile = false, SetupValues prior = {}) {
  // The pin-function step runs after Decode and may rewrite byte 32 of the images, so images is
  // non-const here. prior is a copy, so the caller's values stay as they were.
  Dazo4_20Codec::Decode(images, caps, fahrenheit, loadedFromFile, prior);
  Dazo4_20Codec::UpdatePinFunctions(images, caps, prior);
  return prior;
}

SetupValues DecodedDazo4_20(const Dazo4_20Images& images, const TDazo4_20Caps& caps = Dazo4_20Caps(),
                            bool fahrenheit = false, bool loadedFromFile = false, SetupValues prior = {}) {
  // Stops after Decode, which leaves the images unchanged, so the images can be const.
  Dazo4_20Codec::Decode(images, caps, fahrenheit, loadedFromFile, prior);
  return prior;
}

class Dazo4_20CodecTest : public brio_test::PointSeparatorTest {};

// ---- Decode -------------------------------------------------------------------

TEST_F(Dazo4_20CodecTest, DecodeEdgeCases) {
  // Each case writes one word, or a single byte when byte is set, into fresh default images, then
  // checks the decoded text or list item of one control. id, fine and fahrenheit pick the
  // resolution, time step and unit.
  struct Case {
    const char* what;
    int offset;
    std::uint16_t word;  // written as a word, or as a byte when `byte`
    bool byte;
    const char* control;
    std::optional<QString> text;
    std::optional<int> index;
    std::int16_t id = 0;
    bool fine = false;
    bool fahrenheit = false;
  };
  // Worked scales: emissivity and transmission are thousandths (950 is 0.950), and gain is 32768
  // per unit. Offset and temperatures are tenths above a raw 1000 (1100 is +10.0, 1230 is 23.0) or
  // hundredths above 10000 (11000 is +10.0). An offset in F only scales by 1.8 (10 K shows 18.0),
  // while a temperature also shifts (23.0 shows 73.4). Values of 1000 and more drop their decimals
  // (12500 at tenths shows 1150), and 0xFFFF shows dashes.
  const std::vector<Case> cases = {
      {"averaging raw 0 shows the step", 4, 0, false, "eAvg", QStringLiteral("0.025"), {}},
      {"averaging raw 4", 4, 4, false, "eAvg", QStringLiteral("0.100"), {}},
      {"fine averaging raw 0", 4, 0, false, "eAvg", QStringLiteral("0.01"), {}, 0, true},
      {"fine averaging raw 4", 4, 4, false, "eAvg", QStringLiteral("0.04"), {}, 0, true},
      {"emissivity", 0, 950, false, "eEmiss", QStringLiteral("0.950"), {}},
      {"transmission", 2, 1000, false, "eTrans", QStringLiteral("1.000"), {}},
      {"gain", 16, 32768, false, "eGain", QStringLiteral("1.000"), {}},
      {"offset 0", 18, 1000, false, "eOffs", QStringLiteral("0.0"), {}},
      {"offset +10 K", 18, 1100, false, "eOffs", QStringLiteral("10.0"), {}},
      {"offset +10 K in F", 18, 1100, false, "eOffs", QStringLiteral("18.0"), {}, 0, false, true},
      {"offset at hundredths", 18, 11000, false, "eOffs", QStringLiteral("10.0"), {}, 1500},
      {"fixed ambient tenths", 20, 1230, false, "eFixAmb", QStringLiteral("23.0"), {}},
      {"fixed ambient in F", 20, 1230, false, "eFixAmb", QStringLiteral("73.4"), {}, 0, false, true},
      {"identifier 1500: hundredths", 20, 12500, false, "eFixAmb", QStringLiteral("25.0"), {}, 1500},
      {"identifier 1000: hundredths", 20, 12500, false, "eFixAmb", QStringLiteral("25.0"), {}, 1000},
      {"identifier 1999: hundredths", 20, 12500, false, "eFixAmb", QStringLiteral("25.0"), {}, 1999},
      {"identifier 2000: tenths", 20, 12500, false, "eFixAmb", QStringLiteral("1150"), {}, 2000},
      {"identifier 999: tenths", 20, 12500, false, "eFixAmb", QStringLiteral("1150"), {}, 999},
      {"identifier -1500: tenths", 20, 1230, false, "eFixAmb", QStringLiteral("23.0"), {}, -1500},
      {"all ones: no temperature", 20, 0xFFFF, false, "eFixAmb", QStringLiteral("-----"), {}},
      {"hold time", 6, 25, false, "eHTime", QStringLiteral("2.5"), {}},
      {"fine hold time", 6, 25, false, "eHTime", QStringLiteral("0.25"), {}, 0, true},
      {"hysteresis", 10, 50, false, "eHHysterese", QStringLiteral("5.0"), {}},
      {"hysteresis at hundredths", 10, 500, false, "eHHysterese", QStringLiteral("5.0"), {}, 1500},
      {"head fail-safe current", 54, 40, true, "eAmbFsmAmin", QStringLiteral("4.0"), {}},
      {"target fail-safe current", 61, 205, true, "eTargetFsmAmax", QStringLiteral("20.5"), {}},
      {"ambient nibble 4: head", 33, 0x24, true, "cbAmbSrc", {}, 0},
      {"ambient nibble 2: fixed", 33, 0x22, true, "cbAmbSrc", {}, 1},
      {"ambient nibble 1: shown as fixed", 33, 0x21, true, "cbAmbSrc", {}, 1},
      {"ambient nibble 3: the list stays", 33, 0x23, true, "cbAmbSrc", {}, 7},
      {"hold 0x04: peak", 30, 0x04 | 0x48, true, "cbHoldMode", {}, 1},
      {"hold 0x80: valley", 30, 0x80, true, "cbHoldMode", {}, 2},
      {"hold 0x01: adv. peak", 30, 0x01, true, "cbHoldMode", {}, 3},
      {"hold 0x02: adv. valley", 30, 0x02, true, "cbHoldMode", {}, 4},
      {"hold 0x05: off", 30, 0x05, true, "cbHoldMode", {}, 0},
      {"burst output", 32, 0x80, true, "cbOutMode", {}, 1},
      {"communication output", 32, 0x7F, true, "cbOutMode", {}, 0},
      {"burst code 0x0276", 34, 0x0276, false, "cbBurst1", {}, 7},
      {"burst code 0x1002", 36, 0x1002, false, "cbBurst2", {}, 4},
      {"burst code 0x027C: none", 42, 0x027C, false, "cbBurst5", {}, 0},
      {"alarm source head", 62, 0x04, true, "cbAlarmSource", {}, 1},
      {"alarm mode closed", 62, 0x02, true, "cbAlarmMode", {}, 1},
  };
  // The identifier is set after the defaults were encoded with identifier 0, so only the word
  // under test is read at the case's resolution.
  for (const Case& c : cases) {
    Dazo4_20Images images = DefaultDazo4_20Images();
    SetIdentifier(images, c.id);
    if (c.byte) {
      images.Config.Data[c.offset] = static_cast<std::uint8_t>(c.word);
    } else {
      SetWord(images.Config, c.offset, c.word);
    }
    SetupValues prior;
    // A prior item of 7 lets the nibble-3 case show that Decode leaves the list as it was, while
    // nibbles 1, 2 and 4 overwrite it.
    prior.SetIndex(N("cbAmbSrc"), 7);
    const SetupValues v =
        DecodedDazo4_20(images, Dazo4_20Caps(5, -30.0f, 1000.0f, c.fine), c.fahrenheit, false, prior);
    if (c.text) {
      EXPECT_EQ(v.Text(N(c.control)), *c.text) << c.what;
    }
    if (c.index) {
      EXPECT_EQ(v.Index(N(c.control)), *c.index) << c.what;
    }
  }
}

// Words 46 and 48 are tenths above 1000, clamped to the caps range unless just loaded from a file.
// Thus 0 (-100.0) shows -30.0, 65535 shows 1000 and 11001 (1000.1) shows 1000. A loaded file
// instead shows -100.0, and dashes for all ones.
TEST_F(Dazo4_20CodecTest, DecodeShowsTheLoopTemperaturesWithinTheRangeUnlessJustLoaded) {
  struct Case {
    std::uint16_t tmin, tmax;
    bool loadedFromFile;
    const char* shownMin;
    const char* shownMax;
  };
  const Case cases[] = {
      {0, 65535, false, "-30.0", "1000"},     // below and above: the range limits
      {1500, 3000, false, "50.0", "200.0"},   // inside: as stored
      {0, 65535, true, "-100.0", "-----"},    // loaded from a file: as stored
      {11000, 11001, false, "1000", "1000"},  // the upper limit itself, and just above it
  };
  for (const Case& c : cases) {
    Dazo4_20Images images = DefaultDazo4_20Images();
    SetWord(images.Config, 46, c.tmin);
    SetWord(images.Config, 48, c.tmax);
    const Dazo4_20Images before = images;
    const SetupValues v = DecodedDazo4_20(images, Dazo4_20Caps(), false, c.loadedFromFile);
    EXPECT_EQ(v.Text(N("eTmin")), QString::fromLatin1(c.shownMin)) << c.tmin;
    EXPECT_EQ(v.Text(N("eTmax")), QString::fromLatin1(c.shownMax)) << c.tmax;
    // Clamping happens only in the shown text; the images keep the out-of-range words.
    EXPECT_TRUE(images == before);  // the decode changes no image
  }
}

// Word 500 is -50.0. A decode after a load shows it, and an encode against that baseline keeps
// 500. The next ordinary decode clamps to -30.0, and encoding that text writes 700 (-30 × 10 +
// 1000) even though the values match their baseline.
TEST_F(Dazo4_20CodecTest, ALoadedFileIsShownAsStoredOnceAndTheNextDecodeClampsAgain) {
  const TDazo4_20Caps caps = Dazo4_20Caps();
  Dazo4_20Images images = DefaultDazo4_20Images(caps);
  SetWord(images.Config, 46, 500);  // -50 degrees, below the range
  // The decode after a load shows it, and an untouched encode keeps it.
  const SetupValues loaded = ShownDazo4_20(images, caps, false, true);
  EXPECT_EQ(loaded.Text(N("eTmin")), QStringLiteral("-50.0"));
  Dazo4_20Baseline baseline{images, loaded};
  Dazo4_20Images out = images;
  ASSERT_FALSE(Dazo4_20Codec::Encode(loaded, &baseline, caps, false, out).has_value());
  EXPECT_EQ(Word(out.Config, 46), 500);
  // The next decode shows the range's lower limit, and that is stored.
  const SetupValues next = ShownDazo4_20(out, caps, false, false);
  EXPECT_EQ(next.Text(N("eTmin")), QStringLiteral("-30.0"));
  baseline = {out, next};
  ASSERT_FALSE(Dazo4_20Codec::Encode(next, &baseline, caps, false, out).has_value());
  EXPECT_EQ(Word(out.Config, 46), 700);
}

// Under a comma separator the decode writes commas, and Encode reads the same texts back, so word
// 0 holds 950 again.
TEST_F(Dazo4_20CodecTest, DecodeFollowsTheDecimalSeparator) {
  SeparatorGuard comma{QLatin1Char(',')};
  Dazo4_20Images images = DefaultDazo4_20Images();
  const SetupValues v = DecodedDazo4_20(images);
  EXPECT_EQ(v.Text(N("eEmiss")), QStringLiteral("0,950"));
  EXPECT_EQ(v.Text(N("eFixAmb")), QStringLiteral("23,0"));
  // And what it shows encodes again.
  Dazo4_20Images out = images;
  EXPECT_FALSE(Dazo4_20Codec::Encode(v, nullptr, Dazo4_20Caps(), false, out).has_value());
  EXPECT_EQ(Word(out.Config, 0), 950);
}

// ---- Pin functions --------------------------------------------------------------

TEST_F(Dazo4_20CodecTest, PinFunctions) {
  // Each case sets output byte 32, source byte 33, alarm byte 62, the identifier and the device
  // type, then checks byte 32 and the controls. With byte 33 at 0x24 and byte 32 at 0x00, the step
  // sets 0x02. A source bit 0x01 or 0x10, or an output of 0x10 or 0x81, leaves byte 32 as it was,
  // and ImageChanged reports exactly whether byte 32 changed.
  struct Case {
    std::uint8_t out, sources, alarm;
    std::int16_t id;
    std::uint8_t type;
    std::uint8_t outAfter;
    bool groupEnabled;
    const char* inPinKey;
    std::optional<bool> switches;
  };
  // The alarm group is enabled by the alarm output, or by identifier 1 on type 6, but not by
  // identifier -1 or 0. cbAlarm mirrors bit 0 of byte 62, and cbEmissSrc is item 0 in every row.
  // Only type 7 gets cbSwitches.
  const Case cases[] = {
      {0x00, 0x24, 0x00, 0, 5, 0x02, false, "CommInput", {}},   // nothing uses the IN pin
      {0x00, 0x21, 0x00, 0, 5, 0x00, false, "CommInput", {}},   // bit 0x01 of 33 set
      {0x00, 0x34, 0x00, 0, 5, 0x00, false, "CommInput", {}},   // bit 0x10 of 33 set
      {0x10, 0x24, 0x00, 0, 5, 0x10, false, "CommInput", {}},   // trigger input
      {0x81, 0x24, 0x01, 0, 5, 0x81, true, "AlarmOutput", {}},  // alarm output
      {0x02, 0x24, 0x00, 1, 6, 0x02, true, "CommInput", {}},    // identifier > 0 enables the group
      {0x02, 0x24, 0x00, -1, 6, 0x02, false, "CommInput", {}},
      {0x02, 0x04, 0x00, 0, 7, 0x02, false, "CommInput", true},  // bit 0x20 clear: switches on
      {0x02, 0xF4, 0x00, 0, 7, 0x02, false, "CommInput", false},
  };
  for (const Case& c : cases) {
    Dazo4_20Images images = DefaultDazo4_20Images();
    images.Config.Data[32] = c.out;
    images.Config.Data[33] = c.sources;
    images.Config.Data[62] = c.alarm;
    SetIdentifier(images, c.id);
    SetupValues v;
    const TDazo4_20PinFunctions pins = Dazo4_20Codec::UpdatePinFunctions(images, Dazo4_20Caps(c.type), v);
    EXPECT_EQ(images.Config.Data[32], c.outAfter) << int(c.out) << " " << int(c.sources);
    EXPECT_EQ(pins.ImageChanged, c.outAfter != c.out);
    EXPECT_EQ(pins.AlarmGroupEnabled, c.groupEnabled) << int(c.id);
    EXPECT_STREQ(pins.InPinConfig.Key, c.inPinKey);
    EXPECT_EQ(v.Mark(N("cbAlarm")), (c.alarm & 1) != 0);
    EXPECT_EQ(v.Index(N("cbEmissSrc")), 0);
    EXPECT_EQ(v.Has(N("cbSwitches")), c.switches.has_value());
    if (c.switches) {
      EXPECT_EQ(v.Mark(N("cbSwitches")), *c.switches);
    }
  }
  EXPECT_STREQ(Dazo4_20Codec::InPinConfigText(DefaultDazo4_20Images()).Default, "communication input");
}

// ---- Checks -------------------------------------------------------------------

TEST_F(Dazo4_20CodecTest, TheTableHoldsTheFourteenChecksInOrderWithTheirLabels) {
  // The fourteen checked controls are listed in check order, each paired by position with the
  // caption its error message carries.
  const QStringList names = {"eEmiss",      "eTrans",      "eAvg",           "eGain",         "eOffs",
                             "eFixAmb",     "eAmbFsTmin",  "eAmbFsTmax",     "eTargetFsTmin", "eTargetFsTmax",
                             "eAmbFsmAmin", "eAmbFsmAmax", "eTargetFsmAmin", "eTargetFsmAmax"};
  const QStringList captions = {"Emissivity",
                                "Transmission",
                                "Average time",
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
                                "failsafe Object mA max."};
  const BrioFieldTable table = Dazo4_20Codec::Table();
  int checks = 0;
  // Counts rows with a positive check order; the unchecked number fields, such as eTmin, are not
  // among the fourteen.
  for (const BrioFieldRow& row : table) checks += row.Check.Order > 0 ? 1 : 0;
  EXPECT_EQ(checks, 14);

  // Every checked field refused at once: the first in order is reported;
  // once it is mended, the next; the images never change on the way.
  const TDazo4_20Caps caps = Dazo4_20Caps();
  Dazo4_20Images images = DefaultDazo4_20Images(caps);
  const SetupValues good = DecodedDazo4_20(images, caps);
  SetupValues values = good;
  // All fourteen fields hold text that is no number, so each Encode stops at the first failing
  // field in check order.
  for (const QString& name : names) values.SetText(name, QStringLiteral("abc"));
  const Dazo4_20Images before = images;
  // Each round expects the i-th name and its caption and confirms the failed encode left the
  // images alone. It then restores that field's good text so the next round reaches the following
  // check, and after the last round Encode succeeds.
  for (int i = 0; i < names.size(); ++i) {
    const std::optional<BrioFieldError> e = Dazo4_20Codec::Encode(values, nullptr, caps, false, images);
    ASSERT_TRUE(e.has_value()) << i;
    EXPECT_EQ(e->Control, names[i]);
    EXPECT_EQ(e->Message(), QStringLiteral("Error value : ") + captions[i]);
    EXPECT_TRUE(images == before) << names[i].toStdString();
    values.SetText(names[i], good.Text(names[i]));
  }
  EXPECT_FALSE(Dazo4_20Codec::Encode(values, nullptr, caps, false, images).has_value());
}

// Bounds apply in the unit shown, with each Celsius bound converted: 125 becomes 257 F, -30
// becomes -22 F and 1000 becomes 1832 F. The 200 K offset limit scales to 360 F without the 32
// shift, and the fine resolution lowers the averaging limit from 999.95 to 655.
TEST_F(Dazo4_20CodecTest, ChecksTakeTheirBoundsInTheDisplayUnit) {
  struct Case {
    const char* control;
    const char* text;
    bool fahrenheit;
    bool fine;
    bool accepted;
  };
  // Limits read from the rows: emissivity 0.1 to 1.1, averaging from 0, gain below 2, offset up to
  // 200, fixed ambient -20 to 1000, head fail-safe -20 to 125, target fail-safe -30 to 1000, and
  // currents 4 to 21 mA.
  const Case cases[] = {
      {"eEmiss", "0.1", false, false, true},
      {"eEmiss", "1.1", false, false, true},
      {"eEmiss", "0.099", false, false, false},
      {"eEmiss", "1.101", false, false, false},
      {"eTrans", "2", false, false, false},
      {"eAvg", "0", false, false, true},
      {"eAvg", "999.95", false, false, true},
      {"eAvg", "2000", false, false, false},
      {"eAvg", "655", false, true, true},
      {"eAvg", "655.1", false, true, false},
      {"eAvg", "-0.1", false, false, false},
      {"eGain", "0", false, false, true},
      {"eGain", "1.99996", false, false, true},
      {"eGain", "2", false, false, false},
      {"eOffs", "-100", false, false, true},
      {"eOffs", "200", false, false, true},
      {"eOffs", "200.1", false, false, false},
      {"eOffs", "-200", false, false, false},  // passes the check, but no word holds it
      {"eOffs", "360", true, false, true},     // 200 K
      {"eOffs", "-360.1", true, false, false},
      {"eFixAmb", "-20", false, false, true},
      {"eFixAmb", "1000", false, false, true},
      {"eFixAmb", "-20.1", false, false, false},
      {"eFixAmb", "1000.1", false, false, false},
      {"eFixAmb", "-4", true, false, true},    // -20 degrees Celsius
      {"eFixAmb", "1832", true, false, true},  // 1000 degrees Celsius
      {"eFixAmb", "1832.2", true, false, false},
      {"eAmbFsTmin", "-20", false, false, true},
      {"eAmbFsTmin", "125", false, false, true},
      {"eAmbFsTmin", "125.1", false, false, false},
      {"eAmbFsTmax", "176", true, false, true},  // 80 degrees Celsius: the button's own default
      {"eAmbFsTmax", "257", true, false, true},
      {"eAmbFsTmax", "257.2", true, false, false},
      {"eTargetFsTmin", "-30", false, false, true},
      {"eTargetFsTmin", "-30.1", false, false, false},
      {"eTargetFsTmax", "1000", false, false, true},
      {"eTargetFsTmax", "1800", true, false, true},
      {"eTargetFsTmax", "1832", true, false, true},
      {"eTargetFsTmax", "1832.2", true, false, false},
      {"eTargetFsTmin", "-22", true, false, true},
      {"eTargetFsTmin", "-22.2", true, false, false},
      {"eAmbFsmAmin", "4", false, false, true},
      {"eAmbFsmAmax", "21", false, false, true},
      {"eTargetFsmAmin", "3.9", false, false, false},
      {"eTargetFsmAmax", "21.1", false, false, false},
  };
  for (const Case& c : cases) {
    const TDazo4_20Caps caps = Dazo4_20Caps(5, -30.0f, 1000.0f, c.fine);
    Dazo4_20Images images = DefaultDazo4_20Images(caps, c.fahrenheit);
    SetupValues values = DecodedDazo4_20(images, caps, c.fahrenheit);
    values.SetText(N(c.control), QString::fromLatin1(c.text));
    const Dazo4_20Images before = images;
    const std::optional<BrioFieldError> e =
        Dazo4_20Codec::Encode(values, nullptr, caps, c.fahrenheit, images);
    EXPECT_EQ(!e.has_value(), c.accepted)
        << c.control << " " << c.text << " F=" << c.fahrenheit << " " << Describe(e);
    // A refusal names the control and leaves the images exactly as they were before the call.
    if (e) {
      EXPECT_EQ(e->Control, N(c.control));
      EXPECT_TRUE(images == before);
    }
  }
}

// Every number field must refuse empty text, dashes, letters, overflow, NaN and infinity, with or
// without a baseline. Each refusal names the control, carries a caption and leaves the images
// untouched.
TEST_F(Dazo4_20CodecTest, NoNumberAndNoFitAreRefusedForEveryNumberField) {
  const TDazo4_20Caps caps = Dazo4_20Caps();
  const QStringList numberFields = {
      "eEmiss",         "eTrans",         "eAvg",          "eGain",         "eOffs",       "eFixAmb",
      "eAmbFsTmin",     "eAmbFsTmax",     "eTargetFsTmin", "eTargetFsTmax", "eAmbFsmAmin", "eAmbFsmAmax",
      "eTargetFsmAmin", "eTargetFsmAmax", "eTmin",         "eTmax",         "eHTime",      "eHSchwelle",
      "eHHysterese",    "eAl_Object",     "eAl_Head"};
  struct Wrong {
    const char* control;
    const char* text;
  };
  // Unchecked fields whose value does not fit their word.
  const Wrong noFit[] = {{"eTmin", "7000"},      {"eTmax", "-101"},     {"eHTime", "-1"},
                         {"eHSchwelle", "6500"}, {"eHHysterese", "-5"}, {"eHHysterese", "6600"},
                         {"eAl_Object", "-200"}, {"eAl_Head", "1e30"}};
  const Dazo4_20Images images = DefaultDazo4_20Images(caps);
  const SetupValues good = DecodedDazo4_20(images, caps);
  const auto refused = [&](const QString& control, const QString& text) {
    SetupValues values = good;
    values.SetText(control, text);
    const Dazo4_20Baseline baseline{images, good};
    // A null baseline and one built from the good values must both refuse, since the edited field
    // differs from its baseline text and is read anew.
    for (const Dazo4_20Baseline* base : {static_cast<const Dazo4_20Baseline*>(nullptr), &baseline}) {
      Dazo4_20Images out = images;
      const std::optional<BrioFieldError> e = Dazo4_20Codec::Encode(values, base, caps, false, out);
      ASSERT_TRUE(e.has_value()) << control.toStdString() << " '" << text.toStdString() << "'";
      EXPECT_EQ(e->Control, control);
      EXPECT_FALSE(e->Caption.isEmpty());
      EXPECT_TRUE(out == images) << control.toStdString();
    }
  };
  for (const char* text : {"", "-----", "abc", "1e40", "nan", "-inf"}) {
    for (const QString& name : numberFields) refused(name, QString::fromLatin1(text));
  }
  // Worked misfits: eTmin 7000 would be 7000 × 10 + 1000 = 71000, above 65535, and eTmax -101
  // would be -10. eHSchwelle 6500 and eHHysterese 6600 both reach 66000. A negative hold time,
  // hysteresis or object alarm falls below 0.
  for (const Wrong& w : noFit) refused(N(w.control), QString::fromLatin1(w.text));
  // Unchecked rows still carry a caption, as the eTmin row shows.
  EXPECT_STREQ(BrioFieldCodec::FindRow(Dazo4_20Codec::Table(), N("eTmin"))->Caption, "Temp min @ 4mA");
}

// ---- Encode -------------------------------------------------------------------

TEST_F(Dazo4_20CodecTest, EncodedNumbers) {
  // Each case encodes one edited text into default images built at the case's resolution, unit and
  // time step. It then reads the word at the given offset, or the byte when byte is set.
  struct Case {
    const char* control;
    const char* text;
    int offset;
    std::uint16_t raw;
    bool byte = false;
    std::int16_t id = 0;
    bool fine = false;
    bool fahrenheit = false;
  };
  // Averaging divides by the step and truncates, so 0.02 gives 0, 0.025 gives 1 and 0.009 gives 0
  // at the fine step. Hold time caps at 9999, or at 65500 with the fine step. Fahrenheit inputs
  // are converted first: 77 F becomes 25.0 and so 1250, and 9 F of hysteresis becomes 5 K and so
  // 50. A comma is read even under the point separator, so 0,5 gives 500.
  const Case cases[] = {
      {"eEmiss", "0.95", 0, 950},
      {"eEmiss", "0,5", 0, 500},
      {"eAvg", "0.02", 4, 0},
      {"eAvg", "0.025", 4, 1},
      {"eAvg", "0.1", 4, 4},
      {"eAvg", "999.95", 4, 39998},
      {"eAvg", "0.01", 4, 1, false, 0, true},
      {"eAvg", "0.009", 4, 0, false, 0, true},
      {"eAvg", "655", 4, 65500, false, 0, true},
      {"eGain", "1", 16, 32768},
      {"eOffs", "10", 18, 1100},
      {"eOffs", "-100", 18, 0},
      {"eOffs", "200", 18, 3000},
      {"eOffs", "10", 18, 11000, false, 1500},
      {"eOffs", "18", 18, 1100, false, 0, false, true},
      {"eFixAmb", "25.0", 20, 12500, false, 1500},
      {"eFixAmb", "25", 20, 1250},
      {"eFixAmb", "77", 20, 1250, false, 0, false, true},
      {"eHTime", "2.5", 6, 25},
      {"eHTime", "1000", 6, 9999},
      {"eHTime", "2.5", 6, 250, false, 0, true},
      {"eHTime", "700", 6, 65500, false, 0, true},
      {"eHHysterese", "5", 10, 50},
      {"eHHysterese", "9", 10, 50, false, 0, false, true},
      {"eHHysterese", "5", 10, 500, false, 1500},
      {"eHSchwelle", "200", 8, 3000},
      {"eAl_Object", "100", 12, 20000, false, 1500},
      {"eAl_Head", "70", 14, 1700},
      {"eTmin", "0", 46, 1000},
      {"eTmax", "500", 48, 6000},
      {"eAmbFsTmin", "0", 50, 1000},
      {"eTargetFsTmax", "150", 58, 25000, false, 1500},
      {"eAmbFsmAmin", "4", 54, 40, true},
      {"eAmbFsmAmax", "20.5", 55, 205, true},
      {"eTargetFsmAmin", "21", 60, 210, true},
  };
  for (const Case& c : cases) {
    const TDazo4_20Caps caps = Dazo4_20Caps(5, -30.0f, 1000.0f, c.fine);
    Dazo4_20Images images = DefaultDazo4_20Images(caps, c.fahrenheit, c.id);
    SetupValues values = DecodedDazo4_20(images, caps, c.fahrenheit);
    values.SetText(N(c.control), QString::fromLatin1(c.text));
    const std::optional<BrioFieldError> e =
        Dazo4_20Codec::Encode(values, nullptr, caps, c.fahrenheit, images);
    ASSERT_FALSE(e.has_value()) << c.control << " " << c.text << " " << Describe(e);
    const std::uint16_t stored = c.byte ? images.Config.Data[c.offset] : Word(images.Config, c.offset);
    EXPECT_EQ(stored, c.raw) << c.control << " " << c.text;
  }
}

// Each case sets one byte to before, edits one control and expects after. Byte 30 holds hold bits
// 0x04, 0x80, 0x01 and 0x02 and fail-safe bits 0x08 and 0x10. Byte 31 bit 0x40 is smart averaging,
// and byte 32 bit 0x80 is burst output. Byte 33's low bits hold ambient 4 for head or 2 for fixed.
// In byte 62, 0x01 is alarm, 0x02 is closed mode and 0x04 is the head source.
TEST_F(Dazo4_20CodecTest, EncodedListsAndBits) {
  struct Case {
    const char* what;
    std::uint8_t type;
    std::function<void(SetupValues&)> edit;
    int offset;
    std::uint8_t before;
    std::uint8_t after;
  };
  const auto index = [](const char* name, int item) {
    return [=](SetupValues& v) { v.SetIndex(N(name), item); };
  };
  const auto mark = [](const char* name, bool m) { return [=](SetupValues& v) { v.SetMark(N(name), m); }; };
  // Hold off clears only 0x04, keeping 0x78, and no hold selection clears 0x84 to 0. No ambient
  // selection or a removed cbSwitches keeps byte 33, while analog input 0x21 is rewritten as fixed
  // 0x22. A fixed emissivity source leaves 0x24. Switches on clear 0x20, and switches off set
  // 0xF0. No alarm-mode selection writes closed, and source item 3 writes head.
  const std::vector<Case> cases = {
      {"hold off keeps 0x78", 5, index("cbHoldMode", 0), 30, 0x7C, 0x78},
      {"peak hold", 5, index("cbHoldMode", 1), 30, 0x78, 0x7C},
      {"valley hold", 5, index("cbHoldMode", 2), 30, 0x00, 0x80},
      {"adv. peak", 5, index("cbHoldMode", 3), 30, 0x00, 0x01},
      {"adv. valley", 5, index("cbHoldMode", 4), 30, 0x00, 0x02},
      {"hold without selection", 5, index("cbHoldMode", -1), 30, 0x84, 0x00},
      {"head fail-safe", 5, mark("cbAmbFailSafe", true), 30, 0x00, 0x08},
      {"target fail-safe", 5, mark("cbTargetFailSafe", true), 30, 0x00, 0x10},
      {"fail-safe bits follow their boxes, not the group's", 5,
       [](SetupValues& v) {
         v.SetMark(N("cbFailsafe"), false);
         v.SetMark(N("cbAmbFailSafe"), true);
       },
       30, 0x00, 0x08},
      {"smart averaging off", 5, mark("cbSmartAvg", false), 31, 0xFF, 0xBF},
      {"burst output", 5, index("cbOutMode", 1), 32, 0x02, 0x82},
      {"communication output", 5, index("cbOutMode", 0), 32, 0x82, 0x02},
      {"ambient head", 5, index("cbAmbSrc", 0), 33, 0x22, 0x24},
      {"ambient fixed", 5, index("cbAmbSrc", 1), 33, 0x24, 0x22},
      {"ambient without selection keeps it", 5, index("cbAmbSrc", -1), 33, 0x23, 0x23},
      {"analog input is written as the fixed value", 5, index("cbAmbSrc", 1), 33, 0x21, 0x22},
      {"type 5: emissivity source fixed", 5, index("cbEmissSrc", 0), 33, 0xF4, 0x24},
      {"type 6: emissivity source fixed", 6, index("cbEmissSrc", 0), 33, 0x04, 0x24},
      {"type 7: switches on", 7, mark("cbSwitches", true), 33, 0xF4, 0xD4},
      {"type 7: switches off", 7, mark("cbSwitches", false), 33, 0x04, 0xF4},
      {"type 7 without the box keeps it", 7, [](SetupValues& v) { v.Remove(N("cbSwitches")); }, 33, 0x14,
       0x14},
      {"alarm on", 5, mark("cbAlarm", true), 62, 0xF0, 0xF1},
      {"alarm mode closed", 5, index("cbAlarmMode", 1), 62, 0x00, 0x02},
      {"alarm mode without selection: closed", 5, index("cbAlarmMode", -1), 62, 0x00, 0x02},
      {"alarm source head", 5, index("cbAlarmSource", 1), 62, 0x00, 0x04},
      {"alarm source empty item: head", 5, index("cbAlarmSource", 3), 62, 0x00, 0x04},
      {"alarm source target", 5, index("cbAlarmSource", 0), 62, 0xFF, 0xFB},
  };
  for (const Case& c : cases) {
    const TDazo4_20Caps caps = Dazo4_20Caps(c.type);
    Dazo4_20Images images = DefaultDazo4_20Images(caps);
    images.Config.Data[c.offset] = c.before;
    const SetupValues base = ShownDazo4_20(images, caps);
    // Resetting after the pin-function step makes both Encode calls and the baseline images start
    // from the case's before byte.
    images.Config.Data[c.offset] = c.before;  // whatever the pin functions did
    SetupValues values = base;
    c.edit(values);
    const Dazo4_20Baseline baseline{images, base};
    // Both paths must give the same byte, since the edited control differs from the baseline
    // values and is written either way.
    for (const bool withBaseline : {false, true}) {
      Dazo4_20Images out = images;
      const std::optional<BrioFieldError> e =
          Dazo4_20Codec::Encode(values, withBaseline ? &baseline : nullptr, caps, false, out);
      ASSERT_FALSE(e.has_value()) << c.what << " " << Describe(e);
      EXPECT_EQ(out.Config.Data[c.offset], c.after) << c.what << (withBaseline ? " (baseline)" : "");
    }
  }
}

// The six burst words start at 34. Decoding and encoding drops the 0x1002 code in slot four and
// zeroes every later word, including word 44, which held 0x1234.
TEST_F(Dazo4_20CodecTest, TheBurstListKeepsNoFourthSlotAndEndsWithZero) {
  Dazo4_20Images images = DefaultDazo4_20Images();
  const std::uint16_t codes[] = {0x0200, 0x0202, 0x0276, 0x1002, 0x0000};
  for (int i = 0; i < 5; ++i) SetWord(images.Config, 34 + 2 * i, codes[i]);
  SetWord(images.Config, 44, 0x1234);
  const SetupValues values = DecodedDazo4_20(images);
  const Dazo4_20Baseline baseline{images, values};
  for (const Dazo4_20Baseline* base : {static_cast<const Dazo4_20Baseline*>(nullptr), &baseline}) {
    Dazo4_20Images out = images;
    ASSERT_FALSE(Dazo4_20Codec::Encode(values, base, Dazo4_20Caps(), false, out).has_value());
    const std::uint16_t expected[] = {0x0200, 0x0202, 0x0276, 0x0000, 0x0000, 0x0000};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Word(out.Config, 34 + 2 * i), expected[i]) << i;
  }
  // An item outside the list leaves its word.
  SetupValues odd = values;
  // Word 36 keeps its stored 0x0202 rather than taking any code for item 9.
  odd.SetIndex(N("cbBurst2"), 9);
  Dazo4_20Images out = images;
  ASSERT_FALSE(Dazo4_20Codec::Encode(odd, nullptr, Dazo4_20Caps(), false, out).has_value());
  EXPECT_EQ(Word(out.Config, 36), 0x0202);
}

// ---- Round trips and the baseline -------------------------------------------------

TEST_F(Dazo4_20CodecTest, DecodeThenEncodeWithItsBaselineIsTheIdentity) {
  // A fixed seed keeps the random bytes the same on every run. Each of the twelve combinations of
  // type, identifier and unit must encode back to identical images against its own baseline.
  std::mt19937 random(4711);
  for (const std::uint8_t type : {5, 6, 7}) {
    for (const std::int16_t id : {0, 1500}) {
      for (const bool fahrenheit : {false, true}) {
        const TDazo4_20Caps caps = Dazo4_20Caps(type, -30.0f, 1000.0f, type == 7);
        Dazo4_20Images images = DefaultDazo4_20Images(caps, fahrenheit, id);
        // Carried bytes and fields whose text is coarser than their word.
        for (int i : {22, 23, 24, 25, 26, 27, 28, 29, 63, 64, 65}) images.Config.Data[i] = random() & 0xFF;
        for (int i = 76; i < 128; ++i) images.Config.Data[i] = random() & 0xFF;
        // A threshold word of 11000 or more reads as 1000 or more at tenths, which the decode
        // shows without decimals, so the text alone cannot restore the word.
        SetWord(images.Config, 8,
                static_cast<std::uint16_t>(11000 + random() % 9000));      // above 1000: no decimals
        SetWord(images.Config, 16, static_cast<std::uint16_t>(random()));  // gain
        images.Config.Data[30] = static_cast<std::uint8_t>(0x40 | 0x05);   // hold code of no item
        SetWord(images.Config, 42, 0x027C);                                // burst code of no item
        SetupValues values = ShownDazo4_20(images, caps, fahrenheit);
        const Dazo4_20Baseline baseline{images, values};
        Dazo4_20Images out = images;
        const std::optional<BrioFieldError> e =
            Dazo4_20Codec::Encode(values, &baseline, caps, fahrenheit, out);
        ASSERT_FALSE(e.has_value()) << Describe(e);
        EXPECT_TRUE(out == images) << int(type) << " " << id << " " << fahrenheit;
        // The canonical images survive an encode without a baseline too.
        Dazo4_20Images canonical = DefaultDazo4_20Images(caps, fahrenheit, id);
        const SetupValues shown = ShownDazo4_20(canonical, caps, fahrenheit);
        Dazo4_20Images again = canonical;
        ASSERT_FALSE(Dazo4_20Codec::Encode(shown, nullptr, caps, fahrenheit, again).has_value());
        EXPECT_TRUE(again == canonical) << int(type) << " " << id << " " << fahrenheit;
      }
    }
  }
}

// Gain 12345 is about 0.377 of 32768, and the threshold 12345 reads as 1134.5 at tenths, so
// neither text is exact. Editing only the emissivity must leave both words and every other byte as
// stored, with only word 0 becoming 500.
TEST_F(Dazo4_20CodecTest, OneChangedFieldChangesOnlyItsBits) {
  const TDazo4_20Caps caps = Dazo4_20Caps();
  Dazo4_20Images images = DefaultDazo4_20Images(caps);
  SetWord(images.Config, 16, 12345);  // a gain the text cannot hold exactly
  SetWord(images.Config, 8, 12345);   // a threshold shown without decimals
  const SetupValues values = ShownDazo4_20(images, caps);
  const Dazo4_20Baseline baseline{images, values};
  SetupValues edited = values;
  edited.SetText(N("eEmiss"), QStringLiteral("0.5"));
  Dazo4_20Images out = images;
  ASSERT_FALSE(Dazo4_20Codec::Encode(edited, &baseline, caps, false, out).has_value());
  Dazo4_20Images expected = images;
  SetWord(expected.Config, 0, 500);
  EXPECT_TRUE(out == expected);
}

// The word 0xFFFF decodes to dashes, which the fixed ambient check refuses. Against a baseline the
// untouched text is not checked and the word stays 0xFFFF; only without one is the field read and
// refused with its caption.
TEST_F(Dazo4_20CodecTest, UntouchedCheckedFieldsAreNotCheckedAgain) {
  const TDazo4_20Caps caps = Dazo4_20Caps();
  Dazo4_20Images images = DefaultDazo4_20Images(caps);
  SetWord(images.Config, 20, 0xFFFF);  // "-----"
  const SetupValues values = ShownDazo4_20(images, caps);
  ASSERT_EQ(values.Text(N("eFixAmb")), QStringLiteral("-----"));
  const Dazo4_20Baseline baseline{images, values};
  Dazo4_20Images out = images;
  EXPECT_FALSE(Dazo4_20Codec::Encode(values, &baseline, caps, false, out).has_value());
  EXPECT_EQ(Word(out.Config, 20), 0xFFFF);
  // Without the baseline the field is checked and refused.
  const std::optional<BrioFieldError> e = Dazo4_20Codec::Encode(values, nullptr, caps, false, out);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->Caption, QStringLiteral("fixed ambient Temp"));
}

// ---- Defaults -------------------------------------------------------------------

TEST_F(Dazo4_20CodecTest, DefaultsInTheirOrderAtEachResolution) {
  struct Case {
    bool hundredths;
    bool fahrenheit;
    QStringList texts;  // name=value in order of the button
  };
  const QStringList common = {
      "eTrans=1.000",     "eAvg=0.1",           "eEmiss=0.950",        "eAmbFsmAmin=4.0",
      "eAmbFsmAmax=20.0", "eTargetFsmAmin=4.0", "eTargetFsmAmax=20.0", "eHTime=0.0",
      "eGain=1.000",      "eOffs=0.0"};
  const Case cases[] = {
      {false,
       false,
       {"eTmin=0.0", "eTmax=1000.0", "eFixAmb=23.0", "eAmbFsTmin=0.0", "eAmbFsTmax=80.0", "eTargetFsTmin=0.0",
        "eTargetFsTmax=500.0", "eAl_Object=100.0", "eHSchwelle=200.0", "eAl_Head=70.0", "eHHysterese=10.0"}},
      {true,
       false,
       {"eTmin=0.0", "eTmax=100.0", "eFixAmb=23.0", "eTargetFsTmax=150.0", "eAl_Object=50.0",
        "eHSchwelle=50.0"}},
      {false,
       true,
       {"eTmin=32.0", "eTmax=1832.0", "eFixAmb=73.4", "eAmbFsTmax=176.0", "eTargetFsTmax=932.0",
        "eHHysterese=18.0"}},
  };
  for (const Case& c : cases) {
    TDazo4_20Caps caps = Dazo4_20Caps();
    caps.Hundredths = c.hundredths;
    const SetupValues v = Dazo4_20Codec::Defaults(caps, c.fahrenheit);
    for (const QStringList& list : {common, c.texts}) {
      for (const QString& pair : list) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        EXPECT_EQ(v.Text(name), pair.section(QLatin1Char('='), 1))
            << pair.toStdString() << " " << c.hundredths;
      }
    }
    EXPECT_TRUE(v.Mark(N("cbSmartAvg")));
    for (const char* name : {"cbFailsafe", "cbAmbFailSafe", "cbTargetFailSafe", "cbAlarm"})
      EXPECT_FALSE(v.Mark(N(name))) << name;
    const std::pair<const char*, int> items[] = {{"cbAmbSrc", 0},    {"cbEmissSrc", 0}, {"cbOutMode", 0},
                                                 {"cbBurst1", 1},    {"cbBurst2", 2},   {"cbBurst3", 6},
                                                 {"cbBurst4", 0},    {"cbBurst5", 0},   {"cbAlarmSource", 0},
                                                 {"cbAlarmMode", 0}, {"cbHoldMode", 0}};
    // The fallback -5 makes a missing list fail instead of passing for item 0.
    for (const auto& [name, item] : items) EXPECT_EQ(v.Index(N(name), -5), item) << name;
    // Names keeps the order in which the defaults were set, beginning with eTmin and eTmax.
    EXPECT_EQ(v.Names().first(2), (QStringList{"eTmin", "eTmax"}));
  }
}

// ApplyDefaults writes into blank images, and the loop limits follow the range. A range of 250 to
// 2000 stores eTmin 250 (3500) and eTmax 2000 (21000). A range ending at 300 also caps the target
// fail-safe maximum from 500 to 300 (4000). Hundredths store 10000, 20000 and 25000, and
// Fahrenheit changes no stored word.
TEST_F(Dazo4_20CodecTest, DefaultsPassTheChecksInEitherUnitAndAnyRange) {
  struct Case {
    float low, high;
    bool hundredths;
    bool fahrenheit;
    std::uint16_t tmin, tmax, targetMin, targetMax;  // stored words
  };
  const Case cases[] = {
      {-30.0f, 1000.0f, false, false, 1000, 11000, 1000, 6000},
      {-30.0f, 1000.0f, false, true, 1000, 11000, 1000, 6000},
      {-30.0f, 1000.0f, true, true, 10000, 20000, 10000, 25000},
      {250.0f, 2000.0f, false, false, 3500, 21000, 3500, 6000},  // the range starts above 0
      {0.0f, 300.0f, false, true, 1000, 4000, 1000, 4000},       // and ends below 500
  };
  for (const Case& c : cases) {
    // The fine time resolution is set for ranges ending at 1600 or more, the same threshold
    // FineTimeResolutionFor uses.
    TDazo4_20Caps caps = Dazo4_20Caps(5, c.low, c.high, c.high >= 1600.0f);
    caps.Hundredths = c.hundredths;
    Dazo4_20Images images;
    SetIdentifier(images, c.hundredths ? 1500 : 0);
    SetupValues values;
    const std::optional<BrioFieldError> e = Dazo4_20Codec::ApplyDefaults(caps, c.fahrenheit, images, values);
    ASSERT_FALSE(e.has_value()) << c.low << ".." << c.high << " F=" << c.fahrenheit << " " << Describe(e);
    EXPECT_EQ(Word(images.Config, 46), c.tmin) << c.high;
    EXPECT_EQ(Word(images.Config, 48), c.tmax) << c.high;
    EXPECT_EQ(Word(images.Config, 56), c.targetMin) << c.high;
    EXPECT_EQ(Word(images.Config, 58), c.targetMax) << c.high;
    // The mA defaults are set as the plain texts 4 and 20 and stored as tenths, giving bytes 40
    // and 200.
    EXPECT_EQ(values.Text(N("eAmbFsmAmin")), QStringLiteral("4"));
    EXPECT_EQ(values.Text(N("eAmbFsmAmax")), QStringLiteral("20"));
    EXPECT_EQ(images.Config.Data[54], 40);
    EXPECT_EQ(images.Config.Data[55], 200);
  }
}

TEST_F(Dazo4_20CodecTest, TheFallbackAppliesTheButtonsDefaultsToAnyImage) {
  // An image in another layout (the first generation's defaults): the
  // fallback does not load such an image, it applies the button's set.
  Dazo4_20Images images;
  // The config bytes come from brio_test::DefaultConfig. After ApplyDefaults, the decode shows the
  // button's values, with eTmax at 1000 and no decimals.
  images.Config = brio_test::DefaultConfig();
  const TDazo4_20Caps caps = Dazo4_20Caps();
  SetupValues values;
  ASSERT_FALSE(Dazo4_20Codec::ApplyDefaults(caps, false, images, values).has_value());
  const SetupValues shown = ShownDazo4_20(images, caps);
  EXPECT_EQ(shown.Text(N("eGain")), QStringLiteral("1.000"));
  EXPECT_EQ(shown.Text(N("eFixAmb")), QStringLiteral("23.0"));
  EXPECT_EQ(shown.Text(N("eEmiss")), QStringLiteral("0.950"));
  EXPECT_EQ(shown.Text(N("eTmax")), QStringLiteral("1000"));
}

// ---- Handlers, resolution, caps ------------------------------------------------------

TEST_F(Dazo4_20CodecTest, HandlerBits) {
  // cbOutModeCloseUp turns 0x93 in byte 32 into 0x80 and 0xF1 in byte 33 into 0xE1, dropping bit
  // 0x10 there.
  Dazo4_20Images images;
  images.Config.Data[32] = 0x93;
  images.Config.Data[33] = 0xF1;
  Dazo4_20Codec::cbOutModeCloseUp(images);
  EXPECT_EQ(images.Config.Data[32], 0x80);
  EXPECT_EQ(images.Config.Data[33], 0xE1);

  // cbAmbSrcCloseUp with a selection turns 0x13 in byte 32 into 0x00. It sets the low three bits
  // of byte 33 to 4 for head or 2 for fixed, so 0x2B becomes 0x2C and then 0x2A. No selection (-1)
  // leaves byte 32 alone.
  images.Config.Data[32] = 0x13;
  images.Config.Data[33] = 0x2B;
  Dazo4_20Codec::cbAmbSrcCloseUp(images, 0);
  EXPECT_EQ(images.Config.Data[32], 0x00);
  EXPECT_EQ(images.Config.Data[33], 0x2C);  // the low three bits only
  Dazo4_20Codec::cbAmbSrcCloseUp(images, 1);
  EXPECT_EQ(images.Config.Data[33], 0x2A);
  images.Config.Data[32] = 0x13;
  Dazo4_20Codec::cbAmbSrcCloseUp(images, -1);
  EXPECT_EQ(images.Config.Data[32], 0x13);

  // cbAlarmClick sets or clears bit 0x01 of byte 62.
  Dazo4_20Codec::cbAlarmClick(images, true);
  EXPECT_EQ(images.Config.Data[62], 0x01);
  Dazo4_20Codec::cbAlarmClick(images, false);
  EXPECT_EQ(images.Config.Data[62], 0x00);

  // cbHoldModeCloseUp follows the same rule on byte 32 as the Briov2 hold close-up: with 0x10 set
  // it clears 0x11 and sets 0x02, turning 0x91 into 0x82. A value of 0x01 without 0x10 stays.
  images.Config.Data[32] = 0x91;
  Dazo4_20Codec::cbHoldModeCloseUp(images);
  EXPECT_EQ(images.Config.Data[32], 0x82);
  images.Config.Data[32] = 0x01;
  Dazo4_20Codec::cbHoldModeCloseUp(images);
  EXPECT_EQ(images.Config.Data[32], 0x01);

  // The mark follows the fail-safe bits of byte 30: 0x10 alone gives true, and 0xE7, which has
  // 0x08 and 0x10 clear, gives false.
  images.Config.Data[30] = 0x10;
  EXPECT_TRUE(Dazo4_20Codec::FailsafeMarkOf(images));
  images.Config.Data[30] = 0xE7;
  EXPECT_FALSE(Dazo4_20Codec::FailsafeMarkOf(images));
}

TEST_F(Dazo4_20CodecTest, HoldRangeTextsAndCaps) {
  // Fine resolution uses a 0.01 averaging step with 655.0 as the infinite hold time. Coarse uses
  // 0.025 with limit 999.95 and 999.9 as infinite, matching the 9999 cap seen when encoding.
  const TDazo4_20HoldRange fine = Dazo4_20Codec::UpdateHoldRangeTexts(true);
  EXPECT_EQ(fine.AvgTimeStep, 0.01);
  EXPECT_EQ(fine.AvgHint, QStringLiteral("0 ... 655.0"));
  EXPECT_EQ(fine.HoldTimeHint, QStringLiteral("0 ... 655.0 (655.0 = infinite)"));
  EXPECT_EQ(fine.HoldTimeRemark, QStringLiteral("(655.0 = infinite)"));
  const TDazo4_20HoldRange coarse = Dazo4_20Codec::UpdateHoldRangeTexts(false);
  EXPECT_EQ(coarse.AvgTimeStep, 0.025);
  EXPECT_EQ(coarse.AvgTimeLimit, 999.95);
  EXPECT_EQ(coarse.AvgHint, QStringLiteral("0 ... 999.95"));
  EXPECT_EQ(coarse.HoldTimeHint, QStringLiteral("0 ... 999.9 (999.9 = infinite)"));
  EXPECT_EQ(coarse.HoldTimeRemark, QStringLiteral("(999.9 = infinite)"));
  EXPECT_TRUE(Dazo4_20Codec::FineTimeResolutionFor(1600.0f));
  EXPECT_FALSE(Dazo4_20Codec::FineTimeResolutionFor(1599.9f));

  // Caps are built from setup images: calibration bytes 0 and 1 give version 2500 (0x09C4), and
  // bytes 88 and 89 give identifier 1500 and so hundredths. A driver range ending at 2500 gives
  // the fine time resolution.
  TBrioSetupImages setup;
  setup.FeatureWord = 0x1000;
  setup.Calibration.Data[0] = 0xC4;  // version 2500
  setup.Calibration.Data[1] = 0x09;
  setup.Calibration.Data[88] = 0xDC;  // identifier 1500
  setup.Calibration.Data[89] = 0x05;
  setup.DriverRangeLow = 600.0f;
  setup.DriverRangeHigh = 2500.0f;
  setup.IsDuna2W2Mv2 = true;
  const TDazo4_20Caps caps = TDazo4_20Caps::Of(setup, 7);
  EXPECT_EQ(caps.DeviceType, 7);
  EXPECT_EQ(caps.CalibrationVersion, 2500);
  EXPECT_EQ(caps.Layout(), BrioCalibrationLayout::TLayout::Old);
  EXPECT_TRUE(caps.Hundredths);
  EXPECT_TRUE(caps.FineTimeResolution);
  EXPECT_TRUE(caps.IsDuna2W2Mv2);
  EXPECT_TRUE(caps.HasEmissivitySwitches());
  EXPECT_EQ(caps.RangeLow, 600.0f);
  EXPECT_EQ(caps.RangeHigh, 2500.0f);
}

// ---- Emissivity switches ---------------------------------------------------------------

TEST_F(Dazo4_20CodecTest, EmissivitySwitchReadings) {
  // Readings show as two decimals, for example 0x95 as 0.95, 0x10 as 0.10 and 0x05 as 1.05. -1
  // shows dashes and is the only listed reading without a factor.
  struct Case {
    std::int8_t reading;
    const char* shown;
  };
  const Case cases[] = {
      {static_cast<std::int8_t>(0x95), "0.95"},
      {0x05, "1.05"},
      {0x00, "1.00"},
      {0x10, "0.10"},
      {0x09, "1.09"},
      {0x55, "0.55"},
      {static_cast<std::int8_t>(0x99), "0.99"},
      {-1, "-----"},
  };
  for (const Case& c : cases) {
    // The prefix's trailing space plus one added by SwitchesCaption give two spaces before the
    // reading.
    EXPECT_EQ(Dazo4_20Switches::SwitchesCaption(QStringLiteral("Emissivity switches = "), c.reading),
              QStringLiteral("Emissivity switches =  ") + QString::fromLatin1(c.shown))
        << int(c.reading);
    EXPECT_EQ(Dazo4_20Switches::Factor(c.reading).has_value(), c.reading != -1);
  }

  const QString on = QString::fromLatin1(Dazo4_20Switches::kModeOnDefault);
  const QString off = QString::fromLatin1(Dazo4_20Switches::kModeOffDefault);
  // With switches on, ModeCaption multiplies the emissivity by the reading's factor and prints
  // three decimals in parentheses: 0.500 × 0.95 = 0.475. With switches off it prints the
  // emissivity itself followed by a space, reading 0,500 as 0.500, and still accepts 1.101.
  const auto mode = [&](std::int8_t reading, const char* emissivity, bool switchesOn) {
    return Dazo4_20Switches::ModeCaption(reading, QString::fromLatin1(emissivity), switchesOn, on, off);
  };
  const auto x95 = static_cast<std::int8_t>(0x95);
  EXPECT_EQ(mode(x95, "0.500", true), on + QStringLiteral(" ( 0.475)"));
  EXPECT_EQ(mode(x95, "0,500", false), off + QStringLiteral(" ( 0.500 )"));
  EXPECT_EQ(mode(0x10, "0.5", true), on + QStringLiteral(" ( 0.100)"));  // 0.05 raised to 0.1
  EXPECT_EQ(mode(x95, "1.101", false), off + QStringLiteral(" ( 1.101 )"));
  // The caption stays: no emissivity in range, no number, no reading.
  EXPECT_FALSE(mode(x95, "1.2", true).has_value());
  EXPECT_FALSE(mode(x95, "0.09", false).has_value());
  EXPECT_FALSE(mode(x95, "abc", true).has_value());
  EXPECT_FALSE(mode(-1, "0.500", true).has_value());
}

}  // namespace
