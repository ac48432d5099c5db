/*
 * Turns the button presses and field edits of the truss page into commands on the host's model,
 * and shows the current selection in the page's items. Buttons arrive in DoCommand and edits in
 * ItemEdited; changes of the model go through Run, which wraps a command body as one undoable
 * command. OnSelectionChanged works the other way, from the model to the items, with filling_
 * raised so that values set by the page do not count as edits. The paths share lastLine_: the
 * selection sets it, and picking, clearing or changing the truss type works on it. RefreshPage
 * fills the items from the stored settings first and lets the selection override them.
 */
#include "TrussPages/TrussAddEditTool.hpp"

#include <cmath>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Core/RenumElems.hpp"
#include "Core/Services.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlUi/IconList.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/Relations.hpp"
#include "TrussPages/TrussInputs.hpp"
#include "TrussPages/TrussShapeDlg.hpp"
#include "Trusses/LineTrusses.hpp"
#include "Trusses/Truss.hpp"
#include "Trusses/TrussesXml.hpp"

namespace {

constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {
    {CFrameTrussAddEditTool::kAddOrSetShape, '3', DG::Key::Alt, 0, 0}, {0, 0, 0, 0, 0}};
constexpr double kLevelLimit = 9999999.0;
constexpr double kThicknessLimit = 999999.0;
constexpr double kFirstSpacing = 0.9;

// The host attribute controls as the stand-in binds them: pens, surface materials,
// layers and line types.
constexpr Int32 kPenControl = 1;
constexpr Int32 kMaterialControl = 16;
constexpr Int32 kLayerControl = 18;
constexpr Int32 kLineTypeControl = 22;

// Selection collector options of the page.
constexpr Int32 kSelectKeepLayers = 141;
// The renumbering: its settings block, the targets text, trusses never unique.
constexpr const char* kRenumKey = "TBRT";
constexpr Int32 kStrRenumTargets = 84;
constexpr int kRenumTrussMode = 2;

const char* kNoShapeElems = "No roofs selected for truss shape";
const char* kNoSupportElems = "No supporting elements selected (walls, beams, lines)";
const char* kNoAvoidElems = "No avoidable elements selected (stairs, windows, fill, column)";

// The type is tested first, so that object.libInd is read only from an element that is an object.
// Trusses and placement lines are both objects and differ only by the GUID of their library part.
bool IsObjectOf(const HostElementRecord& e, const char* partGuid) {
  return e.header.typeID == HostElemType::Object &&
         kl::IsLibPartIndexOfGuid(kl::GetLibPartGuidMap(), e.object.libInd, GS::Guid::Parse(partGuid));
}

}  // namespace

// --- the step button -------------------------------------------------------------------

CFrameCaptionButton::CFrameCaptionButton(DG::Panel& panel, short id) : button_(panel, id) {
  // Splits at the first two commas only: "a,b,c,d" has them at 1 and 3 and gives "a", "b" and
  // "c,d", so a further comma stays in the third caption.
  const std::string text = button_.GetText().substr(0, 1023);
  const std::size_t first = text.find(',');
  // Without a first comma the missing position is passed on, so the one test below covers a text
  // with no comma and a text with one.
  const std::size_t second = first == std::string::npos ? first : text.find(',', first + 1);
  if (second == std::string::npos) return;
  captions_[0] = text.substr(0, first);
  captions_[1] = text.substr(first + 1, second - first - 1);
  captions_[2] = text.substr(second + 1);
  ShowCaption(0);
}

void CFrameCaptionButton::ShowCaption(int which) {
  // An empty first caption marks a text that was not split; the button then keeps the text of its
  // resource. An index outside 0 to 2 is ignored.
  if (which < 0 || which > 2 || captions_[0].empty()) return;
  button_.SetText(captions_[std::size_t(which)]);
}

// --- the page ----------------------------------------------------------------------------

