/*
 * Gives each widget kind of the Brio setup forms a one-line constexpr maker that fills a
 * TSetupFormBuilder::TRow by designated initializers, so a page table reads as one short call per
 * control. Each maker sets only the fields its kind uses, and the rest keep TRow's member
 * defaults. Parent is the name of the containing control as text, and x, y, w, h are pixel
 * positions and sizes within that parent. Because the makers are constexpr, rows can be written
 * into compile-time tables.
 */
#pragma once

#include "setup_common/setup_form_builder.h"

// Row makers for the page tables of the Brio setup dialogs: one short call
// per control (page, group, label, unit label, edit, combo box, check box,
// spin edit, button, memo, panel), placed by pixel.
namespace brio_form_rows {

using Row = TSetupFormBuilder::TRow;
using ControlKind = TSetupFormBuilder::TKind;
using Limits = TSetupFormBuilder::TSpinLimits;

// A page has no parent and no geometry; only its name and caption are set.
constexpr Row P(const char* name, const char* caption) {
  return {.Kind = ControlKind::Page, .Name = name, .Caption = caption};
}
// A box with a caption: a group, or a panel.
constexpr Row Box(ControlKind kind, const char* parent, const char* name, const char* caption, int x, int y,
                  int w, int h) {
  // Shared by G and N, which differ only in the kind they pass.
  return {.Kind = kind, .Parent = parent, .Name = name, .Caption = caption, .X = x, .Y = y, .W = w, .H = h};
}
constexpr Row G(const char* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  return Box(ControlKind::Group, parent, name, caption, x, y, w, h);
}
constexpr Row L(const char* parent, const char* name, const char* caption, int x, int y, int w,
                const char* hint = "") {
  // Height keeps TRow's default, and the hint defaults to an empty string.
  return {.Kind = ControlKind::Label,
          .Parent = parent,
          .Name = name,
          .Caption = caption,
          .Hint = hint,
          .X = x,
          .Y = y,
          .W = w};
}
// The unit label of a slot; UpdateUnitLabels places it behind its caption.
constexpr Row U(const char* parent, const char* name, int slot, int x, int y) {
  // No caption is set and the width is fixed at 40 pixels; `slot` is stored in UnitSlot.
  return {
      .Kind = ControlKind::Label, .Parent = parent, .Name = name, .X = x, .Y = y, .W = 40, .UnitSlot = slot};
}
// Edits default to 65 pixels wide, and height keeps TRow's default.
constexpr Row E(const char* parent, const char* name, const char* hint, int x, int y, int w = 65) {
  return {.Kind = ControlKind::Edit, .Parent = parent, .Name = name, .Hint = hint, .X = x, .Y = y, .W = w};
}
// `items` is stored as one string, exactly as given, and is empty by default.
constexpr Row C(const char* parent, const char* name, int x, int y, int w, const char* items = "") {
  return {.Kind = ControlKind::Combo, .Parent = parent, .Name = name, .X = x, .Y = y, .W = w, .Items = items};
}
constexpr Row K(const char* parent, const char* name, const char* caption, int x, int y, int w) {
  return {
      .Kind = ControlKind::Check, .Parent = parent, .Name = name, .Caption = caption, .X = x, .Y = y, .W = w};
}
// The spin limits are copied into the row's Spin field, and the hint is optional.
constexpr Row S(const char* parent, const char* name, int x, int y, int w, Limits limits,
                const char* hint = "") {
  return {.Kind = ControlKind::Spin,
          .Parent = parent,
          .Name = name,
          .Hint = hint,
          .X = x,
          .Y = y,
          .W = w,
          .Spin = limits};
}
// `tag` defaults to 0 and is stored in the row's Tag field for the builder.
constexpr Row B(const char* parent, const char* name, const char* caption, int x, int y, int w, int h,
                int tag = 0) {
  return {.Kind = ControlKind::Button,
          .Parent = parent,
          .Name = name,
          .Caption = caption,
          .X = x,
          .Y = y,
          .W = w,
          .H = h,
          .Tag = tag};
}
// A memo sets position and size but no caption or hint.
constexpr Row M(const char* parent, const char* name, int x, int y, int w, int h) {
  return {.Kind = ControlKind::Memo, .Parent = parent, .Name = name, .X = x, .Y = y, .W = w, .H = h};
}
constexpr Row N(const char* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  return Box(ControlKind::Panel, parent, name, caption, x, y, w, h);
}

}  // namespace brio_form_rows
