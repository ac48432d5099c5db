// Oversizes of a wall's openings, and the handler's oversize setter.
#include "KlHost/ForceOverSize.hpp"

#include <cstring>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlUi/TextBuf.hpp"

namespace kl {
namespace {

// ApplyToWall tests this against the window's own header, so no library lookup is needed for it,
// unlike the two excluded parts below.
constexpr UInt32 kVariationWAEN = 0x5741454E;  // windows of this variation are never changed
// Openings carry a library index, not this text, so ApplyToWall first turns both identifiers into
// indexes with FindLibPart.
constexpr const char* kExcludedDoor = "{F6FAB810-3A56-4C74-8EB8-B58738A9EE9B}-{00000000-0000-0000-0000-000000000000}";
constexpr const char* kExcludedWindow = "{05A15B9B-AA9A-4D38-AE53-95C335CFA1BB}-{00000000-0000-0000-0000-000000000000}";

// A missing parameter and an array parameter both give false, because the setter below writes one
// plain number to each name.
bool IsScalar(CParamHandler& h, const char* name) {
  const HostAddParType* r = h.FindParam(name);
  return r != nullptr && r->typeMod != HostParType::ArrayKind;
}

}  // namespace

// All four names are checked before the first write, so false means that nothing was set and the
// caller can try another set of names. True means that the names fit, even when every value was
// unset and nothing was written.
bool CParamHandler::SetOversizeNames(const char* left, const char* right, const char* upper, const char* lower,
                                     double upperValue, double lowerValue, double sides) {
  for (const char* name : {left, right, upper, lower})
    if (!IsScalar(*this, name)) return false;
  // A value at or below kOversizeUnset leaves its parameter as it is; the one sides value goes to
  // both left and right.
  if (sides > kOversizeUnset) {
    SetNum(left, sides);
    SetNum(right, sides);
  }
  if (upperValue > kOversizeUnset) SetNum(upper, upperValue);
  if (lowerValue > kOversizeUnset) SetNum(lower, lowerValue);
  return true;
}

// Tries three sets of parameter names in turn and stops at the first that fits whole. False means
// that none fitted; an element that is neither window nor door gives true untouched. With close
// false the changed handler stays open for the caller to close.
bool CAcadForceOverSize::SetOversizeParams(const HostElementRecord& opening, CParamHandler& handler, double upper,
                                           double lower, double sides, bool close) {
  const Int32 type = opening.header.typeID;
  if (type != HostElemType::Window && type != HostElemType::Door) return true;
  bool found = handler.SetOversizeNames("xl", "xr", "yu", "yl", upper, lower, sides);
  if (found)
    handler.SetNum("ovr", 1.0);
  else
    found = handler.SetOversizeNames("gs_left_oversize", "gs_right_oversize", "gs_upper_oversize",
                                     "gs_lower_oversize", upper, lower, sides) ||
            handler.SetOversizeNames("ac_left_oversize", "ac_right_oversize", "ac_upper_oversize",
                                     "ac_lower_oversize", upper, lower, sides);
  if (!found) {
    HostLibPartRecord part{};
    part.typeID = type == HostElemType::Window ? HostLibType::Window : HostLibType::Door;
    part.index = opening.opening.libInd;
    std::string name = "???";
    if (HostLibPartGet(&part) == NoError) {
      std::size_t n = 0;
      while (n < 255 && part.docu_UName[n] != 0) ++n;
      name = GS::FromUtf16(std::u16string(part.docu_UName, n), CC_Default);
    }
    names_.insert(name);
    return false;
  }
  // A failed close ends the whole run with an exception that carries the opening's GUID, so
  // ApplyToWall does not reach the openings after it.
  if (close && !handler.Close(nullptr, nullptr, true))
    ThrowAcadExceptionGuid(handler.GetErrCode(), opening.header.guid);
  return true;
}

void CAcadForceOverSize::ApplyToWall(const HostElementRecord& wall, const ForceOverSizeSettings& settings) {
  Int32 excludedDoor = 0, excludedWindow = 0;
  FindLibPart(kExcludedDoor, excludedDoor, nullptr, HostLibType::Door);
  FindLibPart(kExcludedWindow, excludedWindow, nullptr, HostLibType::Window);
  for (Int32 type : {HostElemType::Window, HostElemType::Door}) {
    const bool isWindow = type == HostElemType::Window;
    CAcadGuidList openings;
    openings.FillWallOpenings(wall.header.guid, type);
    for (const API_Guid& guid : openings.guids) {
      HostElementRecord rec{};
      rec.header.typeID = type;
      rec.header.guid = guid;
      if (ACAPI_Element_Get(&rec, 0) != NoError) continue;
      if (isWindow && (rec.header.variationID == kVariationWAEN || rec.opening.libInd == excludedWindow ||
                       !settings.windowsOn))
        continue;
      if (!isWindow && (rec.opening.libInd == excludedDoor || !settings.doorsOn)) continue;
      // True from Filter means leave this opening alone.
      if (Filter(rec)) continue;
      // Made anew in each pass, so no parameters carry over from one opening to the next.
      CParamHandlerDiscard handler;
      if (!handler.OpenElem(rec, true, true)) continue;
      if (isWindow)
        SetOversizeParams(rec, handler, settings.windowUpper, settings.windowLower, settings.windowSides, true);
      else
        SetOversizeParams(rec, handler, settings.doorUpper, settings.doorLower, settings.doorSides, true);
    }
  }
}

// One name to a line, and the count as result. ApplyToWall does not clear the names, so they add
// up over several walls.
int CAcadForceOverSize::ListNames(CTextBuf& text) const {
  text.Clear();
  for (const std::string& name : names_) {
    text.Append(name.c_str());
    text.Append("\n");
  }
  return int(names_.size());
}

}  // namespace kl
