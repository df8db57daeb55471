#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "setup_brio/brio_control_registry.h"

// The runs of controls the configuration files of the Brio setup dialogs
// share, in form order, and the joining of runs into a model's whole table
// (at compile time, so a model's table stays one array in file order).
namespace brio_config_sections {

using Kind = SetupValueKind;

template <std::size_t... N>
constexpr auto Join(const std::array<BrioControlName, N>&... runs) {
  std::array<BrioControlName, (N + ...)> all{};
  auto at = all.begin();
  ((at = std::copy(runs.begin(), runs.end(), at)), ...);
  return all;
}

// The second-generation general setup group.
inline constexpr auto kGeneral = std::to_array<BrioControlName>({
    {"eTrans", Kind::Text},
    {"eAvg", Kind::Text},
    {"cbAvgMode", Kind::ListIndex},
    {"eAvgSmartHysterese", Kind::Text},
    {"eEmiss", Kind::Text},
    {"cbAmb_Src", Kind::ListIndex},
    {"eFixAmb", Kind::Text},
});

// The second-generation IN page: mode, alarm and percent range.
inline constexpr auto kInput = std::to_array<BrioControlName>({
    {"cbInMode", Kind::ListIndex},
    {"cbInAlarmSource", Kind::ListIndex},
    {"cbInAlarmMode", Kind::ListIndex},
    {"eInAlarmTempTarget", Kind::Text},
    {"eInAlarmTempHead", Kind::Text},
    {"cbAL2DiffMode", Kind::Mark},
    {"cbIndicationAtAlarm", Kind::Mark},
    {"eMVin_Percent_Tmin", Kind::Text},
    {"eMVin_Percent_Tmax", Kind::Text},
});

// The second-generation burst channels.
inline constexpr auto kBurst = std::to_array<BrioControlName>({
    {"cbBurst1", Kind::ListIndex},
    {"cbBurst2", Kind::ListIndex},
    {"cbBurst3", Kind::ListIndex},
    {"cbBurst4", Kind::ListIndex},
    {"cbBurst5", Kind::ListIndex},
    {"cbBurst6", Kind::ListIndex},
    {"cbBurst7", Kind::ListIndex},
    {"cbBurst8", Kind::ListIndex},
});

// The second-generation status LED page.
inline constexpr auto kStatusLed = std::to_array<BrioControlName>({
    {"cbBlueLEDMode", Kind::ListIndex},
    {"cbBlueLEDalarmSource", Kind::ListIndex},
    {"cbBlueLEDalarmMode", Kind::ListIndex},
    {"eBlueLEDalarmTempTarget", Kind::Text},
    {"eBlueLEDalarmTempHead", Kind::Text},
    {"cbAL1DiffMode", Kind::Mark},
    {"cbSightingMode", Kind::ListIndex},
    {"eAimingHysterese", Kind::Text},
    {"eAimingresetTime", Kind::Text},
    {"eLED_Percent_Tmin", Kind::Text},
    {"eLED_Percent_Tmax", Kind::Text},
});

// Post processing, in every generation.
inline constexpr auto kHold = std::to_array<BrioControlName>({
    {"cbHoldMode", Kind::ListIndex},
    {"eHTime", Kind::Text},
    {"eHSchwelle", Kind::Text},
    {"eHHysterese", Kind::Text},
});

// Calibration, in every generation.
inline constexpr auto kCalibration = std::to_array<BrioControlName>({
    {"eGain", Kind::Text},
    {"eOffs", Kind::Text},
});

}  // namespace brio_config_sections
