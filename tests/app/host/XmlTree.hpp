// An XML document the host program wrote (the DAE file), read by expat into a tree
// of elements for the tests' checks: names, attributes, text and children. The
// host program's tests read its outputs with a parser of their own: the add-on's
// XML reader is none of the host program's.
#pragma once
#include <expat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

class XmlNode {
 public:
  // The document's root element when the text is well-formed XML and the root has
  // that name; an empty node otherwise.
  static XmlNode Parse(const std::string& text, const char* rootName) {
    auto root = std::make_shared<Element>();
    std::vector<Element*> open{root.get()};
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &open);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attrs) {
          auto& stack = *static_cast<std::vector<Element*>*>(data);
          stack.back()->children.push_back(std::make_shared<Element>());
          Element* e = stack.back()->children.back().get();
          e->name = name;
          for (int i = 0; attrs[i] != nullptr; i += 2) e->attrs[attrs[i]] = attrs[i + 1];
          stack.push_back(e);
        },
        [](void* data, const XML_Char*) { static_cast<std::vector<Element*>*>(data)->pop_back(); });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
      static_cast<std::vector<Element*>*>(data)->back()->text.append(text, std::size_t(length));
    });
    const bool ok = XML_Parse(parser, text.c_str(), int(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!ok || root->children.size() != 1 || root->children[0]->name != rootName) return XmlNode();
    return XmlNode(root->children[0]);
  }

  bool IsEmpty() const { return e_ == nullptr; }
  // The attribute's value; null when the node has none of that name.
  const char* GetAttr(const char* name) const {
    if (e_ == nullptr) return nullptr;
    auto it = e_->attrs.find(name);
    return it != e_->attrs.end() ? it->second.c_str() : nullptr;
  }
  // The first child element of that name; an empty node when there is none.
  XmlNode GetChildByName(const char* name) const {
    if (e_ != nullptr)
      for (const auto& child : e_->children)
        if (child->name == name) return XmlNode(child);
    return XmlNode();
  }
  int GetChildCount() const { return e_ != nullptr ? int(e_->children.size()) : 0; }
  XmlNode GetChild(int i) const { return XmlNode(e_->children[std::size_t(i)]); }
  // The element's own text; null for an empty node.
  const char* GetText() const { return e_ != nullptr ? e_->text.c_str() : nullptr; }

 private:
  struct Element {
    std::string name, text;
    std::map<std::string, std::string> attrs;
    std::vector<std::shared_ptr<Element>> children;
  };
  XmlNode() = default;
  explicit XmlNode(std::shared_ptr<Element> e) : e_(std::move(e)) {}
  std::shared_ptr<Element> e_;
};

}  // namespace apptest
