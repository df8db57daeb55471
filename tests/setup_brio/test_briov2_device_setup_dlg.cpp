// The Briov2 setup dialog on its own, offscreen: the factory-data tab and
// the "/SRVC" switch, the mode lists by the device's capabilities, the
// IN/OUT coupling and the input-off rule, the material-table rule at the
// close-up of a mode list, the Vcc captions, the burst chain, OK refused on
// a bad field (also one that cannot take the focus), the slope caption,
// the unit labels in degrees Fahrenheit, the factory-default questions and
// the texts of every page shown whole.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

#include "setup_brio/brio_in_mode_delegate.h"
#include "setup_brio/briov2_config_file.h"
#include "setup_brio/briov2_device_setup_dlg.h"
#include "setup_common/setup_change_timer.h"
#include "tests/app/dialog_texts.h"
#include "tests/setup_brio/brio_setup_test_support.h"
#include "tests/support/setup_dialog_input.h"
#include "tests/support/wait_for.h"
#include "ui/caption_panel.h"
#include "ui/d_spin_edit.h"
#include "ui/led_shape.h"
#include "ui/opt_string_grid.h"
#include "ui/radio_group.h"

namespace {

using test_support::WaitForEvents;
using R = TBriov2SetupRules;

// Capabilities a test gives the device; Open copies each one into the images before the dialog
// sees them. With the defaults, the narrow output mask 0x0018 and no input off, the mode-list test
// expects nine IN items and five OUT items.
struct Caps {
  // Adds the tenth IN item, "not used", and lets the mV output switch a communication input off.
  bool SupportsInputOff = false;
  bool HasTCKTable = false;
  // With 0x8018 the OUT list gains a sixth item, "TC K output"; the other items keep their
  // indexes.
  std::uint16_t OutputModeMask = 0x0018;
  bool IsDuna2W2Mv2 = false;
};

// A fresh dialog is built for each Open and opened the way the main window opens it. The prompts
// it raises are answered through brio_test::DialogPrompts. The tests read what was shown or asked
// from messages_, questions_, fileQuestions_ and textCaptions_. Before the click that prompts,
// they set the replies in answer_, fileAnswer_ and textAnswer_.
class Briov2DeviceSetupDlgTest : public ::testing::Test, protected brio_test::DialogPrompts {
 protected:
  // `prepare` changes the device's images before they are copied in.
  void Open(const Caps& caps = {}, bool fahrenheit = false, const QStringList& arguments = {},
            const std::function<void(TBrioSetupImages&)>& prepare = {}) {
    // Each Open replaces the previous dialog, so no state from an earlier case or round carries
    // over. The prompts are hooked again before anything on the new dialog can ask.
    dlg_ = std::make_unique<TBriov2DeviceSetupDLg>();
    AnswerPrompts(*dlg_);
    // Set before the dialog is opened, so the opening already sees the arguments; the Kali tab
    // test depends on that.
    dlg_->ProgramArguments = arguments;
    TBrioSetupImages images;
    images.SupportsInputOff = caps.SupportsInputOff;
    images.HasTCKTable = caps.HasTCKTable;
    images.OutputModeMask = caps.OutputModeMask;
    images.IsDuna2W2Mv2 = caps.IsDuna2W2Mv2;
    // The driver range and the context range are both -30..1000 °C. In Fahrenheit the hint test
    // expects -22.0..1832.0 (-30·1.8+32 and 1000·1.8+32).
    images.DriverRangeLow = -30.0f;
    images.DriverRangeHigh = 1000.0f;
    // Runs after the caps are copied, so it can override them or write raw bytes into the config,
    // calibration or extended image.
    if (prepare) prepare(images);
    TBrioSetupContext context;
    context.DeviceType = 8;
    context.Fahrenheit = fahrenheit;
    context.RangeLow = -30.0f;
    context.RangeHigh = 1000.0f;
    // A failed ASSERT here returns only from Open; the calling test body goes on after it.
    ASSERT_TRUE(brio_test::OpenAsTheMainWindowDoes(*dlg_, images, context));
    // Lets the change timer fire after opening, so the first checks see the state its tick sets
    // up.
    Settle();
  }

  // The change timer has run.
  void Settle() { test_support::SettleChangeTimers(dlg_.get(), 3 * TBriov2DeviceSetupDLg::kChangeTimerMs); }

  // Zero images decode the OUT pin as "communication output", which takes
  // the IN pin: the IN modes a test chooses need another OUT mode.
  void SetOutMode(int item) {
    // Setting the index alone is not how the tests apply a list's change. They call eAvgExit with
    // the list as sender, the handler that leaving the field also reaches.
    dlg_->cbOutMode->setCurrentIndex(item);
    dlg_->eAvgExit(dlg_->cbOutMode);
  }

  // Fills every range-checked field with a value its check takes.
  void ValidFields() {
    // Each value passes its field's range check, so OK goes through unless a test spoils one field
    // afterwards. eEmissAt0V 0.100 and eEmissAt10V 1.100 lie at the ends of the 0.1..1.1
    // emissivity hint.
    const std::pair<const char*, const char*> fields[] = {{"eEmiss", "0.950"},
                                                          {"eTrans", "1.000"},
                                                          {"eAvg", "0.300"},
                                                          {"eAvgSmartHysterese", "2.0"},
                                                          {"eGain", "1.000"},
                                                          {"eOffs", "0.0"},
                                                          {"eFixAmb", "23.0"},
                                                          {"eAmbFsTmin", "0.0"},
                                                          {"eAmbFsTmax", "80.0"},
                                                          {"eTargetFsTmin", "0.0"},
                                                          {"eTargetFsTmax", "1000"},
                                                          {"eAmbFsmVmin", "0"},
                                                          {"eAmbFsmVmax", "10000"},
                                                          {"eTargetFsmVmin", "0"},
                                                          {"eTargetFsmVmax", "10000"},
                                                          {"eInAlarmTempTarget", "50.0"},
                                                          {"eInAlarmTempHead", "60.0"},
                                                          {"eOutAlarmTempTarget", "100.0"},
                                                          {"eOutAlarmTempHead", "80.0"},
                                                          {"eAlarmMVmin", "0.0"},
                                                          {"eAlarmMVmax", "3.5"},
                                                          {"eEmissAt0V", "0.100"},
                                                          {"eEmissAt10V", "1.100"},
                                                          {"eAmbientAt0V", "-20.0"},
                                                          {"eAmbientAt10V", "80.0"},
                                                          {"eAimingHysterese", "2.0"},
                                                          {"eAimingresetTime", "10.0"}};
    // Fields are reached by object name through Edit, so the names must match the dialog's
    // controls exactly.
    for (const auto& [name, text] : fields) Edit(name)->setText(QString::fromLatin1(text));
  }

  // Looks a child up by object name, for fields the tests do not reach through a member.
  QLineEdit* Edit(const char* name) const { return dlg_->Control<QLineEdit>(QString::fromLatin1(name)); }
  QLabel* Label(const char* name) const { return dlg_->Control<QLabel>(QString::fromLatin1(name)); }

