// The Brio families' setup and loop-maintenance commands: which dialog and
// which write a device type code gets (tables), and the whole command
// against the emulated devices: the dialog starts from the device's images,
// OK writes the edited images to the device's flash and reports the result
// before the device is reconnected, Cancel writes nothing.

#include <gtest/gtest.h>

#include <QObject>
#include <QTemporaryDir>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "app/brio_loop_maintenance.h"
#include "app/brio_setup_dispatch.h"
#include "app/modal_result.h"
#include "drivers/brio/brio_notify.h"
#include "drivers/device_type.h"
#include "measurement/brio_family.h"
#include "measurement/brio_ma_family.h"
#include "setup_brio/brio_setup_write_back.h"
#include "tests/app/emulated_adapter.h"
#include "tests/support/brio_emulator.h"
#include "tests/support/wait_for.h"

namespace {

using Routine = TBrioSetupWriteBack::TRoutine;
using SetupKind = TBrioSetupDispatch::TDialogKind;
using LoopKind = TBrioLoopMaintenance::TDialogKind;
using Bytes = std::vector<std::uint8_t>;

// Builds setup images whose calibration version sits little-endian in the first two bytes of the
// calibration image, the same place the write test's edit puts it back. For example, 2500 (0x09C4)
// gives Data[0] = 0xC4 and Data[1] = 0x09; every other field keeps its default.
TBrioSetupImages ImagesWith(std::uint16_t calibrationVersion, std::uint16_t featureWord,
                            bool duna2W2Mv2 = false) {
  TBrioSetupImages images;
  images.Calibration.Data[0] = static_cast<std::uint8_t>(calibrationVersion & 0xFF);
  images.Calibration.Data[1] = static_cast<std::uint8_t>(calibrationVersion >> 8);
  images.FeatureWord = featureWord;
  images.IsDuna2W2Mv2 = duna2W2Mv2;
  return images;
}

// Checks the three choices for a device type code side by side. The version and feature word only
// reach Choose; both DialogKindOf calls take the code alone. That is why codes 10 and 11 share the
// Kora setup dialog but get the Dazo4_20 loop dialog.
TEST(BrioSetupChoice, DialogAndWriteByDeviceTypeCode) {
  struct Case {
    std::uint8_t code;
    std::uint16_t version;
    std::uint16_t features;
    bool duna2W2Mv2;
    SetupKind dialog;
    LoopKind loop;
    Routine routine;
  };
  // Codes 0-2 and 12 get no dialog and no write. Code 5 with version 3000 and no layout bit still
  // opens its dialog but gets Routine::None, so nothing would be written.
  const Case cases[] = {
      {0, 1000, 0, false, SetupKind::None, LoopKind::None, Routine::None},
      {1, 1000, 0, false, SetupKind::None, LoopKind::None, Routine::None},
      {2, 1000, 0, false, SetupKind::None, LoopKind::None, Routine::None},
      {3, 0, 0, false, SetupKind::Brio, LoopKind::Brio, Routine::Configuration},
      {4, 5000, 0, false, SetupKind::Brio, LoopKind::Brio, Routine::Configuration},
      // 4-20 mA models: the calibration layout their dialog edits.
      {5, 1000, 0, false, SetupKind::Dazo4_20, LoopKind::Dazo4_20, Routine::ConfigurationAndCalibration},
      {6, 1999, 0, false, SetupKind::Dazo4_20, LoopKind::Dazo4_20, Routine::ConfigurationAndCalibration},
      {7, 2500, 0x1000, false, SetupKind::Dazo4_20, LoopKind::Dazo4_20, Routine::ConfigurationAndCalibration},
      {7, 10500, 0x1000, false, SetupKind::Dazo4_20, LoopKind::Dazo4_20,
       Routine::ConfigurationAndCalibration},
      {5, 2000, 0, false, SetupKind::Dazo4_20, LoopKind::Dazo4_20, Routine::ConfigurationAndNewCalibration},
      {6, 2999, 0x2000, false, SetupKind::Dazo4_20, LoopKind::Dazo4_20,
       Routine::ConfigurationAndNewCalibration},
      {7, 3000, 0x2000, false, SetupKind::Dazo4_20, LoopKind::Dazo4_20,
       Routine::ConfigurationAndNewCalibration},
      // The new-layout bit decides before the old firmware's default.
      {7, 1500, 0x2000, false, SetupKind::Dazo4_20, LoopKind::Dazo4_20,
       Routine::ConfigurationAndNewCalibration},
      {7, 1999, 0x3000, false, SetupKind::Dazo4_20, LoopKind::Dazo4_20,
       Routine::ConfigurationAndNewCalibration},
      {5, 3000, 0, false, SetupKind::Dazo4_20, LoopKind::Dazo4_20, Routine::None},
      {7, 65535, 0x0001, false, SetupKind::Dazo4_20, LoopKind::Dazo4_20, Routine::None},
      {8, 1018, 0x4081, false, SetupKind::Briov2, LoopKind::Briov2, Routine::Briov2Images},
      {9, 3000, 0x0480, false, SetupKind::Briov2, LoopKind::Briov2, Routine::Briov2Images},
      {10, 1000, 0x0800, false, SetupKind::Kora, LoopKind::Dazo4_20, Routine::KoraImages},
      {11, 1000, 0x8080, true, SetupKind::Kora, LoopKind::Dazo4_20,
       Routine::KoraConfigurationThenCalibration},
      {12, 1000, 0, false, SetupKind::None, LoopKind::None, Routine::None},
  };
  // SCOPED_TRACE tags any failure inside the loop with the case's code, version and feature word,
  // so a failing row can be found in the table.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "code " << int(c.code) << " version " << c.version << " features " << c.features);
    // Each case builds its own images from its version, feature word and Duna2W2Mv2 flag.
    EXPECT_EQ(TBrioSetupDispatch::DialogKindOf(c.code), c.dialog);
    EXPECT_EQ(TBrioLoopMaintenance::DialogKindOf(c.code), c.loop);
    EXPECT_EQ(TBrioSetupWriteBack::Choose(c.code, ImagesWith(c.version, c.features, c.duna2W2Mv2)),
              c.routine);
  }
  // ResultKey turns the write's success into the key that the write test later expects in its
  // "written" event.
  EXPECT_EQ(TBrioSetupWriteBack::ResultKey(true), QStringLiteral("OK!"));
  EXPECT_EQ(TBrioSetupWriteBack::ResultKey(false), QStringLiteral("Failed!"));
}

