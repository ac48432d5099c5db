// Scanning, tokenizing and matching of 8-bit texts.
//
// The tokenizer writes into the caller's text: it terminates tokens in place, so the
// token pointers it hands out stay valid as long as the text does. Whitespace is
// blank, TAB, CR and LF.
#pragma once
#include <string>
#include <vector>

// The first position of text that is not whitespace.
char* SkipSpace(char* text);
const char* SkipSpace(const char* text);

// Removes characters of chars (null: whitespace) from both ends of text, in place.
char* TrimChars(char* text, const char* chars = nullptr);

// One tokenizer step: skips whitespace; a token in double quotes ends at a quote not
// followed by another one (a doubled quote stays in the token as two quotes); an
// unquoted token ends at the separator with trailing blanks cut. Sets token and
// returns the rest of the text (whitespace skipped).
char* NextToken(char* text, char** token, char separator);

// The token with 0-based index n (the empty text when there are fewer tokens).
char* TokenAt(char* text, int n, char separator);

// Appends every token of text to tokens.
void SplitTokens(char* text, char separator, std::vector<char*>& tokens);

// Replaces every occurrence of search, left to right, without rescanning inserted
// text; an empty search text changes nothing.
void StrReplaceAll(std::string& text, const std::string& search, const std::string& replacement);

// Replaces \\ \n \r \t and \xHH (two hex digits) in place; any other backslash stays.
void UnescapeBackslashes(std::string& text);

// Byte-wise comparison after tolower; the difference of the first differing bytes.
int StrCmpNoCase(const char* a, const char* b);

// True when the whole text matches pattern ('?' one character, '*' any run); case-sensitive.
bool WildcardMatch(const char* pattern, const char* text);

// 0 when text matches one of the separator-separated patterns (both lower-cased in
// the host's default character code), non-zero otherwise.
int MatchAnyPattern(const char* patterns, const char* text, char separator);
