// Where the add-on, the project and the special folders are, and which files of a
// folder match a pattern.
//
// Paths are 8-bit texts in the host's default character code (except where a
// function says UTF-8); folders end with the platform's path separator. A path is
// never cut: when it does not fit the caller's buffer, the function fails and the
// buffer holds an empty text, so no caller works on a shorter, different path.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"

namespace kl {

// The add-on module's path (wholePath) or its folder with a trailing separator;
// the buffer, empty on failure.
char* GetAddOnFolder(char* buffer, std::size_t size, bool wholePath);
// The special folder of the number with a trailing separator; a host or file
// error, or APIERR_BADPARS when the folder does not fit (buffer then empty).
GSErrCode GetSpecialFolder(Int32 id, char* buffer, std::size_t size);
// Special folder 5 followed by the file name; null (buffer empty) on failure.
char* UserDataFilePath(char* buffer, std::size_t size, const char* fileName);
// The project's file path; false (buffer empty) when the project has no file or
// the path does not fit.
bool GetProjectFilePath(char* buffer, std::size_t size);
// Modification time in seconds, 0 when the file is missing or unreadable.
Int32 GetFileModTime(const char* path);
bool FolderExists(const char* utf8Path);

// The files of one folder whose lower-cased names match a lower-cased pattern.
class CAcadFolderList {
 public:
  static constexpr std::size_t kFolderMax = 255;   // folder text, separator included
  static constexpr std::size_t kPatternMax = 511;
  static constexpr std::size_t kNameMax = 1023;

  // Lists the matching files (not folders) in the host's enumeration order;
  // true when at least one matched. A folder text longer than kFolderMax lists nothing.
  bool Scan(const char* folder, const char* pattern);
  // Moves to the next name; false at the end (and before any Scan).
  bool Next();
  // The current name, or an empty text.
  const char* Current() const;
  // Folder and current name into buffer; null (buffer empty) when it does not fit.
  char* CurrentPath(char* buffer, std::size_t size) const;
  void Clear();

  std::size_t Count() const { return names_.size(); }
  const std::string& Folder() const { return folder_; }

 private:
  std::vector<std::string> names_;
  Int32 position_ = -1;
  std::string folder_;
};

}  // namespace kl
