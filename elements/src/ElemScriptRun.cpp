// The request "elem_runscript" of every script host: a shared script of the catalogue
// run in the host of the whole element of a layer object.
#include "Elements/ElemScriptRun.hpp"

#include <string>

#include "Core/FrameSettings.hpp"
#include "Core/KindRegistry.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Plank/Relations.hpp"
#include "Script/LuaHandler.hpp"

namespace {

constexpr const char* kSharedScripts = "elem/settings/scripts";

// The "script" child of the shared scripts with that id, compared as it is.
XMLItem SharedScript(const std::string& id) {
  const XMLItem scripts = ElemTypes().Root().GetChildByPath(kSharedScripts);
  for (Int32 i = 0; i < scripts.GetChildCount(); ++i) {
    const XMLItem child = scripts.GetChild(i);
    const char* own = child.GetAttr("id");
    if (own != nullptr && id == own) return child;
  }
  return XMLItem();
}

// Flag bits of an owner relation that does not count (attached from outside, listed
// under the master layer).
constexpr UInt8 kOwnerNotCounting = 0x3;

// The element layer the object is, or the one a plank or board belongs to (its
// counting owner relation): false for anything else.
bool ElementLayerOf(const CFrameKindRegistry& kinds, const API_Guid& guid, API_Guid& layer) {
  HostElementRecord element{};
  if (kl::GetElemByGuid(0, guid, element) != NoError || element.header.typeID != HostElemType::Object) return false;
  if (kinds.IsLibPartOf(element.object.libInd, FramePart::Element)) {
    layer = guid;
    return true;
  }
  CFrameElemRelations relations;
  if (!relations.OpenElem(element, false)) return false;
  for (const auto& [key, r] : relations.relations.Relations()) {
    if (r.type != kRelMemberOf || (r.flag2 & kOwnerNotCounting) != 0) continue;
    HostElementRecord owner{};
    if (kl::GetElemByGuid(0, r.guid, owner) != NoError || owner.header.typeID != HostElemType::Object) return false;
    if (!kinds.IsLibPartOf(owner.object.libInd, FramePart::Element)) return false;
    layer = r.guid;
    return true;
  }
  return false;
}

}  // namespace

bool RunElemSharedScript(const CFrameCmdContext& ctx, const API_Guid& object, const std::string& script,
                         const std::string& global, CFrameElemScriptOutcome& out) {
  const XMLItem node = SharedScript(script);
  if (node.IsEmpty()) kl::ThrowAcadException(kFrameError, "The element script %s is missing", script.c_str());
  API_Guid own{};
  if (!ElementLayerOf(ctx.Services().Kinds(), object, own)) return false;
  CFrameElemParentList elements;
  if (!elements.AddElem(ctx, own, true, 1, true) || elements.elems.empty()) return false;
  CFrameElemParent& element = *elements.elems.front();
  CFrameElem* master = element.GetMasterElem();
  if (master == nullptr) return false;
  CFrameElemParentLua host(ctx, &element);
  host.RunFromXml(node);
  lua_getglobal(host.State(), global.c_str());
  std::size_t size = 0;
  const char* value = lua_tolstring(host.State(), -1, &size);
  out.value = value != nullptr ? std::string(value, size) : std::string();
  lua_pop(host.State(), 1);
  out.element = GS::Guid(master->GetGuid()).ToString();
  out.id = element.GetId();
  return true;
}

void InstallElemScriptRun() { LuaHooks().elemScript = &RunElemSharedScript; }
