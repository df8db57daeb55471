// The write side of the ratio setup dialog: the delayed write of a tagged
// control, the choices written at once, the buttons, the live display and
// the jog images.

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "drivers/argo/pyreon_argo.h"
#include "drivers/driver_timer.h"
#include "drivers/sentinel_utils.h"
#include "measurement/argo_family.h"
#include "setup_argo/argo_setup_config_file.h"
#include "setup_argo/argo_setup_post_processing.h"
#include "setup_argo/argo_setup_selection_writes.h"
#include "setup_argo/jog_image.h"
#include "setup_argo/slope_device_backend.h"
#include "setup_argo/vererodur_calibration_page.h"
#include "setup_argo/vererodur_device_setup_dlg.h"
#include "setup_argo/vererodur_display_page.h"
#include "setup_common/adjust_slope_dlg.h"
#include "setup_common/setup_post_processing_group.h"
#include "ui/d_spin_edit.h"
#include "ui/idle_hook.h"
#include "ui/loading_guard.h"
#include "ui/radio_group.h"

using Planner = RatioSetupParamPlanner;
using PP = ArgoSetupPostProcessing;
using W = ArgoSetupWrite;

namespace {

// The Tag a jog image writes with.
constexpr std::array<int, RatioDisplayJog::ImageCount> kJogTags = {1, 2, 19, 20, 21};

}  // namespace

// --- Busy state and reports -----------------------------------------------------------

void TVererodurDeviceSetupDlg::Report(const QString& text) {
  // When the ShowMessage callback is set, it takes the text in place of a modal warning box;
  // otherwise the warning box carries the dialog's window title.
  if (ShowMessage) {
    ShowMessage(text);
  } else {
    QMessageBox::warning(this, windowTitle(), text);
  }
}

void TVererodurDeviceSetupDlg::ReportNotWritten(const QString& names) {
  // The translated text's "%1" is swapped with replace(), not arg(), so every "%1" in it takes the
  // names; for example, names "A, B" give "Not written to the device: A, B".
  Report(OtherText(QStringLiteral("NotWrittenMsg"), QStringLiteral("Not written to the device: %1"))
             .replace(QStringLiteral("%1"), names));
}

// Turns all user input off or on around jobs; the page control, Save, Load and Cancel simply
// follow the flag.
void TVererodurDeviceSetupDlg::SetInputEnabled(bool enabled) {
  VereRodurDeviceSetup_PageControl->setEnabled(enabled);
  btnSave->setEnabled(enabled);
  btnLoad->setEnabled(enabled);
  btnCancel->setEnabled(enabled);
  // OK stays off even when input is enabled while a delayed tagged write still waits, so the
  // dialog cannot close ahead of it.
  btnOK->setEnabled(enabled && !WritePending());
}

void TVererodurDeviceSetupDlg::EndSequence(const ArgoSetupSession::TOutcome& outcome) {
  // The cache takes the configuration the session read back only when the job ran; a job that did
  // not run leaves the previous cache.
  if (outcome.ran) FCache = outcome.config;
  FSequence.End();
}

void TVererodurDeviceSetupDlg::PageWorkStarted() {
  // A second start signal while page work is already marked is ignored, so the sequence is begun
  // once per piece of page work.
  if (FPageWork) return;
  FPageWork = true;
  // Only the calibration page's reading can be stopped.
  FSequence.Begin(FDevice, sender() == CalibrationPage);
}

void TVererodurDeviceSetupDlg::PageWorkFinished(const ArgoSetupSession::TOutcome& outcome) {
  // A finish without a matching start is ignored, which also covers page work already ended by
  // Cancel or by closing.
  if (!FPageWork) return;
  FPageWork = false;
  EndSequence(outcome);
  // A closing dialog gets no page refresh and no replayed OK.
  if (FClosing) return;
  if (outcome.ran) {
    // The calibration page gets the fresh cache; the display page is reloaded only when it is the
    // page on show.
    CalibrationPage->SetCache(FCache);
    if (ActivePage() == kPageDisplay) LoadDisplayPage();
  }
  // An OK click that was held back while a page was busy is run again now that the page work is
  // over.
  if (FOkAfterPageWork) {
    FOkAfterPageWork = false;
    btnOKClick();
  }
}

