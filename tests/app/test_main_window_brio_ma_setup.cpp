// The setup command of the 4-20 mA and Kora models end to end, against the
// emulated second-generation device served over RFC 2217 (which carries the
// DTR supply and the loader's parity): the window's own dialog opens on the
// device's images; OK programs the configuration with the calibration
// layout the device holds and reports "OK!", the window answering all the
// while; a device whose calibration layout no write
// fits gets nothing written, "Failed!" and a plain message; on a type 7
// device the emissivity switches are read every half second while the
// dialog is shown, one read at a time, none after it closed, and a failed
// read shows no reading.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/scan_device_dlg.h"
#include "app/therma_sentinel_form.h"
#include "drivers/device_type.h"
#include "setup_brio/dazo4_20_device_setup_dlg.h"
#include "setup_brio/kora_device_setup_dlg.h"
#include "tests/app/emulated_adapter.h"
#include "tests/app/main_window_waits.h"
#include "tests/setup_brio/dazo4_20_test_images.h"
#include "tests/setup_brio/kora_test_images.h"
#include "tests/support/brio_emulator.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/program_home.h"
#include "tests/support/ser2net_proxy.h"
#include "tests/support/setup_dialog_input.h"
#include "tests/support/shown_texts.h"
#include "tests/support/stall_limit.h"
#include "tests/support/stall_probe.h"
#include "tests/support/wait_for.h"
#include "ui/panel_status_bar.h"

namespace {

using test_support::WaitCommandOver;
using test_support::WaitConnected;

using test_support::EventPump;
using test_support::WaitForEvents;
using Bytes = std::vector<std::uint8_t>;

using test_support::kDevicePort;

// The time a widget got its show event (the first one), which is where a
// setup dialog starts its switch reads: taken by the widget's own event,
// however late the test gets to look.
class ShowEventTime : public QObject {
 public:
  explicit ShowEventTime(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  ~ShowEventTime() override {
    if (widget_) widget_->removeEventFilter(this);
  }
  std::optional<DeviceModel::Clock::time_point> at;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Show && !at) at = DeviceModel::Clock::now();
    return false;
  }

 private:
  QPointer<QWidget> widget_;
};

// The configuration a test device holds: as a user would leave it.
using ConfigOf = BrioConfigImage (*)(std::uint8_t code);
BrioConfigImage Dazo4_20Config(std::uint8_t code) {
  dazo4_20_test::Device device;
  device.type = code;
  return dazo4_20_test::CanonicalImages(device).Config;
}
BrioConfigImage KoraConfig(std::uint8_t code) {
  return kora_test::CanonicalImages(code == DeviceType::Duna2W2Mv2).Config;
}

class MainWindowBrioMaSetupTest : public ::testing::Test {
 protected:
  void TearDown() override {
    form_.reset();
    emulator_.Stop();
  }

  // The emulated device of `profileName` with the configuration `configOf`
  // gives; its calibration image stays the profile's.
  void Prepare(const char* profileName, ConfigOf configOf = &Dazo4_20Config) {
    ASSERT_TRUE(home_.IsValid());
    BrioProfile profile =
        *BrioProfiles::Find(2, QString::fromLatin1(profileName), BrioProfiles::Images::TestPattern);
    BrioProfiles::SetConfiguration(profile, configOf(static_cast<std::uint8_t>(profile.deviceTypeCode)).Data);
    config_ = Bytes(profile.configuration.begin(), profile.configuration.end());
    calibration_ = Bytes(profile.calibration.begin(), profile.calibration.end());
    ASSERT_TRUE(emulator_.Start(profile, dir_.path(), kDevicePort, {},
                                test_support::BrioEmulator::Transport::Rfc2217));
    QFile f(home_.SettingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[COM]\r\nCOM=" + QByteArray::number(kDevicePort) +
            "\r\nDeviceType=" + QByteArray::number(profile.deviceTypeCode) +
            "\r\nBrio_Serial=" + QByteArray::number(profile.serial) +
            "\r\n[Options]\r\nAutoScan=1\r\nAutoStart=0\r\nAskForSaving=0\r\n");
  }

