// The projections page of the element palette (ElemProjTool.hpp).
#include "ElementTools/ElemProjTool.hpp"

#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Core/DialogHelpers.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElementTools/ElemFreeSection.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemProjCommands.hpp"
#include "ElementTools/ElemProjSettings.hpp"
#include "ElementTools/ElemSectionCommand.hpp"
#include "ElementTools/PageControls.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Sections.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlUi/IconList.hpp"
#include "KlUi/Messages.hpp"

namespace {

// Main texts.
constexpr Int32 kStrMarqueeEmpty = 16;    // "Empty"
constexpr Int32 kStrMarqueeShow = 37;     // "Show"
constexpr Int32 kStrNothingDone = 68;     // "Nothing done"
constexpr Int32 kStrWorkedOn = 72;        // "Worked on %d element(s)."
constexpr Int32 kStrSelectTargets = 73;   // "Select target projections (...)"
constexpr Int32 kStrTypes = 77;           // "Zero depth,Infinite"
constexpr Int32 kStrPlaces = 78;          // "Element's front side,Element's back side"
constexpr Int32 kStrMissed = 281;         // "%d elements did not intersect the projection plane ..."
constexpr Int32 kStrLineDrawing = 301;    // "Line drawing from AC section"
constexpr Int32 kStrSetOwner = 303;       // "Set AC-owner element (4)"
// Host user-control kinds of the page's host popups.
constexpr Int32 kFillControl1 = 21;
constexpr Int32 kFillControl2 = 22;
constexpr Int32 kPenControl = 0;
constexpr Int32 kBkgPenControl = 1;
constexpr Int32 kLayerControl = 18;
// The marker id text is kept to this many bytes ("FEPR" offset 104).
constexpr Int32 kMarkerIdBytes = 30;
// The item selection's option flags: clear the selection first, show hidden layers.
constexpr Int32 kSelectOptions = 5;
// Layer indices are looked up by name up to this index.
constexpr Int32 kLastLayerIndex = 10000;

// Pairs each command with Alt and a digit; an all-zero entry closes the list. kCreateWithDimLine
// has a key as well, although on the page it is reached through entry 1 of the create button's
// menu.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {
    {CFrameElemProjTool::kGetItems, '1', DG::Key::Alt, 0, 0},
    {CFrameElemProjTool::kGetMarquee, '2', DG::Key::Alt, 0, 0},
    {CFrameElemProjTool::kCreate, '3', DG::Key::Alt, 0, 0},
    {CFrameElemProjTool::kAttach, '4', DG::Key::Alt, 0, 0},
    {CFrameElemProjTool::kAttachProj, '5', DG::Key::Alt, 0, 0},
    {CFrameElemProjTool::kDetach, '6', DG::Key::Alt, 0, 0},
    {CFrameElemProjTool::kAddSection, '7', DG::Key::Alt, 0, 0},
    {CFrameElemProjTool::kCreateWithDimLine, '8', DG::Key::Alt, 0, 0},
    {0, 0, 0, 0, 0}};

// Collects the direct children called `name` under `path`, in document order. A missing path gives
// an empty list. The callers rely on that order, because a menu or popup position is later turned
// back into an index of this vector.
std::vector<XMLItem> Children(const char* path, const char* name) {
  std::vector<XMLItem> out;
  const XMLItem parent = ElemTypes().Root().GetChildByPath(path);
  if (parent.IsEmpty()) return out;
  for (Int32 i = 0; i < parent.GetChildCount(); ++i) {
    XMLItem child = parent.GetChild(i);
    const char* childName = child.GetName();
    if (childName != nullptr && std::strcmp(childName, name) == 0) out.push_back(child);
  }
  return out;
}

// A node without a name still yields a text, so it keeps its place in the menu and the entries
// after it do not shift against their vector.
std::string NodeName(const XMLItem& node) {
  const char* name = GetXmlAttrLang(node, "name");
  return name != nullptr ? name : "(NULL)";
}

