// The add and edit page of the element palette: its items, its settings record
// "FEAE", what it shows of the selection and its item events (ElemAddEditTool.hpp).
// The commands behind its buttons are in ElemAddEditOps.cpp.
#include "ElementTools/ElemAddEditTool.hpp"

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "ElementTools/ElemPalette.hpp"

namespace {

using Page = CFrameElemAddEditTool;

constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {{Page::kGetMarquee, '2', DG::Key::Alt, 0, 0},
                                                   {Page::kCreate, '3', DG::Key::Alt, 0, 0},
                                                   {Page::kPlaceWithLine, '4', DG::Key::Alt, 0, 0},
                                                   {Page::kCreatePlanks, '5', DG::Key::Alt, 0, 0},
                                                   {Page::kUpdate, '6', DG::Key::Alt, 0, 0},
                                                   {0, 0, 0, 0, 0}};

// Host user-control kind of a layer list (value: the layer's index).
constexpr Int32 kLayerControl = 18;

}  // namespace

CFrameElemAddEditTool::CFrameElemAddEditTool(CFrameToolPaletteBase& palette, DG::TabControl& tab)
    : CFrameListeningPage(palette, tab, LangResourceId(kElemAddEditRes), kKeys),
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
  Observe({&getMarquee_, &emptyMarquee_, &toFill_, &setFromFill_, &swap_, &moreSettings_, &create_, &placeWithLine_,
           &giveIds_, &createPlanks_, &update_, &weight_, &continuous_, &topOn_, &bottomOn_, &useGrid_, &top_,
           &bottom_, &move_, &type_, &levelRef_, &anchor_, &sourceAnchor_, &edgeOffsets_UC_, &openingOffsets_UC_,
           &layer_});
  for (DG::SplitButton* b : {&createPlanks_, &update_, &weight_}) b->Attach(static_cast<DG::SplitButtonObserver&>(*this));
  top_.SetRange(-9999999.0, 9999999.0);
  bottom_.SetRange(-9999999.0, 9999999.0);
  move_.SetRange(-9999999.0, 9999999.0);
  HostInteraction_SetUpUserControl(&layer_);
  edgeOffsets_.Load();
  openingOffsets_.Load();
  createText_ = create_.GetText();
  weightText_ = weight_.GetText();
  createPlanksText_ = createPlanks_.GetText();
  updateText_ = update_.GetText();
}

CFrameElemAddEditTool::~CFrameElemAddEditTool() = default;

void CFrameElemAddEditTool::ShowPageHelp() { Settings().ShowHelp(kElemAddEditAnchor); }

void CFrameElemAddEditTool::RefreshPage() {}

void CFrameElemAddEditTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {}

void CFrameElemAddEditTool::DoCommand(Int32 itemId) { RunCommand(itemId, 0); }

void CFrameElemAddEditTool::RunCommand(Int32, int) {}

void CFrameElemAddEditTool::ItemEdited(short) {}

void CFrameElemAddEditTool::SplitButtonPopupChanged(const DG::SplitButtonChangeEvent&) {}

void CFrameElemAddEditTool::SetResult(const std::string& text) { result_.SetText(text); }
std::string CFrameElemAddEditTool::Result() const { return result_.GetText(); }
