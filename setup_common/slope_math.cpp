/*
 * Holds the output slope editor's arithmetic, with no widget state: the output range of each mode,
 * the line through the two points, that line's texts, the axis bounds, the pixel mapping and the
 * grid and snap steps. Every function works only on its arguments. Texts calls Line and passes the
 * resulting TLine back to the caller along with the texts. In TLayout, XScale and YScale sit under
 * both directions of the mapping: ToPointF and ToPixel go from values to pixels, and TemperatureAt
 * and OutputAt go back, so the two directions agree.
 */
#include "setup_common/slope_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"

namespace {

QString Fixed(double value, int decimals) {
  return NumberText::FloatToStrF(value, NumberText::FloatFormat::Fixed, 15, decimals);
}

QString FormatCelsius(bool fahrenheit, double celsius) {
  QString s;
  SentinelUtils::FormatTemperature(fahrenheit, false, s, static_cast<float>(celsius));
  return s;
}

}  // namespace

SlopeMath::TOutputRange SlopeMath::OutputRange(int mode) {
  TOutputRange r;
  // Only modes 2 and 3 count in milliamperes; every other code, unknown ones included, gets volt
  // units.
  const bool current = mode == 2 || mode == 3;
  r.unit = current ? QStringLiteral("mA") : QStringLiteral("V");
  r.smallUnit = current ? QStringLiteral("µA") : QStringLiteral("mV");
  // Negative codes and codes 4 and up are not analog; the default case keeps the struct's 0..10
  // range for them.
  r.analog = mode >= 0 && mode < 4;
  switch (mode) {
    case 1:
      r.high = 5.0;
      break;
    case 2:
      r.high = 20.0;
      break;
    case 3:
      r.low = 4.0;
      r.high = 20.0;
      break;
    default:
      break;
  }
  return r;
}

SlopeMath::TLine SlopeMath::Line(double loT, double loOut, double hiT, double hiOut) {
  TLine line;
  const double dT = hiT - loT;
  const double dOut = hiOut - loOut;
  // Equal temperatures would divide by zero here. Equal outputs give a slope of zero, and Texts
  // divides by the slope when it inverts the line.
  if (dT == 0.0 || dOut == 0.0) return line;
  const double slope = dOut / dT;
  // The offset is the output at temperature 0; for example (0, 0) and (1000, 10) give slope 0.01
  // and offset 0.
  const double offset = loOut - loT * slope;
  if (!std::isfinite(slope) || !std::isfinite(offset)) return line;
  line.slope = slope;
  line.offset = offset;
  line.valid = true;
  return line;
}

QString SlopeMath::TemperatureUnit(bool fahrenheit, bool percent) {
  if (percent) return QStringLiteral("%");
  QString s;
  SentinelUtils::UnitSuffix(fahrenheit, s);
  return s;
}

SlopeMath::TTexts SlopeMath::Texts(const TTextInput& in) {
  TTexts t;
  t.line = Line(in.loT, in.loOut, in.hiT, in.hiOut);
  const double slope = t.line.slope;
  const double offset = t.line.offset;
  const QString& unit = in.range.unit;
  // For example, with unitSlopeFromOne false, a slope of 0.01 is shown as 10.000 in the small unit
  // (slopeDecimals 3), followed by "/" and the temperature unit.
  const bool inUnits = in.range.unitSlopeFromOne && slope >= 1.0;
  t.slope = NumberText::FloatToStrF(inUnits ? slope : 1000.0 * slope, NumberText::FloatFormat::Fixed, 5,
                                    in.range.slopeDecimals) +
            (inUnits ? in.range.unit : in.range.smallUnit) + QStringLiteral("/") +
            TemperatureUnit(in.fahrenheit, in.percent);
  t.offset = Fixed(offset, 3) + unit;
  // The slope and offset texts above are still built for an invalid line, from the fallback 0.02
  // and 0.
  if (!t.line.valid) {
    t.limitsLo1 = t.limitsHi1 = t.limitsLo2 = t.limitsHi2 = QStringLiteral("---");
    return t;
  }
  // The int cast truncates the range end toward zero, so 4.0 gives "4".
  const auto rangeEnd = [&](double end) {
    return QString::number(static_cast<int>(end)) + unit + QStringLiteral(" = ");
  };
  // Inverts the line to find where the output reaches each end of the range; with slope 0.01,
  // offset 0 and a high end of 10, this is 1000.
  const double tempAtLow = (in.range.low - offset) / slope;
  const double tempAtHigh = (in.range.high - offset) / slope;
  if (in.percent) {
    const auto limit1 = [&](double percent) {
      return Fixed(percent, 1) + QStringLiteral(" % = ") + Fixed(percent * slope + offset, 2) + unit;
    };
    t.limitsLo1 = limit1(in.tempMin);
    t.limitsHi1 = limit1(in.tempMax);
    t.limitsLo2 = rangeEnd(in.range.low) + Fixed(tempAtLow, 1) + QStringLiteral(" %");
    t.limitsHi2 = rangeEnd(in.range.high) + Fixed(tempAtHigh, 1) + QStringLiteral(" %");
    return t;
  }
  // tempMin and tempMax are in Celsius, but the line works in the display unit, so each limit is
  // converted before the line is applied.
  const auto limit1 = [&](double celsius) {
    const double display = SentinelUtils::CelsiusToUnit(in.fahrenheit, static_cast<float>(celsius));
    return FormatCelsius(in.fahrenheit, celsius) + QStringLiteral(" = ") +
           Fixed(display * slope + offset, 2) + unit;
  };
  // tempAtLow and tempAtHigh are in the display unit, and FormatCelsius takes Celsius, so they are
  // converted back.
  const auto limit2 = [&](double end, double displayTemp) {
    return rangeEnd(end) + FormatCelsius(in.fahrenheit, SentinelUtils::UnitToCelsius(
                                                            in.fahrenheit, static_cast<float>(displayTemp)));
  };
  t.limitsLo1 = limit1(in.tempMin);
  t.limitsHi1 = limit1(in.tempMax);
  t.limitsLo2 = limit2(in.range.low, tempAtLow);
  t.limitsHi2 = limit2(in.range.high, tempAtHigh);
  return t;
}

