/*
 * Runs the weatherboard page: it turns the controls into one settings record, hands that record
 * and the selected elements to the cover commands, and fills the controls again from the stored
 * settings or from a selected element. DoCommand serves the buttons and stores the settings first;
 * ItemEdited serves the setting controls and goes straight to RunCreate with a code for what
 * changed. RefreshPage has to run before the choosers mean anything, because it builds types_ and
 * storeys_, which translate chooser entries into type and storey indexes. While it fills the
 * controls, filling_ keeps ItemEdited from acting.
 */
#include "CladdingPages/CoverAddEditTool.hpp"

#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Cladding/CoverCommands.hpp"
#include "Cladding/CoverSetData.hpp"
#include "Cladding/CoverTypes.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/Services.hpp"
#include "Drawings/Listings.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Sections.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlUi/IconList.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/Relations.hpp"
#include "SpText/Tokens.hpp"

namespace {

// Alt+3 stands for kCreate. The constructor passes the table without a count, and its last row is
// all zeros.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameCoverAddEditTool::kCreate, '3', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};
constexpr double kDistanceLimit = 9999999.0;

// List rows count from 0 but the control's values count from 1, so row k is chosen with value k +
// 1. The first entry is preselected; callers choose another one afterwards.
void FillList(UC::UC257& control, const std::vector<std::string>& texts) {
  kl::CAcadIconListData list(kl::CAcadIconListData::kIconSlot1, 0);
  list.Resize(Int32(texts.size()), kl::CAcadIconListData::kKind, kl::CAcadIconListData::kVersion);
  for (std::size_t k = 0; k < texts.size(); ++k) list.SetItem(Int32(k), texts[k].c_str(), 0, 0);
  list.SetToControl(control);
  control.SetValue(1);
}

std::string StoreyName(const HostStoryRecord& story) {
  std::string text;
  kl::GetStoryName(story, text);
  return text;
}

}  // namespace

CFrameCoverAddEditTool::CFrameCoverAddEditTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                               const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kCoverPageRes), kKeys),
      services_(services),
      type1Label_(*this, kType1Label),
      distance1Label_(*this, kDistance1Label),
      type2Label_(*this, kType2Label),
      distance2Label_(*this, kDistance2Label),
      settingsLabel_(*this, kSettingsLabel),
      operationsLabel_(*this, kOperationsLabel),
      status_(*this, kStatus),
      placementLabel_(*this, kPlacementLabel),
      storeyLabel_(*this, kStoreyLabel),
      type1_(*this, kType1),
      type2_(*this, kType2),
      placement_(*this, kPlacement),
      storey_(*this, kStorey),
      distance1_(*this, kDistance1),
      distance2_(*this, kDistance2),
      material1_(*this, kMaterial1, kMaterialControlKind),
      material2_(*this, kMaterial2, kMaterialControlKind),
      autoUpdate_(*this, kAutoUpdate),
      create_(*this, kCreate),
      quantities_(*this, kQuantities),
      recreate_(*this, kRecreate) {
  Observe({&type1_, &type2_, &placement_, &storey_, &distance1_, &distance2_, &material1_, &material2_, &autoUpdate_,
           &create_, &quantities_, &recreate_});
  distance1_.SetRange(-kDistanceLimit, kDistanceLimit);
  distance2_.SetRange(-kDistanceLimit, kDistanceLimit);
  HostInteraction_SetUpUserControl(&material1_);
  HostInteraction_SetUpUserControl(&material2_);
  // The resource text holds two labels parted by a comma. It has to be read before
  // UpdateRecreateButton runs, since that call overwrites the button's text with one of them.
  recreateText_ = recreate_.GetText().substr(0, 128);
  UpdateRecreateButton();
}

CFrameCoverAddEditTool::~CFrameCoverAddEditTool() = default;

void CFrameCoverAddEditTool::ShowPageHelp() { ShowToolHelp("sppalweather"); }

std::vector<API_Guid> CFrameCoverAddEditTool::Selection() {
  kl::CElemListHolderNoDup list;
  list.FillFromSelection(0, false, false, false, true);
  std::vector<API_Guid> out;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    HostElementRecord e{};
    if (list.GetElem(i, e) == NoError) out.push_back(e.header.guid);
  }
  return out;
}

// True when the cover file names a floor and a storey of that name is found; that floor then
// overrules the user's choice of storey. On false, index is not to be used.
bool CFrameCoverAddEditTool::FloorStorey(Int16& index) {
  const std::string floor = GetCoverXml(services_).GetMisc().floor;
  if (floor.empty()) return false;
  kl::CAcadStoryInfo stories;
  return stories.FindStoryByName(floor.c_str(), index, true);
}

