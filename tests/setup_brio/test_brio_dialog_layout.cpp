// The Brio loop-maintenance dialogs, the first-generation setup dialog's
// output page and the Kora output slope dialog as they lay out when shown:
// every control inside the area of the widget that holds it and clear of
// its neighbours, the texts shown in full, and the slope dialog showing and
// handing back the temperatures its setup page handed in, also where they
// lie outside the device's range.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <set>
#include <string>
#include <vector>

#include "drivers/sentinel_utils.h"
#include "platform/number_text.h"
#include "setup_brio/adjust_slope_dlg_kora.h"
#include "setup_brio/brio_device_setup_dlg.h"
#include "setup_brio/brio_second_gen_texts.h"
#include "setup_brio/loop_maintenance_dlg_brio.h"
#include "setup_brio/loop_maintenance_dlg_briov2.h"
#include "setup_brio/loop_maintenance_dlg_dazo4_20.h"
#include "setup_common/setup_change_timer.h"
#include "setup_common/slope_diagram.h"
#include "tests/setup_brio/adjust_slope_test_fixture.h"
#include "tests/setup_brio/brio_first_gen_fixture.h"
#include "tests/setup_brio/brio_setup_test_support.h"
#include "tests/support/wait_for.h"
#include "ui/d_spin_edit.h"

namespace {

using test_support::WaitForEvents;

std::string Name(const QWidget* w) {
  const QString name = w->objectName();
  return (name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name).toStdString();
}

// Controls whose insides are their own business (not looked into).
bool IsContainer(const QWidget* w) {
  return qobject_cast<const QGroupBox*>(w) != nullptr ||
         (w->metaObject() == &QWidget::staticMetaObject && !w->isWindow());
}

// Every shown control under `container` lies inside the area of the widget
// holding it and clear of its shown neighbours, except the pairs named in
// `allowed` (a check box set on a group's frame on purpose). A group shrunk
// to its caption row hides the rows wholly below it: those are not shown.
void ExpectLaidOut(const QWidget* container,
                   const std::set<std::pair<std::string, std::string>>& allowed = {}) {
  const bool group = qobject_cast<const QGroupBox*>(container) != nullptr;
  std::vector<const QWidget*> shown;
  for (const QObject* o : container->children()) {
    const auto* w = qobject_cast<const QWidget*>(o);
    if (w == nullptr || w->isWindow() || !w->isVisibleTo(container)) continue;
    if (group && !container->rect().intersects(w->geometry())) continue;
    shown.push_back(w);
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const QWidget* a = shown[i];
    EXPECT_TRUE(container->rect().contains(a->geometry()))
        << Name(a) << " at " << a->geometry().x() << "," << a->geometry().y() << " " << a->width() << "x"
        << a->height() << " leaves " << Name(container) << " (" << container->width() << "x"
        << container->height() << ")";
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const QWidget* b = shown[j];
      if (allowed.count({Name(a), Name(b)}) != 0 || allowed.count({Name(b), Name(a)}) != 0) continue;
      EXPECT_FALSE(a->geometry().intersects(b->geometry())) << Name(a) << " overlaps " << Name(b);
    }
    if (IsContainer(a)) ExpectLaidOut(a, allowed);
  }
}

// The shown text of an edit fits beside its buttons.
void ExpectTextFits(const TDSpinEdit* e) {
  const int room = e->width() - e->UpButton()->width() - 6;
  EXPECT_LE(QFontMetrics(e->font()).horizontalAdvance(e->text()), room)
      << Name(e) << " clips \"" << e->text().toStdString() << "\" (" << e->width() << " px wide)";
}

bool ShowAndWait(QDialog& dlg) {
  dlg.show();
  return WaitForEvents([&] { return dlg.isVisible() && dlg.testAttribute(Qt::WA_WState_ExplicitShowHide); });
}

