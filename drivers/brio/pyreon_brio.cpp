/*
 * Drives one Brio device over a serial port: it opens and closes the port, runs request/reply
 * exchanges with retries, reads temperatures and memory images word by word, writes the
 * configuration through the boot loader and receives burst streams. Every exchange goes through
 * SendAndReceive, which tracks the connection state, arms the one-second connect poll on failure
 * and raises the owner's callbacks. StartBurst needs the configuration and vector images read
 * first. Received bytes are stamped into the ring, cut into frames by a parser on a 100 ms timer
 * and queued, and GetNextBurstEntry hands them out. FinishBurst drains the rest.
 */
#include "drivers/brio/pyreon_brio.h"

#include <QFile>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <exception>

#include "drivers/arrival_stamps.h"
#include "drivers/driver_port.h"
#include "drivers/driver_timer.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/logger.h"
#include "transport/com_port.h"
#include "transport/com_port_error.h"
#include "transport/ring_buffer.h"

namespace {

// While a burst streams, received bytes are handed on this far apart.
constexpr int kBrioBurstInputBatchMs = 20;
// Failures in a row after which a segment read gives up.
constexpr int kSegmentFailureLimit = 5;

}  // namespace

// The connect poll runs every 1000 ms and the burst parser every 100 ms. Both handlers stop their
// own timer and restart it, so ticks never overlap.
TpyreonBrio::TpyreonBrio(QObject* owner) : QObject(owner) {
  CreateComPort();
  connectPoll_ = DriverTimer::Create(this, 1000, [this] { ConnectPollTimer(); });
  burstTimer_ = DriverTimer::Create(this, 100, [this] { BurstParserTimer(); });
  ring_ = DriverPort::CreateRing(this, 10000);
}

// The timers are stopped before the port is freed, so no tick reaches a port that is being
// disposed.
TpyreonBrio::~TpyreonBrio() {
  connectPoll_->stop();
  burstTimer_->stop();
  FreeComPort();
}

// Each int keeps only its low byte, so callers pass `address >> 8` and `address` to get both
// bytes: 0x0261 becomes 0x02 and 0x61.
QByteArray TpyreonBrio::Request(std::initializer_list<int> bytes) {
  QByteArray r;
  for (int b : bytes) r.append(static_cast<char>(b & 0xFF));
  return r;
}

// Sets up a fresh port at 9600 baud, 8N1, with receive-character events on but no handler yet.
// portClosed_ stays true until the after-open handler clears it.
void TpyreonBrio::CreateComPort() {
  port_ = new TComPort(this);
  port_->OnAfterOpen = [this](QObject*) { ComPortAfterOpen(); };
  port_->OnAfterClose = [this](QObject*) { ComPortAfterClose(); };
  port_->SetBaudRate(br9600);
  DriverPort::SetLine8N1(*port_);
  port_->Buffer().SetInputSize(DriverPort::kInputBufferSize);
  port_->OnRxChar = nullptr;
  port_->SetEvents(TComEvents{evRxChar});
  DriverPort::LogLineEvents(*port_, [this](const QString& line) { WriteLog(line); });
  portClosed_ = true;
}

// The member is cleared before disposal, so PortOpen sees no port while it is torn down. Errors
// from the disposal are swallowed.
void TpyreonBrio::FreeComPort() {
  if (port_ == nullptr) return;
  TComPort* port = port_;
  port_ = nullptr;
  DriverPort::Dispose(port, [](const std::exception&) {});
  portClosed_ = true;
  connected_ = false;
}

// Replaces the port object with a fresh one, so the old one's handlers and settings are gone.
void TpyreonBrio::DropRemovedPort() {
  FreeComPort();
  CreateComPort();
}

// All three are needed: an object, the library's connected flag, and an after-open handler that
// has run without a later close.
bool TpyreonBrio::PortOpen() const { return port_ != nullptr && port_->Connected() && !portClosed_; }

bool TpyreonBrio::ConnectPollActive() const { return connectPoll_->isActive(); }

