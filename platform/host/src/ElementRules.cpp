// What makes an element acceptable to the model.
//
// The model never holds an element whose layer or story is missing, nor one its
// kind refuses (missing owner or library part, impossible sizes: ElementKind::check),
// nor a closed-outline element without an outline, nor a memo polygon or parameter
// that fails MemoChecks.hpp; a new element is completed by its kind first (windows
// and doors take the story of their wall).
#include "ElementRules.hpp"

#include "ElementKinds.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "MemoChecks.hpp"

namespace SpHost {

namespace {
// Callers test this before asking KindOf for the type's rules.
bool ValidType(Int32 t) { return t >= 1 && t <= HostElemType::Last; }
}  // namespace

// When several flags are set the first one tested decides: a layer that is both locked and hidden
// answers APIERR_LOCKEDLAY.
GSErrCode LayerAllowsEdit(const Model& m, Int32 layer) {
  const Attribute* a = m.FindAttribute(HostAttrType::Layer, layer);
  if (a == nullptr) return APIERR_BADINDEX;
  Int16 flags = a->rec.header.flags;
  if (flags & HostLayerFlag::NotMine) return APIERR_NOTMINE;
  if (flags & HostLayerFlag::Locked) return APIERR_LOCKEDLAY;
  if (flags & HostLayerFlag::Hidden) return APIERR_HIDDENLAY;
  return NoError;
}

// The tests run in a fixed order and the first failure is the answer, so an element with several
// faults reports only the earliest.
GSErrCode CheckElement(const Model& m, const Element& e, bool isNew) {
  const Int32 t = e.Type();
  if (!ValidType(t)) return APIERR_BADID;
  // A number that is not finite would be drawn nowhere and saved into a file that
  // does not load: refused before anything reads it.
  if (RecordNumberFault(e.rec)) return APIERR_BADPARS;
  if (const std::vector<HostSegmentRecord>* segments = SegmentsOf(e))
    for (const HostSegmentRecord& seg : *segments)
      if (SegmentNumberFault(seg)) return APIERR_BADPARS;
  if (m.FindAttribute(HostAttrType::Layer, e.rec.header().layer) == nullptr) return APIERR_BADINDEX;
  if (m.FindStory(e.rec.header().floorInd) == nullptr) return APIERR_INVALFLOOR;
  // The kind's own check runs only once the layer and story are known to exist.
  const ElementKind& kind = KindOf(t);
  if (kind.check != nullptr) {
    const GSErrCode err = kind.check(m, e);
    if (err != NoError) return err;
  }
  // Only kinds that need an outline refuse an empty polygon here; for the others PolygonFault has
  // the say.
  if (kind.needsOutline && e.memo().poly.Empty()) return APIERR_BADPOLY;
  if (!PolygonFault(e.memo().poly).empty()) return APIERR_BADPOLY;
  for (const Param& p : e.memo().params)
    if (!ParamFault(p).empty()) return APIERR_BADPARS;
  if (!DimensionFault(e).empty()) return APIERR_BADPARS;
  if (!TextFault(e).empty()) return APIERR_BADPARS;
  return NoError;
}

GSErrCode PrepareNew(Model& m, Element& e) {
  const Int32 t = e.Type();
  if (!ValidType(t)) return APIERR_BADID;
  HostElementHeader& h = e.rec.header();
  // Layer 0 stands for no choice and becomes layer 1, which must itself exist and allow edits.
  if (h.layer == 0) h.layer = 1;
  GSErrCode err = LayerAllowsEdit(m, h.layer);
  if (err != NoError) return err;
  // Has to come before GiveSegmentGuids, which takes a null element GUID to mean that a segment
  // GUID found in the store belongs to someone else. A column copied with its segments' GUIDs
  // therefore gets new ones.
  h.guid = API_Guid{};
  h.modiStamp = 0;
  // An unknown group does not refuse the element; it is simply taken out of the group.
  if (!IsNullGuid(h.groupGuid) && m.Links().groups.count(GS::Guid(h.groupGuid)) == 0) h.groupGuid = API_Guid{};
  const ElementKind& kind = KindOf(t);
  // Runs before the memo is looked at and the element checked, so that whatever it fills in is
  // covered by both.
  if (kind.complete != nullptr) kind.complete(m, e);
  GiveSegmentGuids(m, e);
  const Memo& mo = e.memo();
  // The flag is only raised here, never lowered: one already set by the caller stays even when
  // these lists are all empty.
  if (!mo.poly.Empty() || !mo.params.empty() || mo.hasIdText || !mo.drafting().textContent.empty() ||
      !mo.beamSegments.empty() || !mo.columnSegments.empty() || !mo.drafting().drawingData.empty() ||
      !mo.drafting().sectionLine.empty() || !mo.drafting().sectionDepth.empty() || !mo.drafting().dimPoints.empty() ||
      !mo.drafting().paragraphs.empty())
    h.hasMemo = 1;
  return CheckElement(m, e, true);
}

GSErrCode DefaultElement(const Model& m, Int32 typeID, Element& out) {
  if (!ValidType(typeID)) return APIERR_BADID;
  const Story* story = m.FindStory(m.currentStory);
  // Without a current story the kind's defaults are worked out for a height of 3.0.
  const double storyHeight = story != nullptr ? story->height : 3.0;
  out = Element();
  out.rec.header().typeID = typeID;
  const ElementKind& kind = KindOf(typeID);
  if (kind.defaults != nullptr) kind.defaults(m, storyHeight, out);
  // Written again because the kind's defaults had the whole element in hand; type, layer and story
  // hold whatever they wrote.
  out.rec.header().typeID = typeID;
  out.rec.header().layer = 1;
  out.rec.header().floorInd = m.currentStory;
  return NoError;
}

// --- segment elements ---------------------------------------------------------

const std::vector<HostSegmentRecord>* SegmentsOf(const Element& e) {
  // The kind names its segment list by a pointer to a memo member, null for kinds without
  // segments, so no type is tested here.
  const ElementKind& kind = KindOf(e.Type());
  return kind.segments != nullptr ? &(e.memo().*kind.segments) : nullptr;
}

std::vector<HostSegmentRecord>* SegmentsOf(Element& e) {
  return const_cast<std::vector<HostSegmentRecord>*>(SegmentsOf(static_cast<const Element&>(e)));
}

void GiveSegmentGuids(Model& m, Element& e, std::unordered_set<GS::Guid>* taken) {
  std::vector<HostSegmentRecord>* segs = SegmentsOf(e);
  if (segs == nullptr) return;
  std::unordered_set<GS::Guid> mine;
  const Model& model = m;
  // An element being changed may keep its own segments' GUIDs: the owner found counts as another
  // only if its GUID differs, or if this element has none yet.
  auto otherOwner = [&](const API_Guid& g) {
    size_t index = 0;
    const Element* owner = model.Store().SegmentOwner(g, index);
    return owner != nullptr && (IsNullGuid(e.rec.header().guid) || owner->rec.header().guid != e.rec.header().guid);
  };
  auto used = [&](const API_Guid& g) {
    const GS::Guid key(g);
    // `mine` holds the GUIDs already settled in this pass, so of two equal segments the first
    // keeps its GUID and the second is renewed.
    return IsNullGuid(g) || mine.count(key) != 0 || (taken != nullptr && taken->count(key) != 0) ||
           model.Find(g) != nullptr || otherOwner(g);
  };
  // For example, free GUID A on two segments and null on a third end as A, a new one and another
  // new one.
  for (HostSegmentRecord& s : *segs) {
    if (used(s.seg.guid)) {
      API_Guid g = m.NewGuid();
      while (used(g)) g = m.NewGuid();
      s.seg.guid = g;
    }
    mine.insert(GS::Guid(s.seg.guid));
  }
  // Lets a caller handling several elements before storing them pass one set along, since the
  // store cannot yet know their segments.
  if (taken != nullptr) taken->insert(mine.begin(), mine.end());
}

const Element* FindSegmentOwner(const Model& m, const API_Guid& guid, size_t& index) {
  return m.Store().SegmentOwner(guid, index);
}

// The owner must have a segment list and `index` must lie inside it; neither is tested. Fields not
// set below stay zero.
HostElementRecord SegmentElementRecord(const Element& owner, size_t index) {
  HostElementRecord r{};
  HostElementHeader& h = r.header;
  h.typeID = KindOf(owner.Type()).segmentType;
  h.guid = (*SegmentsOf(owner))[index].seg.guid;
  h.modiStamp = owner.rec.header().modiStamp;
  h.groupGuid = owner.rec.header().groupGuid;
  h.hotlinkGuid = owner.rec.header().hotlinkGuid;
  h.floorInd = owner.rec.header().floorInd;
  h.layer = owner.rec.header().layer;
  r.child.owner = owner.rec.header().guid;
  return r;
}

}  // namespace SpHost
