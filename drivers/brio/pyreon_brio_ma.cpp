/*
 * Drives the mA-generation Brio devices over a serial line at 9600 8N1 using one-byte commands,
 * some followed by argument bytes. SendAndReceive is the single exchange path: it purges late
 * answers, writes, waits for a fixed reply length, and on failure clears the loaded flags, marks
 * the device lost and starts the connect poll. The value readers convert big-endian reply words
 * into temperatures, emissivity or raw words and post each one as a notification. Power is
 * switched through DTR, and PowerOnHandshake runs the "9WAIT"/"WAITING" sequence. OpenPort,
 * ClosePort and DropRemovedPort reset the shared connection state (connected_, loaded flags,
 * late-answer guard and timers) that the exchanges depend on.
 */
#include "drivers/brio/pyreon_brio_ma.h"

#include <QFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "drivers/driver_port.h"
#include "drivers/driver_timer.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/logger.h"
#include "platform/number_text.h"
#include "transport/com_port.h"
#include "transport/com_port_error.h"
#include "transport/ring_buffer.h"

namespace {

constexpr int kBrioMaRingCount = 10000;
// Each SendAndReceive writes its request at most this many times.
constexpr int kTries = 2;
// ReadWordValue and ReadEmissivitySwitches call SendAndReceive up to this many times, so a silent
// device costs up to six writes.
constexpr int kValueExchanges = 3;
// Pass count of PowerOnHandshake; HandshakePercent spreads 0 to 90 percent over these passes.
constexpr int kHandshakePasses = 11;
// Longest wait for the output queue to drain.
constexpr int kDrainMs = 1000;

// Milliseconds `bytes` take on the line at 9600 baud, 10 bits each.
int LineTimeMs(int bytes) { return (bytes * 10 * 1000 + 9599) / 9600; }

// Rounds with NumberText::Round and narrows the result to 32 bits; used for the integer values
// posted per channel.
std::int32_t Nearest(double x) { return static_cast<std::int32_t>(NumberText::Round(x)); }

// A loop-output argument: tenths in one byte. Values beyond a byte are
// clamped, never wrapped, so 30 V gives the highest output, not 4.4 V.
std::uint8_t LoopByte(float value) {
  // Worked values: 2.5 gives 25 tenths, 30 gives 300 and is clamped to 255, and -1 gives -10 and
  // is clamped to 0.
  const std::int64_t tenths = NumberText::Round(static_cast<double>(value) * 10.0);
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(tenths, 0, 255));
}

}  // namespace

// Creates the port and three timers: the connect poll every 1000 ms, the burst parser every 100 ms
// and the burst watchdog at kBurstSilenceMs. It also creates the ring that OpenPort clears.
TpyreonBrio_mA::TpyreonBrio_mA(QObject* owner) : QObject(owner) {
  CreateComPort();
  connectPoll_ = DriverTimer::Create(this, 1000, [this] { ConnectPollTimer(); });
  burstParser_ = DriverTimer::Create(this, 100, [this] { BurstParserTimer(); });
  burstWatchdog_ = DriverTimer::Create(this, kBurstSilenceMs, [this] { BurstWatchdogTimer(); });
  ring_ = DriverPort::CreateRing(this, kBrioMaRingCount);
}

// The timers are stopped before the port is freed, so no timer callback runs against a port that
// is being disposed.
TpyreonBrio_mA::~TpyreonBrio_mA() {
  connectPoll_->stop();
  burstParser_->stop();
  burstWatchdog_->stop();
  FreeComPort();
}

// DTR starts disabled, so the device stays unpowered until RaiseDtr or PowerCycle raises it.
// OpenPort applies the same setting again before every open.
void TpyreonBrio_mA::CreateComPort() {
  port_ = new TComPort(this);
  port_->OnAfterOpen = [this](QObject*) { PortAfterOpen(); };
  port_->OnAfterClose = [this](QObject*) { PortAfterClose(); };
  port_->SetBaudRate(br9600);
  DriverPort::SetLine8N1(*port_);
  port_->SetEvents(TComEvents{evRxChar});
  port_->Buffer().SetInputSize(DriverPort::kInputBufferSize);
  port_->FlowControl().SetControlDTR(dtrDisable);
  DriverPort::LogLineEvents(*port_, [this](const QString& line) { WriteLog(line); });
  portClosed_ = true;
}

// port_ is set to null before disposal, so PortOpen already reports false while the port is torn
// down. A failure while closing is only logged.
void TpyreonBrio_mA::FreeComPort() {
  if (port_ == nullptr) return;
  TComPort* port = port_;
  port_ = nullptr;
  DriverPort::Dispose(port,
                      [this](const std::exception& e) { LogFailure(QStringLiteral("closing the port"), e); });
  portClosed_ = true;
}

