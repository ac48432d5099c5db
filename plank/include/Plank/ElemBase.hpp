// CFrameElemBase: the handler through which the add-on reads and writes one host
// element. It holds a private copy of the element record, a change mask, the
// element's library-part parameters and, loaded on first use, the element's own
// data blocks. Edits go to the copies; SaveElem turns them into one host create
// or change call and writes the data blocks.
//
// Guarantees:
//   - a save writes nothing for an element that never saves, lies in a hotlink,
//     is not a library-part object or did not change (answers 0);
//   - a save is refused as a whole on a layer the environment refuses (the
//     command fails; see CFrameOpEnv::CheckLayer), never half-written;
//   - after one refused save (APIERR_NOTMINE) in an environment chain every later
//     change-save is skipped and counted, so the command fails as one step;
//   - a failed change or data write throws before the mask is zeroed.
#pragma once
#include <cstddef>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "Plank/Relations.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/OpContainer.hpp"

class CFrameContainerBase;
class CFrameCmdContext;

// Kinds of handler (kind mask).
constexpr UInt32 kElemKindPlank = 1;
constexpr UInt32 kElemKindLog = 2;
constexpr UInt32 kElemKindBoard = 4;
constexpr UInt32 kElemKindHost = 8;

// Handler flags used across the model.
constexpr UInt32 kElemFlagNeverSave = 0x2000000;
constexpr UInt32 kElemFlagReadOnly = 0x4000000;
constexpr UInt32 kElemFlagBringToFront = 0x10000000;
// Operations handed on: a copy that received its source's operations carries both,
// a duplicated source 0x800000 (later copy runs skip a handler carrying it).
constexpr UInt32 kElemFlagOpsReceived = 0x400000;
constexpr UInt32 kElemFlagOpsHandedOn = 0x800000;
constexpr UInt32 kElemFlagsPerCommand = 0xFFF;

// Flags of CFrameElemBase::DuplicateToEnv: the source's operations go with the copy
// always, or when it has some.
constexpr UInt32 kDuplicateWithOps = 0x1;
constexpr UInt32 kDuplicateOpsIfAny = 0x2;
// The copy is a piece split off its source (by a cut, a joint or a groove passing
// through): a new plank beside the source rather than a copy that follows it. It
// takes no ID text (a log's piece keeps the log's), a piece of a plank that is never
// saved is never saved either, and the source is not flagged kElemFlagOpsHandedOn
// (operations it hands to the piece stay its own too).
constexpr UInt32 kDuplicatePiece = 0x4;

// Answers of SaveElem.
constexpr int kSaveNothing = 0;
constexpr int kSaveChanged = 1;
constexpr int kSaveCreated = 2;
constexpr int kSaveDeleted = 3;

// Delete states.
constexpr int kDeleteNone = 0;
constexpr int kDeleteRequested = 1;
constexpr int kDeleteQueued = 2;

// The element's data blocks as read, its operations (block "FROD", read with the
// store) and its relations (block "FRRE", read on first use); every save writes
// both back into the store before the store goes to the element.
struct CFrameElemOwnData {
  explicit CFrameElemOwnData(CFrameElemBase* owner) : ops(owner) {}
  kl::CAcadChunkStore store;
  CFrameOpContainer ops;
  CFrameRelationSet relations;
  bool relationsRead = false;
  // The element's blocks did not read (its chunk image is refused): the store is
  // empty and is never written to the element, whose blocks stay as they are,
  // until a command clears the store knowingly.
  bool Refused() const { return store.IsDamaged(); }
};

class IFramePlankHandler;

// The element record block of a library-part element: its record, change mask and
// parameters, and what was stored when it was last opened or saved (the ID text, the
// record's first 336 bytes and, where its owner keeps them, the parameters). Three
// pointers name the record, mask and parameters in use: the block's own, or buffers
// an owner lends it (PointAt), which must outlive their use here.
//
// The saved parameters are kept only where the owner asks for it (keepSavedParams):
// element handlers tell a change by the parameters' edited flag. Kept, they read the
// list in place as the parameters do (kl::CParamHandler::ShareFrom): an element's
// list through a lease of their own, so that neither an open that only reads nor
// the first write copies a list for them. Their handler is made when first needed,
// so a block that keeps none carries none.
class CFrameObjData {
 public:
  static constexpr std::size_t kHeaderCopySize = 336;

