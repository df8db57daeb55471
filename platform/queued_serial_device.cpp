/*
 * Holds the device logic that works only on the input queue and stored state. Settings and
 * timeouts are kept for the transfers, the queue serves reads, counts and error bits, and Raise
 * passes events through the mask to the callback. A read waits on the queue under the stored
 * timeouts; one its deadline ended short gets a single PullArrived look at the line, and what that
 * appended is taken without waiting again.
 */
#include "platform/queued_serial_device.h"

bool QueuedSerialDevice::SettingsSupported(const SerialLineSettings& s) {
  // Rejects a zero or negative baud rate, data bits outside 5..8 and 1.5 stop bits.
  return s.baudRate > 0 && s.dataBits >= 5 && s.dataBits <= 8 &&
         s.stopBits != SerialLineSettings::StopBits::OneAndHalf;
}

void QueuedSerialDevice::ResetForOpen() {
  queue_.Reset();
  // configured_ stays false until the next AdoptSettings, though settings_ keeps its old value.
  hungUp_ = false;
  configured_ = false;
}

void QueuedSerialDevice::AdoptSettings(const SerialLineSettings& settings) {
  queue_.SetEventChar(static_cast<std::uint8_t>(settings.eventChar));
  queue_.SetDiscardNull(settings.discardNull);
  settings_ = settings;
  configured_ = true;
}

void QueuedSerialDevice::Raise(std::uint32_t events) {
  // HangUp always passes, mask or not. The callback runs under callbackMutex_, so SetEventCallback
  // cannot swap it mid-call.
  const std::uint32_t bits = (events & eventMask_.load()) | (events & SerialEvent::HangUp);
  if (bits == 0) return;
  std::lock_guard lock(callbackMutex_);
  if (callback_) callback_(bits);
}

int QueuedSerialDevice::DoSetTimeouts(const SerialTimeouts& timeouts) {
  timeouts_ = timeouts;
  return SerialStatus::Ok;
}

int QueuedSerialDevice::DoSetQueueSizes(int inputSize, int outputSize) {
  // Only the input size sets a capacity; an output size of 0 is accepted.
  if (inputSize <= 0 || outputSize < 0) return SerialStatus::InvalidParameter;
  queue_.SetCapacity(static_cast<std::size_t>(inputSize));
  return SerialStatus::Ok;
}

int QueuedSerialDevice::DoRead(std::span<std::uint8_t> buffer, int& transferred) {
  transferred = 0;
  lastReadLosses_.clear();
  if (!IsOpen()) return SerialStatus::NotReady;
  // The queue's read count before the read lets NoteReadLosses tell what this read took.
  const std::uint64_t from = queue_.ReadCount();
  const int status = ReadQueue(buffer, transferred);
  NoteReadLosses(from);
  return status;
}

int QueuedSerialDevice::ReadQueue(std::span<std::uint8_t> buffer, int& transferred) {
  SerialInputQueue::ReadEnd end = SerialInputQueue::ReadEnd::Done;
  const int status = queue_.Read(buffer, timeouts_, transferred, &end);
  // Only a read its deadline ended looks at the line once more: one that an
  // abort, a hang-up or Close ended takes nothing after that.
  if (status != SerialStatus::Ok || end != SerialInputQueue::ReadEnd::TimedOut || hungUp_) return status;
  // Short at the deadline: bytes the line holds arrived in time all the same.
  if (!PullArrived()) return status;
  // These timeouts make the second read take what is queued at once instead of waiting again.
  SerialTimeouts noWait = timeouts_;
  noWait.readInterval = SerialTimeouts::kMaxDword;
  noWait.readTotalMultiplier = 0;
  noWait.readTotalConstant = 0;
  int more = 0;
  // The second read fills the buffer after the bytes already taken, and its status is returned.
  const int again = queue_.Read(buffer.subspan(static_cast<std::size_t>(transferred)), noWait, more);
  transferred += more;
  return again;
}

int QueuedSerialDevice::DoInputCount(int& count) {
  count = 0;
  if (!IsOpen()) return SerialStatus::NotReady;
  count = static_cast<int>(queue_.Size());
  return SerialStatus::Ok;
}

int QueuedSerialDevice::DoCommErrors(std::uint32_t& errors) {
  errors = 0;
  if (!IsOpen()) return SerialStatus::NotReady;
  errors = queue_.TakeErrors();
  return SerialStatus::Ok;
}

void QueuedSerialDevice::SetEventMask(std::uint32_t mask) { eventMask_ = mask; }

void QueuedSerialDevice::SetEventCallback(EventCallback callback) {
  std::lock_guard lock(callbackMutex_);
  callback_ = std::move(callback);
}
