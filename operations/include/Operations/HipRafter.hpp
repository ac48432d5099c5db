// The hip and valley rafter: a new plank under the line where two roof slopes
// meet, its top touching both slopes, for the second top shape with a saw
// machining that cuts its top into the two slope faces.
//
// Guarantees:
//   - the slopes come from the two planks' bodies alone (their face that looks
//     most upward), so a roof handler's body works like a rafter's;
//   - nothing is created unless the whole rafter could be computed: every test
//     that fails (not two planks, parallel slopes, a nearly vertical meeting line,
//     degenerate or flat traces) answers before a plank exists;
//   - an unknown material throws std::runtime_error "Bad matid" before any plank
//     is made.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"
#include "Plank/PlankBody.hpp"

class CFramePlankList;
class CFramePlankHandlerPlank;

// The tool's settings (the dialog's record).
struct CFrameMitreSettings {
  enum Shape : int { kFirstShape = 0, kSecondShape = 1 };
  int shape = kFirstShape;
  bool greaterToWidth = false;  // "Greater measure to width", else "Smaller measure to width"
  std::string matId;
  double thickness = 0;
  double height = 0;
  bool jointTwoBeams = false;  // kept and edited only; the creation does not use it
  double gapTop = 0;
  double gapBottom = 0;
};

// The index 0..3 of the long face of the body whose outward normal looks most
// upward (the lower index on a tie) and a point on it.
int GetTopFaceRefPoint(const CFramePlankBody& body, FrameVec& point);

// What the computation found, for the caller's report and for checks.
struct CFrameMitreResult {
  enum Status : int {
    kMade = 0,       // the rafter was created (or, check only, can be)
    kNoSlopes,       // not two planks, or the slopes define no meeting line
    kFlat,           // both traces horizontal: nothing to make
    kDeleted,        // the save deleted the new plank
  };
  Status status = kNoSlopes;
  double xA = 0, yA = 0, xB = 0, yB = 0;  // the traces of side A and side B
  double c = 0, d = 0;                    // measure across and vertical measure
  double h = 0, g = 0, f = 0;             // ridge offset, edge drop, top drop
  bool rotated = false;
  bool swapped = false;  // the first list entry became side B
  API_Guid made{};       // the new plank's GUID
};

// Computes the rafter of the list's two planks and, unless checkOnly or without
// settings, creates it: a copy of the first entry when that is a timber plank
// (its machinings cleared), else a new plank on `floor` and the first entry's
// layer; registered in the list's container once saved. True when the selection
// defines a rafter (check only) or the rafter was made.
bool CreateRafter(CFramePlankList& planks, bool checkOnly, const CFrameMitreSettings* settings, Int16 floor,
                     CFrameMitreResult* result = nullptr);
