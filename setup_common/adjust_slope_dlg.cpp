/*
 * A dialog for setting an output line by two points (low and high temperature, each with an analog
 * output value), shown in spin edits, as slope and limit texts and on a draggable diagram.
 * FormShow opens the backend asynchronously, and ApplyState fills the edits from each report.
 * While nothing is pending, a single-shot pause timer keeps re-reading through Refresh. Typing or
 * dragging feeds ParamChangeTimer, whose accumulated tags reach ParamChangeTimerTimer;
 * SlopeWritePlanner then turns them into the values and writes that are sent. Shared flags order
 * this: sequence_ marks an open, write or restore in flight, reading_ a read, busy_ a change made
 * by code, and open_ the showing. Every backend callback holds a QPointer so it does nothing once
 * the dialog is gone.
 */
#include "setup_common/adjust_slope_dlg.h"

#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "setup_common/slope_diagram.h"
#include "setup_common/slope_write_planner.h"
#include "ui/d_spin_edit.h"
#include "ui/form_registry.h"
#include "ui/lng_ini_supp.h"

namespace {

// Unpacks a color with red in the low byte, green in the next and blue in the third, so 0x00FF8000
// gives red 0x00, green 0x80 and blue 0xFF. ToColorRef packs it the same way.
QColor FromColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

std::uint32_t ToColorRef(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
         (static_cast<std::uint32_t>(c.blue()) << 16);
}

// The value is set before any OnChange is attached, so creating an edit sends nothing. The tag
// later identifies the edit in ParamChangeTimer and in deferred_.
TDSpinEdit* MakeSpin(QWidget* parent, int tag, double min, double max, double increment, int decimals,
                     double value) {
  auto* e = new TDSpinEdit(parent);
  e->SetTag(tag);
  e->SetMinValue(min);
  e->SetMaxValue(max);
  e->SetIncrement(increment);
  e->SetDecimal(static_cast<std::uint8_t>(decimals));
  e->SetValue(value);
  return e;
}

}  // namespace