// Every device write of the dialog goes through here: the writes are posted through FSequence
// against the cache, and the finish lambda runs when the session reports, with waitMs handed on
// unchanged.
void TVererodurDeviceSetupDlg::RunWrites(const ArgoSetupWrites& writes,
                                         std::function<void(bool reached)> after, int tag, int waitMs) {
  // The session's callback can arrive after the dialog is gone; the QPointer then reads null and
  // the callback does nothing.
  const QPointer<TVererodurDeviceSetupDlg> self(this);
  const auto finish = [self, writes, tag, after](const ArgoSetupSession::TOutcome& outcome) {
    if (!self) return;
    TVererodurDeviceSetupDlg& d = *self;
    if (outcome.ran) d.FCache = outcome.config;
    // NotReached gives the names of the writes that did not reach the device; an empty string
    // means every write reached it.
    const QString missed = ArgoSetupSession::NotReached(outcome, writes);
    // Tag 0 marks writes that belong to no tagged control, such as the choices written at once and
    // the address, so no control is marked for them.
    if (tag != 0) {
      if (missed.isEmpty()) {
        d.FNotWritten.erase(tag);
      } else {
        d.FNotWritten.insert(tag);
      }
      if (QWidget* control = d.ControlForTag(tag)) {
        // The dynamic property "notWritten" and the tooltip flag the control while its last write
        // missed; both are cleared once a later write for the tag reaches the device.
        control->setProperty("notWritten", !missed.isEmpty());
        control->setToolTip(missed.isEmpty() ? QString()
                                             : d.OtherText(QStringLiteral("NotWritten"),
                                                           QStringLiteral("Not written to the device")));
      }
    }
    if (!missed.isEmpty()) d.ReportNotWritten(missed);
    // The control is reloaded after it is marked, so it shows the cached value, not the text that
    // failed.
    if (tag != 0) d.ReloadTag(tag);
    // The after callback gets true only when nothing was missed.
    if (after) after(missed.isEmpty());
    // The after callback may have begun closing, for instance OK's accept, so the controls are not
    // touched after it.
    if (d.FClosing) return;
    // The guard on FLoading keeps the change handlers, which return while FLoading is set, from
    // scheduling writes for the updates below.
    LoadingGuard guard(d.FLoading);
    d.UpdateEnabledStates();
    d.btnOK->setEnabled(!d.WritePending() && !d.FSequence.Running() && !d.FPageWork);
  };
  FSequence.Write(FSetupSession.get(), writes, FCache, finish, waitMs);
}

// --- The change timer ------------------------------------------------------------------

void TVererodurDeviceSetupDlg::seParamChange(QObject* sender) {
  // Changes made by code during loading, while busy, while closing or before the first fill
  // schedule nothing.
  if (FLoading || FBusy || FClosing || !FLoaded) return;
  int tag = 0;
  int interval = kChoiceDelayMs;
  if (auto* spin = qobject_cast<TDSpinEdit*>(sender)) {
    // Only the control with the focus is the user's.
    if (!spin->hasFocus()) return;
    tag = spin->Tag();
    interval = kEditDelayMs;
    // The averaging time switches its step at 0.1: below it, two decimals and 0.01 steps; from 0.1
    // upward, one decimal and 0.1 steps.
    if (spin == seAvgTime) {
      double value = 0;
      if (seAvgTime->TryValue(value)) {
        // Both values are rounded to hundredths, so floating noise such as 0.1000001 still
        // compares equal to 0.10.
        const double hundredths = std::round(value * 100.0) / 100.0;
        const double previous = std::round(FPrevAvgTimeShown * 100.0) / 100.0;
        // (The edit's lower limit of 0.01 may have caught the step first.)
        if (previous == 0.10 && hundredths <= 0.01) {
          // Stepping down below 0.1 lands on 0.09, not on 0.
          LoadingGuard guard(FLoading);
          seAvgTime->SetDecimal(2);
          seAvgTime->SetIncrement(0.01);
          seAvgTime->SetValue(0.09);
          value = 0.09;
        }
        // For example, 0.09 gives fine, so two decimals and a 0.01 step; 0.10 gives one decimal
        // and a 0.1 step.
        const bool fine = std::round(value * 100.0) / 100.0 < 0.10;
        seAvgTime->SetDecimal(fine ? 2 : 1);
        seAvgTime->SetIncrement(fine ? 0.01 : 0.1);
        // The shown value is kept so the next change can tell a step down from 0.10.
        FPrevAvgTimeShown = value;
      }
    }
  } else if (auto* edit = qobject_cast<QLineEdit*>(sender)) {
    // Plain line edits carry their tag in the dynamic property "Tag".
    tag = edit->property("Tag").toInt();
    interval = kEditDelayMs;
  } else if (auto* group = qobject_cast<RadioGroup*>(sender)) {
    tag = group->Tag();
  } else if (sender == seAddress) {
    // The address edit and the process source combo have fixed tags, 31 and 5.
    tag = 31;
    interval = kEditDelayMs;
  } else if (sender == cbProcessSource) {
    tag = 5;
  }
  // A sender with no tag schedules nothing.
  if (tag == 0) return;
  // Each change restarts the delay for this tag, so only the value present when the delay runs out
  // is written.
  ParamChangeTimer->Change(tag, interval);
}

