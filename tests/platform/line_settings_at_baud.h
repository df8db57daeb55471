#pragma once

#include "platform/serial_device.h"

// The default line settings at `baud`.
inline SerialLineSettings Line(int baud) {
  SerialLineSettings s;
  s.baudRate = baud;
  return s;
}
