// CFrameContainerBase: the handlers opened during one command, one per host
// element. CFramePlankList: an ordered list of plank handlers of that container,
// each plank at most once, filled from the host selection, element lists or a
// script's table, resolving projection copies to their masters when asked.
//
// Invariants:
//   - a GUID is registered at most once in a container (a second handler for a
//     created GUID throws std::out_of_range); handlers without a GUID wait in the
//     registration order until their creation enters them;
//   - a registered handler has its `registered` byte set; the container owns it;
//   - a kind mask that excludes a registered handler's kind answers null and never
//     opens a second handler for the element;
//   - a plank list holds each plank at most once; it owns nothing but its maps;
//   - plank references ("@" and a number) are opaque handles handed out by one
//     container: they resolve to a handler only while it is registered there.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Plank/ElemBase.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"

class CFrameCmdContext;
class IFramePlankHandler;
class IFrameType;
struct lua_State;

// Masks of the handler kinds a lookup accepts.
constexpr UInt32 kElemKindsOwn = kElemKindPlank | kElemKindLog | kElemKindBoard;
constexpr UInt32 kElemKindsAll = kElemKindsOwn | kElemKindHost;

// The plank kinds' factories in the order they are asked (timber plank, log, log
// column, board); the first whose library part is an object's decides its kind.
std::vector<std::unique_ptr<IFrameType>>& FrameTypes();

// A new handler for a host element, or null: host elements read as planks (mask
// bit 8) first, then library-part objects through the kind factories; a kind the
// mask excludes answers null. Null means "no handler of these kinds": a host read
// that the decision or the open needs and that fails throws kl::CAcadException
// (the host's error, the element's GUID) instead. A kind's handler works for the
// command of the context (null: for none) from the start of its opening.
std::unique_ptr<CFrameElemBase> CreateElemHandler(const HostElementRecord& element, UInt32 mask,
                                                  const CFrameCmdContext* context = nullptr);
// The same for plank handlers (own kinds only, or with host elements), unregistered.
std::unique_ptr<IFramePlankHandler> CreatePlankHandler(const HostElementRecord& element, bool ownKindsOnly,
                                                       const CFrameCmdContext* context = nullptr);

class CFrameContainerBase {
 public:
  CFrameContainerBase() = default;
  ~CFrameContainerBase() { Clear(); }
  CFrameContainerBase(const CFrameContainerBase&) = delete;
  CFrameContainerBase& operator=(const CFrameContainerBase&) = delete;

  CFrameElemBase* Find(const API_Guid& guid) const;
  // Whether the pointer is one of the registered handlers.
  bool Contains(const CFrameElemBase* handler) const;
  // Registers the handler unless its GUID is registered already: then answers false
  // and the caller keeps it.
  bool TryAdd(std::unique_ptr<CFrameElemBase>& handler);
  // Registers a handler the caller gives up; a registered GUID throws
  // kl::CAcadException (the handler is destroyed).
  CFrameElemBase& Add(std::unique_ptr<CFrameElemBase> handler);
  // Right after the host created the handler's element: enters its new GUID.
  // Another handler registered under it throws std::out_of_range
  // "CFrameContainerBase::OnPlankCreatedAc"; an unregistered handler is ignored.
  void OnPlankCreatedAc(CFrameElemBase& handler);

  // The registered handler of the record's GUID when its kind is in the mask (null
  // when not), else a new handler registered for it (null when no kind takes it;
  // a failed host read throws, as CreateElemHandler).
  CFrameElemBase* GetElem(const HostElementRecord& element, UInt32 mask);
  // The same from a GUID; `isNew` tells whether the handler was opened now. An
  // unknown GUID (APIERR_BADID) answers null, a deleted element still opens, and
  // any other read error throws kl::CAcadException with the code and the GUID.
  CFrameElemBase* GetElemByGuid(const API_Guid& guid, UInt32 mask, bool* isNew = nullptr);
  // As GetElem / GetElemByGuid with the own kinds (7) or all kinds (15), as planks.
  IFramePlankHandler* GetPlank(const HostElementRecord& element, bool ownKindsOnly);
  IFramePlankHandler* GetPlankByGuid(const API_Guid& guid, bool ownKindsOnly);
  // The registered handler of the GUID when its kind is in the mask (null when
  // not), else one opened on the floor plan as GetElemByGuid and registered.
  CFrameElemBase* FindOrOpenElem(const API_Guid& guid, UInt32 mask);
  // The same for planks: a registered plank unless ownKindsOnly excludes its kind;
  // else opened with the own kinds (7) or all kinds (15).
  IFramePlankHandler* FindOrOpenPlank(const API_Guid& guid, bool ownKindsOnly);
  // A new empty timber plank, registered (NewPlankOwned: the caller's); null while
  // no timber plank kind is known.
  IFramePlankHandler* NewPlank();
  std::unique_ptr<IFramePlankHandler> NewPlankOwned();

  // Unregisters and destroys the handler.
  void Delete(CFrameElemBase* handler);
  // Delete state requested (or, with queue, queued) for each registered handler of the list.
  void MarkDeleted(const kl::CElemListHolder& list, bool queue);
  // Saves every handler in registration order (handlers registered meanwhile too);
  // answers how many saved. A handler whose element is to be deleted goes to the
  // outermost environment's delete list. A failed save ends the loop and throws.
  int SaveAll();
  void Clear();

