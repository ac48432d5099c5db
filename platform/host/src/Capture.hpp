// The drawing capture: between 'BIDF' and 'EIDF' the new 2D elements an add-on
// creates go into a drawing instead of the model. Internal to sp_host.
//
// Captured elements are checked and completed as new model elements are and get
// GUIDs, but they are not in the model: no undo step, no notification, no list
// shows them. 'EIDF' hands them out as one drawing data block (SpHost/DrawingData.hpp)
// with their bounding box; a Drawing element made with that block in its memo shows them.
#pragma once
#include "HostImpl.hpp"

namespace SpHost {

// 'BIDF': scale is the drawing scale (> 0). APIERR_GENERAL while a capture is open.
GSErrCode BeginCapture(HostImpl& h, const double* scale);
// 'EIDF': the block into *data (a new handle the caller owns), the extent into *box
// (when given). APIERR_GENERAL without an open capture.
GSErrCode EndCapture(HostImpl& h, GSHandle* data, API_Box* box);
// Whether a new element of this type goes into the open capture.
bool Captures(const HostImpl& h, Int32 typeID);
// Checks and completes e as a new element and adds it to the capture; out is the stored record.
GSErrCode CaptureElement(HostImpl& h, Element& e, HostElementRecord& out);
// Forgets an open capture (a command ended with it still open).
void DropCapture(HostImpl& h);

}  // namespace SpHost
