// The machining type names, read from the string list once per use.
#include "McDialogs/McTypeNames.hpp"

#include <cstdlib>

#include "Core/FrameSettings.hpp"
#include "KlHost/ResStrings.hpp"
#include "McDialogs/CheckedFormat.hpp"

namespace {
constexpr Int32 kTypeNameList = 1;
constexpr Int32 kEnglishBase = 31200;
constexpr const char* kUnknownEnglish = "Unknown (%d)";
}  // namespace

CFrameMcTypeNames::CFrameMcTypeNames() {
  Int32 list = EnvOwn().LangRecord().strBase + kTypeNameList;
  char text[256];
  // If the first entry cannot be read, the whole list comes from the English strings; the two are
  // not mixed.
  if (kl::LoadResString(text, sizeof text, list, 1) == nullptr) list = kEnglishBase + kTypeNameList;
  // Stops at the first entry that cannot be read, so the entries must be numbered without a gap.
  for (Int32 entry = 1; kl::LoadResString(text, sizeof text, list, entry) != nullptr; ++entry) {
    char* rest = nullptr;
    // An entry is a code, blanks and a name: "12 Name" is stored as 12 with "Name".
    const long code = std::strtol(text, &rest, 10);
    while (*rest == ' ') ++rest;
    names_[static_cast<int>(code)] = rest;
  }
}

std::string CFrameMcTypeNames::GetName(int code, bool keepSecondLine) const {
  const auto it = names_.find(code);
  if (it == names_.end()) {
    // Entry 0 is the pattern for unknown codes; without it the bare number is returned.
    const auto unknown = names_.find(0);
    if (unknown == names_.end()) return std::to_string(code);
    return mcdlg::FormatChecked(unknown->second, kUnknownEnglish, "d", code);
  }
  std::string name = it->second;
  // "A\nB" becomes "A B" or, without the second line, "A".
  const std::size_t lineBreak = name.find_first_of("\r\n");
  if (lineBreak != std::string::npos) {
    if (keepSecondLine)
      name[lineBreak] = ' ';
    else
      name.resize(lineBreak);
  }
  return name;
}
