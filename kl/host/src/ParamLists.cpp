// Parameter lists as host handles: lookup, copies and release.
//
// A list is one handle of 1600-byte records; an array record owns its own data
// handle. Copies never share a data handle or an auxiliary handle.
#include <cstddef>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/UniString.hpp"
#include "KlHost/ParamHandler.hpp"
#include "ParamRecords.hpp"
#include "SpText/Tokens.hpp"

namespace kl {
namespace {

constexpr std::size_t kTextUnits = sizeof(HostAddParType::value.uStr) / sizeof(char16_t);

using records::CountOf;
using records::IsArray;
using records::NameOf;

}  // namespace

// Each thread has its own counter, so ParamListCopies reports only the copies made on the calling
// thread.
std::size_t& records::CopyCounter() {
  thread_local std::size_t copies = 0;
  return copies;
}

std::size_t ParamListCopies() { return records::CopyCounter(); }

std::u16string ParamText(const HostAddParType& record) {
  // The field may be full with no terminating zero, so the scan also stops at its end and a full
  // field yields all kTextUnits units.
  std::size_t n = 0;
  while (n < kTextUnits && record.value.uStr[n] != 0) ++n;
  return std::u16string(record.value.uStr, n);
}

// Compares names without regard to case and returns the first match. The result points into the
// handle's block, so it holds only until the list is resized or released.
HostAddParType* FindAddPar(const char* name, GSHandle params) {
  if (name == nullptr || params == nullptr) return nullptr;
  auto* recs = reinterpret_cast<HostAddParType*>(*params);
  for (Int32 i = 0, n = CountOf(params); i < n; ++i)
    if (StrCmpNoCase(NameOf(recs[i]).c_str(), name) == 0) return &recs[i];
  return nullptr;
}

void DisposeParamList(GSHandle& list) {
  if (list == nullptr) return;
  auto* recs = reinterpret_cast<HostAddParType*>(*list);
  // The array and auxiliary handles are stored inside the records, so they must go before the list
  // that holds them.
  for (Int32 i = 0, n = CountOf(list); i < n; ++i) {
    if (IsArray(recs[i])) BMKillHandle(&recs[i].value.array);
    BMKillHandle(&recs[i].auxHandle);
  }
  BMKillHandle(&list);
}

bool SameParamList(GSConstHandle a, GSConstHandle b) {
  if (a == nullptr || b == nullptr) return a == b;
  // CountOf rounds down, so lists of 3200 and 3300 bytes both count as 2 records; the size check
  // tells them apart.
  if (BMGetHandleSize(a) != BMGetHandleSize(b)) return false;
  return records::Same(CountOf(a), records::InHandle{a}, CountOf(b), records::InHandle{b});
}

bool SameParamList(const CParamHandler& h, GSConstHandle list) {
  if (list == nullptr || !h.HasList()) return !h.HasList() && list == nullptr;
  return records::Same(h.Count(), [&](Int32 i) { return h.Record(i); }, CountOf(list), records::InHandle{list});
}

GSHandle CopyParamList(GSConstHandle list, const char* const* patterns, GSConstHandle second) {
  if (list == nullptr) return nullptr;
  // A null second list counts as 0 records, so no pattern can pick from it and its handle is never
  // dereferenced.
  return records::Copy(CountOf(list), records::InHandle{list}, patterns, CountOf(second), records::InHandle{second});
}

GSErrCode CopyMemoParams(HostElementMemo& target, const HostElementMemo& source) {
  if (source.params != nullptr) {
    // The copy is complete before the old list is released, so on memory failure the target keeps
    // its parameters. A null list in the source leaves the target's list as it is.
    GSHandle copy = CopyParamList(source.params, nullptr, nullptr);
    if (copy == nullptr) return APIERR_MEMFULL;
    DisposeParamList(target.params);
    target.params = copy;
  }
  if (source.elemInfoString != nullptr) {
    delete target.elemInfoString;
    target.elemInfoString = new GS::UniString(*source.elemInfoString);
  }
  return NoError;
}

void SetMemoIdText(HostElementMemo& memo, const char* text) {
  GS::UniString value(text != nullptr ? text : "", CC_Default);
  if (memo.elemInfoString == nullptr)
    memo.elemInfoString = new GS::UniString(value);
  else
    *memo.elemInfoString = value;
}

}  // namespace kl
