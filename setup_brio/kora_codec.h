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

// The three images the Kora setup dialog holds: the configuration it edits
// (A), and the calibration image in its old (B) and new (C) layout, which
// only the factory-data page changes.
struct KoraImages {
  BrioConfigImage Config;
  BrioCalibrationImage Calibration;
  BrioCalibrationImage NewCalibration;
  friend bool operator==(const KoraImages& a, const KoraImages& b) {
    return a.Config.Loaded == b.Config.Loaded && a.Config.Data == b.Config.Data &&
           a.Calibration.Loaded == b.Calibration.Loaded && a.Calibration.Data == b.Calibration.Data &&
           a.NewCalibration.Loaded == b.NewCalibration.Loaded &&
           a.NewCalibration.Data == b.NewCalibration.Data;
  }
};

// What the Kora dialog takes from the driver for one showing.
struct TKoraCaps {
  // The measuring range (RangeLow, RangeHigh: checks and the new layout's
  // defaults) and the identity facts.
  TBrioSecondGenCaps Base;
  // Temperature words in hundredths above -100 degrees Celsius (divisor 100,
  // raw offset 10000) instead of tenths (10, 1000).
  bool HighResolution = false;
  // The calibration image the factory page edits and OK writes: the new
  // layout (image C) instead of the old one (image B).
  bool NewLayout = false;
  // The sensor head's range (degrees Celsius): the driver's second range on
  // a device with the extended identity, else -20 .. 125.
  float HeadLow = -20.0f;
  float HeadHigh = 125.0f;

  static TKoraCaps Of(const TBrioSetupImages& images);
};

// The images a decode read and the values it produced from them. An encode
// given a baseline stores, for every field whose value still equals the
// baseline's, the field's bits from the baseline images: a field nobody
// touched reaches the device exactly as it came.
struct KoraBaseline {
  KoraImages Images;
  SetupValues Values;
};

// The configuration image of the Kora models and the controls of their
// setup dialog, by control name: edits Text, lists ListIndex (-1: no
// selection), check boxes Mark. The calibration images pass through
// unchanged.
class KoraCodec {
 public:
  static constexpr double kAverageTimeBase = BrioSecondGenCodes::kAverageTimeBase;
  static constexpr int kCheckCount = 23;

  // Fills `values` from the configuration image. A list whose code no item
  // stands for keeps the value `values` held (the IN mode, the ambient
  // source, the LED modes 6 and 7); an unknown burst code selects item 0,
  // an unknown hold combination item 0 "Off". Every image content decodes:
  // nothing here raises.
  static void Decode(const KoraImages& images, const TKoraCaps& caps, bool fahrenheit, SetupValues& values);

  // Runs the 23 checks in order (in single precision, typed texts read as
  // singles) and reports the first that fails. Only when all pass are the
  // emissivity, transmission, averaging, smart hysteresis, calibration,
  // fail-safe (values and bits), alarm levels and alarm currents stored.
  // The sighting support's hysteresis and reset time are stored when their
  // own checks pass. Everything else is stored always: the lists, check
  // boxes (also the alarm sources and difference modes) and the unchecked
  // numbers. An unchecked number whose text is no number or whose value
  // does not fit its field keeps its stored bits and is reported (after a
  // failed check, that check is what is reported). Returns nothing when
  // every field was stored.
  //
  // With a baseline, a field whose value equals the baseline's takes the
  // baseline images' bits for exactly its own bits and is not checked
  // again; without one (nullptr) every field is encoded from its value. A
  // control `values` holds nothing for keeps its bits; so does a list
  // without a selection, except those stored as a single bit "set for item
  // 1" (OUT mode, mA mode, IN and OUT alarm modes, averaging mode), which
  // clear it, and the hold mode, which stores "Off". The ambient source
  // byte's high nibble is always written as 2. The calibration images are
  // never changed.
  static std::optional<BrioFieldError> Encode(const SetupValues& values, const KoraBaseline* baseline,
                                              const TKoraCaps& caps, bool fahrenheit, KoraImages& images);

  // The values the factory-default button sets, in its order, for the new
  // or the old layout (caps.NewLayout), temperatures in the display unit.
  // The new layout's ranges follow the device's range (caps.Base). The LED
  // alarm mode is left without a selection (-1), so its bit stays. On a
  // high-resolution device, whose words end at 555.35 degrees Celsius, the
  // advanced-hold threshold is at most the range's high end.
  static SetupValues FactoryDefaults(const TKoraCaps& caps, bool fahrenheit);

  // The rows of the configuration image (tenths; a high-resolution device
  // reads its temperatures and differences in hundredths), the 23 checks
  // first in their order.
  static BrioFieldTable Table();
  // The rows as this device reads them.
  static BrioFieldRow RowFor(const BrioFieldRow& row, const TKoraCaps& caps);

  // What closing the hold-mode list does to byte 40 of the configuration
  // image: with bit 4 set, bits 0, 1 and 4 become 0x02.
  static void HoldModeListClosed(KoraImages& images);

  // The device's serial number: image B data bytes 2 (high), 3 and 4 (low).
  static std::uint32_t SerialNumber(const KoraImages& images);

  // The averaging time as shown for a count of 0.025 s steps (a count of 0
  // shows the step itself).
  static QString AverageTimeText(std::uint16_t count) { return BrioSecondGenCodes::AverageTimeText(count); }

  // The context the checks run in: the display unit, the device's range and
  // the head range.
  static BrioCodecContext ContextOf(const TKoraCaps& caps, bool fahrenheit);
};
