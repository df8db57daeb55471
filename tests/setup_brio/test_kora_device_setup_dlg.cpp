// The Kora setup dialog on its own, offscreen: shown on canonical images of
// both calibration layouts (factory-data page, "/SRVC"), edits and OK into
// the image, OK refused on a bad field, Cancel, the factory defaults of
// both layouts, the groups each mode shows, the configuration file, the
// slope caption and the hand-off to the output-slope dialog in tenths of a
// milliampere.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "brio_first_gen_fixture.h"
#include "setup_brio/brio_in_mode_delegate.h"
#include "setup_brio/kora_config_file.h"
#include "setup_brio/kora_device_setup_dlg.h"
#include "setup_brio/kora_factory_data.h"
#include "setup_common/setup_change_timer.h"
#include "tests/setup_brio/brio_setup_test_support.h"
#include "tests/setup_brio/kora_test_images.h"
#include "tests/support/setup_dialog_input.h"
#include "tests/support/wait_for.h"
#include "ui/caption_panel.h"
#include "ui/d_spin_edit.h"
#include "ui/opt_string_grid.h"

namespace {

using test_support::WaitForEvents;
using KoraRules = TKoraSetupRules;
using Dlg = TKora_DeviceSetupDLg;

using kora_test::CanonicalImages;
using kora_test::SetWord;

class KoraDeviceSetupDlgTest : public ::testing::Test, protected brio_test::DialogPrompts {
 protected:
  void Open(bool newLayout = false, bool fahrenheit = false, const QStringList& arguments = {},
            const std::function<void(TBrioSetupImages&)>& prepare = {}) {
    dlg_ = std::make_unique<Dlg>();
    AnswerPrompts(*dlg_);
    dlg_->ProgramArguments = arguments;
    images_ = CanonicalImages(newLayout);
    if (prepare) prepare(images_);
    TBrioSetupContext context;
    context.DeviceType = newLayout ? 11 : 10;
    context.Fahrenheit = fahrenheit;
    context.RangeLow = -30.0f;
    context.RangeHigh = 1600.0f;
    ASSERT_TRUE(brio_test::OpenAsTheMainWindowDoes(*dlg_, images_, context));
    Settle();
  }
  void Settle() { test_support::SettleChangeTimers(dlg_.get(), 3 * Dlg::kChangeTimerMs); }

  // A user's choice in a list: dropped down, the item picked, closed up.
  void Choose(QComboBox* combo, int item) {
    combo->showPopup();
    combo->setCurrentIndex(item);
    Q_EMIT combo->activated(item);
    combo->hidePopup();
    Settle();
  }

  QLineEdit* Edit(const char* name) const { return dlg_->Control<QLineEdit>(QString::fromLatin1(name)); }
  QWidget* Widget(const char* name) const { return dlg_->Control<QWidget>(QString::fromLatin1(name)); }
  // Shown once its page is in front.
  bool Shown(const char* name) const {
    QWidget* w = Widget(name);
    for (int page = 0; page < dlg_->pControl->count(); ++page)
      if (dlg_->pControl->widget(page)->isAncestorOf(w)) return w->isVisibleTo(dlg_->pControl->widget(page));
    return false;
  }
  const BrioConfigImage& Config() const { return dlg_->EditedImages().Config; }

