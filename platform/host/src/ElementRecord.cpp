// ElementRecord: the record's first bytes in one block, as many as its kind reads,
// in place while they fit there.
#include "SpHost/ElementRecord.hpp"

#include <algorithm>

#include "RecordBytes.hpp"

namespace SpHost {

// Every view sits at the record's start, as in the host API's record.
#define SP_ELEMENT_RECORD_AT_START(View, name)                                              \
  static_assert(offsetof(HostElementRecord, name) == 0 && sizeof(View) <= kElementRecordHead, \
                #name " lies in the head");
// Checked at compile time for each view in the list. ElementViewBytes answers kElementRecordHead
// for a kind without a view of its own, and that is enough for reading through any view only while
// none is larger than the head.
SP_ELEMENT_RECORD_VIEWS(SP_ELEMENT_RECORD_AT_START)
#undef SP_ELEMENT_RECORD_AT_START

namespace {
constexpr size_t kWord = sizeof(UInt64);
// Rounds up to whole words, since blocks are allocated as Word arrays: with 8-byte words 13 gives
// 16, 16 stays 16 and 0 stays 0.
constexpr size_t WholeWords(size_t n) { return (n + kWord - 1) / kWord * kWord; }
}  // namespace

// The least a record of this type must hold so that reading it through its kind's view stays
// inside the block. Assign and Fit never go below it. A kind given a larger view must be listed
// here.
size_t ElementViewBytes(Int32 typeID) {
  namespace T = HostElemType;
  switch (typeID) {
    case T::Wall:
      return sizeof(HostWallPart);
    case T::Column:
      return sizeof(HostColumnPart);
    case T::Beam:
      return sizeof(HostBeamPart);
    case T::Window:
    case T::Door:
    case T::Skylight:
      return sizeof(HostOpeningPart);
    case T::Object:
    case T::Lamp:
      return sizeof(HostObjectPart);
    case T::Slab:
      return sizeof(HostSlabPart);
    case T::Roof:
      return sizeof(HostRoofPart);
    case T::Zone:
      return sizeof(HostZonePart);
    case T::Hotspot:
      return sizeof(HostHotspotPart);
    case T::CutPlane:
      return sizeof(HostCutPlanePart);
    case T::SectElem:
      return sizeof(HostSectElemPart);
    case T::Drawing:
      return sizeof(HostDrawingPart);
    case T::Line:
      return sizeof(HostLinePart);
    case T::Arc:
    case T::Circle:
      return sizeof(HostArcPart);
    case T::Text:
      return sizeof(HostTextPart);
    case T::Label:
      return sizeof(HostLabelPart);
    case T::Hatch:
      return sizeof(HostHatchPart);
    case T::PolyLine:
      return sizeof(HostPolyLinePart);
    case T::Dimension:
      return sizeof(HostDimensionPart);
    case T::AngleDimension:
      return sizeof(HostAngleDimensionPart);
    default:
      return kElementRecordHead;  // kinds without a view of their own are read through any
  }
}

// Afterwards the record is all zeros, whatever it held. A block of the same size is used again
// instead of being allocated anew.
void ElementRecord::Reset(size_t n) {
  const size_t size = WholeWords(n);
  if (size <= kInPlace)
    apart_.reset();
  else if (apart_ == nullptr || size != size_)
    apart_.reset(new Word[size / kWord]);
  size_ = UInt32(size);
  std::memset(Data(), 0, size);
}

// Keeps the leading bytes common to both sizes and zeroes what is added: from 24 to 40 bytes, 24
// are kept and 16 cleared. Pointers into the record do not survive a move between blocks.
void ElementRecord::Resize(size_t n) const {
  const size_t size = WholeWords(n), kept = std::min(size, size_t(size_));
  if (size <= kInPlace) {
    if (apart_ != nullptr) {
      // The bytes must be copied before the reset, which frees the block they come from.
      std::memcpy(inPlace_, apart_.get(), kept);
      apart_.reset();
    }
  } else if (size != size_ || apart_ == nullptr) {
    // The new block is filled while the old one is still in place, because Data() is the source of
    // the copy.
    std::unique_ptr<Word[]> block(new Word[size / kWord]);
    std::memcpy(block.get(), Data(), kept);
    apart_ = std::move(block);
  }
  std::memset(Data() + kept, 0, size - kept);
  size_ = UInt32(size);
}

// The source must lie outside this record, whose own block may be released before the copy is
// made.
void ElementRecord::Assign(const void* bytes, size_t used) {
  HostElementHeader head{};
  // The type is read from a zeroed local header, so input shorter than a header gives zeros for
  // its missing fields instead of a read past its end.
  std::memcpy(&head, bytes, std::min(used, sizeof head));
  const size_t size = std::max({used, ElementViewBytes(head.typeID), sizeof(HostElementHeader)});
  const size_t whole = WholeWords(size);
  if (whole <= kInPlace) {
    apart_.reset();
  } else if (apart_ == nullptr || whole != size_) {
    apart_.reset(new Word[whole / kWord]);
  }
  size_ = UInt32(whole);
  UInt8* to = Data();
  std::memcpy(to, bytes, used);
  // The size is at least `used`, so this clears only the tail: short input reads as if it had been
  // followed by zeros.
  std::memset(to + used, 0, size_ - used);
}

ElementRecord& ElementRecord::operator=(const ElementRecord& o) {
  if (this == &o) return *this;
  if (o.size_ > kInPlace) {
    if (apart_ == nullptr || size_ != o.size_) apart_.reset(new Word[o.size_ / kWord]);
  } else {
    apart_.reset();
  }
  size_ = o.size_;
  std::memcpy(Data(), o.Data(), size_);
  return *this;
}

// Takes over a separate block as it is, but copies bytes held in place, which cannot change owner.
// The source is left with size 0.
ElementRecord& ElementRecord::operator=(ElementRecord&& o) noexcept {
  if (this == &o) return *this;
  size_ = o.size_;
  if (o.apart_ != nullptr) {
    apart_ = std::move(o.apart_);
  } else {
    apart_.reset();
    std::memcpy(inPlace_, o.inPlace_, size_);
  }
  o.size_ = 0;
  return *this;
}

ElementRecord& ElementRecord::operator=(const HostElementRecord& r) {
  // Only the part up to the last byte in use is taken, so a full-size host record does not cost
  // its full size here.
  Assign(r.bytes, UsedBytes(r.bytes, sizeof r.bytes));
  return *this;
}

void ElementRecord::CopyTo(void* out, size_t n) const {
  UInt8* to = static_cast<UInt8*>(out);
  const size_t have = std::min(n, size_t(size_));
  if (have != 0) std::memcpy(to, Data(), have);
  // A caller asking for more than is held gets zeros, the same value the bytes cut off had.
  if (n > have) std::memset(to + have, 0, n - have);
}

size_t ElementRecord::Used() const { return size_ == 0 ? 0 : UsedBytes(Data(), size_); }

// Gives back trailing zeros, but never the bytes of the kind's view, even when those are zero.
void ElementRecord::Fit() {
  if (size_ == 0) return;
  const size_t least = WholeWords(std::max(ElementViewBytes(header().typeID), sizeof(HostElementHeader)));
  if (size_ <= least) return;  // nothing past its kind's view to give back (a record loaded or fitted)
  const size_t size = std::max(least, WholeWords(Used()));
  if (size != size_) Resize(size);
}

bool operator==(const ElementRecord& a, const ElementRecord& b) {
  const size_t common = std::min(a.size_, b.size_);
  if (common != 0 && std::memcmp(a.Data(), b.Data(), common) != 0) return false;
  const ElementRecord& longer = a.size_ > b.size_ ? a : b;
  // Sizes may differ between equal records: one fitted to its view equals an unfitted one whose
  // extra bytes are all zero.
  return UsedBytes(longer.Bytes() + common, longer.size_ - common) == 0;
}

}  // namespace SpHost
