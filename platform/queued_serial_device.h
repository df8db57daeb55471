#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/serial_device.h"
#include "platform/serial_input_queue.h"

// What every serial line backend shares above its transport: the input
// queue fed by the backend's I/O thread with its read time-out engine, the
// time-outs, the line settings last configured, the hang-up flag and the
// event mask and callback.
//
// A backend opens and closes its line, configures it and moves bytes out;
// reads, input counts, line errors and event reporting are served here.
class QueuedSerialDevice : public SerialDevice {
 public:
  QueuedSerialDevice(const QueuedSerialDevice&) = delete;
  QueuedSerialDevice& operator=(const QueuedSerialDevice&) = delete;

  void SetEventMask(std::uint32_t mask) override;
  void SetEventCallback(EventCallback callback) override;
  std::chrono::steady_clock::time_point LastArrival() const override { return queue_.LastArrival(); }
  std::uint64_t InputBytesDropped() const override { return queue_.DroppedCount(); }
  std::vector<int> LastReadLosses() const override { return lastReadLosses_; }

  // The clock of the read time-outs and arrival times (the steady clock
  // unless a test hands in its own); set while no read runs.
  void SetReadClock(WaitClock& clock) { queue_.SetClock(clock); }

 protected:
  int DoSetTimeouts(const SerialTimeouts& timeouts) override;
  int DoSetQueueSizes(int inputSize, int outputSize) override;
  int DoRead(std::span<std::uint8_t> buffer, int& transferred) override;
  int DoInputCount(int& count) override;
  int DoCommErrors(std::uint32_t& errors) override;

  QueuedSerialDevice() = default;

  // Whether Configure can apply `settings` at all (positive rate, 5 to 8
  // data bits, no 1.5 stop bits).
  static bool SettingsSupported(const SerialLineSettings& settings);

  // Prepares the shared state for a new open: empty queue, not hung up,
  // not configured yet.
  void ResetForOpen();
  // Records `settings` as the line's current ones once the backend applied
  // them, and hands the event character and null discarding to the queue.
  void AdoptSettings(const SerialLineSettings& settings);

  // DoRead's reading of the queue under the time-outs, without the losses.
  int ReadQueue(std::span<std::uint8_t> buffer, int& transferred);

  // Moves what the line already received but the I/O thread has not handed
  // on yet into the queue, without waiting; true when anything moved. A
  // timed read that comes up short at its deadline asks for it, so a reply
  // that arrived in time is not missed because the I/O thread was kept off
  // the processor (or is gathering a batch). Only a read its deadline ended
  // asks. Close may run on another thread meanwhile: a backend takes
  // nothing from a line whose Close has begun.
  virtual bool PullArrived() { return false; }

  // A read of the queue that began at the queue's read count `from` ended:
  // keeps where its bytes follow dropped ones (LastReadLosses).
  void NoteReadLosses(std::uint64_t from) { lastReadLosses_ = queue_.LossesReadSince(from); }

  // Reports the `events` the mask selects (HangUp always) to the callback.
  void Raise(std::uint32_t events);
  std::uint32_t EventMask() const { return eventMask_.load(); }

  SerialInputQueue queue_;
  SerialTimeouts timeouts_{};
  SerialLineSettings settings_{};  // as last configured in this open
  bool configured_ = false;        // Configure succeeded since the open
  std::atomic<bool> hungUp_{false};

 private:
  std::atomic<std::uint32_t> eventMask_{0};
  std::vector<int> lastReadLosses_;  // the reading thread's only
  std::mutex callbackMutex_;
  EventCallback callback_;
};
