/*
 * Runs the first-generation Brio device setup dialog. It holds the configuration and calibration
 * images, decodes them into its bound controls and encodes the controls back on OK. Changes made
 * while the loading_ guard is held are kept from the change handlers, and exiting_ keeps the
 * field-exit routine from running nested. Field exits and list choices pass the IN pin and source
 * bytes through TBrioDeviceSetupRules, write them into the image, then encode and decode again,
 * while the change timer applies the visibility and burst rules. Save and Load go through
 * BrioConfigFile with a registry of the bound controls.
 */
#include "setup_brio/brio_device_setup_dlg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include "platform/number_text.h"
#include "setup_brio/brio_config_file.h"
#include "setup_brio/brio_file_question.h"
#include "setup_brio/brio_first_gen_codec.h"
#include "setup_brio/brio_first_gen_config_file.h"
#include "setup_common/setup_change_timer.h"
#include "setup_common/setup_form_builder.h"
#include "ui/event_adapters.h"
#include "ui/form_registry.h"
#include "ui/lng_ini_supp.h"

namespace {

// Configuration image bytes for the IN pin setting and the sources; InPinBytes reads them together
// and ApplyByteRule writes them back.
constexpr std::size_t kInPinByte = 44;
constexpr std::size_t kSourcesByte = 45;
// The calibration's converter scale word (0x10D0) and a nominal value for it.
constexpr std::size_t kScaleWordIndex = 0x10D0 - 0x1080;
constexpr std::uint16_t kNominalScale = 4096;

}  // namespace

// Pages are created before BindAll so the binder can find their controls, and events are wired
// only after binding.
TBrioDeviceSetupDLg::TBrioDeviceSetupDLg(QWidget* owner) : QDialog(owner), binder_(loading_) {
  CreatePages();
  binder_.BindAll(this);
  BindEvents();
  FormRegistry::Add(this);
  // Message and btnDefaultClick go through these hooks rather than calling QMessageBox directly.
  ShowMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
  AskYesNo = [this](const QString& question) {
    return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
}

TBrioDeviceSetupDLg::~TBrioDeviceSetupDLg() { FormRegistry::Remove(this); }

void TBrioDeviceSetupDLg::BindEvents() {
  // Fields whose exit runs the field-exit routine.
  for (QWidget* w : std::initializer_list<QWidget*>{
           eTrans,      eAvg,       eEmiss,      eFixAmb,    eAlarm2,   eAlarmMVmin,   eAlarmMVmax,
           eFsmVmin,    eFsmVmax,   eTmin,       eTmax,      eMVmin,    eMVmax,        eAlarm1,
           eHTime,      eHSchwelle, eHHysterese, eGain,      eOffs,     cbFsAmb,       cbFsTarget,
           cbBurst[0],  cbBurst[1], cbBurst[2],  cbBurst[3], cbOutMode, cbAlarmSource, cbAlarmMode,
           cbLEDsource, cbLEDmode,  cbHoldMode})
    EventAdapters::OnExit(w, [this] { eAvgExit(); });
  // The source lists apply their byte rule both on leaving and when the drop-down closes, so a
  // pick takes effect without leaving the list.
  EventAdapters::OnExit(cbEmissSrc, [this] { EmissivitySourceChosen(); });
  EventAdapters::OnCloseUp(cbEmissSrc, [this] { EmissivitySourceChosen(); });
  EventAdapters::OnExit(cbAmbSrc, [this] { AmbientSourceChosen(); });
  EventAdapters::OnCloseUp(cbAmbSrc, [this] { AmbientSourceChosen(); });
  // Closing any of these lists goes through EmissivitySourceChosen, which applies the emissivity
  // byte rule and then eAvgExit.
  for (QComboBox* c : {cbOutMode, cbAlarmSource, cbAlarmMode}) {
    EventAdapters::OnDropDown(c, [this] { ChangeTimer->Discard(); });
    EventAdapters::OnCloseUp(c, [this] { EmissivitySourceChosen(); });
  }
  EventAdapters::OnCloseUp(cbHoldMode, [this] { HoldModeClosedUp(); });
  // The click action is skipped while loading_ is held, so checks set by code (in
  // UpdateControlStates, for example) do not start the byte rule again.
  EventAdapters::OnCheckClick(cbAlarm, [this] {
    if (!loading_) cbAlarmClick();
  });
  // The failsafe box only restarts the change timer, whose rules set the group's visibility and
  // enablement.
  EventAdapters::OnCheckClick(cbFailsafe, [this] { ChangeTimer->Change(0); });
  // The IN pin group is moved onto whichever page is shown.
  connect(pControl, &QTabWidget::currentChanged, this, [this] { MoveInPinGroup(); });
  ChangeTimer->OnFire = [this](int) { ChangeTimerTimer(); };
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(btnDefault); });
  connect(btnSave, &QPushButton::clicked, this, [this] {
    // Save offers a default file name built from the calibration's serial number; Load offers a
    // pattern instead.
    const TBrioFileQuestion question{TBrioFileQuestion::TMode::Save, BrioFirstGenConfigFile::NameFilters(),
                                     BrioFirstGenConfigFile::SelectedNameFilter(),
                                     BrioFirstGenConfigFile::DefaultFileName(images_.Calibration)};
    if (const QString file = question.Ask(this); !file.isEmpty()) SaveConfig(file);
  });
  connect(btnLoad, &QPushButton::clicked, this, [this] {
    const TBrioFileQuestion question{TBrioFileQuestion::TMode::Open, BrioFirstGenConfigFile::NameFilters(),
                                     BrioFirstGenConfigFile::SelectedNameFilter(),
                                     BrioFirstGenConfigFile::LoadPattern()};
    if (const QString file = question.Ask(this); !file.isEmpty()) LoadConfig(file);
  });
}

