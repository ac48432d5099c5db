// The saw-cut collector (Boards/SawCutCollector.hpp).
#include "Boards/SawCutCollector.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "ACAPI/HostCalls.hpp"
#include "Boards/BoardOwner.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/BoardProjection.hpp"
#include "Core/KindRegistry.hpp"
#include "Core/Program.hpp"
#include "Core/Tolerances.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlgeoOps/PolyOffset.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/Relations.hpp"

namespace {

// Half the width of the strip a cut is boxed in, for the duplicate and group tests.
constexpr double kStripHalf = 0.001;
// Boxes this close count as touching.
constexpr double kTouchGap = 0.0001;
// A cut's box reaches half a story up from its story: cuts of one story meet.
constexpr double kStoryDepth = 0.5;
// Collinear within this: the lines lie on one saw path.
constexpr double kCollinearTol = 0.001;
// Lines on one path sharing at least this much are the same cut.
constexpr double kDuplicateOverlap = 0.01;
// A board narrower or lower than this adds nothing to a group.
constexpr double kMinBoardExtent = 0.001;
// Edges shorter than this are not numbered (closing edges of a closed ring).
constexpr double kMinEdge = 0.00002;
// An offset below this leaves the outlines as merged.
constexpr double kMinOffset = 0.0001;
// A cut lies on an edge when its start is within this of the edge's line...
constexpr double kEdgeReach = 0.01;
// ...and it covers at least this fraction of the cut or the edge.
constexpr double kMinCover = 0.001;
// Distances and covers closer than this are equal when choosing the edge.
constexpr double kEdgeTie = 0.00001;
// A cut meets an outline when more than this of it runs inside.
constexpr double kMinHit = 0.00001;
// Numbering of the edges: per outline 1000, on a hole contour 1000000 more.
constexpr int kOutlineStep = 1000;
// An edge number is 1 + 1000 * outline + position, so the fourth edge of the third outline gets 1
// + 2000 + 3 = 2004, and 1002004 if it lies on a hole contour. Numbers stay distinct only while an
// outline has at most 1000 counted edges. GetSawLines sorts by them, so cuts on outer contours
// come before those on holes.
constexpr int kHoleMark = 1000000;

// Bounds in drawing coordinates plus the story they belong to. The story is compared for equality
// only, so boxes of different stories never touch however their bounds lie.
struct Box {
  double xMin, yMin, xMax, yMax;
  int story;
};

// Bounds the cut as a thin strip instead of a bare line, because a horizontal or vertical cut
// would otherwise have a box without width. RemoveDuplicates and AssignSawCuts both use it to rule
// out distant pairs before the costly geometry.
Box StripBox(const CFrameSawLine& cut) {
  CLine2D line;
  line.Set(cut.x1, cut.y1, cut.x2, cut.y2);
  Box b{0, 0, 0, 0, cut.story};
  line.GetStripBounds(kStripHalf, b.xMin, b.yMin, b.xMax, b.yMax);
  return b;
}

bool Touch(const Box& a, const Box& b) {
  return a.story == b.story && a.xMin <= b.xMax + kTouchGap && b.xMin <= a.xMax + kTouchGap &&
         a.yMin <= b.yMax + kTouchGap && b.yMin <= a.yMax + kTouchGap;
}

// The covered fraction of the segment (0 .. length along a unit direction from
// its start) by the interval [b, c].
double Cover(double length, double b, double c) {
  // Written as a negation so that a NaN length is turned away together with zero, before the
  // division below.
  if (!(length > 0)) return 0;
  // Clips the interval to the segment, which needs b <= c; callers swap the ends first. For length
  // 2 and the interval [-1, 0.5] the covered part is 0.5 - 0 and the result 0.25. An interval
  // wholly outside gives a negative difference and so 0.
  const double covered = std::min(length, c) - std::max(0.0, b);
  return covered > 0 ? covered / length : 0;
}

// A uniform grid over boxes of one kind (the cuts' strips, the groups' outlines),
// per story: a query lists each box whose cells meet the query's cells once, in
// ascending index order. Cells are conservative (a box's cells cover it grown by
// kTouchGap), so every box Touch would accept is listed; callers still test Touch.
// A box spanning more than kMaxCells cells, or a query doing so, falls back to
// the plain list, which keeps a single huge box from filling the grid.
class CBoxGrid {
 public:
  explicit CBoxGrid(const std::vector<Box>& boxes) : boxes_(boxes), seen_(boxes.size(), 0) {
    // The cell: the median box extent, so that a typical box covers a few cells.
    std::vector<double> extents;
    // Only finite boxes give an extent: a NaN would break the ordering nth_element needs.
    extents.reserve(boxes.size());
    for (const Box& b : boxes)
      if (Finite(b)) extents.push_back(std::max(b.xMax - b.xMin, b.yMax - b.yMin));
    // Without a finite box the cell keeps its initial size of 1, since there is no median to take.
    if (!extents.empty()) {
      auto mid = extents.begin() + std::ptrdiff_t(extents.size() / 2);
      std::nth_element(extents.begin(), mid, extents.end());
      // The lower limit keeps cell_ above zero when the boxes are points; CellsOf divides by it.
      // The size must be settled before the loop below, as each key depends on it.
      cell_ = std::max(*mid, kMinCell);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const Box& b = boxes[i];
      if (!Finite(b)) continue;  // touches nothing
      Range r;
      // A box without cells goes to the loose list, which every query with cells of its own also
      // walks. It is listed whatever its story, so here the caller's Touch does all the sorting
      // out.
      if (!CellsOf(b, r)) {
        loose_.push_back(i);
        continue;
      }
      for (long long x = r.x0; x <= r.x1; ++x)
        for (long long y = r.y0; y <= r.y1; ++y) cells_[Key(b.story, x, y)].push_back(i);
    }
  }

