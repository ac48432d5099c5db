// The update of plank drawings (Drawings/PlankDrawing.hpp): groups of equal planks,
// which drawing each keeps, whether it is current, and the rebuild of the rest.
#include <algorithm>
#include <set>
#include <strings.h>

#include "Core/FrameSettings.hpp"
#include "Drawings/PlankDrawing.hpp"
#include "Drawings/ProjDrawing.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlUi/UiHelpers.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "ACAPI/HostCalls.hpp"
#include "DrawingObjects.hpp"

namespace {

constexpr double kOverlap = 0.00001;

struct SGroup {
  std::vector<IFramePlankHandler*> planks;
  IFramePlankHandler* key = nullptr;
  std::string smallest;
};

API_Guid DrawingOf(IFramePlankHandler& plank) {
  const CFrameRelation* link = plank.GetRelations().FirstOfType(kRelProjLink);
  return link != nullptr ? link->guid : API_Guid{};
}

bool IsDrawingItem(Int32 type) { return type == 0 || (type >= kRelDrawingItemFirst && type <= kRelDrawingItemLast); }

// Deletes the drawing's elements a plank's preparation collected.
void DeleteCollected(CFrameCmdContext& ctx, const kl::GuidSet& guids) {
  for (const API_Guid& guid : guids) ctx.Scope().DeleteElem(guid);
}

// Whether the host still has the element: the test the relation sets prune by.
bool StillThere(const API_Guid& guid) { return HostElementFilter(&guid, 0, 0, nullptr) != 0; }

// Whether the frame shows exactly the group's planks under the same IDs, with a
// copy of its still the key plank's equal. The frame's set is read as stored,
// without dropping the relations to elements that are gone: the relations this
// asks about are looked up in the host one by one (as reading the set whole would
// look up all of them), and a gone one counts for nothing, as in the set pruned.
bool IsCurrent(CFrameCmdContext& ctx, const SGroup& group, const CFrameElemRelations& frame) {
  bool copyEqual = false;
  std::set<API_Guid, kl::GuidLess> shown;
  for (const auto& entry : frame.relations.Relations()) {
    const CFrameRelation& r = entry.second;
    if (r.type == kRelDrawingSource && StillThere(r.guid)) shown.insert(r.guid);
    if (r.type == kRelFrameProjItem && !copyEqual && StillThere(r.guid)) {
      IFramePlankHandler* copy = ctx.GetPlank(r.guid, true);
      copyEqual = copy != nullptr && copy->CompareTyped(*group.key, 0) == 0;
    }
  }
  if (!copyEqual) return false;
  std::vector<std::string> ids;
  for (IFramePlankHandler* plank : group.planks) {
    if (shown.erase(plank->Guid()) == 0) return false;
    ids.push_back(plank->GetIdX());
  }
  if (!shown.empty()) return false;
  std::vector<std::string> sorted;
  PlankDrawingName("", ids, sorted);
  return sorted == frame.relations.Texts();
}

// Reads the drawing's frame: whether it has relations to go by. A frame that is
// gone has none; one the host cannot read fails the run, since its drawing would
// be made a second time beside it. `asStored` keeps the relations to elements that
// are gone (and answers whether any are stored).
bool ReadFrame(const API_Guid& guid, CFrameElemRelations& frame, bool asStored = false) {
  frame.relations.keep = asStored;
  const bool any = frame.OpenGuid(guid, false);
  if (frame.error == APIERR_BADID || frame.error == APIERR_DELETED) return false;
  if (frame.error != NoError) kl::ThrowAcadExceptionGuid(frame.error, guid, "The plank drawing's frame cannot be read");
  return any;
}

// Whether a set read as stored reads the same pruned as the whole read would:
// false where the whole read would look further (an owner relation it checks for
// damage), so the frame is read whole again.
bool StoredReadSuffices(const CFrameElemRelations& frame) {
  for (const auto& entry : frame.relations.Relations())
    if (entry.second.type == kRelMemberOf) return false;
  return true;
}

}  // namespace

