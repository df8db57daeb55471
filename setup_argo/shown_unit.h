#pragma once

#include "drivers/sentinel_utils.h"

// Temperatures between the device's degrees C (kelvin for differences) and
// the unit the setup dialogs show them in. The dialogs and their planners
// hand values around as double; the device stores float.

inline float ToUnit(bool fahrenheit, float celsius) {
  return SentinelUtils::CelsiusToUnit(fahrenheit, celsius);
}

inline float DeltaToUnit(bool fahrenheit, float kelvin) {
  return SentinelUtils::DeltaCelsiusToUnit(fahrenheit, kelvin);
}

inline float ToCelsius(bool fahrenheit, double shown) {
  return SentinelUtils::UnitToCelsius(fahrenheit, static_cast<float>(shown));
}

inline float DeltaToKelvin(bool fahrenheit, double shown) {
  return SentinelUtils::DeltaUnitToCelsius(fahrenheit, static_cast<float>(shown));
}
