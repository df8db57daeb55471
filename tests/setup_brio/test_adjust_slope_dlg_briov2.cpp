// The Briov2 output slope dialog on the values its setup dialog hands in:
// the texts of the 0..10 V output, the points stored back in millivolts
// after the delay, what OK and Cancel hand back, and values handed in that
// the editor cannot show.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <limits>

#include "setup_brio/adjust_slope_dlg_briov2.h"
#include "setup_common/slope_diagram.h"
#include "tests/setup_brio/adjust_slope_test_fixture.h"
#include "tests/support/modal_dialog.h"
#include "tests/support/wait_for.h"
#include "ui/d_spin_edit.h"

namespace {

using test_support::WaitForEvents;

class AdjustSlopeDlgBriov2Test : public brio_test::AdjustSlopeDlgTest<TAdjustSlopeDlgBriov2> {
 protected:
  QAction* Action(const char* name) const {
    return dlg_.PopupMenu->findChild<QAction*>(QString::fromLatin1(name));
  }
};

TEST_F(AdjustSlopeDlgBriov2Test, TextsOfTheVoltOutput) {
  HandIn(0, 1000, 0, 10000);
  ShowModal([&] {
    ASSERT_TRUE(WaitForEvents([&] { return dlg_.stSlope->text() == QStringLiteral("10mV/°C"); }))
        << dlg_.stSlope->text().toStdString();
    EXPECT_EQ(dlg_.stOffset->text(), QStringLiteral("0.000V"));
    EXPECT_EQ(dlg_.stLimitsLo1->text(), QStringLiteral("0.0°C = 0.00V"));
    EXPECT_EQ(dlg_.stLimitsHi1->text(), QStringLiteral("1000°C = 10.00V"));
    EXPECT_EQ(dlg_.stLimitsLo2->text(), QStringLiteral("0V = 0.0°C"));
    EXPECT_EQ(dlg_.stLimitsHi2->text(), QStringLiteral("10V = 1000°C"));
    EXPECT_EQ(dlg_.seLoRangeAnalogy->MinValue(), 0.0);
    EXPECT_EQ(dlg_.seHiRangeAnalogy->MaxValue(), 10.0);
    EXPECT_EQ(dlg_.seHiRangeAnalogy->Value(), 10.0);
    // No output mode: the kind of output is the model's.
    EXPECT_FALSE(dlg_.cbOutputMode4->isVisible());
    // The form's size, grown where its controls need more at the font used
    // (squeezed into it they overlapped and cut their texts off).
    EXPECT_GE(dlg_.width(), 480);
    EXPECT_GE(dlg_.height(), 350);
    EXPECT_GE(dlg_.height(), dlg_.layout()->totalMinimumSize().height());
    // Shown without an edit: OK is open at once.
    EXPECT_TRUE(dlg_.btnOk->isEnabled());
    dlg_.btnOk->click();
  });
}

// The temperature axis gets three times as many labels as the device
// dialog's on the same diagram.
TEST_F(AdjustSlopeDlgBriov2Test, FinerTemperatureGrid) {
  HandIn(0, 1000, 0, 10000);
  dlg_.show();
  ASSERT_TRUE(WaitForEvents([&] { return Settled(); }));
  TAdjustSlopeDlg single;
  SlopeFieldBackend fields(0, 1.0);
  fields.HiTemp = 1000;
  fields.HiOutput = 10000;
  single.SetBackend(&fields);
  single.TempMin = 0;
  single.TempMax = 1000;
  single.resize(dlg_.size());
  single.show();
  ASSERT_TRUE(WaitForEvents([&] { return !single.WritePending() && !single.SequenceRunning(); }));
  ASSERT_EQ(single.pbDiagram->size(), dlg_.pbDiagram->size());
  EXPECT_GT(dlg_.pbDiagram->TemperatureLabels().size(), single.pbDiagram->TemperatureLabels().size());
  single.reject();
  dlg_.reject();
}

// Edits are stored into the points one second after the last change, in
// degrees Celsius and millivolts; OK hands them back with the rasters and
// the colour.
TEST_F(AdjustSlopeDlgBriov2Test, OkHandsBackTheEditedPointsRastersAndColour) {
  HandIn(0, 1000, 0, 10000);
  dlg_.Fahrenheit = true;
  dlg_.TempRaster = 10;
  dlg_.OutputRaster = 1;
  dlg_.DiagramColor = 0x008000;
  const int result = ShowModal([&] {
    ASSERT_TRUE(WaitForEvents([&] { return Settled() && dlg_.stSlope->text() == QStringLiteral("6mV/°F"); }))
        << dlg_.stSlope->text().toStdString();
    EXPECT_EQ(dlg_.seHiRangeTemp->Value(), 1832.0);
    dlg_.seLoRangeTemp->SetValue(212);  // 100 °C
    dlg_.seHiRangeAnalogy->SetValue(7.5);
    EXPECT_FALSE(dlg_.btnOk->isEnabled());
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }, 10000));
    Action("mTempRaster5")->trigger();
    Action("mOutputRasterOff")->trigger();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* c = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
        c->setCurrentColor(QColor(0x12, 0x34, 0x56));
        c->accept();
      }
    });
    poll.start(10);
    Action("mColor")->trigger();
    poll.stop();
    dlg_.btnOk->click();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_FLOAT_EQ(dlg_.LoTemp, 100.0f);
  EXPECT_FLOAT_EQ(dlg_.HiTemp, 1000.0f);
  EXPECT_EQ(dlg_.LoOutput, 0);
  EXPECT_EQ(dlg_.HiOutput, 7500);
  EXPECT_EQ(dlg_.TempRaster, 5);
  EXPECT_EQ(dlg_.OutputRaster, 0);
  EXPECT_EQ(dlg_.DiagramColor, 0x563412u);
}

