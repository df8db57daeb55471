// The Kora output slope dialog on the values its setup dialog hands in: the
// texts of the 4..20 mA output, the points exchanged in tenths of a
// milliampere, what OK and Cancel hand back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>
#include <functional>

#include "setup_brio/adjust_slope_dlg_kora.h"
#include "setup_common/slope_diagram.h"
#include "setup_common/slope_write_planner.h"
#include "tests/setup_brio/adjust_slope_test_fixture.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/wait_for.h"
#include "ui/d_spin_edit.h"

namespace {

using test_support::WaitForEvents;

void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class AdjustSlopeDlgKoraTest : public brio_test::AdjustSlopeDlgTest<TAdjustSlopeDlgKora> {
 protected:
  void SetUp() override {
    AdjustSlopeDlgTest::SetUp();
    dlg_.OutputRaster = 0;
  }
};

TEST_F(AdjustSlopeDlgKoraTest, TextsOfTheCurrentOutput) {
  HandIn(0, 1000, 40, 200);
  ShowModal([&] {
    ASSERT_TRUE(WaitForEvents([&] { return Settled() && dlg_.stSlope->text() == QStringLiteral("16uA/°C"); }))
        << dlg_.stSlope->text().toStdString();
    EXPECT_EQ(dlg_.stOffset->text(), QStringLiteral("4.000mA"));
    EXPECT_EQ(dlg_.seLoRangeAnalogy->MinValue(), 4.0);
    EXPECT_EQ(dlg_.seHiRangeAnalogy->MaxValue(), 20.0);
    EXPECT_EQ(dlg_.seLoRangeAnalogy->Value(), 4.0);
    EXPECT_EQ(dlg_.seHiRangeAnalogy->Value(), 20.0);
    EXPECT_EQ(dlg_.objectName(), QStringLiteral("AdjustSlopeDlgKora"));
    dlg_.btnOk->click();
  });
  // From one milliampere per degree up the slope counts in milliamperes.
  HandIn(0, 10, 40, 200);
  ShowModal([&] {
    ASSERT_TRUE(WaitForEvents([&] { return Settled() && dlg_.stSlope->text() == QStringLiteral("2mA/°C"); }))
        << dlg_.stSlope->text().toStdString();
    dlg_.btnOk->click();
  });
}

// A point set between two tenths (typed, or where a drag left it) is kept
// on the nearest tenth, halves to the even one, and handed back in tenths.
TEST_F(AdjustSlopeDlgKoraTest, OutputsAreExchangedInTenthsOfAMilliampere) {
  const struct {
    double typed;
    std::int32_t tenths;
  } cases[] = {{7.45, 74}, {7.55, 76}, {7.46, 75}, {12.3, 123}, {4.04, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    HandIn(0, 1000, 40, 200);
    const int result = ShowModal([&] {
      ASSERT_TRUE(WaitForEvents([&] { return Settled(); }));
      dlg_.seLoRangeAnalogy->SetValue(c.typed);
      ASSERT_TRUE(WaitForEvents([&] { return Settled(); }, 10000));
      EXPECT_DOUBLE_EQ(dlg_.seLoRangeAnalogy->Value(), c.tenths / 10.0);
      dlg_.btnOk->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dlg_.LoOutput, c.tenths);
    EXPECT_EQ(dlg_.HiOutput, 200);
  }
}

// The low point dragged to 7.45 mA: where the mouse leaves it lies on a
// tenth of a milliampere, and that tenth comes back, not a whole milliampere.
TEST_F(AdjustSlopeDlgKoraTest, ADraggedPointComesBackInTenths) {
  HandIn(0, 1000, 40, 200);
  double shown = 0.0;
  const int result = ShowModal([&] {
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }));
    SlopeDiagram* d = dlg_.pbDiagram;
    const QPoint low = d->PointPixel(SlopeDiagram::kLow);
    const QPoint target = d->Layout().ToPixel(300, 7.45);
    Mouse(d, QEvent::MouseMove, low, Qt::NoButton);
    ASSERT_EQ(d->State(SlopeDiagram::kLow), SlopeDiagram::UnderMouse);
    Mouse(d, QEvent::MouseButtonPress, low, Qt::LeftButton);
    ASSERT_EQ(d->State(SlopeDiagram::kLow), SlopeDiagram::Dragged);
    Mouse(d, QEvent::MouseMove, target, Qt::LeftButton);
    Mouse(d, QEvent::MouseButtonRelease, target, Qt::NoButton);
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }, 10000));
    shown = dlg_.seLoRangeAnalogy->Value();
    dlg_.btnOk->click();
  });
  ASSERT_EQ(result, QDialog::Accepted);
  // A pixel spans some hundredths of a milliampere: the drop lands within a
  // tenth of 7.45, and on a tenth.
  EXPECT_NEAR(shown, 7.45, 0.1);
  EXPECT_NEAR(shown * 10.0, std::round(shown * 10.0), 1e-9) << shown;
  EXPECT_EQ(dlg_.LoOutput, static_cast<std::int32_t>(std::lround(shown * 10.0)));
  EXPECT_NE(dlg_.LoOutput % 10, 0) << "came back as a whole milliampere";
  EXPECT_EQ(dlg_.HiOutput, 200);
}

// Outputs pushed apart stay a whole tenth apart, so they never come back
// equal.
TEST_F(AdjustSlopeDlgKoraTest, PushedOutputsStayATenthApart) {
  HandIn(0, 1000, 40, 200);
  ShowModal([&] {
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }));
    dlg_.seHiRangeAnalogy->SetValue(4.0);
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }, 10000));
    dlg_.btnOk->click();
  });
  EXPECT_EQ(dlg_.LoOutput, 40);
  EXPECT_EQ(dlg_.HiOutput, 41);
}

TEST_F(AdjustSlopeDlgKoraTest, CancelReturnsTheValuesHandedIn) {
  HandIn(50, 950, 45, 187);
  const int result = ShowModal([&] {
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }));
    dlg_.seLoRangeTemp->SetValue(200);
    dlg_.seLoRangeAnalogy->SetValue(6.2);
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }, 10000));
    dlg_.seHiRangeAnalogy->SetValue(15);
    dlg_.btnCancel->click();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(dlg_.LoTemp, 50.0f);
  EXPECT_EQ(dlg_.HiTemp, 950.0f);
  EXPECT_EQ(dlg_.LoOutput, 45);
  EXPECT_EQ(dlg_.HiOutput, 187);
}

// The planner on its own: the step rounds both outputs and widens the gap.
TEST(AdjustSlopeKoraPlannerTest, OutputStepRoundsAndKeepsApart) {
  SlopeWritePlanner::TInput in;
  in.outputMin = 4;
  in.outputMax = 20;
  in.outputStep = 100;
  in.loOutput = 7.45;
  in.hiOutput = 7.42;
  in.pending = SlopeWritePlanner::kLowOutput;
  const SlopeWritePlanner::TPlan plan = SlopeWritePlanner::Plan(in);
  ASSERT_EQ(plan.writes.size(), 2u);
  EXPECT_EQ(plan.writes[0].output, 7400);
  EXPECT_EQ(plan.writes[1].output, 7500);
  EXPECT_TRUE(plan.pushed);
}

}  // namespace
