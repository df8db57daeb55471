#pragma once

#include <QString>
#include <cstdint>

#include "drivers/sentinel_utils.h"

// A device type's name, as the dialogs that show one want it: a value.
inline QString DeviceTypeText(std::uint8_t code) {
  QString s;
  SentinelUtils::DeviceTypeName(code, s);
  return s;
}
