// The main window with the emulated single-colour device (the emulator
// program on a pseudo-terminal, or the emulator in this process where it
// must fall silent at a chosen moment): connection, start, stop, vanish.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "app/modal_result.h"
#include "app/therma_sentinel_form.h"
#include "app/view_settings_dlg.h"
#include "drivers/argo/pyreon_argo.h"
#include "measurement/argo_family.h"
#include "measurement/channel_values.h"
#include "platform/folders.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/program_home.h"
#include "tests/support/records_file.h"
#include "tests/support/stall_limit.h"
#include "tests/support/stall_probe.h"
#include "tests/support/wait_for.h"
#include "tests/support/wall_less_cpu_wait_timer.h"
#include "tools/devsim/argo_model.h"
#include "tools/devsim/devsim_options.h"
#include "tools/devsim/pty_server.h"
#include "ui/d_spin_edit.h"
#include "ui/diagram.h"
#include "ui/diagram_painter.h"
#include "ui/lng_ini_supp.h"
#include "ui/panel_status_bar.h"

namespace {

using test_support::EventPump;
using test_support::WaitForEvents;

class MainWindowDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { Prepare({}, QString()); }

  // Starts the emulator with `deviceOptions` and stores the device with
  // `extraCom` added to the [COM] section.
  void Prepare(const QStringList& deviceOptions, const QString& extraCom) {
    const QString devsim = QStringLiteral(TS_BINARY_DIR "/tools/devsim/thermasentinel-devsim");
    ASSERT_TRUE(QFileInfo::exists(devsim)) << "the emulator program is not built: " << devsim.toStdString();
    PrepareHome();

    QStringList args{QStringLiteral("--model"), QStringLiteral("argo")};
    args << deviceOptions;
    if (!deviceOptions.contains(QStringLiteral("--serial")))
      args << QStringLiteral("--serial") << QString::number(kStoredSerial);
    args << QStringLiteral("--usb-ids") << QStringLiteral("none");
    args << QStringLiteral("--pty") << QStringLiteral("--ports-file")
         << dir_.filePath(QStringLiteral("ports.ini")) << QStringLiteral("--com") << QStringLiteral("4");
    devsim_.start(devsim, args);
    ASSERT_TRUE(devsim_.waitForStarted(10000));
    ASSERT_TRUE(WaitForEvents([&] { return QFile(dir_.filePath(QStringLiteral("ports.ini"))).size() > 0; },
                              10000, EventPump::EventLoop));
    WriteDeviceSettings(extraCom);
  }

  // A per-test home: settings, ports and a program folder with the language file.
  void PrepareHome() {
    ASSERT_TRUE(dir_.isValid());
    test_support::PrepareProgramHome(dir_);
  }

  // The serial number the device has and the settings store (so the scan
  // at start takes the device by itself).
  static constexpr int kStoredSerial = 1107001;

