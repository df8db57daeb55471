// The Briov2 setup command end to end, against the emulated second-
// generation device served over RFC 2217 (which carries the DTR supply and
// the loader's parity): the window's own dialog opens on the device's
// configuration, extended and calibration images; OK writes all three back
// through the loader (unchanged images byte for byte, an edited emissivity
// into flash bytes 0-1, edits on every page into exactly their bits while
// the window keeps answering), reports "OK!", disconnects and scans again;
// Cancel sends nothing; a device that vanishes during the write is reported
// as failed and the edited images are kept; the burst channel codes follow
// the device's extended identity.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/scan_device_dlg.h"
#include "app/therma_sentinel_form.h"
#include "drivers/device_type.h"
#include "setup_brio/briov2_device_setup_dlg.h"
#include "tests/app/briov2_device_images.h"
#include "tests/app/emulated_adapter.h"
#include "tests/app/main_window_waits.h"
#include "tests/support/brio_emulator.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/program_home.h"
#include "tests/support/setup_dialog_input.h"
#include "tests/support/shown_texts.h"
#include "tests/support/stall_limit.h"
#include "tests/support/stall_probe.h"
#include "tests/support/wait_for.h"
#include "tools/devsim/brio_wire.h"
#include "ui/d_spin_edit.h"
#include "ui/panel_status_bar.h"

namespace {

using test_support::WaitCommandOver;
using test_support::WaitConnected;

using test_support::EventPump;
using test_support::WaitForEvents;
using Bytes = std::vector<std::uint8_t>;

using test_support::kDevicePort;
constexpr std::uint16_t kExtendedIdentity = 0x0080;

using briov2_test::PutWord;
using briov2_test::SeedNormalImages;
using briov2_test::T;

class MainWindowBriov2SetupTest : public ::testing::Test {
 protected:
  void TearDown() override {
    form_.reset();
    emulator_.Stop();
  }

  // The Briov2 emulator with the normal images; `features` replaces its
  // feature word when set.
  void Prepare(std::optional<std::uint16_t> features = {}) {
    ASSERT_TRUE(home_.IsValid());
    BrioProfile profile = *BrioProfiles::Find(2, QStringLiteral("briov2"), BrioProfiles::Images::TestPattern);
    if (features) profile.featureWord = *features;
    SeedNormalImages(profile);
    ASSERT_EQ(profile.serial, 1080004u);
    config_ = Bytes(profile.configuration.begin(), profile.configuration.end());
    extended_ = Bytes(profile.mainSegment.begin(), profile.mainSegment.begin() + 256);
    calibration_ = Bytes(profile.calibration.begin(), profile.calibration.end());
    ASSERT_TRUE(emulator_.Start(profile, dir_.path(), kDevicePort, {},
                                test_support::BrioEmulator::Transport::Rfc2217));
    QFile f(home_.SettingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[COM]\r\nCOM=" + QByteArray::number(kDevicePort) +
            "\r\nDeviceType=8\r\nBrio_Serial=1080004\r\n[Options]\r\nAutoScan=1\r\nAutoStart=0\r\n"
            "AskForSaving=0\r\n");
  }

  TThermaSentinelForm& Start(const QStringList& parameters = {}) {
    form_ = std::make_unique<TThermaSentinelForm>(QStringList{QStringLiteral("ThermaSentinel")} + parameters);
    form_->ScanDeviceDlg->Scanner().ListAdapters = [] {
      return QList<TUsbAdapter>{{kDevicePort, 0x10C4, 0x80C4}};
    };
    form_->show();
    dlg_ = form_->Briov2DeviceSetupDLg;
    dlg_->ShowMessage = [this](const QString& text) { messages_.push_back(text); };
    dlg_->AskYesNo = [this](const QString& text) {
      questions_.push_back(text);
      return false;
    };
    return *form_;
  }

  // Types into a field of the dialog and leaves it for the OK button.
  void Type(QLineEdit* edit, const QString& text) {
    test_support::TypeAndLeave(dlg_->pControl, edit, text, dlg_->btnOK);
  }

  // Chooses an item of a list as the user does (its page in front, the
  // list focused, the item chosen) and leaves it for the OK button.
  void Choose(QComboBox* list, int item) {
    test_support::ShowPageOf(dlg_->pControl, list);
    list->setFocus(Qt::TabFocusReason);
    test_support::WaitForEvents([&] { return list->hasFocus(); }, 2000);
    list->setCurrentIndex(item);
    Q_EMIT list->activated(item);
    dlg_->btnOK->setFocus(Qt::TabFocusReason);
    test_support::WaitForEvents([&] { return dlg_->btnOK->hasFocus(); }, 2000);
  }

