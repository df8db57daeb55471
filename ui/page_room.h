#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

class QTabWidget;
class QWidget;

// Keeps the pages of a page control whose controls stand at pixel places
// at least as large as the room those controls take, so that the page
// control, and the window whose layout holds it, grow to show them whole
// rather than cut them off: the room the places were laid out with
// shrinks when the tabs take more rows or the fonts are larger than the
// places assumed. It follows each page's shown controls as they come, go,
// move and resize (a group that grows with a check box, a box that moves
// along to the page shown); a page's minimum size is their extent and a
// margin. A page control whose own tab bar is hidden (a bar in several
// rows stands in for it above) does not keep room for that bar.
class PageRoom : public QObject {
  Q_OBJECT

 public:
  // The keeper of `pages` (made on first use, a child of `pages`); it
  // keeps the room of `page`, one of its pages, from now on.
  static void Keep(QTabWidget* pages, QWidget* page);

  // The room below and right of the controls.
  static constexpr int kMargin = 3;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit PageRoom(QTabWidget* pages);
  void Follow(QWidget* page);
  void UpdatePage(QWidget* page);
  void UpdatePageControl();

  QPointer<QTabWidget> pages_;
  QSet<QObject*> followed_;
};
