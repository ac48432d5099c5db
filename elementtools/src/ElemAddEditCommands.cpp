// The element commands of the add and edit page (ElemAddEditCommands.hpp): each runs
// as one undoable host command in its own operation environment (RunEnvCommand: a
// failure part-way rolls the whole step back) and shows its outcome on the site.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/DialogHelpers.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Program.hpp"
#include "Core/RenumElems.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElementTools/ElemAddEditCommands.hpp"
#include "ElementTools/ElemDialogSeams.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemSources.hpp"
#include "Elements/ElemCollect.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemShapeFromFill.hpp"
#include "Elements/LayerEdits.hpp"
#include "Elements/LayerOffsetsApply.hpp"
#include "Elements/RegenerateElements.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Marquee.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlHost/UiServices.hpp"
#include "Plank/OpEnv.hpp"
#include "SpText/TextFormat.hpp"

namespace {

// Main texts.
constexpr Int32 kStrSelectElements = 3;
constexpr Int32 kStrLinePrompt = 22;
constexpr Int32 kStrSelectSources = 63;
constexpr Int32 kStrSelectElement = 64;
constexpr Int32 kStrWorkedOn = 72;
constexpr Int32 kStrRenumTargets = 85;
constexpr Int32 kStrUpdated = 121;
constexpr Int32 kStrShowDirection = 284;

// Two clicks closer than this give no line and no direction.
constexpr double kPointTolerance = 1e-5;
// A roof lift below this is no lift.
constexpr double kLiftTolerance = 1e-5;
// A layer whose normal leans off the vertical (wall) or off the plumb (floor) by
// more than this is tilted.
constexpr double kTiltZ = 0.001;

// A tilted element: neither a wall (normal level) nor a floor (normal plumb). Only
// such an element can be tilted across its planks.
bool IsTilted(const CFrameElemGeo& geo) {
  return std::fabs(geo.normal.z) > kTiltZ && std::hypot(geo.normal.x, geo.normal.y) > kTiltZ;
}
// The element layer part, for renumbering.
constexpr const char* kElementLayerPart = "{62E4BE5A-8A8D-4332-BCEF-576D35CFDF77}";

std::string WorkedOn(const CFrameServices& services, int n) { return services.Format(kStrWorkedOn, n); }

// The page's fill targets: "To fill" makes them, "Set from fill" uses them; they
// outlive a page switch.
CFrameFillTargets& FillTargets() { return Program().Get<CFrameFillTargets>(); }

// Whether "Create from selection" picks (a second run waits for it).
struct SCreateFromSelectionEntry {
  bool running = false;
};

// The ID text of an element ("" when it has none or it cannot be read).
std::string IdTextOf(const HostElementRecord& element) {
  HostElementMemo memo{};
  if (HostElementGetMemo(&element.header.guid, &memo, HostMemoMask::ElemInfoString) != NoError) return {};
  std::string text;
  kl::GetElemIdText(element.header, memo, text);
  kl::DisposeElemMemo(memo);
  return text;
}

// Lifts the roofs linked to or cutting the sources by h through the roof-lift
// handler of the command's environment (put back when the environment ends).
void LiftRoofsX(CFrameOpEnv& env, double h, const std::vector<API_Guid>& sources) {
  API_Guid failed{};
  const GSErrCode err = env.GetElemOpEnvData().roofs.LiftRoofs(h, failed, &sources);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, failed, "Lifting roofs failed");
}

// What a command made is selected in place of the selection, without questions.
constexpr Int32 kSelectMade = kl::CAcadElemSelect::kClearSelection | kl::CAcadElemSelect::kSilent;

// Selects the fills in the host in place of the selection, inside the command
// that made them: a selection the host refuses fails the command, so the step never
// ends with its fills made but not selected.
void SelectFills(const std::vector<API_Guid>& fills) {
  kl::CAcadElemSelect select(EnvOwn().LangRecord().msgBase, kSelectMade);
  for (const API_Guid& g : fills)
    if (!select.AddElemByGuid(g)) kl::ThrowAcadExceptionGuid(APIERR_GENERAL, g, "a new element cannot be selected");
  if (!select.Select()) kl::ThrowAcadException(APIERR_GENERAL, "the new elements cannot be selected");
}

