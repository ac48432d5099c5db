// File reading with encoding detection, file copying and UTF-8 paths.
//
// This platform's file system takes UTF-8 paths as they are; a path in the host's
// default code is converted to UTF-8 first, so both forms reach the same file.
#include "SpText/FileText.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GSRoot/CharConv.hpp"
#include "GSRoot/UniString.hpp"

namespace {

constexpr std::size_t kCopyBlock = 16384;
// Names tried for the copy written beside its target before giving up.
constexpr int kTempAttempts = 100;
constexpr std::size_t kSniffWindow = 100;  // encoding declarations are looked for this far

std::string NativePath(bool utf8Path, const char* path) {
  // A null path becomes the empty string, which OpenFile and CopyFileData treat as a failure.
  if (path == nullptr) return std::string();
  if (utf8Path) return path;
  return GS::UniString(path, CC_Default).ToCStr(CC_UTF8).Str();
}

std::FILE* OpenFile(bool utf8Path, const char* path, const char* mode) {
  std::string native = NativePath(utf8Path, path);
  if (native.empty()) return nullptr;
  return std::fopen(native.c_str(), mode);
}

bool SniffUtf8(const char* bytes, std::size_t length) {
  static const char* const kMarks[] = {"encoding=\"utf-8\"", "encoding=\"utf8\"",
                                       "encoding=\"UTF-8\"", "encoding=\"UTF8\""};
  // The window limits where a declaration may start, not where it ends; the length test keeps the
  // comparison inside the bytes.
  for (std::size_t pos = 0; pos < kSniffWindow && pos < length; ++pos) {
    for (const char* mark : kMarks) {
      std::size_t n = std::strlen(mark);
      if (pos + n <= length && std::memcmp(bytes + pos, mark, n) == 0) return true;
    }
  }
  return false;
}

// CR LF and lone CR become LF; the result is a new C-heap text.
char* NormaliseLineEnds(const char* text, std::size_t length) {
  // Line ends only shrink or keep their length, so the input's length plus a terminator is enough.
  char* out = static_cast<char*>(std::malloc(length + 1));
  if (out == nullptr) return nullptr;
  std::size_t n = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '\r') {
      out[n++] = '\n';
      // Skips the LF of a pair, so CR CR LF gives two line ends, not three.
      if (i + 1 < length && text[i + 1] == '\n') ++i;
    } else {
      out[n++] = text[i];
    }
  }
  out[n] = '\0';
  return out;
}

}  // namespace

char* ReadFileBytes(bool utf8Path, const char* path, std::size_t* length) {
  if (length != nullptr) *length = 0;
  std::FILE* f = OpenFile(utf8Path, path, "rb");
  if (f == nullptr) return nullptr;
  std::vector<char> data;
  char block[kCopyBlock];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) data.insert(data.end(), block, block + n);
  // The error state must be read before fclose, which ends the stream. fread returns 0 both at the
  // end of the file and on an error.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return nullptr;
  // The extra byte holds a terminator that length does not count. It also gives an empty file a
  // block of its own, so null always means failure. The caller frees the block.
  char* out = static_cast<char*>(std::malloc(data.size() + 1));
  if (out == nullptr) return nullptr;
  if (!data.empty()) std::memcpy(out, data.data(), data.size());
  out[data.size()] = '\0';
  if (length != nullptr) *length = data.size();
  return out;
}

char* ReadTextFile(bool utf8Path, const char* path, bool sniff) {
  std::size_t length = 0;
  char* bytes = ReadFileBytes(utf8Path, path, &length);
  if (bytes == nullptr) return nullptr;
  char* text = DecodeTextBuffer(bytes, length, sniff);
  // DecodeTextBuffer returns a separate block, so the raw bytes can go; the caller frees only the
  // text.
  std::free(bytes);
  return text;
}

char* DecodeTextBuffer(const char* bytes, std::size_t length, bool sniff) {
  if (bytes == nullptr) length = 0;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
  enum { kPlain, kUtf8, kUtf16Be, kUtf16Le } kind = kPlain;
  std::size_t start = 0;
  // A byte order mark decides first and is left out of the text. Only without one, and if sniff is
  // set, is an encoding declaration looked for; otherwise the bytes count as text in the default
  // code already.
  if (length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    kind = kUtf8;
    start = 3;
  } else if (length >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    kind = kUtf16Be;
    start = 2;
  } else if (length >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    kind = kUtf16Le;
    start = 2;
  } else if (sniff && SniffUtf8(bytes, length)) {
    kind = kUtf8;
  }
  std::string decoded;
  switch (kind) {
    case kPlain:
      return NormaliseLineEnds(bytes + start, length - start);
    case kUtf8:
      decoded = GS::UniString(std::string(bytes + start, length - start), CC_UTF8)
                    .ToCStr(CC_Default)
                    .Str();
      break;
    case kUtf16Be:
    case kUtf16Le: {
      std::u16string wide;
      // Takes two bytes at a time, and an odd last byte is dropped. The bytes 41 00 give "A" in
      // little-endian order.
      for (std::size_t i = start; i + 1 < length; i += 2) {
        char16_t u = kind == kUtf16Le ? static_cast<char16_t>(b[i] | (b[i + 1] << 8))
                                      : static_cast<char16_t>((b[i] << 8) | b[i + 1]);
        if (u == 0) break;
        wide += u;
      }
      decoded = GS::FromUtf16(wide, CC_Default);
      break;
    }
  }
  // Decoded text ends at its first NUL, whereas the plain case above goes by length.
  return NormaliseLineEnds(decoded.c_str(), std::strlen(decoded.c_str()));
}

