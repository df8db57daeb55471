#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>
#include <clocale>
#include <cstdlib>
#include <iostream>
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

// The Debian package each family of the font sets comes in.
QString PackageOf(const QString& family) {
  static const std::pair<const char*, const char*> packages[] = {
      {"DejaVu Sans", "fonts-dejavu-core"},
      {"DejaVu Sans Mono", "fonts-dejavu-core"},
      {"Liberation Sans", "fonts-liberation2"},
      {"Nimbus Sans", "fonts-urw-base35"},
  };
  for (const auto& [name, package] : packages)
    if (family == QLatin1String(name)) return QLatin1String(package);
  return {};
}

// The fonts the tests measure texts in are those of the font set that
// FONTCONFIG_FILE names, and no others: every family the set resolves
// (Arial to the set's own family, the generic families to DejaVu Sans) is
// what Qt draws with. When the set's fonts are missing, fontconfig falls
// back to whatever is left, and every measurement would be made in fonts
// nobody chose. Returns what is wrong, empty when the set is in place.
QStringList FontSetProblems() {
  const QString path = qEnvironmentVariable("FONTCONFIG_FILE");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("The font set %1 cannot be read.").arg(path)};
  const auto aliases = AliasesOf(file);
  if (aliases.empty()) return {QStringLiteral("The font set %1 resolves no family.").arg(path)};
  // Qt adds the foundry to a family some other foundry also has.
  static const QRegularExpression foundry(QStringLiteral(R"(\s*\[[^\]]*\]$)"));
  QStringList problems;
  for (const auto& [asked, preferred] : aliases) {
    const QString drawn = QFontInfo(QFont(asked)).family().remove(foundry);
    if (drawn == preferred) continue;
    const QString package = PackageOf(preferred);
    problems
        << QStringLiteral("The font set %1 draws \"%2\" in \"%3\", but Qt draws it in \"%4\": %5")
               .arg(path, asked, preferred, drawn,
                    package.isEmpty()
                        ? QStringLiteral("the set's fonts are missing.")
                        : QStringLiteral("the set's fonts are missing (Debian package %1).").arg(package));
  }
  return problems;
}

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
  // No test runs in fonts other than those of the font set. The check comes
  // before the tests and fails the program: a failure in a test environment
  // would have GoogleTest report every test as skipped, and a skipped test
  // passes a CTest run. Listing the tests needs no fonts.
  if (!GTEST_FLAG_GET(list_tests)) {
    const QStringList problems = FontSetProblems();
    if (!problems.isEmpty()) {
      for (const QString& problem : problems) std::cerr << problem.toStdString() << '\n';
      std::cerr << "No test runs in fonts other than those of the font set "
                   "(scripts/install-deps.sh installs them)."
                << std::endl;
      return 1;
    }
  }
  return RUN_ALL_TESTS();
}
