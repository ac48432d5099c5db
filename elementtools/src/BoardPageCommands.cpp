// The boards page's commands (BoardPageCommands.hpp).
#include "ElementTools/BoardPageCommands.hpp"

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
#include "ElementTools/ElemBoardTool.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemToolRun.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "KlLua/XmlToElem.hpp"
#include "KlUi/Messages.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Operations/CutJoin.hpp"
#include "Operations/PlankBroadPhase.hpp"
#include "Palettes/CutJoinCommand.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/RelationWalks.hpp"
#include "SpSystem/ModifierKeys.hpp"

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
// Differs from the cut flags in one place: bit 0x1000 is off and bit 0x2000 is on, so a join gets
// masters where a cut gets the copies themselves.
constexpr UInt32 kJoinBoardFlags = 0x46005;
// Handler kinds: boards; own plank kinds (planks, logs, boards).
constexpr UInt32 kBoardKind = 4;
constexpr UInt32 kOwnPlankKinds = 7;
// A relation naming a projection copy's master.
constexpr Int32 kRelProjMaster = 2000;
// The saw-cut collector's selection options.
constexpr Int32 kSawSelectOptions = 257;

// The relations are searched by their type field, entry by entry, so the cost grows with their
// number; the first match ends the walk.
bool HasRelation(IFramePlankHandler& plank, Int32 type) {
  for (const auto& entry : plank.GetRelations().Relations())
    if (entry.second.type == type) return true;
  return false;
}

// Null both when the context gives no handler and when the handler is not a board panel, so a
// mixed selection can be passed through and callers just skip the nulls. Callers do not delete the
// pointer.
CFrameBoardPanel* OpenBoard(const CFrameCmdContext& ctx, const API_Guid& guid) {
  return dynamic_cast<CFrameBoardPanel*>(ctx.GetElem(guid, kBoardKind));
}

// The selected objects' GUIDs (any type), in selection order.
std::vector<API_Guid> SelectedGuids(Int32 type = 0) {
  kl::CElemListHolder selection;
  ReadSelection(selection, type);
  std::vector<API_Guid> guids;
  for (std::size_t i = 0; i < selection.Count(); ++i)
    if (const kl::CElemListHolder::CElem* item = selection.GetItem(i)) guids.push_back(item->guid);
  return guids;
}

}  // namespace

// Picks the planks and the cutting place first, then cuts inside one command. The result text is
// set only after a cut or when the polygon is missing; a pick that is given up leaves it
// untouched, and a run that cuts nothing answers with a message box instead.
void boardcmd::CutBoards(const CFrameServices& services, const CPlanePoly* shape, std::string& result) {
  CFrameBoardToolSettings settings;
  settings.Read(services.Config());
  CFrameCutJoinData data;
  data.settings.pickMode = 2;
  // Turns the stored choice into a signed side: 1 gives -1, 2 gives 1, and any other value gives
  // 0.
  data.keepSide = settings.remove == 1 ? -1 : settings.remove == 2 ? 1 : 0;
  const bool polygon = settings.polygonMode != 0;
  // Tested before the environment is opened, so a missing polygon ends the call with nothing
  // started. Past this point shape is non-null whenever polygon is true, which the dereference in
  // the pick relies on.
  if (polygon && shape == nullptr) {
    result = services.Str(kStrPickPolygon);
    return;
  }
  CFrameOpEnv env(services);
  CFramePlankList list;
  {
    CFrameToolBusyScope busy;
    if (!PickCuttingPlace(env.Context(), list, data, kCutBoardFlags, polygon ? &shape->outline : nullptr)) return;
  }
  // Shift is sampled once, after the pick and before the command, so the whole cut treats remnants
  // alike; holding it keeps them.
  const bool dropRemnants = !SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Shift);
  int count = 0;
  RunElemToolCommand(env, [&] {
    count = CutAndJoinPlanks(list, data, dropRemnants);
    // A cut of zero pieces is handed to the command runner as false; the other commands here
    // return true even with a count of zero.
    return count > 0;
  });
  if (count > 0)
    result = services.Format(kStrCutCount, count);
  else
    kl::MsgBox(0, services.Format(kStrNothingToCut).c_str(), nullptr);
}

