// The small dialogs: device information, the question box, the command-line
// help, the please-wait window, the default-settings question, the about box
// and the help menu's desktop commands.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <optional>
#include <string>

#include "app/about_dlg.h"
#include "app/device_info_dlg.h"
#include "app/form1.h"
#include "app/help_commands.h"
#include "app/param_show.h"
#include "app/pyreon_msg_dlg.h"
#include "app/set_default_settings_dlg.h"
#include "drivers/sentinel_utils.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "tests/support/fake_opener.h"
#include "tests/support/language_fixture.h"
#include "tests/support/wait_for.h"
#include "ui/caption_panel.h"
#include "ui/form_registry.h"
#include "ui/lng_ini_supp.h"

namespace {

// Pairs a control's object name with the text it should show; the name is read as Latin-1 and the
// text as UTF-8, so expected texts can hold the degree sign.
struct NamedText {
  const char* name;
  const char* text;
};

// The text of a named control (label or button), or a marker when there is
// no such control.
QString TextOf(const QWidget* form, const char* name) {
  // findChild searches all descendants by object name and yields nullptr when none matches; both
  // casts then fail and the marker is returned. A control that is neither label nor button also
  // gets the marker.
  const QObject* control = form->findChild<QObject*>(QString::fromLatin1(name));
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  // The marker never equals a design text, so a missing or renamed control fails the comparison
  // with its name in the output instead of dereferencing null.
  return QStringLiteral("<no control %1>").arg(QString::fromLatin1(name));
}

// Each pair is its own EXPECT_EQ, so every wrong text in the list is reported, each tagged with
// its control name, rather than stopping at the first.
void ExpectTexts(const QWidget* form, std::initializer_list<NamedText> texts) {
  for (const NamedText& t : texts) EXPECT_EQ(TextOf(form, t.name), QString::fromUtf8(t.text)) << t.name;
}

// Presses and releases `key` on `widget`.
void KeyClick(QWidget* widget, Qt::Key key) {
  // sendEvent delivers synchronously, so whatever the dialog does on the key (closing, setting a
  // result) has happened when KeyClick returns.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// Clicks `button` and returns the dialog's result.
int ResultOfClick(QDialog& dialog, QAbstractButton* button) {
  // Clearing the result to -1 first means a click that sets no result reads back as -1 rather than
  // as a result left over from an earlier click or key.
  dialog.setResult(-1);
  button->click();
  return dialog.result();
}

// A language file in a program folder of its own, loaded read-only.
using test_support::FakeOpener;
using test_support::LanguageFixture;
using test_support::WaitForEvents;

// A desktop launcher whose search path holds only a fake opener that ends
// with `exitCode` (after `beforeEnd`).
struct OpenerOnSearchPath {
  // The members are built in declaration order, so bin exists and has its path before the opener
  // writes into it, and the launcher's search path is then narrowed to that folder alone.
  explicit OpenerOnSearchPath(int exitCode, const QByteArray& beforeEnd = {})
      : opener(bin.path(), exitCode, beforeEnd) {
    launcher.SearchPath = {bin.path()};
  }
  // A fresh temporary folder, removed with this struct, that holds only the fake opener.
  QTemporaryDir bin;
  FakeOpener opener;
  DesktopLauncher launcher;
};

// The unit suffixes are static state that the range texts use; setting them per test and clearing
// them afterwards keeps the expected strings, such as "0.0 °C .. 1000 °C" with their leading
// blank, independent of test order.
class UnitTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    SentinelUtils::UnitCelsiusText = QStringLiteral(" °C");
    SentinelUtils::UnitFahrenheitText = QStringLiteral(" °F");
  }
  void TearDown() override {
    SentinelUtils::UnitCelsiusText.clear();
    SentinelUtils::UnitFahrenheitText.clear();
  }
};

}  // namespace

// ---------------------------------------------------------------- device info

using DeviceInfoDlgTest = UnitTexts;

// Checks the texts as built, before any show, then the form's registration: the component lookup
// returns the very member pointer, and the dialog is listed among the forms as soon as it is
// constructed. OK closes with result 1.
TEST_F(DeviceInfoDlgTest, DesignTextsAndRegistration) {
  TDeviceInfoDlg dlg;
  EXPECT_EQ(dlg.objectName(), QStringLiteral("DeviceInfoDlg"));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Device Information"));
  ExpectTexts(&dlg, {{"lblDeviceType", "Device type:"},
                     {"lblSerial", "Serial No.:"},
                     {"lblFirmware", "Firmware Rev.:"},
                     {"lblDeviceRange", "IR Temperature range:"},
                     {"stDeviceType", "??"},
                     {"stSerial", "00000000"},
                     {"stFirmware", "0.000"},
                     {"stDeviceRange", "0.0 .. 0.0"},
                     {"btnOK", "OK"}});
  // FindComponent must find the bevel by its name even though it has no text, since ExpectTexts
  // only covers labels and buttons.
  EXPECT_EQ(FormRegistry::FindComponent(&dlg, QStringLiteral("bvlDeviceRange")), dlg.bvlDeviceRange);
  EXPECT_TRUE(FormRegistry::Forms().contains(&dlg));
  EXPECT_EQ(ResultOfClick(dlg, dlg.btnOK), 1);
}

