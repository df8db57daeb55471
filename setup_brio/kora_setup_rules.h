#pragma once

#include <array>
#include <optional>

#include "setup_brio/brio_in_mode_delegate.h"
#include "setup_brio/briov2_setup_rules.h"
#include "setup_common/setup_values.h"

// The Kora setup dialog's rules that need no widgets: which groups and
// controls a decode shows, enables and moves, the control states, the
// change timer's tick. What the Kora dialog shares with the Briov2 one (the
// alarm rows by source, the status-LED groups, the post-processing layout,
// the burst chain, the hold list's close-up) is TBriov2SetupRules'.
class TKoraSetupRules {
 public:
  using Shared = TBriov2SetupRules;

  // Items of the IN mode list (cbInMode).
  static constexpr int kInValidHigh = 0, kInValidLow = 1, kInHoldRising = 2, kInHoldFalling = 3,
                       kInCommunication = 4, kInAlarm = 5, kInPercent = 6;
  // Items of the OUT mode list (cbOutMode) and the mA output mode list (cbMAmode).
  static constexpr int kOutCommunication = 0, kOutBurst = 1;
  static constexpr int kMaOutput = 0, kMaAlarm = 1;
  static constexpr int kBurstChannels = Shared::kBurstChannels;
  static constexpr int kUnitSlots = Shared::kUnitSlots;

  // What a decode decides besides the fields' values (`values` are the
  // decoded controls).
  struct TDecodeStates {
    bool AvgSmartEnabled = false;  // eAvgSmartHysterese, its label and unit
    // IN page.
    bool InAlarmGroupVisible = false;
    bool InPercentVisible = false;
    // The percent group sits in the IN alarm group (below the indication
    // box) instead of on the page.
    bool InPercentInAlarmGroup = false;
    bool AmbientSourceEnabled = true;  // lblAmbSource, cbAmb_Src, lblFixAmb, eFixAmb, TempLbl1
    bool InAlarmDiffVisible = true;
    // OUT and mA output pages.
    bool OutBurstVisible = false;
    bool OutMilliampereVisible = false;
    bool OutAlarmVisible = false;
    // The OUT alarm target row moves into the alarm group.
    bool OutAlarmRowIntoAlarmGroup = false;
    bool OutAlarmDiffVisible = true;
    // Post processing.
    Shared::THoldLayout Hold;
    bool LedAlarmDiffVisible = true;
  };
  static TDecodeStates DecodeStates(const SetupValues& values);

  // UpdateControlStates: the status-LED groups and the mA page's groups.
  struct TControlStates {
    Shared::TLedGroups Led;
    bool MilliampereVisible = false;  // gbOut_mASettings
    bool AlarmVisible = false;        // gbOut_AlarmSettings
  };
  static TControlStates ControlStates(int ledMode, int maMode);

  // The change timer's tick.
  struct TTickInput {
    std::array<int, kBurstChannels> Burst{};
    int HoldMode = -1;
    int AmbientSource = -1;
    bool AmbientSourceLabelEnabled = true;
    bool Failsafe = false;
    bool MilliampereGroupVisible = false;  // before this tick
  };
  struct TTickResult {
    std::array<int, kBurstChannels> Burst{};  // the chain without gaps
    bool HoldTimeEnabled = false;             // lblHoldTime, lblHoldTimeRemark, eHTime
    bool ThresholdEnabled = false;            // eHSchwelle, eHHysterese and their labels
    bool FixedAmbientEnabled = false;         // lblFixAmb, eFixAmb
    bool FailsafeEnabled = false;             // gbFailsafe and every control in it
    bool FailsafeVisible = false;
  };
  static TTickResult Tick(const TTickInput& in);
  static constexpr int kFailsafeWidth = Shared::kFailsafeWidth, kFailsafeHeight = Shared::kFailsafeHeight;

  // The IN list's pin tags: "<IN>" for the input functions (0-4), "<OUT>"
  // for the alarm output and the percent output (5-6), a separator line
  // below the alarm output.
  static TBrioInModeMarks InModeMarks() { return {kInAlarm, kInPercent + 1, {}, {kInAlarm}}; }
};
