// Single-pass XML text parser into the node model.
//
// One recursive call per element, bounded by XMLItem::kMaxDepth. The text is copied
// once into the document's arena and read once; names, values, texts and clear
// sections stay in that copy, terminated in place, entities decoded in place (a
// decoded text is never longer than its source). Problems are an error number with
// line and column, never an exception. Character references never put a zero byte
// into a text and never turn into another character: UTF-8 mode writes the code
// point as UTF-8, single-byte mode accepts 1..255 only.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "GSRoot/CharConv.hpp"
#include "XmlNode.hpp"

using namespace xmldetail;

namespace {

struct ClearRow {
  const char* open;
  std::size_t openLen;
  const char* close;
  std::size_t closeLen;
};
const ClearRow kClearRows[] = {
    {"<![CDATA[", 9, "]]>", 3}, {"<!DOCTYPE", 9, ">", 1}, {"<PRE>", 5, "</PRE>", 6}, {"<!--", 4, "-->", 3}};
const char* const kDoctypeSubsetClose = "]>";

struct NamedEntity {
  const char* name;  // without '&', with ';'
  std::size_t len;
  char ch;
};
const NamedEntity kNamedEntities[] = {
    {"amp;", 4, '&'}, {"lt;", 3, '<'}, {"gt;", 3, '>'}, {"quot;", 5, '"'}, {"apos;", 5, '\''}};

constexpr unsigned long kMaxCodePoint = 0x10FFFF;

enum Tok { kEnd, kClear, kQuoted, kShortClose, kEndTagOpen, kDeclOpen, kTagOpen, kEquals, kTagClose, kText };

bool IsWs(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes with ASCII letters in lower case.
struct LowerTable {
  unsigned char c[256];
  LowerTable() {
    for (int b = 0; b < 256; ++b) c[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
  }
  unsigned char operator()(char b) const { return c[static_cast<unsigned char>(b)]; }
};
const LowerTable kLower;

// Whether p starts with the n bytes of mark (none of them zero) without regard to
// letter case; a terminator in p differs from every byte of mark.
bool StartsNoCase(const char* p, const char* mark, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (kLower(p[i]) != kLower(mark[i])) return false;
  }
  return true;
}

// The scanner reads one table per byte. Each mode (single-byte, UTF-8) has its own
// table: in UTF-8 mode the lead bytes of multi-byte characters stop the fast loops,
// which then step over the whole character.
enum : unsigned char {
  kClassWs = 1,         // white space
  kClassTextStop = 2,   // may end a text token: terminator, white space, "<", "=", ">",
                        // "/" (only when ">" follows), a lead byte
  kClassQuoteStop = 4,  // may end a quoted value: terminator, quotes, "<", "&", a lead byte
  kClassLead = 8,       // UTF-8 lead byte (UTF-8 table only)
  kClassWord = 16,      // starts a text token: none of the above but a lead byte, no quote
};
struct ClassTable {
  unsigned char c[256] = {};
  explicit ClassTable(bool utf8) {
    for (unsigned char b : {' ', '\t', '\r', '\n'}) c[b] |= kClassWs;
    for (unsigned char b : {'\0', ' ', '\t', '\r', '\n', '<', '=', '>', '/'}) c[b] |= kClassTextStop;
    for (unsigned char b : {'\0', '"', '\'', '<', '&'}) c[b] |= kClassQuoteStop;
    if (utf8) {
      for (int b = 0xC2; b <= 0xF4; ++b) c[b] |= kClassTextStop | kClassQuoteStop | kClassLead;
    }
    for (int b = 0; b < 256; ++b) {
      if ((c[b] & kClassTextStop) == 0 || (c[b] & kClassLead) != 0 || b == '/') c[b] |= kClassWord;
    }
    c[static_cast<unsigned char>('"')] &= static_cast<unsigned char>(~kClassWord);
    c[static_cast<unsigned char>('\'')] &= static_cast<unsigned char>(~kClassWord);
    c[static_cast<unsigned char>('/')] &= static_cast<unsigned char>(~kClassWord);
  }
  bool Is(char b, unsigned char cls) const { return (c[static_cast<unsigned char>(b)] & cls) != 0; }
};
const ClassTable kBytesClasses(false);
const ClassTable kUtf8Classes(true);

// The scanner's small steps are forced inline in optimised builds only: unoptimised,
// every inlined copy would keep its own locals in the recursive parser's frames.
#if defined(__OPTIMIZE__)
#define SP_XML_INLINE inline __attribute__((always_inline))
#else
#define SP_XML_INLINE inline
#endif

// Tests whose answer is mostly no (or yes): the scanning loops are laid out for
// running on, with their exits out of the way; the layout alone is worth several
// per cent of the parse.
#define SP_XML_UNLIKELY(x) __builtin_expect(static_cast<bool>(x), 0)
#define SP_XML_LIKELY(x) __builtin_expect(static_cast<bool>(x), 1)

// The document's copy of the text ends in this many zero bytes, so the scanner may
// read a whole 16-byte block from any position up to the terminator.
constexpr std::size_t kTextPadding = 16;

#if defined(__SSE2__)
// Bytes of the block x equal to a (all ones where equal).
SP_XML_INLINE __m128i Eq(__m128i x, char a) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(a)); }
// Bit i set where byte i of the mask is set.
SP_XML_INLINE unsigned Bits(__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); }
SP_XML_INLINE __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

