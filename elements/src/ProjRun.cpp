// The records of a projection drawing run (Elements/ProjRun.hpp).
#include "Elements/ProjRun.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlgeoSpace/Acad3DCollision.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

// A margin: an absent, empty or non-finite number gives the default.
double Margin(const XMLItem& node, const char* name, double fallback) {
  const char* text = node.IsEmpty() ? nullptr : node.GetAttr(name);
  if (text == nullptr || text[0] == '\0') return fallback;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // strtod stops at the first character it cannot use, so "4mm" gives 4, while "abc" leaves end at
  // text and gives the default.
  return end != text && std::isfinite(value) ? value : fallback;
}

// Drilling positions are equal within this.
constexpr double kDrillTolerance = 0.0005;
// Lengths of a position on its grid of kDrillTolerance, so equal means the same cell.
long long Cell(double value) { return std::llround(value / kDrillTolerance); }

// Nesting tolerance of drawing boxes, and the tolerance of two tops.
constexpr double kInsideTolerance = 0.001;
constexpr double kTopTolerance = 1e-4;

bool Inside(const SFrameDrawingItem& inner, const SFrameDrawingItem& outer) {
  // The tolerance widens the outer box on each side: an inner left edge at 0.9995 still lies
  // inside an outer one at 1.
  return inner.xMin >= outer.xMin - kInsideTolerance && inner.yMin >= outer.yMin - kInsideTolerance &&
         inner.xMax <= outer.xMax + kInsideTolerance && inner.yMax <= outer.yMax + kInsideTolerance;
}

Int32 PartIndex(const char* guid) {
  return kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(guid));
}

}  // namespace

// --- run settings ------------------------------------------------------------------

void CFrameProjSettings::ReadMaterials(const XMLItem& root, const char* language) {
  // An empty node is passed on at each step instead of returning early, so a missing root or
  // branch still sets every margin to its default and clears the summary text of an earlier read.
  const XMLItem misc = root.IsEmpty() ? XMLItem{} : root.GetChildByPath("settings/misc");
  const XMLItem node = misc.IsEmpty() ? XMLItem{} : misc.GetChildByName("projections");
  margBoxes = Margin(node, "margboxes", 4);
  margLeft = Margin(node, "margleft", 1);
  margTop = Margin(node, "margtop", 2);
  margRight = Margin(node, "margright", 1);
  margBottom = Margin(node, "margbottom", 1);
  margProj = Margin(node, "margproj", 0.5);
  summaryNode = node.IsEmpty() ? XMLItem{} : node.GetChildByName("text_summary");
  summaryText.clear();
  if (!summaryNode.IsEmpty()) {
    // The text of the language ("text" children with "lang"), else the first.
    XMLItem chosen;
    for (Int32 i = 0; i < summaryNode.GetChildCount(); ++i) {
      const XMLItem child = summaryNode.GetChild(i);
      if (std::strcmp(child.GetName(), "text") != 0) continue;
      const char* lang = child.GetAttr("lang");
      // The first text child is held as the fallback and a language match replaces it. With
      // children "en" and "de", the language "DE" picks the second and "fr" stays with the first.
      if (chosen.IsEmpty()) chosen = child;
      if (language != nullptr && lang != nullptr && strcasecmp(lang, language) == 0) {
        chosen = child;
        break;
      }
    }
    if (!chosen.IsEmpty()) summaryText = chosen.GetTextByPathOrEmpty(nullptr, true);
  }
  const XMLItem drill = node.IsEmpty() ? XMLItem{} : node.GetChildByPath("dimsettings/drill");
  // Without a drill node midOut is on; a midout of 0 turns it off.
  midOut = drill.IsEmpty() || drill.GetAttrInt("midout", 1) != 0;
}

Int32 CFrameProjSettings::ResolveLayer(const CFrameCmdContext& ctx) {
  // An empty name and a layer the host does not know both give -1, so callers must test for it
  // before using the index.
  if (layerName.empty()) return -1;
  HostAttributeRecord record{};
  if (!kl::GetLayerByName(layerName.c_str(), record)) return -1;
  // The index is copied out first, because the record is reset on the next line.
  const Int32 index = record.header.index;
  kl::ResetAttribute(record);
  // The check needs an open operation environment; without one the index is returned unchecked.
  if (CFrameOpEnv* env = ctx.Innermost()) env->CheckLayer(index, false, false);
  return index;
}

