// The "Convert to planks" page of the plank palette.
#include "Palettes/ConvertTool.hpp"

#include <strings.h>

#include <memory>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBox.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Groups.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/UiServices.hpp"
#include "ToolCommand.hpp"
#include "KlHost/Attributes.hpp"
#include "PageItems.hpp"
#include "Palettes/AddEditTool.hpp"
#include "Palettes/ToolPalette.hpp"

namespace {

// Keeps the controls of the convert page in step with the stored settings and starts the
// conversion. RefreshPage fills the lists, sets defaults and then lays the stored values over
// them; StoreSettings goes the other way and runs after edits, before the command and when a
// filled page closes. UpdateStates holds the rules between the controls, so it runs before an edit
// of the box or a radio button is stored.
constexpr Int32 kStrHeights = 15;      // "Top,Middle,Bottom"
constexpr Int32 kStrNoMaterials = 19;  // "SparvikBlocks.xml missing"

constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameConvertTool::kDo, '3', DG::Key::Alt, 0, 0}, {0, 0, 0, 0, 0}};

using pageitems::SplitList;

void Enable(DG::Item& item, bool on) {
  if (on)
    item.Enable();
  else
    item.Disable();
}

}  // namespace

CFrameConvertTool::CFrameConvertTool(CFrameToolPaletteBase& palette, DG::TabControl& tab)
    : CFrameListeningPage(palette, tab, LangResourceId(kConvertPageRes), kKeys),
      typeLabel_(*this, kTypeLabel),
      adjustLabel_(*this, kAdjustLabel),
      targetsLabel_(*this, kTargetsLabel),
      targets_(*this, kTargets),
      result_(*this, kResult),
      do_(*this, kDo),
      type_(*this, kType),
      adjust_(*this, kAdjust),
      delete_(*this, kDelete),
      ownLayer_(*this, kOwnLayer, 1),
      toLayer_(*this, kToLayer, 1),
      smaller_(*this, kSmaller, 2),
      greater_(*this, kGreater, 2),
      layer_(*this, kLayer, kLayerControlKind) {
  Observe({&do_, &type_, &adjust_, &delete_, &ownLayer_, &toLayer_, &smaller_, &greater_, &layer_});
  HostInteraction_SetUpUserControl(&layer_);
}

CFrameConvertTool::~CFrameConvertTool() {
  // Until RefreshPage has run, the controls do not show the saved settings, and storing them would
  // overwrite the saved block.
  if (filled_) GuardPanelCall(Services(), "convert page closed", [&] { StoreSettings(); });
}

void CFrameConvertTool::RefreshPage() {
  std::unique_ptr<CFrameOpEnv> env;
  CFrameOpEnv::CreateIfNone(env, Services(), true);
  const CFrameServices& services = Services();
  CFrameConvertSettings stored;
  const bool hasStored = ReadConvertSettings(services, stored);

  type_.DeleteAllItems();
  materialIds_.clear();
  for (const CFrameMaterialRef& m : Blocks().Materials()) {
    type_.AppendItem(m->id);
    // Kept parallel to the list, whose items count from 1: item n belongs to materialIds_[n - 1].
    materialIds_.push_back(m->id);
    // The test for no selection makes the first match win; ids are compared without regard to
    // case.
    if (hasStored && type_.GetSelectedItem() == 0 && strcasecmp(m->id.c_str(), stored.plankType.c_str()) == 0)
      type_.SelectItem(type_.GetItemCount());
  }
  // The notice gets no entry in materialIds_, so StoreSettings finds item 1 beyond a size of 0 and
  // does not store it as a plank type.
  if (materialIds_.empty()) type_.AppendItem(services.Str(kStrNoMaterials));
  if (type_.GetSelectedItem() == 0) type_.SelectItem(1);

  adjust_.DeleteAllItems();
  for (const std::string& e : SplitList(services.Str(kStrHeights))) adjust_.AppendItem(e);
  adjust_.SelectItem(1);
  toLayer_.Select();
  smaller_.Select();

  Int32 layer = 0;
  int source = 0;
  if (const char* name = Blocks().GetSetting("plankdefaults", false, nullptr, &source).GetAttr("defaultlayer"))
    layer = kl::AttrIndexByName(HostAttrType::Layer, name);
  // Layer 1 stands in when no default layer is named or the name is not found.
  layer_.SetValue(layer != 0 ? layer : 1);

  if (hasStored) {
    if (stored.toLayer)
      toLayer_.Select();
    else
      ownLayer_.Select();
    if (stored.greaterToWidth)
      greater_.Select();
    else
      smaller_.Select();
    // A stored height outside the list, such as 4 with three entries, keeps the first entry chosen
    // above.
    if (stored.adjustHeight >= 1 && stored.adjustHeight <= adjust_.GetItemCount())
      adjust_.SelectItem(static_cast<short>(stored.adjustHeight));
    delete_.SetState(stored.deleteSources);
    // The layer is stored by name, and a name the project does not have leaves the default layer
    // in place.
    if (!stored.layerName.empty())
      if (const Int32 named = kl::AttrIndexByName(HostAttrType::Layer, stored.layerName.c_str()); named != 0)
        layer_.SetValue(named);
  }
  filled_ = true;
  UpdateStates();
}