  std::unique_ptr<TBriov2DeviceSetupDLg> dlg_;
};

TEST_F(Briov2DeviceSetupDlgTest, FormNameCaptionAndSize) {
  Open();
  EXPECT_EQ(dlg_->objectName(), QStringLiteral("Briov2DeviceSetupDLg"));
  EXPECT_EQ(dlg_->windowTitle(), QStringLiteral("Device Setup"));
  // The fixed form size the layout checks rest on.
  EXPECT_EQ(dlg_->size(), QSize(507, 546));
  const QStringList tabs = {"General",         "IN (green)",     "OUT (yellow)", "Status LED",
                            "Post Processing", "Material table", "Calibration",  "Kali"};
  // The Kali tab counts among the eight even when hidden, because hiding goes through isTabVisible
  // and not removal.
  ASSERT_EQ(dlg_->pControl->count(), tabs.size());
  for (int i = 0; i < tabs.size(); ++i) EXPECT_EQ(dlg_->pControl->tabText(i), tabs[i]);
}

TEST_F(Briov2DeviceSetupDlgTest, KaliTabShowsOnlyWithTheExactServiceSwitch) {
  struct Case {
    QStringList arguments;
    bool shown;
  };
  // Only an exact "/SRVC" as a whole argument shows the tab: lower case and a trailing space are
  // refused. Its position among other arguments does not matter.
  const Case cases[] = {{{}, false},
                        {{QStringLiteral("/srvc")}, false},
                        {{QStringLiteral("/SRVC ")}, false},
                        {{QStringLiteral("/NAME=x"), QStringLiteral("/SRVC")}, true}};
  for (const Case& c : cases) {
    Open({}, false, c.arguments);
    EXPECT_EQ(dlg_->pControl->isTabVisible(TBriov2DeviceSetupDLg::kPageKali), c.shown)
        << c.arguments.join(' ').toStdString();
    // Without the switch the Kali page is disabled as well as hidden.
    EXPECT_EQ(dlg_->Kali->isEnabled(), c.shown);
    // Taking the factory data back stays off until its values have been shown, with or without the
    // switch.
    EXPECT_FALSE(dlg_->bDaten_uebernehmen->isEnabled());
  }
}

TEST_F(Briov2DeviceSetupDlgTest, ModeListsFollowTheDevicesCapabilities) {
  struct Case {
    Caps caps;
    int inModes, outModes;
  };
  // Input off and the wide mask act independently: input off adds the tenth IN item, and 0x8018
  // adds the sixth OUT item.
  const Case cases[] = {
      {{false, false, 0x0018}, 9, 5},
      {{true, false, 0x0018}, 10, 5},
      {{false, true, 0x8018}, 9, 6},
      {{true, true, 0x8018}, 10, 6},
  };
  for (const Case& c : cases) {
    Open(c.caps);
    EXPECT_EQ(dlg_->cbInMode->count(), c.inModes);
    EXPECT_EQ(dlg_->cbOutMode->count(), c.outModes);
    // "burst output" keeps index 4 in every case, so the TC K item is only appended.
    EXPECT_EQ(dlg_->cbOutMode->itemText(4), QStringLiteral("burst output"));
    if (c.outModes == 6) {
      EXPECT_EQ(dlg_->cbOutMode->itemText(5), QStringLiteral("TC K output"));
    }
    if (c.inModes == 10) {
      EXPECT_EQ(dlg_->cbInMode->itemText(9), QStringLiteral("not used"));
    }
  }
  // These item texts are checked on the dialog of the last case.
  EXPECT_EQ(dlg_->cbAmb_Src->itemText(0), QStringLiteral("Internal (Head)"));
  EXPECT_EQ(dlg_->cbOutAlarmMode->itemText(1), QStringLiteral("Normally Close"));
  // Each of the eight burst lists offers ten items.
  EXPECT_EQ(dlg_->cbBurst[7]->count(), 10);
  EXPECT_EQ(dlg_->cbInAlarmSource->itemText(3), QStringLiteral("Electronic temp"));
}

TEST_F(Briov2DeviceSetupDlgTest, CommunicationOutputTakesTheInPinAndAnyOtherGivesItBack) {
  Open();
  // Starting from the alarm input shows that the coupling overrides an IN mode the user chose.
  dlg_->cbInMode->setCurrentIndex(R::kInAlarm);
  dlg_->cbOutMode->setCurrentIndex(R::kOutCommunication);
  // Applying communication output forces the IN list to communication input and disables both the
  // list and its group.
  dlg_->eAvgExit(dlg_->cbOutMode);
  EXPECT_EQ(dlg_->cbInMode->currentIndex(), R::kInCommunication);
  EXPECT_FALSE(dlg_->cbInMode->isEnabled());
  EXPECT_FALSE(dlg_->gbInputMode->isEnabled());
  // The first step leaves communication output and gives the pin back; each later step goes from
  // one other mode to another, and the list and group stay enabled.
  for (int out : {R::kOutMillivolt, R::kOutAlarm, R::kOutOnlineMaintenance, R::kOutBurst}) {
    dlg_->cbOutMode->setCurrentIndex(out);
    dlg_->eAvgExit(dlg_->cbOutMode);
    EXPECT_TRUE(dlg_->cbInMode->isEnabled()) << out;
    EXPECT_TRUE(dlg_->gbInputMode->isEnabled()) << out;
  }
}

TEST_F(Briov2DeviceSetupDlgTest, LeavingTheOutListForAnotherFieldRunsTheCoupling) {
  Open();
  // The OUT page must be current so the list is shown and can take focus; WaitForEvents then waits
  // until focus has really arrived.
  dlg_->pControl->setCurrentIndex(TBriov2DeviceSetupDLg::kPageOutput);
  dlg_->cbOutMode->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(WaitForEvents([&] { return dlg_->cbOutMode->hasFocus(); }));
  // Only the index changes here. The coupling runs when focus moves on to eTmin, so the test waits
  // for the disabled IN list through the event loop.
  dlg_->cbOutMode->setCurrentIndex(R::kOutCommunication);
  dlg_->eTmin->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(WaitForEvents([&] { return !dlg_->cbInMode->isEnabled(); }));
  EXPECT_EQ(dlg_->cbInMode->currentIndex(), R::kInCommunication);
}

TEST_F(Briov2DeviceSetupDlgTest, MvOutputSwitchesACommunicationInputOffWhereTheDeviceCan) {
  for (bool inputOff : {true, false}) {
    Caps caps;
    caps.SupportsInputOff = inputOff;
    Open(caps);
    // Burst output first, so communication input can be chosen without the communication output
    // holding the pin.
    dlg_->cbOutMode->setCurrentIndex(R::kOutBurst);
    dlg_->cbInMode->setCurrentIndex(R::kInCommunication);
    dlg_->cbOutMode->setCurrentIndex(R::kOutMillivolt);
    // The input-off rule: the mV output turns a communication input into "not used" only where the
    // device supports input off; otherwise it stays.
    dlg_->cbOutModeChange();
    EXPECT_EQ(dlg_->cbInMode->currentIndex(), inputOff ? R::kInNotUsed : R::kInCommunication);
    // The IN pin caption copies the IN list's text, whichever mode results.
    EXPECT_EQ(dlg_->lblINPinConfig->text(), dlg_->cbInMode->currentText());
    EXPECT_EQ(dlg_->lblOUTPinConfig->text(), QStringLiteral("mV output"));
  }
}

TEST_F(Briov2DeviceSetupDlgTest, MaterialTableTurnsAnalogEmissivityIntoAnalogAmbientAtCloseUp) {
  Open();
  // Leaves communication output, so the IN list is free.
  SetOutMode(R::kOutMillivolt);
  dlg_->cbMaterialTable->setChecked(true);
  dlg_->cbInMode->setCurrentIndex(R::kInExtEmissivity);
  // With the table ticked, the close-up of the IN list replaces analog emissivity with analog
  // ambient.
  dlg_->cbEmissSrcCloseUp(dlg_->cbInMode);
  EXPECT_EQ(dlg_->cbInMode->currentIndex(), R::kInExtAmbient);
  // Without the table the analog emissivity stays.
  dlg_->cbMaterialTable->setChecked(false);
  dlg_->cbInMode->setCurrentIndex(R::kInExtEmissivity);
  dlg_->cbEmissSrcCloseUp(dlg_->cbInMode);
  EXPECT_EQ(dlg_->cbInMode->currentIndex(), R::kInExtEmissivity);
}

TEST_F(Briov2DeviceSetupDlgTest, CloseUpsEditTheEmissivitySourceBits) {
  Open();
  // Raw bits are put in place with an empty context. No ParamsToControls follows, so the controls
  // keep their state and the close-ups act on these bytes.
  TBrioSetupImages images = dlg_->Images();
  images.Config.Data[40] = 0x13;
  images.Config.Data[41] = 0x14;
  dlg_->SetImages(images, TBrioSetupContext{});
  dlg_->cbHoldModeCloseUp();
  // Of the three bits 0x13 set in byte 40, the hold close-up leaves only 0x02.
  EXPECT_EQ(dlg_->EditedImages().Config.Data[40] & 0x13, 0x02);
  dlg_->cbEmissSrcCloseUp(dlg_->cbOutMode);
  // The emissivity-source close-up then clears all three bits and sets 0x20 within the 0x30 field
  // of byte 41, where 0x10 was set before.
  EXPECT_EQ(dlg_->EditedImages().Config.Data[40] & 0x13, 0x00);
  EXPECT_EQ(dlg_->EditedImages().Config.Data[41] & 0x30, 0x20);
}

TEST_F(Briov2DeviceSetupDlgTest, PowerChoiceLabelsTheMaterialRowsWithTheSupplyVoltage) {
  Open();
  // Item 1 labels row r with Vcc=(11+r)V, giving 11..20; item 0 with (6+r)V, giving 6..15.
  dlg_->rgMatTabPower->SetItemIndex(1);
  for (int row = 0; row < 10; ++row)
    EXPECT_EQ(dlg_->pnlPos[row]->Caption(), QStringLiteral("Vcc=%1V").arg(11 + row));
  dlg_->rgMatTabPower->SetItemIndex(0);
  for (int row = 0; row < 10; ++row)
    EXPECT_EQ(dlg_->pnlPos[row]->Caption(), QStringLiteral("Vcc=%1V").arg(6 + row));
}

TEST_F(Briov2DeviceSetupDlgTest, MaterialTableBoxShowsTheRows) {
  Open();
  // The page must be current, or isVisible is false for the row spin edits whatever the box says.
  dlg_->pControl->setCurrentIndex(TBriov2DeviceSetupDLg::kPageMaterialTable);
  dlg_->cbMaterialTable->setChecked(true);
  auto* emiss9 = dlg_->Control<QWidget>(QStringLiteral("dseEmiss9"));
  EXPECT_TRUE(emiss9->isVisible());
  // Ticked, the box ends 4 px below the bottom of row 9; a row at y 200 with height 21, for
  // example, gives a height of 225.
  EXPECT_EQ(dlg_->gbMaterialTable->height(), dlg_->pnlPos[9]->y() + dlg_->pnlPos[9]->height() + 4);
  dlg_->cbMaterialTable->setChecked(false);
  EXPECT_FALSE(emiss9->isVisible());
  // Unticked, it shrinks to 20 px, leaving only its title line.
  EXPECT_EQ(dlg_->gbMaterialTable->height(), 20);
  // The title keeps five leading spaces before its text.
  EXPECT_TRUE(dlg_->gbMaterialTable->title().startsWith(QStringLiteral("     Material Table")));
}

// The states that follow the material table come from the image the
// decode reads: already the first decode of a dialog whose box is still
// unticked disables the alarm controls and shows the hint memos when the
// device's table is on, and enables and hides them again when it is off.
TEST_F(Briov2DeviceSetupDlgTest, TheFirstDecodeTakesTheMaterialTableFromTheImage) {
  // One dialog is kept across the three decodes, so each decode starts from the state the previous
  // one left.
  auto dlg = std::make_unique<TBriov2DeviceSetupDLg>();
  AnswerPrompts(*dlg);
  TBrioSetupContext context;
  context.DeviceType = 8;
  context.RangeLow = -30.0f;
  context.RangeHigh = 1000.0f;
  // true, false, true flips the table each round, so every decode has to change the box rather
  // than find it already set.
  for (const bool table : {true, false, true}) {
    SCOPED_TRACE(table);
    TBrioSetupImages images;
    images.DriverRangeLow = -30.0f;
    images.DriverRangeHigh = 1000.0f;
    // Bit 0x80 of byte 40 is the only byte set here; all other image bytes stay zero.
    images.Config.Data[40] = table ? 0x80 : 0x00;
    const bool before = dlg->cbMaterialTable->isChecked();
    // A precondition: a decode that did nothing would fail here rather than pass the later check
    // by chance.
    EXPECT_NE(before, table);  // the box still shows the images before
    // Goes through the base-class reference, the interface the main window calls.
    TBrioSetupDialog& setup = *dlg;
    setup.SetImages(images, context);
    // SetImages only stores; ParamsToControls is the decode the states follow.
    setup.ParamsToControls();
    EXPECT_EQ(dlg->cbMaterialTable->isChecked(), table);
    // Table on: the alarm source, the AL3 difference mode and the emissivity label are disabled,
    // and the three hint memos are shown. Table off: the reverse.
    EXPECT_EQ(dlg->cbInAlarmSource->isEnabled(), !table);
    EXPECT_EQ(dlg->cbAL3DiffMode->isEnabled(), !table);
    EXPECT_EQ(dlg->Control<QLabel>(QStringLiteral("lblEmiss"))->isEnabled(), !table);
    for (QPlainTextEdit* memo :
         {dlg->memHintYellowPortAlarm, dlg->memHintGreenPortAlarm, dlg->memHintEmissivity})
      EXPECT_EQ(memo->isHidden(), !table) << memo->objectName().toStdString();
  }
}

// Codes no item stands for (an input mode, an output mode under the wide
// mask, a hold combination, status LED code 6, an ambient source) show no
// selection, and OK without an edit leaves their bits as the device holds
// them; choosing an item then stores its code.
TEST_F(Briov2DeviceSetupDlgTest, UnknownCodesShowNoSelectionAndKeepTheirBits) {
  // Wide mask and no input off, so neither the input code nor the output code in word 82 has an
  // item.
  Open({false, false, 0x8018}, false, {}, [](TBrioSetupImages& images) {
    images.Config.Data[82] = 0x09;  // IN 0x0001 (no item without input off) | OUT 0x0008 ...
    images.Config.Data[83] = 0xA0;  // ... | 0x8000: no item under the wide mask; input bit 13
    // Bytes 38, 78 and 41 carry a hold combination, LED code 6 and an ambient source that no item
    // stands for.
    images.Config.Data[38] = 0x05;
    images.Config.Data[78] = 0x06;
    images.Config.Data[41] = 0x25;
  });
  // -1 is a combo box with no current item.
  EXPECT_EQ(dlg_->cbInMode->currentIndex(), -1);
  EXPECT_EQ(dlg_->cbOutMode->currentIndex(), -1);
  EXPECT_EQ(dlg_->cbHoldMode->currentIndex(), -1);
  EXPECT_EQ(dlg_->cbBlueLEDMode->currentIndex(), -1);
  EXPECT_EQ(dlg_->cbAmb_Src->currentIndex(), -1);
  // OK encodes only after every range check passes; without valid fields a message would be
  // recorded instead.
  ValidFields();
  dlg_->btnOK->click();
  // The streamed front() is evaluated only when the assertion fails, that is, when the list is not
  // empty.
  ASSERT_TRUE(messages_.empty()) << messages_.front().toStdString();
  ASSERT_FALSE(dlg_->isVisible());
  const BrioConfigImage& c = dlg_->EditedImages().Config;
  // 0x09 and 0xA0 form the word 0xA009. Masked with 0xA01F it is unchanged, so OK wrote back every
  // code as read.
  EXPECT_EQ(c.WordAt(82) & 0xA01F, 0xA009);
  EXPECT_EQ(c.Data[38] & 0x87, 0x05);
  EXPECT_EQ(c.Data[78] & 0x07, 0x06);
  EXPECT_EQ(c.Data[41], 0x25);  // the high nibble 2 as always

  // A fresh dialog holding only the unknown LED code.
  Open({false, false, 0x8018}, false, {}, [](TBrioSetupImages& images) { images.Config.Data[78] = 0x06; });
  dlg_->cbBlueLEDMode->setCurrentIndex(3);  // self diagnostic
  dlg_->eAvgExit(dlg_->cbBlueLEDMode);
  // Choosing item 3 stores code 4 in the low three bits, replacing the 6.
  EXPECT_EQ(dlg_->EditedImages().Config.Data[78] & 0x07, 0x04);
}

TEST_F(Briov2DeviceSetupDlgTest, TheChangeTimerClosesTheBurstChain) {
  Open();
  // Fills the eight lists with items 1..8, then empties the third.
  for (int n = 0; n < 8; ++n) dlg_->cbBurst[n]->setCurrentIndex(n + 1);
  dlg_->cbBurst[2]->setCurrentIndex(0);
  // Change(0) starts the change timer. Its tick empties every list after the first empty one,
  // giving 1,2,0,0,0,0,0,0.
  dlg_->ChangeTimer->Change(0);
  ASSERT_TRUE(WaitForEvents([&] { return dlg_->cbBurst[7]->currentIndex() == 0; }));
  const std::array<int, 8> expected = {1, 2, 0, 0, 0, 0, 0, 0};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(dlg_->cbBurst[n]->currentIndex(), expected[n]) << n;
  // An empty first list is set back to item 1 by the tick, so the chain never starts empty.
  dlg_->cbBurst[0]->setCurrentIndex(0);
  dlg_->ChangeTimer->Change(0);
  EXPECT_TRUE(WaitForEvents([&] { return dlg_->cbBurst[0]->currentIndex() == 1; }));
}

TEST_F(Briov2DeviceSetupDlgTest, OkWithABadFieldShowsItsMessageBringsItsPageAndStaysOpen) {
  Open();
  ValidFields();
  // The emissivity field takes input unless the IN pin gives the emissivity.
  dlg_->cbInMode->setCurrentIndex(R::kInCommunication);
  dlg_->eAvgExit(dlg_->cbInMode);
  ASSERT_TRUE(dlg_->eEmiss->isEnabled());
  // 1.1001 lies just above the 1.1 top of the range.
  Edit("eEmiss")->setText(QStringLiteral("1.1001"));
  // Another page is made current, so the test can see OK bring the General page forward.
  dlg_->pControl->setCurrentIndex(TBriov2DeviceSetupDLg::kPageCalibration);
  dlg_->btnOK->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QStringLiteral("Error value : Emissivity"));
  EXPECT_EQ(dlg_->pControl->currentIndex(), TBriov2DeviceSetupDLg::kPageGeneral);
  // The field keeps what was typed, to be mended.
  EXPECT_EQ(dlg_->eEmiss->text(), QStringLiteral("1.1001"));
  // Focus moves to the failing field through the event loop, hence the wait.
  EXPECT_TRUE(WaitForEvents([&] { return dlg_->eEmiss->hasFocus(); }));
  EXPECT_TRUE(dlg_->isVisible());
  EXPECT_NE(dlg_->result(), QDialog::Accepted);
}

