// The "Add and edit planks" page of the plank palette.
#include "Palettes/AddEditTool.hpp"

#include <strings.h>

#include <cmath>
#include <exception>
#include <functional>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/DialogHelpers.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/OpEnv.hpp"
#include "Core/PaletteSet.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/PlankFacePlane.hpp"
#include "Core/XmlBase.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/LogWnd.hpp"
#include "PageItems.hpp"
#include "Palettes/FacePlaneCommand.hpp"
#include "Palettes/ToolPalette.hpp"
#include "Palettes/RafterTools.hpp"
#include "Palettes/RenumDlg.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpText/TextFormat.hpp"

namespace {

// Shows the values for new planks and applies edits of them to the selected ones. RefreshPage
// fills the controls from the settings block, StoreSettings writes them back, and UpdateState
// stores first and then decides which controls are enabled. A selection change loads the last
// selected object, if it is a plank, into the controls. An edit goes from ItemEdited to a handler
// for that kind of control, which stores the page and, where planks must change, calls Apply with
// flags for what changed. Commands run through DoCommand. Pop-up entries are matched by position
// to lists filled alongside them.
constexpr double kDegree = GS::Pi / 180;
constexpr Int32 kStrNoSelection = 24;
constexpr Int32 kStrEditing = 25;
constexpr Int32 kStrPresetSelect = 122;
constexpr Int32 kStrPresetSave = 163;
constexpr Int32 kLevelRefProjectZero = 1;
constexpr Int32 kLevelRefStory = 4;
constexpr Int32 kStrPlaneLevel = 92;
constexpr Int32 kStrPickFaces = 93;
constexpr Int32 kStrRafterTools = 124;
constexpr Int32 kStrSelectMcTool = 125;
constexpr Int32 kStrPickInputs = 135;
constexpr Int32 kStrOnly3DWindow = 157;
constexpr Int32 kStrShapes = 190;
constexpr const char* kNotAvailable = "not available";

using pageitems::SplitList;

// The ids are those DoCommand switches on. The two dump commands have no control among the page's
// members, so Alt+7 and Alt+8 lead to them.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameAddEditTool::kAdd, '3', DG::Key::Alt, 0, 0},
                                                   {CFrameAddEditTool::kSwap, '4', DG::Key::Alt, 0, 0},
                                                   {CFrameAddEditTool::kDumpParams, '7', DG::Key::Alt, 0, 0},
                                                   {CFrameAddEditTool::kDumpRelations, '8', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

std::string MaterialText(const CFrameMaterial& m) { return m.name == m.id ? m.id : m.name + " (" + m.id + ")"; }

}  // namespace

CFrameAddEditTool::CFrameAddEditTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                     const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kAddEditRes), kKeys),
      services_(services),
      top_(*this, kTop),
      status_(*this, kStatus),
      levelLabel_(*this, kLevelLabel),
      add_(*this, kAdd),
      pick_(*this, kPick),
      reset_(*this, kReset),
      swap_(*this, kSwap),
      giveIds_(*this, kGiveIds),
      type_(*this, kType),
      presets_(*this, kPresets),
      usages_(*this, kUsages),
      pickChoice_(*this, kPickChoice),
      special_(*this, kSpecial),
      levelRef_(*this, kLevelRef),
      forceId_(*this, kForceId),
      typeId_(*this, kTypeId),
      usage_(*this, kUsage),
      width_(*this, kWidth),
      height_(*this, kHeight),
      maxLength_(*this, kMaxLength),
      level_(*this, kLevel),
      length_(*this, kLength),
      tilt_(*this, kTilt),
      rotation_(*this, kRotation),
      anchor_(*this, kAnchor),
      levelPos_(*this, kLevelPos),
      layer_(*this, kLayer, kLayerControlKind),
      model_(
          services_, "add and edit planks: storing the settings",
          [this] {
            CFrameAddEditSettings s;
            s.Read(services_.Config());
            return s;
          },
          [this](const CFrameAddEditSettings& s) { s.Write(services_.Config()); }) {
  Observe({&add_, &pick_, &reset_, &swap_, &giveIds_, &type_, &presets_, &usages_, &pickChoice_, &special_,
           &levelRef_, &width_, &height_, &maxLength_, &level_, &length_, &tilt_, &rotation_, &typeId_, &usage_,
           &forceId_, &anchor_, &levelPos_, &layer_});
  typeId_.SetMaxLength(255);
  usage_.SetMaxLength(255);
  // Both ranges start at 1, which leaves a stored 0 free to mean not set; RefreshPage then shows 8
  // for the anchor and 3 for the level position.
  anchor_.SetMin(1);
  anchor_.SetMax(9);
  levelPos_.SetMin(1);
  levelPos_.SetMax(3);
  width_.SetRange(0.001, 9999999);
  height_.SetRange(0.001, 9999999);
  maxLength_.SetRange(0, 9999999);
  length_.SetRange(0.001, 9999999);
  level_.SetRange(-9999999, 9999999);
  tilt_.SetRange(-360, 360);
  rotation_.SetRange(-360, 360);
  HostInteraction_SetUpUserControl(&layer_);
}