  std::unique_ptr<Dlg> dlg_;
  TBrioSetupImages images_;
};

TEST_F(KoraDeviceSetupDlgTest, FormPagesAndUnitLabels) {
  Open(false, true);
  EXPECT_EQ(dlg_->objectName(), QStringLiteral("Kora_DeviceSetupDLg"));
  EXPECT_EQ(dlg_->windowTitle(), QStringLiteral("Device Setup"));
  EXPECT_EQ(dlg_->size(), QSize(507, 546));
  const QStringList tabs = {"General",    "mA output",       "IN (green)",  "OUT (yellow)",
                            "Status LED", "Post Processing", "Calibration", "Kali"};
  ASSERT_EQ(dlg_->pControl->count(), tabs.size());
  for (int i = 0; i < tabs.size(); ++i) EXPECT_EQ(dlg_->pControl->tabText(i), tabs[i]);
  const std::vector<int> filled = {1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12,
                                   13, 14, 15, 16, 19, 20, 32, 33, 34, 35, 36};
  int count = 0;
  for (int slot = 1; slot <= KoraRules::kUnitSlots; ++slot) {
    const bool isFilled = std::find(filled.begin(), filled.end(), slot) != filled.end();
    QLabel* label = dlg_->UnitLabel(slot);
    EXPECT_EQ(label != nullptr, isFilled) << slot;
    if (label == nullptr) continue;
    ++count;
    EXPECT_EQ(label->text(), QStringLiteral(" [\u00B0F]:")) << slot;
    ASSERT_NE(dlg_->UnitCaption(slot), nullptr) << slot;
  }
  EXPECT_EQ(count, 22);
  QLabel* caption = dlg_->UnitCaption(1);
  EXPECT_EQ(dlg_->UnitLabel(1)->x(), caption->x() + caption->width());
  EXPECT_EQ(dlg_->cbInMode->count(), 7);
  EXPECT_NE(dynamic_cast<TBrioInModeDelegate*>(dlg_->cbInMode->itemDelegate()), nullptr);
  EXPECT_EQ(dlg_->cbBurst[7]->count(), 8);
  EXPECT_EQ(dlg_->cbAmb_Src->itemText(0), QStringLiteral("Internal (Head)"));
  EXPECT_EQ(dlg_->cbOutAlarmMode->itemText(1), QStringLiteral("Normally Close"));
}

// The canonical image shown: the decoded fields, one decimal in the mA
// fields, the pin boxes' captions, the slope caption.
TEST_F(KoraDeviceSetupDlgTest, ShowsTheCanonicalImage) {
  Open();
  EXPECT_EQ(Edit("eEmiss")->text(), QStringLiteral("0.950"));
  EXPECT_EQ(Edit("eTmax")->text(), QStringLiteral("350.0"));
  EXPECT_EQ(Edit("eMAmin")->text(), QStringLiteral("4.0"));
  EXPECT_EQ(Edit("eMAmax")->text(), QStringLiteral("20.0"));
  EXPECT_EQ(dlg_->cbInMode->currentIndex(), KoraRules::kInCommunication);
  EXPECT_EQ(dlg_->lblINPinConfig->text(), QStringLiteral("communication input"));
  EXPECT_EQ(dlg_->lblOUTPinConfig->text(), QStringLiteral("communication output"));
  EXPECT_EQ(dlg_->cbBurst[2]->currentIndex(), 6);
  EXPECT_EQ(dlg_->cbBlueLEDMode->currentIndex(), 3);
  EXPECT_TRUE(dlg_->tiLEDtimer->isActive());
  EXPECT_EQ(dlg_->pmAslope->Caption(), QStringLiteral("Slope : 0.046 mA/\u00B0C"));
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(questions_.empty());
}

TEST_F(KoraDeviceSetupDlgTest, KaliTabShowsOnlyWithTheExactServiceSwitch) {
  const struct {
    QStringList arguments;
    bool shown;
  } cases[] = {{{}, false},
               {{QStringLiteral("/srvc")}, false},
               {{QStringLiteral("/SRVC ")}, false},
               {{QStringLiteral("/NAME=x"), QStringLiteral("/SRVC")}, true}};
  for (const auto& c : cases) {
    Open(false, false, c.arguments);
    EXPECT_EQ(dlg_->pControl->isTabVisible(Dlg::kPageKali), c.shown) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(dlg_->Kali->isEnabled(), c.shown);
    EXPECT_FALSE(dlg_->bDaten_uebernehmen->isEnabled());
  }
}

// The factory-data page on either layout: the grid's rows, the energy
// table only on the old layout, the grid taken back into that layout's
// image all or nothing.
TEST_F(KoraDeviceSetupDlgTest, FactoryPageOnBothLayouts) {
  for (const bool newLayout : {false, true}) {
    SCOPED_TRACE(newLayout ? "new layout" : "old layout");
    messages_.clear();
    textCaptions_.clear();
    Open(newLayout, false, {QStringLiteral("/SRVC")});
    dlg_->pControl->setCurrentIndex(Dlg::kPageKali);
    dlg_->bDaten_Anzeigen->click();
    EXPECT_EQ(dlg_->sgKali->RowCount(), newLayout ? 43 : 57);
    EXPECT_TRUE(dlg_->bDaten_uebernehmen->isEnabled());
    EXPECT_EQ(dlg_->sgKali->Cells(0, 1), QStringLiteral("Seriennummer"));
    EXPECT_EQ(dlg_->EingabeEnerTab1->isVisible(), !newLayout);

    // The energy table: 30 numbers into TempTab 0-29 (rows 21-50).
    QString answer;
    for (int i = 1; i <= 30; ++i) answer += QString::number(i) + QLatin1Char('\t');
    textAnswer_ = answer;
    dlg_->EingabeEnerTab1->trigger();
    if (newLayout) {
      EXPECT_TRUE(textCaptions_.empty());
      EXPECT_NE(dlg_->sgKali->Cells(1, 21), QStringLiteral("1"));
    } else {
      ASSERT_EQ(textCaptions_.size(), 1u);
      EXPECT_EQ(textCaptions_[0], QStringLiteral("30x Ener Tab getrennt durch TAB"));
      EXPECT_EQ(dlg_->sgKali->Cells(1, 21), QStringLiteral("1"));
      EXPECT_EQ(dlg_->sgKali->Cells(1, 50), QStringLiteral("30"));
    }

    // A cell that is no number: nothing is taken.
    const KoraImages before = dlg_->EditedImages();
    dlg_->sgKali->SetCells(1, 1, QStringLiteral("1234567"));
    dlg_->sgKali->SetCells(1, 5, QString());
    dlg_->bDaten_uebernehmen->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], QStringLiteral("Fehler beim konvertieren der Daten !"));
    EXPECT_TRUE(dlg_->EditedImages() == before);
    // Mended: the serial number reaches this layout's image only.
    dlg_->sgKali->SetCells(1, 5, QStringLiteral("-1"));
    dlg_->bDaten_uebernehmen->click();
    EXPECT_EQ(messages_.size(), 1u);
    const KoraImages& after = dlg_->EditedImages();
    const BrioCalibrationImage& edited = newLayout ? after.NewCalibration : after.Calibration;
    const BrioCalibrationImage& other = newLayout ? after.Calibration : after.NewCalibration;
    EXPECT_EQ(edited.Data[2], 0x12);
    EXPECT_EQ(edited.Data[3], 0xD6);
    EXPECT_EQ(edited.Data[4], 0x87);
    EXPECT_EQ(other.Data, (newLayout ? before.Calibration : before.NewCalibration).Data);
    EXPECT_EQ(after.Config.Data, before.Config.Data);
    // The main window gets both calibration images back.
    dlg_->btnOK->click();
    ASSERT_EQ(dlg_->result(), QDialog::Accepted);
    const TBrioSetupImages out = dlg_->Images();
    EXPECT_EQ((newLayout ? out.NewCalibration : out.Calibration).Data[2], 0x12);
  }
}

