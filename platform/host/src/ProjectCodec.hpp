// The project file's building blocks, shared by the reader of today's sectioned
// format (ProjectFile.cpp) and the reader of the older positional formats
// (ProjectFileOld.cpp). Internal to sp_host.
//
// Values are little-endian, every list is a u32 count and its items. Records are
// stored byte for byte (large ones as their used bytes, see TrimmedRecord), and
// only the records listed in Whole<> below: each entry
// names the record's size and clears its pointer fields, and every record passes
// through that one function on its way into a file and on its way out of one, so
// no address is written and none that a file holds reaches the model.
//
// The Reader treats its bytes as untrusted: every count is checked against the bytes
// that are really left (by division, so that nothing wraps), and a failure names the
// place (section, record with its number, field) and the byte.
#pragma once
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "FixedTexts.hpp"
#include "ProjectFile.hpp"
#include "RecordBytes.hpp"
#include "SpHost/Model.hpp"

namespace SpHost {

// --- records stored whole ---------------------------------------------------------
// Whole<T>::kSize ties the entry to the record's layout: a change of its size stops
// the build at the entry, so that its pointer fields are looked at again and the
// version of the sections holding the record moves on. (Naming a field in a
// record's reserved bytes keeps its size: a pointer field named there goes into the
// record's entry with it.) A record without an entry cannot be written or read
// whole, and each listed pointer field is checked to be a pointer. Fields are
// cleared only where the record's kind gives them their pointer meaning (a union's
// other views keep their bytes).
template <class T>
struct Whole {
  static constexpr bool kListed = false;
};

#define SP_WHOLE_ENTRY(T, size, plain)        \
  template <>                                 \
  struct Whole<T> {                           \
    static constexpr bool kListed = true;     \
    static constexpr bool kPlain = plain;     \
    static constexpr size_t kSize = size;     \
    static void ClearPointers(T& record);     \
    static bool PointersNull(const T& record); \
  };
// Records with pointer fields: their ClearPointers and PointersNull (whether
// ClearPointers would change nothing) follow the entry.
#define SP_WHOLE_RECORD(T, size) SP_WHOLE_ENTRY(T, size, false)
// Records without pointer fields.
#define SP_PLAIN_RECORD(T, size)  \
  SP_WHOLE_ENTRY(T, size, true)   \
  inline void Whole<T>::ClearPointers(T&) {} \
  inline bool Whole<T>::PointersNull(const T&) { return true; }

SP_PLAIN_RECORD(API_Guid, 16)
SP_PLAIN_RECORD(API_Coord, 16)
SP_PLAIN_RECORD(API_Coord3D, 24)
SP_PLAIN_RECORD(API_Box, 32)
SP_PLAIN_RECORD(HostPolyArc, 16)
SP_PLAIN_RECORD(HostSegmentRecord, 256)
SP_PLAIN_RECORD(HostSkin, 16)
SP_PLAIN_RECORD(HostImageItem, 32)
SP_PLAIN_RECORD(HostLibPartDetails, 128)
SP_PLAIN_RECORD(HostClassificationPair, 32)
SP_PLAIN_RECORD(API_Property, 640)
SP_PLAIN_RECORD(HostDatabaseInfo, 256)
SP_PLAIN_RECORD(SolidLink, 40)
SP_PLAIN_RECORD(ElemLink, 36)
SP_PLAIN_RECORD(HostPrefs, 256)
SP_PLAIN_RECORD(HostGridRecord, 64)
SP_PLAIN_RECORD(HostElementRecord, 4856)
SP_PLAIN_RECORD(HostDimPoint, 144)
SP_PLAIN_RECORD(HostTextParagraph, 64)
SP_PLAIN_RECORD(HostTextTab, 16)
SP_PLAIN_RECORD(HostTextRun, 32)
SP_PLAIN_RECORD(ProjectSetup::LayoutSheet, 1640)
SP_PLAIN_RECORD(ProjectSetup::NavigatorEntry, 424)
// Records with pointer fields, cleared in their ClearPointers.
SP_WHOLE_RECORD(HostAttributeRecord, 1384)  // a material's texture
inline void Whole<HostAttributeRecord>::ClearPointers(HostAttributeRecord& r) {
  static_assert(std::is_pointer_v<decltype(r.material.texture)>);
  if (r.header.typeID == HostAttrType::Material) r.material.texture = nullptr;
}
inline bool Whole<HostAttributeRecord>::PointersNull(const HostAttributeRecord& r) {
  return r.header.typeID != HostAttrType::Material || r.material.texture == nullptr;
}
SP_WHOLE_RECORD(HostLibPartRecord, 1344)  // the part's file location
inline void Whole<HostLibPartRecord>::ClearPointers(HostLibPartRecord& r) {
  static_assert(std::is_pointer_v<decltype(r.location)>);
  r.location = nullptr;
}
inline bool Whole<HostLibPartRecord>::PointersNull(const HostLibPartRecord& r) { return r.location == nullptr; }
SP_WHOLE_RECORD(HostAddParType, 1600)  // the auxiliary handle; an array's value handle
inline void Whole<HostAddParType>::ClearPointers(HostAddParType& r) {
  static_assert(std::is_pointer_v<decltype(r.auxHandle)> && std::is_pointer_v<decltype(r.value.array)>);
  r.auxHandle = nullptr;
  if (r.typeMod == HostParType::ArrayKind) r.value.array = nullptr;
}
inline bool Whole<HostAddParType>::PointersNull(const HostAddParType& r) {
  return r.auxHandle == nullptr && (r.typeMod != HostParType::ArrayKind || r.value.array == nullptr);
}
#undef SP_PLAIN_RECORD
#undef SP_WHOLE_RECORD
#undef SP_WHOLE_ENTRY

template <class T>
constexpr void CheckStoredWhole() {
  static_assert(std::is_arithmetic_v<T> || Whole<T>::kListed, "a record stored whole needs its Whole<> entry");
  if constexpr (!std::is_arithmetic_v<T>) {
    static_assert(sizeof(T) == Whole<T>::kSize, "the record's layout changed: check its pointer fields");
    static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>, "records only");
  }
}

