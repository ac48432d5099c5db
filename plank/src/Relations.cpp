/*
 * Keeps an element's typed links to other elements as an ordered set and turns that set into the
 * byte block stored on the element and back. Reading runs from the chunk store through ReadChunks
 * into Parse, which takes a block whole or not at all; writing runs through WriteChunks, Prune and
 * Serialize. ReadChunks sets keepRefused_ for a block it cannot trust in full, and WriteChunks
 * then leaves the stored bytes alone, so a set has to be read before it is written back.
 * CFrameElemRelations ties one element record, its store and its set together, and
 * CollectRelationTree opens one per element to walk the links.
 */
#include "Plank/Relations.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"

namespace {

bool IsCoverType(Int32 type) { return type >= kRelCoverFirst && type <= kRelCoverLast; }

// Builds the value from the lowest byte up, so the block reads the same on a machine of either
// byte order and from an unaligned pointer. The bytes 01 02 00 00 give 513.
UInt32 ReadU32(const unsigned char* p) {
  return UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16) | (UInt32(p[3]) << 24);
}
UInt64 ReadU64(const unsigned char* p) { return UInt64(ReadU32(p)) | (UInt64(ReadU32(p + 4)) << 32); }
void WriteU32(unsigned char* p, UInt32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void WriteU64(unsigned char* p, UInt64 v) {
  WriteU32(p, static_cast<UInt32>(v));
  WriteU32(p + 4, static_cast<UInt32>(v >> 32));
}

// The common head of both record layouts: type, three flags, a pad byte, GUID.
CFrameRelation ReadHead(const unsigned char* p) {
  // Touches the bytes up to the end of the GUID, so the caller must have checked the length first.
  // The reserved fields keep their defaults here; Parse fills them for the layout that has them.
  CFrameRelation r;
  r.type = static_cast<Int32>(ReadU32(p));
  r.flag1 = p[4];
  r.flag2 = p[5];
  r.flag3 = p[6];
  std::memcpy(&r.guid, p + 8, sizeof r.guid);
  return r;
}

// A type outside this test is neither followed nor put into the output of CollectRelationTree.
bool IsFollowedTreeType(Int32 type) {
  return type == kRelProjCopy || type == kRelDrawingCopy || type == kRelDrawingCopyLink ||
         (type >= kRelDrawingItemFirst && type <= kRelDrawingItemLast);
}

}  // namespace

namespace relationsdetail {
namespace {
struct FreeNodesCloser {
  FreeNodes* nodes = nullptr;
  ~FreeNodesCloser() {
    if (nodes == nullptr) return;
    nodes->closed = true;
    while (nodes->head != nullptr) {
      void* p = nodes->head;
      // A free node holds the pointer to the next node in its own first bytes, so that pointer has
      // to be copied out before the node is released.
      std::memcpy(&nodes->head, p, sizeof(void*));
      ::operator delete(p);
    }
    nodes->count = 0;
  }
};
}  // namespace

void CloseFreeNodesAtThreadEnd(FreeNodes& nodes) {
  // The object is built on a thread's first call, which is what schedules its destructor for the
  // end of that thread. The nodes passed in must still exist at that moment.
  static thread_local FreeNodesCloser closer;
  closer.nodes = &nodes;
}
}  // namespace relationsdetail

// Outside the cover types the type is left out of the key, so one GUID holds a single such
// relation and a later one of another type replaces it. Relations of cover types sit beside it,
// one per type.
CFrameRelationSet::Key CFrameRelationSet::KeyOf(const CFrameRelation& r) {
  return Key(r.guid, IsCoverType(r.type) ? r.type : 0);
}

const CFrameRelation& CFrameRelationSet::Add(Int32 type, const API_Guid& guid, UInt8 flag1, UInt8 flag2, UInt8 flag3) {
  CFrameRelation r;
  r.type = type;
  r.guid = guid;
  r.flag1 = flag1;
  r.flag2 = flag2;
  r.flag3 = flag3;
  Changed();
  // Finds or makes the slot and overwrites it whole, so a replaced relation loses its old flags
  // and reserved values too. The reference returned is to the entry in the set, not to the local
  // record.
  CFrameRelation& stored = relations_[KeyOf(r)];
  stored = r;
  return stored;
}