CFrameAddEditTool::~CFrameAddEditTool() = default;

// Gives the height that levels are counted from: the active story's level when item 2 is chosen,
// otherwise 0. A story that is not found also counts as 0.
double CFrameAddEditTool::RefLevel() {
  if (levelRef_.GetSelectedItem() != 2) return 0;
  kl::CAcadStoryInfo stories;
  stories.Load();
  const HostStoryRecord* story = stories.GetStory(stories.info.actStory);
  return story != nullptr ? story->level : 0;
}

void CFrameAddEditTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  GuardPaletteCommand("add and edit planks", [&] {
    ChangeScope change(model_);
    SelectionChanged();
  });
}

void CFrameAddEditTool::OnProjectEvent(Int32, Int32) {
  GuardPaletteCommand("add and edit planks", [&] {
    ChangeScope change(model_);
    std::unique_ptr<CFrameOpEnv> env;
    CFrameOpEnv::CreateIfNone(env, services_, true);
    UpdateState(true);
  });
}

// Of several selected objects the last in the list is shown. Without one UpdateState still runs,
// because the top text and the buttons depend on the selection.
void CFrameAddEditTool::SelectionChanged() {
  kl::CElemListHolder objects;
  objects.FillFromSelection(HostElemType::Object, false, false, false, true);
  if (objects.Count() == 0) {
    UpdateState(true);
    return;
  }
  LoadFromPlank(objects.GetItem(objects.Count() - 1)->guid);
}

void CFrameAddEditTool::LoadFromPlank(const API_Guid& guid) {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services_, true);
  // Comes before the plank is looked up, so the page's state is current even when the element is
  // no plank and the function returns below.
  UpdateState(true);
  auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(env.Context().GetPlank(guid, true));
  if (plank == nullptr) return;
  // Makes PopUpEdited return at once while the pop-ups are set here; otherwise a selected entry
  // could be taken for a user's edit and applied to the planks.
  filling_ = true;
  std::string base;
  const bool hasBase = plank->GetMatIdBase(base);
  // materialIds_ runs parallel to the pop-up, whose items count from 1, so index 0 is item 1. Case
  // is ignored, and without a match the former entry stays.
  for (std::size_t i = 0; i < materialIds_.size(); ++i)
    if (strcasecmp(materialIds_[i].c_str(), base.c_str()) == 0) type_.SelectItem(static_cast<short>(i + 1));
  forceId_.SetState(hasBase);
  typeId_.SetText(plank->GetMatId());
  width_.SetValue(plank->GetWidth());
  height_.SetValue(plank->GetHeight());
  double maxLength = 0;
  if (plank->GetParams().GetNum("iMaxLen", maxLength)) maxLength_.SetValue(maxLength);
  char usage[256] = "";
  plank->GetParams().GetStr("iUsageId", usage, sizeof usage);
  // Item 1 is the fallback when no id matches; the text field below still shows the plank's own
  // usage.
  usages_.SelectItem(1);
  for (std::size_t i = 0; i < usageIds_.size(); ++i)
    if (strcasecmp(usageIds_[i].c_str(), usage) == 0) usages_.SelectItem(static_cast<short>(i + 1));
  usage_.SetText(usage);
  length_.SetValue(plank->GetLength());
  CFramePlankFrame frame;
  plank->GetBottomLine3D(frame);
  // Stored only now, when the plank's section and length are in the controls, because
  // ReferenceNormal gets an input built from them.
  const CFrameAddEditSettings s = StoreSettings();
  const CFrameNewPlankInput in = PlankInput(s);
  double tilt = 0, rotation = 0;
  // If this fails, the angle fields keep their values. The angles are in radians and the fields
  // show degrees: Pi / 6 becomes 30.
  if (ReadTiltRotation(frame, ReferenceNormal(in), tilt, rotation)) {
    tilt_.SetValue(tilt / kDegree);
    rotation_.SetValue(rotation / kDegree);
  }
  HostInteraction_SetUpUserControl(&layer_);
  layer_.SetValue(plank->Elem().header.layer);
  // ShowPlankLevel builds its input from the controls, so they must hold this plank's values by
  // now.
  ShowPlankLevel(guid);
  filling_ = false;
  // False keeps the plank's own width and height; true would put the material's measures over them
  // when no type id is forced.
  UpdateState(false);
}