  // The boxes that may touch `query`, ascending.
  template <class F>
  void ForEachNear(const Box& query, F&& f) {
    if (!Finite(query)) return;
    // A new stamp for each query marks all boxes as unseen without clearing seen_. It is raised
    // before use because seen_ starts at 0, which must not match a running query.
    ++stamp_;
    // The hits are gathered first and handed to f only at the end, so f sees them in ascending
    // order and may itself query this grid.
    std::vector<std::size_t> found;
    Range r;
    if (!CellsOf(query, r)) {
      // Lists every box, loose ones included, already in ascending order, so neither stamps nor
      // sorting are needed.
      for (std::size_t i = 0; i < boxes_.size(); ++i) found.push_back(i);
    } else {
      for (long long x = r.x0; x <= r.x1; ++x)
        for (long long y = r.y0; y <= r.y1; ++y) {
          const auto it = cells_.find(Key(query.story, x, y));
          if (it == cells_.end()) continue;
          for (std::size_t i : it->second)
            if (seen_[i] != stamp_) {
              seen_[i] = stamp_;
              found.push_back(i);
            }
        }
      for (std::size_t i : loose_)
        if (seen_[i] != stamp_) {
          seen_[i] = stamp_;
          found.push_back(i);
        }
      // Cells are visited by position and the loose boxes come last, so the indices arrive mixed.
      // Sorting gives callers the same order as a plain loop over all boxes.
      std::sort(found.begin(), found.end());
    }
    for (std::size_t i : found) f(i);
  }

 private:
  static constexpr double kMinCell = 0.01;
  static constexpr long long kMaxCells = 4096;
  struct Range {
    long long x0, y0, x1, y1;
  };
  // Mixes the cell coordinates and the story into one hash. Colliding keys cost only time, since
  // the map still compares the whole tuple.
  struct KeyHash {
    std::size_t operator()(const std::tuple<int, long long, long long>& k) const {
      const std::size_t a = std::hash<long long>()(std::get<1>(k));
      const std::size_t b = std::hash<long long>()(std::get<2>(k));
      return a * 1000003u ^ b * 998244353u ^ std::size_t(std::get<0>(k));
    }
  };
  static bool Finite(const Box& b) {
    return std::isfinite(b.xMin) && std::isfinite(b.yMin) && std::isfinite(b.xMax) && std::isfinite(b.yMax);
  }
  static std::tuple<int, long long, long long> Key(int story, long long x, long long y) { return {story, x, y}; }
  // Gives the inclusive range of cells under the box grown by kTouchGap, or false when the box
  // must be handled without cells. With a cell of 0.5, a box from 1.0 to 1.4 covers floor(0.9999 /
  // 0.5) = 1 to floor(1.4001 / 0.5) = 2, so two columns.
  bool CellsOf(const Box& b, Range& r) const {
    const double x0 = std::floor((b.xMin - kTouchGap) / cell_), x1 = std::floor((b.xMax + kTouchGap) / cell_);
    const double y0 = std::floor((b.yMin - kTouchGap) / cell_), y1 = std::floor((b.yMax + kTouchGap) / cell_);
    // Far out or huge: no cells (the caller lists it loose).
    constexpr double kFar = 1e15;
    // The limit comes before the casts below because converting a double outside the range of long
    // long is undefined. The negated form also turns NaN away.
    if (!(std::fabs(x0) < kFar && std::fabs(x1) < kFar && std::fabs(y0) < kFar && std::fabs(y1) < kFar)) return false;
    // Counted in double: with coordinates up to 1e15 the product could overflow an integer.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > double(kMaxCells)) return false;
    r = Range{(long long)x0, (long long)y0, (long long)x1, (long long)y1};
    return true;
  }

