#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The emissivity switches of device type 7 as the setup dialog shows them:
// the driver's reading (two BCD digits, high nibble tenths, low nibble
// hundredths; -1 when the read failed), the switch factor it stands for,
// and the captions of the switch and mode labels.
class Dazo4_20Switches {
 public:
  // Language keys (section "Other") and their English defaults.
  static constexpr const char* kSwitchesKey = "EmissSwitches";
  static constexpr const char* kSwitchesDefault = "Emissivity switches = ";
  static constexpr const char* kModeOnKey = "SwitchModeOn";
  static constexpr const char* kModeOnDefault = "Emissivity = fix value * switches";
  static constexpr const char* kModeOffKey = "SwitchModeOff";
  static constexpr const char* kModeOffDefault = "Emissivity = fix value";
  // What a failed read shows instead of a factor.
  static QString NoReadingText() { return QStringLiteral("-----"); }

  // The factor of a reading: (hundredths digit * 10 + tenths digit * 100)
  // / 1000, plus 1 below 0.1 (0x95 -> 0.95, 0x05 -> 1.05, 0x00 -> 1.00).
  // Nothing for a failed read (-1).
  static std::optional<double> Factor(std::int8_t reading);

  // lblSwitches: `prefix` (the "EmissSwitches" text) + " " + the factor with
  // two decimals, or NoReadingText() for a failed read.
  static QString SwitchesCaption(const QString& prefix, std::int8_t reading);

  // lblSwitchMode after a reading; nothing (the caption stays) for a failed
  // read or an emissivity text that is no number within 0.1 ... 1.101.
  // Switches on: `onText` + " ( " + max(factor * emissivity, 0.1) with three
  // decimals + ")"; off: `offText` + " ( " + emissivity + " )".
  static std::optional<QString> ModeCaption(std::int8_t reading, const QString& emissivityText,
                                            bool switchesOn, const QString& onText, const QString& offText);
};
