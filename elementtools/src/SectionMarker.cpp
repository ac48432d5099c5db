#include "ElementTools/SectionMarker.hpp"

#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"

void CreateSectionMarker(const HostElementRecord& anchor, const std::string& markerText) {
  if (markerText.empty()) return;
  HostElementRecord text{};
  text.header.typeID = HostElemType::Text;
  GSErrCode err = HostElementGetDefaults(&text, nullptr);
  if (err != NoError) kl::ThrowAcadException(err, "Creating the section marker failed");
  text.header.floorInd = anchor.header.floorInd;
  text.header.layer = anchor.header.layer;
  text.text.loc = anchor.object.pos;
  HostElementMemo memo{};
  memo.textContent = BMAllocateHandle(GSSize(markerText.size() + 1), ALLOCATE_CLEAR, 0);
  if (memo.textContent == nullptr) kl::ThrowAcadException(APIERR_MEMFULL, "Creating the section marker failed");
  std::memcpy(*memo.textContent, markerText.data(), markerText.size());
  err = HostElementCreate(&text, &memo);
  BMKillHandle(&memo.textContent);
  if (err != NoError) kl::ThrowAcadException(err, "Creating the section marker failed");
}