void TVererodurDeviceSetupDlg::PageTagChange(int tag, QWidget* control) {
  // Tagged controls on the pages come here with their own tag, under the same guards and the same
  // focus rule as the dialog's controls.
  if (FLoading || FBusy || FClosing || !FLoaded) return;
  auto* spin = qobject_cast<TDSpinEdit*>(control);
  // Only the control with the focus is the user's.
  if (spin && !spin->hasFocus()) return;
  ParamChangeTimer->Change(tag, spin ? kEditDelayMs : kChoiceDelayMs);
}

void TVererodurDeviceSetupDlg::OnElementExit() { ParamChangeTimer->ControlLeft(); }

// The timer hands back the tag whose delay ran out; nothing is written once closing has begun.
void TVererodurDeviceSetupDlg::ParamChangeTimerTimer(int tag) {
  if (FClosing) return;
  WriteTag(tag);
}

void TVererodurDeviceSetupDlg::WriteTag(int tag) {
  // Used whenever nothing is written: the not-written mark is cleared, a display source choice (23
  // or 24) is closed, and the control goes back to the cache.
  const auto nothing = [this, tag] {
    // Text that is no number writes nothing: the control shows the cache.
    FNotWritten.erase(tag);
    if (tag == 23 || tag == 24) DisplayPage->SourceChoiceDone(tag);
    ReloadTag(tag);
    btnOK->setEnabled(!WritePending() && !FSequence.Running() && !FPageWork);
  };
  double value = 0;
  QWidget* control = ControlForTag(tag);
  // (A spin edit is a line edit too.)
  if (auto* spin = qobject_cast<TDSpinEdit*>(control)) {
    const std::optional<double> parsed = Planner::ParseFloatTolerant(spin->text());
    if (!parsed) return nothing();
    // The parsed number is passed through the spin edit's CheckValue before planning, not written
    // as typed.
    value = spin->CheckValue(*parsed);
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    const std::optional<double> parsed = Planner::ParseFloatTolerant(edit->text());
    if (!parsed) return nothing();
    value = *parsed;
  } else if (auto* group = qobject_cast<RadioGroup*>(control)) {
    // A group with no button chosen (-1) writes nothing; otherwise the button's index is the
    // value, so the second button writes 1.
    if (group->ItemIndex() < 0) return nothing();
    value = group->ItemIndex();
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // The process source (5) and the display page's two sources (23, 24).
    if (combo->currentIndex() < 0) return nothing();
    value = combo->currentIndex();
  } else if (tag == 31) {
    // The address reaches the device with OK.
    const std::optional<int> address = Planner::ParseAddress(seAddress->text());
    LoadingGuard guard(FLoading);
    seAddress->setValue(address ? *address : FCache.RS485Addr);
    btnOK->setEnabled(!WritePending() && !FSequence.Running() && !FPageWork);
    return;
  } else {
    return nothing();
  }
  // Besides the value, the planner gets the unit and the current items of the post-processing,
  // process source and both alarm source combos.
  Planner::TEdits edits;
  edits.fahrenheit = FFahrenheit;
  edits.postProcItem = cbPostProcMode->currentIndex();
  edits.processSource = cbProcessSource->currentIndex();
  edits.alarmSource1 = cbDsource[0]->currentIndex();
  edits.alarmSource2 = cbDsource[1]->currentIndex();
  // The process source's own value is what the user chose.
  if (tag == 5) edits.processSource = FCache.ProcessSource;
  const ArgoSetupWrites writes = FPlanner.Plan(tag, value, edits, FCache);
  // An empty plan is treated like an unreadable value: the control returns to the cache.
  if (writes.empty()) return nothing();
  RunWrites(
      writes,
      [this, tag](bool reached) {
        if (FClosing) return;
        // A source the device took: its combo follows the cache again.
        if (reached && (tag == 23 || tag == 24)) DisplayPage->SourceChoiceDone(tag);
        // After a process source write, the post-processing list is rebuilt from the cached
        // source. With source 2, the items from AdvPeakHold on are removed, and a chosen one falls
        // back to Off first; with any other source, a shortened list gets its missing mode texts
        // back.
        if (tag == 5) {
          LoadingGuard guard(FLoading);
          ReloadTag(5);
          if (FCache.ProcessSource == 2) {
            if (cbPostProcMode->currentIndex() >= PP::AdvPeakHold) SetComboItem(cbPostProcMode, PP::Off);
            while (cbPostProcMode->count() > PP::AdvPeakHold)
              cbPostProcMode->removeItem(cbPostProcMode->count() - 1);
          } else if (cbPostProcMode->count() < PP::AdvValleyHold) {
            const QStringList items = TSetupPostProcessingGroup::ModeTexts(
                [this](const QString& key, const QString& text) { return OtherText(key, text); });
            for (const QString& item : items.mid(cbPostProcMode->count())) cbPostProcMode->addItem(item);
          }
          // The alarm ranges are set again, and tags 7, 8, 10 to 13 and 22 are reloaded from the
          // new cache.
          SetAlarmRanges();
          for (int t : {7, 8, 10, 11, 12, 13, 22}) ReloadTag(t);
        }
        if (tag == 16) {
          LoadingGuard guard(FLoading);
          // Tag 16 refills every control from the cache.
          DeviceToControls();
        }
        // Display tags 23 to 30 reload the display page, but not while that page still holds rows
        // it has not yet written, which the reload would overwrite.
        if (tag >= 23 && tag <= 30 && !DisplayPage->WritePending()) LoadDisplayPage();
      },
      tag);
}

