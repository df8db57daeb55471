/*
 * A Qt dialog that edits a Briov2 device's configuration, extended and calibration images through
 * named controls on tab pages. SetImages stores the images and derives the device caps. Showing
 * refills the lists and calls Decode, which turns the session's images into control values, loads
 * them and derives visibility and layout from TBriov2SetupRules. Leaving a control runs eAvgExit,
 * which applies the IN/OUT coupling and encodes the controls back into the session images. Exits
 * from lists and check boxes also decode again. OK and saving first let the change timer's pending
 * rules run. The flags loading_, exiting_ and pageByCode_ are set through LoadingGuard around
 * changes made by code.
 */
#include "setup_brio/briov2_device_setup_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "setup_brio/brio_in_mode_delegate.h"
#include "setup_brio/brio_second_gen_steps.h"
#include "setup_brio/brio_second_gen_texts.h"
#include "setup_brio/brio_setup_widgets.h"
#include "setup_brio/briov2_config_file.h"
#include "setup_brio/briov2_factory_data.h"
#include "setup_common/setup_change_timer.h"
#include "ui/caption_panel.h"
#include "ui/d_spin_edit.h"
#include "ui/event_adapters.h"
#include "ui/form_registry.h"
#include "ui/lng_ini_supp.h"
#include "ui/opt_string_grid.h"
#include "ui/radio_group.h"

namespace {

using W = BrioSetupWidgets;
using Rules = TBriov2SetupRules;

// The lists of this model, refilled from the language file at showing.
const TBrioFormTexts::TList kOutModes = {"cbOutMode",
                                         "_cbOutMode_",
                                         {"mV output", "alarm output", "online maintenance",
                                          "communication output", "burst output", "TC K output"}};
// Only the first burst list is filled from these; FillLists copies its items into the other burst
// lists. Item 0 is what an unknown burst code selects.
const TBrioFormTexts::TList kBurstChannels = {
    "cbBurst1",
    "_cbBurst_",
    {"<none>", "Process temp.", "Internal temp.", "Emissivity", "Transmissivity", "Ambient temp.",
     "Act. target temp.", "Electronic temp.", "mV input", "mV power supply"}};
// FillLists passes InModeCount as the count, so the number of items shown depends on the device's
// caps.
const TBrioFormTexts::TList kInModes = {
    "cbInMode",
    "_cbInMode_",
    {"ext. analog emissivity", "ext. analog ambient", "valid control high active  high Level > 0.8V",
     "valid control low active   low Level  < 0.8V ", "ext. hold  _/¯ (rising edge)   edge Level > 0.8V",
     "ext. hold  ¯\\_ (falling edge)  edge Level < 0.8V", "communication input",
     "alarm output (open collector)", "send percent", "not used"}};

}  // namespace

// The caps are taken before the pages and lists are built, so FillLists can size the mode lists.
// The binder binds only after FormCreate has placed the widgets.
TBriov2DeviceSetupDLg::TBriov2DeviceSetupDLg(QWidget* owner)
    : QDialog(owner),
      pControl(new QTabWidget(this)),
      binder_(loading_),
      builder_(this, pControl),
      texts_(kFormName, &FLng) {
  // Here all_ still holds the images the dialog was constructed with; SetImages derives the caps
  // again from the real ones.
  session_.Caps = TBrioSecondGenCaps::Of(all_);
  CreatePages();
  TakeComponents();
  ledView_.Bind({bbNormal, bbHot, bbRange, bbStable, bbALfault, bbProzent1, bbProzent2, bbProzent3},
                tiLEDtimer);
  cbInMode->setItemDelegate(new TBrioInModeDelegate(cbInMode));
  FillLists();
  FormCreate();
  // Binding happens after FillLists and FormCreate, so the binder sees the final lists and layout.
  binder_.BindAll(this);
  BindEvents();
  FormRegistry::Add(this);
  InstallDefaultHooks(this);
  AdjustSlopeDlgBriov2 = new TAdjustSlopeDlgBriov2(this);
  // The language is copied on each call, so the slope dialog uses the texts current at that
  // moment.
  AdjustOutputSlope = [this](TSlopeHandOver& v) {
    AdjustSlopeDlgBriov2->FLng = FLng;
    return AdjustSlopeDlgBriov2->Edit(v);
  };
}

// This undoes the FormRegistry::Add made in the constructor.
TBriov2DeviceSetupDLg::~TBriov2DeviceSetupDLg() { FormRegistry::Remove(this); }

// --- Creation -----------------------------------------------------------------------------

