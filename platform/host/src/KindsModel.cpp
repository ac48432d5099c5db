// Element kinds: columns, beams, objects and lamps (drawn by their library part's
// look when one is registered), slabs, roofs, zones and the free-form solids
// (meshes, shells, morphs).
#include <cmath>
#include <cstring>

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"
#include "ElementRules.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "LibPartLooks.hpp"
#include "RoofPlanes.hpp"

namespace SpHost {

namespace {

constexpr double kPi = GS::Pi;
constexpr double kTiny = 1e-9;
// Circular column sections are polygons of this many sides.
constexpr int kCircleSides = 24;
// Slopes closer to vertical than this cosine give no plate.
constexpr double kMinSlopeCos = 1e-6;

// Corners of a rectangle of sizes a x b at pos, rotated by angle around pos.
void AddRect(BoxAccumulator& acc, API_Coord pos, double a, double b, double angle, double z0, double z1) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double xs[4] = {0, a, a, 0}, ys[4] = {0, 0, b, b};
  for (int i = 0; i < 4; ++i) acc.AddXY({pos.x + xs[i] * c - ys[i] * s, pos.y + xs[i] * s + ys[i] * c}, z0, z1);
}

// --- columns -------------------------------------------------------------------

void ColumnDefaults(const Model& m, double storyHeight, Element& out) {
  out = MakeColumn({0.0, 0.0}, 0.3, 0.3, storyHeight, m.currentStory);
  out.rec.column().pen = 1;
  out.rec.column().ltypeInd = 1;
}

// As a wall piece (the core's cut fill); a circular one as a filled Polygon of two
// arc edges and its contour as a whole Arc.
void ColumnLook(PlanBuilder& b) {
  const Model& m = b.model;
  const HostColumnPart& c = b.elem.rec.column();
  const std::vector<HostSegmentRecord>& segs = b.elem.memo().columnSegments;
  const HostSegmentRecord* seg = segs.empty() ? nullptr : &segs.front();
  double w = c.coreWidth, d = c.coreDepth;
  if (seg != nullptr && !(w > 0.0)) w = seg->seg.width;
  if (seg != nullptr && !(d > 0.0)) d = seg->seg.height;
  b.Style(1, kSolidLine, 0.0, kOrderModel);
  Int32 fill = 0;
  Int16 fillPen = 1;
  CutFillOf(m, seg != nullptr ? seg->seg.buildingMaterial : 0, 1, fill, fillPen);
  if (seg != nullptr && seg->seg.circleBased) {
    const double r = w / 2.0;
    const API_Coord o = c.origoPos;
    SpHost::Polygon circle = SpHost::Polygon::FromContours({{{o.x + r, o.y}, {o.x - r, o.y}}});
    circle.parcs = {{1, 2, kPi}, {2, 3, kPi}};
    b.CutArea(circle, fill, fillPen, false);
    b.Arc(o, r, 0.0, 1.0, 0.0, 2.0 * kPi, true, false);
    return;
  }
  const double turn = c.axisRotationAngle + c.ownRotation;
  const double cs = std::cos(turn), sn = std::sin(turn);
  auto at = [&](double x, double y) { return API_Coord{c.origoPos.x + x * cs - y * sn, c.origoPos.y + x * sn + y * cs}; };
  b.CutArea(Quad(at(-w / 2, -d / 2), at(w / 2, -d / 2), at(w / 2, d / 2), at(-w / 2, d / 2)), fill, fillPen, true);
}

// Centred on origoPos, turned by axisRotationAngle and its own rotation; one body per segment, the
// height split evenly over the segments from the bottom, each with its section.
// Without segment records the core's section runs the full height.
void ColumnBodies(const Model& m, const Element& e, const std::vector<const Element*>&, std::vector<Body3D>& out,
                  std::vector<API_Guid>& parts) {
  const HostColumnPart& c = e.rec.column();
  struct Piece {
    double w, d;
    bool circle;
    API_Guid guid;
  };
  std::vector<Piece> pieces;
  for (const HostSegmentRecord& s : e.memo().columnSegments)
    pieces.push_back({s.seg.width, s.seg.height, s.seg.circleBased != 0, s.seg.guid});
  if (pieces.empty()) pieces.push_back({c.coreWidth, c.coreDepth, false, API_Guid{}});
  if (c.height <= kTiny3D) return;
  const double step = c.height / double(pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    const double z0 = step * double(k), z1 = k + 1 == pieces.size() ? c.height : step * double(k + 1);
    if (p.w <= kTiny3D || p.d <= kTiny3D) continue;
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
    SetFrame(b.tranmat, c.axisRotationAngle + c.ownRotation, {c.origoPos.x, c.origoPos.y, StoryLevel(m, e) + c.bottomOffset});
    out.push_back(std::move(b));
    parts.push_back(p.guid);
  }
}

bool ColumnBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  const HostColumnPart& c = e.rec.column();
  const double w = c.coreWidth, d = c.coreDepth, z0 = z + c.bottomOffset;
  AddRect(acc, {c.origoPos.x - w / 2, c.origoPos.y - d / 2}, w, d, 0.0, z0, z0 + c.height);
  return true;
}