// --- Choices written at once -------------------------------------------------------------

void TVererodurDeviceSetupDlg::cbPostProcModeChange() {
  // The post-processing choice is written at once, without the change timer's delay.
  if (FBusy || FLoading || !FLoaded) return;
  const int item = cbPostProcMode->currentIndex();
  if (item < 0) return;
  // FKeepPostProcMode stays set from here until the write's callback.
  FKeepPostProcMode = true;
  RunWrites(FPlanner.ChoosePostProcessing(item, FCache), [this](bool) {
    // Tags 10 and 11 are reloaded whether or not the write reached the device; focus then goes
    // back to the group box when it can take it.
    ReloadTag(10);
    ReloadTag(11);
    FKeepPostProcMode = false;
    if (gbPostProcessing->isEnabled() && gbPostProcessing->isVisible()) gbPostProcessing->setFocus();
  });
}

void TVererodurDeviceSetupDlg::cbSmartAveragingClick() {
  if (FBusy || FLoading || !FLoaded) return;
  RunWrites(ArgoSetupSelectionWrites::SmartAveraging(cbSmartAveraging->isChecked()), [this](bool) {
    LoadingGuard guard(FLoading);
    // The check box always ends on the cache's AverageMode, so a write that missed puts the old
    // state back.
    cbSmartAveraging->setChecked(FCache.AverageMode);
  });
}

void TVererodurDeviceSetupDlg::cbOutputMode4Change() {
  if (FBusy || FLoading || !FLoaded) return;
  const int item = cbOutputMode4->currentIndex();
  if (item < 0) return;
  FKeepOutputMode = true;
  // The fourth output's cached alarm mode is copied and only OutMode is changed, so its other
  // fields are written as they stand in the cache.
  TArgoAlarmMode mode = FCache.AlarmMode[3];
  mode.OutMode = static_cast<std::uint8_t>(item);
  RunWrites({W::OfAlarmMode(3, mode)}, [this](bool) {
    LoadingGuard guard(FLoading);
    const std::uint8_t out = FCache.AlarmMode[3].OutMode;
    // A cached OutMode above 3 has no item, so the combo shows no selection.
    SetComboItem(cbOutputMode4, out <= 3 ? out : -1);
    FKeepOutputMode = false;
    if (gbOutputMode4->isEnabled() && gbOutputMode4->isVisible()) gbOutputMode4->setFocus();
  });
}

void TVererodurDeviceSetupDlg::DfunctionChange(int output) {
  if (FBusy || FLoading || !FLoaded) return;
  const auto o = static_cast<std::size_t>(output);
  const int item = cbDfunction[o]->currentIndex();
  if (item < 0) return;
  // The combo's index is written as the output's function value.
  RunWrites({W::OfOutput(W::DALFunction, output, static_cast<float>(item))}, [this, o](bool) {
    LoadingGuard guard(FLoading);
    SetComboItem(cbDfunction[o], FCache.DALFunction[o]);
  });
}

void TVererodurDeviceSetupDlg::SetSourceIncrement(int output) {
  const auto o = static_cast<std::size_t>(output);
  const int item = cbDsource[o]->currentIndex();
  const int process = cbProcessSource->currentIndex();
  // A source without limits (process value of an unknown process source)
  // keeps its step; the next refresh sets it by the unit and the value.
  if ((item >= 0 && item <= 3) || (item == 4 && process >= 0 && process <= 2)) seDAlarm[o]->SetIncrement(0.1);
}

