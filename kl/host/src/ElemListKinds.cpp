// The companions of the element list: object lists of one library part, filtered
// GUID lists of one type, and the openings of a wall.
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/ElemKinds.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"

namespace kl {

CAcadObjListHolder::CAcadObjListHolder(const API_Guid& mainGuid) {
  sectionToParent = true;
  mainLibInd_ = LibPartIndexFromGuid(GetLibPartGuidMap(), GS::Guid(mainGuid), &libIndices_);
}

bool CAcadObjListHolder::Filter(const HostElementRecord& element, GSErrCode& error) {
  error = NoError;
  const SElemKind* kind = ElemKindOf(element.header.typeID);
  if (kind == nullptr || (kind->partUses & kPartListed) == 0) return false;
  const Int32 libInd = kind->libInd(element);
  return (mainLibInd_ != 0 && libInd == mainLibInd_) || libIndices_.count(libInd) != 0;
}

Int32 CAcadFilterElemList::Fill(Int32 type, UInt32 filterFlags, UInt32 variation) {
  guids_.clear();
  type_ = type;
  error_ = NoError;
  GSHandle list = nullptr;
  error_ = HostElementGetList(type, &list, filterFlags, variation, nullptr);
  if (error_ != NoError || list == nullptr) {
    BMKillHandle(&list);
    return 0;
  }
  const std::size_t n = std::size_t(BMGetHandleSize(list)) / sizeof(API_Guid);
  for (std::size_t i = 0; i < n; ++i) {
    const API_Guid g = reinterpret_cast<const API_Guid*>(*list)[i];
    bool keep;
    if (useVirtualFilter_) {
      HostElementRecord rec{};
      rec.header.guid = g;
      const GSErrCode err = ACAPI_Element_Get(&rec, 0);
      if (err != NoError && error_ == NoError) error_ = err;
      keep = err == NoError && Filter(rec);
    } else {
      // The host answers 1 for "passes" and 0 for "does not"; anything else is its
      // failure, which must not pass for an element left out.
      const GSErrCode answer = HostElementFilter(&g, filterFlags, variation, nullptr);
      if (answer != 0 && answer != 1) {
        if (error_ == NoError) error_ = answer;
        continue;
      }
      keep = answer == 1;
    }
    if (keep) guids_.push_back(g);
  }
  BMKillHandle(&list);
  return Int32(guids_.size());
}

GSErrCode CAcadFilterElemList::GetElem(Int32 index, HostElementRecord& record) const {
  if (index < 0 || index >= GetCount()) return APIERR_BADINDEX;
  std::memset(&record, 0, sizeof record);
  record.header.guid = guids_[std::size_t(index)];
  return ACAPI_Element_Get(&record, 0);
}

GSErrCode CAcadGuidList::FillWallOpenings(const API_Guid& wall, Int32 openingType) {
  guids.clear();
  type = openingType;
  // The host lists the wall's own openings: the project's other openings are never read.
  GSHandle list = nullptr;
  const GSErrCode err = HostElementGetConnected(&wall, openingType, &list, 0, 0, nullptr);
  if (err == NoError) {
    const std::size_t n = list != nullptr ? std::size_t(BMGetHandleSize(list)) / sizeof(API_Guid) : 0;
    const auto* listed = list != nullptr ? reinterpret_cast<const API_Guid*>(*list) : nullptr;
    guids.assign(listed, listed + n);
  }
  BMKillHandle(&list);
  return err;
}

GSErrCode CAcadGuidList::GetElem(std::size_t index, HostElementRecord& record) const {
  std::memset(&record, 0, sizeof record);
  if (index >= guids.size()) return APIERR_BADINDEX;
  record.header.typeID = type;
  record.header.guid = guids[index];
  return ACAPI_Element_Get(&record, 0);
}

const API_Guid* CAcadGuidList::GuidAt(std::size_t index) const {
  static const API_Guid kNull{};
  return index < guids.size() ? &guids[index] : &kNull;
}

}  // namespace kl