// Turns the plank's bottom line into a level for the page's present input, then stores the page
// again so that the block holds the level shown. If no plank is found, the field is left alone.
void CFrameAddEditTool::ShowPlankLevel(const API_Guid& guid) {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services_, true);
  IFramePlankHandler* plank = env.Context().GetPlank(guid, true);
  if (plank == nullptr) return;
  const CFrameAddEditSettings s = StoreSettings();
  const CFrameNewPlankInput in = PlankInput(s);
  CFramePlankFrame frame;
  plank->GetBottomLine3D(frame);
  level_.SetValue(AnchorLevel(frame, in));
  StoreSettings();
}

void CFrameAddEditTool::ShowSelectedLevel() {
  kl::CElemListHolder objects;
  objects.FillFromSelection(HostElemType::Object, false, false, false, true);
  if (objects.Count() > 0) ShowPlankLevel(objects.GetItem(objects.Count() - 1)->guid);
}

void CFrameAddEditTool::PickPlane() {
  // Items count from 1, so choices 0 to 5 are faces and 6 and 7 are the other inputs. With no
  // entry selected this is -1, which ends in the throw below.
  const int c = pickChoice_.GetSelectedItem() - 1;
  PlaneEq plane;
  bool picked = false;
  if (c == 7 && GetCurrWindowType() != HostDatabaseType::ThreeD) {
    status_.SetText(services_.Str(kStrOnly3DWindow));  // a surface is clicked in 3D only
    return;
  }
  if (c == 6 || c == 7) {
    CFrameInputPlane input;
    picked = GetDrawingPlane(services_.Texts(), input, c == 7, &status_, nullptr);
    if (picked)
      plane = UpwardPlaneThrough(FrameVec{input.point.x, input.point.y, input.point.z},
                                 FrameVec{input.normal.x, input.normal.y, input.normal.z});
  } else if (c >= 0 && c <= 5) {
    // Choices 0..5 are the faces of the section box: top, front (right), bottom,
    // back (left), begin, end.
    if (!PickPlankFacePlane(services_, c, plane)) return;
    picked = true;
  } else {
    throw std::out_of_range("PickPlane");
  }
  if (picked) {
    // The order matters: SlopedDrawingPlane reads index 2 as the vertical part of the normal.
    const double stored[4] = {plane.a, plane.b, plane.c, plane.d};
    services_.SetDrawingPlane(stored);
    char angle[64];
    StrPrintf(angle, sizeof angle, "%.2f", PlaneSlopeDegrees(plane));
    char xyz[96];
    StrPrintf(xyz, sizeof xyz, " xyz: %.1f %.1f %.1f", plane.a, plane.b, plane.c);
    status_.SetText(services_.Format(90, angle) + xyz);
    // The old level was measured from another reference, so it starts again at 0 on the new plane.
    level_.SetValue(0);
    UpdateState(false);
  } else {
    status_.SetText(services_.Str(68));
  }
  // After a pick, a selected plank is loaded again so that its level is shown against the new
  // plane instead of the 0 set above.
  SelectionChanged();
}

// The search is not narrowed to objects as in SelectionChanged, so this can be true while there is
// no plank to load.
bool CFrameAddEditTool::HasSelection() {
  kl::CElemListHolder selection;
  selection.FillFromSelection(0, false, false, false, true);
  return selection.Count() > 0;
}

bool CFrameAddEditTool::GetNoSelectionText(char* buffer, std::size_t size) {
  services_.Texts().GetBuf(buffer, size, kStrNoSelection);
  return true;
}

bool CFrameAddEditTool::GetSelectionText(char* buffer, std::size_t size) {
  double length = 0;
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services_, true);
  kl::CElemListHolder selection;
  selection.FillFromSelection(0, false, true, false, true);
  // Walks back from the end so that the last selected plank gives the length. Elements that cannot
  // be read are skipped, and without a plank the text shows 0.000.
  for (std::size_t i = selection.Count(); i-- > 0;) {
    HostElementRecord element{};
    if (selection.GetElem(i, element) != NoError) continue;
    if (IFramePlankHandler* plank = env.Context().GetPlank(element.header.guid, false)) {
      length = plank->GetLength();
      break;
    }
  }
  char text[64];
  StrPrintf(text, sizeof text, "%.3f", length);
  if (buffer != nullptr && size > 0) StrPrintf(buffer, size, "%s", services_.Format(kStrEditing, text).c_str());
  return true;
}

