/*
 * Emulates a serial boot loader on top of a BrioMemory. Receive splits incoming bytes into lone
 * 0x80 syncs and length-framed commands, and turns each finished unit into a BrioLoaderStep
 * appended to the caller's vector, carrying its outcome and the reply bytes the caller should
 * send. Tick ends a pending sync or drops a stalled frame once the line has been quiet long
 * enough. A frame whose checksum holds goes to Execute, where program, erase, read and start all
 * require an earlier matching password.
 */
#include "tools/devsim/brio_boot_loader.h"

#include "tools/devsim/brio_memory.h"
#include "tools/devsim/brio_wire.h"

namespace {
constexpr std::size_t kHeaderLength = 4;  // 80 CMD L1 L2
}  // namespace

BrioBootLoader::BrioBootLoader(BrioMemory& memory) : memory_(memory) {}

// Clearing passwordOk_ means that after each entry the password must be sent again before the
// protected commands are accepted.
void BrioBootLoader::Enter() {
  state_ = State::Idle;
  frame_.clear();
  passwordOk_ = false;
}

// Decides whether the byte after a 0x80 turns it into a frame header; any other byte leaves that
// 0x80 as a lone sync.
bool BrioBootLoader::IsCommand(std::uint8_t byte) {
  switch (byte) {
    case BrioWire::Loader::kReceivePassword:
    case BrioWire::Loader::kProgram:
    case BrioWire::Loader::kRead:
    case BrioWire::Loader::kErase:
    case BrioWire::Loader::kMassErase:
    case BrioWire::Loader::kLoadProgramCounter:
      return true;
    default:
      // Commands of the protocol this loader does not carry out (version,
      // erase check, baud rate change) still arrive as frames.
      return byte >= 0x10 && byte <= 0x26 && byte % 2 == 0;
  }
}

void BrioBootLoader::Receive(std::span<const std::uint8_t> bytes, Clock::time_point now,
                             std::vector<BrioLoaderStep>& steps) {
  // Timeouts are checked first, against the previous byte's time, so a sync or partial frame left
  // over from before a pause is closed rather than extended by these bytes.
  Tick(now, steps);
  for (const std::uint8_t b : bytes) {
    lastByte_ = now;
    switch (state_) {
      case State::Idle:
        if (b == BrioWire::Loader::kSync) {
          frame_.assign(1, b);
          state_ = State::HeaderSeen;
        }
        // Anything else between frames is noise or filler.
        break;
      case State::HeaderSeen:
        if (IsCommand(b)) {
          frame_.push_back(b);
          state_ = State::Frame;
        } else {
          // The 0x80 stood alone: a SYNC. A second 0x80 may start a frame.
          CompleteSync(steps);
          if (b == BrioWire::Loader::kSync) {
            frame_.assign(1, b);
            state_ = State::HeaderSeen;
          }
        }
        break;
      case State::Frame:
        frame_.push_back(b);
        // Once both length bytes are in, they must agree and lie in 4..kMaxFrameBody. The minimum
        // of 4 guarantees the address and argument words that CompleteFrame reads. A bad header
        // gets a NAK, and parsing restarts at the next 0x80.
        if (frame_.size() == kHeaderLength) {
          const std::uint8_t l1 = frame_[2];
          const std::uint8_t l2 = frame_[3];
          if (l1 != l2 || l1 < 4 || l1 > BrioWire::Loader::kMaxFrameBody) {
            BrioLoaderStep step;
            step.name = QStringLiteral("BadFrame");
            step.bytes = frame_;
            step.command = frame_[1];
            step.outcome = BrioLoaderStep::Outcome::BadFrame;
            step.reply = {BrioWire::Loader::kNak};
            steps.push_back(std::move(step));
            frame_.clear();
            state_ = State::Idle;
          }
        } else if (frame_.size() > kHeaderLength && frame_.size() == kHeaderLength + frame_[2] + 2) {
          CompleteFrame(steps);
        }
        break;
    }
  }
}

void BrioBootLoader::Tick(Clock::time_point now, std::vector<BrioLoaderStep>& steps) {
  // A 0x80 followed by nothing within syncGap_ counts as a sync. A frame stalled for frameTimeout_
  // is logged as Incomplete and gets no reply.
  if (state_ == State::HeaderSeen && now - lastByte_ >= syncGap_) {
    CompleteSync(steps);
  } else if (state_ == State::Frame && now - lastByte_ >= frameTimeout_) {
    BrioLoaderStep step;
    step.name = QStringLiteral("Incomplete");
    step.bytes = frame_;
    step.command = frame_.size() > 1 ? frame_[1] : 0;
    step.outcome = BrioLoaderStep::Outcome::Incomplete;
    steps.push_back(std::move(step));
    frame_.clear();
    state_ = State::Idle;
  }
}

// Ticks matter only while a sync or frame is open, because only then can a timeout change
// anything.
bool BrioBootLoader::WantsTicks() const { return state_ != State::Idle; }

void BrioBootLoader::CompleteSync(std::vector<BrioLoaderStep>& steps) {
  BrioLoaderStep step;
  step.name = QStringLiteral("Sync");
  step.bytes = {BrioWire::Loader::kSync};
  step.reply = {BrioWire::Loader::kAck};
  steps.push_back(std::move(step));
  frame_.clear();
  state_ = State::Idle;
}

