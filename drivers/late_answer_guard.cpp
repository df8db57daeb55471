#include "drivers/late_answer_guard.h"

#include <QThread>
#include <algorithm>

#include "transport/com_port.h"

void LateAnswerGuard::Sent(int expected) {
  if (expected <= 0) return;
  owed_ += expected;
  lastRequest_ = Clock::Now();
}

void LateAnswerGuard::Read(int count) {
  if (count <= 0) return;
  owed_ = std::max(0, owed_ - count);
  HeardFrom();
}

void LateAnswerGuard::HeardFrom() {
  lastAnswer_ = Clock::Now();
  answered_ = true;
}

bool LateAnswerGuard::Answering(Clock::TimePoint now) const {
  return answered_ && now - lastAnswer_ < std::chrono::milliseconds(kAnsweringMs);
}

bool LateAnswerGuard::Settle(TComPort& port, const std::function<bool()>& cancelled) {
  if (owed_ <= 0) return true;
  const auto due = lastRequest_ + std::chrono::milliseconds(kLateAnswerMs);
  // Whatever was not in by its time is not coming.
  if (Clock::Now() >= due) return true;
  if (!Answering(Clock::Now())) return false;
  while (port.InputCount() < owed_) {
    if (Clock::Now() >= due) return true;
    if (cancelled && cancelled()) return false;
    QThread::msleep(1);
  }
  HeardFrom();
  return true;
}

void LateAnswerGuard::PurgeForRequest(TComPort& port, const std::function<bool()>& cancelled) {
  const bool settled = Settle(port, cancelled);
  const int dropped = port.InputCount();
  port.ClearBuffer(true, true);
  if (dropped > 0) HeardFrom();
  // Bytes nobody asked for, or owed ones that did not come and may still
  // come: until an answer stands, one may be taken for the next answer.
  if (dropped != owed_) doubt_ = true;
  // Bytes still due stay owed, so a device that answers again is waited for.
  owed_ = settled ? 0 : std::max(0, owed_ - dropped);
}

void LateAnswerGuard::Reset() {
  owed_ = 0;
  answered_ = false;
  doubt_ = false;
}

void LateAnswerGuard::Doubt() { doubt_ = true; }

bool LateAnswerGuard::AnswerStands(TComPort& port, int quietMs, const std::function<bool()>& cancelled) {
  if (!doubt_) return true;
  const auto end = Clock::Now() + std::chrono::milliseconds(quietMs);
  for (;;) {
    if (port.InputCount() > 0) return false;
    if (cancelled && cancelled()) return false;
    if (Clock::Now() >= end) break;
    QThread::msleep(1);
  }
  doubt_ = false;
  return true;
}
