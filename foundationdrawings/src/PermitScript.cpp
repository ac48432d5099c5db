// Element descriptions with scripts (PermitScript.hpp).
#include "FoundationDrawings/PermitScript.hpp"

#include <cstring>
#include <string>

#include "GSRoot/Guid.hpp"
#include "KlHost/AcadException.hpp"
#include "KlLua/XmlToElem.hpp"
#include "SpText/Tokens.hpp"

namespace {

constexpr const char* kChunkName = "PERMIT_XmlToElem";
constexpr const char* kCallback = "OnCreateMarker";
constexpr std::size_t kErrorSize = 1024;
constexpr std::size_t kScriptQuote = 100;  // bytes of the script quoted in an error

// The script's text: the node's first text, or its first clear section.
const char* ScriptText(const XMLItem& node) {
  const char* text = node.GetText(0);
  if (text != nullptr && text[0] != '\0') return text;
  if (node.GetClearCount() > 0) return node.GetClearValue(0);
  return nullptr;
}

}  // namespace

// The result never exceeds the limit but may be shorter. For the bytes 61 C3 A9 and a limit of 2,
// the byte at index 2 is a continuation, so the end moves back to 1 and only the first letter
// remains.
std::string PermitCutText(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  // Back over continuation bytes to the start of the character that would be split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The handler keeps the addresses of the element and the parameters, so both must outlive it. The
// parameters may be null; GetObjParams then falls back to the base class.
CPermitLuaHandler::CPermitLuaHandler(const CFrameCmdContext& ctx, HostElementRecord& element,
                                     kl::CParamHandler* params, ScriptLibraries libraries)
    : CFrameLuaHandler(ctx, false, false, libraries), element_(&element), params_(params) {}

int CPermitLuaHandler::ObjectOpen(lua_State* L) {
  // A script that opens the object without an argument is treated as if it had passed nil.
  if (lua_gettop(L) == 0) lua_pushnil(L);
  return CFrameLuaHandler::ObjectOpen(L);
}

// The script works on a copy of the record. The caller's element changes only in ObjectClose, so a
// script that stops before closing leaves the record as it was.
bool CPermitLuaHandler::OpenDefaultObject() {
  *GetObjElem() = *element_;
  objectOpened_ = true;
  return true;
}

// While the default object is open, the script gets the caller's own handler, not a copy.
// Parameter changes therefore reach the caller directly, unlike changes to the record, which wait
// for the close.
kl::CParamHandler* CPermitLuaHandler::GetObjParams() {
  if (objectOpened_ && params_ != nullptr) return params_;
  return CFrameLuaHandler::GetObjParams();
}

// Only an object opened by OpenDefaultObject is written back; any other goes straight to the base
// class.
int CPermitLuaHandler::ObjectClose(lua_State* L) {
  if (objectOpened_) {
    *element_ = *GetObjElem();
    // The caller saves its own handler: the close below must not write it.
    objectOpened_ = false;
  }
  return CFrameLuaHandler::ObjectClose(L);
}

void CPermitLuaHandler::OnAfterCall() {
  // The open record is dropped after every call; the element stays as closed last.
  objectOpened_ = false;
  CFrameLuaHandler::OnAfterCall();
}

// A "script" child is run against the element, and any other child is applied as a description
// tag. Both work on the caller's record and parameters in place, and saving them is left to the
// caller.
void ApplyMarkerItem(const CFrameCmdContext& ctx, const XMLItem& child, HostElementRecord& element,
                     kl::CParamHandler* params, const HostElementRecord* parent, const CPermitScriptOptions& options) {
  kl::CAcadXmlToElem converter;
  converter.Init(&element, params);
  const char* name = child.GetName();
  if (name != nullptr && std::strcmp(name, "script") == 0) {
    const char* text = ScriptText(child);
    // A script node without text is no error and leaves the element alone.
    if (text == nullptr) return;
    // Without a parent the callback gets an empty string, and errors carry a zero guid.
    const API_Guid parentGuid = parent != nullptr ? parent->header.guid : API_Guid{};
    const std::string guidText = parent != nullptr ? GS::Guid(parentGuid).ToString() : std::string();
    const std::string quote = PermitCutText(text, kScriptQuote);
    char error[kErrorSize] = {};
    {
      // The inner block ends the handler's life before the converter finishes on the same record
      // and parameters. The text is loaded first, then its callback is called with the parent's
      // guid as the only argument; a failure of either throws with the start of the script quoted.
      CPermitLuaHandler lua(ctx, element, params, options.libraries);
      if (!lua.LoadString(true, kChunkName, text, error, sizeof error, true))
        kl::ThrowAcadExceptionGuid(APIERR_GENERAL, parentGuid, "Loading script failed:\n\n%s\n\n(%s)", error,
                                   quote.c_str());
      if (!lua.CallFunction(true, nullptr, error, sizeof error, kCallback, "s", guidText.c_str()))
        kl::ThrowAcadExceptionGuid(APIERR_GENERAL, parentGuid, "Running script failed:\n\n%s\n\n(%s)", error,
                                   quote.c_str());
    }
    converter.Finish();
    return;
  }
  const char* lang = child.GetAttr("lang");
  // A child without a language applies to all of them, and case is ignored, so FIN fits fin.
  // Script children have returned above, so a language set on them has no effect.
  if (lang == nullptr || StrCmpNoCase(lang, options.lang.c_str()) == 0) converter.ParseTag(child, true);
  converter.Finish();
}

// Children are applied in document order to the same record, so a later one sees and can replace
// what an earlier one set. An exception ends the loop with the earlier changes in place.
void ApplyMarkerItems(const CFrameCmdContext& ctx, const XMLItem& node, HostElementRecord& element,
                      kl::CParamHandler* params, const HostElementRecord* parent, const CPermitScriptOptions& options) {
  for (Int32 i = 0, count = node.GetChildCount(); i < count; ++i)
    ApplyMarkerItem(ctx, node.GetChild(i), element, params, parent, options);
}