bool TpyreonBrio_mA::PortOpen() const { return port_ != nullptr && port_->Connected(); }

bool TpyreonBrio_mA::ConnectPollActive() const { return connectPoll_->isActive(); }

void TpyreonBrio_mA::Post(TBrioNotifyKind kind) {
  // Each kind indexes its own record in notify_; RegisterNotifications fills these records.
  const TBrioNotify& r = notify_[static_cast<std::size_t>(kind)];
  PostBrioNotify(r, r.WParam, r.LParam);
}

void TpyreonBrio_mA::PostError(int code) {
  const TBrioNotify& r = notify_[bnError];
  PostBrioNotify(r, r.WParam, code);
}

void TpyreonBrio_mA::PostValue(int channel, std::int32_t value) {
  const TBrioNotify& r = notify_[bnNewValues];
  // The channel goes into the high 16 bits of WParam. For example, channel 4 adds 0x40000 to the
  // record's WParam, and the value travels as LParam.
  PostBrioNotify(r, r.WParam + static_cast<std::uint32_t>(channel) * 65536u, value);
}

void TpyreonBrio_mA::ClearLoadedFlags() {
  // Marks every image as not read from the device. This runs on open, close, port removal and each
  // failed exchange, so code that needs a fresh read sees the loss of the connection.
  for (auto& c : config_) c.Loaded = false;
  for (auto& c : calibration_) c.Loaded = false;
  newCalibration_.Loaded = false;
  extended_.Loaded = false;
  vectors_.Loaded = false;
}

TpyreonBrio_mA::LoadedFlags TpyreonBrio_mA::CurrentLoadedFlags() const {
  // Snapshot of the same flags that ClearLoadedFlags resets; RestoreLoadedFlags writes such a
  // snapshot back one for one.
  LoadedFlags flags;
  for (std::size_t i = 0; i < config_.size(); ++i) flags.config[i] = config_[i].Loaded;
  for (std::size_t i = 0; i < calibration_.size(); ++i) flags.calibration[i] = calibration_[i].Loaded;
  flags.newCalibration = newCalibration_.Loaded;
  flags.extended = extended_.Loaded;
  flags.vectors = vectors_.Loaded;
  return flags;
}

void TpyreonBrio_mA::RestoreLoadedFlags(const LoadedFlags& flags) {
  for (std::size_t i = 0; i < config_.size(); ++i) config_[i].Loaded = flags.config[i];
  for (std::size_t i = 0; i < calibration_.size(); ++i) calibration_[i].Loaded = flags.calibration[i];
  newCalibration_.Loaded = flags.newCalibration;
  extended_.Loaded = flags.extended;
  vectors_.Loaded = flags.vectors;
}

void TpyreonBrio_mA::ClearPortBuffers() {
  if (port_ == nullptr) return;
  // Clears both the input and output queues. Errors are logged, not thrown.
  DriverPort::ClearBuffers(*port_, true, true, [this](const std::exception& e) {
    LogFailure(QStringLiteral("clearing the port's buffers"), e);
  });
}

int TpyreonBrio_mA::InputCount() {
  // A closed port counts as holding no input.
  if (!PortOpen()) return 0;
  return DriverPort::InputCount(
      *port_, [this](const std::exception& e) { LogFailure(QStringLiteral("reading the input count"), e); });
}

void TpyreonBrio_mA::SleepMs(int ms) {
  // The sleep ends early once the cancel check reports true.
  DriverTimer::Sleep(ms, [this] { return Cancelled(); });
}

void TpyreonBrio_mA::RegisterNotifications(const std::function<TBrioNotify(std::uint16_t msg)>& make) {
  const std::pair<void (TpyreonBrio_mA::*)(const TBrioNotify&), std::uint16_t> records[] = {
      {&TpyreonBrio_mA::SetPortOpenedNotify, MsgBrioPortOpened},
      {&TpyreonBrio_mA::SetDeviceFoundNotify, MsgBrioDeviceFound},
      {&TpyreonBrio_mA::SetDisconnectedNotify, MsgBrioDisconnected},
      {&TpyreonBrio_mA::SetCaliLoadedNotify, MsgBrioCaliLoaded},
      {&TpyreonBrio_mA::SetConfigLoadedNotify, MsgBrioConfigLoaded},
      {&TpyreonBrio_mA::SetVectorsLoadedNotify, MsgBrioVectorsLoaded},
      {&TpyreonBrio_mA::SetErrorNotify, MsgBrioError},
      {&TpyreonBrio_mA::SetAllLoadedNotify, MsgBrioAllLoaded},
      {&TpyreonBrio_mA::SetBurstStartNotify, MsgBrioBurstStart},
      {&TpyreonBrio_mA::SetNewValuesNotify, MsgBrioNewValues},
  };
  // make is called once per message id, and its record is handed to the matching setter.
  for (const auto& [setter, msg] : records) (this->*setter)(make(msg));
}

