// Burst mode of the single-colour driver: switching, receiving, parsing
// and the record queue.

#include <QTimer>
#include <algorithm>
#include <exception>

#include "drivers/argo/argo_codec.h"
#include "drivers/argo/pyreon_argo.h"
#include "drivers/burst_input.h"
#include "drivers/burst_stop_wait.h"
#include "drivers/burst_stream_end.h"
#include "drivers/burst_watchdog.h"
#include "drivers/driver_port.h"
#include "platform/clock.h"
#include "platform/logger.h"
#include "platform/number_text.h"
#include "transport/com_port.h"
#include "transport/ring_buffer.h"

namespace {

// While a burst streams, the port hands its input on in batches this far
// apart: the driver's thread wakes a bounded number of times a second, and
// the arrival times the port keeps still date every byte. The frame parser
// looks at the input every 100 ms at the fastest, so batches half that far
// apart give it the same bytes with fewer wake-ups of both threads.
constexpr int kArgoBurstInputBatchMs = 50;

// A device stops streaming within this long of the stop command: at a stop,
// the stream counts as ended (and its last byte as the answer) once the
// line was this long without input, by the times the bytes arrived, and a
// stop answered by an exchange is followed by this long a wait before the
// line counts as quiet.
constexpr int kStopSettleMs = 250;
// A device still streaming this long after the stop command did not take it.
constexpr int kStopStreamLimitMs = 1000;
// The answer's start after the stream's end, or after the stop when nothing
// streams ahead of it (generous: frames the device sent before it saw the
// stop are lost to the purges that follow).
constexpr int kStopReplyWaitMs = 500;

double MsBetween(Clock::TimePoint from, Clock::TimePoint to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

QString HexText(const std::uint8_t* data, int count) {
  QString s;
  for (int i = 0; i < count; ++i) s += QString::asprintf("%02X ", data[i]);
  return s;
}

QString ValuesText(const TArgoBurstRecord& r, int count) {
  QString s;
  for (int k = 0; k < count; ++k) s += QString::asprintf("%04X ", r.Values[static_cast<std::size_t>(k)]);
  return s;
}

}  // namespace

class TpyreonArgo::ParserSink : public ArgoBurstParser::Listener {
 public:
  explicit ParserSink(TpyreonArgo& driver) : driver_(driver) {}

  void OnFrame(const TArgoBurstRecord& record) override {
    driver_.burstBuffer_.push_back(record);
    if (driver_.logFile_) {
      driver_.WriteLog(NumberText::FormatFixed(record.Time, 3) + QStringLiteral(" : ") +
                       ValuesText(record, driver_.parser_.ChannelCount()) +
                       QStringLiteral("korrekten Burst erhalten (") +
                       QString::number(driver_.burstBuffer_.size()));
    }
    if (driver_.firstFrame_) {
      driver_.firstFrame_ = false;
      driver_.firstFrameTime_ = record.Time;
      if (driver_.OnBusrtStart) driver_.OnBusrtStart(&driver_);
    }
  }

  void OnBadFrame() override { driver_.WriteLog(QStringLiteral("fehlerhaften Burst erhalten")); }