// Returns false when the port did not connect or opening threw; openFailure_ then describes the
// exception. After a successful open, ten zero bytes are written and both buffers cleared. Late
// answers, the ring, queued bursts and loaded images are then discarded, so nothing from an
// earlier connection survives.
bool TpyreonBrio::OpenPort() {
  WriteLog(QStringLiteral("Com Port %1 öffnen").arg(comPort_));
  connected_ = false;
  StopBurstParser();
  openFailure_ = {};
  try {
    if (port_ == nullptr) CreateComPort();
    if (port_->Connected()) {
      port_->OnRxChar = nullptr;
      port_->Close();  // raises the after-close handler synchronously
    }
    port_->SetPort(QStringLiteral("COM") + QString::number(comPort_));
    port_->Parity().SetBits(prNone);
    port_->Timeouts().SetReadInterval(0);
    port_->SetSyncMethod(smThreadSync);
    port_->Open();
    if (!port_->Connected()) return false;
    const QByteArray zeros(10, '\0');
    port_->Write(zeros.constData(), static_cast<int>(zeros.size()));
    port_->ClearBuffer(true, true);
    lateAnswers_.Reset();
    ring_->Clear(0);
    burstQueue_.clear();
    ClearLoaded();
    return true;
  } catch (const std::exception& e) {
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_),
                    QStringLiteral("opening the port: ") + ExceptionDetails(e));
    openFailure_ = DriverPort::OpenFailureOf(e);
    return false;
  }
}

// The burst parser is stopped first, so no timer reads from a port that is closing.
void TpyreonBrio::ClosePort() {
  StopBurstParser();
  WriteLog(QStringLiteral("Com Port %1 schliessen").arg(comPort_));
  if (port_ == nullptr) return;
  try {
    port_->Close();
  } catch (const std::exception& e) {
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_),
                    QStringLiteral("closing the port: ") + ExceptionDetails(e));
    // The port is closed and its dispatch stopped in any case.
    if (!port_->Connected() && !portClosed_) ComPortAfterClose();
  }
}

// Starting the poll here means the device is probed about a second after every open.
void TpyreonBrio::ComPortAfterOpen() {
  portClosed_ = false;
  if (OnComOpen) OnComOpen(this);
  connectPoll_->start();
  WriteLog(QStringLiteral("Com Port %1 geöffnet").arg(comPort_));
}

// Resets the per-connection state. firstChunk_ and firstFrame_ make the next burst start from its
// own time zero.
void TpyreonBrio::ComPortAfterClose() {
  portClosed_ = true;
  lateAnswers_.Reset();
  connected_ = false;
  firstChunk_ = true;
  firstFrame_ = true;
  // A closed port has nothing to poll.
  connectPoll_->stop();
  if (OnComClose) OnComClose(this);
  WriteLog(QStringLiteral("Com Port %1 geschlossen").arg(comPort_));
}

void TpyreonBrio::FireError(int code) {
  if (OnError) OnError(this, code);
}

// With the flags cleared, StartBurst and WriteConfiguration refuse to run until the images are
// read again.
void TpyreonBrio::ClearLoaded() {
  calibration_.Loaded = false;
  config_.Loaded = false;
  vectors_.Loaded = false;
}

// Does nothing without a connected port; errors are only logged.
void TpyreonBrio::ClearQueues() {
  if (port_ == nullptr || !port_->Connected()) return;
  DriverPort::ClearBuffers(*port_, true, true, [this](const std::exception& e) {
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_),
                    QStringLiteral("clearing the buffers: ") + ExceptionDetails(e));
  });
}

void TpyreonBrio::SetDtr(bool on) {
  if (port_ == nullptr || !port_->Connected()) return;
  try {
    port_->SetDTR(on);
  } catch (const std::exception& e) {
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_),
                    QStringLiteral("setting DTR: ") + ExceptionDetails(e));
  }
}

// Cancelled is passed so that the wait can end early.
void TpyreonBrio::SleepMs(int ms) {
  DriverTimer::Sleep(ms, [this] { return Cancelled(); });
}

