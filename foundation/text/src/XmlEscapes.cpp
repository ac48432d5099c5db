// The five XML escapes; both directions measure with a null buffer.
#include "SpText/XmlEscapes.hpp"

#include <cstring>
#include <vector>

namespace {

// Converts between plain text and the five XML entities, and cuts UTF-8 text without splitting a
// character. XmlEscape and XmlUnescape write through a Sink, which goes on counting when the
// buffer is full or null, so they return the full length needed. FilterTextToString uses this to
// measure first and then fill a buffer of the right size. The functions that return or extend a
// std::string look up the same table but need no measuring.
struct Entity {
  char ch;
  const char* text;
  std::size_t len;
};
constexpr Entity kEntities[] = {
    {'"', "&quot;", 6}, {'&', "&amp;", 5}, {'\'', "&apos;", 6}, {'<', "&lt;", 4}, {'>', "&gt;", 4}};

// Appends bytes to buffer while there is room for them and the terminator.
class Sink {
 public:
  Sink(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}
  void Put(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      // One place is kept for the terminator: a size of 4 stores at most 3 bytes. length_ rises
      // even when nothing is stored.
      if (buffer_ != nullptr && length_ + 1 < size_) buffer_[length_] = bytes[i];
      ++length_;
    }
  }
  std::size_t Finish() {
    // The terminator follows the last stored byte, or takes the last place of the buffer when the
    // text was cut.
    if (buffer_ != nullptr && size_ > 0) buffer_[length_ < size_ ? length_ : size_ - 1] = '\0';
    return length_;
  }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t length_ = 0;
};

}  // namespace

// A result of size or more means that the output was cut, possibly in the middle of an entity.
// Null text counts as empty.
std::size_t XmlEscape(const char* text, char* buffer, std::size_t size) {
  Sink sink(buffer, size);
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    const Entity* e = nullptr;
    for (const Entity& cand : kEntities) {
      if (cand.ch == *p) e = &cand;
    }
    if (e != nullptr) {
      sink.Put(e->text, e->len);
    } else {
      sink.Put(p, 1);
    }
  }
  return sink.Finish();
}

void AppendXmlEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    const Entity* e = nullptr;
    for (const Entity& cand : kEntities) {
      if (cand.ch == c) e = &cand;
    }
    if (e != nullptr) {
      out.append(e->text, e->len);
    } else {
      out += c;
    }
  }
}

std::string XmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendXmlEscaped(out, text);
  return out;
}

std::string CutXmlEscaped(std::string_view utf8, std::size_t max) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so only first bytes are counted. max
    // applies before escaping: 2 characters of "a<b" keep "a<", however long the escaped result
    // is.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    if (characters++ == max) return XmlEscaped(utf8.substr(0, i));
  }
  return XmlEscaped(utf8);
}

// max counts bytes here, and the result is the largest cut up to it that leaves the last character
// whole.
std::size_t Utf8CutLength(std::string_view utf8, std::size_t max) {
  std::size_t end = utf8.size() <= max ? utf8.size() : max;
  // The start of the last character before the cut, and whether it ends there.
  std::size_t start = end;
  while (start > 0 && (static_cast<unsigned char>(utf8[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0) {
    const unsigned char lead = static_cast<unsigned char>(utf8[start - 1]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // If the last character needs more bytes than lie before the cut, it is dropped. With a
    // one-byte letter followed by a two-byte one and max 2, only 1 of 2 bytes is there, so the cut
    // moves to 1.
    if (end - (start - 1) < length) end = start - 1;
  }
  return end;
}

std::string CutUtf8(std::string_view utf8, std::size_t max) { return std::string(utf8.substr(0, Utf8CutLength(utf8, max))); }

std::size_t XmlUnescape(const char* text, char* buffer, std::size_t size) {
  Sink sink(buffer, size);
  for (const char* p = text != nullptr ? text : ""; *p != '\0';) {
    const Entity* e = nullptr;
    if (*p == '&') {
      for (const Entity& cand : kEntities) {
        if (std::strncmp(p, cand.text, cand.len) == 0) e = &cand;
      }
    }
    // Any other use of '&', such as a numeric reference, passes through unchanged. A decoded
    // character is not looked at again, so one call undoes one level of escaping.
    if (e != nullptr) {
      sink.Put(&e->ch, 1);
      p += e->len;
    } else {
      sink.Put(p, 1);
      ++p;
    }
  }
  return sink.Finish();
}

void FilterTextToString(const char* text, std::string& out, XmlTextFilter filter) {
  // The filter runs twice and must give the same length both times. The extra byte holds its
  // terminator, which is not copied to out.
  std::size_t need = filter(text, nullptr, 0);
  std::vector<char> buffer(need + 1);
  filter(text, buffer.data(), buffer.size());
  out.assign(buffer.data(), need);
}
