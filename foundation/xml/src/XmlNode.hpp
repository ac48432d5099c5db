// The node record behind XMLItem, the document that owns it, and the module-wide
// XML options.
//
// Memory: every node, array and string of a document comes from the document's
// arena and is freed at once with it. The document counts the handles on its nodes
// (and nothing else); when that count reaches zero no node of it is reachable and the
// whole arena is released without visiting a node. Nodes keep a count of their own
// (handles plus the parent's reference) only for the tree's logic: a node whose count
// reaches zero while the document lives on lets go of its children, so a subtree held
// by a handle becomes a parentless tree. Moving a node into another document's tree
// merges the two documents (their arenas and counts), so memory never crosses owners.
//
// Invariants: order holds exactly one entry per child, text and clear (index * 4 +
// kind), each index once and increasing within a kind; each child's parent names the
// node whose children array holds it, and that array owns one reference of it.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "SpXml/XMLItem.hpp"

enum XmlContentKind : Int32 { kKindChild = 0, kKindText = 2, kKindClear = 3 };

namespace xmldetail {

// Bump allocator over a chain of malloc'ed blocks; nothing is freed before Free().
class XmlArena {
 public:
  void* Alloc(std::size_t n) {
    n = (n + 7) & ~static_cast<std::size_t>(7);
    if (n > left_) return Grow(n);
    void* p = cur_;
    cur_ += n;
    left_ -= n;
    return p;
  }
  char* CopyString(const char* s, std::size_t n) {
    char* p = static_cast<char*>(Alloc(n + 1));
    std::memcpy(p, s, n);
    p[n] = '\0';
    return p;
  }
  char* CopyString(const char* s) { return CopyString(s, std::strlen(s)); }
  // Lengthens the allocation that ends at end by n bytes, when it is the latest one
  // and its block has room; false otherwise.
  bool Extend(const void* end, std::size_t n) {
    if (end != cur_ || n > left_) return false;
    cur_ += n;
    left_ -= n;
    return true;
  }
  // Takes over other's blocks; other keeps none.
  void Absorb(XmlArena& other);
  // Frees every block; the arena (which may live in one of them) is gone afterwards.
  void Free();
  // The first block holds `first` bytes; later ones grow up to a limit.
  explicit XmlArena(std::size_t first) : next_(first) {}

 private:
  struct Block {
    Block* next;
  };
  void* Grow(std::size_t n);
  Block* blocks_ = nullptr;  // newest first
  char* cur_ = nullptr;
  std::size_t left_ = 0;
  std::size_t next_;
  std::size_t reserved_ = 0;
};

// An array in a document's arena; growing leaves the old storage to the arena.
template <class T>
class ArenaVec {
  static_assert(std::is_trivially_copyable<T>::value, "arena arrays hold plain records");

 public:
  std::size_t size() const { return static_cast<std::size_t>(size_); }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  void push_back(XmlArena& a, const T& v) {
    if (size_ == cap_) Grow(a);
    data_[size_++] = v;
  }
  // Appends v without spare capacity: the array grows in place while it is the
  // arena's latest allocation (as while the parser reads one start tag), else it
  // moves as push_back would.
  void PushTight(XmlArena& a, const T& v) {
    if (size_ == cap_) {
      if (size_ == 0) {
        data_ = static_cast<T*>(a.Alloc(sizeof(T)));
        cap_ = 1;
      } else if (a.Extend(data_ + size_, sizeof(T))) {
        ++cap_;
      } else {
        Grow(a);
      }
    }
    data_[size_++] = v;
  }
  void insert(XmlArena& a, std::size_t at, const T& v) {
    if (size_ == cap_) Grow(a);
    std::memmove(data_ + at + 1, data_ + at, (size() - at) * sizeof(T));
    data_[at] = v;
    ++size_;
  }
  // Sets the contents of an empty array to n records, in storage of exactly that size.
  void Assign(XmlArena& a, const T* from, std::size_t n) {
    if (n == 0) return;
    data_ = static_cast<T*>(a.Alloc(n * sizeof(T)));
    if (n <= 4) {
      // Most arrays are this short: no library call.
      data_[0] = from[0];
      if (n > 1) data_[1] = from[1];
      if (n > 2) data_[2] = from[2];
      if (n > 3) data_[3] = from[3];
    } else {
      std::memcpy(data_, from, n * sizeof(T));
    }
    size_ = cap_ = static_cast<Int32>(n);
  }
  void erase(std::size_t at) {
    std::memmove(data_ + at, data_ + at + 1, (size() - at - 1) * sizeof(T));
    --size_;
  }

