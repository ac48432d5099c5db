// Node records, handles, reading and editing of the XML document model.
#include <algorithm>
#include <cstring>

#include "XmlNode.hpp"

namespace xmldetail {

// Keeps XML trees as records in one arena for each document and counts what holds them. A
// document's handles counts the handles on any of its nodes, and at zero the whole arena is freed
// at once; a node's refs counts its handles plus one for the child array it is in. Children, texts
// and clears lie in separate arrays, and order records how they are mixed, so an edit must change
// the array and order together. When a node moves to another document, AddChildNode merges the two
// arenas and counts.
Options& GlobalOptions() {
  static Options options;
  return options;
}

// Only ASCII letters are folded; other bytes, such as those of UTF-8 characters, must be equal.
// Null equals nothing, not even another null.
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

void* XmlArena::Grow(std::size_t n) {
  // Blocks double up to a limit, so a large document takes few of them and a small
  // one (a handful of edited nodes) little memory.
  constexpr std::size_t kLargestBlock = std::size_t(1) << 20;
  // A request too big for the planned size gets a block made to fit it.
  std::size_t size = std::max(n + sizeof(Block), next_);
  // From 512 the sizes go 1024, 2048 and so on up to 1 MiB, and a larger first block falls back to
  // that limit. The inner max keeps the size from shrinking if doubling wraps round.
  next_ = std::min(std::max(next_ * 2, next_), kLargestBlock);
  Block* b = static_cast<Block*>(std::malloc(size));
  if (b == nullptr) throw std::bad_alloc();
  reserved_ += size;
  b->next = blocks_;
  blocks_ = b;
  char* start = reinterpret_cast<char*>(b) + sizeof(Block);
  // Allocation goes on in the new block; whatever was left of the former one is given up.
  cur_ = start + n;
  left_ = size - sizeof(Block) - n;
  return start;
}

void XmlArena::Absorb(XmlArena& other) {
  if (other.blocks_ == nullptr) return;
  // The last block is needed because the whole list is linked in front of the blocks that follow
  // the current one.
  Block* tail = other.blocks_;
  while (tail->next != nullptr) tail = tail->next;
  // Behind the current block, so this arena keeps filling the block it is in.
  if (blocks_ == nullptr) {
    blocks_ = other.blocks_;
    tail->next = nullptr;
  } else {
    tail->next = blocks_->next;
    blocks_->next = other.blocks_;
  }
  reserved_ += other.reserved_;
  // The other arena must forget its blocks, or they would be freed twice.
  other.blocks_ = nullptr;
  other.cur_ = nullptr;
  other.left_ = 0;
}

void XmlArena::Free() {
  // The document record, with this arena inside it, lies in one of the blocks being freed. The
  // list head is therefore taken into a local and blocks_ is cleared first; no member may be
  // touched once the loop has begun.
  Block* b = blocks_;
  blocks_ = nullptr;
  while (b != nullptr) {
    Block* next = b->next;
    std::free(b);
    b = next;
  }
}

XMLItemData* NewDocumentRoot(const char* name, bool declaration, std::size_t firstBlock) {
  XmlArena arena(std::max<std::size_t>(firstBlock, 512));
  // The document record lives in its own arena's first block.
  void* at = arena.Alloc(sizeof(XmlDocument));
  XmlDocument* doc = new (at) XmlDocument(0);
  // The record was placed in memory of the local arena, which is now copied into it. From here on
  // only doc->arena may allocate, since the local copy would hand out the same bytes again.
  doc->arena = arena;
  // This one handle is the caller's: CreateRoot wraps the node with Adopt, which does not count
  // again.
  doc->handles = 1;
  XMLItemData* d = new (doc->arena.Alloc(sizeof(XMLItemData))) XMLItemData;
  d->doc = doc;
  if (name != nullptr) {
    d->name = doc->arena.CopyString(name);
    d->hasName = true;
  }
  d->declaration = declaration;
  return d;
}

XMLItemData* NewNodeIn(XMLItemData* owner, const char* name, std::size_t nameLen, bool declaration) {
  XmlDocument* doc = DocOf(owner);
  XMLItemData* d = new (doc->arena.Alloc(sizeof(XMLItemData))) XMLItemData;
  d->doc = doc;
  d->name = doc->arena.CopyString(name, nameLen);
  d->hasName = true;
  d->declaration = declaration;
  // Nothing holds the new node yet. The caller must add the reference of the child array, as
  // AddChild does, and a handle adds its own through Share.
  d->refs = 0;
  return d;
}

void RetainNode(XMLItemData* d) {
  if (d == nullptr) return;
  // A handle counts twice, once for its node and once for the document. The reference of a child
  // array is in refs only.
  ++d->refs;
  ++DocOf(d)->handles;
}

namespace {
// A node nobody holds any more lets go of its children, which become parentless.
void LetGo(XMLItemData* d) {
  for (XMLItemData* child : d->children) {
    // The link is cut for each child, also for one that a handle still holds, because its parent
    // is no longer part of any tree. Such a child lives on with its own subtree.
    child->parent = nullptr;
    if (--child->refs == 0) LetGo(child);
  }
  d->children = ArenaVec<XMLItemData*>();
}
}  // namespace

void ReleaseNode(XMLItemData* d) {
  if (d == nullptr) return;
  XmlDocument* doc = DocOf(d);
  // The document count goes first: at zero the arena takes d and doc with it, so neither may be
  // read afterwards.
  if (--doc->handles == 0) {
    doc->arena.Free();  // no node is reachable any more: nothing to visit
    return;
  }
  // Here other handles still keep the document, so the node's memory stays in the arena and only
  // its links to its children are cut.
  if (--d->refs == 0) LetGo(d);
}

// Makes room in order for a new entry and returns the index at which the caller must insert into
// the array of that kind. An entry is index * 4 + kind. Inserting a child (kind 0) at position 1
// of [0, 2, 4] finds child 1 at or after it, raises that entry from 4 to 8 and gives [0, 4, 2, 8]
// and index 1.
Int32 InsertOrder(XMLItemData* d, Int32 kind, Int32 position) {
  Int32 count = 0;
  switch (kind) {
    case kKindChild: count = static_cast<Int32>(d->children.size()); break;
    case kKindText: count = static_cast<Int32>(d->texts.size()); break;
    default: count = static_cast<Int32>(d->clears.size()); break;
  }
  Int32 entries = static_cast<Int32>(d->order.size());
  if (position < 0 || position >= entries) {
    d->order.push_back(ArenaOf(d), count * 4 + kind);
    return count;
  }
  // If no entry of this kind follows the position, the new one goes to the end of its array.
  Int32 index = count;
  for (Int32 p = position; p < entries; ++p) {
    if ((d->order[static_cast<std::size_t>(p)] & 3) == kind) {
      index = d->order[static_cast<std::size_t>(p)] >> 2;
      break;
    }
  }
  for (Int32 p = position; p < entries; ++p) {
    Int32& e = d->order[static_cast<std::size_t>(p)];
    // Adding 4 raises the index by one and leaves the kind in the low two bits.
    if ((e & 3) == kind) e += 4;
  }
  d->order.insert(ArenaOf(d), static_cast<std::size_t>(position), index * 4 + kind);
  return index;
}

// Undoes InsertOrder but leaves the array to the caller. Removing child 1 from [0, 4, 2, 8] takes
// out the 4 and lowers the 8 to 4, giving [0, 2, 4].
void RemoveOrder(XMLItemData* d, Int32 kind, Int32 index) {
  Int32 entry = index * 4 + kind;
  Int32* it = std::find(d->order.begin(), d->order.end(), entry);
  if (it == d->order.end()) return;
  std::size_t at = static_cast<std::size_t>(it - d->order.begin());
  d->order.erase(at);
  // Entries of one kind stand in rising order, so only those behind the removed one have a higher
  // index to lower.
  for (std::size_t p = at; p < d->order.size(); ++p) {
    if ((d->order[p] & 3) == kind) d->order[p] -= 4;
  }
}

}  // namespace xmldetail

