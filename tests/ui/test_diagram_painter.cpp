#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ui/diagram_model.h"
#include "ui/diagram_painter.h"

namespace {

TEST(DiagramPainter, YGridStepSeries) {
  struct Case {
    double raw;
    int yDecimal;
    double step;
  };
  const Case cases[] = {{0.3, 1, 0.5},   {0.1, 1, 0.2}, {0.2, 1, 0.2},  {7, 0, 10},
                        {201, 1, 500},   {1e6, 1, 500}, {0.08, 2, 0.2}, {0.01, 2, 0.05},
                        {0.05, 2, 0.05}, {0.3, 3, 0.5}, {150, 2, 200},  {1e9, 2, 500}};
  for (const Case& k : cases) EXPECT_EQ(TDiagramPainter::YGridStep(k.raw, k.yDecimal), k.step) << k.raw;
}

TEST(DiagramPainter, XGridStepSeries) {
  const std::pair<double, double> cases[] = {{0.0001, 0.001}, {0.003, 0.005}, {0.7, 1},     {6.67, 10},
                                             {20000, 20000},  {20001, 50000}, {1e9, 50000}, {100, 100}};
  for (auto [raw, step] : cases) EXPECT_EQ(TDiagramPainter::XGridStep(raw), step) << raw;
}

TEST(DiagramPainter, TimeLabelsShowTheDecimalsOfTheirStep) {
  struct Case {
    double step;
    int xDecimal, decimals;
  };
  const Case cases[] = {{0.05, 1, 2},  {0.1, 1, 1},   {0.2, 1, 1},
                        {0.002, 1, 3}, {0.01, 1, 2},  {5, 1, 1},
                        {5, 0, 0},     {0.5, 0, 1},   {0.5, 3, 3},
                        {50000, 2, 2}, {0.02, -1, 2}, {0.001, 20, TDiagramPainter::kMaxXDecimals}};
  for (const Case& k : cases)
    EXPECT_EQ(TDiagramPainter::XLabelDecimals(k.step, k.xDecimal), k.decimals) << k.step << " " << k.xDecimal;
}

TEST(DiagramPainter, SixtySecondsOverSixHundredPixelsGiveSixLabels) {
  const int P = 600, labelWidth = 40;
  const auto n = static_cast<int>(std::trunc(static_cast<double>(P) / (labelWidth + 4) / 1.5));
  EXPECT_EQ(n, 9);
  const double step = TDiagramPainter::XGridStep(60.0 / n);
  EXPECT_EQ(step, 10);
  EXPECT_EQ(std::nearbyint(60.0 / step), 6);
}

TEST(DiagramPainter, LastXLabelIsRightAlignedUnlessItCrowdsItsNeighbour) {
  struct Case {
    std::vector<int> xs, widths, lefts;
  };
  const Case cases[] = {
      {{100}, {40}, {60}},                              // alone: right-aligned
      {{100, 200, 300}, {40, 40, 40}, {80, 180, 260}},  // room: right-aligned
      {{100, 150}, {40, 40}, {80, 130}},                // 110 < 120 + 5: centred
      {{100, 165}, {40, 40}, {80, 125}},                // 125 = 120 + 5: right-aligned
      {{100, 164}, {40, 40}, {80, 144}},                // 124 < 125: centred
  };
  for (const Case& k : cases) EXPECT_EQ(TDiagramPainter::XLabelLefts(k.xs, k.widths), k.lefts);
}

TEST(DiagramPainter, MessageShrinksToFitButNotBelowEight) {
  EXPECT_EQ(TDiagramPainter::MessageFontSize([](int s) { return s; }, 1000), 128);
  EXPECT_EQ(TDiagramPainter::MessageFontSize([](int s) { return s; }, 100), 80);
  EXPECT_EQ(TDiagramPainter::MessageFontSize([](int s) { return 10 * s; }, 100), 8);
  EXPECT_EQ(TDiagramPainter::MessageFontSize([](int) { return 100000; }, 100), 8);
}

// A curve source over a plain vector, with extremes and their order found by
// scanning.
struct VectorSource {
  std::vector<float> v;
  TDiagramPainter::TCurveSource Source() const {
    TDiagramPainter::TCurveSource s;
    s.Value = [this](std::int64_t i) { return v[static_cast<std::size_t>(i)]; };
    s.Envelope = [this](int, std::int64_t a, std::int64_t b) {
      TDiagramStore::TEnvelope r;
      std::int64_t minSlot = 0, maxSlot = 0;
      for (std::int64_t i = a; i < b; ++i) {
        const float x = v[static_cast<std::size_t>(i)];
        if (!std::isfinite(x)) continue;
        if (!r.Found || x < r.Min) r.Min = x, minSlot = i;
        if (!r.Found || x > r.Max) r.Max = x, maxSlot = i;
        r.Found = true;
      }
      r.MinFirst = minSlot < maxSlot;
      return r;
    };
    return s;
  }
};

TDiagramPainter::TCurveGeometry Geometry(int P, std::int64_t width, std::int64_t limit) {
  TDiagramPainter::TCurveGeometry g;
  g.L = 30;
  g.B0 = 300;
  g.P = P;
  g.xs = static_cast<double>(P) / static_cast<double>(width);
  g.ys = -300.0 / 100.0;
  g.yLo = 0;
  g.Start = 0;
  g.Width = width;
  g.Limit = limit;
  return g;
}

TEST(DiagramPainter, ReductionKeepsAtMostThreePointsPerColumn) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> d(0, 100);
  VectorSource src;
  for (int i = 0; i < 1001; ++i) src.v.push_back(d(rng));
  const auto pts = TDiagramPainter::CurvePoints(src.Source(), Geometry(100, 1000, 1001));
  EXPECT_LE(pts.size(), 301u);
  EXPECT_GT(pts.size(), 200u);
}

