// ElementStore: elements in creation order, their indexes and the change journal.
#include "SpHost/ElementStore.hpp"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "RecordBytes.hpp"

namespace SpHost {

namespace {
// The counter is atomic, so stores made on different threads get different numbers. The first is
// 1, so 0 is never given out.
UInt64 NewIdentity() {
  static std::atomic<UInt64> next{0};
  return ++next;
}

// Skylights are not indexed, although their records use the opening view too; OpeningsOf therefore
// never lists them.
bool IsIndexedOpening(Int32 t) { return t == HostElemType::Window || t == HostElemType::Door; }

const std::vector<HostSegmentRecord>* Segments(const Element& e) {
  if (e.Type() == HostElemType::Column) return &e.memo().columnSegments;
  if (e.Type() == HostElemType::Beam) return &e.memo().beamSegments;
  return nullptr;
}
}  // namespace

ElementStore::ElementStore() : identity_(NewIdentity()) {}

ElementStore::ElementStore(const ElementStore& o) { *this = o; }

ElementStore& ElementStore::operator=(const ElementStore& o) {
  if (this == &o) return *this;
  // Edits still waiting for their index update are settled first, so that the indexes copied below
  // match the elements.
  o.Flush();
  // Copies the pointers only: both stores share every element until Touch finds one shared and
  // replaces it in its own store.
  elements_ = o.elements_;
  slotRevisions_ = o.slotRevisions_;
  recordUsed_ = o.recordUsed_;
  keys_ = o.keys_;
  byGuid_ = o.byGuid_;
  segmentOwners_ = o.segmentOwners_;
  openings_ = o.openings_;
  handedOut_.clear();
  journals_.clear();
  // The revision is carried over, so two stores that later go separate ways can show equal
  // revisions; the identity tells them apart.
  identity_ = NewIdentity();
  revision_ = o.revision_;
  changes_ = o.changes_;
  changesBase_ = o.changesBase_;
  return *this;
}

// Deleted elements are found too, so callers must look at `deleted` where it matters.
const Element* ElementStore::Find(const API_Guid& guid) const {
  auto it = byGuid_.find(GS::Guid(guid));
  return it == byGuid_.end() ? nullptr : elements_[it->second].get();
}

std::shared_ptr<const Element> ElementStore::Shared(const API_Guid& guid) const {
  auto it = byGuid_.find(GS::Guid(guid));
  return it == byGuid_.end() ? nullptr : elements_[it->second];
}

size_t ElementStore::RecordBytesUsed(const Element& e) const {
  auto it = byGuid_.find(e.Guid());
  // A caller's own copy, or a version since replaced, has the same GUID but is not the measured
  // object, so the full record size is given.
  if (it == byGuid_.end() || elements_[it->second].get() != &e) return sizeof(HostElementRecord);
  return recordUsed_[it->second];
}

UInt32 ElementStore::MeasuredRecord(const Element& e) {
  // To the end of the word holding the last byte that is not zero: reads copy
  // whole words.
  static_assert(sizeof(HostElementRecord) % sizeof(UInt64) == 0, "the record is whole words");
  const size_t used = e.rec.Used();
  // With 8-byte words, 17 bytes in use are measured as 24.
  return UInt32((used + sizeof(UInt64) - 1) / sizeof(UInt64) * sizeof(UInt64));
}

void ElementStore::MeasureRecord(size_t p) { recordUsed_[p] = MeasuredRecord(*elements_[p]); }

bool ElementStore::PositionOf(const API_Guid& guid, size_t& position) const {
  auto it = byGuid_.find(GS::Guid(guid));
  if (it == byGuid_.end()) return false;
  position = it->second;
  return true;
}

std::vector<API_Guid> ElementStore::Guids(Int32 typeID) const {
  std::vector<API_Guid> out;
  for (const auto& e : elements_)
    if (!e->deleted && (typeID == 0 || e->Type() == typeID)) out.push_back(e->rec.header().guid);
  return out;
}

std::vector<API_Guid> ElementStore::OpeningsOf(const API_Guid& owner) const {
  // An edit may have moved an opening to another wall, so waiting index updates come first.
  Flush();
  std::vector<API_Guid> out;
  auto it = openings_.find(GS::Guid(owner));
  if (it == openings_.end()) return out;
  // Windows come before doors, each in creation order because the position lists are kept sorted.
  for (Int32 type : {HostElemType::Window, HostElemType::Door})
    for (size_t p : it->second) {
      const Element& e = *elements_[p];
      if (!e.deleted && e.Type() == type) out.push_back(e.rec.header().guid);
    }
  return out;
}

// `index` is written only when an owner is found. Deleted owners are answered as well.
const Element* ElementStore::SegmentOwner(const API_Guid& guid, size_t& index) const {
  if (IsNullGuid(guid)) return nullptr;
  Flush();
  auto it = segmentOwners_.find(GS::Guid(guid));
  if (it == segmentOwners_.end()) return nullptr;
  index = it->second.second;
  return elements_[it->second.first].get();
}

// --- changing -----------------------------------------------------------------------

void ElementStore::Touch(size_t p) {
  // Must precede the use count test. The pointer the journal keeps makes the element shared, so
  // the next line copies it and the edit leaves the journal's version alone. A second edit in the
  // same journal finds the copy unshared, unless someone else holds it, and writes in place.
  Keep(p);
  if (elements_[p].use_count() > 1) elements_[p] = std::make_shared<Element>(*elements_[p]);
}

void ElementStore::Keep(size_t p) {
  if (!journals_.empty()) {
    Journal& j = journals_.back();
    // Positions from sizeBefore on were appended during the command. They have no earlier state to
    // keep, and a rollback cuts them off.
    if (p < j.sizeBefore) j.before.try_emplace(p, elements_[p]);  // keeps the first
  }
  slotRevisions_[p] = ++revision_;
  Changed(p);
}

void ElementStore::Changed(size_t p) {
  // The log stays within a bound: who asks after that many changes looks at all.
  if (changes_.size() >= 4096 + 2 * elements_.size()) {
    // With 100 elements the log is halved at 4296 entries: 2148 go, and the base rises by 2148 so
    // that marks keep counting from the same start.
    const size_t drop = changes_.size() / 2;
    changes_.erase(changes_.begin(), changes_.begin() + std::ptrdiff_t(drop));
    changesBase_ += drop;
  }
  changes_.push_back(p);
}

// False means the mark is out of reach and the caller must look at everything. The positions can
// repeat, since Put logs one twice, and can lie past the present end after a truncation, which is
// not logged.
bool ElementStore::ChangesSince(UInt64 mark, std::vector<size_t>& positions) const {
  if (mark < changesBase_ || mark > ChangeMark()) return false;
  positions.assign(changes_.begin() + std::ptrdiff_t(mark - changesBase_), changes_.end());
  return true;
}

Element* ElementStore::Edit(const API_Guid& guid) {
  auto it = byGuid_.find(GS::Guid(guid));
  if (it == byGuid_.end()) return nullptr;
  const size_t p = it->second;
  Touch(p);
  // Notes the position for the next Reindex. Only an immediate repeat is left out here; Reindex
  // removes the others. A GUID, owner or segment changed through the pointer after that Reindex is
  // not indexed until Edit is called again.
  if (handedOut_.empty() || handedOut_.back() != p) handedOut_.push_back(p);
  // Whatever the caller writes, for as long as it holds the element.
  recordUsed_[p] = sizeof(HostElementRecord);
  return elements_[p].get();
}

void ElementStore::Append(Element e) {
  // Thrown before anything is changed, so the store is as it was.
  if (byGuid_.count(e.Guid()) != 0) throw std::logic_error("ElementStore::Append: the GUID is taken");
  // Fitted while still the store's alone, before it can be shared.
  e.Fit();
  elements_.push_back(std::make_shared<Element>(std::move(e)));
  slotRevisions_.push_back(++revision_);
  // The parallel lists grow together with elements_: the slot's measure and keys must exist before
  // MeasureRecord and Index write to them.
  recordUsed_.emplace_back();
  MeasureRecord(elements_.size() - 1);
  keys_.emplace_back();
  Index(elements_.size() - 1);
  Changed(elements_.size() - 1);
}

void ElementStore::Put(Element e) {
  auto it = byGuid_.find(e.Guid());
  if (it == byGuid_.end()) throw std::logic_error("ElementStore::Put: unknown element");
  const size_t p = it->second;
  Keep(p);  // replaced whole: a shared element is left as it is, not copied first
  e.Fit();
  Set(p, std::make_shared<Element>(std::move(e)));
}

void ElementStore::Restore(std::vector<Element> elements) {
  ElementList::Store stored;
  stored.reserve(elements.size());
  for (Element& e : elements) {
    e.Fit();
    stored.push_back(std::make_shared<Element>(std::move(e)));
  }
  Restore(std::move(stored));
}

void ElementStore::Restore(std::vector<std::shared_ptr<Element>> elements) {
  std::vector<UInt32> recordUsed(elements.size());
  for (size_t p = 0; p < elements.size(); ++p) recordUsed[p] = MeasuredRecord(*elements[p]);
  Restore(std::move(elements), std::move(recordUsed));
}

// The measures are taken as given, one for each element in the same order; only their number is
// checked.
void ElementStore::Restore(std::vector<std::shared_ptr<Element>> elements, std::vector<UInt32> recordUsed) {
  if (recordUsed.size() != elements.size()) throw std::logic_error("ElementStore::Restore: a measure per element");
  elements_ = std::move(elements);
  // All slots share one new revision, higher than any given before.
  slotRevisions_.assign(elements_.size(), ++revision_);
  recordUsed_ = std::move(recordUsed);
  handedOut_.clear();
  journals_.clear();
  identity_ = NewIdentity();
  // Raising the base by the dropped entries makes marks from before the present end too old for
  // ChangesSince.
  changesBase_ += changes_.size();
  changes_.clear();
  RebuildIndexes();
}

// Makes no journal entry: Put calls Keep beforehand, while rollback and Apply must not record
// their own restoring.
void ElementStore::Set(size_t p, std::shared_ptr<Element> e) {
  // Goes by the stored keys, so it removes the right entries even if the old element was edited
  // since. Index reads the element and must follow the replacement.
  Unindex(p);
  elements_[p] = std::move(e);
  slotRevisions_[p] = ++revision_;
  MeasureRecord(p);
  Index(p);
  Changed(p);
}

void ElementStore::Truncate(size_t size) {
  // The index entries go first, because Unindex needs keys_[p], which the resize below drops.
  for (size_t p = size; p < elements_.size(); ++p) Unindex(p);
  elements_.resize(size);
  slotRevisions_.resize(size);
  recordUsed_.resize(size);
  keys_.resize(size);
  ++revision_;
}

// --- indexes ----------------------------------------------------------------------------

void ElementStore::Index(size_t p) {
  // Expects blank keys for the slot, from Unindex or a new entry, since the segment GUIDs are
  // appended to them.
  const Element& e = *elements_[p];
  Keys& k = keys_[p];
  k.guid = e.Guid();
  byGuid_[k.guid] = p;
  if (IsIndexedOpening(e.Type()) && !IsNullGuid(e.rec.opening().owner)) {
    k.openingOwner = GS::Guid(e.rec.opening().owner);
    std::vector<size_t>& list = openings_[k.openingOwner];
    // Keeps the list in creation order whatever order slots are indexed in: 5 put into {2, 7}
    // gives {2, 5, 7}.
    list.insert(std::lower_bound(list.begin(), list.end(), p), p);
  }
  if (const auto* segs = Segments(e))
    for (size_t i = 0; i < segs->size(); ++i) {
      const API_Guid& g = (*segs)[i].seg.guid;
      if (IsNullGuid(g)) continue;
      k.segments.push_back(GS::Guid(g));
      // Segment GUIDs are unique (GiveSegmentGuids); of a file's duplicates the
      // first owner in creation order answers.
      auto found = segmentOwners_.find(k.segments.back());
      // For a GUID repeated within one element the first segment stays, as its position is not
      // greater than p.
      if (found == segmentOwners_.end() || found->second.first > p) segmentOwners_[k.segments.back()] = {p, i};
    }
}

void ElementStore::Unindex(size_t p) {
  Keys& k = keys_[p];
  // Blank keys mean nothing is indexed for this slot, as with one just added by Apply.
  if (k.guid.IsNull()) return;
  auto g = byGuid_.find(k.guid);
  // An entry is removed only while it still points here; another slot may have taken over the
  // GUID.
  if (g != byGuid_.end() && g->second == p) byGuid_.erase(g);
  if (!k.openingOwner.IsNull()) {
    auto o = openings_.find(k.openingOwner);
    if (o != openings_.end()) {
      auto at = std::lower_bound(o->second.begin(), o->second.end(), p);
      if (at != o->second.end() && *at == p) o->second.erase(at);
      if (o->second.empty()) openings_.erase(o);
    }
  }
  for (const GS::Guid& s : k.segments) {
    auto it = segmentOwners_.find(s);
    if (it != segmentOwners_.end() && it->second.first == p) segmentOwners_.erase(it);
  }
  k = Keys();
}

void ElementStore::Reindex() {
  std::vector<size_t> positions;
  // Empties the waiting list at once, so that Flush finds nothing left to do.
  positions.swap(handedOut_);
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  for (size_t p : positions)
    if (p < elements_.size()) {
      // Unindex knows what was indexed before the edit and Index reads what the element says now,
      // so a changed owner leaves no old entry behind.
      Unindex(p);
      Index(p);
    }
}

void ElementStore::Flush() const {
  // Lookups that are const to the caller can rewrite the indexes here, so they are not pure reads
  // when edits are waiting.
  if (!handedOut_.empty()) const_cast<ElementStore*>(this)->Reindex();
}

void ElementStore::RebuildIndexes() {
  byGuid_.clear();
  byGuid_.reserve(elements_.size());
  segmentOwners_.clear();
  openings_.clear();
  // Index appends to the keys, so they must start blank along with the cleared maps.
  keys_.assign(elements_.size(), Keys());
  for (size_t p = 0; p < elements_.size(); ++p) Index(p);
}

// --- the change journal -----------------------------------------------------------------

void ElementStore::BeginJournal() {
  // Journals can nest. Each notes the size at its start, which separates changed slots from
  // appended ones.
  Flush();
  journals_.push_back(Journal{elements_.size(), {}});
}

ElementDelta ElementStore::CommitJournal() {
  if (journals_.empty()) throw std::logic_error("ElementStore::CommitJournal: no journal");
  // Callers are done with their edits by now, so the indexes are brought up to date before the
  // journal closes.
  Flush();
  Journal j = std::move(journals_.back());
  journals_.pop_back();
  ElementDelta before;
  if (!journals_.empty()) {
    // Joins the journal around it: what that one had not touched yet was, before
    // the inner command, as it was before the outer one.
    Journal& outer = journals_.back();
    // If the outer journal began with 10 elements and the inner with 12, an old version of slot 3
    // is passed out unless the outer already has one, while slot 11 is dropped. The inner commit
    // returns an empty delta.
    for (auto& [p, e] : j.before)
      if (p < outer.sizeBefore) outer.before.try_emplace(p, std::move(e));
    return before;
  }
  // The delta describes the state before the command: its size and the old elements in position
  // order. Handing it to Apply undoes the command.
  before.size = j.sizeBefore;
  before.slots.assign(j.before.begin(), j.before.end());
  std::sort(before.slots.begin(), before.slots.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return before;
}

void ElementStore::RollbackJournal() {
  if (journals_.empty()) throw std::logic_error("ElementStore::RollbackJournal: no journal");
  Flush();
  Journal j = std::move(journals_.back());
  journals_.pop_back();
  // Set gives each restored slot a new revision and logs it, so readers that follow changes see
  // the rollback as one more change.
  for (auto& [p, e] : j.before) Set(p, std::move(e));
  // Elements appended since the journal began are cut off last.
  if (elements_.size() > j.sizeBefore) Truncate(j.sizeBefore);
}

// Swaps in the delta's state and returns the one that reverses it, so undo and redo are the same
// call.
ElementDelta ElementStore::Apply(const ElementDelta& delta) {
  if (!journals_.empty()) throw std::logic_error("ElementStore::Apply: inside a command");
  Flush();
  const size_t size = elements_.size();
  ElementDelta back;
  back.size = size;
  // With 12 elements and a delta of size 10 holding slot 3, the way back has size 12 and slots 3,
  // 10 and 11.
  for (const auto& [p, e] : delta.slots)
    if (p < size) back.slots.emplace_back(p, elements_[p]);
  for (size_t p = delta.size; p < size; ++p) back.slots.emplace_back(p, elements_[p]);
  if (delta.size < size) Truncate(delta.size);
  if (delta.size > size) {
    // The added slots hold null pointers until the loop below sets them, so the delta must carry
    // an element for each position from the old size on.
    elements_.resize(delta.size);
    slotRevisions_.resize(delta.size);
    recordUsed_.resize(delta.size, UInt32(sizeof(HostElementRecord)));
    keys_.resize(delta.size);
  }
  // The elements are shared with the delta, not copied; a later Edit copies one while the delta
  // still holds it.
  for (const auto& [p, e] : delta.slots)
    if (p < delta.size) Set(p, e);
  return back;
}

}  // namespace SpHost
