#pragma once

#include <QColor>
#include <QWidget>

// A round lamp: a filled circle in its brush colour with a thin outline,
// as large as the widget's smaller side allows.
class TLedShape : public QWidget {
  Q_OBJECT

 public:
  explicit TLedShape(QWidget* parent = nullptr);

  QColor BrushColor() const { return brush_; }
  void SetBrushColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor brush_ = Qt::black;
};