 private:
  void Grow(XmlArena& a) {
    Int32 cap = cap_ == 0 ? 4 : cap_ * 2;
    T* data = static_cast<T*>(a.Alloc(static_cast<std::size_t>(cap) * sizeof(T)));
    if (size_ > 0) std::memcpy(data, data_, size() * sizeof(T));
    data_ = data;
    cap_ = cap;
  }
  T* data_ = nullptr;
  Int32 size_ = 0;
  Int32 cap_ = 0;
};

struct XmlDocument {
  explicit XmlDocument(std::size_t first) : arena(first) {}
  XmlArena arena;
  Int32 handles = 0;
  XmlDocument* mergedInto = nullptr;  // set once this document joined another
};

}  // namespace xmldetail

struct XMLItemClear {
  const char* value;
  const char* open;   // constant mark of the clear-section table
  const char* close;  // the close mark that ended the section
};

// The fields are ordered so that the record has no holes (112 bytes).
struct XMLItemData {
  const char* name = "";
  bool hasName = false;
  bool declaration = false;
  Int32 refs = 1;
  XMLItemData* parent = nullptr;
  xmldetail::XmlDocument* doc = nullptr;  // follow mergedInto for the owner
  xmldetail::ArenaVec<XMLItemData*> children;
  xmldetail::ArenaVec<const char*> texts;
  xmldetail::ArenaVec<XMLItemClear> clears;
  xmldetail::ArenaVec<XMLItemAttr> attrs;
  xmldetail::ArenaVec<Int32> order;
};

namespace xmldetail {

struct Options {
  bool guess = true;
  bool utf8 = true;
  bool dropWhitespace = true;
};
Options& GlobalOptions();

// Bytes the character at p occupies under the current mode; 0 at the terminator.
// Never steps over a zero byte inside a sequence.
inline std::size_t CharLen(const char* p) {
  unsigned char c = static_cast<unsigned char>(*p);
  if (c == 0) return 0;
  if (!GlobalOptions().utf8 || c < 0xC2 || c > 0xF4) return 1;
  std::size_t n = c <= 0xDF ? 2 : c <= 0xEF ? 3 : 4;
  // A lead byte not followed by its continuation bytes (text in an 8-bit code read as
  // UTF-8) is a character of its own: it never swallows the markup after it.
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(p[k]) & 0xC0) != 0x80) return k;
  }
  return n;
}

// The document that owns d's memory now.
inline XmlDocument* DocOf(XMLItemData* d) {
  XmlDocument* doc = d->doc;
  while (doc->mergedInto != nullptr) doc = doc->mergedInto;
  d->doc = doc;
  return doc;
}
inline XmlArena& ArenaOf(XMLItemData* d) { return DocOf(d)->arena; }

bool NameEquals(const char* a, const char* b);  // without regard to case (ASCII letters)
// A new document of one parentless node, held by one handle; firstBlock sizes its arena.
XMLItemData* NewDocumentRoot(const char* name, bool declaration, std::size_t firstBlock);
// A new parentless node in d's document, with no reference counted yet.
XMLItemData* NewNodeIn(XMLItemData* d, const char* name, std::size_t nameLen, bool declaration);
void RetainNode(XMLItemData* d);   // one more handle
void ReleaseNode(XMLItemData* d);  // one handle less
// Opens a slot for a new item of kind at order position (-1 appends); returns the
// index the item takes in its own array (which the caller inserts there).
Int32 InsertOrder(XMLItemData* d, Int32 kind, Int32 position);
void RemoveOrder(XMLItemData* d, Int32 kind, Int32 index);

}  // namespace xmldetail
