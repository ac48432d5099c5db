// The element script hosts (see Elements/ElemLua.hpp): construction, the current
// layer and its globals, the stamp element, object access, plank lookup and the
// dispatch of the element requests.
#include "Elements/ElemLua.hpp"

#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include "Core/FrameSettings.hpp"
#include "ElemLuaInternal.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankRefs.hpp"

// Connects the element scripts to one current layer, an optional stamp element and the planks that
// requests name. SetElem makes a layer current: it drops what belonged to the previous one, opens
// the planks if needed and publishes the globals. ObjectOpen copies the layer or the stamp into
// the base handler's object, and ObjectClose copies it back; openState_ remembers which of them is
// open, so the getters and the close agree. FindPlank leaves its hit in found_, which ObjectGet
// reads later. Requests are tried scope by scope, and what no table entry answers goes on to the
// base handler.
const std::vector<CFrameElemRequest>& ElemRequests() {
  // Built on the first call and shared from then on. The macro turns each line of the .def file
  // into one table row, so a new request is added there.
  static const std::vector<CFrameElemRequest> table = {
#define SP_ELEM_REQUEST(selector, scope, function) {selector, scope, &function},
#include "Elements/ElemRequests.def"
#undef SP_ELEM_REQUEST
  };
  return table;
}

std::string MakeLayerRef(CFrameElem& layer) { return GS::Guid(layer.GetGuid()).ToString(); }

namespace elemlua {

void SetGlobalString(lua_State* L, const char* name, const char* value) {
  if (value != nullptr)
    lua_pushstring(L, value);
  else
    lua_pushnil(L);
  lua_setglobal(L, name);
}

// The text is parsed and compared as a GUID, not character by character; text that does not parse
// matches nothing.
bool SameGuidText(const char* text, const API_Guid& guid) {
  if (text == nullptr || IsNullGuid(guid)) return false;
  GS::Guid parsed;
  if (!parsed.FromString(text)) return false;
  const API_Guid given = parsed;
  return given == guid;
}

}  // namespace elemlua

// --- construction and the current layer ----------------------------------------------------

CFrameElemLua::CFrameElemLua(const CFrameCmdContext& ctx, CFrameElem* layer, ScriptLibraries libraries)
    : CFrameLuaHandler(ctx, false, true, libraries), edges_(std::make_unique<EdgeState>()) {
  RegisterFunction(elemlua::LuaHasEdgeX, "sp_hasedgex");
  // Comes last: SetElem clears the edges through edges_, which the initialiser list must have made
  // by then.
  SetElem(layer);
}

CFrameElemLua::CFrameElemLua(const CFrameServices& services, CFrameElem* layer, ScriptLibraries libraries)
    : CFrameLuaHandler(services, false, true, libraries), edges_(std::make_unique<EdgeState>()) {
  RegisterFunction(elemlua::LuaHasEdgeX, "sp_hasedgex");
  SetElem(layer);
}

// Defined here because the unique_ptr needs the complete EdgeState to delete it, and that comes
// from ElemLuaInternal.hpp.
CFrameElemLua::~CFrameElemLua() = default;

