// Folder settings of the stand-in system. Folders under the root follow the
// root; the data folder and the module name are settings cleared by Reset.
#include "SpSystem/Folders.hpp"

#include <cctype>
#include <cstdlib>
#include <map>

#include "IO/PathSeparator.hpp"
#include "SpSystem/Reset.hpp"
#include "SystemState.hpp"

namespace SpSystem {

namespace {

constexpr const char* kDefaultModuleName = "Sparvik24_64.apx";
constexpr int kUserDataFolderId = 5;

struct FolderSettings {
  std::string moduleName = kDefaultModuleName;
  std::string dataFolder;  // empty: the default
  std::map<int, std::string> special;
};

FolderSettings& Folders() {
  static FolderSettings folders;
  return folders;
}

// The environment is read at each call, so a change to it takes effect at the next path asked for.
// A variable set to nothing counts as unset. The result may lack its final separator, which
// GetDataFolder adds.
std::string DefaultDataFolder() {
  const char* env = std::getenv("SPARVIK_DATA_DIR");
  if (env != nullptr && *env != 0) return env;
  return SPARVIK_DEFAULT_DATA_DIR;
}

}  // namespace

namespace Internal {
void ClearFolders() { Folders() = FolderSettings(); }
}  // namespace Internal

// Needs no separator after the root, because GetRoot already ends with one. The root is asked for
// each time and not stored, so the path follows it.
std::string GetAddOnFolder() { return GetRoot() + "addon" + IO::kPathSeparator; }
std::string GetAddOnModulePath() { return GetAddOnFolder() + Folders().moduleName; }
void SetAddOnModuleName(const std::string& fileName) {
  Folders().moduleName = fileName.empty() ? kDefaultModuleName : fileName;
}
// Goes through the special folders, so SetSpecialFolder with number 5 moves the user data folder
// too.
std::string GetUserDataFolder() { return GetSpecialFolder(kUserDataFolderId); }

std::string GetDataFolder() {
  const std::string& set = Folders().dataFolder;
  return IO::WithTrailingSeparator(set.empty() ? DefaultDataFolder() : set);
}

void SetDataFolder(const std::string& folder) { Folders().dataFolder = folder; }

// Leading separators are dropped, since the data folder brings its own: "\lib\a.txt" becomes
// "/lib/a.txt", then "lib/a.txt", and is put after the folder.
std::string DataFilePath(std::string_view relativeName) {
  std::string name(relativeName);
  for (char& c : name)
    if (c == '\\') c = IO::kPathSeparator;
  while (!name.empty() && IO::IsPathSeparator(name.front())) name.erase(0, 1);
  return GetDataFolder() + name;
}

// "C:/Sparvik/Data/Lib\a.txt" matches the 16 characters of the prefix; the rest, "Lib\a.txt",
// keeps its case and becomes "Lib/a.txt" in the data folder.
std::string MapHostDataPath(std::string_view path) {
  const std::string_view prefix(kHostDataFolderName);
  // Keeps path[i] in range below. The host folder written without its last separator has 15
  // characters and so comes back unchanged.
  if (path.size() < prefix.size()) return std::string(path);
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Only the path is lowered, so the prefix constant must stay in lower case. The cast matters
    // because tolower is undefined for negative char values, as UTF-8 bytes can be.
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
    bool same = c == prefix[i] || (prefix[i] == '\\' && IO::IsPathSeparator(c));
    if (!same) return std::string(path);
  }
  return DataFilePath(path.substr(prefix.size()));
}

void SetSpecialFolder(int id, const std::string& folder) {
  // An empty folder removes the setting, and GetSpecialFolder falls back to its default under the
  // root.
  if (folder.empty())
    Folders().special.erase(id);
  else
    Folders().special[id] = IO::WithTrailingSeparator(folder);
}

// A folder that was set wins over the defaults, also for number 5. Any number is accepted here;
// the range is checked in IO::FileSystem::GetSpecialLocation.
std::string GetSpecialFolder(int id) {
  auto it = Folders().special.find(id);
  if (it != Folders().special.end()) return it->second;
  if (id == kUserDataFolderId) return GetRoot() + "userdata" + IO::kPathSeparator;
  return GetRoot() + "special" + std::to_string(id) + IO::kPathSeparator;
}

}  // namespace SpSystem
