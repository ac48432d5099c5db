// Automatic dimensions of a foundation plan: outside chains on the four sides of the
// plan (plinth faces with their doors, the overall length, the wood lines when they
// differ, columns and slab corners, stacked outwards 0.5 apart), a dimension along x
// and one along y tying each target to the nearest plinth face, the doors of walls
// whose doors entered no chain, and the widths across each run of plinth of one kind.
//
// Guarantees:
//   - the run is deterministic: lines and targets are walked in the wall lines' GUID
//     order and the targets' collection order;
//   - a point is visible from a frame line when no plinth face crosses the square
//     sight line to it; the faces a sight line may cross come from a box index, with
//     the result of a walk over every face;
//   - every line made is created inside the command handed in: all or nothing with it.
#pragma once
#include <deque>
#include <limits>
#include <map>
#include <tuple>
#include <utility>
#include <unordered_map>
#include <vector>

#include "FoundationDrawings/DimLines.hpp"
#include "FoundationDrawings/WallLines.hpp"

class CFrameCmdContext;

// The foundation text of the run's outcome.
namespace PermitText {
constexpr Int32 kNoFoundation = 9;   // "Could not find any foundation element - cannot create automatic dimensions."
constexpr Int32 kUnhandled = 10;     // "Could not add dimensions to all elements - unhandled are selected."
}  // namespace PermitText

// Creates a dimension line (the settings at the path applied first when given).
using CPermitDimCreate = void (*)(CFrameCmdContext& ctx, const CPermitSettings& settings, CPermitDimLine& line,
                                  const char* path);
// The host's creation of a dimension line, as the add-on makes them.
void PermitCreateDimLine(CFrameCmdContext& ctx, const CPermitSettings& settings, CPermitDimLine& line,
                         const char* path);

class CPermitAutoDims {
 public:
  CPermitAutoDims(CFrameCmdContext& ctx, CPermitSettings& settings, CPermitDimContainer& container,
                  CPermitWallLines& plinths, CPermitWallLines& wood, CPermitDimCreate create = PermitCreateDimLine)
      : ctx_(ctx), settings_(settings), c_(container), plinths_(plinths), wood_(wood), create_(create) {}

  // The run inside the command, the list holding the current story's walls (refilled
  // with the selection or extended with the objects): the foundation text to show
  // (kNoFoundation, kUnhandled) or 0. A selection run makes no outside chains.
  Int32 Run(kl::CElemListHolderNoDup& list);

  void CreateFrameDims(const CLine2D& f1, const CLine2D& f0);
  void CollectSideDims(CPermitWallLines& set, const CLine2D& f, double offset, CPermitDimLine& a, CPermitDimLine& b,
                       bool h, bool doors, bool innerFaces);
  // Whether p is seen square from f past the set's faces; q: its position on f.
  bool IsVisible(const CPermitWallLines& set, const CLine2D& f, const CPermitWallLine* skip, double px, double py,
                 bool useOuter, double* q = nullptr) const;
  bool AddColumnPoints(CPermitDimLine& a, CPermitDimLine& d, bool h);
  bool AddSlabPoints(CPermitDimLine& a, CPermitDimLine& s, int side);
  void DimWallsWithoutDims(const CLine2D& f1, const CLine2D& f0);
  void DimWallDoors(const HostElementRecord& wall, const CLine2D& f1, const CLine2D& f0);
  void DimTargets(const CLine2D& f1, const CLine2D& f0);
  bool DimTarget(const CLine2D& f, std::deque<CPermitDimLine>& list, const CPermitDimTarget& target);
  void AddToList(std::deque<CPermitDimLine>& list, CPermitDimLine& p, const CLine2D& f);
  void DimWidths(CPermitWallLine& l);
  const CPermitWallLine* WalkChain(const CPermitWallLine& start, bool endSide, const CPermitWallLine* best,
                                   std::vector<const CPermitWallLine*>& result);

  // Every line created, in creation order (copies).
  std::vector<CPermitDimLine> made;
  bool selectionRun = false;
  // Every face is tried for every sight line, not only those the boxes leave.
  bool allFaces = false;

 private:
  void Make(CPermitDimLine& line, const char* path);
  void Init(CPermitDimLine& line, const CLine2D& on) { line.Init(ctx_, settings_, on); }
  // The faces of the set's lines not merged: each line's inner and outer face.
  struct Face {
    const CPermitWallLine* line;
    CLine2D inner, outer;
  };
  const std::vector<Face>& Faces(const CPermitWallLines& set) const;
  // Each set's faces are listed in the cells of a grid over them that their boxes
  // meet (about one face per cell).
  struct FaceGrid {
    double x0 = 0, y0 = 0, cell = 0;
    std::size_t nx = 1, ny = 1;
    std::vector<std::vector<std::size_t>> cells;
    std::size_t Column(double x) const;
    std::size_t Row(double y) const;
  };

  CFrameCmdContext& ctx_;
  CPermitSettings& settings_;
  CPermitDimContainer& c_;
  CPermitWallLines& plinths_;
  CPermitWallLines& wood_;
  CPermitDimCreate create_;
  // Each set's faces sorted by the smallest x of their boxes.
  mutable std::vector<Face> plinthFaces_, woodFaces_;
  mutable bool plinthFacesMade_ = false, woodFacesMade_ = false;
  mutable FaceGrid plinthGrid_, woodGrid_;
  // Where each line's faces stand in Faces(set).
  mutable std::unordered_map<const CPermitWallLine*, std::size_t> plinthFaceOf_, woodFaceOf_;
  std::vector<std::size_t> rayFaces_;  // the faces a target's rays meet, kept for their room
  // What a sight line along an axis meets, by set, face, foot on f and direction: the
  // two nearest lines hiding what lies beyond, and of corners on either side.
  struct SightSummary {
    std::pair<double, const CPermitWallLine*> nearest[3][2] = {
        {{kNone, nullptr}, {kNone, nullptr}}, {{kNone, nullptr}, {kNone, nullptr}}, {{kNone, nullptr}, {kNone, nullptr}}};
    void Add(int kind, double t, const CPermitWallLine* line);
    // The nearest t of the kind that is not the line's: infinite if none.
    double First(int kind, const CPermitWallLine* skip) const;
    static constexpr double kNone = std::numeric_limits<double>::infinity();
  };
  using SightKey = std::tuple<const CPermitWallLines*, bool, double, double, double, double>;
  mutable std::map<SightKey, SightSummary> sights_;
};