// A dialog whose commands and the command's registry: only the kinds set
// have a dialog.
TEST(BrioSetupChoice, OnlyDialogsThatExistAreOffered) {
  // Satisfies the dialog interface and nothing more. Only DialogFor is called on it here, so none
  // of its methods run.
  struct Stub : TBrioSetupDialog {
    void SetImages(const TBrioSetupImages&, const TBrioSetupContext&) override {}
    void ParamsToControls() override {}
    void btnDefaultClick() override {}
    void SelectFirstPage() override {}
    int ShowModal() override { return mrCancel; }
    TBrioSetupImages Images() const override { return {}; }
  } kora;
  TBrioSetupDispatch dispatch;
  // With nothing registered, every code from 0 to 12 gets nullptr. After only the Kora dialog is
  // set, exactly codes 10 and 11 return it, which matches the table above.
  for (std::uint8_t code = 0; code <= 12; ++code) EXPECT_EQ(dispatch.DialogFor(code), nullptr) << int(code);
  dispatch.SetDialog(SetupKind::Kora, &kora);
  for (std::uint8_t code = 0; code <= 12; ++code)
    EXPECT_EQ(dispatch.DialogFor(code), code == 10 || code == 11 ? &kora : nullptr) << int(code);
}

// A setup dialog driven by the test: it keeps what it was given and gives
// back its images with `edit` applied, closing with `result`.
class ScriptedSetupDialog : public TBrioSetupDialog {
 public:
  // Records what the dispatch handed over for later checks. It also starts `edited` from the same
  // images, so a dialog without `edit` gives back the device's images unchanged.
  void SetImages(const TBrioSetupImages& images, const TBrioSetupContext& context) override {
    given = images;
    context_ = context;
    edited = images;
  }
  // Counts decodes. With decodeThrows set it throws, and the undecodable-image test then expects
  // one btnDefaultClick and still one show.
  void ParamsToControls() override {
    ++decodes;
    if (decodeThrows) throw std::runtime_error("undecodable image");
  }
  void btnDefaultClick() override { ++defaults; }
  void SelectFirstPage() override { ++firstPage; }
  // The edit is applied only here, at show time. Images() afterwards returns the edited copy
  // whatever `result` is, so Cancel is told apart by the return value alone.
  int ShowModal() override {
    ++shows;
    if (edit) edit(edited);
    return result;
  }
  TBrioSetupImages Images() const override { return edited; }

