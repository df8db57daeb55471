/*
 * The setup dialog of the 4-20 mA models: SetImages copies the images in, ParamsToControls decodes
 * them into the controls through the binder, and Images() hands them back. Each exit from an edit
 * or list runs the exit step (pin functions, encode, decode again), so images_ always holds what
 * the fields show. The baseline each decode records lets the next encode keep the bits of fields
 * left unchanged. The change timer applies the visibility and enable rules after a change. The
 * flags loading_, busy_ and exiting_ keep programmatic loads and running steps from starting
 * handlers again.
 */
#include "setup_brio/dazo4_20_device_setup_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "platform/number_text.h"
#include "setup_brio/brio_setup_widgets.h"
#include "setup_brio/dazo4_20_config_file.h"
#include "setup_brio/dazo4_20_factory_data.h"
#include "setup_brio/dazo4_20_switches.h"
#include "setup_brio/emissivity_switch_poller.h"
#include "setup_common/setup_change_timer.h"
#include "setup_common/setup_form_builder.h"
#include "ui/event_adapters.h"
#include "ui/form_registry.h"
#include "ui/lng_ini_supp.h"
#include "ui/opt_string_grid.h"

namespace {

using Dazo4_20Rules = TDazo4_20SetupRules;
using W = BrioSetupWidgets;

// The emissivity switches on (bit 0x20 of the sources byte clear) or off
// (the emissivity source bits all set), as the encode stores them.
void SetSwitchBit(Dazo4_20Images& images, bool on) {
  // Example: sources 0x35 becomes 0x15 when switched on and 0xF5 when switched off; switching off
  // sets the whole upper nibble, which includes 0x20.
  std::uint8_t& sources = images.Config.Data[Dazo4_20Codec::kSourceByte];
  sources = static_cast<std::uint8_t>(on ? (sources & ~0x20) : (sources | 0xF0));
}

}  // namespace

// Builds the pages, takes their controls and fills the lists before binding the controls and their
// events.
TDazo4_20DeviceSetupDLg::TDazo4_20DeviceSetupDLg(QWidget* owner)
    : QDialog(owner),
      pControl(new QTabWidget(this)),
      binder_(loading_),
      builder_(this, pControl),
      texts_(kFormName, &FLng) {
  CreatePages();
  TakeComponents();
  FillLists();
  binder_.BindAll(this);
  BindEvents();
  FormRegistry::Add(this);
  // Coarse steps (0.025 s averaging, 0.1 s hold) until SetImages chooses the resolution from the
  // device range.
  holdRange_ = Dazo4_20Codec::UpdateHoldRangeTexts(false);
  InstallDefaultHooks(this);
}

// Matches the FormRegistry::Add in the constructor.
TDazo4_20DeviceSetupDLg::~TDazo4_20DeviceSetupDLg() { FormRegistry::Remove(this); }