// A high-resolution device keeps its temperatures in hundredths above
// -100 degrees Celsius: shown and written back in that scale.
TEST_F(KoraDeviceSetupDlgTest, HighResolutionTemperatures) {
  Open(true, false, {}, [](TBrioSetupImages& images) {
    images.IsHighResolution = true;
    SetWord(images.Config, 28, 12300);  // 23 °C
    SetWord(images.Config, 62, 10000);  // head fail-safe 0 .. 75 °C
    SetWord(images.Config, 64, 17500);
    SetWord(images.Config, 68, 10000);  // target fail-safe 0 .. 455 °C
    SetWord(images.Config, 70, 55500);
    SetWord(images.Config, 16, 15000);  // alarm levels 50, 60, 100, 80 °C
    SetWord(images.Config, 18, 16000);
    SetWord(images.Config, 20, 20000);
    SetWord(images.Config, 22, 18000);
    SetWord(images.Config, 26, 10000);  // offset 0
    SetWord(images.Config, 10, 1000);   // hysteresis 10 K
    SetWord(images.Config, 90, 200);    // aiming hysteresis 2 K
    SetWord(images.Config, 94, 200);    // smart hysteresis 2 K
  });
  EXPECT_EQ(Edit("eFixAmb")->text(), QStringLiteral("23.0"));
  Edit("eFixAmb")->setText(QStringLiteral("25.0"));
  dlg_->btnOK->click();
  ASSERT_EQ(dlg_->result(), QDialog::Accepted) << (messages_.empty() ? "" : messages_[0].toStdString());
  EXPECT_EQ(Config().WordAt(28), 12500);
}

