// The corner page of the element palette (ElemCornerTool.hpp).
#include "ElementTools/ElemCornerTool.hpp"

#include <cstring>
#include <memory>
#include <string>

#include "Boards/BoardOwner.hpp"
#include "Core/LangRecord.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Program.hpp"
#include "ElemTypes/CornerTypes.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemToolRun.hpp"
#include "Elements/ElemCorners.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlUi/IconList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

extern "C" {
#include "lua.h"
}

namespace {

// Main texts.
constexpr Int32 kStrSelectTargets = 3;   // "Please select targets with ArchiCAD selection tool"
constexpr Int32 kStrNoCorner = 156;      // "Remove definition/missing"
constexpr Int32 kStrPieces = 286;        // "%d pcs"
constexpr Int32 kStrUnsupported = 287;   // "Unsupported element type"
// A check box title in bold: the side's corner comes from the selected element.
constexpr Int32 kFontBold = 16;
constexpr Int32 kFontPlain = 0;
// The icon list flag of a separator entry.
constexpr UInt32 kSeparatorFlag = 0x08000000u;
// The own plank kinds: timber planks, logs and boards.
constexpr UInt32 kOwnPlankKinds = 7;
// Selection options of the "Select" buttons: clear, show hidden layers, zoom.
constexpr Int32 kSelectOptions = 11;
// The popup entry that means no corner.
constexpr Int32 kNoCornerEntry = 1;

// Alt+3 applies the corners and Alt+4 picks the connecting element. The row of zeros closes the
// table.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameElemCornerTool::kApply, '3', DG::Key::Alt, 0, 0},
                                                   {CFrameElemCornerTool::kPickConnecting, '4', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

struct SCornerDialogEntry {
  CornerDialogRun run;
};

// The page starts the corner dialog through this stored function, so it needs no header of the
// dialog. Until SetCornerDialogRun is called the function is empty, which DoCommand tests before
// the call.
CornerDialogRun& CornerDialog() { return Program().Get<SCornerDialogEntry>().run; }

// Null equals nothing, not even another null, so a missing attribute fails every comparison.
// BuildLists relies on this for its defaults.
bool IsExactly(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// Sets the Lua global gAdjustElems to true in the option's own state. lua_setfield pops the pushed
// value, so the stack is left as it was. An option without a state is skipped.
void SetAdjustElems(COptionBase& option) {
  lua_State* L = option.GetLua().State();
  if (L == nullptr) return;
  lua_pushboolean(L, 1);
  lua_setfield(L, LUA_GLOBALSINDEX, "gAdjustElems");
}

// The list's popup: entry 1 "no corner", then the list (separators as empty flagged entries).
void FillPopup(const CFrameServices& services, UC::UC257& popup, const std::vector<COptionBase*>& list) {
  // One item more than the list, for "no corner" in front. List index i therefore becomes popup
  // entry i + 2, the shift that WriteCornerRow, ReadCornerRow and ApplyCorners undo or repeat.
  kl::CAcadIconListData data(kl::CAcadIconListData::kIconSlot1, Int32(list.size() + 1));
  data.SetItem(0, services.Str(kStrNoCorner).c_str(), 0, 0);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == nullptr) {
      // A separator takes up an entry of its own, so the entries after it keep in step with the
      // list.
      data.SetItem(Int32(i + 1), "", 0, kSeparatorFlag);
      continue;
    }
    std::string name = list[i]->GetName();
    // Longer names are cut to 127 bytes for the popup only; the option keeps its full name.
    if (name.size() > 127) name.resize(127);
    data.SetItem(Int32(i + 1), name.c_str(), 0, 0);
  }
  data.SetToControl(popup);
  // Starts on "no corner"; RefreshPage then sets the stored choice.
  popup.SetValue(kNoCornerEntry);
}

// The element opened as an own plank kind in the command's scope: its handler, else null.
IFramePlankHandler* OwnPlank(const CFrameCmdContext& ctx, const API_Guid& guid) {
  return dynamic_cast<IFramePlankHandler*>(ctx.GetElem(guid, kOwnPlankKinds));
}

// Opens the whole element from one of its layers and returns its master layer. Layers of the same
// element give the same GUID, which lets ApplyCorners drop duplicates.
API_Guid MasterLayerOf(const CFrameCmdContext& ctx, const API_Guid& layer) {
  CFrameElemParent element;
  element.Open(ctx, layer, true);
  return element.GetMasterElemX().GetGuid();
}

}  // namespace

