/*
 * Turns a change of one setup control, named by its Tag, into the device writes it needs, and
 * converts alarm values between the device's raw words and the unit shown to the user. Plan clamps
 * each value to its range. It converts shown temperatures to degrees C, and differences to kelvin,
 * unless the value is a percentage. It returns no writes for a choice out of range or for an
 * unknown Tag. The alarm value arrays and the alarm mode bits each share one device word; they are
 * rebuilt from the cache, so only the edited part changes.
 */
#include "setup_argo/ratio_setup_param_planner.h"

#include <algorithm>
#include <cmath>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "setup_argo/shown_unit.h"

namespace {

using W = ArgoSetupWrite;
using P = RatioSetupParamPlanner;

// The double is clamped before the narrowing cast; with the tau limits {-50, 99} used below, 120
// gives 99.0f.
float Clamped(double value, const P::TLimits& l) {
  return static_cast<float>(std::clamp(value, l.min, l.max));
}

// With mode 5, clearing bit 4 gives 1 and setting bit 8 gives 13.
std::uint8_t WithBit(std::uint8_t mode, std::uint8_t bit, bool set) {
  return static_cast<std::uint8_t>(set ? (mode | bit) : (mode & ~bit));
}

// The process source the dialog shows, where the cache's is unusable.
int ProcessSourceOf(const P::TEdits& e) { return e.processSource; }

}  // namespace

// Finds the slot in the alarm value array that a source uses. Items 0 to 3 are their own slot, and
// item 4 takes the process source's slot, so (4, 2) gives 2. Anything else has no slot, and Plan
// then writes nothing.
std::optional<int> RatioSetupParamPlanner::AlarmSlot(int sourceItem, int processSource) {
  if (sourceItem >= 0 && sourceItem <= 3) return sourceItem;
  if (sourceItem == 4 && processSource >= 0 && processSource <= 2) return processSource;
  return std::nullopt;
}

// Item 2, or item 4 while the process source is 2, holds percentages, which are written without
// unit conversion.
bool RatioSetupParamPlanner::PercentSource(int sourceItem, int processSource) {
  return sourceItem == 2 || (sourceItem == 4 && processSource == 2);
}

