// The configuration file and the settings record, and the data-folder rules.
#include "Core/ConfigStore.hpp"

#include <algorithm>
#include <cstring>

#include "Core/XmlBase.hpp"
#include "IO/PathSeparator.hpp"
#include "KlHost/HostFiles.hpp"
#include "KlHost/ResStrings.hpp"
#include "SpSystem/Folders.hpp"

namespace {

constexpr std::size_t kPathMax = 260;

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

// The block's user settings folder when it is set and exists, else special folder 5.
std::string UserFolderOf(const CFrameSettingsBlock& block) {
  const char* chosen = block.Text(Frs1::kUserFolder);
  if (chosen[0] != '\0' && kl::FolderExists(chosen)) return chosen;
  char folder[kPathMax];
  if (kl::GetSpecialFolder(5, folder, sizeof folder) != NoError) return std::string();
  return folder;
}

}  // namespace

void CFrameConfigStore::Clear() {
  path_.clear();
  store_.Clear();
  blocksPath_.clear();
  block_.Clear();
}

void CFrameConfigStore::Read(const std::string& path) {
  path_ = CutPath(path);
  store_.Clear();
  store_.ReadFile(path_.c_str());  // a missing or malformed file leaves the store empty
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

void CFrameConfigStore::StoreRecord() {
  block_.Byte(Frs1::kFoldersUtf8) = 1;
  store_.SetChunk(kCfgTag, static_cast<Int32>(Frs1::kSize), 0, block_.bytes.data());
}

bool CFrameConfigStore::Write() {
  // The file always carries the record as it is now, not as last stored.
  StoreRecord();
  return store_.WriteFile(path_.c_str());
}

const void* CFrameConfigStore::GetBlock(const char* tag, const kl::CAcadChunk** header, Int32 flags) const {
  if (header != nullptr) *header = nullptr;
  if ((flags & 1) == 0) return nullptr;
  return store_.GetChunk(tag, header);
}

void CFrameConfigStore::SetBlock(const char* tag, Int32 length, Int32 version, const void* data, Int32 flags) {
  store_.SetChunk(tag, length, version, (flags & 1) != 0 ? data : nullptr);
}

bool CFrameConfigStore::IsReservedTag(const char* tag) {
  if (tag == nullptr) return false;
  for (const char* reserved : kReservedTags)
    if (std::strncmp(reserved, tag, 4) == 0) return true;
  return false;
}

// --- folders -------------------------------------------------------------------------

std::string CFrameConfigStore::UserFolder() const { return UserFolderOf(block_); }

std::string GetUserSettingsPath(const CFrameSettingsBlock& block, const char* name) {
  return CutPath(IO::JoinPath(UserFolderOf(block), name != nullptr ? name : ""));
}

std::string CFrameConfigStore::DerivedDataFolder() const {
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

bool CFrameConfigStore::FindDataFile(const char* name, std::string& path, bool userFolderFirst) const {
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
