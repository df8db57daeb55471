// The jog image widget: it shows the painter's state and reports the left
// button's press, drag and release with the position.

#include <gtest/gtest.h>

#include <QColor>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPoint>
#include <vector>

#include "setup_argo/jog_image.h"

namespace {

// Builds a mouse event at a widget-local point, with its global position mapped from the widget,
// and delivers it at once through sendEvent, so any signal it raises has fired before the call
// returns.
void JogMouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at) {
  QMouseEvent e(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

TEST(JogImage, ShowsItsStateAndReportsTheLeftButton) {
  TJogImage jog;
  jog.resize(24, 100);
  jog.show();
  struct Case {
    int state;
    QPoint at;
    QColor colour;
  };
  // States 3 and 9 sample the same point yet expect different colours, so the colour there follows
  // the state set.
  const Case cases[] = {{3, {12, 58}, Qt::green}, {-2, {12, 42}, Qt::cyan}, {9, {12, 58}, Qt::red}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    jog.SetState(c.state);
    const QImage shot = jog.grab().toImage();
    EXPECT_EQ(shot.pixelColor(c.at), c.colour);
  }
  // The state last set was 9, yet 4 is expected back, so the widget keeps its state within a
  // bound.
  EXPECT_EQ(jog.State(), 4);
  jog.SetState(0);
  EXPECT_EQ(jog.grab().toImage().pixelColor(12, 25), QColor(Qt::black));

  std::vector<std::pair<char, QPoint>> seen;
  QObject::connect(&jog, &TJogImage::pressed, [&](TJogImage* j, QPoint p) {
    EXPECT_EQ(j, &jog);
    seen.push_back({'p', p});
  });
  QObject::connect(&jog, &TJogImage::moved, [&](TJogImage*, QPoint p) { seen.push_back({'m', p}); });
  QObject::connect(&jog, &TJogImage::released, [&](TJogImage*, QPoint p) { seen.push_back({'r', p}); });
  // The right-button press, drag and release come first and must add nothing to `seen`.
  JogMouse(jog, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {5, 5});
  JogMouse(jog, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, {5, 60});
  JogMouse(jog, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, {5, 60});
  JogMouse(jog, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {10, 20});
  JogMouse(jog, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {10, 90});
  JogMouse(jog, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {10, 90});
  // Each report carries its own event's position.
  const std::vector<std::pair<char, QPoint>> expected = {
      {'p', {10, 20}}, {'m', {10, 90}}, {'r', {10, 90}}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
