// The 4-20 mA setup dialog on its own, offscreen: canonical images of the
// three device types in both calibration layouts shown and written back,
// edits reaching their bytes, a refused field at OK and at its exit,
// Cancel, the factory defaults with and without the button, the hold-range
// texts, the unit labels, the "/SRVC" factory page, the binary file through
// the dialog, and the emissivity switches read while a type 7 dialog is shown.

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
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "drivers/sentinel_utils.h"
#include "setup_brio/dazo4_20_config_file.h"
#include "setup_brio/dazo4_20_device_setup_dlg.h"
#include "setup_brio/dazo4_20_factory_data.h"
#include "setup_brio/emissivity_switch_poller.h"
#include "setup_common/setup_change_timer.h"
#include "tests/app/dialog_texts.h"
#include "tests/setup_brio/brio_setup_test_support.h"
#include "tests/setup_brio/dazo4_20_test_images.h"
#include "tests/support/setup_dialog_input.h"
#include "tests/support/wait_for.h"
#include "ui/opt_string_grid.h"

namespace {

using test_support::WaitForEvents;
using Dazo4_20Dlg = TDazo4_20DeviceSetupDLg;
using Layout = BrioCalibrationLayout::TLayout;

using dazo4_20_test::CanonicalImages;
using dazo4_20_test::Device;
using dazo4_20_test::Raw;
using dazo4_20_test::SetWord;

// Builds a fresh dialog on each Open and records its prompts through DialogPrompts. Switch reads
// are captured instead of reaching a device, so each test decides when a read finishes and with
// what result.
class Dazo4_20DeviceSetupDlgTest : public ::testing::Test, protected brio_test::DialogPrompts {
 protected:
  // Each call replaces the dialog, so a test can reopen it with another device, unit or argument
  // list. prepare edits the canonical images before the dialog sees them.
  void Open(const Device& d = {}, bool fahrenheit = false, const QStringList& arguments = {},
            const std::function<void(TBrioSetupImages&)>& prepare = {}) {
    dlg_ = std::make_unique<Dazo4_20Dlg>();
    // The prompt records are emptied on each opening, so a count refers only to this dialog.
    messages_.clear();
    questions_.clear();
    AnswerPrompts(*dlg_);
    // A read only queues its completion. Nothing answers until the test calls it, so a read stays
    // outstanding for as long as a test needs.
    dlg_->StartSwitchRead = [this](std::function<void(std::optional<std::uint8_t>)> done) {
      pendingReads_.push_back(std::move(done));
      ++readsStarted_;
    };
    dlg_->ProgramArguments = arguments;
    images_ = CanonicalImages(d);
    if (prepare) prepare(images_);
    TBrioSetupContext context;
    context.DeviceType = d.type;
    // Every type other than 5 gets the name "Fenn 2W".
    context.DeviceName = d.type == 5 ? QStringLiteral("Brio 2W") : QStringLiteral("Fenn 2W");
    context.Fahrenheit = fahrenheit;
    context.RangeLow = 0.0f;
    // The device range of 0 to 1000 bounds the temperature fields, and its upper limit is the
    // factory default for word 48.
    context.RangeHigh = 1000.0f;
    ASSERT_TRUE(brio_test::OpenAsTheMainWindowDoes(*dlg_, images_, context));
    // Settling lets the change timer run, so the layout after opening is complete before any
    // check.
    Settle();
  }

  // The change timer has run.
  void Settle() { test_support::SettleChangeTimers(dlg_.get(), 3 * Dazo4_20Dlg::kChangeTimerMs); }

  // Finds an edit by its object name within the dialog.
  QLineEdit* Edit(const char* name) const { return dlg_->Control<QLineEdit>(QString::fromLatin1(name)); }
  // The working copy that field exits and handlers change at once, before OK.
  const BrioConfigImage& Config() const { return dlg_->EditedImages().Config; }

