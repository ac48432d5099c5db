// XMLItem: a handle to a node of an XML document, with reading, editing, path
// queries, typed attribute getters, and the text parser and writer.
//
// The null handle is the empty node: every lookup that finds nothing returns it and
// every operation accepts it (reads give 0, null or the empty node; edits do nothing).
// Element and attribute names compare without regard to case. A document owns the
// memory of all its nodes and strings; any handle on any of its nodes keeps all of it
// alive. A child's parent pointer owns nothing; the parent's child array holds one
// reference of each child, so a subtree held by a handle survives its parent as a
// parentless tree. Strings returned by getters stay valid while a handle on the
// document lives (a changed string is a new copy; the old one stays until then).
#pragma once
#include <cstddef>
#include <string>

#include "GSRoot/Definitions.hpp"

struct XMLItemData;

// An attribute; value is null for an attribute written without "=" and value. Both
// strings belong to the node's document.
struct XMLItemAttr {
  const char* GetName() const { return name; }
  const char* GetValue() const { return value; }
  const char* name;
  const char* value;
};

// Result of XMLItem::Parse: error 0 is success; line and column are 1-based.
struct XMLParseStatus {
  Int32 error = 0;
  Int32 line = 0;
  Int32 column = 0;
};

// Error codes of XMLParseStatus.
enum XMLParseError : Int32 {
  kXmlOk = 0,
  kXmlMissingEndTag = 1,  // the tree is kept as far as it was read
  kXmlTagWithoutName = 4,
  kXmlBadEndTag = 5,
  kXmlStrayEndTag = 7,
  kXmlUnclosedSection = 8,
  kXmlUnexpectedToken = 9,
  kXmlNoText = 11,
  kXmlTopTagNotFound = 13,
  kXmlBadEntity = 14,
  kXmlTooDeep = 15,  // elements nested deeper than XMLItem::kMaxDepth
};

class XMLItem {
 public:
  // Deepest element nesting the parser accepts; outside input (clipboard, change
  // files) cannot drive the recursive parser, writer or release past it.
  static constexpr Int32 kMaxDepth = 1000;

  XMLItem() = default;
  XMLItem(const XMLItem& other);
  XMLItem(XMLItem&& other) noexcept : d_(other.d_) { other.d_ = nullptr; }
  XMLItem& operator=(const XMLItem& other);
  XMLItem& operator=(XMLItem&& other) noexcept;
  ~XMLItem();
  // Drops this handle's reference; the handle becomes the empty node.
  void Release();

  // A new parentless element.
  static XMLItem CreateRoot(const char* name, bool declaration = false);

  // Reading.
  bool IsEmpty() const { return d_ == nullptr; }
  const char* GetName() const;  // null for the empty node and the nameless root
  bool IsDeclaration() const;
  XMLItem GetParent() const;
  Int32 GetChildCount() const;
  XMLItem GetChild(Int32 index) const;
  // First child at or after *pos (default 0) with the name; *pos set past the match.
  XMLItem GetChildByName(const char* name, Int32* pos = nullptr) const;
  XMLItem GetChildNth(const char* name, Int32 n) const;
  Int32 CountChildren(const char* name) const;
  Int32 GetAttrCount() const;
  const char* GetAttrName(Int32 index) const;
  const char* GetAttrValue(Int32 index) const;
  // Value of the first attribute at or after *pos with the name; null when missing or valueless.
  const char* GetAttr(const char* name, Int32* pos = nullptr) const;
  Int32 GetTextCount() const;
  const char* GetText(Int32 index) const;
  Int32 GetClearCount() const;
  const char* GetClearValue(Int32 index) const;
  const char* GetClearOpenMark(Int32 index) const;
  const char* GetClearCloseMark(Int32 index) const;
  // Document order: entries index * 4 + kind (0 child, 2 text, 3 clear).
  Int32 GetOrderCount() const;
  Int32 GetOrderEntry(Int32 position) const;
  // Order position of the child at index (past the last: the last); -1 without children.
  Int32 GetChildOrderPos(Int32 childIndex) const;
  // Order position of child; -1 when it is not a child of this node.
  Int32 GetChildOrderPosOf(const XMLItem& child) const;
  Int32 GetRefCount() const;