  // given and context_ hold what SetImages received; edited is what Images() returns. The counters
  // let tests check how often each step ran.
  TBrioSetupImages given;
  TBrioSetupContext context_;
  TBrioSetupImages edited;
  std::function<void(TBrioSetupImages&)> edit;
  int result = mrOk;
  bool decodeThrows = false;
  int decodes = 0, defaults = 0, firstPage = 0, shows = 0;
};

// Writes seed + 7*i into byte i, wrapping modulo 256: seed 0x21 gives 0x21, 0x28, 0x2F and so on.
// A different seed per image makes each image recognisable when read back from flash.
template <std::size_t N>
void Fill(TBrioImage<N>& image, std::uint8_t seed) {
  for (std::size_t i = 0; i < N; ++i) image.Data[i] = static_cast<std::uint8_t>(seed + 7 * i);
}

template <std::size_t N>
Bytes Data(const TBrioImage<N>& image) {
  return Bytes(image.Data.begin(), image.Data.end());
}

using test_support::kDevicePort;

// Serves one emulated Brio on the shared test port and connects a family of the chosen generation
// to it.
class BrioSetupDevice : public ::testing::Test {
 protected:
  // The family is shut down and destroyed before the emulator stops. The loop test also calls this
  // between profiles, and gtest calls it again after the test.
  void TearDown() override {
    if (family_) family_->Shutdown(200, 2000);
    family_.reset();
    emulator_.Stop();
    qunsetenv("THERMASENTINEL_PORTS");
  }

  // Starts profile `name` and connects its family until every image was read.
  void Connect(int generation, const char* name, std::uint16_t calibrationVersion = 0) {
    // Starts the emulator with the test-pattern images.
    ASSERT_TRUE(emulator_.Start(generation, QString::fromLatin1(name), dir_.path(), kDevicePort,
                                test_support::WithTestPatternImages()));
    // A nonzero version overwrites the calibration word at 0x1080, little-endian, before the
    // family connects, so the images read back carry it. For example, 3000 (0x0BB8) is written as
    // B8 0B. Zero keeps the profile's word.
    if (calibrationVersion != 0) {
      const std::uint8_t word[2] = {static_cast<std::uint8_t>(calibrationVersion & 0xFF),
                                    static_cast<std::uint8_t>(calibrationVersion >> 8)};
      emulator_.Model().WriteMemory(0x1080, std::span<const std::uint8_t>(word, 2));
    }
    // The first-generation family needs the type code when it is built, so it comes from the
    // profile first.
    code_ = static_cast<std::uint8_t>(emulator_.Profile().deviceTypeCode);
    bool loaded = false;
    // Both branches chain the same three steps: port open leads to power on, device found leads to
    // reading the configuration, and all loaded sets the local flag. Generation 1 uses separate
    // callbacks; generation 2 uses one notify handler keyed by message.
    if (generation == 1) {
      family_ = std::make_unique<BrioFamily>(nullptr, code_);
      DeviceFamily& f = *family_;
      f.OnComOpen = [&f] { f.PowerOn({}); };
      f.OnConnect = [&f] { f.ReadConfiguration({}); };
      f.OnAllLoaded = [&] { loaded = true; };
    } else {
      family_ = std::make_unique<BrioMaFamily>(nullptr);
      DeviceFamily& f = *family_;
      f.OnBrioNotify = [&](std::uint16_t msg, std::uint32_t, std::int32_t) {
        if (msg == MsgBrioPortOpened) f.PowerOn({});
        if (msg == MsgBrioDeviceFound) f.ReadConfiguration({});
        if (msg == MsgBrioAllLoaded) loaded = true;
      };
    }
    family_->Open(kDevicePort, 0, 0, {});
    ASSERT_TRUE(test_support::WaitForEvents([&] { return loaded; }, 30000));
    ASSERT_TRUE(family_->Snapshot().ImagesLoaded);
    // Nothing of the connection reaches the test any more.
    family_->OnComOpen = family_->OnConnect = family_->OnAllLoaded = nullptr;
    family_->OnBrioNotify = nullptr;
  }

