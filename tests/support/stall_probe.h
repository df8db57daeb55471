#pragma once

// The longest pause of the GUI thread while a test waits: the largest gap
// between the ticks of a 10 ms timer (see stall_limit.h for the limit).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace test_support {

class StallProbe {
 public:
  StallProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { gap_ = std::max(gap_, tick_.restart()); });
  }
  void Start() {
    gap_ = 0;
    tick_.start();
    timer_.start(10);
  }
  qint64 Stop() {
    timer_.stop();
    return gap_;
  }

 private:
  QTimer timer_;
  QElapsedTimer tick_;
  qint64 gap_ = 0;
};

}  // namespace test_support