// Items 0 and 1, and item 4 with process source 0 or 1, use the cached measuring range. Item 2,
// and item 4 with source 2, use the tau limits. Item 3 has its own fixed range. Every other item
// gives no limits.
std::optional<P::TLimits> RatioSetupParamPlanner::AlarmLimits(int sourceItem, int processSource,
                                                              const TArgoConfig& cache) {
  const TLimits measuring{cache.MBRangeStart, cache.MBRangeEnd};
  const TLimits tau{-50.0, 99.0};
  switch (sourceItem) {
    case 0:
    case 1:
      return measuring;
    case 2:
      return tau;
    case 3:
      return TLimits{-20.0, 75.0};
    case 4:
      if (processSource == 0 || processSource == 1) return measuring;
      if (processSource == 2) return tau;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The raw word holds tenths offset by 100: raw 1250 gives 125.0 - 100 = 25.0. That value is shown
// as it is for a percentage, and converted from degrees C otherwise.
double RatioSetupParamPlanner::AlarmShown(std::uint16_t raw, bool percent, bool fahrenheit) {
  const double value = raw / 10.0 - 100.0;
  return percent ? value : SentinelUtils::CelsiusToUnit(fahrenheit, static_cast<float>(value));
}

std::optional<double> RatioSetupParamPlanner::ParseFloatTolerant(const QString& text) {
  return NumberText::ParseFloatTolerant(text);
}

std::optional<int> RatioSetupParamPlanner::ParseAddress(const QString& text) {
  const std::optional<double> value = ParseFloatTolerant(text);
  if (!value) return std::nullopt;
  // The value is truncated toward zero and then clamped: "12.7" gives 12 and "-3" gives 0; text
  // that does not parse gives nothing.
  return static_cast<int>(std::clamp(std::trunc(*value), 0.0, double(kMaxAddress)));
}

ArgoSetupWrites RatioSetupParamPlanner::ChoosePostProcessing(int item, const TArgoConfig& c) {
  return FPostProcessing.Choose(item, c.AverageTime, c.PeakHoldTime, c.ValleyHoldTime);
}

ArgoSetupWrites RatioSetupParamPlanner::Plan(int tag, double value, const TEdits& e, const TArgoConfig& c) {
  const bool f = e.fahrenheit;
  // Under attenuation the hold threshold and the differences are percentages.
  const bool percent = ProcessSourceOf(e) == 2;
  switch (tag) {
    case 1:
      return {W::Of(W::RatioEpsilon, Clamped(value, kEpsilon))};
    case 2:
      return {W::Of(W::RatioSlope, Clamped(value, kSlope))};
    case 19:
      return {W::Of(W::RatioEpsilon2, Clamped(value, kGain1C))};
    case 20:
      return {W::Of(W::RatioSlope2, Clamped(value, kGain2C))};
    case 21:
      return {W::Of(W::LimTau, Clamped(value, kLimTau))};
    case 5: {
      const int source = static_cast<int>(std::lround(value));
      // The value is rounded first, so 1.4 selects source 1 while 2.6 rounds to 3 and writes
      // nothing.
      if (source < 0 || source > 2) return {};
      ArgoSetupWrites writes{W::Of(W::ProcessSource, static_cast<float>(source))};
      // Attenuation has no advanced hold: the list falls back to "off".
      if (source == 2 && (e.postProcItem == ArgoSetupPostProcessing::AdvPeakHold ||
                          e.postProcItem == ArgoSetupPostProcessing::AdvValleyHold)) {
        const ArgoSetupWrites off = ChoosePostProcessing(ArgoSetupPostProcessing::Off, c);
        writes.insert(writes.end(), off.begin(), off.end());
      }
      return writes;
    }
    case 7:
    case 8: {
      // Tag 7 is output 0 and tag 8 is output 1; each uses its own alarm source from the edits.
      const int output = tag - 7;
      const int sourceItem = output == 0 ? e.alarmSource1 : e.alarmSource2;
      const std::optional<int> slot = AlarmSlot(sourceItem, e.processSource);
      const std::optional<TLimits> limits = AlarmLimits(sourceItem, e.processSource, c);
      if (!slot || !limits) return {};
      const bool percentValue = PercentSource(sourceItem, e.processSource);
      const double v = percentValue ? value : ToCelsius(f, value);
      // This is the inverse of AlarmShown: 25.0 becomes 25.0 * 10 + 1000 = 1250.
      const double raw = std::round(std::clamp(v, limits->min, limits->max) * 10.0 + 1000.0);
      // A value the 16-bit word cannot hold is not written.
      if (raw < 0.0 || raw > 65535.0) return {};
      // The cached array of this output is copied, only the slot changes, and the whole array is
      // written.
      TArgoAlarmValues values = c.AlarmValues[static_cast<std::size_t>(output)];
      values[*slot] = static_cast<std::uint16_t>(raw);
      return {W::OfAlarmValues(output, values)};
    }
    case 10:
      return {W::Of(W::AverageTime, static_cast<float>(std::clamp(value, 0.0, 999.9)))};
    case 11: {
      // A zero or negative hold time writes nothing. Otherwise the time goes to whichever hold the
      // list shows, and to no hold for any other item.
      if (value <= 0.0) return {};
      const float t = static_cast<float>(std::clamp(value, 0.1, 100.0));
      if (e.postProcItem == ArgoSetupPostProcessing::PeakHold) return {W::Of(W::PeakHoldTime, t)};
      if (e.postProcItem == ArgoSetupPostProcessing::ValleyHold) return {W::Of(W::ValleyHoldTime, t)};
      return {};
    }
    case 12:
      // The threshold is an absolute temperature (ToCelsius), while the hysteresis below is a
      // difference (DeltaToKelvin, with no offset).
      return {W::Of(W::AdvancedHoldThreshold, percent ? static_cast<float>(value) : ToCelsius(f, value))};
    case 13:
      return {W::Of(W::AdvancedHoldHysteresis, percent ? static_cast<float>(value) : DeltaToKelvin(f, value))};
    case 14:
    case 15: {
      const int item = static_cast<int>(std::lround(value));
      if (item < 0 || item > 1) return {};
      return {W::OfOutput(W::AlarmNormallyOpen, tag - 14, static_cast<float>(item))};
    }
    case 16:
      // Any value above 0.5 selects 1, the second radio item.
      return {W::Of(W::TemperatureUnit, value > 0.5 ? 1.0f : 0.0f)};
    case 22: {
      const double shown = std::clamp(value, 0.1, 3000.0);
      return {W::Of(W::SmartThreshold, percent ? static_cast<float>(shown) : DeltaToKelvin(f, shown))};
    }
    case 23: {
      const int source = static_cast<int>(std::lround(value));
      if (source < 0 || source > 7) return {};
      return {W::Of(W::VisualAlarmSource, static_cast<float>(source))};
    }
    case 24: {
      const int source = static_cast<int>(std::lround(value));
      if (source < 0 || source > 4) return {};
      return {W::Of(W::DisplayMainSource, static_cast<float>(source))};
    }
    case 25:
    case 29:
    case 30: {
      const int item = static_cast<int>(std::lround(value));
      if (item < 0 || item > 1) return {};
      const std::uint8_t bit = tag == 25 ? 1 : (tag == 29 ? 4 : 8);
      // The new mode is built on the cached mode, so the other bits are kept; tag 25 changes bit
      // 1, tag 29 bit 4 and tag 30 bit 8.
      return {W::Of(W::RatioAlarmMode, static_cast<float>(WithBit(c.RatioAlarmMode, bit, item == 1)))};
    }
    case 26:
      // Both alarm values are absolute temperatures, converted from the shown unit with no clamp.
      return {W::Of(W::Alarm1, ToCelsius(f, value))};
    case 27:
      return {W::Of(W::Alarm2, ToCelsius(f, value))};
    case 28:
      // The driver refuses a negative hysteresis (reported, nothing sent).
      return {W::Of(W::RatioAlarmHysteresis, DeltaToKelvin(f, value))};
    default:
      // 31 (the address, written by OK) and unknown Tags.
      return {};
  }
}
