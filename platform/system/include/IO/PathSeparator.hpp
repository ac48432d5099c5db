// The one path separator of this platform. Code that appends a separator to a
// folder or cuts a path after its last separator uses these helpers, never a
// literal, so that paths read the same way everywhere.
#pragma once
#include <string>
#include <string_view>

namespace IO {

constexpr char kPathSeparator = '/';
constexpr const char* kPathSeparatorText = "/";

inline bool IsPathSeparator(char c) { return c == kPathSeparator; }
inline bool EndsWithSeparator(std::string_view path) { return !path.empty() && IsPathSeparator(path.back()); }

// The path with exactly one separator at its end (an empty path stays empty).
inline std::string WithTrailingSeparator(std::string path) {
  if (!path.empty() && !EndsWithSeparator(path)) path += kPathSeparator;
  return path;
}

// folder + separator (when missing) + name.
inline std::string JoinPath(std::string folder, std::string_view name) {
  folder = WithTrailingSeparator(std::move(folder));
  folder += name;
  return folder;
}

// Position of the last separator, or std::string::npos.
inline std::size_t LastSeparator(std::string_view path) { return path.rfind(kPathSeparator); }

// The folder of a path, with its trailing separator; empty when it has none.
inline std::string FolderOfPath(std::string_view path) {
  std::size_t at = LastSeparator(path);
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

// The last component of a path (after its last separator).
inline std::string NameOfPath(std::string_view path) {
  std::size_t at = LastSeparator(path);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

}  // namespace IO
