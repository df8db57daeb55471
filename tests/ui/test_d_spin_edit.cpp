/*
 * Tests the TDSpinEdit number field: how values set from code are clamped and formatted, how text
 * reads back under either decimal separator, and how keys, the step buttons, leaving the field and
 * the change callback behave. CountingSpinEdit counts the beeps of refused input so tests can
 * assert them. SeparatorScope sets the program-wide decimal separator for one test and puts the
 * old one back when it is destroyed. Keystrokes are synthetic press/release pairs delivered
 * straight to the widget through QApplication::sendEvent.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <cmath>
#include <limits>
#include <ostream>

#include "platform/number_text.h"
#include "ui/d_spin_edit.h"

namespace {

// Counts the beeps of refused input.
class CountingSpinEdit : public TDSpinEdit {
 public:
  int beeps = 0;

 protected:
  // Overrides the beep hook, so a test can check exactly how many inputs were refused.
  void Beep() override { ++beeps; }
};

// Sets the program's decimal separator for one test.
class SeparatorScope {
 public:
  // Saves the current separator before changing it. The destructor restores it even when an ASSERT
  // ends the test early, so later tests see the old setting.
  explicit SeparatorScope(QChar separator) : old_(NumberText::DecimalSeparator()) {
    NumberText::SetDecimalSeparator(separator);
  }
  ~SeparatorScope() { NumberText::SetDecimalSeparator(old_); }

 private:
  QChar old_;
};

// A press followed by a release, as from a real keystroke. `text` carries the character itself;
// named keys such as the arrows pass an empty text.
void SendKeyPress(QWidget* widget, int key, const QString& text = QString(),
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

void Type(QWidget* widget, const QString& text) {
  // Only a rough key code goes with each character: Key_A for code points at or above 'a', Key_0
  // for everything else, including '-', ',' and '.'. The character itself travels in the event
  // text.
  for (QChar c : text) SendKeyPress(widget, c.unicode() >= 'a' ? Qt::Key_A : Qt::Key_0, QString(c));
}

// One row of the write table: the limits, the decimal count, the separator, the value given to
// SetValue and the text expected.
struct WriteCase {
  double min;
  double max;
  int decimal;
  char separator;
  double value;
  const char* text;
};

// gtest prints this for a failing row, so the message names the case.
std::ostream& operator<<(std::ostream& os, const WriteCase& c) {
  return os << c.value << " in [" << c.min << ", " << c.max << "] with " << c.decimal << " decimals and '"
            << c.separator << "'";
}

class SpinEditWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SpinEditWrite, ClampsAndFormats) {
  const WriteCase& c = GetParam();
  SeparatorScope scope(QLatin1Char(c.separator));
  TDSpinEdit edit;
  edit.SetMinValue(c.min);
  edit.SetMaxValue(c.max);
  edit.SetDecimal(static_cast<std::uint8_t>(c.decimal));
  edit.SetValue(c.value);
  EXPECT_EQ(edit.text(), QString::fromUtf8(c.text));
}

// Examples: 1.2345 in [0, 1] clamps to 1 and shows "1.000". With both limits 0, 1234.5 is not
// clamped and shows "1234.50". 1234.567 with two decimals rounds to "1234.57".
INSTANTIATE_TEST_SUITE_P(
    Table, SpinEditWrite,
    ::testing::Values(WriteCase{0, 1, 3, '.', 1.2345, "1.000"}, WriteCase{0, 1, 3, '.', -5, "0.000"},
                      WriteCase{0, 1, 3, '.', 0.5, "0.500"}, WriteCase{0, 0, 2, '.', 1234.5, "1234.50"},
                      WriteCase{0, 0, 2, ',', 0.5, "0,50"}, WriteCase{0, 0, 2, '.', 1234.567, "1234.57"},
                      // Upper limit below the lower one: below the lower limit gives
                      // the lower limit, everything else the upper one.
                      WriteCase{5, 1, 1, '.', 0, "5.0"}, WriteCase{5, 1, 1, '.', 7, "1.0"},
                      WriteCase{5, 1, 1, '.', 5, "1.0"},
                      // Values that would show as no number stand for the lower limit.
                      WriteCase{0.1, 1.1, 3, '.', std::numeric_limits<double>::quiet_NaN(), "0.100"},
                      WriteCase{0.1, 1.1, 3, '.', std::numeric_limits<double>::infinity(), "1.100"},
                      WriteCase{-3, -3, 1, '.', std::numeric_limits<double>::infinity(), "-3.0"}));

// Only the presence of 'E' is checked, not the digits.
TEST(SpinEdit, LargeValuesFallBackToExponentForm) {
  TDSpinEdit edit;
  edit.SetValue(1234567);
  EXPECT_TRUE(edit.text().contains(QLatin1Char('E'))) << edit.text().toStdString();
}

struct ReadCase {
  char separator;
  const char* text;
  double value;
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
  return os << '"' << c.text << "\" under '" << c.separator << "'";
}

class SpinEditRead : public ::testing::TestWithParam<ReadCase> {};

// The limits -7.5 .. 100 make the fallback visible: text that is no number reads as the lower
// limit, -7.5.
TEST_P(SpinEditRead, AcceptsBothSeparatorsAndFallsBackToMinValue) {
  const ReadCase& c = GetParam();
  SeparatorScope scope(QLatin1Char(c.separator));
  TDSpinEdit edit;
  edit.SetMinValue(-7.5);
  edit.SetMaxValue(100);
  edit.setText(QString::fromUtf8(c.text));
  EXPECT_DOUBLE_EQ(edit.Value(), c.value);
}

// Both '.' and ',' read as the decimal point whichever separator is set. "1-2" fails as a whole
// instead of reading "1".
INSTANTIATE_TEST_SUITE_P(Table, SpinEditRead,
                         ::testing::Values(ReadCase{'.', "0.5", 0.5}, ReadCase{'.', "0,5", 0.5},
                                           ReadCase{',', "0,50", 0.5}, ReadCase{',', "0.5", 0.5},
                                           ReadCase{'.', "-12.25", -12.25}, ReadCase{'.', "abc", -7.5},
                                           ReadCase{'.', "", -7.5}, ReadCase{'.', "1-2", -7.5},
                                           // Reading does not clamp: leaving the field does.
                                           ReadCase{'.', "250", 250}));

// On failure the output is left untouched, so value keeps 42.
TEST(SpinEdit, TryValueTellsTextThatIsNoNumber) {
  TDSpinEdit edit;
  double value = 42;
  edit.setText(QString());
  EXPECT_FALSE(edit.TryValue(value));
  EXPECT_EQ(value, 42);
  edit.setText(QStringLiteral("0,25"));
  EXPECT_TRUE(edit.TryValue(value));
  EXPECT_DOUBLE_EQ(value, 0.25);
}

// Steps of 0.1 from 0.95: Up gives 1.05 and two Downs give 0.85. The buttons step the same way,
// and the text keeps two decimals.
TEST(SpinEdit, ArrowKeysAndButtonsStep) {
  CountingSpinEdit edit;
  edit.SetIncrement(0.1);
  edit.SetValue(0.95);
  SendKeyPress(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.text(), QStringLiteral("1.05"));
  SendKeyPress(&edit, Qt::Key_Down);
  SendKeyPress(&edit, Qt::Key_Down);
  EXPECT_EQ(edit.text(), QStringLiteral("0.85"));
  edit.UpButton()->click();
  EXPECT_EQ(edit.text(), QStringLiteral("0.95"));
  edit.DownButton()->click();
  EXPECT_EQ(edit.text(), QStringLiteral("0.85"));

  // After narrowing to [0, 0.9], Up from 0.85 would give 0.95 and is clamped to "0.90".
  edit.SetMinValue(0);
  edit.SetMaxValue(0.9);
  SendKeyPress(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.text(), QStringLiteral("0.90"));

  // A read-only field refuses the step with one beep, and the text stays the same.
  edit.setReadOnly(true);
  SendKeyPress(&edit, Qt::Key_Down);
  EXPECT_EQ(edit.text(), QStringLiteral("0.90"));
  EXPECT_EQ(edit.beeps, 1);
}

// With ',' as the separator, "-1,5" is typed through. AcceptsChar also lets '+' and backspace (8)
// through, but not carriage return (13).
TEST(SpinEdit, TypingIsFilteredPerCharacter) {
  SeparatorScope scope(QLatin1Char(','));
  CountingSpinEdit edit;
  edit.setText(QString());
  Type(&edit, QStringLiteral("-1,5x."));
  EXPECT_EQ(edit.text(), QStringLiteral("-1,5"));
  EXPECT_EQ(edit.beeps, 2);  // the letter and the full stop
  EXPECT_TRUE(edit.AcceptsChar(QLatin1Char('+')));
  EXPECT_TRUE(edit.AcceptsChar(QChar(8)));
  EXPECT_FALSE(edit.AcceptsChar(QChar(13)));
}

// With the editor disabled, no typed or deleted character changes the text. AcceptsChar still
// passes control character 1, and Up still steps 1.00 to 2.00.
TEST(SpinEdit, DisabledEditorRefusesTextButStillSteps) {
  CountingSpinEdit edit;
  edit.SetEditorEnabled(false);
  edit.SetValue(1);
  Type(&edit, QStringLiteral("5"));
  SendKeyPress(&edit, Qt::Key_Backspace, QStringLiteral("\b"));
  SendKeyPress(&edit, Qt::Key_Delete);
  SendKeyPress(&edit, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QStringLiteral("1.00"));
  EXPECT_EQ(edit.beeps, 3);  // digit, backspace, delete; the paste is dropped silently
  EXPECT_FALSE(edit.AcceptsChar(QLatin1Char('5')));
  EXPECT_FALSE(edit.AcceptsChar(QChar(8)));
  EXPECT_TRUE(edit.AcceptsChar(QChar(1)));
  SendKeyPress(&edit, Qt::Key_Up);
  EXPECT_EQ(edit.text(), QStringLiteral("2.00"));
}

// Setting the same value a second time produces the same text, so OnChange is not called again. A
// step by key counts as a change.
TEST(SpinEdit, ChangeFiresOnEveryTextChangeAlsoFromCode) {
  TDSpinEdit edit;
  int changes = 0;
  edit.OnChange = [&](QObject* sender) {
    EXPECT_EQ(sender, &edit);
    ++changes;
  };
  edit.SetValue(3);
  EXPECT_EQ(changes, 1);
  edit.SetValue(3);  // the same text: no change
  EXPECT_EQ(changes, 1);
  SendKeyPress(&edit, Qt::Key_Up);
  EXPECT_EQ(changes, 2);
}

// A focus-out for any reason but a popup fires OnExit first and then clamps out-of-range text.
// "12" reaches OnExit unchanged and then becomes "10.00", while in-range "5.5" is not reformatted.
TEST(SpinEdit, LeavingClampsOnlyOutOfRangeText) {
  TDSpinEdit edit;
  edit.SetMinValue(0);
  edit.SetMaxValue(10);
  QString textAtExit;
  edit.OnExit = [&](QObject*) { textAtExit = edit.text(); };
  auto leave = [&](Qt::FocusReason reason) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(&edit, &out);
  };
  edit.setText(QStringLiteral("5.5"));
  leave(Qt::TabFocusReason);
  EXPECT_EQ(edit.text(), QStringLiteral("5.5"));  // in range: kept as typed
  edit.setText(QStringLiteral("12"));
  leave(Qt::PopupFocusReason);  // a context menu opening is no exit
  EXPECT_EQ(edit.text(), QStringLiteral("12"));
  leave(Qt::MouseFocusReason);
  EXPECT_EQ(textAtExit, QStringLiteral("12"));  // the exit event comes first
  EXPECT_EQ(edit.text(), QStringLiteral("10.00"));
}

}  // namespace
