#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

#include "platform/serial_input_queue.h"
#include "read_engine_cases.h"
#include "tests/support/fake_wait_clock.h"
#include "tests/support/read_timeouts.h"
#include "tests/support/wait_for.h"

namespace {

using test_support::ReadTimeouts;

using Ms = std::chrono::milliseconds;

class SerialInputQueueEngine : public ::testing::TestWithParam<ReadEngineCase> {};

TEST_P(SerialInputQueueEngine, ReturnsWhatArrivedWhenTheCaseSays) {
  const ReadEngineCase& c = GetParam();
  test_support::FakeWaitClock clock;
  SerialInputQueue queue(1000);
  queue.SetClock(clock);
  queue.Append(CaseBytes(0, c.queued));
  const ReadEngineOutcome outcome = PlayReadEngineCase(
      c, clock, [&](std::uint8_t byte) { queue.Append(std::span(&byte, 1)); },
      [&](std::span<std::uint8_t> buffer, int& got) {
        return queue.Read(buffer, ReadTimeouts(c.interval, c.multiplier, c.constant), got);
      },
      [&] { queue.Abort(); });
  ExpectOutcome(c, outcome);
}

INSTANTIATE_TEST_SUITE_P(Table, SerialInputQueueEngine, ::testing::ValuesIn(ReadEngineCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The same engine on the steady clock: a time-out ends the read no sooner
// than it says, an arrival ends a long wait at once, and a gap after the
// last byte ends it no sooner than the interval. The upper bounds only
// tell a wait that ended from one that ran into the long time-out.
TEST(SerialInputQueueOnTheSteadyClock, TimeOutIsHonoured) {
  SerialInputQueue queue(100);
  std::vector<std::uint8_t> buffer(4);
  int got = -1;
  SerialInputQueue::ReadEnd end = SerialInputQueue::ReadEnd::Done;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(queue.Read(buffer, ReadTimeouts(0, 0, 100), got, &end), SerialStatus::Ok);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(got, 0);
  EXPECT_EQ(end, SerialInputQueue::ReadEnd::TimedOut);
  EXPECT_GE(elapsed, Ms(100));
  EXPECT_LT(elapsed, Ms(30000));
}

// A read of three bytes with `interval` and a long total time-out, on the
// steady clock; once the reader waits, `arriving` arrives. What it read and
// how long after the arrival its read ended.
struct TReadAfterArrival {
  int got = -1;
  std::vector<std::uint8_t> buffer;
  std::chrono::steady_clock::duration sinceArrival{};
};
TReadAfterArrival ReadWhileBytesArrive(std::uint32_t interval, const std::vector<std::uint8_t>& arriving) {
  test_support::ObservedSteadyClock clock;
  SerialInputQueue queue(100);
  queue.SetClock(clock);
  TReadAfterArrival result;
  result.buffer.resize(3);
  std::atomic<int> got{-1};
  std::thread reader([&] {
    int n = -1;
    queue.Read(result.buffer, ReadTimeouts(interval, 0, 60000), n);
    got = n;
  });
  EXPECT_TRUE(test_support::WaitFor([&] { return clock.Waits() > 0; }, Ms(10000)));
  const auto arrival = std::chrono::steady_clock::now();
  queue.Append(arriving);
  reader.join();
  result.sinceArrival = std::chrono::steady_clock::now() - arrival;
  result.got = got.load();
  return result;
}

TEST(SerialInputQueueOnTheSteadyClock, ArrivalEndsTheWait) {
  const TReadAfterArrival read = ReadWhileBytesArrive(0, CaseBytes(7, 3));
  EXPECT_LT(read.sinceArrival, Ms(30000));
  EXPECT_EQ(read.got, 3);
  EXPECT_EQ(read.buffer, CaseBytes(7, 3));
}

TEST(SerialInputQueueOnTheSteadyClock, IntervalCountsFromTheLastArrival) {
  const TReadAfterArrival read = ReadWhileBytesArrive(50, CaseBytes(9, 1));
  EXPECT_EQ(read.got, 1);
  EXPECT_EQ(read.buffer[0], 9);
  EXPECT_GE(read.sinceArrival, Ms(50));
  EXPECT_LT(read.sinceArrival, Ms(30000));
}

TEST(SerialInputQueue, OverflowDropsNewestAndFlagsRxOver) {
  SerialInputQueue queue(10);
  EXPECT_NE(queue.Append(CaseBytes(1, 8)) & SerialEvent::RxChar, 0u);
  queue.Append(CaseBytes(100, 5));
  EXPECT_EQ(queue.Size(), 10u);
  EXPECT_EQ(queue.TakeErrors(), SerialLineError::RxOver);
  EXPECT_EQ(queue.TakeErrors(), 0u);  // read and cleared
  std::vector<std::uint8_t> out(20);
  int got = 0;
  queue.Read(out, ReadTimeouts(kMaxDword, 0, 0), got);
  ASSERT_EQ(got, 10);
  const std::vector<std::uint8_t> expected{1, 2, 3, 4, 5, 6, 7, 8, 100, 101};
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + got), expected);
  // The dropped bytes are counted, and stay counted through a purge.
  EXPECT_EQ(queue.DroppedCount(), 3u);
  queue.Append(CaseBytes(1, 12));
  EXPECT_EQ(queue.DroppedCount(), 5u);
  queue.Clear();
  queue.Append(CaseBytes(50, 4));
  EXPECT_EQ(queue.DroppedCount(), 5u);
}

// A reader learns where in what it read bytes were dropped: at the byte
// that followed them, however the reads cut the stream; a purge forgets
// the drops among the purged bytes.
TEST(SerialInputQueue, DropsAreFoundWhereTheyWereRead) {
  SerialInputQueue queue(10);
  const auto read = [&queue](int n) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
    int got = 0;
    const std::uint64_t from = queue.ReadCount();
    queue.Read(out, ReadTimeouts(kMaxDword, 0, 0), got);
    EXPECT_EQ(got, n);
    return queue.LossesReadSince(from);
  };
  queue.Append(CaseBytes(1, 12));  // 11 and 12 dropped: the next byte follows them
  queue.Append(CaseBytes(20, 1));  // dropped too, at the same place
  EXPECT_EQ(read(4), std::vector<int>{});
  queue.Append(CaseBytes(30, 6));  // 30..33 queued, 34 and 35 dropped
  EXPECT_EQ(read(6), std::vector<int>{});
  EXPECT_EQ(read(2), std::vector<int>{0});  // (11 12 20 lost) 30 31
  queue.Append(CaseBytes(40, 2));
  EXPECT_EQ(read(4), std::vector<int>{2});  // 32 33 (34 35 lost) 40 41
  queue.Append(CaseBytes(50, 12));          // two dropped, then purged
  queue.Clear();
  queue.Append(CaseBytes(70, 10));
  EXPECT_EQ(read(10), std::vector<int>{});
}

