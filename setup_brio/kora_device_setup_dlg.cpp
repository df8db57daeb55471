/*
 * Runs the Kora setup dialog, which edits copies of the device images through its form controls.
 * The constructor builds the pages, takes the widget pointers, fills the lists, lays out the
 * groups and binds the controls and events. Each edit funnels into eAvgExit: it recomputes the
 * control states and encodes the controls silently. A combo box or check box sender also decodes
 * again, through the session and binder, and the decode states are applied to the widgets. A
 * change timer applies the tick rules in ChangeTimerTimer; OK and Save wait for a pending tick.
 * The flags busy_, exiting_, pageByCode_, slopeByCode_ and loading_ mark code-driven work so the
 * handlers it triggers step aside.
 */
#include "setup_brio/kora_device_setup_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "setup_brio/brio_in_mode_delegate.h"
#include "setup_brio/brio_second_gen_steps.h"
#include "setup_brio/brio_second_gen_texts.h"
#include "setup_brio/brio_setup_widgets.h"
#include "setup_brio/kora_config_file.h"
#include "setup_brio/kora_factory_data.h"
#include "setup_common/setup_change_timer.h"
#include "ui/caption_panel.h"
#include "ui/event_adapters.h"
#include "ui/form_registry.h"
#include "ui/lng_ini_supp.h"
#include "ui/opt_string_grid.h"

namespace {

using W = BrioSetupWidgets;
using KoraRules = TKoraSetupRules;

// The lists of this model, refilled from the language file at showing.
const TBrioFormTexts::TList kKoraOutModes = {
    "cbOutMode", "_cbOutMode_", {"communication output", "burst output"}};
const TBrioFormTexts::TList kMaModes = {"cbMAmode", "_cbMAmode_", {"mA output", "mA alarm output"}};
const TBrioFormTexts::TList kKoraBurstChannels = {
    "cbBurst1",
    "_cbBurst_",
    {"<none>", "Process temp.", "Internal temp.", "Emissivity", "Transmissivity", "Ambient temp.",
     "Act. target temp.", "Electronic temp."}};
const TBrioFormTexts::TList kKoraInModes = {
    "cbInMode",
    "_cbInMode_",
    {"valid control high active  high Level > 0.8V", "valid control low active   low Level  < 0.8V ",
     "ext. hold  _/¯ (rising edge)   edge Level > 0.8V", "ext. hold  ¯\\_ (falling edge)  edge Level < 0.8V",
     "communication input", "alarm output (open collector)", "send percent"}};

// Tenths of a milliampere of a typed current; a text that is no number
// stands for the lowest current the slope dialog takes.
int Tenths(const QString& text) {
  // ParseNumber gives no value for a text that is not a number, and then 4.0 mA is used.
  const std::optional<double> mA = BrioFieldCodec::ParseNumber(text);
  // The clamp keeps a huge typed value such as "1e20" inside the int range before the cast. "12.5"
  // gives 125 and "abc" gives 40.
  const double tenths = std::clamp(mA.value_or(4.0) * 10.0, -1e6, 1e6);
  return static_cast<int>(NumberText::Round(tenths));
}

}  // namespace

TKora_DeviceSetupDLg::TKora_DeviceSetupDLg(QWidget* owner)
    : QDialog(owner),
      pControl(new QTabWidget(this)),
      binder_(loading_),
      builder_(this, pControl),
      texts_(kFormName, &FLng) {
  // all_ is still default-constructed here, so these caps describe empty images until SetImages
  // computes them again.
  session_.Caps = TKoraCaps::Of(all_);
  // CreatePages builds the widgets and TakeComponents fills the member pointers; every later step
  // in the constructor uses those pointers.
  CreatePages();
  TakeComponents();
  // The preview drives these eight buttons and runs on tiLEDtimer.
  ledView_.Bind({bbNormal, bbHot, bbRange, bbStable, bbALfault, bbProzent1, bbProzent2, bbProzent3},
                tiLEDtimer);
  cbInMode->setItemDelegate(new TBrioInModeDelegate(cbInMode, KoraRules::InModeMarks()));
  FillLists();
  FormCreate();
  // Binding happens after the pages exist and the lists are filled, so the binder finds every
  // named control with its items.
  binder_.BindAll(this);
  BindEvents();
  // This registration is paired with the removal in the destructor.
  FormRegistry::Add(this);
  InstallDefaultHooks(this);
  AdjustSlopeDlgKora = new TAdjustSlopeDlgKora(this);
  // The default hook copies the dialog's current language into the slope dialog before each Edit,
  // so a language set after construction still reaches it.
  AdjustOutputSlope = [this](TSlopeHandOver& v) {
    AdjustSlopeDlgKora->FLng = FLng;
    return AdjustSlopeDlgKora->Edit(v);
  };
}

