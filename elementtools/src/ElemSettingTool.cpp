// The options page of the element palette (ElemSettingTool.hpp).
#include "ElementTools/ElemSettingTool.hpp"

#include <cstring>
#include <exception>
#include <string>

#include "Core/FrameSettings.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemToolRun.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerDriver.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

extern "C" {
#include "lua.h"
}

namespace {

// Main texts.
constexpr Int32 kStrWorkedOn = 72;       // "Worked on %d element(s)."
constexpr Int32 kStrDefault = 80;        // "Default"
constexpr Int32 kStrSettingsReset = 154;  // "Settings...,Reset"
constexpr Int32 kFontBold = 16;
constexpr Int32 kFontPlain = 0;
// The bottom strip's tab control on the palette, below the page's top area.
const DG::Rect kStripRect(0, 53, 250, 113);
// Rows: 22 high, a settings line of 24 below (the row moving up 3 first).
constexpr short kRowHeight = 22;
constexpr short kSettingsLine = 24;
constexpr short kSettingsLift = 3;
constexpr std::size_t kNameMax = 63;
constexpr std::size_t kAutoResetMax = 255;
// Group id for options whose groupid is missing, empty or names no declared group. BuildGroups
// looks it up among the declared groups first and makes a group with this id only when none has
// it.
constexpr const char* kDefaultGroup = "default";

// A null on either side counts as different, so the result of GetAttr can be passed in without a
// check of its own.
bool IsExactly(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// Sets the Lua global gAdjustElems to true in the option's own state; an option without a state is
// left alone. lua_setfield pops the pushed value, so the Lua stack ends as it began.
void SetAdjustElems(COptionBase& option) {
  lua_State* L = option.GetLua().State();
  if (L == nullptr) return;
  lua_pushboolean(L, 1);
  lua_setfield(L, LUA_GLOBALSINDEX, "gAdjustElems");
}

// A missing node, a node without text and a null text all give an empty string, so callers can't
// tell them apart and treat each as "no settings".
std::string NodeText(const XMLItem& node) {
  if (node.IsEmpty() || node.GetTextCount() == 0) return std::string();
  const char* text = node.GetText(0);
  return text != nullptr ? text : "";
}

// Empty text removes every text entry, so the node then reads as having no settings. Other text
// replaces the first entry or adds one where there is none; further entries are left as they are.
void SetNodeText(XMLItem& node, const std::string& text) {
  if (text.empty()) {
    while (node.GetTextCount() > 0) node.DeleteText(0);
    return;
  }
  if (node.GetTextCount() > 0)
    node.SetText(text.c_str(), 0);
  else
    node.AddText(text.c_str());
}

// The option XML's options root, made when empty.
XMLItem OptionsRoot(CFrameElemOptionXml& xml) {
  // The new root has to be handed back through SetOptions, or nodes added under it would not
  // belong to the option XML.
  XMLItem options = xml.Options();
  if (options.IsEmpty()) {
    options = XMLItem::CreateRoot("elemoptions");
    xml.SetOptions(options);
  }
  return options;
}

// Looks up without adding: the last argument of GetElemOptionNode is false here and true in
// FindOrAddOption. A true return is taken as "not found", and the caller gets an empty item to
// test with IsEmpty.
XMLItem FindOption(const XMLItem& options, const char* id) {
  XMLItem container = options, node;
  if (container.IsEmpty() || GetElemOptionNode(container, id, &node, false)) return XMLItem();
  return node;
}

XMLItem FindOrAddOption(CFrameElemOptionXml& xml, const char* id) {
  XMLItem options = OptionsRoot(xml), node;
  GetElemOptionNode(options, id, &node, true);
  return node;
}

// The last of the selected elements as Apply collects them (a selected plank or
// board stands for its layer), or none.
bool LastSelectedLayer(const CFrameCmdContext& ctx, API_Guid& layer) {
  // With nothing selected `layer` keeps its value, so callers must look at the return value before
  // they use it.
  const std::vector<API_Guid> layers = CollectSelectedLayers(ctx);
  if (layers.empty()) return false;
  layer = layers.back();
  return true;
}

// Drops what the command's container holds from index `from` on: the handlers an
// element opened or made; none of them is written at the close.
void DropHandlersFrom(CFrameContainerBase& container, std::size_t from) {
  while (container.Count() > from) container.Delete(container.At(container.Count() - 1));
}

// The outcome of one element in a loop over elements.
enum class ElemOutcome { Saved, Unchanged, Stopped };

}  // namespace

// --- the roll-down hooks ---------------------------------------------------------------

class CFrameElemSettingTool::CRollDowns : public kl::CAcadRollDownHandler {
 public:
  // Stands in as roll-down handler when the palette is not one itself. It keeps only a reference
  // to the page; the page owns it through ownRollDowns_, so the reference holds for its whole
  // life.
  explicit CRollDowns(CFrameElemSettingTool& page) : kl::CAcadRollDownHandler(true), page_(page) {}
  void GetPanelRect(DG::Rect& rect) const override { page_.GetRollDownRect(rect); }
  void SetPanelRect(const DG::Rect& rect) override { page_.LayoutRollDowns(rect); }
  DG::Panel* GetPanel() const override { return page_.GetRollDownPalette(); }
  void OnChildToggled(kl::CAcadRollDownChild*) override { page_.SaveRollDownState(); }

