#pragma once

#include <QColor>
#include <array>

#include "setup_brio/brio_led_preview.h"

class QObject;
class QPushButton;
class QTimer;
class QWidget;
class TLedShape;

// The status-LED page's preview as the second-generation setup dialogs show
// it: the eight preview buttons (self-diagnostic patterns, then the three
// percent examples), the two lamps and the preview timer, driven by the
// TBrioLedPreview state machine.
class TBrioLedPreviewView {
 public:
  static constexpr int kButtons = 8;

  // The lamps go into the two preview groups; the buttons and the timer are
  // the dialog's.
  void Create(QWidget* selfDiagnosticPreview, QWidget* percentPreview);
  void Bind(const std::array<QPushButton*, kButtons>& buttons, QTimer* timer);

  // A preview button pressed (null or another sender: the preview stops).
  void Press(QObject* sender);
  // The control states ran: a running preview ends, the timer runs exactly
  // while the self-diagnostic group shows.
  void Restart(bool selfDiagnosticVisible);
  // Closing the dialog.
  void Stop();
  // One tick of the timer.
  void Tick();

  const TBrioLedPreview& State() const { return preview_; }
  TLedShape* Lamp() const { return lamp_; }                // shLED
  TLedShape* Preview() const { return preview0_; }         // shPreview
  TLedShape* PercentLamp() const { return percentLamp_; }  // shLEDprozent
  TLedShape* PercentPreview() const { return preview1_; }  // shPreviewProzent

 private:
  void Apply();
  QColor Dark() const;

  TBrioLedPreview preview_;
  std::array<QPushButton*, kButtons> buttons_{};
  QTimer* timer_ = nullptr;
  TLedShape* lamp_ = nullptr;
  TLedShape* preview0_ = nullptr;
  TLedShape* percentLamp_ = nullptr;
  TLedShape* preview1_ = nullptr;
};
