#include "setup_common/slope_diagram.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/number_text.h"

namespace {

const QColor kGridColor(0x80, 0x80, 0x80);

// The part of `line` inside `r`; nothing when none is.
std::optional<QLineF> CutTo(const QLineF& line, const QRectF& r) {
  const double dx = line.dx(), dy = line.dy();
  if (!std::isfinite(dx) || !std::isfinite(dy)) return std::nullopt;
  // The line runs from t = 0 to 1; each edge p * t <= q narrows that.
  double t0 = 0.0, t1 = 1.0;
  const auto within = [&](double p, double q) {
    if (p == 0.0) return q >= 0.0;
    const double t = q / p;
    if (p < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    return t0 <= t1;
  };
  if (!within(-dx, line.x1() - r.left()) || !within(dx, r.right() - line.x1()) ||
      !within(-dy, line.y1() - r.top()) || !within(dy, r.bottom() - line.y1()))
    return std::nullopt;
  return QLineF(line.pointAt(t0), line.pointAt(t1));
}

void DrawArrow(QPainter& p, QPoint c, int dx, int dy) {
  // Shaft from 12 to 24 pixels out, head from 18 pixels out and 3 to the side.
  p.drawLine(c + QPoint(12 * dx, 12 * dy), c + QPoint(24 * dx, 24 * dy));
  const QPoint tip = c + QPoint(24 * dx, 24 * dy);
  const QPoint base = c + QPoint(18 * dx, 18 * dy);
  const QPoint side(3 * dy, 3 * dx);
  p.drawLine(base + side, tip);
  p.drawLine(base - side, tip);
}

}  // namespace

SlopeDiagram::SlopeDiagram(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
  range_ = SlopeMath::OutputRange(0);
}

void SlopeDiagram::SetAxes(double tempLow, double tempHigh, const SlopeMath::TOutputRange& range,
                           const QString& tempUnit) {
  tempLow_ = tempLow;
  tempHigh_ = tempHigh;
  range_ = range;
  tempUnit_ = tempUnit;
  LayOut();
}

void SlopeDiagram::SetPoints(double loT, double loOut, double hiT, double hiOut,
                             const SlopeMath::TLine& line) {
  temps_ = {loT, hiT};
  outputs_ = {loOut, hiOut};
  line_ = line;
  UpdatePixels();
}

void SlopeDiagram::SetAnalog(bool analog) {
  analog_ = analog;
  update();
}

void SlopeDiagram::SetColor(const QColor& color) {
  color_ = color;
  update();
}

void SlopeDiagram::SetRasters(int tempRaster, int outputRaster) {
  tempRaster_ = tempRaster;
  outputRaster_ = outputRaster;
}

void SlopeDiagram::SetPointLabels(const QString& low, const QString& high) {
  labels_ = {low, high};
  update();
}

QString SlopeDiagram::TempText(double t) const {
  return NumberText::FloatToStrF(t, NumberText::FloatFormat::Fixed, 15, 0);
}

QString SlopeDiagram::OutputText(double v) const {
  return NumberText::FloatToStrF(v, NumberText::FloatFormat::Fixed, 15, 1);
}

void SlopeDiagram::LayOut() {
  const QFontMetrics fm(font());
  layout_.temperature = SlopeMath::TemperatureAxis(tempLow_, tempHigh_);
  layout_.output = SlopeMath::OutputAxis(range_);
  const int w = width() - 1;
  const int h = height() - 1;
  layout_.x0 = std::max(fm.horizontalAdvance(OutputText(layout_.output.end)),
                        fm.horizontalAdvance(TempText(layout_.temperature.start))) +
               4;
  layout_.y0 = h - fm.height() - 4;
  layout_.x1 = w - fm.horizontalAdvance(TempText(layout_.temperature.end)) / 2 - 15;
  layout_.y1 = 5;
  states_ = {Idle, Idle};
  UpdatePixels();
}

QRect SlopeDiagram::PlotRect() const {
  return QRect(QPoint(layout_.x0, layout_.y1), QPoint(layout_.x1, layout_.y0));
}

void SlopeDiagram::UpdatePixels() {
  for (int i = 0; i < 2; ++i) pixels_[i] = layout_.ToPixel(temps_[i], outputs_[i]);
  if (line_.valid) {
    lineEnds_[0] = layout_.ToPointF(tempLow_, tempLow_ * line_.slope + line_.offset);
    lineEnds_[1] = layout_.ToPointF(tempHigh_, tempHigh_ * line_.slope + line_.offset);
  } else {
    for (int i = 0; i < 2; ++i) lineEnds_[i] = layout_.ToPointF(temps_[i], outputs_[i]);
  }
  update();
}

void SlopeDiagram::resizeEvent(QResizeEvent*) { LayOut(); }

void SlopeDiagram::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const QFontMetrics fm(font());
  const auto& L = layout_;
  p.setPen(Qt::black);
  p.drawLine(L.x0, L.y0, L.x0, L.y1);
  p.drawLine(L.x0, L.y0, L.x1, L.y0);