 private:
  CFrameElemSettingTool& page_;
};

CFrameElemSettingTool::CElemSettingToolBottomTab::CElemSettingToolBottomTab(DG::TabControl& tab)
    : DG::TabPage(tab, 1, LangResourceId(kSettingStripRes)),
      applyAuto(*this, kApplyAuto),
      apply(*this, kApply),
      result(*this, kResult),
      separator(*this, kSeparator) {}

CFrameElemSettingTool::CFrameElemSettingTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                             const CFrameServices& services)
    : CFrameListeningPage(palette, tab, "", 250, 53), services_(services), palette_(palette), paletteTab_(tab) {
  // rollDowns_ is a plain pointer that refers either to the palette or to ownRollDowns_. The rest
  // of the page uses it without knowing which, and must not delete it.
  rollDowns_ = dynamic_cast<kl::CAcadRollDownHandler*>(&palette);
  if (rollDowns_ == nullptr) {
    ownRollDowns_ = std::make_unique<CRollDowns>(*this);
    rollDowns_ = ownRollDowns_.get();
  }
  // The strip's page is built on this tab control, so the control comes first here and goes last
  // in the destructor.
  stripTab_ = std::make_unique<DG::SimpleTab>(palette, kStripRect);
  stripTab_->AppendItem();
  stripTab_->SelectItem(1);
  strip_ = std::make_unique<CElemSettingToolBottomTab>(*stripTab_);
  stripTab_->Show();
  for (DG::Item* item : {static_cast<DG::Item*>(&strip_->applyAuto), static_cast<DG::Item*>(&strip_->apply)})
    item->Attach(static_cast<DG::ItemObserver&>(events_));
  // The page puts its own strip in place of the palette's tab, which the destructor shows again.
  paletteTab_.Hide();
}

// Takes down in reverse of the build: sections leave the handler and rows go first, then the
// strip's observers are detached while their items still exist, then the strip page goes before
// the tab control it sits on.
CFrameElemSettingTool::~CFrameElemSettingTool() {
  rollDowns_->RemoveAllChildren();
  ClearGroups();
  strip_->applyAuto.Detach(static_cast<DG::ItemObserver&>(events_));
  strip_->apply.Detach(static_cast<DG::ItemObserver&>(events_));
  strip_.reset();
  stripTab_.reset();
  paletteTab_.Show();
}

// Empties the page so that BuildGroups can start over. The handler drops its children before the
// sections are destroyed, since it refers to them by plain pointer. In each group the observers
// are detached before the row items go, and the section goes before the page and tab it was given
// to show.
void CFrameElemSettingTool::ClearGroups() {
  rollDowns_->RemoveAllChildren();
  for (COptionGroup& group : groups_) {
    for (auto& row : group.rows)
      for (DG::Item* item : {static_cast<DG::Item*>(row->check.get()), static_cast<DG::Item*>(row->button.get()),
                             static_cast<DG::Item*>(row->settings.get()), static_cast<DG::Item*>(row->reset.get())})
        if (item != nullptr) item->Detach(static_cast<DG::ItemObserver&>(events_));
    group.rows.clear();
    group.section.reset();
    group.page.reset();
    group.tab.reset();
  }
  groups_.clear();
}

void CFrameElemSettingTool::ShowPageHelp() { ShowToolHelp("sppalelemoptions"); }

bool CFrameElemSettingTool::ResizePalette() {
  palette_.SetClientHeight(height_);
  return true;
}

