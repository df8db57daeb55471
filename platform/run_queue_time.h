#pragma once

#include <cstdint>

// How long the calling thread has been ready to run but waited for a CPU,
// as Linux accounts it (/proc/thread-self/schedstat): the part of a pause
// that a busy machine causes, as opposed to the thread's own work or its
// own waits. 0 where the kernel does not tell.
class RunQueueTime {
 public:
  static std::int64_t OfThisThreadNs();
};
