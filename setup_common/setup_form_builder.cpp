/*
 * Turns table rows into Qt controls at pixel places and records each one under its object name, so
 * the dialog can fetch it later by name or by type. Add looks up the row's parent among the
 * controls already made, falling back to the form, so rows must list a parent before its children.
 * It then passes the row to one of the static makers, using each kind's default size where a
 * dimension is zero, and finally applies the hint and tag and stores the control. Label rows with
 * a unit slot go into a second table keyed by slot. PlaceUnitLabel works on existing widgets on
 * its own: it stores each moved field's own and pushed x in dynamic properties, so a later call
 * can put the field back.
 */
#include "setup_common/setup_form_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/caption_panel.h"
#include "ui/d_spin_edit.h"
#include "ui/multi_row_tab_bar.h"
#include "ui/page_keys.h"
#include "ui/page_room.h"
#include "ui/radio_group.h"

namespace {

// A null text pointer becomes an empty string, so rows may leave any text field null as well as
// empty.
QString Utf8(const char* text) { return QString::fromUtf8(text == nullptr ? "" : text); }

// Zero or negative sizes in a row mean the kind's default: Or(0, 65) gives 65, while Or(80, 65)
// gives 80.
int Or(int value, int fallback) { return value > 0 ? value : fallback; }

// A control's place on its row as the dialog gave it, and the place the
// unit label behind its caption pushed it to.
constexpr const char* kOwnX = "unitRowOwnX";
// kPushedX records the x that PlaceUnitLabel last moved a field to. If the field's current x
// differs from it, something else placed the field, and that x becomes its new own place.
constexpr const char* kPushedX = "unitRowPushedX";
// The room between a unit label and the control after it.
constexpr int kUnitGap = 3;

}  // namespace

TSetupFormBuilder::TSetupFormBuilder(QWidget* form, QTabWidget* pages) : form_(form), pages_(pages) {}

void TSetupFormBuilder::Add(std::span<const TRow> rows) {
  for (const TRow& row : rows) Add(row);
}

QWidget* TSetupFormBuilder::ParentOf(const TRow& row) const {
  // An empty parent name, or a name not made yet, finds nothing in made_, so the control goes onto
  // the form.
  QWidget* parent = Widget(Utf8(row.Parent));
  return parent != nullptr ? parent : form_;
}

// A later control with the same object name replaces the earlier one in the lookup.
void TSetupFormBuilder::Keep(QWidget* control) { made_.insert(control->objectName(), control); }

QWidget* TSetupFormBuilder::Add(const TRow& row) {
  const QString name = Utf8(row.Name);
  const QString caption = Utf8(row.Caption);
  const QString hint = Utf8(row.Hint);
  QWidget* parent = ParentOf(row);
  QWidget* made = nullptr;
  switch (row.Kind) {
    case TKind::Page:
      // Pages always go into the builder's tab widget; the row's parent plays no part.
      made = Page(pages_, name, caption);
      break;
    case TKind::Group:
      made = Group(parent, name, caption, row.X, row.Y, row.W, row.H);
      break;
    case TKind::Label: {
      // Labels are 120 wide by default; their height stays at Label's 17 unless the row gives one.
      QLabel* label = Label(parent, name, caption, row.X, row.Y, Or(row.W, 120));
      if (row.H > 0) label->resize(label->width(), row.H);
      // A second label with the same slot replaces the first in the unit table.
      if (row.UnitSlot > 0) unitLabels_.insert(row.UnitSlot, label);
      made = label;
      break;
    }
    case TKind::Edit:
      made = Edit(parent, name, row.X, row.Y, hint, Or(row.W, 65));
      break;
    case TKind::Combo:
      made = Combo(parent, name, row.X, row.Y, Or(row.W, 150), SplitItems(row.Items));
      break;
    case TKind::Check:
      made = Check(parent, name, caption, row.X, row.Y, Or(row.W, 16));
      break;
    case TKind::Spin:
      made = Spin(parent, name, row.X, row.Y, Or(row.W, 65), row.Spin, hint);
      break;
    case TKind::Radio:
      made = Radio(parent, name, caption, SplitItems(row.Items), row.Columns, row.X, row.Y, row.W, row.H);
      break;
    case TKind::Button:
      made = Button(parent, name, caption, row.X, row.Y, Or(row.W, 75), Or(row.H, 25));
      break;
    case TKind::Memo:
      made = Memo(parent, name, row.X, row.Y, row.W, row.H);
      break;
    case TKind::Panel:
      made = Panel(parent, name, caption, row.X, row.Y, row.W, row.H);
      break;
  }
  // Edits and spins already took the hint in their makers, so only the other kinds get it here.
  if (!hint.isEmpty() && row.Kind != TKind::Edit && row.Kind != TKind::Spin) made->setToolTip(hint);
  // The "tag" property is set only for a nonzero tag, so a missing property reads as no tag.
  if (row.Tag != 0) made->setProperty("tag", row.Tag);
  Keep(made);
  return made;
}

