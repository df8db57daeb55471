#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "drivers/brio/brio_image.h"
#include "setup_brio/brio_field_table.h"
#include "setup_common/setup_values.h"

// Raised by a decode that cannot make sense of an image (a zero divisor, a
// result that is not a finite number). The main window's guard catches it
// and loads the factory defaults.
class BrioDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first field an encode refused: its control and its caption. The
// dialog shows Message() ("Error value : " + caption), brings the control's
// page to the front and focuses the control.
struct BrioFieldError {
  QString Control;
  QString Caption;
  QString Message() const { return QStringLiteral("Error value : ") + Caption; }
  friend bool operator==(const BrioFieldError&, const BrioFieldError&) = default;
};

// The images a codec reads and writes; unused ones may be null.
struct BrioImageSet {
  BrioConfigImage* Config = nullptr;
  BrioCalibrationImage* Calibration = nullptr;
  BrioCalibrationImage* NewCalibration = nullptr;
  BrioExtendedImage* Extended = nullptr;
};

struct BrioCodecContext {
  bool Fahrenheit = false;
  // The measuring range (degrees Celsius), for checks whose limits follow it.
  float RangeLow = -20.0f;
  float RangeHigh = 1000.0f;
  // The range of the sensor head's own temperature (degrees Celsius), for
  // checks of head temperatures.
  float HeadLow = -20.0f;
  float HeadHigh = 125.0f;
  // Typed numbers are held in single precision before they are checked and
  // encoded (a model whose dialog reads its edits into singles).
  bool SinglePrecisionText = false;
};

// The table-driven part of every Brio codec: one row at a time, by its
// coding. Rows coded Rule are left to the model's rules.
class BrioFieldCodec {
 public:
  // The separator-tolerant number of a typed or stored text: blanks around
  // it ignored, '.' or ',' as the decimal separator; nothing for anything
  // else (also NaN and infinities).
  static std::optional<double> ParseNumber(const QString& text);
  // Minimum <= value <= maximum, compared in single precision; a value that
  // is not a number fails.
  static bool CheckRange(float value, float minimum, float maximum);
  // Rounds halves to even; nothing when the result is not finite.
  static std::optional<std::int64_t> RoundChecked(double value);

  // Raw field access (little-endian); Offset and Width from the row.
  static std::int64_t ReadRaw(const BrioImageSet& images, const BrioFieldRow& row);
  // False (and nothing written) when `raw` does not fit the row's width.
  static bool WriteRaw(const BrioImageSet& images, const BrioFieldRow& row, std::int64_t raw);
  static bool Fits(BrioFieldWidth width, std::int64_t raw);

  // Decodes every generic row of `table` into `values` (Rule rows are
  // skipped; a list whose code is unknown and whose UnknownItem is
  // kBrioKeepItem leaves its value as it is).
  static void Decode(BrioFieldTable table, const BrioImageSet& images, const BrioCodecContext& context,
                     SetupValues& values);
  static void DecodeRow(const BrioFieldRow& row, const BrioImageSet& images, const BrioCodecContext& context,
                        SetupValues& values);

  // The number a control holds (a Text control's parsed text, a Spin
  // control's value); nothing when it holds none or a text that is no number.
  static std::optional<double> NumberOf(const SetupValues& values, const QString& name);
  // The same, a text's number held in single precision when the context
  // says so.
  static std::optional<double> NumberOf(const SetupValues& values, const QString& name,
                                        const BrioCodecContext& context);

  // Runs the range checks of `table` in their Order; the first failure, or
  // a checked text that is not a number, comes back as the error. A field
  // whose value equals its value in `unchanged` (when given) is not checked:
  // it still holds what the device holds.
  static std::optional<BrioFieldError> RunChecks(BrioFieldTable table, const SetupValues& values,
                                                 const BrioCodecContext& context,
                                                 const SetupValues* unchanged = nullptr);

  // Whether `name` holds the same value in both (false when either lacks it).
  static bool SameValue(const SetupValues& values, const SetupValues& other, const QString& name);
  // What a dialog shows after decoding the images again: `decoded`, except
  // where the control was edited since the last decode (`shown` differs
  // from `lastDecoded`) and the images did not take the edit (`decoded`
  // still equals `lastDecoded`): a refused value, or one held back by
  // another field's failed check, stays to be mended instead of vanishing.
  static SetupValues KeepingPendingEdits(const SetupValues& decoded, const SetupValues& lastDecoded,
                                         const SetupValues& shown);
  // Copies the row's bits (under its Mask, the whole field without one) from
  // `from` into `to`, leaving the other bits of `to`.
  static void CopyBits(const BrioFieldRow& row, const BrioImageSet& from, const BrioImageSet& to);

  // Encodes every generic row into `images`. Stops at the first row whose
  // value is not a number or does not fit its field and returns it; the
  // images may then be partly written, so callers encode into copies.
  static std::optional<BrioFieldError> Encode(BrioFieldTable table, const SetupValues& values,
                                              const BrioCodecContext& context, const BrioImageSet& images);
  static std::optional<BrioFieldError> EncodeRow(const BrioFieldRow& row, const SetupValues& values,
                                                 const BrioCodecContext& context, const BrioImageSet& images);

  // What an encode keeps when nobody touched a field: the values a decode
  // produced and the images it read them from.
  struct Baseline {
    const SetupValues* Values = nullptr;
    BrioImageSet Images;
  };
  // Whether `name` still holds the baseline's value (false without one).
  static bool Unchanged(const SetupValues& values, const Baseline* baseline, const QString& name);
  // EncodeRow under the baseline rule: a control `values` holds nothing for
  // keeps its bits; one whose value equals the baseline's takes exactly its
  // own bits from the baseline images.
  static std::optional<BrioFieldError> EncodeRow(const BrioFieldRow& row, const SetupValues& values,
                                                 const BrioCodecContext& context, const BrioImageSet& images,
                                                 const Baseline* baseline);
  // A number stored through `rawOf` (a field whose raw value a model's rule
  // computes), under the same baseline rule; refused, and the field kept,
  // when the text is no number or the raw value does not fit.
  static std::optional<BrioFieldError> EncodeNumber(const BrioFieldRow& row, const SetupValues& values,
                                                    const BrioCodecContext& context,
                                                    const BrioImageSet& images, const Baseline* baseline,
                                                    std::optional<std::int64_t> (*rawOf)(double));

  // The raw value of a number typed into a Scaled, Temperature or Difference
  // row; nothing when it is not finite.
  static std::optional<std::int64_t> RawOf(const BrioFieldRow& row, double value,
                                           const BrioCodecContext& context);
  // The error for `row`.
  static BrioFieldError ErrorFor(const BrioFieldRow& row);
  static const BrioFieldRow* FindRow(BrioFieldTable table, const QString& name);
};
