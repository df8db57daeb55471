#include "ui/diagram_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPen>
#include <QStaticText>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/number_text.h"
#include "ui/diagram_model.h"

namespace {

// Pixel coordinates are kept inside a range the raster engine handles.
constexpr double kCoordClamp = 1.0e6;
// Grid loops never draw more lines than this.
constexpr std::int64_t kMaxGridLines = 100000;

std::int64_t RoundHalfEven(double v) {
  if (!(v == v)) return 0;
  v = std::clamp(v, -4.0e18, 4.0e18);
  return static_cast<std::int64_t>(std::nearbyint(v));
}

int RoundPixel(double v) {
  return static_cast<int>(std::nearbyint(std::clamp(v, -kCoordClamp, kCoordClamp)));
}

// The rows of curve points go much further: a segment to a point far off
// the plot keeps its slope where it crosses the plot, at any zoom. Rows
// and their differences stay within an int.
constexpr double kRowClamp = 1.0e9;

int RoundRow(double v) { return static_cast<int>(std::nearbyint(std::clamp(v, -kRowClamp, kRowClamp))); }

// 10 to the power of `n`, exact for the decimals a label can have.
double Pow10(int n) {
  double p = 1.0;
  for (int i = 0; i < n; ++i) p *= 10.0;
  return p;
}

QString Fixed(double v, int precision, int digits) {
  return NumberText::FloatToStrF(v, NumberText::FloatFormat::Fixed, precision, digits);
}

// What the chart keeps per label text, for the font it was made in: the
// labels come back frame after frame (the axis ends, the grid labels), so
// each is made once; everything is forgotten when the font changes or too
// many gathered. One per thread and kind.
template <typename T>
class TPerFontTexts {
 public:
  template <typename Make>
  const T& Get(const QFont& font, const QString& text, Make make) {
    if (font != font_ || items_.size() >= kLimit) {
      font_ = font;
      items_.clear();
    }
    auto it = items_.find(text);
    if (it == items_.end()) it = items_.insert(text, make());
    return *it;
  }

 private:
  static constexpr qsizetype kLimit = 1024;
  QFont font_;
  QHash<QString, T> items_;
};

// Draws `text` with its top at y (its base line an ascent lower), from its
// laid-out glyphs.
void DrawTextAt(QPainter& p, int x, int y, const QString& text) {
  thread_local TPerFontTexts<QStaticText> laidOut;
  const QFont& font = p.font();
  p.drawStaticText(QPointF(x, y), laidOut.Get(font, text, [&] {
    QStaticText prepared(text);
    prepared.setTextFormat(Qt::PlainText);
    prepared.prepare(QTransform(), font);
    return prepared;
  }));
}

}  // namespace

double TDiagramPainter::YGridStep(double raw, int yDecimal) {
  static const double kCoarse[] = {0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500};
  static const double kFine[] = {0.05, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500};
  if (yDecimal < 2) {
    for (double s : kCoarse)
      if (s >= raw) return s;
    return 500;
  }
  for (double s : kFine)
    if (s >= raw) return s;
  return 500;
}

int TDiagramPainter::XLabelDecimals(double step, int xDecimal) {
  int needed = 0;
  while (needed < kMaxXDecimals && step * Pow10(needed) < 1.0 - 1e-9) ++needed;
  return std::clamp(std::max(xDecimal, needed), 0, kMaxXDecimals);
}

double TDiagramPainter::XGridStep(double raw) {
  static const double kSeries[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05,  0.1,   0.2,
                                   0.5,   1,     2,     5,    10,   20,    50,    100,
                                   200,   500,   1000,  2000, 5000, 10000, 20000, 50000};
  for (double s : kSeries)
    if (s >= raw) return s;
  return 50000;
}

std::vector<int> TDiagramPainter::XLabelLefts(const std::vector<int>& xs, const std::vector<int>& widths) {
  std::vector<int> lefts(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) lefts[i] = xs[i] - widths[i] / 2;
  if (!xs.empty()) {
    const std::size_t last = xs.size() - 1;
    const int right = xs[last] - widths[last];
    if (last == 0 || right >= lefts[last - 1] + widths[last - 1] + 5) lefts[last] = right;
  }
  return lefts;
}

int TDiagramPainter::MessageFontSize(const std::function<int(int size)>& widthAt, int bufferWidth) {
  int size = 128;
  while (widthAt(size) > 0.8 * bufferWidth && size > 8) --size;
  return size;
}