void TBriov2DeviceSetupDLg::FormCreate() {
  // The alternative controls stacked on each other.
  BrioSecondGenSteps::StackAlarmHeadRows(*this);
  // The LED alarm group ends 10 px below its last check box.
  gbBlueLEDAlarm->resize(gbBlueLEDAlarm->width(), W::Bottom(cbAL1DiffMode) + 10);
  // The alarm group and the mV group sit exactly on the burst group. Only the one the OUT mode
  // needs is shown, as set by ApplyDecodeStates and ChangeTimerTimer.
  gbOut_AlarmSettings->move(gbOut_BurstSettings->pos());
  gbOut_mVSettings->move(gbOut_BurstSettings->pos());
  gbOut_AlarmSettings->resize(gbOut_AlarmSettings->width(),
                              W::Bottom(builder_.Widget(QStringLiteral("eAlarmMVmax"))) + 10);
  gbMVin_Emiss_Settings->move(gbMVin_Emiss_Settings->x(), gbIn_AlarmSettings->y());
  gbMVin_Ambient_Settings->move(gbMVin_Ambient_Settings->x(), gbIn_AlarmSettings->y());
  // The height depends on whether the material table hints are shown. ApplyDecodeStates repeats
  // this with the decoded state.
  gbIn_AlarmSettings->resize(
      gbIn_AlarmSettings->width(),
      10 + W::Bottom(cbMaterialTable->isChecked() ? static_cast<QWidget*>(memHintYellowPortAlarm)
                                                  : cbAL2DiffMode));
  gbAimingSettings->move(gbAimingSettings->x(), gbBlueLEDAlarm->y());
  // These Celsius labels hold until UpdateUnitLabels sets the unit in use.
  BrioSecondGenSteps::SetCelsiusUnitLabels(*this, Rules::kUnitSlots);
}

void TBriov2DeviceSetupDLg::BindEvents() {
  const auto exit = [this](QWidget* w) { EventAdapters::OnExit(w, [this, w] { eAvgExit(w); }); };
  // The edit inside a combo box is skipped, because the combo box's own exit is bound below.
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    if (e->parentWidget() != nullptr && qobject_cast<QComboBox*>(e->parentWidget()) != nullptr) continue;
    exit(e);
  }
  for (QComboBox* c : {cbInMode, cbOutMode, cbBlueLEDMode, cbHoldMode, cbInAlarmMode, cbOutAlarmMode,
                       cbBlueLEDalarmMode, cbBurst[0], cbBurst[1], cbBurst[2], cbBurst[3]})
    exit(c);
  // Opening these lists discards a pending change. Closing them applies the material table rule
  // and the emissivity source bytes.
  for (QComboBox* c : {cbInMode, cbOutMode, cbBlueLEDMode}) {
    EventAdapters::OnDropDown(c, [this] { cbEmissSrcDropDown(); });
    EventAdapters::OnCloseUp(c, [this, c] { cbEmissSrcCloseUp(c); });
  }
  EventAdapters::OnCheckClick(cbFailsafe, [this] { cbFailsafeClick(); });
  EventAdapters::OnComboChange(cbInMode, [this] { cbInModeChange(); });
  EventAdapters::OnComboChange(cbOutMode, [this] { cbOutModeChange(); });
  // The slope caption follows each keystroke in any of the four scaling fields.
  for (QLineEdit* e : {eTmin, eTmax, eMVmin, eMVmax})
    connect(e, &QLineEdit::textChanged, this, [this] { eTminChange(); });
  dseVoltageForService->OnChange = [this](QObject*) { dseVoltageForServiceChange(); };
  EventAdapters::OnCheckClick(cbMaterialTable, [this] { cbMaterialTableClick(); });
  rgMatTabPower->OnClick = [this](QObject*) { rgMatTabPowerClick(); };
  connect(EingabeTCKTab1, &QAction::triggered, this, [this] { EingabeTCKTab1Click(); });
  BrioSecondGenSteps::BindCommonEvents(*this);
}

QLabel* TBriov2DeviceSetupDLg::UnitLabel(int slot) const { return builder_.UnitLabel(slot); }

QLabel* TBriov2DeviceSetupDLg::UnitCaption(int slot) const { return BrioSecondGenSteps::UnitCaption(*this, slot); }

// --- Images in and out --------------------------------------------------------------------

void TBriov2DeviceSetupDLg::SetImages(const TBrioSetupImages& images, const TBrioSetupContext& context) {
  // The session takes copies of the three edited images; all_ keeps every other image for
  // Images().
  all_ = images;
  context_ = context;
  session_.Caps = TBrioSecondGenCaps::Of(images);
  session_.Images.Config = images.Config;
  session_.Images.Extended = images.Extended;
  session_.Images.Calibration = images.Calibration;
  // Without a baseline, an encode run before the next decode encodes every field from its value,
  // so no bits from earlier images can leak into these.
  session_.Baseline.reset();
  // The mode lists offer what this device has before the first decode.
  FillLists();
}

TBrioSetupImages TBriov2DeviceSetupDLg::Images() const {
  // Starting from all_ passes every image this dialog does not edit through unchanged.
  TBrioSetupImages images = all_;
  images.Config = session_.Images.Config;
  images.Extended = session_.Images.Extended;
  images.Calibration = session_.Images.Calibration;
  return images;
}

// Only the context changes; the controls are not decoded again here.
void TBriov2DeviceSetupDLg::SetRange(float low, float high) {
  context_.RangeLow = low;
  context_.RangeHigh = high;
}

void TBriov2DeviceSetupDLg::SelectFirstPage() {
  // With pageByCode_ set, pControlChange treats the page switch as one made by code and skips the
  // user's path.
  LoadingGuard byCode(pageByCode_);
  pControl->setCurrentIndex(kPageGeneral);
}

void TBriov2DeviceSetupDLg::ParamsToControls() {
  Decode();
  UpdateControlStates();
}