// Item 1 is the prompt, the presets follow from item 2 and the save entry comes last, so slot i is
// item i + 2. ChoosePreset depends on this order.
void CFrameAddEditTool::FillPresets(const CFrameAddEditSettings& settings) {
  presets_.DeleteAllItems();
  presets_.AppendItem(services_.Str(kStrPresetSelect));
  for (int i = 0; i < settings.PresetCount(); ++i) presets_.AppendItem(settings.Preset(i).name);
  presets_.AppendItem(services_.Str(kStrPresetSave));
  presets_.SelectItem(1);
}

void CFrameAddEditTool::GetItemTooltip(const DG::ItemHelpEvent& ev, GS::UniString* text) {
  if (text != nullptr && ev.GetSource() == &type_) *text = GS::UniString(materialDescription_.c_str());
}

void CFrameAddEditTool::RefreshPage() {
  // Taken once: UpdateState can later change the label's text and double its height, and a second
  // reading would take those for the originals.
  if (!labelSaved_) {
    labelText_ = levelLabel_.GetText();
    labelHeight_ = levelLabel_.GetHeight();
    labelSaved_ = true;
  }
  filling_ = true;
  Blocks().ReloadIfChanged();
  const CFrameAddEditSettings s = CurrentSettings();
  type_.DeleteAllItems();
  materialIds_.clear();
  for (const CFrameMaterialRef& m : Blocks().Materials()) {
    type_.AppendItem(MaterialText(*m));
    materialIds_.push_back(m->id);
    if (m->id == s.Text(Tbae::kPlankType)) type_.SelectItem(type_.GetItemCount());
  }
  if (type_.GetSelectedItem() == 0 && type_.GetItemCount() > 0) type_.SelectItem(1);
  forceId_.SetState(s.Byte(Tbae::kForceTypeId) != 0);
  typeId_.SetText(s.Text(Tbae::kTypeId));
  FillPresets(s);
  usages_.DeleteAllItems();
  usageIds_.clear();
  const XMLItem types = Blocks().Root().GetChildByPath("settings/usagetypes");
  for (Int32 i = 0; i < types.CountChildren("usagetype"); ++i) {
    const XMLItem t = types.GetChildNth("usagetype", i);
    const char* id = t.GetAttr("id");
    const char* name = t.GetAttr("name");
    // Left out of both the pop-up and usageIds_, so that positions in the two stay matched.
    if (id == nullptr || name == nullptr) continue;
    usages_.AppendItem(name);
    usageIds_.push_back(id);
  }
  if (usages_.GetItemCount() == 0) {
    usages_.AppendItem("");
    usageIds_.push_back("");
  }
  usages_.SelectItem(1);
  usage_.SetText(s.Text(Tbae::kUsage));
  levelRef_.DeleteAllItems();
  levelRef_.AppendItem(services_.Str(20));
  levelRef_.AppendItem(services_.Str(21));
  levelRef_.SelectItem(s.Int(Tbae::kLevelRef) == kLevelRefStory ? 2 : 1);
  width_.SetValue(s.Real(Tbae::kWidth));
  height_.SetValue(s.Real(Tbae::kHeight));
  // A stored 0 here and in the next two fields counts as not set and shows 15, 8 and 3, the same
  // values SetDefaults uses.
  maxLength_.SetValue(s.Real(Tbae::kMaxLength) != 0 ? s.Real(Tbae::kMaxLength) : 15.0);
  anchor_.SetValue(s.Byte(Tbae::kAnchor) != 0 ? s.Byte(Tbae::kAnchor) : 8);
  levelPos_.SetValue(s.Byte(Tbae::kLevelPos) != 0 ? s.Byte(Tbae::kLevelPos) : 3);
  level_.SetValue(s.Real(Tbae::kLevel));
  length_.SetValue(s.Real(Tbae::kLength));
  tilt_.SetValue(s.Real(Tbae::kTilt) / kDegree);
  rotation_.SetValue(s.Real(Tbae::kRotation) / kDegree);
  // The block keeps the layer's name, not its index. When no layer of that name is found, layer 1
  // is shown.
  const Int32 layer = kl::AttrIndexByName(HostAttrType::Layer, s.Text(Tbae::kLayer));
  HostInteraction_SetUpUserControl(&layer_);  // the layers as they are now
  layer_.SetValue(layer != 0 ? layer : 1);
  pickChoice_.DeleteAllItems();
  // Faces go in before the other inputs, because PickPlane and UpdateState tell the entries apart
  // by position.
  for (Int32 list : {kStrPickFaces, kStrPickInputs})
    for (const std::string& e : SplitList(services_.Str(list))) pickChoice_.AppendItem(e);
  pickChoice_.SelectItem(static_cast<short>(s.Byte(Tbae::kPickChoice) + 1));
  FillSpecialOperations();
  filling_ = false;
  // Must come last, since it begins by storing the controls: called earlier, it would write
  // unfilled ones over the block.
  UpdateState(true);
}

