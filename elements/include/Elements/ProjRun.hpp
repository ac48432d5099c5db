// The records one projection drawing run passes from the element model to the
// drawing code (drawings/): the run's settings, the drawings already lying on a
// story with their print order, the projection copies earlier runs made of an
// element's planks, and the stored items of a drawing with their keep flags.
//
// Guarantees:
//   - CFrameProjSettings reads its margins from "settings/misc/projections" of the
//     materials data file it is handed: an absent, empty or unreadable number gives
//     the default (margboxes 4, margleft 1, margtop 2, margright 1, margbottom 1,
//     margproj 0.5);
//   - CFrameDrawingList::CollectStory takes every drawing frame of the story once,
//     through the frame itself or the relation chains 1001, 2001, 4001,
//     2002 → 4001, 1003 → 4001 and 1003 → 4003 → 4001; an element that cannot be
//     read, a relation naming a non-frame or a frame of another story is skipped,
//     never reported; but when it collects the shown planks too, a read the host
//     refuses of an element that is there throws kl::CAcadException (a drawing
//     left out would go without its update);
//   - CFramePrintOrder::BuildOrder nests a frame in another when all its sides lie
//     within the other's box widened by 0.001; members sort by print_order, then
//     by their top (higher first), then by GUID, a strict weak order; a container
//     that lies inside another gets no entry of its own; the entries of frames in
//     no pair follow in GUID order;
//   - ID texts are kept whole (no fixed-size truncation).
#pragma once
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/Relations.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;
class CFrameElemBase;
class IFramePlankHandler;
namespace kl {
class CElemListHolder;
}

// The print frame library part and the log drawing frame part.
constexpr const char* kPrintFramePart = "{7B0E5D21-3C4A-4F6B-9E2D-1A8C6F4B2E90}";
constexpr const char* kLogDrawingFramePart = "{554B3BEE-962C-4AE9-ACA8-E928A3C731E9}";

// The run settings of one drawing run (also embedded in every view).
struct CFrameProjSettings {
  // Constructed without data (defaults only) or from the materials data file's
  // root ("settings/misc/projections" below it).
  CFrameProjSettings() = default;
  explicit CFrameProjSettings(const XMLItem& materialsRoot) { ReadMaterials(materialsRoot); }
  // Reads the margins, the summary text node of the language and "midout".
  void ReadMaterials(const XMLItem& materialsRoot, const char* language = nullptr);

  bool notRegenerating = false;
  bool makeAnew = false;  // the drawing items are made anew instead of updated
  Int16 story = 0;
  Int32 layer = -1;  // -1: no usable host layer
  std::string layerName;
  // The elevation drawings are made on `story` (the projection context): set when
  // the run was given a drawing story.
  bool drawingContext = false;

  // The stored dimension-drawing preferences; none are kept yet.
  void LoadPrefs() {}
  // The host layer of layerName: -1 when there is none (a missing one is not
  // made); a hidden or locked one is made usable for the command (in the
  // environment it runs in now).
  Int32 ResolveLayer(const CFrameCmdContext& ctx);

  // The drawing tool's "TBPR" block (272 bytes): layer name at 0, story at 128,
  // run flags 133 (not a new drawing: children placed by hand keep their stored
  // places) and 134 (a new drawing: the plank map no longer leaves out of a group
  // the planks it holds only under other views, unless shown in every case or
  // marked), 135 (keep the dimension lines), the maximum row width at 136 (0 when
  // the block was never loaded) and 144 (no label clean-up).
  static constexpr std::size_t kTbprSize = 272;
  std::array<UInt8, kTbprSize> tbpr{};
  bool RestoresManualPos() const { return tbpr[133] != 0; }
  bool RestrictsPlanks() const { return tbpr[134] != 0; }
  bool KeepsDimLines() const { return tbpr[135] != 0; }
  bool NoCleanup() const { return tbpr[144] != 0; }
  // The two run flags the main settings give an element update: "FRS1" byte 269
  // set keeps the dimension lines of the earlier build, byte 270 set leaves the
  // labels where they stand (the element page's "Update dimension lines" and
  // "Cleanup elevations" switches).
  void SetKeepsDimLines(bool keep) { tbpr[135] = keep ? 1 : 0; }
  void SetNoCleanup(bool off) { tbpr[144] = off ? 1 : 0; }
  double MaxRowWidth() const;
  void SetMaxRowWidth(double width);

  // "settings/misc/projections" margins.
  double margBoxes = 4, margLeft = 1, margTop = 2, margRight = 1, margBottom = 1, margProj = 0.5;
  // "text_summary" of the user's language and its text; "midout" of the drill
  // dimension settings.
  XMLItem summaryNode;
  std::string summaryText;
  bool midOut = true;
  // Per plank side 1..6: what the views of a plank drawing counted.
  std::array<Int32, 6> sideCounters{};
  // A drilling dimensioned across or in depth: by side, then along, then across,
  // positions equal within 0.0005 (quantised, so the order is strict weak).
  struct SDrill {
    Int32 side = 0;
    double along = 0, across = 0;
  };
  struct SDrillLess {
    bool operator()(const SDrill& a, const SDrill& b) const;
  };
  std::set<SDrill, SDrillLess> drillsAcross, drillsDepth;
  // Every plank drawing of the run counts as changed.
  bool forceChanged = false;
};

