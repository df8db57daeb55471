#pragma once

// What a user reads in a window, and which of it does not fit: the texts of
// its labels, buttons, group box titles, tabs, header sections and grid
// cells, each measured with the widget's font against the room the widget
// gives it (and against its parents, which cut off what sticks out). Beside
// the texts, how the window is laid out: controls cut off by their window
// or a group, controls drawn over each other, tab bars that need scroll
// arrows, and numbers shown in exponent notation.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "setup_common/slope_diagram.h"
#include "ui/caption_panel.h"
#include "ui/multi_row_tab_bar.h"

namespace test_support {

// A caption as shown: the mnemonic '&' removed ("&&" stays one '&'), rich
// text reduced to its plain text.
inline QString ShownText(const QString& text, Qt::TextFormat format = Qt::AutoText) {
  QString t = text;
  if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(t))) {
    QTextDocument doc;
    doc.setHtml(t);
    return doc.toPlainText();
  }
  QString out;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t.at(i) == QLatin1Char('&') && i + 1 < t.size()) {
      ++i;
      if (t.at(i) == QLatin1Char('&'))
        out += QLatin1Char('&');
      else
        out += t.at(i);
      continue;
    }
    out += t.at(i);
  }
  return out;
}

// A widget as a fault names it: its object name, else its class.
inline QString NameOf(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// True when `w` and every parent up to `top` are shown.
inline bool ShownWithin(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
    if (p->isHidden()) return false;
    if (p == top) return true;
  }
  return true;
}

// The part of `w` (in its own coordinates) that its parents up to `top` leave
// visible.
inline QRect VisiblePart(const QWidget* w, const QWidget* top) {
  QRect visible = w->rect();
  QPoint offset(0, 0);
  for (const QWidget* p = w; p != top && p->parentWidget() != nullptr; p = p->parentWidget()) {
    offset += p->pos();
    visible &= p->parentWidget()->rect().translated(-offset);
  }
  return visible;
}

// True when `w` is shown and a user sees some of it: a control that a group
// or a panel inside the window cuts off entirely is hidden by that
// container on purpose (a group shrunk to its caption line); one that the
// window itself cuts off entirely is not, and counts as seen.
inline bool SeenWithin(const QWidget* w, const QWidget* top) {
  if (!ShownWithin(w, top)) return false;
  if (!VisiblePart(w, top).isEmpty() || w->rect().isEmpty()) return true;
  QPoint offset(0, 0);
  for (const QWidget* p = w; p != top && p->parentWidget() != nullptr; p = p->parentWidget()) {
    offset += p->pos();
    if (!p->parentWidget()->rect().intersects(w->rect().translated(offset))) return p->parentWidget() == top;
  }
  return true;
}

// Every text of `top` a user reads: the window title and the captions of
// its shown widgets.
inline QStringList WindowTexts(QWidget* top) {
  QStringList texts{top->windowTitle()};
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!ShownWithin(w, top)) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) texts << ShownText(l->text(), l->textFormat());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << ShownText(b->text());
    if (auto* panel = qobject_cast<CaptionPanel*>(w)) texts << ShownText(panel->Caption());
    if (auto* g = qobject_cast<QGroupBox*>(w)) texts << ShownText(g->title());
    if (auto* t = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) texts << ShownText(t->tabText(i));
    if (auto* rows = qobject_cast<MultiRowTabBar*>(w); rows != nullptr && rows->Pages() != nullptr)
      for (int i = 0; i < rows->Pages()->count(); ++i)
        if (rows->TabRect(i).isValid()) texts << ShownText(rows->Pages()->tabText(i));
    if (auto* table = qobject_cast<QTableWidget*>(w))
      for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
          if (table->item(r, c) != nullptr) texts << table->item(r, c)->text();
  }
  return texts;
}