TAdjustSlopeDlg::TAdjustSlopeDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AdjustSlopeDlg"));
  setWindowTitle(QStringLiteral("Adjust output slope"));
  resize(kFormWidth, kFormHeight);
  auto* root = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  root->addLayout(left);

  gbMode_ = new QGroupBox(this);
  auto* modeLayout = new QVBoxLayout(gbMode_);
  cbOutputMode4 = new QComboBox(gbMode_);
  cbOutputMode4->setObjectName(QStringLiteral("cbOutputMode4"));
  modeLayout->addWidget(cbOutputMode4);
  // The mode list only shows the device's mode; it cannot be changed here.
  gbMode_->setEnabled(false);
  left->addWidget(gbMode_);

  // Builds one point group. The temperature edit starts at -40 to 900 in steps of 0.1, and the
  // output edit at 0 to 10 in steps of 0.01. UpdateTempLimits and ModeChange replace these ranges
  // once a mode or read is known.
  const auto pointGroup = [&](const char* name, const QString& title, TDSpinEdit*& temp, TDSpinEdit*& out,
                              int tempTag, int outTag, double tempDefault, QLabel*& tempUnit,
                              QLabel*& outUnit) {
    auto* g = new QGroupBox(title, this);
    g->setObjectName(QString::fromLatin1(name));
    auto* l = new QGridLayout(g);
    temp = MakeSpin(g, tempTag, -40, 900, 0.1, 1, tempDefault);
    out = MakeSpin(g, outTag, 0, 10, 0.01, 2, 0);
    tempUnit = new QLabel(g);
    outUnit = new QLabel(g);
    l->addWidget(temp, 0, 0);
    l->addWidget(tempUnit, 0, 1);
    l->addWidget(out, 1, 0);
    l->addWidget(outUnit, 1, 1);
    temp->OnChange = [this](QObject* s) { seChange(s); };
    out->OnChange = [this](QObject* s) { seChange(s); };
    left->addWidget(g);
    return g;
  };
  // The tags are 1 and 4 for the low point and 2 and 8 for the high point. Each edit has its own
  // bit, so the OR of the tags tells which of the four values changed.
  gbLow_ = pointGroup("gbLowRange", QStringLiteral("Low range temperature: "), seLoRangeTemp,
                      seLoRangeAnalogy, 1, 4, -40, lblLoTempUnit_, lblLoOutUnit_);
  gbHigh_ = pointGroup("gbHighRange", QStringLiteral("High range temperature: "), seHiRangeTemp,
                       seHiRangeAnalogy, 2, 8, 900, lblHiTempUnit_, lblHiOutUnit_);
  seLoRangeTemp->setObjectName(QStringLiteral("seLoRangeTemp"));
  seLoRangeAnalogy->setObjectName(QStringLiteral("seLoRangeAnalogy"));
  seHiRangeTemp->setObjectName(QStringLiteral("seHiRangeTemp"));
  seHiRangeAnalogy->setObjectName(QStringLiteral("seHiRangeAnalogy"));

  gbParameter_ = new QGroupBox(QStringLiteral("Parameter"), this);
  gbParameter_->setObjectName(QStringLiteral("gbParameter"));
  auto* pl = new QGridLayout(gbParameter_);
  stSlope = new QLabel(gbParameter_);
  stOffset = new QLabel(gbParameter_);
  auto* lblSlope = new QLabel(QStringLiteral("Slope:"), gbParameter_);
  lblSlope->setObjectName(QStringLiteral("lblSlope"));
  auto* lblOffset = new QLabel(QStringLiteral("Offset:"), gbParameter_);
  lblOffset->setObjectName(QStringLiteral("lblOffset"));
  pl->addWidget(lblSlope, 0, 0);
  pl->addWidget(stSlope, 0, 1);
  pl->addWidget(lblOffset, 1, 0);
  pl->addWidget(stOffset, 1, 1);
  left->addWidget(gbParameter_);

  gbLimits_ = new QGroupBox(QStringLiteral("Limits:"), this);
  gbLimits_->setObjectName(QStringLiteral("gbLimits"));
  auto* ll = new QVBoxLayout(gbLimits_);
  for (QLabel** l : {&stLimitsLo1, &stLimitsHi1, &stLimitsLo2, &stLimitsHi2}) {
    *l = new QLabel(gbLimits_);
    ll->addWidget(*l);
  }
  left->addWidget(gbLimits_);

  // Says which temperature read cannot be shown by its edit.
  notShown_ = new QLabel(this);
  notShown_->setWordWrap(true);
  notShown_->setStyleSheet(QStringLiteral("color: red"));
  notShown_->setVisible(false);
  left->addWidget(notShown_);

  auto* buttons = new QHBoxLayout();
  btnOk = new QPushButton(QStringLiteral("&Ok"), this);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnOk->setDefault(true);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  left->addLayout(buttons);
  left->addStretch();
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });

  pbDiagram = new SlopeDiagram(this);
  pbDiagram->setObjectName(QStringLiteral("pbDiagram"));
  pbDiagram->setMinimumSize(200, 150);
  root->addWidget(pbDiagram, 1);
  // A drag sets the edits, so it runs through seChange exactly like typing.
  pbDiagram->OnDrag = [this](int point, double t, double v) { DiagramDragged(point, t, v); };

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  // Each raster submenu has four checkable actions whose data is 0, 1, 5 or 10. Triggering one
  // stores that number in TempRaster or OutputRaster, and UpdateRasterChecks then brings the
  // checks and the diagram in line with it.
  const auto rasterMenu = [&](const char* name, const QString& title, const QStringList& items,
                              QActionGroup*& group, bool temp) {
    QMenu* m = PopupMenu->addMenu(title);
    m->setObjectName(QString::fromLatin1(name));
    group = new QActionGroup(m);
    const int tags[] = {0, 1, 5, 10};
    for (int i = 0; i < 4; ++i) {
      QAction* a = m->addAction(items[i]);
      a->setObjectName(QString::fromLatin1(name) +
                       (tags[i] == 0 ? QStringLiteral("Off") : QString::number(tags[i])));
      a->setCheckable(true);
      a->setData(tags[i]);
      group->addAction(a);
      connect(a, &QAction::triggered, this, [this, a, temp] {
        (temp ? TempRaster : OutputRaster) = static_cast<std::uint8_t>(a->data().toInt());
        UpdateRasterChecks();
      });
    }
  };
  rasterMenu("mTempRaster", QStringLiteral("&Temperature raster"),
             {QStringLiteral("&Off"), QStringLiteral("1°"), QStringLiteral("5°"), QStringLiteral("10°")},
             tempRasterGroup_, true);
  rasterMenu("mOutputRaster", QStringLiteral("&Output raster"),
             {QStringLiteral("Off"), QStringLiteral("0.1 V / mA"), QStringLiteral("0.5 V / mA"),
              QStringLiteral("1.0 V / mA")},
             outputRasterGroup_, false);
  QAction* color = PopupMenu->addAction(QStringLiteral("&Color ..."));
  color->setObjectName(QStringLiteral("mColor"));
  // A cancelled color dialog gives an invalid color, which leaves DiagramColor and the diagram as
  // they were.
  connect(color, &QAction::triggered, this, [this] {
    const QColor c = QColorDialog::getColor(FromColorRef(DiagramColor), this);
    if (!c.isValid()) return;
    DiagramColor = ToColorRef(c);
    pbDiagram->SetColor(c);
  });
  connect(pbDiagram, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu->popup(pbDiagram->mapToGlobal(pos)); });

  // Tags from changes within kWriteDelayMs are merged into one fire. Ok stays disabled while a
  // change is pending, so accepting cannot close the dialog with values that were never written.
  SetupChangeTimer::TRules rules;
  rules.intervalMs = kWriteDelayMs;
  rules.tags = SetupChangeTimer::TagRule::Accumulate;
  rules.okDisabledWhilePending = true;
  ParamChangeTimer = new SetupChangeTimer(this, QStringLiteral("ParamChangeTimer"), rules);
  ParamChangeTimer->OkButton = btnOk;
  ParamChangeTimer->OnFire = [this](int tags) { ParamChangeTimerTimer(tags); };
  // Single shot: the next pause starts only from a read's report, so reads never overlap.
  refreshTimer_ = new QTimer(this);
  refreshTimer_->setSingleShot(true);
  refreshTimer_->setInterval(kRefreshPauseMs);
  connect(refreshTimer_, &QTimer::timeout, this, [this] { Refresh(); });

  FormRegistry::Add(this);
}

