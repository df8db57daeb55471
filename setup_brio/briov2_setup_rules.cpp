/*
 * Works out, from the dialog's control values, which Briov2 setup groups are shown, enabled or
 * resized, and makes the small byte edits of the close-up handlers. DecodeStates reads list items
 * and marks from SetupValues by control name and reuses HoldLayout and AlarmRows, so a decode and
 * the single handlers follow the same rules. Tick normalises the burst chain and derives enable
 * states from one snapshot of the controls. Every function is static and pure, with no shared
 * state.
 */
#include "setup_brio/briov2_setup_rules.h"

#include <cstdint>

namespace {

using R = TBriov2SetupRules;

// Post processing group heights: the list alone, with the hold time row,
// with the advanced hold rows.
constexpr int kHoldHeightOff = 42, kHoldHeightTime = 73, kHoldHeightAdvanced = 137;

}  // namespace

// When the material table is on and the IN mode is external emissivity, the emissivity field is
// disabled and its hint is MaterialTable, because the material table is tested before External.
TBriov2SetupRules::TDecodeStates TBriov2SetupRules::DecodeStates(const SetupValues& values,
                                                                 bool materialTable) {
  TDecodeStates s;
  s.AvgSmartEnabled = values.Index(QStringLiteral("cbAvgMode")) == 1;

  s.HintMemosVisible = materialTable;
  s.AlarmControlsEnabled = !materialTable;

  const int inMode = values.Index(QStringLiteral("cbInMode"));
  s.InAlarmGroupVisible = inMode == kInAlarm;
  s.InEmissivityGroupVisible = inMode == kInExtEmissivity;
  s.InAmbientGroupVisible = inMode == kInExtAmbient;
  s.InPercentVisible = inMode == kInPercent;
  // With the IN alarm mode, the percent group shows only while cbIndicationAtAlarm is marked, and
  // it then sits inside the alarm group rather than on the page.
  if (s.InAlarmGroupVisible) {
    s.InPercentInAlarmGroup = values.Mark(QStringLiteral("cbIndicationAtAlarm"));
    s.InPercentVisible = s.InPercentInAlarmGroup;
  }

  s.EmissivityEnabled = !materialTable && inMode != kInExtEmissivity;
  s.EmissivityHint = s.EmissivityEnabled ? TEmissivityHint::Range
                     : materialTable     ? TEmissivityHint::MaterialTable
                                         : TEmissivityHint::External;
  s.AmbientSourceEnabled = inMode != kInExtAmbient;
  s.InAlarmDiffVisible = AlarmRows(values.Index(QStringLiteral("cbInAlarmSource"))).DiffVisible;

  const int outMode = values.Index(QStringLiteral("cbOutMode"));
  s.OnlineMaintenanceVisible = outMode == kOutOnlineMaintenance;
  s.OutBurstVisible = outMode == kOutBurst;
  s.OutAlarmVisible = outMode == kOutAlarm;
  s.OutMillivoltVisible = outMode == kOutMillivolt;
  // Only one OUT item can be selected, so at most one host applies; any other item leaves the
  // target row where it was.
  s.OutAlarmHost = s.OnlineMaintenanceVisible ? TOutAlarmHost::OnlineMaintenance
                   : s.OutAlarmVisible        ? TOutAlarmHost::AlarmGroup
                                              : TOutAlarmHost::Unchanged;
  s.OutAlarmDiffVisible = AlarmRows(values.Index(QStringLiteral("cbOutAlarmSource"))).DiffVisible;

  // An unknown hold item, such as -1 for no selection, gives no visibility and height 0, which
  // means both are left as they were.
  const THoldLayout hold = HoldLayout(values.Index(QStringLiteral("cbHoldMode")));
  s.HoldTimeVisible = hold.HoldTimeVisible;
  s.PostProcessingHeight = hold.Height;
  s.LedAlarmDiffVisible = AlarmRows(values.Index(QStringLiteral("cbBlueLEDalarmSource"))).DiffVisible;
  return s;
}

// Off sets only the height and leaves the hold time row's visibility unset. Peak and valley show
// the row. The advanced modes hide it and use the tallest group.
TBriov2SetupRules::THoldLayout TBriov2SetupRules::HoldLayout(int holdMode) {
  THoldLayout l;
  switch (holdMode) {
    case kHoldOff:
      l.Height = kHoldHeightOff;
      break;
    case kHoldPeak:
    case kHoldValley:
      l.HoldTimeVisible = true;
      l.Height = kHoldHeightTime;
      break;
    case kHoldAdvPeak:
    case kHoldAdvValley:
      l.HoldTimeVisible = false;
      l.Height = kHoldHeightAdvanced;
      break;
    default:
      break;
  }
  return l;
}

