/*
 * Simulates a serial measuring device of two generations, which answers single-byte commands in
 * its application, streams burst frames and runs a boot loader. Every received byte passes through
 * OnReceived: it is dropped while the device is off, booting or on the wrong parity, goes to
 * BrioBootLoader in loader mode, and is otherwise gathered by ParseByte into a request that
 * FinishRequest executes. Replies leave through QueueReply, the delayed_ queue and Emit, which
 * checks the host's parity once more at sending time. Tick drives the time-based work: the end of
 * booting, request and loader timeouts, due replies and stream frames. The public entry points
 * take mutex_, and the private helpers they call expect it to be held already; ParseOptions turns
 * command-line options into a profile, options, faults and pokes.
 */
#include "tools/devsim/brio_device_model.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "tools/devsim/argo_wire.h"
#include "tools/devsim/brio_wire.h"
#include "tools/devsim/devsim_options.h"

using Parity = SerialLineSettings::Parity;

namespace {

// How late the fixture's late-reply setting makes a reply: later than both
// generations' reply wait (a few times 50 ms), well within the time the
// host's late-answer guard lets an answering device deliver before it
// purges for the retry.
constexpr int kBrioFixtureLateReplyMs = 300;

}  // namespace

// loader_ is given memory_ by reference, so the loader's erase, program and read commands act on
// the same image that the application and the test accessors see.
BrioDeviceModel::BrioDeviceModel(const BrioProfile& profile, const BrioOptions& options, int infoSegmentSize)
    : StreamingDeviceModel(options, BrioWire::kRetryIdleBytes, kBrioFixtureLateReplyMs),
      profile_(profile),
      memory_(infoSegmentSize),
      loader_(memory_),
      live_(profile.live) {
  // The profile's images go into memory before anything can run, so a device powered at
  // construction starts with them.
  BrioProfiles::LoadInto(profile_, memory_);
  // Zero or negative option values are clamped to 1 ms. The frame timeout reuses requestTimeoutMs,
  // so a stalled loader frame and a stalled application request are given up after the same time.
  loader_.SetSyncGap(std::chrono::milliseconds(std::max(1, options_.syncGapMs)));
  loader_.SetFrameTimeout(std::chrono::milliseconds(std::max(1, options_.requestTimeoutMs)));
  loader_.SetMassEraseOnBadPassword(options_.massEraseOnBadPassword);
  // With external power the device boots at once, and OnDtr then ignores DTR for good.
  if (options_.externalPower) PowerUp(Now());
}

BrioDeviceModel::~BrioDeviceModel() = default;

QString BrioDeviceModel::Name() const {
  return QStringLiteral("%1 (%2)").arg(
      profile_.generation == 1 ? QStringLiteral("brio") : QStringLiteral("brio2"), profile_.name);
}

// Recomputes the boot deadline on the replaced clock, so a boot that started at construction is
// measured on the test's time.
void BrioDeviceModel::ClockReplaced() {
  // A device powered from the start boots on the test's clock.
  if (mode_ == Mode::Booting) bootAt_ = Now() + std::chrono::milliseconds(options_.bootMs);
}

// --- Power, parity and the loader --------------------------------------------

void BrioDeviceModel::Advance(Clock::time_point now, DeviceLink&) {
  // Booting ends lazily: the first entry point that sees a time past bootAt_ starts the
  // application, and it passes its own `now`, so StartedAt is that moment and not bootAt_ itself.
  if (mode_ == Mode::Booting && now >= bootAt_) Start(now);
}

void BrioDeviceModel::PowerUp(Clock::time_point now) {
  // Once vanished, the device cannot be powered again.
  if (vanished_) return;
  mode_ = Mode::Booting;
  bootAt_ = now + std::chrono::milliseconds(std::max(0, options_.bootMs));
  // A half-received request and queued replies from before the power cycle are dropped, so none of
  // them reach the host after the restart.
  request_.clear();
  delayed_.clear();
  streaming_ = false;
}

void BrioDeviceModel::PowerDown(DeviceLink& link) {
  mode_ = Mode::Off;
  streaming_ = false;
  delayed_.clear();
  request_.clear();
  // Resetting the loader forgets the password, so after a power cycle the host must send it again.
  loader_.Enter();
  // What the UART still held dies with the supply.
  link.DiscardOutput();
  // Only RAM is cleared; flash written through the loader or WriteMemory survives power loss.
  memory_.ClearRam();
}

void BrioDeviceModel::Start(Clock::time_point now) {
  // RAM is cleared before StartFirmware, so the firmware always starts from a blank RAM state; the
  // burst channels are read only after it has run.
  memory_.ClearRam();
  mode_ = Mode::Application;
  startedAt_ = now;
  request_.clear();
  StartFirmware(now);
  streamChannels_ = ConfiguredBurst();
  // Streaming starts only when at least one burst channel is configured, and stream_ times its
  // first frame from this start.
  streaming_ = !streamChannels_.empty();
  stream_.Restart(now);
}