 private:
  TpyreonArgo& driver_;
};

void TpyreonArgo::GetBurstChannels(std::array<std::uint8_t, 8>& slots) {
  slots.fill(0);
  if (!PortOpen()) return;
  TArgoReply r;
  if (!Exchange(QByteArray(1, '\x50'), 20, 4, r)) return;
  slots = ArgoCodec::UnpackBurstSlots(std::span<const std::uint8_t>(r.Data.data(), 4));
  burstSlots_ = slots;
  std::copy(slots.begin(), slots.end(), config_.BurstChannels.begin());
  config_.BurstChannels[8] = 0;
}

TArgoWriteResult TpyreonArgo::SetBurstChannels(const std::array<std::uint8_t, 8>& slots) {
  if (!PortOpen()) return TArgoWriteResult::Unconfirmed;
  // A slot code is one nibble; a larger one would change its neighbour.
  if (!CheckRange(std::all_of(slots.begin(), slots.end(), [](std::uint8_t s) { return s <= 15; })))
    return TArgoWriteResult::Rejected;
  const auto packed = ArgoCodec::PackBurstSlots(slots);
  QByteArray req(1, '\x51');
  for (std::uint8_t b : packed) req.append(static_cast<char>(b));
  TArgoReply r;
  const bool answered = Exchange(req, 50, 4, r);
  if (answered)
    burstSlots_ = ArgoCodec::UnpackBurstSlots(std::span<const std::uint8_t>(r.Data.data(), 4));
  else
    burstSlots_.fill(0);
  std::copy(burstSlots_.begin(), burstSlots_.end(), config_.BurstChannels.begin());
  config_.BurstChannels[8] = 0;
  return answered ? TArgoWriteResult::Confirmed : TArgoWriteResult::Unconfirmed;
}

bool TpyreonArgo::SetBurstMode(bool on) {
  if (!PortOpen()) return false;
  if (on) {
    TArgoReply r;
    SendAndReceive(QByteArray("\x52\x01", 2), 20, r, retries_, 1);
    if (r.NoAnswer || !PortOpen()) return false;
    const bool result = r.Data[0] == 1;
    parser_.SetChannelCount(ArgoCodec::BurstChannelCount(burstSlots_));
    reconnectTimer_->stop();
    firstFrame_ = true;
    firstByte_ = true;
    parserBusy_ = false;
    ClearPortBuffers(true, true);
    ring_->Clear(0);
    ring_->ResetLostCount();
    inputDroppedAtStart_ = port_->InputBytesDropped();
    inputDropped_ = 0;
    burstBuffer_.clear();
    port_->OnRxChar = [this](QObject*, int count) { ComPortRxChar(count); };
    port_->SetInputBatchInterval(kArgoBurstInputBatchMs);
    switch (baudrate_) {
      case argo9600:
        burstTimer_->setInterval(200);
        break;
      case argo19200:
        burstTimer_->setInterval(150);
        break;
      case argo38400:
        burstTimer_->setInterval(120);
        break;
      case argo57600:
      case argo115200:
        burstTimer_->setInterval(100);
        break;
    }
    burstActive_ = true;
    burstTimer_->start();
    watchdogTimer_->stop();
    silenceReported_ = false;
    parser_.Reset();
    return result;
  }

  watchdogTimer_->stop();
  burstTimer_->stop();
  const bool streamed = burstActive_;
  burstActive_ = false;
  port_->OnRxChar = nullptr;
  port_->SetInputBatchInterval(0);
  // A device that answers no stop is asked once more, and no more.
  int unansweredStopsLeft = 2;
  bool answered = false;
  // The line's quiet after the answer was waited out already.
  bool settled = false;
  if (streamed) {
    // The frames the device sent before it answered the stop are data like
    // any other: they are parsed and handed on before anything is purged.
    using End = BurstStopWait::End;
    const End end = TakeStreamUpToStopAnswer();
    answered = settled = end == End::Answered;
    if (!answered) --unansweredStopsLeft;
    if (end == End::Undecided) {
      answered = SettleStopAnswer();
      if (!answered) unansweredStopsLeft = 0;
    }
    EndBurstInput();
    if (!burstBuffer_.empty() && OnBurstData) OnBurstData(this);
  }
  ring_->Clear(0);
  if (answered) {
    if (!settled) SleepMs(kStopSettleMs);
    if (PortInputCount() <= 1) {
      ClearPortBuffers(true, true);
      return true;
    }
  }
  // Bounded: a device that keeps streaming, or stops answering, ends the loop.
  for (int pass = 0; pass < kMaxStopPasses && unansweredStopsLeft > 0 && PortOpen() && !Cancelled(); ++pass) {
    ClearPortBuffers(true, true);
    TArgoReply r;
    SendAndReceive(QByteArray("\x52\x00", 2), 20, r, unansweredStopsLeft, 1);
    if (r.NoAnswer) break;
    SleepMs(kStopSettleMs);
    if (PortInputCount() <= 1) break;
  }
  ring_->Clear(0);
  return true;
}

void TpyreonArgo::ComPortRxChar(int count) {
  watchdogTimer_->stop();
  if (!burstActive_ || port_ == nullptr) return;
  static_cast<void>(count);
  if (ReadBurstInput() > 0) silenceReported_ = false;
  watchdogTimer_->start(kBurstSilenceMs);
}

int TpyreonArgo::ReadBurstInput(const BurstInput::MakeRoom& makeRoom, bool lookAtLine) {
  if (port_ == nullptr) return 0;
  int total = 0;
  try {
    // The port reads whatever is queued at once.
    DriverPort::SetReadQueuedAtOnce(*port_);
    // Times come from when the bytes arrived, not from when this thread
    // got to them: a batch is spread evenly from the previous batch's
    // arrival to this one's (the first from its length at the line rate).
    total = BurstInput::Read(*port_, *ring_, rxScratch_, ArgoCodec::BaudRateValue(baudrate_), firstByte_,
                             lastCount_, makeRoom, lookAtLine);
  } catch (const std::exception& e) {
    // A failing line shows as silence: the watchdog and the parser report it.
    LogFailure(QStringLiteral("burst read"), e);
  }
  return total;
}

int TpyreonArgo::LookForBurstSilence() {
  ParserSink sink(*this);
  const std::size_t recordsBefore = burstBuffer_.size();
  // A backlog the line hands on at once may be more than the ring holds:
  // parser passes make room, so none of it piles up in the port's queue
  // (not from within a pass).
  const bool passes = !parserBusy_;
  const BurstInput::MakeRoom makeRoom = [this, &sink, passes] {
    return passes && parser_.Pass(*ring_, sink) == ArgoBurstParser::PassResult::Parsed;
  };
  int leftMs = 0;
  try {
    leftMs = BurstWatchdog::Look(*port_, kBurstSilenceMs, [this, &makeRoom](bool lookAtLine) {
      if (ReadBurstInput(makeRoom, lookAtLine) > 0) silenceReported_ = false;
    });
  } catch (const std::exception& e) {
    // A failing line counts as silence.
    LogFailure(QStringLiteral("burst watchdog"), e);
  }
  if (burstBuffer_.size() > recordsBefore && OnBurstData) OnBurstData(this);
  return leftMs;
}

void TpyreonArgo::EndBurstInput() {
  inputDropped_ = BurstInput::Dropped(port_, inputDroppedAtStart_);
  const QString lost = BurstInput::LostText(inputDropped_, ring_->LostCount());
  if (lost.isEmpty()) return;
  WriteLog(lost);
  Logger::Warning(QStringLiteral("COM%1").arg(comPort_), lost);
}

BurstStopWait::End TpyreonArgo::TakeStreamUpToStopAnswer() {
  using End = BurstStopWait::End;
  using StopAnswer = BurstStreamEnd::StopAnswer;
  // The mode is off: no parser pass runs beside this one.
  ParserSink sink(*this);
  End end = End::NoAnswer;
  const auto answerSeen = [this] { return BurstStreamEnd::FindStopAnswer(*ring_, parser_.ChannelCount()); };
  const BurstInput::MakeRoom makeRoom = [this, &sink] {
    parser_.Pass(*ring_, sink);
    return true;
  };
  try {
    // The stop goes out at once and without a purge ahead of it: what is on
    // its way from the device is read up to the answer, which follows the
    // last frame.
    const QByteArray framed = ArgoCodec::FrameRequest(QByteArray("\x52\x00", 2), rs485Addr_);
    WriteLog(QStringLiteral("Senden :\t") + HexText(reinterpret_cast<const std::uint8_t*>(framed.constData()),
                                                    static_cast<int>(framed.size())));
    port_->Write(reinterpret_cast<const std::uint8_t*>(framed.constData()), static_cast<int>(framed.size()));
    const auto written = Clock::Now();
    const std::int64_t pausedAtWrite = pausedMs_;
    // The answer comes within a reply's time once the device stopped.
    const int baud = std::max(1000, ArgoCodec::BaudRateValue(baudrate_));
    const int byteMs = 10 / (baud / 1000) + 1;
    // A device that stopped at the limit still has bytes on their way: the
    // stop command reached it, then the frame it was sending (a third sync
    // byte included) and the answer cross the line at its rate, and the
    // port hands them on in batches, one of which may come late.
    const int carryBytes = static_cast<int>(framed.size()) + parser_.FrameLength() + 1 + 1;
    const int carryMs = (carryBytes * 10 * 1000 + baud - 1) / baud + 2 * kArgoBurstInputBatchMs;
    BurstStopWait wait({kStopSettleMs, kStopStreamLimitMs, kStopReplyWaitMs + 4 * byteMs, carryMs});
    // The newest arrival the port reports, in the wait's time (pauses
    // taken by pause_ count from when the arrival was first seen).
    auto arrival = port_->LastArrival();
    double arrivalMs = MsBetween(written, arrival);
    for (;;) {
      if (!PortOpen() || Cancelled()) {
        // No more waiting: what the bytes show decides, and a frame that
        // may end in the answer is dropped (SettleStopAnswer sends nothing
        // now).
        ReadBurstInput(makeRoom);
        parser_.Pass(*ring_, sink);
        const StopAnswer seen = answerSeen();
        end = seen == StopAnswer::Last ? End::Answered
                                       : (seen == StopAnswer::Undecided ? End::Undecided : End::NoAnswer);
        break;
      }
      // The time of the look is taken first, then the newest arrival, then
      // the input is read: every byte that came by the look's time is in
      // the ring when the wait looks at it, however long this thread is
      // held in between (a quiet the wait sees is one the line had).
      const double nowMs = WaitedMs(written, pausedAtWrite);
      const auto newest = port_->LastArrival();
      if (newest != arrival) {
        arrival = newest;
        arrivalMs = MsBetween(written, arrival) + static_cast<double>(pausedMs_ - pausedAtWrite);
      }
      if (stopWaitHold_) stopWaitHold_();
      const bool read = ReadBurstInput(makeRoom) > 0;
      if (read) parser_.Pass(*ring_, sink);
      end = wait.Look(nowMs, arrivalMs, answerSeen);
      if (end != End::Waiting) break;
      // Handed on as they come (after the look: the owner's handler may
      // take its time): an owner that cannot wait for the answer still
      // gets what came before it.
      if (read && !burstBuffer_.empty() && OnBurstData) OnBurstData(this);
      SleepMs(1);
    }
    // An undecided end stays in the ring for SettleStopAnswer; a stream
    // still going gave what its passes took, the rest is purged.
    if (end == End::Answered || end == End::NoAnswer) {
      parser_.Finish(*ring_, sink, end == End::Answered ? 1 : 0);
      if (end == End::Answered) LogStopAnswer();
    }
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("burst stop"), e);
    end = End::NoAnswer;
  }
  return end;
}