// Edits, then OK: the configuration image holds what the fields say.
TEST_F(KoraDeviceSetupDlgTest, EditsAndOkReachTheImage) {
  Open();
  Edit("eEmiss")->setText(QStringLiteral("0,900"));
  Edit("eTmax")->setText(QStringLiteral("500"));
  Edit("eMAmin")->setText(QStringLiteral("4.5"));
  Edit("eAmbFsmAmax")->setText(QStringLiteral("21"));
  Choose(dlg_->cbHoldMode, 1);
  Choose(dlg_->cbMAmode, KoraRules::kMaAlarm);
  Choose(dlg_->cbInMode, KoraRules::kInAlarm);
  dlg_->cbFailsafe->click();
  dlg_->cbTargetFailSafe->setChecked(true);
  Settle();
  dlg_->btnOK->click();
  ASSERT_EQ(dlg_->result(), QDialog::Accepted);
  EXPECT_TRUE(messages_.empty());
  const BrioConfigImage& a = dlg_->Images().Config;
  EXPECT_EQ(a.WordAt(0), 900);
  EXPECT_EQ(a.WordAt(60), 6000);
  EXPECT_EQ(a.Data[88], 45);
  EXPECT_EQ(a.Data[67], 210);
  EXPECT_EQ(a.Data[38] & 0x87, 0x04);
  EXPECT_EQ(a.Data[38] & 0x18, 0x10);
  EXPECT_EQ(a.WordAt(78) & 0x2007, 0x0001);
  EXPECT_EQ(a.WordAt(78) & 0x0010, 0x0010);
  // What no field shows is carried through.
  EXPECT_EQ(a.Data[30], images_.Config.Data[30]);
  EXPECT_EQ(a.Data[100], images_.Config.Data[100]);
}

// OK with a bad field: its message, its page in front, the field keeps what
// was typed, and the dialog stays open.
TEST_F(KoraDeviceSetupDlgTest, OkRefusedOnABadField) {
  const struct {
    const char* field;
    const char* text;
    const char* caption;
    int page;
    bool focus;
  } cases[] = {
      {"eEmiss", "0.09", "Emissivity", Dlg::kPageGeneral, true},
      {"eAvg", "1000", "Average time", Dlg::kPageGeneral, true},
      {"eAmbFsmAmin", "3.9", "failsafe Head mA min.", Dlg::kPagemAoutput, false},
      {"eInAlarmTempTarget", "abc", "input alarm value", Dlg::kPageInput, false},
      {"eAimingresetTime", "1000", "aiming reset time", Dlg::kPageStatusLed, false},
      // Fields without a range check: no number, or no fit in their field.
      {"eTmin", "", "output Temp min", Dlg::kPagemAoutput, false},
      {"eMAmax", "30", "output mA max", Dlg::kPagemAoutput, false},
      {"eBlueLEDalarmTempTarget", "-----", "LED alarm value", Dlg::kPageStatusLed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    messages_.clear();
    Open();
    dlg_->pControl->setCurrentIndex(Dlg::kPageHold);
    Edit(c.field)->setText(QString::fromLatin1(c.text));
    dlg_->btnOK->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], QStringLiteral("Error value : ") + QString::fromLatin1(c.caption));
    EXPECT_EQ(dlg_->pControl->currentIndex(), c.page);
    EXPECT_EQ(Edit(c.field)->text(), QString::fromLatin1(c.text));
    if (c.focus) {
      EXPECT_TRUE(WaitForEvents([&] { return Edit(c.field)->hasFocus(); }));
    }
    EXPECT_TRUE(dlg_->isVisible());
    EXPECT_NE(dlg_->result(), QDialog::Accepted);
  }
}

// Cancel closes without a check; the main window keeps its images.
TEST_F(KoraDeviceSetupDlgTest, CancelClosesWithoutChecks) {
  Open();
  Edit("eEmiss")->setText(QStringLiteral("7"));
  dlg_->btnCancel->click();
  EXPECT_EQ(dlg_->result(), QDialog::Rejected);
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(dlg_->isVisible());
}

