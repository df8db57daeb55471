/*
 * Implements a number edit with an up/down button pair placed inside its right text margin. The
 * buttons and the arrow keys step Value by Increment through SetValue, which clamps the value and
 * rewrites the text. The key, input-method, context-menu, middle-click and drag handlers refuse
 * any change that EditorEnabled or read-only forbids. The focus handlers fire OnEnter and OnExit
 * for the reasons the event adapters accept, and on leaving they clamp an out-of-range text.
 */
#include "ui/d_spin_edit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolButton>
#include <cmath>

#include "platform/number_text.h"
#include "ui/event_adapters.h"

namespace {

constexpr int kButtonWidth = 15;
constexpr int kButtonHeight = 17;
// These character codes are compared with QChar::unicode() in the typed-text filter.
constexpr ushort kBackspace = 8;
constexpr ushort kCarriageReturn = 13;
constexpr ushort kDelete = 127;

QToolButton* MakeArrowButton(QWidget* parent, Qt::ArrowType arrow) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  button->setAutoRepeat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::ArrowCursor);
  button->setAutoRaise(false);
  // This is only a starting size; PlaceButtons sets the real geometry from the edit's height.
  button->resize(kButtonWidth, kButtonHeight / 2);
  return button;
}

// Deletion keys bring no printable text, so the character filter would let them through; this test
// catches them so a disabled editor can refuse them.
bool IsDeletion(const QKeyEvent* event) {
  return event->key() == Qt::Key_Delete || event->matches(QKeySequence::Delete) ||
         event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord) ||
         event->matches(QKeySequence::DeleteEndOfLine) || event->matches(QKeySequence::DeleteCompleteLine);
}

}  // namespace

TDSpinEdit::TDSpinEdit(QWidget* parent) : QLineEdit(parent) {
  upButton_ = MakeArrowButton(this, Qt::UpArrow);
  downButton_ = MakeArrowButton(this, Qt::DownArrow);
  for (QToolButton* button : {upButton_, downButton_}) {
    // The buttons pass the focus to the edit.
    connect(button, &QToolButton::pressed, this, [this] {
      if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    });
  }
  connect(upButton_, &QToolButton::clicked, this, [this] { StepUp(); });
  connect(downButton_, &QToolButton::clicked, this, [this] { StepDown(); });
  connect(this, &QLineEdit::textChanged, this, [this](const QString&) {
    if (OnChange) OnChange(this);
  });
  // The right margin keeps typed text from running under the buttons, which PlaceButtons places
  // kButtonWidth + 1 pixels from the right edge.
  setTextMargins(0, 0, kButtonWidth + 2, 0);
  setText(QStringLiteral("0.0"));
  PlaceButtons();
}

TDSpinEdit::~TDSpinEdit() = default;

bool TDSpinEdit::TryValue(double& value) const { return NumberText::TryStrToFloat(text(), value); }

double TDSpinEdit::Value() const {
  double value = 0.0;
  // Text that cannot be parsed reads as MinValue; for example, with MinValue 0 an empty text gives
  // 0.
  return TryValue(value) ? value : minValue_;
}

void TDSpinEdit::SetValue(double value) {
  // Not-a-number, and infinity with nothing to clamp it to, would show as text
  // that reads back as something else: they stand for the lower limit.
  if (std::isnan(value) || (std::isinf(value) && maxValue_ == minValue_)) value = minValue_;
  setText(NumberText::FloatToStrF(CheckValue(value), NumberText::FloatFormat::Fixed, Precision(), decimal_));
}

double TDSpinEdit::CheckValue(double value) const {
  // Equal limits (both 0 by default) mean no clamping at all. Example: limits 0..10 turn 12.5 into
  // 10 and -1 into 0.
  if (maxValue_ == minValue_) return value;
  if (value < minValue_) return minValue_;
  if (value > maxValue_) return maxValue_;
  return value;
}

