// The page keys of a page control, pressed as on a keyboard (to the focus
// widget of the window, shortcuts first): from every kind of focus they
// turn to the next or the previous offered page, passing withdrawn ones
// over, and no control takes them as a change of its value; keys of other
// windows and other keys are left alone.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "ui/d_spin_edit.h"
#include "ui/page_keys.h"

namespace {

void ClickKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(window->windowHandle(), key, modifiers);
}

// A dialog with five pages, the fourth ("Kali") withdrawn as the setup kit
// does it; the controls on the first page, a button below the pages.
class PageKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = std::make_unique<QDialog>();
    auto* layout = new QVBoxLayout(dialog_.get());
    pages_ = new QTabWidget(dialog_.get());
    layout->addWidget(pages_);
    for (const char* name : {"General", "Output", "Alarm", "Kali", "Calibration"}) {
      auto* page = new QWidget;
      page->setObjectName(QString::fromLatin1(name));
      pages_->addTab(page, QString::fromLatin1(name));
    }
    pages_->setTabEnabled(3, false);
    pages_->setTabVisible(3, false);
    QWidget* first = pages_->widget(0);
    auto* column = new QVBoxLayout(first);
    combo_ = new QComboBox;
    combo_->addItems({QStringLiteral("analog"), QStringLiteral("alarm"), QStringLiteral("burst output")});
    combo_->setCurrentIndex(1);
    edit_ = new QLineEdit(QStringLiteral("0.950"));
    check_ = new QCheckBox(QStringLiteral("Hold"));
    spinEdit_ = new TDSpinEdit;
    spinEdit_->SetMinValue(0);
    spinEdit_->SetMaxValue(100);
    spinEdit_->SetValue(50);
    spinBox_ = new QSpinBox;
    spinBox_->setRange(0, 100);
    spinBox_->setValue(50);
    grid_ = new QTableWidget(3, 2);
    grid_->setItem(0, 0, new QTableWidgetItem(QStringLiteral("800")));
    for (QWidget* w : std::initializer_list<QWidget*>{combo_, edit_, check_, spinEdit_, spinBox_, grid_})
      column->addWidget(w);
    ok_ = new QPushButton(QStringLiteral("OK"));
    layout->addWidget(ok_);
    PageKeys::Attach(pages_);
    dialog_->show();
    dialog_->activateWindow();
    QApplication::processEvents();
  }

  QString Values() const {
    return QStringList{
        combo_->currentText(),
        edit_->text(),
        check_->isChecked() ? QStringLiteral("on") : "off",
        spinEdit_->text(),
        spinBox_->text(),
        grid_->item(0, 0)->text(),
        QString::number(grid_->currentRow()) + QLatin1Char(',') + QString::number(grid_->currentColumn())}
        .join(QLatin1Char('|'));
  }

  std::unique_ptr<QDialog> dialog_;
  QTabWidget* pages_ = nullptr;
  QComboBox* combo_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QCheckBox* check_ = nullptr;
  TDSpinEdit* spinEdit_ = nullptr;
  QSpinBox* spinBox_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QPushButton* ok_ = nullptr;
};

