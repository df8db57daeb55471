#pragma once

#include <cstdint>

// How long the calling thread has been ready to run but waited for a CPU,
// as Linux accounts it (/proc/thread-self/schedstat): the part of a pause
// that a busy machine causes, as opposed to the thread's own work or its
// own waits. 0 where the kernel does not tell.
class RunQueueTime {
 public:
  static std::int64_t OfThisThreadNs();
  // Wall time less the waits for a CPU: the steady clock less
  // OfThisThreadNs(), in nanoseconds. The difference of two readings on one
  // thread is the time it ran or was blocked in between (slept, waited for a
  // line, a lock, another thread), without the time a busy machine kept it
  // off the CPU. Unlike the thread's CPU time it keeps counting while the
  // thread is blocked, which is what a pause of a GUI thread mostly is.
  static std::int64_t WallLessCpuWaitNs();
};
