// Texts of the add-on's resource string lists and the text conversions of the host layer.
#pragma once
#include <cstddef>

#include "GSRoot/CharConv.hpp"
#include "GSRoot/Definitions.hpp"

namespace kl {

constexpr std::size_t kResStringMax = 1024;  // longest resource text read, terminator included

// Text `index` of string list `listId`, cut to size - 1 bytes; null when missing
// (the buffer then holds an empty text).
char* LoadResString(char* buffer, std::size_t size, Int32 listId, Int32 index);
// The text used as a printf format with the arguments (at most size - 2 characters);
// a missing text gives "string #<list>/<index> not found".
char* LoadResStringF(char* buffer, std::size_t size, Int32 listId, Int32 index, ...);
// The number of the language's button-text string list.
void SetResStringBase(Int32 listId);

// UTF-16 to the host's default code, cut to size - 1 bytes, never inside a character.
char* UniToAnsi(char* buffer, const GS::UniChar* text, std::size_t size);
// Unless already UTF-8, rewrites text (host code 11) as UTF-8 in place, cut to size - 1.
void ConvertTextToUtf8(char* text, std::size_t size, bool alreadyUtf8);

}  // namespace kl
