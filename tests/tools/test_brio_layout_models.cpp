// The second-generation emulator as the Kora models (codes 10, 11) and the
// 4-20 mA models (codes 5-7) by calibration layout and resolution: what the
// profiles hold and what the driver makes of them over a fake line, the
// emissivity switches turned and their read failed while the device runs,
// and the flash the loader wrote as the device shows it afterwards.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "drivers/brio/pyreon_brio_ma.h"
#include "test_brio_fixture.h"
#include "tests/support/brio_emulator.h"
#include "tests/support/wait_for.h"
#include "tools/devsim/brio_gen2_model.h"
#include "tools/devsim/brio_wire.h"
#include "tools/devsim/model_registry.h"

namespace {

using namespace BrioTest;
using namespace BrioWire;

// A driver connected to an emulated device as the program connects it:
// handshake, identification, every image read.
class DriverOnEmulator {
 public:
  bool Start(const BrioProfile& profile, BrioOptions options = {}) {
    if (!dir_.isValid() || !emulator_.Start(profile, dir_.path(), 9, options)) return false;
    driver_ = std::make_unique<TpyreonBrio_mA>();
    driver_->SetComPort(9);
    return Connect();
  }
  bool Connect() {
    if (!driver_->PortOpen() && !driver_->OpenPort()) return false;
    if (!driver_->PowerOnHandshake(true)) return false;
    driver_->Identify();
    driver_->ReadAllImages();
    return driver_->ConfigImage(1).Loaded && driver_->CalibrationImage(1).Loaded &&
           driver_->VectorImage().Loaded;
  }
  ~DriverOnEmulator() {
    if (driver_) driver_->ClosePort();
    driver_.reset();
    emulator_.Stop();
    qunsetenv("THERMASENTINEL_PORTS");
  }
  TpyreonBrio_mA& Driver() { return *driver_; }
  BrioGen2Model& Model() { return *emulator_.Gen2(); }

 private:
  QTemporaryDir dir_;
  test_support::BrioEmulator emulator_;
  std::unique_ptr<TpyreonBrio_mA> driver_;
};

struct LayoutCase {
  const char* profile;
  int code;
  std::uint16_t version;     // calibration word 0
  std::uint16_t layoutBits;  // feature bits 0x1000 / 0x2000 / 0x8000 set
  std::int16_t deviceIdOld;  // "GeraetKennung" at calibration offset 88
  int deviceIdNew;           // ... at offset 28 (-1: not checked, old layout)
  bool hundredths;
};

const LayoutCase kLayouts[] = {
    {"duna-2w-v2", 10, 1000, 0, 0, -1, false},
    {"duna-2w-v2-hires", 10, 1000, 0, 1500, -1, true},
    {"duna-2w2m-v2", 11, 1000, Feature::Duna2W2Mv2, 0, -1, false},
    {"duna-2w2m-v2-hires", 11, 1000, Feature::Duna2W2Mv2, 1500, 1500, true},
    {"brio-2w", 5, 1000, 0, 0, -1, false},
    {"brio-2w-new-layout", 5, 2500, 0, 0, 0, false},
    {"brio-2w-unknown-layout", 5, 3000, 0, 0, -1, false},
    {"duna-2w-v1-hires", 6, 1000, 0, 1500, -1, true},
    {"fenn-2w", 7, 1000, Feature::Fenn2W, 0, -1, false},
    {"fenn-2w-new-layout", 7, 3000, Feature::Fenn2WAlt, 0, 0, false},
};

// What each profile holds, and what the driver reads from it: the model
// line, the calibration version and layout bits, the device identifier in
// the layout's place, and temperatures (the range of "E" and a value read)
// in hundredths exactly where the identifier says so. Both calibration
// layouts of the driver hold the same 128 bytes.
TEST(BrioLayoutModels, ProfilesAsTheDriverReadsThem) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.profile);
    const auto p = BrioProfiles::Find(2, QString::fromLatin1(c.profile), BrioProfiles::Images::TestPattern);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->deviceTypeCode, c.code);
    EXPECT_EQ(WordAt(p->calibration, kCalibrationVersion), c.version);
    EXPECT_EQ(p->featureWord & (Feature::Fenn2W | Feature::Fenn2WAlt | Feature::Duna2W2Mv2), c.layoutBits);
    EXPECT_EQ(std::int16_t(WordAt(p->calibration, kDeviceIdOldLayout)), c.deviceIdOld);
    if (c.deviceIdNew >= 0) {
      EXPECT_EQ(WordAt(p->calibration, kDeviceIdNewLayout), c.deviceIdNew);
    }

    DriverOnEmulator d;
    ASSERT_TRUE(d.Start(*p));
    TpyreonBrio_mA& driver = d.Driver();
    EXPECT_EQ(driver.FeatureWord(), p->featureWord);
    EXPECT_EQ(driver.IsDuna2W2Mv2(), c.code == 11);
    EXPECT_EQ(driver.IsFenn2W(), c.code == 7);
    EXPECT_EQ(driver.IsHighResolution(), c.hundredths);
    EXPECT_EQ(d.Model().HighResolution(), c.hundredths);
    EXPECT_FLOAT_EQ(driver.RangeLow(), float(p->rangeLow));
    EXPECT_FLOAT_EQ(driver.RangeHigh(), float(p->rangeHigh));
    EXPECT_FLOAT_EQ(driver.ReadTargetTemperature(), float(p->live.target));
    const auto& old = driver.CalibrationImage(1).Data;
    EXPECT_TRUE(std::equal(old.begin(), old.end(), p->calibration.begin()));
    const auto& fresh = driver.NewCalibrationImage().Data;
    EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), p->calibration.begin()));
  }
}

