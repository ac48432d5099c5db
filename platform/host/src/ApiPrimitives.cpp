// Elements drawn as shape primitives.
#include "Api.hpp"

namespace SpHost {

GSErrCode Impl_HostElementDrawPrimitives(AddOn& a, const HostElementRecord* element, HostShapePrimsFn fn) {
  if (element == nullptr || fn == nullptr) return APIERR_BADPARS;
  GSErrCode err = NoError;
  Lookup(*a.host, element->header.guid, err);
  return err;
}

}  // namespace SpHost