std::int64_t TDiagramPainter::TCurveGeometry::FirstColumn() const {
  const double k = std::floor(static_cast<double>(Start + Anchor) * xs);
  return static_cast<std::int64_t>(std::clamp(k, -4.0e18, 4.0e18));
}

namespace {

// The x of slot i while columns hold fewer than two slots.
int SlotX(const TDiagramPainter::TCurveGeometry& geo, std::int64_t firstColumn, std::int64_t i) {
  return geo.L + RoundPixel(static_cast<double>(RoundHalfEven(static_cast<double>(i + geo.Anchor) * geo.xs) -
                                                firstColumn));
}

}  // namespace

std::vector<QPoint> TDiagramPainter::CurvePoints(const TCurveSource& src, const TCurveGeometry& geo,
                                                 int fromColumn, int toColumn) {
  std::vector<QPoint> pts;
  auto drawn = [&](double v) { return src.Transform ? src.Transform(v) : v; };
  auto row = [&](double v) { return geo.B0 + RoundRow((drawn(v) - geo.yLo) * geo.ys); };
  auto valid = [&](float v) { return std::isfinite(v) && std::isfinite(drawn(v)); };
  auto slotReadable = [&](std::int64_t i) { return i >= 0 && i < geo.Limit; };
  const std::int64_t k0 = geo.FirstColumn();

  if (static_cast<double>(geo.Width) < 2.0 * geo.P) {
    for (std::int64_t k = 0; k <= geo.Width; ++k) {
      const std::int64_t i = geo.Start + k;
      if (i >= geo.Limit) break;
      if (i < 0) continue;
      const float v = src.Value(i);
      if (valid(v)) pts.emplace_back(SlotX(geo, k0, i), row(v));
    }
    return pts;
  }

  const int to = toColumn < 0 ? geo.P : std::min(toColumn, geo.P);
  const int from = std::max(fromColumn, 0);
  pts.reserve(static_cast<std::size_t>(std::max(3 * (to - from) + 1, 1)));
  if (from == 0 && slotReadable(geo.Start)) {
    const float v = src.Value(geo.Start);
    if (valid(v)) pts.emplace_back(geo.L, row(v));
  }
  auto addValue = [&](int x, float v) {
    if (valid(v)) pts.emplace_back(x, row(v));
  };
  auto add = [&](int x, std::int64_t slot) { addValue(x, src.Value(slot)); };
  for (int c = from; c < to; ++c) {
    std::int64_t i0 = 0, i1 = 0;
    const TColumn column = ColumnSlots(geo, c, i0, i1);
    if (column == TColumn::kEnd) break;
    if (column == TColumn::kSkipped) continue;
    const int x = geo.L + c;
    const TDiagramStore::TEnvelope e = src.Envelope(c, i0, i1);
    if (!e.Found) {
      add(x + 1, i1);
      continue;
    }
    const double tMin = drawn(e.Min), tMax = drawn(e.Max);
    if (!std::isfinite(tMin) || !std::isfinite(tMax)) continue;
    const int rowA = geo.B0 + RoundRow((tMin - geo.yLo) * geo.ys);
    const int rowB = geo.B0 + RoundRow((tMax - geo.yLo) * geo.ys);
    if (rowA == rowB) {  // flat column
      add(x + 1, i1);
      continue;
    }
    // The column starts with one of its extremes: the other one goes at x.
    // Else the later one goes at x and the earlier one at x + 1.
    const float first = src.Value(i0);
    if (first == e.Min || first == e.Max) {
      addValue(x, first == e.Min ? e.Max : e.Min);
    } else {
      addValue(x, e.MinFirst ? e.Max : e.Min);
      addValue(x + 1, e.MinFirst ? e.Min : e.Max);
    }
    add(x + 1, i1);
  }
  return pts;
}

