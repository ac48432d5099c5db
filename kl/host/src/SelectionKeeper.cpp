// Element selection with layer and story checks (see KlHost/SelectionKeeper.hpp).
#include "KlHost/SelectionKeeper.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Guards.hpp"
#include "KlUi/Messages.hpp"
#include "KlUi/UiHelpers.hpp"

namespace kl {
namespace {

constexpr Int32 kYesNoCancelWarning = 0x33;
constexpr Int32 kOkCancelWarning = 0x31;
constexpr Int32 kAnswerCancel = 2;
constexpr Int32 kAnswerYes = 6;
constexpr Int32 kAnswerNo = 7;
// Formatted text is cut to this size less the terminating null, 4095 characters, so a very long
// list of layer lines loses its end.
constexpr std::size_t kMessageSize = 4096;

// A plan box extent below this is a point: it is widened by kPointMargin on each side.
constexpr double kPointExtent = 0.00001;
constexpr double kPointMargin = 0.05;
// The floor plan zooms in when its view is more than kZoomInFactor times the
// elements' extent (taken as at least kZoomMinExtent).
constexpr double kZoomInFactor = 10.0;
constexpr double kZoomMinExtent = 5.0;
// Each extent of a bounds result is at least this.
constexpr double kMinBoundsExtent = 1.0;

// The format must hold one conversion that takes a string; the overload below needs one that takes
// an int.
std::string Format(const std::string& format, const char* arg) {
  std::vector<char> out(kMessageSize);
  std::snprintf(out.data(), out.size(), format.c_str(), arg);
  return out.data();
}
std::string Format(const std::string& format, int arg) {
  std::vector<char> out(kMessageSize);
  std::snprintf(out.data(), out.size(), format.c_str(), arg);
  return out.data();
}

Int32 Ask(Int32 type, const std::string& text) { return kl::MsgBox(type, text.c_str(), nullptr); }

// Selector 0 fills the box from the host; every other value hands the box to the host as the new
// zoom.
GSErrCode Zoom(UInt32 selector, API_Box& box) { return selector == 0 ? HostDatabase_GetZoom(&box) : HostDatabase_SetZoom(&box); }

}  // namespace

std::string CAcadElemSelect::Message(Int32 index) const {
  char buffer[1024];
  LoadResString(buffer, sizeof buffer, messageList_, index);
  return buffer;
}

void CAcadElemSelect::Clear() {
  stories_.clear();
  layers_.clear();
  elements_.clear();
  listed_.clear();
}

// The GUID decides what is a duplicate: a second record of a listed element is refused, even if
// its other data differ. OnAddElem runs before the element is stored, so it sees the selection
// without it.
bool CAcadElemSelect::AddElem(const HostElementRecord& element) {
  if (GuidSetContains(listed_, element.header.guid)) return false;
  OnAddElem(element);
  stories_.insert(element.header.floorInd);
  layers_.insert(element.header.layer);
  elements_.push_back(element);
  listed_.insert(element.header.guid);
  return true;
}

// False has two meanings here: the host could not read the element, or it is already listed.
bool CAcadElemSelect::AddElemByGuid(const API_Guid& guid) {
  HostElementRecord element{};
  element.header.guid = guid;
  if (ACAPI_Element_Get(&element, 0) != NoError) return false;
  return AddElem(element);
}

// The predicate is a plain function pointer, so it cannot capture; whatever it compares with must
// come through the set.
void CAcadElemSelect::RemoveIf(bool (*drop)(const HostElementRecord&, const std::set<Int32>&),
                               const std::set<Int32>& set) {
  elements_.erase(std::remove_if(elements_.begin(), elements_.end(),
                                 [&](const HostElementRecord& e) {
                                   if (!drop(e, set)) return false;
                                   // The GUID has to go while the record is being judged: after
                                   // remove_if has moved the kept elements forward, the tail no
                                   // longer reliably holds the dropped ones. Once its GUID is
                                   // gone, an element can be added again.
                                   listed_.erase(e.header.guid);
                                   return true;
                                 }),
                  elements_.end());
}

// Gathers the hidden layers of the selection and settles what happens to them; false means the
// user cancelled. When layers are to be shown, a line is noted just for a layer the host would not
// change; when the user is to be asked, for each hidden layer. With neither flag no line arises
// and the result is true.
bool CAcadElemSelect::CheckLayers(Int32 flags) {
  std::set<Int32> hidden;
  std::string lines;
  auto addLine = [&](const std::string& line) {
    if (!lines.empty()) lines += "\n";
    lines += line;
  };
  for (Int32 layer : layers_) {
    HostAttributeRecord attr{};
    attr.header.typeID = HostAttrType::Layer;
    attr.header.index = layer;
    // A layer that cannot be read is treated like a visible one and passed over.
    if (HostAttributeGet(&attr) != NoError || (attr.header.flags & HostLayerFlag::Hidden) == 0) continue;
    hidden.insert(layer);
    // The length is bounded by the field's size, so a name that fills the field without a
    // terminating null is not read past its end.
    const std::string name(attr.header.name, strnlen(attr.header.name, sizeof attr.header.name));
    if ((flags & kShowHiddenLayers) != 0) {
      attr.header.flags = static_cast<Int16>(attr.header.flags & ~HostLayerFlag::Hidden);
      if (HostAttributeModify(&attr, nullptr) != NoError) addLine(Format(Message(kMsgLayerNotShown), name.c_str()));
    } else if ((flags & kAskHiddenLayers) != 0) {
      addLine(Format(Message(kMsgLayerHidden), name.c_str()));
    }
  }
  // A silent call ends here without a question, even if some layers stayed hidden.
  if (lines.empty() || (flags & kSilent) != 0) return true;

  if ((flags & kAskHiddenLayers) != 0) {
    switch (Ask(kYesNoCancelWarning, Format(Message(kMsgAskHiddenLayers), lines.c_str()))) {
      case kAnswerCancel: return false;
      case kAnswerNo:
        // Here the set names the layers to drop; the elements on them leave the selection and the
        // layers stay hidden.
        RemoveIf([](const HostElementRecord& e, const std::set<Int32>& s) { return s.count(e.header.layer) != 0; },
                 hidden);
        return true;
      // The second pass shows the layers. It cannot come back here because the asking flag is
      // cleared; if a layer could not be shown, it ends at the question below instead.
      case kAnswerYes: return CheckLayers((flags & ~kAskHiddenLayers) | kShowHiddenLayers);
      default: return true;
    }
  }
  return Ask(kOkCancelWarning, Format(Message(kMsgContinueAnyway), lines.c_str())) != kAnswerCancel;
}

// Brings the floor plan to a story that suits the elements; false means the user cancelled. The
// set is ordered, so its first entry is the lowest story.
bool CAcadElemSelect::CheckStories() {
  if (stories_.empty()) return true;
  const Int32 lowest = *stories_.begin();
  auto makeCurrent = [](Int32 story) {
    HostStoryCmd cmd{};
    cmd.action = 0;
    cmd.index = static_cast<Int16>(story);
    HostEnvironment_StoryCommand(&cmd);
  };
  auto currentStory = [](Int32* story) {
    HostStoryInfo info{};
    const bool ok = HostEnvironment_GetStoryInfo(&info) == NoError;
    // The handle is freed whether or not the call succeeded, so the result is kept in ok first.
    if (info.data != nullptr) BMKillHandle(&info.data);
    *story = info.actStory;
    return ok;
  };

  Int32 current = 0;
  if ((flags_ & (kLowestStory | kSilent)) != 0) {
    // Without questions, the current story is left alone if it holds one of the elements. With
    // elements on stories 1 and 3, story 3 stays current, but story 2 gives way to 1. If the
    // current story cannot be read, nothing is switched.
    if (currentStory(&current) && stories_.count(current) == 0) makeCurrent(lowest);
    return true;
  }
  if (stories_.size() > 1) {
    switch (Ask(kYesNoCancelWarning, Format(Message(kMsgMultipleStories), static_cast<int>(stories_.size())))) {
      case kAnswerCancel: return false;
      case kAnswerYes: {
        const std::set<Int32> keep{lowest};
        // The set names the story to keep, the reverse of its use in CheckLayers. An answer of No
        // keeps all elements, yet the lowest story is still made current below.
        RemoveIf([](const HostElementRecord& e, const std::set<Int32>& s) { return s.count(e.header.floorInd) == 0; },
                 keep);
        break;
      }
      default: break;
    }
  } else if (currentStory(&current) && current == lowest) {
    return true;
  }
  makeCurrent(lowest);
  return true;
}

GSErrCode CAcadElemSelect::CalcElemBounds(const HostElementRecord& element, API_Box3D& box) {
  return HostDatabase_GetElementBox(&element.header, &box);
}

// False with NoError in error means that no element gave a box; any other code means that
// switching the view or switching back failed.
bool CAcadElemSelect::CalcBounds(API_Box3D& box, GSErrCode* error) {
  if (error != nullptr) *error = NoError;
  // The box starts inside out, so the first element's box replaces every side. It stays that way
  // if no box is read, so the result must be checked before the box is used.
  box = API_Box3D{1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
  CAcadDatabaseKeeper keeper(true);
  // Boxes read in another view would be that view's: no bounds instead.
  if (keeper.Error() != NoError) {
    if (error != nullptr) *error = keeper.Error();
    return false;
  }
  CAcadWaitCursor wait;
  bool any = false;
  for (const HostElementRecord& e : elements_) {
    API_Box3D b{};
    if (CalcElemBounds(e, b) != NoError) continue;
    any = true;
    box.xMin = std::min(box.xMin, b.xMin);
    box.yMin = std::min(box.yMin, b.yMin);
    box.zMin = std::min(box.zMin, b.zMin);
    box.xMax = std::max(box.xMax, b.xMax);
    box.yMax = std::max(box.yMax, b.yMax);
    box.zMax = std::max(box.zMax, b.zMax);
  }
  if (any) {
    // A short extent grows to the minimum about its middle: 3.0 to 3.2 has its middle at 3.1 and
    // becomes 2.6 to 3.6.
    auto widen = [](double& lo, double& hi) {
      if (hi - lo > kMinBoundsExtent) return;
      const double mid = (lo + hi) / 2;
      lo = mid - kMinBoundsExtent / 2;
      hi = mid + kMinBoundsExtent / 2;
    };
    widen(box.xMin, box.xMax);
    widen(box.yMin, box.yMax);
    widen(box.zMin, box.zMax);
  }
  // Released by hand rather than left to the destructor, because a failed return to the view must
  // reach the caller, even when bounds were found.
  const GSErrCode back = keeper.Release();
  if (back != NoError) {
    if (error != nullptr) *error = back;
    return false;
  }
  return any;
}

// Returns true on every path: a failed zoom is reported but does not undo the selection.
bool CAcadElemSelect::ZoomToElements() {
  API_Box3D bounds{};
  GSErrCode boundsError = NoError;
  if (!CalcBounds(bounds, &boundsError)) {
    // The selection stands; only the zoom is left out, and the user told why.
    if (boundsError != NoError) ShowAcadError(boundsError, "Reading the elements' bounds on the floor plan failed");
    return true;
  }
  API_Box plan{bounds.xMin, bounds.yMin, bounds.xMax, bounds.yMax};
  auto widenPoint = [](double& lo, double& hi) {
    if (hi - lo >= kPointExtent) return;
    lo -= kPointMargin;
    hi += kPointMargin;
  };
  widenPoint(plan.xMin, plan.xMax);
  widenPoint(plan.yMin, plan.yMax);
  API_Box zoom{};
  GSErrCode err = Zoom(0, zoom);
  if (err != NoError) {
    ShowAcadError(err, "Reading the zoom failed");
    return true;
  }
  const bool inside =
      plan.xMin >= zoom.xMin && plan.xMax <= zoom.xMax && plan.yMin >= zoom.yMin && plan.yMax <= zoom.yMax;
  const double zw = zoom.xMax - zoom.xMin, zh = zoom.yMax - zoom.yMin;
  const double pw = plan.xMax - plan.xMin, ph = plan.yMax - plan.yMin;
  // With a view from 0 to 40 and elements from 50 to 60, 15 is added on each side, giving 35 to
  // 75: again 40 wide. If the view is not larger both ways, the elements' own box becomes the
  // zoom.
  if (!inside && zw > pw && zh > ph) {
    // Keep the view's size and centre it on the elements.
    plan.xMin -= (zw - pw) / 2;
    plan.xMax += (zw - pw) / 2;
    plan.yMin -= (zh - ph) / 2;
    plan.yMax += (zh - ph) / 2;
  }
  // Both directions must be far too large. Elements 2 by 2 count as 5 by 5, so the view must be
  // more than 50 wide and more than 50 high.
  const bool farOut = zw > kZoomInFactor * std::max(kZoomMinExtent, pw) &&
                      zh > kZoomInFactor * std::max(kZoomMinExtent, ph);
  if (!inside || farOut) {
    err = Zoom(1, plan);
    if (err != NoError) ShowAcadError(err, "Zooming to the elements failed");
  }
  HostDatabase_Rebuild();
  return true;
}

// Keeping the selection suppresses both clearing and selecting, while the zoom and the 3D rebuild
// still follow their own flags. An empty list still clears the selection if asked to.
bool CAcadElemSelect::DoSelect(Int32 mode) {
  const bool changeSelection = (flags_ & kKeepSelection) == 0;
  if ((flags_ & kClearSelection) != 0 && changeSelection) {
    // A selection the host would not empty is not the one asked for.
    const GSErrCode cleared = HostSelectionClear();
    if (cleared != NoError) {
      ShowAcadError(cleared, "Emptying the selection failed");
      return false;
    }
  }
  if (elements_.empty()) return true;
  CAcadWaitCursor wait;

  std::vector<API_Neig> neigs;
  neigs.reserve(elements_.size());
  for (const HostElementRecord& stored : elements_) {
    // The header is read afresh, with the stored one as fallback. An element that yields no
    // API_Neig is left out without an error.
    HostElementRecord fresh{};
    const HostElementHeader* head = &stored.header;
    if (GetElemByGuid(stored.header.typeID, stored.header.guid, fresh) == NoError) head = &fresh.header;
    API_Neig neig{};
    if (ElemHeadToNeig(neig, *head)) neigs.push_back(neig);
  }
  // A lambda because the same list is selected twice when the 3D window is the target: before the
  // switch and again after it.
  auto selectAll = [&]() -> GSErrCode {
    if (!changeSelection || neigs.empty()) return NoError;
    return HostSelectionSelect(neigs.data(), static_cast<Int32>(neigs.size()), true);
  };
  GSErrCode err = selectAll();
  if (err != NoError) {
    ShowAcadError(err, "Selecting the elements failed");
    return false;
  }

  if (mode == k3DWindow) {
    CAcadDatabaseKeeper keeper;
    const Int32 window = HostDatabaseType::ThreeD;
    // Without the current database there is nothing to come back to: no switch.
    err = keeper.Error() != NoError ? keeper.Error() : HostDoCommand_ChangeWindow(&window, nullptr);
    // A failed switch is shown but does not by itself fail the call, since the selection above has
    // already been made.
    if (err != NoError) {
      ShowAcadError(err, "Switching to the 3D window failed");
    } else {
      if ((flags_ & kClearSelection) != 0 && changeSelection) err = HostSelectionClear();
      if (err == NoError) err = selectAll();
      if (err != NoError) {
        ShowAcadError(err, "Selecting the elements in the 3D window failed");
        keeper.Release();
        return false;
      }
    }
    if ((flags_ & kRebuild3D) != 0) HostDoCommand_Rebuild();
    const GSErrCode back = keeper.Release();
    if (back != NoError) {
      ShowAcadError(back, "Switching back to the window failed");
      return false;
    }
    return true;
  }
  if (mode == kFloorPlan && (flags_ & kZoom) != 0) return ZoomToElements();
  return true;
}

// The checks come before DoSelect because their answers can remove elements. Stories matter just
// for the floor plan.
bool CAcadElemSelect::Select() {
  HostWindowInfo window{};
  if (HostDatabase_GetWindowInfo(&window) != NoError) return false;
  if (!CheckLayers(flags_)) return false;
  if (window.typeID == HostDatabaseType::FloorPlan) {
    if (!CheckStories()) return false;
    return DoSelect(kFloorPlan);
  }
  return DoSelect(window.typeID == HostDatabaseType::ThreeD ? k3DWindow : kOtherWindow);
}

// Selects the elements on the floor plan, has the host show that selection in 3D, then restores
// the earlier selection.
bool CAcadElemSelect::ShowIn3D() {
  std::vector<API_Guid> earlier;
  {
    CAcadDatabaseKeeper keeper(true);
    if (keeper.Error() != NoError) return false;
    const Int32 was = keeper.Saved().typeID;
    if (was != HostDatabaseType::FloorPlan && was != 2) return false;

    // The earlier selection is read whole before anything changes, or nothing is
    // shown: a selection that could not be read could not be put back.
    HostSelectionInfo info{};
    GSHandle handle = nullptr;
    const GSErrCode read = HostSelectionGet(&info, &handle, false, true, 0);
    if (read == NoError && handle != nullptr) {
      const std::size_t n = static_cast<std::size_t>(BMGetHandleSize(handle)) / sizeof(API_Neig);
      for (std::size_t i = 0; i < n; ++i) earlier.push_back(reinterpret_cast<const API_Neig*>(*handle)[i].guid);
    }
    // Both handles are freed before the result is tested, so the early return leaks neither.
    // APIERR_NOSEL is accepted: the earlier selection was simply empty.
    BMKillHandle(&handle);
    BMKillHandle(&info.marquee);
    if (read != NoError && read != APIERR_NOSEL) return false;

    // A separate object leaves this one's elements and flags untouched. Its flags make both checks
    // pass without a question. An element that can no longer be read is skipped here, unlike in
    // the restoring below.
    CAcadElemSelect temp(0, kClearSelection | kShowHiddenLayers | kLowestStory | kSilent);
    for (const HostElementRecord& e : elements_) temp.AddElemByGuid(e.header.guid);
    bool shown = true;
    if (temp.CheckLayers(temp.Flags()) && temp.CheckStories()) shown = temp.DoSelect(kFloorPlan);
    if (keeper.Release() != NoError) return false;
    if (shown) shown = HostDoCommand_ShowSelectionIn3D() == NoError;

    // The earlier selection is put back on the floor plan, also after a failed
    // showing, or the call fails: an element of it the host cannot read again, or
    // a selection the host refuses, is a failure, not a smaller selection.
    CAcadDatabaseKeeper again(true);
    if (again.Error() != NoError) return false;
    // Clearing also empties the GUID list; otherwise an element both shown and selected earlier
    // would be refused as a duplicate, and the call would fail.
    temp.Clear();
    for (const API_Guid& guid : earlier)
      if (!temp.AddElemByGuid(guid)) return false;
    if (temp.CheckLayers(temp.Flags()) && temp.CheckStories() && !temp.DoSelect(kFloorPlan)) return false;
    HostDoCommand_Rebuild();
    HostDoCommand_Redraw();
    if (again.Release() != NoError) return false;
    // The failed showing is reported only now, after the earlier selection is back.
    if (!shown) return false;
  }
  return true;
}

}  // namespace kl