// The texts of `top` that are wider than the room they have, each as
// "<widget name>: <text> (<needed> > <room> px)".
inline QStringList ClippedTexts(QWidget* top) {
  QStringList clipped;
  auto check = [&](const QWidget* w, const QString& text, int needed, int room) {
    if (text.trimmed().isEmpty() || needed <= room) return;
    clipped << QStringLiteral("%1 \"%2\": %3 > %4 px")
                   .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                  : w->objectName(),
                        text)
                   .arg(needed)
                   .arg(room);
  };
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!SeenWithin(w, top)) continue;
    const QFontMetrics fm = w->fontMetrics();
    const int visible = VisiblePart(w, top).width();
    if (auto* l = qobject_cast<QLabel*>(w)) {
      const QString text = ShownText(l->text(), l->textFormat());
      if (l->wordWrap()) {
        // A wrapped label needs the height its text takes at its width.
        const int needed = l->heightForWidth(l->width());
        if (needed > l->height())
          clipped << QStringLiteral("%1 \"%2\": %3 > %4 px high")
                         .arg(l->objectName(), text)
                         .arg(needed)
                         .arg(l->height());
        continue;
      }
      int widest = 0;
      for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
      const int room =
          std::min(l->contentsRect().width() - 2 * l->margin() - l->indent() * (l->indent() > 0), visible);
      check(l, text, widest, room);
      // Squashed: the lines do not fit its height.
      const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
      if (!text.trimmed().isEmpty() &&
          lines * fm.height() > l->contentsRect().height() - 2 * l->margin() + fm.leading() + 1)
        clipped << QStringLiteral("%1 \"%2\": %3 > %4 px high")
                       .arg(NameOf(l), text)
                       .arg(lines * fm.height())
                       .arg(l->contentsRect().height() - 2 * l->margin());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      const QString text = ShownText(b->text());
      int chrome = 8;  // the frame and padding of a push button
      if (qobject_cast<QCheckBox*>(b) != nullptr || qobject_cast<QRadioButton*>(b) != nullptr) {
        const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
        chrome =
            b->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                                    nullptr, b) +
            b->style()->pixelMetric(
                check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
      }
      if (!b->icon().isNull()) chrome += b->iconSize().width() + 4;
      check(b, text, fm.horizontalAdvance(text) + chrome, std::min(b->width(), visible));
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      const QString text = ShownText(g->title());
      int chrome = 12;
      if (g->isCheckable()) chrome += g->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, g) + 4;
      check(g, text, fm.horizontalAdvance(text) + chrome, std::min(g->width(), visible));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      const QString text = e->text();
      QStyleOptionFrame frame;
      frame.initFrom(e);
      frame.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, e) : 0;
      const QRect inner = e->style()->subElementRect(QStyle::SE_LineEditContents, &frame, e);
      check(e, text, fm.horizontalAdvance(text) + 4, std::min(inner.width(), visible));
      if (fm.height() > inner.height() + 1)
        clipped << QStringLiteral("%1 \"%2\": %3 > %4 px high")
                       .arg(NameOf(e), text)
                       .arg(fm.height())
                       .arg(inner.height());
    } else if (auto* panel = qobject_cast<CaptionPanel*>(w)) {
      const QString text = ShownText(panel->Caption());
      const int margin = panel->frameWidth() + 2;
      const QRect inner = panel->rect().adjusted(margin, margin, -margin, -margin);
      const QRect needed = fm.boundingRect(inner, Qt::AlignCenter | Qt::TextWordWrap, text);
      if (!text.isEmpty() && (needed.width() > inner.width() || needed.height() > inner.height()))
        clipped << QStringLiteral("%1 \"%2\": %3x%4 > %5x%6 px")
                       .arg(panel->objectName(), text)
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(inner.width())
                       .arg(inner.height());
    } else if (auto* t = qobject_cast<QTabBar*>(w)) {
      const int space = t->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t);
      for (int i = 0; i < t->count(); ++i) {
        if (!t->isTabVisible(i)) continue;
        const QString text = ShownText(t->tabText(i));
        const QRect r = t->tabRect(i);
        // A tab pushed out of the bar (behind the scroll buttons) is cut too.
        const int room =
            std::min(r.width(), std::max(0, std::min(r.right(), visible - 1) - std::max(r.left(), 0) + 1));
        check(t, text, fm.horizontalAdvance(text) + space, room);
      }
    } else if (auto* rows = qobject_cast<MultiRowTabBar*>(w); rows != nullptr && rows->Pages() != nullptr) {
      const int space = rows->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, rows);
      for (int i = 0; i < rows->Pages()->count(); ++i) {
        const QRect r = rows->TabRect(i);
        if (!r.isValid()) continue;
        const QString text = ShownText(rows->Pages()->tabText(i));
        const QRect shown = r & QRect(QPoint(0, 0), QSize(visible, rows->height()));
        check(rows, text, fm.horizontalAdvance(text) + space, shown.width());
      }
    } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
      if (h->orientation() != Qt::Horizontal || h->model() == nullptr) continue;
      const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
      for (int s = 0; s < h->count(); ++s) {
        if (h->isSectionHidden(s)) continue;
        const QString text = h->model()->headerData(s, Qt::Horizontal).toString();
        check(h, text, fm.horizontalAdvance(text) + margin, h->sectionSize(s));
      }
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
      const QFontMetrics cellFm(table->font());
      for (int r = 0; r < table->rowCount(); ++r) {
        if (table->isRowHidden(r)) continue;
        for (int c = 0; c < table->columnCount(); ++c) {
          if (table->isColumnHidden(c) || table->item(r, c) == nullptr) continue;
          const QString text = table->item(r, c)->text();
          check(table, text, cellFm.horizontalAdvance(text) + 4, table->columnWidth(c));
        }
      }
    }
  }
  return clipped;
}

