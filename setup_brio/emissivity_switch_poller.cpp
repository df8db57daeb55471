/*
 * Polls a device's emissivity switches on a repeating timer, starting each read through StartRead
 * and handing its result to OnReading. The run counter tags every read, so Finished drops results
 * from an earlier run or from after Stop. The outstanding flag allows one read at a time, also
 * across a Stop and a new Start.
 */
#include "setup_brio/emissivity_switch_poller.h"

#include <QPointer>
#include <QTimer>

EmissivitySwitchPoller::EmissivitySwitchPoller(QObject* parent, int intervalMs)
    : QObject(parent), timer_(new QTimer(this)) {
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setInterval(intervalMs);
  connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void EmissivitySwitchPoller::Start() {
  // Starting a running poller changes nothing, so the run counter stays the same and a pending
  // result still counts.
  if (timer_->isActive()) return;
  ++run_;
  timer_->start();
}

void EmissivitySwitchPoller::Stop() {
  timer_->stop();
  // A result still to come belongs to a run that is over.
  ++run_;
}

bool EmissivitySwitchPoller::IsRunning() const { return timer_->isActive(); }

int EmissivitySwitchPoller::Interval() const { return timer_->interval(); }

void EmissivitySwitchPoller::Tick() {
  // Reads are skipped while one is outstanding, when no reader is set, or when a queued tick
  // arrives after Stop.
  if (outstanding_ || !StartRead || !timer_->isActive()) return;
  outstanding_ = true;
  const unsigned run = run_;
  // The callback may run after the poller is destroyed; the QPointer is null then, and the result
  // is ignored.
  QPointer<EmissivitySwitchPoller> self(this);
  StartRead([self, run](std::optional<std::uint8_t> reading) {
    if (self) self->Finished(run, reading);
  });
}

void EmissivitySwitchPoller::Finished(unsigned run, std::optional<std::uint8_t> reading) {
  // The flag is cleared before the run check, so even a dropped result lets the next tick start a
  // read.
  outstanding_ = false;
  if (run != run_ || !timer_->isActive()) return;
  if (OnReading) OnReading(reading);
}
