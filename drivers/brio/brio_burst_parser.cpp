/*
 * Applies the Brio frame format to a ring of received bytes. Pass finds a sync, checks that the
 * next frame's sync follows the data, and hands each confirmed frame's values and time to a
 * Listener. Finish drains what is left once the stream ends, using BurstStreamEnd. The channel
 * count set beforehand fixes the frame length that both use.
 */
#include "drivers/brio/brio_burst_parser.h"

#include <QByteArray>

#include "drivers/burst_stream_end.h"
#include "drivers/burst_values.h"
#include "drivers/sync_search.h"
#include "transport/ring_buffer.h"

void TBrioBurstParser::SetChannelCount(int n) {
  channels_ = n < 0 ? 0 : (n > kMaxChannels ? kMaxChannels : n);
}

int TBrioBurstParser::Pass(TRingBuffer& ring, Listener& listener) const {
  const auto frameLength = static_cast<std::uint32_t>(FrameLength());
  int frames = 0;
  QByteArray window;
  TRingBufferEntry entry;
  while (ring.Available() >= 4 * frameLength) {
    if (!SyncSearch::TakeSyncPair(ring, 2 * frameLength, entry)) {
      listener.OnNoSync();
      break;
    }
    SyncSearch::TakeThirdSync(ring, entry);

    // The next frame's sync must follow right after the data bytes.
    if (!ring.PeekString(window, static_cast<std::uint8_t>(frameLength))) break;
    const int l = static_cast<int>(frameLength);
    if (!SyncSearch::NextSyncFollows(window, l) || !SyncSearch::DataInOnePiece(ring, l - 2)) {
      listener.OnBadFrame();
      // A bad frame does not end the pass: the loop searches for a sync again while four frames'
      // worth of bytes remain.
      continue;
    }
    TBrioBurstFrame frame;
    frame.Count = channels_;
    // Take moves `entry` on through the value bytes, and the frame's time is taken from `entry`
    // afterwards.
    BurstValues::Take(ring, channels_, frame.Values, entry);
    frame.Time = entry.Time;
    listener.OnFrame(frame);
    ++frames;
  }
  return frames;
}

int TBrioBurstParser::Finish(TRingBuffer& ring, Listener& listener) const {
  return BurstStreamEnd::Take(
      ring, channels_, 0,
      [this, &listener](const std::array<std::uint16_t, 8>& values, const TRingBufferEntry& last) {
        TBrioBurstFrame frame;
        frame.Values = values;
        frame.Count = channels_;
        frame.Time = last.Time;
        listener.OnFrame(frame);
      },
      [&listener] { listener.OnBadFrame(); });
}
