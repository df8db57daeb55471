#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "setup_brio/brio_calibration_layout.h"
#include "setup_brio/brio_factory_page.h"
#include "setup_brio/brio_field_codec.h"
#include "setup_brio/brio_file_question.h"
#include "setup_brio/brio_form_texts.h"
#include "setup_brio/brio_setup_dialog.h"
#include "setup_brio/brio_setup_hooks.h"
#include "setup_brio/dazo4_20_codec.h"
#include "setup_brio/dazo4_20_setup_rules.h"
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
class QPushButton;
class QTabWidget;
class EmissivitySwitchPoller;
class SetupChangeTimer;
class TLngINISupp;
class TOptStringGrid;

// The setup dialog of the two-wire 4-20 mA models (device type codes 5 to
// 7). It never talks to the device for its settings: it edits copies of the
// configuration and calibration images, and the main window writes them
// after OK. Its only traffic is the reading of the emissivity switches of
// device type 7 while it is shown (StartSwitchRead).
//
// The pages are built from tables (dazo4_20_device_setup_pages.cpp); the
// controls carry the names the language file knows them by, and the binder
// moves their values to and from the codec. Leaving a field runs the exit
// step: the pin functions, the check and encode (a refused field is
// reported), and the decode, so every field shows what the device will
// store. What the modes show and enable is TDazo4_20SetupRules'.
class TDazo4_20DeviceSetupDLg : public QDialog, public TBrioSetupDialog, public TBrioSetupHooks {
  Q_OBJECT

 public:
  explicit TDazo4_20DeviceSetupDLg(QWidget* owner = nullptr);
  ~TDazo4_20DeviceSetupDLg() override;

  static constexpr const char* kFormName = "Dazo4_20DeviceSetupDLg";
  static constexpr int kChangeTimerMs = 100;
  // Pages in their order (the hidden material-table page counts).
  static constexpr int kPageGeneral = 0, kPageMAOutput = 1, kPageOutput = 2, kPageMatTab = 3, kPageAlarm = 4,
                       kPageHold = 5, kPageCalibration = 6, kPageKali = 7;

  // TBrioSetupDialog. SetImages also sets the time resolution from the
  // context's range (UpdateHoldRangeTexts), which the main window may set
  // again before the decode.
  void SetImages(const TBrioSetupImages& images, const TBrioSetupContext& context) override;
  // The decode, then the pin functions.
  void ParamsToControls() override;
  // The factory defaults without a question.
  void btnDefaultClick() override { btnDefaultClick(nullptr); }
  void SelectFirstPage() override;
  int ShowModal() override { return exec(); }
  TBrioSetupImages Images() const override;

  // The images as the dialog holds them now.
  const Dazo4_20Images& EditedImages() const { return images_; }
  const TDazo4_20Caps& Caps() const { return caps_; }
  TControlBinder& Binder() { return binder_; }

  // The time resolution: fine (0.01 s steps, up to 655.0 s) on devices
  // whose range reaches 1600 degrees Celsius, else 0.025 s averaging steps
  // up to 999.95 s and 0.1 s hold steps up to 999.9 s; the hints follow.
  void UpdateHoldRangeTexts(bool fine);
  bool FineTimeResolution() const { return caps_.FineTimeResolution; }
  const TDazo4_20HoldRange& HoldRange() const { return holdRange_; }
  void UpdateUnitLabels();
  // The control states that depend on the IN pin, the alarm and the
  // sources (may set the IN pin's communication bit in the image).
  void UpdatePinFunctions();
  // Checks and encodes the controls into the configuration image, all or
  // nothing; the first refused field is reported (ShowValueError), with its
  // page brought to the front and the focus on it when `bringToFront`.
  bool ControlsToParams(bool bringToFront = false);
  void ShowValueError(const QString& caption, QWidget* control, bool bringToFront);

  // Handlers, as the form binds them.
  void eAvgExit();
  void cbOutModeDropDown();
  void cbOutModeCloseUp();
  void cbAmbSrcCloseUp();
  void cbAlarmClick();
  void cbFailsafeClick();
  void cbHoldModeCloseUp();
  void cbAlarmSourceChange();
  // The switch-mode caption follows the box.
  void cbSwitchesClick();
  // The user ticked or cleared the box: the image takes it, then the exit step.
  void cbSwitchesUserClick();
  void pControlChange();
  void ChangeTimerTimer();
  void btnOKClick();
  void btnCancelClick();
  // Factory defaults: from the button after "You are sure ?", else (the
  // main window's fallback) without a question.
  void btnDefaultClick(QObject* sender);
  void btnSaveClick();
  void btnLoadClick();
  bool SaveConfig(const QString& fileName);
  bool LoadConfig(const QString& fileName);
  // Factory-data page.
  void bDaten_AnzeigenClick();
  void bDaten_uebernehmenClick();
  void EingabeEnerTab1Click();
  void BerechneLSBFolienspezial1Click();
  // A switch reading (nothing: the read failed).
  void ShowSwitchReading(std::optional<std::uint8_t> reading);

  // Starts one read of the emissivity switches on the device; `done` runs
  // later on the GUI thread with the switch byte, or std::nullopt when the
  // read failed. Unset: no reads.
  std::function<void(std::function<void(std::optional<std::uint8_t>)> done)> StartSwitchRead;
  // The switch reads' scheduler (Timer1): every 500 ms while a type 7
  // device's dialog is shown.
  EmissivitySwitchPoller* SwitchPoller = nullptr;

