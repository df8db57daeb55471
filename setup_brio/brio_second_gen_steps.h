#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdint>

#include "setup_brio/brio_adjust_slope_dlg.h"
#include "setup_brio/brio_form_texts.h"
#include "setup_brio/brio_setup_widgets.h"
#include "setup_brio/briov2_setup_rules.h"
#include "setup_common/control_binder.h"
#include "setup_common/setup_change_timer.h"
#include "setup_common/setup_form_builder.h"
#include "ui/event_adapters.h"
#include "ui/loading_guard.h"
#include "ui/opt_string_grid.h"

struct TBrioSetupContext;

// The steps the second-generation setup dialogs (Briov2 and Kora) take
// alike on their components of the same names. `D` is the dialog; its
// components and handlers are reached through its public names, its private
// flags are passed in.
class BrioSecondGenSteps {
 public:
  // The events both dialogs bind alike: the ambient-source and averaging
  // lists, the indication box, the alarm sources, the hold list, the page
  // change, the timers, the status-LED preview buttons, the slope button,
  // the factory-data page and the buttons along the bottom.
  template <class D>
  static void BindCommonEvents(D& d) {
    QObject::connect(d.cbIndicationAtAlarm, &QCheckBox::clicked, &d, [&d] { d.eAvgExit(d.cbIndicationAtAlarm); });
    for (QComboBox* c : {d.cbAmb_Src, d.cbAvgMode}) {
      EventAdapters::OnComboChange(c, [&d, c] { d.cbAmb_SrcExit(c); });
      EventAdapters::OnCloseUp(c, [&d, c] { d.cbAmb_SrcExit(c); });
      EventAdapters::OnExit(c, [&d, c] { d.cbAmb_SrcExit(c); });
    }
    for (QComboBox* c : {d.cbBlueLEDalarmSource, d.cbInAlarmSource, d.cbOutAlarmSource, d.cbSightingMode})
      EventAdapters::OnExit(c, [&d, c] { d.cbBlueLEDalarmSourceExit(c); });
    EventAdapters::OnCloseUp(d.cbHoldMode, [&d] { d.cbHoldModeCloseUp(); });
    QObject::connect(d.pControl, &QTabWidget::currentChanged, &d, [&d] { d.pControlChange(); });
    d.ChangeTimer->OnFire = [&d](int) { d.ChangeTimerTimer(); };
    QObject::connect(d.tiLEDtimer, &QTimer::timeout, &d, [&d] { d.tiLEDtimerTimer(); });

    EventAdapters::OnComboChange(d.cbBlueLEDMode, [&d] { d.cbBlueLEDModeChange(); });
    for (QComboBox* c : {d.cbBlueLEDalarmSource, d.cbSightingMode})
      EventAdapters::OnComboChange(c, [&d] { d.cbBlueLEDalarmSourceChange(); });
    for (QComboBox* c : {d.cbOutAlarmSource, d.cbInAlarmSource})
      EventAdapters::OnComboChange(c, [&d] { d.cbOutAlarmSourceChange(); });
    for (QPushButton* b : {d.bbNormal, d.bbHot, d.bbRange, d.bbStable, d.bbALfault, d.bbProzent1, d.bbProzent2,
                           d.bbProzent3})
      QObject::connect(b, &QPushButton::clicked, &d, [&d, b] { d.bbNormalClick(b); });
    QObject::connect(d.btnAdjustOutputSlope, &QPushButton::clicked, &d, [&d] { d.btnAdjustOutputSlopeClick(); });

    QObject::connect(d.bDaten_Anzeigen, &QPushButton::clicked, &d, [&d] { d.bDaten_AnzeigenClick(); });
    QObject::connect(d.bDaten_uebernehmen, &QPushButton::clicked, &d, [&d] { d.bDaten_uebernehmenClick(); });
    QObject::connect(d.EingabeEnerTab1, &QAction::triggered, &d, [&d] { d.EingabeEnerTab1Click(); });

    QObject::connect(d.btnOK, &QPushButton::clicked, &d, [&d] { d.btnOKClick(); });
    QObject::connect(d.btnCancel, &QPushButton::clicked, &d, [&d] { d.btnCancelClick(); });
    QObject::connect(d.btnDefault, &QPushButton::clicked, &d, [&d] { d.btnDefaultClick(d.btnDefault); });
    QObject::connect(d.btnSave, &QPushButton::clicked, &d, [&d] { d.btnSaveClick(); });
    QObject::connect(d.btnLoad, &QPushButton::clicked, &d, [&d] { d.btnLoadClick(); });
  }

