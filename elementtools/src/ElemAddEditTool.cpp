// The add and edit page of the element palette: its items, its settings record
// "FEAE", what it shows of the selection and its item events (ElemAddEditTool.hpp).
// The commands behind its buttons are ElemAddEditCommands.hpp's, run with the page
// as their site.
#include "ElementTools/ElemAddEditTool.hpp"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElementTools/ElemDialogSeams.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemSources.hpp"
#include "ElementTools/PageControls.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerOffsetsApply.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/IconList.hpp"
#include "Plank/OpEnv.hpp"
#include "SpText/TextFormat.hpp"

namespace {

using Page = CFrameElemAddEditTool;

// Alt with 2 to 6 reaches five of the page's buttons. The row of zeros closes the table, so new
// keys go above it.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{Page::kGetMarquee, '2', DG::Key::Alt, 0, 0},
                                                   {Page::kCreate, '3', DG::Key::Alt, 0, 0},
                                                   {Page::kPlaceWithLine, '4', DG::Key::Alt, 0, 0},
                                                   {Page::kCreatePlanks, '5', DG::Key::Alt, 0, 0},
                                                   {Page::kUpdate, '6', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

// The tilt of an upright element, written into every record the page stores.
constexpr double kHalfPi = 1.5707963267948966;

// Host user-control kind of a layer list (value: the layer's index).
constexpr Int32 kLayerControl = 18;

// Main texts.
constexpr Int32 kStrSourceAnchors = 67;
constexpr Int32 kStrUpdateOpenings = 120;
constexpr Int32 kStrRecreateBoarding = 155;
constexpr Int32 kStrOwnTypes = 165;
constexpr Int32 kStrUnknown = 169;
constexpr Int32 kStrReapplyType = 283;
// How the result line begins for a selected element whose stored data is damaged.
constexpr const char* kDamagedMark = "damaged: ";
constexpr Int32 kStrWorkedOn = 72;

// Icons of the update options that are on and off, and the bold style of an option
// that is off.
constexpr Int32 kIconOptionOff = 32674;
constexpr Int32 kIconOptionOn = 32675;
constexpr Int32 kStyleBold = 16;
// The update options in the order of the last four entries of "Update (6)".
constexpr std::size_t kUpdateOptions[] = {381, 269, 270, 382};

// An anchor position is taken as the entry's when within this (half a millimetre):
// positions come from typed thicknesses summed in floating point.
constexpr double kAnchorTolerance = 0.0005;
// A stored anchor below this is a deliberate negative value, never "changed".
constexpr double kAnchorNegative = -0.00001;

// Text i of a text with tab-separated variants (the first when there are fewer).
std::string Variant(const std::string& text, int i) {
  // Skips i tabs and returns the text up to the next one. For "A\tB", i = 1 moves from to 2 and
  // gives "B"; i = 2 finds no second tab and falls back to "A".
  std::size_t from = 0;
  for (int k = 0; k < i; ++k) {
    const std::size_t tab = text.find('\t', from);
    if (tab == std::string::npos) return text.substr(0, text.find('\t'));
    from = tab + 1;
  }
  // For the last variant find returns npos, and npos minus from is still longer than the rest of
  // the text, so substr takes everything that is left.
  return text.substr(from, text.find('\t', from) - from);
}

// Compares at most n characters without regard to case. With the default, two ids that differ only
// after their 31st character count as equal; a caller that must tell such ids apart passes npos.
bool EqualNoCase(const std::string& a, const std::string& b, std::size_t n = 31) {
  return strncasecmp(a.c_str(), b.c_str(), n) == 0;
}

}  // namespace

void CFrameElemAddEditTool::SplitEvents::SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) {
  // The button and its entry are read from the event before the guarded call, and the lambda holds
  // them as plain numbers. Entries count from 1.
  const short id = ev.GetSource()->GetId();
  const short entry = ev.GetSelectedItem();
  page->GuardPaletteCommand("add and edit elements: menu", [&] { page->SplitEntryChosen(id, entry); });
}

