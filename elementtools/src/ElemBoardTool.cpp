// The boards page of the element palette (ElemBoardTool.hpp).
#include "ElementTools/ElemBoardTool.hpp"

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "Boards/BoardAppearance.hpp"
#include "Boards/BoardOwner.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/BoardProjection.hpp"
#include "Boards/BoardToPlanks.hpp"
#include "Boards/PanelingCommands.hpp"
#include "Boards/SawCut.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElementTools/BoardProfileCommand.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemToolRun.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/Marquee.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlHost/ViewPlane.hpp"
#include "KlLua/XmlToElem.hpp"
#include "KlUi/IconList.hpp"
#include "Operations/CutJoin.hpp"
#include "Operations/PlankBroadPhase.hpp"
#include "Palettes/CutJoinCommand.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/RelationWalks.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpText/XmlEscapes.hpp"

namespace {

// Main texts.
constexpr Int32 kStrSelectTargets = 3;  // "Please select targets with ArchiCAD selection tool"
constexpr Int32 kStrNothingToCut = 32;  // "Cannot find any plank to cut"
constexpr Int32 kStrCutCount = 41;      // "Cut %d pcs"
constexpr Int32 kStrWorkedOn = 72;      // "Worked on %d element(s)."
constexpr Int32 kStrPickPolygon = 158;  // "Please pick the polygon from marquee ... before the operation"
// Element filters of the plank lists: boards only, a projection taken as it is (cut)
// or standing for its master (join).
constexpr UInt32 kCutBoardFlags = 0x45005;
constexpr UInt32 kJoinBoardFlags = 0x46005;
// Handler kinds: boards; own plank kinds (planks, logs, boards).
constexpr UInt32 kBoardKind = 4;
constexpr UInt32 kOwnPlankKinds = 7;
// A relation naming a projection copy's master.
constexpr Int32 kRelProjMaster = 2000;
// A polygon counts as picked when its normal's components add up to more than this.
constexpr double kPickedNormal = 0.5;
// The saw-cut collector's selection options.
constexpr Int32 kSawSelectOptions = 257;
// A board has a panel profile above this pattern width.
constexpr double kProfiledDx = 0.0005;
// The paneling popup's mark of the shown board's paneling.
constexpr UInt32 kMarkedEntry = 0x1u;
// Bytes of a board's paneling id.
constexpr std::size_t kPanelingIdMax = 255;

CFrameElemBoardTool* gShownBoardPage = nullptr;

constexpr CFrameHotKeyObserver::SHotKey kKeys[] = {
    {CFrameElemBoardTool::kCut, '3', DG::Key::Alt, 0, 0},      {CFrameElemBoardTool::kJoin, '4', DG::Key::Alt, 0, 0},
    {CFrameElemBoardTool::kNailings, '5', DG::Key::Alt, 0, 0}, {CFrameElemBoardTool::kSetShape, '6', DG::Key::Alt, 0, 0},
    {CFrameElemBoardTool::kExplode, '7', DG::Key::Alt, 0, 0},  {CFrameElemBoardTool::kSawCuts, '8', DG::Key::Alt, 0, 0},
    {0, 0, 0, 0, 0}};

BoardPageCommand& PageCommand() {
  static BoardPageCommand command;
  return command;
}

bool HasRelation(IFramePlankHandler& plank, Int32 type) {
  for (const auto& entry : plank.GetRelations().Relations())
    if (entry.second.type == type) return true;
  return false;
}

CFrameBoardPanel* OpenBoard(const API_Guid& guid) { return dynamic_cast<CFrameBoardPanel*>(GetElemX(guid, kBoardKind)); }

// The selected objects' GUIDs (any type), in selection order.
std::vector<API_Guid> SelectedGuids(Int32 type = 0) {
  kl::CElemListHolder selection;
  ReadSelection(selection, type);
  std::vector<API_Guid> guids;
  for (std::size_t i = 0; i < selection.Count(); ++i)
    if (const kl::CElemListHolder::CElem* item = selection.GetItem(i)) guids.push_back(item->guid);
  return guids;
}

// Calls the profile and nailing entry; an unset entry does nothing.
void RunPageCommand(Int32 item, bool remove) {
  if (const BoardPageCommand& command = PageCommand()) command(item, remove);
}

}  // namespace

