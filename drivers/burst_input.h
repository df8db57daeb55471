#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <span>

class TComPort;
class TRingBuffer;

// Moves what a driver's port received into its receive ring while a burst
// streams. The ring is smaller than the port's input queue and overwrites
// its oldest unread entries when full, so only what the ring has room for
// is moved: the rest waits in the queue, where nothing is lost, until a
// parser pass has taken frames out of the ring.
class BurstInput {
 public:
  // Takes bytes out of the ring (a parser pass); false when it cannot run
  // now, or when what it found ends the reading.
  using MakeRoom = std::function<bool()>;

  // Reads what the port's input queue holds into `ring`, in reads of at
  // most `scratch`'s size, and never more than the ring has room for. When
  // the ring is full and input is still queued, `makeRoom` runs before more
  // is read; without it (or when it makes no room) the rest stays queued
  // for the next call. Each read's bytes are stamped (ArrivalStamps, with
  // `baudRate`, `first` and `last`) with their share of the time since the
  // previous arrival, as if the whole queue had been read at once. A byte
  // that came after bytes the queue had no room for is marked as following
  // a loss (TRingBuffer::MarkLoss), so no frame is joined across the gap.
  // Returns the bytes moved; the port's exceptions pass through.
  //
  // With `lookAtLine`, when the queue holds nothing, the line itself is
  // looked at once (a read with a deadline of kLineLookMs, which takes what the
  // line received but the port's thread has not handed on yet): a decision
  // on silence must not wait for that thread, which may run late after the
  // program was held. The port's reads are left to take what is queued at
  // once (DriverPort::SetReadQueuedAtOnce).
  static int Read(TComPort& port, TRingBuffer& ring, std::span<std::uint8_t> scratch, int baudRate,
                  bool& first, std::int64_t& last, const MakeRoom& makeRoom = {}, bool lookAtLine = false);

  static constexpr int kLineLookMs = 1;

  // Entries the ring can still take without overwriting an unread one.
  static std::uint32_t Room(const TRingBuffer& ring);

  // The received bytes the port's input queue had no room for since it
  // counted `since` (0 without a port).
  static std::uint64_t Dropped(const TComPort* port, std::uint64_t since);
  // The log line that gives a measurement's lost bytes, the reason for a
  // hole in its records; empty when none was lost.
  static QString LostText(std::uint64_t queueDropped, std::uint64_t ringOverwritten);

 private:
  // One read with a short deadline into `scratch`, as far as the ring has
  // room (`makeRoom` asked once when it has none); the bytes read.
  static int LookAtLine(TComPort& port, TRingBuffer& ring, std::span<std::uint8_t> scratch,
                        const MakeRoom& makeRoom);
};