bool TpyreonArgo::SettleStopAnswer() {
  // The stream ended on a whole frame and no byte followed within the
  // answer's time: either the frame was whole and the stop's answer was
  // lost, or the device cut the frame one byte short and its last byte is
  // the answer. The device, stopped by now, is asked once more (one try).
  // It answers the stop alike each time, so a last byte unlike that answer
  // is a data byte and the frame is taken whole. A last byte equal to it (or
  // no answer at all) reads as the answer and the cut frame is dropped: that
  // may cost the rare whole frame whose last byte equals the answer after a
  // lost answer, and the last frame of a device that stopped answering, but
  // no value the device did not send is ever recorded.
  ParserSink sink(*this);
  bool answered = false;
  try {
    QByteArray bytes;
    ring_->PeekString(bytes, static_cast<std::uint8_t>(std::min<std::uint32_t>(ring_->Available(), 255)));
    TArgoReply reply;
    if (PortOpen() && !Cancelled()) SendAndReceive(QByteArray("\x52\x00", 2), 20, reply, 1, 1);
    const bool lastIsAnswer =
        reply.NoAnswer || (!bytes.isEmpty() && static_cast<std::uint8_t>(bytes.back()) == reply.Data[0]);
    parser_.Finish(*ring_, sink, lastIsAnswer ? 1 : 0);
    if (lastIsAnswer) LogStopAnswer();
    answered = !reply.NoAnswer;
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("burst stop"), e);
  }
  return answered;
}

