// How operations follow planks across the model: applying every operation of one
// plank, the dependent update at the close of the outermost environment, and the
// operations a copy takes over from its source.
#pragma once
#include "Core/ChangeSummary.hpp"
#include "KlHost/GuidSet.hpp"

class IFramePlankHandler;
struct CFrameOpApplyCtx;

// Applies every operation of the plank, from the last to the first.
void ApplyPlankOps(CFrameOpApplyCtx& ctx, IFramePlankHandler& plank);

// Copies made during the command get their sources' operations, the operations of
// every changed plank are applied again, then those of the planks this opened and
// changed. `summary` may be null.
void UpdateDependentOps(const kl::GuidSet& changed, CFrameChangeSummary* summary);
