#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "setup_brio/adjust_slope_dlg_briov2.h"
#include "setup_brio/brio_config_file.h"
#include "setup_brio/brio_factory_data.h"
#include "setup_brio/brio_field_codec.h"
#include "setup_brio/brio_file_question.h"
#include "setup_brio/brio_form_texts.h"
#include "setup_brio/brio_led_preview_view.h"
#include "setup_brio/brio_setup_dialog.h"
#include "setup_brio/briov2_codec.h"
#include "setup_brio/briov2_setup_rules.h"
#include "setup_common/control_binder.h"
#include "setup_common/setup_form_builder.h"
#include "ui/loading_guard.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class CaptionPanel;
class RadioGroup;
class SetupChangeTimer;
class TDSpinEdit;
class TLedShape;
class TLngINISupp;
class TOptStringGrid;

// The setup dialog of the second-generation Brio models (device type codes
// 8 and 9). It never talks to the device: it edits copies of the device's
// configuration, extended and calibration images, and the main window
// writes them after OK.
//
// The pages are built from tables (briov2_device_setup_pages.cpp); the
// controls carry the names the language file and the configuration file
// know them by, and the binder moves their values to and from the codec.
// What the modes show, enable and move is decided by TBriov2SetupRules;
// this class applies it to the widgets. Every exit from a field encodes the
// controls into the images silently; a mode list or check box decodes again
// so that the dependent groups follow. OK encodes with the report.
class TBriov2DeviceSetupDLg : public QDialog, public TBrioSetupDialog {
  Q_OBJECT

 public:
  explicit TBriov2DeviceSetupDLg(QWidget* owner = nullptr);
  ~TBriov2DeviceSetupDLg() override;

  static constexpr const char* kFormName = "Briov2DeviceSetupDLg";
  static constexpr int kChangeTimerMs = 100;
  static constexpr int kLedTimerMs = 100;
  // Pages in their order.
  static constexpr int kPageGeneral = 0, kPageInput = 1, kPageOutput = 2, kPageStatusLed = 3, kPageHold = 4,
                       kPageMaterialTable = 5, kPageCalibration = 6, kPageKali = 7;

  // TBrioSetupDialog.
  void SetImages(const TBrioSetupImages& images, const TBrioSetupContext& context) override;
  // The decode, then the control states. Throws BrioDecodeError on images
  // that cannot be decoded.
  void ParamsToControls() override;
  void btnDefaultClick() override { btnDefaultClick(nullptr); }
  void SelectFirstPage() override;
  int ShowModal() override { return exec(); }
  TBrioSetupImages Images() const override;

  // The images and the driver facts as the dialog holds them now.
  const Briov2Images& EditedImages() const { return images_; }
  // Replaces the images being edited (the factory data taken back).
  void SetEditedImages(const Briov2Images& images) { images_ = images; }
  // The named controls' values (the configuration file reads and sets them
  // through it).
  TControlBinder& Binder() { return binder_; }
  const TBrioSecondGenCaps& Caps() const { return caps_; }

  // Decodes the images into the controls and sets what the modes show,
  // enable and move. With `keepPendingEdits` (a decode right after a field's
  // silent encode), a control edited since the last decode whose value the
  // images did not take keeps it.
  void Decode(bool keepPendingEdits = false);
  // Checks and encodes the controls into the images. With `report`, the
  // first refused field is shown (ShowValueError); from a field's exit the
  // encode is silent. True when every check passed.
  bool ControlsToParams(bool report);
  // "Error value : " and the field's caption, the field's page to the
  // front, the focus on the field when it can take it (the dialog stays
  // open either way).
  void ShowValueError(const QString& caption, QWidget* control);
  void UpdateControlStates();
  void UpdateUnitLabels();

  // Handlers, as the form binds them.
  void eAvgExit(QObject* sender);
  void cbAmb_SrcExit(QObject* sender) { eAvgExit(sender); }
  void cbBlueLEDalarmSourceExit(QObject* sender) { eAvgExit(sender); }
  void cbEmissSrcDropDown();
  void cbEmissSrcCloseUp(QObject* sender);
  void cbHoldModeCloseUp();
  void cbFailsafeClick();
  void pControlChange();
  void ChangeTimerTimer();
  void btnOKClick();
  void btnCancelClick();
  // Factory defaults; asks first ("AreYouSure" from the button, else
  // "BriosettingsAreWrong").
  void btnDefaultClick(QObject* sender);
  void btnSaveClick();
  void btnLoadClick();
  void cbInModeChange();
  void cbOutModeChange();
  void eTminChange();
  void dseVoltageForServiceChange();
  void cbMaterialTableClick();
  void rgMatTabPowerClick();
  void cbBlueLEDModeChange();
  void cbBlueLEDalarmSourceChange();
  void cbOutAlarmSourceChange();
  void btnAdjustOutputSlopeClick();
  // Status-LED preview: a preview button pressed (null: the preview stops)
  // and the preview timer's tick.
  void bbNormalClick(QObject* sender);
  void tiLEDtimerTimer();
  // Factory-data page.
  void bDaten_AnzeigenClick();
  void bDaten_uebernehmenClick();
  void EingabeEnerTab1Click();
  void EingabeTCKTab1Click();