double CFrameProjSettings::MaxRowWidth() const {
  double width = 0;
  // The width lies as a raw double in bytes 136 to 143 of tbpr. memcpy reads it without relying on
  // alignment, and SetMaxRowWidth must keep to the same offset.
  std::memcpy(&width, tbpr.data() + 136, sizeof width);
  return width;
}

void CFrameProjSettings::SetMaxRowWidth(double width) { std::memcpy(tbpr.data() + 136, &width, sizeof width); }

bool CFrameProjSettings::SDrillLess::operator()(const SDrill& a, const SDrill& b) const {
  // Positions are compared by grid cell, not by their difference, since "closer than a tolerance"
  // is not transitive and would break the ordering a sorted container needs. 0.1000 and 0.1002
  // both fall in cell 200 and are equal; 0.1003 falls in cell 201 and is not.
  if (a.side != b.side) return a.side < b.side;
  if (Cell(a.along) != Cell(b.along)) return Cell(a.along) < Cell(b.along);
  return Cell(a.across) < Cell(b.across);
}

// --- print order -------------------------------------------------------------------

void CFramePrintOrder::Clear() {
  items_.clear();
  entries.clear();
}

const SFrameDrawingItem* CFramePrintOrder::Find(const API_Guid& frame) const {
  const auto it = items_.find(frame);
  // The pointer leads into items_, so it must not be used after Clear. A frame that was not added
  // gives null.
  return it == items_.end() ? nullptr : &it->second;
}

void CFramePrintOrder::AddItem(const SFrameDrawingItem& item, bool append) {
  // items_ holds one item per GUID, so adding a frame again replaces its item, whereas append adds
  // a further entry each time.
  items_[item.guid] = item;
  if (append) entries.push_back(SEntry{item, {}});
}

void CFramePrintOrder::Add(const CFrameCmdContext&, const API_Guid& frame, double xMin, double yMin, double xMax,
                           double yMax, bool append) {
  SFrameDrawingItem item;
  item.guid = frame;
  item.xMin = xMin;
  item.yMin = yMin;
  item.xMax = xMax;
  item.yMax = yMax;
  CFrameElemRelations relations;
  relations.OpenGuid(frame, false);
  // A frame whose relations cannot be read is still added, only without its shown element and id.
  if (relations.error == NoError) {
    const CFrameRelation* shown = nullptr;
    // The types are the outer loop, so a kRelFrameLayer relation wins over a kRelDrawingSource one
    // wherever the two stand in the set.
    for (Int32 type : {kRelFrameLayer, kRelDrawingSource}) {
      for (const auto& [key, relation] : relations.relations.Relations())
        if (relation.type == type) {
          shown = &relation;
          break;
        }
      if (shown != nullptr) break;
    }
    if (shown != nullptr) {
      item.shown = shown->guid;
      item.shownType = shown->type;
    }
    HostElementRecord element{};
    if (shown != nullptr && kl::GetElemByGuid(0, shown->guid, element) == NoError) {
      std::string id;
      kl::GetElemInfoString(element.header, id);
      item.id = id;
    }
  }
  kl::CParamHandler params(true);
  double order = 0;
  // The bound of 2e9 keeps the cast within Int32, and a fraction is cut off: 3.9 becomes 3. A
  // value that is missing or out of range leaves the item's initial print order.
  if (params.OpenElem(0, frame, false, false) && params.FindParam("print_order") != nullptr &&
      params.GetNum("print_order", order) && std::isfinite(order) && std::fabs(order) < 2e9)
    item.printOrder = Int32(order);
  AddItem(item, append);
}

