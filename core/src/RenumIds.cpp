// Starting IDs and composed IDs. A starting ID is the text before the counting part,
// the counting part and the text after it; an ID is the text before, the item's
// before text, the current number (zero-padded to the counting part's width) or
// letters, the item's after text and the text after ("P-7" with "x" and "y" gives
// "P-x7y").
#include <cstring>
#include <string>

#include "Core/PlankSteps.hpp"
#include "Core/RenumElems.hpp"
#include "Core/TextCatalogue.hpp"

namespace {

// The largest starting number: the counter is a 32-bit number.
constexpr Int64 kNumberMax = 0x7FFFFFFF;
constexpr const char* kRangeError = "Internal error: id-string begin or end out of range";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The decimal value of a run of digits; false when it does not fit the counter.
bool ReadNumber(const std::string& digits, Int64& value) {
  value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > kNumberMax) return false;
  }
  return true;
}

bool Fail(const CFrameTextCatalogue& texts, std::string& error, const char* sample) {
  error = texts.Format(kStrBadStartId, sample);
  return false;
}

// A ']' at i whose group opens before it: the position of its '['.
bool GroupStart(const std::string& text, std::size_t i, std::size_t& open) {
  if (text[i] != ']' || i == 0) return false;
  open = text.rfind('[', i - 1);
  return open != std::string::npos;
}

}  // namespace

bool ParseIdFormat(const CFrameTextCatalogue& texts, CFrameRenumElems& r, const char* sample, std::string& error,
                   Int32 selStart, Int32 selEnd) {
  if (sample == nullptr) sample = "";
  // The composed ID has at most kRenumIdMax characters; a longer starting ID cannot
  // be numbered.
  if (std::strlen(sample) >= kRenumIdMax) return Fail(texts, error, sample);
  std::string work;
  for (const char* p = sample; *p != '\0'; ++p) {
    if (*p != '%') {
      work += *p;
      continue;
    }
    const Int32 kept = static_cast<Int32>(work.size());
    if (selStart > kept) --selStart;
    if (selEnd > kept) --selEnd;
  }
  const Int32 n = static_cast<Int32>(work.size());
  std::size_t begin = 0, end = 0;  // the counting part [begin, end)
  const bool automatic = selStart >= selEnd || selStart < 0 || (selStart == 0 && selEnd == n - 1);
  if (automatic) {
    // From the end: placeholders are skipped until the first digit; the digits
    // before it, up to the first other character, are the counting part.
    bool found = false;
    std::size_t i = work.size();
    while (i > 0) {
      std::size_t open = 0;
      if (!found && GroupStart(work, i - 1, open)) {
        i = open;
        continue;
      }
      if (IsDigit(work[i - 1])) {
        if (!found) end = i;
        found = true;
      } else if (found) {
        break;
      }
      --i;
    }
    if (found) {
      begin = i;
      Int64 value = 0;
      if (!ReadNumber(work.substr(begin, end - begin), value)) return Fail(texts, error, sample);
      r.number = value;
      r.lettersMode = false;
      r.width = end - begin;
    } else {
      // No digits: letters and placeholders only, the whole text counting.
      bool hasLetter = false;
      for (std::size_t k = 0; k < work.size(); ++k) {
        if (work[k] == '[') {
          const std::size_t close = work.find(']', k + 1);
          if (close == std::string::npos) return Fail(texts, error, sample);
          k = close;
        } else if (IsLetter(work[k])) {
          hasLetter = true;
        } else {
          return Fail(texts, error, sample);
        }
      }
      if (!hasLetter) return Fail(texts, error, sample);
      begin = 0;
      end = work.size();
      r.lettersMode = true;
      r.letters = work;
    }
  } else {
    if (selStart >= n || selEnd - 1 >= n) {
      error = kRangeError;
      return false;
    }
    begin = static_cast<std::size_t>(selStart);
    end = static_cast<std::size_t>(selEnd);
    const std::string part = work.substr(begin, end - begin);
    bool digits = true, countable = false;
    for (char c : part) {
      digits = digits && IsDigit(c);
      countable = countable || IsDigit(c) || IsLetter(c);
    }
    if (!countable) return Fail(texts, error, sample);
    if (digits) {
      Int64 value = 0;
      if (!ReadNumber(part, value)) return Fail(texts, error, sample);
      r.number = value;
      r.lettersMode = false;
      r.width = part.size();
    } else {
      r.lettersMode = true;
      r.letters = part;
    }
  }
  r.prefix = work.substr(0, begin);
  r.suffix = work.substr(end);
  error.clear();
  return true;
}

// Counts the letters on by one: from the last letter or digit backwards, Z becomes A,
// z becomes a and 9 becomes 0 with the carry going on; any other letter or digit goes
// up by one and ends it. Punctuation and [name] placeholders are passed over. When
// everything carried, the leftmost counting character gets a new one in front of it:
// A, a or 1 as it now is A, a or 0 (Z gives AA, zz gives aaa).
void CFrameRenumElems::AdvanceLetters() {
  std::string& t = letters;
  std::size_t i = t.size();
  std::size_t leftmost = std::string::npos;
  while (i > 0) {
    std::size_t open = 0;
    if (GroupStart(t, i - 1, open)) {
      i = open;
      continue;
    }
    char& c = t[i - 1];
    --i;
    if (!IsDigit(c) && !IsLetter(c)) continue;
    leftmost = i;
    if (c == 'Z') {
      c = 'A';
    } else if (c == 'z') {
      c = 'a';
    } else if (c == '9') {
      c = '0';
    } else {
      ++c;
      return;
    }
  }
  if (leftmost == std::string::npos) return;
  const char first = t[leftmost];
  t.insert(leftmost, 1, first == '0' ? '1' : first);
}

std::string CFrameRenumElems::FormatId(bool advance, const SItem* item) {
  std::string id;
  id += prefix;
  if (item != nullptr && !(item->data.before.empty() || item->data.before[0] == '!')) id += item->data.before;
  if (lettersMode) {
    id += letters;
  } else {
    const std::string digits = std::to_string(static_cast<long long>(number));
    if (digits.size() < width) id.append(width - digits.size(), '0');
    id += digits;
  }
  if (item != nullptr && !(item->data.after.empty() || item->data.after[0] == '!')) id += item->data.after;
  id += suffix;
  if (advance) {
    if (lettersMode)
      AdvanceLetters();
    else
      ++number;
  }
  if (item != nullptr && item->object != nullptr && PlankSteps().renumExpandIds)
    id = PlankSteps().renumExpandIds(id, *item->object);
  if (id.size() > kRenumIdMax) id.resize(kRenumIdMax);
  return id;
}
