/*
 * Tests the chart widget TDiagram and its scroll bar TDiagramScrollBar through real Qt widgets,
 * events and pictures. A fixture builds a 400 x 300 chart with one red graph and a ten-second ramp
 * of samples. Its tests click child buttons found by object name and check the window, scale modes
 * and reports. Other tests read the chart's back buffer to check child geometry, clipping of
 * curves and time labels, clipboard output, render counting and logging of a throwing value
 * transform. The scroll bar tests compare grabbed pictures with a plain QScrollBar and count style
 * drawings and repaint requests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/logger.h"
#include "ui/diagram.h"
#include "ui/diagram_painter.h"
#include "ui/diagram_scroll_bar.h"

namespace {

// A chart of 400 x 300 pixels with one shown graph and a ramp of data.
struct ChartFixture : ::testing::Test {
  // Rebuilt by gtest for each test, so every test starts from the same ramp and window.
  TDiagram chart;
  void SetUp() override {
    chart.resize(400, 300);
    chart.SetResolution(0.01);
    chart.SetYRangeMin(-10);
    chart.SetYRangeMax(110);
    chart.SetMaxData(100000);
    chart.Reset(smLocal, 0, 10);
    TGraphProperties g;
    g.ShowDiagram = true;
    g.RangeDiagram = true;
    g.PenWidth = 2;
    g.Color = 0x000000FF;  // red
    chart.SetGraph(0, g);
    // 1001 samples, i = 0..1000 at 0.01 s apart, cover 0..10 s; the values repeat 0..99, so they
    // stay inside the -10..110 band set below.
    for (int i = 0; i <= 1000; ++i) {
      const float v = static_cast<float>(i % 100);
      chart.AddValues(std::span<const float>(&v, 1), i * 0.01);
    }
    chart.SetYMin(-10);
    chart.SetYMax(110);
    chart.SetXMax(10);
  }
  template <class T>
  T* Child(const char* name) {
    // On a missing name this records a non-fatal failure and returns nullptr, so a caller that
    // must go on asserts again, as the layout test does.
    T* w = chart.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
};

TEST_F(ChartFixture, ControlsArePlacedByTheLayoutTable) {
  // B is one button's side; the other controls are laid out from it and the chart's size.
  const int W = 400, H = 300, B = TDiagram::ButtonSize;
  struct Case {
    const char* name;
    QRect rect;
  };
  // The X scroll bar leaves 4B at the right for three zoom buttons and the corner hold button. The
  // Y scroll bar starts below the two scale buttons at 2B and ends at H - 4B, where YZoomIn
  // begins. The paint box is one pixel short of the button column and row.
  const Case cases[] = {
      {"PaintBox", {0, 0, W - B - 1, H - B - 1}}, {"XScrollBar", {0, H - B, W - 4 * B, B}},
      {"XZoomIn", {W - 4 * B, H - B, B, B}},      {"XZoomOut", {W - 3 * B, H - B, B, B}},
      {"XZoomFull", {W - 2 * B, H - B, B, B}},    {"YScaleGlobal", {W - B, 0, B, B}},
      {"YScaleLocal", {W - B, B, B, B}},          {"YScrollBar", {W - B, 2 * B, B, H - 6 * B}},
      {"YZoomIn", {W - B, H - 4 * B, B, B}},      {"YZoomOut", {W - B, H - 3 * B, B, B}},
      {"YZoomFull", {W - B, H - 2 * B, B, B}},    {"HoldContinue", {W - B, H - B, B, B}},
  };
  (void)chart.BackBuffer();
  for (const Case& k : cases) {
    QWidget* w = Child<QWidget>(k.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), k.rect) << k.name;
  }
  // The back buffer matches the paint box: 400 - B - 1 by 300 - B - 1.
  EXPECT_EQ(chart.BackBuffer().size(), QSize(W - B - 1, H - B - 1));
}

// The picture of a chart whose window grows at the start of a measurement
// (a sample every 20 ms): no time label reaches the right edge of the plot
// area, beside the buttons.
TEST(DiagramWidget, TimeLabelsOfAGrowingWindowKeepClearOfTheButtons) {
  // Three widths put the right edge of the plot at different places against the label positions.
  for (const int width : {360, 640, 1000}) {
    TDiagram chart;
    chart.resize(width, 300);
    chart.SetResolution(0.02);
    chart.SetYRangeMin(-10);
    chart.SetYRangeMax(110);
    chart.Reset(smLocal, 0, 10);
    TGraphProperties g;
    g.ShowDiagram = true;
    g.RangeDiagram = true;
    g.Color = 0x000000FF;
    chart.SetGraph(0, g);
    chart.SetYMin(-10);
    chart.SetYMax(110);
    const QRgb background = TDiagramPainter::ToQColor(chart.Color()).rgb();
    // The window is set to slots 0..i after each sample, so it grows by one slot per step; i == 0
    // is skipped, as that window would have no width.
    for (int i = 0; i <= 500; ++i) {
      const float v = static_cast<float>(i % 100);
      chart.AddValues(std::span<const float>(&v, 1), i * 0.02);
      if (i == 0) continue;
      chart.SetXWindow(0, i);
      const QImage& image = chart.BackBuffer();
      // The layout is asked with the same widths the painter used, so B0 and TextHeight are those
      // of the picture just drawn.
      const TDiagramPainter::TLayout lay =
          TDiagramPainter::Layout(chart, image.width(), chart.width(), chart.height());
      // Setting TS_GRAB saves two pictures per width for inspection; it changes nothing the test
      // checks.
      if (qEnvironmentVariableIsSet("TS_GRAB") && (i == 8 || i == 75))
        chart.grab().save(qEnvironmentVariable("TS_GRAB") +
                          QStringLiteral("/growing-%1-%2.png").arg(width).arg(i));
      // Scans the label rows just below the axis line B0, clamped to the image height, in the last
      // three columns; each pixel must be the chart's background colour.
      for (int y = lay.B0 + 1; y < std::min(lay.B0 + 2 + lay.TextHeight, image.height()); ++y)
        for (int x = image.width() - 3; x < image.width(); ++x)
          ASSERT_EQ(image.pixel(x, y), background)
              << "width " << width << ", slots 0.." << i << ", at " << x << "," << y;
    }
  }
}

// The curves stay inside the plot area (L..R, T..B0) whatever the zoom:
// outside it, where the axis texts are, the picture is the very picture of
// the chart without curves, for a table of value and time zooms, a scrolled
// window, negative values, a unit conversion, pens up to one too wide for
// the fast drawing, and a window following live data (moved pictures).
// Inside, the curves are drawn, and no axis text reaches in there.
TEST(DiagramWidget, CurvesStayInsideThePlotAreaAtEveryZoom) {
  struct Case {
    const char* name;
    double yMin, yMax;  // shown value band (stored unit)
    double xMin, xMax;  // shown window, seconds
    int pen;
    bool fahrenheit;
    bool live;  // the window follows new samples
  };
  const Case cases[] = {
      {"value axis zoomed in", 40, 60, 0, 30, 1, false, false},
      {"value axis zoomed far in", 49.6, 50.1, 0, 30, 2, false, false},
      {"value axis zoomed out", -900, 900, 0, 30, 2, false, false},
      {"value axis zoomed out, Fahrenheit", -1000, 1000, 0, 30, 1, true, false},
      {"time axis zoomed in, one point per slot", 40, 60, 4.5, 5.5, 3, false, false},
      {"scrolled to negative values", -60, -40, 6, 8.5, 2, false, false},
      {"band wholly below the values", 200, 260, 0, 30, 2, false, false},
      {"band wholly above the values", -300, -200, 0, 30, 2, false, false},
      {"Fahrenheit", 40, 60, 0, 30, 2, true, false},
      {"pen wider than the fast drawing", 40, 60, 0, 30, TDiagramPainter::kMaxDrawnPen + 2, false, false},
      {"value axis zoomed deep, widest pen", 49.99, 50, 0, 30, 20, false, false},
      {"following live data", 40, 60, 0, 10, 2, false, true},
      {"following live data, Fahrenheit, pen 3", 45, 55, 0, 10, 3, true, true},
  };
  // The same colour value the fixture marks as red; ToQColor turns it into the pixel value the
  // curves are drawn with.
  constexpr std::uint32_t kRed = 0x000000FF;
  constexpr double kRes = 0.01;
  // A sine of amplitude 100 around 50 gives values from -50 to 150, with a period of about 942
  // slots, or 9.4 s.
  auto value = [](std::int64_t i) { return static_cast<float>(50.0 + 100.0 * std::sin(i / 150.0)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same chart twice: with its curve shown and without.
    TDiagram charts[2];
    for (int k = 0; k < 2; ++k) {
      TDiagram& chart = charts[k];
      chart.resize(400, 300);
      chart.SetResolution(kRes);
      chart.SetYRangeMin(-1000);
      chart.SetYRangeMax(1000);
      chart.SetMaxData(100000);
      chart.Reset(smManual, 0, 10);
      TGraphProperties g;
      g.ShowDiagram = k == 0;
      g.PenWidth = static_cast<std::uint8_t>(c.pen);
      g.Color = kRed;
      chart.SetGraph(0, g);
      if (c.fahrenheit) chart.OnProcessDiagramPaint = [](double v) { return v * 1.8 + 32.0; };
      chart.SetYMin(c.yMin);
      chart.SetYMax(c.yMax);
    }
    // 30 s at 0.01 s per slot gives 3000 slots.
    const std::int64_t slots = static_cast<std::int64_t>(30 / kRes);
    std::int64_t fed = 0;
    // Feeds slots up to and including until; fed is shared across calls, so each call continues
    // where the last stopped, and both charts get every sample at time fed * kRes.
    auto feed = [&](std::int64_t until) {
      for (; fed <= until; ++fed) {
        const float v = value(fed);
        for (TDiagram& chart : charts) chart.AddValues(std::span<const float>(&v, 1), fed * kRes);
      }
    };
    auto check = [&](const char* when) {
      const QImage shown = charts[0].BackBuffer();
      const QImage& bare = charts[1].BackBuffer();
      ASSERT_EQ(shown.size(), bare.size());
      const TDiagramPainter::TLayout lay =
          TDiagramPainter::Layout(charts[0], shown.width(), charts[0].width(), charts[0].height());
      // The checks below rely on the layout having a plot area for curves.
      ASSERT_TRUE(lay.Curves());
      if (qEnvironmentVariableIsSet("TS_GRAB"))
        shown.save(qEnvironmentVariable("TS_GRAB") + QStringLiteral("/clip-%1%2.png")
                                                         .arg(QString::fromLatin1(c.name).replace(' ', '-'))
                                                         .arg(QString::fromLatin1(when)));
      int outside = 0, inside = 0;
      QPoint first(-1, -1);
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
          // The plot area is inclusive on all four sides: L..R and T..B0.
          const bool in = x >= lay.L && x <= lay.R && y >= lay.T && y <= lay.B0;
          if (in) {
            inside += shown.pixel(x, y) == TDiagramPainter::ToQColor(kRed).rgb();
          } else if (shown.pixel(x, y) != bare.pixel(x, y)) {
            // Only the first stray pixel is kept, for the failure message; outside counts them
            // all.
            if (outside++ == 0) first = QPoint(x, y);
          }
        }
      EXPECT_EQ(outside, 0) << when << ": first at " << first.x() << "," << first.y() << " (plot " << lay.L
                            << ".." << lay.R << " x " << lay.T << ".." << lay.B0 << ")";
      // No axis text reaches into the plot: without curves it shows only
      // the background, the dotted grid and the zero line (a whole black
      // row) above the time ticks.
      const QRgb background = bare.pixel(lay.R + 1, lay.T);
      const QRgb grid = TDiagramPainter::ToQColor(charts[1].GridColor()).rgb();
      int intruding = 0;
      // Stops three rows above B0 to leave out the time ticks; a wholly black row is the zero line
      // and is skipped.
      for (int y = lay.T; y < lay.B0 - 3; ++y) {
        bool blackRow = true;
        for (int x = lay.L; x <= lay.R && blackRow; ++x) blackRow = bare.pixel(x, y) == qRgb(0, 0, 0);
        if (blackRow) continue;
        // Starts at L + 1 to leave out the axis column at L.
        for (int x = lay.L + 1; x <= lay.R; ++x)
          if (bare.pixel(x, y) != background && bare.pixel(x, y) != grid && intruding++ == 0)
            ADD_FAILURE() << when << ": a text reaches into the plot at " << x << "," << y;
      }
      // The values span -50..150, so a band wholly above 150 or below -50 has no curve inside it.
      const bool bandMissesTheValues = c.yMin > 150 || c.yMax < -50;
      if (bandMissesTheValues)
        EXPECT_EQ(inside, 0) << when;
      else
        EXPECT_GT(inside, 0) << when;
    };
    // A fixed window: feed all 3000 slots, convert the seconds to slots, check once.
    if (!c.live) {
      feed(slots);
      for (TDiagram& chart : charts)
        chart.SetXWindow(std::llround(c.xMin / kRes), std::llround(c.xMax / kRes));
      check("");
      continue;
    }
    // A window of xMax - xMin seconds following the newest sample, drawn
    // after every few samples.
    const std::int64_t width = std::llround((c.xMax - c.xMin) / kRes);
    feed(width);
    for (TDiagram& chart : charts) chart.SetXWindow(0, width);
    check("-start");
    for (int frame = 0; frame < 60; ++frame) {
      // 7 to 11 new slots per frame, so the step between pictures varies.
      feed(fed + 7 + frame % 5);
      // The window ends at the newest slot, fed - 1, at a constant width, which is the case where
      // the chart may move its previous picture.
      for (TDiagram& chart : charts) chart.SetXWindow(fed - 1 - width, fed - 1);
      check(frame % 20 == 0 ? "-moved" : "");
      // Stops at the first failure instead of repeating it for each later frame.
      if (HasFatalFailure() || HasFailure()) break;
    }
    // Proves the moved-picture path ran at least once, so the live case did check moved pictures.
    EXPECT_GT(charts[0].ScrollCount(), 0u);
  }
}

TEST_F(ChartFixture, ZoomButtonsWorkTheWindowAndReportIt) {
  int reports = 0;
  // Counts the reports; each must come from the chart itself.
  chart.OnXRange = [&](QObject* sender, double, double) {
    EXPECT_EQ(sender, &chart);
    ++reports;
  };
  const auto width = chart.WindowWidth();
  Child<QPushButton>("XZoomIn")->click();
  // Zoom in takes a quarter off each side with integer division: a width of 1000 becomes 1000 - 2
  // * 250 = 500.
  EXPECT_EQ(chart.WindowWidth(), width - 2 * (width / 4));
  EXPECT_EQ(chart.XScaleMode(), smManual);
  Child<QPushButton>("XZoomFull")->click();
  EXPECT_EQ(chart.WindowStart(), chart.XRangeMin());
  EXPECT_EQ(chart.WindowEnd(), chart.XRangeMax());
  // One report per button click: zoom in and zoom full.
  EXPECT_EQ(reports, 2);
  chart.SetYMin(0);
  chart.SetYMax(100);
  // On the 0..100 band zoom in also takes a quarter off each end, giving 25..75; full zoom goes
  // back to the value range -10..110.
  Child<QPushButton>("YZoomIn")->click();
  EXPECT_EQ(chart.YMin(), 25);
  EXPECT_EQ(chart.YMax(), 75);
  Child<QPushButton>("YZoomFull")->click();
  EXPECT_EQ(chart.YMin(), -10);
  EXPECT_EQ(chart.YMax(), 110);
}

TEST_F(ChartFixture, HoldButtonAndScaleButtonsFollowTheModes) {
  chart.SetHintHold(QStringLiteral("Hold"));
  chart.SetHintContinue(QStringLiteral("Continue"));
  auto* hold = Child<QPushButton>("HoldContinue");
  // "H" and the hold hint while running; after a click the chart is in manual mode and shows "C"
  // with the continue hint.
  EXPECT_EQ(hold->text(), QStringLiteral("H"));
  EXPECT_EQ(hold->toolTip(), QStringLiteral("Hold"));
  hold->click();
  EXPECT_EQ(chart.XScaleMode(), smManual);
  EXPECT_EQ(hold->text(), QStringLiteral("C"));
  EXPECT_EQ(hold->toolTip(), QStringLiteral("Continue"));
  chart.SetXScaleMode(smGlobal);
  chart.SetHintHold(QStringLiteral("Hold!"));
  // In global mode a new hold hint leaves the tooltip empty.
  EXPECT_TRUE(hold->toolTip().isEmpty());
  chart.SetEnableContinue(false);
  EXPECT_FALSE(hold->isEnabled());

  auto* g = Child<QToolButton>("YScaleGlobal");
  auto* l = Child<QToolButton>("YScaleLocal");
  // The two scale buttons act as exclusive checks; a manual Y mode clears both.
  g->click();
  EXPECT_EQ(chart.YScaleMode(), smGlobal);
  EXPECT_TRUE(g->isChecked());
  EXPECT_FALSE(l->isChecked());
  l->click();
  EXPECT_EQ(chart.YScaleMode(), smLocal);
  EXPECT_FALSE(g->isChecked());
  EXPECT_TRUE(l->isChecked());
  chart.SetYScaleMode(smManual);
  EXPECT_FALSE(g->isChecked());
  EXPECT_FALSE(l->isChecked());
}

TEST_F(ChartFixture, MovingTheScrollBarMovesTheWindow) {
  chart.SetXWindow(0, 200);
  auto* bar = Child<QScrollBar>("XScrollBar");
  // The page step equals the window width in slots, and the maximum is the range end minus that
  // width, so the slider can reach the last window.
  EXPECT_EQ(bar->pageStep(), 200);
  EXPECT_EQ(bar->maximum(), chart.XRangeMax() - 200);
  // Moving the bar moves a window of the same width, 300..500, and leaves the chart in manual
  // mode.
  bar->setValue(300);
  EXPECT_EQ(chart.WindowStart(), 300);
  EXPECT_EQ(chart.WindowEnd(), 500);
  EXPECT_EQ(chart.XScaleMode(), smManual);

  chart.SetYScaleMode(smGlobal);
  auto* ybar = Child<QScrollBar>("YScrollBar");
  chart.SetYMin(0);
  chart.SetYMax(60);
  chart.UpdateScrollBars();
  // At the bar's minimum the band's top reaches the range maximum, 110.
  ybar->setValue(ybar->minimum());
  EXPECT_NEAR(chart.YMax(), 110, 1e-9);
  EXPECT_EQ(chart.YScaleMode(), smManual);
}

TEST_F(ChartFixture, CopyToClipboardGivesThePictureOfTheChart) {
  QGuiApplication::clipboard()->clear();
  chart.CopyToClipboard();
  const QImage image = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), chart.BackBuffer().size());
  // axes in black and the curve in red are on it
  bool black = false, red = false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // Black comes from the axes, pure red from the graph colour.
      black = black || (qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0);
      red = red || (qRed(p) == 255 && qGreen(p) == 0 && qBlue(p) == 0);
    }
  EXPECT_TRUE(black);
  EXPECT_TRUE(red);
}

TEST_F(ChartFixture, ATooLowChartShowsOnlyItsBackgroundAndMessage) {
  chart.SetColor(0x00FFFFFF);
  // At 30 pixels high the whole picture is the white background set above.
  chart.resize(400, 30);
  const QImage plain = chart.BackBuffer();
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) ASSERT_EQ(plain.pixel(x, y), qRgb(255, 255, 255));
  chart.resize(400, 300);
  chart.SetDiaMessage(QStringLiteral("MEASUREMENT STOPPED !"));
  const QImage withMessage = chart.BackBuffer();
  bool grey = false;
  for (int y = 0; y < withMessage.height() && !grey; ++y)
    for (int x = 0; x < withMessage.width(); ++x)
      if (withMessage.pixel(x, y) == qRgb(0xE0, 0xE0, 0xE0)) grey = true;
  EXPECT_TRUE(grey);
}

TEST_F(ChartFixture, ManyChangesCostOneDrawing) {
  (void)chart.BackBuffer();
  const auto before = chart.RenderCount();
  // 2000 setter calls cause no drawing; the next BackBuffer call draws once.
  for (int i = 0; i < 1000; ++i) {
    chart.SetYMin(-i * 0.01);
    chart.SetXMax(5 + i * 0.001);
  }
  EXPECT_EQ(chart.RenderCount(), before);
  (void)chart.BackBuffer();
  EXPECT_EQ(chart.RenderCount(), before + 1);
}

// A value transform that throws ends a drawing without ending the program;
// the failure is logged once while it lasts, and again after a good drawing.
TEST_F(ChartFixture, AFailingValueTransformIsLoggedOnceWhileItFails) {
  // Collects log records while it exists.
  Logger::Capture log;
  bool fail = true;
  chart.OnProcessDiagramPaint = [&fail](double v) {
    if (fail) throw std::runtime_error("no unit");
    return v;
  };
  auto failures = [&log] {
    int n = 0;
    // Counts only records naming the thrown text.
    for (const Logger::Record& r : log.Records()) n += r.text.contains(QStringLiteral("no unit")) ? 1 : 0;
    return n;
  };
  // Three failing drawings in a row give one log record; after a good drawing, the next failure is
  // logged again, giving two.
  for (int i = 0; i < 3; ++i) {
    chart.SetYMin(-10 - i);
    (void)chart.BackBuffer();
  }
  EXPECT_EQ(failures(), 1);
  fail = false;
  chart.SetYMin(-20);
  (void)chart.BackBuffer();
  fail = true;
  chart.SetYMin(-21);
  (void)chart.BackBuffer();
  EXPECT_EQ(failures(), 2);
}

TEST_F(ChartFixture, PlotAreaMouseReachesTheChartsEvents) {
  int downs = 0;
  chart.OnMouseDown = [&](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    EXPECT_EQ(s, &chart);
    EXPECT_EQ(b, Qt::LeftButton);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);
    ++downs;
  };
  QWidget* box = Child<QWidget>("PaintBox");
  // A press at (20, 30) in the paint box reaches OnMouseDown with the same coordinates and the
  // chart as sender.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 30), box->mapToGlobal(QPointF(20, 30)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &press);
  EXPECT_EQ(downs, 1);
}

// How many pixels of two pictures differ, and by how much at most.
std::pair<int, int> Difference(const QImage& a, const QImage& b) {
  // Per pixel, the largest channel difference; returns how many pixels differ and the largest
  // difference. Both images must be the same size, which callers assert first.
  int differing = 0, worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max(
          {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      differing += d > 0;
      worst = std::max(worst, d);
    }
  return {differing, worst};
}

// The bar put together from the style's pictures of its parts looks like a
// plain scroll bar at every slider place (within the rounding of drawing the
// slider over the groove, a few pixels at its ends).
TEST(DiagramScrollBar, LooksLikeAPlainScrollBar) {
  struct Case {
    Qt::Orientation orientation;
    int value, page;
  };
  const Case cases[] = {{Qt::Horizontal, 0, 100},    {Qt::Horizontal, 500, 100}, {Qt::Horizontal, 1000, 100},
                        {Qt::Horizontal, 300, 1000}, {Qt::Vertical, 0, 50},      {Qt::Vertical, 700, 300},
                        {Qt::Vertical, 1000, 10}};
  for (const Case& k : cases) {
    QScrollBar plain(k.orientation);
    TDiagramScrollBar composed(k.orientation, nullptr);
    for (QScrollBar* bar : {&plain, static_cast<QScrollBar*>(&composed)}) {
      bar->resize(k.orientation == Qt::Horizontal ? QSize(400, 18) : QSize(18, 300));
      bar->setRange(0, 1000);
      bar->setPageStep(k.page);
      // Each bar starts at a value other than the case's, so setValue below is a real move of the
      // slider.
      bar->setValue(k.value == 500 ? 0 : 500);
    }
    (void)composed.grab();  // the parts are drawn here, the slider moved below
    composed.setValue(k.value);
    plain.setValue(k.value);
    const QImage a = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage b = composed.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(a.size(), b.size());
    const auto [differing, worst] = Difference(a, b);
    // Allows up to 36 differing pixels, up to 24 levels off in any channel.
    EXPECT_LE(differing, 2 * 18) << k.value << " " << k.page;
    EXPECT_LE(worst, 24) << k.value << " " << k.page;
  }
}

// Sliders of new lengths are put together from one the style drew, and
// still look like those of a plain scroll bar.
TEST(DiagramScrollBar, SlidersOfEveryLengthLookLikeAPlainScrollBars) {
  for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
    QScrollBar plain(orientation);
    TDiagramScrollBar composed(orientation, nullptr);
    for (QScrollBar* bar : {&plain, static_cast<QScrollBar*>(&composed)}) {
      bar->resize(orientation == Qt::Horizontal ? QSize(600, 18) : QSize(18, 500));
      bar->setRange(0, 1000);
      bar->setValue(300);
    }
    int pages = 0;
    // 37 page lengths from 60 to 1394; the maximum grows with the page, so both slider length and
    // place change each time.
    for (int page = 60; page <= 1400; page += 37, ++pages) {
      for (QScrollBar* bar : {&plain, static_cast<QScrollBar*>(&composed)}) {
        bar->setPageStep(page);
        bar->setMaximum(1000 + page / 3);
      }
      const QImage a = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
      const QImage b = composed.grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(a.size(), b.size());
      const auto [differing, worst] = Difference(a, b);
      EXPECT_LE(differing, 2 * 18) << orientation << " page " << page;
      EXPECT_LE(worst, 24) << orientation << " page " << page;
    }
    // Fewer style drawings than half the lengths: most sliders are put together from ones already
    // drawn.
    EXPECT_LT(composed.StyleDrawings(), pages / 2) << orientation;
  }
}

TEST(DiagramScrollBar, IsDrawnAgainOnlyWhenTheSliderMovesOnScreen) {
  TDiagramScrollBar bar(Qt::Horizontal, nullptr);
  bar.resize(400, 18);
  // A range of 10 million with a page of 1 million over 400 pixels puts well over ten thousand
  // units in each pixel.
  bar.setRange(0, 10'000'000);
  bar.setPageStep(1'000'000);
  bar.setValue(5'000'000);
  const int before = bar.RepaintRequests();
  // Steps of 1 to 100 units do not move the slider by a pixel, so no repaint is asked for.
  for (int k = 1; k <= 100; ++k) bar.setValue(5'000'000 + k);  // far below one pixel
  EXPECT_EQ(bar.RepaintRequests(), before);
  // A million units moves the slider on screen: one repaint.
  bar.setValue(6'000'000);
  EXPECT_EQ(bar.RepaintRequests(), before + 1);
  bar.setMaximum(10'000'010);  // the slider keeps its pixels
  EXPECT_EQ(bar.RepaintRequests(), before + 1);
  bar.setValue(bar.maximum());  // the end is reached: the arrow changes
  EXPECT_EQ(bar.RepaintRequests(), before + 2);
}

}  // namespace
