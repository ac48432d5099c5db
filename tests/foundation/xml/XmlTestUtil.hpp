// Small helpers of the XML tests.
#pragma once
#include <cstdlib>
#include <string>

#include "SpXml/XMLItem.hpp"

inline std::string TextOf(const XMLItem& node, bool formatted = false) {
  char* text = XMLItem::ToText(node, formatted);
  std::string s = text != nullptr ? text : "<empty>";
  std::free(text);
  return s;
}

// Sets the add-on's options (guess on, UTF-8 off, drop whitespace on) for one test
// and restores the module's options afterwards.
class XmlOptionsScope {
 public:
  XmlOptionsScope(bool utf8 = false, bool dropWhitespace = true) {
    XMLItem::GetGlobalOptions(&guess_, &utf8_, &drop_);
    XMLItem::SetGlobalOptions(true, utf8, dropWhitespace);
  }
  ~XmlOptionsScope() { XMLItem::SetGlobalOptions(guess_, utf8_, drop_); }

 private:
  bool guess_ = true, utf8_ = true, drop_ = true;
};
