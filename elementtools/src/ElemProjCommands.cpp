// The projection page's operations (ElemProjCommands.hpp).
#include "ElementTools/ElemProjCommands.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "ACAPI/HostCalls.hpp"
#include "Boards/BoardOwner.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/BoardProjection.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Program.hpp"
#include "ElementTools/ElemPalette.hpp"
#include "ElementTools/ElemToolRun.hpp"
#include "Drawings/DimElem.hpp"
#include "Elements/ElemAttach.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemProjection.hpp"
#include "Elements/LayerEdits.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Sections.hpp"
#include "KlHost/UiServices.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"
#include "Trusses/Truss.hpp"

namespace {

// Handler kinds: timber planks and boards.
constexpr UInt32 kPlankAndBoard = kElemKindPlank | kElemKindBoard;
// Element filter of the items' plank list: planks and boards, a projection copy
// standing for its master.
constexpr UInt32 kItemPlankFlags = 0x56005;
// Attach kinds of AttachToLayers: the copies' own flags kept; in mode 2 also the
// projection settings of the element data.
constexpr int kAttachKind = kAttachKeepCopyFlags;
constexpr int kAttachKindSourceSettings = kAttachKeepCopyFlags | kAttachNoSiblingSettings;
// Main texts: the two clicks of the dimension line.
constexpr Int32 kStrClickBegin = 148;
constexpr Int32 kStrClickEnd = 149;
// The layer messages of the language's string lists (base + 2).
constexpr Int32 kLayerMessages = 2;
// The clip of a dimensioned projection reaches this far past the selection's extent
// on every side (metres).
constexpr double kDimStripSpare = 0.05;

// Gives the first match in the order of the set, or null. The pointer leads to an entry of the
// set, so it must not be kept past a change of that set.
const CFrameRelation* FirstOfType(const CFrameRelationSet& set, Int32 type) {
  for (const auto& [key, relation] : set.Relations())
    if (relation.type == type) return &relation;
  return nullptr;
}

// Null if nothing opens under the guid or if it is no plank; the callers skip both cases alike.
// They also find duplicates by comparing these pointers, which relies on the context giving the
// same handler for the same guid.
IFramePlankHandler* OpenPlank(const CFrameCmdContext& ctx, const API_Guid& guid) {
  CFrameElemBase* handler = ctx.GetElem(guid, kPlankAndBoard);
  return handler != nullptr ? handler->ToPlank() : nullptr;
}

// The owner layer (1003 that counts) of a plank; false when none.
bool OwnerOf(const CFrameCmdContext& ctx, const API_Guid& guid, API_Guid& layer) {
  // The layer counts only when the result is true; a plank that cannot be opened is treated like
  // one without an owner.
  IFramePlankHandler* plank = OpenPlank(ctx, guid);
  return plank != nullptr && FindOwnerRelation(plank->GetRelations(), layer);
}

void FillFromSelection(CFrameAttachElemSources& sources, Int32 type) {
  sources.sectionToParent = true;
  const GSErrCode err = sources.FillFromSelection(type, false, true, false, true);
  // An empty selection is no error here: the sets stay empty and each caller reports that in its
  // own way.
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "The selection cannot be read");
}

// One drawing the selected projections stand in.
struct ProjGroup {
  CFrameProjTarget target;
  CPlanePoly plane;
  std::vector<IFramePlankHandler*> projections;
  API_Guid element{};
};

// Sorts the projection copies by drawing plane: a copy joins the first group with the same plane
// or starts a new one. Copies on planes A, B, A give two groups, holding two copies and one. A
// copy that cannot be opened or has no target is left out, so the result may be empty.
std::vector<ProjGroup> GroupByDrawing(const CFrameCmdContext& ctx, const kl::GuidSet& projections) {
  std::vector<ProjGroup> groups;
  for (const API_Guid& guid : projections) {
    IFramePlankHandler* copy = OpenPlank(ctx, guid);
    CFrameProjTarget target;
    if (copy == nullptr || !GetProjTarget(*copy, target)) continue;
    const CPlanePoly plane = target.Plane();
    ProjGroup* group = nullptr;
    for (ProjGroup& g : groups)
      if (IsSameDrawingPlane(g.plane, plane)) {
        group = &g;
        break;
      }
    if (group == nullptr) {
      groups.push_back(ProjGroup{target, plane, {}, {}});
      // Taken only after push_back, because the growing vector may move its groups. The pointer is
      // not carried into the next round for the same reason.
      group = &groups.back();
    }
    if (std::find(group->projections.begin(), group->projections.end(), copy) == group->projections.end())
      group->projections.push_back(copy);
    // Each joining copy overwrites this, so the group ends with the element of its last copy, and
    // CreateElemProjection projects to that one.
    group->element = target.element;
  }
  return groups;
}