  // The status LED's alarm rows for its alarm source.
  template <class D>
  static void ShowLedAlarmRows(D& d) {
    const TBriov2SetupRules::TAlarmRows rows = TBriov2SetupRules::AlarmRows(d.cbBlueLEDalarmSource->currentIndex());
    const auto w = [&d](const char* name) { return d.template Control<QWidget>(QString::fromLatin1(name)); };
    W::Show({w("lblBlueLEDalarmTempTarget"), w("eBlueLEDalarmTempTarget"), d.UnitLabel(2)}, rows.TargetVisible);
    W::Show({w("lblBlueLEDalarmTempHead"), w("eBlueLEDalarmTempHead"), d.UnitLabel(12)}, rows.HeadVisible);
    d.cbAL1DiffMode->setVisible(rows.DiffVisible);
  }

  // The OUT and IN pins' alarm rows for their alarm sources.
  template <class D>
  static void ShowPinAlarmRows(D& d) {
    const auto w = [&d](const char* name) { return d.template Control<QWidget>(QString::fromLatin1(name)); };
    const TBriov2SetupRules::TAlarmRows out = TBriov2SetupRules::AlarmRows(d.cbOutAlarmSource->currentIndex());
    W::Show({d.lblOutAlarmTempTarget, d.eOutAlarmTempTarget, d.UnitLabel(13)}, out.TargetVisible);
    W::Show({w("lblOutAlarmTempHead"), d.eOutAlarmTempHead, d.UnitLabel(14)}, out.HeadVisible);
    d.cbAL3DiffMode->setVisible(out.DiffVisible);
    const TBriov2SetupRules::TAlarmRows in = TBriov2SetupRules::AlarmRows(d.cbInAlarmSource->currentIndex());
    W::Show({w("lblInAlarmTempTarget"), d.eInAlarmTempTarget, d.UnitLabel(15)}, in.TargetVisible);
    W::Show({w("lblInAlarmTempHead"), d.eInAlarmTempHead, d.UnitLabel(16)}, in.HeadVisible);
    d.cbAL2DiffMode->setVisible(in.DiffVisible);
  }

  // The pin boxes go with the page in front.
  template <class D>
  static void PlacePinBoxes(D& d) {
    QWidget* page = d.pControl->currentWidget();
    if (page == nullptr) return;
    W::MoveInto(d.gbINPinConfig, page, d.gbINPinConfig->x(), d.gbINPinConfig->y());
    W::MoveInto(d.gbOUTPinConfig, page, d.gbOUTPinConfig->x(), d.gbOUTPinConfig->y());
  }

  // The status LED's groups for its mode.
  template <class D>
  static void ShowLedGroups(D& d, const TBriov2SetupRules::TLedGroups& g) {
    d.gbBlueLEDAlarm->setVisible(g.AlarmVisible);
    d.gbAimingSettings->setVisible(g.AimingVisible);
    d.gbSelfdiagnosticInfo->setVisible(g.SelfDiagnosticVisible);
    d.gbLED_PercentInfo->setVisible(g.PercentVisible);
    d.gbLEDTempCodeAnzBsp->setVisible(g.PercentVisible);
  }

  // Each unit label as enabled as the caption it stands behind.
  template <class D>
  static void EnableUnitLabels(D& d, int slots) {
    for (int slot = 1; slot <= slots; ++slot)
      if (QLabel* caption = d.UnitCaption(slot); caption != nullptr && d.UnitLabel(slot) != nullptr)
        d.UnitLabel(slot)->setEnabled(caption->isEnabled());
  }