void ColumnHotspots(const Element& e, HotspotList& out) {
  out.Add(e.rec.column().origoPos, e.rec.column().bottomOffset);
}

// --- beams ---------------------------------------------------------------------

void BeamDefaults(const Model& m, double storyHeight, Element& out) {
  out = MakeBeam({0.0, 0.0}, {0.0, 0.0}, 0.2, 0.4, storyHeight, m.currentStory);
  out.rec.beam().pen = 1;
  out.rec.beam().ltypeInd = 1;
}

// The outline along its reference line, an unfilled Polygon.
void BeamLook(PlanBuilder& b) {
  const HostBeamPart& beam = b.elem.rec.beam();
  const std::vector<HostSegmentRecord>& segs = b.elem.memo().beamSegments;
  const double width = segs.empty() ? 0.0 : segs.front().seg.width;
  const double dx = beam.endC.x - beam.begC.x, dy = beam.endC.y - beam.begC.y, len = std::hypot(dx, dy);
  if (len < kTiny) return;
  const API_Coord n{-dy / len, dx / len};
  const double lo = beam.offset - width / 2.0, hi = beam.offset + width / 2.0;
  b.Style(1, kSolidLine, 0.0, kOrderModel);
  b.Polygon(Quad(Add(beam.begC, Mul(n, lo)), Add(beam.endC, Mul(n, lo)), Add(beam.endC, Mul(n, hi)),
                 Add(beam.begC, Mul(n, hi))),
            false);
}

// x along begC -> endC, centred across, top at the beam's level; one body per
// segment, the length split evenly from begC.
void BeamBodies(const Model& m, const Element& e, const std::vector<const Element*>&, std::vector<Body3D>& out,
                std::vector<API_Guid>& parts) {
  const HostBeamPart& bm = e.rec.beam();
  const std::vector<HostSegmentRecord>& segs = e.memo().beamSegments;
  const double dx = bm.endC.x - bm.begC.x, dy = bm.endC.y - bm.begC.y, len = std::hypot(dx, dy);
  if (segs.empty() || len < kTiny3D) return;
  // A slanted beam rises along its axis from begC and still ends above endC; the
  // section turns about the axis by the profile angle.
  const double slant = bm.isSlanted != 0 ? bm.slantAngle : 0.0;
  const double axisLen = std::cos(slant) > 1e-6 ? len / std::cos(slant) : len;
  const double yaw = std::atan2(dy, dx);
  const double cz = std::cos(yaw), sz = std::sin(yaw), cy = std::cos(slant), sy = std::sin(slant);
  const double cx = std::cos(bm.profileAngle), sx = std::sin(bm.profileAngle);
  // Turn about z by the yaw, raise the axis by the slant, turn about the axis.
  const double frame[3][3] = {{cz * cy, -sz * cx - cz * sy * sx, sz * sx - cz * sy * cx},
                              {sz * cy, cz * cx - sz * sy * sx, -cz * sx - sz * sy * cx},
                              {sy, cy * sx, cy * cx}};
  const double step = axisLen / double(segs.size());
  for (size_t k = 0; k < segs.size(); ++k) {
    const double w = segs[k].seg.width, h = segs[k].seg.height;
    const double x0 = step * double(k), x1 = k + 1 == segs.size() ? axisLen : step * double(k + 1);
    MeshBuilder mesh;
    if (!AddBox(mesh, x0, x1, -w / 2, w / 2, -h, 0)) continue;
    Body3D b = Finish(mesh, e);
    const double origin[3] = {bm.begC.x, bm.begC.y, StoryLevel(m, e) + bm.level};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) b.tranmat[r][c] = frame[r][c];
      b.tranmat[r][3] = origin[r];
    }
    out.push_back(std::move(b));
    parts.push_back(segs[k].seg.guid);
  }
}