  // Reads the emulator's memory directly, without going through the family.
  Bytes Flash(std::uint16_t address, std::size_t length) const {
    return emulator_.Model().ReadMemory(address, length);
  }

  // Runs the setup command with `dialog` until it finished.
  void RunSetup(ScriptedSetupDialog& dialog) {
    // Registers the dialog under the kind for the connected code, so the dispatch finds it for
    // code_. The context sets no DeviceType, yet the write test expects code_ there, so Run fills
    // it in.
    dispatch_.SetDialog(TBrioSetupDispatch::DialogKindOf(code_), &dialog);
    TBrioSetupContext context;
    context.DeviceName = QStringLiteral("Device");
    context.RangeHigh = 1600.0f;
    TBrioSetupDispatch::THooks hooks;
    // Each hook appends to events_ in call order; the write test compares that exact sequence.
    hooks.Written = [this](const QString& key) {
      events_.push_back(QStringLiteral("written ") + key);
      reconnectPending_ = true;
    };
    // The question the window would ask, in English; the images are only kept.
    hooks.OfferKept = [this](const TBrioSetupDispatch::TKeptImages& kept) {
      offers_.push_back(TBrioSetupDispatch::KeptImagesQuestion(
          kept, [](const QString&, const QString& english) { return english; }));
      return false;
    };
    hooks.Reconnect = [this] { events_.push_back(QStringLiteral("reconnect")); };
    // Sets finished_, which the wait below polls for up to 60 s.
    hooks.Finished = [this](bool accepted) {
      events_.push_back(accepted ? QStringLiteral("finished OK") : QStringLiteral("finished"));
      finished_ = true;
    };
    // Run returns false when nothing starts; here it must start. The hooks are moved in because
    // the fixture no longer needs them.
    ASSERT_TRUE(dispatch_.Run(code_, *family_, context, &owner_, std::move(hooks)));
    ASSERT_TRUE(test_support::WaitForEvents([&] { return finished_; }, 60000));
  }

  QTemporaryDir dir_;
  test_support::BrioEmulator emulator_;
  std::unique_ptr<DeviceFamily> family_;
  std::uint8_t code_ = 0;
  QObject owner_;
  TBrioSetupDispatch dispatch_;
  QStringList events_;
  QStringList offers_;
  bool finished_ = false;
  bool reconnectPending_ = false;
};

// One model line: what OK writes into the device's flash.
struct WriteCase {
  // The instantiation's name generator uses this field as the test name suffix.
  const char* name;
  int generation;
  const char* profile;
  std::uint16_t calibrationVersion;                    // 0: the profile's
  bool config, calibration, newCalibration, extended;  // which edits reach the flash
  bool zeroBytes40;                                    // the writer clears configuration bytes 40 and 41
  const char* result;
  // After a failed write: a text the question about the kept images holds.
  const char* keptSays = nullptr;
};

// Runs the device fixture once for each WriteCase.
class BrioSetupWrites : public BrioSetupDevice, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(BrioSetupWrites, OkWritesTheEditedImagesReportsAndReconnects) {
  const WriteCase& c = GetParam();
  // A calibrationVersion of 0 keeps the profile's word; any other value overrides it.
  Connect(c.generation, c.profile, c.calibrationVersion);
  // An ASSERT failing inside Connect returns only from Connect, so the test has to stop here
  // itself.
  if (HasFatalFailure()) return;
  // Snapshots the three flash regions the write may touch: configuration at 0x1000 and calibration
  // at 0x1080 (128 bytes each), and extended at 0xC000 (256 bytes). The erase and program counters
  // show whether flash was touched at all.
  const Bytes configBefore = Flash(0x1000, 128);
  const Bytes calibrationBefore = Flash(0x1080, 128);
  const Bytes extendedBefore = Flash(0xC000, 256);
  const std::uint64_t erasedBefore = emulator_.Model().ErasedSegments();
  const std::uint64_t programmedBefore = emulator_.Model().ProgrammedBytes();

