/*
 * Simulates the LED blink codes for a preview, with no timer or widgets of its own. Press and Stop
 * reset the packed state_ and the enabled_ flags and set timerEnabled_. The owner then calls Tick
 * for each timer event and waits the returned NextIntervalMs before the next one. state_ packs the
 * step (bits 0-7), pattern (8-15), units (16-19) and tens (20-23) into one word.
 */
#include "setup_brio/brio_led_preview.h"

namespace {

constexpr int kSelfDiagnosticButtons = 5;
constexpr int kFirstPercentButton = 5;
// Pattern values 0xFD-0xFF mark the phases of a percent code. Self-diagnostic patterns are single
// bits below 0x20, so Tick tells them apart by checking pattern >= 0xF0.
constexpr std::uint32_t kPercentStart = 0xFF;
constexpr std::uint32_t kPercentOn = 0xFE;
constexpr std::uint32_t kPercentOff = 0xFD;
constexpr std::uint32_t kTensDone = 11;  // the tens digit after its flashes
constexpr int kSteps = 20;               // a self-diagnostic pattern repeats every 20 ticks

std::uint32_t Step(std::uint32_t state) { return state & 0xFF; }
std::uint32_t Pattern(std::uint32_t state) { return (state >> 8) & 0xFF; }
std::uint32_t Units(std::uint32_t state) { return (state >> 16) & 0x0F; }
std::uint32_t Tens(std::uint32_t state) { return (state >> 20) & 0x0F; }
std::uint32_t Compose(std::uint32_t step, std::uint32_t pattern, std::uint32_t units, std::uint32_t tens) {
  return (step & 0xFF) | ((pattern & 0xFF) << 8) | ((units & 0x0F) << 16) | ((tens & 0x0F) << 20);
}

}  // namespace

TBrioLedPreview::TBrioLedPreview(std::array<int, 3> percentTags) : percentTags_(percentTags) {}

int TBrioLedPreview::PatternOf(TBrioLedButton button) {
  const int i = static_cast<int>(button);
  // Buttons 0-4 map to one pattern bit each, e.g. button 2 gives 0x04; all other buttons give 0.
  return i < kSelfDiagnosticButtons ? 1 << i : 0;
}

bool TBrioLedPreview::SelfDiagnosticLit(int pattern, int step) {
  switch (pattern) {
    case 0x01:  // intermittent on
      return step == 19;
    case 0x02:  // fast flash
      return step == 4 || step == 9 || step == 14 || step == 19;
    case 0x04:  // double flash
      return step == 7 || step == 9 || step == 17 || step == 19;
    case 0x08:  // intermittent off
      return step != 19;
    case 0x10:  // always on
      return true;
    default:
      return false;
  }
}

void TBrioLedPreview::Press(TBrioLedButton button) { Click(static_cast<int>(button)); }

void TBrioLedPreview::Stop() { Click(-1); }

void TBrioLedPreview::Restart(bool selfDiagnosticVisible) {
  state_ = 0;
  timerEnabled_ = selfDiagnosticVisible;
}

void TBrioLedPreview::Click(int sender) {
  timerEnabled_ = false;
  state_ = 0;
  intervalMs_ = kStartIntervalMs;
  if (sender >= kFirstPercentButton) {
    const int tag = percentTags_[sender - kFirstPercentButton];
    // The tag goes into the step byte with pattern 0xFF, and the first percent tick splits its
    // digits from there.
    state_ = static_cast<std::uint32_t>(tag + 0xFF00);
  } else if (sender >= 0) {
    state_ = static_cast<std::uint32_t>(PatternOf(static_cast<TBrioLedButton>(sender))) << 8;
  }

  const std::uint32_t pattern = Pattern(state_);
  if (pattern != kPercentStart) {
    // Only the self-diagnostic button whose bit is active is disabled; with state 0, all five are
    // enabled.
    for (int i = 0; i < kSelfDiagnosticButtons; ++i) enabled_[i] = (pattern & (1u << i)) == 0;
  } else {
    for (int i = kFirstPercentButton; i < kFirstPercentButton + 3; ++i) enabled_[i] = i != sender;
  }
  if (state_ > 0) {
    timerEnabled_ = true;
  } else {
    // Stop (sender -1) leaves state at 0, so all three percent buttons are enabled again and the
    // timer stays off.
    for (int i = kFirstPercentButton; i < kFirstPercentButton + 3; ++i) enabled_[i] = i != sender;
  }
}

TBrioLedFrame TBrioLedPreview::Tick() {
  const std::uint32_t pattern = Pattern(state_);
  if (pattern >= 0xF0) return PercentTick(static_cast<int>(pattern));

  ++state_;
  // The step runs 1 to 19, then wraps to 0 and clears units and tens. For example, fast flash 0x02
  // is lit at steps 4, 9, 14 and 19, which gives four flashes per cycle.
  if (Step(state_) >= kSteps) state_ = pattern << 8;
  TBrioLedFrame frame;
  frame.NextIntervalMs = intervalMs_;
  if (pattern != 0) {
    frame.Shape = TBrioLedShape::SelfDiagnostic;
    frame.Lit = SelfDiagnosticLit(static_cast<int>(pattern), static_cast<int>(Step(state_)));
  }
  return frame;
}

TBrioLedFrame TBrioLedPreview::PercentTick(int pattern) {
  const std::uint32_t step = Step(state_);
  std::uint32_t tens = Tens(state_);
  std::uint32_t units = Units(state_);
  TBrioLedFrame frame;
  std::uint32_t next = pattern;
  switch (static_cast<std::uint32_t>(pattern)) {
    case kPercentStart:
      // The start phase draws nothing for 100 ms; a step of 45, for example, gives tens 4 and
      // units 5.
      tens = step / 10;
      units = step % 10;
      intervalMs_ = 100;
      next = kPercentOn;
      break;
    case kPercentOn:
      // A digit 0 is shown as ten flashes.
      if (tens == 0) tens = 10;
      if (units == 0) units = 10;
      frame.Shape = TBrioLedShape::Percent;
      frame.Lit = true;
      // Tens flashes stay lit for 600 ms, and units flashes for 300 ms.
      intervalMs_ = tens == kTensDone ? 300 : 600;
      next = kPercentOff;
      break;
    case kPercentOff:
      frame.Shape = TBrioLedShape::Percent;
      frame.Lit = false;
      next = kPercentOn;
      // Tracing 45: tens falls 4, 3, 2, 1 across four lit phases, followed by a 900 ms gap. Units
      // then fall 5 to 1 over five lit phases, and after the last one the code restarts after 2700
      // ms.
      if (tens == 1) {
        tens = kTensDone;
        intervalMs_ = 900;
      } else if (tens == kTensDone) {
        if (units == 1) {
          next = kPercentStart;  // the code starts again after a long pause
          intervalMs_ = 2700;
        } else {
          --units;
          intervalMs_ = 300;
        }
      } else {
        --tens;
        intervalMs_ = 300;
      }
      break;
    default:  // a phase no tick reaches: nothing is drawn
      break;
  }
  // The step byte is kept, so each restart splits the same value again.
  state_ = Compose(step, next, units, tens);
  frame.NextIntervalMs = intervalMs_;
  return frame;
}