bool BeamBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  const HostBeamPart& bm = e.rec.beam();
  const double h = e.memo().beamSegments.empty() ? 0.0 : e.memo().beamSegments[0].seg.height;
  acc.AddXY(bm.begC, z + bm.level - h, z + bm.level);
  acc.AddXY(bm.endC, z + bm.level - h, z + bm.level);
  return true;
}

void BeamHotspots(const Element& e, HotspotList& out) {
  out.Add(e.rec.beam().begC, e.rec.beam().level);
  out.Add(e.rec.beam().endC, e.rec.beam().level);
}

// --- objects and lamps -----------------------------------------------------------

GSErrCode CheckObject(const Model& m, const Element& e) {
  return m.FindLibPart(e.rec.object().libInd) == nullptr ? APIERR_BADINDEX : NoError;
}

// A new object starts with its library part's parameters and default sizes.
void CompleteObject(const Model& m, Element& e) {
  const LibPart* part = m.FindLibPart(e.rec.object().libInd);
  if (part == nullptr) return;
  if (e.memo().params.empty()) e.memo().params = part->params;
  if (e.rec.object().xRatio == 0.0) e.rec.object().xRatio = part->details.a;
  if (e.rec.object().yRatio == 0.0) e.rec.object().yRatio = part->details.b;
}

// The object tool's defaults: pen, line type, material and section fill from the
// first attributes of each kind (the part's own values draw it: no use-own switch is
// set), absolute sizes taken from the part when it is placed, shown on its home floor
// only, at the model's drawing order.
void ObjectDefaults(const Model&, double, Element& out) {
  HostObjectPart& o = out.rec.object();
  o.pen = 1;
  o.ltypeInd = 1;
  o.mat = 1;
  o.cutFill = 1;
  o.cutFillPen = 1;
  o.cutFillBgPen = 0;
  o.cutLinePen = 1;
  o.fixedSize = 1;
  o.drwIndex = kOrderModel;
}

// The look registered for the element's library part (none without a part).
LibPartLook LookOf(const Model& m, const Element& e, const LibPart** part) {
  *part = m.FindLibPart(e.rec.object().libInd);
  return *part != nullptr ? FindLibPartLook(**part) : LibPartLook{};
}

// Where its library part's registered look can say where it draws.
bool ObjectPlanReach(const Model& m, const Element& e, API_Box3D& box) {
  const LibPart* part = nullptr;
  const LibPartLook look = LookOf(m, e, &part);
  return look.planReach != nullptr && look.planReach(e, *part, box);
}