void TDazo4_20DeviceSetupDLg::BindEvents() {
  // Every control in the list below runs the plain exit step when it loses focus.
  const auto exit = [this](QWidget* w) { EventAdapters::OnExit(w, [this] { eAvgExit(); }); };
  for (QWidget* w : std::initializer_list<QWidget*>{
           eTrans,         eAvg,           eEmiss,      eFixAmb,     eTmin,         eTmax,
           eAmbFsTmin,     eAmbFsTmax,     eAmbFsmAmin, eAmbFsmAmax, eTargetFsTmin, eTargetFsTmax,
           eTargetFsmAmin, eTargetFsmAmax, cbBurst[0],  cbBurst[1],  cbBurst[2],    cbBurst[3],
           cbOutMode,      cbAlarmMode,    eAl_Object,  eAl_Head,    cbHoldMode,    eHTime,
           eHSchwelle,     eHHysterese,    eGain,       eOffs,       cbAlarmSource})
    exit(w);
  // Opening the output mode list drops a pending change-timer tick.
  EventAdapters::OnDropDown(cbOutMode, [this] { cbOutModeDropDown(); });
  EventAdapters::OnCloseUp(cbOutMode, [this] { cbOutModeCloseUp(); });
  // The emissivity source list shares the output mode handler: both mark the IN pin unused and set
  // the emissivity source to the fixed value before the exit step.
  EventAdapters::OnCloseUp(cbEmissSrc, [this] { cbOutModeCloseUp(); });
  EventAdapters::OnExit(cbEmissSrc, [this] { cbOutModeCloseUp(); });
  EventAdapters::OnCloseUp(cbAmbSrc, [this] { cbAmbSrcCloseUp(); });
  EventAdapters::OnExit(cbAmbSrc, [this] { cbAmbSrcCloseUp(); });
  // A mark set while the binder loads values is ignored; otherwise a decode would write the alarm
  // bit and start an exit step in the middle of loading.
  EventAdapters::OnCheckClick(cbAlarm, [this] {
    if (!loading_) cbAlarmClick();
  });
  EventAdapters::OnCheckClick(cbFailsafe, [this] { cbFailsafeClick(); });
  EventAdapters::OnCloseUp(cbHoldMode, [this] { cbHoldModeCloseUp(); });
  EventAdapters::OnComboChange(cbAlarmSource, [this] { cbAlarmSourceChange(); });
  // While loading, only the mode label follows the box; a user's click also writes the switch bit
  // into the image.
  EventAdapters::OnCheckClick(cbSwitches, [this] {
    if (loading_)
      cbSwitchesClick();
    else
      cbSwitchesUserClick();
  });
  // The IN-pin group is one widget shared by all pages and moves to whichever page is shown.
  connect(pControl, &QTabWidget::currentChanged, this, [this] { pControlChange(); });
  ChangeTimer->OnFire = [this](int) { ChangeTimerTimer(); };
  SwitchPoller->OnReading = [this](std::optional<std::uint8_t> reading) { ShowSwitchReading(reading); };

  connect(bDaten_Anzeigen, &QPushButton::clicked, this, [this] { bDaten_AnzeigenClick(); });
  connect(bDaten_uebernehmen, &QPushButton::clicked, this, [this] { bDaten_uebernehmenClick(); });
  connect(EingabeEnerTab1, &QAction::triggered, this, [this] { EingabeEnerTab1Click(); });
  connect(BerechneLSBFolienspezial1, &QAction::triggered, this, [this] { BerechneLSBFolienspezial1Click(); });

  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(btnDefault); });
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
}

// Maps a unit slot number to its label through the rules' name table; nullptr when the rules name
// no label for that slot.
QLabel* TDazo4_20DeviceSetupDLg::UnitLabel(int pair) const {
  const char* name = Dazo4_20Rules::UnitLabelName(pair);
  return name == nullptr ? nullptr : Control<QLabel>(QString::fromLatin1(name));
}

QLabel* TDazo4_20DeviceSetupDLg::UnitCaption(int pair) const {
  const char* name = Dazo4_20Rules::UnitCaptionName(pair);
  return name == nullptr ? nullptr : Control<QLabel>(QString::fromLatin1(name));
}

// --- Images in and out --------------------------------------------------------------------

void TDazo4_20DeviceSetupDLg::SetImages(const TBrioSetupImages& images, const TBrioSetupContext& context) {
  // The whole set is kept so that Images() returns the images this dialog never edits exactly as
  // they were given.
  all_ = images;
  context_ = context;
  images_.Config = images.Config;
  images_.Calibration = images.Calibration;
  images_.NewCalibration = images.NewCalibration;
  caps_ = TDazo4_20Caps::Of(images, context.DeviceType);
  // No decode of these images exists yet, so until the next Decode an encode runs without a
  // baseline and encodes every field from its value.
  baseline_.reset();
  loadedFromFile_ = false;
  // For example, a range reaching 1600 degrees Celsius gives 0.01 s steps, while a 1000 degree
  // range keeps the coarse steps.
  UpdateHoldRangeTexts(Dazo4_20Codec::FineTimeResolutionFor(context.RangeHigh));
}

TBrioSetupImages TDazo4_20DeviceSetupDLg::Images() const {
  // Starts from the stored set and replaces only the three images this dialog edits.
  TBrioSetupImages images = all_;
  images.Config = images_.Config;
  images.Calibration = images_.Calibration;
  images.NewCalibration = images_.NewCalibration;
  return images;
}

void TDazo4_20DeviceSetupDLg::SelectFirstPage() { pControl->setCurrentIndex(kPageGeneral); }

void TDazo4_20DeviceSetupDLg::UpdateHoldRangeTexts(bool fine) {
  // Stored in the caps as well, so the decode and the encode use the same steps that the hints
  // show.
  caps_.FineTimeResolution = fine;
  holdRange_ = Dazo4_20Codec::UpdateHoldRangeTexts(fine);
  eAvg->setToolTip(holdRange_.AvgHint);
  eHTime->setToolTip(holdRange_.HoldTimeHint);
  lblHoldTimeRemark->setText(holdRange_.HoldTimeRemark);
  lblHoldTimeRemark->adjustSize();
}