void TpyreonBrio_mA::ReportProgress(int percent) {
  if (progress_) progress_(percent);
}

void TpyreonBrio_mA::SetDtr(bool on) {
  if (!PortOpen()) return;
  try {
    port_->SetDTR(on);
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("setting DTR"), e);
  }
}

// DTR is held low for 500 ms and then high for highSleepMs. dtrOn_ tracks the last level once each
// wait has ended.
void TpyreonBrio_mA::PowerCycle(int highSleepMs) {
  SetDtr(false);
  SleepMs(500);
  dtrOn_ = false;
  SetDtr(true);
  SleepMs(highSleepMs);
  dtrOn_ = true;
}

void TpyreonBrio_mA::RaiseDtr(bool dropFirst) {
  if (dropFirst) {
    SetDtr(false);
    SleepMs(500);
  }
  dtrOn_ = false;
  // Removing the receive handler leaves incoming bytes in the port's queue, where the blocking
  // reads of the exchanges find them.
  if (port_ != nullptr) port_->OnRxChar = nullptr;
  SetDtr(true);
  dtrOn_ = true;
}

// Writes without waiting for an answer. A write error posts no-answer only while the device counts
// as connected.
void TpyreonBrio_mA::WriteRaw(const QByteArray& bytes) {
  if (!PortOpen()) return;
  try {
    port_->WriteStr(bytes);
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("writing"), e);
    if (connected_) PostError(brioErrNoAnswer);
  }
}

bool TpyreonBrio_mA::OpenPort() {
  openFailure_ = {};
  try {
    // The identity fields go back to the same defaults that Identify uses when the device gives no
    // identity.
    featureWord_ = 0;
    rangeLow_ = -30.0f;
    rangeHigh_ = 1000.0f;
    range2Low_ = 0.0f;
    range2High_ = 0.0f;
    WriteLog(QStringLiteral("Com Port %1 öffnen").arg(comPort_));
    connected_ = false;
    burstParser_->stop();
    burstWatchdog_->stop();
    if (port_ == nullptr) CreateComPort();
    // An already open port is closed first, so reopening resets the state through PortAfterClose.
    if (port_->Connected()) {
      port_->OnRxChar = nullptr;
      port_->Close();  // raises PortAfterClose synchronously
    }
    port_->SetPort(QStringLiteral("COM") + QString::number(comPort_));
    port_->FlowControl().SetControlDTR(dtrDisable);
    dtrOn_ = false;
    port_->Open();
    // Queues, the late-answer guard, the ring, the burst queue and the loaded flags are all
    // cleared. Nothing left from an earlier connection is then taken for this one.
    port_->ClearBuffer(true, true);
    lateAnswers_.Reset();
    ring_->Clear(0);
    burstQueue_.clear();
    ClearLoadedFlags();
    // The function reports success whenever Open threw nothing; the opened notification is posted
    // only when the port actually reports it is connected.
    if (port_->Connected()) {
      WriteLog(QStringLiteral("Com Port %1 geöffnet").arg(comPort_));
      Post(bnPortOpened);
    }
    return true;
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("opening the port"), e);
    // The reason is kept for LastOpenFailure-style queries, and brioErrOpen is posted.
    openFailure_ = DriverPort::OpenFailureOf(e);
    PostError(brioErrOpen);
    return false;
  }
}

void TpyreonBrio_mA::ClosePort() {
  try {
    // Timers are stopped before the close, so neither the poll nor the parser runs on a closed
    // port. A failing close still clears the loaded flags.
    burstWatchdog_->stop();
    WriteLog(QStringLiteral("Com Port %1 schliessen").arg(comPort_));
    burstParser_->stop();
    connectPoll_->stop();
    if (port_ != nullptr) {
      port_->OnRxChar = nullptr;
      port_->Close();
    }
    ClearLoadedFlags();
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("closing the port"), e);
    ClearLoadedFlags();
    PostError(brioErrClose);
  }
}

void TpyreonBrio_mA::DropRemovedPort() {
  // Replaces the port with a new, closed one built by CreateComPort, so the line settings and
  // comPort_ carry over. connected_ is cleared without posting a disconnect.
  connectPoll_->stop();
  burstParser_->stop();
  burstWatchdog_->stop();
  connected_ = false;
  FreeComPort();
  CreateComPort();
  ClearLoadedFlags();
}

void TpyreonBrio_mA::PortAfterOpen() { portClosed_ = false; }