// The rect is in palette coordinates: it starts kTop down and is as high as the page's client
// area. LayoutRollDowns sets that area, so the two agree on the height.
void CFrameElemSettingTool::GetRollDownRect(DG::Rect& rect) {
  const short height = GetClientHeight();
  rect = DG::Rect(0, kTop, GetClientWidth(), short(kTop + height));
}

// Places the strip right under the roll-downs and grows or shrinks the palette to fit. The total
// is the roll-down height plus the strip's height plus kTop; it is kept in height_ so that
// ResizePalette can set it again later.
void CFrameElemSettingTool::LayoutRollDowns(const DG::Rect& rect) {
  const short stripHeight = strip_->GetClientHeight();
  stripTab_->SetRect(DG::Rect(0, rect.bottom, stripTab_->GetRect().GetWidth(), short(rect.bottom + stripHeight)));
  SetClientHeight(rect.GetHeight());
  height_ = short(rect.GetHeight() + stripHeight + kTop);
  palette_.SetClientHeight(height_);
}

DG::Panel* CFrameElemSettingTool::GetRollDownPalette() { return &palette_; }

// Stores one bit per group, set when the section is collapsed. With the first and third group
// collapsed the mask is 1 | 4 = 5. A group without a section leaves its bit at 0, but still takes
// up its index.
void CFrameElemSettingTool::SaveRollDownState() {
  UInt32 mask = 0;
  for (std::size_t i = 0; i < groups_.size(); ++i)
    if (groups_[i].section != nullptr && !groups_[i].section->IsExpanded()) mask |= 1u << (i % 32);
  services_.Config().Record().SetInt(kElemOptionGroupsCollapsed, Int32(mask));
}

// --- building ----------------------------------------------------------------------------