Int32 CFrameProjHandler::UpdateList(CFrameCmdContext& ctx, CFrameDrawingList& list, CFrameProjSettings& settings) {
  ctx.Scope().SwitchToFloorPlan();
  kl::CAcadWaitCursor wait;
  std::vector<SGroup> groups;
  for (auto& [key, planks] : list.shownElements) {
    SGroup group;
    group.planks = planks;
    group.key = key;
    group.smallest = SmallestPlankId(planks);
    groups.push_back(group);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const SGroup& a, const SGroup& b) {
    return strcasecmp(a.smallest.c_str(), b.smallest.c_str()) < 0;
  });

  // First pass: each group keeps the drawing of its first plank unless an earlier
  // group took it; a plank that shows elsewhere leaves that drawing.
  std::set<API_Guid, kl::GuidLess> taken;
  std::vector<API_Guid> frames(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    SGroup& group = groups[g];
    if (group.planks.empty()) continue;
    const API_Guid first = DrawingOf(*group.planks.front());
    if (!IsNullGuid(first) && taken.insert(first).second) frames[g] = first;
    for (IFramePlankHandler* plank : group.planks) {
      const API_Guid own = DrawingOf(*plank);
      if (IsNullGuid(own) || (!IsNullGuid(frames[g]) && own == frames[g])) continue;
      kl::GuidSet collected;
      plank->PrepareProjUpdate(&collected, true);
      DeleteCollected(ctx, collected);
    }
  }

  // The room the story's frames take is read when the first drawing is built: a run
  // whose drawings are all current reads none of the story. Until then the run has
  // written nothing that would change what it reads.
  CFrameDrawingRow row;
  bool rowCollected = false;
  std::set<API_Guid, kl::GuidLess> used;
  Int32 count = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    SGroup& group = groups[g];
    if (group.planks.empty()) continue;
    kl::CAcadWaitCursor groupWait;
    bool forced = settings.forceChanged;
    if (!forced) {
      for (IFramePlankHandler* plank : group.planks) {
        double force = 0;
        if (plank->GetProp(kPropForceUpdateProj, force) && force != 0) {
          plank->SetProp(kPropForceUpdateProj, 0);
          forced = true;
          break;
        }
      }
    }
    count += Int32(group.planks.size());

    const API_Guid keyFrame = DrawingOf(*group.key);
    CFrameElemRelations frame;
    bool readable = false;
    if (!IsNullGuid(keyFrame)) {
      if (forced) {
        readable = ReadFrame(keyFrame, frame);
      } else {
        // Read as stored: a current drawing is told without pruning the frame's set.
        // A block refused or a frame gone reads the same either way.
        const bool stored = ReadFrame(keyFrame, frame, true);
        if (stored && StoredReadSuffices(frame) && IsCurrent(ctx, group, frame)) {
          used.insert(keyFrame);
          continue;
        }
        // Read again whole (an open starts from an empty set and store).
        if (stored) readable = ReadFrame(keyFrame, frame);
      }
    }
    if (!rowCollected) {
      row.CollectStory(settings.story);
      row.SetMaxRowWidth(settings.MaxRowWidth());
      rowCollected = true;
    }

    API_Guid previousFrame{};
    std::vector<CFrameProjItem> previous;
    if (readable && used.insert(keyFrame).second) {
      previousFrame = keyFrame;
      for (const auto& entry : frame.relations.Relations())
        if (IsDrawingItem(entry.second.type)) previous.push_back(CFrameProjItem{entry.second, false});
    }

    CFramePlankDrawingRec drawing;
    BuildPlankViews(drawing, settings, *group.key);
    double x = 0, y = 0;
    KlgeoBox old;
    Int16 frameStory = settings.story;
    const Int16 runStory = settings.story;
    if (!IsNullGuid(previousFrame) && GetFrameBox(previousFrame, old, &frameStory)) {
      // The drawing is rebuilt where its frame stands, whichever storey found it.
      settings.story = frameStory;
      const KlgeoBox box{old.xMin, old.yMin, old.xMin + drawing.width, old.yMin + drawing.height};
      if (!row.Overlaps(previousFrame, previousFrame, box)) {
        x = old.xMin;
        y = old.yMin;
      } else {
        row.FindFreePlace(drawing.width, drawing.height, x, y);
      }
    } else {
      row.FindFreePlace(drawing.width, drawing.height, x, y);
    }
    const API_Guid made = CreatePlankDrawing(drawing, settings, group.planks, x, y, previousFrame, previous);
    settings.story = runStory;
    row.Record(made, KlgeoBox{x, y, x + drawing.width, y + drawing.height});
    (void)kOverlap;

    for (const CFrameProjItem& item : previous)
      if (!item.keep) ctx.Scope().DeleteElem(item.relation.guid);
    for (IFramePlankHandler* plank : group.planks) {
      // A rebuilt drawing is current: nothing is to force it again.
      plank->SetProp(kPropForceUpdateProj, 0);
      plank->SaveElem(true, false);
      plank->flags |= kElemFlagProjRebuilt;
    }
    drawing.Reset();
  }
  ctx.Scope().DeleteListedElems();
  return count;
}

