// The exported functions' work, the four entry points and the menu command.
#include "Core/AddOnEntry.hpp"

#include <cstring>
#include <exception>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Lifecycle.hpp"
#include "Core/PaletteSet.hpp"
#include "GSRoot/GarbageCollector.hpp"
#include "KlHost/ExceptionReport.hpp"
#include "KlHost/HostFiles.hpp"
#include "KlHost/ResStrings.hpp"
#include "KlUi/Messages.hpp"
#include "SpText/TextFormat.hpp"

namespace AddOnEntry {

namespace {

constexpr Int32 kMenuPosition = 5;
constexpr Int32 kMenuFlags = 0;
constexpr Int32 kIdentityKind = 2;
constexpr Int32 kLibMessageOffset = 41;  // the support library's texts above the menu list
constexpr std::size_t kCfgPathMax = 260;

StartHook gStartHook = nullptr;
StopHook gStopHook = nullptr;

// The settings object the entries run. The host calls in here with nothing to hand
// down, so this is where the process's settings object is named; everything the
// entries call is handed it or its services.
CFrameSettings& EntrySettings() { return Settings(); }

// Nothing unwinds into the host: a failure becomes a log line and an error code.
template <class F>
GSErrCode Guarded(CFrameSettings& settings, const char* entry, F&& body) {
  try {
    return body(settings);
  } catch (const std::exception& e) {
    settings.LogException(e, "%s", entry);
  } catch (...) {
    settings.LogF(nullptr, "Sparvik exception (unknown): %s", entry);
  }
  return kFrameError;
}

void InitLanguage() {
  EnvOwn().InitLanguageRecord();
  EnvOwn().LangRecord().paletteGuids[static_cast<int>(PaletteId::Plank)] = kPlankPaletteGuid;
}

}  // namespace

std::string ConfigPath() {
  char path[kCfgPathMax];
  if (kl::UserDataFilePath(path, sizeof path, kCfgFileName) == nullptr) return std::string();
  return path;
}

void SetStartHook(StartHook hook) { gStartHook = hook; }
void SetStopHook(StopHook hook) { gStopHook = hook; }

GSErrCode FillExchange(HostAPI::ExchangeRecord* record) {
  if (record == nullptr) return kFrameError;
  std::memset(record, 0, sizeof *record);
  record->versionWord = HostAPI::kExchangeVersionWord;
  record->identify = &AddOnIdentify;
  record->registerMenu = &RegisterMenu;
  record->start = &Start;
  record->release = &Release;
  record->apiVersion = HostAPI::kApiVersion;
  return NoError;
}

GSErrCode Import(const HostAPI::FunctionTable* table) {
  if (table == nullptr) return kFrameError;
  ACAPI::ImportTable(*table);
  return NoError;
}

Int32 AddOnIdentify(HostToken token, HostAddOnIdentity* identity) {
  if (!ACAPI::IsImported()) return 0;
  try {
    ACAPI::SetToken(token);
    if (identity == nullptr) return 0;
    char text[256];
    kl::LoadResString(text, sizeof text, kIdentityList, 1);
    StrPrintf(identity->name, sizeof identity->name, "%s", text);
    kl::LoadResString(text, sizeof text, kIdentityList, 2);
    StrPrintf(identity->description, sizeof identity->description, "%s", text);
    return kIdentityKind;
  } catch (...) {
    return 0;
  }
}

GSErrCode RegisterMenu(HostToken token) {
  if (!ACAPI::IsImported()) return kFrameError;
  ACAPI::SetToken(token);
  return Guarded(EntrySettings(), "AddOnRegisterMenu", [](CFrameSettings& settings) {
    settings.ReadCfg(ConfigPath());
    InitLanguage();
    const Int32 menu = GetMenuStrListBase();
    return HostMenuRegister(menu, menu + 1, kMenuPosition, kMenuFlags);
  });
}

GSErrCode Start(HostToken token) {
  if (!ACAPI::IsImported()) return kFrameError;
  ACAPI::SetToken(token);
  return Guarded(EntrySettings(), "AddOnStart", [](CFrameSettings& settings) {
    if (gStartHook != nullptr) gStartHook(settings.Services());
    settings.Startup(ConfigPath());
    InitLanguage();
    kl::SetMsgBoxCaption("Sparvik");
    kl::SetResStringBase(GetMenuStrListBase() + kLibMessageOffset);
    const GSErrCode err = LogsNotify().Install();
    if (err != NoError) return err;
    return HostMenuInstallHandler(GetMenuStrListBase(), &MenuCommandHandler);
  });
}

GSErrCode Release(HostToken token) {
  if (!ACAPI::IsImported()) return kFrameError;
  const GSErrCode err = Guarded(EntrySettings(), "AddOnRelease", [](CFrameSettings& settings) {
    settings.SaveAndClose();
    settings.Shutdown();
    if (gStopHook != nullptr) gStopHook();
    // The closed palettes and log window wait for the host's garbage collector; their
    // code lives in this module, so they are collected before the host unloads it.
    GS::defaultGarbageCollector.Collect();
    return NoError;
  });
  ACAPI::SetToken(nullptr);
  (void)token;
  return err;
}

GSErrCode MenuCommandHandler(const HostMenuParams*) {
  try {
    ToggleToolPalette(kPalMain, 1);
  } catch (const std::exception& e) {
    kl::ReportException(0, e);
  } catch (...) {
    EntrySettings().LogF(nullptr, "Sparvik exception (unknown): %s", "MenuCommandHandler");
  }
  return NoError;
}

}  // namespace AddOnEntry