void TDazo4_20DeviceSetupDLg::ParamsToControls() {
  // The pin-function step must follow every decode.
  Decode();
  UpdatePinFunctions();
}

void TDazo4_20DeviceSetupDLg::Decode() {
  // The current values are read first because the decode leaves some of them alone, such as the
  // ambient source when no item matches its code.
  SetupValues values = binder_.Read();
  Dazo4_20Codec::Decode(images_, caps_, context_.Fahrenheit, loadedFromFile_, values);
  // Only the first decode after a file load shows the 4 mA and 20 mA temperatures as stored; later
  // decodes move them into the device range.
  loadedFromFile_ = false;
  // The next encode compares the values against this pair and keeps the image bits of every field
  // that has not changed.
  baseline_ = Dazo4_20Baseline{images_, values};
  binder_.Load(values);
  // Starts the change timer so its tick applies the list rules to the values just loaded.
  ChangeTimer->Change(0);
  // The hold-time row changes visibility only when the rule for this hold mode gives a value; the
  // group's height always follows the rule.
  const Dazo4_20Rules::TPostProcessing p = Dazo4_20Rules::PostProcessing(cbHoldMode->currentIndex());
  if (p.HoldTimeVisible) W::Show({eHTime, lblHoldTime}, *p.HoldTimeVisible);
  gbPostProcessing->resize(gbPostProcessing->width(), p.Height);
  lblHoldTimeRemark->setVisible(W::VisibleFlag(lblHoldTime));
  // UpdatePinFunctions sets this label again right afterwards, from what it decided about the IN
  // pin.
  ShowInPinLabel(Dazo4_20Codec::InPinConfigText(images_));
}

void TDazo4_20DeviceSetupDLg::ShowInPinLabel(const TDazo4_20Text& text) {
  lblINPinConfig->setText(OtherText(text.Key, text.Default));
}

