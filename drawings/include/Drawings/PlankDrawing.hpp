// Dimension drawings of planks: a group of equal planks drawn as one plank in up to
// six views (0..3 the long sides 1..4, 4 and 5 the begin and end faces), each a
// projection copy of the plank with its main dimension, side title and machining
// details, inside a print frame (print order 3000) with a summary text; and the
// update that keeps those drawings current.
//
// A drawing is a print frame on the run's story. The frame relates to every plank
// it shows (3000), to each projection copy (3001, index view + 1), each dimension
// (3002), the summary text (3004, index 10), the side titles (3005) and the
// machining texts (3007); its relation set's texts are the drawn planks' IDs,
// sorted without regard to case. Each drawn plank relates to the frame (1001) and
// to each copy (1000, index view + 1); each copy to the frame (2001) and to every
// drawn plank (2000, index view + 1).
//
// Guarantees:
//   - a group whose drawing shows exactly its planks under unchanged IDs, with its
//     copy still equal to the key plank, and that nothing forces is counted and
//     left as it is: an unchanged model writes nothing;
//   - the drilling sets of a run are ordered sets found by a range search, so a
//     row of drillings is dimensioned once whatever order the machinings come in;
//   - the flag that drops the main dimension (joints whose end leaves no begin or
//     end point) belongs to one view: it never strips a later view or drawing;
//   - every rebuilt group's planks get "iForceUpdateProj" 0 and the handler flag
//     kElemFlagProjRebuilt, so the automatic update after the command does not
//     mark them again and the next run does not rebuild them again;
//   - missing required attributes ("yoff" of "text_title", "dim_main", the
//     machining nodes; "height" of "text_summary") are XMLExceptions "XML-Attribute
//     %s missing."; host refusals of the frame, texts and relations throw
//     kl::CAcadException.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "Core/PlankFace.hpp"
#include "Elements/ProjRun.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/GuidSet.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;
class CFrameMcBase;
class CFramePlankBody;
class IFramePlankHandler;
namespace kl {
class CElemListHolder;
}

// What the print frame of a plank drawing carries.
constexpr double kPlankDrawingOrder = 3000;
constexpr int kPlankSummaryIndex = 10;
// Main-list strings of the out-of-date prefix.
constexpr Int32 kStrDrawingEdited = 66;

// A dimension of a view in the view's own coordinates (x along the plank from its
// begin, y up from the view's base line) until the drawing is placed.
struct SPlankViewDim {
  bool angle = false;
  XMLItem node;                 // its settings (applied after "projbase")
  API_Coord origin{};           // a linear line's start; an angle's centre
  API_Coord dir{1, 0};          // unit: the line's direction; an angle's first arm
  std::vector<double> positions;  // along the line, ascending, none within 1e-5 of another
  double opening = 0;           // an angle's opening (radians, counter-clockwise)
  double armLength = 0.5;
  bool main = false;            // the plank's main dimension
  bool machiningLine = false;

  void AddPosition(double position);
  // The position of the point along the line.
  double PositionOf(double x, double y) const;
  // The line moved across itself to run through the point.
  void PlaceLineAt(double x, double y);
};

// A text of a view: relation type and index, settings, box corner and size, anchor.
struct SPlankViewText {
  Int32 type = 0;
  int index = 0;
  XMLItem settings;
  double x = 0, y = 0, w = 0, h = 0;
  int anchor = 0;
  bool first = false;
  std::string content;
};

// One view of a plank drawing.
struct CFramePlankView {
  CFramePlankView() {
    dims.reserve(16);
    texts.reserve(8);
  }
  std::vector<SPlankViewDim> dims;
  std::vector<SPlankViewText> texts;
  IFramePlankHandler* plank = nullptr;  // drawn through its projection copy at placement
  API_Guid copy{};                      // the copy made at placement
  bool valid = false;
  int number = -1;
  double drawnHeight = 0, refLength = 0, drawnLength = 0;
  double offX = 0, offY = 0;  // where the layout puts the view's origin in the drawing
  // Empties the view: not valid, no number, no copy, no dimensions or texts.
  void Reset();
  // The box of the plank and everything on it, in the view's coordinates.
  void Bounds(double& xMin, double& yMin, double& xMax, double& yMax) const;
  bool Empty() const { return dims.empty() && texts.empty(); }
};

// The views of one plank drawing (by view number) and its size.
struct CFramePlankDrawingRec {
  double width = 0, height = 0;
  std::array<CFramePlankView, 6> views;
  void Reset();
};

