// Pages whose controls stand at pixel places, in a dialog laid out around
// its page control: the dialog grows to show every shown control whole,
// whenever it comes, moves or grows, and no more than the controls need
// (no room kept for a hidden tab bar).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

#include "ui/multi_row_tab_bar.h"
#include "ui/page_room.h"

namespace {

// A dialog as the setup dialogs are made: a page control in its layout,
// the pages' controls placed by pixel, the window smaller than they need.
struct PagedDialog {
  QDialog dialog;
  QTabWidget* pages = nullptr;
  QWidget* first = nullptr;
  QWidget* second = nullptr;
  MultiRowTabBar* rows = nullptr;

  explicit PagedDialog(bool tabRows = false) {
    dialog.resize(300, 150);
    auto* layout = new QVBoxLayout(&dialog);
    pages = new QTabWidget(&dialog);
    if (tabRows) {
      rows = new MultiRowTabBar(pages, &dialog);
      layout->setSpacing(0);
      layout->addWidget(rows);
    }
    layout->addWidget(pages, 1);
    for (int i = 0; i < 2; ++i) {
      auto* page = new QWidget;
      page->setObjectName(QStringLiteral("page%1").arg(i));
      pages->addTab(page, QStringLiteral("Settings of the page %1").arg(i));
      PageRoom::Keep(pages, page);
    }
    first = pages->widget(0);
    second = pages->widget(1);
  }
  void Show() {
    dialog.show();
    Settle();
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
};

QGroupBox* Box(QWidget* parent, QRect at) {
  auto* box = new QGroupBox(QStringLiteral("Box"), parent);
  box->setGeometry(at);
  return box;
}

TEST(PageRoomTest, TheDialogGrowsToShowEveryShownControlWhole) {
  struct Case {
    const char* what;
    // Makes the control before the dialog shows; `after` acts once it is
    // shown. The control is to be seen whole on the page in front.
    std::function<QWidget*(PagedDialog&)> make;
    std::function<void(PagedDialog&, QWidget*)> after = {};
  };
  const Case cases[] = {
      {"below the room the window was given",
       [](PagedDialog& d) {
         return Box(d.first, {8, 200, 250, 60});
       }},
      {"right of it",
       [](PagedDialog& d) {
         return Box(d.first, {420, 8, 100, 40});
       }},
      {"shown once the window is up",
       [](PagedDialog& d) {
         QGroupBox* box = Box(d.first, {8, 260, 250, 60});
         box->hide();
         return box;
       },
       [](PagedDialog&, QWidget* box) { box->show(); }},
      {"grown once the window is up",
       [](PagedDialog& d) {
         return Box(d.first, {8, 20, 250, 60});
       },
       [](PagedDialog&, QWidget* box) { box->resize(250, 330); }},
      {"moved down once the window is up",
       [](PagedDialog& d) {
         return Box(d.first, {8, 20, 250, 60});
       },
       [](PagedDialog&, QWidget* box) { box->move(8, 340); }},
      {"placed while the window was hidden",
       [](PagedDialog& d) {
         return Box(d.first, {8, 20, 250, 60});
       },
       [](PagedDialog& d, QWidget* box) {
         d.dialog.hide();
         box->move(8, 300);
         d.dialog.show();
       }},
      {"moved over from another page",
       [](PagedDialog& d) {
         return Box(d.second, {8, 380, 250, 60});
       },
       [](PagedDialog& d, QWidget* box) {
         const QPoint at = box->pos();
         box->setParent(d.first);
         box->move(at);
         box->show();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PagedDialog d;
    QWidget* control = c.make(d);
    d.Show();
    if (c.after) {
      c.after(d, control);
      PagedDialog::Settle();
    }
    ASSERT_EQ(control->parentWidget(), d.first);
    EXPECT_TRUE(d.first->rect().contains(control->geometry()))
        << control->geometry().x() << "," << control->geometry().y() << " " << control->width() << "x"
        << control->height() << " on a page of " << d.first->width() << "x" << d.first->height();
    EXPECT_TRUE(d.dialog.rect().contains(QRect(control->mapTo(&d.dialog, QPoint(0, 0)), control->size())));
  }
}

// A control hidden on purpose takes no room; the room of the shown ones
// is theirs and a margin, no more.
TEST(PageRoomTest, TheRoomIsThatOfTheShownControls) {
  PagedDialog d;
  Box(d.first, {8, 8, 200, 300});
  Box(d.first, {8, 900, 200, 40})->hide();
  d.Show();
  EXPECT_EQ(d.first->minimumSize(), QSize(208 + PageRoom::kMargin, 308 + PageRoom::kMargin));
  EXPECT_LT(d.dialog.height(), 900);
}

// A page control whose tab bar is hidden (tab rows stand in for it) keeps
// no room for that bar: at the dialog's least height the page has the
// room its controls need and less than a tab's height more.
TEST(PageRoomTest, AHiddenTabBarTakesNoRoom) {
  for (const bool tabRows : {false, true}) {
    SCOPED_TRACE(tabRows ? "with tab rows" : "tab bar hidden alone");
    PagedDialog d(tabRows);
    if (!tabRows) d.pages->tabBar()->hide();
    QGroupBox* box = Box(d.first, {8, 8, 200, 300});
    d.Show();
    d.dialog.resize(d.dialog.minimumSize());
    PagedDialog::Settle();
    EXPECT_TRUE(d.first->rect().contains(box->geometry()));
    EXPECT_LT(d.first->height() - d.first->minimumHeight(), d.pages->tabBar()->sizeHint().height());
  }
}

}  // namespace
