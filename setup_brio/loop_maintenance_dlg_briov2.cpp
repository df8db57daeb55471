#include "setup_brio/loop_maintenance_dlg_briov2.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "drivers/brio/pyreon_brio_ma.h"
#include "measurement/brio_ma_family.h"
#include "platform/number_text.h"
#include "setup_brio/delayed_loop_output.h"
#include "ui/d_spin_edit.h"
#include "ui/form_registry.h"

TLoopMaintenanceDlgBriov2::TLoopMaintenanceDlgBriov2(QWidget* owner)
    : TLoopMaintenanceForm(owner, {"LoopMaintenanceDlgBriov2",
                                   "Any change of this values sets the custom output to a fixed percentage of range.",
                                   "mV out [1/10°C]:", true, 180}),
      output_(new DelayedLoopOutput(this)) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // This model has one output and no reset that keeps the dialog open.
  for (QWidget* w : {static_cast<QWidget*>(lblAmbientOut), static_cast<QWidget*>(seAmbientOut),
                     static_cast<QWidget*>(BtnReset)}) {
    w->setVisible(false);
    w->setEnabled(false);
  }

  output_->Send = [this](float volts) {
    PostJob([volts](TpyreonBrio_mA& d) { d.SetLoopOutput(volts); });
  };
  seIrOut->OnChange = [this](QObject*) { seIrOutChange(); };
  connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });

  FormRegistry::Add(this);
}

TLoopMaintenanceDlgBriov2::~TLoopMaintenanceDlgBriov2() = default;

QTimer* TLoopMaintenanceDlgBriov2::ChangeTimer() const { return output_->ChangeTimer(); }

void TLoopMaintenanceDlgBriov2::SetDevice(DeviceFamily* family) { FDevice = dynamic_cast<BrioMaFamily*>(family); }

void TLoopMaintenanceDlgBriov2::PostJob(std::function<void(TpyreonBrio_mA&)> job) {
  if (FDevice != nullptr) FDevice->PostDriverJob(std::move(job));
}

void TLoopMaintenanceDlgBriov2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TLoopMaintenanceDlgBriov2::FormShow() {
  // The start value goes out after the delay whatever the edit showed
  // before: the device holds what loop maintenance started with, not what
  // the last showing left.
  const LoadingGuard guard(loading_);
  seIrOut->SetMinValue(kMin);
  seIrOut->SetMaxValue(kMax);
  seIrOut->SetValue(output_->Show(kMin, kMax, true));
  lblIrOut->setText(QStringLiteral("mV [1/10 V] :"));
}

void TLoopMaintenanceDlgBriov2::seIrOutChange() {
  if (loading_) return;
  double value = 0.0;
  const bool valid = seIrOut->TryValue(value);
  output_->ValueChanged(valid ? static_cast<int>(NumberText::Round(seIrOut->CheckValue(value))) : 0, valid);
}

void TLoopMaintenanceDlgBriov2::keyPressEvent(QKeyEvent* event) {
  // Esc is the close button's key.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    BtnCloseClick();
    return;
  }
  TLoopMaintenanceForm::keyPressEvent(event);
}

void TLoopMaintenanceDlgBriov2::BtnCloseClick() {
  if (!isVisible()) return;
  // What is pending is dropped; the end of loop maintenance is the last
  // thing the dialog sends.
  output_->Close();
  PostJob([](TpyreonBrio_mA& d) { d.EndLoopMaintenance(); });
  reject();
}

void TLoopMaintenanceDlgBriov2::done(int result) {
  Timer1->stop();
  output_->Close();
  QDialog::done(result);
}