std::string FailedText(int failures) {
  char text[128];
  StrPrintf(text, sizeof text, "Setting failed for %d elements", failures);
  return text;
}

// The drawing story the settings name for elevations, or none.
const Int16* DrawingStory(const CFrameElemSettings& record, Int16& story) {
  if (record.elevationStory == 0) return nullptr;
  story = static_cast<Int16>(record.elevationStoryIndex);
  return &story;
}

// The offsets list the site chose for edges or openings applied to a new element.
void ApplyChosenOffsets(CFrameElemCommandSite& site, CFrameElemParent& element) {
  int entry = 0;
  if (CFrameCustomLayerOffsets* edges = site.Offsets(false, entry); edges != nullptr)
    ApplyPopupChoice(*edges, element, entry, nullptr);
  entry = 0;
  if (CFrameCustomLayerOffsets* openings = site.Offsets(true, entry); openings != nullptr)
    ApplyPopupChoice(*openings, element, entry, site.Marquee());
}

}  // namespace

// --- the stored settings and the site ------------------------------------------------------------

void LoadStoredElemSettings(const CFrameServices& services, CFrameElemSettings& record) {
  record.Clear();
  const kl::CAcadChunk* header = nullptr;
  const void* data = services.Config().GetBlock(kNewElemSettingsTag, &header, 1);
  // The stored block is outside input: the converter copies at most the record and
  // terminates every text within its field.
  if (data != nullptr && header != nullptr)
    LoadElemSettings(record, data, header->length,
                     [&services](const std::string& line) { services.Log(nullptr, line); });
  kl::CAcadStoryInfo stories;
  stories.Load();
  if (record.elevationStoryIndex < stories.info.firstStory || record.elevationStoryIndex > stories.info.lastStory)
    record.elevationStoryIndex = stories.info.actStory;
}

void StoreElemSettings(const CFrameServices& services, const CFrameElemSettings& record) {
  services.Config().SetBlock(kNewElemSettingsTag, static_cast<Int32>(sizeof record), kNewElemSettingsVersion,
                             record.Bytes(), 1);
}

CFrameElemSettings CFrameElemCommandSite::CurrentSettings() {
  CFrameElemSettings record;
  LoadStoredElemSettings(services_, record);
  StoreElemSettings(services_, record);
  return record;
}

CFrameCustomLayerOffsets* CFrameElemCommandSite::Offsets(bool, int& entry) {
  entry = 0;
  return nullptr;
}

// --- create from the selection ------------------------------------------------------------------

bool elemcmd::ApplyOversizesToSelected(CFrameElemCommandSite& site, const CFrameElemSettings& record) {
  std::vector<API_Guid> layers;
  if (!CollectElemSources(site.Services(), layers, 6, 0, false, 1)) return false;
  int updated = 0, unchanged = 0;
  CFrameOpEnv env(site.Services());
  const GSErrCode err = RunEnvCommand(env, true, [&] {
    updated = unchanged = 0;
    CFrameElemParentList list;
    for (const API_Guid& g : layers) list.AddElem(env.Context(), g, true);
    std::vector<API_Guid> done;
    for (auto& element : list.elems) {
      bool changed = false;
      for (auto& layer : element->layers) {
        CFrameElemSettings& s = layer->Data().settings;
        const CFrameElemSettings before = s;
        s.forceDoorOversize = record.forceDoorOversize;
        s.doorBottom = record.doorBottom;
        s.doorTop = record.doorTop;
        s.doorSides = record.doorSides;
        s.forceWindowOversize = record.forceWindowOversize;
        s.windowBottom = record.windowBottom;
        s.windowTop = record.windowTop;
        s.windowSides = record.windowSides;
        changed = changed || std::memcmp(&before, &s, sizeof s) != 0;
      }
      CFrameElem& master = element->GetMasterElemX();
      done.push_back(master.GetGuid());
      if (changed) element->Save();
    }
    const SFrameRegenerateResult r = RegenerateElementsInCommand(env.Context(), done, kRegenerateUpdate, 0);
    updated = r.elements;
    unchanged = static_cast<int>(list.elems.size()) - r.elements;
  });
  if (err == NoError) site.ShowResult(site.Services().Format(kStrUpdated, updated, unchanged));
  return true;
}

