// CFrameSawCutCollector: the saw lines of element layers as the machine scripts ask
// for them ("mc_sawcuts"). Once per command it gathers the board outlines of every
// element layer as its element drawings show them (one saw group per drawing) and
// every visible saw-cut object, drops duplicates, gives each cut to the one group
// whose outline it lies on and numbers it by the outline edge it runs along.
//
// Guarantees:
//   - a cut collinear with a longer one over at least 0.01 is a duplicate: left out,
//     reported with its ID and ends and selected; of two equally long ones the
//     later in the list goes; overlaps below 0.01 keep both;
//   - a cut on no group or on several is left out of every layer's lines,
//     reported and selected;
//   - a layer's lines come per group, sorted by edge number with ties in collection
//     order (a strict weak order on whole numbers), in the layer's face plane;
//     reversed (ends and over-cut bits swapped, each run of consecutive edge
//     numbers in reverse order) when exactly one of "asked" and "the drawing faces
//     the other way" holds;
//   - hidden saw-cut objects are skipped with one NOTE per collection.
// An element's layers are reached through their relations (the layer object and
// its 4003 layers), their boards through the owner rule of Boards/BoardOwner.hpp.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Boards/SawCut.hpp"
#include "KlHost/GuidSet.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/CmdContext.hpp"

class CFrameBoardPanel;

// A numbered straight edge of a saw group's outlines.
struct CFrameSawEdge {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int number = 0;  // 1 + 1000 k + i, plus 1000000 on a hole contour
  int isHole = 0;
};

// The boards of one layer as one element drawing shows them.
struct CFrameSawGroup {
  int key = 0;                 // the first flag byte of the board's 1002 relation
  int story = 0;               // of the projection copy
  CPlanePoly plane;            // through the master's origin, the view as normal
  double offsetX = 0, offsetY = 0;  // the copy's position in the drawing
  double zoom = 1;             // the copy's zoom: drawing lengths per model length
  std::vector<API_Guid> copies;  // the board copies whose outlines it holds, in order
  CklgeoPolyList outlines;     // merged
  std::vector<CFrameSawLine*> sawCuts;

  // The straight edges of the outlines, numbered (see CFrameSawEdge); closing
  // edges shorter than 0.00002 are left out.
  void GetEdges(std::vector<CFrameSawEdge>& out) const;
  // The master board's outline (all contours) mapped into the plane, scaled by the
  // zoom, moved by the offset and merged into the outlines when it is more than
  // 0.001 wide and high. False when it was not added.
  bool AddBoard(CFrameBoardPanel& master);
};

class CFrameSawCutCollector {
 public:
  // The methods that open elements, name them or log take the command's context.
  CFrameSawCutCollector() = default;
  CFrameSawCutCollector(const CFrameSawCutCollector&) = delete;
  CFrameSawCutCollector& operator=(const CFrameSawCutCollector&) = delete;

  // The saw lines of one element layer (see the head comment); collects first when
  // not yet done. layerPlane is the layer's face plane, the lines' coordinates.
  void GetSawLines(const CFrameCmdContext& ctx, const API_Guid& layer, const CPlanePoly& layerPlane,
                   std::vector<CFrameSawLine>& out, bool reverse, double offset);
  // Gathers the layers' outlines and the saw-cut objects of the project.
  void Collect(const CFrameCmdContext& ctx, double offset);
  // The board outlines of the element of the layer object (the layer and its 4003
  // layers not yet in done, which join it) as their drawings show them; the
  // touched groups' outlines offset by offset when |offset| > 0.0001.
  void AddElementOutlines(const CFrameCmdContext& ctx, const API_Guid& layerObject, kl::GuidSet& done, double offset);
  // The outlines of the layer's own boards, into groups from index first on;
  // every group touched is appended to touched once.
  void AddLayerOutlines(const CFrameCmdContext& ctx, const API_Guid& layer, std::size_t first,
                        std::vector<CFrameSawGroup*>& touched);
  // Layers whose boards have no drawing of their own (sheathing seen in the
  // core's elevation): each drawing of the other layers' boards goes to the
  // candidate it looks at square on (within 1°) nearest the viewer, its boards
  // placed as that drawing's copies are; every group made is appended to touched.
  // A drawing that already shows a layer of its own (the groups from drawnFirst on,
  // made by AddLayerOutlines for this element) is not given away again: the sheets
  // drawn there keep it, whichever layer lies behind them.
  void AddToElementDrawings(const CFrameCmdContext& ctx, const std::vector<API_Guid>& candidates,
                            const std::vector<API_Guid>& layers, std::vector<CFrameSawGroup*>& touched,
                            std::size_t drawnFirst = SIZE_MAX);
  // Offsets the groups' outlines (outer contours grow, holes shrink); a group that
  // fails keeps its outlines and the warning names the element's ID.
  static void OffsetGroups(const CFrameCmdContext& ctx, const std::vector<CFrameSawGroup*>& groups, double offset,
                           const API_Guid& element);
  // The group of the layer for the board copy under key, from index first on; a
  // new one when the copy is a projection copy, else null.
  CFrameSawGroup* GetGroup(const API_Guid& layer, CFrameBoardPanel& copy, int key, std::size_t first);
  // Adds a cut (collected from an object, or made by a test).
  void AddSawCut(const CFrameSawLine& line) { sawCuts_.push_back(std::make_unique<CFrameSawLine>(line)); }
  // Removes the duplicates (see the head comment), in list order.
  void RemoveDuplicates(const CFrameCmdContext& ctx);
  // Gives every cut to the one group its segment meets.
  void AssignSawCuts(const CFrameCmdContext& ctx);

  std::size_t GroupCount() const { return groups_.size(); }
  CFrameSawGroup& Group(std::size_t i) { return *groups_[i]; }
  // A group of its own for the layer (tests and the element walk).
  CFrameSawGroup& AddGroup(const API_Guid& layer, int key);
  const std::vector<std::unique_ptr<CFrameSawLine>>& SawCuts() const { return sawCuts_; }
  bool Collected() const { return collected_; }

  // Duplicates and groups from every pair instead of the boxes' grid (a check).
  bool allPairs = false;

 private:
  std::vector<std::unique_ptr<CFrameSawLine>> sawCuts_;
  std::vector<std::unique_ptr<CFrameSawGroup>> groups_;
  std::multimap<API_Guid, CFrameSawGroup*, kl::GuidLess> layerMap_;
  bool collected_ = false;
};

// What the element palette lends the saw cuts.
struct CFrameSawCutHooks {
  // The board page's saw move (0 until the page sets it).
  std::function<double()> sawMove;
};
CFrameSawCutHooks& SawCutHooks();

// The saw move the board page set; 0 without a page.
double BoardSawMove();

// The command's collector, made on first use and dropped with the command's
// element data.
CFrameSawCutCollector& CommandSawCutCollector(const CFrameCmdContext& ctx);
