#pragma once

#include <QString>
#include <functional>
#include <span>
#include <vector>

#include "setup_common/setup_values.h"

class TControlBinder;

// A control a configuration file carries: its name and kind.
struct BrioControlName {
  const char* Name;
  SetupValueKind Kind;
};

// The controls a Brio setup dialog saves to and loads from its
// configuration file, in the order of its form (the order of the file's
// lines). Each control is reached through two functions, so the registry
// works on widgets as well as on plain values.
class BrioControlRegistry {
 public:
  struct Control {
    QString Name;
    SetupValueKind Kind = SetupValueKind::Text;
    // The control's current value (of Kind).
    std::function<SetupValue()> Get;
    // Sets the control's value (of Kind); runs no handler.
    std::function<void(const SetupValue&)> Set;
    // A check box's click action, run after Set when its mark really changed.
    std::function<void()> OnMarkChanged;
  };

  void Add(Control control);
  // A control held in `values` (its Get and Set read and write `values`,
  // which must outlive the registry).
  void AddValue(SetupValues& values, const QString& name, SetupValueKind kind);
  // A registry of `names` held in `values` (without widgets; `values` must
  // outlive it).
  static BrioControlRegistry OfValues(SetupValues& values, std::span<const BrioControlName> names);
  // The control a dialog's binder holds under `name` (Set fills it under the
  // dialog's loading flag, so no change handler runs); `onMarkChanged` is a
  // check box's click action. Nothing is added when `name` is not bound.
  void AddBound(const TControlBinder& binder, const QString& name, SetupValueKind kind,
                std::function<void()> onMarkChanged = {});

  const std::vector<Control>& Controls() const { return controls_; }
  // The control named `name` (without regard to case); null when none.
  const Control* Find(const QString& name) const;

  // Every control's value, in order.
  SetupValues Values() const;
  // Sets one control; a check box whose mark changes then runs its click
  // action. False for an unknown name or a value of another kind.
  bool Apply(const QString& name, const SetupValue& value) const;

 private:
  std::vector<Control> controls_;
};
