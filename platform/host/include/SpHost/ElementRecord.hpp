// An element's record as the model keeps it.
//
// The host API's record (HostElementRecord) is 4,856 bytes, yet every field its views
// name lies in the first kElementRecordHead bytes, almost all the rest is zero, and
// an element is read through its own kind's view alone (a wall's is 344 bytes). The
// model keeps the record's first bytes in one block, as many as its kind's view
// takes or as reach its last byte that is not zero, and reads the rest as zeros. A
// block of the common kinds' size (walls, openings, objects, columns, lines ...)
// lies in place, a larger one apart: a model of many elements takes about a third
// of what it would with every record at its largest view's size.
//
// The views are read as the API record's are, through accessors of the same names
// (e.rec.wall().height). A view larger than the block (a record read through
// another kind's view) grows the block first, zeros in the new bytes; when that
// takes the block apart, a reference to a view taken before is no longer valid.
//
// Invariant: the whole record is the block followed by zeros; a record taken in
// whole (assignment, Change()) gives the same whole back (Full(), CopyTo(), At()) byte
// for byte.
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

// The bytes of the view an element of the type is read through: its kind's view, the
// whole head for a type without a view of its own.
size_t ElementViewBytes(Int32 typeID);

#define SP_ELEMENT_RECORD_ACCESSORS(View, name) \
  View& name() { return As<View>(); }           \
  const View& name() const { return As<View>(); }

class ElementRecord {
 public:
  // A zero record with room for every view (a record being made is read through any).
  ElementRecord() { Reset(kElementRecordHead); }
  explicit ElementRecord(const HostElementRecord& r) { *this = r; }
  ElementRecord(const ElementRecord& o) { *this = o; }
  ElementRecord(ElementRecord&& o) noexcept { *this = std::move(o); }
  ElementRecord& operator=(const ElementRecord& o);
  ElementRecord& operator=(ElementRecord&& o) noexcept;
  ~ElementRecord() = default;

  // Takes the whole record of the host API.
  ElementRecord& operator=(const HostElementRecord& r);
  // Takes a record from its first `used` bytes (at most the API record's), the rest zero.
  void Assign(const void* bytes, size_t used);

  SP_ELEMENT_RECORD_VIEWS(SP_ELEMENT_RECORD_ACCESSORS)

  // The whole record's first n bytes, n at most its size, to read and write; the
  // block grows to hold them.
  UInt8* Bytes(size_t n) {
    if (n > size_) Resize(n);
    return Data();
  }
  // The block: its first Size() bytes are the record's, the rest are zero.
  const UInt8* Bytes() const { return Data(); }
  size_t Size() const { return size_; }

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
  UInt8 At(size_t i) const { return i < size_ ? Bytes()[i] : 0; }
  // The whole record's bytes up to and with the last one that is not zero.
  size_t Used() const;
  // True when a byte past the head is not zero.
  bool HasTail() const { return Used() > kElementRecordHead; }
  // Gives the block back down to what the record's kind and its used bytes need
  // (an element being stored, once made).
  void Fit();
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
  using Word = UInt64;
  // The block in place: as large as the largest view of the kinds most elements are.
  static constexpr size_t kInPlace = sizeof(HostOpeningPart);
  static_assert(kInPlace % sizeof(Word) == 0, "the block in place is whole words");

  template <class View>
  View& As() const {
    if (sizeof(View) > size_) Resize(sizeof(View));
    return *reinterpret_cast<View*>(Data());
  }
  UInt8* Data() const { return reinterpret_cast<UInt8*>(apart_ ? apart_.get() : inPlace_); }
  // A zero block of n bytes (rounded up to whole words).
  void Reset(size_t n);
  // The block made n bytes (rounded up to whole words), its first bytes kept and
  // the new ones zero; it stays in place while it fits there.
  void Resize(size_t n) const;

  mutable Word inPlace_[kInPlace / sizeof(Word)];  // the block while it fits here
  mutable std::unique_ptr<Word[]> apart_;          // the block when it does not
  mutable UInt32 size_ = 0;                        // its bytes, whole words
};

#undef SP_ELEMENT_RECORD_MEMBER
#undef SP_ELEMENT_RECORD_ACCESSORS

}  // namespace SpHost
