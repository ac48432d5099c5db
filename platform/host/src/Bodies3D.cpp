// Element bodies of the stand-in's 3D model.
//
// Each body is closed (see Mesh3D.hpp). Coordinates are the element's own where it
// has a natural frame, and the body's matrix places them:
//   walls:   x along the reference line from its middle, y to its left, z up
//            from the wall's bottom; the wall fills y in [offset, offset + thickness]
//            (mirrored to the right when flipped), windows and doors are cut
//            through it as holes [objLoc ± width/2] x [lower, lower + height];
//            curved walls are prisms over their outline with the arcs as chords
//            and carry no openings;
//   columns: centred on origoPos, turned by axisRotationAngle; one body per
//            segment, the height split evenly over the segments from the bottom;
//   beams:   x along begC -> endC, centred across, top at the beam's level; one
//            body per segment, the length split evenly from begC;
//   objects and lamps: the box A x B x "ZZYZX" (or kDefaultObjectHeight) from
//            pos and their level, turned by angle about pos; the frame sits at
//            the box's middle;
//   slabs and roofs: model coordinates (identity matrix).
// Every body's element is the element itself (a segment's body names its column
// or beam, not the segment). Heights count from the element's story level. Memo arcs become chords of at
// most kArcStep.
#include "Bodies3D.hpp"

#include <algorithm>
#include <cmath>

#include "GSRoot/RealMath.hpp"
#include "RoofPlanes.hpp"
#include "Shapes3D.hpp"

namespace SpHost {

namespace {

constexpr double kPi = GS::Pi;
// Arcs become chords turning by at most this angle (10°): within 0.4% of the
// radius, fine enough for sections and volumes of building parts.
constexpr double kArcStep = kPi / 18;
// Circular column sections are polygons of this many sides.
constexpr int kCircleSides = 24;
// Lengths below this are no extent.
constexpr double kTiny = 1e-9;
// Slopes closer to vertical than this cosine give no plate.
constexpr double kMinSlopeCos = 1e-6;

double StoryLevel(const Model& m, const Element& e) {
  const Story* s = m.FindStory(e.rec.header.floorInd);
  return s != nullptr ? s->level : 0.0;
}

// The chord points of an arc from a to b turning by `angle` (counter-clockwise
// when positive), without a itself, ending with b.
void ArcPoints(const API_Coord& a, const API_Coord& b, double angle, std::vector<Point2>& out) {
  const double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
  if (chord < kTiny || std::fabs(angle) < kTiny || std::fabs(angle) >= 2 * kPi) {
    out.push_back({b.x, b.y});
    return;
  }
  // The centre lies on the chord's bisector, to the left for a counter-clockwise arc.
  const double toCentre = chord / 2 / std::tan(angle / 2);
  const double cx = (a.x + b.x) / 2 - dy / chord * toCentre, cy = (a.y + b.y) / 2 + dx / chord * toCentre;
  const int n = std::max(1, int(std::ceil(std::fabs(angle) / kArcStep)));
  const double a0 = std::atan2(a.y - cy, a.x - cx), r = std::hypot(a.x - cx, a.y - cy);
  for (int i = 1; i < n; ++i) {
    const double t = a0 + angle * i / n;
    out.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  out.push_back({b.x, b.y});
}

// The memo polygon's contours (outline first) with arcs as chords.
std::vector<std::vector<Point2>> Contours(const Polygon& poly) {
  std::vector<std::vector<Point2>> out;
  for (int c = 1; c <= poly.ContourCount(); ++c) {
    const Int32 first = poly.pends[size_t(c - 1)] + 1, last = poly.pends[size_t(c)];
    if (first < 1 || last < first || size_t(last) >= poly.coords.size()) break;
    std::vector<Point2> pts{{poly.coords[size_t(first)].x, poly.coords[size_t(first)].y}};
    for (Int32 i = first; i < last; ++i) {
      double angle = 0;
      for (const HostPolyArc& arc : poly.parcs)
        if (arc.begIndex == i && arc.endIndex == i + 1) angle = arc.arcAngle;
      ArcPoints(poly.coords[size_t(i)], poly.coords[size_t(i + 1)], angle, pts);
    }
    out.push_back(std::move(pts));  // ends with the closing repeat: AddPrism drops it
  }
  return out;
}

Body3D Finish(MeshBuilder& mesh, const Element& e) {
  Body3D b = mesh.Take();
  b.elem = e.rec.header.guid;
  return b;
}

void WallBodies(const Model& m, const Element& e, const std::vector<const Element*>& openings,
                std::vector<Body3D>& out) {
  const HostWallPart& w = e.rec.wall;
  const double dx = w.endC.x - w.begC.x, dy = w.endC.y - w.begC.y, len = std::hypot(dx, dy);
  const double z0 = StoryLevel(m, e) + w.bottomOffset;
  if (len < kTiny || w.thickness <= kTiny || w.height <= kTiny) return;
  const double y0 = w.flipped ? -(w.offset + w.thickness) : w.offset;
  const double y1 = y0 + w.thickness;
  MeshBuilder mesh;

  if (std::fabs(w.angle) > kTiny) {
    // Curved: the reference arc and its two offsets as chords, in plan coordinates.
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
    const HostOpeningPart& op = o->rec.opening;
    Hole h{std::max(0.0, op.objLoc - op.width / 2), std::min(len, op.objLoc + op.width / 2),
           std::max(0.0, op.lower), std::min(w.height, op.lower + op.height)};
    if (h.x1 - h.x0 <= kTiny || h.z1 - h.z0 <= kTiny) continue;
    holes.push_back(h);
    xs.insert(xs.end(), {h.x0, h.x1});
    zs.insert(zs.end(), {h.z0, h.z1});
  }
  auto uniq = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return b - a <= kTiny; }), v.end());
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
  if (!AddCellSolid(mesh, xs, zs, filled, y0, y1)) return;
  Body3D b = Finish(mesh, e);
  SetFrame(b.tranmat, std::atan2(dy, dx), {(w.begC.x + w.endC.x) / 2, (w.begC.y + w.endC.y) / 2, z0});
  out.push_back(std::move(b));
}