CFrameElemAddEditTool::CFrameElemAddEditTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                             const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kElemAddEditRes), kKeys),
      services_(services),
      result_(*this, kResult),
      sourceLabel_(*this, kSourceLabel),
      moveLabel_(*this, kMoveLabel),
      getMarquee_(*this, kGetMarquee),
      emptyMarquee_(*this, kEmptyMarquee),
      toFill_(*this, kToFill),
      setFromFill_(*this, kSetFromFill),
      swap_(*this, kSwap),
      moreSettings_(*this, kMoreSettings),
      create_(*this, kCreate),
      placeWithLine_(*this, kPlaceWithLine),
      giveIds_(*this, kGiveIds),
      createPlanks_(*this, kCreatePlanks),
      update_(*this, kUpdate),
      weight_(*this, kWeight),
      continuous_(*this, kContinuous),
      topOn_(*this, kTopOn),
      bottomOn_(*this, kBottomOn),
      useGrid_(*this, kUseGrid),
      top_(*this, kTop),
      bottom_(*this, kBottom),
      move_(*this, kMove),
      type_(*this, kType),
      levelRef_(*this, kLevelRef),
      anchor_(*this, kAnchor),
      sourceAnchor_(*this, kSourceAnchor),
      edgeOffsets_UC_(*this, kEdgeOffsets),
      openingOffsets_UC_(*this, kOpeningOffsets),
      layer_(*this, kLayer, kLayerControl) {
  // Lists the items whose events the page wants; the result line and the two labels are not among
  // them. A new control that must reach ItemEdited or DoCommand has to be added here as well as to
  // the initialisers.
  Observe({&getMarquee_, &emptyMarquee_, &toFill_, &setFromFill_, &swap_, &moreSettings_, &create_, &placeWithLine_,
           &giveIds_, &createPlanks_, &update_, &weight_, &continuous_, &topOn_, &bottomOn_, &useGrid_, &top_,
           &bottom_, &move_, &type_, &levelRef_, &anchor_, &sourceAnchor_, &edgeOffsets_UC_, &openingOffsets_UC_,
           &layer_});
  splitEvents_.page = this;
  // These three buttons have a menu besides their main action. Its choices arrive through
  // splitEvents_, which needs its page pointer set before the first event.
  for (DG::SplitButton* b : {&createPlanks_, &update_, &weight_}) b->Attach(splitEvents_);
  // The range reaches equally far below zero, since heights relative to the reference level and
  // the move can be negative.
  top_.SetRange(-9999999.0, 9999999.0);
  bottom_.SetRange(-9999999.0, 9999999.0);
  move_.SetRange(-9999999.0, 9999999.0);
  HostInteraction_SetUpUserControl(&layer_);
  // Both offset lists must be loaded before RefreshPage or MirrorSelection fills popups from them
  // or looks for the best group in them.
  edgeOffsets_.Load();
  openingOffsets_.Load();
  // The original texts are kept because the page later overwrites them: the buttons change with
  // the selection, and each label shows just one of its tab-separated variants. Reading them again
  // from the items would lose the other variants.
  createText_ = create_.GetText();
  weightText_ = weight_.GetText();
  createPlanksText_ = createPlanks_.GetText();
  updateText_ = update_.GetText();
  sourceLabelText_ = sourceLabel_.GetText();
  moveLabelText_ = moveLabel_.GetText();
  FillSplitButton(createPlanks_, createPlanksText_);
  FillSplitButton(update_, updateText_);
  FillSplitButton(weight_, weightText_);
}

CFrameElemAddEditTool::~CFrameElemAddEditTool() = default;

void CFrameElemAddEditTool::ShowPageHelp() { ShowToolHelp(kElemAddEditAnchor); }

void CFrameElemAddEditTool::SetResult(const std::string& text) { result_.SetText(text); }
std::string CFrameElemAddEditTool::Result() const { return result_.GetText(); }

// --- settings ------------------------------------------------------------------------------

void CFrameElemAddEditTool::LoadSettings(const CFrameServices& services, CFrameElemSettings& record) {
  LoadStoredElemSettings(services, record);
}

// Builds the record from what the page shows. It starts from the stored record, so fields without
// a control here keep their saved values instead of being reset.
void CFrameElemAddEditTool::GetSettings(CFrameElemSettings& record) {
  LoadSettings(services_, record);
  // Clearing the whole field first and copying one byte less than its size leaves a terminating
  // zero even when the id is too long, and no remains of a longer previous id.
  std::memset(record.typeId, 0, sizeof record.typeId);
  const std::string id = ChosenTypeId();
  std::strncpy(record.typeId, id.c_str(), sizeof record.typeId - 1);
  record.bottomLevelSet = bottomOn_.IsChecked() ? 1 : 0;
  record.topLevelSet = topOn_.IsChecked() ? 1 : 0;
  double ref = 0;
  try {
    // The reference level may be unavailable; the heights are then taken as measured from zero.
    // RefreshPage and MirrorSelection use the same fallback, so a value shown and read back stays
    // the same.
    ref = levelUi_.GetRefLevel(0);
  } catch (const std::exception&) {
    ref = 0;
  }
  // The page shows heights relative to the reference level, the record holds them with that level
  // added. With a reference of 3.0, a typed 0.2 is stored as 3.2, and RefreshPage subtracts 3.0
  // again.
  record.bottomLevel = bottom_.GetValue() + ref;
  record.topLevel = top_.GetValue() + ref;
  const Int32 anchor = anchor_.GetValue();
  // Popup entries count from 1, anchors_ from 0. When the type has no named anchors the list is
  // empty, the test fails and the stored offset survives.
  if (anchor >= 1 && anchor <= static_cast<Int32>(anchors_.size())) record.sourceOffset = anchors_[anchor - 1].second;
  // cachedKind_ holds the kind plus one, with 0 for "not determined yet", which is treated here as
  // kind 0. The source anchor is kept separately for kind 0 and for the others, so switching
  // between them does not overwrite the other choice.
  const int kind = cachedKind_ > 0 ? cachedKind_ - 1 : 0;
  if (kind == 0)
    record.sourceAnchorWall = sourceAnchor_.GetValue();
  else
    record.sourceAnchorRoof = sourceAnchor_.GetValue();
  record.sourceOffset2 = move_.GetValue();
  record.useGrid = useGrid_.IsChecked() ? 1 : 0;
  record.defaultAngle = kHalfPi;
  record.levelRef = levelRef_.GetValue();
  record.continuous = continuous_.IsChecked() ? 1 : 0;
  char name[sizeof record.objectLayer] = "";
  // The layer the user chose must be known: a name that cannot be read would put the
  // element on another layer than the one shown.
  if (layer_.GetValue() > 0) {
    // The layer is stored by name, while the control holds its index. RefreshPage searches for the
    // index again by that name.
    if (const GSErrCode err = GetLayerName(layer_.GetValue(), name, sizeof name); err != NoError)
      kl::ThrowAcadException(err, "the layer of new elements cannot be read");
    std::memcpy(record.objectLayer, name, sizeof record.objectLayer);
  }
  // Also covers the case where no layer was chosen and the name comes unchanged from the stored
  // record.
  record.objectLayer[sizeof record.objectLayer - 1] = '\0';
}

