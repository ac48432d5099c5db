// The dialogs' text helpers: resource texts used as formats go through the
// checked formatter (SpText/CheckedFormat.hpp), texts are cut on UTF-8
// character boundaries, resource lists are split at commas.
#pragma once
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "SpText/CheckedFormat.hpp"
#include "SpText/XmlEscapes.hpp"

namespace mcdlg {

// The checked formatter of the text library, under the dialogs' names.
using ::FormatChecked;
using ::FormatHasConversions;

// The text library's cut of a UTF-8 text to at most so many bytes, never inside a
// character.
using ::CutUtf8;

// The comma-separated entries of a resource text, empty ones kept.
std::vector<std::string> CommaTokens(const std::string& text);

// Exactly `count` entries of a resource text: its own when it has that many, else
// the English text's (a short translation never leaves a popup half filled).
std::vector<std::string> ResourceEntries(const std::string& text, const char* english, std::size_t count);

// A number read from a stored block: kept when finite, else 0.
inline double FiniteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace mcdlg
