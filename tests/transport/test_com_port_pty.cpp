// The port on a real line: a pseudo-terminal reached through the port map.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/pty_pair.h"
#include "platform/queued_serial_device.h"
#include "tests/support/fake_wait_clock.h"
#include "transport/com_port.h"
#include "transport/com_port_error.h"
#include "transport/ring_buffer.h"
#include "transport_test_support.h"

namespace {

using transport_test::Drain;
using transport_test::ScopedPortMap;
using transport_test::WaitUntil;
using namespace std::chrono_literals;

// Mapped to the pseudo-terminal in SetUp; the next number maps to a path that does not exist, and
// the one after that is not mapped at all.
constexpr int kPortNumber = 41;

class ComPortPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.IsValid()) << pty.Error();
    // The map gives COM41 the pseudo-terminal's slave and COM42 the missing path; the port is
    // named COM41.
    map = std::make_unique<ScopedPortMap>(std::map<int, QString>{
        {kPortNumber, pty.SlavePath()}, {kPortNumber + 1, QStringLiteral("/nonexistent/ttyTS0")}});
    port.SetPort(QStringLiteral("COM%1").arg(kPortNumber));
  }
  void TearDown() override {
    try {
      port.Close();
    } catch (...) {
      // A test that broke the line on purpose may fail to close it; the
      // port is closed all the same and the next test opens a new one.
    }
  }

  // Returns the open failure's message, or "opened" when Open succeeds.
  static QString OpenError(TComPort& p) {
    try {
      p.Open();
    } catch (const EComPort& e) {
      return e.Message();
    }
    return QStringLiteral("opened");
  }

  PtyPair pty;
  std::unique_ptr<ScopedPortMap> map;
  test_support::ObservedSteadyClock readClock;  // outlives the port's line
  TComPort port;
};

TEST_F(ComPortPty, EveryByteValuePassesUnchangedBothWays) {
  port.SetBaudRate(br115200);
  // A read interval of 0 with a total constant of 2000 makes ReadStr wait for all 256 bytes, and
  // having no events means no handler competes with it for the input.
  port.Timeouts().SetReadInterval(0);
  port.Timeouts().SetReadTotalConstant(2000);
  port.SetEvents({});
  port.Open();
  ASSERT_TRUE(port.Connected());

  QByteArray all;
  for (int i = 0; i < 256; ++i) all.append(static_cast<char>(i));
  EXPECT_EQ(port.WriteStr(all), 256);
  const std::vector<std::uint8_t> atMaster = pty.Read(256, 2000ms);
  // Every byte value is compared raw at the other end, so any translation of a value on the line
  // would show.
  EXPECT_EQ(
      QByteArray(reinterpret_cast<const char*>(atMaster.data()), static_cast<qsizetype>(atMaster.size())),
      all);

  pty.Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(all.constData()), 256));
  QByteArray back;
  EXPECT_EQ(port.ReadStr(back, 256), 256);
  EXPECT_EQ(back, all);
}

TEST_F(ComPortPty, ReadWithoutTimeoutsReturnsAtOnceWithWhatIsThere) {
  // The port's line reads on a clock that counts the waits.
  port.SetDeviceFactory([this](const QString& path) {
    auto device = SerialDevice::CreateFor(path);
    if (auto* queued = dynamic_cast<QueuedSerialDevice*>(device.get())) queued->SetReadClock(readClock);
    return device;
  });
  port.SetEvents({});
  port.Open();
  QByteArray s;
  const auto start = std::chrono::steady_clock::now();
  // With no timeouts set the read returns at once with nothing and never waits on the clock; the
  // 10 s bound only catches a read that blocks.
  EXPECT_EQ(port.ReadStr(s, 10), 0);
  EXPECT_TRUE(s.isEmpty());
  EXPECT_EQ(readClock.Waits(), 0u) << "the read waited";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

  const std::uint8_t three[] = {'a', 'b', 'c'};
  pty.Write(three);
  ASSERT_TRUE(WaitUntil([&] { return port.InputCount() == 3; }));
  EXPECT_EQ(port.ReadStr(s, 10), 3);
  EXPECT_EQ(s, QByteArray("abc"));
  // A zero-length read returns 0 and leaves s empty, so ReadStr replaces the buffer's contents
  // rather than appending.
  EXPECT_EQ(port.ReadStr(s, 0), 0);
  EXPECT_TRUE(s.isEmpty());
  EXPECT_EQ(readClock.Waits(), 0u) << "a read waited";
}

