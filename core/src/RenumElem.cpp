// The part of renumbering every item shares: writing a new ID into the memo of an
// element that keeps its ID there (Core/RenumElem.hpp).
#include "Core/RenumElem.hpp"

#include <string>

#include "ACAPI/HostCalls.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamHandler.hpp"

namespace {

// The element's ID as its memo holds it; false when the host cannot read it.
bool ReadMemoId(const API_Guid& guid, HostElementMemo& memo) {
  return HostElementGetMemo(&guid, &memo, HostMemoMask::ElemInfoString) == NoError;
}

}  // namespace

// An element that is not a library-part object keeps its ID in its own memo: the
// new ID is written there, and only when it differs.
bool IFrameRenumElem::SetElemId(CFrameRenumInfo&, const char* id) {
  HostElementRecord element = GetElemRecord();
  if (IsNullGuid(element.header.guid)) return false;
  HostElementMemo memo{};
  if (!ReadMemoId(element.header.guid, memo)) {
    kl::DisposeElemMemo(memo);  // whatever a failed read left in it
    return false;
  }
  std::string current;
  kl::GetElemIdText(element.header, memo, current);
  bool changed = false;
  if (current != id) {
    kl::SetMemoIdText(memo, id);
    HostElementMask mask{};
    const GSErrCode err = HostElementChange(&element, &mask, &memo, HostMemoMask::ElemInfoString, true);
    kl::DisposeElemMemo(memo);
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, element.header.guid, "IFrameRenumElem::SetElemId");
    changed = true;
  } else {
    kl::DisposeElemMemo(memo);
  }
  return changed;
}

