#include "platform/fake_serial_device.h"

#include <QMap>

namespace {

// Maps a name to its line under one mutex; Register with a name already present replaces the
// earlier line.
struct Registry {
  std::mutex mutex;
  QMap<QString, std::shared_ptr<FakeSerialLine>> lines;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Line level a control mode asks for: 1 high, 0 low, -1 left alone.
int DtrLevel(SerialLineSettings::DtrControl c) {
  // Disable gives 0 (low); every other mode gives 1 (high). The -1 case is chosen in DoConfigure.
  return c == SerialLineSettings::DtrControl::Disable ? 0 : 1;
}
int RtsLevel(SerialLineSettings::RtsControl c) {
  return c == SerialLineSettings::RtsControl::Disable ? 0 : 1;
}

}  // namespace

void FakeSerialDevice::Register(const QString& name, std::shared_ptr<FakeSerialLine> line) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.lines.insert(name, std::move(line));
}

void FakeSerialDevice::Unregister(const QString& name) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.lines.remove(name);
}

// An unknown name yields a null pointer, which DoOpen turns into NotFound.
std::shared_ptr<FakeSerialLine> FakeSerialDevice::Find(const QString& name) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return r.lines.value(name);
}

FakeSerialDevice::FakeSerialDevice(std::shared_ptr<FakeSerialLine> line)
    : line_(std::move(line)), boundAtCreation_(line_ != nullptr) {}

FakeSerialDevice::~FakeSerialDevice() { Close(); }

int FakeSerialDevice::DoOpen(const QString& path) {
  if (open_) return SerialStatus::AccessDenied;
  // An unbound device looks its line up again on every open, so a reopen picks up whatever is
  // registered then.
  if (!boundAtCreation_) line_ = Find(path);
  if (!line_) return SerialStatus::NotFound;
  ResetForOpen();
  int err = 0;
  // A line that already has a device attached refuses with AccessDenied.
  const int rc = line_->Attach(this, err);
  if (rc != SerialStatus::Ok) {
    if (err != 0) FailWithErrno(err);
    return rc;
  }
  {
    // The previous close left stop_ true; without this reset the new I/O thread would return at
    // once.
    std::lock_guard lock(line_->mutex_);
    stop_ = false;
    txEmptyPending_ = false;
  }
  {
    std::lock_guard deliver(deliverMutex_);
    closing_ = false;
  }
  open_ = true;
  // Started last, after the flags are reset, so the loop never sees the previous session's stop.
  thread_ = std::thread([this] { Run(); });
  return SerialStatus::Ok;
}

int FakeSerialDevice::DoClose() {
  if (!open_) return SerialStatus::Ok;
  {
    // A reader on another thread takes nothing more off the line, which the
    // next device to open it may own.
    std::lock_guard deliver(deliverMutex_);
    // Set before the thread is stopped, so a concurrent PullArrived cannot move bytes after this
    // point.
    closing_ = true;
  }
  {
    std::lock_guard lock(line_->mutex_);
    stop_ = true;
  }
  line_->deviceWake_.notify_all();
  // Joined before Detach, so the thread never touches the line once another device may own it.
  if (thread_.joinable()) thread_.join();
  queue_.Shutdown();
  line_->Detach(this);
  open_ = false;
  return SerialStatus::Ok;
}

bool FakeSerialDevice::IsOpen() const { return open_; }

