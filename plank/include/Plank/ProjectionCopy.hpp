// Projection copies made the way a drawing makes them, until the drawing tools
// come: a floor for drawings and one copy of a master plank in a fixed or a free
// view on it, linked to the master (1000 or 1002 on the master, 2000 on the copy).
#pragma once
#include "Plank/PlankProjection.hpp"
#include "GSRoot/Definitions.hpp"

class IFramePlankHandler;

// A new floor above the highest at the level, for drawings; its index. The open
// environments read the floors again. Throws kl::CAcadException when the host
// refuses it.
Int16 MakeDrawingStory(double level);

// The view a drawing of the kind shows: a fixed view (1..6) as it is; the free
// view (10) looking along +Y, with the drawing's X the world's X and its Y the
// world's up. A scale other than 1 makes it a section through the master's
// begin point.
ProjViewRecord MakeProjView(int kind, double scale, IFramePlankHandler& master);

// Duplicates the master (a created timber plank) in the outermost environment,
// makes the duplicate its copy in the view on the floor, places it at the master's
// begin point seen in the view times the scale, creates it and links the two
// (relation 1000, or 1002 with `inElementDrawing`, on the master; 2000 on the
// copy). The relations are written when the environment closes. Throws
// kl::CAcadException APIERR_NOTSUPPORTED for a master its kind cannot project.
IFramePlankHandler& MakeProjectionCopy(IFramePlankHandler& master, const ProjViewRecord& view, Int16 story,
                                       bool inElementDrawing = false);
IFramePlankHandler& MakeProjectionCopy(IFramePlankHandler& master, int kind, Int16 story, double scale = 1.0);
