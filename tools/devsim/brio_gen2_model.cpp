/*
 * Gives the second-generation Brio its command table on top of BrioDeviceModel. ArgumentCount
 * tells the shared parser how many bytes follow each command byte. Execute then answers from the
 * RAM words that WriteLiveValues fills, from flash blocks, or from state kept here: the laser, the
 * fixed loop output, switch-read failure and the "9WAIT" deadline. It hands every '9' request to
 * ExecuteText. StartFirmware resets that state and sets the deadline, so "9WAIT" is only answered
 * for a while after each start. The public accessors take mutex_, while the protected overrides
 * run with it already held.
 */
#include "tools/devsim/brio_gen2_model.h"

#include "tools/devsim/brio_wire.h"
#include "tools/devsim/model_registry.h"

namespace {

constexpr std::uint8_t kTarget = 0x01;
constexpr std::uint8_t kInternal = 0x02;
constexpr std::uint8_t kActual = 0x03;
constexpr std::uint8_t kEmissivityRead = 0x04;
constexpr std::uint8_t kBox = 0x09;
constexpr std::uint8_t kSerial = 0x0E;
constexpr std::uint8_t kLaserState = 0x10;
constexpr std::uint8_t kSwitches = 0x11;
constexpr std::uint8_t kAmbient = 0x12;
constexpr std::uint8_t kSetLoop = 0x81;
constexpr std::uint8_t kEndLoop = 0x82;
constexpr std::uint8_t kSetEmissivity = 0x84;
constexpr std::uint8_t kSetLaser = 0x90;
constexpr std::uint8_t kText = '9';
constexpr std::uint8_t kIdentify = 'E';
constexpr std::uint8_t kIdentifyMore = 'F';

// Replies send words high byte first, so 0x1234 goes out as 12 34.
void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint16_t w) {
  out.push_back(std::uint8_t(w >> 8));
  out.push_back(std::uint8_t(w & 0xFF));
}

}  // namespace

BrioGen2Model::BrioGen2Model(const BrioProfile& profile, const BrioOptions& options)
    : BrioDeviceModel(profile, options, BrioWire::kInfoSegmentSizeGen2),
      switchReadsFail_(options.failSwitchReads) {}

// Counts leave out the command byte. '9' takes four more, so a text command is five bytes: "9WAIT"
// is '9' followed by W A I T.
int BrioGen2Model::ArgumentCount(std::uint8_t first) const {
  switch (first) {
    case kTarget:
    case kInternal:
    case kActual:
    case kEmissivityRead:
    case kBox:
    case kSerial:
    case kLaserState:
    case kSwitches:
    case kAmbient:
    case kEndLoop:
    case kIdentify:
    case kIdentifyMore:
      return 0;
    case kSetLoop:
    case kSetLaser:
      return 1;
    case kSetEmissivity:
      return 2;
    case BrioWire::kWriteByteCommand:
      return 3;
    case BrioWire::kEnterLoaderCommand:
    case kText:
      return 4;
    default:
      return -1;
  }
}

// Needs mutex_ held. On every call it reads the calibration segment's first word and the word 88
// bytes further on, alongside the profile's feature word.
bool BrioGen2Model::HighResolutionLocked() const {
  return BrioWire::IsHighResolution(Profile().featureWord, Memory().Word(BrioWire::kCalibrationAddress),
                                    Memory().Word(std::uint16_t(BrioWire::kCalibrationAddress + 88)));
}