// The emissivity switches of a Fenn 2W as the setup dialog reads them every
// half second: turned by the test while the device runs, read by the driver
// with one reply byte, and a read made to fail on command, which the driver
// tries three times before it gives -1; each 0x11 is in the log with its time.
TEST(BrioLayoutModels, EmissivitySwitchesTurnedAndFailedWhileRunning) {
  DriverOnEmulator d;
  ASSERT_TRUE(d.Start(*BrioProfiles::Find(2, QStringLiteral("fenn-2w"), BrioProfiles::Images::TestPattern)));
  TpyreonBrio_mA& driver = d.Driver();
  BrioGen2Model& model = d.Model();
  struct Step {
    std::uint8_t switches;
    bool fail;
    int read;  // what the driver gives
  };
  const Step steps[] = {
      {0x03, false, 0x03}, {0x95, false, std::int8_t(0x95)},
      {0x05, false, 0x05}, {0x05, true, -1},
      {0x00, true, -1},    {0x00, false, 0x00},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "switches " << int(s.switches) << " fail " << s.fail);
    model.SetEmissivitySwitches(s.switches);
    model.SetSwitchReadsFail(s.fail);
    EXPECT_EQ(model.EmissivitySwitches(), s.switches);
    EXPECT_EQ(model.SwitchReadsFail(), s.fail);
    model.ClearRequests();
    const auto before = DeviceModel::Clock::now();
    EXPECT_EQ(driver.ReadEmissivitySwitches(), s.read);
    const auto after = DeviceModel::Clock::now();
    // The device answers two bytes (the switches, then the low byte of
    // channel 7); the driver takes the first. The dialog reads every half
    // second, long after the second byte came and before its next request
    // clears it: so does the test.
    if (!s.fail) {
      EXPECT_TRUE(test_support::WaitFor([&] { return driver.InputCount() == 1; }));
    }
    const std::vector<BrioRequestRecord> reads = model.SwitchRequests();
    // One exchange when answered; three exchanges (each tried twice) when not.
    ASSERT_EQ(reads.size(), s.fail ? 6u : 1u);
    for (std::size_t i = 0; i < reads.size(); ++i) {
      EXPECT_EQ(reads[i].bytes, Bytes{0x11});
      EXPECT_EQ(reads[i].outcome, s.fail ? BrioRequestOutcome::NotAnswered : BrioRequestOutcome::Answered);
      EXPECT_TRUE(reads[i].reply.empty() == s.fail);
      EXPECT_GE(reads[i].time, before);
      EXPECT_LE(reads[i].time, after);
      // A try that got no answer waited out its time-out before the next.
      if (i > 0) {
        EXPECT_GE(reads[i].time - reads[i - 1].time, std::chrono::milliseconds(40));
      }
    }
  }
  // The switches are live values: a restart keeps them, and the two-byte
  // read of channel 7 gives them as its high byte.
  model.SetEmissivitySwitches(0x42);
  ASSERT_TRUE(d.Connect());
  EXPECT_EQ(int(driver.ReadChannel7()) >> 8, 0x42);
}

