#pragma once

// Typing into a setup dialog as a user does: the field's page comes to the
// front, the field takes the focus, gets its text and is left for another
// control (which runs the field's exit handler).

#include <QLineEdit>
#include <QString>
#include <QTabWidget>
#include <QWidget>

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

}  // namespace test_support