  // What the output-slope dialog gets and gives back: temperatures in
  // degrees Celsius, outputs in mV.
  using TSlopeHandOver = TBrioSlopeHandOver;
  // Shows the output-slope dialog with `values`; true after its OK, with
  // `values` as it left them. By default the dialog's own
  // AdjustSlopeDlgBriov2; unset: the button does nothing.
  std::function<bool(TSlopeHandOver& values)> AdjustOutputSlope;
  // The output-slope dialog, created with this one.
  TAdjustSlopeDlgBriov2* AdjustSlopeDlgBriov2 = nullptr;
  // Hands `values` to `dlg`, shows it and takes its values back after OK.
  // The configuration file: saves the controls and the range pair; loads
  // them (the IN mode last, then the ambient-source exit and the common
  // exit with the load button as sender). False after a failure, which has
  // been reported.
  bool SaveConfig(const QString& fileName);
  bool LoadConfig(const QString& fileName);
  // The controls the file carries, reached through the binder.
  BrioControlRegistry Registry();
  BrioConfigFileProfile FileProfile();

  // The factory-data page: the values of the images in sgKali (87 rows with
  // the thermocouple-K table, else 57), and the grid's values taken back,
  // all or nothing ("Fehler beim konvertieren der Daten !").
  void ShowFactoryData();
  void TakeFactoryData();

  // The status-LED preview's state machine.
  const TBrioLedPreview& LedPreview() const { return ledView_.State(); }

  // Error and information boxes, the Yes/No question, the file dialogs and
  // the input box of the factory tables (its answer, "" when cancelled);
  // tests replace them.
  std::function<void(const QString& text)> ShowMessage;
  std::function<bool(const QString& question)> AskYesNo;
  std::function<QString(const TBrioFileQuestion& question)> AskFileName;
  std::function<QString(const QString& caption)> AskText;
  // The program's arguments after the program name; "/SRVC" shows the
  // factory-data page. Taken from the application at creation.
  QStringList ProgramArguments;

  TLngINISupp* FLng = nullptr;
  bool Fahrenheit() const { return context_.Fahrenheit; }
  // The range pair (degrees Celsius) the configuration file and the slope
  // dialog get.
  float RangeLow() const { return context_.RangeLow; }
  float RangeHigh() const { return context_.RangeHigh; }
  void SetRange(float low, float high);
  // The rasters and colour of the slope diagrams (from the settings, back
  // from the slope dialog).
  TSlopeRaster SlopeRasters() const { return context_.SlopeRasters; }
  std::uint32_t AdjustColor() const { return context_.AdjustColor; }
  // The busy flag: the common exit does nothing while it is set.
  bool Busy() const { return busy_; }

  // A control by its name (null when none or of another class).
  template <class T>
  T* Control(const QString& name) const {
    return builder_.Get<T>(name);
  }
  // The unit label of a slot 1..36 and the caption label it stands behind
  // (null: the slot has none).
  QLabel* UnitLabel(int slot) const;
  QLabel* UnitCaption(int slot) const;

