// A new user's first run with the emulator program instead of a device:
// the emulator names its port in the ports file together with the USB
// adapter its family comes on, and with the default options (no settings
// file) the start-up scan and Setup > Interface > Scan find the demo
// single-colour device and a Brio of each generation, offer it, and the
// pick connects. Nothing tells the scan about adapters but the ports file.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <ostream>
#include <string>

#include "app/interface_dlg.h"
#include "app/scan_device_dlg.h"
#include "app/therma_sentinel_form.h"
#include "drivers/device_type.h"
#include "measurement/config.h"
#include "tests/app/emulated_adapter.h"
#include "tests/support/program_home.h"
#include "tests/support/stall_probe.h"
#include "tests/support/wait_for.h"

namespace {

using test_support::EventPump;
using test_support::WaitForEvents;

using test_support::kDevicePort;

struct FoundCase {
  const char* name;
  QStringList emulator;  // the device's options (model, profile, transport)
  std::uint8_t type;     // the device type the scan shows
  std::uint32_t serial;
};
void PrintTo(const FoundCase& c, std::ostream* os) { *os << c.name; }

class ScanEmulatedAdapters : public ::testing::TestWithParam<FoundCase> {
 protected:
  void SetUp() override {
    const QString devsim = QStringLiteral(TS_BINARY_DIR "/tools/devsim/thermasentinel-devsim");
    ASSERT_TRUE(QFileInfo::exists(devsim)) << "the emulator program is not built: " << devsim.toStdString();
    ASSERT_TRUE(home_.IsValid());
    const QString ports = qEnvironmentVariable("THERMASENTINEL_PORTS");
    QFile::remove(ports);
    devsim_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    devsim_.start(devsim,
                  GetParam().emulator + QStringList{QStringLiteral("--ports-file"), ports,
                                                    QStringLiteral("--com"), QString::number(kDevicePort)});
    ASSERT_TRUE(devsim_.waitForStarted(10000));
    // The emulator prints where it serves once the ports file is written.
    ASSERT_TRUE(WaitForEvents([&] { return devsim_.canReadLine(); }, 10000, EventPump::EventLoop));
    ASSERT_TRUE(QFile::exists(ports));
  }

  void TearDown() override {
    form_.reset();
    if (devsim_.state() != QProcess::NotRunning) {
      devsim_.terminate();
      devsim_.waitForFinished(5000);
    }
  }

  // Waits until the scan dialog lists what it found.
  static bool WaitListed(TScanDeviceDlg& dlg) {
    return WaitForEvents([&] { return dlg.isVisible() && dlg.pnlGrid->isVisible(); }, 60000,
                         EventPump::EventLoop);
  }

  void ExpectTheDevice(const TScanDeviceDlg& dlg) const {
    ASSERT_EQ(dlg.Found.size(), 1);
    EXPECT_EQ(dlg.Found[0].Port, kDevicePort);
    EXPECT_EQ(dlg.Found[0].Serial, GetParam().serial);
    EXPECT_EQ(dlg.Found[0].DeviceType, GetParam().type);
  }

  test_support::ProgramHome home_;
  QProcess devsim_;
  std::unique_ptr<TThermaSentinelForm> form_;
};

TEST_P(ScanEmulatedAdapters, StartUpScanAndInterfaceScanFindTheDevice) {
  const FoundCase& c = GetParam();
  // No settings file: every option at its default (automatic scan on,
  // non-USB ports off) and no device stored.
  ASSERT_FALSE(QFile::exists(home_.SettingsFile()));
  form_ = std::make_unique<TThermaSentinelForm>(QStringList{QStringLiteral("ThermaSentinel")});
  TThermaSentinelForm& f = *form_;
  ASSERT_FALSE(f.Options().Has(TOption::ScanNonUSBDevices));
  // Both scans and the connection work the lines off this (the GUI) thread.
  test_support::StallProbe lines;
  lines.Start();
  f.show();

  // The start-up scan shows the device and connects the user's pick.
  TScanDeviceDlg& scan = *f.ScanDeviceDlg;
  ASSERT_TRUE(WaitListed(scan)) << "nothing listed";
  ExpectTheDevice(scan);
  scan.btnSelectClick();
  // Connected, and (automatic start being on by default) measuring.
  ASSERT_TRUE(WaitForEvents([&] { return f.State() == csConnected || f.State() == csMeasuring; }, 40000,
                            EventPump::EventLoop))
      << int(f.State());
  lines.Stop();
  EXPECT_TRUE(test_support::NoLineCall(lines)) << "the start-up scan and the connection";
  EXPECT_EQ(f.DeviceTypeCode(), c.type);
  EXPECT_EQ(f.Config()->ReadComPort(), kDevicePort);

  // Setup > Interface > Scan, all families: the same device.
  bool acted = false;
  bool listed = false;
  QString device;
  QString port;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (acted || f.InterfaceDlg == nullptr || !f.InterfaceDlg->isVisible()) return;
    acted = true;
    TInterfaceDlg& dlg = *f.InterfaceDlg;
    QTimer pick;
    pick.setInterval(20);
    QObject::connect(&pick, &QTimer::timeout, [&] {
      if (!scan.isVisible() || !scan.pnlGrid->isVisible()) return;
      pick.stop();
      listed = true;
      ExpectTheDevice(scan);
      // The interface dialog opens its test port on a Brio found from this
      // thread (for the supply switch): the watch ends with the scan.
      lines.Stop();
      scan.btnSelectClick();
    });
    pick.start();
    // Give up on a scan that lists nothing ("No devices found!").
    QTimer::singleShot(60000, &dlg, [&] {
      if (scan.isVisible()) scan.reject();
    });
    lines.Start();
    dlg.btnScan->click();
    lines.Stop();
    device = dlg.stDevice->text();
    port = dlg.stcomPort->text();
    dlg.btnCancel->click();
  });
  poll.start();
  f.mInterfaceClick(nullptr);
  poll.stop();
  ASSERT_TRUE(acted);
  EXPECT_TRUE(listed) << "Interface > Scan listed nothing";
  EXPECT_TRUE(test_support::NoLineCall(lines)) << "Setup > Interface > Scan";
  EXPECT_EQ(port, QStringLiteral("COM9"));
  EXPECT_FALSE(device.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, ScanEmulatedAdapters,
    ::testing::Values(
        // The device scripts/run.sh starts when none is configured.
        FoundCase{"DemoSingleColour",
                  {QStringLiteral("--model"), QStringLiteral("argo"), QStringLiteral("--serial"),
                   QStringLiteral("1125100"), QStringLiteral("--pty")},
                  DeviceType::Argo,
                  1125100},
        FoundCase{"FirstGenerationBrio",
                  {QStringLiteral("--model"), QStringLiteral("brio"), QStringLiteral("--profile"),
                   QStringLiteral("voduz1"), QStringLiteral("--rfc2217"), QStringLiteral("0")},
                  DeviceType::Voduz1,
                  11000},
        FoundCase{"SecondGenerationBrio",
                  {QStringLiteral("--model"), QStringLiteral("brio2"), QStringLiteral("--profile"),
                   QStringLiteral("briov2"), QStringLiteral("--rfc2217"), QStringLiteral("0")},
                  DeviceType::Briov2,
                  1080004}),
    [](const ::testing::TestParamInfo<FoundCase>& info) { return std::string(info.param.name); });

}  // namespace
