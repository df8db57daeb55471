#pragma once

// The longest pause of the GUI thread a test accepts as "the window kept
// answering". A blocking wait on a device shows as a pause of hundreds of
// milliseconds in a plain build; a build instrumented by the address
// sanitizer runs every thread several times slower and shares the cores
// with the other tests, so there the same limit is scaled.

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
// in a plain build. The shortest wait on a line (a reply's 200 ms) pauses it
// at least that long, a write through the loader for seconds; a loaded
// machine pauses it for less, and in ways the probes cannot leave out as they
// leave out the waits for a CPU (code paged back in from a busy disk on first
// use, a lock held by a thread that waits for a CPU): 107 and 138 ms were
// seen on two cores, against limits of 50 and 100 ms.
inline constexpr long long kWindowPauseLimitMs = 200;

}  // namespace test_support