// Streaming stops and the loader is reset, so a password given during an earlier loader session
// does not carry over.
void BrioDeviceModel::EnterLoader() {
  mode_ = Mode::Loader;
  streaming_ = false;
  request_.clear();
  loader_.Enter();
}

// The loader expects even parity and the application none. A host that stays at even parity after
// Load PC therefore loses every byte sent to the application.
bool BrioDeviceModel::ParityMatches() const {
  if (!options_.checkParity) return true;
  return hostParity_ == (mode_ == Mode::Loader ? Parity::Even : Parity::None);
}

void BrioDeviceModel::OnDtr(bool on, DeviceLink& link) {
  std::lock_guard lock(mutex_);
  // With external power or after vanishing, DTR changes nothing.
  if (options_.externalPower || vanished_) return;
  const Clock::time_point now = Now();
  // Advance runs first, so a boot that is already due completes before the power change. For
  // example, DTR dropped after the boot time but before any Tick starts the application and then
  // powers it down.
  Advance(now, link);
  if (on) {
    PowerUp(now);
  } else {
    PowerDown(link);
  }
}

void BrioDeviceModel::OnParity(SerialLineSettings::Parity parity, DeviceLink&) {
  std::lock_guard lock(mutex_);
  // Only recorded here; it is checked for every received byte and again for every reply when it is
  // emitted.
  hostParity_ = parity;
}

// --- Receiving ---------------------------------------------------------------

void BrioDeviceModel::OnReceived(std::span<const std::uint8_t> bytes, DeviceLink& link) {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = Now();
  Advance(now, link);
  if (vanished_) return;
  // The loop stops as soon as a byte makes the device vanish, and the bytes after it are not
  // processed.
  for (std::size_t i = 0; i < bytes.size() && !vanished_; ++i) {
    // Bytes received while off, booting or on the wrong parity are counted as lost and are not
    // parsed.
    if (mode_ == Mode::Off || mode_ == Mode::Booting || !ParityMatches()) {
      ++lostBytes_;
      NoteStrayByte();
      continue;
    }
    // Any accepted byte stops the burst stream, unless the ignoreStreamStop fault is set.
    if (streaming_ && !faults_.ignoreStreamStop) streaming_ = false;
    if (mode_ == Mode::Loader) {
      std::vector<BrioLoaderStep> steps;
      // Whether a frame was open is taken before the byte is fed, so the classification below
      // judges the loader's state before this byte arrived.
      const bool inFrame = loader_.InFrame();
      // Bytes are fed one at a time, so a step completed inside the buffer takes effect before the
      // next byte. After an acknowledged Load PC, the following bytes reach the application
      // parser, where they must also pass the new parity check.
      loader_.Receive(bytes.subspan(i, 1), now, steps);
      HandleLoaderSteps(steps, now, link);
      // Between frames the loader takes idle bytes as filler; a byte that
      // neither starts nor continues a frame is noise.
      if (!inFrame && bytes[i] == BrioWire::kIdle) {
        NoteIdleByte();
      } else if (!inFrame && loader_.BetweenFrames()) {
        NoteStrayByte();
      }
      continue;
    }
    // A stale partial request is recorded first, so this byte starts a fresh request instead of
    // completing the old one.
    ExpireRequest(now);
    ParseByte(bytes[i], now, link);
  }
}

void BrioDeviceModel::ExpireRequest(Clock::time_point now) {
  // A request expires only once strictly more than requestTimeoutMs has passed since its last
  // byte.
  if (request_.empty() || now - lastInput_ <= std::chrono::milliseconds(options_.requestTimeoutMs)) return;
  BrioRequestRecord record;
  // Swapping empties request_, so the next byte is taken as a new command byte.
  record.bytes.swap(request_);
  record.name = QStringLiteral("Incomplete");
  record.outcome = BrioRequestOutcome::Incomplete;
  record.time = now;
  AddRequest(std::move(record));
}

void BrioDeviceModel::ParseByte(std::uint8_t byte, Clock::time_point now, DeviceLink& link) {
  // Every accepted byte renews the timeout, idle bytes included.
  lastInput_ = now;
  if (request_.empty()) {
    // Idle bytes are skipped only in the command position; inside a request they count as argument
    // bytes.
    if (byte == BrioWire::kIdle) {
      NoteIdleByte();
      return;
    }
    // The first byte fixes the request's length. For example, a command taking two arguments makes
    // requestLength_ 3, and FinishRequest runs when the third byte arrives.
    const int args = ArgumentCount(byte);
    // An unknown command byte is recorded as ignored on its own and is not kept, so the next byte
    // is again read as a command.
    if (args < 0) {
      BrioRequestRecord record;
      record.bytes = {byte};
      record.name = QStringLiteral("Unknown");
      record.outcome = BrioRequestOutcome::Ignored;
      record.time = now;
      AddRequest(std::move(record));
      return;
    }
    requestLength_ = 1 + std::size_t(args);
  }
  request_.push_back(byte);
  if (request_.size() == requestLength_) FinishRequest(now, link);
}