  // Components the handlers use, named as the form names them.
  QTabWidget* pControl = nullptr;
  QWidget *General = nullptr, *Input = nullptr, *Output = nullptr, *statusLED = nullptr, *Hold = nullptr,
          *MaterialTable = nullptr, *Calibration = nullptr, *Kali = nullptr;
  // General
  QLineEdit *eEmiss = nullptr, *eTrans = nullptr, *eAvg = nullptr, *eFixAmb = nullptr;
  QLabel *lblEmiss = nullptr, *lblAmbSource = nullptr, *lblFixAmb = nullptr;
  QComboBox *cbAvgMode = nullptr, *cbAmb_Src = nullptr;
  QGroupBox *gbINPinConfig = nullptr, *gbOUTPinConfig = nullptr;
  QLabel *lblINPinConfig = nullptr, *lblOUTPinConfig = nullptr;
  QPlainTextEdit *memHintEmissivity = nullptr, *memHintYellowPortAlarm = nullptr,
                 *memHintGreenPortAlarm = nullptr;
  // IN
  QGroupBox *gbInputMode = nullptr, *gbIn_AlarmSettings = nullptr, *gbMVinPercentInfo = nullptr,
            *gbMVin_Emiss_Settings = nullptr, *gbMVin_Ambient_Settings = nullptr;
  QComboBox *cbInMode = nullptr, *cbInAlarmSource = nullptr, *cbInAlarmMode = nullptr;
  QCheckBox *cbAL2DiffMode = nullptr, *cbIndicationAtAlarm = nullptr;
  QLineEdit *eInAlarmTempTarget = nullptr, *eInAlarmTempHead = nullptr;
  // OUT
  QGroupBox *gbOutputMode = nullptr, *gbOut_mVSettings = nullptr, *gbFailsafe = nullptr,
            *gbOut_AlarmSettings = nullptr, *gbOut_BurstSettings = nullptr, *gbOnlineMaintenance = nullptr;
  QComboBox *cbOutMode = nullptr, *cbOutAlarmSource = nullptr, *cbOutAlarmMode = nullptr;
  std::array<QComboBox*, TBriov2SetupRules::kBurstChannels> cbBurst{};
  QLineEdit *eTmin = nullptr, *eTmax = nullptr, *eMVmin = nullptr, *eMVmax = nullptr;
  QLineEdit *eAmbFsmVmin = nullptr, *eAmbFsmVmax = nullptr;
  QLineEdit *eOutAlarmTempTarget = nullptr, *eOutAlarmTempHead = nullptr;
  QLabel* lblOutAlarmTempTarget = nullptr;
  QCheckBox *cbFailsafe = nullptr, *cbAmbFailSafe = nullptr, *cbTargetFailSafe = nullptr,
            *cbAL3DiffMode = nullptr;
  CaptionPanel* pmVslope = nullptr;
  QPushButton* btnAdjustOutputSlope = nullptr;
  TDSpinEdit* dseVoltageForService = nullptr;
  QLabel* lblVoltageForServiceHint = nullptr;
  // Status LED
  QGroupBox *gbBlueLEDMode = nullptr, *gbBlueLEDAlarm = nullptr, *gbAimingSettings = nullptr,
            *gbSelfdiagnosticInfo = nullptr, *gbLED_PercentInfo = nullptr, *gbLEDTempCodeAnzBsp = nullptr;
  QComboBox *cbBlueLEDMode = nullptr, *cbBlueLEDalarmSource = nullptr, *cbBlueLEDalarmMode = nullptr,
            *cbSightingMode = nullptr;
  QCheckBox* cbAL1DiffMode = nullptr;
  QPushButton *bbNormal = nullptr, *bbHot = nullptr, *bbRange = nullptr, *bbStable = nullptr,
              *bbALfault = nullptr, *bbProzent1 = nullptr, *bbProzent2 = nullptr, *bbProzent3 = nullptr;
  TLedShape *shLED = nullptr, *shPreview = nullptr, *shLEDprozent = nullptr, *shPreviewProzent = nullptr;
  QTimer* tiLEDtimer = nullptr;
  // Post processing
  QGroupBox* gbPostProcessing = nullptr;
  QComboBox* cbHoldMode = nullptr;
  QLineEdit *eHTime = nullptr, *eHSchwelle = nullptr, *eHHysterese = nullptr;
  QLabel *lblHoldTime = nullptr, *lblHoldTimeRemark = nullptr, *lblThreshold = nullptr,
         *lblHysterese = nullptr;
  // Material table
  QCheckBox* cbMaterialTable = nullptr;
  QGroupBox* gbMaterialTable = nullptr;
  RadioGroup* rgMatTabPower = nullptr;
  std::array<CaptionPanel*, 10> pnlPos{};
  // Factory data
  QPushButton *bDaten_Anzeigen = nullptr, *bDaten_uebernehmen = nullptr;
  TOptStringGrid* sgKali = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction *EingabeEnerTab1 = nullptr, *BerechneLSBFolienspezial1 = nullptr, *EingabeTCKTab1 = nullptr;
  // Buttons and the change timer.
  QPushButton *btnSave = nullptr, *btnLoad = nullptr, *btnDefault = nullptr, *btnCancel = nullptr,
              *btnOK = nullptr;
  SetupChangeTimer* ChangeTimer = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  // Pages (briov2_device_setup_pages.cpp).
  void CreatePages();
  void CreateMaterialTableRows();
  void CreateKaliPage();
  void CreateButtons();
  void TakeComponents();
  void FormCreate();
  void BindEvents();

  void FormShow();
  void FillLists();
  void SetHints();
  void ApplyDecodeStates(const TBriov2SetupRules::TDecodeStates& s);
  void PlacePinBoxes();
  // The slope caption for mV and temperature spans (display unit); a zero
  // span keeps the caption.
  void ShowSlope(double mvSpan, double temperatureSpan);
  void SetEmissivityHint(TBriov2SetupRules::TEmissivityHint hint);
  // A factory table typed into the input box, into the grid.
  void EnterFactoryTable(const QString& caption, bool (*enter)(const QString&, BrioFactoryGrid&));

  void Message(const QString& text);

  LoadingFlag loading_;
  TControlBinder binder_;
  TSetupFormBuilder builder_;
  TBrioSetupImages all_;
  Briov2Images images_;
  TBrioSecondGenCaps caps_;
  TBrioSetupContext context_;
  std::optional<Briov2Baseline> baseline_;
  TBrioLedPreviewView ledView_;
  TBrioFormTexts texts_;
  bool busy_ = false;
  // The common exit is running (a decode that hides the focused field moves
  // the focus, which would run it again).
  bool exiting_ = false;
  // The page is being changed by code, not by the user.
  bool pageByCode_ = false;
};
