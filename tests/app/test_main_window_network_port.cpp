// The main window with a device on a network serial port: the single-colour
// device behind ser2net with its default settings (Nagle on, as users run
// it) connects and measures, and a first-generation Brio behind an RFC 2217
// server that leaves Nagle on connects with exchanges as quick as behind
// one that sends at once. The emulated devices are served in process by the
// emulator's own RFC 2217 server.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/scan_device_dlg.h"
#include "app/therma_sentinel_form.h"
#include "tests/app/main_window_waits.h"
#include "tests/support/program_home.h"
#include "tests/support/ser2net_proxy.h"
#include "tests/support/stall_limit.h"
#include "tests/support/wait_for.h"
#include "tools/devsim/argo_model.h"
#include "tools/devsim/brio_gen1_model.h"
#include "tools/devsim/brio_profiles.h"
#include "tools/devsim/rfc2217_server.h"
#include "ui/panel_status_bar.h"

namespace {

using test_support::EventPump;
using test_support::WaitForEvents;

class MainWindowNetworkPortTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::PrepareProgramHome(dir_); }
  void TearDown() override {
    form_.reset();
    test_support::LeaveProgramHome();
  }

  // COM`com` is `url` in the ports file; the settings hold `settings`.
  void WritePortAndSettings(int com, const QString& url, const QByteArray& settings) {
    QFile ports(dir_.filePath(QStringLiteral("ports.ini")));
    ASSERT_TRUE(ports.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ports.write("[Ports]\r\nCOM" + QByteArray::number(com) + "=" + url.toUtf8() + "\r\n");
    ports.close();
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QDir().mkpath(dir_.filePath(QStringLiteral("cfg/") + name));
    QFile f(dir_.filePath(QStringLiteral("cfg/") + name + QLatin1Char('/') + name + QStringLiteral(".ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(settings);
  }

  QString Texts() const {
    return form_->StatusBar()->PanelText(0) + QStringLiteral(" | ") + form_->StatusBar()->PanelText(1) +
           QStringLiteral(" | ") + form_->StatusBar()->PanelText(4);
  }

  QTemporaryDir dir_;
  std::unique_ptr<TThermaSentinelForm> form_;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The gaps between the requests a device received, in ms.
template <class Record>
std::vector<double> RequestGapsMs(const std::vector<Record>& requests) {
  std::vector<double> gaps;
  for (std::size_t i = 1; i < requests.size(); ++i)
    gaps.push_back(
        std::chrono::duration<double, std::milli>(requests[i].time - requests[i - 1].time).count());
  return gaps;
}

// A user's set-up: the single-colour device on a serial line served by
// ser2net with its default settings, the device stored, connected and
// started automatically. Each exchange used to wait about 40 ms for the
// acknowledgement ser2net's Nagle waits on, the read-all of the connect
// (about 100 exchanges) outlasted the connect's time-out and the window
// started over and over without measuring. It measures within seconds.
TEST_F(MainWindowNetworkPortTest, ASingleColourDeviceBehindSer2netConnectsAndMeasures) {
  ASSERT_FALSE(test_support::Ser2netProxy::Program().isEmpty())
      << "ser2net is not installed (scripts/install-deps.sh installs it)";
  constexpr int kSerial = 1107001;
  QString error;
  std::shared_ptr<ArgoModel> device =
      ArgoModel::Create({QStringLiteral("--serial"), QString::number(kSerial)}, &error);
  ASSERT_TRUE(device) << error.toStdString();
  Rfc2217Server line(device);
  // Behind ser2net the emulator is the serial line: a port opened again
  // serves the new connection. Only ser2net decides when the port is busy.
  line.SetNewClientTakesOver(true);
  ASSERT_TRUE(line.Start(0, &error)) << error.toStdString();
  test_support::Ser2netProxy ser2net;
  ASSERT_TRUE(ser2net.Start(line.Port(), &error)) << error.toStdString();
  WritePortAndSettings(
      4, ser2net.Url(),
      "[COM]\r\nCOM=4\r\nBaudrate=5\r\nDeviceType=1\r\nArgo_Serial=" + QByteArray::number(kSerial) +
          "\r\n[Options]\r\nAutoScan=1\r\nAutoStart=1\r\nAskForSaving=0\r\n"
          "[Settings]\r\nArgoBurstStartDelay=0\r\n");
  if (HasFatalFailure()) return;

  QElapsedTimer sinceStart;
  sinceStart.start();
  form_ = std::make_unique<TThermaSentinelForm>(QStringList{QStringLiteral("ThermaSentinel")});
  form_->show();
  // About 5 s on an idle machine, 6 s on two cores under stalls (the
  // exchanges take 4 ms each behind ser2net); before, nothing was measured
  // ever. The bound only ends a wait that would not end.
  const int bound = static_cast<int>(40000 * test_support::kInstrumentedSlowdown);
  const bool measured = WaitForEvents([&] { return form_->SampleCount() > 50; }, bound, EventPump::EventLoop);
  const qint64 firstRecordsMs = sinceStart.elapsed();
  EXPECT_TRUE(measured) << "records " << form_->SampleCount() << " after " << sinceStart.elapsed()
                        << " ms, state " << int(form_->State()) << ": " << Texts().toStdString()
                        << " | ser2net: " << ser2net.Output().toStdString();
  // The records are the device's burst, still coming.
  const std::int64_t seen = form_->SampleCount();
  EXPECT_TRUE(WaitForEvents([&] { return form_->SampleCount() > seen + 50; }, 10000, EventPump::EventLoop));
  EXPECT_GT(device->FramesSent(), 0u);
  // No exchange of the connect waited for an acknowledgement: the
  // delayed one takes at least 40 ms (the median gap between requests was
  // 48 ms), an exchange through ser2net 4 ms. The median leaves out the
  // exchanges a loaded machine slows down.
  const std::vector<double> gaps = RequestGapsMs(device->Requests());
  EXPECT_GT(gaps.size(), 50u);
  EXPECT_LT(Median(gaps), 25.0) << "median gap between requests, ms";
  RecordProperty("median_gap_ms", std::to_string(Median(gaps)));
  RecordProperty("first_records_ms", std::to_string(firstRecordsMs));
}

// What one connect of the window to a first-generation Brio served with or
// without Nagle took: from the window's start until it is connected, and
// the gaps between the requests the device received, in ms.
struct BrioConnect {
  bool connected = false;
  qint64 connectMs = 0;
  std::vector<double> gapsMs;
};

BrioConnect ConnectBrio(std::unique_ptr<TThermaSentinelForm>& form,
                        const std::function<void(const QString& url, const BrioProfile&)>& prepare,
                        bool nagle) {
  constexpr int kPort = 9;
  BrioConnect result;
  const BrioProfile profile = *BrioProfiles::Find(1, QStringLiteral("voduz1"));
  auto device = std::make_shared<BrioGen1Model>(profile);
  Rfc2217Server line(device);
  line.SetNagle(nagle);
  QString error;
  if (!line.Start(0, &error)) {
    ADD_FAILURE() << error.toStdString();
    return result;
  }
  prepare(line.Url(), profile);
  QElapsedTimer sinceStart;
  sinceStart.start();
  form = std::make_unique<TThermaSentinelForm>(QStringList{QStringLiteral("ThermaSentinel")});
  form->ScanDeviceDlg->Scanner().ListAdapters = [] { return QList<TUsbAdapter>{{kPort, 0x10C4, 0x80C4}}; };
  form->show();
  result.connected = test_support::WaitConnected(*form, 60000 * test_support::kInstrumentedSlowdown);
  result.connectMs = sinceStart.elapsed();
  result.gapsMs = RequestGapsMs(device->Requests());
  form.reset();
  line.Stop();
  return result;
}

// A first-generation Brio connects through the emulator's RFC 2217 server
// with Nagle left on as it does with each answer sent at once: the same
// requests, each following the one before as quickly. Before, each
// exchange after an input purge waited about 40 ms for the acknowledgement
// the server's Nagle waits on (21.8 s to measuring against 15.7 s).
TEST_F(MainWindowNetworkPortTest, AFirstGenerationBrioConnectsBehindNagleAsBehindNodelay) {
  auto prepare = [&](const QString& url, const BrioProfile& profile) {
    WritePortAndSettings(9, url,
                         "[COM]\r\nCOM=9\r\nBrio_Serial=" + QByteArray::number(profile.serial) +
                             "\r\nDeviceType=" + QByteArray::number(profile.deviceTypeCode) +
                             "\r\n[Options]\r\nAutoScan=1\r\nAutoStart=0\r\nAskForSaving=0\r\n"
                             "[Settings]\r\nBrioBurstStartDelay=0\r\n");
  };
  const BrioConnect nodelay = ConnectBrio(form_, prepare, false);
  ASSERT_TRUE(nodelay.connected) << "with nodelay";
  const BrioConnect nagle = ConnectBrio(form_, prepare, true);
  ASSERT_TRUE(nagle.connected) << "with Nagle";
  // The same connect: the same requests (a retry or two more at most).
  EXPECT_NEAR(static_cast<double>(nagle.gapsMs.size()), static_cast<double>(nodelay.gapsMs.size()), 4.0);
  // Each request follows the one before as quickly. The median leaves out
  // the exchanges a loaded machine slows down in either run; the delayed
  // acknowledgement took at least 40 ms from every exchange after a purge
  // (the median gap was 48 ms against 2 ms).
  const double medianNodelay = Median(nodelay.gapsMs);
  const double medianNagle = Median(nagle.gapsMs);
  EXPECT_LT(medianNagle, medianNodelay + 20.0) << "median gap between requests " << medianNagle
                                               << " ms with Nagle, " << medianNodelay << " ms with nodelay";
  // The whole connect for the record (a time, so not a verdict here):
  // about 10 s in both, 16.7 s with Nagle before.
  RecordProperty("connect_ms_nagle", std::to_string(nagle.connectMs));
  RecordProperty("connect_ms_nodelay", std::to_string(nodelay.connectMs));
  RecordProperty("median_gap_ms_nagle", std::to_string(medianNagle));
  RecordProperty("median_gap_ms_nodelay", std::to_string(medianNodelay));
}

}  // namespace