using namespace xmldetail;

namespace {
bool InRange(Int32 index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) < size;
}
// Adopt takes over a reference without counting, so it has to be added first. Null passes through
// and gives the empty node.
XMLItem Share(XMLItemData* d) {
  RetainNode(d);
  return XMLItem::Adopt(d);
}
}  // namespace

XMLItem::XMLItem(const XMLItem& other) : d_(other.d_) { RetainNode(d_); }

XMLItem& XMLItem::operator=(const XMLItem& other) {
  // Retaining before releasing matters when both handles name the same node: releasing the last
  // handle first would free the memory that is about to be kept.
  RetainNode(other.d_);
  ReleaseNode(d_);
  d_ = other.d_;
  return *this;
}

XMLItem& XMLItem::operator=(XMLItem&& other) noexcept {
  // Without this test a move to itself would release the node and then lose the pointer.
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
  // The cleared pointer keeps the destructor from releasing the same reference again.
  d_ = nullptr;
}

XMLItem XMLItem::CreateRoot(const char* name, bool declaration) {
  // A null name becomes an empty one, so a root made here does have a name. The block size 0 is
  // raised to the minimum of 512.
  return Adopt(NewDocumentRoot(name != nullptr ? name : "", declaration, 0));
}

const char* XMLItem::GetName() const {
  // hasName tells a nameless node, which gives null, from one whose name is empty.
  return d_ != nullptr && d_->hasName ? d_->name : nullptr;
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
    if (NameEquals(d_->children[i]->name, name)) {
      // *pos now stands behind the match, so calling again with the same variable gives the next
      // child of that name. Without a match it is left unchanged.
      if (pos != nullptr) *pos = static_cast<Int32>(i) + 1;
      return Share(d_->children[i]);
    }
  }
  return XMLItem();
}

