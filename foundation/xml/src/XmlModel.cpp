// Node records, handles, reading and editing of the XML document model.
#include <algorithm>
#include <cstring>

#include "XmlNode.hpp"

namespace xmldetail {

Options& GlobalOptions() {
  static Options options;
  return options;
}

bool NameEquals(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a);
    unsigned char y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

XMLItemData* NewNode(const char* name, bool declaration) {
  XMLItemData* d = new XMLItemData;
  if (name != nullptr) {
    d->name = name;
    d->hasName = true;
  }
  d->declaration = declaration;
  return d;
}

void ReleaseNode(XMLItemData* d) {
  if (d == nullptr || --d->refs > 0) return;
  for (XMLItemData* child : d->children) {
    child->parent = nullptr;
    ReleaseNode(child);
  }
  delete d;
}

Int32 InsertOrder(XMLItemData* d, Int32 kind, Int32 position) {
  Int32 count = 0;
  switch (kind) {
    case kKindChild: count = static_cast<Int32>(d->children.size()); break;
    case kKindText: count = static_cast<Int32>(d->texts.size()); break;
    default: count = static_cast<Int32>(d->clears.size()); break;
  }
  Int32 entries = static_cast<Int32>(d->order.size());
  if (position < 0 || position >= entries) {
    d->order.push_back(count * 4 + kind);
    return count;
  }
  Int32 index = count;
  for (Int32 p = position; p < entries; ++p) {
    if ((d->order[static_cast<std::size_t>(p)] & 3) == kind) {
      index = d->order[static_cast<std::size_t>(p)] >> 2;
      break;
    }
  }
  for (Int32 p = position; p < entries; ++p) {
    Int32& e = d->order[static_cast<std::size_t>(p)];
    if ((e & 3) == kind) e += 4;
  }
  d->order.insert(d->order.begin() + position, index * 4 + kind);
  return index;
}

void RemoveOrder(XMLItemData* d, Int32 kind, Int32 index) {
  Int32 entry = index * 4 + kind;
  auto it = std::find(d->order.begin(), d->order.end(), entry);
  if (it == d->order.end()) return;
  it = d->order.erase(it);
  for (; it != d->order.end(); ++it) {
    if ((*it & 3) == kind) *it -= 4;
  }
}

// First capacity of the child and order arrays of a node that gets children while parsing.
constexpr std::size_t kFirstContentBlock = 8;

XMLItemData* AddChildNode(XMLItemData* parent, const char* name, size_t nameLen, bool declaration) {
  XMLItemData* child = new XMLItemData;
  if (parent->children.empty()) {
    // Arrays grow in blocks while parsing rather than one entry at a time.
    parent->children.reserve(kFirstContentBlock);
    parent->order.reserve(kFirstContentBlock);
  }
  child->name.assign(name, nameLen);
  child->hasName = true;
  child->declaration = declaration;
  child->parent = parent;
  parent->order.push_back(static_cast<Int32>(parent->children.size()) * 4 + kKindChild);
  parent->children.push_back(child);
  return child;
}

void AppendEscaped(std::string& out, const char* text) {
  for (const char* p = text; *p != '\0';) {
    switch (*p) {
      case '&': out += "&amp;"; ++p; continue;
      case '<': out += "&lt;"; ++p; continue;
      case '>': out += "&gt;"; ++p; continue;
      case '"': out += "&quot;"; ++p; continue;
      case '\'': out += "&apos;"; ++p; continue;
      default: break;
    }
    std::size_t n = CharLen(p);
    out.append(p, n);
    p += n;
  }
}

}  // namespace xmldetail

using namespace xmldetail;

namespace {
bool InRange(Int32 index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) < size;
}
XMLItem Share(XMLItemData* d) {
  if (d != nullptr) ++d->refs;
  return XMLItem::Adopt(d);
}
}  // namespace

XMLItem::XMLItem(const XMLItem& other) : d_(other.d_) {
  if (d_ != nullptr) ++d_->refs;
}