// The text fields are taken over only on show. The low end is shown with one decimal and the high
// end with none. In Fahrenheit 0 °C becomes 32.0 °F and 1000 °C becomes 1000 × 9 / 5 + 32 = 1832
// °F.
TEST_F(DeviceInfoDlgTest, ShowFillsTextsAndUnitSwitchesWhileOpen) {
  TDeviceInfoDlg dlg;
  dlg.DeviceTypeText = QStringLiteral("Argo");
  dlg.SerialText = QStringLiteral("12345678");
  dlg.FirmwareText = QStringLiteral("2.150");
  dlg.RangeLow = 0.0F;
  dlg.RangeHigh = 1000.0F;
  dlg.show();
  ExpectTexts(&dlg, {{"stDeviceType", "Argo"},
                     {"stSerial", "12345678"},
                     {"stFirmware", "2.150"},
                     {"stDeviceRange", "0.0 °C .. 1000 °C"}});
  EXPECT_TRUE(dlg.lblDeviceRange->isVisible());
  EXPECT_TRUE(dlg.bvlDeviceRange->isVisible());

  struct Case {
    int unitFlag;
    const char* range;
  };
  // The units go F, C, F, so switching back and forth is tested both ways while the dialog stays
  // open.
  for (const Case& c :
       {Case{1, "32.0 °F .. 1832 °F"}, Case{0, "0.0 °C .. 1000 °C"}, Case{1, "32.0 °F .. 1832 °F"}}) {
    // Flag 1 selects Fahrenheit and 0 Celsius; the range text is rebuilt at once, without another
    // show.
    dlg.UnitMessage(c.unitFlag);
    EXPECT_EQ(dlg.Fahrenheit, c.unitFlag == 1);
    EXPECT_EQ(dlg.stDeviceRange->text(), QString::fromUtf8(c.range)) << c.unitFlag;
    EXPECT_TRUE(dlg.isVisible());
  }
}

// On show the range caption and its bevel take the visibility of the range text. The dialog is
// hidden before being shown again because the check happens only when it is shown.
TEST_F(DeviceInfoDlgTest, RangeLabelFollowsRangeText) {
  TDeviceInfoDlg dlg;
  dlg.stDeviceRange->hide();
  dlg.show();
  EXPECT_FALSE(dlg.lblDeviceRange->isVisible());
  EXPECT_FALSE(dlg.bvlDeviceRange->isVisible());
  dlg.hide();
  dlg.stDeviceRange->show();
  dlg.show();
  EXPECT_TRUE(dlg.lblDeviceRange->isVisible());
  EXPECT_TRUE(dlg.bvlDeviceRange->isVisible());
}

// --------------------------------------------------------------- question box

struct ButtonSetCase {
  // The number of the button set handed to the box's constructor.
  int set;
  std::vector<std::pair<const char*, int>> buttons;  // caption, modal result
};

// Sets 0 to 5 each give their captions, with mnemonic ampersands, in button order, and each button
// closes the box with its own modal result.
TEST(PyreonMsgDlgTest, ButtonSetsGiveCaptionsAndResults) {
  const std::vector<ButtonSetCase> cases{
      {0, {{"&OK", mrOk}}},
      {1, {{"&OK", mrOk}, {"&Cancel", mrCancel}}},
      {2, {{"&Abort", mrAbort}, {"&Retry", mrRetry}, {"&Ignore", mrIgnore}}},
      {3, {{"&Yes", mrYes}, {"&No", mrNo}, {"&Cancel", mrCancel}}},
      {4, {{"&Yes", mrYes}, {"&No", mrNo}}},
      {5, {{"&Retry", mrRetry}, {"&Cancel", mrCancel}}},
  };
  for (const ButtonSetCase& c : cases) {
    const int count = static_cast<int>(c.buttons.size());
    // The rules' button count for each set must match the number of captions listed for it.
    EXPECT_EQ(TPyreonMsgDlgRules::ButtonSet(c.set).Count, count) << "set " << c.set;
    TPyreonMsgDlg dlg(nullptr, c.set, count);
    dlg.show();
    // Indexing the three buttons lets one loop check that exactly the first `count` are visible
    // and the rest are hidden.
    QPushButton* all[3] = {dlg.Btn1, dlg.Btn2, dlg.Btn3};
    // The first button is the default in every set, including those with a single button.
    EXPECT_TRUE(dlg.Btn1->isDefault());
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(testing::Message() << "set " << c.set << " button " << i + 1);
      EXPECT_EQ(all[i]->isVisible(), i < count);
      if (i < count) {
        EXPECT_EQ(all[i]->text(), QString::fromLatin1(c.buttons[i].first));
      }
    }
    // Each click closes the box, which the next check confirms, so it is shown again before the
    // next button is tried.
    for (int i = 0; i < count; ++i) {
      dlg.show();
      EXPECT_EQ(ResultOfClick(dlg, all[i]), c.buttons[i].second) << "set " << c.set << " button " << i + 1;
      EXPECT_FALSE(dlg.isVisible());
    }
  }
}