// The low byte becomes flag1 and the next byte flag3, while flag2 is cleared and higher bits are
// dropped: 0x0201 gives flag1 = 1 and flag3 = 2.
const CFrameRelation& CFrameRelationSet::AddPacked(Int32 type, const API_Guid& guid, UInt32 packedFlags) {
  return Add(type, guid, static_cast<UInt8>(packedFlags & 0xFF), 0, static_cast<UInt8>((packedFlags >> 8) & 0xFF));
}

void CFrameRelationSet::Insert(const CFrameRelation& relation) {
  Changed();
  relations_[KeyOf(relation)] = relation;
}

// Compares keys, not records: flags play no part, and outside the cover types a relation of
// another type to the same GUID counts as present.
std::size_t CFrameRelationSet::Count(const CFrameRelation& relation) const { return relations_.count(KeyOf(relation)); }

const CFrameRelation* CFrameRelationSet::Find(const CFrameRelation& relation) const {
  const auto it = relations_.find(KeyOf(relation));
  return it == relations_.end() ? nullptr : &it->second;
}

// Walks the set in key order, so the first match depends on the GUIDs and not on the order in
// which relations were added.
const CFrameRelation* CFrameRelationSet::FirstOfType(Int32 type) const {
  for (const auto& entry : relations_)
    if (entry.second.type == type) return &entry.second;
  return nullptr;
}

void CFrameRelationSet::RemoveGuid(const API_Guid& guid) {
  Changed();
  // The lowest possible type puts the search at the first entry of this GUID, and the loop then
  // takes the plain relation and the cover relations that follow it.
  auto it = relations_.lower_bound(Key(guid, INT32_MIN));
  while (it != relations_.end() && GS::Guid(it->first.first) == GS::Guid(guid)) it = relations_.erase(it);
}

void CFrameRelationSet::RemoveType(Int32 type) {
  Changed();
  for (auto it = relations_.begin(); it != relations_.end();)
    it = it->second.type == type ? relations_.erase(it) : std::next(it);
}

void CFrameRelationSet::EraseAll(const CFrameRelationSet& other) {
  Changed();
  // Erases by key, so an entry goes even when its flags differ from those in the other set.
  for (const auto& entry : other.relations_) relations_.erase(entry.first);
}

void CFrameRelationSet::Clear() {
  Changed();
  relations_.clear();
  texts_.clear();
}

// Costs one host call per relation, and the keep flag turns it off for sets that must hold on to
// links to missing elements.
void CFrameRelationSet::Prune() {
  if (keep) return;
  for (auto it = relations_.begin(); it != relations_.end();) {
    // The host's filter with no conditions answers 0 for an element it no longer has.
    if (HostElementFilter(&it->second.guid, 0, 0, nullptr) == 0)
      it = relations_.erase(it);
    else
      ++it;
  }
}

// On false both lists are left empty. On true the set may still hold fewer relations than the
// block, because Prune has run; ReadChunks relies on that difference.
bool CFrameRelationSet::Parse(const void* data, UInt32 length, UInt32 version) {
  relations_.clear();
  texts_.clear();
  if (version > kRelationsVersion) return false;
  const UInt64 recordSize = version == 0 ? kRelationRecordSizeV0 : kRelationRecordSize;
  // Length and count are outside input: check in 64 bits, before reading anything.
  if (data == nullptr || length < kRelationsHeaderSize) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  const UInt64 count = ReadU32(bytes);
  // The division rounds down, so a count passes only when its records fit whole. If records took
  // 40 bytes and 100 followed the header, 2 would pass and 3 would be refused; the 20 left over
  // would go to the text list.
  if (count > (UInt64(length) - kRelationsHeaderSize) / recordSize) return false;
  const unsigned char* p = bytes + kRelationsHeaderSize;
  for (UInt64 i = 0; i < count; ++i, p += recordSize) {
    CFrameRelation r = ReadHead(p);
    if (version != 0) {
      r.reserved1 = ReadU64(p + 24);
      r.reserved2 = ReadU32(p + 32);
    }
    // Blocks are written in the set's order, so each record mostly goes last: the
    // hint makes that one comparison. A repeated key keeps the later record.
    relations_.emplace_hint(relations_.end(), KeyOf(r), r)->second = r;
  }
  // The rest is the text list, read whole: one that is cut short, runs on or
  // holds what its writer would not write back refuses the block, so that a save
  // never drops texts it could not read.
  const UInt32 rest = static_cast<UInt32>(bytes + length - p);
  if (rest != 0) {
    kl::StringArrayFromBuffer(texts_, p, rest);
    // Called without a buffer the writer only reports the size it needs; the second call fills the
    // buffer for the comparison.
    std::vector<unsigned char> again(kl::StringArrayToBuffer(texts_, nullptr, 0));
    if (again.size() != rest || kl::StringArrayToBuffer(texts_, again.data(), rest) != rest ||
        std::memcmp(again.data(), p, rest) != 0) {
      relations_.clear();
      texts_.clear();
      return false;
    }
  }
  Prune();
  return true;
}

