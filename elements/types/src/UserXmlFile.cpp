// Reading and saving the user's XML list files (UserXmlFile.hpp).
#include "UserXmlFile.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Core/Services.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/FileText.hpp"

namespace ElemTypesFile {

namespace {

// Loads, imports and saves XML list files for the user. Load and Import both read the bytes and
// pass them through ParseText, but Load logs a parse failure and sets a flag, while Import hands
// the message to its caller. Saving goes through a second file that is renamed into place.
constexpr Int32 kStrReadFailed = 12;   // "Reading xml-file %s failed: Line %d column %d."
constexpr Int32 kStrWriteFailed = 14;  // "Writing file %s failed."

}  // namespace

std::string NodeText(const XMLItem& node) {
  CText text(XMLItem::ToText(node, true));
  return text != nullptr ? std::string(text.get()) : std::string("?");
}

// The input is UTF-8 and is converted to the multibyte code before parsing. Any reported error
// gives an empty item, even if the parser returned a tree; status then holds the position.
XMLItem ParseText(const char* utf8, std::size_t length, XMLParseStatus& status) {
  const std::string text = Utf8ToMbs(std::string(utf8, length).c_str());
  status = XMLParseStatus();
  XMLItem top = XMLItem::ParseBuffer(text.data(), text.size(), nullptr, &status);
  if (top.IsEmpty() || status.error != kXmlOk) return XMLItem();
  return top;
}

std::string ParseFailed(const CFrameServices& services, const char* file, const XMLParseStatus& status) {
  return services.Format(kStrReadFailed, file, static_cast<int>(status.line), static_cast<int>(status.column));
}

// An empty result has two meanings: with unparsed false the file could not be read, with unparsed
// true it was read but did not parse.
XMLItem Load(const CFrameServices& services, const std::string& path, bool& unparsed) {
  unparsed = false;
  std::size_t length = 0;
  CText bytes(ReadFileBytes(true, path.c_str(), &length));
  if (bytes == nullptr) return XMLItem();
  XMLParseStatus status;
  XMLItem top = ParseText(bytes.get(), length, status);
  if (top.IsEmpty()) {
    unparsed = true;
    services.Log(nullptr, ParseFailed(services, path.c_str(), status));
  }
  return top;
}

XMLItem Import(const CFrameServices& services, const char* path, std::string& error) {
  std::size_t length = 0;
  CText bytes(ReadFileBytes(true, path, &length));
  if (bytes == nullptr) {
    error = std::string("Reading file ") + path + " failed.";
    return XMLItem();
  }
  XMLParseStatus status;
  XMLItem top = ParseText(bytes.get(), length, status);
  if (top.IsEmpty()) error = ParseFailed(services, path, status);
  return top;
}

// Returns an empty string on success and the message otherwise. The target is touched only by the
// final rename, so a failed write leaves the previous file in place.
std::string SaveBesideAndRename(const CFrameServices& services, const std::string& path, const std::string& text) {
  const std::string beside = path + ".tmp";
  std::FILE* file = FOpenUtf8(beside.c_str(), "wb");
  bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Closing flushes buffered data, so a full disk may show up only here; the rename has to wait
  // for it.
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (written && RenameFileUtf8(beside.c_str(), path.c_str()) != 0) written = false;
  if (written) return std::string();
  RemoveFileUtf8(beside.c_str());
  return services.Format(kStrWriteFailed, path.c_str());
}

}  // namespace ElemTypesFile