void elemcmd::CreateFromSelection(CFrameElemCommandSite& site) {
  bool& running = Program().Get<SCreateFromSelectionEntry>().running;
  if (running) return;  // another picking operation runs
  running = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{running};

  if (ApplyOversizesToSelected(site, site.CurrentSettings())) return;
  std::vector<API_Guid> sources;
  if (!CollectElemSources(site.Services(), sources, 0, kStrSelectSources, false, 0)) return;
  const CFrameElemSettings record = site.CurrentSettings();
  HostElementRecord first{};
  kl::GetElemByGuidX(0, sources.front(), first);
  const int firstKind = SourceKindOf(first.header.typeID);
  bool allRoofs = true, anySlabOrRoof = false;
  for (const API_Guid& g : sources) {
    HostElementRecord e{};
    kl::GetElemByGuidX(0, g, e);
    allRoofs = allRoofs && e.header.typeID == HostElemType::Roof;
    anySlabOrRoof = anySlabOrRoof || e.header.typeID == HostElemType::Roof || e.header.typeID == HostElemType::Slab;
  }
  Vec3D direction{0, 0, 0};
  bool hasDirection = false;
  if (anySlabOrRoof) {
    site.ShowResult(site.Services().Str(kStrShowDirection));
    CFrameToolBusyScope busy;
    API_Coord3D a{}, b{};
    if (InputPoint(site.Services().Str(kStrShowDirection), a) != NoError ||
        InputPoint(site.Services().Str(kStrShowDirection), b) != NoError) {
      site.ShowResult("");
      return;
    }
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len >= kPointTolerance) direction = {dx / len, dy / len, 0};
    hasDirection = true;
    site.ShowResult("");
  }
  const std::string idText = IdTextOf(first);
  CFrameOpEnv env(site.Services());
  const GSErrCode err = RunEnvCommand(env, true, [&] {
    CFrameElemSettings r = record;
    if (firstKind != 0) r.sourceAnchorWall = r.sourceAnchorRoof;
    if (!allRoofs && std::fabs(r.roofRaise) > kLiftTolerance) LiftRoofsX(env, r.roofRaise, sources);
    CFrameElemParent element;
    element.CreateLayers(env.Context(), r.typeId, r);
    element.SetManualPlankId(r.manualPlankId != 0);
    element.SetContinuous(r.continuous != 0, false);
    element.RebuildFromSources(sources, hasDirection ? &direction : nullptr);
    if (CFrameElem* master = element.GetMasterElem(); master != nullptr && IsTilted(master->ModelGeo())) {
      site.Services().Log(
          nullptr,
          "WARNING: UNSUPPORTED DIRECTION - CURRENTLY ELEMENT CAN BE TILTED ONLY IN PLANKS' DIRECTION.\n"
          "PLEASE CHANGE PLANK DIRECTION AND CONSIDER USING HORIZONTAL FRAMING IN THE ELEMENT.");
      site.Services().LogF(nullptr, "(element %s)", idText.empty() ? "without an ID" : idText.c_str());
    }
    ApplyChosenOffsets(site, element);
    element.SetLayerIds(idText.c_str());
    element.Save();
    element.SelectInHost(kSelectMade);
  });
  if (err != NoError) return;
  site.ShowResult(WorkedOn(site.Services(), 1));
}

// --- regenerate -------------------------------------------------------------------------------------

