/*
 * Moves named setup values into and out of fields of up to four byte images, each field described
 * by a BrioFieldRow giving its image, offset, width and coding. Decode reads each field
 * little-endian and sets a spin, text, index or mark value. Encode converts values back through
 * scale and bias, temperature units, code lists or bit masks, leaving out Rule rows and rows
 * marked EncodeByRule. RunChecks compares values with their limits in Check order before encoding.
 * The Baseline forms of EncodeRow and EncodeNumber copy the baseline's bits for unchanged values.
 */
#include "setup_brio/brio_field_codec.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"

namespace {

// Returns the image's bytes and puts its size in size; a missing image gives null and size 0.
std::uint8_t* DataOf(const BrioImageSet& images, BrioImageId id, std::size_t& size) {
  switch (id) {
    case BrioImageId::Config:
      size = images.Config ? images.Config->Data.size() : 0;
      return images.Config ? images.Config->Data.data() : nullptr;
    case BrioImageId::Calibration:
      size = images.Calibration ? images.Calibration->Data.size() : 0;
      return images.Calibration ? images.Calibration->Data.data() : nullptr;
    case BrioImageId::NewCalibration:
      size = images.NewCalibration ? images.NewCalibration->Data.size() : 0;
      return images.NewCalibration ? images.NewCalibration->Data.data() : nullptr;
    case BrioImageId::Extended:
      size = images.Extended ? images.Extended->Data.size() : 0;
      return images.Extended ? images.Extended->Data.data() : nullptr;
  }
  size = 0;
  return nullptr;
}

std::size_t BytesOf(BrioFieldWidth width) {
  switch (width) {
    case BrioFieldWidth::U8:
      return 1;
    case BrioFieldWidth::U16:
    case BrioFieldWidth::S16:
      return 2;
    case BrioFieldWidth::U32:
    case BrioFieldWidth::S32:
      return 4;
  }
  return 0;
}

// The field's bytes, or null when the image is missing or too short.
std::uint8_t* FieldBytes(const BrioImageSet& images, const BrioFieldRow& row) {
  std::size_t size = 0;
  std::uint8_t* data = DataOf(images, row.Image, size);
  // A field must end inside its image: Offset 10 with a U16 width needs at least 12 bytes.
  if (!data || row.Offset < 0 || static_cast<std::size_t>(row.Offset) + BytesOf(row.Width) > size)
    return nullptr;
  return data + row.Offset;
}

std::uint32_t MaskOf(const BrioFieldRow& row) {
  if (row.Mask != 0) return row.Mask;
  const std::size_t bytes = BytesOf(row.Width);
  // Without an explicit Mask the whole field counts: 0xFF for one byte and 0xFFFF for two. Four
  // bytes take the constant, since shifting by 32 is undefined.
  return bytes >= 4 ? 0xFFFFFFFFu : ((1u << (8 * bytes)) - 1u);
}

QString ShownNumber(const BrioFieldRow& row, std::int64_t raw, const BrioCodecContext& context) {
  // Raw 250 with RawBias 0, RawPerUnit 10 and Decimals 1 gives 25 with one decimal. A Difference
  // coding converts the Celsius difference into the context's unit first.
  const double value = (static_cast<double>(raw) - row.RawBias) / row.RawPerUnit;
  if (row.Coding == BrioCoding::Difference) {
    return NumberText::FormatFixed(
        SentinelUtils::DeltaCelsiusToUnit(context.Fahrenheit, static_cast<float>(value)), row.Decimals);
  }
  return NumberText::FormatFixed(value, row.Decimals);
}

}  // namespace

std::optional<double> BrioFieldCodec::ParseNumber(const QString& text) {
  return NumberText::ParseFloatTolerant(text.trimmed());
}

bool BrioFieldCodec::CheckRange(float value, float minimum, float maximum) {
  return minimum <= value && value <= maximum;  // false for NaN
}