  // A reference, not a copy: the caller's vector must outlive the grid and keep its size and
  // order, since the cells store indices into it.
  const std::vector<Box>& boxes_;
  double cell_ = 1;
  std::unordered_map<std::tuple<int, long long, long long>, std::vector<std::size_t>, KeyHash> cells_;
  std::vector<std::size_t> loose_;
  // For each box, the stamp of the last query that listed it. A box spanning several cells is met
  // several times but added once.
  std::vector<unsigned> seen_;
  unsigned stamp_ = 0;
};

std::string ObjectId(const CFrameCmdContext& ctx, const API_Guid& guid) { return ctx.Scope().GetElemIdCached(guid); }

void SelectObject(const CFrameCmdContext& ctx, const API_Guid& guid) { ctx.Scope().SelectElem(guid); }

std::string Length(double value) { return FormatLengthText(value); }

}  // namespace

// --- groups -----------------------------------------------------------------------------

void CFrameSawGroup::GetEdges(std::vector<CFrameSawEdge>& out) const {
  // Rebuilds the list from the current outlines, so the numbers hold only until a board is added
  // or the outlines are offset.
  out.clear();
  for (std::size_t k = 0; k < outlines.size(); ++k) {
    std::vector<Seg2D> segs;
    std::vector<int> contours;
    outlines[k].GetEdgeSegments(segs, true, true, &contours, nullptr, true);
    int i = 0;
    for (std::size_t s = 0; s < segs.size(); ++s) {
      const Seg2D& e = segs[s];
      // A skipped edge does not advance i either, so the remaining edges are numbered without a
      // gap. GetSawLines relies on this to recognise neighbouring edges by consecutive numbers.
      if (std::hypot(e.x2 - e.x1, e.y2 - e.y1) < kMinEdge) continue;
      const bool hole = s < contours.size() && contours[s] > 0;
      CFrameSawEdge edge{e.x1, e.y1, e.x2, e.y2, 1 + kOutlineStep * int(k) + i, hole ? 1 : 0};
      if (hole) edge.number += kHoleMark;
      out.push_back(edge);
      // The position runs on through all contours of the outline. If four outer edges come first,
      // the first hole edge gets 1 + 4 + 1000000 = 1000005.
      ++i;
    }
  }
}

// Maps the board's outline into the group's plane, then into drawing coordinates, and merges it
// with the outlines already there. Returns false and leaves the group unchanged when the outline
// cannot be had or finished, or is too small.
bool CFrameSawGroup::AddBoard(CFrameBoardPanel& master) {
  CklgeoPoly mapped;
  if (!GetBoardOutlineIn(master, plane, mapped)) return false;
  CklgeoPoly moved = mapped;
  // Scales first and shifts second; GetSawLines undoes this in the opposite order. The radius is a
  // length, so it is scaled but not shifted: with zoom 0.5 and offset 10, x = 4 becomes 12 and r =
  // 2 becomes 1.
  for (CklgeoVertex& v : moved.vertices) {
    v.x = offsetX + zoom * v.x;
    v.y = offsetY + zoom * v.y;
    v.cx = offsetX + zoom * v.cx;
    v.cy = offsetY + zoom * v.cy;
    v.r *= zoom;
    v.invlen = -1.0;
  }
  moved.UpdateDescriptor(true);
  if (!moved.Finish()) return false;
  KlgeoBox box;
  moved.GetVertexBounds(box);
  // The negated comparisons also turn away bounds that are NaN.
  if (!(box.xMax - box.xMin > kMinBoardExtent) || !(box.yMax - box.yMin > kMinBoardExtent)) return false;
  outlines.AddMerged(moved);
  return true;
}

// --- the collector ----------------------------------------------------------------------

CFrameSawGroup& CFrameSawCutCollector::AddGroup(const API_Guid& layer, int key) {
  // Each group is allocated on its own because layerMap_ and the touched lists keep plain pointers
  // to it, which must survive groups_ growing.
  groups_.push_back(std::make_unique<CFrameSawGroup>());
  groups_.back()->key = key;
  layerMap_.emplace(layer, groups_.back().get());
  return *groups_.back();
}