CFrameTrussAddEditTool::CFrameTrussAddEditTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                               const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kTrussPageRes), kKeys),
      services_(services),
      heading_(*this, kHeading),
      levelRefLabel_(*this, kLevelRefLabel),
      shapeLabel_(*this, kShapeLabel),
      operationsLabel_(*this, kOperationsLabel),
      settingsLabel_(*this, kSettingsLabel),
      thicknessLabel_(*this, kThicknessLabel),
      floorPlanLabel_(*this, kFloorPlanLabel),
      contourLabel_(*this, kContourLabel),
      midLabel_(*this, kMidLabel),
      view3DLabel_(*this, kView3DLabel),
      polygonLabel_(*this, kPolygonLabel),
      message_(*this, kMessage),
      step_(*this, kStep),
      selectLine_(*this, kSelectLine, 32693),
      selectTrusses_(*this, kSelectTrusses, 32693),
      selectShape_(*this, kSelectShape, 32693),
      selectAvoid_(*this, kSelectAvoid, 32693),
      selectSupport_(*this, kSelectSupport, 32693),
      levelRight_(*this, kLevelRight),
      levelRight2_(*this, kLevelRight2),
      levelLeft_(*this, kLevelLeft),
      levelLeft2_(*this, kLevelLeft2),
      spacing_(*this, kSpacing),
      thickness_(*this, kThickness),
      levelRef_(*this, kLevelRef),
      trussType_(*this, kTrussType),
      spacingMode_(*this, kSpacingMode),
      wire_(*this, kWire),
      pickShape_(*this, kPickShape),
      clearShape_(*this, kClearShape),
      pickAvoid_(*this, kPickAvoid),
      clearAvoid_(*this, kClearAvoid),
      pickSupport_(*this, kPickSupport),
      clearSupport_(*this, kClearSupport),
      editShape_(*this, kEditShape),
      drawing_(*this, kDrawing),
      toFill_(*this, kToFill),
      pickPolygon_(*this, kPickPolygon),
      addOrSetShape_(*this, kAddOrSetShape),
      giveIds_(*this, kGiveIds),
      layer_(*this, kLayer, kLayerControl),
      penContour_(*this, kPenContour, kPenControl),
      lineContour_(*this, kLineContour, kLineTypeControl),
      penMid_(*this, kPenMid, kPenControl),
      lineMid_(*this, kLineMid, kLineTypeControl),
      material_(*this, kMaterial, kMaterialControl) {
  // The items that take input are listed here, the static texts are not. A new button, field or
  // list must be added here as well as to the switch that handles it.
  Observe({&step_.GetButton(), &selectLine_, &selectTrusses_, &selectShape_, &selectAvoid_, &selectSupport_,
           &levelRight_, &levelRight2_, &levelLeft_, &levelLeft2_, &spacing_, &thickness_, &levelRef_, &trussType_,
           &spacingMode_, &wire_, &pickShape_, &clearShape_, &pickAvoid_, &clearAvoid_, &pickSupport_,
           &clearSupport_, &editShape_, &drawing_, &toFill_, &pickPolygon_, &addOrSetShape_, &giveIds_, &layer_,
           &penContour_, &lineContour_, &penMid_, &lineMid_, &material_});
  for (DG::LengthEdit* e : {&levelRight_, &levelRight2_, &levelLeft_, &levelLeft2_, &spacing_})
    e->SetRange(-kLevelLimit, kLevelLimit);
  thickness_.SetRange(-kThicknessLimit, kThicknessLimit);
  levelRight2_.Hide();
  levelRight2_.Disable();
  levelLeft2_.Hide();
  levelLeft2_.Disable();
  for (DG::Item* i : std::initializer_list<DG::Item*>{&selectShape_, &clearShape_, &selectAvoid_, &clearAvoid_,
                                                       &selectSupport_, &clearSupport_, &spacing_})
    i->Disable();
  // RefreshPage sets no spacing, so this value stands in the field until a selected line shows its
  // own or the user types another.
  spacing_.SetValue(kFirstSpacing);
  FillIconListFromText(services_.Str(kStrTrussTypes).c_str(), trussType_, 0);
  FillIconListFromText(services_.Str(kStrSpacingModes).c_str(), spacingMode_, 0);
  for (DG::UserControl* c : {&layer_, &penContour_, &lineContour_, &penMid_, &lineMid_, &material_})
    HostInteraction_SetUpUserControl(c);
}

CFrameTrussAddEditTool::~CFrameTrussAddEditTool() = default;

void CFrameTrussAddEditTool::ShowPageHelp() { ShowToolHelp("sppaltruss"); }

// --- what the commands see of the page ---------------------------------------------------

CFrameTrussSettings CFrameTrussAddEditTool::TrussSettings() { return GetTrussSettings(); }

void CFrameTrussAddEditTool::SetMessage(const std::string& text, bool keep) {
  // The flag is only ever raised here: a call with keep false replaces the text but does not
  // withdraw an earlier request to keep it. OnSelectionChanged is what lowers it.
  message_.SetText(text);
  if (keep) keepMessage_ = true;
}

void CFrameTrussAddEditTool::ShowTrussType(Int32 type) {
  SetControlValueSafe(trussType_, type, 5);
  // Read back from the list instead of taken from type, so that the remembered choice is what the
  // list really shows.
  chosenTrussType_ = trussType_.GetValue();
}

double CFrameTrussAddEditTool::RefLevel() { return levelUi_.GetRefLevel(0); }

void CFrameTrussAddEditTool::Alert(const std::string& text) { MsgBoxF("%s", text.c_str()); }

// Reading the items also stores them. Callers that drop the result, such as RunStep and DoCommand,
// call this just for the storing, so it must not be taken for a plain getter.
CFrameTrussSettings CFrameTrussAddEditTool::GetTrussSettings() {
  CFrameTrussSettings s;
  s.thickness = thickness_.GetValue();
  s.levelRef = levelUi_.GetRefCode();
  // The field shows a height over the chosen reference level and the record holds the sum: 2.5 in
  // the field over a reference level of 3.0 is stored as 5.5. Code that shows a level subtracts
  // the same reference again.
  s.level = levelLeft_.GetValue() + levelUi_.GetRefLevel(0);
  s.lineContour = lineContour_.GetValue();
  s.penContour = penContour_.GetValue();
  s.lineMid = lineMid_.GetValue();
  s.penMid = penMid_.GetValue();
  s.wireBeam = 0;
  // The list counts from 1 and the record from 0: the first entry, solid, is stored as 0 and the
  // second, wire frame, as 1. RefreshPage adds the 1 back.
  s.wireOther = wire_.GetValue() - 1;
  s.material = material_.GetValue();
  // The layer is stored by name, not by index, and RefreshPage looks the index up again. The last
  // byte is set to zero in any case, so the name always ends inside its buffer.
  if (kl::GetAttrName(HostAttrType::Layer, layer_.GetValue(), s.layerName, sizeof s.layerName) != NoError)
    s.layerName[0] = '\0';
  s.layerName[sizeof s.layerName - 1] = '\0';
  s.StoreBlock(services_.Config());
  return s;
}

