// The element requests of sp_request (Elements/ElemRequests.hpp,
// Elements/ElemRequests.def): relations, modules, the layer's polygon, edges and
// axes, its stud material, the parent's layers, and the requests whose work lives
// in other parts of the add-on.
#include "Elements/ElemRequests.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/FrameSettings.hpp"
#include "Core/Program.hpp"
#include "Core/XmlBase.hpp"
#include "Elements/ElemChecks.hpp"
#include "Elements/ElemEdges.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemModules.hpp"
#include "Elements/ElemOpenings.hpp"
#include "Elements/ElemRelationMap.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerEdits.hpp"
#include "Elements/LayerPlanks.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLException.hpp"

CFrameElemRequestHooks& ElemRequestHooks() { return Program().Get<CFrameElemRequestHooks>(); }

namespace {

CFrameElemForcedAreasScope* gForcedAreas = nullptr;  // the innermost published scope

constexpr double kRadToDeg = 57.29577951308232;
// Material ids are handed to scripts with at most this many characters.
constexpr std::size_t kMatIdMax = 63;

// Argument i (a stack index) as a finite number within ±limit, else the error.
double CheckedNumber(lua_State* L, int index, double limit, const char* error) {
  if (lua_type(L, index) != LUA_TNUMBER) RaiseLuaError(L, "%s %d", error, index);
  const double v = lua_tonumber(L, index);
  if (!std::isfinite(v) || std::fabs(v) > limit) RaiseLuaError(L, "%s %d", error, index);
  return v;
}

// The GUID of argument 2, else the error.
API_Guid GuidArg(lua_State* L, const char* error) {
  const char* text = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
  GS::Guid guid;
  if (text == nullptr || !guid.FromString(text) || guid.IsNull()) RaiseLuaError(L, "%s", error);
  return guid;
}

CFrameElem& CurrentLayer(CFrameElemLua& host, lua_State* L) {
  // The dispatcher runs layer requests only with a current layer; a request of
  // another scope that needs one says so.
  if (host.Layer() == nullptr) RaiseLuaError(L, "sp_request: no current element layer");
  return *host.Layer();
}

void SetNumber(lua_State* L, const char* key, double value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, key);
}

void PushVector(lua_State* L, const char* key, const Vec3D& v) {
  lua_newtable(L);
  SetNumber(L, "x", v.x);
  SetNumber(L, "y", v.y);
  SetNumber(L, "z", v.z);
  lua_setfield(L, -2, key);
}

void PushRelationSide(CFrameElemLua& host, lua_State* L, const CFrameElemRelationSide& side) {
  lua_newtable(L);
  lua_pushstring(L, GS::Guid(side.guid).ToString().c_str());
  lua_setfield(L, -2, "guidother");
  std::string type = side.typeId.substr(0, 63), work;
  lua_pushstring(L, host.ToScriptStr(type.c_str(), work));
  lua_setfield(L, -2, "typeother");
  SetNumber(L, "reltype", side.relType);
  SetNumber(L, "x1", side.x1);
  SetNumber(L, "x2", side.x2);
  SetNumber(L, "x1off", side.x1off);
  SetNumber(L, "x2off", side.x2off);
  SetNumber(L, "angledeg", side.angle * kRadToDeg);
}

}  // namespace

// --- forced areas -------------------------------------------------------------------------

CFrameElemForcedAreasScope::CFrameElemForcedAreasScope(CFrameElem& layer, CklgeoPolyList& areas)
    : layer_(&layer), areas_(&areas), previous_(gForcedAreas) {
  gForcedAreas = this;
}

CFrameElemForcedAreasScope::~CFrameElemForcedAreasScope() { gForcedAreas = previous_; }

CklgeoPolyList* CFrameElemForcedAreasScope::Find(const CFrameElem& layer) {
  for (CFrameElemForcedAreasScope* s = gForcedAreas; s != nullptr; s = s->previous_)
    if (s->layer_ == &layer) return s->areas_;
  return nullptr;
}

// --- any host -------------------------------------------------------------------------------

