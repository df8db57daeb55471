#pragma once

// Bounded waits for tests: a condition is polled until it holds or the
// deadline passes, never a fixed sleep alone.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

// Polls `done` every millisecond until it holds or `timeout` passed, without
// running an event loop: for conditions that other threads make true.
// Returns done().
template <typename Pred>
bool WaitFor(Pred done, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// How WaitForEvents keeps the event loop going.
enum class EventPump {
  ProcessEvents,  // handles what is queued, then sleeps a millisecond
  EventLoop,      // runs a real loop in 20 ms slices, so idle handlers run too
};

// Runs the event loop until `done` holds or `timeoutMs` passed; returns done().
// Once the time is up, what has become due meanwhile (a timer of this
// thread, a queued call) is still handled before `done` is asked the last
// time: a thread that got no CPU for a while sees the same events as one
// that kept running, so a fixed wait of this thread's own timers does not
// depend on the machine's load.
inline bool WaitForEvents(const std::function<bool()>& done, int timeoutMs = 5000,
                          EventPump pump = EventPump::ProcessEvents) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      return done();
    }
    if (pump == EventPump::EventLoop) {
      QEventLoop loop;
      QTimer::singleShot(20, &loop, &QEventLoop::quit);
      loop.exec();
    } else {
      // processEvents returns at once when nothing is queued: without the
      // sleep the wait would spin a core while other threads do the work.
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

}  // namespace test_support