TKora_DeviceSetupDLg::~TKora_DeviceSetupDLg() { FormRegistry::Remove(this); }

// --- Creation -----------------------------------------------------------------------------

void TKora_DeviceSetupDLg::FormCreate() {
  BrioSecondGenSteps::StackAlarmHeadRows(*this);
  // Each group's height is set to end 10 pixels below its last control.
  gbBlueLEDAlarm->resize(gbBlueLEDAlarm->width(), W::Bottom(cbAL1DiffMode) + 10);
  // The burst, alarm and mA groups of the OUT page share one position. Visibility set in
  // ApplyDecodeStates and UpdateControlStates decides which of them shows.
  gbOut_AlarmSettings->move(gbOut_BurstSettings->pos());
  gbOut_mASettings->move(gbOut_BurstSettings->pos());
  gbOut_AlarmSettings->resize(gbOut_AlarmSettings->width(),
                              W::Bottom(builder_.Widget(QStringLiteral("eAlarmMAmax"))) + 10);
  // The extra 80 pixels leave room under the diff-mode row; ApplyDecodeStates can move
  // gbMVinPercentInfo into this group below cbIndicationAtAlarm.
  gbIn_AlarmSettings->resize(gbIn_AlarmSettings->width(), W::Bottom(cbAL2DiffMode) + 10 + 80);
  gbAimingSettings->move(gbAimingSettings->x(), gbBlueLEDAlarm->y());
  BrioSecondGenSteps::SetCelsiusUnitLabels(*this, KoraRules::kUnitSlots);
}

void TKora_DeviceSetupDLg::BindEvents() {
  // Every bound exit calls eAvgExit with the widget itself as sender, so combo boxes and check
  // boxes decode again and line edits do not.
  const auto exit = [this](QWidget* w) { EventAdapters::OnExit(w, [this, w] { eAvgExit(w); }); };
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    // A line edit whose parent is a combo box is that combo's own editor; the combo is bound on
    // its own below.
    if (e->parentWidget() != nullptr && qobject_cast<QComboBox*>(e->parentWidget()) != nullptr) continue;
    exit(e);
  }
  for (QComboBox* c : {cbInMode, cbOutMode, cbMAmode, cbBlueLEDMode, cbHoldMode, cbInAlarmMode,
                       cbOutAlarmMode, cbBlueLEDalarmMode})
    exit(c);
  for (QComboBox* c : cbBurst) exit(c);
  // These three lists run the common exit on each change of item, not only when focus leaves them.
  for (QComboBox* c : {cbInMode, cbMAmode, cbOutMode})
    EventAdapters::OnComboChange(c, [this, c] { eAvgExit(c); });
  // Opening one of these lists drops a pending change-timer tick.
  for (QComboBox* c : {cbMAmode, cbInMode, cbOutMode, cbBlueLEDMode})
    EventAdapters::OnDropDown(c, [this] { cbEmissSrcDropDown(); });
  for (QCheckBox* c : {cbFailsafe, CheckBox1}) EventAdapters::OnCheckClick(c, [this] { cbFailsafeClick(); });
  // Any edit of the four slope fields rebuilds the slope caption, unless slopeByCode_ is set.
  for (QLineEdit* e : {eTmin, eTmax, eMAmin, eMAmax})
    connect(e, &QLineEdit::textChanged, this, [this] { eTminChange(); });
  BrioSecondGenSteps::BindCommonEvents(*this);
}

QLabel* TKora_DeviceSetupDLg::UnitLabel(int slot) const { return builder_.UnitLabel(slot); }

QLabel* TKora_DeviceSetupDLg::UnitCaption(int slot) const { return BrioSecondGenSteps::UnitCaption(*this, slot); }

// --- Images in and out --------------------------------------------------------------------

