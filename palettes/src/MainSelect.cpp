// The main palette's selection page (MainSelect.hpp).
#include "Palettes/MainSelect.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "ACAPI/HostCalls.hpp"
#include "ACAPI/Teamwork.hpp"
#include "Core/DialogHelpers.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/KindRegistry.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Program.hpp"
#include "DG/Button.hpp"
#include "DG/Edit.hpp"
#include "DG/StaticText.hpp"
#include "Palettes/Multiply.hpp"
#include "Palettes/SelAutomation.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/RelationWalks.hpp"
#include "Plank/Relations.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlHost/Marquee.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/UiServices.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlUi/Messages.hpp"
#include "GSRoot/CharConv.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/PlankHelpers.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace {

// Selects what belongs with the host's current selection: elements reached through stored
// relations, planks of equal material, section or usage, and elements to reserve; a popup adds
// automations and dumps. Commands arrive through DoCommand or ItemEdited and read the host's
// selection again when they need it. CollectRelated sorts the related elements into RelatedSets,
// which serves both SelectRelated and UpdateButtons, so a button is enabled by the same walk its
// command uses. The two options of the owner button live in the settings block, and usagePlank_
// remembers whose usage text was shown last.
constexpr Int32 kStrSelectEntry = 122;  // "Select..."
constexpr Int32 kStrDumpEntries = 151;  // the four dumps, comma-separated
// RunPopupEntry finds the dumps by counting back from the end of the popup, so this number, the
// text list and the tests there must change together.
constexpr int kDumpEntries = 4;
// The settings block's bytes of the "Elem. object" options.
constexpr std::size_t kAllCompositeLayers = 306;  // every layer of each element
// The byte is a negative: 0 means zoom, and the popup shows the option as on when it is 0.
constexpr std::size_t kNoZoom = 307;               // no zoom to the selected elements
constexpr Int32 kStrSelectTargets = 3;  // "Please select targets with ArchiCAD selection tool"
constexpr Int32 kStrElements = 5;       // "%d elements"
constexpr Int32 kStrSelectAll = 79;     // "Select same mat,Select all from act storey,Select all"
constexpr Int32 kStrHostElement = 288;  // "AC element"
constexpr Int32 kEvWindowShown = 0x80000;
constexpr Int32 kRelElemPart = 4002;    // element part → its element
// A bit of a relation's flag2. WalkRelations passes over membership and layer relations that carry
// it: flag2 of 3 has the bit and is left out, flag2 of 1 is kept.
constexpr UInt8 kOwnerNotCounting = 0x2;
constexpr short kStyleEmphasised = 16;
constexpr Int32 kIconOptionOn = 32674, kIconOptionOff = 32675;
constexpr Int32 kStrReserveFailed = 194;  // "Reserving elements failed (%s).\n... total %d conflicts:"
// Limits how many refused elements ReserveRelated looks up, logs and selects; the logged total
// still counts all of them.
constexpr std::size_t kConflictsSelected = 10;

// The host's selection, every kind; nothing selected is an empty list, any other
// failure to read it an error.
void ReadSelection(kl::CElemListHolder& selection) {
  const GSErrCode read = selection.FillFromSelection(0, false, false, false, true);
  if (read != NoError && read != APIERR_NOSEL) kl::ThrowAcadException(read, "the selection cannot be read");
}

}  // namespace

CFrameMainSelect::CFrameMainSelect(CFrameToolPaletteBase& palette, DG::TabControl& tab)
    : CFrameListeningPage(palette, tab, LangResourceId(kMainSelectRes), nullptr) {
  items_.push_back(std::make_unique<DG::LeftText>(*this, kShowRelatedLabel));
  for (short id : {kShowInPlan, kShowIn3D, kShowElemDrawing, kShowDimDrawing, kSelectSame, kSameUsage, kMultiply,
                   kReserve}) {
    auto button = std::make_unique<DG::Button>(*this, id);
    Observe(*button);
    // A plain pointer for lookups by id; items_ owns the button. It is taken before the move
    // below, which empties the local pointer but leaves the button where it is.
    buttons_.push_back(button.get());
    items_.push_back(std::move(button));
  }
  auto split = std::make_unique<DG::SplitButton>(*this, kShowOwner);
  Observe(*split);
  owner_ = split.get();
  // The resource text holds the button's text and its options, split by '|'.
  ownerText_ = split->GetText();
  // For "A|B|C" the first pass sets A as the button's text and the next two append B and C. The
  // last part has no bar after it, so bar becomes npos and the loop ends.
  for (std::size_t from = 0, bar = 0; bar != std::string::npos; from = bar + 1) {
    bar = ownerText_.find('|', from);
    const std::string part = ownerText_.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
    if (from == 0)
      split->SetText(part);
    else
      split->AppendItem(part);
  }
  // Set before Attach, because the event handler goes through this pointer.
  ownerEvents_.page = this;
  split->Attach(ownerEvents_);
  // Has to follow the loop above: it does nothing until owner_ is set and both options are in the
  // list.
  ShowOwnerOptions();
  items_.push_back(std::move(split));
  auto usage = std::make_unique<DG::TextEdit>(*this, kUsagePattern);
  usage_ = usage.get();
  items_.push_back(std::move(usage));
  items_.push_back(std::make_unique<DG::LeftText>(*this, kOtherLabel));
  automations_ = std::make_unique<DG::PopUp>(*this, kAutomations);
  Observe(*automations_);
}

