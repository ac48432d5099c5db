// The house check: what a carpenter looks for in a framed house before building and
// ordering from it, run over a saved project's elements and loose planks.
//
//   overlap  two solids of planks or boards that share wood (boxes first, then the
//            exact bodies: a plank's cut by its machinings, a board's outline
//            extruded by its thickness), insulation too: it fills the cavities;
//   opening  an opening's head or side with no framing member (a plank of the
//            element around it, on its story) within 5 mm over its whole width or
//            height;
//   joint    a joint of two sheathing boards not backed over its whole length by a
//            member of the element reaching 20 mm past it on each side (joints
//            of tongue and groove boards along the long side of the layer's
//            sheets, the longest board's, hold each other);
//   narrow   a part of a board less than 100 mm across where its layer is wider;
//   stock    a member longer than its material's longest stock ("maxlen");
//   stagger  floor deck end joints (across the long side of the layer's sheets) of
//            neighbouring rows lined up;
//   splice   a butt joint of a plate laid on another plate of the same element (a
//            double top plate's cap) less than 600 mm along from a butt joint of
//            the plate under it: the cap no longer ties the pieces below together.
//
// The check reads the project into a House (ReadHouse) and checks that (CheckHouse),
// so that a test can build a small House of its own. Every finding names the
// element, the planks or boards by ID and the place, in millimetres of the model (a
// board's place in its layer's plane); the findings come sorted, the same on every run.
#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ConvexCells.hpp"
#include "SpHost/Model.hpp"

namespace housecheck {

using SpHost::ConvexCell;
using SpHost::Point3;

// A plane: p = origin + x * u + y * v + normal * w.
struct Frame {
  Point3 origin{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, normal{0, 0, 1};
};

using Contour = std::vector<API_Coord>;

// A timber plank: its body as convex cells in model coordinates, its axis.
struct Member {
  std::string id, element, material;  // element empty for a loose plank
  double length = 0;
  Point3 axis{1, 0, 0};
  Point3 start{0, 0, 0};  // the start of its bottom line
  std::vector<ConvexCell> cells;
  int story = 0;
};

// A board: its outline in its own plane (the first contour the outline, then holes),
// extruded along the normal by its thickness.
struct Board {
  std::string id, element, material;
  int layer = -1;  // index into House::layers; -1 for a board no layer lists
  bool insulation = false;
  bool tongued = false;  // tongue and groove: joints along the sheets' long side need no backing
  Frame frame;
  double thickness = 0;
  std::vector<Contour> contours;
  // The bodies an insulation board's cut table takes out of it: each the start of a
  // plank's bottom line and its length.
  std::vector<std::pair<Point3, double>> cuts;
};

// An element layer: its outline in its plane, its type ("core", "boarding_ext", ...).
struct Layer {
  std::string element, type;
  Frame frame;
  std::vector<Contour> contours;
};

// A window or door in a straight wall: the wall's reference line from `begin` along
// `along` (level, unit), the wall's band across it (|distance| <= halfBand), the
// opening's extent along the line and its sill and head levels.
struct Opening {
  std::string name;  // "window 1200 x 1200", "door 1000 x 2100"
  Point3 begin{0, 0, 0}, along{1, 0, 0};
  double halfBand = 0;
  double u0 = 0, u1 = 0, sill = 0, head = 0;
  int story = 0;  // the wall's
};

struct House {
  std::vector<Member> members;
  std::vector<Board> boards;
  std::vector<Layer> layers;
  std::vector<Opening> openings;
  std::map<std::string, double> stock;  // material ID -> longest stock length
};

// The limits of the check, each a carpenter's rule of thumb.
struct Limits {
  double sharedVolume = 1e-9;  // a cubic millimetre: above the rounding of faces that touch
  double openingGap = 0.005;   // a member this close frames an opening's side
  double backing = 0.020;      // a joint's backing reaches this far past it on each side
  double narrow = 0.100;       // a board part narrower than this is a strip that breaks
  double stagger = 0.300;      // end joints of neighbouring deck rows at least this far apart
  double plateStagger = 0.600; // a cap plate's joints at least this far from those of the plate under it
};

struct Finding {
  std::string kind, element, ids, place;
  int times = 1;  // alike findings (planks sharing an ID) are one
  // "<kind> <element>: <ids>: <place>", with " (<times> times)" for more than one.
  std::string Text() const;
  bool operator<(const Finding& o) const { return Text() < o.Text(); }
};

// The house of a saved model: every live timber plank (projection copies left out),
// every board that is no projection copy, the element layers, the windows and doors
// of straight walls; `materials` is the materials file's text, whose "maxlen" gives
// the stock lengths and whose "edges" the tongued sheets (empty: none).
House ReadHouse(const SpHost::Model& db, const std::string& materials);
// The stock lengths of a materials file: each <material id=".." maxlen=".."/>.
std::map<std::string, double> StockLengths(const std::string& materialsXml);
// The sheet materials of a materials file whose long edges are tongue and groove:
// each <material id=".." edges="tg"/>.
std::set<std::string> TonguedMaterials(const std::string& materialsXml);

std::vector<Finding> CheckHouse(const House& house, const Limits& limits = Limits());

// The findings one to a line.
std::string FindingsText(const std::vector<Finding>& findings);

// Helpers the readers and the tests share: the frame's point at (u, v, w); the box
// of a plank section laid from `start` along the unit axes (length along x, width
// centred across y, height up z) as one convex cell.
Point3 At(const Frame& f, double u, double v, double w);
ConvexCell BoxOf(const Point3& start, const Point3& x, const Point3& y, const Point3& z, double length, double width,
                 double height);

}  // namespace housecheck
