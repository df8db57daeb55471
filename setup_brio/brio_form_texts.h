#pragma once

#include <QString>
#include <climits>
#include <functional>
#include <initializer_list>

class QComboBox;
class TLngINISupp;

// The texts a second-generation setup dialog reads from the language file
// (its own section, the form's name; "Other"; "Messages"), each with its
// English default while no language is set, and the lists it refills from
// them at every showing.
class TBrioFormTexts {
 public:
  // `language` is the dialog's language field (read at every lookup: the
  // main window sets it after creating the dialog).
  TBrioFormTexts(const char* formName, TLngINISupp* const* language) : form_(formName), language_(language) {}

  QString Text(const char* key, const char* defaultText) const;
  QString OtherText(const char* key, const char* defaultText) const;
  QString OtherTextOrKey(const char* key) const;
  QString MessageText(const char* key, const char* defaultText) const;
  // OtherText as a function, for the widget-free tables that name their keys.
  std::function<QString(const char* key, const char* defaultText)> OtherTexts() const {
    return [this](const char* key, const char* defaultText) { return OtherText(key, defaultText); };
  }
  // "UnitFahrenheit" ("°F") or "UnitCelsius" ("°C").
  QString UnitText(bool fahrenheit) const;

  // A list refilled at showing: the texts of its keys (the prefix and the
  // item number), at most `count` of them; item 0 selected.
  struct TList {
    const char* Control;
    const char* KeyPrefix;
    std::initializer_list<const char*> Defaults;
  };
  void Fill(QComboBox* combo, const char* keyPrefix, std::initializer_list<const char*> defaults,
            int count = INT_MAX) const;
  // "Internal (" + the "Other" text of "Head" + ")" and "Fixed value".
  void FillAmbientSources(QComboBox* combo) const;
  // "Normally Open" and "Normally Close", each word the "Other" text of its key.
  void FillAlarmModes(QComboBox* combo, const char* keyPrefix) const;
  // `to` gets the items of `from`; its item stays where it can (else item 0).
  static void CopyItems(const QComboBox* from, QComboBox* to, bool keepItem);

  // The lists both second-generation dialogs show alike.
  static const TList kHoldModes;
  static const TList kAlarmSources;
  static const TList kLedModes;
  static const TList kSightingModes;

 private:
  const char* form_;
  TLngINISupp* const* language_;
};