  std::unique_ptr<Dazo4_20Dlg> dlg_;
  TBrioSetupImages images_;
  // Completions of reads that were started but not yet answered, in the order they started.
  std::vector<std::function<void(std::optional<std::uint8_t>)>> pendingReads_;
  int readsStarted_ = 0;
};

TEST_F(Dazo4_20DeviceSetupDlgTest, FormNamePagesAndSize) {
  Open();
  EXPECT_EQ(dlg_->objectName(), QStringLiteral("Dazo4_20DeviceSetupDLg"));
  EXPECT_EQ(dlg_->windowTitle(), QStringLiteral("Device Setup"));
  // At least the designed size (the button row may ask for more width).
  EXPECT_GE(dlg_->width(), 408);
  // The height stays at the designed 423.
  EXPECT_EQ(dlg_->height(), 423);
  const QStringList tabs = {"General", "mA Output",       "Output",      "Material tab.",
                            "Alarm",   "Post Processing", "Calibration", "Kali"};
  ASSERT_EQ(dlg_->pControl->count(), tabs.size());
  for (int i = 0; i < tabs.size(); ++i) EXPECT_EQ(dlg_->pControl->tabText(i), tabs[i]);
  // The material table tab exists but is hidden.
  EXPECT_FALSE(dlg_->pControl->isTabVisible(Dazo4_20Dlg::kPageMatTab));
  EXPECT_EQ(dlg_->cbBurst[0]->count(), 8);
  EXPECT_EQ(dlg_->cbBurst[0]->itemText(7), QStringLiteral("Electronic temp."));
  EXPECT_EQ(dlg_->cbAmbSrc->itemText(0), QStringLiteral("Internal (Head)"));
  EXPECT_EQ(dlg_->cbAlarmMode->itemText(1), QStringLiteral("Normally Close"));
  EXPECT_EQ(dlg_->cbAlarmSource->count(), 4);
  // The fourth burst list exists but is not shown in its group.
  EXPECT_FALSE(dlg_->cbBurst[3]->isVisibleTo(dlg_->gbBurst));
}

TEST_F(Dazo4_20DeviceSetupDlgTest, CanonicalImagesOfEveryTypeAndLayoutShowAndComeBackUnchanged) {
  // Twelve openings: three types, two calibration layouts, with and without hundredths. Each must
  // show the same canonical values and return all three blocks byte for byte after OK.
  for (std::uint8_t type : {5, 6, 7})
    for (Layout layout : {Layout::Old, Layout::New})
      for (bool hundredths : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(type) << " layout " << int(layout) << " hundredths " << hundredths);
        Open({type, layout, hundredths});
        const QString two = QStringLiteral("%1.0");
        EXPECT_EQ(Edit("eEmiss")->text(), QStringLiteral("0.950"));
        EXPECT_EQ(Edit("eTrans")->text(), QStringLiteral("1.000"));
        EXPECT_EQ(Edit("eAvg")->text(), QStringLiteral("0.100"));
        EXPECT_EQ(Edit("eGain")->text(), QStringLiteral("1.000"));
        EXPECT_EQ(Edit("eFixAmb")->text(), two.arg(23));
        EXPECT_EQ(Edit("eTmax")->text(), two.arg(500));
        EXPECT_EQ(Edit("eAmbFsmAmax")->text(), QStringLiteral("20.0"));
        EXPECT_EQ(dlg_->cbBurst[2]->currentIndex(), 6);
        EXPECT_TRUE(dlg_->cbSmartAvg->isChecked());
        // The switch group shows only on type 7.
        EXPECT_EQ(dlg_->gbSwitches->isVisible(), type == 7);
        EXPECT_EQ(dlg_->lblINPinConfig->text(), QStringLiteral("communication input"));
        dlg_->btnOK->click();
        ASSERT_EQ(dlg_->result(), QDialog::Accepted);
        EXPECT_TRUE(messages_.empty());
        EXPECT_EQ(dlg_->Images().Config.Data, images_.Config.Data);
        EXPECT_EQ(dlg_->Images().Calibration.Data, images_.Calibration.Data);
        EXPECT_EQ(dlg_->Images().NewCalibration.Data, images_.NewCalibration.Data);
      }
}

TEST_F(Dazo4_20DeviceSetupDlgTest, EditsAndOkGiveTheIntendedBytes) {
  struct Case {
    const char* field;
    const char* text;
    int offset;
    int width;  // 1 or 2 bytes
    int raw;
    bool fahrenheit = false;
    bool hundredths = false;
  };
  // The expected words fit these rules. Emissivity and transmission are in thousandths, and a
  // comma is accepted as the decimal sign. A gain of 1 is 32768, so 0.5 gives 16384. The offset is
  // tenths plus 1000, so -1.5 gives 985. Temperatures are (°C + 100) × 10, so 25 gives 1250, or ×
  // 100 with hundredths, so 25.0 gives 12500. Hold time and hysteresis are in tenths. Fail-safe mA
  // values are single bytes in tenths, so 5.5 gives 55.
  const Case cases[] = {
      {"eEmiss", "0.900", 0, 2, 900},
      {"eTrans", "0,5", 2, 2, 500},
      {"eAvg", "0.2", 4, 2, 8},
      {"eAvg", "0.02", 4, 2, 0},
      {"eGain", "0.5", 16, 2, 16384},
      {"eOffs", "-1.5", 18, 2, 985},
      {"eFixAmb", "25", 20, 2, 1250},
      {"eFixAmb", "25.0", 20, 2, 12500, false, true},
      // Fahrenheit: typed in the display unit, checked and stored in Celsius.
      {"eFixAmb", "77", 20, 2, 1250, true},
      {"eAmbFsTmax", "176", 52, 2, 1800, true},
      {"eTmin", "100", 46, 2, 2000},
      {"eHTime", "2.5", 6, 2, 25},
      {"eHHysterese", "5", 10, 2, 50},
      {"eAmbFsmAmin", "5.5", 54, 1, 55},
      {"eTargetFsmAmax", "21", 61, 1, 210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << " = " << c.text);
    // Each case opens a type 5 dialog with the old layout, in the case's unit and resolution.
    Open({5, Layout::Old, c.hundredths}, c.fahrenheit);
    Edit(c.field)->setText(QString::fromLatin1(c.text));
    dlg_->btnOK->click();
    ASSERT_EQ(dlg_->result(), QDialog::Accepted);
    EXPECT_TRUE(messages_.empty());
    // Width 1 reads a single byte, width 2 a word through WordAt.
    const int raw = c.width == 1 ? Config().Data[c.offset] : Config().WordAt(c.offset);
    EXPECT_EQ(raw, c.raw);
  }
  // Lists and boxes.
  Open();
  dlg_->cbOutMode->setCurrentIndex(1);
  dlg_->cbHoldMode->setCurrentIndex(2);
  dlg_->cbAlarmMode->setCurrentIndex(1);
  dlg_->cbAmbFailSafe->setChecked(true);
  dlg_->cbBurst[1]->setCurrentIndex(7);
  dlg_->btnOK->click();
  ASSERT_EQ(dlg_->result(), QDialog::Accepted);
  // Bit 0x80 of byte 32 follows the output mode. Byte 30 holds the hold mode under mask 0x87 and
  // the alarm mode in bit 0x08. Bit 0x02 of byte 62 follows the ambient fail-safe box.
  EXPECT_EQ(Config().Data[32] & 0x80, 0x80);
  EXPECT_EQ(Config().Data[30] & 0x87, 0x80);
  EXPECT_EQ(Config().Data[30] & 0x08, 0x08);
  EXPECT_EQ(Config().Data[62] & 0x02, 0x02);
  EXPECT_EQ(Config().WordAt(36), 0x0276);
}

