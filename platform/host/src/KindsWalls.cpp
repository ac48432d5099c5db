// Element kinds: walls and the openings that live in them (windows, doors,
// skylights).
#include <algorithm>
#include <cmath>

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"
#include "LibPartLooks.hpp"
#include "HostAPI/ErrorCodes.hpp"

namespace SpHost {

namespace {

constexpr double kTiny = 1e-9;

// --- walls ---------------------------------------------------------------------

GSErrCode CheckWall(const Model&, const Element& e) {
  const HostWallPart& w = e.rec.wall();
  if (w.begC.x == w.endC.x && w.begC.y == w.endC.y) return APIERR_BADPARS;
  if (!(w.thickness > 0.0)) return APIERR_BADPARS;
  // A log wall's course height; 0 for every other wall.
  if (!(w.logHeight >= 0.0) || !std::isfinite(w.logHeight)) return APIERR_BADPARS;
  // A slant of 0 is the unset (upright) one; any other must lean less than flat.
  if (w.slantAngle != 0.0 && !(w.slantAngle > 0.0 && w.slantAngle < GS::Pi)) return APIERR_BADPARS;
  if (w.slantAngle2 != 0.0 && !(w.slantAngle2 > 0.0 && w.slantAngle2 < GS::Pi)) return APIERR_BADPARS;
  return NoError;
}

// How far a straight wall's body moves to its left per unit of height: the
// cotangent of its slant, the other way when it is flipped (its body then lies
// right of the reference line, and so does its lean).
double LeanOf(const HostWallPart& w) {
  const double s = HostWallSlant(w);
  const double lean = std::cos(s) / std::sin(s);
  return w.flipped != 0 ? -lean : lean;
}

// The oversizes of a window or door: each side's and the upper and lower growth
// of the hole it cuts, from the first parameter set its part carries ("xl", "xr",
// "yu", "yl" when its "ovr" switch is on, else "gs_..._oversize", else
// "ac_..._oversize"), all zero without one. Values that are no finite number count as 0.
struct Oversize {
  double left = 0, right = 0, upper = 0, lower = 0;
};

Oversize OversizeOf(const Model& m, const Element& o) {
  Oversize out;
  const LibPart* part = m.FindLibPart(o.rec.opening().libInd);
  if (part == nullptr) return out;
  auto has = [&](const char* name) {
    const Param* p = FindPartParam(o, *part, name);
    return p != nullptr && !p->IsArray() && !p->IsText();
  };
  auto value = [&](const char* name) {
    const double v = PartParamValue(o, *part, name);
    return std::isfinite(v) ? v : 0.0;
  };
  static const char* const kSets[][4] = {{"xl", "xr", "yu", "yl"},
                                          {"gs_left_oversize", "gs_right_oversize", "gs_upper_oversize",
                                           "gs_lower_oversize"},
                                          {"ac_left_oversize", "ac_right_oversize", "ac_upper_oversize",
                                           "ac_lower_oversize"}};
  for (size_t k = 0; k < 3; ++k) {
    const auto& set = kSets[k];
    if (!(has(set[0]) && has(set[1]) && has(set[2]) && has(set[3]))) continue;
    if (k == 0 && !(has("ovr") && value("ovr") != 0.0)) continue;
    out = {value(set[0]), value(set[1]), value(set[2]), value(set[3])};
    break;
  }
  return out;
}

// A new straight wall made without its outline (an add-on's record from the tool's
// defaults) gets its footprint as its outline, so that its box covers its body.
void CompleteWall(const Model&, Element& e) {
  const HostWallPart& w = e.rec.wall();
  if (!e.memo().poly.Empty() || w.angle != 0.0) return;
  const WallFootprint f = FootprintOf(w);
  if (f.length <= 0.0 || !(w.thickness > 0.0)) return;
  e.memo().poly =
      Polygon::FromContours({{f.At(0.0, f.near0), f.At(f.length, f.near1), f.At(f.length, f.far1), f.At(0.0, f.far0)}});
}

void WallDefaults(const Model& m, double storyHeight, Element& out) {
  out = MakeWall({0.0, 0.0}, {0.0, 0.0}, 0.3, storyHeight, m.currentStory);
  out.SetMemo(Memo());
}

// The gap an opening cuts along its wall, clamped to the wall.
std::pair<double, double> GapOf(const HostOpeningPart& o, double length) {
  const double half = std::fabs(o.width) / 2.0;
  return {std::clamp(o.objLoc - half, 0.0, length), std::clamp(o.objLoc + half, 0.0, length)};
}

// Skin bands of a wall's structure across its thickness, near face first: (fill, pen, from, to) as fractions.
struct Band {
  Int32 fill;
  Int16 pen;
  double t0, t1;
};

std::vector<Band> BandsOf(const Model& m, const HostWallPart& w) {
  const Int16 pen = PenOr(w.pen, 1);
  std::vector<Band> out;
  if (w.structureKind == 1) {
    const Attribute* c = m.FindAttribute(HostAttrType::Composite, w.composite);
    double total = 0.0;
    if (c != nullptr)
      for (const HostSkin& s : c->skins) total += std::max(s.thickness, 0.0);
    if (c != nullptr && total > 0.0) {
      double at = 0.0;
      for (const HostSkin& s : c->skins) {
        Int32 fill = 0;
        Int16 fillPen = pen;
        CutFillOf(m, s.buildingMaterial, pen, fill, fillPen);
        if (s.fillInd != 0) fill = s.fillInd;
        const double next = at + std::max(s.thickness, 0.0) / total;
        out.push_back({fill, fillPen, at, next});
        at = next;
      }
      return out;
    }
  }
  Int32 fill = 0;
  Int16 fillPen = pen;
  CutFillOf(m, w.buildingMaterial, pen, fill, fillPen);
  out.push_back({fill, fillPen, 0.0, 1.0});
  return out;
}

// Per solid piece between its openings' gaps and per skin of its structure:
// HatchBorderBeg, a filled Polygon in the skin's cut fill (fill pen: the building
// material's, else the wall's pen; background 0), HatchBorderEnd; then the piece's
// contour as an unfilled Polygon. A curved wall gives its memo outline as one piece.
void WallLook(PlanBuilder& b) {
  const Model& m = b.model;
  const Element& e = b.elem;
  const HostWallPart& w = e.rec.wall();
  b.Style(PenOr(w.pen, 1), LineType(w.ltypeInd), 0.0, kOrderModel);
  const std::vector<Band> bands = BandsOf(m, w);
  const WallFootprint f = FootprintOf(w);
  if (w.angle != 0.0 || f.length < kTiny) {  // curved (or degenerate): the memo outline as one piece
    b.CutArea(e.memo().poly, bands.front().fill, bands.front().pen, true);
    return;
  }
  std::vector<std::pair<double, double>> gaps;
  for (const API_Guid& g : m.OpeningsOf(e.rec.header().guid)) {
    const Element* o = m.Find(g);
    if (o == nullptr) continue;
    const auto gap = GapOf(o->rec.opening(), f.length);
    if (gap.second - gap.first > kTiny) gaps.push_back(gap);
  }
  std::sort(gaps.begin(), gaps.end());
  std::vector<std::pair<double, double>> pieces;
  double from = 0.0;
  for (const auto& [g0, g1] : gaps) {
    if (g0 - from > kTiny) pieces.push_back({from, g0});
    from = std::max(from, g1);
  }
  if (f.length - from > kTiny) pieces.push_back({from, f.length});
  for (const auto& [s0, s1] : pieces) {
    for (const Band& band : bands) {
      if (band.t1 - band.t0 <= 0.0) continue;
      SpHost::Polygon q = Quad(f.At(s0, f.Across(s0, band.t0)), f.At(s1, f.Across(s1, band.t0)),
                               f.At(s1, f.Across(s1, band.t1)), f.At(s0, f.Across(s0, band.t1)));
      b.CutArea(q, band.fill, band.pen, false);
    }
    b.Polygon(Quad(f.At(s0, f.Across(s0, 0.0)), f.At(s1, f.Across(s1, 0.0)), f.At(s1, f.Across(s1, 1.0)),
                   f.At(s0, f.Across(s0, 1.0))),
              false);
  }
}

// A straight wall draws within its footprint, a quadrilateral: the box of its four
// corners. A curved or degenerate one draws its memo outline, which says nothing here.
bool WallPlanReach(const Model&, const Element& e, API_Box3D& box) {
  const HostWallPart& w = e.rec.wall();
  const WallFootprint f = FootprintOf(w);
  if (w.angle != 0.0 || f.length < kTiny) return false;  // WallLook draws the memo outline
  BoxAccumulator acc;
  for (double along : {0.0, f.length})
    for (double t : {0.0, 1.0}) {
      const API_Coord p = f.At(along, f.Across(along, t));
      acc.Add(p.x, p.y, 0.0);
    }
  box = acc.b;
  return true;
}

// Walls: x along the reference line from its middle, y to its left, z up from the
// wall's bottom; the body fills its footprint across (a tapered wall's far side
// leans), windows and doors are cut through it as holes [objLoc ± width/2] x
// [lower, lower + height] grown by their oversizes. A slanted straight wall leans:
// at height z its section lies z · cot(slant) further left (right when flipped),
// its height still measured upright. Curved walls are prisms over their outline with
// the arcs as chords, stand upright and carry no openings.
void WallBodies(const Model& m, const Element& e, const std::vector<const Element*>& openings,
                std::vector<Body3D>& out, std::vector<API_Guid>&) {
  const HostWallPart& w = e.rec.wall();
  const WallFootprint f = FootprintOf(w);
  const double len = f.length;
  const double z0 = StoryLevel(m, e) + w.bottomOffset;
  if (len < kTiny3D || w.thickness <= kTiny3D || w.height <= kTiny3D) return;
  MeshBuilder mesh;

  if (std::fabs(w.angle) > kTiny3D) {
    // Curved: the reference arc and its two offsets as chords, in plan coordinates.
    const double y0 = w.flipped ? -(w.offset + w.thickness) : w.offset;
    const double y1 = y0 + w.thickness;
    std::vector<Point2> ref{{w.begC.x, w.begC.y}};
    ArcPoints(w.begC, w.endC, w.angle, ref);
    std::vector<Point2> outline;
    for (double off : {y0, y1}) {
      std::vector<Point2> side;
      for (size_t i = 0; i < ref.size(); ++i) {
        // The left normal of the arc at the point: the mean of its chords' normals.
        const Point2& p = ref[i];
        const Point2& a = ref[i == 0 ? 0 : i - 1];
        const Point2& b = ref[std::min(i + 1, ref.size() - 1)];
        const double tx = b.x - a.x, ty = b.y - a.y, tl = std::hypot(tx, ty);
        side.push_back({p.x - ty / tl * off, p.y + tx / tl * off});
      }
      if (off == y1) std::reverse(side.begin(), side.end());
      outline.insert(outline.end(), side.begin(), side.end());
    }
    if (!AddPrism(mesh, {outline}, {0, 0, 0}, {w.height, 0, 0})) return;
    Body3D b = Finish(mesh, e);
    SetFrame(b.tranmat, 0.0, {0, 0, z0});
    out.push_back(std::move(b));
    return;
  }

  // Straight: a solid of cells along the wall, the openings' cells left empty.
  std::vector<double> xs{0, len}, zs{0, w.height};
  struct Hole {
    double x0, x1, z0, z1;
  };
  std::vector<Hole> holes;
  for (const Element* o : openings) {
    const HostOpeningPart& op = o->rec.opening();
    // The hole grows by the opening's oversizes, never past the wall's ends, top or bottom.
    const Oversize over = OversizeOf(m, *o);
    Hole h{std::max(0.0, op.objLoc - op.width / 2 - over.left), std::min(len, op.objLoc + op.width / 2 + over.right),
           std::max(0.0, op.lower - over.lower), std::min(w.height, op.lower + op.height + over.upper)};
    if (h.x1 - h.x0 <= kTiny3D || h.z1 - h.z0 <= kTiny3D) continue;
    holes.push_back(h);
    xs.insert(xs.end(), {h.x0, h.x1});
    zs.insert(zs.end(), {h.z0, h.z1});
  }
  auto uniq = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return b - a <= kTiny3D; }), v.end());
  };
  uniq(xs);
  uniq(zs);
  std::vector<std::vector<bool>> filled(xs.size() - 1, std::vector<bool>(zs.size() - 1, true));
  for (size_t i = 0; i + 1 < xs.size(); ++i)
    for (size_t k = 0; k + 1 < zs.size(); ++k) {
      const double cx = (xs[i] + xs[i + 1]) / 2, cz = (zs[k] + zs[k + 1]) / 2;
      for (const Hole& h : holes)
        if (cx > h.x0 && cx < h.x1 && cz > h.z0 && cz < h.z1) filled[i][k] = false;
    }
  for (double& x : xs) x -= len / 2;
  // The footprint's faces in the body's frame (x from the middle): lines across x.
  auto face = [&](double t) {
    const double a = f.Across(0.0, t), b = f.Across(len, t);
    return YLine{(a + b) / 2, (b - a) / len};
  };
  YLine lo = face(0.0), hi = face(1.0);
  if (lo.at0 > hi.at0) std::swap(lo, hi);
  if (!AddCellSolid(mesh, xs, zs, filled, lo, hi, LeanOf(w))) return;
  Body3D b = Finish(mesh, e);
  SetFrame(b.tranmat, std::atan2(f.u.y, f.u.x), {(w.begC.x + w.endC.x) / 2, (w.begC.y + w.endC.y) / 2, z0});
  out.push_back(std::move(b));
}

