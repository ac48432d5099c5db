/*
 * Turns host element records into handlers, keeps them open in a container that owns them, and
 * gathers planks into lists. A lookup tries the open handlers first; otherwise the element is read
 * from the host, a handler is made by the first kind that matches, and the container registers it.
 * SaveAll later writes the registered handlers back in registration order. Lists hold plain
 * pointers into a container, so a list must not be used once its handlers have been deleted or the
 * container cleared.
 */
#include "Plank/PlankContainer.hpp"

#include <atomic>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Program.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankKinds.hpp"
#include "Plank/PlankRefs.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/LibParts.hpp"
#include "KlLua/LuaHandler.hpp"

namespace {

constexpr const char* kRefPrefix = "@";
constexpr Int32 kStrNothingAffected = 36;  // "Operation did not affect any element."

// Views whose elements are not the floor plan's: section, detail, elevation and
// interior elevation (database types 2, 4, 10 and 11, one bit each).
constexpr UInt32 kNotFloorPlanViews = 3092;
// The range test comes first because a shift by a negative or too large count is undefined. Type 4
// gives 3092 >> 4 = 193, which is odd, so true; type 5 gives 96, which is even, so false.
bool IsNotFloorPlanView(Int32 type) { return type >= 0 && type <= 11 && ((kNotFloorPlanViews >> type) & 1) != 0; }


struct SFrameTypesEntry {
  std::vector<std::unique_ptr<IFrameType>> types;
};
}  // namespace

std::vector<std::unique_ptr<IFrameType>>& FrameTypes() {
  std::vector<std::unique_ptr<IFrameType>>& types = Program().Get<SFrameTypesEntry>().types;
  // The list is filled on the first call. Its order matters: CreateElemHandler and NewPlankOwned
  // both take the first entry that fits.
  if (types.empty()) AddBuiltInPlankTypes(types);
  return types;
}

std::unique_ptr<CFrameElemBase> CreateElemHandler(const HostElementRecord& element, UInt32 mask,
                                                  const CFrameCmdContext* context) {
  // Host kinds are asked first, and a null answer falls through to the library part kinds below,
  // which need an Object element.
  if ((mask & kElemKindHost) != 0)
    if (std::unique_ptr<IFramePlankHandler> host = CreateHostElemHandler(element)) return host;
  if (element.header.typeID != HostElemType::Object) return nullptr;
  for (const std::unique_ptr<IFrameType>& type : FrameTypes()) {
    const std::pair<API_Guid, UInt32> kind = type->GetLibPartGuid();
    if (!kl::IsLibPartIndexOfGuid(kl::GetLibPartGuidMap(), element.object.libInd, GS::Guid(kind.first))) continue;
    // The library part has settled the kind, so a mask that excludes it ends the search instead of
    // trying later types.
    if ((kind.second & mask) == 0) return nullptr;
    return type->CreateHandler(&element, context);
  }
  return nullptr;
}

std::unique_ptr<IFramePlankHandler> CreatePlankHandler(const HostElementRecord& element, bool ownKindsOnly,
                                                       const CFrameCmdContext* context) {
  std::unique_ptr<CFrameElemBase> handler =
      CreateElemHandler(element, ownKindsOnly ? kElemKindsOwn : kElemKindsAll, context);
  // ToPlank is the check that makes the downcast below valid. A handler that is no plank is
  // destroyed on this return.
  if (handler == nullptr || handler->ToPlank() == nullptr) return nullptr;
  return std::unique_ptr<IFramePlankHandler>(static_cast<IFramePlankHandler*>(handler.release()));
}

// --- container ----------------------------------------------------------------------

CFrameElemBase* CFrameContainerBase::Find(const API_Guid& guid) const {
  const auto it = byGuid_.find(guid);
  return it != byGuid_.end() ? it->second : nullptr;
}

bool CFrameContainerBase::Contains(const CFrameElemBase* handler) const { return members_.count(handler) != 0; }

