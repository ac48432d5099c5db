// Writing a node tree as XML text: measured first, then written into one exact
// allocation. Compact text has no TABs or LFs; formatted text puts one element,
// text or clear section per line, indented with TABs.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "XmlNode.hpp"

using namespace xmldetail;

namespace {

// The five characters written as entities, and the terminator that ends a run.
struct EntityTable {
  bool set[256] = {};
  EntityTable() {
    static const unsigned char kChars[] = {0, '&', '<', '>', '"', '\''};
    for (unsigned char c : kChars) set[c] = true;
  }
  bool operator[](unsigned char c) const { return set[c]; }
};
const EntityTable kNeedsEntity;

// Counts bytes (out null) or writes them.
class Sink {
 public:
  explicit Sink(char* out) : out_(out) {}
  void Put(const char* s, std::size_t n) {
    if (out_ != nullptr) std::memcpy(out_ + len_, s, n);
    len_ += n;
  }
  void Put(const char* s) { Put(s, std::strlen(s)); }
  void Put(char c) {
    if (out_ != nullptr) out_[len_] = c;
    ++len_;
  }
  void Tabs(int n) {
    if (n <= 0) return;
    if (out_ != nullptr) std::memset(out_ + len_, '\t', static_cast<std::size_t>(n));
    len_ += static_cast<std::size_t>(n);
  }
  void Escaped(const char* text) {
    const bool utf8 = GlobalOptions().utf8;
    for (const char* p = text; *p != '\0';) {
      if (!utf8) {
        // Single-byte mode: copy the run up to the next character that needs an entity.
        const char* q = p;
        while (!kNeedsEntity[static_cast<unsigned char>(*q)]) ++q;
        if (q != p) {
          Put(p, static_cast<std::size_t>(q - p));
          p = q;
          continue;
        }
      }
      switch (*p) {
        case '&': Put("&amp;", 5); ++p; continue;
        case '<': Put("&lt;", 4); ++p; continue;
        case '>': Put("&gt;", 4); ++p; continue;
        case '"': Put("&quot;", 6); ++p; continue;
        case '\'': Put("&apos;", 6); ++p; continue;
        default: break;
      }
      std::size_t n = CharLen(p);
      Put(p, n);
      p += n;
    }
  }
  std::size_t Length() const { return len_; }

 private:
  char* out_;
  std::size_t len_ = 0;
};

void WriteNode(Sink& s, const XMLItemData* d, int depth, bool formatted);

void WriteContent(Sink& s, const XMLItemData* d, int depth, bool formatted) {
  for (Int32 entry : d->order) {
    std::size_t index = static_cast<std::size_t>(entry >> 2);
    switch (entry & 3) {
      case kKindChild:
        WriteNode(s, d->children[index], depth, formatted);
        break;
      case kKindText: {
        const char* text = d->texts[index];
        if (*text == '\0') break;
        if (formatted) s.Tabs(depth);
        s.Escaped(text);
        if (formatted) s.Put('\n');
        break;
      }
      case kKindClear: {
        const XMLItemClear& c = d->clears[index];
        if (formatted) s.Tabs(depth);
        s.Put(c.open);
        s.Put(c.value);
        s.Put(c.close);
        if (formatted) s.Put('\n');
        break;
      }
      default:
        break;
    }
  }
}

void WriteNode(Sink& s, const XMLItemData* d, int depth, bool formatted) {
  if (!d->hasName || *d->name == '\0') {
    WriteContent(s, d, depth, formatted);
    return;
  }
  if (formatted) s.Tabs(depth);
  s.Put('<');
  if (d->declaration) s.Put('?');
  std::size_t nameLen = std::strlen(d->name);
  s.Put(d->name, nameLen);
  for (const XMLItemAttr& a : d->attrs) {
    if (*a.name == '\0') continue;
    s.Put(' ');
    s.Put(a.name);
    if (a.value != nullptr) {
      s.Put("=\"", 2);
      s.Escaped(a.value);
      s.Put('"');
    }
  }
  if (d->declaration) {
    s.Put("?>", 2);
    if (formatted) s.Put('\n');
    WriteContent(s, d, depth, formatted);
    return;
  }
  if (d->order.empty()) {
    s.Put("/>", 2);
    if (formatted) s.Put('\n');
    return;
  }
  s.Put('>');
  if (formatted) s.Put('\n');
  WriteContent(s, d, depth + 1, formatted);
  if (formatted) s.Tabs(depth);
  s.Put("</", 2);
  s.Put(d->name, nameLen);
  s.Put('>');
  if (formatted) s.Put('\n');
}

}  // namespace

char* XMLItem::ToText(const XMLItem& node, bool formatted, Int32* length) {
  if (length != nullptr) *length = 0;
  if (node.IsEmpty()) return nullptr;
  bool indent = formatted && GlobalOptions().dropWhitespace;
  Sink measure(nullptr);
  WriteNode(measure, node.Data(), 0, indent);
  std::size_t n = measure.Length();
  char* out = static_cast<char*>(std::malloc(n + 1));
  if (out == nullptr) return nullptr;
  Sink write(out);
  WriteNode(write, node.Data(), 0, indent);
  out[n] = '\0';
  if (length != nullptr) *length = static_cast<Int32>(n);
  return out;
}

char* XMLItem::EscapeText(const char* text) {
  if (text == nullptr) text = "";
  Sink measure(nullptr);
  measure.Escaped(text);
  char* out = static_cast<char*>(std::malloc(measure.Length() + 1));
  if (out == nullptr) return nullptr;
  Sink write(out);
  write.Escaped(text);
  out[write.Length()] = '\0';
  return out;
}

XMLItem XMLItem::DeepCopy(const XMLItem& node) {
  char* text = ToText(node, false);
  if (text == nullptr) return XMLItem();
  XMLItem copy = Parse(text);
  std::free(text);
  return copy;
}

int XMLItem::Compare(const XMLItem& a, const XMLItem& b) {
  // A text that could not be made is no answer: "different" would be a guess.
  char* ta = ToText(a, false);
  if (ta == nullptr && !a.IsEmpty()) throw std::bad_alloc();
  char* tb = ToText(b, false);
  if (tb == nullptr && !b.IsEmpty()) {
    std::free(ta);
    throw std::bad_alloc();
  }
  int r = std::strcmp(ta != nullptr ? ta : "", tb != nullptr ? tb : "");
  std::free(ta);
  std::free(tb);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}
