#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <clocale>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The families a fontconfig file resolves others to: its aliases, each as
// (family asked for, family preferred).
std::vector<std::pair<QString, QString>> AliasesOf(QFile& file) {
  std::vector<std::pair<QString, QString>> aliases;
  QXmlStreamReader xml(&file);
  QString asked;
  bool inAlias = false, inPrefer = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("alias")) {
        inAlias = true;
        asked.clear();
      } else if (inAlias && xml.name() == QLatin1String("prefer")) {
        inPrefer = true;
      } else if (inAlias && xml.name() == QLatin1String("family")) {
        const QString family = xml.readElementText().trimmed();
        if (!inPrefer && asked.isEmpty())
          asked = family;
        else if (inPrefer && !asked.isEmpty())
          aliases.emplace_back(asked, family);
      }
    } else if (xml.isEndElement()) {
      if (xml.name() == QLatin1String("alias")) inAlias = false;
      if (xml.name() == QLatin1String("prefer")) inPrefer = false;
    }
  }
  return aliases;
}

// The fonts the tests measure texts in are those of the font set that
// FONTCONFIG_FILE names, and no others: every family the set resolves
// (Arial to the set's own family, the generic families to DejaVu Sans) is
// what Qt draws with. When the set's fonts are missing, fontconfig falls
// back to whatever is left, and every measurement would be made in fonts
// nobody chose: then no test runs.
class PinnedFonts : public ::testing::Environment {
 public:
  void SetUp() override {
    const QString path = qEnvironmentVariable("FONTCONFIG_FILE");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly))
        << "The font set " << path.toStdString() << " cannot be read.";
    const auto aliases = AliasesOf(file);
    ASSERT_FALSE(aliases.empty()) << "The font set " << path.toStdString() << " resolves no family.";
    // Qt adds the foundry to a family some other foundry also has.
    static const QRegularExpression foundry(QStringLiteral(R"(\s*\[[^\]]*\]$)"));
    for (const auto& [asked, preferred] : aliases) {
      const QString drawn = QFontInfo(QFont(asked)).family().remove(foundry);
      if (drawn != preferred)
        ADD_FAILURE()
            << "The font set " << path.toStdString() << " draws \"" << asked.toStdString() << "\" in \""
            << preferred.toStdString() << "\", but Qt draws it in \"" << drawn.toStdString()
            << "\": the set's fonts are not installed (scripts/install-deps.sh installs fonts-dejavu-core, "
               "fonts-liberation2 and fonts-urw-base35).";
    }
    if (::testing::Test::HasFailure())
      GTEST_FAIL() << "No test runs in fonts other than those of the font set.";
  }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("LC_ALL", "C", 1);
  // The default font set unless the test run names another; child
  // processes (the programs end-to-end tests start) inherit it.
  setenv("FONTCONFIG_FILE", TS_DEFAULT_FONTCONFIG_FILE, 0);
  std::setlocale(LC_ALL, "C");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  ::testing::AddGlobalTestEnvironment(new PinnedFonts);
  return RUN_ALL_TESTS();
}
