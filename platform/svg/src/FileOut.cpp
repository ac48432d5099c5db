/*
 * Writes a text to a ".part" sibling and renames that onto the target only after both the write
 * and the close succeed, so a failed write leaves the old target untouched.
 */
#include "SpSvg/FileOut.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace svg {

WriteResult WriteTextFile(const std::string& path, const std::string& text) {
  const std::string temp = path + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return {false, "cannot write \"" + temp + "\": " + std::strerror(errno)};
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int writeErr = errno;
  // Closing flushes buffered bytes, so a full disk may show only here.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    std::remove(temp.c_str());
    return {false, "cannot write \"" + temp + "\": " + std::strerror(written ? errno : writeErr)};
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    std::remove(temp.c_str());
    return {false, "cannot replace \"" + path + "\": " + std::strerror(err)};
  }
  return {};
}

}  // namespace svg
