#pragma once

#include <QHash>
#include <QString>
#include <initializer_list>
#include <span>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QBoxLayout;
class QTabWidget;
class QWidget;
class CaptionPanel;
class RadioGroup;
class TDSpinEdit;

// Builds a setup dialog's pages from tables: one row per control, with the
// parent it sits on (a page or a group, by name), its kind, name, caption,
// hint and place. The controls carry their names as object names, which the
// language file, the configuration files and the control binder look them up
// by; the builder keeps them by name for the dialog to pick up.
//
// Texts in the rows are UTF-8. The single-control makers are public so a
// dialog can add controls whose names are made at run time (rows of a
// table numbered 0 to 9 and the like) from a loop over one row maker.
class TSetupFormBuilder {
 public:
  enum class TKind { Page, Group, Label, Edit, Combo, Check, Spin, Radio, Button, Memo, Panel };

  // The limits of a spin edit (equal limits clamp nothing).
  struct TSpinLimits {
    double Min = 0.0;
    double Max = 0.0;
    double Increment = 1.0;
    int Decimals = 0;
  };

  struct TRow {
    TKind Kind = TKind::Label;
    const char* Parent = "";  // a page or group made before; a page's parent is ignored
    const char* Name = "";
    const char* Caption = "";        // label, check box, button, panel text; group, page, radio caption
    const char* Hint = "";           // tool tip
    int X = 0, Y = 0, W = 0, H = 0;  // 0 width or height: the kind's usual size
    // Combo box and radio group items, separated by '|'.
    const char* Items = "";
    TSpinLimits Spin = {};
    int Columns = 1;  // radio group
    // A label that shows a temperature unit: its slot (1..) in the dialog's
    // unit-label table; 0 for any other control.
    int UnitSlot = 0;
    // The control's tag (the dynamic property "tag"), 0 for none.
    int Tag = 0;
  };

  // `form` owns everything; pages go into `pages`.
  TSetupFormBuilder(QWidget* form, QTabWidget* pages);

  // Adds the rows in order; a row whose parent is not known yet goes onto
  // the form itself.
  void Add(std::span<const TRow> rows);
  QWidget* Add(const TRow& row);

  // The control made under `name` (null when none).
  QWidget* Widget(const QString& name) const { return made_.value(name, nullptr); }
  template <class T>
  T* Get(const QString& name) const;
  // The unit label of `slot` (null when no row took that slot).
  QLabel* UnitLabel(int slot) const { return unitLabels_.value(slot, nullptr); }

  // Single controls, placed by pixel. Texts as given (UTF-8 when char).
  // A page control that gets a page here, or its tabs in rows, turns its
  // pages by the keys of PageKeys from anywhere in its window.
  static QWidget* Page(QTabWidget* tabs, const QString& name, const QString& caption);
  // Offers the page at `index` or withdraws it. A withdrawn page keeps its
  // index but has no tab, and neither Ctrl+Tab, the tab bar's keys and wheel
  // nor a mnemonic reach it; its controls are disabled with it.
  static void OfferPage(QTabWidget* tabs, int index, bool offered);
  // Adds `tabs` to `layout` with its tabs in as many rows as they need (for
  // a page control whose tabs do not fit one row at the dialog's width);
  // `layout`'s margins are narrowed to make room for the rows.
  static void AddWithTabRows(QBoxLayout* layout, QTabWidget* tabs, int stretch = 1);
  static QGroupBox* Group(QWidget* parent, const QString& name, const QString& caption, int x, int y, int w,
                          int h);
  // A label's text box starts 3 pixels below `y`, level with an edit at `y`.
  static QLabel* Label(QWidget* parent, const QString& name, const QString& text, int x, int y, int w = 120);
  static QLineEdit* Edit(QWidget* parent, const QString& name, int x, int y, const QString& hint, int w = 65);
  static QComboBox* Combo(QWidget* parent, const QString& name, int x, int y, int w,
                          std::initializer_list<const char*> items);
  static QComboBox* Combo(QWidget* parent, const QString& name, int x, int y, int w,
                          const QStringList& items);
  static QCheckBox* Check(QWidget* parent, const QString& name, const QString& caption, int x, int y,
                          int w = 16);
  static TDSpinEdit* Spin(QWidget* parent, const QString& name, int x, int y, int w,
                          const TSpinLimits& limits, const QString& hint = {});
  static RadioGroup* Radio(QWidget* parent, const QString& name, const QString& caption,
                           const QStringList& items, int columns, int x, int y, int w, int h);
  static QPushButton* Button(QWidget* parent, const QString& name, const QString& caption, int x, int y,
                             int w = 75, int h = 25);
  // A read-only memo.
  static QPlainTextEdit* Memo(QWidget* parent, const QString& name, int x, int y, int w, int h);
  static CaptionPanel* Panel(QWidget* parent, const QString& name, const QString& caption, int x, int y,
                             int w, int h);

  // Puts the unit label `unit` right behind its caption label (the caption
  // as wide as its text), at the caption's top and with its enabled state,
  // and shows `text` in it. The fields on their row that the unit would
  // run into (an edit shown now or later) move right to keep clear of it;
  // once the unit is short enough again they go back to their places.
  static void PlaceUnitLabel(QLabel* unit, QLabel* caption, const QString& text);

  // Items separated by '|' (an empty text: none).
  static QStringList SplitItems(const char* items);

 private:
  QWidget* ParentOf(const TRow& row) const;
  void Keep(QWidget* control);

  QWidget* form_;
  QTabWidget* pages_;
  QHash<QString, QWidget*> made_;
  QHash<int, QLabel*> unitLabels_;
};

template <class T>
T* TSetupFormBuilder::Get(const QString& name) const {
  return qobject_cast<T*>(Widget(name));
}