TEST_F(Dazo4_20DeviceSetupDlgTest, OkWithABadFieldShowsItsMessageBringsItsPageAndFocusesIt) {
  struct Case {
    const char* field;
    const char* text;
    const char* message;
    int page;
  };
  // Each bad text must give one message naming the field, switch to the field's page and focus the
  // field. The dialog stays open and the configuration unchanged.
  const Case cases[] = {
      {"eEmiss", "2", "Error value : Emissivity", Dazo4_20Dlg::kPageGeneral},
      {"eAvg", "2000", "Error value : Average time", Dazo4_20Dlg::kPageGeneral},
      {"eAmbFsmAmax", "22", "Error value : failsafe Head mA max.", Dazo4_20Dlg::kPageMAOutput},
      {"eGain", "abc", "Error value : gen. Gain", Dazo4_20Dlg::kPageCalibration},
      // A field without a range check that holds no number.
      {"eTmax", "abc", "Error value : Temp max @ 20mA", Dazo4_20Dlg::kPageMAOutput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Open();
    messages_.clear();
    // The fail-safe fields can take the focus only with their group enabled.
    dlg_->cbFailsafe->setChecked(true);
    Settle();
    Edit(c.field)->setText(QString::fromLatin1(c.text));
    // Starting on the hold page makes the switch to the field's own page visible to the check.
    dlg_->pControl->setCurrentIndex(Dazo4_20Dlg::kPageHold);
    dlg_->btnOK->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], QString::fromLatin1(c.message));
    EXPECT_EQ(dlg_->pControl->currentIndex(), c.page);
    // Focus arrives through the event loop, so the check waits for it.
    EXPECT_TRUE(WaitForEvents([&] { return Edit(c.field)->hasFocus(); }));
    EXPECT_TRUE(dlg_->isVisible());
    EXPECT_NE(dlg_->result(), QDialog::Accepted);
    EXPECT_EQ(Config().Data, images_.Config.Data);
  }
}

TEST_F(Dazo4_20DeviceSetupDlgTest, LeavingAFieldWithABadValueReportsItAndShowsTheStoredValueAgain) {
  Open();
  Edit("eTrans")->setText(QStringLiteral("0.800"));
  Edit("eEmiss")->setText(QStringLiteral("2"));
  // Leaving the averaging field checks every field at once. One bad value rejects them all and
  // redisplays every field from the stored image.
  dlg_->eAvgExit();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QStringLiteral("Error value : Emissivity"));
  EXPECT_EQ(Edit("eEmiss")->text(), QStringLiteral("0.950"));
  // All or nothing: the good field waits too.
  EXPECT_EQ(Edit("eTrans")->text(), QStringLiteral("1.000"));
  EXPECT_EQ(Config().Data, images_.Config.Data);
  // A good value is taken at once.
  Edit("eEmiss")->setText(QStringLiteral("0.5"));
  dlg_->eAvgExit();
  // An accepted value is stored and redisplayed in the field's own format, here with three
  // decimals.
  EXPECT_EQ(Edit("eEmiss")->text(), QStringLiteral("0.500"));
  EXPECT_EQ(Config().WordAt(0), 500);
}

TEST_F(Dazo4_20DeviceSetupDlgTest, CancelClosesTheDialogWithoutOk) {
  Open({7});
  dlg_->btnCancel->click();
  EXPECT_EQ(dlg_->result(), QDialog::Rejected);
  EXPECT_FALSE(dlg_->isVisible());
  // Cancel also stops the switch poller of a type 7 dialog.
  EXPECT_FALSE(dlg_->SwitchPoller->IsRunning());
}

TEST_F(Dazo4_20DeviceSetupDlgTest, HandlersEditTheImageBits) {
  Open();
  dlg_->cbOutMode->setCurrentIndex(1);
  // Close-up handlers write to the image at once, without waiting for OK.
  dlg_->cbOutModeCloseUp();
  // The IN pin freed; with nothing else on it the pin functions make it the
  // communication input again.
  EXPECT_EQ(Config().Data[32] & 0x93, 0x82);
  EXPECT_EQ(Config().Data[33] & 0x30, 0x20);
  Settle();
  EXPECT_TRUE(dlg_->gbBurst->isVisibleTo(dlg_->Output));
  dlg_->cbAmbSrc->setCurrentIndex(1);
  dlg_->cbAmbSrcCloseUp();
  // Ambient source 1 sets the low nibble of byte 33 to 2; the fixed ambient edit appears after the
  // change timer.
  EXPECT_EQ(Config().Data[33] & 0x0F, 0x02);
  Settle();
  EXPECT_TRUE(dlg_->eFixAmb->isVisibleTo(dlg_->gbGeneral));
  // The alarm box: the IN pin becomes the alarm output, the group opens.
  dlg_->cbAlarm->setChecked(true);
  EXPECT_EQ(Config().Data[62] & 0x01, 0x01);
  EXPECT_TRUE(dlg_->gbAlarm->isEnabled());
  // The alarm group is resized as well as enabled: 250×150 when open, 73×19 when closed.
  EXPECT_EQ(dlg_->gbAlarm->size(), QSize(250, 150));
  EXPECT_EQ(dlg_->lblINPinConfig->text(), QStringLiteral("alarm output"));
  dlg_->cbAlarm->setChecked(false);
  EXPECT_EQ(Config().Data[62] & 0x01, 0x00);
  EXPECT_FALSE(dlg_->gbAlarm->isEnabled());
  EXPECT_EQ(dlg_->gbAlarm->size(), QSize(73, 19));
  // A trigger input becomes the communication input at the hold list's close-up.
  TBrioSetupImages images = dlg_->Images();
  images.Config.Data[32] = 0x10;
  // Byte 32 at 0x10 opens the dialog with the IN pin as a trigger input.
  Open({}, false, {}, [](TBrioSetupImages& i) { i.Config.Data[32] = 0x10; });
  dlg_->cbHoldModeCloseUp();
  EXPECT_EQ(Config().Data[32] & 0x13, 0x02);
}