// Starts from the current block so that parts without a control of their own, such as the presets,
// survive. Where a control gives no usable value, as with no material selected or a layer name
// that cannot be read, the stored value stays.
CFrameAddEditSettings CFrameAddEditTool::StoreSettings() {
  CFrameAddEditSettings s = CurrentSettings();
  const short t = type_.GetSelectedItem();
  if (t >= 1 && std::size_t(t) <= materialIds_.size()) s.SetText(Tbae::kPlankType, 32, materialIds_[t - 1]);
  s.SetByte(Tbae::kForceTypeId, forceId_.IsChecked() ? 1 : 0);
  s.SetText(Tbae::kTypeId, 32, typeId_.GetText());
  s.SetReal(Tbae::kWidth, width_.GetValue());
  s.SetReal(Tbae::kHeight, height_.GetValue());
  s.SetReal(Tbae::kMaxLength, maxLength_.GetValue());
  s.SetUsage(services_, usage_.GetText());
  s.SetByte(Tbae::kAnchor, static_cast<unsigned char>(anchor_.GetValue()));
  s.SetByte(Tbae::kLevelPos, static_cast<unsigned char>(levelPos_.GetValue()));
  // Items 1 and 2 are stored as 1 and 4, so the item number itself must not go into the block.
  s.SetInt(Tbae::kLevelRef, levelRef_.GetSelectedItem() == 2 ? kLevelRefStory : kLevelRefProjectZero);
  s.SetReal(Tbae::kLevel, level_.GetValue());
  s.SetReal(Tbae::kLength, length_.GetValue());
  // Degrees become radians, and RefreshPage divides by the same factor: 45 is stored as about
  // 0.785.
  s.SetReal(Tbae::kTilt, tilt_.GetValue() * kDegree);
  s.SetReal(Tbae::kRotation, rotation_.GetValue() * kDegree);
  if (pickChoice_.GetSelectedItem() >= 1)
    s.SetByte(Tbae::kPickChoice, static_cast<unsigned char>(pickChoice_.GetSelectedItem() - 1));
  char layerName[128] = {};
  if (layer_.GetValue() > 0 &&
      kl::GetAttrName(HostAttrType::Layer, layer_.GetValue(), layerName, sizeof layerName) == NoError)
    s.SetText(Tbae::kLayer, 128, layerName);
  KeepSettings(s);
  return s;
}

// Store the page before calling this: the measures come from s, but the level and the reference
// level come straight from the controls, so an older s would mix old and new values.
CFrameNewPlankInput CFrameAddEditTool::PlankInput(const CFrameAddEditSettings& s) {
  CFrameNewPlankInput in;
  in.width = s.Real(Tbae::kWidth);
  in.height = s.Real(Tbae::kHeight);
  in.length = s.Real(Tbae::kLength);
  in.tilt = s.Real(Tbae::kTilt);
  in.rotation = s.Real(Tbae::kRotation);
  in.level = level_.GetValue();
  in.anchor = s.Byte(Tbae::kAnchor);
  in.levelPos = s.Byte(Tbae::kLevelPos);
  in.refLevel = RefLevel();
  in.plane = SlopedDrawingPlane();
  return in;
}

const double* CFrameAddEditTool::SlopedDrawingPlane() const {
  const double* plane = services_.DrawingPlane();
  // Index 2 is the vertical part of the normal. It is near 0 for an almost vertical plane, which
  // is treated as no plane; a horizontal one passes.
  return plane != nullptr && std::fabs(plane[2]) >= 0.001 ? plane : nullptr;
}