// The index of the host layer of that name; 0 when there is none.
Int32 LayerIndexOf(const std::string& name) {
  if (name.empty()) return 0;
  // Index 0 is never tried, which leaves it free to mean "not found". The first layer with the
  // name wins, and the search ends at the first index the host reports an error for. The bound is
  // exclusive, so 9999 is the last index tried.
  for (Int32 i = 1; i < kLastLayerIndex; ++i) {
    char text[256] = "";
    if (GetLayerName(i, text, sizeof text) != NoError) break;
    if (name == text) return i;
  }
  return 0;
}

}  // namespace

void CFrameElemProjTool::SplitEvents::SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) {
  // The id and the entry are read from the event before the guarded call, so the lambda holds
  // plain values and does not touch the event.
  const short id = ev.GetSource()->GetId();
  const short entry = ev.GetSelectedItem();
  page->GuardPaletteCommand("projections page: menu", [&] { page->SplitEntryChosen(id, entry); });
}

CFrameElemProjTool::CFrameElemProjTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                       const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kProjPageRes), kKeys),
      services_(services),
      itemsHeading_(*this, kItemsHeading),
      itemsNote_(*this, kItemsNote),
      marqueeHeading_(*this, kMarqueeHeading),
      typeLabel_(*this, kTypeLabel),
      placeLabel_(*this, kPlaceLabel),
      fillPenLabel_(*this, kFillPenLabel),
      bkgPenLabel_(*this, kBkgPenLabel),
      planksHeading_(*this, kPlanksHeading),
      result_(*this, kResult),
      getItems_(*this, kGetItems),
      selectItems_(*this, kSelectItems),
      getMarquee_(*this, kGetMarquee),
      showMarquee_(*this, kShowMarquee),
      attach_(*this, kAttach),
      detach_(*this, kDetach),
      addSection_(*this, kAddSection),
      create_(*this, kCreate),
      attachProj_(*this, kAttachProj),
      autoUpdate_(*this, kAutoUpdate),
      markerOn_(*this, kMarkerOn),
      markerId_(*this, kMarkerId),
      type_(*this, kType),
      place_(*this, kPlace),
      sectionType_(*this, kSectionType),
      fill1_(*this, kFill1, kFillControl1),
      fill2_(*this, kFill2, kFillControl2),
      fillPen_(*this, kFillPen, kPenControl),
      bkgPen_(*this, kBkgPen, kBkgPenControl),
      layer_(*this, kLayer, kLayerControl) {
  for (DG::LeftText* heading : {&itemsHeading_, &marqueeHeading_, &planksHeading_}) heading->SetFontStyle(16);
  markerId_.SetMaxLength(kMarkerIdBytes);
  Observe({&getItems_, &selectItems_, &getMarquee_, &showMarquee_, &attach_, &detach_, &addSection_, &create_,
           &attachProj_, &autoUpdate_, &markerOn_, &markerId_, &type_, &place_, &sectionType_, &fill1_, &fill2_,
           &fillPen_, &bkgPen_, &layer_});
  // The page pointer goes in before the two Attach calls, since the handler dereferences it on its
  // first event.
  splitEvents_.page = this;
  create_.Attach(splitEvents_);
  attachProj_.Attach(splitEvents_);
  HostInteraction_SetUpUserControl(&layer_);
  // The three button texts are kept as they stand before the page changes them. UpdateStatus swaps
  // the text of attach_ and puts this one back, and RefreshPage builds the menu of attachProj_
  // from its saved text each time; starting from the current text would add the type names again
  // on every refresh.
  attachText_ = attach_.GetText();
  attachProjText_ = attachProj_.GetText();
  createText_ = create_.GetText();
  FillSplitButton(create_, createText_);
  FillSplitButton(attachProj_, attachProjText_);
}

CFrameElemProjTool::~CFrameElemProjTool() = default;

void CFrameElemProjTool::ShowPageHelp() { ShowToolHelp("sppalelemproj"); }

// --- what the page shows ----------------------------------------------------------------------