  for (const TLabel& label : OutputLabels())
    p.drawText(label.rect.left(), label.rect.top() + fm.ascent(), label.text);
  for (const TLabel& label : UnitTexts())
    p.drawText(label.rect.left(), label.rect.top() + fm.ascent(), label.text);

  QPen grid(kGridColor);
  grid.setStyle(Qt::DotLine);
  // Output grid.
  for (const auto& [y, value] : OutputGridLines()) {
    p.setPen(Qt::black);
    p.drawLine(L.x0 - 3, y, L.x0, y);
    p.setPen(grid);
    p.drawLine(L.x0 + 1, y, L.x1, y);
  }
  // Temperature grid: every line, and the labels that have room.
  {
    const double step = TemperatureStep();
    const auto count = NumberText::Round(L.temperature.Span() / step);
    for (std::int64_t i = 1; i <= count; ++i) {
      const int x = static_cast<int>(NumberText::Round(i * step * L.XScale())) + L.x0;
      p.setPen(Qt::black);
      p.drawLine(x, L.y0, x, L.y0 - 3);
      p.setPen(grid);
      p.drawLine(x, L.y0 - 4, x, L.y1);
    }
    p.setPen(Qt::black);
    for (const TLabel& label : TemperatureLabels())
      p.drawText(label.rect.left(), label.rect.top() + fm.ascent(), label.text);
  }

  if (!analog_) return;
  // Nothing of the line and the points goes over a text of the axes. The
  // line stays inside the plot; a point's square and arrows, of a point
  // inside it, may reach out above it and right of it, where no texts are,
  // but not across the axes into their labels.
  QRegion axisTexts;
  for (const TLabel& text : AxisTexts()) axisTexts += text.rect;
  const QRect plot = PlotRect();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(color_, 1));
  p.setClipRegion(QRegion(plot) - axisTexts);
  // Cut to the plot first: ends far outside are beyond what the painter
  // draws exactly.
  if (const auto inside = CutTo(QLineF(lineEnds_[0], lineEnds_[1]), QRectF(plot).adjusted(-2, -2, 2, 2)))
    p.drawLine(*inside);
  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  const std::array<QRect, 2> labelRects = PointLabelRects();
  const QRegion markerArea = QRegion(QRect(QPoint(L.x0, 0), QPoint(width() - 1, L.y0))) - axisTexts;
  const QRegion labelArea = QRegion(rect()) - axisTexts;
  for (int i = 0; i < 2; ++i) {
    const QPoint c = pixels_[i];
    // A point outside the plot is not drawn; its label shows where it left.
    const bool shown = plot.contains(c);
    p.setClipRegion(markerArea);
    if (states_[i] == Dragged) {
      if (shown) {
        p.drawEllipse(c, 6, 6);
        DrawArrow(p, c, 1, 0);
        DrawArrow(p, c, -1, 0);
        DrawArrow(p, c, 0, 1);
        DrawArrow(p, c, 0, -1);
      }
      continue;  // no label while dragged
    }
    if (shown) {
      if (states_[i] == UnderMouse) p.drawRect(c.x() - 6, c.y() - 6, 12, 12);
      p.drawRect(c.x() - 3, c.y() - 3, 6, 6);
    }
    p.setClipRegion(labelArea);
    const QRect& r = labelRects[static_cast<std::size_t>(i)];
    p.drawText(r.left(), r.top() + QFontMetrics(bold).ascent(), labels_[static_cast<std::size_t>(i)]);
  }
}