// Translates a chooser entry into a type id through types_, where -1 stands for "None". With three
// types of which the second is hidden, types_ is {-1, 0, 2}: entry 1 gives "", entry 3 gives the
// id of type 2, and entry 4 is out of range and gives "".
std::string CFrameCoverAddEditTool::TypeIdOfEntry(Int32 entry) {
  if (entry < 1 || std::size_t(entry) > types_.size() || types_[std::size_t(entry - 1)] < 0) return "";
  CFrameCoverXml& types = GetCoverXml(services_);
  const std::size_t index = std::size_t(types_[std::size_t(entry - 1)]);
  if (index >= types.GetTypeCount()) return "";
  const char* id = types.GetType(index).GetAttr("id");
  return id != nullptr ? id : "";
}

void CFrameCoverAddEditTool::RefreshPage() {
  filling_ = true;
  // Clears filling_ on every way out, an exception included. A flag left set would make ItemEdited
  // ignore the user's changes from then on.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{filling_};
  CFrameCoverXml& types = GetCoverXml(services_);
  types.Load(true, false);
  CFrameCoverToolSettings settings;
  ReadCoverToolSettings(services_, settings);
  // The types, "None" first; a type with tolist "0" is left out.
  types_.assign(1, -1);
  std::vector<std::string> names{services_.Str(kStrNone)};
  for (std::size_t i = 0; i < types.GetTypeCount(); ++i) {
    const XMLItem type = types.GetType(i);
    const char* tolist = type.GetAttr("tolist");
    if (tolist != nullptr && std::strcmp(tolist, "0") == 0) continue;
    const char* name = type.GetAttr("name");
    names.push_back(name != nullptr ? name : type.GetAttrStr("id"));
    types_.push_back(int(i));
  }
  FillList(type1_, names);
  FillList(type2_, names);
  const Int32 placements = FillIconListFromText(services_.Str(kStrPlacements).c_str(), placement_, 0);
  SetControlValueSafe(placement_, settings.placement != 0 ? settings.placement : 1, placements);
  // The storeys, highest first.
  kl::CAcadStoryInfo stories;
  stories.Load();
  storeys_.clear();
  std::vector<std::string> storeyTexts;
  for (int i = stories.Count() - 1; i >= 0; --i) {
    const HostStoryRecord& s = stories.at(i);
    char text[128];
    std::snprintf(text, sizeof text, "%3d %.100s", int(s.index), StoreyName(s).c_str());
    storeyTexts.push_back(text);
    storeys_.push_back(s.index);
  }
  FillList(storey_, storeyTexts);
  Int16 wanted = stories.info.actStory;
  Int16 floor = 0;
  // A floor named in the cover file comes first, then the storey stored with the settings if it
  // was found, and otherwise the storey now active in the host.
  if (FloorStorey(floor)) {
    wanted = floor;
  } else if (settings.storeyFound != 0) {
    wanted = settings.storeyIndex;
  }
  Int32 value = 0;
  for (std::size_t k = 0; k < storeys_.size(); ++k)
    if (storeys_[k] == wanted) value = Int32(k + 1);
  // The wanted storey may be gone from the project; the active storey takes its place. With
  // storeys_ {1, 0, -1} and storey 0 active, value becomes 2.
  if (value == 0)
    for (std::size_t k = 0; k < storeys_.size(); ++k)
      if (storeys_[k] == stories.info.actStory) value = Int32(k + 1);
  storey_.SetValue(value);
  // FillControls chooses the storey once more from settings.storeyIndex, so the record must carry
  // the storey chosen here; the stored index would undo the choice.
  settings.storeyIndex = value > 0 ? storeys_[std::size_t(value - 1)] : settings.storeyIndex;
  FillControls(settings);
  kl::CElemListHolderNoDup selection;
  selection.FillFromSelection(0, false, false, false, true);
  // With a selection present, its last element is treated as if it had just been selected, so its
  // own weatherboards show instead of the stored settings.
  if (selection.Count() > 0) {
    HostElementRecord last{};
    if (selection.GetElem(selection.Count() - 1, last) == NoError) OnSelectionChanged(&last, nullptr);
  }
  UpdateRecreateButton();
}

