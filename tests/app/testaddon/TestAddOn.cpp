// A small add-on module built only for tests: it proves the handshake with the host
// program. It reaches the host only through the imported function table.
//   identify:      writes its name and description into the identity record
//   register menu: one call through the table (the host's version) and the menu
//                  of string list 32550
//   start:         (with SP_TEST_ADDON_START_THROWS set it throws first, for tests
//                  of the host's fault log) the host's version again, and a call of HostRedo, which the tests
//                  withhold from the table, so the wrapper answers APIERR_MISSINGCODE;
//                  installs the menu handler (it counts its calls; with
//                  SP_TEST_ADDON_MENU_THROWS set in the environment it throws, for
//                  tests of the host's fault log) and a project-event handler for
//                  every event
//   project event 0x400000 (the project is open): an undoable command that creates a
//                  wall and then fails, so the host must leave the model as it was
//   add-on command 'echo' (registered at start): records its calls, the silent flag
//                  and its parameters; a parameter "fail" makes it fail
//   release:       counted
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/Exchange.hpp"
#include "TestAddOnReport.hpp"

namespace {

TestAddOnReport gReport;

// Project event the host sends when the opened project is ready for add-ons.
constexpr Int32 kProjectReady = 0x400000;

void CheckToken(HostToken token) {
  if (gReport.startToken != nullptr && token != gReport.startToken) gReport.tokensAgree = false;
}

void CopyText(char* to, size_t size, const char* text) {
  std::strncpy(to, text, size - 1);
  to[size - 1] = '\0';
}

GSErrCode CreateWallThenFail() {
  HostElementRecord wall{};
  wall.header.typeID = HostElemType::Wall;
  HostElementMemo memo{};
  GSErrCode err = HostElementGetDefaults(&wall, &memo);
  if (err != NoError) return err;
  wall.wall.begC = {0.0, 0.0};
  wall.wall.endC = {5.0, 0.0};
  wall.wall.thickness = wall.wall.thickness1 = 0.3;
  gReport.createInsideCommand = HostElementCreate(&wall, &memo);
  HostElementMemoDispose(&memo);
  return APIERR_CANCEL;  // the command gives up after changing the model
}

GSErrCode OnProjectEvent(Int32 event, Int32 /*param*/) {
  if (gReport.eventCount < int(sizeof gReport.events / sizeof gReport.events[0]))
    gReport.events[gReport.eventCount++] = event;
  if (event == kProjectReady)
    gReport.failingCommandResult = ACAPI_CallUndoableCommand("Failing command", [] { return CreateWallThenFail(); });
  return NoError;
}

// The menu the module registers: the English menu list of the resources.
constexpr Int32 kMenuList = 32550;

GSErrCode OnMenuCommand(const HostMenuParams* params) {
  if (params != nullptr && params->menuListId == kMenuList) ++gReport.menuCalls;
  if (std::getenv("SP_TEST_ADDON_MENU_THROWS") != nullptr) throw std::runtime_error("the menu command was asked to throw");
  return NoError;
}

GSErrCode OnEcho(GSHandle params, GSPtr, bool silent) {
  ++gReport.commandCalls;
  gReport.commandSilent = silent;
  gReport.commandParams[0] = '\0';
  bool fail = false;
  const size_t n = params != nullptr ? size_t(BMGetHandleSize(params)) / sizeof(HostAddOnCommandParam) : 0;
  for (size_t i = 0; i < n; ++i) {
    const HostAddOnCommandParam& p = reinterpret_cast<const HostAddOnCommandParam*>(*params)[i];
    fail = fail || std::strcmp(p.name, "fail") == 0;
    const size_t used = std::strlen(gReport.commandParams);
    std::snprintf(gReport.commandParams + used, sizeof gReport.commandParams - used, "%s=%s;", p.name, p.text);
  }
  return fail ? APIERR_CANCEL : NoError;
}

Int32 Identify(HostToken token, HostAddOnIdentity* record) {
  CheckToken(token);
  ++gReport.identifyCalls;
  CopyText(record->name, sizeof record->name, "Handshake test");
  CopyText(record->description, sizeof record->description, "Proves the host's handshake");
  return 2;
}

GSErrCode RegisterMenu(HostToken token) {
  CheckToken(token);
  ++gReport.registerMenuCalls;
  ACAPI::SetToken(token);
  const GSErrCode err = HostGetHostVersion(&gReport.hostVersion);
  return err != NoError ? err : HostMenuRegister(kMenuList, kMenuList + 1, 5, 0);
}

GSErrCode Start(HostToken token) {
  ++gReport.startCalls;
  if (std::getenv("SP_TEST_ADDON_START_THROWS") != nullptr) throw std::runtime_error("the start entry was asked to throw");
  gReport.startToken = token;
  ACAPI::SetToken(token);
  gReport.versionResult = HostGetHostVersion(&gReport.hostVersion);
  gReport.missingSlotResult = HostRedo(1);
  const HostModulID self{0x53505441, 1};
  gReport.registerCommandResult = ACAPI_AddOnCommand_Register(&self, HostSel("echo"), 1, &OnEcho);
  const GSErrCode err = HostMenuInstallHandler(kMenuList, &OnMenuCommand);
  return err != NoError ? err : HostNotifyProjectEvents(-1, &OnProjectEvent);
}

GSErrCode Release(HostToken token) {
  CheckToken(token);
  ++gReport.releaseCalls;
  ACAPI::SetToken(nullptr);
  return NoError;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) GSErrCode GetExportedFuncAddrs(HostAPI::ExchangeRecord* record) {
  // A new handshake starts a new report (a test may keep the module loaded across sessions).
  gReport = TestAddOnReport{};
  ACAPI::ClearTable();
  std::memset(record, 0, sizeof *record);
  record->versionWord = HostAPI::kExchangeVersionWord;
  record->apiVersion = HostAPI::kApiVersion;
  record->identify = &Identify;
  record->registerMenu = &RegisterMenu;
  record->start = &Start;
  record->release = &Release;
#ifdef TEST_ADDON_BAD_VERSION
  record->versionWord = 0x170001;
#endif
  return NoError;
}

#ifndef TEST_ADDON_NO_IMPORT
__attribute__((visibility("default"))) GSErrCode SetImportedFuncAddrs(const HostAPI::FunctionTable* table) {
  ACAPI::ImportTable(*table);
  return NoError;
}
#endif

__attribute__((visibility("default"))) TestAddOnReport* SpTestAddOnReport() { return &gReport; }
}
