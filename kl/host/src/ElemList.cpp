// kl::CElemListHolder: adding, filling, reading and clearing.
#include "KlHost/ElemList.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemKinds.hpp"
#include "KlHost/ElemVisit.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/ParamHandler.hpp"

namespace kl {
namespace {

// The host's answers for an element that is not there (never was, or deleted):
// such an element is skipped. Any other failed read is an error, never a skip.
bool Absent(GSErrCode err) { return err == APIERR_BADID || err == APIERR_DELETED; }

// A read whose record the caller may look at whatever the answer: zeroed first, so
// that a failed read leaves zeros and what the host wrote.
GSErrCode ReadElem(Int32 type, const API_Guid& guid, HostElementRecord& rec) {
  std::memset(&rec, 0, sizeof rec);
  rec.header.typeID = type;
  rec.header.guid = guid;
  return ACAPI_Element_Get(&rec, 0);
}

// A read whose record is used only when it succeeds: the host then writes all of
// the record (the bytes an element uses, zeros after them), so only the header the
// host reads is set up, not all 4,856 bytes zeroed first.
GSErrCode ReadForAdd(Int32 type, const API_Guid& guid, HostElementRecord& rec) {
  // ReadEachOfType hands the same record in again and again, so the whole header is reset here.
  // Otherwise header fields of the element read before would go to the host with the new guid.
  rec.header = HostElementHeader{};
  rec.header.typeID = type;
  rec.header.guid = guid;
  return ACAPI_Element_Get(&rec, 0);
}

// Objects, windows and doors give their part index. Lamps, zones and skylights have a part too,
// but their rows in the kinds table lack kPartListed, so they give 0 like a line does.
Int32 LibIndOf(const HostElementRecord& rec) { return LibPartIndexOf(rec, kPartListed); }

// Every element of the type (0: types 1..kLastListedType) passing filterFlags in
// the current database, read into rec and handed to take in the host's list order;
// the first failed list, read or take stops the walk with its error.
template <class Take>
GSErrCode ReadEachOfType(Int32 type, UInt32 filterFlags, Take take) {
  HostElementRecord rec;  // each element's, read in turn
  for (Int32 t = 1; t <= kLastListedType; ++t) {
    // A type above kLastListedType matches no pass: the walk reads nothing and still answers
    // NoError.
    if (type != 0 && type != t) continue;
    CAcadFilterElemList list(false);
    list.Fill(t, filterFlags, 0);
    if (list.Error() != NoError) return list.Error();
    for (const API_Guid& g : list.Guids()) {
      GSErrCode err = ReadForAdd(0, g, rec);
      if (err == NoError) err = take(rec);
      if (err != NoError) return err;
    }
  }
  return NoError;
}

}  // namespace

GSErrCode VisitElems(Int32 type, UInt32 filterFlags, const std::function<void(const HostElementRecord&)>& visit) {
  CAcadDatabaseKeeper keeper(true);
  if (keeper.Error() != NoError) return keeper.Error();
  // The visitor has no answer to give, so it cannot stop the walk; only a failed list or read
  // does.
  const GSErrCode err = ReadEachOfType(type, filterFlags, [&visit](const HostElementRecord& rec) {
    visit(rec);
    return NoError;
  });
  // Released by hand rather than left to the destructor, so that a failure to go back to the
  // former database can be reported. An error of the walk itself goes first.
  const GSErrCode restored = keeper.Release();
  return err != NoError ? err : restored;
}

// Brought down to -1, 0 or 1. This is the order the entries must stand in for the sorted search of
// FindElem.
int CElemListHolder::CElem::Compare(const CElem& other) const {
  const int c = GS::Guid(guid).Compare(GS::Guid(other.guid));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

CElemListHolder::CElemListHolder(bool noDuplicates) {
  // The index doubles as the flag: a null index_ means duplicates are allowed, and AddRecord,
  // FindElem and Clear test it before use.
  if (noDuplicates) index_ = std::make_unique<std::map<API_Guid, CElem*, GuidLess>>();
}

CElemListHolder::~CElemListHolder() {
  // Has to come before Clear, while the entries are still there.
  if (deleteOnDestruction) DeleteElems();
  Clear();
}

// Lets every element in. AddRecord returns whatever error holds when the answer is false, so false
// with NoError leaves an element out silently, and false with an error stops the fill.
bool CElemListHolder::Filter(const HostElementRecord&, GSErrCode& error) {
  error = NoError;
  return true;
}

std::unique_ptr<CElemListHolder::CElem> CElemListHolder::NewElem() { return std::make_unique<CElem>(); }

// AddRecord indexes the entry by the guid set here, so this runs before the entry is listed. An
// APIERR_CANCEL answer drops the entry without counting as a failure.
GSErrCode CElemListHolder::InitElem(CElem& entry, const HostElementRecord& element) {
  entry.type = element.header.typeID;
  entry.guid = element.header.guid;
  // With a copy kept, GetElem answers from it and does not ask the host again, so later changes to
  // the element do not show.
  if (keepCopies) {
    if (!entry.copy) entry.copy = std::make_unique<HostElementRecord>();
    *entry.copy = element;
  }
  return NoError;
}

GSErrCode CElemListHolder::AddElem(const HostElementRecord& element, CElem** added) {
  // Cleared first, so a caller sees null whenever nothing was added, also when the answer is
  // NoError.
  if (added != nullptr) *added = nullptr;
  if (!sectionToParent || element.header.typeID != HostElemType::SectElem) return AddRecord(element, added, nullptr);
  // A section element is listed as the floor-plan element it shows, read (and
  // filtered) on the floor plan; the current database comes back afterwards.
  CAcadDatabaseKeeper keeper(false);
  GSErrCode err = keeper.Error();
  if (err == NoError) err = SetCurrentDatabase(HostDatabaseType::FloorPlan);
  HostElementRecord parent;
  if (err == NoError) err = ReadForAdd(element.sectElem.parentType, element.sectElem.parentGuid, parent);
  // The entry carries the parent's guid and type, and the section element's guid goes into
  // sectElem. In a list without duplicates, two section elements showing one wall therefore give
  // one entry, which names the first of them.
  if (err == NoError) err = AddRecord(parent, added, &element.header.guid);
  const GSErrCode restored = keeper.Release();
  return err != NoError ? err : restored;
}

GSErrCode CElemListHolder::AddRecord(const HostElementRecord& element, CElem** added, const API_Guid* sect) {
  const HostElementRecord* rec = &element;
  // Tested before Filter and NewElem, so a duplicate costs no more than the lookup. It is no
  // error, and added stays null.
  if (index_ && index_->count(rec->header.guid) != 0) return NoError;
  try {
    GSErrCode err = NoError;
    if (!Filter(*rec, err)) return err;
    std::unique_ptr<CElem> entry = NewElem();
    entry->viaSectElem = sect != nullptr;
    if (sect != nullptr) entry->sectElem = *sect;
    if (rec->header.typeID == HostElemType::SectElem) entry->shownElem = rec->sectElem.parentGuid;
    entry->libInd = LibIndOf(*rec);
    err = InitElem(*entry, *rec);
    if (err != NoError) return err == APIERR_CANCEL ? NoError : err;
    entries_.push_back(std::move(entry));
    // The entry lives on the heap under its unique_ptr, so this pointer stays good in the index
    // and with the caller when entries_ grows. It ends with Clear.
    CElem* e = entries_.back().get();
    if (index_) (*index_)[e->guid] = e;
    if (added != nullptr) *added = e;
    return NoError;
  } catch (...) {
    // Whatever is thrown above, by Filter or InitElem as well, comes out as this one code.
    return APIERR_MEMFULL;
  }
}

GSErrCode CElemListHolder::AddElemByGuid(Int32 type, const API_Guid& guid, CElem** added) {
  if (added != nullptr) *added = nullptr;
  HostElementRecord rec;
  const GSErrCode err = ReadForAdd(type, guid, rec);
  // An absent element answers NoError, so a caller who must know whether it was listed looks at
  // added, not at the error.
  if (err != NoError) return Absent(err) ? NoError : err;
  return AddElem(rec, added);
}

GSErrCode CElemListHolder::AddGuidSet(const GuidSet& guids) {
  try {
    entries_.reserve(entries_.size() + guids.size());
  } catch (const std::bad_alloc&) {
    return APIERR_MEMFULL;
  }
  for (const API_Guid& g : guids) {
    const GSErrCode err = AddElemByGuid(0, g);
    // Elements added before the failure stay in the list.
    if (err != NoError) return err;
  }
  return NoError;
}

// Keeps the order of the vector; a guid given twice is listed twice unless the list has an index.
GSErrCode CElemListHolder::AddGuidVector(const std::vector<API_Guid>& guids) {
  for (const API_Guid& g : guids) {
    const GSErrCode err = AddElemByGuid(0, g);
    if (err != NoError) return err;
  }
  return NoError;
}

GSErrCode CElemListHolder::FillTypes(Int32 type, UInt32 filterFlags, bool clearFirst) {
  if (clearFirst) Clear();
  const GSErrCode err =
      ReadEachOfType(type, filterFlags, [this](const HostElementRecord& rec) { return AddElem(rec); });
  // filled_ and filledType_ are set only after a complete walk. After a failure the entries read
  // so far remain, and filled_ is false if the list was cleared first.
  if (err != NoError) return err;
  filledType_ = type;
  filled_ = true;
  return NoError;
}

GSErrCode CElemListHolder::Fill(Int32 type, UInt32 filterFlags, bool clearFirst) {
  CAcadDatabaseKeeper keeper(true);
  // Leaves before FillTypes can clear anything, so the old entries survive when the database
  // cannot be set up.
  if (keeper.Error() != NoError) return keeper.Error();
  const GSErrCode err = FillTypes(type, filterFlags, clearFirst);
  const GSErrCode restored = keeper.Release();
  return err != NoError ? err : restored;
}

GSErrCode CElemListHolder::FillInCurrentDb(Int32 type, UInt32 filterFlags, bool clearFirst) {
  return FillTypes(type, filterFlags, clearFirst);
}

GSErrCode CElemListHolder::FillFromList(const CElemListHolder& other, Int32 type, UInt32 filterFlags,
                                        bool clearFirst) {
  if (clearFirst) Clear();
  // The outer loop groups the result by type: entries of types 3, 1, 3 in other arrive here as 1,
  // 3, 3, each type in other's order. With clearFirst, other must not be this list, or nothing
  // would be left to copy.
  for (Int32 t = 1; t <= kLastListedType; ++t) {
    if (type != 0 && type != t) continue;
    for (std::size_t i = 0; i < other.Count(); ++i) {
      const CElem& e = *other.entries_[i];
      if (e.type != t) continue;
      HostElementRecord rec;  // GetElem writes it whole for an entry that is there
      GSErrCode err = other.GetElem(i, rec);
      if (err != NoError) return err;
      const GSErrCode answer = HostElementFilter(&e.guid, filterFlags, 0, nullptr);  // 1 passes, 0 not
      // The filter's answer shares its type with error codes, so any value but 0 and 1 is passed
      // on as an error.
      if (answer != 0 && answer != 1) return answer;
      if (answer == 1) {
        err = AddElem(rec);
        if (err != NoError) return err;
      }
    }
  }
  filledType_ = type;
  filled_ = true;
  return NoError;
}

GSErrCode CElemListHolder::FillFromSelection(Int32 type, bool editableOnly, bool onFloorPlan, bool elementsOnly,
                                             bool clearFirst) {
  if (clearFirst) Clear();
  HostSelectionInfo info{};
  GSHandle neigs = nullptr;
  GSErrCode err = HostSelectionGet(&info, &neigs, editableOnly, true, 0);
  // Freed before any test, so none of the returns below has to care for it.
  BMKillHandle(&info.marquee);
  if (err != NoError && err != APIERR_NOSEL) {  // a failed read is no empty selection
    BMKillHandle(&neigs);
    return err;
  }
  // Stands before the test for an empty selection: a selection of another kind gives NoError and
  // no entries, even where the host answered APIERR_NOSEL.
  if (elementsOnly && info.typeID != HostSelType::Elements) {
    BMKillHandle(&neigs);
    return NoError;
  }
  if (err != NoError || info.sel_nElem == 0) {
    BMKillHandle(&neigs);
    return err;
  }
  CAcadDatabaseKeeper keeper(onFloorPlan);
  if (keeper.Error() != NoError) {
    BMKillHandle(&neigs);
    return keeper.Error();
  }
  // The loop is bounded by what the handle really holds, not by sel_nElem. A null handle gives 0.
  const std::size_t count = neigs != nullptr ? std::size_t(BMGetHandleSize(neigs)) / sizeof(API_Neig) : 0;
  entries_.reserve(entries_.size() + count);
  filledType_ = type;
  GSErrCode result = NoError;
  for (std::size_t i = 0; i < count && result == NoError; ++i) {
    // The guid is copied out and the handle followed anew on each pass, so no pointer into its
    // block is held across the host calls.
    const API_Guid guid = reinterpret_cast<const API_Neig*>(*neigs)[i].guid;
    if (IsNullGuid(guid)) continue;
    HostElementRecord rec;
    const GSErrCode read = ReadForAdd(0, guid, rec);
    if (read != NoError) {
      if (!Absent(read)) result = read;
      continue;
    }
    bool take = type == 0 || type == rec.header.typeID;
    // AddElem will list the parent in place of this section element, so the parent's type counts
    // too: when walls are asked for, a section element showing a wall is taken.
    if (!take && sectionToParent && rec.header.typeID == HostElemType::SectElem)
      take = type == rec.sectElem.parentType;
    if (take) result = AddElem(rec);
  }
  BMKillHandle(&neigs);
  const GSErrCode restored = keeper.Release();
  return result != NoError ? result : restored;
}

CElemListHolder::CElem* CElemListHolder::GetItem(std::size_t index) const {
  return index < entries_.size() ? entries_[index].get() : nullptr;
}

CElemListHolder::CElem* CElemListHolder::GetElemPtrX(std::size_t index) const {
  CElem* e = GetItem(index);
  if (e == nullptr) throw std::out_of_range("CElemListHolder::GetElemPtrX");
  return e;
}

GSErrCode CElemListHolder::GetElem(std::size_t index, HostElementRecord& record) const {
  const CElem* e = GetItem(index);
  // The record is left untouched here, whereas a failed host read below zeroes it first.
  if (e == nullptr) return APIERR_BADINDEX;
  if (e->copy) {
    record = *e->copy;
    return NoError;
  }
  return ReadElem(e->type, e->guid, record);
}

void CElemListHolder::GetElemX(std::size_t index, HostElementRecord& record) const {
  GSErrCode err = GetElem(index, record);
  if (err != NoError) {
    // Null for a bad index, in which case the exception carries a null guid.
    const CElem* e = GetItem(index);
    ThrowAcadExceptionGuid(err, e != nullptr ? e->guid : API_Guid{});
  }
}

CElemListHolder::CElem* CElemListHolder::FindElem(const API_Guid& guid, bool sorted) const {
  // The caller vouches that the entries stand in Compare order; nothing here checks it, and an
  // unordered list can miss an element it holds.
  if (sorted) {
    CElem key;
    key.guid = guid;
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const std::unique_ptr<CElem>& e, const CElem& k) { return e->Compare(k) < 0; });
    // lower_bound stops at the first entry not less than the key, which may be a different
    // element, hence the second comparison.
    return it != entries_.end() && (*it)->Compare(key) == 0 ? it->get() : nullptr;
  }
  if (index_) {
    auto it = index_->find(guid);
    return it != index_->end() ? it->second : nullptr;
  }
  for (const auto& e : entries_)
    if (std::memcmp(&e->guid, &guid, sizeof guid) == 0) return e.get();
  return nullptr;
}

void CElemListHolder::CollectGuids(GuidSet& guids) const {
  // The set is added to, not emptied first, and entries with the same guid fall together in it.
  for (const auto& e : entries_) guids.insert(e->guid);
}

void CElemListHolder::Clear() {
  entries_.clear();
  filled_ = false;
  // The index holds bare pointers to the entries just destroyed, so it must be emptied along with
  // them.
  if (index_) index_->clear();
  for (auto& [guid, handler] : handlers_) {
    (void)guid;
    // Each handler is closed before the map lets go of it.
    handler->CloseOrDiscard();
  }
  handlers_.clear();
}

}  // namespace kl