  TThermaSentinelForm& Start() {
    form_ = std::make_unique<TThermaSentinelForm>(QStringList{QStringLiteral("ThermaSentinel")});
    form_->ScanDeviceDlg->Scanner().ListAdapters = [] {
      return QList<TUsbAdapter>{{kDevicePort, 0x10C4, 0x80C4}};
    };
    form_->OnAskKeptImages = [this](const QString& text) {
      keptQuestions_.push_back(text);
      return false;
    };
    form_->show();
    dlg_ = form_->Dazo4_20DeviceSetupDLg;
    kora_ = form_->Kora_DeviceSetupDLg;
    const auto message = [this](const QString& text) { messages_.push_back(text); };
    const auto no = [this](const QString& text) {
      messages_.push_back(text);
      return false;
    };
    dlg_->ShowMessage = message;
    dlg_->AskYesNo = no;
    kora_->ShowMessage = message;
    kora_->AskYesNo = no;
    return *form_;
  }

  // The emissivity-switch reads the device answered (one request each).
  std::vector<BrioRequestRecord> AnsweredSwitchReads() const {
    std::vector<BrioRequestRecord> reads;
    for (const BrioRequestRecord& r : emulator_.Gen2()->SwitchRequests())
      if (r.outcome == BrioRequestOutcome::Answered) reads.push_back(r);
    return reads;
  }

  test_support::ProgramHome home_;
  QTemporaryDir dir_;
  test_support::BrioEmulator emulator_;
  std::unique_ptr<TThermaSentinelForm> form_;
  TDazo4_20DeviceSetupDLg* dlg_ = nullptr;
  TKora_DeviceSetupDLg* kora_ = nullptr;
  Bytes config_, calibration_;
  std::vector<QString> messages_;
  std::vector<QString> keptQuestions_;
};

struct OkCase {
  const char* name;
  const char* profile;
  std::uint8_t code;
  ConfigOf configOf;
};
void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }

class MainWindowBrioMaSetupOk : public MainWindowBrioMaSetupTest,
                                public ::testing::WithParamInterface<OkCase> {};

// An edited emissivity reaches flash bytes 0-1; every other byte stays, the
// calibration image included (the Kora models on the new layout write it
// after the configuration, in a loader session of its own).
TEST_P(MainWindowBrioMaSetupOk, OkProgramsTheConfigurationAndScansAgain) {
  const OkCase& c = GetParam();
  Prepare(c.profile, c.configOf);
  TThermaSentinelForm& f = Start();
  ASSERT_TRUE(WaitConnected(f)) << int(f.State());
  ASSERT_EQ(f.DeviceTypeCode(), c.code);
  ASSERT_TRUE(f.mDeviceSetup->isEnabled());
  QDialog* dialog = dlg_;
  if (c.configOf == &KoraConfig) dialog = kora_;
  auto* eEmiss = dialog->findChild<QLineEdit*>(QStringLiteral("eEmiss"));
  auto* btnOK = dialog->findChild<QPushButton*>(QStringLiteral("btnOK"));
  auto* pControl = dialog->findChild<QTabWidget*>(QStringLiteral("pControl"));
  ASSERT_TRUE(eEmiss && btnOK && pControl);
  EXPECT_EQ(dlg_->FLng, f.LIS());
  EXPECT_EQ(kora_->FLng, f.LIS());
  test_support::ShownTexts status(f.StatusBar(), 4);

  QString emissivity;
  bool shown = false;
  test_support::StallProbe probe;
  qint64 dialogGap = -1;
  test_support::WhenShown(dialog, [&] {
    shown = true;
    emissivity = eEmiss->text();
    probe.Start();
    test_support::TypeAndLeave(pControl, eEmiss, QStringLiteral("0.800"), btnOK);
    dialogGap = probe.Stop();
    EXPECT_TRUE(test_support::NoLineCall(probe)) << "while the dialog was edited";
    emulator_.Model().ClearRequests();
    probe.Start();
    btnOK->click();
  });
  f.mDeviceSetupClick(f.mDeviceSetup);
  ASSERT_TRUE(WaitForEvents([&] { return shown && !dialog->isVisible(); }, 30000, EventPump::EventLoop));
  EXPECT_EQ(emissivity, QStringLiteral("0.950"));
  EXPECT_TRUE(messages_.empty()) << messages_.front().toStdString();
  EXPECT_LT(dialogGap, test_support::StallLimitMs(test_support::kWindowPauseLimitMs))
      << "the dialog stalled the window";

  // The window takes no input while the flash is written, and keeps
  // answering.
  ASSERT_TRUE(WaitForEvents([&] { return !f.centralWidget()->isEnabled(); }, 5000, EventPump::EventLoop));
  ASSERT_TRUE(WaitForEvents([&] { return f.centralWidget()->isEnabled(); }, 60000, EventPump::EventLoop));
  const qint64 writeGap = probe.Stop();
  EXPECT_TRUE(test_support::NoLineCall(probe)) << "while the flash was written";
  // The figures stay in the test report (--gtest_output=xml).
  RecordProperty("dialog_stall_ms", static_cast<int>(dialogGap));
  RecordProperty("write_stall_ms", static_cast<int>(writeGap));
  EXPECT_LT(writeGap, test_support::StallLimitMs(test_support::kWindowPauseLimitMs))
      << "the write stalled the window";
  ASSERT_TRUE(
      WaitForEvents([&] { return status.AnyEndsWith(QStringLiteral("OK!")); }, 60000, EventPump::EventLoop))
      << status.Describe();
  EXPECT_TRUE(emulator_.LoaderUsed());
  Bytes expected = config_;
  expected[0] = 800 & 0xFF;
  expected[1] = 800 >> 8;
  EXPECT_EQ(emulator_.Model().Configuration(), expected);
  EXPECT_EQ(emulator_.Model().Calibration(), calibration_);
  EXPECT_EQ(f.BrioSetup().KeptImages(), nullptr);
  EXPECT_TRUE(keptQuestions_.empty());
  ASSERT_TRUE(WaitCommandOver(f));
}