// Controls a form draws over each other on purpose, by object name: a
// label placed over a picture, two controls that take turns in one place.
// Empty for a form that stacks nothing.
struct StackedOnPurpose {
  std::vector<std::pair<QString, QString>> pairs;
  bool Allows(const QString& a, const QString& b) const {
    for (const auto& [x, y] : pairs)
      if ((x == a && y == b) || (x == b && y == a)) return true;
    return false;
  }
};

// True for the parts a compound widget is made of (the edit of a spin box,
// the buttons of a tab bar, a scroll bar, the cells' editors of a grid) and
// for the stack and bar of a tab widget: Qt lays those out itself.
inline bool IsPartOfAControl(const QWidget* w, const QWidget* top) {
  if (w->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<const QScrollBar*>(w) != nullptr)
    return true;
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != top; p = p->parentWidget()) {
    if (qobject_cast<const QAbstractSpinBox*>(p) != nullptr || qobject_cast<const QComboBox*>(p) != nullptr ||
        qobject_cast<const QTabBar*>(p) != nullptr || qobject_cast<const QAbstractItemView*>(p) != nullptr ||
        qobject_cast<const QPlainTextEdit*>(p) != nullptr || qobject_cast<const QLineEdit*>(p) != nullptr)
      return true;
    if (p->objectName().startsWith(QLatin1String("qt_scrollarea_")) &&
        p->objectName() != QLatin1String("qt_scrollarea_viewport"))
      return true;
  }
  return false;
}

// True when `w` sits in the contents of a scroll area below `top`: it may
// lie beyond the visible part and be scrolled to.
inline bool InScrolledContents(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != top; p = p->parentWidget())
    if (p->objectName() == QLatin1String("qt_scrollarea_viewport")) return true;
  return false;
}

// The part of `w` a user sees drawn (in `top`'s coordinates): a label's or a
// check box's text rather than its whole box, every other control whole;
// empty for a label without text.
inline QRect InkRect(const QWidget* w, const QWidget* top) {
  QRect ink = w->rect();
  const QFontMetrics fm = w->fontMetrics();
  if (auto* l = qobject_cast<const QLabel*>(w)) {
    if (l->pixmap().isNull() && l->movie() == nullptr) {
      const QString text = ShownText(l->text(), l->textFormat());
      if (text.trimmed().isEmpty()) return {};
      const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
      int flags = static_cast<int>(l->alignment());
      if (l->wordWrap()) flags |= Qt::TextWordWrap;
      ink = fm.boundingRect(room, flags, text) & l->rect();
    }
  } else if (qobject_cast<const QCheckBox*>(w) != nullptr ||
             qobject_cast<const QRadioButton*>(w) != nullptr) {
    const auto* b = static_cast<const QAbstractButton*>(w);
    const bool check = qobject_cast<const QCheckBox*>(w) != nullptr;
    int width = b->style()->pixelMetric(
        check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, b);
    const QString text = ShownText(b->text());
    if (!text.isEmpty())
      width += b->style()->pixelMetric(
                   check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, b) +
               fm.horizontalAdvance(text);
    ink = QRect(0, 0, std::min(width, b->width()), b->height());
  }
  return ink.translated(w->mapTo(top, QPoint(0, 0))) &
         VisiblePart(w, top).translated(w->mapTo(top, QPoint(0, 0)));
}

// A number in exponent notation ("3.009E4", "1e-05") as a whole word.
inline bool ShowsExponent(const QString& text) {
  static const QRegularExpression exponent(
      QStringLiteral(R"((?<![\w.])[-+]?\d+(?:[.,]\d+)?[eE][-+]?\d+(?![\w.]))"));
  return exponent.match(text).hasMatch();
}