// Sends the request up to kTries times and waits for exactly `expected` bytes each time;
// reply.Failed stays set unless they all came. Each attempt waits timeoutMs × 5, so 100 gives 500
// ms. Unless noResync is set, a full answer must also pass lateAnswers_, and a failed attempt
// sends five zero bytes, waits 50 ms and purges stray input before the retry. A final failure
// clears the buffers and loaded images, arms the poll and raises brioErrNoAnswer, plus
// OnDisconnect if the device had been connected.
void TpyreonBrio::SendAndReceive(const QByteArray& request, int timeoutMs, BrioReply& reply, bool noResync,
                                 int expected) {
  reply.Failed = true;
  reply.Data.clear();
  if (!PortOpen()) {
    FireError(brioErrNotOpen);
    return;
  }
  const QString text = QStringLiteral("Sende : ") + DriverPort::HexBytes(request) + QStringLiteral("\t\t\t");
  QByteArray got;
  bool ok = false;
  try {
    // Answers still owed for earlier requests are drained first, so they are not taken for this
    // reply.
    lateAnswers_.PurgeForRequest(*port_, [this] { return Cancelled(); });
    DriverPort::SetReadDeadline(*port_, DriverPort::kReadSliceMs);
    const int waitMs = timeoutMs * 5;
    for (int attempt = 0; attempt < kTries && !ok && !Cancelled(); ++attempt) {
      WriteLog(QStringLiteral("Senden :\t") + text + QStringLiteral(" Versuch : ") +
               QString::number(attempt));
      port_->Write(request.constData(), static_cast<int>(request.size()));
      lateAnswers_.Sent(expected);
      // The bytes are on their way before the reply's time runs.
      const auto drainStart = Clock::Now();
      while (port_->OutputCount() > 0 && Clock::MillisecondsSince(drainStart) < 1000) QThread::msleep(1);
      // `got` is sized for the whole reply and shrunk to what arrived; only n == expected counts
      // as success.
      got.resize(expected);
      int n = 0;
      const auto waitStart = Clock::Now();
      while (n < expected && Clock::MillisecondsSince(waitStart) < waitMs && !Cancelled())
        n += port_->Read(got.data() + n, expected - n);
      lateAnswers_.Read(n);
      got.resize(n);
      ok = n == expected;
      // The loader's exchanges keep their own pace and sync.
      if (ok && expected > 0 && !noResync)
        ok = lateAnswers_.AnswerStands(*port_, waitMs, [this] { return Cancelled(); });
      if (!ok && !noResync) {
        const QByteArray zeros(5, '\0');
        port_->Write(zeros.constData(), static_cast<int>(zeros.size()));
        SleepMs(50);
        lateAnswers_.PurgeForRequest(*port_, [this] { return Cancelled(); });
      }
    }
  } catch (const std::exception& e) {
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_),
                    QStringLiteral("exchange: ") + ExceptionDetails(e));
    ok = false;
  }
  if (ok) {
    WriteLog(text + QStringLiteral("Empfangen : ") + DriverPort::HexBytes(got));
    // A request without an answer proves nothing about the device.
    if (expected > 0) connected_ = true;
    reply.Data = got;
    reply.Failed = false;
    return;
  }
  WriteLog(text + QStringLiteral("Empfangen : TIMEOUT"));
  ClearQueues();
  // The previous state decides whether OnDisconnect fires. holdPoll_, set during loop maintenance,
  // keeps the poll off after a failure unless the device had been connected.
  const bool wasConnected = connected_;
  connected_ = false;
  ClearLoaded();
  // Armed before the events: an owner that closes the port from them stops it again.
  if (!holdPoll_ || wasConnected) connectPoll_->start();
  FireError(brioErrNoAnswer);
  if (wasConnected && OnDisconnect) OnDisconnect(this);
}

// Probes with the same read-word request that ReadSegment uses, at address 0x0200. The timer is
// stopped on entry and restarted only while the port is open and the probe failed.
void TpyreonBrio::ConnectPollTimer() {
  connectPoll_->stop();
  if (!PortOpen()) {
    FireError(brioErrNotOpen);
    return;
  }
  BrioReply reply;
  SendAndReceive(Request({0x3E, 0x02, 0x00}), 100, reply, false, 2);
  if (!reply.Failed) {
    connected_ = true;
    connectPoll_->stop();
    if (OnConnect) OnConnect(this);
  } else if (PortOpen()) {
    connectPoll_->start();
  }
}

// Tries up to six reads while the port stays open. The word arrives big-endian in tenths with an
// offset of 100: 0x04B0 = 1200 gives 120.0 − 100 = 20.0. Returns -9999 when the port is closed or
// every try failed.
float TpyreonBrio::ReadTemperature(std::uint16_t address, std::uint8_t tempTyp) {
  if (!PortOpen()) return -9999.0f;
  for (int i = 0; i < 6 && PortOpen(); ++i) {
    BrioReply reply;
    SendAndReceive(Request({0x3E, address >> 8, address}), 50, reply, false, 2);
    if (reply.Failed) continue;
    // Two bytes are present here, because success requires exactly `expected` = 2.
    const int w = static_cast<std::uint8_t>(reply.Data[0]) * 256 + static_cast<std::uint8_t>(reply.Data[1]);
    const float t = static_cast<float>(w / 10.0 - 100.0);
    if (OnNewTemp) OnNewTemp(this, tempTyp, t);
    return t;
  }
  FireError(brioErrNoAnswer);
  return -9999.0f;
}