// Finds the group of a drawing by its key, or makes one from the given copy. The search starts at
// `first`, so an equal key in a group made earlier, for another element, is not picked up. Returns
// null if no group exists yet and the copy is no usable projection.
CFrameSawGroup* CFrameSawCutCollector::GetGroup(const API_Guid& layer, CFrameBoardPanel& copy, int key,
                                                std::size_t first) {
  for (std::size_t i = first; i < groups_.size(); ++i) {
    if (groups_[i]->key != key) continue;
    bool listed = false;
    const auto range = layerMap_.equal_range(layer);
    // Checks that the layer is not yet linked to this group: a second link would make GetSawLines
    // return the group's cuts twice.
    for (auto it = range.first; it != range.second; ++it) listed = listed || it->second == groups_[i].get();
    if (!listed) layerMap_.emplace(layer, groups_[i].get());
    return groups_[i].get();
  }
  FrameVec x, y, view;
  if (GetBoardProjAxes(copy, x, y, view) != kBoardProjCode || ResolveProjMaster(copy) == nullptr) return nullptr;
  CFrameSawGroup& group = AddGroup(layer, key);
  // Story, plane, offset and zoom come from the first copy met with this key. Later copies join
  // without a check, so copies sharing a key are taken to share one drawing.
  group.story = copy.Elem().header.floorInd;
  GetBoardPlanePoly(copy, group.plane);
  group.offsetX = copy.Elem().object.pos.x;
  group.offsetY = copy.Elem().object.pos.y;
  group.zoom = GetBoardProjZoom(copy);
  return &group;
}

// Walks from the layer's boards over their drawing copies to the groups. It is the master board's
// outline that gets merged, while the copy tells which drawing it belongs to.
void CFrameSawCutCollector::AddLayerOutlines(const CFrameCmdContext& ctx, const API_Guid& layer, std::size_t first,
                                             std::vector<CFrameSawGroup*>& touched) {
  CFrameElemRelations layerRelations;
  if (!layerRelations.OpenGuid(layer, false) && layerRelations.error != NoError) return;
  for (CFrameBoardPanel* board : CollectLayerBoards(ctx, layer, layerRelations.relations)) {
    // Insulation slabs are not cut on the saw: their outlines would claim the cuts
    // of the sheets drawn over them.
    if (IsBoardProjCopy(*board) || board->GetBoardKind() == kBoardKindInsulation) continue;
    for (const auto& [key, relation] : board->GetRelations().Relations()) {
      if (relation.type != kRelDrawingCopy) continue;
      auto* copy = dynamic_cast<CFrameBoardPanel*>(ctx.GetElem(relation.guid, kElemKindsAll));
      if (copy == nullptr || copy->DeleteState() != kDeleteNone) continue;
      CFrameSawGroup* group = GetGroup(layer, *copy, relation.flag1, first);
      // GetGroup may already have made the group when AddBoard turns the outline down, so a group
      // can stay without outlines. AssignSawCuts passes over such groups.
      if (group == nullptr || !group->AddBoard(*board)) continue;
      group->copies.push_back(copy->Guid());
      // Each group is listed once, however many boards it has: OffsetGroups would otherwise grow
      // its outlines repeatedly.
      if (std::find(touched.begin(), touched.end(), group) == touched.end()) touched.push_back(group);
    }
  }
}