void TVererodurDeviceSetupDlg::DsourceChange(int output) {
  if (FBusy || FLoading || !FLoaded) return;
  const auto o = static_cast<std::size_t>(output);
  const int item = cbDsource[o]->currentIndex();
  // Only items 0 to 4 are written; any other index is left alone.
  if (item < 0 || item > 4) return;
  {
    // The value edit shows the cached value of the new source's slot.
    LoadingGuard guard(FLoading);
    ShowAlarmOutput(output);
    SetSourceIncrement(output);
    PlaceUnitLabels();
  }
  // The device counts sources from 1, so item 0 is written as 1; the callback subtracts 1 again,
  // so a cached 3 shows item 2.
  RunWrites({W::OfOutput(W::AlarmSource, output, static_cast<float>(item + 1))}, [this, o, output](bool) {
    LoadingGuard guard(FLoading);
    SetComboItem(cbDsource[o], int(FCache.AlarmSource[o]) - 1);
    ShowAlarmOutput(output);
    SetSourceIncrement(output);
  });
}

void TVererodurDeviceSetupDlg::sbtnPanelLockClick() {
  // Without a session, or while busy, the lock is only shown again from the cache.
  if (FBusy || !FLoaded || !FSetupSession) {
    ShowPanelLock();
    return;
  }
  // The device's own state decides: its inverse is written, then the
  // device takes a moment before the lock shows.
  FSequence.JobStarted();
  const QPointer<TVererodurDeviceSetupDlg> self(this);
  FSetupSession->Post(
      [](TpyreonArgo& d, ArgoSetupSession::TOutcome& o) {
        // This runs in the session's job with the device: the state the device reports is read
        // there and its inverse written.
        const W write = W::Of(W::PanelLock, d.GetPanelLock() ? 0.0f : 1.0f);
        const TArgoWriteResult result = write.Apply(d);
        o.report.Items.push_back({write.Key(), write.Name(), result});
        // The 100 ms wait follows only a successful write and ends early when the device's job is
        // cancelled.
        if (result) DriverTimer::Sleep(100, [&d] { return d.Cancelled(); });
      },
      [self](const ArgoSetupSession::TOutcome& outcome) {
        if (!self) return;
        // JobDone pairs with the JobStarted above; the lock shown afterwards comes from the cache
        // the job read back.
        self->FSequence.JobDone();
        if (outcome.ran) self->FCache = outcome.config;
        const QString missed = ArgoSetupSession::NotReached(outcome, {W::Of(W::PanelLock, 0.0f)});
        if (!missed.isEmpty()) self->ReportNotWritten(missed);
        self->ShowPanelLock();
      });
}

void TVererodurDeviceSetupDlg::btnAdjustOutputSlopeClick() {
  // The slope dialog needs a device, and it does not open while a sequence runs.
  if (FBusy || FSequence.Running() || !FDevice) return;
  SlopeDeviceBackend backend(*FDevice);
  TAdjustSlopeDlg dlg(this);
  dlg.SetBackend(&backend);
  // With process source 2 the temperature range is fixed at -50 to 100; otherwise the stored slope
  // limits are used.
  const bool attenuation = FCache.ProcessSource == 2;
  dlg.TempMin = attenuation ? -50.0f : FSlopeTempMin;
  dlg.TempMax = attenuation ? 100.0f : FSlopeTempMax;
  dlg.Fahrenheit = FFahrenheit;
  dlg.OnSettingsChanged = FOnSettingsChanged;
  dlg.TempRaster = FSlopeRasters.T;
  dlg.OutputRaster = FSlopeRasters.O;
  dlg.DiagramColor = FAdjustColor;
  dlg.FLng = FLng;
  ShowSubDialog(&dlg);
  // The rasters and the colour left in the dialog are kept for its next opening.
  FSlopeRasters.T = dlg.TempRaster;
  FSlopeRasters.O = dlg.OutputRaster;
  FAdjustColor = dlg.DiagramColor;
}

int TVererodurDeviceSetupDlg::ShowSubDialog(QDialog* dialog) {
  // The RunSubDialog callback, when set, replaces the modal exec().
  return RunSubDialog ? RunSubDialog(dialog) : dialog->exec();
}

// --- Files ---------------------------------------------------------------------------------

QString TVererodurDeviceSetupDlg::PickFile(bool save, const QString& proposed) {
  // The ChooseFile callback, when set, replaces the file dialogs.
  if (ChooseFile) return ChooseFile(save, proposed);
  const QString filter = ArgoSetupConfigFile::RatioFilter();
  // The second entry of the filter list is preselected: for "A (*.a);;B (*.b)", section(";;", 1,
  // 1) gives "B (*.b)".
  QString selected = filter.section(QStringLiteral(";;"), 1, 1);
  return save ? QFileDialog::getSaveFileName(this, QString(), proposed, filter, &selected)
              : QFileDialog::getOpenFileName(this, QString(), proposed, filter, &selected);
}