TAdjustSlopeDlg::~TAdjustSlopeDlg() = default;

void TAdjustSlopeDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a show made by the program (not, for example, restoring from minimized) starts a new
  // opening.
  if (!event->spontaneous()) FormShow();
}

void TAdjustSlopeDlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Clearing open_ makes backend reports that arrive later stop after resetting their own flags.
  if (event->spontaneous()) return;
  open_ = false;
  refreshTimer_->stop();
}

void TAdjustSlopeDlg::FormShow() {
  open_ = true;
  // Per-showing state is reset, so pending changes or a waiting write or restore from an earlier
  // showing do not carry over.
  ParamChangeTimer->Discard();
  deferred_ = 0;
  writeWaiting_ = restoreWanted_ = false;
  btnOk->setEnabled(true);
  // Without a backend the mode group stays visible. busy_ keeps the refill of the list from
  // counting as a user change.
  gbMode_->setVisible(backend_ == nullptr || backend_->HasOutputMode());
  if (backend_ != nullptr && backend_->HasOutputMode()) {
    busy_ = true;
    cbOutputMode4->clear();
    cbOutputMode4->addItems(backend_->OutputModeNames());
    busy_ = false;
  }
  pbDiagram->SetColor(FromColorRef(DiagramColor));
  pbDiagram->SetTemperatureLabelFactor(TemperatureLabelFactor);
  // The dialog may be made after the language was loaded.
  if (FLng) FLng->ApplyTexts(this);
  pbDiagram->SetPointLabels(OtherText(QStringLiteral("Low"), QStringLiteral("Low")),
                            OtherText(QStringLiteral("High"), QStringLiteral("High")));
  UpdateRasterChecks();
  // Until the first read, UpdateTempLimits uses only TempMin and TempMax.
  haveState_ = false;
  openState_ = SlopeBackend::TState{};
  ModeChange(FixedMode);
  UpdateTempLimits();
  // Without a backend the dialog shows the defaults and never reads or writes.
  if (backend_ == nullptr) return;
  // The points stay locked while the backend opens. The callback clears sequence_ even when the
  // dialog has closed in between, so a later showing is not blocked.
  sequence_ = true;
  HoldInput(true);
  QPointer<TAdjustSlopeDlg> self(this);
  if (OnSettingsChanged) OnSettingsChanged(this, Fahrenheit);
  backend_->Open([self](const SlopeBackend::TState& state) {
    if (!self) return;
    self->sequence_ = false;
    if (!self->open_) return;
    self->HoldInput(false);
    // openState_ keeps only a good first read; UpdateTempLimits uses it to widen the temperature
    // range.
    if (state.ok) self->openState_ = state;
    self->ApplyState(state, true);
    self->ScheduleRefresh();
  });
}

