// The "Balk joints" page of the plank palette.
#include "Palettes/JoinBalkTool.hpp"

#include "Core/ConfigStore.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "PageItems.hpp"
#include "Palettes/ToolPalette.hpp"

namespace {

constexpr Int32 kStrBalkTypes = 17;  // "Narrow the balk,Balk intact"
constexpr UInt32 kBalkTargets = 0x2001;
constexpr UInt32 kBalkOperators = 0x2006;
constexpr double kSizeMax = 100.0;
constexpr double kOversizeLimit = 100.0;

constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameOperatorItems::kGetOperators, '1', DG::Key::Alt, 0, 0},
                                                   {CFrameOperatorItems::kGetMarquee, '2', DG::Key::Alt, 0, 0},
                                                   {CFrameJoinBalkTool::kDo, '3', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

// The material of the last selected plank (empty: none); false without a selected plank.
bool SelectedMaterial(const CFrameServices& services, std::string& material) {
  const std::vector<API_Guid> selected = pageitems::SelectedGuids();
  std::unique_ptr<CFrameOpEnv> owned;
  const CFrameCmdContext& ctx = CFrameOpEnv::CreateIfNone(owned, services, true).Context();
  // Goes from the last selected element backwards and takes the first that opens as a plank, so a
  // wall selected after a plank does not hide the plank.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (auto* plank = dynamic_cast<CFramePlankHandlerPlank*>(ctx.GetPlank(*it, true))) {
      material = plank->GetMatId();
      return true;
    }
  }
  return false;
}

}  // namespace

// The page keeps no settings of its own: the dialog items are the state. RefreshPage shows the
// stored values, ReadItems builds a fresh record from the items when one is needed, and Store
// writes that record. UpdateItems sits between them, applying material defaults and the enabled
// states before it stores.
CFrameJoinBalkTool::CFrameJoinBalkTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                       const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kBalkPageRes), kKeys),
      services_(services),
      ops_(*this, services),
      do_(*this, kDo),
      status_(*this, kStatus),
      type_(*this, kType),
      cutTop_(*this, kCutTop),
      cutBottom_(*this, kCutBottom),
      cutSides_(*this, kCutSides),
      oversizeLength_(*this, kOversizeLength),
      oversizeTop_(*this, kOversizeTop),
      oversizeBottom_(*this, kOversizeBottom),
      oversizeSides_(*this, kOversizeSides),
      depth_(*this, kDepth),
      materialDefaults_(*this, kMaterialDefaults),
      search_(*this, kSearch),
      separator_(*this, kSeparator),
      separator2_(*this, kSeparator2) {
  for (Item id : kLabels) labels_[id] = std::make_unique<DG::LeftText>(*this, id);
  ops_.ObserveBy(*this);
  Observe({&do_, &type_, &materialDefaults_, &search_, &cutTop_, &cutBottom_, &cutSides_, &oversizeLength_,
           &oversizeTop_, &oversizeBottom_, &oversizeSides_, &depth_});
  // Cuts and depth cannot be negative, while the oversizes below may be, down to -100.
  for (DG::LengthEdit* e : {&cutTop_, &cutBottom_, &cutSides_, &depth_}) e->SetRange(0, kSizeMax);
  for (DG::LengthEdit* e : {&oversizeLength_, &oversizeTop_, &oversizeBottom_, &oversizeSides_})
    e->SetRange(-kOversizeLimit, kOversizeLimit);
}

// Store reads the items, which still exist while the destructor body runs.
CFrameJoinBalkTool::~CFrameJoinBalkTool() {
  GuardPaletteCommand("balk joints closed", [&] { Store(); });
}

void CFrameJoinBalkTool::ShowPageHelp() { services_.ShowHelp("sppalplankbalk"); }

CFrameBalkToolPage CFrameJoinBalkTool::ReadItems() const {
  CFrameBalkToolPage page;
  // Only entry 2 gives 2; no selection or another entry counts as type 1, so the record holds one
  // of two values.
  page.typeEntry = type_.GetSelectedItem() == 2 ? 2 : 1;
  page.cutTop = cutTop_.GetValue();
  page.cutBottom = cutBottom_.GetValue();
  page.cutSides = cutSides_.GetValue();
  page.oversizeLength = oversizeLength_.GetValue();
  page.oversizeTop = oversizeTop_.GetValue();
  page.oversizeBottom = oversizeBottom_.GetValue();
  page.oversizeSides = oversizeSides_.GetValue();
  page.materialDefaults = materialDefaults_.IsChecked();
  page.search = search_.IsChecked();
  page.depth = depth_.GetValue();
  return page;
}

