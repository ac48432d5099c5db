// The settings dialog, the application of a changed settings record, and the
// carrying of a user file into a new user settings folder.
#include "Core/PrefsDlg.hpp"

#include <strings.h>

#include <cstdlib>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Lifecycle.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/Services.hpp"
#include "Core/XmlBase.hpp"
#include "KlHost/HostFiles.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/IconList.hpp"
#include "SpSystem/Folders.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpText/FileText.hpp"
#include "SpText/TextFormat.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

constexpr const char* kHelpAnchor = "spdlgprefs";
// The build the version line names.
constexpr const char* kBuildDate = "Oct 19 2020";
constexpr const char* kJointPresetsFile = "SparvikTenonMortPresets.xml";
constexpr Int32 kStrWriteFailed = 14;
// Bounds the search for the current language when the dialog opens; a popup entry beyond this
// count would not be found there.
constexpr std::size_t kLanguageCount = 6;
constexpr std::size_t kFolderMax = 1024;

bool FolderExistsMapped(const char* folder) {
  // An empty path counts as missing without asking the host, and the path is mapped before the
  // check.
  return folder[0] != '\0' && kl::FolderExists(SpSystem::MapHostDataPath(folder).c_str());
}

// The language code of popup entry n (from 1): "Eng" ... "Ita".
std::string LanguageOfEntry(Int32 n) {
  const std::string all = kPrefsLanguages;
  std::size_t from = 0;
  // Each pass steps over one comma, so entry 1 starts at 0 and entry 3 after the second comma.
  // Running out of commas leaves npos, which gives an empty code below.
  for (Int32 i = 1; i < n && from != std::string::npos; ++i) {
    from = all.find(',', from);
    if (from != std::string::npos) ++from;
  }
  if (n < 1 || from == std::string::npos) return std::string();
  // The last entry has no comma after it: find gives npos, the count becomes huge and substr cuts
  // it at the end of the text.
  return all.substr(from, all.find(',', from) - from);
}

// The XML text of a document, or empty when it has none.
std::string DocumentText(const XMLItem& root) {
  if (root.IsEmpty()) return std::string();
  char* text = XMLItem::ToText(root, true);
  if (text == nullptr) return std::string();
  std::string result = text;
  // The text was handed over on the C heap, so it is copied into the result first and released
  // with free, not delete.
  std::free(text);
  return result;
}

// Shift+OK: the merged materials and element types on the clipboard, for support.
void CopyMergedXmlToClipboard(CFrameLogSink& log) {
  std::string text;
  const std::string blocks = DocumentText(Blocks().Root());
  if (!blocks.empty()) text += "*** SparvikBlocks ***\r\n" + blocks;
  // The element types come from an optional hook; without it the clipboard gets the materials
  // alone.
  if (GetLifecycleHooks().elementTypesDocument) {
    const std::string elements = DocumentText(GetLifecycleHooks().elementTypesDocument());
    if (!elements.empty()) text += "\r\n\r\n*** SparvikElements ***\r\n" + elements;
  }
  CopyTextToClipboard(text.c_str(), true);
  log.Log(nullptr, "DEBUG: Changed xml copied to clipboard");
}

}  // namespace

// --- the dialog ----------------------------------------------------------------------------

CFramePrefsDlg::CFramePrefsDlg(const CFrameServices& services)
    : DG::ModalDialog(EnvOwn().LangRecord().strBase + kPrefsDlgRes),
      services_(services),
      config_(services.Config()),
      help_(services, *this, kHelpAnchor),
      ok_(*this, kOk),
      cancel_(*this, kCancel),
      group_(*this, kGroup),
      defaultFolder_(*this, kDefaultFolder),
      selectedFolder_(*this, kSelectedFolder),
      dataFolder_(*this, kDataFolderEdit),
      browseData_(*this, kBrowseData),
      defaultFolderText_(*this, kDefaultFolderText),
      warning_(*this, kWarning),
      language_(*this, kLanguage),
      version_(*this, kVersion),
      userFolderLabel_(*this, kUserFolderLabel),
      userFolder_(*this, kUserFolderEdit),
      browseUser_(*this, kBrowseUser) {
  Attach(static_cast<DG::PanelObserver&>(*this));
  for (DG::Button* b : {&ok_, &cancel_, &browseData_, &browseUser_}) b->Attach(*this);
  defaultFolder_.Attach(*this);
  selectedFolder_.Attach(*this);
  dataFolder_.Attach(*this);
  userFolder_.Attach(*this);
  char version[128];
  // The item's own text is the format that takes the build date. SetText then replaces it, so the
  // format can be used only once per dialog.
  StrPrintf(version, sizeof version, version_.GetText().c_str(), kBuildDate);
  version_.SetText(version);
}