void TDiagramPainter::DrawCurve(QImage& image, const std::vector<QPoint>& pts, QRgb color, const QRect& clip,
                                int penWidth, QImage* cover) {
  const QRect area = clip & image.rect();
  if (area.isEmpty() || pts.empty()) return;
  // Half-open bounds of the pixels drawn.
  const int clipLeft = area.left(), clipRight = area.right() + 1;
  const int clipTop = area.top(), clipBottom = area.bottom() + 1;
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  uchar* const marks = cover ? cover->bits() : nullptr;
  const qsizetype markStride = cover ? cover->bytesPerLine() : 0;
  // A pixel of the one-pixel line at (x, y) becomes the square of the pen
  // over x + lo .. x + hi, y + lo .. y + hi.
  penWidth = std::max(penWidth, 1);
  const int lo = -(penWidth / 2), hi = (penWidth - 1) / 2;
  // The one-pixel line is followed over the columns and rows whose squares
  // reach into the clip.
  const int left = clipLeft - hi, right = clipRight - lo, top = clipTop - hi, bottom = clipBottom - lo;
  // The squares of the line's pixels in the columns [xa, xb] of one row, or
  // in the rows [ya, yb] of one column, make one rectangle: a run of pixels
  // that share a row or a column is filled at once.
  auto fill = [&](std::int64_t xa, std::int64_t xb, std::int64_t ya, std::int64_t yb) {
    const int x0 = static_cast<int>(std::max<std::int64_t>(xa + lo, clipLeft));
    const int x1 = static_cast<int>(std::min<std::int64_t>(xb + hi + 1, clipRight));
    const int y0 = static_cast<int>(std::max<std::int64_t>(ya + lo, clipTop));
    const int y1 = static_cast<int>(std::min<std::int64_t>(yb + hi + 1, clipBottom));
    if (x0 >= x1 || y0 >= y1) return;
    if (x1 - x0 == 1) {  // a column one pixel wide: the common case of steep lines
      for (int r = y0; r < y1; ++r) reinterpret_cast<QRgb*>(bits + stride * r)[x0] = color;
      if (marks)
        for (int r = y0; r < y1; ++r) marks[markStride * r + x0] = 0xFF;
      return;
    }
    for (int r = y0; r < y1; ++r) {
      std::fill_n(reinterpret_cast<QRgb*>(bits + stride * r) + x0, x1 - x0, color);
      if (marks) std::memset(marks + markStride * r + x0, 0xFF, static_cast<std::size_t>(x1 - x0));
    }
  };
  // Steps along a line: a + i * r / d rounded to the nearest integer
  // (halves upward) for i = i0, i0 + 1, ..., kept as a quotient and a
  // remainder instead of dividing at every step (|r| <= d, so each step
  // moves the remainder by at most one period).
  struct TStepper {
    std::int64_t q, rem, inc, period;
    TStepper(std::int64_t a, std::int64_t i0, std::int64_t r, std::int64_t d) : inc(2 * r), period(2 * d) {
      // round(i0 * r / d) is floor((2 * i0 * r + d) / 2d).
      const std::int64_t n = 2 * i0 * r + d;
      q = n >= 0 ? n / period : -((-n + period - 1) / period);
      rem = n - q * period;
      q += a;
    }
    void Next() {
      rem += inc;
      if (rem >= period) {
        rem -= period;
        ++q;
      } else if (rem < 0) {
        rem += period;
        --q;
      }
    }
  };
  auto segment = [&](QPoint a, QPoint b) {
    const std::int64_t dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
    if (dx >= dy) {  // one pixel per column
      if (b.x() < a.x()) std::swap(a, b);
      if (b.x() < left || a.x() >= right) return;
      if (std::max(a.y(), b.y()) < top || std::min(a.y(), b.y()) >= bottom) return;
      if (dx == 0) {
        fill(a.x(), a.x(), a.y(), a.y());
        return;
      }
      const int x0 = std::max(a.x(), left), x1 = std::min(b.x(), right - 1);
      const std::int64_t ry = b.y() - a.y();
      if (ry == 0) {
        fill(x0, x1, a.y(), a.y());
        return;
      }
      // Runs of columns on one row.
      TStepper step(a.y(), x0 - a.x(), ry, dx);
      std::int64_t runStart = x0, runY = step.q;
      for (std::int64_t x = x0 + 1; x <= x1; ++x) {
        step.Next();
        const std::int64_t y = step.q;
        if (y == runY) continue;
        fill(runStart, x - 1, runY, runY);
        runStart = x;
        runY = y;
      }
      fill(runStart, x1, runY, runY);
      return;
    }
    // one pixel per row
    if (b.y() < a.y()) std::swap(a, b);
    if (std::max(a.x(), b.x()) < left || std::min(a.x(), b.x()) >= right) return;
    const std::int64_t rx = b.x() - a.x();
    const int y0 = std::max(a.y(), top), y1 = std::min(b.y(), bottom - 1);
    if (y0 > y1) return;
    if (rx == 0) {
      fill(a.x(), a.x(), y0, y1);
      return;
    }
    // Runs of rows in one column.
    TStepper step(a.x(), y0 - a.y(), rx, dy);
    std::int64_t runStart = y0, runX = step.q;
    for (std::int64_t y = y0 + 1; y <= y1; ++y) {
      step.Next();
      const std::int64_t x = step.q;
      if (x == runX) continue;
      fill(runX, runX, runStart, y - 1);
      runStart = y;
      runX = x;
    }
    fill(runX, runX, runStart, y1);
  };
  if (pts.size() == 1) {
    segment(pts[0], pts[0]);
    return;
  }
  for (std::size_t i = 1; i < pts.size(); ++i) segment(pts[i - 1], pts[i]);
}

