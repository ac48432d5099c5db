// Element relations: every host element keeps the links to its partners (master
// and projection copies, layers and their planks, weatherboards and their wall,
// drawings and their items) in its own data block "FRRE".
//
// Guarantees:
//   - an element is related to another at most once, except that the
//     weatherboard relations 5100, 5101 and 5102 stand beside each other and
//     beside one relation of any other type;
//   - a stored block is checked before anything of it is read: its length holds
//     the header and the records its count announces (computed in 64 bits, so no
//     count can wrap the check); a refused block leaves the set empty, is logged
//     and stays in the store as it was until the set is changed;
//   - every write produces version 1; an empty set removes the block;
//   - traversals visit each element at most once, so cycles of relations end.
#pragma once
#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"

// Relation types (owner → related element): one table with their meanings.
#define SP_RELATION(name, code, meaning) constexpr Int32 name = code;
#include "Plank/Relations.def"
#undef SP_RELATION
// The items of a drawing: the relations 3001..3014 its print frame holds.
constexpr Int32 kRelDrawingItemFirst = 3001;
constexpr Int32 kRelDrawingItemLast = 3014;
// What a relation type means ("" for a type the table does not know).
const char* RelationMeaning(Int32 type);
constexpr Int32 kRelCoverFirst = 5100;  // weatherboard relations 5100..5102
constexpr Int32 kRelCoverLast = 5102;

// Tag, versions and record sizes of the stored block.
constexpr char kRelationsTag[4] = {'F', 'R', 'R', 'E'};
constexpr UInt32 kRelationsVersion = 1;
constexpr UInt32 kRelationRecordSize = 36;
constexpr UInt32 kRelationRecordSizeV0 = 24;
constexpr UInt32 kRelationsHeaderSize = 8;

// Bit of flag 2 of a 2000 relation: the master stays when the copy is deleted
// with its related elements.
constexpr UInt8 kRelKeepMaster = 0x1;

// One relation; stored as 36 bytes: type, three flags and a zero byte, the GUID
// of the related element, then 12 reserved bytes.
struct CFrameRelation {
  Int32 type = 0;
  UInt8 flag1 = 0;
  UInt8 flag2 = 0;  // kRelKeepMaster
  UInt8 flag3 = 0;
  API_Guid guid{};
  UInt64 reserved1 = 0;
  UInt32 reserved2 = 0;
};

namespace relationsdetail {
// Map nodes freed on this thread, for the next one allocated: an element's
// relations are read and dropped by the ten thousand in one command, one node a
// relation, and the allocator's round trip cost more than reading the record.
struct FreeNodes {
  void* head = nullptr;
  std::size_t count = 0;
  std::size_t size = 0;  // the node size the list holds (one map node type in use)
  bool closed = false;   // the thread ends: nodes go straight back to the heap
};
constexpr std::size_t kMaxFreeNodes = 4096;
inline FreeNodes& ThreadFreeNodes() {
  static thread_local FreeNodes nodes;
  return nodes;
}
// Hands the list back to the heap at the thread's end; registered at the first push.
void CloseFreeNodesAtThreadEnd(FreeNodes& nodes);
}  // namespace relationsdetail

// The allocator of a set's map: single nodes come from and go back to the
// thread's free list (up to kMaxFreeNodes), everything else is operator new.
// Sanitizer builds skip the list, so that a use of a freed node is still caught.
template <class T>
struct CFrameRelationNodeAllocator {
  using value_type = T;
  CFrameRelationNodeAllocator() noexcept = default;
  template <class U>
  CFrameRelationNodeAllocator(const CFrameRelationNodeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
#ifndef __SANITIZE_ADDRESS__
    if (n == 1) {
      relationsdetail::FreeNodes& nodes = relationsdetail::ThreadFreeNodes();
      if (nodes.head != nullptr && nodes.size == sizeof(T)) {
        void* p = nodes.head;
        std::memcpy(&nodes.head, p, sizeof(void*));
        --nodes.count;
        return static_cast<T*>(p);
      }
    }
#endif
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
#ifndef __SANITIZE_ADDRESS__
    static_assert(sizeof(T) >= sizeof(void*), "a free node holds the next one's address");
    if (n == 1) {
      relationsdetail::FreeNodes& nodes = relationsdetail::ThreadFreeNodes();
      if (!nodes.closed && nodes.count < relationsdetail::kMaxFreeNodes &&
          (nodes.size == sizeof(T) || nodes.head == nullptr)) {
        if (nodes.count == 0) relationsdetail::CloseFreeNodesAtThreadEnd(nodes);
        nodes.size = sizeof(T);
        std::memcpy(p, &nodes.head, sizeof(void*));
        nodes.head = p;
        ++nodes.count;
        return;
      }
    }
#endif
    ::operator delete(p);
  }
  friend bool operator==(const CFrameRelationNodeAllocator&, const CFrameRelationNodeAllocator&) { return true; }
  friend bool operator!=(const CFrameRelationNodeAllocator&, const CFrameRelationNodeAllocator&) { return false; }
};

