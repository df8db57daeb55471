// Reads arbitrary bytes as a measurement data file; whatever was read is
// written out again and must read back with the same number of samples. A
// read in batches hands over exactly the rows of a whole read.
#include <QBuffer>
#include <QByteArray>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "measurement/measurement_data.h"
#include "measurement/measurement_data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  MeasurementDataFile file;
  MeasurementData read;
  // ReadBytes fills `read`; a failed read may keep samples only when it reports PartialData, and
  // every failure must carry a message.
  const MeasurementFileResult r = file.ReadBytes(bytes, read);
  if (!r.Ok() && !r.PartialData && read.SampleCount() != 0) std::abort();
  if (!r.Ok() && r.Message.isEmpty()) std::abort();

  // The same read in batches of 1 to 8 rows.
  MeasurementDataFile batched;
  // The first input byte picks the batch size, so batch ends fall at different rows: byte 13 gives
  // 1 + 13 % 8 = 6 rows per batch, and an empty input uses 1.
  batched.BatchRows = size > 0 ? 1 + data[0] % 8 : 1;
  MeasurementData rows;
  // Each batch handed over is copied into `rows`; returning true lets the read go on.
  batched.OnBatch = [&](const MeasurementData& batch) {
    for (std::int64_t i = 0; i < batch.SampleCount(); ++i) rows.Append(batch.SampleTime(i), batch.Values(i));
    return true;
  };
  MeasurementData rest;
  const MeasurementFileResult rb = batched.ReadBytes(bytes, rest);
  // Rows still in `rest` after the last batch come after the batched ones, so `rows` should equal
  // the whole read row for row.
  for (std::int64_t i = 0; i < rest.SampleCount(); ++i) rows.Append(rest.SampleTime(i), rest.Values(i));
  // Batching must not change which error is reported or at which line.
  if (rb.Error != r.Error || rb.Line != r.Line) std::abort();
  if (r.Ok() || r.PartialData) {
    if (rows.SampleCount() != read.SampleCount()) std::abort();
    for (std::int64_t i = 0; i < rows.SampleCount(); ++i) {
      if (rows.SampleTime(i) != read.SampleTime(i) || rows.Values(i) != read.Values(i)) std::abort();
    }
    // The Y range and the channel extremes are taken from `rest`, so they must cover every batch,
    // not just the rows left at the end.
    if (rest.YRangeMin != read.YRangeMin || rest.YRangeMax != read.YRangeMax) std::abort();
    for (int ch = 0; ch < static_cast<int>(ChannelValues::kCount); ++ch) {
      const MeasurementData::TExtremes a = rest.ChannelExtremes(ch), b = read.ChannelExtremes(ch);
      if (a.Min != b.Min || a.Max != b.Max) std::abort();
      // Every loaded value of a channel lies within its extremes.
      for (std::int64_t i = 0; i < read.SampleCount(); ++i) {
        const float v = read.Values(i)[static_cast<std::size_t>(ch)];
        // Zero is exempt, so a channel may hold zeros outside its extremes or have no extremes at
        // all.
        if (v != 0.0f && !(b.Found() && v >= b.Min && v <= b.Max)) std::abort();
      }
    }
  }

  // A failed read without samples ends here; an empty read that succeeded still goes on to the
  // header and write-back checks.
  if (read.SampleCount() == 0 && !r.Ok()) return 0;

  const MeasurementFileHeader& h = read.Header;
  if (!(h.Resolution > 0.0) || h.YDecimal < 0 || h.YDecimal > 3 || h.ValueCount < 0 || h.ValueCount > 11)
    std::abort();
  for (std::int64_t i = 0; i < read.SampleCount(); ++i) {
    if (!std::isfinite(read.SampleTime(i))) std::abort();
    for (float v : read.Values(i)) {
      // A value at or above kNoValueLimit must never be loaded as a sample.
      if (!std::isfinite(v) || v >= MeasurementDataFile::kNoValueLimit) std::abort();
    }
  }

  for (QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The separator set on `file` stays in force for the ReadBytes below, so each written form is
    // read back with its own separator.
    file.SetDecimalSeparator(separator);
    if (!file.WriteTo(out, h, read).Ok()) std::abort();
    out.close();
    MeasurementData again;
    const MeasurementFileResult r2 = file.ReadBytes(out.data(), again);
    if (!r2.Ok() || again.SampleCount() != read.SampleCount()) std::abort();
  }
  return 0;
}
