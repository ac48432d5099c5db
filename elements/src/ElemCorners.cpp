// Corner assignments of elements (Elements/ElemCorners.hpp): the corner XML of a
// layer, the connections a corner script gives back, the corner planking run during
// generation and the assignments written into the elements they name.
#include "Elements/ElemCorners.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Core/FrameSettings.hpp"
#include "ElemTypes/CornerLookup.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemRequests.hpp"
#include "Elements/LayerDriver.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/OpEnv.hpp"
#include "Script/LuaHandler.hpp"

extern "C" {
#include "lua.h"
}

namespace {

// An element-coordinate origin moved by more than this changed the element.
constexpr double kOriginTolerance = 0.0001;

bool IsExactly(const char* text, const char* value) { return text != nullptr && std::strcmp(text, value) == 0; }

bool GuidLessThan(const API_Guid& a, const API_Guid& b) { return kl::GuidLess()(a, b); }

}  // namespace

void CFrameCornerAssign::Add(const API_Guid& guid, const char* id, Int32 type, Int32 corner) {
  SFrameCornerConnection conn;
  conn.guid = guid;
  CopyToField(conn.id, sizeof conn.id, id != nullptr ? id : "");
  conn.type = type;
  conn.corner = corner;
  conns.push_back(conn);
}

// --- the corner XML ------------------------------------------------------------------------

int CornerNumberOfName(const char* name) {
  // Only digits may follow the prefix: "corner12" gives 12, while "corner", "corner1a" and
  // "corner-1" give 0. "corner0" gives 0 as well, which ApplyCorners takes as no corner.
  static constexpr char kPrefix[] = "corner";
  constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
  if (name == nullptr || std::strncmp(name, kPrefix, kPrefixLength) != 0) return 0;
  const char* digits = name + kPrefixLength;
  if (*digits == '\0') return 0;
  long long n = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    n = n * 10 + (*p - '0');
    // Checked after each digit, so n is at most INT_MAX before it is multiplied by ten and a long
    // long cannot overflow.
    if (n > INT_MAX) return 0;
  }
  return int(n);
}

// Returns whether the node was missing before the call, so the result is true even when create has
// just added it. With create and an empty tree, corners becomes a new root that the caller has to
// store, as SetLayerCornerType does.
bool GetElemCornerNode(XMLItem& corners, int corner, XMLItem* out, bool create) {
  char name[32];
  std::snprintf(name, sizeof name, "corner%d", corner);
  XMLItem found;
  if (!corners.IsEmpty()) found = corners.GetChildByName(name);
  const bool missing = found.IsEmpty();
  if (missing && create) {
    if (corners.IsEmpty()) corners = XMLItem::CreateRoot("elemcorners");
    found = corners.AddChild(name);
  }
  if (out != nullptr) *out = found;
  return missing;
}

const char* GetElemCornerId(const XMLItem& corners, int corner) {
  XMLItem copy = corners;
  XMLItem node;
  if (GetElemCornerNode(copy, corner, &node, false)) return nullptr;
  return node.GetAttr("id");
}

bool SetElemCornerType(XMLItem& corners, int corner, const char* id, int type, XMLItem* out) {
  XMLItem node;
  // An empty id removes the corner. The node goes even when it has no id, but only the loss of an
  // id is reported as a change.
  if (id == nullptr || id[0] == '\0') {
    bool had = false;
    if (!GetElemCornerNode(corners, corner, &node, false)) {
      had = node.GetAttr("id") != nullptr;
      node.Detach();
    }
    if (out != nullptr) *out = XMLItem();
    return had;
  }
  GetElemCornerNode(corners, corner, &node, true);
  const char* oldId = node.GetAttr("id");
  // Must be compared before SetAttr, which may replace the text oldId points to.
  bool changed = !IsExactly(oldId, id);
  node.SetAttr(id, nullptr, "id");
  char text[16];
  std::snprintf(text, sizeof text, "%d", type);
  changed = changed || !IsExactly(node.GetAttr("cornertype"), text);
  node.SetAttr(text, nullptr, "cornertype");
  if (out != nullptr) *out = node;
  return changed;
}

