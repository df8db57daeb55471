#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "setup_brio/brio_led_preview.h"

namespace {

using B = TBrioLedButton;

// `ticks` ticks of a running preview as text, one token a tick: "L600"
// (lit for 600 ms), "D300" (dark), "-100" (nothing drawn); time is the sum
// of the intervals, as the dialog's timer would take them.
std::string Timeline(TBrioLedPreview& preview, int ticks, TBrioLedShape shape) {
  std::string out;
  for (int i = 0; i < ticks; ++i) {
    const TBrioLedFrame f = preview.Tick();
    EXPECT_TRUE(f.Shape == shape || f.Shape == TBrioLedShape::None);
    if (!out.empty()) out += ' ';
    out += f.Shape == TBrioLedShape::None ? "-" : (f.Lit ? "L" : "D");
    out += std::to_string(f.NextIntervalMs);
  }
  return out;
}

TEST(BrioLedPreviewTest, PercentCodesFlashTensLongAndUnitsShort) {
  struct Case {
    B button;
    const char* cycle;  // one repetition, starting with the 100 ms start tick
  };
  const Case cases[] = {
      // 24 %: 2 long, 900 ms dark, 4 short, 2700 ms pause.
      {B::Percent1, "-100 L600 D300 L600 D900 L300 D300 L300 D300 L300 D300 L300 D2700"},
      // 31 %: 3 long, 1 short.
      {B::Percent2, "-100 L600 D300 L600 D300 L600 D900 L300 D2700"},
      // 8 %: a tens digit 0 gives ten long flashes, then eight short.
      {B::Percent3,
       "-100 L600 D300 L600 D300 L600 D300 L600 D300 L600 D300 L600 D300 L600 D300 L600 D300 L600 D300 "
       "L600 D900 L300 D300 L300 D300 L300 D300 L300 D300 L300 D300 L300 D300 L300 D300 L300 D2700"},
  };
  for (const Case& c : cases) {
    TBrioLedPreview preview;
    preview.Press(c.button);
    EXPECT_TRUE(preview.TimerEnabled());
    EXPECT_EQ(preview.IntervalMs(), 100);
    const std::string cycle = c.cycle;
    const int ticks = static_cast<int>(std::count(cycle.begin(), cycle.end(), ' ')) + 1;
    EXPECT_EQ(Timeline(preview, 2 * ticks, TBrioLedShape::Percent), cycle + " " + cycle) << cycle;
  }
}

TEST(BrioLedPreviewTest, SelfDiagnosticPatternsRepeatEveryTwentyTicks) {
  struct Case {
    B button;
    std::string litAt;  // step 1 ... 19, then 0, as '#' lit and '.' dark
  };
  const Case cases[] = {
      {B::Normal, "..................#."},      // intermittent on: step 19 only
      {B::Hot, "...#....#....#....#."},         // fast flash: 4, 9, 14, 19
      {B::Range, "......#.#.......#.#."},       // double flash: 7, 9, 17, 19
      {B::Stable, "##################.#"},      // intermittent off: all but 19
      {B::AlarmFault, "####################"},  // always on
  };
  for (const Case& c : cases) {
    TBrioLedPreview preview;
    preview.Press(c.button);
    ASSERT_TRUE(preview.TimerEnabled());
    for (int round = 0; round < 2; ++round) {
      std::string lit;
      for (int i = 0; i < 20; ++i) {
        const TBrioLedFrame f = preview.Tick();
        EXPECT_EQ(f.Shape, TBrioLedShape::SelfDiagnostic);
        EXPECT_EQ(f.NextIntervalMs, 100);
        lit += f.Lit ? '#' : '.';
      }
      EXPECT_EQ(lit, c.litAt) << TBrioLedPreview::PatternOf(c.button) << " round " << round;
    }
  }
}

TEST(BrioLedPreviewTest, PressedButtonIsGreyedAndStopEnablesAll) {
  const auto enabled = [](const TBrioLedPreview& p) {
    std::string s;
    for (int i = 0; i < 8; ++i) s += p.ButtonEnabled(static_cast<B>(i)) ? '1' : '0';
    return s;  // Normal Hot Range Stable AlarmFault | Percent1 Percent2 Percent3
  };
  TBrioLedPreview p;
  EXPECT_EQ(enabled(p), "11111111");
  p.Press(B::Hot);
  EXPECT_EQ(enabled(p), "10111111");
  p.Press(B::Normal);
  EXPECT_EQ(enabled(p), "01111111");
  p.Press(B::Percent2);  // the self-diagnostic buttons stay as they were
  EXPECT_EQ(enabled(p), "01111101");
  EXPECT_EQ(p.State(), 0xFF00u + 31);
  p.Press(B::Percent3);
  EXPECT_EQ(enabled(p), "01111110");
  p.Stop();
  EXPECT_EQ(enabled(p), "11111111");
  EXPECT_FALSE(p.TimerEnabled());
  EXPECT_EQ(p.State(), 0u);
  EXPECT_EQ(p.Tick().Shape, TBrioLedShape::None);  // a tick with no preview draws nothing
}

TEST(BrioLedPreviewTest, ControlStatesEndARunningPreview) {
  TBrioLedPreview p;
  p.Press(B::Percent1);
  p.Tick();
  p.Tick();
  p.Restart(true);  // self-diagnostic group shown: the timer runs idle
  EXPECT_TRUE(p.TimerEnabled());
  for (int i = 0; i < 25; ++i) EXPECT_EQ(p.Tick().Shape, TBrioLedShape::None);
  p.Restart(false);
  EXPECT_FALSE(p.TimerEnabled());
  EXPECT_EQ(p.State(), 0u);
}

TEST(BrioLedPreviewTest, StateHoldsTheDigitsInItsUpperBits) {
  TBrioLedPreview p({24, 31, 8});
  p.Press(B::Percent1);
  p.Tick();  // start: digits computed
  EXPECT_EQ(p.State(), 24u | (0xFEu << 8) | (4u << 16) | (2u << 20));
}

}  // namespace