// Takes ownership without testing for a duplicate GUID; TryAdd makes that test before calling. A
// handler without a GUID yet is left out of the GUID index until OnPlankCreatedAc enters it.
void CFrameContainerBase::Register(std::unique_ptr<CFrameElemBase> handler) {
  CFrameElemBase& h = *handler;
  owned_.push_back(std::move(handler));
  order_.push_back(&h);
  members_.insert(&h);
  if (!IsNullGuid(h.Guid())) byGuid_[h.Guid()] = &h;
  h.registered = true;
  if (context_ != nullptr) h.cmdContext = context_;
}

// On refusal the caller's pointer still holds the handler; on success it has been moved from.
// Handlers with a null GUID do not count as duplicates of each other.
bool CFrameContainerBase::TryAdd(std::unique_ptr<CFrameElemBase>& handler) {
  if (handler == nullptr || (!IsNullGuid(handler->Guid()) && byGuid_.count(handler->Guid()) != 0)) return false;
  Register(std::move(handler));
  return true;
}

CFrameElemBase& CFrameContainerBase::Add(std::unique_ptr<CFrameElemBase> handler) {
  CFrameElemBase* h = handler.get();
  if (!TryAdd(handler))
    kl::ThrowAcadExceptionGuid(kFrameError, h->Guid(), "CFrameContainerBase::Add: element already open");
  return *h;
}

// Indexes a registered handler under the GUID it has now, so that Find can reach an element
// created after its handler. Handlers outside this container are ignored, and a GUID already held
// by another handler throws.
void CFrameContainerBase::OnPlankCreatedAc(CFrameElemBase& handler) {
  if (!handler.registered || !Contains(&handler)) return;
  const auto it = byGuid_.find(handler.Guid());
  if (it != byGuid_.end() && it->second != &handler) throw std::out_of_range("CFrameContainerBase::OnPlankCreatedAc");
  byGuid_[handler.Guid()] = &handler;
}

CFrameElemBase* CFrameContainerBase::GetElem(const HostElementRecord& element, UInt32 mask) {
  // An open handler of a kind outside the mask answers null; no second handler is made for the
  // same element.
  if (CFrameElemBase* h = Find(element.header.guid)) return (h->kindMask & mask) != 0 ? h : nullptr;
  std::unique_ptr<CFrameElemBase> made = CreateElemHandler(element, mask, context_);
  if (made == nullptr) return nullptr;
  // The raw pointer is taken before TryAdd, which empties the unique pointer when it succeeds.
  CFrameElemBase* h = made.get();
  return TryAdd(made) ? h : nullptr;
}

CFrameElemBase* CFrameContainerBase::GetElemByGuid(const API_Guid& guid, UInt32 mask, bool* isNew) {
  if (isNew != nullptr) *isNew = false;
  if (CFrameElemBase* h = Find(guid)) return (h->kindMask & mask) != 0 ? h : nullptr;
  // Set as soon as no open handler was found, so it can be true even when the result is null.
  if (isNew != nullptr) *isNew = true;
  HostElementRecord rec{};
  const GSErrCode err = kl::GetElemByGuid(0, guid, rec);
  // No such element answers null; a read that failed is no answer about the
  // element, and taking it for absence would quietly drop what hangs on it.
  if (err == APIERR_BADID) return nullptr;
  // A deleted element is not an error here: the record goes on to GetElem like that of a living
  // one.
  if (err != NoError && err != APIERR_DELETED)
    kl::ThrowAcadExceptionGuid(err, guid, "CFrameContainerBase::GetElemByGuid");
  return GetElem(rec, mask);
}

IFramePlankHandler* CFrameContainerBase::GetPlank(const HostElementRecord& element, bool ownKindsOnly) {
  CFrameElemBase* h = GetElem(element, ownKindsOnly ? kElemKindsOwn : kElemKindsAll);
  // An element that is no plank answers null, yet its handler stays registered and takes part in
  // SaveAll.
  return h != nullptr ? h->ToPlank() : nullptr;
}

