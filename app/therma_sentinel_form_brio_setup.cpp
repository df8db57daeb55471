// The main window's setup and loop-maintenance commands for the Brio
// families: the dialogs come from the dispatchers by device type code; the
// window holds its measurement timers and commands off while a command
// runs and puts them back when it ends (unless the device was reconnected
// meanwhile). While the edited images are written the window takes no
// input; a failed write offers the dialog again on the edited images
// before the device is read afresh.

#include <QAction>
#include <QMessageBox>
#include <QPointer>
#include <QToolBar>
#include <memory>

#include "app/therma_sentinel_form.h"
#include "drivers/device_type.h"
#include "measurement/brio_ma_family.h"
#include "measurement/device_family.h"
#include "setup_brio/brio_device_setup_dlg.h"
#include "setup_brio/briov2_device_setup_dlg.h"
#include "setup_brio/dazo4_20_device_setup_dlg.h"
#include "setup_brio/kora_device_setup_dlg.h"
#include "setup_brio/loop_maintenance_dlg_brio.h"
#include "setup_brio/loop_maintenance_dlg_briov2.h"
#include "setup_brio/loop_maintenance_dlg_dazo4_20.h"
#include "ui/lng_ini_supp.h"
#include "ui/panel_status_bar.h"

bool TThermaSentinelForm::HasBrioDeviceSetupDialog() const {
  return DeviceType::IsBrio(deviceTypeCode_) && family_ != nullptr &&
         brioSetup_.DialogFor(deviceTypeCode_) != nullptr;
}

bool TThermaSentinelForm::HasBrioLoopMaintenanceDialog() const {
  return DeviceType::IsBrio(deviceTypeCode_) && family_ != nullptr &&
         brioLoop_.DialogFor(deviceTypeCode_) != nullptr;
}

void TThermaSentinelForm::RunBrioDeviceSetup() {
  if (!HasBrioDeviceSetupDialog() || state_ != csConnected) return;
  const DeviceDialogState saved = EnterDeviceDialog();
  TBrioSetupContext context;
  context.DeviceName = deviceTypeLabel_;
  context.SerialText = BrioSerialText();
  context.Fahrenheit = fahrenheit_;
  context.RangeLow = deviceTmin_;
  context.RangeHigh = deviceTmax_;
  context.SlopeRasters = config_->ReadSlopeRaster();
  context.AdjustColor = static_cast<std::uint32_t>(config_->ReadAdjustColor());
  TBrioSetupDispatch::THooks hooks;
  hooks.HoldInput = [this](bool writing) { HoldBrioWriteInput(writing); };
  hooks.OfferKept = [this](const TBrioSetupDispatch::TKeptImages& kept) { return AskKeptBrioImages(kept); };
  hooks.Written = [this](const QString& key) {
    SetProgress(0);
    SetStatusText(4, StatusBar_->PanelText(4) + LIS_->OtherTextOrKey(key));
    repaint();
  };
  // The device comes back with its new configuration (also after a failed
  // write: it is read afresh).
  hooks.Reconnect = [this] {
    // A dialog that took the port meanwhile (the Interface dialog, opened
    // during the pause after the write) decides what connects after it.
    if (closed_ || pendingReconnect_.Held() || pendingReconnect_.Armed()) return;
    mDisconnectClick(mDeviceSetup);
    // The far end may hold the port a moment longer than the write did (an
    // access server still closing the connection just left): the scan
    // tries a busy port again within its connect time-out, and says so
    // when it still cannot open it.
    RetryBusyPortFor(ConnectTimeOutTimer->interval(), true);
    mScanClick(mDeviceSetup);
  };
  hooks.Finished = [this, saved](bool) { LeaveDeviceDialog(saved); };
  if (!brioSetup_.Run(deviceTypeCode_, *family_, context, this, std::move(hooks))) LeaveDeviceDialog(saved);
}

void TThermaSentinelForm::CreateBrioSetupDialogs() {
  using Kind = TBrioSetupDispatch::TDialogKind;
  BrioDeviceSetupDLg = new TBrioDeviceSetupDLg(this);
  BrioDeviceSetupDLg->FLng = LIS_;
  brioSetup_.SetDialog(Kind::Brio, BrioDeviceSetupDLg);
  // "/SRVC" among the window's own parameters shows the factory-data pages.
  Briov2DeviceSetupDLg = new TBriov2DeviceSetupDLg(this);
  Briov2DeviceSetupDLg->FLng = LIS_;
  Briov2DeviceSetupDLg->ProgramArguments = commandLine_.Parameters();
  brioSetup_.SetDialog(Kind::Briov2, Briov2DeviceSetupDLg);
  Dazo4_20DeviceSetupDLg = new TDazo4_20DeviceSetupDLg(this);
  Dazo4_20DeviceSetupDLg->FLng = LIS_;
  Dazo4_20DeviceSetupDLg->ProgramArguments = commandLine_.Parameters();
  Dazo4_20DeviceSetupDLg->StartSwitchRead = [this](std::function<void(std::optional<std::uint8_t>)> done) {
    StartBrioSwitchRead(std::move(done));
  };
  brioSetup_.SetDialog(Kind::Dazo4_20, Dazo4_20DeviceSetupDLg);
  Kora_DeviceSetupDLg = new TKora_DeviceSetupDLg(this);
  Kora_DeviceSetupDLg->FLng = LIS_;
  Kora_DeviceSetupDLg->ProgramArguments = commandLine_.Parameters();
  brioSetup_.SetDialog(Kind::Kora, Kora_DeviceSetupDLg);
}

