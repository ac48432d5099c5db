// kl::CParamHandler: opening, the name index, closing and discarding.
#include "KlHost/ParamHandler.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/UniString.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemKinds.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/ParamArray.hpp"
#include "ParamRecords.hpp"
#include "SpText/Tokens.hpp"

namespace kl {
namespace {

constexpr std::size_t kNameSize = sizeof(HostAddParType::name);

// Bytes as names compare them: 'A'-'Z' folded to lower case, every other byte as it is.
struct FoldTable {
  unsigned char to[256];
  constexpr FoldTable() : to() {
    for (int c = 0; c < 256; ++c) to[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
};
constexpr FoldTable kFold;

inline unsigned char Fold(char c) { return kFold.to[static_cast<unsigned char>(c)]; }

// Unsigned bytes after folding 'A'-'Z' only, within the name field.
int CompareNames(const char* a, const char* b) {
  for (std::size_t i = 0; i < kNameSize; ++i) {
    const unsigned char x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

// FNV-1a over the bytes CompareNames compares (folded, up to the first zero
// within the name field): names it finds equal hash alike.
std::size_t NameHash(const char* name) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < kNameSize && name[i] != 0; ++i) h = (h ^ Fold(name[i])) * 16777619u;
  return h;
}

// A wanted name as FindParam looks it up: its length (under the name field's size)
// and the hash NameHash gives it, taken in one pass over its bytes.
struct WantedName {
  const char* bytes;
  std::size_t length = 0;
  std::uint32_t hash = 2166136261u;
  // False for a name that does not end within the name field (no record has it).
  explicit WantedName(const char* name) : bytes(name) {}
  bool Take() {
    for (length = 0; length < kNameSize; ++length) {
      const char c = bytes[length];
      if (c == 0) return true;
      hash = (hash ^ Fold(c)) * 16777619u;
    }
    return false;
  }
  // CompareNames(record, name) == 0: the record's name folds to the same bytes and
  // ends where this one does. The name as written (terminator included) is tried
  // first, in one comparison: callers spell a parameter's name as the list does.
  bool Matches(const char* record) const {
    if (Fold(record[0]) != Fold(bytes[0])) return false;
    if (std::memcmp(record, bytes, length + 1) == 0) return true;
    for (std::size_t i = 0; i < length; ++i)
      if (Fold(record[i]) != Fold(bytes[i])) return false;
    return record[length] == 0;
  }
};

// Gives a lease back. The host cannot fail this (it frees what only it holds); an
// answer other than NoError would be a lease it never gave, with nothing to undo.
void GiveBack(HostParamLease& lease) { HostParamLeaseRelease(&lease); }

}  // namespace

HostAddParType* CParamHandler::Record(Int32 i) const {
  if (i < 0 || i >= count_) return nullptr;
  // A leased record is only read: every write goes through OwnList, which copies first.
  if (leased_ != nullptr) return const_cast<HostAddParType*>(leased_[i]);
  if (memo_.params == nullptr) return nullptr;
  return reinterpret_cast<HostAddParType*>(*memo_.params) + i;
}

Int32 CParamHandler::IndexOf(const HostAddParType* record) const {
  if (record == nullptr || count_ <= 0) return -1;
  if (leased_ == nullptr) {
    if (memo_.params == nullptr) return -1;
    const auto* first = reinterpret_cast<const HostAddParType*>(*memo_.params);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(record), base = reinterpret_cast<std::uintptr_t>(first);
    if (at < base || (at - base) % sizeof(HostAddParType) != 0) return -1;
    const std::uintptr_t i = (at - base) / sizeof(HostAddParType);
    return i < std::uintptr_t(count_) ? Int32(i) : -1;
  }
  for (Int32 i = 0; i < count_; ++i)
    if (leased_[i] == record) return i;
  return -1;
}

void CParamHandler::SetError(GSErrCode code, const char* context) {
  error_ = code;
  if (context != nullptr) {
    std::strncpy(errContext_, context, sizeof errContext_ - 1);
    errContext_[sizeof errContext_ - 1] = '\0';
  }
}

namespace {

// The last index built on this thread and the name fields it was built from: the
// lists of one library part hold the same names in the same order, and the index
// depends on nothing else, so the next such list takes the slots as they are.
struct CIndexMemo {
  std::vector<char> names;  // the name fields, kNameSize bytes each
  std::size_t slots = 0;    // the index's size
  // The filled slots, each with the number of the record it holds, in slot order.
  std::vector<std::pair<std::size_t, Int32>> filled;
  UInt64 layout = 0;  // the layout number of these names (see NextLayout)
};
thread_local CIndexMemo t_lastIndex;

// Layout numbers: one per sequence of name fields an index was built from, never
// reused (0: none known). Lists with the same number hold the same names at the
// same positions, so a name's first record sits at the same position in each.
std::atomic<UInt64> g_nextLayout{1};
UInt64 NextLayout() { return g_nextLayout.fetch_add(1, std::memory_order_relaxed); }

// FindParam's recent answers, by the address of the name asked: the layout of the
// list it was found in and the record's position there. An entry holds, whatever
// name its address holds now, a position whose record is the first of its folded
// name in every list of that layout; so a record there spelled exactly as the
// wanted name is that name's answer, and any other is a miss that falls back to the
// index. Callers ask the same names many times, spelled by the same literals, in
// lists of few layouts. The entries are shared by all threads: the address only
// picks the entry, and the layout and position are stored as one word, so entries
// written at once by two threads never make a wrong answer, only a miss.
struct CNameHit {
  std::atomic<const char*> name{nullptr};
  std::atomic<std::uint64_t> where{0};  // the layout << kPositionBits | the position
};
constexpr unsigned kPositionBits = 24;  // lists of more records are not remembered
constexpr std::size_t kNameHits = 256;  // a power of two
CNameHit g_nameHits[kNameHits];

inline CNameHit& NameHitFor(const char* name) {
  const auto at = reinterpret_cast<std::uintptr_t>(name);
  return g_nameHits[(at ^ (at >> 9)) & (kNameHits - 1)];
}

// Whether the record's name is spelled exactly as name, whose length is given
// (under the name field's size): the same bytes and the record's name ends there.
inline bool SameSpelling(const char* record, const char* name, std::size_t length) {
  return std::memcmp(record, name, length + 1) == 0;
}

// Whether two name fields hold the same bytes, all kNameSize of them (what the
// memo keeps), compared a word at a time: every open of a list compares them all.
inline bool SameNameField(const char* a, const char* b) {
  static_assert(kNameSize % sizeof(std::uint64_t) == 0, "the name field is whole words");
  std::uint64_t diff = 0;
  for (std::size_t i = 0; i < kNameSize; i += sizeof(std::uint64_t)) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    diff |= x ^ y;
  }
  return diff == 0;
}

}  // namespace

void CParamHandler::BuildIndex() {
  index_.clear();
  layout_ = 0;
  if (count_ <= 0) return;
  // Open addressing, at most half full.
  std::size_t slots = 16;
  while (slots < 2 * std::size_t(count_)) slots *= 2;
  try {
    index_.assign(slots, nullptr);
  } catch (const std::bad_alloc&) {
    return;  // lookups fall back to a linear scan
  }
  // Record i without Record()'s checks: i is within count_ and the list is there.
  HostAddParType* const first = leased_ == nullptr ? reinterpret_cast<HostAddParType*>(*memo_.params) : nullptr;
  auto rec = [this, first](Int32 i) {
    return first != nullptr ? first + i : const_cast<HostAddParType*>(leased_[i]);
  };
  CIndexMemo& memo = t_lastIndex;
  bool same = memo.slots == slots && memo.names.size() == std::size_t(count_) * kNameSize;
  for (Int32 i = 0; i < count_ && same; ++i)
    same = SameNameField(rec(i)->name, memo.names.data() + std::size_t(i) * kNameSize);
  if (same) {
    for (const auto& [slot, record] : memo.filled) index_[slot] = rec(record);
    layout_ = memo.layout;
    return;
  }
  std::vector<Int32> records;  // per slot the record's number, -1 where empty
  try {
    records.assign(slots, -1);
  } catch (const std::bad_alloc&) {
    records.clear();  // built, but not remembered
  }
  const std::size_t mask = slots - 1;
  for (Int32 i = 0; i < count_; ++i) {
    HostAddParType* r = rec(i);
    // Of records with equal folded names the first in the list keeps the slot, so
    // FindParam and FindAddPar (a linear first match) answer the same record.
    for (std::size_t s = NameHash(r->name) & mask;; s = (s + 1) & mask) {
      if (index_[s] == nullptr) {
        index_[s] = r;
        if (!records.empty()) records[s] = i;
        break;
      }
      if (CompareNames(index_[s]->name, r->name) == 0) break;
    }
  }
  if (records.empty()) return;
  try {
    std::vector<std::pair<std::size_t, Int32>> filled;
    filled.reserve(std::size_t(count_));
    for (std::size_t s = 0; s < slots; ++s)
      if (records[s] >= 0) filled.emplace_back(s, records[s]);
    memo.names.resize(std::size_t(count_) * kNameSize);
    for (Int32 i = 0; i < count_; ++i)
      std::memcpy(memo.names.data() + std::size_t(i) * kNameSize, rec(i)->name, kNameSize);
    memo.filled = std::move(filled);
    memo.slots = slots;
    memo.layout = layout_ = NextLayout();
  } catch (const std::bad_alloc&) {
    memo = CIndexMemo{};  // nothing remembered: the next list builds its own
  }
}

HostAddParType* CParamHandler::FindParam(const char* name) {
  CNameHit* hit = nullptr;
  if (layout_ != 0 && name != nullptr) {
    hit = &NameHitFor(name);
    if (hit->name.load(std::memory_order_relaxed) == name) {
      const std::uint64_t where = hit->where.load(std::memory_order_relaxed);
      const Int32 position = Int32(where & ((std::uint64_t(1) << kPositionBits) - 1));
      if (where >> kPositionBits == layout_ && position < count_) {
        // Record(position), taken here on the path every repeated lookup takes.
        HostAddParType* r = leased_ != nullptr         ? const_cast<HostAddParType*>(leased_[position])
                            : memo_.params != nullptr ? reinterpret_cast<HostAddParType*>(*memo_.params) + position
                                                      : nullptr;
        const std::size_t length = std::strlen(name);
        if (r != nullptr && length < kNameSize && SameSpelling(r->name, name, length)) return r;
      }
    }
  }
  const char* wanted = name != nullptr ? name : "";
  HostAddParType* found = nullptr;
  WantedName want(wanted);
  // Only a name that ends within the name field can be a record's.
  if (want.Take()) {
    if (!index_.empty()) {
      const std::size_t mask = index_.size() - 1;
      for (std::size_t s = want.hash & mask; index_[s] != nullptr; s = (s + 1) & mask)
        if (want.Matches(index_[s]->name)) {
          found = index_[s];
          break;
        }
    } else if (count_ > 0) {
      char key[kNameSize + 1] = {};
      std::strncpy(key, wanted, kNameSize);
      for (Int32 i = 0; i < count_ && found == nullptr; ++i)
        if (StrCmpNoCase(std::string(Record(i)->name, strnlen(Record(i)->name, kNameSize)).c_str(), key) == 0)
          found = Record(i);
    }
  }
  if (found == nullptr) {
    SetError(APIERR_NOMORE, wanted);
  } else if (hit != nullptr) {
    // A record found through the index sits at its position in every list of this layout.
    const Int32 position = IndexOf(found);
    if (position >= 0 && position < (Int32(1) << kPositionBits) && layout_ < (UInt64(1) << (64 - kPositionBits))) {
      hit->where.store(layout_ << kPositionBits | std::uint64_t(position), std::memory_order_relaxed);
      hit->name.store(name, std::memory_order_relaxed);
    }
  }
  return found;
}

CParamHandler::~CParamHandler() {
  CloseOrDiscard();
  ReleaseBorrowers();
  LeaveLender();
}

void CParamHandler::LeaveLender() {
  if (lender_ == nullptr) return;
  auto& list = lender_->borrowers_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  lender_ = nullptr;
}

void CParamHandler::ReleaseBorrowers() {
  // A borrower's OwnList copies the list while it is still here, then forgets it.
  while (!borrowers_.empty()) {
    CParamHandler* reader = borrowers_.back();
    borrowers_.pop_back();
    reader->lender_ = nullptr;
    if (!reader->OwnList()) reader->Reset();
  }
}

bool CParamHandler::LendTo(CParamHandler& reader) {
  if (&reader == this || view_ || !reader.view_ || !HasList()) return false;
  reader.LeaveLender();
  // A leased list is lent as the lease's records (the reader holds no lease of its own).
  reader.leased_ = leased_;
  reader.memo_.params = leased_ != nullptr ? nullptr : memo_.params;
  reader.count_ = count_;
  reader.index_ = index_;  // the same records: the same slots
  reader.layout_ = layout_;
  reader.lender_ = this;
  borrowers_.push_back(&reader);
  return true;
}

void CParamHandler::ReleaseMemo() {
  while (!arrayRefs_.empty()) arrayRefs_.back()->Unbind();
  ReleaseBorrowers();
  LeaveLender();
  if (owned_) {
    // The parameter list and the ID text may be the handler's own copies: they are
    // released here; the rest goes back to the host (or is freed when it refuses).
    DisposeParamList(memo_.params);
    delete memo_.elemInfoString;
    memo_.elemInfoString = nullptr;
    DisposeElemMemo(memo_);
  }
  std::memset(&memo_, 0, sizeof memo_);
  ReleaseLease();
}

void CParamHandler::ReleaseLease() {
  leased_ = nullptr;
  if (!holdsLease_) return;
  holdsLease_ = false;
  GiveBack(lease_);
  lease_ = HostParamLease{};
}

void CParamHandler::Reset() {
  ReleaseMemo();
  index_.clear();
  layout_ = 0;
  count_ = 0;
  owned_ = view_ = edit_ = editOnDemand_ = false;
  libInd_ = elemType_ = 0;
  guid_ = API_Guid{};
  stamp_ = 0;
  openKind_ = Closed;
  placementKnown_ = false;
  sizeFlag_ = -1;
  sizeA_ = sizeB_ = 0.0;
  changed_ = false;
  idTextChanged_ = false;
  openedOnLease_ = listWritten_ = false;
}

void CParamHandler::SetIdText(const char* text) {
  // A view's ID text is the caller's: it takes its copy first. The list itself is
  // not written (a leased one stays leased).
  if (view_ && !OwnList()) return;
  stamp_ = 0;
  SetMemoIdText(memo_, text);
  idTextChanged_ = true;
  changed_ = true;
}

void CParamHandler::Discard() {
  Reset();
  error_ = 0;
  errContext_[0] = '\0';
}

void CParamHandler::CloseOrDiscard() {
  if (discardOnDestruction_)
    Discard();
  else
    Close(nullptr, nullptr, true);
}

// The list in memo_ opened for reading and editing on demand.
void CParamHandler::StartOnMemo(Int32 libInd) {
  count_ = Int32(BMGetHandleSize(memo_.params) / GSSize(sizeof(HostAddParType)));
  BuildIndex();
  edit_ = editOnDemand_ = true;
  openKind_ = OnMemo;
  changed_ = false;
  libInd_ = libInd;
}

bool CParamHandler::OpenMemo(const HostElementMemo& memo, bool owned, Int32 libInd) {
  Close(nullptr, nullptr, true);
  libInd_ = libInd;
  memo_ = memo;
  owned_ = owned;
  if (memo_.params == nullptr) return false;
  StartOnMemo(libInd);
  return true;
}

void CParamHandler::StartOnRecords(Int32 count, Int32 libInd) {
  count_ = count;
  BuildIndex();
  edit_ = editOnDemand_ = true;
  openKind_ = OnMemo;
  changed_ = false;
  libInd_ = libInd;
}

// The element's list read in place through a lease. False when the host lends
// none (no lease calls, or a refusal: the caller then reads the memo as before and
// answers as that read does, error_ NoError) or the element has no parameters
// (error_ APIERR_BADPARS).
bool CParamHandler::OpenElemLease(const HostElementRecord& element) {
  HostParamLease lease{};
  GSErrCode err = HostElementLeaseParams(&element.header.guid, &lease);
  const bool deleted = err == APIERR_DELETED;  // a deleted element's list is still read
  if (deleted) err = NoError;
  if (err != NoError) {
    if (lease.token != nullptr) GiveBack(lease);
    error_ = NoError;
    return false;
  }
  if (lease.count <= 0 || lease.records == nullptr) {
    // An element without parameters: no list to open (as when its memo has none).
    GiveBack(lease);
    error_ = APIERR_BADPARS;
    return false;
  }
  lease_ = lease;
  holdsLease_ = true;
  leased_ = lease_.records;
  owned_ = true;  // the ID text the handler sets is its own
  openedOnLease_ = true;
  StartOnRecords(lease_.count, 0);
  // As the stamp call answers: none for a deleted element.
  stamp_ = deleted ? 0 : lease_.stamp;
  return true;
}

bool CParamHandler::OpenElemMemo(const HostElementRecord& element, bool edit, bool editOnDemand) {
  if (discardOnDestruction_)
    Discard();
  else
    Close(nullptr, nullptr, true);
  editOnDemand_ = editOnDemand;
  changed_ = false;
  const bool leased = OpenElemLease(element);
  if (!leased && error_ == APIERR_BADPARS) {
    Discard();
    SetError(APIERR_BADPARS, "OpenElem");
    return false;
  }
  if (!leased) {
    HostElementMemo memo{};
    error_ = HostElementGetMemo(&element.header.guid, &memo, HostMemoMask::AddPars);
    if (error_ != NoError) {
      DisposeElemMemo(memo);
      SetError(error_, "OpenElem");
      return false;
    }
    if (!OpenMemo(memo, true, 0)) {
      Discard();
      SetError(APIERR_BADPARS, "OpenElem");
      return false;
    }
  }
  if (const SElemKind* kind = ElemKindOf(element.header.typeID)) {
    if ((kind->partUses & kPartParams) != 0) libInd_ = kind->libInd(element);
    if ((kind->partUses & kPartPlaced) != 0) {
      placementKnown_ = true;
      sizeA_ = element.object.xRatio;
      sizeB_ = element.object.yRatio;
      sizeFlag_ = element.object.fixedSize;
    }
  }
  edit_ = edit;
  elemType_ = element.header.typeID;
  guid_ = element.header.guid;
  openKind_ = OnElement;
  changed_ = false;
  if (!leased && HostElementGetParamsStamp(&guid_, &stamp_) != NoError) stamp_ = 0;
  return true;
}

bool CParamHandler::OpenElem(const HostElementRecord& element, bool edit, bool editOnDemand) {
  return OpenElemMemo(element, edit, editOnDemand);
}

bool CParamHandler::OpenElem(Int32 type, const API_Guid& guid, bool edit, bool editOnDemand) {
  HostElementRecord rec{};
  rec.header.typeID = type;
  rec.header.guid = guid;
  GSErrCode err = ACAPI_Element_Get(&rec, 0);
  if (err == APIERR_DELETED) err = NoError;  // a deleted element's parameters are still read
  if (err != NoError) {
    if (discardOnDestruction_)
      Discard();
    else
      Close(nullptr, nullptr, true);
    SetError(err, "OpenElem");
    return false;
  }
  return OpenElemMemo(rec, edit, editOnDemand);
}

bool CParamHandler::OpenMemoCopy(const HostElementMemo& source, Int32 libInd, const char* const* patterns) {
  if (source.params == nullptr) {
    Close(nullptr, nullptr, true);
    SetError(APIERR_BADPARS, nullptr);
    return false;
  }
  GSHandle copy = records::Copy(
      records::CountOf(source.params), records::InHandle{source.params}, patterns, count_,
      [this](Int32 i) { return static_cast<const HostAddParType*>(Record(i)); });
  GS::UniString* idText = source.elemInfoString != nullptr ? new GS::UniString(*source.elemInfoString) : nullptr;
  Close(nullptr, nullptr, true);
  if (copy == nullptr) {
    delete idText;
    SetError(APIERR_MEMFULL, nullptr);
    return false;
  }
  memo_.params = copy;
  memo_.elemInfoString = idText;
  owned_ = true;
  StartOnMemo(libInd);
  return true;
}

bool CParamHandler::OpenCopyOf(const CParamHandler& source, Int32 libInd) {
  if (!source.HasList()) {
    Close(nullptr, nullptr, true);
    SetError(APIERR_BADPARS, nullptr);
    return false;
  }
  // Copied before Close: source may be this handler.
  GSHandle copy = source.CopyList();
  const GS::UniString* sourceText = source.memo_.elemInfoString;
  GS::UniString* idText = sourceText != nullptr ? new GS::UniString(*sourceText) : nullptr;
  Close(nullptr, nullptr, true);
  if (copy == nullptr) {
    delete idText;
    SetError(APIERR_MEMFULL, nullptr);
    return false;
  }
  memo_.params = copy;
  memo_.elemInfoString = idText;
  owned_ = true;
  StartOnMemo(libInd);
  return true;
}

bool CParamHandler::OpenMemoView(const HostElementMemo& source, Int32 libInd) {
  Close(nullptr, nullptr, true);
  if (source.params == nullptr) {
    SetError(APIERR_BADPARS, nullptr);
    return false;
  }
  memo_.params = source.params;
  memo_.elemInfoString = source.elemInfoString;
  owned_ = false;
  view_ = true;
  StartOnMemo(libInd);
  return true;
}

bool CParamHandler::OwnList() {
  stamp_ = 0;  // about to be written
  listWritten_ = true;
  ReleaseBorrowers();
  if (!view_ && leased_ == nullptr) return true;
  const bool leased = holdsLease_;
  if (TakeOwnCopy()) return true;
  // An element's list was read at its open before: a copy that fails now fails the
  // write as that open would have, and the command with it.
  if (leased) ThrowAcadExceptionGuid(APIERR_MEMFULL, guid_, "The parameters cannot be copied for writing");
  return false;
}

GSHandle CParamHandler::CopyList() const {
  if (!HasList()) return nullptr;
  return records::Copy(
      count_, [this](Int32 i) { return static_cast<const HostAddParType*>(Record(i)); }, nullptr, 0,
      [](Int32) { return static_cast<const HostAddParType*>(nullptr); });
}

bool CParamHandler::TakeOwnCopy() {
  GSHandle copy = CopyList();
  if (copy == nullptr) {
    SetError(APIERR_MEMFULL, "OwnList");
    return false;
  }
  GS::UniString* idText = memo_.elemInfoString;
  if (view_) {
    // A view's ID text is its source's: the copy gets its own.
    idText = nullptr;
    try {
      if (memo_.elemInfoString != nullptr) idText = new GS::UniString(*memo_.elemInfoString);
    } catch (const std::bad_alloc&) {
      DisposeParamList(copy);
      SetError(APIERR_MEMFULL, "OwnList");
      return false;
    }
  }
  LeaveLender();
  memo_.params = copy;
  memo_.elemInfoString = idText;
  owned_ = true;
  view_ = false;
  ReleaseLease();  // records are read from the copy from here on
  BuildIndex();
  for (CParamArrayRef* ref : arrayRefs_) ref->param_ = Record(ref->index_);
  // Borrowers of the lease read the copy from now on, as they read a lender's handle.
  for (CParamHandler* reader : borrowers_) {
    reader->leased_ = nullptr;
    reader->memo_.params = memo_.params;
    reader->index_ = index_;
    reader->layout_ = layout_;
  }
  return true;
}

const HostElementMemo& CParamHandler::MemoWithList() {
  if (leased_ != nullptr) TakeOwnCopy();
  return memo_;
}

bool CParamHandler::BorrowFrom(CParamHandler& lender, Int32 libInd) {
  Close(nullptr, nullptr, true);
  view_ = true;
  StartOnRecords(0, libInd);
  if (!lender.LendTo(*this)) {
    Reset();
    SetError(APIERR_BADPARS, "BorrowFrom");
    return false;
  }
  return true;
}

bool CParamHandler::AssignFrom(const CParamHandler& other) {
  if (&other == this) return true;
  GSHandle copy = other.CopyList();
  GS::UniString* idText =
      other.memo_.elemInfoString != nullptr ? new GS::UniString(*other.memo_.elemInfoString) : nullptr;
  const Int32 libInd = other.libInd_;
  Close(nullptr, nullptr, true);
  if (copy == nullptr) {
    delete idText;
    SetError(other.HasList() ? APIERR_MEMFULL : APIERR_BADPARS, nullptr);
    return false;
  }
  memo_.params = copy;
  memo_.elemInfoString = idText;
  owned_ = true;
  StartOnMemo(libInd);
  placementKnown_ = other.placementKnown_;
  sizeFlag_ = other.sizeFlag_;
  sizeA_ = other.sizeA_;
  sizeB_ = other.sizeB_;
  return true;
}

bool CParamHandler::ShareFrom(CParamHandler& other) {
  if (&other == this) return true;
  if (other.holdsLease_ && other.stamp_ != 0 && !other.listWritten_ && other.openKind_ == OnElement) {
    std::unique_ptr<GS::UniString> idText;
    if (other.memo_.elemInfoString != nullptr) idText = std::make_unique<GS::UniString>(*other.memo_.elemInfoString);
    HostParamLease lease{};
    const GSErrCode err = HostElementLeaseParams(&other.guid_, &lease);
    // The same stamp is the same list: the one `other` reads.
    if (err == NoError && lease.records != nullptr && lease.count == other.count_ && lease.stamp == other.stamp_) {
      const Int32 libInd = other.libInd_;
      Close(nullptr, nullptr, true);
      lease_ = lease;
      holdsLease_ = true;
      leased_ = lease_.records;
      owned_ = true;  // the ID text is this handler's own
      memo_.elemInfoString = idText.release();
      StartOnRecords(lease_.count, libInd);
      placementKnown_ = other.placementKnown_;
      sizeFlag_ = other.sizeFlag_;
      sizeA_ = other.sizeA_;
      sizeB_ = other.sizeB_;
      return true;
    }
    if (lease.token != nullptr) GiveBack(lease);
  }
  // A view's ID text is its source's: a list with one is copied, text and all.
  if (other.memo_.elemInfoString == nullptr && !other.view_ && other.HasList()) {
    const bool placementKnown = other.placementKnown_;
    const Int32 sizeFlag = other.sizeFlag_;
    const double a = other.sizeA_, b = other.sizeB_;
    if (BorrowFrom(other, other.libInd_)) {
      placementKnown_ = placementKnown;
      sizeFlag_ = sizeFlag;
      sizeA_ = a;
      sizeB_ = b;
      return true;
    }
  }
  return AssignFrom(other);
}

bool CParamHandler::OpenLibPart(Int32 libInd) {
  Close(nullptr, nullptr, true);
  double a = 0.0, b = 0.0;
  Int32 count = 0;
  GSHandle params = nullptr;
  error_ = HostLibPartGetParams(libInd, &a, &b, &count, &params);
  if (error_ != NoError) {
    DisposeParamList(params);
    return false;
  }
  HostElementMemo memo{};
  memo.params = params;
  if (!OpenMemo(memo, true, libInd)) {
    SetError(APIERR_BADPARS, "OpenLibPart");
    return false;
  }
  openKind_ = OnLibPart;
  placementKnown_ = true;
  sizeA_ = a;
  sizeB_ = b;
  sizeFlag_ = 1;
  HostLibPartDetails details{};
  error_ = HostLibPartGetDetails(libInd, &details);
  if (error_ != NoError) return false;
  HostLibPartRecord part{};
  part.index = libInd;
  error_ = HostLibPartGet(&part);
  if (error_ != NoError) return false;
  if (part.typeID == HostLibType::Object) sizeFlag_ = details.fixSize;
  return true;
}

bool CParamHandler::OpenLibPartX(Int32 libInd) {
  if (!OpenLibPart(libInd)) ThrowAcadException(error_, "Libpart not found");
  return true;
}

bool CParamHandler::Close(HostElementRecord* element, const HostElementMask* mask, bool release) {
  // A leased list never written is the element's own: it is not handed back (the
  // host would keep it as it is). A list copied from the element is, as before.
  const bool withList = memo_.params != nullptr && (listWritten_ || !openedOnLease_);
  const UInt64 memoParts =
      (withList ? HostMemoMask::AddPars : 0) | (idTextChanged_ ? HostMemoMask::ElemInfoString : 0);
  changed_ = false;
  idTextChanged_ = false;
  error_ = 0;
  errContext_[0] = '\0';
  bool ok = true;
  if (openKind_ == OnElement || element != nullptr) {
    if (edit_) {
      HostElementRecord rec{};
      if (element == nullptr) {
        rec.header.typeID = elemType_;
        rec.header.guid = guid_;
        error_ = ACAPI_Element_Get(&rec, 0);
      }
      const HostElementRecord& target = element != nullptr ? *element : rec;
      if (error_ == NoError) {
        // A grouped element is changed alone with suspend-groups on; the write
        // counts only when the mode is also back as it was.
        CAcadSuspendGroups suspend;
        if (!IsNullGuid(target.header.groupGuid)) error_ = suspend.Suspend();
        if (error_ == NoError) {
          HostElementMask none{};
          if (element == nullptr)
            error_ = HostElementChangeList(&guid_, 1, &rec, &memo_, memoParts, &none);
          else
            error_ = HostElementChange(element, mask != nullptr ? mask : &none, &memo_, memoParts, true);
        }
        const GSErrCode restored = suspend.Restore();
        if (error_ == NoError) error_ = restored;
      }
      ok = error_ == NoError;
    }
    // Without edit nothing is written and that is the answer: values set through
    // SetNum/SetStr/SetStrW stay in memory only. A caller that must know asks
    // Changed() before closing.
  }
  if (!ok) SetError(error_, "Close()");
  if (release) {
    GSErrCode keep = error_;
    char context[sizeof errContext_];
    std::memcpy(context, errContext_, sizeof context);
    Reset();
    error_ = keep;
    std::memcpy(errContext_, context, sizeof context);
  }
  return ok;
}

}  // namespace kl
