#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// Where a blocking wait with a deadline takes its time from. The program
// uses the steady clock (Steady()); a test can hand in a clock of its own
// that only moves when the test moves it, so a time-out is decided by the
// order of events and not by how fast the machine schedules the threads.
class WaitClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~WaitClock() = default;

  virtual TimePoint Now() const = 0;
  // Blocks on `cv`, whose mutex `lock` holds, until `woken()` holds or
  // `deadline` has passed (no deadline: until woken). `woken` is evaluated
  // with the lock held; whoever makes it true notifies `cv`.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         const std::optional<TimePoint>& deadline, const std::function<bool()>& woken) = 0;

  // The steady clock, shared by every user.
  static WaitClock& Steady();
};