TEST_F(Dazo4_20DeviceSetupDlgTest, TheFailsafeBoxOnlyOpensItsGroupAndTheBurstChainCloses) {
  // Byte 30 at 0x10 opens with both the fail-safe box and the target fail-safe box checked.
  Open({}, false, {}, [](TBrioSetupImages& i) { i.Config.Data[30] = 0x10; });
  EXPECT_TRUE(dlg_->cbFailsafe->isChecked());
  EXPECT_TRUE(dlg_->cbTargetFailSafe->isChecked());
  EXPECT_FALSE(dlg_->cbAmbFailSafe->isChecked());
  EXPECT_EQ(dlg_->gbFailsafe->size(), QSize(300, 190));
  dlg_->cbFailsafe->setChecked(false);
  // The group is disabled through the event loop, so the check waits for it.
  EXPECT_TRUE(WaitForEvents([&] { return !dlg_->gbFailsafe->isEnabled(); }));
  EXPECT_EQ(dlg_->gbFailsafe->size(), QSize(137, 19));
  dlg_->btnOK->click();
  EXPECT_EQ(Config().Data[30] & 0x18, 0x10);  // the bits follow the two boxes
  Open();
  // With the first two burst entries at 0, the exit closes the chain: the first entry moves to 1
  // and the third becomes 0.
  dlg_->cbBurst[0]->setCurrentIndex(0);
  dlg_->cbBurst[1]->setCurrentIndex(0);
  dlg_->eAvgExit();
  EXPECT_TRUE(WaitForEvents([&] { return dlg_->cbBurst[0]->currentIndex() == 1; }));
  EXPECT_EQ(dlg_->cbBurst[2]->currentIndex(), 0);
}

TEST_F(Dazo4_20DeviceSetupDlgTest, TheHoldModeLaysOutThePostProcessingGroup) {
  struct Case {
    std::uint8_t bits;
    int height;
    bool holdTime;
  };
  // Byte 30 chooses the layout. Values 0x00 and 0x04 keep the hold time row, with group heights 42
  // and 73. Value 0x01 hides it, grows the group to 137 and enables the threshold edit.
  for (const Case& c : {Case{0x00, 42, true}, Case{0x04, 73, true}, Case{0x01, 137, false}}) {
    Open({}, false, {}, [&c](TBrioSetupImages& i) { i.Config.Data[30] = c.bits; });
    EXPECT_EQ(dlg_->gbPostProcessing->height(), c.height) << int(c.bits);
    EXPECT_EQ(dlg_->eHTime->isVisibleTo(dlg_->gbPostProcessing), c.holdTime) << int(c.bits);
    EXPECT_EQ(dlg_->lblHoldTimeRemark->isVisibleTo(dlg_->gbPostProcessing), c.holdTime) << int(c.bits);
    EXPECT_EQ(dlg_->eHSchwelle->isEnabled(), c.bits == 0x01) << int(c.bits);
  }
}

TEST_F(Dazo4_20DeviceSetupDlgTest, FactoryDefaultsFromTheButtonAskAndWithoutItDoNot) {
  // Emissivity 500 and gain word 1311 differ from the defaults, so a reset is visible.
  const auto tamper = [](TBrioSetupImages& i) {
    SetWord(i.Config, 0, 500);
    SetWord(i.Config, 16, 1311);
  };
  Open({}, false, {}, tamper);
  // A "no" answer leaves the image as it was.
  answer_ = false;
  dlg_->btnDefault->click();
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], QStringLiteral("You are sure ?"));
  EXPECT_EQ(Config().WordAt(0), 500);
  answer_ = true;
  dlg_->btnDefault->click();
  const auto expectDefaults = [this] {
    EXPECT_EQ(Config().WordAt(0), 950);
    EXPECT_EQ(Config().WordAt(16), 32768);      // gain 1.000, never a first-generation image's
    EXPECT_EQ(Config().WordAt(20), 1230);       // 23 degrees
    // Raw converts a temperature to its stored word.
    EXPECT_EQ(Config().WordAt(48), Raw(1000));  // the device range's upper limit, not 0 degrees
    EXPECT_EQ(Edit("eEmiss")->text(), QStringLiteral("0.950"));
    EXPECT_EQ(Edit("eAmbFsmAmin")->text(), QStringLiteral("4"));
    EXPECT_EQ(Edit("eAmbFsmAmax")->text(), QStringLiteral("20"));
    EXPECT_EQ(dlg_->cbBurst[2]->currentIndex(), 6);
    EXPECT_TRUE(messages_.empty());
  };
  expectDefaults();
  // The main window's fallback: no question.
  Open({}, false, {}, tamper);
  questions_.clear();
  // Called with no sender, the handler resets without asking.
  dlg_->btnDefaultClick(nullptr);
  EXPECT_TRUE(questions_.empty());
  expectDefaults();
  // In degrees Fahrenheit the defaults pass their checks too.
  Open({}, true, {}, tamper);
  dlg_->btnDefaultClick(nullptr);
  EXPECT_TRUE(messages_.empty());
  // In Fahrenheit the default in word 52 is 1800, that is 80 °C shown as 176 °F. OK then accepts
  // it, so the defaults survive the unit conversion and the range checks.
  EXPECT_EQ(Config().WordAt(52), 1800);
  dlg_->btnOK->click();
  EXPECT_EQ(dlg_->result(), QDialog::Accepted);
}

