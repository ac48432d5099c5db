// CFrameSettings: the add-on's one settings object, alive from the module's load to
// its unload. It owns the configuration file "SparvikMain.cfg" (a chunk store whose
// "FRS1" chunk is the settings record and whose other chunks are the tool pages'
// blocks), the lifecycle of the start and the release, the add-on's texts in the
// chosen language and the notices log, and it receives the host's project events.
//
// Guarantees:
//   - the settings record is zero until the first read and always holds terminated
//     texts (Frs1::kTextFields);
//   - the configuration file is written only whole, beside the old one and renamed
//     over it, and always with the record as it is at the moment of writing;
//   - the final save runs at most once per process, at project event 64 or at the
//     release entry, whichever comes first;
//   - the palettes open at the last release reopen once, at the first deferred start.
#pragma once
#include <cstdarg>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/ChangeHandler.hpp"
#include "Core/LangRecord.hpp"
#include "Core/SettingsBlock.hpp"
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
constexpr const char* kCfgFileName = "SparvikMain.cfg";
constexpr const char* kCfgTag = "FRS1";
// Error code of the add-on's own failures (and of calls before the table is imported).
constexpr GSErrCode kFrameError = static_cast<GSErrCode>(0x81060001);

class IFrameType;

// The add-on's library parts, by their place in the settings' GUID list.
enum class FramePart { Timber = 0, Log = 1, LogColumn = 2, Board = 3, Element = 4, BoardsObject = 8 };

class CFrameSettings : public kl::IAcadElemNotifyEvents {
 public:
  CFrameSettings();

  // --- lifecycle ----------------------------------------------------------------
  void Startup(const std::string& cfgPath);
  void Shutdown();
  void SaveAndClose();
  void RestorePalettes();
  void OnProjectEvent(Int32 code, Int32 param) override;

  // --- element notifications -------------------------------------------------------
  // Each slot catches everything it meets and logs it; nothing reaches the host.
  void OnElemNew(const HostElementRecord& element, const kl::ElemEventContext& context) override;
  void OnElemChanged(const HostElementRecord& element, const kl::ElemEventContext& context) override;
  void OnElemDeleted(const HostElementRecord& element, const kl::ElemEventContext& context) override;
  void OnElemNotifyBegin(const kl::ElemEventContext& context) override;
  // Applies the batch's changes as one undoable command of the add-on; when the
  // command cannot save everything it fails as a whole (the user's edit stays)
  // and the log names the elements to update manually.
  void OnElemNotifyEnd(const kl::ElemEventContext& context) override;
  // Whether a notification of the element with the host's code is recorded.
  bool AcceptNotification(const HostElementRecord& element, Int32 code);
  CFrameChangeHandler& ChangeHandler() { return changes_; }
  // Whether the library index is of the add-on's part.
  bool IsLibPartOf(Int32 libInd, FramePart part) const;
  void ReloadTypes();
  bool ReloadBlocksIfChanged();

  // --- configuration file ---------------------------------------------------------
  void ReadCfg(const std::string& path);
  void SaveCfg();
  // Stores the record as "FRS1" and writes the whole store; a failed write is logged.
  bool WriteCfgFile();
  // With flag bit 0, the data of the tag's first chunk and its header; else null.
  const void* GetCfgBlock(const char* tag, const kl::CAcadChunk** header, Int32 flags) const;
  // With flag bit 0 stores the data under the tag, else removes the tag's chunk.
  void SetCfgBlock(const char* tag, Int32 length, Int32 version, const void* data, Int32 flags);
  // The tags of the add-on's own blocks; a script's option set may not use them.
  static bool IsReservedCfgTag(const char* tag);
  const std::string& CfgPath() const { return cfgPath_; }
  kl::CAcadChunkStore& Store() { return store_; }

