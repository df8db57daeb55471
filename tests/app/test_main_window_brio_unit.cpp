// The display unit with a second-generation Brio device (each model line,
// against the emulated device served over RFC 2217): a program set to
// degrees Fahrenheit keeps them through a burst, its stop and restart, the
// polling while connected, the setup dialog and the end of the program. The
// setup dialog shows the device's temperatures in degrees Fahrenheit, and OK
// without an edit programs the configuration as the device held it.

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/scan_device_dlg.h"
#include "app/therma_sentinel_form.h"
#include "drivers/device_type.h"
#include "platform/ini_file.h"
#include "setup_brio/briov2_device_setup_dlg.h"
#include "setup_brio/dazo4_20_device_setup_dlg.h"
#include "setup_brio/kora_device_setup_dlg.h"
#include "tests/app/briov2_device_images.h"
#include "tests/app/emulated_adapter.h"
#include "tests/app/main_window_waits.h"
#include "tests/setup_brio/dazo4_20_test_images.h"
#include "tests/setup_brio/kora_test_images.h"
#include "tests/support/brio_emulator.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/program_home.h"
#include "tests/support/shown_texts.h"
#include "tests/support/wait_for.h"
#include "ui/panel_status_bar.h"

namespace {

using test_support::EventPump;
using test_support::WaitCommandOver;
using test_support::WaitConnected;
using test_support::WaitForEvents;
using Bytes = std::vector<std::uint8_t>;

using test_support::kDevicePort;
const QString kFahrenheit = QStringLiteral("\u00B0F");

// The images a device of the profile holds, as a user would leave them;
// its serial number stays the profile's.
void SeedDazo4_20(BrioProfile& p) {
  dazo4_20_test::Device device;
  device.type = static_cast<std::uint8_t>(p.deviceTypeCode);
  BrioProfiles::SetConfiguration(p, dazo4_20_test::CanonicalImages(device).Config.Data);
}
void SeedBriov2(BrioProfile& p) {
  const std::uint32_t serial = p.serial;
  briov2_test::SeedNormalImages(p);
  BrioProfiles::SetSerial(p, serial);
}
void SeedKora(BrioProfile& p) {
  BrioProfiles::SetConfiguration(
      p, kora_test::CanonicalImages(p.deviceTypeCode == DeviceType::Duna2W2Mv2).Config.Data);
}

struct UnitCase {
  const char* profile;
  std::uint8_t code;
  void (*seed)(BrioProfile&);
  // The output range of the seeded configuration as its dialog shows it in
  // degrees Fahrenheit.
  const char* tmin;
  const char* tmax;
};
void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.profile; }

class MainWindowBrioUnit : public ::testing::TestWithParam<UnitCase> {
 protected:
  void TearDown() override {
    form_.reset();
    emulator_.Stop();
  }

  // The emulated device with its seeded images; the settings connect it at
  // start, in degrees Fahrenheit, measuring in bursts.
  void Prepare() {
    ASSERT_TRUE(home_.IsValid());
    BrioProfile profile = *BrioProfiles::Find(2, QString::fromLatin1(GetParam().profile));
    ASSERT_EQ(profile.deviceTypeCode, GetParam().code);
    GetParam().seed(profile);
    config_ = Bytes(profile.configuration.begin(), profile.configuration.end());
    ASSERT_TRUE(emulator_.Start(profile, dir_.path(), kDevicePort, {},
                                test_support::BrioEmulator::Transport::Rfc2217));
    settings_ = home_.SettingsFile();
    QFile f(settings_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[MAIN]\r\nTemperatureUnit=1\r\n[COM]\r\nCOM=" + QByteArray::number(kDevicePort) +
            "\r\nDeviceType=" + QByteArray::number(profile.deviceTypeCode) +
            "\r\nBrio_Serial=" + QByteArray::number(profile.serial) +
            "\r\n[Options]\r\nAutoScan=1\r\nAutoStart=0\r\nAskForSaving=0\r\n"
            "[Settings]\r\nBrioBurstStartDelay=0\r\nCommunicationMode=1\r\n");
  }

  TThermaSentinelForm& Start() {
    form_ = std::make_unique<TThermaSentinelForm>(QStringList{QStringLiteral("ThermaSentinel")});
    form_->ScanDeviceDlg->Scanner().ListAdapters = [] {
      return QList<TUsbAdapter>{{kDevicePort, 0x10C4, 0x80C4}};
    };
    const auto message = [this](const QString& text) { messages_.push_back(text); };
    const auto no = [this](const QString& text) {
      messages_.push_back(text);
      return false;
    };
    for (TBrioSetupHooks* hooks : std::initializer_list<TBrioSetupHooks*>{
             form_->Dazo4_20DeviceSetupDLg, form_->Briov2DeviceSetupDLg, form_->Kora_DeviceSetupDLg}) {
      hooks->ShowMessage = message;
      hooks->AskYesNo = no;
    }
    form_->show();
    return *form_;
  }

  // The setup dialog of the connected model.
  QDialog* SetupDialog(TThermaSentinelForm& f) const {
    if (DeviceType::IsBrioSecondGeneration(f.DeviceTypeCode()) && f.DeviceTypeCode() <= DeviceType::Fenn2W)
      return f.Dazo4_20DeviceSetupDLg;
    if (f.DeviceTypeCode() <= DeviceType::Dunav2) return f.Briov2DeviceSetupDLg;
    return f.Kora_DeviceSetupDLg;
  }

  QString ObjectText(TThermaSentinelForm& f) const { return f.Panels1[ChannelValues::TObj].Label->text(); }