void TBriov2DeviceSetupDLg::Decode(bool keepPendingEdits) {
  // The session receives what the controls hold now, together with the flag telling it whether
  // pending edits are kept.
  const SetupValues values = session_.Decode(binder_.Read(), context_.Fahrenheit, keepPendingEdits);
  binder_.Load(values);
  lblINPinConfig->setText(cbInMode->currentText());
  lblOUTPinConfig->setText(cbOutMode->currentText());
  // The states that follow the material table take it from the decoded
  // image (byte 40 bit 7), not from the box as it stood before this decode,
  // so a single decode shows the images consistently.
  ApplyDecodeStates(Rules::DecodeStates(values, values.Mark(QStringLiteral("cbMaterialTable"))));

  // The slope of the analog output; a zero span keeps the caption.
  const auto number = [&values](const char* name) {
    // ParseNumber gives nothing for a text that is not a number.
    return BrioFieldCodec::ParseNumber(values.Text(QString::fromLatin1(name)));
  };
  const auto t0 = number("eTmin"), t1 = number("eTmax"), m0 = number("eMVmin"), m1 = number("eMVmax");
  // All four fields must parse. Example: eTmin 0, eTmax 1000, eMVmin 0, eMVmax 10000 give
  // ShowSlope(10000, 1000).
  if (t0 && t1 && m0 && m1) ShowSlope(*m1 - *m0, *t1 - *t0);

  // Arming the change timer makes ChangeTimerTimer's rules run on the freshly loaded controls.
  ChangeTimer->Change(0);

  // These handlers run again so the material table rows, the row captions, the voltage hint and
  // the alarm rows follow the loaded values.
  cbMaterialTableClick();
  rgMatTabPowerClick();
  dseVoltageForServiceChange();
  cbOutAlarmSourceChange();
}

void TBriov2DeviceSetupDLg::ApplyDecodeStates(const Rules::TDecodeStates& s) {
  // The helper finds controls by name for those that have no member pointer.
  const auto w = [this](const char* name) { return builder_.Widget(QString::fromLatin1(name)); };
  W::Enable({w("lblAvgSmartHysterese"), w("eAvgSmartHysterese"), UnitLabel(20)}, s.AvgSmartEnabled);

  W::Show({memHintYellowPortAlarm, memHintGreenPortAlarm, memHintEmissivity}, s.HintMemosVisible);
  W::Enable(
      {cbInAlarmSource, eInAlarmTempTarget, eInAlarmTempHead, w("lblInAlarmTempTarget"),
       w("lblInAlarmTempHead"), cbAL2DiffMode, cbOutAlarmSource, eOutAlarmTempTarget, eOutAlarmTempHead,
       lblOutAlarmTempTarget, w("lblOutAlarmTempHead"), cbAL3DiffMode, w("lblOutAlarmSource"), lblEmiss},
      s.AlarmControlsEnabled);
  // The height is recomputed from the decoded hint state, as in FormCreate.
  gbIn_AlarmSettings->resize(
      gbIn_AlarmSettings->width(),
      10 + W::Bottom(s.HintMemosVisible ? static_cast<QWidget*>(memHintYellowPortAlarm) : cbAL2DiffMode));

  gbIn_AlarmSettings->setVisible(s.InAlarmGroupVisible);
  gbMVin_Emiss_Settings->setVisible(s.InEmissivityGroupVisible);
  gbMVin_Ambient_Settings->setVisible(s.InAmbientGroupVisible);
  // When the alarm group shows, the percent box may move inside it below the indication check box.
  // When the group is hidden, the box moves onto the Input page in the group's place.
  if (s.InAlarmGroupVisible) {
    if (s.InPercentInAlarmGroup)
      W::MoveInto(gbMVinPercentInfo, gbIn_AlarmSettings, cbIndicationAtAlarm->x(),
                  W::Bottom(cbIndicationAtAlarm));
  } else {
    W::MoveInto(gbMVinPercentInfo, Input, gbIn_AlarmSettings->x(), gbIn_AlarmSettings->y());
  }
  gbMVinPercentInfo->setVisible(s.InPercentVisible);

  eEmiss->setEnabled(s.EmissivityEnabled);
  lblEmiss->setEnabled(s.EmissivityEnabled);
  SetEmissivityHint(s.EmissivityHint);
  W::Enable({lblAmbSource, cbAmb_Src, lblFixAmb, eFixAmb, UnitLabel(1)}, s.AmbientSourceEnabled);
  cbAL2DiffMode->setVisible(s.InAlarmDiffVisible);

  gbOnlineMaintenance->setVisible(s.OnlineMaintenanceVisible);
  gbOut_BurstSettings->setVisible(s.OutBurstVisible);
  gbOut_AlarmSettings->setVisible(s.OutAlarmVisible);
  gbOut_mVSettings->setVisible(s.OutMillivoltVisible);
  QLabel* unit13 = UnitLabel(13);
  // The target alarm row moves between the two groups. The label and the unit share one y and the
  // edit sits 4 px higher. The unit labels are placed again because they are positioned against
  // their captions. Any other host value leaves the row where it is.
  if (s.OutAlarmHost == Rules::TOutAlarmHost::OnlineMaintenance) {
    W::MoveInto(lblOutAlarmTempTarget, gbOnlineMaintenance, lblOutAlarmTempTarget->x(), 20);
    W::MoveInto(unit13, gbOnlineMaintenance, unit13->x(), 20);
    W::MoveInto(eOutAlarmTempTarget, gbOnlineMaintenance, eOutAlarmTempTarget->x(), 16);
    W::MoveInto(cbAL3DiffMode, gbOnlineMaintenance, cbAL3DiffMode->x(), 40);
    UpdateUnitLabels();
  } else if (s.OutAlarmHost == Rules::TOutAlarmHost::AlarmGroup) {
    W::MoveInto(lblOutAlarmTempTarget, gbOut_AlarmSettings, lblOutAlarmTempTarget->x(), 80);
    W::MoveInto(unit13, gbOut_AlarmSettings, unit13->x(), 80);
    W::MoveInto(eOutAlarmTempTarget, gbOut_AlarmSettings, eOutAlarmTempTarget->x(), 76);
    W::MoveInto(cbAL3DiffMode, gbOut_AlarmSettings, cbAL3DiffMode->x(), 104);
    UpdateUnitLabels();
  }
  // The green hint follows whichever group hosts the pin alarm.
  if (s.OnlineMaintenanceVisible)
    W::MoveInto(memHintGreenPortAlarm, gbOnlineMaintenance, 255, 18);
  else
    W::MoveInto(memHintGreenPortAlarm, gbOut_AlarmSettings, 255, 20);
  memHintGreenPortAlarm->update();
  cbAL3DiffMode->setVisible(s.OutAlarmDiffVisible);

  // With no value, the hold time controls keep their visibility.
  if (s.HoldTimeVisible) W::Show({eHTime, lblHoldTime}, *s.HoldTimeVisible);
  // A height of 0 or less keeps the group's current height.
  if (s.PostProcessingHeight > 0) gbPostProcessing->resize(gbPostProcessing->width(), s.PostProcessingHeight);
  // The remark follows the hold time label's own visibility.
  lblHoldTimeRemark->setVisible(W::VisibleFlag(lblHoldTime));
  cbAL1DiffMode->setVisible(s.LedAlarmDiffVisible);
}