SlopeMath::TAxis SlopeMath::TemperatureAxis(double lowLimit, double highLimit) {
  TAxis a;
  if (!std::isfinite(lowLimit) || !std::isfinite(highLimit)) return a;
  if (highLimit < lowLimit) std::swap(lowLimit, highLimit);
  // For example, limits -40 and 900 give an axis from -40 to 910.
  a.start = std::floor(lowLimit / 10.0) * 10.0;
  a.end = std::ceil(highLimit / 10.0) * 10.0 + 10.0;
  return a;
}

SlopeMath::TAxis SlopeMath::OutputAxis(const TOutputRange& range) {
  TAxis a{range.low, range.high};
  // The negated test also replaces a NaN end.
  if (!(a.end > a.start)) a.end = a.start + 1.0;
  return a;
}

// max(1, …) keeps the scale nonzero when the pixel extent collapses.
double SlopeMath::TLayout::XScale() const { return std::max(1, x1 - x0) / temperature.Span(); }

// The scale is negative because pixel rows grow downward while output grows upward.
double SlopeMath::TLayout::YScale() const { return -std::max(1, y0 - y1) / output.Span(); }

QPointF SlopeMath::TLayout::ToPointF(double t, double v) const {
  return {x0 + (t - temperature.start) * XScale(), y0 + (v - output.start) * YScale()};
}

QPoint SlopeMath::TLayout::ToPixel(double t, double v) const {
  const auto px = [](double value) {
    // The value is clamped before the int cast so that far-off points, such as line ends, stay
    // representable.
    return static_cast<int>(std::clamp<std::int64_t>(NumberText::Round(value), -100000, 100000));
  };
  return {px((t - temperature.start) * XScale()) + x0, px((v - output.start) * YScale()) + y0};
}

double SlopeMath::TLayout::TemperatureAt(int x) const { return (x - x0) / XScale() + temperature.start; }

double SlopeMath::TLayout::OutputAt(int y) const { return (y - y0) / YScale() + output.start; }

double SlopeMath::OutputGridStep(int labels, double span) {
  // A label count of zero or less acts as raw 100, which gives step 2. A span of 10 with 20 labels
  // gives 0.5.
  const double raw = labels > 0 ? span / labels : 100.0;
  if (raw <= 0.5) return 0.5;
  if (raw <= 1.0) return 1.0;
  return 2.0;
}

double SlopeMath::TemperatureGridStep(int labels, double span) {
  const double raw = labels > 0 ? span / labels : 100.0;
  // For example, a span of 950 with 10 labels gives raw 95, so the step is 100.
  for (const double step : {5.0, 10.0, 20.0, 50.0, 100.0, 200.0}) {
    if (step >= raw) return step;
  }
  return 500.0;
}

bool SlopeMath::Hit(QPoint point, QPoint cursor) {
  // The test is strict, so the hit box is 7 by 7 pixels around the point.
  return std::abs(point.x() - cursor.x()) < 4 && std::abs(point.y() - cursor.y()) < 4;
}

double SlopeMath::SnapTemperature(double t, int raster) {
  if (raster <= 0) return t;
  // With raster 5, 23 gives 4.6, which rounds to 5, so the result is 25.
  return static_cast<double>(NumberText::Round(t / raster)) * raster;
}

double SlopeMath::SnapOutput(double v, int raster) {
  if (raster <= 0) return v;
  // The raster counts tenths: raster 2 snaps to 0.2, so 3.27 gives 16.35, which rounds to 16, for
  // a result of 3.2.
  return static_cast<double>(NumberText::Round(v / raster * 10.0)) * raster * 0.1;
}