TEST(SerialInputQueue, EventBitsOfAnAppend) {
  SerialInputQueue queue(10);
  queue.SetEventChar('\r');
  EXPECT_EQ(queue.Append(CaseBytes('a', 3)), SerialEvent::RxChar);
  const std::uint8_t withFlag[] = {'x', '\r'};
  EXPECT_EQ(queue.Append(withFlag), SerialEvent::RxChar | SerialEvent::RxFlag);
  // 5 -> 8 of 10 crosses the 80 % mark.
  EXPECT_EQ(queue.Append(CaseBytes('a', 3)), SerialEvent::RxChar | SerialEvent::Rx80Full);
  EXPECT_EQ(queue.Append(std::span<const std::uint8_t>()), 0u);
}

TEST(SerialInputQueue, DiscardNullDropsZeroBytes) {
  SerialInputQueue queue(10);
  queue.SetDiscardNull(true);
  const std::uint8_t bytes[] = {0, 1, 0, 2, 0};
  queue.Append(bytes);
  EXPECT_EQ(queue.Size(), 2u);
  const std::uint8_t zeros[] = {0, 0};
  EXPECT_EQ(queue.Append(zeros), 0u);  // nothing queued, nothing raised
}

TEST(SerialInputQueue, BytesReadBeforeAClearAreDropped) {
  SerialInputQueue queue(100);
  const std::uint64_t before = queue.Generation();
  queue.Append(CaseBytes(0, 4));
  queue.Clear();
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_EQ(queue.Append(CaseBytes(0, 3), before), 0u);  // read from the line before the purge
  EXPECT_EQ(queue.Size(), 0u);
  queue.Append(CaseBytes(0, 2), queue.Generation());  // arrived after it
  EXPECT_EQ(queue.Size(), 2u);
}

