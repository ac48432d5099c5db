// The dialogs' text helpers: resource texts used as formats go through the
// checked formatter (SpText/CheckedFormat.hpp), texts are cut on UTF-8
// character boundaries, resource lists are split at commas.
#pragma once
#include <string>
#include <vector>

#include "SpText/CheckedFormat.hpp"

namespace mcdlg {

// The checked formatter of the text library, under the dialogs' names.
using ::FormatChecked;
using ::FormatHasConversions;

// The text cut to at most `bytes` bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, std::size_t bytes);

// The comma-separated entries of a resource text, empty ones kept.
std::vector<std::string> CommaTokens(const std::string& text);

}  // namespace mcdlg
