// The Brio loop-maintenance dialogs against the emulated devices on a
// serial line that carries DTR and parity: the bytes each showing, change,
// reset and way of closing puts on the wire, and the device's output after.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "drivers/brio/brio_notify.h"
#include "drivers/device_type.h"
#include "measurement/brio_family.h"
#include "measurement/brio_ma_family.h"
#include "setup_brio/delayed_loop_output.h"
#include "setup_brio/loop_current_output.h"
#include "setup_brio/loop_maintenance_dlg_brio.h"
#include "setup_brio/loop_maintenance_dlg_briov2.h"
#include "setup_brio/loop_maintenance_dlg_dazo4_20.h"
#include "setup_brio/loop_temperature_output.h"
#include "tests/support/brio_emulator.h"
#include "tests/support/wait_for.h"
#include "tools/devsim/brio_wire.h"
#include "ui/d_spin_edit.h"

namespace {

using Frame = std::vector<std::uint8_t>;
using test_support::BrioEmulator;
using test_support::WaitForEvents;

constexpr int kPort = 9;

// Every way a user closes a loop-maintenance dialog.
template <class Dialog>
std::vector<std::pair<const char*, std::function<void(Dialog&)>>> Closings() {
  return {
      {"close button", [](Dialog& d) { d.BtnClose->click(); }},
      {"Esc",
       [](Dialog& d) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &esc);
       }},
      {"close box", [](Dialog& d) { d.close(); }},
  };
}

// Types the digits `text` over the edit's contents at once (well within any delay).
void TypeOver(TDSpinEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &release);
  }
}

class LoopDialogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (family_) family_->Shutdown(500, 2000);
    family_.reset();
    emulator_.Stop();
    qunsetenv("THERMASENTINEL_PORTS");
  }

  // The requests of the loop commands the device got since the last clear
  // (the driver's own polls aside).
  std::vector<Frame> Requests() const {
    std::vector<Frame> out;
    for (const BrioRequestRecord& r : emulator_.Model().Requests())
      if (!r.loader && !r.bytes.empty() &&
          std::find(loopCommands_.begin(), loopCommands_.end(), r.bytes[0]) != loopCommands_.end())
        out.push_back(r.bytes);
    return out;
  }
  bool WaitIdle() {
    return WaitForEvents([&] { return !family_->Busy(); }, 20000);
  }
  // A second-generation family on the emulator's port, powered on until the
  // device was found.
  BrioMaFamily* OpenSecondGeneration() {
    auto* family = new BrioMaFamily(nullptr);
    family_.reset(family);
    bool found = false;
    family->OnBrioNotify = [&, family](std::uint16_t msg, std::uint32_t, std::int32_t) {
      if (msg == MsgBrioPortOpened) family->PowerOn({});
      if (msg == MsgBrioDeviceFound) found = true;
    };
    family->Open(kPort, 0, 0, {});
    EXPECT_TRUE(WaitForEvents([&] { return found; }, 30000));
    EXPECT_TRUE(WaitIdle());
    family->OnBrioNotify = nullptr;
    return family;
  }
  bool WaitForRequest(const Frame& request) {
    return WaitForEvents(
        [&] {
          for (const Frame& r : Requests())
            if (r == request) return true;
          return false;
        },
        20000);
  }
  std::size_t Count(std::uint8_t command) const {
    std::size_t n = 0;
    for (const Frame& r : Requests()) n += !r.empty() && r[0] == command;
    return n;
  }

  QTemporaryDir dir_;
  BrioEmulator emulator_;
  std::unique_ptr<DeviceFamily> family_;
  std::vector<std::uint8_t> loopCommands_;
};

// --- First generation -------------------------------------------------------

