// The cut-and-join tool: the settings block "TBCJ", the pick of the cutting place
// and the page's cut and join commands.
#include "Palettes/CutJoinCommand.hpp"

#include <cmath>
#include <cstring>
#include <memory>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/Tolerances.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/UiServices.hpp"
#include "KlHost/ViewPlane.hpp"
#include "KlUi/Messages.hpp"
#include "Operations/PlankJoin.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpText/TextFormat.hpp"

namespace {

// Cuts planks at a place picked by the user, or joins planks that lie in line, and reports how
// many were affected. Both commands gather their planks first, outside the undo step, so a
// cancelled pick or a failed read changes no plank. RunCountingCommand then does the work as one
// undo step and drops that step when the count is 0. PickCuttingPlace turns clicks in a plan,
// section or other window into world points and a plane for the cut. The page's settings travel
// through CFrameCutSettings to a fixed-offset block in the configuration.
constexpr Int32 kCutSettingsVersion = 0;
constexpr Int32 kStrJointTypes = 29;        // "Perpendicular cut,Perpendicular to drawing plane,Simple scarf"
constexpr Int32 kStrCuttingPlace = 30;      // "Click to cutting place"
constexpr Int32 kStrNoPlankObject = 31;     // "Cannot find any plank object"
constexpr Int32 kStrNothingToCut = 32;      // "Cannot find any plank to cut"
constexpr Int32 kStrSearchAll = 33;         // "Searching all planks from the cutting place"
constexpr Int32 kStrCutSelected = 34;       // "Cut or join selected planks"
constexpr Int32 kStrNothingToJoin = 35;     // "Cannot find any plank to join from targets."
constexpr Int32 kStrCutCount = 41;          // "Cut %d pcs"
constexpr Int32 kStrJoinCount = 42;         // "Joined %d pcs"
constexpr Int32 kStrSelectInSection = 152;  // "Please select operation targets in section."
constexpr Int32 kJointEntries = 2;          // the popup offers the first two joint types
// CountSaves: a message when nothing was affected.
constexpr UInt32 kCountSavesMessage = 1;

// Sets the busy counter and the interactive-input flag for one pick, and clears
// both however the pick ends.
struct PickScope {
  // The nonzero counter also makes a second PickCuttingPlace return at once while this pick is
  // still waiting for the user.
  PickScope() {
    PaletteBusyCounter() = 1;
    InteractiveInputFlag() = 1;
  }
  ~PickScope() {
    // Plain zero is right here instead of a restored value, because PickCuttingPlace creates the
    // scope only after finding the counter at 0.
    PaletteBusyCounter() = 0;
    InteractiveInputFlag() = 0;
  }
  PickScope(const PickScope&) = delete;
  PickScope& operator=(const PickScope&) = delete;
};

// The plank of every element of the list, each element read on the floor plan.
// Unlike a plain fill of the plank list, an element that cannot be read fails
// the pick (kl::CAcadException) instead of being left out of the cut.
void AddListChecked(const CFrameCmdContext& ctx, CFramePlankList& planks, const kl::CElemListHolder& list,
                    UInt32 flags) {
  // Starts empty and is filled by the host call; the view type found decides whether a switch to
  // the floor plan is needed.
  HostDatabaseInfo now{};
  const GSErrCode current = HostDatabase(HostSel("GDAT"), &now, nullptr, nullptr);
  if (current != NoError) kl::ThrowAcadException(current, "Reading the current view failed");
  // Reading from the floor plan or the 3D window needs no switch; from other views, such as a
  // section, the keeper changes to the floor plan for as long as it lives.
  const bool switchView = now.typeID != HostDatabaseType::FloorPlan && now.typeID != HostDatabaseType::ThreeD;
  kl::CAcadDatabaseKeeper keeper(switchView);
  // Checked before the loop, since reading on after a failed switch would take the elements from
  // the wrong view.
  if (keeper.Error() != NoError) kl::ThrowAcadException(keeper.Error(), "Switching to the floor plan failed");
  CFrameOpEnv* env = ctx.Innermost();
  for (std::size_t i = 0; i < list.Count(); ++i) {
    HostElementRecord record{};
    const kl::CElemListHolder::CElem* item = list.GetItem(i);
    const GSErrCode read = list.GetElem(i, record);
    if (read != NoError) kl::ThrowAcadExceptionGuid(read, item->guid, "Reading the plank to cut failed");
    planks.AddElem(record, flags);  // a refused read throws: the pick fails
    // An element reached through its section drawing is entered in the innermost environment
    // together with that drawing; elements selected directly have none to note.
    if (item->viaSectElem && env != nullptr) env->SetSectionElem(item->guid, item->sectElem);
  }
}

// The selected elements (as the floor-plan elements they show), or with nothing
// selected every library-part object on a shown layer of the current story.
// Answers whether the search of all objects was made.
bool CollectPlanksToCut(const CFrameCmdContext& ctx, CFramePlankList& planks, UInt32 flags) {
  planks.Clear();
  kl::CElemListHolder selection;
  selection.sectionToParent = true;
  GSErrCode err = selection.FillFromSelection(0, false, true, false, true);
  // An empty selection is a normal answer, not a failure: it leads on to the search of all objects
  // below.
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "Reading the selection failed");
  if (selection.Count() > 0) {
    AddListChecked(ctx, planks, selection, flags);
    // False tells PickCuttingPlace that the user named the planks, which is what it demands in a
    // section window.
    return false;
  }
  kl::CElemListHolder objects;
  err = objects.Fill(HostElemType::Object, HostFilter::OnVisLayer | HostFilter::OnActFloor, true);
  if (err != NoError) kl::ThrowAcadException(err, "Listing the planks failed");
  AddListChecked(ctx, planks, objects, flags);
  return true;
}

