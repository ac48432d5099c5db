// IO::Folder: a folder at a location and the listing of its entries. Entries are
// listed in byte order of their names, so every run sees the same order.
#pragma once
#include <functional>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "IO/IOErrors.hpp"
#include "IO/Location.hpp"

namespace IO {

class Folder {
 public:
  struct Entry {
    GS::UniString name;  // the entry's own name, without the folder
    Location location;
    bool isFolder = false;
  };
  // Return false to stop the listing.
  using Visitor = std::function<bool(const Entry&)>;

  explicit Folder(const Location& location) : location_(location) {}

  const Location& GetLocation() const { return location_; }
  // NoError when a folder is there, else FileNotFound, WrongKind or EmptyLocation.
  GSErrCode GetStatus() const;
  bool Exists() const { return GetStatus() == NoError; }
  // Calls the visitor for each entry (files and folders, not "." and "..").
  GSErrCode Enumerate(const Visitor& visitor) const;
  // Creates the folder and any missing parents; NoError when it already exists.
  GSErrCode Create() const;

 private:
  Location location_;
};

}  // namespace IO