CFrameMainSelect::~CFrameMainSelect() = default;

// Fetched from the program object at each call. The elementSources hook may be empty, so
// SelectRelated tests it before calling.
CFrameMainSelectHooks& MainSelectHooks() { return Program().Get<CFrameMainSelectHooks>(); }

void CFrameMainSelect::DoCommand(Int32 itemId) {
  GuardPaletteCommand("main palette selection", [&] {
    if (itemId == kMultiply) MultiplyObjects(Services());
    // A range test: each id from kShowInPlan through kShowDimDrawing goes to SelectRelated, so no
    // unrelated item may be numbered between them.
    if (itemId >= kShowInPlan && itemId <= kShowDimDrawing) SelectRelated(Services(), static_cast<short>(itemId));
    if (itemId == kSelectSame || itemId == kSameUsage) SelectSameUsage(static_cast<short>(itemId));
    // With Shift held nothing is reserved; the elements that would have been are selected instead.
    if (itemId == kReserve) ReserveRelated(!SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift));
  });
}

namespace {

// The elements related to a selection, by what they are to it.
struct RelatedSets {
  // The lists keep the order in which elements were found, and the set beside each one drops
  // duplicates. The visited set is separate: it records whose relations need no further reading,
  // not who is listed.
  std::vector<API_Guid> model, drawing, owner, dimension, layers;
  kl::GuidSet seenModel, seenDrawing, seenOwner, seenDimension, visited;
  // Stays true for an empty selection as well, so callers also check that layers isn't empty.
  bool allLayers = true;  // every selected element is an element layer object

