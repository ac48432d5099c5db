// Edit fields: programmatic sets clamp or cut, user input outside the limits is refused.
#include "DG/Edit.hpp"

#include "DG/ScriptError.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace DG {
namespace {

// Each edit field has two ways in. The plain numeric setters pull a value into the limits and tell
// nobody, while the UserSet methods stand for typing and throw ScriptError before anything changes
// when the input breaks a limit. Accepted input is stored first, then announced to the observers
// of the field's own kind and after them to the general item observers. Input that changes nothing
// returns without any notification.
std::string Num(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Both bounds are allowed values. NaN needs its own test because every comparison with it is
// false, so it would otherwise pass as being in range.
void CheckRange(const Item& item, double value, double min, double max) {
  if (std::isnan(value) || value < min || value > max)
    throw ScriptError("DG: value " + Num(value) + " is outside the range " + Num(min) + " to " + Num(max) +
                      " of " + item.Describe());
}

// An infinity equals its own floor and would pass here, so callers run CheckRange first; the
// finite limits of the integer fields stop it there.
void CheckWhole(const Item& item, double value) {
  if (std::floor(value) != value)
    throw ScriptError("DG: value " + Num(value) + " is not a whole number for " + item.Describe());
}

}  // namespace

// A maxLength_ of 0 or less means no limit. The length counts bytes: with a limit of 3, "abcde"
// becomes "abc".
std::string TextEditBase::AcceptText(const std::string& text) const {
  if (maxLength_ > 0 && text.size() > static_cast<size_t>(maxLength_))
    return text.substr(0, static_cast<size_t>(maxLength_));
  return text;
}

void TextEditBase::UserSetText(const std::string& text) {
  if (maxLength_ > 0 && text.size() > static_cast<size_t>(maxLength_))
    throw ScriptError("DG: text of " + std::to_string(text.size()) + " bytes is longer than the " +
                      std::to_string(maxLength_) + " that " + Describe() + " accepts");
  if (text == GetText()) return;
  SetText(text);
  // The caret goes behind the last byte, as after typing, and is in place before the observers
  // run.
  SetSelection(static_cast<Int32>(text.size()), static_cast<Int32>(text.size()));
  TextEditChangeEvent event(*this);
  NotifyEach<TextEditBaseObserver>([&](TextEditBaseObserver& o) { o.TextEditChanged(event); });
  NotifyItemChanged();
}

void RealEdit::SetValue(double value) {
  // NaN and the infinities stand for an empty field. value_ then keeps its last number, so empty_
  // must be consulted to know whether that number counts.
  empty_ = !std::isfinite(value);
  if (empty_) return;
  value_ = std::min(std::max(value, min_), max_);
}

void RealEdit::SetRange(double min, double max) {
  min_ = min;
  // An upper limit below the lower one is raised to it, so SetRange(10, 5) allows only 10 and min_
  // never exceeds max_.
  max_ = std::max(min, max);
  // An empty field is left out because SetValue with the finite value_ would mark it as filled.
  if (!empty_) SetValue(value_);
}

void RealEdit::UserSetValue(double value) {
  CheckRange(*this, value, min_, max_);
  // value_ survives emptying, so typing that same number into an empty field still counts as a
  // change.
  if (value == value_ && !empty_) return;
  empty_ = false;
  value_ = value;
  RealEditChangeEvent event(*this);
  NotifyEach<RealEditObserver>([&](RealEditObserver& o) { o.RealEditChanged(event); });
  NotifyItemChanged();
}

void PosIntEdit::SetValue(UInt32 value) { value_ = std::min(std::max(value, min_), max_); }

void PosIntEdit::SetRange(UInt32 min, UInt32 max) {
  min_ = min;
  max_ = std::max(min, max);
  SetValue(value_);
}

void PosIntEdit::UserSetValue(double value) {
  // The double parameter lets negative and fractional input reach these checks intact. They must
  // come before the cast, which is undefined for a value that UInt32 cannot hold.
  CheckRange(*this, value, min_, max_);
  CheckWhole(*this, value);
  const auto v = static_cast<UInt32>(value);
  if (v == value_) return;
  value_ = v;
  PosIntEditChangeEvent event(*this);
  NotifyEach<PosIntEditObserver>([&](PosIntEditObserver& o) { o.PosIntEditChanged(event); });
  NotifyItemChanged();
}

void IntEdit::SetValue(Int32 value) { value_ = std::min(std::max(value, min_), max_); }

void IntEdit::SetRange(Int32 min, Int32 max) {
  min_ = min;
  max_ = std::max(min, max);
  SetValue(value_);
}

void IntEdit::UserSetValue(double value) {
  CheckRange(*this, value, min_, max_);
  CheckWhole(*this, value);
  const auto v = static_cast<Int32>(value);
  if (v == value_) return;
  value_ = v;
  IntEditChangeEvent event(*this);
  NotifyEach<IntEditObserver>([&](IntEditObserver& o) { o.IntEditChanged(event); });
  NotifyItemChanged();
}

}  // namespace DG
