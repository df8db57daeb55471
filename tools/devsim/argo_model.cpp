/*
 * Simulates a serial temperature device for the device simulator. Incoming bytes go through
 * OnReceived into a byte parser (ParseByte), which finds each command in a table filtered by the
 * simulated firmware. FinishRequest checks the address, checksum and injected faults, then runs
 * Execute against the device state and queues the reply. Tick, run repeatedly, expires
 * half-received input, answers stops that were taken late, releases delayed replies and streams
 * burst frames. All of this shares one mutex-guarded state: parse state, the pending request, the
 * delayed queue and the stream. Create builds a model from command-line options, and a static
 * initialiser registers it under "argo".
 */
#include "tools/devsim/argo_model.h"

#include <QSaveFile>
#include <algorithm>
#include <cmath>

#include "tools/devsim/argo_wire.h"
#include "tools/devsim/devsim_options.h"
#include "tools/devsim/emissivity_scene.h"
#include "tools/devsim/model_registry.h"

namespace {

// How late the fixture's late-reply setting makes a reply: past the host's
// reply wait for its common commands (200 ms + their 20 ms + line time), so
// that it falls into the pause before the host purges and retries.
constexpr int kArgoFixtureLateReplyMs = 270;

// Which firmware (and model) carries a command.
enum class Avail {
  Always,
  NotRatio,                // single-colour firmware only
  NotRatioOrExtended,      // single-colour, or ratio with extended alarms
  RatioExtended,           // ratio with extended alarms (5013..5099)
  Ratio,                   // ratio firmware (5001..5999)
  Ratio5014,               // ratio from 5014 on
  Ratio5016,               // ratio from 5016 on
  PanelLock,               // from 1011
  ModelInfo,               // 1023 and later, not 2000..2022
  SingleColourHysteresis,  // single-colour with the alarm-hysteresis flag
};

// With a surface in view, the object temperature is what the device makes of
// it at the emissivity set.
void ApplyScene(ArgoDeviceState& s) {
  // A scene temperature of 0 means no surface is in view, so the stored object temperature stays
  // as it is.
  if (s.sceneTemp == 0) return;
  // Emissivities are kept in thousandths (950 → 0.95). The shown temperature is worked out from
  // the decoded scene and internal temperatures and then encoded back to wire form.
  s.objectTemp = ArgoWire::EncodeTemperature(
      EmissivityScene::ShownTemperature(ArgoWire::DecodeTemperature(s.sceneTemp), s.sceneEmissivity / 1000.0,
                                        s.emissivity / 1000.0, ArgoWire::DecodeTemperature(s.internalTemp)));
}

}  // namespace

// One entry of the command table: the code byte, the number of argument bytes after it, the number
// of reply bytes, and the firmware condition under which FindCommand may pick it.
struct ArgoModel::Command {
  std::uint8_t code;
  std::uint8_t args;   // argument bytes after the code (without the checksum)
  std::uint8_t reply;  // reply bytes
  Avail avail;
};

namespace {

using Command = ArgoModel::Command;

// The command table. A code may appear twice when its layout differs
// between single-colour and ratio firmware; the first entry whose firmware
// condition holds is taken.
// clang-format off
constexpr Command kCommands[] = {
    {0x01, 0, 2, Avail::Always},  {0x02, 0, 2, Avail::Always},  {0x03, 0, 2, Avail::Always},
    {0x81, 0, 2, Avail::Always},
    {0x04, 0, 2, Avail::Always},  {0x84, 2, 2, Avail::Always},
    {0x05, 0, 2, Avail::Always},  {0x85, 2, 2, Avail::Always},
    {0x06, 0, 2, Avail::Always},  {0x86, 2, 2, Avail::Always},
    {0x07, 0, 2, Avail::Always},  {0x87, 2, 2, Avail::Always},
    {0x08, 0, 2, Avail::Always},  {0x88, 2, 2, Avail::Always},
    {0x09, 0, 1, Avail::Always},  {0x89, 1, 1, Avail::Always},
    {0x0A, 0, 2, Avail::NotRatioOrExtended}, {0x8A, 2, 2, Avail::NotRatioOrExtended},
    {0x0B, 0, 2, Avail::NotRatioOrExtended}, {0x8B, 2, 2, Avail::NotRatioOrExtended},
    {0x0C, 0, 2, Avail::NotRatio}, {0x8C, 2, 2, Avail::NotRatio},
    {0x0C, 0, 2, Avail::RatioExtended}, {0x8C, 2, 2, Avail::RatioExtended},
    {0x0D, 0, 2, Avail::NotRatio}, {0x8D, 2, 2, Avail::NotRatio},
    {0x0D, 0, 1, Avail::RatioExtended}, {0x8D, 1, 1, Avail::RatioExtended},
    {0x0E, 0, 3, Avail::Always},  {0x0F, 0, 2, Avail::Always},
    {0x10, 0, 1, Avail::Always},  {0x90, 1, 1, Avail::Always},
    {0x8F, 0, 1, Avail::Always},
    {0x11, 0, 2, Avail::Always},  {0x91, 2, 2, Avail::Always},
    {0x12, 0, 2, Avail::Always},  {0x92, 2, 2, Avail::Always},
    {0x13, 0, 1, Avail::Always},  {0x93, 1, 1, Avail::Always},
    {0x14, 0, 2, Avail::Always},  {0x94, 2, 2, Avail::Always},
    {0x15, 0, 1, Avail::Always},  {0x95, 1, 1, Avail::Always},
    {0x16, 0, 1, Avail::Always},  {0x96, 1, 1, Avail::Always},
    {0x17, 0, 1, Avail::Always},  {0x97, 1, 1, Avail::Always},
    {0x18, 0, 2, Avail::Always},  {0x98, 2, 2, Avail::Always},
    {0x19, 0, 2, Avail::Always},  {0x99, 2, 2, Avail::Always},
    {0x1A, 0, 1, Avail::Always},  {0x9A, 1, 1, Avail::Always},
    {0x1B, 0, 1, Avail::Always},  {0x9B, 1, 1, Avail::Always},
    {0x1C, 0, 1, Avail::Always},  {0x9C, 1, 1, Avail::Always},
    {0x1D, 0, 1, Avail::Always},  {0x9D, 1, 1, Avail::Always},
    {0x1E, 0, 2, Avail::Always},  {0x9E, 2, 2, Avail::Always},
    {0x9F, 2, 2, Avail::Always},  {0xA0, 2, 2, Avail::Always},  {0xA1, 1, 1, Avail::Always},
    {0x22, 0, 2, Avail::Always},  {0xA2, 2, 2, Avail::Always},
    {0x23, 1, 3, Avail::Always},  {0xA3, 3, 3, Avail::Always},
    {0x24, 1, 4, Avail::Always},  {0xA4, 4, 4, Avail::Always},
    {0x25, 0, 1, Avail::Always},  {0xA5, 1, 1, Avail::Always},
    {0x26, 0, 2, Avail::Always},  {0xA6, 2, 2, Avail::Always},
    {0x27, 0, 2, Avail::Always},  {0xA7, 2, 2, Avail::Always},
    {0x28, 1, 2, Avail::Always},  {0xA8, 2, 2, Avail::Always},
    {0x2A, 0, 18, Avail::Always},
    {0x2B, 0, 2, Avail::Always},  {0xAB, 2, 2, Avail::Always},
    {0x2C, 0, 2, Avail::Always},  {0xAC, 2, 2, Avail::Always},
    {0x43, 0, 1, Avail::PanelLock}, {0x44, 1, 1, Avail::PanelLock},
    {0x45, 0, 6, Avail::ModelInfo},
    {0x4A, 1, 1, Avail::SingleColourHysteresis},
    {0x4A, 2, 2, Avail::Ratio5016}, {0x4B, 2, 2, Avail::Ratio5016},
    {0x4C, 2, 2, Avail::Ratio5014}, {0x4D, 2, 2, Avail::Ratio5014},
    {0x4E, 2, 2, Avail::Ratio5014}, {0x4F, 2, 2, Avail::Ratio5014},
    {0x50, 0, 4, Avail::Always},  {0x51, 4, 4, Avail::Always},  {0x52, 1, 1, Avail::Always},
    {0x56, 4, 4, Avail::Ratio},   {0x57, 4, 4, Avail::Ratio},
    {0x58, 2, 2, Avail::Ratio},   {0x59, 2, 2, Avail::Ratio},   {0x5A, 2, 2, Avail::Ratio},
    {0x5B, 2, 2, Avail::Ratio},   {0x5C, 2, 2, Avail::Ratio},   {0x5D, 2, 2, Avail::Ratio},
    {0x5E, 4, 4, Avail::Ratio},   {0x5F, 4, 4, Avail::Ratio},
    {0x62, 0, 2, Avail::Ratio},   {0x63, 0, 2, Avail::Ratio},   {0x64, 0, 2, Avail::Ratio},
    {0x65, 3, 1, Avail::Ratio},
    {0x68, 2, 2, Avail::Ratio},   {0x69, 2, 2, Avail::Ratio},   {0x6A, 3, 3, Avail::Ratio},
    {0x6B, 2, 2, Avail::Ratio},   {0x6C, 1, 1, Avail::Ratio},   {0x6D, 2, 2, Avail::Ratio},
    {0x6E, 1, 20, Avail::Ratio},  {0x6F, 21, 20, Avail::Ratio},
    {0x72, 1, 1, Avail::Ratio},   {0x73, 1, 1, Avail::Ratio},
    {0x80, 1, 1, Avail::Ratio},
};
// clang-format on

constexpr std::uint8_t kAck = 0x01;

// Reads the two argument bytes at `at` and `at + 1` as one word through ArgoWire::Word. The
// table's argument counts cover each use; for example, 0x6A has 3 argument bytes and reads its
// word at 1.
std::uint16_t ArgWord(std::span<const std::uint8_t> args, std::size_t at) {
  return ArgoWire::Word(args[at], args[at + 1]);
}

// Big-endian: the first byte is the highest, so 01 02 03 04 gives 0x01020304. Needs four argument
// bytes, as every command that reads a long declares.
std::uint32_t ArgLong(std::span<const std::uint8_t> args) {
  return (std::uint32_t(args[0]) << 24) | (std::uint32_t(args[1]) << 16) | (std::uint32_t(args[2]) << 8) |
         args[3];
}

// Used as the read marker of the long and pair registers. std::all_of is true on an empty span.
bool AllBytes(std::span<const std::uint8_t> args, std::uint8_t value) {
  return std::all_of(args.begin(), args.end(), [value](std::uint8_t b) { return b == value; });
}

}  // namespace

