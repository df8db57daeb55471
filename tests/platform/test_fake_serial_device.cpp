/*
 * Tests the fake serial backend. A FakeSerialLine registered under a name stands in for the port,
 * and a FakeSerialDevice opens it and talks to it. The tests check what the line records and what
 * input it delivers. Each fixture test registers a fresh line in SetUp and unregisters it in
 * TearDown, so the name picks the fake only while the test runs. Input injected on the line
 * reaches the device through its I/O thread, or on the writing thread when immediate input is on,
 * and a scripted responder can answer writes. The line records every call with its kind, time and
 * arguments, so a test can check their order and content.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/fake_serial_device.h"
#include "platform/rfc2217_device.h"
#include "platform/tty_device.h"
#include "tests/support/fake_wait_clock.h"
#include "tests/support/read_timeouts.h"
#include "tests/support/wait_for.h"

namespace {

using test_support::ReadTimeouts;
using test_support::WaitFor;

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using CallKind = FakeSerialLine::Call::Kind;

// Registers a fresh line under a name for the duration of a test.
class FakeSerialDeviceTest : public ::testing::Test {
 protected:
  // Register must come before any CreateFor or Open by this name. TearDown removes the name again,
  // so the next test's fresh line can take it.
  void SetUp() override { FakeSerialDevice::Register(name, line); }
  void TearDown() override { FakeSerialDevice::Unregister(name); }

  // While registered, this path selects the fake backend; once unregistered, the same path gives a
  // TtyDevice, as the first test shows.
  const QString name = QStringLiteral("fake:COM7");
  // A new line per test, so recorded calls, DTR state, queued input and scripted results never
  // carry over from one test to the next.
  std::shared_ptr<FakeSerialLine> line = FakeSerialLine::Create();
};

TEST_F(FakeSerialDeviceTest, CreateForPicksTheBackendByPath) {
  auto fake = SerialDevice::CreateFor(name);
  ASSERT_NE(dynamic_cast<FakeSerialDevice*>(fake.get()), nullptr);
  // The path passed to Open is not used: a device made by CreateFor stays bound to the line it was
  // created for.
  EXPECT_EQ(fake->Open(QStringLiteral("ignored: bound to its line")), SerialStatus::Ok);
  EXPECT_TRUE(line->IsOpen());
  EXPECT_NE(
      dynamic_cast<Rfc2217Device*>(SerialDevice::CreateFor(QStringLiteral("rfc2217://host:2217")).get()),
      nullptr);
  EXPECT_NE(dynamic_cast<TtyDevice*>(SerialDevice::CreateFor(QStringLiteral("/dev/ttyS0")).get()), nullptr);
  // After unregistering, the name no longer selects the fake. The device created earlier still
  // drives its line, as the Close below shows.
  FakeSerialDevice::Unregister(name);
  EXPECT_NE(dynamic_cast<TtyDevice*>(SerialDevice::CreateFor(name).get()), nullptr);
  EXPECT_EQ(fake->Close(), SerialStatus::Ok);
  EXPECT_FALSE(line->IsOpen());
}

TEST_F(FakeSerialDeviceTest, OpenFailuresAreScripted) {
  FakeSerialDevice device;
  // No line is registered under this name, so Open gives NotFound. This attempt never reaches the
  // fixture's line and is not among its recorded opens.
  EXPECT_EQ(device.Open(QStringLiteral("unregistered")), SerialStatus::NotFound);
  for (int code : {SerialStatus::NotFound, SerialStatus::AccessDenied}) {
    // The scripted code is what the next Open returns, and a failed open leaves the device closed.
    line->SetOpenResult(code);
    EXPECT_EQ(device.Open(name), code);
    EXPECT_FALSE(device.IsOpen());
  }
  line->SetOpenResult(SerialStatus::Ok);
  ASSERT_EQ(device.Open(name), SerialStatus::Ok);
  FakeSerialDevice second;
  // The line is already held by `device`, so a second device is refused with AccessDenied.
  EXPECT_EQ(second.Open(name), SerialStatus::AccessDenied);  // one open at a time
  // Four opens reached the line: NotFound and AccessDenied from the loop, then Ok, then the
  // refused second open.
  const auto opens = line->CallsOf(CallKind::Open);
  ASSERT_EQ(opens.size(), 4u);
  EXPECT_EQ(opens[0].result, SerialStatus::NotFound);
  EXPECT_EQ(opens[2].result, SerialStatus::Ok);
  EXPECT_EQ(opens[3].result, SerialStatus::AccessDenied);
  // OpenCount is 1 even though four opens were recorded.
  EXPECT_EQ(line->OpenCount(), 1);
}

TEST_F(FakeSerialDeviceTest, RecordsCallsAndFollowsTheDtrRules) {
  FakeSerialDevice device(line);
  ASSERT_EQ(device.Open(name), SerialStatus::Ok);
  EXPECT_TRUE(line->Dtr());  // raised by the open itself

  struct Step {
    const char* what;
    std::function<void()> action;
    bool dtr;  // line state afterwards
  };
  // A single settings object is changed by the steps in turn, so each Configure differs from the
  // previous one in exactly one field.
  SerialLineSettings s;
  // DTR trace: the first Configure applies the default mode and lowers DTR. Changes of baud or
  // parity leave DTR wherever SetDtr put it, and only a change of dtrControl sets DTR from the new
  // mode.
  const Step steps[] = {
      {"first configure drives the disabled mode", [&] { device.Configure(s); }, false},
      {"SetDtr raises", [&] { device.SetDtr(true); }, true},
      {"baud change keeps DTR",
       [&] {
         s.baudRate = 19200;
         device.Configure(s);
       },
       true},
      {"parity change keeps DTR",
       [&] {
         s.parity = SerialLineSettings::Parity::Even;
         device.Configure(s);
       },
       true},
      {"SetDtr lowers", [&] { device.SetDtr(false); }, false},
      {"mode change to enable raises",
       [&] {
         s.dtrControl = SerialLineSettings::DtrControl::Enable;
         device.Configure(s);
       },
       true},
      {"mode change to disable lowers",
       [&] {
         s.dtrControl = SerialLineSettings::DtrControl::Disable;
         device.Configure(s);
       },
       false},
  };
  for (const Step& step : steps) {
    step.action();
    EXPECT_EQ(line->Dtr(), step.dtr) << step.what;
  }

  device.Purge(SerialPurge::RxClear | SerialPurge::TxClear);
  const Bytes data{0x01, 0xFF};
  int written = 0;
  ASSERT_EQ(device.Write(data, written), SerialStatus::Ok);
  EXPECT_EQ(written, 2);
  EXPECT_EQ(line->Written(), data);
  device.Close();
  EXPECT_FALSE(line->Dtr());  // dropped on close

  const auto calls = line->Calls();
  // Eleven calls: Open, one Configure or SetDtr for each step in table order, then Purge, Write
  // and Close.
  const CallKind expected[] = {CallKind::Open,      CallKind::Configure, CallKind::SetDtr,
                               CallKind::Configure, CallKind::Configure, CallKind::SetDtr,
                               CallKind::Configure, CallKind::Configure, CallKind::Purge,
                               CallKind::Write,     CallKind::Close};
  ASSERT_EQ(calls.size(), std::size(expected));
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].kind, expected[i]) << i;
    if (i > 0) {
      // Recorded times never go backwards along the call list.
      EXPECT_GE(calls[i].time, calls[i - 1].time);
    }
  }
  // Index 3 is the baud step's Configure and index 4 the parity step's. Each carries the full
  // settings as they were at that moment.
  EXPECT_EQ(calls[3].settings.baudRate, 19200);
  EXPECT_EQ(calls[4].settings.parity, SerialLineSettings::Parity::Even);
  EXPECT_EQ(calls[8].flags, SerialPurge::RxClear | SerialPurge::TxClear);
  EXPECT_EQ(calls[9].data, data);
  // Settings keeps the last configured baud, because the later steps changed only parity and DTR
  // mode.
  EXPECT_EQ(line->Settings().baudRate, 19200);
}

// Records the RxChar and TxEmpty events a device raises and the thread
// that raised them last.
class EventLog {
 public:
  // Asks only for RxChar and TxEmpty. The callback may run on the device's I/O thread, so both
  // fields are read and written under the mutex.
  void Watch(FakeSerialDevice& device) {
    device.SetEventMask(SerialEvent::RxChar | SerialEvent::TxEmpty);
    device.SetEventCallback([this](std::uint32_t bits) {
      std::lock_guard lock(mutex_);
      // Bits accumulate, so Seen tells which events came at least once, not how often they came.
      seen_ |= bits;
      // Only the thread of the latest call is kept.
      thread_ = std::this_thread::get_id();
    });
  }
  std::uint32_t Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  std::thread::id Thread() {
    std::lock_guard lock(mutex_);
    return thread_;
  }

 private:
  std::mutex mutex_;
  std::uint32_t seen_ = 0;
  std::thread::id thread_;
};

TEST_F(FakeSerialDeviceTest, InjectedInputArrivesOnTheIoThread) {
  EventLog events;  // outlives the device, whose I/O thread may still call it
  FakeSerialDevice device(line);
  events.Watch(device);
  // Injected while the device is closed, so this input is lost and the read below sees none of it.
  line->Inject("lost while closed");
  ASSERT_EQ(device.Open(name), SerialStatus::Ok);
  // The read ends once the six came; the time-out only bounds a read that
  // would wait for more.
  device.SetTimeouts(ReadTimeouts(0, 0, 30000));

  const auto start = SteadyClock::now();
  // Due 60 ms from now. The "ab" injected after it with no delay is delivered first, because input
  // is ordered by when it is due, not by the order of Inject calls.
  line->Inject("late", Ms(60));
  line->Inject("ab");
  Bytes buffer(6);
  int got = 0;
  ASSERT_EQ(device.Read(buffer, got), SerialStatus::Ok);
  EXPECT_EQ(got, 6);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + got), (Bytes{'a', 'b', 'l', 'a', 't', 'e'}));
  // The read can only finish after the 60 ms delay; 55 ms is the lower bound checked.
  EXPECT_GE(SteadyClock::now() - start, Ms(55));

  int written = 0;
  const Bytes one{0x42};
  device.Write(one, written);
  // TxEmpty is raised after the write, on the I/O thread, so the test waits for it before checking
  // both bits together.
  ASSERT_TRUE(WaitFor([&] { return (events.Seen() & SerialEvent::TxEmpty) != 0; }));
  EXPECT_EQ(events.Seen(), SerialEvent::RxChar | SerialEvent::TxEmpty);
  // The events came from a thread other than the test's own.
  EXPECT_NE(events.Thread(), std::this_thread::get_id());
}

TEST_F(FakeSerialDeviceTest, ResponderAnswersWrites) {
  // Runs on each write with the bytes written, and queues their echo plus 0x06, due 10 ms later.
  line->SetResponder([](FakeSerialLine& l, std::span<const std::uint8_t> written) {
    Bytes reply(written.begin(), written.end());
    reply.push_back(0x06);
    l.Inject(reply, Ms(10));
  });
  FakeSerialDevice device(line);
  ASSERT_EQ(device.Open(name), SerialStatus::Ok);
  device.SetTimeouts(ReadTimeouts(0, 0, 30000));
  const Bytes request{0x3F, 0x01};
  int n = 0;
  ASSERT_EQ(device.Write(request, n), SerialStatus::Ok);
  Bytes buffer(3);
  // The read waits for the three bytes of the delayed reply; the 30 s constant only bounds a case
  // that goes wrong.
  ASSERT_EQ(device.Read(buffer, n), SerialStatus::Ok);
  EXPECT_EQ(buffer, (Bytes{0x3F, 0x01, 0x06}));
}

// With immediate input the responder's answer is in the queue, and the
// events raised, when the write returns, on the writing thread; while
// delayed input is pending, input takes the usual way through the I/O
// thread (ordered by when it is due) and reads wait as usual.
TEST_F(FakeSerialDeviceTest, ImmediateInputIsThereWhenTheWriteReturns) {
  // With immediate input on, an undelayed Inject from the responder lands in the queue during
  // Write itself.
  line->SetImmediateInput(true);
  line->SetResponder([](FakeSerialLine& l, std::span<const std::uint8_t> written) {
    Bytes reply(written.begin(), written.end());
    reply.push_back(0x06);
    l.Inject(reply);
  });
  EventLog events;  // outlives the device, whose I/O thread may still call it
  FakeSerialDevice device(line);
  events.Watch(device);
  ASSERT_EQ(device.Open(name), SerialStatus::Ok);
  device.SetTimeouts(ReadTimeouts(0, 0, 60000));
  const Bytes request{0x3F, 0x01};
  int n = 0;
  ASSERT_EQ(device.Write(request, n), SerialStatus::Ok);
  int count = 0;
  ASSERT_EQ(device.InputCount(count), SerialStatus::Ok);
  // Two echoed bytes plus 0x06, all queued before any read.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(events.Seen(), SerialEvent::RxChar | SerialEvent::TxEmpty);
  // Unlike delayed input, the events were raised on the writing thread.
  EXPECT_EQ(events.Thread(), std::this_thread::get_id());
  Bytes buffer(4);
  {
    // The read runs against `clock` while `useClock` exists, so Waits below counts how often the
    // read waited.
    test_support::ObservedSteadyClock clock;
    const test_support::ScopedReadClock useClock(device, clock);
    const auto start = SteadyClock::now();
    // Four bytes are asked for while three are queued.
    ASSERT_EQ(device.Read(buffer, n), SerialStatus::Ok);
    // Nothing more can come: no wait for the read's time-out.
    EXPECT_EQ(clock.Waits(), 0u);
    EXPECT_LT(SteadyClock::now() - start, Ms(30000));
  }
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + n), (Bytes{0x3F, 0x01, 0x06}));

  // With delayed input pending, delivery goes through the I/O thread in due order again: "ab"
  // first, then "late", and the read waits for the 40 ms delay.
  line->Inject("late", Ms(40));
  line->Inject("ab");
  Bytes six(6);
  ASSERT_EQ(device.Read(six, n), SerialStatus::Ok);
  EXPECT_EQ(Bytes(six.begin(), six.begin() + n), (Bytes{'a', 'b', 'l', 'a', 't', 'e'}));
}

TEST_F(FakeSerialDeviceTest, PurgeAndOverflowUseTheSharedQueue) {
  FakeSerialDevice device(line);
  ASSERT_EQ(device.Open(name), SerialStatus::Ok);
  // With an input queue of 4 bytes, only four of the six injected bytes fit, and the overflow is
  // reported as an error.
  device.SetQueueSizes(4, 4);
  line->Inject("abcdef");
  // Delivery is asynchronous, so the test waits until the queue has filled to its size of 4.
  ASSERT_TRUE(WaitFor([&] {
    int count = 0;
    device.InputCount(count);
    return count == 4;
  }));
  std::uint32_t errors = 0;
  device.CommErrors(errors);
  // Overflow is reported as exactly RxOver, with no other error bit set.
  EXPECT_EQ(errors, SerialLineError::RxOver);
  // Purging the receive side empties the queue that the line and the device share.
  device.Purge(SerialPurge::RxClear);
  int count = -1;
  device.InputCount(count);
  EXPECT_EQ(count, 0);
}

TEST_F(FakeSerialDeviceTest, HangUpIsReportedOnce) {
  std::atomic<int> hangUps{0};
  FakeSerialDevice device(line);
  // With an empty mask, RxChar and TxEmpty would not be reported, but a hang-up still is.
  device.SetEventMask(0);  // a hang-up is reported whatever the mask
  device.SetEventCallback([&](std::uint32_t bits) {
    if (bits & SerialEvent::HangUp) ++hangUps;
  });
  ASSERT_EQ(device.Open(name), SerialStatus::Ok);
  line->HangUp();
  ASSERT_TRUE(WaitFor([&] { return hangUps.load() == 1; }));
  // A second hang-up brings no second report. Reads and writes on the hung-up line then fail with
  // BadCommand, while Close still succeeds.
  line->HangUp();
  Bytes buffer(2);
  int n = 0;
  EXPECT_EQ(device.Read(buffer, n), SerialStatus::BadCommand);
  EXPECT_EQ(device.Write(buffer, n), SerialStatus::BadCommand);
  EXPECT_EQ(device.Close(), SerialStatus::Ok);
  EXPECT_EQ(hangUps.load(), 1);
  // The line can be opened again afterwards.
  EXPECT_EQ(device.Open(name), SerialStatus::Ok);
}

}  // namespace
