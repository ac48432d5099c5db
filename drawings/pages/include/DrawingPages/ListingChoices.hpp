// What the listing page remembers and offers, apart from its items:
//   - "TBLI" (72 bytes, the main configuration file): byte 0 whole model (1 when
//     "Whole model" was chosen at the last command), bytes 8 and 40 the names of
//     the chosen listing and machine-file listing, 32 bytes each, terminated;
//   - the chosen machine-file writer's file name in the settings record
//     (Frs1::kCncWriter, 64 bytes);
//   - the machine-file writers: the scripts "SparvikCnc*.lua" of the user settings
//     folder and of the data folder, one entry per name.
//
// Guarantees:
//   - a stored name is cut to its field on a UTF-8 character boundary, never inside
//     a character, and a name is found again by comparing it cut the same way, so a
//     name longer than its field is restored too;
//   - a block shorter than 72 bytes reads as stored and zero after it, a longer one
//     is cut; every name read is terminated inside its field;
//   - the writers' list is in folder order (user settings folder first), each
//     folder's files by name; a name already listed (without case) is left out, so
//     the user's script hides the data folder's of the same name.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"

class CFrameConfigStore;

namespace Tbli {
constexpr const char* kTag = "TBLI";
constexpr std::size_t kSize = 72;
constexpr Int32 kVersion = 1;
constexpr std::size_t kWholeModel = 0;
constexpr std::size_t kListing = 8;
constexpr std::size_t kCncListing = 40;
constexpr std::size_t kNameWidth = 32;  // terminator included
}  // namespace Tbli

// The writer's file name in the settings record: its offset and width, terminator
// included (the bytes after the language's text).
constexpr std::size_t kCncWriterOffset = 312;
constexpr std::size_t kCncWriterWidth = 64;
// The machine-file writers' file names: this prefix, anything, ".lua".
constexpr const char* kCncWriterPrefix = "SparvikCnc";

struct CFrameListingChoices {
  bool wholeModel = false;
  std::string listing;     // as stored: at most 31 bytes
  std::string cncListing;  // as stored: at most 31 bytes

  // The block as stored; all zero (defaults) when there is none.
  static CFrameListingChoices Read(const CFrameConfigStore& config);
  void Write(CFrameConfigStore& config) const;
};

// The name as a field of `width` bytes keeps it: its longest start of at most
// width - 1 bytes that ends on a character boundary.
std::string StoredName(const std::string& name, std::size_t width);
// The 1-based entry of the last name that is stored as `stored` in a field of that
// width; 0 when none is (an empty stored name matches no name).
int FindStoredName(const std::vector<std::string>& names, const std::string& stored, std::size_t width);

// The writer's file name as the settings record keeps it, and back.
std::string StoredCncWriter(const CFrameConfigStore& config);
void StoreCncWriter(CFrameConfigStore& config, const std::string& fileName);

struct CFrameCncWriter {
  std::string text;  // the popup's entry: the name after the prefix, or the default text
  std::string path;  // the script's full path
};
struct CFrameCncWriters {
  std::vector<CFrameCncWriter> entries;
  int chosen = 0;  // 1-based; 0 when no entry is chosen
};
// The writers of the folders in that order. The entry of a file named as the
// stored writer (without case) is chosen; an entry whose path is `wanted` (without
// case) is chosen over it. The bare prefix's file is listed as defaultText.
CFrameCncWriters FindCncWriters(const std::vector<std::string>& folders, const std::string& defaultText,
                                const std::string& storedWriter, const std::string& wanted);
