// The script host of a drawing's view and the run of its "projplankscript"
// (Drawings/ProjGroupScript.hpp).
#include "Drawings/ProjGroupScript.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "Drawings/ProjDrawing.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/FramingRules.hpp"
#include "Drawings/ElemDrawChildren.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/Sections.hpp"
#include "KlLua/AcadLuaHandler.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// A script error is reported with at most this many characters.
constexpr std::size_t kScriptErrorMax = 1024;

CFrameElemParent* ParentOf(CFrameProjGroup& group) {
  return group.master != nullptr ? group.master->owner : nullptr;
}

void SetVector(lua_State* L, const char* field, const Vec3D& v) {
  lua_createtable(L, 3, 0);
  const double values[3] = {v.x, v.y, v.z};
  for (int i = 0; i < 3; ++i) {
    lua_pushnumber(L, values[i]);
    lua_rawseti(L, -2, i + 1);
  }
  lua_setfield(L, -2, field);
}

// A section vertex lies on an edge of its box within this.
constexpr double kOnSectionEdge = 0.0001;

// The view plane the group's scripts see: through the master layer's middle along
// the view normal (the plane a section of the framing is cut with), its axes the
// view's, so that a model point's view coordinates are its dot products with them.
FrameVec ViewPlaneOrigin(const CFrameProjGroup& group) { return group.axisN * group.depthMid; }

// A section table: its outline's box ("x1", "y1", "x2", "y2") and, per edge of the
// box, the first and the last of the outline's vertices on it, sorted along it (the
// sections are straight-edged, so each edge of the box holds one at least).
void PushSectionTable(lua_State* L, const CklgeoPoly& section) {
  CklgeoPoly outer;
  if (!section.CopyOuterContour(outer)) outer.Assign(section);
  KlgeoBox box{};
  outer.GetVertexBounds(box);
  lua_createtable(L, 0, 20);
  LuaSetFieldNumber(L, "x1", box.xMin, -3);
  LuaSetFieldNumber(L, "y1", box.yMin, -3);
  LuaSetFieldNumber(L, "x2", box.xMax, -3);
  LuaSetFieldNumber(L, "y2", box.yMax, -3);
  struct SEdge {
    const char* name;
    bool vertical;  // x fixed (left, right): sorted by y; else sorted by x
    double at;
  };
  const SEdge edges[] = {{"left", true, box.xMin}, {"bottom", false, box.yMin}, {"right", true, box.xMax},
                         {"top", false, box.yMax}};
  for (const SEdge& edge : edges) {
    std::vector<std::pair<double, double>> on;
    for (const CklgeoVertex& v : outer.vertices)
      if (std::fabs((edge.vertical ? v.x : v.y) - edge.at) <= kOnSectionEdge) on.emplace_back(v.x, v.y);
    if (on.empty()) continue;
    const auto along = [&](const std::pair<double, double>& p) { return edge.vertical ? p.second : p.first; };
    const auto [first, last] = std::minmax_element(
        on.begin(), on.end(), [&](const auto& a, const auto& b) { return along(a) < along(b); });
    const std::string name = edge.name;
    LuaSetFieldNumber(L, (name + "_minx").c_str(), first->first, -3);
    LuaSetFieldNumber(L, (name + "_miny").c_str(), first->second, -3);
    LuaSetFieldNumber(L, (name + "_maxx").c_str(), last->first, -3);
    LuaSetFieldNumber(L, (name + "_maxy").c_str(), last->second, -3);
  }
}

// The element layer that owns the plank (its 1003 whose second flag is clear, one
// with every flag clear first); a null GUID when it has none.
API_Guid OwnerOf(CFrameElemBase& plank) {
  const CFrameRelation* owner = nullptr;
  for (const auto& [key, relation] : plank.GetRelations().Relations()) {
    if (relation.type != kRelMemberOf || relation.flag2 != 0) continue;
    if (relation.flag1 == 0 && relation.flag3 == 0) return relation.guid;
    if (owner == nullptr) owner = &relation;
  }
  return owner != nullptr ? owner->guid : API_Guid{};
}

}  // namespace