  std::size_t Count() const { return order_.size(); }

  // The command whose environment holds the container; null for a container of the
  // caller's own. Handlers it registers work for that command (CFrameElemBase::cmdContext).
  const CFrameCmdContext* Context() const { return context_; }
  void SetContext(const CFrameCmdContext* context) { context_ = context; }
  CFrameElemBase* At(std::size_t i) const { return order_[i]; }

  // "@" and the handle of a registered handler (the same handle each time).
  std::string PlankRef(CFrameElemBase& handler);
  // The handler of a reference this container handed out, while it is registered.
  CFrameElemBase* FindByRef(const std::string& ref) const;

 private:
  void Register(std::unique_ptr<CFrameElemBase> handler);

  std::vector<std::unique_ptr<CFrameElemBase>> owned_;
  std::vector<CFrameElemBase*> order_;
  // Membership by pointer, for lookups only (never walked: its order is the heap's).
  std::unordered_set<const CFrameElemBase*> members_;
  std::map<API_Guid, CFrameElemBase*, kl::GuidLess> byGuid_;
  // The reference registry: handles resolve by hash lookup only (never walked).
  std::unordered_map<const CFrameElemBase*, UInt64> refOf_;
  std::unordered_map<UInt64, CFrameElemBase*> byRef_;  // handles unique in the process
  const CFrameCmdContext* context_ = nullptr;
};

// Flags of CFramePlankList::AddElem.
constexpr UInt32 kListOwnKindsOnly = 0x4;
constexpr UInt32 kListAcceptCopies = 0x1000;  // also the entry flag of an accepted copy
constexpr UInt32 kListResolveCopies = 0x2000;
constexpr UInt32 kListAnyKind = 0x4000;  // the high 16 bits are then the kind mask

class CFramePlankList {
 public:
  struct Entry {
    IFramePlankHandler* plank = nullptr;
    UInt32 flags = 0;
  };
  using Filter = bool (*)(const HostElementRecord& element, void* data);

  CFramePlankList() = default;
  // A list whose planks are looked up in the given container (see Container()).
  explicit CFramePlankList(CFrameContainerBase& container) : container_(&container) {}

  // The container the list looks its planks up in and where the pieces an
  // operation splits off them are registered: the one the list was made with, else
  // the outermost open environment's (throws as GetOpEnvX when none is open).
  CFrameContainerBase& Container() const;

  void Clear();
  // False when the plank's GUID is listed already.
  bool Add(IFramePlankHandler& plank, UInt32 flags);
  // The plank of the record (a projection copy resolved or accepted as the flags
  // say) appended; null when the element is no plank of the kinds asked, a copy
  // is not accepted, its master is gone, or the plank is listed already. A host
  // read that fails throws kl::CAcadException (never a quiet null). With a copy
  // resolved, `element` becomes the master's record.
  IFramePlankHandler* AddElem(HostElementRecord& element, UInt32 flags);
  // Every element of the list that the filter accepts, on the floor plan; one gone
  // meanwhile (APIERR_BADID, APIERR_DELETED) is passed over, any other failed read
  // throws kl::CAcadException with the element's GUID.
  void AddFromList(const kl::CElemListHolder& list, bool clearFirst, Filter filter, void* filterData, UInt32 flags);
  // The host selection of the element type (0: any; section elements as what they
  // show). A selection the host fails to read throws kl::CAcadException with the
  // host's code ("the selection cannot be read"); nothing selected adds nothing.
  void AddSelection(Int32 type, UInt32 flags);
  // All library-part objects passing the host filter bits.
  void AddSelectedObjects(UInt32 filterBits, UInt32 flags);
  // Every text value of the script's table at the stack index, as a plank
  // reference (FindPlankByRef): the sequence 1..n in order, then the other keys in a
  // fixed order (numbers ascending, texts, other keys by value), never Lua's
  // traversal order; references that name no plank are passed over. Not a table:
  // the script error "AddLuaTable: expected table".
  void AddLuaTable(lua_State* L, int index, UInt32 flags);
  // Listed planks a save would change, create or delete (a new one to be deleted
  // not counted); none and flag bit 1: "Operation did not affect any element.".
  int CountSaves(UInt32 flags);
  // Every listed plank's GUID into the set; answers the number of entries.
  std::size_t CollectGuids(kl::GuidSet& guids) const;

  std::size_t Count() const { return entries_.size(); }
  const Entry& operator[](std::size_t i) const { return entries_[i]; }
  const std::vector<Entry>& Entries() const { return entries_; }
  void SetFlags(std::size_t i, UInt32 flags) { entries_[i].flags = flags; }
  // Master GUID → the projection copies resolved to it.
  const std::map<API_Guid, kl::GuidSet, kl::GuidLess>& Copies() const { return copies_; }

 private:
  std::vector<Entry> entries_;
  std::map<API_Guid, std::size_t, kl::GuidLess> index_;
  std::map<API_Guid, kl::GuidSet, kl::GuidLess> copies_;
  CFrameContainerBase* container_ = nullptr;
};