// The loop-maintenance dialogs, shown as the main window shows them (here
// without a device), with their own texts and with a hint that wraps over
// more lines (as a translation's may): the close button and everything else
// within the dialog, where a click reaches the dialog and not the window
// under it.
TEST(BrioLoopMaintenanceLayoutTest, EveryControlLiesWithinTheDialog) {
  const QString longHint = QStringLiteral(
      "Jede Änderung dieser Werte setzt den Ausgang sofort auf einen festen Wert; der Ausgang bleibt auf "
      "diesem "
      "Wert, bis der Dialog mit dem Knopf unten geschlossen und das Gerät in den Normalbetrieb zurückgesetzt "
      "wird.");
  TLoopMaintenanceDlgBrio brio;
  TLoopMaintenanceDlgDazo4_20 dazo;
  TLoopMaintenanceDlgBriov2 briov2;
  for (TLoopMaintenanceForm* dlg : std::vector<TLoopMaintenanceForm*>{&brio, &dazo, &briov2}) {
    for (const bool longText : {false, true}) {
      SCOPED_TRACE(Name(dlg) + (longText ? " with a long hint" : ""));
      if (longText) dlg->lblLoopMaintenance->setText(longHint);
      ASSERT_TRUE(ShowAndWait(*dlg));
      ExpectLaidOut(dlg);
      EXPECT_TRUE(dlg->rect().contains(dlg->BtnClose->geometry()));
      const QLabel* hint = dlg->lblLoopMaintenance;
      EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "the hint is cut off";
      dlg->reject();
      ASSERT_TRUE(WaitForEvents([&] { return !dlg->isVisible(); }));
    }
  }
}

// The first generation's output temperature (tenths of a degree) as an
// integer edit shows it: every digit, whatever its size.
TEST(BrioLoopMaintenanceLayoutTest, TheOutputValueShowsAsAWholeNumber) {
  TLoopMaintenanceDlgBrio dlg;
  dlg.seIrOut->SetMinValue(-30000);
  dlg.seIrOut->SetMaxValue(40000);
  const struct {
    double value;
    const char* text;
  } cases[] = {{30090, "30090"}, {-300, "-300"}, {10000, "10000"}, {9999, "9999"}, {-12345, "-12345"}};
  for (const auto& c : cases) {
    dlg.seIrOut->SetValue(c.value);
    EXPECT_EQ(dlg.seIrOut->text().toStdString(), c.text);
    double read = 0.0;
    EXPECT_TRUE(dlg.seIrOut->TryValue(read));
    EXPECT_EQ(read, c.value);
  }
}

// The output page of the first-generation dialog in each of its output
// modes: the groups the mode shows and the IN-pin group that follows the
// page clear of each other, every row inside its group.
TEST(BrioFirstGenSetupLayoutTest, OutputPageInEveryMode) {
  TBrioDeviceSetupDLg dlg;
  dlg.ShowMessage = [](const QString&) {};
  dlg.AskYesNo = [](const QString&) { return false; };
  TBrioSetupImages images;
  images.Config = brio_test::DefaultConfig();
  images.Calibration = brio_test::Calibration(4254, 3764);
  TBrioSetupContext context;
  context.DeviceType = 3;
  context.RangeLow = -30.0f;
  context.RangeHigh = 1000.0f;
  ASSERT_TRUE(brio_test::OpenAsTheMainWindowDoes(dlg, images, context));
  QWidget* page = nullptr;
  for (int i = 0; i < dlg.pControl->count(); ++i)
    if (dlg.pControl->widget(i)->isAncestorOf(dlg.cbOutMode)) {
      dlg.pControl->setCurrentIndex(i);
      page = dlg.pControl->widget(i);
    }
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(
      WaitForEvents([&] { return page->isAncestorOf(dlg.gbINPinConfig) && dlg.gbINPinConfig->isVisible(); }));
  for (int mode = 0; mode < dlg.cbOutMode->count(); ++mode) {
    SCOPED_TRACE(dlg.cbOutMode->itemText(mode).toStdString());
    // As a choice in the list does: the change timer shows the mode's groups.
    dlg.cbOutMode->setCurrentIndex(mode);
    dlg.ChangeTimer->Change(0);
    ASSERT_TRUE(WaitForEvents([&] {
      return dlg.gbOutput->isVisibleTo(page) == (mode == 0) &&
             dlg.gbBurst->isVisibleTo(page) == (mode == 2) &&
             dlg.gbOutAlarm->isVisibleTo(page) == (mode == 3);
    }));
    ExpectLaidOut(page, {{"cbFailsafe", "gbFailsafe"}});
  }
  // The other pages the group goes along to.
  for (int i = 0; i < dlg.pControl->count(); ++i) {
    QWidget* other = dlg.pControl->widget(i);
    if (other == page || !dlg.pControl->isTabVisible(i)) continue;
    SCOPED_TRACE(Name(other));
    dlg.pControl->setCurrentIndex(i);
    ASSERT_TRUE(WaitForEvents([&] { return other->isAncestorOf(dlg.gbINPinConfig); }));
    ExpectLaidOut(other, {{"cbAlarm", "gbAlarm"}});
  }
  dlg.reject();
}