bool SetLayerCornerType(CFrameElem& layer, int corner, const char* id, int type) {
  CFrameElemOptionXml& xml = layer.Data().xml;
  XMLItem corners = xml.Corners();
  const bool wasEmpty = corners.IsEmpty();
  const bool changed = SetElemCornerType(corners, corner, id, type);
  // The layer holds no tree when Corners is empty, so a root created on the way has to be handed
  // over. An existing tree is changed in place.
  if (wasEmpty && !corners.IsEmpty()) xml.SetCorners(corners);
  return changed;
}

// --- connections a corner script gives back ------------------------------------------------

std::size_t ReadLuaCornerConnections(CFrameLuaHandler& host, std::vector<SFrameCornerConnection>& out) {
  lua_State* L = host.State();
  if (L == nullptr) return 0;
  const int top = lua_gettop(L);
  std::size_t added = 0;
  lua_getfield(L, LUA_GLOBALSINDEX, "gtblConn");
  if (lua_istable(L, -1)) {
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
      if (lua_istable(L, -1)) {
        const int entry = lua_gettop(L);
        lua_getfield(L, entry, "guidother");
        lua_getfield(L, entry, "idother");
        lua_getfield(L, entry, "cornerother");
        // lua_isstring accepts numbers too: only real strings and a real number count.
        const bool usable = lua_type(L, -3) == LUA_TSTRING && lua_type(L, -2) == LUA_TSTRING &&
                            lua_type(L, -1) == LUA_TNUMBER;
        if (usable) {
          const double corner = lua_tonumber(L, -1);
          GS::Guid guid;
          // A corner number that is no finite number within Int32 names no corner.
          if (std::isfinite(corner) && corner > double(INT_MIN) - 1 && corner < double(INT_MAX) + 1 &&
              guid.FromString(lua_tostring(L, -3))) {
            SFrameCornerConnection conn;
            conn.guid = guid;
            // The text belongs to Lua and is guaranteed only while its value is on the stack, so
            // it is copied before lua_settop drops it.
            CopyToField(conn.id, sizeof conn.id, lua_tostring(L, -2));
            conn.type = Int32(OptionType::Corner);
            // The fraction is cut off: 2.9 gives corner 2. The range test above lets through what
            // still fits after this, such as 2147483647.5.
            conn.corner = Int32(std::trunc(corner));
            out.push_back(conn);
            ++added;
          }
        }
        lua_settop(L, entry);
      }
      lua_pop(L, 1);  // the value; the key stays for lua_next
    }
  }
  lua_settop(L, top);
  // The global is cleared after reading, so the next call does not return the same connections
  // again.
  lua_pushnil(L);
  lua_setfield(L, LUA_GLOBALSINDEX, "gtblConn");
  return added;
}

// --- corner planking during generation ------------------------------------------------------

void ApplyCorners(CFrameElem& master, CFrameElem& layer, const std::vector<CklgeoPoly>& forced) {
  const XMLItem corners = master.Data().xml.Corners();
  if (corners.IsEmpty()) return;
  // The corners' zones (and a script's elem_marknoplanks) are published for the
  // layer while the corners run and then join the run's forced areas, which its
  // spacing keeps clear. The list is the plank run's own (never a constant): the
  // steps' interface hands it on read-only for the steps that only look at it.
  CklgeoPolyList zones;
  // The destructor adds the zones to the forced areas on every way out, exceptions included.
  // Because scope is declared after join, it is destroyed first, so the publication ends before
  // the zones are copied; zones is declared before both and outlives them.
  struct CJoin {
    CklgeoPolyList& zones;
    const std::vector<CklgeoPoly>& forced;
    ~CJoin() {
      auto& target = const_cast<std::vector<CklgeoPoly>&>(forced);
      for (CklgeoPoly& zone : zones) target.push_back(zone);
    }
  } join{zones, forced};
  CFrameElemForcedAreasScope scope(layer, zones);
  struct Chosen {
    COptionBase option;
    int corner = 0;
  };
  // The corners are parsed first and called only afterwards, because their calling order comes
  // from OrderNum, which is read from the loaded options.
  std::vector<Chosen> chosen;
  for (Int32 i = 0; i < corners.GetChildCount(); ++i) {
    XMLItem child = corners.GetChild(i);
    const int n = CornerNumberOfName(child.GetName());
    const char* id = child.GetAttr("id");
    if (n == 0 || id == nullptr) continue;
    try {
      Chosen one;
      one.corner = n;
      if (child.GetAttrInt("cornertype", 0) == int(OptionType::CustomCorner)) {
        // A custom corner is the corner list's: found by id, never read from the layer.
        one.option.InitForType(OptionType::CustomCorner);
        XMLItem custom = CornerTypes().FindCorner(id);
        // Caught by the handler below, so a corner missing from the list is logged and skipped
        // while the others still run.
        if (custom.IsEmpty()) throw std::runtime_error(std::string("Cannot find corner ") + id);
        one.option.LoadScript(layer.Ctx(), custom);
      } else {
        one.option.InitForType(OptionType::Corner);
        if (!one.option.ParseFromElemXmlX(layer.Ctx(), id)) continue;
      }
      chosen.push_back(std::move(one));
    } catch (const std::exception& e) {
      layer.Ctx().LogException(
          e, "ApplyCornersPreSpacingPlanks/Parse: Skipping corner planking rule %s when creating planks", id);
    }
  }
  // The stable sort keeps corners with equal order numbers in the order they have in the XML.
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const Chosen& a, const Chosen& b) { return a.option.OrderNum() < b.option.OrderNum(); });
  for (Chosen& one : chosen) {
    try {
      one.option.CallOnPlanksCreated(master, layer, one.corner);
    } catch (const std::exception& e) {
      layer.Ctx().LogException(e, "ApplyCornersPreSpacingPlanks/Set: Skipping element option when creating planks");
    }
  }
}

