// Roof holders: the planes of roofs as entries, and the single-plane roof's plane data.
//
// Invariant: the holder's entries are exactly the planes that were saved without
// error, in the order they were added; an entry whose save failed is deleted
// before the failure leaves the holder.
#include <cstring>
#include <exception>

#include "ACAPI/HostCalls.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Roofs.hpp"

namespace kl {

namespace {
constexpr Int32 kSinglePlane = 0;
constexpr Int32 kMultiPlane = 1;
}  // namespace

GSErrCode CAcadRoofHolder::CRoofData::OnSaveRoof(const HostElementRecord& elem, const HostElementMemo& memo) {
  element = elem;
  outline.FromMemoPolygon(memo, false);
  return NoError;
}

CAcadRoofHolder::CRoofData* CAcadRoofHolder::NewRoofData() { return new CRoofData(); }

void CAcadRoofHolder::AddRoof(const HostElementRecord& roof) {
  if (roof.header.typeID != HostElemType::Roof)
    ThrowAcadExceptionGuid(APIERR_BADID, roof.header.guid, "Roof excpected");

  if (roof.roof.roofClass == kMultiPlane) {
    if (HostElementDecompose(&roof.header.guid, this) != NoError)
      ThrowAcadExceptionGuid(APIERR_BADID, roof.header.guid, "Decompose failed");
    return;
  }

  std::unique_ptr<CRoofData> entry(NewRoofData());
  HostElementMemo memo;
  std::memset(&memo, 0, sizeof memo);
  GSErrCode err = HostElementGetMemo(&roof.header.guid, &memo, HostMemoMask::All);
  if (err == NoError) err = entry->OnSaveRoof(roof, memo);
  DisposeElemMemo(memo);
  if (err != NoError) ThrowAcadExceptionGuid(err, roof.header.guid, "OnSaveRoof failed");
  roofs.push_back(std::move(entry));
}

GSErrCode CAcadRoofHolder::AddRoofPart(const API_Guid& /*guid*/, const API_ElemPartId& /*partId*/,
                                       const HostElementRecord& partElem, const HostElementMemo& partMemo) {
  try {
    std::unique_ptr<CRoofData> entry(NewRoofData());
    GSErrCode err = entry->OnSaveRoof(partElem, partMemo);
    if (err != NoError) return err;
    roofs.push_back(std::move(entry));
    return NoError;
  } catch (const std::exception&) {
    return APIERR_MEMFULL;
  }
}

const HostRoofPart& GetPlaneRoofX(const HostElementRecord& roof) {
  if (roof.roof.roofClass != kSinglePlane)
    ThrowAcadExceptionGuid(APIERR_GENERAL, roof.header.guid,
                           "Unsupported roof type, please convert the roof to single-plane roofs");
  return roof.roof;
}

}  // namespace kl