void CFramePrintOrder::BuildOrder() {
  // The entries are rebuilt from items_ alone: first the containers with their members, then the
  // frames that nest with no other. Entries appended earlier are dropped, but their items are
  // still in items_ and come back in their new place.
  entries.clear();
  entries.reserve(items_.size());
  // The position in this list is the common index of boxes, pairs, seen, entryOf and member, so
  // its order must not change below.
  std::vector<const SFrameDrawingItem*> items;
  items.reserve(items_.size());
  for (const auto& [guid, item] : items_) items.push_back(&item);
  // The boxes are asked about once: the index's batch query builds no world.
  std::vector<std::pair<std::size_t, std::size_t>> pairs;  // (container, contained)
  {
    std::vector<CklgeoBox3D> boxes;
    boxes.reserve(items.size());
    // The flat frames get a height from 0 to 1 so that the 3D query can compare them.
    for (const SFrameDrawingItem* item : items) boxes.push_back({item->xMin, item->yMin, 0, item->xMax, item->yMax, 1});
    for (const auto& [i, j] : CklgeoAcad3DCollision::OverlappingPairs(boxes, kTopTolerance)) {
      // Overlap alone is not nesting: frames that merely cross give no pair. Either of the two may
      // be the container, so both directions are tested.
      if (Inside(*items[j], *items[i])) pairs.emplace_back(i, j);
      if (Inside(*items[i], *items[j])) pairs.emplace_back(j, i);
    }
  }
  // The pairs in the items' order, so the entries do not depend on the index.
  std::sort(pairs.begin(), pairs.end());
  // unique removes only neighbouring repeats and so relies on the sort above; a repeated pair
  // would list a member twice.
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  std::vector<bool> seen(items.size(), false);
  std::vector<std::ptrdiff_t> entryOf(items.size(), -1);
  // A container that is itself a member gets no entry: it is known as a member
  // first when its own container comes earlier, so members are marked beforehand.
  std::vector<bool> member(items.size(), false);
  for (const auto& [c, d] : pairs) member[d] = true;
  for (const auto& [c, d] : pairs) {
    // Nesting is flattened to one level. With A around B around C the pairs are A-B, A-C and B-C:
    // A's entry takes B and C, and B-C is passed over because B is itself a member.
    if (member[c]) {
      seen[c] = seen[d] = true;
      continue;
    }
    // entryOf keeps the place in entries, or -1 before the container's first pair, so its later
    // pairs extend the same entry.
    if (entryOf[c] < 0) {
      entryOf[c] = std::ptrdiff_t(entries.size());
      entries.push_back(SEntry{*items[c], {}});
    }
    entries[std::size_t(entryOf[c])].members.push_back(*items[d]);
    seen[c] = seen[d] = true;
  }
  for (SEntry& entry : entries)
    std::sort(entry.members.begin(), entry.members.end(), [](const SFrameDrawingItem& a, const SFrameDrawingItem& b) {
      // Members go by print order, then from the highest top down, and the GUID settles ties so
      // the result is repeatable. Tops are compared in steps of kTopTolerance: 2.00001 and 2.00003
      // both round to 20000 and count as level.
      if (a.printOrder != b.printOrder) return a.printOrder < b.printOrder;
      const long long ta = std::llround(a.yMax / kTopTolerance), tb = std::llround(b.yMax / kTopTolerance);
      if (ta != tb) return ta > tb;
      return kl::GuidLess()(a.guid, b.guid);
    });
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!seen[i]) entries.push_back(SEntry{*items[i], {}});
}

// --- drawing list --------------------------------------------------------------------

bool IsDrawingFrame(const HostElementRecord& record, bool logFrames) {
  if (record.header.typeID != HostElemType::Object) return false;
  const Int32 print = PartIndex(kPrintFramePart);
  // An index that is not positive stands for no part, so an object whose libInd holds such a value
  // must not match.
  if (print > 0 && record.object.libInd == print) return true;
  if (!logFrames) return false;
  const Int32 log = PartIndex(kLogDrawingFramePart);
  return log > 0 && record.object.libInd == log;
}

bool CFrameDrawingList::SHandlerLess::operator()(IFramePlankHandler* a, IFramePlankHandler* b) const {
  // Handlers for which CompareTyped gives 0 are one key, which is how shownElements gathers equal
  // elements in one list.
  return a->CompareTyped(*b, 0) < 0;
}