bool WallBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  const HostWallPart& w = e.rec.wall();
  const double z0 = z + w.bottomOffset;
  acc.AddPoly(e.memo().poly, z0, z0 + w.height);
  acc.AddXY(w.begC, z0, z0 + w.height);
  acc.AddXY(w.endC, z0, z0 + w.height);
  const double shift = std::fabs(w.angle) > kTiny3D ? 0.0 : LeanOf(w) * w.height;
  if (shift != 0.0) {
    // The top of a leaning wall: its footprint moved left of the wall's direction.
    const double dx = w.endC.x - w.begC.x, dy = w.endC.y - w.begC.y, l = std::hypot(dx, dy);
    if (l > kTiny) {
      const double mx = -dy / l * shift, my = dx / l * shift;
      for (size_t i = 1; i < e.memo().poly.coords.size(); ++i)
        acc.Add(e.memo().poly.coords[i].x + mx, e.memo().poly.coords[i].y + my, z0 + w.height);
    }
  }
  return true;
}

void WallHotspots(const Element& e, HotspotList& out) {
  out.Add(e.rec.wall().begC, e.rec.wall().bottomOffset);
  out.Add(e.rec.wall().endC, e.rec.wall().bottomOffset);
}

// --- windows, doors and skylights ----------------------------------------------