void CFrameElemSettingTool::BuildGroups() {
  // The old rows go before the element types are loaded again, as each row's option was loaded
  // from a node of the earlier data.
  ClearGroups();
  ElemTypes().Load(true);
  const std::string defaultName = services_.Str(kStrDefault);
  const XMLItem root = ElemTypes().Root();
  const XMLItem groupNodes = root.GetChildByPath("elem/options/optiongroups");
  // The declared groups come first and fix the order of the sections. One without an id is skipped
  // because no option could name it; one without a name shows its id.
  for (Int32 i = 0; i < groupNodes.GetChildCount(); ++i) {
    const XMLItem child = groupNodes.GetChild(i);
    const char* id = GetXmlAttrLangOrEmpty(child, "id");
    if (*id == '\0') continue;
    const char* name = GetXmlAttrLangOrEmpty(child, "name");
    COptionGroup group;
    group.id = id;
    group.name = *name != '\0' ? name : id;
    groups_.push_back(std::move(group));
  }
  const std::string settingsReset = services_.Str(kStrSettingsReset);
  // One text carries both button captions: "Settings...,Reset" splits at the first comma into
  // "Settings..." and "Reset". Without a comma the whole text goes to the settings button and the
  // reset button stays blank.
  const std::size_t comma = settingsReset.find(',');
  const std::string settingsText = settingsReset.substr(0, comma);
  const std::string resetText = comma == std::string::npos ? std::string() : settingsReset.substr(comma + 1);
  DG::Rect layout(0, 0, 250, 100);
  const XMLItem options = root.GetChildByPath("elem/options");
  for (Int32 i = 0; i < options.GetChildCount(); ++i) {
    const XMLItem node = options.GetChild(i);
    if (!IsExactly(node.GetName(), "option")) continue;
    // The group is looked up anew for each option, first by groupid, then under kDefaultGroup. The
    // pointer goes into groups_ and must not be kept beyond this pass, since push_back may move
    // the elements.
    COptionGroup* group = nullptr;
    const char* groupId = node.GetAttr("groupid");
    if (groupId != nullptr && *groupId != '\0')
      for (COptionGroup& g : groups_)
        if (g.id == groupId) {
          group = &g;
          break;
        }
    if (group == nullptr)
      for (COptionGroup& g : groups_)
        if (g.id == kDefaultGroup) {
          group = &g;
          break;
        }
    if (group == nullptr) {
      COptionGroup g;
      g.id = kDefaultGroup;
      g.name = defaultName;
      groups_.push_back(std::move(g));
      // Taken only after push_back, as the vector may have moved its elements while growing.
      group = &groups_.back();
    }
    // Controls are made with a group's first option, so a declared group that no option uses never
    // gets a tab. The height of 100 is provisional; the real one is set after each row.
    if (group->tab == nullptr) {
      group->tab = std::make_unique<DG::SimpleTab>(palette_, layout);
      group->tab->AppendItem();
      group->tab->SelectItem(1);
      group->page = std::make_unique<DG::TabPage>(*group->tab, 1, 250, 100);
      group->section = std::make_unique<kl::CAcadRollDownChild>(rollDowns_);
      layout = DG::Rect(0, layout.bottom, 250, short(layout.bottom + 100));
      group->y = 0;
    }
    auto row = std::make_unique<COptionRow>();
    row->option.InitForType(OptionType::Element);
    row->option.LoadScript(services_, node);
    const char* id = node.GetAttr("id");
    row->id = id != nullptr ? id : "";
    SetAdjustElems(row->option);
    // A reference into the group, so every change to y carries over to the group's next option.
    short& y = group->y;
    std::string name = row->option.GetName();
    // Cuts by bytes, not by characters.
    if (name.size() > kNameMax) name.resize(kNameMax);
    const DG::Rect rect(10, short(y + 2), 245, short(y + 18));
    DG::Item* item = nullptr;
    if (row->option.IsButton()) {
      row->button = std::make_unique<DG::Button>(*group->page, rect);
      item = row->button.get();
    } else {
      row->check = std::make_unique<DG::CheckBox>(*group->page, rect);
      item = row->check.get();
    }
    item->SetText(name);
    item->Attach(static_cast<DG::ItemObserver&>(events_));
    y = short(y + kRowHeight);
    // An option with an idsettings attribute gets no settings line, because it takes its settings
    // from the option named there, which has the buttons.
    if (row->option.HasSettings() && node.GetAttr("idsettings") == nullptr) {
      // Worked through for a first row with settings: the row takes y from 0 to 22, the lift
      // brings it to 19, the two buttons span 19 to 37, and the settings line ends at 43, where
      // the next row starts.
      y = short(y - kSettingsLift);
      row->settings = std::make_unique<DG::Button>(*group->page, DG::Rect(5, y, 122, short(y + 18)));
      row->reset = std::make_unique<DG::Button>(*group->page, DG::Rect(128, y, 245, short(y + 18)));
      row->settings->SetText(settingsText);
      row->reset->SetText(resetText);
      row->settings->Attach(static_cast<DG::ItemObserver&>(events_));
      row->reset->Attach(static_cast<DG::ItemObserver&>(events_));
      y = short(y + kSettingsLine);
    }
    // The tab and page grow with each row, so after the last option they have exactly the height
    // of their rows.
    group->tab->SetRect(DG::Rect(group->tab->GetRect().left, group->tab->GetRect().top, group->tab->GetRect().right,
                                 short(group->tab->GetRect().top + y)));
    group->page->SetClientHeight(y);
    group->rows.push_back(std::move(row));
  }
  const UInt32 mask = UInt32(services_.Config().Record().GetInt(kElemOptionGroupsCollapsed));
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    COptionGroup& group = groups_[i];
    // Unused groups are passed over but keep their index, so the bits match those
    // SaveRollDownState writes.
    if (group.tab == nullptr) continue;
    // The tab goes into the section once all rows are placed and its height is final. Every
    // section starts expanded and is then collapsed if its bit is set.
    group.section->AddItem(group.tab.get());
    const DG::Rect header(30, 0, GetClientWidth(), 14);
    group.section->Create(group.name.c_str(), &header);
    group.section->Expand();
    rollDowns_->AddChild(group.section.get());
    if ((mask >> (i % 32)) & 1u) group.section->Collapse();
  }
}

// Rebuilds the page and fills it in layers: the stored global states first, then the selected
// element's states over them, if there is one. A failure while building is reported, and the page
// goes on with the groups made so far.
void CFrameElemSettingTool::RefreshPage() {
  try {
    BuildGroups();
  } catch (const std::exception& e) {
    services_.AlertException(e);
  }
  strip_->applyAuto.Check();
  // Must come before ShowSelectedElement, which would otherwise have its element's states
  // overwritten by the global ones.
  ShowOptionStates(LoadGlobalOptionXml(services_.Config()));
  ShowSelectedElement();
  UpdateMarks();
  rollDowns_->FitPanelHeight();
  rollDowns_->Layout(nullptr, true);
}

// A null id finds nothing; among rows with the same id the first in page order wins.
CFrameElemSettingTool::COptionRow* CFrameElemSettingTool::FindRow(const char* id) {
  for (COptionGroup& group : groups_)
    for (auto& row : group.rows)
      if (id != nullptr && row->id == id) return row.get();
  return nullptr;
}

