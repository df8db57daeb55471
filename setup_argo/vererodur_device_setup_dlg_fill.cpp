// The read side of the ratio setup dialog: opening, the fill of the controls
// from the snapshot of the driver's cache, and the idle refresh.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "drivers/argo/pyreon_argo.h"
#include "drivers/sentinel_utils.h"
#include "measurement/argo_family.h"
#include "setup_argo/argo_setup_post_processing.h"
#include "setup_argo/jog_image.h"
#include "setup_argo/shown_unit.h"
#include "setup_argo/vererodur_calibration_page.h"
#include "setup_argo/vererodur_device_setup_dlg.h"
#include "setup_argo/vererodur_display_page.h"
#include "setup_common/setup_form_builder.h"
#include "setup_common/setup_post_processing_group.h"
#include "ui/d_spin_edit.h"
#include "ui/idle_hook.h"
#include "ui/loading_guard.h"
#include "ui/radio_group.h"

using Planner = RatioSetupParamPlanner;
using PP = ArgoSetupPostProcessing;

namespace {

QString Fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

}  // namespace

void TVererodurDeviceSetupDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Each showing starts busy and unloaded, with no leftover not-written tags, reload flag or
// cleared-hold mark from an earlier opening. Input stays disabled until the deferred fill that
// FormShowTimer starts.
void TVererodurDeviceSetupDlg::FormShow() {
  FBusy = true;
  FClosing = false;
  FLoaded = false;
  FReloadPending = false;
  FRefreshCount = 0;
  FLiveCount = 0;
  FNotWritten.clear();
  FOkAfterPageWork = false;
  FClearingAdvHold = false;
  // Stops the timers left from an earlier opening before the new fill starts them again.
  StopTimers();
  btnOK->setEnabled(true);
  // The calibration page is offered only to the service.
  TSetupFormBuilder::OfferPage(VereRodurDeviceSetup_PageControl, kPageKali, FServiceMode);
  SetInputEnabled(false);
  FormShowTimer->start();
}

// The timer is one-shot in effect: it stops on its first tick. The reload flag is taken and
// cleared before the read, so a later showing does not reuse it. Without a session the fill runs
// at once from the cache as it stands. Otherwise the driver cache is read first, counted as a job
// of FSequence while it runs.
void TVererodurDeviceSetupDlg::FormShowTimerTimer() {
  FormShowTimer->stop();
  const bool reload = FReloadPending;
  FReloadPending = false;
  if (!FSetupSession) {
    OpeningFill(reload);
    return;
  }
  FSequence.JobStarted();
  FSetupSession->ReadCache([this, reload](const ArgoSetupSession::TOutcome& outcome) {
    FSequence.JobDone();
    // A dialog hidden while the read ran is not filled. Only a read that ran replaces FCache; a
    // failed read fills from the cache as it was.
    if (!isVisible()) return;
    if (outcome.ran) FCache = outcome.config;
    OpeningFill(reload);
  });
}

void TVererodurDeviceSetupDlg::OpeningFill(bool reload, bool factory) {
  // A new jog state, so no drag from before the fill carries over.
  FJog = RatioDisplayJog{};
  // After a file load Cancel still restores the values from before it; the
  // factory values read back become the values Cancel restores.
  if (!reload) FConfigAtOpen = FCache;
  // The edit is about to show the cached average time, so that becomes the value shown last.
  FPrevAvgTimeShown = FCache.AverageTime;
  {
    LoadingGuard guard(FLoading);
    SetItemTexts();
    FFahrenheit = FCache.TempUnitFahrenheit;
    PlaceUnitLabels();
    FClosing = false;
    LoadFromConfig();
    // Clearing both keep flags lets DeviceToControls refill the output mode and the
    // post-processing mode. FBusy must be false here, because DeviceToControls returns at once
    // while busy.
    FKeepPostProcMode = false;
    FKeepOutputMode = false;
    FBusy = false;
    DeviceToControls();
    // After a file load the address edit shows the file's address, not the device's.
    if (reload) seAddress->setValue(FFileAddress);
    for (TJogImage* image : JogImages()) image->SetState(0);
    CalibrationPage->SetFirmware(FCache.FWrev);
    CalibrationPage->SetFahrenheit(FFahrenheit);
    CalibrationPage->SetCache(FCache);
  }
  // Only a plain opening returns to the first page; a reload or a factory read keeps the page the
  // user is on.
  if (!reload && !factory) SetActivePage(kPageOutput);
  // The pages' contents changed: the form keeps its size where they fit.
  resize(QSize(kClientWidth, kClientHeight).expandedTo(minimumSizeHint()));
  FLoaded = true;
  FBusy = false;
  SetInputEnabled(true);
  // The idle handler is attached once per dialog; a nonzero FIdleId means it is already attached,
  // so repeated fills add no second handler.
  if (FIdleId == 0) FIdleId = IdleHook::Instance().Attach([this] { AppIdle(); });
  // The refresh is not due at once, so AppIdle does not refresh right after the fill.
  FRefreshDue = false;
  FRefreshTimer->start();
  tiAnzeige->start();
}