std::vector<unsigned char> CFrameRelationSet::Serialize() const {
  const UInt32 textSize = kl::StringArrayToBuffer(texts_, nullptr, 0);
  // The buffer starts zeroed, so bytes that are not written below, such as the pad byte of a
  // record, have a fixed value. Records are written in the current layout even if they were read
  // from version 0.
  std::vector<unsigned char> out(kRelationsHeaderSize + kRelationRecordSize * relations_.size() + textSize, 0);
  WriteU32(out.data(), static_cast<UInt32>(relations_.size()));
  out[4] = static_cast<unsigned char>(kRelationsVersion);
  unsigned char* p = out.data() + kRelationsHeaderSize;
  for (const auto& entry : relations_) {
    const CFrameRelation& r = entry.second;
    WriteU32(p, static_cast<UInt32>(r.type));
    p[4] = r.flag1;
    p[5] = r.flag2;
    p[6] = r.flag3;
    std::memcpy(p + 8, &r.guid, sizeof r.guid);
    WriteU64(p + 24, r.reserved1);
    WriteU32(p + 32, r.reserved2);
    p += kRelationRecordSize;
  }
  if (textSize != 0) kl::StringArrayToBuffer(texts_, p, textSize);
  return out;
}

// No block gives false with keepRefused_ clear, and a refused block gives false with it set. A
// block that reads but names an unknown owner gives true with it set, so the result alone does not
// tell whether a later write will happen.
bool CFrameRelationSet::ReadChunks(const kl::CAcadChunkStore& store, const API_Guid* element) {
  relations_.clear();
  texts_.clear();
  keepRefused_ = false;
  const kl::CAcadChunk* header = nullptr;
  const void* data = store.GetChunk(kRelationsTag, &header);
  if (data == nullptr || header == nullptr) return false;
  if (Parse(data, header->length, header->version)) {
    // An owner relation the read pruned for naming an element the host never had
    // (damage, not a deleted owner): whose element this is cannot be told, so the
    // block is kept as stored like one that does not read, while what else it says
    // stays readable.
    const UInt64 recordSize = header->version == 0 ? kRelationRecordSizeV0 : kRelationRecordSize;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const UInt64 count = ReadU32(bytes);
    // The raw records are read again because Prune has already taken the missing owner out of the
    // set. Parse has checked the count against the length, so these reads stay inside the block.
    for (UInt64 i = 0; i < count; ++i) {
      const CFrameRelation r = ReadHead(bytes + kRelationsHeaderSize + i * recordSize);
      if (r.type != kRelMemberOf || (r.flag2 & 0x3) != 0 || Count(r) != 0) continue;
      HostElementRecord owner{};
      // Only APIERR_BADID marks the owner as unknown. A deleted owner answers with another code
      // and is simply left pruned.
      if (kl::GetElemByGuid(0, r.guid, owner) != APIERR_BADID) continue;
      keepRefused_ = true;
      Settings().LogF(element, "Relations block FRRE refused (its owner relation names no element %s): kept unchanged",
                      GS::Guid(r.guid).ToString().c_str());
      break;
    }
    return true;
  }
  keepRefused_ = true;
  Settings().LogF(element, "Relations block FRRE refused (version %u, length %u): kept unchanged",
                  static_cast<unsigned>(header->version), static_cast<unsigned>(header->length));
  return false;
}

