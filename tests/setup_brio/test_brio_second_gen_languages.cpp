// The second-generation setup dialogs under a hand-made German language
// file: the forms exist before the language is loaded (as at program
// start), take their caption, page and button texts from their own
// section, fill their lists from the file when they are shown, and ask the
// factory-default question in the file's words. What the file lacks stays
// English.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <vector>

#include "setup_brio/briov2_device_setup_dlg.h"
#include "setup_brio/dazo4_20_device_setup_dlg.h"
#include "setup_brio/kora_device_setup_dlg.h"
#include "tests/support/language_fixture.h"

namespace {

// What one dialog shows under the file.
struct ShownTexts {
  QString title, firstTab, load, save, peakHold, valleyHold, question;
};

// Builds the dialog before the language is loaded, then shows it on empty
// images of `code` and asks for the factory defaults from the button.
template <class Dialog>
ShownTexts ShowTextsUnder(const QByteArray& file, std::uint8_t code) {
  auto dlg = std::make_unique<Dialog>();
  test_support::LanguageFixture language(file);
  dlg->FLng = &language.lng;
  ShownTexts s;
  s.title = dlg->windowTitle();
  s.firstTab = dlg->pControl->tabText(0);
  s.load = dlg->btnLoad->text();
  s.save = dlg->btnSave->text();
  TBrioSetupImages images;
  images.Config.Loaded = true;
  images.Calibration.Loaded = true;
  TBrioSetupContext context;
  context.DeviceType = code;
  dlg->SetImages(images, context);
  dlg->ParamsToControls();
  dlg->show();
  s.peakHold = dlg->cbHoldMode->itemText(1);
  s.valleyHold = dlg->cbHoldMode->itemText(2);
  dlg->AskYesNo = [&s](const QString& question) {
    s.question = question;
    return false;
  };
  dlg->btnDefault->click();
  dlg->hide();
  dlg->FLng = nullptr;
  return s;
}

struct LanguageCase {
  const char* section;
  std::function<ShownTexts(const QByteArray&)> show;
  // Where the dialog takes its hold-mode items and its question from.
  QByteArray holdItems;
  QByteArray question;
  const char* questionText;
};

TEST(BrioSecondGenLanguagesTest, AGermanFileSwitchesCaptionsListsAndQuestions) {
  const std::vector<LanguageCase> cases = {
      {"Briov2DeviceSetupDLg",
       [](const QByteArray& f) { return ShowTextsUnder<TBriov2DeviceSetupDLg>(f, 8); },
       "_cbHoldMode_1=Spitzenwert halten\r\n", "[Messages]\r\nAreYouSure=Sind Sie sicher ?\r\n",
       "Sind Sie sicher ?"},
      {"Kora_DeviceSetupDLg", [](const QByteArray& f) { return ShowTextsUnder<TKora_DeviceSetupDLg>(f, 10); },
       "_cbHoldMode_1=Spitzenwert halten\r\n", "[Messages]\r\nAreYouSure=Sind Sie sicher ?\r\n",
       "Sind Sie sicher ?"},
      {"Dazo4_20DeviceSetupDLg",
       [](const QByteArray& f) { return ShowTextsUnder<TDazo4_20DeviceSetupDLg>(f, 5); }, "",
       "[Other]\r\nPeakHold=Spitzenwert halten\r\nYouAreSure=Sind Sie sicher ?\r\n", "Sind Sie sicher ?"},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.section);
    const QByteArray file = "[Language]\r\nLanguage=Deutsch\r\n[" + QByteArray(c.section) +
                            "]\r\nCaption=Ger\xE4teeinstellung\r\nGeneral=Allgemein\r\n"
                            "btnLoad=Konfiguration laden\r\n" +
                            c.holdItems + c.question;
    const ShownTexts s = c.show(file);
    EXPECT_EQ(s.title, QString::fromUtf8("Geräteeinstellung"));
    EXPECT_EQ(s.firstTab, QStringLiteral("Allgemein"));
    EXPECT_EQ(s.load, QStringLiteral("Konfiguration laden"));
    EXPECT_EQ(s.save, QStringLiteral("Save Config"));  // not in the file
    EXPECT_EQ(s.peakHold, QStringLiteral("Spitzenwert halten"));
    EXPECT_EQ(s.valleyHold, QStringLiteral("Valley hold"));  // not in the file
    EXPECT_EQ(s.question, QString::fromLatin1(c.questionText));
  }
}

}  // namespace