  CFrameObjData() = default;
  ~CFrameObjData();
  CFrameObjData(const CFrameObjData&) = delete;
  CFrameObjData& operator=(const CFrameObjData&) = delete;

  HostElementRecord& Elem() { return *elem_; }
  const HostElementRecord& Elem() const { return *elem_; }
  // The mask in use; the block's own is made (clear) when first asked for, so that
  // the many handlers that only read (states before a change, look-ups) carry none.
  HostElementMask& Mask();
  // Whether the mask in use marks any field; an own mask never made marks none.
  bool AnyMarked() const;
  kl::CParamHandler& Params() { return *params_; }
  const kl::CParamHandler& Params() const { return *params_; }
  bool OnOwnBuffers() const { return elem_ == &ownElem_; }
  // The record, the mask (the block's own when null) and the parameters in use
  // become the given ones; PointAtOwn gives the block its own back.
  void PointAt(HostElementRecord& element, HostElementMask* mask, kl::CParamHandler& params);
  void PointAtOwn();

  // The ID text given since the last store, kept until the next one.
  void SetPendingId(const char* text);
  bool HasPendingId() const { return hasPendingId_; }
  const std::string& PendingId() const { return pendingId_; }
  // The ID text as last stored (opened or saved).
  const std::string& StoredId() const { return storedId_; }
  void ForgetIds();

  // For a library-part object whose original is not held yet: the record's first
  // kHeaderCopySize bytes and, with keepSavedParams, the parameters as they are. Always:
  // a pending ID becomes the stored ID.
  void StoreOriginal();
  // Zeroes record and mask, points at the block's own buffers, discards both
  // parameter handlers and empties the ID texts and the header copy.
  void Clear();

  bool HoldsOriginal() const { return originalHeld_; }
  const unsigned char* HeaderCopy() const { return headerCopy_; }
  // The saved copy (closed unless kept); made on first use.
  kl::CParamHandler& SavedParams();
  bool keepSavedParams = false;

 private:
  HostElementRecord ownElem_{};
  std::unique_ptr<HostElementMask> ownMask_;  // made by Mask() on first use
  kl::CParamHandler ownParams_{true};
  std::string storedId_;
  std::string pendingId_;
  bool hasPendingId_ = false;
  unsigned char headerCopy_[kHeaderCopySize] = {};
  bool originalHeld_ = false;
  // Only owners that keep the saved parameters make this handler: most blocks
  // (every plank of a layer opened for reading) never do.
  std::unique_ptr<kl::CParamHandler> savedParams_;
  HostElementRecord* elem_ = &ownElem_;
  HostElementMask* mask_ = nullptr;  // null: the own mask, not made yet
  kl::CParamHandler* params_ = &ownParams_;
};

class CFrameElemBase {
 public:
  CFrameElemBase();
  virtual ~CFrameElemBase();
  CFrameElemBase(const CFrameElemBase&) = delete;
  CFrameElemBase& operator=(const CFrameElemBase&) = delete;

