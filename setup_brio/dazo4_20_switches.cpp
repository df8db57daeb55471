/*
 * Decodes the emissivity-switch byte the driver reads into a factor, then builds the two label
 * captions from that factor. Both captions go through Factor, so a failed read (-1) shows
 * NoReadingText in the switches caption and gives no mode caption at all.
 */
#include "setup_brio/dazo4_20_switches.h"

#include <algorithm>

#include "platform/number_text.h"
#include "setup_brio/brio_field_codec.h"

std::optional<double> Dazo4_20Switches::Factor(std::int8_t reading) {
  if (reading == -1) return std::nullopt;  // 0xFF: no BCD digits, the driver's failure
  const auto b = static_cast<std::uint8_t>(reading);
  // For example, 0x12 gives 2 * 10 + 1 * 100 = 120, a factor of 0.12; only results below 0.1 get 1
  // added.
  const int n = (b & 0x0F) * 10 + (b >> 4) * 100;
  double s = n / 1000.0;
  if (s < 0.1) s += 1.0;
  return s;
}

QString Dazo4_20Switches::SwitchesCaption(const QString& prefix, std::int8_t reading) {
  const std::optional<double> s = Factor(reading);
  return prefix + QLatin1Char(' ') + (s ? NumberText::FormatFixed(*s, 2) : NoReadingText());
}

std::optional<QString> Dazo4_20Switches::ModeCaption(std::int8_t reading, const QString& emissivityText,
                                                     bool switchesOn, const QString& onText,
                                                     const QString& offText) {
  const std::optional<double> s = Factor(reading);
  if (!s) return std::nullopt;
  const std::optional<double> parsed = BrioFieldCodec::ParseNumber(emissivityText);
  if (!parsed) return std::nullopt;
  const auto v = static_cast<float>(*parsed);  // the dialog reads it as a single
  if (!BrioFieldCodec::CheckRange(v, 0.1f, 1.101f)) return std::nullopt;
  if (switchesOn) {
    // Factor 0.95 with emissivity 0.5 shows 0.475, while factor 0.10 with emissivity 0.5 gives
    // 0.05, which is raised to 0.100.
    const double p = std::max(*s * static_cast<double>(v), 0.1);
    return onText + QStringLiteral(" ( ") + NumberText::FormatFixed(p, 3) + QLatin1Char(')');
  }
  return offText + QStringLiteral(" ( ") + NumberText::FormatFixed(v, 3) + QStringLiteral(" )");
}