// --- Images in and out --------------------------------------------------------------

void TBrioDeviceSetupDLg::SetImages(const TBrioSetupImages& images, const TBrioSetupContext& context) {
  // Only stored here; the controls change on the next ParamsToControls.
  images_ = images;
  context_ = context;
}

void TBrioDeviceSetupDLg::SelectFirstPage() { pControl->setCurrentIndex(kPageGeneral); }

std::int16_t TBrioDeviceSetupDLg::Variant() const {
  return BrioFirstGenCalibration::From(images_.Calibration).Variant;
}

void TBrioDeviceSetupDLg::ParamsToControls() {
  Decode();
  UpdateControlStates();
}

void TBrioDeviceSetupDLg::Decode() { Decode(images_.Calibration); }

void TBrioDeviceSetupDLg::Decode(const BrioCalibrationImage& calibration) {
  // Starts from the controls' current values, so entries the codec does not write keep what they
  // hold.
  SetupValues values = binder_.Read();
  // Throws before any control changed when the image cannot be decoded.
  BrioFirstGenCodec::ParamsToControls(images_.Config, calibration, context_.Fahrenheit, values);
  // All values are loaded at once, then the change timer is started so its rules follow the new
  // values.
  binder_.Load(values);
  ChangeTimer->Change(0);
  ResizePostProcessing(cbHoldMode->currentIndex());
  const BrioLanguageText label = BrioFirstGenCodec::InPinLabel(images_.Config);
  ShowInPinLabel(label.Key, label.DefaultText);
}

void TBrioDeviceSetupDLg::ShowInPinLabel(const char* key, const char* defaultText) {
  // A null or empty key clears the label instead of looking up a text.
  lblINPinConfig->setText(key == nullptr || *key == 0 ? QString() : OtherText(key, defaultText));
}

bool TBrioDeviceSetupDLg::ControlsToParams() {
  // Encodes into a copy, so a failed encode leaves images_.Config as it was.
  BrioConfigImage encoded = images_.Config;
  const std::optional<BrioFieldError> error =
      BrioFirstGenCodec::ControlsToParams(binder_.Read(), images_.Calibration, context_.Fahrenheit, encoded);
  if (!error) {
    images_.Config = encoded;
    return true;
  }
  ShowValueError(error->Caption, binder_.Control(error->Control));
  return false;
}