// --- showing -------------------------------------------------------------------------------

void CFrameElemSettingTool::ShowOptionStates(const CFrameElemOptionXml& xml) {
  for (COptionGroup& group : groups_)
    for (auto& row : group.rows) {
      // Without an id there is no node to look up, so the row keeps its state and caption.
      if (row->id.empty()) continue;
      const XMLItem node = FindOption(xml.Options(), row->id.c_str());
      if (row->check != nullptr) {
        // An option counts as on unless its node says "0", so one that was never stored shows as
        // checked.
        const bool on = node.IsEmpty() || !IsExactly(node.GetAttr("state"), "0");
        if (row->check->IsChecked() != on) row->check->SetState(on);
      }
      // For an option that shares settings, the text comes from the node of the option named by
      // idsettings; its state still comes from its own node.
      const char* shared = row->option.Node().GetAttr("idsettings");
      const std::string settings = NodeText(shared != nullptr ? FindOption(xml.Options(), shared) : node);
      if (row->reset != nullptr) {
        if (settings.empty())
          row->reset->Disable();
        else
          row->reset->Enable();
      }
      // The caption is built from the settings text, so it is set again whenever other settings
      // are shown.
      std::string name = row->option.GetName(settings.c_str());
      if (name.size() > 127) name.resize(127);
      if (row->button != nullptr)
        row->button->SetText(name);
      else if (row->check != nullptr)
        row->check->SetText(name);
    }
}

// Shows the last selected element's options and clears the change marks, as the page then mirrors
// that element. Returns false when nothing is selected or the element can't be read; a failure is
// only logged.
bool CFrameElemSettingTool::ShowSelectedElement() {
  bool shown = false;
  try {
    CFrameOpEnv own(services_, true);
    API_Guid guid{};
    // With no selection the rows keep their states and marks, so changes made on the page survive
    // a deselection.
    if (LastSelectedLayer(own.Context(), guid)) {
      CFrameElemParent element;
      element.Open(own.Context(), guid, false);
      CFrameElem& master = element.GetMasterElemX();
      ShowOptionStates(master.Data().xml);
      for (COptionGroup& group : groups_)
        for (auto& row : group.rows) {
          row->option.Node().GetAttrStrX("id");
          row->changed = 0;
          if (row->check == nullptr) continue;
          int value = -1;
          // What the option itself reports about the element goes first. Only when it gives no
          // answer, or a negative one, does the state in the element's XML decide. The box is then
          // checked for 1 and for no other value.
          if (!row->option.Has(master, value) || value < 0) value = GetOptionState(master.Data().xml.Options(), row->id.c_str());
          row->check->SetState(value == 1);
        }
      shown = true;
    }
  } catch (const std::exception& e) {
    services_.LogException(e, "CFrameElemSettingTool::ShowSelectedElement");
  }
  UpdateMarks();
  return shown;
}

// Neither record is read; ShowSelectedElement collects the current selection itself.
void CFrameElemSettingTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  GuardPanelCall(services_, "options page", [&] { ShowSelectedElement(); });
}

// Bold shows what Apply would still carry over: the check box for a changed state, the two buttons
// for changed settings. The Apply button is disabled while automatic applying is checked, since
// each change then applies at once.
void CFrameElemSettingTool::UpdateMarks() {
  for (COptionGroup& group : groups_)
    for (auto& row : group.rows) {
      if (row->check != nullptr) row->check->SetFontStyle(row->changed & kStateChanged ? kFontBold : kFontPlain);
      for (DG::Button* b : {row->settings.get(), row->reset.get()})
        if (b != nullptr) b->SetFontStyle(row->changed & kSettingsChanged ? kFontBold : kFontPlain);
    }
  if (strip_->applyAuto.IsChecked())
    strip_->apply.Disable();
  else
    strip_->apply.Enable();
}

// Writes the page's states into the global option XML and returns it for further use. Starting
// from the stored XML keeps the settings texts and the entries of options not on the page. A
// button option has no check box and is stored as "0".
CFrameElemOptionXml CFrameElemSettingTool::SaveOptionStates() {
  CFrameElemOptionXml xml = LoadGlobalOptionXml(services_.Config());
  for (COptionGroup& group : groups_)
    for (auto& row : group.rows) {
      if (row->id.empty()) continue;
      XMLItem node = FindOrAddOption(xml, row->id.c_str());
      const bool on = row->check != nullptr && row->check->IsChecked();
      node.SetAttr(on ? "1" : "0", nullptr, "state");
    }
  StoreGlobalOptionXml(services_.Config(), xml);
  return xml;
}