// Returns the number of joins, not of boards left: three boards merged into one give 2.
int boardcmd::JoinBoards(const CFrameServices& services, std::string& result) {
  CFrameOpEnv env(services);
  CFramePlankList list;
  {
    // A selection the host cannot read whole fails the command: joining a part of
    // it would be reported as the whole.
    kl::CElemListHolder selection;
    ReadSelection(selection, 0);
    list.AddFromList(selection, true, nullptr, nullptr, kJoinBoardFlags);
  }
  if (list.Count() == 0) {
    result = services.Str(kStrSelectTargets);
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
    // A board's position in the vector is its key in the broad phase and its index in the deleted
    // flags, so the vector must not be reordered or shortened while the loops run.
    for (std::size_t i = 0; i < boards.size(); ++i) phase.Put(i, CFramePlankBody(boards[i]).GetBoundBox());
    std::vector<bool> deleted(boards.size(), false);
    // Passes repeat until one joins nothing, because a merged board can meet boards it did not
    // reach before. If board 0 touches only 2, and 2 touches 1, the first pass merges 2 into 0,
    // and 1 may be joined only in the next. Each further pass needs a join that removed a board,
    // so the loop ends.
    for (bool joined = true; joined;) {
      joined = false;
      for (std::size_t a = 0; a < boards.size(); ++a) {
        if (deleted[a]) continue;
        for (const std::size_t b : phase.Near(a)) {
          // Each pair is left to its lower index, so the board earlier in the list survives and
          // the later one is absorbed.
          if (b <= a || deleted[b]) continue;
          if (!JoinBoardMachinings(env.Context(), *boards[a], *boards[b])) continue;
          boards[b]->MarkDeleted(false);
          deleted[b] = true;
          // The broad phase must follow the join: the absorbed board may no longer be offered, and
          // the survivor's box is taken anew, or neighbours of its new outline would be missed.
          phase.Remove(b);
          phase.Put(a, CFramePlankBody(boards[a]).GetBoundBox());
          ++count;
          joined = true;
        }
      }
    }
    return true;
  });
  result = services.Format(kStrWorkedOn, count);
  return count;
}

// Works on masters: each selected board is resolved to its master, turned into planks, and then
// the master and its related boards get the "boardexploded" settings, if there are any.
int boardcmd::ExplodeBoards(const CFrameServices& services, std::string& result) {
  CFrameOpEnv env(services);
  const std::vector<API_Guid> selected = SelectedGuids();
  if (selected.empty()) {
    result = services.Str(kStrSelectTargets);
    return 0;
  }
  // Declared outside the command so that it is still there for the whole run.
  kl::CAcadSuspendGroups suspend;
  suspend.Suspend();
  int count = 0;
  RunElemToolCommand(env, [&] {
    kl::GuidSet done;
    const XMLItem exploded = ElemTypes().Root().GetChildByPath("elem/settings/boardexploded");
    for (const API_Guid& guid : selected) {
      CFrameBoardPanel* board = OpenBoard(env.Context(), guid);
      if (board == nullptr) continue;
      CFrameBoardPanel* master = ResolveProjMaster(*board);
      // Keyed by the master, so a board selected together with its projections is exploded once.
      if (master == nullptr || !done.insert(master->Guid()).second) continue;
      std::vector<CFramePlankHandlerPlank*> planks;
      if (PanelToPlanks(env.Context(), *master, false, planks, ElemTypes().Root().GetChildByPath("elem/panelings")))
        ++count;
      if (exploded.IsEmpty()) continue;
      kl::GuidSet related;
      CollectRelatedOfGuid(master->Guid(), related);
      // The master gets the settings too; being a set, the collection holds it once even if the
      // walk already found it.
      related.insert(master->Guid());
      for (const API_Guid& other : related) {
        CFrameBoardPanel* target = OpenBoard(env.Context(), other);
        if (target == nullptr) continue;
        kl::CAcadXmlToElem converter;
        converter.Init(&target->Elem(), &target->GetParams());
        converter.ParseChildren(exploded, false);
        converter.Finish();
      }
    }
    return true;
  });
  result = services.Format(kStrWorkedOn, count < 0 ? 0 : count);
  return count;
}

