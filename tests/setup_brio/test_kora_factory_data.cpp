/*
 * Tests KoraFactoryData, which turns the old or the new calibration image into a grid of names and
 * decimal values and parses that grid back. Show picks the layout by a flag. Take writes the value
 * column into that layout's image only, and on any bad cell returns false and changes nothing.
 * EnterEnerTab fills the old layout's thirty TempTab rows from tab-separated text. Each test seeds
 * images, calls Show, edits cells, then calls Take or EnterEnerTab and compares the result byte
 * for byte with a copy patched by hand.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "brio_factory_grid_rows.h"
#include "setup_brio/brio_factory_data.h"
#include "setup_brio/kora_factory_data.h"

using brio_test::Numbers;
using brio_test::RowOf;

namespace {

// Images with every data byte distinct, so a wrong offset shows.
KoraImages SeededKoraImages() {
  KoraImages images;
  images.Calibration.Loaded = true;
  images.NewCalibration.Loaded = true;
  for (std::size_t i = 0; i < 128; ++i) {
    // The multipliers 7 and 3 are odd, so i*7+1 and i*3+5 stay distinct modulo 256 over all 128
    // indices even where they wrap; for example, i=37 gives 260, stored as 4.
    images.Calibration.Data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    images.NewCalibration.Data[i] = static_cast<std::uint8_t>(i * 3 + 5);
  }
  // Config gets one repeated byte because the tests only check that it stays unchanged.
  images.Config.Data.fill(0x5A);
  return images;
}

TEST(KoraFactoryDataTest, RowsNamesAndOffsetsOfBothLayouts) {
  const KoraImages s = SeededKoraImages();
  const BrioFactoryGrid old = KoraFactoryData::Show(s, false);
  const BrioFactoryGrid neu = KoraFactoryData::Show(s, true);
  // The old grid is one header row, 20 named rows, 30 TempTab rows (21..50) and 6 empty rows, so
  // 57 rows. The new grid is a header, 23 named rows, 18 ADC rows and LSB_null, so 43 rows. Rows()
  // counts these without the header, and without the old layout's empty tail.
  ASSERT_EQ(old.size(), 57u);
  ASSERT_EQ(neu.size(), 43u);
  EXPECT_EQ(KoraFactoryData::RowCount(false), 57);
  EXPECT_EQ(KoraFactoryData::RowCount(true), 43);
  EXPECT_EQ(KoraFactoryData::Rows(false).size(), 50u);
  EXPECT_EQ(KoraFactoryData::Rows(true).size(), 42u);
  for (const BrioFactoryGrid* grid : {&old, &neu}) {
    EXPECT_EQ((*grid)[0][0], QStringLiteral("Parameter"));
    EXPECT_EQ((*grid)[0][1], QStringLiteral("Wert"));
  }
  // The old layout's tail rows 51..56 have both cells empty.
  for (int r = 51; r <= 56; ++r) EXPECT_EQ(old[r], (std::array<QString, 2>{})) << r;

  const QStringList oldNames = {"Seriennummer",   "allg. Offset",   "TpSensi",         "DAC Faktor",
                                "DAC Offset",     "NTC Faktor",     "NTC Offset",      "Amb_Typ",
                                "Filt_Typ",       "alpha low",      "alpha med",       "alpha high",
                                "TP_Ri_Sens",     "TP_Ri",          "Pt_R0",           "Pt_Sl",
                                "TempSensorFact", "TempSensorOffs", "DriftProZehntel", "GeraetKennung"};
  for (int r = 1; r <= 20; ++r) EXPECT_EQ(old[r][0], oldNames[r - 1]) << r;
  // TempTab i sits at row 21+i, so TempTab 29 is row 50.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(old[21 + i][0], QStringLiteral("TempTab %1").arg(i));
  const QStringList newNames = {
      "Seriennummer", "allg. Offset",   "TpSensi",        "DAC Faktor",      "DAC Offset",   "NTC Faktor",
      "NTC Offset",   "Amb_Typ",        "Filt_Typ",       "FS_Dr_70",        "alpha med",    "alpha high",
      "TP_Ri_Sens",   "FS_Dr_120",      "TP_Ri_Sense_hi", "TP_Ri_hi",        "Filt_Shift",   "Of_Dr_70",
      "Of_Dr_120",    "TempSensorFact", "TempSensorOffs", "DriftProZehntel", "GeraetKennung"};
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(neu[r][0], newNames[r - 1]) << r;
  // The ADC rows come in three blocks of six channels: SHIFT at rows 24..29, FACT at 30..35 and
  // OFFS at 36..41.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(neu[24 + i][0], QStringLiteral("ADC-SHIFT Kanal %1").arg(i));
    EXPECT_EQ(neu[30 + i][0], QStringLiteral("ADC-FACT Kanal %1").arg(i));
    EXPECT_EQ(neu[36 + i][0], QStringLiteral("ADC-OFFS Kanal %1").arg(i));
  }
  EXPECT_EQ(neu[42][0], QStringLiteral("LSB_null"));

  // Values: offsets, widths, signedness and byte order on the seeded bytes.
  const auto oldWord = [&s](int at) { return s.Calibration.WordAt(at); };
  const auto newWord = [&s](int at) { return s.NewCalibration.WordAt(at); };
  const auto& b = s.Calibration.Data;
  const auto& c = s.NewCalibration.Data;
  struct Case {
    const BrioFactoryGrid* grid;
    int row;
    long long expected;
  };
  // Each expected value is built from the seeded bytes. The serial is three bytes, high byte
  // first: 15, 22 and 29 give (15<<16)|(22<<8)|29 = 988701. Signed fields go through int16_t or
  // int8_t, so a raw value above the signed maximum would show as negative.
  const Case cases[] = {
      {&old, 1, (b[2] << 16) | (b[3] << 8) | b[4]},
      {&old, 2, static_cast<std::int16_t>(oldWord(82))},
      {&old, 3, oldWord(14)},
      {&old, 4, oldWord(78)},
      {&old, 7, static_cast<std::int16_t>(oldWord(86))},
      {&old, 8, b[7]},
      {&old, 9, b[6]},
      {&old, 13, static_cast<std::int8_t>(b[76])},
      {&old, 16, b[13]},
      {&old, 20, static_cast<std::int16_t>(oldWord(88))},
      {&old, 21, oldWord(16)},
      {&old, 50, oldWord(74)},
      {&neu, 1, (c[2] << 16) | (c[3] << 8) | c[4]},
      {&neu, 2, static_cast<std::int16_t>(newWord(70))},
      {&neu, 4, newWord(18)},
      {&neu, 10, static_cast<std::int8_t>(c[8])},
      {&neu, 13, static_cast<std::int8_t>(c[16])},
      {&neu, 19, static_cast<std::int8_t>(c[38])},
      {&neu, 23, static_cast<std::int16_t>(newWord(28))},
      {&neu, 24, c[39]},
      {&neu, 29, c[44]},
      {&neu, 30, newWord(46)},
      {&neu, 35, newWord(56)},
      {&neu, 36, newWord(58)},
      {&neu, 41, newWord(68)},
      {&neu, 42, newWord(22)},
  };
  // The value column must be the plain decimal form of the field, with no padding or hex.
  for (const Case& k : cases) {
    EXPECT_EQ((*k.grid)[k.row][1], QString::number(k.expected))
        << (k.grid == &old ? "old" : "new") << " row " << k.row;
  }
}

// Take must write only the chosen layout's image, and what Show shows must come back unchanged.
TEST(KoraFactoryDataTest, TakeStoresIntoTheLayoutsImageOnly) {
  struct Case {
    bool newLayout;
    const char* row;
    const char* text;
    std::vector<std::pair<int, std::uint8_t>> bytes;  // offset, value expected
  };
  // 1234567 is 0x12D687, stored high byte first at offsets 2..4. Two-byte words go low byte first,
  // so 4660 (0x1234) becomes 0x34 then 0x12. A "$" prefix reads hex, and blanks around a number
  // are accepted.
  const Case cases[] = {
      {false, "Seriennummer", "1234567", {{2, 0x12}, {3, 0xD6}, {4, 0x87}}},
      {true, "Seriennummer", "1234567", {{2, 0x12}, {3, 0xD6}, {4, 0x87}}},
      {false, "allg. Offset", "-1", {{82, 0xFF}, {83, 0xFF}}},
      {true, "allg. Offset", "-2", {{70, 0xFE}, {71, 0xFF}}},
      {false, "TempTab 29", "$ABCD", {{74, 0xCD}, {75, 0xAB}}},
      {false, "TP_Ri_Sens", " -128 ", {{76, 0x80}}},
      {false, "Pt_Sl", "255", {{13, 0xFF}}},
      {true, "Of_Dr_120", "-5", {{38, 0xFB}}},
      {true, "ADC-SHIFT Kanal 5", "200", {{44, 200}}},
      {true, "ADC-OFFS Kanal 5", "65535", {{68, 0xFF}, {69, 0xFF}}},
      {true, "LSB_null", "4660", {{22, 0x34}, {23, 0x12}}},
  };
  for (const Case& c : cases) {
    const KoraImages seeded = SeededKoraImages();
    BrioFactoryGrid grid = KoraFactoryData::Show(seeded, c.newLayout);
    // RowOf finds the row whose name column matches, so the cases name fields instead of
    // hard-coding rows.
    grid[RowOf(grid, c.row)][1] = QString::fromLatin1(c.text);
    KoraImages images = seeded;
    ASSERT_TRUE(KoraFactoryData::Take(grid, images, c.newLayout)) << c.row;
    KoraImages expected = seeded;
    // The expected images patch only the selected layout's image; the other calibration image and
    // Config must stay as seeded.
    BrioCalibrationImage& image = c.newLayout ? expected.NewCalibration : expected.Calibration;
    for (const auto& [offset, value] : c.bytes) image.Data[offset] = value;
    EXPECT_TRUE(images == expected) << c.row << " = " << c.text;
  }
  // What is shown goes back bit for bit.
  for (const bool newLayout : {false, true}) {
    const KoraImages seeded = SeededKoraImages();
    KoraImages images = seeded;
    // Feeding Show's own output straight back must rebuild every byte, so formatting and parsing
    // agree on every field.
    ASSERT_TRUE(KoraFactoryData::Take(KoraFactoryData::Show(seeded, newLayout), images, newLayout));
    EXPECT_TRUE(images == seeded);
  }
}

// A cell that is no integer, or a value its field cannot hold, changes
// nothing: no value is cut to its field's width.
TEST(KoraFactoryDataTest, BadOrOutOfRangeCellChangesNothing) {
  struct Case {
    bool newLayout;
    const char* row;
    const char* text;
  };
  // The limits tested are 0..255 and -128..127 for bytes, 0..65535 and -32768..32767 for words,
  // and 0..16777215 for the 3-byte serial. Empty cells and fractions are also rejected.
  const Case cases[] = {
      {false, "alpha low", "300"},  // beyond 8 bits
      {false, "TP_Ri", "-1"},       // unsigned
      {false, "TP_Ri_Sens", "128"},
      {false, "TpSensi", "70000"},
      {false, "TpSensi", "-1"},
      {false, "DAC Offset", "32768"},
      {false, "Seriennummer", "16777216"},
      {false, "Seriennummer", "-1"},
      {false, "TempTab 0", ""},  // emptied
      {false, "GeraetKennung", "1.5"},
      {false, "DriftProZehntel", "99999999999"},
      {true, "FS_Dr_70", "128"},
      {true, "alpha med", "-129"},
      {true, "ADC-SHIFT Kanal 0", "256"},
      {true, "ADC-FACT Kanal 3", "65536"},
      {true, "LSB_null", "abc"},
      {true, "TempSensorOffs", ""},
  };
  const KoraImages seeded = SeededKoraImages();
  for (const Case& c : cases) {
    BrioFactoryGrid grid = KoraFactoryData::Show(seeded, c.newLayout);
    // The serial cell above the bad one is a valid edit, so Take must drop it too: Take works all
    // or nothing, not row by row.
    grid[RowOf(grid, "Seriennummer")][1] = QStringLiteral("42");  // a good change before it
    const int row = RowOf(grid, c.row);
    // Requires that the named row was found below the header row 0.
    ASSERT_GT(row, 0) << c.row;
    grid[row][1] = QString::fromLatin1(c.text);
    KoraImages images = seeded;
    EXPECT_FALSE(KoraFactoryData::Take(grid, images, c.newLayout)) << c.row << " " << c.text;
    EXPECT_TRUE(images == seeded) << c.row << " " << c.text;
  }
  // The conversion error text is shared with BrioFactoryData rather than specific to Kora.
  EXPECT_EQ(BrioFactoryData::TakeErrorText(), QStringLiteral("Fehler beim konvertieren der Daten !"));
}

TEST(KoraFactoryDataTest, EnergyTableOnTheOldLayoutOnly) {
  EXPECT_EQ(KoraFactoryData::EnerTabCaption(), QStringLiteral("30x Ener Tab getrennt durch TAB"));
  EXPECT_EQ(BrioFactoryData::TableErrorText(), QStringLiteral("Conversion error, no data changed"));
  struct Case {
    const char* what;
    QString answer;
    bool newLayout;
    bool ok;
  };
  // Numbers with "%1" yields text that these cases expect to parse to 1..30. Text around each
  // number is skipped and a minus sign is lost, while a 29-value answer or a value too large to
  // fit is rejected.
  const Case cases[] = {
      {"plain", Numbers(QStringLiteral("%1")), false, true},
      {"blanks and letters around", Numbers(QStringLiteral("  ab%1 x ")), false, true},
      {"minus sign dropped", Numbers(QStringLiteral("-%1")), false, true},
      {"29 numbers", Numbers(QStringLiteral("%1"), 29), false, false},
      {"empty (cancelled)", QString(), false, false},
      {"too long", QStringLiteral("99999999999\t") + Numbers(QStringLiteral("%1"), 29), false, false},
      // The new layout's rows from 21 on are other calibration values.
      {"new layout", Numbers(QStringLiteral("%1")), true, false},
  };
  for (const Case& c : cases) {
    BrioFactoryGrid grid = KoraFactoryData::Show(SeededKoraImages(), c.newLayout);
    const BrioFactoryGrid before = grid;
    // On failure the grid must come back exactly as before, including for the new layout, whose
    // rows from 21 on are not TempTab.
    EXPECT_EQ(KoraFactoryData::EnterEnerTab(c.answer, grid, c.newLayout), c.ok) << c.what;
    ASSERT_EQ(grid.size(), before.size()) << c.what;
    for (int r = 0; r < static_cast<int>(grid.size()); ++r) {
      const bool tempTab = r >= 21 && r <= 50;
      // On success, rows 21..50 hold 1..30 (row minus 20); every other cell and every name stays
      // as it was.
      const QString want = c.ok && tempTab ? QString::number(r - 20) : before[r][1];
      EXPECT_EQ(grid[r][1], want) << c.what << " row " << r;
      EXPECT_EQ(grid[r][0], before[r][0]) << c.what << " row " << r;
    }
  }
}

TEST(KoraFactoryDataTest, EnergyTableNeverWritesPastTheGrid) {
  BrioFactoryGrid grid = KoraFactoryData::Show(SeededKoraImages(), false);
  // With only 40 rows, the thirty values cannot all fit, so EnterEnerTab must refuse instead of
  // writing past the end or growing the grid.
  grid.resize(40);  // rows 21 ... 39 only
  const BrioFactoryGrid before = grid;
  EXPECT_FALSE(KoraFactoryData::EnterEnerTab(Numbers(QStringLiteral("%1")), grid, false));
  EXPECT_EQ(grid, before);
}

TEST(KoraFactoryDataTest, EnergyTableThenTakeReachesImageB) {
  const KoraImages seeded = SeededKoraImages();
  BrioFactoryGrid grid = KoraFactoryData::Show(seeded, false);
  QStringList thousands;
  for (int i = 1; i <= 30; ++i) thousands << QString::number(i * 1000);
  // The thirty values 1000..30000 entered as one tab-joined answer.
  ASSERT_TRUE(KoraFactoryData::EnterEnerTab(thousands.join(QLatin1Char('\t')), grid, false));
  KoraImages images = seeded;
  ASSERT_TRUE(KoraFactoryData::Take(grid, images, false));
  // TempTab i lands in the word at offset 16+2i, so TempTab 29 is at offset 74, as in Take's
  // cases.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(images.Calibration.WordAt(16 + 2 * i), (i + 1) * 1000) << i;
  // The energy table reaches only the old calibration image; NewCalibration and Config stay as
  // seeded.
  EXPECT_EQ(images.NewCalibration.Data, seeded.NewCalibration.Data);
  EXPECT_EQ(images.Config.Data, seeded.Config.Data);
}

}  // namespace