// Stores the page's state. A caller that passes a record also receives exactly what was stored;
// with null a local one is used and dropped.
void CFrameElemAddEditTool::SaveSettings(CFrameElemSettings* record) {
  CFrameElemSettings local;
  CFrameElemSettings& r = record != nullptr ? *record : local;
  GetSettings(r);
  StoreElemSettings(services_, r);
}

// Saves the page first and then changes the selected elements from that same record. The code says
// which setting to apply: 0 type, 1 type again, 3 bottom, 4 top, 5 layer, 7 continuous, 9 and 10
// edge offsets, 11 and 12 opening offsets. Exceptions end here in an alert, so callers carry on
// after a failure.
void CFrameElemAddEditTool::ApplySetting(int code) {
  try {
    CFrameElemSettings record;
    SaveSettings(&record);
    elemcmd::ApplyToSelection(site_, record, code);
  } catch (const std::exception& e) {
    services_.AlertException(e);
  }
}

// --- dispatch ------------------------------------------------------------------------------------

void CFrameElemAddEditTool::DoCommand(Int32 itemId) { RunCommand(itemId, 0); }

// Prepares a command and returns false when it must not run. The page is saved first because the
// refreshes below fill the controls from the stored record; values just typed would otherwise be
// lost.
bool CFrameElemAddEditTool::BeginCommand() {
  SaveSettings();
  // A materials file changed on disk is taken in now; the command then stops, so it
  // never runs half on the old materials and half on the new.
  if (Blocks().ReloadIfChanged(true)) {
    RefreshAllToolPalettes(nullptr);
    services_.Log(nullptr, "Settings changed - operation canceled\n");
    SetResult("Settings changed - operation canceled");
    return false;
  }
  // A true result from the type catalogue refills the page, as the type popup holds indices into
  // it. Unlike a change of materials, this does not stop the command.
  if (ElemTypes().Load(true)) RefreshPage();
  SetResult("");
  return true;
}

// Common entry of the buttons and their menus. The data argument carries the option flags of a
// menu entry and is 0 for a plain click; only the two regenerating commands use it. Nothing runs
// while another tool operation is busy.
void CFrameElemAddEditTool::RunCommand(Int32 itemId, int data) {
  if (gToolBusy) return;
  try {
    if (!BeginCommand()) return;
    switch (itemId) {
      case kGetMarquee:
        hasMarquee_ = marquee_.Read(false);
        SetResult(services_.Format(kStrWorkedOn, hasMarquee_ ? 1 : 0));
        break;
      case kEmptyMarquee:
        if (hasMarquee_) marquee_.Restore();
        break;
      case kToFill:
        elemcmd::ElemToFill(site_);
        break;
      case kSetFromFill:
        elemcmd::SetFromFill(site_);
        break;
      case kSwap:
        elemcmd::SwapViewingDirection(site_);
        break;
      case kMoreSettings:
        elemcmd::EditMoreSettings(site_);
        break;
      case kCreate:
        elemcmd::CreateFromSelection(site_);
        break;
      case kCreatePlanks:
        // Both buttons share one regenerating command; the second argument, 2 here and 0 for the
        // update button, tells them apart.
        elemcmd::RegenerateSelection(site_, 2, data);
        break;
      case kUpdate:
        elemcmd::RegenerateSelection(site_, 0, data);
        break;
      case kPlaceWithLine:
        elemcmd::PlaceWithLine(site_);
        break;
      case kGiveIds:
        elemcmd::GiveIds(site_);
        break;
      default:
        // "Weight..." and "Mark center of gravity for selection" run the weight dialog.
        if (itemId == kWeight || itemId == kMarkCenter) {
          // The dialogs are reached through entries that may be unset, in which case the command
          // does nothing. The result line changes only when the dialog returns true.
          const auto& entry = itemId == kWeight ? ElemDialogs().weight : ElemDialogs().markCenter;
          std::string text;
          if (entry && entry(text)) SetResult(text);
        }
        break;
    }
  } catch (const std::exception& e) {
    services_.AlertException(e);
  } catch (...) {
    // Anything not derived from std::exception is wrapped, so that it goes through the same alert
    // and does not escape into the host.
    services_.AlertException(std::runtime_error("Unknown exception"));
  }
  // Runs after a failed command too, so the button's text agrees with hasMarquee_ whatever
  // happened. A command stopped by BeginCommand leaves earlier and cannot have changed that flag.
  emptyMarquee_.SetText(services_.Str(hasMarquee_ ? 37 : 16));
}

