#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <numeric>
#include <ostream>
#include <span>
#include <thread>
#include <vector>

#include "platform/serial_device.h"
#include "tests/support/fake_wait_clock.h"
#include "tests/support/wait_for.h"

// Cases of the read time-out engine: time-outs, bytes queued before the
// call, bytes arriving during it, the size asked for, and what the read
// must return after how long. Times are those of a FakeWaitClock, which
// stands still while the threads run, so every figure is exact: the case
// is decided by the order of arrivals and deadlines alone.
struct ReadEngineCase {
  const char* name;
  std::uint32_t interval;
  std::uint32_t multiplier;
  std::uint32_t constant;
  int queued;  // bytes already queued when the read starts
  struct Arrival {
    int atMs;
    int count;
  };
  std::vector<Arrival> arrivals;  // relative to the start of the read
  int n;                          // bytes asked for
  int expected;                   // bytes returned
  int elapsedMs;                  // when the read returns
};

inline std::ostream& operator<<(std::ostream& os, const ReadEngineCase& c) { return os << c.name; }

inline constexpr std::uint32_t kMaxDword = SerialTimeouts::kMaxDword;

inline std::vector<ReadEngineCase> ReadEngineCases() {
  // No arrival falls on a deadline: the cases never depend on which of two
  // things at the same instant comes first. Arrivals reach the reader one
  // byte at a time, so a read that returns on its first byte takes one.
  return {
      {"ImmediateReturnsWhatIsQueued", kMaxDword, 0, 0, 3, {{200, 5}}, 10, 3, 0},
      {"ImmediateOnEmptyQueue", kMaxDword, 0, 0, 0, {{200, 5}}, 10, 0, 0},
      {"ImmediateNeverMoreThanAsked", kMaxDword, 0, 0, 8, {}, 5, 5, 0},
      {"SearchProbeWaitsFullConstant", 0, 0, 350, 0, {{50, 18}}, 19, 18, 350},
      {"ConstantEndsWhenAllArrived", 0, 0, 350, 0, {{50, 19}}, 19, 19, 50},
      {"ConstantWithStraddlingReply", 0, 0, 300, 3, {{30, 4}}, 7, 7, 30},
      {"ConstantExpiresBeforeLateReply", 0, 0, 60, 0, {{400, 4}}, 4, 0, 60},
      {"FirstByteWaitsForOneByte", kMaxDword, kMaxDword, 600, 0, {{40, 1}, {400, 3}}, 10, 1, 40},
      {"FirstByteReturnsQueuedAtOnce", kMaxDword, kMaxDword, 600, 2, {{200, 3}}, 10, 2, 0},
      {"FirstByteTimesOut", kMaxDword, kMaxDword, 60, 0, {}, 10, 0, 60},
      {"MaxIntervalWithConstantWaitsForAll", kMaxDword, 0, 400, 1, {{20, 2}, {50, 2}}, 5, 5, 50},
      {"MaxIntervalWithConstantTimesOut", kMaxDword, 0, 100, 1, {{20, 2}}, 10, 3, 100},
      {"MultiplierScalesWithCount", 0, 10, 50, 0, {}, 5, 0, 100},
      {"IntervalEndsAfterGap", 100, 0, 0, 0, {{40, 1}, {70, 1}}, 10, 2, 170},
      {"IntervalNotBeforeFirstByte", 30, 0, 120, 0, {}, 10, 0, 120},
      {"IntervalKeptOpenByArrivals", 120, 0, 2000, 0, {{10, 1}, {60, 1}, {110, 1}, {160, 1}}, 10, 4, 280},
      {"TotalEndsBeforeInterval", 400, 0, 150, 0, {{20, 1}}, 10, 1, 150},
      {"NoTimeoutsWaitsForAll", 0, 0, 0, 2, {{30, 3}}, 5, 5, 30},
  };
}

