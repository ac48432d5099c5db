// The walls of a level range (ElemCollect.hpp).
#include "Elements/ElemCollect.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/StoryInfo.hpp"

namespace {

constexpr double kNoStoryAbove = 99;  // the range's height without a story above
constexpr double kMinHeight = 0.01;
constexpr double kReach = 0.001;  // a wall reaches into the range by more than this

}  // namespace

void CFrameElemFromLinesCollect::Collect() {
  if (collected) return;
  // Set before the work, so a call that throws is not repeated by the next one.
  collected = true;
  kl::CAcadStoryInfo stories;
  stories.Load();
  if (!storyGiven) story = stories.info.actStory;
  if (!hasBottom) bottom = kl::GetStoryLevel(story);
  // With no story above, a bottom of 3 gives a top of 102.
  if (!hasTop)
    top = stories.GetStory(Int16(story + 1)) != nullptr ? kl::GetStoryLevel(Int16(story + 1)) : bottom + kNoStoryAbove;
  // A given bottom holds and the top gives way: 3 and 2 become 3 and 3.01. Otherwise the bottom
  // moves below the top.
  if (top < bottom + kMinHeight) {
    if (hasBottom)
      top = bottom + kMinHeight;
    else
      bottom = top - kMinHeight;
  }

  kl::GuidSet seen;
  const auto read = [](const API_Guid& guid) {
    HostElementRecord wall{};
    kl::GetElemByGuidX(HostElemType::Wall, guid, wall);
    return wall;
  };
  const auto add = [&](const HostElementRecord& wall) {
    if (seen.insert(wall.header.guid).second) AddWall(wall);
  };
  kl::CElemListHolder selected;
  // An empty selection is no error; it leads to the search of all walls below.
  const GSErrCode err = selected.FillFromSelection(HostElemType::Wall, false, false, false, true);
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "Collect: the selected walls");
  for (std::size_t i = 0; i < selected.Count(); ++i) add(read(selected.GetItem(i)->guid));
  // Selected walls are taken without a range test. Walls added earlier through AddWall also end
  // the collection here.
  if (!sources.empty()) return;

  kl::CElemListHolder all;
  const GSErrCode filled = all.Fill(HostElemType::Wall, 0, true);
  if (filled != NoError) kl::ThrowAcadException(filled, "Collect: the walls");
  for (std::size_t i = 0; i < all.Count(); ++i) {
    const HostElementRecord wall = read(all.GetItem(i)->guid);
    const double low = kl::GetStoryLevel(wall.header.floorInd) + wall.wall.bottomOffset;
    const double high = low + wall.wall.height;
    // The story's own walls count at any height. Others must reach in: for a range from 3 to 6, a
    // wall from 0 to 3 stays out, one up to 3.2 is taken.
    if (wall.header.floorInd == story || (low < top - kReach && high > bottom + kReach)) add(wall);
  }
}
