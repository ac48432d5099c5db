// Following the user's edits of element layer objects: the change handler's
// element step. Layer objects the user copied or pasted are relinked into new
// elements first (ElemCopy.hpp). A user's parameter edit or hotspot drag of a layer object
// (its "iXMin"/"iXMax", or its "iPolygon" on an object of version 1) reshapes the
// layer's outline, which the step saves inside the follow-up command.
//
// Guarantees:
//   - a record that cannot be worked out (its layer does not read, its outline
//     does not fit) is logged with "Skipped SparvikElement-object notification
//     processing" and the other records are applied;
//   - a layer whose new outline the host refuses to save fails the step, so the
//     follow-up fails whole and the user's edit stays as the host made it;
//   - an edit that leaves the outline as it was saves nothing.
#pragma once
#include <memory>

#include "Core/ChangeHandler.hpp"
#include "Elements/Elem.hpp"

class CFrameServices;

// The layer as the user's edit leaves it, with its outline refitted to the edit,
// ready to save; null when the edit changes no outline. `previous` and
// `previousParams` are the object before the edit. Throws when a layer does not read.
std::unique_ptr<CFrameElem> PrepareObjectEdit(const CFrameCmdContext& ctx, const CFrameChangeRecord& change,
                                              const API_Guid& guid);
// PrepareObjectEdit and the save; true when the layer was saved.
bool ApplyObjectEdit(const CFrameCmdContext& ctx, const CFrameChangeRecord& change, const API_Guid& guid);

// The change handler's element step over the records of a batch.
void ProcessChangedElemObjects(CFrameChangeHandler& changes, kl::GuidSet& deleteList, CFrameOpEnv& env);

// Registers the element step with the services' change handler.
void InstallElements(const CFrameServices& services);