// The profile's state is copied three ways. state_ is the live device, factory_ is restored by
// ratio command 145 and overwritten by 151, and initial_ supplies the display settings that 0x80
// restores.
ArgoModel::ArgoModel(const ArgoProfile& profile, const ArgoOptions& options)
    : StreamingDeviceModel(options, ArgoWire::kRetryIdleBytes, kArgoFixtureLateReplyMs),
      profileName_(profile.name),
      state_(profile.state),
      factory_(profile.state),
      initial_(profile.state) {
  // Streaming from power-up uses the profile's burst channels. streamNeedsStart_ makes the first
  // StreamFrames call restart the frame clock at that moment rather than at construction.
  if (options_.burstAtStart) {
    streaming_ = true;
    streamNeedsStart_ = true;
    for (int i = 0; i < ArgoWire::ActiveChannelCount(state_.burstSlots); ++i) {
      streamSlots_.push_back(ArgoWire::SlotCode(state_.burstSlots, i));
    }
    // With no channel active there is nothing to stream, and the model starts idle.
    if (streamSlots_.empty()) streaming_ = false;
  }
}

ArgoModel::~ArgoModel() = default;

QString ArgoModel::Name() const { return QStringLiteral("argo"); }

int ArgoModel::BaudRate() const {
  // Takes the same mutex that OnReceived and Tick hold.
  std::lock_guard lock(mutex_);
  return options_.baudRate;
}

QString ArgoModel::ProfileName() const {
  std::lock_guard lock(mutex_);
  return profileName_;
}

void ArgoModel::SetBaudRate(int baud) {
  std::lock_guard lock(mutex_);
  options_.baudRate = baud;
}

void ArgoModel::SetFramePeriodUs(int us) {
  std::lock_guard lock(mutex_);
  // The period is kept at 1 µs or more; StreamFrames and StartStream also raise any value below 1
  // to 1.
  options_.framePeriodUs = std::max(1, us);
}

void ArgoModel::SetTripleSync(bool on) {
  std::lock_guard lock(mutex_);
  options_.tripleSync = on;
}

ArgoDeviceState ArgoModel::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void ArgoModel::SetState(const ArgoDeviceState& state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}

std::size_t ArgoModel::RequestCount() const { return Requests().size(); }

std::uint64_t ArgoModel::IdleBytes() const {
  std::lock_guard lock(mutex_);
  return idleBytes_;
}

std::uint64_t ArgoModel::StreamBytesSent() const {
  std::lock_guard lock(mutex_);
  return stream_.BytesSentLocked();
}

std::int64_t ArgoModel::FramesBeforeStop() const {
  std::lock_guard lock(mutex_);
  return framesBeforeStop_;
}

std::array<std::uint16_t, 8> ArgoModel::LastValuesBeforeStop() const {
  std::lock_guard lock(mutex_);
  return lastValuesBeforeStop_;
}

// Called with the mutex held, from FinishRequest and TakeStop. It counts only the frames of the
// current run: with 1250 frames added in all and streamRunStart_ at 1000, framesBeforeStop_ is
// 250. A report is written only when a stop-report file was given.
void ArgoModel::NoteStop() {
  framesBeforeStop_ = static_cast<std::int64_t>(stream_.Frames().AddedLocked() - streamRunStart_);
  lastValuesBeforeStop_ = lastStreamValues_;
  if (options_.stopReportFile.isEmpty()) return;
  QString text = QStringLiteral("FramesBeforeStop=%1\nLastValues=").arg(framesBeforeStop_);
  for (std::size_t i = 0; i < lastValuesBeforeStop_.size(); ++i)
    text += (i > 0 ? QStringLiteral(",") : QString()) + QString::number(lastValuesBeforeStop_[i]);
  text += QLatin1Char('\n');
  // Replaced whole, so a reader never sees half a report.
  QSaveFile file(options_.stopReportFile);
  // If the file cannot be opened, the report is skipped without an error; the counts above are
  // kept either way.
  if (file.open(QIODevice::WriteOnly)) {
    file.write(text.toUtf8());
    file.commit();
  }
}

// Sends only the start of the frame that would come next, so the host sees a frame cut off by the
// stop. The cut is at most one byte short of the whole frame. Example: two channels without triple
// sync make 2 + 4 = 6 bytes, and a cut of 64 is lowered to 5.
void ArgoModel::SendCutFrame(DeviceLink& link) {
  // Does nothing unless the cut fault is set and the stream has channels.
  if (faults_.cutFrameAtStop <= 0 || streamSlots_.empty()) return;
  ArgoSentFrame frame;
  // The index is the count of frames added so far, so the cut frame carries the index and ramp
  // value the next whole frame would have had.
  frame.index = stream_.Frames().AddedLocked();
  frame.time = Now();
  frame.channels = int(streamSlots_.size());
  frame.tripleSync = options_.tripleSync;
  for (std::size_t i = 0; i < streamSlots_.size(); ++i)
    frame.values[i] = ChannelValue(streamSlots_[i], frame.index);
  const std::vector<std::uint8_t> bytes = ArgoWire::BuildBurstFrame(
      std::span<const std::uint16_t>(frame.values.data(), streamSlots_.size()), frame.tripleSync);
  const std::size_t cut = std::min(std::size_t(faults_.cutFrameAtStop), bytes.size() - 1);
  // The frame is recorded as truncated, next to the whole frames the stream has logged.
  frame.truncated = true;
  Emit(std::span<const std::uint8_t>(bytes.data(), cut), link);
  stream_.Frames().Add(std::move(frame));
}