void TKora_DeviceSetupDLg::SetImages(const TBrioSetupImages& images, const TBrioSetupContext& context) {
  // The whole image set stays in all_. Only the configuration and both calibration images go to
  // the session, and Images() lays them back over all_, so the other members pass through
  // unchanged.
  all_ = images;
  context_ = context;
  session_.Caps = TKoraCaps::Of(images);
  session_.Images.Config = images.Config;
  session_.Images.Calibration = images.Calibration;
  session_.Images.NewCalibration = images.NewCalibration;
  // The baseline of earlier images is dropped; the next decode starts from these.
  session_.Baseline.reset();
}

TBrioSetupImages TKora_DeviceSetupDLg::Images() const {
  TBrioSetupImages images = all_;
  images.Config = session_.Images.Config;
  images.Calibration = session_.Images.Calibration;
  images.NewCalibration = session_.Images.NewCalibration;
  return images;
}

void TKora_DeviceSetupDLg::SelectFirstPage() {
  // While pageByCode_ is set, pControlChange only places the pin boxes.
  LoadingGuard byCode(pageByCode_);
  pControl->setCurrentIndex(kPageGeneral);
}

void TKora_DeviceSetupDLg::ParamsToControls() {
  Decode();
  UpdateControlStates();
}

void TKora_DeviceSetupDLg::Decode(bool keepPendingEdits) {
  // The controls' current values go into the decode, so with keepPendingEdits the session can keep
  // an edited value the images did not take.
  const SetupValues values = session_.Decode(binder_.Read(), context_.Fahrenheit, keepPendingEdits);
  binder_.Load(values);
  // The pin labels mirror the texts of the two pin lists after the load.
  lblINPinConfig->setText(cbInMode->currentText());
  lblOUTPinConfig->setText(cbOutMode->currentText());
  ApplyDecodeStates(KoraRules::DecodeStates(values));

  // The current output's slope; a zero span keeps the caption.
  const auto number = [&values](const char* name) {
    return BrioFieldCodec::ParseNumber(values.Text(QString::fromLatin1(name)));
  };
  const auto t0 = number("eTmin"), t1 = number("eTmax"), m0 = number("eMAmin"), m1 = number("eMAmax");
  // The slope shows only when all four fields hold numbers. For example, 0 to 500 degrees over 4
  // to 20 mA gives ShowSlope(16, 500).
  if (t0 && t1 && m0 && m1) ShowSlope(*m1 - *m0, *t1 - *t0);

  // This arms the change timer, so ChangeTimerTimer's rules run over the freshly loaded values.
  ChangeTimer->Change(0);
  cbOutAlarmSourceChange();
}

void TKora_DeviceSetupDLg::ApplyDecodeStates(const KoraRules::TDecodeStates& s) {
  const auto w = [this](const char* name) { return builder_.Widget(QString::fromLatin1(name)); };
  // Unit slot 20 is enabled and disabled together with the smart hysteresis row.
  W::Enable({w("lblAvgSmartHysterese"), w("eAvgSmartHysterese"), UnitLabel(20)}, s.AvgSmartEnabled);

  gbIn_AlarmSettings->setVisible(s.InAlarmGroupVisible);
  if (s.InAlarmGroupVisible) {
    // The percent info box moves under cbIndicationAtAlarm inside the visible alarm group. When
    // the group is hidden, the box goes back to the Input page at the group's place.
    if (s.InPercentInAlarmGroup)
      W::MoveInto(gbMVinPercentInfo, gbIn_AlarmSettings, cbIndicationAtAlarm->x(),
                  W::Bottom(cbIndicationAtAlarm));
  } else {
    W::MoveInto(gbMVinPercentInfo, Input, gbIn_AlarmSettings->x(), gbIn_AlarmSettings->y());
  }
  gbMVinPercentInfo->setVisible(s.InPercentVisible);

  // The label copies the field's tooltip, so both show the same range.
  eEmiss->setToolTip(QStringLiteral("0.1 .. 1.1"));
  lblEmiss->setToolTip(eEmiss->toolTip());
  W::Enable({lblAmbSource, cbAmb_Src, lblFixAmb, eFixAmb, UnitLabel(1)}, s.AmbientSourceEnabled);
  cbAL2DiffMode->setVisible(s.InAlarmDiffVisible);

  gbOut_BurstSettings->setVisible(s.OutBurstVisible);
  gbOut_mASettings->setVisible(s.OutMilliampereVisible);
  gbOut_AlarmSettings->setVisible(s.OutAlarmVisible);
  // The target row is moved into the alarm group at fixed heights. Its unit label moved with it,
  // so the unit labels are placed again beside their captions.
  if (s.OutAlarmRowIntoAlarmGroup) {
    QLabel* unit13 = UnitLabel(13);
    W::MoveInto(lblOutAlarmTempTarget, gbOut_AlarmSettings, lblOutAlarmTempTarget->x(), 80);
    W::MoveInto(unit13, gbOut_AlarmSettings, unit13->x(), 80);
    W::MoveInto(eOutAlarmTempTarget, gbOut_AlarmSettings, eOutAlarmTempTarget->x(), 76);
    W::MoveInto(cbAL3DiffMode, gbOut_AlarmSettings, cbAL3DiffMode->x(), 104);
    UpdateUnitLabels();
  }
  cbAL3DiffMode->setVisible(s.OutAlarmDiffVisible);

  // HoldTimeVisible is optional; when unset, the hold-time field and label keep their state.
  if (s.Hold.HoldTimeVisible) W::Show({eHTime, lblHoldTime}, *s.Hold.HoldTimeVisible);
  // A height of zero or less keeps the group's current height.
  if (s.Hold.Height > 0) gbPostProcessing->resize(gbPostProcessing->width(), s.Hold.Height);
  // The remark follows the hold-time label's flag as just set.
  lblHoldTimeRemark->setVisible(W::VisibleFlag(lblHoldTime));
  cbAL1DiffMode->setVisible(s.LedAlarmDiffVisible);
}