// The point groups are enabled only in analog modes; Cancel only depends on the hold. Ok also
// needs no pending change.
void TAdjustSlopeDlg::HoldInput(bool hold) {
  for (QWidget* w :
       {static_cast<QWidget*>(gbLow_), static_cast<QWidget*>(gbHigh_), static_cast<QWidget*>(btnCancel)})
    w->setEnabled(!hold && (analog_ || w == btnCancel));
  btnOk->setEnabled(!hold && Pending() == 0);
}

void TAdjustSlopeDlg::ScheduleRefresh() {
  // The pause starts only when no change is pending and no job is running. The reports of those
  // jobs call this again.
  if (open_ && Pending() == 0 && !sequence_) refreshTimer_->start();
}

void TAdjustSlopeDlg::Refresh() {
  // reading_ keeps a second read from starting before the first one reports.
  if (!open_ || backend_ == nullptr || Pending() != 0 || sequence_ || reading_) return;
  if (OnSettingsChanged) OnSettingsChanged(this, Fahrenheit);
  reading_ = true;
  QPointer<TAdjustSlopeDlg> self(this);
  backend_->Refresh(mode_, [self](const SlopeBackend::TState& state) {
    if (!self) return;
    self->reading_ = false;
    if (!self->open_) return;
    // A cancel or write requested during the read runs first. Their own reports restart the
    // polling, or close the dialog in the case of a restore.
    if (self->restoreWanted_) {
      self->BtnCancelClick();
      return;
    }
    if (self->writeWaiting_) {
      self->ParamChangeTimer->FireNow();
      return;
    }
    // A change typed while the read was out is not overwritten by the older values from the
    // device.
    if (self->Pending() == 0) self->ApplyState(state, false);
    self->ScheduleRefresh();
  });
}