bool TDSpinEdit::AcceptsChar(QChar key) const {
  const ushort code = key.unicode();
  // Control characters below 32 are let through so editing keys still work; carriage return is the
  // one exception.
  bool accepted = (key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QLatin1Char('+') ||
                  key == QLatin1Char('-') || key == NumberText::DecimalSeparator() ||
                  (code < 32 && code != kCarriageReturn);
  // With the editor disabled, only control characters other than backspace remain. Digits, signs
  // and the separator are then refused, so typing cannot change the text.
  if (!editorEnabled_) accepted = accepted && code < 32 && code != kBackspace;
  return accepted;
}

void TDSpinEdit::StepUp() {
  if (isReadOnly()) {
    Beep();
    return;
  }
  // An unparsable text steps from MinValue, because Value falls back to it. SetValue then clamps
  // the result.
  SetValue(Value() + increment_);
}

void TDSpinEdit::StepDown() {
  if (isReadOnly()) {
    Beep();
    return;
  }
  SetValue(Value() - increment_);
}

void TDSpinEdit::Beep() { QApplication::beep(); }

void TDSpinEdit::keyPressEvent(QKeyEvent* event) {
  // Paste and cut insert or remove text the character filter never sees, so they are allowed or
  // dropped here as a whole.
  if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
    if (TextChangesAllowed()) {
      QLineEdit::keyPressEvent(event);
    } else {
      event->accept();  // dropped silently
    }
    return;
  }
  switch (event->key()) {
    case Qt::Key_Up:
      StepUp();
      event->accept();
      return;
    case Qt::Key_Down:
      StepDown();
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Never typed into the text; the form may use it for its default button.
      QLineEdit::keyPressEvent(event);
      return;
    default:
      break;
  }
  if (!editorEnabled_ && IsDeletion(event)) {
    Beep();
    event->accept();
    return;
  }
  const QString typed = event->text();
  // A lone DEL character passes to QLineEdit unchecked. Any other typed text must pass AcceptsChar
  // one character at a time, and a single refused character refuses the whole key.
  if (!typed.isEmpty() && !(typed.size() == 1 && typed.at(0).unicode() == kDelete)) {
    for (QChar key : typed) {
      if (!AcceptsChar(key)) {
        Beep();
        event->accept();
        return;
      }
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TDSpinEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Text committed by an input method is checked like typed keys; one refused character drops the
  // whole commit.
  for (QChar key : event->commitString()) {
    if (!AcceptsChar(key)) {
      Beep();
      event->accept();
      return;
    }
  }
  QLineEdit::inputMethodEvent(event);
}

void TDSpinEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // Actions are found by their object names. The ones that would change the text are disabled, not
  // removed.
  if (!TextChangesAllowed()) {
    for (QAction* action : menu->actions()) {
      const QString name = action->objectName();
      if (name == QLatin1String("edit-paste") || name == QLatin1String("edit-cut") ||
          name == QLatin1String("edit-delete") || name == QLatin1String("edit-undo") ||
          name == QLatin1String("edit-redo"))
        action->setEnabled(false);
    }
  }
  // A new menu is created for each right-click and popup returns at once, so WA_DeleteOnClose
  // frees the menu when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TDSpinEdit::mousePressEvent(QMouseEvent* event) {
  // Both the press and the release of a middle click are swallowed while text changes are not
  // allowed.
  if (event->button() == Qt::MiddleButton && !TextChangesAllowed()) {
    event->accept();
    return;
  }
  QLineEdit::mousePressEvent(event);
}

void TDSpinEdit::mouseReleaseEvent(QMouseEvent* event) {
  // A middle click pastes the selection on X11.
  if (event->button() == Qt::MiddleButton && !TextChangesAllowed()) {
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void TDSpinEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (!TextChangesAllowed()) {
    // Ignoring the enter event refuses the drag at its start; dropEvent checks again.
    event->ignore();
    return;
  }
  QLineEdit::dragEnterEvent(event);
}

void TDSpinEdit::dropEvent(QDropEvent* event) {
  if (!TextChangesAllowed()) {
    event->ignore();
    return;
  }
  QLineEdit::dropEvent(event);
}

void TDSpinEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A left-button click into the edit keeps the caret where the click put it, instead of selecting
  // all the text.
  const bool leftButtonOnMe =
      event->reason() == Qt::MouseFocusReason && (QApplication::mouseButtons() & Qt::LeftButton);
  if (autoSelect_ && !leftButtonOnMe) selectAll();
  if (EventAdapters::IsEnterReason(event->reason()) && OnEnter) OnEnter(this);
}

void TDSpinEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Only reasons that EventAdapters::IsExitReason accepts fire OnExit and clamp the text.
  if (!EventAdapters::IsExitReason(event->reason())) return;
  if (OnExit) OnExit(this);
  // An out-of-range text is clamped and reformatted; an in-range text keeps
  // its typed form.
  const double value = Value();
  // Example: limits 0..10 and text 12 give Value 12 and CheckValue 10, so the text is rewritten as
  // 10.00 (with Decimal 2), while text 5 stays as typed. An unparsable text reads as MinValue,
  // which is in range, so it is left alone.
  if (CheckValue(value) != value) SetValue(value);
}

void TDSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceButtons();
}

int TDSpinEdit::MinimumHeight() const {
  const int fontHeight = fontMetrics().height();
  const int systemHeight = QFontMetrics(QApplication::font()).height();
  // Example: a 16-pixel font and a 13-pixel system font give 16 + 13 / 4 (that is, 3) + 4 + 2 = 25
  // pixels.
  return fontHeight + std::min(systemHeight, fontHeight) / 4 + 4 * 1 + 2;
}

QSize TDSpinEdit::minimumSizeHint() const {
  QSize size = QLineEdit::minimumSizeHint();
  size.setHeight(std::max(size.height(), MinimumHeight()));
  size.setWidth(size.width() + kButtonWidth + 2);
  return size;
}

void TDSpinEdit::PlaceButtons() {
  const int x = width() - kButtonWidth - 1;
  // The buttons share the height less 3 pixels of frame, and the total is never below 2 so each
  // button gets at least 1 pixel. An odd total gives the lower button the extra pixel; for
  // example, height 24 gives 21, split 10 and 11.
  const int total = std::max(2, height() - 3);
  const int upper = total / 2;
  upButton_->setGeometry(x, 1, kButtonWidth, upper);
  downButton_->setGeometry(x, 1 + upper, kButtonWidth, total - upper);
}
