// Drill placement of the drill tool: at a click, at picked parts, and where two
// planks' middle planes cross.
#include "Operations/DrillPlacement.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/PlankFace.hpp"
#include "Core/Tolerances.hpp"
#include "KlHost/Sections.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

// A view normal shorter than this (sum of absolute components) is no direction.
constexpr double kMinViewNormal = 0.5;
constexpr int kSideCount = 6;

// NaN and infinities become 0, which the placement reads as "not set": a 0 for x or y takes the
// click, and a 0 depth drills through.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// The values are copied by memcpy, so an offset needs no alignment; the byte order is the
// machine's own.
void PutInt(unsigned char* at, Int32 v) { std::memcpy(at, &v, sizeof v); }
void PutDouble(unsigned char* at, double v) { std::memcpy(at, &v, sizeof v); }
Int32 GetInt(const unsigned char* at) {
  Int32 v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
double GetDouble(const unsigned char* at) {
  double v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// The length a through drilling on the side runs across the plank.
double ThroughLength(const CFramePlankBody& body, PlankFace face) {
  switch (face) {
    case PlankFace::Top:
    case PlankFace::Bottom:
      return body.frame.H;
    case PlankFace::Front:
    case PlankFace::Back:
      return body.frame.W;
    default:
      return body.frame.L;
  }
}

// Reset clears what an earlier call left, so one drill object can be filled twice, as the
// middle-plane drilling does. A depth of 0 is stored as it is and means through.
void FillDrill(CFrameMcBase& drill, double x, double y, double diameter, double depth, PlankFace face) {
  drill.Reset();
  drill.par[0] = double(McCode::Drill);
  drill.par[1] = x;
  drill.par[2] = y;
  drill.par[3] = diameter;
  drill.par[4] = depth;
  drill.par[5] = SideOf(face);
}

// The list takes ownership of what it is given, so it gets a fresh machining and the caller keeps
// its own drill.
void AddDrill(IFramePlankHandler& plank, const CFrameMcBase& drill) {
  std::unique_ptr<CFrameMcBase> copy = CFrameMcBase::CreateByType(McCode::Drill);
  copy->CopyFrom(drill);
  plank.GetMcList().Add(std::move(copy), kMcStateNew);
}

// One coordinate of the click on the side: forced when the setting is not 0, the
// middle when the side's axis runs along the view normal, else the click's, refused
// when it misses the extent by more than half the diameter.
bool PlaceAxis(double setting, const Vec3D& axis, const Vec3D* viewNormal, double extent, double diameter,
               double& value) {
  // A forced value skips the extent test below. As 0 means "not set", a coordinate of exactly 0
  // cannot be forced.
  if (setting != 0) {
    value = setting;
    return true;
  }
  // Seen along this axis, clicks at different places on it look the same, so the click says
  // nothing about the coordinate.
  if (viewNormal != nullptr && std::fabs(axis.Dot(*viewNormal)) > kCosOneDegree) {
    value = extent / 2;
    return true;
  }
  // With extent 200 and diameter 20 the click may lie from -10 to 210, so a drill can still bite
  // into the edge from just outside.
  return value >= -diameter / 2 && value <= extent + diameter / 2;
}

}  // namespace

// Two 4-byte integers come first, then four doubles from byte 8 in steps of 8, the last one ending
// at byte 40. FromBytes reads the same offsets, so change both together.
std::array<unsigned char, CFrameDrillSettings::kSize> CFrameDrillSettings::ToBytes() const {
  std::array<unsigned char, kSize> b{};
  PutInt(&b[0], mode);
  PutInt(&b[4], side);
  PutDouble(&b[8], x);
  PutDouble(&b[16], y);
  PutDouble(&b[24], depth);
  PutDouble(&b[32], diameter);
  return b;
}

// Short or null data is filled up with zeros and longer data is cut off. An unknown mode falls
// back to kClick, but side is taken unchecked: the functions that index faces with it test the
// range themselves.
void CFrameDrillSettings::FromBytes(const void* data, std::size_t size) {
  std::array<unsigned char, kSize> b{};
  if (data != nullptr) std::memcpy(b.data(), data, std::min(size, kSize));
  mode = GetInt(&b[0]);
  if (mode < kClick || mode > kPickedParts) mode = kClick;
  side = GetInt(&b[4]);
  x = Finite(GetDouble(&b[8]));
  y = Finite(GetDouble(&b[16]));
  depth = Finite(GetDouble(&b[24]));
  diameter = Finite(GetDouble(&b[32]));
}

// The click is carried along the viewing direction onto the side's plane, turned into face
// coordinates and settled per axis by PlaceAxis. On false nothing was placed: the side is out of
// range or the click misses the face. In a view that is neither a valid section nor a floor plan,
// the point is used directly and no axis is centred.
bool PlaceDrillFromPoint(const Vec3D& point, const CFramePlankBody& body, const CFrameDrillSettings& settings,
                         const CFrameDrillView& view, CFrameMcBase& drill, CFrameDrillPlace* place) {
  const int s = settings.side;
  if (s < 0 || s >= kSideCount) return false;
  const CPlanePoly& face = body.faces[s];
  Vec3D p = point;
  Vec3D viewNormal{0, 0, 0};
  bool hasViewNormal = false;
  bool inSection = false;
  if (view.kind == CFrameDrillView::kSection && view.section.valid) {
    // In a section the click's x and y are coordinates on the section plane, so z is dropped
    // before the way back to world space.
    Vec3D onPlane{point.x, point.y, 0};
    if (view.section.PlaneToWorld(onPlane)) {
      const Sector3D line{onPlane, onPlane + view.section.plane.Normal()};
      Vec3D hit;
      if (IntersectSectorPlane(&hit, line, face.plane)) p = hit;
      viewNormal = view.section.plane.Normal();
      hasViewNormal = true;
      inSection = true;
    }
  } else if (view.kind == CFrameDrillView::kFloorPlan) {
    // A floor plan click has no useful height, so a vertical line finds the face. Where that gives
    // no hit, as on an upright face, the click itself stays.
    const Sector3D line{point, point + Vec3D{0, 0, 1}};
    Vec3D hit;
    if (IntersectSectorPlane(&hit, line, face.plane)) p = hit;
    viewNormal = {0, 0, -1};
    hasViewNormal = true;
  }
  hasViewNormal = hasViewNormal && std::fabs(viewNormal.x) + std::fabs(viewNormal.y) + std::fabs(viewNormal.z) >
                                       kMinViewNormal;

  double x = 0, y = 0;
  face.WorldToPlane(p, &x, &y);
  const double d = settings.diameter;
  const Vec3D* normal = hasViewNormal ? &viewNormal : nullptr;
  if (!PlaceAxis(settings.x, face.XDir(), normal, face.width, d, x)) return false;
  if (!PlaceAxis(settings.y, face.YDir(), normal, face.height, d, y)) return false;
  FillDrill(drill, x, y, d, settings.depth, FaceAtIndex(s));

  if (place != nullptr) {
    place->x = x;
    place->y = y;
    place->inSection = inSection;
    // The drill keeps its depth of 0, but the axis needs a real length: a through drilling on Top
    // of a plank with H 50 gets an axis of 50, running inward against the face normal.
    const double length = settings.depth != 0 ? settings.depth : ThroughLength(body, FaceAtIndex(s));
    place->axis.c1 = face.PlaneToWorld(x, y);
    place->axis.c2 = place->axis.c1 - face.Normal() * length;
    // The caller draws in the section's own coordinates, so both ends go back there once they have
    // been worked out in world space.
    if (inSection) {
      view.section.WorldToPlane(place->axis.c1);
      view.section.WorldToPlane(place->axis.c2);
    }
  }
  return true;
}

// Each plank is placed on its own, so one click can drill several planks or none; the result
// counts the planks drilled.
int DrillAtPoint(CFramePlankList& planks, const CFrameDrillSettings& settings, const Vec3D& point,
                 const CFrameDrillView& view) {
  int count = 0;
  for (const CFramePlankList::Entry& entry : planks.Entries()) {
    if (entry.plank == nullptr) continue;
    const CFramePlankBody body(entry.plank);
    CFrameMcDrill drill;
    if (!PlaceDrillFromPoint(point, body, settings, view, drill)) continue;
    AddDrill(*entry.plank, drill);
    ++count;
  }
  return count;
}

// This uses the same placement test as DrillAtPoint, so a plank that would not be drilled shows
// nothing. The others give five lines: the axis and a square as wide as the diameter around its
// start.
std::vector<Sector3D> DrillPreviewLines(CFramePlankList& planks, const CFrameDrillSettings& settings,
                                        const Vec3D& point, const CFrameDrillView& view) {
  std::vector<Sector3D> lines;
  for (const CFramePlankList::Entry& entry : planks.Entries()) {
    if (entry.plank == nullptr) continue;
    const CFramePlankBody body(entry.plank);
    CFrameMcDrill drill;
    CFrameDrillPlace place;
    if (!PlaceDrillFromPoint(point, body, settings, view, drill, &place)) continue;
    lines.push_back(place.axis);
    // Indexing with the side needs no test here, since PlaceDrillFromPoint has already refused a
    // side out of range.
    const CPlanePoly& face = body.faces[settings.side];
    Vec3D ux = place.inSection ? Vec3D{1, 0, 0} : face.XDir();
    Vec3D uy = place.inSection ? Vec3D{0, 1, 0} : face.YDir();
    const double d = settings.diameter;
    // With diameter 20 the square starts at (-10, -10) from the axis and goes through (10, -10),
    // (10, 10) and (-10, 10) back to its start.
    Vec3D at = place.axis.c1 - ux * (d / 2) - uy * (d / 2);
    for (const Vec3D& step : {ux * d, uy * d, ux * -d, uy * -d}) {
      lines.push_back({at, at + step});
      at = at + step;
    }
  }
  return lines;
}

namespace {

// A middle plane of a body: parallel to `face` at half the thickness inward, and
// the face a drilling across it enters through.
struct SMiddlePlane {
  PlaneEq plane;
  // Zero-based index into the body's faces.
  int entry;
};

// A plane holds the points where normal · p + d is 0 and the face normals point outward, so adding
// half the thickness to d moves the plane inward. A line lying in the plane parallel to the top
// can cross the plank from front to back, hence the front as its entry, and the other way round.
std::array<SMiddlePlane, 2> MiddlePlanes(const CFramePlankBody& body) {
  PlaneEq top = body.faces[0].plane;
  top.d += body.frame.H / 2;
  PlaneEq front = body.faces[1].plane;
  front.d += body.frame.W / 2;
  return {SMiddlePlane{top, 1}, SMiddlePlane{front, 0}};
}

// Where the line meets the entry face, inside its outline.
bool EntryPoint(const CFramePlankBody& body, int entry, const Sector3D& line, double& x, double& y) {
  // x and y are already written when the outline test fails, so they count only on true.
  const CPlanePoly& face = body.faces[entry];
  Vec3D hit;
  if (!IntersectSectorPlane(&hit, line, face.plane)) return false;
  face.WorldToPlane(hit, &x, &y);
  return face.outline.IsPointInside(x, y, true);
}

}  // namespace

// Tries the four pairs of middle planes and stops at the first whose crossing line pierces both
// planks squarely, within one degree, and inside both entry faces. Both planks then get a through
// drilling; the result is 2 or 0, never one plank alone. Of the settings only the diameter is
// used.
int DrillIntersectionOfMiddleLines(IFramePlankHandler& a, IFramePlankHandler& b, const CFrameDrillSettings& settings) {
  const CFramePlankBody bodyA(&a);
  const CFramePlankBody bodyB(&b);
  for (const SMiddlePlane& ma : MiddlePlanes(bodyA)) {
    for (const SMiddlePlane& mb : MiddlePlanes(bodyB)) {
      Sector3D line;
      Vec3D dir;
      if (!IntersectPlanes(ma.plane, mb.plane, &line, &dir)) continue;
      if (std::fabs(dir.Dot(bodyA.faces[ma.entry].Normal())) < kCosOneDegree) continue;
      if (std::fabs(dir.Dot(bodyB.faces[mb.entry].Normal())) < kCosOneDegree) continue;
      double xa = 0, ya = 0, xb = 0, yb = 0;
      // Both entry points are known before either plank is changed, so a miss on the second leaves
      // the first undrilled.
      if (!EntryPoint(bodyA, ma.entry, line, xa, ya) || !EntryPoint(bodyB, mb.entry, line, xb, yb)) continue;
      CFrameMcDrill drill;
      FillDrill(drill, xa, ya, settings.diameter, 0, FaceAtIndex(ma.entry));
      AddDrill(a, drill);
      FillDrill(drill, xb, yb, settings.diameter, 0, FaceAtIndex(mb.entry));
      AddDrill(b, drill);
      return 2;
    }
  }
  return 0;
}

// Each part is cut by the plane of the chosen side, and each piece of the cut that overlaps the
// face gets a drill at the middle of its bounding box. The result counts drills, not planks, and
// the x and y settings play no part.
int DrillWithPickedParts(CFramePlankList& planks, const std::vector<HostElementRecord>& parts,
                         const CFrameDrillSettings& settings) {
  const int s = settings.side;
  if (s < 0 || s >= kSideCount) return 0;
  int count = 0;
  for (const CFramePlankList::Entry& entry : planks.Entries()) {
    if (entry.plank == nullptr) continue;
    const CFramePlankBody body(entry.plank);
    const CPlanePoly& face = body.faces[s];
    const Vec3D x = face.XDir();
    const Vec3D y = face.YDir();
    Vec3D normal = face.Normal();
    // The section's y is normal × x: the normal is reversed where that would give -y.
    Vec3D turned;
    kl::Rotate90AroundAxis(x, normal, turned);
    if (turned.Dot(y) < 0) normal = normal * -1.0;
    for (const HostElementRecord& part : parts) {
      CklgeoPolyList pieces;
      // The section's origin and x axis are the face's own, so the pieces come out in face
      // coordinates and can be compared with the outline directly.
      if (kl::SectionElemByPlane(part, face.Origin(), normal, x, pieces, nullptr, kl::SectionMode::WithPlaneFaces) !=
          0)
        continue;
      for (const CklgeoPoly& piece : pieces) {
        if (!CklgeoPoly::Overlaps(piece, face.outline)) continue;
        KlgeoBox box;
        piece.GetVertexBounds(box);
        double diameter = settings.diameter;
        // Without a positive diameter the piece's smaller side decides, and a negative setting
        // widens it: a 20 by 30 piece gives 20 for a setting of 0 and 22 for -2.
        if (diameter <= 0) diameter = std::min(box.xMax - box.xMin, box.yMax - box.yMin) - diameter;
        CFrameMcDrill drill;
        FillDrill(drill, (box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2, diameter, settings.depth,
                  FaceAtIndex(s));
        AddDrill(*entry.plank, drill);
        ++count;
      }
    }
  }
  return count;
}