XMLItem XMLItem::GetChildNth(const char* name, Int32 n) const {
  if (d_ == nullptr || n < 0) return XMLItem();
  for (XMLItemData* c : d_->children) {
    // n falls only when the name matches, so it counts matches and not children: n = 1 passes over
    // the first match and returns the second.
    if (NameEquals(c->name, name) && n-- == 0) return Share(c);
  }
  return XMLItem();
}

Int32 XMLItem::CountChildren(const char* name) const {
  if (d_ == nullptr) return 0;
  Int32 n = 0;
  for (XMLItemData* c : d_->children) n += NameEquals(c->name, name) ? 1 : 0;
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
    if (NameEquals(d_->attrs[i].name, name)) {
      // *pos moves on for an attribute without a value too, so a null result with a changed *pos
      // means that it was found valueless.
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
  return d_->texts[static_cast<std::size_t>(index)];
}
Int32 XMLItem::GetClearCount() const {
  return d_ != nullptr ? static_cast<Int32>(d_->clears.size()) : 0;
}
const char* XMLItem::GetClearValue(Int32 index) const {
  if (d_ == nullptr || !InRange(index, d_->clears.size())) return nullptr;
  return d_->clears[static_cast<std::size_t>(index)].value;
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
  // An index past the end stands for the last child: with 3 children, index 7 looks for the entry
  // 2 * 4 + kKindChild.
  Int32 entry = std::min(childIndex, last) * 4 + kKindChild;
  const Int32* it = std::find(d_->order.begin(), d_->order.end(), entry);
  return it == d_->order.end() ? -1 : static_cast<Int32>(it - d_->order.begin());
}

Int32 XMLItem::GetChildOrderPosOf(const XMLItem& child) const {
  if (d_ == nullptr || child.d_ == nullptr || child.d_->parent != d_) return -1;
  XMLItemData* const* it = std::find(d_->children.begin(), d_->children.end(), child.d_);
  if (it == d_->children.end()) return -1;
  return GetChildOrderPos(static_cast<Int32>(it - d_->children.begin()));
}

XMLItem XMLItem::AddChild(const char* name, bool declaration, Int32 position) {
  if (d_ == nullptr) return XMLItem();
  const char* n = name != nullptr ? name : "";
  XMLItemData* child = NewNodeIn(d_, n, std::strlen(n), declaration);
  child->refs = 1;  // the array's reference
  child->parent = d_;
  // InsertOrder must run before the array grows, because it takes the array's size as the index of
  // an appended entry. AddChildNode, AddText and AddClear keep the same order of steps.
  Int32 index = InsertOrder(d_, kKindChild, position);
  d_->children.insert(ArenaOf(d_), static_cast<std::size_t>(index), child);
  // The returned handle adds its own reference to the one held by the array.
  return Share(child);
}

XMLItem XMLItem::AddChildNode(const XMLItem& node, Int32 position) {
  if (d_ == nullptr || node.d_ == nullptr) return XMLItem();
  for (XMLItemData* a = d_; a != nullptr; a = a->parent) {
    if (a == node.d_) return XMLItem();  // would make the tree contain itself
  }
  XMLItem keep = node;  // keeps the node alive while it moves
  XmlDocument* mine = DocOf(d_);
  XmlDocument* theirs = DocOf(node.d_);
  if (theirs != mine) {
    // One tree, one owner: the node's document joins this one with all its memory
    // and handles (the smaller arena moves, which is only a list splice either way).
    mine->arena.Absorb(theirs->arena);
    // Handles on nodes of the other document now keep this one alive, so their number has to come
    // along. The old record stays readable because its memory was absorbed too.
    mine->handles += theirs->handles;
    theirs->handles = 0;
    // The moved nodes still point to their old document record; this link leads from there to the
    // one that now owns the memory.
    theirs->mergedInto = mine;
  }
  if (node.d_->parent != nullptr) {
    XMLItem moving = node;
    // Detach takes the array's reference away, so one is added beforehand and the count comes out
    // unchanged.
    ++node.d_->refs;  // the former parent's reference moves to the new parent
    moving.Detach();
  } else {
    ++node.d_->refs;  // the new parent's array reference
  }
  node.d_->parent = d_;
  // A position counts after the node has left its former place. Moving a to position 1 among a, b,
  // c first leaves b, c and then gives b, a, c.
  Int32 index = InsertOrder(d_, kKindChild, position);
  d_->children.insert(ArenaOf(d_), static_cast<std::size_t>(index), node.d_);
  return keep;
}

// The name is not checked against existing attributes, so it can occur twice; GetAttr and SetAttr
// then find the first one.
XMLItemAttr* XMLItem::AddAttr(const char* name, const char* value) {
  static XMLItemAttr empty;
  if (d_ == nullptr || name == nullptr) {
    // The caller gets a usable pointer even on failure. The shared dummy is reset each time, so
    // what a caller wrote into it is gone at the next failure.
    empty = XMLItemAttr{"", nullptr};
    return &empty;
  }
  XmlArena& arena = ArenaOf(d_);
  d_->attrs.push_back(arena, XMLItemAttr{arena.CopyString(name), value != nullptr ? arena.CopyString(value) : nullptr});
  return &d_->attrs.back();
}

void XMLItem::AddText(const char* text, Int32 position) {
  if (d_ == nullptr) return;
  XmlArena& arena = ArenaOf(d_);
  Int32 index = InsertOrder(d_, kKindText, position);
  d_->texts.insert(arena, static_cast<std::size_t>(index), arena.CopyString(text != nullptr ? text : ""));
}

void XMLItem::AddClear(const char* value, const char* openMark, Int32 position) {
  static const char* const kMarks[][2] = {
      {"<![CDATA[", "]]>"}, {"<!DOCTYPE", ">"}, {"<PRE>", "</PRE>"}, {"<!--", "-->"}};
  if (d_ == nullptr) return;
  // A null or unknown opening mark is treated as a CDATA section. The marks are string constants,
  // so the node stores their pointers without copying them.
  const char* const* row = kMarks[0];
  for (const auto& r : kMarks) {
    if (openMark != nullptr && std::strcmp(openMark, r[0]) == 0) row = r;
  }
  XmlArena& arena = ArenaOf(d_);
  Int32 index = InsertOrder(d_, kKindClear, position);
  d_->clears.insert(arena, static_cast<std::size_t>(index),
                    XMLItemClear{arena.CopyString(value != nullptr ? value : ""), row[0], row[1]});
}

void XMLItem::SetAttr(const char* value, const char* newName, const char* name) {
  if (d_ == nullptr || name == nullptr) return;
  XmlArena& arena = ArenaOf(d_);
  for (XMLItemAttr& a : d_->attrs) {
    if (NameEquals(a.name, name)) {
      // The new value is a fresh copy, and the old string stays in the arena, so pointers handed
      // out earlier remain valid. A null value makes the attribute valueless.
      a.value = value != nullptr ? arena.CopyString(value) : nullptr;
      if (newName != nullptr) a.name = arena.CopyString(newName);
      return;
    }
  }
  // If no attribute has the old name, a new one is added, under newName when that is given.
  AddAttr(newName != nullptr ? newName : name, value);
}

void XMLItem::SetName(const char* name) {
  if (d_ == nullptr) return;
  // A null name makes the node nameless, while an empty string is kept as a name.
  d_->hasName = name != nullptr;
  d_->name = ArenaOf(d_).CopyString(name != nullptr ? name : "");
}

void XMLItem::SetText(const char* text, Int32 index) {
  if (d_ == nullptr || index < 0) return;
  if (static_cast<std::size_t>(index) < d_->texts.size()) {
    d_->texts[static_cast<std::size_t>(index)] = ArenaOf(d_).CopyString(text != nullptr ? text : "");
  } else {
    // The index only has to lie past the end, and the text is appended: index 5 in a node with 2
    // texts adds the text at index 2.
    AddText(text, -1);
  }
}

void XMLItem::DeleteText(Int32 index) {
  if (d_ == nullptr || !InRange(index, d_->texts.size())) return;
  // Later texts move down by one, in order and in the array alike, so indexes above this one held
  // by a caller no longer fit.
  RemoveOrder(d_, kKindText, index);
  d_->texts.erase(static_cast<std::size_t>(index));
}

Int32 XMLItem::Detach() {
  if (d_ == nullptr || d_->parent == nullptr) return -1;
  XMLItemData* parent = d_->parent;
  XMLItemData** it = std::find(parent->children.begin(), parent->children.end(), d_);
  if (it != parent->children.end()) {
    Int32 index = static_cast<Int32>(it - parent->children.begin());
    RemoveOrder(parent, kKindChild, index);
    parent->children.erase(static_cast<std::size_t>(index));
  }
  d_->parent = nullptr;
  // Counts all content left in the parent, texts and clears as well as children.
  Int32 remaining = static_cast<Int32>(parent->order.size());
  // ReleaseNode would be wrong here, as it also lowers the document's handle count, in which the
  // array's reference was never included.
  --d_->refs;  // the parent's reference; this handle still holds one
  return remaining;
}

bool XMLItemIter::Get(XMLItem& child) const {
  // The number of children is read afresh at each call, so children added or removed during the
  // walk are taken into account.
  if (node_.IsEmpty() || index_ < 0 || index_ >= node_.GetChildCount()) {
    child = XMLItem();
    return false;
  }
  child = node_.GetChild(index_);
  return true;
}

void XMLItemIter::Next() {
  if (node_.IsEmpty() || index_ < 0) return;
  // The index stops at the number of children, so further calls do no harm and Get goes on
  // returning false until a child is added.
  if (index_ < node_.GetChildCount()) ++index_;
}

void XMLItem::SetGlobalOptions(bool guess, bool utf8, bool dropWhitespace) {
  // The options belong to the whole process, not to one document, so a change affects everything
  // that reads them afterwards.
  Options& o = GlobalOptions();
  o.guess = guess;
  o.utf8 = utf8;
  o.dropWhitespace = dropWhitespace;
}

void XMLItem::GetGlobalOptions(bool* guess, bool* utf8, bool* dropWhitespace) {
  const Options& o = GlobalOptions();
  // A null pointer means that the caller does not want that option.
  if (guess != nullptr) *guess = o.guess;
  if (utf8 != nullptr) *utf8 = o.utf8;
  if (dropWhitespace != nullptr) *dropWhitespace = o.dropWhitespace;
}