template <class T>
void ClearPointers(T& v) {
  if constexpr (!std::is_arithmetic_v<T>) Whole<T>::ClearPointers(v);
}

// Numbers and records without pointer fields: lists of them are copied in one piece.
template <class T>
constexpr bool StoredAsIs() {
  if constexpr (std::is_arithmetic_v<T>)
    return true;
  else
    return Whole<T>::kPlain;
}

// Records of this size and more are written as their used bytes: a u32 length and
// the record up to its last byte that is not zero; the bytes after it read as
// zeros. Most of a large record is unused (a parameter's 1,600 bytes hold a name
// and a number), while small ones (coordinates, GUIDs, boxes) are used whole and
// a length would only add to them. Sections of format version 1 hold every record
// whole (Reader's `trimmed` off).
constexpr size_t kTrimmedRecord = 64;
template <class T>
constexpr bool TrimmedRecord() {
  if constexpr (std::is_arithmetic_v<T>)
    return false;
  else
    return sizeof(T) >= kTrimmedRecord;
}

// --- writing ----------------------------------------------------------------------
// Keeps what is put, or only counts it (Counting(): the length a part will have,
// without its bytes), or hands it on in pieces (Flowing(): a large part written
// through without being held whole).
class Writer {
 public:
  using Sink = std::function<void(const char* bytes, size_t n)>;
  Writer() = default;
  static Writer Counting() {
    Writer w;
    w.counting_ = true;
    return w;
  }
  // Hands what is put on to `sink` whenever it holds `piece` bytes, and at Flush().
  static Writer Flowing(Sink sink, size_t piece) {
    Writer w;
    w.sink_ = std::move(sink);
    w.piece_ = piece;
    w.out_.reserve(piece);
    return w;
  }

