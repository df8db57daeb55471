/*
 * Runs a serial line on a terminal device through one file descriptor. DoOpen opens the device
 * without blocking, locks it, switches it to raw mode and hands the fd to StartLine. From then on
 * the I/O thread in Run waits in WaitForLine, reads input into queue_ under rxMutex_ through
 * TakeArrived, times its wake-ups while output drains, and reports a hang-up once. Configuration,
 * purges, counts and modem lines use the same fd from the caller's thread. After a hang-up they
 * refuse the call or skip the kernel calls that can no longer work. ReleaseLine flushes, unlocks
 * and closes the fd and returns the first failure.
 */
#include "platform/tty_device.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/logger.h"
#include "platform/serial_termios.h"

namespace {

// Gives the character-size flag for a data-bit count; any count other than 5, 6 or 7, including 8
// and out-of-range values, gives CS8.
tcflag_t DataBitsFlag(int bits) {
  switch (bits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

}  // namespace

// Shared by every instance: LogOnce's exchange lets only the first caller in the process write
// each warning.
std::atomic<bool> TtyDevice::loggedParity_{false};
std::atomic<bool> TtyDevice::loggedModem_{false};

TtyDevice::TtyDevice() = default;

TtyDevice::~TtyDevice() { Close(); }

int TtyDevice::DoOpen(const QString& path) {
  // A device that is already open refuses a second open instead of replacing its fd.
  if (fd_ >= 0) return SerialStatus::AccessDenied;
  const QByteArray name = path.toLocal8Bit();
  // O_NONBLOCK keeps open from waiting on the line and makes an empty read return EAGAIN, which
  // TakeArrived treats as no data; O_NOCTTY keeps the device from becoming the process's
  // controlling terminal.
  const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FailWithErrno(errno);
  // flock refuses a second open even within this process and for root;
  // TIOCEXCL keeps other programs from opening the device at all.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved first because close may overwrite it.
    const int err = errno;
    ::close(fd);
    return FailWithErrno(err);
  }
  // fd_ is not set yet, so every failure from here on closes the local fd itself.
  SerialKernelTermios t;
  if (const int err = SerialTermios::Get(fd, t); err != 0) {
    ::close(fd);
    return FailWithErrno(err);
  }
  ::ioctl(fd, TIOCEXCL);
  // Raw at once, so nothing that arrives before Configure is translated.
  t.iflag = 0;
  t.oflag = 0;
  t.lflag = 0;
  // Eight data bits with no parity; CLOCAL ignores the carrier line, CREAD enables the receiver,
  // and HUPCL lowers the modem lines when the device is last closed.
  t.cflag = (t.cflag & ~(CSIZE | PARENB)) | CS8 | CLOCAL | CREAD | HUPCL;
  // A read returns as soon as one byte is there, with no inter-byte timer.
  t.cc[VMIN] = 1;
  t.cc[VTIME] = 0;
  // A speed of zero or less read back from the device is replaced by 9600, the same value
  // baudRate_ starts with.
  if (t.baudRate <= 0) t.baudRate = 9600;
  SerialTermios::Set(fd, t);

  path_ = path;
  // Stays false until the new I/O thread publishes its clock, so IoThreadCpuSeconds gives -1 until
  // then.
  threadClockValid_ = false;
  return StartLine(fd);
}

// The base close runs first; the clock flag is cleared afterwards so a closed device reports -1
// CPU seconds.
int TtyDevice::DoClose() {
  const int status = FdSerialDevice::DoClose();
  threadClockValid_ = false;
  return status;
}

// Unlocking and closing run even when the flush fails; only the first failure is returned.
int TtyDevice::ReleaseLine() {
  int first = SerialStatus::Ok;
  // Discarding pending output keeps close() from waiting for it to drain.
  if (!hungUp_ && ::tcflush(fd_, TCIOFLUSH) != 0) first = FailWithErrno(errno);
  ::flock(fd_, LOCK_UN);
  if (::close(fd_) != 0 && first == SerialStatus::Ok) first = FailWithErrno(errno);
  return first;
}

void TtyDevice::Run() {
  // Named, so per-thread figures can tell it apart.
  pthread_setname_np(pthread_self(), "serial io");
  clockid_t cid;
  if (pthread_getcpuclockid(pthread_self(), &cid) == 0) {
    threadClock_ = cid;
    // Written by the I/O thread and read by IoThreadCpuSeconds on other threads, so both fields
    // are atomics.
    threadClockValid_ = true;
  }
  // Once false, the loop only waits for the stop signal and touches the fd no more.
  bool watchLine = true;
  // Runs at most once per thread: each call site is reached only while watchLine is true, and the
  // lambda sets it false.
  auto hangUp = [&] {
    watchLine = false;
    MarkHungUp();
    Raise(SerialEvent::HangUp);
  };
  for (;;) {
    // -1 makes the wait unbounded when no output is draining.
    int timeoutMs = -1;
    if (watchLine && txPending_) {
      // Output is draining: look again after about the time it needs.
      int queued = 0;
      // A failed query and an empty queue both end the draining: TxEmpty is raised once and
      // txPending_ is cleared.
      if (::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) {
        txPending_ = false;
        Raise(SerialEvent::TxEmpty);
      } else {
        const int baud = std::max(baudRate_.load(), 1);
        // About ten bit times per queued byte, in milliseconds, plus one. Example: 12 bytes at
        // 115200 baud give 120000 / 115200 = 1, plus 1, so 2 ms; 96 bytes at 9600 baud give 100 +
        // 1 = 101, clamped to 100 ms, so long queues are still checked every 100 ms. The 64-bit
        // product keeps large queues from overflowing.
        timeoutMs = std::clamp(static_cast<int>(std::int64_t{queued} * 10000 / baud) + 1, 1, 100);
      }
    }
    short revents = 0;
    const LineWait wait = WaitForLine(watchLine, POLLIN, timeoutMs, revents);
    if (wait == LineWait::Stop) return;
    if (wait == LineWait::Failed) {
      if (!watchLine) return;  // cannot even wait for the stop signal
      // A wait that fails while the line is watched counts as a hang-up; after that the loop only
      // waits for the stop signal.
      hangUp();
      continue;
    }
    // A timeout returns to the top of the loop, so the drain check runs again.
    if (!watchLine || revents == 0) continue;
    if (revents & POLLIN) {
      std::uint32_t events = 0;
      bool gone;
      {
        // DoPurge holds this mutex while it flushes the kernel input and clears the queue, so an
        // append can never fall between those two steps.
        std::lock_guard lock(rxMutex_);
        gone = TakeArrived(events) == Arrival::Gone;
      }
      // Events are raised after the lock is released, so handlers never run under rxMutex_.
      if (events != 0) Raise(events);
      if (gone) {
        hangUp();
      } else if (const int batch = batchMs_.load(); batch > 0) {
        // A stream is handed on in batches: what arrives meanwhile waits in
        // the kernel's buffer (a stop request still ends the wait at once).
        short ignored = 0;
        if (WaitForLine(false, 0, batch, ignored) == LineWait::Stop) return;
      }
    } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
      hangUp();
    }
  }
}

