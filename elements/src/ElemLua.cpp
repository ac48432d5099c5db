// The element script hosts (see Elements/ElemLua.hpp): construction, the current
// layer and its globals, the stamp element, object access and the dispatch of the
// element requests.
#include "Elements/ElemLua.hpp"

#include <cstring>

#include "GSRoot/Guid.hpp"

struct CFrameElemLua::EdgeState {};

const std::vector<CFrameElemRequest>& ElemRequests() {
  static const std::vector<CFrameElemRequest> table = {
#define SP_ELEM_REQUEST(selector, scope, function) {selector, scope, &function},
#include "Elements/ElemRequests.def"
#undef SP_ELEM_REQUEST
  };
  return table;
}

CFrameElemLua::CFrameElemLua(CFrameElem* layer, ScriptLibraries libraries)
    : CFrameLuaHandler(false, true, libraries), edges_(std::make_unique<EdgeState>()) {
  SetElem(layer);
}

CFrameElemLua::~CFrameElemLua() = default;

void CFrameElemLua::SetElem(CFrameElem* layer) { layer_ = layer; }

void CFrameElemLua::PublishPlanksAndEdges(lua_State*) {}

void CFrameElemLua::SetStampGuid(HostElementRecord* element, HostElementMask* mask, kl::CParamHandler* params) {
  stampElem_ = element;
  stampMask_ = mask;
  stampParams_ = params;
}

void CFrameElemLua::RunFromXml(const XMLItem& node) { scriptNode_ = node; }

int CFrameElemLua::ScriptPlankIndex(const CFrameElemPlanks::CPlank* plank) const {
  for (std::size_t i = 0; i < scriptPlanks_.size(); ++i)
    if (scriptPlanks_[i] == plank) return int(i) + 1;
  return 0;
}

std::size_t CFrameElemLua::EdgeCount() const { return 0; }

int CFrameElemLua::RunElemRequests(lua_State* L, const char* selector, int argc, ElemRequestScope scope) {
  for (const CFrameElemRequest& entry : ElemRequests())
    if (entry.scope == scope && std::strcmp(entry.selector, selector) == 0)
      return RunGuarded(L, [&]() { return entry.run(*this, L, argc - 1); });
  return -1;
}

int CFrameElemLua::OnRequest(lua_State* L, const char* selector, int argc) {
  int n = RunElemRequests(L, selector, argc, ElemRequestScope::Any);
  if (n >= 0) return n;
  if (layer_ != nullptr && (n = RunElemRequests(L, selector, argc, ElemRequestScope::Layer)) >= 0) return n;
  return CFrameLuaHandler::OnRequest(L, selector, argc);
}

int CFrameElemLua::ObjectOpen(lua_State* L) { return CFrameLuaHandler::ObjectOpen(L); }
int CFrameElemLua::ObjectGet(lua_State* L) { return CFrameLuaHandler::ObjectGet(L); }
int CFrameElemLua::ObjectClose(lua_State* L) { return CFrameLuaHandler::ObjectClose(L); }
kl::CParamHandler* CFrameElemLua::GetObjParams() { return CFrameLuaHandler::GetObjParams(); }
HostElementRecord* CFrameElemLua::GetObjElem() { return CFrameLuaHandler::GetObjElem(); }
HostElementMask* CFrameElemLua::GetObjMask() { return CFrameLuaHandler::GetObjMask(); }
IFramePlankHandler* CFrameElemLua::FindPlank(const char* ref) { return CFrameLuaHandler::FindPlank(ref); }
void CFrameElemLua::PlacePlankFromElemData(IFramePlankHandler&) {}
void CFrameElemLua::OnPlankChanged(IFramePlankHandler&) {}
void CFrameElemLua::OnPlankCreated(IFramePlankHandler&) {}
bool CFrameElemLua::HasEdgeX(lua_State*, double, double, double) { return false; }
void CFrameElemLua::PushPlankElemData(lua_State*, CFrameElemPlanks::CPlank&) {}
CFrameElemPlanks::CPlank* CFrameElemLua::FindRecord(IFramePlankHandler&) const { return nullptr; }

// --- the parent host ---------------------------------------------------------------------

CFrameElemParentLua::CFrameElemParentLua(CFrameElemParent* parent, ScriptLibraries libraries)
    : CFrameElemLua(parent != nullptr ? parent->GetMasterElem() : nullptr, libraries), given_(parent) {}

CFrameElemParentLua::~CFrameElemParentLua() { own_.Close(); }

int CFrameElemParentLua::OnRequest(lua_State* L, const char* selector, int argc) {
  const int n = RunElemRequests(L, selector, argc, ElemRequestScope::Parent);
  if (n >= 0) return n;
  return CFrameElemLua::OnRequest(L, selector, argc);
}

std::string MakeLayerRef(CFrameElem& layer) { return GS::Guid(layer.GetGuid()).ToString(); }

int ElemReqOpenParent(CFrameElemLua&, lua_State*, int) { return 0; }
int ElemReqCloseParent(CFrameElemLua&, lua_State*, int) { return 0; }