  // Opens on a copy of the record (null: an empty element) with its parameters
  // from `params` or, for a library-part object, from the element itself. Throws
  // kl::CAcadException (the parameters' error code, the element's GUID) when the
  // parameters cannot be opened.
  void OpenElem(const HostElementRecord* element, const HostElementMemo* params = nullptr);
  // The same with `params` read in place instead of copied, for a state that is
  // mostly only read (the state before a change): the memo must outlive the
  // handler unchanged. The first write takes the handler's own copy
  // (kl::CParamHandler::OpenMemoView).
  void OpenElemView(const HostElementRecord& element, const HostElementMemo& params);
  // The same reading `lender`'s list in place (kl::CParamHandler::BorrowFrom), wherever
  // its records are: in a handle or leased from the host.
  void OpenElemView(const HostElementRecord& element, kl::CParamHandler& lender);
  // Opens on a copy of the record with a copy of `source`'s parameters of its own
  // (kl::CParamHandler::OpenCopyOf): what OpenElem on source's MemoWithList() gives,
  // without making source copy a list it reads in place.
  void OpenElemCopy(const HostElementRecord& element, const kl::CParamHandler& source);
  // Works on an owner's record, mask (the handler's own when null) and parameters
  // instead of its own copies, which must outlive the handler's use of them; the
  // own data is dropped, the original stored and PostOpen called. OpenElem gives
  // the handler its own buffers back.
  void OpenOnBuffers(HostElementRecord& element, HostElementMask* mask, kl::CParamHandler& params);
  bool OnOwnBuffers() const { return obj_.OnOwnBuffers(); }
  // The element record block.
  CFrameObjData& ObjData() { return obj_; }

  HostElementRecord& Elem() { return obj_.Elem(); }
  const HostElementRecord& Elem() const { return obj_.Elem(); }
  HostElementMask& Mask() { return obj_.Mask(); }
  const API_Guid& Guid() const { return obj_.Elem().header.guid; }
  bool IsObject() const { return obj_.Elem().header.typeID == HostElemType::Object; }
  // Throws std::runtime_error "CFrameElemBase::GetParams()" without parameters.
  kl::CParamHandler& GetParams();
  bool HasParams() const { return obj_.Params().OpenedKind() != kl::CParamHandler::Closed; }
  // The data blocks, read from the element on first use.
  CFrameElemOwnData& GetOwnData();
  bool OwnDataLoaded() const { return own_ != nullptr; }
  // The element's relations, read from its data blocks on first use.
  CFrameRelationSet& GetRelations();
  // The element's operations and id counters, read with its data blocks.
  CFrameOpContainer& GetOps() { return GetOwnData().ops; }

  // Logs that a stored part of the element (its data blocks, a block, its
  // machining table, its geometry) was refused and is kept as stored: the
  // element's ID and GUID, the part and what was wrong; once per handler and part.
  void LogRefusedPart(const char* part, const char* what);

  // Plank kinds answer themselves; other handlers null.
  virtual IFramePlankHandler* ToPlank() { return nullptr; }
  // The parameter names (patterns) a host copy's comparison with its source
  // ignores; null when every parameter counts.
  virtual const char* const* CopyIgnoredParams() { return nullptr; }
  // Throws std::runtime_error "CFrameElemBase::ToPlankX" for a handler that is no plank.
  IFramePlankHandler& ToPlankX();

  // A new handler with a copy of the element, to be created as a new element when
  // saved; null for a kind that makes no copies. The flags go to the kind's copy
  // (kDuplicateKeepMirror for timber planks).
  virtual std::unique_ptr<CFrameElemBase> DuplicateElem(UInt32 /*copyFlags*/) { return nullptr; }
  std::unique_ptr<CFrameElemBase> Clone() { return DuplicateElem(0); }
  // The copy registered in the given container (null when the kind makes none).
  // With kDuplicateWithOps the source's operations go with it always, with
  // kDuplicateOpsIfAny when it has some: a copy without a GUID is saved first (kept
  // unsaved, without operations, when its save answers kSaveDeleted). The source is
  // flagged kElemFlagOpsHandedOn unless the copy is a piece (kDuplicatePiece).
  // Throws as SaveElem when the copy cannot be created.
  CFrameElemBase* DuplicateToEnv(CFrameContainerBase& container, UInt32 dupFlags);
  // The same into the outermost environment's container; throws as GetOpEnvX
  // without an environment.
  CFrameElemBase* DuplicateToEnv(UInt32 dupFlags);
  // The source's operations copied into this element's container; a handler without
  // a GUID is saved first, and gets nothing when its save answers kSaveDeleted.
  void CopyOpsFrom(CFrameElemBase& source);

