/*
 * Tests Dazo4_20FactoryData, which lays out calibration, new-calibration and configuration images
 * as a two-column parameter/value grid (Show) for the Old or New layout and writes an edited grid
 * back into the images (Take). Take receives both the edited grid and the grid as shown, so a cell
 * left as shown can be handled differently from a typed one. Seeded images whose bytes differ
 * within each image let each expected cell pin down its offset, width and sign. Further tests
 * cover range refusals, the master bit, the black body short form, entering the energy table into
 * the TempTab rows, and turning black body temperatures into LSB values by interpolating over the
 * TempTab words.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "brio_factory_grid_rows.h"
#include "setup_brio/brio_factory_data.h"
#include "setup_brio/dazo4_20_factory_data.h"

using brio_test::Numbers;
using brio_test::RowOf;

namespace {

using TLayout = Dazo4_20FactoryData::TLayout;

// Images with every data byte distinct, so a wrong offset shows.
Dazo4_20Images SeededDazo4_20Images() {
  Dazo4_20Images images;
  images.Calibration.Loaded = true;
  images.NewCalibration.Loaded = true;
  images.Config.Loaded = true;
  // Each multiplier is odd, so i * k + c is a different byte for each i below 128 within one
  // image. For example, calibration bytes 2, 3 and 4 are 15, 22 and 29.
  for (std::size_t i = 0; i < 128; ++i) {
    images.Calibration.Data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    images.NewCalibration.Data[i] = static_cast<std::uint8_t>(i * 11 + 2);
    images.Config.Data[i] = static_cast<std::uint8_t>(i * 3 + 5);
  }
  return images;
}

// Little-endian: the low byte goes at offset and the high byte at offset + 1, so 1500 (0x05DC)
// becomes DC 05. There is no bounds check, so offset must be at most 126.
void SetArrayWord(std::array<std::uint8_t, 128>& data, int offset, std::uint16_t value) {
  data[offset] = static_cast<std::uint8_t>(value);
  data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
// Reads the same little-endian order back, so it is the inverse of SetArrayWord.
std::uint16_t WordOf(const std::array<std::uint8_t, 128>& data, int offset) {
  return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

// Serves both as the name of the last named row and as the value cell of the two heading rows.
const char* kStars = "******************";

TEST(Dazo4_20FactoryDataTest, OldLayoutRows) {
  const Dazo4_20Images s = SeededDazo4_20Images();
  const BrioFactoryGrid grid = Dazo4_20FactoryData::Show(s, TLayout::Old);
  // The Old layout has a header row, 28 named rows and 30 TempTab rows: 1 + 28 + 30 = 59.
  ASSERT_EQ(grid.size(), 59u);
  EXPECT_EQ(Dazo4_20FactoryData::RowCount(TLayout::Old), 59);
  EXPECT_EQ(grid[0][0], QStringLiteral("Parameter"));
  EXPECT_EQ(grid[0][1], QStringLiteral("Wert"));
  const QStringList names = {"Seriennummer",
                             "allg. Offset",
                             "TpSensi",
                             "DAC Faktor",
                             "DAC Offset",
                             "NTC Faktor",
                             "NTC Offset",
                             "Amb_Typ",
                             "Filt_Typ",
                             "alpha low",
                             "alpha med",
                             "alpha high",
                             "TP_Ri_Sens",
                             "TP_Ri",
                             "TP_Ri_hi",
                             "Filt_Shift",
                             "TempSensorFact",
                             "TempSensorOffs",
                             "DriftProZehntel",
                             "GeraetKennung",
                             "* FOLIEN SPECIAL *",
                             "Master (0/1)",
                             "T.BB1(int. Format)/AL %",
                             "T.BB2 (int. Format)",
                             "LSB Temp. BB1",
                             "LSB Temp. BB2",
                             "Reflection",
                             kStars};
  // The names are indexed from r - 1 because row 0 is the header.
  for (int r = 1; r <= 28; ++r) EXPECT_EQ(grid[r][0], names[r - 1]) << r;
  // TempTab i sits at row 29 + i and comes from calibration word 16 + 2i, so the table spans
  // calibration bytes 16 to 75.
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(grid[29 + i][0], QStringLiteral("TempTab %1").arg(i));
    EXPECT_EQ(grid[29 + i][1], QString::number(s.Calibration.WordAt(16 + 2 * i)));
  }
  // Sources, widths and signs (calibration byte i = 7i + 1, configuration 3i + 5).
  const auto& cal = s.Calibration;
  struct Cell {
    int row;
    long long value;
  };
  // The casts give the expected width and sign of each field: int16 for a signed word, int8 for a
  // signed byte, and plain for an unsigned one. Row 1 is the serial number, read big-endian from
  // bytes 2 to 4. Row 22 is bit 0x40 of configuration byte 30, which is 95 (0x5F), so it shows 1.
  const Cell cells[] = {
      {1, (15 << 16) | (22 << 8) | 29},
      {2, static_cast<std::int16_t>(cal.WordAt(82))},
      {3, cal.WordAt(14)},
      {5, static_cast<std::int16_t>(cal.WordAt(80))},
      {8, cal.Data[7]},
      {9, cal.Data[6]},
      {10, static_cast<std::int8_t>(cal.Data[8])},
      {13, static_cast<std::int8_t>(cal.Data[76])},
      {16, static_cast<std::int8_t>(cal.Data[13])},
      {20, static_cast<std::int16_t>(cal.WordAt(88))},
      {22, (s.Config.Data[30] & 0x40) ? 1 : 0},
      {23, s.Config.WordAt(66)},
      {24, s.Config.WordAt(68)},
      {25, s.Config.WordAt(70)},
      {26, s.Config.WordAt(72)},
      {27, s.Config.WordAt(74)},
  };
  // The row number is streamed so a failure names the cell.
  for (const Cell& c : cells) EXPECT_EQ(grid[c.row][1], QString::number(c.value)) << c.row;
  // Heading rows 21 and 28 show stars in place of a value.
  EXPECT_EQ(grid[21][1], QString::fromLatin1(kStars));
  EXPECT_EQ(grid[28][1], QString::fromLatin1(kStars));
}

TEST(Dazo4_20FactoryDataTest, NewLayoutRows) {
  const Dazo4_20Images s = SeededDazo4_20Images();
  const BrioFactoryGrid grid = Dazo4_20FactoryData::Show(s, TLayout::New);
  // The New layout has a header, 31 named rows, three groups of 6 ADC rows and LSB_null: 1 + 31 +
  // 18 + 1 = 51.
  ASSERT_EQ(grid.size(), 51u);
  const QStringList names = {"Seriennummer",
                             "allg. Offset",
                             "TpSensi",
                             "DAC Faktor",
                             "DAC Offset",
                             "NTC Faktor",
                             "NTC Offset",
                             "Amb_Typ",
                             "Filt_Typ",
                             "FS_Dr_70",
                             "alpha med",
                             "alpha high",
                             "TP_Ri_Sens",
                             "FS_Dr_120",
                             "TP_Ri_Sense_hi",
                             "TP_Ri_hi",
                             "Filt_Shift",
                             "Of_Dr_70",
                             "Of_Dr_120",
                             "TempSensorFact",
                             "TempSensorOffs",
                             "DriftProZehntel",
                             "GeraetKennung",
                             "* FOLIEN SPECIAL *",
                             "Master (0/1)",
                             "Temp. BB1 (int. Format)",
                             "Temp. BB2 (int. Format)",
                             "LSB Temp. BB1",
                             "LSB Temp. BB2",
                             "Reflection",
                             kStars};
  for (int r = 1; r <= 31; ++r) EXPECT_EQ(grid[r][0], names[r - 1]) << r;
  // The New layout takes calibration fields from NewCalibration, while the black body and LSB
  // words still come from Config.
  const auto& cal = s.NewCalibration;
  // For channel i, the shift is byte 39 + i (rows 32 to 37), the factor is word 46 + 2i (rows 38
  // to 43) and the offset is word 58 + 2i (rows 44 to 49).
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(grid[32 + i][0], QStringLiteral("ADC-SHIFT Kanal %1").arg(i));
    EXPECT_EQ(grid[32 + i][1], QString::number(cal.Data[39 + i]));
    EXPECT_EQ(grid[38 + i][0], QStringLiteral("ADC-FACT Kanal %1").arg(i));
    EXPECT_EQ(grid[38 + i][1], QString::number(cal.WordAt(46 + 2 * i)));
    EXPECT_EQ(grid[44 + i][0], QStringLiteral("ADC-OFFS Kanal %1").arg(i));
    EXPECT_EQ(grid[44 + i][1], QString::number(cal.WordAt(58 + 2 * i)));
  }
  EXPECT_EQ(grid[50][0], QStringLiteral("LSB_null"));
  EXPECT_EQ(grid[50][1], QString::number(cal.WordAt(22)));
  // The serial number keeps the big-endian 3-byte form, here from NewCalibration bytes 2 to 4.
  EXPECT_EQ(grid[1][1], QString::number((cal.Data[2] << 16) | (cal.Data[3] << 8) | cal.Data[4]));
  EXPECT_EQ(grid[2][1], QString::number(static_cast<std::int16_t>(cal.WordAt(70))));
  EXPECT_EQ(grid[13][1], QString::number(static_cast<std::int8_t>(cal.Data[16])));
  EXPECT_EQ(grid[23][1], QString::number(static_cast<std::int16_t>(cal.WordAt(28))));
  EXPECT_EQ(grid[26][1], QString::number(s.Config.WordAt(66)));
  EXPECT_EQ(grid[30][1], QString::number(s.Config.WordAt(74)));
  // No layout: nothing shown, nothing taken.
  EXPECT_TRUE(Dazo4_20FactoryData::Show(s, TLayout::None).empty());
  EXPECT_EQ(Dazo4_20FactoryData::RowCount(TLayout::None), 0);
  Dazo4_20Images images = s;
  // A refused take must leave every image byte as it was, checked with whole-image equality.
  EXPECT_FALSE(Dazo4_20FactoryData::Take(grid, grid, images, TLayout::None));
  EXPECT_TRUE(images == s);
}

TEST(Dazo4_20FactoryDataTest, WhatWasShownIsTakenBackBitForBit) {
  // Taking the unedited shown grid must reproduce the images exactly. Taking it a second time
  // guards against any conversion that is applied again on each take.
  for (const TLayout layout : {TLayout::Old, TLayout::New}) {
    const Dazo4_20Images s = SeededDazo4_20Images();
    const BrioFactoryGrid shown = Dazo4_20FactoryData::Show(s, layout);
    Dazo4_20Images images = s;
    ASSERT_TRUE(Dazo4_20FactoryData::Take(shown, shown, images, layout));
    EXPECT_TRUE(images == s);
    ASSERT_TRUE(Dazo4_20FactoryData::Take(shown, shown, images, layout));  // and again
    EXPECT_TRUE(images == s);
    // A grid shown for the other layout is not taken.
    const TLayout other = layout == TLayout::Old ? TLayout::New : TLayout::Old;
    // The Old and New grids have different row counts (59 and 51), and the mismatched take is
    // refused with the images unchanged.
    EXPECT_FALSE(Dazo4_20FactoryData::Take(shown, shown, images, other));
    EXPECT_TRUE(images == s);
  }
}

// Each case edits one Old-layout row and expects acceptance or refusal. Ranges seen here: signed
// word -32768..32767, unsigned word 0..65535, signed byte -128..127, unsigned byte 0..255, and a
// 24-bit serial up to 16777215. Words store little-endian: -1 gives FF FF and -32768 gives 00 80.
// The serial stores big-endian: 12345 = 0x003039. TempTab 29 lands at offset 16 + 2 * 29 = 74, so
// 4660 (0x1234) gives 34 12.
TEST(Dazo4_20FactoryDataTest, TakeStoresTheFieldOrRefusesEverything) {
  struct Case {
    const char* row;
    const char* text;
    bool accepted;
    int image;  // 0 calibration, 1 configuration
    int offset;
    std::vector<std::uint8_t> bytes;  // expected at offset
  };
  const std::vector<Case> cases = {
      {"allg. Offset", "-1", true, 0, 82, {0xFF, 0xFF}},
      {"allg. Offset", "-32768", true, 0, 82, {0x00, 0x80}},
      {"allg. Offset", "32768", false, 0, 0, {}},
      {"TpSensi", "65535", true, 0, 14, {0xFF, 0xFF}},
      {"TpSensi", "-1", false, 0, 0, {}},
      {"TpSensi", "65536", false, 0, 0, {}},
      {"alpha low", "-128", true, 0, 8, {0x80}},
      {"alpha low", "128", false, 0, 0, {}},
      {"Amb_Typ", "255", true, 0, 7, {0xFF}},
      {"Amb_Typ", "256", false, 0, 0, {}},
      {"Seriennummer", "12345", true, 0, 2, {0x00, 0x30, 0x39}},
      {"Seriennummer", "16777216", false, 0, 0, {}},
      {"GeraetKennung", "1500", true, 0, 88, {0xDC, 0x05}},
      {"Reflection", "abc", false, 0, 0, {}},
      {"LSB Temp. BB1", "", false, 0, 0, {}},
      {"LSB Temp. BB2", "1.5", false, 0, 0, {}},
      {"Master (0/1)", "x", false, 0, 0, {}},
      {"TempTab 29", "4660", true, 0, 74, {0x34, 0x12}},
      {"* FOLIEN SPECIAL *", "anything", true, 0, 0, {}},  // heading rows are never taken
  };
  for (const Case& c : cases) {
    // The images are reseeded per case, so one case's write cannot leak into the next.
    const Dazo4_20Images s = SeededDazo4_20Images();
    const BrioFactoryGrid shown = Dazo4_20FactoryData::Show(s, TLayout::Old);
    BrioFactoryGrid grid = shown;
    const int row = RowOf(grid, c.row);
    // RowOf must find the name below the header, otherwise the case would edit the wrong row.
    ASSERT_GT(row, 0) << c.row;
    grid[row][1] = QString::fromLatin1(c.text);
    Dazo4_20Images images = s;
    EXPECT_EQ(Dazo4_20FactoryData::Take(grid, shown, images, TLayout::Old), c.accepted)
        << c.row << " " << c.text;
    // Refused cases and the accepted heading row both leave the images equal to the seed.
    if (!c.accepted || c.bytes.empty()) {
      EXPECT_TRUE(images == s) << c.row << " " << c.text;
      continue;
    }
    const auto& data = c.image == 0 ? images.Calibration.Data : images.Config.Data;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(data[c.offset + i], c.bytes[i]) << c.row;
    // Nothing else moved.
    Dazo4_20Images expected = s;
    auto& target = c.image == 0 ? expected.Calibration.Data : expected.Config.Data;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) target[c.offset + i] = c.bytes[i];
    EXPECT_TRUE(images == expected) << c.row;
  }
}

TEST(Dazo4_20FactoryDataTest, MasterFlag) {
  struct Case {
    std::uint8_t before;
    const char* text;
    std::uint8_t after;
  };
  // Only bit 0x40 of configuration byte 30 follows the cell: "1" sets it, while any other number,
  // such as "0", "5" or "-1", clears it. All other bits are kept, so 0xFF with "0" becomes 0xBF.
  // Every case is accepted.
  const Case cases[] = {
      {0x00, "1", 0x40}, {0xFF, "0", 0xBF}, {0xFF, "5", 0xBF}, {0x40, "1", 0x40}, {0x40, "-1", 0x00}};
  for (const TLayout layout : {TLayout::Old, TLayout::New}) {
    for (const Case& c : cases) {
      Dazo4_20Images images = SeededDazo4_20Images();
      // The flag byte is set before Show, so the shown cell reflects it and the untouched bits can
      // be traced.
      images.Config.Data[30] = c.before;
      const BrioFactoryGrid shown = Dazo4_20FactoryData::Show(images, layout);
      const int row = RowOf(shown, "Master (0/1)");
      EXPECT_EQ(shown[row][1], QString::number((c.before & 0x40) ? 1 : 0));
      BrioFactoryGrid grid = shown;
      grid[row][1] = QString::fromLatin1(c.text);
      ASSERT_TRUE(Dazo4_20FactoryData::Take(grid, shown, images, layout));
      EXPECT_EQ(images.Config.Data[30], c.after) << c.text;
    }
  }
}

TEST(Dazo4_20FactoryDataTest, BlackBodyShortFormIsMultipliedOnlyWhereTyped) {
  struct Case {
    std::uint16_t stored;
    const char* typed;  // nullptr: the cell left as shown
    std::uint16_t after;
  };
  // By these cases, a typed value below 2500 is multiplied by 10, while 2500 and above are stored
  // as typed. A negative value is refused, and then neither word changes.
  const Case cases[] = {
      {800, nullptr, 800},  // a stored short value is not multiplied at every take-over
      {9000, "800", 8000},  // typed in degrees
      {9000, "2499", 24990},  {9000, "2500", 2500},  // 2500 is already the internal format
      {9000, "12000", 12000}, {9000, "6554", 6554}, {9000, "-5", 9000},  // refused: nothing stored
  };
  const struct {
    TLayout layout;
    const char* bb1;
    const char* bb2;
  } layouts[] = {{TLayout::Old, "T.BB1(int. Format)/AL %", "T.BB2 (int. Format)"},
                 {TLayout::New, "Temp. BB1 (int. Format)", "Temp. BB2 (int. Format)"}};
  for (const auto& l : layouts) {
    for (const Case& c : cases) {
      Dazo4_20Images images = SeededDazo4_20Images();
      // Both black body words start at the stored value, but only BB2 is edited. BB1 must survive
      // the take unchanged even when it holds a short value such as 800.
      SetArrayWord(images.Config.Data, 66, c.stored);
      SetArrayWord(images.Config.Data, 68, c.stored);
      const BrioFactoryGrid shown = Dazo4_20FactoryData::Show(images, l.layout);
      BrioFactoryGrid grid = shown;
      if (c.typed) grid[RowOf(grid, l.bb2)][1] = QString::fromLatin1(c.typed);
      const bool taken = Dazo4_20FactoryData::Take(grid, shown, images, l.layout);
      // Only the "-5" case is refused. An untyped case passes an empty string and so counts as
      // accepted.
      EXPECT_EQ(taken, std::string(c.typed ? c.typed : "") != "-5");
      EXPECT_EQ(WordOf(images.Config.Data, 66), c.stored) << "untyped BB1";
      EXPECT_EQ(WordOf(images.Config.Data, 68), c.after) << (c.typed ? c.typed : "(as shown)");
      // Taken again as shown: unchanged.
      if (taken) {
        const BrioFactoryGrid again = Dazo4_20FactoryData::Show(images, l.layout);
        ASSERT_TRUE(Dazo4_20FactoryData::Take(again, again, images, l.layout));
        EXPECT_EQ(WordOf(images.Config.Data, 68), c.after);
      }
    }
  }
}

TEST(Dazo4_20FactoryDataTest, EnergyTableOnlyIntoTheOldLayoutsTempTabRows) {
  const Dazo4_20Images s = SeededDazo4_20Images();
  EXPECT_EQ(Dazo4_20FactoryData::EnerTabCaption(), QStringLiteral("30x Ener Tab getrennt durch TAB"));
  {
    BrioFactoryGrid grid = Dazo4_20FactoryData::Show(s, TLayout::Old);
    const BrioFactoryGrid before = grid;
    // The 30 numbers fill the value cells of rows 29 to 58 in order, so row r gets r - 28. The
    // names and every row above 29 stay as they were.
    ASSERT_TRUE(Dazo4_20FactoryData::EnterEnerTab(Numbers(QStringLiteral(" -%1x ")), grid, TLayout::Old));
    for (int r = 0; r < 59; ++r) {
      if (r >= 29) {
        EXPECT_EQ(grid[r][1], QString::number(r - 28)) << r;  // "-5" read as 5
      } else {
        EXPECT_EQ(grid[r], before[r]) << r;
      }
    }
    EXPECT_EQ(grid.size(), 59u);
  }
  const struct {
    const char* what;
    QString answer;
    TLayout layout;
  } refused[] = {
      {"29 values", Numbers(QStringLiteral("%1"), 29), TLayout::Old},
      {"cancelled box", QString(), TLayout::Old},
      {"a value that is no number",
       Numbers(QStringLiteral("%1")).replace(QStringLiteral("17"), QStringLiteral("1x7")), TLayout::Old},
      {"new layout", Numbers(QStringLiteral("%1")), TLayout::New},
  };
  for (const auto& r : refused) {
    BrioFactoryGrid grid = Dazo4_20FactoryData::Show(s, r.layout);
    const BrioFactoryGrid before = grid;
    EXPECT_FALSE(Dazo4_20FactoryData::EnterEnerTab(r.answer, grid, r.layout)) << r.what;
    EXPECT_EQ(grid, before) << r.what;
  }
  // A new layout's grid handed in as the old layout's is not written either,
  // and neither is a grid never shown.
  BrioFactoryGrid newGrid = Dazo4_20FactoryData::Show(s, TLayout::New);
  const BrioFactoryGrid newBefore = newGrid;
  // The layout argument alone does not decide the outcome. A grid whose shape does not match the
  // Old layout, or an empty grid, is refused with nothing written.
  EXPECT_FALSE(Dazo4_20FactoryData::EnterEnerTab(Numbers(QStringLiteral("%1")), newGrid, TLayout::Old));
  EXPECT_EQ(newGrid, newBefore);
  BrioFactoryGrid empty;
  EXPECT_FALSE(Dazo4_20FactoryData::EnterEnerTab(Numbers(QStringLiteral("%1")), empty, TLayout::Old));
  EXPECT_TRUE(empty.empty());
}

// TempTab i = 1000 + 100 i, but TempTab 3 = 2000 (so the wrong segment shows).
Dazo4_20Images LsbImages() {
  Dazo4_20Images images = SeededDazo4_20Images();
  for (int i = 0; i < 30; ++i)
    SetArrayWord(images.Calibration.Data, 16 + 2 * i, static_cast<std::uint16_t>(1000 + 100 * i));
  // Overwriting node 3 after the loop gives segments 2 and 3 slopes unlike the rest, so an
  // interpolation in the wrong segment yields a different number.
  SetArrayWord(images.Calibration.Data, 16 + 2 * 3, 2000);
  return images;
}

TEST(Dazo4_20FactoryDataTest, LsbInterpolationOverTheBlackBodyNodes) {
  // The 30 black body temperatures run from 8000 up to 25000 and pair with TempTab 0 to 29. The
  // spacing between them is uneven: the cases put node 1 at 8400 and nodes 2 and 3 at 8800 and
  // 9100.
  EXPECT_EQ(Dazo4_20FactoryData::BlackBodyNodes().size(), 30u);
  EXPECT_EQ(Dazo4_20FactoryData::BlackBodyNodes().front(), 8000);
  EXPECT_EQ(Dazo4_20FactoryData::BlackBodyNodes().back(), 25000);
  struct Case {
    std::uint16_t t;
    std::int64_t lsb;
  };
  // The results are int64, so values extrapolated below node 0 can be negative. With 0 taken as
  // degrees it stays 0, and (0 - 8000) / 4 + 1000 = -1000.
  const Case cases[] = {
      {8000, 1000},                // node 0
      {8200, 1050},  {7000, 750},  // below node 0: extrapolated from segment 0
      {0, -1000},    {800, 1000},  // up to 2500 taken as degrees: 8000
      {2500, 3900},                // 25000: node 29
      {2501, -375},                // 2501 is already internal: (2501 - 8000) / 4 + 1000, below node 0
      {9100, 2000},                // on node 3
      {9000, 1733},                // segment 2: 200 * 800 / 300 + 1200
      {9350, 1700},                // segment 3: 250 * -600 / 500 + 2000
      {26000, 4000},               // above node 29: extrapolated from segment 28
      {8002, 1000},                // 1000.5: halves to even
      {8006, 1002},                // 1001.5
  };
  const Dazo4_20Images images = LsbImages();
  for (const Case& c : cases) {
    // Only the calibration image is read here, so these results depend on LsbImages alone.
    EXPECT_EQ(Dazo4_20FactoryData::BlackBodyLsb(c.t, images.Calibration), c.lsb) << c.t;
  }
}

TEST(Dazo4_20FactoryDataTest, LsbCommandWritesTheLsbRowsFromTheImagesTable) {
  const Dazo4_20Images images = LsbImages();
  BrioFactoryGrid grid = Dazo4_20FactoryData::Show(images, TLayout::Old);
  // 800 is read as 8000 degrees-form, giving node 0's 1000. 2500 is read as 25000, node 29, giving
  // 1000 + 100 * 29 = 3900.
  grid[Dazo4_20FactoryData::kBlackBody1Row][1] = QStringLiteral("800");
  grid[Dazo4_20FactoryData::kBlackBody2Row][1] = QStringLiteral("2500");
  // The LSB computation interpolates over the images' own TempTab words, so this edit must not
  // change the results.
  grid[Dazo4_20FactoryData::kFirstTempTabRow][1] = QStringLiteral("9999");  // the grid's table is not used
  const BrioFactoryGrid before = grid;
  QString error;
  ASSERT_TRUE(Dazo4_20FactoryData::ComputeBlackBodyLsb(grid, images, &error)) << error.toStdString();
  EXPECT_EQ(grid[Dazo4_20FactoryData::kLsb1Row][1], QStringLiteral("1000"));
  EXPECT_EQ(grid[Dazo4_20FactoryData::kLsb2Row][1], QStringLiteral("3900"));
  // Only the two LSB rows may change.
  for (std::size_t r = 0; r < grid.size(); ++r) {
    if (r != Dazo4_20FactoryData::kLsb1Row && r != Dazo4_20FactoryData::kLsb2Row) {
      EXPECT_EQ(grid[r], before[r]);
    }
  }
  // Take-over: 800 typed is stored as 8000, 2500 typed as 2500 (while the
  // LSB computation took it as 25000).
  const BrioFactoryGrid shown = Dazo4_20FactoryData::Show(images, TLayout::Old);
  // Restoring the shown TempTab cell keeps the 9999 edit out of the take, so only the black body
  // and LSB words are checked.
  grid[Dazo4_20FactoryData::kFirstTempTabRow][1] = shown[Dazo4_20FactoryData::kFirstTempTabRow][1];
  Dazo4_20Images taken = images;
  ASSERT_TRUE(Dazo4_20FactoryData::Take(grid, shown, taken, TLayout::Old));
  EXPECT_EQ(taken.Config.WordAt(66), 8000);
  EXPECT_EQ(taken.Config.WordAt(68), 2500);
  EXPECT_EQ(taken.Config.WordAt(70), 1000);
  EXPECT_EQ(taken.Config.WordAt(72), 3900);

  // Refusals write nothing and say why.
  const struct {
    const char* bb1;
    const char* mention;
  } bad[] = {{"abc", "abc"}, {"", "''"}, {"-5", "-5"}, {"70000", "70000"}};
  for (const auto& b : bad) {
    BrioFactoryGrid g = Dazo4_20FactoryData::Show(images, TLayout::Old);
    g[Dazo4_20FactoryData::kBlackBody1Row][1] = QString::fromLatin1(b.bb1);
    const BrioFactoryGrid unchanged = g;
    QString why;
    EXPECT_FALSE(Dazo4_20FactoryData::ComputeBlackBodyLsb(g, images, &why)) << b.bb1;
    EXPECT_EQ(g, unchanged);
    EXPECT_TRUE(why.contains(QString::fromLatin1(b.mention))) << why.toStdString();
  }
  // A result no word holds.
  Dazo4_20Images steep = images;
  // With nodes 28 and 29 at 0 and 65535, extrapolating 30000 beyond node 29 gives a value above
  // 65535, so the computation is refused. The call also shows that the error pointer may be left
  // out.
  SetArrayWord(steep.Calibration.Data, 16 + 2 * 28, 0);
  SetArrayWord(steep.Calibration.Data, 16 + 2 * 29, 65535);
  BrioFactoryGrid g = Dazo4_20FactoryData::Show(steep, TLayout::Old);
  g[Dazo4_20FactoryData::kBlackBody2Row][1] = QStringLiteral("30000");
  const BrioFactoryGrid unchanged = g;
  EXPECT_FALSE(Dazo4_20FactoryData::ComputeBlackBodyLsb(g, steep));
  EXPECT_EQ(g, unchanged);
  // Not on the new layout's grid.
  BrioFactoryGrid newGrid = Dazo4_20FactoryData::Show(images, TLayout::New);
  const BrioFactoryGrid newBefore = newGrid;
  // LSB computation is refused on a New-layout grid, which has no TempTab rows to match the Old
  // layout's shape.
  EXPECT_FALSE(Dazo4_20FactoryData::ComputeBlackBodyLsb(newGrid, images));
  EXPECT_EQ(newGrid, newBefore);
}

}  // namespace
