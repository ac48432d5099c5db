// What makes an element acceptable to the model.
//
// The model never holds an element whose layer, story, owner or library part is
// missing, nor a closed-outline element without an outline; windows and doors sit
// on the story of their wall.
#include "ElementRules.hpp"

#include "HostAPI/ErrorCodes.hpp"

namespace SpHost {

namespace {
bool IsOpening(Int32 t) {
  return t == HostElemType::Window || t == HostElemType::Door || t == HostElemType::Skylight;
}
bool NeedsOutline(Int32 t) {
  return t == HostElemType::Slab || t == HostElemType::Roof || t == HostElemType::Zone || t == HostElemType::Hatch;
}
bool ValidType(Int32 t) { return t >= 1 && t <= HostElemType::Last; }
}  // namespace

GSErrCode LayerAllowsEdit(const Model& m, Int32 layer) {
  const Attribute* a = m.FindAttribute(HostAttrType::Layer, layer);
  if (a == nullptr) return APIERR_BADINDEX;
  Int16 flags = a->rec.header.flags;
  if (flags & HostLayerFlag::NotMine) return APIERR_NOTMINE;
  if (flags & HostLayerFlag::Locked) return APIERR_LOCKEDLAY;
  if (flags & HostLayerFlag::Hidden) return APIERR_HIDDENLAY;
  return NoError;
}

GSErrCode CheckElement(const Model& m, const Element& e, bool isNew) {
  const Int32 t = e.Type();
  if (!ValidType(t)) return APIERR_BADID;
  if (m.FindAttribute(HostAttrType::Layer, e.rec.header.layer) == nullptr) return APIERR_BADINDEX;
  if (m.FindStory(e.rec.header.floorInd) == nullptr) return APIERR_INVALFLOOR;
  if (t == HostElemType::Wall) {
    const HostWallPart& w = e.rec.wall;
    if (w.begC.x == w.endC.x && w.begC.y == w.endC.y) return APIERR_BADPARS;
    if (!(w.thickness > 0.0)) return APIERR_BADPARS;
  }
  if (IsOpening(t)) {
    const Element* owner = m.Find(e.rec.opening.owner);
    Int32 ownerType = t == HostElemType::Skylight ? HostElemType::Roof : HostElemType::Wall;
    if (owner == nullptr || owner->deleted || owner->Type() != ownerType) return APIERR_BADPARS;
    if (m.FindLibPart(e.rec.opening.libInd) == nullptr) return APIERR_BADINDEX;
  }
  if ((t == HostElemType::Object || t == HostElemType::Lamp) && m.FindLibPart(e.rec.object.libInd) == nullptr)
    return APIERR_BADINDEX;
  if (t == HostElemType::Zone && e.rec.zone.libInd != 0 && m.FindLibPart(e.rec.zone.libInd) == nullptr)
    return APIERR_BADINDEX;
  if (NeedsOutline(t) && e.memo.poly.Empty()) return APIERR_BADPOLY;
  return NoError;
}

GSErrCode PrepareNew(Model& m, Element& e) {
  const Int32 t = e.Type();
  if (!ValidType(t)) return APIERR_BADID;
  HostElementHeader& h = e.rec.header;
  if (h.layer == 0) h.layer = 1;
  GSErrCode err = LayerAllowsEdit(m, h.layer);
  if (err != NoError) return err;
  h.guid = API_Guid{};
  h.modiStamp = 0;
  if (!IsNullGuid(h.groupGuid) && m.Links().groups.count(GS::Guid(h.groupGuid)) == 0) h.groupGuid = API_Guid{};
  if (IsOpening(t)) {
    const Element* owner = m.Find(e.rec.opening.owner);
    if (owner != nullptr) h.floorInd = owner->rec.header.floorInd;
  }
  if (t == HostElemType::Object || t == HostElemType::Lamp) {
    const LibPart* part = m.FindLibPart(e.rec.object.libInd);
    if (part != nullptr) {
      if (e.memo.params.empty()) e.memo.params = part->params;
      if (e.rec.object.xRatio == 0.0) e.rec.object.xRatio = part->details.a;
      if (e.rec.object.yRatio == 0.0) e.rec.object.yRatio = part->details.b;
    }
  }
  if (IsOpening(t)) {
    const LibPart* part = m.FindLibPart(e.rec.opening.libInd);
    if (part != nullptr && e.memo.params.empty()) e.memo.params = part->params;
  }
  GiveSegmentGuids(m, e);
  const Memo& mo = e.memo;
  if (!mo.poly.Empty() || !mo.params.empty() || mo.hasIdText || !mo.textContent.empty() ||
      !mo.beamSegments.empty() || !mo.columnSegments.empty() || !mo.drawingData.empty())
    h.hasMemo = 1;
  return CheckElement(m, e, true);
}

GSErrCode DefaultElement(const Model& m, Int32 typeID, Element& out) {
  if (!ValidType(typeID)) return APIERR_BADID;
  const Story* story = m.FindStory(m.currentStory);
  double storyHeight = story != nullptr ? story->height : 3.0;
  switch (typeID) {
    case HostElemType::Wall:
      out = MakeWall({0.0, 0.0}, {0.0, 0.0}, 0.3, storyHeight, m.currentStory);
      out.memo = Memo();
      break;
    case HostElemType::Column:
      out = MakeColumn({0.0, 0.0}, 0.3, 0.3, storyHeight, m.currentStory);
      break;
    case HostElemType::Beam:
      out = MakeBeam({0.0, 0.0}, {0.0, 0.0}, 0.2, 0.4, storyHeight, m.currentStory);
      break;
    case HostElemType::Slab:
      out = MakeSlab({}, 0.0, 0.25, m.currentStory);
      out.memo = Memo();
      break;
    case HostElemType::Roof:
      out = MakeRoof({}, {}, {}, storyHeight, 0.5235987755982988, 0.3, m.currentStory);
      out.memo = Memo();
      break;
    case HostElemType::Drawing:
      out = Element();
      out.rec.header.typeID = typeID;
      out.rec.drawing.magnification = 1.0;
      out.rec.drawing.drawingScale = 100.0;
      break;
    default:
      out = Element();
      out.rec.header.typeID = typeID;
      if (typeID == HostElemType::Arc || typeID == HostElemType::Circle) out.rec.arc.ratio = 1.0;
      if (typeID == HostElemType::Text || typeID == HostElemType::Label) {
        out.rec.text.widthFactor = 1.0;
        out.rec.text.spacingFactor = 1.0;
      }
      break;
  }
  out.rec.header.typeID = typeID;
  out.rec.header.layer = 1;
  out.rec.header.floorInd = m.currentStory;
  return NoError;
}

// --- segment elements ---------------------------------------------------------

const std::vector<HostSegmentRecord>* SegmentsOf(const Element& e) {
  if (e.Type() == HostElemType::Column) return &e.memo.columnSegments;
  if (e.Type() == HostElemType::Beam) return &e.memo.beamSegments;
  return nullptr;
}

std::vector<HostSegmentRecord>* SegmentsOf(Element& e) {
  return const_cast<std::vector<HostSegmentRecord>*>(SegmentsOf(static_cast<const Element&>(e)));
}

void GiveSegmentGuids(Model& m, Element& e, std::unordered_set<GS::Guid>* taken) {
  std::vector<HostSegmentRecord>* segs = SegmentsOf(e);
  if (segs == nullptr) return;
  std::unordered_set<GS::Guid> mine;
  const Model& model = m;
  auto otherOwner = [&](const API_Guid& g) {
    size_t index = 0;
    const Element* owner = model.Store().SegmentOwner(g, index);
    return owner != nullptr && (IsNullGuid(e.rec.header.guid) || owner->rec.header.guid != e.rec.header.guid);
  };
  auto used = [&](const API_Guid& g) {
    const GS::Guid key(g);
    return IsNullGuid(g) || mine.count(key) != 0 || (taken != nullptr && taken->count(key) != 0) ||
           model.Find(g) != nullptr || otherOwner(g);
  };
  for (HostSegmentRecord& s : *segs) {
    if (used(s.seg.guid)) {
      API_Guid g = m.NewGuid();
      while (used(g)) g = m.NewGuid();
      s.seg.guid = g;
    }
    mine.insert(GS::Guid(s.seg.guid));
  }
  if (taken != nullptr) taken->insert(mine.begin(), mine.end());
}

const Element* FindSegmentOwner(const Model& m, const API_Guid& guid, size_t& index) {
  return m.Store().SegmentOwner(guid, index);
}

HostElementRecord SegmentElementRecord(const Element& owner, size_t index) {
  HostElementRecord r{};
  HostElementHeader& h = r.header;
  h.typeID = owner.Type() == HostElemType::Column ? kColumnSegmentType : kBeamSegmentType;
  h.guid = (*SegmentsOf(owner))[index].seg.guid;
  h.modiStamp = owner.rec.header.modiStamp;
  h.groupGuid = owner.rec.header.groupGuid;
  h.hotlinkGuid = owner.rec.header.hotlinkGuid;
  h.floorInd = owner.rec.header.floorInd;
  h.layer = owner.rec.header.layer;
  r.child.owner = owner.rec.header.guid;
  return r;
}

}  // namespace SpHost
