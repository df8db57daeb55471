#pragma once

#include <cstdint>

// How long the calling thread has been ready to run but waited for a CPU,
// as Linux accounts it (/proc/thread-self/schedstat): the part of a pause
// that a busy machine causes, as opposed to the thread's own work or its
// own waits. 0 where the kernel does not tell.
class RunQueueTime {
 public:
  static std::int64_t OfThisThreadNs();
  // The steady clock less OfThisThreadNs(), in nanoseconds: the difference
  // of two readings on one thread is the time it ran or was blocked in
  // between, without the time a busy machine kept it off the CPU.
  static std::int64_t ThreadClockNs();
};
