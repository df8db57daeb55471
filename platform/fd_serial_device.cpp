/*
 * Runs the descriptor side of a queue-backed serial line. StartLine makes two eventfds, one to
 * nudge or stop the I/O thread and one to wake blocked writers, then starts the backend's Run
 * thread; DoClose undoes this in a fixed order. DoWrite alternates the backend's WriteAvailable
 * with a poll for POLLOUT against the abort eventfd until all bytes are out or the deadline, an
 * abort or a line error ends it. Aborts are also counted in txAbortCount_, so a writer can tell an
 * abort made during its own write from a leftover signal.
 */
#include "platform/fd_serial_device.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

namespace {

// Adds one to the eventfd counter so that a poll for POLLIN on it returns; a negative descriptor
// (before StartLine or after Close) is skipped.
void Signal(int eventFd) {
  if (eventFd < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(eventFd, &one, sizeof one);
}

// Reads the counter back to zero so later polls block again; with EFD_NONBLOCK an empty counter
// makes the read fail instead of blocking.
void Drain(int eventFd) {
  if (eventFd < 0) return;
  std::uint64_t value;
  [[maybe_unused]] ssize_t n = ::read(eventFd, &value, sizeof value);
}

}  // namespace

bool FdSerialDevice::IsOpen() const { return fd_ >= 0; }

int FdSerialDevice::StartLine(int fd) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  txAbortFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // If either eventfd fails, both and the taken-over fd are closed, so a failed open holds
  // nothing; errno is saved first because close may change it.
  if (wakeFd_ < 0 || txAbortFd_ < 0) {
    const int err = errno;
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (txAbortFd_ >= 0) ::close(txAbortFd_);
    wakeFd_ = txAbortFd_ = -1;
    ::close(fd);
    return FailWithErrno(err);
  }
  {
    // Cleared before fd_ is set, so PullArrived of this open is not shut out by the previous
    // Close.
    std::lock_guard lock(rxMutex_);
    lineClosing_ = false;
  }
  fd_ = fd;
  stop_ = false;
  txPending_ = false;
  ResetForOpen();
  // The thread starts last, once fd_, the flags and the queue state it reads are in place.
  thread_ = std::thread([this] { Run(); });
  return SerialStatus::Ok;
}

