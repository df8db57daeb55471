// Pages of a setup dialog offered and withdrawn: a withdrawn page keeps its
// index but neither Ctrl+Tab nor the tab bar's wheel brings it to the front, and its
// controls are disabled; offered again, it is reachable as before.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QWidget>
#include <vector>

#include "setup_common/setup_form_builder.h"

namespace {

// The pages Ctrl+Tab (or Ctrl+Shift+Tab) brings to the front from page 0,
// one press more than there are pages.
std::vector<int> Cycle(QTabWidget& tabs, bool back) {
  tabs.setCurrentIndex(0);
  std::vector<int> reached;
  for (int n = 0; n <= tabs.count(); ++n) {
    const Qt::KeyboardModifiers mods = back ? (Qt::ControlModifier | Qt::ShiftModifier) : Qt::ControlModifier;
    QKeyEvent press(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, mods);
    QApplication::sendEvent(&tabs, &press);
    reached.push_back(tabs.currentIndex());
  }
  return reached;
}

TEST(SetupFormBuilderPages, AWithdrawnPageIsReachedByNoKeyAndComesBackWhenOffered) {
  QWidget form;
  auto* tabs = new QTabWidget(&form);
  for (const char* name : {"General", "Output", "Kali", "Calibration"})
    TSetupFormBuilder::Page(tabs, QString::fromLatin1(name), QString::fromLatin1(name));
  form.show();
  TSetupFormBuilder::OfferPage(tabs, 1, false);
  TSetupFormBuilder::OfferPage(tabs, 2, false);
  EXPECT_EQ(tabs->count(), 4);
  EXPECT_FALSE(tabs->isTabVisible(1));
  EXPECT_FALSE(tabs->widget(2)->isEnabled());
  EXPECT_EQ(Cycle(*tabs, false), (std::vector<int>{3, 0, 3, 0, 3}));
  EXPECT_EQ(Cycle(*tabs, true), (std::vector<int>{3, 0, 3, 0, 3}));
  // The tab bar's own wheel.
  tabs->setCurrentIndex(0);
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(tabs->tabBar(), &wheel);
  EXPECT_NE(tabs->currentIndex(), 1);
  EXPECT_NE(tabs->currentIndex(), 2);
  TSetupFormBuilder::OfferPage(tabs, 2, true);
  EXPECT_TRUE(tabs->isTabVisible(2));
  EXPECT_TRUE(tabs->widget(2)->isEnabled());
  EXPECT_EQ(Cycle(*tabs, false), (std::vector<int>{2, 3, 0, 2, 3}));
  EXPECT_EQ(Cycle(*tabs, true), (std::vector<int>{3, 2, 0, 3, 2}));
}

// The page in front when it is withdrawn gives way to an offered one.
TEST(SetupFormBuilderPages, WithdrawingThePageInFrontShowsAnOfferedOne) {
  QWidget form;
  auto* tabs = new QTabWidget(&form);
  for (const char* name : {"General", "Output", "Kali"})
    TSetupFormBuilder::Page(tabs, QString::fromLatin1(name), QString::fromLatin1(name));
  form.show();
  tabs->setCurrentIndex(2);
  TSetupFormBuilder::OfferPage(tabs, 2, false);
  EXPECT_NE(tabs->currentIndex(), 2);
  EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex()));
}

}  // namespace