// Needs types_ and storeys_ as RefreshPage built them. A side's type id is looked up without
// regard to case; an id that is unknown, or whose type is hidden from the list, shows as entry 1,
// "None".
void CFrameCoverAddEditTool::FillControls(const CFrameCoverToolSettings& settings) {
  CFrameCoverXml& types = GetCoverXml(services_);
  auto entryOf = [&](const CFrameCoverSide& side) {
    const std::string id = side.TypeId();
    for (std::size_t k = 0; k < types_.size(); ++k) {
      if (types_[k] < 0 || std::size_t(types_[k]) >= types.GetTypeCount()) continue;
      const char* typeId = types.GetType(std::size_t(types_[k])).GetAttr("id");
      if (typeId != nullptr && StrCmpNoCase(typeId, id.c_str()) == 0) return Int32(k + 1);
    }
    return Int32(1);
  };
  SetControlValueSafe(type1_, entryOf(settings.side1), Int32(types_.size()));
  SetControlValueSafe(type2_, entryOf(settings.side2), Int32(types_.size()));
  distance1_.SetValue(settings.side1.distance);
  distance2_.SetValue(settings.side2.distance);
  material1_.SetValue(settings.side1.materialIndex);
  material2_.SetValue(settings.side2.materialIndex);
  autoUpdate_.SetState(settings.updateOff == 0);
  for (std::size_t k = 0; k < storeys_.size(); ++k)
    if (storeys_[k] == settings.storeyIndex) storey_.SetValue(Int32(k + 1));
}

// Collects the controls into the record. Placement and the update flag exist once on the page but
// are copied into both sides, and the check box is stored inverted: checked gives updateOff 0. A
// material without a readable name is stored with an empty one.
void CFrameCoverAddEditTool::ReadControls(CFrameCoverToolSettings& settings) {
  auto side = [&](CFrameCoverSide& s, UC::UC257& type, DG::LengthEdit& distance, DG::UserControl& material) {
    s.SetTypeId(TypeIdOfEntry(type.GetValue()));
    s.distance = distance.GetValue();
    s.materialIndex = material.GetValue();
    char name[256] = "";
    if (s.materialIndex == 0 || kl::GetAttrName(HostAttrType::Material, s.materialIndex, name, sizeof name) != NoError)
      name[0] = '\0';
    s.SetMaterial(name);
  };
  side(settings.side1, type1_, distance1_, material1_);
  side(settings.side2, type2_, distance2_, material2_);
  settings.placement = placement_.GetValue();
  settings.updateOff = autoUpdate_.IsChecked() ? 0 : 1;
  for (CFrameCoverSide* s : {&settings.side1, &settings.side2}) {
    s->placement = settings.placement;
    s->updateOff = settings.updateOff;
  }
  // Reading also writes one control: a floor set in the cover file is put back into the storey
  // chooser before its entry is read, so a different choice by the user does not last.
  Int16 floor = 0;
  if (FloorStorey(floor))
    for (std::size_t k = 0; k < storeys_.size(); ++k)
      if (storeys_[k] == floor) storey_.SetValue(Int32(k + 1));
  const Int32 entry = storey_.GetValue();
  // Stays 0 unless the entry leads to an existing storey; storeyIndex then keeps what the caller
  // had in it.
  settings.storeyFound = 0;
  if (entry >= 1 && std::size_t(entry) <= storeys_.size()) {
    kl::CAcadStoryInfo stories;
    if (const HostStoryRecord* s = stories.GetStory(storeys_[std::size_t(entry - 1)])) {
      settings.SetStoreyName(StoreyName(*s));
      settings.storeyIndex = s->index;
      settings.storeyFound = 1;
    }
  }
}

void CFrameCoverAddEditTool::SaveSettings(CFrameCoverToolSettings* settings) {
  CFrameCoverToolSettings local{};
  CFrameCoverToolSettings& record = settings != nullptr ? *settings : local;
  ReadControls(record);
  WriteCoverToolSettings(services_, record);
}

// Picks the first label with nothing selected and the second with a selection: "A,B" shows A or B.
// The splitting is done on a copy, so recreateText_ keeps both labels for the next call.
void CFrameCoverAddEditTool::UpdateRecreateButton() {
  std::vector<char> text(recreateText_.begin(), recreateText_.end());
  text.push_back('\0');
  char* first = nullptr;
  char* rest = NextToken(text.data(), &first, ',');
  char* second = nullptr;
  NextToken(rest, &second, ',');
  kl::CElemListHolderNoDup selection;
  selection.FillFromSelection(0, false, false, false, true);
  const char* label = selection.Count() > 0 ? second : first;
  recreate_.SetText(label != nullptr ? label : "");
}

