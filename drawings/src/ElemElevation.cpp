// The elevation drawing of an element layer (Drawings/ElemElevation.hpp).
#include "Drawings/ElemElevation.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "Boards/BoardPanel.hpp"
#include "Drawings/FreeProjHandler.hpp"
#include "Drawings/ViewDims.hpp"
#include "Drawings/ViewLabels.hpp"
#include "Drawings/ViewMarkings.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/LayerPlanks.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/Groups.hpp"
#include "SpXml/XMLException.hpp"

namespace {

double NumAttr(const XMLItem& node, const char* name, double fallback) {
  const char* text = node.IsEmpty() ? nullptr : node.GetAttr(name);
  return text != nullptr && text[0] != '\0' ? std::atof(text) : fallback;
}

bool HasLivePlank(CFrameElem& layer) {
  if (layer.Planks() == nullptr) return false;
  for (const CFrameElemPlanks::CPlank& plank : layer.Planks()->Planks())
    if (plank.handler != nullptr && plank.handler->DeleteState() == kDeleteNone) return true;
  return false;
}

// The layer's own drawing: the frame its 4001 names when that frame's 4002 leads
// back to the layer. A 4001 to a frame of another layer (a host copy of a layer
// keeps its source's data blocks) is dropped from the layer: that drawing is not
// ours to reuse or delete. When no 4001 leads to its own drawing (a link damaged,
// or pruned when read for naming nothing), a frame of the story's drawings whose 4002
// leads back to the layer is its drawing, linked again: a second drawing would
// otherwise be made beside it. `relinked` tells whether that happened.
API_Guid OwnFrame(CFrameElem& layer, const CFrameDrawingList* drawings, std::vector<CFrameProjItem>& items,
                  bool& relinked) {
  relinked = false;
  std::vector<API_Guid> foreign;
  API_Guid own{};
  for (const auto& [key, relation] : layer.Relations().Relations()) {
    if (relation.type != kRelLayerFrame) continue;
    CFrameElemRelations frame;
    frame.OpenGuid(relation.guid, false);
    if (frame.error != NoError && frame.error != APIERR_BADID && frame.error != APIERR_DELETED)
      kl::ThrowAcadExceptionGuid(frame.error, relation.guid, "The drawing's frame cannot be read");
    bool leadsBack = false;
    if (frame.error == NoError)
      for (const auto& [k2, back] : frame.relations.Relations())
        leadsBack = leadsBack || (back.type == kRelFrameLayer && back.guid == layer.GetGuid());
    // A frame that is gone is no drawing; one the host cannot read fails the run
    // (it would be made twice).
    HostElementRecord read{};
    const GSErrCode err = leadsBack ? kl::GetElemByGuid(0, relation.guid, read) : NoError;
    if (err != NoError && err != APIERR_BADID && err != APIERR_DELETED)
      kl::ThrowAcadExceptionGuid(err, relation.guid, "The drawing's frame cannot be read");
    KlgeoBox box{};
    if (leadsBack && err == NoError && IsNullGuid(own) && !GetFrameBox(relation.guid, box))
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, relation.guid, "The drawing's frame cannot be read");
    if (!leadsBack || err != NoError || !IsNullGuid(own)) {
      foreign.push_back(relation.guid);
      continue;
    }
    own = relation.guid;
    for (const auto& [k2, item] : frame.relations.Relations()) PushIfProjItemRel(items, item);
  }
  for (const API_Guid& guid : foreign) layer.Relations().RemoveGuid(guid);
  if (!IsNullGuid(own) || drawings == nullptr) return own;
  for (const auto& [candidate, listed] : drawings->printOrder.Items()) {
    if (listed.shownType != kRelFrameLayer || listed.shown != layer.GetGuid()) continue;
    CFrameElemRelations frame;
    frame.OpenGuid(candidate, false);
    if (frame.error == APIERR_BADID || frame.error == APIERR_DELETED) continue;
    if (frame.error != NoError) kl::ThrowAcadExceptionGuid(frame.error, candidate, "The drawing's frame cannot be read");
    bool leadsBack = false;
    for (const auto& [k2, back] : frame.relations.Relations())
      leadsBack = leadsBack || (back.type == kRelFrameLayer && back.guid == layer.GetGuid());
    if (!leadsBack) continue;
    KlgeoBox box{};
    if (!GetFrameBox(candidate, box))
      kl::ThrowAcadExceptionGuid(APIERR_GENERAL, candidate, "The drawing's frame cannot be read");
    own = candidate;
    for (const auto& [k2, item] : frame.relations.Relations()) PushIfProjItemRel(items, item);
    layer.Relations().Add(kRelLayerFrame, own);
    relinked = true;
    break;
  }
  return own;
}

