// The element memo reader and the surface materials of walls, roofs, beams and columns.
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/UniString.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamHandler.hpp"

namespace kl {
namespace {

// The first segment of a memo's segment list, or null.
const HostSegmentRecord* First(const HostSegmentRecord* list) { return list; }

// Follows a composite down to the surface material of its first skin's building material. A
// refused attribute or definition read, a composite without skins or a definition without a skin
// block gives 0, which the callers pass on as "no material".
Int32 FirstSkinMaterial(Int32 composite) {
  HostAttributeRecord attr{};
  attr.header.typeID = HostAttrType::Composite;
  attr.header.index = composite;
  if (HostAttributeGet(&attr) != NoError || attr.composite.nSkins < 1) return 0;
  HostAttributeDefinition def{};
  if (HostAttributeGetDefinition(HostAttrType::Composite, composite, &def) != NoError) return 0;
  Int32 material = 0;
  // The block must hold at least one whole skin before its first record is read; skins after the
  // first are not looked at.
  if (def.skins != nullptr && BMGetHandleSize(def.skins) >= GSSize(sizeof(HostSkin)))
    material = GetAttrMaterial(reinterpret_cast<const HostSkin*>(*def.skins)->buildingMaterial);
  BMKillHandle(&def.skins);
  BMKillHandle(&def.items);
  return material;
}

// Kind 0 takes the element's own building material, kind 1 the first skin of its composite.
// Another kind gives 0, so the composite index is read only for kind 1.
Int32 StructureMaterial(Int32 kind, Int32 buildingMaterial, Int32 composite) {
  switch (kind) {
    case 0: return GetAttrMaterial(buildingMaterial);
    case 1: return FirstSkinMaterial(composite);
    default: return 0;
  }
}

// Reads the element's memo for its first segment; the memo is disposed by the caller.
bool ReadMemo(const HostElementRecord& e, HostElementMemo& memo) {
  // Zeroed before the read, so that the caller can hand the memo to DisposeElemMemo even when the
  // host refused to fill it.
  std::memset(&memo, 0, sizeof memo);
  return HostElementGetMemo(&e.header.guid, &memo, HostMemoMask::All) == NoError;
}

}  // namespace

// Leaves the memo zeroed on both paths, so disposing it a second time finds only null pointers.
// CAcadElemMemo relies on this: after a failed read its constructor disposes the memo, and its
// destructor does so again.
void DisposeElemMemo(HostElementMemo& memo) {
  if (HostElementMemoDispose(&memo) == NoError) {
    std::memset(&memo, 0, sizeof memo);
    return;
  }
  // The host kept its handles: they are the caller's to free (BM blocks, and the
  // ID text the host made with new).
  for (GSHandle* h : {&memo.coords, &memo.pends, &memo.parcs, &memo.vertexIDs, &memo.edgeIDs, &memo.drawingData,
                      &memo.textContent, &memo.sectionDepth, &memo.sectionLine, &memo.dimPoints,
                      &memo.textParagraphs, &memo.textTabs, &memo.textRuns})
    BMKillHandle(h);
  DisposeParamList(memo.params);
  // BMKillPtr takes the address of a GSPtr, so the typed segment pointers go through local copies.
  // The members themselves still hold the old addresses until the memset below clears them.
  GSPtr beams = reinterpret_cast<GSPtr>(memo.beamSegments), columns = reinterpret_cast<GSPtr>(memo.columnSegments);
  BMKillPtr(&beams);
  BMKillPtr(&columns);
  delete memo.elemInfoString;
  std::memset(&memo, 0, sizeof memo);
}

// After a failed read the memo is emptied and error_ keeps the reason; the segment getters then
// find no segment and answer 0.
CAcadElemMemo::CAcadElemMemo(const HostElementRecord& element) : element_(element) {
  error_ = HostElementGetMemo(&element.header.guid, &memo_, HostMemoMask::All);
  if (error_ != NoError) DisposeElemMemo(memo_);
}

CAcadElemMemo::~CAcadElemMemo() { DisposeElemMemo(memo_); }

// The veneer lies on both sides of the core, so its thickness counts twice: a core of 0.30 with a
// veneer of 0.02 gives 0.34. Only the first segment is measured.
double CAcadElemMemo::ColumnSegOuterWidth() const {
  const HostSegmentRecord* s = First(memo_.columnSegments);
  return s != nullptr ? s->seg.width + 2 * s->veneer.veneerThick : 0.0;
}
double CAcadElemMemo::ColumnSegOuterDepth() const {
  const HostSegmentRecord* s = First(memo_.columnSegments);
  return s != nullptr ? s->seg.height + 2 * s->veneer.veneerThick : 0.0;
}
Int32 CAcadElemMemo::ColumnSegShapeFlag() const {
  const HostSegmentRecord* s = First(memo_.columnSegments);
  return s != nullptr ? s->seg.circleBased : 0;
}
// A 0 may be the segment's own value or mean that there is no segment.
Int32 CAcadElemMemo::ColumnSegSectionKind() const {
  const HostSegmentRecord* s = First(memo_.columnSegments);
  return s != nullptr ? s->seg.sectionKind : 0;
}
// The bare segment width: unlike the column getters, nothing is added for a veneer.
double CAcadElemMemo::BeamSegWidth() const {
  const HostSegmentRecord* s = First(memo_.beamSegments);
  return s != nullptr ? s->seg.width : 0.0;
}
double CAcadElemMemo::BeamSegHeight() const {
  const HostSegmentRecord* s = First(memo_.beamSegments);
  return s != nullptr ? s->seg.height : 0.0;
}
Int32 CAcadElemMemo::BeamSegAttrIndex() const {
  const HostSegmentRecord* s = First(memo_.beamSegments);
  return s != nullptr ? s->seg.profileAttr : 0;
}
Int32 CAcadElemMemo::BeamSegSectionKind() const {
  const HostSegmentRecord* s = First(memo_.beamSegments);
  return s != nullptr ? s->seg.sectionKind : 0;
}

Int32 GetAttrMaterial(Int32 buildingMaterial) {
  HostAttributeRecord attr{};
  attr.header.typeID = HostAttrType::BuildingMaterial;
  attr.header.index = buildingMaterial;
  return HostAttributeGet(&attr) == NoError ? attr.buildingMaterial.material : 0;
}

// The override of the asked side wins; without one the wall's structure decides. A side other than
// 0, 1 or 2 has no override and goes straight to the structure.
Int32 GetWallSideMaterial(const HostElementRecord& wall, Int32 side) {
  const HostWallPart& w = wall.wall;
  Int32 index = 0;
  bool overridden = false;
  switch (side) {
    case 0: index = w.refMat; overridden = w.refMatOverridden != 0; break;
    case 1: index = w.oppMat; overridden = w.oppMatOverridden != 0; break;
    case 2: index = w.sideMat; overridden = w.sideMatOverridden != 0; break;
    default: break;
  }
  // An override that is switched on but holds index 0 names no material, so it falls through to
  // the structure.
  if (overridden && index != 0) return index;
  return StructureMaterial(w.structureKind, w.buildingMaterial, w.composite);
}

Int32 GetRoofMaterial(const HostElementRecord& roof) {
  const HostRoofPart& r = roof.roof;
  if (r.overrideMatOn != 0 && r.overrideMat != 0) return r.overrideMat;
  return StructureMaterial(r.structureKind, r.buildingMaterial, r.composite);
}

// Looks for the side's override in the first segment, then falls back to that segment's building
// material. A failed read or a memo without beam segments gives 0.
Int32 GetBeamSideMaterial(const HostElementRecord& beam, Int32 side) {
  HostElementMemo memo{};
  Int32 material = 0;
  if (ReadMemo(beam, memo) && memo.beamSegments != nullptr) {
    const HostSegmentRecord& s = *memo.beamSegments;
    if (side >= 0 && side <= 4) {
      Int32 index = 0;
      // The override records lie 8 bytes apart, the index first and its flag byte 4 bytes later:
      // side 2 has its index at byte 224 and its flag at 228. The copy avoids reading an Int32
      // through a byte address that may not be aligned for it.
      std::memcpy(&index, s.bytes + 208 + 8 * side, sizeof index);
      const UInt8 flag = s.bytes[212 + 8 * side];
      if (flag != 0 && index != 0) material = index;
    }
    if (material == 0) material = GetAttrMaterial(s.seg.buildingMaterial);
  }
  DisposeElemMemo(memo);
  return material;
}

// A veneer thicker than kVeneerMinThickness covers the core, so its building material is the one
// seen; at or below that limit the core's counts. Only the first segment is asked.
Int32 GetColumnMaterial(const HostElementRecord& column) {
  HostElementMemo memo{};
  Int32 material = 0;
  if (ReadMemo(column, memo) && memo.columnSegments != nullptr) {
    const HostSegmentRecord& s = *memo.columnSegments;
    material = s.veneer.veneerThick > kVeneerMinThickness ? GetAttrMaterial(s.veneer.veneerBuildingMaterial)
                                                          : GetAttrMaterial(s.seg.buildingMaterial);
  }
  DisposeElemMemo(memo);
  return material;
}

}  // namespace kl