// Reads at most 4096 bytes per call; the rest stays in the kernel buffer for the next wake-up. The
// queue's generation is taken before the read and passed to Append with the bytes.
FdSerialDevice::Arrival TtyDevice::TakeArrived(std::uint32_t& events) {
  std::uint8_t buf[4096];
  const std::uint64_t generation = queue_.Generation();
  const ssize_t r = ::read(fd_, buf, sizeof buf);
  if (r > 0) {
    events |= queue_.Append(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(r)), generation);
    return Arrival::Data;
  }
  // A read of 0 or any error other than EAGAIN or EINTR means the line is gone; those two mean
  // there was nothing to read.
  if (r == 0 || (errno != EAGAIN && errno != EINTR)) return Arrival::Gone;
  return Arrival::Nothing;
}

// Example: tv_sec 2 and tv_nsec 500000000 give 2.5 seconds; -1 when no clock is published or the
// clock can no longer be read.
double TtyDevice::IoThreadCpuSeconds() const {
  if (!threadClockValid_) return -1;
  timespec ts{};
  if (::clock_gettime(threadClock_.load(), &ts) != 0) return -1;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void TtyDevice::LogOnce(std::atomic<bool>& flag, const char* what, int err) {
  // exchange returns the old value, so only the call that first sets the flag writes the warning.
  if (flag.exchange(true)) return;
  Logger::Warning(path_, QStringLiteral("%1 not supported (%2); continuing without it")
                             .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(err))));
}

