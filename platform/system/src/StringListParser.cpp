// Reader of our string-list files. The format, line by line (UTF-8, LF or CRLF,
// an optional byte-order mark at the start):
//   # comment            ignored, as are blank lines
//   [32599]              starts list 32599 (1 .. 2147483647)
//   1 "Sparvik"          string 1 of the current list
// Escapes inside the quotes: \n (LF), \t (TAB), \" and a doubled backslash.
// Blanks and TABs may surround each part. Any other line, a string outside a
// list, a number twice, an unknown escape or text that is not UTF-8 is an error
// "<file>:<line>: <what>"; the parse stops at the first error.
#include <cstdint>

#include "SpSystem/Resources.hpp"

namespace SpSystem {

namespace {

constexpr std::int64_t kMaxNumber = 2147483647;  // numbers are signed 32-bit

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(const std::string& s, std::size_t& i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
}

// A positive decimal number at i; false when there is none or it is too big.
bool ReadNumber(const std::string& s, std::size_t& i, Int32& value) {
  std::int64_t v = 0;
  std::size_t start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i] - '0');
    if (v > kMaxNumber) return false;
    ++i;
  }
  if (i == start || v == 0) return false;
  value = static_cast<Int32>(v);
  return true;
}

bool IsValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (need > s.size() - i - 1) return false;
    for (std::size_t k = 1; k <= need; ++k) {
      unsigned char c = static_cast<unsigned char>(s[i + k]);
      if (c < lo || c > hi) return false;
      lo = 0x80;
      hi = 0xBF;
    }
    i += need + 1;
  }
  return true;
}

struct LineError {
  std::string what;
};

// The quoted text at i (i at the opening quote); unescaped into out.
bool ReadQuoted(const std::string& s, std::size_t& i, std::string& out, LineError& err) {
  ++i;  // opening quote
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= s.size()) break;
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      default:
        err.what = std::string("unknown escape \\") + s[i] + " (use \\n \\t \\\" or \\\\)";
        return false;
    }
  }
  err.what = "text not closed by a double quote";
  return false;
}

}  // namespace

StringListParseResult ParseStringLists(const std::string& text, const std::string& name) {
  StringListParseResult result;
  std::size_t pos = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  StringList* current = nullptr;
  Int32 currentId = 0;
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    result.ok = false;
    result.line = lineNo;
    result.error = name + ":" + std::to_string(lineNo) + ": " + what;
    result.lists.clear();
    return result;
  };
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t i = 0;
    SkipBlanks(line, i);
    if (i == line.size() || line[i] == '#') continue;
    if (!IsValidUtf8(line)) return fail("line is not valid UTF-8");
    if (line[i] == '[') {
      ++i;
      Int32 id = 0;
      if (!ReadNumber(line, i, id) || i >= line.size() || line[i] != ']')
        return fail("bad list header (expected [number] with a number from 1 to 2147483647)");
      ++i;
      SkipBlanks(line, i);
      if (i != line.size()) return fail("unexpected characters after the list header");
      if (result.lists.count(id) != 0) return fail("list " + std::to_string(id) + " defined twice");
      current = &result.lists[id];
      currentId = id;
      continue;
    }
    Int32 index = 0;
    const bool startsWithDigit = line[i] >= '0' && line[i] <= '9';
    if (!ReadNumber(line, i, index)) {
      return fail(startsWithDigit ? "bad string index (a number from 1 to 2147483647)"
                                  : "expected a list header [number] or a string line: index and quoted text");
    }
    if (i >= line.size() || !IsBlank(line[i])) return fail("expected a blank and a quoted text after the index");
    SkipBlanks(line, i);
    if (i >= line.size() || line[i] != '"') return fail("expected a quoted text after the index");
    if (current == nullptr) return fail("string " + std::to_string(index) + " comes before any list header");
    std::string value;
    LineError err;
    if (!ReadQuoted(line, i, value, err)) return fail(err.what);
    SkipBlanks(line, i);
    if (i != line.size()) return fail("unexpected characters after the closing quote");
    if (!current->emplace(index, std::move(value)).second)
      return fail("string " + std::to_string(index) + " of list " + std::to_string(currentId) + " defined twice");
  }
  result.ok = true;
  return result;
}

}  // namespace SpSystem