TEST_F(Briov2DeviceSetupDlgTest, ABadFieldInAHiddenGroupStillBringsItsPageAndTheDialogStaysOpen) {
  Open();
  ValidFields();
  // The IN alarm group shows only for the alarm output; its level is checked all the same.
  dlg_->cbInMode->setCurrentIndex(R::kInCommunication);
  dlg_->eAvgExit(dlg_->cbInMode);
  // isVisibleTo the Input page checks the group's own flag, whether or not the page is shown.
  ASSERT_FALSE(dlg_->gbIn_AlarmSettings->isVisibleTo(dlg_->Input));
  // Not a number at all, so the check fails on conversion rather than range.
  Edit("eInAlarmTempTarget")->setText(QStringLiteral("abc"));
  dlg_->pControl->setCurrentIndex(TBriov2DeviceSetupDLg::kPageHold);
  dlg_->btnOK->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QStringLiteral("Error value : input alarm value"));
  EXPECT_EQ(dlg_->pControl->currentIndex(), TBriov2DeviceSetupDLg::kPageInput);
  EXPECT_EQ(dlg_->eInAlarmTempTarget->text(), QStringLiteral("abc"));
  // Lets deferred work run, so a late close would still be caught.
  Settle();
  EXPECT_TRUE(dlg_->isVisible());
  EXPECT_NE(dlg_->result(), QDialog::Accepted);
  // Mended, OK closes.
  Edit("eInAlarmTempTarget")->setText(QStringLiteral("50.0"));
  // Mended, the second OK closes without adding a message.
  dlg_->btnOK->click();
  EXPECT_EQ(dlg_->result(), QDialog::Accepted);
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(Briov2DeviceSetupDlgTest, EditsTheImagesHaveNotTakenSurviveTheDecodeOfAPageChange) {
  Open();
  ValidFields();
  // One exit encodes the valid fields. Word 2 holds the transmission ×1000: 1.000 gives 1000.
  dlg_->eAvgExit(dlg_->cbInMode);
  ASSERT_EQ(dlg_->EditedImages().Config.WordAt(2), 1000);
  // A good transmission waits for the checks, which the emissivity fails.
  Edit("eTrans")->setText(QStringLiteral("0.800"));
  Edit("eEmiss")->setText(QStringLiteral("7"));
  // The page change decodes; typed texts the images have not taken must survive it.
  dlg_->pControl->setCurrentIndex(TBriov2DeviceSetupDLg::kPageHold);
  EXPECT_EQ(Edit("eTrans")->text(), QStringLiteral("0.800"));
  EXPECT_EQ(Edit("eEmiss")->text(), QStringLiteral("7"));
  EXPECT_EQ(dlg_->EditedImages().Config.WordAt(2), 1000);
  EXPECT_TRUE(messages_.empty());
  // Mended, both reach the images.
  Edit("eEmiss")->setText(QStringLiteral("0.900"));
  dlg_->btnOK->click();
  EXPECT_EQ(dlg_->result(), QDialog::Accepted);
  // Both reach the images after OK: 0.900 gives 900 and 0.800 gives 800.
  EXPECT_EQ(dlg_->EditedImages().Config.WordAt(0), 900);
  EXPECT_EQ(dlg_->EditedImages().Config.WordAt(2), 800);
}