IFramePlankHandler* CFrameContainerBase::GetPlankByGuid(const API_Guid& guid, bool ownKindsOnly) {
  CFrameElemBase* h = GetElemByGuid(guid, ownKindsOnly ? kElemKindsOwn : kElemKindsAll);
  return h != nullptr ? h->ToPlank() : nullptr;
}

CFrameElemBase* CFrameContainerBase::FindOrOpenElem(const API_Guid& guid, UInt32 mask) {
  // Looking among the open handlers first avoids switching the database when nothing has to be
  // read. The keeper below lives until the element has been opened.
  if (CFrameElemBase* h = Find(guid)) return (h->kindMask & mask) != 0 ? h : nullptr;
  kl::CAcadDatabaseKeeper floorPlan(true);
  return GetElemByGuid(guid, mask);
}

IFramePlankHandler* CFrameContainerBase::FindOrOpenPlank(const API_Guid& guid, bool ownKindsOnly) {
  if (CFrameElemBase* h = Find(guid)) {
    if (ownKindsOnly && (h->kindMask & kElemKindsOwn) == 0) return nullptr;
    return h->ToPlank();
  }
  kl::CAcadDatabaseKeeper floorPlan(true);
  return GetPlankByGuid(guid, ownKindsOnly);
}

// The caller owns the new plank, which belongs to no container and has no element behind it yet.
std::unique_ptr<IFramePlankHandler> CFrameContainerBase::NewPlankOwned() {
  for (const std::unique_ptr<IFrameType>& type : FrameTypes())
    if ((type->GetLibPartGuid().second & kElemKindPlank) != 0) return type->CreateHandler(nullptr, nullptr);
  return nullptr;
}

// The container owns the plank; the returned pointer is valid until Delete or Clear.
IFramePlankHandler* CFrameContainerBase::NewPlank() {
  std::unique_ptr<IFramePlankHandler> plank = NewPlankOwned();
  if (plank == nullptr) return nullptr;
  IFramePlankHandler* p = plank.get();
  Register(std::move(plank));
  return p;
}

void CFrameContainerBase::Delete(CFrameElemBase* handler) {
  for (std::size_t i = order_.size(); i-- > 0;) {
    if (order_[i] != handler) continue;
    order_.erase(order_.begin() + std::ptrdiff_t(i));
    members_.erase(handler);
    const auto it = byGuid_.find(handler->Guid());
    // The index entry goes only if it points to this handler; the GUID may be indexed for another
    // one.
    if (it != byGuid_.end() && it->second == handler) byGuid_.erase(it);
    const auto ref = refOf_.find(handler);
    if (ref != refOf_.end()) {
      // Both reference maps are cleaned, so that a reference kept by a script finds nothing
      // instead of a destroyed handler.
      byRef_.erase(ref->second);
      refOf_.erase(ref);
    }
    // Destroying the handler comes last, because the steps above still read its GUID.
    for (auto o = owned_.begin(); o != owned_.end(); ++o)
      if (o->get() == handler) {
        owned_.erase(o);
        break;
      }
    return;
  }
}

// Marks handlers that are already open; listed elements without one are passed over, not opened.
void CFrameContainerBase::MarkDeleted(const kl::CElemListHolder& list, bool queue) {
  for (std::size_t i = 0; i < list.Count(); ++i)
    if (CFrameElemBase* h = Find(list.GetItem(i)->guid)) h->MarkDeleted(queue);
}