// --- refresh -------------------------------------------------------------------------------

void CFrameTrussAddEditTool::RefreshPage() {
  // Setting an item's value can come back as an edit, and ItemEdited would then run commands on
  // the selected trusses. The guard object lowers the flag on every way out, an exception
  // included.
  filling_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{filling_};
  CFrameOpEnv env(services_, true);
  CFrameTrussSettings s;
  CFrameTrussSettings::SetDefaults(s);
  // Copied before the stored block overwrites s, so that a stored line type or material the
  // project does not have can fall back to its default. A stored 0 is not looked up and stays 0.
  const CFrameTrussSettings defaults = s;
  s.ReadBlock(services_.Config());
  if (s.lineContour != 0 && !kl::AttributeExists(HostAttrType::Linetype, s.lineContour))
    s.lineContour = defaults.lineContour;
  if (s.lineMid != 0 && !kl::AttributeExists(HostAttrType::Linetype, s.lineMid)) s.lineMid = defaults.lineMid;
  if (s.material != 0 && !kl::AttributeExists(HostAttrType::Material, s.material)) s.material = defaults.material;
  Int32 layerIndex = kl::AttrIndexByName(HostAttrType::Layer, s.layerName);
  // A layer name that is not found in this project gives the first layer.
  if (layerIndex <= 0) layerIndex = 1;
  const CFrameTrussesXml& xml = CFrameTrussesXml::Get(services_);
  // Values of this node win over the stored settings, because they are applied after the block is
  // read. Without the node the stored values stay.
  if (const XMLItem node = xml.Node("truss/settings/defaults"); !node.IsEmpty()) {
    // Reads one attribute as a number or, for line types, as a name. "12" gives 12, taken for a
    // line type only if number 12 exists. A text that does not begin with a number is looked up as
    // a line type's name and is ignored for a pen. An attribute that is absent or not found leaves
    // the field as it was.
    auto number = [&](const char* name, Int32& field, bool lineType) {
      const char* text = node.GetAttr(name);
      if (text == nullptr) return;
      char* end = nullptr;
      const long value = std::strtol(text, &end, 10);
      if (end == text) {
        if (lineType)
          if (const Int32 index = kl::AttrIndexByName(HostAttrType::Linetype, text); index > 0) field = index;
        return;
      }
      if (!lineType || kl::AttributeExists(HostAttrType::Linetype, Int32(value))) field = Int32(value);
    };
    number("pencontour", s.penContour, false);
    number("linecontour", s.lineContour, true);
    number("penmid", s.penMid, false);
    number("linemid", s.lineMid, true);
  }
  thickness_.SetValue(s.thickness);
  levelUi_.Init(&levelRef_, &levelLeft_, s.levelRef, s.level, true, nullptr);
  // Only the left field is handed to the level helper; the right one copies its value, so both
  // start at the same height.
  levelRight_.SetValue(levelLeft_.GetValue());
  lineContour_.SetValue(s.lineContour);
  penContour_.SetValue(s.penContour);
  lineMid_.SetValue(s.lineMid);
  penMid_.SetValue(s.penMid);
  const Int32 modes = FillIconListFromText(services_.Str(kStrWireModes).c_str(), wire_, 0);
  // The number of entries the list was filled with is the upper bound for the value, so the bound
  // follows the resource text.
  SetControlValueSafe(wire_, s.wireOther + 1, modes);
  material_.SetValue(s.material);
  layer_.SetValue(layerIndex);
  // The items that depend on the selection are switched off first and ReadSelection turns on those
  // that fit. With nothing selected it does nothing, and they stay off.
  DisableLineItems();
  pickShape_.Disable();
  pickAvoid_.Disable();
  pickSupport_.Disable();
  // This has to stay the last step: OnSelectionChanged lowers filling_ when it returns, so an item
  // set after it would be taken for a user's edit.
  ReadSelection();
}

// OnSelectionChanged ignores both its arguments and reads the selection itself, so the last
// element serves only to make the call. An empty selection makes no call and leaves the items and
// the message as they are.
void CFrameTrussAddEditTool::ReadSelection() {
  kl::CElemListHolderNoDup selection;
  selection.FillFromSelection(0, false, false, false, true);
  if (selection.Count() > 0) {
    HostElementRecord last{};
    if (selection.GetElem(selection.Count() - 1, last) == NoError) OnSelectionChanged(&last, nullptr);
  }
}

// --- item states -----------------------------------------------------------------------------

void CFrameTrussAddEditTool::DisableLineItems() {
  for (DG::Item* i : std::initializer_list<DG::Item*>{&editShape_, &selectTrusses_, &clearShape_, &clearAvoid_,
                                                       &clearSupport_, &selectShape_, &selectAvoid_,
                                                       &selectSupport_})
    i->Disable();
}