TEST_F(Briov2DeviceSetupDlgTest, LeavingAFieldEncodesSilently) {
  Open();
  ValidFields();
  Edit("eEmiss")->setText(QStringLiteral("7"));
  // Leaving a bad field records no message; only OK reports.
  dlg_->eAvgExit(Edit("eEmiss"));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Briov2DeviceSetupDlgTest, SlopeCaptionFollowsWholeNumbersAndKeepsItsTextForAZeroSpan) {
  Open();
  // 0..100 °C over 0..1000 mV gives (1000-0)/(100-0) = 10.0 mV/°C.
  dlg_->eTmin->setText(QStringLiteral("0"));
  dlg_->eTmax->setText(QStringLiteral("100"));
  dlg_->eMVmin->setText(QStringLiteral("0"));
  dlg_->eMVmax->setText(QStringLiteral("1000"));
  const QString tenPerDegree = QStringLiteral("Slope :     10.0 mV/\u00B0C");
  EXPECT_EQ(dlg_->pmVslope->Caption(), tenPerDegree);
  // "0" gives a zero span, "100.5" is no whole number, and "abc" no number. In each case the
  // caption keeps its last text.
  for (const char* tmax : {"0", "100.5", "abc"}) {
    dlg_->eTmax->setText(QString::fromLatin1(tmax));
    EXPECT_EQ(dlg_->pmVslope->Caption(), tenPerDegree) << tmax;
  }
}

TEST_F(Briov2DeviceSetupDlgTest, SlopeDialogGetsCelsiusAndItsEqualTemperaturesKeepTheCaption) {
  Open({}, true);
  dlg_->eTmin->setText(QStringLiteral("32"));
  dlg_->eTmax->setText(QStringLiteral("212"));
  dlg_->eMVmin->setText(QStringLiteral("0"));
  // 32..212 °F spans 180 °F, and 1800 mV/180 gives 10.0 mV/°F.
  dlg_->eMVmax->setText(QStringLiteral("1800"));
  const QString caption = dlg_->pmVslope->Caption();
  EXPECT_EQ(caption, QStringLiteral("Slope :     10.0 mV/\u00B0F"));
  TBriov2DeviceSetupDLg::TSlopeHandOver seen;
  // The hook receives the hand-over and writes back a zero span, 50..50 °C, with new outputs and
  // raster.
  dlg_->AdjustOutputSlope = [&seen](TBriov2DeviceSetupDLg::TSlopeHandOver& v) {
    seen = v;
    v.LoTemp = 50.0f;
    v.HiTemp = 50.0f;  // a zero span
    v.LoOutput = 100;
    v.HiOutput = 200;
    v.TempRaster = 20;
    return true;
  };
  dlg_->btnAdjustOutputSlope->click();
  // 32 and 212 °F reach the hook as 0 and 100 °C. The output stays 1800 mV, and TempMax is the
  // 1000 °C range top.
  EXPECT_FLOAT_EQ(seen.LoTemp, 0.0f);
  EXPECT_FLOAT_EQ(seen.HiTemp, 100.0f);
  EXPECT_EQ(seen.HiOutput, 1800);
  EXPECT_TRUE(seen.Fahrenheit);
  EXPECT_FLOAT_EQ(seen.TempMax, 1000.0f);
  // The returned 50 °C shows as 122.0 °F (50·1.8+32).
  EXPECT_EQ(dlg_->eTmin->text(), QStringLiteral("122.0"));
  EXPECT_EQ(dlg_->eMVmax->text(), QStringLiteral("200"));
  EXPECT_EQ(dlg_->SlopeRasters().T, 20);
  // Equal temperatures give no slope; the caption keeps its old text rather than show inf or nan.
  EXPECT_EQ(dlg_->pmVslope->Caption(), caption);
  EXPECT_FALSE(dlg_->pmVslope->Caption().contains(QStringLiteral("inf")));
  EXPECT_FALSE(dlg_->pmVslope->Caption().contains(QStringLiteral("nan")));
}

// The button opens the dialog's own output-slope dialog on the two points
// as the fields hold them; OK brings its points, rasters and colour back,
// Cancel nothing.
TEST_F(Briov2DeviceSetupDlgTest, TheSlopeButtonShowsTheOutputSlopeDialogOnTheFields) {
  Open({}, false);
  dlg_->eTmin->setText(QStringLiteral("100.0"));
  dlg_->eTmax->setText(QStringLiteral("500.0"));
  dlg_->eMVmin->setText(QStringLiteral("1000"));
  dlg_->eMVmax->setText(QStringLiteral("9000"));
  // The dialog's own slope dialog, reused for both rounds.
  TAdjustSlopeDlgBriov2* slope = dlg_->AdjustSlopeDlgBriov2;
  ASSERT_NE(slope, nullptr);
  const int rasterBefore = dlg_->SlopeRasters().T;
  // The raster must differ from 5, so the OK round shows that it was taken.
  ASSERT_NE(rasterBefore, 5);
  for (const bool ok : {false, true}) {
    double shownLo = 0.0, shownHiOutput = 0.0;
    // The single shot fires once the modal dialog's event loop runs. It reads the points shown,
    // changes raster and colour, then closes the dialog.
    QTimer::singleShot(0, slope, [&] {
      shownLo = slope->seLoRangeTemp->Value();
      // 9000 mV is shown as 9.0.
      shownHiOutput = slope->seHiRangeAnalogy->Value();
      slope->TempRaster = 5;
      slope->DiagramColor = 0x0000FF;
      if (ok)
        slope->accept();
      else
        slope->reject();
    });
    dlg_->btnAdjustOutputSlope->click();
    EXPECT_DOUBLE_EQ(shownLo, 100.0) << ok;
    EXPECT_DOUBLE_EQ(shownHiOutput, 9.0) << ok;
    // The fields stay as typed in both rounds, because the slope dialog's points were left
    // unchanged.
    EXPECT_EQ(dlg_->eTmin->text(), QStringLiteral("100.0"));
    EXPECT_EQ(dlg_->eMVmax->text(), QStringLiteral("9000"));
    // OK takes the raster of 5; Cancel keeps the one before.
    EXPECT_EQ(dlg_->SlopeRasters().T, ok ? 5 : rasterBefore) << ok;
  }
  // (9000-1000)/(500-100) = 8000/400 = 20.0 mV/°C.
  EXPECT_EQ(dlg_->pmVslope->Caption(), QStringLiteral("Slope :     20.0 mV/\u00B0C"));
}

TEST_F(Briov2DeviceSetupDlgTest, UnitLabelsShowTheDisplayUnitButTheUnconvertedValuesStayCelsius) {
  Open({}, true);
  for (int slot = 1; slot <= R::kUnitSlots; ++slot) {
    QLabel* label = dlg_->UnitLabel(slot);
    // Slot 9 has no label.
    if (slot == 9) {
      EXPECT_EQ(label, nullptr);
      continue;
    }
    ASSERT_NE(label, nullptr) << slot;
    // Slots 21 to 31 stay in °C while the others show °F.
    const bool celsius = slot >= 21 && slot <= 31;
    EXPECT_EQ(label->text(), celsius ? QStringLiteral(" [\u00B0C]:") : QStringLiteral(" [\u00B0F]:")) << slot;
  }
  // A unit label stands behind its caption.
  QLabel* caption = dlg_->UnitCaption(1);
  // The label's left edge sits at the caption's right edge, on the same top.
  EXPECT_EQ(dlg_->UnitLabel(1)->x(), caption->x() + caption->width());
  EXPECT_EQ(dlg_->UnitLabel(1)->y(), caption->y());
}

