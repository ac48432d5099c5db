// The grid of element boxes (ElementIndexes.hpp).
#include "ElementIndexes.hpp"

#include <algorithm>
#include <cmath>

#include "Bounds.hpp"
#include "ElementKinds.hpp"
#include "SpHost/PlanLook.hpp"

namespace SpHost {

namespace {

// The side of a grid cell: about a room's width, so that a click looks at a few
// cells' elements, and a plank or a wall of a house covers a handful of cells.
constexpr double kCell = 2.0;
// An element covering more cells than this (a slab, a roof over a whole house) is
// kept in one list looked at for every point instead of in hundreds of cells.
constexpr double kMostCells = 256.0;
// Cell numbers stay within this, so that a far-out box cannot wrap a cell key.
constexpr double kFarthestCell = 1e9;
// Candidates are found with this much more than the reach the caller asks for:
// the caller's own test measures distances with rounding of its own, and a
// candidate too many costs one test, a candidate too few a wrong answer.
constexpr double kSlack = 1e-9;

UInt64 CellKey(Int32 x, Int32 y) { return (UInt64(UInt32(x)) << 32) | UInt32(y); }

bool InGrid(double v) { return std::isfinite(v) && std::fabs(v / kCell) < kFarthestCell; }

Int32 CellOf(double v) { return Int32(std::floor(v / kCell)); }

bool IsOpening(const Element& e) { return e.Type() == HostElemType::Window || e.Type() == HostElemType::Door; }

// A label's leader runs to its parent's box: the label's look reads another element.
bool ReadsAnotherElement(const Element& e) {
  // A section window's element shows the cut of its floor-plan element.
  return (e.Type() == HostElemType::Label && !IsNullGuid(e.rec.label().parent)) || e.Type() == HostElemType::SectElem;
}

// The extent of the primitives a plan pick tests (lines, polylines, polygon
// contours; arcs of polygons by their chords, whose ends are the contour's points).
bool LookBox(const std::vector<Primitive>& look, API_Box3D& box) {
  BoxAccumulator acc;
  for (const Primitive& prim : look) {
    switch (prim.rec.header.typeID) {
      case HostPrimKind::Line:
        acc.Add(prim.rec.line.c1.x, prim.rec.line.c1.y, 0.0);
        acc.Add(prim.rec.line.c2.x, prim.rec.line.c2.y, 0.0);
        break;
      case HostPrimKind::PolyLine:
        for (const API_Coord& c : prim.coords) acc.Add(c.x, c.y, 0.0);
        break;
      case HostPrimKind::Polygon:
        for (size_t i = 1; i < prim.coords.size(); ++i) acc.Add(prim.coords[i].x, prim.coords[i].y, 0.0);
        break;
      default:
        break;
    }
  }
  if (acc.Empty()) return false;
  box = acc.b;
  return true;
}

// A box holding a point of the element's plan look, when its kind can say so
// without drawing it (ElementKind::planReach).
bool AreaBox(const Model& m, const Element& e, API_Box3D& box) {
  const ElementKind& kind = KindOf(e.Type());
  return kind.planReach != nullptr && kind.planReach(m, e, box);
}

std::shared_ptr<const std::vector<Primitive>> BuildLook(const Model& m, const Element& e) {
  return std::make_shared<const std::vector<Primitive>>(ElementPrimitives(m, e, 1.0));
}

}  // namespace

SpatialIndexes::SpatialIndexes()
    : bounds(ElementBoxIndex::Boxes::Bounds), areas(ElementBoxIndex::Boxes::Areas),
      looks(ElementBoxIndex::Boxes::Looks, &areas) {}

SpatialIndexes& Model::Indexes() const {
  if (indexes_.p == nullptr) indexes_.p = std::make_shared<SpatialIndexes>();
  return *indexes_.p;
}

void ElementBoxIndex::Unfile(size_t position) {
  Entry& entry = entries_[position];
  auto drop = [position](std::vector<size_t>& list) {
    auto at = std::find(list.begin(), list.end(), position);
    if (at != list.end()) {
      *at = list.back();
      list.pop_back();
    }
  };
  if (entry.always) drop(always_);
  if (entry.large) drop(large_);
  for (Int32 x = entry.x0; x <= entry.x1; ++x)
    for (Int32 y = entry.y0; y <= entry.y1; ++y) {
      auto cell = cells_.find(CellKey(x, y));
      if (cell == cells_.end()) continue;
      drop(cell->second);
      if (cell->second.empty()) cells_.erase(cell);
    }
  entry.always = entry.large = false;
  entry.x0 = entry.y0 = 0;
  entry.x1 = entry.y1 = -1;
}

void ElementBoxIndex::File(size_t position) {
  Entry& entry = entries_[position];
  if (entry.always) {
    always_.push_back(position);
    return;
  }
  if (!entry.has) return;
  const API_Box3D& b = entry.box;
  if (!InGrid(b.xMin) || !InGrid(b.xMax) || !InGrid(b.yMin) || !InGrid(b.yMax) ||
      (std::floor(b.xMax / kCell) - std::floor(b.xMin / kCell) + 1) *
              (std::floor(b.yMax / kCell) - std::floor(b.yMin / kCell) + 1) >
          kMostCells) {
    entry.large = true;
    large_.push_back(position);
    return;
  }
  entry.x0 = CellOf(b.xMin);
  entry.y0 = CellOf(b.yMin);
  entry.x1 = CellOf(b.xMax);
  entry.y1 = CellOf(b.yMax);
  for (Int32 x = entry.x0; x <= entry.x1; ++x)
    for (Int32 y = entry.y0; y <= entry.y1; ++y) cells_[CellKey(x, y)].push_back(position);
}

void ElementBoxIndex::Update(const Model& m) {
  const ElementStore& store = m.Store();
  // Library parts give objects their looks and bodies; attributes give looks only
  // their fills and pens (a wall's skins divide its footprint, whatever their
  // thicknesses), never their extents, and a command that touches an attribute
  // leaves every box as it was.
  DerivedSetup setup = DerivedSetup::Of(m);
  const bool sameSetup = built_ && store_ == store.Identity() && setup == setup_;
  if (sameSetup && revision_ == store.Revision()) return;

  // Only another setup drops every box: when the store's change log no longer
  // reaches back to the last question (many changes without one in between), every
  // position is looked at, and the slot revisions below still keep the boxes and
  // looks of the elements that did not change.
  std::vector<size_t> changed;
  const bool known = sameSetup && store.ChangesSince(changeMark_, changed);
  if (!sameSetup) {
    entries_.clear();
    cells_.clear();
    large_.clear();
    always_.clear();
  }
  if (!known) {
    changed.resize(store.Size());
    for (size_t p = 0; p < changed.size(); ++p) changed[p] = p;
  }
  built_ = true;
  store_ = store.Identity();
  setup_ = std::move(setup);
  if (entries_.size() > store.Size()) {  // an undo took elements away
    for (size_t p = store.Size(); p < entries_.size(); ++p) Unfile(p);
    entries_.resize(store.Size());
  }
  entries_.resize(store.Size());

  // What to derive again: the changed elements, the walls of changed windows and
  // doors (the one they are in now and the one they were in), and the windows and
  // doors of changed walls.
  const ElementList elements = store.All();
  std::vector<size_t> stale;
  auto mark = [&](const GS::Guid& g) {
    size_t p = 0;
    if (!g.IsNull() && store.PositionOf(g, p)) stale.push_back(p);
  };
  for (size_t p : changed) {
    if (p >= elements.size() || entries_[p].revision == store.SlotRevision(p)) continue;
    stale.push_back(p);
    const Element& e = elements[p];
    mark(entries_[p].openingOwner);
    if (IsOpening(e)) mark(GS::Guid(e.rec.opening().owner));
    if (e.Type() == HostElemType::Wall)
      for (const API_Guid& g : store.OpeningsOf(e.rec.header().guid)) mark(GS::Guid(g));
  }
  std::sort(stale.begin(), stale.end());
  stale.erase(std::unique(stale.begin(), stale.end()), stale.end());
  for (size_t p : stale) {
    const Element& e = elements[p];
    Unfile(p);
    Entry& entry = entries_[p];
    entry = Entry();
    entry.revision = store.SlotRevision(p);
    if (IsOpening(e)) entry.openingOwner = GS::Guid(e.rec.opening().owner);
    if (!e.deleted) Derive(m, e, p, entry);
    File(p);
  }
  revision_ = store.Revision();
  changeMark_ = store.ChangeMark();
}

void ElementBoxIndex::Derive(const Model& m, const Element& e, size_t position, Entry& entry) {
  entry.always = ReadsAnotherElement(e);
  switch (boxes_) {
    case Boxes::Bounds:
      entry.has = ElementBounds(m, e, entry.box);
      break;
    case Boxes::Areas:
      if (entry.always) break;
      entry.has = AreaBox(m, e, entry.box);
      if (!entry.has) {
        // Where the kind gives no box, the look is built now (and kept) and filed by
        // its extent, rather than drawn and tested for every area: a look without a
        // point has no extent and no area takes it.
        entry.look = BuildLook(m, e);
        entry.has = LookBox(*entry.look, entry.box);
      }
      break;
    case Boxes::Looks: {
      // A look that reads another element is built afresh whenever it is asked for.
      std::shared_ptr<const std::vector<Primitive>> look =
          entry.always || lookSource_ == nullptr ? nullptr : lookSource_->SharedLook(m, position);
      if (look == nullptr) look = BuildLook(m, e);
      entry.has = LookBox(*look, entry.box);
      if (!entry.always) entry.look = std::move(look);
      break;
    }
  }
}

bool ElementBoxIndex::BoundsOf(const Model& m, const Element& e, API_Box3D& box) {
  size_t p = 0;
  if (boxes_ != Boxes::Bounds || e.deleted || !m.Store().PositionOf(e.rec.header().guid, p))
    return ElementBounds(m, e, box);
  Update(m);
  // Only the store's own element has the box derived at its revision: a copy in the
  // making may differ from it in anything.
  if (p >= entries_.size() || entries_[p].always || &m.Elements()[p] != &e) return ElementBounds(m, e, box);
  const Entry& entry = entries_[p];
  if (!entry.has) return false;
  box = entry.box;
  return true;
}

std::shared_ptr<const std::vector<Primitive>> ElementBoxIndex::SharedLook(const Model& m, size_t position) {
  Update(m);
  if (position >= entries_.size()) return nullptr;
  Entry& entry = entries_[position];
  if (entry.always) return nullptr;
  if (entry.look == nullptr) {
    const ElementList elements = m.Elements();
    entry.look = BuildLook(m, elements[position]);
  }
  return entry.look;
}

const std::vector<Primitive>& ElementBoxIndex::LookAt(const Model& m, size_t position,
                                                      std::vector<Primitive>& built) {
  if (const std::shared_ptr<const std::vector<Primitive>> look = SharedLook(m, position)) return *look;
  built = ElementPrimitives(m, m.Elements()[position], 1.0);
  return built;
}

size_t ElementBoxIndex::LooksKept() const {
  size_t n = 0;
  for (const Entry& e : entries_) n += e.look != nullptr ? 1 : 0;
  return n;
}

void ElementBoxIndex::Candidates(const Model& m, const API_Coord& point, double reach, std::vector<size_t>& out) {
  Update(m);
  out.clear();
  out.insert(out.end(), large_.begin(), large_.end());
  out.insert(out.end(), always_.begin(), always_.end());
  const double r = std::max(reach, 0.0) + kSlack;
  if (InGrid(point.x - r) && InGrid(point.x + r) && InGrid(point.y - r) && InGrid(point.y + r)) {
    for (Int32 x = CellOf(point.x - r); x <= CellOf(point.x + r); ++x)
      for (Int32 y = CellOf(point.y - r); y <= CellOf(point.y + r); ++y) {
        auto cell = cells_.find(CellKey(x, y));
        if (cell == cells_.end()) continue;
        for (size_t p : cell->second) {
          const API_Box3D& b = entries_[p].box;
          if (point.x >= b.xMin - r && point.x <= b.xMax + r && point.y >= b.yMin - r && point.y <= b.yMax + r)
            out.push_back(p);
        }
      }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void ElementBoxIndex::AreaCandidates(const Model& m, const API_Box& area, std::vector<size_t>& out) {
  Update(m);
  out.clear();
  const double r = kSlack;
  const double x0 = std::min(area.xMin, area.xMax) - r, x1 = std::max(area.xMin, area.xMax) + r;
  const double y0 = std::min(area.yMin, area.yMax) - r, y1 = std::max(area.yMin, area.yMax) + r;
  auto meets = [&](size_t p) {
    const API_Box3D& b = entries_[p].box;
    return b.xMax >= x0 && b.xMin <= x1 && b.yMax >= y0 && b.yMin <= y1;
  };
  out.insert(out.end(), always_.begin(), always_.end());
  for (size_t p : large_)
    if (meets(p)) out.push_back(p);
  if (InGrid(x0) && InGrid(x1) && InGrid(y0) && InGrid(y1) &&
      (std::floor(x1 / kCell) - std::floor(x0 / kCell) + 1) * (std::floor(y1 / kCell) - std::floor(y0 / kCell) + 1) <=
          double(cells_.size())) {
    for (Int32 x = CellOf(x0); x <= CellOf(x1); ++x)
      for (Int32 y = CellOf(y0); y <= CellOf(y1); ++y) {
        auto cell = cells_.find(CellKey(x, y));
        if (cell == cells_.end()) continue;
        for (size_t p : cell->second)
          if (meets(p)) out.push_back(p);
      }
  } else {
    // An area over more cells than are filled: every filed element is looked at.
    for (const auto& cell : cells_)
      for (size_t p : cell.second)
        if (meets(p)) out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace SpHost
