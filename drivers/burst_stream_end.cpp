#include "drivers/burst_stream_end.h"

#include <QByteArray>
#include <algorithm>

#include "drivers/burst_values.h"
#include "drivers/sync_search.h"
#include "transport/ring_buffer.h"

int BurstStreamEnd::Take(TRingBuffer& ring, int channels, std::uint32_t tail, const FrameTaken& taken,
                         const std::function<void()>& bad) {
  const auto frameLength = static_cast<std::uint32_t>(2 + 2 * channels);
  const std::uint32_t dataLength = frameLength - 2;
  int frames = 0;
  QByteArray window;
  TRingBufferEntry entry;
  while (ring.Available() >= frameLength + tail) {
    if (!SyncSearch::TakeSyncPair(ring, frameLength + tail, entry)) break;
    SyncSearch::TakeThirdSync(ring, entry);
    const std::uint32_t available = ring.Available();
    if (available < dataLength + tail) break;
    // Stream bytes after this frame's data: none for the newest frame.
    const std::uint32_t after = available - tail - dataLength;
    bool good = after == 0;
    if (!good) {
      const auto look = static_cast<std::uint8_t>(std::min(frameLength, available - tail));
      good =
          ring.PeekString(window, look) && SyncSearch::NextSyncFollows(window, static_cast<int>(frameLength));
    }
    if (!good) {
      if (bad) bad();
      continue;
    }
    std::array<std::uint16_t, 8> values{};
    BurstValues::Take(ring, channels, values, entry);
    taken(values, entry);
    ++frames;
  }
  return frames;
}

bool BurstStreamEnd::EndsWithAnswer(TRingBuffer& ring, int channels) {
  const std::uint32_t available = ring.Available();
  const auto frameLength = static_cast<std::uint32_t>(2 + 2 * channels);
  if (available == 0 || available > 255) return false;
  QByteArray bytes;
  if (!ring.PeekString(bytes, static_cast<std::uint8_t>(available))) return false;
  const auto at = [&bytes](std::uint32_t i) {
    return static_cast<std::uint8_t>(bytes.at(static_cast<int>(i)));
  };
  const std::uint32_t n = available;
  if (at(n - 1) == SyncSearch::kSync) return false;
  if (n == 1) return true;
  if (n < frameLength + 1) return false;
  // The sync pair right before the data bytes, the answer after them.
  const std::uint32_t data = n - 1 - (frameLength - 2);
  return at(data - 1) == SyncSearch::kSync && at(data - 2) == SyncSearch::kSync &&
         (frameLength == 2 || at(data) != SyncSearch::kSync);
}