// Mirrors the constructor: an item attached there has to be detached here, before the members are
// destroyed.
CFramePrefsDlg::~CFramePrefsDlg() {
  Detach(static_cast<DG::PanelObserver&>(*this));
  for (DG::Button* b : {&ok_, &cancel_, &browseData_, &browseUser_}) b->Detach(*this);
  defaultFolder_.Detach(*this);
  selectedFolder_.Detach(*this);
  dataFolder_.Detach(*this);
  userFolder_.Detach(*this);
}

void CFramePrefsDlg::PanelOpened(const DG::PanelOpenEvent&) {
  GuardPanelCall(services_, "settings dialog opened", [&] {
    // The warning's text is the message format. It is kept before RefreshWarning overwrites the
    // item with a finished message or nothing.
    warningTemplate_ = warning_.GetText();
    if (copy_.Byte(Frs1::kDataFolderFirst) != 0)
      selectedFolder_.Select();
    else
      defaultFolder_.Select();
    const std::string derived = config_.DerivedDataFolder();
    // A derived folder that does not exist is shown as empty text.
    defaultFolderText_.SetText(kl::FolderExists(derived.c_str()) ? derived : std::string());
    dataFolder_.SetText(copy_.Text(Frs1::kDataFolder));
    userFolder_.SetText(GetUserSettingsPath(copy_, nullptr));
    // RefreshWarning stores both edits in copy_, so it must follow their filling; earlier it would
    // overwrite the settings with whatever the edits held before.
    RefreshWarning();

    FillIconListFromText(kPrefsLanguages, language_, 0);
    const char* override = copy_.Text(Frs1::kLanguage);
    const char* current = override[0] != '\0' ? override : EnvOwn().LangRecord().code;
    // Popup entries count from 1, and the first one stands when no code matches. The value is
    // remembered so that closing can tell a real choice from an untouched popup.
    openedLanguage_ = 1;
    for (Int32 n = 1; n <= static_cast<Int32>(kLanguageCount); ++n)
      if (strcasecmp(LanguageOfEntry(n).c_str(), current) == 0) openedLanguage_ = n;
    language_.SetValue(openedLanguage_);
  });
  help_.OnOpened(*this);
}

void CFramePrefsDlg::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) {
  // A cancelled or already refused close stores nothing here, and after a cancel Run throws the
  // whole copy away.
  if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
  GuardPanelCall(services_, "settings dialog closed", [&] {
    copy_.Byte(Frs1::kDataFolderFirst) = selectedFolder_.IsSelected() ? 1 : 0;
    copy_.SetText(Frs1::kDataFolder, dataFolder_.GetText().c_str());
    copy_.SetText(Frs1::kUserFolder, userFolder_.GetText().c_str());
    // The language is stored only when the user picked another entry. Otherwise an empty setting,
    // which follows the environment's language, would turn into a fixed one.
    if (language_.GetValue() != openedLanguage_)
      copy_.SetText(Frs1::kLanguage, LanguageOfEntry(language_.GetValue()).c_str());
  });
}

void CFramePrefsDlg::ButtonClicked(const DG::ButtonClickEvent& ev) {
  GuardPanelCall(services_, "settings dialog button", [&] {
    const DG::Item* source = ev.GetSource();
    // The button only asks for the close; PanelCloseRequested does the storing when the request
    // arrives.
    if (source == &ok_) PostCloseRequest(DG::Accept);
    if (source == &cancel_) PostCloseRequest(DG::Cancel);
    if (source == &browseData_) Browse(dataFolder_);
    if (source == &browseUser_) Browse(userFolder_);
  });
}

void CFramePrefsDlg::RadioItemChanged(const DG::RadioItemChangeEvent&) {
  GuardPanelCall(services_, "settings dialog folder choice", [&] { RefreshWarning(); });
}

void CFramePrefsDlg::TextEditChanged(const DG::TextEditChangeEvent&) {
  GuardPanelCall(services_, "settings dialog folder", [&] { RefreshWarning(); });
}

void CFramePrefsDlg::Browse(DG::TextEdit& edit) {
  char folder[kFolderMax] = "";
  // A cancelled folder choice leaves the edit as it was.
  if (!BrowseForFolder(folder, sizeof folder, edit.GetText().c_str(), true)) return;
  edit.SetText(folder);
  RefreshWarning();
}