  // insert reports whether the GUID was new, so one lookup both tests and records it.
  static void Add(std::vector<API_Guid>& list, kl::GuidSet& seen, const API_Guid& g) {
    if (seen.insert(g).second) list.push_back(g);
  }
};

// Below the first level, owner, master and layer relations are left out. Otherwise the walk would
// go on from one member to its owner and from there to elements that have little to do with the
// selection.
bool FollowedBelowFirstLevel(Int32 type) {
  return type == kRelProjCopy || type == kRelDrawingCopy || type == kRelDrawingCopyLink ||
         (type >= kRelDrawingItemFirst && type <= kRelDrawingItemLast);
}

// Walks the relations of one element into the sets: at the first level every
// relation, deeper only the projection, drawing copy and drawing item relations;
// each related element's relations are read once.
void WalkRelations(RelatedSets& sets, const CFrameRelationSet& relations, bool firstLevel, bool ownerLayers) {
  // Each relation is first sorted into a set by its type and then followed. A type with no branch
  // below is listed nowhere, yet at the first level its element is still opened, since drawings
  // may hang on it.
  for (const auto& [key, r] : relations.Relations()) {
    if (!firstLevel && !FollowedBelowFirstLevel(r.type)) continue;
    const bool counts = (r.flag2 & kOwnerNotCounting) == 0;
    if (r.type == kRelProjCopy) {
      RelatedSets::Add(sets.dimension, sets.seenDimension, r.guid);
    } else if (r.type == kRelDrawingCopy) {
      RelatedSets::Add(sets.drawing, sets.seenDrawing, r.guid);
    } else if (r.type == kRelInDrawing || r.type == kRelElemPart || (r.type == kRelMemberOf && counts)) {
      // Has to be read before Add, which marks the owner as seen. It keeps an owner shared by
      // several selected elements from being opened for its layers more than once.
      const bool fresh = sets.seenOwner.count(r.guid) == 0;
      RelatedSets::Add(sets.owner, sets.seenOwner, r.guid);
      if (fresh && ownerLayers) {
        // The element's other layers: each layer relates to every other one.
        CFrameElemRelations layer;
        if (layer.OpenGuid(r.guid, false))
          for (const auto& [k, l] : layer.relations.Relations())
            if (l.type == kRelLayerLayer) RelatedSets::Add(sets.owner, sets.seenOwner, l.guid);
      }
    } else if (r.type == kRelMaster || (r.type >= kRelCoverFirst && r.type <= kRelCoverLast) ||
               ((r.type == kRelLayerPlank || r.type == kRelLayerBoard) && counts)) {
      // A copy's master lands here, as do the covers and the planks or boards of a layer, so these
      // are what the plan and 3D buttons select.
      RelatedSets::Add(sets.model, sets.seenModel, r.guid);
    }
    // Relations can point both ways. If A names B and B names A, the second visit to A stops here;
    // without this the recursion wouldn't end. The test comes after the sorting, so an element
    // reached through two kinds of relation can still enter two sets.
    if (!sets.visited.insert(r.guid).second) continue;
    CFrameElemRelations next;
    if (next.OpenGuid(r.guid, false)) WalkRelations(sets, next.relations, false, ownerLayers);
  }
}

// Reads the host selection (in the floor plan, under a keeper; no environment is
// begun) and gathers what each selected element is related to.
void CollectRelated(const CFrameServices& services, kl::CElemListHolder& selection, RelatedSets& sets,
                    bool ownerLayers) {
  // Declared before the keeper, so it is destroyed after it.
  std::unique_ptr<CFrameOpEnv> env;
  CFrameOpEnv::CreateIfNone(env, services, false);
  kl::CAcadDatabaseKeeper floorPlan(true);
  if (floorPlan.Error() != NoError) kl::ThrowAcadException(floorPlan.Error(), "the floor plan cannot be read");
  ReadSelection(selection);
  for (std::size_t i = 0; i < selection.Count(); ++i) {
    HostElementRecord e{};
    const GSErrCode got = selection.GetElem(i, e);
    // One unreadable element ends the whole command, so callers don't act on partly filled sets.
    if (got != NoError) kl::ThrowAcadExceptionGuid(got, selection.GetItem(i)->guid, "the selection cannot be read");
    if (e.header.typeID == HostElemType::Object && services.Kinds().IsLibPartOf(e.object.libInd, FramePart::Element))
      sets.layers.push_back(e.header.guid);
    else
      sets.allLayers = false;
    CFrameElemRelations element;
    element.OpenElem(e, false);
    bool isCopy = false;
    // A relation to a master marks the element as a copy. The copy isn't added to the model set;
    // WalkRelations adds its master instead. Selecting a copy of plank P therefore gives P.
    for (const auto& [key, r] : element.relations.Relations()) isCopy = isCopy || r.type == kRelMaster;
    if (!isCopy) RelatedSets::Add(sets.model, sets.seenModel, e.header.guid);
    // The insert's result is ignored on purpose of order: an element already reached from an
    // earlier selected one is still walked here, this time at the first level, where no relation
    // type is skipped.
    sets.visited.insert(e.header.guid);
    WalkRelations(sets, element.relations, true, ownerLayers);
  }
}

// The last selected element when it opens as a plank of the add-on, in the command's
// scope.
IFramePlankHandler* LastSelectedPlank(const CFrameCmdContext& ctx, const kl::CElemListHolder& selection) {
  // An empty selection has no last item, and Count() - 1 would not be a valid index.
  if (selection.Count() == 0) return nullptr;
  return ctx.GetPlank(selection.GetItem(selection.Count() - 1)->guid, true);
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values other than EOF, and a plain char above 127 may be
  // negative, hence the cast. The text is lowered byte by byte.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// '*' any run of characters, '?' any one; the text and pattern lower-cased.
bool WildcardMatch(const char* text, const char* pattern) {
  // Remembers the latest '*' and where the text it covers ends. Going back to the latest one is
  // enough, so there is no recursion.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
    } else if (*pattern == '?' || *pattern == *text) {
      ++pattern;
      ++text;
    } else if (star != nullptr) {
      // On a mismatch the '*' takes one more character and matching resumes behind it. For text
      // "abab" and pattern "*ab", the first "ab" matches but leaves text over; the star then grows
      // to one and to two characters, and the second "ab" ends the text.
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // With the text used up, only stars may be left over: "beam" matches "beam*" but not "beam?".
  return *pattern == '\0';
}

// Gives at least one pattern. Empty text yields one empty pattern, which matches just the planks
// whose usage is empty, and a bar at the end, as in "a|", adds such a pattern too. Spaces around a
// bar are kept as part of the pattern.
std::vector<std::string> SplitPatterns(const std::string& text) {
  std::vector<std::string> out;
  const std::string lower = Lower(text);
  for (std::size_t from = 0, bar = 0; bar != std::string::npos; from = bar + 1) {
    bar = lower.find('|', from);
    out.push_back(lower.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
  }
  return out;
}

// Three ways to choose, set up by SelectSameUsage: by usage patterns, by material with or without
// the section, or, with no flag set, every plank that has a timber handler.
struct SameCriteria {
  bool byMaterial = false, bySection = false, byUsage = false;
  std::string material;
  double width = 0, height = 0;
  std::vector<std::string> patterns;

  bool Matches(IFramePlankHandler& plank, CFramePlankHandlerPlank* timber) const {
    if (byUsage) {
      std::string usage;
      plank.GetTextProp(kTextPropUsage, usage);
      // The patterns were already lowered by SplitPatterns, so only the usage needs it here. One
      // matching pattern is enough.
      const std::string lower = Lower(usage);
      for (const std::string& p : patterns)
        if (WildcardMatch(lower.c_str(), p.c_str())) return true;
      return false;
    }
    // Reached without a material when no plank was last in the selection. The caller passes null
    // for a plank of another handler type, and such planks are left out.
    if (!byMaterial) return timber != nullptr;
    std::string text;
    plank.GetTextProp(kTextPropMaterialId, text);
    if (Lower(text) != Lower(material)) return false;
    // The model plank had no timber handler and so no width or height to compare; its material
    // alone decides.
    if (!bySection) return true;
    // Absorbs rounding in stored sizes: 0.1 and 0.100005 count as equal, 0.1 and 0.10002 don't.
    // Width and height are compared in that order, so a section turned by a quarter doesn't match.
    constexpr double kEps = 0.00001;
    return timber != nullptr && std::fabs(timber->GetWidth() - width) <= kEps &&
           std::fabs(timber->GetHeight() - height) <= kEps;
  }
};

// A plank's bottom line starts inside the marquee or crosses its outline.
bool MeetsMarquee(const CklgeoPoly& marquee, const CFramePlankFrame& frame) {
  // Testing the start is enough to catch a line lying wholly inside. A line with only its end
  // inside has crossed the outline, which the clip below finds.
  if (marquee.IsPointInside(frame.S.x, frame.S.y, true)) return true;
  std::vector<Seg2D> inside;
  return marquee.ClipLine(frame.S.x, frame.S.y, frame.E.x, frame.E.y, inside, false, true, true, 0) > 0;
}


}  // namespace

void CFrameMainSelect::SelectRelated(const CFrameServices& services, short command) {
  const CFrameSettingsBlock& record = services.Config().Record();
  kl::CElemListHolder selection;
  RelatedSets sets;
  // The other layers are gathered only for the owner command and only when its option is on, as
  // each owner found must then be opened.
  CollectRelated(services, selection, sets, command == kShowOwner && record.Byte(kAllCompositeLayers) != 0);
  // The plan and 3D commands share the model set, the fallback of this choice.
  std::vector<API_Guid>* chosen = command == kShowElemDrawing  ? &sets.drawing
                                  : command == kShowDimDrawing ? &sets.dimension
                                  : command == kShowOwner      ? &sets.owner
                                                               : &sets.model;
  std::vector<API_Guid> sources;
  if (command == kShowOwner && sets.allLayers && !sets.layers.empty()) {
    // Element layers alone: the host elements the elements were made from.
    kl::GuidSet seen;
    for (const API_Guid& layer : sets.layers) {
      std::vector<API_Guid> found;
      // Without the hook nothing is found and the user is told of 0 elements below.
      if (MainSelectHooks().elementSources) MainSelectHooks().elementSources(layer, found);
      for (const API_Guid& g : found) RelatedSets::Add(sources, seen, g);
    }
    if (sources.empty()) {
      kl::MsgBox(0, services.Format(kStrElements, 0).c_str(), nullptr);
      return;
    }
    // Safe to point at only because sources is declared outside this block and lives until the
    // selection is made.
    chosen = &sources;
  }
  if (chosen->empty()) {
    kl::MsgBox(0, services.Format(kStrSelectTargets).c_str(), nullptr);
    return;
  }
  if (command == kShowInPlan || command == kShowElemDrawing || command == kShowDimDrawing) {
    const Int32 floorPlan = HostDatabaseType::FloorPlan;
    // The window changes before anything is selected, so the new selection is made in the floor
    // plan. The owner command stays in the current window.
    HostDoCommand_ChangeWindow(&floorPlan, nullptr);
  }
  Int32 flags = kl::CAcadElemSelect::kClearSelection;
  // Only the owner command heeds the option; the others zoom regardless of it.
  if (command != kShowOwner || record.Byte(kNoZoom) == 0) flags |= kl::CAcadElemSelect::kZoom;
  kl::CAcadElemSelect select(EnvOwn().LangRecord().msgBase, flags);
  for (const API_Guid& g : *chosen) select.AddElemByGuid(g);
  if (command == kShowIn3D) {
    if (!select.ShowIn3D()) kl::ThrowAcadException(APIERR_GENERAL, "the elements cannot be shown in 3D");
    // The 3D window's selection is the floor plan's: select there too, and rebuild
    // the floor plan when the user comes back to it.
    kl::CAcadElemSelect keep(EnvOwn().LangRecord().msgBase, kl::CAcadElemSelect::kClearSelection);
    for (const API_Guid& g : *chosen) keep.AddElemByGuid(g);
    keep.Select();
    services.RequestRebuild();
    return;
  }
  select.Select();
}

void CFrameMainSelect::OwnerOptionChosen(short entry) {
  // Entry 1 is the layers option and entry 2 the zoom option. 0 stands for no option, so a
  // different entry changes nothing.
  const std::size_t byte = entry == 1 ? kAllCompositeLayers : entry == 2 ? kNoZoom : 0;
  if (byte == 0) return;
  // A reference into the settings block: flipping it changes the settings that the next
  // SelectRelated reads. A nonzero value becomes 0, and 0 becomes 1.
  unsigned char& flag = Services().Config().Record().Byte(byte);
  flag = flag != 0 ? 0 : 1;
  ShowOwnerOptions();
}

void CFrameMainSelect::ShowOwnerOptions() {
  // The two options must exist before icons can be set on them; the popup's entries count from 1,
  // the array from 0.
  if (owner_ == nullptr || owner_->GetItemCount() < 2) return;
  const CFrameSettingsBlock& record = Services().Config().Record();
  const bool on[2] = {record.Byte(kAllCompositeLayers) != 0, record.Byte(kNoZoom) == 0};
  for (short k = 0; k < 2; ++k) {
    owner_->SetItemIcon(short(k + 1), on[k] ? kIconOptionOn : kIconOptionOff);
    owner_->SetItemFontStyle(short(k + 1), on[k] ? kStyleEmphasised : 0);
  }
}

void CFrameMainSelect::OwnerEvents::SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) {
  const short entry = ev.GetSelectedItem();
  page->GuardPaletteCommand("main palette selection: options", [&] { page->OwnerOptionChosen(entry); });
}

void CFrameMainSelect::ShowPageHelp() { ShowToolHelp("sppalselect"); }

void CFrameMainSelect::RefreshPage() {
  FillAutomations();
  GuardPaletteCommand("main palette selection", [&] { UpdateButtons(); });
}

void CFrameMainSelect::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  GuardPaletteCommand("main palette selection", [&] { UpdateButtons(); });
}

