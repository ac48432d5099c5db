// The script host of the support library: a Lua state host that offers the host
// program to scripts through the ac_ functions and keeps what those functions
// share between calls.
//
// Invariants:
// - At most one object is open for a script at a time (ac_objectopen); its
//   element type is 0 while none is. Whatever a script leaves open is dropped
//   without writing when its run or call ends (OnAfterCall); only ac_objectclose
//   writes, and a write the host refuses is a script error, never a silent loss.
// - The ac_findobj caches (all placed objects, and the objects selected at that
//   moment) are filled once, at the first call, and kept for the host's life; while
//   the all-objects cache is empty (mode 2) the selection is read again each call.
// - The element-access handler stays open across calls and is reopened only for
//   another element or a changed one (the whole header, modification stamp
//   included, is compared).
// Derived hosts change how scripts see the model through the virtual operations.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlLua/LuaHandler.hpp"

namespace kl {

class CAcadLuaHandler : public CLuaHandler {
 public:
  CAcadLuaHandler();
  ~CAcadLuaHandler() override;

  // A new state with the support library's functions; with loadAutotext the
  // project's autotext table is read too (false when the host refuses it; the
  // functions are registered all the same). libraries: Embedded for a script that
  // came with a project file or an element's stored data.
  bool InitState(bool loadAutotext, ScriptLibraries libraries = ScriptLibraries::Standard);
  // The host of a state made by InitState; std::runtime_error for any other state.
  static CAcadLuaHandler& FromLX(lua_State* L);

  // --- what a derived host may change -----------------------------------------------
  // Sets the host's suspend-groups mode to want; returns the mode before.
  virtual bool OnSuspendGroups(bool want);
  virtual Int32 GetCurrWindow();
  // Reads the element; with handler, hands out the element-access parameter
  // handler opened on it. The host's error code, 0 on success.
  virtual GSErrCode GetElemWithParams(const API_Guid& guid, HostElementRecord& record, CParamHandler** handler);
  // Bodies of ac_elemget, ac_objectopen, ac_objectget, ac_objectset and
  // ac_objectclose; they return the script result count.
  virtual int ElemGet(lua_State* L);
  virtual int ObjectOpen(lua_State* L);
  virtual int ObjectGet(lua_State* L);
  virtual int ObjectSet(lua_State* L);
  virtual int ObjectClose(lua_State* L);
  // Opens a host-specific current object when ac_objectopen gets nil; false here.
  virtual bool OpenDefaultObject() { return false; }
  virtual CParamHandler* GetObjParams() { return &objParams_; }
  virtual HostElementRecord* GetObjElem() { return &openElem_; }
  virtual HostElementMask* GetObjMask() { return &openMask_; }
  // Called by whole-model queries right after they saved the current database.
  virtual void UseWorkDatabase() {}

  // For derived ObjectOpen bodies: the argument count, after the missing-argument
  // and nesting checks; and the opening of the object of a GUID text.
  int CheckObjectOpenArgs(lua_State* L);
  void OpenObjectByGuid(lua_State* L, const char* guidText);
  // Body of ac_findobj: GUID texts of the placed objects of a library part.
  int FindObj(lua_State* L);
  // Adds the field props to the table on the stack top: one table per property
  // of the element whose value the host answers, keyed by the property's name in
  // lower case (numvalue or strvalue by the value's type; empty when it has none).
  void PushElemProperties(const API_Guid& guid);

  bool IsObjectOpen() const { return openElem_.header.typeID != 0; }
  const std::vector<std::pair<std::string, std::string>>& Autotexts() const { return autotexts_; }

 protected:
  // Drops the open object without writing.
  void OnAfterCall() override;

 private:
  std::vector<std::pair<std::string, std::string>> autotexts_;
  CElemListHolderNoDup allObjects_;       // every placed object, filled once
  CElemListHolderNoDup selectedObjects_;  // the objects selected when allObjects_ was filled
  CParamHandler elemParams_;
  HostElementHeader cachedHead_{};
  HostElementRecord openElem_{};
  HostElementMask openMask_{};
  CParamHandler objParams_{true};
};

}  // namespace kl

// Raises the script error "ArchiCAD API-error <name>" for a host error code.
[[noreturn]] void LuaRaiseApiError(lua_State* L, GSErrCode code);
