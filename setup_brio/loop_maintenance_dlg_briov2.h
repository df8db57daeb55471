#pragma once

#include <functional>

#include "setup_brio/brio_setup_dialog.h"
#include "setup_common/loop_maintenance_form.h"
#include "ui/loading_guard.h"

class BrioMaFamily;
class DelayedLoopOutput;
class QKeyEvent;
class QTimer;
class TpyreonBrio_mA;

// Loop maintenance of a Briov2 device (type codes 8 and 9): the analog
// output is driven to a fixed voltage in tenths of a volt, 0.0 to 10.0 V,
// sent 500 ms after the last change (see DelayedLoopOutput). The main
// window has put the device into loop maintenance before the dialog shows
// and restarts it after the dialog closed.
//
// Every showing starts at 5.0 V and sends it after the delay, so the device
// always outputs what the dialog shows. The close button (and Esc) sends the
// device back to normal mode; the close box leaves that to the main
// window's restart. Neither way sends a value still pending: closing means
// leaving the test output, and a value written just before (or after) the
// end of loop maintenance would only make the loop jump.
//
// The device work runs as jobs on the device's session, in the order the
// user made it.
class TLoopMaintenanceDlgBriov2 : public TLoopMaintenanceForm, public TBrioLoopMaintenanceDialog {
  Q_OBJECT

 public:
  // The output in tenths of a volt.
  static constexpr int kMin = 0;
  static constexpr int kMax = 100;

  explicit TLoopMaintenanceDlgBriov2(QWidget* owner = nullptr);
  ~TLoopMaintenanceDlgBriov2() override;

  void SetDevice(DeviceFamily* family) override;
  int ShowModal() override { return exec(); }
  void done(int result) override;

  const DelayedLoopOutput& Output() const { return *output_; }
  // Delays the write after a change (the output's timer).
  QTimer* ChangeTimer() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormShow();
  void seIrOutChange();
  void BtnCloseClick();
  void PostJob(std::function<void(TpyreonBrio_mA&)> job);

  BrioMaFamily* FDevice = nullptr;
  DelayedLoopOutput* output_;
  LoadingFlag loading_;
};
