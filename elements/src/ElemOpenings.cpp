// The openings of layers (Elements/ElemOpenings.hpp).
#include "Elements/ElemOpenings.hpp"

void CollectLayerOpenings(std::vector<SFrameElemOpening>& records, std::vector<SFrameElemOpening*>& sorted,
                          CFrameElem&, const kl::GuidSet&) {
  records.clear();
  sorted.clear();
}

bool GetOpeningEdgesX(const HostElementRecord&, const HostElementRecord&, const CPlanePoly&, CklgeoPoly&,
                      std::vector<SOpeningEdgeItem>&, Int32*) {
  return false;
}

bool InitOpeningRecord(const HostElementRecord& wall, const HostElementRecord& opening, const CPlanePoly& wallPlane,
                       CklgeoPoly& outline, std::vector<SOpeningEdgeItem>& edges, Int32* kind) {
  return GetOpeningEdgesX(wall, opening, wallPlane, outline, edges, kind);
}

bool GetOpeningPolygon(const CPlanePoly&, const HostElementRecord&, const HostElementRecord&, CklgeoPoly&) {
  return false;
}

void CollectEdgeOpeningRecords(const CFrameElemGeo&, CFrameElem&, std::vector<SEdgeOpeningRecord>& out) {
  out.clear();
}

Int32 ClassifyEdge(const CklgeoPoly*, const CLine2D&, const CLine2D&, const std::vector<SEdgeOpeningRecord>&,
                   double& overlap) {
  overlap = 0;
  return 0;
}

void GetEdgeOpenings(const CFrameElemGeo&, const std::vector<SEdgeOpeningRecord>&, const CklgeoPoly&, int, int,
                     std::vector<SEdgeOpening>& out) {
  out.clear();
}

void GetEdgeOpenings(const CFrameElemGeo& geo, CFrameElem& layer, const CklgeoPoly& polygon, int contour, int side,
                     std::vector<SEdgeOpening>& out) {
  std::vector<SEdgeOpeningRecord> openings;
  CollectEdgeOpeningRecords(geo, layer, openings);
  GetEdgeOpenings(geo, openings, polygon, contour, side, out);
}

void CollectSourceOpenings(CFrameElem&, CSingleOpeningList& out) { out.clear(); }

int CompareOpeningsByBox(const CSingleOpening&, const CSingleOpening&) { return 0; }

void ClassifyOpeningSides(SOpeningSideContext&) {}

void AddPlankFootprint(const CFrameElemPlanks::CPlank&, std::vector<SPlankFootprint>&, double) {}

void FindLintelPlanks(const CSingleOpening&, const CLine2D&, CFrameElemPlanks&, CFrameElemPlanks::CPlank*& startPlank,
                      CFrameElemPlanks::CPlank*& endPlank, std::vector<CFrameElemPlanks::CPlank*>& found) {
  startPlank = endPlank = nullptr;
  found.clear();
}