GSErrCode CheckOpening(const Model& m, const Element& e) {
  const Element* owner = m.Find(e.rec.opening().owner);
  const Int32 ownerType = e.Type() == HostElemType::Skylight ? HostElemType::Roof : HostElemType::Wall;
  if (owner == nullptr || owner->deleted || owner->Type() != ownerType) return APIERR_BADPARS;
  if (m.FindLibPart(e.rec.opening().libInd) == nullptr) return APIERR_BADINDEX;
  return NoError;
}

// An opening sits on its owner's story and starts with its library part's parameters.
void CompleteOpening(const Model& m, Element& e) {
  if (const Element* owner = m.Find(e.rec.opening().owner)) e.rec.header().floorInd = owner->rec.header().floorInd;
  const LibPart* part = m.FindLibPart(e.rec.opening().libInd);
  if (part != nullptr && e.memo().params.empty()) e.memo().params = part->params;
}

// The jambs (Lines); a window its glass Line, a door its leaf Line and swing Arc
// (none for a drawing-only part: a plain gap); placed in the owner wall's gap.
void OpeningLook(PlanBuilder& b) {
  const HostOpeningPart& o = b.elem.rec.opening();
  const Element* owner = b.model.Find(o.owner);
  if (owner == nullptr || owner->Type() != HostElemType::Wall) return;
  const HostWallPart& w = owner->rec.wall();
  const WallFootprint f = FootprintOf(w);
  if (f.length < kTiny || w.angle != 0.0) return;
  const auto [s0, s1] = GapOf(o, f.length);
  if (s1 - s0 <= kTiny) return;
  b.Style(PenOr(w.pen, 1), LineType(o.ltypeInd), 0.0, kOrderModel);
  b.Line(f.At(s0, f.Across(s0, 0.0)), f.At(s0, f.Across(s0, 1.0)));
  b.Line(f.At(s1, f.Across(s1, 0.0)), f.At(s1, f.Across(s1, 1.0)));
  if (b.elem.Type() != HostElemType::Door) {
    b.Line(f.At(s0, f.Across(s0, 0.5)), f.At(s1, f.Across(s1, 0.5)));
    return;
  }
  // A door of a drawing-only part (an empty door) is a plain gap: its jambs alone.
  if (const LibPart* part = b.model.FindLibPart(o.libInd); part != nullptr && !part->model3D) return;
  // The leaf hangs at the gap's end when mirrored and opens to the wall's left unless oside.
  const bool atEnd = o.reflected != 0, left = o.oside == 0;
  const double s = atEnd ? s1 : s0, width = s1 - s0;
  const double across = f.Across(s, left == (f.far0 >= f.near0) ? 1.0 : 0.0);
  const API_Coord hinge = f.At(s, across);
  const API_Coord leafDir = Mul(f.n, left ? 1.0 : -1.0);
  const API_Coord jambDir = Mul(f.u, atEnd ? -1.0 : 1.0);
  b.Line(hinge, Add(hinge, Mul(leafDir, width)));
  double a0 = std::atan2(leafDir.y, leafDir.x), a1 = std::atan2(jambDir.y, jambDir.x);
  // The swing runs counter-clockwise from begin to end: start at whichever of the two makes a quarter turn.
  const bool ccwFromLeaf = leafDir.x * jambDir.y - leafDir.y * jambDir.x > 0.0;
  if (!ccwFromLeaf) std::swap(a0, a1);
  b.Arc(hinge, width, 0.0, 1.0, a0, a1, false, false);
}

