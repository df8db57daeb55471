/*
 * Gathers, as pointers grouped by page, the widgets, LED timer, menu actions and change timer that
 * both second-generation dialogs share. Every pointer starts null, and the struct itself neither
 * creates nor deletes any of them, so a field must be set before code uses it. Forward
 * declarations suffice because only pointers are stored.
 */
#pragma once

#include <array>

#include "setup_brio/briov2_setup_rules.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QWidget;
class SetupChangeTimer;
class TLedShape;
class TOptStringGrid;

// The components the second-generation setup dialogs (Briov2 and Kora)
// both have, named as their forms name them; each dialog adds its own and
// its pages fill them all.
struct TBrioSecondGenComponents {
  QWidget *General = nullptr, *Input = nullptr, *Output = nullptr, *statusLED = nullptr, *Hold = nullptr,
          *Calibration = nullptr, *Kali = nullptr;
  // General
  QLineEdit *eEmiss = nullptr, *eTrans = nullptr, *eAvg = nullptr, *eFixAmb = nullptr;
  QLabel *lblEmiss = nullptr, *lblAmbSource = nullptr, *lblFixAmb = nullptr;
  QComboBox *cbAvgMode = nullptr, *cbAmb_Src = nullptr;
  QGroupBox *gbINPinConfig = nullptr, *gbOUTPinConfig = nullptr;
  QLabel *lblINPinConfig = nullptr, *lblOUTPinConfig = nullptr;
  // The analog output, its alarm and fail-safe
  QComboBox *cbOutAlarmSource = nullptr, *cbOutAlarmMode = nullptr;
  QGroupBox *gbFailsafe = nullptr, *gbOut_AlarmSettings = nullptr;
  QLineEdit *eTmin = nullptr, *eTmax = nullptr;
  QLineEdit *eOutAlarmTempTarget = nullptr, *eOutAlarmTempHead = nullptr;
  QLabel* lblOutAlarmTempTarget = nullptr;
  // EncodeFailSafe reads these three by name; the two sub-boxes count only while cbFailsafe is
  // ticked.
  QCheckBox *cbFailsafe = nullptr, *cbAmbFailSafe = nullptr, *cbTargetFailSafe = nullptr,
            *cbAL3DiffMode = nullptr;
  QPushButton* btnAdjustOutputSlope = nullptr;
  // IN
  QGroupBox *gbInputMode = nullptr, *gbIn_AlarmSettings = nullptr, *gbMVinPercentInfo = nullptr;
  QComboBox *cbInMode = nullptr, *cbInAlarmSource = nullptr, *cbInAlarmMode = nullptr;
  QCheckBox *cbAL2DiffMode = nullptr, *cbIndicationAtAlarm = nullptr;
  QLineEdit *eInAlarmTempTarget = nullptr, *eInAlarmTempHead = nullptr;
  // OUT
  QGroupBox *gbOutputMode = nullptr, *gbOut_BurstSettings = nullptr;
  QComboBox* cbOutMode = nullptr;
  // There is one combo box per burst channel, and the array value-initialises them all to null.
  std::array<QComboBox*, TBriov2SetupRules::kBurstChannels> cbBurst{};
  // Status LED
  QGroupBox *gbBlueLEDMode = nullptr, *gbBlueLEDAlarm = nullptr, *gbAimingSettings = nullptr,
            *gbSelfdiagnosticInfo = nullptr, *gbLED_PercentInfo = nullptr, *gbLEDTempCodeAnzBsp = nullptr;
  // EncodeLedMode reads cbBlueLEDMode and cbSightingMode by name; the sighting list matters only
  // at mode item 2.
  QComboBox *cbBlueLEDMode = nullptr, *cbBlueLEDalarmSource = nullptr, *cbBlueLEDalarmMode = nullptr,
            *cbSightingMode = nullptr;
  QCheckBox* cbAL1DiffMode = nullptr;
  // These are listed in TBrioLedButton order, the order in which TBrioLedPreviewView::Bind maps
  // array indices to buttons.
  QPushButton *bbNormal = nullptr, *bbHot = nullptr, *bbRange = nullptr, *bbStable = nullptr,
              *bbALfault = nullptr, *bbProzent1 = nullptr, *bbProzent2 = nullptr, *bbProzent3 = nullptr;
  // TBrioLedPreviewView::Create builds lamps under these same four object names.
  TLedShape *shLED = nullptr, *shPreview = nullptr, *shLEDprozent = nullptr, *shPreviewProzent = nullptr;
  // This is the timer that TBrioLedPreviewView::Bind takes and then starts, stops and re-times.
  QTimer* tiLEDtimer = nullptr;
  // Post processing
  QGroupBox* gbPostProcessing = nullptr;
  QComboBox* cbHoldMode = nullptr;
  QLineEdit *eHTime = nullptr, *eHSchwelle = nullptr, *eHHysterese = nullptr;
  QLabel *lblHoldTime = nullptr, *lblHoldTimeRemark = nullptr, *lblThreshold = nullptr,
         *lblHysterese = nullptr;
  // Factory data
  QPushButton *bDaten_Anzeigen = nullptr, *bDaten_uebernehmen = nullptr;
  TOptStringGrid* sgKali = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction *EingabeEnerTab1 = nullptr, *BerechneLSBFolienspezial1 = nullptr;
  // Buttons and the change timer.
  QPushButton *btnSave = nullptr, *btnLoad = nullptr, *btnDefault = nullptr, *btnCancel = nullptr,
              *btnOK = nullptr;
  SetupChangeTimer* ChangeTimer = nullptr;
};
