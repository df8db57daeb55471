#pragma once

#include <optional>

#include "setup_brio/brio_field_codec.h"
#include "setup_common/setup_values.h"

// What a second-generation setup dialog edits, without its widgets: the
// images, the device's facts and the baseline of the last decode, and the
// decode, encode and factory-default steps over them. `Codec` is the
// model's codec (static Decode, Encode and FactoryDefaults over `TImages`
// and `TCaps`); `TBaseline` holds the images a decode read and the values
// it produced.
template <class Codec, class TImages, class TCaps, class TBaseline>
class TBrioSetupSession {
 public:
  TImages Images;
  TCaps Caps;
  // The last decode's images and values; none after new images.
  std::optional<TBaseline> Baseline;

  // Decodes the images over `shown` (the controls' values now) and makes
  // the result the new baseline. With `keepPendingEdits`, a value edited
  // since the last decode whose value the images did not take stays as
  // shown. The values the controls get. Throws BrioDecodeError on images
  // the codec cannot decode.
  SetupValues Decode(const SetupValues& shown, bool fahrenheit, bool keepPendingEdits) {
    SetupValues decoded = shown;
    Codec::Decode(Images, Caps, fahrenheit, decoded);
    SetupValues values = keepPendingEdits && Baseline
                             ? BrioFieldCodec::KeepingPendingEdits(decoded, Baseline->Values, shown)
                             : decoded;
    Baseline = TBaseline{Images, decoded};
    return values;
  }

  // Checks and encodes `values` into the images (fields equal to the
  // baseline's keep the baseline's bits); the first refused field.
  std::optional<BrioFieldError> Encode(const SetupValues& values, bool fahrenheit) {
    return Codec::Encode(values, Baseline ? &*Baseline : nullptr, Caps, fahrenheit, Images);
  }

  SetupValues FactoryDefaults(bool fahrenheit) const { return Codec::FactoryDefaults(Caps, fahrenheit); }

  // Stores every field of `values` (the factory defaults as the controls
  // show them): a default that reads like the value shown before must not
  // keep the bits that value came from. What the images hold then is the
  // new baseline.
  void StoreAll(const SetupValues& values, bool fahrenheit) {
    Baseline.reset();
    Encode(values, fahrenheit);
    SetupValues decoded = values;
    Codec::Decode(Images, Caps, fahrenheit, decoded);
    Baseline = TBaseline{Images, decoded};
  }

  // Runs `edit` on a copy of the images and keeps the copy when it returns
  // true: all or nothing.
  template <class Edit>
  bool EditImages(Edit&& edit) {
    TImages images = Images;
    if (!edit(images)) return false;
    Images = images;
    return true;
  }
};
