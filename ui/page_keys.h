#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QTabWidget;

// The keys that turn the pages of a page control: Ctrl+Tab and
// Ctrl+PageDown bring the next offered page to the front, Ctrl+Shift+Tab
// and Ctrl+PageUp the one before, wrapping round. They work wherever the
// focus is in the page control's window (in a page, on a tab bar, on a
// button beside the pages, or nowhere) and never reach the focused control,
// so a combo box or a spin edit does not take Ctrl+PageDown as a step of
// its value. An offered page is one whose tab is shown and enabled; the
// others are passed over. Meant for one page control per window.
class PageKeys : public QObject {
  Q_OBJECT

 public:
  // Gives `pages` its keys; a page control that has them already keeps its
  // one handler. The handler goes away with the page control.
  static PageKeys* Attach(QTabWidget* pages);

  // +1 for a key that brings the next page to the front, -1 for one that
  // brings the page before, 0 for any other key.
  static int StepOf(const QKeyEvent& event);
  // The offered page `step` (+1 or -1) pages from `from`; `from` when no
  // other page is offered.
  static int Neighbour(const QTabWidget& pages, int from, int step);

  ~PageKeys() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit PageKeys(QTabWidget* pages);

  QPointer<QTabWidget> pages_;
};
