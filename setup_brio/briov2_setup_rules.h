#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "setup_common/setup_values.h"

// The Briov2 setup dialog's rules that need no widgets: which groups and
// controls a decode shows, enables and moves, the IN/OUT coupling, the
// change timer's tick, the alarm rows by source, the status-LED groups, the
// material-table and input-off rules, the emissivity field, the byte edits
// of the close-up handlers (the captions made from numbers are
// BrioSecondGenTexts'). The dialog reads its controls into SetupValues (by control
// name), asks these functions, and applies the answers to the widgets.
class TBriov2SetupRules {
 public:
  // Items of the IN mode list (cbInMode).
  static constexpr int kInExtEmissivity = 0, kInExtAmbient = 1, kInValidHigh = 2, kInValidLow = 3,
                       kInHoldRising = 4, kInHoldFalling = 5, kInCommunication = 6, kInAlarm = 7,
                       kInPercent = 8, kInNotUsed = 9;
  // Items of the OUT mode list (cbOutMode).
  static constexpr int kOutMillivolt = 0, kOutAlarm = 1, kOutOnlineMaintenance = 2, kOutCommunication = 3,
                       kOutBurst = 4, kOutTCK = 5;
  // Items of the status-LED mode list (cbBlueLEDMode).
  static constexpr int kLedOff = 0, kLedAlarm = 1, kLedAiming = 2, kLedSelfDiagnostic = 3, kLedPercent = 4;
  // Items of the hold mode list (cbHoldMode).
  static constexpr int kHoldOff = 0, kHoldPeak = 1, kHoldValley = 2, kHoldAdvPeak = 3, kHoldAdvValley = 4;
  // Items of the ambient source list (cbAmb_Src).
  static constexpr int kAmbHead = 0, kAmbFixed = 1;
  static constexpr int kBurstChannels = 8;

  // Where the OUT alarm target row (label, edit, difference box, unit
  // label) and the green-port hint stand after a decode.
  enum class TOutAlarmHost { Unchanged, OnlineMaintenance, AlarmGroup };
  // Which text the emissivity field's hint shows.
  enum class TEmissivityHint { Range, MaterialTable, External };

  // What a decode decides besides the fields' values. `values` are the
  // decoded controls; `materialTable` is the material-table box as it stood
  // before the decode set it (the decode reads it before it sets it).
  struct TDecodeStates {
    bool AvgSmartEnabled = false;  // eAvgSmartHysterese, its label and unit
    // Material table: hint memos shown, IN/OUT alarm controls and the
    // emissivity label enabled; the IN alarm group ends below the memo.
    bool HintMemosVisible = false;
    bool AlarmControlsEnabled = true;
    // IN page groups.
    bool InAlarmGroupVisible = false;
    bool InEmissivityGroupVisible = false;
    bool InAmbientGroupVisible = false;
    bool InPercentVisible = false;
    // The percent group sits in the IN alarm group (below the indication box)
    // instead of on the page.
    bool InPercentInAlarmGroup = false;
    bool EmissivityEnabled = true;
    TEmissivityHint EmissivityHint = TEmissivityHint::Range;
    bool AmbientSourceEnabled = true;
    bool InAlarmDiffVisible = true;
    // OUT page groups.
    bool OnlineMaintenanceVisible = false;
    bool OutBurstVisible = false;
    bool OutAlarmVisible = false;
    bool OutMillivoltVisible = false;
    TOutAlarmHost OutAlarmHost = TOutAlarmHost::Unchanged;
    bool OutAlarmDiffVisible = true;
    // Post processing: the hold time row shown (nothing: as it was) and the
    // group's height (0: as it was).
    std::optional<bool> HoldTimeVisible;
    int PostProcessingHeight = 0;
    bool LedAlarmDiffVisible = true;
  };
  static TDecodeStates DecodeStates(const SetupValues& values, bool materialTable);

  // The common exit's coupling: a communication output makes the IN pin the
  // communication input and locks its list.
  struct TInCoupling {
    int InMode = -1;
    bool InModeEnabled = true;
  };
  static TInCoupling InOutCoupling(int outMode, int inMode);

  // The post-processing group for a hold mode item: the hold time row shown
  // (nothing: as it was) and the group's height (0: as it was).
  struct THoldLayout {
    std::optional<bool> HoldTimeVisible;
    int Height = 0;
  };
  static THoldLayout HoldLayout(int holdMode);

  // The change timer's tick.
  struct TTickInput {
    std::array<int, kBurstChannels> Burst{};
    int HoldMode = -1;
    int AmbientSource = -1;
    bool AmbientSourceLabelEnabled = true;
    bool Failsafe = false;
    bool MillivoltGroupVisible = false;  // before this tick
    int OutMode = -1;
  };
  struct TTickResult {
    std::array<int, kBurstChannels> Burst{};  // the chain without gaps
    bool HoldTimeEnabled = false;             // lblHoldTime, lblHoldTimeRemark, eHTime
    bool ThresholdEnabled = false;            // eHSchwelle, eHHysterese and their labels
    bool FixedAmbientEnabled = false;         // lblFixAmb, eFixAmb
    bool FailsafeEnabled = false;             // gbFailsafe and every control in it
    bool FailsafeVisible = false;
    bool OutBurstVisible = false;
    bool OutAlarmVisible = false;
    bool OutMillivoltVisible = false;
  };
  static TTickResult Tick(const TTickInput& in);
  static constexpr int kFailsafeWidth = 297, kFailsafeHeight = 195;

  // An alarm group's rows for a source item: the target row for process and
  // actual temperature, the head row for head and electronics temperature.
  struct TAlarmRows {
    bool TargetVisible = false;
    bool HeadVisible = false;
    bool DiffVisible = false;
  };
  static TAlarmRows AlarmRows(int sourceItem);

  // The status-LED page's groups for a mode item.
  struct TLedGroups {
    bool AlarmVisible = false;
    bool AimingVisible = false;
    bool SelfDiagnosticVisible = false;  // also: the preview timer runs
    bool PercentVisible = false;         // with the examples group
  };
  static TLedGroups LedGroups(int ledMode);

  // Material table and analog emissivity exclude each other: the IN mode
  // the close-up of a mode list leaves.
  static int MaterialTableRule(bool materialTable, int inMode);
  // OUT set to mV output on a device that can switch the input off, while
  // the IN pin is the communication input: the IN pin is switched off.
  static int InputOffRule(int outMode, bool supportsInputOff, int inMode);

  // The close-up of a mode list clears the emissivity-source bits 0, 1 and
  // 4 of configuration byte 40 and sets bits 4-5 of byte 41 to 2.
  struct TSourceBytes {
    std::uint8_t Byte40 = 0;
    std::uint8_t Byte41 = 0;
    friend bool operator==(const TSourceBytes&, const TSourceBytes&) = default;
  };
  static TSourceBytes EmissivitySourceCloseUp(TSourceBytes bytes);
  // The hold list's close-up: with bit 4 of byte 40 set, bits 0, 1 and 4
  // become 0x02 (bit 4 moves to bit 1); else the byte stays. The Kora
  // models' list does the same (KoraCodec::HoldModeListClosed).
  static std::uint8_t HoldModeCloseUp(std::uint8_t byte40);

  // Unit-label slots whose values are never converted (the material table's
  // alarm temperatures and the prealarm difference): they show degrees
  // Celsius whatever the display unit.
  static bool IsCelsiusOnlySlot(int slot);
  static constexpr int kUnitSlots = 36;
};