void elemcmd::RegenerateSelection(CFrameElemCommandSite& site, int kind, int flags) {
  std::vector<API_Guid> layers;
  if (kind == 0) {
    if (!CollectElemSources(site.Services(), layers, 6, 0, false, 1)) {
      // Nothing selected: every element of the current floor.
      if (!CollectElemSources(site.Services(), layers, 6, kStrSelectElement, true, 1)) return;
    }
  } else if (!CollectElemSources(site.Services(), layers, 6, kStrSelectElement, false, 1)) {
    return;
  }
  if (kind == 2) {
    // A boarding layer other than the core selected: only that layer is rebuilt.
    std::unique_ptr<CFrameOpEnv> env;
    const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(env, site.Services(), true).Context();
    CFrameElemParent element;
    if (element.Open(ctx, layers.front(), true)) {
      CFrameElem* layer = element.FindLayerByGuid(layers.front());
      if (layer != nullptr && layer->GetLayerKind() != 0 && std::strcmp(layer->Data().settings.layerType, "core") != 0)
        flags |= kOnlySelectedLayer;
    }
  }
  const CFrameElemSettings record = site.CurrentSettings();
  // The page's "use grid" goes into every layer it regenerates.
  flags |= kRegenerateFlagWriteGrid | (record.useGrid != 0 ? kRegenerateFlagUseGrid : 0);
  Int16 story = 0;
  SFrameRegenerateResult result;
  const GSErrCode err = RegenerateElements(site.Services(), layers, kind, flags, false, &result, DrawingStory(record, story));
  if (err == NoError) site.ShowResult(WorkedOn(site.Services(), result.layers));
}

// --- one setting to the selection -----------------------------------------------------------------

void elemcmd::ApplyToSelection(CFrameElemCommandSite& site, CFrameElemSettings& record, int code) {
  // The element's own host layer must be usable before anything moves onto it.
  Int32 layerIndex = 0;
  if (code == 5 && !EnsureLayerUsable(layerIndex, record.objectLayer, kLayerMessagesEnglish, true, nullptr,
                                          kLayerMayShow | kLayerMayUnlock))
    return;
  std::vector<API_Guid> layers;
  CollectElemSources(site.Services(), layers, 6, 0, false, 1);
  if (layers.empty() && code != 10 && code != 12) return;
  int entry = 0;
  CFrameCustomLayerOffsets* const edges = site.Offsets(false, entry);
  CFrameCustomLayerOffsets* const openings = site.Offsets(true, entry);
  if (code == 10 || code == 12) {
    if ((code == 10 ? edges : openings) == nullptr) return;
    CFrameCustomLayerOffsets& list = code == 10 ? *edges : *openings;
    std::unique_ptr<CFrameOpEnv> read;
    const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(read, site.Services(), true).Context();
    CFrameElemParent last;
    const bool opened = !layers.empty() && last.Open(ctx, layers.back(), true);
    std::shared_ptr<CFrameCustomLayerOffsets::COffsetGroup> chosen = list.selected;
    if (!RunLayerOffsetsDlgForElement(list, opened ? &last : nullptr, chosen, ElemDialogs().layerOffsets)) return;
    list.selected = chosen;
    if (layers.empty()) return;
  }
  // A marquee the host shows: the user is working in an area, a setting would go to
  // every selected element whole; nothing is changed and the line says why.
  {
    kl::CAcadMarquee active;
    if (active.Read(false)) {
      site.ShowResult("A marquee is active - the setting was not applied. Remove the marquee first.");
      return;
    }
  }
  int failures = 0;
  CFrameOpEnv env(site.Services());
  const std::string chosenType = site.ChosenTypeId();
  const GSErrCode err = RunEnvCommand(env, true, [&] {
    failures = 0;
    const bool related = code == 0 || code == 1 || (code >= 9 && code <= 12);
    CFrameElemParentList list;
    for (const API_Guid& g : layers) list.AddElem(env.Context(), g, related);
    for (auto& element : list.elems) {
      bool ok = true, save = true;
      switch (code) {
        case 5:
          for (auto& layer : element->layers)
            TakeElemField(layer->Object(), layer->Elem().header.layer, static_cast<decltype(layer->Elem().header.layer)>(layerIndex));
          break;
        // A retype answers false when done (its answer is "still to change"): it
        // never refuses. It saves an element of more than one layer, before or after,
        // itself; a one-layer element is saved here as after any other code.
        case 0:
        case 1: {
          CFrameElem& master = element->GetMasterElemX();
          const std::string own = master.Data().settings.compositeId[0] != '\0' ? master.Data().settings.compositeId
                                                                               : master.GetElemTypeId();
          const std::string type = code == 0 ? chosenType : own;
          if (type.empty()) break;
          const std::size_t layersBefore = element->typeDef.layers.size();
          element->ChangeElemType(env.Context(), type.c_str(), false);
          save = layersBefore <= 1 && element->typeDef.layers.size() <= 1;
          break;
        }
        case 2:
          element->SetTiltAngle(record.defaultAngle != 0 ? record.defaultAngle : 1.5707963267948966);
          break;
        case 3:
          ok = SetBottomLevel(*element, record.bottomLevel);
          break;
        case 4:
          ok = SetTopLevel(*element, record.topLevel);
          break;
        case 6:
          element->SetManualPlankId(record.manualPlankId != 0);
          break;
        case 7:
          element->SetContinuous(record.continuous != 0, true);
          break;
        case 8: {
          bool changed = element->SetHostLayerName(record.hostLayerName);
          changed = element->SetCutPlane2D(record.cutPlane2D) || changed;
          changed = element->SetProjCutPlane(record.cutPlaneTop) || changed;
          changed = element->SetManualPlankId(record.manualPlankId != 0) || changed;
          changed = element->SetRenumOption(record.emptyIdOnly != 0) || changed;
          changed = element->SetManualBoardIds(record.manualBoardId != 0) || changed;
          save = changed;
          break;
        }
        case 9:
        case 10:
          if (edges != nullptr && edges->selected) ApplyEdges(*edges->selected, *element);
          break;
        case 11:
        case 12:
          if (openings != nullptr && openings->selected)
            ApplyOpenings(*openings->selected, *element, nullptr, site.Marquee());
          break;
        default:
          ok = false;
          break;
      }
      if (!ok) {
        ++failures;
        continue;
      }
      if (save) element->Save();
    }
  });
  if (err != NoError) return;
  site.ShowResult(failures > 0 ? FailedText(failures) : std::string());
}

