/*
 * Reads translated captions from a language INI file in the program folder and puts them on the
 * registered forms and their components, keyed by section = form name and key = component name.
 * LoadLanguage builds the language menus (once per run), then ReloadTexts writes keys missing from
 * the file with the current captions, applies the file's texts and raises OnLanguageChange.
 * Choosing a language file goes through SetFileName, which also exports an XML record. The loaded
 * flag, the menu-built flags and the text-read observer are globals shared by every instance, so
 * ReadText returns defaults in all instances until one has loaded a language.
 */
#include "ui/lng_ini_supp.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>

#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/logger.h"
#include "ui/caption_panel.h"
#include "ui/form_registry.h"
#include "ui/panel_status_bar.h"

namespace {

// Process-wide state shared by every instance.
bool g_languageLoaded = false;
// Set once a list has been built by any instance; LoadLanguage then never builds it again, and
// LanguageList finds the existing list by name.
bool g_menuListBuilt = false;
bool g_popupListBuilt = false;
TLngINISupp::TextReadObserver g_textReadObserver;

const QString kMessages = QStringLiteral("Messages");
const QString kOther = QStringLiteral("Other");
const QString kLanguage = QStringLiteral("Language");
const QString kCaption = QStringLiteral("Caption");
const QString kError = QStringLiteral("ERROR");
const QString kCrLf = QStringLiteral("\r\n");
// The quote itself plus the seven characters after it.
constexpr int kMarkerLength = 8;

// How a component takes its caption; the first kind that fits decides.
enum class CaptionKind { None, TabPage, Action, Menu, FileDialog, Button, Label, GroupBox, Panel, StatusBar };

// A QTabWidget keeps its pages in an inner QStackedWidget, so a page's parent is the stack and the
// stack's parent is the tab widget; the indexOf check confirms the widget really is one of its
// pages.
QTabWidget* TabWidgetOf(const QWidget* page) {
  const auto* stack = qobject_cast<const QStackedWidget*>(page->parentWidget());
  if (!stack) return nullptr;
  auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
  return tabs && tabs->indexOf(const_cast<QWidget*>(page)) >= 0 ? tabs : nullptr;
}

// Order matters: the tab-page test comes first, so a group box or label used as a tab page takes
// the tab's text, not its own title or text.
CaptionKind KindOf(const QObject* component) {
  if (const auto* widget = qobject_cast<const QWidget*>(component); widget && TabWidgetOf(widget))
    return CaptionKind::TabPage;
  if (qobject_cast<const QAction*>(component)) return CaptionKind::Action;
  if (qobject_cast<const QMenu*>(component)) return CaptionKind::Menu;
  if (qobject_cast<const QFileDialog*>(component)) return CaptionKind::FileDialog;
  if (qobject_cast<const QAbstractButton*>(component)) return CaptionKind::Button;
  if (qobject_cast<const QLabel*>(component)) return CaptionKind::Label;
  if (qobject_cast<const QGroupBox*>(component)) return CaptionKind::GroupBox;
  if (qobject_cast<const CaptionPanel*>(component)) return CaptionKind::Panel;
  if (qobject_cast<const PanelStatusBar*>(component)) return CaptionKind::StatusBar;
  return CaptionKind::None;
}

// The caption of a component that has one caption (not a status bar).
QString CaptionOf(const QObject* component, CaptionKind kind) {
  // Callers pass the kind from KindOf, which makes each static_cast valid and, for TabPage,
  // TabWidgetOf non-null.
  switch (kind) {
    case CaptionKind::TabPage: {
      const auto* page = static_cast<const QWidget*>(component);
      QTabWidget* tabs = TabWidgetOf(page);
      return tabs->tabText(tabs->indexOf(const_cast<QWidget*>(page)));
    }
    case CaptionKind::Action:
      return static_cast<const QAction*>(component)->text();
    case CaptionKind::Menu:
      return static_cast<const QMenu*>(component)->title();
    case CaptionKind::FileDialog:
      return static_cast<const QFileDialog*>(component)->windowTitle();
    case CaptionKind::Button:
      return static_cast<const QAbstractButton*>(component)->text();
    case CaptionKind::Label:
      return static_cast<const QLabel*>(component)->text();
    case CaptionKind::GroupBox:
      return static_cast<const QGroupBox*>(component)->title();
    case CaptionKind::Panel:
      return static_cast<const CaptionPanel*>(component)->Caption();
    case CaptionKind::StatusBar:
    case CaptionKind::None:
      break;
  }
  return {};
}

void SetCaptionOf(QObject* component, CaptionKind kind, const QString& text) {
  switch (kind) {
    case CaptionKind::TabPage: {
      auto* page = static_cast<QWidget*>(component);
      QTabWidget* tabs = TabWidgetOf(page);
      tabs->setTabText(tabs->indexOf(page), text);
      break;
    }
    case CaptionKind::Action:
      static_cast<QAction*>(component)->setText(text);
      break;
    case CaptionKind::Menu:
      static_cast<QMenu*>(component)->setTitle(text);
      break;
    case CaptionKind::FileDialog:
      static_cast<QFileDialog*>(component)->setWindowTitle(text);
      break;
    case CaptionKind::Button:
      static_cast<QAbstractButton*>(component)->setText(text);
      break;
    case CaptionKind::Label:
      static_cast<QLabel*>(component)->setText(text);
      break;
    case CaptionKind::GroupBox:
      static_cast<QGroupBox*>(component)->setTitle(text);
      break;
    case CaptionKind::Panel:
      static_cast<CaptionPanel*>(component)->SetCaption(text);
      break;
    case CaptionKind::StatusBar:
    case CaptionKind::None:
      break;
  }
}

// For example ("Bar1", 2) gives "Bar1.Panels[2]", the form PanelIndexOf parses back.
QString PanelKey(const QString& barName, int panel) {
  return barName + QStringLiteral(".Panels[") + QString::number(panel) + QLatin1Char(']');
}

// The panel number of a status-bar key "<bar>.Panels[<n>]": the digits
// between the "[" after the first "." and the next "]"; -1 when there are none.
int PanelIndexOf(const QString& key, int dot) {
  // For "Bar1.Panels[2]" with dot 4, open is 10 and close 12, so digits is "2" and the result is
  // 2.
  const qsizetype open = key.indexOf(QLatin1Char('['), dot);
  if (open < 0) return -1;
  const qsizetype close = key.indexOf(QLatin1Char(']'), open);
  if (close < 0) return -1;
  const QString digits = key.mid(open + 1, close - open - 1);
  // Six digits at most keep the number within int range; an empty "[]" or any non-digit gives -1.
  if (digits.isEmpty() || digits.size() > 6) return -1;
  for (QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
  return digits.toInt();
}

// Line markers: a double quote and the seven characters after it stand for a
// line break.
QString ExpandLineMarkers(const QString& value) {
  // For example "One\"abcdefgTwo" becomes "One\r\nTwo".
  if (!value.contains(QLatin1Char('"'))) return value;
  QString result;
  QString rest = value;
  while (!rest.isEmpty()) {
    const qsizetype quote = rest.indexOf(QLatin1Char('"'));
    if (quote < 0) {
      result += rest;
      break;
    }
    result += rest.left(quote) + kCrLf;
    // A marker cut short at the end of the text removes the rest of it rather than running past
    // the end.
    rest.remove(0, std::min<qsizetype>(quote + kMarkerLength, rest.size()));
  }
  return result;
}

// Escapes only the three characters that matter inside element content, as RecordXml uses it.
QString XmlEscaped(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (QChar c : text) {
    if (c == QLatin1Char('&')) {
      result += QStringLiteral("&amp;");
    } else if (c == QLatin1Char('<')) {
      result += QStringLiteral("&lt;");
    } else if (c == QLatin1Char('>')) {
      result += QStringLiteral("&gt;");
    } else {
      result += c;
    }
  }
  return result;
}

QString FileNamePart(const QString& value) {
  // Either separator counts; with none, both indexes are -1 and mid(0) returns the whole value,
  // e.g. "a/b\\de.lng" gives "de.lng".
  const qsizetype cut = std::max(value.lastIndexOf(QLatin1Char('/')), value.lastIndexOf(QLatin1Char('\\')));
  return value.mid(cut + 1);
}

QString UserSubfolder() {
  const QString name = QCoreApplication::applicationName();
  // An empty application name falls back to a fixed folder name so the folder path never ends in
  // an empty part.
  return name.isEmpty() ? QStringLiteral("ThermaSentinel") : name;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
// short write leaves any earlier file untouched; cancelWriting makes commit discard the partial
// data.
bool WriteFileAtomically(const QString& path, const QByteArray& data) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(data) != data.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace

TLngINISupp::TLngINISupp(QObject* owner) : QObject(owner) {}

TLngINISupp::~TLngINISupp() = default;

// Opens the INI file lazily on first use and keeps it until SetFileName or UnloadLanguage resets
// it; an empty file name gives null, which every caller treats as "no file".
IniFile* TLngINISupp::File() const {
  if (fileName_.isEmpty()) return nullptr;
  if (!file_) file_ = std::make_unique<IniFile>(fileName_);
  return file_.get();
}

// The non-empty name keeps File() and ReloadTexts from treating the file as unset, and File()
// keeps this in-memory content because file_ is already set.
void TLngINISupp::SetContentForTesting(const QByteArray& content) {
  fileName_ = QStringLiteral("memory.lng");
  file_ = std::make_unique<IniFile>(IniFile::FromContent(content));
}

bool TLngINISupp::SetFileName(const QString& value) {
  const QString name = FileNamePart(value);
  // Only the bare file name is kept, so every language file is looked up in the program folder; an
  // empty name clears the file.
  fileName_ = name.isEmpty() ? QString() : Folders::ProgramFolder() + QLatin1Char('/') + name;
  file_.reset();
  // The record is exported on every call, even when the name was cleared, in which case it holds
  // only the four fixed entries.
  return ExportRecord(QStringLiteral("Record"), QStringLiteral("generic"));
}

void TLngINISupp::SetTextReadObserver(TextReadObserver observer) { g_textReadObserver = std::move(observer); }

QString TLngINISupp::ReadText(const QString& key, const QString& defaultText, const QString& section) const {
  // The observer sees every lookup with its default, whether or not a language is loaded.
  if (g_textReadObserver) g_textReadObserver(section, key, defaultText);
  // Until a language is loaded, texts come from the code's defaults and the file is not opened.
  if (!g_languageLoaded) return defaultText;
  const IniFile* file = File();
  if (!file) return defaultText;
  return ExpandLineMarkers(file->ReadString(section, key, defaultText));
}

QString TLngINISupp::MessageText(const QString& key, const QString& defaultText) const {
  return ReadText(key, defaultText, kMessages);
}

QString TLngINISupp::OtherText(const QString& key, const QString& defaultText) const {
  return ReadText(key, defaultText, kOther);
}

// The key doubles as the default, so a missing entry shows the key itself.
QString TLngINISupp::OtherTextOrKey(const QString& key) const { return ReadText(key, key, kOther); }

bool TLngINISupp::LoadLanguage() {
  // The flags are process-wide, so only the first LoadLanguage of a run, in any instance, builds
  // the lists.
  if (menu_ && !g_menuListBuilt) BuildLanguageMenu();
  if (popupMenu_ && !g_popupListBuilt) BuildLanguagePopup();
  // Fails only when no file name is set; the loaded flag is set afterwards, so it stays false
  // after such a failure.
  if (!ReloadTexts()) return false;
  g_languageLoaded = true;
  return true;
}

// After this, ReadText returns defaults and ReloadTexts fails until a new file name is set.
void TLngINISupp::UnloadLanguage() {
  g_languageLoaded = false;
  fileName_.clear();
  file_.reset();
}

bool TLngINISupp::ReloadTexts() {
  if (fileName_.isEmpty()) {
    ShowMessage(QStringLiteral("ERROR!!!\r\nFile not preset!"));
    return false;
  }
  const QFileInfo info(fileName_);
  // A missing or unreadable file only warns; the steps below still run.
  if (!info.isFile() || !info.isReadable()) {
    ShowMessage(QStringLiteral("WARNING!!!\r\n Language File Not Found! Its now creating a new!"));
  }
  WriteMissingKeys();
  ApplyTexts();
  // The flag is set by LoadLanguage only after this returns, so OnLanguageChange fires only when a
  // language was already loaded before this call, not on the first load of a run.
  if (g_languageLoaded && OnLanguageChange) OnLanguageChange(this);
  return true;
}

void TLngINISupp::WriteMissingKeys() {
  if (readOnly_) return;
  for (QWidget* form : FormRegistry::Forms()) {
    const QString section = form->objectName();
    // The form name is its section, so a form without a name cannot be stored and is skipped.
    if (section.isEmpty()) continue;
    WriteIfMissing(section, kCaption, form->windowTitle());
    for (QObject* component : FormRegistry::Components(form)) {
      const CaptionKind kind = KindOf(component);
      if (kind == CaptionKind::None) continue;
      // A status bar has one key per panel instead of one caption, e.g. "Bar1.Panels[0]" and
      // "Bar1.Panels[1]" for two panels.
      if (kind == CaptionKind::StatusBar) {
        const auto* bar = static_cast<const PanelStatusBar*>(component);
        for (int i = 0; i < bar->PanelCount(); ++i)
          WriteIfMissing(section, PanelKey(bar->objectName(), i), bar->PanelText(i));
        continue;
      }
      WriteIfMissing(section, component->objectName(), CaptionOf(component, kind));
    }
  }
}

void TLngINISupp::WriteIfMissing(const QString& section, const QString& key, const QString& value) {
  if (readOnly_) return;
  IniFile* file = File();
  // Existing entries are never overwritten, so translated values survive; only keys the file lacks
  // get the current caption.
  if (!file || file->ValueExists(section, key)) return;
  file->WriteString(section, key, value);
}

namespace {

// Sets the captions of `form` and its named controls from the keys of its
// section.
void ApplyFormTexts(const IniFile& file, const QString& section, const QStringList& keys, QWidget* form) {
  // The components are classified once per form rather than once per key.
  std::vector<std::pair<QObject*, CaptionKind>> components;
  for (QObject* component : FormRegistry::Components(form)) {
    const CaptionKind kind = KindOf(component);
    if (kind != CaptionKind::None) components.emplace_back(component, kind);
  }
  for (const QString& key : keys) {
    // The key comes from the section itself, so the ERROR default shows only if the file changes
    // in between.
    const QString value = file.ReadString(section, key, kError);
    // The Caption key sets the form's title and is still matched against component names below.
    if (FormRegistry::SameName(key, kCaption)) form->setWindowTitle(value);
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    // The bar name is the part before the first dot; a key starting with a dot or with no dot has
    // none, so it never reaches a status bar.
    const QString barName = dot > 0 ? key.left(dot) : QString();
    for (const auto& [component, kind] : components) {
      if (kind == CaptionKind::StatusBar) {
        if (barName.isEmpty() || !FormRegistry::SameName(component->objectName(), barName)) continue;
        // A key naming no panel of the bar is ignored like any other
        // key that matches nothing.
        auto* bar = static_cast<PanelStatusBar*>(component);
        // Keys whose bar name matches but whose panel number is missing or out of range change
        // nothing.
        const int panel = PanelIndexOf(key, static_cast<int>(dot));
        if (panel >= 0 && panel < bar->PanelCount()) bar->SetPanelText(panel, value);
        continue;
      }
      if (FormRegistry::SameName(component->objectName(), key)) SetCaptionOf(component, kind, value);
    }
  }
}

}  // namespace

void TLngINISupp::ApplyTexts(QWidget* form) {
  // Meant for a single form, such as one created after loading; nothing happens until a language
  // is loaded.
  const IniFile* file = g_languageLoaded && form != nullptr ? File() : nullptr;
  if (file == nullptr || form->objectName().isEmpty()) return;
  ApplyFormTexts(*file, form->objectName(), file->ReadSection(form->objectName()), form);
}

void TLngINISupp::ApplyTexts() {
  if (const IniFile* file = File()) {
    // Unlike the one-form overload, this does not check the loaded flag; it walks the file's
    // sections and applies each to every registered form of that name, so several open instances
    // of one form all get the texts.
    for (const QString& section : file->ReadSections()) {
      const QList<QWidget*> forms = FormRegistry::FindForms(section);
      if (forms.isEmpty()) continue;
      const QStringList keys = file->ReadSection(section);
      for (QWidget* form : forms) ApplyFormTexts(*file, section, keys, form);
    }
  }
  // Without a file the title falls back to the plain word used as the section name.
  const QString caption =
      File() ? File()->ReadString(kLanguage, QStringLiteral("mLanguage"), kLanguage) : kLanguage;
  // The caption names the language list wherever it went: inside the
  // chosen top-level entry, or at the end of the menu bar when that entry
  // does not exist (the entry at the chosen place is then one of the
  // languages, which keeps its own name).
  if (QMenu* list = LanguageList()) list->setTitle(caption);
  // The help file name is cleared when no file is set or the file has no HelpFile entry.
  helpFile_ = File() ? File()->ReadString(kLanguage, QStringLiteral("HelpFile"), QString()) : QString();
}

// Returns bare file names, sorted by name ignoring case, hidden and system files included.
QStringList TLngINISupp::LanguageFiles(const QString& folder) {
  QStringList result;
  const QDir dir(folder);
  const QFileInfoList entries = dir.entryInfoList(
      {QStringLiteral("*.lng")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
  // The mode's write bits, whoever runs the program.
  constexpr auto kAnyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  for (const QFileInfo& entry : entries) {
    if (!entry.isFile()) continue;
    // A file counts as writable when any of the owner, group or other write bits is set.
    if (!(entry.permissions() & kAnyWrite)) continue;  // read-only files are not offered
    result.append(entry.fileName());
  }
  return result;
}

QMenu* TLngINISupp::CreateLanguageList(QWidget* parent, const QString& name, const QString& itemPrefix,
                                       bool popup) {
  auto* list = new QMenu(kLanguage, parent);
  list->setObjectName(name);
  list->setProperty(FormRegistry::kExcludedProperty, true);
  const QString folder = Folders::ProgramFolder();
  for (const QString& file : LanguageFiles(folder)) {
    const IniFile ini(folder + QLatin1Char('/') + file);
    // Each file is opened to read the name it gives itself in [Language]; a file without one shows
    // ERROR.
    QAction* item = list->addAction(ini.ReadString(kLanguage, kLanguage, kError));
    // The item's name carries the file's base name (with "P" in front in the popup), and the click
    // handlers rebuild the file name from it by adding ".lng" and, for the popup, dropping the
    // first character; e.g. "de.lng" gives "de" or "Pde".
    item->setObjectName(itemPrefix + QFileInfo(file).completeBaseName());
    connect(item, &QAction::triggered, this, [this, item, popup] {
      if (popup) {
        PopupLanguageItemClick(item);
      } else {
        LanguageItemClick(item);
      }
    });
  }
  return list;
}

// findChild searches all descendants, so the list is found whether it sits in a submenu or
// directly on the menu bar.
QMenu* TLngINISupp::LanguageList() const {
  if (languageList_) return languageList_;
  // The list may have been built by another component on the same menu
  // (the lists are built once per run).
  return menu_ ? menu_->findChild<QMenu*>(QStringLiteral("LngItem")) : nullptr;
}

void TLngINISupp::BuildLanguageMenu() {
  if (!menu_) return;
  QMenu* target = nullptr;
  const QList<QAction*> entries = menu_->actions();
  // Example: with menuItemNo_ 1 and menuSubItemNo_ 2, and the second entry's submenu holding five
  // items, the list is inserted before the third item.
  if (menuItemNo_ >= 0 && menuItemNo_ < entries.size()) {
    QMenu* sub = entries[menuItemNo_]->menu();
    // A sub-item number equal to the item count is accepted and appends the list at the end of the
    // submenu; any other out-of-range number, or an entry without a submenu, puts the list on the
    // menu bar instead.
    if (sub && menuSubItemNo_ >= 0 && sub->actions().size() >= menuSubItemNo_) target = sub;
  }
  QMenu* list = CreateLanguageList(target ? static_cast<QWidget*>(target) : menu_.data(),
                                   QStringLiteral("LngItem"), QString(), false);
  languageList_ = list;
  if (target) {
    const QList<QAction*> items = target->actions();
    // A null 'before' makes insertMenu append.
    QAction* before = menuSubItemNo_ < items.size() ? items[menuSubItemNo_] : nullptr;
    target->insertMenu(before, list);
  } else {
    menu_->addMenu(list);
  }
  g_menuListBuilt = true;
}

// The popup list is always appended at the end of the popup menu.
void TLngINISupp::BuildLanguagePopup() {
  if (!popupMenu_) return;
  QMenu* list = CreateLanguageList(popupMenu_, QStringLiteral("PLngItem"), QStringLiteral("P"), true);
  popupMenu_->addMenu(list);
  g_popupListBuilt = true;
}

// A failed export is reported but does not stop the language from loading.
void TLngINISupp::LanguageItemClick(QAction* item) {
  const bool exported = SetFileName(item->objectName() + QStringLiteral(".lng"));
  if (!exported && OnExportFailed) OnExportFailed(exportFolder_);
  LoadLanguage();
}

void TLngINISupp::PopupLanguageItemClick(QAction* item) {
  const bool exported = SetFileName(item->objectName().mid(1) + QStringLiteral(".lng"));
  if (!exported && OnExportFailed) OnExportFailed(exportFolder_);
  LoadLanguage();
}

// Each key of the section becomes "<Var><ID>key</ID><tag>value</tag></Var>" with a CRLF, the value
// defaulting to the key; the four fixed entries always follow, whatever the section holds.
QString TLngINISupp::RecordXml(const QString& section, const QString& tag) const {
  const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
  const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
  auto var = [&](const QString& id, const QString& value) {
    return QStringLiteral("<Var><ID>") + XmlEscaped(id) + QStringLiteral("</ID>") + open + XmlEscaped(value) +
           close + QStringLiteral("</Var>") + kCrLf;
  };
  QString xml = QStringLiteral("<Vars>") + kCrLf;
  if (const IniFile* file = File()) {
    for (const QString& key : file->ReadSection(section))
      xml += var(key, file->ReadString(section, key, key));
  }
  xml += var(QStringLiteral("Revision"), QStringLiteral("Rev. ") + revision_);
  xml += var(QStringLiteral("CopyRight"), copyRight_);
  xml += var(QStringLiteral("ISRecord"), isRecord_);
  xml += var(QStringLiteral("ApplicationKey"), applicationKey_);
  xml += QStringLiteral("</Vars>") + kCrLf;
  return xml;
}

bool TLngINISupp::ExportRecord(const QString& section, const QString& tag) {
  const QByteArray data = RecordXml(section, tag).toUtf8();
  const QString name = QStringLiteral("/language.xml");
  // The first folder is remembered even if the write below fails there, and OnExportFailed is
  // given this folder.
  QString folder = Folders::WritableProgramFolderOr(UserSubfolder());
  exportFolder_ = folder;
  if (WriteFileAtomically(folder + name, data)) {
    exportedFile_ = folder + name;
    return true;
  }
  // The program folder looked writable but was not (or the disk is full):
  // the per-user folder is the second place.
  const QString userFolder = Folders::UserDataFolder(UserSubfolder());
  // The fallback is tried only when it differs from the first folder, so the same path is never
  // written twice.
  if (userFolder != folder && WriteFileAtomically(userFolder + name, data)) {
    exportedFile_ = userFolder + name;
    return true;
  }
  Logger::Warning(QStringLiteral("Language"),
                  QStringLiteral("language.xml could not be written to ") + folder);
  // Both writes failed: a warning is logged and the caller gets false.
  return false;
}

// When OnShowMessage is set it receives the text instead of the modal message box.
void TLngINISupp::ShowMessage(const QString& text) {
  if (OnShowMessage) {
    OnShowMessage(text);
    return;
  }
  QMessageBox::information(nullptr, QApplication::applicationDisplayName(), text);
}

bool TLngINISupp::LanguageLoaded() { return g_languageLoaded; }

// The text-read observer is left as it is; clearing the built flags lets the next LoadLanguage
// build its lists again.
void TLngINISupp::ResetSharedStateForTesting() {
  g_languageLoaded = false;
  g_menuListBuilt = false;
  g_popupListBuilt = false;
}