// --- events ------------------------------------------------------------------------------

void CFrameElemSettingTool::CRowEvents::ButtonClicked(const DG::ButtonClickEvent& ev) {
  page_.GuardPaletteCommand("options page", [&] { page_.OptionButtonClicked(ev); });
}

void CFrameElemSettingTool::CRowEvents::CheckItemChanged(const DG::CheckItemChangeEvent& ev) {
  page_.GuardPaletteCommand("options page", [&] { page_.OptionCheckChanged(ev); });
}

void CFrameElemSettingTool::CRowEvents::ItemToolTipRequested(const DG::ItemHelpEvent& ev, GS::UniString* text) {
  if (text == nullptr) return;
  for (const COptionGroup& group : page_.groups_)
    for (const auto& row : group.rows)
      if (row->check != nullptr && row->check.get() == ev.GetSource()) {
        *text = GS::UniString(row->check->GetText().c_str());
        return;
      }
}

void CFrameElemSettingTool::OptionCheckChanged(const DG::CheckItemChangeEvent& ev) {
  // Changes that arrive while gToolBusy is set are ignored, so boxes switched by the code do not
  // start RowChecked again.
  if (gToolBusy) return;
  CFrameToolBusyScope busy;
  DG::Item* source = ev.GetSource();
  if (source == &strip_->applyAuto) {
    UpdateMarks();
    return;
  }
  for (COptionGroup& group : groups_)
    for (auto& row : group.rows)
      if (row->check.get() == source) {
        RowChecked(*row);
        return;
      }
}

// Marks the row as changed and, when it was switched on, switches off the options listed in its
// autoreset attribute. These are marked too, so the same Apply takes them off the elements.
void CFrameElemSettingTool::RowChecked(COptionRow& row) {
  row.changed |= kStateChanged;
  const char* autoreset = row.option.Node().GetAttr("autoreset");
  if (autoreset != nullptr && row.check->IsChecked()) {
    std::string list(autoreset);
    if (list.size() > kAutoResetMax) list.resize(kAutoResetMax);
    std::size_t start = 0;
    // Walks the comma-separated ids. For "12,7" the first pass takes "12" and sets start to 3, the
    // second finds no comma, takes "7" and sets start to 5, which is past the length of 4 and ends
    // the loop.
    while (start <= list.size()) {
      std::size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      const std::string id = list.substr(start, end - start);
      for (COptionGroup& group : groups_)
        for (auto& other : group.rows)
          if (other->id == id && other->check != nullptr && other->check->IsChecked()) {
            other->check->Uncheck();
            other->changed |= kStateChanged;
          }
      start = end + 1;
    }
  }
  if (strip_->applyAuto.IsChecked()) Apply();
  UpdateMarks();
}