INSTANTIATE_TEST_SUITE_P(
    Models, MainWindowBrioMaSetupOk,
    ::testing::Values(OkCase{"Type5OldLayout", "brio-2w", DeviceType::Brio2W, &Dazo4_20Config},
                      OkCase{"Type5NewLayout", "brio-2w-new-layout", DeviceType::Brio2W, &Dazo4_20Config},
                      OkCase{"Type7OldLayout", "fenn-2w", DeviceType::Fenn2W, &Dazo4_20Config},
                      OkCase{"KoraOldLayout", "duna-2w-v2", DeviceType::Duna2Wv2, &KoraConfig},
                      OkCase{"KoraNewLayout", "duna-2w2m-v2", DeviceType::Duna2W2Mv2, &KoraConfig},
                      OkCase{"KoraNewLayoutHundredths", "duna-2w2m-v2-hires", DeviceType::Duna2W2Mv2,
                             &KoraConfig}),
    [](const ::testing::TestParamInfo<OkCase>& info) { return std::string(info.param.name); });

// A calibration version no layout rule knows: OK writes nothing, the status
// says "Failed!" and the user is told that nothing was written.
TEST_F(MainWindowBrioMaSetupTest, NoLayoutWritesNothingAndSaysSo) {
  Prepare("brio-2w-unknown-layout");
  TThermaSentinelForm& f = Start();
  ASSERT_TRUE(WaitConnected(f)) << int(f.State());
  bool shown = false;
  test_support::WhenShown(dlg_, [&] {
    shown = true;
    test_support::TypeAndLeave(dlg_->pControl, dlg_->eEmiss, QStringLiteral("0.800"), dlg_->btnOK);
    emulator_.Model().ClearRequests();
    dlg_->btnOK->click();
  });
  test_support::ShownTexts status(f.StatusBar(), 4);
  f.mDeviceSetupClick(f.mDeviceSetup);
  ASSERT_TRUE(WaitForEvents([&] { return shown && !dlg_->isVisible(); }, 30000, EventPump::EventLoop));
  ASSERT_TRUE(WaitForEvents([&] { return status.AnyEndsWith(QStringLiteral("Failed!")); }, 60000,
                            EventPump::EventLoop))
      << status.Describe();
  ASSERT_TRUE(WaitCommandOver(f));
  EXPECT_FALSE(emulator_.LoaderUsed());
  EXPECT_EQ(emulator_.Model().Configuration(), config_);
  EXPECT_EQ(emulator_.Model().Calibration(), calibration_);
  ASSERT_EQ(keptQuestions_.size(), 1u);
  EXPECT_TRUE(keptQuestions_.front().contains(QStringLiteral("Nothing was written")))
      << keptQuestions_.front().toStdString();
}

