/*
 * Shows the tabs of a QTabWidget in several rows in place of the page control's own tab bar, which
 * it hides. TabWidths and TabHeight take each tab's size from the style as a north tab would have
 * it, and TabRows::Arrange turns those sizes, the bar's width and the current index into one
 * rectangle per page, kept in rects_. Painting and clicks both read rects_, so it is arranged
 * again whenever its inputs may have changed: on a page change, on show, polish, font or style
 * change, on resize and, when the result differs, at paint time. The bar's fixed height is the row
 * count times the tab height.
 */
#include "ui/multi_row_tab_bar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>

#include "ui/tab_rows.h"

MultiRowTabBar::MultiRowTabBar(QTabWidget* pages, QWidget* parent) : QWidget(parent), pages_(pages) {
  setObjectName(pages->objectName() + QStringLiteral("_TabRows"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  pages->tabBar()->hide();
  // The arrangement takes the current index, so a page change, whether made here or by the page
  // control's keys, lays the tabs out again.
  connect(pages, &QTabWidget::currentChanged, this, [this] {
    rects_ = Arranged(width());
    update();
  });
}

int MultiRowTabBar::TabHeight() const {
  QStyleOptionTab option;
  option.initFrom(this);
  option.shape = QTabBar::RoundedNorth;
  // A sample text with a tall and a descending letter gives one height for every tab, whatever the
  // captions hold.
  option.text = QStringLiteral("Xg");
  const QSize text(fontMetrics().horizontalAdvance(option.text), fontMetrics().height());
  const int vspace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
  return style()
      ->sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(text.width(), text.height() + vspace), this)
      .height();
}

std::vector<int> MultiRowTabBar::TabWidths() const {
  std::vector<int> widths;
  if (!pages_) return widths;
  const int hspace = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, this);
  for (int i = 0; i < pages_->count(); ++i) {
    if (!pages_->isTabVisible(i)) {
      // A zero width keeps each entry at the index of its page, so rects_ and the page indices
      // stay aligned.
      widths.push_back(0);
      continue;
    }
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.text = pages_->tabText(i);
    // With TextShowMnemonic an ampersand in a caption is measured as an underline marker rather
    // than as a character.
    const QSize text(fontMetrics().horizontalAdvance(option.text, Qt::TextShowMnemonic) + hspace,
                     fontMetrics().height());
    widths.push_back(style()->sizeFromContents(QStyle::CT_TabBarTab, &option, text, this).width());
  }
  return widths;
}

std::vector<QRect> MultiRowTabBar::Arranged(int width) const {
  // The width is kept at least 1; without a page control the current index passed is -1.
  return TabRows::Arrange(TabWidths(), std::max(1, width), TabHeight(), pages_ ? pages_->currentIndex() : -1);
}

QRect MultiRowTabBar::TabRect(int index) const {
  return index >= 0 && index < static_cast<int>(rects_.size()) ? rects_[static_cast<std::size_t>(index)]
                                                               : QRect();
}

int MultiRowTabBar::RowCount() const { return TabRows::RowCount(rects_, TabHeight()); }

int MultiRowTabBar::RowsHeight(int width) const {
  // At least one row, so a bar with no tabs keeps one tab's height; three rows of 24 pixels give
  // 72.
  return std::max(1, TabRows::RowCount(Arranged(width), TabHeight())) * TabHeight();
}

int MultiRowTabBar::LaidOutHeight() const {
  if (testAttribute(Qt::WA_Resized)) return RowsHeight(width());
  // Not placed by its layout yet, the bar has a widget's first width, far
  // narrower than it will be: rows counted at that width would stretch the
  // window for good. One row until the layout gives it its width; then the
  // window grows by the rows it takes.
  return TabHeight();
}

// Before it has a width, 400 pixels are offered as the width.
QSize MultiRowTabBar::sizeHint() const { return {width() > 0 ? width() : 400, LaidOutHeight()}; }

QSize MultiRowTabBar::minimumSizeHint() const { return {0, LaidOutHeight()}; }

void MultiRowTabBar::Refresh() {
  rects_ = Arranged(width());
  // A fixed height makes the layout give the bar exactly what its rows need.
  setFixedHeight(LaidOutHeight());
  update();
}

bool MultiRowTabBar::event(QEvent* event) {
  // Captions come from the language file and pages are offered or
  // withdrawn before a dialog shows; fonts and styles may change any time.
  if (event->type() == QEvent::Show || event->type() == QEvent::FontChange ||
      event->type() == QEvent::StyleChange || event->type() == QEvent::Polish)
    Refresh();
  return QWidget::event(event);
}

void MultiRowTabBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  rects_ = Arranged(width());
  const int height = RowsHeight(width());
  // The height is set only when it differs, so a resize at an unchanged row count asks for no new
  // layout.
  if (height != this->height()) setFixedHeight(height);
}

void MultiRowTabBar::paintEvent(QPaintEvent*) {
  if (!pages_) return;
  // What the page control holds may have changed since the last layout.
  if (std::vector<QRect> now = Arranged(width()); now != rects_) {
    rects_ = std::move(now);
    if (RowsHeight(width()) != height()) {
      setFixedHeight(RowsHeight(width()));
      // Nothing is painted at the old height; the resize at the new height arranges the tabs
      // again.
      return;
    }
  }
  QStylePainter painter(this);
  const int current = pages_->currentIndex();
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(rects_.size()); ++i)
    if (!rects_[static_cast<std::size_t>(i)].isEmpty() && i != current) order.push_back(i);
  // The current tab last: it overlaps its neighbours.
  if (current >= 0 && current < static_cast<int>(rects_.size()) &&
      !rects_[static_cast<std::size_t>(current)].isEmpty())
    order.push_back(current);
  for (int i : order) {
    const QRect r = rects_[static_cast<std::size_t>(i)];
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.rect = r;
    option.text = pages_->tabText(i);
    // The row is the tab's top divided by its height: a tab at y 48 with height 24 is in row 2.
    option.row = r.y() / std::max(1, r.height());
    const bool first = r.x() == 0;
    // QRect::right() is x + width - 1, so a tab counts as last when it ends within a pixel of the
    // bar's edge; at width 300 a right edge of 298 counts.
    const bool last = r.right() >= width() - 2;
    option.position = first && last ? QStyleOptionTab::OnlyOneTab
                      : first       ? QStyleOptionTab::Beginning
                      : last        ? QStyleOptionTab::End
                                    : QStyleOptionTab::Middle;
    if (i == current) option.state |= QStyle::State_Selected;
    if (!pages_->isTabEnabled(i)) option.state &= ~QStyle::State_Enabled;
    painter.drawControl(QStyle::CE_TabBarTab, option);
  }
}

void MultiRowTabBar::mousePressEvent(QMouseEvent* event) {
  // The first enabled tab whose rectangle holds the point becomes current; a click on a disabled
  // tab or between tabs does nothing.
  if (!pages_ || event->button() != Qt::LeftButton) return;
  for (int i = 0; i < static_cast<int>(rects_.size()); ++i)
    if (rects_[static_cast<std::size_t>(i)].contains(event->position().toPoint()) &&
        pages_->isTabEnabled(i)) {
      pages_->setCurrentIndex(i);
      return;
    }
}