void CFrameElemSettingTool::OptionButtonClicked(const DG::ButtonClickEvent& ev) {
  DG::Item* source = ev.GetSource();
  // Rows hold null for the controls they lack, so a null source would match the first missing
  // button below.
  if (source == nullptr) return;
  strip_->result.SetText("");
  try {
    for (COptionGroup& group : groups_)
      for (auto& row : group.rows) {
        if (source == row->settings.get()) {
          CFrameElemOptionXml xml = SaveOptionStates();
          XMLItem node = FindOrAddOption(xml, row->id.c_str());
          // The dialog works on a separate node, so a cancelled run leaves the option's own node
          // as it was.
          XMLItem start = XMLItem::CreateRoot("option");
          SetNodeText(start, NodeText(node));
          bool ran = false;
          {
            // This environment and the element opened in it end with the enclosing block, before
            // Apply opens its own.
            CFrameOpEnv own(services_, true);
            const std::vector<API_Guid> layers = CollectSelectedLayers(own.Context());
            if (!layers.empty()) {
              CFrameElemParent element;
              element.Open(own.Context(), layers.back(), true);
              CFrameElem& master = element.GetMasterElemX();
              // With a selection the dialog starts from the last element's settings instead of the
              // global ones.
              SetNodeText(start, NodeText(FindOption(master.Data().xml.Options(), row->id.c_str())));
              CFrameElemParentLua& lua = row->option.GetLua();
              lua.SetElem(&master);
              try {
                ran = row->option.RunSettings(start);
              } catch (...) {
                // The Lua side must let go of the element on every way out, as `element` is local
                // to this block and its master goes with it.
                lua.SetElem(nullptr);
                throw;
              }
              lua.SetElem(nullptr);
            } else {
              ran = row->option.RunSettings(start);
            }
          }
          if (!ran) return;  // cancelled: the option and its marks as they were
          SetNodeText(node, NodeText(start));
          StoreGlobalOptionXml(services_.Config(), xml);
          ShowOptionStates(xml);
          row->changed |= kSettingsChanged;
          // Options that borrow these settings are marked as well, so that Apply runs them again
          // with the new text.
          for (COptionGroup& g : groups_)
            for (auto& other : g.rows)
              if (IsExactly(other->option.Node().GetAttr("idsettings"), row->id.c_str()))
                other->changed |= kSettingsChanged;
          if (strip_->applyAuto.IsChecked()) Apply();
          UpdateMarks();
          return;
        }
        if (source == row->reset.get()) {
          CFrameElemOptionXml xml = LoadGlobalOptionXml(services_.Config());
          XMLItem node = FindOrAddOption(xml, row->id.c_str());
          SetNodeText(node, "");
          StoreGlobalOptionXml(services_.Config(), xml);
          ShowOptionStates(xml);
          row->changed |= kSettingsChanged;
          if (strip_->applyAuto.IsChecked()) Apply();
          UpdateMarks();
          return;
        }
        if (source == row->button.get()) {
          RunButtonOption(*row);
          UpdateMarks();
          return;
        }
      }
    // No row owns the control, so it can only be one of the strip's; DoCommand acts on kApply and
    // ignores other ids.
    DoCommand(source->GetId());
  } catch (const std::exception& e) {
    // The marks are refreshed before rethrowing because the call at the end of the method is
    // skipped then.
    services_.LogException(e, "CFrameElemSettingTool");
    UpdateMarks();
    throw;
  }
  UpdateMarks();
}

void CFrameElemSettingTool::DoCommand(Int32 itemId) {
  if (itemId != kApply) return;
  GuardPaletteCommand("options page", [&] {
    try {
      // Stored first because a reload rebuilds the rows, and RefreshPage fills the new ones from
      // the stored states.
      SaveOptionStates();
      if (ElemTypes().Load(true)) RefreshPage();
      strip_->result.SetText("");
      Apply();
    } catch (...) {
      UpdateMarks();
      throw;
    }
    UpdateMarks();
  });
}

// --- applying ----------------------------------------------------------------------------

