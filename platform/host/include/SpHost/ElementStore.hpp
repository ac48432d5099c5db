// The elements of a model: creation order, identity indexes and a change journal.
//
// Invariants the store keeps by itself:
//   - elements keep creation order; a deleted element stays as a tombstone
//     (deleted = true) so that reading it answers APIERR_DELETED;
//   - every element's header.guid is unique and indexed; a GUID never changes;
//   - every segment GUID of a column or beam is indexed to its owner, and every
//     window or door to the wall it names, so that both answer without a scan; an
//     element handed out for change is indexed again before the next question;
//   - elements are shared between the store and the undo history until one side
//     changes an element (copy on write): a change costs the elements it touches.
//
// A change journal records, per command, the state of every element the command
// touched before its first touch and the element count before it. It is what a
// failed command rolls back, what an undo step keeps, and what the notification
// batch is computed from: nothing walks all elements to find what a command did.
#pragma once
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "SpHost/Element.hpp"
#include "SpHost/GuidHash.hpp"

namespace SpHost {

// The elements of a model in creation order, read-only: for (const Element& e : m.Elements()).
class ElementList {
 public:
  using Store = std::vector<std::shared_ptr<Element>>;
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Element;
    using difference_type = std::ptrdiff_t;
    using pointer = const Element*;
    using reference = const Element&;
    explicit iterator(Store::const_iterator it) : it_(it) {}
    const Element& operator*() const { return **it_; }
    const Element* operator->() const { return it_->get(); }
    iterator& operator++() {
      ++it_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++it_;
      return old;
    }
    bool operator==(const iterator& o) const { return it_ == o.it_; }
    bool operator!=(const iterator& o) const { return it_ != o.it_; }

   private:
    Store::const_iterator it_;
  };
  explicit ElementList(const Store& store) : store_(store) {}
  iterator begin() const { return iterator(store_.begin()); }
  iterator end() const { return iterator(store_.end()); }
  size_t size() const { return store_.size(); }
  bool empty() const { return store_.empty(); }
  const Element& operator[](size_t i) const { return *store_[i]; }

 private:
  const Store& store_;
};

// How to bring the element store to another state: its element count there and
// the elements that differ, by position. An undo step is one of these; applying
// it answers the delta that leads back.
struct ElementDelta {
  size_t size = 0;
  std::vector<std::pair<size_t, std::shared_ptr<Element>>> slots;  // ascending positions
};

class ElementStore {
 public:
  ElementStore();
  // A copy shares every element (copy on write) and carries no journal.
  ElementStore(const ElementStore& o);
  ElementStore& operator=(const ElementStore& o);
  ElementStore(ElementStore&&) noexcept = default;
  ElementStore& operator=(ElementStore&&) noexcept = default;

  // --- reading -----------------------------------------------------------------
  // Null for an unknown GUID; deleted elements are found (check deleted).
  const Element* Find(const API_Guid& guid) const;
  // The element as stored, shared rather than copied (the state before a change kept
  // for its notification): a shared element is never changed in place, a change
  // gives the store a copy of its own. Null for an unknown GUID.
  std::shared_ptr<const Element> Shared(const API_Guid& guid) const;
  ElementList All() const { return ElementList(elements_); }
  size_t Size() const { return elements_.size(); }
  // GUIDs of live elements of a type (0 = every type), in creation order.
  std::vector<API_Guid> Guids(Int32 typeID = 0) const;
  // Live windows and doors of the owner, windows then doors, in creation order.
  std::vector<API_Guid> OpeningsOf(const API_Guid& owner) const;
  // The column or beam (live or deleted) one of whose segments has the GUID, with
  // the segment's position; null when none has.
  const Element* SegmentOwner(const API_Guid& guid, size_t& index) const;

  // How many leading bytes of the element's record may differ from zero: a copy
  // of the record needs no more than these, the rest being zero. The whole record
  // for an element not stored here, and for one handed out to be changed in place
  // (Edit) since it was last stored whole.
  size_t RecordBytesUsed(const Element& e) const;

