// Where the output slope diagram puts the labels of its two points: inside
// the diagram, near their points, apart, and clear of every text of the
// axes wherever the points lie.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "platform/number_text.h"
#include "setup_common/slope_diagram.h"
#include "setup_common/slope_math.h"

namespace {

struct LabelCase {
  const char* name;
  double tempLow, tempHigh;
  int mode;
  const char* unit;
  double loT, loOut, hiT, hiOut;
};

// Gives `d` the axes and the points of `c`.
void SetCase(SlopeDiagram& d, const LabelCase& c) {
  d.SetAxes(c.tempLow, c.tempHigh, SlopeMath::OutputRange(c.mode), QString::fromUtf8(c.unit));
  d.SetPoints(c.loT, c.loOut, c.hiT, c.hiOut, SlopeMath::Line(c.loT, c.loOut, c.hiT, c.hiOut));
}

// How far `r` lies from `p`, in pixels (0 when it holds it).
double Distance(const QRect& r, QPoint p) {
  const int dx = std::max({r.left() - p.x(), 0, p.x() - r.right()});
  const int dy = std::max({r.top() - p.y(), 0, p.y() - r.bottom()});
  return std::hypot(dx, dy);
}

TEST(SlopeDiagramTest, PointLabelsKeepClearOfTheAxisTextsAndNearTheirPoints) {
  NumberText::SetDecimalSeparator(QChar('.'));
  const LabelCase cases[] = {
      {"low on the axis next to a temperature label", -30, 1000, 0, "\u00B0C", 0, 0, 500, 10},
      {"low in the corner of the axes", -30, 1000, 0, "\u00B0C", -30, 0, 1000, 10},
      {"high under the temperature unit, low under the output unit", -30, 1000, 0, "\u00B0C", -30, 10, 1000,
       0},
      {"both on the axis close together", -30, 1000, 0, "\u00B0C", 300, 0, 340, 0},
      {"both close together in the plot", -30, 1000, 0, "\u00B0C", 400, 5, 420, 5.2},
      {"4..20 mA in Fahrenheit", -22, 1832, 3, "\u00B0F", 32, 4, 662, 20},
      {"high at the top next to the output unit", -22, 1832, 3, "\u00B0F", 0, 4, 20, 20},
      {"low at the bottom right corner", 0, 500, 2, "\u00B0C", 500, 0, 0, 20},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    SlopeDiagram d;
    d.resize(250, 480);
    SetCase(d, c);
    const QRect low = d.PointLabelRect(SlopeDiagram::kLow);
    const QRect high = d.PointLabelRect(SlopeDiagram::kHigh);
    EXPECT_FALSE(low.intersects(high));
    for (int point : {SlopeDiagram::kLow, SlopeDiagram::kHigh}) {
      const QRect r = point == SlopeDiagram::kLow ? low : high;
      const std::string label = d.PointLabel(point).toStdString();
      EXPECT_TRUE(d.rect().contains(r)) << label;
      EXPECT_LE(Distance(r, d.PointPixel(point)), 30.0) << label;
      for (const SlopeDiagram::TLabel& text : d.AxisTexts())
        EXPECT_FALSE(r.intersects(text.rect)) << label << " over \"" << text.text.toStdString() << '"';
    }
  }
  NumberText::SetDecimalSeparator(QChar());
}

// The slope line and the points stay out of the axes' label bands and off
// the axis texts wherever the points lie: left of the output axis, below
// the temperature axis (but for the points' label places) and over every
// axis text, the picture is the very picture of the diagram without line
// and points. The line stays inside the plot (the axes' rectangle); only
// the square or arrows of a point inside it reach out above it or right of
// it. Inside, the line lies where it belongs, also where its ends lie far
// outside.
TEST(SlopeDiagramTest, LineAndPointsStayInsideThePlotAndOffTheAxisTexts) {
  struct Case : LabelCase {
    SlopeDiagram::PointState lowState;
  };
  using S = SlopeDiagram;
  const Case cases[] = {
      {"line below the axis start at the left end", -30, 1000, 0, "\u00B0C", 0, 0, 1000, 10, S::Idle},
      {"low point in the corner of the axes", -30, 1000, 0, "\u00B0C", -30, 0, 1000, 10, S::Idle},
      {"low point in the corner under the mouse", -30, 1000, 0, "\u00B0C", -30, 0, 1000, 10, S::UnderMouse},
      {"low point in the corner dragged", -30, 1000, 0, "\u00B0C", -30, 0, 1000, 10, S::Dragged},
      {"low point below the output range", -20, 500, 3, "\u00B0C", 0, 0, 500, 20, S::Idle},
      {"low point left of the temperature axis", -30, 1000, 0, "\u00B0C", -90, 2, 900, 10, S::Idle},
      {"high point past both axis ends", -30, 1000, 0, "\u00B0C", 0, 1, 1300, 12, S::Idle},
      {"steep line, ends far outside", -40, 1000, 0, "\u00B0C", 100, 0, 101, 10, S::Idle},
      {"falling line above the top at the left", -30, 1000, 0, "\u00B0C", 0, 10, 500, 0, S::Idle},
      {"falling line through the temperature unit", -30, 1000, 0, "\u00B0C", 0, 10, 1000, 0, S::Idle},
      {"4..20 mA in Fahrenheit", -22, 1832, 3, "\u00B0F", 32, 4, 662, 20, S::Idle},
  };
  const QColor kInk(255, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same diagram twice: with line and points, and without.
    SlopeDiagram d[2];
    for (SlopeDiagram& diagram : d) {
      diagram.resize(300, 260);
      diagram.SetColor(kInk);
      SetCase(diagram, c);
    }
    d[1].SetAnalog(false);
    // Shown, as in its dialog: a hidden widget is laid out again (which puts
    // the points back to idle) whenever it is grabbed.
    for (SlopeDiagram& diagram : d) diagram.show();
    if (c.lowState != S::Idle) {
      const QPointF at = d[0].PointPixel(S::kLow);
      QMouseEvent move(QEvent::MouseMove, at, d[0].mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QApplication::sendEvent(&d[0], &move);
      if (c.lowState == S::Dragged) {
        QMouseEvent press(QEvent::MouseButtonPress, at, d[0].mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&d[0], &press);
      }
      ASSERT_EQ(d[0].State(S::kLow), c.lowState);
    }
    const QImage shown = d[0].grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage bare = d[1].grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), bare.size());
    if (qEnvironmentVariableIsSet("TS_GRAB"))
      shown.save(qEnvironmentVariable("TS_GRAB") +
                 QStringLiteral("/slope-%1.png").arg(QString::fromLatin1(c.name).replace(' ', '-')));
    const SlopeMath::TLayout& L = d[0].Layout();
    const QRect plot(QPoint(L.x0, L.y1), QPoint(L.x1, L.y0));
    const QRect labels[] = {d[0].PointLabelRect(S::kLow), d[0].PointLabelRect(S::kHigh)};
    std::vector<QRect> texts;
    for (const SlopeDiagram::TLabel& text : d[0].AxisTexts()) texts.push_back(text.rect);
    int outside = 0, overTexts = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        if (shown.pixel(x, y) == bare.pixel(x, y)) continue;
        const QPoint p(x, y);
        if (std::any_of(texts.begin(), texts.end(), [&](const QRect& r) { return r.contains(p); })) {
          if (overTexts++ == 0) ADD_FAILURE() << "over an axis text at " << x << "," << y;
        } else if (!plot.contains(p) && !labels[0].contains(p) && !labels[1].contains(p)) {
          const bool band = x < L.x0 || y > L.y0;
          bool marker = false;
          for (int point : {S::kLow, S::kHigh}) {
            const QPoint c = d[0].PointPixel(point);
            marker = marker || (plot.contains(c) && std::abs(c.x() - x) <= 25 && std::abs(c.y() - y) <= 25);
          }
          if ((band || !marker) && outside++ == 0) ADD_FAILURE() << "outside the plot at " << x << "," << y;
        }
      }
    for (int point : {S::kLow, S::kHigh}) {
      const QRect& r = labels[point];
      EXPECT_TRUE(shown.rect().contains(r)) << d[0].PointLabel(point).toStdString();
      for (const QRect& text : texts)
        EXPECT_FALSE(r.intersects(text)) << d[0].PointLabel(point).toStdString();
    }
    // Along the line inside the plot, clear of the points and texts, a
    // pixel next to every place the line passes is mostly the line's colour.
    const SlopeMath::TLine line = SlopeMath::Line(c.loT, c.loOut, c.hiT, c.hiOut);
    auto pixelOf = [&](double t) {
      return QPointF(L.x0 + (t - L.temperature.start) * L.XScale(),
                     L.y0 + (t * line.slope + line.offset - L.output.start) * L.YScale());
    };
    const QPointF a = pixelOf(c.tempLow), b = pixelOf(c.tempHigh);
    const QRect clear = plot.adjusted(2, 2, -2, -2);
    // One place per column or per row, along the line's longer axis.
    const bool wide = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
    int checked = 0, missed = 0;
    for (int u = wide ? clear.left() : clear.top(); u <= (wide ? clear.right() : clear.bottom()); ++u) {
      const QPointF q = wide ? QPointF(u, a.y() + (u - a.x()) * (b.y() - a.y()) / (b.x() - a.x()))
                             : QPointF(a.x() + (u - a.y()) * (b.x() - a.x()) / (b.y() - a.y()), u);
      const QPoint p = q.toPoint();
      if (std::min(a.x(), b.x()) > q.x() || q.x() > std::max(a.x(), b.x())) continue;
      if (!clear.contains(p)) continue;
      bool nearOther = false;
      for (int point : {S::kLow, S::kHigh})
        nearOther = nearOther || (QPoint(p - d[0].PointPixel(point)).manhattanLength() <= 30);
      for (const QRect& r : texts) nearOther = nearOther || r.adjusted(-2, -2, 2, 2).contains(p);
      for (const QRect& r : labels) nearOther = nearOther || r.adjusted(-2, -2, 2, 2).contains(p);
      if (nearOther) continue;
      ++checked;
      bool inked = false;
      for (int dy = -1; dy <= 1 && !inked; ++dy)
        for (int dx = -1; dx <= 1 && !inked; ++dx) {
          const QRgb px = shown.pixel(p + QPoint(dx, dy));
          inked = qRed(px) > 200 && qGreen(px) < 140 && qBlue(px) < 140;
        }
      if (!inked && missed++ == 0) ADD_FAILURE() << "the line misses " << q.x() << "," << q.y();
    }
    EXPECT_GT(checked, 10);
  }
}

}  // namespace