TEST(DiagramPainter, FewSlotsPerColumnDrawOnePointPerSlot) {
  VectorSource src;
  for (int i = 0; i < 50; ++i) src.v.push_back(static_cast<float>(i));
  const auto pts = TDiagramPainter::CurvePoints(src.Source(), Geometry(100, 40, 30));
  ASSERT_EQ(pts.size(), 30u);  // slots from the limit on are not drawn
  EXPECT_EQ(pts[10], QPoint(30 + 25, 300 - 30));
}

TEST(DiagramPainter, ColumnRulesPlaceExtremesInOrder) {
  // 4 slots per column; values chosen per column to hit each rule.
  VectorSource src;
  src.v = {10, 10, 10, 10,  // flat
           50, 20, 20, 20,  // the first slot is the highest
           20, 20, 80, 5,   // both inside: 80 before 5
           30, 30, 30, 30, 30};
  const auto pts = TDiagramPainter::CurvePoints(src.Source(), Geometry(4, 16, 17));
  auto y = [](double v) { return 300 + static_cast<int>(std::nearbyint(-3.0 * v)); };
  const std::vector<QPoint> want = {{30, y(10)},               // first point
                                    {31, y(50)},               // flat column: next column's first slot
                                    {31, y(20)}, {32, y(20)},  // i0 is the max: the other one, then i1
                                    {32, y(5)},  {33, y(80)}, {33, y(30)},  // later, earlier, i1
                                    {34, y(30)}};
  EXPECT_EQ(pts, want);
}