  // --- changing ----------------------------------------------------------------
  // The element to change in place, its own copy first when it is shared; null
  // for an unknown GUID. Its indexes follow whatever the caller changes.
  Element* Edit(const API_Guid& guid);
  // Appends an element whose GUID no element has (logic_error otherwise).
  void Append(Element e);
  // Replaces the element of the same GUID (logic_error for an unknown one).
  void Put(Element e);
  // Replaces every element (a loaded project); GUIDs must be unique. The second
  // form takes elements already in storage of their own (none shared, none null).
  void Restore(std::vector<Element> elements);
  void Restore(std::vector<std::shared_ptr<Element>> elements);
  // The same with each element's MeasuredRecord, taken while the element was made
  // (a load): the store need not read every record again.
  void Restore(std::vector<std::shared_ptr<Element>> elements, std::vector<UInt32> recordUsed);
  // The leading bytes of the element's record that RecordBytesUsed answers once
  // the element is stored whole.
  static UInt32 MeasuredRecord(const Element& e);

  // --- the change journal -----------------------------------------------------------
  // Opens a journal; journals nest (a command inside a command).
  void BeginJournal();
  // Closes the innermost journal keeping its changes: an inner one joins the one
  // around it; the outermost answers the state before it, as a delta.
  ElementDelta CommitJournal();
  // Closes the innermost journal undoing its changes.
  void RollbackJournal();
  bool Journaling() const { return !journals_.empty(); }
  // Brings the store to the delta's state; answers the delta back. Not while journaling.
  ElementDelta Apply(const ElementDelta& delta);

  // --- change tracking for caches --------------------------------------------------
  // Which history the revisions and change marks below belong to: a copy, or a
  // store whose elements were all replaced (a loaded project), answers another.
  UInt64 Identity() const { return identity_; }
  // Moves on with every change; equal revisions mean equal elements.
  UInt64 Revision() const { return revision_; }
  // The revision of the last change of the element at a position (creation order).
  UInt64 SlotRevision(size_t position) const { return slotRevisions_[position]; }
  // The position of an element in creation order; false for an unknown GUID.
  bool PositionOf(const API_Guid& guid, size_t& position) const;
  // A mark of the changes so far, and the positions changed since a mark (repeats
  // possible, positions past the end possible); false when the store no longer
  // knows (too long ago): the caller looks at all.
  UInt64 ChangeMark() const { return changesBase_ + changes_.size(); }
  bool ChangesSince(UInt64 mark, std::vector<size_t>& positions) const;

 private:
  struct Keys {  // what a position is indexed under
    GS::Guid guid;
    GS::Guid openingOwner;  // windows and doors
    std::vector<GS::Guid> segments;
  };
  struct Journal {
    size_t sizeBefore = 0;
    std::unordered_map<size_t, std::shared_ptr<Element>> before;
  };
  void Touch(size_t position);
  // Touch without the copy, for a position whose element is about to be replaced whole.
  void Keep(size_t position);
  void Index(size_t position);
  void Unindex(size_t position);
  void Reindex();
  void Flush() const;
  void RebuildIndexes();
  void Set(size_t position, std::shared_ptr<Element> e);
  // Measures the record of the element at the position for RecordBytesUsed.
  void MeasureRecord(size_t position);
  void Truncate(size_t size);
  void Changed(size_t position);

  ElementList::Store elements_;
  std::vector<UInt64> slotRevisions_;
  std::vector<UInt32> recordUsed_;  // by position: RecordBytesUsed
  std::vector<Keys> keys_;
  // Hashed with GuidHash: nothing walks these maps, so their order is no one's concern.
  std::unordered_map<GS::Guid, size_t, GuidHash> byGuid_;
  std::unordered_map<GS::Guid, std::pair<size_t, size_t>, GuidHash> segmentOwners_;  // -> (owner, segment index)
  std::unordered_map<GS::Guid, std::vector<size_t>, GuidHash> openings_;             // owner -> ascending positions
  mutable std::vector<size_t> handedOut_;  // positions changed in place since they were indexed
  std::vector<Journal> journals_;
  UInt64 identity_ = 0;
  UInt64 revision_ = 0;
  std::vector<size_t> changes_;  // positions changed, oldest first; the ones before changesBase_ are dropped
  UInt64 changesBase_ = 0;
};

}  // namespace SpHost
