// An element of the model as plain values: its host record, its memo data (as
// values, never handles), its add-on data blocks, classifications and property
// values, and the view database it belongs to.
#pragma once
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "GSRoot/Guid.hpp"
#include "HostAPI/Records.hpp"
#include "SpHost/ElementRecord.hpp"

namespace SpHost {

// What parameter leases lend for an array parameter: a copy of its record carrying
// a data handle of its own. Made at the parameter's first lease and kept with it,
// so later leases of the unchanged parameter (every open of an element reads its
// list through one) share it instead of copying 1,600 bytes and the data again. A
// copied, moved or assigned parameter starts without one, and ParamList drops it
// when it hands the parameter out for writing in place.
class LeasedArray {
 public:
  LeasedArray() = default;
  LeasedArray(const LeasedArray&) {}
  LeasedArray(LeasedArray&&) noexcept {}
  LeasedArray& operator=(const LeasedArray&) {
    record.reset();
    return *this;
  }
  LeasedArray& operator=(LeasedArray&&) noexcept {
    record.reset();
    return *this;
  }
  ~LeasedArray() = default;

  std::shared_ptr<const HostAddParType> record;  // its handle is freed with it
};

// One library-part parameter: the host record with every handle null, plus the
// array data by value (numbers row by row; texts in the same order), and for an
// array the record its leases share.
struct Param {
  HostAddParType rec{};
  std::vector<double> numbers;
  std::vector<std::u16string> texts;
  mutable LeasedArray leased;

  std::string Name() const;
  bool IsArray() const { return rec.typeMod == HostParType::ArrayKind; }
  bool IsText() const { return rec.typeID == HostParType::CString; }
};

Param NumberParam(const std::string& name, Int32 type, double value);
Param TextParam(const std::string& name, const std::u16string& text);
// dim2 = 0 means one column.
Param NumberArrayParam(const std::string& name, Int32 type, Int32 dim1, Int32 dim2, std::vector<double> values);
Param TextArrayParam(const std::string& name, Int32 dim1, Int32 dim2, std::vector<std::u16string> values);

// A memo's parameters, shared between copies until one of them is written: an
// element copied for an undo step, a transform's before and after, Model::Add and
// Replace, a library part's defaults taken over by a new object all hold one list
// of records (a plank's is a hundred records of 1,600 bytes) instead of a copy each.
// Records are shared one by one as well: a list written in one record (an add-on
// giving a memo back with its ID changed, a user's edit of one parameter) gets a
// record of its own for that one and keeps sharing the others with the lists it was
// copied from, so an element's versions in the undo history cost what changed.
// Reading goes through the const members; EditAt(), Edit() and the other non-const
// members give the list (and the records they reach) storage of their own first.
//
// A list built by a Packer (a loaded project's lists) is held packed: each record as
// its words that are not zero, with its array data, all in one block, about a tenth
// of the records' size. Its records are made when the list is first read through
// them (operator[], iteration, a write), once for all the copies sharing it; size(),
// Stamp(), ForEach() and copies leave it packed, so a project loaded and saved again
// never makes them.
class ParamList {
  // Non-const: a record of a list's own storage is written in place (Edit(), EditAt()).
  using Record = std::shared_ptr<Param>;
  using Records = std::vector<Record>;

 public:
  using value_type = Param;
  // Random access over the records, read as `const Param&`.
  template <class P, class It>
  class Iter {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Param;
    using difference_type = std::ptrdiff_t;
    using pointer = P*;
    using reference = P&;
    Iter() = default;
    explicit Iter(It it) : it_(it) {}
    reference operator*() const { return **it_; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iter& operator++() { return ++it_, *this; }
    Iter operator++(int) { return Iter(it_++); }
    Iter& operator--() { return --it_, *this; }
    Iter operator--(int) { return Iter(it_--); }
    Iter& operator+=(difference_type n) { return it_ += n, *this; }
    Iter& operator-=(difference_type n) { return it_ -= n, *this; }
    friend Iter operator+(Iter a, difference_type n) { return a += n; }
    friend Iter operator+(difference_type n, Iter a) { return a += n; }
    friend Iter operator-(Iter a, difference_type n) { return a -= n; }
    friend difference_type operator-(const Iter& a, const Iter& b) { return a.it_ - b.it_; }
    friend bool operator==(const Iter& a, const Iter& b) { return a.it_ == b.it_; }
    friend bool operator!=(const Iter& a, const Iter& b) { return a.it_ != b.it_; }
    friend bool operator<(const Iter& a, const Iter& b) { return a.it_ < b.it_; }
    friend bool operator>(const Iter& a, const Iter& b) { return a.it_ > b.it_; }
    friend bool operator<=(const Iter& a, const Iter& b) { return a.it_ <= b.it_; }
    friend bool operator>=(const Iter& a, const Iter& b) { return a.it_ >= b.it_; }

   private:
    It it_{};
  };
  using const_iterator = Iter<const Param, Records::const_iterator>;
  using iterator = Iter<Param, Records::iterator>;

