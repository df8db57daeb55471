// The checks the window tests make to see that the window kept answering
// (StallProbe), each shown to catch what it is there for: a call on a line
// on the GUI thread however short, and a pause of the GUI thread of the
// time limit.

#include <gtest/gtest.h>

#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "drivers/driver_timer.h"
#include "platform/pty_pair.h"
#include "platform/serial_device.h"
#include "tests/support/stall_limit.h"
#include "tests/support/stall_probe.h"
#include "tests/support/wait_for.h"

namespace {

using test_support::EventPump;
using test_support::StallProbe;
using test_support::WaitForEvents;

// The GUI thread blocked for the limit, as a wait on a device would block
// it: the probe reports a pause of at least the limit, so a check against
// the limit fails. A clock that stands still while the thread blocks (the
// thread's CPU time) would report next to nothing.
TEST(WindowPauseChecks, StallProbeReportsABlockOfTheLimit) {
  const long long limitMs = test_support::StallLimitMs(test_support::kWindowPauseLimitMs);
  StallProbe probe;
  probe.Start();
  int ticksAtBlock = -1;
  QTimer::singleShot(50, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(limitMs));
    ticksAtBlock = probe.Ticks();
  });
  ASSERT_TRUE(WaitForEvents([&] { return ticksAtBlock >= 0 && probe.Ticks() > ticksAtBlock + 2; },
                            static_cast<int>(limitMs) + 10000, EventPump::EventLoop));
  const qint64 gap = probe.Stop();
  EXPECT_GE(gap, limitMs) << "a pause of the limit went unseen";
  // A sleep of the test itself is no call on a line.
  EXPECT_TRUE(test_support::NoLineCall(probe));
}

// A 5 ms read of a line and a 5 ms sleep of a driver on the GUI thread:
// each pauses the window far below any time limit, and the line check
// names it all the same; the same read on another thread passes.
TEST(WindowPauseChecks, LineCheckCatchesAShortCallOnTheGuiThread) {
  PtyPair pty;
  ASSERT_TRUE(pty.IsValid());
  const QString path = pty.SlavePath();
  std::unique_ptr<SerialDevice> line = SerialDevice::CreateFor(path);
  ASSERT_EQ(line->Open(path), SerialStatus::Ok);
  SerialTimeouts timeouts;
  timeouts.readInterval = 0;
  timeouts.readTotalConstant = 5;
  ASSERT_EQ(line->SetTimeouts(timeouts), SerialStatus::Ok);
  const auto read = [&] {
    std::uint8_t buffer[8] = {};
    int n = 0;
    line->Read(buffer, n);
  };

  struct Case {
    const char* name;
    std::function<void()> call;
    std::string caught;  // empty: the check passes
  };
  const Case cases[] = {
      {"a read on the GUI thread", read, "Read on " + path.toStdString()},
      {"a driver's sleep on the GUI thread", [] { DriverTimer::Sleep(5, [] { return false; }); },
       "Driver sleep"},
      {"a read on a thread of its own", [&] { std::thread(read).join(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StallProbe probe;
    probe.Start();
    c.call();
    probe.Stop();
    EXPECT_EQ(probe.LineCall().toStdString(), c.caught);
    EXPECT_EQ(static_cast<bool>(test_support::NoLineCall(probe)), c.caught.empty());
  }
  EXPECT_EQ(line->Close(), SerialStatus::Ok);
}

}  // namespace