bool AnythingSelected() {
  kl::CElemListHolder selection;
  // The result code is not looked at: this answer just picks a text for the page, and a failed
  // read counts as whatever the list then holds.
  selection.FillFromSelection(0, false, false, false, true);
  return selection.Count() > 0;
}

// The orthogonal foot of p on the plane.
FrameVec OntoPlane(const FrameVec& p, const PlaneEq& plane) {
  // Dividing by the squared length lets t scale the normal directly. For the plane z = 3, that is
  // {0, 0, 1, -3}, and p = (1, 2, 5), t is 2 and the foot is (1, 2, 3). A zero normal gives t = 0
  // and returns p unchanged.
  const double n2 = plane.a * plane.a + plane.b * plane.b + plane.c * plane.c;
  const double t = n2 > 0 ? plane.SignedDistance(p) / n2 : 0;
  return {p.x - t * plane.a, p.y - t * plane.b, p.z - t * plane.c};
}

// p moved vertically onto a plane that is not vertical.
FrameVec VerticallyOntoPlane(const FrameVec& p, const PlaneEq& plane) {
  // A nearly vertical plane has no usable height above x and y, and dividing by its tiny c would
  // throw the point far away, so p comes back as it is.
  if (std::fabs(plane.c) < kVerticalPlaneNormalZ) return p;
  // Solves the plane equation for z and keeps x and y. For the sloping plane {0, -1, 1, 0}, where
  // z equals y, the point (2, 3, 0) becomes (2, 3, 3).
  return {p.x, p.y, -(plane.a * p.x + plane.b * p.y + plane.d) / plane.c};
}

// Used for failures while planks are gathered, before RunCountingCommand and its own reporting
// take over.
void Report(const CFrameServices& services, const std::exception& e, bool silent) {
  if (silent)
    services.LogException(e, nullptr);
  else
    services.AlertException(e, nullptr);
}

// Runs the command's work as one undo step. work answers the count; 0 makes no
// step (the message of `nothing` instead). Exceptions are reported after the step.
GSErrCode RunCountingCommand(CFrameOpEnv& env, Int32 nothing, bool silent, const std::function<int()>& work,
                             int& count) {
  const CFrameServices& services = env.Context().Services();
  const auto report = [&services, silent](const std::exception& e, const char* context) {
    if (silent)
      services.LogException(e, context);
    else
      services.AlertException(e, context);
  };
  count = 0;
  const std::string undoName = services.Texts().UndoName();
  // Starts true so that an error from the host before the work has run is returned as that error
  // and not shown as nothing found.
  bool found = true;
  try {
    const GSErrCode err = kl::CallUndoableCommand(undoName.c_str(), [&]() -> GSErrCode {
      env.Begin(true);
      count = work();
      found = count > 0;
      if (!found) {
        env.End();
        // The cancel code makes the host drop the undo step; the message waits until the step is
        // over.
        return APIERR_CANCEL;
      }
      // A failed close also cancels the step, and the exception it kept is fetched through
      // CloseFailure below.
      return env.Close(nullptr, false) ? NoError : APIERR_CANCEL;
    });
    if (!found) {
      kl::MsgBox(0, services.Format(nothing).c_str(), nullptr);
      return APIERR_CANCEL;
    }
    // A cancel without a kept exception is returned with no report, as there is nothing to tell.
    if (err != NoError)
      if (const std::exception* failure = env.CloseFailure()) report(*failure, "CFrameOpEnv::Close");
    return err;
  } catch (const kl::CAcadException& e) {
    // This handler stands before the general one so that the host's own error code reaches the
    // caller; other exceptions become kFrameError.
    report(e, nullptr);
    return kl::ErrorCodeOr(e, kFrameError);
  } catch (const std::exception& e) {
    report(e, nullptr);
    return kFrameError;
  }
}

}  // namespace