  // A number or a record listed in Whole<>.
  template <class T>
  void Put(const T& v) {
    CheckStoredWhole<T>();
    T copy = v;
    ClearPointers(copy);
    if constexpr (TrimmedRecord<T>()) {
      const size_t used = UsedBytes(&copy, sizeof copy);
      Count(used);
      Bytes(&copy, used);
    } else {
      Bytes(&copy, sizeof copy);
    }
  }
  // A large record whose used bytes lie in two parts far apart (a parameter's name
  // and its value, with a kilobyte of unused description between them): the bytes
  // before `at` and those from `at` on, each as its used bytes.
  template <class T>
  void PutSplit(const T& v, size_t at) {
    CheckStoredWhole<T>();
    // Copied only to clear pointers: a parameter record is 1,600 bytes, and the
    // save writes every element's list.
    std::optional<T> copy;
    const T* record = &v;
    if (!Whole<T>::PointersNull(v)) {
      copy.emplace(v);
      ClearPointers(*copy);
      record = &*copy;
    }
    const char* p = reinterpret_cast<const char*>(record);
    const size_t head = UsedBytes(p, at), tail = UsedBytes(p + at, sizeof(T) - at);
    Count(head);
    Bytes(p, head);
    Count(tail);
    Bytes(p + at, tail);
  }
  // The model's element record, stored as the host API's record is (it has no
  // pointer fields): its used bytes, without making the whole record first.
  void Put(const ElementRecord& r) {
    static_assert(!TrimmedRecord<HostElementRecord>() || Whole<HostElementRecord>::kPlain, "no pointers to clear");
    const size_t used = r.Used();
    Count(used);
    Bytes(r.Bytes(), used);
  }
  template <class T>
  void PutList(const std::vector<T>& v) {
    Count(v.size());
    if constexpr (StoredAsIs<T>() && !TrimmedRecord<T>()) {
      CheckStoredWhole<T>();
      if (!v.empty()) Bytes(v.data(), v.size() * sizeof(T));
    } else {
      for (const T& item : v) Put(item);
    }
  }
  void Count(size_t n) { Put(UInt32(n)); }
  void Str(const std::string& s) {
    Count(s.size());
    Bytes(s.data(), s.size());
  }
  void UStr(const std::u16string& s) {
    Count(s.size());
    Bytes(s.data(), s.size() * sizeof(char16_t));
  }
  void Bytes(const void* p, size_t n) {
    written_ += n;
    if (counting_) return;
    out_.append(static_cast<const char*>(p), n);
    if (sink_ && out_.size() >= piece_) Flush();
  }
  // A flowing writer hands on what it holds.
  void Flush() {
    if (sink_ && !out_.empty()) sink_(out_.data(), out_.size());
    out_.clear();
  }
  void Reserve(size_t n) { out_.reserve(n); }
  // Forgets what was put (its room kept): a writer used again for the next part.
  void Clear() {
    out_.clear();
    written_ = 0;
  }
  std::string& Data() { return out_; }
  // Every byte put (or counted) since the writer was made or cleared.
  size_t Written() const { return written_; }

 private:
  std::string out_;
  size_t written_ = 0;
  bool counting_ = false;
  Sink sink_;
  size_t piece_ = 0;
};

// --- reading ----------------------------------------------------------------------
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The bytes a Reader takes, in order: the piece at hand, which Refill replaces with
// the next. A file held whole is one piece; a packed file is unpacked a piece at a
// time as it is read (ProjectFile.cpp), so that its unpacked bytes are never whole.
// Positions count from the stream's first byte, across pieces.
class ByteStream {
 public:
  // A stream of `size` bytes in all, its first piece [bytes, bytes + n).
  ByteStream(const char* bytes, size_t n, size_t size) : size_(size) { SetPiece(bytes, n); }
  explicit ByteStream(const std::string& whole) : ByteStream(whole.data(), whole.size(), whole.size()) {}
  virtual ~ByteStream() = default;
  // Once every byte has been read: a stream that unpacks checks that its packed
  // bytes end there (FormatError otherwise) and lets go of what it read with, before
  // the model read is put together.
  virtual void AllRead() {}
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // A stream that cannot give the bytes it claimed: which bytes of the file are
  // damaged, and where they begin there.
  struct Broken {
    std::string what, problem;
    size_t byte;
  };