std::optional<std::int64_t> BrioFieldCodec::RoundChecked(double value) {
  // Beyond 2^62 nothing of ours fits anyway; staying below it keeps the
  // conversion defined.
  if (!std::isfinite(value) || std::fabs(value) > 4.0e18) return std::nullopt;
  return NumberText::Round(value);
}

bool BrioFieldCodec::Fits(BrioFieldWidth width, std::int64_t raw) {
  switch (width) {
    case BrioFieldWidth::U8:
      return raw >= 0 && raw <= 0xFF;
    case BrioFieldWidth::U16:
      return raw >= 0 && raw <= 0xFFFF;
    case BrioFieldWidth::S16:
      return raw >= -32768 && raw <= 32767;
    case BrioFieldWidth::U32:
      return raw >= 0 && raw <= 0xFFFFFFFFLL;
    case BrioFieldWidth::S32:
      return raw >= -2147483648LL && raw <= 2147483647LL;
  }
  return false;
}

// Assembles the field little-endian and sign-extends S16 and S32, so FF FF reads as -1 in an S16
// and as 65535 in a U16. A missing or too short image reads as 0, the same as a stored zero.
std::int64_t BrioFieldCodec::ReadRaw(const BrioImageSet& images, const BrioFieldRow& row) {
  const std::uint8_t* bytes = FieldBytes(images, row);
  if (!bytes) return 0;
  std::uint32_t u = 0;
  const std::size_t n = BytesOf(row.Width);
  for (std::size_t i = 0; i < n; ++i) u |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  switch (row.Width) {
    case BrioFieldWidth::S16:
      return static_cast<std::int16_t>(u);
    case BrioFieldWidth::S32:
      return static_cast<std::int32_t>(u);
    default:
      return u;
  }
}

bool BrioFieldCodec::WriteRaw(const BrioImageSet& images, const BrioFieldRow& row, std::int64_t raw) {
  std::uint8_t* bytes = FieldBytes(images, row);
  // Out-of-range values are refused rather than cut to the width. A negative value goes in as the
  // low bytes of its two's complement, so -2 in an S16 is written as FE FF.
  if (!bytes || !Fits(row.Width, raw)) return false;
  const auto u = static_cast<std::uint32_t>(raw);
  for (std::size_t i = 0; i < BytesOf(row.Width); ++i) bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
  return true;
}

void BrioFieldCodec::Decode(BrioFieldTable table, const BrioImageSet& images, const BrioCodecContext& context,
                            SetupValues& values) {
  // Rows are decoded in table order, each setting only its own name.
  for (const BrioFieldRow& row : table) DecodeRow(row, images, context, values);
}

void BrioFieldCodec::DecodeRow(const BrioFieldRow& row, const BrioImageSet& images,
                               const BrioCodecContext& context, SetupValues& values) {
  const QString name = QString::fromLatin1(row.Name);
  const std::int64_t raw = ReadRaw(images, row);
  switch (row.Coding) {
    case BrioCoding::Scaled:
    case BrioCoding::Difference:
      // A spin gets the number itself; any other kind gets the formatted text from ShownNumber.
      if (row.Kind == SetupValueKind::Spin) {
        const double value = (static_cast<double>(raw) - row.RawBias) / row.RawPerUnit;
        values.SetSpin(name,
                       row.Coding == BrioCoding::Difference
                           ? SentinelUtils::DeltaCelsiusToUnit(context.Fahrenheit, static_cast<float>(value))
                           : value);
      } else {
        values.SetText(name, ShownNumber(row, raw, context));
      }
      return;
    case BrioCoding::Temperature: {
      QString text;
      // Only the low 16 bits of the raw value reach the temperature formatter, whatever the
      // field's width.
      SentinelUtils::FormatRawTemperature(static_cast<std::uint16_t>(raw), context.Fahrenheit, row.Hundredths,
                                          text);
      values.SetText(name, text);
      return;
    }
    case BrioCoding::CodeList: {
      const auto bits = static_cast<std::uint32_t>(raw) & MaskOf(row);
      // The first code whose Code equals the masked bits gives the item. No match gives
      // UnknownItem, and kBrioKeepItem leaves the value as it was.
      int item = row.UnknownItem;
      for (const BrioCode& code : row.Codes) {
        if (code.Code == bits) {
          item = code.Item;
          break;
        }
      }
      if (item != kBrioKeepItem) values.SetIndex(name, item);
      return;
    }
    case BrioCoding::CheckBit:
      // Any set bit inside the mask marks the value.
      values.SetMark(name, (static_cast<std::uint32_t>(raw) & MaskOf(row)) != 0);
      return;
    case BrioCoding::Rule:
      return;
  }
}