int CFrameContainerBase::SaveAll() {
  CFrameOpEnv& outer = GetOpEnvX();
  outer.SwitchToFloorPlan();
  outer.SuspendGroups();
  // By index: a save may open further handlers, which are saved in their turn.
  // After a failed save the others are still asked, so that every save skipped
  // after a refusal is counted in the environment's report; nothing further is
  // written for a command that failed, and the first failure is thrown at the end.
  std::exception_ptr first;
  int saved = 0;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    CFrameElemBase& h = *order_[i];
    int r = kSaveNothing;
    try {
      r = h.SaveElem(true, true);
    } catch (...) {
      if (!first) first = std::current_exception();
      continue;
    }
    // The highest result of all saves is kept, so a later save with nothing to write does not hide
    // an earlier one. The count below therefore includes handlers written by a previous SaveAll.
    if (r > h.saveResult) h.saveResult = r;
    const bool hasGuid = !IsNullGuid(h.Guid());
    // A handler deleted before it ever had a GUID left nothing in the host and is not counted.
    if (h.saveResult != kSaveNothing && (h.saveResult != kSaveDeleted || hasGuid)) ++saved;
    // Tests this save's own result, and the delete state keeps an element already queued from
    // being passed to DeleteElem again.
    if (r == kSaveDeleted && hasGuid && h.DeleteState() < kDeleteQueued) {
      outer.DeleteElem(h.Guid());
      h.MarkDeleted(true);
    }
  }
  if (first) std::rethrow_exception(first);
  return saved;
}

// The lookup tables are emptied before the owner list, so no index points to a handler while it is
// being destroyed.
void CFrameContainerBase::Clear() {
  byRef_.clear();
  refOf_.clear();
  byGuid_.clear();
  members_.clear();
  order_.clear();
  owned_.clear();
}

namespace {

// Handles come from one sequence for the whole process, never per environment: a
// reference a script kept from an earlier command (an option's host outlives its
// commands) then names no handler of a later environment, instead of whichever
// handler got the same number there.
UInt64 NextRefHandle() {
  // Counting starts at 1, so 0 is not given out at the start; the atomic increment keeps two
  // threads from drawing the same number.
  static std::atomic<UInt64> next{1};
  return next++;
}

}  // namespace

// The handle is drawn on the first request and reused afterwards, so a handler keeps one reference
// while registered, such as "@17".
std::string CFrameContainerBase::PlankRef(CFrameElemBase& handler) {
  auto it = refOf_.find(&handler);
  if (it == refOf_.end()) {
    const UInt64 handle = NextRefHandle();
    it = refOf_.emplace(&handler, handle).first;
    byRef_[handle] = &handler;
  }
  return kRefPrefix + std::to_string(it->second);
}

CFrameElemBase* CFrameContainerBase::FindByRef(const std::string& ref) const {
  if (ref.size() < 2 || ref.compare(0, 1, kRefPrefix) != 0) return nullptr;
  UInt64 handle = 0;
  for (std::size_t i = 1; i < ref.size(); ++i) {
    // Tested before multiplying: up to this bound, handle * 10 + 9 still fits in 64 bits. "@17"
    // goes 0, 1, 17; "@1x" is refused at the x.
    if (ref[i] < '0' || ref[i] > '9' || handle > (UINT64_MAX - 9) / 10) return nullptr;
    handle = handle * 10 + UInt64(ref[i] - '0');
  }
  const auto it = byRef_.find(handle);
  return it != byRef_.end() ? it->second : nullptr;
}

// --- plank list ---------------------------------------------------------------------

void CFramePlankList::Clear() {
  entries_.clear();
  index_.clear();
}

// Planks with a GUID are compared by GUID, those without one by address. A repeated plank is
// refused, and the first entry keeps its place and flags.
bool CFramePlankList::Add(IFramePlankHandler& plank, UInt32 flags) {
  const API_Guid& guid = plank.Guid();
  if (!IsNullGuid(guid)) {
    if (index_.count(guid) != 0) return false;
    index_[guid] = entries_.size();
  } else {
    for (const Entry& e : entries_)
      if (e.plank == &plank) return false;
  }
  entries_.push_back({&plank, flags});
  return true;
}

CFrameContainerBase& CFramePlankList::Container() const {
  return container_ != nullptr ? *container_ : GetOpEnvX().GetContainer();
}

