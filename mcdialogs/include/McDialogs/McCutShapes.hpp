// The shapes a cut-shape machining can name: the loaded library parts whose file
// name, lower-cased, matches "sparvikcut*". A cut shape's options text is that file
// name; parts without a file (made in code, read from a project) are passed over.
#pragma once
#include <string>
#include <vector>

// The pattern a shape part's lower-cased file name matches.
constexpr const char* kCutShapePattern = "sparvikcut*";

// Whether the whole text matches the pattern: `*` any run of bytes, `?` any one
// character (a whole UTF-8 sequence), anything else itself.
bool MatchesNamePattern(const std::string& text, const char* pattern);

// The file names (their own case) of the loaded library parts whose lower-cased
// name matches the pattern, in byte order, each once.
std::vector<std::string> ListCutShapeLibParts(const char* pattern = kCutShapePattern);