TEST(DiagramPainter, SummaryReductionEqualsTheScanAndKeepsAOneSlotSpike) {
  TDiagramModel m;
  m.SetResolution(0.001);
  m.SetMaxData(2'000'000);
  m.SetYRangeMin(-1000);
  m.SetYRangeMax(1000);
  m.Reset(smManual, 0, 1000);
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> d(0, 50);
  VectorSource src;
  for (int i = 0; i < 1'000'001; ++i) {
    float v = d(rng);
    if (i == 765'432) v = 900;  // one slot
    src.v.push_back(v);
    m.AddValues(std::span<const float>(&v, 1), i * 0.001);
  }
  const auto geo = Geometry(600, 1'000'000, m.ShownLast());
  const auto fast = TDiagramPainter::CurvePoints(TDiagramPainter::ModelSource(m, 0), geo);
  const auto slow = TDiagramPainter::CurvePoints(src.Source(), geo);
  EXPECT_EQ(fast, slow);
  const int spikeRow = 300 + static_cast<int>(std::nearbyint(-3.0 * 900));
  bool seen = false;
  for (const QPoint& p : fast) seen = seen || p.y() == spikeRow;
  EXPECT_TRUE(seen);
}

// The polylines of every graph as a paint reads them (all graphs' column
// envelopes in one pass over the chunked store) equal those from a full
// scan, for a table of data sizes, windows and plot widths, with one-slot
// spikes on both sides of chunk and summary-cell borders.
TEST(DiagramPainter, AllGraphColumnsEqualTheScanAtEveryZoom) {
  constexpr int kGraphs = 3;
  struct Case {
    int slots;
    std::int64_t start, width;
    int P;
  };
  const Case cases[] = {
      {300'000, 0, 300'000, 1150},     {300'000, 0, 300'000, 97},    {300'000, 32'000, 5'000, 600},
      {300'000, 65'530, 20'000, 1150}, {300'000, 1'000, 250'000, 3}, {300'000, 299'000, 4'000, 800},
      {20'000, 0, 20'000, 1150},
  };
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> d(0, 50);
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "slots " << k.slots << ", window " << k.start << "+" << k.width << ", columns " << k.P);
    TDiagramModel m;
    m.SetResolution(0.001);
    m.SetGraphCount(kGraphs);
    m.SetMaxData(1'000'000);
    m.SetYRangeMin(-1000);
    m.SetYRangeMax(1000);
    m.Reset(smManual, 0, 1000);
    for (int g = 0; g < kGraphs; ++g) {
      TGraphProperties p;
      p.ShowDiagram = true;
      m.SetGraph(g, p);
    }
    std::vector<VectorSource> src(kGraphs);
    for (int i = 0; i <= k.slots; ++i) {
      float v[kGraphs];
      for (float& x : v) x = d(rng);
      for (const int border : {16, 256, 4096, 32768})
        if (i % border == 0 || i % border == border - 1) v[(i / border) % kGraphs] = (i & 1) ? 900 : -900;
      if (i % 1001 == 7) v[i % kGraphs] = NAN;
      for (int g = 0; g < kGraphs; ++g) src[g].v.push_back(v[g]);
      m.AddValues(std::span<const float>(v, kGraphs), i * 0.001);
    }
    auto geo = Geometry(k.P, k.width, m.ShownLast());
    geo.Start = k.start;
    const auto columns = TDiagramPainter::ModelColumnEnvelopes(m, geo);
    for (int g = 0; g < kGraphs; ++g) {
      const auto fast = TDiagramPainter::CurvePoints(TDiagramPainter::ModelSource(m, g, &columns), geo);
      const auto alone = TDiagramPainter::CurvePoints(TDiagramPainter::ModelSource(m, g), geo);
      const auto slow = TDiagramPainter::CurvePoints(src[g].Source(), geo);
      EXPECT_EQ(fast, slow) << "graph " << g;
      EXPECT_EQ(alone, slow) << "graph " << g;
    }
  }
}

TEST(DiagramPainter, NonFiniteValuesAreLeftOut) {
  VectorSource src;
  src.v = {1, NAN, 3, INFINITY, 5, 6};
  const auto pts = TDiagramPainter::CurvePoints(src.Source(), Geometry(100, 5, 6));
  EXPECT_EQ(pts.size(), 4u);
}

}  // namespace

