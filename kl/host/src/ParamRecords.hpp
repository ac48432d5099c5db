// Copying and comparing parameter lists whatever holds their records: one handle of
// consecutive records, or records read in place elsewhere (an element's list in the
// host's storage). A list is given as its count and a function answering record i.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>

#include "GSRoot/Memory.hpp"
#include "HostAPI/Records.hpp"
#include "SpText/Tokens.hpp"

namespace kl {

void DisposeParamList(GSHandle& list);

namespace records {

// The lists copied on this thread (ParamListCopies): bumped by every Copy.
std::size_t& CopyCounter();

constexpr std::size_t kRecSize = sizeof(HostAddParType);

inline bool IsArray(const HostAddParType& r) { return r.typeMod == HostParType::ArrayKind; }
inline std::string NameOf(const HostAddParType& r) { return std::string(r.name, strnlen(r.name, sizeof r.name)); }

inline GSHandle CopyHandle(GSConstHandle h) {
  if (h == nullptr) return nullptr;
  GSSize size = BMGetHandleSize(h);
  GSHandle copy = BMAllocateHandle(size, ALLOCATE_CLEAR, 0);
  if (copy != nullptr && size > 0) std::memcpy(*copy, *h, std::size_t(size));
  return copy;
}

// A full copy in one handle (array data copied, auxiliary handles left out); a record
// whose name matches a pattern is taken from `second` (same position) when second has
// it. Null on memory failure.
template <class From, class Second>
GSHandle Copy(Int32 count, From from, const char* const* patterns, Int32 secondCount, Second second) {
  // Every record is written below, so the handle is not cleared first (a
  // parameter list is about 1600 bytes a parameter).
  GSHandle copy = BMAllocateHandle(GSSize(count) * GSSize(kRecSize), 0, 0);
  if (copy == nullptr) return nullptr;
  ++CopyCounter();
  for (Int32 i = 0; i < count; ++i) {
    const HostAddParType* source = from(i);
    if (patterns != nullptr && i < secondCount) {
      const std::string name = NameOf(*source);
      for (const char* const* p = patterns; *p != nullptr; ++p)
        if (WildcardMatch(*p, name.c_str())) {
          source = second(i);
          break;
        }
    }
    auto* to = reinterpret_cast<HostAddParType*>(*copy) + i;
    std::memcpy(to, source, kRecSize);
    to->auxHandle = nullptr;
    if (IsArray(*to)) {
      std::memset(&to->value, 0, sizeof to->value);
      if (source->value.array != nullptr) {
        to->value.array = CopyHandle(source->value.array);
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

// Whether two lists hold the same records: the same bytes but for the handles,
// array data compared by content.
template <class A, class B>
bool Same(Int32 countA, A a, Int32 countB, B b) {
  if (countA != countB) return false;
  // Compared in place, the handles left out: the auxiliary handle and the array
  // handle right after it (its data compared instead).
  constexpr std::size_t aux = offsetof(HostAddParType, auxHandle);
  constexpr std::size_t auxEnd = aux + sizeof(GSHandle);
  constexpr std::size_t arrayEnd = offsetof(HostAddParType, value) + sizeof(GSHandle);
  static_assert(auxEnd <= offsetof(HostAddParType, value), "the value follows the auxiliary handle");
  for (Int32 i = 0; i < countA; ++i) {
    const HostAddParType* x = a(i);
    const HostAddParType* y = b(i);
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

inline Int32 CountOf(GSConstHandle list) {
  return list == nullptr ? 0 : Int32(BMGetHandleSize(list) / GSSize(kRecSize));
}

// Record i of a list in one handle.
struct InHandle {
  GSConstHandle list;
  const HostAddParType* operator()(Int32 i) const { return reinterpret_cast<const HostAddParType*>(*list) + i; }
};

}  // namespace records
}  // namespace kl
