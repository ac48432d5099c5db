// Writing machinings as copy text and reading them back.
#include "Plank/McCopyText.hpp"

#include <cmath>
#include <climits>
#include <cstdio>

#include "Core/FrameSettings.hpp"
#include "Core/XmlBase.hpp"
#include "GSRoot/CharConv.hpp"
#include "Plank/McList.hpp"
#include "McNumbers.hpp"
#include "SpText/XmlEscapes.hpp"
#include "SpXml/XMLException.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

constexpr const char* kClipRoot = "sp_opmcclip";
constexpr const char* kClipElement = "mc";
// Seventeen significant digits make every double read back exactly.
constexpr int kClipDigits = 17;

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The options text as element content: the five entities escaped, and blanks at
// either end written as character references, so that a reader that trims the
// blanks around element texts still reads them.
std::string EscapeOptions(const std::string& utf8) {
  std::size_t begin = 0;
  std::size_t end = utf8.size();
  while (begin < end && IsXmlBlank(utf8[begin])) ++begin;
  while (end > begin && IsXmlBlank(utf8[end - 1])) --end;
  auto references = [](const std::string& blanks) {
    std::string out;
    for (char c : blanks) {
      char reference[8];
      std::snprintf(reference, sizeof reference, "&#%d;", c);
      out += reference;
    }
    return out;
  };
  std::string middle;
  FilterTextToString(utf8.substr(begin, end - begin).c_str(), middle, XmlEscape);
  return references(utf8.substr(0, begin)) + middle + references(utf8.substr(end));
}

}  // namespace

void CFrameMcBase::WriteClipXml(const CFrameMcBase& mc, std::string& text) {
  text += "<mc ";
  for (int i = 0; i < kMcParCount; ++i) {
    if (i > 0) text += ' ';
    text += "par" + std::to_string(i) + "=\"" + mcnum::General(mc.par[i], kClipDigits) + '"';
  }
  text += '>';
  text += EscapeOptions(CutUtf8(GS::FromUtf16(mc.options, CC_UTF8), kMcClipOptionsMax));
  text += "</mc>\n";
}

std::unique_ptr<CFrameMcBase> CFrameMcBase::CreateFromClipXml(const XMLItem& node) {
  const double code = mcnum::Parse(node.GetAttrStrX("par0"));
  // Only a finite code in int range names a kind; the truncation is then defined.
  if (!std::isfinite(code) || code <= double(INT_MIN) - 1 || code >= double(INT_MAX) + 1.0) return nullptr;
  std::unique_ptr<CFrameMcBase> mc = CreateByType(static_cast<int>(code));
  if (mc == nullptr) return nullptr;
  mc->Reset();
  for (int i = 0; i < kMcParCount; ++i) {
    const std::string name = "par" + std::to_string(i);
    mc->par[i] = mcnum::Parse(node.GetAttrStrX(name.c_str()));
  }
  mc->par[kMcOpPar] = 0;
  if (mc->usesId != 0) mc->par[kMcIdPar] = 0;
  const char* options = node.GetTextByPath(nullptr, true);
  mc->options = GS::ToUtf16(options != nullptr ? options : "", CC_UTF8);
  return mc;
}

std::string McWriteClipText(const std::vector<const CFrameMcBase*>& machinings) {
  std::string text = std::string("<") + kClipRoot + ">\n";
  for (const CFrameMcBase* mc : machinings) CFrameMcBase::WriteClipXml(*mc, text);
  text += std::string("</") + kClipRoot + ">\n";
  return text;
}

std::vector<std::unique_ptr<CFrameMcBase>> McReadClipText(const char* text) {
  const XMLItem root = ParseXmlText(Settings().Texts(), text != nullptr ? text : "", kClipRoot, nullptr);
  std::vector<std::unique_ptr<CFrameMcBase>> machinings;
  XMLItem node;
  for (Int32 pos = 0; !(node = root.GetChildByName(kClipElement, &pos)).IsEmpty();) {
    if (std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateFromClipXml(node)) machinings.push_back(std::move(mc));
  }
  return machinings;
}

int McPasteClipText(CFrameMcList& list, const char* text) {
  std::vector<std::unique_ptr<CFrameMcBase>> machinings = McReadClipText(text);
  // A pasted machining merges into one it covers or one that covers it.
  for (std::unique_ptr<CFrameMcBase>& mc : machinings) list.AddOrMerge(std::move(mc), kMcMergeEither);
  return int(machinings.size());
}
