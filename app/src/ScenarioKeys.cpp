// Scenario actions on the keyboard:
//   key <code> [alt] [shift] [palette=<title or GUID>]   a hot key pressed on a palette
//   hold shift|ctrl|alt on|off                             a modifier held down or let go
// <code> is a key's number, one printable character ('0' is 48) or F1 .. F12. Without
// palette= the key goes to the palette in front. A key no palette took is a fault.
#include <cctype>

#include "DG/Dialog.hpp"
#include "DG/User.hpp"
#include "ScenarioContext.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace spapp {

namespace {

// The order of the tests decides what a word means. A single printable character goes first, so
// "7" is the character's code 55 and not key number 7, and a lone "F" is the letter, code 70.
// Words of two or three characters beginning with F or f are function keys, and what is left is
// read as a number.
UInt16 KeyCode(const std::string& word) {
  if (word.size() == 1 && std::isprint(static_cast<unsigned char>(word[0])) != 0)
    return static_cast<UInt16>(static_cast<unsigned char>(word[0]));
  if ((word[0] == 'F' || word[0] == 'f') && word.size() <= 3) {
    const Int32 n = Integer(word.substr(1), "function key");
    if (n < 1 || n > 12) throw ScenarioFault("no function key \"" + word + "\"");
    // Counts on F1 to F12 having consecutive codes: "F5" gives F1 + 4.
    return static_cast<UInt16>(DG::Key::F1 + (n - 1));
  }
  const Int32 code = Integer(word, "key code");
  // Checked before the cast, since 65536 would wrap to 0 in a UInt16.
  if (code <= 0 || code > 0xFFFF) throw ScenarioFault("key code \"" + word + "\" is out of range");
  return static_cast<UInt16>(code);
}

DG::Palette& TargetPalette(const ScenarioLine& line) {
  const std::string who = Option(line, "palette", "");
  if (who.empty()) {
    const std::vector<DG::Palette*> open = DG::Palette::GetOpenPalettes();
    if (open.empty()) throw ScenarioFault("no palette is open");
    // Takes the last palette of the list as the one in front.
    return *open.back();
  }
  // An exact match by Find goes before the title's beginning, so a short title is not lost to a
  // longer one that starts the same.
  if (DG::Palette* p = DG::Palette::Find(who)) return *p;
  for (DG::Palette* p : DG::Palette::GetOpenPalettes())
    if (p->GetTitle().compare(0, who.size(), who) == 0) return *p;
  throw ScenarioFault("no open palette \"" + who + "\"");
}

void PressKey(ScenarioContext& ctx, const ScenarioLine& line) {
  KnownOptions(line, {"palette"});
  NeedArgs(line, 1, true);
  UInt16 modifiers = DG::Key::NoModifier;
  // Starts at 1 because args[0] is the key. A repeated word sets the same bit again and changes
  // nothing.
  for (size_t i = 1; i < line.args.size(); ++i) {
    if (line.args[i] == "alt") modifiers |= DG::Key::Alt;
    else if (line.args[i] == "shift") modifiers |= DG::Key::Shift;
    else throw ScenarioFault("a key takes alt and shift, not \"" + line.args[i] + "\"");
  }
  const UInt16 code = KeyCode(line.args[0]);
  DG::Palette& palette = TargetPalette(line);
  if (!DG::User::PressHotKey(palette, code, modifiers))
    throw ScenarioFault(palette.Describe() + " did not take " + DG::Key::Describe(code, modifiers));
  ctx.log->push_back("pressed " + DG::Key::Describe(code, modifiers) + " on " + palette.Describe());
}

void Hold(ScenarioContext& ctx, const ScenarioLine& line) {
  KnownOptions(line, {});
  NeedArgs(line, 2);
  const std::string& key = line.args[0];
  const std::string& state = line.args[1];
  SpSystem::ModifierKey which;
  if (key == "shift") which = SpSystem::ModifierKey::Shift;
  else if (key == "ctrl") which = SpSystem::ModifierKey::Ctrl;
  else if (key == "alt") which = SpSystem::ModifierKey::Alt;
  else throw ScenarioFault("hold takes shift, ctrl or alt, not \"" + key + "\"");
  // Both words are checked before the modifier is touched, so a faulty line leaves its state as it
  // was.
  if (state != "on" && state != "off") throw ScenarioFault("hold takes on or off, not \"" + state + "\"");
  // Nothing here lets the key go again: a later "off" line has to do it.
  SpSystem::SetModifierKey(which, state == "on");
  ctx.log->push_back("hold " + key + " " + state);
}

}  // namespace

// Made to be appended to a message: palettes A and B give ': open palettes "A", "B"', and no open
// palette gives an empty text.
std::string OpenPalettesText() {
  std::string text;
  for (const DG::Palette* p : DG::Palette::GetOpenPalettes())
    text += (text.empty() ? ": open palettes \"" : ", \"") + p->GetTitle() + "\"";
  return text;
}

// False means the verb is not a keyboard one and nothing was done. A failed action leaves by
// ScenarioFault instead.
bool RunKeyAction(ScenarioContext& ctx, const ScenarioLine& line) {
  if (line.verb == "key") PressKey(ctx, line);
  else if (line.verb == "hold") Hold(ctx, line);
  else return false;
  return true;
}

}  // namespace spapp