TEST_F(ComPortPty, OpenFailuresCarryTheLineErrorCode) {
  struct Case {
    QString portName;
    QString expected;
  };
  // The fixture's port holds COM41 open, so the first case opens a line already in use and the
  // others open ports that do not resolve.
  port.Open();
  const Case cases[] = {
      {QStringLiteral("COM%1").arg(kPortNumber), QStringLiteral("Unable to open com port (Error: 5)")},
      {QStringLiteral("COM%1").arg(kPortNumber + 1), QStringLiteral("Unable to open com port (Error: 2)")},
      {QStringLiteral("COM%1").arg(kPortNumber + 2), QStringLiteral("Unable to open com port (Error: 2)")},
      {QStringLiteral("COM0"), QStringLiteral("Unable to open com port (Error: 2)")},
      {QStringLiteral("LPT1"), QStringLiteral("Unable to open com port (Error: 2)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.portName.toStdString());
    TComPort second;
    int opened = 0;
    second.OnAfterOpen = [&](QObject*) { ++opened; };
    second.SetPort(c.portName);
    EXPECT_EQ(OpenError(second), c.expected);
    EXPECT_FALSE(second.Connected());
    // No failed open runs OnAfterOpen, and none of them disturbs the open port.
    EXPECT_EQ(opened, 0);
  }
  EXPECT_TRUE(port.Connected());
}

TEST_F(ComPortPty, TransfersOnAClosedPortFailWithoutACode) {
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  std::uint8_t buffer[4] = {};
  const Case cases[] = {
      {"Write", [&] { port.Write(buffer, 4); }},
      {"WriteStr", [&] { port.WriteStr("abc"); }},
      {"Read", [&] { port.Read(buffer, 4); }},
      {"ReadStr",
       [&] {
         QByteArray s;
         port.ReadStr(s, 4);
       }},
  };
  // Each transfer on the closed port throws the same error with number 24 and no system error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      FAIL() << "no error";
    } catch (const EComPort& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Port Not Open"));
      EXPECT_EQ(e.ErrorNumber(), 24);
      EXPECT_EQ(e.WindowsError(), -1);
    }
  }
  // An empty WriteStr returns 0 without throwing, even with the port closed.
  EXPECT_EQ(port.WriteStr(QByteArray()), 0);
}

TEST_F(ComPortPty, ClosingWhileBytesStreamInReturnsPromptlyAndStopsTheHandlers) {
  TRingBuffer ring;
  std::atomic<int> received{0};
  bool closed = false;
  bool handlerAfterClose = false;
  port.SetEvents({evRxChar, evTxEmpty});
  // The 10000-byte input buffer takes the stream while the handler moves bytes into the ring.
  port.Buffer().SetInputSize(10000);
  port.OnRxChar = [&](QObject*, int count) {
    if (closed) handlerAfterClose = true;
    QByteArray s;
    const int n = port.ReadStr(s, count);
    for (int i = 0; i < n; ++i) ring.Put(static_cast<std::uint8_t>(s[i]), 0);
    received += n;
  };
  port.OnAfterClose = [&](QObject*) { closed = true; };
  port.Open();

  std::atomic<bool> stop{false};
  // Each write waits at most 50 ms, so the writer sees the stop flag even when the pseudo-terminal
  // is full.
  std::thread writer([&] {
    std::vector<std::uint8_t> chunk(512, 0x55);
    while (!stop) pty.Write(chunk, 50ms);
  });
  // More than 4096 bytes must have passed through the handler before the close, so the close
  // happens mid-stream.
  EXPECT_TRUE(WaitUntil([&] { return received.load() > 4096; }, 10s));
  const auto start = std::chrono::steady_clock::now();
  port.Close();
  const auto took = std::chrono::steady_clock::now() - start;
  // Drain runs anything still pending; the flag set in OnAfterClose then shows whether an RxChar
  // handler ran after the close.
  Drain();
  stop = true;
  writer.join();
  // No wait for a writer or for output to drain (those take seconds).
  EXPECT_LT(took, 1900ms);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(handlerAfterClose);
}

TEST_F(ComPortPty, AHungUpLineIsReportedAndClosesPromptly) {
  int removed = 0;
  int afterClose = 0;
  port.AddRemovedListener([&](QObject*) { ++removed; });
  port.OnAfterClose = [&](QObject*) { ++afterClose; };
  port.Open();
  // Closing the master end hangs up the slave line the port holds open.
  pty.CloseMaster();
  ASSERT_TRUE(WaitUntil([&] { return removed == 1; }));
  const auto start = std::chrono::steady_clock::now();
  try {
    port.Close();
  } catch (const EComPort&) {
    // A line that is gone may refuse the purge; the port is closed anyway.
  }
  // No wait for a writer or for output to drain (those take seconds).
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1900ms);
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(afterClose, 1);
  Drain();
  // Draining after the close brings no second removal report.
  EXPECT_EQ(removed, 1);
}

}  // namespace
