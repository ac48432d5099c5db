// The foundation palette's settings page (PermitSettingTool.hpp).
#include "FoundationPages/PermitSettingTool.hpp"

#include <cstring>
#include <string>

#include "IO/PathSeparator.hpp"
#include "KlHost/ExceptionReport.hpp"
#include "KlHost/UiServices.hpp"
#include "SpText/TextFormat.hpp"

namespace {
// Shows which settings file is in use and lets the user load another one or open its folder.
// RefreshPage puts the remembered path into the path field. Open starts the file dialog from that
// path and refreshes the field once the chosen file has loaded, while ShowFolder passes the path's
// folder to the shell. DoCommand routes the two buttons and reports an exception from either.
constexpr std::size_t kPathMax = 260;  // the open dialog's path, terminator included
}

CPermitSettingTool::CPermitSettingTool(CPermitToolPalette& palette, DG::TabControl& tab)
    : CPermitToolChild(palette, tab, kPermitSettingsDialog, nullptr),
      path(*this, kPath),
      open_(*this, kOpen),
      showFolder_(*this, kShowFolder) {
  Observe({&open_, &showFolder_});
}

void CPermitSettingTool::RefreshPage() {
  std::string remembered;
  // Without a remembered path the field is emptied, so no earlier path stays on show.
  path.SetText(PermitSettings().GetSettingsPath(remembered) ? remembered : std::string());
}

void CPermitSettingTool::ShowPageHelp() { ShowToolHelp("sppalfoundset"); }

void CPermitSettingTool::DoCommand(Int32 itemId) {
  try {
    if (itemId == kOpen) Open();
    if (itemId == kShowFolder) ShowFolder();
  } catch (const std::exception& e) {
    kl::ReportException(PermitLangRecord().msgBase, e);
  }
}

void CPermitSettingTool::Open() {
  CPermitSettings& settings = PermitSettings();
  char file[kPathMax] = {};
  std::string remembered;
  if (settings.GetSettingsPath(remembered)) StrPrintf(file, sizeof file, "%s", remembered.c_str());
  const std::string title = settings.GetStr(PermitText::kOpenTitle);
  const std::string filter = settings.GetStr(PermitText::kOpenFilter);
  if (!FileDialog(false, file, sizeof file, title.c_str(), filter.c_str(), "xml", true)) return;
  // A file that does not load leaves the shown path as it was.
  if (settings.LoadSettingsFile(file, true)) RefreshPage();
}

void CPermitSettingTool::ShowFolder() {
  std::string remembered;
  // A remembered path that is empty counts as not loaded too.
  if (!PermitSettings().GetSettingsPath(remembered) || remembered.empty()) {
    PermitSettings().AlertResF(PermitText::kNotLoaded);
    return;
  }
  const std::string folder = IO::FolderOfPath(remembered);
  if (!folder.empty()) ShellOpen(folder.c_str());
}
