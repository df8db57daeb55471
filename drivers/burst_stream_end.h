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
// streaming, what follows the newest whole frame is the end of the input,
// or a frame the device cut short when it stopped (it may stop at any byte
// of a frame), and perhaps `tail` bytes at the very end that are no stream
// bytes (the answer to the stop command). The whole frame is good in each
// case; the cut one is a bad frame.
class BurstStreamEnd {
 public:
  // `values` of one frame and the entry of its last data byte (its time).
  using FrameTaken =
      std::function<void(const std::array<std::uint16_t, 8>& values, const TRingBufferEntry& last)>;

  // Takes every frame of `channels` channels left in `ring`, the newest
  // included, and drops a frame cut short at the end or joined across
  // bytes that were lost (TRingBufferEntry::AfterLoss); leaves the `tail`
  // bytes and noise at the end. `bad` is told of each frame whose following
  // bytes are out of place and of the cut frame. Returns the frames taken.
  static int Take(TRingBuffer& ring, int channels, std::uint32_t tail, const FrameTaken& taken,
                  const std::function<void()>& bad = {});

  // What the unread bytes of `ring`, read after the stream went quiet, say
  // of the answer to the stop command.
  enum class StopAnswer {
    None,  // no answer at the end
    // The last byte is the answer: one byte that is no sync byte, after the
    // stream's last whole frame or after a frame cut short at any byte, or
    // alone.
    Last,
    // The bytes end in a whole frame, which reads just as well as a frame
    // cut one byte short followed by the answer: only a byte that still
    // comes (the answer to a whole frame) tells the two apart.
    Undecided,
  };
  static StopAnswer FindStopAnswer(const TRingBuffer& ring, int channels);
};
