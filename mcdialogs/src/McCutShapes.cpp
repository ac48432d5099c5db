// The cut shapes' library parts (McCutShapes.hpp).
#include "McDialogs/McCutShapes.hpp"

#include <algorithm>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/UniString.hpp"
#include "IO/Location.hpp"

namespace {

// The length of the UTF-8 character starting at `at` (1 for a stray byte).
std::size_t CharLength(const std::string& text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  // The lead byte gives the length: 0xC3 lies below 0xE0, so the pair C3 A4 counts as 2. If a
  // following byte is missing or is no continuation byte, the loop falls back to 1.
  std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  for (std::size_t k = 1; k < n; ++k)
    if (at + k >= text.size() || (static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// Compares from byte t on and calls itself at a star. With "a*?" on "ab", the star first tries the
// rest at byte 1, where the question mark takes "b" and both ends are reached.
bool Matches(const std::string& text, std::size_t t, const char* p) {
  for (; *p != '\0'; ++p) {
    if (*p == '*') {
      // Runs of stars are one; then every place the rest could start.
      while (p[1] == '*') ++p;
      if (p[1] == '\0') return true;
      for (std::size_t from = t; from <= text.size(); ++from)
        if (Matches(text, from, p + 1)) return true;
      // Every start for the rest has been tried, so no other way is left.
      return false;
    }
    if (t >= text.size()) return false;
    if (*p == '?') {
      t += CharLength(text, t);
    } else {
      if (text[t] != *p) return false;
      ++t;
    }
  }
  // The whole text must be used up: "door" does not match "doors".
  return t == text.size();
}

}  // namespace

bool MatchesNamePattern(const std::string& text, const char* pattern) {
  // A null pattern matches nothing; an empty one matches only an empty text.
  return pattern != nullptr && Matches(text, 0, pattern);
}

std::vector<std::string> ListCutShapeLibParts(const char* pattern) {
  std::vector<std::string> names;
  Int32 count = 0;
  if (HostLibPartGetCount(&count) != NoError) return names;
  // The host numbers library parts from 1.
  for (Int32 index = 1; index <= count; ++index) {
    HostLibPartRecord part{};
    part.index = index;
    if (HostLibPartGet(&part) != NoError || part.location == nullptr) continue;
    GS::UniString file;
    if (static_cast<const IO::Location*>(part.location)->GetLastLocalName(&file) != NoError) continue;
    const std::string name = file.ToUtf8();
    std::string lower = name;
    // Only the copy is lowered, so the pattern must be in lower case while the result keeps the
    // file's spelling.
    CHtoLower(lower.data(), CC_UTF8);
    if (MatchesNamePattern(lower, pattern)) names.push_back(name);
  }
  // Sorted first because std::unique drops only neighbouring duplicates.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}
