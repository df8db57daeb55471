#pragma once

#include <QString>
#include <optional>

// Captions the second-generation setup pages compute from their fields.
class BrioSecondGenTexts {
 public:
  static constexpr const char* kSlopeFormat = "Slope : %8.1f mV/%s";  // key "pmVslope"
  // The current output's slope in mA per degree (key "pmAslope").
  static constexpr const char* kMilliampereSlopeFormat = "Slope : %.3f mA/%s";
  static constexpr const char* kVoltageForServiceFormat =
      "At Vcc=%dV the unit works in analog mode.";  // key "lblVoltageForServiceHint"

  // The caption of material-table row `row` (0-9): "Vcc=%dV" with 6 + row
  // for power item 0 ("Uout 0 - 5V"), else 11 + row.
  static QString MaterialRowCaption(int powerItem, int row);

  // `format` (e.g. kSlopeFormat) with outputSpan / temperatureSpan and
  // `unit`. Nothing for a zero or non-finite span or slope: the caption then
  // stays as it was.
  static std::optional<QString> SlopeCaption(const QString& format, double outputSpan, double temperatureSpan,
                                             const QString& unit);
  // The slope caption from the four field texts (temperatures in the display
  // unit, outputs); nothing unless all four hold whole numbers and the span
  // is not zero.
  static std::optional<QString> SlopeCaptionFromFields(const QString& format, const QString& tMin,
                                                       const QString& tMax, const QString& outMin,
                                                       const QString& outMax, const QString& unit);

  // The same from four field texts read as numbers (either decimal
  // separator; outputs with decimals such as "4.0"); nothing unless all
  // four are numbers and the span is not zero.
  static std::optional<QString> SlopeCaptionFromNumberFields(const QString& format, const QString& tMin,
                                                             const QString& tMax, const QString& outMin,
                                                             const QString& outMax, const QString& unit);

  // `format` (e.g. kVoltageForServiceFormat) with the rounded voltage.
  static QString VoltageForServiceHint(const QString& format, double volts);
};
