// Slab level markings: a detail marker (type 7) whose outline follows a slab's, with
// the page's level texts, the outline first snapped onto the faces of the plinth
// walls near it so that its edges lie on them instead of leaving slivers.
//
// Guarantees:
//   - arcs of the slab become chords at most 10 degrees apart and never more than 0.1
//     off the arc;
//   - a face is a snapping target only for an edge of the slab's first contour that
//     runs along it (parallel within 0.001) over at least 0.1, and only when that
//     edge is within "base/slab/polygon"'s "maxdist" (0.1 by default) of it; a
//     vertex moves onto the face only when neither the face (lengthened to its foot)
//     nor its way there crosses the slab's outline;
//   - candidate faces come from their boxes: a face whose box is out of reach of the
//     outline's box can change nothing, so the result equals that of all faces;
//   - the marking is made inside the command handed in: all or nothing with it.
#pragma once
#include "FoundationDrawings/PermitBase.hpp"
#include "FoundationDrawings/PermitSettings.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ElemList.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"

class CFrameCmdContext;

// The walls of one story (the destination story of the foundation tools).
class CPermitPlinthHolder : public kl::CElemListHolderNoDup {
 public:
  explicit CPermitPlinthHolder(Int16 story) : story_(story) {}
  bool Filter(const HostElementRecord& element, GSErrCode& error) override;

 private:
  Int16 story_;
};

struct CPermitSlabOptions {
  bool allFaces = false;  // every plinth face is tried, not only those the boxes leave
};

// Makes the slab's level marking; marker receives its record (its story included).
// "Err in slab polygon" (APIERR_CANCEL) when the slab has no outline; "Obj parameter
// missing: iPolyTbl" when the marker part lacks the table.
void CreateSlabMarking(CFrameCmdContext& ctx, CPermitSettings& settings, IPermitInfoText* page,
                       const HostElementRecord& slab, HostElementRecord& marker,
                       const CPermitSlabOptions& options = {});

// Snaps the first contour (vertices 0..n) of the polygon towards the face line: the
// signed distance (negative left of the line) of the nearest edge running along it
// over at least 0.1, into best; with apply, the vertices on that side within maxDist
// moved onto the line where nothing of the outline is in the way.
void SnapPolygonToLine(CklgeoPoly& polygon, int n, double maxDist, const CLine2D& face, double& best, bool apply);
