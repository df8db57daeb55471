#include "ui/page_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>

PageKeys* PageKeys::Attach(QTabWidget* pages) {
  if (auto* keys = pages->findChild<PageKeys*>(QString(), Qt::FindDirectChildrenOnly)) return keys;
  return new PageKeys(pages);
}

PageKeys::PageKeys(QTabWidget* pages) : QObject(pages), pages_(pages) {
  // The key goes to the focused control first, and a control outside the
  // pages never passes it to the page control: the keys are caught for the
  // whole window before any control of it sees them.
  qApp->installEventFilter(this);
}

PageKeys::~PageKeys() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

int PageKeys::StepOf(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
  switch (event.key()) {
    case Qt::Key_Tab:
      if (mods == Qt::ControlModifier) return 1;
      return mods == (Qt::ControlModifier | Qt::ShiftModifier) ? -1 : 0;
    case Qt::Key_Backtab:
      // Shift+Tab comes as Backtab, with or without the Shift it took.
      return mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier) ? -1 : 0;
    case Qt::Key_PageDown:
      return mods == Qt::ControlModifier ? 1 : 0;
    case Qt::Key_PageUp:
      return mods == Qt::ControlModifier ? -1 : 0;
    default:
      return 0;
  }
}

int PageKeys::Neighbour(const QTabWidget& pages, int from, int step) {
  const int count = pages.count();
  int page = from;
  for (int n = 0; n < count; ++n) {
    page = ((page + step) % count + count) % count;
    if (pages.isTabEnabled(page) && pages.isTabVisible(page)) return page;
  }
  return from;
}

bool PageKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const int step = StepOf(*key);
  if (step == 0 || !pages_ || !watched->isWidgetType()) return false;
  // Keys for a window of its own (a list dropped down, a dialog opened over
  // this one) are that window's.
  if (static_cast<QWidget*>(watched)->window() != pages_->window()) return false;
  // Claimed before any shortcut can take it, then handled here alone.
  key->accept();
  if (event->type() == QEvent::ShortcutOverride) return true;
  if (pages_->isVisible() && pages_->isEnabled()) {
    const int page = Neighbour(*pages_, pages_->currentIndex(), step);
    if (page >= 0 && page != pages_->currentIndex()) pages_->setCurrentIndex(page);
  }
  return true;
}