// Gives each drawing of the element that is not yet taken to one of the layers without a drawing
// of their own. The candidates are prepared first, then the copies of all layers' boards are
// matched against them by viewing direction and depth.
void CFrameSawCutCollector::AddToElementDrawings(const CFrameCmdContext& ctx, const std::vector<API_Guid>& candidates,
                                                 const std::vector<API_Guid>& layers,
                                                 std::vector<CFrameSawGroup*>& touched, std::size_t drawnFirst) {
  struct Candidate {
    API_Guid layer;
    std::vector<CFrameBoardPanel*> boards;
    Vec3D normal;
    FrameVec origin;
  };
  std::vector<Candidate> found;
  for (const API_Guid& layer : candidates) {
    CFrameElemRelations relations;
    if (!relations.OpenGuid(layer, false)) continue;
    Candidate c{layer, {}, {}, {}};
    for (CFrameBoardPanel* board : CollectLayerBoards(ctx, layer, relations.relations))
      if (!IsBoardProjCopy(*board) && board->GetBoardKind() != kBoardKindInsulation) c.boards.push_back(board);
    if (c.boards.empty()) continue;
    // The first board stands for the whole layer, in direction as well as in depth. The check
    // above makes sure there is one.
    c.normal = c.boards.front()->PlanePoly().Normal();
    c.origin = GetBoardOrigin3D(*c.boards.front());
    found.push_back(std::move(c));
  }
  if (found.empty()) return;
  // Groups made from here on belong to this step. Since a key is skipped once it is in `keys`,
  // GetGroup makes a new group each time, and `touched` needs no test for repeats.
  const std::size_t start = groups_.size();
  std::vector<int> keys;  // the drawings given away, by key
  for (std::size_t i = drawnFirst; i < start; ++i) keys.push_back(groups_[i]->key);
  for (const API_Guid& other : layers) {
    CFrameElemRelations otherRelations;
    if (!otherRelations.OpenGuid(other, false)) continue;
    for (CFrameBoardPanel* board : CollectLayerBoards(ctx, other, otherRelations.relations))
      for (const auto& [key, relation] : board->GetRelations().Relations()) {
        if (relation.type != kRelDrawingCopy || std::find(keys.begin(), keys.end(), relation.flag1) != keys.end())
          continue;
        auto* copy = dynamic_cast<CFrameBoardPanel*>(ctx.GetElem(relation.guid, kElemKindsAll));
        FrameVec x, y, view;
        if (copy == nullptr || copy->DeleteState() != kDeleteNone ||
            GetBoardProjAxes(*copy, x, y, view) != kBoardProjCode)
          continue;
        // The layer the drawing looks at square on, nearest the viewer (the copy's
        // view vector points from the drawing towards its viewer): the sheets behind
        // it are hidden in the drawing.
        const Candidate* best = nullptr;
        // The absolute value accepts layers facing either way. A greater product of view and
        // origin means nearer the viewer: of layers at 0.10 and 0.25 along the view, the one at
        // 0.25 wins. Within kEdgeTie the earlier candidate keeps its place.
        for (const Candidate& c : found)
          if (std::fabs(view.Dot(c.normal)) >= kCosOneDegree &&
              (best == nullptr || view.Dot(c.origin) > view.Dot(best->origin) + kEdgeTie))
            best = &c;
        if (best == nullptr) continue;
        CFrameSawGroup* group = GetGroup(best->layer, *copy, relation.flag1, start);
        if (group == nullptr) continue;
        // The key is marked as used only once a group exists, so after a failure another copy of
        // the same drawing can still be tried.
        keys.push_back(relation.flag1);
        for (CFrameBoardPanel* mine : best->boards) group->AddBoard(*mine);
        group->copies.push_back(copy->Guid());
        touched.push_back(group);
      }
  }
}

void CFrameSawCutCollector::OffsetGroups(const CFrameCmdContext& ctx, const std::vector<CFrameSawGroup*>& groups,
                                         double offset, const API_Guid& element) {
  // The sign of the offset is kept and only its size is tested; a NaN offset also ends here.
  if (!(std::fabs(offset) > kMinOffset)) return;
  for (CFrameSawGroup* group : groups) {
    // Works on a copy, so a failed offset leaves the group with its merged outlines and its cuts
    // can still be assigned.
    CklgeoPolyList grown = group->outlines;
    if (klgeo::Offset(grown, offset)) {
      group->outlines = std::move(grown);
    } else {
      ctx.LogF(nullptr, "WARNING: Adjusting saw cuts offset, processing polygon hole failed in element %s\n",
               ObjectId(ctx, element).c_str());
    }
  }
}

// Handles a layer together with the layers related to it as one element. `done` is shared with
// Collect, so a layer reached here through a relation is not taken again when its own entry comes
// up.
void CFrameSawCutCollector::AddElementOutlines(const CFrameCmdContext& ctx, const API_Guid& layerObject,
                                               kl::GuidSet& done, double offset) {
  std::vector<API_Guid> layers;
  if (kl::InsertGuid(done, layerObject)) layers.push_back(layerObject);
  CFrameElemRelations relations;
  if (relations.OpenGuid(layerObject, false))
    for (const auto& [key, relation] : relations.relations.Relations())
      if (relation.type == kRelLayerLayer && kl::InsertGuid(done, relation.guid)) layers.push_back(relation.guid);
  // Marks where this element's groups begin, which confines the key search in GetGroup to them.
  const std::size_t first = groups_.size();
  std::vector<CFrameSawGroup*> touched;
  // All layers must be through before the test below, which takes a layer without an entry in
  // layerMap_ as undrawn.
  for (const API_Guid& layer : layers) AddLayerOutlines(ctx, layer, first, touched);
  // Layers shown only in another layer's drawing (sheathing in the core's elevation).
  std::vector<API_Guid> undrawn;
  for (const API_Guid& layer : layers)
    if (layerMap_.count(layer) == 0) undrawn.push_back(layer);
  if (!undrawn.empty()) AddToElementDrawings(ctx, undrawn, layers, touched, first);
  // The offset comes last, on the merged outlines. Applied before merging, it would also move the
  // seams between adjoining boards.
  OffsetGroups(ctx, touched, offset, layerObject);
}

