// The target and operator items the operator-taking plank tool pages share: the
// targets text (item 1), "Get operators" (2), "Select" (3), the operators text
// (4), "Get marquee" (5) and "Show" (6), with the page's picked operators and its
// marquee. The operators and the marquee belong to the page and go with it.
#pragma once
#include <vector>

#include "DG/Button.hpp"
#include "DG/StaticText.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Marquee.hpp"

class CFrameItemEvents;
class CFrameToolChild;
class CFramePlankList;
class CFrameServices;

class CFrameOperatorItems {
 public:
  enum Item : short {
    kTargetsText = 1,
    kGetOperators = 2,
    kSelectOperators = 3,
    kOperatorsText = 4,
    kGetMarquee = 5,
    kShowMarquee = 6
  };

  // The items' ids on a page whose dialog numbers them otherwise.
  struct SIds {
    short targetsText, getOperators, selectOperators, operatorsText, getMarquee, showMarquee;
  };
  static constexpr SIds kPlankPageIds{kTargetsText,  kGetOperators, kSelectOperators,
                                      kOperatorsText, kGetMarquee,   kShowMarquee};

  // The services are the page's, which outlive the items.
  CFrameOperatorItems(DG::Panel& page, const CFrameServices& services, const SIds& ids = kPlankPageIds);
  // The page hears the four buttons (CFrameItemEvents::Observe).
  void ObserveBy(CFrameItemEvents& page);

  // The four buttons (items 2, 3, 5 and 6 of a plank page); false for any other item.
  bool DoCommand(Int32 itemId);
  // The targets and operators texts and the two buttons' states.
  void UpdateTexts(CFrameToolChild& page, bool operatorsOptional);

  std::vector<API_Guid> OperatorGuids() const;
  bool HasMarquee() const { return hasMarquee_; }
  // The page's marquee, else the host's current one (read into `host`); null without either.
  const CklgeoPoly* MarqueeFor(kl::CAcadMarquee& host) const;
  // Targets and operators of a tool command into the list; the page's operator
  // list stays as picked (empty: every structural element is offered).
  bool Collect(CFramePlankList& list, UInt32 targetFlags, UInt32 operatorFlags);

  kl::CElemListHolderNoDup& Operators() { return operators_; }
  DG::LeftText targetsText;
  DG::Button getOperators;
  DG::Button selectOperators;
  DG::LeftText operatorsText;
  DG::Button getMarquee;
  DG::Button showMarquee;

 private:
  const CFrameServices& services_;
  SIds ids_;
  kl::CElemListHolderNoDup operators_;
  kl::CAcadMarquee marquee_;
  bool hasMarquee_ = false;
};
