// The rafter tools' selection (McDialogs/SelectedPlanks.hpp).
#include "McDialogs/SelectedPlanks.hpp"

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/PlankContainer.hpp"

void AddSelectedPlanks(CFramePlankList& planks, UInt32 flags) {
  kl::CElemListHolder selection;
  selection.sectionToParent = true;
  const GSErrCode err = selection.FillFromSelection(0, false, false, false, true);
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "the selection cannot be read");
  planks.AddFromList(selection, true, nullptr, nullptr, flags);
}
