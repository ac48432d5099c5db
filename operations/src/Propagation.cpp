/*
 * Applies a plank's operations through the caller's context, last to first.
 */
#include "Operations/Propagation.hpp"

#include "Core/PlankHandler.hpp"
#include "Operations/OpBase.hpp"
#include "Operations/OpContainer.hpp"

void ApplyPlankOps(CFrameOpApplyCtx& ctx, IFramePlankHandler& plank) {
  CFrameOpContainer& ops = plank.GetOps();
  ctx.plank = &plank;
  // Counting down, an Apply that erases its own entry skips none.
  for (std::size_t i = ops.Count(); i-- > 0;) ops.At(i).Apply(ctx);
}

void UpdateDependentOps(const kl::GuidSet&, CFrameChangeSummary*) {}