// fill says whether the material's thickness and height may replace the values in the fields.
// Handlers pass true after a change of material or selection, and false to protect a number just
// typed or loaded from a plank.
void CFrameAddEditTool::UpdateState(bool fill) {
  const CFrameAddEditSettings s = StoreSettings();
  const bool selected = HasSelection();
  char text[256];
  if (selected)
    GetSelectionText(text, sizeof text);
  else
    GetNoSelectionText(text, sizeof text);
  top_.SetText(text);
  const bool forced = s.Byte(Tbae::kForceTypeId) != 0;
  if (forced)
    typeId_.Enable();
  else
    typeId_.Disable();
  const CFrameMaterialRef m = Blocks().FindMaterial(s.Text(Tbae::kPlankType));
  materialDescription_ = m ? MaterialText(*m) : std::string();
  if (m) {
    if (!forced) typeId_.SetText(m->id);
    // A measure above 0.00001 is fixed by the material, so its field opens only with a forced type
    // id. With thickness 0.05 and no forced id the width is locked and, if fill is set, becomes
    // 0.05. A material without the measure leaves the field to the user.
    if (m->thickness > 0.00001) {
      if (forced)
        width_.Enable();
      else
        width_.Disable();
      if (fill && !forced) width_.SetValue(m->thickness);
    } else {
      width_.Enable();
    }
    if (m->height > 0.00001) {
      if (forced)
        height_.Enable();
      else
        height_.Disable();
      if (fill && !forced) height_.SetValue(m->height);
    } else {
      height_.Enable();
    }
  }
  if (SlopedDrawingPlane() != nullptr) {
    reset_.Enable();
    // The pop-up's visibility also records which label is showing, so text and height change only
    // when a plane comes or goes.
    if (levelRef_.IsVisible()) {
      levelRef_.Hide();
      levelLabel_.SetText(services_.Str(kStrPlaneLevel));
      levelLabel_.SetHeight(static_cast<short>(labelHeight_ * 2));
    }
  } else {
    reset_.Disable();
    if (!levelRef_.IsVisible()) {
      levelLabel_.SetText(labelText_);
      levelLabel_.SetHeight(labelHeight_);
      levelRef_.Show();
    }
  }
  const short choice = pickChoice_.GetSelectedItem();
  // Items 7 and 8 take a plane from other input and need no selection; the face choices need a
  // selected plank.
  if (selected || choice == 7 || choice == 8)
    pick_.Enable();
  else
    pick_.Disable();
  // While something is selected, edits on the page go to it, so adding is offered only without a
  // selection.
  if (selected)
    add_.Disable();
  else
    add_.Enable();
  // The fill above changed controls after the first store, so the block has to be brought up to
  // date.
  if (fill && m) StoreSettings();
}

// Does nothing without a selection, so handlers can call it after an edit without asking first.
// The page is stored before the edit because the planks take their new values from s and the
// input; changes is a set of flags naming what to apply.
void CFrameAddEditTool::Apply(UInt32 changes) {
  GuardPaletteCommand("plank edit", [&] {
    if (!HasSelection()) return;
    const CFrameAddEditSettings s = StoreSettings();
    EditSelectedPlanks(services_, s, PlankInput(s), changes);
  });
}

void CFrameAddEditTool::ChoosePreset(short v) {
  CFrameAddEditSettings s = StoreSettings();
  CFrameAddEditPreset current = s.CurrentPreset();
  if (v <= 1) return;
  // Items 2 to 21 mean slots 0 to 19. With three presets the save entry is item 5, which leads to
  // the empty slot 3: current then keeps the page's own values, and those are saved as the preset.
  if (v <= 21) {
    const CFrameAddEditPreset chosen = s.Preset(v - 2);
    if (!chosen.name.empty()) {
      current = chosen;
      // The preset brings its own type id and sizes. Without the forced state, UpdateState would
      // put the material's id and fixed measures over them.
      forceId_.SetState(true);
      typeId_.SetText(chosen.name);
      width_.SetValue(chosen.width);
      height_.SetValue(chosen.height);
      maxLength_.SetValue(chosen.maxLength);
      usage_.SetText(chosen.usage);
      s = StoreSettings();
      Apply(kChangeTypeId | kChangeWidth | kChangeHeight | kChangeMaxLength | kChangeUsage);
      UpdateState(true);
      // Apply and UpdateState have stored the page in the meantime; going on with the older copy
      // would undo that in KeepSettings below.
      s = CurrentSettings();
    }
  }
  s.SavePresetFirst(current);
  KeepSettings(s);
  FillPresets(s);
}

void CFrameAddEditTool::FillSpecialOperations() {
  special_.DeleteAllItems();
  special_.AppendItem(services_.Str(kStrSelectMcTool));
  for (const std::string& e : SplitList(services_.Str(kStrRafterTools))) special_.AppendItem(e);
  // With two rafter entries after the prompt the count is 3, so the first script tool is item 4.
  // RunSpecialOperation subtracts this base to index mcTools_.
  mcToolBase_ = static_cast<short>(special_.GetItemCount() + 1);
  mcToolCount_ = 0;
  mcTools_.clear();
  const XMLItem tools = Blocks().Root().GetChildByPath("mctools");
  for (Int32 i = 0; i < tools.CountChildren("mctool"); ++i) {
    const XMLItem tool = tools.GetChildNth("mctool", i);
    const char* name = GetXmlAttrLang(tool, "name");
    // A tool without a name gets neither an item nor a place in mcTools_, so the index stays right
    // for those after it.
    if (name == nullptr) continue;
    special_.AppendItem(name);
    mcTools_.push_back(tool);
    ++mcToolCount_;
  }
  special_.AppendSeparator();
  shapeBase_ = static_cast<short>(special_.GetItemCount() + 1);
  for (const std::string& e : SplitList(services_.Str(kStrShapes))) special_.AppendItem(e);
  special_.SelectItem(1);
}

