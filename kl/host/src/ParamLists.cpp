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
#include "SpText/Tokens.hpp"

namespace kl {
namespace {

constexpr std::size_t kRecSize = sizeof(HostAddParType);
constexpr std::size_t kTextUnits = sizeof(HostAddParType::value.uStr) / sizeof(char16_t);

Int32 CountOf(GSConstHandle list) {
  return list == nullptr ? 0 : Int32(BMGetHandleSize(list) / GSSize(kRecSize));
}

std::string NameOf(const HostAddParType& r) { return std::string(r.name, strnlen(r.name, sizeof r.name)); }

bool IsArray(const HostAddParType& r) { return r.typeMod == HostParType::ArrayKind; }

GSHandle CopyHandle(GSConstHandle h) {
  if (h == nullptr) return nullptr;
  GSSize size = BMGetHandleSize(h);
  GSHandle copy = BMAllocateHandle(size, ALLOCATE_CLEAR, 0);
  if (copy != nullptr && size > 0) std::memcpy(*copy, *h, std::size_t(size));
  return copy;
}

}  // namespace

std::u16string ParamText(const HostAddParType& record) {
  std::size_t n = 0;
  while (n < kTextUnits && record.value.uStr[n] != 0) ++n;
  return std::u16string(record.value.uStr, n);
}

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
  for (Int32 i = 0, n = CountOf(list); i < n; ++i) {
    if (IsArray(recs[i])) BMKillHandle(&recs[i].value.array);
    BMKillHandle(&recs[i].auxHandle);
  }
  BMKillHandle(&list);
}

bool SameParamList(GSConstHandle a, GSConstHandle b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (BMGetHandleSize(a) != BMGetHandleSize(b)) return false;
  // Compared in place, the handles left out: the auxiliary handle and the array
  // handle right after it (its data compared instead).
  constexpr std::size_t aux = offsetof(HostAddParType, auxHandle);
  constexpr std::size_t auxEnd = aux + sizeof(GSHandle);
  constexpr std::size_t arrayEnd = offsetof(HostAddParType, value) + sizeof(GSHandle);
  static_assert(auxEnd <= offsetof(HostAddParType, value), "the value follows the auxiliary handle");
  for (Int32 i = 0, n = CountOf(a); i < n; ++i) {
    const auto* x = reinterpret_cast<const HostAddParType*>(*a) + i;
    const auto* y = reinterpret_cast<const HostAddParType*>(*b) + i;
    const char* bx = reinterpret_cast<const char*>(x);
    const char* by = reinterpret_cast<const char*>(y);
    if (std::memcmp(bx, by, aux) != 0) return false;
    if (!IsArray(*x)) {
      if (std::memcmp(bx + auxEnd, by + auxEnd, kRecSize - auxEnd) != 0) return false;
      continue;
    }
    if (std::memcmp(bx + arrayEnd, by + arrayEnd, kRecSize - arrayEnd) != 0) return false;
    const GSSize sx = x->value.array != nullptr ? BMGetHandleSize(x->value.array) : 0;
    const GSSize sy = y->value.array != nullptr ? BMGetHandleSize(y->value.array) : 0;
    if (sx != sy || (sx > 0 && std::memcmp(*x->value.array, *y->value.array, std::size_t(sx)) != 0)) return false;
  }
  return true;
}

GSHandle CopyParamList(GSConstHandle list, const char* const* patterns, GSConstHandle second) {
  if (list == nullptr) return nullptr;
  const Int32 count = CountOf(list), secondCount = CountOf(second);
  // Every record is written below, so the handle is not cleared first (a
  // parameter list is about 1600 bytes a parameter).
  GSHandle copy = BMAllocateHandle(GSSize(count) * GSSize(kRecSize), 0, 0);
  if (copy == nullptr) return nullptr;
  for (Int32 i = 0; i < count; ++i) {
    const auto* from = reinterpret_cast<const HostAddParType*>(*list) + i;
    if (patterns != nullptr && i < secondCount) {
      const std::string name = NameOf(*from);
      for (const char* const* p = patterns; *p != nullptr; ++p)
        if (WildcardMatch(*p, name.c_str())) {
          from = reinterpret_cast<const HostAddParType*>(*second) + i;
          break;
        }
    }
    auto* to = reinterpret_cast<HostAddParType*>(*copy) + i;
    std::memcpy(to, from, kRecSize);
    to->auxHandle = nullptr;
    if (IsArray(*to)) {
      std::memset(&to->value, 0, sizeof to->value);
      if (from->value.array != nullptr) {
        to->value.array = CopyHandle(from->value.array);
        if (to->value.array == nullptr) {
          // The records after i own nothing yet: zeroed, they are disposed as empty.
          std::memset(to + 1, 0, std::size_t(count - i - 1) * kRecSize);
          DisposeParamList(copy);
          return nullptr;
        }
      }
    }
  }
  return copy;
}

GSErrCode CopyMemoParams(HostElementMemo& target, const HostElementMemo& source) {
  if (source.params != nullptr) {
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