// One body per segment: a column's height and a beam's length are split evenly
// over its segments, each piece with its segment's section. `parts` receives the
// segment's GUID for each body appended.
void ColumnBodies(const Model& m, const Element& e, std::vector<Body3D>& out, std::vector<API_Guid>& parts) {
  const HostColumnPart& c = e.rec.column;
  struct Piece {
    double w, d;
    bool circle;
    API_Guid guid;
  };
  std::vector<Piece> pieces;
  for (const HostSegmentRecord& s : e.memo.columnSegments)
    pieces.push_back({s.seg.width, s.seg.height, s.seg.circleBased != 0, s.seg.guid});
  // Without segment records the core's section runs the full height.
  if (pieces.empty()) pieces.push_back({c.coreWidth, c.coreDepth, false, API_Guid{}});
  if (c.height <= kTiny) return;
  const double step = c.height / double(pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    const double z0 = step * double(k), z1 = k + 1 == pieces.size() ? c.height : step * double(k + 1);
    if (p.w <= kTiny || p.d <= kTiny) continue;
    MeshBuilder mesh;
    if (p.circle) {
      std::vector<Point2> pts;
      for (int i = 0; i < kCircleSides; ++i) {
        const double t = 2 * kPi * i / kCircleSides;
        pts.push_back({p.w / 2 * std::cos(t), p.d / 2 * std::sin(t)});
      }
      if (!AddPrism(mesh, {pts}, {z0, 0, 0}, {z1, 0, 0})) continue;
    } else if (!AddBox(mesh, -p.w / 2, p.w / 2, -p.d / 2, p.d / 2, z0, z1)) {
      continue;
    }
    Body3D b = Finish(mesh, e);
    SetFrame(b.tranmat, c.axisRotationAngle, {c.origoPos.x, c.origoPos.y, StoryLevel(m, e) + c.bottomOffset});
    out.push_back(std::move(b));
    parts.push_back(p.guid);
  }
}

void BeamBodies(const Model& m, const Element& e, std::vector<Body3D>& out, std::vector<API_Guid>& parts) {
  const HostBeamPart& bm = e.rec.beam;
  const std::vector<HostSegmentRecord>& segs = e.memo.beamSegments;
  const double dx = bm.endC.x - bm.begC.x, dy = bm.endC.y - bm.begC.y, len = std::hypot(dx, dy);
  if (segs.empty() || len < kTiny) return;
  const double step = len / double(segs.size());
  for (size_t k = 0; k < segs.size(); ++k) {
    const double w = segs[k].seg.width, h = segs[k].seg.height;
    const double x0 = step * double(k), x1 = k + 1 == segs.size() ? len : step * double(k + 1);
    MeshBuilder mesh;
    if (!AddBox(mesh, x0, x1, -w / 2, w / 2, -h, 0)) continue;
    Body3D b = Finish(mesh, e);
    SetFrame(b.tranmat, std::atan2(dy, dx), {bm.begC.x, bm.begC.y, StoryLevel(m, e) + bm.level});
    out.push_back(std::move(b));
    parts.push_back(segs[k].seg.guid);
  }
}