double SlopeDiagram::TemperatureStep() const {
  const QFontMetrics fm(font());
  const auto& L = layout_;
  const int n =
      labelFactor_ *
      static_cast<int>((L.x1 - L.x0) /
                       static_cast<double>(fm.horizontalAdvance(TempText(L.temperature.end)) + 4) / 1.5);
  return SlopeMath::TemperatureGridStep(n, L.temperature.Span());
}

std::vector<SlopeDiagram::TLabel> SlopeDiagram::TemperatureLabels() const {
  const QFontMetrics fm(font());
  const auto& L = layout_;
  const int top = L.y0 + 2;
  auto at = [&](const QString& text, int centre) {
    const int w = fm.horizontalAdvance(text);
    return TLabel{text, QRect(centre - w / 2, top, w, fm.height())};
  };
  // The ends always, then the grid labels that keep a gap to their
  // neighbours (a label on the last line would sit on the right end's).
  const TLabel first = at(TempText(L.temperature.start), L.x0);
  const TLabel last = at(TempText(L.temperature.end), L.x1);
  std::vector<TLabel> labels{first};
  constexpr int kGap = 4;
  const double step = TemperatureStep();
  const auto count = NumberText::Round(L.temperature.Span() / step);
  int previousRight = first.rect.right();
  for (std::int64_t i = 1; i <= count; ++i) {
    const int x = static_cast<int>(NumberText::Round(i * step * L.XScale())) + L.x0;
    const TLabel label = at(TempText(i * step + L.temperature.start), x);
    if (label.rect.left() < previousRight + kGap || label.rect.right() + kGap > last.rect.left()) continue;
    labels.push_back(label);
    previousRight = label.rect.right();
  }
  labels.push_back(last);
  return labels;
}

std::vector<std::pair<int, double>> SlopeDiagram::OutputGridLines() const {
  const QFontMetrics fm(font());
  const auto& L = layout_;
  const int textH = fm.height();
  const int n = static_cast<int>((L.y0 - L.y1) / static_cast<double>(std::max(1, textH)) / 1.5);
  const double span = L.output.Span();
  const double step = SlopeMath::OutputGridStep(n, span);
  const auto count = NumberText::Round(span / step);
  std::vector<std::pair<int, double>> lines;
  for (std::int64_t i = 1; i <= count; ++i) {
    const int y = static_cast<int>(NumberText::Round(i * step * L.YScale())) + L.y0;
    // Up to the top label, keeping a gap to it.
    if (y - textH / 2 < L.y1 + textH + 2) break;
    lines.emplace_back(y, i * step + L.output.start);
  }
  return lines;
}

std::vector<SlopeDiagram::TLabel> SlopeDiagram::OutputLabels() const {
  const QFontMetrics fm(font());
  const auto& L = layout_;
  auto at = [&](const QString& text, int top) {
    return TLabel{text, QRect(2, top, fm.horizontalAdvance(text), fm.height())};
  };
  // The top end's text hangs from the axis' top, the bottom end's stands on
  // the temperature axis, the grid lines' are centred on their lines.
  std::vector<TLabel> labels{at(OutputText(L.output.end), L.y1),
                             at(OutputText(L.output.start), L.y0 - fm.ascent())};
  for (const auto& [y, value] : OutputGridLines())
    labels.push_back(at(OutputText(value), y - fm.height() / 2));
  return labels;
}

std::vector<SlopeDiagram::TLabel> SlopeDiagram::UnitTexts() const {
  const QFontMetrics fm(font());
  const auto& L = layout_;
  const QString outUnit = QStringLiteral("[") + range_.unit + QStringLiteral("]");
  const QString tempUnit = QStringLiteral("[") + tempUnit_ + QStringLiteral("]");
  const int tempUnitW = fm.horizontalAdvance(tempUnit);
  return {TLabel{outUnit, QRect(L.x0 + 4, L.y1, fm.horizontalAdvance(outUnit), fm.height())},
          TLabel{tempUnit, QRect(L.x1 - tempUnitW, L.y0 - 4 - fm.ascent(), tempUnitW, fm.height())}};
}

