// IO::Location: a place in the file system, held as a UTF-8 path with "/"
// separators. It is only a name: making one touches nothing on disk.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

namespace IO {

class Location {
 public:
  Location() = default;  // empty
  explicit Location(const std::string& utf8Path) : path_(Normalized(utf8Path)) {}
  explicit Location(const char* utf8Path) : Location(std::string(utf8Path != nullptr ? utf8Path : "")) {}
  explicit Location(const GS::UniString& path) : Location(path.ToUtf8()) {}

  bool IsEmpty() const { return path_.empty(); }
  // The path; EmptyLocation (and an empty text) when there is none.
  GSErrCode ToPath(GS::UniString* path) const;
  GSErrCode ToPath(std::string* utf8Path) const;
  const std::string& ToUtf8Path() const { return path_; }

  // Adds one component (a name without separators, or a relative path).
  Location& AppendToLocal(const GS::UniString& name);
  Location& AppendToLocal(const std::string& utf8Name);
  // The last component; EmptyLocation when there is none.
  GSErrCode GetLastLocalName(GS::UniString* name) const;
  // Removes the last component; EmptyLocation when there is none.
  GSErrCode DeleteLastLocalName();
  Location GetParent() const;

  bool operator==(const Location& o) const { return path_ == o.path_; }
  bool operator!=(const Location& o) const { return path_ != o.path_; }

 private:
  // Folds repeated separators and drops a trailing one (except of the root "/").
  static std::string Normalized(std::string path);
  std::string path_;
};

}  // namespace IO
