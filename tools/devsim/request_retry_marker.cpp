/*
 * Keeps the last request and what came since it, so each new request can be marked as a retry or
 * not.
 */
#include "tools/devsim/request_retry_marker.h"

#include <algorithm>

void RequestRetryMarker::Idle() { ++idleSince_; }

void RequestRetryMarker::Other() { otherSince_ = true; }

bool RequestRetryMarker::IsRetry(std::span<const std::uint8_t> bytes) const {
  return haveLast_ && !otherSince_ && idleSince_ == resyncIdleBytes_ &&
         std::equal(bytes.begin(), bytes.end(), last_.begin(), last_.end());
}

bool RequestRetryMarker::Received(std::span<const std::uint8_t> bytes) {
  // Asked before last_ and the counters are replaced, so the check compares against the previous
  // request.
  const bool retry = IsRetry(bytes);
  haveLast_ = true;
  last_.assign(bytes.begin(), bytes.end());
  idleSince_ = 0;
  otherSince_ = false;
  return retry;
}
