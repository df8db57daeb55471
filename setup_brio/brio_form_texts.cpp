/*
 * Looks up the dialog's display texts through the language pointer its owner holds, and falls back
 * to the built-in English when none is set; the same texts are used to refill combo boxes. Keys
 * are read as Latin-1 and defaults as UTF-8. Each lookup dereferences the language field anew.
 * Fill is the common path: FillAmbientSources and FillAlarmModes first build localized defaults,
 * then hand them to it.
 */
#include "setup_brio/brio_form_texts.h"

#include <QComboBox>
#include <algorithm>

#include "ui/lng_ini_supp.h"

// Each list names its control, the key prefix that Fill appends the item number to, and the
// defaults. For example, hold-mode item 2 is read under "_cbHoldMode_2" with the default "Valley
// hold".
const TBrioFormTexts::TList TBrioFormTexts::kHoldModes = {
    "cbHoldMode", "_cbHoldMode_", {"Off", "Peak hold", "Valley hold", "Adv. peak hold", "Adv. valley hold"}};
const TBrioFormTexts::TList TBrioFormTexts::kAlarmSources = {
    "cbBlueLEDalarmSource",
    "_cbBlueLEDalarmSource_",
    {"Process temp", "Actually temp", "Head temp", "Electronic temp"}};
const TBrioFormTexts::TList TBrioFormTexts::kLedModes = {
    "cbBlueLEDMode",
    "_cbBlueLEDmode_",
    {"off", "LED alarm", "automatic aiming support", "self diagnostic", "Percent of range"}};
const TBrioFormTexts::TList TBrioFormTexts::kSightingModes = {
    "cbSightingMode", "_cbSightingMode_", {"searching maximum", "searching minimum"}};

QString TBrioFormTexts::Text(const char* key, const char* defaultText) const {
  const QString k = QString::fromLatin1(key), d = QString::fromUtf8(defaultText);
  // The form name selects the section, so the same key can hold different texts in different
  // forms.
  return *language_ ? (*language_)->ReadText(k, d, QString::fromLatin1(form_)) : d;
}

QString TBrioFormTexts::OtherText(const char* key, const char* defaultText) const {
  const QString k = QString::fromLatin1(key), d = QString::fromUtf8(defaultText);
  return *language_ ? (*language_)->OtherText(k, d) : d;
}

QString TBrioFormTexts::OtherTextOrKey(const char* key) const {
  const QString k = QString::fromLatin1(key);
  return *language_ ? (*language_)->OtherTextOrKey(k) : k;
}

QString TBrioFormTexts::MessageText(const char* key, const char* defaultText) const {
  const QString k = QString::fromLatin1(key), d = QString::fromUtf8(defaultText);
  return *language_ ? (*language_)->MessageText(k, d) : d;
}

QString TBrioFormTexts::UnitText(bool fahrenheit) const {
  return fahrenheit ? OtherText(LNG_OTHER_TEXT("UnitFahrenheit", "°F"))
                    : OtherText(LNG_OTHER_TEXT("UnitCelsius", "°C"));
}

void TBrioFormTexts::Fill(QComboBox* combo, const char* keyPrefix,
                          std::initializer_list<const char*> defaults, int count) const {
  combo->clear();
  int n = 0;
  for (const char* d : defaults) {
    if (n >= count) break;
    // Keys are the prefix plus the index, e.g. "_cbAmb_Src_0" and "_cbAmb_Src_1". Items stop at
    // `count` or when the defaults run out, whichever comes first.
    const QByteArray key = QByteArray(keyPrefix) + QByteArray::number(n);
    combo->addItem(Text(key.constData(), d));
    ++n;
  }
  // Selecting item 0 drops any earlier choice; on an empty list Qt leaves the index at -1 instead.
  combo->setCurrentIndex(0);
}

void TBrioFormTexts::FillAmbientSources(QComboBox* combo) const {
  const QString internal =
      QStringLiteral("Internal (") + OtherTextOrKey(LNG_OTHER_KEY("Head")) + QStringLiteral(")");
  // The UTF-8 copy must live until Fill returns, because only its raw pointer goes into the
  // default list.
  const QByteArray internalText = internal.toUtf8();
  Fill(combo, "_cbAmb_Src_", {internalText.constData(), "Fixed value"});
}

void TBrioFormTexts::FillAlarmModes(QComboBox* combo, const char* keyPrefix) const {
  const QString normally = OtherTextOrKey(LNG_OTHER_KEY("Normally")) + QStringLiteral(" ");
  // Both items share the looked-up "Normally " prefix, and both byte arrays stay alive across the
  // Fill call that uses their pointers.
  const QByteArray open = (normally + OtherTextOrKey(LNG_OTHER_KEY("Open"))).toUtf8();
  const QByteArray close = (normally + OtherTextOrKey(LNG_OTHER_KEY("Close"))).toUtf8();
  Fill(combo, keyPrefix, {open.constData(), close.constData()});
}

void TBrioFormTexts::CopyItems(const QComboBox* from, QComboBox* to, bool keepItem) {
  QStringList items;
  for (int i = 0; i < from->count(); ++i) items << from->itemText(i);
  // The index is read before clearing because clear() resets it.
  const int index = to->currentIndex();
  to->clear();
  to->addItems(items);
  // With keepItem, the old index is clamped into the new list: index 5 over 3 items becomes 2, and
  // -1 becomes 0. Otherwise item 0 is selected.
  to->setCurrentIndex(keepItem ? std::clamp(index, 0, static_cast<int>(items.size()) - 1) : 0);
}