void CFrameAddEditTool::RunSpecialOperation(short v) {
  status_.SetText("");
  // The rafter tools come with the machining palette's library, the machining tools'
  // script host with the element tools: without them the entries are not available.
  const std::function<void()>& rafterTool = v == 2 ? RafterTools().endings : RafterTools().hipValley;
  const bool mcTool = v >= mcToolBase_ && v < mcToolBase_ + mcToolCount_;
  // For v other than 2 the reference names hipValley, so v has to be tested along with it.
  if ((v == 2 || v == 3) && rafterTool) {
    rafterTool();
  } else if (v == 2 || v == 3 || (mcTool && !McToolScriptEntry())) {
    status_.SetText(kNotAvailable);
  } else if (mcTool) {
    std::string status;
    if (RunMcTool(services_, mcTools_[std::size_t(v - mcToolBase_)], status) == NoError) status_.SetText(status);
  }
  else if (v - shapeBase_ >= 1 && v - shapeBase_ <= 10)
    RunShapeOperation(static_cast<short>(v - shapeBase_));
}

void CFrameAddEditTool::RunShapeOperation(short k) {
  // 1 pick from fill; then for begin, middle and end in turn: set, clear, pick and to fill.
  static const UInt32 kChanges[] = {kChangeShapeBegin, kChangeShapeMid, kChangeShapeEnd};
  static const char* const kParams[] = {"iMatProfileXzBeg", "iMatProfileXzMid", "iMatProfileXzEnd"};
  GuardPaletteCommand("lengthwise shape", [&] {
    std::string status;
    if (k == 1) {
      PickShapeFromFill(services_, shape_, status);
    } else {
      // k = 6 gives part 4 / 3 = 1 and op 4 % 3 = 1, which clears the middle shape; k = 10 gives 2
      // and 2, the end shape to fill. shape_ belongs to the page, so a shape picked with k = 1 is
      // still there for a later set.
      const int part = (k - 2) / 3, op = (k - 2) % 3;
      if (op == 2) {
        ShapeToFill(services_, shape_, kParams[part], status, &top_);
      } else {
        const CFrameAddEditSettings s = StoreSettings();
        ApplyShape(services_, s, PlankInput(s), shape_, kChanges[part], op == 1, status);
      }
    }
    status_.SetText(status);
  });
}

void CFrameAddEditTool::DoCommand(Int32 itemId) {
  GuardPaletteCommand("add and edit planks", [&] {
    ChangeScope change(model_);
    const CFrameAddEditSettings s = StoreSettings();
    status_.SetText("");
    switch (itemId) {
      case kAdd: {
        API_Guid added{};
        if (AddPlank(services_, s, PlankInput(s), &added) == NoError && added != API_Guid{} &&
            SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Alt)) {
          // As with the hot key: the new plank selected and shown on the page.
          kl::CAcadElemSelect select(EnvOwn().LangRecord().msgBase,
                                     kl::CAcadElemSelect::kClearSelection | kl::CAcadElemSelect::kZoom);
          select.AddElemByGuid(added);
          select.Select();
          LoadFromPlank(added);
        }
        break;
      }
      case kSwap: {
        int swapped = 0, skipped = 0;
        if (SwapDirection(services_, swapped, skipped, &top_)) status_.SetText(services_.Format(59, swapped, skipped));
        break;
      }
      case kGiveIds:
        RenumberPlanks(services_, &status_);
        break;
      case kPick:
        PickPlane();
        break;
      case kDumpParams:
        DumpSelectedParams(services_);
        break;
      case kDumpRelations:
        DumpSelectedRelations(services_);
        break;
      case kReset: {
        // Without the plane, levels count from the project zero or the story again, so the page is
        // updated and a selected plank is loaded anew.
        services_.SetDrawingPlane(nullptr);
        status_.SetText(services_.Str(91));
        std::unique_ptr<CFrameOpEnv> env;
        CFrameOpEnv::CreateIfNone(env, services_, true);
        UpdateState(true);
        SelectionChanged();
        break;
      }
      default:
        break;  // the other commands join with their tools
    }
    // The command may have changed the selection or the drawing plane, on which the buttons
    // depend. False leaves width and height as they are.
    UpdateState(false);
  });
}

void CFrameAddEditTool::ShowPageHelp() { services_.ShowHelp("sppalplankedit"); }

