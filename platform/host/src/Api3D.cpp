// The 3D model: an element's bodies and their components.
#include "Api.hpp"
#include "Bounds.hpp"

namespace SpHost {

// The element's 3D box, as 'CABO' answers it, for an element of the current database.
GSErrCode Impl_HostElementGet3DInfo(AddOn& a, const API_Guid* guid, HostElem3DInfo* info) {
  if (guid == nullptr || info == nullptr) return APIERR_BADPARS;
  GSErrCode err = NoError;
  const Element* e = Lookup(*a.host, *guid, err);
  if (err != NoError) return err;
  *info = HostElem3DInfo{};
  info->fbody = 1;
  info->lbody = 0;
  return ElementBounds(a.host->model, *e, info->bounds) ? NoError : APIERR_GENERAL;
}

GSErrCode Impl_Host3DGetComponent(AddOn&, Host3DComponent* component) {
  if (component == nullptr) return APIERR_BADPARS;
  return APIERR_BADINDEX;
}

}  // namespace SpHost