void TAdjustSlopeDlg::ApplyState(const SlopeBackend::TState& state, bool force) {
  // Keeps the last good state and the edits when the read failed.
  if (!state.ok) return;  // nothing trustworthy was read
  const bool unitChanged = state.fahrenheit != Fahrenheit || state.percent != percent_;
  // ModeChange resets the output ranges before the new values go into the edits, so they are not
  // clamped to the old mode's limits.
  if (force || state.mode != mode_) ModeChange(state.mode);
  Fahrenheit = state.fahrenheit;
  percent_ = state.percent;
  state_ = state;
  haveState_ = true;
  // The temperature limits are rebuilt only when the unit changed, the caller forces it, or a read
  // point lies outside them; otherwise only the note is refreshed.
  if (unitChanged || force || !TempLimitsHold(state))
    UpdateTempLimits();
  else
    UpdateNotShownNote();
  // Outputs arrive in thousandths: a loOutput of 4000 shows as 4.00.
  const double values[4] = {DisplayTemp(state.loTemp), DisplayTemp(state.hiTemp), state.loOutput / 1000.0,
                            state.hiOutput / 1000.0};
  TDSpinEdit* edits[4] = {seLoRangeTemp, seHiRangeTemp, seLoRangeAnalogy, seHiRangeAnalogy};
  // Changes are detected by comparing the edits' text, so a read that differs only below the shown
  // decimals does not redraw the texts or the diagram.
  bool changed = unitChanged;
  busy_ = true;
  for (int i = 0; i < 4; ++i) {
    const QString before = edits[i]->text();
    edits[i]->SetValue(values[i]);
    changed = changed || edits[i]->text() != before;
  }
  busy_ = false;
  // forceRefresh_ is set after a write, so the first read after it redraws even when the text of
  // every edit is unchanged.
  if (!changed && !force && !forceRefresh_) return;
  forceRefresh_ = false;
  UpdateSlopeTexts();
  UpdateDiagramPoints();
}

void TAdjustSlopeDlg::ModeChange(int mode) {
  mode_ = mode;
  range_ = backend_ != nullptr ? backend_->OutputRange(mode) : SlopeMath::OutputRange(mode);
  analog_ = range_.analog;
  busy_ = true;
  // A mode outside the list leaves the combo blank (index -1).
  cbOutputMode4->setCurrentIndex(mode >= 0 && mode < cbOutputMode4->count() ? mode : -1);
  for (QGroupBox* g : {gbLow_, gbHigh_, gbParameter_, gbLimits_}) g->setEnabled(analog_ && !sequence_);
  btnCancel->setEnabled(!sequence_);
  for (TDSpinEdit* e : {seLoRangeAnalogy, seHiRangeAnalogy}) {
    e->SetMinValue(range_.low);
    e->SetMaxValue(range_.high);
  }
  lblLoOutUnit_->setText(range_.unit);
  lblHiOutUnit_->setText(range_.unit);
  busy_ = false;
  UpdateRasterChecks();
  pbDiagram->SetAnalog(analog_);
  UpdateTempLimits();
  UpdateSlopeTexts();
}

void TAdjustSlopeDlg::UpdateNotShownNote() {
  // A temperature beyond what an edit can show is not clamped away unsaid:
  // the edit shows its limit, this note the value, which stays as it is
  // unless the user changes that point.
  QStringList lines;
  // Temperatures are listed only after a read; a temperature that can be shown needs no line.
  if (haveState_) {
    const QString names[2] = {OtherText(QStringLiteral("Low"), QStringLiteral("Low")),
                              OtherText(QStringLiteral("High"), QStringLiteral("High"))};
    const double temps[2] = {state_.loTemp, state_.hiTemp};
    for (int i = 0; i < 2; ++i) {
      const double t = DisplayTemp(temps[i]);
      if (Showable(t)) continue;
      const QString value =
          NumberText::FloatToStrF(t, NumberText::FloatFormat::General, 7, 0) + TempUnitText();
      lines << NumberText::Format(
          OtherText(QStringLiteral("SlopeTempNotShown"),
                    QStringLiteral("%s: %s cannot be shown here; it is kept unless changed.")),
          {names[i], value});
    }
  }
  notShown_->setText(lines.join(QLatin1Char('\n')));
  notShown_->setVisible(!lines.isEmpty());
  FitToContents();
}

