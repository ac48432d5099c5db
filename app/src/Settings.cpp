// The folders the host program is given, checked before a command (SpApp/Settings.hpp).
#include "SpApp/Settings.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace spapp {

std::string FolderProblem(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path = fs::u8path(folder);
  fs::create_directories(path, ec);
  if (ec) return "cannot be created: " + ec.message();
  if (!fs::is_directory(path, ec)) return "is not a folder";
  // A file of our own, made and removed again: the folder's permission bits alone do
  // not say (a privileged user writes into a read-only folder, a read-only file
  // system refuses everyone).
  const std::string probe = (path / (".sparvik-write-check-" + std::to_string(::getpid()))).string();
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::string("cannot be written into: ") + std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

std::string SettingsProblem() {
  namespace fs = std::filesystem;
  const char* root = std::getenv("SPARVIK_ROOT");
  if (root != nullptr && *root != '\0') {
    const std::string problem = FolderProblem(root);
    if (!problem.empty()) return "SPARVIK_ROOT \"" + std::string(root) + "\" " + problem;
  }
  const char* resources = std::getenv("SPARVIK_RESOURCE_DIR");
  if (resources != nullptr && *resources != '\0') {
    std::error_code ec;
    const struct {
      const char* file;
      const char* what;
    } kEnglish[] = {{"strings.en.txt", "string list"}, {"dialogs.en.txt", "dialog list"}};
    for (const auto& list : kEnglish)
      if (!fs::is_regular_file(fs::u8path(resources) / list.file, ec))
        return "SPARVIK_RESOURCE_DIR \"" + std::string(resources) + "\" has no " + list.what + " " + list.file;
  }
  return {};
}

}  // namespace spapp