bool TKora_DeviceSetupDLg::ControlsToParams(bool report) {
  // Encode gives no error when every check passed. Otherwise it gives the first refused field's
  // caption and control name, which the binder maps back to its widget.
  const std::optional<BrioFieldError> error = session_.Encode(binder_.Read(), context_.Fahrenheit);
  if (!error) return true;
  if (report) ShowValueError(error->Caption, binder_.Control(error->Control));
  return false;
}

void TKora_DeviceSetupDLg::ShowValueError(const QString& caption, QWidget* control) {
  // pageByCode_ is handed on, so bringing the field's page to the front does not count as a user's
  // page change.
  ShowFieldError(caption, control, pControl, this, pageByCode_);
}

// --- The common exit and the other handlers -------------------------------------------------

void TKora_DeviceSetupDLg::eAvgExit(QObject* sender) {
  // busy_ blocks the exit while the defaults load. exiting_ stops the nested exits that the
  // decode's own control changes would start.
  if (busy_ || exiting_) return;
  // The guard clears exiting_ when the scope ends, also when the decode throws.
  LoadingGuard running(exiting_);
  UpdateControlStates();
  ControlsToParams(false);
  // Only a combo box or check box sender decodes again. A nullptr, a line edit, the dialog itself
  // (cbBlueLEDModeChange) or the load button (FileProfile) leave the controls as encoded.
  if (qobject_cast<QComboBox*>(sender) != nullptr || qobject_cast<QCheckBox*>(sender) != nullptr)
    Decode(true);
}

void TKora_DeviceSetupDLg::cbEmissSrcDropDown() { ChangeTimer->Discard(); }

void TKora_DeviceSetupDLg::cbHoldModeCloseUp() {
  KoraCodec::HoldModeListClosed(session_.Images);
  eAvgExit(cbHoldMode);
}

void TKora_DeviceSetupDLg::cbFailsafeClick() { ChangeTimer->Change(0); }

void TKora_DeviceSetupDLg::pControlChange() {
  PlacePinBoxes();
  // A page brought to the front by code (a refused field's page) is no
  // change of the user's: the fields keep what was typed.
  if (pageByCode_) return;
  bbNormalClick(nullptr);
  // cbInMode as sender makes the common exit also decode again.
  eAvgExit(cbInMode);
}

void TKora_DeviceSetupDLg::PlacePinBoxes() { BrioSecondGenSteps::PlacePinBoxes(*this); }