// Refills each list in the current language and keeps its selected index where that still exists.
// For example, index 4 in a list of three items becomes -1, which is no choice.
void TVererodurDeviceSetupDlg::SetItemTexts() {
  const auto set = [](QComboBox* combo, const QStringList& items) {
    const int index = combo->currentIndex();
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(index < combo->count() ? index : -1);
  };
  set(cbPostProcMode, TSetupPostProcessingGroup::ModeTexts(
                          [this](const QString& key, const QString& text) { return OtherText(key, text); }));
  QStringList sources;
  for (const char* key : {"TQuot", "Tsingle", "Tau", "TBox", "TProcess"})
    sources << OtherTextOrKey(QString::fromLatin1(key));
  QStringList functions;
  for (const char* key : {"Dx_DigAL", "Dx_Valid_lo", "Dx_Valid_hi", "Dx_Hold_LoHi", "Dx_Hold_HiLo"})
    functions << OtherTextOrKey(QString::fromLatin1(key));
  for (std::size_t o = 0; o < 2; ++o) {
    set(cbDsource[o], sources);
    set(cbDfunction[o], functions);
    rgDnormally[o]->SetItems(
        {OtherTextOrKey(QStringLiteral("Open")), OtherTextOrKey(QStringLiteral("Close"))});
  }
  DisplayPage->FillSourceItems();
  rgTempUnit->SetItems(
      {OtherTextOrKey(QStringLiteral("UnitCelsius")), OtherTextOrKey(QStringLiteral("UnitFahrenheit"))});
}

// Process source item 2 is attenuation. Its values are percentages, not temperatures.
bool TVererodurDeviceSetupDlg::PercentUnits() const { return cbProcessSource->currentIndex() == 2; }

// The panel lock exists only from firmware 1011. For example, firmware 1010 shows the button
// disabled and up, even with PanelLock set.
void TVererodurDeviceSetupDlg::ShowPanelLock() {
  const bool available = FCache.FWrev >= 1011;
  const bool down = available && FCache.PanelLock;
  sbtnPanelLock->setEnabled(available);
  sbtnPanelLock->setChecked(down);
  sbtnPanelLock->setText(down ? OtherTextOrKey(QStringLiteral("Locked"))
                              : OtherTextOrKey(QStringLiteral("Unlocked")));
}

// Fills under busy with both keep flags set, then clears them again. FChooseAveragingMode lets the
// next PostProcModeFromConfig choose between averaging and off once.
void TVererodurDeviceSetupDlg::LoadFromConfig() {
  LoadingGuard guard(FLoading);
  const TArgoConfig& c = FCache;
  FBusy = true;
  FClosing = false;
  FKeepOutputMode = true;
  FKeepPostProcMode = true;
  FChooseAveragingMode = true;
  stFirmware->setText(QString::number(c.FWrev));
  stSerial->setText(QString::number(c.SerialNumber));
  cbSmartAveraging->setChecked(c.AverageMode);
  FFahrenheit = c.TempUnitFahrenheit;
  // The process source decides the slots and the percent units below.
  SetComboItem(cbProcessSource, c.ProcessSource);
  for (std::size_t o = 0; o < 2; ++o) {
    // AlarmSource is stored counting from 1, so a stored 1 selects the first item.
    SetComboItem(cbDsource[o], int(c.AlarmSource[o]) - 1);
    // A stored value above 1 leaves the group without a choice.
    rgDnormally[o]->SetItemIndex(c.AlarmNormallyOpen[o] <= 1 ? c.AlarmNormallyOpen[o] : -1);
    SetComboItem(cbDfunction[o], c.DALFunction[o]);
  }
  SetAlarmRanges();
  ShowPanelLock();
  seAddress->setValue(c.RS485Addr);
  // Read back from the spin box, so FLoadedAddress holds the value the box accepted within its
  // range.
  FLoadedAddress = seAddress->value();
  rgTempUnit->SetItemIndex(FFahrenheit ? 1 : 0);
  // Threshold, hysteresis and smart threshold change units with the process source, so they are
  // shown after it.
  for (int tag : {12, 13, 22}) ReloadTag(tag);
  FBusy = false;
  FKeepOutputMode = false;
  FKeepPostProcMode = false;
  FClosing = false;
  LoadDisplayPage();
}

