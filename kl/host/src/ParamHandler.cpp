// kl::CParamHandler: opening, the name index, closing and discarding.
#include "KlHost/ParamHandler.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/UniString.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Guards.hpp"
#include "SpText/Tokens.hpp"

namespace kl {
namespace {

constexpr std::size_t kNameSize = sizeof(HostAddParType::name);

// Unsigned bytes after folding 'A'-'Z' only, within the name field.
int CompareNames(const char* a, const char* b) {
  for (std::size_t i = 0; i < kNameSize; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

// FNV-1a over the bytes CompareNames compares (folded, up to the first zero
// within the name field): names it finds equal hash alike.
std::size_t NameHash(const char* name) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < kNameSize && name[i] != 0; ++i) {
    unsigned char x = static_cast<unsigned char>(name[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    h = (h ^ x) * 16777619u;
  }
  return h;
}

}  // namespace

HostAddParType* CParamHandler::Record(Int32 i) const {
  if (i < 0 || i >= count_ || memo_.params == nullptr) return nullptr;
  return reinterpret_cast<HostAddParType*>(*memo_.params) + i;
}

void CParamHandler::SetError(GSErrCode code, const char* context) {
  error_ = code;
  if (context != nullptr) {
    std::strncpy(errContext_, context, sizeof errContext_ - 1);
    errContext_[sizeof errContext_ - 1] = '\0';
  }
}

void CParamHandler::BuildIndex() {
  index_.clear();
  if (count_ <= 0) return;
  // Open addressing, at most half full.
  std::size_t slots = 16;
  while (slots < 2 * std::size_t(count_)) slots *= 2;
  try {
    index_.assign(slots, nullptr);
  } catch (const std::bad_alloc&) {
    return;  // lookups fall back to a linear scan
  }
  const std::size_t mask = slots - 1;
  for (Int32 i = 0; i < count_; ++i) {
    HostAddParType* rec = Record(i);
    // Of records with equal folded names the first in the list keeps the slot, so
    // FindParam and FindAddPar (a linear first match) answer the same record.
    for (std::size_t s = NameHash(rec->name) & mask;; s = (s + 1) & mask) {
      if (index_[s] == nullptr) {
        index_[s] = rec;
        break;
      }
      if (CompareNames(index_[s]->name, rec->name) == 0) break;
    }
  }
}

HostAddParType* CParamHandler::FindParam(const char* name) {
  const char* wanted = name != nullptr ? name : "";
  HostAddParType* found = nullptr;
  if (strnlen(wanted, kNameSize) < kNameSize) {
    // `wanted` ends within the name field: CompareNames reads no further than its end.
    if (!index_.empty()) {
      const std::size_t mask = index_.size() - 1;
      for (std::size_t s = NameHash(wanted) & mask; index_[s] != nullptr; s = (s + 1) & mask)
        if (CompareNames(index_[s]->name, wanted) == 0) {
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
  if (found == nullptr) SetError(APIERR_NOMORE, wanted);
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
  if (&reader == this || view_ || !reader.view_ || memo_.params == nullptr) return false;
  reader.LeaveLender();
  reader.memo_.params = memo_.params;
  reader.count_ = count_;
  reader.index_ = index_;  // the same records: the same slots
  reader.lender_ = this;
  borrowers_.push_back(&reader);
  return true;
}

void CParamHandler::ReleaseMemo() {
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
}

void CParamHandler::Reset() {
  ReleaseMemo();
  index_.clear();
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
}

void CParamHandler::SetIdText(const char* text) {
  if (!OwnList()) return;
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

bool CParamHandler::OpenElemMemo(const HostElementRecord& element, bool edit, bool editOnDemand) {
  if (discardOnDestruction_)
    Discard();
  else
    Close(nullptr, nullptr, true);
  editOnDemand_ = editOnDemand;
  changed_ = false;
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
  switch (element.header.typeID) {
    case HostElemType::Object:
    case HostElemType::Lamp:
      libInd_ = element.object.libInd;
      placementKnown_ = true;
      sizeA_ = element.object.xRatio;
      sizeB_ = element.object.yRatio;
      sizeFlag_ = element.object.fixedSize;
      break;
    case HostElemType::Window:
    case HostElemType::Door:
      libInd_ = element.opening.libInd;
      break;
    case HostElemType::Zone:
      libInd_ = element.zone.libInd;
      break;
    default:
      break;
  }
  edit_ = edit;
  elemType_ = element.header.typeID;
  guid_ = element.header.guid;
  openKind_ = OnElement;
  changed_ = false;
  if (HostElementGetParamsStamp(&guid_, &stamp_) != NoError) stamp_ = 0;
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
  GSHandle copy = CopyParamList(source.params, patterns, memo_.params);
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
  ReleaseBorrowers();
  if (!view_) return true;
  GSHandle copy = CopyParamList(memo_.params, nullptr, nullptr);
  if (copy == nullptr) {
    SetError(APIERR_MEMFULL, "OwnList");
    return false;
  }
  GS::UniString* idText = nullptr;
  try {
    if (memo_.elemInfoString != nullptr) idText = new GS::UniString(*memo_.elemInfoString);
  } catch (const std::bad_alloc&) {
    DisposeParamList(copy);
    SetError(APIERR_MEMFULL, "OwnList");
    return false;
  }
  LeaveLender();
  memo_.params = copy;
  memo_.elemInfoString = idText;
  owned_ = true;
  view_ = false;
  BuildIndex();
  return true;
}

bool CParamHandler::AssignFrom(const CParamHandler& other) {
  if (!OpenMemoCopy(other.memo_, other.libInd_, nullptr)) return false;
  placementKnown_ = other.placementKnown_;
  sizeFlag_ = other.sizeFlag_;
  sizeA_ = other.sizeA_;
  sizeB_ = other.sizeB_;
  return true;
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
  const UInt64 memoParts = HostMemoMask::AddPars | (idTextChanged_ ? HostMemoMask::ElemInfoString : 0);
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
