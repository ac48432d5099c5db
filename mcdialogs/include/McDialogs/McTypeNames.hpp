// The machining type names of the current language (string list language base + 1):
// entries "<code> <name>" with, for end machinings, a second line "begin" or "end",
// read in order until the first missing entry; a later entry of a code replaces an
// earlier one. Code 0's text ("Unknown (%d)") names every code without an entry,
// formatted only when it holds exactly one %d.
#pragma once
#include <map>
#include <string>

class CFrameMcTypeNames {
 public:
  // Reads the current language's list (the English list when it has none).
  CFrameMcTypeNames();
  // The code's name; keepSecondLine puts a blank for the first line break
  // ("Angled begin"), else the name ends there ("Angled").
  std::string GetName(int code, bool keepSecondLine) const;
  const std::map<int, std::string>& Entries() const { return names_; }

 private:
  std::map<int, std::string> names_;
};
