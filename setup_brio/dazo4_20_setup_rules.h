#pragma once

#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The 4-20 mA setup dialog's rules that need no widgets: the byte edits
// its handlers make on the configuration image (data bytes 32, 33 and 62),
// the change timer's tick, the post-processing layout by hold mode, the
// alarm rows by source, the alarm and fail-safe group sizes, the unit-label
// pairs and the range hints. The dialog reads its controls, asks these
// functions and applies the answers to the widgets.
//
// Byte 32: bit 0x80 output mode (set: burst output), IN pin use 0x01 alarm
// output, 0x02 communication input, 0x10 external trigger input. Byte 33:
// low nibble ambient source (4 head temperature, 2 fixed value, 1 analog
// input), bits 0x30 emissivity source (0x20 fixed value). Byte 62: bit 0x01
// alarm on.
class TDazo4_20SetupRules {
 public:
  // Items of the lists.
  static constexpr int kOutCommunication = 0, kOutBurst = 1;
  static constexpr int kHoldOff = 0, kHoldPeak = 1, kHoldValley = 2, kHoldAdvPeak = 3, kHoldAdvValley = 4;
  static constexpr int kAmbHead = 0, kAmbFixed = 1;
  static constexpr int kAlarmTarget = 0, kAlarmHead = 1;
  static constexpr int kBurstChannels = 5;
  static constexpr int kUnitSlots = 12;
  // The device type whose emissivity can come from switches on the device.
  static constexpr std::uint8_t kSwitchDeviceType = 7;

  static constexpr std::size_t kOutByte = 32, kSourcesByte = 33, kAlarmByte = 62, kHoldByte = 30;

  struct TPinBytes {
    std::uint8_t Out = 0;      // byte 32
    std::uint8_t Sources = 0;  // byte 33
    friend bool operator==(const TPinBytes&, const TPinBytes&) = default;
  };
  // The output-mode list closed up, or the emissivity source chosen: the
  // IN pin is freed and the emissivity is the fixed value.
  static TPinBytes ModeCloseUp(TPinBytes bytes);
  // The ambient source chosen: the IN pin is freed, the low three bits of
  // byte 33 name the head temperature (item 0) or the fixed value (item 1);
  // any other item changes nothing.
  static TPinBytes AmbientSourceChosen(TPinBytes bytes, int item);
  // The hold-mode list closed up: an IN pin used as trigger input becomes
  // the communication input.
  static std::uint8_t HoldModeCloseUp(std::uint8_t byte32);
  // The alarm box clicked: bit 0x01 of byte 62 follows it.
  static std::uint8_t AlarmClicked(std::uint8_t byte62, bool checked);

  // The fail-safe boxes at showing, from byte 30: the master box when
  // either of them is on.
  struct TFailsafeMarks {
    bool Failsafe = false;
    bool Head = false;
    bool Target = false;
  };
  static TFailsafeMarks FailsafeMarks(std::uint8_t byte30);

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
    bool HoldTimeEnabled = false;   // lblHoldTime, lblHoldTimeRemark, eHTime
    bool ThresholdEnabled = false;  // eHSchwelle, eHHysterese and their labels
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

  // The alarm group: enabled when the alarm is on or the device identifier
  // word is above 0; its size follows.
  static bool AlarmGroupEnabled(bool alarmChecked, std::int16_t deviceIdentifier);
  static QSize AlarmGroupSize(bool enabled);

  // The unit label of a pair 1..12 and the caption label it stands behind
  // (null: none; pair 9 has neither).
  static const char* UnitLabelName(int pair);
  static const char* UnitCaptionName(int pair);

  // Hints of the temperature fields, in degrees Celsius with one decimal:
  // "<low>..<high>°C".
  static QString RangeHint(float low, float high);
};