void TpyreonBrio_mA::PortAfterClose() {
  // Resets the late-answer guard and the receive and parse start flags, so the next open begins a
  // fresh stream.
  portClosed_ = true;
  lateAnswers_.Reset();
  receiveFirst_ = true;
  parserFirst_ = true;
  Post(bnPortClosed);
  WriteLog(QStringLiteral("Com Port %1 geschlossen").arg(comPort_));
}

void TpyreonBrio_mA::SendAndReceive(const QByteArray& request, int timeoutMs, BrioMaReply& reply,
                                    int expected) {
  // The reply starts zeroed and failed, so every early return leaves a failed, empty reply.
  reply.Failed = true;
  reply.Data.fill(0);
  if (!PortOpen()) {
    PostError(brioErrNotOpen);
    return;
  }
  // Lengths outside 0 to the reply's capacity are clamped. An expected length of 0 means write
  // only: the try then succeeds without any read.
  expected = std::clamp(expected, 0, static_cast<int>(reply.Data.size()));
  const QString text = QStringLiteral("Sende : ") + DriverPort::HexBytes(request) + QStringLiteral("\t\t\t");
  std::uint8_t local[1024] = {};
  bool ok = false;
  try {
    lateAnswers_.PurgeForRequest(*port_, [this] { return Cancelled(); });
    // The time-out runs from when the request has left the line. A write
    // returns before its bytes are on the wire, so the request's own line
    // time is added, as a drained real port would have spent it already.
    DriverPort::SetReadDeadline(*port_, timeoutMs + LineTimeMs(static_cast<int>(request.size())));
    // The read deadline is set once for all tries. Each try writes the request, records the
    // expected length with the guard, waits up to kDrainMs for the output queue to empty, and then
    // reads.
    for (int t = 0; t < kTries && !ok && !Cancelled(); ++t) {
      WriteLog(QStringLiteral("Senden :\t") + text + QStringLiteral(" Versuch : ") + QString::number(t));
      try {
        port_->WriteStr(request);
        lateAnswers_.Sent(expected);
        const auto drainStart = Clock::Now();
        while (port_->OutputCount() > 0 && Clock::MillisecondsSince(drainStart) < kDrainMs)
          QThread::msleep(1);
      } catch (const std::exception& e) {
        LogFailure(QStringLiteral("sending"), e);
        if (connected_) PostError(brioErrNoAnswer);
      }
      // The blocking read returns whatever arrived by the deadline; a short count fails the try.
      const int got = expected > 0 ? port_->Read(local, expected) : 0;
      lateAnswers_.Read(got);
      if (got == expected) {
        ok = true;
      } else if (t + 1 < kTries) {
        // Before the next try, five zero bytes are written, the line gets 50 ms, and what arrived
        // meanwhile is purged. The retry therefore starts with an empty input.
        port_->WriteStr(QByteArray(5, '\0'));
        SleepMs(50);
        lateAnswers_.PurgeForRequest(*port_, [this] { return Cancelled(); });
      }
    }
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("exchange"), e);
    ok = false;
  }

  if (ok) {
    // Only an exchange that actually received bytes marks the device as found. Write-only
    // exchanges never set connected_.
    if (!connected_ && expected > 0) {
      connected_ = true;
      Post(bnDeviceFound);
    }
    WriteLog(text + QStringLiteral("Empfangen : ") + DriverPort::HexBytes(local, expected));
    std::copy(local, local + expected, reply.Data.begin());
    reply.Failed = false;
    return;
  }
  WriteLog(text + QStringLiteral("Empfangen : TIMEOUT"));
  ClearPortBuffers();
  // A device that was connected gets an error and a disconnect notification, and its poll is
  // restarted even while holdPoll_ holds. Otherwise the poll starts only when no hold is set.
  if (connected_) {
    PostError(brioErrNoAnswer);
    Post(bnDisconnected);
    connectPoll_->start();
  }
  connected_ = false;
  ClearLoadedFlags();
  if (!holdPoll_) connectPoll_->start();
}

void TpyreonBrio_mA::ConnectPollTimer() {
  // The poll runs one shot at a time. It probes with command 0x01 for two bytes within 100 ms, and
  // restarts only after a failed probe on an open port. Once an answer arrives it stays stopped.
  connectPoll_->stop();
  BrioMaReply reply;
  SendAndReceive(QByteArray(1, '\x01'), 100, reply, 2);
  if (!reply.Failed) {
    if (!connected_) {
      connected_ = true;
      Post(bnDeviceFound);
    }
  } else if (PortOpen()) {
    connectPoll_->start();
  }
}

// --- Values -------------------------------------------------------------------------

