// Names of keys for messages.
#include "DG/Geometry.hpp"

namespace DG {
namespace Key {

// Builds a readable key name for messages, with the modifiers always in the order Ctrl, Alt,
// Shift. Function keys and named keys are tried before plain characters, and a code that fits none
// of these is shown as a number.
std::string Describe(UInt16 code, UInt16 modifiers) {
  std::string text;
  if (modifiers & Command) text += "Ctrl+";
  if (modifiers & Alt) text += "Alt+";
  if (modifiers & Shift) text += "Shift+";
  if (code >= F1 && code <= F12) return text + "F" + std::to_string(code - F1 + 1);
  switch (code) {
    case Back: return text + "Backspace";
    case Tab: return text + "Tab";
    case Enter: return text + "Enter";
    case Escape: return text + "Escape";
    case Delete: return text + "Delete";
    case Left: return text + "Left";
    case Right: return text + "Right";
    case Up: return text + "Up";
    case Down: return text + "Down";
    default: break;
  }
  // Codes 33 to 126 are the visible ASCII characters; a space would be unreadable in a message and
  // comes out as "key 32".
  if (code > 32 && code < 127) return text + static_cast<char>(code);
  return text + "key " + std::to_string(code);
}

}  // namespace Key
}  // namespace DG