TEST_F(Dazo4_20DeviceSetupDlgTest, FactoryDefaultButtonHiddenOnTheDuna2W2Mv2) {
  Device d;
  // This flag on the device hides the defaults button.
  d.duna2W2Mv2 = true;
  Open(d);
  EXPECT_FALSE(dlg_->btnDefault->isVisible());
  Open();
  EXPECT_TRUE(dlg_->btnDefault->isVisible());
}

TEST_F(Dazo4_20DeviceSetupDlgTest, HoldRangeTextsFollowTheTimeResolution) {
  Open();
  struct Case {
    bool fine;
    const char *avg, *hold, *remark;
  };
  // Fine steps cap both times at 655.0 s. Coarse steps cap averaging at 999.95 and hold at 999.9.
  // The top value means infinite.
  for (const Case& c :
       {Case{true, "0 ... 655.0", "0 ... 655.0 (655.0 = infinite)", "(655.0 = infinite)"},
        Case{false, "0 ... 999.95", "0 ... 999.9 (999.9 = infinite)", "(999.9 = infinite)"}}) {
    dlg_->UpdateHoldRangeTexts(c.fine);
    EXPECT_EQ(dlg_->FineTimeResolution(), c.fine);
    EXPECT_EQ(dlg_->eAvg->toolTip(), QString::fromLatin1(c.avg));
    EXPECT_EQ(dlg_->eHTime->toolTip(), QString::fromLatin1(c.hold));
    EXPECT_EQ(dlg_->lblHoldTimeRemark->text(), QString::fromLatin1(c.remark));
  }
  // Fine steps: the averaging count 10 shows 0.10 s, 2.5 s of hold time is 250.
  dlg_->UpdateHoldRangeTexts(true);
  // ParamsToControls redisplays the fields under the fine resolution, so 2.5 s now stores as 250
  // rather than 25.
  dlg_->ParamsToControls();
  Edit("eHTime")->setText(QStringLiteral("2.5"));
  dlg_->btnOK->click();
  EXPECT_EQ(Config().WordAt(6), 250);
}

TEST_F(Dazo4_20DeviceSetupDlgTest, UnitLabelsAndHints) {
  Open({}, true);
  for (int pair = 1; pair <= TDazo4_20SetupRules::kUnitSlots; ++pair) {
    QLabel* label = dlg_->UnitLabel(pair);
    // Slot 9 has no unit label.
    if (pair == 9) {
      EXPECT_EQ(label, nullptr);
      continue;
    }
    ASSERT_NE(label, nullptr) << pair;
    const bool captioned = dlg_->UnitCaption(pair) != nullptr;
    // A label beside a caption reads " [°F]:"; a free-standing one reads " °F".
    EXPECT_EQ(label->text(), captioned ? QStringLiteral(" [\u00B0F]:") : QStringLiteral(" \u00B0F")) << pair;
  }
  QLabel* caption = dlg_->UnitCaption(1);
  // The unit label sits directly after its caption on the same line.
  EXPECT_EQ(dlg_->UnitLabel(1)->x(), caption->x() + caption->width());
  EXPECT_EQ(dlg_->UnitLabel(1)->y(), caption->y());
  // The tooltips keep the Celsius range even in a Fahrenheit dialog.
  EXPECT_EQ(dlg_->eFixAmb->toolTip(), QStringLiteral("-20.0..1000.0\u00B0C"));
  EXPECT_EQ(dlg_->eTmin->toolTip(), QStringLiteral("0.0..1000.0\u00B0C"));
  EXPECT_EQ(dlg_->eAl_Head->toolTip(), QStringLiteral("-20.0..125.0\u00B0C"));
  // The alarm source shows one of the two rows.
  dlg_->pControl->setCurrentIndex(Dazo4_20Dlg::kPageAlarm);
  // Source 1 shows only the head row; source 2 shows neither row.
  dlg_->cbAlarmSource->setCurrentIndex(1);
  dlg_->cbAlarmSourceChange();
  EXPECT_TRUE(dlg_->eAl_Head->isVisibleTo(dlg_->gbAlarm));
  EXPECT_FALSE(dlg_->eAl_Object->isVisibleTo(dlg_->gbAlarm));
  dlg_->cbAlarmSource->setCurrentIndex(2);
  dlg_->cbAlarmSourceChange();
  EXPECT_FALSE(dlg_->eAl_Head->isVisibleTo(dlg_->gbAlarm));
  EXPECT_FALSE(dlg_->eAl_Object->isVisibleTo(dlg_->gbAlarm));
}

