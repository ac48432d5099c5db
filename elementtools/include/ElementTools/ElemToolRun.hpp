// What the corner, options and boards pages of the element palette share: the
// global option and corner XML the options and corner pages show ("FESE"), the
// elements a page works on, and the run of a page operation as one undoable command.
//
// Guarantees:
//   - a page operation is all or nothing: what its work throws, and a Close that
//     could not write everything, fail the host's undo step (nothing of it stays);
//     the exception is thrown again after the step, to the page's command handler.
#pragma once
#include <functional>
#include <vector>

#include "Elements/ElemBlocks.hpp"
#include "HostAPI/Records.hpp"

class CFrameConfigStore;
class CFrameCmdContext;
class CFrameOpEnv;
namespace kl {
class CElemListHolder;
}

// The global option and corner XML (preference block "FESE"): loaded (absent:
// both empty) and stored whole.
CFrameElemOptionXml LoadGlobalOptionXml(const CFrameConfigStore& config);
void StoreGlobalOptionXml(CFrameConfigStore& config, const CFrameElemOptionXml& xml);

// The host selection of the type (0 all) read on the floor plan, a selected element
// of a section standing for its floor-plan element; throws kl::CAcadException when
// the host cannot tell it.
void ReadSelection(kl::CElemListHolder& selection, Int32 type);
// The selected elements the element pages work on, as element layer GUIDs in
// selection order without repeats: a layer object stands for itself, a plank or board
// (opened in the command's scope) for the layer that owns it (1003). `selected` (when
// given) gets the number of selected host elements.
std::vector<API_Guid> CollectSelectedLayers(const CFrameCmdContext& ctx, std::size_t* selected = nullptr);

// Runs work as one undoable command in env (Begin on the floor plan first). work
// answers whether the environment is to be closed (false: nothing to do, the
// environment ends without saving). A thrown exception or a failed Close fails the
// step; the exception comes out after the step.
void RunElemToolCommand(CFrameOpEnv& env, const std::function<bool()>& work);