// Returns the plank added, or null if it cannot be opened, is an unwanted projection copy or is
// already listed. The element record is overwritten with the master's when a copy is resolved.
IFramePlankHandler* CFramePlankList::AddElem(HostElementRecord& element, UInt32 flags) {
  CFrameContainerBase& container = Container();
  IFramePlankHandler* plank = nullptr;
  if ((flags & kListAnyKind) != 0) {
    // With kListAnyKind the upper 16 bits of the flags carry the kind mask; they are stripped
    // below, so the entry stores the lower half.
    CFrameElemBase* h = container.FindOrOpenElem(element.header.guid, flags >> 16);
    plank = h != nullptr ? h->ToPlank() : nullptr;
    flags &= 0xFFFF;
  } else {
    plank = container.FindOrOpenPlank(element.header.guid, (flags & kListOwnKindsOnly) != 0);
  }
  if (plank == nullptr) return nullptr;
  double projOnly = 0;
  API_Guid copy{};
  bool resolved = false;
  if (plank->GetProp(kPropProjOnly, projOnly) && projOnly != 0) {
    if ((flags & kListResolveCopies) != 0) {
      for (const auto& entry : plank->GetRelations().Relations()) {
        // The first master relation decides. A copy without one is listed as itself.
        if (entry.second.type != kRelMaster) continue;
        IFramePlankHandler* master = container.FindOrOpenPlank(entry.second.guid, false);
        if (master == nullptr) return nullptr;
        element = master->Elem();
        copy = plank->Guid();
        plank = master;
        resolved = true;
        break;
      }
    } else if ((flags & kListAcceptCopies) != 0) {
      flags |= kListAcceptCopies;
    } else {
      return nullptr;
    }
  }
  // Noted before Add, so that two copies of one master are both remembered although the second
  // call adds nothing and returns null.
  if (resolved) copies_[plank->Guid()].insert(copy);
  return Add(*plank, flags) ? plank : nullptr;
}

void CFramePlankList::AddFromList(const kl::CElemListHolder& list, bool clearFirst, Filter filter, void* filterData,
                                  UInt32 flags) {
  if (clearFirst) Clear();
  HostDatabaseInfo now{};
  const bool switchView =
      HostDatabase(HostSel("GDAT"), &now, nullptr, nullptr) == NoError && IsNotFloorPlanView(now.typeID);
  // The keeper spans the whole loop, so the reads and openings below run under one switch. If the
  // view cannot be queried, no switch is asked for.
  kl::CAcadDatabaseKeeper keeper(switchView);
  CFrameOpEnv* env = CFrameOpEnv::Newest();
  for (std::size_t i = 0; i < list.Count(); ++i) {
    HostElementRecord rec{};
    // An element gone since the list was made is passed over; a read that failed
    // is no answer about the element and fails the fill.
    const GSErrCode err = list.GetElem(i, rec);
    if (err == APIERR_BADID || err == APIERR_DELETED) continue;
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, list.GetItem(i)->guid, "CFramePlankList::AddFromList");
    // Filtering on the bare record spares opening a handler for an element that is not wanted.
    if (filter != nullptr && !filter(rec, filterData)) continue;
    AddElem(rec, flags);
    // The section element is noted under the list's own GUID, not that of a master AddElem may
    // have put into rec, and even when AddElem added nothing.
    const kl::CElemListHolder::CElem* item = list.GetItem(i);
    if (item->viaSectElem && env != nullptr) env->SetSectionElem(item->guid, item->sectElem);
  }
}

void CFramePlankList::AddSelection(Int32 type, UInt32 flags) {
  kl::CElemListHolder selection;
  // Must be set before the fill, which reads the selection.
  selection.sectionToParent = true;
  // A selection the host cannot read is no empty selection: a command would report
  // success having done nothing.
  const GSErrCode err = selection.FillFromSelection(type, false, false, false, true);
  // An empty selection is no error: the list is then simply emptied by AddFromList.
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "the selection cannot be read");
  AddFromList(selection, true, nullptr, nullptr, flags);
}

void CFramePlankList::AddSelectedObjects(UInt32 filterBits, UInt32 flags) {
  kl::CElemListHolder objects;
  objects.Fill(HostElemType::Object, filterBits, true);
  AddFromList(objects, true, nullptr, nullptr, flags);
}

