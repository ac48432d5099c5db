// The drawing capture ('BIDF' .. 'EIDF'); see Capture.hpp.
#include "Capture.hpp"

#include <algorithm>
#include <cmath>

#include "Api.hpp"
#include "Bounds.hpp"
#include "ElementKinds.hpp"
#include "ElementRules.hpp"
#include "SpHost/DrawingData.hpp"

namespace SpHost {

// Collects elements in h.capture instead of the model and hands them out as one encoded block.
// BeginCapture resets the state and stores the scale, CaptureElement then appends each completed
// element and widens the shared bounding box, and EndCapture encodes the list and leaves the
// capture closed. DropCapture discards everything without encoding.
GSErrCode BeginCapture(HostImpl& h, const double* scale) {
  if (h.capture.active) return APIERR_GENERAL;
  if (scale == nullptr || !std::isfinite(*scale) || !(*scale > 0.0)) return APIERR_BADPARS;
  h.capture = HostImpl::Capture();
  h.capture.active = true;
  h.capture.inCommand = h.InCommand();
  h.capture.scale = *scale;
  return NoError;
}

GSErrCode EndCapture(HostImpl& h, GSHandle* data, API_Box* box) {
  if (!h.capture.active) return APIERR_GENERAL;
  if (data == nullptr) return APIERR_BADPARS;
  // The state is moved out and reset before encoding, so the capture is over even when no handle
  // can be made; a null data pointer, refused above, leaves it open.
  HostImpl::Capture done = std::move(h.capture);
  h.capture = HostImpl::Capture();
  const API_Box extent = done.hasBox ? done.box : API_Box{};
  *data = HandleOfVector(EncodeDrawingData(done.elements, done.scale, extent));
  if (*data == nullptr) return APIERR_MEMFULL;
  if (box != nullptr) *box = extent;
  return NoError;
}

bool Captures(const HostImpl& h, Int32 typeID) { return h.capture.active && KindOf(typeID).drawingContent; }

GSErrCode CaptureElement(HostImpl& h, Element& e, HostElementRecord& out) {
  GSErrCode err = PrepareNew(h.model, e);
  if (err != NoError) return err;
  e.rec.header().guid = h.model.NewGuid();
  e.database = API_Guid{};
  API_Box3D b{};
  if (ElementBounds(h.model, e, b)) {
    API_Box& box = h.capture.box;
    // The first element with bounds seeds the box; otherwise the min/max below would merge in
    // whatever it held before.
    if (!h.capture.hasBox) box = API_Box{b.xMin, b.yMin, b.xMax, b.yMax};
    box = API_Box{std::min(box.xMin, b.xMin), std::min(box.yMin, b.yMin), std::max(box.xMax, b.xMax),
                  std::max(box.yMax, b.yMax)};
    h.capture.hasBox = true;
  }
  h.capture.elements.push_back(e);
  e.rec.CopyTo(out.bytes, sizeof out.bytes);
  return NoError;
}

void DropCapture(HostImpl& h) { h.capture = HostImpl::Capture(); }

}  // namespace SpHost