// A stack of plain records on the C heap, reused across a whole parse.
template <class T>
class Scratch {
 public:
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { std::free(data_); }
  SP_XML_INLINE void push(const T& v) {
    if (size_ == cap_) Grow();
    data_[size_++] = v;
  }
  std::size_t size() const { return size_; }
  const T* from(std::size_t i) const { return data_ + i; }
  void truncate(std::size_t n) { size_ = n; }

 private:
  void Grow() {
    std::size_t cap = cap_ == 0 ? 256 : cap_ * 2;
    T* data = static_cast<T*>(std::realloc(data_, cap * sizeof(T)));
    if (data == nullptr) throw std::bad_alloc();
    data_ = data;
    cap_ = cap;
  }
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
};

// The parser keeps its read position in a local pointer inside its loops (stores of
// terminators into the text could otherwise alias a member position) and hands it
// over in pos_ between elements.
class Parser {
 public:
  Parser(char* text, XmlArena& arena)
      : text_(text),
        arena_(arena),
        utf8_(GlobalOptions().utf8),
        drop_(GlobalOptions().dropWhitespace),
        cls_(utf8_ ? kUtf8Classes : kBytesClasses),
        pos_(text) {}

  // Parses the content of the nameless root.
  void ParseRoot(XMLItemData* root) {
    StartPending(text_);
    ParseContent(root, true, 0, 0, text_);
    if (zeroAt_ != nullptr) *zeroAt_ = '\0';
    zeroAt_ = nullptr;
  }

  Int32 error = kXmlOk;
  std::size_t errorPos = 0;

  std::size_t ReadIndex() const { return static_cast<std::size_t>(pos_ - text_); }

 private:
  enum Result { kDone, kStop };

  struct Token {
    Tok kind;
    char* start;
    std::size_t len;
    int clearRow;
    bool plain;  // a quoted value without "&" (nothing to decode)
  };

  // Stops with error code at read position s.
  Result Fail(Int32 code, char* s) {
    error = code;
    pos_ = s;
    return kStop;
  }

  // The next token from s (moved past it); a terminator waiting on a byte the
  // scanner has now passed is written.
  SP_XML_INLINE Token NextToken(char*& s) {
    Token t = ScanToken(s);
    PassedTo(s);
    return t;
  }

  // The scanner has read up to s: a terminator waiting before it is written.
  SP_XML_INLINE void PassedTo(const char* s) {
    if (zeroAt_ != nullptr && zeroAt_ < s) {
      *zeroAt_ = '\0';
      zeroAt_ = nullptr;
    }
  }

  // A text token at s, whose first byte is of the word class; s moved past it. Only
  // where no terminator is waiting (see ParseStartTag).
  SP_XML_INLINE Token Word(char*& s) const { return ReadText(Token{kText, s, 0, -1, false}, s); }

  SP_XML_INLINE Token ScanToken(char*& s) const {
    char* p = s;
    while (cls_.Is(*p, kClassWs)) ++p;
    Token t{kEnd, p, 0, -1, false};
    char c = *p;
    switch (c) {
      case '\0':
        s = p;
        return t;
      case '<': {
        int r = ClearMark(p);
        if (r >= 0) {
          t.kind = kClear;
          t.clearRow = r;
          s = p + kClearRows[r].openLen;
          return t;
        }
        char n = p[1];
        if (n == '/') return Fixed(t, kEndTagOpen, 2, s);
        if (n == '?') return Fixed(t, kDeclOpen, 2, s);
        return Fixed(t, kTagOpen, 1, s);
      }
      case '"':
      case '\'':
        return Quoted(t, s);
      case '/':
        if (p[1] == '>') return Fixed(t, kShortClose, 2, s);
        return ReadText(t, s);
      case '=':
        return Fixed(t, kEquals, 1, s);
      case '>':
        return Fixed(t, kTagClose, 1, s);
      default:
        return ReadText(t, s);
    }
  }