CFrameCutSettings CutToolSettingsFromPage(const CFrameCutToolPage& page) {
  CFrameCutSettings settings;
  settings.side = 0;  // the operation cut dialog's fields stay zero
  settings.mode = page.jointEntry;
  // Mode 1 cuts the one plank that is clicked; mode 2 cuts the selected or all found planks along
  // a line. Any entry other than 1 counts as 2.
  settings.pickMode = page.cutType == 1 ? 1 : 2;
  settings.gap = page.gap;
  return settings;
}

std::array<unsigned char, kCutJoinSettingsSize> CutToolSettingsBytes(const CFrameCutSettings& settings) {
  // Zero-filled because bytes 17 to 23, between autoUpdate and jointLength, are covered by no
  // field. The offsets must match those in ReadCutToolSettings.
  std::array<unsigned char, kCutJoinSettingsSize> bytes{};
  std::memcpy(bytes.data(), &settings.mode, 4);
  std::memcpy(bytes.data() + 4, &settings.pickMode, 4);
  std::memcpy(bytes.data() + 8, &settings.gap, 8);
  bytes[16] = settings.autoUpdate;
  std::memcpy(bytes.data() + 24, &settings.jointLength, 8);
  std::memcpy(bytes.data() + 32, &settings.jointDim2, 8);
  std::memcpy(bytes.data() + 40, &settings.drillDiameter, 8);
  std::memcpy(bytes.data() + 48, &settings.drillCount, 4);
  std::memcpy(bytes.data() + 52, &settings.side, 4);
  std::memcpy(bytes.data() + 56, &settings.middleDrillDist, 8);
  return bytes;
}

bool ReadCutToolSettings(const CFrameConfigStore& config, CFrameCutSettings& settings) {
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kCutJoinSettingsTag, &header, 1);
  if (data == nullptr || header == nullptr || header->length < kCutJoinSettingsSize) return false;
  const unsigned char* b = static_cast<const unsigned char*>(data);
  // Read into a local copy first; a missing or short block has already returned false with the
  // caller's settings untouched.
  CFrameCutSettings read;
  std::memcpy(&read.mode, b, 4);
  std::memcpy(&read.pickMode, b + 4, 4);
  std::memcpy(&read.gap, b + 8, 8);
  read.autoUpdate = b[16];
  std::memcpy(&read.jointLength, b + 24, 8);
  std::memcpy(&read.jointDim2, b + 32, 8);
  std::memcpy(&read.drillDiameter, b + 40, 8);
  std::memcpy(&read.drillCount, b + 48, 4);
  std::memcpy(&read.side, b + 52, 4);
  std::memcpy(&read.middleDrillDist, b + 56, 8);
  settings = read;
  return true;
}

void WriteCutToolSettings(CFrameConfigStore& config, const CFrameCutSettings& settings) {
  const std::array<unsigned char, kCutJoinSettingsSize> bytes = CutToolSettingsBytes(settings);
  config.SetBlock(kCutJoinSettingsTag, static_cast<Int32>(bytes.size()), kCutSettingsVersion, bytes.data(), 1);
}

CFrameCutToolPage RefreshCutToolPage(const CFrameConfigStore& config) {
  CFrameCutToolPage page;
  CFrameCutSettings stored;
  if (!ReadCutToolSettings(config, stored)) return page;
  // The popup has just two entries, so a stored mode of 3 or 0 shows as entry 1.
  page.jointEntry = stored.mode >= 1 && stored.mode <= kJointEntries ? stored.mode : 1;
  page.cutType = stored.pickMode == 1 ? 1 : 2;
  page.gap = stored.gap;
  return page;
}