// Outlines and cuts are gathered in one pass in whatever order the objects come, which works
// because cuts are matched to groups only after the loop.
void CFrameSawCutCollector::Collect(const CFrameCmdContext& ctx, double offset) {
  const CFrameKindRegistry& kinds = ctx.Services().Kinds();
  const kl::CElemListHolder& objects = ctx.Scope().GetAllObjects();
  kl::GuidSet done;
  bool hiddenNoted = false;
  for (std::size_t i = 0; i < objects.Count(); ++i) {
    const kl::CElemListHolder::CElem* entry = objects.GetItem(i);
    if (entry == nullptr || done.count(entry->guid) != 0) continue;
    if (kinds.IsLibPartOf(entry->libInd, FramePart::Element)) {
      AddElementOutlines(ctx, entry->guid, done, offset);
    } else if (kinds.IsLibPartOf(entry->libInd, FramePart::BoardsObject)) {
      if (HostElementFilter(&entry->guid, HostFilter::OnVisLayer, 0, nullptr) == 1) {
        kl::InsertGuid(done, entry->guid);
        CFrameSawLine line;
        line.ReadFromObject(entry->guid);
        AddSawCut(line);
      } else if (!hiddenNoted) {
        hiddenNoted = true;
        HostElementRecord record{};
        objects.GetElem(i, record);
        ctx.LogF(nullptr, "NOTE: Skipping %s from hidden layer, floor number for the first skipped=%d\n",
                 kSawCutPartName, int(record.header.floorInd));
      }
    }
  }
  // Duplicates go first: AssignSawCuts stores plain pointers to the cuts in the groups, so no cut
  // may be removed from sawCuts_ afterwards.
  RemoveDuplicates(ctx);
  AssignSawCuts(ctx);
}

void CFrameSawCutCollector::RemoveDuplicates(const CFrameCmdContext& ctx) {
  const std::size_t n = sawCuts_.size();
  std::vector<Box> boxes(n);
  std::vector<CLine2D> lines(n);
  for (std::size_t i = 0; i < n; ++i) {
    boxes[i] = StripBox(*sawCuts_[i]);
    lines[i].Set(sawCuts_[i]->x1, sawCuts_[i]->y1, sawCuts_[i]->x2, sawCuts_[i]->y2);
  }
  std::vector<char> duplicate(n, 0);
  auto compare = [&](std::size_t a, std::size_t b) {
    if (!Touch(boxes[a], boxes[b])) return;
    double overlap = 0;
    CLine2D first = lines[a];
    // Both conditions are needed. Cuts from 0 to 5 and from 4.995 to 8 on one line share just
    // 0.005 and both stay, while one from 1 to 4 shares 3 with the first and is marked.
    if (!first.CollinearOverlap(lines[b], kCollinearTol, &overlap, false) || !(overlap >= kDuplicateOverlap)) return;
    // The shorter one goes; of two equally long ones the later in the list.
    duplicate[lines[a].length < lines[b].length ? a : b] = 1;
  };
  // Every pair a < b whose boxes touch, each once; the marks do not depend on the
  // order the pairs come in.
  if (allPairs) {
    for (std::size_t a = 0; a < n; ++a)
      for (std::size_t b = a + 1; b < n; ++b) compare(a, b);
  } else {
    CBoxGrid grid(boxes);
    for (std::size_t a = 0; a < n; ++a)
      grid.ForEachNear(boxes[a], [&](std::size_t b) {
        // The grid also lists the cut itself and reports each pair from both sides; b > a leaves
        // every pair once, with the earlier cut as a.
        if (b > a) compare(a, b);
      });
  }
  std::vector<std::unique_ptr<CFrameSawLine>> kept;
  kept.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (duplicate[i] == 0) {
      // Moves only the pointer, so the cut keeps its address and the survivors keep their order.
      // The dropped cuts stay in sawCuts_ until the end, which lets the message below still read
      // them.
      kept.push_back(std::move(sawCuts_[i]));
      continue;
    }
    const CFrameSawLine& cut = *sawCuts_[i];
    HostElementRecord record{};
    if (!IsNullGuid(cut.guid) && kl::GetElemByGuid(0, cut.guid, record) == NoError) SelectObject(ctx, cut.guid);
    ctx.LogF(nullptr, "Saw cut id=%s x1=%0.3f y1=%0.3f x2=%0.3f y2=%0.3f is duplicate and not collected\n",
             ObjectId(ctx, cut.guid).c_str(), cut.x1, cut.y1, cut.x2, cut.y2);
  }
  sawCuts_ = std::move(kept);
}

