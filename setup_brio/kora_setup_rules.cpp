/*
 * Turns the dialog's decoded control values into visibility and enable states for the Kora pages.
 * The IN, OUT and mA mode choices are decided here. Alarm rows, LED groups, the hold layout and
 * the change timer's tick come from TBriov2SetupRules, and Tick only maps the Kora fields onto its
 * input and back.
 */
#include "setup_brio/kora_setup_rules.h"

TKoraSetupRules::TDecodeStates TKoraSetupRules::DecodeStates(const SetupValues& values) {
  TDecodeStates s;
  s.AvgSmartEnabled = values.Index(QStringLiteral("cbAvgMode")) == 1;

  const int inMode = values.Index(QStringLiteral("cbInMode"));
  s.InAlarmGroupVisible = inMode == kInAlarm;
  s.InPercentVisible = inMode == kInPercent;
  // In IN alarm mode, the percent group is shown only when cbIndicationAtAlarm is marked, and then
  // it sits inside the alarm group. In percent mode it stays on the page.
  if (s.InAlarmGroupVisible) {
    s.InPercentInAlarmGroup = values.Mark(QStringLiteral("cbIndicationAtAlarm"));
    s.InPercentVisible = s.InPercentInAlarmGroup;
  }
  // The ambient source is offered unless the IN pin is the low-active
  // valid control.
  s.AmbientSourceEnabled = inMode != kInValidLow;
  s.InAlarmDiffVisible = Shared::AlarmRows(values.Index(QStringLiteral("cbInAlarmSource"))).DiffVisible;

  // Each mA mode shows one group: item 0 the mA output, item 1 the alarm output. ControlStates
  // below instead shows the alarm group for every mode other than kMaOutput.
  const int maMode = values.Index(QStringLiteral("cbMAmode"));
  s.OutBurstVisible = values.Index(QStringLiteral("cbOutMode")) == kOutBurst;
  s.OutMilliampereVisible = maMode == kMaOutput;
  s.OutAlarmVisible = maMode == kMaAlarm;
  s.OutAlarmRowIntoAlarmGroup = s.OutAlarmVisible;
  s.OutAlarmDiffVisible = Shared::AlarmRows(values.Index(QStringLiteral("cbOutAlarmSource"))).DiffVisible;

  s.Hold = Shared::HoldLayout(values.Index(QStringLiteral("cbHoldMode")));
  s.LedAlarmDiffVisible = Shared::AlarmRows(values.Index(QStringLiteral("cbBlueLEDalarmSource"))).DiffVisible;
  return s;
}

TKoraSetupRules::TControlStates TKoraSetupRules::ControlStates(int ledMode, int maMode) {
  TControlStates c;
  c.Led = Shared::LedGroups(ledMode);
  c.MilliampereVisible = maMode == kMaOutput;
  // The mA and alarm groups share one place, so exactly one of them is shown.
  c.AlarmVisible = !c.MilliampereVisible;
  return c;
}

TKoraSetupRules::TTickResult TKoraSetupRules::Tick(const TTickInput& in) {
  Shared::TTickInput shared;
  shared.Burst = in.Burst;
  shared.HoldMode = in.HoldMode;
  shared.AmbientSource = in.AmbientSource;
  shared.AmbientSourceLabelEnabled = in.AmbientSourceLabelEnabled;
  shared.Failsafe = in.Failsafe;
  // The fail-safe group stands beside the output group: the mA group here.
  shared.MillivoltGroupVisible = in.MilliampereGroupVisible;
  const Shared::TTickResult r = Shared::Tick(shared);
  TTickResult out;
  out.Burst = r.Burst;
  out.HoldTimeEnabled = r.HoldTimeEnabled;
  out.ThresholdEnabled = r.ThresholdEnabled;
  out.FixedAmbientEnabled = r.FixedAmbientEnabled;
  out.FailsafeEnabled = r.FailsafeEnabled;
  out.FailsafeVisible = r.FailsafeVisible;
  return out;
}