void TKora_DeviceSetupDLg::UpdateControlStates() {
  // The states depend only on the LED mode index and the mA mode index.
  const KoraRules::TControlStates c =
      KoraRules::ControlStates(cbBlueLEDMode->currentIndex(), cbMAmode->currentIndex());
  BrioSecondGenSteps::ShowLedGroups(*this, c.Led);
  gbOut_mASettings->setVisible(c.MilliampereVisible);
  gbOut_AlarmSettings->setVisible(c.AlarmVisible);
  // A running preview ends; the timer runs while the self-diagnostic group shows.
  ledView_.Restart(c.Led.SelfDiagnosticVisible);
  BrioSecondGenSteps::EnableUnitLabels(*this, KoraRules::kUnitSlots);
}

void TKora_DeviceSetupDLg::ChangeTimerTimer() {
  // The pending tick is discarded first, so one armed change gives one pass of the rules.
  ChangeTimer->Discard();
  KoraRules::TTickInput in;
  for (int n = 0; n < KoraRules::kBurstChannels; ++n) in.Burst[n] = cbBurst[n]->currentIndex();
  in.HoldMode = cbHoldMode->currentIndex();
  in.AmbientSource = cbAmb_Src->currentIndex();
  in.AmbientSourceLabelEnabled = lblAmbSource->isEnabled();
  in.Failsafe = cbFailsafe->isChecked();
  // This reads the mA group's visibility as the last UpdateControlStates left it.
  in.MilliampereGroupVisible = W::VisibleFlag(gbOut_mASettings);
  const KoraRules::TTickResult r = KoraRules::Tick(in);
  BrioSecondGenSteps::ApplyTick(*this, r, loading_, KoraRules::kFailsafeWidth, KoraRules::kFailsafeHeight);
  BrioSecondGenSteps::EnableUnitLabels(*this, KoraRules::kUnitSlots);
}

void TKora_DeviceSetupDLg::cbBlueLEDModeChange() {
  bbNormalClick(nullptr);
  // The dialog as sender runs the states and the silent encode without a new decode.
  eAvgExit(this);
}

void TKora_DeviceSetupDLg::cbBlueLEDalarmSourceChange() { BrioSecondGenSteps::ShowLedAlarmRows(*this); }

void TKora_DeviceSetupDLg::cbOutAlarmSourceChange() { BrioSecondGenSteps::ShowPinAlarmRows(*this); }

void TKora_DeviceSetupDLg::eTminChange() {
  // While btnAdjustOutputSlopeClick writes the four fields, their text changes build no caption.
  if (slopeByCode_) return;
  // When the helper gives no caption, the caption keeps its old text.
  if (const auto caption = BrioSecondGenTexts::SlopeCaptionFromNumberFields(
          texts_.Text("pmAslope", BrioSecondGenTexts::kMilliampereSlopeFormat), eTmin->text(), eTmax->text(),
          eMAmin->text(), eMAmax->text(), texts_.UnitText(context_.Fahrenheit)))
    pmAslope->SetCaption(*caption);
}

void TKora_DeviceSetupDLg::ShowSlope(double milliampereSpan, double temperatureSpan) {
  if (const auto caption = BrioSecondGenTexts::SlopeCaption(
          texts_.Text("pmAslope", BrioSecondGenTexts::kMilliampereSlopeFormat), milliampereSpan,
          temperatureSpan, texts_.UnitText(context_.Fahrenheit)))
    pmAslope->SetCaption(*caption);
}

void TKora_DeviceSetupDLg::btnAdjustOutputSlopeClick() {
  // With the hook unset, the button does nothing.
  if (!AdjustOutputSlope) return;
  TSlopeHandOver v = BrioSecondGenSteps::SlopeHandOver(context_, eTmin->text(), eTmax->text());
  // For example, "4" gives 40 and "20" gives 200; a text that is not a number gives 40.
  v.LoOutput = Tenths(eMAmin->text());
  v.HiOutput = Tenths(eMAmax->text());
  // A cancelled slope dialog leaves all four fields untouched.
  if (!AdjustOutputSlope(v)) return;
  QString lo, hi;
  BrioSecondGenSteps::TakeSlopeBack(context_, v, lo, hi);
  {
    // The caption follows the four values together, not each text's step.
    LoadingGuard together(slopeByCode_);
    eTmin->setText(lo);
    eTmax->setText(hi);
    // One decimal: the device keeps tenths of a milliampere.
    eMAmin->setText(NumberText::FormatFixed(v.LoOutput / 10.0, 1));
    eMAmax->setText(NumberText::FormatFixed(v.HiOutput / 10.0, 1));
  }
  // Equal temperatures have no slope: the caption keeps its text.
  ShowSlope((v.HiOutput - v.LoOutput) / 10.0,
            SentinelUtils::DeltaCelsiusToUnit(context_.Fahrenheit, v.HiTemp - v.LoTemp));
}