void TBrioDeviceSetupDLg::ShowValueError(const QString& caption, QWidget* control) {
  // The message is built from a BrioFieldError with an empty name and this caption.
  Message(BrioFieldError{QString(), caption}.Message());
  if (control == nullptr) return;
  // Selects the tab that contains the control, so the focus lands on a widget that can be seen.
  for (int page = 0; page < pControl->count(); ++page)
    if (pControl->widget(page)->isAncestorOf(control)) pControl->setCurrentIndex(page);
  control->setFocus(Qt::OtherFocusReason);
}

void TBrioDeviceSetupDLg::eAvgExit() {
  // With the guard held, nested calls made during the routine return at once.
  if (exiting_) return;
  LoadingGuard running(exiting_);
  UpdateControlStates();
  // The result is not checked here: an error has already been shown, and the decode below shows
  // the image as it now stands.
  ControlsToParams();
  try {
    Decode();
  } catch (const BrioDecodeError&) {
    // The image held before the exit decoded; an encode that left one that
    // does not (a zero slope) keeps the fields as typed until they are fixed.
  }
}

void TBrioDeviceSetupDLg::btnOKClick() {
  // The press on OK left a control, whose exit step started the change
  // timer: its rules apply to the controls before the encode reads them.
  // A change a busy rule put off is waited for: OK comes back once it fired.
  if (!ChangeTimer->RunPendingOrWait([this] { btnOKClick(); })) return;
  if (ControlsToParams()) accept();
}

// --- Model rules ----------------------------------------------------------------------

void TBrioDeviceSetupDLg::UpdateControlStates() {
  // The rules work from the variant and the two IN pin bytes; their IN pin result is written into
  // the image before the label reads it.
  const TBrioDeviceSetupRules::TControlStates s =
      TBrioDeviceSetupRules::UpdateControlStates(Variant(), InPinBytes());
  images_.Config.Data[kInPinByte] = s.InPin;
  if (s.CommEmissivityInput) {
    ShowInPinLabel(LNG_OTHER_TEXT("CommEmissInput", "communication emissivity input"));
  } else {
    const BrioLanguageText label = BrioFirstGenCodec::InPinLabel(images_.Config);
    ShowInPinLabel(label.Key, label.DefaultText);
  }
  {
    // Checks and list choices set here come from code, so holding loading_ keeps cbAlarm's click
    // action from running.
    LoadingGuard guard(loading_);
    cbAlarm->setVisible(s.AlarmVisible);
    if (s.AlarmVisible) cbAlarm->setChecked(s.AlarmTicked);
    if (s.AmbientItem >= 0) cbAmbSrc->setCurrentIndex(s.AmbientItem);
    if (s.EmissivityItem >= 0) cbEmissSrc->setCurrentIndex(s.EmissivityItem);
  }
  gbAlarm->setEnabled(s.AlarmGroupEnabled);
  gbAlarm->resize(s.AlarmGroupSize);
  // Each unit label follows its partner field's enabled state; labels without a partner are left
  // alone.
  for (std::size_t i = 0; i < TempLbl.size(); ++i)
    if (TempLblPartner[i] != nullptr) TempLbl[i]->setEnabled(TempLblPartner[i]->isEnabled());
}

TBrioDeviceSetupRules::TInPinBytes TBrioDeviceSetupDLg::InPinBytes() const {
  return {images_.Config.Data[kInPinByte], images_.Config.Data[kSourcesByte]};
}

// Writes both bytes, then runs the full field-exit routine so the controls show the image with the
// new bytes.
void TBrioDeviceSetupDLg::ApplyByteRule(const TBrioDeviceSetupRules::TInPinBytes& bytes) {
  images_.Config.Data[kInPinByte] = bytes.InPin;
  images_.Config.Data[kSourcesByte] = bytes.Sources;
  eAvgExit();
}

void TBrioDeviceSetupDLg::EmissivitySourceChosen() {
  ApplyByteRule(TBrioDeviceSetupRules::EmissivitySource(InPinBytes(), cbEmissSrc->currentIndex()));
}