  // Every record of a list to write, each of its own (Edit()).
  class Writable {
   public:
    explicit Writable(Records& records) : r_(records) {}
    iterator begin() { return iterator(r_.begin()); }
    iterator end() { return iterator(r_.end()); }
    size_t size() const { return r_.size(); }
    Param& operator[](size_t i) { return *r_[i]; }
    Param& at(size_t i) { return *r_.at(i); }
    Param& front() { return (*this)[0]; }
    Param& back() { return (*this)[r_.size() - 1]; }
    void push_back(Param p) { r_.push_back(std::make_shared<Param>(std::move(p))); }

   private:
    Records& r_;
  };

  // Builds a list held packed, record by record.
  class Packer {
   public:
    void Add(const Param& p);
    ParamList Finish();

   private:
    std::string bytes_;
    size_t count_ = 0;
  };

  ParamList() = default;
  ParamList(std::vector<Param> params);  // NOLINT: a list of parameters is one
  ParamList(std::initializer_list<Param> params) : ParamList(std::vector<Param>(params)) {}
  ParamList& operator=(std::vector<Param> params) { return *this = ParamList(std::move(params)); }
  ParamList& operator=(std::initializer_list<Param> params) { return *this = ParamList(params); }

  // A plain copy of the records.
  std::vector<Param> Copy() const;
  // Calls `f` with each record in order; a list held packed stays so (the record
  // `f` is given then lives for the call only).
  void ForEach(const std::function<void(const Param&)>& f) const;
  // The first record named exactly `name` (case as written), copied into `out`; false
  // (and `out` untouched) when the list has none. A list held packed stays so: the
  // records before it are stepped over unread and only that one is unpacked.
  bool Find(const char* name, Param& out) const;
  // True while the list is held packed (nothing has read its records yet).
  bool Packed() const { return packed_ != nullptr; }
  operator std::vector<Param>() const { return Copy(); }  // NOLINT: read as the list it is
  // The list to write, no longer shared with any copy, every record its own.
  Writable Edit();
  // The one record to write: the list and that record get storage of their own,
  // the other records stay shared.
  Param& EditAt(size_t i);
  // The record at i becomes `p`, the others staying shared.
  void Set(size_t i, Param p);
  // Appends the record other holds at j (shared with it, not copied).
  void push_back_shared(const ParamList& other, size_t j);
  // True when both hold one storage (neither was written since one was copied).
  bool SharesWith(const ParamList& other) const { return StorageKey() == other.StorageKey(); }
  // True when the record at i is the one other holds at j (not a copy of it).
  bool SharesRecord(size_t i, const ParamList& other, size_t j) const {
    return i < size() && j < other.size() && (*Read())[i] == (*other.Read())[j];
  }
  // A number unique in the process to this content: a copy keeps it, every write
  // (any non-const member) gives the list a new one, an empty list has 0. Two lists
  // of one stamp hold the same records; lists of different stamps may still be equal.
  UInt64 Stamp() const { return p_ || packed_ ? stamp_ : 0; }

  size_t size() const { return packed_ ? packed_->count : p_ ? p_->size() : 0; }
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return const_iterator(Read() ? p_->cbegin() : Records::const_iterator()); }
  const_iterator end() const { return const_iterator(Read() ? p_->cend() : Records::const_iterator()); }
  const Param& operator[](size_t i) const { return *(*Read())[i]; }
  const Param& at(size_t i) const;
  const Param& front() const { return (*this)[0]; }
  const Param& back() const { return (*this)[size() - 1]; }

  void push_back(Param p);
  void reserve(size_t n);
  void clear() {
    p_.reset();
    packed_.reset();
  }

