// The weight marker at a centre of gravity (SelectionWeight.hpp).
#include <cmath>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/SelectionWeight.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/OpEnv.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr const char* kMarkerPath = "elem/settings/weightmarker";
constexpr const char* kDefaultText = "#weightkg# kg";
constexpr Int32 kStrLibPartMissing = 23;
constexpr const char* kCreateFailed = "Creating weight marker failed - please check object tool defaults";

// A whole number as text: no locale, no grouping.
std::string Whole(double value) {
  if (!std::isfinite(value)) return "0";
  return std::to_string(std::llround(value));
}

void ReplaceAll(std::string& text, const std::string& tag, const std::string& with) {
  for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + with.size()))
    text.replace(at, tag.size(), with);
}

Int16 CommandStory() {
  if (CFrameOpEnv* env = CFrameOpEnv::Newest()) {
    kl::CAcadStoryInfo& stories = env->GetOutermost().Stories();
    if (stories.Count() == 0) stories.Load();
    return stories.info.actStory;
  }
  kl::CAcadStoryInfo stories;
  stories.Load();
  return stories.info.actStory;
}

}  // namespace

std::string FormatWeightText(const XMLItem& markerNode, double kg) {
  const char* own = markerNode.IsEmpty() ? nullptr : markerNode.GetAttr("text");
  std::string text = own != nullptr ? own : kDefaultText;
  ReplaceAll(text, "#weightkg#", Whole(kg));
  ReplaceAll(text, "#weightlb#", Whole(kg / kKgPerPound));
  return text;
}

API_Guid CreateWeightMarker(const Vec3D& centre, double kg) {
  const XMLItem node = ElemTypes().Root().GetChildByPath(kMarkerPath);
  if (node.IsEmpty()) XMLException::Throw(ElemTypes().Root(), "Path %s is missing.", kMarkerPath);
  const XMLItem settings = node.GetChildByName("settings");
  const char* name = node.GetAttr("libname");
  if (name == nullptr) XMLException::Throw(node, "XML-Attribute %s missing.", "libname");
  Int32 part = 0;
  const GSErrCode found = kl::FindLibPart(name, part, nullptr, 0);
  if (found != NoError || part <= 0) {
    const std::string text = Settings().FormatStr(kStrLibPartMissing, name);
    kl::ThrowAcadException(found != NoError ? found : APIERR_BADNAME, "%s", text.c_str());
  }
  GSErrCode err = NoError;
  HostElementRecord marker = kl::NewObjectFromDefaults(part, &err);
  if (err != NoError) kl::ThrowAcadException(err, "%s", kCreateFailed);
  const Int16 story = CommandStory();
  marker.header.floorInd = story;
  marker.object.pos = API_Coord{centre.x, centre.y};
  marker.object.level = centre.z - kl::GetStoryLevel(story);
  kl::CParamHandler params(true);
  params.OpenLibPartX(part);
  if (!settings.IsEmpty()) {
    kl::CAcadXmlToElem converter;
    converter.Init(&marker, &params);
    converter.ParseChildren(settings, false);
    converter.Finish();
  }
  params.SetNum("A", marker.object.xRatio);
  params.SetNum("B", marker.object.yRatio);
  params.SetStr("iText", FormatWeightText(node, kg).c_str());
  HostElementMemo memo{};
  err = params.GetMemoCopy(&memo, nullptr, nullptr);
  if (err == NoError) err = HostElementCreate(&marker, &memo);
  kl::DisposeElemMemo(memo);
  if (err != NoError) kl::ThrowAcadException(err, "%s", kCreateFailed);
  return marker.header.guid;
}
