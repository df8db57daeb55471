#include "setup_brio/brio_second_gen_steps.h"

#include "drivers/sentinel_utils.h"
#include "setup_brio/brio_field_codec.h"
#include "setup_brio/brio_setup_images.h"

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

void BrioSecondGenSteps::TakeSlopeBack(TBrioSetupContext& context, const TBrioSlopeHandOver& v, QString& tmin,
                                       QString& tmax) {
  context.SlopeRasters.T = v.TempRaster;
  context.SlopeRasters.O = v.OutputRaster;
  context.AdjustColor = v.DiagramColor;
  SentinelUtils::FormatTemperatureNoUnit(v.Fahrenheit, tmin, v.LoTemp);
  SentinelUtils::FormatTemperatureNoUnit(v.Fahrenheit, tmax, v.HiTemp);
}