 private:
  // The packed records, shared by the copies of a list until one of them reads its
  // records: that one makes them here for all, and the block is freed.
  struct PackedRecords {
    std::string bytes;
    size_t count = 0;
    std::shared_ptr<Records> records;
  };
  // The records, made first when the list is held packed; null for an empty list.
  const Records* Read() const {
    if (packed_) Unpack();
    return p_.get();
  }
  void Unpack() const;
  const void* StorageKey() const {
    if (!packed_) return p_.get();
    return packed_->records ? static_cast<const void*>(packed_->records.get()) : packed_.get();
  }
  Records& List();
  static void Own(Record& r);
  mutable std::shared_ptr<Records> p_;
  mutable std::shared_ptr<PackedRecords> packed_;
  UInt64 stamp_ = 0;
};

// A memo polygon in the host's form: coords[0] unused, every contour closed by a
// repeat of its first point, pends[c] = index of contour c's closing repeat.
struct Polygon {
  std::vector<API_Coord> coords;
  std::vector<Int32> pends;
  std::vector<HostPolyArc> parcs;
  std::vector<UInt32> vertexIDs;

  bool Empty() const { return coords.size() <= 1; }
  int ContourCount() const { return pends.empty() ? 0 : int(pends.size()) - 1; }
  // The first contour is the outline, the others holes; contours without closing repeat.
  static Polygon FromContours(const std::vector<std::vector<API_Coord>>& contours);
};

// Bytes that copies share until one of them is given new ones: a drawing's data
// (a layout's placed drawing holds megabytes) is carried by every copy of its
// element (an undo step, Model::Add, a mark as deleted) without being copied. The
// bytes themselves are never written in place; Edit() gives this holder a copy of
// its own first when another shares them.
class SharedBytes {
 public:
  SharedBytes() = default;
  SharedBytes(std::vector<char> bytes) { *this = std::move(bytes); }  // NOLINT: bytes are what it holds
  SharedBytes& operator=(std::vector<char> bytes) {
    if (bytes.empty())
      p_.reset();
    else
      p_ = std::make_shared<const std::vector<char>>(std::move(bytes));
    return *this;
  }

  const std::vector<char>& Bytes() const { return p_ ? *p_ : Empty(); }
  operator const std::vector<char>&() const { return Bytes(); }  // NOLINT: read as the bytes it holds
  size_t size() const { return p_ ? p_->size() : 0; }
  bool empty() const { return size() == 0; }
  const char* data() const { return Bytes().data(); }
  std::vector<char>::const_iterator begin() const { return Bytes().begin(); }
  std::vector<char>::const_iterator end() const { return Bytes().end(); }
  // The bytes to write, this holder's own from now on.
  std::vector<char>& Edit() {
    auto own = std::make_shared<std::vector<char>>(Bytes());
    std::vector<char>& bytes = *own;
    p_ = std::move(own);
    return bytes;
  }
  // True when both hold one block (neither was given new bytes since one was copied).
  bool SharesWith(const SharedBytes& other) const { return p_ != nullptr && p_ == other.p_; }

  friend bool operator==(const SharedBytes& a, const SharedBytes& b) { return a.p_ == b.p_ || a.Bytes() == b.Bytes(); }
  friend bool operator!=(const SharedBytes& a, const SharedBytes& b) { return !(a == b); }
  friend bool operator==(const SharedBytes& a, const std::vector<char>& b) { return a.Bytes() == b; }
  friend bool operator==(const std::vector<char>& a, const SharedBytes& b) { return a == b.Bytes(); }