// The requested count is clamped to the set. Set 4 has two buttons, so asking for 3 shows 2.
// Counts of 0 or -5 still show 1. Asking for 9 in set 2 shows its 3.
TEST(PyreonMsgDlgTest, ButtonCountsAreKeptInsideTheSet) {
  struct Case {
    int set, count, shown;
  } cases[] = {{3, 3, 3}, {3, 2, 2}, {4, 3, 2}, {0, 0, 1}, {1, -5, 1}, {2, 9, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(TPyreonMsgDlgRules::ShownButtons(c.set, c.count), c.shown) << c.set << "/" << c.count;
  // A set the box does not know is a single OK button.
  for (int set : {-1, 6, 100}) {
    // Three buttons are asked for, yet an unknown set falls back to one visible OK button
    // returning mrOk.
    TPyreonMsgDlg dlg(nullptr, set, 3);
    dlg.show();
    EXPECT_TRUE(dlg.Btn1->isVisible());
    EXPECT_FALSE(dlg.Btn2->isVisible());
    EXPECT_FALSE(dlg.Btn3->isVisible());
    EXPECT_EQ(ResultOfClick(dlg, dlg.Btn1), mrOk);
  }
}

// Slot 0 is the first row of check boxes. When only the second box has a caption it takes slot 0
// and the first moves to slot 1. SlotsShown counts the boxes with captions, so with neither the
// slots keep 0 and 1 but none is shown.
TEST(PyreonMsgDlgTest, CheckBoxLayoutTable) {
  struct Case {
    bool q1, q2;
    int slotQ1, slotQ2, slotsShown;
  } cases[] = {
      {true, false, 0, 1, 1},
      {false, true, 1, 0, 1},
      {true, true, 0, 1, 2},
      {false, false, 0, 1, 0},
  };
  for (const Case& c : cases) {
    const TMsgDlgCheckLayout l = TPyreonMsgDlgRules::CheckLayout(c.q1, c.q2);
    EXPECT_EQ(l.SlotQ1, c.slotQ1) << c.q1 << c.q2;
    EXPECT_EQ(l.SlotQ2, c.slotQ2) << c.q1 << c.q2;
    EXPECT_EQ(l.SlotsShown, c.slotsShown) << c.q1 << c.q2;
  }
}

TEST(PyreonMsgDlgTest, FormEndsBelowTheLastShownRow) {
  // Each box uses set 4 (Yes/No) with two buttons, and an empty caption leaves its check box
  // hidden. unique_ptr lets all four boxes stay open at once so their geometry can be compared.
  auto make = [](const QString& q1, const QString& q2) {
    auto dlg = std::make_unique<TPyreonMsgDlg>(nullptr, 4, 2);
    dlg->SetText(QStringLiteral("There is unsaved Data.  Save now?"));
    dlg->SetCheckBox1Text(q1);
    dlg->SetCheckBox2Text(q2);
    dlg->show();
    return dlg;
  };
  const QString a = QStringLiteral("Do not ask me this question again.");
  const QString b = QStringLiteral("Second");
  auto none = make(QString(), QString());
  auto onlyQ1 = make(a, QString());
  auto onlyQ2 = make(QString(), b);
  auto both = make(a, b);

  // Set 4 without check boxes: two buttons, no check box, the form ends
  // right below the buttons.
  EXPECT_FALSE(none->cbQ1->isVisible());
  EXPECT_FALSE(none->cbQ2->isVisible());
  // bottom() is the last pixel row of the button, so the form must extend past it, but by less
  // than 30 pixels when no check box row follows.
  const int buttonsBottom = none->Btn1->geometry().bottom();
  EXPECT_GT(none->height(), buttonsBottom);
  EXPECT_LT(none->height() - buttonsBottom, 30);

  EXPECT_TRUE(onlyQ1->cbQ1->isVisible());
  EXPECT_FALSE(onlyQ1->cbQ2->isVisible());
  EXPECT_FALSE(onlyQ2->cbQ1->isVisible());
  EXPECT_TRUE(onlyQ2->cbQ2->isVisible());
  // The second box alone takes the place of the first.
  EXPECT_EQ(onlyQ2->cbQ2->y(), onlyQ1->cbQ1->y());
  // One slot in use gives the same form height whichever box fills it.
  EXPECT_EQ(onlyQ2->height(), onlyQ1->height());
  EXPECT_EQ(both->cbQ1->y(), onlyQ1->cbQ1->y());
  EXPECT_GT(both->cbQ2->y(), both->cbQ1->y());
  // Heights grow strictly with zero, one and two check box rows.
  EXPECT_LT(none->height(), onlyQ1->height());
  EXPECT_LT(onlyQ1->height(), both->height());

  // A caption given while the box is open lays it out again.
  none->SetCheckBox1Text(a);
  // Gives any queued relayout the chance to run before visibility and height are checked.
  QApplication::processEvents();
  EXPECT_TRUE(none->cbQ1->isVisible());
  EXPECT_EQ(none->height(), onlyQ1->height());
  onlyQ1->SetCheckBox1Text(QString());
  QApplication::processEvents();
  EXPECT_FALSE(onlyQ1->cbQ1->isVisible());
}

TEST(PyreonMsgDlgTest, TextCheckStateAndClosing) {
  // Set 3 is Yes/No/Cancel, so Btn3 is a cancel button that Escape can press.
  TPyreonMsgDlg dlg(nullptr, 3, 3);
  EXPECT_EQ(dlg.objectName(), QStringLiteral("DlgPyreonMsg"));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Dialog"));
  dlg.SetText(QStringLiteral("There is unsaved Data.  Save now?"));
  EXPECT_EQ(dlg.lblQ0->text(), QStringLiteral("There is unsaved Data.  Save now?"));
  EXPECT_FALSE(dlg.CheckBox1State());
  dlg.SetCheckBox1State(true);
  EXPECT_TRUE(dlg.CheckBox1State());
  EXPECT_TRUE(dlg.cbQ1->isChecked());

  // Escape presses the cancel button (Btn3) when the set has one ...
  dlg.show();
  // Resetting to -1 makes sure the mrCancel read next comes from the Escape key.
  dlg.setResult(-1);
  KeyClick(&dlg, Qt::Key_Escape);
  EXPECT_EQ(dlg.result(), mrCancel);
  EXPECT_FALSE(dlg.isVisible());

  // ... and does nothing otherwise; closing the window counts as Cancel.
  TPyreonMsgDlg yesNo(nullptr, 4, 2);
  yesNo.show();
  yesNo.setResult(-1);
  // Set 4 has no cancel button, so Escape leaves the box open and its result unset; only close()
  // then gives mrCancel.
  KeyClick(&yesNo, Qt::Key_Escape);
  EXPECT_TRUE(yesNo.isVisible());
  yesNo.close();
  EXPECT_EQ(yesNo.result(), mrCancel);
}

TEST(PyreonMsgDlgTest, ButtonCaptionsComeFromTheLanguageFile) {
  // The [Other] section gives translated Yes and No captions. Cancel is absent from the file, so
  // that button keeps its built-in caption.
  LanguageFixture language("[Language]\r\nLanguage=Test\r\n[Other]\r\nYes=&Ja\r\nNo=&Nein\r\n");
  TPyreonMsgDlg dlg(nullptr, 3, 3, &language.lng);
  dlg.show();
  EXPECT_EQ(dlg.Btn1->text(), QStringLiteral("&Ja"));
  EXPECT_EQ(dlg.Btn2->text(), QStringLiteral("&Nein"));
  EXPECT_EQ(dlg.Btn3->text(), QStringLiteral("&Cancel"));  // not in the file
}

// ------------------------------------------------------- command-line help

TEST(ParamShowTest, HelpTexts) {
  // Checks the command-line help's texts, its white window background, and that it offers no close
  // button, so the window is closed through OK.
  TfParamShow dlg;
  EXPECT_EQ(dlg.objectName(), QStringLiteral("fParamShow"));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Help :"));
  ExpectTexts(&dlg, {{"Label1", "Parameter Help :"},
                     {"Label2", "/? or /HELP"},
                     {"Label3", ": This HELP screen"},
                     {"Label4", "/NAME=xxx"},
                     {"Label5", ": Start Therma Sentinel with instance name \"xxxx\""},
                     {"Label6", "  (do only use letters and digits)"},
                     {"Label7", "/DELAY=xxx"},
                     {"Label8", ": Start Therma Sentinel with a delay of xx seconds"},
                     {"bOK", "OK"}});
  EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(dlg.palette().color(QPalette::Window), QColor(Qt::white));
  dlg.show();
  // Each meaning stands right of its switch, the note below the name's.
  EXPECT_GT(dlg.Label3->x(), dlg.Label2->x() + dlg.Label2->width() - 1);
  EXPECT_EQ(dlg.Label3->y(), dlg.Label2->y());
  EXPECT_EQ(dlg.Label6->x(), dlg.Label5->x());
  EXPECT_GT(dlg.Label6->y(), dlg.Label5->y());
  EXPECT_GT(dlg.Label7->y(), dlg.Label6->y());
  EXPECT_EQ(ResultOfClick(dlg, dlg.bOK), 1);
  EXPECT_FALSE(dlg.isVisible());
}

// --------------------------------------------------------------- please wait

TEST(Form1Test, ShowsItsMessage) {
  // The panel caption starts as a design text that differs from Message; show copies Message into
  // the panel and makes the panel cover the whole frameless, stay-on-top form.
  TForm1 form;
  EXPECT_EQ(form.objectName(), QStringLiteral("Form1"));
  EXPECT_EQ(form.Message, QStringLiteral("Please wait !"));
  EXPECT_EQ(form.Panel1->Caption(), QStringLiteral("Please wait ...."));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  form.Message = QStringLiteral("Please wait ...");
  form.show();
  EXPECT_EQ(form.Panel1->Caption(), QStringLiteral("Please wait ..."));
  EXPECT_EQ(form.Panel1->geometry(), form.rect());
}

// ----------------------------------------------------------- default settings

TEST(SetDefaultSettingsDlgTest, TextsAndSafeDefault) {
  // Cancel, not OK, is the default button, so Return as well as Escape answers 2 while only a
  // click on OK gives 1.
  TSetDefaultSettingsDlg dlg;
  EXPECT_EQ(dlg.objectName(), QStringLiteral("SetDefaultSettingsDlg"));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Set default settings :"));
  ExpectTexts(&dlg, {{"lblLine1", "Set all settings to default"},
                     {"lblLine2", "and restart the application ."},
                     {"lblLine3", "Are you sure ?"},
                     {"btnOK", "OK"},
                     {"btnCancel", "Cancel"}});
  EXPECT_TRUE(dlg.lblLine1->alignment() & Qt::AlignHCenter);
  EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);

  dlg.show();
  dlg.activateWindow();
  EXPECT_TRUE(dlg.btnCancel->isDefault());
  EXPECT_FALSE(dlg.btnOK->isDefault());
  // Return and Escape both answer Cancel.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    dlg.show();
    dlg.setResult(-1);
    KeyClick(&dlg, key);
    EXPECT_EQ(dlg.result(), 2) << key;
  }
  dlg.show();
  EXPECT_EQ(ResultOfClick(dlg, dlg.btnOK), 1);
}

