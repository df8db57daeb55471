#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "setup_brio/adjust_slope_dlg_kora.h"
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
#include "setup_brio/kora_codec.h"
#include "setup_brio/kora_setup_rules.h"
#include "setup_common/control_binder.h"
#include "setup_common/setup_form_builder.h"
#include "ui/loading_guard.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class CaptionPanel;

// The setup dialog of the Kora models (device type codes 10 and 11): a
// 4-20 mA current output, the IN and OUT pins, the status LED, post
// processing and calibration. It never talks to the device: it edits copies
// of the configuration image and of the calibration image (old or new
// layout), and the main window writes them after OK.
//
// The pages are built from tables (kora_device_setup_pages.cpp); the
// controls carry the names the language file and the configuration file
// know them by, and the binder moves their values to and from KoraCodec.
// What the modes show, enable and move is decided by TKoraSetupRules; this
// class applies it to the widgets. Every exit from a field encodes the
// controls into the images silently; a list or check box decodes again so
// that the dependent groups follow. OK encodes with the report.
class TKora_DeviceSetupDLg : public QDialog,
                             public TBrioSetupDialog,
                             public TBrioSetupHooks,
                             public TBrioSecondGenComponents {
  Q_OBJECT

 public:
  explicit TKora_DeviceSetupDLg(QWidget* owner = nullptr);
  ~TKora_DeviceSetupDLg() override;

  static constexpr const char* kFormName = "Kora_DeviceSetupDLg";
  static constexpr int kChangeTimerMs = 100;
  static constexpr int kLedTimerMs = 100;
  // Pages in their order.
  static constexpr int kPageGeneral = 0, kPagemAoutput = 1, kPageInput = 2, kPageOutput = 3,
                       kPageStatusLed = 4, kPageHold = 5, kPageCalibration = 6, kPageKali = 7;

  // TBrioSetupDialog.
  void SetImages(const TBrioSetupImages& images, const TBrioSetupContext& context) override;
  // The decode, then the control states. Throws BrioDecodeError on images
  // that cannot be decoded.
  void ParamsToControls() override;
  void btnDefaultClick() override { btnDefaultClick(nullptr); }
  void SelectFirstPage() override;
  int ShowModal() override { return exec(); }
  TBrioSetupImages Images() const override;

  const KoraImages& EditedImages() const { return session_.Images; }
  TControlBinder& Binder() { return binder_; }
  const TKoraCaps& Caps() const { return session_.Caps; }

  // Decodes the images into the controls and sets what the modes show,
  // enable and move. With `keepPendingEdits` (a decode right after a field's
  // silent encode), a control edited since the last decode whose value the
  // images did not take keeps it.
  void Decode(bool keepPendingEdits = false);
  // Checks and encodes the controls into the configuration image. With
  // `report`, the first refused field is shown (ShowValueError). True when
  // every check passed.
  bool ControlsToParams(bool report);
  // "Error value : " and the field's caption, the field's page to the
  // front, the focus on the field when it can take it.
  void ShowValueError(const QString& caption, QWidget* control);
  void UpdateControlStates();
  void UpdateUnitLabels();

  // Handlers, as the form binds them.
  void eAvgExit(QObject* sender);
  void cbAmb_SrcExit(QObject* sender) { eAvgExit(sender); }
  void cbBlueLEDalarmSourceExit(QObject* sender) { eAvgExit(sender); }
  void cbEmissSrcDropDown();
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
  void eTminChange();
  void cbBlueLEDModeChange();
  void cbBlueLEDalarmSourceChange();
  void cbOutAlarmSourceChange();
  void btnAdjustOutputSlopeClick();
  void bbNormalClick(QObject* sender);
  void tiLEDtimerTimer();
  // Factory-data page.
  void bDaten_AnzeigenClick();
  void bDaten_uebernehmenClick();
  void EingabeEnerTab1Click();

  // What the output-slope dialog gets and gives back: temperatures in
  // degrees Celsius, outputs in tenths of a milliampere.
  using TSlopeHandOver = TBrioSlopeHandOver;
  // Shows the output-slope dialog with `values`; true after its OK, with
  // `values` as it left them. By default the dialog's own
  // AdjustSlopeDlgKora; unset: the button does nothing.
  std::function<bool(TSlopeHandOver& values)> AdjustOutputSlope;
  TAdjustSlopeDlgKora* AdjustSlopeDlgKora = nullptr;

  // The configuration file ("Duna2Wv2_<serial>.cfg"): saves the controls
  // and the range pair; loads them (the IN mode last, then the
  // ambient-source exit and the common exit with the load button as
  // sender). False after a failure, which has been reported, and while a
  // save waits for a change a busy rule put off (it is made once the
  // change fired).
  bool SaveConfig(const QString& fileName);
  bool LoadConfig(const QString& fileName);
  BrioControlRegistry Registry();
  BrioConfigFileProfile FileProfile();

  // The factory-data page: the calibration image of this device's layout
  // in sgKali (43 rows on the new layout, 57 on the old), and the grid
  // taken back, all or nothing ("Fehler beim konvertieren der Daten !").
  void ShowFactoryData();
  void TakeFactoryData();

  const TBrioLedPreview& LedPreview() const { return ledView_.State(); }

  // The boxes, questions, program arguments and language: TBrioSetupHooks.
  bool Fahrenheit() const { return context_.Fahrenheit; }
  // The range pair (degrees Celsius) the configuration file and the slope
  // dialog get.
  float RangeLow() const { return context_.RangeLow; }
  float RangeHigh() const { return context_.RangeHigh; }
  TSlopeRaster SlopeRasters() const { return context_.SlopeRasters; }
  std::uint32_t AdjustColor() const { return context_.AdjustColor; }
  bool Busy() const { return busy_; }

  template <class T>
  T* Control(const QString& name) const {
    return builder_.Get<T>(name);
  }
  QLabel* UnitLabel(int slot) const;
  QLabel* UnitCaption(int slot) const;

  // Components the handlers use, named as the form names them (the ones
  // the Briov2 dialog has as well: TBrioSecondGenComponents).
  QTabWidget* pControl = nullptr;
  QWidget* mAoutput = nullptr;
  // mA output
  QComboBox* cbMAmode = nullptr;
  QGroupBox* gbOut_mASettings = nullptr;
  QLineEdit *eMAmin = nullptr, *eMAmax = nullptr;
  QLineEdit *eAmbFsmAmin = nullptr, *eAmbFsmAmax = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  CaptionPanel* pmAslope = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  // Pages (kora_device_setup_pages.cpp).
  void CreatePages();
  void CreateKaliPage();
  void CreateButtons();
  void TakeComponents();
  void FormCreate();
  void BindEvents();

  void FormShow();
  void FillLists();
  void SetHints();
  void ApplyDecodeStates(const TKoraSetupRules::TDecodeStates& s);
  void PlacePinBoxes();
  // The slope caption for a current span (mA) over a temperature span
  // (display unit); a zero span keeps the caption.
  void ShowSlope(double milliampereSpan, double temperatureSpan);

  LoadingFlag loading_;
  TControlBinder binder_;
  TSetupFormBuilder builder_;
  TBrioSetupImages all_;
  // The images, the device's facts and the baseline of the last decode.
  TBrioSetupSession<KoraCodec, KoraImages, TKoraCaps, KoraBaseline> session_;
  TBrioSetupContext context_;
  TBrioLedPreviewView ledView_;
  TBrioFormTexts texts_;
  bool busy_ = false;
  bool exiting_ = false;
  bool pageByCode_ = false;
  // The slope dialog's points are being put into the fields.
  bool slopeByCode_ = false;
};