BrioDeviceModel::Outcome BrioGen2Model::Execute(std::span<const std::uint8_t> r, Clock::time_point now) {
  Outcome o;
  BrioMemory& m = Memory();
  // Names the request, appends the RAM word high byte first and returns a copy of o, so each of
  // these reads answers two bytes.
  auto ramWord = [&](const char* name, std::uint16_t address) {
    o.name = QString::fromLatin1(name);
    AppendBigEndian(o.reply, m.Word(address));
    return o;
  };
  switch (r[0]) {
    case kTarget:
      // Each count of the fault swallows one target read, logged as NotAnswered. With a count of
      // 2, the first two reads go unanswered and the third is answered.
      if (MutableFaults().ignoreTargetReads > 0) {
        --MutableFaults().ignoreTargetReads;
        o.name = QStringLiteral("ReadTargetTemperature");
        o.outcome = BrioRequestOutcome::NotAnswered;
        return o;
      }
      return ramWord("ReadTargetTemperature", BrioWire::kTargetTemp);
    case kInternal:
      return ramWord("ReadInternalTemperature", BrioWire::kInternalTemp);
    case kActual:
      return ramWord("ReadActualTemperature", BrioWire::kActualTemp);
    case kBox:
      return ramWord("ReadBoxTemperature", BrioWire::kBoxTemp);
    case kAmbient:
      return ramWord("ReadAmbientTemperature", BrioWire::kAmbientTemp);
    case kEmissivityRead:
      return ramWord("ReadEmissivity", BrioWire::kEmissivity);
    case kSwitches:
      if (switchReadsFail_) {
        o.name = QStringLiteral("ReadChannel7");
        o.outcome = BrioRequestOutcome::NotAnswered;
        return o;
      }
      return ramWord("ReadChannel7", BrioWire::kChannel7);
    case kSerial:
      o.name = QStringLiteral("ReadSerialNumber");
      // Kept at 0x1082..0x1084 of the calibration segment, high byte first.
      o.reply = m.Block(std::uint16_t(BrioWire::kCalibrationAddress + 2), 3);
      return o;
    case kLaserState:
      o.name = QStringLiteral("GetLaserState");
      o.reply = {std::uint8_t(laserOn_ ? 1 : 0)};
      return o;
    case kSetLaser:
      o.name = QStringLiteral("SetLaser");
      // A value above 1 leaves the state alone. A value of 1 turns the laser on only when the
      // feature word has the Laser bit, so 90 01 on a device without it answers 00.
      if (r[1] <= 1) laserOn_ = r[1] == 1 && (Profile().featureWord & BrioWire::Feature::Laser) != 0;
      o.reply = {std::uint8_t(laserOn_ ? 1 : 0)};
      return o;
    case kSetEmissivity: {
      o.name = QStringLiteral("SetEmissivity");
      const auto w = std::uint16_t((r[1] << 8) | r[2]);
      // Out-of-range values are dropped, yet the reply still carries the stored word, so 84 00 32
      // (50) answers the previous emissivity. WriteLiveValues then rewrites every live RAM word,
      // not only the emissivity.
      if (w >= 100 && w <= 1100) {
        MutableLive().emissivity = w;
        m.StoreWord(BrioWire::kEmissivity, w);
        WriteLiveValues();
      }
      AppendBigEndian(o.reply, m.Word(BrioWire::kEmissivity));
      return o;
    }
    case kSetLoop:
      o.name = QStringLiteral("SetLoopOutput");
      // The byte is kept as it is and echoed. LoopOutput reports it until 82 sets -1.
      loopOutput_ = r[1];
      o.reply = {r[1]};
      return o;
    case kEndLoop:
      o.name = QStringLiteral("EndLoopOutput");
      loopOutput_ = -1;
      o.reply = {kEndLoop};
      return o;
    case BrioWire::kWriteByteCommand: {
      o.name = QStringLiteral("WriteByte");
      const auto address = std::uint16_t((r[1] << 8) | r[2]);
      m.Store(address, r[3]);
      o.reply = {m.Byte(address)};
      return o;
    }
    case BrioWire::kEnterLoaderCommand:
      return EnterLoaderRequest(r);
    case kIdentify: {
      o.name = QStringLiteral("Identify");
      const bool hundredths = HighResolutionLocked();
      AppendBigEndian(o.reply, Profile().featureWord);
      // The range ends are in hundredths on a high-resolution device and in tenths otherwise, six
      // bytes in all.
      AppendBigEndian(o.reply, BrioWire::EncodeTemperature(Profile().rangeLow, hundredths));
      AppendBigEndian(o.reply, BrioWire::EncodeTemperature(Profile().rangeHigh, hundredths));
      return o;
    }
    case kIdentifyMore:
      o.name = QStringLiteral("IdentifyExtended");
      // Without the ExtendedIdentity bit the request is Ignored, with no reply and no effect.
      if ((Profile().featureWord & BrioWire::Feature::ExtendedIdentity) == 0) {
        o.outcome = BrioRequestOutcome::Ignored;
        return o;
      }
      AppendBigEndian(o.reply, BrioWire::EncodeTemperature(Profile().range2Low));
      AppendBigEndian(o.reply, BrioWire::EncodeTemperature(Profile().range2High));
      AppendBigEndian(o.reply, Profile().flagWord);
      // Three words make six bytes; resize pads them with zeros to 16.
      o.reply.resize(16, 0x00);
      return o;
    case kText:
      return ExecuteText(r, now);
    default:
      o.outcome = BrioRequestOutcome::Ignored;
      return o;
  }
}

BrioDeviceModel::Outcome BrioGen2Model::ExecuteText(std::span<const std::uint8_t> r, Clock::time_point now) {
  Outcome o;
  const QByteArray text(reinterpret_cast<const char*>(r.data()), qsizetype(r.size()));
  o.name = QString::fromLatin1(text);
  auto flash = [&](std::uint16_t address, int length) {
    o.reply = Memory().Block(address, std::size_t(length));
    return o;
  };
  // This is checked before every other text, so a configured "9WAIT" stays unanswered even inside
  // the wait window.
  if (!MutableFaults().neverAnswerText.isEmpty() && text == MutableFaults().neverAnswerText) {
    o.outcome = BrioRequestOutcome::NotAnswered;
    return o;
  }
  if (text == "9WAIT") {
    // The window includes its end, so a request at exactly waitUntil_ is still answered. After it,
    // "9WAIT" is Ignored without using up the ignoreWait count.
    if (now > waitUntil_) {
      o.outcome = BrioRequestOutcome::Ignored;
    } else if (MutableFaults().ignoreWait > 0) {
      --MutableFaults().ignoreWait;
      o.outcome = BrioRequestOutcome::NotAnswered;
    } else {
      const QByteArray waiting("WAITING");
      // Seven bytes, with no terminator.
      o.reply.assign(waiting.begin(), waiting.end());
    }
    return o;
  }
  if (text == "9CONF") return flash(BrioWire::kConfigAddress, BrioWire::kImageSize);
  if (text == "9CALI") return flash(BrioWire::kCalibrationAddress, BrioWire::kImageSize);
  if (text == "9INTV") return flash(BrioWire::kVectorAddress, BrioWire::kVectorSize);
  // The extended image answers only when the feature word has the Briov2 or Dunav2 bit. Otherwise
  // the request falls through to Ignored, like any unknown text.
  if (text == "9CON2" &&
      (Profile().featureWord & (BrioWire::Feature::Briov2 | BrioWire::Feature::Dunav2)) != 0)
    return flash(BrioWire::kExtendedAddress, BrioWire::kExtendedSize);
  o.outcome = BrioRequestOutcome::Ignored;
  return o;
}

