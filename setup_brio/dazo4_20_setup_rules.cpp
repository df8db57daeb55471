#include "setup_brio/dazo4_20_setup_rules.h"

#include "platform/number_text.h"

namespace {

constexpr std::uint8_t kPinBits = 0x13;
constexpr std::uint8_t kPinComm = 0x02;
constexpr std::uint8_t kPinTrigger = 0x10;
constexpr std::uint8_t kEmissBits = 0x30;
constexpr std::uint8_t kEmissFixed = 0x20;
constexpr std::uint8_t kAmbientLowBits = 0x07;
constexpr std::uint8_t kAmbientHead = 0x04;
constexpr std::uint8_t kAmbientFixed = 0x02;
constexpr std::uint8_t kAlarmOn = 0x01;
constexpr std::uint8_t kHeadFailsafe = 0x08;
constexpr std::uint8_t kTargetFailsafe = 0x10;

std::uint8_t FreePin(std::uint8_t byte32) { return static_cast<std::uint8_t>(byte32 & ~kPinBits); }

constexpr const char* kUnitLabels[TDazo4_20SetupRules::kUnitSlots + 1] = {
    nullptr,    "TempLbl1", "TempLbl2", "TempLbl3",  "TempLbl4",  "TempLbl5", "TempLbl6",
    "TempLbl7", "TempLbl8", nullptr,    "TempLbl10", "TempLbl11", "TempLbl12"};
constexpr const char* kUnitCaptions[TDazo4_20SetupRules::kUnitSlots + 1] = {
    nullptr,        "lblFixAmb",    "lblAl_Object", "lblOutputTempMin", "lblOutputTempMax", nullptr, nullptr,
    "lblThreshold", "lblHysterese", nullptr,        nullptr,            nullptr,            "lblAl_Head"};

}  // namespace

TDazo4_20SetupRules::TPinBytes TDazo4_20SetupRules::ModeCloseUp(TPinBytes b) {
  b.Out = FreePin(b.Out);
  b.Sources = static_cast<std::uint8_t>((b.Sources & ~kEmissBits) | kEmissFixed);
  return b;
}

TDazo4_20SetupRules::TPinBytes TDazo4_20SetupRules::AmbientSourceChosen(TPinBytes b, int item) {
  if (item != kAmbHead && item != kAmbFixed) return b;
  b.Out = FreePin(b.Out);
  const std::uint8_t bits = item == kAmbHead ? kAmbientHead : kAmbientFixed;
  b.Sources = static_cast<std::uint8_t>((b.Sources & ~kAmbientLowBits) | bits);
  return b;
}

std::uint8_t TDazo4_20SetupRules::HoldModeCloseUp(std::uint8_t byte32) {
  if ((byte32 & kPinTrigger) == 0) return byte32;
  return static_cast<std::uint8_t>(FreePin(byte32) | kPinComm);
}

std::uint8_t TDazo4_20SetupRules::AlarmClicked(std::uint8_t byte62, bool checked) {
  return static_cast<std::uint8_t>(checked ? (byte62 | kAlarmOn) : (byte62 & ~kAlarmOn));
}

TDazo4_20SetupRules::TFailsafeMarks TDazo4_20SetupRules::FailsafeMarks(std::uint8_t byte30) {
  TFailsafeMarks m;
  m.Head = (byte30 & kHeadFailsafe) != 0;
  m.Target = (byte30 & kTargetFailsafe) != 0;
  m.Failsafe = m.Head || m.Target;
  return m;
}

TDazo4_20SetupRules::TPostProcessing TDazo4_20SetupRules::PostProcessing(int holdItem) {
  TPostProcessing p;
  switch (holdItem) {
    case kHoldPeak:
    case kHoldValley:
      p.HoldTimeVisible = true;
      p.Height = 73;
      break;
    case kHoldAdvPeak:
    case kHoldAdvValley:
      p.HoldTimeVisible = false;
      p.Height = 137;
      break;
    default:
      p.Height = 42;
      break;
  }
  return p;
}

TDazo4_20SetupRules::TTickResult TDazo4_20SetupRules::Tick(const TTickInput& in) {
  TTickResult r;
  r.Burst = in.Burst;
  if (r.Burst[0] == 0) r.Burst[0] = 1;
  for (int i = 1; i < kBurstChannels - 1; ++i)
    if (r.Burst[i] == 0)
      for (int j = i + 1; j < kBurstChannels; ++j) r.Burst[j] = 0;
  r.BurstVisible = in.OutMode == kOutBurst;
  const int h = in.HoldMode;
  r.HoldTimeEnabled = h == kHoldPeak || h == kHoldValley;
  r.ThresholdEnabled = h == kHoldAdvPeak || h == kHoldAdvValley;
  r.EmissivityEnabled = in.EmissivitySource == 0;
  r.FixedAmbientShown = in.AmbientSource == kAmbFixed;
  r.FailsafeEnabled = in.Failsafe;
  r.FailsafeSize = in.Failsafe ? QSize(300, 190) : QSize(137, 19);
  return r;
}

TDazo4_20SetupRules::TAlarmRows TDazo4_20SetupRules::AlarmRows(int sourceItem) {
  return {sourceItem == kAlarmTarget, sourceItem == kAlarmHead};
}

bool TDazo4_20SetupRules::AlarmGroupEnabled(bool alarmChecked, std::int16_t deviceIdentifier) {
  return alarmChecked || deviceIdentifier > 0;
}

QSize TDazo4_20SetupRules::AlarmGroupSize(bool enabled) { return enabled ? QSize(250, 150) : QSize(73, 19); }

const char* TDazo4_20SetupRules::UnitLabelName(int pair) {
  return pair >= 1 && pair <= kUnitSlots ? kUnitLabels[pair] : nullptr;
}

const char* TDazo4_20SetupRules::UnitCaptionName(int pair) {
  return pair >= 1 && pair <= kUnitSlots ? kUnitCaptions[pair] : nullptr;
}

QString TDazo4_20SetupRules::RangeHint(float low, float high) {
  return NumberText::FormatFixed(low, 1) + QStringLiteral("..") + NumberText::FormatFixed(high, 1) +
         QStringLiteral("\u00B0C");
}