TEST_F(Briov2DeviceSetupDlgTest, HintsCarryTheRangeInTheDisplayUnit) {
  Open({}, true);
  // mV output, so the range fields are in use.
  SetOutMode(R::kOutMillivolt);
  // -30..1000 °C shows as -22.0..1832.0 °F.
  EXPECT_EQ(dlg_->eTmin->toolTip(), QStringLiteral("   -22.0 ..   1832.0\u00B0F"));
  // -4.0 °F is -20 °C; the top is again 1832.0.
  EXPECT_EQ(dlg_->eFixAmb->toolTip(), QStringLiteral("-4.0..1832.0\u00B0F"));
  // 1800.0 is 1000×1.8 with no 32 added, shown in K.
  EXPECT_EQ(Edit("eAimingHysterese")->toolTip(), QStringLiteral("0.0..1800.0K"));
  // The head alarm hint stays in °C whatever the display unit.
  EXPECT_EQ(dlg_->eInAlarmTempHead->toolTip(), QStringLiteral("-40 ... 500\u00B0C"));
  struct Case {
    int inMode;
    bool table;
    const char* hint;
  };
  // Field in use with its range; value from the IN/OUT pin; value from the material table.
  const Case cases[] = {{R::kInCommunication, false, "0.1 .. 1.1"},
                        {R::kInExtEmissivity, false, "Es wird der Wert vom IN/OUT Pin benutzt"},
                        {R::kInCommunication, true, "Es wird der Wert aus der Material-Tabelle benutzt"}};
  for (const Case& c : cases) {
    dlg_->cbMaterialTable->setChecked(c.table);
    dlg_->cbInMode->setCurrentIndex(c.inMode);
    dlg_->eAvgExit(dlg_->cbInMode);
    EXPECT_EQ(dlg_->eEmiss->toolTip(), QString::fromUtf8(c.hint));
    EXPECT_EQ(dlg_->Control<QLabel>(QStringLiteral("lblEmiss"))->toolTip(), QString::fromUtf8(c.hint));
    // The field is enabled only when neither the pin nor the table gives the emissivity.
    EXPECT_EQ(dlg_->eEmiss->isEnabled(), c.inMode != R::kInExtEmissivity && !c.table);
  }
}

TEST_F(Briov2DeviceSetupDlgTest, AlarmRowsFollowTheirSource) {
  Open();
  dlg_->cbOutMode->setCurrentIndex(R::kOutAlarm);
  dlg_->eAvgExit(dlg_->cbOutMode);
  // The OUT page must be current for isVisible.
  dlg_->pControl->setCurrentIndex(TBriov2DeviceSetupDLg::kPageOutput);
  // Source item 2 shows only the head row; item 1 shows the target row and the AL3 difference
  // mode.
  dlg_->cbOutAlarmSource->setCurrentIndex(2);
  dlg_->cbOutAlarmSourceChange();
  EXPECT_TRUE(dlg_->eOutAlarmTempHead->isVisible());
  EXPECT_FALSE(dlg_->eOutAlarmTempTarget->isVisible());
  EXPECT_FALSE(dlg_->cbAL3DiffMode->isVisible());
  dlg_->cbOutAlarmSource->setCurrentIndex(1);
  dlg_->cbOutAlarmSourceChange();
  EXPECT_FALSE(dlg_->eOutAlarmTempHead->isVisible());
  EXPECT_TRUE(dlg_->eOutAlarmTempTarget->isVisible());
  EXPECT_TRUE(dlg_->cbAL3DiffMode->isVisible());
}

TEST_F(Briov2DeviceSetupDlgTest, OnlineMaintenanceTakesTheOutAlarmTargetRow) {
  Open();
  dlg_->cbOutMode->setCurrentIndex(R::kOutOnlineMaintenance);
  dlg_->eAvgExit(dlg_->cbOutMode);
  // Online maintenance reparents the target row into its own group at y 16, together with the
  // green-port hint.
  EXPECT_EQ(dlg_->eOutAlarmTempTarget->parentWidget(), dlg_->gbOnlineMaintenance);
  EXPECT_EQ(dlg_->eOutAlarmTempTarget->y(), 16);
  EXPECT_EQ(dlg_->memHintGreenPortAlarm->parentWidget(), dlg_->gbOnlineMaintenance);
  dlg_->cbOutMode->setCurrentIndex(R::kOutAlarm);
  dlg_->eAvgExit(dlg_->cbOutMode);
  // The alarm mode moves the row back to y 76 in the alarm group.
  EXPECT_EQ(dlg_->eOutAlarmTempTarget->parentWidget(), dlg_->gbOut_AlarmSettings);
  EXPECT_EQ(dlg_->eOutAlarmTempTarget->y(), 76);
  dlg_->pControl->setCurrentIndex(TBriov2DeviceSetupDLg::kPageOutput);
  EXPECT_TRUE(dlg_->eOutAlarmTempTarget->isVisible());
}

TEST_F(Briov2DeviceSetupDlgTest, LedModeShowsItsGroupAndTheSelfDiagnosticPreviewStopsOnClose) {
  Open();
  struct Case {
    int mode;
    QGroupBox* shown;
  };
  // Each LED mode shows exactly its own group.
  const Case cases[] = {{R::kLedAlarm, dlg_->gbBlueLEDAlarm},
                        {R::kLedAiming, dlg_->gbAimingSettings},
                        {R::kLedSelfDiagnostic, dlg_->gbSelfdiagnosticInfo},
                        {R::kLedPercent, dlg_->gbLED_PercentInfo}};
  for (const Case& c : cases) {
    dlg_->cbBlueLEDMode->setCurrentIndex(c.mode);
    dlg_->eAvgExit(dlg_->cbBlueLEDMode);
    for (QGroupBox* g :
         {dlg_->gbBlueLEDAlarm, dlg_->gbAimingSettings, dlg_->gbSelfdiagnosticInfo, dlg_->gbLED_PercentInfo})
      EXPECT_EQ(g->isVisibleTo(dlg_->statusLED), g == c.shown) << c.mode;
    // The example group shows only in percent mode; the LED timer runs only for self diagnostic.
    EXPECT_EQ(dlg_->gbLEDTempCodeAnzBsp->isVisibleTo(dlg_->statusLED), c.mode == R::kLedPercent);
    EXPECT_EQ(dlg_->tiLEDtimer->isActive(), c.mode == R::kLedSelfDiagnostic);
  }
  dlg_->cbBlueLEDMode->setCurrentIndex(R::kLedSelfDiagnostic);
  dlg_->eAvgExit(dlg_->cbBlueLEDMode);
  ASSERT_TRUE(dlg_->tiLEDtimer->isActive());
  // Cancel stops a running timer as well.
  dlg_->btnCancel->click();
  EXPECT_EQ(dlg_->result(), QDialog::Rejected);
  EXPECT_FALSE(dlg_->tiLEDtimer->isActive());
}

TEST_F(Briov2DeviceSetupDlgTest, IndicationAtAlarmPutsThePercentGroupIntoTheInAlarmGroup) {
  Open();
  // mV output frees the IN pin.
  SetOutMode(R::kOutMillivolt);
  dlg_->cbInMode->setCurrentIndex(R::kInAlarm);
  dlg_->cbIndicationAtAlarm->setChecked(true);
  dlg_->eAvgExit(dlg_->cbIndicationAtAlarm);
  // The percent group is reparented into the IN alarm group, just below the check box.
  EXPECT_EQ(dlg_->gbMVinPercentInfo->parentWidget(), dlg_->gbIn_AlarmSettings);
  EXPECT_EQ(dlg_->gbMVinPercentInfo->pos(),
            QPoint(dlg_->cbIndicationAtAlarm->x(),
                   dlg_->cbIndicationAtAlarm->y() + dlg_->cbIndicationAtAlarm->height()));
  EXPECT_TRUE(dlg_->gbMVinPercentInfo->isVisibleTo(dlg_->Input));
  dlg_->cbIndicationAtAlarm->setChecked(false);
  dlg_->eAvgExit(dlg_->cbIndicationAtAlarm);
  EXPECT_FALSE(dlg_->gbMVinPercentInfo->isVisibleTo(dlg_->Input));
  // Another IN mode puts it back onto the page, where "send percent" shows it.
  dlg_->cbInMode->setCurrentIndex(R::kInPercent);
  dlg_->eAvgExit(dlg_->cbInMode);
  EXPECT_EQ(dlg_->gbMVinPercentInfo->parentWidget(), dlg_->Input);
  EXPECT_EQ(dlg_->gbMVinPercentInfo->pos(), dlg_->gbIn_AlarmSettings->pos());
  EXPECT_TRUE(dlg_->gbMVinPercentInfo->isVisibleTo(dlg_->Input));
  EXPECT_FALSE(dlg_->gbIn_AlarmSettings->isVisibleTo(dlg_->Input));
}