void CFramePlankList::AddLuaTable(lua_State* L, int index, UInt32 flags) {
  if (!lua_istable(L, index)) RaiseLuaError(L, "AddLuaTable: expected table");
  // A relative index would shift with the pushes below, so it is made absolute: with 3 values on
  // the stack, -1 becomes 3. Pseudo-indices stay as they are.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  // The sequence 1..n first, in order; every other key after it in a fixed order
  // (numbers ascending, then texts, then keys of other types by their value), so
  // the list never depends on Lua's traversal order.
  struct Other {
    int keyClass;
    double number;
    std::string key;
    std::string value;
  };
  std::vector<std::string> values;
  std::vector<Other> others;
  int n = 0;
  // Ends at the first nil, leaving n as the length of the unbroken sequence. Values that are no
  // strings count towards n but are not taken.
  for (;; ++n) {
    lua_rawgeti(L, index, n + 1);
    const bool present = !lua_isnil(L, -1);
    if (present && lua_type(L, -1) == LUA_TSTRING) {
      std::size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      values.emplace_back(text, length);
    }
    lua_pop(L, 1);
    if (!present) break;
  }
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    // Neither key nor value is converted in place: that would mislead the traversal.
    const int keyType = lua_type(L, -2);
    const double number = keyType == LUA_TNUMBER ? lua_tonumber(L, -2) : 0;
    // Keys the first loop covered are skipped here. With entries at 1, 2 and 4, n is 2, so key 4
    // is collected as one of the others, as 1.5 would be.
    const bool inSequence = keyType == LUA_TNUMBER && number >= 1 && number <= n && number == std::floor(number);
    if (!inSequence && lua_type(L, -1) == LUA_TSTRING) {
      Other o;
      o.keyClass = keyType == LUA_TNUMBER ? 0 : keyType == LUA_TSTRING ? 1 : 2;
      o.number = number;
      if (keyType == LUA_TSTRING) {
        std::size_t length = 0;
        const char* key = lua_tolstring(L, -2, &length);  // a string key is not changed by this
        o.key.assign(key, length);
      }
      std::size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      o.value.assign(text, length);
      others.push_back(std::move(o));
    }
    // Pops the value and leaves the key, which lua_next needs to continue.
    lua_pop(L, 1);
  }
  std::sort(others.begin(), others.end(), [](const Other& a, const Other& b) {
    if (a.keyClass != b.keyClass) return a.keyClass < b.keyClass;
    if (a.number != b.number) return a.number < b.number;
    if (a.key != b.key) return a.key < b.key;
    // Keys such as booleans have equal number and key fields, so their values decide the order.
    return a.value < b.value;
  });
  for (Other& o : others) values.push_back(std::move(o.value));
  // Texts that name no plank are passed over, and a plank named twice keeps its first position.
  for (const std::string& ref : values)
    if (IFramePlankHandler* plank = FindPlankByRef(ref)) Add(*plank, flags);
}

int CFramePlankList::CountSaves(UInt32 flags) {
  int count = 0;
  for (const Entry& e : entries_) {
    int r = e.plank->SaveElem(false, false);
    // The stored result counts too, so a plank already saved is included even if it has nothing
    // left to write.
    if (e.plank->saveResult > r) r = e.plank->saveResult;
    if (r == kSaveNothing || (r == kSaveDeleted && IsNullGuid(e.plank->Guid()))) continue;
    ++count;
  }
  // Bit 0 of the flags asks for the message when no plank counted.
  if (count == 0 && (flags & 1) != 0) Settings().AlertResF(kStrNothingAffected);
  return count;
}

std::size_t CFramePlankList::CollectGuids(kl::GuidSet& guids) const {
  for (const Entry& e : entries_) guids.insert(e.plank->Guid());
  // Returns the number of entries, not of distinct GUIDs: three planks, two of them still without
  // a GUID, give 3 but put two GUIDs into an empty set.
  return entries_.size();
}
