// Resource strings through the host's resource module, and small conversions.
#include "KlHost/ResStrings.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "SpText/CharCodes.hpp"
#include "SpText/TextFormat.hpp"

namespace kl {
namespace {
Int32 gResStringBase = 0;

// Taking the array by reference keeps its full size in sizeof. On failure the text is empty, so
// callers may print it either way.
bool LoadText(Int32 listId, Int32 index, char (&text)[kResStringMax]) {
  text[0] = '\0';
  Int32 module = 0;
  if (HostResourceModule(&module) != NoError) return false;
  if (HostLoadIndexedString(module, listId, index, text, Int32(sizeof text)) != NoError) {
    text[0] = '\0';
    return false;
  }
  text[sizeof text - 1] = '\0';
  return true;
}
}  // namespace

char* LoadResString(char* buffer, std::size_t size, Int32 listId, Int32 index) {
  if (buffer == nullptr || size == 0) return nullptr;
  char text[kResStringMax];
  bool found = LoadText(listId, index, text);
  // The buffer is written even when the string is not found: it is then empty, and the null result
  // is what tells this from an empty resource.
  StrPrintf(buffer, size, "%s", text);
  return found ? buffer : nullptr;
}

char* LoadResStringF(char* buffer, std::size_t size, Int32 listId, Int32 index, ...) {
  if (buffer == nullptr || size == 0) return buffer;
  char text[kResStringMax];
  // The substitute holds no format specifiers once the numbers are filled in, so the caller's
  // arguments are simply ignored.
  if (!LoadText(listId, index, text)) std::snprintf(text, sizeof text, "string #%d/%d not found", listId, index);
  va_list args;
  va_start(args, index);
  // The loaded text is the format, so its specifiers must match the arguments passed. A 64-byte
  // buffer is offered as 63.
  StrVPrintf(buffer, size > 1 ? size - 1 : size, text, args);
  va_end(args);
  return buffer;
}

void SetResStringBase(Int32 listId) { gResStringBase = listId; }

char* UniToAnsi(char* buffer, const GS::UniChar* text, std::size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  // No length is passed, so the text must end with a zero; a raw record field goes through
  // ParamText first.
  CHUnicode2ANSI(text != nullptr ? text : u"", -1, buffer, Int32(size), CC_Default);
  return buffer;
}

void ConvertTextToUtf8(char* text, std::size_t size, bool alreadyUtf8) {
  if (text == nullptr || size == 0 || alreadyUtf8) return;
  MbsToUtf8InPlace(text, size);
}

}  // namespace kl
