/*
 * Builds the list of controls a configuration file carries and works on them. AddValue and
 * AddBound wrap either a SetupValues entry or a binder's widget in Get and Set closures. Find,
 * Values and Apply reach controls only through those closures. The closures capture the values
 * object or binder by reference, so it must outlive the registry and any copy of it.
 */
#include "setup_brio/brio_control_registry.h"

#include "setup_common/control_binder.h"

void BrioControlRegistry::Add(Control control) { controls_.push_back(std::move(control)); }

void BrioControlRegistry::AddValue(SetupValues& values, const QString& name, SetupValueKind kind) {
  Control c;
  c.Name = name;
  c.Kind = kind;
  // A name not yet held in values reads as a default value tagged with the control's kind, so
  // Compose still writes a value of the right kind.
  c.Get = [&values, name, kind]() {
    if (const std::optional<SetupValue> v = values.Get(name)) return *v;
    SetupValue empty;
    empty.Kind = kind;
    return empty;
  };
  c.Set = [&values, name](const SetupValue& v) { values.Set(name, v); };
  Add(std::move(c));
}

BrioControlRegistry BrioControlRegistry::OfValues(SetupValues& values,
                                                  std::span<const BrioControlName> names) {
  BrioControlRegistry registry;
  for (const BrioControlName& c : names) registry.AddValue(values, QString::fromLatin1(c.Name), c.Kind);
  return registry;
}

void BrioControlRegistry::AddBound(const TControlBinder& binder, const QString& name, SetupValueKind kind,
                                   std::function<void()> onMarkChanged) {
  // Unbound names add nothing, so a file composed from this registry leaves them out.
  if (!binder.Has(name)) return;
  Control c;
  c.Name = name;
  c.Kind = kind;
  c.Get = [&binder, name] { return binder.Read(name); };
  // Loads a one-entry SetupValues, so only this control is changed.
  c.Set = [&binder, name](const SetupValue& value) {
    SetupValues one;
    one.Set(name, value);
    binder.Load(one);
  };
  c.OnMarkChanged = std::move(onMarkChanged);
  Add(std::move(c));
}

const BrioControlRegistry::Control* BrioControlRegistry::Find(const QString& name) const {
  for (const Control& c : controls_) {
    if (c.Name.compare(name, Qt::CaseInsensitive) == 0) return &c;
  }
  return nullptr;
}

SetupValues BrioControlRegistry::Values() const {
  SetupValues out;
  for (const Control& c : controls_) out.Set(c.Name, c.Get ? c.Get() : SetupValue{});
  return out;
}

bool BrioControlRegistry::Apply(const QString& name, const SetupValue& value) const {
  const Control* c = Find(name);
  if (!c || c->Kind != value.Kind || !c->Set) return false;
  // The old mark is read before Set, so the click action runs only on a real change; applying a
  // set mark to a box that is already set runs nothing.
  const bool markChanges = c->Kind == SetupValueKind::Mark && c->Get && c->Get().Mark != value.Mark;
  c->Set(value);
  if (markChanges && c->OnMarkChanged) c->OnMarkChanged();
  return true;
}
