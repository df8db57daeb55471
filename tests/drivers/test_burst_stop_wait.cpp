// The wait for a burst stream's end after the stop command, on a line
// played out millisecond by millisecond: when the bytes came, what they
// show of the answer, and when the reading thread was kept away.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "drivers/burst_stop_wait.h"

namespace {

using End = BurstStopWait::End;
using StopAnswer = BurstStreamEnd::StopAnswer;

constexpr BurstStopWait::Times kTimes{250, 1000, 500};

struct WaitCase {
  const char* name;
  std::vector<double> arrivals;  // ms after the stop, ascending
  // What the bytes show: `before` until a byte at `switchAt` or later came.
  StopAnswer before;
  double switchAt;
  StopAnswer after;
  // The reading thread does not look in [heldFrom, heldUntil).
  double heldFrom;
  double heldUntil;
  End end;
  double endAt;  // ms after the stop
  // The line's carry past the limit.
  int carryMs = 0;
  friend void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<double> Every(double from, double to, double step) {
  std::vector<double> v;
  for (double t = from; t <= to; t += step) v.push_back(t);
  return v;
}

std::vector<double> Join(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class BurstStopWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(BurstStopWaitTest, EndsWhereTheLineSays) {
  const WaitCase& c = GetParam();
  BurstStopWait::Times times = kTimes;
  times.carryMs = c.carryMs;
  BurstStopWait wait(times);
  End end = End::Waiting;
  double at = -1;
  int answerAsked = 0;
  for (double now = 0; now <= 5000 && end == End::Waiting; now += 1) {
    if (now >= c.heldFrom && now < c.heldUntil) continue;
    double last = -10;
    for (double a : c.arrivals)
      if (a <= now) last = a;
    end = wait.Look(now, last, [&] {
      ++answerAsked;
      // Asked only after the settle time's quiet.
      EXPECT_GE(now - std::max(last, 0.0), kTimes.settleMs);
      return last >= c.switchAt ? c.after : c.before;
    });
    at = now;
  }
  EXPECT_EQ(end, c.end);
  EXPECT_DOUBLE_EQ(at, c.endAt);
  EXPECT_EQ(wait.CurrentState(), BurstStopWait::State::Ended);
  EXPECT_LE(answerAsked, 5);
}

constexpr double kNever = 1e9;

INSTANTIATE_TEST_SUITE_P(
    Lines, BurstStopWaitTest,
    ::testing::Values(
        WaitCase{"PromptAnswer", Every(0, 5, 1), StopAnswer::Last, kNever, StopAnswer::Last, 0, 0,
                 End::Answered, 255},
        // The line's quiet counts, not the reader's: a reader kept away
        // past the quiet decides at its first look.
        WaitCase{"ReaderHeld800msAfterTheStop", Every(0, 5, 1), StopAnswer::Last, kNever, StopAnswer::Last, 1,
                 800, End::Answered, 800},
        WaitCase{"ReaderHeld800msWholeFrameLast", Every(0, 5, 1), StopAnswer::Undecided, kNever,
                 StopAnswer::Undecided, 1, 800, End::Undecided, 800},
        WaitCase{"StreamsOn800ms", Every(0, 800, 1), StopAnswer::Last, kNever, StopAnswer::Last, 0, 0,
                 End::Answered, 1050},
        WaitCase{"StreamsOn980ms", Every(0, 980, 1), StopAnswer::Last, kNever, StopAnswer::Last, 0, 0,
                 End::Answered, 1230},
        WaitCase{"StreamsOn800msReaderHeldAtTheLimit", Every(0, 800, 1), StopAnswer::Last, kNever,
                 StopAnswer::Last, 900, 1400, End::Answered, 1400},
        WaitCase{"StreamNeverStops", Every(0, 5000, 1), StopAnswer::None, kNever, StopAnswer::None, 0, 0,
                 End::StillStreaming, 1002},
        WaitCase{"StreamStopsJustPastTheLimit", Every(0, 1100, 1), StopAnswer::Last, kNever, StopAnswer::Last,
                 0, 0, End::StillStreaming, 1002},
        WaitCase{"WholeFrameNoAnswer", Every(0, 5, 1), StopAnswer::Undecided, kNever, StopAnswer::Undecided,
                 0, 0, End::Undecided, 505},
        WaitCase{"WholeFrameAnswer300msLate", Join(Every(0, 5, 1), {305}), StopAnswer::Undecided, 305,
                 StopAnswer::Last, 0, 0, End::Answered, 555},
        WaitCase{"NothingAtAll", {}, StopAnswer::None, kNever, StopAnswer::None, 0, 0, End::NoAnswer, 500},
        WaitCase{"AnswerAlone200msLate",
                 {200},
                 StopAnswer::Last,
                 kNever,
                 StopAnswer::Last,
                 0,
                 0,
                 End::Answered,
                 450},
        // Past the limit the answer is waited out once.
        WaitCase{"StreamsOn900msAnswer300msLate", Join(Every(0, 900, 1), {1200}), StopAnswer::Undecided, 1200,
                 StopAnswer::Last, 0, 0, End::Answered, 1450},
        WaitCase{"StreamsOn900msAnswer150msLate", Join(Every(0, 900, 1), {1050}), StopAnswer::Undecided, 1050,
                 StopAnswer::Last, 0, 0, End::Answered, 1300},
        WaitCase{"StreamsOn900msThenBytesResume", Join(Every(0, 900, 1), {1200, 1210}), StopAnswer::Undecided,
                 1200, StopAnswer::Undecided, 0, 0, End::StillStreaming, 1210},
        // With the line's carry (116 ms at 9600 Bd): the end of a stream the
        // device stopped at the limit comes past it, in batches, and the
        // answer after; neither shows a device still streaming.
        WaitCase{"StreamsOn1000msTailInTwoBatchesWithinTheCarry", Join(Every(0, 1000, 1), {1040, 1090}),
                 StopAnswer::Last, kNever, StopAnswer::Last, 0, 0, End::Answered, 1340, 116},
        WaitCase{"StreamsOn1000msTailWithinTheCarryAnswer150msLate",
                 Join(Every(0, 1000, 1), {1040, 1090, 1150}), StopAnswer::Undecided, 1150, StopAnswer::Last, 0,
                 0, End::Answered, 1400, 116},
        // Bytes past the carry still end a stream that goes on, as before.
        WaitCase{"StreamNeverStopsWithCarry", Every(0, 5000, 1), StopAnswer::None, kNever, StopAnswer::None, 0,
                 0, End::StillStreaming, 1118, 116},
        WaitCase{"StreamStopsJustPastTheCarry", Every(0, 1200, 1), StopAnswer::Last, kNever, StopAnswer::Last, 0,
                 0, End::StillStreaming, 1118, 116},
        // A byte every 300 ms never reads as an answer: bounded all the same.
        WaitCase{"NoiseEvery300ms", Every(0, 5000, 300), StopAnswer::None, kNever, StopAnswer::None, 0, 0,
                 End::NoAnswer, 1450}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST(BurstStopWaitDeadline, EachStateHasItsOwn) {
  BurstStopWait wait(kTimes);
  const auto never = [] { return StopAnswer::Undecided; };
  EXPECT_EQ(wait.Look(0, -1, never), End::Waiting);
  EXPECT_EQ(wait.CurrentState(), BurstStopWait::State::Streaming);
  EXPECT_DOUBLE_EQ(wait.Deadline(), 250);
  EXPECT_EQ(wait.Look(100, 90, never), End::Waiting);
  EXPECT_DOUBLE_EQ(wait.Deadline(), 340);
  EXPECT_EQ(wait.Look(340, 90, never), End::Waiting);
  EXPECT_EQ(wait.CurrentState(), BurstStopWait::State::WaitingForAnswer);
  EXPECT_DOUBLE_EQ(wait.Deadline(), 590);
  EXPECT_EQ(wait.Look(400, 395, never), End::Waiting);
  EXPECT_EQ(wait.CurrentState(), BurstStopWait::State::Streaming);
  EXPECT_EQ(wait.Look(1000, 995, never), End::Waiting);
  EXPECT_EQ(wait.CurrentState(), BurstStopWait::State::Quiet);
  EXPECT_DOUBLE_EQ(wait.Deadline(), 1245);
  EXPECT_EQ(wait.Look(1001, 1001, never), End::Waiting);
  EXPECT_DOUBLE_EQ(wait.Deadline(), 1251);
  EXPECT_EQ(wait.Look(1002, 1002, never), End::StillStreaming);
}

}  // namespace