// --- Receiving -------------------------------------------------------------

void ArgoModel::OnReceived(std::span<const std::uint8_t> bytes, DeviceLink& link) {
  // Once the device has vanished, input is ignored.
  std::lock_guard lock(mutex_);
  if (vanished_) return;
  const Clock::time_point now = Now();
  // Timeouts are checked before lastInput_ moves, because the quiet time is measured from the
  // previous input to this one.
  ExpireInput(now);
  lastInput_ = now;
  for (std::uint8_t b : bytes) {
    ParseByte(b, now, link);
    // A request that made the device vanish ends the loop, and the rest of the buffer is dropped.
    if (vanished_) return;
  }
}

// Ends parse states that have waited too long. A request cut off mid-arguments is recorded as
// Incomplete, a discard after an unknown command ends at the resync pause, and a lone address
// prefix is forgotten.
void ArgoModel::ExpireInput(Clock::time_point now) {
  const auto quiet = now - lastInput_;
  // Only a request waiting for arguments is abandoned here; AbandonRequest returns the parser to
  // Idle.
  if (parse_ == ParseState::Arguments && quiet >= std::chrono::milliseconds(options_.requestTimeoutMs)) {
    AbandonRequest(ArgoRequestOutcome::Incomplete, now);
  }
  if (parse_ == ParseState::Discarding && quiet >= std::chrono::milliseconds(options_.resyncPauseMs)) {
    parse_ = ParseState::Idle;
  }
  // A prefix with no command after it is dropped after the same timeout as an unfinished request.
  if (parse_ == ParseState::Idle && pendingAddress_ >= 0 &&
      quiet >= std::chrono::milliseconds(options_.requestTimeoutMs)) {
    pendingAddress_ = -1;
    request_.clear();
  }
}

// A byte-by-byte state machine. Idle looks for an idle byte, an address prefix or a command code;
// Arguments collects up to requestLength_ bytes; Discarding swallows everything until ExpireInput
// sees a pause.
void ArgoModel::ParseByte(std::uint8_t byte, Clock::time_point now, DeviceLink& link) {
  switch (parse_) {
    case ParseState::Discarding:
      // Every byte after an unknown command counts as stray until the resync pause.
      NoteStrayByte();
      return;
    case ParseState::Arguments:
      request_.push_back(byte);
      // The request completes on the byte that brings it to the length worked out from its command
      // entry.
      if (request_.size() == requestLength_) FinishRequest(now, link);
      return;
    case ParseState::Idle:
      break;
  }
  // An idle byte resets any prefix and partial request.
  if (byte == ArgoWire::kIdle) {
    ++idleBytes_;
    // A prefix without its command was dropped.
    if (pendingAddress_ >= 0) NoteStrayByte();
    NoteIdleByte();
    pendingAddress_ = -1;
    request_.clear();
    return;
  }
  // A prefix byte starts a request holding just that prefix; a second prefix replaces the first.
  if (const int address = ArgoWire::BusAddressOfPrefix(byte); address >= 0) {
    pendingAddress_ = address;
    request_.assign(1, byte);
    return;
  }
  // A code without a prefix starts a fresh request, so bytes left over from before do not cling to
  // it.
  if (pendingAddress_ < 0) request_.clear();
  request_.push_back(byte);
  requestAddress_ = pendingAddress_;
  pendingAddress_ = -1;
  // Which entry is found depends on the firmware in state_, so the same code can be unknown on one
  // firmware and valid on another.
  command_ = FindCommand(byte);
  // The length of whatever follows an unknown code cannot be known, so the code is recorded and
  // the rest is discarded until a pause.
  if (!command_) {
    ArgoRequestRecord record;
    record.bytes = request_;
    record.address = requestAddress_;
    record.command = byte;
    record.name = QStringLiteral("unknown");
    record.outcome = ArgoRequestOutcome::UnknownCommand;
    record.time = now;
    AddRequest(std::move(record));
    request_.clear();
    parse_ = ParseState::Discarding;
    return;
  }
  const std::size_t prefix = requestAddress_ >= 0 ? 1 : 0;
  // Prefix, code, arguments, and a checksum byte when CarriesChecksum says the command has one. A
  // prefixed command with 2 arguments and a checksum is 1 + 1 + 2 + 1 = 5 bytes.
  requestLength_ = prefix + 1 + command_->args + (ArgoWire::CarriesChecksum(byte, command_->args) ? 1 : 0);
  // A command that is already complete with its code byte (no arguments, no checksum) is finished
  // at once.
  if (request_.size() == requestLength_) {
    FinishRequest(now, link);
  } else {
    parse_ = ParseState::Arguments;
  }
}

// Records whatever had arrived. The command byte is taken only if something came after the prefix;
// a lone prefix is recorded with command 0.
void ArgoModel::AbandonRequest(ArgoRequestOutcome outcome, Clock::time_point now) {
  if (!request_.empty()) {
    ArgoRequestRecord record;
    record.bytes = request_;
    record.address = requestAddress_;
    const std::size_t prefix = requestAddress_ >= 0 ? 1 : 0;
    record.command = request_.size() > prefix ? request_[prefix] : 0;
    record.name = QStringLiteral("incomplete");
    record.outcome = outcome;
    record.time = now;
    AddRequest(std::move(record));
  }
  request_.clear();
  command_ = nullptr;
  parse_ = ParseState::Idle;
}

// Splits the request into the body after any prefix, the arguments after the code, and a trailing
// checksum byte when there is one.
void ArgoModel::FinishRequest(Clock::time_point now, DeviceLink& link) {
  const Command& command = *command_;
  const std::size_t prefix = requestAddress_ >= 0 ? 1 : 0;
  const std::span<const std::uint8_t> body(request_.data() + prefix, request_.size() - prefix);
  const std::span<const std::uint8_t> args = body.subspan(1, command.args);
  const bool hasChecksum = ArgoWire::CarriesChecksum(command.code, command.args);

  ArgoRequestRecord record;
  record.bytes = request_;
  record.address = requestAddress_;
  record.command = command.code;
  record.time = now;
  // The parser is reset before the request is judged, so every outcome below leaves it Idle and
  // ready for the next byte.
  request_.clear();
  command_ = nullptr;
  parse_ = ParseState::Idle;

  // Without a prefix the device answers only when it is not on a bus; with one, the prefix's
  // address must match busAddress.
  const bool addressed = requestAddress_ < 0 ? !options_.onBus : requestAddress_ == state_.busAddress;
  // The checksum covers the body up to, but not including, its last byte.
  const bool checksumOk = !hasChecksum || ArgoWire::Checksum(body.first(body.size() - 1)) == body.back();

  // The name of what was asked, without touching the device.
  {
    // Execute is run on a copy of the state and into a throwaway reply, only to name the request.
    // Requests for another address, with a bad checksum or left unanswered are named too, and none
    // of them touch the device.
    ArgoDeviceState scratch = state_;
    std::vector<std::uint8_t> ignored;
    Action action = Action::None;
    Execute(command, args, scratch, ignored, record.name, action);
  }

  // The checks run in this order: address, then checksum, then injected faults, then the command
  // itself.
  if (!addressed) {
    record.outcome = ArgoRequestOutcome::OtherAddress;
  } else if (!checksumOk) {
    record.outcome = ArgoRequestOutcome::BadChecksum;
  } else if (const auto fault = faults_.TakeRequestFault(IsRetry(record.bytes));
             fault == ModelFaults::RequestFault::Vanish) {
    record.outcome = ArgoRequestOutcome::Vanished;
    AddRequest(std::move(record));
    // The request is recorded before the hang-up; after DoVanish every later input and tick is
    // ignored.
    DoVanish(link);
    return;
  } else if (fault == ModelFaults::RequestFault::Ignore || command.code == faults_.neverAnswerCommand) {
    record.outcome = ArgoRequestOutcome::NotAnswered;
  } else {
    std::vector<std::uint8_t> reply;
    Action action = Action::None;
    bool answerLater = false;
    // Execute returns false for arguments the command rejects; such a request gets no reply.
    if (!Execute(command, args, state_, reply, record.name, action)) {
      record.outcome = ArgoRequestOutcome::BadArgument;
    } else {
      record.reply = reply;
      switch (action) {
        case Action::None:
          break;
        case Action::BurstStart:
          StartStream(now);
          break;
        // A stop is taken late when a stream-on delay is set, or when earlier stops are already
        // waiting. The first one sets stopDue_; later ones join the queue without moving it, and
        // Tick answers them all once the time comes.
        case Action::BurstStop:
          // Taken late: the stream goes on, the answer waits for its end.
          if (streaming_ && !faults_.ignoreBurstStop &&
              (faults_.streamOnAfterStopMs > 0 || !stopReplies_.empty())) {
            if (stopReplies_.empty()) stopDue_ = now + std::chrono::milliseconds(faults_.streamOnAfterStopMs);
            stopReplies_.push_back(reply);
            answerLater = true;
            break;
          }
          // An immediate stop records the run and sends the cut frame. With the ignore-stop fault
          // the run is still recorded, but the stream goes on.
          if (streaming_) {
            NoteStop();
            if (!faults_.ignoreBurstStop) SendCutFrame(link);
          }
          if (!faults_.ignoreBurstStop) streaming_ = false;
          break;
        case Action::StoreFactory:
          // Set by ratio command 127/151; the state copied is the one after Execute, including its
          // raised ratio-command count.
          factory_ = state_;
          break;
      }
      // With the silent fault the command still acts on the device, but no answer is sent.
      if (faults_.silent) {
        record.outcome = ArgoRequestOutcome::NotAnswered;
      } else {
        record.outcome = ArgoRequestOutcome::Answered;
        // A stop taken late is answered when the stream ends.
        if (!answerLater) QueueReply(std::move(reply), now, link);
      }
    }
  }
  AddRequest(std::move(record));
}

