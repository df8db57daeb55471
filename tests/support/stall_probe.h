#pragma once

// Whether the window kept answering while a test waits, in two checks of
// the GUI thread between Start and Stop:
//  - no call on a serial line and no sleep of a driver ran on it
//    (LineThreadWatch, NoLineCall below): such a call pauses the window
//    however short it is and however idle the machine, so this check needs
//    no time limit and no luck;
//  - the longest gap between the ticks of a 10 ms timer, in wall time less
//    the waits for a CPU (WallLessCpuWaitTimer), stays below the limit of
//    stall_limit.h: this catches whatever else blocks the thread for long.

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>

#include "platform/line_thread_watch.h"
#include "tests/support/wall_less_cpu_wait_timer.h"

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
  ~StallProbe() {
    if (watching_) LineThreadWatch::Unwatch();
  }
  StallProbe(const StallProbe&) = delete;
  StallProbe& operator=(const StallProbe&) = delete;

  // On the GUI thread.
  void Start() {
    gap_ = 0;
    ticks_ = 0;
    lineCall_.clear();
    LineThreadWatch::WatchThisThread();
    watching_ = true;
    tick_.start();
    timer_.start(10);
  }
  // The longest gap (ms) since Start.
  qint64 Stop() {
    timer_.stop();
    if (watching_) {
      lineCall_ = LineThreadWatch::FirstCall();
      LineThreadWatch::Unwatch();
      watching_ = false;
    }
    return gap_;
  }
  // The ticks since Start.
  int Ticks() const { return ticks_; }
  // The first call on a line the thread made between Start and Stop, as
  // "Read on /dev/pts/3"; empty when there was none.
  QString LineCall() const { return lineCall_; }

 private:
  QTimer timer_;
  WallLessCpuWaitTimer tick_;
  qint64 gap_ = 0;
  int ticks_ = 0;
  bool watching_ = false;
  QString lineCall_;
};

// Passes when the probe's thread made no call on a line between its Start
// and Stop.
inline ::testing::AssertionResult NoLineCall(const StallProbe& probe) {
  if (probe.LineCall().isEmpty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << probe.LineCall().toStdString() << " ran on the GUI thread";
}

}  // namespace test_support
