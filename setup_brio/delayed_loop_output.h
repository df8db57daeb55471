#pragma once

#include <QObject>
#include <functional>

class QTimer;

// A loop-maintenance output value in tenths of its unit (a degree, a volt),
// sent 500 ms after the last change, so a burst of typing sends only its
// last value. A showing may send its start value after the same delay, so
// the device outputs what the dialog shows; closing drops what is still
// pending (nothing reaches the device after the dialog is gone).
class DelayedLoopOutput : public QObject {
  Q_OBJECT

 public:
  static constexpr int kChangeDelayMs = 500;

  explicit DelayedLoopOutput(QObject* parent = nullptr);

  // Sends a value (the tenths divided by ten) to the device.
  std::function<void(float value)> Send;

  // The middle of min..max, halves to even.
  static int Middle(int min, int max);

  // A showing over min..max: the value to show, the middle of the range;
  // with `sendStart` it is sent after the delay.
  int Show(int min, int max, bool sendStart);
  // The shown value changed (typed or stepped); it is kept within the
  // range. `valid` false for text that is no number, which cancels what
  // was pending and sends nothing.
  void ValueChanged(int tenths, bool valid = true);
  // The dialog closes: nothing pending is sent any more.
  void Close();

  bool Pending() const;
  QTimer* ChangeTimer() const { return changeTimer_; }

 private:
  void ChangeTimerTimer();

  QTimer* changeTimer_;
  int min_ = 0;
  int max_ = 0;
  int value_ = 0;
  bool showing_ = false;
};