// The Kora output slope dialog on temperatures outside the device's range
// (here 0..800 °C) and on ones inside it, in °C and °F.
class KoraSlopeLayoutTest : public brio_test::AdjustSlopeDlgTest<TAdjustSlopeDlgKora> {
 protected:
  void SetUp() override {
    AdjustSlopeDlgTest::SetUp();
    dlg_.TempMin = 0;
    dlg_.TempMax = 800;
  }
  // The slope text's value in milliamperes per degree ("2uA/°C", "0.002 mA/°C").
  static double SlopeOf(const QString& text) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(-?[0-9]+(?:\\.[0-9]+)?) *(uA|mA)/")).match(text);
    if (!m.hasMatch()) return -1e9;
    return m.captured(1).toDouble() / (m.captured(2) == QStringLiteral("uA") ? 1000.0 : 1.0);
  }
};

TEST_F(KoraSlopeLayoutTest, ShowsAndHandsBackThePagesValues) {
  const struct {
    float lo, hi;  // °C as the page hands them in
    std::int32_t loOut, hiOut;
  } cases[] = {{1365, 1519, 40, 43}, {-100, 1200, 40, 200}, {100, 700, 45, 187}};
  for (const bool fahrenheit : {false, true}) {
    for (const auto& c : cases) {
      const QString unit = fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C");
      SCOPED_TRACE(
          (QString::number(c.lo) + QStringLiteral("..") + QString::number(c.hi) + unit).toStdString());
      dlg_.Fahrenheit = fahrenheit;
      HandIn(c.lo, c.hi, c.loOut, c.hiOut);
      const double shownLo = SentinelUtils::CelsiusToUnit(fahrenheit, c.lo);
      const double shownHi = SentinelUtils::CelsiusToUnit(fahrenheit, c.hi);
      // What the setup page shows as the slope of these values.
      const auto page =
          BrioSecondGenTexts::SlopeCaption(QString::fromLatin1(BrioSecondGenTexts::kMilliampereSlopeFormat),
                                           (c.hiOut - c.loOut) / 10.0, shownHi - shownLo, unit);
      ASSERT_TRUE(page.has_value());
      const int result = ShowModal([&] {
        ASSERT_TRUE(WaitForEvents([&] { return Settled(); }));
        EXPECT_DOUBLE_EQ(dlg_.seLoRangeTemp->Value(), NumberText::Round(shownLo * 10.0) / 10.0);
        EXPECT_DOUBLE_EQ(dlg_.seHiRangeTemp->Value(), NumberText::Round(shownHi * 10.0) / 10.0);
        EXPECT_DOUBLE_EQ(dlg_.seLoRangeAnalogy->Value(), c.loOut / 10.0);
        EXPECT_DOUBLE_EQ(dlg_.seHiRangeAnalogy->Value(), c.hiOut / 10.0);
        EXPECT_TRUE(dlg_.stSlope->text().endsWith(unit)) << dlg_.stSlope->text().toStdString();
        EXPECT_NEAR(SlopeOf(dlg_.stSlope->text()), SlopeOf(*page), 1e-9)
            << dlg_.stSlope->text().toStdString() << " / " << page->toStdString();
        // Both points lie on the diagram's axis, their labels apart.
        const SlopeDiagram* d = dlg_.pbDiagram;
        EXPECT_LE(d->Layout().temperature.start, dlg_.seLoRangeTemp->Value());
        EXPECT_GE(d->Layout().temperature.end, dlg_.seHiRangeTemp->Value());
        for (int point : {SlopeDiagram::kLow, SlopeDiagram::kHigh})
          EXPECT_TRUE(d->rect().contains(d->PointPixel(point))) << point;
        EXPECT_FALSE(
            d->PointLabelRect(SlopeDiagram::kLow).intersects(d->PointLabelRect(SlopeDiagram::kHigh)));
        EXPECT_FALSE(dlg_.NotShownNote()->isVisible());
        ExpectLaidOut(&dlg_);
        for (const TDSpinEdit* e :
             {dlg_.seLoRangeTemp, dlg_.seHiRangeTemp, dlg_.seLoRangeAnalogy, dlg_.seHiRangeAnalogy})
          ExpectTextFits(e);
        dlg_.btnOk->click();
      });
      EXPECT_EQ(result, QDialog::Accepted);
      EXPECT_EQ(dlg_.LoTemp, c.lo);
      EXPECT_EQ(dlg_.HiTemp, c.hi);
      EXPECT_EQ(dlg_.LoOutput, c.loOut);
      EXPECT_EQ(dlg_.HiOutput, c.hiOut);
    }
  }
}

