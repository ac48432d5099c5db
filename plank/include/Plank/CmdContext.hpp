// CFrameCmdContext: what one command run hands down to everything it calls: its
// scope (the operation environment that opens, saves and deletes all or nothing),
// and the services (texts, log, configuration, the change handler, the kinds).
// The outermost environment of a command builds it once; nested environments hand
// down the outermost's, where every lookup goes anyway. It is passed by reference
// and never copied or rebuilt per call, so a function's signature shows what it
// reaches and a test hands it a context of its own.
//
// Guarantees:
//   - Scope() is the outermost open environment of the command for the context's
//     whole life (the environment owns its context);
//   - Innermost() is the scope or an environment nested in it, never another
//     command's;
//   - GetElem and GetPlank find handlers in the scope's container only: never in
//     another command's environment.
#pragma once
#include <cstdarg>
#include <exception>
#include <string>

#include "Core/Services.hpp"
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

class CFrameOpEnv;
class CFrameContainerBase;
class CFrameElemBase;
class IFramePlankHandler;

class CFrameCmdContext {
 public:
  CFrameCmdContext(CFrameOpEnv& scope, const CFrameServices& services) : scope_(scope), services_(services) {}
  CFrameCmdContext(const CFrameCmdContext&) = delete;
  CFrameCmdContext& operator=(const CFrameCmdContext&) = delete;

  // The command's scope: open, save, delete, all or nothing.
  CFrameOpEnv& Scope() const { return scope_; }
  // The environment the command runs in now: the newest one nested in the scope
  // (the scope itself when none is), null once the scope has ended. What a nested
  // environment keeps of its own (the layers it showed, the elements to select or
  // to delete at its close, the planks mirroring left without operations) goes there.
  CFrameOpEnv* Innermost() const;
  // The handlers the command opened, keyed by GUID.
  CFrameContainerBase& Container() const;
  const CFrameServices& Services() const { return services_; }
  CFrameConfigStore& Config() const { return services_.Config(); }
  const CFrameTextCatalogue& Texts() const { return services_.Texts(); }
  CFrameLogSink& Log() const { return services_.Log(); }

  // The handler of the GUID in the command's container: a registered one when its
  // kind mask shares a bit with `mask` (else null); an element not yet opened is
  // read on the floor plan and its new handler registered (null when no kind takes it).
  CFrameElemBase* GetElem(const API_Guid& guid, UInt32 mask) const;
  // The same for planks: a registered plank unless ownKindsOnly excludes its kind;
  // else opened with the own kinds or all kinds.
  IFramePlankHandler* GetPlank(const API_Guid& guid, bool ownKindsOnly) const;

  // --- faces of the services -------------------------------------------------------
  std::string Str(Int32 index) const { return services_.Str(index); }
  std::string Format(Int32 index, ...) const;
  void Log(const API_Guid* guid, const std::string& text) const { services_.Log(guid, text); }
  void LogF(const API_Guid* guid, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  void LogException(const std::exception& e, const char* context = nullptr, ...) const noexcept
      __attribute__((format(printf, 3, 4)));

 private:
  CFrameOpEnv& scope_;
  const CFrameServices& services_;
};