void CFrameCoverAddEditTool::DoCommand(Int32 itemId) {
  GuardPaletteCommand("weatherboards", [&] {
    // Stored before anything is reloaded, because RefreshPage fills the controls from the stored
    // settings; values entered since the last command would be lost otherwise.
    SaveSettings(nullptr);
    // Changed settings end the command here. The palettes are refreshed first, so the user sees
    // the new values and starts the command again with them.
    if (Blocks().ReloadIfChanged(true)) {
      RefreshAllToolPalettes(nullptr);
      services_.Log(nullptr, "Settings changed - operation canceled\n");
      return;
    }
    if (GetCoverXml(services_).Load(false, false)) RefreshPage();
    kl::ClearElemBodyCache();
    status_.SetText("");
    try {
      if (itemId == kCreate) RunCreate(kCoverCodeCreate);
      if (itemId == kQuantities) RunQuantityTakeoff();
      if (itemId == kRecreate) RunRecreate();
    } catch (const std::exception& e) {
      services_.AlertException(e);
    }
    kl::ClearElemBodyCache();
  });
}

// The code tells the cover command which setting the user touched. Type, distance and placement
// share one code, while each material, the update flag and the storey have their own. Items
// without a code are ignored.
void CFrameCoverAddEditTool::ItemEdited(short id) {
  if (filling_) return;
  int code = 0;
  switch (id) {
    case kType1:
    case kType2:
    case kDistance1:
    case kDistance2:
    case kPlacement: code = kCoverCodeSettings; break;
    case kMaterial1: code = kCoverCodeMaterial1; break;
    case kMaterial2: code = kCoverCodeMaterial2; break;
    case kAutoUpdate: code = kCoverCodeUpdateFlag; break;
    case kStorey: code = kCoverCodeStorey; break;
    default: return;
  }
  OnControlChanged(code);
}

void CFrameCoverAddEditTool::OnControlChanged(int code) {
  GuardPaletteCommand("weatherboards: a setting changed", [&] {
    try {
      RunCreate(code);
    } catch (const std::exception& e) {
      services_.AlertException(e);
    }
  });
}

// An empty selection is reported only for the create button. A changed control with nothing
// selected is an ordinary case and passes silently.
void CFrameCoverAddEditTool::RunCreate(int code) {
  const std::vector<API_Guid> selection = Selection();
  if (selection.empty()) {
    if (code == kCoverCodeCreate) kl::MsgBox(0, services_.Str(kStrSelectTargets).c_str(), nullptr);
    return;
  }
  CFrameCoverToolSettings settings{};
  ReadControls(settings);
  RunCoverCreate(services_, selection, settings, code);
}

// Unlike RunCreate, this hands on an empty selection as well; the button's label already tells the
// user which of the two cases applies.
void CFrameCoverAddEditTool::RunRecreate() {
  int count = 0;
  if (RunCoverRecreate(services_, Selection(), count) == NoError)
    status_.SetText(services_.Format(kStrWorkedOn, count));
}

void CFrameCoverAddEditTool::RunQuantityTakeoff() {
  CFrameListingResult result;
  CFrameOpEnv env(services_, true);
  if (RunEnvCommand(env, false, [&] { result = RunListing(env.Context(), ListingOfClass(kCoverListingClass)); }) !=
      NoError)
    return;
  // A script that does not load has said why already.
  if (result.status == CFrameListingResult::Status::NoDescriptor) {
    kl::InfoBox("%s", "Cannot find default cover listing");
  } else if (result.status == CFrameListingResult::Status::Ran) {
    status_.SetText(services_.Format(kStrWorkedOn, int(result.planks)));
  }
}

void CFrameCoverAddEditTool::OnSelectionChanged(const HostElementRecord* element, const HostSelectionChangeRecord*) {
  UpdateRecreateButton();
  if (element == nullptr) return;
  try {
    CFrameCoverToolSettings settings{};
    ReadControls(settings);
    // Starts from the current controls, so a side for which the element has no holder keeps its
    // value; only the storey is taken from the element in any case.
    settings.storeyIndex = element->header.floorInd;
    CFrameElemRelations own;
    own.OpenElem(*element, false);
    for (const auto& entry : own.relations.Relations()) {
      if (entry.second.type != kRelCoverHolder) continue;
      CFrameElemRelations holder;
      holder.OpenGuid(entry.second.guid, false);
      CoverHolderRecord record;
      if (holder.relations.Empty() || !record.Read(entry.second.guid, holder.store)) continue;
      // A copy of the stored side, in which the holder object's present material replaces the
      // recorded one, so a material changed on the object itself is shown.
      CFrameCoverSide side = record.side;
      if (holder.elem.header.typeID == HostElemType::Object) side.materialIndex = holder.elem.object.mat;
      (side.sideFlag == 1 ? settings.side1 : settings.side2) = side;
      // The page has one update flag for both sides, so with two holders the one read last
      // decides.
      settings.updateOff = side.updateOff;
    }
    FillControls(settings);
  } catch (const std::exception& e) {
    services_.LogException(e);
  }
}
