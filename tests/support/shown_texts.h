#pragma once

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "ui/panel_status_bar.h"

namespace test_support {

// Every text a label showed, in order, so a later text, such as the
// reconnect's, does not hide an earlier one from the test, however late it
// looks. A status bar panel's texts are taken as the bar sets them; a plain
// label's from its paint events and from every look the test takes (a text
// that a later one replaced before any paint or look is missed there). Only
// paint events are read: the label may be destroyed while this still
// listens, and the events of its destruction reach a QWidget that is no
// longer a QLabel.
class ShownTexts : public QObject {
 public:
  explicit ShownTexts(QLabel* label) : label_(label), watched_(label) {
    texts_.push_back(label->text());
    label->installEventFilter(this);
  }
  ShownTexts(PanelStatusBar* bar, int index) : ShownTexts(bar->Panel(index)) {
    connect(bar, &PanelStatusBar::PanelTextSet, this, [this, index](int i, const QString& text) {
      if (i == index && text != texts_.back()) texts_.push_back(text);
    });
  }
  ~ShownTexts() override {
    if (label_) label_->removeEventFilter(this);
  }

  bool AnyEndsWith(const QString& end) {
    Take();
    return std::any_of(texts_.begin(), texts_.end(), [&](const QString& t) { return t.endsWith(end); });
  }
  std::string Describe() const {
    std::string out;
    for (const QString& t : texts_) out += "\n  \"" + t.toStdString() + "\"";
    return out;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == watched_ && event->type() == QEvent::Paint) Take();
    return false;
  }

 private:
  void Take() {
    if (label_ && label_->text() != texts_.back()) texts_.push_back(label_->text());
  }

  QPointer<QLabel> label_;
  const QObject* watched_;  // compared only, never followed
  std::vector<QString> texts_;
};

}  // namespace test_support