void CFrameMainSelect::OnProjectEvent(Int32 code, Int32) {
  // The label of the select-same button depends on the window in front, so it needs an update even
  // when the selection hasn't changed.
  if (code == kEvWindowShown) GuardPaletteCommand("main palette selection", [&] { UpdateButtons(); });
}

// Gives null for an id without a button among buttons_, so callers test the result. The owner
// button isn't in this list and is reached through owner_.
DG::Button* CFrameMainSelect::Button(short id) const {
  for (DG::Button* b : buttons_)
    if (b->GetId() == id) return b;
  return nullptr;
}

void CFrameMainSelect::UpdateButtons() {
  const bool inFloorPlan = GetCurrWindowType() == HostDatabaseType::FloorPlan;
  kl::CElemListHolder selection;
  RelatedSets sets;
  // Other layers aren't asked for: they are added only after an owner has been, so they can't
  // change whether the owner set is empty.
  CollectRelated(Services(), selection, sets, false);
  // Selected layers have their own route in SelectRelated, through the hook. The owner button is
  // therefore enabled for them even when the owner set is empty, and its text changes to match.
  const bool layersOnly = sets.allLayers && !sets.layers.empty();
  const bool any = selection.Count() != 0;
  const struct {
    short id;
    bool on;
  } states[] = {{kShowInPlan, !sets.model.empty()},    {kShowIn3D, !sets.model.empty()},
                {kShowElemDrawing, !sets.drawing.empty()}, {kShowDimDrawing, !sets.dimension.empty()},
                {kMultiply, any},                           {kReserve, any}};
  for (const auto& s : states)
    if (DG::Button* b = Button(s.id)) b->SetStatus(s.on);
  if (owner_ != nullptr) {
    owner_->SetStatus(!sets.owner.empty() || layersOnly);
    std::string head;
    // Works from the whole resource text kept by the constructor, since the button's own text was
    // cut down to the first part. The option marks are set again afterwards.
    FillSplitButton(*owner_, &head, ownerText_.c_str());
    owner_->SetText(layersOnly ? Services().Str(kStrHostElement) : head);
    ShowOwnerOptions();
  }
  // Item 7: entry 0, 1 or 2 of the comma-separated list.
  const std::string entries = Services().Str(kStrSelectAll);
  // Follows what SelectSameUsage will do: match the last selected plank, else take the current
  // story in the floor plan, else take everything. With "Select same mat,Select all from act
  // storey,Select all" and entry 2 wanted, from moves from 0 to 16 and then to 43, where the last
  // text begins.
  const int wanted = any ? 0 : inFloorPlan ? 1 : 2;
  std::size_t from = 0;
  for (int i = 0; i < wanted && from != std::string::npos; ++i) {
    from = entries.find(',', from);
    if (from != std::string::npos) ++from;
  }
  // If the list has too few entries, from is npos and the button keeps its old text.
  if (DG::Button* same = Button(kSelectSame); same != nullptr && from != std::string::npos) {
    const std::size_t comma = entries.find(',', from);
    same->SetText(entries.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
  }
  ShowLastPlankUsage(selection);
}

// Puts the last selected plank's usage into the edit box as a starting pattern. The box is written
// only when that plank changes, so a pattern the user has typed survives other refreshes.
void CFrameMainSelect::ShowLastPlankUsage(const kl::CElemListHolder& selection) {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, Services(), false);
  IFramePlankHandler* plank = LastSelectedPlank(env.Context(), selection);
  if (plank == nullptr) {
    // Forgetting the plank makes its usage appear again when it is next selected. The text in the
    // box is left alone.
    usagePlank_ = API_Guid{};
    return;
  }
  if (plank->Guid() == usagePlank_) return;
  std::string usage;
  plank->GetTextProp(kTextPropUsage, usage);
  if (usage_ != nullptr) usage_->SetText(usage);
  usagePlank_ = plank->Guid();
}