class LoopDialogBrioTest : public LoopDialogTest {
 protected:
  // A first-generation device with its output range (°C); `read` false
  // leaves its configuration unread. The device is then switched into loop
  // maintenance, as the main window does before the dialog shows.
  void Connect(double low, double high, bool read = true) {
    loopCommands_ = {0x3A, 0x3D};  // word and byte writes
    BrioProfile profile = BrioProfiles::Default(1, BrioProfiles::Images::TestPattern);
    BrioProfiles::SetOutputRange(profile, low, high);
    ASSERT_TRUE(emulator_.Start(profile, dir_.path(), kPort));
    auto* family = new BrioFamily(nullptr, DeviceType::Voduz1);
    family_.reset(family);
    bool ready = false;
    family->OnComOpen = [family] { family->PowerOn({}); };
    family->OnConnect = [&, family] {
      if (read)
        family->ReadConfiguration({});
      else
        ready = true;
    };
    family->OnAllLoaded = [&] { ready = true; };
    family->Open(kPort, 0, 0, {});
    ASSERT_TRUE(WaitForEvents([&] { return ready; }, 30000));
    ASSERT_TRUE(WaitIdle());
    family->PostDriverJob([](TpyreonBrio& d) { d.EnterLoopMaintenance(); });
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(emulator_.Gen1()->OperatingMode(), BrioWire::kModeLoop);
    family->OnComOpen = nullptr;
    family->OnConnect = nullptr;
    family->OnAllLoaded = nullptr;
    emulator_.Model().ClearRequests();
    dlg_.SetDevice(family);
  }
  // Shows the dialog and waits until it has its range.
  void Show() {
    dlg_.show();
    ASSERT_TRUE(WaitForEvents([&] { return !dlg_.Loading() && dlg_.seIrOut->isEnabled(); }, 10000));
  }
  bool WaitSent() {
    return WaitForEvents([&] { return !dlg_.Output().Pending() && !family_->Busy(); }, 10000);
  }

  TLoopMaintenanceDlgBrio dlg_;
};

TEST_F(LoopDialogBrioTest, EveryShowingSendsTheMiddleOfTheRange) {
  Connect(0.0, 350.0);
  const Frame start{0x3A, 0x02, 0x12, 0x0A, 0xBE};  // 175.0 °C
  for (int showing = 1; showing <= 2; ++showing) {
    SCOPED_TRACE(showing);
    Show();
    EXPECT_EQ(dlg_.seIrOut->MinValue(), 0);
    EXPECT_EQ(dlg_.seIrOut->MaxValue(), 3500);
    EXPECT_EQ(dlg_.seIrOut->Value(), 1750);
    // Not at once: after the delay.
    EXPECT_TRUE(dlg_.Output().Pending());
    EXPECT_EQ(Count(0x3A), 0u);
    ASSERT_TRUE(WaitSent());
    EXPECT_EQ(Requests(), std::vector<Frame>{start});
    EXPECT_EQ(emulator_.Gen1()->LoopOutputWord(), 0x0ABE);
    dlg_.BtnClose->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Requests().back(), (Frame{0x3D, 0x02, 0x61, 0x80}));
    EXPECT_EQ(emulator_.Gen1()->OperatingMode(), BrioWire::kModeNormal);
    // The device is elsewhere before the next showing.
    emulator_.Model().ClearRequests();
    const std::uint8_t other[2] = {0x00, 0x00};
    emulator_.Model().WriteMemory(BrioWire::kLoopOutput, other);
  }
}

TEST_F(LoopDialogBrioTest, TypingWithinTheDelaySendsOnlyTheLastValue) {
  Connect(0.0, 350.0);
  Show();
  ASSERT_TRUE(WaitSent());
  emulator_.Model().ClearRequests();
  TypeOver(dlg_.seIrOut, QStringLiteral("250"));
  EXPECT_EQ(dlg_.seIrOut->text(), QStringLiteral("250"));
  ASSERT_TRUE(WaitSent());
  EXPECT_EQ(Requests(), (std::vector<Frame>{{0x3A, 0x02, 0x12, 0x04, 0xE2}}));  // 25.0 °C
  dlg_.BtnClose->click();
  ASSERT_TRUE(WaitIdle());
}

TEST_F(LoopDialogBrioTest, AnUnreadOrInvertedRangeSendsNothing) {
  struct Case {
    const char* what;
    double low, high;
    bool read;
  };
  for (const Case& c : {Case{"not read", 0.0, 350.0, false}, Case{"inverted", 350.0, 0.0, true}}) {
    SCOPED_TRACE(c.what);
    Connect(c.low, c.high, c.read);
    Show();
    EXPECT_EQ(dlg_.seIrOut->MinValue(), -300);
    EXPECT_EQ(dlg_.seIrOut->MaxValue(), 10000);
    EXPECT_FALSE(dlg_.Output().Pending());
    dlg_.BtnClose->click();
    ASSERT_TRUE(WaitIdle());
    // Only the way back to normal mode, never -100.0 °C.
    EXPECT_EQ(Requests(), (std::vector<Frame>{{0x3D, 0x02, 0x61, 0x80}}));
    TearDown();
  }
}

