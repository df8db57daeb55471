/*
 * Sync-byte helpers the burst parsers share: the ring-based ones consume bytes and check each
 * entry's loss flag so no pair or frame is joined across lost bytes, and the byte-array ones only
 * locate sync runs in peeked bytes.
 */
#include "drivers/sync_search.h"

#include <QByteArray>

#include "transport/ring_buffer.h"

bool SyncSearch::TakeSyncPair(TRingBuffer& ring, std::uint32_t keep, TRingBufferEntry& entry) {
  int run = 0;
  while (ring.Available() >= keep || (run == 1 && ring.Available() > 0)) {
    ring.Get(entry);
    // A sync byte after lost bytes restarts the run at 1, so AA, AA (after a loss), AA pairs the
    // last two.
    run = entry.Value != kSync ? 0 : (entry.AfterLoss ? 1 : run + 1);
    if (run == 2) return true;
  }
  return false;
}

void SyncSearch::TakeThirdSync(TRingBuffer& ring, TRingBufferEntry& entry) {
  TRingBufferEntry next;
  if (ring.Available() > 0 && ring.Peek(next) && next.Value == kSync && !next.AfterLoss) ring.Get(entry);
}

bool SyncSearch::DataInOnePiece(const TRingBuffer& ring, int dataLength) {
  return dataLength <= 0 || !ring.LossWithin(static_cast<std::uint32_t>(dataLength));
}

int SyncSearch::FirstSyncRun(const QByteArray& s, int run) {
  int count = 0;
  for (int i = 0; i < s.size(); ++i) {
    count = static_cast<std::uint8_t>(s.at(i)) == kSync ? count + 1 : 0;
    // At the run's last byte i, i - run + 1 is its 0-based start, so adding 2 makes it 1-based: AA
    // AA at 0 and 1 gives 1.
    if (count == run) return i - run + 2;
  }
  return 0;
}

bool SyncSearch::NextSyncFollows(const QByteArray& window, int frameLength) {
  return FirstSyncRun(window, 2) == frameLength - 1 || FirstSyncRun(window, 3) == frameLength - 2;
}