// --- place with a line ------------------------------------------------------------------------------

void elemcmd::PlaceWithLine(CFrameElemCommandSite& site) {
  CFrameElemSettings record = site.CurrentSettings();
  CFrameElemFromLinesCollect collect;
  collect.Collect();
  CFrameToolBusyScope busy;
  const std::string prompt = site.Services().Str(kStrLinePrompt);
  API_Coord3D a{}, b{};
  if (InputPoint(prompt, a) != NoError) return;
  record = site.CurrentSettings();
  if (InputLine(prompt, a, b) != NoError) return;
  if (std::hypot(b.x - a.x, b.y - a.y) < kPointTolerance) {
    site.ShowResult("The line is too short - please give two separate points");
    return;
  }
  record = site.CurrentSettings();
  CFrameOpEnv env(site.Services());
  const GSErrCode err = RunEnvCommand(env, true, [&] {
    CFrameElemSettings r = record;
    std::vector<API_Guid> along;
    collect.CollectAlong({a.x, a.y}, {b.x, b.y}, nullptr, &along);
    if (std::fabs(r.roofRaise) > kLiftTolerance && !along.empty()) LiftRoofsX(env, r.roofRaise, along);
    std::string idText;
    if (!along.empty()) {
      HostElementRecord wall{};
      kl::GetElemByGuidX(HostElemType::Wall, along.front(), wall);
      r.defaultAngle = HostWallSlant(wall.wall);
      idText = IdTextOf(wall);
    }
    CFrameElemParent element;
    element.CreateLayers(env.Context(), r.typeId, r);
    element.SetManualPlankId(r.manualPlankId != 0);
    element.SetContinuous(r.continuous != 0, false);
    // The walls along the line give the layers their outlines (heights, openings) and
    // become their sources; the line then fits the layers to its own extent. Without
    // a wall the outline is the line between the page's levels.
    element.SetGeoFromSegment({a.x, a.y}, {b.x, b.y}, along);
    ApplyChosenOffsets(site, element);
    element.SetLayerIds(idText.c_str());
    element.Save();
    element.SelectInHost(kSelectMade);
  });
  if (err == NoError) site.ShowResult(WorkedOn(site.Services(), 1));
}

