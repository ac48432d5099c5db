// The small readers every data file shares: localised attributes and texts, the
// "settings/misc" values, the print defaults and attribute writers.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "Core/LangRecord.hpp"
#include "Core/TextCatalogue.hpp"
#include "Core/XmlBase.hpp"
#include "SpText/TextFormat.hpp"
#include "SpXml/XMLException.hpp"

namespace {
constexpr std::size_t kLangNameSize = 128;
constexpr std::size_t kMiscPathSize = 256;
constexpr std::size_t kParseErrorSize = 2048;
constexpr Int32 kStrXmlFailed = 12;

// The built-in print settings when a data file has none.
constexpr const char* kDefaultPrint =
    "<print layoutname=\"Elem drawing &lt;elemid&gt;\" frame=\"1\" masterland=\"A4 Wall drawing\" "
    "masterlandxsize=\"297\" masterlandysize=\"210\" masterport=\"A4 Wall drawing portrait\" "
    "masterportxsize=\"210\" masterportysize=\"297\"/>";
}  // namespace

// Returns only with a non-empty item: a parse that reports no error but yields nothing throws as
// well. The format comes from the text catalogue and has to take file name, line and column in
// this order.
XMLItem ParseXmlText(const CFrameTextCatalogue& texts, const char* text, const char* topTag, const char* fileName) {
  XMLParseStatus status;
  XMLItem parsed = XMLItem::Parse(text, topTag, &status);
  if (status.error == kXmlOk && !parsed.IsEmpty()) return parsed;
  char format[kParseErrorSize];
  texts.GetBuf(format, sizeof format, kStrXmlFailed);
  XMLException::Throw(XMLItem(), format, fileName != nullptr ? fileName : "(mem)", status.line, status.column);
}

// For the name "title" and the language code "fi" it asks for "title_fi" and then "title". A
// localised value that is present but empty still wins; null comes back when neither exists.
const char* GetXmlAttrLang(const XMLItem& node, const char* name) {
  char localised[kLangNameSize];
  StrPrintf(localised, sizeof localised, "%s_%s", name, EnvOwn().LangRecord().code);
  if (const char* value = node.GetAttr(localised)) return value;
  return node.GetAttr(name);
}

const char* GetXmlAttrLangOrEmpty(const XMLItem& node, const char* name) {
  const char* value = GetXmlAttrLang(node, name);
  return value != nullptr ? value : "";
}

// Returns the element at path, not the text child that was used. When nothing is found, required
// decides between throwing and returning an empty item with the caller's text unchanged.
XMLItem GetXmlTextLang(const XMLItem& node, std::string& text, const char* path, bool required) {
  XMLItem at = node.GetChildByPath(path);
  if (at.IsEmpty()) {
    if (required) XMLException::Throw(node, "XML-path %s is missing", path);
    return XMLItem();
  }
  const char* code = EnvOwn().LangRecord().code;
  XMLItem chosen;
  for (Int32 i = 0; i < at.GetChildCount(); ++i) {
    XMLItem child = at.GetChild(i);
    if (child.GetName() == nullptr || strcasecmp(child.GetName(), "text") != 0) continue;
    const char* lang = child.GetAttr("lang");
    // The first text is the fallback, and a text in the current language overrides it, the last
    // such one winning. With texts in en, fi and sv and the code fi, en is taken, then fi, and sv
    // is passed over.
    if (chosen.IsEmpty() || (lang != nullptr && strcasecmp(lang, code) == 0)) chosen = child;
  }
  const char* value = chosen.IsEmpty() ? nullptr : chosen.GetTextByPath(nullptr, true);
  if (value == nullptr || *value == '\0') {
    if (required) XMLException::Throw(at, "Cannot find text from %s", path);
    return XMLItem();
  }
  text.clear();
  // Other backslash pairs stay as written. Reading p[1] stays inside the string, because p[0] is
  // not the terminator.
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '\\' && p[1] == 'n') {
      text += '\n';
      ++p;
    } else if (p[0] == '\\' && p[1] == 't') {
      text += '\t';
      ++p;
    } else {
      text += *p;
    }
  }
  return at;
}

// An attribute that is present but empty is returned as it is, without the fallback.
std::string GetMiscSetting(const XMLItem& root, const char* key, const char* attribute, const char* fallback) {
  char path[kMiscPathSize];
  StrPrintf(path, sizeof path, "settings/misc/%s", key);
  const char* value = root.GetChildByPath(path).GetAttr(attribute);
  if (value != nullptr) return value;
  return fallback != nullptr ? fallback : "";
}

// The null fallback makes a missing and an empty setting look alike, so both give the number in
// fallback. Text that does not start with a number gives 0.
double GetMiscSettingNum(const XMLItem& root, const char* key, const char* attribute, double fallback) {
  const std::string value = GetMiscSetting(root, key, attribute, nullptr);
  return value.empty() ? fallback : std::strtod(value.c_str(), nullptr);
}

std::string GetManufacturerName(const XMLItem& root) { return GetMiscSetting(root, "manufacturer", "name", nullptr); }

bool IsKevraManufacturer(const XMLItem& root) { return strcasecmp(GetManufacturerName(root).c_str(), "kevra") == 0; }

XMLItem GetPrintSettings(const XMLItem& root) {
  const XMLItem print = root.GetChildByPath("settings/misc/print");
  if (!print.IsEmpty()) return print;
  // Parsed anew at each call and not attached to root, so changes to this item do not reach the
  // data document.
  return XMLItem::Parse(kDefaultPrint, "print");
}

void SetXmlAttr(XMLItem& node, const char* name, const char* text) {
  node.SetAttr(text, nullptr, name);
}

// Six decimals at most, without trailing zeros: 2.5 becomes "2.500000" and then "2.5", while 3
// becomes "3.000000", "3." and then "3". Trimming needs a point in the text, so the zeros of a
// whole number are not cut.
void SetXmlAttrNum(XMLItem& node, const char* name, double value) {
  char text[64];
  StrPrintf(text, sizeof text, "%0.6f", value);
  char* end = text + std::strlen(text);
  if (std::strchr(text, '.') != nullptr) {
    while (end > text && end[-1] == '0') *--end = '\0';
    if (end > text && end[-1] == '.') *--end = '\0';
  }
  SetXmlAttr(node, name, text);
}
