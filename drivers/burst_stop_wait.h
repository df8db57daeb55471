#pragma once

#include <functional>

#include "drivers/burst_stream_end.h"

// The wait for the end of a burst stream once the stop command went out.
// The device may stream on for a while, then sends the rest of the frame in
// flight (or cuts it short) and answers the stop with one byte, perhaps
// late. The wait runs in three states, each with its own deadline:
//
//   Streaming         bytes may still come, up to the stream limit. The
//                     stream counts as ended once the line was quiet for
//                     the settle time; then the bytes are looked at.
//   Quiet             the stream limit passed while the line was not yet
//                     quiet for the settle time. The quiet is waited out
//                     and the bytes are looked at; the first bytes that
//                     come meanwhile may be a late answer and are waited
//                     out anew, but bytes that come once more show a
//                     device still streaming, and the wait ends. Bytes
//                     that arrive within the carry time past the limit
//                     count as neither: the line may still have been
//                     carrying them from a device that stopped in time.
//   WaitingForAnswer  the bytes end without an answer, or in a whole frame
//                     whose last byte may as well be the answer: an answer
//                     may still come within the reply time of the stream's
//                     end. A byte that comes is waited out as above; past
//                     the stream limit only once.
//
// Every time is in milliseconds since the stop command was written, as the
// line's own arrival times give it: a thread kept off the processor reads
// late, but the quiet it measures is the line's. No clock is read here.
class BurstStopWait {
 public:
  struct Times {
    int settleMs;       // the quiet that ends a stream
    int streamLimitMs;  // a device streaming longer did not take the stop
    int replyWaitMs;    // the answer follows the stream's end within this
    // What the line needs past the limit to bring the bytes of a device
    // that stopped at the limit: the stop command's way to the device, the
    // frame it was sending and its answer, and the host's batching of the
    // input. A byte that arrives within this past the limit is one of the
    // stream's end, not a sign of a device still streaming.
    int carryMs = 0;
  };

  enum class State { Streaming, Quiet, WaitingForAnswer, Ended };

  enum class End {
    Waiting,   // not yet: look again
    Answered,  // the last byte is the answer (StopAnswer::Last)
    // The bytes end in a whole frame and no byte followed within the reply
    // time: the frame may be whole or cut a byte short and answered.
    Undecided,
    NoAnswer,        // nothing that reads as an answer came in time
    StillStreaming,  // bytes still came past the stream limit
  };

  using AnswerCheck = std::function<BurstStreamEnd::StopAnswer()>;

  explicit BurstStopWait(Times times) : times_(times) {}

  // One look at the line at `nowMs`, the newest byte having arrived at
  // `lastArrivalMs` (at or before 0: none since the stop). `answer` says
  // what the bytes read so far show of the answer; it is asked only once
  // the line was quiet for the settle time, and every byte that arrived
  // must have been read by then.
  End Look(double nowMs, double lastArrivalMs, const AnswerCheck& answer);

  State CurrentState() const { return state_; }
  // When the current state ends unless a byte comes first.
  double Deadline() const;

 private:
  End Decide(double nowMs, const AnswerCheck& answer);
  // The end of a wait that no answer ended.
  End Unanswered() const;
  End Finish(End end);

  Times times_;
  State state_ = State::Streaming;
  // The newest arrival seen; the stream's end while none follows.
  double streamEnd_ = 0.0;
  // Bytes came past the stream limit after the line had paused: the next
  // decision is the last, and more bytes end the wait.
  bool lastDecision_ = false;
  BurstStreamEnd::StopAnswer pending_ = BurstStreamEnd::StopAnswer::None;
};
