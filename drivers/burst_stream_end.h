#pragma once

#include <array>
#include <cstdint>
#include <functional>

class QByteArray;
class TRingBuffer;
struct TRingBufferEntry;

// The end of a burst stream, shared by the burst parsers. While a stream
// runs, a frame is taken only when the next frame's sync follows its data,
// so the newest frame always waits in the ring. Once the device stopped
// streaming, nothing follows the newest frame but the end of the input, or
// the `tail` bytes at the very end that are no stream bytes (the answer to
// the stop command): such a frame is good too.
class BurstStreamEnd {
 public:
  // `values` of one frame and the entry of its last data byte (its time).
  using FrameTaken =
      std::function<void(const std::array<std::uint16_t, 8>& values, const TRingBufferEntry& last)>;

  // Takes every frame of `channels` channels left in `ring`, the newest
  // included, and leaves at least the `tail` bytes; `bad` is told of each
  // frame whose following bytes are out of place. Returns the frames taken.
  static int Take(TRingBuffer& ring, int channels, std::uint32_t tail, const FrameTaken& taken,
                  const std::function<void()>& bad = {});

  // True when the unread bytes of `ring` end in a whole frame of
  // `channels` channels followed by one byte that is no sync byte (the
  // answer to the stop command), or consist of that one byte alone.
  static bool EndsWithAnswer(TRingBuffer& ring, int channels);
};
