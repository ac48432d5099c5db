// Layer geometry from source elements: source planes, the model geometry of a
// layer and the sections it is made of (ElemModelGeo.hpp).
#include "Elements/ElemModelGeo.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ForceOverSize.hpp"
#include "KlHost/Roofs.hpp"
#include "KlHost/Sections.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlgeoOps/PolyLineOps.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/OutlineCopy.hpp"

namespace {

// The main list's "Elements do not form parallel surface.".
constexpr Int32 kStrNotParallel = 71;
// Planes whose normals' components differ by at most this in sum face the same way.
constexpr double kParallelTolerance = 0.001;
// Tilts up to this count as horizontal: the bottom and top levels do not apply.
constexpr double kMinLevelTilt = 0.017453292519943295;
// An outline bottom this far below its level is cut; nearer, it is extended.
constexpr double kLevelCut = 0.0001;
// A vertical direction with less than this across the plane cannot be carried onto it.
constexpr double kVerticalOnPlane = 1e-9;

Vec3D Unit(const Vec3D& v) {
  Vec3D u = v;
  NormalizeVec3(&u);
  return u;
}

// The vector (0, c, s) of the frame whose x axis is `x` (horizontal) and whose y
// axis is x turned a quarter to the left in plan, z up.
Vec3D InFrame(const Vec3D& x, double c, double s) { return Vec3D{-x.y, x.x, 0} * c + Vec3D{0, 0, 1} * s; }

// The temporary copies made for one layer's sections: deleted with the command.
class CCopyCollector : public IFrameOutlineReceiver {
 public:
  explicit CCopyCollector(CFrameOpEnv& env) : env_(env) {}
  void OnCopyCreated(const HostElementRecord& copy) override {
    env_.DeleteElem(copy.header.guid);
    last = copy;
  }
  HostElementRecord last{};

