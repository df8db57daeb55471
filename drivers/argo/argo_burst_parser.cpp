/*
 * Cuts the single-colour burst byte stream in the ring into records for a listener. Pass runs once
 * per parser tick: it needs two frames' worth of bytes, finds a sync pair, checks that the next
 * sync follows the data, then reads the channel words. Finish takes whatever is left when the
 * stream ends. One counter, noSyncRounds_, counts both ticks short of data and passes without a
 * sync, and any sync found resets it.
 */
#include "drivers/argo/argo_burst_parser.h"

#include <QByteArray>

#include "drivers/burst_stream_end.h"
#include "drivers/burst_values.h"
#include "drivers/sync_search.h"
#include "transport/ring_buffer.h"

// Clamped to 0..8, so 12 channels give an 18-byte frame, not a 26-byte one.
void ArgoBurstParser::SetChannelCount(int n) { channels_ = n < 0 ? 0 : (n > 8 ? 8 : n); }

ArgoBurstParser::PassResult ArgoBurstParser::Pass(TRingBuffer& ring, Listener& listener) {
  const std::uint32_t frameLength = static_cast<std::uint32_t>(FrameLength());
  // One frame to take plus the next frame's sync to confirm it: with 2 channels L = 6, so 12 bytes
  // are needed.
  const std::uint32_t twoFrames = 2 * frameLength;

  if (ring.Available() < twoFrames) {
    ++noSyncRounds_;
    // The 11th tick in a row short of data returns EndNoData.
    return noSyncRounds_ < static_cast<std::uint32_t>(kNoDataTicks) ? PassResult::Waiting
                                                                    : PassResult::EndNoData;
  }

  QByteArray window;
  while (ring.Available() >= twoFrames) {
    TRingBufferEntry entry;
    if (!SyncSearch::TakeSyncPair(ring, twoFrames, entry)) {
      ++noSyncRounds_;
      if (noSyncRounds_ > static_cast<std::uint32_t>(kNoSyncPasses)) {
        noSyncRounds_ = 0;
        return PassResult::EndNoSync;
      }
      continue;
    }
    noSyncRounds_ = 0;
    SyncSearch::TakeThirdSync(ring, entry);

    // The next frame's sync must follow right after the data bytes.
    if (!ring.PeekString(window, static_cast<std::uint8_t>(frameLength))) continue;
    const int l = static_cast<int>(frameLength);
    if (!SyncSearch::NextSyncFollows(window, l) || !SyncSearch::DataInOnePiece(ring, l - 2)) {
      listener.OnBadFrame();
      continue;
    }

    TArgoBurstRecord record;
    BurstValues::Take(ring, channels_, record.Values, entry);
    record.Time = static_cast<float>(entry.Time);
    listener.OnFrame(record);
  }
  return PassResult::Parsed;
}

int ArgoBurstParser::Finish(TRingBuffer& ring, Listener& listener, std::uint32_t tail) {
  return BurstStreamEnd::Take(
      ring, channels_, tail,
      [&listener](const std::array<std::uint16_t, 8>& values, const TRingBufferEntry& last) {
        TArgoBurstRecord record;
        record.Values = values;
        record.Time = static_cast<float>(last.Time);
        listener.OnFrame(record);
      },
      [&listener] { listener.OnBadFrame(); });
}
