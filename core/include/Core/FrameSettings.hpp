// CFrameSettings: the add-on's one settings object, alive from the module's load to
// its unload. It runs the lifecycle (the start, the project events, the release and
// the final save) and keeps the drawing plane; everything else lives in the small
// services it holds, which new code takes directly:
//   - Config():        the configuration file, the settings record and the data
//                      files' folders (Core/ConfigStore.hpp);
//   - Texts():         the texts in the chosen language (Core/TextCatalogue.hpp);
//   - LogSink():       the notices log and the exception reports (Core/LogSink.hpp);
//   - Notifications(): the host's element events, their filter and the change
//                      handler (Core/NotificationRouter.hpp);
//   - Kinds():         the add-on's library parts and their indices
//                      (Core/KindRegistry.hpp).
// The member functions below that carry the services' work are thin faces kept for
// the callers that name them.
//
// Guarantees:
//   - the final save runs at most once per process, at project event 64 or at the
//     release entry, whichever comes first;
//   - the palettes open at the last release reopen once, at the first deferred start;
//   - the configuration file is written only whole (CFrameConfigStore).
#pragma once
#include <cstdarg>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/ChangeHandler.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/KindRegistry.hpp"
#include "Core/LangRecord.hpp"
#include "Core/LogSink.hpp"
#include "Core/NotificationRouter.hpp"
#include "Core/Services.hpp"
#include "Core/SettingsBlock.hpp"
#include "Core/TextCatalogue.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemNotify.hpp"

// Project events the lifecycle handles.
constexpr Int32 kEvOpen = 4;
constexpr Int32 kEvQuit = 64;
constexpr Int32 kEvResumeNotify = 128;
constexpr Int32 kEvSuspendNotify = 0x10000;
constexpr Int32 kEvRebuild = 0x80000;
constexpr Int32 kEvReloadTypes = 0x200000;
constexpr Int32 kEvReady = 0x400000;

constexpr int kEventRingSize = 50;
// Error code of the add-on's own failures (and of calls before the table is imported).
constexpr GSErrCode kFrameError = static_cast<GSErrCode>(0x81060001);

class IFrameType;

class CFrameSettings : public kl::IAcadElemNotifyEvents, private IFrameServicesOwner {
 public:
  CFrameSettings();
  ~CFrameSettings();

  // --- the services ---------------------------------------------------------------
  CFrameConfigStore& Config() { return config_; }
  const CFrameConfigStore& Config() const { return config_; }
  const CFrameTextCatalogue& Texts() const { return texts_; }
  CFrameLogSink& LogSink() { return log_; }
  CFrameNotificationRouter& Notifications() { return notifications_; }
  CFrameKindRegistry& Kinds() { return kinds_; }
  const CFrameKindRegistry& Kinds() const { return kinds_; }
  // All five by reference: what pages, dialogs, installers and command contexts hold.
  const CFrameServices& Services() const { return services_; }

  // --- lifecycle ----------------------------------------------------------------
  void Startup(const std::string& cfgPath);
  void Shutdown();
  void SaveAndClose();
  void RestorePalettes();
  void OnProjectEvent(Int32 code, Int32 param) override;

  // --- element notifications (faces of Notifications()) ---------------------------------
  // Each slot catches everything it meets and logs it; nothing reaches the host.
  void OnElemNew(const HostElementRecord& element, const kl::ElemEventContext& context) override;
  void OnElemChanged(const HostElementRecord& element, const kl::ElemEventContext& context) override;
  void OnElemDeleted(const HostElementRecord& element, const kl::ElemEventContext& context) override;
  void OnElemNotifyBegin(const kl::ElemEventContext& context) override;
  // Applies the batch's changes as one undoable command of the add-on; when the
  // command cannot save everything it fails as a whole (the user's edit stays)
  // and the log names the elements to update manually.
  void OnElemNotifyEnd(const kl::ElemEventContext& context) override;
  CFrameChangeHandler& ChangeHandler() { return notifications_.Changes(); }
  // Whether the library index is of the add-on's part.
  bool IsLibPartOf(Int32 libInd, FramePart part) const { return kinds_.IsLibPartOf(libInd, part); }
  void ReloadTypes();
  bool ReloadBlocksIfChanged();