XMLItem& XMLItem::operator=(const XMLItem& other) {
  if (other.d_ != nullptr) ++other.d_->refs;
  ReleaseNode(d_);
  d_ = other.d_;
  return *this;
}

XMLItem& XMLItem::operator=(XMLItem&& other) noexcept {
  if (this != &other) {
    ReleaseNode(d_);
    d_ = other.d_;
    other.d_ = nullptr;
  }
  return *this;
}

XMLItem::~XMLItem() { ReleaseNode(d_); }

void XMLItem::Release() {
  ReleaseNode(d_);
  d_ = nullptr;
}

XMLItem XMLItem::CreateRoot(const char* name, bool declaration) {
  return Adopt(NewNode(name != nullptr ? name : "", declaration));
}

const char* XMLItem::GetName() const {
  return d_ != nullptr && d_->hasName ? d_->name.c_str() : nullptr;
}
bool XMLItem::IsDeclaration() const { return d_ != nullptr && d_->declaration; }
XMLItem XMLItem::GetParent() const { return Share(d_ != nullptr ? d_->parent : nullptr); }
Int32 XMLItem::GetChildCount() const {
  return d_ != nullptr ? static_cast<Int32>(d_->children.size()) : 0;
}
XMLItem XMLItem::GetChild(Int32 index) const {
  if (d_ == nullptr || !InRange(index, d_->children.size())) return XMLItem();
  return Share(d_->children[static_cast<std::size_t>(index)]);
}

XMLItem XMLItem::GetChildByName(const char* name, Int32* pos) const {
  if (d_ == nullptr) return XMLItem();
  Int32 start = pos != nullptr && *pos > 0 ? *pos : 0;
  for (std::size_t i = static_cast<std::size_t>(start); i < d_->children.size(); ++i) {
    if (NameEquals(d_->children[i]->name.c_str(), name)) {
      if (pos != nullptr) *pos = static_cast<Int32>(i) + 1;
      return Share(d_->children[i]);
    }
  }
  return XMLItem();
}

XMLItem XMLItem::GetChildNth(const char* name, Int32 n) const {
  if (d_ == nullptr || n < 0) return XMLItem();
  for (XMLItemData* c : d_->children) {
    if (NameEquals(c->name.c_str(), name) && n-- == 0) return Share(c);
  }
  return XMLItem();
}

Int32 XMLItem::CountChildren(const char* name) const {
  if (d_ == nullptr) return 0;
  Int32 n = 0;
  for (XMLItemData* c : d_->children) n += NameEquals(c->name.c_str(), name) ? 1 : 0;
  return n;
}

Int32 XMLItem::GetAttrCount() const {
  return d_ != nullptr ? static_cast<Int32>(d_->attrs.size()) : 0;
}
const char* XMLItem::GetAttrName(Int32 index) const {
  if (d_ == nullptr || !InRange(index, d_->attrs.size())) return nullptr;
  return d_->attrs[static_cast<std::size_t>(index)].GetName();
}
const char* XMLItem::GetAttrValue(Int32 index) const {
  if (d_ == nullptr || !InRange(index, d_->attrs.size())) return nullptr;
  return d_->attrs[static_cast<std::size_t>(index)].GetValue();
}

const char* XMLItem::GetAttr(const char* name, Int32* pos) const {
  if (d_ == nullptr) return nullptr;
  Int32 start = pos != nullptr && *pos > 0 ? *pos : 0;
  for (std::size_t i = static_cast<std::size_t>(start); i < d_->attrs.size(); ++i) {
    if (NameEquals(d_->attrs[i].name.c_str(), name)) {
      if (pos != nullptr) *pos = static_cast<Int32>(i) + 1;
      return d_->attrs[i].GetValue();
    }
  }
  return nullptr;
}