void SetBoardPageCommand(BoardPageCommand command) { PageCommand() = std::move(command); }

CFrameElemBoardTool* CFrameElemBoardTool::Shown() { return gShownBoardPage; }

bool ShowBoardPageResult(const std::string& text) {
  CFrameElemBoardTool* page = CFrameElemBoardTool::Shown();
  if (page == nullptr) return false;
  page->ShowResult(text);
  return true;
}

void CFrameElemBoardTool::SplitEvents::SplitButtonPopupChanged(const DG::SplitButtonChangeEvent& ev) {
  if (gToolBusy || ev.GetSource()->GetId() != kNailings) return;
  GuardPaletteCommand("boards page: remove nailings", [&] {
    page->SaveSettings();
    page->Result("");
    RunPageCommand(kNailings, true);
  });
}

void CFrameBoardToolSettings::Read() {
  polygonMode = 0;
  remove = 0;
  const kl::CAcadChunk* header = nullptr;
  const void* data = Settings().GetCfgBlock(kBoardSettingsTag, &header, 1);
  if (data == nullptr || header == nullptr) return;
  unsigned char bytes[kBoardSettingsSize] = {};
  std::memcpy(bytes, data, std::min<std::size_t>(header->length, kBoardSettingsSize));
  polygonMode = bytes[0];
  remove = bytes[1];
}

void CFrameBoardToolSettings::Write() const {
  unsigned char bytes[kBoardSettingsSize] = {};
  bytes[0] = polygonMode;
  bytes[1] = remove;
  Settings().SetCfgBlock(kBoardSettingsTag, Int32(kBoardSettingsSize), 0, bytes, 1);
}

double GetElemSawMove() {
  double move = 0;
  std::memcpy(&move, &Settings().Block().bytes[kElemSawMove], sizeof move);
  return std::isfinite(move) ? move : 0;
}

namespace {
double gPageSawMove = 0;
}  // namespace

void SetElemSawMove(double move) {
  std::memcpy(&Settings().Block().bytes[kElemSawMove], &move, sizeof move);
  gPageSawMove = std::isfinite(move) ? move : 0;
}

double PageSawMove() { return gPageSawMove; }

CFrameElemBoardTool::CFrameElemBoardTool(CFrameToolPaletteBase& palette, DG::TabControl& tab)
    : CFrameListeningPage(palette, tab, LangResourceId(kBoardPageRes), kKeys),
      locked_(*this, kLocked),
      shapeHeading_(*this, kShapeHeading),
      removeLabel_(*this, kRemoveLabel),
      profileHeading_(*this, kProfileHeading),
      stackingLabel_(*this, kStackingLabel),
      sawMoveLabel_(*this, kSawMoveLabel),
      result_(*this, kResult),
      cutLine_(*this, kCutLine, 1),
      cutPolygon_(*this, kCutPolygon, 1),
      keepBoth_(*this, kKeepBoth, 2),
      keepLeft_(*this, kKeepLeft, 2),
      keepRight_(*this, kKeepRight, 2),
      pick_(*this, kPick),
      cut_(*this, kCut),
      join_(*this, kJoin),
      toFill_(*this, kToFill),
      pickProfile_(*this, kPickProfile),
      setShape_(*this, kSetShape),
      explode_(*this, kExplode),
      sawCuts_(*this, kSawCuts),
      nailings_(*this, kNailings),
      sawMove_(*this, kSawMove),
      stacking_(*this, kStacking),
      paneling_(*this, kPaneling) {
  shapeHeading_.SetFontStyle(16);
  profileHeading_.SetFontStyle(16);
  sawMove_.SetRange(-1.0, 1.0);
  stacking_.SetRange(0.001, 100.0);
  Observe({&locked_, &cutLine_, &cutPolygon_, &keepBoth_, &keepLeft_, &keepRight_, &pick_, &cut_, &join_, &toFill_,
           &pickProfile_, &setShape_, &explode_, &sawCuts_, &nailings_, &sawMove_, &stacking_, &paneling_});
  splitEvents_.page = this;
  nailings_.Attach(splitEvents_);
  gShownBoardPage = this;
}

