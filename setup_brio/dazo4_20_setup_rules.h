#pragma once

#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The 4-20 mA setup dialog's control states that need no widgets: the
// change timer's tick, the post-processing layout by hold mode, the alarm
// rows by source, the alarm and fail-safe group sizes, the unit-label pairs
// and the range hints. (What the handlers set in the image is the codec's.)
// The dialog reads its controls, asks these functions and applies the
// answers to the widgets.
class TDazo4_20SetupRules {
 public:
  // Items of the lists.
  static constexpr int kOutCommunication = 0, kOutBurst = 1;
  static constexpr int kHoldOff = 0, kHoldPeak = 1, kHoldValley = 2, kHoldAdvPeak = 3, kHoldAdvValley = 4;
  static constexpr int kAmbHead = 0, kAmbFixed = 1;
  static constexpr int kAlarmTarget = 0, kAlarmHead = 1;
  static constexpr int kBurstChannels = 5;
  static constexpr int kUnitSlots = 12;

  // The post-processing group for a hold item: the hold-time row shown or
  // hidden (nothing: as it was) and the group's height.
  struct TPostProcessing {
    std::optional<bool> HoldTimeVisible;
    int Height = 42;
  };
  static TPostProcessing PostProcessing(int holdItem);

  // The change timer's tick.
  struct TTickInput {
    std::array<int, kBurstChannels> Burst{};
    int OutMode = -1;
    int HoldMode = -1;
    int EmissivitySource = -1;
    int AmbientSource = -1;
    bool Failsafe = false;
  };
  struct TTickResult {
    std::array<int, kBurstChannels> Burst{};  // the chain without gaps
    bool BurstVisible = false;
    bool HoldTimeEnabled = false;    // lblHoldTime, lblHoldTimeRemark, eHTime
    bool ThresholdEnabled = false;   // eHSchwelle, eHHysterese and their labels
    bool EmissivityEnabled = false;  // lblEmiss, eEmiss
    bool FixedAmbientShown = false;  // lblFixAmb enabled, eFixAmb visible
    bool FailsafeEnabled = false;    // gbFailsafe and every control in it
    QSize FailsafeSize;
  };
  static TTickResult Tick(const TTickInput& in);

  // The alarm rows of a source item: item 0 the target row, item 1 the head
  // row, the list's two empty items neither.
  struct TAlarmRows {
    bool TargetVisible = false;
    bool HeadVisible = false;
  };
  static TAlarmRows AlarmRows(int sourceItem);

  // The alarm group's size, enabled or not.
  static QSize AlarmGroupSize(bool enabled);

  // The unit label of a pair 1..12 and the caption label it stands behind
  // (null: none; pair 9 has neither).
  static const char* UnitLabelName(int pair);
  static const char* UnitCaptionName(int pair);

  // Hints of the temperature fields, in degrees Celsius with one decimal:
  // "<low>..<high>°C".
  static QString RangeHint(float low, float high);
};
