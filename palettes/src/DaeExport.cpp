// The rendering hand-off: the target path, the DAE export add-on's command through
// the host's parameter list, and the program start through an argument vector.
#include "Palettes/DaeExport.hpp"

#include <cstring>
#include <filesystem>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/Services.hpp"
#include "Core/SettingsBlock.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/Messages.hpp"
#include "KlUi/UiHelpers.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpSystem/Programs.hpp"
#include "SpText/TextFormat.hpp"

namespace {

constexpr Int32 kStrNot3D = 159;         // "Please switch to 3D window before Lumivar export."
constexpr Int32 kStrFindRenderer = 160;  // "Cannot find Lumivar executable. ..."
constexpr Int32 kStrLaunchFailed = 162;  // "Launching Lumivar failed:\n\n%s"
constexpr Int32 k3DWindow = 4;
constexpr Int32 kMsgYesNoCancel = 3;
constexpr Int32 kAnswerYes = 6;
constexpr Int32 kAnswerNo = 7;
constexpr std::size_t kRenderPathField = 256;  // the settings record's text field, terminator included
constexpr std::size_t kDialogPathRoom = 4096;
constexpr const char* kTextureSuffix = "_dae_textures";
constexpr const char* kSaveFailed = "Saving file %s failed: %s\n\nSaving is supported from ArchiCAD 18 build 4006";

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

bool CopyIfFits(const std::string& text, char* buffer, std::size_t size) {
  if (buffer == nullptr || text.size() >= size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// The folder part of a path (up to its last separator), empty when it has none.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The path without the extension of its last component.
std::string WithoutExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

void ShowSaveFailed(const std::string& path, GSErrCode err) {
  MsgBoxF(kSaveFailed, path.c_str(), kl::AcadErrName(err));
}

// One text parameter into the host's list; the host refuses a text that does not fit.
GSErrCode AddTextParam(GSHandle params, const char* name, const std::string& text) {
  HostAddOnCommandParam param{};
  if (text.size() >= sizeof param.text) return APIERR_BADPARS;
  param.type = HostCmdParType::Text;
  std::strncpy(param.name, name, sizeof param.name - 1);
  std::memcpy(param.text, text.c_str(), text.size() + 1);
  return ACAPI_AddOnCommand_AddParam(params, &param);
}

// The export add-on's 'SAVE'; the host's or the list's error.
GSErrCode CallDaeSave(const std::string& path, const std::string& textureDir) {
  GSHandle params = nullptr;
  GSErrCode err = ACAPI_AddOnCommand_InitParams(&params);
  if (err == NoError) err = AddTextParam(params, "path", path);
  if (err == NoError) err = AddTextParam(params, "textureDir", textureDir);
  if (err == NoError) {
    const HostModulID target{kDaeDeveloperId, kDaeLocalId};
    err = ACAPI_AddOnCommand_Call(&target, kDaeSaveCommand, kDaeSaveVersion, params, nullptr, true);
  }
  if (params != nullptr) {
    const GSErrCode freed = ACAPI_AddOnCommand_FreeParams(&params);
    if (params != nullptr) BMKillHandle(&params);  // a list the host did not free is the caller's
    if (err == NoError) err = freed;
  }
  return err;
}

}  // namespace

std::string ReplaceLastExtension(const std::string& path, const char* extension) {
  return WithoutExtension(path) + extension;
}

bool FindRendererExe(const CFrameServices& services, char* buffer, std::size_t size) {
  CFrameSettingsBlock& record = services.Config().Record();
  if (!SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Ctrl)) {
    const std::string remembered = record.Text(Frs1::kRenderPath);
    if (FileExists(remembered)) return CopyIfFits(remembered, buffer, size);
    if (FileExists(kDefaultRendererExe)) return CopyIfFits(kDefaultRendererExe, buffer, size);
  }
  const Int32 answer = kl::MsgBox(kMsgYesNoCancel, services.Str(kStrFindRenderer).c_str(), nullptr);
  if (answer == kAnswerNo) {
    ShellOpen(kRendererInfoPage);
    return false;
  }
  if (answer != kAnswerYes) return false;
  char chosen[kDaeMaxPath + 1] = {};
  if (!FileDialog(false, chosen, sizeof chosen, "Find LVPower.exe", "LVPower.exe", "exe", true)) return false;
  if (!CopyIfFits(chosen, buffer, size)) return false;
  // Remembered only whole: a cut path would name another file.
  if (std::strlen(chosen) < kRenderPathField) record.SetText(Frs1::kRenderPath, chosen);
  return true;
}

void ExportDaeAndRender(const CFrameServices& services) {
  if (GetCurrWindowType() != k3DWindow) {
    kl::MsgBox(0, services.Format(kStrNot3D).c_str(), nullptr);
    return;
  }
  const bool saveOnly = SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift);
  HostProjectInfo project{};
  const bool hasFile =
      HostEnvironment_GetProjectInfo(&project) == NoError && project.untitled == 0 && project.projectPath[0] != '\0';
  const std::string projectPath =
      hasFile ? std::string(project.projectPath, strnlen(project.projectPath, sizeof project.projectPath)) : "";
  std::string path;
  if (saveOnly || !hasFile) {
    // Room for any path the dialog may give, so that one too long for a DAE path
    // is refused below with the failure message instead of failing the dialog.
    char chosen[kDialogPathRoom] = {};
    const std::string suggestion = hasFile ? ReplaceLastExtension(projectPath, ".dae") : std::string();
    if (suggestion.size() <= kDaeMaxPath) std::memcpy(chosen, suggestion.c_str(), suggestion.size() + 1);
    if (!FileDialog(true, chosen, sizeof chosen, "Save as DAE", "*.dae", "dae", true)) return;
    path = chosen;
  } else {
    path = ReplaceLastExtension(projectPath, ".dae");
  }
  if (path.size() > kDaeMaxPath) {
    ShowSaveFailed(path, APIERR_BADPARS);
    return;
  }
  char exe[kDaeMaxPath + 1] = {};
  if (!saveOnly && !FindRendererExe(services, exe, sizeof exe)) return;

  const std::string textureDir = WithoutExtension(path) + kTextureSuffix;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::u8path(textureDir), ec);
  GSErrCode err = NoError;
  {
    kl::CAcadWaitCursor wait;
    err = CallDaeSave(path, textureDir);
  }
  if (err != NoError) {
    ShowSaveFailed(path, err);
    return;
  }
  if (saveOnly) return;
  const std::string program = exe;
  const std::string commandLine = "\"" + program + "\" \"" + path + "\"";
  if (!SpSystem::StartProgramIn({program, path}, FolderOf(program)))
    kl::MsgBox(0, services.Format(kStrLaunchFailed, commandLine.c_str()).c_str(), nullptr);
}
