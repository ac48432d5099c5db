// The boards of an element layer and the boarding of a boarding layer
// (Elements/LayerBoarding.hpp).
#include "Elements/LayerBoarding.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "Boards/BoardOwner.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/BoardProjection.hpp"
#include "Boards/BoardUpdate.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Tolerances.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/Groups.hpp"
#include "KlgeoOps/PolyNarrow.hpp"
#include "KlgeoOps/PolyTransform.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "SpXml/XMLException.hpp"
#include "PolyArea.hpp"
#include "WoolDepth.hpp"

namespace {

// A stud plank farther than this from the boarding layer carries no boards.
constexpr double kStudReach = 0.01;
// A stud this much beyond half its width from an area end is not moved onto it.
constexpr double kStudSnapSlack = 0.001;
// An area edge is vertical at the area's side when both its ends are this close to it.
constexpr double kEdgeVertical = 0.0001;
// Pieces of less area than this are not worth a board (nor a log line).
constexpr double kMinPieceArea = 1e-6;

bool HasBoardChild(const XMLItem& node) {
  const char* name = node.GetName();
  return name != nullptr && std::strcmp(name, "boarding") == 0 && !node.GetChildByName("board").IsEmpty();
}

XMLItem BoardingOfType(const XMLItem& type) {
  const XMLItem layers = type.GetChildByName("layers");
  return layers.IsEmpty() ? XMLItem() : layers.GetChildByName("boarding");
}

XMLItem DataFileNode(const char* path) {
  ElemTypes().Load(false);
  const XMLItem& root = ElemTypes().Root();
  XMLItem node = root.GetChildByPath(path);
  if (node.IsEmpty()) node = root.GetChildByPath((std::string("sparvik/") + path).c_str());
  return node;
}

// The paneling a board type refers to: by its id among "elem/panelings" (compared as
// a value), else the data file's node at the reference taken as a path.
XMLItem PanelingOf(const CFrameBoardType& type) {
  XMLItem found = FindPanelingById(DataFileNode("elem/panelings"), type.panelingRef.c_str());
  if (found.IsEmpty() && type.panelingRef.find('/') != std::string::npos)
    found = DataFileNode(type.panelingRef.c_str());
  if (found.IsEmpty())
    XMLException::Throw(type.node, "Path %s is missing.",
                        ("elem/panelings/paneling[@id='" + type.panelingRef + "']").c_str());
  return found;
}

// The layer's ID, else its element's, else (neither numbered yet) its GUID.
std::string LayerName(CFrameElem& layer) {
  std::string id = layer.Object().GetId();
  if (id.empty() && layer.owner != nullptr) id = layer.owner->GetId();
  if (id.empty()) id = GS::Guid(layer.GetGuid()).ToString();
  return id;
}

// Every edge of the polygon's contours as a line.
std::vector<CLine2D> EdgeLines(const CklgeoPoly& poly) {
  std::vector<CLine2D> lines;
  std::size_t first = 0;
  for (std::size_t i = 0; i < poly.vertices.size(); ++i) {
    const CklgeoVertex& v = poly.vertices[i];
    if (v.status & 0x10) break;
    if (v.status & 0x04) first = i;
    const bool closes = (v.status & 0x08) != 0 || i + 1 >= poly.vertices.size();
    const CklgeoVertex& w = closes ? poly.vertices[first] : poly.vertices[i + 1];
    CLine2D line;
    if (line.Set(v.x, v.y, w.x, w.y)) lines.push_back(line);
    if (closes) first = i + 1;
  }
  return lines;
}

KlgeoBox BoxOf(const CklgeoPoly& poly) {
  KlgeoBox box{};
  poly.GetVertexBounds(box);
  return box;
}

}  // namespace

// --- the definition ---------------------------------------------------------------------

XMLItem FindBoardingNode(CFrameElem& layer) {
  if (HasBoardChild(layer.layerDef.node)) return layer.layerDef.node;
  if (HasBoardChild(layer.layerDef.refNode)) return layer.layerDef.refNode;
  XMLItem own = BoardingOfType(layer.typeNode);
  if (HasBoardChild(own)) return own;
  const std::string id = layer.GetElemTypeId();
  if (id.empty()) return XMLItem();
  own = BoardingOfType(ElemTypes().GetElemType(id.c_str(), nullptr, true));
  return HasBoardChild(own) ? own : XMLItem();
}