// With "extend to the whole element layer": the drawing's other projections of the
// planks and boards of its element layers join the group.
void ExtendToWholeLayers(const CFrameCmdContext& ctx, ProjGroup& group) {
  kl::GuidSet visited;
  std::vector<API_Guid> layers;
  // The layers are gathered before the second loop starts, because that loop appends to
  // group.projections and would upset a run over it. visited lists a layer once, however many
  // copies stand in its drawing.
  for (IFramePlankHandler* copy : group.projections)
    if (const CFrameRelation* drawn = FirstOfType(copy->GetRelations(), kRelInDrawing))
      if (visited.insert(drawn->guid).second) layers.push_back(drawn->guid);
  for (const API_Guid& layer : layers) {
    CFrameElemRelations holder;
    if (!holder.OpenGuid(layer, false)) continue;
    for (const auto& [key, relation] : holder.relations.Relations()) {
      // Just plank and board relations with the two low bits of flag2 clear are followed: 0 or 4
      // passes, while 1, 2 and 3 do not. The copies below are tested by the same bits.
      if ((relation.type != kRelLayerPlank && relation.type != kRelLayerBoard) || (relation.flag2 & 0x3) != 0) continue;
      IFramePlankHandler* plank = OpenPlank(ctx, relation.guid);
      if (plank == nullptr) continue;
      for (const auto& [k, toCopy] : plank->GetRelations().Relations()) {
        if (toCopy.type != kRelDrawingCopy || (toCopy.flag2 & 0x3) != 0) continue;
        IFramePlankHandler* copy = OpenPlank(ctx, toCopy.guid);
        CFrameProjTarget target;
        // A plank can have copies in several drawings; only those in the group's own plane join
        // it.
        if (copy == nullptr || !GetProjTarget(*copy, target) || !IsSameDrawingPlane(group.plane, target.Plane()))
          continue;
        if (std::find(group.projections.begin(), group.projections.end(), copy) == group.projections.end())
          group.projections.push_back(copy);
      }
    }
  }
}

// A truss item shows its members as solids without its 3D ID before it is projected.
// A changed truss is the environment's like any element it saved: its bodies are read
// again for the cut, and a section of the starting view that shows it is refreshed.
void PrepareTruss(const CFrameCmdContext& ctx, const HostElementRecord& record) {
  CFrameTruss truss;
  truss.Open(record.header.guid);
  kl::CParamHandler& params = truss.Params();
  const auto param = [&](const char* name) {
    double value = 0;
    params.GetNum(name, value);
    return value;
  };
  bool changed = false;
  // Sets a parameter to 0 and notes whether that changed anything. changed collects this over the
  // calls and never goes back to false, so one real change is enough for saving.
  const auto clear = [&](const char* name) {
    bool set = false;
    params.SetNumIfChanged(name, 0, &set);
    changed = changed || set;
  };
  // A finished beam polygon is handed to SetPolygons as the truss's polygon, which counts as a
  // change even if the wire flags were 0 already. Without one, the flags are cleared when the
  // truss has no finished polygon at all or iWireOther is set.
  if (truss.BeamPolygon().IsFinished()) {
    truss.SetPolygons(truss.BeamPolygon(), nullptr, false, 0, 0);
    changed = true;
    if (param("iWireBeam") != 0) {
      clear("iWireBeam");
      clear("iWireOther");
    }
  } else if (!truss.Polygon().IsFinished() || param("iWireOther") != 0) {
    clear("iWireBeam");
    clear("iWireOther");
  }
  if (param("iShowID3D") != 0) clear("iShowID3D");
  // A truss that already has the wanted state is neither saved nor read again.
  if (!changed) return;
  // The save comes before the bodies are forgotten, since bodies read again before it would still
  // show the old state.
  truss.Save();
  kl::ForgetElemBodies(truss.Elem().header.guid);
  ctx.Scope().NoteSavedInSection(false, truss.Elem().header.guid);
}

