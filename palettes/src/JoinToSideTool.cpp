// The "Join to side" page of the plank palette.
#include "Palettes/JoinToSideTool.hpp"

#include "Core/ConfigStore.hpp"
#include "Core/TextCatalogue.hpp"
#include "GSRoot/RealMath.hpp"
#include "PageItems.hpp"
#include "Palettes/ToolPalette.hpp"

namespace {

// Edits the settings of a plank joint and runs the join on the host's selection. ReadItems and
// ShowItems translate between the controls and one items struct, and loading, saving and joining
// go through that pair. RefreshPage must fill the popups before it shows the stored settings,
// since a popup can select only entries it has. Edits are written to the config store at once,
// while a change of type or of the defaults box goes through UpdateItems, which may load a preset
// first.
constexpr Int32 kStrJointTypes = 8;  // "Tenon&Mortise,Dovetail,Hidden shoe,Balk wedge"
constexpr Int32 kStrNoBlocks = 19;   // "SparvikBlocks.xml missing"
// The angle field shows degrees and the items hold radians: 45 in the field is read as about
// 0.785.
constexpr double kDegree = GS::Pi / 180;
constexpr double kTenonMax = 100.0;
constexpr double kBorderLimit = 100.0;
constexpr double kRoundingMax = 1.0;

// The table is handed over without a count, so the row of zeros has to stay last.
constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{CFrameOperatorItems::kGetOperators, '1', DG::Key::Alt, 0, 0},
                                                   {CFrameOperatorItems::kGetMarquee, '2', DG::Key::Alt, 0, 0},
                                                   {CFrameJoinToSideTool::kDo, '3', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

}  // namespace

CFrameJoinToSideTool::CFrameJoinToSideTool(CFrameToolPaletteBase& palette, DG::TabControl& tab,
                                           const CFrameServices& services)
    : CFrameListeningPage(palette, tab, LangResourceId(kJoinToSideRes), kKeys),
      services_(services),
      ops_(*this, services),
      do_(*this, kDo),
      result_(*this, kResult),
      type_(*this, kType),
      shoe_(*this, kShoe),
      useDefaults_(*this, kUseDefaults),
      tenonLength_(*this, kTenonLength),
      borderTop_(*this, kBorderTop),
      borderBottom_(*this, kBorderBottom),
      sides_(*this, kSides),
      rounding_(*this, kRounding),
      bottomGap_(*this, kBottomGap),
      sideGap_(*this, kSideGap),
      topGap_(*this, kTopGap),
      angle_(*this, kAngle),
      separator_(*this, kSeparator) {
  // Kept by id because UpdateItems later rewrites the text of kSidesLabel.
  for (Item id : kLabels) labels_[id] = std::make_unique<DG::LeftText>(*this, id);
  ops_.ObserveBy(*this);
  Observe({&do_, &type_, &shoe_, &useDefaults_, &tenonLength_, &borderTop_, &borderBottom_, &sides_, &rounding_,
           &bottomGap_, &sideGap_, &topGap_, &angle_});
  tenonLength_.SetRange(0, kTenonMax);
  // Unlike the tenon length and the rounding, these three accept negative values, from -100 to
  // 100.
  for (DG::RealEdit* e : std::initializer_list<DG::RealEdit*>{&borderTop_, &borderBottom_, &sides_})
    e->SetRange(-kBorderLimit, kBorderLimit);
  rounding_.SetRange(0, kRoundingMax);
}

// The controls are members, so they still exist while this body reads them.
CFrameJoinToSideTool::~CFrameJoinToSideTool() {
  GuardPaletteCommand("join to side closed", [&] { WriteJoinToSideSettings(services_.Config(), ReadItems()); });
}

void CFrameJoinToSideTool::ShowPageHelp() { services_.ShowHelp("sppalplankdove"); }

CFrameJoinToSideItems CFrameJoinToSideTool::ReadItems() const {
  CFrameJoinToSideItems items;
  // Popup entries count from 1; with nothing selected the type falls back to the mortise.
  items.type = type_.GetSelectedItem() >= 1 ? type_.GetSelectedItem() : kJointMortise;
  items.tenonLength = tenonLength_.GetValue();
  items.borderTop = borderTop_.GetValue();
  items.borderBottom = borderBottom_.GetValue();
  items.sidesOrWidth = sides_.GetValue();
  items.rounding = rounding_.GetValue();
  items.bottomGap = bottomGap_.GetValue();
  items.sideGap = sideGap_.GetValue();
  items.topGap = topGap_.GetValue();
  items.angle = angle_.GetValue() * kDegree;
  items.useDefaults = useDefaults_.IsChecked();
  const short shoe = shoe_.GetSelectedItem();
  // Entry 1 is shoes_[0]. When shoes_ is empty the popup holds only a message, and the id last
  // shown is returned, so saving doesn't lose it.
  items.shoeId = shoe >= 1 && std::size_t(shoe) <= shoes_.size() ? shoes_[std::size_t(shoe) - 1].id : storedShoe_;
  return items;
}

void CFrameJoinToSideTool::ShowItems(const CFrameJoinToSideItems& items) {
  // Keeps ItemEdited from saving a half-filled page while the values are set one by one.
  filling_ = true;
  pageitems::SelectValue(type_, items.type - 1);
  tenonLength_.SetValue(items.tenonLength);
  borderTop_.SetValue(items.borderTop);
  borderBottom_.SetValue(items.borderBottom);
  sides_.SetValue(items.sidesOrWidth);
  rounding_.SetValue(items.rounding);
  bottomGap_.SetValue(items.bottomGap);
  sideGap_.SetValue(items.sideGap);
  topGap_.SetValue(items.topGap);
  angle_.SetValue(items.angle / kDegree);
  useDefaults_.SetState(items.useDefaults);
  storedShoe_ = items.shoeId;
  shoe_.SelectItem(static_cast<short>(ShoeEntryOf(shoes_, items.shoeId)));
  filling_ = false;
}

void CFrameJoinToSideTool::RefreshPage() {
  filling_ = true;
  pageitems::FillPopup(type_, pageitems::SplitList(services_.Str(kStrJointTypes)));
  // The popup is filled from shoes_ in the same order, which ReadItems needs to turn an entry back
  // into an id.
  shoes_ = ReadShoeEntries();
  std::vector<std::string> names;
  for (const CFrameShoeEntry& e : shoes_) names.push_back(e.name);
  if (names.empty()) names.push_back(services_.Str(kStrNoBlocks));
  pageitems::FillPopup(shoe_, names);
  filling_ = false;
  ShowItems(JoinToSideItemsFrom(ReadJoinToSideShown(services_.Config())));
  UpdateItems(false);
}

void CFrameJoinToSideTool::UpdateItems(bool typeChanged) {
  CFrameJoinToSideItems items = ReadItems();
  const CFrameJoinToSideItemStates states = JoinToSideItemStates(services_.Texts(), items.type, items.useDefaults);
  labels_[kSidesLabel]->SetText(states.sidesLabel);
  // The item id is itself the index into both state lists.
  for (short id = kFirstStateItem; id <= kLastStateItem; ++id) {
    DG::Item* item = GetItem(id);
    pageitems::SetShown(item, states.shown[std::size_t(id)]);
    pageitems::SetEnabled(item, states.enabled[std::size_t(id)]);
  }
  // A new type loads its preset once, even with the defaults box off; later edits then stand until
  // the type changes again. The hidden shoe takes no preset here.
  if ((items.useDefaults || typeChanged) && items.type != kJointHiddenShoe) {
    const std::vector<API_Guid> selected = pageitems::SelectedGuids();
    const std::string shoe = items.shoeId;
    if (ReadJoinToSideDefaults(services_, items.type, selected.empty() ? nullptr : &selected.back(), items)) {
      items.shoeId = shoe;  // the preset is the joint's; the chosen shoe stays
      ShowItems(items);
    }
  }
  // Reads the controls again, so a preset just shown is what gets saved.
  WriteJoinToSideSettings(services_.Config(), ReadItems());
  ops_.UpdateTexts(*this, true);
}

void CFrameJoinToSideTool::DoCommand(Int32 itemId) {
  GuardPaletteCommand("join to side", [&] {
    if (ops_.DoCommand(itemId)) {
      ops_.UpdateTexts(*this, true);
      return;
    }
    if (itemId != kDo) return;
    kl::CAcadMarquee host;
    CFrameJoinToolResult result;
    JoinToSide(services_, ReadItems(), pageitems::SelectedGuids(), ops_.OperatorGuids(), ops_.MarqueeFor(host),
               &result);
    ops_.UpdateTexts(*this, true);
    if (!result.ran) return;
    // Set after UpdateTexts, so the texts of this run are the ones left on the page.
    result_.SetText(result.text);
    ops_.targetsText.SetText(result.targetsText);
    ops_.operatorsText.SetText(result.operatorsText);
  });
}

void CFrameJoinToSideTool::ItemEdited(short id) {
  if (id == kUseDefaults) {
    UpdateItems(false);
    return;
  }
  // The defaults box is handled above this test, the other items below it.
  if (filling_) return;
  if (id == kType)
    UpdateItems(true);
  else
    WriteJoinToSideSettings(services_.Config(), ReadItems());
}

void CFrameJoinToSideTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  // With defaults on, the preset is read again, because it is asked for with the last selected
  // element.
  GuardPaletteCommand("join to side", [&] { UpdateItems(false); });
}