int CFrameProjGroupScript::DimSection(lua_State* L, int argc) {
  if (argc < 2) RaiseLuaError(L, "dim_section: missing parameters");
  if (lua_type(L, 2) != LUA_TSTRING) RaiseLuaError(L, "dim_section: the pattern list must be a text");
  std::string work;
  const std::string patterns = FromScriptStr(lua_tostring(L, 2), work, true);
  const FrameVec origin = ViewPlaneOrigin(group_);
  const kl::SectionVec point{origin.x, origin.y, origin.z};
  const kl::SectionVec normal{group_.axisN.x, group_.axisN.y, group_.axisN.z};
  const kl::SectionVec xDir{group_.axisY.x, group_.axisY.y, group_.axisY.z};
  // Each element's sections by themselves: one element's never merge with another's.
  CklgeoPolyList sections;
  const auto cut = [&](const HostElementRecord& element) {
    CklgeoPolyList own;
    if (const int err =
            kl::SectionElemByPlane(element, point, normal, xDir, own, nullptr, kl::SectionMode::WithPlaneFaces);
        err != NoError)
      LuaRaiseApiError(L, GSErrCode(err));
    sections.insert(sections.end(), own.begin(), own.end());
  };
  kl::GuidSet owners;
  for (const CFrameProjPlank& plank : group_.planks) {
    auto* master = dynamic_cast<CFrameElemBase*>(plank.handler);
    if (master == nullptr || plank.layer == nullptr) continue;
    const std::string type = LayerTypeOf(*plank.layer);
    if (MatchAnyPattern(patterns.c_str(), type.c_str(), ',') != 0) continue;
    const API_Guid owner = OwnerOf(*master);
    if (IsNullGuid(owner)) continue;
    cut(master->Elem());
    if (!kl::InsertGuid(owners, owner)) continue;
    HostElementRecord layer{};
    if (kl::GetElemByGuid(HostElemType::Object, owner, layer) != NoError) continue;
    if (Context() != nullptr) Context()->Scope().CheckLayer(layer.header.layer, false, false);
    cut(layer);
  }
  lua_createtable(L, int(sections.size()), 0);
  int n = 0;
  for (const CklgeoPoly& section : sections) {
    PushSectionTable(L, section);
    lua_rawseti(L, -2, ++n);
  }
  return 1;
}

CFrameProjGroupScript::CFrameProjGroupScript(const CFrameCmdContext& ctx, CFrameProjGroup& group,
                                             ScriptLibraries libraries)
    : CFrameElemParentLua(ctx, ParentOf(group), libraries), group_(group) {
  // The group's projection id for its scripts.
  lua_State* L = State();
  lua_pushinteger(L, group.number);
  lua_setglobal(L, "gProjId");
}

const CFrameProjPlank* CFrameProjGroupScript::PlankByNumber(const char* number, bool& master) const {
  master = false;
  if (number == nullptr) return nullptr;
  if (*number == '!') {
    master = true;
    ++number;
  }
  if (*number == '\0') return nullptr;
  const std::size_t count = group_.planks.size();
  std::size_t n = 0;
  for (const char* p = number; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return nullptr;
    n = n * 10 + std::size_t(*p - '0');
    // Past the count no further digit brings it back: no overflow reaches a plank.
    if (n > count) return nullptr;
  }
  if (n == 0) return nullptr;
  return &group_.planks[n - 1];
}

IFramePlankHandler* CFrameProjGroupScript::FindPlank(const char* ref) {
  if (ref != nullptr && ref[0] == '#') {
    bool master = false;
    if (const CFrameProjPlank* plank = PlankByNumber(ref + 1, master)) {
      IFramePlankHandler* found = master ? plank->handler : dynamic_cast<IFramePlankHandler*>(plank->copy);
      const auto* base = dynamic_cast<CFrameElemBase*>(found);
      // Only a handler the command's container holds is handed to the script.
      if (base != nullptr && Context() != nullptr && Context()->GetElem(base->Guid(), kElemKindsOwn) == base)
        return found;
    }
  }
  return CFrameElemParentLua::FindPlank(ref);
}

int CFrameProjGroupScript::ObjectGet(lua_State* L) {
  if (Layer() != nullptr && lua_gettop(L) >= 1 && lua_type(L, 1) == LUA_TSTRING &&
      std::strcmp(lua_tostring(L, 1), "#sp_elemdata") == 0) {
    IFramePlankHandler* current = CurrentPlank();
    for (const CFrameProjPlank& plank : group_.planks) {
      if (current == nullptr || plank.handler == nullptr) break;
      if (plank.handler != current && dynamic_cast<IFramePlankHandler*>(plank.copy) != current) continue;
      CFrameElemPlanks::CPlank record;
      record.handler = plank.handler;
      record.owner = plank.layer;
      PushPlankElemData(L, record);
      return 1;
    }
  }
  return CFrameElemParentLua::ObjectGet(L);
}

