// All parameters of a handler as XML text.
#include <cstdio>
#include <string>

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

void AppendNum(std::string& xml, const char* head, double value) {
  char number[64];
  std::snprintf(number, sizeof number, "%0.8f", value);
  xml += head;
  xml += number;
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