// The frame's relations: its layer and the items kept. True when they changed.
bool SaveFrameRelations(const API_Guid& frame, const API_Guid& layer, const std::vector<CFrameProjItem>& items) {
  CFrameElemRelations relations;
  relations.OpenGuid(frame, false);
  // Saved over only what was read: a failed read would lose the frame's other blocks.
  if (relations.error != NoError) kl::ThrowAcadExceptionGuid(relations.error, frame, "The drawing's frame cannot be read");
  const std::vector<unsigned char> before = relations.relations.Serialize();
  for (Int32 type = kRelDrawingItemFirst; type <= kRelDrawingItemLast; ++type) relations.relations.RemoveType(type);
  relations.relations.Add(kRelFrameLayer, layer);
  for (const CFrameProjItem& item : items) relations.relations.Insert(item.relation);
  if (relations.relations.Serialize() == before) return false;
  if (const GSErrCode err = relations.Save(true); err != NoError)
    kl::ThrowAcadExceptionGuid(err, frame, "The drawing's frame cannot be saved");
  return true;
}

// The projection copies of each layer form one host group per drawing: a group the
// copies of an earlier build are in (a plank's first, else a board's) is taken over
// (the new copies join it) unless the drawing is made anew; an insulation board's
// copy stays out. Copies already in their layer's group change nothing. True when a
// group was made.
bool GroupLayerCopies(const CFrameElemDrawing& layout, const CFrameProjSettings& settings) {
  struct SCopy {
    CFrameElemBase* copy = nullptr;
    bool board = false;
  };
  std::map<API_Guid, std::vector<SCopy>, kl::GuidLess> byLayer;
  for (const auto& group : layout.groups) {
    for (const CFrameProjPlank& plank : group->planks)
      if (plank.layer != nullptr && plank.copy != nullptr) byLayer[plank.layer->GetGuid()].push_back({plank.copy, false});
    for (const CFrameProjGroup::CBoardCopy& board : group->boardCopies) {
      auto* master = dynamic_cast<CFrameBoardPanel*>(board.board);
      if (board.layer == nullptr || board.copy == nullptr || master == nullptr) continue;
      if (master->GetBoardKind() == kBoardKindInsulation) continue;
      byLayer[board.layer->GetGuid()].push_back({board.copy, true});
    }
  }
  bool made = false;
  for (const auto& [layer, copies] : byLayer) {
    kl::CAcadElemGroup group;
    // The group a plank's copy is in, else a board's (a layer of sheets has only
    // those): without it a drawing whose copies are grouped would group them anew.
    if (!settings.makeAnew)
      for (const bool boards : {false, true})
        for (const SCopy& each : copies)
          if (IsNullGuid(group.group) && each.board == boards && !IsNullGuid(each.copy->Elem().header.groupGuid))
            group.group = each.copy->Elem().header.groupGuid;
    for (const SCopy& each : copies)
      if (!IsNullGuid(each.copy->Guid())) group.AddElem(each.copy->Elem());
    if (group.members.empty()) continue;
    if (const GSErrCode err = group.Create(true); err != NoError)
      kl::ThrowAcadExceptionGuid(err, layer, "The drawing's copies cannot be grouped");
    made = made || !IsNullGuid(group.group);
  }
  return made;
}

}  // namespace

void ProjAnchorPoint(const KlgeoBox& box, int anchor, double& x, double& y) {
  const double cx = (box.xMin + box.xMax) / 2, cy = (box.yMin + box.yMax) / 2;
  switch (anchor) {
    case 1: x = box.xMin; y = box.yMax; return;
    case 2: x = cx; y = box.yMax; return;
    case 3: x = box.xMax; y = box.yMax; return;
    case 4: x = box.xMin; y = cy; return;
    case 5: x = cx; y = cy; return;
    case 6: x = box.xMax; y = cy; return;
    case 8: x = cx; y = box.yMin; return;
    case 9: x = box.xMax; y = box.yMin; return;
    default: x = box.xMin; y = box.yMin; return;
  }
}

