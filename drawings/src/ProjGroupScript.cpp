// The script host of a drawing's view and the run of its "projplankscript"
// (Drawings/ProjGroupScript.hpp).
#include "Drawings/ProjGroupScript.hpp"

#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "Drawings/ProjDrawing.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/FramingRules.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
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

}  // namespace

CFrameProjGroupScript::CFrameProjGroupScript(const CFrameCmdContext& ctx, CFrameProjGroup& group,
                                             ScriptLibraries libraries)
    : CFrameElemParentLua(ParentOf(group), libraries), group_(group) {
  SetContext(&ctx);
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
    // The view plane: through the model's origin, x and y the view's axes, its
    // normal the view's N (view coordinates are the model point's dot products).
    lua_createtable(L, 0, 8);
    SetVector(L, "begc", Vec3D{0, 0, 0});
    SetVector(L, "vecx", group_.axisX);
    SetVector(L, "vecy", group_.axisY);
    SetVector(L, "vecz", group_.axisN);
    LuaSetFieldNumber(L, "pa", group_.axisN.x, -3);
    LuaSetFieldNumber(L, "pb", group_.axisN.y, -3);
    LuaSetFieldNumber(L, "pc", group_.axisN.z, -3);
    LuaSetFieldNumber(L, "pd", 0, -3);
    return 1;
  }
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