// TIOCMBIS raises and TIOCMBIC lowers the bits passed in; the call returns NotReady while closed
// and BadCommand after a hang-up.
int TtyDevice::SetModemLine(int bit, bool on, const char* name) {
  if (fd_ < 0) return SerialStatus::NotReady;
  if (hungUp_) return SerialStatus::BadCommand;
  int bits = bit;
  if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return SerialStatus::Ok;
  const int err = errno;
  // Pseudo-terminals and some adapters have no modem lines.
  if (err == ENOTTY || err == EINVAL) {
    LogOnce(loggedModem_, name, err);
    return SerialStatus::Ok;
  }
  return FailWithErrno(err);
}

// Checks run in a fixed order: closed gives NotReady, unsupported settings give InvalidParameter,
// a hung-up line gives BadCommand.
int TtyDevice::DoConfigure(const SerialLineSettings& s) {
  if (fd_ < 0) return SerialStatus::NotReady;
  if (!SettingsSupported(s)) return SerialStatus::InvalidParameter;
  if (hungUp_) return SerialStatus::BadCommand;
  SerialKernelTermios t;
  if (const int err = SerialTermios::Get(fd_, t); err != 0) return FailWithErrno(err);
  t.iflag = 0;
  t.oflag = 0;
  t.lflag = 0;
  // cflag is rebuilt from nothing, so stop-bit, parity and flow bits from an earlier configuration
  // do not survive.
  t.cflag = DataBitsFlag(s.dataBits) | CLOCAL | CREAD | HUPCL;
  if (s.stopBits == SerialLineSettings::StopBits::Two) t.cflag |= CSTOPB;
  switch (s.parity) {
    case SerialLineSettings::Parity::None:
      break;
    case SerialLineSettings::Parity::Odd:
      t.cflag |= PARENB | PARODD;
      break;
    case SerialLineSettings::Parity::Even:
      t.cflag |= PARENB;
      break;
    case SerialLineSettings::Parity::Mark:
      // CMSPAR fixes the parity bit: with PARODD it is always 1 (mark), without it always 0
      // (space).
      t.cflag |= PARENB | PARODD | CMSPAR;
      break;
    case SerialLineSettings::Parity::Space:
      t.cflag |= PARENB | CMSPAR;
      break;
  }
  if (s.parityCheck && s.parity != SerialLineSettings::Parity::None) t.iflag |= INPCK;
  // CRTSCTS covers both directions at once, so either setting turns on hardware flow control.
  if (s.outCtsFlow || s.rtsControl == SerialLineSettings::RtsControl::Handshake) t.cflag |= CRTSCTS;
  if (s.xonXoffOut) t.iflag |= IXON;
  if (s.xonXoffIn) t.iflag |= IXOFF;
  t.cc[VSTART] = static_cast<std::uint8_t>(s.xonChar);
  t.cc[VSTOP] = static_cast<std::uint8_t>(s.xoffChar);
  t.cc[VMIN] = 1;
  t.cc[VTIME] = 0;
  t.baudRate = s.baudRate;
  // The kernel's own call: the C library's tcsetattr reports a failure when
  // a pseudo-terminal drops the parity bits, which is tolerated here.
  if (const int err = SerialTermios::Set(fd_, t); err != 0) return FailWithErrno(err);
  SerialKernelTermios applied;
  // Only the parity-enable bit is compared. If the device dropped it, a warning is logged once and
  // the configuration still succeeds.
  if (SerialTermios::Get(fd_, applied) == 0 && (applied.cflag & PARENB) != (t.cflag & PARENB)) {
    LogOnce(loggedParity_, "parity", EINVAL);
  }

  // The modem lines follow their control modes at the first configuration
  // after open (the kernel raised both on open) and when a mode changes, so
  // a SetDtr survives later changes of speed or parity.
  int first = SerialStatus::Ok;
  if (!configured_ || s.dtrControl != settings_.dtrControl) {
    first = SetModemLine(TIOCM_DTR, s.dtrControl != SerialLineSettings::DtrControl::Disable, "DTR");
  }
  if (!configured_ || s.rtsControl != settings_.rtsControl) {
    const bool high = s.rtsControl == SerialLineSettings::RtsControl::Enable ||
                      s.rtsControl == SerialLineSettings::RtsControl::Handshake;
    const int rc = SetModemLine(TIOCM_RTS, high, "RTS");
    // The DTR result takes precedence over the RTS result.
    if (first == SerialStatus::Ok) first = rc;
  }
  // The comparisons above read the previous settings_, so adopting the new ones must come after
  // them.
  AdoptSettings(s);
  // The I/O thread reads this speed when it times the output drain.
  baudRate_ = s.baudRate;
  return first;
}

