#pragma once

#include <functional>

class TComPort;

// The look a burst's silence watchdog takes when its timer runs out.
//
// The timer runs out on the driver's thread, which may have been kept off
// the processor with the rest of the program (a suspended laptop, a swap
// storm, a debugger) while the device went on sending: the bytes of that
// time may still wait in the port's queue or in the line, and the port's
// own thread may hand them on only after the timer's expiry was seen. So
// the look takes its time first, then reads what the port and the line
// hold, then the newest arrival: the line counts as silent only when no
// byte arrived within the silence time before the look, by the times the
// bytes arrived.
class BurstWatchdog {
 public:
  // Moves what the port's queue holds into the driver's ring, and with
  // `lookAtLine` what the line holds (BurstInput::Read).
  using ReadInput = std::function<void(bool lookAtLine)>;

  // 0 when the line has been silent for `silenceMs` by the look's time;
  // otherwise the milliseconds left until it would be (at most
  // `silenceMs`), for which the watchdog is armed again. Input left in the
  // port's queue (the ring had no room) is no silence. The line is looked
  // at only when the queue shows a silence: what it hands on comes in
  // chunks that must not pile up on a queue the ring lags behind. The
  // port's exceptions pass through.
  static int Look(TComPort& port, int silenceMs, const ReadInput& readInput);
};