void TKora_DeviceSetupDLg::bbNormalClick(QObject* sender) { ledView_.Press(sender); }

void TKora_DeviceSetupDLg::tiLEDtimerTimer() { ledView_.Tick(); }

// --- Factory-data page ----------------------------------------------------------------------

void TKora_DeviceSetupDLg::bDaten_AnzeigenClick() {
  ShowFactoryData();
  // The take button becomes usable only once the grid has been filled from the images.
  bDaten_uebernehmen->setEnabled(true);
}

void TKora_DeviceSetupDLg::bDaten_uebernehmenClick() { TakeFactoryData(); }

void TKora_DeviceSetupDLg::EingabeEnerTab1Click() {
  // The new layout has no energy table.
  if (session_.Caps.NewLayout) return;
  // Without an AskText hook the answer is empty, and EnterEnerTab judges it like any other answer.
  // The grid copy is written back only when it succeeds.
  const QString answer = AskText ? AskText(KoraFactoryData::EnerTabCaption(texts_.OtherTexts())) : QString();
  BrioFactoryGrid grid = W::CellsOf(*sgKali);
  if (!KoraFactoryData::EnterEnerTab(answer, grid, session_.Caps.NewLayout)) {
    Message(BrioFactoryData::TableErrorText(texts_.OtherTexts()));
    return;
  }
  W::SetCells(*sgKali, grid);
}

void TKora_DeviceSetupDLg::ShowFactoryData() {
  W::SetCells(*sgKali, KoraFactoryData::Show(session_.Images, session_.Caps.NewLayout, texts_.OtherTexts()));
}

void TKora_DeviceSetupDLg::TakeFactoryData() {
  const BrioFactoryGrid cells = W::CellsOf(*sgKali);
  const bool newLayout = session_.Caps.NewLayout;
  // The grid is converted into the images inside EditImages; a failed conversion only shows the
  // message.
  if (!session_.EditImages([&](KoraImages& images) { return KoraFactoryData::Take(cells, images, newLayout); }))
    Message(BrioFactoryData::TakeErrorText(texts_.OtherTexts()));
}

// --- OK, Cancel, factory defaults, configuration file --------------------------------------------

void TKora_DeviceSetupDLg::btnOKClick() {
  // The press on OK left a control, whose exit step started the change
  // timer: its rules apply to the controls before the encode reads them.
  // A change a busy rule put off is waited for: OK comes back once it fired.
  if (!ChangeTimer->RunPendingOrWait([this] { btnOKClick(); })) return;
  // With the report, a refused field is shown and the dialog stays open.
  if (ControlsToParams(true)) accept();
}

void TKora_DeviceSetupDLg::btnCancelClick() { reject(); }

void TKora_DeviceSetupDLg::btnDefaultClick(QObject* sender) {
  // The defaults helper can refuse or be declined, and then nothing below runs.
  if (!BrioSecondGenSteps::LoadFactoryDefaults(*this, sender, texts_, binder_, session_, busy_, context_.Fahrenheit))
    return;
  {
    // Both ambient fail-safe current fields get 4 and 20 mA after the defaults, written while
    // loading_ is held.
    LoadingGuard guard(loading_);
    eAmbFsmAmin->setText(QStringLiteral("4"));
    eAmbFsmAmax->setText(QStringLiteral("20"));
  }
  // A common exit with no sender updates the states and encodes silently, with no second decode.
  eAvgExit(nullptr);
}

void TKora_DeviceSetupDLg::btnSaveClick() {
  const TBrioFileQuestion question{TBrioFileQuestion::TMode::Save, KoraConfigFile::NameFilters(),
                                   KoraConfigFile::SelectedNameFilter(),
                                   KoraConfigFile::DefaultFileName(KoraCodec::SerialNumber(session_.Images))};
  AskFileThen(question, [this](const QString& file) { SaveConfig(file); });
}