 private:
  CFrameOpEnv& env_;
};

// The environment the command runs in now: the temporary copies go there.
CFrameOpEnv& InnermostEnvX(const CFrameCmdContext& ctx) {
  CFrameOpEnv* env = ctx.Innermost();
  if (env == nullptr) kl::ThrowAcadException(APIERR_GENERAL, "CalcElemGeo: no command environment");
  return *env;
}

kl::ForceOverSizeSettings OversizeSettings(const CFrameElemSettings& s) {
  kl::ForceOverSizeSettings o;
  o.doorsOn = s.forceDoorOversize != 0;
  o.doorUpper = s.doorTop;
  o.doorLower = s.doorBottom;
  o.doorSides = s.doorSides;
  o.windowsOn = s.forceWindowOversize != 0;
  o.windowUpper = s.windowTop;
  o.windowLower = s.windowBottom;
  o.windowSides = s.windowSides;
  return o;
}

// The tilt of a plane given by its y axis and normal: atan2(y.z, |y.xy|), pi minus
// that when the normal points up.
double Tilt(const Vec3D& y, const Vec3D& normal) {
  const double t = std::atan2(y.z, std::hypot(y.x, y.y));
  return normal.z > 0 ? GS::Pi - t : t;
}

// Fits every polygon to the horizontal line at h (from (0, h) to (1, h) below it,
// reversed above it); false when a polygon does not fit (the outline unchanged).
bool ExtendToLevel(CklgeoPolyList& outline, double h, bool up) {
  CklgeoPolyList copy = outline;
  CLine2D line;
  if (up)
    line.Set(1, h, 0, h);
  else
    line.Set(0, h, 1, h);
  for (CklgeoPoly& p : copy)
    if (!klgeo::TrimOrExtendToLine(p, line, nullptr)) return false;
  outline = std::move(copy);
  return true;
}

// Subtracts the rectangle from every polygon; a polygon wholly inside it goes.
void CutRect(CklgeoPolyList& outline, double x0, double y0, double x1, double y1) {
  CklgeoPoly rect;
  if (!rect.SetRect(x0, y0, x1, y1)) return;
  outline.ApplyOp(rect, true, &CklgeoPoly::Difference);
}

// The command's clip polygon carried vertically onto the geometry's plane, in its
// plane coordinates; false when there is none or a vertex cannot be carried.
bool ClipPolygonOnPlane(const CFrameCmdContext& ctx, const CFrameElemGeo& geo, CklgeoPoly& out) {
  CFrameOpEnv* env = ctx.Innermost();
  if (env == nullptr) return false;
  const CklgeoPoly& clip = env->GetOutermost().GetElemOpEnvData().clipPolygon;
  if (clip.vertices.empty()) return false;
  if (std::fabs(geo.normal.z) < kVerticalOnPlane) return false;
  out.Clear();
  bool any = false;
  for (const CklgeoVertex& v : clip.vertices) {
    if ((v.status & PGEdgeSentinel) != 0) break;
    // The point (x, y, z) of the plane above or below the vertex.
    const double z = geo.origin.z - (geo.normal.x * (v.x - geo.origin.x) + geo.normal.y * (v.y - geo.origin.y)) /
                                        geo.normal.z;
    const Vec3D d = Vec3D{v.x, v.y, z} - geo.origin;
    out.AddPoint(d.Dot(geo.xAxis), d.Dot(geo.yAxis));
    any = true;
    if ((v.status & PGEdgeContourEnd) != 0) break;  // the outer contour only
  }
  return any && out.Finish();
}

// A section made of projected faces carries the corners of every face along its
// edges: vertices where a straight edge goes on straight are dropped, so an outline
// holds only its real corners. A polygon with arcs, or one that does not finish
// again, is kept as it was.
void DropStraightVertices(CklgeoPoly& poly) {
  std::vector<std::vector<std::pair<double, double>>> contours(1);
  for (const CklgeoVertex& v : poly.vertices) {
    if ((v.status & PGEdgeSentinel) != 0) break;
    if ((v.status & PGEdgeArc) != 0) return;
    contours.back().push_back({v.x, v.y});
    if ((v.status & PGEdgeContourEnd) != 0) contours.emplace_back();
  }
  if (contours.back().empty()) contours.pop_back();
  bool dropped = false;
  for (auto& c : contours) {
    for (std::size_t i = 0; c.size() > 3 && i < c.size();) {
      const auto& a = c[(i + c.size() - 1) % c.size()];
      const auto& b = c[i];
      const auto& d = c[(i + 1) % c.size()];
      const double ux = b.first - a.first, uy = b.second - a.second, wx = d.first - b.first, wy = d.second - b.second;
      const double cross = ux * wy - uy * wx, dot = ux * wx + uy * wy;
      if (std::fabs(cross) <= 1e-9 * std::hypot(ux, uy) * std::hypot(wx, wy) && dot > 0) {
        c.erase(c.begin() + long(i));
        dropped = true;
      } else {
        ++i;
      }
    }
  }
  if (!dropped) return;
  CklgeoPoly simpler;
  for (const auto& c : contours) {
    for (const auto& [x, y] : c) simpler.AddPoint(x, y);
    simpler.CloseContour();
  }
  if (simpler.Finish()) poly = std::move(simpler);
}

}  // namespace

