/*
 * Gives the first-generation Brio its command table on top of BrioDeviceModel. ArgumentCount tells
 * the shared parser how many bytes follow each command byte, and Execute then reads or writes the
 * shared memory at a big-endian address taken from the request. StartFirmware and WriteLiveValues
 * fill the RAM words that the commands read. A write that touches the emissivity word feeds back
 * into the live values. The read-only accessors go through the public ReadMemory and decode words
 * low byte first. A namespace-scope constant registers the model as "brio" when the program loads.
 */
#include "tools/devsim/brio_gen1_model.h"

#include "tools/devsim/brio_wire.h"
#include "tools/devsim/model_registry.h"

namespace {
constexpr std::uint8_t kReadWord = 0x3E;
constexpr std::uint8_t kReadByte = 0x3C;
constexpr std::uint8_t kWriteWord = 0x3A;
}  // namespace

BrioGen1Model::BrioGen1Model(const BrioProfile& profile, const BrioOptions& options)
    : BrioDeviceModel(profile, options, BrioWire::kInfoSegmentSizeGen1) {}

// Counts leave out the command byte, so 3C 01 23 is a complete byte read at 0x0123. A result of -1
// tells the parser that the byte starts no request.
int BrioGen1Model::ArgumentCount(std::uint8_t first) const {
  switch (first) {
    case kReadWord:
    case kReadByte:
      return 2;
    case BrioWire::kWriteByteCommand:
      return 3;
    case kWriteWord:
    case BrioWire::kEnterLoaderCommand:
      return 4;
    default:
      return -1;
  }
}

BrioDeviceModel::Outcome BrioGen1Model::Execute(std::span<const std::uint8_t> r, Clock::time_point) {
  if (r[0] == BrioWire::kEnterLoaderCommand) return EnterLoaderRequest(r);
  Outcome o;
  BrioMemory& m = Memory();
  // Every command here takes its address high byte first, so 3E 02 10 reads at 0x0210.
  const auto address = std::uint16_t((r[1] << 8) | r[2]);
  switch (r[0]) {
    case kReadWord:
      o.name = QStringLiteral("ReadWord");
      // The byte at address+1 goes out first, so 3E 02 10 answers the byte at 0x0211, then the one
      // at 0x0210. The uint16_t cast wraps 0xFFFF+1 to 0.
      o.reply = {m.Byte(std::uint16_t(address + 1)), m.Byte(address)};
      break;
    case kReadByte:
      o.name = QStringLiteral("ReadByte");
      o.reply = {m.Byte(address)};
      break;
    case BrioWire::kWriteByteCommand:
      o.name = QStringLiteral("WriteByte");
      m.Store(address, r[3]);
      // The reply reads the byte back after the store instead of echoing r[3].
      o.reply = {m.Byte(address)};
      EmissivityWritten(address);
      break;
    case kWriteWord:
      o.name = QStringLiteral("WriteWord");
      m.StoreWord(address, std::uint16_t((r[3] << 8) | r[4]));
      o.outcome = BrioRequestOutcome::NoReply;
      EmissivityWritten(address);
      break;
    default:
      break;
  }
  return o;
}

void BrioGen1Model::StartFirmware(Clock::time_point) {
  BrioMemory& m = Memory();
  m.Store(BrioWire::kOperatingMode, BrioWire::kModeNormal);
  m.Store(BrioWire::kModeFlags, 0x01);
  m.Store(BrioWire::kLoopStart, 0x00);
  m.StoreWord(BrioWire::kLoopOutput, BrioWire::EncodeTemperature(0.0));
  WriteLiveValues();
}

void BrioGen1Model::EmissivityWritten(std::uint16_t address) {
  // Either byte of the emissivity word counts. A single byte write to its second byte also updates
  // the live emissivity and rewrites the target word from ShownTarget.
  if (address != BrioWire::kEmissivityGen1 && address != BrioWire::kEmissivityGen1 + 1) return;
  MutableLive().emissivity = Memory().Word(BrioWire::kEmissivityGen1);
  Memory().StoreWord(BrioWire::kTargetTemp, BrioWire::EncodeTemperature(Live().ShownTarget()));
}

void BrioGen1Model::WriteLiveValues() {
  BrioMemory& m = Memory();
  m.StoreWord(BrioWire::kEmissivityGen1, Live().emissivity);
  m.StoreWord(BrioWire::kTargetTemp, BrioWire::EncodeTemperature(Live().ShownTarget()));
  m.StoreWord(BrioWire::kInternalTemp, BrioWire::EncodeTemperature(Live().internal));
  m.StoreWord(BrioWire::kActualTemp, BrioWire::EncodeTemperature(Live().actual));
}

std::vector<std::uint16_t> BrioGen1Model::ConfiguredBurst() const {
  return BrioProfiles::BurstChannels(1, 0, Memory().Block(BrioWire::kConfigAddress, BrioWire::kImageSize));
}

namespace {
// at() throws if ReadMemory returns fewer than two bytes.
std::uint16_t LittleEndianWord(const std::vector<std::uint8_t>& bytes) {
  return std::uint16_t(bytes.at(0) | bytes.at(1) << 8);
}
}  // namespace

std::uint16_t BrioGen1Model::LoopOutputWord() const {
  return LittleEndianWord(ReadMemory(BrioWire::kLoopOutput, 2));
}

std::uint8_t BrioGen1Model::OperatingMode() const { return ReadMemory(BrioWire::kOperatingMode, 1).at(0); }

std::uint8_t BrioGen1Model::LoopStartByte() const { return ReadMemory(BrioWire::kLoopStart, 1).at(0); }

std::uint16_t BrioGen1Model::OutputRangeLowWord() const {
  return LittleEndianWord(ReadMemory(BrioWire::kConfigAddress + BrioWire::kGen1OutputRangeLow, 2));
}

std::uint16_t BrioGen1Model::OutputRangeHighWord() const {
  return LittleEndianWord(ReadMemory(BrioWire::kConfigAddress + BrioWire::kGen1OutputRangeHigh, 2));
}

std::unique_ptr<BrioGen1Model> BrioGen1Model::Create(const QStringList& options, QString* error) {
  return CreateFromOptions<BrioGen1Model>(1, options, error);
}

bool RegisterBrioGen1Model() {
  ModelRegistry::Register(QStringLiteral("brio"), &BrioGen1Model::Create);
  return ModelRegistry::Contains(QStringLiteral("brio"));
}

namespace {
// Initialised when the program loads, which registers "brio" without an explicit call.
const bool kBrioGen1Registered = RegisterBrioGen1Model();
}  // namespace