// The second argument is the type code passed on to OnNewTemp.
float TpyreonBrio::ReadTargetTemperature() { return ReadTemperature(kTargetTemperature, 1); }
float TpyreonBrio::ReadInternalTemperature() { return ReadTemperature(kInternalTemperature, 2); }
float TpyreonBrio::ReadActualTemperature() { return ReadTemperature(kActualTemperature, 4); }

template <std::size_t Size>
void TpyreonBrio::ReadSegment(TBrioImage<Size>& image, std::uint16_t start, const TbrioReadEvent& event) {
  image.Loaded = false;
  bool complete = PortOpen();
  int failures = 0;
  // A word is read until it comes (or too many tries in a row failed): the
  // image never holds a word the device did not send.
  for (int offset = 0; complete && offset < static_cast<int>(Size);) {
    const int address = start + offset;
    BrioReply reply;
    SendAndReceive(Request({0x3E, address >> 8, address}), 50, reply, false, 2);
    if (reply.Failed) {
      // Five failures in a row are tolerated and the sixth ends the read. The continue retries the
      // same offset.
      complete = ++failures <= kSegmentFailureLimit && PortOpen() && !Cancelled();
      continue;
    }
    failures = 0;
    image.Data[std::size_t(offset)] = static_cast<std::uint8_t>(reply.Data[1]);
    image.Data[std::size_t(offset) + 1] = static_cast<std::uint8_t>(reply.Data[0]);
    offset += 2;
    if (OnProgress) OnProgress(this, static_cast<int>(std::nearbyint(offset * 100.0 / Size)));
  }
  image.Loaded = complete;
  if (event) event(this, complete);
  if (complete && calibration_.Loaded && config_.Loaded && vectors_.Loaded && OnAllLoaded) OnAllLoaded(this);
}

void TpyreonBrio::ReadCalibrationImage() { ReadSegment(calibration_, kCalibrationAddress, OnLoadCaliData); }
void TpyreonBrio::ReadConfigurationImage() { ReadSegment(config_, kConfigAddress, OnLoadConfigData); }

// Up to three tries. The word is kept in emissivityWord_ and returned, or -1 when none came.
int TpyreonBrio::ReadEmissivityWord() {
  for (int i = 0; i < 3 && PortOpen() && !Cancelled(); ++i) {
    BrioReply reply;
    SendAndReceive(Request({0x3E, kEmissivity >> 8, kEmissivity & 0xFF}), 50, reply, false, 2);
    if (reply.Failed) continue;
    emissivityWord_ = static_cast<std::uint16_t>(static_cast<std::uint8_t>(reply.Data[0]) << 8 |
                                                 static_cast<std::uint8_t>(reply.Data[1]));
    return emissivityWord_;
  }
  return -1;
}
void TpyreonBrio::ReadVectorImage() { ReadSegment(vectors_, kVectorAddress, OnLoadIntVector); }

// The order matters for OnAllLoaded, which is checked after each read and can fire after the
// vector image only if none of the earlier flags was cleared on the way.
void TpyreonBrio::ReadAllImages() {
  ReadCalibrationImage();
  ReadConfigurationImage();
  ReadVectorImage();
}

// A byte counts only when two reads in a row return the same value. A disagreeing pair is reported
// to lateAnswers_ as doubtful and the read is retried until kMemoryWriteTimeoutMs has passed.
// Returns 0..255, or -1.
int TpyreonBrio::ReadMemoryByte(std::uint16_t address) {
  const auto start = Clock::Now();
  const QByteArray request = Request({0x3C, address >> 8, address});
  while (PortOpen() && !Cancelled()) {
    BrioReply first, second;
    SendAndReceive(request, 50, first, false, 1);
    if (!first.Failed) SendAndReceive(request, 50, second, false, 1);
    if (!first.Failed && !second.Failed && first.Data == second.Data)
      return static_cast<std::uint8_t>(first.Data[0]);
    if (!first.Failed && !second.Failed) lateAnswers_.Doubt();
    if (Clock::MillisecondsSince(start) > kMemoryWriteTimeoutMs) break;
  }
  return -1;
}