void TBriov2DeviceSetupDLg::SetEmissivityHint(Rules::TEmissivityHint hint) {
  QString text;
  // The second argument of texts_.Text is the text used for its key.
  switch (hint) {
    case Rules::TEmissivityHint::Range:
      text = QStringLiteral("0.1 .. 1.1");
      break;
    case Rules::TEmissivityHint::MaterialTable:
      text =
          texts_.Text("eEmiss_Hint_If_Material_Table", "Es wird der Wert aus der Material-Tabelle benutzt");
      break;
    case Rules::TEmissivityHint::External:
      text = texts_.Text("eEmiss_Hint_If_Ext", "Es wird der Wert vom IN/OUT Pin benutzt");
      break;
  }
  eEmiss->setToolTip(text);
  lblEmiss->setToolTip(text);
}

bool TBriov2DeviceSetupDLg::ControlsToParams(bool report) {
  // The encode works on the session images. A refused field keeps its stored bits, and every field
  // that passed is already stored.
  const std::optional<BrioFieldError> error = session_.Encode(binder_.Read(), context_.Fahrenheit);
  if (!error) return true;
  // When reporting, the refused field's caption is shown and its control's page is brought forward
  // as a page change by code.
  if (report) ShowValueError(error->Caption, binder_.Control(error->Control));
  return false;
}

void TBriov2DeviceSetupDLg::ShowValueError(const QString& caption, QWidget* control) {
  ShowFieldError(caption, control, pControl, this, pageByCode_);
}

// --- The common exit and the close-up handlers -----------------------------------------------

void TBriov2DeviceSetupDLg::eAvgExit(QObject* sender) {
  // busy_ holds off exits while factory defaults load. exiting_ stops the nested exits that the
  // index change, the state update and the decode below can fire.
  if (busy_ || exiting_) return;
  LoadingGuard running(exiting_);
  // The OUT mode can force an IN mode and lock the IN list.
  const Rules::TInCoupling coupling =
      Rules::InOutCoupling(cbOutMode->currentIndex(), cbInMode->currentIndex());
  if (coupling.InMode != cbInMode->currentIndex()) {
    // loading_ marks the forced index as a change by code.
    LoadingGuard guard(loading_);
    cbInMode->setCurrentIndex(coupling.InMode);
  }
  cbInMode->setEnabled(coupling.InModeEnabled);
  gbInputMode->setEnabled(coupling.InModeEnabled);
  UpdateControlStates();
  // The exit stores what it can without a message; OK reports refused fields.
  ControlsToParams(false);
  // Only exits from lists and check boxes decode again. A text field's exit or a null sender
  // leaves the controls as typed.
  if (qobject_cast<QComboBox*>(sender) != nullptr || qobject_cast<QCheckBox*>(sender) != nullptr) {
    try {
      Decode(true);
    } catch (const BrioDecodeError&) {
      // The fields stay as typed; the images hold what the encode stored.
    }
  }
}

void TBriov2DeviceSetupDLg::cbEmissSrcDropDown() { ChangeTimer->Discard(); }

void TBriov2DeviceSetupDLg::cbEmissSrcCloseUp(QObject* sender) {
  // With the material table checked, the rule can replace the IN mode.
  const int inMode = Rules::MaterialTableRule(cbMaterialTable->isChecked(), cbInMode->currentIndex());
  if (inMode != cbInMode->currentIndex()) {
    LoadingGuard guard(loading_);
    cbInMode->setCurrentIndex(inMode);
  }
  // Bytes 40 and 41 of the session's config image are rewritten directly, before the exit's encode
  // reads the controls.
  const Rules::TSourceBytes bytes =
      Rules::EmissivitySourceCloseUp({session_.Images.Config.Data[40], session_.Images.Config.Data[41]});
  session_.Images.Config.Data[40] = bytes.Byte40;
  session_.Images.Config.Data[41] = bytes.Byte41;
  eAvgExit(sender);
}

