// Comparing parameters of two handlers.
//
// CompareParams answers "different" when any parameter differs that no pattern
// excuses, also when it lists the differing names: the result is the first such
// difference, never just the last parameter's comparison.
#include "KlHost/ParamCompare.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "GSRoot/CharConv.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/ParamHandler.hpp"
#include "SpText/Tokens.hpp"

namespace kl {
namespace {

// Orders parameters, whole arrays and whole handlers by three-way results: negative, zero or
// positive, with zero meaning equal within the tolerances. Single parameters are matched on type
// and kind before any value is read, and arrays then go through CompareArrays, which either
// compares cell by cell or first sorts the rows. ArrayData is a plain view of an array's block, so
// the same code serves records and other holders of such data. A column mask leaves out column i
// when bit i is set, which works for the first 32 columns. AppendArrayCompareBytes writes the
// unmasked content as bytes instead of comparing it.
bool IsArray(const HostAddParType& r) { return r.typeMod == HostParType::ArrayKind; }
Int32 Columns(const HostAddParType& r) { return r.dim2 > 0 ? r.dim2 : 1; }
int Sign(double d) { return d < 0 ? -1 : 1; }

// Compares by code unit, without regard to language; a text that is the start of the other sorts
// first, as "AB" before "ABC".
int CompareUnits(const std::u16string& a, const std::u16string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Numeric cells of an array as stored; cells outside the data read 0.
std::vector<double> Numbers(const HostAddParType& r) {
  const std::size_t cells = std::size_t(std::max(r.dim1, 0)) * std::size_t(Columns(r));
  // Starts from zeros and copies only what the block holds, so 6 cells over a block of 4 doubles
  // end in two zeros.
  std::vector<double> out(cells, 0.0);
  if (HasNoNumbers(r.typeID) || r.value.array == nullptr) return out;
  const std::size_t have = std::size_t(BMGetHandleSize(r.value.array)) / sizeof(double);
  std::memcpy(out.data(), *r.value.array, std::min(have, cells) * sizeof(double));
  return out;
}

// The view borrows the block of the handle and must not outlive it or a resize.
ArrayData DataOf(const HostAddParType& r) {
  ArrayData d;
  d.typeID = r.typeID;
  d.dim1 = r.dim1;
  d.dim2 = r.dim2;
  if (r.value.array != nullptr) {
    d.bytes = *r.value.array;
    d.size = std::size_t(BMGetHandleSize(r.value.array));
  }
  return d;
}

// Numeric cell i of an array's data: 0 outside it or for a kind without numbers.
double NumberAt(const ArrayData& a, std::size_t i) {
  if (HasNoNumbers(a.typeID) || (i + 1) * sizeof(double) > a.size) return 0;
  double value = 0;
  std::memcpy(&value, static_cast<const char*>(a.bytes) + i * sizeof(double), sizeof value);
  return value;
}

// The texts of an array's data in cell order, one after another; past the data,
// empty texts.
class TextCells {
 public:
  explicit TextCells(const ArrayData& a)
      : units_(static_cast<const char16_t*>(a.bytes)), total_(a.bytes != nullptr ? a.size / sizeof(char16_t) : 0) {}
  // Each call uses up one text and its terminator, so the order of calls is the cell order. "AB",
  // null, "C", null gives "AB", "C" and from then on empty texts. A last text without a terminator
  // ends with the data.
  std::u16string_view Next() {
    if (at_ >= total_) return {};
    std::size_t end = at_;
    while (end < total_ && units_[end] != 0) ++end;
    const std::u16string_view text(units_ + at_, end - at_);
    at_ = end + 1;
    return text;
  }

 private:
  const char16_t* units_;
  std::size_t total_, at_ = 0;
};

// Mask 5 (bits 0 and 2) skips columns 0 and 2. The test for 32 comes before the shift, which is
// undefined for larger counts.
int CompareRows(const double* a, const double* b, Int32 columns, UInt32 mask) {
  for (Int32 i = 0; i < columns; ++i)
    if (std::fabs(a[i] - b[i]) > kArrayCompareTolerance && (i >= 32 || ((mask >> i) & 1u) == 0))
      return Sign(a[i] - b[i]);
  return 0;
}

// Rows holding at least one non-zero value, sorted by CompareRows.
std::vector<std::vector<double>> CollectRows(const HostAddParType& r, UInt32 mask) {
  const Int32 k = Columns(r);
  const std::vector<double> cells = Numbers(r);
  std::vector<std::vector<double>> rows;
  for (Int32 row = 0; row < r.dim1; ++row) {
    std::vector<double> v(cells.begin() + std::ptrdiff_t(row) * k, cells.begin() + std::ptrdiff_t(row + 1) * k);
    // Rows of zeros only are dropped, so unused rows in one array do not make it differ from a
    // shorter one.
    if (std::any_of(v.begin(), v.end(), [](double x) { return x != 0.0; })) rows.push_back(std::move(v));
  }
  // Brings both arrays into a common order, so that they can be compared pairwise: rows (2,1),
  // (1,5) become (1,5), (2,1).
  std::sort(rows.begin(), rows.end(), [&](const std::vector<double>& x, const std::vector<double>& y) {
    return CompareRows(x.data(), y.data(), k, mask) < 0;
  });
  return rows;
}

int CompareArrays(const HostAddParType& a, const HostAddParType& b, bool ignoreRowOrder, UInt32 mask) {
  if (a.dim2 != b.dim2) return a.dim2 - b.dim2;
  // Texts are compared in stored order even when ignoreRowOrder is set, as the row sorting works
  // on numbers only.
  if (a.typeID == HostParType::CString || !ignoreRowOrder) return CompareArrayData(DataOf(a), DataOf(b), mask);
  const Int32 k = Columns(a);
  const auto ra = CollectRows(a, mask), rb = CollectRows(b, mask);
  // The row counts compared here are those of non-zero rows, not dim1: three rows with one of
  // zeros can equal two rows.
  if (ra.size() != rb.size()) return int(ra.size()) - int(rb.size());
  for (std::size_t i = 0; i < ra.size(); ++i)
    if (int d = CompareRows(ra[i].data(), rb[i].data(), k, mask)) return d;
  return 0;
}

}  // namespace

// The kind is taken from a alone, so both arrays must be of the same kind; CompareParamRecords
// checks this before it comes here. Shape decides before content, with columns ahead of rows.
int CompareArrayData(const ArrayData& a, const ArrayData& b, UInt32 columnMask) {
  if (a.dim2 != b.dim2) return a.dim2 - b.dim2;
  const Int32 k = a.dim2 > 0 ? a.dim2 : 1;
  auto masked = [&](Int32 c) { return c < 32 && ((columnMask >> c) & 1u) != 0; };
  if (a.dim1 != b.dim1) return a.dim1 - b.dim1;
  if (a.typeID == HostParType::CString) {
    TextCells ta(a), tb(b);
    for (Int32 r = 0; r < a.dim1; ++r)
      for (Int32 c = 0; c < k; ++c) {
        // Both texts are fetched before the mask is looked at. Skipping the fetch for a masked
        // column would shift all later cells.
        const int d = ta.Next().compare(tb.Next());
        if (d != 0 && !masked(c)) return d < 0 ? -1 : 1;
      }
    return 0;
  }
  const std::size_t cells = std::size_t(std::max(a.dim1, 0)) * std::size_t(k);
  for (std::size_t i = 0; i < cells; ++i) {
    const double x = NumberAt(a, i), y = NumberAt(b, i);
    // The remainder gives the column: cell 7 with 3 columns lies in column 1.
    if (std::fabs(x - y) >= kArrayCompareTolerance && !masked(Int32(i % std::size_t(k)))) return Sign(x - y);
  }
  return 0;
}

// Adds to out without clearing it. The dimensions and the kind letter come first, so arrays of
// different shape cannot give the same bytes. No tolerance applies: numbers that CompareArrayData
// takes as equal may still give different bytes.
void AppendArrayCompareBytes(const ArrayData& a, UInt32 columnMask, std::string& out) {
  const auto append = [&out](const void* bytes, std::size_t size) {
    out.append(static_cast<const char*>(bytes), size);
  };
  const bool texts = a.typeID == HostParType::CString;
  append(&a.dim1, sizeof a.dim1);
  append(&a.dim2, sizeof a.dim2);
  out += texts ? 'T' : 'N';
  const Int32 k = a.dim2 > 0 ? a.dim2 : 1;
  const auto masked = [&](std::size_t c) { return c < 32 && ((columnMask >> c) & 1u) != 0; };
  const std::size_t cells = std::size_t(std::max(a.dim1, 0)) * std::size_t(k);
  if (texts) {
    // Each text with its length: texts that run into each other stay apart.
    TextCells ta(a);
    for (std::size_t i = 0; i < cells; ++i) {
      const std::u16string_view text = ta.Next();
      if (masked(i % std::size_t(k))) continue;
      const UInt32 units = UInt32(text.size());
      append(&units, sizeof units);
      append(text.data(), text.size() * sizeof(char16_t));
    }
    return;
  }
  // The numbers' bytes as stored, but the masked columns' and past the data (0).
  const std::size_t at = out.size();
  // Makes room for all cells and cuts the rest off at the end. With 2 rows, 3 columns and mask 2,
  // 48 bytes are reserved and 32 kept.
  out.resize(at + cells * sizeof(double));
  char* to = out.data() + at;
  for (std::size_t i = 0; i < cells; ++i) {
    if (masked(i % std::size_t(k))) continue;
    const double value = NumberAt(a, i);
    std::memcpy(to, &value, sizeof value);
    to += sizeof value;
  }
  out.resize(std::size_t(to - out.data()));
}

int CompareParamRecords(const char* name, CParamHandler& a, CParamHandler& b, const HostAddParType* recA,
                        const HostAddParType* recB) {
  // A null record means "look it up by name". Missing on both sides counts as equal; missing on
  // one side sorts that side first.
  if (recA == nullptr) recA = a.FindParam(name);
  if (recB == nullptr) recB = b.FindParam(name);
  if (recA == nullptr) return recB != nullptr ? -1 : 0;
  if (recB == nullptr) return 1;
  if (recA->typeID != recB->typeID) return recA->typeID - recB->typeID;
  if (recA->typeMod != recB->typeMod) return recA->typeMod - recB->typeMod;
  if (IsArray(*recA)) return CompareArrays(*recA, *recB, false, 0);
  if (IsValueless(recA->typeID)) return 0;
  if (recA->typeID == HostParType::CString) return CompareUnits(ParamText(*recA), ParamText(*recB));
  // Reached only by single numeric values, since the real member holds no number for arrays and
  // texts.
  const double d = recA->value.real - recB->value.real;
  return std::fabs(d) <= kScalarCompareTolerance ? 0 : Sign(d);
}

int CompareParamByName(const char* name, CParamHandler& a, CParamHandler& b) {
  return CompareParamRecords(name, a, b, nullptr, nullptr);
}

int CompareArrayParam(const char* name, CParamHandler& a, CParamHandler& b, bool ignoreRowOrder, UInt32 columnMask) {
  const HostAddParType* ra = a.FindParam(name);
  const HostAddParType* rb = b.FindParam(name);
  // Zero also means that there was nothing to compare, because a parameter is missing or is no
  // array. CompareParamRecords does report a missing one.
  if (ra == nullptr || rb == nullptr || !IsArray(*ra) || !IsArray(*rb)) return 0;
  return CompareArrays(*ra, *rb, ignoreRowOrder, columnMask);
}

int CParamHandler::CompareParams(CParamHandler& other, const char* const* patterns,
                                 std::vector<std::string>* differing) {
  // With different counts the method ends here, and differing receives no names.
  if (Count() != other.Count()) return Count() - other.Count();
  int first = 0;
  for (Int32 i = 0; i < Count(); ++i) {
    const HostAddParType* a = Record(i);
    const HostAddParType* b = other.Record(i);
    const std::string name(a->name, strnlen(a->name, sizeof a->name));
    const std::string otherName(b->name, strnlen(b->name, sizeof b->name));
    // Records are paired by position, so both handlers must list their parameters in the same
    // order. The first name mismatch ends the comparison, even when names are being collected.
    if (name != otherName) return name < otherName ? -1 : 1;  // std::string compares bytes unsigned
    int d = CompareParamRecords(name.c_str(), *this, other, a, b);
    if (d != 0 && patterns != nullptr) {
      // Name and pattern are both cut to 63 characters and lowered, so matching ignores case.
      std::string low = name.substr(0, 63);
      CHtoLower(low.data(), CC_Default);
      for (const char* const* p = patterns; *p != nullptr && d != 0; ++p) {
        std::string pattern = std::string(*p).substr(0, 63);
        CHtoLower(pattern.data(), CC_Default);
        // A match turns the difference into "equal", so the parameter is neither returned nor
        // listed.
        if (WildcardMatch(pattern.c_str(), low.c_str())) d = 0;
      }
    }
    if (d == 0) continue;
    if (differing == nullptr) return d;
    differing->push_back(name);
    // Collecting goes on to the last parameter, but the result stays that of the first difference.
    if (first == 0) first = d;
  }
  return first;
}

}  // namespace kl
