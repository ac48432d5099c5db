// Layer objects the user copied in the host (drag copy, mirror copy, paste): the
// change handler's element step makes the copies of all layers of one element into
// a new element with its own relations, planks and boards.
//
// Guarantees:
//   - a copy never keeps its source's links: every copied layer drops the 4000,
//     4004, 4003 and 4001 relations whose target does not relate back to it;
//   - a relink is checked whole before the model changes: a copy of some but not
//     all layers, or more than one copy of a layer, leaves every copy of that
//     element unlinked, logged with its reason and selected, as is a pasted layer
//     that names no source;
//   - the source element, its planks, boards and drawing are never written;
//   - planks and boards copied with their layers in the same batch are taken as
//     the new element's own (each once, marked handled so the plank step does not
//     attach them to the source); the others are cloned once each;
//   - a host refusal while saving fails the step, so the follow-up fails whole.
#pragma once
#include <map>
#include <stdexcept>
#include <string>

#include "Core/ChangeHandler.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/GuidSet.hpp"

// Why a relink was refused before anything changed: an incomplete or an
// ambiguous copy (texts as the user reads them in the log).
class CFrameRelinkRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The planks and boards of a batch by their sources: the copies the user made
// with the layers, then the clones a relink made. Each source is copied once.
using CopiedItemMap = std::map<API_Guid, API_Guid, kl::GuidLess>;

// Drops from the layer every 4000, 4004, 4003 and 4001 relation whose target does
// not relate back to it (no relation of the target names the layer). The number
// dropped; nothing is saved.
int DropCopiedLinks(const CFrameCmdContext& ctx, CFrameElem& layer);

// Makes the copies of the source element's layers into one new element and saves
// it (see the head comment): the copies are the batch's copies of each source
// layer (summary's sourceToNew); each is marked handled in `changes`. Throws
// CFrameRelinkRefused before any change for an incomplete or ambiguous copy, and
// what opening or saving throws.
void RelinkCopy(const CFrameCmdContext& ctx, CFrameChangeHandler& changes, const API_Guid& sourceLayer,
                CopiedItemMap& items);

// The element step's part for new layer objects: every copied or pasted layer of
// the batch relinked or, when it cannot be, unlinked, logged and selected.
void RelinkCopiedLayers(const CFrameCmdContext& ctx, CFrameChangeHandler& changes);
