// The request elem_quantities: weights, volumes, areas, planks and boards of the
// layers of one element, its type, drawing, axes and corners, as one table.
//
// Guarantees:
//   - an element opened for the call (a GUID of another element than the host's)
//     is closed on every path, a failure of the request included;
//   - a plank's "ptr" is a reference of the environment (MakePlankRef), a board's
//     its GUID text: a text kept past the command resolves to nothing;
//   - the cut lists come numbered 1, 2, ... in the order of their indexes.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
  void Add(const CFramePlankBody& body) {
    double lo = 0, hi = 0;
    body.GetPlaneDistRange(px, lo, hi);
    Widen(x1, x2, lo, hi);
    body.GetPlaneDistRange(py, lo, hi);
    Widen(y1, y2, lo, hi);
    body.GetPlaneDistRange(pz, lo, hi);
    Widen(z1, z2, lo, hi);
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
                         bool withExternal) {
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
      if (!BoardQuery().GetBoard(guid, density, board)) continue;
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
    opened->Open(guid, allLayers, nullptr, kElemOpenPlanks | kElemOpenSkipFlagged);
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
  lua_newtable(L);  // the result
  lua_newtable(L);  // tblelems
  int n = 0;
  for (CFrameElem* layer : measured) {
    areas.AddMergedList(layer->GetElemCoordGeo().outline);
    SFrameElemQuantities q;
    if (quant >= kQuantWithWeights) {
      CFrameElemWeightSettings settings;
      layer->GetWeightSettings(settings);
      if (settings.calc != 0) {
        CFrameElemWeight weight;
        weight.quantities = &q;
        layer->CalcWeight(settings, weight);
      }
    }
    totals.Add(q);
    PushLayerQuantities(host, L, *layer, q, withExternal);
    lua_rawseti(L, -2, ++n);
    for (const CFrameElemPlanks::CPlank& record : layer->OpenPlanks(false, false).Planks())
      if (record.handler != nullptr && (record.lockMask & kLockBits) == 0) box.Add(CFramePlankBody(record.handler));
    const double density = GetDensityAttr(*layer);
    for (const API_Guid& g : LayerBoardGuids(*layer)) {
      SFrameBoardInfo board;
      if (BoardQuery().GetBoard(g, density, board) && (board.lockMask & kLockBits) == 0)
        box.Add(board.boxMin, board.boxMax);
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