// --- the page as the commands' site -----------------------------------------------------------

CFrameElemSettings CFrameElemAddEditTool::Site::CurrentSettings() {
  // Commands get the settings as shown at this moment, and asking for them also stores them.
  CFrameElemSettings record;
  page.SaveSettings(&record);
  return record;
}

// Hands out the page's own list, not a copy, so the pointer is valid only as long as the page and
// changes made through it are seen by the page. The entry is the popup's value, which counts from
// 1.
CFrameCustomLayerOffsets* CFrameElemAddEditTool::Site::Offsets(bool openings, int& entry) {
  entry = openings ? page.openingOffsets_UC_.GetValue() : page.edgeOffsets_UC_.GetValue();
  return openings ? &page.openingOffsets_ : &page.edgeOffsets_;
}

// Null means that no marquee has been read. Otherwise the polygon belongs to the page, and the
// next read of a marquee works on the same object.
const CklgeoPoly* CFrameElemAddEditTool::Site::Marquee() const {
  return page.hasMarquee_ ? &page.marquee_.polygon : nullptr;
}

// --- what the page shows ---------------------------------------------------------------------

void CFrameElemAddEditTool::RefreshPage() {
  // The order below matters: types are loaded before their popup is filled, and the popup before
  // the anchor list, which depends on the chosen type. The selection comes last, so its values
  // replace the stored ones.
  ElemTypes().Load(true);
  CFrameElemSettings record;
  LoadSettings(services_, record);
  FillSplitButton(weight_, weightText_);
  FillSplitButton(createPlanks_, createPlanksText_);
  FillSplitButton(update_, updateText_);
  ShowUpdateOptions();
  FillTypePopup(record.typeId, false);
  // The level popup must be set up before the reference level is asked for, since the heights
  // shown below are relative to it.
  levelUi_.Init(&levelRef_, &bottom_, record.levelRef, record.bottomLevel, true, nullptr);
  double ref = 0;
  try {
    ref = levelUi_.GetRefLevel(0);
  } catch (const std::exception&) {
    ref = 0;
  }
  bottomOn_.SetState(record.bottomLevelSet != 0);
  topOn_.SetState(record.topLevelSet != 0);
  bottom_.SetValue(record.bottomLevel - ref);
  top_.SetValue(record.topLevel - ref);
  FillOffsetPopup(edgeOffsets_, edgeOffsets_UC_);
  FillOffsetPopup(openingOffsets_, openingOffsets_UC_);
  move_.SetValue(record.sourceOffset2);
  // Entry 1 stays when no layer name is stored or none matches. The search ends at the first index
  // whose name cannot be read.
  layer_.SetValue(1);
  if (record.objectLayer[0] != '\0') {
    for (Int32 i = 1; i < 10000; ++i) {
      char name[256] = "";
      if (GetLayerName(i, name, sizeof name) != NoError) break;
      if (std::strcmp(name, record.objectLayer) == 0) {
        layer_.SetValue(i);
        break;
      }
    }
  }
  continuous_.SetState(record.continuous != 0);
  useGrid_.SetState(record.useGrid != 0);
  FillAnchorList(record.sourceOffset);
  cachedKind_ = 0;
  UpdateSourceKind(&record);
  emptyMarquee_.SetText(services_.Str(hasMarquee_ ? 37 : 16));
  // The selection as if it had just changed.
  kl::CElemListHolder selection;
  if (selection.FillFromSelection(0, false, false, false, true) == NoError && selection.Count() > 0) MirrorSelection();
}

void CFrameElemAddEditTool::ShowUpdateOptions() {
  // Marks the last four menu entries by the state of their configuration bytes. With six entries,
  // count - 3 + k gives entries 3 to 6. It must run again after each fill of the menu. A menu with
  // fewer than four entries is left alone.
  const short count = update_.GetItemCount();
  if (count < 4) return;
  for (short k = 0; k < 4; ++k) {
    const short entry = static_cast<short>(count - 3 + k);
    const bool on = services_.Config().Record().Byte(kUpdateOptions[k]) != 0;
    update_.SetItemIcon(entry, on ? kIconOptionOn : kIconOptionOff);
    update_.SetItemFontStyle(entry, on ? 0 : kStyleBold);
  }
}

