// CFrameOpContainer: the operations of one plank and its two id counters, kept in
// the element's data block "FROD" (layout in OpBlock.hpp).
//
// Guarantees:
//   - loading is all or nothing: a block that cannot be read whole (another
//     version, truncated, a count or size beyond its bytes or its bounds, a type or
//     record size no kind accepts) is refused: the container stays empty and
//     refused, the refusal is logged once with the plank, the block stays in the
//     store byte for byte (saving leaves it), no operation can be added, and the
//     plank's machinings stay alone; Clear() ends the refusal (a command that
//     replaces the plank's operations knowingly);
//   - an unchanged plank writes an unchanged block: machining ids drawn since
//     loading by machinings that did not survive are given back at save;
//   - operation ids are unique on the plank: after 0x40000000 they start at 1 again
//     and skip the ids still in use; machining ids run the same way, skipping the
//     ids the plank's machining list holds, so neither counter ever overflows,
//     whatever a damaged block or table stored;
//   - an operation being applied (apply lock) is never removed, nor one of a held
//     plank (IFramePlankHandler::IsHeld), whose partners keep their counterparts.
#pragma once
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/OpBase.hpp"

namespace kl {
class CAcadChunkStore;
}
class CFrameElemBase;
class CFrameMcList;
class CFrameMcBase;

// Flags of RemoveOp.
constexpr int kOpRmCounterparts = 0x01;    // also the relation's counterparts on the target planks
constexpr int kOpRmMachinings = 0x02;      // remove the machinings the operation generated here
constexpr int kOpRmUndo = 0x04;            // undo the operation's effect
constexpr int kOpRmKeepMachinings = 0x08;  // neither 0x02 nor 0x04 acts
constexpr int kOpRmWhileMachined = 0x10;   // keep it while one of its machinings exists
constexpr int kOpRmKeepLength = 0x20;      // a tenon does not give back the plank length

// The largest operation or machining id; the counters start at 1 again after it.
constexpr Int32 kOpIdLimit = 0x40000000;

// Whether a machining id read from a plank's table is one a counter could have
// given (0 for none, or 1 to kOpIdLimit): a value not a number, infinite, negative
// or past the limit is refused on reading and never counts as an id in use.
bool IsStoredMachiningId(double id);

class CFrameOpContainer {
 public:
  explicit CFrameOpContainer(CFrameElemBase* owner = nullptr) : owner_(owner) {}
  ~CFrameOpContainer() = default;
  CFrameOpContainer(const CFrameOpContainer&) = delete;
  CFrameOpContainer& operator=(const CFrameOpContainer&) = delete;

  // Replaces the content by the store's "FROD" block (version 0; none: empty). A
  // block of another version or one that cannot be read leaves the container
  // empty and refused (logged); answers true (the failure is handled here).
  bool Load(const kl::CAcadChunkStore& store);
  // Writes the block, or removes it when there are no operations and both
  // counters are 0; a refused block stays as it was read.
  void Save(kl::CAcadChunkStore& store);
  // Deletes every operation, zeroes the counters and ends a refusal.
  void Clear();
  // The stored block could not be read and is kept as stored.
  bool Refused() const { return refused_; }

  std::size_t Count() const { return ops_.size(); }
  CFrameOpBase& At(std::size_t i) const { return *ops_[i]; }
  // The first operation with the id; `index` receives its position or Count().
  CFrameOpBase* FindOp(Int32 id, std::size_t* index = nullptr) const;
  // Throws std::runtime_error on a refused container.
  CFrameOpBase* AddOp(std::unique_ptr<CFrameOpBase> op);
  // Deletes the operation at the index, nothing else.
  void EraseAt(std::size_t index);
  // Removes an operation with the effects of the flags (kOpRm...).
  void RemoveOp(std::size_t index, int flags);
  bool RemoveOpById(Int32 id, int flags);
  // The operations at one end go, with their counterparts and effects, the length
  // kept (and, with keepWhileMachined, while one of their machinings is left).
  void RemoveEndOps(bool atBegin, bool keepWhileMachined = false);
  // The plank was reversed / mirrored across: every operation reacts.
  void Reverse(IFramePlankHandler& plank);
  void MirrorAcross(IFramePlankHandler& plank);
  // A generated machining leaves the list (it is still in it). The operation ends,
  // with its counterparts and effect, unless another of its machinings is left
  // that it does not accept beside the change: an operation goes when its last
  // machining goes, or when a machining goes that the others depend on (a joint
  // end with its drillings); a drilling removed alone leaves a cut pair in place.
  // The list is in the middle of a removal, so the operation's own machinings on
  // this plank are marked for removal (CFrameMcList::RemoveMarked), not removed.
  void ReleaseMachiningOp(CFrameMcList& list, CFrameMcBase& machining);
  // A generated machining was edited by hand: its operations stop updating.
  void OnMachiningChanged(const CFrameMcBase& machining);
  // A copy of the other container for a duplicated element; every relation gets
  // its own counterpart on the partner planks. Throws as AddOp on a refused
  // container, before anything changes.
  void CopyFrom(const CFrameOpContainer& other);
  // Takes over one operation of another plank (mode 1: a new id, the partners
  // pointed at this plank; mode 0: the partners get counterparts of their own).
  // Answers the operation's id here. Throws as AddOp on a refused container,
  // before anything changes.
  Int32 MoveOpFrom(CFrameOpContainer& other, std::size_t index, int mode);
  // The other container's four counters (operation id, machining id, machining id
  // at load, largest machining id at load), for a copy of its plank.
  void CopyCountersFrom(const CFrameOpContainer& other);
  void RelinkPartners(const CFrameElemBase* sourceOwner, CFrameOpBase& op, Int32 oldId, bool move);

  // A new operation id: counter + 1 while the counter lies in 0..0x3FFFFFFF, else
  // 1, skipping ids in use.
  Int32 NewOpId();
  // The next machining id of the plank (the first is 1), above every id its list
  // held when it was read: a plank whose counter lags behind its stored ids (no
  // block, or a block older than the list) never hands out an id twice. As
  // NewOpId: counter + 1 while the counter lies in 0..0x3FFFFFFF, else 1, skipping
  // ids the plank's machining list holds.
  Int32 NewMachiningId();
  Int32 OpCounter() const { return opCounter_; }
  void SetOpCounter(Int32 counter) { opCounter_ = counter; }
  Int32 MachiningCounter() const { return mcCounter_; }
  // The largest machining id of the plank's list right after it was read.
  Int32 LargestMachiningIdAtLoad() const { return largestMcIdAtLoad_; }
  void SetLargestMachiningIdAtLoad(Int32 id) { largestMcIdAtLoad_ = id; }
  // Generating operation ids of the machinings released, in order (for checks).
  const std::vector<Int32>& ReleasedOps() const { return released_; }

  CFrameElemBase* Owner() const { return owner_; }

 private:
  IFramePlankHandler* OwnerPlank() const;
  void ReadBlock(const void* data, UInt32 size);
  void Refuse(const std::string& what);
  // Throws std::runtime_error (naming `where`) on a refused container.
  void ThrowIfRefused(const char* where) const;

  CFrameElemBase* owner_;
  std::vector<std::unique_ptr<CFrameOpBase>> ops_;
  Int32 opCounter_ = 0;
  Int32 mcCounter_ = 0;
  Int32 mcCounterAtLoad_ = 0;
  Int32 largestMcIdAtLoad_ = 0;
  bool refused_ = false;
  bool releasing_ = false;  // inside ReleaseMachiningOp: the own list is mid-removal
  std::vector<Int32> released_;
};
