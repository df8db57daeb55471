#pragma once

// Typing into a setup dialog as a user does: the field's page comes to the
// front, the field takes the focus, gets its text and is left for another
// control (which runs the field's exit handler).

#include <QLineEdit>
#include <QString>
#include <QTabWidget>
#include <QWidget>

#include "setup_common/setup_change_timer.h"
#include "tests/support/wait_for.h"

namespace test_support {

// Brings the page of `pages` that holds `control` to the front.
inline void ShowPageOf(QTabWidget* pages, QWidget* control) {
  for (int i = 0; i < pages->count(); ++i)
    if (pages->widget(i)->isAncestorOf(control)) pages->setCurrentIndex(i);
}

// Types `text` into `edit` and leaves it for `next` (e.g. the OK button).
inline void TypeAndLeave(QTabWidget* pages, QLineEdit* edit, const QString& text, QWidget* next) {
  ShowPageOf(pages, edit);
  edit->setFocus(Qt::TabFocusReason);
  WaitForEvents([&] { return edit->hasFocus(); }, 2000);
  edit->setText(text);
  next->setFocus(Qt::TabFocusReason);
  WaitForEvents([&] { return next->hasFocus(); }, 2000);
}

// Lets `dialog` handle what its last input started (`ms` of its events),
// then waits until none of its change timers is still pending, however
// late a busy machine let one of them fire.
inline void SettleChangeTimers(QWidget* dialog, int ms) {
  WaitForEvents([] { return false; }, ms);
  WaitForEvents(
      [dialog] {
        for (const SetupChangeTimer* t : dialog->findChildren<SetupChangeTimer*>())
          if (t->isActive()) return false;
        return true;
      },
      10000);
}

}  // namespace test_support