void TDiagramPainter::DrawWideCurve(QImage& image, const std::vector<QPoint>& pts, QRgb color,
                                    const QRect& clip, int penWidth) {
  if (clip.isEmpty() || pts.empty()) return;
  QPainter p(&image);
  p.setClipRect(clip);
  QPen pen(QColor::fromRgb(color), penWidth, Qt::SolidLine);
  pen.setCosmetic(true);
  p.setPen(pen);
  // The raster engine takes coordinates in a far narrower range than the
  // rows of the points, so every segment is first cut, in doubles, to the
  // clip widened by the pen's width: a cut end lies on the exact line
  // between the segment's points however far off they are, and what the
  // pen puts around it (half its width beside, its square cap beyond) stays
  // outside the clip.
  const double left = clip.left() - penWidth, right = clip.right() + penWidth;
  const double top = clip.top() - penWidth, bottom = clip.bottom() + penWidth;
  // The part t0 <= t <= t1 of a + t (b - a), 0 <= t <= 1, inside the
  // widened clip; false when there is none.
  auto cut = [&](QPoint a, QPoint b, double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    // Keeps the t with t * step <= room (one edge's inner side).
    auto edge = [&](double step, double room) {
      if (step == 0) return room >= 0;
      if (step < 0)
        t0 = std::max(t0, room / step);
      else
        t1 = std::min(t1, room / step);
      return t0 <= t1;
    };
    const double ax = a.x(), ay = a.y();
    const double dx = static_cast<double>(b.x()) - ax, dy = static_cast<double>(b.y()) - ay;
    return edge(-dx, ax - left) && edge(dx, right - ax) && edge(-dy, ay - top) && edge(dy, bottom - ay);
  };
  double t0 = 0, t1 = 1;
  if (pts.size() == 1) {
    if (cut(pts[0], pts[0], t0, t1)) p.drawPolyline(pts.data(), 1);
    return;
  }
  // Segments that follow one another uncut are drawn as one polyline, so
  // that their joins stay.
  std::vector<QPointF> run;
  run.reserve(pts.size());
  auto draw = [&] {
    if (!run.empty()) p.drawPolyline(run.data(), static_cast<int>(run.size()));
    run.clear();
  };
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const QPoint a = pts[i - 1], b = pts[i];
    if (!cut(a, b, t0, t1)) {
      draw();
      continue;
    }
    const double dx = static_cast<double>(b.x()) - a.x(), dy = static_cast<double>(b.y()) - a.y();
    if (run.empty()) run.emplace_back(a.x() + t0 * dx, a.y() + t0 * dy);
    run.emplace_back(a.x() + t1 * dx, a.y() + t1 * dy);
    if (t1 < 1) draw();
  }
  draw();
}

TDiagramPainter::TColumn TDiagramPainter::ColumnSlots(const TCurveGeometry& geo, int c, std::int64_t& i0,
                                                      std::int64_t& i1) {
  const double k = static_cast<double>(geo.FirstColumn() + c);
  i0 = RoundHalfEven(k / geo.xs) - geo.Anchor;
  i1 = RoundHalfEven((k + 1) / geo.xs) - geo.Anchor;
  if (i1 >= geo.Limit) return TColumn::kEnd;
  if (i1 <= 0) return TColumn::kSkipped;
  i0 = std::max<std::int64_t>(i0, 0);
  return i0 < i1 ? TColumn::kDrawn : TColumn::kSkipped;
}