// Rebuilds the type popup together with typeIds_, which holds one value per entry at the same
// position. A value from 0 up is a catalogue index, ~i is entry i of the recent list, and the
// named constants mark the special entries. Both must grow together, which is why entries go
// through add.
void CFrameElemAddEditTool::FillTypePopup(const char* typeId, bool reapplyEnabled) {
  std::vector<std::string> texts;
  typeIds_.clear();
  auto add = [&](const std::string& text, Int32 id) {
    texts.push_back(text);
    typeIds_.push_back(id);
  };
  add(services_.Str(kStrOwnTypes), kOwnTypes);
  // Reapplying the element's own type is offered only where the retype test allows it.
  if (reapplyEnabled) add(services_.Str(kStrReapplyType), kReapplyType);
  CFrameElemTemplates& store = ElemTemplates();
  store.ValidateRecent();
  const std::string current = typeId != nullptr ? typeId : "";
  Int32 selected = 0;
  // The limit keeps ~i between -1 and -95, the range ChosenTypeId reads back as recent entries.
  // Recent entries come first, so a type found in both lists is selected here.
  for (std::size_t i = 0; i < store.recent.size() && i < 95; ++i) {
    add(store.recent[i], ~static_cast<Int32>(i));
    if (selected == 0 && !current.empty() && EqualNoCase(store.recent[i], current)) selected = Int32(texts.size());
  }
  add("", kTypeSeparator);
  CFrameElemTypes& types = ElemTypes();
  const std::size_t count = types.IndexElemTypes();
  for (std::size_t i = 0; i < count; ++i) {
    std::string id, name;
    // The catalogue index is stored, not the popup position, because skipped types make the two
    // differ. The name is shown, but the id is compared with the current type.
    const XMLItem node = types.GetElemTypeAt(static_cast<Int32>(i), &id, &name);
    if (node.IsEmpty()) continue;
    const char* tolist = node.GetAttr("tolist");
    if (tolist != nullptr && std::strcmp(tolist, "0") == 0) continue;
    add(name, static_cast<Int32>(i));
    if (selected == 0 && !current.empty() && EqualNoCase(id, current)) selected = Int32(texts.size());
  }
  add(services_.Str(kStrUnknown), kUnknownType);
  // An empty id, or one found in neither list, selects the last entry, the unknown type. This also
  // happens to a type hidden by its tolist attribute unless it is among the recent ones.
  if (selected == 0) selected = Int32(texts.size());
  FillIconList(type_, texts, selected);
  lastTypeValue_ = typeIds_[std::size_t(selected - 1)];
}

// Turns the chosen entry into a type id. The result is empty for the special entries and for a
// position outside the list.
std::string CFrameElemAddEditTool::ChosenTypeId() const {
  const Int32 entry = type_.GetValue();
  if (entry < 1 || entry > static_cast<Int32>(typeIds_.size())) return {};
  const Int32 v = typeIds_[std::size_t(entry - 1)];
  if (v >= 0) {
    std::string id;
    ElemTypes().GetElemTypeAt(v, &id);
    return id;
  }
  if (v >= -95) {
    // Undoes the coding of FillTypePopup: -1 becomes 0 and -3 becomes 2. The bound is checked
    // because the recent list may have become shorter since the popup was filled.
    const std::size_t i = static_cast<std::size_t>(~v);
    const CFrameElemTemplates& store = ElemTemplates();
    return i < store.recent.size() ? store.recent[i] : std::string();
  }
  return {};
}