int CFrameProjGroupScript::OnRequest(lua_State* L, const char* selector, int argc) {
  if (selector != nullptr && std::strcmp(selector, "dim_camera") == 0) {
    // The view plane (ViewPlaneOrigin): x and y the view's axes, its normal the
    // view's N; pa x + pb y + pc z + pd = 0 on it.
    const FrameVec origin = ViewPlaneOrigin(group_);
    lua_createtable(L, 0, 8);
    SetVector(L, "begc", origin);
    SetVector(L, "vecx", group_.axisX);
    SetVector(L, "vecy", group_.axisY);
    SetVector(L, "vecz", group_.axisN);
    LuaSetFieldNumber(L, "pa", group_.axisN.x, -3);
    LuaSetFieldNumber(L, "pb", group_.axisN.y, -3);
    LuaSetFieldNumber(L, "pc", group_.axisN.z, -3);
    LuaSetFieldNumber(L, "pd", -origin.Dot(group_.axisN), -3);
    return 1;
  }
  if (selector != nullptr && std::strcmp(selector, "dim_section") == 0) return DimSection(L, argc);
  return CFrameElemParentLua::OnRequest(L, selector, argc);
}

ScriptLibraries ProjScriptLibraries(const XMLItem& scriptNode) {
  for (XMLItem up = scriptNode; !up.IsEmpty(); up = up.GetParent()) {
    const char* name = up.GetName();
    if (name == nullptr || std::strcmp(name, "elemtype") != 0) continue;
    const char* local = up.GetAttr("local");
    return local != nullptr && std::strcmp(local, "1") == 0 ? ScriptLibraries::Embedded : ScriptLibraries::Standard;
  }
  return ScriptLibraries::Standard;
}

ScriptLibraries ProjScriptLibraries(const CFrameProjGroup& group, const XMLItem& scriptNode) {
  // A layer whose definition came with the project runs restricted, as the type does.
  if (group.master != nullptr && !group.master->layerDef.node.IsEmpty() &&
      ScriptLibrariesForLayer(group.master->layerDef) == ScriptLibraries::Embedded)
    return ScriptLibraries::Embedded;
  return ProjScriptLibraries(scriptNode);
}

bool RunProjPlankScript(const CFrameCmdContext& ctx, CFrameProjGroup& group, const XMLItem& scriptNode) {
  const ScriptLibraries libraries = ProjScriptLibraries(group, scriptNode);
  // The copies' parameters as they were: a value the script sets again as it was
  // leaves a copy unchanged, so that a refresh of an unchanged element writes nothing.
  struct SBefore {
    CFrameElemBase* copy;
    std::string params;
    bool changed;
    HostElementRecord record;
    HostElementMask mask;
  };
  std::vector<SBefore> before;
  for (const CFrameProjPlank& plank : group.planks)
    if (plank.copy != nullptr && plank.copy->HasParams()) {
      SBefore entry{plank.copy, std::string(), plank.copy->GetParams().Changed(), plank.copy->Elem(),
                    plank.copy->Mask()};
      plank.copy->GetParams().ToXml(entry.params);
      before.push_back(std::move(entry));
    }
  CFrameProjGroupScript host(ctx, group, libraries);
  lua_State* L = host.State();
  const int top = L != nullptr ? lua_gettop(L) : 0;
  std::string failure;
  try {
    host.RunFromXml(scriptNode);
    lua_pushnumber(L, double(group.planks.size()));
    lua_setglobal(L, "gnPlanks");
    char error[kScriptErrorMax + 1] = "";
    if (!host.CallFunction(true, nullptr, error, sizeof error, "DoProjSettings", "")) failure = error;
  } catch (const XMLException& e) {
    // The script's own failure (load or run); a missing reference is the data's.
    failure = e.what();
  }
  if (L != nullptr) lua_settop(L, top);
  // A copy the script left open (it stopped with an error, or forgot to close it) is
  // closed as ac_objectclose would: neither the script's changes nor those made
  // before it (the view's plank settings) are lost.
  host.CloseCurrentPlank();
  // A host failure a request met fails the command, as in every element script.
  if (std::exception_ptr fault = host.TakeHostFault()) std::rethrow_exception(fault);
  bool changed = false;
  for (SBefore& entry : before) {
    std::string now;
    entry.copy->GetParams().ToXml(now);
    if (now != entry.params || std::memcmp(entry.record.bytes, entry.copy->Elem().bytes, sizeof entry.record.bytes) != 0) {
      changed = true;
      continue;
    }
    // Opened and closed without a change: the copy is as it was before the script.
    entry.copy->Mask() = entry.mask;
    if (!entry.changed) entry.copy->GetParams().ClearChanged();
  }
  if (failure.empty()) return changed;
  if (failure.size() > kScriptErrorMax) failure.resize(kScriptErrorMax);
  ctx.LogF(nullptr, "CFrameProjGroup::ApplyProjSettings failed:\n%s\n", failure.c_str());
  return changed;
}
