// The plinth page's block and level texts (BaseBlock.hpp).
#include "FoundationDrawings/BaseBlock.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "FoundationDrawings/PermitSettings.hpp"
#include "FoundationDrawings/PermitScript.hpp"
#include "KlHost/StoryInfo.hpp"

namespace {
constexpr std::size_t kTitleBytes = 255;

// NaN and both infinities become 0; finite values pass through unchanged.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }
}  // namespace

// Forces every field handled here into range, in place. Out-of-range choices fall back
// differently: mode 7 becomes 2, but exterior 7 becomes 0.
void PermitSanitiseBaseBlock(CPermitBaseBlock& b) {
  if (b.mode > 2) b.mode = 2;
  if (b.exterior > 2) b.exterior = 0;
  b.marking1 = b.marking1 != 0 ? 1 : 0;
  b.marking2 = b.marking2 != 0 ? 1 : 0;
  CPermitSetValues& v = b.values;
  for (double* d : {&v.zoff, &v.woodThickness, &v.woodHeight, &v.woodOff, &v.plinthThickness, &v.plinthHeight,
                    &v.plinthOff})
    *d = Finite(*d);
  if (v.anchor < 0 || v.anchor > 2) v.anchor = 0;
}

// Falls back to the default block when the data or its header is absent, or the stored version is
// not 0.
CPermitBaseBlock PermitReadBaseBlock(const CPermitSettings& settings) {
  CPermitBaseBlock block;  // zeros, creation mode 2
  const kl::CAcadChunk* header = nullptr;
  const void* data = settings.GetCfgBlock(kPermitBaseTag, &header, 3);
  if (data == nullptr || header == nullptr || header->version != 0) return block;
  // Copying the smaller of the two sizes lets a shorter stored block keep defaults in its tail and
  // stops a longer one overrunning the struct.
  std::memcpy(&block, data, std::min<std::size_t>(header->length, sizeof block));
  PermitSanitiseBaseBlock(block);
  return block;
}

// Stores the struct's raw bytes without range checks, so changing its field layout alters how
// saved blocks read back.
void PermitWriteBaseBlock(const CPermitSettings& settings, const CPermitBaseBlock& block) {
  settings.SetCfgBlock(kPermitBaseTag, Int32(sizeof block), 0, &block, 1);
}

// Adds the element's own offset to its story's level: a wall at -0.5 on a story at 3.0 gives 2.5.
// A result of 0 can also mean no element, no story or another element type.
double PermitElementLevel(const HostElementRecord* element, kl::CAcadStoryInfo& stories) {
  if (element == nullptr) return 0;
  const HostStoryRecord* story = stories.GetStory(element->header.floorInd);
  if (story == nullptr) return 0;
  switch (element->header.typeID) {
    case HostElemType::Wall:
      return element->wall.bottomOffset + story->level;
    case HostElemType::Slab:
      return element->slab.level + story->level;
    default:
      return 0;
  }
}

// Returns nothing when both marks are off; otherwise the title comes first, then one text per
// enabled mark.
std::vector<std::string> PermitLevelTexts(const CPermitLevelMarks& marks, double x) {
  std::vector<std::string> texts;
  if (!marks.mark1 && !marks.mark2) return texts;
  texts.push_back(PermitCutText(marks.title, kTitleBytes));
  char text[64];
  if (marks.mark1) {
    std::snprintf(text, sizeof text, "%.2f", marks.add1 + x);
    texts.push_back(text);
  }
  if (marks.mark2) {
    // The plus flag prints the sign even for positive levels: 0.25 + 1.5 gives "(+1.75)".
    std::snprintf(text, sizeof text, "(%+.2f)", marks.add2 + x);
    texts.push_back(text);
  }
  return texts;
}