CFrameElemBoardTool::~CFrameElemBoardTool() {
  if (gShownBoardPage == this) gShownBoardPage = nullptr;
}

Int32 CFrameElemBoardTool::PanelingChoice() const { return paneling_.GetValue(); }

void CFrameElemBoardTool::FillPanelingList(const std::string& chosenId) {
  Int32 marked = 0;
  const std::vector<std::string> entries = ListPanelings(chosenId, marked);
  kl::CAcadIconListData list(kl::CAcadIconListData::kIconSlot1, Int32(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i)
    list.SetItem(Int32(i), entries[i].c_str(), 0, Int32(i + 1) == marked ? kMarkedEntry : 0);
  list.SetToControl(paneling_);
  paneling_.SetValue(1);
}

void CFrameElemBoardTool::ShowPageHelp() { Settings().ShowHelp("sppalelemboard"); }

bool CFrameElemBoardTool::HasCutPolygon() const {
  const Vec3D n = cutShape_.Normal();
  return std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z) > kPickedNormal;
}

void CFrameElemBoardTool::RefreshPage() {
  try {
    nailings_.DeleteAllItems();
    nailings_.AppendItem("Remove nailings");
    sawMove_.SetValue(GetElemSawMove());
    CFrameBoardToolSettings settings;
    settings.Read();
    if (settings.polygonMode != 0)
      cutPolygon_.Select();
    else
      cutLine_.Select();
    if (settings.remove == 1)
      keepLeft_.Select();
    else if (settings.remove == 2)
      keepRight_.Select();
    else
      keepBoth_.Select();
    MirrorSelectedPanel();
  } catch (const std::exception& e) {
    Settings().AlertException(e);
  }
  UpdateStatus();
}

void CFrameElemBoardTool::MirrorSelectedPanel() {
  try {
    std::unique_ptr<CFrameOpEnv> own;
    CFrameOpEnv::CreateIfNone(own, true);
    CFramePlankList list;
    list.AddSelection(HostElemType::Object, kJoinBoardFlags);
    if (list.Count() == 0) {
      FillPanelingList(std::string());
      stacking_.Disable();
      return;
    }
    IFramePlankHandler& plank = *list[list.Count() - 1].plank;
    double dx = 0, lockedValue = 0;
    plank.GetParams().GetNum("iPanelProfDX", dx);
    plank.GetParams().GetNum("iElemLocked", lockedValue);
    if (dx > kProfiledDx) {
      std::string id;
      plank.GetTextProp(kTextPropMaterialId, id);
      // Cut on a character boundary.
      if (id.size() > kPanelingIdMax) id = CutUtf8(id, kPanelingIdMax);
      FillPanelingList(id);
      stacking_.Enable();
      stacking_.SetValue(dx);
    } else {
      FillPanelingList(std::string());
      stacking_.Disable();
    }
    locked_.SetState(lockedValue != 0);
  } catch (const std::exception& e) {
    Settings().LogException(e, "CFrameElemBoardTool::MirrorSelectedPanel");
  }
}

void CFrameElemBoardTool::OnSelectionChanged(const HostElementRecord*, const HostSelectionChangeRecord*) {
  GuardPanelCall("boards page", [&] {
    MirrorSelectedPanel();
    UpdateStatus();
  });
}

