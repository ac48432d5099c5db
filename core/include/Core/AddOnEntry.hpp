// The add-on's outer shell: the two exported functions' work, the four entry
// points and the one menu command.
//
// Every entry is wrapped: before the host's table is imported the identify entry
// answers 0 and the others kFrameError without running; nothing thrown inside an
// entry or the menu command ever reaches the host (an add-on must not unwind into
// it): a std::exception is logged or shown, anything else is logged as unknown.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Exchange.hpp"
#include "HostAPI/Records.hpp"

class CFrameServices;

namespace AddOnEntry {

// GetExportedFuncAddrs: zeroes the record and fills version word, entries, API version.
GSErrCode FillExchange(HostAPI::ExchangeRecord* record);
// SetImportedFuncAddrs: copies the host's table and marks it imported.
GSErrCode Import(const HostAPI::FunctionTable* table);

Int32 AddOnIdentify(HostToken token, HostAddOnIdentity* identity);
GSErrCode RegisterMenu(HostToken token);
GSErrCode Start(HostToken token);
GSErrCode Release(HostToken token);

// The menu command: toggles the main palette; answers 0 in every case.
GSErrCode MenuCommandHandler(const HostMenuParams* params);

// The configuration path: special folder 5 followed by the file name, at most 260 bytes.
std::string ConfigPath();

// Runs once at start, before the menu handler is installed: the palette library
// installs its functions here (see PaletteSet.hpp). It is handed the add-on's
// services, which the settings object owns from the module's load to its unload.
using StartHook = void (*)(const CFrameServices& services);
void SetStartHook(StartHook hook);
// Runs once at release, after the settings are saved and shut down: what the start
// hook installed is emptied there, before the host unloads the module.
using StopHook = void (*)();
void SetStopHook(StopHook hook);

}  // namespace AddOnEntry