namespace {

const CFrameRelation* FirstOf(const CFrameRelationSet& set, Int32 type) { return set.FirstOfType(type); }

// The frame the element a drawing item or group member is reached through leads to
// (by its own frame relation, or that of a layer it relates to), or a null GUID.
API_Guid FrameThroughRelated(const API_Guid& via) {
  CFrameElemRelations related;
  related.OpenGuid(via, false);
  if (related.error != NoError) return API_Guid{};
  if (const CFrameRelation* r = FirstOf(related.relations, kRelLayerFrame)) return r->guid;
  // The search goes one layer further and no more, so layers that relate to each other cannot send
  // it in circles. The first one with a frame decides, and one that cannot be read is passed over.
  for (const auto& [key, relation] : related.relations.Relations()) {
    if (relation.type != kRelLayerLayer) continue;
    CFrameElemRelations reached;
    reached.OpenGuid(relation.guid, false);
    if (reached.error != NoError) continue;
    if (const CFrameRelation* r = FirstOf(reached.relations, kRelLayerFrame)) return r->guid;
  }
  return API_Guid{};
}

// What FrameThroughRelated answered, by the element reached: a collection asks it
// once per element, though a drawing's copies and markings all lead through one layer.
using FramesThrough = std::map<API_Guid, API_Guid, kl::GuidLess>;

// The frame a read element's relations lead to, or a null GUID.
API_Guid FrameThrough(const CFrameRelationSet& own, FramesThrough& reachedFrames) {
  // The order of the types is their precedence. A direct relation answers without reading another
  // element; only without one is the related element followed below.
  for (Int32 type : {kRelProjLink, kRelDrawingCopyLink, kRelLayerFrame})
    if (const CFrameRelation* r = FirstOf(own, type)) return r->guid;
  const CFrameRelation* via = FirstOf(own, kRelInDrawing);
  if (via == nullptr) via = FirstOf(own, kRelMemberOf);
  if (via == nullptr) return API_Guid{};
  // try_emplace puts in a null GUID only for an element not met before, so added tells whether the
  // lookup is still due. A null answer is remembered too and not looked up again.
  const auto [at, added] = reachedFrames.try_emplace(via->guid);
  if (added) at->second = FrameThroughRelated(via->guid);
  return at->second;
}

}  // namespace

void CFrameDrawingList::CollectStory(const CFrameCmdContext& ctx, Int16 storyIndex,
                                     const kl::CElemListHolder& elements, bool shown, bool logFrames) {
  // With `shown` the caller updates the drawings it is handed: one left out because
  // the host refused a read would go without its update, reported as done.
  const auto check = [shown](GSErrCode err, const API_Guid& guid) {
    // An element that is gone needs no update, so its two error codes pass even with shown set.
    if (shown && err != NoError && err != APIERR_BADID && err != APIERR_DELETED)
      kl::ThrowAcadExceptionGuid(err, guid, "The story's drawings cannot be collected");
  };
  // shownElements holds handlers handed out by container, so the two are emptied together.
  container.Clear();
  printOrder.Clear();
  shownElements.clear();
  story = storyIndex;
  collected = true;
  kl::GuidSet taken;
  FramesThrough reachedFrames;
  for (std::size_t i = 0; i < elements.Count(); ++i) {
    HostElementRecord element;  // written whole by a read that succeeds
    if (elements.GetElem(i, element) != NoError || element.header.floorInd != storyIndex) continue;
    API_Guid frame{};
    if (IsDrawingFrame(element, logFrames)) {
      frame = element.header.guid;
    } else {
      CFrameElemRelations own;
      own.OpenElem(element, false);
      check(own.error, element.header.guid);
      if (own.error != NoError) continue;
      frame = FrameThrough(own.relations, reachedFrames);
    }
    // Many elements can lead to one frame; taken lets it into the print order and the shown
    // elements once.
    if (IsNullGuid(frame) || taken.count(frame) != 0) continue;
    HostElementRecord record;  // GetElemByGuid zeroes it first
    // A frame an element of this story leads to on another story is that story's
    // drawing: boxes of different stories never nest.
    const GSErrCode read = kl::GetElemByGuid(0, frame, record);
    check(read, frame);
    if (read != NoError || !IsDrawingFrame(record, logFrames) || record.header.floorInd != storyIndex) continue;
    taken.insert(frame);
    const double x = record.object.pos.x, y = record.object.pos.y;
    // The ratios serve as the frame's width and height: a position of 2, 3 with ratios 4 and 5
    // gives a box from 2, 3 to 6, 8. Nothing is appended here because BuildOrder makes the entries
    // at the end.
    printOrder.Add(ctx, frame, x, y, x + record.object.xRatio, y + record.object.yRatio, false);
    if (!shown) continue;
    CFrameElemRelations relations;
    relations.OpenGuid(frame, false);
    check(relations.error, frame);
    for (const auto& [key, relation] : relations.relations.Relations()) {
      if (relation.type != kRelDrawingSource) continue;
      HostElementRecord shownRecord;
      const GSErrCode shownRead = kl::GetElemByGuid(0, relation.guid, shownRecord);
      check(shownRead, relation.guid);
      if (shownRead != NoError) continue;
      IFramePlankHandler* handler = container.GetPlank(shownRecord, true);
      if (handler == nullptr) continue;
      // The key is the first of the handlers that compare equal; later ones join its list.
      shownElements[handler].push_back(handler);
    }
  }
  // Nesting can only be judged once the story's frames are all in, so this stays after the loop.
  printOrder.BuildOrder();
}