 private:
  static const std::vector<char>& Empty() {
    static const std::vector<char> none;
    return none;
  }
  std::shared_ptr<const std::vector<char>> p_;
};

// A value held apart from its owner and made when first written: an owner of many
// (the model's elements) pays a pointer for each it does not hold. Copies copy the
// value; a holder without one reads as a value made new.
template <class T>
class Apart {
 public:
  Apart() = default;
  Apart(const Apart& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  Apart(Apart&&) noexcept = default;
  Apart& operator=(const Apart& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  Apart& operator=(Apart&&) noexcept = default;
  Apart& operator=(T v) {
    p_ = std::make_unique<T>(std::move(v));
    return *this;
  }
  ~Apart() = default;

  const T& Get() const { return p_ ? *p_ : None(); }
  T& Edit() {
    if (!p_) p_ = std::make_unique<T>();
    return *p_;
  }
  bool Held() const { return p_ != nullptr; }
  void Drop() { p_.reset(); }

 private:
  static const T& None() {
    static const T none{};
    return none;
  }
  std::unique_ptr<T> p_;
};

// What only drafting elements keep in their memo: a text's or label's content and
// paragraphs, a drawing's data, a section's lines, a dimension's points.
struct MemoDrafting {
  std::string textContent;  // texts and labels, UTF-8
  SharedBytes drawingData;  // shared by the element's copies
  std::vector<API_Coord> sectionDepth;
  std::vector<API_Coord> sectionLine;
  std::vector<HostDimPoint> dimPoints;  // linear dimensions
  // Texts: the paragraphs of a multi-style text with their tab stops and runs.
  std::vector<HostTextParagraph> paragraphs;
  std::vector<HostTextTab> tabs;
  std::vector<HostTextRun> runs;

  bool Empty() const {
    return textContent.empty() && drawingData.empty() && sectionDepth.empty() && sectionLine.empty() &&
           dimPoints.empty() && paragraphs.empty() && tabs.empty() && runs.empty();
  }
};

struct Memo {
  Polygon poly;
  ParamList params;
  std::vector<HostSegmentRecord> beamSegments;
  std::vector<HostSegmentRecord> columnSegments;
  bool hasIdText = false;
  std::u16string idText;

  // The drafting elements' part, held only by a memo that has one.
  const MemoDrafting& drafting() const { return drafting_.Get(); }
  MemoDrafting& drafting() { return drafting_.Edit(); }

  // True when it holds nothing: it reads as a memo made new.
  bool Empty() const {
    return poly.coords.empty() && poly.pends.empty() && poly.parcs.empty() && poly.vertexIDs.empty() &&
           params.empty() && params.Stamp() == 0 && beamSegments.empty() && columnSegments.empty() && !hasIdText &&
           idText.empty() && drafting_.Get().Empty();
  }
  bool HoldsDrafting() const { return drafting_.Held(); }
  // Gives back a drafting part that is empty.
  void Fit() {
    if (drafting_.Held() && drafting_.Get().Empty()) drafting_.Drop();
  }

 private:
  Apart<MemoDrafting> drafting_;
};

// An add-on's data block on an element or in the project.
struct DataBlock {
  Int32 version = 0;
  UInt16 platformSign = 0x5757;
  UInt32 flags = 0;
  std::vector<char> bytes;
};

struct Element {
  ElementRecord rec;  // the record's first bytes, as many as its kind reads
  // The view database (section, detail, layout ...) holding the element; null for
  // the floor plan, whose elements the 3D window shows as well.
  API_Guid database{};
  bool deleted = false;

  const HostElementHeader& Head() const { return rec.header(); }
  GS::Guid Guid() const { return GS::Guid(rec.header().guid); }
  Int32 Type() const { return rec.header().typeID; }

  // The memo: held only by an element with memo data; one without reads an empty one.
  const Memo& memo() const { return memo_.Get(); }
  Memo& memo() { return memo_.Edit(); }
  void SetMemo(Memo m) {
    if (m.Empty()) {
      memo_.Drop();
    } else {
      m.Fit();
      memo_ = std::move(m);
    }
  }
  // Add-on data blocks, by add-on name.
  const std::map<std::string, DataBlock>& userData() const { return links_.Get().userData; }
  std::map<std::string, DataBlock>& userData() { return links_.Edit().userData; }
  // Classification items, at most one per classification system, in the order given.
  const std::vector<HostClassificationPair>& classes() const { return links_.Get().classes; }
  std::vector<HostClassificationPair>& classes() { return links_.Edit().classes; }
  // Property values the element holds itself (valueUsed = 1), by definition GUID;
  // a definition without an entry here answers its default.
  const std::map<GS::Guid, API_Property>& props() const { return links_.Get().props; }
  std::map<GS::Guid, API_Property>& props() { return links_.Edit().props; }

  bool HoldsMemo() const { return memo_.Held(); }
  bool HoldsLinks() const { return links_.Held(); }

  // Gives back what the element holds apart and does not need (an element being
  // stored, once made): a memo, data blocks, classifications and property values
  // that are all empty, the record's bytes past its kind's.
  void Fit() {
    if (memo_.Held() && memo_.Get().Empty()) memo_.Drop();
    if (memo_.Held()) memo_.Edit().Fit();
    if (links_.Held() && links_.Get().Empty()) links_.Drop();
    rec.Fit();
  }

 private:
  // What few elements hold: add-on data, classifications, their own property values.
  struct Links {
    std::map<std::string, DataBlock> userData;
    std::vector<HostClassificationPair> classes;
    std::map<GS::Guid, API_Property> props;
    bool Empty() const { return userData.empty() && classes.empty() && props.empty(); }
  };
  Apart<Memo> memo_;
  Apart<Links> links_;
};

}  // namespace SpHost