// A door's body: its leaf shut in the gap, kDoorLeaf thick across the middle of the
// wall, from its sill up its height; x along the wall from the gap's start, y to the
// wall's left, z up. Doors in curved or slanted walls, and doors of drawing-only
// parts, have none.
constexpr double kDoorLeaf = 0.04;

void DoorBodies(const Model& m, const Element& e, const std::vector<const Element*>&, std::vector<Body3D>& out,
                std::vector<API_Guid>&) {
  const HostOpeningPart& o = e.rec.opening();
  const Element* wall = m.Find(o.owner);
  if (wall == nullptr || wall->Type() != HostElemType::Wall) return;
  // A door of a drawing-only part (an empty door) has no leaf: the gap stays open.
  if (const LibPart* part = m.FindLibPart(o.libInd); part != nullptr && !part->model3D) return;
  const HostWallPart& w = wall->rec.wall();
  const WallFootprint f = FootprintOf(w);
  if (f.length < kTiny3D || w.angle != 0.0 || std::fabs(HostWallSlant(w) - GS::Pi / 2) > kTiny3D) return;
  const auto [s0, s1] = GapOf(o, f.length);
  const double lower = std::max(0.0, o.lower), upper = std::min(w.height, o.lower + o.height);
  if (s1 - s0 <= kTiny3D || upper - lower <= kTiny3D) return;
  const double middle = f.Across((s0 + s1) / 2, 0.5);
  MeshBuilder mesh;
  if (!AddBox(mesh, 0, s1 - s0, middle - kDoorLeaf / 2, middle + kDoorLeaf / 2, lower, upper)) return;
  Body3D b = Finish(mesh, e);
  const API_Coord at = f.At(s0, 0.0);
  SetFrame(b.tranmat, std::atan2(f.u.y, f.u.x), {at.x, at.y, StoryLevel(m, *wall) + w.bottomOffset});
  out.push_back(std::move(b));
}

