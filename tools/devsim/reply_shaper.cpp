/*
 * Distorts a device's reply as the current faults say, using bytes from its own random engine.
 * Noise draws the random bytes. Shape first lets a set number of replies pass untouched and stops
 * once the fault limit is used up. Otherwise it cuts the tail, puts noise into the middle, adds
 * noise before and after the reply, and returns how late the reply should go out.
 */
#include "tools/devsim/reply_shaper.h"

#include <algorithm>
#include <cstddef>

std::vector<std::uint8_t> ReplyShaper::Noise(int count, int avoid) {
  std::vector<std::uint8_t> out;
  std::uniform_int_distribution<int> dist(0, 255);
  // A draw equal to `avoid` is dropped and drawn again, so none of the bytes has that value; a
  // count of zero or less gives an empty vector.
  while (int(out.size()) < count) {
    const int b = dist(random_);
    if (b == avoid) continue;
    out.push_back(std::uint8_t(b));
  }
  return out;
}

int ReplyShaper::Shape(std::vector<std::uint8_t>& reply, ModelFaults& faults, int noiseInside) {
  if (faults.replyFaultsAfter > 0) {
    --faults.replyFaultsAfter;
    return 0;
  }
  // A limit of zero stops all shaping; a negative limit is never counted down, so it means no
  // limit.
  if (faults.replyFaultLimit == 0) return 0;
  if (faults.replyFaultLimit > 0) --faults.replyFaultLimit;
  if (faults.shortReplyBytes > 0) {
    reply.resize(reply.size() - std::min<std::size_t>(reply.size(), std::size_t(faults.shortReplyBytes)));
  }
  if (noiseInside > 0) {
    const std::vector<std::uint8_t> noise = Noise(noiseInside);
    // The middle is taken after the cut, so a 10-byte reply cut by 3 gets its noise at index 3 of
    // the 7 bytes left.
    reply.insert(reply.begin() + std::ptrdiff_t(reply.size() / 2), noise.begin(), noise.end());
  }
  const std::vector<std::uint8_t> before = Noise(faults.noiseBeforeReply);
  reply.insert(reply.begin(), before.begin(), before.end());
  const std::vector<std::uint8_t> extra = Noise(faults.extraReplyBytes);
  reply.insert(reply.end(), extra.begin(), extra.end());
  return std::max(0, faults.lateReplyMs);
}