// The plank's measures a view's machining details work with.
struct SPlankViewGeom {
  double W = 0, H = 0, L = 0;
  // End-cut depths at the six section points of each end (0: no cut there).
  double begin[6] = {}, end[6] = {};
  // The plank's body (its faces and end planes), for the details measured on it:
  // without one, tenons give their angles and counts only.
  const CFramePlankBody* body = nullptr;
  double BeginReference() const;
  double EndReference() const;
};

// Adds the machining line (settings "settings/misc/projections/" + name), detail
// dimensions, angle dimensions and drilling texts of the machinings to the view of
// the face `side`, counts the faces they show on and fills the drilling sets of the
// run; `removeMainDim` is set when a joint takes away the view's main dimension.
void AddMachiningDetails(CFramePlankView& view, CFrameProjSettings& settings, const SPlankViewGeom& geom,
                         PlankFace side, const char* name, const std::vector<const CFrameMcBase*>& machinings,
                         bool keepOnlyWithPoints, bool& removeMainDim);

// Builds view n of the plank (side n + 1): the lengths, the side title, the main
// dimension (when asked) and the machining details.
void BuildPlankView(CFramePlankView& view, CFrameProjSettings& settings, IFramePlankHandler& plank, int n,
                    bool mainDim, bool keepOnlyWithPoints);
// Builds the views of the plank's drawing in the order 1, 4, 5, 3, 0, 2 (3 and 2
// only when the earlier views counted machinings on their sides, and dropped again
// when they got nothing) and lays them out: the long views stacked 2, 0, 3, 1 from
// the bottom above the summary, the end views beside view 1. Fills the size.
void BuildPlankViews(CFramePlankDrawingRec& drawing, CFrameProjSettings& settings, IFramePlankHandler& plank);

// The drawing's name: "dimtitle" and the sorted IDs joined by ", ", cut with one
// "..." where the next ID would take it past 50 bytes. `sorted` receives the
// distinct IDs in case-insensitive order.
std::string PlankDrawingName(const std::string& title, const std::vector<std::string>& ids,
                             std::vector<std::string>& sorted);
// The summary text: "[mat]", "[quality]", "[usage]" of the first plank, "[count]"
// and "[idlist]" replaced in that order.
std::string PlankSummaryText(const std::string& text, IFramePlankHandler& first, std::size_t count,
                             const std::vector<std::string>& sortedIds);
// The smallest of the planks' IDs without regard to case; "" without planks.
std::string SmallestPlankId(const std::vector<IFramePlankHandler*>& planks);

// Makes the host elements of the drawing with its lower left at (x, y): the frame
// (the previous one moved and renamed when given), the summary text, the views'
// copies, dimensions and texts, and the relations. Items of `previous` the build
// reuses get their keep flag. The frame's GUID.
API_Guid CreatePlankDrawing(CFramePlankDrawingRec& drawing, CFrameProjSettings& settings,
                            const std::vector<IFramePlankHandler*>& planks, double x, double y,
                            const API_Guid& previousFrame, std::vector<CFrameProjItem>& previous);

// Files the plank under its group of equal planks in the list.
void GroupPlank(CFrameDrawingList& list, IFramePlankHandler& plank);

class CFrameProjHandler {
 public:
  // Rebuilds the drawings of the list's groups that are out of date (or all with
  // the settings' force flag); the number of planks of the groups looked at.
  static Int32 UpdateList(CFrameCmdContext& ctx, CFrameDrawingList& list, CFrameProjSettings& settings);
  // The same for every storey from the lowest. A failure on any storey ends the
  // run and reaches the caller, whose command then keeps nothing of it (the
  // storeys done before it included).
  static Int32 UpdateAllFloors(CFrameCmdContext& ctx, CFrameDrawingList& list, CFrameProjSettings& settings,
                               const kl::CElemListHolder& elements);
};

// The plank drawing command's work in its environment (the settings made by the
// caller): with elements selected, the selected planks filed under their groups and
// the groups' drawings made or brought up to date on the settings' storey; with
// nothing selected, every storey's drawings brought up to date. The count of planks
// looked at; `updatedAll` tells which of the two ran. A selection or element list
// the host refuses to give throws kl::CAcadException.
Int32 RunPlankDrawingCommand(CFrameCmdContext& ctx, CFrameProjSettings& settings, bool& updatedAll);