void SetCornerDialogRun(CornerDialogRun run) { CornerDialog() = std::move(run); }

// Stores one side's choice as ID, type and check state. Popup value 4 means list index 2. Value 1
// gives index -1 and so no option, and a separator is null in the list; both are stored with an
// empty ID and the catalogue corner type.
void WriteCornerRow(XMLItem& corners, int corner, const std::vector<COptionBase*>& list, bool checked,
                    Int32 popupValue) {
  const Int32 index = popupValue - 2;
  const COptionBase* option = index >= 0 && std::size_t(index) < list.size() ? list[std::size_t(index)] : nullptr;
  const char* id = option != nullptr ? option->Node().GetAttr("id") : nullptr;
  const int type = option != nullptr ? int(option->Type()) : int(OptionType::Corner);
  XMLItem node;
  // The last argument is true here and false where a side is only read: writing asks for the
  // side's node to be made if it is not there.
  GetElemCornerNode(corners, corner, &node, true);
  node.SetAttr(id != nullptr ? id : "", nullptr, "id");
  node.SetAttr(std::to_string(type).c_str(), nullptr, "cornertype");
  node.SetAttr(checked ? "1" : "0", nullptr, "state");
}

// The reverse of WriteCornerRow: finds the popup entry whose option has the stored ID. When the
// side has no node, state is left untouched, so the caller's value stands as the default.
Int32 ReadCornerRow(const XMLItem& corners, int corner, const std::vector<COptionBase*>& list, bool* state) {
  XMLItem node;
  // A copy, because the corners come in as const and the lookup wants an item it may change.
  XMLItem xml = corners;
  // A result other than zero from GetElemCornerNode means that the side was not found.
  if (xml.IsEmpty() || GetElemCornerNode(xml, corner, &node, false) || node.IsEmpty()) return kNoCornerEntry;
  // Read before the ID is looked at, so a side stored as ticked with no corner still gets its tick
  // back.
  if (state != nullptr) *state = IsExactly(node.GetAttr("state"), "1");
  const char* id = node.GetAttr("id");
  if (id == nullptr || *id == '\0') return kNoCornerEntry;
  // Separators are skipped but still counted, so a match at index 2 returns entry 4. An ID no
  // longer in the list falls through to "no corner".
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] != nullptr && IsExactly(list[i]->Node().GetAttr("id"), id)) return Int32(i + 2);
  return kNoCornerEntry;
}

CFrameElemCornerTool::CFrameElemCornerTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                           const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kCornerPageRes), kKeys),
      services_(services),
      heading_(*this, kHeading),
      learnHeading_(*this, kLearnHeading),
      plankCount_(*this, kPlankCount),
      result_(*this, kResult),
      left_(*this, kLeft),
      right_(*this, kRight),
      top_(*this, kTop),
      bottom_(*this, kBottom),
      findConnecting_(*this, kFindConnecting),
      adjustConnecting_(*this, kAdjustConnecting),
      replank_(*this, kReplank),
      leftPopup_(*this, kLeftPopup),
      rightPopup_(*this, kRightPopup),
      topPopup_(*this, kTopPopup),
      bottomPopup_(*this, kBottomPopup),
      apply_(*this, kApply),
      pickEdge_(*this, kPickEdge),
      selectEdge_(*this, kSelectEdge),
      pickPlanks_(*this, kPickPlanks),
      selectPlanks_(*this, kSelectPlanks),
      pickConnecting_(*this, kPickConnecting),
      selectConnecting_(*this, kSelectConnecting),
      customCorners_(*this, kCustomCorners) {
  heading_.SetFontStyle(kFontBold);
  learnHeading_.SetFontStyle(kFontBold);
  // States for a first start: left and right on, top and bottom off. RefreshPage replaces those of
  // the sides that have been stored.
  for (DG::CheckBox* check : {&left_, &right_, &findConnecting_, &adjustConnecting_, &replank_}) check->Check();
  top_.Uncheck();
  bottom_.Uncheck();
  Observe({&left_, &right_, &top_, &bottom_, &findConnecting_, &adjustConnecting_, &replank_, &leftPopup_,
           &rightPopup_, &topPopup_, &bottomPopup_, &apply_, &pickEdge_, &selectEdge_, &pickPlanks_, &selectPlanks_,
           &pickConnecting_, &selectConnecting_, &customCorners_});
}

