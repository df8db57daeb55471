/*
 * Paints IN mode list items with the style's usual background and selection, then draws the text,
 * a pin tag and separator lines itself. These follow a TBrioInModeMarks copy fixed at
 * construction. The static helpers decide tags and lines from the row number alone, so they work
 * without a delegate.
 */
#include "setup_brio/brio_in_mode_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <algorithm>

TBrioInModeDelegate::TBrioInModeDelegate(QObject* parent, TBrioInModeMarks marks)
    : QStyledItemDelegate(parent), marks_(std::move(marks)) {}

QString TBrioInModeDelegate::Tag(int item, const TBrioInModeMarks& marks) {
  // Rows outside 0 up to EndOfTags get no tag; with the defaults, row 6 is "<IN>", row 8 is
  // "<OUT>" and row 9 gets none.
  if (item < 0 || item >= marks.EndOfTags) return {};
  return item < marks.FirstOutItem ? QStringLiteral("<IN>") : QStringLiteral("<OUT>");
}

bool TBrioInModeDelegate::LineAbove(int item, const TBrioInModeMarks& marks) {
  return std::find(marks.LinesAbove.begin(), marks.LinesAbove.end(), item) != marks.LinesAbove.end();
}

bool TBrioInModeDelegate::LineBelow(int item, const TBrioInModeMarks& marks) {
  return std::find(marks.LinesBelow.begin(), marks.LinesBelow.end(), item) != marks.LinesBelow.end();
}

void TBrioInModeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QString text = opt.text;
  // The text is cleared so the style draws only the background, focus and selection, and the text
  // is not drawn twice.
  opt.text.clear();
  const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

  painter->save();
  const bool selected = (opt.state & QStyle::State_Selected) != 0;
  painter->setPen(opt.palette.color(QPalette::Normal, selected ? QPalette::HighlightedText : QPalette::Text));
  painter->setFont(opt.font);
  const QRect r = opt.rect;
  painter->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
  const QString tag = Tag(index.row(), marks_);
  if (!tag.isEmpty()) {
    painter->drawText(r.adjusted(0, 0, -kTagMargin, 0), Qt::AlignRight | Qt::AlignVCenter, tag);
  }
  painter->setPen(QPen(SeparatorColor(), 1));
  // Lines start at x 0 rather than at the item's left edge, and end at its right edge.
  if (LineAbove(index.row(), marks_)) painter->drawLine(0, r.top(), r.right(), r.top());
  if (LineBelow(index.row(), marks_)) painter->drawLine(0, r.bottom(), r.right(), r.bottom());
  painter->restore();
}