  // Clicks a check box on its page.
  void Click(QCheckBox* box) {
    test_support::ShowPageOf(dlg_->pControl, box);
    box->click();
  }

  test_support::ProgramHome home_;
  QTemporaryDir dir_;
  test_support::BrioEmulator emulator_;
  std::unique_ptr<TThermaSentinelForm> form_;
  TBriov2DeviceSetupDLg* dlg_ = nullptr;
  Bytes config_, extended_, calibration_;
  std::vector<QString> messages_;
  std::vector<QString> questions_;
};

// What the dialog shows of the device, and what OK programs: the images
// as they were, but for what the user typed.
struct EmissivityEditCase {
  const char* name;
  const char* emissivity;  // typed into eEmiss; null: nothing edited
  std::uint16_t expectedWord0;
};
void PrintTo(const EmissivityEditCase& c, std::ostream* os) { *os << c.name; }

class MainWindowBriov2SetupOk : public MainWindowBriov2SetupTest,
                                public ::testing::WithParamInterface<EmissivityEditCase> {};

TEST_P(MainWindowBriov2SetupOk, OkProgramsTheImagesAndScansAgain) {
  const EmissivityEditCase& c = GetParam();
  Prepare();
  TThermaSentinelForm& f = Start();
  ASSERT_TRUE(WaitConnected(f)) << int(f.State());
  ASSERT_EQ(f.DeviceTypeCode(), DeviceType::Briov2);
  // The serial number is not the configuration's first bytes (the emissivity).
  EXPECT_EQ(f.Family()->Snapshot().SerialNumber, 1080004);
  ASSERT_TRUE(f.mDeviceSetup->isEnabled());
  EXPECT_EQ(dlg_->FLng, f.LIS());
  // The slope diagrams' settings go with the images.
  const TSlopeRaster rasters{25, 4};
  ASSERT_TRUE(f.Config()->WriteSlopeRaster(rasters));
  ASSERT_TRUE(f.Config()->WriteAdjustColor(0x123456));

  QString emissivity, burst3, inMode, inPin, outMode;
  int page = -1;
  bool kaliShown = true;
  test_support::WhenShown(dlg_, [&] {
    emissivity = dlg_->eEmiss->text();
    burst3 = dlg_->cbBurst[2]->currentText();
    inMode = dlg_->cbInMode->currentText();
    inPin = dlg_->lblINPinConfig->text();
    outMode = dlg_->cbOutMode->currentText();
    page = dlg_->pControl->currentIndex();
    kaliShown = dlg_->pControl->isTabVisible(TBriov2DeviceSetupDLg::kPageKali);
    if (c.emissivity != nullptr)
      test_support::TypeAndLeave(dlg_->pControl, dlg_->eEmiss, QString::fromLatin1(c.emissivity),
                                 dlg_->btnOK);
    emulator_.Model().ClearRequests();
    dlg_->btnOK->click();
  });
  test_support::ShownTexts status(f.StatusBar(), 4);
  f.mDeviceSetupClick(f.mDeviceSetup);
  ASSERT_TRUE(WaitForEvents([&] { return page >= 0 && !dlg_->isVisible(); }, 30000, EventPump::EventLoop));
  EXPECT_EQ(emissivity, QStringLiteral("0.950"));
  EXPECT_EQ(burst3, QStringLiteral("mV power supply"));
  EXPECT_EQ(inMode, QStringLiteral("alarm output (open collector)"));
  EXPECT_EQ(inPin, inMode);
  EXPECT_EQ(outMode, QStringLiteral("burst output"));
  EXPECT_EQ(page, TBriov2DeviceSetupDLg::kPageGeneral);
  EXPECT_EQ(dlg_->SlopeRasters(), rasters);
  EXPECT_EQ(dlg_->AdjustColor(), 0x123456u);
  EXPECT_FLOAT_EQ(dlg_->RangeLow(), -30.0f);
  EXPECT_FLOAT_EQ(dlg_->RangeHigh(), 1000.0f);
  EXPECT_FALSE(dlg_->Fahrenheit());
  EXPECT_FALSE(kaliShown) << "the factory-data page without \"/SRVC\"";
  EXPECT_TRUE(messages_.empty()) << messages_.front().toStdString();
  EXPECT_TRUE(questions_.empty()) << questions_.front().toStdString();

  ASSERT_TRUE(
      WaitForEvents([&] { return status.AnyEndsWith(QStringLiteral("OK!")); }, 60000, EventPump::EventLoop))
      << status.Describe();
  EXPECT_TRUE(emulator_.LoaderUsed());
  Bytes expected = config_;
  PutWord(expected, 0, c.expectedWord0);
  EXPECT_EQ(emulator_.Model().Configuration(), expected);
  EXPECT_EQ(emulator_.Model().ReadMemory(BrioWire::kExtendedAddress, 256), extended_);
  EXPECT_EQ(emulator_.Model().Calibration(), calibration_);
  EXPECT_EQ(f.BrioSetup().KeptImages(), nullptr);
  // Disconnected, and a new scan finds the device again by its serial
  // number, which the edit did not touch.
  EXPECT_TRUE(WaitForEvents([&] { return f.State() != csBusy && f.ScanDeviceDlg->Found.size() == 1; }, 60000,
                            EventPump::EventLoop));
  ASSERT_EQ(f.ScanDeviceDlg->Found.size(), 1);
  EXPECT_EQ(f.ScanDeviceDlg->Found.front().Serial, 1080004u);
}

INSTANTIATE_TEST_SUITE_P(Edits, MainWindowBriov2SetupOk,
                         ::testing::Values(EmissivityEditCase{"Unchanged", nullptr, 950},
                                           EmissivityEditCase{"Emissivity", "0.800", 800}),
                         [](const ::testing::TestParamInfo<EmissivityEditCase>& info) {
                           return std::string(info.param.name);
                         });

// Edits on the General, Input, Output, statusLED, Hold and MaterialTable
// pages, among them an IN alarm source, a status-LED alarm source and the
// three difference modes: OK programs exactly their bits into the
// configuration and extended images and leaves the calibration as it was.
// The window keeps answering while the dialog works and while the flash is
// written, and takes no input during the write.
TEST_F(MainWindowBriov2SetupTest, EditsOnEveryPageReachExactlyTheirBits) {
  Prepare();
  TThermaSentinelForm& f = Start();
  ASSERT_TRUE(WaitConnected(f)) << int(f.State());
  ASSERT_TRUE(f.mDeviceSetup->isEnabled());

  Bytes config = config_;
  PutWord(config, 0, 800);                                              // emissivity 0.800
  config[38] = static_cast<std::uint8_t>((config_[38] & 0x60) | 0x80);  // valley hold
  config[40] = static_cast<std::uint8_t>(config_[40] | 0x80);           // material table on
  // LED alarm (mode 1) on the actual temperature (0x30), difference mode (0x80).
  config[78] = static_cast<std::uint8_t>((config_[78] & 0x40) | 0x01 | 0x30 | 0x80);
  PutWord(config, 82, 0x0019 | 0x00C0 | 0x0800);  // IN alarm on the actual temperature, difference mode
  PutWord(config, 94, 5000);                      // output 5000 mV at T max
  Bytes extended = extended_;
  PutWord(extended, 6 * 3 + 2, 1725);  // material row 3: alarm at 72.5 °C
  PutWord(extended, 6 * 3 + 4, static_cast<std::uint16_t>((extended_[22] | extended_[23] << 8) | 0x0001));

  test_support::StallProbe probe;
  qint64 dialogGap = -1;
  test_support::WhenShown(dlg_, [&] {
    // Each user action runs on the GUI thread from start to end (the
    // field's exit: the encode and, after a list or a box, the decode and
    // the new layout): its duration is a pause of the window.
    qint64 longestAction = 0;
    const auto timed = [&](const std::function<void()>& action) {
      test_support::WallLessCpuWaitTimer t;
      t.start();
      action();
      longestAction = std::max(longestAction, t.elapsed());
    };
    probe.Start();
    timed([&] { Type(dlg_->eEmiss, QStringLiteral("0.800")); });
    timed([&] { Choose(dlg_->cbInAlarmSource, 1); });  // "Actually temp"
    timed([&] { Click(dlg_->cbAL2DiffMode); });
    timed([&] { Type(dlg_->eMVmax, QStringLiteral("5000")); });
    timed([&] { Choose(dlg_->cbBlueLEDMode, 1); });  // "LED alarm"
    timed([&] { Choose(dlg_->cbBlueLEDalarmSource, 1); });
    timed([&] { Click(dlg_->cbAL1DiffMode); });
    timed([&] { Choose(dlg_->cbHoldMode, 2); });  // "Valley hold"
    timed([&] { Click(dlg_->cbMaterialTable); });
    timed([&] { Type(dlg_->Control<TDSpinEdit>(QStringLiteral("dseAl3")), QStringLiteral("72.5")); });
    timed([&] { Click(dlg_->Control<QCheckBox>(QStringLiteral("cbDiff3"))); });
    dialogGap = std::max(probe.Stop(), longestAction);
    EXPECT_TRUE(test_support::NoLineCall(probe)) << "while the dialog was edited";
    emulator_.Model().ClearRequests();
    probe.Start();
    dlg_->btnOK->click();
  });
  test_support::ShownTexts status(f.StatusBar(), 4);
  f.mDeviceSetupClick(f.mDeviceSetup);
  ASSERT_TRUE(
      WaitForEvents([&] { return dialogGap >= 0 && !dlg_->isVisible(); }, 30000, EventPump::EventLoop));
  EXPECT_TRUE(messages_.empty()) << messages_.front().toStdString();
  EXPECT_TRUE(questions_.empty()) << questions_.front().toStdString();
  EXPECT_LT(dialogGap, test_support::StallLimitMs(test_support::kWindowPauseLimitMs))
      << "the dialog stalled the window";
  // The window takes no input while the flash is written.
  ASSERT_TRUE(WaitForEvents([&] { return !f.centralWidget()->isEnabled(); }, 5000, EventPump::EventLoop));
  EXPECT_FALSE(f.MainMenu->isEnabled());
  ASSERT_TRUE(WaitForEvents([&] { return f.centralWidget()->isEnabled(); }, 60000, EventPump::EventLoop));
  const qint64 writeGap = probe.Stop();
  EXPECT_TRUE(test_support::NoLineCall(probe)) << "while the flash was written";
  EXPECT_LT(writeGap, test_support::StallLimitMs(test_support::kWindowPauseLimitMs))
      << "the write stalled the window";
  std::printf("longest pause of the window: %lld ms while the dialog was edited, %lld ms during the write\n",
              static_cast<long long>(dialogGap), static_cast<long long>(writeGap));
  ASSERT_TRUE(
      WaitForEvents([&] { return status.AnyEndsWith(QStringLiteral("OK!")); }, 60000, EventPump::EventLoop))
      << status.Describe();

  EXPECT_EQ(emulator_.Model().Configuration(), config);
  EXPECT_EQ(emulator_.Model().ReadMemory(BrioWire::kExtendedAddress, 256), extended);
  EXPECT_EQ(emulator_.Model().Calibration(), calibration_);
  EXPECT_EQ(f.BrioSetup().KeptImages(), nullptr);
}

// The device vanishes while its flash is programmed: "Failed!", the user is
// told which images the device may not hold and may open the dialog again
// on the edited images, which are kept.
TEST_F(MainWindowBriov2SetupTest, ADeviceVanishingDuringTheWriteKeepsTheEditedImages) {
  Prepare();
  TThermaSentinelForm& f = Start();
  ASSERT_TRUE(WaitConnected(f)) << int(f.State());
  std::vector<QString> offers;
  // The result as the status bar shows it while the user is asked: the
  // reconnection that follows the answer clears it.
  QString statusAtOffer;
  f.OnAskKeptImages = [&](const QString& text) {
    offers.push_back(text);
    statusAtOffer = f.StatusBar()->PanelText(4);
    return offers.size() == 1;  // the first time: open the dialog again
  };
  int shown = 0;
  QString reopenedWith;
  std::function<void()> act = [&] {
    ++shown;
    if (shown == 1) {
      Type(dlg_->eEmiss, QStringLiteral("0.800"));
      Choose(dlg_->cbInAlarmSource, 1);
      BrioFaults faults;
      faults.vanishAfterProgrammedBytes = 200;  // inside the extended image
      emulator_.Model().SetFaults(faults);
      dlg_->btnOK->click();
      test_support::WhenShown(dlg_, act, 60000);
    } else {
      reopenedWith = dlg_->eEmiss->text();
      dlg_->btnOK->click();  // writes once more, which fails again
    }
  };
  test_support::WhenShown(dlg_, act);
  f.mDeviceSetupClick(f.mDeviceSetup);
  ASSERT_TRUE(WaitForEvents([&] { return offers.size() == 2; }, 120000, EventPump::EventLoop));
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(reopenedWith, QStringLiteral("0.800"));
  EXPECT_TRUE(offers[0].contains(QStringLiteral("extended configuration (0xC000)")))
      << offers[0].toStdString();
  EXPECT_TRUE(statusAtOffer.endsWith(QStringLiteral("Failed!"))) << statusAtOffer.toStdString();
  const TBrioSetupDispatch::TKeptImages* kept = f.BrioSetup().KeptImages();
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->NothingWritten);
  EXPECT_EQ(kept->DeviceType, DeviceType::Briov2);
  EXPECT_EQ(kept->Images.Config.WordAt(0), 800);
  EXPECT_EQ(kept->Images.Config.WordAt(82), 0x0019 | 0x00C0);
  EXPECT_EQ(Bytes(kept->Images.Calibration.Data.begin(), kept->Images.Calibration.Data.end()), calibration_);
  ASSERT_TRUE(WaitCommandOver(f));
  EXPECT_TRUE(f.centralWidget()->isEnabled());
  EXPECT_NE(f.State(), csConnected);
}

