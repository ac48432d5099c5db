// IO::File over std::filesystem. Writing goes to "<name>.tmp-<n>" in the same
// folder and is renamed over the target only when every byte was written.
#include "IO/File.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace IO {

namespace {

// u8path reads the bytes as UTF-8 whatever the platform's own narrow encoding is, so names outside
// ASCII survive.
fs::path PathOf(const Location& location) { return fs::u8path(location.ToUtf8Path()); }

// file_time_type has no fixed epoch before C++20: go through the current time of
// both clocks. The two readings differ by microseconds, so rounding to the
// nearest second gives back exactly the whole seconds that were set.
GSTime ToUnixTime(fs::file_time_type t) {
  auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      t - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
  // Rounding, not truncation: a file set to 100 s may come back as 99.999998 s, which truncation
  // would turn into 99.
  return std::chrono::round<std::chrono::seconds>(sys.time_since_epoch()).count();
}

fs::file_time_type FromUnixTime(GSTime seconds) {
  auto sys = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
  return std::chrono::time_point_cast<fs::file_time_type::duration>(
      sys - std::chrono::system_clock::now() + fs::file_time_type::clock::now());
}

// Numbers the temporary files of WriteAll; atomic, so that two threads writing at the same time
// never get the same number.
std::atomic<unsigned> gTempCounter{0};

}  // namespace

// The other methods that need an existing file call this first and pass its code on. fs::status
// follows links, so a link to a regular file counts as a file. With the error code overload a
// failed query does not throw but shows in the type held by st.
GSErrCode File::GetStatus() const {
  if (location_.IsEmpty()) return EmptyLocation;
  std::error_code ec;
  fs::file_status st = fs::status(PathOf(location_), ec);
  if (!fs::exists(st)) return FileNotFound;
  return fs::is_regular_file(st) ? NoError : WrongKind;
}

GSErrCode File::GetModificationTime(GSTime* time) const {
  if (GSErrCode err = GetStatus(); err != NoError) return err;
  std::error_code ec;
  fs::file_time_type t = fs::last_write_time(PathOf(location_), ec);
  if (ec) return AccessDenied;
  // A null pointer is allowed and turns the call into a mere check that the time can be read.
  if (time != nullptr) *time = ToUnixTime(t);
  return NoError;
}

GSErrCode File::SetModificationTime(GSTime time) const {
  if (GSErrCode err = GetStatus(); err != NoError) return err;
  std::error_code ec;
  fs::last_write_time(PathOf(location_), FromUnixTime(time), ec);
  return ec ? AccessDenied : NoError;
}

GSErrCode File::GetSize(UInt64* size) const {
  if (GSErrCode err = GetStatus(); err != NoError) return err;
  std::error_code ec;
  auto n = fs::file_size(PathOf(location_), ec);
  if (ec) return AccessDenied;
  if (size != nullptr) *size = n;
  return NoError;
}

GSErrCode File::ReadAll(std::string* bytes) const {
  if (GSErrCode err = GetStatus(); err != NoError) return err;
  std::ifstream in(PathOf(location_), std::ios::binary);
  if (!in) return AccessDenied;
  // Read into a local string first, so the caller's string keeps its old content on every failing
  // path.
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return AccessDenied;
  if (bytes != nullptr) *bytes = std::move(data);
  return NoError;
}

// GetStatus is not used here because the target may not exist yet. The folder must exist, though:
// without it the temporary file cannot be opened and the answer is AccessDenied.
GSErrCode File::WriteAll(std::string_view bytes) const {
  if (location_.IsEmpty()) return EmptyLocation;
  fs::path target = PathOf(location_);
  std::error_code ec;
  if (fs::is_directory(target, ec)) return WrongKind;
  fs::path temp = target;
  // For a target "a.txt" the first write uses "a.txt.tmp-0". Staying beside the target keeps both
  // names on one file system, which the rename needs.
  temp += ".tmp-" + std::to_string(gTempCounter++);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return AccessDenied;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a full disk may show only now; testing the stream
    // before this would miss it.
    out.close();
    if (!out) {
      fs::remove(temp, ec);
      return WriteFailed;
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return WriteFailed;
  }
  return NoError;
}

GSErrCode File::Delete() const {
  // fs::remove would also take an empty folder; this check stops that with WrongKind.
  if (GSErrCode err = GetStatus(); err != NoError) return err;
  std::error_code ec;
  fs::remove(PathOf(location_), ec);
  return ec ? AccessDenied : NoError;
}

}  // namespace IO
