/*
 * Turns the pending change bits into an ordered list of device writes, plus the spin values that
 * follow from them. Temperatures are handled first, in the display unit; outputs follow, in
 * integer thousandths. The locals lo and hi carry the outputs through both output branches, so the
 * high branch sees any push from the low branch. Each branch writes the edited value; a pushed
 * partner is written next, except that both output branches emit the pair in a fixed order.
 */
#include "setup_common/slope_write_planner.h"

#include <algorithm>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"

namespace {

int Thousandths(double v) { return static_cast<int>(NumberText::Round(v * 1000.0)); }

}  // namespace

SlopeWritePlanner::TPlan SlopeWritePlanner::Plan(const TInput& in) {
  TPlan plan;
  plan.loTemp = in.loTemp;
  plan.hiTemp = in.hiTemp;
  plan.loOutput = in.loOutput;
  plan.hiOutput = in.hiOutput;
  // The gap is tempRaster / 10, so raster 5 gives 0.5; with no raster it is 0.01.
  const double dT = in.tempRaster > 0 ? in.tempRaster / 10.0 : 0.01;
  const int step = std::max(1, in.outputStep);
  // Tenths times 100 gives thousandths, so raster 2 gives 200; with no raster the gap is 10. It is
  // never smaller than the step.
  const int dA = std::max(in.outputRaster > 0 ? in.outputRaster * 100 : 10, step);  // thousandths
  // Rounds to the step: with step 5, 1233 gives 246.6, which rounds to 247, for 1235.
  const auto onStep = [step](int thousandths) {
    return step == 1 ? thousandths
                     : static_cast<int>(NumberText::Round(static_cast<double>(thousandths) / step)) * step;
  };
  const int outMin = Thousandths(in.outputMin);
  const int outMax = Thousandths(in.outputMax);

  // Both temperatures go to the device the same way, pushed or edited: in
  // degrees Celsius, or as the plain percentage in the percent mode.
  const auto temp = [&](Target target, double value) {
    TWrite w;
    w.target = target;
    w.temperature =
        in.percent ? value : SentinelUtils::UnitToCelsius(in.fahrenheit, static_cast<float>(value));
    plan.writes.push_back(w);
  };
  const auto output = [&](Target target, int thousandths) {
    TWrite w;
    w.target = target;
    w.output = thousandths;
    plan.writes.push_back(w);
  };

  if (in.pending & kLowTemp) {
    temp(Target::TempMin, plan.loTemp);
    if (plan.hiTemp < plan.loTemp) {
      // The pushed high stays at or below tempMax unless the low is already above it. With a low
      // of 905 and tempMax 900, the high becomes 905, equal to the low.
      plan.hiTemp = std::min(plan.loTemp + dT, std::max(in.tempMax, plan.loTemp));
      plan.pushed = true;
      temp(Target::TempMax, plan.hiTemp);
    }
  }
  if (in.pending & kHighTemp) {
    temp(Target::TempMax, plan.hiTemp);
    if (plan.loTemp > plan.hiTemp) {
      plan.loTemp = std::max(plan.hiTemp - dT, std::min(in.tempMin, plan.hiTemp));
      plan.pushed = true;
      temp(Target::TempMin, plan.loTemp);
    }
  }
  int lo = onStep(Thousandths(plan.loOutput));
  int hi = onStep(Thousandths(plan.hiOutput));
  if (in.pending & kLowOutput) {
    // max() keeps the clamp's bounds ordered even when the limits are inverted.
    lo = std::clamp(lo, outMin, std::max(outMin, outMax));
    if (hi <= lo) {
      hi = lo + dA;
      // For example, with outMax 10000, a low of 9950 and a gap of 100, the high would be 10050.
      // The pair instead becomes 9900 and 10000, and the edited low gives way.
      if (hi > outMax) {
        hi = outMax;
        lo = outMax - dA;
      }
      output(Target::OutputMin, lo);
      output(Target::OutputMax, hi);
      plan.pushed = true;
    } else {
      output(Target::OutputMin, lo);
    }
  }
  if (in.pending & kHighOutput) {
    hi = std::clamp(hi, outMin, std::max(outMin, outMax));
    if (lo >= hi) {
      // This mirrors the low-output case: near outMin the pair is laid against that end instead.
      lo = hi - dA;
      if (lo < outMin) {
        lo = outMin;
        hi = outMin + dA;
      }
      output(Target::OutputMax, hi);
      output(Target::OutputMin, lo);
      plan.pushed = true;
    } else {
      output(Target::OutputMax, hi);
    }
  }
  // The results are turned back into volts or milliamperes for the spin edits.
  plan.loOutput = lo / 1000.0;
  plan.hiOutput = hi / 1000.0;
  return plan;
}
