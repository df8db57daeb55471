#pragma once

// Waiting with a real event loop, as the setup dialogs' own loop runs: the
// program's idle handlers (refresh, live values, delayed writes) run too,
// which a bare processEvents() would not let them.

#include <functional>

#include "tests/support/wait_for.h"

namespace argotest {

inline bool WaitInEventLoop(const std::function<bool()>& done, int timeoutMs = 5000) {
  return test_support::WaitForEvents(done, timeoutMs, test_support::EventPump::EventLoop);
}

inline void PumpEventLoop(int ms) {
  WaitInEventLoop([] { return false; }, ms);
}

}  // namespace argotest
