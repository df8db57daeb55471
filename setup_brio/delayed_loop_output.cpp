/*
 * Holds one loop-maintenance output value per showing and sends it through Send, as tenths divided
 * by ten, once the single-shot timer runs out after the last change. Show sets the range and the
 * middle value and may start the timer. ValueChanged clamps the value and restarts the timer.
 * Close and invalid text stop the timer, so nothing pending is sent.
 */
#include "setup_brio/delayed_loop_output.h"

#include <QTimer>
#include <algorithm>
#include <utility>

#include "platform/number_text.h"

DelayedLoopOutput::DelayedLoopOutput(QObject* parent) : QObject(parent), changeTimer_(new QTimer(this)) {
  changeTimer_->setObjectName(QStringLiteral("ChangeTimer"));
  changeTimer_->setSingleShot(true);
  changeTimer_->setInterval(kChangeDelayMs);
  // Never early: a coarse timer may fire up to 5 % before its time.
  changeTimer_->setTimerType(Qt::PreciseTimer);
  connect(changeTimer_, &QTimer::timeout, this, &DelayedLoopOutput::ChangeTimerTimer);
}

int DelayedLoopOutput::Middle(int min, int max) {
  // The sum is taken in double so that two large ints cannot overflow before halving; for example,
  // min and max both near INT_MAX still give a value near INT_MAX.
  return static_cast<int>(NumberText::Round((static_cast<double>(min) + max) / 2.0));
}

int DelayedLoopOutput::Show(int min, int max, bool sendStart) {
  // std::clamp in ValueChanged needs min_ <= max_, so a reversed range is put in order here.
  if (max < min) std::swap(min, max);
  min_ = min;
  max_ = max;
  showing_ = true;
  value_ = Middle(min, max);
  // Stopping first means that without sendStart nothing from an earlier showing or change is still
  // sent.
  changeTimer_->stop();
  if (sendStart) changeTimer_->start();
  return value_;
}

void DelayedLoopOutput::ValueChanged(int tenths, bool valid) {
  if (!showing_) return;
  if (!valid) {
    changeTimer_->stop();
    return;
  }
  // With a range of 0..1000, a typed 1234 becomes 1000 and is later sent as 100.0.
  value_ = std::clamp(tenths, min_, max_);
  // Starting an active single-shot timer restarts it, so each change pushes the send a full delay
  // further.
  changeTimer_->start();
}

void DelayedLoopOutput::Close() {
  changeTimer_->stop();
  showing_ = false;
}

bool DelayedLoopOutput::Pending() const { return changeTimer_->isActive(); }

void DelayedLoopOutput::ChangeTimerTimer() {
  changeTimer_->stop();
  // Close has also cleared showing_, so a timeout that arrives after Close sends nothing. A value
  // of 250 is sent as 25.0.
  if (showing_ && Send) Send(static_cast<float>(value_) / 10.0f);
}
