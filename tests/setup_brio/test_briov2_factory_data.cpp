/*
 * Tests for the Briov2 factory editor. Show turns the images into a two-column grid of names and
 * values. Take parses an edited grid back into the calibration image, and into the extended image
 * only when the thermocouple-K table is included. EnterEnerTab and EnterTckTab fill a 30-row table
 * from one TAB-separated answer through BrioFactoryData::ParseTable. The checks compare rows and
 * bytes on seeded images, so any offset, type or byte-order slip shows up, and they expect refused
 * input to leave grid and images untouched.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <optional>

#include "brio_factory_grid_rows.h"
#include "setup_brio/brio_factory_data.h"
#include "setup_brio/briov2_factory_data.h"

using brio_test::Numbers;
using brio_test::RowOf;

namespace {

// Images with every data byte distinct, so a wrong offset shows.
Briov2Images SeededBriov2Images() {
  // Calibration byte i becomes the low 8 bits of 7i + 1, so bytes 2, 3 and 4 are 15, 22 and 29.
  // Extended byte i becomes 3i + 5, and every configuration byte is 0x5A, which lets a stray write
  // into that image show.
  Briov2Images images;
  for (std::size_t i = 0; i < images.Calibration.Data.size(); ++i) {
    images.Calibration.Data[i] = static_cast<std::uint8_t>(i * 7 + 1);
  }
  for (std::size_t i = 0; i < images.Extended.Data.size(); ++i) {
    images.Extended.Data[i] = static_cast<std::uint8_t>(i * 3 + 5);
  }
  images.Config.Data.fill(0x5A);
  return images;
}

// The images' bytes and flags alike (the image type has no comparison).
template <std::size_t N>
bool SameImage(const TBrioImage<N>& a, const TBrioImage<N>& b) {
  // Both the Loaded flag and every data byte must match for two images to count as equal.
  return a.Loaded == b.Loaded && a.Data == b.Data;
}
// Reports the first image that differs, checking configuration, then extended, then calibration.
testing::AssertionResult Same(const Briov2Images& a, const Briov2Images& b) {
  if (!SameImage(a.Config, b.Config)) return testing::AssertionFailure() << "configuration images differ";
  if (!SameImage(a.Extended, b.Extended)) return testing::AssertionFailure() << "extended images differ";
  if (!SameImage(a.Calibration, b.Calibration))
    return testing::AssertionFailure() << "calibration images differ";
  return testing::AssertionSuccess();
}

TEST(Briov2FactoryDataTest, RowsAndNames) {
  const auto rows = Briov2FactoryData::Rows();
  // Rows lists 86 parameters. With the table, Show adds a header row for 87 in all. Without it,
  // Show keeps the header, the first 55 parameters and one empty row, for 57.
  ASSERT_EQ(rows.size(), 86u);
  const BrioFactoryGrid without = Briov2FactoryData::Show(SeededBriov2Images(), false);
  const BrioFactoryGrid with = Briov2FactoryData::Show(SeededBriov2Images(), true);
  ASSERT_EQ(without.size(), 57u);
  ASSERT_EQ(with.size(), 87u);
  EXPECT_EQ(with[0][0], QStringLiteral("Parameter"));
  EXPECT_EQ(with[0][1], QStringLiteral("Wert"));
  EXPECT_EQ(without[56][0], QString());  // the empty last row
  EXPECT_EQ(without[56][1], QString());
  const QStringList expected = {
      "Seriennummer", "allg. Offset",   "TpSensi",        "DAC Faktor",      "DAC Offset",
      "NTC Faktor",   "NTC Offset",     "Amb_Typ",        "Filt_Typ",        "alpha low",
      "alpha med",    "alpha high",     "TP_Ri_Sens",     "TP_Ri",           "Pt_R0",
      "Pt_Sl",        "TempSensorFact", "TempSensorOffs", "DriftProZehntel", "GeraetKennung",
      "Uin_Fact",     "Uin_Offs",       "Vp_Fact",        "Vp_Offs",         "Vp_Drift"};
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(with[r][0], expected[r - 1]) << r;
  EXPECT_EQ(with[26][0], QStringLiteral("TempTab 0"));
  EXPECT_EQ(with[55][0], QStringLiteral("TempTab 29"));
  EXPECT_EQ(with[56][0], QStringLiteral("TCK Tab 0"));
  EXPECT_EQ(with[85][0], QStringLiteral("TCK Tab 29"));
  EXPECT_EQ(with[86][0], QStringLiteral("TCK 0 "));
  // The calibration rows read the same in both layouts; only the rows from 56 on differ.
  for (int r = 1; r <= 55; ++r) EXPECT_EQ(without[r], with[r]) << r;

  // Offsets, types and byte order on the seeded bytes (byte i = 7i + 1).
  const Briov2Images s = SeededBriov2Images();
  // The serial number is 24 bits, most significant byte first: 15·65536 + 22·256 + 29 = 988701.
  EXPECT_EQ(with[1][1], QString::number((15 << 16) | (22 << 8) | 29));  // bytes 2, 3, 4
  // allg. Offset is a signed 16-bit word at byte 82, so 0xFFFF there shows as -1.
  EXPECT_EQ(with[2][1], QString::number(static_cast<std::int16_t>(s.Calibration.WordAt(82))));
  EXPECT_EQ(with[8][1], QString::number(s.Calibration.Data[7]));  // Amb_Typ
  // TP_Ri_Sens is a signed byte at offset 76.
  EXPECT_EQ(with[13][1], QString::number(static_cast<std::int8_t>(s.Calibration.Data[76])));
  // TempTab k is the word at 16 + 2k, so TempTab 29 sits at 74. TCK Tab k is the extended word at
  // 78 + 2k, and "TCK 0 " follows at 138.
  EXPECT_EQ(with[26][1], QString::number(s.Calibration.WordAt(16)));
  EXPECT_EQ(with[55][1], QString::number(s.Calibration.WordAt(74)));
  EXPECT_EQ(with[56][1], QString::number(s.Extended.WordAt(78)));
  EXPECT_EQ(with[86][1], QString::number(s.Extended.WordAt(138)));
}

TEST(Briov2FactoryDataTest, ValueEdges) {
  Briov2Images images;
  // Bytes 00 30 39 form 0x3039 = 12345, the same most-significant-first order as above.
  images.Calibration.Data[2] = 0x00;
  images.Calibration.Data[3] = 0x30;
  images.Calibration.Data[4] = 0x39;
  images.Calibration.Data[82] = 0xFF;  // allg. Offset
  images.Calibration.Data[83] = 0xFF;
  // TpSensi reads bytes 14 and 15 as unsigned, so FFFF shows as 65535 where allg. Offset shows -1.
  images.Calibration.Data[14] = 0xFF;  // TpSensi
  images.Calibration.Data[15] = 0xFF;
  BrioFactoryGrid grid = Briov2FactoryData::Show(images, false);
  EXPECT_EQ(grid[1][1], QStringLiteral("12345"));
  EXPECT_EQ(grid[2][1], QStringLiteral("-1"));
  EXPECT_EQ(grid[3][1], QStringLiteral("65535"));

  // Everything shown comes back unchanged; 12345 typed back stores 00 30 39.
  Briov2Images taken = images;
  // Spoils byte 2 so that only Take writing "12345" back can restore the 0x00.
  taken.Calibration.Data[2] = 0x77;
  grid[1][1] = QStringLiteral("12345");
  ASSERT_TRUE(Briov2FactoryData::Take(grid, taken, false));
  EXPECT_TRUE(Same(taken, images));
}

TEST(Briov2FactoryDataTest, TakeStoresEveryRowAndLeavesTheRestAlone) {
  const Briov2Images seeded = SeededBriov2Images();
  BrioFactoryGrid grid = Briov2FactoryData::Show(seeded, true);
  Briov2Images images = seeded;
  // Take on an unedited grid must reproduce every byte, which checks that each row's parse exactly
  // undoes its display.
  ASSERT_TRUE(Briov2FactoryData::Take(grid, images, true));
  EXPECT_TRUE(Same(images, seeded));  // shown values go back bit for bit

  // 1234567 is 0x12D687, stored most significant byte first into bytes 2 to 4.
  grid[RowOf(grid, QStringLiteral("Seriennummer"))][1] = QStringLiteral("1234567");
  // -32768 is stored low byte first at 80 and 81 as 00 80. The blanks around " -128 " are
  // accepted, and it becomes 0x80 at byte 76.
  grid[RowOf(grid, QStringLiteral("DAC Offset"))][1] = QStringLiteral("-32768");
  grid[RowOf(grid, QStringLiteral("TP_Ri_Sens"))][1] = QStringLiteral(" -128 ");
  grid[RowOf(grid, QStringLiteral("Pt_Sl"))][1] = QStringLiteral("255");
  // "$ABCD" is read as hexadecimal and stored low byte first: CD at 74, AB at 75.
  grid[RowOf(grid, QStringLiteral("TempTab 29"))][1] = QStringLiteral("$ABCD");
  // 4660 is 0x1234, so extended byte 78 gets 0x34 and byte 79 gets 0x12.
  grid[RowOf(grid, QStringLiteral("TCK Tab 0"))][1] = QStringLiteral("4660");
  grid[RowOf(grid, QStringLiteral("TCK 0 "))][1] = QStringLiteral("65535");
  ASSERT_TRUE(Briov2FactoryData::Take(grid, images, true));
  Briov2Images expected = seeded;
  expected.Calibration.Data[2] = 0x12;
  expected.Calibration.Data[3] = 0xD6;
  expected.Calibration.Data[4] = 0x87;
  expected.Calibration.Data[80] = 0x00;
  expected.Calibration.Data[81] = 0x80;
  expected.Calibration.Data[76] = 0x80;
  expected.Calibration.Data[13] = 0xFF;
  expected.Calibration.Data[74] = 0xCD;
  expected.Calibration.Data[75] = 0xAB;
  expected.Extended.Data[78] = 0x34;  // the thermocouple-K table is taken back too
  expected.Extended.Data[79] = 0x12;
  expected.Extended.Data[138] = 0xFF;
  expected.Extended.Data[139] = 0xFF;
  EXPECT_TRUE(Same(images, expected));

  // Without the table the extended image is never touched.
  Briov2Images noTck = seeded;
  BrioFactoryGrid short_ = Briov2FactoryData::Show(seeded, false);
  short_[1][1] = QStringLiteral("1");
  // Take without the table writes calibration rows only; the extended and configuration images
  // keep every byte.
  ASSERT_TRUE(Briov2FactoryData::Take(short_, noTck, false));
  EXPECT_TRUE(SameImage(noTck.Extended, seeded.Extended));
  EXPECT_TRUE(SameImage(noTck.Config, seeded.Config));
}

TEST(Briov2FactoryDataTest, BadOrOutOfRangeCellChangesNothing) {
  struct Case {
    const char* row;
    const char* text;
  };
  // Each case pairs a row with text that is out of range for that row's type or is not a whole
  // number.
  const Case cases[] = {
      {"TpSensi", "70000"},     // beyond 16 bits
      {"TpSensi", "-1"},        // unsigned
      {"DAC Offset", "32768"},  // beyond signed 16 bits
      {"DAC Offset", "-32769"},
      {"Amb_Typ", "300"},  // beyond 8 bits
      {"Amb_Typ", "-1"},
      {"TP_Ri_Sens", "128"},  // beyond signed 8 bits
      {"Seriennummer", "16777216"},
      {"Seriennummer", "-1"},
      {"TCK Tab 3", "65536"},  // the thermocouple-K rows are checked as well
      {"TCK 0 ", "-5"},
      {"Vp_Drift", ""},  // not a number
      {"Vp_Drift", "1.5"},
      {"Vp_Drift", "12a"},
      {"Vp_Drift", "99999999999"},
  };
  const Briov2Images seeded = SeededBriov2Images();
  for (const Case& c : cases) {
    BrioFactoryGrid grid = Briov2FactoryData::Show(seeded, true);
    // A valid edit is made before the bad cell, so an unchanged image shows that Take writes
    // nothing unless every row parses.
    grid[RowOf(grid, QStringLiteral("Seriennummer"))][1] = QStringLiteral("42");  // a good change before it
    grid[RowOf(grid, QString::fromLatin1(c.row))][1] = QString::fromLatin1(c.text);
    Briov2Images images = seeded;
    EXPECT_FALSE(Briov2FactoryData::Take(grid, images, true)) << c.row << " " << c.text;
    EXPECT_TRUE(Same(images, seeded)) << c.row << " " << c.text;
  }
  // The conversion error text stays the same whichever cell failed.
  EXPECT_EQ(BrioFactoryData::TakeErrorText(), QStringLiteral("Fehler beim konvertieren der Daten !"));
  // A grid that lost its rows is refused as well.
  Briov2Images images = seeded;
  // A grid whose row count matches neither layout is refused before anything is stored.
  EXPECT_FALSE(Briov2FactoryData::Take(BrioFactoryGrid(20), images, false));
  EXPECT_TRUE(Same(images, seeded));
}

TEST(Briov2FactoryDataTest, TableInput) {
  EXPECT_EQ(Briov2FactoryData::EnerTabCaption(), QStringLiteral("30x Ener Tab getrennt durch TAB"));
  EXPECT_EQ(Briov2FactoryData::TckTabCaption(), QStringLiteral("30x TC-K Tab getrennt durch TAB"));
  EXPECT_EQ(BrioFactoryData::TableErrorText(), QStringLiteral("Conversion error, no data changed"));

  struct Case {
    const char* what;
    QString answer;
    bool ok;
  };
  // The accepted answers show that the parser skips blanks and letters around a number, drops a
  // leading minus sign and ignores a closing CR LF. Too few numbers, a word in place of a number,
  // an empty answer, two numbers in one token, an overflow, or a value above 16 bits each cause
  // refusal.
  const Case cases[] = {
      {"plain", Numbers(QStringLiteral("%1")), true},
      {"blanks and letters around", Numbers(QStringLiteral("  ab%1 x ")), true},
      {"minus sign dropped", Numbers(QStringLiteral("-%1")), true},
      {"CR LF at the end", Numbers(QStringLiteral("%1")) + QStringLiteral("\r\n"), true},
      {"29 numbers", Numbers(QStringLiteral("%1"), 29), false},
      {"29 numbers and a word", Numbers(QStringLiteral("%1"), 29) + QStringLiteral("\tend"), false},
      {"empty (cancelled)", QString(), false},
      {"digits inside a token", QStringLiteral("1 2\t") + Numbers(QStringLiteral("%1"), 29), false},
      {"too long", QStringLiteral("99999999999\t") + Numbers(QStringLiteral("%1"), 29), false},
      {"hexadecimal beyond the integer range", QStringLiteral("-0xe0e01000\t") + Numbers(QStringLiteral("%1"), 29),
       false},
      {"beyond a table row's 16 bits", QStringLiteral("65536\t") + Numbers(QStringLiteral("%1"), 29), false},
  };
  for (const Case& c : cases) {
    BrioFactoryGrid grid = Briov2FactoryData::Show(SeededBriov2Images(), true);
    const BrioFactoryGrid before = grid;
    EXPECT_EQ(Briov2FactoryData::EnterEnerTab(c.answer, grid), c.ok) << c.what;
    for (int r = 0; r < static_cast<int>(grid.size()); ++r) {
      // The Ener table covers rows 26 to 55. When the answer is accepted, row 26 + k holds k + 1
      // and every other row is untouched.
      const bool tempTab = r >= 26 && r <= 55;
      const QString want = c.ok && tempTab ? QString::number(r - 25) : before[r][1];
      EXPECT_EQ(grid[r][1], want) << c.what << " row " << r;
      // Table input only rewrites value cells; the names in column 0 never change.
      EXPECT_EQ(grid[r][0], before[r][0]);
    }
  }
}

// The first token of a table answer, followed by 29 plain numbers: what the
// tokenizer makes of it (nothing = "Conversion error, no data changed").
TEST(BrioFactoryTableInputTest, FirstTokenTable) {
  struct Case {
    const char* token;
    std::optional<int> value;
  };
  // "-17" gives 17, and "0x1F" is cut after its last decimal digit to "0x1", giving 1. Overflow is
  // judged against signed 32 bits, so 2147483647 parses but 2147483648 and 0x80000000 are refused.
  const Case cases[] = {
      {"17", 17},
      {"-17", 17},  // the sign goes with what precedes the first digit
      {"x17y", 17},
      {"0x20", 32},
      {"0x1F", 1},  // the letters after the last decimal digit are dropped
      {"$20", 20},  // "$" precedes the first digit: decimal
      {"2147483647", 2147483647},
      {"0x7FFFFFF0", 2147483632},
      {"2147483648", std::nullopt},
      {"0x80000000", std::nullopt},
      {"0xFFFFFFF0", std::nullopt},
      {"0xFFFF", 0},  // cut back to its last decimal digit, the "0" of "0x"
      {"-0xe0e01000", std::nullopt},
      {"0x123456789ABCDEF01", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const Case& c : cases) {
    const QString answer = QString::fromLatin1(c.token) + QLatin1Char('\t') + Numbers(QStringLiteral("%1"), 29);
    // With false as the last argument only 30 values are read, and anything after them is not
    // checked.
    const auto parsed = BrioFactoryData::ParseTable(answer, 30, false);
    ASSERT_EQ(parsed.has_value(), c.value.has_value()) << c.token;
    if (parsed) {
      EXPECT_EQ(parsed->Values.front(), *c.value) << c.token;
    }
  }
  // A trailing TAB adds no thirty-first number.
  const auto trailing = BrioFactoryData::ParseTable(Numbers(QStringLiteral("%1")) + QLatin1Char('\t'), 30, true);
  ASSERT_TRUE(trailing);
  EXPECT_FALSE(trailing->Extra);
}

// A number that parses but does not fit its row is refused like a missing
// one, in every model's table input.
TEST(BrioFactoryTableInputTest, AValueBeyondItsRowChangesNothing) {
  // 65536 is one above the largest 16-bit row value; 65535 is the boundary that must still fit.
  const QString tooBig = QStringLiteral("65536\t") + Numbers(QStringLiteral("%1"), 29);
  const QString fits = QStringLiteral("65535\t") + Numbers(QStringLiteral("%1"), 29);
  BrioFactoryGrid grid = Briov2FactoryData::Show(SeededBriov2Images(), true);
  const BrioFactoryGrid before = grid;
  EXPECT_FALSE(Briov2FactoryData::EnterEnerTab(tooBig, grid));
  EXPECT_FALSE(Briov2FactoryData::EnterTckTab(tooBig, grid));
  // A 31st value of 70000 is too big for the 16-bit "TCK 0 " row, so the whole answer is refused.
  EXPECT_FALSE(Briov2FactoryData::EnterTckTab(Numbers(QStringLiteral("%1")) + QStringLiteral("\t70000"), grid));
  // All three refused answers left every cell as it was.
  EXPECT_EQ(grid, before);
  EXPECT_TRUE(Briov2FactoryData::EnterEnerTab(fits, grid));
  EXPECT_EQ(grid[Briov2FactoryData::kFirstTempTabRow][1], QStringLiteral("65535"));
}

TEST(Briov2FactoryDataTest, TckTableInputWithItsOptionalThirtyFirstValue) {
  struct Case {
    const char* what;
    QString answer;
    bool ok;
    // An empty tck0 means the "TCK 0 " row keeps its shown value.
    QString tck0;  // "" = unchanged
  };
  const QString thirty = Numbers(QStringLiteral("%1"));
  const Case cases[] = {
      {"thirty", thirty, true, {}},
      {"thirty-one", thirty + QStringLiteral("\t777"), true, QStringLiteral("777")},
      {"trailing blank", thirty + QStringLiteral("\t "), true, {}},
      {"thirty-first not a number", thirty + QStringLiteral("\t7 7"), false, {}},
      {"29", Numbers(QStringLiteral("%1"), 29), false, {}},
  };
  for (const Case& c : cases) {
    BrioFactoryGrid grid = Briov2FactoryData::Show(SeededBriov2Images(), true);
    const BrioFactoryGrid before = grid;
    EXPECT_EQ(Briov2FactoryData::EnterTckTab(c.answer, grid), c.ok) << c.what;
    // TCK Tab rows 56 to 85 receive 1 to 30 when accepted. Row 86 changes only when a 31st value
    // was given.
    for (int r = 56; r <= 85; ++r) EXPECT_EQ(grid[r][1], c.ok ? QString::number(r - 55) : before[r][1]);
    EXPECT_EQ(grid[86][1], c.tck0.isEmpty() ? before[86][1] : c.tck0) << c.what;
    for (int r = 0; r < 56; ++r) EXPECT_EQ(grid[r], before[r]);
  }
  // A grid without the table rows takes nothing.
  BrioFactoryGrid small = Briov2FactoryData::Show(SeededBriov2Images(), false);
  const BrioFactoryGrid before = small;
  // The 57-row grid has no TCK rows, so the answer is refused and the grid is left as it was.
  EXPECT_FALSE(Briov2FactoryData::EnterTckTab(thirty, small));
  EXPECT_EQ(small, before);

  // The parser itself: the 31st value is only read when asked for.
  const auto parsed = BrioFactoryData::ParseTable(thirty + QStringLiteral("\t31"), 30, false);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Values.size(), 30u);
  EXPECT_FALSE(parsed->Extra);
}

TEST(Briov2FactoryDataTest, TableInputThenTakeReachesTheImages) {
  const Briov2Images seeded = SeededBriov2Images();
  BrioFactoryGrid grid = Briov2FactoryData::Show(seeded, true);
  QStringList thousands;
  for (int i = 1; i <= 30; ++i) thousands << QString::number(i * 1000);
  ASSERT_TRUE(
      Briov2FactoryData::EnterTckTab(thousands.join(QLatin1Char('\t')) + QStringLiteral("\t9"), grid));
  Briov2Images images = seeded;
  ASSERT_TRUE(Briov2FactoryData::Take(grid, images, true));
  // Word i lands at extended byte 78 + 2i, and the extra value at 138.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(images.Extended.WordAt(78 + 2 * i), (i + 1) * 1000) << i;
  EXPECT_EQ(images.Extended.WordAt(138), 9);
  // The calibration image keeps every seeded byte, since its rows still hold the values Show
  // produced.
  EXPECT_TRUE(SameImage(images.Calibration, seeded.Calibration));
}

}  // namespace
