#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>

class QObject;
class TComPort;
class TRingBuffer;

// The serial port handling the device drivers share: the 8N1 line, the
// logging of line events and the quiet teardown of a port.
class DriverPort {
 public:
  using LogLine = std::function<void(const QString& line)>;
  using Failure = std::function<void(const std::exception& error)>;

  // The input queue length a driver gives its port.
  static constexpr int kInputBufferSize = 10000;
  // Longest single wait inside an exchange, so a cancel is seen promptly.
  static constexpr int kReadSliceMs = 50;

  // Why the last open of a driver's port failed: the line error code the
  // port's message carries (5 a port in use or access denied, 2 no such
  // port; -1 when it carries none) and the message itself ("Unable to open
  // com port (Error: 5)"). Code 0 and no text: the last open succeeded, or
  // none was tried.
  struct OpenFailure {
    int Code = 0;
    QString Text;
    bool Failed() const { return Code != 0 || !Text.isEmpty(); }
    bool PortBusy() const;
  };
  static OpenFailure OpenFailureOf(const std::exception& error);

  // No parity, eight data bits, one stop bit.
  static void SetLine8N1(TComPort& port);

  // Logs "COMERROR EVENT", "COM-BREAK EVENT" and "COM-FLAG EVENT" through `log`.
  static void LogLineEvents(TComPort& port, const LogLine& log);

  // Bytes as the exchange log shows them: "%02X " each ("0A FF ").
  static QString HexBytes(const std::uint8_t* data, int count);
  static QString HexBytes(const QByteArray& bytes);

  // Reads take whatever is queued at once, without waiting.
  static void SetReadQueuedAtOnce(TComPort& port);

  // Reads end `ms` after they began unless they got their count sooner; a
  // read its deadline ended also takes what the line holds by then.
  static void SetReadDeadline(TComPort& port, int ms);

  // The ring buffer received bytes wait in for the parser, owned by `owner`.
  static TRingBuffer* CreateRing(QObject* owner, std::uint32_t count);

  // The port's input queue length; 0 when asking fails (the failure goes to `onFailure`).
  static int InputCount(TComPort& port, const Failure& onFailure);

  // Empties the port's input and/or output queues; a failure goes to `onFailure`.
  static void ClearBuffers(TComPort& port, bool input, bool output, const Failure& onFailure);

  // Detaches every handler so no driver event is raised, closes the port
  // (a failing close goes to `onFailure`; the port's dispatch is stopped in
  // any case) and deletes it.
  static void Dispose(TComPort* port, const Failure& onFailure);
};