void CFrameRelationSet::WriteChunks(kl::CAcadChunkStore& store) {
  if (keepRefused_) return;
  Prune();
  // Without relations the chunk is emptied and the texts are not written either.
  if (relations_.empty()) {
    store.SetChunk(kRelationsTag, 0, 0, nullptr);
    return;
  }
  const std::vector<unsigned char> block = Serialize();
  store.SetChunk(kRelationsTag, static_cast<Int32>(block.size()), static_cast<Int32>(kRelationsVersion), block.data());
}

// False means a failed read as well as an element without relations, and also a storeOnly open,
// which does not parse the block. The error field tells the first case from the others.
bool CFrameElemRelations::OpenElem(const HostElementRecord& element, bool storeOnly) {
  elem = element;
  relations.Clear();
  store.Clear();
  error = store.ReadFromElem(elem.header, false);
  if (error != NoError) return false;
  if (!storeOnly) relations.ReadChunks(store, &elem.header.guid);
  return !relations.Empty();
}

bool CFrameElemRelations::OpenGuid(const API_Guid& guid, bool storeOnly) {
  HostElementRecord record{};
  const GSErrCode err = kl::GetElemByGuid(0, guid, record);
  // A deleted element is still opened from its record, so its relations can be followed after the
  // deletion.
  if (err != NoError && err != APIERR_DELETED) {
    relations.Clear();
    store.Clear();
    error = err;
    return false;
  }
  return OpenElem(record, storeOnly);
}

GSErrCode CFrameElemRelations::Save(bool touch, const HostElementRecord* element) {
  // Blocks whose image was refused stay on the element as they are.
  if (error == kl::kErrChunkImageRefused) return error;
  relations.WriteChunks(store);
  return store.WriteToElem(element != nullptr ? element->header : elem.header, touch);
}

// Walks depth first with its own stack instead of recursion. The start element counts as visited
// from the beginning, so a link back to it ends there and cycles cannot keep the walk going.
void CollectRelationTree(const CFrameRelationSet& relations, const CFrameRelation& self, bool addSelf,
                         CFrameRelationSet& out, const API_Guid* filter, const std::vector<Int32>& stopTypes) {
  if (addSelf && out.Count(self) == 0) out.Insert(self);
  kl::GuidSet visited;
  visited.insert(self.guid);
  // Elements whose relations wait to be followed; each enters once.
  std::vector<CFrameRelationSet> pending;
  pending.push_back(relations);
  while (!pending.empty()) {
    // Moved out before the pop because the loop below pushes onto the same vector, which may move
    // its contents.
    const CFrameRelationSet current = std::move(pending.back());
    pending.pop_back();
    for (const auto& entry : current.Relations()) {
      const CFrameRelation& r = entry.second;
      if (!IsFollowedTreeType(r.type)) continue;
      if (std::find(stopTypes.begin(), stopTypes.end(), r.type) != stopTypes.end()) continue;
      if (kl::GuidSetContains(visited, r.guid)) {
        // A second way to a known element is recorded if its key is new to the output, but the
        // element is not opened again.
        if (out.Count(r) == 0) out.Insert(r);
        continue;
      }
      CFrameElemRelations related;
      const bool hasRelations = related.OpenGuid(r.guid, false);
      if (hasRelations && filter != nullptr && r.type == kRelDrawingCopy) {
        const auto first = std::find_if(related.relations.Relations().begin(), related.relations.Relations().end(),
                                        [](const auto& e) { return e.second.type == kRelInDrawing; });
        // The skip comes before the element is marked visited, so a copy lying in another drawing
        // than the filter's leaves no trace in the output and its own relations are not followed.
        if (first != related.relations.Relations().end() && GS::Guid(first->second.guid) != GS::Guid(*filter)) continue;
      }
      visited.insert(r.guid);
      out.Insert(r);
      if (hasRelations) pending.push_back(std::move(related.relations));
    }
  }
}

// The included list expands into one case per relation, so a new type is added there and a
// repeated code does not compile. A type without an entry gives an empty string.
const char* RelationMeaning(Int32 type) {
  switch (type) {
#define SP_RELATION(name, code, meaning) \
  case code:                             \
    return meaning;
#include "Plank/Relations.def"
#undef SP_RELATION
    default:
      return "";
  }
}