// How `top` is laid out as shown now, each fault as one line: a control
// partly outside its window or a group that cuts it off, two controls drawn
// over each other (neither holding the other) unless `stacked` allows the
// pair, a tab bar whose tabs do not all fit, a number in exponent notation.
inline QStringList LayoutFaults(QWidget* top, const StackedOnPurpose& stacked = {}) {
  QStringList faults;
  std::vector<std::pair<QWidget*, QRect>> inked;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (w->isWindow() || !SeenWithin(w, top)) continue;
    if (auto* t = qobject_cast<QTabBar*>(w)) {
      for (QToolButton* arrow : t->findChildren<QToolButton*>())
        if (arrow->isVisibleTo(t)) {
          faults << QStringLiteral("%1 needs scroll arrows").arg(NameOf(t->parentWidget()));
          break;
        }
      for (int i = 0; i < t->count(); ++i)
        if (t->isTabVisible(i) && !t->rect().contains(t->tabRect(i)))
          faults << QStringLiteral("%1: tab \"%2\" lies outside its bar")
                        .arg(NameOf(t->parentWidget()), ShownText(t->tabText(i)));
    }
    if (auto* rows = qobject_cast<MultiRowTabBar*>(w); rows != nullptr && rows->Pages() != nullptr)
      for (int i = 0; i < rows->Pages()->count(); ++i)
        if (rows->TabRect(i).isValid() && !rows->rect().contains(rows->TabRect(i)))
          faults << QStringLiteral("%1: tab \"%2\" lies outside its rows")
                        .arg(NameOf(rows), ShownText(rows->Pages()->tabText(i)));
    if (auto* chart = qobject_cast<SlopeDiagram*>(w)) {
      // The diagram's own texts: inside it, none over another, and the
      // points inside the plot.
      std::vector<SlopeDiagram::TLabel> labels = chart->TemperatureLabels();
      for (int point : {SlopeDiagram::kLow, SlopeDiagram::kHigh}) {
        labels.push_back({chart->PointLabel(point), chart->PointLabelRect(point)});
        const SlopeMath::TLayout& L = chart->Layout();
        if (!QRect(QPoint(L.x0, L.y1), QPoint(L.x1, L.y0)).contains(chart->PointPixel(point)))
          faults << QStringLiteral("%1: the point \"%2\" lies outside its axes")
                        .arg(NameOf(chart), chart->PointLabel(point));
      }
      for (std::size_t i = 0; i < labels.size(); ++i) {
        if (!chart->rect().contains(labels[i].rect))
          faults << QStringLiteral("%1: \"%2\" lies outside the diagram").arg(NameOf(chart), labels[i].text);
        for (std::size_t j = i + 1; j < labels.size(); ++j)
          if (labels[i].rect.intersects(labels[j].rect))
            faults << QStringLiteral("%1: \"%2\" and \"%3\" overlap")
                          .arg(NameOf(chart), labels[i].text, labels[j].text);
      }
    }
    if (IsPartOfAControl(w, top)) continue;
    const QRect visible = VisiblePart(w, top);
    if (visible != w->rect() && !InScrolledContents(w, top) && !w->rect().isEmpty()) {
      // The first parent that cuts it off.
      const QWidget* cutter = top;
      QPoint offset(0, 0);
      for (const QWidget* p = w; p != top && p->parentWidget() != nullptr; p = p->parentWidget()) {
        offset += p->pos();
        if (!p->parentWidget()->rect().contains(w->rect().translated(offset))) {
          cutter = p->parentWidget();
          break;
        }
      }
      const QRect at(w->mapTo(top, QPoint(0, 0)), w->size());
      faults << QStringLiteral("%1 lies partly outside %2 (%3,%4 %5x%6 in %7x%8)")
                    .arg(NameOf(w), NameOf(cutter))
                    .arg(at.x())
                    .arg(at.y())
                    .arg(at.width())
                    .arg(at.height())
                    .arg(top->width())
                    .arg(top->height());
    }
    const QRect ink = InkRect(w, top);
    if (!ink.isEmpty() && qobject_cast<QStackedWidget*>(w->parentWidget()) == nullptr)
      inked.emplace_back(w, ink);
    QStringList shown;
    if (auto* l = qobject_cast<QLabel*>(w)) shown << ShownText(l->text(), l->textFormat());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) shown << ShownText(b->text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) shown << e->text();
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) shown << s->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) shown << c->currentText();
    if (auto* panel = qobject_cast<CaptionPanel*>(w)) shown << panel->Caption();
    if (auto* table = qobject_cast<QTableWidget*>(w))
      for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
          if (table->item(r, c) != nullptr) shown << table->item(r, c)->text();
    for (const QString& text : shown)
      if (ShowsExponent(text))
        faults << QStringLiteral("%1 shows \"%2\" in exponent notation").arg(NameOf(w), text);
  }
  for (std::size_t i = 0; i < inked.size(); ++i)
    for (std::size_t j = i + 1; j < inked.size(); ++j) {
      QWidget* a = inked[i].first;
      QWidget* b = inked[j].first;
      if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
      const QRect both = inked[i].second & inked[j].second;
      if (both.isEmpty() || stacked.Allows(a->objectName(), b->objectName())) continue;
      faults << QStringLiteral("%1 and %2 overlap (%3x%4 px at %5,%6)")
                    .arg(NameOf(a), NameOf(b))
                    .arg(both.width())
                    .arg(both.height())
                    .arg(both.x())
                    .arg(both.y());
    }
  return faults;
}

