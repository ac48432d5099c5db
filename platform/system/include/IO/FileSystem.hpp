// IO::FileSystem: the special folders of the system and small whole-file
// operations. Special folders live under the stand-in's root (SpSystem::Reset);
// they are created when first asked for.
#pragma once
#include "GSRoot/Definitions.hpp"
#include "IO/IOErrors.hpp"
#include "IO/Location.hpp"

namespace IO {

// Numbers of the special folders that callers ask for by number.
enum SpecialFolderId : Int32 {
  TemporaryFolder = 1,
  ApplicationFolder = 2,
  DocumentsFolder = 3,
  UserDataFolder = 5,  // where the add-on keeps its settings files
};

namespace FileSystem {
// The folder of the number; UnknownSpecialFolder for a number below 0 or above
// kMaxSpecialFolderId, AccessDenied when it cannot be created.
constexpr Int32 kMaxSpecialFolderId = 63;
GSErrCode GetSpecialLocation(Int32 id, Location* location);
bool Exists(const Location& location);
bool IsFolder(const Location& location);
GSErrCode Copy(const Location& from, const Location& to);  // replaces the target file
GSErrCode Rename(const Location& from, const Location& to);
GSErrCode Delete(const Location& location);  // a file or an empty folder
}  // namespace FileSystem

}  // namespace IO