int FdSerialDevice::DoClose() {
  // A second Close, or a Close without an open, returns Ok and touches nothing.
  if (fd_ < 0 && !thread_.joinable()) return SerialStatus::Ok;
  {
    // A reader on another thread looks at the line no more (PullArrived).
    std::lock_guard lock(rxMutex_);
    lineClosing_ = true;
  }
  // Order matters: the I/O thread is stopped and joined, then blocked transfers are woken and
  // writers get up to two seconds to leave, and only then is the descriptor released.
  stop_ = true;
  Wake();
  if (thread_.joinable()) thread_.join();
  // Wake blocked transfers and let a woken writer leave the fd alone.
  queue_.Shutdown();
  AbortWriters();
  {
    std::unique_lock lock(writersMutex_);
    writersDone_.wait_for(lock, std::chrono::seconds(2), [this] { return activeWriters_ == 0; });
  }
  int status = SerialStatus::Ok;
  if (fd_ >= 0) {
    status = ReleaseLine();
    fd_ = -1;
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (txAbortFd_ >= 0) ::close(txAbortFd_);
  wakeFd_ = txAbortFd_ = -1;
  return status;
}

void FdSerialDevice::Wake() { Signal(wakeFd_); }

void FdSerialDevice::AbortWriters() {
  // The count goes up before the signal, so a woken writer sees a count other than the one it took
  // at its start.
  ++txAbortCount_;
  Signal(txAbortFd_);
}

void FdSerialDevice::AbortTransfers(std::uint32_t purgeFlags) {
  if (purgeFlags & SerialPurge::TxAbort) AbortWriters();
  if (purgeFlags & SerialPurge::RxAbort) queue_.Abort();
}

void FdSerialDevice::MarkHungUp() {
  hungUp_ = true;
  queue_.SetHungUp();
  AbortWriters();
}

FdSerialDevice::LineWait FdSerialDevice::WaitForLine(bool watchLine, short events, int timeoutMs,
                                                     short& revents) {
  revents = 0;
  // poll ignores a negative fd, so with watchLine false only the wake eventfd is watched; EINTR is
  // reported as Ready with revents 0.
  pollfd fds[2] = {{watchLine ? fd_ : -1, events, 0}, {wakeFd_, POLLIN, 0}};
  if (::poll(fds, 2, timeoutMs) < 0) return errno == EINTR ? LineWait::Ready : LineWait::Failed;
  if (fds[1].revents & POLLIN) {
    Drain(wakeFd_);
    // Wake also sends plain nudges (after a write); only with stop_ set does this become Stop.
    if (stop_) return LineWait::Stop;
  }
  revents = fds[0].revents;
  return LineWait::Ready;
}

int FdSerialDevice::DoWrite(std::span<const std::uint8_t> data, int& transferred) {
  transferred = 0;
  if (fd_ < 0) return SerialStatus::NotReady;
  if (hungUp_) return SerialStatus::BadCommand;
  if (data.empty()) return SerialStatus::Ok;
  {
    std::lock_guard lock(writersMutex_);
    ++activeWriters_;
  }
  const int fd = fd_;
  const std::uint32_t multiplier = timeouts_.writeTotalMultiplier;
  const std::uint32_t constant = timeouts_.writeTotalConstant;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // kMaxDword in either field, or a total of 0, means no deadline. Example: multiplier 2, constant
  // 100, 50 bytes gives 200 ms.
  if (multiplier != SerialTimeouts::kMaxDword && constant != SerialTimeouts::kMaxDword) {
    const std::uint64_t ms = std::uint64_t{multiplier} * data.size() + constant;
    if (ms != 0) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  }
  // A signal left by an earlier abort is drained before the count is taken, so only an abort from
  // here on ends this write.
  Drain(txAbortFd_);
  const std::uint64_t abortAtStart = txAbortCount_.load();
  int status = SerialStatus::Ok;
  std::size_t done = 0;
  for (;;) {
    status = WriteAvailable(data, done);
    if (status != SerialStatus::Ok || done == data.size()) break;
    int waitMs = -1;
    if (deadline) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;  // time-out: no failure, the count tells
      // Capped at 2^30 ms so the value fits poll's int.
      waitMs = static_cast<int>(std::min<std::int64_t>(left, 1 << 30));
    }
    pollfd fds[2] = {{fd, POLLOUT, 0}, {txAbortFd_, POLLIN, 0}};
    const int n = ::poll(fds, 2, waitMs);
    if (n < 0 && errno != EINTR) {
      status = FailWithErrno(errno);
      break;
    }
    if (fds[1].revents & POLLIN) {
      // A readable abort fd with an unchanged count is a leftover signal: it is drained and the
      // wait goes on.
      if (txAbortCount_.load() != abortAtStart) break;
      Drain(txAbortFd_);
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      status = SerialStatus::BadCommand;
      break;
    }
  }
  // A hang-up fails the write only when no byte went out; otherwise the count is returned with the
  // loop's status.
  if (hungUp_ && done == 0) status = SerialStatus::BadCommand;
  transferred = static_cast<int>(done);
  {
    std::lock_guard lock(writersMutex_);
    --activeWriters_;
  }
  writersDone_.notify_all();
  // The I/O thread is woken to raise TxEmpty later or to pass on output waiting for it.
  if (done > 0 && (EventMask() & SerialEvent::TxEmpty)) txPending_ = true;
  if (txPending_ || OutputWaiting()) Wake();
  return status;
}

bool FdSerialDevice::PullArrived() {
  std::uint32_t events = 0;
  bool data = false;
  {
    std::lock_guard lock(rxMutex_);
    if (lineClosing_ || fd_ < 0) return false;
    data = TakeArrived(events) == Arrival::Data;
  }
  // Events are raised after rxMutex_ is released, so the callback never runs under it.
  if (events != 0) Raise(events);
  return data;
}