  // Row of the clear mark at p (a "<"), or -1. Every mark goes on with "!" or "p", so
  // the usual tag is told by its second byte; the marks differ in their second and
  // third byte, read as one pair without regard to letter case ("[" reads as "{").
  static SP_XML_INLINE int ClearMark(const char* p) {
    unsigned first = static_cast<unsigned char>(p[1]) | 0x20u;
    if (first != '!' && first != 'p') return -1;  // the usual tag
    auto pair = [](unsigned a, unsigned b) { return (a | 0x20u) << 8 | (b | 0x20u); };
    unsigned w = pair(first, static_cast<unsigned char>(p[2]));
    int r = w == pair('!', '[') ? 0 : w == pair('!', 'd') ? 1 : w == pair('p', 'r') ? 2 : w == pair('!', '-') ? 3 : -1;
    return r >= 0 && StartsNoCase(p, kClearRows[r].open, kClearRows[r].openLen) ? r : -1;
  }

  // A quoted value at t.start (a quote mark), else the text token there.
  SP_XML_INLINE Token Quoted(Token t, char*& s) const {
    char* p = t.start;
    char c = *p;
    char* q = p + 1;
    bool plain = true;
    for (;;) {
      // Four bytes a round from the table: values are mostly short, and a loop whose
      // end the branch predictor learns lets the processor run ahead, where a 16-byte
      // compare would make every next step wait for its result.
      if (SP_XML_UNLIKELY(cls_.Is(q[0], kClassQuoteStop))) {
      } else if (SP_XML_UNLIKELY(cls_.Is(q[1], kClassQuoteStop))) {
        q += 1;
      } else if (SP_XML_UNLIKELY(cls_.Is(q[2], kClassQuoteStop))) {
        q += 2;
      } else if (SP_XML_UNLIKELY(cls_.Is(q[3], kClassQuoteStop))) {
        q += 3;
      } else {
        q += 4;
        continue;
      }
      char b = *q;
      if (SP_XML_LIKELY(b == c || b == '<' || b == '\0')) break;
      if (cls_.Is(b, kClassLead)) {
        // A multi-byte character may reach over an "&": let the decoder look.
        plain = false;
        q += CharLen(q);
      } else {
        plain = plain && b != '&';
        ++q;  // "&" or the other quote mark: part of the value
      }
    }
    if (*q == c) {
      t.kind = kQuoted;
      t.len = static_cast<std::size_t>(q + 1 - p);
      t.plain = plain;
      s = q + 1;
      return t;
    }
    return ReadText(t, s);
  }

  static SP_XML_INLINE Token Fixed(Token t, Tok kind, std::size_t n, char*& s) {
    t.kind = kind;
    t.len = n;
    s = t.start + n;
    return t;
  }

  // Length of the character at p: whole multi-byte characters in UTF-8 mode.
  std::size_t Len(const char* p) const {
    return utf8_ && static_cast<unsigned char>(*p) >= 0xC2 ? CharLen(p) : (*p != '\0' ? 1 : 0);
  }

  // A text token runs to the next byte of its stop class; never empty (the scanner
  // comes here only on a byte that does not end one).
  SP_XML_INLINE Token ReadText(Token t, char*& s) const {
    char* q = t.start;
    for (;;) {
      // Four bytes a round, as for quoted values.
      if (SP_XML_UNLIKELY(cls_.Is(q[0], kClassTextStop))) {
      } else if (SP_XML_UNLIKELY(cls_.Is(q[1], kClassTextStop))) {
        q += 1;
      } else if (SP_XML_UNLIKELY(cls_.Is(q[2], kClassTextStop))) {
        q += 2;
      } else if (SP_XML_UNLIKELY(cls_.Is(q[3], kClassTextStop))) {
        q += 3;
      } else {
        q += 4;
        continue;
      }
      char b = *q;
      if (b == '/') {
        if (q[1] == '>') break;
        ++q;
        continue;
      }
      if (!cls_.Is(b, kClassLead)) break;
      q += CharLen(q);
    }
    if (q == t.start) q += Len(q);
    t.kind = kText;
    t.len = static_cast<std::size_t>(q - t.start);
    s = q;
    return t;
  }

  // Ends the string whose terminator goes at p: at once when the scanner (at s) has
  // passed p, else as soon as it has (the byte at p still decides the next token).
  void Terminate(char* p, const char* s) {
    if (p < s) {
      *p = '\0';
    } else {
      zeroAt_ = p;
    }
  }

