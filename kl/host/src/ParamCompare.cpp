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
#include <vector>

#include "GSRoot/CharConv.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/ParamHandler.hpp"
#include "SpText/Tokens.hpp"

namespace kl {
namespace {

bool IsArray(const HostAddParType& r) { return r.typeMod == HostParType::ArrayKind; }
Int32 Columns(const HostAddParType& r) { return r.dim2 > 0 ? r.dim2 : 1; }
int Sign(double d) { return d < 0 ? -1 : 1; }

int CompareUnits(const std::u16string& a, const std::u16string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Numeric cells of an array as stored; cells outside the data read 0.
std::vector<double> Numbers(const HostAddParType& r) {
  const std::size_t cells = std::size_t(std::max(r.dim1, 0)) * std::size_t(Columns(r));
  std::vector<double> out(cells, 0.0);
  if (HasNoNumbers(r.typeID) || r.value.array == nullptr) return out;
  const std::size_t have = std::size_t(BMGetHandleSize(r.value.array)) / sizeof(double);
  std::memcpy(out.data(), *r.value.array, std::min(have, cells) * sizeof(double));
  return out;
}

// The texts of a text array in cell order, read within the data.
std::vector<std::u16string> Texts(const HostAddParType& r) {
  std::vector<std::u16string> out;
  if (r.value.array == nullptr) return out;
  const auto* units = reinterpret_cast<const char16_t*>(*r.value.array);
  const std::size_t total = std::size_t(BMGetHandleSize(r.value.array)) / sizeof(char16_t);
  std::size_t at = 0;
  while (at < total) {
    std::size_t end = at;
    while (end < total && units[end] != 0) ++end;
    out.emplace_back(units + at, end - at);
    at = end + 1;
  }
  return out;
}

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
    if (std::any_of(v.begin(), v.end(), [](double x) { return x != 0.0; })) rows.push_back(std::move(v));
  }
  std::sort(rows.begin(), rows.end(), [&](const std::vector<double>& x, const std::vector<double>& y) {
    return CompareRows(x.data(), y.data(), k, mask) < 0;
  });
  return rows;
}

int CompareArrays(const HostAddParType& a, const HostAddParType& b, bool ignoreRowOrder, UInt32 mask) {
  if (a.dim2 != b.dim2) return a.dim2 - b.dim2;
  const Int32 k = Columns(a);
  auto masked = [&](Int32 c) { return c < 32 && ((mask >> c) & 1u) != 0; };
  if (a.typeID == HostParType::CString) {
    if (a.dim1 != b.dim1) return a.dim1 - b.dim1;
    const auto ta = Texts(a), tb = Texts(b);
    for (Int32 r = 0; r < a.dim1; ++r)
      for (Int32 c = 0; c < k; ++c) {
        const std::size_t i = std::size_t(r) * k + c;
        const std::u16string& x = i < ta.size() ? ta[i] : std::u16string();
        const std::u16string& y = i < tb.size() ? tb[i] : std::u16string();
        int d = CompareUnits(x, y);
        if (d != 0 && !masked(c)) return d;
      }
    return 0;
  }
  if (ignoreRowOrder) {
    const auto ra = CollectRows(a, mask), rb = CollectRows(b, mask);
    if (ra.size() != rb.size()) return int(ra.size()) - int(rb.size());
    for (std::size_t i = 0; i < ra.size(); ++i)
      if (int d = CompareRows(ra[i].data(), rb[i].data(), k, mask)) return d;
    return 0;
  }
  if (a.dim1 != b.dim1) return a.dim1 - b.dim1;
  const auto na = Numbers(a), nb = Numbers(b);
  for (std::size_t i = 0; i < na.size() && i < nb.size(); ++i)
    if (std::fabs(na[i] - nb[i]) >= kArrayCompareTolerance && !masked(Int32(i % std::size_t(k))))
      return Sign(na[i] - nb[i]);
  return 0;
}

}  // namespace

int CompareParamRecords(const char* name, CParamHandler& a, CParamHandler& b, const HostAddParType* recA,
                        const HostAddParType* recB) {
  if (recA == nullptr) recA = a.FindParam(name);
  if (recB == nullptr) recB = b.FindParam(name);
  if (recA == nullptr) return recB != nullptr ? -1 : 0;
  if (recB == nullptr) return 1;
  if (recA->typeID != recB->typeID) return recA->typeID - recB->typeID;
  if (recA->typeMod != recB->typeMod) return recA->typeMod - recB->typeMod;
  if (IsArray(*recA)) return CompareArrays(*recA, *recB, false, 0);
  if (IsValueless(recA->typeID)) return 0;
  if (recA->typeID == HostParType::CString) return CompareUnits(ParamText(*recA), ParamText(*recB));
  const double d = recA->value.real - recB->value.real;
  return std::fabs(d) <= kScalarCompareTolerance ? 0 : Sign(d);
}

int CompareParamByName(const char* name, CParamHandler& a, CParamHandler& b) {
  return CompareParamRecords(name, a, b, nullptr, nullptr);
}

int CompareArrayParam(const char* name, CParamHandler& a, CParamHandler& b, bool ignoreRowOrder, UInt32 columnMask) {
  const HostAddParType* ra = a.FindParam(name);
  const HostAddParType* rb = b.FindParam(name);
  if (ra == nullptr || rb == nullptr || !IsArray(*ra) || !IsArray(*rb)) return 0;
  return CompareArrays(*ra, *rb, ignoreRowOrder, columnMask);
}

int CParamHandler::CompareParams(CParamHandler& other, const char* const* patterns,
                                 std::vector<std::string>* differing) {
  if (Count() != other.Count()) return Count() - other.Count();
  int first = 0;
  for (Int32 i = 0; i < Count(); ++i) {
    const HostAddParType* a = Record(i);
    const HostAddParType* b = other.Record(i);
    const std::string name(a->name, strnlen(a->name, sizeof a->name));
    const std::string otherName(b->name, strnlen(b->name, sizeof b->name));
    if (name != otherName) return name < otherName ? -1 : 1;  // std::string compares bytes unsigned
    int d = CompareParamRecords(name.c_str(), *this, other, a, b);
    if (d != 0 && patterns != nullptr) {
      std::string low = name.substr(0, 63);
      CHtoLower(low.data(), CC_Default);
      for (const char* const* p = patterns; *p != nullptr && d != 0; ++p) {
        std::string pattern = std::string(*p).substr(0, 63);
        CHtoLower(pattern.data(), CC_Default);
        if (WildcardMatch(pattern.c_str(), low.c_str())) d = 0;
      }
    }
    if (d == 0) continue;
    if (differing == nullptr) return d;
    differing->push_back(name);
    if (first == 0) first = d;
  }
  return first;
}

}  // namespace kl
