// Tabs in several rows: where each tab goes, and the bar standing in for a
// page control's own tab bar (every caption whole at the dialog's width, a
// click bringing its page to the front, withdrawn pages without a tab).

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

#include "ui/multi_row_tab_bar.h"
#include "ui/tab_rows.h"

namespace {

// Each case lays tabs of the given widths into rows 100 or 101 wide; a row is widened only when
// more than one row is needed. Width 0 stands for a hidden tab and gets an empty rect. In "the
// remainder to the first tabs", 30+30+30 = 90 fills the first row of 101, and 50 more would
// overflow it. The 11 spare pixels split as 3 each with 2 left over, and the first two tabs take
// one each: 34, 34, 33.
TEST(TabRows, TabsFillRowsInOrderAndWiderRowsAreJustified) {
  struct Case {
    const char* what;
    std::vector<int> widths;
    int available;
    std::vector<QRect> expected;
  };
  const Case cases[] = {
      {"one row, not widened", {30, 40}, 100, {QRect(0, 0, 30, 10), QRect(30, 0, 40, 10)}},
      {"exactly full", {50, 50}, 100, {QRect(0, 0, 50, 10), QRect(50, 0, 50, 10)}},
      {"two rows, each widened",
       {40, 40, 40},
       100,
       {QRect(0, 0, 50, 10), QRect(50, 0, 50, 10), QRect(0, 10, 100, 10)}},
      {"a hidden tab takes no room", {60, 0, 40}, 100, {QRect(0, 0, 60, 10), QRect(), QRect(60, 0, 40, 10)}},
      {"a tab wider than the row gets a row of its own",
       {30, 150, 30},
       100,
       {QRect(0, 0, 100, 10), QRect(0, 10, 150, 10), QRect(0, 20, 100, 10)}},
      {"the remainder to the first tabs",
       {30, 30, 30, 50},
       101,
       {QRect(0, 0, 34, 10), QRect(34, 0, 34, 10), QRect(68, 0, 33, 10), QRect(0, 10, 101, 10)}},
      {"nothing shown", {0, 0}, 100, {QRect(), QRect()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The third argument is the row height, so row n starts at y = 10·n.
    const std::vector<QRect> rects = TabRows::Arrange(c.widths, c.available, 10);
    EXPECT_EQ(rects, c.expected);
  }
  // The current tab's row at the bottom, the others in order above it.
  EXPECT_EQ(TabRows::Arrange({40, 40, 40, 40, 40}, 100, 10, 1),
            (std::vector<QRect>{QRect(0, 20, 50, 10), QRect(50, 20, 50, 10), QRect(0, 0, 50, 10),
                                QRect(50, 0, 50, 10), QRect(0, 10, 100, 10)}));
  // The fourth argument names the current tab. Tab 2 already sits in the last row, so the layout
  // is the same as with no current tab given.
  EXPECT_EQ(TabRows::Arrange({40, 40, 40}, 100, 10, 2), TabRows::Arrange({40, 40, 40}, 100, 10));
  // RowCount counts rows from the rects and the row height; tabs that are all hidden leave no row.
  EXPECT_EQ(TabRows::RowCount(TabRows::Arrange({40, 40, 40}, 100, 10), 10), 2);
  EXPECT_EQ(TabRows::RowCount(TabRows::Arrange({0, 0}, 100, 10), 10), 0);
}

// A form with the multi-row bar above a page control of eight captions, long enough at this width
// to need more than one row.
class MultiRowTabBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.resize(507, 546);
    // A fixed pixel-size font gives the caption widths that the tests measure with the bar's font
    // metrics.
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    form_.setFont(arial);
    auto* layout = new QVBoxLayout(&form_);
    // Without spacing, the pages can start directly below the last row of tabs, which the first
    // test checks.
    layout->setSpacing(0);
    tabs_ = new QTabWidget(&form_);
    tabs_->setObjectName(QStringLiteral("pControl"));
    for (const char* caption : {"General", "mA output", "IN (green)", "OUT (yellow)", "Status LED",
                                "Post Processing", "Calibration", "Kali"})
      tabs_->addTab(new QWidget, QString::fromUtf8(caption));
    // The bar is built on the page control and placed in the form's layout ahead of it.
    bar_ = new MultiRowTabBar(tabs_, &form_);
    layout->addWidget(bar_);
    layout->addWidget(tabs_, 1);
  }
  void Click(int page) {
    // Presses the left button at the centre of the page's tab; no release is sent, so the bar must
    // act on the press.
    const QPoint at = bar_->TabRect(page).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, bar_->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar_, &press);
  }

  QWidget form_;
  QTabWidget* tabs_ = nullptr;
  MultiRowTabBar* bar_ = nullptr;
};

TEST_F(MultiRowTabBarTest, EveryCaptionFitsInRowsAtTheDialogsWidth) {
  form_.show();
  QApplication::processEvents();
  // The page control's own tab bar stays hidden while the multi-row bar stands in for it.
  EXPECT_TRUE(tabs_->tabBar()->isHidden());
  EXPECT_GE(bar_->RowCount(), 2);
  // The bar's height is exactly the height its rows need at its present width.
  EXPECT_EQ(bar_->height(), bar_->RowsHeight(bar_->width()));
  const QFontMetrics fm = bar_->fontMetrics();
  for (int i = 0; i < tabs_->count(); ++i) {
    const QRect r = bar_->TabRect(i);
    EXPECT_TRUE(bar_->rect().contains(r)) << i;
    EXPECT_GE(r.width(), fm.horizontalAdvance(tabs_->tabText(i))) << i;
    // Every tab lies inside the bar, is at least as wide as its caption, and overlaps no tab
    // before it.
    for (int j = 0; j < i; ++j) EXPECT_FALSE(r.intersects(bar_->TabRect(j))) << i << " " << j;
  }
  // The pages start right below the last row.
  EXPECT_LE(tabs_->y(), bar_->geometry().bottom() + 1);
}

TEST_F(MultiRowTabBarTest, AClickBringsAnEnabledPageToTheFrontAndAWithdrawnPageHasNoTab) {
  // Page 7 is withdrawn (hidden and disabled); page 4 is only disabled, so it keeps its tab.
  tabs_->setTabVisible(7, false);
  tabs_->setTabEnabled(7, false);
  tabs_->setTabEnabled(4, false);
  form_.show();
  QApplication::processEvents();
  Click(5);
  EXPECT_EQ(tabs_->currentIndex(), 5);
  // Its row now lies next to the pages.
  EXPECT_EQ(bar_->TabRect(5).bottom(), bar_->height() - 1);
  Click(4);
  // A click on the disabled page's tab leaves page 5 in front.
  EXPECT_EQ(tabs_->currentIndex(), 5);
  // A withdrawn page has no tab, so its rect is invalid.
  EXPECT_FALSE(bar_->TabRect(7).isValid());
  // Shown again: the bar lays its tabs out anew.
  tabs_->setTabVisible(7, true);
  tabs_->setTabEnabled(7, true);
  // The test calls Refresh after showing page 7 again, before reading its rect.
  bar_->Refresh();
  ASSERT_TRUE(bar_->TabRect(7).isValid());
  Click(7);
  EXPECT_EQ(tabs_->currentIndex(), 7);
}

}  // namespace