bool TpyreonBrio_mA::ReadWordValue(std::uint8_t command, std::uint16_t& word) {
  BrioMaReply reply;
  for (int n = 0; n < kValueExchanges && PortOpen() && !Cancelled(); ++n) {
    SendAndReceive(QByteArray(1, static_cast<char>(command)), 50, reply, 2);
    if (!reply.Failed) {
      // Big-endian word: bytes 0x04 0xD2 give 1234.
      word = static_cast<std::uint16_t>(reply.Data[0] << 8 | reply.Data[1]);
      return true;
    }
  }
  if (connected_) PostError(brioErrNoAnswer);
  return false;
}

float TpyreonBrio_mA::ReadTemperatureValue(std::uint8_t command, int channel, bool canBeHighResolution) {
  if (!PortOpen()) return -9999.0f;
  std::uint16_t w = 0;
  if (!ReadWordValue(command, w)) return -9999.0f;
  const bool hundredths = canBeHighResolution && IsHighResolution();
  // Tenths: w = 1234 gives 123.4 - 100 = 23.4 degrees, posted as 234. Hundredths: w = 12340 gives
  // the same 23.4, posted as 2340. -9999 marks a closed port or no answer.
  const double t = hundredths ? w / 100.0 - 100.0 : w / 10.0 - 100.0;
  PostValue(channel, Nearest(hundredths ? t * 100.0 : t * 10.0));
  return static_cast<float>(t);
}

// Each reading posts on its own channel number. Only the box temperature (0x09) is always read in
// tenths.
float TpyreonBrio_mA::ReadTargetTemperature() { return ReadTemperatureValue(0x01, 1, true); }
float TpyreonBrio_mA::ReadInternalTemperature() { return ReadTemperatureValue(0x02, 2, true); }
float TpyreonBrio_mA::ReadActualTemperature() { return ReadTemperatureValue(0x03, 4, true); }
float TpyreonBrio_mA::ReadBoxTemperature() { return ReadTemperatureValue(0x09, 5, false); }
float TpyreonBrio_mA::ReadAmbientTemperature() { return ReadTemperatureValue(0x12, 8, true); }

// Posts and returns the raw word unscaled. This uses the same command byte as
// ReadEmissivitySwitches, but reads two bytes.
float TpyreonBrio_mA::ReadChannel7() {
  if (!PortOpen()) return -9999.0f;
  std::uint16_t w = 0;
  if (!ReadWordValue(0x11, w)) return -9999.0f;
  PostValue(7, w);
  return w;
}

float TpyreonBrio_mA::PollEmissivity() {
  if (!PortOpen()) return 0.0f;
  std::uint16_t w = 0;
  if (!ReadWordValue(0x04, w)) return 0.0f;
  // Example: w = 950 gives an emissivity of 0.95, posted as 950 on channel 6. A failure gives 0.
  const double e = w / 1000.0;
  PostValue(6, Nearest(e * 1000.0));
  return static_cast<float>(e);
}

std::int8_t TpyreonBrio_mA::ReadEmissivitySwitches() {
  BrioMaReply reply;
  for (int n = 0; n < kValueExchanges && PortOpen() && !Cancelled(); ++n) {
    SendAndReceive(QByteArray(1, '\x11'), 50, reply, 1);
    // The first answer byte is returned as a signed value; -1 comes back after three exchanges
    // without an answer.
    if (!reply.Failed) return static_cast<std::int8_t>(reply.Data[0]);
  }
  return -1;
}

int TpyreonBrio_mA::ReadSerialNumber() {
  BrioMaReply reply;
  // A single exchange, retried only by SendAndReceive's own tries. The 24-bit big-endian answer 01
  // 02 03 gives 66051, and -1 means no answer.
  SendAndReceive(QByteArray(1, '\x0E'), 50, reply, 3);
  if (reply.Failed) return -1;
  return reply.Data[0] * 65536 + reply.Data[1] * 256 + reply.Data[2];
}

float TpyreonBrio_mA::ReadEmissivity() {
  // Unlike PollEmissivity, failure gives -1 here and nothing is posted.
  BrioMaReply reply;
  SendAndReceive(QByteArray(1, '\x04'), 50, reply, 2);
  if (reply.Failed) return -1.0f;
  return static_cast<float>((reply.Data[0] << 8 | reply.Data[1]) / 1000.0);
}

void TpyreonBrio_mA::SetEmissivity(float e) {
  // The range is checked on the value itself (within float precision), so
  // 0.0999 is refused rather than rounded up into range.
  const double thousandths = static_cast<double>(e) * 1000.0;
  if (!(thousandths >= 100.0 - 1e-3 && thousandths <= 1100.0 + 1e-3)) return;
  // Example: 0.95 gives 950 = 0x03B6, sent as 84 03 B6. The accepted range is 100 to 1100
  // thousandths, that is 0.1 to 1.1.
  const auto w = static_cast<std::uint16_t>(NumberText::Round(thousandths));
  QByteArray request;
  request.append('\x84').append(static_cast<char>(w >> 8)).append(static_cast<char>(w & 0xFF));
  BrioMaReply reply;
  SendAndReceive(request, 50, reply, 2);
}

