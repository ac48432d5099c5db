// Nail rows along a line: where along one row on the face under work nails may go,
// and the nail lines (machining 307) that record them on the nailed board or plank.
//
// A row is a line in the face coordinates of the face under work (SFrameNailFace).
// NailAlongLine keeps nails out of what must stay free (near the face outline, near
// nail lines already made on the face into the same plank, inside the job's fills,
// over grooves and drillings of the plank behind), keeps every nail at least
// mindistnails from every recorded nail (of this run and of the nailed neighbours),
// and prefers one evenly spaced row per free stretch whose spacing never exceeds the
// requested one; where no even row fits, nails go one by one.
//
// Guarantees:
//   - every walk over positions is bounded: a spacing below kNailMinSpacing nails
//     nothing; a row, a row check, a neighbour's nail line and the spacing steps
//     visit at most kNailRowMaxNails positions; the one-by-one walk stops after
//     length / mindistnails + 2 steps with "WARNING: Spacing rule exceeded";
//   - nothing here throws on geometry: where no nail fits the row or the nail is
//     left out and logged, and the run goes on;
//   - nail lines go to the face's machining list through add-or-merge, so nailing
//     the same row twice leaves one nail line.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Core/PlankFace.hpp"
#include "Core/Services.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/Tran3D.hpp"
#include "Plank/OpEnvCaches.hpp"
#include "Plank/PlankBody.hpp"
#include "SpText/IntervalSet.hpp"

class CFrameMcList;
class CFramePlankBroadPhase;
class IFramePlankHandler;

// Spacings below this make no nails (a row would never advance).
constexpr double kNailMinSpacing = 0.0001;
// The most positions one walk visits: a nail group holds no more nails either.
constexpr int kNailRowMaxNails = 10000;
// par6 of a nail line made by nailing (bit value 2 marks it removable by the next run).
constexpr double kNailLineMadeFlags = 7;
constexpr int kNailLineGeneratedBit = 2;

// Flags of NailAlongLine and CreateNailLine (bit values).
enum : int {
  kNailRowOrient = 2,     // run the row towards increasing x (y for steep rows)
  kNailRowFirstOnly = 4,  // one nail only, at the start of the first free stretch
  kNailRowLastOnly = 8,   // one nail only, at the end of the last free stretch
};

// The nailing settings a row reads (the run copies them from its settings record).
struct SFrameNailRowSettings {
  double mindistnails = 0.025;   // least distance between two nails
  double distchecknails = 0.05;  // depth within which neighbours' nails count
  double mindistmc = 0.01;       // clearance from grooves and drillings of the plank behind
  bool nofirstlast = false;      // first and last nail half a spacing further in
  int forcenail = 0;             // par8 of every nail line made
};

// One board or plank of a nailing job: nailed, nailed into, or a neighbour whose
// nails the rows keep their distance from.
struct SFrameNailTarget {
  CFramePlankBody body;                     // the solid (of the master for a projection copy)
  IFramePlankHandler* handler = nullptr;    // the element whose machinings change (the master)
  IFramePlankHandler* projHandler = nullptr;  // the projection copy it was given as, or null
  API_Guid owner{};                         // the owner layer (FindOwnerRelation), null when none
  double order = 0;                         // boards: the signed distance that orders them
  bool isExplicit = false;                  // planks: itself to be nailed
  // The machinings the rows read (grooves, drillings, nail lines); when null they
  // are read from the handler, and a target with neither has none.
  const CFrameMcList* machinings = nullptr;

  // An entry for the element: its body (unless `withBody` is false), itself as
  // handler, its owner layer.
  static SFrameNailTarget FromHandler(IFramePlankHandler& handler, bool withBody = true);
  const CFrameMcList* ReadMachinings() const;
  // The element's ID for messages; empty without a handler.
  std::string IdText() const;
};

// A nail line made on the face under work: the row from its first to its last
// requested position, the plank behind it (null when none) and its nails (face
// coordinates), which later rows on the face keep mindistnails from.
struct SFrameNailCreatedLine {
  struct SNail {
    double x = 0, y = 0;
  };
  CLine2D line;
  const SFrameNailTarget* plank = nullptr;
  std::vector<SNail> nails;
};

struct SFrameNailFace;

// What is known about existing nails near the current row.
class CFrameNailChecker {
 public:
  struct SPoint {
    double x = 0, y = 0;  // face coordinates
    const SFrameNailTarget* element = nullptr;
  };
  // A row to fit: nearest is out (the least distance from a row nail to a recorded
  // one, 1e10 when none); requested is the spacing first asked for.
  struct SRow {
    double start = 0, end = 0, spacing = 0;
    double nearest = 1e10;
    double requested = 0;
  };

  CFrameNailChecker();
  ~CFrameNailChecker();
  CFrameNailChecker(const CFrameNailChecker&) = delete;
  CFrameNailChecker& operator=(const CFrameNailChecker&) = delete;