TEST(SerialInputQueue, AbortWakesABlockedReaderWithItsCount) {
  test_support::FakeWaitClock clock;
  SerialInputQueue queue(100);
  queue.SetClock(clock);
  std::atomic<int> got{-1};
  std::atomic<int> rc{-1};
  SerialInputQueue::ReadEnd end = SerialInputQueue::ReadEnd::Done;
  std::thread reader([&] {
    std::vector<std::uint8_t> buffer(10);
    int n = 0;
    rc = queue.Read(buffer, ReadTimeouts(0, 0, 0), n, &end);  // no time-out at all
    got = n;
  });
  queue.Append(CaseBytes(0, 2));
  // Aborted once it has taken the two bytes and waits for more.
  ASSERT_TRUE(test_support::WaitFor([&] { return queue.Size() == 0 && clock.Waiting(); }, Ms(10000)));
  queue.Abort();
  reader.join();
  EXPECT_EQ(rc, SerialStatus::Ok);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(end, SerialInputQueue::ReadEnd::Aborted);  // not a time-out: the line is not looked at again
}

TEST(SerialInputQueue, HangUpDeliversQueuedBytesThenFails) {
  SerialInputQueue queue(100);
  queue.Append(CaseBytes(0, 3));
  queue.SetHungUp();
  EXPECT_TRUE(queue.HungUp());
  EXPECT_EQ(queue.Append(CaseBytes(0, 3)), 0u);
  std::vector<std::uint8_t> buffer(10);
  int got = 0;
  EXPECT_EQ(queue.Read(buffer, ReadTimeouts(0, 0, 1000), got), SerialStatus::Ok);
  EXPECT_EQ(got, 3);
  EXPECT_EQ(queue.Read(buffer, ReadTimeouts(0, 0, 1000), got), SerialStatus::BadCommand);
  EXPECT_EQ(got, 0);
  queue.Reset();
  EXPECT_FALSE(queue.HungUp());
}

TEST(SerialInputQueue, ShutdownWakesABlockedReader) {
  SerialInputQueue queue(100);
  std::atomic<int> rc{-1};
  SerialInputQueue::ReadEnd end = SerialInputQueue::ReadEnd::Done;
  std::thread reader([&] {
    std::vector<std::uint8_t> buffer(10);
    int n = 0;
    rc = queue.Read(buffer, ReadTimeouts(0, 0, 0), n, &end);
  });
  queue.Shutdown();
  reader.join();
  EXPECT_EQ(rc, SerialStatus::BadCommand);
  EXPECT_EQ(end, SerialInputQueue::ReadEnd::Closed);
}

TEST(SerialInputQueue, ZeroLengthReadMovesNothing) {
  SerialInputQueue queue(100);
  queue.Append(CaseBytes(0, 3));
  int got = -1;
  EXPECT_EQ(queue.Read(std::span<std::uint8_t>(), ReadTimeouts(0, 0, 0), got), SerialStatus::Ok);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(queue.Size(), 3u);
}

}  // namespace
