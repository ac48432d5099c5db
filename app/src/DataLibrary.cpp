/*
 * Loads the library parts found in the data folder's "library/" subfolder into the host's model. A
 * missing folder or a load error only adds a log line, so the caller carries on with whatever was
 * loaded.
 */
#include "SpApp/DataLibrary.hpp"

#include <filesystem>

#include "SpHost/LibraryFiles.hpp"
#include "SpSystem/Folders.hpp"

namespace spapp {

void LoadDataLibrary(SpHost::Host& host, std::vector<std::string>& log) {
  const std::string folder = SpSystem::GetDataFolder() + "library/";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    log.push_back("library: no folder " + folder);
    return;
  }
  const SpHost::LibraryLoad load = SpHost::LoadLibraryFolder(host.MutableDb(), folder);
  log.push_back("library: " + std::to_string(load.loaded.size()) + " part(s) from " + folder);
  for (const std::string& error : load.errors) log.push_back("library: skipped " + error);
}

}  // namespace spapp
