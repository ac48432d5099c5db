// CFrameOpBase: one side of a lasting relation between planks (a cut, tenon, lap,
// side cut or groove), kept in the operation container of each plank involved.
//
// Invariants:
//   - a master owns its kind's record (`record`, the kind's master size); a partner
//     owns none and may own a small end record (`endRecord`, cut and lap only);
//   - a master lists every partner plank with the partner's id; a partner lists one
//     target, the master's plank and id; both carry the same type code;
//   - every machining the operation generates carries its id in par15 on the plank
//     where it lies;
//   - while `applyLock` is not 0 the operation is being applied further up the call
//     stack and no container removes it.
// Reactions (Apply, OnReversed, OnMirroredAcross) answer 0 keep the operation, 1
// remove it and its counterparts keeping its machinings, 2 or more remove them and
// undo its effect.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/OpBlock.hpp"

class CFrameMcBase;
class CFrameMcList;
class IFramePlankHandler;
struct CFrameOpCopyCtx;

// Reactions of an operation, from the mildest: where several answers meet, the
// smallest stands for them all.
enum EFrameOpOutcome : int {
  kOpKeep = 0,                  // the operation stays
  kOpRemoveKeepMachinings = 1,  // the operation goes, its machinings stay
  kOpRemoveAndUndo = 2,         // the operation goes with its machinings
};

// Answers of RemapTargets: what the copy of a plank keeps of an operation.
constexpr int kRemapKeepMachinings = 1;
constexpr int kRemapKeepOp = 2;

// The edit data an operation dialog builds: the kind's settings twice, the new values
// and a change mask (a value is taken where its mask byte is not 0).
class CFrameOpEditBase {
 public:
  virtual ~CFrameOpEditBase() = default;
  // The kind of operation the data belongs to.
  virtual Int32 OpType() const = 0;
};

template <Int32 Type, std::size_t Size>
class CFrameOpEditData : public CFrameOpEditBase {
 public:
  Int32 OpType() const override { return Type; }
  unsigned char values[Size] = {};
  unsigned char mask[Size] = {};
};

// (plank, operation id): a relation as one of its planks names it.
using CFrameOpKey = std::pair<API_Guid, Int32>;
struct CFrameOpKeyLess {
  bool operator()(const CFrameOpKey& a, const CFrameOpKey& b) const {
    if (kl::GuidLess()(a.first, b.first)) return true;
    if (kl::GuidLess()(b.first, a.first)) return false;
    return a.second < b.second;
  }
};

// One application pass.
struct CFrameOpApplyCtx {
  // Relations already applied in the pass, by (plank, operation id); false when the
  // pair was there already.
  bool InsertApplied(const API_Guid& plank, Int32 id);
  std::set<CFrameOpKey, CFrameOpKeyLess> applied;
  const CFrameOpEditBase* edit = nullptr;
  IFramePlankHandler* plank = nullptr;
};

// A row of the plank's machining listing.
struct CFrameOpListRow {
  std::string name;  // at most 63 characters
  std::string second;
  double sortPos = 0;
  Int32 row = 0;
  Int32 partnerId = 0;
  API_Guid partnerPlank{};
  unsigned char isOperation = 0;
  unsigned char isTenon = 0;
};

class CFrameOpBase {
 public:
  virtual ~CFrameOpBase() = default;
  CFrameOpBase(const CFrameOpBase&) = delete;
  CFrameOpBase& operator=(const CFrameOpBase&) = delete;

  // A new operation of the kind, every field zero, no records. Throws
  // std::runtime_error "CFrameOpBase::CreateInstance - bad type" for another code.
  static std::unique_ptr<CFrameOpBase> CreateInstance(Int32 type);
  const SFrameOpKind& Kind() const { return *kind_; }
  bool IsMaster() const { return !record.empty(); }