void TBriov2DeviceSetupDLg::cbHoldModeCloseUp() {
  // Byte 40 is adjusted in the image before the exit encodes.
  session_.Images.Config.Data[40] = Rules::HoldModeCloseUp(session_.Images.Config.Data[40]);
  eAvgExit(cbHoldMode);
}

void TBriov2DeviceSetupDLg::cbFailsafeClick() { ChangeTimer->Change(0); }

void TBriov2DeviceSetupDLg::pControlChange() {
  // The pin boxes are placed on every page change, including ones made by code.
  PlacePinBoxes();
  // A page brought to the front by code (a refused field's page) is no
  // change of the user's: the fields keep what was typed.
  if (pageByCode_) return;
  // A user's page switch resets the LED preview and runs a full exit. Its combo box sender makes
  // that exit decode again.
  bbNormalClick(nullptr);
  eAvgExit(cbInMode);
}

void TBriov2DeviceSetupDLg::PlacePinBoxes() { BrioSecondGenSteps::PlacePinBoxes(*this); }

// --- Control states and the change timer -----------------------------------------------------

void TBriov2DeviceSetupDLg::UpdateControlStates() {
  // The LED groups shown depend only on the LED mode's index.
  const Rules::TLedGroups g = Rules::LedGroups(cbBlueLEDMode->currentIndex());
  BrioSecondGenSteps::ShowLedGroups(*this, g);
  // A running preview ends; the timer runs while the self-diagnostic group shows.
  ledView_.Restart(g.SelfDiagnosticVisible);
  BrioSecondGenSteps::EnableUnitLabels(*this, Rules::kUnitSlots);
}

void TBriov2DeviceSetupDLg::ChangeTimerTimer() {
  // Discarding first ends the pending change, so one arming leads to one run of the rules.
  ChangeTimer->Discard();
  Rules::TTickInput in;
  // One entry per burst channel, the same count FillLists uses for its copies.
  for (int n = 0; n < Rules::kBurstChannels; ++n) in.Burst[n] = cbBurst[n]->currentIndex();
  in.HoldMode = cbHoldMode->currentIndex();
  in.AmbientSource = cbAmb_Src->currentIndex();
  in.AmbientSourceLabelEnabled = lblAmbSource->isEnabled();
  in.Failsafe = cbFailsafe->isChecked();
  in.MillivoltGroupVisible = W::VisibleFlag(gbOut_mVSettings);
  in.OutMode = cbOutMode->currentIndex();
  // Rules::Tick derives every result from this input alone; the widgets are changed only
  // afterwards.
  const Rules::TTickResult r = Rules::Tick(in);
  BrioSecondGenSteps::ApplyTick(*this, r, loading_, Rules::kFailsafeWidth, Rules::kFailsafeHeight);
  gbOut_BurstSettings->setVisible(r.OutBurstVisible);
  gbOut_AlarmSettings->setVisible(r.OutAlarmVisible);
  gbOut_mVSettings->setVisible(r.OutMillivoltVisible);
  BrioSecondGenSteps::EnableUnitLabels(*this, Rules::kUnitSlots);
}

// --- OK, Cancel, factory defaults, configuration file --------------------------------------------

void TBriov2DeviceSetupDLg::btnOKClick() {
  // The press on OK left a control, whose exit step started the change
  // timer: its rules apply to the controls before the encode reads them.
  // A change a busy rule put off is waited for: OK comes back once it fired.
  if (!ChangeTimer->RunPendingOrWait([this] { btnOKClick(); })) return;
  // When the encode refuses a field, the dialog stays open and shows that field.
  if (ControlsToParams(true)) accept();
}

void TBriov2DeviceSetupDLg::btnCancelClick() { reject(); }

void TBriov2DeviceSetupDLg::btnDefaultClick(QObject* sender) {
  // Nothing further happens when the shared step does not load the defaults.
  if (!BrioSecondGenSteps::LoadFactoryDefaults(*this, sender, texts_, binder_, session_, busy_, context_.Fahrenheit))
    return;
  {
    LoadingGuard guard(loading_);
    // The ambient fail-safe's mV levels are set after the common defaults, under loading_.
    eAmbFsmVmin->setText(QStringLiteral("0"));
    eAmbFsmVmax->setText(QStringLiteral("10000"));
  }
  // A null sender encodes the defaults without a second decode.
  eAvgExit(nullptr);
}

void TBriov2DeviceSetupDLg::btnSaveClick() {
  // The proposed name carries the serial number from the session's calibration image.
  const TBrioFileQuestion question{TBrioFileQuestion::TMode::Save, Briov2ConfigFile::NameFilters(),
                                   Briov2ConfigFile::SelectedNameFilter(),
                                   Briov2ConfigFile::DefaultFileName(session_.Images.Calibration)};
  AskFileThen(question, [this](const QString& file) { SaveConfig(file); });
}

void TBriov2DeviceSetupDLg::btnLoadClick() {
  // On opening, the file name field is preset with the pattern.
  const TBrioFileQuestion question{TBrioFileQuestion::TMode::Open, Briov2ConfigFile::LoadNameFilters(),
                                   Briov2ConfigFile::LoadSelectedNameFilter(),
                                   Briov2ConfigFile::LoadPattern()};
  AskFileThen(question, [this](const QString& file) { LoadConfig(file); });
}