  test_support::ProgramHome home_;
  QTemporaryDir dir_;
  QString settings_;
  test_support::BrioEmulator emulator_;
  std::unique_ptr<TThermaSentinelForm> form_;
  Bytes config_;
  std::vector<QString> messages_;
};

TEST_P(MainWindowBrioUnit, FahrenheitStaysThroughMeasuringPollingSetupAndExit) {
  Prepare();
  TThermaSentinelForm& f = Start();
  ASSERT_TRUE(WaitConnected(f)) << int(f.State());
  ASSERT_EQ(f.DeviceTypeCode(), GetParam().code);

  // A burst: the object temperature in degrees Fahrenheit.
  f.mStartClick(f.mStart);
  ASSERT_EQ(f.MeasureMode(), MeasureMode::Burst);
  ASSERT_TRUE(WaitForEvents(
      [&] { return f.State() == csMeasuring && f.SampleCount() > 5 && ObjectText(f).contains(QChar(0xB0)); },
      30000, EventPump::EventLoop))
      << int(f.State());
  EXPECT_TRUE(f.Fahrenheit());
  EXPECT_TRUE(ObjectText(f).endsWith(kFahrenheit)) << ObjectText(f).toStdString();

  // Stopped: the device restarts, gets its configuration back and is polled
  // while connected (every poll a round of new-value notifications; a few
  // polls at least).
  f.mStopClick(f.mStop);
  ASSERT_TRUE(
      WaitForEvents([&] { return f.State() == csConnected && !f.RewritePending() && f.RewritesDone() == 1; },
                    60000, EventPump::EventLoop))
      << int(f.State());
  const int notifications = f.BrioNotifications();
  ASSERT_TRUE(WaitForEvents([&] { return f.BrioNotifications() >= notifications + 24; }, 30000,
                            EventPump::EventLoop));
  EXPECT_TRUE(f.Fahrenheit());
  EXPECT_TRUE(ObjectText(f).endsWith(kFahrenheit)) << ObjectText(f).toStdString();
  EXPECT_EQ(emulator_.Model().Configuration(), config_);

  // The setup dialog shows degrees Fahrenheit; OK without an edit programs
  // the configuration as it was.
  QDialog* dialog = SetupDialog(f);
  ASSERT_TRUE(f.mDeviceSetup->isEnabled());
  bool shown = false;
  QString tmin, tmax;
  bool unitLabel = false;
  test_support::WhenShown(dialog, [&] {
    shown = true;
    tmin = dialog->findChild<QLineEdit*>(QStringLiteral("eTmin"))->text();
    tmax = dialog->findChild<QLineEdit*>(QStringLiteral("eTmax"))->text();
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      unitLabel = unitLabel || label->text().contains(kFahrenheit);
    }
    emulator_.Model().ClearRequests();
    dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
  });
  // The rewrite after the stop left its own "OK!" there.
  f.StatusBar()->SetPanelText(4, QString());
  test_support::ShownTexts status(f.StatusBar(), 4);
  f.mDeviceSetupClick(f.mDeviceSetup);
  ASSERT_TRUE(WaitForEvents([&] { return shown && !dialog->isVisible(); }, 30000, EventPump::EventLoop));
  EXPECT_EQ(tmin, QString::fromLatin1(GetParam().tmin));
  EXPECT_EQ(tmax, QString::fromLatin1(GetParam().tmax));
  EXPECT_TRUE(unitLabel);
  ASSERT_TRUE(
      WaitForEvents([&] { return status.AnyEndsWith(QStringLiteral("OK!")); }, 60000, EventPump::EventLoop))
      << status.Describe();
  EXPECT_TRUE(messages_.empty()) << messages_.front().toStdString();
  EXPECT_TRUE(emulator_.LoaderUsed());
  EXPECT_EQ(emulator_.Model().Configuration(), config_);
  ASSERT_TRUE(WaitCommandOver(f));
  ASSERT_TRUE(WaitConnected(f)) << int(f.State());
  EXPECT_TRUE(f.Fahrenheit());

  // The end of the program keeps the unit in the settings.
  EXPECT_FALSE(f.close());
  ASSERT_TRUE(WaitForEvents([&] { return !f.isVisible(); }, 10000, EventPump::EventLoop));
  form_.reset();
  IniFile ini(settings_);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("TemperatureUnit"), -1), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Models, MainWindowBrioUnit,
    ::testing::Values(UnitCase{"brio-2w", DeviceType::Brio2W, &SeedDazo4_20, "32.0", "932.0"},
                      UnitCase{"duna-2w-v1", DeviceType::Duna2Wv1, &SeedDazo4_20, "32.0", "932.0"},
                      UnitCase{"fenn-2w", DeviceType::Fenn2W, &SeedDazo4_20, "32.0", "932.0"},
                      UnitCase{"briov2", DeviceType::Briov2, &SeedBriov2, "32.0", "1832"},
                      UnitCase{"dunav2", DeviceType::Dunav2, &SeedBriov2, "32.0", "1832"},
                      UnitCase{"duna-2w-v2", DeviceType::Duna2Wv2, &SeedKora, "32.0", "662.0"},
                      UnitCase{"duna-2w2m-v2", DeviceType::Duna2W2Mv2, &SeedKora, "32.0", "662.0"}),
    [](const ::testing::TestParamInfo<UnitCase>& info) {
      QString name = QString::fromLatin1(info.param.profile);
      name.remove(QLatin1Char('-'));
      return name.toStdString();
    });

}  // namespace
