/*
 * Buffers bytes from one I/O thread and serves them to the owner's blocking reads under the
 * classic read time-outs, all under one mutex. Append queues bytes, reports event bits and bumps
 * wakeups_. Read takes bytes and waits on arrived_ until that counter moves or a deadline passes.
 * Overflow drops are counted, and their read-stream positions are kept for LossesReadSince. Reset
 * must come before each open, since Shutdown leaves the queue refusing appends.
 */
#include "platform/serial_input_queue.h"

#include <algorithm>
#include <optional>
#include <utility>

SerialInputQueue::SerialInputQueue(std::size_t capacity) : capacity_(capacity) {}

void SerialInputQueue::SetClock(WaitClock& clock) { clock_ = &clock; }

void SerialInputQueue::SetCapacity(std::size_t capacity) {
  std::lock_guard lock(mutex_);
  capacity_ = capacity;
}

std::size_t SerialInputQueue::Capacity() const {
  std::lock_guard lock(mutex_);
  return capacity_;
}

void SerialInputQueue::SetEventChar(std::uint8_t eventChar) {
  std::lock_guard lock(mutex_);
  eventChar_ = eventChar;
}

void SerialInputQueue::SetDiscardNull(bool discard) {
  std::lock_guard lock(mutex_);
  discardNull_ = discard;
}

// Bumps the generation so bytes read before the reset are refused; dropped_ is kept, so it counts
// over the queue's life.
void SerialInputQueue::Reset() {
  std::lock_guard lock(mutex_);
  data_.clear();
  ++generation_;
  errors_ = 0;
  hungUp_ = false;
  shutDown_ = false;
  lastArrival_ = {};
  readCount_ = 0;
  losses_.clear();
}

std::uint64_t SerialInputQueue::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

std::uint32_t SerialInputQueue::Append(std::span<const std::uint8_t> bytes) {
  return Append(bytes, Generation());
}

std::uint32_t SerialInputQueue::Append(std::span<const std::uint8_t> bytes, std::uint64_t generation) {
  std::uint32_t events = 0;
  {
    std::lock_guard lock(mutex_);
    // Bytes from an older generation, or arriving after shutdown or hang-up, vanish without
    // events, errors or drop counts.
    if (generation != generation_ || shutDown_ || hungUp_) return 0;
    const std::size_t before = data_.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::uint8_t b = bytes[i];
      if (discardNull_ && b == 0) continue;
      // Example: capacity 4096, 4090 queued, 10 bytes arrive: six are queued, RxOver is set and
      // four are counted as dropped; the loop stops so stream order holds.
      if (data_.size() >= capacity_) {
        errors_ |= SerialLineError::RxOver;
        // The next byte queued follows the ones dropped here.
        const std::uint64_t next = readCount_ + data_.size();
        // Overflows with nothing queued in between mark the same position, so each position is
        // stored once and the deque stays ascending.
        if (losses_.empty() || losses_.back() != next) losses_.push_back(next);
        // The rest would have been queued but for the lack of room.
        dropped_ += static_cast<std::uint64_t>(std::count_if(
            bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(),
            [this](std::uint8_t v) { return !discardNull_ || v != 0; }));
        break;
      }
      data_.push_back(b);
      if (b == eventChar_) events |= SerialEvent::RxFlag;
    }
    const std::size_t after = data_.size();
    // Nothing queued (nulls discarded or queue full) returns 0: RxFlag is only raised by a queued
    // byte, and readers are not woken.
    if (after == before) return events;
    events |= SerialEvent::RxChar;
    // The mark is capacity less a fifth rounded down: 4096 gives 4096 - 819 = 3277; only the
    // append crossing it reports Rx80Full.
    const std::size_t mark = capacity_ - capacity_ / 5;
    if (before < mark && after >= mark) events |= SerialEvent::Rx80Full;
    lastArrival_ = clock_.load()->Now();
    WakeReadersLocked();
  }
  arrived_.notify_all();
  return events;
}

std::size_t SerialInputQueue::TakeLocked(std::span<std::uint8_t> out) {
  const std::size_t n = std::min(out.size(), data_.size());
  std::copy_n(data_.begin(), n, out.begin());
  data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(n));
  readCount_ += n;
  return n;
}