void CFrameElemProjTool::RefreshPage() {
  // The element types are loaded first because both XML lists below are read from them. If
  // something throws halfway, the controls already set keep their new values, the user gets an
  // alert, and UpdateStatus still runs. Only running out of memory is passed on to the caller.
  try {
    ElemTypes().Load(true);
    const CFrameProjToolSettings s = CFrameProjToolSettings::Load(services_.Config());
    // Type and place are stored from 0 while the popups count from 1, so a stored 0 selects item
    // 1. SaveSettings takes the 1 off again.
    FillIconList(type_, SplitText(services_.Str(kStrTypes), ','), s.type + 1);
    FillIconList(place_, SplitText(services_.Str(kStrPlaces), ','), s.place + 1);
    // The host popups set up afresh; a stored 0 leaves the control's own value.
    const std::pair<DG::UserControl*, Int32> controls[] = {
        {&fill1_, s.fill1}, {&fill2_, s.fill2}, {&fillPen_, s.fillPen}, {&bkgPen_, s.bkgPen}};
    for (const auto& [control, value] : controls) {
      HostInteraction_SetUpUserControl(control);
      if (value != 0) control->SetValue(value);
    }
    // The layer is found by its stored name, not by its stored index: if index 7 was saved but the
    // name now belongs to layer 12, layer 12 is shown. A name that is empty or not found falls
    // back to layer 1.
    const Int32 layer = LayerIndexOf(s.layerName);
    layer_.SetValue(layer > 0 ? layer : 1);
    markerOn_.SetState(s.markerOn != 0);
    markerId_.SetText(s.markerId);
    FillSplitButton(create_, createText_);
    attachTypes_ = Children("elem/settings/presettings/spec_attachtypes", "spec_attachtype");
    // The type names follow the button's own text in the order of attachTypes_. SplitEntryChosen
    // reads entry 2 as attachTypes_[0], so the menu and the vector have to be rebuilt together.
    std::string attachProj = attachProjText_;
    for (const XMLItem& node : attachTypes_) attachProj += "|" + NodeName(node);
    FillSplitButton(attachProj_, attachProj);
    autoUpdate_.SetState(false);
    autoUpdate_.Disable();
    FillFreeProjections(s.freeProjId);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    services_.AlertException(e);
  }
  UpdateStatus();
}

// Item 1 is the line drawing and the projections follow it, so projection i sits at item i + 2:
// the third one (i = 2) is item 4, and SaveSettings and AddSection get back to it with 4 - 2. A
// stored id that is empty or matches nothing leaves item 1 selected.
void CFrameElemProjTool::FillFreeProjections(const std::string& storedId) {
  freeProjections_ = Children("elem/settings/presettings/freeprojections", "projection");
  std::vector<std::string> entries{services_.Str(kStrLineDrawing)};
  Int32 selected = 1;
  for (std::size_t i = 0; i < freeProjections_.size(); ++i) {
    entries.push_back(NodeName(freeProjections_[i]));
    const char* id = freeProjections_[i].GetAttr("id");
    if (id != nullptr && !storedId.empty() && storedId == id) selected = Int32(i) + 2;  // the last match wins
  }
  FillIconList(sectionType_, entries, selected);
}

void CFrameElemProjTool::UpdateStatus() {
  showMarquee_.SetText(services_.Str(hasMarquee_ ? kStrMarqueeShow : kStrMarqueeEmpty));
  if (items_.empty())
    selectItems_.Disable();
  else
    selectItems_.Enable();
  if (markerOn_.IsChecked())
    markerId_.Enable();
  else
    markerId_.Disable();
  bool hostSources = false;
  // This also runs inside the catch blocks of the commands, where a new exception would replace
  // the one being reported. A failed check is therefore only logged, and the button shows its own
  // text.
  try {
    hostSources = HasHostSourceItems(items_);
  } catch (const std::exception& e) {
    services_.LogException(e, "CFrameElemProjTool::UpdateStatus");
  }
  attach_.SetText(hostSources ? services_.Str(kStrSetOwner) : attachText_);
}