// Brings the copy up to date with both edits and names at most one missing folder, the data folder
// before the user folder. With the default location chosen and both edits empty there is no
// warning.
void CFramePrefsDlg::RefreshWarning() {
  copy_.SetText(Frs1::kDataFolder, dataFolder_.GetText().c_str());
  // The user folder is its own setting: it reaches the copy whatever the data folder.
  copy_.SetText(Frs1::kUserFolder, userFolder_.GetText().c_str());
  const char* data = copy_.Text(Frs1::kDataFolder);
  const char* user = copy_.Text(Frs1::kUserFolder);
  // With "Default location" an empty selected folder is no setting to warn about.
  const bool dataMatters = selectedFolder_.IsSelected() || data[0] != '\0';
  const char* missing = nullptr;
  // With the selected folder chosen, an empty data text counts as missing too, so missing may
  // point to an empty string; only null means that nothing is wrong.
  if (dataMatters && !FolderExistsMapped(data))
    missing = data;
  else if (user[0] != '\0' && !kl::FolderExists(user))
    missing = user;
  if (missing == nullptr) {
    warning_.SetText("");
    return;
  }
  // Leaves 256 characters for the message around a folder of full length.
  char text[kFolderMax + 256];
  StrPrintf(text, sizeof text, warningTemplate_.c_str(), missing);
  warning_.SetText(text);
}

void CFramePrefsDlg::Run(CFrameSettings& settings) {
  CFramePrefsDlg dialog(settings.Services());
  // The dialog edits its own copy of the record, so a cancel needs no undoing.
  dialog.Copy() = settings.Block();
  if (!dialog.Invoke()) return;
  // The old record is saved before it is overwritten, because ApplyPrefs finds out what changed by
  // comparing the two.
  const CFrameSettingsBlock previous = settings.Block();
  settings.Block() = dialog.Copy();
  settings.Block().TerminateTexts();
  settings.ApplyPrefs(previous);
  // The new settings are already in effect here; a failed write only alerts the user and does not
  // take them back.
  if (!settings.WriteCfgFile()) settings.AlertResF(kStrWriteFailed, settings.CfgPath().c_str());
  // Shift is read after the settings are applied, so it must still be down then, and the clipboard
  // gets the reloaded documents.
  if (SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift)) CopyMergedXmlToClipboard(settings.LogSink());
}

void CFrameSettings::RunSettingsDialog() { CFramePrefsDlg::Run(*this); }

// --- applying the record ------------------------------------------------------------------

void CFrameSettings::ApplyPrefs(const CFrameSettingsBlock& previous) {
  // Four characters cover a three-letter code and its end. Going from an empty setting to "Eng"
  // counts as a change, even if the environment's language was English already.
  const bool languageChanged = std::strncmp(Block().Text(Frs1::kLanguage), previous.Text(Frs1::kLanguage), 4) != 0;
  // The derived data folder starts from the default again.
  config_.SetBlocksPath(std::string());
  // The materials are reloaded after the path is emptied, so that the load does not start from the
  // folder derived for the old settings.
  Blocks().Load(true);
  LifecycleHooks& hooks = GetLifecycleHooks();
  if (hooks.reloadFascias) hooks.reloadFascias();
  if (hooks.reloadElementTypes) hooks.reloadElementTypes(&previous);
  CopyUserFileToNewFolder(Block(), &previous, kJointPresetsFile);
  RefreshAllToolPalettes(&previous);
  // A new language closes and restores the palettes on top of the refresh above; the configuration
  // is saved while they are still open.
  if (languageChanged) {
    SaveCfg();
    CloseAllToolPalettes();
    RestorePalettes();
  }
}

// Returns true only when a file was really copied. No previous record, an unchanged folder
// setting, a file already in place and a failed copy all give false.
bool CopyUserFileToNewFolder(const CFrameSettingsBlock& block, const CFrameSettingsBlock* previous, const char* name) {
  if (previous == nullptr || name == nullptr) return false;
  if (std::strcmp(block.Text(Frs1::kUserFolder), previous->Text(Frs1::kUserFolder)) == 0) return false;
  const std::string target = GetUserSettingsPath(block, name);
  // A nonzero time means that the new folder already has this file. It is kept, so switching back
  // to a folder used before does not overwrite its presets.
  if (kl::GetFileModTime(target.c_str()) != 0) return false;
  const std::string source = GetUserSettingsPath(*previous, name);
  return CopyFileData(source.c_str(), target.c_str(), true) == kCopyOk;
}