int SerialInputQueue::Read(std::span<std::uint8_t> buffer, const SerialTimeouts& timeouts, int& transferred,
                           ReadEnd* end) {
  transferred = 0;
  const std::size_t n = buffer.size();
  WaitClock& clock = *clock_.load();
  const TimePoint start = clock.Now();
  const std::uint32_t interval = timeouts.readInterval;
  const std::uint32_t multiplier = timeouts.readTotalMultiplier;
  const std::uint32_t constant = timeouts.readTotalConstant;

  // (MAXDWORD, 0, 0): whatever is queued, at once.
  const bool immediate = interval == SerialTimeouts::kMaxDword && multiplier == 0 && constant == 0;
  // (MAXDWORD, MAXDWORD, 0 < C < MAXDWORD): at once when anything is
  // queued, otherwise the first byte that arrives within C.
  const bool firstByte = interval == SerialTimeouts::kMaxDword && multiplier == SerialTimeouts::kMaxDword &&
                         constant != 0 && constant != SerialTimeouts::kMaxDword;

  // Example: multiplier 10, constant 100, 50-byte buffer: deadline 600 ms after start; the sum is
  // 64-bit so it cannot wrap.
  std::optional<TimePoint> total;
  if (firstByte) {
    total = start + std::chrono::milliseconds(constant);
  } else if (!immediate && multiplier != SerialTimeouts::kMaxDword && constant != SerialTimeouts::kMaxDword) {
    const std::uint64_t ms = std::uint64_t{multiplier} * n + constant;
    if (ms != 0) total = start + std::chrono::milliseconds(ms);
  }
  // The interval limit starts only after a byte is read; 0 and MAXDWORD turn it off.
  const bool intervalActive = interval != 0 && interval != SerialTimeouts::kMaxDword;

  std::unique_lock lock(mutex_);
  // Only an Abort or Shutdown after this read began ends it.
  const std::uint64_t abortAtStart = abortCount_;
  std::size_t got = 0;
  ReadEnd why = ReadEnd::Done;
  for (;;) {
    got += TakeLocked(buffer.subspan(got));
    // Checked before hang-up and abort, so a read that already has all it needs succeeds on a
    // closed line.
    if (got == n || immediate || (firstByte && got > 0)) break;
    if (hungUp_ || shutDown_) {
      why = ReadEnd::Closed;
      break;
    }
    if (abortCount_ != abortAtStart) {
      why = ReadEnd::Aborted;
      break;
    }
    std::optional<TimePoint> deadline = total;
    if (intervalActive && got > 0) {
      // Measured from the newest arrival but never before the read began, so bytes queued earlier
      // don't shorten it.
      const TimePoint gapEnd = std::max(lastArrival_, start) + std::chrono::milliseconds(interval);
      deadline = deadline ? std::min(*deadline, gapEnd) : gapEnd;
    }
    if (deadline && clock.Now() >= *deadline) {
      why = ReadEnd::TimedOut;
      break;
    }
    // The predicate holds only once wakeups_ moves past this snapshot, which Append, Abort,
    // SetHungUp and Shutdown cause.
    const std::uint64_t seen = wakeups_;
    clock.WaitUntil(lock, arrived_, deadline, [&] { return wakeups_ != seen; });
  }
  if (end != nullptr) *end = why;
  transferred = static_cast<int>(got);
  // A time-out or abort with nothing read still returns Ok with transferred 0.
  if (got == 0 && n > 0 && (hungUp_ || shutDown_)) return SerialStatus::BadCommand;
  return SerialStatus::Ok;
}

std::size_t SerialInputQueue::Size() const {
  std::lock_guard lock(mutex_);
  return data_.size();
}

void SerialInputQueue::Clear() {
  std::lock_guard lock(mutex_);
  data_.clear();
  // Drops among the purged bytes are no gap in what is read from now on.
  losses_.clear();
  // A chunk the I/O thread is reading now is refused by Append; errors and the read count stay.
  ++generation_;
}

void SerialInputQueue::Abort() {
  {
    std::lock_guard lock(mutex_);
    ++abortCount_;
    WakeReadersLocked();
  }
  arrived_.notify_all();
}

void SerialInputQueue::SetHungUp() {
  {
    std::lock_guard lock(mutex_);
    hungUp_ = true;
    WakeReadersLocked();
  }
  arrived_.notify_all();
}

bool SerialInputQueue::HungUp() const {
  std::lock_guard lock(mutex_);
  return hungUp_;
}

void SerialInputQueue::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    ++abortCount_;
    WakeReadersLocked();
  }
  arrived_.notify_all();
}

void SerialInputQueue::AddErrors(std::uint32_t errors) {
  std::lock_guard lock(mutex_);
  errors_ |= errors;
}

std::uint32_t SerialInputQueue::TakeErrors() {
  std::lock_guard lock(mutex_);
  return std::exchange(errors_, 0u);
}

SerialInputQueue::TimePoint SerialInputQueue::LastArrival() const {
  std::lock_guard lock(mutex_);
  return lastArrival_;
}

std::uint64_t SerialInputQueue::DroppedCount() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

std::uint64_t SerialInputQueue::ReadCount() const {
  std::lock_guard lock(mutex_);
  return readCount_;
}

std::vector<int> SerialInputQueue::LossesReadSince(std::uint64_t from) {
  std::lock_guard lock(mutex_);
  std::vector<int> offsets;
  // Example: from 100, readCount_ 130, losses {90, 110, 140}: 90 is forgotten, 110 gives offset
  // 10, 140 stays for bytes still queued.
  while (!losses_.empty() && losses_.front() < readCount_) {
    if (losses_.front() >= from) offsets.push_back(static_cast<int>(losses_.front() - from));
    losses_.pop_front();
  }
  return offsets;
}