// Writes the whole block from the controls, not just the field that was edited. The controls must
// therefore hold valid values before this is called, as they do after RefreshPage.
void CFrameElemProjTool::SaveSettings() {
  CFrameProjToolSettings s;
  s.type = type_.GetValue() - 1;
  s.place = place_.GetValue() - 1;
  s.autoUpdate = autoUpdate_.IsChecked() ? 1 : 0;
  s.fill1 = fill1_.GetValue();
  s.fill2 = fill2_.GetValue();
  s.fillPen = fillPen_.GetValue();
  s.bkgPen = bkgPen_.GetValue();
  s.layer = layer_.GetValue();
  char name[256] = "";
  // The name is what RefreshPage searches for later. When the host cannot give one, only the index
  // is stored and the next refresh shows layer 1.
  if (s.layer > 0 && GetLayerName(s.layer, name, sizeof name) == NoError) s.layerName = name;
  s.markerId = markerId_.GetText();
  s.markerOn = markerOn_.IsChecked() ? 1 : 0;
  const Int32 section = sectionType_.GetValue();
  // Item 1, the line drawing, has no id of its own, so freeProjId is left at its default and the
  // next refresh selects item 1 again. The size check guards against a choice beyond the current
  // list.
  if (section >= 2 && std::size_t(section - 2) < freeProjections_.size())
    if (const char* id = freeProjections_[std::size_t(section - 2)].GetAttr("id")) s.freeProjId = id;
  s.Store(services_.Config());
}

void CFrameElemProjTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  GuardPanelCall(services_, "projections page", [&] {
    SaveSettings();
    UpdateStatus();
  });
}

void CFrameElemProjTool::ItemEdited(short id) {
  // Edits that arrive while a tool is running are dropped, not queued.
  if (gToolBusy) return;
  GuardPanelCall(services_, "projections page", [&] {
    switch (id) {
      case kAutoUpdate:
      // The marker check box decides whether the marker id can be edited, so the status is
      // refreshed here; the fields below only need saving.
      case kMarkerOn:
        SaveSettings();
        UpdateStatus();
        break;
      case kMarkerId:
      case kType:
      case kPlace:
      case kSectionType:
      case kFill1:
      case kFill2:
      case kFillPen:
      case kBkgPen:
      case kLayer:
        SaveSettings();
        break;
      default:
        break;
    }
  });
}

// Turns a menu entry into a command. Entry 1 is the variant of each button, and from entry 2 on
// the attach menu lists the attach types, so entry 4 means attachTypes_[2]. Entry 0 does nothing
// here.
void CFrameElemProjTool::SplitEntryChosen(short id, short entry) {
  if (gToolBusy) return;
  if (id == kCreate && entry == 1) {
    DoCommand(kCreateWithDimLine);
  } else if (id == kAttachProj && entry == 1) {
    DoCommand(kAttachProjMenu);
  } else if (id == kAttachProj && entry >= 2) {
    const std::size_t n = std::size_t(entry - 2);
    if (n >= attachTypes_.size()) return;  // out of range: ignored
    const XMLItem node = attachTypes_[n];
    // The same frame as in DoCommand, written out because DoCommand takes only an id and cannot
    // carry the node. The reload of the element types is left out, so the list the entry was
    // chosen from stays as it was.
    GuardPaletteCommand("projections page", [&] {
      try {
        SaveSettings();
        kl::ClearElemBodyCache();
        Result("");
        lastCommand_ = kAttachProjMenu;
        AttachProjOnly(&node);
      } catch (...) {
        kl::ClearElemBodyCache();
        UpdateStatus();
        throw;
      }
      kl::ClearElemBodyCache();
      UpdateStatus();
    });
  }
}

// --- commands ------------------------------------------------------------------------------------

void CFrameElemProjTool::DoCommand(Int32 itemId) {
  if (gToolBusy) return;
  GuardPaletteCommand("projections page", [&] {
    try {
      // The order matters. Saving comes first because RefreshPage fills the controls from the
      // store and would otherwise overwrite unsaved edits, and because CreateProjection reads its
      // settings from the store. The body cache is emptied before the command and again on both
      // ways out, so no body from one command is reused by the next.
      SaveSettings();
      if (ElemTypes().Load(true)) RefreshPage();
      kl::ClearElemBodyCache();
      Result("");
      lastCommand_ = itemId;
      switch (itemId) {
        case kGetMarquee:
          hasMarquee_ = marquee_.Read(true);
          Result(services_.Format(kStrWorkedOn, hasMarquee_ ? 1 : 0));
          break;
        case kShowMarquee:
          if (hasMarquee_) marquee_.Restore();
          break;
        case kCreate: CreateProjection(false); break;
        case kCreateWithDimLine: CreateProjection(true); break;
        case kAttach: AttachDetach(true, 0); break;
        case kAttachProj: AttachDetach(true, 1); break;
        case kAttachProjMenu: AttachProjOnly(nullptr); break;
        case kDetach: AttachDetach(false, 0); break;
        case kGetItems: GetItems(); break;
        case kSelectItems: SelectItems(); break;
        case kAddSection: AddSection(); break;
        default: break;
      }
    } catch (...) {
      kl::ClearElemBodyCache();
      UpdateStatus();
      throw;
    }
    kl::ClearElemBodyCache();
    UpdateStatus();
  });
}