// Shows a record without triggering a store: the edits reported meanwhile for type and length
// fields are ignored by ItemEdited. The flag is cleared at the end whatever it was before, so a
// caller must not rely on its own filling_ after this call.
void CFrameJoinBalkTool::ShowItems(const CFrameBalkToolPage& page) {
  filling_ = true;
  type_.SelectItem(static_cast<short>(page.typeEntry == 2 ? 2 : 1));
  cutTop_.SetValue(page.cutTop);
  cutBottom_.SetValue(page.cutBottom);
  cutSides_.SetValue(page.cutSides);
  oversizeLength_.SetValue(page.oversizeLength);
  oversizeTop_.SetValue(page.oversizeTop);
  oversizeBottom_.SetValue(page.oversizeBottom);
  oversizeSides_.SetValue(page.oversizeSides);
  materialDefaults_.SetState(page.materialDefaults);
  search_.SetState(page.search);
  depth_.SetValue(page.depth);
  filling_ = false;
}

void CFrameJoinBalkTool::Store() { WriteBalkToolSettings(services_.Config(), ReadItems()); }

// The type popup is filled before ShowItems, since an entry can be selected only once it exists.
void CFrameJoinBalkTool::RefreshPage() {
  filling_ = true;
  pageitems::FillPopup(type_, pageitems::SplitList(services_.Str(kStrBalkTypes)));
  filling_ = false;
  ShowItems(RefreshBalkPage(services_.Config()));
  UpdateItems();
}

// With material defaults on, the values for the last selected plank's material overwrite the
// fields. Without a selected plank, or when no defaults are applied, the fields stay as they are.
void CFrameJoinBalkTool::UpdateItems() {
  CFrameBalkToolPage page = ReadItems();
  if (page.materialDefaults) {
    std::string material;
    // A plank without a material passes null instead of an empty text.
    if (SelectedMaterial(services_, material) &&
        ApplyBalkMaterialDefaults(page, material.empty() ? nullptr : material.c_str()))
      ShowItems(page);
  }
  // Computed from page after the defaults were applied, so the enabled fields match the values now
  // shown.
  const CFrameBalkItemStates states = BalkItemStates(page);
  for (Item id : kCutItems) pageitems::SetEnabled(GetItem(id), states.cutFields);
  for (Item id : kOversizeItems) pageitems::SetEnabled(GetItem(id), states.oversizeFields);
  // Store reads the items once more, so the values just taken from the material are what is kept.
  Store();
  ops_.UpdateTexts(*this, true);
}

// The items are read only after the planks were collected, and a failed collection leaves planks
// and status untouched.
void CFrameJoinBalkTool::DoBalkJoints() {
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services_, true);
  CFramePlankList list(env.GetContainer());
  if (!ops_.Collect(list, kBalkTargets, kBalkOperators)) return;
  std::string status;
  if (BalkToolDo(services_, ReadItems(), list, &status) == NoError) status_.SetText(status);
}

// The button is tested only when the operator items did not take the command; their texts are
// refreshed either way.
void CFrameJoinBalkTool::DoCommand(Int32 itemId) {
  GuardPaletteCommand("balk joints", [&] {
    if (!ops_.DoCommand(itemId) && itemId == kDo) DoBalkJoints();
    ops_.UpdateTexts(*this, true);
  });
}

// The two check boxes are handled before the test of filling_. A changed type can change which
// fields are enabled and so needs the full update, which stores as well; a length field only has
// to be stored.
void CFrameJoinBalkTool::ItemEdited(short id) {
  if (id == kMaterialDefaults) {
    UpdateItems();
    return;
  }
  if (id == kSearch) {
    Store();
    return;
  }
  if (filling_) return;
  if (id == kType)
    UpdateItems();
  else
    Store();
}

// Another selection can mean another material, so the defaults are looked up again and the result
// is stored.
void CFrameJoinBalkTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  GuardPaletteCommand("balk joints", [&] { UpdateItems(); });
}