void CFrameElemLua::SetElem(CFrameElem* layer) {
  lua_State* L = State();
  ClearEdges();
  scriptPlanks_.clear();
  found_ = nullptr;
  // An open copy of the old layer is forgotten without being written back; otherwise the next
  // ObjectClose would write it over the new layer. An open stamp stays open.
  if (openState_ == OpenState::Layer) openState_ = OpenState::None;
  layer_ = layer;
  if (L == nullptr) throw std::runtime_error("CFrameElemLua::SetElem: the script state could not be made");
  if (layer == nullptr) {
    elemlua::SetGlobalString(L, "gGuidElem", nullptr);
    elemlua::SetGlobalString(L, "gElemIdStamp", nullptr);
    return;
  }
  // PublishPlanksAndEdges raises an error when the planks are not open, so they are opened first.
  if (layer->Planks() == nullptr) layer->OpenPlanks(false, true);
  PublishPlanksAndEdges(L);
  elemlua::SetGlobalString(L, "gGuidElem", MakeLayerRef(*layer).c_str());
  // The stamp of the layer's own definition node, else of its element type node.
  const XMLItem& node = !layer->layerDef.node.IsEmpty() ? layer->layerDef.node : layer->typeNode;
  const char* stamp = node.IsEmpty() ? nullptr : node.GetAttr("idstamp");
  // "idstamp" wins over "id"; with neither, or with no node at all, the script sees "?" instead of
  // nil.
  if (stamp == nullptr && !node.IsEmpty()) stamp = node.GetAttr("id");
  std::string work;
  elemlua::SetGlobalString(L, "gElemIdStamp", stamp != nullptr ? ToScriptStr(stamp, work) : "?");
}

// Keeps the three pointers without copying what they point to, so element, mask and params must
// outlive their use here. A stamp still open is dropped first, so its copy cannot be written over
// the new element.
void CFrameElemLua::SetStampGuid(HostElementRecord* element, HostElementMask* mask, kl::CParamHandler* params) {
  if (openState_ == OpenState::Stamp) openState_ = OpenState::None;
  stampElem_ = element;
  stampMask_ = mask;
  stampParams_ = params;
  elemlua::SetGlobalString(State(), "gGuidElemStamp",
                           element != nullptr ? GS::Guid(element->header.guid).ToString().c_str() : nullptr);
}

// Script numbers start at 1: n = 1 gives scriptPlanks_[0], while 0 or a number past the end gives
// null.
IFramePlankHandler* CFrameElemLua::ScriptPlank(std::size_t n) const {
  if (n < 1 || n > scriptPlanks_.size()) return nullptr;
  return scriptPlanks_[n - 1];
}

// The reverse of ScriptPlank; 0 means the plank is not in the script's list.
int CFrameElemLua::ScriptPlankIndex(const IFramePlankHandler* plank) const {
  if (plank == nullptr) return 0;
  for (std::size_t i = 0; i < scriptPlanks_.size(); ++i)
    if (scriptPlanks_[i] == plank) return int(i) + 1;
  return 0;
}

CFrameElemPlanks::CPlank* CFrameElemLua::FindRecord(const IFramePlankHandler* plank) const {
  if (layer_ == nullptr || layer_->Planks() == nullptr || plank == nullptr) return nullptr;
  for (CFrameElemPlanks::CPlank& record : layer_->Planks()->Planks())
    if (record.handler == plank) return &record;
  return nullptr;
}

// The record is searched again on each call, because found_ holds only the handler; a plank whose
// record is gone gives null.
CFrameElemPlanks::CPlank* CFrameElemLua::FoundPlank() const { return FindRecord(found_); }

// --- object access -----------------------------------------------------------------------

int CFrameElemLua::ObjectOpen(lua_State* L) {
  CheckObjectOpenArgs(L);
  // Reset first, so an open that ends in the base handler does not leave the layer or the stamp
  // marked as open.
  openState_ = OpenState::None;
  if (!lua_isnil(L, 1)) {
    const char* text = luaL_checkstring(L, 1);
    // The qualified calls bypass this class's overrides and reach the object buffers that the
    // script will work on.
    HostElementRecord* open = kl::CAcadLuaHandler::GetObjElem();
    HostElementMask* mask = kl::CAcadLuaHandler::GetObjMask();
    // The layer is compared before the stamp, so it wins if both carry the same GUID.
    if (layer_ != nullptr && elemlua::SameGuidText(text, layer_->GetGuid())) {
      *open = layer_->Elem();
      *mask = layer_->Object().Mask();
      openState_ = OpenState::Layer;
      return 0;
    }
    if (stampElem_ != nullptr && elemlua::SameGuidText(text, stampElem_->header.guid)) {
      *open = *stampElem_;
      *mask = stampMask_ != nullptr ? *stampMask_ : HostElementMask{};
      openState_ = OpenState::Stamp;
      return 0;
    }
  }
  return CFrameLuaHandler::ObjectOpen(L);
}