  // The bytes of the piece at hand not yet read.
  size_t Ready() const { return size_t(end_ - at_); }
  // The next n bytes, which the caller has checked lie within Size(); throws Broken.
  void Read(void* p, size_t n) {
    if (n <= Ready()) {
      if (n > 0) std::memcpy(p, at_, n);
      at_ += n;
      pos_ += n;
      return;
    }
    ReadAcross(static_cast<char*>(p), n);
  }
  size_t Pos() const { return pos_; }
  size_t Size() const { return size_; }
  // The most bytes of the stream held at once (the largest piece).
  size_t LargestPiece() const { return largest_; }

 protected:
  // Makes the next piece the one at hand (SetPiece); throws Broken when the stream
  // cannot give the bytes it claimed. A stream held whole has no next piece.
  virtual void Refill() { throw std::logic_error("ByteStream: read past its size"); }
  void SetPiece(const char* bytes, size_t n) {
    at_ = bytes;
    end_ = bytes + n;
    if (n > largest_) largest_ = n;
  }

 private:
  // Read of bytes that lie past the piece at hand.
  void ReadAcross(char* p, size_t n) {
    while (n > 0) {
      if (at_ == end_) Refill();
      const size_t take = std::min(n, size_t(end_ - at_));
      std::memcpy(p, at_, take);
      p += take;
      at_ += take;
      pos_ += take;
      n -= take;
    }
  }

  const char* at_ = nullptr;
  const char* end_ = nullptr;
  size_t pos_ = 0;
  size_t size_;
  size_t largest_ = 0;
};

// Reads a part of a stream: the `length` bytes from where the stream is.
class Reader {
 public:
  // `trimmed`: large records are stored as their used bytes.
  Reader(ByteStream& in, size_t length, bool trimmed = false) : in_(in), end_(in.Pos() + length), trimmed_(trimmed) {}