// --- the other buttons -----------------------------------------------------------------------------

void elemcmd::EditMoreSettings(CFrameElemCommandSite& site) {
  site.ShowResult("");
  std::vector<API_Guid> layers;
  CollectElemSources(site.Services(), layers, 6, 0, false, 1);
  CFrameElemSettings record = site.CurrentSettings();
  if (!layers.empty()) {
    std::unique_ptr<CFrameOpEnv> read;
    const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(read, site.Services(), true).Context();
    CFrameElemParent element;
    if (element.Open(ctx, layers.front(), true)) {
      const CFrameElemSettings& m = element.GetMasterElemX().Data().settings;
      std::memcpy(record.hostLayerName, m.hostLayerName, sizeof record.hostLayerName);
      record.cutPlane2D = m.cutPlane2D;
      record.cutPlaneTop = m.cutPlaneTop;
      record.manualPlankId = m.manualPlankId;
      record.emptyIdOnly = m.emptyIdOnly;
      record.manualBoardId = m.manualBoardId;
    }
  }
  if (!RunElemPrefsDlg(record)) return;
  StoreElemSettings(site.Services(), record);
  ApplyToSelection(site, record, 8);
}

void elemcmd::SwapViewingDirection(CFrameElemCommandSite& site) {
  std::vector<API_Guid> layers;
  if (!CollectElemSources(site.Services(), layers, 6, kStrSelectElement, false, 1)) return;
  int count = 0;
  CFrameOpEnv env(site.Services());
  const GSErrCode err = RunEnvCommand(env, true, [&] {
    CFrameElemParentList list;
    for (const API_Guid& g : layers) list.AddElem(env.Context(), g, true);
    for (auto& element : list.elems) {
      ::SwapViewingDirection(*element, true);
      element->Save();
    }
    count = static_cast<int>(list.elems.size());
  });
  if (err == NoError) site.ShowResult(WorkedOn(site.Services(), count));
}

void elemcmd::ElemToFill(CFrameElemCommandSite& site) {
  std::vector<API_Guid> layers;
  CollectElemSources(site.Services(), layers, 6, 0, false, 2);
  // The selected boards are laid as they are (the sources refuse them).
  std::vector<API_Guid> boards;
  {
    kl::CElemListHolder selection;
    selection.FillFromSelection(HostElemType::Object, false, false, false, true);
    for (std::size_t i = 0; i < selection.Count(); ++i)
      if (site.Services().Kinds().IsLibPartOf(selection.GetItem(i)->libInd, FramePart::Board))
        boards.push_back(selection.GetItem(i)->guid);
  }
  if (layers.empty() && boards.empty()) {
    site.ShowResult(site.Services().Str(kStrSelectElement));
    return;
  }
  std::vector<API_Guid> made;
  CFrameOpEnv env(site.Services());
  const GSErrCode err = RunEnvCommand(env, false, [&] {
    made.clear();
    CFrameElemParentList list;
    for (const API_Guid& g : layers) list.AddElem(env.Context(), g, false);
    if (ElemOutlinesToFills(env.Context(), FillTargets(), list, boards, made))
      site.ShowResult("Moving fill moves the element also");
    if (!made.empty()) SelectFills(made);
  });
  if (err != NoError || made.empty()) return;
  const Int32 fillTool = HostElemType::Hatch;
  HostEnvironment_SelectTool(&fillTool);
}

void elemcmd::SetFromFill(CFrameElemCommandSite& site) {
  char text[256] = "";
  // A failed command was said by its alert (or refused by the host): no count of it.
  if (SetShapeFromFill(site.Services(), FillTargets(), text, sizeof text) != NoError) return;
  site.ShowResult(text);
}

void elemcmd::GiveIds(CFrameElemCommandSite& site) {
  std::vector<API_Guid> layers;
  CollectElemSources(site.Services(), layers, 6, 0, false, 1);
  CFrameRenumElems::RenumberSelection(site.Services(), GS::Guid::Parse(kElementLayerPart), site.IdsStatus(), "TBRE",
                                      kStrRenumTargets, 0, layers.empty() ? nullptr : &layers);
}