void TVererodurDeviceSetupDlg::LoadDisplayPage() { DisplayPage->LoadDisplayPage(FCache); }

// The value a Tag's control shows, derived from the cache. Temperatures go through ToUnit,
// differences through DeltaToUnit, which adds no offset. Under attenuation the percent values stay
// as stored. A tag without a case gives 0.
double TVererodurDeviceSetupDlg::CachedShown(int tag) const {
  const TArgoConfig& c = FCache;
  const bool f = FFahrenheit;
  const bool percent = PercentUnits();
  switch (tag) {
    case 1:
      return c.Epsilon;
    case 2:
      return c.Slope;
    case 19:
      return c.Epsilon2;
    case 20:
      return c.Slope2;
    case 21:
      return c.LimTau;
    case 7:
    case 8: {
      // Tags 7 and 8 are outputs 0 and 1. The AlarmValues slot depends on the alarm source item
      // and the process source; with no slot the edit shows 0.
      const std::size_t o = static_cast<std::size_t>(tag - 7);
      const int item = cbDsource[o]->currentIndex();
      const std::optional<int> slot = Planner::AlarmSlot(item, cbProcessSource->currentIndex());
      if (!slot) return 0.0;
      return Planner::AlarmShown(c.AlarmValues[o][*slot],
                                 Planner::PercentSource(item, cbProcessSource->currentIndex()), f);
    }
    case 10:
      return c.AverageTime;
    case 11:
      // One edit serves both holds: the peak time if above zero, else the valley time, else 0.
      return c.PeakHoldTime > 0 ? c.PeakHoldTime : (c.ValleyHoldTime > 0 ? c.ValleyHoldTime : 0.0f);
    case 12:
      return percent ? c.AdvancedHoldThreshold : ToUnit(f, c.AdvancedHoldThreshold);
    case 13:
      return percent ? c.AdvancedHoldHysteresis : DeltaToUnit(f, c.AdvancedHoldHysteresis);
    case 22:
      return percent ? c.SmartThreshold : DeltaToUnit(f, c.SmartThreshold);
    default:
      return 0.0;
  }
}

// Maps a Tag to its control. Tags 23..30 are found by object name on the display page, so a
// missing child gives nullptr, as does an unknown tag.
QWidget* TVererodurDeviceSetupDlg::ControlForTag(int tag) const {
  switch (tag) {
    case 1:
      return eEpsilon;
    case 2:
      return eSlope;
    case 5:
      return cbProcessSource;
    case 7:
    case 8:
      return seDAlarm[static_cast<std::size_t>(tag - 7)];
    case 10:
      return seAvgTime;
    case 11:
      return seHoldTime;
    case 12:
      return seTreshold;
    case 13:
      return seHysterese;
    case 14:
    case 15:
      return rgDnormally[static_cast<std::size_t>(tag - 14)];
    case 16:
      return rgTempUnit;
    case 19:
      return eGain1C;
    case 20:
      return eGain2C;
    case 21:
      return eAttMax;
    case 22:
      return seSmartThreshold;
    case 31:
      return seAddress;
    case 23:
      return DisplayPage->findChild<QWidget*>(QStringLiteral("cbVisualAlSource"));
    case 24:
      return DisplayPage->findChild<QWidget*>(QStringLiteral("cbDisplayMainSource"));
    case 25:
      return DisplayPage->findChild<QWidget*>(QStringLiteral("rbBacklightAlarmMode"));
    case 26:
      return DisplayPage->findChild<QWidget*>(QStringLiteral("dseValueBlue"));
    case 27:
      return DisplayPage->findChild<QWidget*>(QStringLiteral("dseValueRed"));
    case 28:
      return DisplayPage->findChild<QWidget*>(QStringLiteral("dseThresholdALhysteresis"));
    case 29:
      return DisplayPage->findChild<QWidget*>(QStringLiteral("rgNoNcBlue"));
    case 30:
      return DisplayPage->findChild<QWidget*>(QStringLiteral("rgNoNcRed"));
    default:
      return nullptr;
  }
}

