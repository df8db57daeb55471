// The factory-data pages of the second-generation setup dialogs as a user
// reads them: in the English program (the shipped English.lng) every
// caption, grid heading, row name, popup command, input-box caption and
// message is English; a German language file switches them back to the
// German texts the program keeps as its defaults.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <vector>

#include "setup_brio/briov2_device_setup_dlg.h"
#include "setup_brio/dazo4_20_device_setup_dlg.h"
#include "setup_brio/kora_device_setup_dlg.h"
#include "tests/setup_brio/brio_setup_test_support.h"
#include "tests/setup_brio/dazo4_20_test_images.h"
#include "tests/setup_brio/kora_test_images.h"
#include "tests/support/language_fixture.h"
#include "tests/support/not_english.h"
#include "ui/opt_string_grid.h"

namespace {

// What the factory page shows and says.
struct FactoryPage {
  QString tab, show, take, header0, header1, firstRow;
  QStringList all;  // every text above, the grid's cells, the popup's commands, the boxes
  QString takeError, tableCaption, tableError, question;
};

QByteArray ShippedEnglish() {
  QFile file(QStringLiteral(TS_SOURCE_DIR "/lang/English.lng"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// Opens `Dialog` on `images` (device type `code`) with the service switch
// under the language file `file`, shows the factory data, then takes back
// a grid with a cell that is no number, enters a short table and asks for
// the factory defaults.
template <class Dialog>
FactoryPage ShowFactoryPageUnder(const QByteArray& file, const TBrioSetupImages& images, std::uint8_t code,
                                 const char* grabName) {
  // The form exists before the language is loaded, as at program start.
  auto dlg = std::make_unique<Dialog>();
  test_support::LanguageFixture language(file);
  dlg->FLng = &language.lng;
  dlg->ProgramArguments = {QStringLiteral("/SRVC")};
  FactoryPage p;
  dlg->ShowMessage = [&p](const QString& text) {
    (p.takeError.isEmpty() ? p.takeError : p.tableError) = text;
  };
  dlg->AskText = [&p](const QString& caption) {
    p.tableCaption = caption;
    return QStringLiteral("1\t2");
  };
  dlg->AskYesNo = [&p](const QString& question) {
    p.question = question;
    return false;
  };
  TBrioSetupContext context;
  context.DeviceType = code;
  context.RangeLow = -30.0f;
  context.RangeHigh = 1000.0f;
  EXPECT_TRUE(brio_test::OpenAsTheMainWindowDoes(*dlg, images, context));
  // With TS_GRAB=<folder>, a picture of every page (the factory page last).
  const bool grab = qEnvironmentVariableIsSet("TS_GRAB") && *grabName != '\0';
  const auto save = [&](const QString& suffix) {
    dlg->grab().save(qEnvironmentVariable("TS_GRAB") + QLatin1Char('/') + QLatin1String(grabName) + suffix +
                     QStringLiteral(".png"));
  };
  for (int page = 0; grab && page < dlg->pControl->count(); ++page) {
    dlg->pControl->setCurrentIndex(page);
    save(QStringLiteral("_%1").arg(page));
  }
  dlg->pControl->setCurrentIndex(Dialog::kPageKali);
  dlg->bDaten_Anzeigen->click();
  if (grab) save(QString());

  p.tab = dlg->pControl->tabText(Dialog::kPageKali);
  p.show = dlg->bDaten_Anzeigen->text();
  p.take = dlg->bDaten_uebernehmen->text();
  p.header0 = dlg->sgKali->Cells(0, 0);
  p.header1 = dlg->sgKali->Cells(1, 0);
  p.firstRow = dlg->sgKali->Cells(0, 1);
  p.all << dlg->windowTitle() << p.tab << p.show << p.take;
  for (int row = 0; row < dlg->sgKali->RowCount(); ++row)
    p.all << dlg->sgKali->Cells(0, row) << dlg->sgKali->Cells(1, row);
  for (QAction* action : dlg->PopupMenu1->actions()) p.all << action->text();

  dlg->sgKali->SetCells(1, 2, QStringLiteral("abc"));
  dlg->bDaten_uebernehmen->click();
  dlg->EingabeEnerTab1->trigger();
  dlg->btnDefault->click();
  p.all << p.takeError << p.tableCaption << p.tableError << p.question;
  dlg->hide();
  dlg->FLng = nullptr;
  return p;
}

struct DialogCase {
  const char* section;
  std::function<FactoryPage(const QByteArray&, const char*)> show;
};

std::vector<DialogCase> Dialogs() {
  return {
      {"Briov2DeviceSetupDLg",
       [](const QByteArray& f, const char* grab) {
         TBrioSetupImages images;
         images.HasTCKTable = true;
         images.DriverRangeLow = -30.0f;
         images.DriverRangeHigh = 1000.0f;
         return ShowFactoryPageUnder<TBriov2DeviceSetupDLg>(f, images, 8, grab);
       }},
      {"Kora_DeviceSetupDLg",
       [](const QByteArray& f, const char* grab) {
         return ShowFactoryPageUnder<TKora_DeviceSetupDLg>(f, kora_test::CanonicalImages(false), 10, grab);
       }},
      {"Dazo4_20DeviceSetupDLg",
       [](const QByteArray& f, const char* grab) {
         return ShowFactoryPageUnder<TDazo4_20DeviceSetupDLg>(
             f, dazo4_20_test::CanonicalImages({5, dazo4_20_test::Layout::Old}), 5, grab);
       }},
  };
}

TEST(BrioFactoryPageTextsTest, TheEnglishProgramReadsEnglish) {
  const QByteArray english = ShippedEnglish();
  for (const DialogCase& c : Dialogs()) {
    SCOPED_TRACE(c.section);
    const FactoryPage p = c.show(english, c.section);
    const QStringList german = test_support::NotEnglishIn(p.all.join(QLatin1Char('|')));
    EXPECT_TRUE(german.isEmpty()) << german.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(p.tab, QStringLiteral("Factory data"));
    EXPECT_EQ(p.show, QStringLiteral("Show data"));
    EXPECT_EQ(p.take, QStringLiteral("Take data"));
    EXPECT_EQ(p.header0, QStringLiteral("Parameter"));
    EXPECT_EQ(p.header1, QStringLiteral("Value"));
    EXPECT_EQ(p.firstRow, QStringLiteral("Serial number"));
    EXPECT_EQ(p.takeError, QStringLiteral("Error converting the data!"));
    EXPECT_EQ(p.tableCaption, QStringLiteral("30x Ener Tab separated by TAB"));
    EXPECT_EQ(p.tableError, QStringLiteral("Conversion error, no data changed"));
    EXPECT_FALSE(p.question.isEmpty());
  }
}

TEST(BrioFactoryPageTextsTest, AGermanLanguageFileSwitchesThemBack) {
  for (const DialogCase& c : Dialogs()) {
    SCOPED_TRACE(c.section);
    const QByteArray german = "[Language]\r\nLanguage=Deutsch\r\n[" + QByteArray(c.section) +
                              "]\r\nKali=Kali\r\nbDaten_Anzeigen=Daten anzeigen\r\n"
                              "[Other]\r\nFactoryValue=Wert\r\nFactorySerialNumber=Seriennummer\r\n"
                              "FactoryTakeError=Fehler beim konvertieren der Daten !\r\n"
                              "FactoryTableCaption=%dx %s getrennt durch TAB\r\n";
    const FactoryPage p = c.show(german, "");
    EXPECT_EQ(p.tab, QStringLiteral("Kali"));
    EXPECT_EQ(p.show, QStringLiteral("Daten anzeigen"));
    EXPECT_EQ(p.header1, QStringLiteral("Wert"));
    EXPECT_EQ(p.firstRow, QStringLiteral("Seriennummer"));
    EXPECT_EQ(p.takeError, QStringLiteral("Fehler beim konvertieren der Daten !"));
    EXPECT_EQ(p.tableCaption, QStringLiteral("30x Ener Tab getrennt durch TAB"));
  }
}

}  // namespace
