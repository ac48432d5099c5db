// The five XML escapes for texts written into XML by hand.
//
// With a null buffer the functions only measure. Output is cut to size - 1 bytes
// and always terminated (a cut may split an entity); the result is the full length.
#pragma once
#include <cstddef>
#include <string>

// " & ' < > written as &quot; &amp; &apos; &lt; &gt;.
std::size_t XmlEscape(const char* text, char* buffer, std::size_t size);
// Exactly (case-sensitively) &amp; &lt; &gt; &quot; &apos; replaced; any other '&' copied.
std::size_t XmlUnescape(const char* text, char* buffer, std::size_t size);

using XmlTextFilter = std::size_t (*)(const char* text, char* buffer, std::size_t size);
// Runs filter once to measure and once into a buffer of that length plus one.
void FilterTextToString(const char* text, std::string& out, XmlTextFilter filter);
