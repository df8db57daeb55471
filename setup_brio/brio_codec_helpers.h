#pragma once

#include <QString>
#include <cstdint>
#include <cstring>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "setup_brio/brio_field_table.h"
#include "setup_brio/brio_second_gen_codes.h"

// What the second-generation model codecs have in common beside their
// tables: a few row and text helpers, the bytes of the configuration image
// that sit at the same place in every such model, and the code maps they
// share. A codec takes the ones it uses with using-declarations.
namespace brio_codec_helpers {

// A control's name, the key of its value.
inline QString Name(const char* name) { return QString::fromLatin1(name); }

inline bool Is(const BrioFieldRow& row, const char* name) { return std::strcmp(row.Name, name) == 0; }

// Fixed-point text of a temperature or difference given in degrees Celsius.
inline QString Celsius(double t, bool fahrenheit) {
  return NumberText::FormatFixed(SentinelUtils::CelsiusToUnit(fahrenheit, static_cast<float>(t)), 1);
}
inline QString Kelvin(double d, bool fahrenheit) {
  return NumberText::FormatFixed(SentinelUtils::DeltaCelsiusToUnit(fahrenheit, static_cast<float>(d)), 1);
}

constexpr BrioFieldRow PartA(BrioFieldRow r) { return BrioRow::AfterChecks(r); }
constexpr BrioFieldRow Masked(BrioFieldRow r, std::uint32_t mask) {
  r.Mask = mask;
  return r;
}

inline constexpr int kAverageOffset = 4;
inline constexpr int kHoldByte = 38;
inline constexpr int kAmbientByte = 41;

inline constexpr BrioCode kAmbientSourceCodes[] = {{0x04, 0}, {0x02, 1}};  // head, fixed value
inline constexpr auto kLedAlarmModeCodes =
    BrioSecondGenCodes::OpenClosedCodesAt(BrioSecondGenCodes::kLedAlarmModeBit);
inline constexpr auto kLedAlarmSourceCodes =
    BrioSecondGenCodes::AlarmSourceCodesAt(BrioSecondGenCodes::kLedAlarmSourceShift);
inline constexpr auto kInAlarmSourceCodes = BrioSecondGenCodes::AlarmSourceCodesAt(6);
inline constexpr auto kOutAlarmSourceCodes = BrioSecondGenCodes::AlarmSourceCodesAt(9);

}  // namespace brio_codec_helpers