// Writes until every byte is taken or the kernel buffer is full. done is the caller's running
// offset, so a later call resumes where this one stopped; EAGAIN or a zero-byte write end the call
// with Ok.
int TtyDevice::WriteAvailable(std::span<const std::uint8_t> data, std::size_t& done) {
  while (done < data.size()) {
    const ssize_t r = ::write(fd_, data.data() + done, data.size() - done);
    if (r > 0) {
      done += static_cast<std::size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN) return FailWithErrno(errno);
    break;  // the line takes no more for now
  }
  return SerialStatus::Ok;
}

int TtyDevice::DoOutputCount(int& count) {
  // The count is 0 on every path except success; a hung-up line reports 0 with Ok.
  count = 0;
  if (fd_ < 0) return SerialStatus::NotReady;
  if (hungUp_) return SerialStatus::Ok;
  int queued = 0;
  if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) return FailWithErrno(errno);
  count = queued;
  return SerialStatus::Ok;
}

int TtyDevice::DoModemStatus(std::uint32_t& status) {
  status = 0;
  if (fd_ < 0) return SerialStatus::NotReady;
  int bits = 0;
  // Lines without modem signals (pseudo-terminals) report none.
  if (::ioctl(fd_, TIOCMGET, &bits) != 0) return SerialStatus::Ok;
  if (bits & TIOCM_CTS) status |= SerialModem::Cts;
  if (bits & TIOCM_DSR) status |= SerialModem::Dsr;
  if (bits & TIOCM_RI) status |= SerialModem::Ring;
  if (bits & TIOCM_CD) status |= SerialModem::Rlsd;
  return SerialStatus::Ok;
}

int TtyDevice::DoPurge(std::uint32_t flags) {
  if (fd_ < 0) return SerialStatus::NotReady;
  int first = SerialStatus::Ok;
  AbortTransfers(flags);
  if (flags & SerialPurge::TxClear) {
    if (!hungUp_ && ::tcflush(fd_, TCOFLUSH) != 0) first = FailWithErrno(errno);
  }
  if (flags & SerialPurge::RxClear) {
    // The kernel flush and the queue clear happen under the I/O thread's lock, so no byte read in
    // between can reach the cleared queue; the queue is cleared even after a hang-up.
    std::lock_guard lock(rxMutex_);
    if (!hungUp_ && ::tcflush(fd_, TCIFLUSH) != 0 && first == SerialStatus::Ok) first = FailWithErrno(errno);
    queue_.Clear();
  }
  return first;
}

int TtyDevice::DoSetDtr(bool on) { return SetModemLine(TIOCM_DTR, on, "DTR"); }

int TtyDevice::DoSetRts(bool on) { return SetModemLine(TIOCM_RTS, on, "RTS"); }
