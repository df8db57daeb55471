// The main window's loop-maintenance command with the real Brio dialogs
// and an emulated device, end to end: the step into loop maintenance with
// its progress (the window paints and takes no input), the dialog on the
// device, and the way back to normal operation, in this order on the wire.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "app/scan_device_dlg.h"
#include "app/therma_sentinel_form.h"
#include "setup_brio/loop_maintenance_dlg_brio.h"
#include "setup_brio/loop_maintenance_dlg_briov2.h"
#include "setup_brio/loop_maintenance_dlg_dazo4_20.h"
#include "tests/app/dialog_texts.h"
#include "tests/app/emulated_adapter.h"
#include "tests/support/brio_emulator.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/program_home.h"
#include "tests/support/wait_for.h"
#include "tools/devsim/brio_wire.h"
#include "ui/d_spin_edit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test_support::EventPump;
using test_support::WaitForEvents;
using test_support::WhenShown;

using test_support::kBrioProduct;
using test_support::kDevicePort;
using test_support::kSiliconLabsVendor;

class MainWindowBrioLoopTest : public ::testing::Test {
 protected:
  void TearDown() override {
    form_.reset();
    emulator_.Stop();
  }

  // `profile` on COM9, stored as the device to connect to at start.
  void Prepare(const BrioProfile& profile, bool fahrenheit) {
    ASSERT_TRUE(home_.IsValid());
    ASSERT_TRUE(emulator_.Start(profile, dir_.path(), kDevicePort));
    QFile f(home_.SettingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[MAIN]\r\nTemperatureUnit=" + QByteArray(fahrenheit ? "1" : "0") +
            "\r\n[COM]\r\nCOM=9\r\nDeviceType=" + QByteArray::number(profile.deviceTypeCode) +
            "\r\nBrio_Serial=" + QByteArray::number(profile.serial) +
            "\r\n[Options]\r\nAutoScan=1\r\nAutoStart=0\r\nAskForSaving=0\r\n");
  }
  TThermaSentinelForm& StartConnected() {
    form_ = std::make_unique<TThermaSentinelForm>(QStringList{QStringLiteral("ThermaSentinel")});
    form_->ScanDeviceDlg->Scanner().ListAdapters = [] {
      return QList<TUsbAdapter>{{kDevicePort, kSiliconLabsVendor, kBrioProduct}};
    };
    form_->show();
    TThermaSentinelForm& f = *form_;
    EXPECT_TRUE(WaitForEvents([&] { return f.State() == csConnected && !f.Family()->Busy(); }, 40000,
                              EventPump::EventLoop));
    return f;
  }
  std::vector<Bytes> Requests() const {
    std::vector<Bytes> out;
    for (const BrioRequestRecord& r : emulator_.Model().Requests())
      if (!r.loader) out.push_back(r.bytes);
    return out;
  }
  bool Sent(const Bytes& request) const {
    const auto all = Requests();
    return std::find(all.begin(), all.end(), request) != all.end();
  }
  // Positions of `expected` in the requests, each after the one before
  // (-1 from the first one missing on).
  std::vector<long> InOrder(const std::vector<Bytes>& expected) const {
    const auto all = Requests();
    std::vector<long> at;
    auto from = all.begin();
    for (const Bytes& e : expected) {
      from = std::find(from, all.end(), e);
      at.push_back(from == all.end() ? -1 : long(from - all.begin()));
      if (from != all.end()) ++from;
    }
    return at;
  }
  // Runs the command; until the dialog shows, records whether the window
  // showed progress with its input held. `act` runs in the shown dialog.
  void RunCommand(TThermaSentinelForm& f, QDialog* dialog, std::function<void()> act) {
    emulator_.Model().ClearRequests();
    bool shown = false;
    WhenShown(
        dialog,
        [&, act] {
          shown = true;
          act();
        },
        30000);
    ASSERT_TRUE(f.mLoopMaintenance->isEnabled());
    f.mLoopMaintenanceClick(f.mLoopMaintenance);
    ASSERT_TRUE(WaitForEvents(
        [&] {
          if (f.ProgressBar->value() > 0 && !f.menuWidget()->isEnabled()) progressWithInputHeld_ = true;
          return shown;
        },
        30000, EventPump::EventLoop));
    // The command is over once the device is connected and idle again, the
    // progress is cleared and the window takes input (the device's report
    // and the end of the command's last step may come in either order).
    const auto over = [&] {
      return f.State() == csConnected && !f.Family()->Busy() && f.ProgressBar->value() == 0 &&
             f.menuWidget()->isEnabled();
    };
    EXPECT_TRUE(WaitForEvents(over, 30000, EventPump::EventLoop))
        << "state " << int(f.State()) << ", progress " << f.ProgressBar->value() << ", input "
        << f.menuWidget()->isEnabled();
  }