int CopyFileData(const char* source, const char* target, bool utf8Paths) {
  const std::string from = NativePath(utf8Paths, source);
  std::string to = NativePath(utf8Paths, target);
  struct stat fromStat {};
  if (from.empty() || ::stat(from.c_str(), &fromStat) != 0 || !S_ISREG(fromStat.st_mode)) return kCopySourceFailed;
  if (to.empty()) return kCopyTargetFailed;
  // The copy replaces the file a link points to, not the link.
  struct stat toStat {};
  if (::lstat(to.c_str(), &toStat) == 0 && S_ISLNK(toStat.st_mode)) {
    char* resolved = realpath(to.c_str(), nullptr);
    if (resolved != nullptr) {
      to = resolved;
      std::free(resolved);
    }
  }
  const bool targetExists = ::stat(to.c_str(), &toStat) == 0;
  // Only a regular file is ever replaced (never a device or a folder), and never by
  // itself: writing a file onto itself would empty it before it is read.
  if (targetExists && (!S_ISREG(toStat.st_mode) ||
                       (toStat.st_dev == fromStat.st_dev && toStat.st_ino == fromStat.st_ino)))
    return kCopyTargetFailed;

  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return kCopySourceFailed;
  // The copy is written beside the target and renamed over it, so the old target
  // stays whole until the new one is complete.
  std::string temp;
  int fd = -1;
  // O_EXCL makes open fail if the name exists, so no other file is overwritten. Only that failure
  // leads to the next number; others, such as a missing folder, would repeat and end the search.
  for (int attempt = 0; attempt < kTempAttempts && fd < 0; ++attempt) {
    temp = to + ".copy-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    std::fclose(in);
    return kCopyTargetFailed;
  }
  // The rename puts a new file in place of the old one, so the old permissions are carried over
  // here. fchmod is not subject to the umask, unlike the mode given to open.
  if (targetExists) ::fchmod(fd, toStat.st_mode & 07777);
  std::FILE* out = ::fdopen(fd, "wb");
  if (out == nullptr) {
    ::close(fd);
    // Until fdopen succeeds no stream owns the descriptor, so it is closed separately and the
    // empty copy removed.
    std::remove(temp.c_str());
    std::fclose(in);
    return kCopyTargetFailed;
  }
  char block[kCopyBlock];
  bool ok = true;
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, in)) > 0) {
    if (std::fwrite(block, 1, n, out) != n) {
      ok = false;
      break;
    }
  }
  if (std::ferror(in) != 0) ok = false;
  std::fclose(in);
  // fflush hands the buffered bytes to the system and fsync pushes them to the disk. Both must
  // precede the rename, or a crash could leave the target name on an incomplete file.
  if (std::fflush(out) != 0 || ::fsync(fileno(out)) != 0) ok = false;
  // Closing can report a late write error, and it must happen even after an earlier failure to
  // release the stream.
  if (std::fclose(out) != 0) ok = false;
  if (!ok || std::rename(temp.c_str(), to.c_str()) != 0) {
    std::remove(temp.c_str());
    return kCopyTargetFailed;
  }
  return kCopyOk;
}

// Cuts path after its last slash, making it absolute first: "/a/b.txt" becomes "/a/", and "x/y" in
// the working directory "/home" becomes "/home/x/". "." and ".." are not resolved. On failure path
// stays unchanged.
bool PathToFolder(char* path, std::size_t size) {
  if (path == nullptr || size == 0) return false;
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return false;
    std::string base = cwd;
    // The root directory already ends in a slash.
    if (base.empty() || base.back() != '/') base += '/';
    absolute = base + absolute;
  }
  std::string folder = absolute.substr(0, absolute.rfind('/') + 1);
  if (folder.size() + 1 > size) return false;
  std::memcpy(path, folder.c_str(), folder.size() + 1);
  return true;
}

int AccessUtf8(const char* path, int mode) {
  if (path == nullptr) {
    // Sets errno as a failing access would, so callers can report either case alike.
    errno = EINVAL;
    return -1;
  }
  return access(path, mode);
}

std::FILE* FOpenUtf8(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  return std::fopen(path, mode);
}

int RemoveFileUtf8(const char* path) { return path != nullptr ? std::remove(path) : -1; }

int RenameFileUtf8(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return -1;
  return std::rename(from, to);
}