  // --- configuration file (faces of Config()) -------------------------------------
  void ReadCfg(const std::string& path) { config_.Read(path); }
  // The palettes' open flags into the record, and the record into the store.
  void SaveCfg();
  // Stores the record as "FRS1" and writes the whole store; a failed write is logged.
  bool WriteCfgFile();
  const void* GetCfgBlock(const char* tag, const kl::CAcadChunk** header, Int32 flags) const {
    return config_.GetBlock(tag, header, flags);
  }
  void SetCfgBlock(const char* tag, Int32 length, Int32 version, const void* data, Int32 flags) {
    config_.SetBlock(tag, length, version, data, flags);
  }
  static bool IsReservedCfgTag(const char* tag) { return CFrameConfigStore::IsReservedTag(tag); }
  const std::string& CfgPath() const { return config_.Path(); }
  kl::CAcadChunkStore& Store() { return config_.Chunks(); }

  // --- the record and what hangs on it ------------------------------------------------
  CFrameSettingsBlock& Block() { return config_.Record(); }
  const CFrameSettingsBlock& Block() const { return config_.Record(); }
  void SetUpdateAutomationOff(bool off);
  // plane: normal x, y, z and constant; null clears the plane. Throws
  // kl::CAcadException for a normal whose length is not 1 within 0.001.
  void SetDrawingPlane(const double* plane) override;
  bool IsDrawingPlaneSet() const { return planeSet_; }
  const double* DrawingPlane() const { return plane_; }
  bool FindDataFile(const char* name, std::string& path, bool userFolderFirst) const {
    return config_.FindDataFile(name, path, userFolderFirst);
  }
  void SetBlocksPath(const std::string& path) { config_.SetBlocksPath(path); }
  // Applies the record after the settings dialog changed it (previous: the record
  // before): data files reloaded, the joint presets carried into a new user folder,
  // palettes refreshed, and on a new language closed and reopened in it.
  void ApplyPrefs(const CFrameSettingsBlock& previous);
  void RequestRebuild() override { rebuildRequested_ = true; }
  // The settings dialog on the record; on OK the record is applied and stored.
  void RunSettingsDialog() override;
  bool RebuildRequested() const { return rebuildRequested_; }

  // The factories of the plank kinds this module has, made on first use: the
  // timber plank first.
  const std::vector<std::unique_ptr<IFrameType>>& GetTypes();

  // --- texts (faces of Texts()) --------------------------------------------------------
  std::string GetStr(Int32 index);
  char* GetStrBuf(char* buffer, std::size_t size, Int32 index);
  std::string FormatStr(Int32 index, ...);
  char* FormatStrBuf(char* buffer, std::size_t size, Int32 index, ...);
  Int32 AlertResF(Int32 index, ...);
  const std::string& GetUndoName(std::string& name);
  char* GetHelpKeySuffix(char* buffer, std::size_t size);

  // --- log and reports (faces of LogSink()) -------------------------------------------
  void Log(const API_Guid* guid, const char* text);
  void LogF(const API_Guid* guid, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void LogResF(const API_Guid* guid, Int32 index, ...);
  void LogException(const std::exception& e, const char* context = nullptr, ...) noexcept
      __attribute__((format(printf, 3, 4)));
  void AlertException(const std::exception& e, const char* context = nullptr, ...) noexcept
      __attribute__((format(printf, 3, 4)));
  void ShowHelp(const char* anchor) override;
  UInt32 LogLineCount() const { return log_.LineCount(); }

  // --- state for tests and diagnostics -------------------------------------------------
  int EventCount() const { return eventCount_; }
  const Int32* Events() const { return events_; }
  bool NotificationsSuspended() const { return notifications_.HostSuspended(); }
  bool DeferredStartDone() const { return deferredDone_; }
  const std::set<Int32>& OwnLibIndices() const { return kinds_.OwnLibIndices(); }
  // Back to the state at load (tests load the static module state once).
  void ResetForTest();

 private:
  // Declared in this order: the log reads the texts, the router the rest.
  CFrameConfigStore config_;
  CFrameTextCatalogue texts_;
  CFrameLogSink log_{texts_};
  CFrameKindRegistry kinds_;
  CFrameNotificationRouter notifications_{config_, kinds_, log_};
  CFrameServices services_{config_, texts_, log_, notifications_, kinds_, plane_, &planeSet_};
  double plane_[4] = {0, 0, 1, 0};
  bool planeSet_ = false;
  bool rebuildRequested_ = false;

  bool finalSaveDone_ = false;
  bool startPending_ = false;
  bool deferredDone_ = false;
  bool listening_ = false;
  Int32 events_[kEventRingSize] = {};
  int eventCount_ = 0;
  UInt64 lastHelpMs_ = 0;
  bool helpAsked_ = false;
};

CFrameSettings& Settings();

// The element is selected and shown in the host window; false when it cannot be.
bool ShowElemByGuid(const API_Guid& guid);