void TKora_DeviceSetupDLg::btnLoadClick() {
  const TBrioFileQuestion question{TBrioFileQuestion::TMode::Open, KoraConfigFile::NameFilters(),
                                   KoraConfigFile::SelectedNameFilter(), KoraConfigFile::LoadPattern()};
  AskFileThen(question, [this](const QString& file) { LoadConfig(file); });
}

BrioControlRegistry TKora_DeviceSetupDLg::Registry() {
  BrioControlRegistry registry;
  // The registry is rebuilt on each call, in the order Controls() gives.
  for (const KoraConfigFile::ControlName& c : KoraConfigFile::Controls()) {
    const QString name = QString::fromLatin1(c.Name);
    // A check box set from the file runs its click action as a user's click
    // would; the indication box's, the common exit, follows the load.
    std::function<void()> onMarkChanged;
    // Only these two check boxes get a callback; the other controls are set without one.
    if (name == QLatin1String("cbFailsafe") || name == QLatin1String("CheckBox1"))
      onMarkChanged = [this] { cbFailsafeClick(); };
    registry.AddBound(binder_, name, c.Kind, std::move(onMarkChanged));
  }
  return registry;
}

BrioConfigFileProfile TKora_DeviceSetupDLg::FileProfile() {
  return KoraConfigFile::Profile([this] {
    // Both calls pass no combo box or check box, so neither decodes again after the load.
    cbAmb_SrcExit(nullptr);
    eAvgExit(btnLoad);
  });
}

bool TKora_DeviceSetupDLg::SaveConfig(const QString& fileName) {
  // The file takes the controls as they stand: a pending change's rules
  // apply to them first, as they do before OK (and a change put off by a
  // busy rule is waited for: the save comes back once it fired).
  if (!ChangeTimer->RunPendingOrWait([this, fileName] { SaveConfig(fileName); })) return false;
  // Profile and registry are built fresh for each save, from the controls as they stand once the
  // pending tick has run.
  return SaveConfigReporting(fileName, FileProfile(), Registry(), context_);
}

bool TKora_DeviceSetupDLg::LoadConfig(const QString& fileName) {
  return LoadConfigReporting(fileName, FileProfile(), Registry(), context_);
}

// --- Showing ------------------------------------------------------------------------------

void TKora_DeviceSetupDLg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormShow runs on every showing, not only the first.
  FormShow();
}

void TKora_DeviceSetupDLg::done(int result) {
  // Closing ends the preview.
  ledView_.Stop();
  QDialog::done(result);
}

void TKora_DeviceSetupDLg::FormShow() {
  // Each showing starts with busy_ cleared, so the exits work again.
  busy_ = false;
  BrioSecondGenSteps::PrepareFactoryPage(*this, kPageKali, ServiceMode());
  // The energy table belongs to the old layout.
  EingabeEnerTab1->setVisible(!session_.Caps.NewLayout);
  EingabeEnerTab1->setEnabled(!session_.Caps.NewLayout);

  // The lists are refilled here so they take the current language file.
  FillLists();
  SetHints();
  PlacePinBoxes();
  BrioSecondGenSteps::ShowFailsafeMarks(*this, loading_, session_.Images.Config.Data[38]);
  UpdateUnitLabels();
  cbBlueLEDalarmSourceChange();
  try {
    Decode();
    UpdateControlStates();
  } catch (const BrioDecodeError&) {
    // Images that do not decode: the user is asked ("BriosettingsAreWrong")
    // whether to take the factory defaults; No keeps the images as they are.
    btnDefaultClick(nullptr);
  }
  // The four preview buttons show after the decode and control states are in place.
  W::Show({bbNormal, bbHot, bbRange, bbStable}, true);
}