void TDazo4_20DeviceSetupDLg::UpdatePinFunctions() {
  SetupValues values = binder_.Read();
  // This call may change images_: an IN pin that nothing else uses becomes a communication input.
  const TDazo4_20PinFunctions pins = Dazo4_20Codec::UpdatePinFunctions(images_, caps_, values);
  binder_.Load(values);
  // The alarm group and each of its direct children are enabled together, and the group's size
  // follows its state.
  gbAlarm->setEnabled(pins.AlarmGroupEnabled);
  gbAlarm->resize(Dazo4_20Rules::AlarmGroupSize(pins.AlarmGroupEnabled));
  for (QWidget* child : gbAlarm->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->setEnabled(pins.AlarmGroupEnabled);
  ShowInPinLabel(pins.InPinConfig);
  // Each unit label copies its caption's enabled state, so labels inside a disabled group grey out
  // with it.
  for (int pair = 1; pair <= Dazo4_20Rules::kUnitSlots; ++pair)
    if (QLabel* caption = UnitCaption(pair); caption != nullptr && UnitLabel(pair) != nullptr)
      UnitLabel(pair)->setEnabled(caption->isEnabled());
  if (caps_.HasEmissivitySwitches()) cbSwitchesClick();
}

bool TDazo4_20DeviceSetupDLg::ControlsToParams(bool bringToFront) {
  // Without a baseline (nullptr) every field is encoded from its value; on a refused field images_
  // stays unchanged and that field is reported.
  const std::optional<BrioFieldError> error = Dazo4_20Codec::Encode(
      binder_.Read(), baseline_ ? &*baseline_ : nullptr, caps_, context_.Fahrenheit, images_);
  if (!error) return true;
  // bringToFront is true only for OK, so only then is the page of the refused control shown and
  // focused.
  ShowValueError(error->Caption, binder_.Control(error->Control), bringToFront);
  return false;
}

void TDazo4_20DeviceSetupDLg::ShowValueError(const QString& caption, QWidget* control, bool bringToFront) {
  Message(BrioFieldError{QString(), caption}.Message());
  if (!bringToFront || control == nullptr) return;
  W::ShowPageOf(pControl, control);
  // Focus goes to the control only when it can take it: visible within this dialog and enabled.
  if (control->isVisibleTo(this) && control->isEnabled()) control->setFocus(Qt::OtherFocusReason);
}

// --- The exit step and the handlers -------------------------------------------------------

void TDazo4_20DeviceSetupDLg::eAvgExit() {
  // A focus change raised while a step runs, or while the defaults are loaded, starts no second
  // step.
  if (busy_ || exiting_) return;
  LoadingGuard running(exiting_);
  // The pin-function step must come before every encode.
  UpdatePinFunctions();
  // The result is ignored here: a refused field shows its message, but its page is not brought to
  // the front.
  ControlsToParams(false);
  // Whatever the check gave: the fields show what the image holds.
  Decode();
}

void TDazo4_20DeviceSetupDLg::EditImageThenExit(const std::function<void(Dazo4_20Images&)>& edit) {
  // The image edit is skipped under the same conditions as the exit step it leads into.
  if (busy_ || exiting_) return;
  edit(images_);
  eAvgExit();
}

void TDazo4_20DeviceSetupDLg::cbOutModeDropDown() { ChangeTimer->Discard(); }

void TDazo4_20DeviceSetupDLg::cbOutModeCloseUp() {
  EditImageThenExit([](Dazo4_20Images& images) { Dazo4_20Codec::cbOutModeCloseUp(images); });
}

void TDazo4_20DeviceSetupDLg::cbAmbSrcCloseUp() {
  // The index is read here and captured by value, so the edit uses the item chosen at close-up.
  const int item = cbAmbSrc->currentIndex();
  EditImageThenExit([item](Dazo4_20Images& images) { Dazo4_20Codec::cbAmbSrcCloseUp(images, item); });
}

void TDazo4_20DeviceSetupDLg::cbAlarmClick() {
  const bool checked = cbAlarm->isChecked();
  EditImageThenExit([checked](Dazo4_20Images& images) { Dazo4_20Codec::cbAlarmClick(images, checked); });
}

// The fail-safe group's enable state is a tick rule, so a click only restarts the timer.
void TDazo4_20DeviceSetupDLg::cbFailsafeClick() { ChangeTimer->Change(0); }

void TDazo4_20DeviceSetupDLg::cbHoldModeCloseUp() {
  EditImageThenExit([](Dazo4_20Images& images) { Dazo4_20Codec::cbHoldModeCloseUp(images); });
}

void TDazo4_20DeviceSetupDLg::cbAlarmSourceChange() {
  // Alarm source items 2 and 3 are empty and show neither row; UnitLabel(2) and UnitLabel(12) are
  // the unit labels of the two rows.
  const Dazo4_20Rules::TAlarmRows rows = Dazo4_20Rules::AlarmRows(cbAlarmSource->currentIndex());
  W::Show({lblAl_Object, eAl_Object, UnitLabel(2)}, rows.TargetVisible);
  W::Show({lblAl_Head, eAl_Head, UnitLabel(12)}, rows.HeadVisible);
}

void TDazo4_20DeviceSetupDLg::cbSwitchesUserClick() {
  // The user's click reaches the image at once: the pin functions of the
  // next exit step set the box from the image again.
  const bool checked = cbSwitches->isChecked();
  EditImageThenExit([checked](Dazo4_20Images& images) { SetSwitchBit(images, checked); });
  // The label follows the box even when the exit step was skipped.
  cbSwitchesClick();
}

void TDazo4_20DeviceSetupDLg::cbSwitchesClick() {
  using S = Dazo4_20Switches;
  lblSwitchMode->setText(cbSwitches->isChecked() ? OtherText(S::kModeOnKey, S::kModeOnDefault)
                                                 : OtherText(S::kModeOffKey, S::kModeOffDefault));
}

void TDazo4_20DeviceSetupDLg::pControlChange() { MoveInPinGroup(); }

// Reparents the shared group at its current position; Qt hides a widget when its parent changes,
// so show() is needed.
void TDazo4_20DeviceSetupDLg::MoveInPinGroup() {
  QWidget* page = pControl->currentWidget();
  // With no current page, or the group already on it, nothing moves.
  if (page == nullptr || gbINPinConfig->parentWidget() == page) return;
  const QPoint at = gbINPinConfig->pos();
  gbINPinConfig->setParent(page);
  gbINPinConfig->move(at);
  gbINPinConfig->show();
}

// Collects the list indexes and the fail-safe mark, lets the rules' Tick decide, then applies the
// result to the controls.
void TDazo4_20DeviceSetupDLg::ChangeTimerTimer() {
  ChangeTimer->Discard();
  Dazo4_20Rules::TTickInput in;
  for (int n = 0; n < Dazo4_20Rules::kBurstChannels; ++n) in.Burst[n] = cbBurst[n]->currentIndex();
  in.OutMode = cbOutMode->currentIndex();
  in.HoldMode = cbHoldMode->currentIndex();
  in.EmissivitySource = cbEmissSrc->currentIndex();
  in.AmbientSource = cbAmbSrc->currentIndex();
  in.Failsafe = cbFailsafe->isChecked();
  const Dazo4_20Rules::TTickResult r = Dazo4_20Rules::Tick(in);
  {
    // Burst lists the rules corrected are set under the loading flag, as a decode would set them;
    // only lists whose index differs are touched.
    LoadingGuard guard(loading_);
    for (int n = 0; n < Dazo4_20Rules::kBurstChannels; ++n)
      if (cbBurst[n]->currentIndex() != r.Burst[n]) cbBurst[n]->setCurrentIndex(r.Burst[n]);
  }
  gbBurst->setVisible(r.BurstVisible);
  W::Enable({lblHoldTime, lblHoldTimeRemark, eHTime}, r.HoldTimeEnabled);
  W::Enable({eHSchwelle, eHHysterese, lblThreshold, lblHysterese}, r.ThresholdEnabled);
  W::Enable({lblEmiss, eEmiss}, r.EmissivityEnabled);
  lblFixAmb->setEnabled(r.FixedAmbientShown);
  eFixAmb->setVisible(r.FixedAmbientShown);
  gbFailsafe->setEnabled(r.FailsafeEnabled);
  // Like the alarm group, the fail-safe group and its direct children are enabled together, and
  // the group is resized by the rule.
  gbFailsafe->resize(r.FailsafeSize);
  for (QWidget* child : gbFailsafe->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->setEnabled(r.FailsafeEnabled);
  // Enable states changed above, so the unit labels copy their captions again.
  for (int pair = 1; pair <= Dazo4_20Rules::kUnitSlots; ++pair)
    if (QLabel* caption = UnitCaption(pair); caption != nullptr && UnitLabel(pair) != nullptr)
      UnitLabel(pair)->setEnabled(caption->isEnabled());
}

// --- The emissivity switches ------------------------------------------------------------------

void TDazo4_20DeviceSetupDLg::ShowSwitchReading(std::optional<std::uint8_t> reading) {
  // The driver's form of a reading: the byte, or -1 for a failed read.
  const std::int8_t driverReading = reading ? static_cast<std::int8_t>(*reading) : std::int8_t{-1};
  using S = Dazo4_20Switches;
  // The caption shows the driver's form of the reading, with -1 for a failed read.
  lblSwitches->setText(S::SwitchesCaption(OtherText(S::kSwitchesKey, S::kSwitchesDefault), driverReading));
  // The mode label changes only when ModeCaption returns a text; otherwise it keeps its last text.
  if (const std::optional<QString> mode = S::ModeCaption(
          driverReading, eEmiss->text(), cbSwitches->isChecked(), OtherText(S::kModeOnKey, S::kModeOnDefault),
          OtherText(S::kModeOffKey, S::kModeOffDefault)))
    lblSwitchMode->setText(*mode);
}

// --- OK, Cancel and the factory defaults --------------------------------------------------------

void TDazo4_20DeviceSetupDLg::btnOKClick() {
  // The press on OK left a control, whose exit step started the change
  // timer: its rules apply to the controls before the encode reads them.
  // A change a busy rule put off is waited for: OK comes back once it fired.
  if (!ChangeTimer->RunPendingOrWait([this] { btnOKClick(); })) return;
  // The dialog closes only when every field encodes; otherwise the refused field is shown on its
  // page.
  if (ControlsToParams(true)) accept();
}

void TDazo4_20DeviceSetupDLg::btnCancelClick() { reject(); }

void TDazo4_20DeviceSetupDLg::btnDefaultClick(QObject* sender) {
  // Only a press on the button asks for confirmation; any other caller, such as the fallback after
  // a failed decode, applies the defaults without asking.
  const bool fromButton = sender != nullptr && sender == btnDefault;
  // Without an AskYesNo hook the press counts as a no and nothing changes.
  if (fromButton && !(AskYesNo && AskYesNo(OtherText(LNG_OTHER_TEXT("YouAreSure", "You are sure ?")))))
    return;
  ChangeTimer->Discard();
  SetupValues values = binder_.Read();
  const std::optional<BrioFieldError> error =
      Dazo4_20Codec::ApplyDefaults(caps_, context_.Fahrenheit, images_, values);
  {
    // The values are loaded under busy_, so the exit steps and image edits that loading may
    // trigger do not run.
    LoadingGuard busy(busy_);
    binder_.Load(values);
  }
  // When the device range refuses a default, the controls keep the loaded values and no decode
  // follows.
  if (error) {
    ShowValueError(error->Caption, binder_.Control(error->Control), true);
    return;
  }
  // The fields show what the image now holds, the states follow.
  ParamsToControls();
  // Loaded after the decode, which would otherwise replace them, so that the two head fail-safe
  // currents read "4" and "20".
  SetupValues currents;
  Dazo4_20Codec::SetDefaultCurrentTexts(currents);
  binder_.Load(currents);
}

// --- The configuration file -----------------------------------------------------------------

void TDazo4_20DeviceSetupDLg::btnSaveClick() {
  const std::uint8_t type = context_.DeviceType;
  // The save dialog proposes the device prefix, the serial number from the calibration image, and
  // ".cfg".
  const TBrioFileQuestion question{TBrioFileQuestion::TMode::Save, Dazo4_20ConfigFile::NameFilters(type),
                                   Dazo4_20ConfigFile::SelectedNameFilter(type),
                                   Dazo4_20ConfigFile::DefaultFileName(type, images_.Calibration)};
  AskFileThen(question, [this](const QString& file) { SaveConfig(file); });
}

void TDazo4_20DeviceSetupDLg::btnLoadClick() {
  const std::uint8_t type = context_.DeviceType;
  // The open dialog proposes the device prefix followed by "*.cfg".
  const TBrioFileQuestion question{TBrioFileQuestion::TMode::Open, Dazo4_20ConfigFile::NameFilters(type),
                                   Dazo4_20ConfigFile::SelectedNameFilter(type),
                                   Dazo4_20ConfigFile::LoadPattern(type)};
  AskFileThen(question, [this](const QString& file) { LoadConfig(file); });
}

bool TDazo4_20DeviceSetupDLg::SaveConfig(const QString& fileName) {
  // The file holds the images as they stand (the last exit step's).
  const Dazo4_20ConfigFile::Result result = Dazo4_20ConfigFile::Save(fileName, images_);
  // A failed write shows the file module's message; an earlier file keeps its contents.
  if (!result) Message(result.Error);
  return result.Ok;
}

bool TDazo4_20DeviceSetupDLg::LoadConfig(const QString& fileName) {
  // Only the configuration block is replaced; the calibration images always stay the device's own.
  const Dazo4_20ConfigFile::Result result = Dazo4_20ConfigFile::Load(fileName, images_);
  if (!result) {
    Message(result.Error);
    return false;
  }
  // Makes the next decode show the 4 mA and 20 mA temperatures as stored in the file.
  loadedFromFile_ = true;
  baseline_.reset();
  // This decode records the loaded image as the new baseline.
  ParamsToControls();
  return true;
}

// --- The factory-data page ----------------------------------------------------------------------

void TDazo4_20DeviceSetupDLg::bDaten_AnzeigenClick() {
  // The grid built from the calibration images in the caps' layout is kept, so Take later receives
  // it next to the edited grid.
  shownFactoryGrid_ = Dazo4_20FactoryData::Show(images_, caps_.Layout(), texts_.OtherTexts());
  factoryPage_.Show(shownFactoryGrid_);
  // Taking is possible only after the data has been shown; FormShow disables it again for each
  // showing.
  bDaten_uebernehmen->setEnabled(true);
  // The popup's commands work on the old layout's rows.
  const bool old = caps_.Layout() == BrioCalibrationLayout::TLayout::Old;
  EingabeEnerTab1->setEnabled(old);
  BerechneLSBFolienspezial1->setEnabled(old);
}

void TDazo4_20DeviceSetupDLg::bDaten_uebernehmenClick() {
  // Works on a copy: a grid that Take refuses leaves every image as it was.
  Dazo4_20Images images = images_;
  if (!Dazo4_20FactoryData::Take(factoryPage_.Read(), shownFactoryGrid_, images, caps_.Layout(),
                                 texts_.OtherTexts())) {
    Message(BrioFactoryData::TakeErrorText(texts_.OtherTexts()));
    return;
  }
  images_ = images;
}

void TDazo4_20DeviceSetupDLg::EingabeEnerTab1Click() {
  // Only the old layout has an energy table (its TempTab rows).
  if (caps_.Layout() != BrioCalibrationLayout::TLayout::Old) return;
  // With no AskText hook, an empty answer goes to EnterEnerTab.
  const QString answer =
      AskText ? AskText(Dazo4_20FactoryData::EnerTabCaption(texts_.OtherTexts())) : QString();
  BrioFactoryGrid grid = factoryPage_.Read();
  // The energy table has rows of its own in the old layout only.
  if (!Dazo4_20FactoryData::EnterEnerTab(answer, grid, caps_.Layout(), texts_.OtherTexts())) {
    Message(BrioFactoryData::TableErrorText(texts_.OtherTexts()));
    return;
  }
  // Only the grid changes here; the images change only when the grid is taken.
  factoryPage_.Show(grid);
}

void TDazo4_20DeviceSetupDLg::BerechneLSBFolienspezial1Click() {
  // Like the energy-table command, this one works only on the old layout's rows.
  if (caps_.Layout() != BrioCalibrationLayout::TLayout::Old) return;
  BrioFactoryGrid grid = factoryPage_.Read();
  QString error;
  // On failure the message it fills in is shown, and the grid on screen stays as it was.
  if (!Dazo4_20FactoryData::ComputeBlackBodyLsb(grid, images_, &error, texts_.OtherTexts())) {
    Message(error);
    return;
  }
  factoryPage_.Show(grid);
}

// --- Showing ----------------------------------------------------------------------------------

void TDazo4_20DeviceSetupDLg::showEvent(QShowEvent* event) {
  // The base class runs first, then the dialog's own setup for this showing.
  QDialog::showEvent(event);
  FormShow();
}

void TDazo4_20DeviceSetupDLg::done(int result) {
  // Every close, by OK or Cancel, stops the switch polling and drops a pending tick before the
  // base class ends the dialog.
  SwitchPoller->Stop();
  ChangeTimer->Discard();
  QDialog::done(result);
}

void TDazo4_20DeviceSetupDLg::FormShow() {
  const bool service = ServiceMode();
  // The calibration page is offered only in service mode.
  TSetupFormBuilder::OfferPage(pControl, kPageKali, service);
  btnDefault->setVisible(!caps_.IsDuna2W2Mv2);
  gbSwitches->setVisible(caps_.HasEmissivitySwitches());
  // The poller gets the read hook on each showing, and only a device with emissivity switches
  // starts polling.
  SwitchPoller->StartRead = StartSwitchRead;
  // Only a device with switches is asked for them.
  if (caps_.HasEmissivitySwitches())
    SwitchPoller->Start();
  else
    SwitchPoller->Stop();
  // Factory data from an earlier showing is dropped; it must be shown again before it can be
  // taken.
  factoryPage_.Clear();
  shownFactoryGrid_.clear();
  bDaten_uebernehmen->setEnabled(false);
  // Lists are refilled with the current language texts, and each keeps its index while that index
  // still exists.
  FillLists();
  PlaceAlarmBox();
  SetHints();
  MoveInPinGroup();
  {
    const Dazo4_20Images& i = images_;
    cbFailsafe->setChecked(Dazo4_20Codec::FailsafeMarkOf(i));
    // Mode byte bit 0x08 gives the ambient fail-safe mark and bit 0x10 the target fail-safe mark;
    // cbFailsafe is set when either bit is set.
    cbAmbFailSafe->setChecked((i.Config.Data[Dazo4_20Codec::kModeByte] & 0x08) != 0);
    cbTargetFailSafe->setChecked((i.Config.Data[Dazo4_20Codec::kModeByte] & 0x10) != 0);
  }
  UpdateUnitLabels();
  // Shows or hides the alarm rows to match the list's current item.
  cbAlarmSourceChange();
}

void TDazo4_20DeviceSetupDLg::FillLists() {
  // Runs under loading_, so the index changes caused by refilling are treated as loading.
  LoadingGuard guard(loading_);
  const auto fill = [](QComboBox* combo, const QStringList& items) {
    const int index = combo->currentIndex();
    combo->clear();
    combo->addItems(items);
    // An index beyond the new list becomes -1, meaning no selection; for example, index 3 in a
    // two-item list.
    combo->setCurrentIndex(index < combo->count() ? index : -1);
  };
  fill(cbHoldMode, {OtherTextOrKey(LNG_OTHER_KEY("Off")), OtherText(LNG_OTHER_TEXT("PeakHold", "Peak hold")),
                    OtherText(LNG_OTHER_TEXT("ValleyHold", "Valley hold")),
                    OtherText(LNG_OTHER_TEXT("AdvPeakHold", "Adv. peak hold")),
                    OtherText(LNG_OTHER_TEXT("AdvValleyHold", "Adv. valley hold"))});
  const QString fixed = OtherText(LNG_OTHER_TEXT("FixedValue", "Fixed value"));
  // The emissivity source list has a single item, the fixed value.
  fill(cbEmissSrc, {fixed});
  fill(cbAmbSrc, {OtherTextOrKey(LNG_OTHER_KEY("Internal")) + QStringLiteral(" (") +
                      OtherTextOrKey(LNG_OTHER_KEY("Head")) + QStringLiteral(")"),
                  fixed});
  fill(cbOutMode, {OtherText(LNG_OTHER_TEXT("CommOutput", "communication output")),
                   OtherText(LNG_OTHER_TEXT("BurstOutput", "burst output"))});
  const QStringList burst = {OtherText(LNG_OTHER_TEXT("None", "<none>")),
                             OtherText(LNG_OTHER_TEXT("ProcessTemp", "Process temp.")),
                             OtherText(LNG_OTHER_TEXT("InternalTemp", "Internal temp.")),
                             OtherTextOrKey(LNG_OTHER_KEY("Emissivity")),
                             OtherTextOrKey(LNG_OTHER_KEY("Transmissivity")),
                             OtherText(LNG_OTHER_TEXT("AmbientTemp", "Ambient temp.")),
                             OtherText(LNG_OTHER_TEXT("ActTargetTemp", "Act. target temp.")),
                             OtherText(LNG_OTHER_TEXT("BoxTemp", "Electronic temp."))};
  for (QComboBox* c : cbBurst) fill(c, burst);
  // Two further empty items count as head for the encode and show neither
  // alarm row.
  fill(cbAlarmSource, {OtherText(LNG_OTHER_TEXT("TargetTemp", "Target temp")),
                       OtherText(LNG_OTHER_TEXT("HeadTemp", "Head temp")), QString(), QString()});
  const QString normally = OtherTextOrKey(LNG_OTHER_KEY("Normally")) + QStringLiteral(" ");
  fill(cbAlarmMode,
       {normally + OtherTextOrKey(LNG_OTHER_KEY("Open")), normally + OtherTextOrKey(LNG_OTHER_KEY("Close"))});
}

void TDazo4_20DeviceSetupDLg::PlaceAlarmBox() {
  // Puts the check box on the group's top edge, 10 pixels after the width of its title, and raises
  // it above the group's frame.
  const auto place = [](QCheckBox* box, QGroupBox* group) {
    const int x = group->x() + QFontMetrics(group->font()).horizontalAdvance(group->title()) + 10;
    box->move(x, group->y());
    box->raise();
  };
  place(cbAlarm, gbAlarm);
  place(cbFailsafe, gbFailsafe);
}

void TDazo4_20DeviceSetupDLg::SetHints() {
  const float low = caps_.RangeLow, high = caps_.RangeHigh;
  // The fixed ambient hint runs from -20 to the device's upper limit, the head alarm hint from -20
  // to 125, and the other temperature hints over the whole device range.
  eFixAmb->setToolTip(Dazo4_20Rules::RangeHint(-20.0f, high));
  for (QLineEdit* e : {eTmin, eTmax, eAl_Object, eTargetFsTmin, eTargetFsTmax, eHSchwelle})
    e->setToolTip(Dazo4_20Rules::RangeHint(low, high));
  eAl_Head->setToolTip(Dazo4_20Rules::RangeHint(-20.0f, 125.0f));
}

void TDazo4_20DeviceSetupDLg::UpdateUnitLabels() {
  // A label without a caption gets a blank and the unit; a label with a caption gets the unit
  // placed into the format's %s (default "[%s]:") and is positioned by the builder next to its
  // caption.
  const QString unit = UnitText();
  const QString format = OtherText(LNG_OTHER_TEXT("TempLabelString", "[%s]:"));
  for (int pair = 1; pair <= Dazo4_20Rules::kUnitSlots; ++pair) {
    QLabel* label = UnitLabel(pair);
    if (label == nullptr) continue;
    QLabel* caption = UnitCaption(pair);
    if (caption == nullptr) {
      label->setText(QStringLiteral(" ") + unit);
      label->adjustSize();
      continue;
    }
    TSetupFormBuilder::PlaceUnitLabel(label, caption,
                                      QStringLiteral(" ") + NumberText::Format(format, {unit}));
  }
}
