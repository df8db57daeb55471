/*
 * Implements the delayed write: Change stores a tag and restarts a single-shot timer, and on
 * expiry Timeout hands the tag to OnFire, unless the busy rule makes it wait another interval.
 * RunPending and FireNow cut the wait short; Discard, and a hide of the owner the program causes,
 * drop the tag and any waiting step. The stored tag only counts while the timer runs.
 */
#include "setup_common/setup_change_timer.h"

#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <utility>

SetupChangeTimer::SetupChangeTimer(QWidget* owner, const QString& name, const TRules& rules)
    : QObject(owner), rules_(rules), timer_(new QTimer(this)) {
  setObjectName(name);
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  timer_->setInterval(rules_.intervalMs);
  connect(timer_, &QTimer::timeout, this, [this] { Timeout(); });
  if (rules_.stoppedOnClose && owner != nullptr) owner->installEventFilter(this);
}

void SetupChangeTimer::Change(int tag, int intervalMs) {
  // The tag rule only comes into play when a different, nonzero tag is still waiting; a repeat
  // change of the same control just restarts the wait.
  if (timer_->isActive() && tag_ != 0 && tag_ != tag) {
    switch (rules_.tags) {
      case TagRule::LastWins:
        break;
      case TagRule::FlushPrevious: {
        const int previous = tag_;
        timer_->stop();
        tag_ = 0;
        // The previous tag goes straight to OnFire, with no busy check, and the waiting step stays
        // for the new change's firing.
        if (OnFire) OnFire(previous);
        break;
      }
      case TagRule::Accumulate:
        // For example pending 0b01 and a change of 0b10 give one firing with 0b11.
        tag |= tag_;
        break;
    }
  } else if (rules_.tags == TagRule::Accumulate) {
    tag |= tag_;
  }
  tag_ = tag;
  // Restarting the timer on each change makes the interval count from the last change.
  timer_->setInterval(intervalMs > 0 ? intervalMs : rules_.intervalMs);
  timer_->start();
  if (rules_.okDisabledWhilePending && OkButton != nullptr) OkButton->setEnabled(false);
}

void SetupChangeTimer::ControlLeft() {
  if (rules_.fireWhenLeft) RunPending();
}

void SetupChangeTimer::FireNow() {
  timer_->stop();
  Timeout();
}

SetupChangeTimer::PendingRun SetupChangeTimer::RunPending() {
  if (!timer_->isActive()) return PendingRun::NonePending;
  timer_->stop();
  // PutOff means Timeout restarted the timer: the tag and any waiting step are still pending.
  return Timeout() ? PendingRun::Fired : PendingRun::PutOff;
}

bool SetupChangeTimer::RunPendingOrWait(std::function<void()> again) {
  if (RunPending() != PendingRun::PutOff) return true;
  afterFiring_ = std::move(again);
  return false;
}

bool SetupChangeTimer::Timeout() {
  if (rules_.retryWhileBusy && Busy && Busy()) {
    // The tag and the waiting step are left in place, so the retry writes the same change.
    timer_->start();
    return false;
  }
  const int tag = tag_;
  tag_ = 0;
  // Taken before the firing: a firing that discards what is pending does
  // not drop the step that waited for it.
  const std::function<void()> after = std::exchange(afterFiring_, nullptr);
  if (OnFire) OnFire(tag);
  if (after) after();
  return true;
}

void SetupChangeTimer::Discard() {
  timer_->stop();
  tag_ = 0;
  afterFiring_ = nullptr;
}

bool SetupChangeTimer::isActive() const { return timer_->isActive(); }

int SetupChangeTimer::PendingTag() const { return timer_->isActive() ? tag_ : 0; }

bool SetupChangeTimer::Pending(int tag) const { return timer_->isActive() && tag_ == tag; }

bool SetupChangeTimer::eventFilter(QObject* watched, QEvent* event) {
  // Only a hide caused by the program (closing the dialog) drops the change; a spontaneous hide
  // from the window system keeps it.
  if (watched == parent() && event->type() == QEvent::Hide && !event->spontaneous()) Discard();
  return QObject::eventFilter(watched, event);
}