// Sends the write twice and returns the answer byte when both answers agree. A failed first
// exchange returns -1 at once; a failed or disagreeing second one leads to a retry until the
// timeout.
int TpyreonBrio::WriteMemoryByteVerified(std::uint16_t address, std::uint8_t value) {
  const auto start = Clock::Now();
  const QByteArray request = Request({0x3D, address >> 8, address, value});
  while (PortOpen() && !Cancelled()) {
    BrioReply first, second;
    SendAndReceive(request, 10, first, false, 1);
    if (first.Failed) return -1;
    SendAndReceive(request, 10, second, false, 1);
    if (!second.Failed && first.Data == second.Data) return static_cast<std::uint8_t>(first.Data[0]);
    if (!second.Failed) lateAnswers_.Doubt();
    if (Clock::MillisecondsSince(start) > kMemoryWriteTimeoutMs) break;
  }
  return -1;
}

// Three bytes from kSerialNumber upward, most significant first: 0x01 0x02 0x03 gives 66051. Any
// failed byte gives -1.
int TpyreonBrio::ReadSerialNumber() {
  int serial = 0;
  for (int i = 0; i < 3; ++i) {
    const int b = ReadMemoryByte(static_cast<std::uint16_t>(kSerialNumber + i));
    if (b < 0) return -1;
    serial = serial * 256 + b;
  }
  return serial;
}

// Drops DTR for two seconds and raises it again with the receive handler cleared, and lifts
// holdPoll_. With `configure`, the burst timer is stopped and verified writes follow: the
// operating mode, bit 0x10 set in the mode flags, then the mode again. The first failure skips the
// rest.
bool TpyreonBrio::PowerOnDevice(bool configure) {
  if (!PortOpen()) {
    FireError(brioErrNotOpenControl);
    return false;
  }
  holdPoll_ = false;
  connected_ = false;
  SetDtr(false);
  SleepMs(2000);
  ClearRxHandler();
  SetDtr(true);
  // Without `configure`, the connect poll is not re-armed here.
  if (!configure) return true;
  burstTimer_->stop();
  SleepMs(100);
  bool ok = WriteMemoryByteVerified(kOperatingMode, 0x8C) >= 0;
  if (ok) {
    const int flags = ReadMemoryByte(kModeFlags);
    ok = flags >= 0;
    // The device counts as configured only when it was put back to normal
    // operation as well.
    if (ok) ok = WriteMemoryByteVerified(kModeFlags, static_cast<std::uint8_t>(flags | 0x10)) >= 0;
    if (ok) ok = WriteMemoryByteVerified(kOperatingMode, 0x80) >= 0;
  }
  if (PortOpen()) connectPoll_->start();
  return ok;
}

// Works like a power-on but sets holdPoll_, so failed exchanges re-arm the poll only if the device
// had been connected. A closed port is reported and closed.
void TpyreonBrio::EnterLoopMaintenance() {
  if (!PortOpen()) {
    FireError(brioErrNotOpenControl);
    ClosePort();
    return;
  }
  holdPoll_ = true;
  SetDtr(false);
  SleepMs(2000);
  ClearRxHandler();
  SetDtr(true);
  burstTimer_->stop();
  SleepMs(100);
  BrioReply reply;
  SendAndReceive(Request({0x3D, 0x02, 0x61, 0x90}), 50, reply, false, 1);
  // This write expects no answer bytes, so the exchange succeeds as soon as the request has gone
  // out.
  SendAndReceive(Request({0x3D, 0x02, 0x64, 0x02}), 50, reply, false, 0);
  // The device answers the write all the same; the next request waits for it.
  lateAnswers_.Sent(1);
}

// Sends the write without waiting for its answer and records one owed byte for the next exchange
// to drain. holdPoll_ stays set.
void TpyreonBrio::LeaveLoopMaintenance() {
  BrioReply reply;
  SendAndReceive(Request({0x3D, 0x02, 0x61, 0x80}), 50, reply, false, 0);
  lateAnswers_.Sent(1);
}

std::uint16_t TpyreonBrio::LoopOutputWord(float t) {
  const double w = std::nearbyint(static_cast<double>(t) * 10.0 + 1000.0);
  if (!(w >= 0.0)) return 0;  // also NaN
  if (w > 65535.0) return 65535;
  return static_cast<std::uint16_t>(w);
}

// The word goes out high byte first; no answer is awaited.
void TpyreonBrio::SetLoopOutputTemperature(float t) {
  const std::uint16_t w = LoopOutputWord(t);
  BrioReply reply;
  SendAndReceive(Request({0x3A, 0x02, 0x12, w >> 8, w}), 50, reply, false, 0);
}

