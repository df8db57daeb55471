#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Tells a host's retry from a new request by what the line carried between
// them. After a try that got no answer in time, the host's exchange writes a
// fixed count of idle bytes (its resync), purges its queues and sends the
// same request again. So a request is a retry when its bytes equal those of
// the request received just before it and exactly the resync count of idle
// bytes came between the two, and nothing else. Any other count (a connect
// writes its own run of idle bytes) or any other byte makes it a new request.
class RequestRetryMarker {
 public:
  explicit RequestRetryMarker(int resyncIdleBytes) : resyncIdleBytes_(resyncIdleBytes) {}

  // An idle byte came where a request could start.
  void Idle();
  // A byte came that is neither idle nor part of a request (noise, a
  // dropped prefix, bytes the device could not take).
  void Other();
  // A request (or the part of one the device kept) was received; true when
  // it repeats the request before it as a retry.
  bool Received(std::span<const std::uint8_t> bytes);
  // What Received would say of `bytes` now, without taking them.
  bool IsRetry(std::span<const std::uint8_t> bytes) const;

 private:
  int resyncIdleBytes_;
  bool haveLast_ = false;
  std::vector<std::uint8_t> last_;
  std::int64_t idleSince_ = 0;
  bool otherSince_ = false;
};