// The two clicks of the dimension line; false when cancelled.
bool PickDimLine(const CFrameServices& services, API_Coord& begin, API_Coord& end) {
  // begin and end are assigned only after the second click, so cancelling either click leaves the
  // caller's points untouched.
  HostGetPointRecord first{};
  std::snprintf(first.prompt, sizeof first.prompt, "%s", services.Str(kStrClickBegin).c_str());
  if (HostInteraction_GetPoint(&first) != NoError) return false;
  HostGetPointRecord second{};
  std::snprintf(second.prompt, sizeof second.prompt, "%s", services.Str(kStrClickEnd).c_str());
  if (HostInteraction_GetPoint(&second) != NoError) return false;
  begin = API_Coord{first.pos.x, first.pos.y};
  end = API_Coord{second.pos.x, second.pos.y};
  return true;
}

}  // namespace

// --- the selection sorted -------------------------------------------------------------------

bool CFrameAttachElemSources::Filter(const HostElementRecord& element, GSErrCode& /*error*/) {
  // Elements that are not library objects pass only if the caller asked for them, as
  // CreateElemProjection does.
  if (element.header.typeID != HostElemType::Object) return acceptOthers;
  const API_Guid& guid = element.header.guid;
  if (ctx_.Services().Kinds().IsLibPartOf(element.object.libInd, FramePart::Element)) {
    layers.insert(guid);
    hasLayer = true;
    return true;
  }
  IFramePlankHandler* plank = OpenPlank(ctx_, guid);
  if (plank == nullptr) return acceptOthers;
  // A master relation marks the plank as a projection copy. Outside owner mode the copy and its
  // master are both noted, so callers can work on either.
  const CFrameRelation* master = FirstOfType(plank->GetRelations(), kRelMaster);
  if (master != nullptr && !ownerMode) {
    projections.insert(guid);
    masters.insert(master->guid);
    hasProjection = true;
    return true;
  }
  if (master == nullptr && !ownerMode) {
    plain.insert(guid);
    hasPlain = true;
    return true;
  }
  API_Guid owner{};
  // Reached only in owner mode, where a plank merely names its element layer. A copy is looked up
  // through its master, since the owner is sought on the real plank. A plank without an owner adds
  // nothing but is still accepted.
  if (OwnerOf(ctx_, master != nullptr ? master->guid : guid, owner)) {
    layers.insert(owner);
    hasLayer = true;
  }
  return true;
}

std::vector<API_Guid> CollectProjItems(const CFrameServices& services) {
  CFrameOpEnv own(services, true);
  kl::CElemListHolder selection;
  ReadSelection(selection, 0);
  std::vector<API_Guid> items;
  kl::GuidSet seen;
  for (std::size_t i = 0; i < selection.Count(); ++i) {
    const kl::CElemListHolder::CElem* item = selection.GetItem(i);
    if (item == nullptr) continue;
    API_Guid guid = item->guid;
    // Element layers stay items themselves; other objects are opened as planks to see whether they
    // stand for a master.
    if (item->type == HostElemType::Object && !services.Kinds().IsLibPartOf(item->libInd, FramePart::Element))
      if (IFramePlankHandler* plank = OpenPlank(own.Context(), guid)) {
        double projOnly = 0;
        plank->GetParams().GetNum("iIsProjOnly", projOnly);
        const CFrameRelation* master = FirstOfType(plank->GetRelations(), kRelMaster);
        // Both conditions are needed: a copy whose iIsProjOnly is 0 remains an item of its own.
        if (projOnly != 0 && master != nullptr) guid = master->guid;
      }
    // Keeps the order of the selection and drops repeats. A projection-only copy selected together
    // with its master therefore gives one item.
    if (seen.insert(guid).second) items.push_back(guid);
  }
  return items;
}