// `count` bytes counting up from `first`. Byte k of a case is k: the queued
// bytes first, then the arrivals in order, so what a read returns shows
// which bytes it took.
inline std::vector<std::uint8_t> CaseBytes(int first, int count) {
  std::vector<std::uint8_t> v(static_cast<std::size_t>(count));
  std::iota(v.begin(), v.end(), static_cast<std::uint8_t>(first));
  return v;
}

struct ReadEngineOutcome {
  int rc = -1;
  std::vector<std::uint8_t> bytes;  // what the read returned
  long long elapsedMs = -1;         // on the fake clock, from its start to its return
};

// Plays case `c` on `clock` against a read started on a thread of its own
// (the case's queued bytes are in place already). The clock moves only
// while the reader waits: to the next arrival, where the bytes go onto the
// line one at a time through `feed` (each one wakes the reader, and the
// next comes once it waits again), or to the reader's deadline, whichever
// comes first. `abort` ends a read that would wait for ever.
inline ReadEngineOutcome PlayReadEngineCase(const ReadEngineCase& c, test_support::FakeWaitClock& clock,
                                            const std::function<void(std::uint8_t)>& feed,
                                            const std::function<int(std::span<std::uint8_t>, int&)>& read,
                                            const std::function<void()>& abort) {
  using std::chrono::milliseconds;
  const auto start = clock.Now();
  ReadEngineOutcome outcome;
  std::atomic<bool> done{false};
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(c.n));
  std::thread reader([&] {
    int got = -1;
    outcome.rc = read(buffer, got);
    outcome.bytes.assign(buffer.begin(), buffer.begin() + std::max(got, 0));
    outcome.elapsedMs = std::chrono::duration_cast<milliseconds>(clock.Now() - start).count();
    done = true;
  });
  // Until the reader has returned or waits again after what the test did
  // (a real-time bound only against a read that hangs).
  auto settled = [&](std::uint64_t waitsBefore) {
    return test_support::WaitFor([&] { return done || clock.Waits() > waitsBefore; },
                                 std::chrono::milliseconds(10000));
  };
  std::vector<int> arrivalMs;  // one entry a byte
  for (const auto& a : c.arrivals)
    arrivalMs.insert(arrivalMs.end(), static_cast<std::size_t>(a.count), a.atMs);
  std::size_t next = 0;
  std::uint8_t value = static_cast<std::uint8_t>(c.queued);
  bool ok = settled(0);
  while (ok && !done) {
    const std::uint64_t waits = clock.Waits();
    const auto deadline = clock.Deadline();
    const bool arrivalNext = next < arrivalMs.size();
    const auto arrivalAt = arrivalNext ? start + milliseconds(arrivalMs[next]) : start;
    if (arrivalNext && deadline && arrivalAt == *deadline) {
      ADD_FAILURE() << "an arrival falls on the reader's deadline";
      ok = false;
    } else if (arrivalNext && (!deadline || arrivalAt < *deadline)) {
      if (clock.Now() < arrivalAt) {
        clock.AdvanceTo(arrivalAt);
      } else {
        feed(value++);
        ++next;
      }
      ok = settled(waits);
    } else if (deadline) {
      clock.AdvanceTo(*deadline);
      ok = settled(waits);
    } else {
      ADD_FAILURE() << "the read waits without a deadline and nothing is left to arrive";
      ok = false;
    }
  }
  if (!ok) {
    ADD_FAILURE() << "the read did not end as the case says";
    abort();
  }
  reader.join();
  return outcome;
}

// What every engine must give for `c`.
inline void ExpectOutcome(const ReadEngineCase& c, const ReadEngineOutcome& outcome) {
  EXPECT_EQ(outcome.rc, SerialStatus::Ok);
  EXPECT_EQ(outcome.bytes, CaseBytes(0, c.expected)) << "the bytes, in the order they came";
  EXPECT_EQ(outcome.elapsedMs, c.elapsedMs);
}