bool BrioDeviceModel::PassesRequestFaults(BrioRequestRecord& record, DeviceLink&) {
  // Takes at most one pending request fault and tells it whether these bytes are a retry, as
  // IsRetry judges them. True means the request may run and be answered normally.
  switch (faults_.TakeRequestFault(IsRetry(record.bytes))) {
    case ModelFaults::RequestFault::None:
      return true;
    case ModelFaults::RequestFault::Vanish:
      record.outcome = BrioRequestOutcome::Vanished;
      return false;
    case ModelFaults::RequestFault::Ignore:
      record.outcome = BrioRequestOutcome::NotAnswered;
      return false;
  }
  return true;
}

void BrioDeviceModel::FinishRequest(Clock::time_point now, DeviceLink& link) {
  BrioRequestRecord record;
  record.bytes.swap(request_);
  record.time = now;
  // A faulted request is not executed at all, so it has no effect on memory or mode.
  if (!PassesRequestFaults(record, link)) {
    // Named without being carried out.
    record.name = QStringLiteral("(fault)");
    const bool vanish = record.outcome == BrioRequestOutcome::Vanished;
    // The record is added before DoVanish, so the history still shows the request that ended the
    // device.
    AddRequest(std::move(record));
    if (vanish) DoVanish(link);
    return;
  }
  Outcome o = Execute(record.bytes, now);
  record.name = o.name;
  record.reply = o.reply;
  record.outcome = o.outcome;
  if (o.outcome == BrioRequestOutcome::Answered) {
    // A silent device still executes the request and keeps the reply in the record, but sends
    // nothing.
    if (faults_.silent) {
      record.outcome = BrioRequestOutcome::NotAnswered;
    } else {
      QueueReply(std::move(o.reply), now, link);
    }
  }
  AddRequest(std::move(record));
  // The switch to the loader comes after the reply is queued, so any reply queued for this request
  // carries application parity.
  if (o.enterLoader) EnterLoader();
}

void BrioDeviceModel::HandleLoaderSteps(std::vector<BrioLoaderStep>& steps, Clock::time_point now,
                                        DeviceLink& link) {
  for (BrioLoaderStep& step : steps) {
    // Steps after a vanish are dropped unrecorded.
    if (vanished_) return;
    BrioRequestRecord record;
    record.bytes = step.bytes;
    record.name = step.name;
    record.loader = true;
    record.reply = step.reply;
    record.time = now;
    switch (step.outcome) {
      case BrioLoaderStep::Outcome::Acknowledged:
        record.outcome = BrioRequestOutcome::Answered;
        break;
      case BrioLoaderStep::Outcome::BadFrame:
        record.outcome = BrioRequestOutcome::BadFrame;
        break;
      case BrioLoaderStep::Outcome::Refused:
        record.outcome = BrioRequestOutcome::Refused;
        break;
      case BrioLoaderStep::Outcome::Incomplete:
        record.outcome = BrioRequestOutcome::Incomplete;
        break;
    }
    // Reaching the program limit overrides every other outcome: the device vanishes and the
    // remaining steps are neither recorded nor answered.
    if (step.stoppedAtLimit) {
      record.outcome = BrioRequestOutcome::Vanished;
      AddRequest(std::move(record));
      DoVanish(link);
      return;
    }
    // An incomplete frame has nothing to send and does not use up a request fault.
    if (record.outcome == BrioRequestOutcome::Incomplete) {
      AddRequest(std::move(record));
      continue;
    }
    // The loader has carried the step out; a fault only loses its answer.
    if (!PassesRequestFaults(record, link)) {
      const bool vanish = record.outcome == BrioRequestOutcome::Vanished;
      AddRequest(std::move(record));
      if (vanish) {
        DoVanish(link);
        return;
      }
      continue;
    }
    if (faults_.silent) {
      record.outcome = BrioRequestOutcome::NotAnswered;
    } else {
      QueueReply(step.reply, now, link);
    }
    AddRequest(std::move(record));
    // The application runs at 8N1 from the ACK on.
    if (step.startsApplication) Start(now);
  }
}

BrioDeviceModel::Outcome BrioDeviceModel::EnterLoaderRequest(std::span<const std::uint8_t> request) {
  Outcome o;
  o.name = QStringLiteral("EnterLoader");
  const std::span<const std::uint8_t> expected(BrioWire::Loader::kEnterLoader);
  // The whole request must equal kEnterLoader; any other byte sequence with this command byte is
  // ignored and changes nothing.
  if (!std::equal(request.begin(), request.end(), expected.begin(), expected.end())) {
    o.outcome = BrioRequestOutcome::Ignored;
    return o;
  }
  // Nothing is sent; enterLoader makes FinishRequest switch the mode after recording.
  o.outcome = BrioRequestOutcome::NoReply;
  o.enterLoader = true;
  return o;
}

// --- Sending -----------------------------------------------------------------