int CFrameElemLua::ObjectClose(lua_State* L) {
  // The state is taken and reset before the base close runs, so from then on GetObjParams no
  // longer hands out the layer's or the stamp's parameters.
  const OpenState state = openState_;
  // The base close writes nothing of the layer's or the stamp's parameters: they are
  // the owners' handlers, saved with the layer (or by the stamp's owner).
  openState_ = OpenState::None;
  // Copies element and mask back into the layer in memory; nothing is saved here.
  if (state == OpenState::Layer && layer_ != nullptr) {
    layer_->Elem() = *kl::CAcadLuaHandler::GetObjElem();
    layer_->Object().Mask() = *kl::CAcadLuaHandler::GetObjMask();
  } else if (state == OpenState::Stamp && stampElem_ != nullptr) {
    *stampElem_ = *kl::CAcadLuaHandler::GetObjElem();
    if (stampMask_ != nullptr) *stampMask_ = *kl::CAcadLuaHandler::GetObjMask();
  }
  return CFrameLuaHandler::ObjectClose(L);
}

// Unlike ObjectClose, this copies nothing back, so element and mask changes in an object left open
// are lost. Parameter changes went straight to the owner's handler through GetObjParams and are
// not undone.
void CFrameElemLua::OnAfterCall() {
  // What a script leaves open is dropped with the base's open object.
  openState_ = OpenState::None;
  CFrameLuaHandler::OnAfterCall();
}

int CFrameElemLua::ObjectGet(lua_State* L) {
  // The type is tested before lua_tostring, which would turn a number on the stack into a string
  // in place.
  if (found_ != nullptr && layer_ != nullptr && lua_gettop(L) >= 1 && lua_type(L, 1) == LUA_TSTRING &&
      std::strcmp(lua_tostring(L, 1), "#sp_elemdata") == 0) {
    if (CFrameElemPlanks::CPlank* record = FindRecord(found_)) {
      PushPlankElemData(L, *record);
      return 1;
    }
  }
  return CFrameLuaHandler::ObjectGet(L);
}

// Gives the owner's own handler, not a copy, while the layer or the stamp is open. A stamp set
// without parameters falls through to the base.
kl::CParamHandler* CFrameElemLua::GetObjParams() {
  if (openState_ == OpenState::Layer && layer_ != nullptr) return &layer_->Params();
  if (openState_ == OpenState::Stamp && stampParams_ != nullptr) return stampParams_;
  return CFrameLuaHandler::GetObjParams();
}

HostElementRecord* CFrameElemLua::GetObjElem() {
  // With the layer or the stamp open, the data lies in the kl handler's buffer that ObjectOpen
  // filled, so the CFrameLuaHandler version is bypassed.
  if (openState_ != OpenState::None) return kl::CAcadLuaHandler::GetObjElem();
  return CFrameLuaHandler::GetObjElem();
}

HostElementMask* CFrameElemLua::GetObjMask() {
  if (openState_ != OpenState::None) return kl::CAcadLuaHandler::GetObjMask();
  return CFrameLuaHandler::GetObjMask();
}