// Checks run in priority order: stop, hung-up idle, hang-up, TxEmpty, held delivery, then due
// input. The line's mutex is released around every Raise, so code reached from an event can take
// it.
void FakeSerialDevice::Run() {
  FakeSerialLine& line = *line_;
  std::unique_lock lock(line.mutex_);
  for (;;) {
    if (stop_) return;
    if (hungUp_) {
      line.deviceWake_.wait(lock);
      continue;
    }
    if (line.hangUpPending_) {
      line.hangUpPending_ = false;
      // Input still pending at a hang-up never arrives, and the hang-up is raised only once, since
      // hungUp_ then parks the loop.
      line.pending_.clear();
      hungUp_ = true;
      lock.unlock();
      queue_.SetHungUp();
      Raise(SerialEvent::HangUp);
      lock.lock();
      continue;
    }
    if (txEmptyPending_) {
      txEmptyPending_ = false;
      lock.unlock();
      Raise(SerialEvent::TxEmpty);
      lock.lock();
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    // Holding delivery stops only input; a hang-up or TxEmpty still goes through.
    if (line.deliveryHeld_) {
      line.deviceWake_.wait(lock);
      continue;
    }
    if (!line.pending_.empty() && line.pending_.front().due <= now) {
      lock.unlock();
      std::uint32_t events = 0;
      DeliverDue(events);
      Raise(events);
      lock.lock();
      continue;
    }
    if (line.pending_.empty()) {
      line.deviceWake_.wait(lock);
    } else {
      // pending_ is sorted by due time, so the front holds the earliest wake-up.
      line.deviceWake_.wait_until(lock, line.pending_.front().due);
    }
  }
}

int FakeSerialDevice::DoConfigure(const SerialLineSettings& settings) {
  if (!open_) return SerialStatus::NotReady;
  if (!SettingsSupported(settings)) return SerialStatus::InvalidParameter;
  // The control modes drive the lines at the first configuration after
  // open and whenever a mode changes, so SetDtr survives other changes.
  const int dtr =
      (!configured_ || settings.dtrControl != settings_.dtrControl) ? DtrLevel(settings.dtrControl) : -1;
  const int rts =
      (!configured_ || settings.rtsControl != settings_.rtsControl) ? RtsLevel(settings.rtsControl) : -1;
  AdoptSettings(settings);
  line_->DriveLines(dtr, rts);
  FakeSerialLine::Call call;
  call.kind = FakeSerialLine::Call::Kind::Configure;
  call.settings = settings;
  line_->Record(std::move(call));
  return SerialStatus::Ok;
}

int FakeSerialDevice::DoSetTimeouts(const SerialTimeouts& timeouts) {
  // The base class keeps the timeouts even while closed; only an open device records the call.
  QueuedSerialDevice::DoSetTimeouts(timeouts);
  if (!open_) return SerialStatus::Ok;
  FakeSerialLine::Call call;
  call.kind = FakeSerialLine::Call::Kind::SetTimeouts;
  call.timeouts = timeouts;
  line_->Record(std::move(call));
  return SerialStatus::Ok;
}

int FakeSerialDevice::DoSetQueueSizes(int inputSize, int outputSize) {
  const int status = QueuedSerialDevice::DoSetQueueSizes(inputSize, outputSize);
  // A rejected size or a closed device is not recorded.
  if (status != SerialStatus::Ok || !open_) return status;
  FakeSerialLine::Call call;
  call.kind = FakeSerialLine::Call::Kind::SetQueueSizes;
  call.inputSize = inputSize;
  call.outputSize = outputSize;
  line_->Record(std::move(call));
  return SerialStatus::Ok;
}

bool FakeSerialDevice::DeliverDue(std::uint32_t& events) {
  // Held from taking the bytes off the line until they are queued, so they
  // reach the queue in the order they came, whoever delivers them.
  std::lock_guard deliver(deliverMutex_);
  if (closing_) return false;
  std::vector<std::vector<std::uint8_t>> due;
  {
    std::lock_guard lock(line_->mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Stops at a pending hang-up, so no bytes taken after it reach the queue.
    while (!line_->hangUpPending_ && !line_->pending_.empty() && line_->pending_.front().due <= now) {
      due.push_back(std::move(line_->pending_.front().bytes));
      line_->pending_.pop_front();
    }
  }
  for (const auto& bytes : due) events |= queue_.Append(bytes);
  return !due.empty();
}

bool FakeSerialDevice::PullArrived() {
  if (!open_) return false;
  std::uint32_t events = 0;
  const bool moved = DeliverDue(events);
  if (events != 0) Raise(events);
  return moved;
}

int FakeSerialDevice::DoRead(std::span<std::uint8_t> buffer, int& transferred) {
  bool now = false;
  if (open_) {
    std::lock_guard lock(line_->mutex_);
    // With immediate input and nothing pending, no byte can arrive during a wait, so the read does
    // not wait.
    now = line_->immediateInput_ && line_->pending_.empty();
  }
  if (!now) return QueuedSerialDevice::DoRead(buffer, transferred);
  transferred = 0;
  SerialTimeouts noWait = timeouts_;
  noWait.readInterval = SerialTimeouts::kMaxDword;
  noWait.readTotalMultiplier = 0;
  noWait.readTotalConstant = 0;
  // The read count before the read goes to NoteReadLosses.
  const std::uint64_t from = queue_.ReadCount();
  const int status = queue_.Read(buffer, noWait, transferred);
  NoteReadLosses(from);
  return status;
}

int FakeSerialDevice::DoWrite(std::span<const std::uint8_t> data, int& transferred) {
  transferred = 0;
  if (!open_) return SerialStatus::NotReady;
  // Once hung up, every write fails.
  if (hungUp_) return SerialStatus::BadCommand;
  // An empty write is neither recorded nor answered.
  if (data.empty()) return SerialStatus::Ok;
  FakeSerialLine::Call call;
  call.kind = FakeSerialLine::Call::Kind::Write;
  call.data.assign(data.begin(), data.end());
  // Recorded before the responder runs, so a responder that inspects Written or Calls sees this
  // write.
  line_->Record(std::move(call));
  transferred = static_cast<int>(data.size());
  line_->RespondTo(data);
  if (EventMask() & SerialEvent::TxEmpty) {
    // Reported from the I/O thread, like the real lines (with immediate
    // input, at once, like the input).
    bool now = false;
    {
      std::lock_guard lock(line_->mutex_);
      now = line_->immediateInput_;
      txEmptyPending_ = !now;
    }
    if (now) {
      Raise(SerialEvent::TxEmpty);
    } else {
      line_->deviceWake_.notify_all();
    }
  }
  return SerialStatus::Ok;
}

// Writes complete at once, so nothing is ever left to send.
int FakeSerialDevice::DoOutputCount(int& count) {
  count = 0;
  return open_ ? SerialStatus::Ok : SerialStatus::NotReady;
}

int FakeSerialDevice::DoCommErrors(std::uint32_t& errors) {
  errors = 0;
  if (!open_) return SerialStatus::NotReady;
  // Both sources are taken, so each error is reported once.
  errors = queue_.TakeErrors() | line_->TakeInjectedErrors();
  return SerialStatus::Ok;
}

int FakeSerialDevice::DoModemStatus(std::uint32_t& status) {
  status = 0;
  if (!open_) return SerialStatus::NotReady;
  status = line_->ModemStatusBits();
  return SerialStatus::Ok;
}

// The call is recorded whatever the flags, including 0.
int FakeSerialDevice::DoPurge(std::uint32_t flags) {
  if (!open_) return SerialStatus::NotReady;
  if (flags & SerialPurge::RxClear) queue_.Clear();
  if (flags & SerialPurge::RxAbort) queue_.Abort();
  FakeSerialLine::Call call;
  call.kind = FakeSerialLine::Call::Kind::Purge;
  call.flags = flags;
  line_->Record(std::move(call));
  return SerialStatus::Ok;
}

int FakeSerialDevice::DoSetDtr(bool on) {
  if (!open_) return SerialStatus::NotReady;
  FakeSerialLine::Call call;
  call.kind = FakeSerialLine::Call::Kind::SetDtr;
  call.on = on;
  line_->Record(std::move(call));
  return SerialStatus::Ok;
}

int FakeSerialDevice::DoSetRts(bool on) {
  if (!open_) return SerialStatus::NotReady;
  FakeSerialLine::Call call;
  call.kind = FakeSerialLine::Call::Kind::SetRts;
  call.on = on;
  line_->Record(std::move(call));
  return SerialStatus::Ok;
}