// Only spin and text values give numbers. A spin that is not finite, a text that does not parse
// and any other kind give nothing.
std::optional<double> BrioFieldCodec::NumberOf(const SetupValues& values, const QString& name) {
  const std::optional<SetupValue> v = values.Get(name);
  if (!v) return std::nullopt;
  if (v->Kind == SetupValueKind::Spin) {
    if (!std::isfinite(v->Spin)) return std::nullopt;
    return v->Spin;
  }
  if (v->Kind == SetupValueKind::Text) return ParseNumber(v->Text);
  return std::nullopt;
}

std::optional<double> BrioFieldCodec::NumberOf(const SetupValues& values, const QString& name,
                                               const BrioCodecContext& context) {
  std::optional<double> v = NumberOf(values, name);
  // With SinglePrecisionText, a text value is rounded through float so it converts as a
  // single-precision field would; a value beyond the float range gives nothing. Spin values are
  // left as they are.
  if (v && context.SinglePrecisionText && values.Get(name)->Kind == SetupValueKind::Text) {
    const auto single = static_cast<float>(*v);
    if (!std::isfinite(single)) return std::nullopt;  // beyond the single range
    v = static_cast<double>(single);
  }
  return v;
}

bool BrioFieldCodec::SameValue(const SetupValues& values, const SetupValues& other, const QString& name) {
  const std::optional<SetupValue> a = values.Get(name);
  const std::optional<SetupValue> b = other.Get(name);
  // A name missing from either set counts as different.
  return a && b && *a == *b;
}

SetupValues BrioFieldCodec::KeepingPendingEdits(const SetupValues& decoded, const SetupValues& lastDecoded,
                                                const SetupValues& shown) {
  SetupValues result = decoded;
  for (const QString& name : shown.Names()) {
    // A shown value is kept only when the user changed it and the device did not. With A last
    // decoded as 5, shown as 7 and decoded again as 5, the result holds 7; decoded as 6, it holds
    // 6. A name missing from lastDecoded is never kept.
    if (!SameValue(shown, lastDecoded, name) && SameValue(decoded, lastDecoded, name))
      result.Set(name, *shown.Get(name));
  }
  return result;
}

void BrioFieldCodec::CopyBits(const BrioFieldRow& row, const BrioImageSet& from, const BrioImageSet& to) {
  // Both images must hold the field, or nothing is copied.
  if (!FieldBytes(from, row) || !FieldBytes(to, row)) return;
  const std::uint32_t mask = MaskOf(row);
  const auto source = static_cast<std::uint32_t>(ReadRaw(from, row));
  const auto target = static_cast<std::uint32_t>(ReadRaw(to, row));
  // Only bits inside the mask come from the source: mask 0x0F, source 0xAB and target 0x34 give
  // 0x3B.
  const std::uint32_t merged = (target & ~mask) | (source & mask);
  // Written back through the field's own width: a signed field reads back
  // sign-extended, so the merged bits are put as they stand.
  std::uint8_t* bytes = FieldBytes(to, row);
  for (std::size_t i = 0; i < BytesOf(row.Width); ++i)
    bytes[i] = static_cast<std::uint8_t>(merged >> (8 * i));
}

