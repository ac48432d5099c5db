// IO::FileSystem: special folders come from the stand-in system's settings
// (SpSystem/Folders.hpp) and are created on first request.
#include "IO/FileSystem.hpp"

#include <filesystem>

#include "IO/File.hpp"
#include "IO/Folder.hpp"
#include "SpSystem/Folders.hpp"

namespace fs = std::filesystem;

namespace IO::FileSystem {

namespace {
fs::path PathOf(const Location& location) { return fs::u8path(location.ToUtf8Path()); }
}  // namespace

// The number is checked before any folder is made. Create also succeeds on a folder that is
// already there, so repeated calls are fine, and on failure the caller's location is left
// unchanged.
GSErrCode GetSpecialLocation(Int32 id, Location* location) {
  if (id < 0 || id > kMaxSpecialFolderId) return UnknownSpecialFolder;
  Location folder(SpSystem::GetSpecialFolder(id));
  if (GSErrCode err = Folder(folder).Create(); err != NoError) return err;
  if (location != nullptr) *location = folder;
  return NoError;
}

bool Exists(const Location& location) {
  std::error_code ec;
  // A query that fails counts as not existing, because the error code is not passed on.
  return !location.IsEmpty() && fs::exists(PathOf(location), ec);
}

bool IsFolder(const Location& location) {
  std::error_code ec;
  return !location.IsEmpty() && fs::is_directory(PathOf(location), ec);
}

// The whole file is held in memory between the two steps. WriteAll replaces the target by a rename
// at its end, so a copy that fails leaves an existing target as it was.
GSErrCode Copy(const Location& from, const Location& to) {
  std::string bytes;
  if (GSErrCode err = File(from).ReadAll(&bytes); err != NoError) return err;
  return File(to).WriteAll(bytes);
}

GSErrCode Rename(const Location& from, const Location& to) {
  if (from.IsEmpty() || to.IsEmpty()) return EmptyLocation;
  if (!Exists(from)) return FileNotFound;
  std::error_code ec;
  fs::rename(PathOf(from), PathOf(to), ec);
  return ec ? AccessDenied : NoError;
}

// Takes folders as well as files, unlike File::Delete, but fs::remove does not empty a folder: one
// with entries gives AccessDenied.
GSErrCode Delete(const Location& location) {
  if (location.IsEmpty()) return EmptyLocation;
  if (!Exists(location)) return FileNotFound;
  std::error_code ec;
  fs::remove(PathOf(location), ec);
  return ec ? AccessDenied : NoError;
}

}  // namespace IO::FileSystem
