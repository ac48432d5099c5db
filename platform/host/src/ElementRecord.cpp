// ElementRecord: the record's named head in place, the rest kept only when not zero.
#include "SpHost/ElementRecord.hpp"

#include <algorithm>

#include "RecordBytes.hpp"

namespace SpHost {

// Every view sits at the record's start, as in the host API's record.
#define SP_ELEMENT_RECORD_AT_START(View, name)                                              \
  static_assert(offsetof(HostElementRecord, name) == 0 && sizeof(View) <= kElementRecordHead, \
                #name " lies in the head");
SP_ELEMENT_RECORD_VIEWS(SP_ELEMENT_RECORD_AT_START)
#undef SP_ELEMENT_RECORD_AT_START

ElementRecord& ElementRecord::operator=(const ElementRecord& o) {
  if (this == &o) return *this;
  std::memcpy(bytes, o.bytes, sizeof bytes);
  if (o.tail_ == nullptr) {
    tail_.reset();
  } else {
    if (tail_ == nullptr) tail_.reset(new UInt8[kTail]);
    std::memcpy(tail_.get(), o.tail_.get(), kTail);
  }
  return *this;
}

ElementRecord& ElementRecord::operator=(const HostElementRecord& r) {
  std::memcpy(bytes, r.bytes, sizeof bytes);
  const UInt8* rest = r.bytes + kElementRecordHead;
  if (UsedBytes(rest, kTail) == 0) {
    tail_.reset();
  } else {
    if (tail_ == nullptr) tail_.reset(new UInt8[kTail]);
    std::memcpy(tail_.get(), rest, kTail);
  }
  return *this;
}

void ElementRecord::CopyTo(void* out, size_t n) const {
  UInt8* to = static_cast<UInt8*>(out);
  const size_t head = std::min(n, kElementRecordHead);
  std::memcpy(to, bytes, head);
  if (n <= kElementRecordHead) return;
  if (tail_ != nullptr)
    std::memcpy(to + kElementRecordHead, tail_.get(), n - kElementRecordHead);
  else
    std::memset(to + kElementRecordHead, 0, n - kElementRecordHead);
}

size_t ElementRecord::Used() const {
  if (tail_ != nullptr) {
    const size_t tail = UsedBytes(tail_.get(), kTail);
    if (tail != 0) return kElementRecordHead + tail;
  }
  return UsedBytes(bytes, sizeof bytes);
}

bool operator==(const ElementRecord& a, const ElementRecord& b) {
  if (std::memcmp(a.bytes, b.bytes, sizeof a.bytes) != 0) return false;
  if (a.tail_ == nullptr || b.tail_ == nullptr) return a.tail_ == b.tail_;
  return std::memcmp(a.tail_.get(), b.tail_.get(), ElementRecord::kTail) == 0;
}

}  // namespace SpHost