// The look of its library part when one is registered; else the A x B box outline
// (unfilled Polygon), rotated by its angle; a lamp a PictureBeg with the box's
// extent (the stand-in draws no lamp symbols).
void ObjectLook(PlanBuilder& b) {
  const LibPart* part = nullptr;
  if (const LibPartLook look = LookOf(b.model, b.elem, &part); look.look != nullptr) {
    look.look(b, *part);
    return;
  }
  const HostObjectPart& o = b.elem.rec.object();
  double a = o.xRatio, bb = o.yRatio;
  if (!o.fixedSize && part != nullptr) {
    a *= part->details.a;
    bb *= part->details.b;
  }
  // The part's plan box, stretched with the object's sizes; else the box from the origin to (A, B).
  API_Box box{0.0, 0.0, a, bb};
  if (part != nullptr) {
    const API_Box& pb = part->details.planBox;
    if (pb.xMin != 0.0 || pb.yMin != 0.0 || pb.xMax != 0.0 || pb.yMax != 0.0) {
      const double sx = part->details.a > 0.0 ? a / part->details.a : 1.0;
      const double sy = part->details.b > 0.0 ? bb / part->details.b : 1.0;
      box = {pb.xMin * sx, pb.yMin * sy, pb.xMax * sx, pb.yMax * sy};
    }
  }
  const double cs = std::cos(o.angle), sn = std::sin(o.angle);
  auto at = [&](double x, double y) { return API_Coord{o.pos.x + x * cs - y * sn, o.pos.y + x * sn + y * cs}; };
  const API_Coord corners[4] = {at(box.xMin, box.yMin), at(box.xMax, box.yMin), at(box.xMax, box.yMax),
                                at(box.xMin, box.yMax)};
  b.Style(PenOr(o.pen, 1), LineType(o.ltypeInd), 0.0, o.drwIndex != 0 ? o.drwIndex : kOrderModel);
  if (b.elem.Type() == HostElemType::Lamp) {
    API_Box extent{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const API_Coord& c : corners) {
      extent.xMin = std::min(extent.xMin, c.x);
      extent.yMin = std::min(extent.yMin, c.y);
      extent.xMax = std::max(extent.xMax, c.x);
      extent.yMax = std::max(extent.yMax, c.y);
    }
    b.Picture(extent);
    return;
  }
  b.Polygon(Quad(corners[0], corners[1], corners[2], corners[3]), false);
}

// "ZZYZX" of the element, else of its library part, else the default.
double ObjectHeight(const Model& m, const Element& e) {
  auto find = [](const ParamList& params, double& h) {
    for (const Param& p : params)
      if (p.Name() == "ZZYZX" && !p.IsArray() && !p.IsText()) {
        h = p.rec.value.real;
        return true;
      }
    return false;
  };
  double h = kDefaultObjectHeight;
  if (find(e.memo().params, h)) return h;
  const LibPart* part = m.FindLibPart(e.rec.object().libInd);
  if (part != nullptr && find(part->params, h)) return h;
  return kDefaultObjectHeight;
}

// The bodies of its library part's look when one is registered; else the box
// A x B x "ZZYZX" (or kDefaultObjectHeight) from pos and its level, turned by angle
// about pos; the frame sits at the box's middle.
void ObjectBodies(const Model& m, const Element& e, const std::vector<const Element*>&, std::vector<Body3D>& out,
                  std::vector<API_Guid>&) {
  if (IsDrawingOnly(m, e)) return;
  const LibPart* part = nullptr;
  if (const LibPartLook look = LookOf(m, e, &part); look.bodies != nullptr) {
    look.bodies(m, e, *part, out);
    return;
  }
  const HostObjectPart& o = e.rec.object();
  MeshBuilder mesh;
  const double a = o.xRatio, bb = o.yRatio;
  if (bb <= kTiny3D || !AddBox(mesh, -a / 2, a / 2, -bb / 2, bb / 2, 0, ObjectHeight(m, e))) return;
  Body3D b = Finish(mesh, e);
  const double c = std::cos(o.angle), s = std::sin(o.angle);
  SetFrame(b.tranmat, o.angle,
           {o.pos.x + c * a / 2 - s * bb / 2, o.pos.y + s * a / 2 + c * bb / 2, StoryLevel(m, e) + o.level});
  out.push_back(std::move(b));
}

bool ObjectBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  const HostObjectPart& o = e.rec.object();
  AddRect(acc, o.pos, o.xRatio, o.yRatio, o.angle, z + o.level, z + o.level + 1.0);
  return true;
}

void ObjectHotspots(const Element& e, HotspotList& out) {
  const HostObjectPart& o = e.rec.object();
  const double c = std::cos(o.angle), s = std::sin(o.angle);
  const double sa = o.xRatio, sb = o.yRatio;
  for (const API_Coord& k : std::vector<API_Coord>{{0, 0}, {sa, 0}, {sa, sb}, {0, sb}})
    out.Add({o.pos.x + k.x * c - k.y * s, o.pos.y + k.x * s + k.y * c}, o.level);
}

// --- slabs, roofs, zones, free-form solids ----------------------------------------

void SlabDefaults(const Model& m, double, Element& out) {
  out = MakeSlab({}, 0.0, 0.25, m.currentStory);
  out.SetMemo(Memo());
}