BrioControlRegistry TBriov2DeviceSetupDLg::Registry() {
  // A fresh registry is built for each save or load, binding every control of the file through the
  // binder.
  BrioControlRegistry registry;
  for (const Briov2ConfigFile::ControlName& c : Briov2ConfigFile::Controls()) {
    const QString name = QString::fromLatin1(c.Name);
    // A check box set from the file runs its click action as a user's click
    // would; the indication box's, the common exit, follows the load.
    std::function<void()> onMarkChanged;
    if (name == QLatin1String("cbFailsafe")) onMarkChanged = [this] { cbFailsafeClick(); };
    if (name == QLatin1String("cbMaterialTable")) onMarkChanged = [this] { cbMaterialTableClick(); };
    registry.AddBound(binder_, name, c.Kind, std::move(onMarkChanged));
  }
  return registry;
}

BrioConfigFileProfile TBriov2DeviceSetupDLg::FileProfile() {
  return Briov2ConfigFile::Profile([this] {
    // btnLoad is neither a list nor a check box, so this exit encodes the loaded controls without
    // decoding them again.
    cbAmb_SrcExit(nullptr);
    eAvgExit(btnLoad);
  });
}

bool TBriov2DeviceSetupDLg::SaveConfig(const QString& fileName) {
  // The file takes the controls as they stand: a pending change's rules
  // apply to them first, as they do before OK (and a change put off by a
  // busy rule is waited for: the save comes back once it fired).
  if (!ChangeTimer->RunPendingOrWait([this, fileName] { SaveConfig(fileName); })) return false;
  return SaveConfigReporting(fileName, FileProfile(), Registry(), context_);
}

bool TBriov2DeviceSetupDLg::LoadConfig(const QString& fileName) {
  // The load goes through the same profile and registry, so its post-load step runs the exits.
  return LoadConfigReporting(fileName, FileProfile(), Registry(), context_);
}

// --- Pages' handlers --------------------------------------------------------------------------

void TBriov2DeviceSetupDLg::cbInModeChange() { lblINPinConfig->setText(cbInMode->currentText()); }

void TBriov2DeviceSetupDLg::cbOutModeChange() {
  lblOUTPinConfig->setText(cbOutMode->currentText());
  // The OUT mode can force a different IN mode, depending on whether the device can switch its
  // input off.
  const int inMode =
      Rules::InputOffRule(cbOutMode->currentIndex(), session_.Caps.SupportsInputOff, cbInMode->currentIndex());
  if (inMode != cbInMode->currentIndex()) {
    LoadingGuard guard(loading_);
    cbInMode->setCurrentIndex(inMode);
  }
  cbInModeChange();
  // The exit's combo box sender makes it decode again after the change.
  eAvgExit(cbOutMode);
}

void TBriov2DeviceSetupDLg::eTminChange() {
  // When no caption is returned, the caption keeps its text.
  if (const auto caption = BrioSecondGenTexts::SlopeCaptionFromFields(
          texts_.Text("pmVslope", BrioSecondGenTexts::kSlopeFormat), eTmin->text(), eTmax->text(),
          eMVmin->text(), eMVmax->text(), texts_.UnitText(context_.Fahrenheit)))
    pmVslope->SetCaption(*caption);
}

void TBriov2DeviceSetupDLg::ShowSlope(double mvSpan, double temperatureSpan) {
  if (const auto caption =
          BrioSecondGenTexts::SlopeCaption(texts_.Text("pmVslope", BrioSecondGenTexts::kSlopeFormat), mvSpan,
                                           temperatureSpan, texts_.UnitText(context_.Fahrenheit)))
    pmVslope->SetCaption(*caption);
}

void TBriov2DeviceSetupDLg::dseVoltageForServiceChange() {
  lblVoltageForServiceHint->setText(BrioSecondGenTexts::VoltageForServiceHint(
      texts_.Text("lblVoltageForServiceHint", BrioSecondGenTexts::kVoltageForServiceFormat),
      dseVoltageForService->Value()));
}