void TVererodurDeviceSetupDlg::btnSaveClick() {
  if (FBusy || FSequence.Running() || FPageWork || !FSetupSession) return;
  // The proposed file name is built from the cached serial number; a cancelled dialog returns an
  // empty name and nothing runs.
  const QString file = PickFile(true, ArgoSetupConfigFile::RatioDefaultFileName(FCache.SerialNumber));
  if (file.isEmpty()) return;
  FSequence.Run(
      FDevice, false, [&](ArgoSetupSession::Done done) { FSetupSession->Save(file, std::move(done)); },
      [this](const ArgoSetupSession::TOutcome& outcome) {
        if (outcome.ran) FCache = outcome.config;
        if (!outcome.message.isEmpty()) Report(outcome.message);
      });
}

void TVererodurDeviceSetupDlg::btnLoadClick() {
  if (FBusy || FSequence.Running() || FPageWork || !FSetupSession) return;
  // The live display pauses while the file dialog is open and starts again if no file was picked.
  tiAnzeige->stop();
  const QString file = PickFile(false, ArgoSetupConfigFile::RatioLoadPattern());
  if (file.isEmpty()) {
    tiAnzeige->start();
    return;
  }
  FSequence.Run(
      FDevice, true, [&](ArgoSetupSession::Done done) { FSetupSession->Load(file, std::move(done)); },
      [this](const ArgoSetupSession::TOutcome& outcome) {
        if (outcome.ran) FCache = outcome.config;
        if (FClosing) return;
        // A file that was not loaded wrote nothing, so only its message is shown and the live
        // display resumes.
        if (!outcome.fileLoaded) {
          // Nothing was written.
          if (!outcome.message.isEmpty()) Report(outcome.message);
          tiAnzeige->start();
          return;
        }
        const QString missed = ArgoSetupSession::NotReached(outcome, {});
        if (!missed.isEmpty()) ReportNotWritten(missed);
        // The reload fill: the device's new values, the file's address (written
        // by OK); the values at opening stay those Cancel restores.
        FFileAddress = outcome.loadedAddress;
        // The reload runs as a busy refill started by FormShowTimer; the live timer is not
        // restarted here.
        FReloadPending = true;
        FBusy = true;
        SetInputEnabled(false);
        FormShowTimer->start();
      });
}

// --- Closing -------------------------------------------------------------------------------

void TVererodurDeviceSetupDlg::StopTimers() {
  // Every pending action is dropped: the delayed tag write, jog repeats, the live read, the form
  // and refresh timers, a queued reload and the display page's unwritten rows.
  ParamChangeTimer->Discard();
  tiChange->stop();
  tiAnzeige->stop();
  FormShowTimer->stop();
  FRefreshTimer->stop();
  FReloadPending = false;
  DisplayPage->DiscardPendingWrite();
}

void TVererodurDeviceSetupDlg::btnOKClick() {
  // OK is refused while anything runs or a delayed write still waits, and before the first fill.
  if (FBusy || FSequence.Running() || FPageWork || ParamChangeTimer->isActive() || !FLoaded) return;
  // The display page's pending rows are written before the dialog closes.
  if (DisplayPage->WritePending()) DisplayPage->FlushPendingWrite();
  // When the display page is still busy after the flush, OK is remembered and replayed by
  // PageWorkFinished.
  if (DisplayPage->Busy() || FPageWork) {
    FOkAfterPageWork = true;
    return;
  }
  // FClosing is set before the address write so its finish makes no control updates; a missed
  // write clears it and leaves the dialog open.
  FClosing = true;
  // The bus address is written only when the user changed it.
  const int address = Planner::ParseAddress(seAddress->text()).value_or(FLoadedAddress);
  RunWrites(ArgoSetupSelectionWrites::Address(address, FLoadedAddress), [this](bool reached) {
    if (reached) {
      accept();
    } else {
      FClosing = false;
    }
  });
}