  ScriptedSetupDialog dialog;
  // Every byte edited but the calibration version, which names the layout.
  dialog.edit = [](TBrioSetupImages& images) {
    // Fill overwrites the first two calibration bytes, so the version is read first and put back
    // afterwards.
    const std::uint16_t version = images.CalibrationVersion();
    Fill(images.Config, 0x21);
    Fill(images.Calibration, 0x43);
    Fill(images.NewCalibration, 0x65);
    Fill(images.Extended, 0x87);
    images.Calibration.Data[0] = static_cast<std::uint8_t>(version & 0xFF);
    images.Calibration.Data[1] = static_cast<std::uint8_t>(version >> 8);
  };
  RunSetup(dialog);

  // The dialog started from the device's own images.
  EXPECT_EQ(Data(dialog.given.Config), configBefore);
  EXPECT_EQ(Data(dialog.given.Calibration), calibrationBefore);
  EXPECT_EQ(dialog.context_.DeviceType, code_);
  EXPECT_EQ(dialog.shows, 1);
  EXPECT_EQ(dialog.firstPage, 1);
  EXPECT_EQ(dialog.defaults, 0);
  if (c.extended) {
    EXPECT_EQ(Data(dialog.given.Extended), extendedBefore);
  }

  // Builds the expected configuration: the edited one if the case writes it, otherwise the bytes
  // from before. Cases with zeroBytes40 expect bytes 40 and 41 cleared.
  Bytes config = c.config ? Data(dialog.edited.Config) : configBefore;
  if (c.config && c.zeroBytes40) config[40] = config[41] = 0;
  EXPECT_EQ(Flash(0x1000, 128), config);
  // Old and new calibration layouts land in the same 128 bytes at 0x1080. For example,
  // FourToTwentyNewLayout expects the NewCalibration fill there, not the Calibration fill.
  const Bytes calibration = c.calibration      ? Data(dialog.edited.Calibration)
                            : c.newCalibration ? Data(dialog.edited.NewCalibration)
                                               : calibrationBefore;
  EXPECT_EQ(Flash(0x1080, 128), calibration);
  EXPECT_EQ(Flash(0xC000, 256), c.extended ? Data(dialog.edited.Extended) : extendedBefore);
  // The result is shown before the pause, then the device is reconnected.
  EXPECT_EQ(events_, (QStringList{QStringLiteral("written ") + QString::fromLatin1(c.result),
                                  QStringLiteral("reconnect"), QStringLiteral("finished OK")}));
  // A case that writes any region must raise both counters. A case that writes nothing must leave
  // both exactly where they were.
  const bool touched = c.config || c.calibration || c.newCalibration || c.extended;
  EXPECT_EQ(emulator_.Model().ErasedSegments() > erasedBefore, touched);
  EXPECT_EQ(emulator_.Model().ProgrammedBytes() > programmedBefore, touched);
  // A failed write keeps the edited images and says what became of them.
  if (c.keptSays == nullptr) {
    EXPECT_TRUE(offers_.isEmpty());
    EXPECT_EQ(dispatch_.KeptImages(), nullptr);
    return;
  }
  // Exactly one offer is expected, and its English text must hold keptSays.
  ASSERT_EQ(offers_.size(), 1);
  EXPECT_TRUE(offers_[0].contains(QString::fromLatin1(c.keptSays))) << offers_[0].toStdString();
  const TBrioSetupDispatch::TKeptImages* kept = dispatch_.KeptImages();
  ASSERT_NE(kept, nullptr);
  // NothingWritten holds exactly when no region was touched. The kept configuration always equals
  // the edited one.
  EXPECT_EQ(kept->NothingWritten, !touched);
  EXPECT_EQ(Data(kept->Images.Config), Data(dialog.edited.Config));
  if (!touched) {
    EXPECT_TRUE(kept->NotWritten.isEmpty());
    // Nothing is said to be "not written" in part: nothing was.
    EXPECT_FALSE(offers_[0].contains(QStringLiteral("configuration (0x1000)")));
  }
}