std::optional<BrioFieldError> BrioFieldCodec::RunChecks(BrioFieldTable table, const SetupValues& values,
                                                        const BrioCodecContext& context,
                                                        const SetupValues* unchanged) {
  // Only rows with a positive Check.Order are checked. When unchanged is given, only values that
  // differ from it are checked.
  std::vector<const BrioFieldRow*> checked;
  for (const BrioFieldRow& row : table) {
    if (row.Check.Order <= 0) continue;
    if (unchanged && SameValue(values, *unchanged, QString::fromLatin1(row.Name))) continue;
    checked.push_back(&row);
  }
  // The sort is stable, so rows of equal Order keep their table order; the first failing row gives
  // the error.
  std::stable_sort(checked.begin(), checked.end(), [](const BrioFieldRow* a, const BrioFieldRow* b) {
    return a->Check.Order < b->Check.Order;
  });
  for (const BrioFieldRow* row : checked) {
    const std::optional<double> v = NumberOf(values, QString::fromLatin1(row->Name), context);
    if (!v) return ErrorFor(*row);
    float minimum = row->Check.Min;
    float maximum = row->Check.Max;
    // The Limits callback may move the bounds for the context before the comparison.
    if (row->Check.Limits) row->Check.Limits(context, minimum, maximum);
    // The value is scaled by Factor and compared as a float: 2.5 with Factor 10 is checked as 25.
    if (!CheckRange(static_cast<float>(*v * row->Check.Factor), minimum, maximum)) return ErrorFor(*row);
  }
  return std::nullopt;
}

// The raw value is round(value × RawPerUnit + RawBias), so 25.0 with RawPerUnit 10 and bias 0
// gives 250. Temperature and Difference first convert the single-precision value to Celsius or to
// a Celsius difference. Other codings give nothing.
std::optional<std::int64_t> BrioFieldCodec::RawOf(const BrioFieldRow& row, double value,
                                                  const BrioCodecContext& context) {
  const auto single = static_cast<float>(value);
  switch (row.Coding) {
    case BrioCoding::Scaled:
      return RoundChecked(value * row.RawPerUnit + row.RawBias);
    case BrioCoding::Temperature:
      return RoundChecked(static_cast<double>(SentinelUtils::UnitToCelsius(context.Fahrenheit, single)) *
                              row.RawPerUnit +
                          row.RawBias);
    case BrioCoding::Difference:
      return RoundChecked(static_cast<double>(SentinelUtils::DeltaUnitToCelsius(context.Fahrenheit, single)) *
                              row.RawPerUnit +
                          row.RawBias);
    default:
      return std::nullopt;
  }
}

std::optional<BrioFieldError> BrioFieldCodec::Encode(BrioFieldTable table, const SetupValues& values,
                                                     const BrioCodecContext& context,
                                                     const BrioImageSet& images) {
  // Rows are written in table order and the first error stops the loop, so the rows before it stay
  // written.
  for (const BrioFieldRow& row : table) {
    if (row.EncodeByRule || row.Coding == BrioCoding::Rule) continue;
    if (auto error = EncodeRow(row, values, context, images)) return error;
  }
  return std::nullopt;
}