TEST_F(Briov2DeviceSetupDlgTest, PinBoxesMoveOntoThePageShown) {
  Open();
  // Each page change reparents both pin boxes onto the page shown.
  for (int page : {TBriov2DeviceSetupDLg::kPageInput, TBriov2DeviceSetupDLg::kPageMaterialTable}) {
    dlg_->pControl->setCurrentIndex(page);
    EXPECT_EQ(dlg_->gbINPinConfig->parentWidget(), dlg_->pControl->widget(page));
    EXPECT_EQ(dlg_->gbOUTPinConfig->parentWidget(), dlg_->pControl->widget(page));
    EXPECT_TRUE(dlg_->gbINPinConfig->isVisible());
  }
}

TEST_F(Briov2DeviceSetupDlgTest, FactoryDefaultsAskTheirQuestionAndNoChangesNothing) {
  Open();
  answer_ = false;
  dlg_->eTrans->setText(QStringLiteral("0.500"));
  // The click records the first question and the direct handler call the second; with both denied,
  // the field keeps 0.500.
  dlg_->btnDefault->click();
  dlg_->btnDefaultClick();
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[0], QStringLiteral("Are you sure ?"));
  EXPECT_EQ(questions_[1], QStringLiteral("Brio settings are wrong ! Set to factory default ?"));
  EXPECT_EQ(dlg_->eTrans->text(), QStringLiteral("0.500"));
  answer_ = true;
  dlg_->btnDefault->click();
  // After yes, the defaults fill the mV bounds 0 and 10000, and the dialog is no longer busy.
  EXPECT_EQ(dlg_->eAmbFsmVmin->text(), QStringLiteral("0"));
  EXPECT_EQ(dlg_->eAmbFsmVmax->text(), QStringLiteral("10000"));
  EXPECT_FALSE(dlg_->Busy());
}

TEST_F(Briov2DeviceSetupDlgTest, FactoryDefaultsStoreEveryDefaultEvenOneThatReadsLikeTheValueShown) {
  Open();
  TBrioSetupImages images = dlg_->Images();
  // Little-endian word 0x8002 = 32770, shown as 1.000 just like the default 32768.
  images.Config.Data[24] = 0x02;  // gain word 32770 shows "1.000", the default's text
  images.Config.Data[25] = 0x80;
  dlg_->SetImages(images, TBrioSetupContext{});
  dlg_->ParamsToControls();
  ASSERT_EQ(Edit("eGain")->text(), QStringLiteral("1.000"));
  answer_ = true;
  dlg_->btnDefault->click();
  // The default is stored even though its text equals what was shown.
  EXPECT_EQ(dlg_->EditedImages().Config.WordAt(24), 32768);
  // A field left afterwards keeps the defaults.
  dlg_->eAvgExit(Edit("eTrans"));
  EXPECT_EQ(dlg_->EditedImages().Config.WordAt(24), 32768);
}

// On a device measuring 0..600 °C the default object fail-safe maximum
// (1000 °C) and external ambient at 0 V (-20 °C) fail their checks: the
// defaults are taken without a message, the fields that wait for every
// check keep what the device holds, and OK names the first failing field,
// brings its page to the front and stays open until both are mended.
TEST_F(Briov2DeviceSetupDlgTest, DefaultsOutsideANarrowRangeAreTakenSilentlyAndOkReportsThem) {
  Open({}, false, {}, [](TBrioSetupImages& images) {
    images.DriverRangeLow = 0.0f;
    images.DriverRangeHigh = 600.0f;
    // 0x0320 = 800, shown as emissivity 0.800.
    images.Config.Data[0] = 0x20;  // emissivity 0.800
    images.Config.Data[1] = 0x03;
  });
  ASSERT_EQ(dlg_->eEmiss->text(), QStringLiteral("0.800"));
  answer_ = true;
  dlg_->btnDefault->click();
  // front() is streamed only when the check fails.
  EXPECT_TRUE(messages_.empty()) << messages_.front().toStdString();
  EXPECT_EQ(dlg_->eEmiss->text(), QStringLiteral("0.950"));
  EXPECT_EQ(Edit("eTargetFsTmax")->text(), QStringLiteral("1000.0"));
  // The emissivity default waits for every check, so word 0 keeps 800 for now.
  EXPECT_EQ(dlg_->EditedImages().Config.WordAt(0), 800);    // waits for every check
  EXPECT_EQ(dlg_->EditedImages().Config.WordAt(60), 4500);  // eTmax 350 °C, stored always

  dlg_->pControl->setCurrentIndex(TBriov2DeviceSetupDLg::kPageGeneral);
  // The first failing field is the object fail-safe maximum, 1000 above the 600 top.
  dlg_->btnOK->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QStringLiteral("Error value : failsafe Objecttemp. max."));
  EXPECT_TRUE(dlg_->isVisible());
  // The page holding that field is brought to the front.
  EXPECT_TRUE(dlg_->pControl->currentWidget()->isAncestorOf(Edit("eTargetFsTmax")));
  EXPECT_EQ(dlg_->EditedImages().Config.WordAt(0), 800);

  // The next default outside the range: the external ambient at 0 V (-20 °C).
  Edit("eTargetFsTmax")->setText(QStringLiteral("600.0"));
  dlg_->btnOK->click();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[1], QStringLiteral("Error value : mV in , ext. ambient Tmin"));
  EXPECT_TRUE(dlg_->isVisible());
  Edit("eAmbientAt0V")->setText(QStringLiteral("0.0"));
  dlg_->btnOK->click();
  EXPECT_EQ(messages_.size(), 2u);
  EXPECT_FALSE(dlg_->isVisible());
  // All mended, the default emissivity 0.950 reaches word 0 as 950.
  EXPECT_EQ(dlg_->EditedImages().Config.WordAt(0), 950);
  EXPECT_EQ(dlg_->EditedImages().Config.WordAt(72), 7000);
}

TEST_F(Briov2DeviceSetupDlgTest, FactoryDefaultButtonHiddenOnTheSecondLayoutDevice) {
  Caps caps;
  caps.IsDuna2W2Mv2 = true;
  Open(caps);
  EXPECT_FALSE(dlg_->btnDefault->isVisible());
}

TEST_F(Briov2DeviceSetupDlgTest, VoltageForServiceHintFollowsTheSpinEdit) {
  Open();
  // The hint repeats the spin edit's 12 V.
  dlg_->dseVoltageForService->SetValue(12.0);
  EXPECT_EQ(dlg_->lblVoltageForServiceHint->text(),
            QStringLiteral("At Vcc=12V the unit works in analog mode."));
}

TEST_F(Briov2DeviceSetupDlgTest, EveryPageShowsItsTextsWhole) {
  // Every option is on: input off, TCK table, wide mask, Fahrenheit and the Kali tab, so all eight
  // pages are checked.
  Open({true, true, 0x8018}, true, {QStringLiteral("/SRVC")});
  const auto check = [this](const char* state) {
    for (int page = 0; page < dlg_->pControl->count(); ++page) {
      dlg_->pControl->setCurrentIndex(page);
      // With TS_GRAB set, each page is saved as a picture named by state and page into that
      // directory.
      if (qEnvironmentVariableIsSet("TS_GRAB"))
        dlg_->grab().save(qEnvironmentVariable("TS_GRAB") +
                          QStringLiteral("/%1_%2.png").arg(QString::fromLatin1(state)).arg(page));
      // The tab bar scrolls its tabs (it has one row), and the post
      // processing group shows only the rows of its hold mode by its height:
      // neither is a text cut short.
      QStringList clipped;
      // ClippedTexts lists the texts that do not fit; tab-bar lines and lines ending "> 0 px" are
      // dropped.
      for (const QString& line : test_support::ClippedTexts(dlg_.get()))
        if (!line.startsWith(QStringLiteral("qt_tabwidget_tabbar")) &&
            !line.endsWith(QStringLiteral("> 0 px")))
          clipped << line;
      EXPECT_TRUE(clipped.isEmpty()) << state << ", page " << page << ":\n"
                                     << clipped.join(QLatin1Char('\n')).toStdString();
    }
  };
  check("first decode");
  // Four sets that use each listed mode of each list once.
  const struct {
    int in, out, led;
  } modes[] = {{R::kInAlarm, R::kOutAlarm, R::kLedAlarm},
               {R::kInExtAmbient, R::kOutOnlineMaintenance, R::kLedAiming},
               {R::kInPercent, R::kOutBurst, R::kLedSelfDiagnostic},
               {R::kInExtEmissivity, R::kOutMillivolt, R::kLedPercent}};
  int set = 0;
  for (const auto& m : modes) {
    const std::string state = "modes " + std::to_string(set++);
    dlg_->cbInMode->setCurrentIndex(m.in);
    dlg_->cbOutMode->setCurrentIndex(m.out);
    dlg_->cbBlueLEDMode->setCurrentIndex(m.led);
    dlg_->cbFailsafe->setChecked(true);
    // Fail-safe and table ticked, so their rows are shown too.
    dlg_->cbMaterialTable->setChecked(true);
    // One exit applies all three lists; Settle then lets the change timer tick before the check.
    dlg_->eAvgExit(dlg_->cbInMode);
    Settle();
    check(state.c_str());
  }
}

// ---- Configuration file -----------------------------------------------------