// An output of 2.3456 V is exchanged as 2346 mV (thousandths, halves to
// even), and a pushed point keeps the outputs strictly apart.
TEST_F(AdjustSlopeDlgBriov2Test, OutputsAreExchangedInMillivolts) {
  HandIn(0, 1000, 2000, 8000);
  dlg_.OutputRaster = 0;
  ShowModal([&] {
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }));
    dlg_.seLoRangeAnalogy->setText(QStringLiteral("9.5"));
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }, 10000));
    dlg_.btnOk->click();
  });
  EXPECT_EQ(dlg_.LoOutput, 9500);
  EXPECT_EQ(dlg_.HiOutput, 9510);
}

// Cancel after several stored edits gives back the four values handed in.
TEST_F(AdjustSlopeDlgBriov2Test, CancelReturnsTheValuesHandedIn) {
  HandIn(50, 950, 1000, 9000);
  const int result = ShowModal([&] {
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }));
    dlg_.seLoRangeTemp->SetValue(200);
    dlg_.seLoRangeAnalogy->SetValue(3);
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }, 10000));
    dlg_.seHiRangeTemp->SetValue(700);
    dlg_.seHiRangeAnalogy->SetValue(6);
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }, 10000));
    // One more, still pending when Cancel comes.
    dlg_.seHiRangeAnalogy->SetValue(4);
    dlg_.btnCancel->click();
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(dlg_.LoTemp, 50.0f);
  EXPECT_EQ(dlg_.HiTemp, 950.0f);
  EXPECT_EQ(dlg_.LoOutput, 1000);
  EXPECT_EQ(dlg_.HiOutput, 9000);
}

// Equal temperatures have no slope: the fallback texts.
TEST_F(AdjustSlopeDlgBriov2Test, EqualTemperaturesGiveTheFallbackTexts) {
  HandIn(500, 500, 0, 10000);
  ShowModal([&] {
    ASSERT_TRUE(
        WaitForEvents([&] { return Settled() && dlg_.stLimitsLo1->text() == QStringLiteral("---"); }));
    EXPECT_EQ(dlg_.stSlope->text(), QStringLiteral("20mV/°C"));
    EXPECT_EQ(dlg_.stOffset->text(), QStringLiteral("0.000V"));
    for (QLabel* l : {dlg_.stLimitsHi1, dlg_.stLimitsLo2, dlg_.stLimitsHi2})
      EXPECT_EQ(l->text(), QStringLiteral("---"));
    dlg_.btnOk->click();
  });
}

// Temperatures the setup dialog could not read (its texts were no number)
// and others beyond any range: the editor shows them at its limits, paints,
// and hands them back untouched unless the user edits them.
TEST_F(AdjustSlopeDlgBriov2Test, UnreadableTemperaturesNeitherCrashNorChange) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    float lo, hi;
  } cases[] = {{"both -1e9", -1e9f, -1e9f},
               {"low -1e9", -1e9f, 800},
               {"high -1e9", 100, -1e9f},
               {"infinite", -inf, inf},
               {"not a number", nan, nan}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HandIn(c.lo, c.hi, 0, 10000);
    const int result = ShowModal([&] {
      ASSERT_TRUE(WaitForEvents([&] { return Settled(); }));
      EXPECT_GE(dlg_.seLoRangeTemp->Value(), 0.0);
      EXPECT_LE(dlg_.seHiRangeTemp->Value(), 1000.0);
      EXPECT_FALSE(dlg_.stSlope->text().isEmpty());
      EXPECT_FALSE(dlg_.pbDiagram->grab().toImage().isNull());
      dlg_.btnOk->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(dlg_.LoTemp == c.lo || (std::isnan(c.lo) && std::isnan(dlg_.LoTemp)));
    EXPECT_TRUE(dlg_.HiTemp == c.hi || (std::isnan(c.hi) && std::isnan(dlg_.HiTemp)));
  }
  // Edited, such a point is stored as the editor shows it.
  HandIn(-1e9f, 800, 0, 10000);
  ShowModal([&] {
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }));
    dlg_.seLoRangeTemp->SetValue(20);
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }, 10000));
    dlg_.btnOk->click();
  });
  EXPECT_EQ(dlg_.LoTemp, 20.0f);
  EXPECT_EQ(dlg_.HiTemp, 800.0f);
}

}  // namespace