QWidget* TSetupFormBuilder::Page(QTabWidget* tabs, const QString& name, const QString& caption) {
  auto* page = new QWidget(tabs);
  page->setObjectName(name);
  // Its controls stand at pixel places: the page takes the room they need
  // whatever the tab rows above it and the fonts take.
  tabs->addTab(page, caption);
  // The page keys and the page room are hooked up on every page added, not just once per tab
  // widget.
  PageKeys::Attach(tabs);
  PageRoom::Keep(tabs, page);
  return page;
}

void TSetupFormBuilder::OfferPage(QTabWidget* tabs, int index, bool offered) {
  // A hidden tab alone is still cycled to by Ctrl+Tab; a disabled one is not.
  tabs->setTabEnabled(index, offered);
  tabs->setTabVisible(index, offered);
}

void TSetupFormBuilder::AddWithTabRows(QBoxLayout* layout, QTabWidget* tabs, int stretch) {
  // The rows take more height than one row of tabs: the dialog's margins
  // give some of it back.
  layout->setContentsMargins(6, 6, 6, 6);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  // The row tab bar sits directly above the tab widget with zero spacing, so the rows join the
  // pages with no gap.
  column->addWidget(new MultiRowTabBar(tabs, tabs->parentWidget()));
  PageKeys::Attach(tabs);
  // A stretch of 1 gives the pages all of the column's spare height, none of it to the tab rows.
  column->addWidget(tabs, 1);
  layout->addLayout(column, stretch);
}

QGroupBox* TSetupFormBuilder::Group(QWidget* parent, const QString& name, const QString& caption, int x,
                                    int y, int w, int h) {
  auto* group = new QGroupBox(caption, parent);
  group->setObjectName(name);
  group->setGeometry(x, y, w, h);
  return group;
}

QLabel* TSetupFormBuilder::Label(QWidget* parent, const QString& name, const QString& text, int x, int y,
                                 int w) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(x, y + 3, w, 17);
  return label;
}

QLineEdit* TSetupFormBuilder::Edit(QWidget* parent, const QString& name, int x, int y, const QString& hint,
                                   int w) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  // Edits, combos and spins share a height of 21, so controls on one row line up.
  edit->setGeometry(x, y, w, 21);
  edit->setToolTip(hint);
  return edit;
}

QComboBox* TSetupFormBuilder::Combo(QWidget* parent, const QString& name, int x, int y, int w,
                                    std::initializer_list<const char*> items) {
  QStringList list;
  for (const char* item : items) list << Utf8(item);
  return Combo(parent, name, x, y, w, list);
}

QComboBox* TSetupFormBuilder::Combo(QWidget* parent, const QString& name, int x, int y, int w,
                                    const QStringList& items) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setGeometry(x, y, w, 21);
  combo->addItems(items);
  return combo;
}

QCheckBox* TSetupFormBuilder::Check(QWidget* parent, const QString& name, const QString& caption, int x,
                                    int y, int w) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setGeometry(x, y, w, 17);
  return box;
}