TEST(SetDefaultSettingsDlgTest, StartsAProgramWithItsArguments) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString out = dir.filePath(QStringLiteral("args.txt"));
  const QStringList args{QStringLiteral("-c"),
                         QStringLiteral("printf '%s|' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0\""), out,
                         QStringLiteral("/NAME=Line 2"), QStringLiteral("/DELAY=3")};
  ASSERT_TRUE(TSetDefaultSettingsDlg::StartProgram(QStringLiteral("/bin/sh"), args));
  QElapsedTimer timer;
  timer.start();
  // The program runs on its own after StartProgram returns, so the test polls for up to 10
  // seconds, letting events run between checks.
  while (!QFile::exists(out) && timer.elapsed() < 10000) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("/NAME=Line 2|/DELAY=3|"));

  // A path that does not exist and an empty program name both return false.
  EXPECT_FALSE(TSetDefaultSettingsDlg::StartProgram(dir.filePath(QStringLiteral("missing")), {}));
  EXPECT_FALSE(TSetDefaultSettingsDlg::StartProgram(QString(), {}));
}

// ------------------------------------------------------------------ about box

TEST(AboutDlgTest, VersionText) {
  // A version of four dot-separated numbers, each 0 to 65535, becomes "a.b.c Build d"; two parts
  // are padded, so "3.2" gives "3.2.0 Build 0". Empty input, five parts, a non-digit, an empty
  // part, a minus sign or 65536 all give an empty text.
  struct Case {
    const char* version;
    const char* text;
  } cases[] = {
      {"2.1.0.57", "2.1.0 Build 57"},
      {"1.0.0.1", "1.0.0 Build 1"},
      {"3.2", "3.2.0 Build 0"},
      {"65535.0.0.65535", "65535.0.0 Build 65535"},
      {"", ""},
      {"1.2.3.4.5", ""},
      {"1.x.0.0", ""},
      {"65536.0.0.0", ""},
      {"1..2.3", ""},
      {"-1.0.0.0", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TAboutDlg::FormatVersionText(QString::fromLatin1(c.version)), QString::fromLatin1(c.text))
        << c.version;
  // VersionText comes from the running program and must format to something non-empty.
  EXPECT_FALSE(TAboutDlg::VersionText().isEmpty());
}

// Before show the labels hold design placeholders. On show ProgTitle and NoticeText are copied in,
// and Label1 becomes "Rev. " followed by the formatted version.
TEST(AboutDlgTest, ShowsTitleVersionAndNotice) {
  TAboutDlg dlg;
  EXPECT_EQ(dlg.objectName(), QStringLiteral("AboutDlg"));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About"));
  ExpectTexts(&dlg, {{"stProgTitle", "Program title"}, {"Label2", "CopyRight"}, {"btnOK", "OK"}});
  EXPECT_TRUE(dlg.Label2->wordWrap());
  EXPECT_TRUE(dlg.findChild<QFrame*>(QStringLiteral("Bevel1")));
  EXPECT_TRUE(dlg.findChild<QLabel*>(QStringLiteral("Logo")));

  dlg.ProgTitle = QStringLiteral("ThermaSentinel");
  dlg.NoticeText = QStringLiteral("(c) The maker");
  dlg.show();
  EXPECT_EQ(dlg.stProgTitle->text(), QStringLiteral("ThermaSentinel"));
  EXPECT_TRUE(dlg.stProgTitle->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(dlg.Label1->text(), QStringLiteral("Rev. ") + TAboutDlg::VersionText());
  EXPECT_EQ(dlg.Label2->text(), QStringLiteral("(c) The maker"));
  EXPECT_EQ(ResultOfClick(dlg, dlg.btnOK), 1);
}

// ------------------------------------------------------------ help menu items

TEST(HelpCommandsTest, WebLinkAddress) {
  struct Case {
    const char* caption;
    const char* address;
  } cases[] = {
      {"&www.example.com", "http://www.example.com"},
      {"www.example.com/de", "http://www.example.com/de"},
      {"&", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HelpCommands::WebLinkAddress(QString::fromLatin1(c.caption)), QString::fromLatin1(c.address))
        << c.caption;

  LanguageFixture language("[Language]\r\nLanguage=Test\r\n");
  const OpenerOnSearchPath fake(0);
  const FakeOpener& opener = fake.opener;
  const DesktopLauncher& launcher = fake.launcher;
  QStringList messages;
  auto show = [&messages](const QString& text, const QString&) { messages.append(text); };
  // An empty caption has no address, so false is returned and no opener is started, as the static
  // Watched count of zero shows.
  EXPECT_FALSE(HelpCommands::OpenWebLink(nullptr, QString(), language.lng, show, launcher));
  EXPECT_EQ(DesktopLauncher::Watched(), 0);
  EXPECT_TRUE(
      HelpCommands::OpenWebLink(nullptr, QStringLiteral("&www.example.com"), language.lng, show, launcher));
  // Opening runs in the background, so the test waits for every watched launch to finish before
  // reading what the fake opener recorded.
  ASSERT_TRUE(WaitForEvents([] { return DesktopLauncher::Watched() == 0; }));
  EXPECT_EQ(opener.Opened(), QStringList{QStringLiteral("http://www.example.com")});
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Only the file name of the HelpFile entry is kept and joined to the program folder. Backslash
// parts such as "..\\..\\" and absolute paths are dropped, so "/etc/passwd" becomes folder/passwd,
// while ".." or an empty entry gives no path at all.
TEST(HelpCommandsTest, HelpFileStaysInTheProgramFolder) {
  LanguageFixture language("[Language]\r\nLanguage=Test\r\nHelpFile=..\\..\\Manual.pdf\r\n");
  const QDir folder(language.ProgramFolder());
  EXPECT_EQ(language.lng.HelpFile(), QStringLiteral("..\\..\\Manual.pdf"));
  EXPECT_EQ(HelpCommands::HelpFilePath(language.lng.HelpFile()),
            folder.filePath(QStringLiteral("Manual.pdf")));
  EXPECT_EQ(HelpCommands::HelpFilePath(QStringLiteral("/etc/passwd")),
            folder.filePath(QStringLiteral("passwd")));
  EXPECT_EQ(HelpCommands::HelpFilePath(QStringLiteral("..")), QString());
  EXPECT_EQ(HelpCommands::HelpFilePath(QString()), QString());

  const OpenerOnSearchPath fake(0);
  const FakeOpener& opener = fake.opener;
  const DesktopLauncher& launcher = fake.launcher;
  QStringList messages;
  auto show = [&messages](const QString& text, const QString& caption) {
    messages.append(caption + u'|' + text);
  };

  // Missing: the message with the file looked for, and nothing is opened.
  EXPECT_FALSE(HelpCommands::OpenHelpFile(nullptr, language.lng, show, launcher));
  EXPECT_EQ(DesktopLauncher::Watched(), 0);
  EXPECT_TRUE(opener.Opened().isEmpty());
  // The message has caption "Error" and names the full path that was looked for, after the fixed
  // headline.
  EXPECT_EQ(messages, QStringList{QStringLiteral("Error|HelpFile not found!\n") +
                                  folder.filePath(QStringLiteral("Manual.pdf"))});

  // Present: handed to the desktop.
  QFile help(folder.filePath(QStringLiteral("Manual.pdf")));
  // An empty file is enough, since only its existence is checked before it is handed to the
  // opener.
  ASSERT_TRUE(help.open(QIODevice::WriteOnly));
  help.close();
  messages.clear();
  EXPECT_TRUE(HelpCommands::OpenHelpFile(nullptr, language.lng, show, launcher));
  ASSERT_TRUE(WaitForEvents([] { return DesktopLauncher::Watched() == 0; }));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  EXPECT_EQ(opener.Opened(), QStringList{folder.filePath(QStringLiteral("Manual.pdf"))});
}

// The desktop's opener as machines have it: missing, failing in its ways, or
// opening. Every failure tells which file or address and why, for the help
// file and the web link alike.
TEST(HelpCommandsTest, WhenTheDesktopCannotOpenItTheUserIsToldWhatAndWhy) {
  LanguageFixture language("[Language]\r\nLanguage=Test\r\nHelpFile=Manual.pdf\r\n");
  const QString help = QDir(language.ProgramFolder()).filePath(QStringLiteral("Manual.pdf"));
  QFile file(help);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // Marks the case where no fake is put on the search path at all.
  constexpr int kNoOpener = -2;
  struct Case {
    const char* name;
    int exitCode;        // kNoOpener: no opener on the search path
    const char* reason;  // nullptr: opened, nothing to say
  } cases[] = {
      {"no opener on the search path", kNoOpener,
       "No program to open it was found (xdg-open is not installed)."},
      {"no program for the type", 3, "No program to open it was found (xdg-open ended with exit code 3)."},
      {"the file is gone", 2, "The file does not exist (xdg-open ended with exit code 2)."},
      {"the program failed", 4, "Opening it failed (xdg-open ended with exit code 4)."},
      {"the opener crashed", FakeOpener::kCrash, "Opening it failed (xdg-open ended abnormally)."},
      {"the opener cannot run", FakeOpener::kCannotRun, "Opening it failed (xdg-open could not be started)."},
      {"opened", 0, nullptr},
  };
  for (const Case& c : cases) {
    for (const bool webLink : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (webLink ? " (web link)" : " (help file)"));
      // Each run gets its own empty folder and launcher, so a fake from an earlier case cannot be
      // found.
      QTemporaryDir bin;
      std::optional<FakeOpener> opener;
      // In the no-opener case nothing is emplaced, so the folder stays empty and the opener cannot
      // be found.
      if (c.exitCode != kNoOpener) opener.emplace(bin.path(), c.exitCode);
      DesktopLauncher launcher;
      launcher.SearchPath = {bin.path()};
      QStringList messages;
      auto show = [&messages](const QString& text, const QString& caption) {
        messages.append(caption + u'|' + text);
      };
      const bool handed = webLink ? HelpCommands::OpenWebLink(nullptr, QStringLiteral("&www.example.com"),
                                                              language.lng, show, launcher)
                                  : HelpCommands::OpenHelpFile(nullptr, language.lng, show, launcher);
      // True once an opener was found and started, even when it then fails or cannot run. Such
      // failures are reported later through `show`; only a missing opener makes the call return
      // false.
      EXPECT_EQ(handed, c.exitCode != kNoOpener);
      ASSERT_TRUE(WaitForEvents([] { return DesktopLauncher::Watched() == 0; }));
      const QString what = webLink ? QStringLiteral("http://www.example.com") : help;
      if (opener) {
        // A fake that cannot run never records anything; every other fake records exactly the file
        // or address it was given.
        EXPECT_EQ(opener->Opened(), c.exitCode == FakeOpener::kCannotRun ? QStringList() : QStringList{what});
      }
      if (c.reason == nullptr) {
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
      } else {
        const QString headline = webLink ? QStringLiteral("The web address could not be opened.")
                                         : QStringLiteral("The help file could not be opened.");
        // Caption "Error", then the headline, the file or address, and the reason, one per line.
        EXPECT_EQ(messages, QStringList{QStringLiteral("Error|") + headline + u'\n' + what + u'\n' +
                                        QString::fromLatin1(c.reason)});
      }
    }
  }
}

// An opener still running at the deadline is taken to show the file (it may
// wait for the viewer it started): how it ends later is not reported.
TEST(HelpCommandsTest, AnOpenerStillRunningAtTheDeadlineIsNotReportedLater) {
  // The fake sleeps one second and then fails with code 3, but the launcher watches it for only 50
  // ms. Watched drops to zero at the deadline, the test then waits for the fake to record its
  // argument, and then waits up to one more second for a message that must not arrive.
  LanguageFixture language("[Language]\r\nLanguage=Test\r\nHelpFile=Manual.pdf\r\n");
  QFile file(QDir(language.ProgramFolder()).filePath(QStringLiteral("Manual.pdf")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  OpenerOnSearchPath fake(3, "sleep 1");
  const FakeOpener& opener = fake.opener;
  DesktopLauncher& launcher = fake.launcher;
  launcher.DeadlineMs = 50;
  QStringList messages;
  EXPECT_TRUE(HelpCommands::OpenHelpFile(
      nullptr, language.lng, [&messages](const QString& text, const QString&) { messages.append(text); },
      launcher));
  ASSERT_TRUE(WaitForEvents([] { return DesktopLauncher::Watched() == 0; }));
  ASSERT_TRUE(WaitForEvents([&] { return !opener.Opened().isEmpty(); }, 5000));
  // The opener has ended with a failure: give its end time to arrive.
  EXPECT_FALSE(WaitForEvents([&] { return !messages.isEmpty(); }, 1000)) << messages.join(u'|').toStdString();
}

// A window that has gone when the opener fails gets no message.
TEST(HelpCommandsTest, AFailureAfterTheWindowHasGoneIsDropped) {
  // The fake fails with code 3 only after the window passed as parent has been destroyed at the
  // end of the block, so the failure has no window to report to and no message is shown.
  LanguageFixture language("[Language]\r\nLanguage=Test\r\nHelpFile=Manual.pdf\r\n");
  QFile file(QDir(language.ProgramFolder()).filePath(QStringLiteral("Manual.pdf")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const OpenerOnSearchPath fake(3);
  const DesktopLauncher& launcher = fake.launcher;
  QStringList messages;
  {
    QWidget window;
    EXPECT_TRUE(HelpCommands::OpenHelpFile(
        &window, language.lng, [&messages](const QString& text, const QString&) { messages.append(text); },
        launcher));
  }
  ASSERT_TRUE(WaitForEvents([] { return DesktopLauncher::Watched() == 0; }));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST(HelpCommandsTest, HelpMessagesComeFromTheLanguageFile) {
  // The language file supplies the caption and the three help message texts. In NoOpenProgram, %s
  // and %d are filled with the opener's name and its exit code.
  LanguageFixture language(
      "[Language]\r\nLanguage=Test\r\nHelpFile=none.pdf\r\n[Messages]\r\nNoHelp=Keine "
      "Hilfe\r\nHelpNotOpened=Hilfe nicht ge\xf6"
      "ffnet.\r\nNoOpenProgram=Kein Programm (%s: %d).\r\n"
      "[Other]\r\nError=Fehler\r\n");
  const OpenerOnSearchPath fake(3);
  const DesktopLauncher& launcher = fake.launcher;
  QStringList messages;
  auto show = [&messages](const QString& text, const QString& caption) {
    messages.append(caption + u'|' + text);
  };
  const QString help = QDir(language.ProgramFolder()).filePath(QStringLiteral("none.pdf"));
  EXPECT_FALSE(HelpCommands::OpenHelpFile(nullptr, language.lng, show, launcher));
  // With the file missing, the localized caption and NoHelp text are followed by the path looked
  // for.
  EXPECT_EQ(messages, QStringList{QStringLiteral("Fehler|Keine Hilfe\n") + help});

  messages.clear();
  QFile file(help);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // Now the file exists, but the fake ends with code 3, so the message joins HelpNotOpened, the
  // path and the filled-in NoOpenProgram text, one per line.
  EXPECT_TRUE(HelpCommands::OpenHelpFile(nullptr, language.lng, show, launcher));
  ASSERT_TRUE(WaitForEvents([] { return DesktopLauncher::Watched() == 0; }));
  EXPECT_EQ(messages, QStringList{QStringLiteral("Fehler|Hilfe nicht ge\u00f6ffnet.\n") + help +
                                  QStringLiteral("\nKein Programm (xdg-open: 3).")});
}

// A language file that names no help file: the message says so.
TEST(HelpCommandsTest, ALanguageWithoutAHelpFileSaysItNamesNone) {
  // With no HelpFile key, false is returned, no opener is started, and the message says the
  // language file names no help file instead of giving a path.
  LanguageFixture language("[Language]\r\nLanguage=Test\r\n");
  const OpenerOnSearchPath fake(0);
  const FakeOpener& opener = fake.opener;
  const DesktopLauncher& launcher = fake.launcher;
  QStringList messages;
  EXPECT_FALSE(HelpCommands::OpenHelpFile(
      nullptr, language.lng, [&messages](const QString& text, const QString&) { messages.append(text); },
      launcher));
  EXPECT_EQ(DesktopLauncher::Watched(), 0);
  EXPECT_TRUE(opener.Opened().isEmpty());
  EXPECT_EQ(messages,
            QStringList{QStringLiteral("HelpFile not found!\nThe language file names no help file.")});
}

// ------------------------------------------------------------- language file

TEST(SmallDialogsLanguageTest, EnglishFileKeepsTheDesignTexts) {
  // Every design text of the three forms must have a key in English.lng under the form's object
  // name (with "Caption" for the window title), and loading that file must give back the same
  // texts.
  QFile english(QStringLiteral(TS_SOURCE_DIR "/lang/English.lng"));
  ASSERT_TRUE(english.open(QIODevice::ReadOnly));
  TfParamShow help;
  TDeviceInfoDlg info;
  TSetDefaultSettingsDlg reset;
  const std::vector<QDialog*> forms{&help, &info, &reset};
  std::vector<std::vector<std::pair<QString, QString>>> before;
  auto texts = [](const QDialog* form) {
    // The window title is recorded under the key "Caption", ahead of the controls' texts.
    std::vector<std::pair<QString, QString>> all{{QStringLiteral("Caption"), form->windowTitle()}};
    for (const QObject* c : FormRegistry::Components(form)) {
      if (const auto* label = qobject_cast<const QLabel*>(c))
        all.emplace_back(c->objectName(), label->text());
      if (const auto* button = qobject_cast<const QAbstractButton*>(c))
        all.emplace_back(c->objectName(), button->text());
    }
    return all;
  };
  for (const QDialog* form : forms) before.push_back(texts(form));

  const IniFile file(english.fileName());
  // The forms already exist when the fixture loads the file, so the check of the texts after
  // loading relies on loading updating forms that are already registered.
  LanguageFixture language(english.readAll());
  for (std::size_t i = 0; i < forms.size(); ++i) {
    for (const auto& [key, text] : before[i])
      EXPECT_TRUE(file.ValueExists(forms[i]->objectName(), key))
          << forms[i]->objectName().toStdString() << "." << key.toStdString();
    const auto after = texts(forms[i]);
    // Equal sizes keep the k-th entries of both lists referring to the same control.
    ASSERT_EQ(after.size(), before[i].size());
    for (std::size_t k = 0; k < after.size(); ++k) {
      // Ini values lose their leading blanks.
      EXPECT_EQ(after[k].second, before[i][k].second.trimmed())
          << forms[i]->objectName().toStdString() << "." << after[k].first.toStdString();
    }
  }
}
