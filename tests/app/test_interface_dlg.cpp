// The interface dialog: port texts, the RS485 serial range and address list,
// OK refusing a text that names no port, and the round trip from the main
// window through the settings file with the emulated single-colour device
// on an RS485 address.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/interface_dlg.h"
#include "app/scan_device_dlg.h"
#include "app/therma_sentinel_form.h"
#include "drivers/device_type.h"
#include "platform/folders.h"
#include "tests/support/program_home.h"
#include "tests/support/wait_for.h"
#include "ui/lng_ini_supp.h"

namespace {

using test_support::EventPump;
using test_support::WaitForEvents;

// PortFromText reads "COM" in any case with optional surrounding blanks, or a bare number, and
// gives 0 for anything else; the port must be 1 to 255, so " COM255 " gives 255 while "COM0",
// "COM256", "COM1x" and "COM-1" give 0.
TEST(InterfaceDlgTest, PortTexts) {
  const struct {
    const char* text;
    int port;
  } cases[] = {{"COM7", 7},  {"com12", 12}, {" COM255 ", 255}, {"9", 9},      {"----", 0},
               {"", 0},      {"COM", 0},    {"COM0", 0},       {"COM256", 0}, {"/dev/ttyUSB0", 0},
               {"COM1x", 0}, {"COM-1", 0}};
  // Streaming the text names the failing case in the output.
  for (const auto& c : cases)
    EXPECT_EQ(TInterfaceDlg::PortFromText(QString::fromLatin1(c.text)), c.port) << c.text;
}

// The accepted RS485 serials run from 10002 to 11129999 inclusive; each bound is checked from both
// sides.
TEST(InterfaceDlgTest, Rs485SerialRangeAndAddresses) {
  for (auto [serial, accepted] : {std::pair{10001, false}, std::pair{10002, true}, std::pair{11129999, true},
                                  std::pair{11130000, false}, std::pair{-1, false}})
    EXPECT_EQ(TInterfaceDlg::Rs485SerialAccepted(serial), accepted) << serial;
  TInterfaceDlg dlg;
  // Item i holds the address i+1 as text, so index 6 selects address 7 when the bus device is
  // connected below.
  ASSERT_EQ(dlg.cbRS485Addr->count(), 79);
  EXPECT_EQ(dlg.cbRS485Addr->itemText(0), QStringLiteral("1"));
  EXPECT_EQ(dlg.cbRS485Addr->itemText(78), QStringLiteral("79"));
  EXPECT_EQ(dlg.cbRS485Baud->count(), 5);
  EXPECT_EQ(dlg.cbRS485Baud->itemText(4), QStringLiteral("115200"));
}

// A port set before open() is shown as "COMn"; with Serial 11000 in the RS485 range, OK starts out
// enabled.
TEST(InterfaceDlgTest, OkRefusesAPortTextThatNamesNoPort) {
  TInterfaceDlg dlg;
  dlg.DeviceType = DeviceType::Voduz1;
  dlg.Serial = 11000;
  dlg.Port = 9;
  dlg.open();
  ASSERT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.stcomPort->text(), QStringLiteral("COM9"));
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  // As after a cancelled scan with a serial still shown.
  dlg.stcomPort->setText(QStringLiteral("----"));
  // "----" names no port, so OK keeps the dialog open, shows the error label and leaves Port at
  // its earlier 9 rather than 0.
  dlg.btnOK->click();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_FALSE(dlg.lblPortError->isHidden());
  EXPECT_EQ(dlg.Port, 9);
  dlg.stcomPort->setText(QStringLiteral("COM11"));
  dlg.btnOK->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // Only a text that parses replaces Port: "COM11" gives 11 and accepts the dialog.
  EXPECT_EQ(dlg.Port, 11);
}

// Checking the RS485 box selects scan device 2 and disables Scan; picking family 1 and running its
// change handler unchecks RS485 and enables Scan again.
TEST(InterfaceDlgTest, ChoosingAnotherFamilyClearsTheRs485Mode) {
  TInterfaceDlg dlg;
  dlg.open();
  dlg.cbArgoRS485->click();
  EXPECT_TRUE(dlg.cbArgoRS485->isChecked());
  EXPECT_EQ(dlg.cbScanDevice->currentIndex(), 2);
  EXPECT_FALSE(dlg.btnScan->isEnabled());
  dlg.cbScanDevice->setCurrentIndex(1);
  dlg.cbScanDeviceChange();
  EXPECT_FALSE(dlg.cbArgoRS485->isChecked());
  EXPECT_TRUE(dlg.btnScan->isEnabled());
  dlg.reject();
}

