/*
 * Creates one library part object as a section marker along the line from begin to end. The part's
 * name and optional settings come from the element types' XML, while storey and layer come from
 * the anchor element. Settings are parsed into the marker and its parameters first; position,
 * angle, size and text follow and so have the last word. A missing path, attribute or library
 * part, or a failed host call, ends in an exception, and success returns the new element's guid.
 */
#include "ElementTools/SectionMarker.hpp"

#include <cmath>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlLua/XmlToElem.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr const char* kMarkerPath = "elem/settings/sectionmarker";
constexpr Int32 kStrLibPartMissing = 23;
constexpr const char* kCreateFailed = "Creating marker failed";
constexpr double kMarkerB = 0.001;

}  // namespace

API_Guid CreateSectionMarker(const API_Coord& begin, const API_Coord& end, const API_Coord& side,
                             const HostElementRecord& anchor, const std::string& text) {
  const XMLItem node = ElemTypes().Root().GetChildByPath(kMarkerPath);
  if (node.IsEmpty()) XMLException::Throw(ElemTypes().Root(), "Path %s is missing.", kMarkerPath);
  const char* name = node.GetAttr("libname");
  if (name == nullptr) XMLException::Throw(node, "XML-Attribute %s missing.", "libname");
  Int32 part = 0;
  const GSErrCode found = kl::FindLibPart(name, part, nullptr, 0);
  if (found != NoError || part <= 0) {
    const std::string message = Settings().FormatStr(kStrLibPartMissing, name);
    // The search can report no error and still give no part, so that case needs an error code of
    // its own.
    kl::ThrowAcadException(found != NoError ? found : APIERR_BADNAME, "%s", message.c_str());
  }
  GSErrCode err = NoError;
  HostElementRecord marker = kl::NewObjectFromDefaults(part, &err);
  if (err != NoError) kl::ThrowAcadException(err, "%s", kCreateFailed);
  marker.header.floorInd = anchor.header.floorInd;
  marker.header.layer = anchor.header.layer;
  kl::CParamHandler params(true);
  params.OpenLibPartX(part);
  const XMLItem settings = node.GetChildByName("settings");
  if (!settings.IsEmpty()) {
    kl::CAcadXmlToElem converter;
    // The converter works on both the element and its parameters, so the defaults and the opened
    // part must be ready before it starts.
    converter.Init(&marker, &params);
    converter.ParseChildren(settings, false);
    converter.Finish();
  }
  // The side point on the marker's right: a point left of the line turns it round.
  API_Coord at = begin;
  double dx = end.x - begin.x, dy = end.y - begin.y;
  const double length = std::hypot(dx, dy);
  // The quotient is the side point's distance to the right of the line. For begin (0,0), end (0,4)
  // and side (-1,2) it is -4 / 4 = -1, so the marker starts at (0,4) and points down; side (1,2)
  // gives 1 and keeps the direction. A zero length skips the division and leaves the marker at
  // begin with angle 0.
  if (length > 0 && ((side.x - begin.x) * dy - (side.y - begin.y) * dx) / length < 0) {
    at = end;
    dx = -dx;
    dy = -dy;
  }
  marker.object.pos = at;
  marker.object.angle = std::atan2(dy, dx);
  // The size goes into both the object's ratios and its A and B parameters, so the two must be
  // changed together.
  marker.object.xRatio = length;
  marker.object.yRatio = kMarkerB;
  params.SetNum("A", length);
  params.SetNum("B", kMarkerB);
  params.SetStr("iText1", text.c_str());
  HostElementMemo memo{};
  err = params.GetMemoCopy(&memo, nullptr, nullptr);
  if (err == NoError) err = HostElementCreate(&marker, &memo);
  // The memo is released before the error is tested, because the throw below would skip it.
  kl::DisposeElemMemo(memo);
  if (err != NoError) kl::ThrowAcadException(err, "%s", kCreateFailed);
  return marker.header.guid;
}
