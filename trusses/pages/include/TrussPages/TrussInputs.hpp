// The truss page's inputs in the plan: what the rubber lines show while the host tracks
// the cursor, and the shape dialog of a line's truss type. The feedback functions take
// their state as the input's data (the host hands it back to them), so nothing of one
// input outlives it.
#pragma once
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "Trusses/TrussCommands.hpp"
#include "Trusses/TrussDrawing.hpp"
#include "Trusses/TrussShape.hpp"

class CFrameServices;

// The placement line's third click: the line P0-P1, its two sides across to the
// cursor and the far side (four rubber lines); the corners follow the cursor.
void PlacementLineRubberBand(const API_Coord3D* cursor, void* input /* SPlacementLineCorners */);

// A new truss laid along the line from S to the cursor: its footprint (four lines) and
// its polygon turned into the line's direction. Nothing within 0.001 of S.
struct STrussRubberBand {
  const CklgeoPoly* polygon = nullptr;
  double thickness = 0;
  API_Coord3D start{};
};
void AddTrussRubberBand(const API_Coord3D* cursor, void* state /* STrussRubberBand */);

// The rubber lines of the two above for a cursor, without drawing them.
struct SRubberSegment {
  API_Coord a, b;
};
std::vector<SRubberSegment> PlacementLineRubberLines(const SPlacementLineCorners& input, API_Coord cursor);
std::vector<SRubberSegment> AddTrussRubberLines(const STrussRubberBand& state, API_Coord cursor);

// The truss's polygon following the cursor (its edges moved by it), for placing its fill.
void TrussFillRubberBand(const API_Coord3D* cursor, void* polygon /* const CklgeoPoly */);
std::vector<SRubberSegment> TrussFillRubberLines(const CklgeoPoly& polygon, API_Coord cursor);

// The drawings' frames in a row from the cursor: each rectangle's four sides, the next
// one right of it by its width plus kTrussDrawingGap, where the drawings will stand.
void TrussDrawingRubberBand(const API_Coord3D* cursor, void* rects /* const std::vector<STrussFrameRect> */);
std::vector<SRubberSegment> TrussDrawingRubberLines(const std::vector<STrussFrameRect>& rects, API_Coord cursor);