std::vector<std::string> CutToolJointNames(const CFrameTextCatalogue& texts) {
  std::vector<std::string> names;
  const std::string list = texts.Get(kStrJointTypes);
  std::size_t start = 0;
  // The third name of the list is never reached, as two names end the loop. An empty text still
  // yields one empty name, and "A," yields "A" and an empty one.
  while (names.size() < static_cast<std::size_t>(kJointEntries) && start <= list.size()) {
    const std::size_t comma = list.find(',', start);
    names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

std::string CutToolTargetsText(const CFrameTextCatalogue& texts) {
  return texts.Get(AnythingSelected() ? kStrCutSelected : kStrSearchAll);
}

// Fills data with the picked points, the plane and the view direction, and in mode 2 also fills
// planks. With a pointer nobody is asked: it is taken as the cutting shape, and data.pick1 and
// data.pick2 must already hold the points. In that case mode 1 leaves planks as the caller filled
// them. A cancel or an empty result answers false; failed reads throw.
bool PickCuttingPlace(const CFrameCmdContext& ctx, CFramePlankList& planks, CFrameCutJoinData& data, UInt32 flags,
                      const void* pointer) {
  // Must be tested before the scope is created, since the scope itself sets the counter to 1.
  if (PaletteBusyCounter() != 0) return false;
  PickScope scope;
  const auto alert = [&ctx](Int32 text) { kl::MsgBox(0, ctx.Format(text).c_str(), nullptr); };
  data.cutShape = static_cast<const CklgeoPoly*>(pointer);

  bool searchedAll = false;
  // Collecting comes before the prompt, so the user is not asked for a place when there is nothing
  // to cut.
  if (data.settings.pickMode == 2) {
    searchedAll = CollectPlanksToCut(ctx, planks, flags);
    if (planks.Count() == 0) {
      alert(kStrNoPlankObject);
      return false;
    }
  }

  API_Coord3D first{}, second{};
  if (pointer == nullptr) {
    const std::string prompt = ctx.Str(kStrCuttingPlace);
    HostGetPointRecord point{};
    StrPrintf(point.prompt, sizeof point.prompt, "%s", prompt.c_str());
    if (HostInteraction_GetPoint(&point) != NoError) return false;
    first = point.pos;
    // Mode 1 needs a single click, so second stays at the origin and carries no place.
    if (data.settings.pickMode == 1) {
      planks.Clear();
      // A click on empty space has no neighbouring element; planks then stays empty and the alert
      // below ends the pick.
      if (!IsNullGuid(point.neig.guid)) {
        HostElementRecord clicked{};
        const GSErrCode read = kl::GetElemByGuid(0, point.neig.guid, clicked);
        if (read != NoError) kl::ThrowAcadExceptionGuid(read, point.neig.guid, "Reading the clicked plank failed");
        planks.AddElem(clicked, flags);
      }
      if (planks.Count() == 0) {
        alert(kStrNoPlankObject);
        return false;
      }
    } else {
      HostGetLineRecord line{};
      StrPrintf(line.prompt, sizeof line.prompt, "%s", prompt.c_str());
      // The line starts at the first click, so the user only adds its far end.
      line.startCoord = point.pos;
      if (HostInteraction_GetLine(&line) != NoError) return false;
      second = line.pos;
    }
  } else {
    first = {data.pick1[0], data.pick1[1], 0};
    second = {data.pick2[0], data.pick2[1], 0};
  }

  const Int32 window = GetCurrWindowType();
  data.pickedInFloorPlan = window == HostDatabaseType::FloorPlan;
  data.pick1[0] = first.x;
  data.pick1[1] = first.y;
  data.pick2[0] = second.x;
  data.pick2[1] = second.y;
  FrameVec p1{first.x, first.y, 0}, p2{second.x, second.y, 0};
  // The ground plane z = 0 serves when neither a section view nor a drawing plane supplies one.
  PlaneEq plane{0, 0, 1, 0};
  bool onViewPlane = false;
  if (window == HostDatabaseType::Section || window == HostDatabaseType::Elevation ||
      window == HostDatabaseType::InteriorElevation) {
    const kl::CAcadViewPlane view;
    if (view.valid) {
      onViewPlane = true;
      plane = view.plane;
      // Clicks in a section are coordinates on its own plane, so both points are turned into world
      // positions before they are used.
      kl::Vec3D a{first.x, first.y, 0}, b{second.x, second.y, 0};
      view.PlaneToWorld(a);
      view.PlaneToWorld(b);
      p1 = {a.x, a.y, a.z};
      p2 = {b.x, b.y, b.z};
      // The search of all planks covers the current story and says nothing about what the section
      // shows, so here the user has to select the targets.
      if (searchedAll) {
        alert(kStrSelectInSection);
        return false;
      }
    }
  }
  const double* drawing = ctx.Services().DrawingPlane();
  // The plane of a section window goes first. A nearly vertical drawing plane is ignored, which
  // also means that VerticallyOntoPlane can divide by c for a pick in the floor plan.
  if (!onViewPlane && drawing != nullptr) {
    if (std::fabs(drawing[2]) >= kVerticalPlaneNormalZ) plane = PlaneEq{drawing[0], drawing[1], drawing[2], drawing[3]};
  }
  data.pickPlane = plane;
  // On the floor plan a click fixes x and y, so the point moves straight up or down and stays
  // under the cursor. In other windows it goes to the nearest point of the plane, seen along the
  // plane's normal.
  if (data.pickedInFloorPlan) {
    data.viewDir = {0, 0, 1};
    data.point1 = VerticallyOntoPlane(p1, plane);
    data.point2 = VerticallyOntoPlane(p2, plane);
  } else {
    data.viewDir = plane.Normal();
    data.point1 = OntoPlane(p1, plane);
    data.point2 = OntoPlane(p2, plane);
  }
  return true;
}

GSErrCode CutToolDoCut(const CFrameServices& services, const CFrameCutToolPage& page, std::string* status,
                       bool silent) {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services, true);
  const CFrameCmdContext& ctx = env.Context();
  CFramePlankList planks(ctx.Container());
  CFrameCutJoinData data;
  data.settings = CutToolSettingsFromPage(page);
  // Stored before the pick, so the page's choices are kept even when the user cancels it.
  WriteCutToolSettings(ctx.Config(), data.settings);
  try {
    if (!PickCuttingPlace(ctx, planks, data, kCutToolPlankFlags, nullptr)) return APIERR_CANCEL;
  } catch (const kl::CAcadException& e) {
    Report(ctx.Services(), e, silent);
    return kl::ErrorCodeOr(e, kFrameError);
  }
  // Shift held keeps the pieces a cut leaves too short.
  const bool dropRemnants = !SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift);
  int count = 0;
  const GSErrCode err = RunCountingCommand(
      env, kStrNothingToCut, silent,
      [&] {
        const int n = CutAndJoinPlanks(planks, data, dropRemnants);
        // Skipped for 0, because RunCountingCommand then cancels the step and shows its own
        // message.
        if (n > 0) planks.CountSaves(kCountSavesMessage);
        return n;
      },
      count);
  if (err == NoError && status != nullptr) *status = ctx.Format(kStrCutCount, count);
  return err;
}

