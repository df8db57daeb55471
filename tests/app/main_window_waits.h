#pragma once

// Waits on the main window that the tests driving it against an emulated
// device share.

#include "app/therma_sentinel_form.h"
#include "measurement/device_family.h"
#include "tests/support/wait_for.h"

namespace test_support {

// The window is connected and its device has nothing queued.
inline bool WaitConnected(TThermaSentinelForm& f, int ms = 40000) {
  return WaitForEvents([&] { return f.State() == csConnected && !f.Family()->Busy(); }, ms,
                       EventPump::EventLoop);
}

// The command the window runs is over.
inline bool WaitCommandOver(TThermaSentinelForm& f, int ms = 60000) {
  return WaitForEvents([&] { return f.State() != csBusy; }, ms, EventPump::EventLoop);
}

}  // namespace test_support
