// CPermitSettings: what every foundation tool rests on: the foundation texts and
// message boxes, the configuration blocks, the settings document (the "permit"
// element of the foundation settings file) with the file's remembered path ("PMXM"),
// the destination story and layer of created elements, and the exterior detection
// the plinth page sets for the wall lines.
//
// Guarantees:
//   - the document is replaced only by a successful load; a failed load keeps it;
//   - "PMXM" is outside data: it is read within the bytes present, and a path that
//     is not UTF-8 or holds a zero byte is no path (the default file is loaded);
//   - the scripts of a settings file run with every library only when the file is
//     the data folders' own file of its name; any other file's scripts run without
//     files, processes, modules or debug access. Every load names the file in the
//     notices, with which of the two it is;
//   - "unset" story (kPermitStoryUnset) is no story index the tools make: stories
//     may be negative (the foundation story lies below the lowest).
#pragma once
#include <cstdarg>
#include <functional>
#include <string>

#include "Core/Services.hpp"
#include "FoundationDrawings/PermitEnv.hpp"
#include "GSRoot/Definitions.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemNotify.hpp"
#include "KlLua/LuaHandler.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;

// The foundation settings file, and the one a Finnish host reads.
constexpr const char* kPermitFileName = "SparvikFoundation.xml";
constexpr const char* kPermitFileNameFin = "SparvikFoundationFin.xml";
constexpr const char* kPermitRootTag = "permit";
// The configuration block holding the settings file's path.
constexpr const char* kPermitPathTag = "PMXM";
// A story not set yet: the largest 16-bit value, no story the tools make.
constexpr Int16 kPermitStoryUnset = 32767;
// A layer not set yet.
constexpr Int32 kPermitLayerUnset = 0;

// Texts of foundation list B used by the settings.
namespace PermitText {
constexpr Int32 kTitle = 1;          // "Frame foundation"
constexpr Int32 kUntrusted = 15;     // "Foundation settings file %s lies outside the data folders: ..."
constexpr Int32 kReadFailed = 4;     // "Reading file %s failed."
constexpr Int32 kXmlFailed = 5;      // "Reading XML-file %s failed.\nLine: %d\nColumn: %d"
constexpr Int32 kOpenTitle = 16;     // "Open foundation drawing setting file"
constexpr Int32 kOpenFilter = 17;    // "XML-files (*.xml)|*.xml|All (*.*)|*.*|"
constexpr Int32 kNotLoaded = 18;     // "Setting file has not been loaded."
}  // namespace PermitText

// How the scripts of element descriptions run: the language their "lang" children
// are compared with, and the libraries their states get.
struct CPermitScriptOptions {
  std::string lang = "eng";
  ScriptLibraries libraries = ScriptLibraries::Embedded;
};

class CPermitSettings : public kl::IAcadElemNotifyEvents {
 public:
  explicit CPermitSettings(const CFrameServices& services) : services_(services) {}
  virtual ~CPermitSettings() = default;
  CPermitSettings(const CPermitSettings&) = delete;
  CPermitSettings& operator=(const CPermitSettings&) = delete;

  const CFrameServices& Services() const { return services_; }

  // --- texts and boxes ---------------------------------------------------------
  // Text #index of foundation list B (at most 255 bytes); "string #<B>/<index> not
  // found" when the list has none.
  std::string GetStr(Int32 index) const;
  char* GetStrBuf(char* buffer, std::size_t size, Int32 index) const;
  // A plain message box of text #index used as a format (at most 1023 bytes).
  Int32 AlertResF(Int32 index, ...) const;

  // --- configuration blocks ----------------------------------------------------
  const void* GetCfgBlock(const char* tag, const kl::CAcadChunk** header, Int32 flags) const;
  void SetCfgBlock(const char* tag, Int32 length, Int32 version, const void* data, Int32 flags) const;

  // --- the settings document ----------------------------------------------------
  // Reloads the document from the remembered file, else the default file of the
  // data folders; nothing found or a failed load keeps the document.
  void LoadSettings();
  // Loads one file (its path UTF-8); with report, a failure shows #4 or #5. On
  // success the path is remembered in "PMXM".
  bool LoadSettingsFile(const std::string& path, bool report);
  // The remembered path; false when there is none.
  bool GetSettingsPath(std::string& path) const;
  // The node at the path below the document's root; empty when absent.
  XMLItem GetNode(const char* path) const;
  const XMLItem& Root() const { return root_; }
  // The path of the file the document came from (empty before the first load).
  const std::string& LoadedPath() const { return loadedPath_; }
  // Whether the loaded file is the data folders' own (its scripts trusted).
  bool Trusted() const { return trusted_; }
  CPermitScriptOptions ScriptOptions() const;

  // --- exterior detection of the wall lines (set by the plinth page) ------------
  Int32 exteriorMode = 0;     // 0, 1 or 2
  CklgeoPolyList interiorArea;

  // --- project events ----------------------------------------------------------
  // Closes the foundation palette; filled by the palette's installer.
  std::function<void()> closePalette;
  void OnProjectEvent(Int32 code, Int32 param) override;

  // For tests: back to the state at the add-on's start.
  void ResetForTest();

 private:
  // The remembered path, or none for a block that holds no usable path (false).
  enum class Remembered { None, Missing, Path };
  Remembered ReadPath(std::string& path) const;

  const CFrameServices& services_;
  XMLItem root_;
  std::string loadedPath_;
  bool trusted_ = false;
};

// The destination story of created elements (root: the document's root): story 0
// for an empty "floor", the story of that name (any case), else a new story of that
// name below the lowest, made by the host's story command inside the command (its
// index the lowest's minus 1; the scope's stories read again). "Path %s is missing."
// without "floor"; "Creating storey %s failed." with the host's error.
Int16 GetDestinationStory(const XMLItem& root, CFrameCmdContext& ctx);
// The destination layer: 1 for an empty "layer", else that layer made usable
// (created when missing, shown, unlocked, no questions); the host's error otherwise.
Int32 GetDestinationLayer(const XMLItem& root, CFrameCmdContext& ctx);

// "PMXM"'s data for the path: a counted list of one string.
std::string PermitPathBlock(const std::string& path);
