#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/run_queue_time.h"

namespace {

using namespace std::chrono_literals;

// Pins the calling thread to `cpu`.
void PinTo(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void Spin(std::chrono::steady_clock::duration span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
  }
}

// Three threads spinning on one CPU: each waits for it about two thirds of
// the time, which the thread's own account shows; no more than the time
// that passed.
TEST(RunQueueTime, GrowsWhileTheThreadWaitsForACpu) {
  if (!std::ifstream("/proc/thread-self/schedstat")) GTEST_SKIP() << "the kernel does not account it";
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int cpu = 0;
  while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed)) ++cpu;
  ASSERT_LT(cpu, CPU_SETSIZE);

  std::atomic<bool> stop{false};
  std::atomic<int> pinned{0};
  auto rival = [&] {
    PinTo(cpu);
    ++pinned;
    while (!stop) {
    }
  };
  std::thread a(rival);
  std::thread b(rival);
  std::int64_t queued = -1;
  std::chrono::steady_clock::duration took{};
  std::thread measured([&] {
    PinTo(cpu);
    while (pinned.load() < 2) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t before = RunQueueTime::OfThisThreadNs();
    Spin(300ms);
    queued = RunQueueTime::OfThisThreadNs() - before;
    took = std::chrono::steady_clock::now() - start;
  });
  measured.join();
  stop = true;
  a.join();
  b.join();
  EXPECT_GE(queued, std::chrono::nanoseconds(50ms).count());
  EXPECT_LE(queued, std::chrono::nanoseconds(took).count());
}

}  // namespace