CFrameElemCornerTool::~CFrameElemCornerTool() = default;

// Ties each side's check box and popup to its list and side number. Left and right share one list.
// ApplyCorners goes through the sides in this order: left, right, bottom, top.
std::vector<CFrameElemCornerTool::Row> CFrameElemCornerTool::Rows() {
  return {{&left_, &leftPopup_, &sideList_, kSideLeft},
          {&right_, &rightPopup_, &sideList_, kSideRight},
          {&bottom_, &bottomPopup_, &bottomList_, kSideBottom},
          {&top_, &topPopup_, &topList_, kSideTop}};
}

void CFrameElemCornerTool::ShowPageHelp() { ShowToolHelp("sppalelemcorner"); }

// Makes one option per corner type, custom corners first, and sorts them into the side, bottom and
// top lists. The popups refer to these lists by position, so they must be filled again after each
// call, as RefreshPage does.
void CFrameElemCornerTool::BuildLists() {
  // The lists hold plain pointers into options_, so they are emptied before the options are
  // destroyed.
  sideList_.clear();
  bottomList_.clear();
  topList_.clear();
  options_.clear();
  CFrameElemCorners& custom = ElemCorners();
  if (!custom.IsLoaded()) custom.Load();
  // Only saves regrowth. The lists point to the options themselves, which stay in place when the
  // vector grows.
  options_.reserve(custom.corners.size() + 16);
  for (const auto& corner : custom.corners) {
    if (corner == nullptr) continue;
    auto option = std::make_unique<COptionBase>();
    option->InitForType(OptionType::CustomCorner);
    option->LoadScript(services_, corner->node);
    options_.push_back(std::move(option));
  }
  const XMLItem corners = ElemTypes().Root().GetChildByPath("elem/corners");
  for (Int32 i = 0; i < corners.GetChildCount(); ++i) {
    const XMLItem child = corners.GetChild(i);
    if (!IsExactly(child.GetName(), "corner")) continue;
    auto option = std::make_unique<COptionBase>();
    option->InitForType(OptionType::Corner);
    option->LoadScript(services_, child);
    // Only catalogue corners get the flag, and only after their script is loaded. ApplyCorners
    // does the same with its own options.
    SetAdjustElems(*option);
    options_.push_back(std::move(option));
  }
  // A separator wherever the option type changes (the type before the first entry
  // counting as a catalogue corner), so custom corners stand apart.
  struct Building {
    std::vector<COptionBase*>* list;
    OptionType last;
  };
  // With custom corners present, the first one already differs from the starting type, so a
  // separator follows "no corner" and another precedes the first catalogue corner. With none, the
  // list has no separator.
  Building lists[3] = {{&sideList_, OptionType::Corner}, {&bottomList_, OptionType::Corner},
                       {&topList_, OptionType::Corner}};
  for (const auto& option : options_) {
    const XMLItem& node = option->Node();
    const char* sides = node.GetAttr("sides");
    // A corner is offered for left and right unless "sides" is "0", but for bottom and top only
    // when the attribute is "1". The order matches that of the lists above.
    const bool member[3] = {!IsExactly(sides, "0"), IsExactly(node.GetAttr("bottom"), "1"),
                            IsExactly(node.GetAttr("top"), "1")};
    for (int k = 0; k < 3; ++k) {
      if (!member[k]) continue;
      if (option->Type() != lists[k].last) {
        // A null pointer stands for the separator, so code that goes through these lists must test
        // for null.
        lists[k].list->push_back(nullptr);
        lists[k].last = option->Type();
      }
      lists[k].list->push_back(option.get());
    }
  }
}

// The steps build on each other: load the types, build the lists, fill the popups, set the stored
// choices, and last let the selected element replace them.
void CFrameElemCornerTool::RefreshPage() {
  try {
    ElemTypes().Load(true);
    BuildLists();
    FillPopup(services_, leftPopup_, sideList_);
    FillPopup(services_, rightPopup_, sideList_);
    FillPopup(services_, bottomPopup_, bottomList_);
    FillPopup(services_, topPopup_, topList_);
    const CFrameElemOptionXml xml = LoadGlobalOptionXml(services_.Config());
    for (const Row& row : Rows()) {
      bool state = row.check->IsChecked();  // a side never stored keeps its built state
      const Int32 value = ReadCornerRow(xml.Corners(), row.corner, *row.list, &state);
      row.check->SetState(state);
      SetControlValueSafe(*row.popup, value, -1);
    }
    // Comes after the stored choices, so the popups end up with the selected element's corners
    // where it has any.
    ShowSelectedElement();
  } catch (const std::exception& e) {
    services_.AlertException(e);
  }
  // Outside the try block, so the buttons match the picks even after an error was reported.
  UpdateStatus();
}

