#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/fake_serial_line.h"
#include "platform/queued_serial_device.h"

// An in-process serial device for tests, bound to a FakeSerialLine.
//
// It behaves like a real line towards its owner: its own I/O thread delivers
// injected input into the same input queue and read time-out engine the
// real backends use, raises the masked events, and reports a hang-up once.
// Writes complete at once and are handed to the line.
class FakeSerialDevice : public QueuedSerialDevice {
 public:
  // Makes `line` reachable under `name` through SerialDevice::CreateFor.
  static void Register(const QString& name, std::shared_ptr<FakeSerialLine> line);
  static void Unregister(const QString& name);
  // The line registered under `name`, or null.
  static std::shared_ptr<FakeSerialLine> Find(const QString& name);

  // A device bound to `line`; Open then ignores the path's registration.
  explicit FakeSerialDevice(std::shared_ptr<FakeSerialLine> line = nullptr);
  ~FakeSerialDevice() override;

  bool IsOpen() const override;

  std::shared_ptr<FakeSerialLine> Line() const { return line_; }

 protected:
  int DoOpen(const QString& path) override;
  int DoClose() override;
  int DoConfigure(const SerialLineSettings& settings) override;
  int DoSetTimeouts(const SerialTimeouts& timeouts) override;
  int DoSetQueueSizes(int inputSize, int outputSize) override;

  // With the line's immediate input and nothing pending, no input can come
  // while the reader waits: the read returns at once with what is queued.
  int DoRead(std::span<std::uint8_t> buffer, int& transferred) override;
  int DoWrite(std::span<const std::uint8_t> data, int& transferred) override;

  int DoOutputCount(int& count) override;
  int DoCommErrors(std::uint32_t& errors) override;
  int DoModemStatus(std::uint32_t& status) override;
  int DoPurge(std::uint32_t flags) override;
  int DoSetDtr(bool on) override;
  int DoSetRts(bool on) override;

  bool PullArrived() override;

 private:
  friend class FakeSerialLine;

  void Run();
  // Moves the line's bytes that are due into the queue; true when any
  // moved, `events` gets the bits they raise.
  bool DeliverDue(std::uint32_t& events);

  std::shared_ptr<FakeSerialLine> line_;
  bool boundAtCreation_ = false;
  std::atomic<bool> open_{false};
  bool stop_ = false;            // guarded by the line's mutex
  bool txEmptyPending_ = false;  // guarded by the line's mutex
  std::thread thread_;
  std::mutex deliverMutex_;
  bool closing_ = false;  // under deliverMutex_: Close has begun
};
