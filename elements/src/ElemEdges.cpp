// The edge collection of layer polygons (Elements/ElemEdges.hpp).
#include "Elements/ElemEdges.hpp"

#include <cmath>

double SEdge::Length() const { return std::hypot(x2 - x1, y2 - y1); }

bool CFrameElemPlanks::CPlank::UpdateFromBody(const CFrameElemGeo&) { return false; }

bool LiesAlongEdge(const CFrameElemPlanks::CPlank&, double, double, double, double, int, double*) { return false; }

void CollectEdges(CFrameElemPlanks*, const CklgeoPoly&, SEdgeList& outer, SEdgeHoleLists& holes, EdgeCollectMode) {
  outer.clear();
  holes.clear();
}

bool AddExtraEdge(SEdgeHoleLists&, double, double, double, double) { return false; }
