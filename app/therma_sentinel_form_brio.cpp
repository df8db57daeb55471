// The Brio families in the main window: both generations' notifications,
// the end of loading with the model decision and the rewrite of a
// configuration a burst changed, and the stop of a Brio measurement (the
// device restarts and is read again).

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include "app/change_emiss_dlg.h"
#include "app/therma_sentinel_form.h"
#include "drivers/brio/brio_image.h"
#include "drivers/brio/brio_notify.h"
#include "drivers/device_type.h"
#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "ui/diagram.h"
#include "ui/lng_ini_supp.h"
#include "ui/panel_status_bar.h"

// Wires a Brio family's callbacks into the window and handles them. An opened port powers the
// device on. A found device has its configuration read. The end of loading then does one of three
// things: rewrites a saved configuration image, finishes a pending stop, or takes the device as
// connected with its range, serial and polling. Only second-generation devices also report
// disconnects, per-image loads and notifications, which are only counted. Rewrites and restarts
// capture closeCount_ before their asynchronous step, so a close or reconnect made meanwhile is
// not overridden.
void TThermaSentinelForm::WireBrioFamily() {
  const bool second = DeviceType::IsBrioSecondGeneration(deviceTypeCode_);
  family_->OnPortRemoved = [this] { PortRemoved(); };
  family_->OnError = [this](int code) { pyreonBrioError(code); };
  family_->OnProgress = [this](int p, const QString&) { pyreonBrioProgress(p); };
  family_->OnComOpen = [this, second] { pyreonBrioComOpen(second); };
  family_->OnComClose = [this] { pyreonBrioComClose(); };
  family_->OnConnect = [this, second] { pyreonBrioConnect(second); };
  family_->OnAllLoaded = [this, second] { pyreonBrioAllLoaded(second); };
  family_->OnBurstStart = [this] { pyreonBrioBusrtStart(); };
  family_->OnChannelValues = [this](const TChannelSample& reading) { TakeReading(reading); };
  if (second) {
    family_->OnDisconnect = [this] { pyreonBrioDisconnect(); };
    family_->OnImageLoaded = [this] { pyreonBrioImageLoaded(); };
    family_->OnBrioNotify = [this](std::uint16_t, std::uint32_t, std::int32_t) { ++brioNotifications_; };
  }
}

void TThermaSentinelForm::pyreonBrioComOpen(bool second) {
  state_ = csOpened;
  // Only the second generation starts its count of unanswered requests afresh when the port opens.
  if (second) errorCount_ = 0;
  SetStatusText(4, LIS_->MessageText(QStringLiteral("Brio_ComportOpened"),
                                     QStringLiteral("Brio Comport opened. Brio Power On ...")));
  // The second generation's handshake moves the progress bar; one that
  // found no device clears it.
  family_->PowerOn([this, second](bool ready) {
    if (ready) ConnectAdvanced(ConnectProgress::Stage::PowerOnAnswered);
    if (second && !ready) SetProgress(0);
  });
  UpdateState();
}

void TThermaSentinelForm::pyreonBrioComClose() {
  state_ = csClosed;
  UpdateState();
}

void TThermaSentinelForm::pyreonBrioConnect(bool second) {
  // The loop-maintenance command restarted the device into loop
  // maintenance; it was read before and keeps its images.
  if (brioLoopEntered_) return;
  // The loop-maintenance check above comes first so a restart into loop maintenance neither
  // advances the connect time-out nor resets brioImagesRead_.
  ConnectAdvanced(ConnectProgress::Stage::DeviceFound);
  brioImagesRead_ = 0;
  SetStatusText(4, LIS_->MessageText(QStringLiteral("Brio_DeviceFound"),
                                     QStringLiteral("Device found. Read Data ...")));
  if (second) {
    SetProgress(0);
    errorCount_ = 0;
  } else {
    // The first generation measures in degrees Celsius only.
    fahrenheit_ = false;
  }
  // A foreign first-generation chip closes the port; the images end in
  // OnAllLoaded.
  family_->ReadConfiguration({});
}

void TThermaSentinelForm::pyreonBrioDisconnect() { mDisconnectClick(nullptr); }

void TThermaSentinelForm::pyreonBrioImageLoaded() {
  // brioImagesRead_ gives each image its own step number, so every image counts as progress and
  // restarts the connect time-out.
  ConnectAdvanced(ConnectProgress::Stage::Reading, ++brioImagesRead_);
  errorCount_ = 0;
  // Each loaded image adds 33 percent; for example, two images from an empty bar show 66.
  SetProgress(ProgressBar->value() + 33);
}

void TThermaSentinelForm::pyreonBrioError(int Errorcode) {
  ++errorsReported_;
  WriteTestReport();
  // Every error is counted and reported, but only a missing answer moves toward a disconnect. The
  // sixth consecutive one (count above 5) closes the device. A loaded image resets the count.
  if (Errorcode != brioErrNoAnswer) return;
  ++errorCount_;
  if (errorCount_ > 5) mDisconnectClick(nullptr);
}

void TThermaSentinelForm::pyreonBrioProgress(int Percent) {
  SetProgress(Percent);
  StatusBar_->repaint();
}

void TThermaSentinelForm::pyreonBrioBusrtStart() {
  // A burst announced in any other state, for example while closed or already measuring, is
  // ignored.
  if (state_ != csConnected && state_ != csWaiting) return;
  BurstTimer->start();
  state_ = csMeasuring;
  UpdateState();
}