// The outline with its holes as further contours (unfilled Polygon, arcs kept).
void SlabLook(PlanBuilder& b) { b.Outline(PenOr(b.elem.rec.slab().pen, 1), kOrderArea); }

// Model coordinates (identity matrix): the outline from the top down its thickness.
void SlabBodies(const Model& m, const Element& e, const std::vector<const Element*>&, std::vector<Body3D>& out,
                std::vector<API_Guid>&) {
  const HostSlabPart& s = e.rec.slab();
  const double top = StoryLevel(m, e) + s.level;
  MeshBuilder mesh;
  if (s.thickness <= kTiny3D || !AddPrism(mesh, Contours(e.memo().poly), {top - s.thickness, 0, 0}, {top, 0, 0}))
    return;
  out.push_back(Finish(mesh, e));
}

bool SlabBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  acc.AddPoly(e.memo().poly, z + e.rec.slab().level - e.rec.slab().thickness, z + e.rec.slab().level);
  return true;
}

void RoofDefaults(const Model& m, double storyHeight, Element& out) {
  out = MakeRoof({}, {}, {}, storyHeight, 0.5235987755982988, 0.3, m.currentStory);
  out.SetMemo(Memo());
}

// The outline; a single-plane roof also its pivot Line.
void RoofLook(PlanBuilder& b) {
  const HostRoofPart& r = b.elem.rec.roof();
  b.Style(1, kSolidLine, 0.0, kOrderArea);
  b.Polygon(RoofPlanOutline(b.elem), false);
  const double len = std::hypot(r.baseLineEnd.x - r.baseLineBeg.x, r.baseLineEnd.y - r.baseLineBeg.y);
  if (r.roofClass == 0 && len > kTiny) b.Line(r.baseLineBeg, r.baseLineEnd);
}