std::vector<SlopeDiagram::TLabel> SlopeDiagram::AxisTexts() const {
  std::vector<TLabel> texts = TemperatureLabels();
  for (const std::vector<TLabel>& more : {OutputLabels(), UnitTexts()})
    texts.insert(texts.end(), more.begin(), more.end());
  return texts;
}

QPoint SlopeDiagram::LabelAnchor(int point) const {
  const QPoint c = pixels_[static_cast<std::size_t>(point)];
  const QRect plot = PlotRect();
  // A diagram too small for its texts may have no plot: then its left and
  // top edges win.
  return {std::max(plot.left(), std::min(c.x(), plot.right())),
          std::max(plot.top(), std::min(c.y(), plot.bottom()))};
}

QRect SlopeDiagram::LabelRectBeside(int point, LabelSide side, int gap, bool* moved) const {
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics fm(bold);
  const QPoint c = LabelAnchor(point);
  const int w = fm.horizontalAdvance(labels_[static_cast<std::size_t>(point)]);
  // Beside the point, vertically centred on it; above or below it clear of
  // its square, centred on it or reaching away from it to one side.
  QRect r(c.x() + gap, c.y() + fm.ascent() / 2 - fm.ascent(), w, fm.height());
  const int aside = gap - 3;
  switch (side) {
    case LabelSide::Right:
      break;
    case LabelSide::Left:
      r.moveRight(c.x() - gap);
      break;
    case LabelSide::Above:
      r.moveLeft(c.x() - w / 2);
      r.moveBottom(c.y() - gap);
      break;
    case LabelSide::Below:
      r.moveLeft(c.x() - w / 2);
      r.moveTop(c.y() + gap);
      break;
    case LabelSide::AboveRight:
      r.moveLeft(c.x() + aside);
      r.moveBottom(c.y() - gap);
      break;
    case LabelSide::AboveLeft:
      r.moveRight(c.x() - aside);
      r.moveBottom(c.y() - gap);
      break;
    case LabelSide::BelowRight:
      r.moveLeft(c.x() + aside);
      r.moveTop(c.y() + gap);
      break;
    case LabelSide::BelowLeft:
      r.moveRight(c.x() - aside);
      r.moveTop(c.y() + gap);
      break;
  }
  // Inside the diagram: right of the point turns to left of it at the edge.
  const QRect asked = r;
  if (side == LabelSide::Right && r.right() > width() - 2) r.moveRight(c.x() - gap);
  if (r.right() > width() - 2) r.moveRight(width() - 2);
  if (r.left() < 0) r.moveLeft(0);
  if (r.bottom() > height() - 1) r.moveBottom(height() - 1);
  if (r.top() < 0) r.moveTop(0);
  if (moved != nullptr) *moved = r != asked;
  return r;
}

namespace {

bool HitsAny(const QRect& r, const std::vector<QRect>& others) {
  return std::any_of(others.begin(), others.end(), [&r](const QRect& o) { return o.intersects(r); });
}

}  // namespace

QRect SlopeDiagram::NearestFreeLabelRect(int point, const std::vector<QRect>& avoid) const {
  constexpr LabelSide kSides[] = {LabelSide::Right,      LabelSide::Left,       LabelSide::Above,
                                  LabelSide::Below,      LabelSide::AboveRight, LabelSide::AboveLeft,
                                  LabelSide::BelowRight, LabelSide::BelowLeft};
  const QFontMetrics fm(font());
  const int belowAxis = layout_.y0 + fm.height() / 4;
  // Ever further off the point until every place lies outside the diagram.
  for (int gap = 7; gap < std::max(width(), height()); gap += 2) {
    bool anyInside = false;
    for (const LabelSide side : kSides) {
      bool moved = false;
      const QRect r = LabelRectBeside(point, side, gap, &moved);
      if (moved) continue;
      anyInside = true;
      if (r.center().y() <= belowAxis && !HitsAny(r, avoid)) return r;
    }
    if (!anyInside) break;
  }
  return {};
}

QRect SlopeDiagram::PointLabelRect(int point) const {
  return PointLabelRects()[static_cast<std::size_t>(point)];
}