  // --- the record and what hangs on it ------------------------------------------------
  CFrameSettingsBlock& Block() { return block_; }
  const CFrameSettingsBlock& Block() const { return block_; }
  void SetUpdateAutomationOff(bool off);
  // plane: normal x, y, z and constant; null clears the plane. Throws
  // kl::CAcadException for a normal whose length is not 1 within 0.001.
  void SetDrawingPlane(const double* plane);
  bool IsDrawingPlaneSet() const { return planeSet_; }
  const double* DrawingPlane() const { return plane_; }
  bool FindDataFile(const char* name, std::string& path, bool userFolderFirst) const;
  // The path of the materials file, the anchor of the derived data folder.
  void SetBlocksPath(const std::string& path) { blocksPath_ = path; }
  // The "SparvikData" folder beside the materials file's folder when it exists,
  // else the built-in default.
  std::string DerivedDataFolder() const;
  // Applies the record after the settings dialog changed it (previous: the record
  // before): data files reloaded, the joint presets carried into a new user folder,
  // palettes refreshed, and on a new language closed and reopened in it.
  void ApplyPrefs(const CFrameSettingsBlock& previous);
  void RequestRebuild() { rebuildRequested_ = true; }
  bool RebuildRequested() const { return rebuildRequested_; }

  // The factories of the plank kinds this module has, made on first use: the
  // timber plank first.
  const std::vector<std::unique_ptr<IFrameType>>& GetTypes();

  // --- texts ------------------------------------------------------------------------
  std::string GetStr(Int32 index);
  char* GetStrBuf(char* buffer, std::size_t size, Int32 index);
  std::string FormatStr(Int32 index, ...);
  char* FormatStrBuf(char* buffer, std::size_t size, Int32 index, ...);
  Int32 AlertResF(Int32 index, ...);
  const std::string& GetUndoName(std::string& name);
  char* GetHelpKeySuffix(char* buffer, std::size_t size);

  // --- log and reports -----------------------------------------------------------------
  void Log(const API_Guid* guid, const char* text);
  void LogF(const API_Guid* guid, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void LogResF(const API_Guid* guid, Int32 index, ...);
  void LogException(const std::exception& e, const char* context = nullptr, ...) noexcept
      __attribute__((format(printf, 3, 4)));
  void AlertException(const std::exception& e, const char* context = nullptr, ...) noexcept
      __attribute__((format(printf, 3, 4)));
  void ShowHelp(const char* anchor);
  UInt32 LogLineCount() const { return logLines_; }

  // --- state for tests and diagnostics -------------------------------------------------
  int EventCount() const { return eventCount_; }
  const Int32* Events() const { return events_; }
  bool NotificationsSuspended() const { return notifySuspended_; }
  bool DeferredStartDone() const { return deferredDone_; }
  const std::set<Int32>& OwnLibIndices() const { return ownLibInd_; }
  // Back to the state at load (tests load the static module state once).
  void ResetForTest();

 private:
  std::string UserFolder() const;
  std::string VFormatStr(Int32 index, va_list args);
  std::string DescribeElement(const API_Guid& guid) const;
  static std::string ReportText(const std::exception& e, const char* separator, const char* context, va_list args);

  std::string cfgPath_;
  kl::CAcadChunkStore store_;
  std::string blocksPath_;
  GS::Guid libPartGuids_[9];
  std::set<Int32> ownLibInd_;
  CFrameSettingsBlock block_;
  UInt32 logLines_ = 0;
  double plane_[4] = {0, 0, 1, 0};
  bool planeSet_ = false;
  bool rebuildRequested_ = false;

  bool finalSaveDone_ = false;
  bool startPending_ = false;
  bool deferredDone_ = false;
  bool notifySuspended_ = false;
  bool listening_ = false;
  Int32 events_[kEventRingSize] = {};
  int eventCount_ = 0;
  UInt64 lastHelpMs_ = 0;
  bool helpAsked_ = false;
  CFrameChangeHandler changes_;
  bool reminder_ = false;  // an own object changed while update automation is off
};

CFrameSettings& Settings();

// The element is selected and shown in the host window; false when it cannot be.
bool ShowElemByGuid(const API_Guid& guid);