// The first three flags tell what is selected; the last three tell whether the line's lists of
// shape, support and avoid elements hold anything, and so whether their select and clear buttons
// make sense. OnSelectionChanged must have settled lastLine_ before the call.
void CFrameTrussAddEditTool::UpdateItemStates(bool anything, bool lines, bool trusses, bool shape, bool support,
                                              bool avoid) {
  // The pick buttons need elements that could be picked: they go on for a selection without lines
  // and trusses and off for an empty one. With a line or a truss selected they keep the state they
  // had.
  for (DG::Item* i : std::initializer_list<DG::Item*>{&pickShape_, &pickAvoid_, &pickSupport_}) {
    if (!anything) i->Disable();
    if (anything && !lines && !trusses) i->Enable();
  }
  auto enable = [](DG::Item& i, bool on) { on ? i.Enable() : i.Disable(); };
  if (lines) {
    for (DG::Item* i : std::initializer_list<DG::Item*>{&levelRight_, &levelLeft_, &trussType_, &editShape_,
                                                         &spacingMode_, &spacing_, &drawing_, &selectTrusses_})
      i->Enable();
    selectLine_.Disable();
    enable(selectShape_, shape);
    enable(clearShape_, shape);
    enable(selectSupport_, support);
    enable(clearSupport_, support);
    enable(selectAvoid_, avoid);
    enable(clearAvoid_, avoid);
  } else if (IsNullGuid(lastLine_)) {
    DisableLineItems();
  } else {
    // No line is selected, but one was active before. Opening it also tests whether it still
    // exists; if that fails, its buttons go off and the message line says that there is no last
    // line.
    try {
      CFramePlacementLine line;
      line.Open(lastLine_);
      SetControlValueSafe(trussType_, line.ReadTrussType(), 5);
      line.Params().Discard();
      editShape_.Enable();
      selectTrusses_.Enable();
      selectLine_.Enable();
    } catch (const kl::CAcadException&) {
      DisableLineItems();
      message_.SetText(services_.Str(kStrNoLastLine));
    }
  }
  // Comes after the line's part and wins where both are selected: the right level and the button
  // for the line's trusses go off again, and the button that selects the line goes on.
  if (trusses) {
    levelRight_.Disable();
    selectTrusses_.Disable();
    for (DG::Item* i :
         std::initializer_list<DG::Item*>{&levelLeft_, &selectLine_, &drawing_, &trussType_, &spacingMode_, &spacing_})
      i->Enable();
  } else if (!lines) {
    levelRight_.Enable();
    for (DG::Item* i : std::initializer_list<DG::Item*>{&spacingMode_, &spacing_, &drawing_, &trussType_})
      i->Disable();
    // Takes back what the last line's branch above enabled, except selectLine_, which is not in
    // that list. So the user can still return to the last line from an unrelated selection.
    DisableLineItems();
    // From here the step button places a new line instead of updating the trusses of the last one.
    lineActive_ = 0;
    step_.ShowCaption(0);
  }
}

// --- the selection ------------------------------------------------------------------------------

void CFrameTrussAddEditTool::ShowLevelsOfLine(const HostElementRecord& line, kl::CParamHandler& params) {
  double z1 = 0, z3 = 0;
  params.GetNum("z1", z1);
  params.GetNum("z3", z3);
  // z1 and z3 are heights over the line object. With the story at 3.0, the object at 0.2 and the
  // reference level at 0, a z3 of 2.5 shows as 5.7 on the right.
  const double base = kl::GetStoryLevel(line.header.floorInd) + line.object.level - levelUi_.GetRefLevel(0);
  levelRight_.SetValue(z3 + base);
  levelLeft_.SetValue(z1 + base);
}

void CFrameTrussAddEditTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  filling_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{filling_};
  try {
    CFrameOpEnv env(services_, true);
    // A kept message outlives one selection change: the first change lowers the flag and leaves
    // the text, the next one clears the text. This is how a result stays readable when the command
    // itself changes the selection.
    if (keepMessage_)
      keepMessage_ = false;
    else
      message_.SetText("");
    kl::CElemListHolderNoDup all;
    const GSErrCode err = all.FillFromSelection(0, false, false, false, true);
    // An empty selection is reported as an error code of its own. It is a normal state here and
    // must go on to the item states below.
    if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err);
    // The page shows the last truss and the first line of the selection: only their
    // GUIDs are kept (a record is several kilobytes, a selection can hold a whole roof).
    API_Guid lastTruss{}, firstLine{};
    bool anyTruss = false, anyLine = false;
    for (std::size_t i = 0; i < all.Count(); ++i) {
      HostElementRecord e{};
      if (all.GetElem(i, e) != NoError) continue;
      if (IsObjectOf(e, kTrussPartGuid)) {
        lastTruss = e.header.guid;
        anyTruss = true;
      }
      if (!anyLine && IsObjectOf(e, kPlacementLinePartGuid)) {
        firstLine = e.header.guid;
        anyLine = true;
      }
    }
    bool shape = false, support = false, avoid = false;
    if (anyTruss) {
      addOrSetShape_.SetText(services_.Str(kStrSetShape));
      CFrameTruss truss;
      truss.Open(lastTruss);
      truss.Params().Discard();
      // The relation from the truss to its placement line makes that line the last active one, so
      // selecting a truss is enough to update its whole row. A truss that belongs to no line
      // leaves lastLine_ unchanged.
      CFrameElemRelations relations;
      relations.OpenGuid(truss.Elem().header.guid, false);
      if (const CFrameRelation* owner = relations.relations.FirstOfType(kRelMemberOf)) {
        lastLine_ = owner->guid;
        lineActive_ = 1;
        step_.ShowCaption(2);
      }
      const HostElementRecord& t = truss.Elem();
      thickness_.SetValue(t.object.yRatio);
      // A truss has a single level, so both level fields show it. It is the object's level plus
      // its story's, less the reference level.
      const double level = t.object.level + kl::GetStoryLevel(t.header.floorInd) - levelUi_.GetRefLevel(0);
      levelRight_.SetValue(level);
      levelLeft_.SetValue(level);
      auto param = [&](const char* name) {
        double v = 0;
        truss.Params().GetNum(name, v);
        // A value that is no finite number has to be caught before the cast, because converting it
        // to an integer is undefined in C++.
        return std::isfinite(v) ? Int32(v) : 0;
      };
      CFrameTruss reader;
      reader.Open(t.header.guid);
      lineContour_.SetValue(param("iLineContour"));
      penContour_.SetValue(param("iPenContour"));
      lineMid_.SetValue(param("iLineMid"));
      penMid_.SetValue(param("iPenMid"));
      SetControlValueSafe(wire_, param("iWireOther") + 1, 2);
      material_.SetValue(t.object.mat);
      layer_.SetValue(t.header.layer);
    }
    // Read after the truss, so that with both selected the line's layer, levels and truss type are
    // shown and the selected line becomes the last active one, even if the truss belongs to
    // another.
    if (anyLine) {
      CFramePlacementLine line;
      line.Open(firstLine);
      line.LoadLists();
      // Incomplete means an empty list or a listed truss that can no longer be read. With eight
      // listed and one deleted, the step button shows caption 1 instead of 2. The step itself runs
      // the same command either way.
      bool complete = !line.lists[kListTrusses].empty();
      for (const API_Guid& g : line.lists[kListTrusses]) {
        HostElementRecord e{};
        if (kl::GetElemByGuid(0, g, e) != NoError) complete = false;
      }
      lineActive_ = 1;
      step_.ShowCaption(complete ? 2 : 1);
      layer_.SetValue(line.Elem().header.layer);
      ShowLevelsOfLine(line.Elem(), line.Params());
      double mode = 0, spacing = 0;
      line.Params().GetNum("spacingMode", mode);
      line.Params().GetNum("spacingValue", spacing);
      SetControlValueSafe(spacingMode_, std::isfinite(mode) ? Int32(mode) : 1, 3);
      spacing_.SetValue(spacing);
      SetControlValueSafe(trussType_, line.ReadTrussType(), 5);
      line.Params().Discard();
      lastLine_ = line.Guid();
      shape = !line.lists[kListShape].empty();
      support = !line.lists[kListSupport].empty();
      // Without a selected line, the last active one is read only to see which of its lists hold
      // elements; its levels and spacing are not shown.
      avoid = !line.lists[kListAvoid].empty();
    } else if (!IsNullGuid(lastLine_)) {
      try {
        CFramePlacementLine line;
        line.Open(lastLine_);
        line.LoadLists();
        line.Params().Discard();
        shape = !line.lists[kListShape].empty();
        support = !line.lists[kListSupport].empty();
        avoid = !line.lists[kListAvoid].empty();
      } catch (const kl::CAcadException&) {
        // The line cannot be read, so the next step places a new one. lastLine_ keeps its value,
        // and UpdateItemStates meets the same failure and reports it.
        lineActive_ = 0;
        step_.ShowCaption(0);
      }
    }
    if (!anyTruss && !anyLine) addOrSetShape_.SetText(services_.Str(kStrAdd));
    UpdateItemStates(all.Count() > 0, anyLine, anyTruss, shape, support, avoid);
  } catch (const kl::CAcadException& e) {
    message_.SetText(e.what());
  } catch (const std::exception& e) {
    services_.LogException(e);
  }
}

// --- commands ------------------------------------------------------------------------------------

bool CFrameTrussAddEditTool::Run(const std::function<void(const CFrameCmdContext&)>& body) {
  CFrameOpEnv env(services_, true);
  return RunEnvCommand(env, true, [&] { body(env.Context()); }) == NoError;
}

// Type 0 takes elements of every type. An empty selection gives an empty list, any other error
// throws. Only GUIDs are returned, so callers read an element again when they need its record.
std::vector<API_Guid> CFrameTrussAddEditTool::Selected(Int32 typeID) {
  kl::CElemListHolderNoDup list;
  const GSErrCode err = list.FillFromSelection(typeID, false, false, false, true);
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err);
  std::vector<API_Guid> out;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    HostElementRecord e{};
    if (list.GetElem(i, e) == NoError) out.push_back(e.header.guid);
  }
  return out;
}