// Lists the named anchor positions of the chosen type and selects the one nearest to x. The sum s
// runs through the layers: the space before a layer, its first face, its thickness, its second
// face. anchors_ keeps text and position in popup order for GetSettings.
void CFrameElemAddEditTool::FillAnchorList(double x) {
  anchors_.clear();
  CFrameElemTypeDef def;
  const std::string id = ChosenTypeId();
  if (!id.empty()) ElemTypes().GetElemType(id.c_str(), &def, true);
  double s = 0, d = 1e100;
  std::size_t best = 0;
  auto entry = [&](const char* name, double at) {
    char value[64];
    FormatUnitValue(at, 6, value, sizeof value, kUnitsWorking);
    char text[512];
    StrPrintf(text, sizeof text, "%s (%s)", name, value);
    anchors_.emplace_back(text, at);
  };
  for (const CFrameElemTypeLayer& layer : def.layers) {
    if (const char* pre = layer.GetAttr("spacepre", false)) s += std::atof(pre);
    const char* a1 = GetXmlAttrLangOrEmpty(layer.DefiningNode(), "anchorname1");
    if (a1 != nullptr && *a1 != '\0') {
      // An equal earlier entry gives way to this one.
      if (std::fabs(x - s) < d + kAnchorTolerance) {
        best = anchors_.size();
        d = std::fabs(x - s);
      }
      entry(a1, s);
    }
    const char* t = layer.GetAttr("thickness", false);
    s += t != nullptr ? std::atof(t) : 0.0;
    const char* a2 = GetXmlAttrLangOrEmpty(layer.DefiningNode(), "anchorname2");
    if (a2 != nullptr && *a2 != '\0') {
      // Only a strictly better position replaces the choice.
      if (std::fabs(x - s) < d - kAnchorTolerance) {
        best = anchors_.size();
        d = std::fabs(x - s);
      }
      entry(a2, s);
    }
  }
  std::vector<std::string> texts;
  for (const auto& a : anchors_) texts.push_back(a.first);
  // A type without named anchors still gets one blank entry, so that the selected position best +
  // 1 = 1 exists. anchors_ itself stays empty.
  if (texts.empty()) texts.push_back("");
  FillIconList(anchor_, texts, static_cast<Int32>(best + 1));
  // The nearest anchor is selected even when it is not at x. The user is told then, because the
  // next save takes over the anchor's position instead of the old offset.
  if (!anchors_.empty() && d > kAnchorTolerance && x > kAnchorNegative)
    SetResult("Anchor offset changed - please check");
}

// Fits labels and source anchors to the kind of the first selected source, or to kind 0 when there
// is none. With a record the values come from it and the controls are always refilled; with null
// they are refilled only when the kind has changed, so the user's choice is not disturbed.
int CFrameElemAddEditTool::UpdateSourceKind(const CFrameElemSettings* record) {
  int kind = 0;
  {
    CFrameElemSources sources(services_, 0);
    if (sources.FillFromSelection(0, false, true, false, true) == NoError && sources.Count() > 0)
      kind = SourceKindOf(sources.GetItem(0)->type);
  }
  if (kind + 1 == cachedKind_ && record == nullptr) return kind;
  cachedKind_ = kind + 1;
  sourceLabel_.SetText(Variant(sourceLabelText_, kind));
  moveLabel_.SetText(Variant(moveLabelText_, kind));
  std::string lines = services_.Str(kStrSourceAnchors);
  // The text has one line per source kind, with the entries of a line separated by tabs. Either
  // line break is accepted, and a kind without a line of its own uses the first line.
  const char sep = lines.find('\n') != std::string::npos ? '\n' : '\r';
  const std::vector<std::string> kinds = SplitText(lines, sep);
  const std::vector<std::string> entries = SplitText(kinds[std::size_t(kind) < kinds.size() ? std::size_t(kind) : 0], '\t');
  Int32 value = sourceAnchor_.GetValue();
  if (record != nullptr) {
    value = kind == 0 ? record->sourceAnchorWall : record->sourceAnchorRoof;
    move_.SetValue(record->sourceOffset2);
  }
  FillIconList(sourceAnchor_, entries, value);
  return kind;
}

void CFrameElemAddEditTool::FillOffsetPopup(CFrameCustomLayerOffsets& list, UC::UC257& popup) {
  std::vector<std::string> entries;
  list.PopupEntries(entries);
  // With no group selected, an empty id is looked up, and the list decides which entry stands for
  // that.
  FillIconList(popup, entries, list.PopupEntryOf(list.selected ? list.selected->id.c_str() : ""));
}

