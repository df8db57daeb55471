#pragma once

// The German words and misspellings the English program must not show
// (tests/lang/not_english_words.txt), and where a text holds one.

#include <QFile>
#include <QString>
#include <QStringList>

namespace test_support {

// The list's entries; empty when the file cannot be read.
inline QStringList NotEnglishWords() {
  QFile file(QStringLiteral(TS_SOURCE_DIR "/tests/lang/not_english_words.txt"));
  QStringList words;
  if (!file.open(QIODevice::ReadOnly)) return words;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) words << line;
  }
  return words;
}

// The entries of the list found in `text` (in any case).
inline QStringList NotEnglishIn(const QString& text) {
  static const QStringList words = NotEnglishWords();
  QStringList found;
  for (const QString& word : words)
    if (text.contains(word, Qt::CaseInsensitive)) found << word;
  return found;
}

}  // namespace test_support