// A Kora device on the new layout vanishes while its calibration image is
// programmed, after the configuration's own loader session went through:
// "Failed!", the user is told that the calibration was not written, and
// the edited images are kept.
TEST_F(MainWindowBrioMaSetupTest, AKoraDeviceVanishingAfterItsConfigurationKeepsTheEditedImages) {
  Prepare("duna-2w2m-v2", &KoraConfig);
  TThermaSentinelForm& f = Start();
  ASSERT_TRUE(WaitConnected(f)) << int(f.State());
  ASSERT_EQ(f.DeviceTypeCode(), DeviceType::Duna2W2Mv2);
  QString statusAtQuestion;
  f.OnAskKeptImages = [&](const QString& text) {
    keptQuestions_.push_back(text);
    statusAtQuestion = f.StatusBar()->PanelText(4);
    return false;
  };
  bool shown = false;
  test_support::WhenShown(kora_, [&] {
    shown = true;
    test_support::TypeAndLeave(kora_->pControl, kora_->eEmiss, QStringLiteral("0.800"), kora_->btnOK);
    BrioFaults faults;
    // The configuration's 128 bytes, then part of the calibration block.
    faults.vanishAfterProgrammedBytes = 128 + 40;
    emulator_.Model().SetFaults(faults);
    kora_->btnOK->click();
  });
  f.mDeviceSetupClick(f.mDeviceSetup);
  ASSERT_TRUE(WaitForEvents([&] { return shown && !kora_->isVisible(); }, 30000, EventPump::EventLoop));
  ASSERT_TRUE(WaitForEvents([&] { return !keptQuestions_.empty(); }, 90000, EventPump::EventLoop));
  // The result stood in the status bar when the question came.
  EXPECT_TRUE(statusAtQuestion.endsWith(QStringLiteral("Failed!"))) << statusAtQuestion.toStdString();
  ASSERT_EQ(keptQuestions_.size(), 1u);
  // Only the calibration is named: the configuration's own session had
  // gone through.
  EXPECT_TRUE(keptQuestions_.front().contains(QStringLiteral("not written: calibration (0x1080).")))
      << keptQuestions_.front().toStdString();
  EXPECT_FALSE(keptQuestions_.front().contains(QStringLiteral("configuration (0x1000)")));
  EXPECT_FALSE(keptQuestions_.front().contains(QStringLiteral("Nothing was written")));
  // The configuration's session had ended before the device went.
  Bytes expected = config_;
  expected[0] = 800 & 0xFF;
  expected[1] = 800 >> 8;
  EXPECT_EQ(emulator_.Model().Configuration(), expected);
  const TBrioSetupDispatch::TKeptImages* kept = f.BrioSetup().KeptImages();
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->NothingWritten);
  EXPECT_EQ(kept->NotWritten, QStringList{QStringLiteral("calibration (0x1080)")});
  EXPECT_EQ(kept->Images.Config.WordAt(0), 800);
  EXPECT_EQ(kept->DeviceType, DeviceType::Duna2W2Mv2);
  ASSERT_TRUE(WaitCommandOver(f));
  EXPECT_TRUE(f.centralWidget()->isEnabled());
}

// OK in the dialog with the emissivity typed as `emissivity`; returns once
// the dialog has closed (false when it never showed).
bool OkWithEmissivity(TThermaSentinelForm& f, QDialog* dialog, const QString& emissivity) {
  auto* eEmiss = dialog->findChild<QLineEdit*>(QStringLiteral("eEmiss"));
  auto* btnOK = dialog->findChild<QPushButton*>(QStringLiteral("btnOK"));
  auto* pControl = dialog->findChild<QTabWidget*>(QStringLiteral("pControl"));
  if (eEmiss == nullptr || btnOK == nullptr || pControl == nullptr) return false;
  bool shown = false;
  test_support::WhenShown(dialog, [&] {
    shown = true;
    test_support::TypeAndLeave(pControl, eEmiss, emissivity, btnOK);
    btnOK->click();
  });
  f.mDeviceSetupClick(f.mDeviceSetup);
  return WaitForEvents([&] { return shown && !dialog->isVisible(); }, 30000, EventPump::EventLoop);
}

