// Element calls: read, defaults, create, change (one or a list), delete, filter, list.
//
// Every changing call checks everything first and changes the model only when all
// checks pass, so a refused call leaves no trace even inside a command. A record
// with a number that is not finite in a named field (or a column's or beam's
// segment with one) is refused with APIERR_BADPARS wherever it is given: a new
// element, a change, the tool defaults. Elements
// belong to a database: new ones to the current one; reads and changes reach only
// the current database's (APIERR_BADDATABASE otherwise; 3D shows the floor plan's),
// lists and filters those of the database they name (null: the current one). Reading a
// deleted element (or one that undo took away) answers APIERR_DELETED with the
// record filled as it was last; a deleted element's memo is still answered (not
// one that undo took away); an unknown GUID answers APIERR_BADID. A column's or
// beam's segment is read by its GUID as a record of its segment type
// (APIERR_DELETED once its owner is deleted).
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "Api.hpp"
#include "FixedTexts.hpp"
#include "Bounds.hpp"
#include "Capture.hpp"
#include "ElementKinds.hpp"
#include "ElementRules.hpp"
#include "FieldMask.hpp"
#include "MemoChecks.hpp"

namespace SpHost {

// The element of a GUID for reading: live or tombstone, in the current database.
// Fills `err` for missing ones (APIERR_BADDATABASE for one of another database).
const Element* Lookup(HostImpl& h, const API_Guid& guid, GSErrCode& err) {
  const Element* e = h.model.Find(guid);
  if (e == nullptr) {
    err = h.history.Vanished(guid) != nullptr ? APIERR_DELETED : APIERR_BADID;
    return nullptr;
  }
  if (e->database != h.model.CurrentElementDatabase()) {
    err = APIERR_BADDATABASE;
    return nullptr;
  }
  err = e->deleted ? APIERR_DELETED : NoError;
  return e;
}

namespace {

// A live element for changing: exists in the current database, not deleted, not
// reserved by another team member, its layer editable.
GSErrCode Editable(const HostImpl& h, const Model& m, const API_Guid& guid, const Element*& out) {
  out = m.Find(guid);
  if (out == nullptr) return APIERR_BADID;
  if (out->database != m.CurrentElementDatabase()) return APIERR_BADDATABASE;
  if (out->deleted) return APIERR_DELETED;
  if (GSErrCode mine = h.Reservation(guid); mine != NoError) return mine;
  return LayerAllowsEdit(m, out->rec.header().layer);
}

// `database` is the Element::database value of the database looked at.
bool PassesFilter(const Model& m, const Element& e, UInt32 bits, UInt32 variation, const API_Guid& database) {
  if (e.deleted || e.database != database) return false;
  const Attribute* layer = m.FindAttribute(HostAttrType::Layer, e.rec.header().layer);
  Int16 flags = layer != nullptr ? layer->rec.header.flags : 0;
  if ((bits & HostFilter::IsEditable) && (flags & (HostLayerFlag::Locked | HostLayerFlag::NotMine))) return false;
  if ((bits & HostFilter::OnVisLayer) && (flags & HostLayerFlag::Hidden)) return false;
  if ((bits & HostFilter::OnActFloor) && e.rec.header().floorInd != m.currentStory) return false;
  if ((bits & HostFilter::HasMemo) && !e.rec.header().hasMemo) return false;
  if ((bits & HostFilter::InMyGroup) && IsNullGuid(e.rec.header().groupGuid)) return false;
  if (variation != 0 && e.rec.header().variationID != variation) return false;
  return true;
}

// The changed copy of one element, checked; the model is not touched.
// New segments of a column or beam get GUIDs as at creation; `taken` collects those
// of a list of changes so that a memo shared by the list gives each element its own.
// `alsoShare`: a second list whose records the new list may share (MemoFromHost).
GSErrCode Changed(Model& m, const Element& cur, const HostElementRecord* rec, const HostElementMask* mask,
                  const HostElementMemo* memo, UInt64 memoMask, Element& out, std::unordered_set<GS::Guid>* taken = nullptr,
                  const ParamList* alsoShare = nullptr) {
  out = cur;
  if (rec != nullptr && mask != nullptr) ApplyMask(out.rec, *rec, *mask);
  TerminateTexts(out.rec);
  if (memo != nullptr && memoMask != 0) {
    GSErrCode err = MemoFromHost(*memo, memoMask, out.Type(), out.memo(), alsoShare);
    if (err != NoError) return err;
    out.rec.header().hasMemo = 1;
    GiveSegmentGuids(m, out, taken);
    DimensionPointsFromPolygon(out);
  }
  if (out.rec.header().layer != cur.rec.header().layer) {
    GSErrCode err = LayerAllowsEdit(m, out.rec.header().layer);
    if (err != NoError) return err;
  }
  return CheckElement(m, out, false);
}

}  // namespace

GSErrCode Impl_ACAPI_Element_Get(AddOn& a, HostElementRecord* element, UInt32 flags) {
  if (element == nullptr) return APIERR_BADPARS;
  GSErrCode err = NoError;
  const Element* e = Lookup(*a.host, element->header.guid, err);
  if (e == nullptr && err == APIERR_BADID) {
    // A column's or beam's segment: an element of its own that lives in its owner.
    size_t index = 0;
    const Element* owner = FindSegmentOwner(a.host->model, element->header.guid, index);
    if (owner != nullptr) {
      if (owner->database != a.host->model.CurrentElementDatabase()) return APIERR_BADDATABASE;
      const HostElementRecord seg = SegmentElementRecord(*owner, index);
      if (element->header.typeID != 0 && element->header.typeID != seg.header.typeID && !owner->deleted)
        return APIERR_BADINDEX;
      *element = seg;
      return owner->deleted ? APIERR_DELETED : NoError;
    }
  }
  if (e == nullptr) {
    if (const HostElementHeader* head = a.host->history.Vanished(element->header.guid)) element->header = *head;
    return err;
  }
  if (element->header.typeID != 0 && element->header.typeID != e->Type() && !e->deleted) return APIERR_BADINDEX;
  // Most kinds use the first few hundred bytes of the record: the rest is known to
  // be zero and is not read.
  const size_t used = a.host->model.Store().RecordBytesUsed(*e);
  e->rec.CopyTo(element->bytes, used);
  std::memset(element->bytes + used, 0, sizeof element->bytes - used);
  return err;
}

namespace {

// The tool's defaults: what an add-on set, else the kind's own; on the current story,
// on the first layer when the one set has gone since.
GSErrCode ToolDefault(const HostImpl& h, Int32 typeID, Element& out) {
  GSErrCode err = DefaultElement(h.model, typeID, out);
  if (err != NoError) return err;
  const auto set = h.toolDefaults.find(typeID);
  if (set == h.toolDefaults.end()) return NoError;
  const Int16 story = out.rec.header().floorInd;
  out = set->second;
  out.rec.header().floorInd = story;
  if (h.model.FindAttribute(HostAttrType::Layer, out.rec.header().layer) == nullptr) out.rec.header().layer = 1;
  return NoError;
}

}  // namespace

GSErrCode Impl_HostElementGetDefaults(AddOn& a, HostElementRecord* element, HostElementMemo* memo) {
  if (element == nullptr) return APIERR_BADPARS;
  Element def;
  GSErrCode err = ToolDefault(*a.host, element->header.typeID, def);
  if (err != NoError) return err;
  def.rec.CopyTo(element->bytes, sizeof element->bytes);
  if (memo != nullptr) {
    std::memset(memo, 0, sizeof *memo);
    return MemoToHost(def.memo(), HostMemoMask::All, *memo);
  }
  return NoError;
}

GSErrCode Impl_HostElementChangeDefaults(AddOn& a, HostElementRecord* element, const HostElementMemo* memo,
                                         const HostElementMask* mask) {
  if (element == nullptr) return APIERR_BADPARS;
  HostImpl& h = *a.host;
  const Int32 typeID = element->header.typeID;
  Element next;
  GSErrCode err = ToolDefault(h, typeID, next);
  if (err != NoError) return err;
  if (mask != nullptr) {
    ApplyMask(next.rec, *element, *mask);
  } else {
    next.rec = *element;
    next.rec.header().typeID = typeID;
  }
  TerminateTexts(next.rec);
  if (memo != nullptr) {
    err = MemoFromHost(*memo, HostMemoMask::All, typeID, next.memo());
    if (err != NoError) return err;
  }
  // Defaults with a number that is not finite would make elements the model refuses.
  if (RecordNumberFault(next.rec)) return APIERR_BADPARS;
  HostElementHeader& head = next.rec.header();
  if (head.layer == 0) head.layer = 1;
  if (h.model.FindAttribute(HostAttrType::Layer, head.layer) == nullptr) return APIERR_BADINDEX;
  head.guid = API_Guid{};
  head.modiStamp = 0;
  h.toolDefaults[typeID] = next;
  // The caller sees the defaults as the tool now has them.
  next.rec.header().floorInd = h.model.currentStory;
  next.rec.CopyTo(element->bytes, sizeof element->bytes);
  return NoError;
}

namespace {

// The index of the library part an element places; 0 for none.
Int32 PartIndex(const ElementRecord& rec) {
  const ElementKind& kind = KindOf(rec.header().typeID);
  return kind.partOf != nullptr ? kind.partOf(rec) : 0;
}

// The parameters of the library part a new element places, or null: a new object's
// list is read against them so that the records it takes over unchanged stay the
// part's own (every plank of a kind shares its defaults instead of a copy each).
const ParamList* PartDefaults(const Model& m, const ElementRecord& rec) {
  const Int32 libInd = PartIndex(rec);
  const LibPart* part = libInd > 0 ? m.FindLibPart(libInd) : nullptr;
  return part != nullptr ? &part->params : nullptr;
}

// The list of the part's object last created or changed (HostImpl::recentPartParams), or null.
const ParamList* RecentPartParams(const HostImpl& h, const ElementRecord& rec) {
  const Int32 libInd = PartIndex(rec);
  if (libInd <= 0) return nullptr;
  const auto it = h.recentPartParams.find(libInd);
  return it != h.recentPartParams.end() ? &it->second : nullptr;
}

// An object's list, kept as the one its part's next lists are read against.
void KeepRecentPartParams(HostImpl& h, const Element& e) {
  const Int32 libInd = PartIndex(e.rec);
  if (libInd > 0 && !e.memo().params.empty() && !e.memo().params.Packed()) h.recentPartParams[libInd] = e.memo().params;
}

}  // namespace

GSErrCode Impl_HostElementCreate(AddOn& a, HostElementRecord* element, HostElementMemo* memo) {
  if (element == nullptr) return APIERR_BADPARS;
  Element e;
  e.rec = *element;
  TerminateTexts(e.rec);
  if (memo != nullptr) {
    if (const ParamList* defaults = PartDefaults(a.host->model, e.rec); defaults != nullptr && memo->params != nullptr)
      e.memo().params = *defaults;
    GSErrCode err = MemoFromHost(*memo, HostMemoMask::All, e.Type(), e.memo(), RecentPartParams(*a.host, e.rec));
    if (err != NoError) return err;
  }
  // While a drawing is captured ('BIDF' .. 'EIDF'), new 2D elements go into it.
  if (Captures(*a.host, e.Type())) return CaptureElement(*a.host, e, *element);
  e.database = a.host->model.CurrentElementDatabase();
  API_Guid guid{};
  GSErrCode err = a.host->Modify("Create", [&](Model& m) {
    GSErrCode check = PrepareNew(m, e);
    if (check != NoError) return check;
    guid = m.Add(e);
    return NoError;
  });
  if (err == NoError) {
    const Element* added = a.host->model.Find(guid);
    added->rec.CopyTo(element->bytes, sizeof element->bytes);
    KeepRecentPartParams(*a.host, *added);
  }
  return err;
}

GSErrCode Impl_HostElementChange(AddOn& a, HostElementRecord* element, const HostElementMask* mask,
                                 const HostElementMemo* memo, UInt64 memoMask, bool withDel) {
  if (element == nullptr) return APIERR_BADPARS;
  const API_Guid guid = element->header.guid;
  GSErrCode err = a.host->Modify("Change", [&](Model& m) {
    const Element* cur = nullptr;
    GSErrCode check = Editable(*a.host, m, guid, cur);
    if (check != NoError) return check;
    Element next;
    check = Changed(m, *cur, element, mask, memo, memoMask, next, nullptr, RecentPartParams(*a.host, cur->rec));
    if (check != NoError) return check;
    m.Replace(std::move(next));
    return NoError;
  });
  if (err == NoError) {
    const Element* changed = a.host->model.Find(guid);
    changed->rec.CopyTo(element->bytes, sizeof element->bytes);
    if (memo != nullptr && (memoMask & HostMemoMask::AddPars) != 0) KeepRecentPartParams(*a.host, *changed);
  }
  return err;
}

GSErrCode Impl_HostElementChangeList(AddOn& a, const API_Guid* guids, Int32 count, const HostElementRecord* defaults,
                                     const HostElementMemo* memo, UInt64 memoMask, const HostElementMask* mask) {
  if (count < 0 || (count > 0 && guids == nullptr)) return APIERR_BADPARS;
  return a.host->Modify("Change", [&](Model& m) {
    std::vector<Element> next(static_cast<size_t>(count));
    std::unordered_set<GS::Guid> taken;
    for (Int32 i = 0; i < count; ++i) {
      const Element* cur = nullptr;
      GSErrCode check = Editable(*a.host, m, guids[i], cur);
      if (check == NoError) check = Changed(m, *cur, defaults, mask, memo, memoMask, next[size_t(i)], &taken);
      if (check != NoError) return check;
    }
    for (Element& e : next) m.Replace(std::move(e));
    return NoError;
  });
}

GSErrCode Impl_HostElementDelete(AddOn& a, const API_Guid* guids, Int32 count) {
  if (count < 0 || (count > 0 && guids == nullptr)) return APIERR_BADPARS;
  return a.host->Modify("Delete", [&](Model& m) {
    for (Int32 i = 0; i < count; ++i) {
      const Element* cur = nullptr;
      GSErrCode check = Editable(*a.host, m, guids[i], cur);
      if (check != NoError) return check;
    }
    for (Int32 i = 0; i < count; ++i) m.MarkDeleted(guids[i]);
    return NoError;
  });
}

// Answers 1 when the element exists, is live and passes the filter, else 0.
GSErrCode Impl_HostElementFilter(AddOn& a, const API_Guid* guid, UInt32 filterBits, UInt32 variation,
                                 const API_Guid* databaseGuid) {
  API_Guid database{};
  if (guid == nullptr || !a.host->model.ElementDatabaseOf(databaseGuid, database)) return 0;
  const Element* e = a.host->model.Find(*guid);
  return e != nullptr && PassesFilter(a.host->model, *e, filterBits, variation, database) ? 1 : 0;
}

GSErrCode Impl_HostElementGetList(AddOn& a, Int32 typeID, GSHandle* guids, UInt32 filterBits, UInt32 variation,
                                  const API_Guid* databaseGuid) {
  if (guids == nullptr) return APIERR_BADPARS;
  if (typeID < 0 || typeID > HostElemType::Last) return APIERR_BADID;
  std::vector<API_Guid> list;
  const Model& m = a.host->model;
  API_Guid database{};
  if (!m.ElementDatabaseOf(databaseGuid, database)) return APIERR_BADDATABASE;
  for (const Element& e : m.Elements())
    if ((typeID == 0 || e.Type() == typeID) && PassesFilter(m, e, filterBits, variation, database))
      list.push_back(e.rec.header().guid);
  *guids = HandleOfVector(list);
  return *guids == nullptr ? APIERR_MEMFULL : NoError;
}

// Elements of a type that hang on the given one: openings of a wall (by their owner
// field) and child elements (by the first GUID after their header).
GSErrCode Impl_HostElementGetConnected(AddOn& a, const API_Guid* guid, Int32 typeID, GSHandle* guids,
                                       UInt32 filterBits, UInt32 variation, const API_Guid* databaseGuid) {
  if (guid == nullptr || guids == nullptr) return APIERR_BADPARS;
  const Model& m = a.host->model;
  API_Guid database{};
  if (!m.ElementDatabaseOf(databaseGuid, database)) return APIERR_BADDATABASE;
  const Element* owner = m.Find(*guid);
  if (owner == nullptr) return APIERR_BADID;
  if (owner->deleted) return APIERR_DELETED;
  std::vector<API_Guid> list;
  if (typeID == HostElemType::Window || typeID == HostElemType::Door) {
    // The store indexes windows and doors by their owner: a wall's openings are
    // found without walking the model.
    for (const API_Guid& g : m.OpeningsOf(*guid)) {
      const Element* e = m.Find(g);
      if (e != nullptr && e->Type() == typeID && PassesFilter(m, *e, filterBits, variation, database))
        list.push_back(g);
    }
  } else {
    const bool isOpening = typeID == HostElemType::Skylight;
    for (const Element& e : m.Elements()) {
      if (e.Type() != typeID || !PassesFilter(m, e, filterBits, variation, database)) continue;
      if (isOpening ? e.rec.opening().owner == *guid : e.rec.child().owner == *guid)
        list.push_back(e.rec.header().guid);
    }
  }
  *guids = HandleOfVector(list);
  return *guids == nullptr ? APIERR_MEMFULL : NoError;
}

GSErrCode Impl_HostElementGetMemo(AddOn& a, const API_Guid* guid, HostElementMemo* memo, UInt64 mask) {
  if (guid == nullptr || memo == nullptr) return APIERR_BADPARS;
  std::memset(memo, 0, sizeof *memo);
  // A deleted element's memo stays readable (as its record does): handlers of a
  // deletion read what the element held. Elements undo took away have none.
  GSErrCode err = NoError;
  const Element* e = Lookup(*a.host, *guid, err);
  if (e == nullptr && err == APIERR_BADID) {
    // A column's or beam's segment has no memo of its own but the image of its profile.
    size_t index = 0;
    const Element* owner = FindSegmentOwner(a.host->model, *guid, index);
    if (owner == nullptr) return err;
    if (owner->database != a.host->model.CurrentElementDatabase()) return APIERR_BADDATABASE;
    if ((mask & HostMemoMask::CustomProfile) != 0) {
      const GSErrCode imageErr = SegmentProfileImage(a.host->model, (*SegmentsOf(*owner))[index], memo->customProfile);
      if (imageErr != NoError) return imageErr;
    }
    return owner->deleted ? APIERR_DELETED : NoError;
  }
  if (e == nullptr) return err;
  return MemoToHost(e->memo(), mask, *memo);
}

// Deleted elements answer as their memo does (readable, APIERR_DELETED).
GSErrCode Impl_HostElementGetParamsStamp(AddOn& a, const API_Guid* guid, UInt64* stamp) {
  if (guid == nullptr || stamp == nullptr) return APIERR_BADPARS;
  *stamp = 0;
  GSErrCode err = NoError;
  const Element* e = Lookup(*a.host, *guid, err);
  if (e == nullptr) return err;
  *stamp = e->memo().params.Stamp();
  return err;
}

// Deleted elements lease as their memo reads (APIERR_DELETED, the lease filled).
GSErrCode Impl_HostElementLeaseParams(AddOn& a, const API_Guid* guid, HostParamLease* lease) {
  if (guid == nullptr || lease == nullptr) return APIERR_BADPARS;
  std::memset(lease, 0, sizeof *lease);
  GSErrCode err = NoError;
  const Element* e = Lookup(*a.host, *guid, err);
  if (e == nullptr) return err;
  const GSErrCode leased = LeaseParams(*a.host, e->memo().params, *lease);
  return leased != NoError ? leased : err;
}

GSErrCode Impl_HostParamLeaseRelease(AddOn& a, HostParamLease* lease) {
  if (lease == nullptr) return APIERR_BADPARS;
  return ReleaseParamLease(*a.host, *lease);
}

}  // namespace SpHost