void CFrameSawCutCollector::AssignSawCuts(const CFrameCmdContext& ctx) {
  struct GroupBox {
    Box box;
    CFrameSawGroup* group;
    CklgeoPolyList outers;
  };
  std::vector<GroupBox> boxes;
  for (const auto& group : groups_) {
    if (group->outlines.empty()) continue;
    GroupBox g{{0, 0, 0, 0, group->story}, group.get(), {}};
    bool firstBox = true;
    for (const CklgeoPoly& outline : group->outlines) {
      KlgeoBox b;
      outline.GetVertexBounds(b);
      // The first outline sets the box. Starting from the zeros would stretch every box to the
      // drawing's origin.
      if (firstBox) g.box.xMin = b.xMin, g.box.yMin = b.yMin, g.box.xMax = b.xMax, g.box.yMax = b.yMax;
      g.box.xMin = std::min(g.box.xMin, b.xMin);
      g.box.yMin = std::min(g.box.yMin, b.yMin);
      g.box.xMax = std::max(g.box.xMax, b.xMax);
      g.box.yMax = std::max(g.box.yMax, b.yMax);
      firstBox = false;
      CklgeoPoly outer;
      // Holes are left out, so a cut inside or along an opening still meets its board.
      if (outline.CopyOuterContour(outer) && outer.Finish()) g.outers.push_back(std::move(outer));
    }
    boxes.push_back(std::move(g));
  }
  // Runs parallel to `boxes`: index i from the grid is used to look up boxes[i], so both must keep
  // the same order.
  std::vector<Box> groupBoxes;
  groupBoxes.reserve(boxes.size());
  for (const GroupBox& g : boxes) groupBoxes.push_back(g.box);
  CBoxGrid grid(groupBoxes);
  for (const auto& cut : sawCuts_) {
    const Box strip = StripBox(*cut);
    int count = 0;
    CFrameSawGroup* found = nullptr;
    auto test = [&](std::size_t i) {
      const GroupBox& g = boxes[i];
      if (!Touch(strip, g.box)) return;
      for (const CklgeoPoly& outer : g.outers) {
        bool hit = false;
        double length = 0;
        outer.SegmentHit(0, cut->x1, cut->y1, cut->x2, cut->y2, true, &hit, &length);
        if (length > kMinHit) {
          // Counts outer contours, not groups: a cut that meets two separate outlines of one group
          // also gives 2.
          ++count;
          found = g.group;
        }
      }
    };
    if (allPairs) {
      for (std::size_t i = 0; i < boxes.size(); ++i) test(i);
    } else {
      grid.ForEachNear(strip, test);
    }
    // Only an unambiguous cut is assigned. With 0 or several hits it is selected and logged, joins
    // no group, and so is missing from what GetSawLines returns.
    if (count == 1) {
      found->sawCuts.push_back(cut.get());
      continue;
    }
    SelectObject(ctx, cut->guid);
    ctx.LogF(nullptr, "Saw line id=%s (%s, %s) -> (%s, %s), should be related to single proj but is related to %d.\n",
             ObjectId(ctx, cut->guid).c_str(), Length(cut->x1).c_str(), Length(cut->y1).c_str(),
             Length(cut->x2).c_str(), Length(cut->y2).c_str(), count);
  }
}

