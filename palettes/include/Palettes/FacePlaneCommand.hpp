// The drawing plane from a plank: the add-and-edit page's pick of a face of the
// last selected plank (its pick choices 0 to 5), which runs without the page.
#pragma once
#include "Plank/PlankFrame.hpp"

class CFrameServices;

// The plane of face `face` (0 top, 1 front, 2 bottom, 3 back, 4 begin, 5 end; the
// section box's faces as GetSectionFacePlane numbers them) of the plank the user
// selected last, opened in the running command or in one over the services. With
// nothing selected, or no plank of any kind selected last, the user is told and
// false answered. A selection of that plank alone is cleared, so that the next Add
// makes a new plank. The drawing plane itself is left to the caller. A face
// outside 0..5 throws std::out_of_range.
bool PickPlankFacePlane(const CFrameServices& services, int face, PlaneEq& plane);
