// Rectangles and key codes of the dialog library.
// A Rect is in panel coordinates (pixels, y down); right and bottom are exclusive,
// so width = right - left. A key is a character code or one of the Special codes,
// combined with a mask of Modifier bits.
#pragma once
#include <GSRoot/Definitions.hpp>
#include <string>

namespace DG {

struct Rect {
  short left = 0;
  short top = 0;
  short right = 0;
  short bottom = 0;

  Rect() = default;
  Rect(short l, short t, short r, short b) : left(l), top(t), right(r), bottom(b) {}
  short GetWidth() const { return static_cast<short>(right - left); }
  short GetHeight() const { return static_cast<short>(bottom - top); }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

// A place on the screen (pixels, y down).
struct Point {
  short x = 0;
  short y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Point& o) const { return !(*this == o); }
};

namespace Key {

// Modifier bits; a hot key's modifiers are the OR of up to three of them.
enum Modifier : UInt16 { NoModifier = 0, Command = 1, Alt = 2, Option = 2, Shift = 4 };

// Keys that have no character code. Printable keys use their character code ('1' is 49).
enum Special : UInt16 {
  Back = 8,
  Tab = 9,
  Enter = 13,
  Escape = 27,
  Delete = 127,
  Left = 0x1C,
  Right = 0x1D,
  Up = 0x1E,
  Down = 0x1F,
  F1 = 0xF001, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12
};

// "Alt+Shift+F1", "Alt+2": the form used in messages.
std::string Describe(UInt16 code, UInt16 modifiers);

}  // namespace Key
}  // namespace DG