TDiagramPainter::TCurveSource TDiagramPainter::ModelSource(const TDiagramModel& model, int graph,
                                                           const TColumnEnvelopes* columns, int firstColumn) {
  TCurveSource s;
  s.Value = [&model, graph](std::int64_t slot) { return model.ShownValue(graph, slot); };
  if (columns && !columns->empty()) {
    const std::size_t graphs = model.GraphCount();
    s.Envelope = [columns, graphs, graph, firstColumn](int c, std::int64_t, std::int64_t) {
      return (*columns)[static_cast<std::size_t>(c - firstColumn) * graphs + static_cast<std::size_t>(graph)];
    };
  } else {
    s.Envelope = [&model, graph](int, std::int64_t from, std::int64_t to) {
      return model.ShownEnvelope(graph, from, to);
    };
  }
  if (model.OnProcessDiagramPaint) s.Transform = model.OnProcessDiagramPaint;
  return s;
}

TDiagramPainter::TColumnEnvelopes TDiagramPainter::ModelColumnEnvelopes(const TDiagramModel& model,
                                                                        const TCurveGeometry& geo,
                                                                        int fromColumn, int toColumn) {
  TColumnEnvelopes table;
  if (geo.P <= 0 || static_cast<double>(geo.Width) < 2.0 * geo.P) return table;
  const std::size_t graphs = model.GraphCount();
  const int from = std::max(fromColumn, 0);
  const int to = toColumn < 0 ? geo.P : std::min(toColumn, geo.P);
  if (from >= to) return table;
  table.resize(static_cast<std::size_t>(to - from) * graphs);
  for (int c = from; c < to; ++c) {
    std::int64_t i0 = 0, i1 = 0;
    const TColumn column = ColumnSlots(geo, c, i0, i1);
    if (column == TColumn::kEnd) break;
    if (column == TColumn::kDrawn)
      model.ShownEnvelopes(i0, i1,
                           std::span(table).subspan(static_cast<std::size_t>(c - from) * graphs, graphs));
  }
  return table;
}

namespace {

QFont LabelFont() {
  QFont font = QGuiApplication::font();
  font.setPointSize(8);
  return font;
}

// The width of a label text in `font`, measured once per text.
int LabelAdvance(const QFont& font, const QFontMetrics& fm, const QString& text) {
  thread_local TPerFontTexts<int> widths;
  return widths.Get(font, text, [&] { return fm.horizontalAdvance(text); });
}

// Calls line(y, value) for the Y grid lines from the bottom up, up to the
// last one whose label stays clear of the top text.
template <typename Line>
void ForEachYGridLine(const TDiagramPainter::TLayout& lay, int yDecimal, Line line) {
  if (!std::isfinite(lay.ySpan) || lay.TextHeight <= 0) return;
  const int th = lay.TextHeight;
  const std::int64_t n =
      static_cast<std::int64_t>(std::trunc((static_cast<double>(lay.B0 - lay.T) / th) / 1.5));
  const double raw = n == 0 ? 100.0 : lay.ySpan / static_cast<double>(n);
  const double step = TDiagramPainter::YGridStep(raw, yDecimal);
  const std::int64_t count = std::min(RoundHalfEven(lay.ySpan / step), kMaxGridLines);
  for (std::int64_t i = 1; i <= count; ++i) {
    const int y = lay.B0 + RoundPixel(static_cast<double>(i) * step * lay.ys);
    if (y - th / 2 < th + 2) break;
    line(y, lay.yLo + static_cast<double>(i) * step);
  }
}

// The widest of the value texts left of the plot: both ends and the grid
// labels. The grid only changes with a zoom or a resize, so the last answer
// is kept.
int WidestValueText(const TDiagramModel& model, const TDiagramPainter::TLayout& lay, const QFont& font,
                    const QFontMetrics& fm) {
  struct TKey {
    double yLo = 0, ySpan = 0, ys = 0;
    int B0 = 0, T = 0, TextHeight = 0, Precision = 0, Decimal = 0;
    QFont Font;
    bool operator==(const TKey&) const = default;
  };
  thread_local TKey last;
  thread_local int lastWidth = -1;
  TKey key{lay.yLo,        lay.ySpan,          lay.ys,           lay.B0, lay.T,
           lay.TextHeight, model.YPresicion(), model.YDecimal(), font};
  if (lastWidth >= 0 && key == last) return lastWidth;
  int widest = std::max(LabelAdvance(font, fm, lay.YMax), LabelAdvance(font, fm, lay.YMin));
  ForEachYGridLine(lay, model.YDecimal(), [&](int, double value) {
    widest = std::max(widest, fm.horizontalAdvance(Fixed(value, model.YPresicion(), model.YDecimal())));
  });
  last = std::move(key);
  lastWidth = widest;
  return widest;
}

}  // namespace