  // The change timer's tick as both models apply it: the burst chain
  // (without the lists' change events), the hold and threshold rows, the
  // fixed ambient and the fail-safe group of `width` x `height`.
  template <class D, class TickResult>
  static void ApplyTick(D& d, const TickResult& r, LoadingFlag& loading, int width, int height) {
    {
      LoadingGuard guard(loading);
      for (std::size_t n = 0; n < d.cbBurst.size(); ++n)
        if (d.cbBurst[n]->currentIndex() != r.Burst[n]) d.cbBurst[n]->setCurrentIndex(r.Burst[n]);
    }
    W::Enable({d.lblHoldTime, d.lblHoldTimeRemark, d.eHTime}, r.HoldTimeEnabled);
    W::Enable({d.eHSchwelle, d.eHHysterese, d.lblThreshold, d.lblHysterese}, r.ThresholdEnabled);
    W::Enable({d.lblFixAmb, d.eFixAmb}, r.FixedAmbientEnabled);
    d.gbFailsafe->setEnabled(r.FailsafeEnabled);
    d.gbFailsafe->setVisible(r.FailsafeVisible);
    d.gbFailsafe->resize(width, height);
    for (QWidget* child : d.gbFailsafe->template findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      child->setEnabled(r.FailsafeEnabled);
  }

  // The factory-data page at showing: there only with `service`, its grid
  // empty and nothing to take over yet.
  template <class D>
  static void PrepareFactoryPage(D& d, int kaliPage, bool service) {
    TSetupFormBuilder::OfferPage(d.pControl, kaliPage, service);
    W::ClearCells(*d.sgKali);
    d.bDaten_uebernehmen->setEnabled(false);
  }

  // The fail-safe marks from configuration byte 38 (bit 3 ambient, bit 4
  // target), set without their click actions.
  template <class D>
  static void ShowFailsafeMarks(D& d, LoadingFlag& loading, std::uint8_t byte38) {
    LoadingGuard guard(loading);
    d.cbFailsafe->setChecked((byte38 & 0x18) != 0);
    d.cbAmbFailSafe->setChecked((byte38 & 0x08) != 0);
    d.cbTargetFailSafe->setChecked((byte38 & 0x10) != 0);
  }

  // The factory defaults after the question ("AreYouSure" from the
  // button, else "BriosettingsAreWrong"): the controls get them with `busy`
  // set and the change timer's pending change dropped, then every field is
  // stored from its control and the images are the new baseline of the
  // exits that follow. False when the answer was No.
  template <class D, class Session>
  static bool LoadFactoryDefaults(D& d, QObject* sender, const TBrioFormTexts& texts, TControlBinder& binder,
                                  Session& session, bool& busy, bool fahrenheit) {
    const QString question =
        sender != nullptr && sender == d.btnDefault
            ? texts.MessageText("AreYouSure", "Are you sure ?")
            : texts.MessageText("BriosettingsAreWrong", "Brio settings are wrong ! Set to factory default ?");
    if (!d.AskYesNo || !d.AskYesNo(question)) return false;
    {
      LoadingGuard guard(busy);
      binder.Load(session.FactoryDefaults(fahrenheit));
      d.ChangeTimer->Discard();
    }
    session.StoreAll(binder.Read(), fahrenheit);
    return true;
  }

  // The output-slope dialog's hand-over: the context's range, unit,
  // rasters and colour, and the temperature fields' texts (display unit) in
  // degrees Celsius (a text that is no number as -1e9). The outputs are the
  // model's.
  static TBrioSlopeHandOver SlopeHandOver(const TBrioSetupContext& context, const QString& tmin,
                                          const QString& tmax);
  // What the slope dialog gave back: its rasters and colour into the
  // context, its temperatures as the fields' texts (display unit).
  static void TakeSlopeBack(TBrioSetupContext& context, const TBrioSlopeHandOver& v, QString& tmin,
                            QString& tmax);

  // The head row of each alarm group (status LED, OUT, IN) stands where
  // its target row stands: one of them shows at a time.
  template <class D>
  static void StackAlarmHeadRows(D& d) {
    const auto takeTop = [&d](const char* moved, const char* place) {
      QWidget* m = d.template Control<QWidget>(QString::fromLatin1(moved));
      m->move(m->x(), d.template Control<QWidget>(QString::fromLatin1(place))->y());
    };
    takeTop("lblBlueLEDalarmTempHead", "lblBlueLEDalarmTempTarget");
    takeTop("eBlueLEDalarmTempHead", "eBlueLEDalarmTempTarget");
    takeTop("lblOutAlarmTempHead", "lblOutAlarmTempTarget");
    takeTop("eOutAlarmTempHead", "eOutAlarmTempTarget");
    takeTop("lblInAlarmTempHead", "lblInAlarmTempTarget");
    takeTop("eInAlarmTempHead", "eInAlarmTempTarget");
  }

  // The unit labels' text until the first showing sets the display unit's.
  template <class D>
  static void SetCelsiusUnitLabels(D& d, int slots) {
    for (int slot = 1; slot <= slots; ++slot)
      if (d.UnitLabel(slot) != nullptr) d.UnitLabel(slot)->setText(QStringLiteral(" [\u00B0C]:"));
  }

  // The name of the caption label a unit-label slot 1..36 stands behind
  // (null: none), and that label of the dialog (null also where the dialog
  // has no such label).
  static const char* UnitCaptionName(int slot);
  template <class D>
  static QLabel* UnitCaption(const D& d, int slot) {
    const char* name = UnitCaptionName(slot);
    return name == nullptr ? nullptr : d.template Control<QLabel>(QString::fromLatin1(name));
  }

 private:
  using W = BrioSetupWidgets;
};
