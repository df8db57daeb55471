// What a user reads in the program's windows without a device: English
// texts from the shipped language file, and no caption cut off at a
// window's default size; the setup dialogs of the Brio models (shown on
// their images as the main window shows them, with the slope dialogs they
// open) laid out whole on every page, and their pages turned by the page
// keys (Ctrl+Tab, Ctrl+PageDown and back) from wherever the focus is, only
// to pages a tab offers, without a control taking the key as a value.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

#include "app/interface_dlg.h"
#include "app/measurement_settings_dlg.h"
#include "app/modal_result.h"
#include "app/options_dlg.h"
#include "app/therma_sentinel_form.h"
#include "app/view_settings_dlg.h"
#include "setup_brio/brio_device_setup_dlg.h"
#include "setup_brio/briov2_device_setup_dlg.h"
#include "setup_brio/dazo4_20_device_setup_dlg.h"
#include "setup_brio/kora_device_setup_dlg.h"
#include "setup_common/setup_change_timer.h"
#include "tests/app/dialog_texts.h"
#include "tests/setup_brio/brio_first_gen_fixture.h"
#include "tests/setup_brio/brio_setup_test_support.h"
#include "tests/setup_brio/dazo4_20_test_images.h"
#include "tests/setup_brio/kora_test_images.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/not_english.h"
#include "tests/support/program_home.h"
#include "tests/support/wait_for.h"
#include "ui/radio_group.h"

