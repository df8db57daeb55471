/*
 * Keeps received bytes with their arrival times in a fixed vector used as a ring. Put writes at
 * WritePos, and when that position meets ReadPos it pushes ReadPos past the oldest entry, so at
 * most Count - 1 entries stay unread. Get and Peek read at ReadPos, and Available works out the
 * unread count from the two positions. A loss flag set by MarkLoss is carried on the next entry
 * put, where LossWithin and AfterLossAt find it.
 */
#include "transport/ring_buffer.h"

#include "platform/clock.h"

// The counter frequency is read once here and divides every Put's counter difference.
TRingBuffer::TRingBuffer(QObject* owner) : QObject(owner), frequency_(Clock::Frequency()) { SetCount(10000); }

void TRingBuffer::SetCount(std::uint32_t n) {
  // A ring of one entry is the smallest allowed, and it always reads as empty: each Put wraps
  // WritePos onto ReadPos, which then advances onto the same slot.
  if (n < 1) n = 1;
  count_ = n;
  entries_.assign(n, TRingBufferEntry{});
  Clear(0);
}

void TRingBuffer::SetReadPos(std::uint32_t value) {
  if (value < count_) readPos_ = value;
}

void TRingBuffer::SetWritePos(std::uint32_t value) {
  if (value < count_) writePos_ = value;
}

bool TRingBuffer::Clear(std::uint8_t fill) {
  for (TRingBufferEntry& e : entries_) e = TRingBufferEntry{fill, 0.0};
  lossPending_ = false;
  readPos_ = 0;
  writePos_ = 0;
  return true;
}

bool TRingBuffer::Put(std::uint8_t value, std::int64_t counter) {
  // Example: with frequency 1000000 and a counter 2500000 past StartCount, the stored time is 2.5
  // seconds.
  const long double seconds =
      static_cast<long double>(counter - startCount_) / static_cast<long double>(frequency_);
  entries_[writePos_] = TRingBufferEntry{value, static_cast<double>(seconds), lossPending_};
  lossPending_ = false;
  writePos_ = (writePos_ + 1 == count_) ? 0 : writePos_ + 1;
  if (writePos_ == readPos_) {
    // Full: a ring whose positions meet would read as empty, so the oldest
    // unread entry gives way to the new one.
    readPos_ = (readPos_ + 1 == count_) ? 0 : readPos_ + 1;
    ++lostCount_;
  }
  return true;
}

bool TRingBuffer::Get(TRingBufferEntry& entry) {
  entry = entries_[readPos_];
  readPos_ = (readPos_ + 1 == count_) ? 0 : readPos_ + 1;
  return true;
}

bool TRingBuffer::Peek(TRingBufferEntry& entry) const {
  entry = entries_[readPos_];
  return true;
}

std::uint32_t TRingBuffer::Available() const {
  // Example: Count 10, ReadPos 8 and WritePos 3 give 10 - 8 + 3 = 5 unread entries.
  if (writePos_ >= readPos_) return writePos_ - readPos_;
  return count_ - readPos_ + writePos_;
}

bool TRingBuffer::PeekString(QByteArray& s, std::uint8_t n) const {
  if (n > count_) {
    s.clear();
    return false;
  }
  s.resize(n);
  std::uint32_t index = readPos_;
  for (std::uint32_t i = 0; i < n; ++i) {
    s[static_cast<qsizetype>(i)] = static_cast<char>(entries_[index].Value);
    index = (index + 1 == count_) ? 0 : index + 1;
  }
  return true;
}

bool TRingBuffer::AfterLossAt(std::uint32_t offset) const {
  if (offset >= Available()) return false;
  return entries_[(readPos_ + offset) % count_].AfterLoss;
}

bool TRingBuffer::LossWithin(std::uint32_t n) const {
  const std::uint32_t available = Available();
  for (std::uint32_t i = 0; i < n && i < available; ++i)
    if (entries_[(readPos_ + i) % count_].AfterLoss) return true;
  return false;
}