void TVererodurDeviceSetupDlg::ReloadTag(int tag) {
  // A change the user made and that is still on its way, or that the
  // device did not take, stays in its control.
  if (FNotWritten.count(tag) > 0) return;
  if (ParamChangeTimer->Pending(tag)) return;
  LoadingGuard guard(FLoading);
  // Tags 23..30 are not shown one by one. The whole display page reloads, unless the page has a
  // write of its own pending.
  if (tag >= 23 && tag <= 30) {
    // The display page shows its controls from the cache.
    if (!DisplayPage->WritePending()) LoadDisplayPage();
    return;
  }
  QWidget* control = ControlForTag(tag);
  // (A spin edit is a line edit too.)
  if (auto* spin = qobject_cast<TDSpinEdit*>(control)) {
    spin->SetValue(CachedShown(tag));
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    // Tag 21 shows one decimal, the other edits three; for example 0.95 becomes "0.950". The text
    // is set only when it differs, so an unchanged value leaves the edit untouched.
    const QString text = Fixed(CachedShown(tag), tag == 21 ? 1 : 3);
    if (edit->text() != text) edit->setText(text);
  } else if (tag == 5) {
    SetComboItem(cbProcessSource, FCache.ProcessSource);
  } else if (tag == 14 || tag == 15) {
    const std::uint8_t v = FCache.AlarmNormallyOpen[static_cast<std::size_t>(tag - 14)];
    rgDnormally[static_cast<std::size_t>(tag - 14)]->SetItemIndex(v <= 1 ? v : -1);
  } else if (tag == 16) {
    rgTempUnit->SetItemIndex(FCache.TempUnitFahrenheit ? 1 : 0);
  } else if (tag == 31) {
    seAddress->setValue(FCache.RS485Addr);
  }
}

// Limits come from the planner in stored units. A percent source keeps them as they are; a
// temperature source converts them to the shown unit. Either way the edit shows one decimal.
void TVererodurDeviceSetupDlg::SetAlarmLimits(int output) {
  const auto o = static_cast<std::size_t>(output);
  const int item = cbDsource[o]->currentIndex();
  const int process = cbProcessSource->currentIndex();
  const std::optional<Planner::TLimits> limits = Planner::AlarmLimits(item, process, FCache);
  // A list without a choice leaves the limits as they are.
  if (!limits) return;
  const bool percent = Planner::PercentSource(item, process);
  seDAlarm[o]->SetMinValue(percent ? limits->min : ToUnit(FFahrenheit, static_cast<float>(limits->min)));
  seDAlarm[o]->SetMaxValue(percent ? limits->max : ToUnit(FFahrenheit, static_cast<float>(limits->max)));
  seDAlarm[o]->SetDecimal(1);
}

// FRangesFahrenheit remembers the unit the ranges were built for. DeviceToControls rebuilds them
// when the device's unit differs from it.
void TVererodurDeviceSetupDlg::SetAlarmRanges() {
  SetAlarmLimits(0);
  SetAlarmLimits(1);
  FRangesFahrenheit = FFahrenheit;
}

void TVererodurDeviceSetupDlg::ShowAlarmOutput(int output) {
  LoadingGuard guard(FLoading);
  // The new limits are set before the cached value is shown in the edit.
  SetAlarmLimits(output);
  ReloadTag(7 + output);
}

// For example, a value of 1200 steps by 1.0, a temperature of 500 in °F by 0.2, and a percent
// value in °F by 0.1.
void TVererodurDeviceSetupDlg::SetAlarmIncrement(int output) {
  const auto o = static_cast<std::size_t>(output);
  const double value = seDAlarm[o]->Value();
  const int item = cbDsource[o]->currentIndex();
  const bool percent = Planner::PercentSource(item, cbProcessSource->currentIndex());
  double increment = 0.1;
  if (value >= 1000)
    increment = 1.0;
  else if (!percent && FFahrenheit)
    increment = 0.2;
  seDAlarm[o]->SetIncrement(increment);
}