// The first entry with this code whose condition holds wins. For example, 0x0C on ratio firmware
// without extended alarms matches neither entry, so the result is nullptr and the parser treats it
// as unknown.
const ArgoModel::Command* ArgoModel::FindCommand(std::uint8_t code) const {
  for (const Command& c : kCommands) {
    if (c.code == code && Available(c)) return &c;
  }
  return nullptr;
}

// Judged from the firmware in the live state_ (and the model flags for hysteresis), so changing
// these through SetState changes which commands exist.
bool ArgoModel::Available(const Command& command) const {
  const std::uint16_t fw = state_.firmware;
  const bool ratio = ArgoWire::IsRatioFirmware(fw);
  switch (command.avail) {
    case Avail::Always:
      return true;
    case Avail::NotRatio:
      return !ratio;
    case Avail::NotRatioOrExtended:
      return !ratio || ArgoWire::HasExtendedAlarms(fw);
    case Avail::RatioExtended:
      return ratio && ArgoWire::HasExtendedAlarms(fw);
    case Avail::Ratio:
      return ratio;
    case Avail::Ratio5014:
      return ratio && fw >= 5014;
    case Avail::Ratio5016:
      return ratio && fw >= 5016;
    case Avail::PanelLock:
      return ArgoWire::HasPanelLock(fw);
    case Avail::ModelInfo:
      return ArgoWire::HasModelInfo(fw);
    case Avail::SingleColourHysteresis:
      return !ratio && (state_.modelFlags & ArgoWire::ModelFlag::AlarmHysteresis) != 0;
  }
  // Reached only for a value outside the enum.
  return false;
}

// --- The command table's behaviour -----------------------------------------

