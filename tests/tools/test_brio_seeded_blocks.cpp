// The Brio emulators started with chosen flash contents (the configuration
// segment, calibration words, the output range) from code and from the
// command line, the flash shown after the loader wrote it, and the RAM
// cells of loop maintenance as a host sets them on the wire.

#include <gtest/gtest.h>

#include "test_brio_fixture.h"
#include "tools/devsim/brio_gen1_model.h"
#include "tools/devsim/brio_gen2_model.h"
#include "tools/devsim/brio_wire.h"
#include "tools/devsim/model_registry.h"

namespace {

using namespace BrioTest;

// Builds a 128-byte block whose byte i is 0xA0 XOR i, so every offset holds a distinct,
// predictable value: byte 3 is 0xA3 and byte 127 is 0xDF.
std::array<std::uint8_t, 128> Counting() {
  std::array<std::uint8_t, 128> block{};
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::uint8_t(0xA0 ^ i);
  return block;
}

// Seeds a first-generation profile through the setters, checks that the setters refuse words that
// don't fit, then checks the same values in the model's flash images and in answers to wire reads.
TEST(BrioSeededBlocks, ProfileSettersReachFlashAndTheWire) {
  BrioProfile p = BrioProfiles::Default(1, BrioProfiles::Images::TestPattern);
  const auto block = Counting();
  BrioProfiles::SetConfiguration(p, block);
  BrioProfiles::SetOutputRange(p, 0.0, 350.0);
  ASSERT_TRUE(BrioProfiles::SetCalibrationWord(p, BrioWire::kGen1ConverterSpan, 3276));
  ASSERT_TRUE(BrioProfiles::SetCalibrationWord(p, BrioWire::kGen1ConverterZero, std::uint16_t(-12)));
  // Word addresses that don't fit are refused: 0x10FF leaves no room for a second byte before
  // 0x1100, and 0x107E lies below the calibration segment at 0x1080.
  EXPECT_FALSE(BrioProfiles::SetCalibrationWord(p, 0x10FF, 1));
  EXPECT_FALSE(BrioProfiles::SetCalibrationWord(p, 0x107E, 1));
  // Offset 127 is the last byte of the 128-byte block, so a two-byte word cannot start there.
  EXPECT_FALSE(BrioProfiles::SetConfigurationWord(p, 127, 1));
  // The block starts with the emissivity and the transmission: the serial
  // number stays in the calibration segment.
  EXPECT_EQ(p.serial, 11000u);

  Bench<BrioGen1Model> d(p);
  d.PowerOn();
  const Bytes config = d.model.Configuration();
  ASSERT_EQ(config.size(), 128u);
  // Only bytes 0..117 are compared because SetOutputRange overwrote bytes 118..121 with the two
  // range words.
  for (int i = 0; i < 118; ++i) EXPECT_EQ(config[std::size_t(i)], block[std::size_t(i)]) << i;
  // The expected words match (degrees + 100) × 10: 0.0 gives 1000 and 350.0 gives 4500.
  EXPECT_EQ(d.model.OutputRangeLowWord(), 1000);
  EXPECT_EQ(d.model.OutputRangeHighWord(), 4500);
  // The calibration image starts at address 0x1080, so subtracting 0x1080 from an address gives
  // its offset in that image.
  EXPECT_EQ(WordAt(d.model.Calibration(), BrioWire::kGen1ConverterSpan - 0x1080), 3276);
  // On the wire as the device holds them (word reads answer high byte first).
  EXPECT_EQ(d.AskAndWait({0x3E, 0x10, 0x76}, 2ms), (Bytes{0x03, 0xE8}));
  // -12 stored as an unsigned 16-bit word is 0xFFF4.
  EXPECT_EQ(d.AskAndWait({0x3E, 0x10, 0xD2}, 2ms), (Bytes{0xFF, 0xF4}));
  EXPECT_EQ(d.AskAndWait({0x3C, 0x10, 0x00}, 2ms), Bytes{0xA0});
  // 0x1084 is calibration byte 4, the last serial byte: 11000 is 0x002AF8, so the answer is 0xF8.
  EXPECT_EQ(d.AskAndWait({0x3C, 0x10, 0x84}, 2ms), Bytes{0xF8});
}

// The host writes RAM cells with 0x3D (address, one byte) and 0x3A (address, two bytes); the
// model's accessors show the mode, the start byte and the output word after each write.
TEST(BrioSeededBlocks, LoopMaintenanceCellsAsTheHostSetsThem) {
  Bench<BrioGen1Model> d(BrioProfiles::Default(1, BrioProfiles::Images::TestPattern));
  d.PowerOn();
  EXPECT_EQ(d.model.OperatingMode(), BrioWire::kModeNormal);
  EXPECT_EQ(d.model.LoopStartByte(), 0x00);
  d.AskAndWait({0x3D, 0x02, 0x61, 0x90}, 2ms);
  d.AskAndWait({0x3D, 0x02, 0x64, 0x02}, 2ms);
  d.AskAndWait({0x3A, 0x02, 0x12, 0x0A, 0xBE}, 2ms);
  EXPECT_EQ(d.model.OperatingMode(), BrioWire::kModeLoop);
  EXPECT_EQ(d.model.LoopStartByte(), 0x02);
  EXPECT_EQ(d.model.LoopOutputWord(), 0x0ABE);
  // Writing 0x80 to the same mode cell that 0x90 set returns the device to normal mode.
  d.AskAndWait({0x3D, 0x02, 0x61, 0x80}, 2ms);
  EXPECT_EQ(d.model.OperatingMode(), BrioWire::kModeNormal);
  // A power cycle starts the firmware afresh.
  d.PowerOff();
  d.PowerOn();
  EXPECT_EQ(d.model.LoopStartByte(), 0x00);
  // After a power cycle the loop output word is back to the encoding of 0 degrees, not the 0x0ABE
  // the host wrote.
  EXPECT_EQ(d.model.LoopOutputWord(), BrioWire::EncodeTemperature(0.0));
}

TEST(BrioSeededBlocks, LoaderWrittenConfigurationIsShown) {
  Bench<BrioGen1Model> d(BrioProfiles::Default(1, BrioProfiles::Images::TestPattern));
  d.PowerOn();
  // The loader only acknowledges erase and program after the password, so the order of these steps
  // matters.
  d.EnterLoader();
  ASSERT_EQ(d.Password(), Bytes{BrioWire::Loader::kAck});
  // Two erases 0x40 apart clear 0x1000..0x107F, the whole 128-byte block, before it is programmed.
  ASSERT_EQ(d.Erase(0x1000), Bytes{BrioWire::Loader::kAck});
  ASSERT_EQ(d.Erase(0x1040), Bytes{BrioWire::Loader::kAck});
  const auto block = Counting();
  ASSERT_EQ(d.Program(0x1000, Bytes(block.begin(), block.end())), Bytes{BrioWire::Loader::kAck});
  EXPECT_EQ(d.model.Configuration(), Bytes(block.begin(), block.end()));
}

// Builds a first-generation model from command-line options alone and checks where each option
// lands in the configuration and calibration images, then feeds invalid option lists that must
// each fail with an error text.
TEST(BrioSeededBlocks, CommandLineOptions) {
  RegisterBrioGen1Model();
  RegisterBrioGen2Model();
  QString hex;
  // Renders the counting block as 256 lowercase hex digits, two per byte.
  for (const std::uint8_t b : Counting()) hex += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
  QString error;
  auto m = ModelRegistry::Create(
      QStringLiteral("brio"),
      {QStringLiteral("--config"), hex, QStringLiteral("--serial=11000"),
       QStringLiteral("--output-range=-30,1000"), QStringLiteral("--cal-w"), QStringLiteral("3300"),
       QStringLiteral("--cal-s=-40"), QStringLiteral("--variant=1"),
       QStringLiteral("--input-scaling1=0x1234"), QStringLiteral("--input-scaling2=0x5678"),
       QStringLiteral("--config-word=44=0x0102"), QStringLiteral("--cal-word=0x10F0=0xBEEF")},
      &error);
  ASSERT_TRUE(m) << error.toStdString();
  auto* g1 = dynamic_cast<BrioGen1Model*>(m.get());
  ASSERT_NE(g1, nullptr);
  const Bytes config = g1->Configuration();
  const Bytes cal = g1->Calibration();
  // Byte 3 of the counting block is 0xA0 XOR 3.
  EXPECT_EQ(config[3], 0xA3);
  // The serial goes to the calibration segment; the block keeps its bytes.
  EXPECT_EQ(g1->ReadMemory(0x1000, 3), (Bytes{0xA0, 0xA1, 0xA2}));
  // Calibration bytes 2..4 hold --serial=11000 as 0x002AF8, high byte first.
  EXPECT_EQ(g1->ReadMemory(0x1082, 3), (Bytes{0x00, 0x2A, 0xF8}));
  // -30 encodes as (-30 + 100) × 10 = 700, and 1000 as 11000 at offset 120.
  EXPECT_EQ(WordAt(config, 118), 700);
  EXPECT_EQ(WordAt(config, 120), 11000);
  EXPECT_EQ(WordAt(config, 44), 0x0102);
  EXPECT_EQ(WordAt(cal, 0x50), 3300);
  EXPECT_EQ(WordAt(cal, 0x52), std::uint16_t(-40));
  EXPECT_EQ(WordAt(cal, 0x56), 1);
  EXPECT_EQ(WordAt(cal, 0x4C), 0x1234);
  EXPECT_EQ(WordAt(cal, 0x3E), 0x5678);
  EXPECT_EQ(WordAt(cal, 0x70), 0xBEEF);

  struct Bad {
    const char* model;
    QStringList options;
  };
  for (const Bad& b :
       {Bad{"brio", {QStringLiteral("--config"), QStringLiteral("00ff")}},
        Bad{"brio", {QStringLiteral("--config"), hex.left(254) + QStringLiteral("zz")}},
        Bad{"brio", {QStringLiteral("--config-word=127=1")}},
        Bad{"brio", {QStringLiteral("--cal-word=0x1000=1")}}, Bad{"brio", {QStringLiteral("--cal-s=40000")}},
        Bad{"brio", {QStringLiteral("--output-range=10")}},
        Bad{"brio", {QStringLiteral("--output-range=-200,10")}},
        Bad{"brio2", {QStringLiteral("--cal-w=3300")}},
        Bad{"brio2", {QStringLiteral("--output-range=0,350")}}}) {
    SCOPED_TRACE(b.options.join(QLatin1Char(' ')).toStdString());
    error.clear();
    EXPECT_FALSE(ModelRegistry::Create(QString::fromLatin1(b.model), b.options, &error));
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST(BrioSeededBlocks, SecondGenerationLoopCurrentStaysVisible) {
  Bench<BrioGen2Model> d(
      *BrioProfiles::Find(2, QStringLiteral("brio-2w"), BrioProfiles::Images::TestPattern));
  d.PowerOn();
  // -1 means no loop current is set; writing {0x81, 0x78} sets 120 (0x78), and {0x82} clears it
  // again.
  EXPECT_EQ(d.model.LoopOutput(), -1);
  EXPECT_EQ(d.AskAndWait({0x81, 0x78}, 5ms).size(), 1u);
  EXPECT_EQ(d.model.LoopOutput(), 120);
  EXPECT_EQ(d.AskAndWait({0x82}, 5ms).size(), 1u);
  EXPECT_EQ(d.model.LoopOutput(), -1);
}

}  // namespace

namespace {

// A second-generation device seeded with its three images and
// identification words from the command line: the reads give them back,
// the serial number comes from calibration bytes 2..4 and stays put when
// the configuration (which starts with the emissivity) changes.
TEST(BrioSeededBlocks, SecondGenerationImagesAndIdentification) {
  RegisterBrioGen2Model();
  // Byte i is seed XOR 3·i truncated to eight bits, so each seed gives a different but
  // reproducible image.
  const auto hex = [](std::size_t size, std::uint8_t seed) {
    QString text;
    for (std::size_t i = 0; i < size; ++i)
      text += QStringLiteral("%1").arg(std::uint8_t(seed ^ (3 * i)), 2, 16, QLatin1Char('0'));
    return text;
  };
  QString calibration = hex(128, 0x5C);
  calibration.replace(4, 6, QStringLiteral("107ac4"));  // bytes 2..4: 1080004
  QString error;
  auto m = ModelRegistry::Create(
      QStringLiteral("brio2"),
      {QStringLiteral("--profile=briov2"), QStringLiteral("--config"), hex(128, 0x21),
       QStringLiteral("--calibration"), calibration, QStringLiteral("--extended"), hex(256, 0x93),
       QStringLiteral("--feature-word=0x4000"), QStringLiteral("--flag-word=2")},
      &error);
  ASSERT_TRUE(m) << error.toStdString();
  auto* g2 = dynamic_cast<BrioGen2Model*>(m.get());
  ASSERT_NE(g2, nullptr);
  EXPECT_EQ(g2->Profile().featureWord, 0x4000);
  EXPECT_EQ(g2->Profile().flagWord, 2);
  EXPECT_EQ(g2->Profile().serial, 1080004u);
  const auto bytes = [](const QString& text) {
    const QByteArray raw = QByteArray::fromHex(text.toLatin1());
    return Bytes(raw.begin(), raw.end());
  };
  EXPECT_EQ(g2->Configuration(), bytes(hex(128, 0x21)));
  EXPECT_EQ(g2->Calibration(), bytes(calibration));
  EXPECT_EQ(g2->ReadMemory(0xC000, 256), bytes(hex(256, 0x93)));

  Bench<BrioGen2Model> d(g2->Profile());
  d.PowerOn();
  // Command 0x0E answers the three serial bytes exactly as they were seeded.
  EXPECT_EQ(d.AskAndWait({0x0E}, 2ms), (Bytes{0x10, 0x7A, 0xC4}));
  // "E" without the extended identity: no "F" answer.
  EXPECT_EQ(d.AskAndWait(Bytes{'E'}, 2ms).at(0), 0x40);
  EXPECT_TRUE(d.AskAndWait(Bytes{'F'}, 2ms).empty());

  BrioProfile p = g2->Profile();
  // Changing configuration word 0 leaves the serial alone, since the serial lives in calibration
  // bytes 2..4.
  ASSERT_TRUE(BrioProfiles::SetConfigurationWord(p, 0, 800));
  EXPECT_EQ(p.serial, 1080004u);
  BrioProfiles::SetSerial(p, 1090005);
  // 1090005 is 0x10A1D5, stored high byte first.
  EXPECT_EQ(Bytes(p.calibration.begin() + 2, p.calibration.begin() + 5), (Bytes{0x10, 0xA1, 0xD5}));
  // The configuration word is kept low byte first: 800 is 0x0320, so byte 0 is 0x20.
  EXPECT_EQ(p.configuration[0], 800 & 0xFF);

  for (const QStringList& bad :
       {QStringList{QStringLiteral("--extended"), hex(128, 0)},
        QStringList{QStringLiteral("--calibration"), hex(127, 0)},
        QStringList{QStringLiteral("--feature-word=0x10000")}, QStringList{QStringLiteral("--flag-word")}}) {
    SCOPED_TRACE(bad.join(QLatin1Char(' ')).toStdString());
    error.clear();
    EXPECT_FALSE(ModelRegistry::Create(QStringLiteral("brio2"), bad, &error));
    EXPECT_FALSE(error.isEmpty());
  }
  RegisterBrioGen1Model();
  // The first-generation model refuses options that only the second generation has.
  for (const QStringList& gen2Only : {QStringList{QStringLiteral("--extended"), hex(256, 0)},
                                      QStringList{QStringLiteral("--feature-word=1")}}) {
    error.clear();
    EXPECT_FALSE(ModelRegistry::Create(QStringLiteral("brio"), gen2Only, &error));
    EXPECT_FALSE(error.isEmpty());
  }
}

}  // namespace