// Reprograms the configuration segment through the boot loader, with the vector image read from
// the device as the password. Progress is done * 100 / 6, so 3 steps give 50. On success the
// device counts as not connected and the poll probes it again.
bool TpyreonBrio::WriteConfiguration(const BrioConfigImage& image) {
  // The loader's password is the vector table: only one read from this
  // device in this connection may be sent, and only over a configuration
  // segment that was read in this connection too. Checked before anything is sent,
  // since a failed exchange on the way clears the Loaded flags.
  if (!PortOpen() || !image.Loaded || !config_.Loaded || !vectors_.Loaded) {
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_),
                    QStringLiteral("configuration not written: the images were not read from this device"));
    return false;
  }
  const BrioVectorImage vectors = vectors_;
  TBrioBootLoader loader(*this);
  // Start, password, the two segments, the block, the restart.
  constexpr int kSteps = 6;
  loader.SetProgress(kSteps, [this](int done, int total) {
    if (OnProgress) OnProgress(this, done * 100 / total);
  });
  if (!loader.StartBootloader()) return false;
  bool ok = loader.SendBootloaderPassword(vectors.Data);
  if (ok) {
    ok = false;
    const int segments[] = {1000, 1010};
    // Both segments are erased again before each programming try, with at most four tries.
    for (int attempt = 0; attempt < 4 && !ok && PortOpen(); ++attempt)
      ok = loader.EraseSegments(segments) && loader.ProgramBlock(kConfigAddress, image.Data);
  }
  if (ok) ok = loader.LoadProgramCounter(vectors.WordAt(30));
  if (ok) {
    connected_ = false;
    connectPoll_->start();
  }
  // Parity is restored whether or not the steps after the start succeeded.
  loader.RestoreParity();
  return ok;
}

// noResync skips both the answer check and the zero-byte resync. A failed exchange returns an
// empty array.
QByteArray TpyreonBrio::LoaderExchange(const QByteArray& request, int timeoutMs, int expected) {
  BrioReply reply;
  SendAndReceive(request, timeoutMs, reply, true, expected);
  return reply.Data;
}

// With `expected` 0, the exchange succeeds as soon as the write has gone out.
void TpyreonBrio::LoaderSend(const QByteArray& request) {
  BrioReply reply;
  SendAndReceive(request, 10, reply, true, 0);
}

// Turns on DTR control in the flow settings and then raises DTR. A failure in the first step is
// logged, and DTR is raised all the same.
void TpyreonBrio::LoaderEnableDtr() {
  if (port_ == nullptr) return;
  try {
    port_->FlowControl().SetControlDTR(dtrEnable);
  } catch (const std::exception& e) {
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_),
                    QStringLiteral("enabling DTR control: ") + ExceptionDetails(e));
  }
  SetDtr(true);
}

// Switches the parity between even and none for the loader's exchanges.
void TpyreonBrio::LoaderSetEvenParity(bool even) {
  if (port_ == nullptr) return;
  try {
    port_->Parity().SetBits(even ? prEven : prNone);
  } catch (const std::exception& e) {
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_), QStringLiteral("parity: ") + ExceptionDetails(e));
  }
}

// Gives one log file per port number, e.g. "LogFile COM 3.log" for port 3.
QString TpyreonBrio::LogFileName() const {
  return Folders::WritableProgramFolderOr(QStringLiteral("ThermaSentinel")) +
         QStringLiteral("/LogFile COM ") + QString::number(comPort_) + QStringLiteral(".log");
}

// Logs only while logFile_ is set. A text starting with the control character U+0001 deletes the
// file instead of writing to it.
void TpyreonBrio::WriteLog(const QString& text) {
  if (!logFile_ || text.isEmpty()) return;
  if (text.at(0) == QChar(1)) {
    QFile::remove(LogFileName());
    return;
  }
  Logger::AppendToFile(LogFileName(), text);
}

// --- Burst ---------------------------------------------------------------------------

class TpyreonBrio::ParserSink : public TBrioBurstParser::Listener {
 public:
  explicit ParserSink(TpyreonBrio& driver) : driver_(driver) {}
  // Copies at most as many values as the record holds and queues the record. The first frame since
  // the start also sets the time zero and raises OnBusrtStart.
  void OnFrame(const TBrioBurstFrame& frame) override {
    TBrioBurstRecord record;
    for (int k = 0; k < frame.Count && k < static_cast<int>(record.Values.size()); ++k)
      record.Values[std::size_t(k)] = frame.Values[std::size_t(k)];
    record.Time = static_cast<float>(frame.Time);
    driver_.burstQueue_.push_back(record);
    driver_.WriteLog(QStringLiteral("korrekten Burst erhalten"));
    if (driver_.firstFrame_) {
      driver_.firstFrame_ = false;
      driver_.firstFrameTime_ = record.Time;
      if (driver_.OnBusrtStart) driver_.OnBusrtStart(&driver_);
    }
  }
  void OnBadFrame() override { driver_.WriteLog(QStringLiteral("fehlerhaften Burst erhalten")); }
  void OnNoSync() override { driver_.WriteLog(QStringLiteral("Keinen Start gefunden !")); }

