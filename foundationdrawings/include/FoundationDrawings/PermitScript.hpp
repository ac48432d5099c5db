// Element descriptions of the foundation settings file applied to an element being
// prepared (a marker object, a dimension record) before it is created: ordinary
// children through the XML-to-element converter (strict), "script" children as Lua
// scripts whose "OnCreateMarker" (called with the parent element's GUID text, or
// "") works on the element through ac_objectopen() without an argument.
//
// Guarantees:
//   - every "script" child runs in a fresh state, closed on every path, so no global
//     of one script survives into the next;
//   - a script reaches the element only through the caller's record and parameter
//     handler: ac_objectset writes the caller's handler (kept even when the script
//     never calls ac_objectclose), ac_objectclose copies the open record back;
//   - a child with a "lang" attribute applies only in that language (case ignored);
//   - a failing script throws kl::CAcadException (APIERR_GENERAL, the parent's GUID)
//     "Loading script failed:..." or "Running script failed:..." with Lua's error
//     and the script's first 100 bytes, cut on a character boundary.
#pragma once
#include "FoundationDrawings/PermitSettings.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Script/LuaHandler.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;

// The script host of one "script" child: the element being prepared is the script's
// default object.
class CPermitLuaHandler : public CFrameLuaHandler {
 public:
  // A host of the command the element is prepared in.
  CPermitLuaHandler(const CFrameCmdContext& ctx, HostElementRecord& element, kl::CParamHandler* params,
                    ScriptLibraries libraries);

  // ac_objectopen() without an argument opens the element being prepared, as
  // ac_objectopen(nil) does; with a GUID, that element.
  int ObjectOpen(lua_State* L) override;
  int ObjectClose(lua_State* L) override;
  bool OpenDefaultObject() override;
  kl::CParamHandler* GetObjParams() override;

 protected:
  void OnAfterCall() override;

 private:
  HostElementRecord* element_;
  kl::CParamHandler* params_;
  bool objectOpened_ = false;
};

// Applies one child of an element description to the element and its parameters,
// inside the command the element is prepared in (its scripts run in that command).
void ApplyMarkerItem(const CFrameCmdContext& ctx, const XMLItem& child, HostElementRecord& element,
                     kl::CParamHandler* params, const HostElementRecord* parent, const CPermitScriptOptions& options);
// Every child of the node in document order; an exception ends the walk.
void ApplyMarkerItems(const CFrameCmdContext& ctx, const XMLItem& node, HostElementRecord& element,
                      kl::CParamHandler* params, const HostElementRecord* parent, const CPermitScriptOptions& options);

// The text cut to at most `bytes` bytes, never inside a UTF-8 character.
std::string PermitCutText(const std::string& text, std::size_t bytes);
