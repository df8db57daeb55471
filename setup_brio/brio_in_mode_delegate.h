#pragma once

#include <QColor>
#include <QString>
#include <QStyledItemDelegate>
#include <vector>

// Which items of an owner-drawn IN mode list carry a pin tag and a separator.
struct TBrioInModeMarks {
  int FirstOutItem = 7;               // items before it are tagged "<IN>"
  int EndOfTags = 9;                  // items from FirstOutItem up to (excluding) it are tagged "<OUT>"
  std::vector<int> LinesAbove{7, 9};  // items with a separator along their top edge
  std::vector<int> LinesBelow;        // items with a separator along their bottom edge

  // The second-generation list: "<IN>" 0-6, "<OUT>" 7-8, lines above 7 and 9.
  static TBrioInModeMarks Briov2() { return {}; }
};

// Draws the items of an IN mode list: the item text at the left, the pin
// tag right-aligned 4 pixels inside the item, and a 1-pixel dark-green
// separator across the whole item width.
class TBrioInModeDelegate : public QStyledItemDelegate {
 public:
  static constexpr int kTagMargin = 4;
  static QColor SeparatorColor() { return QColor(0, 128, 0); }

  explicit TBrioInModeDelegate(QObject* parent = nullptr,
                               TBrioInModeMarks marks = TBrioInModeMarks::Briov2());

  // "<IN>", "<OUT>" or "" for `item`.
  static QString Tag(int item, const TBrioInModeMarks& marks = TBrioInModeMarks::Briov2());
  static bool LineAbove(int item, const TBrioInModeMarks& marks = TBrioInModeMarks::Briov2());
  static bool LineBelow(int item, const TBrioInModeMarks& marks = TBrioInModeMarks::Briov2());

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TBrioInModeMarks marks_;
};
