#pragma once

// The longest pause of the GUI thread a test accepts as "the window kept
// answering" (the time check of StallProbe). A build instrumented by the
// address sanitizer runs every thread several times slower and shares the
// cores with the other tests, so there the same limit is scaled.

#if defined(__SANITIZE_ADDRESS__)
#define TS_TEST_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TS_TEST_INSTRUMENTED 1
#endif
#endif

namespace test_support {

#ifdef TS_TEST_INSTRUMENTED
inline constexpr int kInstrumentedSlowdown = 4;
#else
inline constexpr int kInstrumentedSlowdown = 1;
#endif

constexpr long long StallLimitMs(long long plainBuildMs) { return plainBuildMs * kInstrumentedSlowdown; }

// The pause of the GUI thread from which on the window counts as stalled,
// in a plain build, for every window test alike. It is StallProbe's second
// check and sees long pauses only: an exchange with a device (10 to 110 ms)
// or a sleep of a driver (100 ms) moved onto the GUI thread stays below it,
// which is why the first check, no call on a line on that thread, takes no
// time at all into account. The limit stays above what a loaded machine
// does to the thread that the probe cannot leave out as it leaves out the
// waits for a CPU (code paged back in from a busy disk on first use, a lock
// held by a thread that waits for a CPU): 107 and 138 ms were seen on two
// cores.
inline constexpr long long kWindowPauseLimitMs = 200;

}  // namespace test_support
