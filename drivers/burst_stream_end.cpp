#include "drivers/burst_stream_end.h"

#include <QByteArray>
#include <algorithm>
#include <utility>
#include <vector>

#include "drivers/burst_values.h"
#include "drivers/sync_search.h"
#include "transport/ring_buffer.h"

namespace {

// The stream's last bytes read the way the parsers read a stream: noise up
// to a sync pair, a frame's sync bytes and data, and the next frame's sync
// right after them. Only at the very end may a frame be cut short.
class StreamWalk {
 public:
  enum class Kind {
    Noise,     // bytes ahead of the next frame, or after the last one
    Frame,     // a whole frame followed by the next one or by the end
    BadFrame,  // a frame whose following bytes are out of place: only its
               // sync bytes are passed, the search goes on in its data
    CutFrame,  // the start of a frame, up to the end
    NeedMore,  // what follows is beyond the bytes at hand
  };
  struct Step {
    Kind kind;
    int length;      // bytes the step passes
    int syncLength;  // of a frame: its sync bytes (2, or 3 with a third)
  };

  // `end`: the bytes reach the end of the stream; otherwise more follow
  // and a step is only taken where they cannot change it. `afterLoss`
  // (empty, or one flag a byte) marks the bytes that follow lost ones: no
  // frame spans such a place.
  StreamWalk(const QByteArray& bytes, int channels, bool end, std::vector<bool> afterLoss = {})
      : bytes_(bytes),
        channels_(channels),
        frameLength_(2 + 2 * channels),
        end_(end),
        afterLoss_(std::move(afterLoss)) {}

  bool AtEnd() const { return at_ >= bytes_.size(); }

  Step Next() {
    const int n = static_cast<int>(bytes_.size());
    // A frame of up to frameLength + 1 bytes and the look at what follows it.
    if (!end_ && n - at_ < 2 * frameLength_ + 2) return {Kind::NeedMore, 0, 0};
    int start = at_;
    while (start < n && SpanAt(start) == 0) ++start;
    if (start > at_) return Pass({Kind::Noise, start - at_, 0});
    const int span = SpanAt(start);
    const int syncLength = span - 2 * channels_;
    if (n - start < span) return Pass({Kind::CutFrame, n - start, 0});
    if (LossIn(start + syncLength, start + span)) return Pass({Kind::BadFrame, syncLength, syncLength});
    const int after = n - start - span;
    bool good = after == 0;
    if (!good) {
      const QByteArray window = bytes_.mid(start + syncLength, frameLength_);
      good = SyncSearch::NextSyncFollows(window, frameLength_);
    }
    // The rest is the start of a frame the device cut short.
    if (!good) good = after <= frameLength_ && SpanAt(start + span) > after;
    if (!good) return Pass({Kind::BadFrame, syncLength, syncLength});
    return Pass({Kind::Frame, span, syncLength});
  }

 private:
  Step Pass(Step step) {
    at_ += step.length;
    return step;
  }
  bool IsSync(int i) const { return static_cast<std::uint8_t>(bytes_.at(i)) == SyncSearch::kSync; }
  bool AfterLoss(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < afterLoss_.size() &&
           afterLoss_[static_cast<std::size_t>(i)];
  }
  // Whether a byte in [from, to) follows lost bytes.
  bool LossIn(int from, int to) const {
    for (int i = from; i < to; ++i)
      if (AfterLoss(i)) return true;
    return false;
  }
  // The bytes a frame starting at `i` spans (its sync pair, a third sync
  // byte if one follows, as the parsers take it, and its data); 0 when no
  // frame starts there. A sync byte that ends the bytes starts one.
  int SpanAt(int i) const {
    const int n = static_cast<int>(bytes_.size());
    if (i >= n || !IsSync(i)) return 0;
    if (i + 1 < n && (!IsSync(i + 1) || AfterLoss(i + 1))) return 0;
    const int third = i + 2 < n && IsSync(i + 2) && !AfterLoss(i + 2) ? 1 : 0;
    return 2 + third + 2 * channels_;
  }

