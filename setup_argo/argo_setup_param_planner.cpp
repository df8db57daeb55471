/*
 * Turns one edited setup field, picked by an integer tag, and its new value into the list of
 * register writes to send. Temperatures go through ToCelsius and temperature differences through
 * DeltaToKelvin, both using the dialog's Fahrenheit flag. The TEdits snapshot supplies what a
 * write depends on: the other alarm thresholds, the ambient range ends, the post-processing choice
 * and whether the model has an alarm hysteresis. An unknown tag, or a field with nothing to write,
 * yields an empty list.
 */
#include "setup_argo/argo_setup_param_planner.h"

#include "drivers/sentinel_utils.h"
#include "setup_argo/shown_unit.h"

namespace {

using W = ArgoSetupWrite;

// The ambient input range keeps at least this span.
constexpr float kAmbientSpanK = 10.0f;

// Emissivity and transmission are sent within 0.1..1.1.
float LimitFactor(double value) {
  // The upper test has a small margin, so 1.10005 passes unchanged; 1.5 becomes 1.1 and 0.05
  // becomes 0.1.
  if (value > 1.1001) return 1.1f;
  if (value < 0.1) return 0.1f;
  return static_cast<float>(value);
}

}  // namespace

ArgoSetupWrites ArgoSetupParamPlanner::Plan(int tag, double value, const TEdits& e) {
  const bool f = e.fahrenheit;
  switch (tag) {
    case 1:
      return {W::Of(W::Emissivity, LimitFactor(value))};
    case 2:
      return {W::Of(W::Transmission, LimitFactor(value))};
    case 3: {
      ArgoSetupWrites writes{W::Of(W::Alarm1, ToCelsius(f, value))};
      // Raising alarm 1 above the current alarm 2 moves alarm 2 along. For example, with alarm 2
      // at 300 and a value of 320, both are written as 320. The comparison is made in dialog
      // units, before conversion.
      if (e.alarm2 < value) writes.push_back(W::Of(W::Alarm2, ToCelsius(f, value)));
      return writes;
    }
    case 4: {
      ArgoSetupWrites writes{W::Of(W::Alarm2, ToCelsius(f, value))};
      // Lowering alarm 2 below alarm 1 drags alarm 1 down to the same value.
      if (e.alarm1 > value) writes.push_back(W::Of(W::Alarm1, ToCelsius(f, value)));
      return writes;
    }
    case 5:
      return {W::Of(W::Alarm3, ToCelsius(f, value))};
    case 6:
      return {W::Of(W::Alarm4, ToCelsius(f, value))};
    case 7:
      return {W::Of(W::AmbientValue, ToCelsius(f, value))};
    case 8: {
      const float high = ToCelsius(f, e.ambHigh);
      float low = ToCelsius(f, value);
      // Keeps the low end at least 10 K under the high end, compared in Celsius. For example, with
      // a high of 50 °C and a low of 45 °C, the low is sent as 40 °C.
      if (low + kAmbientSpanK > high) low = high - kAmbientSpanK;
      return {W::Of(W::F3Temp1, low)};
    }
    case 9: {
      const float low = ToCelsius(f, e.ambLow);
      float high = ToCelsius(f, value);
      // Mirror of the low end: with a low of 30 °C and a high of 35 °C, the high is sent as 40 °C.
      if (low + kAmbientSpanK > high) high = low + kAmbientSpanK;
      return {W::Of(W::F3Temp2, high)};
    }
    case 10:
      return {W::Of(W::AverageTime, static_cast<float>(value))};
    case 11:
      // The same field means peak or valley hold time depending on post-processing item 2 or 3;
      // any other item writes nothing.
      if (e.postProcItem == 2) return {W::Of(W::PeakHoldTime, static_cast<float>(value))};
      if (e.postProcItem == 3) return {W::Of(W::ValleyHoldTime, static_cast<float>(value))};
      return {};
    case 12:
      return {W::Of(W::AdvancedHoldThreshold, ToCelsius(f, value))};
    case 13:
      return {W::Of(W::AdvancedHoldHysteresis, DeltaToKelvin(f, value))};
    case 14:
      return {W::Of(W::TweakOffset, DeltaToKelvin(f, value))};
    case 15:
      return {W::Of(W::TweakGain, static_cast<float>(value))};
    case 16:
      // Values above 0.5 send 1, anything else sends 0.
      return {W::Of(W::TemperatureUnit, value > 0.5 ? 1.0f : 0.0f)};
    case 17:
      // A model without an alarm hysteresis has no such register.
      if (!e.alarmHysteresis) return {};
      return {W::Of(W::AlarmHysteresis, DeltaToKelvin(f, value))};
    default:
      return {};
  }
}