void CalcSourceElemPlane(Int32 kind, double offset, const HostElementRecord& source, SFrameSourcePlane& out) {
  const Int32 type = source.header.typeID;
  const double story = kl::GetStoryLevel(source.header.floorInd);
  double c = 0;
  bool plate = false;  // slabs and roofs
  if (type == HostElemType::Wall) {
    const HostWallPart& w = source.wall;
    const double dx = w.endC.x - w.begC.x, dy = w.endC.y - w.begC.y, length = std::hypot(dx, dy);
    out.xAxis = length > 0 ? Vec3D{dx / length, dy / length, 0} : Vec3D{1, 0, 0};
    const double s = w.flipped != 0 ? GS::Pi - HostWallSlant(w) : HostWallSlant(w);
    out.yAxis = InFrame(out.xAxis, std::cos(s), std::sin(s));
    c = w.thickness;
    // The faces' distances across the reference line (left positive); a flipped
    // wall's body lies on its right.
    const double side = w.flipped != 0 ? -1.0 : 1.0;
    const double nearFace = side * w.offset, farFace = side * (w.offset + std::fabs(w.thickness));
    double across = nearFace;
    if (kind == kSourcePlaneSecondFace)
      across = farFace;
    else if (kind == kSourcePlaneReference)
      across = 0;
    else if (kind == kSourcePlaneMiddle)
      across = (nearFace + farFace) / 2;
    const Vec3D left{-out.xAxis.y, out.xAxis.x, 0};
    out.origin = Vec3D{w.begC.x, w.begC.y, story + w.bottomOffset} + left * across;
  } else if (type == HostElemType::Slab) {
    out.origin = {0, 0, story + source.slab.level};
    out.xAxis = {1, 0, 0};
    out.yAxis = {0, 1, 0};
    c = source.slab.thickness;
    plate = true;
  } else if (type == HostElemType::Roof) {
    const HostRoofPart& r = kl::GetPlaneRoofX(source);
    // The plate rises to the left of the line from the origin along the x axis.
    const API_Coord from = r.risesRight != 0 ? r.baseLineEnd : r.baseLineBeg;
    const API_Coord to = r.risesRight != 0 ? r.baseLineBeg : r.baseLineEnd;
    out.origin = {from.x, from.y, story + r.level};
    out.xAxis = Unit({to.x - from.x, to.y - from.y, 0});
    out.yAxis = InFrame(out.xAxis, std::cos(r.slopeAngle), std::sin(r.slopeAngle));
    c = r.thickness;
    plate = true;
  } else if (type == HostElemType::Column) {
    // A column is a plate across its axis: the plane of its top (its first face)
    // turned with its section, its height the thickness, its section the outline. A
    // slanted column is taken along the vertical.
    const HostColumnPart& col = source.column;
    const double turn = col.axisRotationAngle + col.ownRotation;
    out.origin = {col.origoPos.x, col.origoPos.y, story + col.bottomOffset + col.height};
    out.xAxis = {std::cos(turn), std::sin(turn), 0};
    out.yAxis = {-std::sin(turn), std::cos(turn), 0};
    c = col.height;
    plate = true;
  } else {
    kl::ThrowAcadExceptionGuid(kFrameError, source.header.guid, "Unsupported element type as source");
  }
  CrossProduct3D(out.yAxis, out.xAxis, &out.normal, true);
  if (type == HostElemType::Roof) out.origin -= out.normal * c;
  if (plate && kind == kSourcePlaneSecondFace) out.origin += out.normal * c;
  out.origin -= out.normal * offset;
  out.plane.a = out.normal.x;
  out.plane.b = out.normal.y;
  out.plane.c = out.normal.z;
  out.plane.d = -out.normal.Dot(out.origin);
}

void SectionSourceByPlane(const CFrameCmdContext& ctx, const CFrameElemGeo& geo, const CFrameElemSettings& settings,
                          const HostElementRecord& source, CklgeoPolyList& out) {
  CFrameOpEnv& env = InnermostEnvX(ctx);
  const API_Guid guid = source.header.guid;
  // The section's y runs along n × x: with the normal reversed it is the layer's y axis.
  const kl::SectionVec point = geo.origin, normal = -geo.normal, xDir = geo.xAxis;
  const bool isWall = source.header.typeID == HostElemType::Wall;
  const bool doors = settings.forceDoorOversize != 0, windows = settings.forceWindowOversize != 0;
  const bool onlyWindows = isWall && windows && !doors;
  CCopyCollector copies(env);
  CklgeoPolyList prepared;
  FRMISC_PrepareForOutLine(source, env, point, normal, xDir, copies, onlyWindows ? &prepared : nullptr, false);
  const HostElementRecord copy = copies.last;
  if (isWall && (doors || windows)) env.ForceOverSize().ApplyToWall(copy, OversizeSettings(settings));
  CklgeoPolyList section;
  kl::ForgetElemBodies(copy.header.guid);
  const int err =
      kl::SectionElemByPlane(copy, point, normal, xDir, section, nullptr, kl::SectionMode::Projection);
  kl::ForgetElemBodies(copy.header.guid);
  if (err != 0) kl::ThrowAcadExceptionGuid(GSErrCode(err), guid, "CalcElemGeo");
  if (onlyWindows) section.IntersectList(prepared);
  for (CklgeoPoly& p : section) out.AddMerged(p);
  for (CklgeoPoly& p : out) DropStraightVertices(p);
}

