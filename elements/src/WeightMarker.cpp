// The weight marker at a centre of gravity (SelectionWeight.hpp).
#include <cmath>
#include <string>

#include "Elements/MarkerObject.hpp"
#include "Elements/SelectionWeight.hpp"
#include "KlHost/StoryInfo.hpp"
#include "Plank/OpEnv.hpp"

namespace {

// Creates a marker object at a given point with a weight written as its text. CreateWeightMarker
// fills the record, applies the settings, and only then sets parameters and creates the object.
// The label comes from the settings node's text, else from kDefaultText.
constexpr const char* kMarkerPath = "elem/settings/weightmarker";
constexpr const char* kDefaultText = "#weightkg# kg";
constexpr const char* kCreateFailed = "Creating weight marker failed - please check object tool defaults";

// A whole number as text: no locale, no grouping.
std::string Whole(double value) {
  // llround has no defined result for NaN or infinity.
  if (!std::isfinite(value)) return "0";
  return std::to_string(std::llround(value));
}

void ReplaceAll(std::string& text, const std::string& tag, const std::string& with) {
  // The search resumes behind the inserted text, so a replacement holding the tag cannot loop
  // forever.
  for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + with.size()))
    text.replace(at, tag.size(), with);
}

Int16 CommandStory(const CFrameCmdContext& ctx) {
  kl::CAcadStoryInfo& stories = ctx.Scope().Stories();
  if (stories.Count() == 0) stories.Load();
  return stories.info.actStory;
}

}  // namespace

std::string FormatWeightText(const XMLItem& markerNode, double kg) {
  const char* own = markerNode.IsEmpty() ? nullptr : markerNode.GetAttr("text");
  std::string text = own != nullptr ? own : kDefaultText;
  ReplaceAll(text, "#weightkg#", Whole(kg));
  // Pounds come from the unrounded kilograms: 10.4 kg gives 10 and 23, not 22.
  ReplaceAll(text, "#weightlb#", Whole(kg / kKgPerPound));
  return text;
}

API_Guid CreateWeightMarker(const CFrameCmdContext& ctx, const Vec3D& centre, double kg) {
  CFrameMarkerObject marker(ctx.Services(), kMarkerPath, kCreateFailed);
  const Int16 story = CommandStory(ctx);
  marker.record.header.floorInd = story;
  marker.record.object.pos = API_Coord{centre.x, centre.y};
  // The level is relative to the story: z 5.2 on a story at 3.0 gives 2.2.
  marker.record.object.level = centre.z - kl::GetStoryLevel(story);
  marker.ApplySettings();
  // Read after ApplySettings, so the parameters match the ratios it leaves in the record.
  marker.params.SetNum("A", marker.record.object.xRatio);
  marker.params.SetNum("B", marker.record.object.yRatio);
  marker.params.SetStr("iText", FormatWeightText(marker.node, kg).c_str());
  return marker.Create();
}
