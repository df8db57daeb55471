#include "drivers/burst_input.h"

#include <algorithm>

#include "drivers/arrival_stamps.h"
#include "drivers/driver_port.h"
#include "platform/clock.h"
#include "transport/com_port.h"
#include "transport/ring_buffer.h"

std::uint32_t BurstInput::Room(const TRingBuffer& ring) {
  // The ring holds at most Count - 1 unread entries.
  const std::uint32_t held = ring.Available();
  return ring.Count() > held + 1 ? ring.Count() - 1 - held : 0;
}

int BurstInput::Read(TComPort& port, TRingBuffer& ring, std::span<std::uint8_t> scratch, int baudRate,
                     bool& first, std::int64_t& last, const MakeRoom& makeRoom, bool lookAtLine) {
  if (scratch.empty()) return 0;
  int total = 0;
  for (;;) {
    // The arrival first: a byte counted below that came after it is dated
    // at it, a moment early, never late.
    const std::int64_t arrival = Clock::ToCounter(port.LastArrival());
    const int queued = port.InputCount();
    if (queued <= 0) {
      // Only a queue that had nothing: the line hands on chunks of its own
      // size, which must not come on top of a queue the ring lags behind.
      if (!lookAtLine || total > 0) return total;
      lookAtLine = false;
      const int got = LookAtLine(port, ring, scratch, makeRoom);
      if (got <= 0) return total;
      total += got;
      // What the line held came since the previous arrival; the port dated
      // it when this read took it.
      ArrivalStamps::Put(ring, scratch.data(), got, Clock::ToCounter(port.LastArrival()), baudRate, first,
                         last, port.LastReadLosses());
      continue;
    }
    // The queue's bytes came between the previous arrival and this one; a
    // read of part of them gets its share of that time.
    const std::int64_t from = first ? arrival : last;
    int moved = 0;
    while (moved < queued) {
      std::uint32_t room = Room(ring);
      if (room == 0) {
        if (!makeRoom || !makeRoom()) return total;
        room = Room(ring);
        if (room == 0) return total;
      }
      const int want = static_cast<int>(std::min<std::uint32_t>(
          {static_cast<std::uint32_t>(queued - moved), room, static_cast<std::uint32_t>(scratch.size())}));
      const int got = port.Read(scratch.data(), want);
      if (got <= 0) return total;
      moved += got;
      total += got;
      const std::int64_t share =
          first ? arrival
                : from + static_cast<std::int64_t>(static_cast<long double>(arrival - from) * moved / queued);
      ArrivalStamps::Put(ring, scratch.data(), got, moved >= queued ? arrival : share, baudRate, first, last,
                         port.LastReadLosses());
    }
  }
}

int BurstInput::LookAtLine(TComPort& port, TRingBuffer& ring, std::span<std::uint8_t> scratch,
                           const MakeRoom& makeRoom) {
  std::uint32_t room = Room(ring);
  if (room == 0 && makeRoom && makeRoom()) room = Room(ring);
  if (room == 0) return 0;
  const int want =
      static_cast<int>(std::min<std::uint32_t>(room, static_cast<std::uint32_t>(scratch.size())));
  // A read that comes up short at its deadline takes what the line holds.
  DriverPort::SetReadDeadline(port, kLineLookMs);
  int got = 0;
  try {
    got = port.Read(scratch.data(), want);
  } catch (...) {
    DriverPort::SetReadQueuedAtOnce(port);
    throw;
  }
  DriverPort::SetReadQueuedAtOnce(port);
  return got;
}

std::uint64_t BurstInput::Dropped(const TComPort* port, std::uint64_t since) {
  const std::uint64_t dropped = port != nullptr ? port->InputBytesDropped() : 0;
  return dropped > since ? dropped - since : 0;
}

QString BurstInput::LostText(std::uint64_t queueDropped, std::uint64_t ringOverwritten) {
  if (queueDropped == 0 && ringOverwritten == 0) return {};
  QString text = QStringLiteral("Burst: %1 received bytes lost").arg(queueDropped + ringOverwritten);
  if (queueDropped > 0) text += QStringLiteral(", %1 of them for a full input queue").arg(queueDropped);
  if (ringOverwritten > 0)
    text += QStringLiteral(", %1 of them overwritten in the ring").arg(ringOverwritten);
  return text;
}