void TKora_DeviceSetupDLg::FillLists() {
  // loading_ is held while every list is refilled.
  LoadingGuard guard(loading_);
  const auto list = [this](const TBrioFormTexts::TList& texts) {
    texts_.Fill(Control<QComboBox>(QString::fromLatin1(texts.Control)), texts.KeyPrefix, texts.Defaults);
  };
  list(TBrioFormTexts::kHoldModes);
  texts_.FillAmbientSources(cbAmb_Src);
  list(kKoraOutModes);
  list(kMaModes);
  list(kKoraBurstChannels);
  list(TBrioFormTexts::kAlarmSources);
  texts_.FillAlarmModes(cbOutAlarmMode, "_cbOutAlarmMode_");
  texts_.FillAlarmModes(cbBlueLEDalarmMode, "_cbBlueLEDalarmMode_");
  texts_.FillAlarmModes(cbInAlarmMode, "_cbInAlarmMode_");
  list(TBrioFormTexts::kLedModes);
  list(TBrioFormTexts::kSightingModes);
  list(kKoraInModes);
  // The burst copies keep their item where they can.
  for (int n = 1; n < KoraRules::kBurstChannels; ++n) TBrioFormTexts::CopyItems(cbBurst[0], cbBurst[n], true);
  for (QComboBox* c : {cbOutAlarmSource, cbInAlarmSource})
    TBrioFormTexts::CopyItems(cbBlueLEDalarmSource, c, false);
}

void TKora_DeviceSetupDLg::SetHints() {
  const bool f = context_.Fahrenheit;
  const QString unit = texts_.UnitText(f);
  // Points use c and spans use d, so a span hint such as the offset's stays centred on zero.
  const auto c = [f](float t) { return SentinelUtils::CelsiusToUnit(f, t); };
  const auto d = [f](float t) { return SentinelUtils::DeltaCelsiusToUnit(f, t); };
  const auto fixed = [](float v) { return NumberText::FormatFixed(v, 1); };
  const auto pair = [&unit](const char* format, float lo, float hi) {
    return NumberText::Format(QString::fromLatin1(format), {lo, hi, unit});
  };
  const float low = session_.Caps.Base.RangeLow, high = session_.Caps.Base.RangeHigh;
  const auto hint = [this](const char* name, const QString& text) {
    builder_.Widget(QString::fromLatin1(name))->setToolTip(text);
  };
  // The fixed ambient temperature runs from the head's low limit up to the range's high end.
  hint("eFixAmb", fixed(c(session_.Caps.HeadLow)) + QStringLiteral("..") + fixed(c(high)) + unit);
  const QString r = pair("%.1f .. %.1f%s", c(low), c(high));
  // Head temperatures use the head's limits; the fields above use the measuring range.
  const QString h = pair("%.1f .. %.1f%s", c(session_.Caps.HeadLow), c(session_.Caps.HeadHigh));
  for (const char* name : {"eTmin", "eTmax", "eMVin_Percent_Tmin", "eMVin_Percent_Tmax", "eLED_Percent_Tmin",
                           "eLED_Percent_Tmax", "eBlueLEDalarmTempTarget", "eTargetFsTmin", "eTargetFsTmax",
                           "eOutAlarmTempTarget", "eInAlarmTempTarget", "eHSchwelle"})
    hint(name, r);
  for (const char* name :
       {"eBlueLEDalarmTempHead", "eInAlarmTempHead", "eOutAlarmTempHead", "eAmbFsTmin", "eAmbFsTmax"})
    hint(name, h);
  hint("eHHysterese", pair("%8.1f .. %8.1f%s", d(0), d(high)));
  hint("eOffs", pair("%8.1f .. %8.1f%s", d(-100), d(100)));
  hint("eAimingHysterese", fixed(d(0)) + QStringLiteral("..") + fixed(d(high)) + QStringLiteral("K"));
}

void TKora_DeviceSetupDLg::UpdateUnitLabels() {
  const QString unit = texts_.UnitText(context_.Fahrenheit);
  // For example, with a unit text "°C" and the default format, every such label reads " [°C]:".
  const QString text =
      QStringLiteral(" ") +
      NumberText::Format(texts_.OtherText(LNG_OTHER_TEXT("TempLabelString", "[%s]:")), {unit});
  for (QLabel* label : findChildren<QLabel*>()) {
    // The prefix is matched on the upper-cased name, so "TempLbl1" and "TEMPLBL1" both match.
    if (!label->objectName().toUpper().startsWith(QStringLiteral("TEMPLBL"))) continue;
    label->setText(text);
    label->adjustSize();
  }
  for (int slot = 1; slot <= KoraRules::kUnitSlots; ++slot) {
    QLabel* label = UnitLabel(slot);
    QLabel* caption = UnitCaption(slot);
    // A slot whose unit label or caption is missing is skipped.
    if (caption != nullptr && label != nullptr) TSetupFormBuilder::PlaceUnitLabel(label, caption, text);
  }
}

