// The weight calculation of layers and elements (Elements/ElemWeight.hpp): framing
// planks, board panels, the insulation in the rest of the layer's volume, and the
// doors and windows in its holes, each added at its centre of gravity.
#include "Elements/ElemWeight.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/SettingsBlock.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/BoardUpdate.hpp"
#include "Core/Tolerances.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemModelGeo.hpp"
#include "Elements/ElemOpenings.hpp"
#include "Elements/ElemParent.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/PlankHelpers.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// The main strings of the report.
constexpr Int32 kStrOpening = 198;
constexpr Int32 kStrUnknownUnit = 200;
constexpr Int32 kStrSkippedOpening = 202;
constexpr Int32 kStrTotal = 204;
constexpr Int32 kStrDetails = 205;
constexpr Int32 kStrLayer = 206;
constexpr Int32 kStrInsulation = 207;
constexpr Int32 kStrPlank = 208;
constexpr Int32 kStrFraming = 209;
constexpr Int32 kStrBoard = 210;
constexpr Int32 kStrBoarding = 211;
constexpr Int32 kStrOpeningTotal = 212;
constexpr Int32 kStrNotCovering = 213;
constexpr Int32 kStrObjectWeight = 280;
constexpr Int32 kStrHolesAsWindows = 304;
constexpr Int32 kStrInsulationBoard = 330;

// Volumes and weights below this are nothing.
constexpr double kVolumeEpsilon = 1e-5;
// A layer whose normal's z is below this lies upright (a wall).
constexpr double kUprightNormalZ = 5e-4;
// An opening belongs to the first hole that covers more than this share of it.
constexpr double kHoleCoverShare = 0.51;
// Profiled panels have a profile step above this.
constexpr double kPanelProfileMin = 1e-4;
// The density (kg/l) a board of a layer without "density" has.
constexpr double kDefaultBoardDensity = 0.05;
// Holes smaller than this (m2) are slivers of the outline, not holes.
constexpr double kMinHoleArea = 1e-6;

bool gAddEditRunning = false;

std::string PointText(const Vec3D& p) {
  return FormatLengthText(p.x) + ", " + FormatLengthText(p.y) + ", " + FormatLengthText(p.z);
}

// The parameters of an element, open for reading; false when they do not open.
bool OpenParams(kl::CParamHandler& params, const HostElementRecord& rec) { return params.OpenElem(rec, false, false); }

std::string StrParam(kl::CParamHandler& params, const char* name) {
  char buffer[256] = {};
  if (!params.GetStr(name, buffer, sizeof buffer)) return {};
  return buffer;
}

double NumParam(kl::CParamHandler& params, const char* name, double fallback) {
  double v = 0;
  return params.GetNum(name, v) ? v : fallback;
}

const char* ExceptionTypeName(const std::exception& e) {
  if (dynamic_cast<const kl::CAcadException*>(&e) != nullptr) return "CAcadException";
  if (dynamic_cast<const XMLException*>(&e) != nullptr) return "XMLException";
  if (dynamic_cast<const std::runtime_error*>(&e) != nullptr) return "runtime_error";
  return "exception";
}

// The outline's centroid on the plane, in the model; false for an outline without area.
bool CentreOf(const CPlanePoly& plane, const CklgeoPoly& outline, Vec3D& out) {
  double x = 0, y = 0;
  if (!outline.GetCentroid(x, y)) return false;
  out = plane.PlaneToWorld(x, y);
  return true;
}

double AreaOf(const CklgeoPoly& poly) {
  double a = 0;
  return poly.GetArea(a) ? a : 0;
}

// The holes of a layer outline: its inner contours, and what its box holds that
// its outer contour does not (the notches at its bounds, so a door at the bottom
// edge of a wall has one). Each a polygon of its own; the outer contour alone goes
// through the boolean, so many openings cost no more than their count.
std::vector<CklgeoPoly> LayerHoles(const CklgeoPoly& outline) {
  std::vector<CklgeoPoly> holes;
  // Contours follow one another, each closed by its 0x08 vertex; the first is the outer one.
  constexpr UInt8 kCloses = 0x08, kSentinel = 0x10;
  bool outer = true;
  CklgeoPoly contour;
  for (const CklgeoVertex& v : outline.vertices) {
    if ((v.status & kSentinel) != 0) break;
    if (!outer) contour.AddPoint(v.x, v.y);
    if ((v.status & kCloses) == 0) continue;
    if (!outer) {
      contour.CloseContour();
      if (contour.Finish() && AreaOf(contour) >= kMinHoleArea) holes.push_back(contour);
      contour.Clear();
    }
    outer = false;
  }
  KlgeoBox box;
  outline.GetVertexBounds(box);
  CklgeoPoly rect, shell;
  if (!rect.SetRect(box.xMin, box.yMin, box.xMax, box.yMax) || !outline.CopyOuterContour(shell)) return holes;
  CklgeoPolyResultList pieces;
  Int16 error = 0;
  if (!CklgeoPoly::Difference(rect, shell, pieces, error, nullptr, true)) return holes;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    CklgeoPoly notch;
    if (!pieces[i].CopyOuterContour(notch) || AreaOf(notch) < kMinHoleArea) continue;
    holes.push_back(std::move(notch));
  }
  return holes;
}