void TBrioDeviceSetupDLg::AmbientSourceChosen() {
  ApplyByteRule(TBrioDeviceSetupRules::AmbientSource(InPinBytes(), cbAmbSrc->currentIndex()));
}

void TBrioDeviceSetupDLg::cbAlarmClick() {
  ApplyByteRule(TBrioDeviceSetupRules::InPinAlarm(InPinBytes(), cbAlarm->isChecked()));
}

void TBrioDeviceSetupDLg::HoldModeClosedUp() {
  ApplyByteRule(TBrioDeviceSetupRules::Trigger(InPinBytes(), cbHoldMode->currentIndex()));
}

void TBrioDeviceSetupDLg::ChangeTimerTimer() {
  TBrioDeviceSetupRules::TTickInput in;
  // Collects the current list choices; Tick returns visibility, enablement and the burst and
  // ambient choices to show.
  for (std::size_t i = 0; i < cbBurst.size(); ++i) in.Burst[i] = cbBurst[i]->currentIndex();
  in.OutMode = cbOutMode->currentIndex();
  in.HoldMode = cbHoldMode->currentIndex();
  in.EmissivitySource = cbEmissSrc->currentIndex();
  in.AmbientSource = cbAmbSrc->currentIndex();
  in.Failsafe = cbFailsafe->isChecked();
  const TBrioDeviceSetupRules::TTickResult r = TBrioDeviceSetupRules::Tick(in);
  {
    LoadingGuard guard(loading_);
    for (std::size_t i = 0; i < cbBurst.size(); ++i) cbBurst[i]->setCurrentIndex(r.Burst[i]);
    // The ambient list is set only when the rule changed its choice.
    if (r.AmbientSource != in.AmbientSource) cbAmbSrc->setCurrentIndex(r.AmbientSource);
  }
  gbBurst->setVisible(r.BurstGroupVisible);
  gbOutput->setVisible(r.OutputGroupVisible);
  gbFailsafe->setVisible(r.OutputGroupVisible);
  cbFailsafe->setVisible(r.OutputGroupVisible);
  gbOutAlarm->setVisible(r.AlarmOutputGroupVisible);
  for (QWidget* w : {static_cast<QWidget*>(eHTime), static_cast<QWidget*>(lblHTime),
                     static_cast<QWidget*>(lblHTimeRemark)})
    w->setEnabled(r.HoldTimeEnabled);
  for (QWidget* w : {static_cast<QWidget*>(eHSchwelle), static_cast<QWidget*>(lblThreshold),
                     static_cast<QWidget*>(eHHysterese), static_cast<QWidget*>(lblHysterese)})
    w->setEnabled(r.ThresholdEnabled);
  eEmiss->setEnabled(r.EmissivityEnabled);
  lblEmiss->setEnabled(r.EmissivityEnabled);
  lblFixAmb->setEnabled(r.FixedAmbientShown);
  eFixAmb->setVisible(r.FixedAmbientShown);
  gbFailsafe->setEnabled(r.FailsafeGroupEnabled);
  gbFailsafe->resize(r.FailsafeGroupSize);
  for (std::size_t i = 0; i < TempLbl.size(); ++i)
    if (TempLblPartner[i] != nullptr) TempLbl[i]->setEnabled(TempLblPartner[i]->isEnabled());
}

void TBrioDeviceSetupDLg::ResizePostProcessing(int holdItem) {
  // Hold items 1, 2, 5 and 6 use a hold time and items 3 and 4 are the advanced modes; item 0
  // leaves the hold-time widgets' visibility unchanged.
  const bool holdTime = holdItem == 1 || holdItem == 2 || holdItem == 5 || holdItem == 6;
  const bool advanced = holdItem == 3 || holdItem == 4;
  if (holdTime || advanced) {
    lblHTime->setVisible(holdTime);
    eHTime->setVisible(holdTime);
  }
  // isVisibleTo follows the hold-time label's own setting even when the dialog is not shown yet.
  lblHTimeRemark->setVisible(lblHTime->isVisibleTo(gbPostProcessing));
  // For example, item 2 gives height 73, item 4 gives 137 and item 0 gives 42.
  gbPostProcessing->resize(gbPostProcessing->width(), holdTime ? 73 : advanced ? 137 : 42);
}

