// The timber plank's machinings as its library part cuts them into its body: the
// rows of the part's machining table ("iMc", sixteen numbers a row: the type code,
// fifteen parameters) read as half-spaces and convex solids in the plank's frame.
// Internal to sp_host.
//
// What is built: angled end cuts (101/201) as planes; end joints (113/213) as
// their plane and, for the simple scarf, the halving over the joint's length;
// obsolete angled ends (100/200) and old end joints (110/210) as their end plane
// through the end's outermost corner, the old joint's tenon with the wood around
// it taken away up to the shoulder;
// tenons and mortises at the ends (112/212): the shoulder plane with the cheeks
// around the tenon taken away up to its tip, a mortise as a pocket behind its cut;
// grooves, laps and housings (301) as the groove's box; drillings (302) as
// sixteen-sided prisms; joints to the side (400) as the pocket their tenon goes
// into; balk narrowings (401) as the four slabs they take off; V-cut ends (114/214)
// as the wedge between their two planes; sawings (305) as the two halves their
// planes take off the side; edge roundings (902) as chamfers, rounded corners or an
// oval side; hidden balk joints (111/211) as the connector's plate, its fin's groove
// and the dowels' holes; balk shoes (1000) with inside flanges as the metal's
// thickness off the end; beam tenons (900) of a purlin as the notch below, beam
// mortises (901) as the beam's pocket.
// Markings (303) are lines on their side. Nails, reinforcements and the kinds the
// look cannot read are left out, each logged once per plank (PlankCutNotes):
// among them cut shapes (903), whose shape lies in a library part the rows only
// name, and "opening straight" (300), a kind whose rows no one reads.
#pragma once
#include <string>
#include <vector>

#include "ConvexCells.hpp"
#include "PlankLook.hpp"

namespace SpHost {

// The plank's body cut by its machinings.
struct PlankCutBody {
  std::vector<ConvexCell> cells;                 // the body, as non-overlapping convex cells
  std::vector<ConvexCell> removed;               // what each applied removal took (its part within the box)
  std::vector<std::pair<Point3, Point3>> marks;  // marking lines on the surface
};

// The body of the frame cut by the rows (sixteen numbers each); `owner` names the
// plank in the notes.
PlankCutBody CutPlankBody(const PlankFrameOf& frame, const std::vector<double>& rows, const API_Guid& owner);

// What the look left out, one line per plank and kind: "<guid>: machining 305
// (row 3) is not drawn".
const std::vector<std::string>& PlankCutNotes();

}  // namespace SpHost