void CFrameElemProjTool::GetItems() {
  // Emptied before collecting, so that if the collection throws the page has no items, rather than
  // the previous ones, and UpdateStatus disables the select button.
  items_.clear();
  items_ = CollectProjItems(services_);
  Result(services_.Format(kStrWorkedOn, int(items_.size())));
}

void CFrameElemProjTool::SelectItems() {
  if (items_.empty()) return;
  kl::CAcadElemSelect select(EnvOwn().LangRecord().msgBase, kSelectOptions);
  for (const API_Guid& guid : items_) select.AddElemByGuid(guid);
  select.Select();
}

void CFrameElemProjTool::CreateProjection(bool withDimLine) {
  const CFrameProjToolSettings settings = CFrameProjToolSettings::Load(services_.Config());
  // Without a marquee a null polygon is passed. Only kDone leaves the switch; a cancelled run
  // returns with the result line still blank from DoCommand.
  const CFrameProjRunResult run =
      CreateElemProjection(services_, items_, settings, withDimLine, hasMarquee_ ? &marquee_.polygon : nullptr);
  switch (run.status) {
    case EProjRun::kNoItems:
      Result(services_.Str(kStrNothingDone));
      return;
    case EProjRun::kNoProjection:
      kl::MsgBox(0, services_.Format(kStrSelectTargets).c_str(), nullptr);
      return;
    case EProjRun::kNoDialog: Result("The projection dimension settings are not available"); return;
    case EProjRun::kCancelled: return;
    case EProjRun::kDone: break;
  }
  Result(services_.Format(kStrWorkedOn, run.count));
  HostInteraction_SetUpUserControl(&layer_);  // the layers as they are now
  // Elements that missed the plane go to the log only; the result line shows the count of those
  // worked on.
  if (run.missed > 0) services_.Log(nullptr, services_.Format(kStrMissed, run.missed).c_str());
}

void CFrameElemProjTool::AttachDetach(bool attach, int mode) {
  // The leading :: is needed, as the plain name would find this member instead of the free
  // function. The page passes mode 0 for attach and detach, 1 for attachProj_ and 2 from
  // AttachProjOnly.
  const CFrameAttachResult run = ::AttachDetach(services_, attach, mode, items_);
  Result(run.nothingDone ? services_.Str(kStrNothingDone) : services_.Format(kStrWorkedOn, run.count));
}

void CFrameElemProjTool::AttachProjOnly(const XMLItem* attachType) {
  // A special attach type's own settings are the drawings subsystem's; the
  // projections are attached with the current source settings meanwhile.
  (void)attachType;
  AttachDetach(true, 2);
}

// Takes its values straight from the controls. AddElemSection picks its way by whether
// freeProjection is set: with item 1 it stays empty, and a temporary host section is cut, copied
// as a drawing and deleted.
void CFrameElemProjTool::AddSection() {
  CFrameSectionRequest request;
  request.marker = markerOn_.IsChecked();
  request.markerText = markerId_.GetText();
  const Int32 chosen = sectionType_.GetValue();
  if (chosen >= 2 && std::size_t(chosen - 2) < freeProjections_.size()) {
    const XMLItem node = freeProjections_[std::size_t(chosen - 2)];
    // The node, marker flag and text are captured by copy and only the services by reference.
    // AddElemSection calls this after the user has picked the line and its reading environment has
    // closed.
    request.freeProjection = [&services = services_, node, marker = request.marker,
                              text = request.markerText](const CFrameSectionPlane& plane) {
      return AddFreeSection(services, plane, node, marker, text);
    };
  }
  std::string error;
  // False with an empty error means the user cancelled or the reason was already logged or shown,
  // so the result line stays blank. The text is filled only when no usable anchor plank was
  // selected.
  if (!AddElemSection(services_, request, &error) && !error.empty()) Result(error);
}
