/*
 * Turns the data of a weatherboard set (side, plane, lines and group) into one flat block kept in
 * an element's chunk store, and back. Writer and reader share the offsets below, so a change of
 * layout has to be made in both. The reader accepts a block only if its version is 0 and its
 * length fits the line count exactly. For a given element, the lookup tries the element's own
 * block first and then that of the holder it is related to.
 */
#include "Cladding/CoverSetData.hpp"

#include <cstring>

#include "KlHost/ElemAccess.hpp"
#include "Plank/Relations.hpp"

namespace {

// Offsets of the header after the side record.
constexpr std::size_t kOrigin = 152, kWall = 176, kXAxis = 192, kYAxis = 216, kNormal = 240, kOffset = 264,
                      kCount = 280, kGroup = 288;
// Offsets of a line entry.
constexpr std::size_t kLineSource = 32, kLineFlag = 48, kLineKind = 49, kLineJamb = 56;

template <class T>
void Put(unsigned char* at, const T& value) {
  std::memcpy(at, &value, sizeof value);
}
// Copying bytes avoids reading through a cast pointer, which would need the right alignment and
// type at that address. T must therefore be a plain type that can be copied as bytes.
template <class T>
T Get(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

std::vector<unsigned char> BuildCoverSetData(const CFrameCoverSide& side, const CFrameCoverPlane& plane,
                                             const std::vector<CFrameCoverLine>& lines, const API_Guid& groupGuid) {
  // The block starts as zeros, so the gaps between the fields, such as the four bytes between the
  // count at 280 and the group at 288, have a defined content.
  std::vector<unsigned char> block(kCoverSetHeaderSize + kCoverSetLineSize * lines.size(), 0);
  unsigned char* p = block.data();
  std::memcpy(p, &side, sizeof side);
  // Each triple takes 24 bytes: the origin fills 152 to 175, and the wall's GUID follows at 176.
  for (int k = 0; k < 3; ++k) {
    Put(p + kOrigin + 8 * k, plane.origin[k]);
    Put(p + kXAxis + 8 * k, plane.x[k]);
    Put(p + kYAxis + 8 * k, plane.y[k]);
  }
  Put(p + kWall, plane.wall);
  Put(p + kNormal, plane.a);
  Put(p + kNormal + 8, plane.b);
  Put(p + kNormal + 16, plane.c);
  Put(p + kOffset, plane.d);
  Put(p + kCount, UInt32(lines.size()));
  Put(p + kGroup, groupGuid);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    unsigned char* e = p + kCoverSetHeaderSize + kCoverSetLineSize * i;
    const CFrameCoverLine& l = lines[i];
    Put(e, l.x1);
    Put(e + 8, l.y1);
    Put(e + 16, l.x2);
    Put(e + 24, l.y2);
    Put(e + kLineSource, l.source);
    e[kLineFlag] = l.flag;
    e[kLineKind] = l.kind;
    Put(e + kLineJamb, l.jamb);
  }
  return block;
}

void WriteCoverSetData(kl::CAcadChunkStore& store, const CFrameCoverSide& side, const CFrameCoverPlane& plane,
                       const std::vector<CFrameCoverLine>& lines, const API_Guid& groupGuid) {
  const std::vector<unsigned char> block = BuildCoverSetData(side, plane, lines, groupGuid);
  store.SetChunk(kCoverSetTag, Int32(block.size()), 0, block.data());
}

// The record is emptied first and `holder` is set even when the read fails. A false may also come
// after side and plane were filled, so the contents count only when the result is true.
bool CoverHolderRecord::Read(const API_Guid& guid, const kl::CAcadChunkStore& store) {
  *this = CoverHolderRecord();
  holder = guid;
  const kl::CAcadChunk* header = nullptr;
  const auto* p = static_cast<const unsigned char*>(store.GetChunk(kCoverSetTag, &header));
  if (p == nullptr || header == nullptr) return false;
  const UInt64 length = header->length;
  // From here on all the fixed header offsets lie inside the block; the line entries are checked
  // separately below.
  if (header->version != 0 || length < kCoverSetHeaderSize) return false;
  std::memcpy(&side, p, sizeof side);
  side.SetTypeId(side.TypeId());
  side.SetMaterial(side.Material());
  for (int k = 0; k < 3; ++k) {
    plane.origin[k] = Get<double>(p + kOrigin + 8 * k);
    plane.x[k] = Get<double>(p + kXAxis + 8 * k);
    plane.y[k] = Get<double>(p + kYAxis + 8 * k);
  }
  plane.wall = Get<API_Guid>(p + kWall);
  plane.a = Get<double>(p + kNormal);
  plane.b = Get<double>(p + kNormal + 8);
  plane.c = Get<double>(p + kNormal + 16);
  plane.d = Get<double>(p + kOffset);
  groupGuid = Get<API_Guid>(p + kGroup);
  const UInt64 n = Get<UInt32>(p + kCount);
  // The count is checked by division before anything is sized by it, so a damaged count cannot
  // cause a huge allocation. The second test then demands the exact length: even one surplus byte
  // refuses the block.
  if (n > (length - kCoverSetHeaderSize) / kCoverSetLineSize || length != kCoverSetHeaderSize + kCoverSetLineSize * n)
    return false;
  lines.resize(std::size_t(n));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const unsigned char* e = p + kCoverSetHeaderSize + kCoverSetLineSize * i;
    CFrameCoverLine& l = lines[i];
    l.x1 = Get<double>(e);
    l.y1 = Get<double>(e + 8);
    l.x2 = Get<double>(e + 16);
    l.y2 = Get<double>(e + 24);
    l.source = Get<API_Guid>(e + kLineSource);
    l.flag = e[kLineFlag];
    l.kind = e[kLineKind];
    l.jamb = Get<double>(e + kLineJamb);
  }
  return true;
}

// Only one step is followed: if the holder has no readable block of its own, its relations are not
// searched further. On success through the relation, record.holder names the holder and not the
// element asked for.
bool GetCoverDataOfElem(CoverHolderRecord& record, const API_Guid& element) {
  CFrameElemRelations own;
  own.OpenGuid(element, false);
  if (own.error != NoError) return false;
  if (record.Read(element, own.store)) return true;
  const CFrameRelation* holder = own.relations.FirstOfType(kRelCoverHolder);
  if (holder == nullptr) return false;
  // A holder that no longer exists (deleted included) gives nothing.
  HostElementRecord living{};
  if (kl::GetElemByGuid(0, holder->guid, living) != NoError) return false;
  CFrameElemRelations target;
  target.OpenElem(living, true);
  if (target.error != NoError) return false;
  return record.Read(holder->guid, target.store);
}