// Shows the data of the last selected element on the page. It returns false when there is no
// usable element or an exception occurred; by then the button text and source kind may already
// have been updated. TypeChosen relies on the result before it reapplies a type.
bool CFrameElemAddEditTool::MirrorSelection() {
  try {
    CFrameElemSettings record;
    // Read before any control changes: its source offset still belongs to the anchor list shown so
    // far and is needed below, when that list is rebuilt for the element's type.
    GetSettings(record);
    UpdateSourceKind(nullptr);
    std::vector<API_Guid> elements;
    const bool any = CollectElemSources(services_, elements, 6, 0, false, 1);
    create_.SetText(any ? services_.Str(kStrUpdateOpenings) : createText_);
    kl::CElemListHolder selection;
    if (selection.FillFromSelection(0, false, true, false, true) != NoError || selection.Count() == 0) return false;
    std::unique_ptr<CFrameOpEnv> env;
    const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(env, services_, true).Context();
    API_Guid last = selection.GetItem(selection.Count() - 1)->guid;
    HostElementRecord rec{};
    if (selection.GetElem(selection.Count() - 1, rec) != NoError) return false;
    // When the selected item is not itself an element object of the frame, Classify has to supply
    // the element it belongs to. If it finds none, the page keeps what it shows.
    if (!services_.Kinds().IsLibPartOf(rec.object.libInd, FramePart::Element) ||
        rec.header.typeID != HostElemType::Object) {
      API_Guid target{};
      if (!CFrameElemSources::Classify(rec, target)) return false;
      last = target;
    }
    CFrameElemParent element;
    if (!element.Open(ctx, last, true)) return false;
    CFrameElem* master = element.GetMasterElem();
    if (master == nullptr) return false;
    // A boarding layer not named "core" is rebuilt alone by "Create planks".
    CFrameElem* first = element.FindLayerByGuid(last);
    const bool boarding = first != nullptr && first->GetLayerKind() != 0 &&
                          std::strcmp(first->Data().settings.layerType, "core") != 0;
    createPlanks_.SetText(boarding ? services_.Str(kStrRecreateBoarding) : SplitText(createPlanksText_, '|').front());
    // An own composite id takes precedence over the catalogue type. The id is cut to 63
    // characters, and it joins the recent list only if the template store knows it.
    std::string typeId = master->Data().settings.compositeId[0] != '\0' ? master->Data().settings.compositeId
                                                                       : master->GetElemTypeId();
    typeId = typeId.substr(0, 63);
    CFrameElemTemplates& store = ElemTemplates();
    if (store.FindInstance(typeId.c_str()).IsEmpty() == false) store.AddToRecent(typeId.c_str());
    // The entry that reapplies the type is offered only where the retype test allows
    // it; a type the catalogue lacks cannot be reapplied.
    bool reapply = false;
    try {
      reapply = element.ChangeElemType(ctx, typeId.c_str(), true);
    } catch (const std::exception&) {
      reapply = false;
    }
    FillTypePopup(typeId.c_str(), reapply);
    // The popup can only say "unknown" here, so the id itself goes to the result line. The mark of
    // a damaged element, set below, replaces it.
    if (typeIds_[std::size_t(type_.GetValue() - 1)] == kUnknownType) SetResult(typeId);
    // A damaged element says so: its regeneration, relinking and renumbering are refused.
    if (const CFrameElem* damaged = element.DamagedLayer()) {
      const SFrameElemRefusal first = damaged->Refusals().front();
      SetResult(kDamagedMark + first.block + " (" + first.reason + ")");
    } else if (Result().rfind(kDamagedMark, 0) == 0) {
      // Only a text beginning with the mark is cleared, so results of other commands remain
      // readable when the selection changes.
      SetResult("");  // the mark of an element selected before
    }
    lastTypeValue_ = typeIds_[std::size_t(type_.GetValue() - 1)];
    int entry = 0;
    // An entry of 0 means that no group fits the element; the popup then keeps its present choice.
    FindBestGroup(edgeOffsets_, element, &entry);
    if (entry > 0) edgeOffsets_UC_.SetValue(entry);
    entry = 0;
    FindBestGroup(openingOffsets_, element, &entry);
    if (entry > 0) openingOffsets_UC_.SetValue(entry);
    FillAnchorList(record.sourceOffset);
    continuous_.SetState(element.IsContinuous());
    double bottom = 0, top = 0;
    if (element.GetZRange(bottom, top)) {
      double ref = 0;
      try {
        ref = levelUi_.GetRefLevel(0);
      } catch (const std::exception&) {
        ref = 0;
      }
      bottom_.SetValue(bottom - ref);
      top_.SetValue(top - ref);
    }
    if (master->Elem().header.layer > 0) layer_.SetValue(master->Elem().header.layer);
    return true;
  } catch (const std::exception& e) {
    // Logged without an alert, since this runs at each change of the selection and a message box
    // would interrupt the user's work.
    services_.LogException(e, "CFrameElemAddEditTool::MirrorSelection");
    return false;
  }
}

void CFrameElemAddEditTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  if (gToolBusy) return;
  GuardPaletteCommand("add and edit elements: selection", [&] {
    // Filling the controls must not count as user input: ItemEdited does nothing while a tool is
    // busy, so the element's values are not applied back to the selection.
    CFrameToolBusyScope busy;
    MirrorSelection();
  });
}

// --- item events ------------------------------------------------------------------------------

void CFrameElemAddEditTool::ItemEdited(short id) {
  // Handles edits by the user. Some settings are applied to the selected elements at once; the
  // others are only stored and take effect with the next command.
  if (gToolBusy) return;
  GuardPaletteCommand("add and edit elements: item", [&] {
    switch (id) {
      case kType:
        TypeChosen();
        break;
      case kLayer:
        ApplySetting(5);
        break;
      case kEdgeOffsets:
        OffsetsChosen(false);
        break;
      case kOpeningOffsets:
        OffsetsChosen(true);
        break;
      case kBottom:
        ApplySetting(3);
        break;
      case kTop:
        ApplySetting(4);
        break;
      case kContinuous:
        ApplySetting(7);
        break;
      case kTopOn:
      case kBottomOn:
        break;  // read with the settings
      default:
        SaveSettings();
        break;
    }
  });
}

