/*
 * Reads the calling thread's run-queue wait from the kernel's per-thread schedstat and subtracts
 * it from the steady clock; the wait reads as 0 when unavailable.
 */
#include "platform/run_queue_time.h"

#include <chrono>
#include <cstdio>

std::int64_t RunQueueTime::OfThisThreadNs() {
  // "<ns on a CPU> <ns waiting on a run queue> <time slices>"
  std::FILE* f = std::fopen("/proc/thread-self/schedstat", "re");
  if (f == nullptr) return 0;
  unsigned long long onCpu = 0, queued = 0;
  const int fields = std::fscanf(f, "%llu %llu", &onCpu, &queued);
  std::fclose(f);
  // Only the second field is the queue wait; fewer than two parsed fields give 0.
  return fields == 2 ? static_cast<std::int64_t>(queued) : 0;
}

std::int64_t RunQueueTime::WallLessCpuWaitNs() {
  const std::int64_t queued = OfThisThreadNs();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
             .count() -
         queued;
}
