// The user's XML lists kept in files beside the settings (corner types, layer offset
// groups): reading one with its parse error told in the user's words, and saving one
// so that a failed write never leaves a half-written file in its place. Internal to
// sp_elemtypes.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

#include "SpXml/XMLItem.hpp"

class CFrameServices;

namespace ElemTypesFile {

// Owns a text the XML and file libraries allocate with malloc.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using CText = std::unique_ptr<char, FreeDeleter>;

// A node as indented XML text for a log line; "?" when it cannot be written.
std::string NodeText(const XMLItem& node);

// UTF-8 text parsed as XML (in the host's character set); the empty node, with where
// (line, column) in status, when it does not parse.
XMLItem ParseText(const char* utf8, std::size_t length, XMLParseStatus& status);

// "Reading xml-file <file> failed: Line <l> column <c>."
std::string ParseFailed(const CFrameServices& services, const char* file, const XMLParseStatus& status);

// The list in the file at path: the empty node with unparsed false when there is no
// file; the empty node with unparsed true, the failure logged, when it does not parse.
XMLItem Load(const CFrameServices& services, const std::string& path, bool& unparsed);

// The list in a file the user imports: the empty node when there is none or it does
// not parse, with why in `error` ("Reading file <path> failed." or where it fails).
XMLItem Import(const CFrameServices& services, const char* path, std::string& error);

// Writes text to a file beside path and renames it over path. On failure the file at
// path is as it was, the one beside is removed, and the result is "Writing file <path>
// failed."; empty when written.
std::string SaveBesideAndRename(const CFrameServices& services, const std::string& path, const std::string& text);

}  // namespace ElemTypesFile