void TpyreonArgo::LogStopAnswer() {
  TRingBufferEntry answer;
  if (ring_->Get(answer)) WriteLog(QStringLiteral("Empfangen : ") + HexText(&answer.Value, 1));
}

void TpyreonArgo::BurstFrameTimerTimer() {
  burstTimer_->stop();
  if (parserBusy_ || !burstActive_) return;
  parserBusy_ = true;
  ParserSink sink(*this);
  ArgoBurstParser::PassResult result = ArgoBurstParser::PassResult::Waiting;
  try {
    // A tick without two frames' worth of bytes counts towards the end of
    // the mode: the line is looked at first, as the port's thread may hand
    // on late what came while the program was held.
    // Bytes taken here arm the watchdog as received ones do.
    if (ring_->Available() < 2 * static_cast<std::uint32_t>(parser_.FrameLength()) &&
        ReadBurstInput({}, true) > 0) {
      silenceReported_ = false;
      watchdogTimer_->start(kBurstSilenceMs);
    }
    result = parser_.Pass(*ring_, sink);
    // Input the ring had no room for waits in the port's queue: it is
    // moved in as the passes make room.
    if (result == ArgoBurstParser::PassResult::Parsed) {
      ReadBurstInput([this, &sink, &result] {
        result = parser_.Pass(*ring_, sink);
        return result == ArgoBurstParser::PassResult::Parsed;
      });
    }
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("burst parser"), e);
  }
  parserBusy_ = false;
  if (result == ArgoBurstParser::PassResult::Parsed && !burstBuffer_.empty() && OnBurstData)
    OnBurstData(this);
  // The owner may have switched the mode off from OnBusrtStart.
  if (!burstActive_) return;
  switch (result) {
    case ArgoBurstParser::PassResult::Waiting:
    case ArgoBurstParser::PassResult::Parsed:
      burstTimer_->start();
      break;
    case ArgoBurstParser::PassResult::EndNoSync:
      WriteLog(QStringLiteral("Keinen Start gefunden !"));
      EndBurstAutomatically();
      break;
    case ArgoBurstParser::PassResult::EndNoData:
      EndBurstAutomatically();
      break;
  }
}

