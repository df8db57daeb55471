#include "setup_brio/briov2_codec.h"

// Placeholder bodies: the codec is being written; the dialog links against
// these meanwhile.

TBrioSecondGenCaps TBrioSecondGenCaps::Of(const TBrioSetupImages& images) {
  TBrioSecondGenCaps caps;
  caps.HasExtendedIdentity = images.HasExtendedIdentity;
  caps.SupportsInputOff = images.SupportsInputOff;
  caps.HasTCKTable = images.HasTCKTable;
  caps.IsDuna2W2Mv2 = images.IsDuna2W2Mv2;
  caps.OutputModeMask = images.OutputModeMask;
  caps.RangeLow = images.DriverRangeLow;
  caps.RangeHigh = images.DriverRangeHigh;
  return caps;
}

void Briov2Codec::Decode(const Briov2Images&, const TBrioSecondGenCaps&, bool, SetupValues&) {}

std::optional<BrioFieldError> Briov2Codec::Encode(const SetupValues&, const Briov2Baseline*,
                                                  const TBrioSecondGenCaps&, bool, Briov2Images&) {
  return std::nullopt;
}

SetupValues Briov2Codec::FactoryDefaults(const TBrioSecondGenCaps&, bool) { return {}; }

int Briov2Codec::InModeCount(const TBrioSecondGenCaps& caps) { return caps.SupportsInputOff ? 10 : 9; }

int Briov2Codec::OutModeCount(const TBrioSecondGenCaps& caps) {
  return caps.HasTCKTable && (caps.OutputModeMask & 0x8000) != 0 ? 6 : 5;
}

BrioFieldTable Briov2Codec::Table() { return {}; }