CFrameConvertSettings CFrameConvertTool::StoreSettings() {
  CFrameConvertSettings s;
  const short t = type_.GetSelectedItem();
  // Item 2 gives materialIds_[1]; the range test also covers an empty selection and the
  // missing-materials notice.
  if (t >= 1 && std::size_t(t) <= materialIds_.size()) s.plankType = materialIds_[std::size_t(t) - 1];
  s.adjustHeight = adjust_.GetSelectedItem() >= 1 ? adjust_.GetSelectedItem() : 1;
  s.deleteSources = delete_.IsChecked();
  s.toLayer = toLayer_.IsSelected();
  s.greaterToWidth = greater_.IsSelected();
  char name[CFrameConvertSettings::kLayerNameSize] = {};
  if (layer_.GetValue() > 0 && kl::GetAttrName(HostAttrType::Layer, layer_.GetValue(), name, sizeof name) == NoError)
    s.layerName = name;
  WriteConvertSettings(Services(), s);
  return s;
}

void CFrameConvertTool::UpdateStates() {
  UpdateTargetsText(*this, &targets_, false, nullptr, nullptr, nullptr, false, nullptr);
  // Planks may take over their sources' own layer only if the sources are deleted, so without
  // deletion the chosen layer is forced. This must come before layer_ is enabled below, which
  // follows toLayer_.
  if (!delete_.IsChecked()) toLayer_.Select();
  Enable(ownLayer_, delete_.IsChecked());
  Enable(layer_, toLayer_.IsSelected());
}

void CFrameConvertTool::DoCommand(Int32 itemId) {
  if (itemId != kDo) return;
  GuardPaletteCommand("convert to planks", [&] {
    const CFrameConvertSettings s = StoreSettings();
    CFrameConvertResult result;
    // The layer goes along as an index because the settings carry just its name; ConvertSelection
    // uses it only when toLayer is set.
    if (ConvertSelection(Services(), s, layer_.GetValue(), &result) == NoError && !result.text.empty())
      result_.SetText(result.text);
    std::unique_ptr<CFrameOpEnv> env;
    CFrameOpEnv::CreateIfNone(env, Services(), true);
    UpdateStates();
  });
}

void CFrameConvertTool::ShowPageHelp() { ShowToolHelp("sppalplankconv"); }

// A change of type, height or layer alters no other control and is simply stored.
void CFrameConvertTool::ItemEdited(short id) {
  // The box and the radio buttons decide what else is enabled (and may select
  // "Create onto layer:"); the block is written once, as the controls then show it.
  if (id == kDelete || id == kOwnLayer || id == kToLayer || id == kSmaller || id == kGreater) UpdateStates();
  StoreSettings();
}

// The rules in UpdateStates do not depend on the selection, so rebuilding the targets text is
// enough here.
void CFrameConvertTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  GuardPanelCall(Services(), "convert to planks", [&] {
    std::unique_ptr<CFrameOpEnv> env;
    CFrameOpEnv::CreateIfNone(env, Services(), true);
    UpdateTargetsText(*this, &targets_, false, nullptr, nullptr, nullptr, false, nullptr);
  });
}