// The factory defaults, from the button and without a sender, on either
// layout (measuring range -30 .. 1600 °C).
TEST_F(KoraDeviceSetupDlgTest, FactoryDefaultsOfBothLayouts) {
  const auto t = [](double celsius) { return static_cast<int>(celsius * 10 + 1000); };
  const struct {
    bool newLayout;
    bool fromButton;
    const char* question;
    int targetFsMax, outTmax, threshold, inAlarm;
  } cases[] = {
      {true, true, "Are you sure ?", t(1600), t(1600), t(700), t(500)},
      {true, false, "Brio settings are wrong ! Set to factory default ?", t(1600), t(1600), t(700), t(500)},
      {false, true, "Are you sure ?", t(1000), t(350), t(200), t(50)},
      {false, false, "Brio settings are wrong ! Set to factory default ?", t(1000), t(350), t(200), t(50)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.newLayout ? "new" : "old") + (c.fromButton ? ", button" : ", no sender"));
    questions_.clear();
    Open(c.newLayout, false, {}, [](TBrioSetupImages& images) {
      images.Config.Data[74] = 0x0C;  // LED alarm mode "close" bit, kept by the defaults
      images.Config.Data[0] = 0x55;
    });
    // Answered No: nothing changes.
    answer_ = false;
    const KoraImages before = dlg_->EditedImages();
    if (c.fromButton)
      dlg_->btnDefault->click();
    else
      static_cast<TBrioSetupDialog&>(*dlg_).btnDefaultClick();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], QString::fromLatin1(c.question));
    EXPECT_TRUE(dlg_->EditedImages() == before);
    answer_ = true;
    if (c.fromButton)
      dlg_->btnDefault->click();
    else
      static_cast<TBrioSetupDialog&>(*dlg_).btnDefaultClick();
    const BrioConfigImage& a = Config();
    EXPECT_EQ(a.WordAt(0), 950);
    EXPECT_EQ(a.WordAt(70), c.targetFsMax);
    EXPECT_EQ(a.WordAt(60), c.outTmax);
    EXPECT_EQ(a.WordAt(8), c.threshold);
    EXPECT_EQ(a.WordAt(16), c.inAlarm);
    EXPECT_EQ(a.Data[66], 40);
    EXPECT_EQ(a.Data[67], 200);
    EXPECT_EQ(a.Data[74] & 0x08, 0x08);
    EXPECT_EQ(a.Data[38] & 0x18, 0);
    EXPECT_EQ(Edit("eAmbFsmAmin")->text(), QStringLiteral("4"));
    EXPECT_EQ(Edit("eAmbFsmAmax")->text(), QStringLiteral("20"));
    EXPECT_EQ(dlg_->cbInMode->currentIndex(), KoraRules::kInCommunication);
    EXPECT_EQ(dlg_->cbBlueLEDMode->currentIndex(), 3);
    EXPECT_TRUE(messages_.empty());
  }
}

