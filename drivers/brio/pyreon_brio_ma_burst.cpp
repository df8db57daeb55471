// Burst mode of the second-generation Brio driver: preparing, receiving,
// parsing, the watchdog and the entry queue.

#include <QTimer>
#include <algorithm>

#include "drivers/brio/pyreon_brio_ma.h"
#include "drivers/burst_input.h"
#include "drivers/burst_watchdog.h"
#include "drivers/driver_port.h"
#include "platform/clock.h"
#include "platform/logger.h"
#include "platform/number_text.h"
#include "transport/com_port.h"
#include "transport/ring_buffer.h"

namespace {

// While a burst streams the port hands its input on in batches this far
// apart, so the thread wakes a bounded number of times a second.
constexpr int kBrioMaBurstInputBatchMs = 20;

}  // namespace

class TpyreonBrio_mA::ParserSink : public BrioMaBurstParser::Listener {
 public:
  explicit ParserSink(TpyreonBrio_mA& driver) : driver_(driver) {}

  void OnFrame(const TBrioV2BurstRecord& record) override {
    driver_.burstQueue_.push_back(record);
    driver_.WriteLog(QStringLiteral("korrekten Burst erhalten"));
    if (driver_.parserFirst_) {
      driver_.parserFirst_ = false;
      driver_.firstFrameTime_ = record.Time;
      driver_.Post(bnBurstStart);
    }
  }
  void OnBadFrame() override { driver_.WriteLog(QStringLiteral("fehlerhaften Burst erhalten")); }
  void OnNoSync() override { driver_.WriteLog(QStringLiteral("Keinen Start gefunden !")); }

 private:
  TpyreonBrio_mA& driver_;
};

void TpyreonBrio_mA::PrepareBurst() {
  try {
    if (!PortOpen()) {
      PostError(brioErrNotOpenControl);
      return;
    }
    connected_ = false;
    calibration_[0].Loaded = false;
    newCalibration_.Loaded = false;
    config_[0].Loaded = false;
    vectors_.Loaded = false;
    connectPoll_->start();
    SetDtr(false);
    dtrOn_ = false;
    burstParser_->start();
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("preparing the burst"), e);
    PostError(brioErrNotOpenControl);
  }
}

void TpyreonBrio_mA::BeginBurstReception(int channels) {
  parser_.SetChannelCount(channels);
  connectPoll_->stop();
  receiveFirst_ = true;
  parserFirst_ = true;
  parserBusy_ = false;
  ClearPortBuffers();
  ring_->Clear(0);
  ring_->ResetLostCount();
  inputDroppedAtStart_ = port_ != nullptr ? port_->InputBytesDropped() : 0;
  burstQueue_.clear();
  if (PortOpen()) {
    port_->OnRxChar = [this](QObject*, int count) { BurstReceive(count); };
    port_->SetInputBatchInterval(kBrioMaBurstInputBatchMs);
  }
  burstParser_->start();
  burstWatchdog_->stop();
}

void TpyreonBrio_mA::BurstReceive(int count) {
  static_cast<void>(count);
  burstWatchdog_->stop();
  if (!PortOpen()) return;
  ReadBurstInput();
  burstWatchdog_->start(kBurstSilenceMs);
}

void TpyreonBrio_mA::ReadBurstInput(const BurstInput::MakeRoom& makeRoom, bool lookAtLine) {
  try {
    DriverPort::SetReadQueuedAtOnce(*port_);
    // Stamps spread evenly from the previous batch's arrival to this one's;
    // what the ring has no room for waits in the port's queue.
    BurstInput::Read(*port_, *ring_, rxScratch_, 9600, receiveFirst_, lastChunk_, makeRoom, lookAtLine);
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("burst read"), e);
  }
}

void TpyreonBrio_mA::BurstParserTimer() {
  burstParser_->stop();
  if (parserBusy_) return;
  parserBusy_ = true;
  try {
    ParserSink sink(*this);
    parser_.Pass(*ring_, sink);
    // Input the ring had no room for is moved in as the passes make room.
    if (PortOpen())
      ReadBurstInput([this, &sink] {
        parser_.Pass(*ring_, sink);
        return true;
      });
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("burst parser"), e);
    WriteLog(QStringLiteral("EXCEPTION in PYREONBrio BURSTTIMER !"));
  }
  parserBusy_ = false;
  burstParser_->start();
}

void TpyreonBrio_mA::BurstWatchdogTimer() {
  // The timer may run out late, as the bytes of that time wait to be
  // handed on: the line decides. A silence that lasts is reported again
  // each time it lasts as long once more.
  if (PortOpen()) {
    int leftMs = 0;
    try {
      leftMs = BurstWatchdog::Look(*port_, kBurstSilenceMs, [this](bool lookAtLine) {
        // Parser passes make room for a backlog the line hands on at once
        // (not from within a pass).
        ParserSink sink(*this);
        const bool passes = !parserBusy_;
        ReadBurstInput(
            [this, &sink, passes] {
              if (passes) parser_.Pass(*ring_, sink);
              return passes;
            },
            lookAtLine);
      });
    } catch (const std::exception& e) {
      LogFailure(QStringLiteral("burst watchdog"), e);
    }
    if (leftMs > 0) {
      burstWatchdog_->start(leftMs);
      return;
    }
  }
  burstWatchdog_->start(kBurstSilenceMs);
  if (connected_) PostError(brioErrNoAnswer);
}

void TpyreonBrio_mA::FinishBurst() {
  if (port_ == nullptr || !port_->OnRxChar) return;
  burstParser_->stop();
  parserBusy_ = true;
  try {
    ParserSink sink(*this);
    if (PortOpen())
      ReadBurstInput([this, &sink] {
        parser_.Pass(*ring_, sink);
        return true;
      });
    burstWatchdog_->stop();
    parser_.Pass(*ring_, sink);
    parser_.Finish(*ring_, sink);
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("burst end"), e);
  }
  const QString lost =
      BurstInput::LostText(BurstInput::Dropped(port_, inputDroppedAtStart_), ring_->LostCount());
  if (!lost.isEmpty()) {
    WriteLog(lost);
    Logger::Warning(QStringLiteral("COM%1").arg(comPort_), lost);
  }
  parserBusy_ = false;
  port_->OnRxChar = nullptr;
  port_->SetInputBatchInterval(0);
}

void TpyreonBrio_mA::GetNextBurstEntry(TBrioV2BurstRecord& entry) {
  try {
    if (burstQueue_.empty()) {
      entry = TBrioV2BurstRecord();
      return;
    }
    WriteLog(QStringLiteral("Burst Auslesen ") + QString::number(burstQueue_.size()));
    entry = burstQueue_.front();
    entry.Time = burstQueue_.front().Time - firstFrameTime_;
    burstQueue_.pop_front();
  } catch (const std::exception& e) {
    LogFailure(QStringLiteral("burst entry"), e);
    WriteLog(QStringLiteral("EXCEPTION in PYREON Brio GETNEXTBurstEntryBrio_mA !"));
    entry = TBrioV2BurstRecord();
  }
}

std::uint64_t TpyreonBrio_mA::BurstBytesLost() const {
  return BurstInput::Dropped(port_, inputDroppedAtStart_) + ring_->LostCount();
}
