/*
 * Connects the TBrioLedPreview state machine to Qt widgets. Create builds the four lamps inside
 * the two preview groups, and Bind takes the dialog's eight buttons and timer. Press, Restart,
 * Stop and Tick forward to the state machine and then push its result onto the buttons, the timer
 * and the lamps. Create and Bind must both have run before Press or Tick, since those dereference
 * the lamp, button and timer pointers without checks.
 */
#include "setup_brio/brio_led_preview_view.h"

#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "ui/led_shape.h"

namespace {

// Lamp colour of the preview.
const QColor kLit(0, 176, 0);

TLedShape* MakeLamp(QWidget* group, const char* name, int x, const QColor& color) {
  auto* shape = new TLedShape(group);
  shape->setObjectName(QString::fromLatin1(name));
  shape->setGeometry(x, 28, 40, 40);
  shape->SetBrushColor(color);
  return shape;
}

}  // namespace

// Unlit lamps take the Button colour of lamp_'s palette, falling back to light grey before Create
// has made the lamp.
QColor TBrioLedPreviewView::Dark() const {
  return lamp_ != nullptr ? lamp_->palette().color(QPalette::Button) : QColor(Qt::lightGray);
}

void TBrioLedPreviewView::Create(QWidget* selfDiagnosticPreview, QWidget* percentPreview) {
  const QColor dark = selfDiagnosticPreview->palette().color(QPalette::Button);
  lamp_ = MakeLamp(selfDiagnosticPreview, "shLED", 20, dark);
  lamp_->setEnabled(false);
  preview0_ = MakeLamp(selfDiagnosticPreview, "shPreview", 80, Qt::black);
  percentLamp_ = MakeLamp(percentPreview, "shLEDprozent", 20, dark);
  preview1_ = MakeLamp(percentPreview, "shPreviewProzent", 80, Qt::black);
}

void TBrioLedPreviewView::Bind(const std::array<QPushButton*, kButtons>& buttons, QTimer* timer) {
  buttons_ = buttons;
  timer_ = timer;
}

void TBrioLedPreviewView::Press(QObject* sender) {
  percentLamp_->SetBrushColor(Dark());
  // A button's index in buttons_ is cast to TBrioLedButton, so Bind's array must follow the enum
  // order Normal to Percent3; a sender not in the array stops the preview exactly like a null one.
  const auto pressed = std::find(buttons_.begin(), buttons_.end(), sender);
  if (sender == nullptr || pressed == buttons_.end()) {
    preview_.Stop();
  } else {
    preview_.Press(static_cast<TBrioLedButton>(pressed - buttons_.begin()));
  }
  Apply();
}

void TBrioLedPreviewView::Restart(bool selfDiagnosticVisible) {
  preview_.Restart(selfDiagnosticVisible);
  if (preview_.TimerEnabled())
    timer_->start();
  else
    timer_->stop();
}

void TBrioLedPreviewView::Stop() {
  preview_.Stop();
  timer_->stop();
}

// The interval is set before start so that a timer started here already runs at the state
// machine's interval.
void TBrioLedPreviewView::Apply() {
  for (int i = 0; i < kButtons; ++i)
    buttons_[static_cast<std::size_t>(i)]->setEnabled(preview_.ButtonEnabled(static_cast<TBrioLedButton>(i)));
  timer_->setInterval(preview_.IntervalMs());
  if (preview_.TimerEnabled())
    timer_->start();
  else
    timer_->stop();
}

void TBrioLedPreviewView::Tick() {
  const TBrioLedFrame frame = preview_.Tick();
  const QColor color = frame.Lit ? kLit : Dark();
  if (frame.Shape == TBrioLedShape::SelfDiagnostic) lamp_->SetBrushColor(color);
  if (frame.Shape == TBrioLedShape::Percent) percentLamp_->SetBrushColor(color);
  // A frame with NextIntervalMs of 0 leaves the timer's current interval in place.
  if (frame.NextIntervalMs > 0) timer_->setInterval(frame.NextIntervalMs);
}
