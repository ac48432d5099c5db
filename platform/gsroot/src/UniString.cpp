// GS::UniString: UTF-16 units in a std::u16string. Every index argument is
// clamped to the string, so no member reads or writes outside it (operator[]
// alone checks and throws, as a caller indexing past the end has a bug).
#include "GSRoot/UniString.hpp"

namespace GS {

namespace {

// Folding maps one unit to one unit, so texts compared without case still line up index by index.
UniChar Fold(UniChar c, CaseSensitivity cs) { return cs == CaseInsensitive ? ToLowerChar(c) : c; }

bool EqualAt(const std::u16string& s, std::size_t at, const std::u16string& what, CaseSensitivity cs) {
  // The start is tested first because the subtraction is unsigned: with 3 units and a start of 5,
  // 3 - 5 would wrap to a huge number and let the loop read past the end.
  if (at > s.size() || what.size() > s.size() - at) return false;
  for (std::size_t i = 0; i < what.size(); ++i)
    if (Fold(s[at + i], cs) != Fold(what[i], cs)) return false;
  return true;
}

// The text must end in a zero unit and must not be null; the constructor that calls this tests for
// null first.
std::size_t UnitLength(const UniChar* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

UniString::UniString(const char* utf8) : UniString(utf8, CC_UTF8) {}
UniString::UniString(const char* text, GSCharCode code) {
  if (text != nullptr) units_ = GS::ToUtf16(text, code);
}
UniString::UniString(const std::string& utf8) : units_(GS::ToUtf16(utf8, CC_UTF8)) {}
UniString::UniString(const std::string& text, GSCharCode code) : units_(GS::ToUtf16(text, code)) {}
UniString::UniString(const UniChar* text) {
  if (text != nullptr) units_.assign(text, UnitLength(text));
}
UniString::UniString(const UniChar* text, UIndex length) {
  // Copies exactly this many units, zeros included, so the caller's buffer must hold them all.
  if (text != nullptr) units_.assign(text, length);
}

UniString::CStr UniString::ToCStr(GSCharCode code) const { return CStr(GS::FromUtf16(units_, code)); }
std::string UniString::ToUtf8() const { return GS::FromUtf16(units_, CC_UTF8); }

void UniString::Insert(UIndex at, const UniString& s) {
  // A position past the end appends, since insert() would throw for it.
  units_.insert(at < units_.size() ? at : units_.size(), s.units_);
}

void UniString::Delete(UIndex from, UIndex count) {
  // erase() cuts an overlong count itself but throws for a start beyond the end, so only the start
  // needs a test.
  if (from >= units_.size()) return;
  units_.erase(from, count);
}

UniString UniString::GetSubstring(UIndex from, UIndex count) const {
  if (from >= units_.size()) return UniString();
  return UniString(units_.substr(from, count));
}

UniString UniString::GetSuffix(UIndex count) const {
  return count >= units_.size() ? *this : GetSubstring(GetLength() - count);
}

UIndex UniString::FindFirst(const UniString& what, UIndex from, CaseSensitivity cs) const {
  if (what.units_.size() > units_.size()) return MaxUIndex;
  // An empty text is found at the start index itself, as long as that is not past the end.
  for (std::size_t at = from; at + what.units_.size() <= units_.size(); ++at)
    if (EqualAt(units_, at, what.units_, cs)) return static_cast<UIndex>(at);
  return MaxUIndex;
}

UIndex UniString::FindFirst(UniChar c, UIndex from) const {
  std::size_t at = units_.find(c, from);
  return at == std::u16string::npos ? MaxUIndex : static_cast<UIndex>(at);
}

UIndex UniString::FindLast(const UniString& what, CaseSensitivity cs) const {
  if (what.units_.size() > units_.size()) return MaxUIndex;
  // Starts one above the last possible position because the test decrements before the body runs,
  // which lets the unsigned index stop after 0. For "ab" in "abcab" it starts at 5 - 2 + 1 = 4 and
  // tries 3 first.
  for (std::size_t at = units_.size() - what.units_.size() + 1; at-- > 0;)
    if (EqualAt(units_, at, what.units_, cs)) return static_cast<UIndex>(at);
  return MaxUIndex;
}

UIndex UniString::FindLast(UniChar c) const {
  std::size_t at = units_.rfind(c);
  return at == std::u16string::npos ? MaxUIndex : static_cast<UIndex>(at);
}

bool UniString::BeginsWith(const UniString& what, CaseSensitivity cs) const {
  return EqualAt(units_, 0, what.units_, cs);
}

bool UniString::EndsWith(const UniString& what, CaseSensitivity cs) const {
  return what.units_.size() <= units_.size() && EqualAt(units_, units_.size() - what.units_.size(), what.units_, cs);
}

UIndex UniString::ReplaceAll(const UniString& what, const UniString& with) {
  // An empty text matches at every position, so the loop below would never end.
  if (what.IsEmpty()) return 0;
  UIndex count = 0;
  std::size_t at = 0;
  while ((at = units_.find(what.units_, at)) != std::u16string::npos) {
    units_.replace(at, what.units_.size(), with.units_);
    // Steps over the inserted text so that it is not searched again: replacing "a" by "aa" in
    // "aba" gives "aabaa" and a count of 2.
    at += with.units_.size();
    ++count;
  }
  return count;
}

void UniString::Trim() {
  auto blank = [](UniChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  std::size_t b = 0, e = units_.size();
  while (b < e && blank(units_[b])) ++b;
  while (e > b && blank(units_[e - 1])) --e;
  // In an all-blank string b has reached e, so this leaves it empty.
  units_ = units_.substr(b, e - b);
}

UniString UniString::ToLowerCase() const {
  std::u16string out = units_;
  for (auto& c : out) c = ToLowerChar(c);
  return UniString(std::move(out));
}

UniString UniString::ToUpperCase() const {
  std::u16string out = units_;
  for (auto& c : out) c = ToUpperChar(c);
  return UniString(std::move(out));
}

int UniString::Compare(const UniString& other, CaseSensitivity cs) const {
  std::size_t n = units_.size() < other.units_.size() ? units_.size() : other.units_.size();
  for (std::size_t i = 0; i < n; ++i) {
    UniChar a = Fold(units_[i], cs), b = Fold(other.units_[i], cs);
    // The order is that of the unit values after folding, not a language's alphabet.
    if (a != b) return a < b ? -1 : 1;
  }
  if (units_.size() == other.units_.size()) return 0;
  // With equal units up to the shorter length, the shorter text comes first: "ab" against "abc"
  // gives -1.
  return units_.size() < other.units_.size() ? -1 : 1;
}

}  // namespace GS

Int32 CHCompareTexts(const char* a, const char* b, GSCharCode code) {
  GS::UniString ua(a, code), ub(b, code);
  int folded = ua.Compare(ub, GS::CaseInsensitive);
  // Texts differing only in case still get a fixed order: "Wall" and "wall" tie when folded, then
  // 'W' (0x57) sorts before 'w' (0x77), giving -1.
  return folded != 0 ? folded : ua.Compare(ub, GS::CaseSensitive);
}
