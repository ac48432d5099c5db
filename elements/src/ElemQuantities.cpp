// The request elem_quantities: weights, volumes, areas, planks and boards of the
// layers of one element, its type, drawing, axes and corners, as one table.
//
// Guarantees:
//   - an element opened for the call (a GUID of another element than the host's)
//     is closed on every path, a failure of the request included;
//   - a plank's "ptr" is a reference of the environment (MakePlankRef), a board's
//     its GUID text: a text kept past the command resolves to nothing;
//   - the cut lists come numbered 1, 2, ... in the order of their indexes.
//
// Each plank body and board is built once per request: the weight hands its plank
// bodies to the box and reads the boards through the request's board cache; a
// plank the weight did not weigh is boxed by its corners alone. With "quant" below
// 100 nothing is weighed, and the weight's text report is never written here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Boards/SheetOrder.hpp"
#include "Core/FrameSettings.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemWeight.hpp"
#include "GSRoot/Guid.hpp"
#include "KlLua/LuaHandler.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankRefs.hpp"
#include "Plank/Relations.hpp"

namespace {

// Weights are computed when "quant" is at least this.
constexpr double kQuantWithWeights = 100;
// A board's panel profile step above this makes it a panel.
constexpr double kPanelStepMin = 0.0005;
// Lock bits 1 and 2 of a plank or board: locked, so external to the quantities.
constexpr Int32 kLockBits = 0x3;
// The relations of an element drawing's print frame.
constexpr Int32 kRelPrintFrame = 4001;
constexpr Int32 kRelCutList = 3008;
constexpr Int32 kRelStamp = 3009;

std::string GuidText(const API_Guid& guid) { return GS::Guid(guid).ToString(); }

std::string XmlText(const XMLItem& node) {
  if (node.IsEmpty()) return std::string();
  Int32 length = 0;
  char* text = XMLItem::ToText(node, false, &length);
  std::string s(text != nullptr ? text : "", text != nullptr ? std::size_t(length) : 0);
  std::free(text);
  return s;
}

void SetNumber(lua_State* L, const char* key, double v) {
  lua_pushnumber(L, v);
  lua_setfield(L, -2, key);
}
void SetString(lua_State* L, const char* key, const std::string& v) {
  lua_pushlstring(L, v.data(), v.size());
  lua_setfield(L, -2, key);
}
void SetVector(lua_State* L, const char* key, const Vec3D& v) {
  lua_newtable(L);
  SetNumber(L, "x", v.x);
  SetNumber(L, "y", v.y);
  SetNumber(L, "z", v.z);
  lua_setfield(L, -2, key);
}

double Area(const CklgeoPoly& p) {
  double a = 0;
  return p.GetArea(a) ? a : 0;
}
// The area of the outer contour: the area with the holes filled.
double GrossArea(const CklgeoPoly& p) {
  CklgeoPoly outer;
  return p.CopyOuterContour(outer) ? Area(outer) : Area(p);
}

void SetQuantities(lua_State* L, const SFrameElemQuantities& q) {
  SetNumber(L, "elemweight", q.elemWeight);
  SetNumber(L, "elemweightreduced", q.elemWeightReduced);
  SetNumber(L, "elemvolume", q.elemVolume);
  SetNumber(L, "elemvolumereduced", q.elemVolumeReduced);
  SetNumber(L, "plankweight", q.plankWeight);
  SetNumber(L, "plankvolume", q.plankVolume);
  SetNumber(L, "boardpanelweight", q.boardWeight);
  SetNumber(L, "boardpanelvolume", q.boardVolume);
  SetNumber(L, "openingweight", q.openingWeight);
}

// A plank's extent along the box's three planes.
struct SPlankExtent {
  double lo[3], hi[3];
};

// The running box of the measured planks and boards: x and y in the reference
// layer's plane, z along its normal.
struct SQuantityBox {
  PlaneEq px, py, pz;
  double x1 = 1e100, x2 = -1e100, y1 = 1e100, y2 = -1e100, z1 = 1e100, z2 = -1e100;
  bool any = false;

