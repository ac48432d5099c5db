// Default reading hooks of the element converter: plain copies and atof.
#include <cstdlib>

#include "KlLua/XmlToElem.hpp"
#include "SpText/TextFormat.hpp"
#include "SpXml/XMLItem.hpp"

namespace kl {
namespace {

// GetString uses the message code as the index, so the order must follow the codes. "%.100s" cuts
// an argument to 100 characters.
const char* const kMessages[] = {
    "Parsing element info, unknown tag %.100s",
    "Parsing element info, bad number %.100s",
    "Parsing element info, bad string %.100s",
    "Parsing element info, creating or editing layer %.100s failed.",
    "Parsing element info, required attribute %.100s is missing.",
    "Parsing element info, object %s does not have parameter %.100s.",
};

}  // namespace

// Null reads as an empty text. This default always succeeds, so it leads to no bad-string error.
bool CAcadXmlToElem::StringHook(const char* text, char* buffer, std::size_t size) {
  StrPrintf(buffer, size, "%s", text != nullptr ? text : "");
  return true;
}

double CAcadXmlToElem::NumberHook(const XMLItem&, Int32, double value) { return value; }

// atof reads "12abc" as 12 and "abc" as 0, and both count as success.
bool CAcadXmlToElem::ParseNumber(const char* text, double* value) {
  *value = std::atof(text != nullptr ? text : "");
  return true;
}

const char* CAcadXmlToElem::GetString(Int32 code, char* buffer, std::size_t size) {
  // A code outside the table yields a text with its number instead of a read past the end.
  if (code >= 0 && code < static_cast<Int32>(sizeof kMessages / sizeof kMessages[0]))
    StrPrintf(buffer, size, "%s", kMessages[code]);
  else
    StrPrintf(buffer, size, "CAcadXmlToElem::GetString(%d)", code);
  return buffer;
}

}  // namespace kl