TDSpinEdit* TSetupFormBuilder::Spin(QWidget* parent, const QString& name, int x, int y, int w,
                                    const TSpinLimits& limits, const QString& hint) {
  auto* edit = new TDSpinEdit(parent);
  edit->setObjectName(name);
  edit->SetMinValue(limits.Min);
  edit->SetMaxValue(limits.Max);
  edit->SetIncrement(limits.Increment);
  // Decimals is narrowed to a byte; values above 255 wrap around.
  edit->SetDecimal(static_cast<std::uint8_t>(limits.Decimals));
  edit->setGeometry(x, y, w, 21);
  edit->SetHint(hint);
  return edit;
}

RadioGroup* TSetupFormBuilder::Radio(QWidget* parent, const QString& name, const QString& caption,
                                     const QStringList& items, int columns, int x, int y, int w, int h) {
  auto* group = new RadioGroup(parent);
  group->setObjectName(name);
  group->setTitle(caption);
  group->SetItems(items);
  group->SetColumns(columns);
  group->setGeometry(x, y, w, h);
  return group;
}

QPushButton* TSetupFormBuilder::Button(QWidget* parent, const QString& name, const QString& caption, int x,
                                       int y, int w, int h) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // With autoDefault off, a button that merely has focus does not become the one Enter presses.
  button->setAutoDefault(false);
  button->setGeometry(x, y, w, h);
  return button;
}

QPlainTextEdit* TSetupFormBuilder::Memo(QWidget* parent, const QString& name, int x, int y, int w, int h) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setReadOnly(true);
  memo->setGeometry(x, y, w, h);
  return memo;
}

CaptionPanel* TSetupFormBuilder::Panel(QWidget* parent, const QString& name, const QString& caption, int x,
                                       int y, int w, int h) {
  auto* panel = new CaptionPanel(parent);
  panel->setObjectName(name);
  panel->SetCaption(caption);
  panel->setGeometry(x, y, w, h);
  return panel;
}

void TSetupFormBuilder::PlaceUnitLabel(QLabel* unit, QLabel* caption, const QString& text) {
  // The caption shrinks to its text's width, so the unit follows the text directly. For example, a
  // caption at x 10 with 40 pixels of text puts the unit at x 50.
  caption->resize(QFontMetrics(caption->font()).horizontalAdvance(caption->text()), caption->height());
  unit->move(caption->x() + caption->width(), caption->y());
  unit->setEnabled(caption->isEnabled());
  unit->setText(text);
  unit->adjustSize();
  // The fields right of the caption on its row, hidden ones too (an edit a
  // mode shows later; rows that take turns in one place each), each kept
  // clear of the unit; labels stay (the captions and units of other rows
  // sharing the place). A field's own place is where it was last put by
  // anything but this.
  const QRect row = unit->geometry();
  // Example: a unit spanning x 50 to 69 pushes an edit whose own x is 70 to 73 (69 + 1 + 3). If a
  // shorter unit later ends at 59, the edit goes to max(70, 63), which is 70, its own place again.
  for (QObject* child : unit->parentWidget()->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Labels are never moved, so other rows' captions and units sharing the spot stay put. Child
    // windows are not part of the row.
    if (w == nullptr || qobject_cast<QLabel*>(w) != nullptr || w->isWindow()) continue;
    if (!w->property(kPushedX).isValid() || w->property(kPushedX).toInt() != w->x())
      w->setProperty(kOwnX, w->x());
    const int own = w->property(kOwnX).toInt();
    // Only fields that start right of the caption and overlap the unit's rows vertically are
    // moved. Any field that fails this keeps its current x, and that x is now recorded as its own.
    if (own <= caption->x() || w->y() > row.bottom() || w->y() + w->height() <= row.top()) continue;
    const int x = std::max(own, row.right() + 1 + kUnitGap);
    w->move(x, w->y());
    w->setProperty(kPushedX, x);
  }
}

QStringList TSetupFormBuilder::SplitItems(const char* items) {
  const QString text = Utf8(items);
  // An empty text yields no items rather than one empty item. Two bars in a row still produce an
  // empty item between them.
  return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('|'));
}