  SQuantityBox(const Vec3D& origin, const Vec3D& x, const Vec3D& y, const Vec3D& n) {
    px = Through(origin, x);
    py = Through(origin, y);
    pz = Through(origin, n);
  }
  static PlaneEq Through(const Vec3D& p, const Vec3D& n) {
    PlaneEq e;
    e.a = n.x, e.b = n.y, e.c = n.z;
    e.d = -(n.x * p.x + n.y * p.y + n.z * p.z);
    return e;
  }
  void Widen(double& lo, double& hi, double a, double b) {
    lo = std::fmin(lo, a);
    hi = std::fmax(hi, b);
  }
  SPlankExtent Extent(const CFramePlankBody& body) const {
    SPlankExtent e;
    body.GetPlaneDistRange(px, e.lo[0], e.hi[0]);
    body.GetPlaneDistRange(py, e.lo[1], e.hi[1]);
    body.GetPlaneDistRange(pz, e.lo[2], e.hi[2]);
    return e;
  }
  // The same from the body's eight corners, measured as the body measures them.
  SPlankExtent Extent(const FrameVec corners[8]) const {
    SPlankExtent e;
    const PlaneEq* planes[3] = {&px, &py, &pz};
    for (int k = 0; k < 3; ++k) {
      e.lo[k] = 1e100;
      e.hi[k] = -1e100;
      for (int i = 0; i < 8; ++i) {
        const double d = planes[k]->SignedDistance(corners[i]);
        e.lo[k] = std::min(e.lo[k], d);
        e.hi[k] = std::max(e.hi[k], d);
      }
    }
    return e;
  }
  void Add(const SPlankExtent& e) {
    Widen(x1, x2, e.lo[0], e.hi[0]);
    Widen(y1, y2, e.lo[1], e.hi[1]);
    Widen(z1, z2, e.lo[2], e.hi[2]);
    any = true;
  }
  void Add(const Vec3D& a, const Vec3D& b) {
    for (int i = 0; i < 8; ++i) {
      const Vec3D c{(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z};
      Widen(x1, x2, px.SignedDistance(c), px.SignedDistance(c));
      Widen(y1, y2, py.SignedDistance(c), py.SignedDistance(c));
      Widen(z1, z2, pz.SignedDistance(c), pz.SignedDistance(c));
    }
    any = true;
  }
};

// The boards of one request, each read once whoever asks (the weight, the layer
// table, the box): reading one opens its handler and measures its body.
class CBoardCache : public IFrameBoardQuery {
 public:
  bool GetBoard(const API_Guid& guid, double layerDensity, SFrameBoardInfo& out) override {
    const auto key = std::make_pair(GS::Guid(guid), layerDensity);
    auto it = read_.find(key);
    if (it == read_.end()) {
      SFrameBoardInfo info;
      const bool found = BoardQuery().GetBoard(guid, layerDensity, info);
      it = read_.emplace(key, std::make_pair(found, std::move(info))).first;
    }
    if (it->second.first) out = it->second.second;
    return it->second.first;
  }

 private:
  std::map<std::pair<GS::Guid, double>, std::pair<bool, SFrameBoardInfo>> read_;
};

// The boards of the element by material and sheet size, the insulation by
// material, in the order of their keys: what a carpenter orders. Every board the
// layers list counts, a locked one too (it is built all the same).
struct SSheetOrder {
  struct SPieces {
    std::vector<CFrameSheetPiece> pieces;
    double area = 0, width = 0, height = 0;
    std::string material;
  };
  std::map<std::string, SPieces> sheets, insulation;

  void Add(const SFrameBoardInfo& board) {
    const bool filling = board.kind == kBoardKindInsulation;
    char size[64];
    std::snprintf(size, sizeof size, " %.4f x %.4f", board.sheetWidth, board.sheetHeight);
    SPieces& p = filling ? insulation[board.material] : sheets[board.material + size];
    p.pieces.push_back({board.width, board.height});
    p.area += board.area;
    p.width = board.sheetWidth;
    p.height = board.sheetHeight;
    p.material = board.material;
  }