TDiagramPainter::TLayout TDiagramPainter::Layout(const TDiagramModel& model, int bufW, int W, int H) {
  constexpr int B = kButtonSize;
  TLayout lay;
  if (W < 2 * B || H < 2 * B || model.ResetPending()) return lay;
  const QFont font = LabelFont();
  const QFontMetrics fm(font);
  auto drawn = [&](double v) { return model.OnProcessDiagramPaint ? model.OnProcessDiagramPaint(v) : v; };
  lay.Plot = true;
  lay.yLo = drawn(model.YMin());
  lay.yHi = drawn(model.YMax());
  lay.ySpan = lay.yHi - lay.yLo;
  const double res = model.Resolution();
  const std::int64_t off = model.ShownSlotOffset();
  lay.Start = model.WindowStart();
  lay.Width = model.WindowWidth();
  lay.YMin = Fixed(lay.yLo, model.YPresicion(), model.YDecimal());
  lay.YMax = Fixed(lay.yHi, model.YPresicion(), model.YDecimal());
  lay.TextHeight = fm.height();  // every text of one font has this height
  lay.B0 = H - lay.TextHeight - B - 4;
  lay.T = 5;
  lay.ys = lay.ySpan > 0 ? (lay.T - lay.B0) / lay.ySpan : 1.0;
  // Every value text fits left of the axis, the lower end's and the grid
  // labels' too (a minus sign or one more digit can make them wider than
  // the upper end's).
  const int yTextsAdvance = WidestValueText(model, lay, font, fm);
  const double start = static_cast<double>(lay.Start + off) * res;
  const double end = static_cast<double>(model.WindowEnd() + off + 1) * res;
  const double span = static_cast<double>(lay.Width) * res;
  // The X texts with `decimals` decimals; the room they take sets the plot
  // width and with it the grid step.
  auto placeX = [&](int decimals) {
    lay.XDecimals = decimals;
    lay.XScale = Pow10(decimals);
    lay.XStartUnits = std::nearbyint(start * lay.XScale);
    lay.XMin = Fixed(lay.XStartUnits / lay.XScale, model.XPresicion(), decimals);
    lay.XMax = Fixed(end, model.XPresicion(), decimals);
    lay.XMaxAdvance = LabelAdvance(font, fm, lay.XMax);
    lay.L = std::max(yTextsAdvance, LabelAdvance(font, fm, lay.XMin)) + 4;
    lay.R = bufW - lay.XMaxAdvance / 2 - 5;
    lay.P = lay.R - lay.L;
    const std::int64_t n =
        static_cast<std::int64_t>(std::trunc(static_cast<double>(lay.P) / (lay.XMaxAdvance + 4) / 1.5));
    lay.XStep = XGridStep(n == 0 ? 100.0 : span / static_cast<double>(n));
  };
  placeX(std::max(model.XDecimal(), 0));
  // A step finer than the decimals shown would give labels that read alike.
  // The wider texts can only make the step coarser, which the decimals
  // still show.
  const int decimals = XLabelDecimals(lay.XStep, model.XDecimal());
  if (decimals != lay.XDecimals) placeX(decimals);
  lay.XStepUnits = std::max(std::nearbyint(lay.XStep * lay.XScale), 1.0);
  lay.xs = lay.Width > 0 ? static_cast<double>(lay.P) / static_cast<double>(lay.Width) : 1.0;
  // Grid lines within the window only: none beyond the end of the axis.
  lay.XLines = lay.Width > 0
                   ? std::min(static_cast<std::int64_t>(std::floor(span / lay.XStep + 1e-9)), kMaxGridLines)
                   : 0;
  return lay;
}

int TDiagramPainter::XGridX(const TDiagramModel& model, const TLayout& lay, std::int64_t i) {
  return lay.L + RoundPixel(static_cast<double>(i) * lay.XStep * lay.xs / model.Resolution());
}

