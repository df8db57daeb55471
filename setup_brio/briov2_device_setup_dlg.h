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
#include "setup_brio/brio_second_gen_components.h"
#include "setup_brio/brio_setup_dialog.h"
#include "setup_brio/brio_setup_hooks.h"
#include "setup_brio/brio_setup_session.h"
#include "setup_brio/briov2_codec.h"
#include "setup_brio/briov2_setup_rules.h"
#include "setup_common/control_binder.h"
#include "setup_common/setup_form_builder.h"
#include "ui/loading_guard.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class CaptionPanel;
class RadioGroup;
class TDSpinEdit;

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
class TBriov2DeviceSetupDLg : public QDialog,
                              public TBrioSetupDialog,
                              public TBrioSetupHooks,
                              public TBrioSecondGenComponents {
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
  const Briov2Images& EditedImages() const { return session_.Images; }
  // Replaces the images being edited (the factory data taken back).
  void SetEditedImages(const Briov2Images& images) { session_.Images = images; }
  // The named controls' values (the configuration file reads and sets them
  // through it).
  TControlBinder& Binder() { return binder_; }
  const TBrioSecondGenCaps& Caps() const { return session_.Caps; }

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
  // been reported, and while a save waits for a change a busy rule put off
  // (it is made once the change fired).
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

  // The boxes, questions, program arguments and language: TBrioSetupHooks.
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

  // Components the handlers use, named as the form names them (the ones
  // the Kora dialog has as well: TBrioSecondGenComponents).
  QTabWidget* pControl = nullptr;
  QWidget* MaterialTable = nullptr;
  // General
  QPlainTextEdit *memHintEmissivity = nullptr, *memHintYellowPortAlarm = nullptr,
                 *memHintGreenPortAlarm = nullptr;
  // IN
  QGroupBox *gbMVin_Emiss_Settings = nullptr, *gbMVin_Ambient_Settings = nullptr;
  // OUT
  QGroupBox *gbOut_mVSettings = nullptr, *gbOnlineMaintenance = nullptr;
  QLineEdit *eMVmin = nullptr, *eMVmax = nullptr;
  QLineEdit *eAmbFsmVmin = nullptr, *eAmbFsmVmax = nullptr;
  CaptionPanel* pmVslope = nullptr;
  TDSpinEdit* dseVoltageForService = nullptr;
  QLabel* lblVoltageForServiceHint = nullptr;
  // Material table
  QCheckBox* cbMaterialTable = nullptr;
  QGroupBox* gbMaterialTable = nullptr;
  RadioGroup* rgMatTabPower = nullptr;
  std::array<CaptionPanel*, 10> pnlPos{};
  // Factory data
  QAction* EingabeTCKTab1 = nullptr;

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

  LoadingFlag loading_;
  TControlBinder binder_;
  TSetupFormBuilder builder_;
  TBrioSetupImages all_;
  // The images, the device's facts and the baseline of the last decode.
  TBrioSetupSession<Briov2Codec, Briov2Images, TBrioSecondGenCaps, Briov2Baseline> session_;
  TBrioSetupContext context_;
  TBrioLedPreviewView ledView_;
  TBrioFormTexts texts_;
  bool busy_ = false;
  // The common exit is running (a decode that hides the focused field moves
  // the focus, which would run it again).
  bool exiting_ = false;
  // The page is being changed by code, not by the user.
  bool pageByCode_ = false;
};