  // tblsheets: {material, sheetwidth, sheetheight, pieces, netarea, sheets, oversize,
  // waste (per cent)}; tblinsulation: {material, pieces, area}; into the table on top.
  void Push(lua_State* L) const {
    lua_newtable(L);
    int n = 0;
    for (const auto& [key, p] : sheets) {
      const CFrameSheetCount count = CountSheets(p.pieces, p.width, p.height);
      lua_newtable(L);
      SetString(L, "material", p.material);
      SetNumber(L, "sheetwidth", p.width);
      SetNumber(L, "sheetheight", p.height);
      SetNumber(L, "pieces", double(p.pieces.size()));
      SetNumber(L, "netarea", p.area);
      SetNumber(L, "sheets", count.sheets);
      SetNumber(L, "oversize", count.oversize);
      SetNumber(L, "waste", SheetWastePercent(count, p.area, p.width, p.height));
      lua_rawseti(L, -2, ++n);
    }
    lua_setfield(L, -2, "tblsheets");
    lua_newtable(L);
    n = 0;
    for (const auto& [key, p] : insulation) {
      lua_newtable(L);
      SetString(L, "material", p.material);
      SetNumber(L, "pieces", double(p.pieces.size()));
      SetNumber(L, "area", p.area);
      lua_rawseti(L, -2, ++n);
    }
    lua_setfield(L, -2, "tblinsulation");
  }
};

// Whether two polygons hold the same vertices in the same order.
bool SameVertices(const CklgeoPoly& a, const CklgeoPoly& b) {
  if (a.vertices.size() != b.vertices.size()) return false;
  for (std::size_t i = 0; i < a.vertices.size(); ++i) {
    const CklgeoVertex& u = a.vertices[i];
    const CklgeoVertex& v = b.vertices[i];
    if (u.status != v.status || u.x != v.x || u.y != v.y || u.cx != v.cx || u.cy != v.cy || u.r != v.r ||
        u.fi1 != v.fi1 || u.fi2 != v.fi2)
      return false;
  }
  return true;
}

// Unites a layer's outline into the area list. A polygon the list holds already,
// vertex for vertex (the layers of a plain wall share their outline), adds nothing
// and is not put through the boolean.
void AddToUnion(CklgeoPolyList& areas, const CklgeoPolyList& outline) {
  for (const CklgeoPoly& p : outline) {
    if (std::any_of(areas.begin(), areas.end(), [&](const CklgeoPoly& q) { return SameVertices(p, q); })) continue;
    areas.AddMerged(p);
  }
}

// guidstamp and tblguidcutlist of the master's drawing, into the table on top.
void SetDrawingGuids(lua_State* L, CFrameElem& master) {
  const CFrameRelation* frame = nullptr;
  for (const auto& [key, relation] : master.Relations().Relations())
    if (relation.type == kRelPrintFrame) {
      frame = &relation;
      break;
    }
  if (frame == nullptr) return;
  CFrameElemRelations drawing;
  drawing.OpenGuid(frame->guid, false);
  const CFrameRelation* stamp = nullptr;
  std::map<int, API_Guid> cutLists;  // by index: a later relation of an index replaces
  for (const auto& [key, relation] : drawing.relations.Relations()) {
    if (relation.type == kRelStamp && stamp == nullptr) stamp = &relation;
    if (relation.type == kRelCutList) cutLists[relation.flag1 | (relation.flag3 << 8)] = relation.guid;
  }
  if (stamp != nullptr) SetString(L, "guidstamp", GuidText(stamp->guid));
  if (cutLists.empty()) return;
  lua_newtable(L);
  int n = 0;
  for (const auto& [index, guid] : cutLists) {
    lua_pushstring(L, GuidText(guid).c_str());
    lua_rawseti(L, -2, ++n);
  }
  lua_setfield(L, -2, "tblguidcutlist");
}

void SetCorners(lua_State* L, CFrameElem& layer) {
  static const char* const kSides[4] = {"left", "right", "bottom", "top"};
  lua_newtable(L);
  const XMLItem& corners = layer.Data().xml.Corners();
  for (int i = 0; i < 4; ++i) {
    const std::string name = "corner" + std::to_string(i + 1);
    const XMLItem corner = corners.IsEmpty() ? XMLItem() : corners.GetChildByName(name.c_str());
    const char* id = corner.IsEmpty() ? nullptr : corner.GetAttr("id");
    if (id != nullptr && *id != 0) SetString(L, kSides[i], id);
  }
  lua_setfield(L, -2, "corners");
}

}  // namespace

// The layer quantities table (a layer given) or the totals' fields onto the stack.
static void PushLayerQuantities(CFrameElemLua& host, lua_State* L, CFrameElem& layer, const SFrameElemQuantities& q,
                                bool withExternal, IFrameBoardQuery& boardQuery) {
  std::string work;
  lua_newtable(L);
  SetString(L, "guid", GuidText(layer.GetGuid()));
  const std::string id = layer.Object().GetId();
  SetString(L, "id", host.ToScriptStr(id.c_str(), work));
  const std::string typeId = layer.GetElemTypeId();
  SetString(L, "elemtypeid", host.ToScriptStr(typeId.c_str(), work));
  SetString(L, "elemtype", host.ToScriptStr(layer.Data().settings.layerType, work));
  SetNumber(L, "layertypenum", layer.GetLayerKind());
  SetString(L, "xmlutf8", XmlText(layer.typeNode));
  if (const char* t = layer.typeNode.IsEmpty() ? nullptr : layer.typeNode.GetAttr("templateid"))
    SetString(L, "templateid", t);
  const CklgeoPoly& poly = layer.GetElemCoordGeo().GetFirstPolyX();
  SetNumber(L, "areanet", Area(poly));
  SetNumber(L, "areagross", GrossArea(poly));
  SetQuantities(L, q);

  CFrameElemPlanks& planks = layer.OpenPlanks(false, false);
  if (!planks.Planks().empty()) {
    lua_newtable(L);
    int n = 0;
    for (const CFrameElemPlanks::CPlank& record : planks.Planks()) {
      if (record.handler == nullptr) continue;
      const bool locked = (record.lockMask & kLockBits) != 0;
      if (locked && !withExternal) continue;
      lua_newtable(L);
      SetString(L, "guid", GuidText(record.handler->Guid()));
      SetString(L, "ptr", MakePlankRef(*record.handler));
      lua_pushboolean(L, locked ? 1 : 0);
      lua_setfield(L, -2, "external");
      lua_rawseti(L, -2, ++n);
    }
    lua_setfield(L, -2, "tblplanks");
  }
  if (const std::vector<API_Guid> boards = LayerBoardGuids(layer); !boards.empty()) {
    lua_newtable(L);
    int n = 0;
    const double density = GetDensityAttr(layer);
    for (const API_Guid& guid : boards) {
      SFrameBoardInfo board;
      if (!boardQuery.GetBoard(guid, density, board)) continue;
      lua_newtable(L);
      SetString(L, "guid", GuidText(guid));
      SetString(L, "ptr", GuidText(guid));
      SetString(L, "id", host.ToScriptStr(board.id.c_str(), work));
      SetNumber(L, "thickness", board.thickness);
      SetNumber(L, "width", board.width);
      SetNumber(L, "height", board.height);
      SetNumber(L, "ispanel", board.panelProfDX > kPanelStepMin ? 1 : 0);
      lua_rawseti(L, -2, ++n);
    }
    lua_setfield(L, -2, "tblboards");
  }
}

int ElemReqQuantities(CFrameElemLua& host, lua_State* L, int argc) {
  if (argc == 1) RaiseLuaError(L, "elem_quantities: missing parameters");
  bool haveGuid = false, allLayers = true;
  API_Guid guid{};
  if (argc >= 2) {
    if (!lua_isnil(L, 2)) {
      const char* text = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
      GS::Guid parsed;
      if (text == nullptr || !parsed.FromString(text) || parsed.IsNull()) RaiseLuaError(L, "Quantities: bad guid");
      guid = parsed;
      haveGuid = true;
    }
    allLayers = lua_tonumber(L, 3) != 0;
  }
  bool withExternal = false;
  double quant = kQuantWithWeights;
  if (argc >= 3 && lua_istable(L, 4)) {
    double v = 0;
    if (LuaGetFieldNumber(L, "external", v, 4)) withExternal = v == 1;
    if (LuaGetFieldNumber(L, "quant", v, 4)) quant = v;
  }

  CFrameElemParent* parent = &host.AsParentHost()->Parent();
  std::unique_ptr<CFrameElemParent> opened;  // closed with the request, whatever happens
  std::vector<CFrameElem*> measured;
  CFrameElem* reference = nullptr;
  CFrameElem* own = haveGuid ? parent->FindLayerByGuid(guid) : nullptr;
  if (haveGuid && own == nullptr) {
    opened = std::make_unique<CFrameElemParent>();
    opened->Open(host.ContextX(), guid, allLayers, nullptr, kElemOpenPlanks | kElemOpenSkipFlagged);
    parent = opened.get();
  }
  if (own != nullptr && !allLayers) {
    measured.push_back(own);
    reference = own;
  } else {
    for (auto& layer : parent->layers) measured.push_back(layer.get());
    reference = parent->GetMasterElem();
  }
  if (reference == nullptr) RaiseLuaError(L, "GetMasterElemX() - no element, type id=%s", parent->GetId().c_str());

  const CFrameElemGeo& refGeo = reference->GetElemCoordGeo();
  SQuantityBox box(refGeo.origin, refGeo.xAxis, refGeo.yAxis, refGeo.normal);
  SFrameElemQuantities totals;
  CklgeoPolyList areas;
  CBoardCache boards;
  SSheetOrder sheets;
  // The extents of the plank bodies the weight built, by plank.
  std::unordered_map<const IFramePlankHandler*, SPlankExtent> weighed;
  lua_newtable(L);  // the result
  lua_newtable(L);  // tblelems
  int n = 0;
  for (CFrameElem* layer : measured) {
    AddToUnion(areas, layer->GetElemCoordGeo().outline);
    SFrameElemQuantities q;
    if (quant >= kQuantWithWeights) {
      CFrameElemWeightSettings settings;
      layer->GetWeightSettings(settings);
      if (settings.calc != 0) {
        CFrameElemWeight weight;
        weight.quantities = &q;
        weight.report = false;
        weight.boards = &boards;
        weight.onPlankBody = [&](IFramePlankHandler& plank, const CFramePlankBody& body) {
          weighed[&plank] = box.Extent(body);
        };
        layer->CalcWeight(host.ContextX(), settings, weight);
      }
    }
    totals.Add(q);
    PushLayerQuantities(host, L, *layer, q, withExternal, boards);
    lua_rawseti(L, -2, ++n);
    for (const CFrameElemPlanks::CPlank& record : layer->OpenPlanks(false, false).Planks()) {
      if (record.handler == nullptr || (record.lockMask & kLockBits) != 0) continue;
      if (const auto it = weighed.find(record.handler); it != weighed.end()) {
        box.Add(it->second);
        continue;
      }
      // A plank too thin to make a body has no place to give the box: it is left
      // out (an empty body would stretch the box to the reference origin).
      FrameVec corners[8];
      if (GetPlankBodyCorners(record.handler, corners))
        box.Add(box.Extent(corners));
      else
        host.ContextX().LogF(&record.handler->Guid(), "Plank ID=%s makes no body: left out of the element's box",
                             record.handler->GetId().c_str());
    }
    const double density = GetDensityAttr(*layer);
    for (const API_Guid& g : LayerBoardGuids(*layer)) {
      SFrameBoardInfo board;
      if (!boards.GetBoard(g, density, board)) continue;
      if ((board.lockMask & kLockBits) == 0) box.Add(board.boxMin, board.boxMax);
      sheets.Add(board);
    }
  }
  lua_setfield(L, -2, "tblelems");

  lua_newtable(L);
  SetQuantities(L, totals);
  double net = 0, gross = 0;
  for (const CklgeoPoly& p : areas) {
    net += Area(p);
    gross += GrossArea(p);
  }
  SetNumber(L, "areanet", net);
  SetNumber(L, "areagross", gross);
  lua_setfield(L, -2, "quant");
  sheets.Push(L);

  std::string work;
  SetString(L, "comptype", host.ToScriptStr(parent->typeId.c_str(), work));
  const XMLItem& typeNode = parent->typeDef.node;
  if (const char* t = typeNode.IsEmpty() ? nullptr : typeNode.GetAttr("templateid")) SetString(L, "templateid", t);
  SetString(L, "xmlutf8", XmlText(typeNode));
  SetDrawingGuids(L, parent->GetMasterElemX());

  lua_newtable(L);
  SetVector(L, "orig", refGeo.origin);
  SetVector(L, "vecx", refGeo.xAxis);
  SetVector(L, "vecy", refGeo.yAxis);
  SetVector(L, "vecz", refGeo.normal);
  if (box.any) {
    SetNumber(L, "x1", box.x1);
    SetNumber(L, "x2", box.x2);
    SetNumber(L, "y1", box.y1);
    SetNumber(L, "y2", box.y2);
    SetNumber(L, "z1", box.z1);
    SetNumber(L, "z2", box.z2);
  }
  lua_setfield(L, -2, "geo");
  SetCorners(L, *reference);
  return 1;
}
