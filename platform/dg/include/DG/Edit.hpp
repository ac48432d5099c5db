// Edit fields: text and rich text, real numbers (plain, length, angle) and integers.
// Numeric edits keep a range; a value set from code is clamped into it, while a
// value the user types outside it is a script error (ScriptError), as the real
// field would not accept it. Length and angle edits hold the number as given,
// in model units and in whatever angle unit the caller uses: no unit conversion.
// A text edit has a maximum length in bytes (0 = unlimited); longer typed text
// is a script error, longer text set from code is cut.
#pragma once
#include "DG/Item.hpp"

#include <limits>
#include <string>

namespace DG {

class TextEditChangeEvent : public ItemEvent {
 public:
  using ItemEvent::ItemEvent;
};

class TextEditBaseObserver : public virtual ItemObserver {
 public:
  virtual void TextEditChanged(const TextEditChangeEvent&) {}
};

// Drag and drop of edit texts is not simulated; the observers exist so that
// classes that derive from them build.
class EditDragSourceObserver : public virtual ItemObserver {};
class EditDropTargetObserver : public virtual ItemObserver {};

class TextEditBase : public Item {
 public:
  void SetMaxLength(Int32 bytes) { maxLength_ = bytes; }
  Int32 GetMaxLength() const { return maxLength_; }

  void UserSetText(const std::string& text);

  // The selected characters [start, end) of the text; start == end is the caret.
  // Both are kept within the text as it is when read; a new text from the user
  // puts the caret after its last character.
  void SetSelection(Int32 start, Int32 end) {
    selStart_ = start;
    selEnd_ = end;
  }
  Int32 GetSelectionStart() const { return ClampToText(selStart_); }
  Int32 GetSelectionEnd() const { return ClampToText(selEnd_); }

 protected:
  std::string AcceptText(const std::string& text) const override;
  TextEditBase(Panel& panel, short id, Kind kind, Int32 maxLength) : Item(panel, id, kind), maxLength_(maxLength) {}
  TextEditBase(Panel& panel, const Rect& rect, Kind kind, Int32 maxLength)
      : Item(panel, rect, kind), maxLength_(maxLength) {}

 private:
  Int32 ClampToText(Int32 at) const {
    const Int32 n = static_cast<Int32>(GetText().size());
    return at < 0 ? 0 : (at > n ? n : at);
  }

  Int32 maxLength_;
  Int32 selStart_ = 0;
  Int32 selEnd_ = 0;
};

class TextEdit : public TextEditBase {
 public:
  TextEdit(Panel& panel, short id, Int32 maxLength = 0) : TextEditBase(panel, id, Kind::TextEdit, maxLength) {}
  TextEdit(Panel& panel, const Rect& rect, Int32 maxLength = 0)
      : TextEditBase(panel, rect, Kind::TextEdit, maxLength) {}
};

class RichEdit : public TextEditBase {
 public:
  RichEdit(Panel& panel, short id) : TextEditBase(panel, id, Kind::RichEdit, 0) {}
  RichEdit(Panel& panel, const Rect& rect) : TextEditBase(panel, rect, Kind::RichEdit, 0) {}
  // Appends to the end of the text; without a length limit in place, so that a
  // long text (a log) does not grow by copying itself for every piece.
  void CatText(const std::string& text) {
    if (GetMaxLength() > 0)
      SetText(GetText() + text);
    else
      AppendAcceptedText(text);
  }
  void CatText(const char* text) { CatText(std::string(text == nullptr ? "" : text)); }
  void CatText(const GS::UniString& text) { CatText(text.ToUtf8()); }
  Int32 GetLength() const { return static_cast<Int32>(TextSize()); }
};

class RealEditChangeEvent : public ItemEvent {
 public:
  using ItemEvent::ItemEvent;
};

class RealEditObserver : public virtual ItemObserver {
 public:
  virtual void RealEditChanged(const RealEditChangeEvent&) {}
};

class RealEdit : public Item {
 public:
  RealEdit(Panel& panel, short id) : Item(panel, id, Kind::RealEdit) {}
  RealEdit(Panel& panel, const Rect& rect) : Item(panel, rect, Kind::RealEdit) {}

  // A value that is no finite number leaves the edit empty (its last value kept
  // behind it) until a number is set or typed.
  void SetValue(double value);
  double GetValue() const { return value_; }
  bool IsEmpty() const { return empty_; }
  void SetRange(double min, double max);
  void SetMin(double min) { SetRange(min, max_); }
  void SetMax(double max) { SetRange(min_, max); }
  double GetMin() const { return min_; }
  double GetMax() const { return max_; }

  void UserSetValue(double value);

 protected:
  RealEdit(Panel& panel, short id, Kind kind) : Item(panel, id, kind) {}
  RealEdit(Panel& panel, const Rect& rect, Kind kind) : Item(panel, rect, kind) {}

 private:
  double value_ = 0.0;
  bool empty_ = false;
  double min_ = -std::numeric_limits<double>::max();
  double max_ = std::numeric_limits<double>::max();
};

class LengthEdit : public RealEdit {
 public:
  LengthEdit(Panel& panel, short id) : RealEdit(panel, id, Kind::LengthEdit) {}
  LengthEdit(Panel& panel, const Rect& rect) : RealEdit(panel, rect, Kind::LengthEdit) {}
};

class AngleEdit : public RealEdit {
 public:
  AngleEdit(Panel& panel, short id) : RealEdit(panel, id, Kind::AngleEdit) {}
  AngleEdit(Panel& panel, const Rect& rect) : RealEdit(panel, rect, Kind::AngleEdit) {}
};

class PosIntEditChangeEvent : public ItemEvent {
 public:
  using ItemEvent::ItemEvent;
};

class PosIntEditObserver : public virtual ItemObserver {
 public:
  virtual void PosIntEditChanged(const PosIntEditChangeEvent&) {}
};

class PosIntEdit : public Item {
 public:
  PosIntEdit(Panel& panel, short id) : Item(panel, id, Kind::PosIntEdit) {}
  PosIntEdit(Panel& panel, const Rect& rect) : Item(panel, rect, Kind::PosIntEdit) {}

  void SetValue(UInt32 value);
  UInt32 GetValue() const { return value_; }
  void SetRange(UInt32 min, UInt32 max);
  UInt32 GetMin() const { return min_; }
  UInt32 GetMax() const { return max_; }

  void UserSetValue(double value);

 private:
  UInt32 value_ = 0;
  UInt32 min_ = 0;
  UInt32 max_ = std::numeric_limits<UInt32>::max();
};

class IntEditChangeEvent : public ItemEvent {
 public:
  using ItemEvent::ItemEvent;
};

class IntEditObserver : public virtual ItemObserver {
 public:
  virtual void IntEditChanged(const IntEditChangeEvent&) {}
};

class IntEdit : public Item {
 public:
  IntEdit(Panel& panel, short id) : Item(panel, id, Kind::IntEdit) {}
  IntEdit(Panel& panel, const Rect& rect) : Item(panel, rect, Kind::IntEdit) {}

  void SetValue(Int32 value);
  Int32 GetValue() const { return value_; }
  void SetRange(Int32 min, Int32 max);
  Int32 GetMin() const { return min_; }
  Int32 GetMax() const { return max_; }

  void UserSetValue(double value);

 private:
  Int32 value_ = 0;
  Int32 min_ = std::numeric_limits<Int32>::min();
  Int32 max_ = std::numeric_limits<Int32>::max();
};

}  // namespace DG