// Briov2 alone writes the extended image; the Kora cases never clear bytes 40 and 41; the failing
// cases write no region.
INSTANTIATE_TEST_SUITE_P(
    Models, BrioSetupWrites,
    ::testing::Values(
        WriteCase{"FirstGeneration", 1, "voduz1", 0, true, false, false, false, false, "OK!"},
        WriteCase{"FourToTwentyOldLayout", 2, "brio-2w", 0, true, true, false, false, true, "OK!"},
        WriteCase{"FourToTwentyNewLayout", 2, "brio-2w", 2500, true, false, true, false, true, "OK!"},
        // A calibration layout the dialog does not know (a version from 3000
        // up without the layout bits 0x1000 / 0x2000, which a code 7 device
        // always has one of): nothing is written, which is no success, and
        // the user is told plainly that nothing was written.
        WriteCase{"FourToTwentyUnknownLayout", 2, "duna-2w-v1", 3000, false, false, false, false, false,
                  "Failed!", "Nothing was written to the device"},
        WriteCase{"FourToTwentyUnknownLayoutCode5", 2, "brio-2w", 3000, false, false, false, false, false,
                  "Failed!", "calibration version 3000"},
        WriteCase{"FourToTwentyUnknownLayoutProfile", 2, "brio-2w-unknown-layout", 0, false, false, false,
                  false, false, "Failed!", "Nothing was written to the device"},
        WriteCase{"FourToTwentyErasedCalibration", 2, "duna-2w-v1-hires", 0xFFFF, false, false, false, false,
                  false, "Failed!", "calibration version 65535"},
        WriteCase{"FourToTwentyNewLayoutByFeature", 2, "fenn-2w-new-layout", 0, true, false, true, false,
                  true, "OK!"},
        WriteCase{"FennOldLayoutByFeature", 2, "fenn-2w-hires", 0, true, true, false, false, true, "OK!"},
        WriteCase{"Briov2", 2, "briov2", 0, true, true, false, true, false, "OK!"},
        WriteCase{"KoraOldLayout", 2, "duna-2w-v2", 0, true, true, false, false, false, "OK!"},
        WriteCase{"KoraNewLayout", 2, "duna-2w2m-v2", 0, true, false, true, false, false, "OK!"},
        WriteCase{"KoraOldLayoutHires", 2, "duna-2w-v2-hires", 0, true, true, false, false, false, "OK!"},
        WriteCase{"KoraNewLayoutHires", 2, "duna-2w2m-v2-hires", 0, true, false, true, false, false, "OK!"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// Cancel leaves the device's flash as it was and does not reconnect.
TEST_F(BrioSetupDevice, CancelWritesNothing) {
  // Uses a profile with an extended image so that region can be checked too. With mrCancel the
  // only event is "finished": no write result and no reconnect.
  Connect(2, "briov2");
  if (HasFatalFailure()) return;
  const Bytes flash = Flash(0x1000, 256);
  const Bytes extended = Flash(0xC000, 256);
  ScriptedSetupDialog dialog;
  dialog.edit = [](TBrioSetupImages& images) { Fill(images.Config, 0x11); };
  dialog.result = mrCancel;
  RunSetup(dialog);
  EXPECT_EQ(events_, QStringList{QStringLiteral("finished")});
  EXPECT_EQ(Flash(0x1000, 256), flash);
  EXPECT_EQ(Flash(0xC000, 256), extended);
}

// Images the dialog cannot decode give its defaults; the dialog is still
// shown.
TEST_F(BrioSetupDevice, UndecodableImagesFallBackToTheDefaults) {
  // The dialog's decode throws; the dispatch still calls the defaults once and shows the dialog
  // once. Cancel then leaves the flash as it was.
  Connect(1, "dunav1");
  if (HasFatalFailure()) return;
  const Bytes flash = Flash(0x1000, 128);
  ScriptedSetupDialog dialog;
  dialog.decodeThrows = true;
  dialog.result = mrCancel;
  RunSetup(dialog);
  EXPECT_EQ(dialog.decodes, 1);
  EXPECT_EQ(dialog.defaults, 1);
  EXPECT_EQ(dialog.shows, 1);
  EXPECT_EQ(Flash(0x1000, 128), flash);
}

// A family of the other generation, or a code without a dialog: nothing
// starts.
TEST_F(BrioSetupDevice, NothingStartsWithoutDialogOrFittingFamily) {
  // The same hooks are copied into three Run calls. The first fails because no dialog is
  // registered. The second fails because a Briov2 code does not fit the first-generation family.
  // The third fails because Argo has no dialog kind.
  Connect(1, "voduz1");
  if (HasFatalFailure()) return;
  ScriptedSetupDialog dialog;
  TBrioSetupDispatch::THooks hooks;
  hooks.Finished = [&](bool) { finished_ = true; };
  EXPECT_FALSE(dispatch_.Run(code_, *family_, {}, &owner_, hooks));
  dispatch_.SetDialog(SetupKind::Briov2, &dialog);
  dispatch_.SetDialog(SetupKind::Brio, &dialog);
  EXPECT_FALSE(dispatch_.Run(DeviceType::Briov2, *family_, {}, &owner_, hooks));
  EXPECT_FALSE(dispatch_.Run(DeviceType::Argo, *family_, {}, &owner_, hooks));
  // A predicate that is never true just pumps events for 100 ms, so a late Finished or show would
  // be caught.
  test_support::WaitForEvents([] { return false; }, 100);
  EXPECT_FALSE(finished_);
  EXPECT_EQ(dialog.shows, 0);
}

// A loop-maintenance dialog driven by the test: it looks at the device
// while it is shown.
class ProbingLoopDialog : public TBrioLoopMaintenanceDialog {
 public:
  // Records each device it is given. The tests expect the family while shown and then nullptr.
  void SetDevice(DeviceFamily* family) override { devices.push_back(family); }
  // probe runs while the dialog counts as shown, before it returns OK.
  int ShowModal() override {
    if (probe) probe();
    return mrOk;
  }
  std::vector<DeviceFamily*> devices;
  std::function<void()> probe;
};

TEST_F(BrioSetupDevice, FirstGenerationLoopMaintenanceEntersAndPowersOnAgain) {
  Connect(1, "voduz1");
  if (HasFatalFailure()) return;
  TBrioLoopMaintenance loop;
  ProbingLoopDialog dialog;
  Bytes modeWhileShown;
  // Reads flash byte 0x0261 at show time. It must equal 0x90 then, and differ from it after the
  // device is powered on again.
  dialog.probe = [&] { modeWhileShown = Flash(0x0261, 1); };
  loop.SetDialog(LoopKind::Brio, &dialog);
  bool finished = false;
  ASSERT_TRUE(loop.Run(code_, *family_, &owner_, [&] { finished = true; }));
  ASSERT_TRUE(test_support::WaitForEvents([&] { return finished; }, 30000));
  EXPECT_EQ(modeWhileShown, Bytes{0x90});
  EXPECT_EQ(dialog.devices, (std::vector<DeviceFamily*>{family_.get(), nullptr}));
  // Powered on into normal operation: the device runs its firmware and
  // left the loop mode.
  EXPECT_EQ(emulator_.Model().CurrentMode(), BrioDeviceModel::Mode::Application);
  EXPECT_NE(Flash(0x0261, 1), Bytes{0x90});
}

// Briov2 sends one SetLoopOutput while its dialog is shown; duna-2w-v2 sends none.
TEST_F(BrioSetupDevice, SecondGenerationLoopMaintenanceStepsByModel) {
  struct Case {
    const char* profile;
    bool loopCommand;
  };
  for (const Case& c : {Case{"briov2", true}, Case{"duna-2w-v2", false}}) {
    SCOPED_TRACE(c.profile);
    Connect(2, c.profile);
    if (HasFatalFailure()) return;
    // Clears the log after connecting, so only requests made by loop maintenance are counted.
    emulator_.Model().ClearRequests();
    TBrioLoopMaintenance loop;
    ProbingLoopDialog dialog;
    // Starts at -1, so a dialog that is never shown fails the comparison.
    int loopRequestsWhileShown = -1;
    dialog.probe = [&] {
      loopRequestsWhileShown = 0;
      for (const BrioRequestRecord& r : emulator_.Model().Requests())
        if (r.name == QStringLiteral("SetLoopOutput")) ++loopRequestsWhileShown;
    };
    loop.SetDialog(TBrioLoopMaintenance::DialogKindOf(code_), &dialog);
    bool finished = false;
    ASSERT_TRUE(loop.Run(code_, *family_, &owner_, [&] { finished = true; }));
    ASSERT_TRUE(test_support::WaitForEvents([&] { return finished; }, 30000));
    EXPECT_EQ(loopRequestsWhileShown, c.loopCommand ? 1 : 0);
    EXPECT_EQ(emulator_.Model().CurrentMode(), BrioDeviceModel::Mode::Application);
    // Tears down between profiles, so the next Connect starts a fresh emulator and family on the
    // same port.
    TearDown();
  }
}

}  // namespace
