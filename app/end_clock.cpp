#include "app/end_clock.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using SteadyClock = EndClock::Clock;

// Steady-clock counts of the first signal; 0 before one arrived. Lock-free,
// so the signal handler may set it.
std::atomic<SteadyClock::rep> g_signalCount{0};
static_assert(std::atomic<SteadyClock::rep>::is_always_lock_free);

constexpr std::array<int, 2> kSignals{SIGTERM, SIGINT};
// The handlers that were installed before ours, by kSignals' index.
std::array<struct sigaction, 2> g_before{};

void NoteSignal(int signal) {
  // Only async-signal-safe work here: the clock read is a clock_gettime.
  SteadyClock::rep expected = 0;
  const SteadyClock::rep now = std::max<SteadyClock::rep>(1, SteadyClock::now().time_since_epoch().count());
  g_signalCount.compare_exchange_strong(expected, now);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] != signal) continue;
    const struct sigaction& before = g_before[i];
    before.sa_handler(signal);
  }
}

void WriteEnd() {
  const auto signal = EndClock::SignalTime();
  if (!signal) return;
  const EndClock clock(*signal);
  char line[128];
  const int n =
      std::snprintf(line, sizeof line, "ThermaSentinel: end: ended %d ms after the termination signal\n",
                    clock.ElapsedMs());
  if (n <= 0) return;
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, static_cast<std::size_t>(n));
}

}  // namespace

int EndClock::ElapsedMs() const {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signal_).count());
}

int EndClock::LeftBeforeReserveMs() const { return std::max(0, kEndMs - kReserveMs - ElapsedMs()); }

int EndClock::LastRecordsMs() const { return std::max(0, LeftBeforeReserveMs() - kDeviceEndLeastMs); }

int EndClock::DeviceEndMs() const { return LeftBeforeReserveMs(); }

void EndClock::NoteSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction before {};
    // Only a plain handler is followed: the default action, an ignored
    // signal and a handler that wants the signal's details stay as they are.
    if (sigaction(kSignals[i], nullptr, &before) != 0 || (before.sa_flags & SA_SIGINFO) != 0 ||
        before.sa_handler == SIG_DFL || before.sa_handler == SIG_IGN)
      continue;
    g_before[i] = before;
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    action.sa_mask = before.sa_mask;
    action.sa_flags = before.sa_flags | SA_RESTART;
    sigaction(kSignals[i], &action, nullptr);
  }
}

std::optional<EndClock::Clock::time_point> EndClock::SignalTime() {
  const Clock::rep count = g_signalCount.load();
  if (count == 0) return std::nullopt;
  return Clock::time_point(Clock::duration(count));
}

void EndClock::ReportAtExit() { std::atexit(WriteEnd); }