void BrioBootLoader::CompleteFrame(std::vector<BrioLoaderStep>& steps) {
  BrioLoaderStep step;
  step.bytes = frame_;
  step.command = frame_[1];
  // Address and argument are little-endian words at bytes 4-5 and 6-7.
  step.address = static_cast<std::uint16_t>(frame_[4] | (frame_[5] << 8));
  step.argument = static_cast<std::uint16_t>(frame_[6] | (frame_[7] << 8));
  frame_.clear();
  state_ = State::Idle;

  // The last two bytes are a little-endian checksum over everything before them, the 0x80
  // included. The data handed on starts after the 8 bytes of header, address and argument.
  const std::size_t end = step.bytes.size() - 2;
  const std::uint16_t sent = static_cast<std::uint16_t>(step.bytes[end] | (step.bytes[end + 1] << 8));
  const std::span<const std::uint8_t> covered(step.bytes.data(), end);
  if (BrioWire::Loader::Checksum(covered) != sent) {
    step.name = QStringLiteral("BadFrame");
    step.outcome = BrioLoaderStep::Outcome::BadFrame;
    step.reply = {BrioWire::Loader::kNak};
  } else if (refuseFrames_ > 0) {
    --refuseFrames_;
    step.name = QStringLiteral("RefusedFrame");
    step.outcome = BrioLoaderStep::Outcome::Refused;
    step.reply = {BrioWire::Loader::kNak};
  } else {
    Execute(step, covered.subspan(8));
  }
  steps.push_back(std::move(step));
}

void BrioBootLoader::Execute(BrioLoaderStep& step, std::span<const std::uint8_t> data) {
  auto refuse = [&step] {
    step.outcome = BrioLoaderStep::Outcome::Refused;
    step.reply = {BrioWire::Loader::kNak};
  };
  auto ack = [&step] {
    step.outcome = BrioLoaderStep::Outcome::Acknowledged;
    step.reply = {BrioWire::Loader::kAck};
  };
  switch (step.command) {
    case BrioWire::Loader::kReceivePassword: {
      step.name = QStringLiteral("ReceivePassword");
      // The password is accepted only when it equals the vector block now in memory. A mismatch
      // clears passwordOk_ and, when eraseOnBadPassword_ is set, wipes memory.
      const bool match = step.address == BrioWire::kVectorAddress && data.size() == BrioWire::kVectorSize &&
                         memory_.Block(BrioWire::kVectorAddress, BrioWire::kVectorSize) ==
                             std::vector<std::uint8_t>(data.begin(), data.end());
      passwordOk_ = match;
      if (match) return ack();
      if (eraseOnBadPassword_) memory_.MassErase();
      return refuse();
    }
    case BrioWire::Loader::kMassErase:
      step.name = QStringLiteral("MassErase");
      memory_.MassErase();
      return ack();
    case BrioWire::Loader::kErase:
      step.name = QStringLiteral("EraseSegment");
      if (!passwordOk_ || step.argument != BrioWire::Loader::kEraseSegmentArgument || !data.empty())
        return refuse();
      if (!memory_.EraseSegment(step.address)) return refuse();
      return ack();
    case BrioWire::Loader::kProgram: {
      step.name = QStringLiteral("Program");
      if (!passwordOk_ || step.argument != data.size()) return refuse();
      // Every target address is checked before any byte is written, so a refused program leaves
      // memory untouched.
      for (std::size_t i = 0; i < data.size(); ++i) {
        if (memory_.RegionOf(static_cast<std::uint16_t>(step.address + i)) == BrioMemory::Region::None ||
            step.address + i > 0xFFFF)
          return refuse();
      }
      for (std::size_t i = 0; i < data.size(); ++i) {
        const auto at = static_cast<std::uint16_t>(step.address + i);
        if (memory_.IsFlash(at)) {
          // A positive programLimit_ counts down per flash byte, and a negative one imposes no
          // limit. At zero, writing stops: bytes already written stay, and the step carries no
          // reply.
          if (programLimit_ == 0) {
            step.stoppedAtLimit = true;
            step.outcome = BrioLoaderStep::Outcome::Incomplete;
            return;
          }
          if (programLimit_ > 0) --programLimit_;
        }
        memory_.Program(at, data[i]);
      }
      return ack();
    }
    case BrioWire::Loader::kRead:
      step.name = QStringLiteral("Read");
      // A read needs the password, no data, and 1..kMaxFrameBody bytes that end at or below
      // 0x10000. For example, address 0xFFF0 with argument 0x10 ends exactly at 0x10000 and is
      // allowed.
      if (!passwordOk_ || !data.empty() || step.argument == 0 ||
          step.argument > BrioWire::Loader::kMaxFrameBody || step.address + step.argument > 0x10000)
        return refuse();
      step.outcome = BrioLoaderStep::Outcome::Acknowledged;
      step.reply = BrioWire::Loader::BuildReadReply(memory_.Block(step.address, step.argument));
      return;
    case BrioWire::Loader::kLoadProgramCounter:
      step.name = QStringLiteral("LoadProgramCounter");
      if (!passwordOk_ || !data.empty()) return refuse();
      ack();
      // Besides the ack, this flag tells the caller to leave the loader and start the application.
      step.startsApplication = true;
      return;
    default:
      // Codes that IsCommand accepts only as frames end up here and are NAKed.
      step.name = QStringLiteral("Unknown");
      return refuse();
  }
}