bool AnchorStamp(CFrameElemDrawing& layout, IFrameProjElemChild& stamp) {
  const XMLItem node = stamp.GetLayoutNode();
  const char* id = node.IsEmpty() ? nullptr : node.GetAttr("projanchor_id");
  // A stamp placed by hand stays where it was put.
  if (id == nullptr || stamp.IsManual()) return false;
  CFrameProjGroup* group = layout.FindGroup(id);
  if (group == nullptr) return false;
  double gx = 0, gy = 0, w = 0, h = 0;
  group->GetPos(gx, gy);
  group->GetSize(w, h);
  double x = 0, y = 0;
  ProjAnchorPoint(KlgeoBox{gx, gy - h, gx + w, gy}, int(NumAttr(node, "projanchor_anchor", 1)), x, y);
  double sw = 0, sh = 0;
  stamp.GetSize(sw, sh);
  stamp.SetPos(x + NumAttr(node, "projanchor_xoff", 0), y + NumAttr(node, "projanchor_yoff", 0) + sh, sw, sh, false);
  return true;
}

bool UpdateElemElevation(CFrameElem& layer, CFrameProjEnv* env, CFrameProjSettings& settings,
                         const XMLItem& projections, CFramePlankMap& map) {
  if (!HasLivePlank(layer) && layer.Boards().empty()) return false;
  if (env == nullptr) throw std::runtime_error("ProjGetEnvX");
  const API_Guid layerGuid = layer.GetGuid();

  bool relinked = false;
  API_Guid frame = OwnFrame(layer, env->drawings, env->items, relinked);
  if (relinked)
    env->ctx.LogF(&layerGuid, "Element layer %s: its link to its drawing named no drawing of it; the drawing %s "
                              "that shows it is linked again\n",
                  layer.GetIdText().c_str(), GS::Guid(frame).ToString().c_str());
  // The frame carries the ID of the element it shows.
  const std::string elementId = layer.owner != nullptr ? layer.owner->GetId() : std::string();

  XMLItem definition = projections;
  if (definition.IsEmpty()) {
    if (layer.typeNode.IsEmpty())
      XMLException::Throw(XMLItem{}, "CFrameElem::GetElemTypeNodeX(): No definition for element type %s",
                          layer.GetElemTypeId().c_str());
    definition = layer.typeNode.GetChildByName("projections");
  }
  if (definition.IsEmpty()) {
    const bool deleted = DeleteUnflaggedProjItems(env->ctx, env->items, layerGuid, frame);
    if (deleted && !IsNullGuid(frame)) SaveFrameRelations(frame, layerGuid, env->items);
    return deleted;
  }

  CFrameElemDrawing layout;
  if (!layout.ParseLayout(env->ctx, layer, definition, &settings, env, &map)) return false;
  AlignParallelViews(layout.groups);
  layout.Size();
  const double width = layout.width + 2 * kDrawingMargin, height = layout.height + 2 * kDrawingMargin;

  bool changed = false;
  bool made = false;
  KlgeoBox box{};
  Int16 frameStory = 0;
  // The frame was read a moment ago: a box that cannot be read now fails the run (it
  // would be taken as an empty box and the drawing moved).
  if (!IsNullGuid(frame) && !GetFrameBox(frame, box, &frameStory))
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, frame, "The drawing's frame cannot be read");
  if (!IsNullGuid(frame) && frameStory != settings.story) {
    // Taken down: the frame and everything it holds go, the drawing is made anew on
    // the drawing story.
    // The layer's planks and boards lose their copies there, the frame's items or not.
    DropLayerDrawingCopies(layer);
    for (const CFrameProjItem& item : env->items) env->ctx.Scope().DeleteElem(item.relation.guid);
    env->items.clear();
    env->ctx.Scope().DeleteElem(frame);
    layer.Relations().RemoveGuid(frame);
    frame = API_Guid{};
    changed = true;
  }
  env->printOrder.SetMaxRowWidth(settings.MaxRowWidth());
  bool keepSize = false;
  if (!IsNullGuid(frame)) {
    KlgeoBox listed{};
    // A frame the user sized keeps its place and size; it takes the run's layer and
    // the drawing's name.
    keepSize = FrameKeepsSize(frame);
    if (keepSize) {
      changed = SetFrameNameAndLayer(frame, kPrintFrameName, settings.layer) || changed;
    } else if (!layout.IsManual() && env->printOrder.PlaceDrawing(layerGuid, listed)) {
      box = listed;
      changed = true;
    } else if (!layout.IsManual() &&
               env->printOrder.Overlaps(frame, layerGuid, KlgeoBox{box.xMin, box.yMin, box.xMin + width, box.yMin + height})) {
      // Grown into another drawing: a free place for it.
      double x = 0, y = 0;
      env->printOrder.FindFreePlace(width, height, x, y);
      box = KlgeoBox{x, y, x + width, y + height};
      changed = true;
    }
  } else {
    double x = 0, y = 0;
    if (layout.IsManual()) {
      layout.ManualCorner(x, y);
      x -= kDrawingMargin;
      y -= kDrawingMargin;
    } else {
      env->printOrder.FindFreePlace(width, height, x, y);
    }
    frame = CreateFrame(settings, x, y, width, height, elementId);
    box = KlgeoBox{x, y, x + width, y + height};
    made = changed = true;
  }
  layout.SetPos(box.xMin + kDrawingMargin, box.yMin + kDrawingMargin);
  if (made) layer.Relations().Add(kRelLayerFrame, frame);

  // Each view's copies, then the view's plank settings and script on them, then its
  // markings with the clean-up of the copies' labels, frame and contour lines and
  // element markers, then its dimension lines.
  for (auto& group : layout.groups) {
    changed = group->CreateProjElems(layer, *env, map, frame, settings.story, settings.layer) || changed;
    changed = group->ApplyProjSettings(env->ctx) || changed;
    CFrameViewMarkings markings(layout, *group, layer);
    const XMLItem marking = group->node.IsEmpty() ? XMLItem{} : group->node.GetChildByName("elemmarkings");
    if (!marking.IsEmpty()) markings.DoMarkings(marking);
    // The copies' ID labels stand clear of each other and of the markings.
    if (CleanupViewLabels(*group, layer, env->ctx, settings, markings.obstacles) > 0) changed = true;
    changed = markings.CreateElems(settings) || changed;
    changed = CreateViewDimLines(*group, layer, *env, settings) || changed;
  }

  changed = GroupLayerCopies(layout, settings) || changed;

  // The master's free projections: each one drawn on a view this drawing has is
  // rebuilt beside it; one whose view is gone leaves the list, logged.
  FreeProjList& free = layer.Data().projections;
  for (auto it = free.begin(); it != free.end();) {
    const Int32 view = (*it)->ViewNumber();
    if (view < 1 || std::size_t(view) > layout.groups.size()) {
      env->ctx.LogF(&layerGuid, "The free projection %d of element %s was drawn on view %d, which the drawing has no more: it is removed",
                    int((*it)->ProjectionId()), elementId.c_str(), int(view));
      it = free.erase(it);
      changed = true;
      continue;
    }
    if (layer.owner != nullptr) {
      CFrameFreeProjHandler handler;
      changed = handler.CreatePreset(*layer.owner, layer, *env, settings, **it, *layout.groups[std::size_t(view) - 1],
                                     map, frame) ||
                changed;
    }
    ++it;
  }

  const auto create = [&](std::vector<std::unique_ptr<IFrameProjElemChild>>& children, bool anchor) {
    for (auto& child : children) {
      if (anchor) AnchorStamp(layout, *child);
      API_Guid object{};
      changed = child->CreateElem(settings, object) || changed;
      if (IsNullGuid(object)) continue;
      // A reused object keeps its item.
      bool listed = false;
      for (CFrameProjItem& item : env->items)
        if (item.relation.guid == object && item.relation.type == child->relationCode) listed = item.keep = true;
      if (listed) continue;
      CFrameRelation relation;
      relation.type = child->relationCode;
      relation.guid = object;
      relation.flag1 = child->relFlag1;
      relation.flag2 = child->relFlag2;
      relation.flag3 = child->relFlag3;
      env->items.push_back(CFrameProjItem{relation, true});
    }
  };
  create(layout.cutLists, false);
  create(layout.projObjs, false);
  create(layout.stamps, true);
  create(layout.texts, false);
  create(layout.subFrames, false);

  const bool deleted = DeleteUnflaggedProjItems(env->ctx, env->items, layerGuid, frame);
  if (!made && SetFrameId(frame, elementId)) changed = true;
  if (!deleted && !changed) return false;
  const KlgeoBox drawn = keepSize ? box : KlgeoBox{box.xMin, box.yMin, box.xMin + width, box.yMin + height};
  env->printOrder.Record(layerGuid, drawn, frame);
  if (!made && !keepSize) SetFrameBox(frame, drawn);
  SaveFrameRelations(frame, layerGuid, env->items);
  return true;
}