void CFrameElemCornerTool::SaveCorners() {
  // The stored options are loaded first and only their corners replaced, so the other settings in
  // the same XML are kept.
  CFrameElemOptionXml xml = LoadGlobalOptionXml(services_.Config());
  XMLItem corners;
  for (const Row& row : Rows()) WriteCornerRow(corners, row.corner, *row.list, row.check->IsChecked(), row.popup->GetValue());
  xml.SetCorners(corners);
  StoreGlobalOptionXml(services_.Config(), xml);
}

// Takes over the corners of the last selected item if it is an element, and returns whether it was
// one. Otherwise the popups keep their values.
bool CFrameElemCornerTool::ShowSelectedElement() {
  // Done before the early returns, so bold titles from an earlier selection disappear even when
  // nothing suitable is selected now.
  for (const Row& row : Rows()) row.check->SetFontStyle(kFontPlain);
  try {
    std::unique_ptr<CFrameOpEnv> own;
    const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(own, services_, true).Context();
    kl::CElemListHolder selection;
    selection.sectionToParent = true;
    selection.FillFromSelection(HostElemType::Object, false, true, false, true);
    if (selection.Count() == 0) return false;
    const kl::CElemListHolder::CElem* last = selection.GetItem(selection.Count() - 1);
    if (last == nullptr || last->type != HostElemType::Object ||
        !services_.Kinds().IsLibPartOf(last->libInd, FramePart::Element))
      return false;
    CFrameElemParent element;
    element.Open(ctx, last->guid, true);
    const XMLItem corners = element.GetMasterElemX().Data().xml.Corners();
    for (const Row& row : Rows()) {
      XMLItem xml = corners, node;
      // A side without a node on the element keeps its popup value and its plain title.
      if (xml.IsEmpty() || GetElemCornerNode(xml, row.corner, &node, false)) continue;
      // Null for the state: the check boxes say which sides to apply and are not taken from the
      // element.
      SetControlValueSafe(*row.popup, ReadCornerRow(corners, row.corner, *row.list, nullptr), -1);
      row.check->SetFontStyle(kFontBold);
    }
    return true;
  } catch (const std::exception& e) {
    // Logged and not shown, because this also runs on each selection change, where an alert would
    // interrupt the user.
    services_.LogException(e, "CFrameElemCornerTool::ShowSelectedElement");
    return false;
  }
}

// The records passed in are not used; the selection is read afresh.
void CFrameElemCornerTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  GuardPanelCall(services_, "corner page", [&] {
    ShowSelectedElement();
    UpdateStatus();
  });
}

// Each "Select" button is enabled only while its pick holds something to select, so this has to
// run after every change to picks_.
void CFrameElemCornerTool::UpdateStatus() {
  if (IsNullGuid(picks_.edgePlank)) selectEdge_.Disable(); else selectEdge_.Enable();
  if (picks_.planks.empty()) selectPlanks_.Disable(); else selectPlanks_.Enable();
  if (IsNullGuid(picks_.connecting)) selectConnecting_.Disable(); else selectConnecting_.Enable();
  plankCount_.SetText(services_.Format(kStrPieces, int(picks_.planks.size())));
}

void CFrameElemCornerTool::ItemEdited(short id) {
  // Changes made while a tool is busy are not stored.
  if (gToolBusy) return;
  switch (id) {
    case kLeft: case kRight: case kTop: case kBottom: case kFindConnecting: case kAdjustConnecting: case kReplank:
    case kLeftPopup: case kRightPopup: case kTopPopup: case kBottomPopup:
      // One edit stores all four sides at once, since SaveCorners rebuilds the whole corners node.
      SaveCorners();
      UpdateStatus();
      break;
    default:
      break;
  }
}