  template <class T>
  T Get(const char* what) {
    T v;
    GetInto(v, what);
    return v;
  }
  // Get, read into a record in place (a large one is not copied once more).
  template <class T>
  void GetInto(T& v, const char* what) {
    CheckStoredWhole<T>();
    if constexpr (TrimmedRecord<T>()) {
      if (trimmed_) {
        GetUsed(&v, sizeof v, what);
        ClearPointers(v);
        return;
      }
    }
    Bytes(&v, sizeof v, what);
    ClearPointers(v);
  }
  // A record written with Writer::PutSplit at `at`.
  template <class T>
  void GetSplitInto(T& v, size_t at, const char* what) {
    CheckStoredWhole<T>();
    char* p = reinterpret_cast<char*>(&v);
    GetUsed(p, at, what);
    GetUsed(p + at, sizeof v - at, what);
    ClearPointers(v);
  }
  // The model's element record, read as the host API's record is (its used bytes
  // alone where the file keeps them so).
  void GetInto(ElementRecord& r, const char* what) {
    HostElementRecord whole;
    if (trimmed_) {
      const UInt32 used = GetUsedLength(sizeof whole, what);
      Bytes(&whole, used, what);
      r.Assign(&whole, used);
      return;
    } else {
      Bytes(&whole, sizeof whole, what);
    }
    ClearPointers(whole);
    r = whole;
  }
  // The fewest bytes a record of the type takes here, for the checks of counts.
  template <class T>
  size_t Stored() const {
    return trimmed_ && TrimmedRecord<T>() ? sizeof(UInt32) : sizeof(T);
  }
  // The bytes before a record's own first byte where it is read next (its length).
  template <class T>
  size_t BeforeRecord() const {
    return trimmed_ && TrimmedRecord<T>() ? sizeof(UInt32) : 0;
  }
  template <class T>
  std::vector<T> GetList(const char* what) {
    std::vector<T> v(Count(what, Stored<T>()));
    if constexpr (StoredAsIs<T>() && !TrimmedRecord<T>()) {
      CheckStoredWhole<T>();
      if (!v.empty()) Bytes(v.data(), v.size() * sizeof(T), what);
    } else {
      for (T& item : v) item = Get<T>(what);
    }
    return v;
  }
  // A count of items of at least itemSize bytes each, all of which must fit in what is left.
  size_t Count(const char* what, size_t itemSize) {
    const UInt32 n = Get<UInt32>(what);
    if (itemSize > 0 && n > Left() / itemSize) Fail(what, "has a count larger than the bytes left");
    return n;
  }
  std::string Str(const char* what) {
    std::string s(Count(what, 1), '\0');
    if (!s.empty()) Bytes(&s[0], s.size(), what);
    return s;
  }
  std::u16string UStr(const char* what) {
    std::u16string s(Count(what, sizeof(char16_t)), u'\0');
    if (!s.empty()) Bytes(&s[0], s.size() * sizeof(char16_t), what);
    return s;
  }
  void Bytes(void* p, size_t n, const char* what) {
    if (n > Left()) Fail(what, "is cut short");
    if (n <= in_.Ready())
      in_.Read(p, n);
    else
      ReadAcross(p, n);
  }
  ByteStream& Stream() { return in_; }
  // The bytes left of the part, and where the next one is in the stream.
  size_t Left() const { return end_ - in_.Pos(); }
  size_t Pos() const { return in_.Pos(); }

  // The place named in errors: a stack of "section 'ELEM' (elements)", "element 3" ...
  class Place {
   public:
    Place(Reader& r, std::string name) : r_(r) { r_.place_.push_back(std::move(name)); }
    Place(Reader& r, const char* what, size_t index) : Place(r, std::string(what) + " " + std::to_string(index)) {}
    ~Place() { r_.place_.pop_back(); }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

   private:
    Reader& r_;
  };
  // "<place>: <what> <problem> at byte <n>", n the reading position; FailAt names the byte.
  [[noreturn]] void Fail(const std::string& what, const std::string& problem) const { FailAt(Pos(), what, problem); }
  [[noreturn]] void FailAt(size_t byte, const std::string& what, const std::string& problem) const;

 private:
  // A large record's used bytes: their u32 length, checked against the record's size.
  UInt32 GetUsedLength(size_t size, const char* what) {
    const UInt32 used = Get<UInt32>(what);
    if (used > size)
      Fail(what, "has a length of " + std::to_string(used) + " bytes, past its record's " + std::to_string(size));
    return used;
  }
  // A large record read as its used bytes, the bytes after them zeros.
  void GetUsed(void* record, size_t size, const char* what) {
    const UInt32 used = GetUsedLength(size, what);
    Bytes(record, used, what);
    std::memset(static_cast<char*>(record) + used, 0, size - used);
  }

  // Bytes past the stream's piece at hand; a broken stream fails naming the place.
  void ReadAcross(void* p, size_t n);

  ByteStream& in_;
  size_t end_;
  bool trimmed_;
  std::vector<std::string> place_;
};

// --- parts shared by every format version -------------------------------------------
// The older positional formats lay some parts out differently; Legacy says which
// version is read (0: today's sections).
struct Legacy {
  UInt32 version = 0;
  bool Before(UInt32 v) const { return version != 0 && version < v; }
};