void TThermaSentinelForm::StartBrioSwitchRead(std::function<void(std::optional<std::uint8_t>)> done) {
  auto* family = dynamic_cast<BrioMaFamily*>(family_.get());
  if (family == nullptr || closed_) {
    done(std::nullopt);
    return;
  }
  // The driver gives -1 (0xFF) for a read that failed; no switch setting
  // has all bits set, each nibble being one decimal digit.
  auto reading = std::make_shared<std::int8_t>(-1);
  QPointer<TThermaSentinelForm> self(this);
  const bool posted = family->PostDriverJob(
      [reading](TpyreonBrio_mA& driver) { *reading = driver.ReadEmissivitySwitches(); },
      [self, reading, done](bool ran) {
        if (!self) return;
        if (!ran || *reading == -1) {
          done(std::nullopt);
        } else {
          done(static_cast<std::uint8_t>(*reading));
        }
      });
  if (!posted) done(std::nullopt);
}

void TThermaSentinelForm::CreateBrioLoopDialogs() {
  using Kind = TBrioLoopMaintenance::TDialogKind;
  // The dialogs refresh the window's values with the window's own unit.
  const auto refresh = [this](QObject* sender) { DeviceSettingsChanged(sender, fahrenheit_); };
  LoopMaintenanceDlgBrio = new TLoopMaintenanceDlgBrio(this);
  LoopMaintenanceDlgBrio->FOnSettingsChanged = refresh;
  brioLoop_.SetDialog(Kind::Brio, LoopMaintenanceDlgBrio);
  LoopMaintenanceDlgDazo4_20 = new TLoopMaintenanceDlgDazo4_20(this);
  LoopMaintenanceDlgDazo4_20->FOnSettingsChanged = refresh;
  brioLoop_.SetDialog(Kind::Dazo4_20, LoopMaintenanceDlgDazo4_20);
  LoopMaintenanceDlgBriov2 = new TLoopMaintenanceDlgBriov2(this);
  brioLoop_.SetDialog(Kind::Briov2, LoopMaintenanceDlgBriov2);
}

void TThermaSentinelForm::HoldBrioLoopInput(bool hold) {
  // The status bar stays as it is: it shows the progress.
  if (menuWidget() != nullptr) menuWidget()->setEnabled(!hold);
  if (centralWidget() != nullptr) centralWidget()->setEnabled(!hold);
  for (QToolBar* bar : findChildren<QToolBar*>()) bar->setEnabled(!hold);
}

void TThermaSentinelForm::HoldBrioWriteInput(bool writing) {
  brioWriting_ = writing;
  HoldBrioLoopInput(writing);
  if (writing) SetProgress(0);
}

bool TThermaSentinelForm::AskKeptBrioImages(const TBrioSetupDispatch::TKeptImages& kept) {
  const QString text = TBrioSetupDispatch::KeptImagesQuestion(
      kept, [this](const QString& key, const QString& english) { return LIS_->MessageText(key, english); });
  if (OnAskKeptImages) return OnAskKeptImages(text);
  return QMessageBox::question(this, LIS_->OtherTextOrKey(QStringLiteral("Information")), text,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TThermaSentinelForm::RunBrioLoopMaintenance() {
  if (!HasBrioLoopMaintenanceDialog() || state_ != csConnected) return;
  const DeviceDialogState saved = EnterDeviceDialog();
  TBrioLoopMaintenance::THooks hooks;
  // The device's power cycles before and after the dialog run on its
  // session; the window paints their progress meanwhile.
  hooks.Progress = [this](int percent) {
    if (closed_) return;
    SetProgress(percent);
    HoldBrioLoopInput(percent > 0);
  };
  // Polling stays off until the dialog has closed, also when the device
  // reports itself found after its restart into loop maintenance.
  brioLoopEntered_ = true;
  hooks.DialogClosed = [this] { brioLoopEntered_ = false; };
  hooks.Finished = [this, saved] {
    brioLoopEntered_ = false;
    HoldBrioLoopInput(false);
    LeaveDeviceDialog(saved);
  };
  if (!brioLoop_.Run(deviceTypeCode_, *family_, this, std::move(hooks))) {
    brioLoopEntered_ = false;
    LeaveDeviceDialog(saved);
  }
}