  // When the device got `request` first since the requests were cleared.
  std::optional<DeviceModel::Clock::time_point> TimeOf(const Bytes& request) const {
    for (const BrioRequestRecord& r : emulator_.Model().Requests())
      if (!r.loader && r.bytes == request) return r.time;
    return std::nullopt;
  }
  long Count(const Bytes& request) const {
    const auto all = Requests();
    return long(std::count(all.begin(), all.end(), request));
  }

  test_support::ProgramHome home_;
  QTemporaryDir dir_;
  test_support::BrioEmulator emulator_;
  std::unique_ptr<TThermaSentinelForm> form_;
  bool progressWithInputHeld_ = false;
};

TEST_F(MainWindowBrioLoopTest, FirstGenerationEntersShowsAndPowersUpAgain) {
  BrioProfile profile = BrioProfiles::Default(1, BrioProfiles::Images::TestPattern);
  BrioProfiles::SetOutputRange(profile, 0.0, 350.0);
  Prepare(profile, false);
  TThermaSentinelForm& f = StartConnected();
  TLoopMaintenanceDlgBrio& dlg = *f.LoopMaintenanceDlgBrio;
  std::uint8_t stateWhileShown = 0;
  RunCommand(f, &dlg, [&] {
    stateWhileShown = f.State();
    // The start value reaches the device; then the user closes.
    EXPECT_TRUE(WaitForEvents([&] { return Sent({0x3A, 0x02, 0x12, 0x0A, 0xBE}); }, 10000));
    EXPECT_EQ(emulator_.Gen1()->OperatingMode(), BrioWire::kModeLoop);
    EXPECT_EQ(emulator_.Gen1()->LoopOutputWord(), 0x0ABE);
    dlg.BtnClose->click();
  });
  EXPECT_EQ(stateWhileShown, csBusy);
  EXPECT_TRUE(progressWithInputHeld_);
  // Enter, the output, leave, then powered up into normal mode.
  const std::vector<long> at = InOrder({{0x3D, 0x02, 0x61, 0x90},
                                        {0x3D, 0x02, 0x64, 0x02},
                                        {0x3A, 0x02, 0x12, 0x0A, 0xBE},
                                        {0x3D, 0x02, 0x61, 0x80},
                                        {0x3D, 0x02, 0x61, 0x8C},
                                        {0x3D, 0x02, 0x61, 0x80}});
  EXPECT_TRUE(std::none_of(at.begin(), at.end(), [](long i) { return i < 0; })) << testing::PrintToString(at);
  EXPECT_EQ(emulator_.Gen1()->OperatingMode(), BrioWire::kModeNormal);
  EXPECT_EQ(f.State(), csConnected);
}