TEST_F(LoopDialogBrioTest, EveryWayOfClosingLeavesLoopMaintenance) {
  Connect(0.0, 350.0);
  for (const auto& [name, closeIt] : Closings<TLoopMaintenanceDlgBrio>()) {
    SCOPED_TRACE(name);
    Show();
    TypeOver(dlg_.seIrOut, QStringLiteral("1000"));
    closeIt(dlg_);
    EXPECT_FALSE(dlg_.isVisible());
    ASSERT_TRUE(WaitIdle());
    // What was still pending is dropped; the device is back in normal mode.
    EXPECT_EQ(Count(0x3A), 0u);
    ASSERT_FALSE(Requests().empty());
    EXPECT_EQ(Requests().back(), (Frame{0x3D, 0x02, 0x61, 0x80}));
    EXPECT_EQ(emulator_.Gen1()->OperatingMode(), BrioWire::kModeNormal);
    emulator_.Model().ClearRequests();
  }
}

// --- 4-20 mA models ----------------------------------------------------------

class LoopDialogDazoTest : public LoopDialogTest {
 protected:
  void Connect() {
    loopCommands_ = {0x81, 0x82};
    ASSERT_TRUE(emulator_.Start(2, QStringLiteral("brio-2w"), dir_.path(), kPort,
                                test_support::WithTestPatternImages()));
    BrioMaFamily* family = OpenSecondGeneration();
    ASSERT_FALSE(HasFailure());
    emulator_.Model().ClearRequests();
    dlg_.SetDevice(family);
    dlg_.FOnSettingsChanged = [this](QObject* sender) {
      EXPECT_EQ(sender, &dlg_);
      ++callbacks_;
    };
  }
  int Loop() const { return emulator_.Gen2()->LoopOutput(); }
  // Shows the dialog and lets its first second pass (a callback).
  void ShowAndWaitASecond() {
    const int before = callbacks_;
    dlg_.show();
    ASSERT_TRUE(WaitForEvents([&] { return callbacks_ > before; }, 10000));
  }

  TLoopMaintenanceDlgDazo4_20 dlg_;
  int callbacks_ = 0;
};

// The exact wire check counts a driver's retry once, never a write the
// dialog really sent twice.
TEST_F(LoopDialogDazoTest, TwoResetsAreTwoWrites) {
  Connect();
  ShowAndWaitASecond();
  for (int reset = 1; reset <= 2; ++reset) {
    dlg_.BtnReset->click();
    ASSERT_TRUE(WaitForEvents([&] { return Count(0x82) == std::size_t(reset); }, 10000));
    ASSERT_TRUE(WaitIdle());
  }
  EXPECT_EQ(Requests(), (std::vector<Frame>{{0x82}, {0x82}}));
  dlg_.BtnClose->click();
  ASSERT_TRUE(WaitIdle());
}

TEST_F(LoopDialogDazoTest, ShowingSendsNothingAndAChangeSendsAtOnce) {
  Connect();
  for (int showing = 1; showing <= 2; ++showing) {
    SCOPED_TRACE(showing);
    ShowAndWaitASecond();
    EXPECT_EQ(dlg_.seIrOut->Value(), 40);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(Loop(), -1);
    TypeOver(dlg_.seIrOut, QStringLiteral("120"));
    ASSERT_TRUE(WaitForRequest({0x81, 0x78}));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Requests(), (std::vector<Frame>{{0x81, 0x78}}));
    EXPECT_EQ(Loop(), 120);
    EXPECT_FALSE(dlg_.TextMarked());
    dlg_.BtnClose->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Loop(), -1);
    emulator_.Model().ClearRequests();
  }
}

TEST_F(LoopDialogDazoTest, OutOfRangeTextTurnsRedAndSendsNothing) {
  Connect();
  ShowAndWaitASecond();
  TypeOver(dlg_.seIrOut, QStringLiteral("160"));
  ASSERT_TRUE(WaitForRequest({0x81, 0xA0}));
  // The exchange ends first: a retry of it is no request of what follows.
  ASSERT_TRUE(WaitIdle());
  emulator_.Model().ClearRequests();
  TypeOver(dlg_.seIrOut, QStringLiteral("250"));
  EXPECT_TRUE(dlg_.TextMarked());
  EXPECT_EQ(dlg_.seIrOut->palette().color(QPalette::Text), QColor(Qt::red));
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(Loop(), 160);
  // Corrected: sent at once, the colour back.
  TypeOver(dlg_.seIrOut, QStringLiteral("120"));
  ASSERT_TRUE(WaitForRequest({0x81, 0x78}));
  EXPECT_FALSE(dlg_.TextMarked());
  EXPECT_NE(dlg_.seIrOut->palette().color(QPalette::Text), QColor(Qt::red));
  dlg_.BtnClose->click();
  ASSERT_TRUE(WaitIdle());
}