// Handles a choice in the type popup. lastTypeValue_ still holds the value from before the choice,
// which lets the special entries return to it.
void CFrameElemAddEditTool::TypeChosen() {
  const Int32 entry = type_.GetValue();
  if (entry < 1 || entry > static_cast<Int32>(typeIds_.size())) return;
  const Int32 v = typeIds_[std::size_t(entry - 1)];
  const Int32 previous = lastTypeValue_;
  if (v == kOwnTypes) {
    CFrameToolBusyScope busy;
    // ChosenTypeId reads the popup, which now stands on the special entry. It is set back to the
    // previous value first, so the dialog opens with the type used until now; a value no longer
    // listed gives an empty id.
    const std::string before = [&] {
      for (std::size_t i = 0; i < typeIds_.size(); ++i)
        if (typeIds_[i] == previous) {
          type_.SetValue(Int32(i + 1));
          return ChosenTypeId();
        }
      return std::string();
    }();
    std::string chosen = before;
    // The dialog's entry runs it over the store (reload, save on OK, restore on Cancel).
    const auto& dialog = ElemDialogs().composite;
    const bool ok = dialog && dialog(ElemTemplates(), chosen);
    if (ok) {
      ElemTemplates().ValidateRecent();
      if (!chosen.empty()) {
        ElemTemplates().AddToRecent(chosen.c_str());
        FillTypePopup(chosen.c_str(), false);
        // Compared over the full length, as ids may differ only late. Confirming the dialog with
        // the same type leaves the selected elements and the anchor untouched; a new type starts
        // from the anchor nearest to 0.
        if (!EqualNoCase(chosen, before, std::string::npos)) {
          FillAnchorList(0);
          ApplySetting(0);
        }
      } else {
        FillTypePopup("", false);
      }
    } else {
      // The dialog may have been cancelled or not be available. The popup is filled again with the
      // earlier type, and nothing is applied.
      FillTypePopup(before.c_str(), false);
    }
    lastTypeValue_ = typeIds_[std::size_t(type_.GetValue() - 1)];
    return;
  }
  if (v == kReapplyType) {
    // Mirroring sets the popup to the selected element's own type, and this is the type that
    // ApplySetting then saves and applies. Without it the special entry would give an empty id. If
    // it fails, the popup returns to the previous entry.
    if (!MirrorSelection()) {
      for (std::size_t i = 0; i < typeIds_.size(); ++i)
        if (typeIds_[i] == previous) type_.SetValue(Int32(i + 1));
      return;
    }
    ApplySetting(1);
    return;
  }
  if (v == kTypeSeparator) return;
  CFrameElemSettings record;
  // The popup already shows the new type, but anchors_ still describes the old one, so the record
  // carries the old position. FillAnchorList then picks the new type's anchor nearest to it,
  // before ApplySetting saves the page.
  GetSettings(record);
  FillAnchorList(record.sourceOffset);
  ApplySetting(0);
  lastTypeValue_ = v;
}

void CFrameElemAddEditTool::OffsetsChosen(bool openings) {
  CFrameCustomLayerOffsets& list = openings ? openingOffsets_ : edgeOffsets_;
  UC::UC257& popup = openings ? openingOffsets_UC_ : edgeOffsets_UC_;
  const Int32 entry = popup.GetValue();
  if (entry == CFrameCustomLayerOffsets::kPopupOwn) {
    // This entry is an action and not a group. The popup is refilled afterwards so that it shows
    // the selected group again.
    ApplySetting(openings ? 12 : 10);
    FillOffsetPopup(list, popup);
    return;
  }
  // Groups start at the second entry: entry 3 gives groups[1]. Entry 1 gives -1 and leaves no
  // group selected, as does a position beyond the list. The selection must be set before the
  // setting is applied.
  const Int32 group = entry - 2;
  list.selected = group >= 0 && group < static_cast<Int32>(list.groups.size()) ? list.groups[std::size_t(group)] : nullptr;
  ApplySetting(openings ? 11 : 9);
}

// Handles the menus of the three split buttons; entries count from 1 and those not handled here do
// nothing.
void CFrameElemAddEditTool::SplitEntryChosen(short id, short entry) {
  if (gToolBusy) return;
  if (id == kUpdate) {
    const short count = update_.GetItemCount();
    if (entry == 1) {
      RunCommand(kUpdate, kRegenerate);
    } else if (entry == 2) {
      RunCommand(kUpdate, kRegenerate | kAllowReposition);
    } else if (entry >= count - 3 && entry <= count) {
      // The last four entries are switches and run no command. With six entries, entry 3 flips the
      // byte at kUpdateOptions[0] and entry 6 the one at kUpdateOptions[3]. The icons are then
      // redrawn from the new state, so this mapping must match the one in ShowUpdateOptions.
      unsigned char& flag = services_.Config().Record().Byte(kUpdateOptions[entry - (count - 3)]);
      flag = flag != 0 ? 0 : 1;
      ShowUpdateOptions();
    }
  } else if (id == kCreatePlanks && entry == 1) {
    RunCommand(kCreatePlanks, kOnlySelectedLayer);
  } else if (id == kWeight && entry == 1) {
    RunCommand(kMarkCenter, 0);
  }
}
