// A timber-frame element layer seen as a plank box (Plank/PlankBox.hpp), for the
// plank model, which cannot open elements: converting an element layer object into
// a plank, or a read-only plank on one, asks for the box through the plank model's
// element layer entry, which the elements fill at load.
#pragma once

#include "Plank/PlankBox.hpp"

class CFrameElem;
class CFrameServices;

// The layer as a plank box: its element geometry's origin moved half the thickness
// "iThickness" out along the normal begins it (plan part), the x axis carries it to
// its end over the outline box's right edge, the box's top gives the height, the
// thickness the width; the bottom counts from the element's home story, and the
// section turns by a right angle less the layer's tilt. True.
bool CalcLayerThicknessBox(CFrameElem& layer, CFrameElemBox& box);

// Fills the plank model's element layer box entry: an element layer object's box is
// its element's first layer's, the element opened in the running command (in an
// environment of its own on the services when none runs). An element that does not
// open or has no layers throws kl::CAcadException naming the object.
void InstallElemLayerBoxes(const CFrameServices& services);
