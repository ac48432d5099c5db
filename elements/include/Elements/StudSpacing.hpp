// CFrameStudSpacing: the stud positions of one spacing rule over one area of a layer.
//
// A spacing rule fills an area with studs parallel to an axis line, one every spacing
// across the axis. Positions "across" are signed distances from the axis line (negative
// on its left); positions "along" are distances along it from its start. The context
// decides where the studs go and in which order they are asked for; making a plank from
// a stud piece belongs to the caller: each piece goes through the fit callback (which
// may refuse it or move it across) and becomes a result record holding its segment and
// its face code.
//
// Guarantees:
//   - a spacing below kMinSpacing, negative, NaN or infinite is refused with a
//     CAcadException naming the rule and the layer, before any stud is placed;
//   - every row stops after (extent / spacing + 2) studs, so no fill can run away;
//   - a stud is made up to kEndClearance before the end of its stretch, never closer;
//   - a stud line is made only where the area holds it, outside the forced areas and
//     off the fixed studs at its position;
//   - a position inside a stretch that an earlier fill covered gets no second stud;
//   - results come out in the order the studs were asked for; no tolerance ever
//     reaches a sort.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "KlgeoPoly/Poly.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "SpText/IntervalSet.hpp"

// Face codes of a stud piece: bit 1 places it on the far face of the layer.
constexpr int kStudFarFace = 2;

// A stud nearer than this to the end of its stretch is not made.
constexpr double kStudEndClearance = 0.001;
// Spacings below this are refused: a row of them cannot be told apart from one stud.
constexpr double kMinSpacing = 0.001;
// Pieces of a stud line shorter than this are dropped.
constexpr double kMinStudPiece = 0.001;
// Start value of a grid row that asks FillFromIndex to choose the start itself.
constexpr double kNoStartPosition = -1e10;

// Lock mask of a plank from its "iElemLocked" value: bits in 5 start spacing forwards,
// bits in 10 backwards, 15 is locked both ways, 0 not locked.
int StudLockMask(int locked);

// An existing plank the spacing must respect (studs already there, edge and locked planks).
struct SFixedStud {
  Seg2D line;          // its centre line in the area's plane
  double width = 0;    // its extent across its line
  int lockMask = 0;    // StudLockMask of its "iElemLocked"
  int kind = 0;        // 2 a gap start, 3 a gap end (framing rules 1 to 4; MarkStretchEnds), else 0
  bool farFace = false;  // it lies on the far face of the layer
};

// One stud piece: its segment, its face code, and the fixed stud it stands for (-1 for a
// piece this context placed).
struct SStudRecord {
  Seg2D seg;
  int code = 0;
  int fixedIndex = -1;
  bool faceKept = false;  // its face continues the row of a fixed stud: stagger keeps it
};

// What a spacing rule gives the context.
struct SStudSpacingSetup {
  // Axis line: start point and direction (normalised by the context).
  double axisX = 0, axisY = 0, axisDx = 0, axisDy = 1;
  CklgeoPoly area;                  // finished outline of the area
  std::vector<CklgeoPoly> forced;   // forced areas: no stud runs inside them
  double studWidth = 0;             // extent of a stud across its line; 0 skips the box test
  int zstagger = 0;                 // non-zero alternates studs between the faces
  std::string ruleName;             // named in error messages
  std::string layerName;
};

class CFrameStudSpacing {
 public:
  // The fit of one piece: false refuses it; moving it across is allowed (the context
  // keeps the moved segment). The default accepts every piece.
  using FitFn = std::function<bool(Seg2D& piece)>;
  // Snaps a position across to the host grid: returns 0 (not snapped), 1 (snapped) or 2
  // (snapped on a grid axis parallel to the spacing direction) and the grid step there.
  using GridSnapFn = std::function<int(double& across, double& gridStep)>;

  explicit CFrameStudSpacing(SStudSpacingSetup setup);

  void SetFit(FitFn fit) { fit_ = std::move(fit); }
  // The least distance a new stud keeps from a parallel stud beside it (the layer
  // definition's "studmindist"); used by the built-in fit when no fit is set.
  void SetStudClearance(double clearance) { clearance_ = clearance; }

  // The built-in fit: a piece whose outline overlaps a parallel fixed or placed stud
  // along its run is moved across until it touches that stud on its own side; it is
  // refused when its centre lies within the clearance of that stud or the move takes it
  // out of the area.
  bool FitBesideStuds(Seg2D& piece) const;

  // Adds an existing plank as a fixed stud; fixed studs keep the order they are added in.
  void AddExisting(const SFixedStud& stud);
  // Adds existing planks ordered across the axis by their midpoints, then along it;
  // positions within a millimetre count as one (quantised keys, stable), so the order
  // does not depend on the order the planks come in.
  void AddExistingOrdered(const std::vector<SFixedStud>& studs);

  // Places one stud at `position` across: clips its line to the area, leaves out the
  // fixed studs and forced areas, fits each piece. Pieces go to `out` when given, and
  // become result records with `record`. Returns their summed length.
  double AddStudAt(double position, std::vector<Seg2D>* out, bool record, double tolerance, bool noFit,
                   int code);

  // Steps studs from `start` across in `direction` (+1/-1), the first after `firstStep`,
  // then every `spacing`, up to the fixed stud `endFixed` (-1: none), else `*endPosition`,
  // else the area's end. Without `out` the studs become result records. With zstagger
  // the studs alternate faces, continuing the alternation of `templateFixed` when given.
  void FillFrom(double start, int direction, double firstStep, double spacing, double tolerance, int endFixed,
                const double* endPosition, std::vector<Seg2D>* out, bool noFit, int templateFixed);