// A single-plane roof plate: its bottom rises from the pivot line to the line's
// left (right) at the slope angle; the thickness is measured square to the plate.
void PlateBody(const Model& m, const Element& e, const HostRoofPart& r, const Polygon& outline, bool right,
               std::vector<Body3D>& out) {
  const double c = std::cos(r.slopeAngle);
  if (r.thickness <= kTiny3D || c < kMinSlopeCos) return;
  ZPlane bottom{StoryLevel(m, e) + r.level, 0, 0};
  const double dx = r.baseLineEnd.x - r.baseLineBeg.x, dy = r.baseLineEnd.y - r.baseLineBeg.y;
  const double len = std::hypot(dx, dy);
  if (len > kTiny3D) {
    const double side = right ? -1.0 : 1.0;
    const double rise = std::tan(r.slopeAngle), nx = -side * dy / len, ny = side * dx / len;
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

// Model coordinates: one plate, or one per plane of a multi-plane roof.
void RoofBodies(const Model& m, const Element& e, const std::vector<const Element*>&, std::vector<Body3D>& out,
                std::vector<API_Guid>&) {
  if (e.rec.roof().roofClass != 1) {
    PlateBody(m, e, e.rec.roof(), e.memo().poly, e.rec.roof().risesRight != 0, out);
    return;
  }
  std::vector<RoofPlanePart> parts;
  if (!RoofPlaneParts(e, parts)) return;
  for (const RoofPlanePart& p : parts) PlateBody(m, e, p.rec.roof, p.outline, false, out);
}

bool RoofBox(const Model&, const Element& e, double z, BoxAccumulator& acc) {
  // A multi-plane roof's eaves overhang reaches below its level (its planes keep
  // their pivot lines): the box reaches down to the lowest point of its parts.
  const HostRoofPart& r = e.rec.roof();
  double lo = z + r.level;
  const double hi = z + r.level + r.thickness;
  if (r.roofClass == 1) {
    std::vector<RoofPlanePart> parts;
    if (RoofPlaneParts(e, parts))
      for (const RoofPlanePart& p : parts) {
        const HostRoofPart& pr = p.rec.roof;
        const double dx = pr.baseLineEnd.x - pr.baseLineBeg.x, dy = pr.baseLineEnd.y - pr.baseLineBeg.y;
        const double len = std::hypot(dx, dy), c = std::cos(pr.slopeAngle);
        if (len < kTiny3D || c < kMinSlopeCos) continue;
        const double rise = std::tan(pr.slopeAngle);
        for (size_t k = 1; k < p.outline.coords.size(); ++k) {
          const API_Coord& q = p.outline.coords[k];
          // Inside lies to the left of each part's pivot line.
          const double dist = (dx * (q.y - pr.baseLineBeg.y) - dy * (q.x - pr.baseLineBeg.x)) / len;
          lo = std::min(lo, z + r.level + rise * dist);
        }
      }
  }
  acc.AddPoly(RoofPlanOutline(e), lo, hi);
  return true;
}

GSErrCode CheckZone(const Model& m, const Element& e) {
  return e.rec.zone().libInd != 0 && m.FindLibPart(e.rec.zone().libInd) == nullptr ? APIERR_BADINDEX : NoError;
}

// The outline and the room name as a centred Text.
void ZoneLook(PlanBuilder& b) {
  const HostZonePart& z = b.elem.rec.zone();
  b.Outline(1, kOrderArea);
  const std::string name(z.roomName, strnlen(z.roomName, sizeof z.roomName));
  if (!name.empty()) b.Text(name, z.pos, kNoteSize, 0.0, 1, 0, 1);
}

void FreeFormLook(PlanBuilder& b) { b.Outline(1, kOrderArea); }

// User edits in plan: placements mapped, directions turned; a mirrored object
// toggles its mirror flag (its local x is negated) and turns by 2 axis + pi - angle,
// so that its body is the mirror image of what it was.
void ColumnTransform(Element& e, const PlanMap& map) {
  HostColumnPart& c = e.rec.column();
  c.origoPos = map.Point(c.origoPos);
  c.bottomOffset += map.dz;
  c.axisRotationAngle = ReduceAngle(map.Direction(c.axisRotationAngle + c.ownRotation) - c.ownRotation);
}

void BeamTransform(Element& e, const PlanMap& map) {
  HostBeamPart& b = e.rec.beam();
  b.begC = map.Point(b.begC);
  b.endC = map.Point(b.endC);
  b.level += map.dz;
  if (map.mirrors) {
    b.offset = -b.offset;
    b.profileAngle = -b.profileAngle;
  }
}

void ObjectTransform(Element& e, const PlanMap& map) {
  HostObjectPart& o = e.rec.object();
  o.pos = map.Point(o.pos);
  o.level += map.dz;
  if (map.mirrors) {
    o.reflected = o.reflected != 0 ? 0 : 1;
    o.angle = ReduceAngle(map.Direction(o.angle) + GS::Pi);
  } else {
    o.angle = ReduceAngle(map.Direction(o.angle));
  }
}

void SlabTransform(Element& e, const PlanMap& map) {
  MapPolygon(e.memo().poly, map);
  e.rec.slab().level += map.dz;
}

void RoofTransform(Element& e, const PlanMap& map) {
  MapPolygon(e.memo().poly, map);
  HostRoofPart& r = e.rec.roof();
  r.level += map.dz;
  r.baseLineBeg = map.Point(r.baseLineBeg);
  r.baseLineEnd = map.Point(r.baseLineEnd);
  // A mirror reverses the pivot line so that the roof rises on the mirrored side.
  if (map.mirrors) std::swap(r.baseLineBeg, r.baseLineEnd);
}

void ZoneTransform(Element& e, const PlanMap& map) {
  MapPolygon(e.memo().poly, map);
  e.rec.zone().pos = map.Point(e.rec.zone().pos);
}

}  // namespace

void AddModelKinds(KindTable& t) {
  ElementKind& column = t.Add(HostElemType::Column);
  SetFields<HostColumnPart>(column);
  column.hasSolidBody = true;
  column.segments = &Memo::columnSegments;
  column.segmentType = kColumnSegmentType;
  column.defaults = ColumnDefaults;
  column.plan = {"column", 3};
  column.look = ColumnLook;
  column.bodies = ColumnBodies;
  column.box = ColumnBox;
  column.hotspots = ColumnHotspots;
  column.transform = ColumnTransform;
  column.model = {"Column", {0.6, 0.6, 0.62, 1}};

  ElementKind& beam = t.Add(HostElemType::Beam);
  SetFields<HostBeamPart>(beam);
  beam.hasSolidBody = true;
  beam.segments = &Memo::beamSegments;
  beam.segmentType = kBeamSegmentType;
  beam.defaults = BeamDefaults;
  beam.plan = {"beam", 3};
  beam.look = BeamLook;
  beam.bodies = BeamBodies;
  beam.box = BeamBox;
  beam.hotspots = BeamHotspots;
  beam.transform = BeamTransform;
  beam.model = {"Beam", {0.55, 0.55, 0.6, 1}};

  for (Int32 type : {HostElemType::Object, HostElemType::Lamp}) {
    ElementKind& k = t.Add(type);
    SetFields<HostObjectPart>(k);
    k.hasSolidBody = true;
    k.check = CheckObject;
    k.complete = CompleteObject;
    k.defaults = ObjectDefaults;
    k.plan = {"object", 5};
    k.look = ObjectLook;
    k.bodies = ObjectBodies;
    k.box = ObjectBox;
    k.planReach = ObjectPlanReach;
    k.hotspots = ObjectHotspots;
    k.transform = ObjectTransform;
    k.model = type == HostElemType::Object ? ModelKind{"Object", {0.8, 0.65, 0.4, 1}} : ModelKind{"Lamp"};
    k.partOf = [](const ElementRecord& rec) { return rec.object().libInd; };
    k.cutFill = [](const Model&, const Element& e, Int32& fill, Int16& fillPen) {
      fill = e.rec.object().cutFill;
      fillPen = PenOr(e.rec.object().cutFillPen, 1);
    };
  }

  ElementKind& slab = t.Add(HostElemType::Slab);
  SetFields<HostSlabPart>(slab);
  slab.hasSolidBody = true;
  slab.needsOutline = true;
  slab.defaults = SlabDefaults;
  slab.plan = {"slab", 1};
  slab.look = SlabLook;
  slab.bodies = SlabBodies;
  slab.box = SlabBox;
  slab.transform = SlabTransform;
  slab.model = {"Slab", {0.7, 0.7, 0.7, 1}};
  slab.cutFill = [](const Model& m, const Element& e, Int32& fill, Int16& fillPen) {
    CutFillOf(m, e.rec.slab().buildingMaterial, 1, fill, fillPen);
  };

  ElementKind& roof = t.Add(HostElemType::Roof);
  SetFields<HostRoofPart>(roof);
  roof.hasSolidBody = true;
  roof.needsOutline = true;
  roof.defaults = RoofDefaults;
  roof.plan = {"roof", 2};
  roof.look = RoofLook;
  roof.bodies = RoofBodies;
  roof.box = RoofBox;
  roof.transform = RoofTransform;
  roof.model = {"Roof", {0.65, 0.3, 0.25, 1}};
  roof.cutFill = [](const Model& m, const Element& e, Int32& fill, Int16& fillPen) {
    CutFillOf(m, e.rec.roof().buildingMaterial, 1, fill, fillPen);
  };

  ElementKind& zone = t.Add(HostElemType::Zone);
  SetFields<HostZonePart>(zone);
  zone.needsOutline = true;
  zone.check = CheckZone;
  zone.plan = {"zone", 1};
  zone.look = ZoneLook;
  zone.transform = ZoneTransform;
  zone.model.name = "Zone";
  zone.partOf = [](const ElementRecord& rec) { return rec.zone().libInd; };

  for (Int32 type : {HostElemType::Mesh, HostElemType::Shell, HostElemType::Morph}) {
    ElementKind& k = t.Add(type);
    k.hasSolidBody = true;
    k.plan = {"solid", 1};
    k.look = FreeFormLook;
    if (type == HostElemType::Mesh) k.model.name = "Mesh";
  }
}

bool IsDrawingOnly(const Model& m, const Element& e) {
  const Int32 type = e.Type();
  if (type != HostElemType::Object && type != HostElemType::Lamp) return false;
  const LibPart* part = m.FindLibPart(e.rec.object().libInd);
  return part != nullptr && !part->model3D;
}

}  // namespace SpHost
