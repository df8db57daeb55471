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
#include <QPushButton>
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
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "setup_common/slope_diagram.h"
#include "ui/caption_panel.h"
#include "ui/d_spin_edit.h"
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

// Runs the layout passes that wait in the event queue. A text set a moment
// ago (a live reading) reaches the screen only after its pass, so the
// checks below measure the widgets as a user sees them, not as they stood
// in between.
inline void SettleLayouts() {
  for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The texts of `top` that are wider than the room they have, each as
// "<widget name>: <text> (<needed> > <room> px)".
inline QStringList ClippedTexts(QWidget* top) {
  SettleLayouts();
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
  SettleLayouts();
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

// The keys that bring another page of a page control to the front.
struct PageKey {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  int step;  // +1: the next offered page, -1: the one before
};
inline const PageKey kPageKeys[] = {
    {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
    {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
    {"Ctrl+PageDown", Qt::Key_PageDown, Qt::ControlModifier, 1},
    {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier, -1},
};

// `key` pressed and let go as on a keyboard in the window of `w`: it goes to
// the window's focus widget wherever that is (to the window when none has
// the focus), shortcuts and ShortcutOverride first, then up the parents.
inline void PressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWindow* window = w->window()->windowHandle();
  if (window != nullptr) QTest::keyClick(window, key, modifiers);
}

// The page `step` pages from `from` among those whose tab is shown.
inline int OfferedPage(const QTabWidget* pages, int from, int step) {
  const int count = pages->count();
  for (int n = 1; n <= count; ++n) {
    const int page = ((from + n * step) % count + count) % count;
    if (pages->isTabVisible(page)) return page;
  }
  return from;
}

inline QString PageName(const QTabWidget* pages, int page) {
  return QLatin1Char('"') + ShownText(pages->tabText(page)) + QLatin1Char('"');
}

// What a user has set in the controls of `top` (not in windows it opens),
// each as "name: value": edits' and spin edits' texts, the item a combo box
// shows, the state of check boxes, radio buttons and checkable groups, a
// grid's cells.
using ControlValueMap = std::map<const QWidget*, QString>;
inline ControlValueMap ControlValues(QWidget* top) {
  ControlValueMap values;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (w->window() != top) continue;
    const QString name = NameOf(w) + QStringLiteral(": ");
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
      values[w] = name + s->text();
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      if (!e->isReadOnly() && !IsPartOfAControl(e, top)) values[w] = name + e->text();
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      values[w] = name + QString::number(c->currentIndex()) + QLatin1Char(' ') + c->currentText();
    } else if (auto* b = qobject_cast<QAbstractButton*>(w); b != nullptr && b->isCheckable()) {
      values[w] = name + (b->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
    } else if (auto* g = qobject_cast<QGroupBox*>(w); g != nullptr && g->isCheckable()) {
      values[w] = name + (g->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
    } else if (auto* t = qobject_cast<QTableWidget*>(w)) {
      QStringList cells;
      for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c)
          cells << (t->item(r, c) != nullptr ? t->item(r, c)->text() : QString());
      values[w] = name + cells.join(QLatin1Char('|'));
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w); m != nullptr && !m->isReadOnly()) {
      values[w] = name + m->toPlainText();
    }
  }
  return values;
}

// The controls whose values differ between `before` and `after` (from
// ControlValues), each as "name: before -> after".
inline QStringList ValueChanges(const ControlValueMap& before, const ControlValueMap& after) {
  QStringList changed;
  for (const auto& [control, value] : before) {
    const auto now = after.find(control);
    if (now == after.end())
      changed << value + QStringLiteral(" -> (gone)");
    else if (now->second != value)
      changed << value + QStringLiteral(" -> ") + now->second.section(QStringLiteral(": "), 1);
  }
  return changed;
}

// Presses `key` in the window of `pages` with the focus where it is (`from`
// says where) and adds to `faults` what went wrong: another page in front
// than the offered one `key.step` pages from the current one, or a value
// changed.
inline void PressPageKey(QTabWidget* pages, const PageKey& key, const QString& from, QStringList& faults) {
  QWidget* top = pages->window();
  const int page = pages->currentIndex();
  const int expected = OfferedPage(pages, page, key.step);
  // A dialog may fill a page's controls when the page comes to the front:
  // both pages are shown once before the key (the focus put back where it
  // was), so what differs after the key is the key's doing.
  QWidget* focus = top->focusWidget();
  pages->setCurrentIndex(expected);
  pages->setCurrentIndex(page);
  if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  const ControlValueMap before = ControlValues(top);
  PressKey(top, key.key, key.modifiers);
  const int now = pages->currentIndex();
  if (now != expected)
    faults << QStringLiteral("%1 %2 on %3: page %4%5 in front, not %6")
                  .arg(QLatin1String(key.name), from, PageName(pages, page), PageName(pages, now),
                       pages->isTabVisible(now) ? QString() : QStringLiteral(" (its tab is hidden)"),
                       PageName(pages, expected));
  for (const QString& change : ValueChanges(before, ControlValues(top)))
    faults << QStringLiteral("%1 %2 changed %3").arg(QLatin1String(key.name), from, change);
}

// The pages of `pages` a user reaches from its current one by pressing
// Ctrl+Tab, then Ctrl+Shift+Tab, once more than there are pages each way,
// with the focus wherever the dialog and the keys leave it; in the order
// reached. `visit` runs on each page reached. What went wrong with a press
// (PressPageKey) goes to `faults`, when given.
inline std::vector<int> PagesByKeys(QTabWidget* pages, const std::function<void(int)>& visit = {},
                                    QStringList* faults = nullptr) {
  std::vector<int> reached;
  QStringList ignored;
  for (const bool back : {false, true}) {
    for (int n = 0; n <= pages->count(); ++n) {
      PressPageKey(pages, kPageKeys[back ? 1 : 0], QStringLiteral("from where the focus was left"),
                   faults != nullptr ? *faults : ignored);
      reached.push_back(pages->currentIndex());
      if (visit) visit(pages->currentIndex());
    }
  }
  return reached;
}

// Where the focus is put to press the page keys from: a kind of control,
// found on the offered pages or (`inPages` false) beside them.
struct FocusStart {
  const char* what;
  bool inPages;
  bool required;  // every setup dialog has one
  std::function<bool(QWidget*)> is;
};

inline const std::vector<FocusStart>& FocusStarts() {
  static const std::vector<FocusStart> starts = {
      {"the tab bar", false, false,
       [](QWidget* w) {
         return qobject_cast<QTabBar*>(w) != nullptr || qobject_cast<MultiRowTabBar*>(w) != nullptr;
       }},
      {"an edit", true, false,
       [](QWidget* w) {
         auto* e = qobject_cast<QLineEdit*>(w);
         return e != nullptr && qobject_cast<TDSpinEdit*>(w) == nullptr && !e->isReadOnly() &&
                !IsPartOfAControl(w, w->window());
       }},
      {"a combo box", true, true, [](QWidget* w) { return qobject_cast<QComboBox*>(w) != nullptr; }},
      {"a check box", true, true, [](QWidget* w) { return qobject_cast<QCheckBox*>(w) != nullptr; }},
      {"a spin edit", true, false,
       [](QWidget* w) {
         return qobject_cast<TDSpinEdit*>(w) != nullptr || qobject_cast<QAbstractSpinBox*>(w) != nullptr;
       }},
      {"a grid", true, false,
       [](QWidget* w) {
         return qobject_cast<QAbstractItemView*>(w) != nullptr && !IsPartOfAControl(w, w->window());
       }},
      {"a button at the dialog's foot", false, true,
       [](QWidget* w) { return qobject_cast<QPushButton*>(w) != nullptr; }},
  };
  return starts;
}

// The first control of `start`'s kind in the window of `pages` that a user
// can put the focus in (shown, enabled, taking the focus by Tab), and the
// page it lies on (the current page for one beside the pages); null when
// there is none.
inline QWidget* FocusStartIn(QTabWidget* pages, const FocusStart& start, int* page) {
  QWidget* top = pages->window();
  const auto usable = [&](QWidget* w, QWidget* shownIn) {
    return w->window() == top && start.is(w) && w->isVisibleTo(shownIn) && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
  };
  if (!start.inPages) {
    *page = pages->currentIndex();
    for (QWidget* w : top->findChildren<QWidget*>()) {
      bool onAPage = false;
      for (int i = 0; i < pages->count() && !onAPage; ++i) onAPage = pages->widget(i)->isAncestorOf(w);
      if (!onAPage && usable(w, top)) return w;
    }
    return nullptr;
  }
  for (int i = 0; i < pages->count(); ++i) {
    if (!pages->isTabVisible(i)) continue;
    for (QWidget* w : pages->widget(i)->findChildren<QWidget*>())
      if (usable(w, pages->widget(i))) {
        *page = i;
        return w;
      }
  }
  return nullptr;
}

// The tab of `page` as a user sees it: on the page control's own tab bar
// or on the rows that stand in for it; an empty rect when it is not shown.
inline std::pair<QWidget*, QRect> TabOf(QTabWidget* pages, int page) {
  for (auto* rows : pages->window()->findChildren<MultiRowTabBar*>())
    if (rows->Pages() == pages && rows->isVisible()) return {rows, rows->TabRect(page)};
  if (pages->tabBar()->isVisible()) return {pages->tabBar(), pages->tabBar()->tabRect(page)};
  return {nullptr, QRect()};
}

// What is wrong with the page keys of `pages`, from its first page on:
// each key (kPageKeys) must bring the next or the previous offered page to
// the front and change no control's value (PressPageKey), pressed
// - as the dialog stands: Ctrl+Tab, then Ctrl+Shift+Tab, round all pages
//   (PagesByKeys; `visit` runs on each page reached), and every page with a
//   shown tab must be reached;
// - right after a click on a tab;
// - with the focus in each kind of control (FocusStarts).
inline QStringList PageKeyFaults(QTabWidget* pages, const std::function<void(int)>& visit = {}) {
  QWidget* top = pages->window();
  // A user types into the window in front.
  top->activateWindow();
  pages->setCurrentIndex(0);
  QApplication::processEvents();
  QStringList faults;
  QSet<int> reached;
  for (int page : PagesByKeys(pages, visit, &faults)) reached.insert(page);
  for (int i = 0; i < pages->count(); ++i)
    if (pages->isTabVisible(i) && !reached.contains(i))
      faults << QStringLiteral("Ctrl+Tab never reached the page %1").arg(PageName(pages, i));

  for (const PageKey& key : kPageKeys) {
    const int page = OfferedPage(pages, pages->currentIndex(), 1);
    const auto [bar, tab] = TabOf(pages, page);
    if (bar == nullptr || tab.isEmpty()) {
      faults << QStringLiteral("the tab of %1 is not shown").arg(PageName(pages, page));
      continue;
    }
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, tab.center());
    if (pages->currentIndex() != page)
      faults << QStringLiteral("a click on the tab of %1 did not show it").arg(PageName(pages, page));
    PressPageKey(pages, key, QStringLiteral("after a click on a tab"), faults);
  }

  for (const FocusStart& start : FocusStarts()) {
    int page = 0;
    QWidget* control = FocusStartIn(pages, start, &page);
    if (control == nullptr) {
      if (start.required)
        faults << QStringLiteral("no %1 to put the focus in").arg(QLatin1String(start.what));
      continue;
    }
    const QString from = QStringLiteral("from %1 (%2)").arg(QLatin1String(start.what), NameOf(control));
    for (const PageKey& key : kPageKeys) {
      pages->setCurrentIndex(page);
      control->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      if (top->focusWidget() != control && !control->isAncestorOf(top->focusWidget())) {
        faults << QStringLiteral("%1: the control does not take the focus").arg(from);
        break;
      }
      PressPageKey(pages, key, from, faults);
    }
  }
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
