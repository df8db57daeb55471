/*
 * Stamps each byte of a received chunk with a time spread evenly from the previous chunk's arrival
 * to this one and puts it into the ring. The caller keeps `first` and `last` from one chunk to the
 * next.
 */
#include "drivers/arrival_stamps.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/number_text.h"
#include "transport/ring_buffer.h"

void ArrivalStamps::Put(TRingBuffer& ring, const std::uint8_t* bytes, int count, std::int64_t arrival,
                        int baudRate, bool& first, std::int64_t& last, std::span<const int> losses) {
  if (count <= 0) return;
  if (first) {
    const std::int64_t byteCounts = baudRate > 0 ? Clock::Frequency() * 10 / baudRate : 0;
    last = arrival - byteCounts * count;
    ring.SetStartCount(last);
    first = false;
  }
  // E.g. last 1000, arrival 1400, count 4: step 100, so the bytes are stamped 1100, 1200, 1300 and
  // 1400.
  const double step = static_cast<double>(std::max<std::int64_t>(arrival - last, 0)) / count;
  std::size_t loss = 0;
  for (int i = 0; i < count; ++i) {
    while (loss < losses.size() && losses[loss] < i) ++loss;
    if (loss < losses.size() && losses[loss] == i) ring.MarkLoss();
    ring.Put(bytes[i], last + static_cast<std::int64_t>(NumberText::Round((i + 1) * step)));
  }
  last = std::max(last, arrival);
}
