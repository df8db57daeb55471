/*
 * Gathers the serial-port chores the drivers share: turning an exception into an open-failure
 * record, setting the 8N1 line and read timeouts, hex dumps for the log, creating the ring, and
 * port calls whose exceptions go to a caller's handler instead of propagating. The helpers keep no
 * state and act only on the port or bytes handed to them.
 */
#include "drivers/driver_port.h"

#include "platform/serial_device.h"
#include "transport/com_port.h"
#include "transport/com_port_error.h"
#include "transport/ring_buffer.h"

// Only the access-denied status counts as busy; code 2 (no such port) or -1 does not.
bool DriverPort::OpenFailure::PortBusy() const { return Code == SerialStatus::AccessDenied; }

// A port exception gives its own error code and message; any other exception has no code, so -1
// still marks the failure even when what() is empty.
DriverPort::OpenFailure DriverPort::OpenFailureOf(const std::exception& error) {
  OpenFailure failure;
  if (const auto* port = dynamic_cast<const EComPort*>(&error)) {
    failure.Code = port->WindowsError();
    failure.Text = port->Message();
  } else {
    failure.Code = -1;
    failure.Text = QString::fromUtf8(error.what());
  }
  return failure;
}

void DriverPort::SetLine8N1(TComPort& port) {
  port.Parity().SetBits(prNone);
  port.SetDataBits(dbEight);
  port.SetStopBits(sbOneStopBit);
}

void DriverPort::LogLineEvents(TComPort& port, const LogLine& log) {
  port.OnError = [log](QObject*, TComErrors) { log(QStringLiteral("COMERROR EVENT")); };
  port.OnBreak = [log](QObject*) { log(QStringLiteral("COM-BREAK EVENT")); };
  port.OnRxFlag = [log](QObject*) { log(QStringLiteral("COM-FLAG EVENT")); };
}

QString DriverPort::HexBytes(const std::uint8_t* data, int count) {
  QString s;
  // Three characters a byte, so the reserve fits exactly: two bytes give "0A FF ".
  s.reserve(count * 3);
  for (int i = 0; i < count; ++i) s += QString::asprintf("%02X ", data[i]);
  return s;
}

QString DriverPort::HexBytes(const QByteArray& bytes) {
  return HexBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<int>(bytes.size()));
}

void DriverPort::SetReadQueuedAtOnce(TComPort& port) {
  port.Timeouts().SetReadInterval(-1);
  port.Timeouts().SetReadTotalMultiplier(0);
  port.Timeouts().SetReadTotalConstant(0);
}

void DriverPort::SetReadDeadline(TComPort& port, int ms) {
  // An interval of 0 turns off the gap between bytes as a limit, so only the total constant of
  // `ms` ends a read short of its count.
  port.Timeouts().SetReadInterval(0);
  port.Timeouts().SetReadTotalMultiplier(0);
  port.Timeouts().SetReadTotalConstant(ms);
}

TRingBuffer* DriverPort::CreateRing(QObject* owner, std::uint32_t count) {
  auto* ring = new TRingBuffer(owner);
  ring->SetCount(count);
  return ring;
}

int DriverPort::InputCount(TComPort& port, const Failure& onFailure) {
  try {
    return port.InputCount();
  } catch (const std::exception& e) {
    onFailure(e);
    return 0;
  }
}

void DriverPort::ClearBuffers(TComPort& port, bool input, bool output, const Failure& onFailure) {
  try {
    port.ClearBuffer(input, output);
  } catch (const std::exception& e) {
    onFailure(e);
  }
}

void DriverPort::Dispose(TComPort* port, const Failure& onFailure) {
  port->OnAfterOpen = nullptr;
  port->OnAfterClose = nullptr;
  port->OnRxChar = nullptr;
  port->OnError = nullptr;
  port->OnBreak = nullptr;
  port->OnRxFlag = nullptr;
  port->OnRx80Full = nullptr;
  port->OnTxEmpty = nullptr;
  try {
    port->Close();
  } catch (const std::exception& e) {
    onFailure(e);
  }
  // The port is deleted even when Close threw, since that failure is only reported.
  delete port;
}