void TpyreonArgo::EndBurstAutomatically() {
  // The parser timer stays off from here on.
  endingBurst_ = true;
  SetBurstMode(false);
  config_.ConfigValid = false;
  // A device that still answered the stop is reported here; one that did not
  // was already reported by the exchange. Either way the owner gets error 5
  // once (from the watchdog, when its 1.5 s of silence ran out before the
  // parser's ticks did) and the disconnect once, and the reconnect poll runs
  // again.
  if (connected_) LoseConnection();
  endingBurst_ = false;
  silenceReported_ = false;
}

bool TpyreonArgo::GetNextBurstEntry(TArgoBurstRecord& entry) {
  try {
    if (parserBusy_ || burstBuffer_.empty()) return false;
    entry = burstBuffer_.front();
    entry.Time = burstBuffer_.front().Time - firstFrameTime_;
    burstBuffer_.pop_front();
    if (logFile_) {
      WriteLog(QStringLiteral("Burst Auslesen ") + NumberText::FormatFixed(entry.Time, 3) +
               QStringLiteral(" : ") + ValuesText(entry, 8).trimmed());
    }
    return true;
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("burst record"), e);
    WriteLog(QStringLiteral("EXCEPTION in GetNextBurstEntry !"));
    return false;
  }
}

int TpyreonArgo::BurstTimerInterval() const { return burstTimer_->interval(); }

std::uint64_t TpyreonArgo::BurstBytesLost() const {
  const std::uint64_t dropped =
      burstActive_ ? BurstInput::Dropped(port_, inputDroppedAtStart_) : inputDropped_;
  return dropped + ring_->LostCount();
}