std::vector<API_Guid> CFrameTrussAddEditTool::SelectedObjects(const char* partGuid) {
  std::vector<API_Guid> out;
  for (const API_Guid& g : Selected(HostElemType::Object)) {
    HostElementRecord e{};
    if (kl::GetElemByGuid(0, g, e) == NoError && IsObjectOf(e, partGuid)) out.push_back(g);
  }
  return out;
}

// The types are gone through in the order given, so for supports the walls come first, then the
// beams, then the lines. An empty result shows the error box and is returned all the same; the
// caller goes on with an empty list.
std::vector<API_Guid> CFrameTrussAddEditTool::CollectElems(const std::vector<Int32>& types, const char* emptyText) {
  std::vector<API_Guid> out;
  for (Int32 type : types)
    for (const API_Guid& g : Selected(type))
      if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
  if (out.empty()) kl::ErrorBox("%s", emptyText);
  return out;
}

void CFrameTrussAddEditTool::PickList(TrussList which, std::vector<API_Guid> picked) {
  // Copied before the command starts, because the command is given the page and can set lastLine_
  // while it runs.
  const API_Guid line = lastLine_;
  if (IsNullGuid(line)) {
    message_.SetText(services_.Str(kStrNoLastLine));
    return;
  }
  Run([&](const CFrameCmdContext& ctx) { PickLineElems(ctx, *this, line, which, picked); });
}

void CFrameTrussAddEditTool::ShowWorkedCount(int n) {
  message_.SetText(services_.Format(kStrTrussWorkedOn, n));
  keepMessage_ = true;
}

// The whole settings record goes to the command and kind says which part of it was edited. With no
// truss selected no command is run, so no undo step appears, and the message shows a count of 0.
void CFrameTrussAddEditTool::ApplySetting(int kind) {
  try {
    const CFrameTrussSettings settings = GetTrussSettings();
    const Int32 layerIndex = layer_.GetValue();
    int n = 0;
    const std::vector<API_Guid> trusses = SelectedObjects(kTrussPartGuid);
    if (!trusses.empty() &&
        !Run([&](const CFrameCmdContext& ctx) { n = ApplyTrussSettings(ctx, kind, trusses, settings, layerIndex); }))
      n = 0;
    ShowWorkedCount(n);
  } catch (const kl::CAcadException& e) {
    message_.SetText(e.what());
  } catch (const std::exception& e) {
    services_.LogException(e);
  }
}

// A selected line goes before the last active one, and the first wins if several are selected.
// With neither, the exception reaches the user as RunStep's alert.
API_Guid CFrameTrussAddEditTool::StepLine() {
  const std::vector<API_Guid> lines = SelectedObjects(kPlacementLinePartGuid);
  if (!lines.empty()) return lines.front();
  if (!IsNullGuid(lastLine_)) return lastLine_;
  kl::ThrowAcadException(APIERR_GENERAL, "Placement line selection failed");
}

void CFrameTrussAddEditTool::RunStep() {
  try {
    if (lineActive_ == 0) {
      // Both a failed command (0) and a cancelled input (-1) leave the page ready to place a line.
      if (PlaceLine() > 0) {
        // The new line is selected: the items follow it as after the user's selection.
        ReadSelection();
        // Set after ReadSelection, which can set both the flag and the caption back when it finds
        // neither a line nor a truss selected.
        lineActive_ = 1;
        step_.ShowCaption(1);
      }
      return;
    }
    const API_Guid line = StepLine();
    // Stores the items before the command runs, so that the stored block matches what the page
    // shows.
    GetTrussSettings();
    if (Run([&](const CFrameCmdContext& ctx) { UpdateLineTrusses(ctx, *this, line); })) ReadSelection();
  } catch (const std::exception& e) {
    services_.AlertException(e);
  }
}

