// The machining record: copies, the stored order, the options text and the rows of
// the plank's machining arrays.
#include "Plank/McBase.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "Core/PlankFace.hpp"
#include "GSRoot/CharConv.hpp"
#include "KlHost/ParamArray.hpp"

namespace {

// As McInt, for the bit fields a masked copy merges (bits beyond 31 kept).
long long McBits(double value) {
  if (std::isnan(value)) return 0;
  // The limit lies below 2 to the power 63, about 9.22e18, so the cast after the clamp cannot
  // overflow. NaN would pass through the clamp, hence the test before it.
  constexpr double kLimit = 9.0e18;
  return static_cast<long long>(std::clamp(value, -kLimit, kLimit));
}

int Sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }
int Cmp(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }

// Options text helpers on UTF-16. A line of the key starts with the key and has
// its first '=' right after it.
bool IsKeyLine(const std::u16string& text, std::size_t lineStart, const std::u16string& key) {
  // The test for '=' keeps the key a from matching the line ab=1.
  return text.compare(lineStart, key.size(), key) == 0 && lineStart + key.size() < text.size() &&
         text[lineStart + key.size()] == u'=';
}

bool FindOption(const std::u16string& text, const std::u16string& key, std::u16string* value) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    if (IsKeyLine(text, start, key)) {
      // The value runs from the first '=' to the end of the line, so a=x=y gives x=y. With
      // duplicate keys the first line counts.
      if (value != nullptr) *value = text.substr(start + key.size() + 1, end - start - key.size() - 1);
      return true;
    }
    start = end + 1;
  }
  return false;
}

// The key's line first (without a value none), then every other line in order.
std::u16string WithOption(const std::u16string& text, const std::u16string& key, const std::u16string* value) {
  std::u16string out;
  if (value != nullptr) out = key + u"=" + *value;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    // Lines of the key are dropped, duplicates included, so at most the new one remains. Setting b
    // to 3 in the lines a=1 and b=2 gives b=3 followed by a=1.
    if (!IsKeyLine(text, start, key)) {
      if (!out.empty()) out += u'\n';
      out.append(text, start, end - start);
    }
    start = end + 1;
  }
  return out;
}

bool SetOptionW(std::u16string& text, const std::u16string& key, const std::u16string* value) {
  if (value != nullptr) {
    std::u16string current;
    // Leaving early keeps the order of the lines when the value is already right; WithOption would
    // move the key's line to the front.
    if (FindOption(text, key, &current) && current == *value) return false;
  }
  std::u16string changed = WithOption(text, key, value);
  if (changed == text) return false;
  text.swap(changed);
  return true;
}

}  // namespace

// Cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. Values past the int range stop at its ends
// and NaN gives 0, as a plain cast is undefined for them.
int McInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= double(INT_MAX)) return INT_MAX;
  if (value <= double(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

CFrameMcBase::CFrameMcBase(const CFrameMcBase& other) { CopyFrom(other); }

// usesId and removeMark are not taken over from the other record.
void CFrameMcBase::CopyFrom(const CFrameMcBase& other) {
  stateCode = other.stateCode;
  notStored = other.notStored;
  tableRow = other.tableRow;
  options = other.options;
  std::copy(std::begin(other.par), std::end(other.par), std::begin(par));
}

void CFrameMcBase::Reset() {
  stateCode = kMcStateRead;
  notStored = 0;
  tableRow = 0;
  usesId = 1;
  options.clear();
  std::fill(std::begin(par), std::end(par), 0.0);
  removeMark = false;
}

// Takes over the parameters the mask selects. The result tells whether a parameter was selected,
// not whether its value changed, and copied options do not count towards it.
bool CFrameMcBase::CopyMasked(const CFrameMcBase& other, const CFrameMcMask& mask, const CFrameMcKeySet* keys) {
  const int bitPar = Kind().bitFieldPar;
  // Kept now because the loop overwrites the whole parameter, while the merge at the end needs the
  // old bits.
  const double oldBits = bitPar >= 0 ? par[bitPar] : 0.0;
  bool copied = false;
  for (int i = 0; i < kMcParCount; ++i) {
    if (!mask.Selects(i)) continue;
    par[i] = other.par[i];
    copied = true;
  }
  if (keys == nullptr) {
    if (mask.Selects(CFrameMcMask::kOptions)) options = other.options;
  } else {
    for (const std::string& key : *keys) {
      const std::u16string wideKey = GS::ToUtf16(key, CC_Default);
      std::u16string value;
      // A key that the other record lacks is removed here as well, so the listed keys end up equal
      // in both.
      SetOptionW(options, wideKey, FindOption(other.options, wideKey, &value) ? &value : nullptr);
    }
  }
  if (bitPar >= 0 && mask.Selects(bitPar)) {
    // Bits in the mask come from the other record and the rest stay: old 10, other 7 and mask 3
    // give 8 from the old value and 3 from the other, together 11.
    const long long bits = McBits(mask.entry[bitPar]);
    par[bitPar] = double((McBits(oldBits) & ~bits) | (McBits(other.par[bitPar]) & bits));
  }
  return copied;
}

double CFrameMcBase::GetSortPos() const {
  const SFrameMcKind& kind = Kind();
  if (kind.endFaces) {
    // A face that is unknown or is neither end falls through to the kind's own sort rule.
    const std::optional<PlankFace> face = GetFace();
    if (face == PlankFace::Begin) return kMcSortBegin;
    if (face == PlankFace::End) return kMcSortEnd;
  }
  switch (kind.sort) {
    case kMcSortEnds:
      return McIsBeginCode(TypeCode()) ? kMcSortBegin : kMcSortEnd;
    case kMcSortFixed:
      return kMcSortEnd;
    case kMcSortPar:
      return par[kind.sortPar];
    case kMcSortMinPar:
      return std::min(par[kind.sortPar], par[kind.sortPar2]);
    case kMcSortBalkShoe: {
      const long long bits = McBits(par[1]);
      // Bit 8 is tested first and wins when bit 1 is set too; with neither, the shoe sorts at the
      // beginning.
      return (bits & 8) != 0 ? kMcSortBothEnds : (bits & 1) != 0 ? kMcSortEnd : kMcSortBegin;
    }
  }
  return kMcSortEnd;
}

// Side 5 is the beginning and 6 the end; a kind sorted by sign counts a negative position as the
// beginning. A side rule not listed here gives 0.
int CFrameMcBase::GetSide() const {
  const SFrameMcKind& kind = Kind();
  switch (kind.side) {
    case kMcSideEnds:
      return McIsBeginCode(TypeCode()) ? 5 : 6;
    case kMcSideConst:
      return kind.sidePar;
    case kMcSidePar:
      return McInt(par[kind.sidePar]);
    case kMcSideParZeroAs2: {
      const int stored = McInt(par[kind.sidePar]);
      return stored == 0 ? SideOf(PlankFace::Front) : stored;
    }
    case kMcSideBySortSign:
      return GetSortPos() < 0 ? 5 : 6;
  }
  return 0;
}

int CFrameMcBase::CompareOrder(const CFrameMcBase& other) const {
  // a - b is exactly -(b - a), and a NaN difference falls through on both sides, so
  // the answer's sign flips with the operands.
  const double d = GetSortPos() - other.GetSortPos();
  // Positions closer than the tolerance count as equal, and then side, type code and OpId decide
  // in that order.
  if (std::fabs(d) > kMcOrderTolerance) return Sign(d);
  if (int c = Cmp(GetSide(), other.GetSide())) return c;
  if (int c = Cmp(TypeCode(), other.TypeCode())) return c;
  return Cmp(OpId(), other.OpId());
}

bool CFrameMcBase::GetOption(const char* key, std::string& value) const {
  std::u16string wide;
  if (!FindOption(options, GS::ToUtf16(key, CC_Default), &wide)) return false;
  value = GS::FromUtf16(wide, CC_Default);
  return true;
}

// A null value removes the key's line, while an empty one keeps it as the key and '='. The result
// tells whether the options text changed.
bool CFrameMcBase::SetOption(const char* key, const char* value) {
  const std::u16string wideValue = value != nullptr ? GS::ToUtf16(value, CC_Default) : std::u16string();
  return SetOptionW(options, GS::ToUtf16(key, CC_Default), value != nullptr ? &wideValue : nullptr);
}

// Returns null when CreateByType makes no record for the code in column 0, so callers have to test
// for it.
std::unique_ptr<CFrameMcBase> CFrameMcBase::CreateFromParamRow(kl::CParamArrayRef& numbers, kl::CParamArrayRef& texts,
                                                               Int32 row) {
  std::unique_ptr<CFrameMcBase> mc = CreateByType(McInt(numbers.GetNum(row, 0)));
  if (mc == nullptr) return nullptr;
  mc->Reset();
  // Parameters past the array's width keep the 0 from Reset, and columns past kMcParCount are not
  // read.
  const int columns = std::min<int>(numbers.Columns(), kMcParCount);
  for (int k = 0; k < columns; ++k) mc->par[k] = numbers.GetNum(row, k);
  mc->options = texts.GetStrW(row, 0);
  return mc;
}

bool CFrameMcBase::WriteParamRow(kl::CParamArrayRef& numbers, kl::CParamArrayRef& texts, Int32 row) {
  if (row >= numbers.Rows()) numbers.Resize(row + 1);
  if (row >= texts.Rows()) texts.Resize(row + 1);
  const int columns = std::min<int>(numbers.Columns(), kMcParCount);
  bool changed = false;
  for (int k = 0; k < columns; ++k) {
    // With usesId set the id alone does not count as a change. If the rest of the row is
    // unchanged, the record takes over the id stored there; otherwise its own id is written below.
    if (k == kMcIdPar && usesId != 0) continue;
    if (numbers.SetNumIfChanged(row, k, par[k])) changed = true;
  }
  if (texts.SetStrIfChanged(row, 0, options.c_str())) changed = true;
  if (numbers.Columns() > kMcIdPar) {
    if (changed)
      numbers.SetNumIfChanged(row, kMcIdPar, par[kMcIdPar]);
    else
      par[kMcIdPar] = numbers.GetNum(row, kMcIdPar);
  }
  return changed;
}
