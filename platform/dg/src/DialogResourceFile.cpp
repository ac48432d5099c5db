// Reader of dialog resource files (format in DialogResource.hpp).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "DG/DialogResource.hpp"

namespace DG {

namespace {

// Turns resource text into dialogs and registers those of a whole folder. Each line is read by a
// fresh Cursor: a bracketed number opens a dialog, and the item lines after it belong to that
// dialog. The first error ends the parse with a message giving name and line number.
constexpr std::int64_t kMaxCoordinate = 32767;  // item coordinates are 16-bit
constexpr std::int64_t kMaxNumber = 2147483647;

struct Cursor {
  // A reference, so the line must outlive the cursor and stay unchanged meanwhile.
  const std::string& s;
  std::size_t i = 0;
  void Skip() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
  }
  bool AtEnd() {
    Skip();
    return i >= s.size();
  }
  // Reads unsigned digits only. Checking max after each digit keeps value far from 64-bit
  // overflow: with max 32767, 32768 is refused at its last digit.
  bool Number(std::int64_t max, std::int64_t& value) {
    Skip();
    const std::size_t start = i;
    value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      value = value * 10 + (s[i] - '0');
      if (value > max) return false;
      ++i;
    }
    return i > start;
  }
  // Fails on a missing closing quote or an unknown escape; text may then hold a partial result.
  bool Quoted(std::string& text) {
    Skip();
    if (i >= s.size() || s[i] != '"') return false;
    text.clear();
    for (++i; i < s.size(); ++i) {
      char c = s[i];
      if (c == '"') {
        ++i;
        return true;
      }
      if (c == '\\') {
        if (++i >= s.size()) return false;
        switch (s[i]) {
          case 'n': c = '\n'; break;
          case 't': c = '\t'; break;
          case '"': c = '"'; break;
          case '\\': c = '\\'; break;
          default: return false;
        }
      }
      text += c;
    }
    return false;
  }
};

}  // namespace

DialogResourceParseResult ParseDialogResources(const std::string& text, const std::string& name) {
  DialogResourceParseResult result;
  std::istringstream in(text);
  std::string line;
  DialogResource* current = nullptr;
  int lineNo = 0;
  // Dialogs read before the error are dropped too, so a failed parse yields none.
  auto fail = [&](const std::string& what) {
    result.error = name + ":" + std::to_string(lineNo) + ": " + what;
    result.dialogs.clear();
    return result;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    Cursor c{line};
    // AtEnd also skips blanks, which leaves c.i on the first character that matters.
    if (c.AtEnd() || line[c.i] == '#') continue;
    if (line[c.i] == '[') {
      ++c.i;
      std::int64_t id = 0, w = 0, h = 0;
      // The size test must precede line[c.i]. No blank may stand between the number and the
      // closing bracket.
      if (!c.Number(kMaxNumber, id) || id == 0 || c.s.size() <= c.i || line[c.i] != ']')
        return fail("a dialog number in brackets was expected");
      ++c.i;
      DialogResource dialog;
      if (!c.Number(kMaxCoordinate, w) || !c.Number(kMaxCoordinate, h) || !c.Quoted(dialog.title) || !c.AtEnd())
        return fail("a dialog needs its width, height and quoted title");
      if (result.dialogs.count(static_cast<Int32>(id)) != 0) return fail("dialog " + std::to_string(id) + " twice");
      dialog.id = static_cast<Int32>(id);
      dialog.width = static_cast<short>(w);
      dialog.height = static_cast<short>(h);
      // Points at the stored copy, so that later item lines add to the result and not to the local
      // dialog.
      current = &(result.dialogs[dialog.id] = dialog);
      continue;
    }
    if (current == nullptr) return fail("an item outside a dialog");
    std::int64_t id = 0, x = 0, y = 0, w = 0, h = 0;
    ItemResource item;
    // The sums are checked as well because the rectangle stores right and bottom edges as short:
    // left 32000 with width 800 gives 32800 and is refused.
    if (!c.Number(kMaxCoordinate, id) || id == 0 || !c.Number(kMaxCoordinate, x) || !c.Number(kMaxCoordinate, y) ||
        !c.Number(kMaxCoordinate, w) || !c.Number(kMaxCoordinate, h) || x + w > kMaxCoordinate ||
        y + h > kMaxCoordinate || !c.Quoted(item.text))
      return fail("an item needs its number, left, top, width, height and quoted text");
    if (!c.AtEnd() && (!c.Quoted(item.tooltip) || !c.AtEnd())) return fail("only a quoted tooltip may follow the text");
    if (current->items.count(static_cast<short>(id)) != 0) return fail("item " + std::to_string(id) + " twice");
    item.rect = Rect(static_cast<short>(x), static_cast<short>(y), static_cast<short>(x + w), static_cast<short>(y + h));
    current->items[static_cast<short>(id)] = item;
  }
  result.ok = true;
  return result;
}

std::string RegisterDialogResourceFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  // With an error code, a folder that cannot be opened gives no entries instead of an exception.
  std::error_code ec;
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(folder), ec)) {
    const std::string name = entry.path().filename().u8string();
    // Prefix and suffix take 12 characters, so at least one more must stand between them:
    // dialogs.a.txt has 13 and passes, dialogs.txt has 11 and does not.
    if (name.rfind("dialogs.", 0) == 0 && name.size() > 12 && name.substr(name.size() - 4) == ".txt")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());  // a deterministic order
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) return file.u8string() + ": cannot be read";
    DialogResourceParseResult parsed = ParseDialogResources(text.str(), file.u8string());
    if (!parsed.ok) return parsed.error;
    // A later file replaces a dialog of the same number, so the sorted order decides which one
    // stays. Files registered before a failing one remain registered.
    for (const auto& [id, dialog] : parsed.dialogs) RegisterDialogResource(dialog);
  }
  return std::string();
}

}  // namespace DG