void CFrameAddEditTool::ItemEdited(short id) {
  switch (id) {
    case kType:
    case kPresets:
    case kUsages:
    case kPickChoice:
    case kSpecial:
    case kLevelRef:
      PopUpEdited(id);
      break;
    case kTypeId:
    case kUsage:
      TextEdited(id);
      break;
    case kForceId:
      ForceIdEdited();
      break;
    case kAnchor:
    case kLevelPos:
    case kLayer:
      ControlEdited(id);
      break;
    default:
      NumberEdited(id);
      break;
  }
}

void CFrameAddEditTool::PopUpEdited(short id) {
  if (filling_) return;
  GuardPaletteCommand("add and edit planks", [&] {
    ChangeScope change(model_);
    StoreSettings();
    if (id == kPresets) {
      ChoosePreset(presets_.GetSelectedItem());
      // This pop-up and the special one work as command menus, so they return to the prompt, ready
      // for the same entry to be chosen again.
      presets_.SelectItem(1);
      return;
    }
    if (id == kSpecial) {
      RunSpecialOperation(special_.GetSelectedItem());
      special_.SelectItem(1);
      return;
    }
    // True brings in the measures of a newly chosen material before anything is applied to planks.
    UpdateState(true);
    if (id == kType) {
      // Without a selection the material's maximum length, if it has one, goes into the field for
      // the next plank. Selected planks get only the type change, after the level has been read
      // again.
      if (!HasSelection()) {
        const CFrameAddEditSettings s = StoreSettings();
        if (const CFrameMaterialRef m = Blocks().FindMaterial(s.Text(Tbae::kPlankType)); m && m->maxLength > 0)
          maxLength_.SetValue(m->maxLength);
        StoreSettings();
      } else {
        ShowSelectedLevel();
        Apply(kChangeType);
      }
    } else if (id == kLevelRef) {
      // A new reference changes only the number shown; the plank is not moved, so there is no
      // Apply.
      ShowSelectedLevel();
    } else if (id == kUsages) {
      const short u = usages_.GetSelectedItem();
      if (u >= 1 && std::size_t(u) <= usageIds_.size()) usage_.SetText(usageIds_[u - 1]);
      Apply(kChangeUsage);
    }
  });
}

void CFrameAddEditTool::NumberEdited(short id) {
  GuardPaletteCommand("add and edit planks", [&] {
    ChangeScope change(model_);
    // True could put the material's measures over the number just typed.
    UpdateState(false);
    switch (id) {
      case kWidth:
        // A field that UpdateState has disabled holds the material's own measure, so its value is
        // not passed on as an edit.
        if (width_.IsEnabled()) Apply(kChangeWidth);
        break;
      case kHeight:
        // The level is read again with the new height in the input, so that Apply does not work
        // with a level shown for the old one.
        ShowSelectedLevel();
        if (height_.IsEnabled()) Apply(kChangeHeight);
        break;
      case kMaxLength:
        Apply(kChangeMaxLength);
        break;
      case kLength:
        if (length_.IsEnabled()) Apply(kChangeLength);
        break;
      case kLevel:
        // No ShowSelectedLevel here: it would replace the typed level with the plank's present
        // one.
        Apply(kChangeLevel);
        break;
      case kTilt:
        ShowSelectedLevel();
        Apply(kChangeTilt);
        break;
      case kRotation:
        Apply(kChangeRotation);
        break;
      default:
        break;
    }
  });
}

void CFrameAddEditTool::TextEdited(short id) {
  GuardPaletteCommand("add and edit planks", [&] {
    ChangeScope change(model_);
    StoreSettings();
    // A type id can stand for a section of its own, so its edit carries the sizes, maximum length
    // and usage along; a usage edit changes only the usage.
    Apply(id == kUsage
              ? kChangeUsage
              : kChangeTypeId | kChangeWidth | kChangeHeight | kChangeMaxLength | kChangeUsage);
  });
}

void CFrameAddEditTool::ForceIdEdited() {
  GuardPaletteCommand("add and edit planks", [&] {
    ChangeScope change(model_);
    // Clearing the box brings back the material's id and fixed measures and gives them to the
    // selected planks. Setting it only opens the fields, since no value has changed yet.
    if (!forceId_.IsChecked()) {
      UpdateState(true);
      Apply(kChangeTypeId | kChangeWidth | kChangeHeight | kChangeMaxLength | kChangeUsage);
    }
    UpdateState(false);
  });
}

void CFrameAddEditTool::ControlEdited(short id) {
  GuardPaletteCommand("add and edit planks", [&] {
    ChangeScope change(model_);
    StoreSettings();
    UpdateState(true);
    if (id == kLayer) Apply(kChangeLayer);
    // These two change how the level is measured, not where the plank lies, so only the number
    // shown is renewed.
    if (id == kAnchor || id == kLevelPos) ShowSelectedLevel();
  });
}