// Tries the current layer first and then the base. found_ is cleared at the start and set only for
// a plank found here, so after a base lookup "#sp_elemdata" is left to the base handler.
IFramePlankHandler* CFrameElemLua::FindPlank(const char* ref) {
  found_ = nullptr;
  const char* text = ref != nullptr ? ref : "";
  if (layer_ != nullptr && layer_->Planks() != nullptr) {
    if (text[0] == '#') {
      // "#n": plank n of the script's list; anything else after "#" is no number.
      std::size_t n = 0;
      bool digits = text[1] != '\0';
      for (const char* p = text + 1; *p != '\0' && digits; ++p) {
        // The size test stops long numbers before n can overflow. With 5 planks, "#12" gives n =
        // 12 and ScriptPlank returns null; "#123" stops at the 3, because 12 is already above 5.
        if (*p < '0' || *p > '9' || n > scriptPlanks_.size())
          digits = false;
        else
          n = n * 10 + std::size_t(*p - '0');
      }
      if (digits) {
        if (IFramePlankHandler* plank = ScriptPlank(n)) {
          found_ = plank;
          return plank;
        }
      }
    } else if (IFramePlankHandler* plank = FindPlankByRef(text)) {
      // A reference may resolve to a plank that is not in this layer; such a plank is left to the
      // base lookup.
      if (FindRecord(plank) != nullptr) {
        found_ = plank;
        return plank;
      }
    }
  }
  return CFrameLuaHandler::FindPlank(ref);
}

// --- requests ----------------------------------------------------------------------------

int CFrameElemLua::RunElemRequests(lua_State* L, const char* selector, int argc, ElemRequestScope scope) {
  for (const CFrameElemRequest& entry : ElemRequests())
    if (entry.scope == scope && std::strcmp(entry.selector, selector) == 0)
      return RunGuarded(L, [&]() {
        try {
          // argc counts the selector, which the request functions do not: with one argument after
          // it, argc is 2 and the function gets 1, while that argument sits at stack index 2.
          return entry.run(*this, L, argc - 1);
        } catch (const kl::CAcadException&) {
          // Keeps the host exception itself in hostFault_ before it goes on into RunGuarded.
          // Exceptions of other types pass without being recorded.
          hostFault_ = std::current_exception();
          throw;
        } catch (const std::bad_alloc&) {
          hostFault_ = std::current_exception();
          throw;
        }
      });
  // No row matched. Callers take a negative result as "not handled" and try the next scope, so a
  // request function must return its result count, 0 or more.
  return -1;
}

int CFrameElemLua::OnRequest(lua_State* L, const char* selector, int argc) {
  int n = RunElemRequests(L, selector, argc, ElemRequestScope::Any);
  if (n >= 0) return n;
  // Without a current layer the layer requests are not tried, and their selectors go to the base
  // handler.
  if (layer_ != nullptr && (n = RunElemRequests(L, selector, argc, ElemRequestScope::Layer)) >= 0) return n;
  return CFrameLuaHandler::OnRequest(L, selector, argc);
}

// --- the parent host ---------------------------------------------------------------------

CFrameElemParentLua::CFrameElemParentLua(const CFrameCmdContext& ctx, CFrameElemParent* parent,
                                         ScriptLibraries libraries)
    : CFrameElemLua(ctx, parent != nullptr ? parent->GetMasterElem() : nullptr, libraries), given_(parent) {}

CFrameElemParentLua::CFrameElemParentLua(const CFrameServices& services, CFrameElemParent* parent,
                                         ScriptLibraries libraries)
    : CFrameElemLua(services, parent != nullptr ? parent->GetMasterElem() : nullptr, libraries), given_(parent) {}

// The state is tested because SetElem throws without one, and an exception leaving a destructor
// ends the program. Only own_ is closed; given_ is left alone.
CFrameElemParentLua::~CFrameElemParentLua() {
  // The own element goes first; the host's current layer may be one of its layers.
  if (State() != nullptr) SetElem(nullptr);
  own_.Close();
}

int CFrameElemParentLua::OnRequest(lua_State* L, const char* selector, int argc) {
  // Parent rows come first, so they take precedence over rows of the same selector in the other
  // scopes.
  const int n = RunElemRequests(L, selector, argc, ElemRequestScope::Parent);
  if (n >= 0) return n;
  return CFrameElemLua::OnRequest(L, selector, argc);
}