void BrioDeviceModel::QueueReply(std::vector<std::uint8_t> reply, Clock::time_point now, DeviceLink& link) {
  // The delay is the larger of the shaper's delay and the fixture lateness. An empty reply is
  // dropped after shaping.
  const int delayMs = std::max(shaper_.Shape(reply, faults_), FixtureLateness());
  if (reply.empty()) return;
  // The parity is captured at queue time, so a delayed reply is judged against the mode it was
  // produced in, even if the mode has changed by the time it is due.
  const bool loaderParity = mode_ == Mode::Loader;
  // While anything is queued, even an undelayed reply waits behind it, so replies leave in the
  // order they were produced.
  if (delayMs > 0 || !delayed_.empty()) {
    delayed_.push_back({now + std::chrono::milliseconds(delayMs), std::move(reply), loaderParity});
    return;
  }
  Emit(reply, loaderParity, link);
}

void BrioDeviceModel::Emit(std::span<const std::uint8_t> bytes, bool loaderParity, DeviceLink& link) {
  // Bytes are discarded without any count when vanished, silent or off.
  if (bytes.empty() || vanished_ || faults_.silent || mode_ == Mode::Off) return;
  // On a parity mismatch the bytes are counted as lost reply bytes instead of being sent. For
  // example, a burst frame that is due while the host is still at even parity is lost this way.
  if (options_.checkParity && hostParity_ != (loaderParity ? Parity::Even : Parity::None)) {
    lostReplyBytes_ += bytes.size();
    return;
  }
  link.Send(bytes);
}

void BrioDeviceModel::DoVanish(DeviceLink& link) {
  // No method in this file clears vanished_, so a vanish is final for this model.
  vanished_ = true;
  streaming_ = false;
  delayed_.clear();
  request_.clear();
  link.Vanish();
}

void BrioDeviceModel::StreamFrames(Clock::time_point now, DeviceLink& link) {
  // Stream frames wait while any reply is queued, so a frame never interleaves with a reply.
  if (!streaming_ || vanished_ || faults_.silent || !delayed_.empty()) return;
  // Two or three sync bytes plus two bytes a channel. For example, three channels with triple sync
  // give 3 + 6 = 9 bytes.
  const std::size_t frameSize = (options_.tripleSync ? 3 : 2) + 2 * streamChannels_.size();
  const bool going = stream_.Send(
      now, std::chrono::milliseconds(std::max(1, options_.framePeriodMs)), frameSize, link.PendingOutput(),
      faults_, shaper_,
      [this](BrioSentFrame& frame) {
        frame.tripleSync = options_.tripleSync;
        for (const std::uint16_t address : streamChannels_) {
          std::uint16_t w = memory_.Word(address);
          // The ramp wraps in 16 bits and repeats every 100 frames. For example, a memory word of
          // 1000 in frame 205 is sent as 1005.
          if (options_.rampBurstValues) w = std::uint16_t(w + frame.index % 100);
          // The sync-avoiding adjustment is applied after the ramp, so ramped values cannot form a
          // sync pattern either.
          frame.values.push_back(ArgoWire::AvoidSync(w));
        }
        return ArgoWire::BuildBurstFrame(frame.values, frame.tripleSync);
      },
      [this, &link](std::span<const std::uint8_t> bytes) { Emit(bytes, false, link); });
  // When the stream reports it cannot go on, the device vanishes.
  if (!going) DoVanish(link);
}

// Order matters: the boot completes first, stale requests expire, the loader gets its SYNC gap and
// frame timeout, due replies go out, and only then may a stream frame follow.
void BrioDeviceModel::Tick(Clock::time_point now, DeviceLink& link) {
  std::lock_guard lock(mutex_);
  if (vanished_) return;
  Advance(now, link);
  ExpireRequest(now);
  if (mode_ == Mode::Loader) {
    std::vector<BrioLoaderStep> steps;
    loader_.Tick(now, steps);
    HandleLoaderSteps(steps, now, link);
  }
  // Only the front entry is checked, so a later reply with a shorter delay still waits for the one
  // ahead of it.
  while (!vanished_ && !delayed_.empty() && delayed_.front().due <= now) {
    Emit(delayed_.front().bytes, delayed_.front().loaderParity, link);
    delayed_.pop_front();
  }
  StreamFrames(now, link);
}

bool BrioDeviceModel::WantsTicks() const {
  std::lock_guard lock(mutex_);
  if (vanished_) return false;
  // Reports whether any timed work remains: a boot in progress, a running stream, queued replies,
  // a partial request, or a loader waiting on its gap or timeout.
  return mode_ == Mode::Booting || streaming_ || !delayed_.empty() || !request_.empty() ||
         (mode_ == Mode::Loader && loader_.WantsTicks());
}

// --- State for tests -----------------------------------------------------------

BrioDeviceModel::Mode BrioDeviceModel::CurrentMode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

bool BrioDeviceModel::PasswordAccepted() const {
  std::lock_guard lock(mutex_);
  // Reported only in loader mode; after Load PC this is false even though the loader still holds
  // its password state.
  return mode_ == Mode::Loader && loader_.PasswordAccepted();
}

