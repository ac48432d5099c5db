// Small UI services: layers by name, dialog item texts in the default character
// code, and two scope guards.
#pragma once
#include <cstddef>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

namespace DG {
class Item;
}

// Finds the layer attribute called name; true when found. error receives the host's code.
bool GetLayerByName(const char* name, HostAttributeRecord& record, GSErrCode* error = nullptr);

// The item's text in the host's default character code, cut to size - 1 bytes.
char* GetItemTextA(const DG::Item& item, char* buffer, std::size_t size);
void SetItemTextA(DG::Item& item, const char* text);
// The item's text in the default code, at most 1023 characters.
void GetItemTextStr(const DG::Item& item, std::string& text);

namespace kl {

// Restores an integer when it ends, unless Restore already did.
class CRestoreInt {
 public:
  explicit CRestoreInt(int& target) : target_(&target), saved_(target) {}
  CRestoreInt(int& target, int newValue) : target_(&target), saved_(target) { target = newValue; }
  ~CRestoreInt() { Restore(); }
  CRestoreInt(const CRestoreInt&) = delete;
  CRestoreInt& operator=(const CRestoreInt&) = delete;
  void Restore() {
    if (target_ != nullptr) *target_ = saved_;
    target_ = nullptr;
  }

 private:
  int* target_;
  int saved_;
};

// Shows the wait cursor while it lives and puts the previous cursor back.
class CAcadWaitCursor {
 public:
  CAcadWaitCursor();
  ~CAcadWaitCursor();
  CAcadWaitCursor(const CAcadWaitCursor&) = delete;
  CAcadWaitCursor& operator=(const CAcadWaitCursor&) = delete;

 private:
  Int32 active_ = 0;
  Int32 cursorSet_ = 0;
  bool previousShown_ = false;
};

}  // namespace kl
