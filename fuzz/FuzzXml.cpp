// XML text from outside (clipboard, change files): parse, query, write, copy.
// Input: one option byte, then the XML text, then after a zero byte a path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SpXml/XMLException.hpp"
#include "SpXml/XMLItem.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // These options are global, so each input sets them again from bits 0 and 1 of its first byte.
  XMLItem::SetGlobalOptions(true, (data[0] & 1) != 0, (data[0] & 2) != 0);
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t zero = rest.find('\0');
  std::string text = rest.substr(0, zero);
  // With no zero byte the whole rest is the text and this fixed path is used; "<a/>", zero, "b"
  // gives text "<a/>" and path "b".
  std::string path = zero == std::string::npos ? "a/b[@id='x']->c[2]" : rest.substr(zero + 1);
  path = path.substr(0, path.find('\0'));

  XMLParseStatus st;
  XMLItem root = XMLItem::Parse(text.c_str(), (data[0] & 4) != 0 ? path.c_str() : nullptr, &st);
  // A missing end tag goes on even with an empty root, so the queries below meet empty items too.
  if (st.error != 0 && root.IsEmpty() && st.error != kXmlMissingEndTag) return 0;
  XMLItem found = root.GetChildByPath(path.c_str());
  (void)root.GetTextByPath(path.c_str(), true);
  (void)found.GetAttrInt("id", 0);
  (void)found.GetAttrDouble("x", 0);
  try {
    (void)root.GetAttrStrX(path.c_str());
  } catch (const XMLException& e) {
    (void)std::strlen(e.what());
  }
  for (bool formatted : {false, true}) {
    Int32 len = 0;
    char* out = XMLItem::ToText(root, formatted, &len);
    // The reported length must leave out the ending zero, and the text may hold no zero inside.
    if (out != nullptr && static_cast<std::size_t>(len) != std::strlen(out)) std::abort();
    std::free(out);
  }
  XMLItem copy = XMLItem::DeepCopy(found.IsEmpty() ? root : found);
  (void)XMLItem::Compare(copy, root);
  // The found item is detached first, so the same path is then looked up in a tree without it.
  if (!found.IsEmpty() && found != root) {
    found.Detach();
    root.InsertChildBefore(path.c_str(), found);
  }
  return 0;
}