BrioDeviceModel::Clock::time_point BrioDeviceModel::StartedAt() const {
  std::lock_guard lock(mutex_);
  return startedAt_;
}

std::vector<std::uint8_t> BrioDeviceModel::ReadMemory(std::uint16_t address, std::size_t length) const {
  std::lock_guard lock(mutex_);
  return memory_.Block(address, length);
}

std::vector<std::uint8_t> BrioDeviceModel::Configuration() const {
  // A copy of the configuration image, kImageSize bytes (128) from its address.
  return ReadMemory(BrioWire::kConfigAddress, BrioWire::kImageSize);
}

std::vector<std::uint8_t> BrioDeviceModel::Calibration() const {
  return ReadMemory(BrioWire::kCalibrationAddress, BrioWire::kImageSize);
}

void BrioDeviceModel::WriteMemory(std::uint16_t address, std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  // Loads directly into memory in any mode, without going through the loader or counting
  // programmed bytes.
  memory_.Load(address, bytes);
}

std::uint64_t BrioDeviceModel::ErasedSegments() const {
  std::lock_guard lock(mutex_);
  return memory_.ErasedSegments();
}

std::uint64_t BrioDeviceModel::ProgrammedBytes() const {
  std::lock_guard lock(mutex_);
  return memory_.ProgrammedBytes();
}

BrioLiveValues BrioDeviceModel::LiveValues() const {
  std::lock_guard lock(mutex_);
  return live_;
}

void BrioDeviceModel::SetLiveValues(const BrioLiveValues& values) {
  std::lock_guard lock(mutex_);
  live_ = values;
  // Outside the application the values are only kept in live_.
  if (mode_ == Mode::Application) WriteLiveValues();
}

void BrioDeviceModel::FaultsReplaced() {
  // Pushes the fault settings into the loader. A negative frame count becomes 0, and a
  // programmed-bytes limit of zero or less becomes -1, meaning no limit.
  loader_.RefuseNextFrames(std::max(0, faults_.nakLoaderFrames));
  loader_.SetProgramLimit(faults_.vanishAfterProgrammedBytes > 0 ? faults_.vanishAfterProgrammedBytes : -1);
}

std::uint64_t BrioDeviceModel::LostBytes() const {
  std::lock_guard lock(mutex_);
  return lostBytes_;
}

std::uint64_t BrioDeviceModel::LostReplyBytes() const {
  std::lock_guard lock(mutex_);
  return lostReplyBytes_;
}

// --- Command-line options ----------------------------------------------------

QString BrioDeviceModel::OptionsHelp(int generation) {
  // The third argument inserts the options that only the given generation accepts.
  return QStringLiteral(
             "%1 options:\n"
             "  --profile NAME                 %2\n"
             "  --test-pattern-images          flash starts with byte ramps (for tests) instead of\n"
             "                                 the model's factory settings\n"
             "  --serial N                     serial number (24 bits)\n"
             "  --burst A,B,...                stream the words at these addresses after power-up\n"
             "  --poke ADDR=VALUE              set a flash or ROM byte (e.g. 0x0FF0=0xF4)\n"
             "  --config HEX                   the configuration segment (0x1000), 256 hex digits\n"
             "  --config-word OFFSET=VALUE     a configuration word (little-endian, offset 0..126)\n"
             "  --cal-word ADDR=VALUE          a calibration word (little-endian, 0x1080..0x10FE)\n"
             "  --calibration HEX              the calibration segment (0x1080), 256 hex digits\n"
             "%3"
             "  --external-power               powered without DTR (for a pseudo-terminal)\n"
             "  --ignore-parity                accept any parity (for a pseudo-terminal)\n"
             "  --boot-ms N                    start-up time after power-on (default 50)\n"
             "  --wait-window-ms N             \"9WAIT\" answered this long after a start (default 1500)\n"
             "  --frame-period-ms N            burst frame period while the line keeps up (default 20)\n"
             "  --triple-sync                  three sync bytes ahead of every burst frame\n"
             "  --no-ramp                      burst values stay at the memory values\n"
             "  --no-mass-erase                a wrong loader password erases nothing\n"
             "  --silent                       never answer\n"
             "  --late MS                      answer MS milliseconds late\n"
             "  --short N                      cut N bytes off every reply\n"
             "  --extra N                      append N random bytes to every reply\n"
             "  --noise N                      N random bytes ahead of every reply\n"
             "  --ignore-requests N            leave the next N requests unanswered\n"
             "  --ignore-wait N                leave the next N \"9WAIT\" unanswered\n"
             "  --ignore-target-reads N        leave the next N target-temperature reads unanswered\n"
             "  --ignore-stop                  input does not stop the stream\n"
             "  --stream-noise N               noise after every N-th burst frame\n"
             "  --nak-frames N                 the loader refuses the next N frames\n"
             "  --vanish-after-bytes N         hang up after N streamed bytes\n"
             "  --vanish-after-requests N      hang up on the N-th request\n"
             "  --vanish-after-programmed N    hang up once N flash bytes were programmed\n")
      .arg(generation == 1 ? QStringLiteral("brio") : QStringLiteral("brio2"),
           BrioProfiles::Names(generation).join(QStringLiteral(", ")),
           generation == 1
               ? QStringLiteral(
                     "  --output-range LOW,HIGH        analog output range in °C (offsets 118, 120)\n"
                     "  --cal-w N                      converter counts per 4096 mV (0x10D0)\n"
                     "  --cal-s N                      converter value at -1000 mV, signed (0x10D2)\n"
                     "  --variant N                    model variant, signed (0x10D6)\n"
                     "  --input-scaling1 N             input scaling word 1 (0x10CC)\n"
                     "  --input-scaling2 N             input scaling word 2 (0x10BE)\n")
               : QStringLiteral(
                     "  --extended HEX                 the extended image (0xC000), 512 hex digits\n"
                     "  --feature-word N               the feature word of the \"E\" reply\n"
                     "  --flag-word N                  the flag word of the \"F\" reply\n"
                     "  --cal-version N                the calibration version word (0x1080)\n"
                     "  --switches N                   the emissivity switches command 0x11 answers (BCD)\n"
                     "  --fail-switches                command 0x11 gets no answer\n"));
}

