#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The settings each emulated Brio model leaves the factory with, by profile
// name (see BrioProfiles): the configuration segment (0x1000, 128 bytes) and,
// for the Briov2 models, the extended image (0xC000, 256 bytes).
//
// The first generation holds the maker's first default image (model
// variant 0). The second generation holds what the "Factory default" button
// of the model's setup dialog stores on a device whose segments were blank
// (every byte the dialog does not set is 0), at the model's range and
// resolution: the 4-20 mA models (codes 5-7) their dialog's defaults, the
// Briov2 models (codes 8, 9) theirs in both images, the Kora models (codes
// 10, 11) theirs for the calibration layout the model holds. Where a
// default lies outside the model's measuring range (the target fail-safe
// upper limit of 1000 °C on a range ending at 500 or 800 °C, the external
// ambient input's lower end on a range starting at 0 °C), the device holds
// the range's nearest end instead, as the dialog would not store the
// default. None of them streams
// after power-up.
namespace BrioFactoryImages {

std::optional<std::array<std::uint8_t, 128>> Configuration(const QString& profileName);
std::optional<std::array<std::uint8_t, 256>> Extended(const QString& profileName);

}  // namespace BrioFactoryImages
