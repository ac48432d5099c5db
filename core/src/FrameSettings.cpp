// The configuration file and the settings record: reading, saving, tool blocks,
// the drawing plane and the data-folder rules.
#include "Core/FrameSettings.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/PaletteSet.hpp"
#include "Core/XmlBase.hpp"
#include "IO/PathSeparator.hpp"
#include "SpSystem/Folders.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/HostFiles.hpp"
#include "KlHost/ResStrings.hpp"
#include "SpText/TextFormat.hpp"

namespace {

constexpr std::size_t kPathMax = 260;
// A plane's normal counts as a unit vector within this much.
constexpr double kUnitNormalTolerance = 0.001;
// A normal with z below this points down and is turned round.
constexpr double kDownwardZ = -1e-4;

// The tags of the add-on's own blocks in the configuration file.
constexpr const char* kReservedTags[] = {
    "FRS1", "TBJE", "TBAD", "TBSI", "TBAE", "TBCO", "TBGR", "TBBA", "TBCJ", "TBDT", "TBLI", "TBPR", "TBRE",
    "TBRT", "TBRP", "FEAE", "FEBO", "FEPD", "FEPR", "FEWE", "FENA", "FECC", "FECO", "FEOO", "FEOE", "FEMR",
    "FESE", "FCAE", "FADL", "FAPA", "FTAE", "TRDD", "TRED", "FOCS", "FODR", "FOGR", "FOJS", "FOLJ", "FOMT",
    "FORF", "PMXM", "PMBA"};

bool FileExists(const std::string& path) { return !path.empty() && kl::GetFileModTime(path.c_str()) != 0; }

std::string CutPath(std::string path) {
  if (path.size() > kPathMax - 1) path.resize(kPathMax - 1);
  return path;
}

}  // namespace

CFrameSettings::CFrameSettings() {
  const char* fixed[] = {"{62E4BE5A-8A8D-4332-BCEF-576D35CFDF77}", "{87A2CD79-A277-429b-BE6A-F456F7D22961}",
                         "{616A4902-C75E-4D30-8DF7-97162F8B2154}", "{46A09C3B-7574-4983-A84A-4511C3E8E76F}",
                         "{058ADC72-7F13-4C1E-BB0A-BCDC1858D562}"};
  for (int i = 0; i < 5; ++i) libPartGuids_[4 + i] = GS::Guid::Parse(fixed[i]);
}

CFrameSettings& Settings() {
  static CFrameSettings settings;
  return settings;
}

void CFrameSettings::ResetForTest() {
  cfgPath_.clear();
  store_.Clear();
  blocksPath_.clear();
  ownLibInd_.clear();
  block_.Clear();
  logLines_ = 0;
  plane_[0] = plane_[1] = plane_[3] = 0;
  plane_[2] = 1;
  planeSet_ = rebuildRequested_ = false;
  finalSaveDone_ = startPending_ = deferredDone_ = notifySuspended_ = listening_ = false;
  eventCount_ = 0;
  std::fill(std::begin(events_), std::end(events_), 0);
  lastHelpMs_ = 0;
  helpAsked_ = false;
  changes_.Clear();
  changes_.ClearLastApplied();
  changes_.keepApplied = false;
  reminder_ = false;
}

void CFrameSettings::ReadCfg(const std::string& path) {
  cfgPath_ = CutPath(path);
  store_.Clear();
  store_.ReadFile(cfgPath_.c_str());  // a missing or malformed file leaves the store empty
  block_.Clear();
  const kl::CAcadChunk* header = nullptr;
  const void* data = store_.GetChunk(kCfgTag, &header);
  if (data == nullptr) return;
  std::memcpy(block_.bytes.data(), data, std::min<std::size_t>(header->length, Frs1::kSize));
  block_.TerminateTexts();
  if (block_.Byte(Frs1::kFoldersUtf8) == 0) {
    // A record written before folder texts were kept in UTF-8.
    kl::ConvertTextToUtf8(block_.Text(Frs1::kDataFolder), 256, false);
    kl::ConvertTextToUtf8(block_.Text(Frs1::kUserFolder), 256, false);
    block_.TerminateTexts();
  }
  block_.Byte(Frs1::kFoldersUtf8) = 1;
}

void CFrameSettings::SaveCfg() {
  for (const PaletteOpenFlag& f : kPaletteOpenFlags) block_.Byte(f.offset) = ToggleToolPalette(f.type, 0) ? 0 : 1;
  block_.Byte(Frs1::kFoldersUtf8) = 1;
  store_.SetChunk(kCfgTag, static_cast<Int32>(Frs1::kSize), 0, block_.bytes.data());
}

