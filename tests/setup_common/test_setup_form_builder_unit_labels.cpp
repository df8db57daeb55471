// A unit label behind its caption ("Ambient temperature: [°C]:"): it
// follows the caption's text, and the fields on its row keep clear of it,
// hidden ones too, and go back to their places when it is shorter again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "setup_common/setup_form_builder.h"

namespace {

using B = TSetupFormBuilder;

struct Row {
  QGroupBox group{QStringLiteral("General setup")};
  QLabel* caption = nullptr;
  QLabel* unit = nullptr;
  QLineEdit* edit = nullptr;
  QLineEdit* below = nullptr;
  QLabel* other = nullptr;

  // A caption whose text with its unit is wider than the room before the
  // edit, the edit hidden as a mode hides it.
  Row() {
    group.resize(400, 120);
    caption =
        B::Label(&group, QStringLiteral("lblFixAmb"), QStringLiteral("Ambient temperature:"), 12, 40, 150);
    const int text = caption->fontMetrics().horizontalAdvance(caption->text());
    unit = B::Label(&group, QStringLiteral("TempLbl1"), QString(), 12 + text, 40, 40);
    edit = B::Edit(&group, QStringLiteral("eFixAmb"), 12 + text + 10, 40, QString());
    edit->hide();
    below = B::Edit(&group, QStringLiteral("eTrans"), 12 + text + 10, 70, QString());
    // A label sharing the row (the caption of rows taking turns) stays.
    other = B::Label(&group, QStringLiteral("lblOther"), QStringLiteral("Temp Head"), 12 + text + 12, 40, 60);
  }
};

TEST(SetupFormBuilderUnitLabels, FieldsOnTheRowKeepClearOfTheUnitAndComeBack) {
  Row r;
  const int own = r.edit->x();
  const QPoint otherAt = r.other->pos();
  B::PlaceUnitLabel(r.unit, r.caption, QStringLiteral(" [\u00B0C]:"));
  EXPECT_EQ(r.caption->width(), r.caption->fontMetrics().horizontalAdvance(r.caption->text()));
  EXPECT_EQ(r.unit->pos(), QPoint(r.caption->x() + r.caption->width(), r.caption->y()));
  EXPECT_EQ(r.unit->text(), QStringLiteral(" [\u00B0C]:"));
  EXPECT_GT(r.edit->x(), r.unit->geometry().right());
  EXPECT_EQ(r.below->x(), own);
  EXPECT_EQ(r.other->pos(), otherAt);
  // Shown later, the edit is clear of the unit.
  r.edit->show();
  EXPECT_FALSE(r.edit->geometry().intersects(r.unit->geometry()));

  // A short unit gives the edit its own place back.
  B::PlaceUnitLabel(r.unit, r.caption, QStringLiteral(":"));
  EXPECT_EQ(r.edit->x(), own);

  // A place the dialog gives the edit itself is its own from then on.
  r.edit->move(300, r.edit->y());
  B::PlaceUnitLabel(r.unit, r.caption, QStringLiteral(" [\u00B0F]:"));
  EXPECT_EQ(r.edit->x(), 300);
}

// The caption's enabled state goes to its unit.
TEST(SetupFormBuilderUnitLabels, TheUnitTakesTheCaptionsEnabledState) {
  Row r;
  r.caption->setEnabled(false);
  B::PlaceUnitLabel(r.unit, r.caption, QStringLiteral(" [\u00B0C]:"));
  EXPECT_FALSE(r.unit->isEnabled());
  r.caption->setEnabled(true);
  B::PlaceUnitLabel(r.unit, r.caption, QStringLiteral(" [\u00B0C]:"));
  EXPECT_TRUE(r.unit->isEnabled());
}

}  // namespace
