// The add and edit page's weight commands: "Weight..." (the layer weights of the
// selected elements edited in the weight dialog) and "Mark center of gravity for
// selection" (the selection weighed with the "FEWE" settings and a weight marker
// placed at its centre). Each change of the model is one undoable host command; a
// cancelled dialog changes nothing and stores nothing.
#pragma once
#include <string>

#include "Core/Services.hpp"
#include "Elements/ElemWeight.hpp"

// The tag of the plain selection's weight settings in the main configuration file.
constexpr const char* kSelectionWeightTag = "FEWE";

// "Weight...": true with the page's result line in `result` when it ran (cancelled,
// refused or nothing selected: false).
bool EditLayerWeights(const CFrameServices& services, std::string& result);
// "Mark center of gravity for selection": as above.
bool MarkCenterOfGravity(const CFrameServices& services, std::string& result);

// The settings a plain selection is weighed with: the stored "FEWE" (at most 128
// bytes) over the defaults, or, with none stored, the defaults with doors and windows on.
CFrameElemWeightSettings LoadSelectionWeightSettings(const CFrameServices& services);
void StoreSelectionWeightSettings(const CFrameServices& services, const CFrameElemWeightSettings& settings);