// A window's body: a frame around its gap, kWindowFrame wide and its part's
// "gs_frame_thk" deep (kWindowFrameDepth when the part has none), across the middle
// of the wall, and a pane of glass set kWindowRebate into the frame; x along the wall
// from the gap's start, y to the wall's left, z up. Windows in curved or slanted
// walls, windows of drawing-only parts and gaps too small for a frame have none.
constexpr double kWindowFrame = 0.05, kWindowFrameDepth = 0.07, kWindowGlass = 0.024, kWindowRebate = 0.01;

void WindowBodies(const Model& m, const Element& e, const std::vector<const Element*>&, std::vector<Body3D>& out,
                  std::vector<API_Guid>&) {
  const HostOpeningPart& o = e.rec.opening();
  const Element* wall = m.Find(o.owner);
  if (wall == nullptr || wall->Type() != HostElemType::Wall) return;
  const LibPart* part = m.FindLibPart(o.libInd);
  if (part != nullptr && !part->model3D) return;
  const HostWallPart& w = wall->rec.wall();
  const WallFootprint f = FootprintOf(w);
  if (f.length < kTiny3D || w.angle != 0.0 || std::fabs(HostWallSlant(w) - GS::Pi / 2) > kTiny3D) return;
  const auto [s0, s1] = GapOf(o, f.length);
  const double lower = std::max(0.0, o.lower), upper = std::min(w.height, o.lower + o.height);
  const double width = s1 - s0, height = upper - lower;
  if (width <= 2 * kWindowFrame + kTiny3D || height <= 2 * kWindowFrame + kTiny3D) return;
  double depth = kWindowFrameDepth;
  if (part != nullptr) {
    const Param* p = FindPartParam(e, *part, "gs_frame_thk");
    const double v = p != nullptr && !p->IsArray() && !p->IsText() ? PartParamValue(e, *part, "gs_frame_thk") : 0.0;
    if (std::isfinite(v) && v > kWindowGlass) depth = v;
  }
  const double middle = f.Across((s0 + s1) / 2, 0.5);
  MeshBuilder mesh;
  // The frame: a ring of cells around the empty middle.
  const std::vector<double> xs{0, kWindowFrame, width - kWindowFrame, width};
  const std::vector<double> zs{lower, lower + kWindowFrame, upper - kWindowFrame, upper};
  std::vector<std::vector<bool>> filled(3, std::vector<bool>(3, true));
  filled[1][1] = false;
  if (!AddCellSolid(mesh, xs, zs, filled, middle - depth / 2, middle + depth / 2)) return;
  // The glass reaches into the frame's rebate, so that none of its faces lies on one of the frame's.
  if (!AddBox(mesh, kWindowFrame - kWindowRebate, width - kWindowFrame + kWindowRebate, middle - kWindowGlass / 2,
              middle + kWindowGlass / 2, lower + kWindowFrame - kWindowRebate, upper - kWindowFrame + kWindowRebate))
    return;
  Body3D b = Finish(mesh, e);
  const API_Coord at = f.At(s0, 0.0);
  SetFrame(b.tranmat, std::atan2(f.u.y, f.u.x), {at.x, at.y, StoryLevel(m, *wall) + w.bottomOffset});
  out.push_back(std::move(b));
}

