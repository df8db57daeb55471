#pragma once

// The longest pause of the GUI thread while a test waits: the largest gap
// between the ticks of a 10 ms timer, less the time the thread only waited
// for a CPU (see thread_timer.h), so a busy machine does not count as a
// stall but a blocking wait does (see stall_limit.h for the limit).

#include <QObject>
#include <QTimer>
#include <algorithm>

#include "tests/support/thread_timer.h"

namespace test_support {

class StallProbe {
 public:
  StallProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      gap_ = std::max(gap_, tick_.restart());
      ++ticks_;
    });
  }
  // On the GUI thread.
  void Start() {
    gap_ = 0;
    ticks_ = 0;
    tick_.start();
    timer_.start(10);
  }
  // The longest gap (ms) since Start.
  qint64 Stop() {
    timer_.stop();
    return gap_;
  }
  // The ticks since Start.
  int Ticks() const { return ticks_; }

 private:
  QTimer timer_;
  ThreadTimer tick_;
  qint64 gap_ = 0;
  int ticks_ = 0;
};

}  // namespace test_support