// A value of `control` other than `fresh` that the control can hold.
SetupValue OtherValue(QWidget* control, const SetupValue& fresh) {
  // Starts as a copy, so the fields of the other kinds stay as they were.
  SetupValue v = fresh;
  switch (fresh.Kind) {
    case SetupValueKind::Mark:
      v.Mark = !fresh.Mark;
      break;
    case SetupValueKind::ListIndex: {
      int count = 0;
      if (auto* combo = qobject_cast<QComboBox*>(control)) count = combo->count();
      if (auto* radio = qobject_cast<RadioGroup*>(control)) count = static_cast<int>(radio->Items().size());
      // The next item, wrapping: item 4 of 5 gives 0.
      v.Index = (fresh.Index + 1) % count;
      // The communication output would take the IN pin.
      if (control->objectName() == QLatin1String("cbOutMode") && v.Index == R::kOutCommunication)
        v.Index = R::kOutBurst;
      break;
    }
    case SetupValueKind::Spin: {
      auto* spin = qobject_cast<TDSpinEdit*>(control);
      // Equal minimum and maximum are read as no limit, so the value steps up without a cap.
      const bool limited = spin->MinValue() != spin->MaxValue();
      v.Spin = fresh.Spin + 1.0;
      // Above the maximum it steps down instead.
      if (limited && v.Spin > spin->MaxValue()) v.Spin = fresh.Spin - 1.0;
      break;
    }
    case SetupValueKind::Text:
      // Alternates between the two texts, so the result always differs from the fresh one.
      v.Text = fresh.Text == QLatin1String("12.5") ? QStringLiteral("13.5") : QStringLiteral("12.5");
      break;
  }
  return v;
}

TEST_F(Briov2DeviceSetupDlgTest, SaveThenLoadIntoAFreshDialogRestoresEveryControl) {
  // The directory and the file are removed when the test ends.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Briov2_1.cfg"));
  Open();
  // The values of a new dialog, which each changed value must differ from.
  const SetupValues fresh = dlg_->Binder().Read();
  SetupValues changed;
  // Every control the file lists must be bound and gets a value other than its fresh one.
  for (const Briov2ConfigFile::ControlName& c : Briov2ConfigFile::Controls()) {
    const QString name = QString::fromLatin1(c.Name);
    ASSERT_TRUE(dlg_->Binder().Has(name)) << c.Name;
    changed.Set(name, OtherValue(dlg_->Binder().Control(name), *fresh.Get(name)));
  }
  dlg_->Binder().Load(changed);
  // The range is set after the load, so the saved file carries -20..900, which is checked after
  // loading.
  dlg_->SetRange(-20.0f, 900.0f);
  // Read back after Load, so saved holds the values exactly as the controls took them.
  const SetupValues saved = dlg_->Binder().Read();
  // The save prompt returns this path.
  fileAnswer_ = file;
  dlg_->btnSave->click();
  ASSERT_TRUE(QFile::exists(file));

  // A fresh dialog: each control must differ from saved first, or the round trip would prove
  // nothing for it.
  Open();
  for (const Briov2ConfigFile::ControlName& c : Briov2ConfigFile::Controls()) {
    const QString name = QString::fromLatin1(c.Name);
    EXPECT_FALSE(BrioFieldCodec::SameValue(dlg_->Binder().Read(), saved, name)) << c.Name << " unchanged";
  }
  // The load prompt returns the same path.
  dlg_->btnLoad->click();
  EXPECT_TRUE(messages_.empty());
  const SetupValues loaded = dlg_->Binder().Read();
  for (const Briov2ConfigFile::ControlName& c : Briov2ConfigFile::Controls())
    EXPECT_TRUE(BrioFieldCodec::SameValue(loaded, saved, QString::fromLatin1(c.Name))) << c.Name;
  EXPECT_FLOAT_EQ(dlg_->RangeLow(), -20.0f);
  EXPECT_FLOAT_EQ(dlg_->RangeHigh(), 900.0f);
}

TEST_F(Briov2DeviceSetupDlgTest, TheFileDialogsProposeTheSerialNumberAndThePattern) {
  Open({}, false, {}, [](TBrioSetupImages& images) {
    // Bytes 2..4 are 01 02 03, read as 0x010203 = 66051, the number in the proposed name.
    images.Calibration.Data[2] = 0x01;
    images.Calibration.Data[3] = 0x02;
    images.Calibration.Data[4] = 0x03;
  });
  dlg_->btnSave->click();  // cancelled: nothing is written
  dlg_->btnLoad->click();
  ASSERT_EQ(fileQuestions_.size(), 2u);
  EXPECT_EQ(fileQuestions_[0].Mode, TBrioFileQuestion::TMode::Save);
  // The save proposes the name and selects the Briov2 pattern, with "All" as the first filter.
  EXPECT_EQ(fileQuestions_[0].FileName, QStringLiteral("Briov2_66051.cfg"));
  EXPECT_EQ(fileQuestions_[0].SelectedNameFilter, QStringLiteral("Briov2 Configuration (Briov2_*.cfg)"));
  EXPECT_EQ(fileQuestions_[0].NameFilters.first(), QStringLiteral("All (*.*)"));
  EXPECT_EQ(fileQuestions_[1].Mode, TBrioFileQuestion::TMode::Open);
  // The open offers the pattern itself as the name.
  EXPECT_EQ(fileQuestions_[1].FileName, QStringLiteral("Briov2_*.cfg"));
  EXPECT_EQ(fileQuestions_[1].SelectedNameFilter, QStringLiteral("BrioV2 Configuration (Briov2_*.cfg)"));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Briov2DeviceSetupDlgTest, TheModelLineBriov2IsAcceptedAndBrioRefused) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("model.cfg"));
  Open();
  // 0.500 is stored as 500 in word 2.
  dlg_->eTrans->setText(QStringLiteral("0.500"));
  ASSERT_TRUE(dlg_->SaveConfig(file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  f.close();
  // The file is written with CRLF line ends and the model line Briov2/Sela.
  ASSERT_TRUE(bytes.contains("\r\n_Device_Model=Briov2/Sela\r\n"));
  struct Case {
    const char* model;
    bool loaded;
  };
  for (const Case& c : {Case{"_Device_Model=Briov2", true}, Case{"_Device_Model=Brio", false}}) {
    QByteArray edited = bytes;
    // Only the model line changes: the bare "Briov2" is accepted, while "Brio" is refused.
    edited.replace("_Device_Model=Briov2/Sela", c.model);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(edited);
    f.close();
    Open();
    // Drops the messages from opening, so only the load's messages count.
    messages_.clear();
    EXPECT_EQ(dlg_->LoadConfig(file), c.loaded) << c.model;
    // A refused load leaves the field as decoded from the zero images.
    EXPECT_EQ(dlg_->eTrans->text(), c.loaded ? QStringLiteral("0.500") : QStringLiteral("0.000")) << c.model;
    if (c.loaded) {
      EXPECT_TRUE(messages_.empty());
      EXPECT_EQ(dlg_->EditedImages().Config.WordAt(2), 500);
    } else {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0], QStringLiteral("CONFIGURATION FILE NOT VALID !"));
    }
  }
}

TEST_F(Briov2DeviceSetupDlgTest, AFileWithTheCommunicationOutputEndsWithTheCommunicationInput) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("coupled.cfg"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file stores list indexes: OUT index 3 is communication output, and the coupling then
  // overrides the IN index.
  f.write(brio_test::ConfigFileText({"cbInMode=7", "cbOutMode=3", "[END]"}, "_Device_Model=Briov2"));
  f.close();
  Open();
  // Starts from mV output and analog ambient, so the IN list is enabled before the load.
  SetOutMode(R::kOutMillivolt);
  dlg_->cbInMode->setCurrentIndex(R::kInExtAmbient);
  dlg_->eAvgExit(dlg_->cbInMode);
  ASSERT_TRUE(dlg_->cbInMode->isEnabled());
  ASSERT_TRUE(dlg_->LoadConfig(file));
  EXPECT_EQ(dlg_->cbOutMode->currentIndex(), R::kOutCommunication);
  EXPECT_EQ(dlg_->cbInMode->currentIndex(), R::kInCommunication);
  EXPECT_FALSE(dlg_->cbInMode->isEnabled());
  // The images took the loaded modes.
  EXPECT_EQ(dlg_->EditedImages().Config.WordAt(82) & 0x2007, 0x0000);
  EXPECT_EQ(dlg_->EditedImages().Config.WordAt(82) & 0x0018, 0x0000);
}

TEST_F(Briov2DeviceSetupDlgTest, AnUnreadableFileIsReported) {
  QTemporaryDir dir;
  Open();
  // A missing file gives the read error.
  EXPECT_FALSE(dlg_->LoadConfig(dir.filePath(QStringLiteral("missing.cfg"))));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QStringLiteral("ERROR WHILE READING CONFIGURATION FILE !"));
}

// ---- Factory-data page ----------------------------------------------------------