void CFrameElemBoardTool::UpdateStatus() {
  if (cutPolygon_.IsSelected()) pick_.Enable(); else pick_.Disable();
  const bool held = !BoardProfile().current.IsEmpty();
  for (DG::Button* button : {&toFill_, &setShape_}) {
    if (held)
      button->Enable();
    else
      button->Disable();
  }
}

void CFrameElemBoardTool::SaveSettings() {
  CFrameBoardToolSettings settings;
  settings.polygonMode = cutPolygon_.IsSelected() ? 1 : 0;
  settings.remove = keepLeft_.IsSelected() ? 1 : keepRight_.IsSelected() ? 2 : 0;
  settings.Write();
  SetElemSawMove(sawMove_.GetValue());
}

void CFrameElemBoardTool::ItemEdited(short id) {
  if (gToolBusy) return;
  switch (id) {
    case kCutLine: case kCutPolygon: case kKeepBoth: case kKeepLeft: case kKeepRight:
      SaveSettings();
      UpdateStatus();
      break;
    case kSawMove:
      SetElemSawMove(sawMove_.GetValue());
      break;
    case kLocked:
      SaveSettings();
      ApplyBoardSetting(0);
      break;
    case kStacking:
      SaveSettings();
      ApplyBoardSetting(1);
      break;
    case kPaneling:
      SaveSettings();
      Result("");
      RunPageCommand(kPaneling, false);
      paneling_.SetValue(1);
      MirrorSelectedPanel();
      UpdateStatus();
      break;
    default:
      break;
  }
}

void CFrameElemBoardTool::DoCommand(Int32 itemId) {
  if (gToolBusy) return;
  GuardPaletteCommand("boards page", [&] {
    try {
      SaveSettings();
      if (ElemTypes().Load(true)) RefreshPage();
      Result("");
      switch (itemId) {
        case kPick: PickCutPolygon(); break;
        case kCut: CutBoards(); break;
        case kJoin: JoinBoards(); break;
        case kExplode: ExplodeBoards(); break;
        case kSawCuts: CreateSawCuts(); break;
        case kToFill: case kPickProfile: case kSetShape: case kNailings: RunPageCommand(itemId, false); break;
        default: break;
      }
    } catch (...) {
      UpdateStatus();
      throw;
    }
    UpdateStatus();
  });
}

// --- the operations ---------------------------------------------------------------------

void CFrameElemBoardTool::PickCutPolygon() {
  kl::CAcadMarquee marquee;
  if (!marquee.Read(true)) {
    Result(Settings().FormatStr(kStrWorkedOn, 0));
    return;
  }
  const kl::CAcadViewPlane view;
  if (view.valid) {
    const Vec3D n{view.plane.a, view.plane.b, view.plane.c};
    const double d = view.plane.d;
    const Vec3D origin = n * (-d / (n.x * n.x + n.y * n.y + n.z * n.z));
    cutShape_.Set(view.plane, view.xDir, view.up, origin, marquee.polygon);
  } else {
    cutShape_.Set(PlaneEq{0, 0, 1, 0}, Vec3D{1, 0, 0}, Vec3D{0, 1, 0}, Vec3D{0, 0, 0}, marquee.polygon);
  }
  Result(Settings().FormatStr(kStrWorkedOn, 1));
}

void CFrameElemBoardTool::CutBoards() {
  CFrameBoardToolSettings settings;
  settings.Read();
  CFrameCutJoinData data;
  data.settings.pickMode = 2;
  data.keepSide = settings.remove == 1 ? -1 : settings.remove == 2 ? 1 : 0;
  const bool polygon = settings.polygonMode != 0;
  if (polygon && !HasCutPolygon()) {
    Result(Settings().GetStr(kStrPickPolygon));
    return;
  }
  CFrameOpEnv env;
  CFramePlankList list;
  {
    CFrameToolBusyScope busy;
    if (!PickCuttingPlace(list, data, kCutBoardFlags, polygon ? &cutShape_.outline : nullptr)) return;
  }
  const bool dropRemnants = !SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift);
  int count = 0;
  RunElemToolCommand(env, [&] {
    count = CutAndJoinPlanks(list, data, dropRemnants);
    return count > 0;
  });
  if (count > 0)
    Result(Settings().FormatStr(kStrCutCount, count));
  else
    Settings().AlertResF(kStrNothingToCut);
}