// --- assignments written into elements ------------------------------------------------------

SFrameLayerShape LayerShapeOf(CFrameElem& layer) {
  // Only the origin and the first outline are kept; ApplyCornerAssignments compares them to see
  // whether a layer has changed. A layer without an outline leaves the one in the shape as it was
  // constructed.
  SFrameLayerShape shape;
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  shape.origin = geo.origin;
  if (!geo.outline.empty()) shape.outline = geo.outline.front();
  return shape;
}

int ApplyCornerAssignments(const CFrameCmdContext& ctx, const std::vector<SFrameCornerConnection>& conns,
                           const LayerShapes* previous, bool regenerate) {
  // Sorting brings records with the same GUID together. It is stable, so of two records for the
  // same corner the later one still wins.
  std::vector<SFrameCornerConnection> sorted(conns);
  std::stable_sort(sorted.begin(), sorted.end(), [](const SFrameCornerConnection& a, const SFrameCornerConnection& b) {
    return GuidLessThan(a.guid, b.guid);
  });
  // Every element once, whichever of its layers the records name: the records of
  // an element reached again go to the element opened first.
  kl::GuidSet opened;
  struct Opened {
    std::unique_ptr<CFrameElemParent> element;
    bool changed = false;
  };
  std::vector<Opened> elements;
  for (std::size_t i = 0; i < sorted.size();) {
    // In sorted order, a following GUID that is not greater is equal, so end stops behind the last
    // record of this group.
    std::size_t end = i + 1;
    while (end < sorted.size() && !GuidLessThan(sorted[i].guid, sorted[end].guid)) ++end;
    Opened* target = nullptr;
    for (Opened& e : elements)
      if (e.element->FindLayerByGuid(sorted[i].guid) != nullptr) target = &e;
    if (target == nullptr) {
      auto element = std::make_unique<CFrameElemParent>();
      if (element->Open(ctx, sorted[i].guid, true, &opened, kElemOpenPlanks | kElemOpenPlanksEditing)) {
        // Adding an entry may move the vector's contents, so target is taken afterwards and looked
        // up anew for each group.
        elements.push_back(Opened{std::move(element), false});
        target = &elements.back();
      }
    }
    if (target != nullptr) {
      // Whichever layer a record names, the corner is written into the master, where ApplyCorners
      // reads it.
      CFrameElem& master = target->element->GetMasterElemX();
      // The call stands left of the || operator, so it runs for every record even after changed
      // has become true.
      for (std::size_t k = i; k < end; ++k)
        target->changed = SetLayerCornerType(master, sorted[k].corner, sorted[k].id, sorted[k].type) || target->changed;
    }
    i = end;
  }
  int changedCount = 0;
  for (Opened& e : elements) {
    // An element can also count as changed because its geometry moved since the snapshot, even
    // when its corner entries are the same. Layers without a snapshot are not compared.
    if (previous != nullptr) {
      for (auto& layer : e.element->layers) {
        auto it = previous->find(layer->GetGuid());
        if (it == previous->end()) continue;
        const SFrameLayerShape now = LayerShapeOf(*layer);
        const Vec3D d = now.origin - it->second.origin;
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > kOriginTolerance ||
            !CklgeoPoly::IsSameArea(now.outline, it->second.outline))
          e.changed = true;
      }
    }
    if (e.changed) {
      ++changedCount;
      if (regenerate) UpdateElement(ctx, *e.element, true);
    }
    // Saved in any case; only the count and the update depend on changed.
    e.element->Save();
  }
  return changedCount;
}