// `split`: each record as two parts (Writer::PutSplit at kParamTail), as the
// elements section holds them from its version 5 on.
void PutParams(Writer& w, const ParamList& params, bool split);
// Reads and checks parameters (MemoChecks.hpp); `oldKinds` moves kinds of versions
// before 4 over. The list is held packed (ParamList::Packer).
ParamList GetParams(Reader& r, bool oldKinds, bool split = false);
void PutBlocks(Writer& w, const std::map<std::string, DataBlock>& blocks);
std::map<std::string, DataBlock> GetBlocks(Reader& r);
void PutMemo(Writer& w, const Memo& m);
// Reads and checks an element's memo (polygon and parameters, MemoChecks.hpp).
// `dimPoints`: the memo holds its dimension points (elements section 3 and later);
// `paragraphs`: then a text's paragraphs, tab stops and runs (section 4 and later).
Memo GetMemo(Reader& r, bool oldKinds, bool dimPoints, bool paragraphs, bool splitParams = false);

void PutStories(Writer& w, const Model& m);
void GetStories(Reader& r, Model& m);
void PutAttributeTable(Writer& w, const Model& m);
void GetAttributeTable(Reader& r, Model& m, const Legacy& legacy);
void PutLibrary(Writer& w, const Model& m);
void GetLibrary(Reader& r, Model& m, const Legacy& legacy);
// Every element in creation order; deleted ones only with `keepDeleted` (a file
// without them holds what a reader can reach: undo, which could bring them back, is
// not saved).
void PutElements(Writer& w, const Model& m, bool keepDeleted);
// Each element is read into its own storage, as the model keeps it, with what the
// rest of the load needs of it taken while it is read: a model of many elements is
// far larger than the processor's caches, and a second walk over them afterwards
// would fetch every element from memory again.
struct LoadedElements {
  std::vector<std::shared_ptr<Element>> elements;
  std::vector<UInt32> recordUsed;        // by position: ElementStore::MeasureRecord's figure
  std::vector<size_t> unnamedSegments;   // ascending positions of columns and beams whose segments have no GUIDs
  std::vector<size_t> inDatabases;       // ascending positions of live elements in a view database
};
LoadedElements GetElements(Reader& r, const Legacy& legacy, bool dimPoints, bool paragraphs,
                           bool splitParams = false);
void PutGroups(Writer& w, const Model& m);
void GetGroups(Reader& r, Model& m);
void PutAutoTexts(Writer& w, const Model& m);
void GetAutoTexts(Reader& r, Model& m);
void PutClassItems(Writer& w, const Model& m);
void GetClassItems(Reader& r, Model& m);
void PutPropertyDefs(Writer& w, const Model& m);
void GetPropertyDefs(Reader& r, Model& m);
void GetDatabaseList(Reader& r, Model& m);
// Units, grid, user origin and reference levels.
void PutPreferences(Writer& w, const Model& m);
void GetPreferences(Reader& r, Model& m);

// What holds across parts once all are read, with the elements put in: segments
// have GUIDs (files written before segments were elements have none), databases
// begin with the floor plan and elements name listed ones, links join live
// elements the file holds. Throws FormatError naming the part, after the place of
// the part's section ("section 'LINK' (links), "; empty for files without sections).
struct PartPlaces {
  std::string elements, databases, links;
};
void FinishModel(Model& m, LoadedElements elements, const PartPlaces& places);

// The model of a file of format version 1 to 4, read after its version mark (ProjectFileOld.cpp).
Model ReadOldProject(Reader& r, UInt32 version);

// What a read held of the file's bytes: its largest piece at once (a packed file is
// unpacked in pieces; a file that is not is one piece).
struct ReadStats {
  size_t largestPiece = 0;
};
// ReadProjectBytes (ProjectFile.hpp), and what it held of the bytes. A damaged packed
// file is refused as such, whatever its damage made of the bytes read before the
// damage was found.
bool ReadProjectBytes(const std::string& bytes, Model& model, std::vector<KeptSection>& kept, std::string& error,
                      ReadStats* stats);

}  // namespace SpHost