// A point moved in the dialog beyond the device's range, up to where the
// page's value lay, is handed back as it was typed.
TEST_F(KoraSlopeLayoutTest, ATypedTemperatureOnTheWidenedAxisComesBack) {
  HandIn(700, 1519, 40, 200);
  const int result = ShowModal([&] {
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }));
    dlg_.seLoRangeTemp->SetValue(1000);
    ASSERT_TRUE(WaitForEvents([&] { return Settled(); }, 10000));
    EXPECT_DOUBLE_EQ(dlg_.seLoRangeTemp->Value(), 1000.0);
    dlg_.btnOk->click();
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dlg_.LoTemp, 1000.0f);
  EXPECT_EQ(dlg_.HiTemp, 1519.0f);
}

// A temperature no edit can show (the page's mark for a text that is no
// number, or one past the edit's digits) is named in a note and handed back
// as it came; the other point is shown and handed back as usual.
TEST_F(KoraSlopeLayoutTest, ATemperatureThatCannotBeShownIsSaidAndKept) {
  const struct {
    float lo, hi;
    const char* note;  // what the note starts with
  } cases[] = {{-1e9f, 700, "Low: "}, {100, 25000, "High: "}};
  for (const bool fahrenheit : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi) + (fahrenheit ? " F" : " C"));
      dlg_.Fahrenheit = fahrenheit;
      HandIn(c.lo, c.hi, 40, 200);
      const int result = ShowModal([&] {
        ASSERT_TRUE(WaitForEvents([&] { return Settled(); }));
        const QLabel* note = dlg_.NotShownNote();
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().startsWith(QString::fromLatin1(c.note))) << note->text().toStdString();
        EXPECT_TRUE(note->text().contains(fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C")))
            << note->text().toStdString();
        ExpectLaidOut(&dlg_);
        dlg_.btnOk->click();
      });
      EXPECT_EQ(result, QDialog::Accepted);
      EXPECT_EQ(dlg_.LoTemp, c.lo);
      EXPECT_EQ(dlg_.HiTemp, c.hi);
    }
  }
}

// Points close together keep their labels apart, wherever they lie.
TEST_F(KoraSlopeLayoutTest, PointLabelsNeverMeet) {
  const struct {
    float lo, hi;
    std::int32_t loOut, hiOut;
  } cases[] = {
      {400, 400, 100, 101}, {400, 410, 100, 102}, {0, 5, 40, 41}, {795, 800, 199, 200}, {400, 400, 100, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lo);
    HandIn(c.lo, c.hi, c.loOut, c.hiOut);
    ShowModal([&] {
      ASSERT_TRUE(WaitForEvents([&] { return Settled(); }));
      const SlopeDiagram* d = dlg_.pbDiagram;
      const QRect low = d->PointLabelRect(SlopeDiagram::kLow);
      const QRect high = d->PointLabelRect(SlopeDiagram::kHigh);
      EXPECT_FALSE(low.intersects(high));
      EXPECT_TRUE(d->rect().contains(low));
      EXPECT_TRUE(d->rect().contains(high));
      dlg_.btnOk->click();
    });
  }
}

}  // namespace