void CFrameMainSelect::SelectSameUsage(short command) {
  // Has to outlive ctx and the plank pointers taken from it, so it is declared first.
  std::unique_ptr<CFrameOpEnv> owned;
  const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(owned, Services(), false).Context();
  const bool inFloorPlan = GetCurrWindowType() == HostDatabaseType::FloorPlan;
  kl::CAcadDatabaseKeeper floorPlan(true);
  if (floorPlan.Error() != NoError) kl::ThrowAcadException(floorPlan.Error(), "the floor plan cannot be read");
  SameCriteria criteria;
  if (command == kSelectSame) {
    kl::CElemListHolder selection;
    ReadSelection(selection);
    // If the last selected element isn't a plank, no flag is set and the command selects all
    // planks with a timber handler that pass the tests below.
    if (IFramePlankHandler* last = LastSelectedPlank(ctx, selection)) {
      criteria.byMaterial = true;
      last->GetTextProp(kTextPropMaterialId, criteria.material);
      // Planks of another handler type offer no section here, so the search goes by material
      // alone.
      if (auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(last)) {
        criteria.bySection = true;
        criteria.width = timber->GetWidth();
        criteria.height = timber->GetHeight();
      }
    }
  } else {
    criteria.byUsage = true;
    criteria.patterns = SplitPatterns(usage_ != nullptr ? usage_->GetText() : std::string());
  }
  kl::CElemListHolder candidates;
  const GSErrCode filled = candidates.Fill(HostElemType::Object, inFloorPlan ? 6 : 2, true);
  // Finding no objects isn't an error: the loop adds nothing and Select runs with an empty list.
  if (filled != NoError && filled != APIERR_NOSEL) kl::ThrowAcadException(filled, "the planks cannot be listed");
  kl::CAcadMarquee marquee;
  // The marquee narrows the search only in the floor plan and only when its polygon is finished;
  // otherwise it is ignored.
  const bool inMarquee = inFloorPlan && marquee.Read(false) && marquee.polygon.IsFinished();
  Int16 story = 0;
  if (inFloorPlan) {
    HostStoryInfo info{};
    const GSErrCode err = HostEnvironment_GetStoryInfo(&info);
    // Freed before the error is checked, because the exception below would skip a later release.
    if (info.data != nullptr) BMKillHandle(&info.data);
    if (err != NoError) kl::ThrowAcadException(err, "the current story cannot be read");
    story = info.actStory;
  }
  kl::CAcadElemSelect select(EnvOwn().LangRecord().msgBase, kl::CAcadElemSelect::kClearSelection);
  for (std::size_t i = 0; i < candidates.Count(); ++i) {
    IFramePlankHandler* plank = ctx.GetPlank(candidates.GetItem(i)->guid, true);
    if (plank == nullptr) continue;
    auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(plank);
    // Keeps the command to the current story in the floor plan. Planks without a timber handler
    // have no such test and pass on.
    if (inFloorPlan && timber != nullptr && !timber->IsShownOnFloor(story)) continue;
    if (inMarquee) {
      CFramePlankFrame frame;
      plank->GetBottomLine3D(frame);
      if (!MeetsMarquee(marquee.polygon, frame)) continue;
    }
    if (criteria.Matches(*plank, timber)) select.AddElemByGuid(plank->Guid());
  }
  select.Select();
}

