// The regeneration of chosen elements as one undoable command: what the element
// palette's "Create planks" and "Update" run on the elements of the selection.
//
// Guarantees:
//   - the elements of the given layers are opened once each (any layer of an
//     element stands for all of it) and worked on in the order of their ID texts
//     compared without letter case;
//   - all or nothing: a layer, plank or host call that fails fails the command,
//     and the model is left as the command found it;
//   - an element whose type has no definition is logged and left unchanged; the
//     others still regenerate.
#pragma once
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"

class CFrameServices;

class CFrameCmdContext;

// Kinds of the run: an update of the elements' planks and drawings, or new planks.
constexpr int kRegenerateUpdate = 0;
constexpr int kRegenerateCreatePlanks = 2;
// Flags of the run: regenerate (an update rebuilds the planks too), allow moving
// the drawings, only the given layers of each element.
constexpr int kRegenerateFlagRebuild = 0x1;
constexpr int kRegenerateFlagReposition = 0x2;
constexpr int kRegenerateFlagOnlyLayers = 0x4;
// The add and edit page's grid choice written into every layer of the elements
// (kRegenerateFlagUseGrid on or off) before they regenerate.
constexpr int kRegenerateFlagWriteGrid = 0x8;
constexpr int kRegenerateFlagUseGrid = 0x10;

struct SFrameRegenerateResult {
  int elements = 0;  // elements worked on
  int layers = 0;    // their layers
  int collisions = 0;  // elements whose planks collide
};

// Runs the regeneration of the elements of the layers as one command; the command's
// error (alerted, or logged when silent). `result` (when given) is filled on success.
// With a drawing story (the story the element palette names for drawings), each
// element's elevation drawing is made or refreshed on it; without one no drawing is
// made.
GSErrCode RegenerateElements(const CFrameServices& services, const std::vector<API_Guid>& layers, int kind, int flags,
                             bool silent, SFrameRegenerateResult* result = nullptr,
                             const Int16* drawingStory = nullptr);
// The same inside a running command (the caller's), throwing what fails.
SFrameRegenerateResult RegenerateElementsInCommand(const CFrameCmdContext& ctx, const std::vector<API_Guid>& layers,
                                                   int kind, int flags, const Int16* drawingStory = nullptr);