void CFrameElemCornerTool::DoCommand(Int32 itemId) {
  if (gToolBusy) return;
  GuardPaletteCommand("corner page", [&] {
    try {
      // Saved first, because a reload of the types rebuilds the popups from the stored settings,
      // and a choice not yet stored would be lost.
      SaveCorners();
      if (ElemTypes().Load(true)) RefreshPage();
      Result("");
      switch (itemId) {
        case kApply:
          ApplyCorners();
          // Shows the selected element's corners as they are after the command.
          RefreshPage();
          break;
        case kPickEdge:
          PickElem(picks_.edgePlank, false);
          break;
        case kSelectEdge:
          ShowElemByGuid(picks_.edgePlank);
          break;
        case kPickPlanks:
          PickPlanks();
          break;
        case kSelectPlanks: {
          kl::CAcadElemSelect select(EnvOwn().LangRecord().msgBase, kSelectOptions);
          for (const API_Guid& guid : picks_.planks) select.AddElemByGuid(guid);
          select.Select();
          break;
        }
        case kPickConnecting:
          PickElem(picks_.connecting, true);
          break;
        case kSelectConnecting:
          ShowElemByGuid(picks_.connecting);
          break;
        case kCustomCorners: {
          bool changed = false;
          {
            // The inner block ends this environment before the lists are rebuilt below.
            CFrameOpEnv env(services_);
            const CornerDialogRun& run = CornerDialog();
            SFrameCornerPick pick;
            pick.pieces.assign(picks_.planks.begin(), picks_.planks.end());
            pick.edge = picks_.edgePlank;
            pick.other = picks_.connecting;
            // Stays false when no dialog function was registered, and the page is then left as it
            // is.
            changed = run && run(ElemCorners(), pick);
          }
          if (changed) {
            picks_ = SFrameCornerPicks();
            UpdateStatus();
            // Stores the IDs while the popups still match the old lists. RefreshPage then builds
            // new lists and finds the choices again by ID.
            SaveCorners();
            RefreshPage();
          }
          break;
        }
        default:
          break;
      }
    } catch (...) {
      // The buttons are brought up to date after a failure too, and the exception then goes on to
      // the guard around the command.
      UpdateStatus();
      throw;
    }
    UpdateStatus();
  });
}

// Finds the elements behind the selection, prepares one option per side, sets the corners side by
// side, and then hands the collected assignments to the neighbours' adjustment.
void CFrameElemCornerTool::ApplyCorners() {
  SaveCorners();
  CFrameOpEnv env(services_);
  std::vector<API_Guid> masters;
  {
    const std::vector<API_Guid> layers = CollectSelectedLayers(env.Context());
    if (layers.empty()) {
      Result(services_.Str(kStrSelectTargets));
      return;
    }
    // Several selected layers may belong to one element. The set lets each master through once, in
    // the order of selection: three layers of the same element give one entry.
    kl::GuidSet seen;
    for (const API_Guid& layer : layers) {
      const API_Guid master = MasterLayerOf(env.Context(), layer);
      if (seen.insert(master).second) masters.push_back(master);
    }
  }
  // Each side's corner type with a script host of the command's own: a host the
  // page keeps would carry what a script held of one command into the next.
  struct Choice {
    bool on;
    // Null on a ticked side means that the side's own corner is to be removed. On an unticked side
    // it means nothing, because the side is skipped.
    std::unique_ptr<COptionBase> option;
    int corner;
  };
  std::vector<Choice> choices;
  for (const Row& row : Rows()) {
    const Int32 index = row.popup->GetValue() - 2;
    const COptionBase* shown =
        index >= 0 && std::size_t(index) < row.list->size() ? (*row.list)[std::size_t(index)] : nullptr;
    std::unique_ptr<COptionBase> option;
    if (shown != nullptr && row.check->IsChecked()) {
      option = std::make_unique<COptionBase>();
      option->InitForType(shown->Type());
      option->LoadScript(env.Context(), shown->Node());
      if (shown->Type() != OptionType::CustomCorner) SetAdjustElems(*option);
    }
    choices.push_back({row.check->IsChecked(), std::move(option), row.corner});
  }
  const bool replank = replank_.IsChecked();
  // Gathers the corner assignments of all sides. The picked connecting element and the two check
  // boxes are set before any SetCorner call, which receives this object.
  CFrameCornerAssign assign;
  assign.pickedOther = picks_.connecting;
  assign.findOther = findConnecting_.IsChecked();
  assign.adjustOther = adjustConnecting_.IsChecked();
  RunElemToolCommand(env, [&] {
    // Kept across all sides. In a map emplace leaves an existing entry alone, so a layer keeps its
    // shape from before the first side even when a later side meets it again.
    LayerShapes before;
    // A side at a time over every element, each element opened afresh for the side
    // and saved after it: a corner's script reads the element as saved (its
    // relations, its parent's size), so a second side set on the same opening saw
    // half of the first side's move and ended the element in the wrong place.
    for (const Choice& choice : choices) {
      // An unticked side leaves the element's existing corner as it is, unlike a ticked side set
      // to "no corner".
      if (!choice.on) continue;
      // A fresh set for each side: Open receives it, and one shared by all sides would carry the
      // elements of the first side into the next.
      kl::GuidSet done;
      for (const API_Guid& guid : masters) {
        CFrameElemParent element;
        if (!element.Open(env.Context(), guid, true, &done, kElemOpenPlanks | kElemOpenPlanksEditing)) continue;
        // The shapes before the command, for the neighbours' adjustment.
        for (auto& layer : element.layers) before.emplace(layer->GetGuid(), LayerShapeOf(*layer));
        CFrameElem& master = element.GetMasterElemX();
        if (choice.option != nullptr) {
          choice.option->SetCorner(assign, element, choice.corner);
        } else {
          // No own corner on this side: recorded, so the neighbours' adjustment
          // sees it, and removed from the element.
          assign.Add(master.GetGuid(), "", Int32(OptionType::Corner), choice.corner);
          SetLayerCornerType(master, choice.corner, "", int(OptionType::Corner));
        }
        element.Save();
      }
    }
    // Runs once, after every side of every element has been saved, so it works with the complete
    // set of assignments.
    ApplyCornerAssignments(env.Context(), assign.conns, &before, replank);
    return true;
  });
  // The picks serve one command only. When nothing was selected, the early return above keeps them
  // for another try.
  picks_ = SFrameCornerPicks();
}