// --- Showing ------------------------------------------------------------------------

void TBrioDeviceSetupDLg::showEvent(QShowEvent* event) {
  // Texts and layout are refreshed on every show, after the base class has handled the event.
  QDialog::showEvent(event);
  FormShow();
}

void TBrioDeviceSetupDLg::FormShow() {
  RenameLists();
  PlaceFrameCheckBoxes();
  // The tooltip always states the Celsius range, whatever unit the dialog shows.
  const QString hint = QStringLiteral("-30.0..900.0") + QChar(0xB0) + QStringLiteral("C");
  for (QLineEdit* e : {eTmin, eTmax, eTmin5, eTmax5, eAlarm1, eAlarm2}) e->setToolTip(hint);
  MoveInPinGroup();
  {
    LoadingGuard guard(loading_);
    // The failsafe box is derived from the failsafe limit texts; loading_ is held so no click
    // action runs.
    cbFailsafe->setChecked(
        TBrioDeviceSetupRules::FailsafeTicked(eFsTmin->text(), eFsTmax->text(), Fahrenheit()));
  }
  ChangeTimer->Change(0);
  UpdateUnitLabels();
}

void TBrioDeviceSetupDLg::RenameLists() {
  const auto rename = [](QComboBox* combo, const QStringList& items) {
    // Renames only as many items as both the list and the names have; extra items keep their text.
    for (int i = 0; i < items.size() && i < combo->count(); ++i) combo->setItemText(i, items[i]);
  };
  // The leading space separates the appended words, as in "Peak hold trigger off".
  const QString triggerOff = QStringLiteral(" ") + OtherText(LNG_OTHER_TEXT("TriggerOff", "trigger off"));
  const QString peak = OtherText(LNG_OTHER_TEXT("PeakHold", "Peak hold"));
  const QString valley = OtherText(LNG_OTHER_TEXT("ValleyHold", "Valley hold"));
  rename(cbHoldMode, {OtherTextOrKey(LNG_OTHER_KEY("Off")), peak, valley,
                      OtherText(LNG_OTHER_TEXT("AdvPeakHold", "Adv. peak hold")),
                      OtherText(LNG_OTHER_TEXT("AdvValleyHold", "Adv. valley hold")), peak + triggerOff,
                      valley + triggerOff});
  const QString fixed = OtherText(LNG_OTHER_TEXT("FixedValue", "Fixed value"));
  const QString analog = OtherTextOrKey(LNG_OTHER_KEY("External")) + QStringLiteral(" ") +
                         OtherTextOrKey(LNG_OTHER_KEY("Analog"));
  rename(cbEmissSrc, {fixed, analog});
  rename(cbAmbSrc, {OtherTextOrKey(LNG_OTHER_KEY("Internal")) + QStringLiteral(" (") +
                        OtherTextOrKey(LNG_OTHER_KEY("Head")) + QStringLiteral(")"),
                    analog, fixed});
  rename(cbOutMode, {OtherText(LNG_OTHER_TEXT("mVOutput", "mV output")),
                     OtherText(LNG_OTHER_TEXT("CommOutput", "communication output")),
                     OtherText(LNG_OTHER_TEXT("BurstOutput", "burst output")),
                     OtherText(LNG_OTHER_TEXT("AlarmOutput", "alarm output"))});
  const QStringList burst = {OtherText(LNG_OTHER_TEXT("None", "<none>")),
                             OtherText(LNG_OTHER_TEXT("ProcessTemp", "Process temp.")),
                             OtherText(LNG_OTHER_TEXT("InternalTemp", "Internal temp.")),
                             OtherTextOrKey(LNG_OTHER_KEY("Emissivity")),
                             OtherTextOrKey(LNG_OTHER_KEY("Transmissivity")),
                             OtherText(LNG_OTHER_TEXT("AmbientTemp", "Ambient temp.")),
                             OtherText(LNG_OTHER_TEXT("ActTargetTemp", "Act. target temp."))};
  for (QComboBox* c : cbBurst) rename(c, burst);
  const QStringList source = {OtherText(LNG_OTHER_TEXT("TargetTemp", "Target temp")),
                              OtherText(LNG_OTHER_TEXT("HeadTemp", "Head temp"))};
  rename(cbAlarmSource, source);
  rename(cbLEDsource, source);
  const QString normally = OtherTextOrKey(LNG_OTHER_KEY("Normally")) + QStringLiteral(" ");
  rename(cbAlarmMode, {normally + OtherTextOrKey(LNG_OTHER_KEY("Open")),
                       normally + OtherTextOrKey(LNG_OTHER_KEY("Close"))});
  rename(cbLEDmode,
         {normally + OtherTextOrKey(LNG_OTHER_KEY("Off")), normally + OtherTextOrKey(LNG_OTHER_KEY("On"))});
}