TBriov2SetupRules::TInCoupling TBriov2SetupRules::InOutCoupling(int outMode, int inMode) {
  // A communication output forces the IN pin to the communication input and locks the IN list. Any
  // other output passes inMode through with the list enabled.
  if (outMode == kOutCommunication) return {kInCommunication, false};
  return {inMode, true};
}

TBriov2SetupRules::TTickResult TBriov2SetupRules::Tick(const TTickInput& in) {
  TTickResult r;
  r.Burst = in.Burst;
  if (r.Burst[0] == 0) r.Burst[0] = 1;
  // Channels 2 to 7: a "<none>" ends the chain there.
  for (int n = 1; n < kBurstChannels - 1; ++n)
    if (r.Burst[n] == 0)
      for (int later = n + 1; later < kBurstChannels; ++later) r.Burst[later] = 0;
  r.HoldTimeEnabled = in.HoldMode == kHoldPeak || in.HoldMode == kHoldValley;
  r.ThresholdEnabled = in.HoldMode == kHoldAdvPeak || in.HoldMode == kHoldAdvValley;
  r.FixedAmbientEnabled = in.AmbientSource == kAmbFixed && in.AmbientSourceLabelEnabled;
  r.FailsafeEnabled = in.Failsafe;
  // This uses the millivolt group's visibility from before this tick, not r.OutMillivoltVisible,
  // so the failsafe group follows the OUT mode one tick late.
  r.FailsafeVisible = in.Failsafe && in.MillivoltGroupVisible;
  r.OutBurstVisible = in.OutMode == kOutBurst;
  r.OutAlarmVisible = in.OutMode == kOutAlarm;
  r.OutMillivoltVisible = in.OutMode == kOutMillivolt;
  return r;
}

TBriov2SetupRules::TAlarmRows TBriov2SetupRules::AlarmRows(int sourceItem) {
  TAlarmRows rows;
  // Items 0 and 1 give the target row and items 2 and 3 the head row. No selection (-1) shows
  // neither row but still shows the difference box. Items 4 and above show nothing.
  rows.TargetVisible = sourceItem == 0 || sourceItem == 1;
  rows.HeadVisible = sourceItem == 2 || sourceItem == 3;
  // The decode's rule: the difference mode for items below 2 (also none).
  rows.DiffVisible = sourceItem < 2;
  return rows;
}

TBriov2SetupRules::TLedGroups TBriov2SetupRules::LedGroups(int ledMode) {
  TLedGroups g;
  g.AlarmVisible = ledMode == kLedAlarm;
  g.AimingVisible = ledMode == kLedAiming;
  g.SelfDiagnosticVisible = ledMode == kLedSelfDiagnostic;
  g.PercentVisible = ledMode == kLedPercent;
  return g;
}

int TBriov2SetupRules::MaterialTableRule(bool materialTable, int inMode) {
  return materialTable && inMode == kInExtEmissivity ? kInExtAmbient : inMode;
}

int TBriov2SetupRules::InputOffRule(int outMode, bool supportsInputOff, int inMode) {
  return outMode == kOutMillivolt && supportsInputOff && inMode == kInCommunication ? kInNotUsed : inMode;
}

TBriov2SetupRules::TSourceBytes TBriov2SetupRules::EmissivitySourceCloseUp(TSourceBytes bytes) {
  // ~0x13 clears bits 0, 1 and 4; 0xCF clears bits 4-5 before 0x20 sets them to 2. For example,
  // 0xFF and 0xFF become 0xEC and 0xEF.
  bytes.Byte40 = static_cast<std::uint8_t>(bytes.Byte40 & ~0x13);
  bytes.Byte41 = static_cast<std::uint8_t>((bytes.Byte41 & 0xCF) | 0x20);
  return bytes;
}

std::uint8_t TBriov2SetupRules::HoldModeCloseUp(std::uint8_t byte40) {
  if ((byte40 & 0x10) == 0) return byte40;
  // For example, 0x1F masks to 0x0C and gains bit 1, giving 0x0E.
  return static_cast<std::uint8_t>((byte40 & 0xEC) | 0x02);
}

// The range is inclusive, so 11 slots (21 to 31) are Celsius-only.
bool TBriov2SetupRules::IsCelsiusOnlySlot(int slot) { return slot >= 21 && slot <= 31; }
