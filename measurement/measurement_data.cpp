/*
 * Keeps the samples in two flat vectors: times_ holds one time per sample, and values_ holds
 * kCount floats per sample, so sample i's values start at index i * kCount. Append pushes a time
 * and a whole channel row together, which keeps the two vectors in step. The index accessors give
 * zeros for indexes outside the range instead of touching the vectors. Append does not change the
 * value band or the channel extremes; the reader calls WidenValueRange for each value present in a
 * row. Clear resets the band and extremes, but ClearSamples leaves them, so they keep covering
 * rows already handed on in batches.
 */
#include "measurement/measurement_data.h"

#include <algorithm>
#include <cmath>

// Without a valid date the result is an invalid QDateTime; a missing or invalid time counts as
// midnight.
QDateTime MeasurementFileHeader::StartDateTime() const {
  if (!StartDate.isValid()) return {};
  return QDateTime(StartDate, StartTime.isValid() ? StartTime : QTime(0, 0));
}

void MeasurementData::Clear() {
  Header = MeasurementFileHeader();
  times_.clear();
  // shrink_to_fit gives the memory back, which clear alone keeps.
  times_.shrink_to_fit();
  values_.clear();
  values_.shrink_to_fit();
  // Restores the inverted band, so HasValueRange is false until a value is counted.
  YRangeMin = 5000.0;
  YRangeMax = -100.0;
  extremes_.fill(TExtremes());
}

void MeasurementData::ClearSamples() {
  times_.clear();
  values_.clear();
}

void MeasurementData::Reserve(std::int64_t samples) {
  if (samples <= 0) return;
  times_.reserve(static_cast<std::size_t>(samples));
  values_.reserve(static_cast<std::size_t>(samples) * ChannelValues::kCount);
}

void MeasurementData::Append(double time, const TChannelValues& values) {
  times_.push_back(time);
  values_.insert(values_.end(), values.begin(), values.end());
}

void MeasurementData::Assign(const MeasurementSampleSource& source) {
  // Assigning from itself would clear the samples before they are read.
  if (&source == this) return;
  times_.clear();
  values_.clear();
  const std::int64_t count = std::max<std::int64_t>(source.SampleCount(), 0);
  Reserve(count);
  TChannelValues v{};
  for (std::int64_t i = 0; i < count; ++i) {
    source.SampleValues(i, v);
    Append(source.SampleTime(i), v);
  }
}

double MeasurementData::SampleTime(std::int64_t index) const {
  if (index < 0 || index >= SampleCount()) return 0.0;
  return times_[static_cast<std::size_t>(index)];
}

void MeasurementData::SampleValues(std::int64_t index, TChannelValues& values) const {
  if (index < 0 || index >= SampleCount()) {
    values.fill(0.0f);
    return;
  }
  const auto first = values_.begin() + static_cast<std::ptrdiff_t>(index) * ChannelValues::kCount;
  std::copy(first, first + ChannelValues::kCount, values.begin());
}

TChannelValues MeasurementData::Values(std::int64_t index) const {
  TChannelValues v{};
  SampleValues(index, v);
  return v;
}

void MeasurementData::WidenValueRange(int channel, float value) {
  if (!std::isfinite(value)) return;
  const double v = value;
  // The bounds are already widened, so a value within one unit inside them changes nothing: 20.0
  // and then 20.5 give min 19.0 and max 21.0.
  if (v < YRangeMin) YRangeMin = v - 1.0;
  if (v > YRangeMax) YRangeMax = v + 1.0;
  if (channel < 0 || channel >= static_cast<int>(ChannelValues::kCount)) return;
  TExtremes& e = extremes_[static_cast<std::size_t>(channel)];
  if (!e.Found()) {
    e.Min = e.Max = v;
  } else {
    e.Min = std::min(e.Min, v);
    e.Max = std::max(e.Max, v);
  }
}

const MeasurementData::TExtremes& MeasurementData::ChannelExtremes(int channel) const {
  // A static object, because the result is a reference and must outlive the call.
  static const TExtremes kNone;
  if (channel < 0 || channel >= static_cast<int>(ChannelValues::kCount)) return kNone;
  return extremes_[static_cast<std::size_t>(channel)];
}

MeasurementData::TExtremes MeasurementData::ValueBand(
    const std::array<bool, ChannelValues::kCount>& channels) const {
  TExtremes band;
  for (std::size_t ch = 0; ch < ChannelValues::kCount; ++ch) {
    const TExtremes& e = extremes_[ch];
    if (!channels[ch] || !e.Found()) continue;
    if (!band.Found()) {
      band = e;
    } else {
      band.Min = std::min(band.Min, e.Min);
      band.Max = std::max(band.Max, e.Max);
    }
  }
  // The one-unit margin is added once, after the merge, so the margins of different channels do
  // not add up.
  if (band.Found()) {
    band.Min -= 1.0;
    band.Max += 1.0;
  }
  return band;
}
