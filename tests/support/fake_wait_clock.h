#pragma once

// A WaitClock that stands still until the test moves it. A reader blocked
// on it wakes when what it waits for happens or when the test moves the
// clock; the test sees when the reader has gone back to waiting, so it can
// play arrivals and time-outs in a fixed order, whatever the load.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/wait_clock.h"

namespace test_support {

class FakeWaitClock : public WaitClock {
 public:
  TimePoint Now() const override {
    std::lock_guard guard(mutex_);
    return now_;
  }

  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 const std::optional<TimePoint>& deadline, const std::function<bool()>& woken) override {
    std::uint64_t moves = 0;
    {
      std::lock_guard guard(mutex_);
      moves = moves_;
      waiter_ = Waiter{&cv, lock.mutex(), deadline};
      ++waits_;
    }
    // Every move of the clock wakes the reader, which looks at the time
    // again and goes back to waiting unless its deadline has come.
    cv.wait(lock, [&] { return woken() || Moves() != moves; });
    std::lock_guard guard(mutex_);
    waiter_.reset();
  }

  // Moves the clock to `t` (never back) and wakes a waiting reader.
  void AdvanceTo(TimePoint t) {
    std::optional<Waiter> waiter;
    {
      std::lock_guard guard(mutex_);
      if (t > now_) now_ = t;
      ++moves_;
      waiter = waiter_;
    }
    if (!waiter) return;
    // Taking the reader's mutex first: the reader is either inside its
    // wait, so the notification reaches it, or it has not yet looked at
    // the clock and will see the new time.
    std::lock_guard readerLock(*waiter->mutex);
    waiter->cv->notify_all();
  }
  void Advance(std::chrono::milliseconds by) { AdvanceTo(Now() + by); }

  // How many waits have begun so far.
  std::uint64_t Waits() const {
    std::lock_guard guard(mutex_);
    return waits_;
  }
  // Whether a reader waits now, and until when (none: without a deadline).
  bool Waiting() const {
    std::lock_guard guard(mutex_);
    return waiter_.has_value();
  }
  std::optional<TimePoint> Deadline() const {
    std::lock_guard guard(mutex_);
    return waiter_ ? waiter_->deadline : std::nullopt;
  }

 private:
  struct Waiter {
    std::condition_variable* cv;
    std::mutex* mutex;
    std::optional<TimePoint> deadline;
  };

  std::uint64_t Moves() const {
    std::lock_guard guard(mutex_);
    return moves_;
  }

  mutable std::mutex mutex_;
  // Far from the epoch, which the queue takes for "nothing arrived yet".
  TimePoint now_ = TimePoint{} + std::chrono::hours(1);
  std::uint64_t moves_ = 0;
  std::uint64_t waits_ = 0;
  std::optional<Waiter> waiter_;
};

// The steady clock, counting the waits that begin on it: a test can hand a
// reader's wait on the real clock its arrival while it waits.
class ObservedSteadyClock : public WaitClock {
 public:
  TimePoint Now() const override { return WaitClock::Steady().Now(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 const std::optional<TimePoint>& deadline, const std::function<bool()>& woken) override {
    ++waits_;
    WaitClock::Steady().WaitUntil(lock, cv, deadline, woken);
  }
  std::uint64_t Waits() const { return waits_.load(); }

 private:
  std::atomic<std::uint64_t> waits_{0};
};

// Hands a device's reads `clock` for the life of this guard, then gives
// them the steady clock back (the device's I/O thread may outlive `clock`).
template <typename Device>
class ScopedReadClock {
 public:
  ScopedReadClock(Device& device, WaitClock& clock) : device_(device) { device_.SetReadClock(clock); }
  ~ScopedReadClock() { device_.SetReadClock(WaitClock::Steady()); }
  ScopedReadClock(const ScopedReadClock&) = delete;
  ScopedReadClock& operator=(const ScopedReadClock&) = delete;

 private:
  Device& device_;
};

}  // namespace test_support