void TpyreonBrio_mA::StoreEmissivityWord(std::uint16_t thousandths) {
  // Writes the word low byte first into bytes 0 and 1 of the first two configuration images. It
  // sends nothing and leaves their Loaded flags unchanged.
  for (int copy = 0; copy < 2; ++copy) {
    config_[std::size_t(copy)].Data[0] = static_cast<std::uint8_t>(thousandths & 0xFF);
    config_[std::size_t(copy)].Data[1] = static_cast<std::uint8_t>(thousandths >> 8);
  }
}

bool TpyreonBrio_mA::GetLaserState() {
  if (!PortOpen()) {
    PostError(brioErrNotOpen);
    return false;
  }
  BrioMaReply reply;
  SendAndReceive(QByteArray(1, '\x10'), 50, reply, 1);
  if (reply.Failed) {
    PostError(brioErrNoAnswer);
    return false;
  }
  // Any answer other than exactly 1 counts as off.
  return reply.Data[0] == 1;
}

void TpyreonBrio_mA::SetLaser(bool on) {
  if (!PortOpen()) return;
  // Command 0x90 followed by 1 or 0, with a 20 ms time-out; a missing one-byte answer posts
  // no-answer.
  QByteArray request("\x90", 1);
  request.append(on ? '\x01' : '\x00');
  BrioMaReply reply;
  SendAndReceive(request, 20, reply, 1);
  if (reply.Failed) PostError(brioErrNoAnswer);
}

void TpyreonBrio_mA::SetLoopOutput(float volts) {
  BrioMaReply reply;
  QByteArray request(1, '\x82');
  // A negative value sends 0x82 alone. Otherwise 0x81 is followed by the tenths byte, for example
  // 2.5 V gives 81 19.
  if (volts >= 0.0f) {
    request = QByteArray(1, '\x81');
    request.append(static_cast<char>(LoopByte(volts)));
  }
  SendAndReceive(request, 10, reply, 0);
  // The device answers with one byte all the same; the next request waits for it.
  lateAnswers_.Sent(1);
}

void TpyreonBrio_mA::SetLoopOutputCurrent(float value) {
  BrioMaReply reply;
  // Zero sends 0x82; any other value sends 0x81 with its tenths byte. Both wait here for the
  // one-byte answer.
  if (value == 0.0f) {
    SendAndReceive(QByteArray(1, '\x82'), 10, reply, 1);
    return;
  }
  QByteArray request(1, '\x81');
  request.append(static_cast<char>(LoopByte(value)));
  SendAndReceive(request, 10, reply, 1);
}

void TpyreonBrio_mA::EndLoopMaintenance() {
  BrioMaReply reply;
  // Same 0x82 command, but written without reading; the guard is told that one answer byte is
  // still due.
  SendAndReceive(QByteArray(1, '\x82'), 10, reply, 0);
  lateAnswers_.Sent(1);
}

void TpyreonBrio_mA::StartLoopMaintenance(bool useCommand) {
  if (!PortOpen()) {
    PostError(brioErrNotOpenControl);
    return;
  }
  // holdPoll_ keeps failed exchanges from restarting the connect poll. In the command path,
  // PowerOnHandshake clears the hold again.
  holdPoll_ = true;
  // DTR is dropped for 500 ms and then raised, restarting the device before maintenance begins.
  RaiseDtr(true);
  burstParser_->stop();
  SleepMs(100);
  if (useCommand) {
    PowerOnHandshake(true);
    BrioMaReply reply;
    SendAndReceive(QByteArray("\x81\x00\x00", 3), 50, reply, 0);
    lateAnswers_.Sent(1);
  } else {
    WriteMemoryByte(0x025F, 0x90);
    WriteMemoryByte(0x0264, 0x02);
  }
}

int TpyreonBrio_mA::WriteMemoryByte(std::uint16_t address, std::uint8_t value) {
  if (!PortOpen()) return -1;
  // Frame: 3D, address high, address low, value.
  QByteArray frame(1, '\x3D');
  frame.append(static_cast<char>(address >> 8)).append(static_cast<char>(address & 0xFF));
  frame.append(static_cast<char>(value));
  const auto start = Clock::Now();
  // Each round sends the frame twice and accepts only when both one-byte answers agree, returning
  // that byte. A failed first exchange ends with -1 at once. Rounds repeat while
  // memoryWriteTimeout_ ms have not passed.
  do {
    BrioMaReply first;
    SendAndReceive(frame, 10, first, 1);
    if (first.Failed) return -1;
    BrioMaReply second;
    SendAndReceive(frame, 10, second, 1);
    if (!second.Failed && first.Data[0] == second.Data[0]) return first.Data[0];
  } while (Clock::MillisecondsSince(start) <= memoryWriteTimeout_ && !Cancelled());
  return -1;
}

