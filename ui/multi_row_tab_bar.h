#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <vector>

class QTabWidget;

// The tabs of a page control in as many rows as they need, for a page
// control whose tabs do not fit one row: it stands in for the page
// control's own tab bar, which it hides. It shows what the page control
// holds (captions, which tabs are shown and enabled, the current page) and
// a click on an enabled tab brings its page to the front; the page
// control's keys (Ctrl+Tab) work as before. Place it right above the page
// control.
class MultiRowTabBar : public QWidget {
  Q_OBJECT

 public:
  explicit MultiRowTabBar(QTabWidget* pages, QWidget* parent = nullptr);

  QTabWidget* Pages() const { return pages_; }
  // Where the tab of page `index` is drawn (empty for a tab not shown).
  QRect TabRect(int index) const;
  int RowCount() const;
  // Lays the tabs out again after a caption or a tab's visibility changed.
  void Refresh();

  // The height all rows take at `width`.
  int RowsHeight(int width) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int TabHeight() const;
  int LaidOutHeight() const;
  std::vector<int> TabWidths() const;
  std::vector<QRect> Arranged(int width) const;

  QPointer<QTabWidget> pages_;
  std::vector<QRect> rects_;
};