void BrioGen2Model::StartFirmware(Clock::time_point now) {
  // With waitWindowMs at 1500, "9WAIT" is answered until 1.5 s after this start.
  waitUntil_ = now + std::chrono::milliseconds(Opts().waitWindowMs);
  // The laser state and the fixed loop output do not carry over a restart.
  laserOn_ = false;
  loopOutput_ = -1;
  Memory().Store(BrioWire::kOperatingMode, BrioWire::kModeNormal);
  WriteLiveValues();
}

void BrioGen2Model::WriteLiveValues() {
  BrioMemory& m = Memory();
  const BrioLiveValues& v = Live();
  const bool hundredths = HighResolutionLocked();
  m.StoreWord(BrioWire::kTargetTemp, BrioWire::EncodeTemperature(v.ShownTarget(), hundredths));
  m.StoreWord(BrioWire::kInternalTemp, BrioWire::EncodeTemperature(v.internal, hundredths));
  m.StoreWord(BrioWire::kActualTemp, BrioWire::EncodeTemperature(v.actual, hundredths));
  m.StoreWord(BrioWire::kAmbientTemp, BrioWire::EncodeTemperature(v.ambient, hundredths));
  // The box temperature is always encoded in tenths, whatever the resolution.
  m.StoreWord(BrioWire::kBoxTemp, BrioWire::EncodeTemperature(v.box));
  m.StoreWord(BrioWire::kEmissivity, v.emissivity);
  // The switches form the high byte and channel7Low the low one. Switches 0x95 with low byte 0x10
  // store 0x9510, answered as 95 10.
  m.StoreWord(BrioWire::kChannel7, std::uint16_t((v.emissivitySwitches << 8) | v.channel7Low));
}

std::vector<std::uint16_t> BrioGen2Model::ConfiguredBurst() const {
  return BrioProfiles::BurstChannels(2, Profile().featureWord,
                                     Memory().Block(BrioWire::kConfigAddress, BrioWire::kImageSize));
}

bool BrioGen2Model::LaserOn() const {
  std::lock_guard lock(mutex_);
  return laserOn_;
}

int BrioGen2Model::LoopOutput() const {
  std::lock_guard lock(mutex_);
  return loopOutput_;
}

bool BrioGen2Model::HighResolution() const {
  std::lock_guard lock(mutex_);
  return HighResolutionLocked();
}

void BrioGen2Model::SetEmissivitySwitches(std::uint8_t switches) {
  std::lock_guard lock(mutex_);
  MutableLive().emissivitySwitches = switches;
  // RAM is rewritten from the live values at every start; until then this
  // is what a running device answers.
  Memory().StoreWord(BrioWire::kChannel7, std::uint16_t((switches << 8) | Live().channel7Low));
}

std::uint8_t BrioGen2Model::EmissivitySwitches() const {
  std::lock_guard lock(mutex_);
  return Live().emissivitySwitches;
}

void BrioGen2Model::SetSwitchReadsFail(bool fail) {
  std::lock_guard lock(mutex_);
  switchReadsFail_ = fail;
}

bool BrioGen2Model::SwitchReadsFail() const {
  std::lock_guard lock(mutex_);
  return switchReadsFail_;
}

std::vector<BrioRequestRecord> BrioGen2Model::SwitchRequests() const {
  std::vector<BrioRequestRecord> out;
  // Keeps only application-mode requests whose sole byte is 0x11, so loader frames and all other
  // commands are left out.
  for (BrioRequestRecord& r : ReceivedRequests())
    if (!r.loader && r.bytes.size() == 1 && r.bytes[0] == kSwitches) out.push_back(std::move(r));
  return out;
}

std::unique_ptr<BrioGen2Model> BrioGen2Model::Create(const QStringList& options, QString* error) {
  return CreateFromOptions<BrioGen2Model>(2, options, error);
}

bool RegisterBrioGen2Model() {
  ModelRegistry::Register(QStringLiteral("brio2"), &BrioGen2Model::Create);
  return ModelRegistry::Contains(QStringLiteral("brio2"));
}

namespace {
// Initialised when the program loads, which registers "brio2" without an explicit call.
const bool kBrioGen2Registered = RegisterBrioGen2Model();
}  // namespace