TEST_F(LoopDialogDazoTest, ResetReturnsToNormalAndKeepsTheDialogOpen) {
  Connect();
  ShowAndWaitASecond();
  TypeOver(dlg_.seIrOut, QStringLiteral("120"));
  ASSERT_TRUE(WaitForRequest({0x81, 0x78}));
  dlg_.BtnReset->click();
  ASSERT_TRUE(WaitForRequest({0x82}));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Loop(), -1);
  EXPECT_TRUE(dlg_.isVisible());
  dlg_.close();
  ASSERT_TRUE(WaitIdle());
}

TEST_F(LoopDialogDazoTest, EveryCloseAfterACurrentReturnsToNormal) {
  Connect();
  for (const auto& [name, closeIt] : Closings<TLoopMaintenanceDlgDazo4_20>()) {
    SCOPED_TRACE(name);
    ShowAndWaitASecond();
    TypeOver(dlg_.seIrOut, QStringLiteral("120"));
    ASSERT_TRUE(WaitForRequest({0x81, 0x78}));
    closeIt(dlg_);
    EXPECT_FALSE(dlg_.isVisible());
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(Requests().empty());
    EXPECT_EQ(Requests().back(), Frame{0x82});
    EXPECT_EQ(Loop(), -1);
    emulator_.Model().ClearRequests();
  }
  // The close box without a current sends nothing; the close button resets.
  ShowAndWaitASecond();
  dlg_.close();
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(Requests().empty());
  ShowAndWaitASecond();
  dlg_.BtnClose->click();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Requests(), std::vector<Frame>{Frame{0x82}});
}

TEST_F(LoopDialogDazoTest, NoCallbackAfterClosing) {
  Connect();
  ShowAndWaitASecond();
  dlg_.close();
  const int calls = callbacks_;
  // Timer1 stopped with the dialog: a second and a half without a tick.
  bool ticked = false;
  QTimer::singleShot(1500, [&] { ticked = true; });
  ASSERT_TRUE(WaitForEvents([&] { return ticked; }, 5000));
  EXPECT_EQ(callbacks_, calls);
}

// --- Briov2 ------------------------------------------------------------------

class LoopDialogBriov2Test : public LoopDialogTest {
 protected:
  // A Briov2 device switched into loop maintenance, as the main window
  // does before the dialog shows.
  void Connect() {
    loopCommands_ = {0x81, 0x82};
    ASSERT_TRUE(emulator_.Start(2, QStringLiteral("briov2"), dir_.path(), kPort,
                                test_support::WithTestPatternImages()));
    BrioMaFamily* family = OpenSecondGeneration();
    ASSERT_FALSE(HasFailure());
    StartLoopMaintenance();
    ASSERT_EQ(Loop(), 0);
    emulator_.Model().ClearRequests();
    dlg_.SetDevice(family);
  }
  void StartLoopMaintenance() {
    static_cast<BrioMaFamily&>(*family_).PostDriverJob(
        [](TpyreonBrio_mA& d) { d.StartLoopMaintenance(true); });
    ASSERT_TRUE(WaitIdle());
  }
  int Loop() const { return emulator_.Gen2()->LoopOutput(); }
  // Waits until nothing is pending in the dialog or on the session.
  bool WaitSent() {
    return WaitForEvents([&] { return !dlg_.Output().Pending() && !family_->Busy(); }, 10000);
  }
  // When the device got `request` (the first time since the last clear).
  std::optional<DeviceModel::Clock::time_point> TimeOf(const Frame& request) const {
    for (const BrioRequestRecord& r : emulator_.Model().Requests())
      if (r.bytes == request) return r.time;
    return std::nullopt;
  }

  TLoopMaintenanceDlgBriov2 dlg_;
};