 private:
  TpyreonBrio& driver_;
};

// Counts channels up to the first zero: {5, 7, 0, 9, 0} gives n = 2 and a length of 6, so the 9 is
// ignored.
int TpyreonBrio::BurstFrameLengthFor(const std::array<std::uint16_t, 5>& channels) {
  int n = 0;
  while (n < 5 && channels[std::size_t(n)] != 0) ++n;
  return 2 + 2 * n;
}

// Works on a copy of the image: the five channel words are written low byte first at offsets
// 106..115, offsets 116 and 117 are zeroed, and bits 0x88 are set at offset 44.
BrioConfigImage TpyreonBrio::BurstImage(BrioConfigImage image, const std::array<std::uint16_t, 5>& channels) {
  for (std::size_t k = 0; k < channels.size(); ++k) {
    image.Data[106 + 2 * k] = static_cast<std::uint8_t>(channels[k] & 0xFF);
    image.Data[107 + 2 * k] = static_cast<std::uint8_t>(channels[k] >> 8);
  }
  image.Data[116] = 0;
  image.Data[117] = 0;
  image.Data[44] |= 0x88;
  return image;
}

bool TpyreonBrio::BurstParserActive() const { return burstTimer_->isActive(); }

// Stops the timer and detaches the receive handler, so no handler runs on received bytes.
void TpyreonBrio::StopBurstParser() {
  burstTimer_->stop();
  ClearRxHandler();
}

// Detaches the handler and sets the batch interval back to 0.
void TpyreonBrio::ClearRxHandler() {
  if (port_ == nullptr) return;
  port_->OnRxChar = nullptr;
  port_->SetInputBatchInterval(0);
}

// The steps follow in order: channel words go into the read configuration, the parser gets the
// matching channel count, the configuration is written, and the device is prepared and
// power-cycled. Only then are the ring, queue and loss counters reset and the handler attached.
// The return value reports only whether the configuration was written; streaming starts anyway
// while the port is open.
bool TpyreonBrio::StartBurst(std::uint16_t c1, std::uint16_t c2, std::uint16_t c3, std::uint16_t c4,
                             std::uint16_t c5) {
  // Programming an image that was never read would overwrite the device's
  // configuration with whatever the driver holds: nothing is sent then.
  if (!PortOpen() || !config_.Loaded || !vectors_.Loaded) {
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_),
                    QStringLiteral("burst not started: the images were not read from this device"));
    return false;
  }
  const std::array<std::uint16_t, 5> channels{c1, c2, c3, c4, c5};
  config_ = BurstImage(config_, channels);
  // E.g. channels {3, 4, 0, 0, 0} give a length of 6, so 2 channels.
  parser_.SetChannelCount((BurstFrameLengthFor(channels) - 2) / 2);
  const bool written = WriteConfiguration(config_);
  // PrepareBurst clears the loaded flags, so the images must be read again before the next
  // StartBurst.
  PrepareBurst();
  SleepMs(500);
  PowerOnDevice(false);
  // PrepareBurst and PowerOnDevice may both arm the poll; stopping it here means no probe request
  // is sent while the stream runs.
  connectPoll_->stop();
  firstChunk_ = true;
  firstFrame_ = true;
  parserBusy_ = false;
  ClearQueues();
  ring_->Clear(0);
  ring_->ResetLostCount();
  // The drop count is taken at the start, so the loss reported later covers this burst only.
  inputDroppedAtStart_ = port_ != nullptr ? port_->InputBytesDropped() : 0;
  burstQueue_.clear();
  if (port_ != nullptr && PortOpen()) {
    port_->OnRxChar = [this](QObject*, int count) { BurstRxChar(count); };
    // The stream is handed on in batches: the driver's thread wakes a
    // bounded number of times a second, and every byte keeps its arrival time.
    port_->SetInputBatchInterval(kBrioBurstInputBatchMs);
    burstTimer_->start();
  }
  return written;
}