void TBrioDeviceSetupDLg::PlaceFrameCheckBoxes() {
  const auto place = [](QCheckBox* box, QGroupBox* group) {
    // Puts the box just after the group title: an 8-pixel inset, then the title's width in the
    // group's font, then a 10-pixel gap.
    const int x = group->x() + 8 + QFontMetrics(group->font()).horizontalAdvance(group->title()) + 10;
    box->move(x, group->y());
    box->raise();
  };
  place(cbFailsafe, gbFailsafe);
  place(cbAlarm, gbAlarm);
}

void TBrioDeviceSetupDLg::MoveInPinGroup() {
  QWidget* page = pControl->currentWidget();
  // Nothing to do when no page is shown or the group is already on it. The position is kept across
  // the move, and show is needed because setParent hides the widget.
  if (page == nullptr || gbINPinConfig->parentWidget() == page) return;
  const QPoint at = gbINPinConfig->pos();
  gbINPinConfig->setParent(page);
  gbINPinConfig->move(at);
  gbINPinConfig->show();
}

void TBrioDeviceSetupDLg::UpdateUnitLabels() {
  const QString unit = Fahrenheit() ? OtherText(LNG_OTHER_TEXT("UnitFahrenheit",
                                                               "\xB0"
                                                               "F"))
                                    : OtherText(LNG_OTHER_TEXT("UnitCelsius",
                                                               "\xB0"
                                                               "C"));
  const QString format = OtherText(LNG_OTHER_TEXT("TempLabelString", "[%s]:"));
  for (std::size_t i = 0; i < TempLbl.size(); ++i) {
    QLabel* label = TempLbl[i];
    QLabel* partner = TempLblPartner[i];
    // A label without a partner gets the unit alone; the others get the unit in the language's
    // format, such as "[%s]:", placed next to their field.
    if (partner == nullptr) {
      label->setText(QStringLiteral(" ") + unit);
      continue;
    }
    TSetupFormBuilder::PlaceUnitLabel(label, partner,
                                      QStringLiteral(" ") + NumberText::Format(format, {unit}));
  }
}

// --- Factory defaults and the configuration file ------------------------------------------