// The ports file has only its section header and the adapter list is empty, so the scan finds
// nothing; cancelling it must clear the port and serial and disable OK even though Port 3 was
// valid before.
TEST(InterfaceDlgTest, CancellingTheScanLeavesNoPortAndOkDisabled) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile ports(dir.filePath(QStringLiteral("ports.ini")));
  ASSERT_TRUE(ports.open(QIODevice::WriteOnly));
  ports.write("[Ports]\r\n");
  ports.close();
  qputenv("THERMASENTINEL_PORTS", ports.fileName().toUtf8());
  TScanDeviceDlg scan;
  scan.Scanner().ListAdapters = [] { return QList<TUsbAdapter>{}; };
  TInterfaceDlg dlg;
  dlg.SetScanDialog(&scan);
  dlg.DeviceType = DeviceType::Argo;
  dlg.Serial = 10555;
  dlg.Port = 3;
  dlg.BaudCode = 5;
  dlg.open();
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  // The timer is armed before the click because the click does not return until the scan dialog
  // has closed; the cancel fires inside that dialog's own event loop.
  QTimer::singleShot(300, &scan, [&scan] { scan.btnCancel->click(); });
  dlg.btnScan->click();
  EXPECT_EQ(scan.result(), QDialog::Rejected);
  EXPECT_EQ(dlg.stcomPort->text(), QStringLiteral("----"));
  EXPECT_TRUE(dlg.stSerial->text().isEmpty());
  EXPECT_FALSE(dlg.btnOK->isEnabled());
  dlg.reject();
  // The variable is removed so later tests do not read this ports file.
  qunsetenv("THERMASENTINEL_PORTS");
}