// The order built here is the one RunPopupEntry decodes by position: the prompt, the automations,
// a separator and the four dumps.
void CFrameMainSelect::FillAutomations() {
  DG::PopUp& popup = *automations_;
  popup.DeleteAllItems();
  const CFrameServices& services = Services();
  popup.AppendItem(services.Str(kStrSelectEntry));
  for (const XMLItem& node : SelAutomationNodes()) popup.AppendItem(SelAutomationName(node));
  popup.AppendSeparator();
  const std::string dumps = services.Str(kStrDumpEntries);
  std::size_t from = 0;
  for (int i = 0; i < kDumpEntries; ++i) {
    // The last part takes the rest of the text, commas included. A list with too few parts gives
    // empty entries rather than fewer of them, so counting from the end still works.
    const std::size_t comma = i + 1 < kDumpEntries ? dumps.find(',', from) : std::string::npos;
    popup.AppendItem(
        dumps.substr(std::min(from, dumps.size()), comma == std::string::npos ? std::string::npos : comma - from));
    from = comma == std::string::npos ? dumps.size() : comma + 1;
  }
  popup.SelectItem(1);
}

void CFrameMainSelect::RunPopupEntry(short entry) {
  // With two automations the count is 1 + 2 + 1 + 4 = 8: entries 2 and 3 are automations, 4 is the
  // separator and 5 to 8 are the dumps.
  const short count = automations_->GetItemCount();
  // Entries: "Select...", the automations, a separator, the four dumps.
  if (entry >= 2 && entry <= count - kDumpEntries - 1) {
    const std::vector<XMLItem> nodes = SelAutomationNodes();
    const std::size_t index = static_cast<std::size_t>(entry - 2);
    // The nodes are read anew and may be fewer than when the popup was filled, so the index is
    // checked again.
    if (index < nodes.size()) RunSelAutomation(Services(), nodes[index]);
  }
  // The four dumps follow the separator; the first entry and the separator do nothing.
  if (entry == count - 3) DumpLibPartInfo();
  if (entry == count - 2) CopyHotspotsXml();
  if (entry == count - 1) DumpAutoTexts();
  if (entry == count) SelectElemByGuidText();
}