void TAdjustSlopeDlg::FitEditWidths() {
  // Wide enough for the longest value each edit takes, beside its buttons.
  for (TDSpinEdit* e : {seLoRangeTemp, seHiRangeTemp, seLoRangeAnalogy, seHiRangeAnalogy}) {
    const QFontMetrics fm(e->font());
    int text = 0;
    for (const double v : {e->MinValue(), e->MaxValue()})
      text = std::max(text, fm.horizontalAdvance(NumberText::FloatToStrF(v, NumberText::FloatFormat::Fixed,
                                                                         e->Precision(), e->Decimal())));
    // The edit's own hint holds room for one widest character besides the
    // frame, the margins and the buttons.
    e->setMinimumWidth(e->minimumSizeHint().width() - fm.maxWidth() + text + fm.averageCharWidth());
  }
  FitToContents();
}

void TAdjustSlopeDlg::FitToContents() {
  // At least the form's size, and never smaller than the controls need.
  if (layout() == nullptr) return;
  layout()->activate();
  // The dialog never becomes smaller than the form size or than its layout needs, and resize only
  // ever grows it.
  const QSize least = layout()->totalMinimumSize().expandedTo(QSize(kFormWidth, kFormHeight));
  setMinimumSize(least);
  if (width() < least.width() || height() < least.height()) resize(size().expandedTo(least));
}

double TAdjustSlopeDlg::DisplayTemp(double t) const {
  // Percent values are shown as read; temperatures go from Celsius to the unit the Fahrenheit flag
  // picks.
  return percent_ ? t : static_cast<double>(SentinelUtils::CelsiusToUnit(Fahrenheit, static_cast<float>(t)));
}

QString TAdjustSlopeDlg::OtherText(const QString& key, const QString& defaultText) const {
  return FLng ? FLng->OtherText(key, defaultText) : defaultText;
}

QString TAdjustSlopeDlg::TempUnitText() const { return SlopeMath::TemperatureUnit(Fahrenheit, percent_); }

// The number of digits before the point is Precision minus Decimal. With a precision of 7 and one
// decimal, the bound is 10^6: 999999.9 can be shown, 1000000 cannot.
bool TAdjustSlopeDlg::Showable(double displayTemp) const {
  // What the edit can show in its fixed format: past that it would turn to
  // exponent notation.
  return std::isfinite(displayTemp) &&
         std::fabs(displayTemp) < std::pow(10.0, seLoRangeTemp->Precision() - seLoRangeTemp->Decimal());
}

bool TAdjustSlopeDlg::TempLimitsHold(const SlopeBackend::TState& state) const {
  // A value that cannot be shown never calls for a rebuild, because it would not widen the limits
  // anyway.
  for (const double t : {DisplayTemp(state.loTemp), DisplayTemp(state.hiTemp)})
    if (Showable(t) && (t < seLoRangeTemp->MinValue() || t > seLoRangeTemp->MaxValue())) return false;
  return true;
}