std::array<QRect, 2> SlopeDiagram::PointLabelRects() const {
  // Right of each point where there is room. Otherwise the first pair of
  // places beside the points (low point: right, left, below, above, then
  // the corners above and below; high point: right, left, above, below,
  // then the corners) where the labels stay apart, clear of every text of
  // the axes and above the temperature axis' labels, first where neither
  // had to be pushed back into the diagram. Failing that each label goes to
  // the free place nearest its point, the low one first; and where not even
  // that exists (a diagram too small for its texts), the first pair that
  // stays apart above the axis, and then anywhere.
  constexpr LabelSide kLowSides[] = {LabelSide::Right,      LabelSide::Left,       LabelSide::Below,
                                     LabelSide::Above,      LabelSide::AboveRight, LabelSide::AboveLeft,
                                     LabelSide::BelowRight, LabelSide::BelowLeft};
  constexpr LabelSide kHighSides[] = {LabelSide::Right,     LabelSide::Left,      LabelSide::Above,
                                      LabelSide::Below,     LabelSide::AboveLeft, LabelSide::AboveRight,
                                      LabelSide::BelowLeft, LabelSide::BelowRight};
  std::vector<QRect> axisTexts;
  for (const TLabel& text : AxisTexts()) axisTexts.push_back(text.rect);
  const QFontMetrics fm(font());
  // Below the temperature axis lie its labels: a label beside a point on
  // the axis may reach down a little, not further.
  const auto belowAxis = [&](const QRect& r) { return r.center().y() > layout_.y0 + fm.height() / 4; };
  const auto acceptable = [&](int pass, const QRect& r, bool moved) {
    if (pass == 0) return !moved && !HitsAny(r, axisTexts) && !belowAxis(r);
    if (pass == 1) return !HitsAny(r, axisTexts) && !belowAxis(r);
    if (pass == 2) return !belowAxis(r);
    return true;
  };
  const auto firstPair = [&](int pass) -> std::optional<std::array<QRect, 2>> {
    for (const LabelSide low : kLowSides) {
      for (const LabelSide high : kHighSides) {
        bool lowMoved = false;
        bool highMoved = false;
        const std::array<QRect, 2> r{LabelRectBeside(kLow, low, 7, &lowMoved),
                                     LabelRectBeside(kHigh, high, 7, &highMoved)};
        if (!r[0].intersects(r[1]) && acceptable(pass, r[0], lowMoved) && acceptable(pass, r[1], highMoved))
          return r;
      }
    }
    return std::nullopt;
  };
  for (int pass = 0; pass < 2; ++pass)
    if (const auto r = firstPair(pass)) return *r;
  std::vector<QRect> avoid = axisTexts;
  const QRect low = NearestFreeLabelRect(kLow, avoid);
  if (!low.isEmpty()) {
    avoid.push_back(low);
    const QRect high = NearestFreeLabelRect(kHigh, avoid);
    if (!high.isEmpty()) return {low, high};
  }
  for (int pass = 2; pass < 4; ++pass)
    if (const auto r = firstPair(pass)) return *r;
  // Both labels fill the diagram: one below its point, one above.
  return {LabelRectBeside(kLow, LabelSide::Below), LabelRectBeside(kHigh, LabelSide::Above)};
}

void SlopeDiagram::mouseMoveEvent(QMouseEvent* event) {
  if (!analog_) return;
  const QPoint pos = event->position().toPoint();
  for (int i = 0; i < 2; ++i) {
    if (states_[i] == Dragged) {
      const double t = SlopeMath::SnapTemperature(layout_.TemperatureAt(pos.x()), tempRaster_);
      const double v = SlopeMath::SnapOutput(layout_.OutputAt(pos.y()), outputRaster_);
      if (OnDrag) OnDrag(i, t, v);
      continue;
    }
    const PointState next = SlopeMath::Hit(pixels_[i], pos) ? UnderMouse : Idle;
    if (next != states_[i]) {
      states_[i] = next;
      update();
    }
  }
}

void SlopeDiagram::mousePressEvent(QMouseEvent* event) {
  if (!analog_ || event->button() != Qt::LeftButton) return;
  for (auto& s : states_) {
    if (s == UnderMouse) {
      s = Dragged;
      update();
      return;  // one point at a time
    }
  }
}

void SlopeDiagram::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  for (auto& s : states_) {
    if (s == Dragged) {
      s = UnderMouse;
      update();
    }
  }
}
