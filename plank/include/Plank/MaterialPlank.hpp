// Materials on planks: the plank model's side of CFrameMaterial::ApplyToPlank and
// CFrameBlocksXml::CallObserver (Core/BlocksXml.hpp), which InstallPlankSteps puts
// behind those faces.
#pragma once
#include "Core/BlocksXml.hpp"

class CFrameElemBase;
class CFramePlankHandlerPlank;

// Writes the material into the timber plank: "iMatId", "iMatIdBase" emptied, the
// shape, width and height where the material fixes them, "iMaxLen", the fixed
// length (below 1e-4 none) and the cross and lengthwise profiles; parameters the
// plank's library part lacks are skipped.
void ApplyMaterialToPlank(const CFrameMaterial& material, CFramePlankHandlerPlank& plank);
// The observer's answer for the element about to be saved (reason 1 new, 2
// existing): 0 without an idle observer, outside an environment and for a
// projection copy; a failing call answers 0 and is logged once per environment.
int CallBlocksObserver(CFrameBlocksXml& blocks, CFrameElemBase& element, int reason);