// Gathers the selection, what is related to it and the planks its operations target. It then
// either reserves them all and selects the refused ones, or, with reserve false, just selects what
// was gathered.
void CFrameMainSelect::ReserveRelated(bool reserve) {
  const CFrameServices& services = Services();
  std::unique_ptr<CFrameOpEnv> own;
  const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(own, services, false).Context();
  kl::GuidSet collected;
  {
    // The enclosing braces end the keeper and the selection list before any message, reservation
    // or new selection.
    kl::CAcadDatabaseKeeper floorPlan(true);
    if (floorPlan.Error() != NoError) kl::ThrowAcadException(floorPlan.Error(), "the floor plan cannot be read");
    kl::CElemListHolder selection;
    ReadSelection(selection);
    for (std::size_t i = 0; i < selection.Count(); ++i) CollectRelatedRecursive(selection.GetItem(i)->guid, collected);
    // The planks the collected elements' operations work on change with them.
    kl::GuidSet targets;
    for (const API_Guid& g : collected) {
      CFrameElemBase* element = ctx.GetElem(g, kElemKindsAll);
      if (element == nullptr) continue;
      const CFrameOpContainer& ops = element->GetOps();
      for (std::size_t k = 0; k < ops.Count(); ++k)
        for (const CFrameOpTarget& t : ops.At(k).targets)
          if (!IsNullGuid(t.plank)) targets.insert(t.plank);
    }
    // Merged after the loop, since inserting into collected while iterating over it could upset
    // the iteration. Relations of the added planks aren't followed.
    kl::InsertGuidSet(collected, targets);
    // A relation may name an element that is gone: only what is there is reserved.
    for (auto it = collected.begin(); it != collected.end();) {
      HostElementRecord e{};
      // erase returns the element after the one removed, so the loop header has no increment of
      // its own.
      it = kl::GetElemByGuid(0, *it, e) == NoError ? std::next(it) : collected.erase(it);
    }
  }
  if (collected.empty()) {
    kl::MsgBox(0, services.Format(kStrSelectTargets).c_str(), nullptr);
    return;
  }
  const std::uint32_t msgBase = EnvOwn().LangRecord().msgBase;
  std::vector<API_Guid> conflicts;
  if (reserve) {
    // The host call takes a plain array, which a set can't provide.
    std::vector<API_Guid> all(collected.begin(), collected.end());
    const Int32 count = Int32(all.size());
    GSHandle held = nullptr;
    const GSErrCode err = HostEnvironment_ReserveElements(&count, all.data(), &held);
    std::vector<API_Guid> refused;
    if (held != nullptr) {
      const auto* first = reinterpret_cast<const API_Guid*>(*held);
      // The handle is a packed array of GUIDs with no count, so its size gives the number: 48
      // bytes hold three GUIDs of 16 bytes. They are copied out before the handle is freed.
      refused.assign(first, first + BMGetHandleSize(held) / sizeof(API_Guid));
      BMKillHandle(&held);
    }
    // When everything was reserved the user's selection stays as it was.
    if (err == NoError && refused.empty()) return;
    services.LogRes(nullptr, kStrReserveFailed, kl::AcadErrName(err), int(refused.size()));
    for (const API_Guid& g : refused) {
      // Counts only the elements that could be read, so an unreadable one doesn't use up a place.
      if (conflicts.size() == kConflictsSelected) break;
      HostElementRecord e{};
      if (kl::GetElemByGuid(0, g, e) != NoError) continue;
      conflicts.push_back(g);
      if (e.header.typeID == HostElemType::Object) {
        std::string id;
        services.LogF(&g, "ID=%s", kl::GetElemInfoString(e.header, id));
      }
    }
    // With no element to show, as when the call failed without naming any, the selection is left
    // alone instead of being cleared.
    if (conflicts.empty()) return;
  }
  ctx.Scope().SuspendGroups();
  kl::CAcadElemSelect select(msgBase, kl::CAcadElemSelect::kClearSelection);
  if (reserve)
    for (const API_Guid& g : conflicts) select.AddElemByGuid(g);
  else
    for (const API_Guid& g : collected) select.AddElemByGuid(g);
  select.Select();
}

