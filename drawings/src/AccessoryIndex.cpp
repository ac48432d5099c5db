// The accessory index (Drawings/AccessoryIndex.hpp).
#include "Drawings/AccessoryIndex.hpp"

#include <cstdio>
#include <memory>

#include "Drawings/LabelSlots.hpp"
#include "Drawings/ViewMarkings.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ProjRun.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/Relations.hpp"

namespace {

// An accessory's point stands in the index as a box this far round it (model metres).
constexpr double kPointBox = 0.05;
// The index's cell: about a drawing's part, so a frame meets a few cells.
constexpr double kIndexCell = 2.0;

// A marker or anchor found in the plan, with the entry that owns it. Owners are stored as entry +
// 1 so that 0 can mean none: entry 0 is kept as 1.
struct SPoint {
  API_Guid guid{};
  API_Coord at{};
  Int16 story = 0;
  std::size_t owner = 0;  // entry + 1, 0 none
};

// Turns the text form of a part's GUID into the library index that placed objects carry, so that
// the loop in Build compares plain numbers.
Int32 PartIndex(const char* guid) {
  return kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(guid));
}

}  // namespace

// Rebuilds the index from scratch in two passes: the first gathers accessory points and drawing
// frames, the second gives each frame's element the points lying inside the frame. The old content
// is cleared first, so if the objects cannot be listed the index is left empty.
void CFrameAccIndex::Build(const CFrameCmdContext& ctx) {
  byLayer_.clear();
  entries_.clear();
  const Int32 marker = PartIndex(kElementMarkerPart), anchor = PartIndex(kLiftingAnchorPart);
  kl::CElemListHolder objects;
  if (objects.Fill(HostElemType::Object, 0, true) != NoError) return;
  std::vector<SPoint> points;
  CFrameLabelIndex index(API_Coord{0, 0}, kIndexCell);
  std::vector<HostElementRecord> frames;
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    HostElementRecord record{};
    if (objects.GetElem(i, record) != NoError || record.header.typeID != HostElemType::Object) continue;
    const Int32 part = record.object.libInd;
    // The check for a positive index keeps objects without a library part from matching a marker
    // or anchor part that was itself not found.
    if (part > 0 && (part == marker || part == anchor)) {
      const API_Coord p = record.object.pos;
      points.push_back(SPoint{record.header.guid, p, record.header.floorInd, 0});
      // Has to stay paired with the push_back above: Query answers with positions in the order of
      // adding, and these are used directly as positions in points.
      index.Add(SFrameLabelItem{{{p.x - kPointBox, p.y - kPointBox},
                                 {p.x + kPointBox, p.y - kPointBox},
                                 {p.x + kPointBox, p.y + kPointBox},
                                 {p.x - kPointBox, p.y + kPointBox}},
                                0});
    } else if (IsDrawingFrame(record, false)) {
      frames.push_back(record);
    }
  }
  std::vector<int> found;
  for (const HostElementRecord& frame : frames) {
    CFrameElemRelations relations;
    relations.OpenGuid(frame.header.guid, false);
    const CFrameRelation* shown = relations.error == NoError ? relations.relations.FirstOfType(kRelFrameLayer) : nullptr;
    if (shown == nullptr) continue;
    std::size_t entry = 0;
    // An element can have several frames. The first one opens it and registers all its layers, so
    // later frames reuse the entry without opening the element again.
    if (auto known = byLayer_.find(shown->guid); known != byLayer_.end()) {
      entry = known->second;
    } else {
      CFrameElemParent element;
      try {
        if (!element.Open(ctx, shown->guid)) continue;
      } catch (const std::exception& e) {
        ctx.LogException(e, "Accessory index: the element of a drawing");
        continue;
      }
      CFrameElem* master = element.GetMasterElem();
      if (master == nullptr) continue;
      entry = entries_.size();
      entries_.push_back(SEntry{master->GetGuid(), element.GetId(), {}});
      for (const auto& layer : element.layers)
        if (layer != nullptr) byLayer_.emplace(layer->GetGuid(), entry);
      // Makes sure the layer named by the frame is found next time even if the loop did not list
      // it; emplace leaves an existing key alone.
      byLayer_.emplace(shown->guid, entry);
    }
    const API_Coord p = frame.object.pos;
    const double x2 = p.x + frame.object.xRatio, y2 = p.y + frame.object.yRatio;
    index.Query(API_Box{p.x, p.y, x2, y2}, found);
    for (int n : found) {
      SPoint& point = points[std::size_t(n)];
      // The query works on boxes and is only a coarse sieve. For a frame from x = 0 to 2, a point
      // at 2.03 has a box starting at 1.98 and is reported, but is dropped here. Points exactly on
      // the edge count as inside; those on another storey do not.
      if (point.story != frame.header.floorInd || point.at.x < p.x || point.at.x > x2 || point.at.y < p.y ||
          point.at.y > y2)
        continue;
      // The first element to reach a point keeps it. Another frame of the same element changes
      // nothing, so no accessory is listed twice; a frame of a different element is merely logged.
      if (point.owner == 0) {
        point.owner = entry + 1;
        entries_[entry].accessories.push_back(point.guid);
      } else if (point.owner != entry + 1) {
        const std::string guid = GS::Guid(point.guid).ToString();
        ctx.LogF(nullptr,
                 "Accessory obj GUID=%s x=%0.3f y=%0.3f floor=%d connected to many owners, just first collected. "
                 "First elem id=%s, next elem id=%s",
                 guid.c_str(), point.at.x, point.at.y, int(point.story), entries_[point.owner - 1].id.c_str(),
                 entries_[entry].id.c_str());
      }
    }
  }
}

// The pointer leads into entries_ and is valid until the next Build; null means no drawing frame
// led to this layer.
const CFrameAccIndex::SEntry* CFrameAccIndex::Find(const API_Guid& layer) const {
  const auto it = byLayer_.find(layer);
  return it != byLayer_.end() ? &entries_[it->second] : nullptr;
}

// Scans all objects for a single answer, so a caller with many elements does better to build one
// index and call Find on it. If the element is not found, out keeps its earlier content.
void FindElementAccessories(const CFrameCmdContext& ctx, const API_Guid& element, std::vector<API_Guid>& out) {
  CFrameAccIndex index;
  index.Build(ctx);
  if (const CFrameAccIndex::SEntry* entry = index.Find(element)) out = entry->accessories;
}