std::vector<TDiagramPainter::TXLabel> TDiagramPainter::XLabels(const TDiagramModel& model,
                                                               const TLayout& lay) {
  std::vector<TXLabel> labels;
  if (!lay.Plot) return labels;
  const QFont font = LabelFont();
  const QFontMetrics fm(font);
  std::vector<int> xs, widths;
  labels.reserve(static_cast<std::size_t>(lay.XLines + 1));
  TXLabel first;
  first.Text = lay.XMin;
  first.Width = LabelAdvance(font, fm, first.Text);
  first.Left = lay.L - first.Width / 2;
  labels.push_back(std::move(first));
  for (std::int64_t i = 1; i <= lay.XLines; ++i) {
    TXLabel label;
    // Counted in units of the last decimal from the rounded start, so that
    // every label reads one step more than the one before it.
    label.Text = Fixed((lay.XStartUnits + static_cast<double>(i) * lay.XStepUnits) / lay.XScale,
                       model.XPresicion(), lay.XDecimals);
    label.Width = LabelAdvance(font, fm, label.Text);
    xs.push_back(XGridX(model, lay, i));
    widths.push_back(label.Width);
    labels.push_back(std::move(label));
  }
  const std::vector<int> lefts = XLabelLefts(xs, widths);
  for (std::size_t i = 0; i < lefts.size(); ++i) labels[i + 1].Left = lefts[i];
  return labels;
}

TDiagramPainter::TCurveGeometry TDiagramPainter::CurveGeometry(const TDiagramModel& model,
                                                               const TLayout& lay) {
  TCurveGeometry geo;
  geo.L = lay.L;
  geo.B0 = lay.B0;
  geo.T = lay.T;
  geo.P = lay.P;
  geo.xs = lay.xs;
  geo.ys = lay.ys;
  geo.yLo = lay.yLo;
  geo.Start = lay.Start;
  geo.Width = lay.Width;
  geo.Limit = model.ShownLast();
  geo.Anchor = model.ShownSlotOffset();
  return geo;
}

void TDiagramPainter::PaintDecorations(const TDiagramModel& model, QImage& buffer, const TLayout& lay,
                                       const QColor& background, const QRect& clip) {
  const QRect area = clip & buffer.rect();
  if (buffer.format() == QImage::Format_RGB32) {
    // The background row by row: the whole picture at every full drawing.
    const QRgb fill = background.rgb();
    for (int y = area.top(); y <= area.bottom(); ++y)
      std::fill_n(reinterpret_cast<QRgb*>(buffer.scanLine(y)) + area.left(), area.width(), fill);
  }
  QPainter p(&buffer);
  p.setClipRect(clip);
  if (buffer.format() != QImage::Format_RGB32) p.fillRect(clip, background);
  if (!lay.Plot) return;
  p.setFont(LabelFont());
  const int L = lay.L, B0 = lay.B0, R = lay.R, T = lay.T, th = lay.TextHeight;

  // Cosmetic pens: the same pixels without a transform, drawn without the stroker.
  QPen black(Qt::black, 1, Qt::SolidLine);
  black.setCosmetic(true);
  QPen grid(TDiagramPainter::ToQColor(model.GridColor()), 1, Qt::DotLine);
  grid.setCosmetic(true);
  // What lies wholly outside the clip is left out.
  auto rowsShown = [&](int top, int bottom) { return bottom >= clip.top() && top <= clip.bottom(); };
  auto line = [&](const QPen& pen, int x1, int y1, int x2, int y2) {
    if (!rowsShown(std::min(y1, y2), std::max(y1, y2))) return;
    p.setPen(pen);
    p.drawLine(x1, y1, x2, y2);
  };
  constexpr int kTextSlack = 3;  // glyphs reaching out of their line
  auto textShown = [&](int y) { return rowsShown(y - kTextSlack, y + th + kTextSlack); };
  auto text = [&](int x, int y, const QString& t) {
    p.setPen(black);
    DrawTextAt(p, x, y, t);
  };
  line(black, R, B0, L, B0);
  line(black, L, B0, L, T);
  if (textShown(2)) text(2, 2, lay.YMax);
  if (textShown(B0 - th)) text(2, B0 - th, lay.YMin);

  // Y grid
  ForEachYGridLine(lay, model.YDecimal(), [&](int y, double value) {
    line(black, L - 3, y, L, y);
    line(grid, L, y, R, y);
    if (textShown(y - th / 2)) text(2, y - th / 2, Fixed(value, model.YPresicion(), model.YDecimal()));
  });

  // X grid
  for (std::int64_t i = 1; i <= lay.XLines; ++i) {
    const int x = XGridX(model, lay, i);
    line(black, x, B0 - 3, x, B0);
    line(grid, x, B0, x, T);
  }
  if (textShown(B0 + 2))
    for (const TXLabel& label : XLabels(model, lay)) text(label.Left, B0 + 2, label.Text);

  // zero line
  if (lay.yLo < 0 && 0 < lay.yHi) {
    const int y0 = B0 + RoundPixel(-lay.yLo * lay.ys);
    line(black, R, y0, L, y0);
  }
}

