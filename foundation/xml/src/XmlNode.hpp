// The node record behind XMLItem and the module-wide XML options.
//
// Invariants: order holds exactly one entry per child, text and clear (index * 4 +
// kind), each index once and increasing within a kind; each child's parent names the
// node whose children array holds it, and that array owns one reference of it.
#pragma once
#include <string>
#include <vector>

#include "SpXml/XMLItem.hpp"

enum XmlContentKind : Int32 { kKindChild = 0, kKindText = 2, kKindClear = 3 };

struct XMLItemClear {
  std::string value;
  const char* open;   // constant mark of the clear-section table
  const char* close;  // the close mark that ended the section
};

struct XMLItemData {
  std::string name;
  bool hasName = false;
  bool declaration = false;
  XMLItemData* parent = nullptr;
  std::vector<XMLItemData*> children;
  std::vector<std::string> texts;
  std::vector<XMLItemClear> clears;
  std::vector<XMLItemAttr> attrs;
  std::vector<Int32> order;
  Int32 refs = 1;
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
  for (std::size_t k = 1; k < n; ++k) {
    if (p[k] == '\0') return k;
  }
  return n;
}

bool NameEquals(const char* a, const char* b);  // without regard to case (ASCII letters)
XMLItemData* NewNode(const char* name, bool declaration);
void ReleaseNode(XMLItemData* d);
// Opens a slot for a new item of kind at order position (-1 appends); returns the
// index the item takes in its own array (which the caller inserts there).
Int32 InsertOrder(XMLItemData* d, Int32 kind, Int32 position);
void RemoveOrder(XMLItemData* d, Int32 kind, Int32 index);
XMLItemData* AddChildNode(XMLItemData* parent, const char* name, size_t nameLen, bool declaration);
// The five entity characters replaced by entities; multi-byte characters copied whole.
void AppendEscaped(std::string& out, const char* text);

}  // namespace xmldetail