void TThermaSentinelForm::pyreonBrioAllLoaded(bool second) {
  if (second) {
    // A second-generation notification arriving before all images are in, or after the family is
    // gone, is dropped.
    if (family_ == nullptr || !family_->Snapshot().ImagesLoaded) return;
    errorCount_ = 0;
    SetProgress(0);
  }
  SetStatusText(4, QString());
  BrioLoaded();
}

// ---------------------------------------------------------------------------
// Both generations

void TThermaSentinelForm::BrioLoaded() {
  const TDeviceSnapshot& device = family_->Snapshot();
  deviceTypeCode_ = device.TypeCode;
  if (deviceTypeCode_ == DeviceType::Fenn2W) btnLASER->setChecked(device.Laser);
  // A pending rewrite wins over a pending stop; the rewrite's own callback then checks for the
  // stop.
  if (rewritePending_) {
    BrioRewrite();
    return;
  }
  if (stopRequested_) {
    BrioStopFinished();
    return;
  }
  const bool firstGeneration = DeviceType::IsBrioFirstGeneration(deviceTypeCode_);
  // A first-generation device without images only has its channels hidden; it is not marked
  // connected, and the time-out still runs.
  if (firstGeneration && !device.ImagesLoaded) {
    HideBrioChannels();
    return;
  }
  deviceReadThisRun_ = true;
  deviceSerial_ = device.SerialNumber;
  deviceTmin_ = device.RangeLo;
  deviceTmax_ = device.RangeHi;
  Diagram_->SetYRangeMin(deviceTmin_);
  Diagram_->SetYRangeMax(deviceTmax_);
  state_ = csConnected;
  ConnectTimeOutTimer->stop();
  SentinelUtils::DeviceTypeName(deviceTypeCode_, deviceTypeLabel_);
  SetProgress(0);
  pnlControlResize();
  PollTimer->setInterval(500);
  PollTimer->start();
  if (options_.Has(TOption::AutoStart))
    QMetaObject::invokeMethod(
        this, [this] { MsgStartRequest(); }, Qt::QueuedConnection);
  SetStatusText(5, KeepPluggedText());
  UpdateState();
  HideBrioChannels();
}

void TThermaSentinelForm::HideBrioChannels() {
  // Example: a first-generation non-inspection device hides T2C, T1C, Tau, TBox, Epsilon, MVin,
  // Vcc and TAmb, which is eight channels; Briov2 and Dunav2 keep the last four.
  std::vector<int> off{ChannelValues::T2C, ChannelValues::T1C, ChannelValues::Tau};
  const bool inspection = deviceTypeCode_ == DeviceType::Briov2 || deviceTypeCode_ == DeviceType::Dunav2;
  if (DeviceType::IsBrioFirstGeneration(deviceTypeCode_)) off.push_back(ChannelValues::TBox);
  if (!inspection) {
    for (int c : {ChannelValues::Epsilon, ChannelValues::MVin, ChannelValues::Vcc, ChannelValues::TAmb})
      off.push_back(c);
  }
  for (int c : off) {
    graph_[c].ShowDigital = false;
    graph_[c].ShowDiagram = false;
    graph_[c].RangeDiagram = false;
  }
  // All eleven graphs are pushed to the diagram, not only the hidden ones.
  for (int c = 0; c < 11; ++c) Diagram_->SetGraph(c, graph_[c]);
  ArrangePanels();
}

void TThermaSentinelForm::BrioRewrite() {
  SetStatusText(
      4, LIS_->MessageText(QStringLiteral("Brio_RewriteStatus"), QStringLiteral("Rewrite old Status ... ")));
  repaint();
  // If a close happened during the write and the window is now closed, the callback does not
  // restart the device.
  const int closes = closeCount_;
  family_->RewriteConfiguration(savedConfigImage_, [this, closes](bool written) {
    // The outcome is appended to the status text set at the start of the rewrite.
    SetStatusText(4, StatusBar_->PanelText(4) +
                         LIS_->OtherTextOrKey(written ? QStringLiteral("OK!") : QStringLiteral("Failed!")));
    rewritePending_ = false;
    ++rewritesDone_;
    SetProgress(0);
    repaint();
    if (stopRequested_) {
      BrioStopFinished();
      return;
    }
    if (closeCount_ != closes && state_ == csClosed) return;
    // The device restarts with the configuration written and is read again.
    BrioRestart(100);
  });
}

void TThermaSentinelForm::BrioRestart(int pauseMs) {
  // This disconnect itself raises closeCount_, so the count captured next already includes it.
  mDisconnectClick(this);
  repaint();
  const int closes = closeCount_;
  pendingReconnect_.Arm(pauseMs, [this, closes] {
    // Nothing else connected or closed the device meanwhile.
    if (closed_ || closeCount_ != closes || state_ != csClosed) return;
    ConnectTimeOutTimer->stop();
    mScanClick(this);
  });
}

void TThermaSentinelForm::BrioStopFinished() {
  stopDone_ = true;
  // The close that waited for the stop goes on.
  ResumeWaitingClose();
}

void TThermaSentinelForm::ResumeWaitingClose() {
  // A close waiting for the device's stop has nothing more to wait for.
  if (closeWaitTimer_ == nullptr || !closeWaitTimer_->isActive()) return;
  closeWaitTimer_->stop();
  QMetaObject::invokeMethod(
      this, [this] { ContinueClose(); }, Qt::QueuedConnection);
}

QString TThermaSentinelForm::BrioSerialText() const { return QString::number(deviceSerial_); }