TEST_F(Dazo4_20DeviceSetupDlgTest, TheKaliTabShowsOnlyWithTheExactServiceSwitch) {
  struct Case {
    QStringList arguments;
    bool shown;
  };
  // Only "/SRVC" in exactly this case shows the tab; "/srvc" does not, and the switch may follow
  // other arguments.
  const Case cases[] = {{{}, false},
                        {{QStringLiteral("/srvc")}, false},
                        {{QStringLiteral("/NAME=x"), QStringLiteral("/SRVC")}, true}};
  for (const Case& c : cases) {
    Open({}, false, c.arguments);
    EXPECT_EQ(dlg_->pControl->isTabVisible(Dazo4_20Dlg::kPageKali), c.shown)
        << c.arguments.join(' ').toStdString();
    EXPECT_EQ(dlg_->Kali->isEnabled(), c.shown);
    // The take-over button stays disabled until the data are shown.
    EXPECT_FALSE(dlg_->bDaten_uebernehmen->isEnabled());
  }
}

TEST_F(Dazo4_20DeviceSetupDlgTest, FactoryDataByLayoutTakenAllOrNothing) {
  struct Case {
    Layout layout;
    int rows;
  };
  // The old layout fills 59 rows and the new one 51; without a layout there are none. The energy
  // table action is enabled only on the old layout.
  for (const Case& c : {Case{Layout::Old, 59}, Case{Layout::New, 51}, Case{Layout::None, 0}}) {
    SCOPED_TRACE(int(c.layout));
    Open({5, c.layout}, false, {QStringLiteral("/SRVC")});
    dlg_->bDaten_Anzeigen->click();
    EXPECT_TRUE(dlg_->bDaten_uebernehmen->isEnabled());
    EXPECT_EQ(dlg_->sgKali->RowCount(), c.rows);
    EXPECT_EQ(dlg_->EingabeEnerTab1->isEnabled(), c.layout == Layout::Old);
    if (c.rows == 0) {
      // Nothing to take, nothing changed.
      const Dazo4_20Images before = dlg_->EditedImages();
      dlg_->bDaten_uebernehmen->click();
      EXPECT_TRUE(dlg_->EditedImages() == before);
      continue;
    }
    // The serial number of the layout's image.
    EXPECT_EQ(dlg_->sgKali->Cells(1, 1),
              c.layout == Layout::Old ? QStringLiteral("12345") : QStringLiteral("65536"));
    const Dazo4_20Images before = dlg_->EditedImages();
    dlg_->sgKali->SetCells(1, 3, QStringLiteral("4242"));  // TpSensi
    // One unconvertible cell rejects the whole take-over: even the valid 4242 is not taken, and
    // the images stay as they were.
    dlg_->sgKali->SetCells(1, 2, QStringLiteral("abc"));
    dlg_->bDaten_uebernehmen->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], QStringLiteral("Fehler beim konvertieren der Daten !"));
    EXPECT_TRUE(dlg_->EditedImages() == before);
    // Once every cell converts, the take-over applies with no further message.
    dlg_->sgKali->SetCells(1, 2, QStringLiteral("-2"));
    dlg_->bDaten_uebernehmen->click();
    EXPECT_EQ(messages_.size(), 1u);
    const BrioCalibrationImage& cal =
        c.layout == Layout::Old ? dlg_->EditedImages().Calibration : dlg_->EditedImages().NewCalibration;
    EXPECT_EQ(cal.WordAt(14), 4242);
    dlg_->btnOK->click();
    EXPECT_EQ(dlg_->result(), QDialog::Accepted);
    EXPECT_EQ(
        (c.layout == Layout::Old ? dlg_->Images().Calibration : dlg_->Images().NewCalibration).WordAt(14),
        4242);
  }
}

TEST_F(Dazo4_20DeviceSetupDlgTest, AShortBlackBodyValueIsMultipliedOnlyWhereItWasTyped) {
  // Word 66 is stored below 2500. Showing and taking it back unchanged, twice in a row, must not
  // multiply it.
  Open({5, Layout::Old}, false, {QStringLiteral("/SRVC")},
       [](TBrioSetupImages& i) { SetWord(i.Config, 66, 2000); });  // stored below 2500 ("AL %")
  for (int take = 0; take < 2; ++take) {
    dlg_->bDaten_Anzeigen->click();
    dlg_->bDaten_uebernehmen->click();
    EXPECT_EQ(Config().WordAt(66), 2000) << take;
  }
  dlg_->sgKali->SetCells(1, 24, QStringLiteral("900"));
  dlg_->bDaten_uebernehmen->click();
  // A short value typed into row 24 is multiplied by ten when taken: 900 becomes 9000 in word 68.
  EXPECT_EQ(Config().WordAt(68), 9000);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Dazo4_20DeviceSetupDlgTest, EnergyTableAndLsbComputationOnTheOldLayout) {
  Open({5, Layout::Old}, false, {QStringLiteral("/SRVC")});
  dlg_->bDaten_Anzeigen->click();
  QStringList numbers;
  // Thirty tab-separated values, 10 to 300, fill rows 29 to 58.
  for (int i = 1; i <= 30; ++i) numbers << QString::number(i * 10);
  textAnswer_ = numbers.join(QLatin1Char('\t'));
  dlg_->EingabeEnerTab1->trigger();
  ASSERT_EQ(textCaptions_.size(), 1u);
  EXPECT_EQ(textCaptions_[0], QStringLiteral("30x Ener Tab getrennt durch TAB"));
  EXPECT_EQ(dlg_->sgKali->Cells(1, 29), QStringLiteral("10"));
  EXPECT_EQ(dlg_->sgKali->Cells(1, 58), QStringLiteral("300"));
  // Two values instead of thirty change nothing and show a conversion error.
  textAnswer_ = QStringLiteral("1\t2");
  dlg_->EingabeEnerTab1->trigger();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QStringLiteral("Conversion error, no data changed"));
  // The black bodies at 700 degrees (800 typed short for 8000) and 900
  // degrees: TempTab 0 and 5 of the image (not of the grid).
  dlg_->sgKali->SetCells(1, 23, QStringLiteral("800"));
  dlg_->sgKali->SetCells(1, 24, QStringLiteral("10000"));
  // The LSB computation writes rows 25 and 26 (1000 and 1500) in the grid only; word 70 stays 0
  // until the take-over.
  dlg_->BerechneLSBFolienspezial1->trigger();
  EXPECT_EQ(dlg_->sgKali->Cells(1, 25), QStringLiteral("1000"));
  EXPECT_EQ(dlg_->sgKali->Cells(1, 26), QStringLiteral("1500"));
  EXPECT_EQ(dlg_->EditedImages().Config.WordAt(70), 0);  // the images wait for the take-over

  // The new layout has no energy table: nothing is asked, no row changes.
  Open({5, Layout::New}, false, {QStringLiteral("/SRVC")});
  dlg_->bDaten_Anzeigen->click();
  const QString before = dlg_->sgKali->Cells(1, 29);
  textCaptions_.clear();
  // On the new layout the click handler asks nothing and changes no row.
  dlg_->EingabeEnerTab1Click();
  EXPECT_TRUE(textCaptions_.empty());
  EXPECT_EQ(dlg_->sgKali->Cells(1, 29), before);
}

