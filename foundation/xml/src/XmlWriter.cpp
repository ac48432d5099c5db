// Writing a node tree as XML text in one pass into a growing C-heap buffer. Compact
// text has no TABs or LFs; formatted text puts one element, text or clear section
// per line, indented with TABs.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "XmlNode.hpp"

using namespace xmldetail;

namespace {

// Bytes an escaped copy stops at: the terminator, the five characters written as
// entities and, in UTF-8 mode, the lead bytes of multi-byte characters (copied whole,
// even when a malformed one reaches over one of the five).
struct StopTable {
  bool set[256] = {};
  explicit StopTable(bool utf8) {
    static const unsigned char kChars[] = {0, '&', '<', '>', '"', '\''};
    for (unsigned char c : kChars) set[c] = true;
    if (utf8) {
      for (int c = 0xC2; c <= 0xF4; ++c) set[c] = true;
    }
  }
  bool operator[](char c) const { return set[static_cast<unsigned char>(c)]; }
};
const StopTable kBytesStops(false);
const StopTable kUtf8Stops(true);

// The text written so far; throws std::bad_alloc when it cannot grow.
class Sink {
 public:
  Sink() : stops_(GlobalOptions().utf8 ? kUtf8Stops : kBytesStops) {}
  ~Sink() { std::free(buf_); }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  // Room for n more bytes.
  void Reserve(std::size_t n) {
    if (cap_ - len_ < n) Grow(n);
  }
  void Put(const char* s, std::size_t n) {
    Reserve(n);
    std::memcpy(buf_ + len_, s, n);
    len_ += n;
  }
  void Put(char c) {
    Reserve(1);
    buf_[len_++] = c;
  }
  // A terminated string, copied without measuring it first.
  void Put(const char* s) {
    for (;;) {
      Reserve(kChunk);
      char* out = buf_ + len_;
      char* end = buf_ + cap_;
      while (out < end && *s != '\0') *out++ = *s++;
      len_ = static_cast<std::size_t>(out - buf_);
      if (*s == '\0') return;
    }
  }
  void Tabs(int n) {
    if (n <= 0) return;
    Reserve(static_cast<std::size_t>(n));
    std::memset(buf_ + len_, '\t', static_cast<std::size_t>(n));
    len_ += static_cast<std::size_t>(n);
  }
  void Escaped(const char* p) {
    for (;;) {
      // Room for a run and the longest entity after it.
      Reserve(kChunk);
      char* out = buf_ + len_;
      char* end = buf_ + cap_ - kLongestEntity;
      while (out < end && !stops_[*p]) *out++ = *p++;
      len_ = static_cast<std::size_t>(out - buf_);
      if (!stops_[*p]) continue;
      switch (*p) {
        case '\0': return;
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
  // The terminated text, which the caller frees; the sink is empty afterwards.
  char* Take() {
    Reserve(1);
    buf_[len_] = '\0';
    char* out = static_cast<char*>(std::realloc(buf_, len_ + 1));  // gives back the spare room
    if (out == nullptr) out = buf_;
    buf_ = nullptr;
    cap_ = len_ = 0;
    return out;
  }

 private:
  static constexpr std::size_t kChunk = 64;
  static constexpr std::size_t kLongestEntity = 6;

  void Grow(std::size_t n) {
    std::size_t cap = cap_ == 0 ? 1024 : cap_ * 2;
    if (cap - len_ < n) cap = len_ + n;
    char* buf = buf_ == nullptr ? static_cast<char*>(std::malloc(cap)) : static_cast<char*>(std::realloc(buf_, cap));
    if (buf == nullptr) throw std::bad_alloc();
    buf_ = buf;
    cap_ = cap;
  }

  const StopTable& stops_;
  char* buf_ = nullptr;
  std::size_t len_ = 0;
  std::size_t cap_ = 0;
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
  s.Put(d->name);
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
  s.Put(d->name);
  s.Put('>');
  if (formatted) s.Put('\n');
}

}  // namespace

char* XMLItem::ToText(const XMLItem& node, bool formatted, Int32* length) {
  if (length != nullptr) *length = 0;
  if (node.IsEmpty()) return nullptr;
  bool indent = formatted && GlobalOptions().dropWhitespace;
  try {
    Sink sink;
    WriteNode(sink, node.Data(), 0, indent);
    std::size_t n = sink.Length();
    char* out = sink.Take();
    if (length != nullptr) *length = static_cast<Int32>(n);
    return out;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

char* XMLItem::EscapeText(const char* text) {
  if (text == nullptr) text = "";
  try {
    Sink sink;
    sink.Escaped(text);
    return sink.Take();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

XMLItem XMLItem::DeepCopy(const XMLItem& node) {
  // The text is freed also when the copy's parse runs out of memory and throws.
  std::unique_ptr<char, void (*)(void*)> text(ToText(node, false), std::free);
  if (text == nullptr) return XMLItem();
  return Parse(text.get());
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
