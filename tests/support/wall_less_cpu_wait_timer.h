#pragma once

// Elapsed wall time on one thread less the time the thread was ready to run
// but waited for a CPU (RunQueueTime::WallLessCpuWaitNs). What is left is
// the time it ran and the time it was blocked (slept, waited for a lock, a
// line, another thread): a GUI thread that blocks on a device shows up in
// full, a GUI thread that a busy machine keeps off the CPU does not. It is
// not the thread's CPU time, which stands still while the thread blocks.
// Where the kernel does not account the waits the timer counts wall time.

#include <QtGlobal>
#include <cstdint>

#include "platform/run_queue_time.h"

namespace test_support {

class WallLessCpuWaitTimer {
 public:
  // Starts (again) on the calling thread; elapsed() must be asked there too.
  void start() { startNs_ = RunQueueTime::WallLessCpuWaitNs(); }
  // Milliseconds since start(), without the waits for a CPU.
  qint64 elapsed() const { return (RunQueueTime::WallLessCpuWaitNs() - startNs_) / 1'000'000; }
  // elapsed(), then start() again.
  qint64 restart() {
    const qint64 ms = elapsed();
    start();
    return ms;
  }

 private:
  std::int64_t startNs_ = 0;
};

}  // namespace test_support