int CFrameElemSettingTool::Apply() {
  // Carries the changed rows over to every selected element and returns how many were saved. Each
  // element is completed before the next is opened, so a cancel or an error loses only the element
  // at hand.
  strip_->result.SetText("");
  CFrameOpEnv env(services_);
  CFrameElemOptionXml pageXml = SaveOptionStates();
  const std::vector<API_Guid> layers = CollectSelectedLayers(env.Context());
  std::vector<COptionRow*> order;
  // Changed rows run in two passes: those with their own settings first, then those with
  // idsettings. An option that borrows settings thus runs after the option it borrows from has its
  // new text in the element's XML.
  for (int pass = 0; pass < 2; ++pass)
    for (COptionGroup& group : groups_)
      for (auto& row : group.rows)
        if (row->changed != 0 && (row->HasAttr("idsettings") == (pass == 1))) order.push_back(row.get());
  int count = 0;
  std::exception_ptr failure;
  RunElemToolCommand(env, [&] {
    kl::GuidSet done;
    for (const API_Guid& guid : layers) {
      // Everything the container gains past this count belongs to this element and can be dropped
      // if it is given up.
      const std::size_t mark = env.Context().Container().Count();
      CFrameElemParent element;
      // An element that does not open is skipped and not counted; `done` is shared by the whole
      // loop.
      if (!element.Open(env.Context(), guid, true, &done, kElemOpenPlanks | kElemOpenPlanksEditing)) continue;
      CFrameElem& master = element.GetMasterElemX();
      bool applied = false;
      bool stop = false;
      try {
        for (COptionRow* row : order) {
          const char* id = row->option.Node().GetAttrStrX("id");
          // The element's XML gets the new state and settings before the option runs, so that Set
          // and Reset work on an element whose data is up to date.
          XMLItem elemNode = FindOrAddOption(master.Data().xml, id);
          const XMLItem pageNode = FindOrAddOption(pageXml, id);
          const bool on = row->check != nullptr && row->check->IsChecked();
          if (row->changed & kStateChanged) elemNode.SetAttr(on ? "1" : "0", nullptr, "state");
          if (row->changed & kSettingsChanged)
            SetNodeText(elemNode, row->HasAttr("idsettings") ? std::string() : NodeText(pageNode));
          OptionCallResult result = OptionCallResult::Done;
          if (row->changed & kStateChanged) {
            result = on ? row->option.Set(master) : row->option.Reset(master);
            applied = true;
          } else if (on) {
            int value = 0;
            if (!row->option.Has(master, value) || value == 1) {
              result = row->option.Reset(master);
              if (result == OptionCallResult::Done) {
                // Planks that Reset marked for deletion leave the list before Set runs, so that
                // Set does not count them as part of the element.
                if (CFrameElemPlanks* planks = master.Planks())
                  planks->Planks().RemoveIf(
                      [](const CFrameElemPlanks::CPlank& p) { return p.handler != nullptr && p.handler->DeleteState() != 0; });
                result = row->option.Set(master);
              }
              applied = true;
            }
          }
          // A cancel ends the whole run, not just this option: the remaining rows and elements are
          // not touched.
          if (result == OptionCallResult::Cancelled) {
            stop = true;
            break;
          }
        }
      } catch (...) {
        // Held back instead of thrown, so the command can finish with the earlier elements saved.
        // It is rethrown after the count has been shown.
        failure = std::current_exception();
        stop = true;
      }
      if (stop) {
        // Nothing of this element stays; the elements before it are saved. The
        // element lets go of its planks before their handlers go.
        element.Close();
        DropHandlersFrom(env.Context().Container(), mark);
        break;
      }
      // Without a Set or Reset only the XML differs, so the planks need no saving, but the element
      // itself does.
      if (applied) SaveChangedPlanks(env.Context(), master);
      element.Save();
      ++count;
    }
    for (COptionGroup& group : groups_)
      for (auto& row : group.rows) row->changed = 0;
    return true;
  });
  if (count > 0) strip_->result.SetText(services_.Format(kStrWorkedOn, count));
  if (failure) std::rethrow_exception(failure);
  return count;
}

// Runs a button option on the selected elements with the same per-element save and give-up steps
// as Apply. It needs no change marks and stores no option state, as a button has none to keep.
int CFrameElemSettingTool::RunButtonOption(COptionRow& row) {
  CFrameOpEnv env(services_);
  const std::vector<API_Guid> layers = CollectSelectedLayers(env.Context());
  int count = 0;
  std::exception_ptr failure;
  RunElemToolCommand(env, [&] {
    CFrameElemParentLua& lua = row.option.GetLua();
    // OnPreSet is optional in the script and runs once, before the first element is opened; if it
    // fails, no element has been changed. The pop takes the looked-up value off the Lua stack
    // whether or not it is a function.
    if (lua_State* L = lua.State()) {
      lua_getfield(L, LUA_GLOBALSINDEX, "OnPreSet");
      const bool defined = lua_isfunction(L, -1);
      lua_pop(L, 1);
      char error[512] = {};
      if (defined && !lua.CallFunction(true, nullptr, error, sizeof error, "OnPreSet", ""))
        throw std::runtime_error(std::string("Lua: ") + error);
    }
    kl::GuidSet done;
    for (const API_Guid& guid : layers) {
      const std::size_t mark = env.Context().Container().Count();
      CFrameElemParent element;
      if (!element.Open(env.Context(), guid, true, &done, kElemOpenPlanks | kElemOpenPlanksEditing)) continue;
      CFrameElem& master = element.GetMasterElemX();
      bool stop = false;
      try {
        // The script can stop the run in two ways: by the result of Set or by setting the global
        // gbCancel. The global is read only when Set was not already cancelled.
        stop = row.option.Set(master) == OptionCallResult::Cancelled || lua.GetGlobalBool("gbCancel");
      } catch (...) {
        failure = std::current_exception();
        stop = true;
      }
      if (stop) {
        // The element is closed before its handlers are dropped, since it still refers to them
        // through its planks.
        element.Close();
        DropHandlersFrom(env.Context().Container(), mark);
        break;
      }
      SaveChangedPlanks(env.Context(), master);
      element.Save();
      ++count;
    }
    // Shown even for a count of 0, unlike in Apply, so that the button always gives an answer when
    // the loop ends.
    strip_->result.SetText(services_.Format(kStrWorkedOn, count));
    return true;
  });
  if (failure) std::rethrow_exception(failure);
  return count;
}
