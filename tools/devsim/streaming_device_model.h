#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "tools/devsim/device_model.h"
#include "tools/devsim/late_reply_setting.h"
#include "tools/devsim/paced_stream.h"
#include "tools/devsim/record_log.h"
#include "tools/devsim/reply_shaper.h"
#include "tools/devsim/request_retry_marker.h"

// What the emulated device families have in common around their protocol:
// a device that answers requests and streams burst frames, shows faults on
// command (`FaultsT` derives from ModelFaults), logs the requests it received
// (`RequestT`, with `bytes`, `outcome`, `reply` and `retry`: see Requests
// and ReceivedRequests) and the frames it sent (`FrameT`), runs on a clock a test may
// replace, and can vanish from the line.
//
// Every public method is thread-safe (the model is driven by its server's
// thread while a test reads its logs and changes its faults); the protected
// members belong to the derived model, which uses them with mutex_ held.
template <class FaultsT, class OptionsT, class RequestT, class FrameT>
class StreamingDeviceModel : public DeviceModel {
 public:
  // Frames kept in the sent-frame record (the counters go on).
  static constexpr std::size_t kMaxKeptFrames = 1'000'000;

  OptionsT Options() const {
    std::lock_guard lock(mutex_);
    return options_;
  }
  // Replaces the clock that stamps received bytes (tests drive time by
  // hand together with Tick).
  void SetClockForTesting(std::function<Clock::time_point()> clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
    ClockReplaced();
  }

  FaultsT Faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
  }
  // Takes new faults; their seed restarts the random bytes.
  void SetFaults(const FaultsT& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
    shaper_.Seed(faults.noiseSeed);
    FaultsReplaced();
  }

  bool Streaming() const {
    std::lock_guard lock(mutex_);
    return streaming_;
  }
  bool HasVanished() const {
    std::lock_guard lock(mutex_);
    return vanished_;
  }

  // The requests the host meant, oldest first: the host's retry of a
  // request (RequestRetryMarker) is folded into the request it repeats,
  // whose record then tells what became of the last try. A retry whose
  // first try was cleared stands for the request.
  std::vector<RequestT> Requests() const {
    std::vector<RequestT> meant;
    for (RequestT& r : requests_.Records()) {
      if (r.retry && !meant.empty()) {
        meant.back().outcome = r.outcome;
        meant.back().reply = std::move(r.reply);
        continue;
      }
      r.retry = false;
      meant.push_back(std::move(r));
    }
    return meant;
  }
  // Every request received, retries included and marked, oldest first.
  std::vector<RequestT> ReceivedRequests() const { return requests_.Records(); }
  void ClearRequests() { requests_.Clear(); }

  // Frames streamed, oldest first (at most kMaxKeptFrames are kept).
  std::vector<FrameT> SentFrames() const { return stream_.Frames().Records(); }
  std::uint64_t FramesSent() const { return stream_.Frames().Added(); }
  void ClearSentFrames() { stream_.Frames().Clear(); }

 protected:
  // `resyncIdleBytes`: the idle bytes the family's host writes between a
  // failed try and its retry. `fixtureLateMs`: how late a reply is made by
  // the fixture's late-reply setting (LateReplySetting) unless it names its
  // own lateness.
  StreamingDeviceModel(const OptionsT& options, int resyncIdleBytes, int fixtureLateMs)
      : options_(options),
        retries_(resyncIdleBytes),
        lateReplies_(LateReplySetting::FromEnvironment()),
        fixtureLateMs_(fixtureLateMs) {}

  Clock::time_point Now() const { return clock_ ? clock_() : Clock::now(); }
  // Called with mutex_ held after the clock / the faults were replaced.
  virtual void ClockReplaced() {}
  virtual void FaultsReplaced() {}

  // With mutex_ held: logs a request, marked when it is the host's retry.
  void AddRequest(RequestT record) {
    record.retry = retries_.Received(record.bytes);
    requests_.Add(std::move(record));
  }
  // With mutex_ held: whether a complete request, not yet logged, is the
  // host's retry (AddRequest will mark it so).
  bool IsRetry(std::span<const std::uint8_t> bytes) const { return retries_.IsRetry(bytes); }
  // With mutex_ held: a byte received between requests, idle or not.
  void NoteIdleByte() { retries_.Idle(); }
  void NoteStrayByte() { retries_.Other(); }
  // With mutex_ held, for each reply about to be queued: how many
  // milliseconds late the fixture's late-reply setting makes it (0 = none).
  int FixtureLateness() { return lateReplies_.TakeReply(fixtureLateMs_); }

  mutable std::mutex mutex_;
  OptionsT options_;
  FaultsT faults_;
  ReplyShaper shaper_;
  std::function<Clock::time_point()> clock_;
  bool vanished_ = false;
  bool streaming_ = false;
  PacedStream<FrameT> stream_{mutex_, kMaxKeptFrames};
  RecordLog<RequestT> requests_{mutex_};

 private:
  RequestRetryMarker retries_;
  LateReplySetting lateReplies_;
  int fixtureLateMs_;
};