// Skipped while busy or closing. A change of the device's unit first rebuilds the ranges, unit
// labels, unit-dependent values and the calibration page's unit. Only then are the other values
// shown in the new unit.
void TVererodurDeviceSetupDlg::DeviceToControls() {
  if (FBusy || FClosing) return;
  LoadingGuard guard(FLoading);
  const TArgoConfig& c = FCache;
  FFahrenheit = c.TempUnitFahrenheit;
  if (FFahrenheit != FRangesFahrenheit) {
    SetAlarmRanges();
    PlaceUnitLabels();
    for (int tag : {12, 13, 22}) ReloadTag(tag);
    CalibrationPage->SetFahrenheit(FFahrenheit);
    if (ActivePage() == kPageDisplay) LoadDisplayPage();
  }
  // The callback runs on every refresh, whether or not the unit changed.
  if (FOnSettingsChanged) FOnSettingsChanged(this, FFahrenheit);
  for (int tag : {1, 2, 21, 10}) ReloadTag(tag);
  if (!FKeepPostProcMode) PostProcModeFromConfig();
  ReloadTag(11);
  if (!FKeepOutputMode) {
    // The output mode comes from the fourth alarm-mode entry. A value above 3 leaves the combo
    // without a choice.
    const std::uint8_t mode = c.AlarmMode[3].OutMode;
    SetComboItem(cbOutputMode4, mode <= 3 ? mode : -1);
    stOutputRemark->setText(QStringLiteral("OUT-mV/mA"));
  }
  ShowAlarmOutput(0);
  ShowAlarmOutput(1);
  // The increments rest, like the output mode, while that combo is held.
  if (!FKeepOutputMode) {
    SetAlarmIncrement(0);
    SetAlarmIncrement(1);
  }
  rgTempUnit->SetItemIndex(FFahrenheit ? 1 : 0);
  ReloadTag(19);
  ReloadTag(20);
  // The cursor returns to the arrow only when no sequence is running.
  if (!FSequence.Running()) setCursor(Qt::ArrowCursor);
  UpdateEnabledStates();
}

void TVererodurDeviceSetupDlg::PostProcModeFromConfig() {
  LoadingGuard guard(FLoading);
  const TArgoConfig& c = FCache;
  // Under attenuation every item from AdvPeakHold on is removed. SetItemTexts restores them at the
  // next fill.
  if (c.ProcessSource == 2) {
    ClearAdvancedHoldUnderAttenuation();
    while (cbPostProcMode->count() > PP::AdvPeakHold) cbPostProcMode->removeItem(cbPostProcMode->count() - 1);
  }
  int item = cbPostProcMode->currentIndex();
  // The order of choice: advanced hold modes 1 and 2 first, then any other nonzero advanced mode
  // as Off, then peak hold, then valley hold. Only when averaging may be chosen does the average
  // time decide between averaging and off; otherwise the current item stays. For example, all
  // holds zero with AverageTime 2.5 gives Averaging once.
  if (c.AdvancedHoldMode == 1) {
    item = PP::AdvPeakHold;
  } else if (c.AdvancedHoldMode == 2) {
    item = PP::AdvValleyHold;
  } else if (c.AdvancedHoldMode != 0) {
    item = PP::Off;
  } else if (c.PeakHoldTime > 0) {
    item = PP::PeakHold;
  } else if (c.ValleyHoldTime > 0) {
    item = PP::ValleyHold;
  } else if (FChooseAveragingMode) {
    item = c.AverageTime <= 0 ? PP::Off : PP::Averaging;
    FChooseAveragingMode = false;
  }
  SetComboItem(cbPostProcMode, item);
}

void TVererodurDeviceSetupDlg::ClearAdvancedHoldUnderAttenuation() {
  const std::uint8_t mode = FCache.AdvancedHoldMode;
  // Only a stored mode of 1 or 2 is cleared, at most once per opening, and only with a session.
  if ((mode != 1 && mode != 2) || FClearingAdvHold || !FSetupSession) return;
  // Attenuation has no advanced hold: the stored mode is cleared once, and
  // the values at opening hold it cleared, so Cancel does not bring back a
  // mode the process source cannot have.
  FClearingAdvHold = true;
  FConfigAtOpen.AdvancedHoldMode = 0;
  // Once the write ends, the mode and enabled states are refilled, unless the dialog is busy or
  // closing by then.
  RunWrites({ArgoSetupWrite::Of(ArgoSetupWrite::AdvancedHoldMode, 0.0f)}, [this](bool) {
    if (FBusy || FClosing) return;
    PostProcModeFromConfig();
    UpdateEnabledStates();
  });
}

