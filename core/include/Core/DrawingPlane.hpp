// Setting the user's drawing plane through the services a page or command holds.
// The services read the plane (CFrameServices::DrawingPlane); the settings object
// keeps it and sets it for its own services.
#pragma once

class CFrameServices;

// Sets the drawing plane (normal x, y, z and constant; null clears it) as the
// settings object whose services these are does: a normal whose length is not 1
// within 0.001 is refused with kl::CAcadException and the plane stays. Services
// that no settings object owns cannot set it: std::logic_error.
void SetDrawingPlane(const CFrameServices& services, const double* plane);