// The opening's gap through its wall's footprint, from its sill up its height.
bool OpeningBox(const Model& m, const Element& e, double z, BoxAccumulator& acc) {
  const HostOpeningPart& o = e.rec.opening();
  const Element* wall = m.Find(o.owner);
  if (wall == nullptr || wall->Type() != HostElemType::Wall) return false;
  const HostWallPart& w = wall->rec.wall();
  const WallFootprint f = FootprintOf(w);
  if (f.length <= 0.0) return false;
  const double z0 = z + w.bottomOffset + o.lower;
  for (double along : {o.objLoc - o.width / 2, o.objLoc + o.width / 2})
    for (double t : {0.0, 1.0}) acc.AddXY(f.At(along, f.Across(along, t)), z0, z0 + o.height);
  return true;
}

// A wall's reference line is mapped; a mirror flips the wall onto the other side of
// its line (its windows and doors keep their places along it) and turns a curved
// wall the other way.
void WallTransform(Element& e, const PlanMap& map) {
  HostWallPart& w = e.rec.wall();
  w.begC = map.Point(w.begC);
  w.endC = map.Point(w.endC);
  w.bottomOffset += map.dz;
  if (map.mirrors) {
    w.flipped = w.flipped != 0 ? 0 : 1;
    w.angle = -w.angle;
  }
}

}  // namespace

