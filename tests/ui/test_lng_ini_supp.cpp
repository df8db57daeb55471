/*
 * Tests TLngINISupp, which loads a language file from the program folder, applies its values as
 * captions to the registered forms' controls by section and object name, appends missing keys
 * unless read-only, exports a language.xml, and builds a language menu whose entries switch the
 * language. TestForm has one control of each kind that takes a caption, and it registers itself
 * with FormRegistry so the loader can reach it. The fixture isolates each test with temporary
 * program and user folders, points XDG_CONFIG_HOME at the user folder, and resets the loader's
 * shared state before and after. A last test checks FormRegistry's lookups on their own.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "platform/folders.h"
#include "platform/ini_file.h"
#include "ui/caption_panel.h"
#include "ui/form_registry.h"
#include "ui/lng_ini_supp.h"
#include "ui/panel_status_bar.h"
#include "ui/radio_group.h"

namespace {

// The path to the source tree is built into the binary through TS_SOURCE_DIR. Tests copy this file
// and never use it in place, so loads that write keys leave the source tree untouched.
const QString kFixture = QStringLiteral(TS_SOURCE_DIR "/tests/ui/fixtures/Fixture.lng");

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A form with one control of every kind that takes a caption.
class TestForm : public QDialog {
 public:
  // The object names are the keys the language file uses. The menu bar gets six top menus of four
  // items each: the first is mFile with mOpen, and the rest are mTop<i> with mItem<i>_<j>. For
  // example, mItem5_2 is the third item of the sixth menu.
  TestForm() {
    setObjectName(QStringLiteral("TestForm"));
    setWindowTitle(QStringLiteral("Test form"));
    auto* layout = new QVBoxLayout(this);
    menuBar = new QMenuBar(this);
    for (int i = 0; i < 6; ++i) {
      QMenu* top = menuBar->addMenu(QStringLiteral("Top %1").arg(i));
      top->setObjectName(i == 0 ? QStringLiteral("mFile") : QStringLiteral("mTop%1").arg(i));
      for (int j = 0; j < 4; ++j) {
        QAction* item = top->addAction(QStringLiteral("Item %1.%2").arg(i).arg(j));
        item->setObjectName(i == 0 && j == 0 ? QStringLiteral("mOpen")
                                             : QStringLiteral("mItem%1_%2").arg(i).arg(j));
      }
    }
    layout->setMenuBar(menuBar);
    lblName = Add<QLabel>(layout, "lblName", "Name:");
    lblEmpty = Add<QLabel>(layout, "lblEmpty", "Designed");
    lblMissing = Add<QLabel>(layout, "lblMissing", "Missing caption");
    btnOK = Add<QPushButton>(layout, "btnOK", "&OK");
    cbAuto = Add<QCheckBox>(layout, "cbAuto", "Automatic");
    rbOne = Add<QRadioButton>(layout, "rbOne", "One");
    gbBox = new QGroupBox(QStringLiteral("Group"), this);
    gbBox->setObjectName(QStringLiteral("gbBox"));
    layout->addWidget(gbBox);
    rgMode = new RadioGroup(this);
    rgMode->setObjectName(QStringLiteral("rgMode"));
    rgMode->setTitle(QStringLiteral("Mode"));
    rgMode->SetItems({QStringLiteral("A"), QStringLiteral("B")});
    layout->addWidget(rgMode);
    pnlInfo = new CaptionPanel(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    pnlInfo->SetCaption(QStringLiteral("Information"));
    layout->addWidget(pnlInfo);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pcPages"));
    // The page is created without a parent; addTab reparents it under the tab widget.
    tsFirst = new QWidget;
    tsFirst->setObjectName(QStringLiteral("tsFirst"));
    tabs->addTab(tsFirst, QStringLiteral("First page"));
    layout->addWidget(tabs);
    // The non-native file dialog has its inner controls as Qt children of the form, which a later
    // test checks are not written out as form keys.
    dlgOpen = new QFileDialog(this, QStringLiteral("Open file"));
    dlgOpen->setObjectName(QStringLiteral("dlgOpen"));
    dlgOpen->setOption(QFileDialog::DontUseNativeDialog);
    sbMain = new PanelStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    // Thirteen panels, captioned P0 to P12, so a key for panel 12 has a panel to land on.
    for (int i = 0; i < 13; ++i) sbMain->AddPanel(QStringLiteral("P%1").arg(i), 40);
    layout->addWidget(sbMain);
    // Registration comes last, after every child exists, because the loader finds forms and their
    // controls through FormRegistry.
    FormRegistry::Add(this);
  }

  // Creates a captioned widget with the given object name, owned by the form through its parent,
  // and adds it to the layout.
  template <class W>
  W* Add(QVBoxLayout* layout, const char* name, const char* text) {
    auto* widget = new W(QString::fromUtf8(text), this);
    widget->setObjectName(QString::fromUtf8(name));
    layout->addWidget(widget);
    return widget;
  }

  // Raw pointers into the form's own children, kept so tests can read back the captions the loader
  // set.
  QMenuBar* menuBar;
  QLabel* lblName;
  QLabel* lblEmpty;
  QLabel* lblMissing;
  QPushButton* btnOK;
  QCheckBox* cbAuto;
  QRadioButton* rbOne;
  QGroupBox* gbBox;
  RadioGroup* rgMode;
  CaptionPanel* pnlInfo;
  QTabWidget* tabs;
  QWidget* tsFirst;
  QFileDialog* dlgOpen;
  PanelStatusBar* sbMain;
};

class LngIniSuppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programDir.isValid());
    ASSERT_TRUE(userDir.isValid());
    // Any per-user folder the loader falls back to resolves inside userDir instead of the real
    // configuration folder.
    qputenv("XDG_CONFIG_HOME", userDir.path().toUtf8());
    Folders::SetProgramFolderForTesting(programDir.path());
    // The loader keeps state shared between instances, such as whether a language is loaded, so it
    // is reset so that no test sees another's load.
    TLngINISupp::ResetSharedStateForTesting();
    // Messages are collected so tests can check their count and exact text.
    lis.OnShowMessage = [this](const QString& text) { messages.append(text); };
  }
  void TearDown() override {
    TLngINISupp::ResetSharedStateForTesting();
    Folders::SetProgramFolderForTesting(QString());
    qunsetenv("XDG_CONFIG_HOME");
  }

  // The old copy is removed first because QFile::copy does not overwrite. Owner read and write are
  // then set so the copy is writable even if the source was not. A read-only .lng file is left out
  // of the language list and cannot take appended keys.
  QString InstallFixture(const QString& name = QStringLiteral("Fixture.lng")) {
    const QString path = programDir.filePath(name);
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(kFixture, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }

  QTemporaryDir programDir;
  QTemporaryDir userDir;
  TLngINISupp lis;
  QStringList messages;
};

TEST_F(LngIniSuppTest, AppliesCaptionsByNameAndClass) {
  InstallFixture();
  TestForm form;
  lis.SetReadOnly(true);
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  // Read-only keeps the file unchanged. A file that is found produces no message.
  ASSERT_TRUE(lis.LoadLanguage());
  EXPECT_TRUE(messages.isEmpty());

  // Section and key names match without regard to case; Windows-1252 bytes
  // arrive as their characters.
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Testformular"));
  EXPECT_EQ(form.lblName->text(), QStringLiteral("Name in \u00b0C:"));
  EXPECT_EQ(form.btnOK->text(), QStringLiteral("&Okay"));
  EXPECT_EQ(form.cbAuto->text(), QStringLiteral("Automatisch"));
  EXPECT_EQ(form.rbOne->text(), QStringLiteral("Eins"));
  EXPECT_EQ(form.gbBox->title(), QStringLiteral("Gruppe"));
  EXPECT_EQ(form.rgMode->title(), QStringLiteral("Modus"));
  EXPECT_EQ(form.pnlInfo->Caption(), QStringLiteral("Info"));
  EXPECT_EQ(form.tabs->tabText(0), QStringLiteral("Erste Seite"));
  // Menus take their captions under the QMenu's object name (mFile) and items under the action's
  // name (mOpen).
  EXPECT_EQ(form.menuBar->actions()[0]->text(), QStringLiteral("&Datei"));
  EXPECT_EQ(form.menuBar->actions()[0]->menu()->actions()[0]->text(), QStringLiteral("\u00d6&ffnen"));
  // The file dialog's caption is its window title.
  EXPECT_EQ(form.dlgOpen->windowTitle(), QStringLiteral("Datei \u00f6ffnen"));
  // A key with an empty value gives an empty caption; a control without a key
  // keeps its designed caption.
  EXPECT_EQ(form.lblEmpty->text(), QString());
  EXPECT_EQ(form.lblMissing->text(), QStringLiteral("Missing caption"));
  EXPECT_EQ(lis.HelpFile(), QStringLiteral("fixture.chm"));
}

// Status bar keys name a panel by a number in brackets. A key with a bad number is skipped without
// ending the section.
TEST_F(LngIniSuppTest, StatusBarKeysWithBadPanelNumbersAreSkipped) {
  InstallFixture();
  TestForm form;
  lis.SetReadOnly(true);
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  ASSERT_TRUE(lis.LoadLanguage());
  // The bad keys come first in the section; everything after them still applies.
  EXPECT_EQ(form.sbMain->PanelText(3), QStringLiteral("Drei"));
  EXPECT_EQ(form.sbMain->PanelText(12), QStringLiteral("Zw\u00f6lf"));
  EXPECT_EQ(form.sbMain->PanelText(1), QStringLiteral("P1"));  // "[12]" is panel 12, not panel 1
  // Panel 0 keeps its designed text because no valid key names it.
  EXPECT_EQ(form.sbMain->PanelText(0), QStringLiteral("P0"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Testformular"));
}

// Without SetReadOnly the load appends a key, with the designed caption, for each control the file
// lacks.
TEST_F(LngIniSuppTest, MissingKeysAreAppendedAndExistingOnesKept) {
  const QString path = InstallFixture();
  TestForm form;
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  ASSERT_TRUE(lis.LoadLanguage());

  const IniFile file(path);
  // The appended keys cover labels, status bar panels in the form sbMain.Panels[<n>], and menu
  // items of every top menu.
  EXPECT_EQ(file.ReadString(QStringLiteral("TestForm"), QStringLiteral("lblMissing"), QString()),
            QStringLiteral("Missing caption"));
  EXPECT_EQ(file.ReadString(QStringLiteral("TestForm"), QStringLiteral("sbMain.Panels[5]"), QString()),
            QStringLiteral("P5"));
  EXPECT_EQ(file.ReadString(QStringLiteral("TestForm"), QStringLiteral("mItem5_2"), QString()),
            QStringLiteral("Item 5.2"));
  // Existing keys, whatever their case, are neither rewritten nor doubled.
  EXPECT_EQ(file.ReadString(QStringLiteral("TestForm"), QStringLiteral("lblName"), QString()),
            QStringLiteral("Name in \u00b0C:"));
  // Keys are counted without regard to case because the file holds an existing key in another
  // case, as LBLNAME below shows.
  const QStringList keys = file.ReadSection(QStringLiteral("TestForm"));
  const auto countOf = [&keys](const char* key) {
    return std::count_if(keys.begin(), keys.end(), [key](const QString& k) {
      return k.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
    });
  };
  EXPECT_EQ(countOf("Caption"), 1);
  EXPECT_EQ(countOf("lblName"), 1);
  // The inside of the file dialog and Qt's own children are not the form's.
  EXPECT_FALSE(file.ValueExists(QStringLiteral("TestForm"), QStringLiteral("fileNameLabel")));
  // Names starting with qt_ are Qt's internal children, which are never written.
  for (const QString& key : keys) EXPECT_FALSE(key.startsWith(QStringLiteral("qt_"))) << key.toStdString();
  // The file stays Windows-1252 with CR LF line ends.
  const QByteArray bytes = ReadAll(path);
  // The existing line keeps its uppercase key and its single-byte encoding. Nothing rewrites it.
  EXPECT_TRUE(
      bytes.contains("LBLNAME=Name in \xb0"
                     "C:\r\n"));
  EXPECT_TRUE(bytes.contains("lblMissing=Missing caption\r\n"));
  // Two line feeds in a row would mean a bare LF line end or an added blank line.
  EXPECT_FALSE(bytes.contains("\n\n"));
}

TEST_F(LngIniSuppTest, ReadOnlyNeverWrites) {
  const QString path = InstallFixture();
  const QByteArray before = ReadAll(path);
  TestForm form;
  lis.SetReadOnly(true);
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  ASSERT_TRUE(lis.LoadLanguage());
  EXPECT_EQ(ReadAll(path), before);

  // A missing file under read-only still loads successfully, but nothing is created, and the
  // warning is the only message.
  lis.SetFileName(QStringLiteral("Absent.lng"));
  ASSERT_TRUE(lis.LoadLanguage());
  EXPECT_FALSE(QFile::exists(programDir.filePath(QStringLiteral("Absent.lng"))));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QStringLiteral("WARNING!!!\r\n Language File Not Found! Its now creating a new!"));
}

// With no file and no read-only, the load creates the file from the registered forms. The caption
// sits under Caption, the tab page's text under the page's name, and the dialog's title under the
// dialog's name.
TEST_F(LngIniSuppTest, MissingFileIsCreatedFromTheForms) {
  TestForm form;
  lis.SetFileName(QStringLiteral("New.lng"));
  ASSERT_TRUE(lis.LoadLanguage());
  ASSERT_EQ(messages.size(), 1);
  const IniFile file(programDir.filePath(QStringLiteral("New.lng")));
  EXPECT_EQ(file.ReadString(QStringLiteral("TestForm"), QStringLiteral("Caption"), QString()),
            QStringLiteral("Test form"));
  EXPECT_EQ(file.ReadString(QStringLiteral("TestForm"), QStringLiteral("tsFirst"), QString()),
            QStringLiteral("First page"));
  EXPECT_EQ(file.ReadString(QStringLiteral("TestForm"), QStringLiteral("dlgOpen"), QString()),
            QStringLiteral("Open file"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Test form"));  // applied back unchanged
}

// An empty name gives one error message, LoadLanguage returns false, and no language counts as
// loaded.
TEST_F(LngIniSuppTest, EmptyFileNameAbandonsTheLoad) {
  lis.SetFileName(QString());
  EXPECT_FALSE(lis.LoadLanguage());
  EXPECT_FALSE(TLngINISupp::LanguageLoaded());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QStringLiteral("ERROR!!!\r\nFile not preset!"));
}

TEST_F(LngIniSuppTest, ReadersGiveDefaultsUntilLoadedAndExpandLineMarkers) {
  InstallFixture();
  lis.SetReadOnly(true);
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  // Before any load, readers return the given default.
  EXPECT_EQ(lis.MessageText(QStringLiteral("Multi"), QStringLiteral("dflt")), QStringLiteral("dflt"));

  ASSERT_TRUE(lis.LoadLanguage());
  struct Case {
    const char* key;
    const char* expected;
  };
  // Each expected value shows the file's line marker turned into CR LF. MULTIEND also shows that
  // keys match in any case, and Absent falls back to the default.
  const Case cases[] = {
      {"Multi", "First\r\nSecond"},
      {"MULTIEND", "First\r\nSecond\r\n"},
      {"Short", "Tail\r\n"},  // a marker cut short at the end
      {"Absent", "dflt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lis.MessageText(QString::fromUtf8(c.key), QStringLiteral("dflt")),
              QString::fromUtf8(c.expected))
        << c.key;
  }
  EXPECT_EQ(lis.OtherText(QStringLiteral("unitcelsius"), QStringLiteral("C")), QStringLiteral("\u00b0C"));
  // With no value found, OtherTextOrKey returns the key itself.
  EXPECT_EQ(lis.OtherTextOrKey(QStringLiteral("Cycle")), QStringLiteral("Cycle"));
  EXPECT_EQ(lis.ReadText(QStringLiteral("Language"), QString(), QStringLiteral("language")),
            QStringLiteral("Fixture"));

  // Unloading clears the file name, and readers fall back to their defaults again.
  lis.UnloadLanguage();
  EXPECT_TRUE(lis.FileName().isEmpty());
  EXPECT_EQ(lis.MessageText(QStringLiteral("Multi"), QStringLiteral("dflt")), QStringLiteral("dflt"));
}

TEST_F(LngIniSuppTest, OutsideEditsAreSeen) {
  const QString path = InstallFixture();
  lis.SetReadOnly(true);
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  ASSERT_TRUE(lis.LoadLanguage());
  EXPECT_EQ(lis.OtherText(QStringLiteral("Fresh"), QStringLiteral("no")), QStringLiteral("no"));
  // A value written after the load is returned by the next read, so reads are not served from a
  // copy taken at load time.
  IniFile(path).WriteString(QStringLiteral("Other"), QStringLiteral("Fresh"),
                            QStringLiteral("yes, and longer"));
  EXPECT_EQ(lis.OtherText(QStringLiteral("Fresh"), QStringLiteral("no")), QStringLiteral("yes, and longer"));
}

// The first load raises no OnLanguageChange. The second raises it once, with the loader as sender.
TEST_F(LngIniSuppTest, LanguageChangeIsRaisedFromTheSecondLoadOn) {
  InstallFixture();
  lis.SetReadOnly(true);
  int changes = 0;
  lis.OnLanguageChange = [&](QObject* sender) {
    EXPECT_EQ(sender, &lis);
    ++changes;
  };
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  ASSERT_TRUE(lis.LoadLanguage());
  EXPECT_EQ(changes, 0);
  ASSERT_TRUE(lis.LoadLanguage());
  EXPECT_EQ(changes, 1);
}

// SetFileName keeps only the file name, whether the path uses / or \, and places it in the program
// folder.
TEST_F(LngIniSuppTest, FileNameAlwaysLiesInTheProgramFolder) {
  QTemporaryDir elsewhere;
  lis.SetFileName(elsewhere.filePath(QStringLiteral("English.lng")));
  EXPECT_EQ(lis.FileName(), programDir.path() + QStringLiteral("/English.lng"));
  lis.SetFileName(QStringLiteral("C:\\Program Files\\App\\Deutsch.lng"));
  EXPECT_EQ(lis.FileName(), programDir.path() + QStringLiteral("/Deutsch.lng"));
}

TEST_F(LngIniSuppTest, LanguageXmlMatchesTheGoldenText) {
  InstallFixture();
  lis.SetRevision(QStringLiteral("1.2"));
  lis.SetCopyRight(QStringLiteral("(c) X & Y"));
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  // The values are escaped as XML text, and every line ends in CR LF, even the closing tag's.
  const QString expected = QStringLiteral(
      "<Vars>\r\n"
      "<Var><ID>Company</ID><generic>A &amp; B &lt;C&gt; &amp; D</generic></Var>\r\n"
      "<Var><ID>Plain</ID><generic>Hello</generic></Var>\r\n"
      "<Var><ID>Empty</ID><generic></generic></Var>\r\n"
      "<Var><ID>Revision</ID><generic>Rev. 1.2</generic></Var>\r\n"
      "<Var><ID>CopyRight</ID><generic>(c) X &amp; Y</generic></Var>\r\n"
      "<Var><ID>ISRecord</ID><generic></generic></Var>\r\n"
      "<Var><ID>ApplicationKey</ID><generic></generic></Var>\r\n"
      "</Vars>\r\n");
  EXPECT_EQ(lis.ExportedFile(), programDir.path() + QStringLiteral("/language.xml"));
  EXPECT_EQ(QString::fromUtf8(ReadAll(lis.ExportedFile())), expected);
  // Any element name; a file without the section gives the four fixed entries.
  EXPECT_TRUE(lis.RecordXml(QStringLiteral("Record"), QStringLiteral("tag"))
                  .contains(QStringLiteral("<Var><ID>Plain</ID><tag>Hello</tag></Var>\r\n")));
  EXPECT_EQ(
      lis.RecordXml(QStringLiteral("NoSuchSection"), QStringLiteral("g")).count(QStringLiteral("<Var>")), 4);
}

TEST_F(LngIniSuppTest, LanguageXmlGoesToTheUserFolderWhenTheProgramFolderIsNotWritable) {
  InstallFixture();
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  // A program folder that cannot take files.
  Folders::SetProgramFolderForTesting(programDir.filePath(QStringLiteral("not-a-folder")));
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  EXPECT_TRUE(lis.ExportedFile().startsWith(userDir.path())) << lis.ExportedFile().toStdString();
  EXPECT_TRUE(QFile::exists(lis.ExportedFile()));

  // Nowhere to write at all: the assignment and the load still go on.
  QFile blocker(userDir.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // XDG_CONFIG_HOME now names a plain file, so no per-user folder can be made. The export fails,
  // yet SetFileName and LoadLanguage still succeed.
  qputenv("XDG_CONFIG_HOME", blocker.fileName().toUtf8());
  lis.SetReadOnly(true);
  EXPECT_FALSE(lis.ExportRecord(QStringLiteral("Record"), QStringLiteral("generic")));
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  EXPECT_TRUE(lis.LoadLanguage());
}

// A language.xml that can be written nowhere reaches the code that named
// the language: SetFileName says so, and a language chosen from the list
// raises OnExportFailed; the language is loaded all the same.
TEST_F(LngIniSuppTest, AFailedLanguageXmlReachesWhoeverNamedTheLanguage) {
  InstallFixture();
  EXPECT_TRUE(lis.SetFileName(QStringLiteral("Fixture.lng")));
  // language.xml becomes a folder, and the per-user folder a file.
  ASSERT_TRUE(QFile::remove(programDir.filePath(QStringLiteral("language.xml"))));
  ASSERT_TRUE(QDir().mkpath(programDir.filePath(QStringLiteral("language.xml/x"))));
  QFile blocker(userDir.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  qputenv("XDG_CONFIG_HOME", blocker.fileName().toUtf8());
  // SetFileName reports the failed export with false but still sets the new name.
  EXPECT_FALSE(lis.SetFileName(QStringLiteral("Fixture.lng")));
  EXPECT_EQ(lis.FileName(), programDir.path() + QStringLiteral("/Fixture.lng"));

  TestForm form;
  lis.SetReadOnly(true);
  // Menu item 9 lies past the six top menus, so the language list is appended as the last menu bar
  // entry.
  lis.SetMenu(form.menuBar);
  lis.SetMenuItemNo(9);
  QStringList failures;
  lis.OnExportFailed = [&](const QString& folder) { failures << folder; };
  ASSERT_TRUE(lis.LoadLanguage());
  QMenu* list = form.menuBar->actions().last()->menu();
  ASSERT_NE(list, nullptr);
  // Choosing Fixture again reruns the export, and OnExportFailed receives the program folder once.
  list->actions()[0]->trigger();
  EXPECT_EQ(failures, QStringList{programDir.path()});
  EXPECT_TRUE(TLngINISupp::LanguageLoaded());
}

TEST_F(LngIniSuppTest, LanguageMenuListsWritableFilesAndSwitchesLanguage) {
  InstallFixture(QStringLiteral("Fixture.lng"));
  {
    IniFile de(programDir.filePath(QStringLiteral("Deutsch.lng")));
    de.WriteString(QStringLiteral("Language"), QStringLiteral("Language"), QStringLiteral("Deutsch"));
    de.WriteString(QStringLiteral("Language"), QStringLiteral("mLanguage"), QStringLiteral("Sprachen"));
    de.WriteString(QStringLiteral("TestForm"), QStringLiteral("btnOK"), QStringLiteral("Gut"));
    IniFile ro(programDir.filePath(QStringLiteral("Locked.lng")));
    ro.WriteString(QStringLiteral("Language"), QStringLiteral("Language"), QStringLiteral("Locked"));
  }
  // Locked.lng becomes read-only, so LanguageFiles leaves it out. The others come back in name
  // order.
  QFile::setPermissions(programDir.filePath(QStringLiteral("Locked.lng")),
                        QFile::ReadOwner | QFile::ReadGroup);
  EXPECT_EQ(TLngINISupp::LanguageFiles(programDir.path()),
            (QStringList{QStringLiteral("Deutsch.lng"), QStringLiteral("Fixture.lng")}));

  TestForm form;
  lis.SetReadOnly(true);
  lis.SetMenu(form.menuBar);
  // The sixth top menu has four items. With sub-item 3 the list is placed at index 3, which gives
  // five actions.
  lis.SetMenuItemNo(5);
  lis.SetMenuSubItemNo(3);
  int changes = 0;
  lis.OnLanguageChange = [&](QObject*) { ++changes; };
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  ASSERT_TRUE(lis.LoadLanguage());

  QMenu* top = form.menuBar->actions()[5]->menu();
  ASSERT_EQ(top->actions().size(), 5);
  QMenu* list = top->actions()[3]->menu();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->objectName(), QStringLiteral("LngItem"));
  EXPECT_EQ(top->actions()[3]->text(), QStringLiteral("Sprache"));  // [Language] mLanguage
  ASSERT_EQ(list->actions().size(), 2);
  // Each entry has the name Deutsch and the text Deutsch, taken from Deutsch.lng.
  EXPECT_EQ(list->actions()[0]->objectName(), QStringLiteral("Deutsch"));
  EXPECT_EQ(list->actions()[0]->text(), QStringLiteral("Deutsch"));
  EXPECT_EQ(list->actions()[1]->text(), QStringLiteral("Fixture"));

  // Choosing Deutsch loads that file, applies its captions to the form, and renames the list entry
  // from Deutsch's mLanguage. It raises OnLanguageChange once, since this is the second load.
  list->actions()[0]->trigger();
  EXPECT_EQ(lis.FileName(), programDir.path() + QStringLiteral("/Deutsch.lng"));
  EXPECT_EQ(form.btnOK->text(), QStringLiteral("Gut"));
  EXPECT_EQ(top->actions()[3]->text(), QStringLiteral("Sprachen"));
  EXPECT_EQ(changes, 1);

  // The list is built once per run.
  ASSERT_TRUE(lis.LoadLanguage());
  // Still five actions: a later load does not insert the list again.
  EXPECT_EQ(top->actions().size(), 5);
  // The language list is not part of the form's components.
  EXPECT_EQ(FormRegistry::FindComponent(&form, QStringLiteral("LngItem")), nullptr);
}

TEST_F(LngIniSuppTest, LanguageListIsAppendedToTheMenuBarWhenTheEntryIsMissing) {
  InstallFixture();
  TestForm form;
  QMenu popup;
  lis.SetReadOnly(true);
  lis.SetMenu(form.menuBar);
  // A popup menu gets its own list, PLngItem, whose entries take a P prefix. Here it has one
  // entry, as Fixture is the only file.
  lis.SetPopupMenu(&popup);
  lis.SetMenuItemNo(9);
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  ASSERT_TRUE(lis.LoadLanguage());
  QAction* last = form.menuBar->actions().last();
  ASSERT_NE(last->menu(), nullptr);
  EXPECT_EQ(last->menu()->objectName(), QStringLiteral("LngItem"));
  ASSERT_EQ(popup.actions().size(), 1);
  QMenu* plist = popup.actions()[0]->menu();
  ASSERT_NE(plist, nullptr);
  EXPECT_EQ(plist->objectName(), QStringLiteral("PLngItem"));
  ASSERT_EQ(plist->actions().size(), 1);
  EXPECT_EQ(plist->actions()[0]->objectName(), QStringLiteral("PFixture"));
  // Choosing the popup entry loads that language file.
  plist->actions()[0]->trigger();
  EXPECT_EQ(lis.FileName(), programDir.path() + QStringLiteral("/Fixture.lng"));
}

// A list appended to the menu bar (no top-level entry at the chosen
// place) is itself the entry that takes the "mLanguage" caption: with four
// languages the fourth one keeps its own name, and a language's caption
// names the list after a switch.
TEST_F(LngIniSuppTest, AnAppendedLanguageListTakesTheLanguageCaption) {
  InstallFixture(QStringLiteral("Fixture.lng"));  // mLanguage=Sprache
  const struct {
    const char* file;
    const char* language;
    const char* caption;  // null: none in the file
  } others[] = {
      {"Alpha.lng", "Alpha", nullptr}, {"Beta.lng", "Beta", "Idioma"}, {"Gamma.lng", "Gamma", nullptr}};
  for (const auto& o : others) {
    IniFile ini(programDir.filePath(QString::fromLatin1(o.file)));
    ini.WriteString(QStringLiteral("Language"), QStringLiteral("Language"), QString::fromLatin1(o.language));
    if (o.caption != nullptr)
      ini.WriteString(QStringLiteral("Language"), QStringLiteral("mLanguage"),
                      QString::fromLatin1(o.caption));
  }
  TestForm form;
  // Six top menus, so the list becomes the seventh entry.
  const int topLevel = static_cast<int>(form.menuBar->actions().size());
  lis.SetReadOnly(true);
  lis.SetMenu(form.menuBar);
  lis.SetMenuItemNo(topLevel);  // one past the last entry
  lis.SetMenuSubItemNo(3);
  lis.SetFileName(QStringLiteral("Fixture.lng"));
  ASSERT_TRUE(lis.LoadLanguage());

  ASSERT_EQ(form.menuBar->actions().size(), topLevel + 1);
  QAction* entry = form.menuBar->actions().last();
  ASSERT_NE(entry->menu(), nullptr);
  EXPECT_EQ(entry->menu()->objectName(), QStringLiteral("LngItem"));
  // The appended entry takes Fixture's mLanguage caption.
  EXPECT_EQ(entry->text(), QStringLiteral("Sprache"));
  QStringList names;
  for (QAction* a : entry->menu()->actions()) names << a->text();
  // The four languages are listed in name order.
  EXPECT_EQ(names, (QStringList{"Alpha", "Beta", "Fixture", "Gamma"}));

  entry->menu()->actions()[1]->trigger();  // Beta: another caption
  EXPECT_EQ(entry->text(), QStringLiteral("Idioma"));
  entry->menu()->actions()[0]->trigger();  // Alpha: none, the default
  // Alpha has no mLanguage, so the entry falls back to the default caption "Language", and the
  // list itself is unchanged.
  EXPECT_EQ(entry->text(), QStringLiteral("Language"));
  names.clear();
  for (QAction* a : entry->menu()->actions()) names << a->text();
  EXPECT_EQ(names, (QStringList{"Alpha", "Beta", "Fixture", "Gamma"}));
  // No other menu entry took the caption.
  for (QAction* top : form.menuBar->actions()) {
    if (top == entry) continue;
    // Sub-item 3 must not have given any item of an existing menu the language caption.
    for (QAction* item : top->menu()->actions()) EXPECT_NE(item->text(), QStringLiteral("Language"));
  }
}

TEST(FormRegistryTest, FindsFormsAndComponentsByNameWithoutRegardToCase) {
  // The forms are owned by unique_ptr, and the labels by their parent form.
  auto first = std::make_unique<QWidget>();
  first->setObjectName(QStringLiteral("MainForm"));
  auto second = std::make_unique<QDialog>();
  second->setObjectName(QStringLiteral("OtherDlg"));
  FormRegistry::Add(first.get());
  FormRegistry::Add(second.get());
  FormRegistry::Add(first.get());
  auto* label = new QLabel(first.get());
  label->setObjectName(QStringLiteral("lblValue"));
  auto* hidden = new QLabel(first.get());
  hidden->setObjectName(QStringLiteral("lblHidden"));
  // A component marked with the excluded property is hidden from lookups, like the qt_ child
  // below.
  hidden->setProperty(FormRegistry::kExcludedProperty, true);
  auto* internal = new QLabel(first.get());
  internal->setObjectName(QStringLiteral("qt_internal"));

  const QList<QWidget*> forms = FormRegistry::Forms();
  ASSERT_GE(forms.size(), 2);
  // second directly follows first, so adding first a second time did not append it again.
  EXPECT_EQ(forms.indexOf(first.get()) + 1, forms.indexOf(second.get()));
  // Lookups by form and component name ignore case.
  EXPECT_EQ(FormRegistry::FindForms(QStringLiteral("mainform")), QList<QWidget*>{first.get()});
  EXPECT_EQ(FormRegistry::FindComponent(first.get(), QStringLiteral("LBLVALUE")), label);
  EXPECT_EQ(FormRegistry::FindComponent(first.get(), QStringLiteral("lblHidden")), nullptr);
  EXPECT_EQ(FormRegistry::FindComponent(first.get(), QStringLiteral("qt_internal")), nullptr);

  QWidget* gone = second.get();
  // Deleting the dialog removes it from the registry without any explicit removal call.
  second.reset();
  EXPECT_FALSE(FormRegistry::Forms().contains(gone));
}

}  // namespace