namespace {

// One-pixel curves drawn into scan lines: each segment is a gap-free run of
// one pixel per step along its longer axis, ending on both its points, the
// same whichever end it starts at; a drawing clipped to a rectangle gives
// the pixels of the whole drawing in it, wherever the segment's ends lie.
TEST(DiagramPainter, CurvePixelsAreGapFreeSymmetricAndClipWithoutASeam) {
  constexpr QRgb kInk = 0xFF102030;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> d(-20, 140);
  for (int round = 0; round < 200; ++round) {
    const QPoint a(d(rng), d(rng)), b(d(rng), d(rng));
    auto draw = [&](const std::vector<QPoint>& pts, const QRect& clip) {
      QImage img(120, 120, QImage::Format_RGB32);
      img.fill(Qt::white);
      TDiagramPainter::DrawCurve(img, pts, kInk, clip);
      return img;
    };
    const QRect all(0, 0, 120, 120);
    const QImage forward = draw({a, b}, all);
    EXPECT_EQ(forward, draw({b, a}, all)) << a.x() << "," << a.y() << " " << b.x() << "," << b.y();
    // Pixels per step along the longer axis: one, within half a pixel of the line.
    const bool xMajor = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
    for (int u = 0; u < 120; ++u) {
      int hits = 0;
      for (int v = 0; v < 120; ++v) {
        const int x = xMajor ? u : v, y = xMajor ? v : u;
        if (forward.pixel(x, y) != kInk) continue;
        ++hits;
        const double t = xMajor ? (a.x() == b.x() ? 0.0 : double(x - a.x()) / (b.x() - a.x()))
                                : double(y - a.y()) / (b.y() - a.y());
        const double ideal = xMajor ? a.y() + t * (b.y() - a.y()) : a.x() + t * (b.x() - a.x());
        EXPECT_LE(std::abs((xMajor ? y : x) - ideal), 0.5);
      }
      const int lo = xMajor ? std::min(a.x(), b.x()) : std::min(a.y(), b.y());
      const int hi = xMajor ? std::max(a.x(), b.x()) : std::max(a.y(), b.y());
      if (u < lo || u > hi) {
        EXPECT_EQ(hits, 0);
        continue;
      }
      const double t = xMajor ? (a.x() == b.x() ? 0.0 : double(u - a.x()) / (b.x() - a.x()))
                              : double(u - a.y()) / (b.y() - a.y());
      const double ideal = xMajor ? a.y() + t * (b.y() - a.y()) : a.x() + t * (b.x() - a.x());
      if (ideal > 1 && ideal < 118) {
        EXPECT_EQ(hits, 1) << u;
      }
      EXPECT_LE(hits, 1);
    }
    for (const QPoint& end : {a, b}) {
      if (QRect(0, 0, 120, 120).contains(end)) {
        EXPECT_EQ(forward.pixel(end), kInk);
      }
    }
    // Clipped drawings side by side and one above the other make the whole one.
    const int cut = 1 + round % 118, rowCut = 1 + (round * 7) % 118;
    QImage pieced = draw({a, b}, QRect(0, 0, cut, rowCut));
    TDiagramPainter::DrawCurve(pieced, {a, b}, kInk, QRect(cut, 0, 120 - cut, rowCut));
    TDiagramPainter::DrawCurve(pieced, {a, b}, kInk, QRect(0, rowCut, 120, 120 - rowCut));
    EXPECT_EQ(pieced, forward);
  }
}

// A segment from a value in the plot to one far outside it, or between two
// values far outside on either side, crosses the plot where the exact line
// does, with every pen: the far ends keep their rows, however far, so the
// slope inside is the line's own. Every row of the plot between the ends
// shows the line, and nothing further from it than the pen reaches.
TEST(DiagramPainter, ASegmentToAFarValueCrossesThePlotOnTheExactLine) {
  struct Case {
    float from, to;  // values of two slots: rows B0 - 1000 v, the plot shows 0 .. 0.3
    int pen;
  };
  constexpr int kWide = TDiagramPainter::kMaxDrawnPen + 4, kWidest = 20;
  const Case cases[] = {{0.0f, 1e5f, 1},
                        {0.295f, -1e5f, 1},
                        {0.0f, 32768.0f, 1},
                        {0.1f, 3e4f, 1},
                        {-3e3f, 2e3f, 1},
                        {0.0f, 1e5f, 3},
                        {-3e3f, 2e3f, TDiagramPainter::kMaxDrawnPen},
                        {0.0f, 1e5f, kWide},
                        {0.295f, -3e3f, kWide},
                        {-3e3f, 2e3f, kWide},
                        {1e5f, -1e4f, kWidest},
                        {0.1f, 3e4f, kWidest}};
  constexpr QRgb kInk = 0xFF102030;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to << ", pen " << c.pen);
    VectorSource src{{c.from, c.to}};
    TDiagramPainter::TCurveGeometry geo = Geometry(2000, 1, 2);
    geo.T = 5;
    geo.ys = -1000.0;
    const auto pts = TDiagramPainter::CurvePoints(src.Source(), geo);
    ASSERT_EQ(pts.size(), 2u);
    QImage img(geo.L + geo.P + 30, geo.B0 + 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (c.pen <= TDiagramPainter::kMaxDrawnPen)
      TDiagramPainter::DrawCurve(img, pts, kInk, geo.Plot(), c.pen);
    else
      TDiagramPainter::DrawWideCurve(img, pts, kInk, geo.Plot(), c.pen);
    // Square pens reach PenReach beside the one-pixel line, wide ones half
    // their width beside the exact line (pixel centres within it).
    const double reach =
        0.5 + (c.pen <= TDiagramPainter::kMaxDrawnPen ? TDiagramPainter::PenReach(c.pen) : c.pen / 2.0);
    const double x0 = geo.L, y0 = geo.B0 - 1000.0 * static_cast<double>(c.from);
    const double x1 = geo.L + geo.P, y1 = geo.B0 - 1000.0 * static_cast<double>(c.to);
    int rows = 0, blank = 0, blankRow = -1;
    double worst = 0;
    QPoint worstAt;
    for (int y = 0; y < img.height(); ++y) {
      const bool between = (y - y0) * (y - y1) <= 0;
      const double exact = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
      int inked = 0;
      for (int x = 0; x < img.width(); ++x) {
        if (img.pixel(x, y) != kInk) continue;
        ++inked;
        ASSERT_TRUE(geo.Plot().contains(x, y)) << x << "," << y;
        if (between && std::abs(x - exact) > worst) worst = std::abs(x - exact), worstAt = QPoint(x, y);
      }
      if (between && y >= geo.T && y <= geo.B0) {
        ++rows;
        if (inked == 0 && blank++ == 0) blankRow = y;
      }
    }
    EXPECT_GT(rows, 0);
    EXPECT_EQ(blank, 0) << "first at row " << blankRow;
    EXPECT_LE(worst, reach) << "at " << worstAt.x() << "," << worstAt.y();
  }
}