Int32 XMLItem::GetTextCount() const {
  return d_ != nullptr ? static_cast<Int32>(d_->texts.size()) : 0;
}
const char* XMLItem::GetText(Int32 index) const {
  if (d_ == nullptr || !InRange(index, d_->texts.size())) return nullptr;
  return d_->texts[static_cast<std::size_t>(index)].c_str();
}
Int32 XMLItem::GetClearCount() const {
  return d_ != nullptr ? static_cast<Int32>(d_->clears.size()) : 0;
}
const char* XMLItem::GetClearValue(Int32 index) const {
  if (d_ == nullptr || !InRange(index, d_->clears.size())) return nullptr;
  return d_->clears[static_cast<std::size_t>(index)].value.c_str();
}
const char* XMLItem::GetClearOpenMark(Int32 index) const {
  if (d_ == nullptr || !InRange(index, d_->clears.size())) return nullptr;
  return d_->clears[static_cast<std::size_t>(index)].open;
}
const char* XMLItem::GetClearCloseMark(Int32 index) const {
  if (d_ == nullptr || !InRange(index, d_->clears.size())) return nullptr;
  return d_->clears[static_cast<std::size_t>(index)].close;
}
Int32 XMLItem::GetOrderCount() const {
  return d_ != nullptr ? static_cast<Int32>(d_->order.size()) : 0;
}
Int32 XMLItem::GetOrderEntry(Int32 position) const {
  if (d_ == nullptr || !InRange(position, d_->order.size())) return -1;
  return d_->order[static_cast<std::size_t>(position)];
}
Int32 XMLItem::GetRefCount() const { return d_ != nullptr ? d_->refs : 0; }

Int32 XMLItem::GetChildOrderPos(Int32 childIndex) const {
  if (d_ == nullptr || d_->children.empty() || childIndex < 0) return -1;
  Int32 last = static_cast<Int32>(d_->children.size()) - 1;
  Int32 entry = std::min(childIndex, last) * 4 + kKindChild;
  auto it = std::find(d_->order.begin(), d_->order.end(), entry);
  return it == d_->order.end() ? -1 : static_cast<Int32>(it - d_->order.begin());
}

Int32 XMLItem::GetChildOrderPosOf(const XMLItem& child) const {
  if (d_ == nullptr || child.d_ == nullptr || child.d_->parent != d_) return -1;
  auto it = std::find(d_->children.begin(), d_->children.end(), child.d_);
  if (it == d_->children.end()) return -1;
  return GetChildOrderPos(static_cast<Int32>(it - d_->children.begin()));
}

XMLItem XMLItem::AddChild(const char* name, bool declaration, Int32 position) {
  if (d_ == nullptr) return XMLItem();
  XMLItemData* child = NewNode(name != nullptr ? name : "", declaration);
  child->parent = d_;
  Int32 index = InsertOrder(d_, kKindChild, position);
  d_->children.insert(d_->children.begin() + index, child);  // the array's reference
  return Share(child);
}

XMLItem XMLItem::AddChildNode(const XMLItem& node, Int32 position) {
  if (d_ == nullptr || node.d_ == nullptr) return XMLItem();
  for (XMLItemData* a = d_; a != nullptr; a = a->parent) {
    if (a == node.d_) return XMLItem();  // would make the tree contain itself
  }
  XMLItem keep = node;  // keeps the node alive while it moves
  if (node.d_->parent != nullptr) {
    XMLItem moving = node;
    ++node.d_->refs;  // the former parent's reference moves to the new parent
    moving.Detach();
  } else {
    ++node.d_->refs;  // the new parent's array reference
  }
  node.d_->parent = d_;
  Int32 index = InsertOrder(d_, kKindChild, position);
  d_->children.insert(d_->children.begin() + index, node.d_);
  return keep;
}

XMLItemAttr* XMLItem::AddAttr(const char* name, const char* value) {
  static XMLItemAttr empty;
  if (d_ == nullptr || name == nullptr) {
    empty = XMLItemAttr();
    return &empty;
  }
  XMLItemAttr attr;
  attr.name = name;
  if (value != nullptr) {
    attr.value = value;
    attr.hasValue = true;
  }
  d_->attrs.push_back(std::move(attr));
  return &d_->attrs.back();
}