  // Decodes entities of len bytes at s in place (a decoded text is never longer than
  // its source) and terminates the result; null (error 14) on a bad entity. cur is
  // the read position.
  const char* Decode(char* s, std::size_t len, const char* cur) {
    const void* firstAmp = std::memchr(s, '&', len);
    if (firstAmp == nullptr) {
      Terminate(s + len, cur);
      return s;
    }
    char* out = s;
    // In UTF-8 mode a character before the first '&' may reach over it, so the runs
    // are read from the start.
    std::size_t o = utf8_ ? 0 : static_cast<std::size_t>(static_cast<const char*>(firstAmp) - s);
    std::size_t i = o;
    while (i < len) {
      if (s[i] != '&' && !utf8_) {
        // Runs between references are short: a byte at a time.
        do {
          out[o++] = s[i++];
        } while (i < len && s[i] != '&');
        continue;
      }
      if (s[i] != '&') {
        // A run up to the next '&' is copied whole. In UTF-8 mode a multi-byte
        // character is never split: its bytes continue the run, and one that would
        // reach over the '&' (a malformed sequence) is taken whole as the table says.
        const void* amp = std::memchr(s + i, '&', len - i);
        std::size_t end = amp != nullptr ? static_cast<std::size_t>(static_cast<const char*>(amp) - s) : len;
        if (utf8_) {
          std::size_t j = i;
          while (j < end) {
            std::size_t n = Len(s + j);
            if (n == 0) n = 1;
            j += n;
          }
          end = j < len ? j : len;
        }
        std::memmove(out + o, s + i, end - i);
        o += end - i;
        i = end;
        continue;
      }
      std::size_t rest = len - i;
      if (rest >= 3 && s[i + 1] == '#') {
        std::size_t j = i + 2;
        int base = 10;
        if (s[j] == 'x' || s[j] == 'X') {
          base = 16;
          ++j;
        }
        unsigned long value = 0;
        std::size_t digits = 0;
        while (j < len && s[j] != ';') {
          char c = s[j];
          int d = c >= '0' && c <= '9'                 ? c - '0'
                  : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                       : -1;
          if (d < 0) return nullptr;
          value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
          if (value > kMaxCodePoint) return nullptr;
          ++digits;
          ++j;
        }
        if (j >= len || digits == 0 || value == 0) return nullptr;
        if (utf8_) {
          if (value >= 0xD800 && value <= 0xDFFF) return nullptr;
          // A reference is at least as long as its UTF-8 form ("&#128;" for two bytes).
          std::string u;
          GS::AppendUtf8(u, static_cast<char32_t>(value));
          std::memcpy(out + o, u.data(), u.size());
          o += u.size();
        } else {
          if (value > 0xFF) return nullptr;
          out[o++] = static_cast<char>(value);
        }
        i = j + 1;
        continue;
      }
      // The names differ by their first two letters: one candidate to compare.
      const NamedEntity* e = nullptr;
      switch (s[i + 1] | 0x20) {
        case 'a':
          e = (s[i + 2] | 0x20) == 'p' ? &kNamedEntities[4] : &kNamedEntities[0];
          break;
        case 'l':
          e = &kNamedEntities[1];
          break;
        case 'g':
          e = &kNamedEntities[2];
          break;
        case 'q':
          e = &kNamedEntities[3];
          break;
        default:
          return nullptr;
      }
      if (rest < e->len + 1 || !StartsNoCase(s + i + 1, e->name, e->len)) return nullptr;
      out[o++] = e->ch;
      i += e->len + 1;
    }
    Terminate(out + o, cur);
    return out;
  }

  // The pending text ends at end (a "<" the scanner, now at cur, has read).
  bool Flush(XMLItemData* node, char* end, const char* cur) {
    if (!hasPending_) return true;
    hasPending_ = false;
    char* a = pending_;
    char* b = end;
    if (drop_) {
      while (a < b && cls_.Is(*a, kClassWs)) ++a;
      while (b > a && cls_.Is(b[-1], kClassWs)) --b;
    }
    if (a == b) return true;  // an empty text block would carry nothing
    const char* decoded = Decode(a, static_cast<std::size_t>(b - a), cur);
    if (decoded == nullptr) return false;
    order_.push(static_cast<Int32>(texts_.size() - marks_.texts) * 4 + kKindText);
    texts_.push(decoded);
    return true;
  }

  // A new last child of node, from the document's arena.
  XMLItemData* NewChild(XMLItemData* node, char* name, bool declaration) {
    XMLItemData* child = new (arena_.Alloc(sizeof(XMLItemData))) XMLItemData;
    child->doc = node->doc;  // no document merges while parsing
    child->name = name;      // its terminator is written by ParseStartTag
    child->hasName = true;
    child->declaration = declaration;
    child->parent = node;
    order_.push(static_cast<Int32>(kids_.size() - marks_.kids) * 4 + kKindChild);
    kids_.push(child);
    return child;
  }

  void StartPending(char* s) {
    pending_ = s;
    hasPending_ = true;
  }