  // The device on COM4 at 115200 Bd, connected at start, not started.
  void WriteDeviceSettings(const QString& extraCom, int serial = kStoredSerial) {
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QDir().mkpath(dir_.filePath(QStringLiteral("cfg/") + name));
    QFile f(dir_.filePath(QStringLiteral("cfg/") + name + QLatin1Char('/') + name + QStringLiteral(".ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[COM]\r\nCOM=4\r\nBaudrate=5\r\nDeviceType=1\r\nArgo_Serial=" + QByteArray::number(serial) +
            "\r\n" + extraCom.toLatin1() +
            "[Options]\r\nAutoScan=1\r\nAutoStart=0\r\nAskForSaving=0\r\n[Settings]\r\nArgoBurstStartDelay="
            "0\r\n");
  }
  void TearDown() override {
    form_.reset();
    if (devsim_.state() != QProcess::NotRunning) {
      devsim_.terminate();
      devsim_.waitForFinished(5000);
    }
    test_support::LeaveProgramHome();
  }

  TThermaSentinelForm& StartConnected() {
    form_ = std::make_unique<TThermaSentinelForm>(QStringList{QStringLiteral("ThermaSentinel")});
    form_->show();
    EXPECT_TRUE(WaitForEvents([&] { return form_->State() == csConnected; }, 15000, EventPump::EventLoop))
        << int(form_->State());
    return *form_;
  }

  QTemporaryDir dir_;
  QProcess devsim_;
  std::unique_ptr<TThermaSentinelForm> form_;
};

// The rows of the plot area of the chart's picture where the curve of
// `graph` lies, as a fraction of the plot's height (0 when it is not seen).
double CurveHeightShare(TDiagram& d, int graph) {
  const QImage& image = d.BackBuffer();
  const TDiagramPainter::TLayout lay = TDiagramPainter::Layout(d, image.width(), d.width(), d.height());
  const QRgb ink = TDiagramPainter::ToQColor(d.Graph(graph).Color).rgb();
  int top = lay.B0, bottom = lay.T;
  for (int y = lay.T; y < lay.B0; ++y)
    for (int x = lay.L + 1; x <= lay.R; ++x)
      if (image.pixel(x, y) == ink) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return bottom < top ? 0.0 : static_cast<double>(bottom - top + 1) / (lay.B0 - lay.T);
}

void Grab(QWidget& window, const QString& name) {
  if (qEnvironmentVariableIsSet("TS_GRAB"))
    window.grab().save(qEnvironmentVariable("TS_GRAB") + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace

// The device is measured, the data saved and opened again. The file holds
// 0.0 in the columns the device does not send; they are not drawn, so the
// value axis spans the object temperature alone and its curve fills most of
// the plot's height, as it did while measuring.
TEST_F(MainWindowDeviceTest, AnOpenedMeasurementOfTheDeviceFillsTheValueAxis) {
  TThermaSentinelForm& f = StartConnected();
  f.resize(900, 600);
  TDiagram& d = *f.Diagram();
  f.mStartClick(f.mStart);
  ASSERT_TRUE(WaitForEvents([&] { return f.SampleCount() > 10; }, 15000, EventPump::EventLoop));
  Grab(f, QStringLiteral("growing-window-early"));
  // Past the first second, which the ranging of the value axis leaves out.
  ASSERT_TRUE(
      WaitForEvents([&] { return f.SampleCount() > 10 && d.XMax() > 1.5; }, 15000, EventPump::EventLoop));
  Grab(f, QStringLiteral("growing-window"));
  ASSERT_TRUE(WaitForEvents([&] { return d.XMax() > 2.5; }, 15000, EventPump::EventLoop));
  f.mStopClick(f.mStop);
  ASSERT_EQ(f.State(), csConnected);
  Grab(f, QStringLiteral("measured"));

  const QString path = dir_.filePath(QStringLiteral("device.dat"));
  f.OnChooseDataFileName = [&](bool) { return path; };
  ASSERT_TRUE(f.mSaveClick(f.mSave));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> row = file.readAll().split('\n').value(8).split('\t');
  ASSERT_GE(row.size(), 12);
  EXPECT_EQ(row[5], "0.0") << "T2C";
  EXPECT_FALSE(d.Graph(ChannelValues::T2C).ShowDiagram);

  f.mOpenClick(f.mOpen);
  ASSERT_GT(d.UsedData(), 100);
  float lo = d.SlotValue(ChannelValues::TObj, 0), hi = lo;
  for (std::int64_t i = 0; i <= d.UsedData(); ++i) {
    lo = std::min(lo, d.SlotValue(ChannelValues::TObj, i));
    hi = std::max(hi, d.SlotValue(ChannelValues::TObj, i));
  }
  ASSERT_GT(lo, 100.0f);
  EXPECT_NEAR(d.YRangeMin(), lo - 1.0, 0.01);
  EXPECT_NEAR(d.YRangeMax(), hi + 1.0, 0.01);
  EXPECT_NEAR(d.YMin(), lo - 1.0, 0.51);
  EXPECT_NEAR(d.YMax(), hi + 1.0, 0.51);
  d.Paint();
  Grab(f, QStringLiteral("opened"));
  EXPECT_GT(CurveHeightShare(d, ChannelValues::TObj), 0.5);
}

// The stored device is connected; a burst measurement runs and stops again
// with the device still connected, polled at 500 ms.
TEST_F(MainWindowDeviceTest, StartAndStopKeepTheConnection) {
  TThermaSentinelForm& f = StartConnected();
  EXPECT_EQ(f.DeviceTypeCode(), 1);
  EXPECT_TRUE(f.mStart->isEnabled());
  EXPECT_TRUE(f.mDisconnect->isEnabled());
  EXPECT_EQ(f.StatusBar()->PanelText(1), QStringLiteral("Argo: Connected"));
  EXPECT_TRUE(f.StatusBar()->PanelText(5).startsWith(QStringLiteral("Keep Argo #")));

  f.mStartClick(f.mStart);
  EXPECT_EQ(f.State(), csMeasuring);
  EXPECT_EQ(f.MeasureMode(), 1);
  EXPECT_FALSE(f.mOpen->isEnabled());
  ASSERT_TRUE(WaitForEvents([&] { return f.SampleCount() > 500; }, 15000, EventPump::EventLoop));
  EXPECT_TRUE(f.UnsavedData());
  EXPECT_TRUE(f.mSave->isEnabled());

  f.mStopClick(f.mStop);
  EXPECT_EQ(f.State(), csConnected);
  ASSERT_TRUE(WaitForEvents([&] { return !f.Family()->Busy(); }, 5000, EventPump::EventLoop));
  EXPECT_TRUE(f.Family()->Snapshot().PortOpen);
  EXPECT_FALSE(f.Family()->Snapshot().Streaming);
  // Polling goes on: the panel follows the device.
  const int samples = static_cast<int>(f.SampleCount());
  QThread::msleep(100);
  WaitForEvents([&] { return false; }, 1200, EventPump::EventLoop);
  EXPECT_EQ(f.State(), csConnected);
  EXPECT_EQ(f.SampleCount(), samples);

  f.mDisconnectClick(f.mDisconnect);
  EXPECT_EQ(f.State(), csClosed);
  ASSERT_TRUE(WaitForEvents([&] { return !f.Family()->Busy(); }, 5000, EventPump::EventLoop));
  EXPECT_FALSE(f.Family()->Snapshot().PortOpen);
  EXPECT_TRUE(f.mScan->isEnabled());
  // The scan command connects the stored device again.
  f.mScanClick(f.mScan);
  EXPECT_TRUE(WaitForEvents([&] { return f.State() == csConnected; }, 15000, EventPump::EventLoop));
}

// OK in the view settings while a measurement runs (to change a colour)
// keeps the rows the measurement locked as they were: the panels stay.
TEST_F(MainWindowDeviceTest, ViewSettingsOkDuringAMeasurementKeepsThePanels) {
  TThermaSentinelForm& f = StartConnected();
  f.mStartClick(f.mStart);
  ASSERT_EQ(f.State(), csMeasuring);
  const std::array<TGraphProperties, 11> before = f.Graph();
  ASSERT_TRUE(before[0].ShowDigital);
  TViewSettingsDlg& dlg = *f.ViewSettingsDlg;
  bool acted = false;
  test_support::WhenShown(&dlg, [&] {
    EXPECT_FALSE(dlg.cbShowDig[0]->isEnabled());
    EXPECT_FALSE(dlg.seInitialTime->isEnabled());
    EXPECT_TRUE(dlg.bbColor[0]->isEnabled());
    dlg.ChooseColor = [](const QColor&) -> std::optional<QColor> { return QColor(1, 2, 3); };
    dlg.bbColor[0]->click();
    acted = true;
    dlg.btnOK->click();
  });
  f.mViewSettings->trigger();
  EXPECT_TRUE(acted);
  EXPECT_EQ(f.State(), csMeasuring);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(f.Graph()[c].ShowDigital, before[c].ShowDigital) << c;
    EXPECT_EQ(f.Graph()[c].ShowDiagram, before[c].ShowDiagram || c == 0) << c;
  }
  EXPECT_EQ(f.Graph()[0].Color, 0x030201u);
  EXPECT_TRUE(!f.Panels1[0].Box->isHidden() || !f.Panels2[0].Box->isHidden());
  EXPECT_TRUE(f.mTObj->isChecked());
  f.mStopClick(f.mStop);
  EXPECT_EQ(f.State(), csConnected);
}

// Diagram settings while a measurement runs: every row can be edited, the
// time window the chart shows is offered and taken, and the chart's range
// becomes the device's (down to -50 while the internal temperature is drawn).
TEST_F(MainWindowDeviceTest, DiagramSettingsOfferTheChartsWindowDuringAMeasurement) {
  TThermaSentinelForm& f = StartConnected();
  const float low = f.Diagram()->YRangeMin(), high = f.Diagram()->YRangeMax();
  f.mStartClick(f.mStart);
  ASSERT_TRUE(WaitForEvents([&] { return f.SampleCount() > 100; }, 15000, EventPump::EventLoop));
  TViewSettingsDlg& dlg = *f.ViewSettingsDlg;
  double offered = -1.0, span = -1.0, least = 0.0, most = 0.0;
  test_support::WhenShown(&dlg, [&] {
    EXPECT_TRUE(dlg.cbShowDig[0]->isEnabled());
    EXPECT_TRUE(dlg.cbShowDia[1]->isEnabled());
    offered = dlg.seInitialTime->Value();
    least = dlg.seInitialTime->MinValue();
    most = dlg.seInitialTime->MaxValue();
    dlg.cbShowDia[1]->setChecked(true);
    dlg.btnOK->click();
  });
  // The chart goes on growing while the dialog is being shown: its span is
  // taken where the command takes it, with no event between.
  span = f.Diagram()->XMax() - f.Diagram()->XMin();
  f.mDiagramSettings->trigger();
  EXPECT_GT(span, 0.0);
  // The span, within what the time field takes.
  EXPECT_NEAR(offered, std::clamp(span, least, most), 0.05);
  EXPECT_NEAR(f.InitialTime(), offered, 0.001);
  EXPECT_TRUE(f.Graph()[1].ShowDiagram);
  EXPECT_TRUE(f.mTInt->isVisible());
  EXPECT_FLOAT_EQ(f.Diagram()->YRangeMin(), std::min(low, -50.0f));
  EXPECT_FLOAT_EQ(f.Diagram()->YRangeMax(), high);
  EXPECT_EQ(f.State(), csMeasuring);
  f.mStopClick(f.mStop);
}

// A file opened while the device is connected: the panels keep the device's
// values, and the next measurement starts with the live window and Y range,
// not with the file's.
TEST_F(MainWindowDeviceTest, AFileOpenedWhileConnectedLeavesPanelsAndTheNextMeasurementLive) {
  TThermaSentinelForm& f = StartConnected();
  TDiagram& d = *f.Diagram();
  f.mStartClick(f.mStart);
  ASSERT_TRUE(WaitForEvents([&] { return f.SampleCount() > 50; }, 15000, EventPump::EventLoop));
  f.mStopClick(f.mStop);
  ASSERT_EQ(f.State(), csConnected);
  const double window = f.InitialTime();

  const QString path = dir_.filePath(QStringLiteral("steps.dat"));
  {
    QByteArray text =
        "[Sentinel DataFile][1.2]\r\nDate:\t01.02.2026\r\nTime:\t10:00:00\r\nUnit:\t\xB0"
        "C\r\nResolution:\t1.000/0.100\r\nValues:\t11\r\n"
        "Time\tTObj\tTInt\tTBox\tTAct\tT2C\tT1C\tATTENUATION\tEpsilon\tmVin\tVcc\tTAmb\r\n";
    for (int i = 0; i <= 40; ++i) {
      text += QStringLiteral("000:%1:%2.000")
                  .arg(3 * i / 60, 2, 10, QLatin1Char('0'))
                  .arg(3 * i % 60, 2, 10, QLatin1Char('0'))
                  .toLatin1();
      for (int c = 0; c < 11; ++c) text += "\t" + QByteArray::number(2222 + i) + ".0";
      text += "\t\r\n";
    }
    text += "---------------------------------\r\nEnd of File\r\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  f.OnChooseDataFileName = [&](bool) { return path; };
  f.mOpenClick(f.mOpen);
  EXPECT_NEAR(d.XMax(), 120.0, 1.01);
  EXPECT_GE(d.YMax(), 2262.0);
  // The poll goes on; the panel shows the device, never the file.
  WaitForEvents([&] { return false; }, 1200, EventPump::EventLoop);
  EXPECT_FALSE(f.Panels1[0].Label->text().startsWith(QStringLiteral("222")))
      << f.Panels1[0].Label->text().toStdString();
  EXPECT_LT(f.CurrentValues()[0], 2000.0f);

  f.mStartClick(f.mStart);
  ASSERT_EQ(f.State(), csMeasuring);
  // The window grows from 0 until the measurement is as long as the live
  // window, then scrolls: wait until it scrolls (a window kept from the file
  // would never scroll before 120 s).
  ASSERT_TRUE(
      WaitForEvents([&] { return f.SampleCount() > 20 && d.XMin() > 0.0; }, 30000, EventPump::EventLoop))
      << d.XMin() << " .. " << d.XMax();
  // The live window, not the file's 120 s: on a slow machine (sanitizer
  // build) it has been seen half a second short of the stored width, which
  // is not what this test is about.
  EXPECT_NEAR(d.XMax() - d.XMin(), window, 1.0);
  EXPECT_NEAR(d.Resolution(), f.Config()->ReadResolution(), 1e-6);
  EXPECT_LT(d.YMax(), 2000.0);
  f.mStopClick(f.mStop);
}

// The emulator process ends while a burst runs: the window closes the
// connection within the driver's watchdog time.
TEST_F(MainWindowDeviceTest, DeviceGoneDuringBurstGivesClosed) {
  TThermaSentinelForm& f = StartConnected();
  f.mStartClick(f.mStart);
  ASSERT_TRUE(WaitForEvents([&] { return f.SampleCount() > 100; }, 15000, EventPump::EventLoop));
  devsim_.kill();
  devsim_.waitForFinished(5000);
  EXPECT_TRUE(WaitForEvents([&] { return f.State() == csClosed; }, 10000, EventPump::EventLoop))
      << int(f.State());
  ASSERT_TRUE(WaitForEvents([&] { return !f.Family()->Busy(); }, 5000, EventPump::EventLoop));
  EXPECT_FALSE(f.Family()->Snapshot().PortOpen);
  EXPECT_TRUE(f.mScan->isEnabled());
}

// A device on RS485 address 5 is connected directly at start and always
// measured by polling; stopping sends no burst-off.
class MainWindowBusDeviceTest : public MainWindowDeviceTest {
 protected:
  void SetUp() override {
    Prepare({QStringLiteral("--address"), QStringLiteral("5")}, QStringLiteral("RS845Addr=5\r\n"));
  }
};

TEST_F(MainWindowBusDeviceTest, Rs485DeviceIsPolled) {
  TThermaSentinelForm& f = StartConnected();
  EXPECT_EQ(f.Family()->Snapshot().Rs485Address, 5);
  f.mStartClick(f.mStart);
  EXPECT_EQ(f.State(), csMeasuring);
  EXPECT_EQ(f.MeasureMode(), 2);
  ASSERT_TRUE(WaitForEvents([&] { return f.SampleCount() >= 3; }, 10000, EventPump::EventLoop));
  EXPECT_FALSE(f.Family()->Snapshot().Streaming);
  f.mStopClick(f.mStop);
  EXPECT_EQ(f.State(), csConnected);
  ASSERT_TRUE(WaitForEvents([&] { return !f.Family()->Busy(); }, 5000, EventPump::EventLoop));
  EXPECT_TRUE(f.Family()->Snapshot().PortOpen);
}

// A bus device that does not answer at the stored address is waited for at
// start as the scan command waits for one: the window says so and offers no
// second connect, and the connect time-out closes the port again.
class MainWindowSilentBusDeviceTest : public MainWindowDeviceTest {
 protected:
  void SetUp() override {
    Prepare({QStringLiteral("--address"), QStringLiteral("5")}, QStringLiteral("RS845Addr=6\r\n"));
  }
};

TEST_F(MainWindowSilentBusDeviceTest, StartWaitsForItAndGivesUp) {
  form_ = std::make_unique<TThermaSentinelForm>(QStringList{QStringLiteral("ThermaSentinel")});
  form_->show();
  TThermaSentinelForm& f = *form_;
  ASSERT_TRUE(WaitForEvents([&] { return f.State() == csWaiting; }, 10000, EventPump::EventLoop))
      << int(f.State());
  EXPECT_EQ(f.StatusBar()->PanelText(0), QStringLiteral("COM4: Waiting"));
  EXPECT_FALSE(f.mScan->isEnabled());
  EXPECT_TRUE(WaitForEvents([&] { return f.State() == csClosed; }, 10000, EventPump::EventLoop))
      << int(f.State());
  ASSERT_TRUE(WaitForEvents([&] { return !f.Family()->Busy(); }, 5000, EventPump::EventLoop));
  EXPECT_FALSE(f.Family()->Snapshot().PortOpen);
  EXPECT_EQ(f.StatusBar()->PanelText(0), QStringLiteral("COM4: Closed"));
  EXPECT_TRUE(f.mScan->isEnabled());
}

// A device whose every answer comes 80 ms late, as behind a slow network
// serial server: the read of its whole configuration (about a hundred
// exchanges) outlasts the 4 s connect time-out while the device answers
// each exchange. It is connected at start, without the port closed in
// between, and measured.
class MainWindowLateDeviceTest : public MainWindowDeviceTest {
 protected:
  void SetUp() override { Prepare({QStringLiteral("--late"), QStringLiteral("80")}, QString()); }
};

TEST_F(MainWindowLateDeviceTest, ConnectsAndMeasuresThoughTheReadOutlastsTheTimeOut) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  form_ = std::make_unique<TThermaSentinelForm>(QStringList{QStringLiteral("ThermaSentinel")});
  form_->show();
  TThermaSentinelForm& f = *form_;
  ASSERT_TRUE(WaitForEvents([&] { return f.State() == csWaiting; }, 10000, EventPump::EventLoop))
      << int(f.State());
  // Every state the window passes through until the device is connected.
  std::vector<int> states;
  ASSERT_TRUE(WaitForEvents(
      [&] {
        if (states.empty() || states.back() != f.State()) states.push_back(f.State());
        return f.State() == csConnected;
      },
      40000, EventPump::EventLoop))
      << "state " << int(f.State()) << " after " << sinceStart.elapsed() << " ms";
  // The case at hand: the read lasted longer than the time-out.
  EXPECT_GT(sinceStart.elapsed(), 5000);
  EXPECT_EQ(std::count(states.begin(), states.end(), int(csClosed)), 0) << "the connection was given up";
  EXPECT_EQ(f.ErrorCount(), 0);
  EXPECT_EQ(f.DeviceTypeCode(), 1);

  f.mStartClick(f.mStart);
  ASSERT_EQ(f.State(), csMeasuring);
  ASSERT_TRUE(WaitForEvents([&] { return f.SampleCount() > 100; }, 15000, EventPump::EventLoop));
  f.mStopClick(f.mStop);
  EXPECT_EQ(f.State(), csConnected);
  ASSERT_TRUE(WaitForEvents([&] { return !f.Family()->Busy(); }, 10000, EventPump::EventLoop));
  EXPECT_TRUE(f.Family()->Snapshot().PortOpen);
}

// Devices the connect never completes with: one that answers the connect
// poll but never one request of the read of its configuration (a firmware
// that lacks the command, a line that garbles that reply every time), and
// one that never answers at all. The first is found again after each
// failed read, fails the same step and gets no further; both are given up
// (Closed) the connect time-out after the furthest step they reached, and
// nothing is measured.
struct UnfinishedConnectRow {
  const char* name;
  QStringList options;
  bool found;  // the device answers the connect poll
  // Settings beside the device's: a bus address connects at start without
  // the scan, which takes only a device that answers.
  const char* extraCom = "";
};
void PrintTo(const UnfinishedConnectRow& row, std::ostream* os) { *os << row.name; }

class MainWindowUnfinishedConnectTest : public MainWindowDeviceTest,
                                        public ::testing::WithParamInterface<UnfinishedConnectRow> {
 protected:
  void SetUp() override { Prepare(GetParam().options, QString::fromLatin1(GetParam().extraCom)); }
};

TEST_P(MainWindowUnfinishedConnectTest, IsGivenUpAndNeverMeasured) {
  form_ = std::make_unique<TThermaSentinelForm>(QStringList{QStringLiteral("ThermaSentinel")});
  form_->show();
  TThermaSentinelForm& f = *form_;
  QElapsedTimer sinceOpen;
  bool reachedConnected = false;
  // Bounded well past the time-outs of a few rounds of poll and read: the
  // window stayed Waiting for good when every round started it again.
  const bool closed = WaitForEvents(
      [&] {
        if (!sinceOpen.isValid() && f.Family() != nullptr && f.Family()->Snapshot().PortOpen) sinceOpen.start();
        if (f.State() >= csConnected && f.State() != csBusy) reachedConnected = true;
        return sinceOpen.isValid() && f.State() == csClosed;
      },
      30000, EventPump::EventLoop);
  const qint64 closedMs = sinceOpen.isValid() ? sinceOpen.elapsed() : -1;
  RecordProperty("closed_after_port_open_ms", std::to_string(closedMs));
  ASSERT_TRUE(closed) << "state " << int(f.State()) << " " << f.StatusBar()->PanelText(0).toStdString()
                      << " errors " << f.ErrorCount() << " after " << closedMs << " ms";
  // Nothing gives a connection up before its time-out.
  EXPECT_GE(closedMs, 3500);
  EXPECT_FALSE(reachedConnected);
  EXPECT_EQ(f.SampleCount(), 0);
  EXPECT_EQ(f.StatusBar()->PanelText(0), QStringLiteral("COM4: Closed"));
  EXPECT_TRUE(f.mScan->isEnabled());
  // The case at hand: the device was found and failed its read.
  if (GetParam().found)
    EXPECT_GT(f.ErrorCount(), 0);
  else
    EXPECT_EQ(f.ErrorCount(), 0);
  ASSERT_TRUE(WaitForEvents([&] { return !f.Family()->Busy(); }, 5000, EventPump::EventLoop));
  EXPECT_FALSE(f.Family()->Snapshot().PortOpen);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, MainWindowUnfinishedConnectTest,
    ::testing::Values(
        UnfinishedConnectRow{"SingleColourWithout0x22", {QStringLiteral("--never-answer"), QStringLiteral("0x22")},
                             true},
        UnfinishedConnectRow{"SingleColourWithout0x45", {QStringLiteral("--never-answer"), QStringLiteral("0x45")},
                             true},
        UnfinishedConnectRow{"SingleColourWithout0x50", {QStringLiteral("--never-answer"), QStringLiteral("0x50")},
                             true},
        UnfinishedConnectRow{"RatioWithout0x22",
                             {QStringLiteral("--profile"), QStringLiteral("ratio"), QStringLiteral("--never-answer"),
                              QStringLiteral("0x22")},
                             true},
        UnfinishedConnectRow{"Silent", {QStringLiteral("--silent")}, false, "RS845Addr=5\r\n"}),
    [](const ::testing::TestParamInfo<UnfinishedConnectRow>& info) { return std::string(info.param.name); });

// The ratio model set to display mode 2 gives its object value as a
// percentage: the panel shows "%" and the external displays get the
// percent flag instead of a temperature, while polled and in a burst.
class MainWindowRatioDeviceTest : public MainWindowDeviceTest {
 protected:
  void SetUp() override { Prepare({QStringLiteral("--profile"), QStringLiteral("ratio")}, QString()); }
};

TEST_F(MainWindowRatioDeviceTest, DisplayMode2ShowsTheObjectAsPercentage) {
  TThermaSentinelForm& f = StartConnected();
  ASSERT_EQ(f.DeviceTypeCode(), 2);
  QLabel* object = f.Panels1[0].Label;
  ASSERT_NE(object, nullptr);
  // Display mode 0: a temperature.
  ASSERT_TRUE(WaitForEvents([&] { return f.DisplayValue(1).HasValue; }, 5000, EventPump::EventLoop));
  EXPECT_FALSE(object->text().endsWith(QLatin1Char('%'))) << object->text().toStdString();
  EXPECT_EQ(f.DisplayValue(1).Flags() & DisplayValueFlags::Percent, 0);

  auto* family = dynamic_cast<ArgoFamily*>(f.Family());
  ASSERT_NE(family, nullptr);
  family->PostDriverJob([](TpyreonArgo& d) { d.SetDisplayMainSource(2); });
  ASSERT_TRUE(
      WaitForEvents([&] { return f.Family()->Snapshot().DisplaySource == 2; }, 5000, EventPump::EventLoop));
  EXPECT_TRUE(
      WaitForEvents([&] { return object->text().endsWith(QLatin1Char('%')); }, 5000, EventPump::EventLoop))
      << object->text().toStdString();
  EXPECT_EQ(f.DisplayValue(1).Flags(), DisplayValueFlags::Percent);

  f.mStartClick(f.mStart);
  ASSERT_EQ(f.MeasureMode(), 1);
  object->setText(QString());
  ASSERT_TRUE(WaitForEvents([&] { return f.SampleCount() > 50; }, 15000, EventPump::EventLoop));
  EXPECT_TRUE(object->text().endsWith(QLatin1Char('%'))) << object->text().toStdString();
  EXPECT_EQ(f.DisplayValue(1).Flags(), DisplayValueFlags::Percent);
  EXPECT_EQ(f.DisplayValue(7).Flags(), DisplayValueFlags::Percent);
  // Only the object graph is drawn (the default); as a percentage it
  // widens the chart's band to at least -50..100.
  EXPECT_LE(f.Diagram()->YRangeMin(), -50.0);
  EXPECT_GE(f.Diagram()->YRangeMax(), 100.0);
  f.mStopClick(f.mStop);
  EXPECT_EQ(f.State(), csConnected);
}

// The ratio model's chart never draws the internal or actual temperature,
// whatever the diagram settings ask; their menu items are hidden.
TEST_F(MainWindowRatioDeviceTest, DiagramSettingsKeepTheRatioModelsChannelsOutOfTheChart) {
  TThermaSentinelForm& f = StartConnected();
  ASSERT_EQ(f.DeviceTypeCode(), 2);
  TViewSettingsDlg& dlg = *f.ViewSettingsDlg;
  test_support::WhenShown(&dlg, [&] {
    for (int row : {1, 3}) {
      dlg.cbShowDia[static_cast<std::size_t>(row)]->setEnabled(true);
      dlg.cbShowDia[static_cast<std::size_t>(row)]->setChecked(true);
    }
    dlg.btnOK->click();
  });
  f.mDiagramSettings->trigger();
  EXPECT_FALSE(f.Graph()[1].ShowDiagram);
  EXPECT_FALSE(f.Graph()[3].ShowDiagram);
  EXPECT_FALSE(f.mTInt->isVisible());
  EXPECT_FALSE(f.mTAct->isVisible());
  EXPECT_FALSE(f.mTInt->isChecked());
  EXPECT_FALSE(f.mTAct->isChecked());
}

namespace {

// Runs the event loop until `done` or the deadline, expecting no call on a
// line on this (the GUI) thread meanwhile; `maxGapMs` gets the longest gap
// between two 10 ms ticks of a timer on it.
bool RunWatchingTicks(const std::function<bool()>& done, int timeoutMs, qint64& maxGapMs) {
  test_support::StallProbe probe;
  probe.Start();
  const bool ok = WaitForEvents(done, timeoutMs, EventPump::EventLoop);
  maxGapMs = probe.Stop();
  EXPECT_TRUE(test_support::NoLineCall(probe));
  return ok;
}

// Runs the window's stop command, expecting it to return at once without
// a call on the line.
void StopAtOnce(TThermaSentinelForm& f) {
  test_support::StallProbe probe;
  probe.Start();
  test_support::WallLessCpuWaitTimer t;
  t.start();
  f.mStopClick(f.mStop);
  const qint64 took = t.elapsed();
  probe.Stop();
  EXPECT_TRUE(test_support::NoLineCall(probe)) << "the stop command";
  EXPECT_LT(took, test_support::StallLimitMs(test_support::kWindowPauseLimitMs))
      << "the stop command waited on the line";
}

// The emulator runs in this process, so its faults can be switched.
class MainWindowSilentDeviceTest : public MainWindowDeviceTest {
 protected:
  void SetUp() override {
    PrepareHome();
    model_ = std::make_shared<ArgoModel>(ArgoProfiles::Default(), DeviceOptions());
    server_ = std::make_unique<PtyServer>(model_);
    QString error;
    ASSERT_TRUE(server_->Start(&error)) << error.toStdString();
    ASSERT_TRUE(SetPortsEntry(dir_.filePath(QStringLiteral("ports.ini")), 4, server_->SlavePath(), error));
    WriteDeviceSettings(QString(), static_cast<int>(ArgoProfiles::Default().state.serial));
  }
  void TearDown() override {
    form_.reset();
    if (server_) server_->Stop();
    MainWindowDeviceTest::TearDown();
  }
  virtual ArgoOptions DeviceOptions() const { return {}; }

  // Starts a burst, lets it run, gives the emulator `faults` and stops; the
  // stop command must return at once, whatever the line does.
  TThermaSentinelForm& StopAfterFault(const ArgoFaults& faults) {
    TThermaSentinelForm& f = StartConnected();
    f.mStartClick(f.mStart);
    EXPECT_TRUE(WaitForEvents([&] { return f.SampleCount() > 100; }, 15000, EventPump::EventLoop));
    model_->SetFaults(faults);
    StopAtOnce(f);
    return f;
  }

  std::shared_ptr<ArgoModel> model_;
  std::unique_ptr<PtyServer> server_;
};

}  // namespace

// The device falls silent while a burst runs and the user stops it: the
// stop command returns at once, the lost device is reported once and the
// connection closed, and the window keeps answering throughout.
TEST_F(MainWindowSilentDeviceTest, StopOnADeviceThatFellSilent) {
  ArgoFaults faults;
  faults.silent = true;
  TThermaSentinelForm& f = StopAfterFault(faults);

  qint64 gap = 0;
  EXPECT_TRUE(RunWatchingTicks([&] { return f.State() == csClosed; }, 10000, gap)) << int(f.State());
  EXPECT_EQ(f.ErrorCount(), 1);
  EXPECT_LT(gap, test_support::StallLimitMs(test_support::kWindowPauseLimitMs)) << "the window stalled";
  // Nothing more comes from the dead device.
  RunWatchingTicks([] { return false; }, 1500, gap);
  EXPECT_EQ(f.State(), csClosed);
  EXPECT_EQ(f.ErrorCount(), 1);
  EXPECT_LT(gap, test_support::StallLimitMs(test_support::kWindowPauseLimitMs));
}

// The device vanishes (its port hangs up) on the burst-off of a stop: the
// stop command returns at once, the connection is closed as for a removed
// port (no more than one error), the window keeps answering, and ending
// the window as a SIGTERM does takes well under a second.
TEST_F(MainWindowSilentDeviceTest, StopOnADeviceThatVanishes) {
  ArgoFaults faults = model_->Faults();
  faults.vanishAfterRequests = 1;
  TThermaSentinelForm& f = StopAfterFault(faults);

  qint64 gap = 0;
  EXPECT_TRUE(RunWatchingTicks([&] { return f.State() == csClosed; }, 10000, gap)) << int(f.State());
  ASSERT_TRUE(server_->Vanished()) << "the emulator never saw the stop";
  // The removed-port reaction closes the port; at most the exchange the
  // hang-up cut short is reported.
  const int errors = f.ErrorCount();
  EXPECT_LE(errors, 1);
  EXPECT_LT(gap, test_support::StallLimitMs(test_support::kWindowPauseLimitMs)) << "the window stalled";
  // Nothing more comes from the gone device.
  RunWatchingTicks([] { return false; }, 1500, gap);
  EXPECT_EQ(f.State(), csClosed);
  EXPECT_EQ(f.ErrorCount(), errors);
  EXPECT_LT(gap, test_support::StallLimitMs(test_support::kWindowPauseLimitMs));
  EXPECT_TRUE(f.mScan->isEnabled());

  test_support::WallLessCpuWaitTimer t;
  t.start();
  f.TerminateBySignal();
  form_.reset();
  EXPECT_LT(t.elapsed(), 1000) << "ending the window waited on the gone device";
}

namespace {

// The emulator in this process, the window writing every record it takes
// to a file.
class MainWindowLastRecordsTest : public MainWindowSilentDeviceTest {
 protected:
  void SetUp() override {
    MainWindowSilentDeviceTest::SetUp();
    qputenv("THERMASENTINEL_TEST_RECORDS", dir_.filePath(QStringLiteral("records.txt")).toLocal8Bit());
  }
  void TearDown() override {
    qunsetenv("THERMASENTINEL_TEST_RECORDS");
    MainWindowSilentDeviceTest::TearDown();
  }

  // A burst at full speed, with records on their way in the line, the ring,
  // the parser and the record queue when it ends.
  TThermaSentinelForm& Measure() {
    TThermaSentinelForm& f = StartConnected();
    f.mStartClick(f.mStart);
    EXPECT_EQ(f.MeasureMode(), 1);
    EXPECT_TRUE(WaitForEvents([&] { return f.SampleCount() > 2000; }, 30000, EventPump::EventLoop));
    return f;
  }

  // Frames repeat their values only after a second of streaming, so the
  // first records tell which frame they are.
  ArgoOptions DeviceOptions() const override {
    ArgoOptions o;
    o.rampPeriod = kRampPeriod;
    return o;
  }
  static constexpr int kRampPeriod = 1000;

  // The records are the frames the device sent before it saw the stop
  // command, but for those the start cost (the frames that came before the
  // driver cleared its input after the start's answer: a few, more when its
  // thread was held just then); the last one is the last of those frames.
  // Returns the records.
  std::size_t ExpectEveryFrameBeforeTheStop(const TThermaSentinelForm& f) {
    const auto rows = test_support::RecordsFile::Read(dir_.filePath(QStringLiteral("records.txt"))).values;
    const std::int64_t beforeStop = model_->FramesBeforeStop();
    EXPECT_GT(beforeStop, 2000);
    EXPECT_EQ(static_cast<std::int64_t>(rows.size()), f.RecordCount());
    const auto sent = model_->SentFrames();
    std::size_t i0 = SIZE_MAX;
    for (std::size_t i = 0; i < std::size_t{kRampPeriod} && i + 1 < sent.size() && rows.size() > 1; ++i) {
      if (sent[i].values == rows[0] && sent[i + 1].values == rows[1]) i0 = i;
    }
    EXPECT_NE(i0, SIZE_MAX) << "the first record is none of the frames of the stream's first second";
    if (i0 == SIZE_MAX || rows.empty()) return rows.size();
    EXPECT_EQ(static_cast<std::int64_t>(i0 + rows.size()), beforeStop)
        << rows.size() << " records of " << beforeStop << " frames sent before the stop, the first "
        << i0 << " cost by the start";
    EXPECT_EQ(rows.back(), model_->LastValuesBeforeStop());
    for (std::size_t j = 0; j < rows.size() && i0 + j < sent.size(); ++j) {
      if (rows[j] != sent[i0 + j].values) {
        ADD_FAILURE() << "record " << j << " is not the frame sent at its place";
        break;
      }
    }
    // Every record after the first is a chart sample; the panels show the
    // last, until the polling that resumes after the stop reads the device's
    // live value: then they show what the device answered.
    EXPECT_EQ(f.SampleCount(), f.RecordCount() - 1);
    const float shown = f.CurrentValues()[ChannelValues::TObj];
    const float lastRecord = (rows.back()[0] - 1000) / 10.0f;
    // Values of tenths of a degree: a hundredth tells them apart.
    const auto same = [shown](float v) { return std::abs(shown - v) < 0.01f; };
    if (!same(lastRecord)) {
      const std::vector<float> polled = ObjectTemperaturesAnsweredAfterTheStop();
      EXPECT_TRUE(std::any_of(polled.begin(), polled.end(), same))
          << "the panel shows " << shown << ", neither the last record's " << lastRecord << " nor one of the "
          << polled.size() << " object temperatures the device answered after the stop";
    }
    return rows.size();
  }

  // The object temperatures the device answered to reads after the burst-off.
  std::vector<float> ObjectTemperaturesAnsweredAfterTheStop() const {
    const auto requests = model_->Requests();
    std::vector<float> values;
    bool stopped = false;
    for (const ArgoRequestRecord& r : requests) {
      if (r.name == QStringLiteral("SetBurstMode")) {
        values.clear();
        stopped = true;
      } else if (stopped && r.name == QStringLiteral("ReadObjectTemperature") &&
                 r.outcome == ArgoRequestOutcome::Answered && r.reply.size() >= 2) {
        values.push_back(((r.reply[0] << 8 | r.reply[1]) - 1000) / 10.0f);
      }
    }
    return values;
  }
};

}  // namespace

// Stop while the burst streams at full speed: every frame the device sent
// before it answered the stop becomes a record, a chart sample and, the
// last one, the panels' value; the stop command itself returns at once.
TEST_F(MainWindowLastRecordsTest, StopTakesEveryFrameSentBeforeTheAnswer) {
  TThermaSentinelForm& f = Measure();
  StopAtOnce(f);
  EXPECT_EQ(f.State(), csConnected);
  ASSERT_TRUE(WaitForEvents([&] { return !f.LastRecordsPending(); }, 10000, EventPump::EventLoop));
  ExpectEveryFrameBeforeTheStop(f);
  EXPECT_FALSE(model_->Streaming());
}

// Exit while the burst streams: the data saved at the close hold every frame
// the device sent before it answered the stop.
TEST_F(MainWindowLastRecordsTest, ExitSavesEveryFrameSentBeforeTheAnswer) {
  TThermaSentinelForm& f = Measure();
  const QString dat = dir_.filePath(QStringLiteral("exit.dat"));
  TOptions o = f.Config()->ReadOptions();
  o.Set(TOption::AskForSaving, true);
  f.Config()->WriteOptions(o);
  f.OnAskSaveQuestion = [] { return static_cast<int>(mrYes); };
  f.OnChooseDataFileName = [dat](bool save) { return save ? dat : QString(); };
  const double resolution = f.Diagram()->Resolution();
  EXPECT_TRUE(f.close());
  EXPECT_FALSE(f.isVisible());
  ExpectEveryFrameBeforeTheStop(f);
  // One row a chart slot, up to the last slot the records completed (the
  // one the last record began is still filling).
  EXPECT_EQ(test_support::DataFileRows(dat),
            test_support::RecordsFile::Read(dir_.filePath(QStringLiteral("records.txt")))
                .CompletedSlots(resolution));
}

// Exit while the burst streams, answered with Cancel: the program keeps
// measuring as if nothing was asked; Exit then answered with Yes saves
// every frame the device sent before it answered the stop.
TEST_F(MainWindowLastRecordsTest, ACancelledExitKeepsMeasuringAndTheNextExitSavesEveryFrame) {
  TThermaSentinelForm& f = Measure();
  const QString dat = dir_.filePath(QStringLiteral("exit.dat"));
  TOptions o = f.Config()->ReadOptions();
  o.Set(TOption::AskForSaving, true);
  f.Config()->WriteOptions(o);
  int asked = 0;
  int answer = mrCancel;
  f.OnAskSaveQuestion = [&] {
    ++asked;
    return answer;
  };
  f.OnChooseDataFileName = [dat](bool save) { return save ? dat : QString(); };
  EXPECT_FALSE(f.close());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.State(), csMeasuring);
  EXPECT_TRUE(model_->Streaming());
  const qint64 samples = f.SampleCount();
  EXPECT_TRUE(WaitForEvents([&] { return f.SampleCount() > samples + 500; }, 30000, EventPump::EventLoop))
      << "the measurement did not go on after Cancel";

  answer = mrYes;
  const double resolution = f.Diagram()->Resolution();
  EXPECT_TRUE(f.close());
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(f.isVisible());
  ExpectEveryFrameBeforeTheStop(f);
  EXPECT_EQ(test_support::DataFileRows(dat),
            test_support::RecordsFile::Read(dir_.filePath(QStringLiteral("records.txt")))
                .CompletedSlots(resolution));
}