// Clears the connected state and loaded images, arms the poll, drops DTR and starts the burst
// timer. A closed port is only reported.
void TpyreonBrio::PrepareBurst() {
  if (!PortOpen()) {
    FireError(brioErrNotOpenControl);
    return;
  }
  connected_ = false;
  ClearLoaded();
  connectPoll_->start();
  SetDtr(false);
  burstTimer_->start();
}

void TpyreonBrio::BurstRxChar(int count) {
  // The count is not used: ReadBurstInput reads the whole queued input.
  static_cast<void>(count);
  ReadBurstInput();
}

void TpyreonBrio::ReadBurstInput(const BurstInput::MakeRoom& makeRoom) {
  if (port_ == nullptr) return;
  try {
    DriverPort::SetReadQueuedAtOnce(*port_);
    // The chunk's bytes get times spread evenly since the previous chunk;
    // the first chunk after a start is the burst's time zero. What the ring
    // has no room for waits in the port's queue.
    BurstInput::Read(*port_, *ring_, rxScratch_, ArrivalStamps::kStartAtArrival, firstChunk_, lastChunk_,
                     makeRoom);
  } catch (const std::exception& e) {
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_),
                    QStringLiteral("burst read: ") + ExceptionDetails(e));
  }
}

// A tick that comes while a pass runs returns at once. One pass is run, then the port's queued
// input is read, with makeRoom running further passes when the ring needs room. The timer is
// restarted only while the port is open.
void TpyreonBrio::BurstParserTimer() {
  burstTimer_->stop();
  if (parserBusy_) return;
  parserBusy_ = true;
  ParserSink sink(*this);
  try {
    parser_.Pass(*ring_, sink);
    // Input the ring had no room for is moved in as the passes make room.
    if (PortOpen()) ReadBurstInput([this, &sink] {
      parser_.Pass(*ring_, sink);
      return true;
    });
  } catch (const std::exception& e) {
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_),
                    QStringLiteral("burst parser: ") + ExceptionDetails(e));
    WriteLog(QStringLiteral("EXCEPTION in PYREONBrio BURSTTIMER !"));
  }
  // The catch swallows errors, so the busy flag is cleared on every path.
  parserBusy_ = false;
  if (PortOpen()) burstTimer_->start();
}

// Acts only while a burst handler is attached. It reads the remaining input and takes every
// confirmed frame, and then Finish takes the newest unconfirmed frame as well. Losses since the
// start are logged and the handler is detached, so a second call does nothing.
void TpyreonBrio::FinishBurst() {
  if (port_ == nullptr || !port_->OnRxChar) return;
  burstTimer_->stop();
  parserBusy_ = true;
  try {
    ParserSink sink(*this);
    if (PortOpen()) ReadBurstInput([this, &sink] {
      parser_.Pass(*ring_, sink);
      return true;
    });
    parser_.Pass(*ring_, sink);
    parser_.Finish(*ring_, sink);
  } catch (const std::exception& e) {
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_),
                    QStringLiteral("burst end: ") + ExceptionDetails(e));
  }
  // Dropped counts the port's drops since inputDroppedAtStart_.
  const QString lost =
      BurstInput::LostText(BurstInput::Dropped(port_, inputDroppedAtStart_), ring_->LostCount());
  if (!lost.isEmpty()) {
    WriteLog(lost);
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_), lost);
  }
  parserBusy_ = false;
  ClearRxHandler();
}

// Returns the oldest queued record with its time made relative to the first frame: a stamp of
// 12.40 with a first frame at 12.00 gives 0.40. Returns false and a default record when the queue
// is empty.
bool TpyreonBrio::GetNextBurstEntry(TBrioBurstRecord& entry) {
  entry = TBrioBurstRecord();
  try {
    if (burstQueue_.empty()) return false;
    WriteLog(QStringLiteral("Burst Auslesen ") + QString::number(burstQueue_.size()));
    entry = burstQueue_.front();
    entry.Time = static_cast<float>(entry.Time - firstFrameTime_);
    burstQueue_.pop_front();
    return true;
  } catch (const std::exception& e) {
    // The entry stays queued for the next call.
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_),
                    QStringLiteral("burst entry: ") + ExceptionDetails(e));
    entry = TBrioBurstRecord();
    WriteLog(QStringLiteral("EXCEPTION in PYREON Brio GETNEXTBURSTENTRY !"));
    return false;
  }
}

// The port's drops since the burst start plus the entries the ring lost.
std::uint64_t TpyreonBrio::BurstBytesLost() const {
  return BurstInput::Dropped(port_, inputDroppedAtStart_) + ring_->LostCount();
}
