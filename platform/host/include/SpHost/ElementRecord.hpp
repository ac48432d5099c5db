// An element's record as the model keeps it.
//
// The host API's record (HostElementRecord) is 4,856 bytes, yet every field its views
// name lies in the first kElementRecordHead bytes and almost all the rest is zero. The
// model keeps those first bytes in place, under the same views (e.rec.wall.height
// reads as it does in the API's record), and the rest apart, only for a record where
// one of them is not zero: an element takes about a fifth of the API record's size,
// and a model of many elements a fifth of the memory.
//
// Invariant: the whole record is `bytes` followed by the tail, a missing tail reading
// as zeros; a record taken in whole (assignment, Change()) gives the same whole back
// (Full(), CopyTo(), At()) byte for byte.
#pragma once
#include <cstddef>
#include <cstring>
#include <memory>

#include "HostAPI/Records.hpp"

namespace SpHost {

// The views of the record, each with its name in HostElementRecord; listed once.
#define SP_ELEMENT_RECORD_VIEWS(X)                                                                        \
  X(HostElementHeader, header)                                                                            \
  X(HostWallPart, wall)                                                                                   \
  X(HostColumnPart, column)                                                                               \
  X(HostBeamPart, beam)                                                                                   \
  X(HostOpeningPart, window)                                                                              \
  X(HostOpeningPart, door)                                                                                \
  X(HostOpeningPart, opening)                                                                             \
  X(HostObjectPart, object)                                                                               \
  X(HostSlabPart, slab)                                                                                   \
  X(HostRoofPart, roof)                                                                                   \
  X(HostZonePart, zone)                                                                                   \
  X(HostHotspotPart, hotspot)                                                                             \
  X(HostCutPlanePart, cutPlane)                                                                           \
  X(HostSectElemPart, sectElem)                                                                           \
  X(HostDrawingPart, drawing)                                                                             \
  X(HostChildPart, child)                                                                                 \
  X(HostLinePart, line)                                                                                   \
  X(HostArcPart, arc)                                                                                     \
  X(HostTextPart, text)                                                                                   \
  X(HostLabelPart, label)                                                                                 \
  X(HostHatchPart, hatch)                                                                                 \
  X(HostPolyLinePart, polyLine)                                                                           \
  X(HostDimensionPart, dimension)                                                                         \
  X(HostAngleDimensionPart, angleDimension)

#define SP_ELEMENT_RECORD_MEMBER(View, name) View name;
namespace detail {
union ElementRecordViews {
  SP_ELEMENT_RECORD_VIEWS(SP_ELEMENT_RECORD_MEMBER)
};
}  // namespace detail

// The leading bytes that hold every named field: the largest view.
constexpr size_t kElementRecordHead = sizeof(detail::ElementRecordViews);
static_assert(kElementRecordHead % sizeof(UInt64) == 0, "the head is whole words");
static_assert(kElementRecordHead <= sizeof(HostElementRecord), "the head lies inside the record");

class ElementRecord {
 public:
  union {
    SP_ELEMENT_RECORD_VIEWS(SP_ELEMENT_RECORD_MEMBER)
    UInt8 bytes[kElementRecordHead];
  };

  ElementRecord() : bytes{} {}
  explicit ElementRecord(const HostElementRecord& r) : bytes{} { *this = r; }
  ElementRecord(const ElementRecord& o) : bytes{} { *this = o; }
  ElementRecord(ElementRecord&& o) noexcept : bytes{}, tail_(std::move(o.tail_)) {
    std::memcpy(bytes, o.bytes, sizeof bytes);
  }
  ElementRecord& operator=(const ElementRecord& o);
  ElementRecord& operator=(ElementRecord&& o) noexcept {
    std::memcpy(bytes, o.bytes, sizeof bytes);
    tail_ = std::move(o.tail_);
    return *this;
  }
  ~ElementRecord() = default;

  // Takes the whole record of the host API.
  ElementRecord& operator=(const HostElementRecord& r);

  // The whole record of the host API.
  HostElementRecord Full() const {
    HostElementRecord r;
    CopyTo(r.bytes, sizeof r.bytes);
    return r;
  }
  // Read as the host API's record where one is asked for (a copy of 4,856 bytes).
  operator HostElementRecord() const { return Full(); }  // NOLINT: the record it stands for
  // The whole record's first n bytes (n at most its size) into out.
  void CopyTo(void* out, size_t n) const;
  // The whole record's byte at i (below its size).
  UInt8 At(size_t i) const { return i < kElementRecordHead ? bytes[i] : tail_ ? tail_[i - kElementRecordHead] : 0; }
  // The whole record's bytes up to and with the last one that is not zero.
  size_t Used() const;
  // True when a byte past the head is not zero (the record keeps a tail).
  bool HasTail() const { return tail_ != nullptr; }
  // Changes the record as a whole: f is given the whole record, which then becomes
  // this one (for what works on the host API's record, a mask or an old layout).
  template <class F>
  void Change(F&& f) {
    HostElementRecord r = Full();
    f(r);
    *this = r;
  }

  friend bool operator==(const ElementRecord& a, const ElementRecord& b);
  friend bool operator!=(const ElementRecord& a, const ElementRecord& b) { return !(a == b); }

 private:
  static constexpr size_t kTail = sizeof(HostElementRecord) - kElementRecordHead;
  std::unique_ptr<UInt8[]> tail_;  // the bytes past the head; null while they are all zero
};

#undef SP_ELEMENT_RECORD_MEMBER

}  // namespace SpHost