void TVererodurDeviceSetupDlg::btnCancelClick() {
  // Cancel waits out the dialog's own sequences, but it may interrupt page work.
  if (FSequence.Running() && !FPageWork) return;
  StopTimers();
  CalibrationPage->CancelRunning();
  // With no session or nothing loaded there is nothing to restore, so the dialog closes at once.
  if (!FSetupSession || !FLoaded) {
    reject();
    return;
  }
  FClosing = true;
  if (FPageWork) {
    // The page's job ends by itself; its report comes to a closing dialog.
    FPageWork = false;
    EndSequence({});
  }
  // Restore writes the values held at opening back over the current cache. Its callbacks reject
  // the dialog when it is done, report the names that missed, and handle a stop by the user.
  FSequence.Restore(
      FDevice, *FSetupSession, FConfigAtOpen, FCache,
      OtherText(QStringLiteral("Settings"), QStringLiteral("Settings")), [this] { reject(); },
      [this](const QString& names) { ReportNotWritten(names); },
      [this] {
        // Stopped by the user: the dialog stays open on what the device holds.
        FClosing = false;
        // The controls are filled again from the device, and the address edit shows the cached
        // address.
        OpeningFill(true);
        seAddress->setValue(FCache.RS485Addr);
      });
}

void TVererodurDeviceSetupDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Esc cancels without leaving the edited control: a pending change is
    // dropped, not written.
    StopTimers();
    btnCancelClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TVererodurDeviceSetupDlg::CloseLost() {
  // The device is gone: nothing is restored.
  FClosing = true;
  done(QDialog::Rejected);
}

void TVererodurDeviceSetupDlg::done(int result) {
  // Every way of closing ends here. Timers, the calibration reading and any running sequence are
  // stopped, and FBusy and FClosing are set so late callbacks and timer ticks do nothing.
  StopTimers();
  CalibrationPage->CancelRunning();
  FOkAfterPageWork = false;
  if (FSequence.Running()) {
    FPageWork = false;
    EndSequence({});
  }
  FBusy = true;
  FClosing = true;
  // FIdleId 0 means no idle hook is attached.
  if (FIdleId != 0) {
    IdleHook::Instance().Detach(FIdleId);
    FIdleId = 0;
  }
  // The jog images are drawn at rest, and the jog state starts over.
  for (TJogImage* image : JogImages()) image->SetState(0);
  FJog = RatioDisplayJog{};
  QDialog::done(result);
}

// --- Live display ---------------------------------------------------------------------------

void TVererodurDeviceSetupDlg::tiAnzeigeTimer() {
  // FLiveInFlight keeps to one live read at a time; hidden, busy or closing dialogs skip the tick.
  if (FBusy || FClosing || FSequence.Running() || FLiveInFlight || !isVisible()) return;
  // A device snapshot that shows the connection lost closes the dialog without restoring.
  if (FDevice && !FDevice->Snapshot().Connected) {
    CloseLost();
    return;
  }
  if (!FSetupSession) return;
  // The readings live in a shared object, so both the job and its callback hold them after this
  // method returns.
  struct Live {
    // kArgoNoTemperature stands for a value that was not read; ShowLive then keeps the old text.
    float single = kArgoNoTemperature;
    float quotient = kArgoNoTemperature;
  };
  auto live = std::make_shared<Live>();
  FLiveInFlight = true;
  const QPointer<TVererodurDeviceSetupDlg> self(this);
  FSetupSession->Post(
      [live](TpyreonArgo& d, ArgoSetupSession::TOutcome&) {
        live->single = d.ReadSingleTemperature();
        // The quotient is read only when the device is still connected after the first read.
        if (d.Connected()) live->quotient = d.ReadQuotientTemperature();
      },
      [self, live](const ArgoSetupSession::TOutcome& outcome) {
        if (!self) return;
        self->FLiveInFlight = false;
        if (self->FClosing || !self->isVisible()) return;
        // A job that ran but found the device gone closes the dialog.
        if (outcome.ran && !outcome.connected) {
          self->CloseLost();
          return;
        }
        ++self->FLiveCount;
        self->ShowLive(live->single, live->quotient);
      });
}

void TVererodurDeviceSetupDlg::ShowLive(float single, float quotient) {
  const auto text = [this](float celsius, QLabel* current) {
    // A failed read leaves the last text.
    if (celsius == kArgoNoTemperature || !std::isfinite(celsius)) return current->text();
    // The value is converted to the dialog's unit and shown with one decimal; for example, 25 in
    // Celsius with Fahrenheit set gives "77.0".
    return QString::number(SentinelUtils::CelsiusToUnit(FFahrenheit, celsius), 'f', 1);
  };
  const QString one = text(single, p1Ctemp);
  const QString two = text(quotient, p2Ctemp);
  // The single and quotient values go to both pairs of labels and to the calibration page.
  for (QLabel* panel : {p1Ctemp, p1Ctemp2}) panel->setText(one);
  for (QLabel* panel : {p2Ctemp, p2Ctemp2}) panel->setText(two);
  CalibrationPage->SetLiveTexts(one, two);
  // The process source panel repeats the label and the current combo text on each refresh.
  pnlProcessSource->setText(lblProcessSource->text() + QStringLiteral(" ") + cbProcessSource->currentText());
  for (std::size_t o = 0; o < 2; ++o) {
    // A function index above 0 shows INPUT; index 0 or no selection shows OUTPUT.
    lblDALInOut[o]->setText(cbDfunction[o]->currentIndex() > 0 ? OtherTextOrKey(QStringLiteral("INPUT"))
                                                               : OtherTextOrKey(QStringLiteral("OUTPUT")));
  }
}

