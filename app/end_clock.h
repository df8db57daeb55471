#pragma once

#include <chrono>
#include <optional>

// The end of the program on a termination signal (SIGTERM, SIGINT): one
// second on the program's own clock, from the moment the signal arrived to
// the process's exit, whatever the device does and however busy the
// machine is.
//
// The end's steps share that second in order. A fixed reserve at its end is
// kept for saving the measurement data and the settings and for the exit
// itself. Of the rest, a running burst's last records come first: their
// wait ends where the device thread's end still has its least share; the
// device thread's end then gets whatever is left.
class EndClock {
 public:
  using Clock = std::chrono::steady_clock;

  // The whole end, from the signal.
  static constexpr int kEndMs = 1000;
  // Saving the data and the settings, and the exit: about 20 ms on an idle
  // machine, up to 260 ms on two cores that real-time loads took away for
  // 50-150 ms at a time; one more such stall still fits.
  static constexpr int kReserveMs = 400;
  // The least the device thread gets to end (cancel its job, close its
  // port) after the last records had theirs.
  static constexpr int kDeviceEndLeastMs = 100;

  // An end that began at `signal`.
  explicit EndClock(Clock::time_point signal) : signal_(signal) {}

  // Milliseconds since the signal.
  int ElapsedMs() const;
  // What the wait for a stopped burst's last records gets (0 when none).
  int LastRecordsMs() const;
  // What the device thread's end gets: all that is left before the reserve
  // (0 when none).
  int DeviceEndMs() const;

  // Notes when the first termination signal arrives: a handler of its own
  // goes in front of the ones installed for SIGTERM and SIGINT, and calls
  // them after it. Called once those are installed.
  static void NoteSignals();
  // When the first termination signal arrived; nothing before one did.
  static std::optional<Clock::time_point> SignalTime();
  // At the process's exit, after a termination signal: one line on stderr,
  // "<program>: end: ended <n> ms after the termination signal".
  static void ReportAtExit();

 private:
  int LeftBeforeReserveMs() const;

  Clock::time_point signal_;
};