TEST_F(MainWindowBrioLoopTest, FourToTwentyMilliampereCurrentEndsNormalAfterTheCloseBox) {
  Prepare(*BrioProfiles::Find(2, QStringLiteral("brio-2w"), BrioProfiles::Images::TestPattern), true);
  TThermaSentinelForm& f = StartConnected();
  ASSERT_TRUE(f.Fahrenheit());
  TLoopMaintenanceDlgDazo4_20& dlg = *f.LoopMaintenanceDlgDazo4_20;
  bool ticked = false;
  RunCommand(f, &dlg, [&] {
    // Nothing at show; a current at once; the window refreshed every
    // second in its own unit.
    dlg.seIrOut->setFocus();
    dlg.seIrOut->selectAll();
    dlg.seIrOut->insert(QStringLiteral("120"));
    EXPECT_TRUE(WaitForEvents([&] { return emulator_.Gen2()->LoopOutput() == 120; }, 10000));
    QTimer::singleShot(1500, [&] { ticked = true; });
    EXPECT_TRUE(WaitForEvents([&] { return ticked; }, 5000));
    dlg.close();
  });
  // No enter or leave step for this model: no progress.
  EXPECT_FALSE(progressWithInputHeld_);
  const auto all = Requests();
  ASSERT_FALSE(all.empty());
  const std::vector<long> at = InOrder({{0x81, 0x78}, {0x82}});
  ASSERT_GE(at[0], 0);
  ASSERT_GE(at[1], 0);
  // The showing sent no current of its own; the close box ended the test current.
  for (long i = 0; i < at[0]; ++i) EXPECT_NE(all[std::size_t(i)][0], 0x81) << i;
  for (std::size_t i = std::size_t(at[1]) + 1; i < all.size(); ++i) EXPECT_NE(all[i][0], 0x81) << i;
  EXPECT_EQ(emulator_.Gen2()->LoopOutput(), -1);
  EXPECT_TRUE(f.Fahrenheit());
  EXPECT_EQ(f.State(), csConnected);
}

// The Briov2 models (codes 8 and 9): the device is switched into loop
// maintenance (0x81 0x00) before the dialog shows, gets the dialog's 5.0 V
// half a second after it appeared and then only what the user settles on;
// while the dialog shows nothing else reaches the device. Afterwards it is
// restarted (the power-on handshake, "9WAIT"): after the close button has
// ended loop maintenance (0x82), and also after the close box, which sends
// no end of its own. A change pending at closing is never sent.
TEST_F(MainWindowBrioLoopTest, Briov2StartsLoopMaintenanceShowsAndRestarts) {
  const Bytes start{0x81, 0x00};  // the third byte, 0x00, is the line's idle byte
  const Bytes fiveVolts{0x81, 0x32};
  const Bytes handshake{'9', 'W', 'A', 'I', 'T'};
  struct Case {
    const char* how;
    bool closeButton;
  };
  Prepare(*BrioProfiles::Find(2, QStringLiteral("briov2"), BrioProfiles::Images::TestPattern), false);
  TThermaSentinelForm& f = StartConnected();
  TLoopMaintenanceDlgBriov2& dlg = *f.LoopMaintenanceDlgBriov2;
  for (const Case c : {Case{"close button", true}, Case{"close box", false}}) {
    SCOPED_TRACE(c.how);
    std::uint8_t stateWhileShown = 0;
    int loopWhileShown = -2;
    bool polledWhileShown = true;
    progressWithInputHeld_ = false;
    RunCommand(f, &dlg, [&] {
      stateWhileShown = f.State();
      EXPECT_TRUE(WaitForEvents([&] { return Sent(fiveVolts); }, 10000));
      polledWhileShown = f.PollTimer->isActive() || f.State() != csBusy;
      dlg.seIrOut->setFocus();
      dlg.seIrOut->selectAll();
      if (c.closeButton) {
        // "7", then "73", well within the delay: only 7.3 V goes out.
        dlg.seIrOut->insert(QStringLiteral("7"));
        dlg.seIrOut->insert(QStringLiteral("3"));
        EXPECT_TRUE(WaitForEvents([&] { return emulator_.Gen2()->LoopOutput() == 73; }, 10000));
        loopWhileShown = emulator_.Gen2()->LoopOutput();
        // Still pending when the dialog closes: dropped.
        dlg.seIrOut->insert(QStringLiteral("0"));
        dlg.BtnClose->click();
      } else {
        loopWhileShown = emulator_.Gen2()->LoopOutput();
        dlg.seIrOut->insert(QStringLiteral("73"));
        dlg.close();
      }
    });
    EXPECT_EQ(stateWhileShown, csBusy);
    EXPECT_FALSE(polledWhileShown);
    EXPECT_TRUE(progressWithInputHeld_);
    const auto all = Requests();
    const std::vector<long> at = InOrder({start, fiveVolts, handshake});
    ASSERT_TRUE(std::none_of(at.begin(), at.end(), [](long i) { return i < 0; })) << testing::PrintToString(at);
    // 5.0 V once, half a second after the start (the dialog showed after it).
    EXPECT_EQ(Count(fiveVolts), 1);
    ASSERT_TRUE(TimeOf(start) && TimeOf(fiveVolts));
    EXPECT_GE(*TimeOf(fiveVolts) - *TimeOf(start), std::chrono::milliseconds(500));
    // While the dialog showed the window neither polled nor read the
    // device: only loop commands reached it, besides the driver's one probe
    // of its connection (0x01) after the handshake of the start.
    std::vector<Bytes> shown(all.begin() + at[0] + 1, all.begin() + at[2]);
    EXPECT_LE(std::count(shown.begin(), shown.end(), Bytes{0x01}), 1);
    for (const Bytes& r : shown)
      EXPECT_TRUE(r[0] == 0x81 || r[0] == 0x82 || r == Bytes{0x01}) << testing::PrintToString(r);
    shown.erase(std::remove(shown.begin(), shown.end(), Bytes{0x01}), shown.end());
    if (c.closeButton) {
      EXPECT_EQ(loopWhileShown, 73);
      EXPECT_EQ(Count({0x81, 0x07}), 0);
      EXPECT_EQ(Count({0x81, 0x49}), 1);
      EXPECT_EQ(Count({0x81, 0x64}), 0);
      // The end of loop maintenance is the dialog's last word, then the restart.
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back(), Bytes{0x82});
    } else {
      EXPECT_EQ(loopWhileShown, 50);
      EXPECT_EQ(Count({0x82}), 0);
      EXPECT_EQ(Count({0x81, 0x49}), 0);
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back(), fiveVolts);
    }
    // Restarted into normal operation, read and polled again.
    EXPECT_EQ(emulator_.Gen2()->LoopOutput(), -1);
    EXPECT_EQ(f.State(), csConnected);
    EXPECT_TRUE(WaitForEvents([&] { return Sent({0x12}); }, 10000, EventPump::EventLoop));
  }
}

}  // namespace

