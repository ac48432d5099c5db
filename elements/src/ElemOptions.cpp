// Element options and corner types of the catalogue (Elements/ElemOptions.hpp).
//
// A script call makes the layer current just before the call and clears it after,
// whatever the call answers. Options a call resets for re-application are set
// again after it, also when the script cancels or fails, so that a call never
// leaves another option of the element half applied.
#include "Elements/ElemOptions.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <set>
#include <stdexcept>

#include "Core/FrameSettings.hpp"
#include "Core/Program.hpp"
#include "ElemTypes/CornerLookup.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/ElemCorners.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "SpXml/XMLException.hpp"

extern "C" {
#include "lua.h"
}

// The ids of the options in one call chain: a re-applied option already in it is
// not visited again, so options naming each other end.
struct COptionBase::CallChain {
  // The running option is last: CallLua pushes its id before it looks for options to re-apply.
  // With A naming B and B naming A, the chain is A, B when B looks, so A is skipped there.
  std::vector<std::string> ids;
  bool Has(const std::string& id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
};

namespace {

constexpr std::size_t kLuaErrorSize = 1024;

// A missing attribute arrives as null and counts as different from every value, so callers need no
// check of their own.
bool IsExactly(const char* text, const char* value) { return text != nullptr && std::strcmp(text, value) == 0; }

// All texts and clear sections of a node, in order (XML entities decoded by the parser).
std::string NodeText(const XMLItem& node) {
  std::string text;
  if (node.IsEmpty()) return text;
  for (Int32 i = 0; i < node.GetTextCount(); ++i)
    if (const char* part = node.GetText(i)) text += part;
  // Clear sections are read only when the texts gave nothing; a node holding both answers with its
  // texts alone.
  if (text.empty())
    for (Int32 i = 0; i < node.GetClearCount(); ++i)
      if (const char* part = node.GetClearValue(i)) text += part;
  return text;
}

// The first child named tag whose "id" equals id (compared, never a path query).
XMLItem ChildById(const XMLItem& container, const char* tag, const char* id) {
  // A null id matches nothing. Callers get an empty item and test it with IsEmpty.
  if (container.IsEmpty() || id == nullptr) return XMLItem();
  for (Int32 i = 0; i < container.GetChildCount(); ++i) {
    XMLItem child = container.GetChild(i);
    if (!IsExactly(child.GetName(), tag)) continue;
    if (IsExactly(child.GetAttr("id"), id)) return child;
  }
  return XMLItem();
}

// Asks for a global of this name that is a function. lua_getfield pushes one value even for an
// unknown name (nil), so the single pop keeps the stack level in both cases.
bool ScriptDefines(CFrameElemParentLua& host, const char* function) {
  lua_State* L = host.State();
  if (L == nullptr) return false;
  lua_getfield(L, LUA_GLOBALSINDEX, function);
  const bool defined = lua_isfunction(L, -1);
  lua_pop(L, 1);
  return defined;
}

void SetGlobalNil(CFrameElemParentLua& host, const char* name) {
  lua_State* L = host.State();
  if (L == nullptr) return;
  lua_pushnil(L);
  // lua_setfield pops the nil pushed above, so the stack needs no further care.
  lua_setfield(L, LUA_GLOBALSINDEX, name);
}

// Clears the host's current layer when the call leaves, however it leaves.
struct CCurrentLayer {
  CFrameElemParentLua& host;
  CCurrentLayer(CFrameElemParentLua& h, CFrameElem* layer) : host(h) { host.SetElem(layer); }
  ~CCurrentLayer() {
    // This destructor also runs while an exception unwinds; a second one leaving it would end the
    // program, so it is swallowed here.
    try {
      host.SetElem(nullptr);
    } catch (...) {
    }
  }
};

}  // namespace

COptionBase::COptionBase() = default;

// Forgets the node and script of an earlier use. A custom corner gets no path base, which makes
// Parse refuse it: such a corner can only be loaded from a node the caller already holds.
void COptionBase::InitForType(OptionType type) {
  node_ = XMLItem();
  lua_.reset();
  type_ = type;
  pathBase_ = type == OptionType::Corner ? kCornerPathBase : type == OptionType::Element ? kOptionPathBase : nullptr;
}

void COptionBase::LoadScript(const CFrameCmdContext& ctx, const XMLItem& node) { Load(ctx.Services(), &ctx, node); }

void COptionBase::LoadScript(const CFrameServices& services, const XMLItem& node) { Load(services, nullptr, node); }

// Shared by the LoadScript and Parse overloads; ctx is null when the caller has only the services,
// and then the script host is built from those.
void COptionBase::Load(const CFrameServices& services, const CFrameCmdContext* ctx, const XMLItem& node) {
  node_ = node;
  if (type_ == OptionType::CustomCorner) {
    // XML only: a custom corner comes from the user's or the project's data, and
    // no script comes from there. One that holds one is told once per id.
    if (!node.GetChildByName("script").IsEmpty()) {
      // The ids told, in the program's registry.
      struct SToldCorners {
        std::set<std::string> ids;
      };
      std::set<std::string>& told = Program().Get<SToldCorners>().ids;
      const char* id = node.GetAttr("id");
      // insert reports true only the first time an id is seen. Corners without an id are all
      // entered as the empty text and so share one message.
      if (told.insert(id != nullptr ? id : "").second)
        services.LogF(nullptr, "Corner %s: its script is ignored, custom corners run none", id != nullptr ? id : "");
    }
    return;
  }
  // Dropped before the new script runs: if RunFromXml throws, the option is left without a host
  // instead of keeping the script of its previous node.
  lua_.reset();
  XMLItem script = node.GetChildByPathX("script");
  auto host = ctx != nullptr ? std::make_shared<CFrameElemParentLua>(*ctx, nullptr, ScriptLibraries::Standard)
                             : std::make_shared<CFrameElemParentLua>(services, nullptr, ScriptLibraries::Standard);
  host->RunFromXml(script);
  lua_ = std::move(host);
}

bool COptionBase::ParseFromElemXmlX(const CFrameCmdContext& ctx, const char* id) {
  return Parse(ctx.Services(), &ctx, id);
}

bool COptionBase::ParseFromElemXmlX(const CFrameServices& services, const char* id) {
  return Parse(services, nullptr, id);
}

bool COptionBase::Parse(const CFrameServices& services, const CFrameCmdContext* ctx, const char* id) {
  // Only element options and script corners have a place in the catalogue to be looked up in.
  if (pathBase_ == nullptr) throw std::runtime_error("COptionBase::ParseFromElemXmlX for custom corner");
  // The path base is "<container path>/<tag>".
  const std::string base(pathBase_);
  // Split at the last slash: a base "x/y/z" gives the container path "x/y" and the tag "z".
  const std::size_t slash = base.rfind('/');
  const std::string containerPath = base.substr(0, slash);
  const std::string tag = base.substr(slash + 1);
  XMLItem node = ChildById(ElemTypes().Root().GetChildByPath(containerPath.c_str()), tag.c_str(), id);
  // An unknown id returns before Load, so the node and script held until now stay as they are.
  if (node.IsEmpty()) return false;
  Load(services, ctx, node);
  return true;
}

// Throws for an option that was never loaded and for a custom corner, which has no host. Methods
// open to custom corners must branch on the type before calling this.
CFrameElemParentLua& COptionBase::GetLua() {
  if (!lua_) throw std::runtime_error("COptionBase::GetLua()");
  return *lua_;
}

int COptionBase::OrderNum() const { return node_.IsEmpty() ? kDefaultOptionOrder : node_.GetAttrInt("ordernum", kDefaultOptionOrder); }

// The name is found in steps: the name attribute, then the id when that is missing or empty, then
// the script's GetName, which is handed the name found so far. A failing or null answer keeps the
// XML name.
std::string COptionBase::GetName(const char* settings) {
  const char* name = node_.GetAttr("name");
  std::string result = name != nullptr && name[0] != '\0' ? name : (node_.GetAttr("id") ? node_.GetAttr("id") : "");
  if (!lua_ || !ScriptDefines(*lua_, "GetName")) return result;
  lua_State* L = lua_->State();
  const int top = lua_gettop(L);
  char error[kLuaErrorSize];
  const char* answer = nullptr;
  if (lua_->CallFunction(false, nullptr, error, sizeof error, "GetName", "ss>s", settings != nullptr ? settings : "",
                         result.c_str(), &answer) &&
      answer != nullptr)
    result = answer;
  // The answer was copied into result first: Lua may collect a string once nothing on its stack
  // refers to it.
  lua_settop(L, top);
  return result;
}

// A failing script is answered with false, value 0 and its message in error, not with an
// exception. GetLua stands outside the try, so an option without a script still throws.
bool COptionBase::Has(CFrameElem& layer, int& value, std::string* error) {
  value = -1;
  CFrameElemParentLua& host = GetLua();
  char text[kLuaErrorSize];
  Int32 answer = 0;
  bool ok = false;
  try {
    CCurrentLayer current(host, &layer);
    ok = host.CallFunction(true, nullptr, text, sizeof text, "Has", "s>i", "", &answer);
  } catch (const std::exception& e) {
    std::snprintf(text, sizeof text, "%s", e.what());
  }
  if (!ok) {
    value = 0;
    if (error != nullptr) *error = text;
    return false;
  }
  value = answer;
  return true;
}

bool COptionBase::IsButton() const { return IsExactly(node_.GetAttr("type"), "button"); }

bool COptionBase::HasSettings() { return lua_ && ScriptDefines(*lua_, "Settings"); }

// Hands the script the node's text and writes its answer back into the same node. Returns whether
// there was an answer; a null one leaves the node untouched.
bool COptionBase::RunSettings(XMLItem& settingsNode) {
  CFrameElemParentLua& host = GetLua();
  lua_State* L = host.State();
  const int top = lua_gettop(L);
  char error[kLuaErrorSize];
  const char* answer = nullptr;
  const std::string text = NodeText(settingsNode);
  if (!host.CallFunction(false, nullptr, error, sizeof error, "Settings", "s>S", text.c_str(), &answer)) {
    // The stack is restored before the throw, so the host can be used again after a failed call.
    lua_settop(L, top);
    XMLException::Throw(node_, "Lua: %s", error);
  }
  const bool changed = answer != nullptr;
  if (changed) {
    const std::string copy(answer);
    // An existing first text is replaced; a node without any gets a new one.
    if (settingsNode.GetTextCount() > 0)
      settingsNode.SetText(copy.c_str(), 0);
    else
      settingsNode.AddText(copy.c_str());
  }
  lua_settop(L, top);
  return changed;
}

std::string COptionBase::GetSettingsText(CFrameElem* layer, int corner) {
  // Without a layer the settings are the default ones, the text of the catalogue node itself.
  if (layer == nullptr) return NodeText(node_);
  const CFrameElemOptionXml& xml = layer->Data().xml;
  if (type_ != OptionType::Element) {
    XMLItem corners = xml.Corners();
    XMLItem node;
    // A false answer means the corner's node was found; the flag reports a missing node, as it
    // does in FindOrAddXmlChild. A missing one gives empty settings.
    if (!GetElemCornerNode(corners, corner, &node, false)) return NodeText(node);
    return std::string();
  }
  // An option may use the settings stored under another option's id by naming it in idsettings;
  // otherwise its own id is required.
  const char* id = node_.GetAttr("idsettings");
  if (id == nullptr) id = node_.GetAttrStrX("id");
  return NodeText(ChildById(xml.Options(), "option", id));
}

// Set has to exist: with mustExist the call is made without looking for the function first.
OptionCallResult COptionBase::Set(CFrameElem& layer) {
  return CallLua(&layer, 0, "Set", true, nullptr, nullptr, nullptr);
}

// Reset is optional. A script that does not define it is answered with Done and nothing is
// touched.
OptionCallResult COptionBase::Reset(CFrameElem& layer) {
  return CallLua(&layer, 0, "Reset", false, nullptr, nullptr, nullptr);
}

// Runs one script function in three steps: reset the options this one re-applies, make the call,
// set those options again. The nested resets and sets come back through this method with the same
// chain. Only after the third step are a host failure or a script error thrown.
OptionCallResult COptionBase::CallLua(CFrameElem* layer, int corner, const char* function, bool mustExist,
                                      const char* signature, const std::vector<std::string>* args, CallChain* chain) {
  CFrameElemParentLua& host = GetLua();
  // Returns before the re-applied options are looked at, so a function that is not there does not
  // reset them for nothing.
  if (!mustExist && !ScriptDefines(host, function)) return OptionCallResult::Done;

  CallChain own;
  // The outermost call starts the chain; nested calls get it passed in.
  if (chain == nullptr) chain = &own;
  const char* selfId = node_.GetAttr("id");
  chain->ids.push_back(selfId != nullptr ? selfId : "");

  // Options this one re-applies: reset now (when the layer has them), set again after.
  std::vector<COptionBase> kept;
  // The re-applied options are looked up in the layer's stored data, so a call without a layer has
  // none.
  if (layer != nullptr) {
    for (Int32 i = 0; i < node_.GetChildCount(); ++i) {
      XMLItem reapply = node_.GetChild(i);
      const char* id = IsExactly(reapply.GetName(), "reapply") ? reapply.GetAttr("id") : nullptr;
      if (id == nullptr || chain->Has(id)) continue;
      XMLItem stored;
      if (type_ == OptionType::Element) {
        stored = ChildById(layer->Data().xml.Options(), "option", id);
      } else {
        XMLItem corners = layer->Data().xml.Corners();
        GetElemCornerNode(corners, corner, &stored, false);
      }
      // Only options switched on in the layer take part; resetting and setting any other would
      // switch it on.
      if (stored.IsEmpty() || !IsExactly(stored.GetAttr("state"), "1")) continue;
      COptionBase other;
      other.InitForType(type_);
      if (!other.ParseFromElemXmlX(layer->Ctx(), id)) continue;
      int has = 0;
      // The script of the other option has the last word: when its Has fails or answers 0, there
      // is nothing to reset and so nothing to set again.
      if (!other.Has(*layer, has) || has == 0) continue;
      other.CallLua(layer, corner, "Reset", mustExist, signature, args, chain);
      // Kept only once its Reset has returned.
      kept.push_back(other);
    }
  }

  char error[kLuaErrorSize];
  bool ok = false;
  bool cancelled = false;
  std::exception_ptr fault;
  {
    host.TakeHostFault();  // none of an earlier call's
    // Lives until the end of this block, so the current layer is cleared before the kept options
    // make their own calls and before anything is thrown.
    CCurrentLayer current(host, layer);
    lua_State* L = host.State();
    const int top = lua_gettop(L);
    // Corner calls pass a signature and their texts, with the corner number added last. Calls
    // without one get the settings text alone, and only they can be cancelled.
    if (signature != nullptr) {
      const std::vector<std::string> none;
      const std::vector<std::string>& a = args != nullptr ? *args : none;
      // A text missing from args is passed as an empty one.
      auto at = [&](std::size_t k) { return k < a.size() ? a[k].c_str() : ""; };
      if (std::strcmp(signature, "ssi") == 0)
        ok = host.CallFunction(true, nullptr, error, sizeof error, function, "ssi", at(0), at(1), Int32(corner));
      else if (std::strcmp(signature, "sssi") == 0)
        ok = host.CallFunction(true, nullptr, error, sizeof error, function, "sssi", at(0), at(1), at(2),
                               Int32(corner));
      else
        throw std::logic_error("COptionBase::CallLua: unknown signature");
    } else {
      // Cleared first, or a cancel flag left by an earlier call in the same Lua state would be
      // read below as this call's answer.
      SetGlobalNil(host, "gbCancel");
      const std::string settings = GetSettingsText(layer, 0);
      ok = host.CallFunction(true, nullptr, error, sizeof error, function, "s", settings.c_str());
      cancelled = host.GetGlobalBool("gbCancel");
    }
    lua_settop(L, top);
    // Taken now and held until the kept options are set again, because the next CallLua on this
    // host discards what it finds.
    fault = host.TakeHostFault();
  }

  // The reset options are set again whatever the call answered.
  for (COptionBase& other : kept) {
    // One option failing here is logged, so that the remaining ones are still set again.
    try {
      other.CallLua(layer, corner, "Set", mustExist, signature, args, chain);
    } catch (const std::exception& e) {
      host.Services().LogException(e, "ApplyOptions/Set: Skipping element option when creating planks");
    }
  }
  // Popped before the throws below, so that a chain owned by an outer call no longer lists this
  // option when the error reaches it.
  chain->ids.pop_back();
  // A host failure the script met fails the caller's command, not only the script.
  if (fault) std::rethrow_exception(fault);
  if (!ok) XMLException::Throw(node_, "Lua: %s", error);
  return cancelled ? OptionCallResult::Cancelled : OptionCallResult::Done;
}

// Gives the element's corner this type. The choice goes into assign and onto the master layer
// first, for both kinds of corner; then a custom corner is built from XML, while any other runs
// its script's Set and has its connections collected.
void COptionBase::SetCorner(CFrameCornerAssign& assign, CFrameElemParent& element, int corner) {
  CFrameElem& master = element.GetMasterElemX();
  const char* id = node_.GetAttrStrX("id");
  assign.Add(master.GetGuid(), id, Int32(type_), corner);
  SetLayerCornerType(master, corner, id, int(type_));
  if (type_ == OptionType::CustomCorner) {
    SetCustomCorner(assign, element, corner);
    return;
  }
  const std::string settings = GetSettingsText(&master, corner);
  if (!IsNullGuid(assign.pickedOther)) master.Ctx().Log(nullptr, "Legacy corners: Picking other part not supported.");
  CFrameElemParentLua& host = GetLua();
  lua_State* L = host.State();
  // The two flags reach the script as globals, so they have to be in place before CallLua runs
  // Set.
  lua_pushboolean(L, assign.findOther ? 1 : 0);
  lua_setfield(L, LUA_GLOBALSINDEX, "gbCornerFindOther");
  lua_pushboolean(L, assign.adjustOther ? 1 : 0);
  lua_setfield(L, LUA_GLOBALSINDEX, "gbCornerAdjustOther");
  // In the order of the signature "ssi": settings, layer reference, then the corner number that
  // CallLua adds.
  const std::vector<std::string> args{settings, MakeLayerRef(master)};
  // The script works on this element (elem_openparent gives it), never on a copy
  // of its own that the caller's save would overwrite.
  struct CLend {
    // Gives the host back the parent it had before, on return and on a throw alike, so it does not
    // keep pointing at this element.
    CFrameElemParentLua& host;
    CFrameElemParent* before;
    ~CLend() { host.SetGivenParent(before); }
  } lend{host, host.GivenParent()};
  host.SetGivenParent(&element);
  try {
    CallLua(&master, corner, "Set", true, "ssi", &args, nullptr);
  } catch (...) {
    SetGlobalNil(host, "gtblConn");  // a failed Set leaves no connections behind
    throw;
  }
  // Reached only when Set succeeded; a throw above leaves assign.conns as it was.
  ReadLuaCornerConnections(host, assign.conns);
}

// Lets the corner act on planks that now exist. The settings come from the master, which stores
// the corner's choice, while the script works on the given layer.
void COptionBase::CallOnPlanksCreated(CFrameElem& master, CFrameElem& layer, int corner) {
  // Handled before GetLua, which would throw for a custom corner. Its definition is looked up
  // again by id, and an unknown id is an error.
  if (type_ == OptionType::CustomCorner) {
    const char* id = node_.GetAttrStrX("id");
    XMLItem custom = CornerTypes().FindCorner(id);
    if (custom.IsEmpty()) throw std::runtime_error(std::string("Cannot find corner ") + id);
    CreateCustomCornerPlanks(custom, master, layer, corner);
    return;
  }
  CFrameElemParentLua& host = GetLua();
  // The hook is optional; a corner script without it has nothing to do here.
  if (!ScriptDefines(host, "OnPlanksCreated")) return;
  const std::string settings = GetSettingsText(&master, corner);
  const std::vector<std::string> args{settings, MakeLayerRef(layer), layer.Data().settings.layerType};
  char error[kLuaErrorSize];
  bool ok = false;
  {
    // The block ends before the error is thrown, so the layer is no longer current by then.
    CCurrentLayer current(host, &layer);
    lua_State* L = host.State();
    const int top = lua_gettop(L);
    ok = host.CallFunction(true, nullptr, error, sizeof error, "OnPlanksCreated", "sssi", args[0].c_str(),
                           args[1].c_str(), args[2].c_str(), Int32(corner));
    lua_settop(L, top);
  }
  if (!ok) XMLException::Throw(node_, "Lua: %s", error);
}

// --- the layer's stored choices ---------------------------------------------------------------

bool FindOrAddXmlChild(XMLItem& container, const char* containerName, const char* tag, const char* id, XMLItem* out,
                       bool create) {
  // Returns whether the child was missing before the call, which stays true when it is then
  // created. With create set, a first call for an id answers true and a second one false, and both
  // fill out with the node.
  XMLItem found;
  if (!container.IsEmpty()) {
    // Without an id the first child of that tag is taken.
    if (id != nullptr) {
      found = ChildById(container, tag, id);
    } else {
      found = container.GetChildByName(tag);
    }
  }
  const bool missing = found.IsEmpty();
  if (missing && create) {
    // An empty container is replaced in the caller's own variable by a new root, so the caller has
    // to keep that variable for the new child to count.
    if (container.IsEmpty()) container = XMLItem::CreateRoot(containerName);
    found = container.AddChild(tag);
    if (id != nullptr) found.SetAttr(id, nullptr, "id");
  }
  // Also set when nothing was found or created; it is then an empty item.
  if (out != nullptr) *out = found;
  return missing;
}

bool GetElemOptionNode(XMLItem& options, const char* id, XMLItem* out, bool create) {
  return FindOrAddXmlChild(options, "elemoptions", "option", id, out, create);
}

// Three answers: -1 when the option is not stored or has no state, 1 for the state "1", and 0 for
// any other text.
int GetOptionState(const XMLItem& options, const char* id) {
  XMLItem option = ChildById(options, "option", id);
  if (option.IsEmpty()) return -1;
  const char* state = option.GetAttr("state");
  if (state == nullptr) return -1;
  return std::strcmp(state, "1") == 0 ? 1 : 0;
}

// --- options applied while planks are made ----------------------------------------------------

void ApplyOptions(const XMLItem& options, CFrameElem& layer, int phase) {
  // Works in two passes, because the order of running is known only when all matching options have
  // been read from the catalogue. An option that fails in either pass is logged and the others go
  // on.
  if (options.IsEmpty()) return;
  std::vector<COptionBase> chosen;
  for (Int32 i = 0; i < options.GetChildCount(); ++i) {
    XMLItem child = options.GetChild(i);
    const char* id = child.GetAttr("id");
    if (id == nullptr || !IsExactly(child.GetAttr("state"), "1")) continue;
    try {
      COptionBase option;
      if (!option.ParseFromElemXmlX(layer.Ctx(), id)) continue;
      const XMLItem& node = option.Node();
      // Phase 0 takes the options marked prespacing, phase 2 those marked reapplyupdate, and any
      // other phase those not marked prespacing. An option with both marks runs in phases 0 and 2
      // but not in phase 1.
      bool take = false;
      if (phase == 2)
        take = IsExactly(node.GetAttr("reapplyupdate"), "1");
      else if (phase == 0)
        take = IsExactly(node.GetAttr("applystate"), "prespacing");
      else
        take = !IsExactly(node.GetAttr("applystate"), "prespacing");
      if (take) chosen.push_back(option);
    } catch (const std::exception& e) {
      layer.Ctx().LogException(e, "ApplyOptions/Parse: Skipping element option when creating planks");
    }
  }
  // Stable, so equal numbers keep the order they are stored in: 5, 1, 5 runs as the 1, then the
  // first 5, then the second.
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const COptionBase& a, const COptionBase& b) { return a.OrderNum() < b.OrderNum(); });
  for (COptionBase& option : chosen) {
    try {
      // On an update the option's earlier effect may still be in the layer, so it is undone before
      // Set applies it afresh.
      if (phase == 2) option.Reset(layer);
      option.Set(layer);
    } catch (const kl::CAcadException&) {
      throw;  // a host failure is the command's, not a script error to skip
    } catch (const std::bad_alloc&) {
      // This handler has to stand before the general one, which would otherwise log running out of
      // memory as a failed option and carry on.
      throw;
    } catch (const std::exception& e) {
      layer.Ctx().LogException(e, "ApplyOptions/Set: Skipping element option when creating planks");
    }
  }
}

void ApplyLayerOptions(CFrameElem& layer, int phase) {
  const XMLItem options = layer.Data().xml.Options();
  ApplyOptions(options, layer, phase);
}