TEST_F(Briov2DeviceSetupDlgTest, FactoryDataShowsTheCalibrationValuesAndTheTckTableOnlyWhereTheDeviceHasIt) {
  for (bool tck : {false, true}) {
    Caps caps;
    caps.HasTCKTable = tck;
    Open(caps, false, {QStringLiteral("/SRVC")}, [](TBrioSetupImages& images) {
      // 0x3039 = 12345, the serial number in row 1.
      images.Calibration.Data[3] = 0x30;
      images.Calibration.Data[4] = 0x39;
      // FF FF is -1 as a signed 16-bit word.
      images.Calibration.Data[82] = 0xFF;  // allg. Offset -1
      images.Calibration.Data[83] = 0xFF;
      images.Extended.Data[78] = 7;  // TCK Tab 0
    });
    EXPECT_FALSE(dlg_->bDaten_uebernehmen->isEnabled());
    // Showing fills the grid and enables the take-back.
    dlg_->bDaten_Anzeigen->click();
    EXPECT_TRUE(dlg_->bDaten_uebernehmen->isEnabled());
    // The TCK table adds 30 rows, 87 against 57; extended byte 78 shows in row 56 only then.
    EXPECT_EQ(dlg_->sgKali->RowCount(), tck ? 87 : 57) << tck;
    EXPECT_EQ(dlg_->EingabeTCKTab1->isVisible(), tck);
    // Row 0 holds the headers; column 1 holds the values.
    EXPECT_EQ(dlg_->sgKali->Cells(0, 0), QStringLiteral("Parameter"));
    EXPECT_EQ(dlg_->sgKali->Cells(0, 1), QStringLiteral("Seriennummer"));
    EXPECT_EQ(dlg_->sgKali->Cells(1, 1), QStringLiteral("12345"));
    EXPECT_EQ(dlg_->sgKali->Cells(1, 2), QStringLiteral("-1"));
    EXPECT_EQ(dlg_->sgKali->Cells(1, 56), tck ? QStringLiteral("7") : QString());
  }
  // A new showing empties the grid and waits for the values to be shown.
  dlg_->hide();
  dlg_->show();
  EXPECT_EQ(dlg_->sgKali->Cells(1, 1), QString());
  EXPECT_FALSE(dlg_->bDaten_uebernehmen->isEnabled());
}

TEST_F(Briov2DeviceSetupDlgTest, FactoryDataIsTakenBackAllOrNothing) {
  Open({}, false, {QStringLiteral("/SRVC")});
  dlg_->bDaten_Anzeigen->click();
  const Briov2Images before = dlg_->EditedImages();
  // One valid cell and one invalid cell.
  dlg_->sgKali->SetCells(1, 3, QStringLiteral("65535"));  // TpSensi
  dlg_->sgKali->SetCells(1, 2, QStringLiteral("abc"));    // allg. Offset
  // One bad cell refuses them all: the images keep even the valid 65535.
  dlg_->bDaten_uebernehmen->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QStringLiteral("Fehler beim konvertieren der Daten !"));
  EXPECT_TRUE(dlg_->EditedImages() == before);
  dlg_->sgKali->SetCells(1, 2, QStringLiteral("-2"));
  dlg_->bDaten_uebernehmen->click();
  EXPECT_EQ(messages_.size(), 1u);
  // Calibration word 14 takes 65535, and word 82 takes -2 as 0xFFFE; the config image is
  // untouched.
  EXPECT_EQ(dlg_->EditedImages().Calibration.WordAt(14), 65535);
  EXPECT_EQ(dlg_->EditedImages().Calibration.WordAt(82), 0xFFFE);
  EXPECT_TRUE(dlg_->EditedImages().Config.Data == before.Config.Data);
  // OK hands the images to the main window.
  dlg_->btnOK->click();
  // OK hands the edited images over as Images().
  EXPECT_EQ(dlg_->Images().Calibration.WordAt(14), 65535);
}

TEST_F(Briov2DeviceSetupDlgTest, TheTableInputsFillTheirRowsOrChangeNothing) {
  Caps caps;
  caps.HasTCKTable = true;
  Open(caps, false, {QStringLiteral("/SRVC")});
  dlg_->bDaten_Anzeigen->click();
  QStringList numbers;
  // Thirty values, 10 to 300, each padded with spaces and an x prefix.
  for (int i = 1; i <= 30; ++i) numbers << QStringLiteral(" x%1 ").arg(i * 10);
  textAnswer_ = numbers.join(QLatin1Char('\t'));
  dlg_->EingabeEnerTab1->trigger();
  ASSERT_EQ(textCaptions_.size(), 1u);
  EXPECT_EQ(textCaptions_[0], QStringLiteral("30x Ener Tab getrennt durch TAB"));
  EXPECT_TRUE(messages_.empty());
  // The Ener input fills rows 26..55: 10 in row 26 and 300 in row 55.
  EXPECT_EQ(dlg_->sgKali->Cells(1, 26), QStringLiteral("10"));
  EXPECT_EQ(dlg_->sgKali->Cells(1, 55), QStringLiteral("300"));
  // The TCK input takes 31 values into rows 56..86; the added 4242 lands in row 86.
  textAnswer_ = numbers.join(QLatin1Char('\t')) + QStringLiteral("\t4242");
  dlg_->EingabeTCKTab1->trigger();
  EXPECT_EQ(textCaptions_.back(), QStringLiteral("30x TC-K Tab getrennt durch TAB"));
  EXPECT_EQ(dlg_->sgKali->Cells(1, 56), QStringLiteral("10"));
  EXPECT_EQ(dlg_->sgKali->Cells(1, 86), QStringLiteral("4242"));
  // Too few numbers (or a cancelled box): an error, no cell changed.
  textAnswer_ = QStringLiteral("1\t2");
  dlg_->EingabeEnerTab1->trigger();
  textAnswer_.clear();
  dlg_->EingabeTCKTab1->trigger();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0], QStringLiteral("Conversion error, no data changed"));
  EXPECT_EQ(dlg_->sgKali->Cells(1, 26), QStringLiteral("10"));
  EXPECT_EQ(dlg_->sgKali->Cells(1, 56), QStringLiteral("10"));
}

// ---- Status-LED preview -------------------------------------------------------------

TEST_F(Briov2DeviceSetupDlgTest, TheLedPreviewRunsOnTheTimersTicksAndStopsOnPageModeAndClose) {
  Open();
  // Lit is this green; dark is the palette's button colour.
  const QColor lit(0, 176, 0);
  const QColor dark = dlg_->palette().color(QPalette::Button);
  dlg_->cbBlueLEDMode->setCurrentIndex(R::kLedSelfDiagnostic);
  dlg_->eAvgExit(dlg_->cbBlueLEDMode);
  ASSERT_TRUE(dlg_->tiLEDtimer->isActive());

  // Over heated: lit at steps 4, 9, 14 and 19.
  dlg_->bbHot->click();
  EXPECT_FALSE(dlg_->bbHot->isEnabled());
  EXPECT_TRUE(dlg_->bbNormal->isEnabled());
  EXPECT_TRUE(dlg_->tiLEDtimer->isActive());
  std::vector<int> litSteps;
  // Ticks are driven directly: a 5-step period lit at steps 4, 9, 14 and 19, every 100 ms.
  for (int step = 1; step <= 20; ++step) {
    dlg_->tiLEDtimerTimer();
    if (dlg_->shLED->BrushColor() == lit) litSteps.push_back(step);
  }
  EXPECT_EQ(litSteps, (std::vector<int>{4, 9, 14, 19}));
  EXPECT_EQ(dlg_->tiLEDtimer->interval(), 100);

  // A page change ends the preview.
  dlg_->pControl->setCurrentIndex(TBriov2DeviceSetupDLg::kPageStatusLed);
  EXPECT_EQ(dlg_->LedPreview().State(), 0u);
  EXPECT_TRUE(dlg_->bbHot->isEnabled());

  // 24 %: after the start tick two long flashes on the percent shape.
  dlg_->bbProzent1->click();
  EXPECT_FALSE(dlg_->bbProzent1->isEnabled());
  EXPECT_EQ(dlg_->shLEDprozent->BrushColor(), dark);
  // The first tick is the start; the second lights the shape for 600 ms, the next darkens it for
  // 300 ms.
  dlg_->tiLEDtimerTimer();
  dlg_->tiLEDtimerTimer();
  EXPECT_EQ(dlg_->shLEDprozent->BrushColor(), lit);
  EXPECT_EQ(dlg_->tiLEDtimer->interval(), 600);
  dlg_->tiLEDtimerTimer();
  EXPECT_EQ(dlg_->shLEDprozent->BrushColor(), dark);
  EXPECT_EQ(dlg_->tiLEDtimer->interval(), 300);

  // A change of the LED mode ends it.
  dlg_->cbBlueLEDModeChange();
  EXPECT_EQ(dlg_->LedPreview().State(), 0u);
  EXPECT_FALSE(dlg_->tiLEDtimer->isActive());
  EXPECT_TRUE(dlg_->bbProzent1->isEnabled());

  // Closing stops the timer.
  dlg_->bbStable->click();
  ASSERT_TRUE(dlg_->tiLEDtimer->isActive());
  dlg_->btnCancel->click();
  EXPECT_FALSE(dlg_->tiLEDtimer->isActive());
  EXPECT_EQ(dlg_->LedPreview().State(), 0u);
}

TEST_F(Briov2DeviceSetupDlgTest, TheInModeListDrawsThePinTags) {
  Open();
  // The IN list draws its items through TBrioInModeDelegate.
  EXPECT_NE(dynamic_cast<TBrioInModeDelegate*>(dlg_->cbInMode->itemDelegate()), nullptr);
}

}  // namespace
