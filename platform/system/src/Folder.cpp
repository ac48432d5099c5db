// IO::Folder over std::filesystem; the listing is collected and sorted by name
// before the visitor sees it, so its order does not depend on the disk.
#include "IO/Folder.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace IO {

GSErrCode Folder::GetStatus() const {
  if (location_.IsEmpty()) return EmptyLocation;
  std::error_code ec;
  fs::file_status st = fs::status(fs::u8path(location_.ToUtf8Path()), ec);
  if (!fs::exists(st)) return FileNotFound;
  return fs::is_directory(st) ? NoError : WrongKind;
}

// The disk is read to its end before the first visit, so a visitor may create or delete entries
// without disturbing the iteration.
GSErrCode Folder::Enumerate(const Visitor& visitor) const {
  if (GSErrCode err = GetStatus(); err != NoError) return err;
  std::error_code ec;
  std::vector<std::pair<std::string, bool>> entries;
  // increment(ec) stands in for ++, which would throw on a read error; the error ends the loop and
  // is reported before any visit.
  for (fs::directory_iterator it(fs::u8path(location_.ToUtf8Path()), ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, so an entry whose kind cannot be read is listed as no folder instead
    // of ending the listing.
    std::error_code kindEc;
    entries.emplace_back(it->path().filename().u8string(), it->is_directory(kindEc));
  }
  if (ec) return AccessDenied;
  // Names compare byte by byte, so "B" comes before "a".
  std::sort(entries.begin(), entries.end());
  for (const auto& [name, isFolder] : entries) {
    Entry entry;
    entry.name = GS::UniString(name);
    entry.location = Location(location_).AppendToLocal(name);
    entry.isFolder = isFolder;
    // A visitor that returns false ends the visits early, and the result is still NoError.
    if (!visitor(entry)) break;
  }
  return NoError;
}

GSErrCode Folder::Create() const {
  if (location_.IsEmpty()) return EmptyLocation;
  std::error_code ec;
  fs::path path = fs::u8path(location_.ToUtf8Path());
  fs::create_directories(path, ec);
  // The outcome is judged by what is on the disk now, not by ec, so a folder that already existed
  // is a success.
  if (fs::is_directory(path)) return NoError;
  return fs::exists(path) ? WrongKind : AccessDenied;
}

}  // namespace IO