void CFrameTrussAddEditTool::DoCommand(Int32 itemId) {
  // Handled apart because its failures are shown in an alert, while those of the other buttons are
  // logged, and because its id lies below the range accepted further down.
  if (itemId == kStep) {
    message_.SetText("");
    RunStep();
    return;
  }
  try {
    // The items are stored before a possible refresh, which fills them from the stored block
    // again; in the other order, values not yet stored would be lost.
    GetTrussSettings();
    if (CFrameTrussesXml::Get(services_).Load(services_, false)) RefreshPage();
    message_.SetText("");
    // Only ids 4 to 34 are buttons of this switch. The settings below them report through
    // ItemEdited.
    if (itemId < kSelectLine || itemId > kGiveIds) return;
    const API_Guid line = lastLine_;
    switch (itemId) {
      case kSelectLine: {
        HostElementRecord e{};
        // A last line that has been deleted ends the command without a message.
        if (IsNullGuid(line) || kl::GetElemByGuid(0, line, e) != NoError) return;
        kl::CAcadElemSelect selection(0, kSelectKeepLayers);
        selection.AddElem(e);
        selection.Select();
        return;
      }
      case kSelectTrusses: {
        std::vector<API_Guid> trusses;
        // The body only fills the list; the selecting is done after the command. If the line
        // cannot be read, Run gives false and the user's selection stays as it is.
        if (!Run([&](const CFrameCmdContext&) {
              CFramePlacementLine l;
              l.Open(line);
              l.LoadLists();
              l.Params().Discard();
              trusses = l.lists[kListTrusses];
            }))
          return;
        kl::CAcadElemSelect selection(0, kSelectKeepLayers);
        for (const API_Guid& g : trusses) selection.AddElemByGuid(g);
        // A line without trusses leaves the current selection alone instead of replacing it with
        // an empty one.
        if (!trusses.empty()) selection.Select();
        return;
      }
      case kPickShape: PickList(kListShape, CollectElems({HostElemType::Roof, HostElemType::Slab}, kNoShapeElems)); return;
      // Type 0 accepts elements of every type, while the shape and support lists name theirs.
      case kPickAvoid: PickList(kListAvoid, CollectElems({0}, kNoAvoidElems)); return;
      case kPickSupport:
        PickList(kListSupport,
                 CollectElems({HostElemType::Wall, HostElemType::Beam, HostElemType::Line}, kNoSupportElems));
        return;
      case kSelectShape:
      case kSelectAvoid:
      case kSelectSupport: {
        const TrussList which =
            itemId == kSelectShape ? kListShape : (itemId == kSelectAvoid ? kListAvoid : kListSupport);
        Run([&](const CFrameCmdContext& ctx) { SelectLineElems(ctx, *this, line, which); });
        return;
      }
      case kClearShape:
      case kClearAvoid:
      case kClearSupport: {
        const TrussList which = itemId == kClearShape ? kListShape : (itemId == kClearAvoid ? kListAvoid : kListSupport);
        // The two buttons of the cleared list go off only when the command succeeded; after a
        // failure the list still has its elements and the buttons stay usable.
        if (Run([&](const CFrameCmdContext& ctx) { ClearLineElems(ctx, line, which); })) {
          DG::Item& select = which == kListShape ? selectShape_ : (which == kListAvoid ? selectAvoid_ : selectSupport_);
          DG::Item& clear = which == kListShape ? clearShape_ : (which == kListAvoid ? clearAvoid_ : clearSupport_);
          select.Disable();
          clear.Disable();
          message_.SetText("");
        }
        return;
      }
      case kEditShape: EditTrussShape(); return;
      case kToFill: PolygonsToFills(); return;
      case kDrawing: CreateDrawing(); return;
      case kPickPolygon: {
        const std::vector<API_Guid> selection = Selected(0);
        CFrameOpEnv env(services_, true);
        // Gets the context directly, without Run, so no undoable command is opened here.
        PickTrussShapePolygon(env.Context(), *this, selection);
        return;
      }
      case kAddOrSetShape: AddTrussOrSetShape(); return;
      case kGiveIds:
        try {
          CFrameRenumElems::RenumberSelection(services_, GS::Guid::Parse(kTrussPartGuid), &message_, kRenumKey,
                                              kStrRenumTargets, kRenumTrussMode, nullptr);
        } catch (const kl::CAcadException& e) {
          message_.SetText(e.what());
        }
        keepMessage_ = true;
        return;
      default: return;
    }
  } catch (const std::exception& e) {
    services_.LogException(e);
  }
}

void CFrameTrussAddEditTool::EditTrussShape() {
  // The first selected line goes before the last active one, the same order as in StepLine.
  API_Guid lineGuid = lastLine_;
  const std::vector<API_Guid> lines = SelectedObjects(kPlacementLinePartGuid);
  if (!lines.empty()) lineGuid = lines.front();
  Int32 type = 0;
  CFrameTrussShape shape;
  double span = 0, z1 = 0, z3 = 0;
  bool roofOnly = true;
  try {
    CFramePlacementLine line;
    line.Open(lineGuid);
    line.LoadLists();
    type = line.ReadTrussType();
    span = GetPlacementLineSpan(line);
    line.Params().GetNum("z1", z1);
    line.Params().GetNum("z3", z3);
    line.Params().Discard();
    // When no shape can be read, the record is reset, so that the dialog starts from a clean
    // default and not from one filled in part.
    if (!ReadTrussShapeX(shape, line.Elem())) shape = CFrameTrussShape{};
    // A line without elements picked for its shape opens the dialog with the roof-only lock on.
    roofOnly = line.lists[kListShape].empty();
  } catch (const kl::CAcadException&) {
    message_.SetText(services_.Str(kStrNoLastLine));
    return;
  }
  SetControlValueSafe(trussType_, type, 5);
  // Each of the types 1 to 5 has a dialog of its own; a type of 0, for example, ends here.
  if (type < 1 || type > 5) {
    message_.SetText("No truss type selected");
    return;
  }
  // The line's own truss type overrides the one in the shape record, so that the record and the
  // dialog agree.
  shape.type = type;
  CFrameTrussShape result;
  // The dialog runs outside any command: Cancel leaves no undo step, and no command is held open
  // while the user works in it.
  if (!RunTrussShapeDialog(services_, shape, result, type, roofOnly, span, z1, z3)) return;
  Run([&](const CFrameCmdContext& ctx) { StoreTrussShape(ctx, lineGuid, result, type); });
  message_.SetText("");
}