int TpyreonBrio_mA::HandshakePercent(int pass, double fraction) {
  // Pass p starts at 90 * (1 - 0.25^p) percent.
  const auto start = [](int p) { return 90.0 * (1.0 - std::pow(0.25, p)); };
  const double from = start(pass);
  return static_cast<int>(std::lround(from + (start(pass + 1) - from) * std::clamp(fraction, 0.0, 1.0)));
}

bool TpyreonBrio_mA::PowerOnHandshake(bool wait) {
  if (!PortOpen()) {
    PostError(brioErrNotOpenControl);
    return false;
  }
  // connected_ is cleared so that the serial-number read after a successful handshake posts
  // device-found again.
  holdPoll_ = false;
  connected_ = false;
  // DTR is dropped for 500 ms first only when it was already on. With wait false, nothing more is
  // done and the result is true.
  RaiseDtr(dtrOn_);
  if (!wait) return true;

  // The steps of a pass and their share of it: the answer to "9WAIT", the
  // second the device waits (shown in tenths), the two bytes it answers.
  constexpr int kWaitingMs = 1000;
  constexpr int kWaitingSteps = 10;
  constexpr double kAnswered = 0.15;
  constexpr double kWaited = 0.9;
  ReportProgress(0);
  burstParser_->stop();
  SleepMs(250);
  // Ten zero bytes precede the first pass, as they do after every pass that did not end ready.
  WriteRaw(QByteArray(10, '\0'));
  SleepMs(50);
  bool ready = false;
  for (int pass = 0; pass < kHandshakePasses && !ready && PortOpen() && !Cancelled(); ++pass) {
    ClearPortBuffers();
    BrioMaReply none;
    // Written with an expected length of 0: SendAndReceive only writes, and the answer is read
    // below.
    SendAndReceive(QByteArrayLiteral("9WAIT"), 50, none, 0);
    SleepMs(100);
    // What came in the 100 ms is taken with a read whose deadline ends at
    // once rather than counted in the input queue, for the same reason as
    // the reply to the 01 below: such a read also takes what the line holds.
    QByteArray answer;
    try {
      DriverPort::SetReadDeadline(*port_, 1);
      std::uint8_t arrived[16] = {};
      const int got = port_->Read(arrived, static_cast<int>(sizeof arrived));
      answer = QByteArray(reinterpret_cast<const char*>(arrived), got);
      if (const int more = InputCount(); more > 0) {
        QByteArray rest;
        DriverPort::SetReadQueuedAtOnce(*port_);
        port_->ReadStr(rest, more);
        answer += rest;
      }
    } catch (const std::exception& e) {
      LogFailure(QStringLiteral("reading the handshake"), e);
    }
    // The handshake reads the device's bytes itself: they show a device that
    // answers, so an answer of the exchanges after it that comes late is
    // waited for rather than read as the next one's.
    if (!answer.isEmpty()) lateAnswers_.HeardFrom();
    ReportProgress(HandshakePercent(pass, kAnswered));
    // Only the exact answer "WAITING" leads on; any other bytes let the pass end without ready.
    if (answer == QByteArrayLiteral("WAITING")) {
      for (int step = 1; step <= kWaitingSteps; ++step) {
        SleepMs(kWaitingMs / kWaitingSteps);
        ReportProgress(HandshakePercent(pass, kAnswered + (kWaited - kAnswered) * step / kWaitingSteps));
      }
      WriteRaw(QByteArray(1, '\x01'));
      // The two reply bytes are due within 10 ms. They are read with that
      // deadline rather than counted in the input queue: a read its deadline
      // ended also takes what the line holds by then, so a reply that came
      // in time counts even when this thread, or the one that fills the
      // queue, was kept waiting meanwhile.
      const auto sent = Clock::Now();
      std::uint8_t reply[2] = {};
      int got = 0;
      try {
        const double left = 10.0 - Clock::MillisecondsSince(sent);
        DriverPort::SetReadDeadline(*port_, std::max(1, static_cast<int>(std::ceil(left))));
        got = port_->Read(reply, 2);
      } catch (const std::exception& e) {
        LogFailure(QStringLiteral("reading the handshake's reply"), e);
      }
      if (got > 0) lateAnswers_.HeardFrom();
      // Ready needs exactly two reply bytes and nothing further queued. Extra bytes fail the pass,
      // which then power-cycles the device with 100 ms high.
      ready = got == 2 && InputCount() == 0;
      if (!ready) PowerCycle(100);
    }
    if (!ready) {
      WriteRaw(QByteArray(10, '\0'));
      SleepMs(100);
    }
    ReportProgress(HandshakePercent(pass, 1.0));
  }
  if (!ready) {
    connectPoll_->start();
    return false;
  }
  ClearPortBuffers();
  // The handshake counts as successful only when the serial number is then read. The connect poll
  // is started in every outcome.
  const bool result = ReadSerialNumber() != -1;
  connectPoll_->start();
  ReportProgress(100);
  return result;
}