struct BusyPortCase {
  const char* name;
  const char* profile;
  ConfigOf configOf;
};
void PrintTo(const BusyPortCase& c, std::ostream* os) { *os << c.name; }

class MainWindowBrioMaSetupBusyPort : public MainWindowBrioMaSetupTest,
                                      public ::testing::WithParamInterface<BusyPortCase> {
 protected:
  QDialog* DialogOf(const BusyPortCase& c) const {
    return c.configOf == &KoraConfig ? static_cast<QDialog*>(kora_) : static_cast<QDialog*>(dlg_);
  }

  // Connects, keeps the port in use for `busy` after each client leaves and
  // writes emissivity 0.800 with OK; the window's messages go to `shown`.
  // Returns the count of refused clients before the write.
  int WriteWithThePortBusyAfterClose(const BusyPortCase& c, std::chrono::milliseconds busy,
                                     std::vector<QString>& shown) {
    Prepare(c.profile, c.configOf);
    if (HasFatalFailure()) return 0;
    TThermaSentinelForm& f = Start();
    if (!WaitConnected(f)) {
      ADD_FAILURE() << "not connected: " << int(f.State());
      return 0;
    }
    f.OnShowMessage = [&shown](const QString& text, const QString&) { shown.push_back(text); };
    emulator_.SetBusyAfterClose(busy);
    const int refused = emulator_.Refused();
    EXPECT_TRUE(OkWithEmissivity(f, DialogOf(c), QStringLiteral("0.800")));
    return refused;
  }
};

// The access server still holds the port for a moment after the write's
// connection left (as ser2net does while it closes the line): the scan that
// follows the write tries the port again and the device comes back with
// its new configuration, nothing to report.
TEST_P(MainWindowBrioMaSetupBusyPort, TheScanAfterTheWriteWaitsForTheBusyPort) {
  std::vector<QString> shown;
  const int refused = WriteWithThePortBusyAfterClose(GetParam(), std::chrono::milliseconds(1500), shown);
  if (HasFatalFailure() || HasNonfatalFailure()) return;
  TThermaSentinelForm& f = *form_;
  // The new configuration is in the device, the reconnection met the busy
  // port and went on until it opened.
  ASSERT_TRUE(WaitForEvents([&] { return emulator_.Refused() > refused; }, 90000, EventPump::EventLoop));
  ASSERT_TRUE(WaitConnected(f, 60000)) << int(f.State()) << " " << f.StatusBar()->PanelText(0).toStdString()
                                       << " | " << f.StatusBar()->PanelText(4).toStdString();
  EXPECT_EQ(emulator_.Model().Configuration()[0], 800 & 0xFF);
  EXPECT_EQ(emulator_.Model().Configuration()[1], 800 >> 8);
  EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
  EXPECT_EQ(f.StatusBar()->PanelText(0), QStringLiteral("COM9: Opened"));
}

// A port that stays in use beyond the scan's connect time-out: the window
// is Closed and says why, in the status bar and in a message, with the
// port's own text.
TEST_P(MainWindowBrioMaSetupBusyPort, APortStillBusyAfterTheWriteIsReported) {
  std::vector<QString> shown;
  const int refused = WriteWithThePortBusyAfterClose(GetParam(), std::chrono::milliseconds(120000), shown);
  if (HasFatalFailure() || HasNonfatalFailure()) return;
  TThermaSentinelForm& f = *form_;
  ASSERT_TRUE(WaitForEvents([&] { return !shown.empty(); }, 90000, EventPump::EventLoop))
      << int(f.State()) << " " << f.StatusBar()->PanelText(4).toStdString();
  const QString expected = QStringLiteral("COM9: Unable to open com port (Error: 5)");
  EXPECT_EQ(shown, std::vector<QString>{expected});
  EXPECT_EQ(f.StatusBar()->PanelText(4), expected);
  EXPECT_EQ(f.StatusBar()->PanelText(0), QStringLiteral("COM9: Closed"));
  EXPECT_EQ(f.State(), csClosed);
  // Tried more than once before it gave up.
  EXPECT_GE(emulator_.Refused() - refused, 2);
  EXPECT_EQ(emulator_.Model().Configuration()[0], 800 & 0xFF);
  // Nothing more is tried or said afterwards.
  const int refusedAtReport = emulator_.Refused();
  WaitForEvents([] { return false; }, 1000, EventPump::EventLoop);
  EXPECT_EQ(emulator_.Refused(), refusedAtReport);
  EXPECT_EQ(shown.size(), 1u);
}