// The images the Kora and 4-20 mA writers program, as the device's flash
// shows them after the loader wrote them and as the driver reads them back
// after the restart (both calibration layouts from the one block).
TEST(BrioLayoutModels, FlashAfterTheLoaderWrites) {
  enum class Write { KoraImages, KoraConfigurationThenCalibration, OldCalibration, NewCalibration };
  struct Case {
    const char* profile;
    Write write;
    bool zeroBytes40;
  };
  const Case cases[] = {
      {"duna-2w-v2-hires", Write::KoraImages, false},
      {"duna-2w2m-v2-hires", Write::KoraConfigurationThenCalibration, false},
      {"brio-2w", Write::OldCalibration, true},
      {"fenn-2w-new-layout", Write::NewCalibration, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    DriverOnEmulator d;
    ASSERT_TRUE(
        d.Start(*BrioProfiles::Find(2, QString::fromLatin1(c.profile), BrioProfiles::Images::TestPattern)));
    TpyreonBrio_mA& driver = d.Driver();
    BrioConfigImage config = driver.ConfigImage(2);
    BrioCalibrationImage calibration = c.write == Write::OldCalibration || c.write == Write::KoraImages
                                           ? driver.CalibrationImage(1)
                                           : driver.NewCalibrationImage();
    for (std::size_t i = 0; i < 128; ++i) {
      config.Data[i] = std::uint8_t(0x5A ^ i);
      if (i >= 6) calibration.Data[i] = std::uint8_t(0xC3 ^ (3 * i));  // version and serial kept
    }
    bool written = false;
    switch (c.write) {
      case Write::KoraImages:
        written = driver.WriteKoraImages(config, calibration);
        break;
      case Write::KoraConfigurationThenCalibration:
        written = driver.WriteKoraConfiguration(config) && driver.WriteCalibrationImage(calibration);
        break;
      case Write::OldCalibration:
        written = driver.WriteConfigurationAndCalibration(config, calibration);
        break;
      case Write::NewCalibration:
        written = driver.WriteConfigurationAndNewCalibration(config, calibration);
        break;
    }
    ASSERT_TRUE(written);
    Bytes expectedConfig(config.Data.begin(), config.Data.end());
    if (c.zeroBytes40) expectedConfig[40] = expectedConfig[41] = 0;
    const Bytes expectedCalibration(calibration.Data.begin(), calibration.Data.end());
    EXPECT_EQ(d.Model().Configuration(), expectedConfig);
    EXPECT_EQ(d.Model().Calibration(), expectedCalibration);
    ASSERT_TRUE(d.Connect());
    EXPECT_EQ(Bytes(driver.ConfigImage(1).Data.begin(), driver.ConfigImage(1).Data.end()), expectedConfig);
    EXPECT_EQ(Bytes(driver.CalibrationImage(1).Data.begin(), driver.CalibrationImage(1).Data.end()),
              expectedCalibration);
    EXPECT_EQ(Bytes(driver.NewCalibrationImage().Data.begin(), driver.NewCalibrationImage().Data.end()),
              expectedCalibration);
  }
}

// The command line of the emulator program: the calibration version, the
// switches and a failing switch read; the second generation's options only.
TEST(BrioLayoutModels, CommandLineOptions) {
  RegisterBrioGen1Model();
  RegisterBrioGen2Model();
  QString error;
  auto m = ModelRegistry::Create(
      QStringLiteral("brio2"),
      {QStringLiteral("--profile=duna-2w2m-v2-hires"), QStringLiteral("--cal-version"),
       QStringLiteral("2500"), QStringLiteral("--switches=0x95"), QStringLiteral("--fail-switches")},
      &error);
  ASSERT_TRUE(m) << error.toStdString();
  auto* g2 = dynamic_cast<BrioGen2Model*>(m.get());
  ASSERT_NE(g2, nullptr);
  EXPECT_EQ(WordAt(g2->Calibration(), kCalibrationVersion), 2500);
  EXPECT_EQ(WordAt(g2->Calibration(), kDeviceIdNewLayout), 1500);
  EXPECT_EQ(g2->EmissivitySwitches(), 0x95);
  EXPECT_TRUE(g2->SwitchReadsFail());

  Bench<BrioGen2Model> d(g2->Profile(), g2->Options());
  d.PowerOn();
  EXPECT_TRUE(d.AskAndWait({0x11}, 5ms).empty());
  d.model.SetSwitchReadsFail(false);
  EXPECT_EQ(d.AskAndWait({0x11}, 5ms), (Bytes{0x95, 0x21}));
  EXPECT_EQ(d.model.SwitchRequests().size(), 2u);

  struct Bad {
    const char* model;
    const char* option;
  };
  for (const Bad& b :
       {Bad{"brio2", "--switches=256"}, Bad{"brio2", "--cal-version=-1"}, Bad{"brio", "--switches=3"},
        Bad{"brio", "--fail-switches"}, Bad{"brio", "--cal-version=1000"}}) {
    SCOPED_TRACE(std::string(b.model) + " " + b.option);
    error.clear();
    EXPECT_FALSE(
        ModelRegistry::Create(QString::fromLatin1(b.model), {QString::fromLatin1(b.option)}, &error));
    EXPECT_FALSE(error.isEmpty());
  }
}

}  // namespace