TEST_F(PageKeysTest, EveryPageKeyTurnsOnePageFromEveryFocusAndChangesNoValue) {
  struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int fromGeneral;  // the page in front afterwards
    int fromAlarm;
  };
  const Key keys[] = {
      {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1, 4},
      {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 4, 1},
      {"Ctrl+PageDown", Qt::Key_PageDown, Qt::ControlModifier, 1, 4},
      {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier, 4, 1},
      // Ctrl+Shift+Tab as some systems report it: Backtab without the Shift.
      {"Ctrl+Backtab", Qt::Key_Backtab, Qt::ControlModifier, 4, 1},
      {"Ctrl+PageDown on the keypad", Qt::Key_PageDown, Qt::ControlModifier | Qt::KeypadModifier, 1, 4},
  };
  const std::pair<const char*, QWidget*> focus[] = {
      {"no control", nullptr}, {"combo box", combo_},           {"edit", edit_},
      {"check box", check_},   {"spin edit", spinEdit_},        {"spin box", spinBox_},
      {"grid", grid_},         {"button below the pages", ok_}, {"tab bar", pages_->tabBar()},
  };
  for (const auto& [where, control] : focus) {
    for (const Key& key : keys) {
      SCOPED_TRACE(std::string(key.name) + " from the " + where);
      for (const int from : {0, 2}) {
        pages_->setCurrentIndex(from);
        if (control != nullptr) {
          control->setFocus(Qt::TabFocusReason);
        } else if (QWidget* focused = dialog_->focusWidget()) {
          focused->clearFocus();
        }
        ASSERT_EQ(dialog_->focusWidget(), control);
        const QString values = Values();
        ClickKey(dialog_.get(), key.key, key.modifiers);
        EXPECT_EQ(pages_->currentIndex(), from == 0 ? key.fromGeneral : key.fromAlarm)
            << "from page " << from;
        EXPECT_EQ(Values(), values) << "from page " << from;
      }
    }
  }
}

TEST_F(PageKeysTest, OtherKeysAndKeysOfOtherWindowsAreLeftAlone) {
  // Keys that only look like page keys reach the control as before.
  combo_->setFocus();
  for (const auto& [key, modifiers] : {std::pair{Qt::Key_PageDown, Qt::KeyboardModifiers()},
                                       std::pair{Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier},
                                       std::pair{Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier}}) {
    pages_->setCurrentIndex(0);
    combo_->setFocus();
    ClickKey(dialog_.get(), key, modifiers);
    EXPECT_EQ(pages_->currentIndex(), 0) << key << ' ' << modifiers.toInt();
  }
  combo_->setCurrentIndex(0);
  combo_->setFocus();
  ClickKey(dialog_.get(), Qt::Key_PageDown, Qt::NoModifier);
  EXPECT_NE(combo_->currentIndex(), 0) << "PageDown alone still steps the combo box";
  // A dialog opened over this one keeps its own keys.
  QDialog over(dialog_.get());
  auto* overCombo = new QComboBox(&over);
  overCombo->addItems({QStringLiteral("a"), QStringLiteral("b")});
  over.show();
  overCombo->setFocus();
  ClickKey(&over, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(pages_->currentIndex(), 0);
}

TEST_F(PageKeysTest, OneHandlerPerPageControlAndNoneAfterIt) {
  EXPECT_EQ(PageKeys::Attach(pages_), PageKeys::Attach(pages_));
  pages_->setCurrentIndex(0);
  ClickKey(dialog_.get(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pages_->currentIndex(), 1);
  // The pages withdrawn but one: the keys stay on it.
  for (int i = 1; i < pages_->count(); ++i) pages_->setTabVisible(i, false);
  ClickKey(dialog_.get(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pages_->currentIndex(), 0);
  // Gone with its page control (and the controls on its pages); a key
  // pressed afterwards finds no handler left behind.
  delete pages_;
  pages_ = nullptr;
  EXPECT_TRUE(dialog_->findChildren<PageKeys*>().isEmpty());
  ok_->setFocus();
  ClickKey(dialog_.get(), Qt::Key_Tab, Qt::ControlModifier);
}

// A shortcut of the program's main window that a page key would also
// match does not take the key from the dialog.
TEST_F(PageKeysTest, PageKeysComeBeforeTheProgramsShortcuts) {
  QWidget main;
  int fired = 0;
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), &main);
  shortcut->setContext(Qt::ApplicationShortcut);
  QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
  main.show();
  dialog_->activateWindow();
  QApplication::processEvents();
  pages_->setCurrentIndex(0);
  edit_->setFocus();
  ClickKey(dialog_.get(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(pages_->currentIndex(), 1);
  EXPECT_EQ(fired, 0);
}

}  // namespace