// A wide pen covers the square of its width on every pixel of the one-pixel
// line (PenReach left of and above it), drawn from either end, and clipped
// drawings side by side and one above the other make the whole one, also
// where the squares reach over the cut or out of the image.
TEST(DiagramPainter, WidePensAreSquaresAlongTheLineAndClipWithoutASeam) {
  constexpr QRgb kInk = 0xFF102030;
  constexpr int kSize = 120, kMargin = 40;  // the one-pixel line is drawn with room around
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> d(-20, 140);
  for (int pen : {2, 3, TDiagramPainter::kMaxDrawnPen}) {
    const int lo = -TDiagramPainter::PenReach(pen), hi = pen - 1 - TDiagramPainter::PenReach(pen);
    for (int round = 0; round < 100; ++round) {
      const std::vector<QPoint> pts = {{d(rng), d(rng)}, {d(rng), d(rng)}, {d(rng), d(rng)}};
      SCOPED_TRACE(::testing::Message()
                   << "pen " << pen << ": " << pts[0].x() << "," << pts[0].y() << " " << pts[1].x() << ","
                   << pts[1].y() << " " << pts[2].x() << "," << pts[2].y());
      auto columns = [](int left, int right) { return QRect(left, 0, right - left, kSize); };
      auto draw = [&](const std::vector<QPoint>& p, const QRect& clip) {
        QImage img(kSize, kSize, QImage::Format_RGB32);
        img.fill(Qt::white);
        TDiagramPainter::DrawCurve(img, p, kInk, clip, pen);
        return img;
      };
      const QImage whole = draw(pts, columns(0, kSize));
      EXPECT_EQ(whole, draw({pts[2], pts[1], pts[0]}, columns(0, kSize)));
      QImage line(kSize + 2 * kMargin, kSize + 2 * kMargin, QImage::Format_RGB32);
      line.fill(Qt::white);
      std::vector<QPoint> moved;
      for (const QPoint& q : pts) moved.push_back(q + QPoint(kMargin, kMargin));
      TDiagramPainter::DrawCurve(line, moved, kInk, line.rect());
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          bool covered = false;
          for (int v = y - hi; v <= y - lo && !covered; ++v)
            for (int u = x - hi; u <= x - lo && !covered; ++u)
              covered = line.pixel(u + kMargin, v + kMargin) == kInk;
          ASSERT_EQ(whole.pixel(x, y) == kInk, covered) << x << "," << y;
        }
      QImage pieced = draw(pts, QRect());
      const int cuts[] = {1 + round % 37, 40 + round % 41, 90 + round % 29};
      const int rowCut = 1 + (round * 13) % 118;
      int from = 0;
      for (int cut : cuts) {
        TDiagramPainter::DrawCurve(pieced, pts, kInk, QRect(from, 0, cut - from, rowCut), pen);
        from = cut;
      }
      TDiagramPainter::DrawCurve(pieced, pts, kInk, QRect(from, 0, kSize - from, rowCut), pen);
      TDiagramPainter::DrawCurve(pieced, pts, kInk, QRect(0, rowCut, kSize, kSize - rowCut), pen);
      EXPECT_EQ(pieced, whole);
    }
  }
}

