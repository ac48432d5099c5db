// Edge offsets, contour resizing and offsetting a set of outlines.
//
// The host computes the offset outlines and keeps arcs as arcs; this file hands it
// the polygon's descriptor, collects the pieces in a result list and finishes
// them. Offsetting a set grows each outer contour, shrinks each hole by the same
// distance as a polygon of its own (a hole that closes up yields no piece and is
// dropped) and merges members that come to overlap.
#include "KlgeoOps/PolyOffset.hpp"

namespace klgeo {

namespace {

KlgeoOffsetHost DefaultHost() {
  KlgeoOffsetHost h;
  h.offsetEdge = &PGPolyOffsetEdgeExt;
  h.resizeContour = &PGPolyResizeContourExt;
  return h;
}

KlgeoOffsetHost gHost = DefaultHost();

}  // namespace

KlgeoOffsetHost SetOffsetHost(const KlgeoOffsetHost& host) {
  const KlgeoOffsetHost previous = gHost;
  gHost = host;
  return previous;
}

bool OffsetEdge(CklgeoPoly& poly, int index, double distance, CklgeoPolyResultList& list) {
  list.Clear();
  PGRESPOLYEXT result = list.ResultRecord();
  poly.err = gHost.offsetEdge != nullptr ? gHost.offsetEdge(&poly.desc, Int32(index) + 1, distance, &result)
                                         : PGErrGeneral;
  if (poly.err != 0) return false;
  return list.FinishAll(poly.err);
}

bool ResizeContour(const CklgeoPoly& poly, int contour, double distance, CklgeoPolyResultList& list,
                   Int16* error) {
  list.Clear();
  PGRESPOLYEXT result = list.ResultRecord();
  const Int16 answer = gHost.resizeContour != nullptr
                           ? gHost.resizeContour(&poly.desc, Int32(contour), distance, &result)
                           : PGErrGeneral;
  if (error != nullptr) *error = answer;
  if (answer != 0) return false;
  Int16 finishError = 0;
  const bool ok = list.FinishAll(finishError);
  if (error != nullptr) *error = finishError;
  return ok;
}

bool Offset(CklgeoPolyList& set, double distance) {
  bool ok = true;
  CklgeoPolyList merged;
  for (CklgeoPoly& member : set) {
    CklgeoPoly h(member);
    CklgeoPolyResultList grown;
    Int16 error = 0;
    if (ResizeContour(h, 1, distance, grown, &error) && error == 0 && grown.size() == 1) {
      h.Assign(grown[0]);
      CklgeoPolyResultList holes;
      if (!HolesToPolys(h, holes)) ok = false;
      if (!holes.empty()) {
        RemoveHoles(h);
        h.Finish();
        for (size_t i = 0; i < holes.size(); ++i) {
          CklgeoPolyResultList shrunk;
          Int16 holeError = 0;
          if (!ResizeContour(holes[i], 1, -distance, shrunk, &holeError) || holeError != 0 || shrunk.size() != 1)
            continue;  // the hole has closed up
          if (!h.ApplyOp(shrunk[0], &CklgeoPoly::Difference)) ok = false;
        }
      }
    } else {
      ok = false;
    }
    merged.AddMerged(h);
  }
  set.swap(merged);
  return ok;
}

}  // namespace klgeo
