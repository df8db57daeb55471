#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "drivers/brio/brio_image.h"
#include "setup_brio/brio_field_codec.h"
#include "setup_brio/brio_field_table.h"
#include "setup_brio/brio_second_gen_codes.h"
#include "setup_brio/brio_setup_images.h"
#include "setup_common/setup_values.h"

// The three images the Briov2 setup dialog edits (the calibration image in
// its old layout; only the factory-data page changes it).
struct Briov2Images {
  BrioConfigImage Config;
  BrioExtendedImage Extended;
  BrioCalibrationImage Calibration;
  friend bool operator==(const Briov2Images& a, const Briov2Images& b) {
    return a.Config.Loaded == b.Config.Loaded && a.Config.Data == b.Config.Data &&
           a.Extended.Loaded == b.Extended.Loaded && a.Extended.Data == b.Extended.Data &&
           a.Calibration.Loaded == b.Calibration.Loaded && a.Calibration.Data == b.Calibration.Data;
  }
};

// The images a decode read and the values it produced from them. An encode
// given a baseline stores, for every field whose value still equals the
// baseline's, the field's bits from the baseline images: a field nobody
// touched reaches the device exactly as it came (a shown text coarser than
// the stored word, a code no list item stands for).
struct Briov2Baseline {
  Briov2Images Images;
  SetupValues Values;
};

// The configuration (128 bytes) and extended (256 bytes) images of the
// Briov2 models and the controls of their setup dialog, by control name:
// edits Text, lists and the radio group ListIndex (-1: no selection),
// check boxes Mark, spin edits Spin.
class Briov2Codec {
 public:
  static constexpr double kAverageTimeBase = BrioSecondGenCodes::kAverageTimeBase;

  // Fills `values` from the images. A mode list whose code no item stands
  // for (input, output, hold, status LED, ambient source) gets no selection
  // (-1), so the dialog shows no item it does not hold and an encode with
  // the decode's baseline keeps the code's bits; an unknown burst code
  // selects item 0 "<none>". Every image content decodes: nothing here
  // raises BrioDecodeError.
  static void Decode(const Briov2Images& images, const TBrioSecondGenCaps& caps, bool fahrenheit,
                     SetupValues& values);

  // Runs the 27 checks in order (in single precision, typed texts read as
  // singles); when all pass, stores the fields that wait for them (the
  // emissivities, transmission, averaging, calibration, fail-safe, alarm
  // levels and the external input's scaling). Everything else is stored
  // always. Returns the first refused field: a failed check, else the first
  // field (in table order) whose text is not a number or whose value does
  // not fit its field, which keeps its stored bits; nothing when everything
  // was stored.
  //
  // With a baseline, a field whose value equals the baseline's takes the
  // baseline images' bits for exactly its own bits and is not checked
  // again; without one (nullptr) every field is encoded from its value. A
  // control `values` holds nothing for keeps its bits; so does a list
  // without a selection, except the hold mode ("Off") and the OUT mode
  // (communication, online maintenance off), as the dialog has always
  // stored them. An item the device does not offer (input "not used",
  // "TC K output") stores nothing. The ambient source byte's high nibble is
  // always written as 2.
  static std::optional<BrioFieldError> Encode(const SetupValues& values, const Briov2Baseline* baseline,
                                              const TBrioSecondGenCaps& caps, bool fahrenheit,
                                              Briov2Images& images);

  // The values the factory-default button sets, in its order (a list left
  // without a selection holds -1).
  static SetupValues FactoryDefaults(const TBrioSecondGenCaps& caps, bool fahrenheit);

  // The number of items the IN and OUT mode lists offer on this device.
  static int InModeCount(const TBrioSecondGenCaps& caps);
  static int OutModeCount(const TBrioSecondGenCaps& caps);

  // The rows of the images, in check order first.
  static BrioFieldTable Table();

  // The averaging time as shown for a count of 0.025 s steps (a count of 0
  // shows the step itself), and the count stored for a typed time (0 below
  // one step; at most 39998).
  static QString AverageTimeText(std::uint16_t count);
  static std::optional<std::int64_t> AverageTimeCount(double seconds);
};
