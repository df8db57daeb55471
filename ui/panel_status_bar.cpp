/*
 * A status bar holding a row of framed labels in one strip widget that fills the bar. Each panel
 * has either a set width or, once fitted, its text's width plus a margin; one stretch panel, the
 * chosen one or else the last, takes whatever is left of the strip. Arrange places the panels left
 * to right at fixed sizes and runs after a panel is added, after a width, fit or stretch change,
 * on each resize of the strip, and after a text change that alters a fitted panel's width. The
 * vectors panels_, widths_, fitMargins_ and textWidths_ are indexed alike and grow together in
 * AddPanel.
 */
#include "ui/panel_status_bar.h"

#include <QEvent>
#include <QLabel>
#include <algorithm>

// The strip is added with stretch 1 so it spans the bar, and is filtered here so its resizes
// rearrange the panels.
PanelStatusBar::PanelStatusBar(QWidget* parent) : QStatusBar(parent), strip_(new QWidget(this)) {
  setSizeGripEnabled(false);
  strip_->setObjectName(QStringLiteral("PanelStrip"));
  strip_->installEventFilter(this);
  addWidget(strip_, 1);
}

int PanelStatusBar::AddPanel(const QString& text, int width) {
  auto* panel = new QLabel(text, strip_);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setTextFormat(Qt::PlainText);
  panels_.push_back(panel);
  widths_.push_back(std::max(0, width));
  // A margin of -1 means a set width; the text width is measured only for fitted panels.
  fitMargins_.push_back(-1);
  textWidths_.push_back(0);
  // One text line high; the height never changes with a text.
  const int height = panel->sizeHint().height();
  // The strip only grows to the tallest panel and is never made lower.
  if (strip_->minimumHeight() < height) strip_->setFixedHeight(height);
  panel->show();
  Arrange();
  return PanelCount() - 1;
}

QLabel* PanelStatusBar::Panel(int index) const {
  if (index < 0 || index >= PanelCount()) return nullptr;
  return panels_[static_cast<size_t>(index)];
}

QString PanelStatusBar::PanelText(int index) const {
  const QLabel* panel = Panel(index);
  return panel ? panel->text() : QString();
}

void PanelStatusBar::SetPanelText(int index, const QString& text) {
  QLabel* panel = Panel(index);
  if (panel == nullptr || panel->text() == text) return;
  panel->setText(text);
  // The signal is sent for each real change of text, before any rearranging.
  Q_EMIT PanelTextSet(index, text);
  const auto i = static_cast<size_t>(index);
  // A panel with a set width keeps its place whatever its text.
  if (fitMargins_[i] < 0) return;
  // Only a new width moves panels; a text of the same width is repainted
  // in place.
  const int width = MeasureText(index);
  if (width == textWidths_[i]) return;
  textWidths_[i] = width;
  Arrange();
}

void PanelStatusBar::SetFitToText(int index, int margin) {
  if (index < 0 || index >= PanelCount()) return;
  // Any negative margin turns fitting off again.
  fitMargins_[static_cast<size_t>(index)] = margin < 0 ? -1 : margin;
  Arrange();
}

int PanelStatusBar::WidthOf(int index) const {
  const auto i = static_cast<size_t>(index);
  if (fitMargins_[i] < 0) return widths_[i];
  // For example, a text 80 pixels wide with a margin of 8 gives a panel 88 wide.
  return textWidths_[i] + fitMargins_[i];
}

int PanelStatusBar::MeasureText(int index) const {
  const QLabel* panel = panels_[static_cast<size_t>(index)];
  return panel->fontMetrics().horizontalAdvance(panel->text());
}

int PanelStatusBar::PanelWidth(int index) const {
  if (index < 0 || index >= PanelCount()) return 0;
  return widths_[static_cast<size_t>(index)];
}

void PanelStatusBar::SetPanelWidth(int index, int width) {
  if (index < 0 || index >= PanelCount()) return;
  width = std::max(0, width);
  if (widths_[static_cast<size_t>(index)] == width) return;
  widths_[static_cast<size_t>(index)] = width;
  Arrange();
}

void PanelStatusBar::SetStretchPanel(int index) {
  stretchPanel_ = index;
  Arrange();
}

int PanelStatusBar::StretchIndex() const {
  // A stretch index out of range, such as -1, falls back to the last panel.
  return stretchPanel_ >= 0 && stretchPanel_ < PanelCount() ? stretchPanel_ : PanelCount() - 1;
}

QRect PanelStatusBar::PanelGeometry(int index) const {
  const QLabel* panel = Panel(index);
  return panel ? panel->geometry() : QRect();
}

bool PanelStatusBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == strip_ && event->type() == QEvent::Resize) Arrange();
  return QStatusBar::eventFilter(watched, event);
}

void PanelStatusBar::Arrange() {
  if (panels_.empty()) return;
  // A new font (or style) may have changed what the texts need.
  for (int i = 0; i < PanelCount(); ++i)
    if (fitMargins_[static_cast<size_t>(i)] >= 0) textWidths_[static_cast<size_t>(i)] = MeasureText(i);
  const int stretch = StretchIndex();
  int fixed = 0;
  for (int i = 0; i < PanelCount(); ++i)
    if (i != stretch) fixed += WidthOf(i);
  // What is left is clamped at zero: a strip of 500 with 420 fixed leaves 80, while 600 fixed
  // leaves the stretch panel 0 wide and the panels run past the strip.
  const int rest = std::max(0, strip_->width() - fixed);
  const int height = strip_->height();
  int x = 0;
  for (int i = 0; i < PanelCount(); ++i) {
    const int w = i == stretch ? rest : WidthOf(i);
    QLabel* panel = panels_[static_cast<size_t>(i)];
    // A panel of fixed size takes a new text without asking the bar for
    // room (no layout request); only a new width moves it.
    if (panel->minimumSize() != QSize(w, height) || panel->maximumSize() != QSize(w, height))
      panel->setFixedSize(w, height);
    // Panels sit edge to edge from the strip's left, each starting where the one before ended.
    panel->move(x, 0);
    x += w;
  }
}
