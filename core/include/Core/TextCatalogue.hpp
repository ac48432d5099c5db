// CFrameTextCatalogue: the add-on's texts by index, in the language the add-on runs
// in (EnvOwn().LangRecord()), with the English texts as the fallback and
// "string #<base>/<index> not found" when neither has the index.
//
// Guarantees:
//   - a text is at most 255 bytes (Get), a format at most 1023 and a formatted text
//     at most 4095 bytes; longer ones are cut, never overrun;
//   - a buffer form writes a terminated text within its size (nothing for a null
//     buffer or size 0) and answers the buffer.
// The catalogue holds no state of its own: it may be asked from anywhere, also
// before the configuration is read.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

#include "GSRoot/Definitions.hpp"

class CFrameTextCatalogue {
 public:
  std::string Get(Int32 index) const;
  char* GetBuf(char* buffer, std::size_t size, Int32 index) const;
  // The text of the index used as a printf format with the arguments.
  std::string Format(Int32 index, ...) const;
  std::string VFormat(Int32 index, va_list args) const;
  char* FormatBuf(char* buffer, std::size_t size, Int32 index, ...) const;
  // The name of the add-on's undoable steps (the product's name).
  std::string UndoName() const;
  // The help key's suffix: the text before its first tab, trailing blanks dropped.
  char* HelpKeySuffix(char* buffer, std::size_t size) const;
};
