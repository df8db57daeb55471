/*
 * Provides the program's real-time WaitClock: Now reads the steady clock, and WaitUntil waits on
 * the condition variable, with the deadline when one is given, and checks woken again after each
 * wake-up.
 */
#include "platform/wait_clock.h"

namespace {

class SteadyWaitClock final : public WaitClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }

  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 const std::optional<TimePoint>& deadline, const std::function<bool()>& woken) override {
    if (deadline) {
      cv.wait_until(lock, *deadline, woken);
    } else {
      cv.wait(lock, woken);
    }
  }
};

}  // namespace

WaitClock& WaitClock::Steady() {
  static SteadyWaitClock clock;
  return clock;
}