void TBriov2DeviceSetupDLg::cbMaterialTableClick() {
  const bool checked = cbMaterialTable->isChecked();
  // Every direct child of the group is shown or hidden with the box.
  for (QWidget* child : gbMaterialTable->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->setVisible(checked);
  // Unchecked, the group collapses to 20 px; checked, it ends 4 px below the last row panel.
  gbMaterialTable->resize(gbMaterialTable->width(), checked ? W::Bottom(pnlPos[9]) + 4 : 20);
}

void TBriov2DeviceSetupDLg::rgMatTabPowerClick() {
  // Each row's caption depends on the selected power item and the row's index.
  for (int row = 0; row < static_cast<int>(pnlPos.size()); ++row)
    pnlPos[row]->SetCaption(BrioSecondGenTexts::MaterialRowCaption(rgMatTabPower->ItemIndex(), row));
}

void TBriov2DeviceSetupDLg::cbBlueLEDModeChange() { bbNormalClick(nullptr); }

void TBriov2DeviceSetupDLg::cbBlueLEDalarmSourceChange() { BrioSecondGenSteps::ShowLedAlarmRows(*this); }

void TBriov2DeviceSetupDLg::cbOutAlarmSourceChange() { BrioSecondGenSteps::ShowPinAlarmRows(*this); }

void TBriov2DeviceSetupDLg::btnAdjustOutputSlopeClick() {
  if (!AdjustOutputSlope) return;
  const auto number = [](const QLineEdit* e) {
    // A field that is not a number hands over -1e9.
    return BrioFieldCodec::ParseNumber(e->text()).value_or(-1e9);
  };
  TSlopeHandOver v = BrioSecondGenSteps::SlopeHandOver(context_, eTmin->text(), eTmax->text());
  v.LoOutput = static_cast<int>(NumberText::Round(number(eMVmin)));
  v.HiOutput = static_cast<int>(NumberText::Round(number(eMVmax)));
  // Nothing changes when the slope dialog is not accepted.
  if (!AdjustOutputSlope(v)) return;
  QString lo, hi;
  BrioSecondGenSteps::TakeSlopeBack(context_, v, lo, hi);
  eTmin->setText(lo);
  eTmax->setText(hi);
  eMVmin->setText(QString::number(v.LoOutput));
  eMVmax->setText(QString::number(v.HiOutput));
  // Equal temperatures have no slope: the caption keeps its text.
  ShowSlope(static_cast<double>(v.HiOutput - v.LoOutput),
            SentinelUtils::DeltaCelsiusToUnit(context_.Fahrenheit, v.HiTemp - v.LoTemp));
}

void TBriov2DeviceSetupDLg::bbNormalClick(QObject* sender) { ledView_.Press(sender); }

void TBriov2DeviceSetupDLg::tiLEDtimerTimer() { ledView_.Tick(); }

void TBriov2DeviceSetupDLg::bDaten_AnzeigenClick() {
  ShowFactoryData();
  // Taking the data is enabled only once the grid holds the shown image data.
  bDaten_uebernehmen->setEnabled(true);
}

void TBriov2DeviceSetupDLg::bDaten_uebernehmenClick() { TakeFactoryData(); }

void TBriov2DeviceSetupDLg::EingabeEnerTab1Click() {
  EnterFactoryTable(Briov2FactoryData::EnerTabCaption(texts_.OtherTexts()), &Briov2FactoryData::EnterEnerTab);
}

void TBriov2DeviceSetupDLg::EingabeTCKTab1Click() {
  EnterFactoryTable(Briov2FactoryData::TckTabCaption(texts_.OtherTexts()), &Briov2FactoryData::EnterTckTab);
}

void TBriov2DeviceSetupDLg::ShowFactoryData() {
  EingabeTCKTab1->setVisible(session_.Caps.HasTCKTable);
  W::SetCells(*sgKali,
              Briov2FactoryData::Show(session_.Images, session_.Caps.HasTCKTable, texts_.OtherTexts()));
}

void TBriov2DeviceSetupDLg::TakeFactoryData() {
  const BrioFactoryGrid cells = W::CellsOf(*sgKali);
  const bool tck = session_.Caps.HasTCKTable;
  // The grid's cells go through the session's EditImages; when it returns false, a message is
  // shown.
  if (!session_.EditImages([&](Briov2Images& images) { return Briov2FactoryData::Take(cells, images, tck); }))
    Message(BrioFactoryData::TakeErrorText(texts_.OtherTexts()));
}

void TBriov2DeviceSetupDLg::EnterFactoryTable(const QString& caption,
                                              bool (*enter)(const QString&, BrioFactoryGrid&)) {
  // Without the AskText hook, the table routine receives an empty answer.
  const QString answer = AskText ? AskText(caption) : QString();
  BrioFactoryGrid grid = W::CellsOf(*sgKali);
  // The grid is replaced only when the entry succeeds.
  if (!enter(answer, grid)) {
    Message(BrioFactoryData::TableErrorText(texts_.OtherTexts()));
    return;
  }
  W::SetCells(*sgKali, grid);
}

// --- Showing ------------------------------------------------------------------------------

void TBriov2DeviceSetupDLg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TBriov2DeviceSetupDLg::done(int result) {
  // Closing ends the preview.
  ledView_.Stop();
  QDialog::done(result);
}

void TBriov2DeviceSetupDLg::FormShow() {
  btnDefault->setVisible(!session_.Caps.IsDuna2W2Mv2);
  // Clearing busy_ re-enables the exit handler for this showing.
  busy_ = false;
  // The titles are padded only once, since the check stops later showings from adding more spaces.
  for (QGroupBox* g : {gbMaterialTable, gbOnlineMaintenance})
    if (!g->title().startsWith(QLatin1Char(' '))) g->setTitle(QStringLiteral("     ") + g->title());

  BrioSecondGenSteps::PrepareFactoryPage(*this, kPageKali, ServiceMode());

  // The lists are filled again from the language file before the decode selects their items.
  FillLists();
  SetHints();
  PlacePinBoxes();
  // The fail-safe marks are set from config byte 38.
  BrioSecondGenSteps::ShowFailsafeMarks(*this, loading_, session_.Images.Config.Data[38]);
  UpdateUnitLabels();
  cbBlueLEDalarmSourceChange();
  try {
    Decode();
  } catch (const BrioDecodeError&) {
    // The main window has decoded these images before showing and offered
    // the defaults then; the controls keep what they hold.
  }
  UpdateControlStates();
  W::Show({bbNormal, bbHot, bbRange, bbStable}, true);
  // Each memo's language key is its object name.
  for (QPlainTextEdit* memo : {memHintYellowPortAlarm, memHintGreenPortAlarm, memHintEmissivity}) {
    const QByteArray key = memo->objectName().toLatin1();
    memo->setPlainText(texts_.Text(key.constData(), "values are used from material table"));
  }
}

void TBriov2DeviceSetupDLg::FillLists() {
  // The refill runs under loading_, so index changes while filling count as changes by code.
  LoadingGuard guard(loading_);
  const auto list = [this](const TBrioFormTexts::TList& texts, int count) {
    texts_.Fill(Control<QComboBox>(QString::fromLatin1(texts.Control)), texts.KeyPrefix, texts.Defaults,
                count);
  };
  list(TBrioFormTexts::kHoldModes, 5);
  texts_.FillAmbientSources(cbAmb_Src);
  list(kOutModes, Briov2Codec::OutModeCount(session_.Caps));
  list(kBurstChannels, 10);
  list(TBrioFormTexts::kAlarmSources, 4);
  texts_.FillAlarmModes(cbOutAlarmMode, "_cbOutAlarmMode_");
  texts_.FillAlarmModes(cbBlueLEDalarmMode, "_cbBlueLEDalarmMode_");
  texts_.FillAlarmModes(cbInAlarmMode, "_cbInAlarmMode_");
  list(TBrioFormTexts::kLedModes, 5);
  list(TBrioFormTexts::kSightingModes, 2);
  list(kInModes, Briov2Codec::InModeCount(session_.Caps));
  // The other burst lists copy the first one's items.
  for (int n = 1; n < Rules::kBurstChannels; ++n) TBrioFormTexts::CopyItems(cbBurst[0], cbBurst[n], false);
  // The pin alarm source lists take their items from the LED alarm source list once the lists are
  // filled.
  for (QComboBox* c : {cbOutAlarmSource, cbInAlarmSource})
    TBrioFormTexts::CopyItems(cbBlueLEDalarmSource, c, false);
}

void TBriov2DeviceSetupDLg::SetHints() {
  const bool f = context_.Fahrenheit;
  const QString unit = texts_.UnitText(f);
  // Example with Fahrenheit: c(-20) gives -4 and d(100) gives 180, a difference with no offset.
  const auto c = [f](float t) { return SentinelUtils::CelsiusToUnit(f, t); };
  const auto d = [f](float t) { return SentinelUtils::DeltaCelsiusToUnit(f, t); };
  const auto fixed = [](float v) { return NumberText::FormatFixed(v, 1); };
  const auto range = [&unit](float lo, float hi) {
    // Each bound is padded to eight characters with one decimal.
    return NumberText::Format(QStringLiteral("%8.1f .. %8.1f%s"), {lo, hi, unit});
  };
  const float high = session_.Caps.RangeHigh;
  const auto hint = [this](const char* name, const QString& text) {
    builder_.Widget(QString::fromLatin1(name))->setToolTip(text);
  };
  hint("eFixAmb", fixed(c(-20)) + QStringLiteral("..") + fixed(c(high)) + unit);
  const QString r = range(c(session_.Caps.RangeLow), c(high));
  for (const char* name :
       {"eTmin", "eTmax", "eMVin_Percent_Tmin", "eMVin_Percent_Tmax", "eLED_Percent_Tmin",
        "eLED_Percent_Tmax", "eBlueLEDalarmTempTarget", "eTargetFsTmin", "eTargetFsTmax",
        "eOutAlarmTempTarget", "eInAlarmTempTarget", "eHSchwelle", "eAmbientAt0V", "eAmbientAt10V"})
    hint(name, r);
  hint("eBlueLEDalarmTempHead", fixed(c(-20)) + QStringLiteral("..") + fixed(c(125)) + unit);
  hint("eAmbFsTmin", range(c(-20), c(125)));
  hint("eAmbFsTmax", range(c(-20), c(125)));
  hint("eHHysterese", range(d(0), d(high)));
  hint("eOffs", range(d(-100), d(100)));
  // This hint ends in "K" in either unit.
  hint("eAimingHysterese", fixed(d(0)) + QStringLiteral("..") + fixed(d(high)) + QStringLiteral("K"));
}

void TBriov2DeviceSetupDLg::UpdateUnitLabels() {
  const QString unit = texts_.UnitText(context_.Fahrenheit);
  // The material table's alarm temperatures and the prealarm difference are
  // never converted: their labels say degrees Celsius in either unit.
  const QString celsius = texts_.UnitText(false);
  // The format is the one the last slot leaves: with a caption label, the
  // language's; without, the bare unit.
  const bool lastCaptioned =
      UnitLabel(Rules::kUnitSlots) != nullptr && UnitCaption(Rules::kUnitSlots) != nullptr;
  const QString format =
      lastCaptioned ? texts_.OtherText(LNG_OTHER_TEXT("TempLabelString", "[%s]:")) : QStringLiteral("%s");
  // Slots run from 1 up to and including kUnitSlots; slots without a label are skipped.
  for (int slot = 1; slot <= Rules::kUnitSlots; ++slot) {
    QLabel* label = UnitLabel(slot);
    if (label == nullptr) continue;
    const QString& shown = Rules::IsCelsiusOnlySlot(slot) ? celsius : unit;
    // Example: with the format "[%s]:" and a unit text u, the label reads " [u]:".
    const QString text = QStringLiteral(" ") + NumberText::Format(format, {shown});
    if (QLabel* caption = UnitCaption(slot)) {
      TSetupFormBuilder::PlaceUnitLabel(label, caption, text);
    } else {
      label->setText(text);
      label->adjustSize();
    }
  }
}