// Returns false on the first bad option and stores its message in *error when error is not null.
// The profile is chosen in a first pass and the remaining options are applied to it, in order, in
// a second pass.
bool BrioDeviceModel::ParseOptions(const QStringList& options, int generation, BrioProfile& profile,
                                   BrioOptions& opts, BrioFaults& faults,
                                   std::vector<std::pair<std::uint16_t, std::uint8_t>>& pokes,
                                   QString* error) {
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  const QStringList args = SplitOptionValues(options);
  auto number = [](const QString& text, long long low, long long high, long long& out) {
    bool ok = false;
    // Base 0 accepts decimal, "0x" hexadecimal and leading-zero octal, so "017" is read as 15. The
    // range is inclusive at both ends.
    out = text.trimmed().toLongLong(&ok, 0);
    return ok && out >= low && out <= high;
  };
  // Options with a numeric value and where it goes.
  struct Numeric {
    const char* name;
    long long low;
    long long high;
    std::function<void(long long)> set;
    // A value of 1 or 2 makes the option fail for the other generation before its value is read.
    int generation = 0;  // the only generation it is for (0: both)
  };
  std::vector<Numeric> numeric = {
      {"--serial", 0, 0xFFFFFF, [&](long long v) { BrioProfiles::SetSerial(profile, std::uint32_t(v)); }},
      {"--boot-ms", 0, 10'000, [&](long long v) { opts.bootMs = int(v); }},
      {"--wait-window-ms", 1, 600'000, [&](long long v) { opts.waitWindowMs = int(v); }},
      {"--frame-period-ms", 1, 10'000, [&](long long v) { opts.framePeriodMs = int(v); }},
      {"--late", 0, 600'000, [&](long long v) { faults.lateReplyMs = int(v); }},
      {"--short", 0, 1024, [&](long long v) { faults.shortReplyBytes = int(v); }},
      {"--extra", 0, 1024, [&](long long v) { faults.extraReplyBytes = int(v); }},
      {"--noise", 0, 1024, [&](long long v) { faults.noiseBeforeReply = int(v); }},
      {"--ignore-requests", 0, 1'000'000, [&](long long v) { faults.ignoreRequests = int(v); }},
      {"--ignore-wait", 0, 1'000'000, [&](long long v) { faults.ignoreWait = int(v); }},
      {"--ignore-target-reads", 0, 1'000'000, [&](long long v) { faults.ignoreTargetReads = int(v); }},
      {"--stream-noise", 0, 1'000'000, [&](long long v) { faults.streamNoiseEveryFrames = int(v); }},
      {"--nak-frames", 0, 1'000'000, [&](long long v) { faults.nakLoaderFrames = int(v); }},
      {"--vanish-after-bytes", 0, 1LL << 40, [&](long long v) { faults.vanishAfterStreamBytes = v; }},
      {"--vanish-after-requests", 0, 1'000'000'000,
       [&](long long v) { faults.vanishAfterRequests = int(v); }},
      {"--vanish-after-programmed", 0, 1LL << 40,
       [&](long long v) { faults.vanishAfterProgrammedBytes = v; }},
  };
  // Calibration words of the first generation (signed ones as 16-bit two's complement).
  const auto calibration = [&](std::uint16_t address) {
    // The profile is captured by reference and the address by value. Masking turns signed input
    // into two's complement, for example -1 into 0xFFFF and -1000 into 0xFC18.
    return [&profile, address](long long v) {
      BrioProfiles::SetCalibrationWord(profile, address, std::uint16_t(v & 0xFFFF));
    };
  };
  numeric.insert(
      numeric.end(),
      {
          {"--cal-w", 0, 0xFFFF, calibration(BrioWire::kGen1ConverterSpan), 1},
          {"--cal-s", -32768, 32767, calibration(BrioWire::kGen1ConverterZero), 1},
          {"--variant", -32768, 32767, calibration(BrioWire::kGen1Variant), 1},
          {"--input-scaling1", 0, 0xFFFF, calibration(BrioWire::kGen1InputScaling1), 1},
          {"--input-scaling2", 0, 0xFFFF, calibration(BrioWire::kGen1InputScaling2), 1},
          {"--feature-word", 0, 0xFFFF, [&](long long v) { profile.featureWord = std::uint16_t(v); }, 2},
          {"--flag-word", 0, 0xFFFF, [&](long long v) { profile.flagWord = std::uint16_t(v); }, 2},
          {"--cal-version", 0, 0xFFFF,
           calibration(std::uint16_t(BrioWire::kCalibrationAddress + BrioWire::kCalibrationVersion)), 2},
          {"--switches", 0, 0xFF, [&](long long v) { profile.live.emissivitySwitches = std::uint8_t(v); }, 2},
      });
  // A segment given as hex digits, two a byte.
  const auto hexBlock = [](const QString& text, int size, std::vector<std::uint8_t>& out) {
    const QByteArray hex = text.toLatin1();
    // Exactly two digits a byte, all hexadecimal, are required; spaces, separators or a wrong
    // length fail. For a 128-byte image that means 256 digits.
    bool digits = hex.size() == 2 * size;
    for (const char c : hex) digits = digits && std::isxdigit(static_cast<unsigned char>(c));
    if (!digits) return false;
    const QByteArray bytes = QByteArray::fromHex(hex);
    out.assign(bytes.begin(), bytes.end());
    return out.size() == std::size_t(size);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> flags = {
      {"--external-power", [&] { opts.externalPower = true; }},
      {"--ignore-parity", [&] { opts.checkParity = false; }},
      {"--triple-sync", [&] { opts.tripleSync = true; }},
      {"--no-ramp", [&] { opts.rampBurstValues = false; }},
      {"--no-mass-erase", [&] { opts.massEraseOnBadPassword = false; }},
      {"--silent", [&] { faults.silent = true; }},
      {"--ignore-stop", [&] { faults.ignoreStreamStop = true; }},
      {"--fail-switches", [&] { opts.failSwitchReads = true; }},
      {"--test-pattern-images", [&] { opts.testPatternImages = true; }},
  };

  // The profile comes first (with the images asked for), so that the other
  // options change it.
  const BrioProfiles::Images images = args.contains(QStringLiteral("--test-pattern-images"))
                                          ? BrioProfiles::Images::TestPattern
                                          : BrioProfiles::Images::Factory;
  // When several --profile options are given, the last one wins. The test-pattern choice applies
  // to whichever profile is found.
  profile = BrioProfiles::Default(generation, images);
  // A trailing --profile with no name is skipped here and rejected in the second pass.
  for (qsizetype i = 0; i + 1 < args.size(); ++i) {
    if (args.at(i) != QStringLiteral("--profile")) continue;
    const auto found = BrioProfiles::Find(generation, args.at(i + 1), images);
    if (!found) {
      return fail(QStringLiteral("unknown profile %1 (known: %2)")
                      .arg(args.at(i + 1), BrioProfiles::Names(generation).join(QStringLiteral(", "))));
    }
    profile = *found;
  }

  // Options are applied in order, so a later option overrides what an earlier one set, including
  // fields of the chosen profile.
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& name = args.at(i);
    auto value = [&](QString& out) {
      if (i + 1 >= args.size()) return false;
      out = args.at(++i);
      return true;
    };
    QString text;
    bool handled = false;
    // --fail-switches is checked before the flag table, which would otherwise accept it for either
    // generation.
    if (name == QStringLiteral("--fail-switches") && generation != 2)
      return fail(QStringLiteral("option %1 is for the second generation only").arg(name));
    for (const auto& [flag, set] : flags) {
      // A flag takes no value, so i is not advanced.
      if (name == QLatin1String(flag)) {
        set();
        handled = true;
      }
    }
    for (const Numeric& n : numeric) {
      if (name != QLatin1String(n.name)) continue;
      if (n.generation == 1 && generation != 1)
        return fail(QStringLiteral("option %1 is for the first generation only").arg(name));
      if (n.generation == 2 && generation != 2)
        return fail(QStringLiteral("option %1 is for the second generation only").arg(name));
      long long v = 0;
      // value() advances i, so the consumed value is not read again as an option name.
      if (!value(text)) return fail(QStringLiteral("option %1 needs a value").arg(name));
      if (!number(text, n.low, n.high, v))
        return fail(
            QStringLiteral("invalid value for %1: %2 (%3..%4)").arg(name, text).arg(n.low).arg(n.high));
      n.set(v);
      handled = true;
    }
    if (handled) continue;
    if (name == QStringLiteral("--profile")) {
      // Only the name is consumed here; the profile was already applied in the first pass.
      if (!value(text)) return fail(QStringLiteral("option --profile needs a name"));  // taken above
    } else if (name == QStringLiteral("--burst")) {
      if (!value(text)) return fail(QStringLiteral("option --burst needs a list of addresses"));
      std::vector<std::uint16_t> channels;
      // Empty parts are skipped, so "1,,2" gives two channels. Each address must lie in 1..0xFFFF.
      for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        long long v = 0;
        // The size test comes before the push, so a ninth address fails.
        if (!number(part, 1, 0xFFFF, v) || channels.size() >= 8)
          return fail(QStringLiteral("invalid burst channel list: %1").arg(text));
        channels.push_back(std::uint16_t(v));
      }
      BrioProfiles::SetBurstChannels(profile, channels);
    } else if (name == QStringLiteral("--config") || name == QStringLiteral("--calibration")) {
      if (!value(text)) return fail(QStringLiteral("option %1 needs 256 hex digits").arg(name));
      std::vector<std::uint8_t> bytes;
      if (!hexBlock(text, BrioWire::kImageSize, bytes))
        return fail(QStringLiteral("invalid %1 value: 128 bytes as 256 hex digits expected").arg(name));
      if (name == QStringLiteral("--config"))
        BrioProfiles::SetConfiguration(profile, bytes);
      else
        BrioProfiles::SetCalibration(profile, bytes);
    } else if (name == QStringLiteral("--extended")) {
      if (generation != 2)
        return fail(QStringLiteral("option %1 is for the second generation only").arg(name));
      std::vector<std::uint8_t> bytes;
      if (!value(text) || !hexBlock(text, BrioWire::kExtendedSize, bytes))
        return fail(QStringLiteral("invalid --extended value: 256 bytes as 512 hex digits expected"));
      BrioProfiles::SetExtended(profile, bytes);
    } else if (name == QStringLiteral("--config-word") || name == QStringLiteral("--cal-word")) {
      const bool config = name == QStringLiteral("--config-word");
      if (!value(text))
        return fail(QStringLiteral("option %1 needs %2=VALUE")
                        .arg(name, config ? QStringLiteral("OFFSET") : QStringLiteral("ADDR")));
      const QStringList parts = text.split(QLatin1Char('='));
      long long where = 0;
      long long word = 0;
      // A configuration offset may be at most kImageSize - 2 (126), so the whole word fits in the
      // image. The setter's result also decides success, so an address it rejects fails the
      // option.
      const bool ok =
          parts.size() == 2 && number(parts.at(1), 0, 0xFFFF, word) &&
          (config ? number(parts.at(0), 0, BrioWire::kImageSize - 2, where) &&
                        BrioProfiles::SetConfigurationWord(profile, int(where), std::uint16_t(word))
                  : number(parts.at(0), 0, 0xFFFF, where) &&
                        BrioProfiles::SetCalibrationWord(profile, std::uint16_t(where), std::uint16_t(word)));
      if (!ok)
        return fail(
            config ? QStringLiteral("invalid --config-word value: %1 (OFFSET=VALUE, offset 0..126)").arg(text)
                   : QStringLiteral("invalid --cal-word value: %1 (ADDR=VALUE, address 0x1080..0x10FE)")
                         .arg(text));
    } else if (name == QStringLiteral("--output-range")) {
      if (generation != 1)
        return fail(QStringLiteral("option %1 is for the first generation only").arg(name));
      if (!value(text)) return fail(QStringLiteral("option --output-range needs LOW,HIGH"));
      const QStringList parts = text.split(QLatin1Char(','));
      bool lowOk = false;
      bool highOk = false;
      const double low = parts.size() == 2 ? parts.at(0).trimmed().toDouble(&lowOk) : 0.0;
      const double high = parts.size() == 2 ? parts.at(1).trimmed().toDouble(&highOk) : 0.0;
      // Words of tenths above -100 °C.
      if (!lowOk || !highOk || low < -100.0 || high < -100.0 || low > 6453.5 || high > 6453.5)
        return fail(QStringLiteral("invalid --output-range value: %1 (LOW,HIGH in °C)").arg(text));
      BrioProfiles::SetOutputRange(profile, low, high);
    } else if (name == QStringLiteral("--poke")) {
      if (!value(text)) return fail(QStringLiteral("option --poke needs ADDR=VALUE"));
      const QStringList parts = text.split(QLatin1Char('='));
      long long address = 0;
      long long byte = 0;
      if (parts.size() != 2 || !number(parts.at(0), 0, 0xFFFF, address) ||
          !number(parts.at(1), 0, 0xFF, byte))
        return fail(QStringLiteral("invalid --poke value: %1 (ADDR=VALUE)").arg(text));
      // Pokes are only collected here and handed back to the caller; they are not applied to the
      // profile.
      pokes.emplace_back(std::uint16_t(address), std::uint8_t(byte));
    } else {
      // Any other name fails, and the message includes the full help for this generation.
      return fail(QStringLiteral("unknown option for the %1 model: %2\n%3")
                      .arg(generation == 1 ? QStringLiteral("brio") : QStringLiteral("brio2"), name,
                           OptionsHelp(generation)));
    }
  }
  return true;
}
