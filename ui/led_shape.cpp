/*
 * Paints the lamp as an antialiased circle centred in the widget; SetBrushColor repaints only when
 * the colour actually changes.
 */
#include "ui/led_shape.h"

#include <QPainter>

TLedShape::TLedShape(QWidget* parent) : QWidget(parent) {}

void TLedShape::SetBrushColor(const QColor& color) {
  if (color == brush_) return;
  brush_ = color;
  update();
}

void TLedShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Two pixels less than the shorter side keep the one-pixel outline inside the widget.
  const int side = std::min(width(), height()) - 2;
  const QRect circle((width() - side) / 2, (height() - side) / 2, side, side);
  painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
  painter.setBrush(brush_);
  painter.drawEllipse(circle);
}
