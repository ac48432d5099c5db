// XMLException text: message, the failing node and its parent as XML.
#include "SpXml/XMLException.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
// Builds the text of an XMLException from a message, the failing node and its parent, and throws
// it. Throw formats the message and passes it to BuildText, which adds each node through
// AppendNodeText as XML text cut to kNodeTextMax bytes.
void AppendNodeText(std::string& out, const XMLItem& node) {
  bool dropWhitespace = true;
  XMLItem::GetGlobalOptions(nullptr, nullptr, &dropWhitespace);
  char* text = XMLItem::ToText(node, dropWhitespace);
  if (text == nullptr) return;
  std::string s(text);
  std::free(text);
  if (s.size() > XMLException::kNodeTextMax) s.resize(XMLException::kNodeTextMax);
  out += s;
}
}  // namespace

std::string XMLException::BuildText(const XMLItem& node, const char* message) {
  std::string out;
  if (message != nullptr) {
    out = message;
    if (out.size() > kMessageMax) out.resize(kMessageMax);
    out += "\n\n";
  }
  if (!node.IsEmpty()) {
    AppendNodeText(out, node);
    XMLItem parent = node.GetParent();
    if (!parent.IsEmpty()) {
      out += "\n\n";
      AppendNodeText(out, parent);
    }
  }
  return out;
}

void XMLException::Throw(const XMLItem& node, const char* format, ...) {
  // Without a format there is no message and no blank line; the text starts with the node itself.
  if (format == nullptr) throw XMLException(BuildText(node, nullptr), node);
  char buffer[kMessageMax + 1];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts a longer message to kMessageMax characters and ends it with a zero.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // The exception keeps its own handle on the node, so the document stays alive while the
  // exception is passed up.
  throw XMLException(BuildText(node, buffer), node);
}