// Everything a user would find amiss in `top` as shown now: its layout
// faults and the texts that do not fit.
inline QStringList ShownFaults(QWidget* top, const StackedOnPurpose& stacked = {}) {
  return LayoutFaults(top, stacked) + ClippedTexts(top);
}

// The pages of `pages` a user reaches from its current one by pressing
// Ctrl+Tab, then Ctrl+Shift+Tab, once more than there are pages each way
// (the key sent where the focus is, as a keyboard does); in the order
// reached. `visit` runs on each page reached.
inline std::vector<int> PagesByKeys(QTabWidget* pages, const std::function<void(int)>& visit = {}) {
  std::vector<int> reached;
  for (const bool back : {false, true}) {
    for (int n = 0; n <= pages->count(); ++n) {
      QWidget* target = pages->window()->focusWidget();
      if (target == nullptr || !pages->isAncestorOf(target)) target = pages;
      const Qt::KeyboardModifiers mods =
          back ? (Qt::ControlModifier | Qt::ShiftModifier) : Qt::ControlModifier;
      QKeyEvent press(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, mods);
      QApplication::sendEvent(target, &press);
      QKeyEvent release(QEvent::KeyRelease, back ? Qt::Key_Backtab : Qt::Key_Tab, mods);
      QApplication::sendEvent(target, &release);
      QApplication::processEvents();
      reached.push_back(pages->currentIndex());
      if (visit) visit(pages->currentIndex());
    }
  }
  return reached;
}

// What is wrong with the pages Ctrl+Tab and Ctrl+Shift+Tab reach from the
// first page of `pages`: a page reached whose tab is hidden, a page with a
// shown tab never reached. `visit` runs on each page reached.
inline QStringList PageKeyFaults(QTabWidget* pages, const std::function<void(int)>& visit = {}) {
  pages->setCurrentIndex(0);
  QApplication::processEvents();
  QStringList faults;
  QSet<int> reached;
  for (int page : PagesByKeys(pages, visit)) {
    if (!pages->isTabVisible(page) && !reached.contains(page))
      faults << QStringLiteral("Ctrl+Tab showed the hidden page \"%1\"").arg(ShownText(pages->tabText(page)));
    reached.insert(page);
  }
  for (int i = 0; i < pages->count(); ++i)
    if (pages->isTabVisible(i) && !reached.contains(i))
      faults << QStringLiteral("Ctrl+Tab never reached the page \"%1\"").arg(ShownText(pages->tabText(i)));
  return faults;
}

// Runs `act` on the next modal window that opens (one the code under test
// makes for itself; with `name`, the one of that object name); gives up
// after `timeoutMs`.
inline void WhenModalShown(std::function<void(QWidget*)> act, int timeoutMs = 10000,
                           const QString& name = {}) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  auto remaining = std::make_shared<int>(timeoutMs / 5);
  QObject::connect(timer, &QTimer::timeout, qApp, [timer, act = std::move(act), remaining, name] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible() && (name.isEmpty() || modal->objectName() == name)) {
      timer->stop();
      timer->deleteLater();
      act(modal);
    } else if (--*remaining <= 0) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

}  // namespace test_support