TDiagramPainter::TCurveExtent TDiagramPainter::PaintCurves(const TDiagramModel& model, QImage& image,
                                                           const TCurveGeometry& geo, int fromColumn,
                                                           int toColumn, int clipLeft, int clipRight,
                                                           QImage* cover) {
  TCurveExtent extent;
  extent.FirstXMax = std::numeric_limits<int>::min();
  extent.LastX = std::numeric_limits<int>::max();
  const bool reduced = static_cast<double>(geo.Width) >= 2.0 * geo.P;
  if (reduced) {
    // The first column that ends past the data (the columns' ends grow with c).
    int lo = 0, hi = geo.P;
    while (lo < hi) {
      const int c = lo + (hi - lo) / 2;
      std::int64_t i0 = 0, i1 = 0;
      if (ColumnSlots(geo, c, i0, i1) == TColumn::kEnd)
        hi = c;
      else
        lo = c + 1;
    }
    extent.EndX = geo.L + lo;
  } else {
    const std::int64_t last = std::min(geo.Limit - 1, geo.Start + geo.Width);
    extent.EndX = std::max(SlotX(geo, geo.FirstColumn(), last), geo.L);
  }
  const bool whole = fromColumn == 0 && toColumn < 0;
  const QRect clip = QRect(QPoint(clipLeft, geo.T), QPoint(clipRight - 1, geo.B0)) & geo.Plot();
  const TColumnEnvelopes columns =
      reduced ? ModelColumnEnvelopes(model, geo, fromColumn, toColumn) : TColumnEnvelopes();
  const auto& order = model.PaintOrder();
  for (int k = static_cast<int>(model.GraphCount()) - 1; k >= 0; --k) {
    const int g = order[k];
    const TGraphProperties& gp = model.Graph(g);
    if (!gp.ShowDiagram) continue;
    const std::vector<QPoint> pts =
        CurvePoints(ModelSource(model, g, reduced ? &columns : nullptr, std::max(fromColumn, 0)), geo,
                    fromColumn, toColumn);
    extent.Wide = extent.Wide || gp.PenWidth > kMaxDrawnPen;
    extent.Reach = std::max(extent.Reach, PenReach(gp.PenWidth));
    if (pts.empty()) {
      extent.Empty = true;
      continue;
    }
    extent.FirstXMax = std::max(extent.FirstXMax, pts.front().x());
    extent.LastX = std::min(extent.LastX, pts.back().x());
    if (whole && pts.size() <= 2) continue;
    const QRgb color = ToQColor(gp.Color).rgb();
    if (gp.PenWidth <= kMaxDrawnPen)
      DrawCurve(image, pts, color, clip, gp.PenWidth, cover);
    else
      DrawWideCurve(image, pts, color, clip, gp.PenWidth);
  }
  return extent;
}

void TDiagramPainter::PaintMessage(const TDiagramModel& model, QImage& buffer) {
  if (model.DiaMessage().isEmpty()) return;
  QPainter p(&buffer);
  QFont big = LabelFont();
  big.setBold(true);
  const QString& text = model.DiaMessage();
  const int bufW = buffer.width();
  const int size = MessageFontSize(
      [&](int s) {
        big.setPointSize(s);
        return QFontMetrics(big).horizontalAdvance(text);
      },
      bufW);
  big.setPointSize(size);
  const QFontMetrics bfm(big);
  p.setFont(big);
  p.setPen(QColor(0xE0, 0xE0, 0xE0));
  p.setBrush(Qt::NoBrush);
  p.drawText(bufW / 2 - bfm.horizontalAdvance(text) / 2, 10 + bfm.ascent(), text);
}