  // -1 when the operation lies at the plank's begin, +1 at its end, 0 along it.
  virtual int GetEnd(IFramePlankHandler& plank) = 0;
  virtual void GetListInfo(IFramePlankHandler& plank, CFrameOpListRow& row) = 0;
  virtual bool IsSameType(CFrameOpBase& other) { return type == other.type; }
  // A copy of every stored field, the records and the targets (apply lock 0).
  std::unique_ptr<CFrameOpBase> Clone() const;
  // The record (a master's, stamped with its format, else the end record, else
  // nothing).
  virtual void SaveOpData(CMemWriter& writer);
  // Frees the records and reads the record of size d (see LoadOpRecord).
  void LoadOpData(CMemReader& reader, UInt32 d);
  virtual int OnReversed(IFramePlankHandler& plank) { return kOpKeep; }
  virtual int OnMirroredAcross(IFramePlankHandler& plank) { return kOpKeep; }
  // Undoes the operation on the list's plank: removes the machinings it generated.
  virtual void UndoEffect(CFrameMcList& list, int flags);
  // Applies the relation again; ApplyEdit with the context's edit data when it is
  // of this kind (another kind's counts as none).
  int Apply(CFrameOpApplyCtx& ctx) { return DoApply(ctx, nullptr); }
  int ApplyEdit(CFrameOpApplyCtx& ctx);
  // Whether a change of `changed`, one of this operation's machinings, leaves the
  // operation valid as far as `other` (another of them) is concerned.
  virtual bool AcceptsMachining(const CFrameMcBase& changed, const CFrameMcBase& other) { return false; }
  // A generated machining was edited by hand: automatic update off for good.
  virtual void OnMachiningChanged() {}
  // The automatic-update byte of the master record; false without one.
  bool IsAutoUpdate();
  // This operation is the clone going to `newPlank`, a copy of `sourcePlank` made in
  // the run of `ctx`: its targets are pointed where the copy's side of the relation
  // lies. Answers kRemapKeepMachinings and kRemapKeepOp bits; the base (a side cut)
  // keeps the machinings only.
  virtual int RemapTargets(IFramePlankHandler& newPlank, IFramePlankHandler& sourcePlank, CFrameOpCopyCtx& ctx) {
    return kRemapKeepMachinings;
  }

  // The master record's holder: this operation for a master, else the operation
  // named by the first target when it has the same type and a record; null when
  // none is found. `plank` receives the holder's plank (null for this operation's
  // own, which the operation does not know).
  CFrameOpBase* GetData(IFramePlankHandler** plank = nullptr);
  // Appends {plank, id, 0}; null when that target is listed already.
  CFrameOpTarget* AddTarget(const API_Guid& plank, Int32 id);

  std::vector<CFrameOpTarget> targets;
  Int32 type = 0;
  Int32 id = 0;
  Int32 savedTargetCount = 0;
  Int32 savedDataSize = 0;
  unsigned char reserved[8] = {};
  int applyLock = 0;
  OpBytes record;
  OpBytes endRecord;

 protected:
  explicit CFrameOpBase(const SFrameOpKind& kind) : type(kind.type), kind_(&kind) {}
  virtual int DoApply(CFrameOpApplyCtx& ctx, const CFrameOpEditBase* edit) = 0;
  // Offset of the automatic-update byte in the master record.
  virtual std::size_t AutoUpdateOffset() const = 0;
  // Clears the automatic-update byte of the own record.
  void ClearOwnAutoUpdate();

 private:
  const SFrameOpKind* kind_;
};

// The plank of a GUID in the outermost open environment, opened there when it is
// not yet; null when no environment is open, the element is none of our planks or
// the plank is held (a stored part of it was refused: it takes no part in
// operations, and its side of each relation stays as stored).
IFramePlankHandler* FindOpPlank(const API_Guid& guid);

// Raises an operation's apply lock for a scope and puts the previous value back.
class CFrameOpApplyLock {
 public:
  explicit CFrameOpApplyLock(CFrameOpBase* op) : op_(op) {
    if (op_ != nullptr) ++op_->applyLock;
  }
  ~CFrameOpApplyLock() {
    if (op_ != nullptr) --op_->applyLock;
  }
  CFrameOpApplyLock(const CFrameOpApplyLock&) = delete;
  CFrameOpApplyLock& operator=(const CFrameOpApplyLock&) = delete;

 private:
  CFrameOpBase* op_;
};