void CFrameTrussAddEditTool::ItemEdited(short id) {
  if (filling_) return;
  try {
    // These fields leave before the settings are stored below. Thickness is stored inside
    // ApplySetting, and so is a level edited for trusses; the levels and the spacing of a line go
    // to the line itself.
    switch (id) {
      case kThickness: ApplySetting(kSetThickness); return;
      case kLevelLeft:
      case kLevelRight:
      case kLevelRight2:
      case kLevelLeft2: LevelEdited(id); return;
      case kSpacing: SpacingEdited(); return;
      default: break;
    }
    GetTrussSettings();
    switch (id) {
      // The level fields must be shown against the new reference before they are applied. A truss
      // at 5.0 shows 2.0 over a reference of 3.0, and ApplySetting adds the 3.0 again, so it stays
      // at 5.0. With the old number still in the field, the truss would move.
      case kLevelRef: {
        kl::CElemListHolderNoDup selection;
        selection.FillFromSelection(0, false, false, false, true);
        HostElementRecord last{};
        if (selection.Count() > 0 && selection.GetElem(selection.Count() - 1, last) == NoError)
          OnSelectionChanged(&last, nullptr);
        ApplySetting(kSetLevel);
        return;
      }
      case kLineContour: ApplySetting(kSetLineContour); return;
      case kPenContour: ApplySetting(kSetPenContour); return;
      case kLineMid: ApplySetting(kSetLineMid); return;
      case kPenMid: ApplySetting(kSetPenMid); return;
      case kWire: ApplySetting(kSetWireOther); return;
      case kMaterial: ApplySetting(kSetMaterial); return;
      case kLayer: ApplySetting(kSetLayer); return;
      case kTrussType: {
        // The choice is remembered even when there is no last line to change.
        chosenTrussType_ = trussType_.GetValue();
        const API_Guid line = lastLine_;
        const Int32 type = chosenTrussType_;
        if (!IsNullGuid(line))
          Run([&](const CFrameCmdContext& ctx) {
            // Caught inside the body, so that the error's own text reaches the message line; from
            // Run only a false would come back.
            try {
              SetLineTrussType(ctx, line, type);
            } catch (const kl::CAcadException& e) {
              message_.SetText(e.what());
            }
          });
        return;
      }
      case kSpacingMode: {
        const API_Guid line = lastLine_;
        const Int32 mode = spacingMode_.GetValue();
        if (!IsNullGuid(line))
          Run([&](const CFrameCmdContext& ctx) {
            try {
              SetLineSpacingMode(ctx, line, mode);
            } catch (const kl::CAcadException& e) {
              message_.SetText(e.what());
            }
          });
        return;
      }
      default: return;
    }
  } catch (const kl::CAcadException& e) {
    message_.SetText(e.what());
  } catch (const std::exception& e) {
    services_.LogException(e);
  }
}

void CFrameTrussAddEditTool::LevelEdited(short id) {
  const std::vector<API_Guid> all = Selected(0);
  if (all.empty()) return;
  HostElementRecord first{};
  if (kl::GetElemByGuid(0, all.front(), first) != NoError) return;
  // The first selected element alone decides whether the edit is meant for a placement line or for
  // trusses.
  const bool line = IsObjectOf(first, kPlacementLinePartGuid);
  // For trusses only the left field counts, since GetTrussSettings reads the level from it.
  if (id == kLevelLeft && !line) {
    ApplySetting(kSetLevel);
    return;
  }
  // The code tells the command which field was edited: 0 left, 1 right, 2 second right, 3 second
  // left. SpacingEdited uses 4 for the spacing.
  const int code = id == kLevelLeft ? 0 : (id == kLevelRight ? 1 : (id == kLevelRight2 ? 2 : 3));
  const double ref = levelUi_.GetRefLevel(0);
  // The fields hold heights over the reference level, and the command gets them with it added.
  SPlacementLineLevels levels{levelRight_.GetValue() + ref, levelLeft_.GetValue() + ref};
  double spacing = spacing_.GetValue();
  if (Run([&](const CFrameCmdContext& ctx) { ModifySelectedPlacementLine(ctx, *this, code, levels, spacing); }) &&
      (code == 0 || code == 1)) {
    levelRight_.SetValue(levels.right);
    levelLeft_.SetValue(levels.left);
  }
}

void CFrameTrussAddEditTool::SpacingEdited() {
  const std::vector<API_Guid> lines = SelectedObjects(kPlacementLinePartGuid);
  double spacing = spacing_.GetValue();
  const std::vector<API_Guid> all = Selected(0);
  HostElementRecord first{};
  if (!all.empty() && kl::GetElemByGuid(0, all.front(), first) == NoError &&
      IsObjectOf(first, kPlacementLinePartGuid)) {
    // Only the spacing was edited, so the levels go along as zeros beside code 4.
    SPlacementLineLevels levels{};
    Run([&](const CFrameCmdContext& ctx) { ModifySelectedPlacementLine(ctx, *this, 4, levels, spacing); });
    return;
  }
  // With no line at the head of the selection, the last active line gets the new spacing; without
  // one the edit changes only the field.
  const API_Guid line = lastLine_;
  if (!IsNullGuid(line))
    Run([&](const CFrameCmdContext& ctx) { SetLineSpacingValue(ctx, *this, line, spacing); });
}
