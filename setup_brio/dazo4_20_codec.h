#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "drivers/brio/brio_image.h"
#include "setup_brio/brio_calibration_layout.h"
#include "setup_brio/brio_field_codec.h"
#include "setup_brio/brio_field_table.h"
#include "setup_brio/brio_setup_images.h"
#include "setup_common/setup_values.h"

// The three images the setup dialog of the two-wire 4-20 mA models (device
// type codes 5-7) edits: the configuration image, and the calibration image
// in its old layout (64 words) and its new layout (128 bytes). Only the
// factory-data page changes the calibration images.
struct Dazo4_20Images {
  BrioConfigImage Config;
  BrioCalibrationImage Calibration;     // old layout
  BrioCalibrationImage NewCalibration;  // new layout
  friend bool operator==(const Dazo4_20Images& a, const Dazo4_20Images& b) {
    return a.Config.Loaded == b.Config.Loaded && a.Config.Data == b.Config.Data &&
           a.Calibration.Loaded == b.Calibration.Loaded && a.Calibration.Data == b.Calibration.Data &&
           a.NewCalibration.Loaded == b.NewCalibration.Loaded &&
           a.NewCalibration.Data == b.NewCalibration.Data;
  }
};

// What the dialog takes from the driver and the main window when the images
// are copied in, kept for the whole showing.
struct TDazo4_20Caps {
  std::uint8_t DeviceType = 5;  // 5, 6 or 7 (7: emissivity switches)
  std::uint16_t FeatureWord = 0;
  std::uint16_t CalibrationVersion = 0;  // first word of the old-layout image
  bool IsDuna2W2Mv2 = false;             // no factory-default button
  // The driver's measuring range, degrees Celsius.
  float RangeLow = -30.0f;
  float RangeHigh = 1000.0f;
  // Hundredths temperature words (the device identifier word of the images
  // copied in is 1000..1999); chooses the factory defaults.
  bool Hundredths = false;
  // Averaging and hold time in 0.01 s steps (a range reaching 1600 degrees
  // Celsius), else 0.025 s and 0.1 s steps.
  bool FineTimeResolution = false;

  static TDazo4_20Caps Of(const TBrioSetupImages& images, std::uint8_t deviceType);
  // The calibration layout the factory page, the file and the write use.
  BrioCalibrationLayout::TLayout Layout() const {
    return BrioCalibrationLayout::Of(CalibrationVersion, FeatureWord);
  }
  bool HasEmissivitySwitches() const { return DeviceType == 7; }
};

// The images a decode read and the values it produced from them. An encode
// given a baseline stores, for every field whose value still equals the
// baseline's, the field's bits from the baseline images.
struct Dazo4_20Baseline {
  Dazo4_20Images Images;
  SetupValues Values;
};

// The time steps and limits a resolution gives, and the hints that say so.
struct TDazo4_20HoldRange {
  bool FineTimeResolution = false;
  double AvgTimeStep = 0.025;  // seconds a count of the averaging word
  double AvgTimeLimit = 999.95;
  double HoldTimeStep = 0.1;
  double HoldTimeLimit = 999.9;
  int AvgDecimals = 3;
  int HoldDecimals = 1;
  QString AvgHint;         // eAvg: "0 ... 999.95"
  QString HoldTimeHint;    // eHTime: "0 ... 999.9 (999.9 = infinite)"
  QString HoldTimeRemark;  // lblHoldTimeRemark: "(999.9 = infinite)"
};

// A language text: its key in section "Other" and the English default.
struct TDazo4_20Text {
  const char* Key;
  const char* Default;
};

// What the pin-function step decided besides the control values it set.
struct TDazo4_20PinFunctions {
  bool AlarmGroupEnabled = false;                                 // gbAlarm (and every control in it)
  TDazo4_20Text InPinConfig{"CommInput", "communication input"};  // lblINPinConfig
  bool ImageChanged = false;                                      // the IN pin was made a communication input
};

// The configuration image of the 4-20 mA models and the controls of their
// setup dialog, by control name: edits Text, lists ListIndex (-1: no
// selection), check boxes Mark.
class Dazo4_20Codec {
 public:
  // Data byte offsets of the configuration image the dialog's handlers use.
  static constexpr int kModeByte = 30;          // hold mode, fail-safe bits, master flag
  static constexpr int kOutputByte = 32;        // output mode, IN pin use
  static constexpr int kSourceByte = 33;        // ambient and emissivity source
  static constexpr int kAlarmByte = 62;         // alarm on, mode, source
  static constexpr int kIdentifierOffset = 88;  // device identifier word, old calibration layout
  static constexpr std::uint8_t kMasterBit = 0x40;

