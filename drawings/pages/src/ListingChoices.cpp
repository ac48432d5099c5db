// The listing page's stored choices and the machine-file writers (ListingChoices.hpp).
#include "DrawingPages/ListingChoices.hpp"

#include <algorithm>
#include <cstring>

#include "Core/ConfigStore.hpp"
#include "KlHost/HostFiles.hpp"
#include "SpText/Tokens.hpp"
#include "SpText/XmlEscapes.hpp"

namespace {

// Keeps the listing page's choices in fixed-width byte fields of the configuration and finds the
// machine-file writer scripts for its popup. Names are written and read through one pair of field
// helpers, so a long name comes back cut to its field. A full name therefore has to pass through
// StoredName before it is compared with a stored one, as both finders here do. Found positions
// count from 1, and 0 means no match.
std::string FieldText(const unsigned char* field, std::size_t width) {
  const char* text = reinterpret_cast<const char*>(field);
  return std::string(text, strnlen(text, width - 1));
}

void PutField(unsigned char* field, std::size_t width, const std::string& name) {
  const std::string cut = StoredName(name, width);
  // Zeroing the whole field first removes the tail of a longer earlier name: "ab" written over
  // "abcdef" would otherwise read back as "abcdef".
  std::memset(field, 0, width);
  std::memcpy(field, cut.data(), cut.size());
}

bool SameNoCase(const std::string& a, const std::string& b) { return StrCmpNoCase(a.c_str(), b.c_str()) == 0; }

}  // namespace

CFrameListingChoices CFrameListingChoices::Read(const CFrameConfigStore& config) {
  std::array<unsigned char, Tbli::kSize> bytes{};
  const kl::CAcadChunk* header = nullptr;
  // The buffer starts as zeros and takes at most kSize bytes, so a missing block reads as active
  // storey with empty names, and a short block leaves the fields behind it empty.
  const void* data = config.GetBlock(Tbli::kTag, &header, 1);
  if (data != nullptr && header != nullptr && header->length > 0)
    std::memcpy(bytes.data(), data, std::min<std::size_t>(std::size_t(header->length), Tbli::kSize));
  CFrameListingChoices choices;
  choices.wholeModel = bytes[Tbli::kWholeModel] != 0;
  choices.listing = FieldText(&bytes[Tbli::kListing], Tbli::kNameWidth);
  choices.cncListing = FieldText(&bytes[Tbli::kCncListing], Tbli::kNameWidth);
  return choices;
}

void CFrameListingChoices::Write(CFrameConfigStore& config) const {
  std::array<unsigned char, Tbli::kSize> bytes{};
  bytes[Tbli::kWholeModel] = wholeModel ? 1 : 0;
  PutField(&bytes[Tbli::kListing], Tbli::kNameWidth, listing);
  PutField(&bytes[Tbli::kCncListing], Tbli::kNameWidth, cncListing);
  config.SetBlock(Tbli::kTag, Int32(Tbli::kSize), Tbli::kVersion, bytes.data(), 1);
}

std::string StoredName(const std::string& name, std::size_t width) {
  if (width == 0) return std::string();
  // One byte of the field is kept for the ending zero: a width of 8 leaves 7 bytes for the name.
  return CutUtf8(std::string_view(name.c_str()), width - 1);
}

// The search runs to the end, so the last match wins: names A, B, B with B stored give 3.
int FindStoredName(const std::vector<std::string>& names, const std::string& stored, std::size_t width) {
  if (stored.empty()) return 0;
  int found = 0;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (StoredName(names[i], width) == stored) found = int(i + 1);
  return found;
}

std::string StoredCncWriter(const CFrameConfigStore& config) {
  return FieldText(&config.Record().bytes[kCncWriterOffset], kCncWriterWidth);
}

void StoreCncWriter(CFrameConfigStore& config, const std::string& fileName) {
  PutField(&config.Record().bytes[kCncWriterOffset], kCncWriterWidth, fileName);
}

CFrameCncWriters FindCncWriters(const std::vector<std::string>& folders, const std::string& defaultText,
                                const std::string& storedWriter, const std::string& wanted) {
  static const std::size_t kPrefixLength = std::strlen(kCncWriterPrefix);
  static const std::size_t kExtensionLength = std::strlen(".lua");
  const std::string pattern = std::string(kCncWriterPrefix) + "*.lua";
  CFrameCncWriters out;
  int stored = 0, asked = 0;
  for (const std::string& folder : folders) {
    kl::CAcadFolderList list;
    if (!list.Scan(folder.c_str(), pattern.c_str())) continue;
    do {
      const std::string name = list.Current();
      // The subtraction below is unsigned and would wrap for a name shorter than prefix and
      // extension together. A continue in this loop still evaluates list.Next(), so the scan moves
      // on.
      if (name.size() < kPrefixLength + kExtensionLength) continue;
      std::string text = name.substr(kPrefixLength, name.size() - kPrefixLength - kExtensionLength);
      if (text.empty()) text = defaultText;
      const bool listed = std::any_of(out.entries.begin(), out.entries.end(),
                                      [&](const CFrameCncWriter& e) { return SameNoCase(e.text, text); });
      // The first folder to offer a text keeps it, whatever the case of its letters, so the order
      // of the folders decides which of two equally named writers is listed.
      if (listed) continue;
      char path[kl::CAcadFolderList::kFolderMax + kl::CAcadFolderList::kNameMax + 2];
      if (list.CurrentPath(path, sizeof path) == nullptr) continue;
      out.entries.push_back({text, path});
      const int entry = int(out.entries.size());
      if (!storedWriter.empty() && SameNoCase(StoredName(name, kCncWriterWidth), storedWriter)) stored = entry;
      if (!wanted.empty() && SameNoCase(out.entries.back().path, wanted)) asked = entry;
    } while (list.Next());
  }
  // A match on the wanted path outranks the stored writer. With the stored writer at entry 1 and
  // the wanted path at entry 3 the result is 3; without a wanted match it is 1.
  out.chosen = asked != 0 ? asked : stored;
  return out;
}
