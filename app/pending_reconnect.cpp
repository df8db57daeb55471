#include "app/pending_reconnect.h"

#include <utility>

TPendingReconnect::TPendingReconnect() {
  timer_.setObjectName(QStringLiteral("ReconnectTimer"));
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Run(); });
}

void TPendingReconnect::Arm(int pauseMs, std::function<void()> reconnect) {
  reconnect_ = std::move(reconnect);
  pauseMs_ = pauseMs;
  if (Held())
    timer_.stop();
  else
    timer_.start(pauseMs_);
}

void TPendingReconnect::Drop() {
  timer_.stop();
  reconnect_ = nullptr;
}

void TPendingReconnect::Hold() {
  ++holds_;
  timer_.stop();
}

void TPendingReconnect::Release() {
  if (holds_ > 0) --holds_;
  // The dialog had the port: the pause starts afresh.
  if (!Held() && Armed()) timer_.start(pauseMs_);
}

void TPendingReconnect::Run() {
  if (Held() || !Armed()) return;
  // Taken first: the reconnect may arm the next one.
  const std::function<void()> reconnect = std::exchange(reconnect_, nullptr);
  reconnect();
}