// --- the corner page's commands -----------------------------------------------------------

void AssignElementCornerInCommand(const CFrameCmdContext& ctx, const std::vector<API_Guid>& layers, int corner,
                                  const char* id, OptionType type, bool findOther, bool adjustOther, bool regenerate) {
  CFrameCornerAssign assign;
  assign.findOther = findOther;
  assign.adjustOther = adjustOther;
  LayerShapes before;
  kl::GuidSet done;
  for (const API_Guid& guid : layers) {
    CFrameElemParent element;
    // The done set is shared by the whole loop, so a further GUID that leads to an element already
    // handled is skipped.
    if (!element.Open(ctx, guid, true, &done, kElemOpenPlanks | kElemOpenPlanksEditing)) continue;
    // Taken before SetCorner runs, so that ApplyCornerAssignments can tell what has moved since.
    for (auto& layer : element.layers) before[layer->GetGuid()] = LayerShapeOf(*layer);
    COptionBase option;
    option.InitForType(type);
    if (type == OptionType::CustomCorner) {
      XMLItem custom = CornerTypes().FindCorner(id);
      // Unlike in ApplyCorners, an unknown corner ends the whole command here.
      if (custom.IsEmpty()) throw std::runtime_error(std::string("Cannot find corner ") + id);
      option.LoadScript(ctx, custom);
    } else if (!option.ParseFromElemXmlX(ctx, id)) {
      throw std::runtime_error(std::string("Cannot find corner ") + id);
    }
    option.SetCorner(assign, element, corner);
    // ApplyCornerAssignments opens elements anew, so what SetCorner did must be saved first.
    element.Save();
  }
  ApplyCornerAssignments(ctx, assign.conns, &before, regenerate);
}

GSErrCode AssignElementCorner(const CFrameServices& services, const std::vector<API_Guid>& layers, int corner,
                              const char* id, OptionType type, bool findOther, bool adjustOther, bool regenerate,
                              bool silent) {
  CFrameOpEnv env(services);
  return RunEnvCommand(
      env, false,
      [&] {
        AssignElementCornerInCommand(env.Context(), layers, corner, id, type, findOther, adjustOther, regenerate);
      },
      silent);
}

bool SetLayerOption(CFrameElem& layer, const char* id, bool on, const char* settings) {
  CFrameElemOptionXml& xml = layer.Data().xml;
  XMLItem options = xml.Options();
  const bool wasEmpty = options.IsEmpty();
  XMLItem node;
  bool changed = GetElemOptionNode(options, id, &node, true);
  const char* state = on ? "1" : "0";
  const char* old = node.GetAttr("state");
  // A missing state counts as a change, so a new node is reported even when the option is switched
  // off.
  changed = changed || old == nullptr || std::strcmp(old, state) != 0;
  node.SetAttr(state, nullptr, "state");
  // Null settings leave the text alone, while an empty string is written like any other. The text
  // is rewritten only when it differs, so equal settings do not count as a change.
  if (settings != nullptr) {
    const char* text = node.GetTextCount() > 0 ? node.GetText(0) : nullptr;
    if (text == nullptr || std::strcmp(text, settings) != 0) {
      changed = true;
      if (node.GetTextCount() > 0)
        node.SetText(settings, 0);
      else
        node.AddText(settings);
    }
  }
  // As with the corners, a tree that was empty has to be handed to the layer; an existing one is
  // edited in place.
  if (wasEmpty) xml.SetOptions(options);
  return changed;
}
