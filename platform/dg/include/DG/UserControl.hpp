// User controls: custom controls of the host (the UC library builds on this).
// A user control holds an integer value within a range and an opaque data block
// that its kind interprets. The user either sets the value (a popup choice) or
// clicks the control (a header that folds); both send UserControlChanged.
#pragma once
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "DG/Item.hpp"

namespace DG {

class UserControlChangeEvent : public ItemEvent {
 public:
  using ItemEvent::ItemEvent;
};

class UserControlObserver : public virtual ItemObserver {
 public:
  virtual void UserControlChanged(const UserControlChangeEvent&) {}
};

class UserControl : public Item {
 public:
  UserControl(Panel& panel, short id, Int32 type = 0) : Item(panel, id, Kind::UserControl), type_(type) {}
  UserControl(Panel& panel, const Rect& rect, Int32 type = 0) : Item(panel, rect, Kind::UserControl), type_(type) {}

  Int32 GetType() const { return type_; }
  // From code: the value is stored as given, like the host's controls, which
  // leave range checks to the caller.
  void SetValue(Int32 value) { value_ = value; }
  Int32 GetValue() const { return value_; }
  void SetMin(Int32 min) { min_ = min; }
  void SetMax(Int32 max) { max_ = max; }
  Int32 GetMin() const { return min_; }
  Int32 GetMax() const { return max_; }

  // The control's data block, copied.
  virtual void SetData(const void* data, size_t size);
  const std::vector<unsigned char>& GetData() const { return data_; }

  // The entries the host filled a list control with (a layer control: the project's
  // layers, value = layer index). With entries, the user may choose only their values.
  struct Entry {
    Int32 value = 0;
    std::string text;
  };
  void SetEntries(std::vector<Entry> entries) { entries_ = std::move(entries); }
  const std::vector<Entry>& GetEntries() const { return entries_; }

  // The user chose a value (must lie in the range, and be an entry's when there are
  // entries) or clicked the control.
  void UserSetValue(Int32 value);
  void UserClick();

 protected:
  void NotifyChanged();

 private:
  Int32 type_;
  Int32 value_ = 0;
  Int32 min_ = std::numeric_limits<Int32>::min();
  Int32 max_ = std::numeric_limits<Int32>::max();
  std::vector<unsigned char> data_;
  std::vector<Entry> entries_;
};

}  // namespace DG
