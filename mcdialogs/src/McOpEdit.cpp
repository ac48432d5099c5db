// Edits of the operations selected in the machining palette's list.
#include "McDialogs/McOpEdit.hpp"

#include <string>

#include "Core/FrameSettings.hpp"
#include "KlHost/AcadException.hpp"
#include "McDialogs/McToolPalette.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

// Writes one set of changed values into the operations selected in the palette's list, as a single
// undo step. Inside the undoable command each selected row is resolved to its plank and then to an
// operation by index, and the list is refreshed afterwards whatever error code came back. With
// nothing selected it returns NoError without opening a step.
GSErrCode ApplyEditDataToSelectedOps(CFrameMcToolPalette& palette, const CFrameOpEditBase& edit) {
  const std::vector<const SMcRow*> rows = palette.GetSelectedRows(EMcRowOrder::Plank);
  if (rows.empty()) return NoError;
  CFrameOpEnv env;
  std::string undoName;
  Settings().GetUndoName(undoName);
  const GSErrCode err = kl::CallUndoableCommand(undoName.c_str(), [&]() -> GSErrCode {
    env.Begin(true);
    CFrameOpApplyCtx ctx;
    ctx.edit = &edit;
    for (const SMcRow* row : rows) {
      if (row->IsMachining()) continue;
      IFramePlankHandler* plank = GetPlankX(row->plank, false);
      if (plank == nullptr) continue;
      CFrameOpContainer& ops = plank->GetOps();
      // Valid indexes end at Count() - 1: with 3 operations, index 3 is skipped.
      if (row->index >= ops.Count()) continue;
      ctx.plank = plank;
      ops.At(row->index).ApplyEdit(ctx);
    }
    if (!env.Close(nullptr, true)) return APIERR_CANCEL;
    return NoError;
  });
  palette.RefreshFromSelection(nullptr);
  return err;
}