// Mode 0 uses only locked, and any other mode only stacking.
int boardcmd::ApplyBoardSetting(const CFrameServices& services, int mode, bool locked, double stacking,
                                std::string& result) {
  result.clear();
  CFrameOpEnv env(services);
  const std::vector<API_Guid> selected = SelectedGuids();
  if (selected.empty()) {
    result = services.Str(kStrSelectTargets);
    return 0;
  }
  const XMLItem panelings = ElemTypes().Root().GetChildByPath("elem/panelings");
  int count = 0;
  RunElemToolCommand(env, [&] {
    kl::GuidSet done;
    for (const API_Guid& guid : selected) {
      CFrameBoardPanel* board = OpenBoard(env.Context(), guid);
      if (board == nullptr) continue;
      // Unlike exploding, a copy whose master cannot be resolved is not dropped: the setting then
      // goes to the copy itself.
      if (HasRelation(*board, kRelProjMaster))
        if (CFrameBoardPanel* master = ResolveProjMaster(*board)) board = master;
      // Checked after the switch to the master, so a master and its copy count as one board.
      if (!done.insert(board->Guid()).second) continue;
      if (mode == 0) {
        // Counted even when the value was already there: three boards already locked still report
        // 3.
        board->GetParams().SetNumIfChanged("iElemLocked", locked ? 1 : 0);
        ++count;
      } else if (SetPanelStackingHeight(env.Context(), *board, stacking, panelings)) {
        ++count;
      }
    }
    return true;
  });
  result = services.Format(kStrWorkedOn, count);
  return count;
}

// Sorts the selection into old saw cuts, element layers and planks, the planks standing for their
// owning layers, then makes new cuts per layer and deletes the old ones.
int boardcmd::CreateSawCuts(const CFrameServices& services, std::string& result) {
  CFrameOpEnv env(services);
  kl::CElemListHolder oldCuts;
  kl::GuidSet layers;
  std::vector<IFramePlankHandler*> projections;
  {
    kl::CElemListHolder selection;
    ReadSelection(selection, HostElemType::Object);
    for (std::size_t i = 0; i < selection.Count(); ++i) {
      HostElementRecord record{};
      if (selection.GetElem(i, record) != NoError) continue;
      // Tested first, so an old saw cut is only collected for deletion and never looked up as a
      // plank.
      if (IsSawCutObject(services.Kinds(), record)) {
        oldCuts.AddElem(record);
        continue;
      }
      if (services.Kinds().IsLibPartOf(record.object.libInd, FramePart::Element)) {
        layers.insert(record.header.guid);
        continue;
      }
      auto* plank = dynamic_cast<IFramePlankHandler*>(env.Context().GetElem(record.header.guid, kOwnPlankKinds));
      if (plank == nullptr) continue;
      if (HasRelation(*plank, kRelProjMaster)) {
        // The copy is remembered before its master is opened, so it stays in the list even when
        // the master cannot be; the owner is then searched on the master.
        projections.push_back(plank);
        API_Guid masterGuid{};
        for (const auto& entry : plank->GetRelations().Relations())
          if (entry.second.type == kRelProjMaster) {
            masterGuid = entry.second.guid;
            break;
          }
        plank = env.Context().GetPlank(masterGuid, true);
        if (plank == nullptr) continue;
      }
      API_Guid layer{};
      if (FindOwnerRelation(plank->GetRelations(), layer)) layers.insert(layer);
    }
  }
  // A selection of old saw cuts alone also ends here, before the deletion, so they stay in place.
  if (layers.empty()) {
    result = services.Str(kStrSelectTargets);
    return 0;
  }
  kl::CAcadElemSelect collected(EnvOwn().LangRecord().msgBase, kSawSelectOptions);
  const double sawMove = GetElemSawMove(services.Config().Record());
  int count = 0;
  RunElemToolCommand(env, [&] {
    for (const API_Guid& guid : layers) {
      CFrameElemParent element;
      element.Open(env.Context(), guid, false);
      // Guards the front() below; the cuts are made through the first layer only.
      if (element.layers.empty()) continue;
      if (element.layers.front()->CreateSawCuts(env.Context(), projections, collected, sawMove)) ++count;
    }
    // The old cuts go in the same step: a refused deletion fails the command, so
    // old and new saw cuts never stay together.
    if (oldCuts.Count() > 0)
      if (const GSErrCode err = oldCuts.DeleteElems(); err != NoError)
        kl::ThrowAcadException(err, "Failed to remove old saw cuts, err code=%s", kl::AcadErrName(err));
    return true;
  });
  result = services.Format(kStrWorkedOn, count < 0 ? 0 : count);
  // Done after the command, and only with something collected; otherwise no new selection is made.
  if (!collected.Elements().empty()) collected.Select();
  return count;
}