// The area of a and b in common.
double CommonArea(const CklgeoPoly& a, const CklgeoPoly& b) {
  CklgeoPolyResultList common;
  Int16 error = 0;
  if (!CklgeoPoly::Intersection(a, b, common, error, nullptr, true)) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < common.size(); ++i) sum += AreaOf(common[i]);
  return sum;
}

// The model box of a board: its outline's box on both faces.
void BoardBox(CFrameBoardPanel& board, double thickness, Vec3D& lo, Vec3D& hi) {
  const CPlanePoly& plane = board.PlanePoly();
  const auto& b = plane.outline.desc;
  const Vec3D depth = plane.Normal() * thickness;
  bool first = true;
  for (const double x : {b.xMin, b.xMax})
    for (const double y : {b.yMin, b.yMax})
      for (const double t : {0.0, 1.0}) {
        const Vec3D p = plane.PlaneToWorld(x, y) + depth * t;
        lo = first ? p : Vec3D{std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = first ? p : Vec3D{std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        first = false;
      }
}

// What of a cut body lies in a slab, seen along the slab's normal: its footprint
// within the slab's outline (its plane's coordinates) and its depth between lo and
// hi. Exact for a box with an edge along the normal, as a layer's members stand in
// the slab they cut.
struct SlabPrism {
  CklgeoPolyList foot;  // empty when the body lies beside the slab
  double from = 0, to = 0;
};

// The prism of frame f's box in the slab; false for a box turned out of the slab's
// plane, and for a boolean that fails, which the caller takes whole.
bool PrismInSlab(const CPlanePoly& plane, const CklgeoPoly& outline, double lo, double hi, const CFramePlankFrame& f,
                 SlabPrism& out) {
  constexpr double kAlong = 1 - 1e-9;
  const Vec3D n = plane.Normal(), px = plane.XDir(), py = plane.YDir();
  // The box as a corner and three edges; the one along the normal gives the depth.
  const Vec3D corner = f.S - f.Y * (f.W / 2);
  const Vec3D edges[3] = {f.X * f.L, f.Y * f.W, f.Z * f.H};
  int deep = -1;
  for (int k = 0; k < 3; ++k) {
    const double size = edges[k].Length();
    if (size > 0 && std::fabs(edges[k].Dot(n)) >= kAlong * size) deep = k;
  }
  if (deep < 0) return false;
  const double d0 = (corner - plane.Origin()).Dot(n), d1 = d0 + edges[deep].Dot(n);
  out = SlabPrism{};
  out.from = std::fmax(lo, std::fmin(d0, d1));
  out.to = std::fmin(hi, std::fmax(d0, d1));
  if (out.to <= out.from) return true;
  const Vec3D& a = edges[(deep + 1) % 3];
  const Vec3D& b = edges[(deep + 2) % 3];
  const Vec3D at = corner - plane.Origin();
  CklgeoPoly foot;
  for (const Vec3D& p : {at, at + a, at + a + b, at + b}) foot.AddPoint(p.Dot(px), p.Dot(py));
  foot.CloseContour();
  if (!foot.Finish()) return false;
  CklgeoPolyResultList common;
  Int16 error = 0;
  // Apart: nothing in common.
  if (!CklgeoPoly::Intersection(outline, foot, common, error, nullptr, true)) return error == 0;
  out.foot.AppendCopies(common);
  return true;
}

// The pieces less the polygon (a piece the boolean cannot cut is kept whole, so
// what is left is never too small).
void SubtractPoly(CklgeoPolyList& pieces, const CklgeoPoly& cut) {
  KlgeoBox c{};
  cut.GetVertexBounds(c);
  CklgeoPolyList left;
  for (const CklgeoPoly& piece : pieces) {
    KlgeoBox p{};
    piece.GetVertexBounds(p);
    if (c.xMin >= p.xMax || p.xMin >= c.xMax || c.yMin >= p.yMax || p.yMin >= c.yMax) {
      left.push_back(piece);
      continue;
    }
    CklgeoPolyResultList rest;
    Int16 error = 0;
    if (CklgeoPoly::Difference(piece, cut, rest, error, nullptr, true))
      left.AppendCopies(rest);
    else if (error != KLGEO_ERR_NOTHINGLEFT)
      left.push_back(piece);
  }
  pieces.swap(left);
}

// Depths closer than this are one cut through the prisms.
constexpr double kSameDepth = 1e-9;

// The volume of the union of the prisms and its moment (volume times centre): the
// slab is cut at every prism's ends, and in each layer between two cuts the
// footprints of the prisms through it are added up, each less what the ones before
// it covered. Members that overlap (a nogging across a stud, a doubled stud) are
// taken out of the wool once where they share wood.
void PrismsUnion(const std::vector<SlabPrism>& prisms, const CPlanePoly& plane, double& volume, Vec3D& moment) {
  std::vector<double> depths;
  for (const SlabPrism& p : prisms)
    if (!p.foot.empty()) depths.insert(depths.end(), {p.from, p.to});
  std::sort(depths.begin(), depths.end());
  depths.erase(std::unique(depths.begin(), depths.end(), [](double a, double b) { return b - a <= kSameDepth; }),
               depths.end());
  const Vec3D n = plane.Normal(), px = plane.XDir(), py = plane.YDir();
  for (std::size_t k = 0; k + 1 < depths.size(); ++k) {
    const double z0 = depths[k], z1 = depths[k + 1];
    CklgeoPolyList covered;
    double area = 0, mx = 0, my = 0;
    for (const SlabPrism& p : prisms) {
      if (p.foot.empty() || p.from > z0 + kSameDepth || p.to < z1 - kSameDepth) continue;
      for (const CklgeoPoly& piece : p.foot) {
        CklgeoPolyList fresh;
        fresh.push_back(piece);
        for (const CklgeoPoly& c : covered) SubtractPoly(fresh, c);
        for (const CklgeoPoly& q : fresh) {
          double a = 0, cx = 0, cy = 0;
          if (!q.GetArea(a) || !q.GetCentroid(cx, cy)) continue;
          a = std::fabs(a);
          area += a;
          mx += cx * a;
          my += cy * a;
          covered.push_back(q);
        }
      }
    }
    if (area <= 0) continue;
    const double v = area * (z1 - z0);
    volume += v;
    moment = moment + (plane.Origin() + px * (mx / area) + py * (my / area) + n * ((z0 + z1) / 2)) * v;
  }
}

// The bodies an insulation slab's cut table (iCutTbl) takes out of it: what of
// them lies in the slab comes off `volume` and its mass off the centre, so a member
// reaching past the slab's edge, or through two slabs, is taken out of each only
// where it stands in it, and members sharing wood are taken out once there. A body
// turned out of the slab's plane is taken whole. What is left never goes below
// nothing.
void SubtractCutBodies(CFrameBoardPanel& board, const CFramePlankBody& body, double& volume, Vec3D& centre) {
  const std::vector<CFramePlankFrame> cuts = CutTableBodies(board);
  if (cuts.empty()) return;
  const CPlanePoly& plane = board.PlanePoly();
  PlaneEq face{};
  const Vec3D n = plane.Normal();
  face.a = n.x;
  face.b = n.y;
  face.c = n.z;
  face.d = -n.Dot(plane.Origin());
  double lo = 0, hi = 0;
  body.GetPlaneDistRange(face, lo, hi);
  double cut = 0;
  Vec3D moment{};
  std::vector<SlabPrism> prisms;
  for (const CFramePlankFrame& f : cuts) {
    SlabPrism prism;
    if (PrismInSlab(plane, board.Outline(), lo, hi, f, prism)) {
      prisms.push_back(std::move(prism));
      continue;
    }
    const double whole = f.L * f.W * f.H;
    cut += whole;
    moment = moment + (f.S + f.X * (f.L / 2) + f.Z * (f.H / 2)) * whole;
  }
  PrismsUnion(prisms, plane, cut, moment);
  const double left = volume - cut;
  if (left <= kVolumeEpsilon) {
    volume = 0;
    return;
  }
  centre = (centre * volume - moment) * (1 / left);
  volume = left;
}

class CObjectBoardQuery : public IFrameBoardQuery {
 public:
  bool GetBoard(const API_Guid& guid, double layerDensity, SFrameBoardInfo& out) override {
    HostElementRecord rec{};
    rec.header.guid = guid;
    if (ACAPI_Element_Get(&rec, 0) != NoError || rec.header.typeID != HostElemType::Object) return false;
    const bool isBoard =
        kl::IsLibPartIndexOfGuid(kl::GetLibPartGuidMap(), rec.object.libInd, GS::Guid(BoardPanelGuid()));
    // A board's size lives in its outline, not in the placement's A and B (which
    // only box it): the handler reads the outline from iPolygon in the board's plane.
    std::unique_ptr<IFramePlankHandler> handler;
    CFrameBoardPanel* board = nullptr;
    kl::CParamHandler own;
    if (isBoard) {
      handler = CFrameTypeBoard().CreateHandler(&rec, nullptr);  // read for its sizes only
      board = dynamic_cast<CFrameBoardPanel*>(handler.get());
    } else if (!OpenParams(own, rec)) {
      return false;
    }
    kl::CParamHandler& params = board != nullptr ? board->GetParams() : own;
    out = SFrameBoardInfo{};
    out.guid = guid;
    kl::GetElemInfoString(rec.header, out.id);
    out.thickness = NumParam(params, "iThickness", 0);
    out.panelProfDX = NumParam(params, "iPanelProfDX", 0);
    out.kind = GetBoardKind(out.panelProfDX, NumParam(params, "iTypeCode", 0));
    const double ownWeight = NumParam(params, "iWeightM3", 0);
    out.weight.known = ownWeight > 0;
    out.weight.density = ownWeight > 0 ? ownWeight / 1000 : layerDensity;
    out.includeWeight = NumParam(params, "iIncludeWeight", 1) != 0;
    out.lockMask = GetPlankLockMask(NumParam(params, "iElemLocked", 0));
    out.material = StrParam(params, "iMatId");
    out.sheetWidth = NumParam(params, "iWidth", 0);
    out.sheetHeight = NumParam(params, "iHeight", 0);
    if (board != nullptr) {
      CFrameWeightInfo info;
      board->GetWeightInfo(info);
      FrameVec at{};
      const CFramePlankBody body(board);
      out.volume = body.CalcCentreOfGravity(at, info);
      out.centre = at;
      if (out.kind == kBoardKindInsulation) SubtractCutBodies(*board, body, out.volume, out.centre);
      const auto& b = board->Outline().desc;
      out.width = b.xMax - b.xMin;
      out.height = b.yMax - b.yMin;
      double area = 0;
      if (board->Outline().GetArea(area)) out.area = std::fabs(area);
      BoardBox(*board, out.thickness, out.boxMin, out.boxMax);
    } else {
      const HostObjectPart& o = rec.object;
      out.width = o.xRatio;
      out.height = o.yRatio;
      const double c = std::cos(o.angle), s = std::sin(o.angle);
      const double z0 = kl::GetStoryLevel(rec.header.floorInd) + o.level;
      const Vec3D corner{o.pos.x, o.pos.y, z0};
      const Vec3D along{c * o.xRatio, s * o.xRatio, 0}, across{-s * o.yRatio, c * o.yRatio, 0};
      out.centre = corner + along * 0.5 + across * 0.5 + Vec3D{0, 0, out.thickness / 2};
      out.volume = o.xRatio * o.yRatio * out.thickness;
      out.area = o.xRatio * o.yRatio;
      const Vec3D far = corner + along + across;
      out.boxMin = {std::fmin(std::fmin(corner.x, far.x), std::fmin((corner + along).x, (corner + across).x)),
                    std::fmin(std::fmin(corner.y, far.y), std::fmin((corner + along).y, (corner + across).y)), z0};
      out.boxMax = {std::fmax(std::fmax(corner.x, far.x), std::fmax((corner + along).x, (corner + across).x)),
                    std::fmax(std::fmax(corner.y, far.y), std::fmax((corner + along).y, (corner + across).y)),
                    z0 + out.thickness};
    }
    double volume = 0;
    if (GetElemVolume(guid, volume)) out.hostVolume = volume;
    return true;
  }
};

CObjectBoardQuery gObjectBoards;
IFrameBoardQuery* gBoardQuery = nullptr;

struct SSubTotal {
  FrameVec centre{};
  double weight = 0;
  double volume = 0;
  void Add(const FrameVec& at, double w, double v) {
    AddWeightedPoint(centre, weight, at, w);
    volume += v;
  }
};

// The framing planks of the layer; the framing volume.
double WeighFraming(const CFrameCmdContext& ctx, CFrameElem& layer, const CFrameElemWeightSettings& settings,
                    CFrameElemWeight& weight) {
  CFrameElemPlanks* planks = layer.Planks();
  SSubTotal sub;
  double framingWeight = 0;
  for (const CFrameElemPlanks::CPlank& record : planks->Planks()) {
    IFramePlankHandler* plank = record.handler;
    if (plank == nullptr || record.IsExternal() || plank->DeleteState() != 0) continue;
    if (!weight.Count(plank->Guid())) continue;
    double include = 1;
    if (plank->GetProp(kPropInWeight, include) && include == 0) continue;
    CFrameWeightInfo info;
    plank->GetWeightInfo(info);
    const CFramePlankBody body(plank);
    FrameVec at{};
    const double v = body.CalcCentreOfGravity(at, info);
    const double density = settings.forceFraming != 0 || !info.known ? settings.framingKg : info.density * 1000;
    const double w = density * v;
    if (weight.report)
      weight.details += ctx.Format(kStrPlank, plank->GetId().c_str(), PointText(at).c_str(), w, v * 1000);
    if (weight.onPlankBody) weight.onPlankBody(*plank, body);
    sub.Add(at, w, v);
    framingWeight += w;
  }
  weight.AddPoint(sub.centre, framingWeight);
  if (weight.quantities != nullptr) {
    weight.quantities->plankVolume += sub.volume;
    weight.quantities->plankWeight += framingWeight;
    weight.quantities->elemWeight += framingWeight;
  }
  if (weight.report)
    weight.lines += ctx.Format(kStrFraming, PointText(sub.centre).c_str(), framingWeight, sub.volume * 1000);
  return sub.volume;
}

// The board panels of the layer; the board volume, and in `insulation` the weight
// of its insulation boards.
double WeighBoards(const CFrameCmdContext& ctx, CFrameElem& layer, const CFrameElemWeightSettings& settings,
                   CFrameElemWeight& weight, bool hasPlanks, double& insulation) {
  const double layerDensity = GetDensityAttr(layer);
  IFrameBoardQuery& query = weight.boards != nullptr ? *weight.boards : BoardQuery();
  SSubTotal sub;
  double boardsWeight = 0;
  for (const API_Guid& guid : LayerBoardGuids(layer)) {
    if (!weight.Count(guid)) continue;
    SFrameBoardInfo board;
    if (!query.GetBoard(guid, layerDensity, board) || !board.includeWeight) continue;
    if (hasPlanks && board.kind == kBoardKindPanel) continue;
    double v = 0;
    const double w = WeighBoard(ctx.Services(), board, settings, weight, v);
    sub.Add(board.centre, w, v);
    boardsWeight += w;
    if (board.kind == kBoardKindInsulation) insulation += w;
  }
  weight.AddPoint(sub.centre, boardsWeight);
  if (weight.quantities != nullptr) {
    weight.quantities->boardVolume += sub.volume;
    weight.quantities->boardWeight += boardsWeight;
    weight.quantities->elemWeight += boardsWeight;
  }
  if (weight.report)
    weight.lines += ctx.Format(kStrBoarding, PointText(sub.centre).c_str(), boardsWeight, sub.volume * 1000);
  return sub.volume;
}

// The plane a wall's openings are read in: its reference plane.
bool WallPlane(const HostElementRecord& wall, CPlanePoly& plane) {
  SFrameSourcePlane source;
  CalcSourceElemPlane(kSourcePlaneReference, 0, wall, source);
  plane.Clear();
  plane.SetFrame(source.plane, source.xAxis, source.yAxis, source.origin);
  return true;
}

// One opening of a wall: counted, reported, its outline taken onto the layer and
// weighed with the first hole that covers it.
void WeighOpening(const CFrameCmdContext& ctx, const CFrameElemWeightSettings& settings, CFrameElemWeight& weight,
                  const CPlanePoly& layerPlane, const std::vector<CklgeoPoly>& holes, const HostElementRecord& wall,
                  const CPlanePoly& wallPlane, const HostElementRecord& opening, Int32 type) {
  // Its ID and part name: read for the report's line or a warning only.
  std::string info, part;
  bool named = false;
  const auto names = [&] {
    if (named) return;
    named = true;
    kl::GetElemInfoString(opening.header, info);
    kl::GetElemLibPartName(opening, part);
  };
  if (weight.report) {
    names();
    weight.details += ctx.Format(kStrOpening, info.c_str(), part.c_str());
  }
  CklgeoPoly onLayer;
  std::vector<SOpeningEdgeItem> edges;
  try {
    CklgeoPoly outline;
    if (!GetOpeningEdgesX(wall, opening, wallPlane, outline, edges))
      kl::ThrowAcadExceptionGuid(kFrameError, opening.header.guid, "Opening outline cannot be made");
    if (!layerPlane.ProjectPolyFrom(wallPlane, &onLayer, false, false, &outline, true))
      kl::ThrowAcadExceptionGuid(kFrameError, opening.header.guid, "Wall and element planes perpendicular");
    for (SOpeningEdgeItem& e : edges) {
      layerPlane.MapPointFrom(wallPlane, &e.x1, &e.y1, true);
      layerPlane.MapPointFrom(wallPlane, &e.x2, &e.y2, true);
    }
  } catch (const std::exception& e) {
    names();
    weight.warnings += ctx.Format(kStrSkippedOpening, info.c_str(), part.c_str(), ExceptionTypeName(e), e.what());
    return;
  }
  const double area = AreaOf(onLayer);
  KlgeoBox box;
  onLayer.GetVertexBounds(box);
  for (const CklgeoPoly& hole : holes) {
    // Only a hole whose box meets the opening's can cover it: the boolean is left
    // for those, so a wall of many openings costs no intersection per pair.
    KlgeoBox holeBox;
    hole.GetVertexBounds(holeBox);
    if (holeBox.xMax < box.xMin || holeBox.xMin > box.xMax || holeBox.yMax < box.yMin || holeBox.yMin > box.yMax)
      continue;
    if (area <= 0 || CommonArea(hole, onLayer) <= kHoleCoverShare * area) continue;
    ++(type == kHostTypeDoor ? weight.doors : weight.windows);
    AddObjectWeights(ctx.Services(), settings, weight, type, layerPlane, onLayer, &opening, &edges);
    return;
  }
  // The text has no arguments: appended as it is, its "%" a character.
  if (weight.report) weight.details += ctx.Str(kStrNotCovering);
}

void WeighOpenings(const CFrameCmdContext& ctx, CFrameElem& layer, const CFrameElemWeightSettings& settings,
                   CFrameElemWeight& weight) {
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  const CPlanePoly& plane = geo.frame;
  const std::vector<CklgeoPoly> holes = LayerHoles(geo.GetFirstPolyX());
  const kl::GuidSet& sources = layer.Data().sources;
  if (sources.empty()) {
    if (std::fabs(layer.ModelGeo().normal.z) >= kUprightNormalZ) return;
    for (const CklgeoPoly& hole : holes)
      AddObjectWeights(ctx.Services(), settings, weight, kHostTypeWindow, plane, hole, nullptr, nullptr);
    if (gAddEditRunning && layer.owner != nullptr && layer.owner->GetMasterElem() == &layer &&
        ctx.Scope().GetElemOpEnvData().holesAsWindowsNoted.insert(layer.GetGuid()).second) {
      const std::string id = layer.Object().GetId();
      ctx.Services().LogRes(&layer.GetGuid(), kStrHolesAsWindows, id.c_str());
    }
    return;
  }
  for (const API_Guid& guid : sources) {
    HostElementRecord wall{};
    wall.header.guid = guid;
    if (ACAPI_Element_Get(&wall, 0) != NoError || wall.header.typeID != kHostTypeWall) continue;
    try {
      CPlanePoly wallPlane;
      WallPlane(wall, wallPlane);
      for (const Int32 type : {kHostTypeDoor, kHostTypeWindow}) {
        if ((type == kHostTypeDoor ? settings.door : settings.window) == 0) continue;
        kl::CAcadGuidList list;
        if (list.FillWallOpenings(guid, type) != NoError) continue;
        for (std::size_t i = 0; i < list.Count(); ++i) {
          HostElementRecord opening{};
          if (list.GetElem(i, opening) != NoError || !weight.Count(opening.header.guid)) continue;
          WeighOpening(ctx, settings, weight, plane, holes, wall, wallPlane, opening, type);
        }
      }
    } catch (const std::exception&) {
      // A wall whose openings cannot be walked ends its openings; the others go on.
    }
  }
}

}  // namespace

// --- the accumulator ------------------------------------------------------------------

void SFrameElemQuantities::Add(const SFrameElemQuantities& o) {
  elemWeight += o.elemWeight;
  elemVolume += o.elemVolume;
  elemVolumeReduced += o.elemVolumeReduced;
  elemWeightReduced += o.elemWeightReduced;
  plankVolume += o.plankVolume;
  plankWeight += o.plankWeight;
  boardVolume += o.boardVolume;
  boardWeight += o.boardWeight;
  openingWeight += o.openingWeight;
}

void CFrameElemWeight::Clear() {
  centre = Vec3D{};
  total = 0;
  doors = windows = 0;
  counted.clear();
  warnings.clear();
  lines.clear();
  details.clear();
}

void CFrameElemWeight::AddPoint(const Vec3D& p, double w) { AddWeightedPoint(centre, total, p, w); }

bool CFrameElemWeight::Count(const API_Guid& guid) { return counted.insert(guid).second; }

void CFrameElemWeight::FormatReport(const CFrameServices& services, std::string& out) const {
  out.reserve(out.size() + warnings.size() + lines.size() + details.size() + 256);
  if (!warnings.empty()) {
    out += warnings;
    out += "\n\n";
  }
  out += services.Format(kStrTotal, total, PointText(centre).c_str());
  out += lines;
  out += services.Str(kStrDetails);
  out += details;
}

// --- boards -------------------------------------------------------------------------

int GetBoardKind(double panelProfDX, double typeCode) {
  if (panelProfDX > kPanelProfileMin || (typeCode >= 100 && typeCode <= 199)) return kBoardKindPanel;
  return typeCode < 100 ? kBoardKindPlain : kBoardKindInsulation;
}

double WeighBoard(const CFrameServices& services, const SFrameBoardInfo& board,
                  const CFrameElemWeightSettings& settings, CFrameElemWeight& weight, double& volume) {
  volume = board.volume;
  if (board.kind == kBoardKindInsulation && board.hostVolume >= 0) volume = board.hostVolume;
  // An insulation slab without a density of its own is insulation, not sheeting;
  // forced boarding weighs every board, insulation too, by the boarding's weight.
  double density = settings.forceBoarding != 0 || !board.weight.known ? settings.boardingKg : board.weight.density * 1000;
  if (settings.forceBoarding == 0 && board.kind == kBoardKindInsulation && !board.weight.known)
    density = settings.insulationKg;
  const double w = density * volume;
  if (weight.report)
    weight.details += services.Format(board.kind == kBoardKindInsulation ? kStrInsulationBoard : kStrBoard,
                                      board.id.c_str(), PointText(board.centre).c_str(), w, volume * 1000);
  return w;
}

IFrameBoardQuery& BoardQuery() { return gBoardQuery != nullptr ? *gBoardQuery : gObjectBoards; }
void SetBoardQuery(IFrameBoardQuery* query) { gBoardQuery = query; }

std::vector<API_Guid> LayerBoardGuids(CFrameElem& layer) {
  std::vector<API_Guid> out;
  for (const auto& [key, relation] : layer.Relations().Relations())
    if (relation.type == kRelLayerBoard) out.push_back(relation.guid);
  return out;
}

double GetDensityAttr(CFrameElem& layer) {
  XMLItem node;
  layer.GetLayerKind(&node);
  const char* density = node.IsEmpty() ? nullptr : node.GetAttr("density");
  return density != nullptr ? std::atof(density) : kDefaultBoardDensity;
}

void SetElemAddEditRunning(bool running) { gAddEditRunning = running; }
bool IsElemAddEditRunning() { return gAddEditRunning; }

// --- openings -----------------------------------------------------------------------

void AddObjectWeights(const CFrameServices& services, const CFrameElemWeightSettings& settings,
                      CFrameElemWeight& weight, Int32 kind, const CPlanePoly& plane, const CklgeoPoly& outline,
                      const HostElementRecord* opening, const std::vector<SOpeningEdgeItem>* edges) {
  Vec3D centre{};
  CentreOf(plane, outline, centre);
  if (opening != nullptr) {
    kl::CParamHandler params;
    double own = 0;
    if (OpenParams(params, *opening) && params.GetNum("FM_ObjectWeight", own) && own != 0) {
      const std::string unit = StrParam(params, "FM_ObjectWeightUnit");
      if (strcasecmp(unit.c_str(), "lb") == 0) {
        own *= kKgPerPound;
      } else if (strcasecmp(unit.c_str(), "kg") != 0) {
        std::string info;
        kl::GetElemInfoString(opening->header, info);
        weight.warnings += services.Format(kStrUnknownUnit, unit.c_str(), info.c_str(),
                                           GS::Guid(opening->header.guid).ToString().c_str());
      }
      weight.AddPoint(centre, own);
      if (weight.quantities != nullptr) {
        weight.quantities->openingWeight += own;
        weight.quantities->elemWeight += own;
      }
      if (weight.report) weight.details += services.Format(kStrObjectWeight, own, PointText(centre).c_str());
      return;
    }
  }
  std::vector<SOpeningEdgeItem> outer;
  if (edges == nullptr) {
    std::vector<Seg2D> segs;
    outline.GetEdgeSegments(segs, false, true, nullptr, nullptr, false);
    for (const Seg2D& s : segs) outer.push_back(SOpeningEdgeItem{s.x1, s.y1, s.x2, s.y2, false});
    edges = &outer;
  }
  const double area = AreaOf(outline);
  double frame = 0, doorLength = 0, windowLength = 0;
  for (const SOpeningEdgeItem& e : *edges) {
    const double length = std::hypot(e.x2 - e.x1, e.y2 - e.y1);
    const double w = (e.doorFrame ? settings.doorFrameKg : settings.winFrameKg) * length;
    (e.doorFrame ? doorLength : windowLength) += length;
    weight.AddPoint(plane.PlaneToWorld((e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2), w);
    frame += w;
  }
  const double leaf = (kind == kHostTypeDoor ? settings.doorM2Kg : settings.winM2Kg) * area;
  weight.AddPoint(centre, leaf);
  if (weight.quantities != nullptr) {
    weight.quantities->openingWeight += leaf + frame;
    weight.quantities->elemWeight += leaf + frame;
  }
  if (!weight.report) return;
  weight.details +=
      services.Format(kStrOpeningTotal, leaf + frame, area, leaf, PointText(centre).c_str(),
                      FormatLengthText(doorLength).c_str(), FormatLengthText(windowLength).c_str(), frame);
}

// --- layers and elements --------------------------------------------------------------

void CFrameElem::CalcWeight(const CFrameCmdContext& ctx, const CFrameElemWeightSettings& settings,
                            CFrameElemWeight& weight) {
  if (weight.report) {
    const std::string id = Object().GetId();
    weight.lines += ctx.Format(kStrLayer, id.c_str(), GetElemTypeId().c_str(), data_.settings.layerType);
  }
  double volume = 0;
  CFrameElemPlanks& planks = OpenPlanks(false, false);
  const bool hasPlanks = !planks.Planks().empty();
  if (hasPlanks) volume += WeighFraming(ctx, *this, settings, weight);
  double insulation = 0;
  if (!LayerBoardGuids(*this).empty()) volume += WeighBoards(ctx, *this, settings, weight, hasPlanks, insulation);

  const CFrameElemGeo& geo = GetElemCoordGeo();
  const CklgeoPoly& poly = geo.GetFirstPolyX();
  double thickness = 0;
  Params().GetNum("iThickness", thickness);
  double gross = thickness * AreaOf(poly);
  double net = gross - volume;
  bool computed = false;
  if (insulation < kVolumeEpsilon) {
    if (net > kVolumeEpsilon) {
      insulation = net * settings.insulationKg;
      Vec3D at{};
      CentreOf(geo.frame, poly, at);
      at = at + geo.normal * (thickness / 2);
      weight.AddPoint(at, insulation);
      if (weight.report)
        weight.lines += ctx.Format(kStrInsulation, PointText(at).c_str(), insulation, net * 1000, gross * 1000);
      computed = true;
    } else {
      insulation = net = gross = 0;
    }
  }
  if (settings.door != 0 || settings.window != 0) WeighOpenings(ctx, *this, settings, weight);
  if (weight.quantities != nullptr) {
    weight.quantities->elemVolume += gross;
    weight.quantities->elemVolumeReduced += net;
    weight.quantities->elemWeightReduced += insulation;
    if (computed) weight.quantities->elemWeight += insulation;
  }
}

bool CFrameElemParent::CalcWeight(const CFrameCmdContext& ctx, CFrameElemWeight& weight,
                                  const CFrameElemWeightSettings* override, const CFrameElemWeightSettings* mask) {
  // The dump logs the whole report, so it is written whatever the caller chose.
  const bool dump = ctx.Config().Record().Byte(Frs1::kDumpSwitch) != 0;
  if (dump) weight.report = true;
  bool any = false;
  for (auto& layer : layers) {
    CFrameElemWeightSettings settings;
    layer->GetWeightSettings(settings);
    if (settings.calc == 0) continue;
    if (override != nullptr && mask != nullptr) {
      if (mask->door != 0) settings.door = override->door;
      if (mask->window != 0) settings.window = override->window;
    }
    layer->CalcWeight(ctx, settings, weight);
    any = true;
  }
  if (dump) {
    std::string report;
    weight.FormatReport(ctx.Services(), report);
    report += "\n\n";
    ctx.Log(nullptr, report.c_str());
  }
  return any;
}