// Which groups a user's choice of modes shows.
TEST_F(KoraDeviceSetupDlgTest, ModesShowTheirGroups) {
  Open();
  const struct {
    const char* what;
    QComboBox* Dlg::*list;
    int item;
    std::vector<const char*> shown, hidden;
  } cases[] = {
      {"IN alarm output", &Dlg::cbInMode, KoraRules::kInAlarm, {"gbIn_AlarmSettings"}, {"gbMVinPercentInfo"}},
      {"IN percent", &Dlg::cbInMode, KoraRules::kInPercent, {"gbMVinPercentInfo"}, {"gbIn_AlarmSettings"}},
      {"IN communication",
       &Dlg::cbInMode,
       KoraRules::kInCommunication,
       {},
       {"gbIn_AlarmSettings", "gbMVinPercentInfo"}},
      {"IN valid low", &Dlg::cbInMode, KoraRules::kInValidLow, {}, {"gbIn_AlarmSettings"}},
      {"OUT burst", &Dlg::cbOutMode, KoraRules::kOutBurst, {"gbOut_BurstSettings"}, {}},
      {"OUT communication", &Dlg::cbOutMode, KoraRules::kOutCommunication, {}, {"gbOut_BurstSettings"}},
      {"mA alarm",
       &Dlg::cbMAmode,
       KoraRules::kMaAlarm,
       {"gbOut_AlarmSettings"},
       {"gbOut_mASettings", "gbFailsafe"}},
      {"mA output", &Dlg::cbMAmode, KoraRules::kMaOutput, {"gbOut_mASettings"}, {"gbOut_AlarmSettings"}},
      {"LED alarm", &Dlg::cbBlueLEDMode, 1, {"gbBlueLEDAlarm"}, {"gbAimingSettings", "gbSelfdiagnosticInfo"}},
      {"LED aiming", &Dlg::cbBlueLEDMode, 2, {"gbAimingSettings"}, {"gbBlueLEDAlarm", "gbLED_PercentInfo"}},
      {"LED percent",
       &Dlg::cbBlueLEDMode,
       4,
       {"gbLED_PercentInfo", "gbLEDTempCodeAnzBsp"},
       {"gbSelfdiagnosticInfo"}},
      {"LED self diagnostic", &Dlg::cbBlueLEDMode, 3, {"gbSelfdiagnosticInfo"}, {"gbLED_PercentInfo"}},
      {"hold peak", &Dlg::cbHoldMode, 1, {"eHTime", "lblHoldTimeRemark"}, {}},
      {"hold adv. peak", &Dlg::cbHoldMode, 3, {}, {"eHTime", "lblHoldTimeRemark"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Choose(dlg_.get()->*c.list, c.item);
    for (const char* name : c.shown) EXPECT_TRUE(Shown(name)) << name;
    for (const char* name : c.hidden) EXPECT_FALSE(Shown(name)) << name;
  }
  // The ambient source is offered unless the IN pin is the low-active control.
  Choose(dlg_->cbInMode, KoraRules::kInValidLow);
  EXPECT_FALSE(dlg_->cbAmb_Src->isEnabled());
  Choose(dlg_->cbInMode, KoraRules::kInValidHigh);
  EXPECT_TRUE(dlg_->cbAmb_Src->isEnabled());
  // The indication box moves the percent group into the alarm group.
  Choose(dlg_->cbInMode, KoraRules::kInAlarm);
  dlg_->cbIndicationAtAlarm->click();
  Settle();
  EXPECT_EQ(dlg_->gbMVinPercentInfo->parentWidget(), dlg_->gbIn_AlarmSettings);
  EXPECT_TRUE(Shown("gbMVinPercentInfo"));
  Choose(dlg_->cbInMode, KoraRules::kInPercent);
  EXPECT_EQ(dlg_->gbMVinPercentInfo->parentWidget(), dlg_->Input);
  // The fail-safe group follows its box beside the mA group.
  Choose(dlg_->cbMAmode, KoraRules::kMaOutput);
  dlg_->cbFailsafe->click();
  ASSERT_TRUE(WaitForEvents([&] { return Shown("gbFailsafe"); }));
  EXPECT_TRUE(dlg_->gbFailsafe->isEnabled());
  dlg_->cbFailsafe->click();
  EXPECT_TRUE(WaitForEvents([&] { return !Shown("gbFailsafe"); }));
}

TEST_F(KoraDeviceSetupDlgTest, TheChangeTimerClosesTheBurstChain) {
  Open();
  for (int n = 0; n < 8; ++n) dlg_->cbBurst[n]->setCurrentIndex(n % 7 + 1);
  dlg_->cbBurst[2]->setCurrentIndex(0);
  dlg_->ChangeTimer->Change(0);
  ASSERT_TRUE(WaitForEvents([&] { return dlg_->cbBurst[7]->currentIndex() == 0; }));
  const std::array<int, 8> expected = {1, 2, 0, 0, 0, 0, 0, 0};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(dlg_->cbBurst[n]->currentIndex(), expected[n]) << n;
  dlg_->cbBurst[0]->setCurrentIndex(0);
  dlg_->ChangeTimer->Change(0);
  EXPECT_TRUE(WaitForEvents([&] { return dlg_->cbBurst[0]->currentIndex() == 1; }));
}

// The slope caption in mA per degree (three decimals), from numbers with
// or without decimals; a zero span or a text that is no number keeps it.
TEST_F(KoraDeviceSetupDlgTest, SlopeCaptionFollowsTheFields) {
  Open();
  Edit("eTmin")->setText(QStringLiteral("0"));
  Edit("eTmax")->setText(QStringLiteral("500"));
  Edit("eMAmin")->setText(QStringLiteral("4"));
  Edit("eMAmax")->setText(QStringLiteral("20"));
  const QString caption = QStringLiteral("Slope : 0.032 mA/\u00B0C");
  EXPECT_EQ(dlg_->pmAslope->Caption(), caption);
  Edit("eMAmin")->setText(QStringLiteral("4.0"));
  EXPECT_EQ(dlg_->pmAslope->Caption(), caption);
  for (const char* tmax : {"0", "abc"}) {
    Edit("eTmax")->setText(QString::fromLatin1(tmax));
    EXPECT_EQ(dlg_->pmAslope->Caption(), caption) << tmax;
  }
}

// An image whose output temperatures are equal has no slope: the decode
// leaves the caption as it was instead of dividing by zero.
TEST_F(KoraDeviceSetupDlgTest, EqualOutputTemperaturesKeepTheCaption) {
  Open(false, false, {}, [](TBrioSetupImages& images) { SetWord(images.Config, 60, 1000); });
  EXPECT_EQ(Edit("eTmin")->text(), Edit("eTmax")->text());
  EXPECT_EQ(dlg_->pmAslope->Caption(), QStringLiteral("- - - - -"));
  EXPECT_TRUE(questions_.empty());
  // The next span shows again.
  Edit("eTmax")->setText(QStringLiteral("100"));
  EXPECT_EQ(dlg_->pmAslope->Caption(), QStringLiteral("Slope : 0.160 mA/\u00B0C"));
}

// A list's exit decodes the image again; an edit the image has not taken
// (held back by another field's failed check) stays to be mended.
TEST_F(KoraDeviceSetupDlgTest, PendingEditsSurviveTheDecodeOfAListExit) {
  Open();
  Edit("eTrans")->setText(QStringLiteral("0.800"));
  Edit("eEmiss")->setText(QStringLiteral("7"));
  Choose(dlg_->cbOutMode, KoraRules::kOutBurst);
  EXPECT_EQ(Edit("eTrans")->text(), QStringLiteral("0.800"));
  EXPECT_EQ(Edit("eEmiss")->text(), QStringLiteral("7"));
  EXPECT_EQ(Config().WordAt(2), 1000);
  EXPECT_EQ(Config().WordAt(78) & 0x0008, 0x0008);
  EXPECT_TRUE(messages_.empty());
  Edit("eEmiss")->setText(QStringLiteral("0.900"));
  dlg_->btnOK->click();
  ASSERT_EQ(dlg_->result(), QDialog::Accepted);
  EXPECT_EQ(Config().WordAt(0), 900);
  EXPECT_EQ(Config().WordAt(2), 800);
}

// The slope hand-off: temperatures in degrees Celsius, currents in tenths
// of a milliampere both ways, one decimal shown; equal temperatures keep
// the caption.
TEST_F(KoraDeviceSetupDlgTest, SlopeHandOffInTenthsOfAMilliampere) {
  Open(false, true);
  Edit("eTmin")->setText(QStringLiteral("32"));
  Edit("eTmax")->setText(QStringLiteral("212"));
  Edit("eMAmin")->setText(QStringLiteral("4,5"));
  Edit("eMAmax")->setText(QStringLiteral("19.9"));
  Dlg::TSlopeHandOver seen;
  std::function<void(Dlg::TSlopeHandOver&)> answer;
  dlg_->AdjustOutputSlope = [&](Dlg::TSlopeHandOver& v) {
    seen = v;
    answer(v);
    return true;
  };
  answer = [](Dlg::TSlopeHandOver& v) {
    v.LoTemp = 0.0f;
    v.HiTemp = 100.0f;
    v.LoOutput = 74;
    v.HiOutput = 200;
  };
  dlg_->btnAdjustOutputSlope->click();
  EXPECT_FLOAT_EQ(seen.LoTemp, 0.0f);
  EXPECT_FLOAT_EQ(seen.HiTemp, 100.0f);
  EXPECT_EQ(seen.LoOutput, 45);
  EXPECT_EQ(seen.HiOutput, 199);
  EXPECT_TRUE(seen.Fahrenheit);
  EXPECT_FLOAT_EQ(seen.TempMax, 1600.0f);
  EXPECT_EQ(Edit("eMAmin")->text(), QStringLiteral("7.4"));
  EXPECT_EQ(Edit("eMAmax")->text(), QStringLiteral("20.0"));
  EXPECT_EQ(Edit("eTmax")->text(), QStringLiteral("212.0"));
  const QString caption = QStringLiteral("Slope : 0.070 mA/\u00B0F");
  EXPECT_EQ(dlg_->pmAslope->Caption(), caption);
  // Equal temperatures: no slope, the caption stays.
  answer = [](Dlg::TSlopeHandOver& v) {
    v.LoTemp = 50.0f;
    v.HiTemp = 50.0f;
  };
  dlg_->btnAdjustOutputSlope->click();
  EXPECT_EQ(dlg_->pmAslope->Caption(), caption);
  // The next exit stores the tenths.
  dlg_->eAvgExit(Edit("eMAmin"));
  EXPECT_EQ(Config().Data[88], 74);
}

// The real output-slope dialog: a current set to 7.45 mA there comes back
// as 7.4 mA (the nearest tenth, halves to even); Cancel brings nothing.
TEST_F(KoraDeviceSetupDlgTest, TheSlopeDialogHandsBackTenths) {
  Open();
  TAdjustSlopeDlgKora* slope = dlg_->AdjustSlopeDlgKora;
  ASSERT_NE(slope, nullptr);
  for (const bool ok : {false, true}) {
    QTimer poll;
    bool set = false;
    QObject::connect(&poll, &QTimer::timeout, slope, [&] {
      if (!slope->isVisible()) return;
      const bool settled = !slope->WritePending() && !slope->SequenceRunning() && slope->btnOk->isEnabled();
      if (!set && settled) {
        set = true;
        slope->seLoRangeAnalogy->SetValue(7.45);
      } else if (set && settled) {
        poll.stop();
        if (ok)
          slope->btnOk->click();
        else
          slope->btnCancel->click();
      }
    });
    poll.start(20);
    dlg_->btnAdjustOutputSlope->click();
    EXPECT_EQ(Edit("eMAmin")->text(), ok ? QStringLiteral("7.4") : QStringLiteral("4.0")) << ok;
    EXPECT_EQ(Edit("eMAmax")->text(), QStringLiteral("20.0")) << ok;
  }
}

// The configuration file: the proposed name from the serial number, the
// IN mode applied last, a file of another model refused.
TEST_F(KoraDeviceSetupDlgTest, ConfigurationFile) {
  Open();
  const QTemporaryDir dir;
  fileAnswer_ = dir.filePath(QStringLiteral("Duna2Wv2_66051.cfg"));
  dlg_->btnSave->click();
  ASSERT_EQ(fileQuestions_.size(), 1u);
  EXPECT_EQ(fileQuestions_[0].FileName, QStringLiteral("Duna2Wv2_66051.cfg"));
  EXPECT_EQ(fileQuestions_[0].NameFilters.value(1),
            QStringLiteral("Duna2Wv2 Configuration (Duna2Wv2_*.cfg)"));
  QFile saved(fileAnswer_);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  EXPECT_TRUE(bytes.contains("\r\n_Device_Model=Kora\r\n"));
  EXPECT_TRUE(bytes.contains("\r\ncbInMode=4\r\n"));

  // The IN mode comes after the mA mode and the indication box, whatever
  // the file's order.
  const QString path = dir.filePath(QStringLiteral("in.cfg"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(brio_test::ConfigFileText(
        {"cbInMode=5", "cbMAmode=1", "cbIndicationAtAlarm=1", "eEmiss=0.800", "eMAmax=19.5", "[END]"},
        "_Device_Model=Kora"));
  }
  fileAnswer_ = path;
  dlg_->btnLoad->click();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(fileQuestions_.back().FileName, QStringLiteral("Duna2Wv2_*.cfg"));
  EXPECT_EQ(dlg_->cbInMode->currentIndex(), KoraRules::kInAlarm);
  EXPECT_EQ(Config().WordAt(0), 800);
  EXPECT_EQ(Config().Data[89], 195);
  EXPECT_EQ(Config().WordAt(78) & 0x2007, 0x0001);
  EXPECT_FLOAT_EQ(dlg_->RangeLow(), -30.0f);

  // Another model's file changes nothing.
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(brio_test::ConfigFileText({"cbInMode=0", "eEmiss=0.500", "[END]"}, "_Device_Model=Briov2"));
  }
  const KoraImages before = dlg_->EditedImages();
  dlg_->btnLoad->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QStringLiteral("CONFIGURATION FILE NOT VALID !"));
  EXPECT_EQ(dlg_->cbInMode->currentIndex(), KoraRules::kInAlarm);
  EXPECT_TRUE(dlg_->EditedImages() == before);
}

// Every page shown whole, for a look at the layout.
TEST_F(KoraDeviceSetupDlgTest, PagesRender) {
  Open(false, false, {QStringLiteral("/SRVC")});
  const QString dir = qEnvironmentVariable("KORA_PAGE_SHOTS");
  for (int page = 0; page < dlg_->pControl->count(); ++page) {
    dlg_->pControl->setCurrentIndex(page);
    Settle();
    const QImage shot = dlg_->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (!dir.isEmpty()) shot.save(QStringLiteral("%1/kora_page_%2.png").arg(dir).arg(page));
  }
  // The alternative groups: the IN alarm with its percent group, the mA
  // alarm output, the LED alarm, the advanced hold.
  Choose(dlg_->cbInMode, KoraRules::kInAlarm);
  dlg_->cbIndicationAtAlarm->click();
  Choose(dlg_->cbMAmode, KoraRules::kMaAlarm);
  Choose(dlg_->cbBlueLEDMode, 1);
  Choose(dlg_->cbHoldMode, 3);
  for (const int page : {Dlg::kPagemAoutput, Dlg::kPageInput, Dlg::kPageStatusLed, Dlg::kPageHold}) {
    dlg_->pControl->setCurrentIndex(page);
    Settle();
    const QImage shot = dlg_->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (!dir.isEmpty()) shot.save(QStringLiteral("%1/kora_page_%2_alt.png").arg(dir).arg(page));
  }
}

}  // namespace
