// IO::File: a file at a location. Reading takes the whole file; writing replaces
// the whole file by writing a temporary file beside it and renaming it over the
// old one, so a failed write never leaves a half-written file behind.
#pragma once
#include <string>
#include <string_view>

#include "GSRoot/Definitions.hpp"
#include "IO/IOErrors.hpp"
#include "IO/Location.hpp"

namespace IO {

using GSTime = Int64;  // seconds since 1970-01-01 UTC

class File {
 public:
  explicit File(const Location& location) : location_(location) {}

  const Location& GetLocation() const { return location_; }
  // NoError when a regular file is there, else FileNotFound, WrongKind or EmptyLocation.
  GSErrCode GetStatus() const;
  bool Exists() const { return GetStatus() == NoError; }

  GSErrCode GetModificationTime(GSTime* time) const;
  GSErrCode SetModificationTime(GSTime time) const;
  GSErrCode GetSize(UInt64* size) const;

  GSErrCode ReadAll(std::string* bytes) const;
  GSErrCode WriteAll(std::string_view bytes) const;
  GSErrCode Delete() const;

 private:
  Location location_;
};

}  // namespace IO