  // The boxes, questions, program arguments and language: TBrioSetupHooks.
  bool Fahrenheit() const { return context_.Fahrenheit; }
  std::uint8_t DeviceType() const { return context_.DeviceType; }
  QString DeviceName() const { return context_.DeviceName; }
  bool LoadedFromFile() const { return loadedFromFile_; }

  template <class T>
  T* Control(const QString& name) const {
    return builder_.Get<T>(name);
  }
  QLabel* UnitLabel(int pair) const;
  QLabel* UnitCaption(int pair) const;

  // Components, named as the form names them.
  QTabWidget* pControl = nullptr;
  QWidget *General = nullptr, *mAOutput = nullptr, *Output = nullptr, *MatTab = nullptr, *Alarm = nullptr,
          *Hold = nullptr, *Calibration = nullptr, *Kali = nullptr;
  // General
  QGroupBox *gbGeneral = nullptr, *gbSwitches = nullptr, *gbINPinConfig = nullptr;
  QLineEdit *eTrans = nullptr, *eAvg = nullptr, *eEmiss = nullptr, *eFixAmb = nullptr;
  QCheckBox *cbSmartAvg = nullptr, *cbSwitches = nullptr;
  QComboBox *cbAmbSrc = nullptr, *cbEmissSrc = nullptr;
  QLabel *lblEmiss = nullptr, *lblFixAmb = nullptr, *lblSwitches = nullptr, *lblSwitchMode = nullptr,
         *lblINPinConfig = nullptr;
  // mA output
  QGroupBox *gbOutput = nullptr, *gbFailsafe = nullptr;
  QLineEdit *eTmin = nullptr, *eTmax = nullptr;
  QCheckBox *cbFailsafe = nullptr, *cbAmbFailSafe = nullptr, *cbTargetFailSafe = nullptr;
  QLineEdit *eAmbFsTmin = nullptr, *eAmbFsTmax = nullptr, *eAmbFsmAmin = nullptr, *eAmbFsmAmax = nullptr,
            *eTargetFsTmin = nullptr, *eTargetFsTmax = nullptr, *eTargetFsmAmin = nullptr,
            *eTargetFsmAmax = nullptr;
  // Output
  QGroupBox *gbOutputMode = nullptr, *gbBurst = nullptr;
  QComboBox* cbOutMode = nullptr;
  std::array<QComboBox*, TDazo4_20SetupRules::kBurstChannels> cbBurst{};
  // Alarm
  QGroupBox* gbAlarm = nullptr;
  QCheckBox* cbAlarm = nullptr;
  QComboBox *cbAlarmSource = nullptr, *cbAlarmMode = nullptr;
  QLineEdit *eAl_Object = nullptr, *eAl_Head = nullptr;
  QLabel *lblAl_Object = nullptr, *lblAl_Head = nullptr;
  // Post processing
  QGroupBox* gbPostProcessing = nullptr;
  QComboBox* cbHoldMode = nullptr;
  QLineEdit *eHTime = nullptr, *eHSchwelle = nullptr, *eHHysterese = nullptr;
  QLabel *lblHoldTime = nullptr, *lblHoldTimeRemark = nullptr, *lblThreshold = nullptr,
         *lblHysterese = nullptr;
  // Calibration
  QLineEdit *eGain = nullptr, *eOffs = nullptr;
  // Factory data
  QPushButton *bDaten_Anzeigen = nullptr, *bDaten_uebernehmen = nullptr;
  TOptStringGrid* sgKali = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction *EingabeEnerTab1 = nullptr, *BerechneLSBFolienspezial1 = nullptr;
  // Buttons and the change timer.
  QPushButton *btnSave = nullptr, *btnLoad = nullptr, *btnDefault = nullptr, *btnCancel = nullptr,
              *btnOK = nullptr;
  SetupChangeTimer* ChangeTimer = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  // Pages (dazo4_20_device_setup_pages.cpp).
  void CreatePages();
  void CreateKaliPage();
  void CreateButtons();
  void TakeComponents();
  void BindEvents();

  void FormShow();
  void FillLists();
  void SetHints();
  void PlaceAlarmBox();
  void MoveInPinGroup();
  // The decode into the controls and the layout that follows the hold mode.
  void Decode();
  void ShowInPinLabel(const TDazo4_20Text& text);
  // A handler's image edit, then the exit step.
  void EditImageThenExit(const std::function<void(Dazo4_20Images&)>& edit);

  QString OtherText(const char* key, const char* defaultText) const { return texts_.OtherText(key, defaultText); }
  QString OtherTextOrKey(const char* key) const { return texts_.OtherTextOrKey(key); }
  QString UnitText() const { return texts_.UnitText(context_.Fahrenheit); }

  LoadingFlag loading_;
  TControlBinder binder_;
  TSetupFormBuilder builder_;
  TBrioFactoryPage factoryPage_;
  TBrioSetupImages all_;
  TBrioSetupContext context_;
  TBrioFormTexts texts_;
  Dazo4_20Images images_;
  TDazo4_20Caps caps_;
  TDazo4_20HoldRange holdRange_;
  std::optional<Dazo4_20Baseline> baseline_;
  // The grid as the factory data were last shown (the take-over tells the
  // user's edits from what was shown).
  BrioFactoryGrid shownFactoryGrid_;
  bool loadedFromFile_ = false;
  bool busy_ = false;
  // The exit step is running (its message or a decode that moves the focus
  // would run it again).
  bool exiting_ = false;
};
