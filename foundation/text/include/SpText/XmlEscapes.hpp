// The five XML escapes for texts written into XML by hand.
//
// With a null buffer the functions only measure. Output is cut to size - 1 bytes
// and always terminated (a cut may split an entity); the result is the full length.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// " & ' < > written as &quot; &amp; &apos; &lt; &gt;.
std::size_t XmlEscape(const char* text, char* buffer, std::size_t size);
// The same escapes for a text of known length: every other byte, a NUL included, is
// copied, and nothing is cut.
void AppendXmlEscaped(std::string& out, std::string_view text);
std::string XmlEscaped(std::string_view text);
// The UTF-8 text cut to at most max characters, never inside one, then escaped:
// the cut never splits an entity.
std::string CutXmlEscaped(std::string_view utf8, std::size_t max);
// The length of the UTF-8 text's longest start of at most max bytes that ends on a
// character boundary: a character the cut would split is left out, and so is one
// the text itself ends inside.
std::size_t Utf8CutLength(std::string_view utf8, std::size_t max);
// That start of the text.
std::string CutUtf8(std::string_view utf8, std::size_t max);
// Exactly (case-sensitively) &amp; &lt; &gt; &quot; &apos; replaced; any other '&' copied.
std::size_t XmlUnescape(const char* text, char* buffer, std::size_t size);

using XmlTextFilter = std::size_t (*)(const char* text, char* buffer, std::size_t size);
// Runs filter once to measure and once into a buffer of that length plus one.
void FilterTextToString(const char* text, std::string& out, XmlTextFilter filter);