// The loop-maintenance dialog of every Brio model as the command shows it,
// in degrees Celsius and Fahrenheit, once it shows the device's output: no
// control cut off or drawn over another, every text whole, no number in
// exponent notation.
TEST_F(MainWindowBrioLoopTest, EveryModelsDialogIsLaidOutWhole) {
  struct Case {
    int generation;
    const char* profile;
  };
  const Case cases[] = {{1, "voduz1"},  {2, "briov2"},     {2, "duna-2w-v2"}, {2, "duna-2w2m-v2"},
                        {2, "brio-2w"}, {2, "duna-2w-v1"}, {2, "fenn-2w"}};
  for (const Case& c : cases) {
    for (const bool fahrenheit : {false, true}) {
      const std::string where = std::string(c.profile) + (fahrenheit ? " \u00B0F" : " \u00B0C");
      SCOPED_TRACE(where);
      Prepare(*BrioProfiles::Find(c.generation, QString::fromLatin1(c.profile)), fahrenheit);
      TThermaSentinelForm& f = StartConnected();
      QDialog* dialog = c.generation == 1 ? static_cast<QDialog*>(f.LoopMaintenanceDlgBrio)
                        : c.profile == std::string("briov2")
                            ? static_cast<QDialog*>(f.LoopMaintenanceDlgBriov2)
                            : static_cast<QDialog*>(f.LoopMaintenanceDlgDazo4_20);
      RunCommand(f, dialog, [&] {
        // What the dialog shows at first has reached it (the first
        // generation's output value after the device's answer).
        WaitForEvents([] { return false; }, 1200);
        const QStringList faults = test_support::ShownFaults(dialog);
        EXPECT_TRUE(faults.isEmpty()) << where << ", " << dialog->objectName().toStdString() << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
        if (qEnvironmentVariableIsSet("TS_GRAB"))
          dialog->grab().save(qEnvironmentVariable("TS_GRAB") + QLatin1Char('/') + dialog->objectName() +
                              QLatin1Char('-') + QString::fromLatin1(c.profile) +
                              QString::fromLatin1(fahrenheit ? "-F" : "-C") + QStringLiteral(".png"));
        dialog->close();
      });
      form_.reset();
      emulator_.Stop();
    }
  }
}
