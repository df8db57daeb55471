#include "tools/devsim/model_server.h"

#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/devsim/model_line.h"

ModelServer::ModelServer(std::shared_ptr<DeviceModel> model)
    : modelLine_(std::make_shared<ModelLine>(model)), model_(std::move(model)) {
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  modelLine_->SetWakeHandler([this] { WakeThread(); });
}

ModelServer::~ModelServer() {
  // A call the transport is delivering right now may still reach the model
  // line; it must not reach this object any more.
  modelLine_->SetWakeHandler(nullptr);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void ModelServer::WakeThread() {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void ModelServer::DrainWake() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
}

bool ModelServer::StartServing(QString* error, const std::function<const char*()>& open) {
  std::lock_guard control(control_);
  if (running_) return true;
  if (thread_.joinable()) thread_.join();  // ended by the model vanishing
  CloseTransport();
  modelLine_->Reset();
  const char* failed = wakeFd_ < 0 ? "eventfd" : open();
  if (failed != nullptr) {
    const int err = errno;
    if (error)
      *error =
          QStringLiteral("%1: %2").arg(QString::fromUtf8(failed), QString::fromLocal8Bit(std::strerror(err)));
    CloseTransport();
    return false;
  }
  stop_ = false;
  vanished_ = false;
  running_ = true;
  thread_ = std::thread([this] { RunThread(); });
  return true;
}

namespace {

// The emulated device stands for hardware of its own, which a loaded host
// never keeps waiting. A run that takes the host's cores away on purpose
// (scripts/test-under-stalls.sh) names a real-time priority in
// DEVSIM_REALTIME_PRIORITY, above its own busy loops, so the device still
// answers on time while the program under test is kept off its cores.
//
// The variable is read once, while the program loads and before any thread
// runs: the tests change other variables of the environment while devices
// are serving, and getenv() on one thread beside setenv() on another reads
// freed memory.
int ReadDevicePriority() {
  const char* value = std::getenv("DEVSIM_REALTIME_PRIORITY");
  if (value == nullptr || *value == '\0') return 0;
  char* end = nullptr;
  const long priority = std::strtol(value, &end, 10);
  if (*end != '\0' || priority < sched_get_priority_min(SCHED_FIFO) ||
      priority > sched_get_priority_max(SCHED_FIFO)) {
    std::fprintf(stderr, "devsim: DEVSIM_REALTIME_PRIORITY=%s is not a real-time priority\n", value);
    return 0;
  }
  return static_cast<int>(priority);
}

const int kDevicePriority = ReadDevicePriority();

void TakeDevicePriority() {
  if (kDevicePriority == 0) return;
  sched_param param{};
  param.sched_priority = kDevicePriority;
  if (const int err = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param); err != 0)
    std::fprintf(stderr, "devsim: real-time priority %d not taken: %s\n", kDevicePriority, std::strerror(err));
}

}  // namespace

void ModelServer::RunThread() {
  TakeDevicePriority();
  nextTick_ = Clock::now();
  Serve();
  if (modelLine_->Vanished()) {
    OnVanished();
    vanished_ = true;
  }
  running_ = false;
}

void ModelServer::StopThread() {
  stop_ = true;
  WakeThread();
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

void ModelServer::Stop() {
  std::lock_guard control(control_);
  StopThread();
  CloseTransport();
}

void ModelServer::Vanish() {
  std::lock_guard control(control_);
  modelLine_->Vanish();
  StopThread();
  CloseTransport();
  vanished_ = true;
}

bool ModelServer::IsRunning() const { return running_; }

bool ModelServer::Vanished() const { return vanished_ || modelLine_->Vanished(); }

void ModelServer::SetTickInterval(std::chrono::microseconds interval) {
  tickIntervalUs_ = std::max<std::int64_t>(50, interval.count());
}

bool ModelServer::KeepServing() const { return !stop_ && !modelLine_->Vanished(); }

void ModelServer::Access(const std::function<void(DeviceModel&, DeviceLink&)>& fn) { modelLine_->Access(fn); }

std::vector<int> ModelServer::HostSendingRates() const { return modelLine_->HostSendingRates(); }

void ModelServer::TickIfDue(Clock::time_point now) {
  if (!modelLine_->WantsTicks() || now < nextTick_) return;
  modelLine_->Tick(now);
  nextTick_ = now + std::chrono::microseconds(tickIntervalUs_.load());
}

std::optional<ModelServer::Clock::time_point> ModelServer::NextTick() const {
  if (!modelLine_->WantsTicks()) return std::nullopt;
  return nextTick_;
}

timespec ModelServer::ToTimespec(Clock::duration d) {
  if (d < Clock::duration::zero()) d = Clock::duration::zero();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return ts;
}
