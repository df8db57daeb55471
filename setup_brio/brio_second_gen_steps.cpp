/*
 * Maps unit-label slot numbers to the name of the caption label each slot sits behind, and moves
 * slope-adjust data between a TBrioSetupContext, two temperature texts and a TBrioSlopeHandOver.
 * SlopeHandOver fills the hand-over from the context and parses the texts into Celsius.
 * TakeSlopeBack writes the rasters and colour back into the context and formats the returned
 * temperatures into the texts again.
 */
#include "setup_brio/brio_second_gen_steps.h"

#include "drivers/sentinel_utils.h"
#include "setup_brio/brio_field_codec.h"
#include "setup_brio/brio_setup_images.h"

namespace {

// The caption label each unit-label slot stands behind (slot 9 is empty;
// slots 21 to 30 have a unit label alone). The Kora models have no labels
// of slots 17, 18 and 31.
constexpr const char* kUnitCaptions[TBriov2SetupRules::kUnitSlots + 1] = {
    nullptr,
    "lblFixAmb",                  // 1
    "lblBlueLEDalarmTempTarget",  // 2
    "lblOutputTempMin",           // 3
    "lblOutputTempMax",           // 4
    "lblAmbFsTmin",               // 5
    "lblAmbFsTmax",               // 6
    "lblThreshold",               // 7
    "lblHysterese",               // 8
    nullptr,                      // 9
    "lblTargetFsTmin",            // 10
    "lblTargetFsTmax",            // 11
    "lblBlueLEDalarmTempHead",    // 12
    "lblOutAlarmTempTarget",      // 13
    "lblOutAlarmTempHead",        // 14
    "lblInAlarmTempTarget",       // 15
    "lblInAlarmTempHead",         // 16
    "lblAmbientAt0V",             // 17
    "lblAmbientAt10V",            // 18
    "lblAimingHysterese",         // 19
    "lblAvgSmartHysterese",       // 20
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,              // 21-30
    "lblPreAlarmDiff",    // 31
    "lblMVinPercentMin",  // 32
    "lblMVinPercentMax",  // 33
    "lblLED_PercentMin",  // 34
    "lblLED_PercentMax",  // 35
    "lblOffset",          // 36
};

}  // namespace

// Slots outside 1 to kUnitSlots give null without indexing the table. Slots inside it can give
// null too: slot 9 and slots 21 to 30.
const char* BrioSecondGenSteps::UnitCaptionName(int slot) {
  return slot < 1 || slot > TBriov2SetupRules::kUnitSlots ? nullptr : kUnitCaptions[slot];
}

// Text that does not parse becomes -1e9 before the unit conversion. TempMin and TempMax take the
// context's range, not the texts.
TBrioSlopeHandOver BrioSecondGenSteps::SlopeHandOver(const TBrioSetupContext& context, const QString& tmin,
                                                     const QString& tmax) {
  const auto temperature = [&context](const QString& text) {
    const double t = BrioFieldCodec::ParseNumber(text).value_or(-1e9);
    return SentinelUtils::UnitToCelsius(context.Fahrenheit, static_cast<float>(t));
  };
  TBrioSlopeHandOver v;
  v.TempMin = context.RangeLow;
  v.TempMax = context.RangeHigh;
  v.Fahrenheit = context.Fahrenheit;
  v.TempRaster = context.SlopeRasters.T;
  v.OutputRaster = context.SlopeRasters.O;
  v.DiagramColor = context.AdjustColor;
  v.LoTemp = temperature(tmin);
  v.HiTemp = temperature(tmax);
  return v;
}

// The texts are formatted with the hand-over's Fahrenheit flag, not the context's. The range
// values in `v` are not written back.
void BrioSecondGenSteps::TakeSlopeBack(TBrioSetupContext& context, const TBrioSlopeHandOver& v, QString& tmin,
                                       QString& tmax) {
  context.SlopeRasters.T = v.TempRaster;
  context.SlopeRasters.O = v.OutputRaster;
  context.AdjustColor = v.DiagramColor;
  SentinelUtils::FormatTemperatureNoUnit(v.Fahrenheit, tmin, v.LoTemp);
  SentinelUtils::FormatTemperatureNoUnit(v.Fahrenheit, tmax, v.HiTemp);
}