std::optional<BrioFieldError> BrioFieldCodec::EncodeRow(const BrioFieldRow& row, const SetupValues& values,
                                                        const BrioCodecContext& context,
                                                        const BrioImageSet& images) {
  const QString name = QString::fromLatin1(row.Name);
  switch (row.Coding) {
    case BrioCoding::Scaled:
    case BrioCoding::Temperature:
    case BrioCoding::Difference: {
      const std::optional<double> v = NumberOf(values, name, context);
      if (!v) return ErrorFor(row);
      const std::optional<std::int64_t> raw = RawOf(row, *v, context);
      if (!raw || !WriteRaw(images, row, *raw)) return ErrorFor(row);
      return std::nullopt;
    }
    case BrioCoding::CodeList: {
      const int item = values.Index(name, -1);
      for (const BrioCode& code : row.Codes) {
        // DecodeOnly codes are never written. The first code for the selected item has its masked
        // bits merged into the field, and the other bits are kept.
        if (code.DecodeOnly || code.Item != item) continue;
        const std::uint32_t mask = MaskOf(row);
        const auto old = static_cast<std::uint32_t>(ReadRaw(images, row));
        if (!WriteRaw(images, row, static_cast<std::int64_t>((old & ~mask) | (code.Code & mask)))) {
          return ErrorFor(row);
        }
        return std::nullopt;
      }
      return std::nullopt;  // no selection or an item without a code: the bits stay
    }
    case BrioCoding::CheckBit: {
      const std::uint32_t mask = MaskOf(row);
      const auto old = static_cast<std::uint32_t>(ReadRaw(images, row));
      // Sets or clears only the masked bits, keeping the rest of the field.
      const std::uint32_t raw = values.Mark(QString::fromLatin1(row.Name)) ? (old | mask) : (old & ~mask);
      if (!WriteRaw(images, row, raw)) return ErrorFor(row);
      return std::nullopt;
    }
    case BrioCoding::Rule:
      return std::nullopt;
  }
  return std::nullopt;
}

bool BrioFieldCodec::Unchanged(const SetupValues& values, const Baseline* baseline, const QString& name) {
  // Without a baseline or its Values nothing counts as unchanged, so every value is encoded.
  return baseline && baseline->Values && SameValue(values, *baseline->Values, name);
}

std::optional<BrioFieldError> BrioFieldCodec::EncodeRow(const BrioFieldRow& row, const SetupValues& values,
                                                        const BrioCodecContext& context,
                                                        const BrioImageSet& images,
                                                        const Baseline* baseline) {
  const QString name = QString::fromLatin1(row.Name);
  if (!values.Has(name)) return std::nullopt;  // nothing to store: the bits stay
  // An unchanged value takes the baseline's bits inside the mask instead of being converted again,
  // so conversion and rounding cannot alter bits the user did not touch.
  if (Unchanged(values, baseline, name)) {
    CopyBits(row, baseline->Images, images);
    return std::nullopt;
  }
  return EncodeRow(row, values, context, images);
}

// Works like the baseline EncodeRow, but the caller's rawOf turns the number into the raw value in
// place of RawOf.
std::optional<BrioFieldError> BrioFieldCodec::EncodeNumber(const BrioFieldRow& row, const SetupValues& values,
                                                           const BrioCodecContext& context,
                                                           const BrioImageSet& images,
                                                           const Baseline* baseline,
                                                           std::optional<std::int64_t> (*rawOf)(double)) {
  const QString name = QString::fromLatin1(row.Name);
  if (!values.Has(name)) return std::nullopt;
  if (Unchanged(values, baseline, name)) {
    CopyBits(row, baseline->Images, images);
    return std::nullopt;
  }
  const std::optional<double> v = NumberOf(values, name, context);
  if (!v) return ErrorFor(row);
  const std::optional<std::int64_t> raw = rawOf(*v);
  if (!raw || !WriteRaw(images, row, *raw)) return ErrorFor(row);
  return std::nullopt;
}

BrioFieldError BrioFieldCodec::ErrorFor(const BrioFieldRow& row) {
  // The error carries the row's name and caption.
  return BrioFieldError{QString::fromLatin1(row.Name), QString::fromLatin1(row.Caption)};
}

const BrioFieldRow* BrioFieldCodec::FindRow(BrioFieldTable table, const QString& name) {
  for (const BrioFieldRow& row : table) {
    // Names compare case-insensitively; the first matching row wins, and no match gives null.
    if (name.compare(QLatin1String(row.Name), Qt::CaseInsensitive) == 0) return &row;
  }
  return nullptr;
}