bool HasHostSourceItems(const std::vector<API_Guid>& items) {
  for (const API_Guid& guid : items) {
    HostElementRecord record{};
    // An item that cannot be read is passed over, so true needs at least one readable element that
    // is not a library object.
    if (kl::GetElemByGuid(0, guid, record) == NoError && record.header.typeID != HostElemType::Object) return true;
  }
  return false;
}

namespace {
struct SProjDimDialogEntry {
  ProjDimDialog dialog;
};
}  // namespace

// Returned by reference, so the dialog can be set from elsewhere. While the entry is empty,
// CreateElemProjection answers a request for a dimension line with kNoDialog.
ProjDimDialog& ProjDimDialogEntry() { return Program().Get<SProjDimDialogEntry>().dialog; }

// --- "Create projection" ----------------------------------------------------------------------

CFrameProjRunResult CreateElemProjection(const CFrameServices& services, const std::vector<API_Guid>& items,
                                         const CFrameProjToolSettings& settings, bool withDimLine,
                                         const CklgeoPoly* marquee) {
  // First checks the input and groups the selected projections, then asks for the dimension line,
  // and only then projects inside one tool command. The items say what is projected, the selection
  // says into which drawings. Each return before RunElemToolCommand gives its reason in status and
  // leaves the elements unchanged.
  CFrameProjRunResult result;
  CFrameOpEnv env(services, true);
  CFrameAttachElemSources sources(env.Context());
  sources.acceptOthers = true;
  FillFromSelection(sources, 0);
  if (items.empty()) {
    result.status = EProjRun::kNoItems;
    return result;
  }
  std::vector<ProjGroup> groups = GroupByDrawing(env.Context(), sources.projections);
  if (groups.empty()) {
    result.status = EProjRun::kNoProjection;
    return result;
  }

  // The dimension line: its options, then its two clicks.
  SFrameProjDimPrefs dimSettings = SFrameProjDimPrefs::Defaults();
  CFrameDimElem dimLine;
  CFrameProjDimCollector collector;
  if (withDimLine) {
    const ProjDimDialog& dialog = ProjDimDialogEntry();
    if (!dialog) {
      result.status = EProjRun::kNoDialog;
      return result;
    }
    dimSettings.Read(services.Config());
    XMLItem preset;
    if (!dialog(dimSettings, preset)) {
      result.status = EProjRun::kCancelled;
      return result;
    }
    // Written before the clicks, so the chosen options are kept even if the line is cancelled
    // afterwards.
    dimSettings.Write(services.Config());
    // The dialog can also turn the line off; the projection then goes on without any clicks.
    withDimLine = dimSettings.WantsDimensionLine();
    if (withDimLine) {
      // Another tool input is still running, so no second one is started on top of it.
      if (gToolBusy) {
        result.status = EProjRun::kCancelled;
        return result;
      }
      API_Coord begin{}, end{};
      {
        // The scope covers just the two clicks and ends on a cancel too. It keeps the busy state
        // away from the dialog before and the projection after.
        CFrameToolBusyScope busy;
        if (!PickDimLine(services, begin, end)) {
          result.status = EProjRun::kCancelled;
          return result;
        }
      }
      // Init takes a point and a direction, so the second click becomes an offset: clicks at (1,
      // 2) and (4, 6) give (3, 4). The story comes from the first group, the only one that gets
      // the line.
      dimLine.Init(begin, API_Coord{end.x - begin.x, end.y - begin.y}, groups.front().target.story,
                   preset.IsEmpty() ? XMLItem() : preset.GetChildByPath("dimlinesettings"));
      // The collector takes its frame from the line itself, so the positions it gathers can be
      // added to the line as they are.
      collector.origin = dimLine.Origin();
      collector.direction = dimLine.Direction();
    }
  }

  CFrameProjFillSettings fills;
  fills.depth = settings.type == 1 ? 1 : 0;
  fills.place = settings.place == 1 ? 1 : 0;
  fills.fillInd = settings.fill1;
  fills.outlineType = settings.fill2;
  fills.fillPen = settings.fillPen;
  fills.bkgPen = settings.bkgPen;
  fills.layer = settings.layer;
  fills.layerName = settings.layerName;
  CFrameProjDimOptions dimOptions;
  dimOptions.minPoint = dimSettings.addMin != 0;
  dimOptions.midPoint = dimSettings.addMiddle != 0;
  dimOptions.maxPoint = dimSettings.addMax != 0;
  dimOptions.createFills = dimSettings.createProjections != 0;

  RunElemToolCommand(env, [&] {
    settings.Store(services.Config());
    // All items are read, and trusses prepared, before the first group. An unreadable item thus
    // ends the command while nothing is projected yet.
    for (const API_Guid& guid : items) {
      HostElementRecord record{};
      if (const GSErrCode err = kl::GetElemByGuid(0, guid, record); err != NoError)
        kl::ThrowAcadExceptionGuid(err, guid, "CFrameElemProjTool - an item to project cannot be read");
      if (CFrameTruss::IsTruss(record)) PrepareTruss(env.Context(), record);
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
      ProjGroup& group = groups[i];
      // Only the first drawing gets the dimension options, the collector and the strip; the other
      // groups are projected without them.
      const bool first = i == 0 && withDimLine;
      CklgeoPoly strip;
      const CklgeoPoly* clip = nullptr;
      if (first && (dimSettings.selectionLimits != 0 || dimSettings.addSelectionMin != 0 ||
                    dimSettings.addSelectionMax != 0)) {
        // The added copies are only measured. They widen the extent to the whole layers, while the
        // items to project stay the same.
        if (dimSettings.extendToLayer != 0) ExtendToWholeLayers(env.Context(), group);
        KlgeoBox extent{};
        bool measured = false;
        const double x1 = collector.origin.x, y1 = collector.origin.y;
        // The last argument stays true until a copy could be measured, so the first one starts the
        // extent and the following ones widen it. If none can be measured, no end positions are
        // added and no strip is made.
        for (IFramePlankHandler* copy : group.projections)
          if (MeasureProjCopy(*copy, collector, extent, !measured)) measured = true;
        if (measured) {
          // The y values of the extent run along the line, so yMin and yMax are positions on it.
          if (dimSettings.addSelectionMin != 0) dimLine.AddPosition(extent.yMin);
          if (dimSettings.addSelectionMax != 0) dimLine.AddPosition(extent.yMax);
          if (dimSettings.selectionLimits != 0) {
            // The strip in the line's frame (across, along) back in the drawing.
            const double a0 = extent.xMin - kDimStripSpare, a1 = extent.xMax + kDimStripSpare;
            const double l0 = extent.yMin - kDimStripSpare, l1 = extent.yMax + kDimStripSpare;
            const API_Coord d = collector.direction;
            const API_Coord left{-d.y, d.x};  // across: negative on the left
            // Turns a position in the line's frame into drawing coordinates. With the origin at
            // (10, 10) and the direction (1, 0), at(2, 5) lies 5 along the line and 2 to its
            // right, at (15, 8).
            auto at = [&](double across, double along) {
              return API_Coord{x1 + d.x * along - left.x * across, y1 + d.y * along - left.y * across};
            };
            // The corners are given in order round the rectangle, so the outline does not cross
            // itself.
            for (const API_Coord& p : {at(a0, l0), at(a1, l0), at(a1, l1), at(a0, l1)}) strip.AddPoint(p.x, p.y);
            strip.CloseContour();
            strip.Finish();
            // Without a finished marquee the strip stays as measured; otherwise it is narrowed to
            // an area common to both.
            if (marquee != nullptr && marquee->IsFinished()) {
              CklgeoPolyResultList common;
              Int16 error = 0;
              CklgeoPoly::Intersection(strip, *marquee, common, error, nullptr, true);
              strip = common.empty() ? CklgeoPoly() : common[0];
            }
            // clip points at strip, which lives for one round of the loop, so it must be used
            // before the round ends.
            if (strip.IsFinished()) clip = &strip;
          }
        }
      }
      // A copy takes the element, so the target stored in the group stays as it was found.
      CFrameProjTarget target = group.target;
      target.element = group.element;
      const CFrameProjResult projected = ProjectElemsToTarget(
          env.Context(), items, target, fills, clip, first ? &dimOptions : nullptr, first ? &collector : nullptr);
      result.count += projected.pieces;
      result.missed += projected.missed;
      ++result.groups;
    }
    // The line is made after all the groups, when the collector holds the positions found while
    // projecting the first one.
    if (withDimLine) {
      for (const double p : collector.positions) dimLine.AddPosition(p);
      // A dimension needs two points. With fewer no line is made, and the projections stand
      // without it.
      if (dimLine.PointCount() > 1) {
        Int32 layer = dimLine.Layer();
        GSErrCode err = NoError;
        if (!EnsureLayerUsable(layer, nullptr, EnvOwn().LangRecord().strBase + kLayerMessages, false, &err,
                               kLayerMayShow | kLayerMayUnlock) &&
            err != NoError)
          kl::ThrowAcadException(err, "CFrameElemProjTool - the layer of dimension lines cannot be used");
        dimLine.SetLayer(layer);
        result.dimension = dimLine.CreateElem();
      }
    }
    return true;
  });
  return result;
}

