// Where the add-on, its user data and its data files are. The add-on folder and
// the user data folder lie under the root (Reset.hpp). The data folder (the
// add-on's shipped data files) is a setting of its own: by default the folder
// named by the environment variable SPARVIK_DATA_DIR, else the project's data/.
// All paths are UTF-8 with "/" separators; folder paths end with a separator.
#pragma once
#include <string>
#include <string_view>

namespace SpSystem {

std::string GetAddOnFolder();       // <root>/addon/
std::string GetAddOnModulePath();   // the module file in the add-on folder
void SetAddOnModuleName(const std::string& fileName);  // default "Sparvik24_64.apx"
std::string GetUserDataFolder();    // <root>/userdata/, special folder 5

std::string GetDataFolder();
void SetDataFolder(const std::string& folder);  // empty restores the default
// A file of the data folder by its relative name; backslashes in the name are
// read as separators, since data files name their folders the host's way.
std::string DataFilePath(std::string_view relativeName);
// The host's own name of the data folder, as settings and data files may hold it.
constexpr const char* kHostDataFolderName = "c:\\sparvik\\data\\";
// A path in the host's form under that folder (any case, either separator) as a
// path in the data folder; any other path is returned as it is.
std::string MapHostDataPath(std::string_view path);

// Special folders by number (IO::FileSystem::GetSpecialLocation). Unset numbers
// are <root>/special<n>/; 5 is the user data folder unless set otherwise.
void SetSpecialFolder(int id, const std::string& folder);
std::string GetSpecialFolder(int id);

}  // namespace SpSystem
