// All parameters of a handler as XML text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

#include "GSRoot/Memory.hpp"
#include "KlHost/ParamArray.hpp"
#include "KlHost/ParamCompare.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/ResStrings.hpp"
#include "SpText/XmlEscapes.hpp"

namespace kl {
namespace {

constexpr std::size_t kXmlTextSize = 4096;  // a text value is written with at most 4095 bytes

std::string Escaped(const std::string& text) {
  std::string out;
  FilterTextToString(text.c_str(), out, XmlEscape);
  return out;
}

std::string AnsiOf(const GS::UniChar* text) {
  char buffer[kXmlTextSize];
  UniToAnsi(buffer, text, sizeof buffer);
  return buffer;
}

// A number with eight decimals, as "%0.8f" writes it: to_chars rounds the exact
// binary value to nearest as printf does, at a fraction of its cost (whole lists are
// written this way to tell whether a script changed a plank). Infinities and NaNs
// keep printf's spelling.
void AppendNum(std::string& xml, const char* head, double value) {
  char number[400];  // the largest double has 309 digits before the point
  std::size_t length = 0;
  if (std::isfinite(value)) {
    const std::to_chars_result r = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 8);
    length = r.ec == std::errc() ? std::size_t(r.ptr - number) : 0;
  }
  if (length == 0) length = std::size_t(std::max(0, std::snprintf(number, sizeof number, "%0.8f", value)));
  xml += head;
  xml.append(number, std::min(length, sizeof number - 1));
  xml += "</num>\n";
}

}  // namespace

void CParamHandler::ToXml(std::string& xml) {
  for (Int32 i = 0; i < Count(); ++i) {
    HostAddParType* r = Record(i);
    const std::string name = Escaped(std::string(r->name, strnlen(r->name, sizeof r->name)));
    if (r->typeMod == HostParType::ArrayKind) {
      char head[160];
      std::snprintf(head, sizeof head, "<array name=\"%s\" rows=\"%d\" cols=\"%d\">\n", name.c_str(), r->dim1, r->dim2);
      xml += head;
      CParamArrayRef ref;
      ref.Bind(r, this);
      for (Int32 row = 0; row < r->dim1; ++row) {
        xml += "<row>\n";
        for (Int32 col = 0; col < r->dim2; ++col) {
          if (r->typeID == HostParType::CString)
            xml += "<str>" + Escaped(AnsiOf(ref.GetStrW(row, col))) + "</str>\n";
          else
            AppendNum(xml, "<num>", HasNoNumbers(r->typeID) ? 0.0 : ref.GetNum(row, col));
        }
        xml += "</row>\n";
      }
      xml += "</array>\n";
    } else if (IsValueless(r->typeID)) {
      continue;
    } else if (r->typeID == HostParType::CString) {
      xml += "<str name=\"" + name + "\">" + Escaped(AnsiOf(ParamText(*r).c_str())) + "</str>\n";
    } else {
      AppendNum(xml, ("<num name=\"" + name + "\">").c_str(), r->value.real);
    }
  }
}

}  // namespace kl