void TBrioDeviceSetupDLg::btnDefaultClick(QObject* sender) {
  // Only the Default button asks for confirmation; any other sender resets without asking.
  if (sender == btnDefault && !AskYesNo(OtherText(LNG_OTHER_TEXT("YouAreSure", "You are sure ?")))) return;
  // Defaults are loaded into the configuration image and then decoded; if the decode throws, it is
  // retried with a nominal scale.
  BrioFirstGenCodec::LoadDefaults(Variant(), images_.Config);
  try {
    Decode();
  } catch (const BrioDecodeError&) {
    // A calibration without a converter scale cannot give the output
    // levels: the image is shown through a nominal scale, and the default
    // levels set below stand in for the levels it cannot give.
    BrioCalibrationImage nominal = images_.Calibration;
    // Low byte first: 4096 gives 0x00 at the index and 0x10 in the byte after it.
    nominal.Data[kScaleWordIndex] = static_cast<std::uint8_t>(kNominalScale & 0xFF);
    nominal.Data[kScaleWordIndex + 1] = static_cast<std::uint8_t>(kNominalScale >> 8);
    Decode(nominal);
  }
  UpdateControlStates();
  // Set after UpdateControlStates so it cannot change them; SetFieldText holds loading_ so no
  // handler runs.
  for (QLineEdit* e : {eFsmVmin, eAlarmMVmin}) SetFieldText(e, QStringLiteral("-100"));
  for (QLineEdit* e : {eFsmVmax, eAlarmMVmax}) SetFieldText(e, QStringLiteral("4500"));
  SetFieldText(eMVmin, QStringLiteral("0"));
  SetFieldText(eMVmax, QStringLiteral("3500"));
}

void TBrioDeviceSetupDLg::SetFieldText(QLineEdit* edit, const QString& text) {
  LoadingGuard guard(loading_);
  edit->setText(text);
}

// A new registry of bound controls is built for each save or load; AddBound leaves out names that
// have no binding.
BrioControlRegistry TBrioDeviceSetupDLg::Registry() {
  BrioControlRegistry registry;
  for (const BrioFirstGenConfigFile::ControlName& c : BrioFirstGenConfigFile::Controls()) {
    const QString name = QString::fromLatin1(c.Name);
    std::function<void()> onMarkChanged;
    // These two check boxes get the same follow-up actions their clicks run, so a file that
    // changes their mark has the same effect as a click.
    if (name == QLatin1String("cbAlarm")) onMarkChanged = [this] { cbAlarmClick(); };
    if (name == QLatin1String("cbFailsafe")) onMarkChanged = [this] { ChangeTimer->Change(0); };
    registry.AddBound(binder_, name, c.Kind, std::move(onMarkChanged));
  }
  return registry;
}

BrioConfigFileProfile TBrioDeviceSetupDLg::FileProfile() {
  // After a load, the field-exit routine encodes and decodes the image again, and the change timer
  // sets visibility.
  return BrioFirstGenConfigFile::Profile([this] {
    eAvgExit();
    ChangeTimer->Change(0);
  });
}

bool TBrioDeviceSetupDLg::SaveConfig(const QString& fileName) {
  // The file takes the controls as they stand: a pending change's rules
  // apply to them first, as they do before OK (and a change put off by a
  // busy rule is waited for: the save comes back once it fired).
  if (!ChangeTimer->RunPendingOrWait([this, fileName] { SaveConfig(fileName); })) return false;
  // The saved range limits come from context_, not from the dialog's fields.
  return BrioConfigFile::SaveReporting(fileName, FileProfile(), Registry(), context_.RangeLow,
                                       context_.RangeHigh, FLng,
                                       [this](const QString& text) { Message(text); });
}

bool TBrioDeviceSetupDLg::LoadConfig(const QString& fileName) {
  // LoadReporting writes a loaded file's range limits into context_; a failed load or one without
  // a body leaves them unchanged.
  return BrioConfigFile::LoadReporting(fileName, FileProfile(), Registry(), context_.RangeLow,
                                       context_.RangeHigh, FLng,
                                       [this](const QString& text) { Message(text); });
}

// --- Texts ------------------------------------------------------------------------------

QString TBrioDeviceSetupDLg::OtherText(const char* key, const char* defaultText) const {
  const QString k = QString::fromLatin1(key), d = QString::fromLatin1(defaultText);
  // Without a language file the built-in default text is used.
  return FLng ? FLng->OtherText(k, d) : d;
}

QString TBrioDeviceSetupDLg::OtherTextOrKey(const char* key) const {
  const QString k = QString::fromLatin1(key);
  // Without a language file the key itself is the text.
  return FLng ? FLng->OtherTextOrKey(k) : k;
}

void TBrioDeviceSetupDLg::Message(const QString& text) {
  // Does nothing when no message hook is set.
  if (ShowMessage) ShowMessage(text);
}