bool CFrameSettings::WriteCfgFile() {
  // The file always carries the record as it is now, not as last stored.
  block_.Byte(Frs1::kFoldersUtf8) = 1;
  store_.SetChunk(kCfgTag, static_cast<Int32>(Frs1::kSize), 0, block_.bytes.data());
  if (store_.WriteFile(cfgPath_.c_str())) return true;
  LogF(nullptr, "Writing file %s failed.", cfgPath_.c_str());
  return false;
}

const void* CFrameSettings::GetCfgBlock(const char* tag, const kl::CAcadChunk** header, Int32 flags) const {
  if (header != nullptr) *header = nullptr;
  if ((flags & 1) == 0) return nullptr;
  return store_.GetChunk(tag, header);
}

void CFrameSettings::SetCfgBlock(const char* tag, Int32 length, Int32 version, const void* data, Int32 flags) {
  store_.SetChunk(tag, length, version, (flags & 1) != 0 ? data : nullptr);
}

bool CFrameSettings::IsReservedCfgTag(const char* tag) {
  if (tag == nullptr) return false;
  for (const char* reserved : kReservedTags)
    if (std::strncmp(reserved, tag, 4) == 0) return true;
  return false;
}

void CFrameSettings::SetUpdateAutomationOff(bool off) {
  block_.Byte(Frs1::kUpdateOff) = off ? 1 : 0;
  UpdateAllToolPaletteTitles();
}

void CFrameSettings::SetDrawingPlane(const double* plane) {
  if (plane == nullptr) {
    planeSet_ = false;
  } else {
    const double length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (std::fabs(length - 1.0) > kUnitNormalTolerance) {
      kl::CAcadException bad("Bad plane - cannot set");
      bad.errorCode = kFrameError;
      throw bad;
    }
    std::copy(plane, plane + 4, plane_);
    if (plane_[2] < kDownwardZ)
      for (double& v : plane_) v = -v;
    planeSet_ = true;
  }
  UpdateAllToolPaletteTitles();
}

// --- folders -------------------------------------------------------------------------

namespace {
// The block's user settings folder when it is set and exists, else special folder 5.
std::string UserFolderOf(const CFrameSettingsBlock& block) {
  const char* chosen = block.Text(Frs1::kUserFolder);
  if (chosen[0] != '\0' && kl::FolderExists(chosen)) return chosen;
  char folder[kPathMax];
  if (kl::GetSpecialFolder(5, folder, sizeof folder) != NoError) return std::string();
  return folder;
}
}  // namespace

std::string CFrameSettings::UserFolder() const { return UserFolderOf(block_); }

std::string GetUserSettingsPath(const CFrameSettingsBlock& block, const char* name) {
  return CutPath(IO::JoinPath(UserFolderOf(block), name != nullptr ? name : ""));
}

std::string CFrameSettings::DerivedDataFolder() const {
  // "SparvikData" beside the folder that holds the materials file.
  const std::string fileFolder = IO::FolderOfPath(blocksPath_);
  if (!fileFolder.empty()) {
    const std::string parent = IO::FolderOfPath(std::string_view(fileFolder).substr(0, fileFolder.size() - 1));
    if (!parent.empty()) {
      const std::string derived = parent + "SparvikData" + IO::kPathSeparatorText;
      if (kl::FolderExists(derived.c_str())) return derived;
    }
  }
  // The built-in default, in the host's form, is where this system keeps its data folder.
  return SpSystem::MapHostDataPath(SpSystem::kHostDataFolderName);
}

bool CFrameSettings::FindDataFile(const char* name, std::string& path, bool userFolderFirst) const {
  const std::string file = name != nullptr ? name : "";
  if (userFolderFirst) {
    path = CutPath(IO::JoinPath(UserFolder(), file));
    if (file.empty() || FileExists(path)) return true;
  }
  std::string folders[2];
  int count = 0;
  const char* selected = block_.Text(Frs1::kDataFolder);
  const std::string derived = DerivedDataFolder();
  const std::string chosen = selected[0] != '\0' ? SpSystem::MapHostDataPath(selected) : std::string();
  if (block_.Byte(Frs1::kDataFolderFirst) != 0 && !chosen.empty()) folders[count++] = chosen;
  folders[count++] = derived;
  if (count == 1 && !chosen.empty()) folders[count++] = chosen;
  for (int i = 0; i < count; ++i) {
    path = CutPath(IO::JoinPath(folders[i], file));
    if (file.empty() ? kl::FolderExists(folders[i].c_str()) : FileExists(path)) return true;
  }
  // Found nowhere: the path names the file in the preferred folder.
  path = CutPath(IO::JoinPath(folders[0], file));
  return false;
}