bool ReadBoardingDefinition(CFrameElem& layer, CFrameBoardingDefinition& out) {
  out = CFrameBoardingDefinition();
  out.node = FindBoardingNode(layer);
  if (out.node.IsEmpty()) return false;
  out.overlap = out.node.GetAttrInt("overlap", 0) > 0;
  out.strategy = out.node.GetAttrInt("boardingtype", kLayoutEnumerate);
  out.stagger = ReadDeckStagger(out.node);
  out.types = ReadBoardTypes(out.node);
  for (const CFrameBoardType& type : out.types) {
    if (!type.panelingRef.empty())
      out.panelings.push_back(PanelingOf(type));
    else {
      // A plain board takes its material from the type.
      type.node.GetAttrStrX("id");
      out.panelings.emplace_back();
    }
  }
  return !out.types.empty();
}

// --- studs ------------------------------------------------------------------------------

CPlanePoly LayerFacePlane(CFrameElem& layer) {
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  CPlanePoly face;
  face.SetFrame(geo.plane, geo.xAxis, geo.yAxis, geo.origin);
  return face;
}

namespace {

// The stud layer's face nearer to the boarding layer's middle: a stud bears on it,
// however many boarding layers lie between (a second gypsum layer is fixed to the
// studs through the first).
PlaneEq StudFaceFor(CFrameElem& studLayer, const CPlanePoly& face, double thickness) {
  PlaneEq studFace = studLayer.GetElemCoordGeo().plane;
  double studThickness = 0;
  studLayer.Params().GetNum("iThickness", studThickness);
  PlaneEq backFace = studFace;
  backFace.d += studThickness;
  const Vec3D n = face.Normal();
  const Vec3D middle = face.Origin() + n * (thickness / 2);
  const auto distance = [&](const PlaneEq& p) {
    return std::fabs(p.a * middle.x + p.b * middle.y + p.c * middle.z + p.d);
  };
  if (distance(backFace) < distance(studFace)) studFace = backFace;
  return studFace;
}

// The box of the plank's outline on the face, when the plank runs along `dir` (within
// 1 degree), reaches within kStudReach of the stud face and meets the area's box.
bool FaceBoxAlong(CFramePlankBody& body, const Vec3D& dir, const PlaneEq& studFace, const CPlanePoly& face,
                  const KlgeoBox& areaBox, KlgeoBox& box) {
  const FrameVec axis = body.frame.X;
  if (std::fabs(axis.x * dir.x + axis.y * dir.y + axis.z * dir.z) < kCosOneDegree) return false;
  double dmin = 0, dmax = 0;
  body.GetPlaneDistRange(studFace, dmin, dmax);
  if (std::fabs(dmin) > kStudReach && std::fabs(dmax) > kStudReach) return false;
  CklgeoPoly outline;
  if (!body.GetFaceOutline(face, outline, false)) return false;
  box = BoxOf(outline);
  return !(box.xMax < areaBox.xMin || box.xMin > areaBox.xMax || box.yMax < areaBox.yMin || box.yMin > areaBox.yMax);
}

// The rail of a plank of the stud layer running along the face's x axis (within 1
// degree) and reaching within kStudReach of the stud face: its face outline's box.
bool MakeRail(CFrameBoardingRail& rail, const PlaneEq& studFace, const CFrameElemPlanks::CPlank& plank,
              const CPlanePoly& face, const KlgeoBox& areaBox) {
  if (plank.handler == nullptr || plank.handler->DeleteState() != kDeleteNone || plank.IsExternal()) return false;
  CFramePlankBody body(plank.handler);
  return FaceBoxAlong(body, face.XDir(), studFace, face, areaBox, rail.box);
}

}  // namespace

std::vector<CFrameBoardingStud> MakeLayerStuds(CFrameElem& studLayer, const CPlanePoly& face,
                                               const CklgeoPoly& area, double thickness) {
  if (studLayer.Planks() == nullptr) throw std::runtime_error("Internal error: boarding without planks");
  std::vector<CFrameBoardingStud> studs;
  const PlaneEq studFace = StudFaceFor(studLayer, face, thickness);
  for (const CFrameElemPlanks::CPlank& plank : studLayer.Planks()->Planks()) {
    if (plank.owner != nullptr && plank.owner != &studLayer) continue;
    CFrameBoardingStud stud;
    if (CFrameLayerBoarding::MakeStud(stud, studFace, plank, face, area)) studs.push_back(stud);
  }
  return studs;
}

std::vector<CFrameBoardingRail> MakeLayerRails(CFrameElem& studLayer, const CPlanePoly& face,
                                               const CklgeoPoly& area, double thickness) {
  if (studLayer.Planks() == nullptr) throw std::runtime_error("Internal error: boarding without planks");
  std::vector<CFrameBoardingRail> rails;
  const PlaneEq studFace = StudFaceFor(studLayer, face, thickness);
  const KlgeoBox areaBox = BoxOf(area);
  for (const CFrameElemPlanks::CPlank& plank : studLayer.Planks()->Planks()) {
    if (plank.owner != nullptr && plank.owner != &studLayer) continue;
    CFrameBoardingRail rail;
    if (MakeRail(rail, studFace, plank, face, areaBox)) rails.push_back(rail);
  }
  return rails;
}

