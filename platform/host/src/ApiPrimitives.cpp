// Elements drawn as shape primitives (what each kind gives: Primitives.hpp).
//
// The whole list is made before the first call of the caller's function, so the
// function may call the host (read attributes, even change the model) without
// changing what this call hands out.
#include "Api.hpp"
#include "Primitives.hpp"

namespace SpHost {

GSErrCode Impl_HostElementDrawPrimitives(AddOn& a, const HostElementRecord* element, HostShapePrimsFn fn) {
  if (element == nullptr || fn == nullptr) return APIERR_BADPARS;
  GSErrCode err = NoError;
  const Element* e = Lookup(*a.host, element->header.guid, err);
  if (e == nullptr || err != NoError) return err;
  const std::vector<Primitive> prims = ElementPrimitives(a.host->model, *e, a.host->drawingScale);
  for (const Primitive& p : prims) {
    const void* par1 = nullptr;
    const void* par2 = nullptr;
    const void* par3 = nullptr;
    switch (p.rec.header.typeID) {
      case HostPrimKind::Text:
        par1 = p.text8.c_str();
        par2 = p.text16.c_str();
        break;
      case HostPrimKind::Point:
      case HostPrimKind::PolyLine:
        par1 = p.coords.data();
        break;
      case HostPrimKind::Polygon:
        par1 = p.coords.data();
        par2 = p.pends.data();
        par3 = p.arcs.empty() ? nullptr : p.arcs.data();
        break;
      default:
        break;
    }
    const GSErrCode result = fn(&p.rec, par1, par2, par3);
    if (result != NoError) return result;
  }
  return NoError;
}

}  // namespace SpHost