  // A row on the spacing grid through fixed stud `index` (or from `startPosition` when
  // above -1e9; one spacing from the axis without fixed studs) up to the area's end,
  // into `out` (cleared first). Returns the summed length.
  double FillFromIndex(int index, double spacing, double tolerance, std::vector<Seg2D>& out,
                       double startPosition);

  // Marks the fixed studs beside openings for framing rules 1 to 4: a fixed stud
  // parallel to the axis with the area beside it along its whole run behind it across
  // the axis and only partly ahead of it (an opening, with wall below or above it,
  // begins) is a gap start (kind 2); the other way round a gap end (kind 3). The
  // rows then run from the openings' studs, with studs in the openings. Studs with
  // the area whole on both sides (a stud inside a wall), none on one side (the ends of
  // the area) or given a kind already are left.
  void MarkStretchEnds();
  // Framing rules 1 to 4 between the fixed studs of kind 2 and 3 (a stretch's studs on
  // the grid of the row leading up to it); false when none opens a stretch.
  bool FillByRule(int rule, double spacing, double tolerance);
  // Framing rules 5 to 8 from the outermost fixed stud parallel to the axis; false when
  // there is none.
  bool FillByRuleEnds(int rule, double spacing, double tolerance);

  // The whole placement of a spacing rule: fills between locked studs, then the free
  // row by the host grid (when `snap` is given and fits the spacing), the framing rule,
  // or the start that gives the fewest pieces (the first on a tie); with zstagger the
  // rows then alternate faces across the axis, a row stepped from a fixed stud
  // continuing that stud's alternation and the rows after it continuing from there.
  void Fill(double spacing, double tolerance, int framingRule, const GridSnapFn& snap);
  // The stacked row from one side of the area: from the low side for a stacking offset
  // at or above 0, from the high side below it.
  void FillStacked(double spacing, double stackingOffset, double tolerance);
  // Studs taken over from a referenced layer (their centre lines in this plane), clipped
  // to the area; with `followStagger` each new stud goes halfway between two
  // neighbouring referenced positions.
  void CopyReferenced(const std::vector<Seg2D>& studs, bool followStagger);

  // --- a framing rule's rows (CFrameFramingRule) ---
  // One stud at a position across: AddStudAt, its pieces recorded when no output
  // list is given.
  double PlaceStudAt(double position, std::vector<Seg2D>* out, double tolerance, int code) {
    return AddStudAt(position, out, out == nullptr, tolerance, false, code);
  }
  // FillFrom: a row stepped from `start` in `direction`.
  void StepStuds(double start, int direction, double spacing, double firstStep, double tolerance, int endFixed,
                 const double* endPosition, std::vector<Seg2D>* out, int templateFixed) {
    FillFrom(start, direction, firstStep, spacing, tolerance, endFixed, endPosition, out, false, templateFixed);
  }
  // FillFromIndex: the grid row through fixed stud `index`.
  double PlaceGridStuds(int index, double spacing, double tolerance, std::vector<Seg2D>& out, double startPosition) {
    return FillFromIndex(index, spacing, tolerance, out, startPosition);
  }
  // FillByRule: framing rules 1 to 4 between the marked stretch ends.
  bool PlaceStudsBetweenMarks(double spacing, double tolerance, int mode) {
    return FillByRule(mode, spacing, tolerance);
  }
  // FillByRuleEnds: framing rules 5 to 8 from the outermost parallel stud.
  bool PlaceStudsFromOuterPlank(double spacing, double tolerance, int mode) {
    return FillByRuleEnds(mode, spacing, tolerance);
  }
  // FitBesideStuds.
  bool FitStudBesidePlanks(Seg2D& stud) const { return FitBesideStuds(stud); }
  // A stud whose outline overlaps a parallel plank (centre line, extent across) runs
  // along it when its centre lies within the clearance (and 0.0001) of the plank's:
  // it must not be made, however far the fit could move it.
  bool RunsAlongPlank(const Seg2D& plank, const Seg2D& stud, double clearance) const;

  // Position across of a point.
  double Across(double x, double y) const;
  double Along(double x, double y) const;
  double MinAcross() const { return minAcross_; }
  double MaxAcross() const { return maxAcross_; }
  bool GridUsed() const { return gridUsed_; }

  const std::vector<SFixedStud>& Fixed() const { return fixed_; }
  // Result records of placed studs, in the order they were made.
  const std::vector<SStudRecord>& Results() const { return results_; }

  // Refuses a spacing that cannot make a row; the message names the rule and the layer.
  void CheckSpacing(double spacing) const;

 private:
  double FixedAcross(int index) const;
  // How much of the line beside the stud (side +1 ahead across the axis, -1 behind),
  // along the stud's run, the area holds.
  enum class Beside { kNone, kPart, kWhole };
  Beside AreaBeside(const SFixedStud& stud, int side) const;
  int MaxRows(double spacing) const;
  bool IsCovered(double position) const;
  void ApplyStagger();
  void AddPiece(const Seg2D& piece, std::vector<Seg2D>* out, bool record, int code, double& total);
  // Set while a row stepped from a fixed stud records its studs.
  bool keepFace_ = false;

  SStudSpacingSetup setup_;
  double ux_ = 0, uy_ = 1;  // unit axis direction
  double nx_ = 1, ny_ = 0;  // unit spacing direction across the axis
  double minAcross_ = 0, maxAcross_ = 0;
  double minAlong_ = 0, maxAlong_ = 0;
  std::vector<SFixedStud> fixed_;
  std::vector<SStudRecord> results_;
  CIntervalSet covered_;
  bool gridUsed_ = false;
  double clearance_ = 0.0;
  FitFn fit_;
};

// A framing rule lays its stud rows through the spacing context of its area.
using CFrameFramingRule = CFrameStudSpacing;