bool ArgoModel::Execute(const Command& command, std::span<const std::uint8_t> args, ArgoDeviceState& s,
                        std::vector<std::uint8_t>& reply, QString& name, Action& action) {
  // A command with no arguments reads; one with arguments writes its first two argument bytes.
  // Either way the reply is the field's value afterwards, so a write echoes the new value.
  auto word = [&](const char* getter, const char* setter, std::uint16_t& field) {
    if (command.args == 0) {
      name = QString::fromLatin1(getter);
    } else {
      name = QString::fromLatin1(setter);
      field = ArgWord(args, 0);
    }
    ArgoWire::AppendWord(reply, field);
    return true;
  };
  auto byte = [&](const char* getter, const char* setter, std::uint8_t& field) {
    if (command.args == 0) {
      name = QString::fromLatin1(getter);
    } else {
      name = QString::fromLatin1(setter);
      field = args[0];
    }
    reply.push_back(field);
    return true;
  };
  // Read-only values: the reply is the word, and nothing in the state changes.
  auto live = [&](const char* getter, std::uint16_t value) {
    name = QString::fromLatin1(getter);
    ArgoWire::AppendWord(reply, value);
    return true;
  };
  // Ratio registers read by sending a marker in place of the value.
  auto markedWord = [&](const char* getter, const char* setter, std::uint16_t marker, std::uint16_t& field) {
    const std::uint16_t w = ArgWord(args, 0);
    if (w == marker) {
      name = QString::fromLatin1(getter);
    } else {
      name = QString::fromLatin1(setter);
      field = w;
    }
    ArgoWire::AppendWord(reply, field);
    return true;
  };
  // An argument of 0xFF reads; any other byte is stored.
  auto markedByte = [&](const char* getter, const char* setter, std::uint8_t& field) {
    if (args[0] == 0xFF) {
      name = QString::fromLatin1(getter);
    } else {
      name = QString::fromLatin1(setter);
      field = args[0];
    }
    reply.push_back(field);
    return true;
  };
  // Four zero bytes read; anything else is stored as a big-endian long.
  auto markedLong = [&](const char* getter, const char* setter, std::uint32_t& field) {
    if (AllBytes(args, 0)) {
      name = QString::fromLatin1(getter);
    } else {
      name = QString::fromLatin1(setter);
      field = ArgLong(args);
    }
    ArgoWire::AppendLong(reply, field);
    return true;
  };
  auto markedPair = [&](const char* getter, const char* setter, std::uint16_t& first, std::uint16_t& second) {
    if (AllBytes(args, 0)) {
      name = QString::fromLatin1(getter);
    } else {
      name = QString::fromLatin1(setter);
      first = ArgWord(args, 0);
      second = ArgWord(args, 2);
    }
    ArgoWire::AppendWord(reply, first);
    ArgoWire::AppendWord(reply, second);
    return true;
  };
  // Per-output ratio registers: request [output, value or 0xFF], reply
  // [output, value].
  auto outputByte = [&](const char* getter, const char* setter, std::uint8_t* fields, std::size_t outputs,
                        int maxValue) {
    name = QString::fromLatin1(args[1] == 0xFF ? getter : setter);
    const std::uint8_t output = args[0];
    if (output >= outputs) return false;
    if (args[1] != 0xFF) {
      if (maxValue >= 0 && args[1] > maxValue) return false;
      fields[output] = args[1];
    }
    reply.push_back(output);
    reply.push_back(fields[output]);
    return true;
  };

  // The scene is applied first, so every read of the object temperature reflects the current
  // emissivity.
  ApplyScene(s);
  switch (command.code) {
    case 0x01:
      return live("ReadObjectTemperature", s.objectTemp);
    case 0x02:
      return live("ReadInternalTemperature", s.internalTemp);
    case 0x03:
      return live("ReadBoxTemperature", s.boxTemp);
    case 0x81:
      return live("ReadActualTemperature", s.actualTemp);
    case 0x62:
      return live("ReadSingleTemperature", s.singleColourTemp);
    case 0x63:
      return live("ReadQuotientTemperature", s.quotientTemp);
    case 0x64:
      return live("ReadTau", s.tau);
    case 0x04:
    case 0x84:
      word("GetEmissivity", "SetEmissivity", s.emissivity);
      // Applied again after a possible write, so the object temperature follows the new emissivity
      // at once.
      ApplyScene(s);
      return true;
    case 0x05:
    case 0x85:
      return word("GetTransmission", "SetTransmission", s.transmission);
    case 0x06:
    case 0x86:
      return word("GetAverageTime", "SetAverageTime", s.averageTime);
    case 0x07:
    case 0x87:
      return word("GetValleyHoldTime", "SetValleyHoldTime", s.valleyHoldTime);
    case 0x08:
    case 0x88:
      return word("GetPeakHoldTime", "SetPeakHoldTime", s.peakHoldTime);
    case 0x09:
    case 0x89:
      return byte("GetTemperatureUnit", "SetTemperatureUnit", s.unit);
    case 0x0A:
    case 0x8A:
      return word("GetAlarm1", "SetAlarm1", s.alarm[0]);
    case 0x0B:
    case 0x8B:
      return word("GetAlarm2", "SetAlarm2", s.alarm[1]);
    case 0x0C:
    case 0x8C:
      // The code is shared: ratio firmware uses it for alarm hysteresis, other firmware for alarm
      // 3.
      if (ArgoWire::IsRatioFirmware(s.firmware)) {
        return word("GetRatioAlarmHysteresis", "SetRatioAlarmHysteresis", s.ratioAlarmHysteresis);
      }
      return word("GetAlarm3", "SetAlarm3", s.alarm[2]);
    case 0x0D:
    case 0x8D:
      if (ArgoWire::IsRatioFirmware(s.firmware))
        return byte("GetRatioAlarmMode", "SetRatioAlarmMode", s.ratioAlarmMode);
      return word("GetAlarm4", "SetAlarm4", s.alarm[3]);
    case 0x0E:
      name = QStringLiteral("GetSerialNumber");
      // The serial number goes out as three bytes, highest first (24 bits).
      reply = {std::uint8_t(s.serial >> 16), std::uint8_t(s.serial >> 8), std::uint8_t(s.serial)};
      return true;
    case 0x0F: {
      std::uint16_t fw = s.firmware;
      return live("GetFirmwareRevision", fw);
    }
    case 0x10:
      name = QStringLiteral("GetRS485Address");
      reply.push_back(s.busAddress);
      return true;
    case 0x90:
      name = QStringLiteral("SetRS485Address");
      // The device keeps an address it cannot use as it was.
      if (args[0] <= ArgoWire::kMaxBusAddress) s.busAddress = args[0];
      reply.push_back(s.busAddress);
      return true;
    case 0x8F:
      name = QStringLiteral("ResetLoopOutput");
      s.loopOutputFixed = false;
      ++s.loopResets;
      reply.push_back(kAck);
      return true;
    case 0x11:
    case 0x91:
      return word("GetScaledOutputMin", "SetScaledOutputMin", s.scaledOutMin);
    case 0x12:
    case 0x92:
      return word("GetScaledOutputMax", "SetScaledOutputMax", s.scaledOutMax);
    case 0x13:
    case 0x93:
      return byte("GetAmbientSource", "SetAmbientSource", s.ambientSource);
    case 0x14:
    case 0x94:
      return word("GetAmbientValue", "SetAmbientValue", s.ambientValue);
    case 0x15:
    case 0x95:
      return byte("GetEmissivitySource", "SetEmissivitySource", s.emissivitySource);
    case 0x16:
    case 0x96:
      return byte("GetIRFailsafe", "SetIRFailsafe", s.irFailsafe);
    case 0x17:
    case 0x97:
      return byte("GetAmbientFailsafe", "SetAmbientFailsafe", s.ambientFailsafe);
    case 0x18:
    case 0x98:
      return word("GetOutputTempMin", "SetOutputTempMin", s.outputTempMin);
    case 0x19:
    case 0x99:
      return word("GetOutputTempMax", "SetOutputTempMax", s.outputTempMax);
    case 0x1A:
    case 0x9A:
      // Writing a percentage fixes the output until 0x8F ends it.
      if (command.args > 0) s.loopOutputFixed = true;
      return byte("GetIRDacPercent", "SetIRDacPercent", s.irDacPercent);
    case 0x1B:
    case 0x9B:
      return byte("GetAmbientDacPercent", "SetAmbientDacPercent", s.ambientDacPercent);
    case 0x1C:
    case 0x9C:
      return byte("GetAverageMode", "SetAverageMode", s.averageMode);
    case 0x1D:
    case 0x9D:
      return byte("GetAdvancedHoldMode", "SetAdvancedHoldMode", s.advancedHoldMode);
    case 0x1E:
    case 0x9E:
      return word("GetAdvancedHoldThreshold", "SetAdvancedHoldThreshold", s.advancedHoldThreshold);
    case 0x9F:
      name = QStringLiteral("StartEmissivityCalculation");
      // 0x9F and 0xA0 only store the two temperatures; 0xA1 then runs the calculation from them.
      s.emissivityCalcT1 = ArgWord(args, 0);
      ArgoWire::AppendWord(reply, s.emissivityCalcT1);
      return true;
    case 0xA0:
      name = QStringLiteral("StartEmissivityCalculation");
      s.emissivityCalcT2 = ArgWord(args, 0);
      ArgoWire::AppendWord(reply, s.emissivityCalcT2);
      return true;
    case 0xA1:
      name = QStringLiteral("StartEmissivityCalculation");
      // Any argument but 0x01 is a bad argument.
      if (args[0] != 0x01) return false;
      ++s.emissivityCalcRuns;
      // The device sets the emissivity that makes it read temperature 1
      // where it now reads temperature 2.
      if (s.sceneTemp != 0) {
        const double e = EmissivityScene::EmissivityFor(
            ArgoWire::DecodeTemperature(s.emissivityCalcT1), ArgoWire::DecodeTemperature(s.emissivityCalcT2),
            s.emissivity / 1000.0, ArgoWire::DecodeTemperature(s.internalTemp));
        // Limited to 100..1100 thousandths: e = 0.8734 gives 873, and e = 1.5 gives 1100. Without
        // a scene only the run count changes.
        s.emissivity = std::uint16_t(std::clamp(std::lround(e * 1000.0), 100L, 1100L));
        ApplyScene(s);
      }
      reply.push_back(kAck);
      return true;
    case 0x22:
    case 0xA2:
      return word("GetAdvancedHoldHysteresis", "SetAdvancedHoldHysteresis", s.advancedHoldHysteresis);
    case 0x23:
    case 0xA3: {
      name = QString::fromLatin1(command.code == 0x23 ? "GetMaterialTable" : "SetMaterialTable");
      const std::uint8_t address = args[0];
      // The high nibble is the row and the low one the field: 0x21 means row 2, field 1, while
      // 0x84 is rejected because rows end at 7.
      const int row = address >> 4;
      const int field = address & 0x0F;
      if (row > 7 || field > 3) return false;
      std::uint16_t& value = s.material[std::size_t(row)][std::size_t(field)];
      if (command.code == 0xA3) value = ArgWord(args, 1);
      reply.push_back(address);
      ArgoWire::AppendWord(reply, value);
      return true;
    }
    case 0x24:
    case 0xA4: {
      const bool large = (s.modelFlags & ArgoWire::ModelFlag::LargeHeadCode) != 0 ||
                         ArgoWire::HasLargeHeadCodeFirmware(s.firmware);
      const char* getter = large ? "GetHeadCodeLarge" : "GetHeadCodeShort";
      const char* setter = large ? "SetHeadCodeLarge" : "SetHeadCodeShort";
      name = QString::fromLatin1(command.code == 0x24 ? getter : setter);
      const std::uint8_t group = args[0];
      // Large head codes have five groups and short ones three; a group index beyond that is a bad
      // argument.
      if (group >= (large ? 5 : 3)) return false;
      std::uint32_t& value = s.headCode[group];
      // A group holds 20 bits (four base-32 digits).
      if (command.code == 0xA4) {
        // Only 20 bits are kept: the arguments 0x1F 0xFF 0xFF store 0xFFFFF.
        value = ((std::uint32_t(args[1]) << 16) | (std::uint32_t(args[2]) << 8) | args[3]) & 0xFFFFF;
      }
      reply = {group, std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
      return true;
    }
    case 0x25:
    case 0xA5:
      return byte("GetSpotIllumination", "SetSpotIllumination", s.spotIllumination);
    case 0x26:
    case 0xA6:
      return word("GetTweakOffset", "SetTweakOffset", s.tweakOffset);
    case 0x27:
    case 0xA7:
      return word("GetTweakGain", "SetTweakGain", s.tweakGain);
    case 0x28:
    case 0xA8: {
      name = QString::fromLatin1(command.code == 0x28 ? "GetAlarmMode" : "SetAlarmMode");
      const std::uint8_t n = args[0];
      // Alarms 0..3; the reply is the alarm number and its mode.
      if (n > 3) return false;
      if (command.code == 0xA8) s.alarmMode[n] = args[1];
      reply = {n, s.alarmMode[n]};
      return true;
    }
    case 0x2A:
      name = QStringLiteral("Identify");
      reply.assign(s.ident.begin(), s.ident.end());
      return true;
    case 0x2B:
    case 0xAB:
      return word("GetF3Temp1", "SetF3Temp1", s.f3Temp1);
    case 0x2C:
    case 0xAC:
      return word("GetF3Temp2", "SetF3Temp2", s.f3Temp2);
    case 0x43:
    case 0x44:
      return byte("GetPanelLock", "SetPanelLock", s.panelLock);
    case 0x45:
      name = QStringLiteral("GetModelInfo");
      // Six bytes, as the table declares: model code, flags, then the low and high range words.
      reply = {s.modelCode, s.modelFlags};
      ArgoWire::AppendWord(reply, s.rangeLow);
      ArgoWire::AppendWord(reply, s.rangeHigh);
      return true;
    case 0x4A:
      // On ratio firmware 0x4A is deflection 1, read with the marker 0x8080; on single-colour
      // firmware it is the hysteresis byte, read with 0xFF.
      if (ArgoWire::IsRatioFirmware(s.firmware))
        return markedWord("GetDeflection1", "SetDeflection1", 0x8080, s.deflection1);
      return markedByte("GetAlarmHysteresis", "SetAlarmHysteresis", s.alarmHysteresis);
    case 0x4B:
      return markedWord("GetDeflection2", "SetDeflection2", 0x8080, s.deflection2);
    case 0x4C:
      return markedWord("GetAddTop", "SetAddTop", 0x8080, s.addTop);
    case 0x4D:
      return markedWord("GetMulTop", "SetMulTop", 0x0000, s.mulTop);
    case 0x4E:
      return markedWord("GetAddQuot", "SetAddQuot", 0x8080, s.addQuot);
    case 0x4F:
      return markedWord("GetMulQuot", "SetMulQuot", 0x0000, s.mulQuot);
    case 0x50:
      name = QStringLiteral("GetBurstChannels");
      reply.assign(s.burstSlots.begin(), s.burstSlots.end());
      return true;
    case 0x51:
      name = QStringLiteral("SetBurstChannels");
      // Overwrites the channel selection with the four argument bytes and echoes it back.
      std::copy(args.begin(), args.end(), s.burstSlots.begin());
      reply.assign(s.burstSlots.begin(), s.burstSlots.end());
      return true;
    case 0x52:
      name = QStringLiteral("SetBurstMode");
      // 0x01 starts, 0x00 stops, and any other value is a bad argument.
      if (args[0] == 0x01) {
        // Without a channel selected there is nothing to stream.
        const bool accepted = ArgoWire::ActiveChannelCount(s.burstSlots) > 0;
        if (accepted) action = Action::BurstStart;
        // A start with no channel selected replies 0x00 and leaves the stream as it was.
        reply.push_back(accepted ? kAck : 0x00);
        return true;
      }
      if (args[0] == 0x00) {
        action = Action::BurstStop;
        reply.push_back(0x00);
        return true;
      }
      return false;
    case 0x56:
      return markedPair("GetLWLParameter", "SetLWLParameter", s.fibreDiameter, s.fibreLength);
    case 0x57:
      return markedPair("GetMBRange", "SetMBRange", s.rangeStart, s.rangeEnd);
    case 0x58:
      return markedWord("GetSlope", "SetSlope", 0x0000, s.slope);
    case 0x59:
      return markedWord("GetSlope2", "SetSlope2", 0x0000, s.slope2);
    case 0x5A:
      return markedWord("GetEpsilon", "SetEpsilon", 0xFFFE, s.epsilon);
    case 0x5B:
      return markedWord("GetEpsilon2", "SetEpsilon2", 0x0000, s.epsilon2);
    case 0x5C:
      return markedWord("GetDetTop", "SetDetTop", 0x0000, s.detTop);
    case 0x5D:
      return markedWord("GetLimTau", "SetLimTau", 0xFFFF, s.limTau);
    case 0x5E:
      return markedLong("GetItemNumber", "SetItemNumber", s.itemNumber);
    case 0x5F:
      return markedLong("GetRatioSerialNumber", "SetRatioSerialNumber", s.ratioSerial);
    case 0x65: {
      name = QStringLiteral("SendRatioCommand");
      const std::uint8_t index = args[1];
      const std::uint8_t code = args[2];
      // Needs a first argument of 0x01 and an index of 127 or less; other codes under index 127
      // are only counted.
      if (args[0] != 0x01 || index > 127) return false;
      if (index == 127 && code == 145) {
        // Factory values back; what identifies the device stays.
        ArgoDeviceState restored = factory_;
        restored.firmware = s.firmware;
        restored.serial = s.serial;
        restored.busAddress = s.busAddress;
        // The restore keeps the command count, which the increment below then raises, so the count
        // keeps running across a reset.
        restored.ratioCommands = s.ratioCommands;
        s = restored;
      } else if (index == 127 && code == 151) {
        action = Action::StoreFactory;
      }
      ++s.ratioCommands;
      reply.push_back(kAck);
      return true;
    }
    case 0x68:
      return outputByte("GetDALFunction", "SetDALFunction", s.dalFunction.data(), 2, -1);
    case 0x69:
      return outputByte("GetAlarmSource", "SetAlarmSource", s.alarmSource.data(), 5, 5);
    case 0x6A: {
      const std::uint8_t output = args[0];
      const std::uint16_t w = ArgWord(args, 1);
      name = QString::fromLatin1(w == 0 ? "GetAlarmValues" : "SetAlarmValues");
      if (output > 4) return false;
      // The value is the one belonging to the output's present alarm source, limited to 5 to stay
      // inside the table. A word of 0 reads, so 0 can never be stored.
      const std::size_t source = std::min<std::size_t>(s.alarmSource[output], 5);
      std::uint16_t& value = s.alarmValue[output][source];
      if (w != 0) value = w;
      reply.push_back(output);
      ArgoWire::AppendWord(reply, value);
      return true;
    }
    case 0x6B:
      return outputByte("GetAlarmNormallyOpen", "SetAlarmNormallyOpen", s.normallyOpen.data(), 5, 1);
    case 0x6C:
      return markedByte("GetProcessSource", "SetProcessSource", s.processSource);
    case 0x6D:
      return markedWord("GetSmartThreshold", "SetSmartThreshold", 0x0000, s.smartThreshold);
    case 0x6E:
    case 0x6F: {
      name = QString::fromLatin1(command.code == 0x6E ? "GetVisualAlarmSettings" : "SetVisualAlarmSettings");
      const std::uint8_t alarm = args[0];
      // Alarms 0..7. A write copies the 20 bytes after the alarm number, and the reply is the
      // stored record.
      if (alarm > 7) return false;
      auto& record = s.visualAlarm[alarm];
      if (command.code == 0x6F) std::copy(args.begin() + 1, args.end(), record.begin());
      reply.assign(record.begin(), record.end());
      return true;
    }
    case 0x72:
      return markedByte("GetVisualAlarmSource", "SetVisualAlarmSource", s.visualAlarmSource);
    case 0x73:
      return markedByte("GetDisplayMainSource", "SetDisplayMainSource", s.displayMainSource);
    case 0x80:
      name = QStringLiteral("SetStandardDisplay");
      // Only an argument of 0 is accepted. The display settings go back to those the model had at
      // construction (initial_), not to factory_.
      if (args[0] != 0x00) return false;
      s.visualAlarm = initial_.visualAlarm;
      s.visualAlarmSource = initial_.visualAlarmSource;
      s.displayMainSource = initial_.displayMainSource;
      reply.push_back(kAck);
      return true;
    default:
      // Reached for table codes this switch does not handle; they are reported as bad arguments.
      name = QStringLiteral("unknown");
      return false;
  }
}

// --- Sending ---------------------------------------------------------------

void ArgoModel::QueueReply(std::vector<std::uint8_t> reply, Clock::time_point now, DeviceLink& link) {
  // The shaper applies the reply faults (cut, extra and noise bytes) and gives a delay; the larger
  // of that delay and the fixture's lateness is used.
  const int delayMs = std::max(shaper_.Shape(reply, faults_, faults_.noiseInsideReply), FixtureLateness());
  // A reply cut down to nothing sends nothing.
  if (reply.empty()) return;
  // Once anything is waiting, a reply due at once still queues behind it, so replies leave in the
  // order they were made.
  if (delayMs > 0 || !delayed_.empty()) {
    delayed_.push_back({now + std::chrono::milliseconds(delayMs), std::move(reply)});
    return;
  }
  Emit(reply, link);
}

void ArgoModel::Emit(std::span<const std::uint8_t> bytes, DeviceLink& link) {
  // After a vanish or under the silent fault, nothing reaches the link.
  if (bytes.empty() || vanished_ || faults_.silent) return;
  link.Send(bytes);
}

void ArgoModel::DoVanish(DeviceLink& link) {
  // Everything pending is dropped. OnReceived and Tick return early from now on, and WantsTicks
  // reports false.
  vanished_ = true;
  streaming_ = false;
  delayed_.clear();
  request_.clear();
  parse_ = ParseState::Idle;
  link.Vanish();
}

void ArgoModel::StartStream(Clock::time_point now) {
  // The channel list is rebuilt from the burst channels in force now, which 0x51 may have changed.
  streamSlots_.clear();
  const int n = ArgoWire::ActiveChannelCount(state_.burstSlots);
  for (int i = 0; i < n; ++i) streamSlots_.push_back(ArgoWire::SlotCode(state_.burstSlots, i));
  streaming_ = !streamSlots_.empty();
  streamNeedsStart_ = false;
  // Marks where this run starts in the frame count, so NoteStop counts only this run's frames.
  streamRunStart_ = stream_.Frames().AddedLocked();
  // The first frame follows the reply.
  stream_.Restart(now + std::chrono::microseconds(std::max(1, options_.framePeriodUs)));
}

// A channel code that is not listed gets 1000 + 10 × code. With ramping, index mod rampPeriod is
// added: with a period of 100, frame 1234 adds 34. The result passes through ArgoWire::AvoidSync
// after any ramp.
std::uint16_t ArgoModel::ChannelValue(std::uint8_t code, std::uint64_t index) const {
  std::uint16_t base = 0;
  switch (code) {
    case ArgoWire::Channel::Object:
      base = state_.objectTemp;
      break;
    case ArgoWire::Channel::Internal:
      base = state_.internalTemp;
      break;
    case ArgoWire::Channel::Box:
      base = state_.boxTemp;
      break;
    case ArgoWire::Channel::Actual:
      base = state_.actualTemp;
      break;
    case ArgoWire::Channel::Quotient:
      base = state_.quotientTemp;
      break;
    case ArgoWire::Channel::SingleColour:
      base = state_.singleColourTemp;
      break;
    case ArgoWire::Channel::Tau:
      base = state_.tau;
      break;
    default:
      base = std::uint16_t(1000 + 10 * code);
      break;
  }
  if (options_.rampBurstValues) base = std::uint16_t(base + index % std::uint64_t(std::max(1, options_.rampPeriod)));
  return ArgoWire::AvoidSync(base);
}

void ArgoModel::StreamFrames(Clock::time_point now, DeviceLink& link) {
  // While a reply waits in delayed_, no frame goes out ahead of it.
  if (!streaming_ || vanished_ || faults_.silent || !delayed_.empty()) return;
  if (streamNeedsStart_) {
    streamNeedsStart_ = false;
    // A stream running from power-up starts its frame clock at its first tick.
    stream_.Restart(now);
  }
  // Two or three sync bytes plus two bytes per channel: three channels with triple sync make 3 + 6
  // = 9 bytes.
  const std::size_t frameSize = (options_.tripleSync ? 3 : 2) + 2 * streamSlots_.size();
  const bool going = stream_.Send(
      now, std::chrono::microseconds(std::max(1, options_.framePeriodUs)), frameSize, link.PendingOutput(),
      faults_, shaper_,
      [this](ArgoSentFrame& frame) {
        frame.channels = int(streamSlots_.size());
        frame.tripleSync = options_.tripleSync;
        for (std::size_t i = 0; i < streamSlots_.size(); ++i)
          frame.values[i] = ChannelValue(streamSlots_[i], frame.index);
        // Kept so that NoteStop can report the values of the last frame built.
        lastStreamValues_ = frame.values;
        return ArgoWire::BuildBurstFrame(
            std::span<const std::uint16_t>(frame.values.data(), streamSlots_.size()), frame.tripleSync);
      },
      [this, &link](std::span<const std::uint8_t> bytes) { Emit(bytes, link); });
  // When the stream's Send reports it cannot go on, the device hangs up.
  if (!going) DoVanish(link);
}

// Ends a stop that was taken late: it records the run, sends the cut frame, stops, and queues the
// stop's answer unless silent.
void ArgoModel::TakeStop(std::vector<std::uint8_t> reply, Clock::time_point now, DeviceLink& link) {
  NoteStop();
  SendCutFrame(link);
  streaming_ = false;
  if (!faults_.silent) QueueReply(std::move(reply), now, link);
}

// Under the mutex, in this order: input timeouts, stops that have come due, delayed replies that
// have come due, then frames.
void ArgoModel::Tick(Clock::time_point now, DeviceLink& link) {
  std::lock_guard lock(mutex_);
  if (vanished_) return;
  ExpireInput(now);
  if (!stopReplies_.empty() && now >= stopDue_) {
    // The queue is moved out and cleared before replies are sent, so the late-stop state is empty
    // when they are queued.
    auto replies = std::move(stopReplies_);
    stopReplies_.clear();
    if (streaming_) TakeStop(std::move(replies.front()), now, link);
    for (std::size_t i = 1; i < replies.size(); ++i)
      if (!faults_.silent) QueueReply(std::move(replies[i]), now, link);
  }
  // Replies go in queue order, and the loop stops at the first one that is not yet due.
  while (!delayed_.empty() && delayed_.front().due <= now) {
    Emit(delayed_.front().bytes, link);
    delayed_.pop_front();
  }
  // Frames come last, and only once no delayed reply is left.
  StreamFrames(now, link);
}

bool ArgoModel::WantsTicks() const {
  std::lock_guard lock(mutex_);
  if (vanished_) return false;
  // Ticks are also wanted while a request or a lone prefix waits, so that ExpireInput can time it
  // out.
  return streaming_ || !delayed_.empty() || !stopReplies_.empty() || parse_ != ParseState::Idle ||
         pendingAddress_ >= 0;
}

// --- Options ---------------------------------------------------------------

QString ArgoModel::OptionsHelp() {
  return QStringLiteral(
             "argo options:\n"
             "  --profile NAME            %1\n"
             "  --firmware N              firmware revision in place of the profile's\n"
             "  --serial N                serial number (24 bits)\n"
             "  --address N               on an RS485 bus with address N (1..79)\n"
             "  --baud N                  line speed (9600, 19200, 38400, 57600, 115200)\n"
             "  --frame-period-us N       burst frame period while the line keeps up (default 1000)\n"
             "  --triple-sync             three sync bytes ahead of every burst frame\n"
             "  --burst-on-start          stream from power-up\n"
             "  --no-ramp                 burst values stay at the live values\n"
             "  --silent                  never answer\n"
             "  --late MS                 answer MS milliseconds late\n"
             "  --short N                 cut N bytes off every reply\n"
             "  --extra N                 append N random bytes to every reply\n"
             "  --noise N                 N random bytes ahead of every reply\n"
             "  --ignore-stop             keep streaming after the stop command\n"
             "  --cut-at-stop N           the stop cuts the frame in flight after N bytes\n"
             "  --stream-after-stop MS    stream on MS milliseconds after the stop command, then stop\n"
             "  --vanish-after-bytes N    hang up after N streamed bytes\n"
             "  --vanish-after-requests N hang up on the N-th request\n"
             "  --never-answer CODE       never answer command CODE (e.g. 0x45)\n"
             "  --stop-report FILE        write the frames sent before each stop command to FILE\n")
      .arg(ArgoProfiles::Names().join(QStringLiteral(", ")));
}

// Returns nullptr, with the message in `error` when one is given, at the first bad option.
// Profile, firmware, serial and address are applied only after every option is read, so their
// order on the command line does not matter.
std::unique_ptr<ArgoModel> ArgoModel::Create(const QStringList& options, QString* error) {
  auto fail = [error](const QString& text) -> std::unique_ptr<ArgoModel> {
    if (error) *error = text;
    return nullptr;
  };
  // Accepts both "--name value" and "--name=value".
  const QStringList args = SplitOptionValues(options);

  ArgoProfile profile = ArgoProfiles::Default();
  ArgoOptions opts;
  ArgoFaults faults;
  long long firmware = -1;
  long long serial = -1;
  int address = -1;
  bool baudGiven = false;

  static const QStringList kValued = {QStringLiteral("--profile"),
                                      QStringLiteral("--firmware"),
                                      QStringLiteral("--serial"),
                                      QStringLiteral("--address"),
                                      QStringLiteral("--baud"),
                                      QStringLiteral("--frame-period-us"),
                                      QStringLiteral("--late"),
                                      QStringLiteral("--short"),
                                      QStringLiteral("--extra"),
                                      QStringLiteral("--noise"),
                                      QStringLiteral("--vanish-after-bytes"),
                                      QStringLiteral("--vanish-after-requests"),
                                      QStringLiteral("--cut-at-stop"),
                                      QStringLiteral("--stream-after-stop"),
                                      QStringLiteral("--stop-report"),
                                      QStringLiteral("--never-answer")};
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& name = args.at(i);
    QString value;
    long long number = 0;
    // A valued option takes the next argument. Numbers are read with base 0, so "0x45" and "69"
    // both work; negative values are rejected for every numeric option.
    if (kValued.contains(name)) {
      if (i + 1 >= args.size()) return fail(QStringLiteral("option %1 needs a value").arg(name));
      value = args.at(++i);
      if (name != QStringLiteral("--profile") && name != QStringLiteral("--stop-report")) {
        bool ok = false;
        number = value.toLongLong(&ok, 0);
        if (!ok || number < 0) return fail(QStringLiteral("invalid value for %1: %2").arg(name, value));
      }
    }
    if (name == QStringLiteral("--profile")) {
      const auto found = ArgoProfiles::Find(value);
      if (!found) {
        return fail(QStringLiteral("unknown profile %1 (known: %2)")
                        .arg(value, ArgoProfiles::Names().join(QStringLiteral(", "))));
      }
      profile = *found;
    } else if (name == QStringLiteral("--firmware")) {
      if (number > 0xFFFF) return fail(QStringLiteral("firmware revision out of range: %1").arg(value));
      firmware = number;
    } else if (name == QStringLiteral("--serial")) {
      if (number > 0xFFFFFF) return fail(QStringLiteral("serial number out of range: %1").arg(value));
      serial = number;
    } else if (name == QStringLiteral("--address")) {
      // Bus addresses run from 1 to kMaxBusAddress, so 0 cannot put the model on a bus.
      if (number < 1 || number > ArgoWire::kMaxBusAddress)
        return fail(QStringLiteral("bus address out of range: %1").arg(value));
      address = int(number);
    } else if (name == QStringLiteral("--baud")) {
      static const QList<long long> kRates = {9600, 19200, 38400, 57600, 115200};
      if (!kRates.contains(number)) return fail(QStringLiteral("unsupported baud rate: %1").arg(value));
      opts.baudRate = int(number);
      baudGiven = true;
    } else if (name == QStringLiteral("--frame-period-us")) {
      if (number < 1 || number > 10'000'000)
        return fail(QStringLiteral("frame period out of range: %1").arg(value));
      opts.framePeriodUs = int(number);
    } else if (name == QStringLiteral("--late")) {
      // Large values are capped rather than rejected; here the cap is ten minutes.
      faults.lateReplyMs = int(std::min<long long>(number, 600'000));
    } else if (name == QStringLiteral("--short")) {
      faults.shortReplyBytes = int(std::min<long long>(number, 1024));
    } else if (name == QStringLiteral("--extra")) {
      faults.extraReplyBytes = int(std::min<long long>(number, 1024));
    } else if (name == QStringLiteral("--noise")) {
      faults.noiseBeforeReply = int(std::min<long long>(number, 1024));
    } else if (name == QStringLiteral("--vanish-after-bytes")) {
      faults.vanishAfterStreamBytes = number;
    } else if (name == QStringLiteral("--vanish-after-requests")) {
      faults.vanishAfterRequests = int(std::min<long long>(number, 1'000'000'000));
    } else if (name == QStringLiteral("--cut-at-stop")) {
      faults.cutFrameAtStop = int(std::min<long long>(number, 64));
    } else if (name == QStringLiteral("--stream-after-stop")) {
      faults.streamOnAfterStopMs = int(std::min<long long>(number, 600'000));
    } else if (name == QStringLiteral("--stop-report")) {
      opts.stopReportFile = value;
    } else if (name == QStringLiteral("--never-answer")) {
      if (number > 0xFF) return fail(QStringLiteral("command code out of range: %1").arg(value));
      faults.neverAnswerCommand = int(number);
    } else if (name == QStringLiteral("--triple-sync")) {
      opts.tripleSync = true;
    } else if (name == QStringLiteral("--burst-on-start")) {
      opts.burstAtStart = true;
    } else if (name == QStringLiteral("--no-ramp")) {
      opts.rampBurstValues = false;
    } else if (name == QStringLiteral("--silent")) {
      faults.silent = true;
    } else if (name == QStringLiteral("--ignore-stop")) {
      faults.ignoreBurstStop = true;
    } else {
      return fail(QStringLiteral("unknown option for the argo model: %1").arg(name));
    }
  }

  // An explicit --baud wins over the profile's rate, wherever --profile stands.
  if (!baudGiven) opts.baudRate = profile.baudRate;
  if (firmware >= 0) {
    const ArgoDeviceState& s = profile.state;
    // A new firmware rebuilds the state from the profile's model code, flags, range and serial,
    // with an identity text naming the firmware.
    profile.state = ArgoProfiles::MakeState(
        std::uint16_t(firmware), s.modelCode, s.modelFlags, ArgoWire::DecodeTemperature(s.rangeLow),
        ArgoWire::DecodeTemperature(s.rangeHigh), s.serial, QStringLiteral("ARGO %1").arg(firmware));
  }
  if (serial >= 0) {
    // The serial number sets both the plain and the ratio serial.
    profile.state.serial = std::uint32_t(serial);
    profile.state.ratioSerial = std::uint32_t(serial);
  }
  if (address > 0) {
    // Giving an address puts the model on a bus, where requests without a prefix go unanswered.
    opts.onBus = true;
    profile.state.busAddress = std::uint8_t(address);
  }
  auto model = std::make_unique<ArgoModel>(profile, opts);
  // Faults are set after construction, separate from the options passed to the constructor.
  model->SetFaults(faults);
  return model;
}

// Registers Create under "argo" and reports whether the registry now holds it.
bool RegisterArgoModel() {
  ModelRegistry::Register(QStringLiteral("argo"), &ArgoModel::Create);
  return ModelRegistry::Contains(QStringLiteral("argo"));
}

namespace {
// The emulator program links the whole library, so this registers the model
// before main runs.
const bool kArgoRegistered = RegisterArgoModel();
}  // namespace