// The device's port reached through ser2net: after the write the scan
// gets through the access server (which may still be closing the
// connection the write left) and the device comes back with its new
// configuration.
TEST_P(MainWindowBrioMaSetupBusyPort, TheScanAfterTheWriteGetsThroughSer2net) {
  ASSERT_FALSE(test_support::Ser2netProxy::Program().isEmpty())
      << "ser2net is not installed (scripts/install-deps.sh installs it)";
  const BusyPortCase& c = GetParam();
  Prepare(c.profile, c.configOf);
  // Behind ser2net the emulator is the serial line: opened again, it
  // serves the new connection. Only ser2net decides when the port is busy.
  emulator_.SetNewClientTakesOver(true);
  test_support::Ser2netProxy ser2net;
  QString why;
  const int devicePort = emulator_.Url().section(QLatin1Char(':'), -1).toInt();
  ASSERT_TRUE(ser2net.Start(devicePort, &why)) << why.toStdString();
  {
    // COM9 is ser2net's port.
    QFile ports(qEnvironmentVariable("THERMASENTINEL_PORTS"));
    ASSERT_TRUE(ports.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ports.write("[Ports]\r\nCOM" + QByteArray::number(kDevicePort) + "=" + ser2net.Url().toUtf8() + "\r\n");
  }
  TThermaSentinelForm& f = Start();
  ASSERT_TRUE(WaitConnected(f)) << int(f.State()) << " " << ser2net.Output().toStdString();
  std::vector<QString> shown;
  f.OnShowMessage = [&](const QString& text, const QString&) { shown.push_back(text); };
  ASSERT_TRUE(OkWithEmissivity(f, DialogOf(c), QStringLiteral("0.800")));
  // After the write the port opens again (Opened: the device powers up
  // and is read), then the device is connected.
  bool reopened = false;
  ASSERT_TRUE(WaitForEvents(
      [&] {
        if (f.StatusBar()->PanelText(0) == QStringLiteral("COM9: Opened")) reopened = true;
        return reopened && f.State() == csConnected && !f.Family()->Busy();
      },
      90000, EventPump::EventLoop))
      << int(f.State()) << " " << f.StatusBar()->PanelText(0).toStdString() << " | "
      << f.StatusBar()->PanelText(4).toStdString() << " | ser2net: " << ser2net.Output().toStdString()
      << " | emulator client: " << emulator_.HasClient() << " refused " << emulator_.Refused();
  EXPECT_EQ(emulator_.Model().Configuration()[0], 800 & 0xFF);
  EXPECT_EQ(emulator_.Model().Configuration()[1], 800 >> 8);
  EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Models, MainWindowBrioMaSetupBusyPort,
                         ::testing::Values(BusyPortCase{"Dazo4_20", "brio-2w", &Dazo4_20Config},
                                           BusyPortCase{"Kora", "duna-2w-v2", &KoraConfig}),
                         [](const ::testing::TestParamInfo<BusyPortCase>& info) {
                           return std::string(info.param.name);
                         });

// Type 7: the switches are read every half second while the dialog is
// shown, never two reads at once; a failed read shows no reading and leaves
// the mode caption; after the dialog closed no read follows.
TEST_F(MainWindowBrioMaSetupTest, TypeSevenReadsTheSwitchesOnlyWhileShown) {
  Prepare("fenn-2w");
  TThermaSentinelForm& f = Start();
  ASSERT_TRUE(WaitConnected(f)) << int(f.State());
  ASSERT_EQ(f.DeviceTypeCode(), DeviceType::Fenn2W);
  emulator_.Gen2()->SetEmissivitySwitches(0x95);
  emulator_.Model().ClearRequests();

  bool shown = false;
  QString answered, failed, modeAnswered, modeFailed;
  std::size_t readsWhileShown = 0;
  const ShowEventTime shownAt(dlg_);
  // When the dialog starts its reads. The device may see more requests
  // than reads: the driver sends a request again after a missed reply.
  using ReadStart = decltype(dlg_->StartSwitchRead);
  std::vector<DeviceModel::Clock::time_point> readsStarted;
  struct Restore {
    TDazo4_20DeviceSetupDLg* dialog;
    ReadStart start;
    ~Restore() { dialog->StartSwitchRead = start; }
  } restore{dlg_, dlg_->StartSwitchRead};
  dlg_->StartSwitchRead = [&readsStarted, start = restore.start](auto done) {
    readsStarted.push_back(DeviceModel::Clock::now());
    start(std::move(done));
  };
  test_support::WhenShown(dlg_, [&] {
    shown = true;
    // Three answered reads, then reads that fail.
    if (!WaitForEvents(
            [&] { return AnsweredSwitchReads().size() >= 3 && dlg_->lblSwitches->text().endsWith("0.95"); },
            10000, EventPump::EventLoop)) {
      dlg_->btnCancel->click();
      return;
    }
    answered = dlg_->lblSwitches->text();
    modeAnswered = dlg_->lblSwitchMode->text();
    emulator_.Gen2()->SetSwitchReadsFail(true);
    WaitForEvents([&] { return dlg_->lblSwitches->text().endsWith(QStringLiteral("-----")); }, 10000,
                  EventPump::EventLoop);
    failed = dlg_->lblSwitches->text();
    modeFailed = dlg_->lblSwitchMode->text();
    readsWhileShown = emulator_.Gen2()->SwitchRequests().size();
    dlg_->btnCancel->click();
  });
  f.mDeviceSetupClick(f.mDeviceSetup);
  ASSERT_TRUE(WaitForEvents([&] { return shown && !dlg_->isVisible(); }, 40000, EventPump::EventLoop));
  ASSERT_TRUE(WaitCommandOver(f));
  ASSERT_TRUE(answered.endsWith(QStringLiteral("0.95")))
      << answered.toStdString() << " label " << dlg_->lblSwitches->text().toStdString() << " requests "
      << emulator_.Gen2()->SwitchRequests().size() << " visible " << dlg_->gbSwitches->isVisibleTo(dlg_);
  EXPECT_FALSE(modeAnswered.isEmpty());
  EXPECT_TRUE(failed.endsWith(QStringLiteral("-----"))) << failed.toStdString();
  EXPECT_EQ(modeFailed, modeAnswered);

  // A read every half second at the most: the n-th read starts no earlier
  // than n - 1 periods after the dialog's show event started the periods
  // (a period and 50 ms of leeway: the poller's coarse timer may fire 5 %
  // early each time).
  ASSERT_TRUE(shownAt.at.has_value());
  std::string starts;
  for (const auto& t : readsStarted)
    starts +=
        " " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(t - *shownAt.at).count());
  // At least one answered read and one that failed.
  ASSERT_GE(readsStarted.size(), 2u) << starts;
  for (std::size_t i = 0; i < readsStarted.size(); ++i)
    EXPECT_GE(readsStarted[i] - *shownAt.at, std::chrono::milliseconds(500 * static_cast<int>(i) - 50))
        << "read " << i << ", started (ms after the show event):" << starts;
  // None after the dialog closed (a read in flight then runs to its end):
  // wait out two periods.
  ASSERT_TRUE(WaitForEvents([&] { return !f.Family()->Busy(); }, 10000, EventPump::EventLoop));
  const std::size_t requestsAtClose = emulator_.Gen2()->SwitchRequests().size();
  EXPECT_GE(readsWhileShown, 4u);
  WaitForEvents([] { return false; }, 1200, EventPump::EventLoop);
  EXPECT_EQ(emulator_.Gen2()->SwitchRequests().size(), requestsAtClose);
  EXPECT_EQ(f.State(), csConnected);
}

}  // namespace