Int32 CFrameProjHandler::UpdateAllFloors(CFrameCmdContext& ctx, CFrameDrawingList& list, CFrameProjSettings& settings,
                                         const kl::CElemListHolder& elements) {
  // A failure on any storey fails the whole run: the storeys done before it would
  // be kept with a drawing half made, and the command would report success.
  kl::CAcadStoryInfo stories;
  stories.Load();
  if (stories.Count() == 0) kl::ThrowAcadException(APIERR_GENERAL, "CFrameProjHandler::UpdateAllFloors: the storeys cannot be read");
  std::vector<Int16> indexes;
  for (int i = 0; i < stories.Count(); ++i) indexes.push_back(stories.at(i).index);
  std::sort(indexes.begin(), indexes.end());
  // A drawing is found from every storey one of its planks stands on: each plank
  // is looked at once.
  Int32 count = 0;
  kl::GuidSet done;
  for (const Int16 story : indexes) {
    settings.story = story;
    list.CollectStory(ctx, story, elements, true, true);
    CFrameDrawingList::ShownMap left;
    for (auto& [key, planks] : list.shownElements) {
      std::vector<IFramePlankHandler*> kept;
      for (IFramePlankHandler* plank : planks)
        if (done.insert(plank->Guid()).second) kept.push_back(plank);
      if (!kept.empty()) left[kept.front()] = kept;
    }
    list.shownElements = std::move(left);
    count += UpdateList(ctx, list, settings);
  }
  return count;
}

Int32 RunPlankDrawingCommand(CFrameCmdContext& ctx, CFrameProjSettings& settings, bool& updatedAll) {
  kl::CElemListHolder selection;
  const GSErrCode read = selection.FillFromSelection(0, false, false, false, true);
  if (read != NoError && read != APIERR_NOSEL) kl::ThrowAcadException(read, "the selection cannot be read");
  kl::CElemListHolder all;
  if (const GSErrCode e = all.Fill(HostElemType::Object, 0, true); e != NoError)
    kl::ThrowAcadException(e, "the elements cannot be read");
  CFrameDrawingList list;
  updatedAll = read == APIERR_NOSEL || selection.Count() == 0;
  if (updatedAll) return CFrameProjHandler::UpdateAllFloors(ctx, list, settings, all);
  list.CollectStory(ctx, settings.story, all, false, true);
  for (std::size_t i = 0; i < selection.Count(); ++i) {
    HostElementRecord element{};
    // A selected element deleted since is left out; one the host refuses to read
    // fails the command (its plank would go undrawn, reported as drawn).
    const GSErrCode err = selection.GetElem(i, element);
    if (drawobj::Gone(err)) continue;
    if (err != NoError) kl::ThrowAcadException(err, "the selection cannot be read");
    IFramePlankHandler* plank = ctx.GetPlank(element.header.guid, true);
    if (plank != nullptr && plank->IsProjection(nullptr) == 0) GroupPlank(list, *plank);
  }
  return CFrameProjHandler::UpdateList(ctx, list, settings);
}