// The time labels of a chart at several widths and cycles, while its
// window grows from the start of a measurement and while it then moves on
// at a constant width: no two texts under the axis read the same, none
// runs into its neighbour, and the last one stays clear of the buttons
// beside the axis (the buffer ends where they begin).
TEST(DiagramPainter, TimeLabelsOfAGrowingAndAMovingWindowAreDistinctAndFit) {
  struct Case {
    int clientWidth;
    double resolution;  // one sample per cycle
    double window;      // seconds the window grows to
  };
  const Case cases[] = {
      {640, 0.02, 10},  {300, 0.02, 10},  {480, 0.02, 10},  {1000, 0.02, 10}, {1280, 0.02, 10},
      {640, 0.02f, 10}, {640, 0.001, 10}, {1280, 0.001, 2}, {400, 0.002, 4},  {640, 0.005, 10},
      {640, 0.05, 30},  {900, 0.128, 60}, {640, 0.1, 60},   {800, 1.0, 600},  {640, 0.064, 20},
  };
  constexpr int kHeight = 300;
  for (const Case& c : cases) {
    TDiagramModel m;
    m.SetResolution(c.resolution);
    m.SetYRangeMin(-100);
    m.SetYRangeMax(1000);
    m.Reset(smLocal, 0, c.window);
    m.SetYMin(0);
    m.SetYMax(100);
    const int bufferWidth = c.clientWidth - TDiagramPainter::kButtonSize - 1;
    auto check = [&](std::int64_t first, std::int64_t last) {
      m.SetXWindow(first, last);
      const TDiagramPainter::TLayout lay = TDiagramPainter::Layout(m, bufferWidth, c.clientWidth, kHeight);
      const std::vector<TDiagramPainter::TXLabel> labels = TDiagramPainter::XLabels(m, lay);
      std::string all;
      for (const auto& l : labels) all += l.Text.toStdString() + " ";
      const std::string where = "width " + std::to_string(c.clientWidth) + ", cycle " +
                                std::to_string(c.resolution) + " s, slots " + std::to_string(first) + ".." +
                                std::to_string(last) + ": " + all;
      ASSERT_FALSE(labels.empty()) << where;
      for (std::size_t i = 1; i < labels.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) ASSERT_NE(labels[i].Text, labels[j].Text) << where;
        ASSERT_GE(labels[i].Left, labels[i - 1].Left + labels[i - 1].Width) << where;
      }
      ASSERT_GE(labels.front().Left, 0) << where;
      ASSERT_LE(labels.back().Left + labels.back().Width, bufferWidth - 2) << where;
    };
    const auto slots = static_cast<std::int64_t>(std::llround(c.window / c.resolution));
    // Growing: every refresh of about 50 ms shows 0 .. now.
    const std::int64_t grow = std::max<std::int64_t>(1, std::llround(0.05 / c.resolution));
    for (std::int64_t end = 1; end <= slots; end += grow) check(0, end);
    // Moving on: the window starts anywhere, not on a whole label step.
    for (std::int64_t start = 1; start < 4 * slots; start += 1 + start / 3) check(start, start + slots);
  }
}

}  // namespace
