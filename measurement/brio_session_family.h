#pragma once

#include "measurement/session_family.h"

// What the two Brio families share beyond every family: the driver keeps
// why its port did not open, and a burst ends with the port's close, so
// the frames that reached the port before it are parsed and taken first.
template <class Driver>
class BrioSessionFamily : public SessionFamily<Driver> {
 protected:
  using SessionFamily<Driver>::SessionFamily;

  void EndStream() override {
    this->driver_->FinishBurst();
    this->TakeBurstRecords();
  }

  // On the session thread: the port's state and why it did not open.
  void FillPortState(const Driver& d, TDeviceSnapshot& s) const {
    SessionFamily<Driver>::FillPortState(d, s);
    s.OpenError = d.LastOpenFailure().Code;
    s.OpenErrorText = d.LastOpenFailure().Text;
  }
};