TEST_F(Dazo4_20DeviceSetupDlgTest, SaveThenLoadThroughTheDialog) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Brio 2W_12345.cfg"));
  Open();
  Edit("eEmiss")->setText(QStringLiteral("0.800"));
  // The exit stores 0.800 in the image before the save.
  dlg_->eAvgExit();
  fileAnswer_ = file;
  dlg_->btnSave->click();
  ASSERT_EQ(fileQuestions_.size(), 1u);
  EXPECT_EQ(fileQuestions_[0].Mode, TBrioFileQuestion::TMode::Save);
  // The suggested name comes from the prefix and the calibration serial 12345.
  EXPECT_EQ(fileQuestions_[0].FileName, QStringLiteral("Brio 2W_12345.cfg"));
  EXPECT_TRUE(messages_.empty());
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // 256 image bytes, 17 name bytes and 4 bytes of "data".
  EXPECT_EQ(saved.size(), 256 + 17 + 4);
  saved.close();

  // The 4 mA temperature outside the range shows as stored once after a load.
  Open({}, false, {}, [](TBrioSetupImages& i) { SetWord(i.Config, 46, Raw(-50)); });
  EXPECT_EQ(Edit("eTmin")->text(), QStringLiteral("0.0"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  // The configuration block starts at byte 128 of the file, and word 46 is patched low byte first.
  bytes[128 + 46] = static_cast<char>(Raw(-50) & 0xFF);
  bytes[128 + 47] = static_cast<char>(Raw(-50) >> 8);
  f.seek(0);
  f.write(bytes);
  f.close();
  fileAnswer_ = file;
  dlg_->btnLoad->click();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(fileQuestions_.back().Mode, TBrioFileQuestion::TMode::Open);
  EXPECT_EQ(Edit("eEmiss")->text(), QStringLiteral("0.800"));
  // Right after the load the out-of-range value shows as stored; a later ParamsToControls shows
  // 0.0 again.
  EXPECT_EQ(Edit("eTmin")->text(), QStringLiteral("-50.0"));
  EXPECT_EQ(Config().WordAt(0), 800);
  // Loading takes only the configuration block; the calibration stays as it was.
  EXPECT_EQ(dlg_->EditedImages().Calibration.Data, images_.Calibration.Data);
  dlg_->ParamsToControls();
  EXPECT_EQ(Edit("eTmin")->text(), QStringLiteral("0.0"));
}

TEST_F(Dazo4_20DeviceSetupDlgTest, FileErrorsAreShownAndLoseNothing) {
  QTemporaryDir dir;
  Open();
  const BrioConfigImage before = Config();
  struct Case {
    QString file;
    QByteArray content;  // written first unless empty
  };
  const QString shortFile = dir.filePath(QStringLiteral("short.cfg"));
  QFile f(shortFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(200, '\x01'));
  f.close();
  // A short file and a missing one fail alike: one read error, with the image and fields
  // unchanged.
  for (const QString& file : {shortFile, dir.filePath(QStringLiteral("missing.cfg"))}) {
    messages_.clear();
    fileAnswer_ = file;
    dlg_->btnLoad->click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], QStringLiteral("Error reading Brio configuration file!"));
    EXPECT_EQ(Config().Data, before.Data);
    EXPECT_EQ(Edit("eEmiss")->text(), QStringLiteral("0.950"));
  }
  messages_.clear();
  fileAnswer_ = dir.filePath(QStringLiteral("no/such/folder/x.cfg"));
  dlg_->btnSave->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QStringLiteral("Error writing Brio configuration file!"));
  // A cancelled file dialog does nothing.
  messages_.clear();
  // An empty answer stands for a cancelled file dialog.
  fileAnswer_.clear();
  dlg_->btnLoad->click();
  dlg_->btnSave->click();
  EXPECT_TRUE(messages_.empty());
}

// ---- The emissivity switches ----------------------------------------------------------