// --- items and plank map ---------------------------------------------------------------

bool PushIfProjItemRel(std::vector<CFrameProjItem>& items, const CFrameRelation& relation) {
  if (relation.type < kRelDrawingItemFirst || relation.type > kRelDrawingItemLast) return false;
  items.push_back(CFrameProjItem{relation, false});
  return true;
}

void CFramePlankMap::AddRef(const API_Guid& plank, const SRef& ref) {
  Entry& entry = entries_[plank];
  // related repeats the copies of refs, so both lists must grow here and shrink together in
  // EraseGuids.
  entry.related.push_back(ref.copy);
  entry.refs.push_back(ref);
  // The three flags are packed into one number, flag1 in the lowest byte: flags 2, 1 and 3 give 2
  // + 256 + 196608 = 196866.
  projIds_.insert(UInt32(ref.flag1) | UInt32(ref.flag2) << 8 | UInt32(ref.flag3) << 16);
}

void CFramePlankMap::AddRelatedPlanks(const CFrameCmdContext& ctx, const API_Guid& plank,
                                      const CFrameRelationSet& relations, const kl::GuidSet& layers) {
  for (const auto& [key, relation] : relations.Relations()) {
    if (relation.type != kRelDrawingCopy) continue;
    CFrameElemBase* copy =
        ctx.GetElem(relation.guid, kElemKindPlank | kElemKindBoard | kElemKindLog | kElemKindHost);
    if (copy == nullptr) continue;
    const CFrameRelation* back = copy->GetRelations().FirstOfType(kRelInDrawing);
    // A copy counts only if its own kRelInDrawing relation leads back to one of the given layers;
    // copies in other drawings stay out of the map, and so out of reach of DeleteUnused.
    if (back == nullptr || layers.count(back->guid) == 0) continue;
    AddRef(plank, SRef{relation.guid, relation.type, relation.flag1, relation.flag2, relation.flag3, false});
  }
}

void CFramePlankMap::Keep(const API_Guid& plank) {
  // find is used rather than operator[], so an unknown plank does not gain an empty entry.
  auto it = entries_.find(plank);
  if (it != entries_.end()) it->second.kept = true;
}

int CFramePlankMap::FindKind(const API_Guid& plank, int projId, const SRef** found) const {
  const auto it = entries_.find(plank);
  // There are three answers: 0 for a plank not in the map, 1 for one with a copy in this
  // projection, and -1 for one that has none there. found is set only with 1 and points into refs,
  // so a later AddRef for that plank can invalidate it.
  if (it == entries_.end()) return 0;
  for (const SRef& ref : it->second.refs)
    if (ref.flag1 == UInt8(projId)) {
      if (found != nullptr) *found = &ref;
      return 1;
    }
  return -1;
}

void CFramePlankMap::EraseGuids(const CFrameRelationSet& relations) {
  kl::GuidSet gone;
  for (const auto& [key, relation] : relations.Relations()) gone.insert(relation.guid);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (gone.count(it->first) != 0) {
      // erase returns the next entry, so the iterator is advanced separately only for entries that
      // stay.
      it = entries_.erase(it);
      continue;
    }
    Entry& entry = it->second;
    entry.refs.erase(std::remove_if(entry.refs.begin(), entry.refs.end(),
                                    [&](const SRef& ref) { return gone.count(ref.copy) != 0; }),
                     entry.refs.end());
    entry.related.erase(std::remove_if(entry.related.begin(), entry.related.end(),
                                       [&](const API_Guid& guid) { return gone.count(guid) != 0; }),
                        entry.related.end());
    ++it;
  }
}

std::size_t CFramePlankMap::DeleteUnused(const CFrameCmdContext& ctx) {
  std::size_t queued = 0;
  for (const auto& [plank, entry] : entries_) {
    // Keep on a plank spares all its copies, while a ref's own keep spares just that copy. Both
    // must therefore be set before this call.
    if (entry.kept) continue;
    for (const SRef& ref : entry.refs) {
      if (ref.keep) continue;
      ctx.Scope().DeleteElem(ref.copy);
      ++queued;
    }
  }
  // Emptying the map keeps a second call from queuing the same copies again.
  entries_.clear();
  projIds_.clear();
  return queued;
}
