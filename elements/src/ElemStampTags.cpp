// The tags of an element's stamp texts (CFrameElemParent::ReplaceStampTags).
#include <cstdio>
#include <string>

#include "Elements/ElemParent.hpp"
#include "Elements/ElemWeight.hpp"
#include "KlHost/StoryInfo.hpp"
#include "SpText/Tokens.hpp"

namespace {

// Rounds to the nearest whole number instead of cutting off: 12.6 gives "13".
std::string WholeNumber(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", v);
  return text;
}

}  // namespace

// Replaces the tags in place, the cheap ones first. `calculated` tells the caller whether the
// weight had to be worked out for this text.
void CFrameElemParent::ReplaceStampTags(const CFrameCmdContext& ctx, std::string& text, bool* calculated) {
  if (calculated != nullptr) *calculated = false;
  StrReplaceAll(text, "#id#", GetId());
  StrReplaceAll(text, "#elemtype#", typeId);
  // Without a master layer both floor tags stay in the text unreplaced.
  if (CFrameElem* master = GetMasterElem()) {
    const Int16 story = master->Elem().header.floorInd;
    std::string name;
    try {
      kl::CAcadStoryInfo stories;
      kl::GetStoryName(kl::GetStoryTypeX(stories, story), name);
    } catch (const std::out_of_range&) {
      name.clear();  // a story the host no longer has: no name
    }
    StrReplaceAll(text, "#floorname#", name);
    // The number is the stored floor index, written even when the story's name came out empty.
    StrReplaceAll(text, "#floornum#", std::to_string(int(story)));
  }
  // Tested after the other replacements, so a weight tag brought in by the ID counts too. Texts
  // without one skip the costly walk through all layers.
  if (text.find("#weightkg#") == std::string::npos && text.find("#weightlb#") == std::string::npos) return;
  CFrameElemWeight weight;
  weight.report = false;  // the tags take the total alone
  CalcWeight(ctx, weight);
  if (calculated != nullptr) *calculated = true;
  StrReplaceAll(text, "#weightkg#", WholeNumber(weight.total));
  StrReplaceAll(text, "#weightlb#", WholeNumber(weight.total / kKgPerPound));
}
