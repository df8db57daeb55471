#include "ui/page_room.h"

#include <QChildEvent>
#include <QEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

void PageRoom::Keep(QTabWidget* pages, QWidget* page) {
  auto* keeper = pages->findChild<PageRoom*>(QString(), Qt::FindDirectChildrenOnly);
  if (keeper == nullptr) keeper = new PageRoom(pages);
  keeper->Follow(page);
}

PageRoom::PageRoom(QTabWidget* pages) : QObject(pages), pages_(pages) {
  setObjectName(QStringLiteral("PageRoom"));
  pages->installEventFilter(this);
}

void PageRoom::Follow(QWidget* page) {
  followed_.insert(page);
  connect(page, &QObject::destroyed, this, [this](QObject* gone) { followed_.remove(gone); });
  page->installEventFilter(this);
  for (QObject* child : page->children())
    if (child->isWidgetType()) child->installEventFilter(this);
  UpdatePage(page);
}

bool PageRoom::eventFilter(QObject* watched, QEvent* event) {
  // The page control is this filter's parent: compared as an object, since
  // it may be watched here while it is being destroyed.
  if (watched == parent()) {
    // The page control lays itself out again after a page's minimum size
    // changed; shown, it may have a tab bar that it did not have before.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Polish ||
        event->type() == QEvent::Show)
      UpdatePageControl();
    return false;
  }
  auto* w = static_cast<QWidget*>(watched);
  if (followed_.contains(w)) {
    switch (event->type()) {
      case QEvent::ChildAdded:
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType()) {
          child->installEventFilter(this);
          UpdatePage(w);
        }
        break;
      case QEvent::ChildRemoved: {
        // Also sent while the page and its controls are being destroyed:
        // the room is taken again once the event loop is back.
        static_cast<QChildEvent*>(event)->child()->removeEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this, page = QPointer<QWidget>(w)] {
              if (page) UpdatePage(page);
            },
            Qt::QueuedConnection);
        break;
      }
      // Controls placed while the window was hidden report their places
      // only once shown: the page's polish and show take them as they are.
      case QEvent::Polish:
      case QEvent::Show:
        UpdatePage(w);
        break;
      default:
        break;
    }
    return false;
  }
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      if (followed_.contains(w->parentWidget())) UpdatePage(w->parentWidget());
      break;
    default:
      break;
  }
  return false;
}

void PageRoom::UpdatePage(QWidget* page) {
  QRect taken;
  for (QObject* child : page->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // A control hidden on purpose takes no room; one hidden with its page
    // (or not shown yet) does.
    if (w == nullptr || w->isWindow() || !w->isVisibleTo(page)) continue;
    taken |= w->geometry();
  }
  const QSize room = taken.isEmpty() ? QSize(0, 0)
                                     : QSize(std::max(0, taken.right() + 1 + kMargin),
                                             std::max(0, taken.bottom() + 1 + kMargin));
  if (room != page->minimumSize()) page->setMinimumSize(room);
}

void PageRoom::UpdatePageControl() {
  if (pages_ == nullptr) return;
  // The page control's own least height counts a row of tabs even when
  // its tab bar is hidden.
  const int bar = pages_->tabBar()->isHidden() ? pages_->tabBar()->minimumSizeHint().height() : 0;
  const int least = std::max(0, pages_->minimumSizeHint().height() - bar);
  if (pages_->minimumHeight() != least) pages_->setMinimumHeight(least);
}