void AddWallKinds(KindTable& t) {
  ElementKind& wall = t.Add(HostElemType::Wall);
  SetFields<HostWallPart>(wall);
  wall.hasSolidBody = true;
  wall.check = CheckWall;
  wall.complete = CompleteWall;
  wall.defaults = WallDefaults;
  wall.plan = {"wall", 3};
  wall.look = WallLook;
  wall.bodies = WallBodies;
  wall.box = WallBox;
  wall.planReach = WallPlanReach;
  wall.hotspots = WallHotspots;
  wall.transform = WallTransform;
  wall.model = {"Wall", {0.85, 0.82, 0.75, 1}};
  wall.cutFill = [](const Model& m, const Element& e, Int32& fill, Int16& fillPen) {
    CutFillOf(m, e.rec.wall().buildingMaterial, 1, fill, fillPen);
  };

  for (Int32 type : {HostElemType::Window, HostElemType::Door, HostElemType::Skylight}) {
    ElementKind& k = t.Add(type);
    SetFields<HostOpeningPart>(k);
    k.check = CheckOpening;
    k.complete = CompleteOpening;
    k.model.name = type == HostElemType::Window ? "Window" : type == HostElemType::Door ? "Door" : "Skylight";
  }
  for (Int32 type : {HostElemType::Window, HostElemType::Door}) {
    ElementKind& k = t.Add(type);
    k.partOf = [](const ElementRecord& rec) { return rec.opening().libInd; };
    k.plan = {type == HostElemType::Door ? "opening door" : "opening window", 4};
    k.look = OpeningLook;
    k.box = OpeningBox;
    k.model.rgba[0] = type == HostElemType::Door ? 0.6 : 0.55;
    k.model.rgba[1] = type == HostElemType::Door ? 0.45 : 0.75;
    k.model.rgba[2] = type == HostElemType::Door ? 0.3 : 0.9;
  }
  t.Add(HostElemType::Door).bodies = DoorBodies;
  t.Add(HostElemType::Window).bodies = WindowBodies;
}

}  // namespace SpHost
