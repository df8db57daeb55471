#include "drivers/burst_stop_wait.h"

#include <algorithm>

BurstStopWait::End BurstStopWait::Look(double nowMs, double lastArrivalMs, const AnswerCheck& answer) {
  if (state_ == State::Ended) return End::Waiting;
  const bool arrived = lastArrivalMs > streamEnd_;
  if (arrived) streamEnd_ = lastArrivalMs;
  const bool pastLimit = nowMs >= times_.streamLimitMs;
  // A byte the line may have been carrying since before the limit belongs
  // to the stream's end, however many reads it takes to come.
  const bool arrivedPastLimit =
      arrived && lastArrivalMs > static_cast<double>(times_.streamLimitMs) + times_.carryMs;
  switch (state_) {
    case State::Streaming:
      break;
    case State::Quiet:
      // One arrival may be the answer, late after the stream's end; one
      // more shows the stream still going.
      if (arrivedPastLimit) {
        if (lastDecision_) return Finish(End::StillStreaming);
        lastDecision_ = true;
      }
      break;
    case State::WaitingForAnswer:
      if (!arrived) {
        if (nowMs >= Deadline()) return Finish(Unanswered());
        return End::Waiting;
      }
      // The answer, or the stream going on after a pause: waited out anew,
      // past the stream limit (and the line's carry) as the last chance.
      if (arrivedPastLimit) {
        lastDecision_ = true;
        state_ = State::Quiet;
      } else {
        state_ = State::Streaming;
      }
      break;
    case State::Ended:
      return End::Waiting;
  }
  if (nowMs - streamEnd_ >= times_.settleMs) return Decide(nowMs, answer);
  if (state_ == State::Streaming && pastLimit) state_ = State::Quiet;
  return End::Waiting;
}

double BurstStopWait::Deadline() const {
  switch (state_) {
    case State::Streaming:
      return std::min(streamEnd_ + times_.settleMs, static_cast<double>(times_.streamLimitMs));
    case State::Quiet:
      return streamEnd_ + times_.settleMs;
    case State::WaitingForAnswer:
      return streamEnd_ + times_.replyWaitMs;
    case State::Ended:
      break;
  }
  return 0.0;
}

BurstStopWait::End BurstStopWait::Decide(double nowMs, const AnswerCheck& answer) {
  pending_ = answer();
  if (pending_ == BurstStreamEnd::StopAnswer::Last) return Finish(End::Answered);
  if (lastDecision_) return Finish(Unanswered());
  state_ = State::WaitingForAnswer;
  // A reader that comes late may find the answer's time already over.
  if (nowMs >= Deadline()) return Finish(Unanswered());
  return End::Waiting;
}

BurstStopWait::End BurstStopWait::Unanswered() const {
  return pending_ == BurstStreamEnd::StopAnswer::Undecided ? End::Undecided : End::NoAnswer;
}

BurstStopWait::End BurstStopWait::Finish(End end) {
  state_ = State::Ended;
  return end;
}