// Items 1..5 use the average time, 2..3 a hold time, and 4..5 threshold and hysteresis. The smart
// threshold needs its box both checked and enabled, so it follows the averaging items. An output's
// alarm controls are enabled only for function item 0.
void TVererodurDeviceSetupDlg::UpdateEnabledStates() {
  const int m = cbPostProcMode->currentIndex();
  lblEmissivity->setEnabled(eEpsilon->isEnabled());
  const bool avg = m >= 1 && m <= 5;
  const bool hold = m == 2 || m == 3;
  const bool adv = m == 4 || m == 5;
  seAvgTime->setEnabled(avg);
  lblAvgTime->setEnabled(avg);
  cbSmartAveraging->setEnabled(avg);
  seHoldTime->setEnabled(hold);
  lblHoldTime->setEnabled(hold);
  for (QWidget* w : std::initializer_list<QWidget*>{seTreshold, lblThreshold, seHysterese, lblHysterese})
    w->setEnabled(adv);
  const bool smart = cbSmartAveraging->isChecked() && cbSmartAveraging->isEnabled();
  lblSmartThreshold->setEnabled(smart);
  seSmartThreshold->setEnabled(smart);
  for (std::size_t o = 0; o < 2; ++o) {
    const bool alarm = cbDfunction[o]->currentIndex() == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{lblSourceD[o], cbDsource[o], lblValueD[o], seDAlarm[o],
                                                      rgDnormally[o]})
      w->setEnabled(alarm);
  }
  // Unit labels copy their partner's enabled state, so they are placed after the states are set.
  PlaceUnitLabels();
}

void TVererodurDeviceSetupDlg::PlaceUnitLabels() {
  const QString unit = FFahrenheit ? OtherText(QStringLiteral("UnitFahrenheit"), QStringLiteral("°F"))
                                   : OtherText(QStringLiteral("UnitCelsius"), QStringLiteral("°C"));
  // "%s" in the translated text becomes the unit, giving for example " [°C]:".
  const QString text =
      QStringLiteral(" ") + OtherText(QStringLiteral("TempLabelString"), QStringLiteral("[%s]:"))
                                .replace(QStringLiteral("%s"), unit);
  const QString percent = QStringLiteral("[%]");
  const int process = cbProcessSource->currentIndex();
  const struct {
    QLabel* unit;
    QWidget* partner;
    bool percent;
  } pairs[] = {
      {TempLbl0, lblValueD[0], Planner::PercentSource(cbDsource[0]->currentIndex(), process)},
      {TempLbl1, lblValueD[1], Planner::PercentSource(cbDsource[1]->currentIndex(), process)},
      {TempLbl4, lblThreshold, process == 2},
      {TempLbl5, lblHysterese, process == 2},
      {TempLbl11, lblSmartThreshold, process == 2},
  };
  for (const auto& p : pairs) {
    p.unit->setText(p.percent ? percent : text);
    p.unit->setEnabled(p.partner->isEnabled());
  }
  // These hidden labels still get the temperature text.
  for (QLabel* unit : {TempLbl7, TempLbl8, TempLbl9, TempLbl10}) unit->setText(text);
}

// Refreshes only when due, loaded, visible and idle: no sequence, page work, pending write or job
// in flight. Without a device the connection check is skipped; with one, a disconnected device is
// not refreshed.
void TVererodurDeviceSetupDlg::AppIdle() {
  if (!FRefreshDue || FBusy || FClosing || !FLoaded || !isVisible() || FSequence.Running() || FPageWork)
    return;
  // A change on its way is written before the controls follow the device again.
  if (WritePending() || FSequence.JobsInFlight() > 0) return;
  if (FDevice && !FDevice->Snapshot().Connected) return;
  FRefreshDue = false;
  RefreshTick();
}

// FSequence reads the cache for FCache. The callback counts the refresh and refills the controls,
// unless the dialog is busy, closing or hidden by then.
void TVererodurDeviceSetupDlg::RefreshTick() {
  const auto show = [this] {
    if (FBusy || FClosing || !isVisible()) return;
    ++FRefreshCount;
    DeviceToControls();
  };
  FSequence.ReadCache(FSetupSession.get(), FCache, show);
}
