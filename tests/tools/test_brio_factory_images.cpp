// What an emulated Brio model holds when it starts: its factory settings,
// or on request (in code or on the command line) the test patterns; both
// carry the words that make the profile, and neither streams.

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <span>

#include "test_brio_fixture.h"
#include "tools/devsim/brio_device_model.h"
#include "tools/devsim/brio_gen1_model.h"
#include "tools/devsim/brio_gen2_model.h"
#include "tools/devsim/brio_profiles.h"
#include "tools/devsim/brio_wire.h"

namespace {

using BrioProfiles::Images;
using BrioTest::WordAt;

// The maker's first default image of the first generation (model variant 0).
constexpr std::uint8_t kFirstDefaultImage[128] = {
    0xb6, 0x03, 0xe8, 0x03, 0x02, 0x00, 0x0a, 0x00, 0x14, 0x05, 0x1e, 0x00, 0x00, 0x00, 0x08, 0x52,
    0x14, 0x05, 0x14, 0x05, 0x00, 0x80, 0xe8, 0x03, 0x68, 0x00, 0x95, 0x1f, 0x04, 0x25, 0x5b, 0x12,
    0xce, 0x04, 0x9e, 0x10, 0x00, 0x00, 0xb4, 0x0e, 0x00, 0x00, 0x78, 0x40, 0x02, 0x24, 0x64, 0x00,
    0xc9, 0x00, 0x2e, 0x01, 0x93, 0x01, 0xf8, 0x01, 0xee, 0x02, 0xb6, 0x03, 0x4b, 0x04, 0xe8, 0x03,
    0x1b, 0x04, 0x14, 0x05, 0x58, 0x02, 0x20, 0x03, 0x84, 0x03, 0xbc, 0x02, 0xd0, 0x07, 0x60, 0x04,
    0xae, 0x06, 0x72, 0x06, 0x20, 0x03, 0xe8, 0x03, 0xd7, 0x10, 0xa0, 0x0f, 0xa0, 0x0f, 0x10, 0x10,
    0x00, 0x11, 0x20, 0x10, 0x10, 0x10, 0x30, 0x29, 0x07, 0x00, 0x00, 0x02, 0x02, 0x02, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe8, 0x03, 0x94, 0x11, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
};

TEST(BrioFactoryImages, EveryProfileStartsWithSettingsADeviceCouldHold) {
  for (int generation : {1, 2}) {
    for (const QString& name : BrioProfiles::Names(generation)) {
      SCOPED_TRACE(name.toStdString());
      const BrioProfile factory = *BrioProfiles::Find(generation, name);
      const BrioProfile pattern = *BrioProfiles::Find(generation, name, Images::TestPattern);
      // The words that make the profile are the same in both.
      EXPECT_EQ(factory.serial, pattern.serial);
      EXPECT_EQ(factory.featureWord, pattern.featureWord);
      EXPECT_EQ(factory.deviceTypeCode, pattern.deviceTypeCode);
      for (int at : {2, 3, 4})
        EXPECT_EQ(factory.calibration[std::size_t(at)], pattern.calibration[std::size_t(at)]);
      if (generation == 2) {
        EXPECT_EQ(WordAt(factory.calibration, BrioWire::kCalibrationVersion),
                  WordAt(pattern.calibration, BrioWire::kCalibrationVersion));
        EXPECT_EQ(WordAt(factory.calibration, BrioWire::kDeviceIdOldLayout),
                  WordAt(pattern.calibration, BrioWire::kDeviceIdOldLayout));
      }
      // The settings: emissivity 0.95 and transmission 1.0, nothing streamed.
      EXPECT_EQ(WordAt(factory.configuration, 0), 950);
      EXPECT_EQ(WordAt(factory.configuration, 2), 1000);
      EXPECT_TRUE(
          BrioProfiles::BurstChannels(generation, factory.featureWord, factory.configuration).empty());
      EXPECT_TRUE(
          BrioProfiles::BurstChannels(generation, pattern.featureWord, pattern.configuration).empty());
      // The pattern is the ramp it always was.
      EXPECT_NE(factory.configuration, pattern.configuration);
      EXPECT_EQ(pattern.configuration[5], std::uint8_t(pattern.configuration[4] + 3));
      if (generation == 1) {
        EXPECT_TRUE(
            std::equal(factory.configuration.begin(), factory.configuration.end(), kFirstDefaultImage));
        // A converter scale and the input scaling the default image carries.
        EXPECT_EQ(WordAt(factory.calibration, BrioWire::kGen1ConverterSpan - BrioWire::kCalibrationAddress),
                  4254);
        EXPECT_EQ(WordAt(factory.calibration, BrioWire::kGen1ConverterZero - BrioWire::kCalibrationAddress),
                  3764);
        EXPECT_EQ(WordAt(factory.calibration, BrioWire::kGen1InputScaling1 - BrioWire::kCalibrationAddress),
                  WordAt(factory.configuration, 24));
        EXPECT_EQ(WordAt(factory.calibration, BrioWire::kGen1InputScaling2 - BrioWire::kCalibrationAddress),
                  WordAt(factory.configuration, 26));
        EXPECT_EQ(WordAt(factory.calibration, BrioWire::kGen1Variant - BrioWire::kCalibrationAddress), 0);
      }
    }
  }
  // The Kora model at hundredths on the new layout keeps its identifier there.
  const BrioProfile hires = *BrioProfiles::Find(2, QStringLiteral("duna-2w2m-v2-hires"));
  EXPECT_EQ(WordAt(hires.calibration, BrioWire::kDeviceIdNewLayout), 1500);
}

// The command line and a model made from options: the factory settings
// unless --test-pattern-images asks for the patterns; options that seed the
// flash apply to either.
TEST(BrioFactoryImages, TheCommandLineChoosesTheImages) {
  struct Case {
    int generation;
    QStringList options;
    Images images;
  };
  const Case cases[] = {
      {1, {}, Images::Factory},
      {1, {QStringLiteral("--test-pattern-images")}, Images::TestPattern},
      {2, {QStringLiteral("--profile"), QStringLiteral("duna-2w-v2")}, Images::Factory},
      {2,
       {QStringLiteral("--test-pattern-images"), QStringLiteral("--profile"), QStringLiteral("duna-2w-v2")},
       Images::TestPattern},
      {2,
       {QStringLiteral("--profile"), QStringLiteral("duna-2w-v2"), QStringLiteral("--test-pattern-images")},
       Images::TestPattern},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
    BrioProfile profile;
    BrioOptions options;
    BrioFaults faults;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> pokes;
    QString error;
    ASSERT_TRUE(BrioDeviceModel::ParseOptions(
        c.options + QStringList{QStringLiteral("--serial"), QStringLiteral("4242")}, c.generation, profile,
        options, faults, pokes, &error))
        << error.toStdString();
    EXPECT_EQ(options.testPatternImages, c.images == Images::TestPattern);
    const QString name =
        c.generation == 1 ? QStringLiteral("voduz1")
                          : (c.options.contains(QStringLiteral("duna-2w-v2")) ? QStringLiteral("duna-2w-v2")
                                                                              : QStringLiteral("briov2"));
    EXPECT_EQ(profile.configuration, BrioProfiles::Find(c.generation, name, c.images)->configuration);
    EXPECT_EQ(profile.serial, 4242u);
  }
}

}  // namespace