  const QByteArray& bytes_;
  int channels_;
  int frameLength_;
  bool end_;
  std::vector<bool> afterLoss_;
  int at_ = 0;
};

void Drop(TRingBuffer& ring, int n) {
  TRingBufferEntry entry;
  for (int i = 0; i < n && ring.Available() > 0; ++i) ring.Get(entry);
}

// Which of the `n` entries from the ring's ReadPos on follow lost bytes.
std::vector<bool> LossFlags(const TRingBuffer& ring, std::uint32_t n) {
  std::vector<bool> flags(n);
  for (std::uint32_t i = 0; i < n; ++i) flags[i] = ring.AfterLossAt(i);
  return flags;
}

// What the walk of a whole stream ends on.
StreamWalk::Kind LastStep(const QByteArray& bytes, int channels, std::vector<bool> afterLoss) {
  StreamWalk walk(bytes, channels, true, std::move(afterLoss));
  StreamWalk::Kind last = StreamWalk::Kind::Noise;
  while (!walk.AtEnd()) last = walk.Next().kind;
  return last;
}

}  // namespace

int BurstStreamEnd::Take(TRingBuffer& ring, int channels, std::uint32_t tail, const FrameTaken& taken,
                         const std::function<void()>& bad) {
  int frames = 0;
  QByteArray bytes;
  // The ring is read in parts of at most 255 bytes up to the tail; only the
  // last part reaches the stream's end.
  while (ring.Available() > tail) {
    const std::uint32_t left = ring.Available() - tail;
    const std::uint32_t look = std::min<std::uint32_t>(left, 255);
    if (!ring.PeekString(bytes, static_cast<std::uint8_t>(look))) break;
    StreamWalk walk(bytes, channels, look == left, LossFlags(ring, look));
    // A look that ends short of the stream's end is read again from where
    // this one stopped.
    while (!walk.AtEnd()) {
      const StreamWalk::Step step = walk.Next();
      if (step.kind == StreamWalk::Kind::NeedMore) break;
      switch (step.kind) {
        case StreamWalk::Kind::Noise:
          // Noise after the last frame is left alone.
          if (walk.AtEnd() && look == left) return frames;
          Drop(ring, step.length);
          break;
        case StreamWalk::Kind::BadFrame:
        case StreamWalk::Kind::CutFrame:
          if (bad) bad();
          Drop(ring, step.length);
          break;
        case StreamWalk::Kind::Frame: {
          Drop(ring, step.syncLength);
          std::array<std::uint16_t, 8> values{};
          TRingBufferEntry last;
          BurstValues::Take(ring, channels, values, last);
          taken(values, last);
          ++frames;
          break;
        }
        case StreamWalk::Kind::NeedMore:
          break;
      }
    }
    if (look == left) break;
  }
  return frames;
}

BurstStreamEnd::StopAnswer BurstStreamEnd::FindStopAnswer(const TRingBuffer& ring, int channels) {
  const std::uint32_t available = ring.Available();
  if (available == 0 || available > 255) return StopAnswer::None;
  QByteArray bytes;
  if (!ring.PeekString(bytes, static_cast<std::uint8_t>(available))) return StopAnswer::None;
  if (static_cast<std::uint8_t>(bytes.back()) == SyncSearch::kSync) return StopAnswer::None;
  if (available == 1) return StopAnswer::Last;
  // The stream bytes ahead of the answer must end in a whole frame or in a
  // frame cut short, not in noise.
  const std::vector<bool> afterLoss = LossFlags(ring, available);
  const StreamWalk::Kind beforeLast =
      LastStep(bytes.chopped(1), channels, std::vector<bool>(afterLoss.begin(), afterLoss.end() - 1));
  if (beforeLast != StreamWalk::Kind::Frame && beforeLast != StreamWalk::Kind::CutFrame)
    return StopAnswer::None;
  // All of it a whole frame at the end: the last byte may be its own.
  if (LastStep(bytes, channels, afterLoss) == StreamWalk::Kind::Frame) return StopAnswer::Undecided;
  return StopAnswer::Last;
}