// "ZZYZX" of the element, else of its library part, else the default.
double ObjectHeight(const Model& m, const Element& e) {
  auto find = [](const std::vector<Param>& params, double& h) {
    for (const Param& p : params)
      if (p.Name() == "ZZYZX" && !p.IsArray() && !p.IsText()) {
        h = p.rec.value.real;
        return true;
      }
    return false;
  };
  double h = kDefaultObjectHeight;
  if (find(e.memo.params, h)) return h;
  const LibPart* part = m.FindLibPart(e.rec.object.libInd);
  if (part != nullptr && find(part->params, h)) return h;
  return kDefaultObjectHeight;
}

void ObjectBodies(const Model& m, const Element& e, std::vector<Body3D>& out) {
  const HostObjectPart& o = e.rec.object;
  MeshBuilder mesh;
  const double a = o.xRatio, bb = o.yRatio;
  if (bb <= kTiny || !AddBox(mesh, -a / 2, a / 2, -bb / 2, bb / 2, 0, ObjectHeight(m, e))) return;
  Body3D b = Finish(mesh, e);
  const double c = std::cos(o.angle), s = std::sin(o.angle);
  SetFrame(b.tranmat, o.angle,
           {o.pos.x + c * a / 2 - s * bb / 2, o.pos.y + s * a / 2 + c * bb / 2, StoryLevel(m, e) + o.level});
  out.push_back(std::move(b));
}

void SlabBodies(const Model& m, const Element& e, std::vector<Body3D>& out) {
  const HostSlabPart& s = e.rec.slab;
  const double top = StoryLevel(m, e) + s.level;
  MeshBuilder mesh;
  if (s.thickness <= kTiny || !AddPrism(mesh, Contours(e.memo.poly), {top - s.thickness, 0, 0}, {top, 0, 0}))
    return;
  out.push_back(Finish(mesh, e));
}

// A single-plane roof plate: its bottom rises from the pivot line to the line's
// left at the slope angle; the thickness is measured square to the plate.
void PlateBody(const Model& m, const Element& e, const HostRoofPart& r, const Polygon& outline,
               std::vector<Body3D>& out) {
  const double c = std::cos(r.slopeAngle);
  if (r.thickness <= kTiny || c < kMinSlopeCos) return;
  ZPlane bottom{StoryLevel(m, e) + r.level, 0, 0};
  const double dx = r.baseLineEnd.x - r.baseLineBeg.x, dy = r.baseLineEnd.y - r.baseLineBeg.y;
  const double len = std::hypot(dx, dy);
  if (len > kTiny) {
    const double rise = std::tan(r.slopeAngle), nx = -dy / len, ny = dx / len;
    bottom.gx = rise * nx;
    bottom.gy = rise * ny;
    bottom.z0 -= rise * (r.baseLineBeg.x * nx + r.baseLineBeg.y * ny);
  }
  ZPlane top = bottom;
  top.z0 += r.thickness / c;
  MeshBuilder mesh;
  if (!AddPrism(mesh, Contours(outline), bottom, top)) return;
  out.push_back(Finish(mesh, e));
}

void RoofBodies(const Model& m, const Element& e, std::vector<Body3D>& out) {
  if (e.rec.roof.roofClass != 1) {
    PlateBody(m, e, e.rec.roof, e.memo.poly, out);
    return;
  }
  std::vector<RoofPlanePart> parts;
  if (!RoofPlaneParts(e, parts)) return;
  for (const RoofPlanePart& p : parts) PlateBody(m, e, p.rec.roof, p.outline, out);
}

}  // namespace

void ElementBodies(const Model& model, const Element& e, const std::vector<const Element*>& openings,
                   std::vector<Body3D>& out, std::vector<API_Guid>* segments) {
  std::vector<API_Guid> parts;
  switch (e.Type()) {
    case HostElemType::Wall: WallBodies(model, e, openings, out); break;
    case HostElemType::Column: ColumnBodies(model, e, out, parts); break;
    case HostElemType::Beam: BeamBodies(model, e, out, parts); break;
    case HostElemType::Object:
    case HostElemType::Lamp: ObjectBodies(model, e, out); break;
    case HostElemType::Slab: SlabBodies(model, e, out); break;
    case HostElemType::Roof: RoofBodies(model, e, out); break;
    default: break;
  }
  if (segments != nullptr) *segments = std::move(parts);
}

}  // namespace SpHost