bool CFrameLayerBoarding::MakeStud(CFrameBoardingStud& stud, const PlaneEq& studFace,
                                   const CFrameElemPlanks::CPlank& plank, const CPlanePoly& face,
                                   const CklgeoPoly& area) {
  if (plank.handler == nullptr || plank.handler->DeleteState() != kDeleteNone) return false;
  if (plank.IsExternal()) return false;
  const KlgeoBox areaBox = BoxOf(area);
  const Vec3D n = face.Normal();
  CFramePlankBody body(plank.handler);
  KlgeoBox box{};
  if (!FaceBoxAlong(body, face.YDir(), studFace, face, areaBox, box)) return false;
  // The centre line of the long face that looks the boarding layer's way: a plank
  // turned so that none of its long faces does gives no stud.
  int side = -1;
  for (int k = 0; k < 4 && side < 0; ++k) {
    const Vec3D fn = body.faces[k].Normal();
    if (fn.x * n.x + fn.y * n.y + fn.z * n.z > kCosOneDegree) side = k;
  }
  if (side < 0) return false;
  const double faceHeight = side % 2 == 0 ? body.frame.W : body.frame.H;
  double x1 = 0, y1 = faceHeight / 2, x2 = body.frame.L, y2 = faceHeight / 2;
  if (!face.MapPointFrom(body.faces[side], &x1, &y1, false) || !face.MapPointFrom(body.faces[side], &x2, &y2, false))
    return false;
  // Studs run upwards whichever way the plank was drawn.
  if (y2 < y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // A stud at the area's side sits on it when that side is a vertical edge at the
  // area's leftmost or rightmost x and the stud runs along it, inside by no more
  // than half its face (a sloped or stepped side keeps the stud where it stands).
  for (const CLine2D& edge : EdgeLines(area)) {
    const bool atMin = std::fabs(edge.x1 - areaBox.xMin) <= kEdgeVertical &&
                       std::fabs(edge.x2 - areaBox.xMin) <= kEdgeVertical;
    const bool atMax = std::fabs(edge.x1 - areaBox.xMax) <= kEdgeVertical &&
                       std::fabs(edge.x2 - areaBox.xMax) <= kEdgeVertical;
    if (!atMin && !atMax) continue;
    // Signed distance from the edge, negative on its left.
    const auto dist = [&edge](double px, double py) {
      return -(edge.Ux() * (py - edge.y1) - edge.Uy() * (px - edge.x1));
    };
    const double d1 = dist(x1, y1), d2 = dist(x2, y2), reach = -(faceHeight / 2 + kStudSnapSlack);
    if (d1 > reach && d2 > reach && std::fabs(d1 - d2) < kStudSnapSlack) {
      const double shift = edge.x1 - x1;
      x1 += shift;
      x2 += shift;
      break;
    }
  }
  stud.line.Set(x1, y1, x2, y2);
  stud.hasPlank = true;
  stud.lockBits = std::uint32_t(plank.lockMask);
  return true;
}

// --- the record -------------------------------------------------------------------------

void CFrameLayerBoarding::CollectBoards(CFrameElem& layer) {
  boards = CollectLayerBoards(layer.Ctx(), layer.GetGuid(), layer.Relations());
  group = API_Guid{};
  for (CFrameBoardPanel* board : boards)
    if (IsNullGuid(group) && !IsNullGuid(board->Elem().header.groupGuid)) group = board->Elem().header.groupGuid;
}

bool CFrameLayerBoarding::CreateBoards(const CFrameCmdContext& ctx, bool deleteOld, CFrameElem& layer,
                                       CFrameElem* studLayer) {
  // The definition is read, and refused, before anything of the old boarding goes.
  const bool defined = ReadBoardingDefinition(layer, definition);
  if (deleteOld) DeleteBoards(ctx, layer, 3);
  return defined && BoardAreas(ctx, layer, studLayer);
}

bool CFrameLayerBoarding::CreateFromDefinition(const CFrameCmdContext& ctx, CFrameElem& layer, CFrameElem* studLayer) {
  return ReadBoardingDefinition(layer, definition) && BoardAreas(ctx, layer, studLayer);
}

bool CFrameLayerBoarding::BoardAreas(const CFrameCmdContext& ctx, CFrameElem& layer, CFrameElem* studLayer) {
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  if (geo.outline.empty()) return false;
  parent = layer.owner;
  layerIndex = 0;
  if (parent != nullptr)
    for (std::size_t i = 0; i < parent->layers.size(); ++i)
      if (parent->layers[i].get() == &layer) layerIndex = int(i);
  CklgeoPolyList areas;
  for (const CklgeoPoly& polygon : geo.outline) {
    CklgeoPolyList pieces;
    if (klgeo::CutNarrowParts(polygon, pieces, kBoardingNarrowWidth) && !pieces.empty())
      areas.insert(areas.end(), pieces.begin(), pieces.end());
    else
      areas.push_back(polygon);
  }
  for (const CklgeoPoly& area : areas) BoardPolygon(ctx, area, layer, studLayer);
  return true;
}

CFrameLayoutNeighbour CFrameLayerBoarding::NeighbourJoints(CFrameElem& layer, int index, const CPlanePoly& face) {
  CFrameLayoutNeighbour out;
  if (parent == nullptr || index < 0 || index >= int(parent->layers.size())) return out;
  CFrameElem& other = *parent->layers[std::size_t(index)];
  if (&other == &layer) return out;
  const std::vector<CLine2D> outline =
      layer.GetElemCoordGeo().outline.empty() ? std::vector<CLine2D>() : EdgeLines(layer.GetElemCoordGeo().outline[0]);
  for (CFrameBoardPanel* board : other.Boarding().boards) {
    if (board->DeleteState() != kDeleteNone || board->GetBoardKind() == kBoardKindInsulation) continue;
    CklgeoPoly mapped;
    if (!face.ProjectPolyFrom(board->PlanePoly(), &mapped, false, true)) continue;
    out.hasBoards = true;
    for (const CLine2D& edge : EdgeLines(mapped)) FreeEdgeParts(edge, outline, out.joints);
  }
  return out;
}

void CFrameLayerBoarding::BoardPolygon(const CFrameCmdContext& ctx, const CklgeoPoly& area, CFrameElem& layer,
                                       CFrameElem* studLayer) {
  const CPlanePoly face = LayerFacePlane(layer);
  CFrameLayoutRequest request;
  request.types = definition.types;
  request.strategy = definition.strategy;
  request.stagger = definition.stagger;
  double thickness = 0;
  layer.Params().GetNum("iThickness", thickness);
  if (studLayer != nullptr) {
    request.studs = MakeLayerStuds(*studLayer, face, area, thickness);
    request.rails = MakeLayerRails(*studLayer, face, area, thickness);
  }
  request.areaPolygon = area;
  request.toCover.push_back(area);
  // Boards kept (locked) keep their place: their area is not covered again.
  for (CFrameBoardPanel* board : boards) {
    if (board->DeleteState() != kDeleteNone) continue;
    if (IsNullGuid(group) && !IsNullGuid(board->Elem().header.groupGuid)) group = board->Elem().header.groupGuid;
    CklgeoPoly mapped;
    if (!face.ProjectPolyFrom(board->PlanePoly(), &mapped, false, true)) continue;
    CklgeoPolyList kept;
    kept.push_back(mapped);
    request.toCover.SubtractList(kept);
  }
  request.avoidJoints = definition.overlap;
  if (definition.overlap) {
    request.before = NeighbourJoints(layer, layerIndex - 1, face);
    request.after = NeighbourJoints(layer, layerIndex + 1, face);
  }
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  if (!geo.outline.empty()) request.outlineLines = EdgeLines(geo.outline[0]);
  const API_Guid guid = layer.GetGuid();
  request.log = [&ctx, &guid](const std::string& text) { ctx.LogF(&guid, "%s", text.c_str()); };
  if (request.toCover.empty()) return;
  const CFrameLayoutResult result = RunBoardLayout(request);
  for (const CklgeoPoly& piece : result.pieces) CreateBoard(ctx, layer, piece);
  if (result.pieces.empty()) {
    double left = 0, second = 0;
    request.toCover.GetArea(left, second);
    if (left > kMinPieceArea)
      ctx.LogF(&guid, "Element layer %s: a polygon of %.3f m2 was left without boards\n", LayerName(layer).c_str(),
               left);
  }
}

CFrameBoardPanel& CFrameLayerBoarding::NewBoard(const CFrameCmdContext& ctx, CFrameElem& layer, bool insulation) {
  CFrameContainerBase& container = ctx.Container();
  auto& board = dynamic_cast<CFrameBoardPanel&>(container.Add(std::make_unique<CFrameBoardPanel>()));
  double thickness = 0;
  layer.Params().GetNum("iThickness", thickness);
  board.InitNewBoard(layer.Elem().header.floorInd, layer.Elem().header.layer, thickness, insulation);
  return board;
}

namespace {

// A board stands on a plane whose x axis runs in plan (its angle) and whose y axis
// is x cross normal: the layer's model plane. Pieces, laid in element coordinates,
// are mapped into it; false when a piece does not map.
bool PlaceOnModelPlane(CFrameBoardPanel& board, CFrameElem& layer, const CklgeoPoly& piece, double zoff) {
  const CFrameElemGeo& model = layer.ModelGeo();
  CPlanePoly plane;
  plane.SetFrame(model.plane, model.xAxis, model.yAxis, model.origin);
  CklgeoPoly mapped;
  if (!plane.ProjectPolyFrom(LayerFacePlane(layer), &mapped, false, true, &piece)) return false;
  board.SetPlaneFromLayer(plane, mapped, zoff);
  return true;
}

// The new-board settings of the data file and of the layer's type, the type's winning.
void ApplyNewSettings(CFrameBoardPanel& board, CFrameElem& layer) {
  const char* name = NewBoardSettingsName(board);
  const XMLItem global = DataFileNode((std::string("elem/settings/") + name).c_str());
  XMLItem own;
  const XMLItem& defining = layer.layerDef.DefiningNode();
  if (!defining.IsEmpty()) own = defining.GetParent().GetParent().GetChildByName("settings").GetChildByName(name);
  if (own.IsEmpty() && !layer.typeNode.IsEmpty()) own = layer.typeNode.GetChildByName("settings").GetChildByName(name);
  ApplyNewBoardSettings(board, global, own);
}

}  // namespace

void CFrameLayerBoarding::CreateBoard(const CFrameCmdContext& ctx, CFrameElem& layer, const CklgeoPoly& piece) {
  CFrameBoardPanel& board = NewBoard(ctx, layer, false);
  ApplyNewSettings(board, layer);
  board.Elem().header.groupGuid = group;
  if (!PlaceOnModelPlane(board, layer, piece, 0)) {
    ctx.Container().Delete(&board);
    return;
  }
  const KlgeoBox box = BoxOf(piece);
  const CFrameBoardType& type = FindBoardType(definition.types, box.xMax - box.xMin, box.yMax - box.yMin);
  const std::size_t at = std::size_t(&type - definition.types.data());
  if (!type.panelingRef.empty()) {
    board.SetFromXml(definition.panelings[at]);
    ApplyNewSettings(board, layer);
  } else {
    kl::CParamHandler& p = board.GetParams();
    p.SetStr("iMatId", type.node.GetAttrStrX("id"));
    p.SetNum("iWidth", type.width);
    p.SetNum("iHeight", type.height);
  }
  boards.push_back(&board);
}

CFrameBoardPanel& CFrameLayerBoarding::AddInsulation(const CFrameCmdContext& ctx, CFrameElem& layer,
                                                     const CklgeoPoly& outline, double zoff, double thickness,
                                                     const XMLItem& settings) {
  CFrameBoardPanel& board = NewBoard(ctx, layer, true);
  if (thickness != 0) board.GetParams().SetNum("iThickness", thickness);
  ApplyNewSettings(board, layer);
  if (!settings.IsEmpty()) ApplyNewBoardSettings(board, XMLItem(), settings);
  if (!PlaceOnModelPlane(board, layer, outline, zoff))
    throw std::runtime_error("Element layer " + LayerName(layer) + ": the insulation outline does not map");
  boards.push_back(&board);
  SaveBoards(ctx, layer, false);
  return board;
}

namespace {

// Pieces of insulation smaller than this area (m2) are slivers.
constexpr double kMinInsulationPiece = 1e-6;

// A plank seen along a panel plane's normal: its outline in the plane, the outline's
// box and its depth along the normal.
struct Footprint {
  CklgeoPoly outline;
  KlgeoBox box{};
  double from = 0, to = 0;
};

// The footprints of the live planks on the plane (a plank not seen as one outline
// has none).
std::vector<Footprint> Footprints(const std::vector<IFramePlankHandler*>& planks, const CPlanePoly& plane) {
  std::vector<Footprint> feet;
  feet.reserve(planks.size());
  for (IFramePlankHandler* plank : planks) {
    if (plank == nullptr || plank->DeleteState() != kDeleteNone) continue;
    Footprint foot;
    if (!CFramePlankBody(plank).GetFaceOutline(plane, foot.outline, false, nullptr, nullptr, &foot.from, &foot.to))
      continue;
    foot.box = BoxOf(foot.outline);
    feet.push_back(std::move(foot));
  }
  return feet;
}

// The polygon moved by (dx, dy).
CklgeoPoly Shifted(CklgeoPoly poly, double dx, double dy) {
  if (dx != 0 || dy != 0) klgeo::Move(poly, dx, dy);
  return poly;
}

// Boxes that share more than a touch (neighbours of a cavity meet its piece along
// an edge only).
bool BoxesMeet(const KlgeoBox& a, const KlgeoBox& b) {
  constexpr double kTouch = 1e-7;
  return a.xMin + kTouch < b.xMax && b.xMin + kTouch < a.xMax && a.yMin + kTouch < b.yMax && b.yMin + kTouch < a.yMax;
}

// The pieces less the polygon; false when none changed.
bool SubtractFrom(CklgeoPolyList& pieces, const CklgeoPoly& cut) {
  KlgeoBox c = BoxOf(cut);
  bool changed = false;
  for (std::size_t i = 0; i < pieces.size();) {
    const KlgeoBox p = BoxOf(pieces[i]);
    if (c.xMin >= p.xMax || p.xMin >= c.xMax || c.yMin >= p.yMax || p.yMin >= c.yMax) {
      ++i;
      continue;
    }
    CklgeoPolyResultList left;
    Int16 error = 0;
    if (CklgeoPoly::Difference(pieces[i], cut, left, error, nullptr, true) && !left.empty()) {
      double before = 0, after = 0;
      pieces[i].GetArea(before);
      for (std::size_t k = 0; k < left.size(); ++k) {
        double a = 0;
        if (left[k].GetArea(a)) after += std::fabs(a);
      }
      if (std::fabs(std::fabs(before) - after) <= kMinInsulationPiece * 1e-2) {
        ++i;  // only touching
        continue;
      }
      const CklgeoPoly first = left[0];
      for (std::size_t k = 1; k < left.size(); ++k) pieces.push_back(left[k]);
      pieces[i] = first;
      changed = true;
      ++i;
    } else if (error == KLGEO_ERR_NOTHINGLEFT) {
      pieces.erase(pieces.begin() + long(i));
      changed = true;
    } else {
      ++i;
    }
  }
  return changed;
}

}  // namespace

bool CFrameLayerBoarding::TrimInsulation(const CFrameCmdContext& ctx, CFrameElem& layer,
                                         const std::vector<IFramePlankHandler*>& planks) {
  bool any = false;
  const std::vector<CFrameBoardPanel*> panels = boards;
  // The planks seen on the panels' plane once, not once per panel.
  std::vector<Footprint> feet;
  CPlanePoly feetPlane;
  bool haveFeet = false;
  for (CFrameBoardPanel* board : panels) {
    if (board == nullptr || board->DeleteState() != kDeleteNone || board->GetBoardKind() != kBoardKindInsulation)
      continue;
    const CPlanePoly plane = board->PlanePoly();
    CklgeoPoly own;
    double lo = 0, hi = 0;
    if (!CFramePlankBody(board).GetFaceOutline(plane, own, false, nullptr, nullptr, &lo, &hi)) continue;
    // The panels of a layer lie on planes of one normal and one x axis, each from its
    // own origin: the footprints seen on one serve them all, each panel shifted by its
    // origin's place on that one.
    if (!haveFeet || !SamePlaneAxes(plane, feetPlane)) {
      feet = Footprints(planks, plane);
      feetPlane = plane;
      haveFeet = true;
    }
    // The panel on the footprints' plane.
    const FrameVec offset = plane.Origin() - feetPlane.Origin();
    const double dx = offset.Dot(feetPlane.XDir()), dy = offset.Dot(feetPlane.YDir());
    const double dz = offset.Dot(feetPlane.Normal());
    KlgeoBox ownBox = BoxOf(own);
    ownBox = KlgeoBox{ownBox.xMin + dx, ownBox.yMin + dy, ownBox.xMax + dx, ownBox.yMax + dy};
    CklgeoPolyList pieces;
    pieces.push_back(Shifted(board->Outline(), dx, dy));
    bool cut = false;
    for (const Footprint& foot : feet)
      if (BoxesMeet(foot.box, ownBox) && FillsWoolDepth(lo + dz, hi + dz, foot.from, foot.to))
        cut = SubtractFrom(pieces, foot.outline) || cut;
    if (!cut) continue;
    any = true;
    std::vector<CklgeoPoly> kept;
    for (const CklgeoPoly& piece : pieces) {
      double area = 0;
      if (piece.GetArea(area) && std::fabs(area) >= kMinInsulationPiece) kept.push_back(Shifted(piece, -dx, -dy));
    }
    if (kept.empty()) {
      const API_Guid guid = board->Guid();
      layer.Relations().RemoveGuid(guid);
      boards.erase(std::remove(boards.begin(), boards.end(), board), boards.end());
      board->MarkDeleted(false);
      if (!IsNullGuid(guid)) ctx.Scope().DeleteElem(guid);
      continue;
    }
    // The pieces keep the panel's plane (its outline is in the panel's coordinates),
    // its settings and its ID, as alike pieces share one until they are numbered.
    for (std::size_t i = 1; i < kept.size(); ++i) {
      CFrameBoardPanel& piece = NewBoard(ctx, layer, true);
      piece.GetParams().AssignFrom(board->GetParams());
      CopyBoardFrom(piece, *board);
      piece.SetPlaneFromLayer(plane, kept[i], 0);
      boards.push_back(&piece);
    }
    board->SetPlaneFromLayer(plane, kept[0], 0);
    const int result = board->SaveElem(true, false);
    board->saveResult = std::max(board->saveResult, result);
  }
  if (any) SaveBoards(ctx, layer, false);
  return any;
}

namespace {

// A cavity less covered than this (m2) by its panels has no void worth filling, and
// a panel reaching this far out of a cavity was shaped otherwise: boolean noise on
// a wall's pieces stays far below it.
constexpr double kWoolVoid = 1e-4;

}  // namespace

bool RegrowInsulation(const CFrameCmdContext& ctx, CFrameElem& layer, const std::vector<IFramePlankHandler*>& planks) {
  std::vector<CFrameBoardPanel*>& boards = layer.Boarding().boards;
  const std::vector<SWoolBand> bands = LayerWoolBands(layer, planks);
  if (bands.empty()) return false;
  const CPlanePoly face = LayerFacePlane(layer);
  // The panels on the layer's face, each in the band of its depth.
  struct Panel {
    CFrameBoardPanel* board;
    std::size_t band;
    CklgeoPoly outline;
    KlgeoBox box;
    double area;
  };
  std::vector<Panel> panels;
  for (CFrameBoardPanel* board : boards) {
    if (board == nullptr || board->DeleteState() != kDeleteNone || board->GetBoardKind() != kBoardKindInsulation)
      continue;
    CklgeoPoly seen;
    double lo = 0, hi = 0;
    if (!CFramePlankBody(board).GetFaceOutline(face, seen, false, nullptr, nullptr, &lo, &hi)) continue;
    Panel panel{board, bands.size(), CklgeoPoly(), KlgeoBox{}, 0};
    for (std::size_t k = 0; k < bands.size(); ++k)
      if (std::fabs(lo - bands[k].zoff) <= kWoolDepthTolerance &&
          std::fabs(hi - bands[k].zoff - bands[k].depth) <= kWoolDepthTolerance)
        panel.band = k;
    if (panel.band == bands.size() || !face.ProjectPolyFrom(board->PlanePoly(), &panel.outline, false, true)) continue;
    panel.box = BoxOf(panel.outline);
    panel.area = polyarea::Abs(panel.outline);
    panels.push_back(std::move(panel));
  }
  // Every member's footprint on the face, of whatever depth: wool grows back only
  // where nothing stands now.
  std::vector<std::pair<KlgeoBox, CklgeoPoly>> standing;
  for (IFramePlankHandler* plank : planks) {
    CklgeoPoly seen;
    if (plank == nullptr || plank->DeleteState() != kDeleteNone ||
        !CFramePlankBody(plank).GetFaceOutline(face, seen, false, nullptr, nullptr))
      continue;
    standing.emplace_back(BoxOf(seen), std::move(seen));
  }
  bool any = false;
  for (std::size_t k = 0; k < bands.size(); ++k) {
    for (const CklgeoPoly& cavity : bands[k].cavities) {
      const KlgeoBox box = BoxOf(cavity);
      std::vector<std::pair<Panel*, double>> in;  // the panels in the cavity, their shares of it
      double covered = 0;
      bool reachesOut = false;
      for (Panel& panel : panels) {
        if (panel.band != k || panel.board->DeleteState() != kDeleteNone || !BoxesMeet(panel.box, box)) continue;
        const double shared = polyarea::Common(panel.outline, cavity);
        if (shared < kMinInsulationPiece) continue;
        reachesOut = reachesOut || panel.area - shared > kWoolVoid;
        covered += shared;
        in.emplace_back(&panel, shared);
      }
      if (in.empty() || reachesOut || polyarea::Abs(cavity) - covered <= kWoolVoid) continue;
      // The void: what of the cavity no panel covers. A member standing in it (one
      // of part of the depth the rules' cut left out) keeps it as it is.
      CklgeoPolyList voids;
      voids.push_back(cavity);
      for (const auto& [panel, shared] : in) SubtractFrom(voids, panel->outline);
      bool occupied = false;
      for (const CklgeoPoly& gap : voids) {
        const KlgeoBox gapBox = BoxOf(gap);
        for (const auto& [footBox, foot] : standing)
          occupied = occupied || (BoxesMeet(footBox, gapBox) && polyarea::Common(foot, gap) > kWoolVoid);
      }
      if (occupied) continue;
      // The panel with the largest share takes the cavity, the first of equals.
      Panel* keeper = in.front().first;
      double most = in.front().second;
      for (const auto& [panel, shared] : in)
        if (shared > most) keeper = panel, most = shared;
      CPlanePoly plane = keeper->board->PlanePoly();
      CklgeoPoly mapped;
      if (!plane.ProjectPolyFrom(face, &mapped, false, true, &cavity)) continue;
      keeper->board->SetPlaneFromLayer(plane, mapped, 0);
      const int result = keeper->board->SaveElem(true, false);
      keeper->board->saveResult = std::max(keeper->board->saveResult, result);
      keeper->outline = cavity;
      keeper->box = box;
      keeper->area = polyarea::Abs(cavity);
      for (const auto& [panel, shared] : in) {
        if (panel == keeper) continue;
        CFrameBoardPanel* gone = panel->board;
        const API_Guid guid = gone->Guid();
        layer.Relations().RemoveGuid(guid);
        boards.erase(std::remove(boards.begin(), boards.end(), gone), boards.end());
        gone->MarkDeleted(false);
        if (!IsNullGuid(guid)) ctx.Scope().DeleteElem(guid);
      }
      any = true;
    }
  }
  if (any) layer.Boarding().SaveBoards(ctx, layer, false);
  return any;
}

std::vector<API_Guid> CFrameLayerBoarding::SaveBoards(const CFrameCmdContext& ctx, CFrameElem& layer, bool inGroup) {
  std::vector<API_Guid> saved;
  CFrameOpEnv& env = ctx.Scope();
  std::vector<API_Guid> members;
  for (CFrameBoardPanel* board : boards) {
    if (board->DeleteState() != kDeleteNone) continue;
    if (IsNullGuid(board->Guid())) {
      board->GetRelations().Add(kRelMemberOf, layer.GetGuid());
      const int result = board->SaveElem(true, false);
      board->saveResult = std::max(board->saveResult, result);
      if (IsNullGuid(board->Guid())) continue;
      saved.push_back(board->Guid());
    } else if (!BoardOwnedBy(board->GetRelations(), layer.GetGuid())) {
      board->GetRelations().Add(kRelMemberOf, layer.GetGuid());
    }
    layer.Relations().Add(kRelLayerBoard, board->Guid());
    if (inGroup) members.push_back(board->Guid());
  }
  for (const API_Guid& member : members) {
    if (!IsNullGuid(group))
      kl::AddToHostGroup(env.Groups(), group, member);
    else
      kl::AddToNewGroup(env.Groups(), layer.GetGuid(), member);
  }
  layer.RefreshBoards();
  return saved;
}

void CFrameLayerBoarding::DeleteBoards(const CFrameCmdContext& ctx, CFrameElem& layer, int flags) {
  if ((flags & 2) != 0 && !boards.empty() && layer.GetLayerKind() != 0) {
    // A regeneration that could not board the layer again must not take its boards.
    CFrameBoardingDefinition checked;
    if (!ReadBoardingDefinition(layer, checked))
      throw std::runtime_error("Element layer " + LayerName(layer) + " (" + layer.GetElemTypeId() +
                               "): the boarding definition is missing or has no \"board\"; its boards are kept");
  }
  std::map<API_Guid, CFrameBoardPanel*, kl::GuidLess> byGuid;
  for (CFrameBoardPanel* board : boards)
    if (!IsNullGuid(board->Guid())) byGuid[board->Guid()] = board;
  CFrameRelationSet doomed;
  kl::GuidSet gone;
  for (const auto& [key, relation] : layer.Relations().Relations()) {
    if (relation.type != kRelLayerBoard) continue;
    const auto it = byGuid.find(relation.guid);
    if (it == byGuid.end()) continue;
    CFrameBoardPanel* board = it->second;
    double locked = 0;
    board->GetParams().GetNum("iElemLocked", locked);
    const bool remove = locked == 0 && (flags & 2) != 0;
    if ((flags & 1) != 0) {
      CFrameRelationSet tree;
      CollectRelationTree(board->GetRelations(), relation, remove, tree, nullptr, {});
      for (const auto& [k, r] : tree.Relations()) {
        doomed.Insert(r);
        gone.insert(r.guid);
      }
    } else if (remove) {
      doomed.Insert(relation);
      gone.insert(relation.guid);
    }
    if (remove) boards.erase(std::remove(boards.begin(), boards.end(), board), boards.end());
  }
  if (gone.empty()) return;
  CFrameOpEnv& env = ctx.Scope();
  CFrameContainerBase& container = env.GetContainer();
  for (const API_Guid& guid : gone) {
    if (CFrameElemBase* handler = container.Find(guid)) handler->MarkDeleted(false);
    env.DeleteElem(guid);
  }
  layer.Relations().EraseAll(doomed);
  layer.RefreshBoards();
}