int ElemReqGetRelations(CFrameElemLua& host, lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "DoElemGetRelations: missing parameters");
  const API_Guid guid = GuidArg(L, "DoElemGetRelations: bad guid");
  double tolerance = kElemRelationTolerance;
  if (argc >= 2 && !lua_isnil(L, 3)) {
    tolerance = CheckedNumber(L, 3, kElemRelationToleranceMax, "DoElemGetRelations: bad tolerance, argument");
    if (tolerance < 0) RaiseLuaError(L, "DoElemGetRelations: bad tolerance, argument 3");
  }
  CFrameElemParent element;  // closed when the request ends, however it ends
  bool opened = false;
  try {
    opened = element.Open(host.ContextX(), guid, false);
  } catch (const std::exception&) {
    opened = false;
  }
  if (!opened) RaiseLuaError(L, "DoElemGetRelations: opening parent failed");
  CFrameElem& master = element.GetMasterElemX();
  std::vector<CFrameElemRelation> relations;
  CollectElemRelations(GetElemRelationMap(host.ContextX()), element, master, relations, true, tolerance);
  if (relations.empty()) {
    lua_pushnil(L);
    return 1;
  }
  lua_newtable(L);
  for (std::size_t i = 0; i < relations.size(); ++i) {
    lua_newtable(L);
    PushRelationSide(host, L, relations[i].self);
    lua_setfield(L, -2, "this");
    PushRelationSide(host, L, relations[i].other);
    lua_setfield(L, -2, "other");
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

// elem_checkplanks([guid]): the collision check an element runs after its planks are
// made, on request. The element is checked on every layer (the planks that lie
// inside each other are selected for the user) and answered as a table { element =
// the master layer's GUID, id = the element's ID, planks = the IDs of the colliding
// planks, sorted, each once }. With a layer object's GUID its element; without one
// every element of the project, a list of such tables in the order of the elements'
// IDs (then of their masters' GUIDs).
namespace {

struct SPlankCheck {
  std::string element, id;
  std::vector<std::string> planks;
};

SPlankCheck CheckElementPlanks(CFrameElemParent& element) {
  element.OpenPlanks(false, true);
  CFrameOpEnv* env = element.Ctx().Innermost();
  SPlankCheck out;
  out.element = GS::Guid(element.GetMasterElemX().GetGuid()).ToString();
  out.id = element.GetId();
  for (auto& layer : element.layers) {
    CFrameElemPlanks* planks = layer->Planks();
    if (planks == nullptr) continue;
    for (const std::size_t i : FindCollidingPlanks(*planks)) {
      IFramePlankHandler& plank = *planks->Planks()[i].handler;
      if (env != nullptr) env->SelectPlank(plank);
      out.planks.push_back(plank.GetId());
    }
  }
  std::sort(out.planks.begin(), out.planks.end());
  out.planks.erase(std::unique(out.planks.begin(), out.planks.end()), out.planks.end());
  return out;
}

void PushPlankCheck(CFrameElemLua& host, lua_State* L, const SPlankCheck& check) {
  std::string work;
  lua_newtable(L);
  lua_pushstring(L, check.element.c_str());
  lua_setfield(L, -2, "element");
  lua_pushstring(L, host.ToScriptStr(check.id.c_str(), work));
  lua_setfield(L, -2, "id");
  lua_newtable(L);
  for (std::size_t i = 0; i < check.planks.size(); ++i) {
    lua_pushstring(L, host.ToScriptStr(check.planks[i].c_str(), work));
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  lua_setfield(L, -2, "planks");
}

}  // namespace

int ElemReqCheckPlanks(CFrameElemLua& host, lua_State* L, int argc) {
  if (argc >= 1) {
    const API_Guid guid = GuidArg(L, "elem_checkplanks: bad guid");
    CFrameElemParent element;  // closed when the request ends, however it ends
    bool opened = false;
    try {
      opened = element.Open(host.ContextX(), guid, true);
    } catch (const std::exception&) {
      opened = false;
    }
    if (!opened) RaiseLuaError(L, "elem_checkplanks: opening parent failed");
    PushPlankCheck(host, L, CheckElementPlanks(element));
    return 1;
  }
  // Every element once, whichever of its layers the project lists first.
  std::vector<SPlankCheck> checks;
  const CFrameCmdContext& ctx = host.ContextX();
  const kl::CElemListHolder& all = ctx.Scope().Caches().AllObjects();
  kl::GuidSet done;
  for (std::size_t i = 0; i < all.Count(); ++i) {
    const kl::CElemListHolder::CElem* entry = all.GetItem(i);
    if (entry == nullptr || !ctx.Services().Kinds().IsLibPartOf(entry->libInd, FramePart::Element)) continue;
    if (kl::GuidSetContains(done, entry->guid)) continue;
    CFrameElemParent element;
    if (!element.Open(ctx, entry->guid, true)) continue;
    for (auto& layer : element.layers) kl::InsertGuid(done, layer->GetGuid());
    checks.push_back(CheckElementPlanks(element));
  }
  std::sort(checks.begin(), checks.end(), [](const SPlankCheck& a, const SPlankCheck& b) {
    return a.id != b.id ? a.id < b.id : a.element < b.element;
  });
  lua_newtable(L);
  for (std::size_t i = 0; i < checks.size(); ++i) {
    PushPlankCheck(host, L, checks[i]);
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

// --- a host with a current layer ------------------------------------------------------------

int ElemReqCoreThickness(CFrameElemLua& host, lua_State* L, int) {
  lua_pushnumber(L, CurrentLayer(host, L).Params().GetNumX("iThickness"));
  return 1;
}

// "lintels" and "elem_lintels": Lintels.cpp.

int ElemReqAutoModules(CFrameElemLua& host, lua_State* L, int argc) {
  CFrameElem& layer = CurrentLayer(host, L);
  std::string sample = "A";
  bool sameId = false;
  if (argc >= 1) {
    if (!lua_istable(L, 2)) RaiseLuaError(L, "elem_automodules: Bad settings table ");
    std::string id, work;
    if (host.GetFieldString("id", id, 2)) sample = host.FromScriptStr(id.c_str(), work, true);
    double same = 0;
    sameId = host.GetFieldNumber("sameid", same, 2) && same == 1;
  }
  try {
    DoElemAutoModules(layer, sample, sameId);
  } catch (const std::runtime_error& e) {
    RaiseLuaError(L, "%s", e.what());
  }
  return 0;
}

int ElemReqGetPolysCount(CFrameElemLua& host, lua_State* L, int) {
  lua_pushnumber(L, static_cast<double>(CurrentLayer(host, L).GetElemCoordGeo().outline.size()));
  return 1;
}

int ElemReqGetPoly(CFrameElemLua& host, lua_State* L, int) {
  CFrameElem& layer = CurrentLayer(host, L);
  if (layer.Planks() == nullptr) {
    const bool forEditing = layer.owner != nullptr && (layer.owner->openFlags & kElemOpenPlanksEditing) != 0;
    const bool skipFlagged = layer.owner != nullptr && (layer.owner->openFlags & kElemOpenSkipFlagged) != 0;
    layer.OpenPlanks(forEditing, skipFlagged);
  }
  if (layer.GetElemCoordGeo().outline.empty()) RaiseLuaError(L, "LuaGetPoly: Index out of range");
  host.PublishPlanksAndEdges(L);
  return 0;
}

namespace {

// One edge table: its ends, its kind against the openings with its overlap, and
// whether a plank covers it (0 free, 1 covered, 2 a plank was made for it).
void PushEdges(lua_State* L, const SEdgeList& edges, const std::vector<SEdgeOpening>& kinds) {
  lua_newtable(L);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const SEdge& e = edges[i];
    // The kinds list every edge of the contour, arcs too: the edge's own by its ends.
    const SEdgeOpening* kind = nullptr;
    for (const SEdgeOpening& k : kinds)
      if (std::fabs(k.x1 - e.x1) + std::fabs(k.y1 - e.y1) < 1e-9 && std::fabs(k.x2 - e.x2) + std::fabs(k.y2 - e.y2) < 1e-9)
        kind = &k;
    lua_newtable(L);
    SetNumber(L, "x1", e.x1);
    SetNumber(L, "y1", e.y1);
    SetNumber(L, "x2", e.x2);
    SetNumber(L, "y2", e.y2);
    SetNumber(L, "kind", kind != nullptr ? kind->kind : 0);
    SetNumber(L, "overlap", kind != nullptr ? kind->overlap : 0.0);
    SetNumber(L, "used", e.used);
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}

}  // namespace

int ElemReqGetInfo(CFrameElemLua& host, lua_State* L, int) {
  const CFrameElemGeo& geo = CurrentLayer(host, L).GetElemCoordGeo();
  lua_newtable(L);
  PushVector(L, "vecx", geo.xAxis);
  PushVector(L, "vecy", geo.yAxis);
  PushVector(L, "vecz", geo.normal);
  return 1;
}

// The current layer's edges in its model plane (x along it, y up), each polygon's
// outer contour and holes with the runs of its planks, and the openings of its
// source walls with their boxes in that plane.
int ElemReqGetEdges(CFrameElemLua& host, lua_State* L, int) {
  CFrameElem& layer = CurrentLayer(host, L);
  if (layer.Planks() == nullptr) layer.OpenPlanks(false, true);
  const CFrameElemGeo& geo = layer.ModelGeo();
  CFrameElemPlanks& planks = *layer.Planks();
  for (CFrameElemPlanks::CPlank& plank : planks.Planks()) plank.UpdateFromBody(geo);
  std::vector<SEdgeOpeningRecord> openings;
  CollectEdgeOpeningRecords(geo, layer, openings);
  lua_newtable(L);
  lua_newtable(L);
  for (std::size_t p = 0; p < geo.outline.size(); ++p) {
    const CklgeoPoly& polygon = geo.outline[p];
    SEdgeList outer;
    SEdgeHoleLists holes;
    CollectEdges(&planks, polygon, outer, holes, EdgeCollectMode::kLongestRun);
    std::vector<SEdgeOpening> kinds;
    GetEdgeOpenings(geo, openings, polygon, 0, -1, kinds);
    lua_newtable(L);
    PushEdges(L, outer, kinds);
    lua_setfield(L, -2, "outer");
    lua_newtable(L);
    for (std::size_t h = 0; h < holes.size(); ++h) {
      kinds.clear();
      GetEdgeOpenings(geo, openings, polygon, int(h) + 1, 1, kinds);
      PushEdges(L, holes[h], kinds);
      lua_rawseti(L, -2, static_cast<int>(h + 1));
    }
    lua_setfield(L, -2, "holes");
    lua_rawseti(L, -2, static_cast<int>(p + 1));
  }
  lua_setfield(L, -2, "polygons");
  CSingleOpeningList singles;
  CollectSourceOpenings(layer, singles);
  lua_newtable(L);
  int n = 0;
  for (const auto& single : singles) {
    HostElementRecord opening{};
    std::string id, work;
    if (kl::GetElemByGuid(0, single->opening, opening) == NoError) kl::GetElemInfoString(opening.header, id);
    KlgeoBox box;
    single->outline.GetVertexBounds(box);
    lua_newtable(L);
    lua_pushstring(L, GS::Guid(single->opening).ToString().c_str());
    lua_setfield(L, -2, "guid");
    lua_pushstring(L, host.ToScriptStr(id.c_str(), work));
    lua_setfield(L, -2, "id");
    lua_pushstring(L, single->kind == kHostTypeDoor ? "door" : "window");
    lua_setfield(L, -2, "kind");
    SetNumber(L, "x1", box.xMin);
    SetNumber(L, "y1", box.yMin);
    SetNumber(L, "x2", box.xMax);
    SetNumber(L, "y2", box.yMax);
    lua_rawseti(L, -2, ++n);
  }
  lua_setfield(L, -2, "openings");
  return 1;
}

int ElemReqCreatePlanks(CFrameElemLua& host, lua_State* L, int) {
  CFrameElem& layer = CurrentLayer(host, L);
  if (layer.Planks() == nullptr) RaiseLuaError(L, "elem_createplanks: planks not opened");
  CFrameLayerPlanks maker(layer);
  host.CreatePlanksFromScript(maker, 0.0);
  return 0;
}

int ElemReqGetStudMat(CFrameElemLua& host, lua_State* L, int) {
  CFrameElem& layer = CurrentLayer(host, L);
  std::string material;
  if (CFrameElemPlanks* planks = layer.Planks()) {
    bool fallback = false;
    for (const CFrameElemPlanks::CPlank& plank : planks->Planks()) {
      if (plank.IsExternal() || plank.handler == nullptr || !plank.handler->HasParams()) continue;
      char id[256] = {};
      plank.handler->GetParams().GetStr("iMatId", id, sizeof id);
      if (MatchAnyPattern("vertical*", plank.group.c_str(), '|') == 0) {
        material = id;
        fallback = false;
        break;
      }
      if (!fallback && material.empty()) {
        material = id;
        fallback = true;
      }
    }
  } else {
    // The element's type node, else the layer's own.
    XMLItem type = layer.owner != nullptr ? layer.owner->typeDef.node : XMLItem();
    if (type.IsEmpty()) type = layer.typeNode;
    const XMLItem node = type.IsEmpty() ? XMLItem() : type.GetChildByPath("layers/layer[@type='core']/planks/material");
    const char* id = node.IsEmpty() ? nullptr : node.GetAttr("id");
    if (id == nullptr) RaiseLuaError(L, "elem_createplanks: planks not opened");
    material = id;
  }
  if (material.size() > kMatIdMax) material.resize(kMatIdMax);
  lua_pushstring(L, material.c_str());
  return 1;
}

int ElemReqMoveSide(CFrameElemLua& host, lua_State* L, int argc) {
  CFrameElem& layer = CurrentLayer(host, L);
  if (argc < 2) RaiseLuaError(L, "DoMoveSide: missing parameters");
  const double side = lua_tonumber(L, 2);
  const double distance = lua_tonumber(L, 3);
  if (lua_type(L, 3) != LUA_TNUMBER || !std::isfinite(distance)) RaiseLuaError(L, "DoMoveSide: bad distance");
  MoveSide(layer, true, std::isfinite(side) ? static_cast<int>(side) : 0, distance);
  return 0;
}

int ElemReqMarkNoPlanks(CFrameElemLua& host, lua_State* L, int argc) {
  CFrameElem& layer = CurrentLayer(host, L);
  if (argc < 4) RaiseLuaError(L, "DoMarkNoPlanks: missing parameters");
  double v[4];
  for (int i = 0; i < 4; ++i) v[i] = CheckedNumber(L, i + 2, kElemScriptCoordMax, "DoMarkNoPlanks: bad argument");
  CklgeoPolyList* areas = CFrameElemForcedAreasScope::Find(layer);
  if (areas == nullptr) return 0;
  // x ordered; y1 and y2 as given.
  CklgeoPoly rect;
  if (rect.SetRect(std::fmin(v[0], v[2]), v[1], std::fmax(v[0], v[2]), v[3])) areas->push_back(rect);
  return 0;
}

int ElemReqDoMarkings(CFrameElemLua& host, lua_State* L, int argc) {
  CFrameElem& layer = CurrentLayer(host, L);
  if (argc < 1 || lua_type(L, 2) != LUA_TSTRING) RaiseLuaError(L, "DoElemMarkings: missing parameters");
  std::string work;
  const std::string text = host.FromScriptStr(lua_tostring(L, 2), work, true);
  XMLItem markings;
  try {
    markings = ParseXmlText(host.Services().Texts(), text.c_str(), nullptr, "(Lua-script)");
  } catch (const XMLException& e) {
    RaiseLuaError(L, "%s\n\n%s", e.what(), text.c_str());
  }
  // Without a hook of its own the request runs the generation's markings step.
  if (!ElemRequestHooks().makeMarkings) {
    GenerationSteps().MakeElemMarkings(layer, markings);
    return 0;
  }
  ElemRequestHooks().makeMarkings(layer, markings);
  return 0;
}

// --- the parent host ---------------------------------------------------------------------------

int ElemReqOpenLayer(CFrameElemLua& host, lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "OpenLayer: missing layer id");
  const API_Guid guid = GuidArg(L, "OpenLayer: bad guid");
  CFrameElemParentLua* parentHost = host.AsParentHost();
  CFrameElem* layer = parentHost != nullptr ? parentHost->Parent().FindLayerByGuid(guid) : nullptr;
  if (layer == nullptr) RaiseLuaError(L, "OpenLayer: given element guid not found");
  host.SetElem(layer);
  return 0;
}

int ElemReqCloseLayer(CFrameElemLua& host, lua_State*, int) {
  host.SetElem(nullptr);
  return 0;
}