  // Every board and plank of the opened element, each once (owner filled).
  void LoadElemPlanks(std::vector<SFrameNailTarget> planks);
  // The element planks of another owner than the target's whose bodies touch the
  // target's (grown by distchecknails across the face along the layer normal and by
  // mindistnails at both ends) and that hold a nail line.
  void FindNailedNeighbours(const SFrameNailTarget& target, const Vec3D& layerNormal,
                            const SFrameNailRowSettings& settings);
  // Records the nails near the row (the neighbours' and those made on the face so
  // far) and blocks around them.
  void Init(const SFrameNailFace& face, const CLine2D& row, const SFrameNailRowSettings& settings);
  // The set (emptied first) of positions on the row between from and to closer than
  // mindistnails to a recorded point.
  void BlockNails(const CLine2D& row, double from, double to, CIntervalSet& set,
                  const SFrameNailRowSettings& settings) const;
  // Records one nail and blocks around its foot on the current row.
  void AddNail(double x, double y, const SFrameNailTarget* element, const SFrameNailRowSettings& settings);
  // True when every nail from `from` in steps of `spacing` up to `to` keeps
  // mindistnails from every recorded point; else the first conflict's positions
  // (relative to from) in conflictFrom/conflictTo. row.nearest keeps the least distance.
  bool CheckRow(double from, double to, double spacing, SRow& row, double& conflictFrom, double& conflictTo,
                const SFrameNailRowSettings& settings) const;
  // Fits the row between row.start + gs and row.end - ge: shorter gaps, then an
  // even spacing not above row.spacing, then (level above 1) spacings 2 % smaller
  // down to half the requested one. True and the fitted row, or false.
  bool FitRow(SRow& row, double gs, double ge, const SFrameNailRowSettings& settings, int level) const;

  std::vector<SFrameNailTarget> elemPlanks;
  std::vector<const SFrameNailTarget*> neighbours;
  std::vector<SPoint> points;
  CIntervalSet blocked;
  CLine2D line;

 private:
  CFramePlankBroadPhase* broadPhase_ = nullptr;  // over elemPlanks, owned
};

// The face under work: one per run, reused for every target.
struct SFrameNailFace {
  const SFrameNailTarget* target = nullptr;
  CFrameSideOutline outline;  // the face's plane polygon and its outline polygons
  CTran3D toFace, toWorld;    // model to face coordinates and back
  Vec3D layerNormal{};        // zero in the board pass
  std::optional<PlankFace> side;  // the nailed long face of the plank pass; none in the board pass
  std::vector<SFrameNailCreatedLine> created;
  CFrameNailChecker checker;
  // The list the nail lines go to; null: the target handler's list.
  CFrameMcList* machinings = nullptr;
  // Nails made on the face closer to its outline than the CNC keeps from a plank's
  // (or board's) edge: the save's fit leaves them out, so the run tells the user.
  int nearEdge = 0;

  // The polygons rows lie in: the outline's pieces, or its face's outline.
  std::vector<const CklgeoPoly*> Polygons() const;
  // Adds to the set the parts of the row inside the face outline, bottom and top
  // distances kept (when above 1e-5), ends kept `edge` from the outline.
  void GetFreeIntervals(const CLine2D& row, CIntervalSet& set, double edge, double bottom, double top) const;
  // Adds to or removes from the set the parts of the row near the nail lines made
  // on the face into the plank (every line when filter is null): each line's
  // rectangle lengthened by `extension` at both ends, max(1e-4, halfWidth) to a side.
  void ClipByCreatedLines(const CLine2D& row, const SFrameNailTarget* filter, CIntervalSet& set, double extension,
                          double halfWidth, bool add) const;
};

// What a row needs of the job.
struct SFrameNailRowJob {
  explicit SFrameNailRowJob(const CFrameServices& services) : services(services) {}

  SFrameNailRowSettings settings;
  std::vector<CklgeoPoly> fills;  // fill outlines in model plan coordinates
  // Where the rows' notices go.
  const CFrameServices& services;
  // The command's CNC limits; null: the defaults.
  const CFrameCncLimits* limits = nullptr;
};

// Nails the row (face coordinates) into the plank behind (or none) with the start
// and end gaps, the spacing, the flags and the clearance from the face outline.
void NailAlongLine(const SFrameNailRowJob& job, SFrameNailFace& face, const SFrameNailTarget* plank,
                   const CLine2D& row, double startGap, double endGap, double spacing, int flags, double edgeDist);
// One nail in the range [from, to] of the current row, or two around a blocked
// spot; gaps count when given and at least 1e-4.
void PlaceSingleNail(const SFrameNailRowJob& job, SFrameNailFace& face, const SFrameNailTarget* plank, double from,
                     double to, double spacing, std::optional<PlankFace> side, const double* startGap,
                     const double* endGap);
// Makes the nail line(s) between the positions from and to along the checker's
// row line (flags 4 and 8: single nails at from and at to) and records their nails.
void CreateNailLine(const SFrameNailRowJob& job, SFrameNailFace& face, const SFrameNailTarget* plank, double from,
                    double to, double spacing, int flags, std::optional<PlankFace> side);
// The long face of the body away from the point, of the face pair whose normal
// runs most nearly along the direction.
PlankFace GetFarSide(const CFramePlankBody& body, const Vec3D& direction, const Vec3D& point);