void CFrameMainSelect::DumpLibPartInfo() {
  kl::CElemListHolder selection;
  ReadSelection(selection);
  const CFrameServices& services = Services();
  // The dump describes a single element, so no selection and a multiple one both end with the
  // prompt.
  if (selection.Count() != 1) {
    kl::MsgBox(0, services.Format(kStrSelectTargets).c_str(), nullptr);
    return;
  }
  HostElementRecord e{};
  const GSErrCode got = selection.GetElem(0, e);
  if (got != NoError) kl::ThrowAcadExceptionGuid(got, selection.GetItem(0)->guid, "the selection cannot be read");
  HostLibPartRecord part{};
  // The library part index sits in a different member of the record for openings than for objects,
  // so the type must be known before it is read.
  switch (e.header.typeID) {
    case HostElemType::Window:
    case HostElemType::Door: part.index = e.opening.libInd; break;
    case HostElemType::Object: part.index = e.object.libInd; break;
    default: services.Log(&e.header.guid, "Unsupported elem type"); return;
  }
  if (HostLibPartGet(&part) != NoError) {
    services.Log(&e.header.guid, "Getting guid failed");
    return;
  }
  const std::size_t nameLength = std::char_traits<char16_t>::length(part.docu_UName);
  const std::string name =
      GS::FromUtf16(std::u16string_view(part.docu_UName, std::min(nameLength, std::size(part.docu_UName))),
                    CC_UTF8);
  // The length is bounded by the field, so an id that fills it without a closing NUL is still read
  // correctly.
  const std::string libGuid(part.ownUnID, strnlen(part.ownUnID, sizeof part.ownUnID));
  services.LogF(&e.header.guid, "Libpart %s guid=%s", name.c_str(), libGuid.c_str());
  kl::CParamHandlerDiscard params;
  // The name and GUID are already logged by now, so an element whose parameters don't open still
  // leaves that line.
  if (!params.OpenElem(e, false, false)) return;
  std::string xml;
  params.ToXml(xml);
  services.Log(nullptr, xml);
}

void CFrameMainSelect::DumpAutoTexts() {
  kl::CAcadDatabaseKeeper floorPlan(true);
  if (floorPlan.Error() != NoError) kl::ThrowAcadException(floorPlan.Error(), "the floor plan cannot be read");
  GSHandle texts = nullptr;
  const Int32 kind = 7;
  const GSErrCode err = HostUtility_GetAutoTexts(&texts, &kind);
  if (err != NoError) kl::ThrowAcadException(err, "the autotexts cannot be read");
  if (texts == nullptr) return;
  // Each entry is its key and its value, each ended by a NUL; the stand-in's
  // autotexts carry no description of their own, so the key stands in for it.
  const char* at = *texts;
  // The handle carries no entry count; its size is the only mark of where the texts end.
  const char* end = at + BMGetHandleSize(texts);
  int index = 0;
  while (at < end) {
    // For the four bytes of "A", NUL, "b", NUL, the key moves at from 0 to 2 and the value moves
    // it to 4, which is the end. The bound keeps strnlen inside the handle when the last text has
    // no NUL.
    const std::string key(at, strnlen(at, std::size_t(end - at)));
    at += key.size() + 1;
    std::string value;
    // A key at the very end without a value is logged with an empty one.
    if (at < end) {
      value.assign(at, strnlen(at, std::size_t(end - at)));
      at += value.size() + 1;
    }
    Services().LogF(nullptr, "AutoText[%03d] \"%s\" <%s> = \"%s\"\n", index++, key.c_str(), key.c_str(),
                    value.c_str());
  }
  BMKillHandle(&texts);
}

void CFrameMainSelect::SelectElemByGuidText() {
  GS::Guid parsed;
  // The usage box doubles as the input for this popup entry. Text that doesn't parse as a GUID
  // only logs the expected format.
  if (usage_ == nullptr || !parsed.FromString(usage_->GetText())) {
    Services().Log(nullptr, "Please enter the GUID into the edit box in format C9A252A9-D2B0-4E14-B174-195B8D7DF950");
    return;
  }
  const API_Guid guid = parsed;
  HostElementRecord e{};
  kl::GetElemByGuidX(0, guid, e);
  ShowElemByGuid(guid);
}

void CFrameMainSelect::ItemEdited(short id) {
  if (id != kAutomations) return;
  const short entry = automations_->GetSelectedItem();
  GuardPaletteCommand("main palette automations", [&] { RunPopupEntry(entry); });
  // Going back to the prompt, which runs nothing, lets the user choose the same entry twice in a
  // row.
  automations_->SelectItem(1);
}