// Picks from the first selected item. For the edge it must be a plank. For the connecting element
// it may be an element itself or a plank, whose owner is then taken.
void CFrameElemCornerTool::PickElem(API_Guid& target, bool connecting) {
  // Cleared first, so a pick that fails leaves nothing behind. With an empty selection the button
  // simply resets the pick, without a message.
  target = API_Guid{};
  CFrameOpEnv env(services_);
  kl::CElemListHolder selection;
  ReadSelection(selection, 0);
  if (selection.Count() == 0) return;
  const kl::CElemListHolder::CElem* first = selection.GetItem(0);
  API_Guid taken{};
  if (first != nullptr) {
    if (IFramePlankHandler* plank = OwnPlank(env.Context(), first->guid)) {
      if (!connecting)
        taken = plank->Guid();
      else
        FindOwnerRelation(plank->GetRelations(), taken);
    } else if (connecting && first->type == HostElemType::Object &&
               services_.Kinds().IsLibPartOf(first->libInd, FramePart::Element)) {
      taken = first->guid;
    }
  }
  // Covers an item of the wrong kind as well as a plank for which no owner was found.
  if (IsNullGuid(taken)) {
    Result(services_.Str(kStrUnsupported));
    return;
  }
  // A connecting element is kept by its master layer, whichever of its layers was picked.
  target = connecting ? MasterLayerOf(env.Context(), taken) : taken;
}

// Adds the selected planks to those already picked, so planks can be gathered in several goes. An
// empty selection clears them all.
void CFrameElemCornerTool::PickPlanks() {
  CFrameOpEnv env(services_);
  kl::CElemListHolder selection;
  ReadSelection(selection, 0);
  if (selection.Count() == 0) {
    picks_.planks.clear();
    return;
  }
  bool any = false;
  for (std::size_t i = 0; i < selection.Count(); ++i) {
    const kl::CElemListHolder::CElem* item = selection.GetItem(i);
    // Other items in the selection are passed over. The message appears only if there was no plank
    // at all, and the earlier picks are kept in that case.
    if (item == nullptr || OwnPlank(env.Context(), item->guid) == nullptr) continue;
    picks_.planks.insert(item->guid);
    any = true;
  }
  if (!any) Result(services_.Str(kStrUnsupported));
}
