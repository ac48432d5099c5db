// IO::Location: a normalized UTF-8 path. Invariant: no repeated separators and no
// trailing separator except for the root "/" itself.
#include "IO/Location.hpp"

#include "IO/IOErrors.hpp"
#include "IO/PathSeparator.hpp"

namespace IO {

// Paths are edited here as plain strings. AppendToLocal sends each joined path through Normalized,
// which keeps the first of a run of separators and drops a trailing one, so "a//b/" becomes "a/b"
// and "//" stays "/". DeleteLastLocalName relies on that form when it cuts at the last separator.
std::string Location::Normalized(std::string path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (IsPathSeparator(c) && !out.empty() && IsPathSeparator(out.back())) continue;
    out += c;
  }
  if (out.size() > 1 && IsPathSeparator(out.back())) out.pop_back();
  return out;
}

// An empty path still writes an empty string to the output before EmptyLocation is returned; a
// null pointer just skips the write.
GSErrCode Location::ToPath(GS::UniString* path) const {
  if (path != nullptr) *path = GS::UniString(path_);
  return path_.empty() ? EmptyLocation : NoError;
}

GSErrCode Location::ToPath(std::string* utf8Path) const {
  if (utf8Path != nullptr) *utf8Path = path_;
  return path_.empty() ? EmptyLocation : NoError;
}

Location& Location::AppendToLocal(const GS::UniString& name) { return AppendToLocal(name.ToUtf8()); }

Location& Location::AppendToLocal(const std::string& utf8Name) {
  if (utf8Name.empty()) return *this;
  path_ = Normalized(path_.empty() ? utf8Name : JoinPath(path_, utf8Name));
  return *this;
}

GSErrCode Location::GetLastLocalName(GS::UniString* name) const {
  std::string last = NameOfPath(path_);
  if (name != nullptr) *name = GS::UniString(last);
  return last.empty() ? EmptyLocation : NoError;
}

GSErrCode Location::DeleteLastLocalName() {
  if (path_.empty() || path_ == kPathSeparatorText) return EmptyLocation;
  std::size_t at = LastSeparator(path_);
  // "a" becomes empty, "/a" has its separator at 0 and becomes "/", and "/a/b" becomes "/a".
  if (at == std::string::npos)
    path_.clear();
  else
    path_ = at == 0 ? std::string(kPathSeparatorText) : path_.substr(0, at);
  return NoError;
}

Location Location::GetParent() const {
  Location parent = *this;
  // The error is ignored, so the parent of the root is the root.
  parent.DeleteLastLocalName();
  return parent;
}

}  // namespace IO
