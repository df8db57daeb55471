/*
 * Cuts a second-generation Brio burst stream from the ring into records in the same way as the
 * first-generation parser. Pass takes confirmed frames and Finish drains the rest after the stream
 * ends. Unlike the first-generation frame, a record carries no channel count, and its time is
 * narrowed to float seconds.
 */
#include "drivers/brio/brio_ma_burst_parser.h"

#include <QByteArray>

#include "drivers/burst_stream_end.h"
#include "drivers/burst_values.h"
#include "drivers/sync_search.h"
#include "transport/ring_buffer.h"

void BrioMaBurstParser::SetChannelCount(int n) { channels_ = n < 0 ? 0 : (n > 8 ? 8 : n); }

int BrioMaBurstParser::Pass(TRingBuffer& ring, Listener& listener) const {
  const std::uint32_t l = static_cast<std::uint32_t>(FrameLength());
  int frames = 0;
  QByteArray window;
  while (ring.Available() >= 4 * l) {
    TRingBufferEntry entry;
    if (!SyncSearch::TakeSyncPair(ring, 2 * l, entry)) {
      listener.OnNoSync();
      break;
    }
    SyncSearch::TakeThirdSync(ring, entry);

    if (!ring.PeekString(window, static_cast<std::uint8_t>(l))) break;
    const int length = static_cast<int>(l);
    if (!SyncSearch::NextSyncFollows(window, length) || !SyncSearch::DataInOnePiece(ring, length - 2)) {
      listener.OnBadFrame();
      continue;
    }
    TBrioV2BurstRecord record;
    BurstValues::Take(ring, channels_, record.Values, entry);
    // A float time loses resolution as the stream runs: near 10000 s its steps are about 1 ms.
    record.Time = static_cast<float>(entry.Time);
    listener.OnFrame(record);
    ++frames;
  }
  return frames;
}

int BrioMaBurstParser::Finish(TRingBuffer& ring, Listener& listener) const {
  return BurstStreamEnd::Take(
      ring, channels_, 0,
      [&listener](const std::array<std::uint16_t, 8>& values, const TRingBufferEntry& last) {
        TBrioV2BurstRecord record;
        record.Values = values;
        record.Time = static_cast<float>(last.Time);
        listener.OnFrame(record);
      },
      [&listener] { listener.OnBadFrame(); });
}