int CFrameElemBoardTool::JoinBoards() {
  CFrameOpEnv env;
  CFramePlankList list;
  {
    // A selection the host cannot read whole fails the command: joining a part of
    // it would be reported as the whole.
    kl::CElemListHolder selection;
    ReadSelection(selection, 0);
    list.AddFromList(selection, true, nullptr, nullptr, kJoinBoardFlags);
  }
  if (list.Count() == 0) {
    Result(Settings().GetStr(kStrSelectTargets));
    return 0;
  }
  int count = 0;
  RunElemToolCommand(env, [&] {
    std::vector<CFrameBoardPanel*> boards;
    for (const CFramePlankList::Entry& e : list.Entries())
      if (auto* board = dynamic_cast<CFrameBoardPanel*>(e.plank)) boards.push_back(board);
    // Pairs from the broad phase: only boards whose boxes meet are tried, each pair
    // in list order, as the walk over all pairs would take them.
    CFramePlankBroadPhase phase;
    for (std::size_t i = 0; i < boards.size(); ++i) phase.Put(i, CFramePlankBody(boards[i]).GetBoundBox());
    std::vector<bool> deleted(boards.size(), false);
    for (bool joined = true; joined;) {
      joined = false;
      for (std::size_t a = 0; a < boards.size(); ++a) {
        if (deleted[a]) continue;
        for (const std::size_t b : phase.Near(a)) {
          if (b <= a || deleted[b]) continue;
          if (!JoinBoardMachinings(GetOpEnvX().Context(), *boards[a], *boards[b])) continue;
          boards[b]->MarkDeleted(false);
          deleted[b] = true;
          phase.Remove(b);
          phase.Put(a, CFramePlankBody(boards[a]).GetBoundBox());
          ++count;
          joined = true;
        }
      }
    }
    return true;
  });
  Result(Settings().FormatStr(kStrWorkedOn, count));
  return count;
}

int CFrameElemBoardTool::ExplodeBoards() {
  CFrameOpEnv env;
  const std::vector<API_Guid> selected = SelectedGuids();
  if (selected.empty()) {
    Result(Settings().GetStr(kStrSelectTargets));
    return 0;
  }
  kl::CAcadSuspendGroups suspend;
  suspend.Suspend();
  int count = 0;
  RunElemToolCommand(env, [&] {
    kl::GuidSet done;
    const XMLItem exploded = ElemTypes().Root().GetChildByPath("elem/settings/boardexploded");
    for (const API_Guid& guid : selected) {
      CFrameBoardPanel* board = OpenBoard(guid);
      if (board == nullptr) continue;
      CFrameBoardPanel* master = ResolveProjMaster(*board);
      if (master == nullptr || !done.insert(master->Guid()).second) continue;
      std::vector<CFramePlankHandlerPlank*> planks;
      if (PanelToPlanks(GetOpEnvX().Context(), *master, false, planks,
                        ElemTypes().Root().GetChildByPath("elem/panelings")))
        ++count;
      if (exploded.IsEmpty()) continue;
      kl::GuidSet related;
      CollectRelatedOfGuid(master->Guid(), related);
      related.insert(master->Guid());
      for (const API_Guid& other : related) {
        CFrameBoardPanel* target = OpenBoard(other);
        if (target == nullptr) continue;
        kl::CAcadXmlToElem converter;
        converter.Init(&target->Elem(), &target->GetParams());
        converter.ParseChildren(exploded, false);
        converter.Finish();
      }
    }
    return true;
  });
  Result(Settings().FormatStr(kStrWorkedOn, count < 0 ? 0 : count));
  return count;
}