void TpyreonBrio_mA::Identify() {
  if (!PortOpen()) {
    PostError(brioErrNotOpen);
    return;
  }
  try {
    // Identification writes and reads the port directly, without SendAndReceive, so it makes one
    // try and does not change connected_ or the loaded flags.
    lateAnswers_.PurgeForRequest(*port_, [this] { return Cancelled(); });
    port_->WriteStr(QByteArrayLiteral("E"));
    lateAnswers_.Sent(6);
    std::uint8_t b[16] = {};
    const int identity = port_->Read(b, 6);
    lateAnswers_.Read(identity);
    if (identity < 6) {
      featureWord_ = 0;
      rangeLow_ = -30.0f;
      rangeHigh_ = 1000.0f;
      return;
    }
    // Six bytes: the feature word, then the low and high range words. For example, a range word of
    // 700 in tenths gives 700 / 10 - 100 = -30.
    featureWord_ = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    const double scale = IsHighResolution() ? 100.0 : 10.0;
    rangeLow_ = static_cast<float>((b[2] << 8 | b[3]) / scale - 100.0);
    rangeHigh_ = static_cast<float>((b[4] << 8 | b[5]) / scale - 100.0);
    // The 16-byte extended identity is asked for only when HasExtendedIdentity holds. Its second
    // range is always scaled in tenths.
    if (!HasExtendedIdentity()) return;
    lateAnswers_.PurgeForRequest(*port_, [this] { return Cancelled(); });
    port_->WriteStr(QByteArrayLiteral("F"));
    lateAnswers_.Sent(16);
    const int extended = port_->Read(b, 16);
    lateAnswers_.Read(extended);
    if (extended < 16) {
      // A short extended answer sets the default second range and leaves flagWord_ as it was.
      range2Low_ = -20.0f;
      range2High_ = 85.0f;
      return;
    }
    range2Low_ = static_cast<float>((b[0] << 8 | b[1]) / 10.0 - 100.0);
    range2High_ = static_cast<float>((b[2] << 8 | b[3]) / 10.0 - 100.0);
    flagWord_ = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("identification"), e);
  }
}

bool TpyreonBrio_mA::IsHighResolution() const {
  // Two rules, both based on calibration image 0. Signed word 44 (byte offset 88) between 1000 and
  // 1999, or feature bit 0x0010 together with word 0 between 10000 and 10999, selects hundredths.
  const auto word44 = static_cast<std::int16_t>(calibration_[0].WordAt(2 * 44));
  if (word44 >= 1000 && word44 <= 1999) return true;
  const std::uint16_t word0 = calibration_[0].WordAt(0);
  return (featureWord_ & 0x0010) != 0 && word0 >= 10000 && word0 <= 10999;
}

std::uint16_t TpyreonBrio_mA::GetOutputModeMask() const {
  // 0x8018 for a Briov2 whose calibration word 0 is at least 1018; 0x0018 otherwise.
  return IsBriov2() && calibration_[0].WordAt(0) >= 1018 ? 0x8018 : 0x0018;
}

// --- Log ------------------------------------------------------------------------------------

QString TpyreonBrio_mA::LogFileName() const {
  // One log file per port number, for example "LogFile COM 3.log", in the writable program folder.
  return Folders::WritableProgramFolderOr(QStringLiteral("ThermaSentinel")) +
         QStringLiteral("/LogFile COM ") + QString::number(comPort_) + QStringLiteral(".log");
}

void TpyreonBrio_mA::WriteLog(const QString& text) {
  // Nothing is logged unless logging is on. Text starting with character 1 deletes the file
  // instead of appending to it.
  if (!logFile_ || text.isEmpty()) return;
  if (text.at(0) == QChar(1)) {
    QFile::remove(LogFileName());
    return;
  }
  Logger::AppendToFile(LogFileName(), text);
}

void TpyreonBrio_mA::LogFailure(const QString& what, const std::exception& e) const {
  // Failures go to the warning log, tagged with the port name, whatever logFile_ is set to.
  Logger::Warning(QStringLiteral("COM") + QString::number(comPort_),
                  what + QStringLiteral(": ") + ExceptionDetails(e));
}