TEST_F(Dazo4_20DeviceSetupDlgTest, SwitchesAreReadEveryIntervalOnlyOnTypeSevenAndNeverTwiceAtOnce) {
  for (std::uint8_t type : {5, 6}) {
    Open({type});
    readsStarted_ = 0;
    // Types 5 and 6 must start no read in two intervals and a little more.
    WaitForEvents([] { return false; }, 2 * EmissivitySwitchPoller::kIntervalMs + 100);
    EXPECT_EQ(readsStarted_, 0) << int(type);
  }
  Open({7});
  ASSERT_TRUE(WaitForEvents([&] { return readsStarted_ == 1; }, 3000));
  // While it is outstanding no other read starts.
  WaitForEvents([] { return false; }, 2 * EmissivitySwitchPoller::kIntervalMs + 100);
  EXPECT_EQ(readsStarted_, 1);
  Edit("eEmiss")->setText(QStringLiteral("0.500"));
  dlg_->cbSwitches->setChecked(true);
  auto done = std::move(pendingReads_.back());
  pendingReads_.clear();
  // The reading shows as 0.95. With the box checked, the mode caption multiplies the typed 0.500
  // by it: 0.475.
  done(std::uint8_t{0x95});
  EXPECT_EQ(dlg_->lblSwitches->text(), QStringLiteral("Emissivity switches =  0.95"));
  EXPECT_EQ(dlg_->lblSwitchMode->text(), QStringLiteral("Emissivity = fix value * switches ( 0.475)"));
  ASSERT_TRUE(WaitForEvents([&] { return readsStarted_ == 2; }, 3000));
  // A failed read is no reading: the mode caption stays.
  done = std::move(pendingReads_.back());
  pendingReads_.clear();
  // A failed read shows dashes and leaves the last product in the mode caption.
  done(std::nullopt);
  EXPECT_EQ(dlg_->lblSwitches->text(), QStringLiteral("Emissivity switches =  -----"));
  EXPECT_EQ(dlg_->lblSwitchMode->text(), QStringLiteral("Emissivity = fix value * switches ( 0.475)"));
  // Closed with a read outstanding: its result is dropped, no read follows.
  ASSERT_TRUE(WaitForEvents([&] { return readsStarted_ == 3; }, 3000));
  dlg_->btnCancel->click();
  done = std::move(pendingReads_.back());
  pendingReads_.clear();
  // A result arriving after Cancel is dropped, and no further read starts.
  done(std::uint8_t{0x05});
  EXPECT_EQ(dlg_->lblSwitches->text(), QStringLiteral("Emissivity switches =  -----"));
  WaitForEvents([] { return false; }, 2 * EmissivitySwitchPoller::kIntervalMs + 100);
  EXPECT_EQ(readsStarted_, 3);
}

TEST_F(Dazo4_20DeviceSetupDlgTest, TheSwitchBoxReachesTheImageAndSurvivesTheNextExit) {
  Open({7});
  EXPECT_FALSE(dlg_->cbSwitches->isChecked());
  EXPECT_EQ(dlg_->lblSwitchMode->text(), QStringLiteral("Emissivity = fix value"));
  dlg_->cbSwitches->setChecked(true);
  // Checking the box changes only the caption; bit 0x20 of byte 33 is expected to stay clear
  // before and after OK.
  EXPECT_EQ(Config().Data[33] & 0x20, 0x00);
  EXPECT_EQ(dlg_->lblSwitchMode->text(), QStringLiteral("Emissivity = fix value * switches"));
  Edit("eTrans")->setText(QStringLiteral("0.900"));
  // The next field exit must keep the box checked while it stores the other field.
  dlg_->eAvgExit();
  EXPECT_TRUE(dlg_->cbSwitches->isChecked());
  dlg_->btnOK->click();
  EXPECT_EQ(Config().Data[33] & 0x20, 0x00);
  EXPECT_EQ(Config().WordAt(2), 900);
}

// ---- Layout ------------------------------------------------------------------------------

TEST_F(Dazo4_20DeviceSetupDlgTest, EveryPageShowsItsTextsWhole) {
  // Fahrenheit, the service page, fail-safe, burst output and alarm all on make every group show
  // its longest texts.
  Open({7}, true, {QStringLiteral("/SRVC")}, [](TBrioSetupImages& i) {
    i.Config.Data[30] = 0x18;  // fail-safe on
    i.Config.Data[32] = 0x82;  // burst output
    i.Config.Data[62] = 0x01;  // alarm on
  });
  dlg_->bDaten_Anzeigen->click();
  Settle();
  for (int page = 0; page < dlg_->pControl->count(); ++page) {
    if (!dlg_->pControl->isTabVisible(page)) continue;
    dlg_->pControl->setCurrentIndex(page);
    // With TS_GRAB set, each page is saved as an image in that folder.
    if (qEnvironmentVariableIsSet("TS_GRAB"))
      dlg_->grab().save(qEnvironmentVariable("TS_GRAB") + QStringLiteral("/dazo_%1.png").arg(page));
    QStringList clipped;
    // Lines from the tab bar, and those clipped by 0 px, are not counted.
    for (const QString& line : test_support::ClippedTexts(dlg_.get()))
      if (!line.startsWith(QStringLiteral("qt_tabwidget_tabbar")) && !line.endsWith(QStringLiteral("> 0 px")))
        clipped << line;
    EXPECT_TRUE(clipped.isEmpty()) << "page " << page << ":\n"
                                   << clipped.join(QLatin1Char('\n')).toStdString();
  }
}

}  // namespace