class CFrameRelationSet {
 public:
  // Position of a relation in the set: the related element, then the
  // weatherboard type (0 for every other type). Every other type shares one place
  // per element, and sorts before the weatherboard relations of that element.
  // Elements go in the order of GS::Guid::Compare.
  using Key = std::pair<API_Guid, Int32>;
  struct KeyLess {
    bool operator()(const Key& a, const Key& b) const {
      const int c = GS::Guid(a.first).Compare(GS::Guid(b.first));
      return c != 0 ? c < 0 : a.second < b.second;
    }
  };
  using Map = std::map<Key, CFrameRelation, KeyLess, CFrameRelationNodeAllocator<std::pair<const Key, CFrameRelation>>>;

  // Inserts, or overwrites the equal relation's type and flags; reserved fields 0.
  const CFrameRelation& Add(Int32 type, const API_Guid& guid, UInt8 flag1 = 0, UInt8 flag2 = 0, UInt8 flag3 = 0);
  // flag 1 the low byte, flag 3 the second byte, flag 2 zero.
  const CFrameRelation& AddPacked(Int32 type, const API_Guid& guid, UInt32 packedFlags);
  // A whole relation, overwriting an equal one entirely.
  void Insert(const CFrameRelation& relation);
  // The number of relations equal to this one (0 or 1).
  std::size_t Count(const CFrameRelation& relation) const;
  // The equal relation, or null.
  const CFrameRelation* Find(const CFrameRelation& relation) const;
  // The first relation of the type in the set's order, or null.
  const CFrameRelation* FirstOfType(Int32 type) const;
  void RemoveGuid(const API_Guid& guid);
  void RemoveType(Int32 type);
  // Removes every relation equal to one of the other set.
  void EraseAll(const CFrameRelationSet& other);
  // Empties the relations and the texts.
  void Clear();
  // Unless the keep flag is set, drops relations to elements the host no longer has.
  void Prune();

  // Empties the set and reads a block's data; false (set empty) for a block that
  // is too short for its count, of an unknown version, or whose text list after
  // the relations does not read whole (it would not be written back as stored).
  bool Parse(const void* data, UInt32 length, UInt32 version);
  // The block's data, version 1 (the set as it is, not pruned).
  std::vector<unsigned char> Serialize() const;

  // Empties the set and reads the store's block "FRRE" when there is one; a
  // refused block is logged (naming the element when given) and remembered, so
  // that WriteChunks leaves it as it is until the set changes. Answers whether a
  // block was found and read.
  bool ReadChunks(const kl::CAcadChunkStore& store, const API_Guid* element = nullptr);
  // Prunes and stores the set as "FRRE" version 1; an empty set removes the
  // block. Leaves a refused block untouched while the set is unchanged since.
  void WriteChunks(kl::CAcadChunkStore& store);

  const Map& Relations() const { return relations_; }
  std::size_t Size() const { return relations_.size(); }
  bool Empty() const { return relations_.empty(); }
  std::vector<std::string>& Texts() { return texts_; }
  const std::vector<std::string>& Texts() const { return texts_; }
  // Whether the last read refused a block that is still kept as it was.
  bool KeepsRefusedBlock() const { return keepRefused_; }

  bool keep = false;  // when set, relations to vanished elements stay

 private:
  static Key KeyOf(const CFrameRelation& r);
  void Changed() { keepRefused_ = false; }

  Map relations_;
  std::vector<std::string> texts_;
  bool keepRefused_ = false;
};

// The relations of an element that is not opened as a handler: the set, a copy of
// the element record and the element's data blocks.
class CFrameElemRelations {
 public:
  // Copies the record (or reads it by GUID; a deleted element still counts as
  // read, any other read error answers false), loads the element's data blocks
  // and, unless storeOnly, reads the relations. Answers whether the set is not
  // empty.
  bool OpenElem(const HostElementRecord& element, bool storeOnly);
  bool OpenGuid(const API_Guid& guid, bool storeOnly);
  // Writes the set into the blocks and the blocks into the element's user data
  // (the given record, else the held copy); answers the host's error code. Blocks
  // whose image was refused at the open (APIERR_BADDATABASE) are not written over:
  // that error is answered.
  GSErrCode Save(bool touch, const HostElementRecord* element = nullptr);

  CFrameRelationSet relations;
  HostElementRecord elem{};
  kl::CAcadChunkStore store;
  // The host's error of the last open: NoError when the element and its data
  // blocks were read (a deleted element counts as read).
  GSErrCode error = NoError;
};

// Collects the relation tree of an element: when addSelf, the element's own
// relation `self` goes into `out` first (unless already there); then every
// relation of type 1000, 1002, 2001 or 3001..3014 not in stopTypes is followed:
// the related element is read with its relations; a 1002 relation whose element
// has a first 2002 relation naming another element than `filter` (when given) is
// skipped; otherwise the relation goes into `out`, and the element's own
// relations are followed in turn. Each element's relations are followed at most
// once, so a cycle ends.
void CollectRelationTree(const CFrameRelationSet& relations, const CFrameRelation& self, bool addSelf,
                         CFrameRelationSet& out, const API_Guid* filter, const std::vector<Int32>& stopTypes);