  // Whether temperature words carry hundredths: the signed device
  // identifier word ("GeraetKennung") of the old-layout image is 1000..1999.
  static bool UsesHundredths(const Dazo4_20Images& images);
  static std::int16_t DeviceIdentifier(const Dazo4_20Images& images);

  // The steps, limits and hints of UpdateHoldRangeTexts(fine); `fine` when
  // the device range's upper limit is at least 1600 degrees Celsius.
  static TDazo4_20HoldRange UpdateHoldRangeTexts(bool fine);
  static bool FineTimeResolutionFor(float rangeHigh) { return rangeHigh >= 1600.0f; }

  // Fills `values` from the configuration image (the images are not
  // changed). The 4 mA and 20 mA temperatures are shown within the device
  // range unless `loadedFromFile` (the images came from a file just now:
  // shown as stored; the caller clears its flag). Lists whose code no item
  // stands for keep their value (the ambient source) or show item 0 (hold
  // mode, burst channels). cbAlarm and cbSwitches are UpdatePinFunctions'.
  // Every image content decodes; nothing here throws.
  static void Decode(const Dazo4_20Images& images, const TDazo4_20Caps& caps, bool fahrenheit,
                     bool loadedFromFile, SetupValues& values);

  // The pin-function step that follows every decode and precedes every
  // encode: cbAlarm from the image; the IN pin made a communication input
  // when nothing else uses it (may set bit 0x02 of byte 32); cbAmbSrc,
  // cbEmissSrc and, on device type 7, cbSwitches from the image.
  static TDazo4_20PinFunctions UpdatePinFunctions(Dazo4_20Images& images, const TDazo4_20Caps& caps,
                                                  SetupValues& values);
  // The IN pin label's text as decoded (alarm output or communication input).
  static TDazo4_20Text InPinConfigText(const Dazo4_20Images& images);

  // Runs the 14 checks in order (typed texts read as singles, temperatures
  // checked in the display unit against limits converted to it), then
  // encodes every field. On the first refused field (a failed check, a
  // text that is no number, a value that does not fit its field) the
  // images are left exactly as they were and that field comes back.
  //
  // With a baseline, a field whose value equals the baseline's is not
  // checked again and keeps the baseline images' bits; the 4 mA and 20 mA
  // temperatures then store what the decode showed (the stored word moved
  // into the device range), and an alias code of a list (ambient source 1)
  // is written as its item's own code. Without one (nullptr) every field is
  // encoded from its value.
  static std::optional<BrioFieldError> Encode(const SetupValues& values, const Dazo4_20Baseline* baseline,
                                              const TDazo4_20Caps& caps, bool fahrenheit,
                                              Dazo4_20Images& images);

  // The values the factory-default button sets, in its order (the
  // resolution of caps.Hundredths). Temperatures in the display unit; the
  // 4 mA, 20 mA and target fail-safe temperatures lie within the device
  // range.
  static SetupValues Defaults(const TDazo4_20Caps& caps, bool fahrenheit);
  // What the button shows in the two head fail-safe currents after its
  // encode ("4", "20").
  static void SetDefaultCurrentTexts(SetupValues& values);
  // The defaults as the button applies them (also the fallback when the
  // images could not be decoded): Defaults() encoded without a baseline into
  // `images`, then the current texts; the values are those the controls
  // show. Nothing comes back unless the device's range refuses a default.
  static std::optional<BrioFieldError> ApplyDefaults(const TDazo4_20Caps& caps, bool fahrenheit,
                                                     Dazo4_20Images& images, SetupValues& values);

  // cbFailsafe when the dialog is shown: either fail-safe bit set.
  static bool FailsafeMarkOf(const Dazo4_20Images& images);

  // The image bits the dialog's handlers set:
  // cbOutMode close-up, cbEmissSrc close-up and exit: the IN pin unused,
  // the emissivity source the fixed value.
  static void cbOutModeCloseUp(Dazo4_20Images& images);
  // cbAmbSrc close-up and exit: item 0 head, 1 fixed value (the IN pin
  // unused); any other item changes nothing.
  static void cbAmbSrcCloseUp(Dazo4_20Images& images, int item);
  // cbAlarm click: the alarm bit follows the mark.
  static void cbAlarmClick(Dazo4_20Images& images, bool checked);
  // cbHoldMode close-up: an IN pin used as trigger input becomes a
  // communication input.
  static void cbHoldModeCloseUp(Dazo4_20Images& images);

  // The rows of the configuration image, the 14 checks first, in their
  // order (tenths resolution, coarse time steps).
  static BrioFieldTable Table();

  // The averaging time as shown for a count (a count of 0 shows the step),
  // and the count stored for a typed time (0 below one step).
  static QString AverageTimeText(std::uint16_t count, const TDazo4_20HoldRange& range);
  static std::optional<std::int64_t> AverageTimeCount(double seconds, const TDazo4_20HoldRange& range);
};