// Cancel after an edit: nothing reaches the device, no loader session, no
// restart; the window stays connected. Started with "/SRVC", the dialog
// offers its factory-data page.
TEST_F(MainWindowBriov2SetupTest, CancelSendsNothing) {
  Prepare();
  TThermaSentinelForm& f = Start({QStringLiteral("/SRVC")});
  ASSERT_TRUE(WaitConnected(f)) << int(f.State());
  const auto started = emulator_.Model().StartedAt();
  bool kaliShown = false;
  bool shown = false;
  test_support::WhenShown(dlg_, [&] {
    shown = true;
    kaliShown = dlg_->pControl->isTabVisible(TBriov2DeviceSetupDLg::kPageKali);
    emulator_.Model().ClearRequests();
    test_support::TypeAndLeave(dlg_->pControl, dlg_->eEmiss, QStringLiteral("0.500"), dlg_->btnCancel);
    dlg_->btnCancel->click();
  });
  f.mDeviceSetupClick(f.mDeviceSetup);
  ASSERT_TRUE(WaitForEvents([&] { return shown && !dlg_->isVisible(); }, 30000, EventPump::EventLoop));
  ASSERT_TRUE(WaitCommandOver(f));
  EXPECT_TRUE(kaliShown);
  EXPECT_FALSE(emulator_.LoaderUsed());
  EXPECT_EQ(emulator_.Model().Configuration(), config_);
  EXPECT_EQ(emulator_.Model().StartedAt(), started);
  EXPECT_EQ(f.State(), csConnected);
  EXPECT_FALSE(f.StatusBar()->PanelText(4).endsWith(QStringLiteral("OK!")));
}