bool FitToElemLevels(const CFrameCmdContext& ctx, CFrameElemGeo& geo, const CFrameElemSettings& settings) {
  if (geo.outline.empty()) return false;
  // Both levels count from the outline's box as the sources gave it.
  const KlgeoBox box = geo.Bounds();
  const double tilt = Tilt(geo.yAxis, geo.normal);
  const double sinTilt = std::sin(tilt);
  bool changed = false;
  if (tilt > kMinLevelTilt && settings.bottomLevelSet != 0) {
    const double h = (settings.bottomLevel - geo.origin.z) / sinTilt + box.yMin;
    if (box.yMin <= h - kLevelCut) {
      CutRect(geo.outline, box.xMin, box.yMin - 1, box.xMax + 1, h);
      changed = true;
    } else if (ExtendToLevel(geo.outline, h, false)) {
      changed = true;
    } else {
      ctx.Log(nullptr, "Extending element bottom level failed (polygon operation) - edit manually");
    }
  }
  if (tilt > kMinLevelTilt && settings.topLevelSet != 0 && !geo.outline.empty()) {
    const double h = (settings.topLevel - geo.origin.z) / sinTilt + box.yMin;
    if (box.yMax < h + kLevelCut) {
      if (ExtendToLevel(geo.outline, h, true))
        changed = true;
      else
        ctx.Log(nullptr, "Extending element top level failed (polygon operation) - edit manually");
    } else {
      CutRect(geo.outline, box.xMin, h, box.xMax + 1, box.yMax + 1);
      changed = true;
    }
  }
  if (changed && !geo.outline.empty()) geo.Normalize();
  return changed;
}

void CalcElemGeoFirst(const CFrameCmdContext& ctx, CFrameElemGeo& geo, const CFrameElemSettings& settings,
                      const HostElementRecord& source, const SFrameSourcePlane& plane, const Vec3D* planDirection) {
  geo.origin = plane.origin;
  geo.xAxis = plane.xAxis;
  geo.yAxis = plane.yAxis;
  geo.normal = plane.normal;
  geo.plane = plane.plane;
  SectionSourceByPlane(ctx, geo, settings, source, geo.outline);
  if (planDirection != nullptr && !geo.outline.empty()) geo.OrientToDirection(*planDirection);
}

void CalcModelGeoFromSources(const CFrameCmdContext& ctx, CFrameElemGeo& geo, const CFrameElemSettings& settings,
                             const std::vector<API_Guid>& sources, const Vec3D* planDirection) {
  geo.outline.clear();
  const double offset = settings.sourceOffset + settings.sourceOffset2;
  bool first = true;
  for (const API_Guid& guid : sources) {
    HostElementRecord source{};
    kl::GetElemByGuidX(0, guid, source);
    const Int32 type = source.header.typeID;
    const Int32 kind = type == HostElemType::Wall ? settings.sourceAnchorWall : settings.sourceAnchorRoof;
    SFrameSourcePlane plane;
    CalcSourceElemPlane(kind, offset, source, plane);
    if (first) {
      CalcElemGeoFirst(ctx, geo, settings, source, plane, planDirection);
      first = false;
      continue;
    }
    if (CompareDirections(plane.normal, geo.normal, kParallelTolerance) == 0)
      kl::ThrowAcadExceptionGuid(kFrameError, guid, "%s", ctx.Str(kStrNotParallel).c_str());
    SectionSourceByPlane(ctx, geo, settings, source, geo.outline);
  }
  if (geo.outline.empty()) {
    geo.SetPlane();
    return;
  }
  geo.Normalize();

  FitToElemLevels(ctx, geo, settings);

  CklgeoPoly clip;
  if (!geo.outline.empty() && ClipPolygonOnPlane(ctx, geo, clip)) {
    geo.outline.ApplyOp(clip, false, &CklgeoPoly::Intersection);
    if (!geo.outline.empty()) geo.Normalize();
  }
  if (geo.outline.size() > 1) {
    JoinAlongBox(geo.outline, false);
    geo.Normalize();
  }
  if (settings.continuous != 0 && geo.outline.size() == 1 && BridgeContinuous(geo.outline.front())) geo.Normalize();
  geo.SetPlane();
}
