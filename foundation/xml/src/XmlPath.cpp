// Path queries and typed attribute getters over the node model.
//
// A path is steps separated by "/" or "->"; a step is a name (compared without
// regard to case) and an optional filter: [@key='value'] (exact value) or [n]
// (1-based; 0 is the first). A step name or filter too long for its 255-character
// field selects nothing rather than a node of a shorter, different name.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SpXml/XMLException.hpp"
#include "XmlNode.hpp"

using namespace xmldetail;

namespace {

// Longest step name or filter accepted. The filter check counts the leading @, so the text after
// it may have at most 254 characters.
constexpr std::size_t kStepFieldMax = 255;

// kNone lets every child through and kNothing rejects the whole step. Only kAttr uses key and
// value, and only kIndex uses index.
struct Filter {
  enum { kNone, kAttr, kIndex, kNothing } kind = kNone;
  std::string key;
  std::string value;
  long index = 0;
};

// Takes the text between the brackets, with end pointing at the closing one. For @id='7' the key
// becomes id and the value 7. Anything not starting with @ is read as a number, so empty or
// non-numeric text gives index 0.
Filter ParseFilter(const char* begin, const char* end) {
  Filter f;
  if (begin < end && *begin == '@') {
    std::string body(begin + 1, end);
    if (static_cast<std::size_t>(end - begin) > kStepFieldMax) {
      f.kind = Filter::kNothing;
      return f;
    }
    std::size_t eq = body.find('=');
    std::size_t q1 = body.find('\'');
    std::size_t q2 = q1 == std::string::npos ? std::string::npos : body.find('\'', q1 + 1);
    if (eq == std::string::npos || q2 == std::string::npos) return f;  // ignored
    f.kind = Filter::kAttr;
    f.key = body.substr(0, eq);
    f.value = body.substr(q1 + 1, q2 - q1 - 1);
    return f;
  }
  std::string digits(begin, end);
  f.kind = Filter::kIndex;
  f.index = std::strtol(digits.c_str(), nullptr, 10);
  return f;
}

// An index filter passes here because FindStep does the counting. For kAttr the first attribute
// with a matching name decides, and one with a null value fails.
bool Passes(const XMLItemData* child, const Filter& f) {
  if (f.kind != Filter::kAttr) return true;
  for (const XMLItemAttr& a : child->attrs) {
    if (NameEquals(a.name, f.key.c_str())) {
      return a.value != nullptr && f.value == a.value;
    }
  }
  return false;
}

XMLItemData* FindStep(const XMLItemData* node, const std::string& name, const Filter& f) {
  if (f.kind == Filter::kNothing) return nullptr;
  long wanted = 1;
  if (f.kind == Filter::kIndex) {
    if (f.index < 0) return nullptr;
    // Both [0] and [1] select the first match. The count drops only on children that match, so [2]
    // skips one match and returns the next.
    wanted = f.index == 0 ? 1 : f.index;
  }
  for (XMLItemData* c : node->children) {
    if (!NameEquals(c->name, name.c_str()) || !Passes(c, f)) continue;
    if (--wanted == 0) return c;
  }
  return nullptr;
}

// Goes down one level per step and stops at the first step that finds nothing. A null or empty
// path returns start itself, and a trailing separator adds no step.
XMLItemData* Walk(XMLItemData* start, const char* path) {
  XMLItemData* cur = start;
  const char* p = path != nullptr ? path : "";
  while (cur != nullptr && *p != '\0') {
    const char* slash = std::strchr(p, '/');
    const char* arrow = std::strstr(p, "->");
    const char* sep = slash;
    std::size_t sepLen = 1;
    // The nearer separator ends the step: in a->b/c the arrow comes first, so the step is a and
    // two characters are skipped.
    if (arrow != nullptr && (sep == nullptr || arrow < sep)) {
      sep = arrow;
      sepLen = 2;
    }
    const char* stepEnd = sep != nullptr ? sep : p + std::strlen(p);
    const char* rest = sep != nullptr ? sep + sepLen : stepEnd;
    const char* nameEnd = stepEnd;
    Filter filter;
    const char* open = static_cast<const char*>(std::memchr(p, '[', static_cast<std::size_t>(stepEnd - p)));
    if (open != nullptr) {
      nameEnd = open;
      // The search runs past stepEnd because a quoted value may contain a slash. In a[@k='x/y']/b
      // the step provisionally ends after x, but the filter is still read whole, and rest is then
      // recomputed from the bracket to give b.
      const char* close = std::strchr(open, ']');
      if (close != nullptr) {
        filter = ParseFilter(open + 1, close);
        const char* next = std::strchr(close, '/');
        rest = next != nullptr ? next + 1 : close + std::strlen(close);
      }
    }
    if (static_cast<std::size_t>(nameEnd - p) > kStepFieldMax) return nullptr;
    cur = FindStep(cur, std::string(p, nameEnd), filter);
    p = rest;
  }
  return cur;
}

// Walk takes no reference on the node it finds, so one is taken here before Adopt receives the
// pointer.
XMLItem Share(XMLItemData* d) {
  RetainNode(d);
  return XMLItem::Adopt(d);
}

// Returns the first text only, without joining later ones. CDATA is consulted only if there is no
// text at all and withClear is set. The result points into the node's data and is never a copy.
const char* NodeText(const XMLItemData* d, bool withClear) {
  if (!d->texts.empty()) return d->texts.front();
  if (withClear) {
    for (const XMLItemClear& c : d->clears) {
      if (std::strcmp(c.open, "<![CDATA[") == 0) return c.value;
    }
  }
  return "";
}

}  // namespace