void CFrameSawCutCollector::GetSawLines(const CFrameCmdContext& ctx, const API_Guid& layer,
                                        const CPlanePoly& layerPlane, std::vector<CFrameSawLine>& out, bool reverse,
                                        double offset) {
  out.clear();
  // The first call collects for all layers at once. Later calls reuse that result, so their
  // `offset` has no effect.
  if (!collected_) {
    Collect(ctx, offset);
    collected_ = true;
  }
  std::vector<CFrameSawEdge> edges;
  const auto range = layerMap_.equal_range(layer);
  for (auto it = range.first; it != range.second; ++it) {
    const CFrameSawGroup& group = *it->second;
    group.GetEdges(edges);
    // Sorting and turning below apply only from here on, so the cuts of one drawing stay together
    // in the output.
    const std::size_t begin = out.size();
    for (const CFrameSawLine* cut : group.sawCuts) {
      // A copy, because other layers may share this group and need the cut in drawing coordinates.
      CFrameSawLine line = *cut;
      CLine2D along;
      along.Set(line.x1, line.y1, line.x2, line.y2);
      const double length = along.length, ux = along.Ux(), uy = along.Uy();
      const CFrameSawEdge* best = nullptr;
      // t and u hold the distance and cover of the best edge so far. Starting t at kEdgeReach
      // makes the first test also the limit for the search; with u at 0, the first edge to pass it
      // is taken.
      double t = kEdgeReach, u = 0;
      for (const CFrameSawEdge& edge : edges) {
        CLine2D e;
        e.Set(edge.x1, edge.y1, edge.x2, edge.y2);
        if (std::fabs(ux * e.Ux() + uy * e.Uy()) < kCosOneDegree) continue;
        // Positions of the edge's ends along the cut, measured from the cut's start. They come out
        // in falling order when the edge runs against the cut, hence the swap.
        double b = (edge.x1 - line.x1) * ux + (edge.y1 - line.y1) * uy;
        double c = (edge.x2 - line.x1) * ux + (edge.y2 - line.y1) * uy;
        if (b > c) std::swap(b, c);
        double cover = Cover(length, b, c);
        const double a = (edge.x1 - line.x1) * -uy + (edge.y1 - line.y1) * ux;
        if (std::fabs(a) - kEdgeTie > t || cover < kMinCover) continue;
        double eb = (line.x1 - edge.x1) * e.Ux() + (line.y1 - edge.y1) * e.Uy();
        double ec = (line.x2 - edge.x1) * e.Ux() + (line.y2 - edge.y1) * e.Uy();
        if (eb > ec) std::swap(eb, ec);
        // The limit above looks at the share of the cut; for ranking, the larger of the two shares
        // counts. A cut of length 4 over a whole edge of length 2 has shares 0.5 and 1 and ranks
        // with 1.
        cover = std::max(cover, Cover(e.length, eb, ec));
        const double f = std::fabs((line.x1 - edge.x1) * -e.Uy() + (line.y1 - edge.y1) * e.Ux());
        // A clearly nearer edge wins even with less cover: 0.001 away with cover 0.1 beats 0.004
        // away with 0.3. Cover decides between edges about equally near, as the test on a has
        // dropped those farther off.
        if (t > f + kEdgeTie || u < cover) {
          best = &edge;
          t = f;
          u = cover;
        }
      }
      // Without a matching edge the line keeps the index and hole mark it was collected with and
      // is still returned.
      if (best != nullptr) {
        line.lineIndex = best->number;
        line.isHole = best->isHole;
      }
      // From the drawing into the layer's face plane.
      const double zoom = group.zoom > 0 ? group.zoom : 1;
      // Undoes the scaling of AddBoard: with offset 10 and zoom 0.5, x = 12 goes back to 4.
      double x1 = (line.x1 - group.offsetX) / zoom, y1 = (line.y1 - group.offsetY) / zoom;
      double x2 = (line.x2 - group.offsetX) / zoom, y2 = (line.y2 - group.offsetY) / zoom;
      layerPlane.MapPointFrom(group.plane, &x1, &y1, false);
      layerPlane.MapPointFrom(group.plane, &x2, &y2, false);
      line.x1 = x1, line.y1 = y1, line.x2 = x2, line.y2 = y2;
      out.push_back(line);
    }
    // Whole edge numbers: a strict weak order; equal numbers keep collection order.
    std::stable_sort(out.begin() + std::ptrdiff_t(begin), out.end(),
                     [](const CFrameSawLine& a, const CFrameSawLine& b) { return a.lineIndex < b.lineIndex; });
    const bool facesAway = group.plane.Normal().Dot(layerPlane.Normal()) < 0;
    // A drawing seen from behind and a requested reversal cancel each other, so the lines are
    // turned only when exactly one of the two holds.
    if (reverse == facesAway) continue;
    for (std::size_t i = begin; i < out.size(); ++i) out[i].Reverse();
    // Turning the direction also turns the order along each run of consecutive edges, while the
    // numbers stay ascending. Cuts A1 B2 C3 D7 form the runs 1 to 3 and 7 and become C1 B2 A3 D7.
    // Equal numbers end a run.
    for (std::size_t i = begin; i < out.size();) {
      std::size_t j = i + 1;
      while (j < out.size() && out[j].lineIndex == out[j - 1].lineIndex + 1) ++j;
      std::vector<int> numbers;
      for (std::size_t k = i; k < j; ++k) numbers.push_back(out[k].lineIndex);
      std::reverse(out.begin() + std::ptrdiff_t(i), out.begin() + std::ptrdiff_t(j));
      for (std::size_t k = i; k < j; ++k) out[k].lineIndex = numbers[k - i];
      i = j;
    }
  }
}

CFrameSawCutHooks& SawCutHooks() { return Program().Get<CFrameSawCutHooks>(); }

double BoardSawMove() {
  // An unset hook and a value that is not finite both give 0, so callers can calculate with the
  // result directly.
  const auto& move = SawCutHooks().sawMove;
  const double value = move ? move() : 0;
  return std::isfinite(value) ? value : 0;
}

CFrameSawCutCollector& CommandSawCutCollector(const CFrameCmdContext& ctx) {
  // The collector lives in the scope's cache, so later calls in the same scope get the one already
  // filled. The slot has no type of its own: the cast below needs it to hold nothing but this
  // class, while make_shared keeps the matching destructor.
  std::shared_ptr<void>& held = ctx.Scope().Caches().ElemOpData().sawCutCollector;
  if (held == nullptr) held = std::make_shared<CFrameSawCutCollector>();
  return *static_cast<CFrameSawCutCollector*>(held.get());
}
