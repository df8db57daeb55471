/*
 * Tests the scoped loading flag, the adapters that attach callbacks to Qt controls, and the radio
 * group's click notice. Each test drives a control both from code and as a user would, by sending
 * key events, clicks or focus moves, and counts callback calls to show which of the two paths
 * fires it. The focus, close-up and drop-down tests show real widgets and poll with WaitForEvents
 * until the counts or visibility they expect appear, because those callbacks depend on events Qt
 * delivers through its event loop.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include "tests/support/wait_for.h"
#include "ui/event_adapters.h"
#include "ui/loading_guard.h"
#include "ui/radio_group.h"

namespace {

using test_support::WaitForEvents;

// Guards nest: when the inner guard ends, the flag stays set while the outer guard still holds it,
// and it clears only when the last guard ends.
TEST(LoadingGuard, SetsTheFlagForItsScopeAndRestoresIt) {
  LoadingFlag loading;
  EXPECT_FALSE(loading);
  {
    LoadingGuard outer(loading);
    EXPECT_TRUE(loading);
    {
      LoadingGuard inner(loading);
      EXPECT_TRUE(loading.IsSet());
    }
    EXPECT_TRUE(loading);  // the outer load is still running
  }
  EXPECT_FALSE(loading);
  // A guard over a plain bool must also put the value back when its scope is left by a throw.
  bool plain = false;
  try {
    LoadingGuard guard(plain);
    throw 1;
  } catch (int) {
    // Thrown only to leave the guard's scope by an exception.
  }
  EXPECT_FALSE(plain);
}

TEST(EventAdapters, ComboChangeFiresOnUserChoiceOnly) {
  QComboBox combo;
  combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  int changes = 0;
  EventAdapters::OnComboChange(&combo, [&] { ++changes; });
  // A setCurrentIndex call from code does not count, but Key_Up sent to the combo moves it from
  // index 2 to 1 and counts once.
  combo.setCurrentIndex(2);
  EXPECT_EQ(changes, 0);
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(&combo, &up);
  EXPECT_EQ(combo.currentIndex(), 1);
  EXPECT_EQ(changes, 1);

  QComboBox editable;
  editable.setEditable(true);
  int edits = 0;
  EventAdapters::OnComboChange(&editable, [&] { ++edits; });
  // For an editable combo, setEditText from code is ignored, while one key typed into its line
  // edit fires once.
  editable.setEditText(QStringLiteral("from code"));
  EXPECT_EQ(edits, 0);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(editable.lineEdit(), &key);
  EXPECT_EQ(edits, 1);
}

TEST(EventAdapters, CheckClickFiresAlsoWhenCodeSetsTheState) {
  QCheckBox box;
  int clicks = 0;
  EventAdapters::OnCheckClick(&box, [&] { ++clicks; });
  // Two setChecked(true) calls give one callback, so the callback follows a change of state, not
  // each call. click() then unchecks the box and fires again.
  box.setChecked(true);
  box.setChecked(true);
  EXPECT_EQ(clicks, 1);
  box.click();
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(box.isChecked());
}

TEST(RadioGroup, ClickFiresWhenTheIndexChangesByCodeOrUser) {
  RadioGroup group;
  group.SetItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
  std::vector<int> seen;
  group.OnClick = [&](QObject* sender) {
    EXPECT_EQ(sender, &group);
    seen.push_back(group.ItemIndex());
  };
  // Setting index 1 twice and clicking item 2 twice records only 1 and 2, because only a real
  // change of ItemIndex notifies.
  group.SetItemIndex(1);
  group.SetItemIndex(1);
  group.Button(2)->click();
  group.Button(2)->click();  // clicking the checked item again changes nothing
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_TRUE(group.Button(2)->isChecked());
  EXPECT_FALSE(group.Button(1)->isChecked());
  // An index out of range clears the selection to -1 and unchecks the checked button, yet raises
  // no OnClick, as the count of 2 shows.
  group.SetItemIndex(7);
  EXPECT_EQ(group.ItemIndex(), -1);
  EXPECT_FALSE(group.Button(2)->isChecked());
  EXPECT_EQ(seen.size(), 2u);
}

TEST(EventAdapters, ExitAndEnterFollowTheFocusBetweenControlsOfOneWindow) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* first = new QLineEdit(&window);
  auto* second = new QLineEdit(&window);
  auto* combo = new QComboBox(&window);
  combo->setEditable(true);
  layout->addWidget(first);
  layout->addWidget(second);
  layout->addWidget(combo);
  // The window is shown and made active first so that setFocus moves the focus and sends the
  // events the adapters watch.
  window.show();
  window.activateWindow();
  ASSERT_TRUE(WaitForEvents([&] { return window.isActiveWindow(); }));

  int firstExits = 0;
  int secondEnters = 0;
  int comboExits = 0;
  EventAdapters::OnExit(first, [&] { ++firstExits; });
  EventAdapters::OnEnter(second, [&] { ++secondEnters; });
  EventAdapters::OnExit(combo, [&] { ++comboExits; });

  first->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(WaitForEvents([&] { return first->hasFocus(); }));
  second->setFocus(Qt::TabFocusReason);
  // Moving focus from first to second fires first's exit and second's enter once each.
  ASSERT_TRUE(WaitForEvents([&] { return firstExits == 1 && secondEnters == 1; }));

  // Focus moving inside a compound control is not an exit.
  combo->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(WaitForEvents([&] { return combo->hasFocus() || combo->lineEdit()->hasFocus(); }));
  combo->lineEdit()->setFocus(Qt::OtherFocusReason);
  // processEvents delivers the queued focus events before comboExits is read. Leaving the combo
  // for first then counts as one exit.
  QApplication::processEvents();
  EXPECT_EQ(comboExits, 0);
  first->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(WaitForEvents([&] { return comboExits == 1; }));
}

TEST(EventAdapters, CloseUpRunsAfterTheChosenItemIsCommitted) {
  QComboBox combo;
  combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  combo.show();
  std::vector<int> atCloseUp;
  EventAdapters::OnCloseUp(&combo, [&] { atCloseUp.push_back(combo.currentIndex()); });
  // The popup view becomes visible only after events are processed, so the test waits for it
  // before choosing row 2. The callback records currentIndex 2, which shows it runs after the
  // combo has taken the item.
  combo.showPopup();
  QAbstractItemView* view = combo.view();
  ASSERT_TRUE(WaitForEvents([&] { return view->isVisible(); }));
  // The user moves to the third item and takes it with Return.
  view->setCurrentIndex(combo.model()->index(2, 0));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(view, &enter);
  ASSERT_TRUE(WaitForEvents([&] { return !atCloseUp.empty(); }));
  EXPECT_EQ(atCloseUp, std::vector<int>{2});
}

TEST(EventAdapters, DropDownRunsWhenTheListOpensOnly) {
  QComboBox combo;
  combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
  combo.show();
  int dropDowns = 0;
  EventAdapters::OnDropDown(&combo, [&] { ++dropDowns; });
  // Changing the index from code and hiding the popup add nothing. Only showPopup raises the
  // count, to 1.
  combo.setCurrentIndex(1);
  EXPECT_EQ(dropDowns, 0);
  combo.showPopup();
  ASSERT_TRUE(WaitForEvents([&] { return dropDowns == 1; }));
  combo.hidePopup();
  QApplication::processEvents();
  EXPECT_EQ(dropDowns, 1);
}

}  // namespace