// --- attach and detach ----------------------------------------------------------------------

CFrameAttachResult AttachDetach(const CFrameServices& services, bool attach, int mode,
                                const std::vector<API_Guid>& items) {
  // First gathers the target layers and the planks, then edits element by element inside one tool
  // command. When attaching, the selection gives the layers and the items give the planks. When
  // detaching without items, the selected planks themselves are taken off their owners.
  CFrameAttachResult result;
  CFrameOpEnv env(services);
  CFrameAttachElemSources sources(env.Context());
  // With items listed for detaching, the selection only has to name the element layers, so its
  // planks are turned into their owners.
  sources.ownerMode = !attach && !items.empty();
  FillFromSelection(sources, HostElemType::Object);
  std::vector<IFramePlankHandler*> projHandlers;
  kl::GuidSet sourceSet;
  bool onSources = false;

  if (!attach) {
    // Noted before the projections add their layers: plain planks bring in their owners only if
    // the selection itself gave no layer.
    const bool hadLayers = !sources.layers.empty();
    for (const API_Guid& guid : sources.projections)
      if (IFramePlankHandler* copy = OpenPlank(env.Context(), guid))
        if (const CFrameRelation* drawn = FirstOfType(copy->GetRelations(), kRelInDrawing))
          sources.layers.insert(drawn->guid);
    if (!hadLayers)
      for (const API_Guid& guid : sources.plain) {
        API_Guid owner{};
        if (OwnerOf(env.Context(), guid, owner)) sources.layers.insert(owner);
      }
    if (sources.ownerMode) {
      // The items are sorted by a second object on which owner mode is not set, so their planks
      // are kept as planks. Just its plank sets are taken over; layers among the items do not
      // become targets.
      CFrameAttachElemSources listed(env.Context());
      listed.AddGuidVector(items);
      sources.plain.insert(listed.plain.begin(), listed.plain.end());
      sources.projections.insert(listed.projections.begin(), listed.projections.end());
      sources.masters.insert(listed.masters.begin(), listed.masters.end());
    }
    // A projection is a copy, so it is its master that gets detached.
    sources.plain.insert(sources.masters.begin(), sources.masters.end());
  } else {
    CFramePlankList planks;
    {
      kl::CElemListHolder listed;
      listed.AddGuidVector(items);
      planks.AddFromList(listed, true, nullptr, nullptr, kItemPlankFlags);
    }
    for (const API_Guid& guid : sources.plain) {
      API_Guid owner{};
      if (OwnerOf(env.Context(), guid, owner)) sources.layers.insert(owner);
    }
    for (const API_Guid& guid : sources.projections) {
      IFramePlankHandler* copy = OpenPlank(env.Context(), guid);
      if (copy == nullptr) continue;
      projHandlers.push_back(copy);
      if (const CFrameRelation* drawn = FirstOfType(copy->GetRelations(), kRelInDrawing))
        sources.layers.insert(drawn->guid);
      // The layer whose drawing shows the copy and the layer owning its master may differ; both
      // become targets, and the set drops a repeat.
      if (const CFrameRelation* master = FirstOfType(copy->GetRelations(), kRelMaster)) {
        API_Guid owner{};
        if (OwnerOf(env.Context(), master->guid, owner)) sources.layers.insert(owner);
      }
    }
    // Up to here plain held the selected planks, which only served to find their layers. From now
    // on it holds the items' planks, the ones to attach.
    sources.plain.clear();
    for (const CFramePlankList::Entry& e : planks.Entries())
      if (e.plank != nullptr) sources.plain.insert(e.plank->Guid());
    // Walls, slabs and roofs as the items make them the sources of the selected
    // element layers; no items are no sources (never an element's sources replaced
    // by nothing).
    if ((sources.layers.empty() || sources.plain.empty()) && !items.empty()) {
      onSources = true;
      // All or nothing: one item that is unreadable or is no wall, slab or roof turns this off,
      // and a partly filled sourceSet is then not used.
      for (const API_Guid& guid : items) {
        HostElementRecord record{};
        const GSErrCode err = kl::GetElemByGuid(0, guid, record);
        const Int32 type = record.header.typeID;
        if (err != NoError ||
            (type != HostElemType::Wall && type != HostElemType::Slab && type != HostElemType::Roof)) {
          onSources = false;
          break;
        }
        sourceSet.insert(guid);
      }
    }
  }
  // Replacing the sources needs no planks, so an empty plain counts as nothing to do only when
  // onSources is false.
  if (sources.layers.empty() || (!onSources && sources.plain.empty())) {
    result.nothingDone = true;
    return result;
  }

  // These relations are both the attach targets and the worklist of the loop below.
  std::vector<CFrameRelation> remaining;
  for (const API_Guid& layer : sources.layers) {
    CFrameRelation relation;
    relation.type = kRelMemberOf;
    relation.guid = layer;
    // Modes 1 and 2 give 1, mode 0 gives 0.
    relation.flag2 = mode > 0 ? 1 : 0;
    remaining.push_back(relation);
  }
  const std::vector<API_Guid> plain(sources.plain.begin(), sources.plain.end());
  RunElemToolCommand(env, [&] {
    if (onSources) {
      // Open is handed done as well, so that an element with several selected layers gets its
      // sources set once.
      kl::GuidSet done;
      for (const API_Guid& layer : sources.layers) {
        if (done.count(layer) != 0) continue;
        CFrameElemParent element;
        if (!element.Open(env.Context(), layer, true, &done)) continue;
        SetSourceElems(element, sourceSet);
        element.Save();
      }
      return true;
    }
    // Each round opens the element of the first layer left and deals with that element's layers
    // together. If layers a and b belong to one element and c to another, two rounds are enough.
    while (!remaining.empty()) {
      const std::size_t before = remaining.size();
      CFrameElemParent element;
      if (!element.Open(env.Context(), remaining.front().guid, true)) break;
      for (std::size_t i = 0; i < plain.size(); ++i) {
        // Has to be asked before OpenPlank, which may put the plank into the container. Only a
        // plank opened here gets the per-command flags; one already open keeps its own.
        const bool wasOpen = env.GetContainer().Find(plain[i]) != nullptr;
        IFramePlankHandler* plank = OpenPlank(env.Context(), plain[i]);
        if (plank == nullptr) continue;
        if (!wasOpen) plank->flags |= kElemFlagsPerCommand;
        if (attach)
          element.AttachToLayers(env.Context(), *plank, remaining, nullptr,
                                 projHandlers.empty() ? nullptr : &projHandlers,
                                 mode == 2 ? kAttachKindSourceSettings : kAttachKind, nullptr, i + 1 == plain.size());
        else
          element.DetachPlank(env.Context(), *plank);
      }
      // When detaching, the layers of the opened element are struck off here. When attaching, the
      // list was handed to AttachToLayers above.
      if (!attach)
        for (auto& layer : element.layers) {
          const API_Guid guid = layer->GetGuid();
          remaining.erase(std::remove_if(remaining.begin(), remaining.end(),
                                         [&](const CFrameRelation& r) { return r.guid == guid; }),
                          remaining.end());
        }
      // The element is saved before its drawing is refreshed, so the refresh follows the saved
      // state.
      element.Save();
      // Its drawing's cut lists, counts and weights follow the planks it now has.
      RefreshElemDrawing(env.Context(), element);
      // A round that took nothing off the list would repeat for ever, so it ends the loop.
      if (remaining.size() == before) break;
    }
    return true;
  });
  // Counts the target layers gathered, not the planks: five planks attached to two layers give 2.
  result.count = int(sources.layers.size());
  return result;
}
