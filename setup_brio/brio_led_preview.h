#pragma once

#include <array>
#include <cstdint>

// The preview buttons of a second-generation status-LED page: the five
// self-diagnostic patterns, then the three percent examples.
enum class TBrioLedButton { Normal, Hot, Range, Stable, AlarmFault, Percent1, Percent2, Percent3 };

// Which round LED shape a preview tick draws on.
enum class TBrioLedShape {
  None,            // nothing is drawn this tick
  SelfDiagnostic,  // shLED
  Percent,         // shLEDprozent
};

// What one tick of the preview timer asks for.
struct TBrioLedFrame {
  TBrioLedShape Shape = TBrioLedShape::None;
  bool Lit = false;        // lit (green) or dark; only meaningful with a shape
  int NextIntervalMs = 0;  // the timer's interval until the next tick
  friend bool operator==(const TBrioLedFrame&, const TBrioLedFrame&) = default;
};

// The status-LED preview of the second-generation setup dialogs as a state
// machine without widgets or timers. The dialog owns the timer and the two
// LED shapes: after Press, Stop or Restart it sets the timer from
// TimerEnabled() and IntervalMs(); at every timer tick it calls Tick(), draws
// the frame and sets the timer's interval to the frame's NextIntervalMs.
//
// State (32 bits): step S in bits 0-7, pattern P in bits 8-15, units digit
// in bits 16-19, tens digit in bits 20-23. Patterns 0x01 normal, 0x02 over
// heated, 0x04 out of range, 0x08 not stable, 0x10 alarm fault; 0xFF, 0xFE
// and 0xFD are the three phases of a percent code, S then holds the percent.
class TBrioLedPreview {
 public:
  static constexpr std::array<int, 3> kPercentTags = {24, 31, 8};
  static constexpr int kStartIntervalMs = 100;

  // `percentTags` are the Tags (percent values) of the three example buttons.
  explicit TBrioLedPreview(std::array<int, 3> percentTags = kPercentTags);

  // A preview button was pressed. The percent shape goes dark (the dialog
  // draws it dark), the timer restarts at 100 ms when a preview runs, and
  // the buttons are enabled as ButtonEnabled() then says.
  void Press(TBrioLedButton button);
  // Stops the preview (the click handler without a sender): the percent
  // shape goes dark, the timer stops, every button is enabled.
  void Stop();
  // The control states ran: the state goes back to 0 (a running preview
  // ends) and the timer runs exactly when the self-diagnostic group shows.
  void Restart(bool selfDiagnosticVisible);

  // One timer tick.
  TBrioLedFrame Tick();

  bool TimerEnabled() const { return timerEnabled_; }
  int IntervalMs() const { return intervalMs_; }
  std::uint32_t State() const { return state_; }
  bool ButtonEnabled(TBrioLedButton button) const { return enabled_[static_cast<int>(button)]; }

  // The pattern bit of a self-diagnostic button (0 for a percent button).
  static int PatternOf(TBrioLedButton button);
  // Whether a self-diagnostic pattern lights the LED at step `step` (0-19).
  static bool SelfDiagnosticLit(int pattern, int step);

 private:
  void Click(int senderIndex);  // -1: no sender
  TBrioLedFrame PercentTick(int pattern);

  std::array<int, 3> percentTags_;
  std::uint32_t state_ = 0;
  bool timerEnabled_ = false;
  int intervalMs_ = kStartIntervalMs;
  std::array<bool, 8> enabled_{true, true, true, true, true, true, true, true};
};
