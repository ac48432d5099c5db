// ElementRecord: the record's first bytes in one block, as many as its kind reads.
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

namespace {
constexpr size_t kWord = sizeof(UInt64);
constexpr size_t WholeWords(size_t n) { return (n + kWord - 1) / kWord * kWord; }
}  // namespace

size_t ElementViewBytes(Int32 typeID) {
  namespace T = HostElemType;
  switch (typeID) {
    case T::Wall: return sizeof(HostWallPart);
    case T::Column: return sizeof(HostColumnPart);
    case T::Beam: return sizeof(HostBeamPart);
    case T::Window:
    case T::Door:
    case T::Skylight: return sizeof(HostOpeningPart);
    case T::Object:
    case T::Lamp: return sizeof(HostObjectPart);
    case T::Slab: return sizeof(HostSlabPart);
    case T::Roof: return sizeof(HostRoofPart);
    case T::Zone: return sizeof(HostZonePart);
    case T::Hotspot: return sizeof(HostHotspotPart);
    case T::CutPlane: return sizeof(HostCutPlanePart);
    case T::SectElem: return sizeof(HostSectElemPart);
    case T::Drawing: return sizeof(HostDrawingPart);
    case T::Line: return sizeof(HostLinePart);
    case T::Arc:
    case T::Circle: return sizeof(HostArcPart);
    case T::Text: return sizeof(HostTextPart);
    case T::Label: return sizeof(HostLabelPart);
    case T::Hatch: return sizeof(HostHatchPart);
    case T::PolyLine: return sizeof(HostPolyLinePart);
    case T::Dimension: return sizeof(HostDimensionPart);
    case T::AngleDimension: return sizeof(HostAngleDimensionPart);
    default: return kElementRecordHead;  // kinds without a view of their own are read through any
  }
}

void ElementRecord::Allocate(size_t n) {
  const size_t words = WholeWords(n) / kWord;
  p_.reset(new Word[words]());
  size_ = UInt32(words * kWord);
}

void ElementRecord::Grow(size_t n) const {
  const size_t words = WholeWords(n) / kWord;
  std::unique_ptr<Word[]> more(new Word[words]());
  if (size_ != 0) std::memcpy(more.get(), p_.get(), size_);
  p_ = std::move(more);
  size_ = UInt32(words * kWord);
}

void ElementRecord::Assign(const void* bytes, size_t used) {
  HostElementHeader head{};
  std::memcpy(&head, bytes, std::min(used, sizeof head));
  const size_t size = std::max({used, ElementViewBytes(head.typeID), sizeof(HostElementHeader)});
  if (WholeWords(size) != size_) Allocate(size);
  UInt8* to = reinterpret_cast<UInt8*>(p_.get());
  std::memcpy(to, bytes, used);
  std::memset(to + used, 0, size_ - used);
}

ElementRecord& ElementRecord::operator=(const ElementRecord& o) {
  if (this == &o) return *this;
  if (o.size_ != size_) {
    if (o.size_ == 0) {
      p_.reset();
      size_ = 0;
      return *this;
    }
    Allocate(o.size_);
  }
  std::memcpy(p_.get(), o.p_.get(), size_);
  return *this;
}

ElementRecord& ElementRecord::operator=(const HostElementRecord& r) {
  Assign(r.bytes, UsedBytes(r.bytes, sizeof r.bytes));
  return *this;
}

void ElementRecord::CopyTo(void* out, size_t n) const {
  UInt8* to = static_cast<UInt8*>(out);
  const size_t have = std::min(n, size_t(size_));
  if (have != 0) std::memcpy(to, p_.get(), have);
  if (n > have) std::memset(to + have, 0, n - have);
}

size_t ElementRecord::Used() const { return size_ == 0 ? 0 : UsedBytes(p_.get(), size_); }

void ElementRecord::Fit() {
  if (size_ == 0) return;
  const size_t least = WholeWords(std::max(ElementViewBytes(header().typeID), sizeof(HostElementHeader)));
  if (size_ <= least) return;  // nothing past its kind's view to give back (a record loaded or fitted)
  const size_t size = std::max(least, WholeWords(Used()));
  if (size == size_) return;
  std::unique_ptr<Word[]> fitted(new Word[size / kWord]());
  std::memcpy(fitted.get(), p_.get(), size);
  p_ = std::move(fitted);
  size_ = UInt32(size);
}

bool operator==(const ElementRecord& a, const ElementRecord& b) {
  const size_t common = std::min(a.size_, b.size_);
  if (common != 0 && std::memcmp(a.p_.get(), b.p_.get(), common) != 0) return false;
  const ElementRecord& longer = a.size_ > b.size_ ? a : b;
  return UsedBytes(longer.Bytes() + common, longer.size_ - common) == 0;
}

}  // namespace SpHost