// The main window with the emulator program on COM4 at bus address 7,
// connected there at start.
class InterfaceRoundTripTest : public ::testing::Test {
 protected:
  // The emulator plays an Argo at bus address 7 with serial 10777 on a pseudo-terminal and records
  // it as COM4 in ports.ini; waiting until that file is non-empty means COM4 can be found before
  // the window starts.
  void SetUp() override {
    const QString devsim = QStringLiteral(TS_BINARY_DIR "/tools/devsim/thermasentinel-devsim");
    ASSERT_TRUE(QFileInfo::exists(devsim)) << "the emulator program is not built: " << devsim.toStdString();
    ASSERT_TRUE(dir_.isValid());
    test_support::PrepareProgramHome(dir_);
    devsim_.start(devsim, {QStringLiteral("--model"), QStringLiteral("argo"), QStringLiteral("--address"),
                           QStringLiteral("7"), QStringLiteral("--serial"), QStringLiteral("10777"),
                           QStringLiteral("--usb-ids"), QStringLiteral("none"), QStringLiteral("--pty"),
                           QStringLiteral("--ports-file"), dir_.filePath(QStringLiteral("ports.ini")),
                           QStringLiteral("--com"), QStringLiteral("4")});
    ASSERT_TRUE(devsim_.waitForStarted(10000));
    ASSERT_TRUE(WaitForEvents([&] { return QFile(dir_.filePath(QStringLiteral("ports.ini"))).size() > 0; },
                              10000, EventPump::EventLoop));
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QDir().mkpath(dir_.filePath(QStringLiteral("cfg/") + name));
    settings_ =
        dir_.filePath(QStringLiteral("cfg/") + name + QLatin1Char('/') + name + QStringLiteral(".ini"));
    QFile f(settings_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The settings point the window at COM4, baud code 5, address 7 with automatic scanning on and
    // no save question; the key RS845Addr is the one the later checks look for.
    f.write(
        "[COM]\r\nCOM=4\r\nBaudrate=5\r\nDeviceType=1\r\nRS845Addr=7\r\n[Options]\r\nAutoScan=1\r\nAutoStart="
        "0\r\nAskForSaving=0\r\n");
  }

  // The window is destroyed before the emulator is stopped, and the emulator is only terminated if
  // it is still running.
  void TearDown() override {
    form_.reset();
    if (devsim_.state() != QProcess::NotRunning) {
      devsim_.terminate();
      devsim_.waitForFinished(5000);
    }
    test_support::LeaveProgramHome();
  }

  // The old window is destroyed before the new one is built, so two windows never hold the same
  // settings file and port.
  TThermaSentinelForm& Start(const QStringList& arguments) {
    form_.reset();
    form_ = std::make_unique<TThermaSentinelForm>(arguments);
    form_->show();
    return *form_;
  }

  TThermaSentinelForm& StartConnected() {
    Start({QStringLiteral("ThermaSentinel")});
    // EXPECT rather than ASSERT: the caller checks the state again where it matters.
    EXPECT_TRUE(WaitForEvents([&] { return form_->State() == csConnected; }, 15000, EventPump::EventLoop));
    return *form_;
  }

  // Runs the interface command; `act` works the dialog while it is shown.
  void RunInterface(TThermaSentinelForm& form, const std::function<void(TInterfaceDlg&)>& act) {
    // The poll timer fires inside the modal dialog's event loop; `acted` makes `act` run once, and
    // false after the call means the dialog never appeared.
    bool acted = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // InterfaceDlg is null until the command first creates it.
      if (acted || form.InterfaceDlg == nullptr || !form.InterfaceDlg->isVisible()) return;
      acted = true;
      act(*form.InterfaceDlg);
      // A dialog the case left open would hold the test up.
      if (form.InterfaceDlg->isVisible()) {
        ADD_FAILURE() << "the dialog stayed open: " << form.InterfaceDlg->lblPortError->text().toStdString();
        form.InterfaceDlg->reject();
      }
    });
    poll.start();
    // This call returns only after the dialog has closed.
    form.mInterfaceClick(nullptr);
    EXPECT_TRUE(acted);
  }

  // Connects the emulated bus device (COM4, address 7) in the
  // dialog's RS485 page and checks that it was found.
  static void ConnectBusDevice(TInterfaceDlg& dlg) {
    // Baud index 4 is 115200, which the program stores as "Baudrate=5"; the serial field is
    // cleared so the check below proves the connect filled it in.
    dlg.cbRS485Comport->setCurrentIndex(dlg.cbRS485Comport->findText(QStringLiteral("COM4")));
    dlg.cbRS485Baud->setCurrentIndex(4);
    dlg.cbRS485Addr->setCurrentIndex(6);
    dlg.stSerial->clear();
    dlg.btnArgoRS485Connect->click();
    // The connect button is disabled while the search runs and enabled again when it ends.
    EXPECT_TRUE(WaitForEvents([&] { return dlg.btnArgoRS485Connect->isEnabled(); }, 10000));
    EXPECT_EQ(dlg.stSerial->text(), QStringLiteral("10777"));
    EXPECT_TRUE(dlg.btnOK->isEnabled());
  }

  QByteArray Settings() const {
    QFile f(settings_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  QProcess devsim_;
  QString settings_;
  std::unique_ptr<TThermaSentinelForm> form_;
};

TEST_F(InterfaceRoundTripTest, CancelKeepsTheSettingsAndOkStoresTheBusDeviceAndReconnects) {
  TThermaSentinelForm& form = StartConnected();
  ASSERT_EQ(form.State(), csConnected);
  const QByteArray before = Settings();

  RunInterface(form, [](TInterfaceDlg& dlg) {
    EXPECT_EQ(dlg.stDevice->text(), QStringLiteral("Argo"));
    EXPECT_EQ(dlg.stcomPort->text(), QStringLiteral("COM4"));
    EXPECT_EQ(dlg.stSerial->text(), QStringLiteral("10777"));
    // Other choices, then Cancel: nothing of them is stored.
    dlg.cbArgoRS485->click();
    dlg.cbRS485Baud->setCurrentIndex(0);
    dlg.cbRS485Addr->setCurrentIndex(0);
    dlg.btnCancel->click();
  });
  EXPECT_EQ(Settings(), before);
  // Opening the dialog closes the connection, and the reconnect after a Cancel waits a pause, so
  // right after the dialog returns the window is still Closed.
  EXPECT_EQ(form.State(), csClosed);

  RunInterface(form, [](TInterfaceDlg& dlg) {
    // The mode stays as it was left.
    EXPECT_TRUE(dlg.cbArgoRS485->isChecked());
    ConnectBusDevice(dlg);
    dlg.btnOK->click();
  });
  const QByteArray after = Settings();
  EXPECT_TRUE(after.contains("RS845Addr=7")) << after.toStdString();
  EXPECT_TRUE(after.contains("COM=4")) << after.toStdString();
  EXPECT_TRUE(after.contains("Baudrate=5")) << after.toStdString();
  EXPECT_TRUE(WaitForEvents([&] { return form.State() == csConnected; }, 15000, EventPump::EventLoop));
}

// A connect the window has waiting (the reconnect after a Cancel, a start-up
// delayed by /DELAY) does not take the port from the dialog opened before
// it runs: the window stays Closed while the dialog is open, the dialog's
// own connect finds the device, and the Cancel connects it afterwards.
TEST_F(InterfaceRoundTripTest, AWaitingConnectLeavesThePortToTheOpenDialog) {
  const struct {
    const char* name;
    bool delayedStart;
  } cases[] = {{"reopened at once after a Cancel", false}, {"opened before a delayed start-up", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TThermaSentinelForm& form = c.delayedStart
                                    ? Start({QStringLiteral("ThermaSentinel"), QStringLiteral("/DELAY=1")})
                                    : StartConnected();
    // In the first case this Cancel leaves a reconnect waiting when the dialog opens again.
    if (!c.delayedStart) RunInterface(form, [](TInterfaceDlg& dlg) { dlg.btnCancel->click(); });
    RunInterface(form, [&](TInterfaceDlg& dlg) {
      // Waits until the waiting connect is due, or until start-up has finished.
      EXPECT_TRUE(WaitForEvents([&] { return form.State() != csClosed || form.Started(); }, 10000,
                                EventPump::EventLoop));
      // Longer than the pause before a reconnect.
      EXPECT_FALSE(WaitForEvents([&] { return form.State() != csClosed; }, 1000, EventPump::EventLoop))
          << int(form.State());
      if (!dlg.cbArgoRS485->isChecked()) dlg.cbArgoRS485->click();
      ConnectBusDevice(dlg);
      // The dialog's own connect must not have moved the window out of Closed.
      EXPECT_EQ(form.State(), csClosed);
      dlg.btnCancel->click();
    });
    // After the Cancel the waiting connect runs and reaches the emulator.
    EXPECT_TRUE(WaitForEvents([&] { return form.State() == csConnected; }, 15000, EventPump::EventLoop))
        << int(form.State());
  }
}

}  // namespace
