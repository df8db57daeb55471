// Where the output slope diagram puts the labels of its two points: inside
// the diagram, near their points, apart, and clear of every text of the
// axes wherever the points lie.

#include <gtest/gtest.h>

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
    d.SetAxes(c.tempLow, c.tempHigh, SlopeMath::OutputRange(c.mode), QString::fromUtf8(c.unit));
    d.SetPoints(c.loT, c.loOut, c.hiT, c.hiOut, SlopeMath::Line(c.loT, c.loOut, c.hiT, c.hiOut));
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

}  // namespace