// One drawing of a story: its frame, its box on the floor plan, its print order and
// the ID text of the element it shows.
struct SFrameDrawingItem {
  API_Guid guid{};
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  Int32 printOrder = 0;
  std::string id;
  // The element the frame shows: the target of its 4002 (shownType kRelFrameLayer),
  // else of its first 3000; 0 and a null GUID without either.
  API_Guid shown{};
  Int32 shownType = 0;
};

// The print order of a story's drawings.
class CFramePrintOrder {
 public:
  struct SEntry {
    SFrameDrawingItem item;
    std::vector<SFrameDrawingItem> members;
  };

  // Reads the frame's stored relations: the shown element is the target of its
  // 4002, else of its 3000, and gives the ID text (empty when it cannot be read);
  // print order the frame's "print_order", truncated (0 without one). The item of
  // the GUID is made or overwritten; with `append` also appended to the entries.
  void Add(const CFrameCmdContext& ctx, const API_Guid& frame, double xMin, double yMin, double xMax, double yMax,
           bool append);
  // The same with the item's values given.
  void AddItem(const SFrameDrawingItem& item, bool append);
  // Builds the entries from the items (see the head of this file).
  void BuildOrder();
  void Clear();

  const std::map<API_Guid, SFrameDrawingItem, kl::GuidLess>& Items() const { return items_; }
  const SFrameDrawingItem* Find(const API_Guid& frame) const;
  std::vector<SEntry> entries;

 private:
  std::map<API_Guid, SFrameDrawingItem, kl::GuidLess> items_;
};

// The drawings of one story and the elements they show.
class CFrameDrawingList {
 public:
  // Orders handlers by the plank grouping comparison, so equal planks share a key.
  struct SHandlerLess {
    bool operator()(IFramePlankHandler* a, IFramePlankHandler* b) const;
  };
  using ShownMap = std::map<IFramePlankHandler*, std::vector<IFramePlankHandler*>, SHandlerLess>;

  // Refills the list from the elements of the story: every drawing frame (see the
  // head of this file) is added once to the print order, and with `shown` each
  // element its frame's 3000 relations name is opened in the list's container and
  // filed under its group of equal planks; then the print order is built. Log
  // drawing frames count only with `logFrames`.
  void CollectStory(const CFrameCmdContext& ctx, Int16 storyIndex, const kl::CElemListHolder& elements, bool shown,
                    bool logFrames);

  Int16 story = 0;
  bool collected = false;
  CFrameContainerBase container;
  CFramePrintOrder printOrder;
  ShownMap shownElements;
};

// Whether the record is an object of the print frame part, or of the log drawing
// frame part when `logFrames`.
bool IsDrawingFrame(const HostElementRecord& record, bool logFrames);

// A stored item of a drawing (a relation 3001..3014 of its frame) with the keep flag
// a refresh sets on what it made or reused; what is still clear at the end is
// deleted.
struct CFrameProjItem {
  CFrameRelation relation;
  bool keep = false;
};

// Puts the relation into the items (keep clear) when it is a projection item's
// (3001..3014); true when it did.
bool PushIfProjItemRel(std::vector<CFrameProjItem>& items, const CFrameRelation& relation);

// The projection copies earlier runs made of an element's planks and boards, by
// the plank or board they show: copies a regeneration reuses are kept, the rest
// deleted at its end.
class CFramePlankMap {
 public:
  // One copy of a plank: its GUID, the relation's type and flags (flag1 the view's
  // projection id) and its keep flag.
  struct SRef {
    API_Guid copy{};
    Int32 type = 0;
    UInt8 flag1 = 0, flag2 = 0, flag3 = 0;
    bool keep = false;
  };
  struct Entry {
    std::vector<API_Guid> related;  // the copies' GUIDs, in relation order
    std::vector<SRef> refs;         // the same copies with their relations
    bool kept = false;
  };
  // Adds under the plank's GUID the copies its relations 1002 name whose own
  // relation 2002 points to one of the layers; their projection ids join the set.
  void AddRelatedPlanks(const CFrameCmdContext& ctx, const API_Guid& plank, const CFrameRelationSet& relations,
                        const kl::GuidSet& layers);
  // Adds one reference (tests, and callers that found the copy themselves).
  void AddRef(const API_Guid& plank, const SRef& ref);
  void Keep(const API_Guid& plank);
  // 1 and the reference when the plank has a copy in the view `projId`; 0 when the
  // plank has no entry; -1 when it has one but none in that view.
  int FindKind(const API_Guid& plank, int projId, const SRef** found = nullptr) const;
  // Erases the entries of the relations' GUIDs and, from every other entry, the
  // references to those GUIDs.
  void EraseGuids(const CFrameRelationSet& relations);
  // Queues for deletion (the scope's delete list) the copies of every entry not
  // kept whose own reference is not kept, then empties the map; the number of
  // copies queued.
  std::size_t DeleteUnused(const CFrameCmdContext& ctx);
  const std::map<API_Guid, Entry, kl::GuidLess>& Entries() const { return entries_; }
  const std::set<UInt32>& ProjIds() const { return projIds_; }

 private:
  std::map<API_Guid, Entry, kl::GuidLess> entries_;
  std::set<UInt32> projIds_;
};
