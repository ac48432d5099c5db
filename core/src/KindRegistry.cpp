// The add-on's library parts and their host indices.
#include "Core/KindRegistry.hpp"

CFrameKindRegistry::CFrameKindRegistry() {
  // The element layer object and the fixed parts, at places 4 to 9: the truss at 7,
  // the truss placement line at 9.
  const char* fixed[] = {"{62E4BE5A-8A8D-4332-BCEF-576D35CFDF77}", "{87A2CD79-A277-429b-BE6A-F456F7D22961}",
                         "{616A4902-C75E-4D30-8DF7-97162F8B2154}", "{46A09C3B-7574-4983-A84A-4511C3E8E76F}",
                         "{058ADC72-7F13-4C1E-BB0A-BCDC1858D562}", "{09A820E1-05BE-4048-9A79-9FA8AD4B67CE}"};
  for (int i = 0; i < 6; ++i) guids_[4 + i] = GS::Guid::Parse(fixed[i]);
}

void CFrameKindRegistry::Index(kl::LibPartGuidMap& map) {
  ownLibInd_.clear();
  // The four plank kinds, the element layer object and the last fixed part.
  const int owned[] = {0, 1, 2, 3, 4, 8};
  for (int i : owned)
    if (!guids_[i].IsNull()) kl::LibPartIndexFromGuid(map, guids_[i], &ownLibInd_);
}

bool CFrameKindRegistry::IsLibPartOf(Int32 libInd, FramePart part) const {
  const GS::Guid& guid = guids_[static_cast<int>(part)];
  if (libInd <= 0 || guid.IsNull()) return false;
  return kl::IsLibPartIndexOfGuid(kl::GetLibPartGuidMap(), libInd, guid);
}