// Burst word 0x027C is the supply voltage on a device with the extended
// identity and the input voltage on one without; the "F" reply's flags
// (input off, thermocouple-K table) reach the mode lists only with it.
struct BurstCase {
  const char* name;
  bool extendedIdentity;
  const char* channel3;
  int inModes;
  int outModes;
};
void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.name; }

class MainWindowBriov2BurstCodes : public MainWindowBriov2SetupTest,
                                   public ::testing::WithParamInterface<BurstCase> {};

TEST_P(MainWindowBriov2BurstCodes, BurstWordFollowsTheIdentity) {
  const BurstCase& c = GetParam();
  const std::uint16_t features =
      BrioProfiles::Find(2, QStringLiteral("briov2"), BrioProfiles::Images::TestPattern)->featureWord;
  Prepare(c.extendedIdentity ? features | kExtendedIdentity
                             : static_cast<std::uint16_t>(features & ~kExtendedIdentity));
  TThermaSentinelForm& f = Start();
  ASSERT_TRUE(WaitConnected(f)) << int(f.State());
  ASSERT_EQ(f.DeviceTypeCode(), DeviceType::Briov2);
  QString channel3;
  int inModes = 0, outModes = 0;
  bool shown = false;
  test_support::WhenShown(dlg_, [&] {
    shown = true;
    channel3 = dlg_->cbBurst[2]->currentText();
    inModes = dlg_->cbInMode->count();
    outModes = dlg_->cbOutMode->count();
    dlg_->btnCancel->click();
  });
  f.mDeviceSetupClick(f.mDeviceSetup);
  ASSERT_TRUE(WaitForEvents([&] { return shown && !dlg_->isVisible(); }, 30000, EventPump::EventLoop));
  ASSERT_TRUE(WaitCommandOver(f));
  EXPECT_EQ(channel3, QString::fromLatin1(c.channel3));
  EXPECT_EQ(inModes, c.inModes);
  EXPECT_EQ(outModes, c.outModes);
}

INSTANTIATE_TEST_SUITE_P(Identity, MainWindowBriov2BurstCodes,
                         ::testing::Values(BurstCase{"Extended", true, "mV power supply", 10, 6},
                                           BurstCase{"Plain", false, "mV input", 9, 5}),
                         [](const ::testing::TestParamInfo<BurstCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
