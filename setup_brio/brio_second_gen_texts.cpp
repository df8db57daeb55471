/*
 * Computes the captions the second-generation setup pages show: the supply-voltage caption of a
 * material-table row, the service hint with a rounded voltage, and the output slope. The slope can
 * come from two spans or from four field texts. The whole-number variant parses through NumberText
 * and the decimal variant through BrioFieldCodec, and both pass their differences to SlopeCaption.
 * SlopeCaption divides, formats, and gives nothing when the result would not be a finite number.
 */
#include "setup_brio/brio_second_gen_texts.h"

#include <cmath>

#include "platform/number_text.h"
#include "setup_brio/brio_field_codec.h"

QString BrioSecondGenTexts::MaterialRowCaption(int powerItem, int row) {
  // Example: power item 0, row 3 gives 6 + 3 = "Vcc=9V"; any other power item, row 3 gives 11 + 3
  // = "Vcc=14V".
  const int base = powerItem == 0 ? 6 : 11;
  return NumberText::Format(QStringLiteral("Vcc=%dV"), {base + row});
}

std::optional<QString> BrioSecondGenTexts::SlopeCaption(const QString& format, double outputSpan,
                                                        double temperatureSpan, const QString& unit) {
  // Checking the span before dividing keeps a zero or NaN temperature span from producing an
  // infinite or NaN caption.
  if (temperatureSpan == 0.0 || !std::isfinite(temperatureSpan)) return std::nullopt;
  const double slope = outputSpan / temperatureSpan;
  // A finite span can still overflow, for example a huge output span over a tiny temperature span.
  if (!std::isfinite(slope)) return std::nullopt;
  return NumberText::Format(format, {slope, unit});
}

std::optional<QString> BrioSecondGenTexts::SlopeCaptionFromFields(const QString& format, const QString& tMin,
                                                                  const QString& tMax, const QString& outMin,
                                                                  const QString& outMax,
                                                                  const QString& unit) {
  int t0 = 0;
  int t1 = 0;
  int o0 = 0;
  int o1 = 0;
  if (!NumberText::TryStrToInt(tMin, t0) || !NumberText::TryStrToInt(tMax, t1) ||
      !NumberText::TryStrToInt(outMin, o0) || !NumberText::TryStrToInt(outMax, o1)) {
    return std::nullopt;
  }
  // The differences are taken in double, so extreme ints cannot overflow. Example: tMin 0, tMax
  // 100, outMin 0, outMax 5000 gives slope 50.
  return SlopeCaption(format, static_cast<double>(o1) - o0, static_cast<double>(t1) - t0, unit);
}

std::optional<QString> BrioSecondGenTexts::SlopeCaptionFromNumberFields(
    const QString& format, const QString& tMin, const QString& tMax, const QString& outMin,
    const QString& outMax, const QString& unit) {
  const auto t0 = BrioFieldCodec::ParseNumber(tMin), t1 = BrioFieldCodec::ParseNumber(tMax);
  const auto o0 = BrioFieldCodec::ParseNumber(outMin), o1 = BrioFieldCodec::ParseNumber(outMax);
  // One unparsable text of the four is enough to give nothing.
  if (!t0 || !t1 || !o0 || !o1) return std::nullopt;
  return SlopeCaption(format, *o1 - *o0, *t1 - *t0, unit);
}

QString BrioSecondGenTexts::VoltageForServiceHint(const QString& format, double volts) {
  // The value is passed as long long so that an integer conversion such as %d in the format gets
  // an integer.
  return NumberText::Format(format, {static_cast<long long>(NumberText::Round(volts))});
}
