// The shared target and operator items of the operator-taking plank tool pages.
#include "Palettes/OperatorItems.hpp"

#include "Core/Services.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "Palettes/ToolPalette.hpp"

namespace {
// Holds the operator list and the marquee that a tool page remembers between commands, and turns
// them into input for a run. DoCommand takes them from the current selection and marquee,
// UpdateTexts shows what is held, and Collect joins the stored operators with the targets in one
// plank list. MarqueeFor prefers the stored marquee to the one read from the host.
constexpr UInt32 kTargetRole = 0x1;
constexpr Int32 kStrNoTargets = 3;  // "Please select targets with ArchiCAD selection tool"
}  // namespace

CFrameOperatorItems::CFrameOperatorItems(DG::Panel& page, const CFrameServices& services, const SIds& ids)
    : targetsText(page, ids.targetsText),
      getOperators(page, ids.getOperators),
      selectOperators(page, ids.selectOperators),
      operatorsText(page, ids.operatorsText),
      getMarquee(page, ids.getMarquee),
      showMarquee(page, ids.showMarquee),
      services_(services),
      ids_(ids) {}

void CFrameOperatorItems::ObserveBy(CFrameItemEvents& page) {
  page.Observe({&getOperators, &selectOperators, &getMarquee, &showMarquee});
}

bool CFrameOperatorItems::DoCommand(Int32 itemId) {
  if (itemId == ids_.getOperators) {
    // Keeps an environment made here alive until this branch ends; the picked planks are reduced
    // to GUIDs within that time.
    std::unique_ptr<CFrameOpEnv> env;
    CFrameOpEnv::CreateIfNone(env, services_, true);
    CFramePlankList picked;
    CollectSelectedPlanks(services_, picked, kToolPickedOperators);
    std::vector<API_Guid> guids;
    for (const CFramePlankList::Entry& e : picked.Entries()) guids.push_back(e.plank->Guid());
    // A new pick replaces the old one, so picking nothing empties the list.
    operators_.Clear();
    operators_.AddGuidVector(guids);
    return true;
  }
  if (itemId == ids_.selectOperators) {
    SelectElemList(operators_);
    return true;
  }
  if (itemId == ids_.getMarquee) {
    // A failed read also takes the earlier marquee out of use.
    hasMarquee_ = marquee_.Read(false);
    return true;
  }
  if (itemId == ids_.showMarquee) {
    if (hasMarquee_) marquee_.Restore();
    return true;
  }
  // Tells the page that the id is not one of these items and is still to be handled.
  return false;
}

void CFrameOperatorItems::UpdateTexts(CFrameToolChild& page, bool operatorsOptional) {
  UpdateTargetsText(page, &targetsText, operatorsOptional, &operators_, &operatorsText, &selectOperators, hasMarquee_,
                    &showMarquee);
}

std::vector<API_Guid> CFrameOperatorItems::OperatorGuids() const {
  std::vector<API_Guid> guids;
  for (std::size_t i = 0; i < operators_.Count(); ++i) guids.push_back(operators_.GetItem(i)->guid);
  return guids;
}

// The result points into this object or into host, so it must not outlive them; null means that
// neither has a marquee.
const CklgeoPoly* CFrameOperatorItems::MarqueeFor(kl::CAcadMarquee& host) const {
  if (hasMarquee_ && marquee_.polygon.IsFinished()) return &marquee_.polygon;
  if (host.Read(false)) return &host.polygon;
  return nullptr;
}

bool CFrameOperatorItems::Collect(CFramePlankList& list, UInt32 targetFlags, UInt32 operatorFlags) {
  // A copy: an empty list is filled with every structural element for this run only.
  kl::CElemListHolderNoDup operators;
  operators.AddGuidVector(OperatorGuids());
  if (!CollectToolTargets(list, targetFlags, false, &targetsText, &operators, operatorFlags, &operatorsText))
    return false;
  // Operators alone are no work: without a target nothing runs.
  for (const CFramePlankList::Entry& e : list.Entries())
    if ((e.flags & kTargetRole) != 0) return true;
  // Reached when no entry has the target bit: flags 2 give 2 & 1 = 0, while flags 3 would count.
  kl::MsgBox(0, services_.Format(kStrNoTargets).c_str(), nullptr);
  return false;
}