// 5.0 V goes out half a second after every showing, also when the edit
// showed 50 already: the device holds the 0 V loop maintenance started with.
TEST_F(LoopDialogBriov2Test, EveryShowingSendsFiveVoltsAfterTheDelay) {
  Connect();
  for (int showing = 1; showing <= 2; ++showing) {
    SCOPED_TRACE(showing);
    const auto shown = DeviceModel::Clock::now();
    dlg_.show();
    EXPECT_EQ(dlg_.seIrOut->MinValue(), 0);
    EXPECT_EQ(dlg_.seIrOut->MaxValue(), 100);
    EXPECT_EQ(dlg_.seIrOut->Value(), 50);
    EXPECT_EQ(dlg_.lblIrOut->text(), QStringLiteral("mV [1/10 V] :"));
    EXPECT_TRUE(dlg_.ChangeTimer()->isActive());
    EXPECT_EQ(dlg_.ChangeTimer()->interval(), 500);
    ASSERT_TRUE(WaitSent());
    EXPECT_EQ(Requests(), (std::vector<Frame>{{0x81, 0x32}}));
    ASSERT_TRUE(TimeOf({0x81, 0x32}).has_value());
    EXPECT_GE(*TimeOf({0x81, 0x32}) - shown, std::chrono::milliseconds(500));
    EXPECT_EQ(Loop(), 50);
    dlg_.BtnClose->click();
    EXPECT_FALSE(dlg_.isVisible());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Requests(), (std::vector<Frame>{{0x81, 0x32}, {0x82}}));
    EXPECT_EQ(Loop(), -1);
    // Loop maintenance again, as the main window starts it before the next showing.
    StartLoopMaintenance();
    ASSERT_EQ(Loop(), 0);
    emulator_.Model().ClearRequests();
  }
}

// A burst of typing sends only its last value, in tenths of a volt; the
// ends of the range go out as they are.
TEST_F(LoopDialogBriov2Test, TypingWithinTheDelaySendsOnlyTheLastValue) {
  Connect();
  dlg_.show();
  ASSERT_TRUE(WaitSent());
  const struct {
    const char* typed;
    Frame sent;
  } cases[] = {{"73", {0x81, 0x49}}, {"0", {0x81, 0x00}}, {"100", {0x81, 0x64}}, {"250", {0x81, 0x64}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    emulator_.Model().ClearRequests();
    // "7", then "73", within the delay.
    TypeOver(dlg_.seIrOut, QString::fromLatin1(c.typed));
    ASSERT_TRUE(WaitSent());
    EXPECT_EQ(Requests(), std::vector<Frame>{c.sent});
    EXPECT_EQ(Loop(), c.sent[1]);
  }
  // Text that is no number sends nothing.
  emulator_.Model().ClearRequests();
  TypeOver(dlg_.seIrOut, QStringLiteral("7"));
  dlg_.seIrOut->clear();
  EXPECT_FALSE(dlg_.Output().Pending());
  ASSERT_TRUE(WaitSent());
  EXPECT_TRUE(Requests().empty());
  dlg_.BtnClose->click();
  ASSERT_TRUE(WaitIdle());
}

// A change still pending when the dialog closes is never sent: the close
// button (and Esc, its key) ends loop maintenance as the last thing sent,
// the close box sends nothing and leaves the end to the main window's
// restart of the device.
TEST_F(LoopDialogBriov2Test, ClosingDropsAPendingChange) {
  Connect();
  const struct {
    const char* how;
    std::function<void(TLoopMaintenanceDlgBriov2&)> close;
    std::vector<Frame> sent;
  } cases[] = {
      {"close button", [](TLoopMaintenanceDlgBriov2& d) { d.BtnClose->click(); }, {{0x81, 0x32}, {0x82}}},
      {"Esc",
       [](TLoopMaintenanceDlgBriov2& d) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &esc);
       },
       {{0x81, 0x32}, {0x82}}},
      {"close box", [](TLoopMaintenanceDlgBriov2& d) { d.close(); }, {{0x81, 0x32}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    dlg_.show();
    ASSERT_TRUE(WaitSent());
    TypeOver(dlg_.seIrOut, QStringLiteral("73"));
    ASSERT_TRUE(dlg_.Output().Pending());
    c.close(dlg_);
    EXPECT_FALSE(dlg_.isVisible());
    EXPECT_FALSE(dlg_.ChangeTimer()->isActive());
    ASSERT_TRUE(WaitIdle());
    // Half a second more: still nothing of the dropped change.
    bool later = false;
    QTimer::singleShot(700, [&] { later = true; });
    ASSERT_TRUE(WaitForEvents([&] { return later; }, 5000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Requests(), c.sent);
    EXPECT_EQ(Loop(), c.sent.size() == 2 ? -1 : 50);
    StartLoopMaintenance();
    emulator_.Model().ClearRequests();
  }
}

}  // namespace
