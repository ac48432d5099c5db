// The add-on's string lists: numbered lists of numbered texts, one file per
// language under the resource folder (strings.<suffix>.txt, UTF-8, format in the
// head of each file). The lists of all files together make the add-on's resource
// module: a list is looked up first in the requested language's file and, when
// that file has no such list, in the other files (English first). A file that
// breaks the format is an error naming the file and the line, not a missing text.
#pragma once
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"

namespace SpSystem {

using StringList = std::map<Int32, std::string>;         // index -> UTF-8 text
using StringListTable = std::map<Int32, StringList>;    // list number -> list

struct StringListParseResult {
  bool ok = false;
  StringListTable lists;
  int line = 0;       // 1-based line of the error
  std::string error;  // "<file>:<line>: <what>" when not ok
};

// Reads our string-list format from text; name is used in error messages.
StringListParseResult ParseStringLists(const std::string& text, const std::string& name);

class ResourceFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The resource folder: SPARVIK_RESOURCE_DIR, else the project's resources/.
std::string GetResourceFolder();
void SetResourceFolder(const std::string& folder);  // empty restores the default

// Text index of list listId, from the language's file first (three-letter
// code; empty: the host language). No value when missing. Throws
// ResourceFormatError when a file it reads breaks the format.
std::optional<std::string> LoadIndexedString(Int32 listId, Int32 index, const std::string& language = std::string());

}  // namespace SpSystem