  // plain: the value holds no "&" (nothing to decode).
  bool AddAttribute(XMLItemData* node, char* name, std::size_t nameLen, char* value, std::size_t valueLen,
                    bool hasValue, bool plain, const char* cur) {
    XMLItemAttr attr{name, nullptr};
    Terminate(name + nameLen, cur);
    if (hasValue) {
      if (plain) {
        Terminate(value + valueLen, cur);
        attr.value = value;
      } else {
        attr.value = Decode(value, valueLen, cur);
        if (attr.value == nullptr) return false;
      }
    }
    node->attrs.PushTight(arena_, attr);
    return true;
  }

  // The end of the text inside an open element.
  Result AtEnd(XMLItemData* node, bool isRoot, char* s) {
    if (!node->declaration && !isRoot) {
      error = kXmlMissingEndTag;
      errorPos = static_cast<std::size_t>(s - text_);
    }
    hasPending_ = false;
    pos_ = s;
    return kStop;
  }

  // How many of the first n bytes of a and b are the same. Both lie in the document's
  // copy of the text, whose zero padding lets a read run past their ends.
  static SP_XML_INLINE std::size_t CommonPrefix(const char* a, const char* b, std::size_t n) {
    std::size_t same = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight bytes a round.
    while (same < n) {
      std::uint64_t x = 0;
      std::uint64_t y = 0;
      std::memcpy(&x, a + same, 8);
      std::memcpy(&y, b + same, 8);
      std::uint64_t diff = x ^ y;
      if (n - same < 8) diff &= (std::uint64_t(1) << (8 * (n - same))) - 1;
      if (diff != 0) return same + static_cast<std::size_t>(__builtin_ctzll(diff)) / 8;
      same += 8;
    }
    return n;
#else
    while (same < n && a[same] == b[same]) ++same;
    return same;
#endif
  }

  // Whether an end tag's name closes node (whose name is nameLen bytes long).
  static bool EndNameMatches(const char* endName, std::size_t endLen, const XMLItemData* node, std::size_t nameLen) {
    if (!node->hasName) return false;
    std::size_t n = nameLen;
    if (endLen < n) return false;
    std::size_t same = CommonPrefix(endName, node->name, n);
    if (same < n && !StartsNoCase(endName + same, node->name + same, n - same)) return false;
    if (endLen == n) return true;
    char c = endName[n];
    return IsWs(c) || c == '/' || c == '<' || c == '=' || c == '>';
  }

  // Inside the start tag at s, right after the element's name; nameLen is its length.
  // No terminator waits on entry (every earlier one is before s). The attributes go
  // straight to the node's array, which grows in place in the arena: nothing else is
  // allocated while one start tag is read. Inline in the content loop, so an element
  // without content costs no call and the recursion has one frame per level.
  SP_XML_INLINE Result ParseStartTag(XMLItemData* node, int depth, std::size_t nameLen, char* s) {
    enum { kName, kEq, kValue } state = kName;
    char* pendingName = nullptr;  // in the text
    std::size_t pendingLen = 0;
    // The byte after the name (white space, "<", "=", ">", "/" before ">" or the
    // end) becomes its terminator once it has been read.
    char* nameEnd = s;
    // The usual shapes first, without the general token dispatch: name="value"
    // attributes and the tag's end. Anything else goes on below with the state
    // reached, the name's terminator left to the general scanner when it is still
    // ahead.
    for (;;) {
      while (cls_.Is(*s, kClassWs)) ++s;
      if (cls_.Is(*s, kClassWord)) {
        *nameEnd = '\0';  // white space came first: a word never follows the name directly
        Token name = Word(s);
        pendingName = name.start;
        pendingLen = name.len;
        state = kEq;
        if (*s != '=') break;
        ++s;
        state = kValue;
        if (*s != '"' && *s != '\'') break;
        char* before = s;
        Token value = Quoted(Token{kEnd, s, 0, -1, false}, s);
        if (value.kind != kQuoted) {
          s = before;
          break;
        }
        char* v = value.start + 1;
        std::size_t n = value.len - 2;
        if (value.plain) {
          pendingName[pendingLen] = '\0';
          v[n] = '\0';
          node->attrs.PushTight(arena_, XMLItemAttr{pendingName, v});
        } else if (!AddAttribute(node, pendingName, pendingLen, v, n, true, false, s)) {
          return Fail(kXmlBadEntity, s);
        }
        pendingLen = 0;
        state = kName;
        continue;
      }
      if (*s == '>') {
        *nameEnd = '\0';
        StartPending(++s);
        return ParseContent(node, false, depth, nameLen, s);
      }
      if (*s == '/' && s[1] == '>') {
        *nameEnd = '\0';
        s += 2;
        StartPending(s);
        pos_ = s;
        return kDone;
      }
      break;
    }
    Terminate(nameEnd, s);
    for (;;) {
      Token t = NextToken(s);
      if (t.kind == kEnd) return AtEnd(node, false, s);
      switch (state) {
        case kName:
          if (t.kind == kText) {
            pendingName = t.start;
            pendingLen = t.len;
            state = kEq;
          } else if (t.kind == kTagClose) {
            StartPending(s);
            return ParseContent(node, false, depth, nameLen, s);
          } else if (t.kind == kShortClose) {
            StartPending(s);
            pos_ = s;
            return kDone;
          } else {
            return Fail(kXmlUnexpectedToken, s);
          }
          break;
        case kEq:
          if (t.kind == kText) {
            if (!AddAttribute(node, pendingName, pendingLen, nullptr, 0, false, false, s)) {
              return Fail(kXmlBadEntity, s);
            }
            pendingName = t.start;
            pendingLen = t.len;
          } else if (t.kind == kTagClose || t.kind == kShortClose) {
            StartPending(s);
            if (node->declaration && pendingLen > 0 && pendingName[pendingLen - 1] == '?') --pendingLen;
            if (pendingLen > 0 && !AddAttribute(node, pendingName, pendingLen, nullptr, 0, false, false, s)) {
              return Fail(kXmlBadEntity, s);
            }
            if (t.kind == kShortClose) {
              pos_ = s;
              return kDone;
            }
            return ParseContent(node, false, depth, nameLen, s);
          } else if (t.kind == kEquals) {
            state = kValue;
          } else {
            return Fail(kXmlUnexpectedToken, s);
          }
          break;
        case kValue:
          if (t.kind == kText || t.kind == kQuoted) {
            char* v = t.start;
            std::size_t n = t.len;
            if (node->declaration && n > 0 && v[n - 1] == '?') --n;
            if (t.kind == kQuoted && n >= 2) {
              ++v;
              n -= 2;
            }
            if (!AddAttribute(node, pendingName, pendingLen, v, n, true, t.kind == kQuoted && t.plain, s)) {
              return Fail(kXmlBadEntity, s);
            }
            pendingLen = 0;
            state = kName;
          } else {
            return Fail(kXmlUnexpectedToken, s);
          }
          break;
      }
    }
  }