// The range starts at TempMin..TempMax in the display unit. With -40..900 °C and a read low point
// of -50, lo becomes -50.
void TAdjustSlopeDlg::UpdateTempLimits() {
  double lo = DisplayTemp(TempMin);
  double hi = DisplayTemp(TempMax);
  // The points' temperatures as read (at opening and now) widen the range
  // where they lie outside it: the edits and the diagram show them as they
  // are instead of clamping them to the device's range.
  std::vector<double> points;
  if (haveState_) {
    for (const SlopeBackend::TState* s : {&openState_, &state_}) {
      if (!s->ok) continue;
      points.push_back(DisplayTemp(s->loTemp));
      points.push_back(DisplayTemp(s->hiTemp));
    }
  }
  for (const double t : points) {
    // Values that cannot be shown would only stretch the axes; UpdateNotShownNote reports them
    // instead.
    if (!Showable(t)) continue;
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  // Narrowing the range may clamp an edit's value; busy_ keeps that from counting as a user
  // change.
  busy_ = true;
  for (TDSpinEdit* e : {seLoRangeTemp, seHiRangeTemp}) {
    e->SetMinValue(lo);
    e->SetMaxValue(hi);
  }
  busy_ = false;
  UpdateNotShownNote();
  FitEditWidths();
  lblLoTempUnit_->setText(TempUnitText());
  lblHiTempUnit_->setText(TempUnitText());
  pbDiagram->SetAxes(lo, hi, range_, TempUnitText());
  UpdateDiagramPoints();
}

void TAdjustSlopeDlg::UpdateSlopeTexts() {
  // Uses the edits' current values, so the texts include changes that have not been sent.
  SlopeMath::TTextInput in;
  in.loT = seLoRangeTemp->Value();
  in.hiT = seHiRangeTemp->Value();
  in.loOut = seLoRangeAnalogy->Value();
  in.hiOut = seHiRangeAnalogy->Value();
  in.tempMin = TempMin;
  in.tempMax = TempMax;
  in.fahrenheit = Fahrenheit;
  in.percent = percent_;
  in.range = range_;
  const auto t = SlopeMath::Texts(in);
  stSlope->setText(t.slope);
  stOffset->setText(t.offset);
  stLimitsLo1->setText(t.limitsLo1);
  stLimitsHi1->setText(t.limitsHi1);
  stLimitsLo2->setText(t.limitsLo2);
  stLimitsHi2->setText(t.limitsHi2);
}

void TAdjustSlopeDlg::UpdateDiagramPoints() {
  const double loT = seLoRangeTemp->Value();
  const double hiT = seHiRangeTemp->Value();
  const double loOut = seLoRangeAnalogy->Value();
  const double hiOut = seHiRangeAnalogy->Value();
  pbDiagram->SetPoints(loT, loOut, hiT, hiOut, SlopeMath::Line(loT, loOut, hiT, hiOut));
}

void TAdjustSlopeDlg::UpdateRasterChecks() {
  // Checks only the action whose data equals the stored raster; the diagram gets the same values.
  for (auto [group, value] :
       {std::pair{tempRasterGroup_, TempRaster}, std::pair{outputRasterGroup_, OutputRaster}}) {
    for (QAction* a : group->actions()) a->setChecked(a->data().toInt() == value);
  }
  pbDiagram->SetRasters(TempRaster, OutputRaster);
}

void TAdjustSlopeDlg::seChange(QObject* sender) {
  // Changes made by code and changes outside a showing are ignored. Stopping the pause keeps a
  // read from overwriting what is being typed.
  if (busy_ || !open_) return;
  auto* edit = qobject_cast<TDSpinEdit*>(sender);
  if (edit == nullptr) return;
  refreshTimer_->stop();
  ParamChangeTimer->Change(edit->Tag());
  UpdateSlopeTexts();
  UpdateDiagramPoints();
}

void TAdjustSlopeDlg::DiagramDragged(int point, double temperature, double output) {
  // Dragging is ignored while a job runs or in a mode without an analog output.
  if (sequence_ || !analog_) return;
  TDSpinEdit* temp = point == SlopeDiagram::kLow ? seLoRangeTemp : seHiRangeTemp;
  TDSpinEdit* out = point == SlopeDiagram::kLow ? seLoRangeAnalogy : seHiRangeAnalogy;
  temp->SetValue(temperature);
  out->SetValue(output);
}

void TAdjustSlopeDlg::ParamChangeTimerTimer(int tags) {
  // Changes that fired while a read was out wait here for its report.
  deferred_ |= tags;
  if (!open_ || backend_ == nullptr) return;
  // The fire brought no changed value, so there is nothing to write: Ok comes back and polling
  // resumes.
  if (deferred_ == 0) {
    btnOk->setEnabled(true);
    ScheduleRefresh();
    return;
  }
  // deferred_ keeps the tags. The next Refresh report calls FireNow, and the write then happens
  // even if that fire brings no tags.
  if (reading_ || sequence_) {
    writeWaiting_ = true;  // runs when the read reports
    return;
  }
  writeWaiting_ = false;
  SlopeWritePlanner::TInput in;
  TDSpinEdit* edits[4] = {seLoRangeTemp, seHiRangeTemp, seLoRangeAnalogy, seHiRangeAnalogy};
  double* values[4] = {&in.loTemp, &in.hiTemp, &in.loOutput, &in.hiOutput};
  const double lastRead[4] = {DisplayTemp(state_.loTemp), DisplayTemp(state_.hiTemp),
                              state_.loOutput / 1000.0, state_.hiOutput / 1000.0};
  for (int i = 0; i < 4; ++i) {
    // For example, the high output edit holding "abc" (tag 8) drops bit 8 and uses the last value
    // read for its place in the plan.
    if (!edits[i]->TryValue(*values[i])) {
      // Text that is no number is not written; the edit goes back to the
      // value last read, which also stands in for it when keeping the order.
      deferred_ &= ~edits[i]->Tag();
      *values[i] = lastRead[i];
    }
  }
  in.pending = deferred_;
  in.tempMin = seLoRangeTemp->MinValue();
  in.tempMax = seLoRangeTemp->MaxValue();
  in.outputMin = range_.low;
  in.outputMax = range_.high;
  in.tempRaster = TempRaster;
  in.outputRaster = OutputRaster;
  in.outputStep = range_.outputStep;
  in.fahrenheit = Fahrenheit;
  in.percent = percent_;
  deferred_ = 0;
  // None of the changed edits held a number: forcing ApplyState puts the last read values back
  // into the edits.
  if (in.pending == 0) {
    ApplyState(state_, true);
    btnOk->setEnabled(true);
    ScheduleRefresh();
    return;
  }
  // The planned values (after raster and limits) are shown before the writes go out, so the
  // diagram matches what is sent.
  const auto plan = SlopeWritePlanner::Plan(in);
  busy_ = true;
  seLoRangeTemp->SetValue(plan.loTemp);
  seHiRangeTemp->SetValue(plan.hiTemp);
  seLoRangeAnalogy->SetValue(plan.loOutput);
  seHiRangeAnalogy->SetValue(plan.hiOutput);
  busy_ = false;
  UpdateSlopeTexts();
  UpdateDiagramPoints();
  sequence_ = true;
  HoldInput(true);
  QPointer<TAdjustSlopeDlg> self(this);
  // The write's success is not checked here; the forced redraw on the next read shows what the
  // device really holds. A cancel requested in the meantime runs first.
  backend_->Write(plan.writes, [self](bool) {
    if (!self) return;
    self->sequence_ = false;
    if (!self->open_) return;
    if (self->restoreWanted_) {
      self->BtnCancelClick();
      return;
    }
    self->forceRefresh_ = true;
    self->HoldInput(false);
    self->ScheduleRefresh();
  });
}

// Esc and the close box also go through the restore, not only the Cancel button.
void TAdjustSlopeDlg::reject() { BtnCancelClick(); }

void TAdjustSlopeDlg::BtnCancelClick() {
  ParamChangeTimer->Discard();
  refreshTimer_->stop();
  deferred_ = 0;
  writeWaiting_ = false;
  if (!open_ || backend_ == nullptr) {
    QDialog::reject();
    return;
  }
  // A running read or job reports first; its callback sees restoreWanted_ and calls back here.
  if (reading_ || sequence_) {
    restoreWanted_ = true;  // runs when the running job reports
    return;
  }
  restoreWanted_ = false;
  sequence_ = true;
  HoldInput(true);
  QPointer<TAdjustSlopeDlg> self(this);
  // The dialog closes when the restore reports, whatever its result.
  backend_->Restore([self](bool) {
    if (!self) return;
    self->sequence_ = false;
    self->HoldInput(false);
    self->QDialog::reject();
  });
}