GSErrCode CutToolDoJoin(const CFrameServices& services, const CFrameCutToolPage& page, std::string* status,
                        const std::function<bool(CFramePlankList&)>& collect, bool silent) {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services, true);
  const CFrameCmdContext& ctx = env.Context();
  CFramePlankList planks(ctx.Container());
  try {
    if (collect) {
      // A given collect replaces the reading of the selection, and its refusal ends the command
      // before the settings are stored.
      if (!collect(planks)) return APIERR_CANCEL;
    } else {
      kl::CElemListHolder selection;
      selection.sectionToParent = true;
      const GSErrCode err = selection.FillFromSelection(0, false, true, false, true);
      // With nothing selected the list stays empty and the command goes on, leaving it to the
      // count to bring up the message.
      if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "Reading the selection failed");
      AddListChecked(ctx, planks, selection, kJoinToolTargetFlags);
    }
  } catch (const kl::CAcadException& e) {
    Report(ctx.Services(), e, silent);
    return kl::ErrorCodeOr(e, kFrameError);
  }
  // Unlike in the cut, the settings are stored only once the targets have been gathered.
  WriteCutToolSettings(ctx.Config(), CutToolSettingsFromPage(page));
  int count = 0;
  const GSErrCode err = RunCountingCommand(
      env, kStrNothingToJoin, silent,
      [&] {
        const int n = JoinCollinearPlanks(planks);
        if (n > 0) planks.CountSaves(kCountSavesMessage);
        return n;
      },
      count);
  // The count is meaningful only on success: after a failed close it may still hold the number of
  // joins that were dropped with the step.
  if (err == NoError && status != nullptr) *status = ctx.Format(kStrJoinCount, count);
  return err;
}