  // In single-byte mode the next "<" or the terminator: content other than tags is
  // only pending text, and no token of it reaches past a "<".
  static SP_XML_INLINE char* NextTagOrEnd(char* s) { return NextOf(s, '<'); }

  // Past the white space at s: mostly a line break and a little indentation, read a
  // byte at a time for the same reason as quoted values.
  SP_XML_INLINE char* SkipWs(char* s) const {
    while (cls_.Is(*s, kClassWs)) ++s;
    return s;
  }

  // The content of node from s; nameLen is the length of node's name.
  // The entries gather on the scratch stacks above the marks of the content they
  // belong to and go to the node, each in one array of its size, however the content
  // ends (a document missing an end tag keeps what was read).
  Result ParseContent(XMLItemData* node, bool isRoot, int depth, std::size_t nameLen, char* s) {
    Marks outer = marks_;
    marks_ = Marks{kids_.size(), order_.size(), texts_.size(), clears_.size()};
    Result r = Content(node, isRoot, depth, nameLen, s);
    if (order_.size() > marks_.order) {
      Take(node->children, kids_, marks_.kids);
      Take(node->order, order_, marks_.order);
      Take(node->texts, texts_, marks_.texts);
      Take(node->clears, clears_, marks_.clears);
    }
    marks_ = outer;
    return r;
  }

  // Moves the records above mark from the scratch stack into the empty array.
  template <class T>
  void Take(ArenaVec<T>& to, Scratch<T>& stack, std::size_t mark) {
    if (stack.size() == mark) return;
    to.Assign(arena_, stack.from(mark), stack.size() - mark);
    stack.truncate(mark);
  }