  // Editing; a position is an order position, -1 appends.
  XMLItem AddChild(const char* name, bool declaration = false, Int32 position = -1);
  // Attaches node (moving it from its former parent). Nothing happens, and the empty
  // node is returned, when either node is empty or node is this node or one of its
  // ancestors (a tree never contains itself).
  XMLItem AddChildNode(const XMLItem& node, Int32 position = -1);
  XMLItemAttr* AddAttr(const char* name, const char* value);
  void AddText(const char* text, Int32 position = -1);
  void AddClear(const char* value, const char* openMark, Int32 position = -1);
  void SetAttr(const char* value, const char* newName, const char* name);
  void SetName(const char* name);
  void SetText(const char* text, Int32 index);
  void DeleteText(Int32 index);
  // Remaining content entries of the former parent, or -1 without parent.
  Int32 Detach();

  // Path queries: steps separated by "/" or "->", each optionally filtered with
  // [@key='value'] or [n].
  XMLItem GetChildByPath(const char* path) const;
  XMLItem GetChildByPathX(const char* path) const;  // throws "Path %s is missing."
  // First text block; else (withClear) the first CDATA section; else "". Null when the
  // path leads nowhere. A null path means this node.
  const char* GetTextByPath(const char* path, bool withClear = true) const;
  const char* GetTextByPathOrEmpty(const char* path, bool withClear = true) const;
  const char* GetTextByPathX(const char* path) const;
  // Adds node as child before the direct child found at path (else at the end).
  void InsertChildBefore(const char* path, const XMLItem& node);

  // Typed attribute getters; a valueless attribute counts as missing.
  Int32 GetAttrInt(const char* name, Int32 defaultValue) const;
  double GetAttrDouble(const char* name, double defaultValue) const;
  const char* GetAttrStr(const char* name) const;
  double GetAttrDoubleX(const char* name) const;    // throws "XML-Attribute %s missing."
  const char* GetAttrStrX(const char* name) const;  // throws "XML-Attribute %s missing."

  // Text form.
  static XMLItem Parse(const char* text, const char* topTag = nullptr, XMLParseStatus* status = nullptr);
  // The same for the first length bytes of text (a buffer read from a file, whose
  // length is known): the text ends there or at its first zero byte, whichever is first.
  static XMLItem ParseBuffer(const char* text, std::size_t length, const char* topTag = nullptr,
                             XMLParseStatus* status = nullptr);
  // New C-heap text (free it) of node and its subtree; null and 0 for the empty node.
  // Indented with TABs only when formatted and the drop-whitespace option is on.
  static char* ToText(const XMLItem& node, bool formatted, Int32* length = nullptr);
  static char* EscapeText(const char* text);
  static XMLItem DeepCopy(const XMLItem& node);
  // -1, 0 or 1 from the compact texts; throws std::bad_alloc when a text cannot be made.
  static int Compare(const XMLItem& a, const XMLItem& b);
  static void SetGlobalOptions(bool guess, bool utf8, bool dropWhitespace);
  static void GetGlobalOptions(bool* guess, bool* utf8, bool* dropWhitespace);

  bool operator==(const XMLItem& other) const { return d_ == other.d_; }
  bool operator!=(const XMLItem& other) const { return d_ != other.d_; }

  XMLItemData* Data() const { return d_; }
  // Takes over one reference of data (no increment).
  static XMLItem Adopt(XMLItemData* data) {
    XMLItem item;
    item.d_ = data;
    return item;
  }

 private:
  XMLItemData* d_ = nullptr;
};

// Iterates the children of one node; Get does not advance, Next does.
class XMLItemIter {
 public:
  XMLItemIter() = default;
  explicit XMLItemIter(const XMLItem& node) : node_(node), index_(0) {}
  void InitEmpty() {
    node_ = XMLItem();
    index_ = -1;
  }
  void Reset(const XMLItem& node) {
    node_ = node;
    index_ = 0;
  }
  bool Get(XMLItem& child) const;
  void Next();

 private:
  XMLItem node_;
  Int32 index_ = -1;
};