XMLItem XMLItem::GetChildByPath(const char* path) const {
  if (d_ == nullptr) return XMLItem();
  return Share(Walk(d_, path));
}

XMLItem XMLItem::GetChildByPathX(const char* path) const {
  XMLItem found = GetChildByPath(path);
  if (found.IsEmpty()) XMLException::Throw(*this, "Path %s is missing.", path != nullptr ? path : "");
  return found;
}

// Null means the item is empty or the path was not found; a node that exists without text gives an
// empty string. A null path reads this node itself.
const char* XMLItem::GetTextByPath(const char* path, bool withClear) const {
  if (d_ == nullptr) return nullptr;
  XMLItemData* node = path != nullptr ? Walk(d_, path) : d_;
  return node != nullptr ? NodeText(node, withClear) : nullptr;
}

const char* XMLItem::GetTextByPathOrEmpty(const char* path, bool withClear) const {
  const char* text = GetTextByPath(path, withClear);
  return text != nullptr ? text : "";
}

// Throws for a missing node, not for an empty one, and accepts CDATA as text.
const char* XMLItem::GetTextByPathX(const char* path) const {
  const char* text = GetTextByPath(path, true);
  if (text == nullptr) XMLException::Throw(*this, "Path %s is missing.", path != nullptr ? path : "");
  return text;
}

void XMLItem::InsertChildBefore(const char* path, const XMLItem& node) {
  if (d_ == nullptr || node.IsEmpty()) return;
  XMLItem at = GetChildByPath(path);
  Int32 position = -1;
  // A position among this node's children makes sense only for a direct child. A deeper match, a
  // missing path or an empty path, which resolves to this node, leaves -1.
  if (!at.IsEmpty() && at.d_->parent == d_ && at.d_ != d_) position = GetChildOrderPosOf(at);
  AddChildNode(node, position);
}

// The default covers only a missing attribute. Text without leading digits gives 0, 12abc gives
// 12, and 3000000000 is clamped to 2147483647.
Int32 XMLItem::GetAttrInt(const char* name, Int32 defaultValue) const {
  const char* v = GetAttr(name);
  if (v == nullptr) return defaultValue;
  // atoi's reading, without its undefined behaviour on overflow: clamped to 32 bits.
  long long n = std::strtoll(v, nullptr, 10);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<Int32>(n);
}

// As with GetAttrInt, unparsable text gives 0 and not the default. strtod follows the C locale's
// decimal point.
double XMLItem::GetAttrDouble(const char* name, double defaultValue) const {
  const char* v = GetAttr(name);
  return v != nullptr ? std::strtod(v, nullptr) : defaultValue;
}

const char* XMLItem::GetAttrStr(const char* name) const {
  const char* v = GetAttr(name);
  return v != nullptr ? v : "";
}

// Only absence throws; a present but non-numeric value returns 0.
double XMLItem::GetAttrDoubleX(const char* name) const {
  const char* v = GetAttr(name);
  if (v == nullptr) XMLException::Throw(*this, "XML-Attribute %s missing.", name != nullptr ? name : "");
  return std::strtod(v, nullptr);
}

const char* XMLItem::GetAttrStrX(const char* name) const {
  const char* v = GetAttr(name);
  if (v == nullptr) XMLException::Throw(*this, "XML-Attribute %s missing.", name != nullptr ? name : "");
  return v;
}