namespace {

using test_support::WaitForEvents;

// No German word or misspelling of the list the language file's test keeps.
void ExpectEnglish(QWidget* w) {
  const QString all = test_support::WindowTexts(w).join(QLatin1Char('|'));
  EXPECT_TRUE(test_support::NotEnglishIn(all).isEmpty())
      << w->objectName().toStdString() << ": " << test_support::NotEnglishIn(all).join(u',').toStdString();
  EXPECT_NE(w->windowTitle(), QStringLiteral("Dialog")) << w->objectName().toStdString();
}

// The layout of `w` as shown now, with `where` naming the dialog and page.
void ExpectLaidOut(QWidget* w, const std::string& where, const test_support::StackedOnPurpose& stacked = {}) {
  const QStringList faults = test_support::ShownFaults(w, stacked);
  EXPECT_TRUE(faults.isEmpty()) << where << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
}

// The page keys, pressed from the first page as a keyboard does, reach only
// pages whose tab is shown, and every one of them, from any focus, changing
// no value (test_support::PageKeyFaults).
void ExpectKeysReachTheOfferedPages(QTabWidget* pages, const std::string& where,
                                    const std::function<void(int)>& visit = {}) {
  const QStringList faults = test_support::PageKeyFaults(pages, visit);
  EXPECT_TRUE(faults.isEmpty()) << where << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
}

void ExpectWhole(QWidget* w) {
  const QStringList clipped = test_support::ClippedTexts(w);
  EXPECT_TRUE(clipped.isEmpty()) << w->objectName().toStdString() << ":\n"
                                 << clipped.join(QLatin1Char('\n')).toStdString();
}

class DialogTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    test_support::PrepareProgramHome(dir_);
  }
  void TearDown() override {
    form_.reset();
    test_support::LeaveProgramHome();
  }
  void WriteSettings(const QByteArray& text) {
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QDir().mkpath(dir_.filePath(QStringLiteral("cfg/") + name));
    QFile f(dir_.filePath(QStringLiteral("cfg/") + name + QLatin1Char('/') + name + QStringLiteral(".ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  TThermaSentinelForm& Start(const QStringList& parameters = {}) {
    form_ = std::make_unique<TThermaSentinelForm>(QStringList{QStringLiteral("ThermaSentinel")} + parameters);
    form_->OnShowMessage = [](const QString&, const QString&) {};
    form_->show();
    EXPECT_TRUE(WaitForEvents([&] { return form_->Started(); }, 8000));
    return *form_;
  }
  // Triggers `action` and checks the dialog it opens, then closes it.
  void Open(QAction* action, QDialog* dialog) {
    bool seen = false;
    test_support::WhenShown(dialog, [&] {
      seen = true;
      ExpectEnglish(dialog);
      ExpectWhole(dialog);
      if (qEnvironmentVariableIsSet("TS_GRAB"))
        dialog->grab().save(qEnvironmentVariable("TS_GRAB") + QLatin1Char('/') + dialog->objectName() +
                            QStringLiteral(".png"));
      dialog->reject();
    });
    action->trigger();
    EXPECT_TRUE(seen) << dialog->objectName().toStdString();
  }

  QTemporaryDir dir_;
  std::unique_ptr<TThermaSentinelForm> form_;
};

// A Brio setup dialog of the main window with the images of one model, and
// what its form draws over each other on purpose.
struct BrioSetupCase {
  const char* name;
  std::function<TBrioSetupDialog*(TThermaSentinelForm&)> dialog;
  std::function<TBrioSetupImages()> images;
  std::uint8_t deviceType;
  test_support::StackedOnPurpose stacked;
  // The output line a user has set before opening the slope dialog, when
  // the images leave it empty: low and high temperature, low and high output.
  std::vector<const char*> outputLine = {};
};

// The check boxes that switch a group sit on the group's caption line.
const test_support::StackedOnPurpose kFirstGenStacked{
    {{QStringLiteral("gbFailsafe"), QStringLiteral("cbFailsafe")},
     {QStringLiteral("gbAlarm"), QStringLiteral("cbAlarm")}}};
const test_support::StackedOnPurpose kSecondGenStacked{
    {{QStringLiteral("gbFailsafe"), QStringLiteral("cbFailsafe")},
     {QStringLiteral("gbMaterialTable"), QStringLiteral("cbMaterialTable")}}};
const test_support::StackedOnPurpose kMaStacked{{{QStringLiteral("gbFailsafe"), QStringLiteral("cbFailsafe")},
                                                 {QStringLiteral("gbAlarm"), QStringLiteral("cbAlarm")}}};

std::vector<BrioSetupCase> BrioSetupCases() {
  const auto firstGen = [] {
    TBrioSetupImages images;
    images.Config = brio_test::DefaultConfig();
    images.Calibration = brio_test::Calibration();
    return images;
  };
  const auto secondGen = [] {
    TBrioSetupImages images;
    images.OutputModeMask = 0x0018;
    images.HasTCKTable = true;
    images.DriverRangeLow = -30.0f;
    images.DriverRangeHigh = 1000.0f;
    return images;
  };
  const auto ma = [](std::uint8_t type) {
    return [type] { return dazo4_20_test::CanonicalImages(dazo4_20_test::Device{.type = type}); };
  };
  return {
      {"first generation", [](TThermaSentinelForm& f) -> TBrioSetupDialog* { return f.BrioDeviceSetupDLg; },
       firstGen, 3, kFirstGenStacked},
      {"Briov2",
       [](TThermaSentinelForm& f) -> TBrioSetupDialog* { return f.Briov2DeviceSetupDLg; },
       secondGen,
       8,
       kSecondGenStacked,
       {"0", "500", "0", "10000"}},
      {"Kora old layout", [](TThermaSentinelForm& f) -> TBrioSetupDialog* { return f.Kora_DeviceSetupDLg; },
       [] { return kora_test::CanonicalImages(false); }, 10, kSecondGenStacked},
      {"Kora new layout", [](TThermaSentinelForm& f) -> TBrioSetupDialog* { return f.Kora_DeviceSetupDLg; },
       [] { return kora_test::CanonicalImages(true); }, 11, kSecondGenStacked},
      {"4-20 mA type 5", [](TThermaSentinelForm& f) -> TBrioSetupDialog* { return f.Dazo4_20DeviceSetupDLg; },
       ma(5), 5, kMaStacked},
      {"4-20 mA type 6", [](TThermaSentinelForm& f) -> TBrioSetupDialog* { return f.Dazo4_20DeviceSetupDLg; },
       ma(6), 6, kMaStacked},
      {"4-20 mA type 7", [](TThermaSentinelForm& f) -> TBrioSetupDialog* { return f.Dazo4_20DeviceSetupDLg; },
       ma(7), 7, kMaStacked},
  };
}

// Opens the setup dialog of `c` as the main window does; null when it did
// not come up.
QDialog* OpenBrioSetup(TThermaSentinelForm& f, const BrioSetupCase& c, bool fahrenheit) {
  TBrioSetupDialog* setup = c.dialog(f);
  auto* dialog = dynamic_cast<QDialog*>(setup);
  TBrioSetupContext context;
  context.DeviceType = c.deviceType;
  context.DeviceName = QString::fromLatin1(c.name);
  context.Fahrenheit = fahrenheit;
  context.RangeLow = c.deviceType == 5 || c.deviceType == 6 || c.deviceType == 7 ? 0.0f : -30.0f;
  context.RangeHigh = 1000.0f;
  // The switch read of type 7 never answers here.
  if (auto* ma = dynamic_cast<TDazo4_20DeviceSetupDLg*>(dialog))
    ma->StartSwitchRead = [](std::function<void(std::optional<std::uint8_t>)>) {};
  if (dialog == nullptr) return nullptr;
  switch (c.deviceType) {
    case 3:
      if (!brio_test::OpenAsTheMainWindowDoes(*f.BrioDeviceSetupDLg, c.images(), context)) return nullptr;
      break;
    case 8:
      if (!brio_test::OpenAsTheMainWindowDoes(*f.Briov2DeviceSetupDLg, c.images(), context)) return nullptr;
      break;
    case 10:
    case 11:
      if (!brio_test::OpenAsTheMainWindowDoes(*f.Kora_DeviceSetupDLg, c.images(), context)) return nullptr;
      break;
    default:
      if (!brio_test::OpenAsTheMainWindowDoes(*f.Dazo4_20DeviceSetupDLg, c.images(), context)) return nullptr;
  }
  // The change timer has set the controls' states.
  WaitForEvents([] { return false; }, 300);
  return dialog;
}

// The size a Brio setup form is made with, by device type: a dialog shown
// is that large, or as large as its controls need and no larger.
QSize MadeSize(std::uint8_t deviceType) {
  switch (deviceType) {
    case 3:
    case 4:
      return {567, 418};
    case 5:
    case 6:
    case 7:
      return {408, 423};
    default:
      return {507, 546};
  }
}

// Lets a setup dialog follow what a user did: its change timers have run
// and what they showed, hid, moved and resized is laid out.
void Settle(QDialog* dialog) {
  const auto pending = [dialog] {
    for (const SetupChangeTimer* timer : dialog->findChildren<SetupChangeTimer*>())
      if (timer->isActive()) return true;
    return false;
  };
  QApplication::processEvents();
  EXPECT_TRUE(WaitForEvents([&] { return !pending(); }, 3000)) << dialog->objectName().toStdString();
  QApplication::processEvents();
}

// The controls of the setup dialogs whose choice shows, hides, moves or
// resizes other controls or changes the texts they show, as the dialogs'
// rules read them: the modes of the pins, the outputs and the hold; the
// sources of the ambient temperature, the emissivity, the alarms and the
// status LED; the check boxes that switch a group or its rows; the radio
// group that renames the material table's rows.
const char* const kChoices[] = {
    "cbOutMode",
    "cbInMode",
    "cbMAmode",
    "cbHoldMode",
    "cbAvgMode",
    "cbAmbSrc",
    "cbAmb_Src",
    "cbEmissSrc",
    "cbAlarmSource",
    "cbInAlarmSource",
    "cbOutAlarmSource",
    "cbBlueLEDMode",
    "cbBlueLEDalarmSource",
    "cbAlarm",
    "cbFailsafe",
    "cbSwitches",
    "cbMaterialTable",
    "cbIndicationAtAlarm",
    "rgMatTabPower",
};

// How many states a choice has (items, check marks, radio buttons) and the
// one it shows.
int StatesOf(const QWidget* w) {
  if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->count();
  if (auto* radio = qobject_cast<const RadioGroup*>(w)) return static_cast<int>(radio->Items().size());
  return 2;
}
int StateOf(const QWidget* w) {
  if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->currentIndex();
  if (auto* radio = qobject_cast<const RadioGroup*>(w)) return radio->ItemIndex();
  return static_cast<const QAbstractButton*>(w)->isChecked() ? 1 : 0;
}
QString StateText(const QWidget* w, int state) {
  if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->itemText(state);
  if (auto* radio = qobject_cast<const RadioGroup*>(w)) return radio->Items().value(state);
  return state == 1 ? QStringLiteral("checked") : QStringLiteral("unchecked");
}

// Puts `w` in `state` as a user does: with the focus on it, the list
// dropped down and an item chosen, or the box or button clicked; then on to
// the next control, as the Tab key goes.
void Choose(QDialog* dialog, QWidget* w, int state) {
  w->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    combo->showPopup();
    combo->setCurrentIndex(state);
    Q_EMIT combo->activated(state);
    combo->hidePopup();
  } else if (auto* radio = qobject_cast<RadioGroup*>(w)) {
    if (QRadioButton* button = radio->Button(state)) button->click();
  } else if (StateOf(w) != state) {
    static_cast<QAbstractButton*>(w)->click();
  }
  QApplication::processEvents();
  QWidget* focus = dialog->focusWidget() != nullptr ? dialog->focusWidget() : w;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(focus, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(focus, &release);
  Settle(dialog);
}

// The layout of `dialog` as shown now and in every state the choices on
// `page` from `kChoices[from]` on lead to: each choice shown and enabled
// takes each of its states, and in each the choices after it do the same;
// then it goes back to the state it had. `shot`: where the screenshots go
// (none when empty).
void ExpectLaidOutInEveryChoice(QDialog* dialog, QWidget* page, const std::string& at,
                                const test_support::StackedOnPurpose& stacked, const QString& shot,
                                std::size_t from = 0) {
  if (from == 0) {
    ExpectLaidOut(dialog, at, stacked);
    if (!shot.isEmpty()) dialog->grab().save(shot + QStringLiteral(".png"));
  }
  for (std::size_t i = from; i < std::size(kChoices); ++i) {
    auto* w = page->findChild<QWidget*>(QString::fromLatin1(kChoices[i]));
    if (w == nullptr || !w->isVisibleTo(dialog) || !w->isEnabled()) continue;
    const int kept = StateOf(w);
    for (int state = 0; state < StatesOf(w); ++state) {
      if (state == kept) continue;
      Choose(dialog, w, state);
      const std::string now = at + ", " + kChoices[i] + " \"" + StateText(w, state).toStdString() + '"';
      const QString nowShot = shot.isEmpty() ? shot
                                             : shot + QLatin1Char('-') + QString::fromLatin1(kChoices[i]) +
                                                   QString::number(state);
      ExpectLaidOut(dialog, now, stacked);
      if (!nowShot.isEmpty()) dialog->grab().save(nowShot + QStringLiteral(".png"));
      ExpectLaidOutInEveryChoice(dialog, page, now, stacked, nowShot, i + 1);
    }
    if (StateOf(w) != kept && w->isVisibleTo(dialog) && w->isEnabled()) Choose(dialog, w, kept);
  }
}

}  // namespace

// The dialogs the menus open without a device, at their default sizes.
TEST_F(DialogTextsTest, MenuDialogsReadEnglishAndShowTheirTextsWhole) {
  WriteSettings("[Options]\r\nAutoScan=0\r\n");
  TThermaSentinelForm& f = Start();
  Open(f.mMeasurementSettings, f.MeasurementSettingsDlg);
  Open(f.mViewSettings, f.ViewSettingsDlg);
  Open(f.mOptions, f.OptionsDlg);
  Open(f.mInterface, f.InterfaceDlg);
  EXPECT_EQ(test_support::ShownText(
                f.MeasurementSettingsDlg->findChild<QPushButton*>(QStringLiteral("btnCancel"))->text()),
            QStringLiteral("Cancel"));
}

// A long title of the user's own is shown whole in the options dialog.
TEST_F(DialogTextsTest, OptionsShowALongTitleWhole) {
  WriteSettings(
      "[Options]\r\nAutoScan=0\r\nApplicationTitle_Mode=1\r\n"
      "ApplicationTitle_Title=Furnace line 3 - ThermaSentinel pyrometer monitor\r\n");
  TThermaSentinelForm& f = Start();
  QString shown;
  test_support::WhenShown(f.OptionsDlg, [&] {
    shown = f.OptionsDlg->findChild<QLineEdit*>(QStringLiteral("eUserDefTitle"))->text();
    ExpectWhole(f.OptionsDlg);
    f.OptionsDlg->reject();
  });
  f.mOptions->trigger();
  EXPECT_EQ(shown, QStringLiteral("Furnace line 3 - ThermaSentinel pyrometer monitor"));
}

// The question about unsaved data, asked when a file is to be opened.
TEST_F(DialogTextsTest, UnsavedDataQuestionIsEnglish) {
  WriteSettings("[Options]\r\nAutoScan=0\r\nAskForSaving=1\r\n");
  TThermaSentinelForm& f = Start();
  f.SetUnsavedData(true);
  QString title;
  test_support::WhenModalShown([&](QWidget* question) {
    title = question->windowTitle();
    ExpectEnglish(question);
    ExpectWhole(question);
    static_cast<QDialog*>(question)->reject();
  });
  f.mOpen->trigger();
  EXPECT_EQ(title, QStringLiteral("Warning"));
  f.SetUnsavedData(false);
}

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp in every Brio
// setup dialog, without and with the service switch, right as the dialog
// opens, after a click on a tab and with the focus in an edit, a combo box,
// a check box, a grid or a button below the pages: they cycle through the
// pages whose tabs are shown, never to a page the dialog keeps hidden (the
// factory-data pages without the switch, the material tables the dialogs
// do not edit), and no control takes them as a change of its value. The
// single-colour and ratio dialogs work on a device: their pages are checked
// with the emulated device (test_main_window_setup.cpp).
TEST_F(DialogTextsTest, PageKeysReachOnlyTheOfferedPagesOfEveryBrioSetupDialogFromAnyFocus) {
  WriteSettings("[Options]\r\nAutoScan=0\r\n");
  for (const bool service : {false, true}) {
    SCOPED_TRACE(service ? "/SRVC" : "no switch");
    TThermaSentinelForm& f = Start(service ? QStringList{QStringLiteral("/SRVC")} : QStringList{});
    for (const BrioSetupCase& c : BrioSetupCases()) {
      const std::string where = std::string(c.name) + (service ? " /SRVC" : "");
      QDialog* dialog = OpenBrioSetup(f, c, false);
      ASSERT_NE(dialog, nullptr) << where;
      auto* pages = dialog->findChild<QTabWidget*>(QStringLiteral("pControl"));
      ASSERT_NE(pages, nullptr) << where;
      ExpectKeysReachTheOfferedPages(pages, where);
      const int kali = pages->indexOf(dialog->findChild<QWidget*>(QStringLiteral("Kali")));
      if (kali >= 0) {
        EXPECT_EQ(pages->isTabVisible(kali), service) << where;
      }
      dialog->reject();
    }
    form_.reset();
  }
}

// Every page of every Brio setup dialog and of the slope dialogs they
// open, in degrees Celsius and Fahrenheit, with the factory-data pages
// shown, and on each page every state its choices lead to: no control cut
// off or drawn over another, every tab caption visible without scroll
// arrows, no number in exponent notation; the dialog as large as its form
// is made, or as its controls need, and no larger.
TEST_F(DialogTextsTest, BrioSetupAndSlopeDialogsAreLaidOutWholeOnEveryPage) {
  WriteSettings("[Options]\r\nAutoScan=0\r\n");
  TThermaSentinelForm& f = Start({QStringLiteral("/SRVC")});
  const QString grab = qEnvironmentVariable("TS_GRAB");
  for (const bool fahrenheit : {false, true}) {
    for (const BrioSetupCase& c : BrioSetupCases()) {
      const std::string unit = fahrenheit ? " \u00B0F" : " \u00B0C";
      const std::string where = std::string(c.name) + unit;
      QDialog* dialog = OpenBrioSetup(f, c, fahrenheit);
      ASSERT_NE(dialog, nullptr) << where;
      auto* pages = dialog->findChild<QTabWidget*>(QStringLiteral("pControl"));
      ASSERT_NE(pages, nullptr) << where;
      EXPECT_LE(dialog->height(), std::max(MadeSize(c.deviceType).height(), dialog->minimumHeight()))
          << where;
      EXPECT_LE(dialog->width(), std::max(MadeSize(c.deviceType).width(), dialog->minimumWidth())) << where;
      // Every page a tab offers, as a click on its tab brings it.
      for (int page = 0; page < pages->count(); ++page) {
        if (!pages->isTabVisible(page)) continue;
        pages->setCurrentIndex(page);
        Settle(dialog);
        const std::string at = where + ", page \"" + pages->tabText(page).toStdString() + '"';
        const QString shot = grab.isEmpty() ? QString()
                                            : grab + QLatin1Char('/') + QString::fromLatin1(c.name) +
                                                  QString::fromLatin1(fahrenheit ? "-F-" : "-C-") +
                                                  QString::number(page);
        // The choices change rows and texts alike in either unit: they
        // are made in one.
        if (fahrenheit) {
          ExpectLaidOut(dialog, at, c.stacked);
          if (!shot.isEmpty()) dialog->grab().save(shot + QStringLiteral(".png"));
        } else {
          ExpectLaidOutInEveryChoice(dialog, pages->widget(page), at, c.stacked, shot);
        }
      }
      pages->setCurrentIndex(0);
      if (!c.outputLine.empty()) {
        const char* names[] = {"eTmin", "eTmax", "eMVmin", "eMVmax"};
        for (int i = 0; i < 4; ++i)
          dialog->findChild<QLineEdit*>(QString::fromLatin1(names[i]))
              ->setText(QString::fromLatin1(c.outputLine[i]));
      }
      if (auto* slope = dialog->findChild<QPushButton*>(QStringLiteral("btnAdjustOutputSlope"))) {
        bool seenSlope = false;
        test_support::WhenModalShown([&](QWidget* m) {
          seenSlope = true;
          // The diagram is placed once the dialog has read its fields.
          WaitForEvents([] { return false; }, 300);
          ExpectLaidOut(m, where + ", " + m->objectName().toStdString());
          if (!grab.isEmpty())
            m->grab().save(grab + QLatin1Char('/') + m->objectName() +
                           QString::fromLatin1(fahrenheit ? "-F-" : "-C-") + QString::fromLatin1(c.name) +
                           QStringLiteral(".png"));
          static_cast<QDialog*>(m)->reject();
        });
        slope->click();
        EXPECT_TRUE(seenSlope) << where;
      }
      dialog->reject();
    }
  }
}

// The layout check itself, on small forms with one fault each: it names
// every fault a user would see, and nothing a form does on purpose.
TEST(DialogLayoutCheck, FindsWhatAUserWouldSeeAmissAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void(QWidget&)> build;
    test_support::StackedOnPurpose stacked;
    const char* fault;  // a part of the one fault expected; "" for none
  };
  const auto label = [](QWidget* parent, const char* name, const char* text, QRect at) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(at);
    return l;
  };
  const auto button = [](QWidget* parent, const char* name, QRect at) {
    auto* b = new QPushButton(QStringLiteral("Close"), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(at);
    return b;
  };
  const auto group = [](QWidget* parent, const char* name, QRect at) {
    auto* g = new QGroupBox(QStringLiteral("Group"), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(at);
    return g;
  };
  const Case cases[] = {
      {"all in place", [&](QWidget& f) { button(&f, "btnOK", QRect(10, 10, 80, 25)); }, {}, ""},
      {"a button below the window",
       [&](QWidget& f) { button(&f, "BtnClose", QRect(10, 180, 80, 25)); },
       {},
       "BtnClose lies partly outside"},
      {"a label cut off by its group",
       [&](QWidget& f) {
         label(group(&f, "gb", QRect(0, 0, 100, 60)), "lbl", "Text", QRect(10, 50, 40, 17));
       },
       {},
       "lbl lies partly outside gb"},
      {"a row a collapsed group hides whole",
       [&](QWidget& f) {
         label(group(&f, "gb", QRect(0, 0, 100, 20)), "lbl", "Text", QRect(10, 50, 40, 17));
       },
       {},
       ""},
      {"two labels' texts on each other",
       [&](QWidget& f) {
         label(&f, "lblA", "High alarm mV", QRect(10, 10, 120, 17));
         label(&f, "lblB", "IN pin is configured as", QRect(40, 14, 150, 17));
       },
       {},
       "lblA and lblB overlap"},
      {"a label's empty room over an edit",
       [&](QWidget& f) {
         label(&f, "lblA", "Temp:", QRect(10, 10, 120, 17));
         auto* e = new QLineEdit(&f);
         e->setObjectName(QStringLiteral("eTemp"));
         e->setGeometry(70, 8, 60, 21);
       },
       {},
       ""},
      {"a unit's text over the value of the edit after it",
       [&](QWidget& f) {
         auto* e = new QLineEdit(QStringLiteral("23.0"), &f);
         e->setObjectName(QStringLiteral("eFixAmb"));
         e->setGeometry(120, 8, 65, 21);
         label(&f, "TempLbl1", "", QRect(110, 11, 40, 17))->setText(QStringLiteral(" [\u00B0C]:"));
       },
       {},
       "eFixAmb and TempLbl1 overlap"},
      {"a check box on its group's caption, stacked on purpose",
       [&](QWidget& f) {
         group(&f, "gbFailsafe", QRect(0, 0, 150, 60));
         auto* c = new QCheckBox(&f);
         c->setObjectName(QStringLiteral("cbFailsafe"));
         c->setGeometry(60, 0, 16, 17);
       },
       {{{QStringLiteral("gbFailsafe"), QStringLiteral("cbFailsafe")}}},
       ""},
      {"the same without the allowance",
       [&](QWidget& f) {
         group(&f, "gbFailsafe", QRect(0, 0, 150, 60));
         auto* c = new QCheckBox(&f);
         c->setObjectName(QStringLiteral("cbFailsafe"));
         c->setGeometry(60, 0, 16, 17);
       },
       {},
       "gbFailsafe and cbFailsafe overlap"},
      {"a value in exponent notation",
       [&](QWidget& f) {
         auto* e = new QLineEdit(QStringLiteral("3.009E4"), &f);
         e->setObjectName(QStringLiteral("seIrOut"));
         e->setGeometry(10, 10, 80, 21);
       },
       {},
       "exponent notation"},
      {"a serial number with a letter E inside",
       [&](QWidget& f) { label(&f, "lblSerial", "0x1E40", QRect(10, 10, 80, 17)); },
       {},
       ""},
      {"a label narrower than its text",
       [&](QWidget& f) { label(&f, "lblThreshold", "Adv. Hold Threshold", QRect(10, 10, 60, 17)); },
       {},
       "lblThreshold \"Adv. Hold Threshold\""},
      {"a squashed edit",
       [&](QWidget& f) {
         auto* e = new QLineEdit(QStringLiteral("350.0"), &f);
         e->setObjectName(QStringLiteral("seHiRangeTemp"));
         e->setGeometry(10, 10, 80, 10);
       },
       {},
       "px high"},
      {"tabs that need scroll arrows",
       [&](QWidget& f) {
         auto* tabs = new QTabWidget(&f);
         tabs->setObjectName(QStringLiteral("pControl"));
         tabs->setGeometry(0, 0, 150, 100);
         for (const char* caption : {"General", "mA output", "IN (green)", "OUT (yellow)"})
           tabs->addTab(new QWidget, QString::fromLatin1(caption));
       },
       {},
       "pControl needs scroll arrows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget form;
    form.resize(200, 200);
    c.build(form);
    form.show();
    QApplication::processEvents();
    const QStringList faults = test_support::ShownFaults(&form, c.stacked);
    if (std::string(c.fault).empty()) {
      EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    } else {
      EXPECT_TRUE(faults.join(QLatin1Char('\n')).contains(QLatin1String(c.fault)))
          << faults.join(QLatin1Char('\n')).toStdString();
    }
  }
}