int CFrameElemBoardTool::ApplyBoardSetting(int mode) {
  Result("");
  CFrameOpEnv env;
  const std::vector<API_Guid> selected = SelectedGuids();
  if (selected.empty()) {
    Result(Settings().GetStr(kStrSelectTargets));
    return 0;
  }
  const bool locked = locked_.IsChecked();
  const double stacking = stacking_.GetValue();
  const XMLItem panelings = ElemTypes().Root().GetChildByPath("elem/panelings");
  int count = 0;
  RunElemToolCommand(env, [&] {
    kl::GuidSet done;
    for (const API_Guid& guid : selected) {
      CFrameBoardPanel* board = OpenBoard(guid);
      if (board == nullptr) continue;
      if (HasRelation(*board, kRelProjMaster))
        if (CFrameBoardPanel* master = ResolveProjMaster(*board)) board = master;
      if (!done.insert(board->Guid()).second) continue;
      if (mode == 0) {
        board->GetParams().SetNumIfChanged("iElemLocked", locked ? 1 : 0);
        ++count;
      } else if (SetPanelStackingHeight(GetOpEnvX().Context(), *board, stacking, panelings)) {
        ++count;
      }
    }
    return true;
  });
  Result(Settings().FormatStr(kStrWorkedOn, count));
  UpdateStatus();
  return count;
}

int CFrameElemBoardTool::CreateSawCuts() {
  CFrameOpEnv env;
  kl::CElemListHolder oldCuts;
  kl::GuidSet layers;
  std::vector<IFramePlankHandler*> projections;
  {
    kl::CElemListHolder selection;
    ReadSelection(selection, HostElemType::Object);
    for (std::size_t i = 0; i < selection.Count(); ++i) {
      HostElementRecord record{};
      if (selection.GetElem(i, record) != NoError) continue;
      if (IsSawCutObject(Settings().Kinds(), record)) {
        oldCuts.AddElem(record);
        continue;
      }
      if (Settings().IsLibPartOf(record.object.libInd, FramePart::Element)) {
        layers.insert(record.header.guid);
        continue;
      }
      auto* plank = dynamic_cast<IFramePlankHandler*>(GetElemX(record.header.guid, kOwnPlankKinds));
      if (plank == nullptr) continue;
      if (HasRelation(*plank, kRelProjMaster)) {
        projections.push_back(plank);
        API_Guid masterGuid{};
        for (const auto& entry : plank->GetRelations().Relations())
          if (entry.second.type == kRelProjMaster) {
            masterGuid = entry.second.guid;
            break;
          }
        plank = GetPlankX(masterGuid, true);
        if (plank == nullptr) continue;
      }
      API_Guid layer{};
      if (FindOwnerRelation(plank->GetRelations(), layer)) layers.insert(layer);
    }
  }
  if (layers.empty()) {
    Result(Settings().GetStr(kStrSelectTargets));
    return 0;
  }
  kl::CAcadElemSelect collected(EnvOwn().LangRecord().msgBase, kSawSelectOptions);
  const double sawMove = GetElemSawMove();
  int count = 0;
  RunElemToolCommand(env, [&] {
    for (const API_Guid& guid : layers) {
      CFrameElemParent element;
      element.Open(guid, false);
      if (element.layers.empty()) continue;
      if (element.layers.front()->CreateSawCuts(projections, collected, sawMove)) ++count;
    }
    // The old cuts go in the same step: a refused deletion fails the command, so
    // old and new saw cuts never stay together.
    if (oldCuts.Count() > 0)
      if (const GSErrCode err = oldCuts.DeleteElems(); err != NoError)
        kl::ThrowAcadException(err, "Failed to remove old saw cuts, err code=%s", kl::AcadErrName(err));
    return true;
  });
  Result(Settings().FormatStr(kStrWorkedOn, count < 0 ? 0 : count));
  if (!collected.Elements().empty()) collected.Select();
  return count;
}