  Result Content(XMLItemData* node, bool isRoot, int depth, std::size_t nameLen, char* s) {
    for (;;) {
      Token t;
      if (!utf8_) {
        char* from = s;
        s = SkipWs(s);
        if (*s != '<' && *s != '\0') {
          s = NextTagOrEnd(s);
        } else if (drop_ && hasPending_ && pending_ == from) {
          hasPending_ = false;  // only white space since the last tag: nothing to store
        }
        if (*s == '<' && ClearMark(s) < 0) {
          char n = s[1];
          Token at{kEnd, s, 0, -1, false};
          t = n == '/'   ? Fixed(at, kEndTagOpen, 2, s)
              : n == '?' ? Fixed(at, kDeclOpen, 2, s)
                         : Fixed(at, kTagOpen, 1, s);
        } else {
          t = NextToken(s);
        }
      } else {
        t = NextToken(s);
      }
      switch (t.kind) {
        case kText:
        case kQuoted:
        case kTagClose:
        case kEquals:
        case kShortClose:
          break;
        case kTagOpen:
        case kDeclOpen: {
          if (!Flush(node, t.start, s)) return Fail(kXmlBadEntity, s);
          Token name = cls_.Is(*s, kClassWord) ? Word(s) : NextToken(s);
          if (name.kind != kText) return Fail(kXmlTagWithoutName, s);
          if (depth + 1 > XMLItem::kMaxDepth) return Fail(kXmlTooDeep, s);
          XMLItemData* child = NewChild(node, name.start, t.kind == kDeclOpen);
          if (ParseStartTag(child, depth + 1, name.len, s) == kStop) return kStop;
          s = pos_;
          if (hasMismatch_) {
            if (isRoot) return Fail(kXmlStrayEndTag, s);
            if (EndNameMatches(mismatch_, mismatchLen_, node, nameLen)) hasMismatch_ = false;
            return kDone;
          }
          break;
        }
        case kEndTagOpen: {
          if (!Flush(node, t.start, s)) return Fail(kXmlBadEntity, s);
          // The usual end tag: the element's name byte for byte, then ">". (A name
          // ending in "/" would read shorter before ">", so it takes the long way.)
          if (nameLen > 0 && cls_.Is(*s, kClassWord) && CommonPrefix(s, node->name, nameLen) == nameLen &&
              s[nameLen] == '>' && node->name[nameLen - 1] != '/') {
            s += nameLen + 1;
            StartPending(s);
            pos_ = s;
            return kDone;
          }
          Token name = cls_.Is(*s, kClassWord) ? Word(s) : NextToken(s);
          if (name.kind != kText) return Fail(kXmlBadEndTag, s);
          if (*s == '>') {
            ++s;
          } else if (NextToken(s).kind != kTagClose) {
            return Fail(kXmlBadEndTag, s);
          }
          StartPending(s);
          if (!EndNameMatches(name.start, name.len, node, nameLen)) {
            error = kXmlMissingEndTag;
            errorPos = static_cast<std::size_t>(s - text_);
            mismatch_ = name.start;
            mismatchLen_ = name.len;
            hasMismatch_ = true;
          }
          pos_ = s;
          return kDone;
        }
        case kClear: {
          if (!Flush(node, t.start, s)) return Fail(kXmlBadEntity, s);
          pos_ = s;
          if (!ReadClear(node, t.clearRow)) return Fail(kXmlUnclosedSection, s);
          s = pos_;
          StartPending(s);
          break;
        }
        case kEnd:
          return AtEnd(node, isRoot, s);
      }
    }
  }

  // The clear section whose open mark ends at pos_; pos_ set past its close mark.
  bool ReadClear(XMLItemData* node, int row) {
    char* start = pos_;
    const char* close = kClearRows[row].close;
    char* end = nullptr;
    char* after = nullptr;
    // DOCTYPE: an internal subset ends at "]", white space, ">". One scan to
    // whichever of "<" and ">" comes first, so many declarations stay linear.
    if (row == 1 && start[std::strcspn(start, "<>")] == '<') {
      close = kDoctypeSubsetClose;
      end = SubsetEnd(start, after);
    } else {
      end = Find(start, close);
      if (end != nullptr) after = end + kClearRows[row].closeLen;
    }
    if (end == nullptr) return false;
    pos_ = after;
    order_.push(static_cast<Int32>(clears_.size() - marks_.clears) * 4 + kKindClear);
    clears_.push(XMLItemClear{start, kClearRows[row].open, close});
    *end = '\0';  // before the close mark, which the scanner has passed
    return true;
  }

  // The first occurrence of mark in text, or null. Marks are short and their first
  // byte is rare inside a section, so the scan looks for that byte.
  static char* Find(char* text, const char* mark) {
    for (char* p = text;; ++p) {
      p = NextOf(p, mark[0]);
      if (*p == '\0') return nullptr;
      std::size_t i = 1;
      while (mark[i] != '\0' && p[i] == mark[i]) ++i;
      if (mark[i] == '\0') return p;
    }
  }

  // The next byte c (not zero) or the terminator from s, sixteen bytes a round where
  // SSE2 is there (texts and sections may be long).
  static SP_XML_INLINE char* NextOf(char* s, char c) {
#if defined(__SSE2__)
    for (;;) {
      __m128i x = Load(s);
      unsigned m = Bits(_mm_or_si128(Eq(x, c), Eq(x, '\0')));
      if (m != 0) return s + __builtin_ctz(m);
      s += 16;
    }
#else
    char* at = std::strchr(s, c);
    return at != nullptr ? at : s + std::strlen(s);
#endif
  }

