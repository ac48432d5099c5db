// Message boxes and resource strings of the support library.
//
// Every box ends in kl::MsgBox: the caption is the product name set at start-up,
// the text is UTF-8. Types and answers are the Windows numbers (type 0 OK, 1 OK and
// Cancel, 0x33 Yes/No/Cancel with the warning icon; answers 1 OK, 2 Cancel, 6 Yes, 7 No).
#pragma once
#include <cstdarg>
#include <cstddef>

#include "GSRoot/Definitions.hpp"

namespace kl {

constexpr std::size_t kMsgBoxCaptionSize = 32;  // the caption holds at most 31 characters
constexpr std::size_t kMsgBoxTextSize = 16384;  // formatted texts are cut to 16383 characters
constexpr Int32 kMsgBoxIconError = 16;
constexpr Int32 kMsgBoxIconInfo = 64;

// Shows format formatted with *args, or unchanged when args is null; the pressed button.
Int32 MsgBox(Int32 type, const char* format, va_list* args);
Int32 ErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
Int32 InfoBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetMsgBoxCaption(const char* caption);
const char* GetMsgBoxCaption();

}  // namespace kl

// kl::MsgBox with an OK box.
Int32 MsgBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));
Int32 MsgBoxTypeF(Int32 type, const char* format, ...) __attribute__((format(printf, 2, 3)));

// String index of list listId of the add-on's resources into buffer (cut to
// size - 1 characters): the buffer, or null with "string #<list>/<index> not found"
// written there when the string is missing.
char* LoadResString(char* buffer, std::size_t size, Int32 listId, Int32 index);