// --- Jog images -------------------------------------------------------------------------------

int TVererodurDeviceSetupDlg::JogIndex(TJogImage* image) const {
  // An image's position in JogImages is its jog index and picks its tag from kJogTags (index 0
  // gives tag 1, index 4 gives tag 21); an unknown image gives -1.
  const auto images = JogImages();
  for (std::size_t i = 0; i < images.size(); ++i)
    if (images[i] == image) return static_cast<int>(i);
  return -1;
}

void TVererodurDeviceSetupDlg::JogPressed(TJogImage* image, QPoint pos) {
  const int index = JogIndex(image);
  if (index < 0 || FBusy || FClosing || !FLoaded) return;
  // The press hands the vertical position, the image height and the clock time to the jog state.
  FJog.MouseDown(index, pos.y(), image->height(), FJogClock.elapsed());
}

void TVererodurDeviceSetupDlg::JogMoved(TJogImage* image, QPoint pos) {
  const int index = JogIndex(image);
  if (index < 0 || FBusy || FClosing || !FLoaded) return;
  // The state returned for the move is drawn on the image; the change timer runs while some image
  // is active and stops when none is.
  image->SetState(FJog.MouseMove(index, pos.y(), image->height()));
  if (FJog.ActiveImage() >= 0) {
    if (!tiChange->isActive()) tiChange->start();
  } else {
    tiChange->stop();
  }
}

void TVererodurDeviceSetupDlg::JogReleased(TJogImage* image, QPoint pos) {
  const int index = JogIndex(image);
  // A release is handled even while busy, so the images always return to rest; only the write
  // waits for a loaded, idle dialog.
  if (index < 0) return;
  for (TJogImage* i : JogImages()) i->SetState(0);
  const auto edits = JogEdits();
  const std::optional<double> shown =
      Planner::ParseFloatTolerant(edits[static_cast<std::size_t>(index)]->text());
  // Unreadable text in the jog's edit falls back to the cached value of its tag.
  const double value = shown.value_or(CachedShown(kJogTags[static_cast<std::size_t>(index)]));
  const std::optional<double> stepped =
      FJog.MouseUp(index, pos.y(), image->height(), FJogClock.elapsed(), value);
  if (FJog.ActiveImage() < 0) tiChange->stop();
  if (stepped && !FBusy && !FClosing && FLoaded) JogWrite(index, *stepped);
}

void TVererodurDeviceSetupDlg::tiChangeTimer() {
  // Each tick steps the active jog image by one write.
  if (FBusy || FClosing || !FLoaded) return;
  const int active = FJog.ActiveImage();
  if (active < 0) {
    tiChange->stop();
    return;
  }
  // One write at a time: a tick that finds the last write still on its
  // way waits for the next one.
  if (FSequence.JobsInFlight() > 0 || FSequence.Running() || FPageWork) return;
  const auto index = static_cast<std::size_t>(active);
  // A zero step writes nothing, but the timer keeps running.
  if (FJog.StepOf(active) == 0) return;
  const std::optional<double> shown = Planner::ParseFloatTolerant(JogEdits()[index]->text());
  const double value = shown.value_or(CachedShown(kJogTags[index]));
  const std::optional<RatioDisplayJog::TTick> tick = FJog.Tick(value);
  // No tick from the jog state ends the repeat.
  if (!tick) {
    tiChange->stop();
    return;
  }
  JogWrite(tick->image, tick->value);
}

void TVererodurDeviceSetupDlg::JogWrite(int image, double value) {
  const auto index = static_cast<std::size_t>(image);
  const int tag = kJogTags[index];
  // The edit shows the value with the range's decimals, for example 0.5 with 2 decimals as "0.50".
  // The guard keeps that text from starting a delayed write.
  const RatioDisplayJog::TValueRange& range = RatioDisplayJog::ValueRange(image);
  {
    LoadingGuard guard(FLoading);
    JogEdits()[index]->setText(QString::number(value, 'f', range.decimals));
  }
  // Only the unit is filled in; the other TEdits fields keep their defaults.
  Planner::TEdits edits;
  edits.fahrenheit = FFahrenheit;
  RunWrites(FPlanner.Plan(tag, value, edits, FCache), {}, tag);
}