  // The "]" that closes an internal subset (null when there is none); `after` is set
  // past the ">" that follows it after optional white space.
  static char* SubsetEnd(char* start, char*& after) {
    for (char* p = std::strchr(start, ']'); p != nullptr; p = std::strchr(p + 1, ']')) {
      char* q = p + 1;
      while (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n') ++q;
      if (*q == '>') {
        after = q + 1;
        return p;
      }
    }
    return nullptr;
  }

  char* const text_;  // the document's own copy of the input
  XmlArena& arena_;
  const bool utf8_;
  const bool drop_;
  const ClassTable& cls_;
  char* pos_;                // read position between elements
  char* pending_ = nullptr;  // start of the text not yet stored
  bool hasPending_ = false;
  const char* mismatch_ = nullptr;  // the end tag's name in the text
  std::size_t mismatchLen_ = 0;
  bool hasMismatch_ = false;
  char* zeroAt_ = nullptr;  // a terminator still to write
  // Scratch stacks: the entries of every open element's content, innermost on top.
  struct Marks {
    std::size_t kids, order, texts, clears;
  };
  Marks marks_{0, 0, 0, 0};
  Scratch<XMLItemData*> kids_;
  Scratch<Int32> order_;
  Scratch<const char*> texts_;
  Scratch<XMLItemClear> clears_;
};

// Line and column of byte pos of the caller's text, which need not end in a zero byte
// after its length (a character is never read past it).
void LineAndColumn(const char* text, std::size_t length, std::size_t pos, XMLParseStatus& status) {
  Int32 line = 1;
  Int32 column = 1;
  std::size_t i = 0;
  const std::size_t end = std::min(pos, length);
  while (i < end && text[i] != '\0') {
    if (text[i] == '\n') {
      ++line;
      column = 1;
      ++i;
      continue;
    }
    char ch[5] = {};
    std::memcpy(ch, text + i, std::min<std::size_t>(4, length - i));
    std::size_t n = CharLen(ch);
    i += n > 0 ? n : 1;
    ++column;
  }
  status.line = line;
  status.column = column;
}

}  // namespace

XMLItem XMLItem::Parse(const char* text, const char* topTag, XMLParseStatus* status) {
  return ParseBuffer(text, text != nullptr ? std::strlen(text) : 0, topTag, status);
}

XMLItem XMLItem::ParseBuffer(const char* text, std::size_t length, const char* topTag, XMLParseStatus* status) {
  XMLParseStatus local;
  XMLParseStatus& st = status != nullptr ? *status : local;
  st = XMLParseStatus();
  if (text == nullptr) {
    st.error = kXmlNoText;
    return XMLItem();
  }
  // The arena's first block fits most of the document: nodes and their arrays take
  // about as much again as the text, and fewer blocks mean fewer allocations.
  XMLItem root = Adopt(NewDocumentRoot(nullptr, false, length + length / 2));
  XmlArena& arena = ArenaOf(root.Data());
  char* copy = static_cast<char*>(arena.Alloc(length + kTextPadding));
  std::memcpy(copy, text, length);
  std::memset(copy + length, 0, kTextPadding);
  Parser parser(copy, arena);
  parser.ParseRoot(root.Data());
  st.error = parser.error;

  XMLItem result = root;
  XMLItemData* r = root.Data();
  if (r->children.size() == 1 && r->texts.empty() && r->clears.empty() && r->attrs.empty()) {
    result = root.GetChild(0);
  }
  if (st.error >= 2) result = XMLItem();
  bool topNotFound = false;
  if (!result.IsEmpty() && topTag != nullptr && topTag[0] != '\0' && !NameEquals(result.GetName(), topTag)) {
    XMLItem scope = result;
    XMLItem found;
    bool restart = true;
    while (restart && found.IsEmpty()) {
      restart = false;
      for (Int32 i = 0; i < scope.GetChildCount(); ++i) {
        XMLItem c = scope.GetChild(i);
        if (NameEquals(c.GetName(), topTag)) {
          found = c;
          break;
        }
        if (c.IsDeclaration()) {
          scope = c;
          restart = true;
          break;
        }
      }
    }
    result = found;
    topNotFound = found.IsEmpty();
  }
  if (!result.IsEmpty() && result.Data() != r) {
    XMLItem detach = result;
    detach.Detach();  // the found node keeps no parent once the rest is released
  }
  if (topNotFound) {
    st.error = kXmlTopTagNotFound;
    st.line = 0;
    st.column = 0;
    return XMLItem();
  }
  if (st.error != kXmlOk) {
    std::size_t at = st.error == kXmlMissingEndTag ? parser.errorPos : parser.ReadIndex();
    LineAndColumn(text, length, at, st);
  }
  return result;
}