  // Delete state 1 (requested) or, with queue, 2 (queued); 2 is kept.
  void MarkDeleted(bool queue);
  int DeleteState() const { return deleteState_; }

  // The ID text, as the parameters' memo holds it or as last set.
  std::string GetId();
  // GetId for what is written from the ID (names, lists, drawings): a read the host
  // refuses throws kl::CAcadException instead of answering an empty ID.
  std::string GetIdX();
  void SetId(const char* text);
  void ClearId() { SetId(""); }

  // Moves a library-part object; moves below 0.00001 in sum change nothing.
  void Move(double dx, double dy, double dz);

  // Takes the source's element (this element's header kept, the source's story
  // and layer taken) and its parameters, and marks what a placement copy changes;
  // pen, line type and material only where `keep` (a mask) does not mark them.
  // Throws "CFrameElemBase::GetParams()" when either handler has no parameters.
  void CopyElemFrom(CFrameElemBase& source, const HostElementMask* keep);

  // The ID shown for an element of a hotlink: the hotlink instance's ID and the
  // element's own; the instance's alone into `instanceId` when given.
  std::string GetHotIdText(std::string* instanceId = nullptr);

  // Cut plane of the drawings: use, force and height of the settings.
  struct CutPlane {
    bool use = false;
    bool force = false;
    double height = 0;
  };
  void SetCutPlane(const CutPlane& settings, bool projection);
  // The cut plane's global height; false when the element uses none.
  bool GetCutPlaneZ(double& z, bool projection);

  // 0 nothing to do, 1 changed, 2 created, 3 deleted; doSave false only answers
  // what a save would do. A saved element flagged kElemFlagBringToFront is brought
  // to the front in the same step (drawing order 14) and the flag cleared. Throws
  // kl::CAcadException when the host refuses the create, the change, the layer, the
  // data write or the bring-to-front.
  int SaveElem(bool doSave, bool checkDelete);

  UInt32 kindMask = kElemKindHost;
  UInt32 flags = 0;
  int saveResult = kSaveNothing;  // the largest answer of SaveElem so far
  bool registered = false;
  // The command the handler works for: set when a command's environment registers
  // it, and handed on by a kind to its duplicates; null for a handler of no command.
  const CFrameCmdContext* cmdContext = nullptr;
  const CFrameCmdContext* CmdContext() const { return cmdContext; }
  // The element this one is made from (null when none): named to the change
  // handler when the creation is noted.
  API_Guid createdFrom{};

 protected:
  // Whether a save may go on.
  virtual bool PrepareSave(bool doSave, bool checkDelete) = 0;
  // After every saving call, with its answer.
  virtual void AfterSave(int result) = 0;
  // kSaveDeleted when the element turned out to be deleted.
  virtual int UpdateBeforeSave() = 0;
  virtual void PostOpen() {}

 private:
  void Open(const HostElementRecord* element, const HostElementMemo* params, bool view,
            kl::CParamHandler* lender = nullptr, const kl::CParamHandler* copyOf = nullptr);
  // Saves an element that has no GUID yet; false when the save answered kSaveDeleted.
  bool SaveIfNew();
  bool Changed();
  void CheckLayerX();
  void CreateX();
  void WriteOwnDataX(int result);
  void BringToFrontX();

  CFrameObjData obj_;
  std::unique_ptr<CFrameElemOwnData> own_;
  int deleteState_ = kDeleteNone;
  std::set<std::string> refusalsLogged_;
};

// Marks a field of the handler's element record as changed (every byte of it in
// the change mask).
template <class T>
void MarkElemField(CFrameElemBase& h, const T& recordField) {
  const auto offset = reinterpret_cast<const unsigned char*>(&recordField) - h.Elem().bytes;
  std::memset(h.Mask().bytes + offset, 0xFF, sizeof(T));
}

// Sets a field of the handler's element record and marks it, when it changes.
template <class T>
void TakeElemField(CFrameElemBase& h, T& recordField, const T& value) {
  if (std::memcmp(&recordField, &value, sizeof(T)) == 0) return;
  recordField = value;
  MarkElemField(h, recordField);
}
