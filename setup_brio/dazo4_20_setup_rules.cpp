/*
 * Maps the dialog's list items and flags to control states through functions that keep no state,
 * so the dialog can call them in any order. Tick turns one snapshot of the controls into all its
 * enable, visibility and size answers, and on the way removes gaps from the burst channel chain.
 */
#include "setup_brio/dazo4_20_setup_rules.h"

#include "platform/number_text.h"

namespace {

constexpr const char* kUnitLabels[TDazo4_20SetupRules::kUnitSlots + 1] = {
    nullptr,    "TempLbl1", "TempLbl2", "TempLbl3",  "TempLbl4",  "TempLbl5", "TempLbl6",
    "TempLbl7", "TempLbl8", nullptr,    "TempLbl10", "TempLbl11", "TempLbl12"};
constexpr const char* kDazo4_20UnitCaptions[TDazo4_20SetupRules::kUnitSlots + 1] = {
    nullptr, "lblFixAmb", "lblAl_Object", "lblOutputTempMin", "lblOutputTempMax",
    nullptr, nullptr,     "lblThreshold", "lblHysterese",     nullptr,
    nullptr, nullptr,     "lblAl_Head"};

}  // namespace

TDazo4_20SetupRules::TPostProcessing TDazo4_20SetupRules::PostProcessing(int holdItem) {
  TPostProcessing p;
  switch (holdItem) {
    case kHoldPeak:
    case kHoldValley:
      p.HoldTimeVisible = true;
      p.Height = 73;
      break;
    case kHoldAdvPeak:
    case kHoldAdvValley:
      p.HoldTimeVisible = false;
      p.Height = 137;
      break;
    default:
      // Hold off and any unknown item leave HoldTimeVisible empty, so the row keeps its current
      // state, and the group gets the smallest height, 42.
      p.Height = 42;
      break;
  }
  return p;
}

TDazo4_20SetupRules::TTickResult TDazo4_20SetupRules::Tick(const TTickInput& in) {
  TTickResult r;
  r.Burst = in.Burst;
  // Channel 0 is never left at 0. Any of channels 1 to 3 that is 0 clears every later channel, so
  // {3, 0, 5, 2, 1} becomes {3, 0, 0, 0, 0}.
  if (r.Burst[0] == 0) r.Burst[0] = 1;
  for (int i = 1; i < kBurstChannels - 1; ++i)
    if (r.Burst[i] == 0)
      for (int j = i + 1; j < kBurstChannels; ++j) r.Burst[j] = 0;
  r.BurstVisible = in.OutMode == kOutBurst;
  const int h = in.HoldMode;
  r.HoldTimeEnabled = h == kHoldPeak || h == kHoldValley;
  r.ThresholdEnabled = h == kHoldAdvPeak || h == kHoldAdvValley;
  r.EmissivityEnabled = in.EmissivitySource == 0;
  r.FixedAmbientShown = in.AmbientSource == kAmbFixed;
  r.FailsafeEnabled = in.Failsafe;
  r.FailsafeSize = in.Failsafe ? QSize(300, 190) : QSize(137, 19);
  return r;
}

TDazo4_20SetupRules::TAlarmRows TDazo4_20SetupRules::AlarmRows(int sourceItem) {
  return {sourceItem == kAlarmTarget, sourceItem == kAlarmHead};
}

QSize TDazo4_20SetupRules::AlarmGroupSize(bool enabled) { return enabled ? QSize(250, 150) : QSize(73, 19); }

const char* TDazo4_20SetupRules::UnitLabelName(int pair) {
  // Index 0 of both tables is unused so that a pair indexes them directly; any pair outside 1..12
  // gives null.
  return pair >= 1 && pair <= kUnitSlots ? kUnitLabels[pair] : nullptr;
}

const char* TDazo4_20SetupRules::UnitCaptionName(int pair) {
  return pair >= 1 && pair <= kUnitSlots ? kDazo4_20UnitCaptions[pair] : nullptr;
}

QString TDazo4_20SetupRules::RangeHint(float low, float high) {
  // RangeHint(0, 500) gives "0.0..500.0°C"; the last literal is the degree sign followed by C.
  return NumberText::FormatFixed(low, 1) + QStringLiteral("..") + NumberText::FormatFixed(high, 1) +
         QStringLiteral("\u00B0C");
}
