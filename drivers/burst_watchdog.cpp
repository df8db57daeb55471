#include "drivers/burst_watchdog.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/clock.h"
#include "transport/com_port.h"

int BurstWatchdog::Look(TComPort& port, int silenceMs, const ReadInput& readInput) {
  // The time first: a byte that came while this thread was held is read
  // below and arrived after it, or is still waiting in the port's queue.
  const Clock::TimePoint look = Clock::Now();
  const auto quietMs = [&] {
    return std::chrono::duration<double, std::milli>(look - port.LastArrival()).count();
  };
  for (const bool lookAtLine : {false, true}) {
    if (readInput) readInput(lookAtLine);
    if (port.InputCount() > 0) return silenceMs;
    if (quietMs() < silenceMs) break;
  }
  if (quietMs() >= silenceMs) return 0;
  return std::clamp(static_cast<int>(std::ceil(silenceMs - std::max(quietMs(), 0.0))), 1, silenceMs);
}
