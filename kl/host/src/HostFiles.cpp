// Folders and files through the host and its file library.
//
// The host and the file library speak UTF-8; callers of this file speak the host's
// default character code. Every text is converted at this edge.
#include "KlHost/HostFiles.hpp"

#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/CharConv.hpp"
#include "IO/File.hpp"
#include "IO/FileSystem.hpp"
#include "IO/Folder.hpp"
#include "IO/PathSeparator.hpp"
#include "SpText/Tokens.hpp"

namespace kl {
namespace {

// Both directions go through UTF-16, and the length in bytes may change, so sizes are checked
// after converting, not before.
std::string ToUtf8(const std::string& ansi) { return GS::FromUtf16(GS::ToUtf16(ansi, CC_Default), CC_UTF8); }
std::string ToAnsi(const std::string& utf8) { return GS::FromUtf16(GS::ToUtf16(utf8, CC_UTF8), CC_Default); }

// Copies text whole or not at all: false (buffer emptied) when it does not fit.
bool CopyWhole(const std::string& text, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return false;
  // The terminator needs a place too: with size 10, nine characters fit and ten do not.
  if (text.size() >= size) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

constexpr std::size_t kHostPathMax = 1024;

}  // namespace

// Returns the caller's buffer in every case, so failure shows as an empty text and not as null. A
// path that does not fit is also left empty.
char* GetAddOnFolder(char* buffer, std::size_t size, bool wholePath) {
  if (buffer == nullptr || size == 0) return buffer;
  buffer[0] = '\0';
  char utf8[kHostPathMax];
  if (HostAddOnLocation(utf8, Int32(sizeof utf8)) != NoError) return buffer;
  // The length is bounded by the array, so the read stays inside it even without a terminator.
  std::string path = ToAnsi(std::string(utf8, strnlen(utf8, sizeof utf8)));
  if (!wholePath) path = IO::FolderOfPath(path);
  CopyWhole(path, buffer, size);
  return buffer;
}

// The path ends with a separator, so a file name can be added directly. A buffer that is too small
// gives APIERR_BADPARS, the same code as a null one.
GSErrCode GetSpecialFolder(Int32 id, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return APIERR_BADPARS;
  buffer[0] = '\0';
  IO::Location location;
  GSErrCode err = IO::FileSystem::GetSpecialLocation(id, &location);
  if (err != NoError) return err;
  std::string utf8;
  err = location.ToPath(&utf8);
  if (err != NoError) return err;
  return CopyWhole(IO::WithTrailingSeparator(ToAnsi(utf8)), buffer, size) ? NoError : APIERR_BADPARS;
}

// The buffer first takes the folder and then the full path, so it must be large enough for both
// together. A null fileName gives the folder itself.
char* UserDataFilePath(char* buffer, std::size_t size, const char* fileName) {
  if (buffer == nullptr || size == 0) return nullptr;
  if (GetSpecialFolder(IO::UserDataFolder, buffer, size) != NoError) return nullptr;
  std::string path = std::string(buffer) + (fileName != nullptr ? fileName : "");
  return CopyWhole(path, buffer, size) ? buffer : nullptr;
}

// An untitled project has no file yet and gives false with an empty buffer.
bool GetProjectFilePath(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  HostProjectInfo info{};
  if (HostEnvironment_GetProjectInfo(&info) != NoError) return false;
  if (info.untitled) return false;
  std::string utf8(info.projectPath, strnlen(info.projectPath, sizeof info.projectPath));
  if (utf8.empty()) return false;
  return CopyWhole(ToAnsi(utf8), buffer, size);
}

// 0 stands for no time: an empty path, a file that cannot be opened or a failed read.
Int32 GetFileModTime(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  IO::File file{IO::Location(ToUtf8(path))};
  IO::GSTime time = 0;
  if (file.GetStatus() != NoError || file.GetModificationTime(&time) != NoError) return 0;
  return Int32(time);
}

// Takes UTF-8 as it is, while GetFileModTime above converts from the default code.
bool FolderExists(const char* utf8Path) {
  if (utf8Path == nullptr || *utf8Path == '\0') return false;
  // The location drops a trailing separator itself and keeps the root's.
  return IO::FileSystem::IsFolder(IO::Location(std::string(utf8Path)));
}

// Starts afresh each time. False means either a folder path that is too long or no matching file;
// on success the first match is current.
bool CAcadFolderList::Scan(const char* folder, const char* pattern) {
  Clear();
  folder_ = folder != nullptr ? folder : "";
  if (!IO::EndsWithSeparator(folder_)) folder_ += IO::kPathSeparator;
  if (folder_.size() > kFolderMax) {
    folder_.clear();
    return false;
  }
  std::string lowPattern(pattern != nullptr ? pattern : "");
  if (lowPattern.size() > kPatternMax) lowPattern.resize(kPatternMax);
  CHtoLower(lowPattern.data(), CC_Default);
  IO::Folder dir{IO::Location(ToUtf8(folder_))};
  dir.Enumerate([&](const IO::Folder::Entry& entry) {
    if (entry.isFolder) return true;
    std::string name = GS::FromUtf16(entry.name.ToUtf16(), CC_Default);
    if (name.size() > kNameMax) return true;  // a cut name would name another file
    // Matching ignores case by lowering both sides; the list keeps the name as the folder spells
    // it.
    std::string low = name;
    CHtoLower(low.data(), CC_Default);
    if (WildcardMatch(lowPattern.c_str(), low.c_str())) names_.push_back(name);
    return true;
  });
  if (names_.empty()) return false;
  position_ = 0;
  return true;
}

bool CAcadFolderList::Next() {
  // The test for -1 must come first: converted to size_t and increased by one it wraps to 0 and
  // would pass as a valid index. With three names the position goes 0, 1, 2, then stays at 2 and
  // gives false.
  if (position_ < 0 || std::size_t(position_) + 1 >= names_.size()) return false;
  ++position_;
  return true;
}

// The pointer lasts only until the next Scan or Clear.
const char* CAcadFolderList::Current() const {
  if (position_ < 0 || std::size_t(position_) >= names_.size()) return "";
  return names_[std::size_t(position_)].c_str();
}

// Without a current file this is the folder alone, as Current gives an empty text.
char* CAcadFolderList::CurrentPath(char* buffer, std::size_t size) const {
  return CopyWhole(folder_ + Current(), buffer, size) ? buffer : nullptr;
}

void CAcadFolderList::Clear() {
  names_.clear();
  position_ = -1;
}

}  // namespace kl