void XMLItem::AddText(const char* text, Int32 position) {
  if (d_ == nullptr) return;
  Int32 index = InsertOrder(d_, kKindText, position);
  d_->texts.insert(d_->texts.begin() + index, text != nullptr ? text : "");
}

void XMLItem::AddClear(const char* value, const char* openMark, Int32 position) {
  static const char* const kMarks[][2] = {
      {"<![CDATA[", "]]>"}, {"<!DOCTYPE", ">"}, {"<PRE>", "</PRE>"}, {"<!--", "-->"}};
  if (d_ == nullptr) return;
  const char* const* row = kMarks[0];
  for (const auto& r : kMarks) {
    if (openMark != nullptr && std::strcmp(openMark, r[0]) == 0) row = r;
  }
  Int32 index = InsertOrder(d_, kKindClear, position);
  d_->clears.insert(d_->clears.begin() + index,
                    XMLItemClear{value != nullptr ? value : "", row[0], row[1]});
}

void XMLItem::SetAttr(const char* value, const char* newName, const char* name) {
  if (d_ == nullptr || name == nullptr) return;
  for (XMLItemAttr& a : d_->attrs) {
    if (NameEquals(a.name.c_str(), name)) {
      a.hasValue = value != nullptr;
      a.value = value != nullptr ? value : "";
      if (newName != nullptr) a.name = newName;
      return;
    }
  }
  AddAttr(newName != nullptr ? newName : name, value);
}

void XMLItem::SetName(const char* name) {
  if (d_ == nullptr) return;
  d_->hasName = name != nullptr;
  d_->name = name != nullptr ? name : "";
}

void XMLItem::SetText(const char* text, Int32 index) {
  if (d_ == nullptr || index < 0) return;
  if (static_cast<std::size_t>(index) < d_->texts.size()) {
    d_->texts[static_cast<std::size_t>(index)] = text != nullptr ? text : "";
  } else {
    AddText(text, -1);
  }
}

void XMLItem::DeleteText(Int32 index) {
  if (d_ == nullptr || !InRange(index, d_->texts.size())) return;
  RemoveOrder(d_, kKindText, index);
  d_->texts.erase(d_->texts.begin() + index);
}

Int32 XMLItem::Detach() {
  if (d_ == nullptr || d_->parent == nullptr) return -1;
  XMLItemData* parent = d_->parent;
  auto it = std::find(parent->children.begin(), parent->children.end(), d_);
  if (it != parent->children.end()) {
    Int32 index = static_cast<Int32>(it - parent->children.begin());
    RemoveOrder(parent, kKindChild, index);
    parent->children.erase(it);
  }
  d_->parent = nullptr;
  Int32 remaining = static_cast<Int32>(parent->order.size());
  --d_->refs;  // the parent's reference; this handle still holds one
  return remaining;
}

bool XMLItemIter::Get(XMLItem& child) const {
  if (node_.IsEmpty() || index_ < 0 || index_ >= node_.GetChildCount()) {
    child = XMLItem();
    return false;
  }
  child = node_.GetChild(index_);
  return true;
}

void XMLItemIter::Next() {
  if (node_.IsEmpty() || index_ < 0) return;
  if (index_ < node_.GetChildCount()) ++index_;
}

void XMLItem::SetGlobalOptions(bool guess, bool utf8, bool dropWhitespace) {
  Options& o = GlobalOptions();
  o.guess = guess;
  o.utf8 = utf8;
  o.dropWhitespace = dropWhitespace;
}

void XMLItem::GetGlobalOptions(bool* guess, bool* utf8, bool* dropWhitespace) {
  const Options& o = GlobalOptions();
  if (guess != nullptr) *guess = o.guess;
  if (utf8 != nullptr) *utf8 = o.utf8;
  if (dropWhitespace != nullptr) *dropWhitespace = o.dropWhitespace;
}
