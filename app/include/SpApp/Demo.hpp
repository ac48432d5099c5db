// The sample project: a two-story house with walls, windows and doors, slabs, a hip
// roof and a few objects (two of them grouped), and a title drawing beside the ground
// floor captured from lines, an arc and a text, built into a stand-in host; and the
// demo job that writes its project file and one plan SVG per story into an output folder.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "SpApp/AddOnSession.hpp"
#include "SpHost/Host.hpp"

namespace spapp {

// What the sample project holds on one story, for checks of its pictures.
struct DemoStoryCounts {
  int walls = 0, windows = 0, doors = 0, slabs = 0, roofs = 0, objects = 0;
  int groups = 0, drawings = 0;
  int columns = 0, beams = 0;
};

// Builds the sample project into the host's model (each element one command; the
// group and the drawing through the host's function table, as an add-on makes them).
// Fails with a message when the host refuses an element.
Status BuildSampleProject(SpHost::Host& host);

// The demo user's files in the stand-in system's user data folder: the own element
// types, corner types, offset groups and presets, and the settings of earlier use.
Status PlaceDemoUser(std::vector<std::string>& log);

// The counts the sample project is built with, story by story.
std::vector<DemoStoryCounts> SampleProjectCounts();

struct DemoOptions {
  std::string outDir = "out/demo";
  std::string addOnPath;  // empty: none; the program looks next to itself
};

struct DemoResult {
  Status status;
  std::string projectFile;
  std::vector<std::string> planFiles;  // one per story
  std::vector<std::string> log;        // what the demo did, line by line
};

// The demo: builds the sample project, loads the add-on when a path is given and runs
// its main road (open project, menu command, release), writes the project file and
// the plans. The project and plans are written even when the add-on fails to load.
// The host is the caller's (an empty one), so that it can read the host's fault log
// afterwards; the first form uses one of its own.
DemoResult RunDemo(const DemoOptions& options, SpHost::Host& host);
DemoResult RunDemo(const DemoOptions& options);

// One operation of a plank's "FROD" block: its type code, id, whether it is the
// master (it holds the kind's full record) and its targets (plank GUID, counterpart id).
struct DemoPieceOp {
  Int32 type = 0, id = 0;
  bool master = false;
  std::vector<std::pair<std::string, Int32>> targets;
};

// A timber plank of a model that keeps operations, as the model holds it: its
// GUID, length (the bottom line from iBeg to iEnd), machining rows (type code and
// the first values of "iMc", then the "iMcStr" text), its "FROD" block and the
// operations decoded from it.
struct DemoPiece {
  std::string guid;
  double length = 0;
  std::vector<std::string> machinings;
  std::vector<unsigned char> frod;
  std::vector<DemoPieceOp> ops;
};

// The ground floor's timber planks whose "FROD" block holds a cut operation, in the
// model's order. A block
// that cannot be decoded fails with its fault named; `pieces` is left partial.
Status DemoPiecesOf(const SpHost::Model& db, std::vector<DemoPiece>& pieces);
// The text of the file "cut-join.txt": one paragraph per piece.
std::string DemoCutJoinText(const std::vector<DemoPiece>& pieces);

// The text of the file "elements.txt": each element of the model's element layers
// (grouped by their ID) with its type and host group, then each layer in order
// along the master's normal: GUID, "iElemTypeId", layer type, master, plane, box,
// thickness, outline, its settings record's fields, sources, the element's other
// layers (4003) by type id and layer type, its planks and their owners.
// `elements` receives the number of elements.
std::string DemoElementsText(const SpHost::Model& db, int* elements = nullptr);

// The text of the file "boards.txt": per element (by ID) and layer the boards the
// layer lists (4004) in the order of their lines: ID, material, type and sheet size,
// thickness, box on the layer's plane, face offset along its normal, holes, area,
// lock and relations; then the sheets to buy per material and sheet size (pieces,
// net area, sheets by a first-fit-decreasing cut of the pieces' boxes, waste), and
// the insulation panels apart (pieces, area). `boards` receives the number of boards.
std::string DemoBoardsText(const SpHost::Model& db, int* boards = nullptr);

// A board piece's box, along the sheet's width and height.
struct DemoSheetPiece {
  double width = 0, height = 0;
};
// The sheets of width x height that boards.txt buys for the pieces: first fit
// decreasing, each piece into the first offcut it fits as laid or turned, else from a
// new sheet; `oversize` receives the number of pieces larger than a sheet either way.
int DemoSheetsToBuy(std::vector<DemoSheetPiece> pieces, double width, double height, int& oversize);

// The text of the file "weatherboards.txt": per wall (by story) and opening the
// weatherboard sets its holder relations name, each side's set with its settings,
// face, lines and planks (ID, group, material, length, ends, the holder marked).
// `sets` receives the number of sets.
std::string DemoWeatherboardsText(const SpHost::Model& db, int* sets = nullptr);
// The text of the file "trusses.txt": per placement line its edge, span, levels,
// spacing, type, shape and list sizes; per truss its ID, position, rotation, level,
// thickness, line, outline and supports. `trusses` (when given) receives their count.
std::string DemoTrussesText(const SpHost::Model& db, int* trusses = nullptr);

// The text of the file "fascias.txt": the demo user's fascia types and the project's,
// per roof its automatic update, types and beams, per beam its section, layer, ends,
// level, slant, profile angle and edge records. `beams` receives the number of beams.
std::string DemoFasciasText(const SpHost::Model& db, int* beams = nullptr);

// The text of the file "roof.txt": the upper story's timber planks in the roof
// (rafters, hip rafter, ridge board), each with its ID, material, sizes and bottom
// line, its machining rows and its operations. `planks` receives their number.
std::string DemoRoofText(const SpHost::Model& db, int* planks = nullptr);

// The add-on's notices as notices.txt shows them: an object named "GUID=<GUID>" in a
// notice is named by its ID in the model, "ID=<ID>" (where the notice already gives
// "ID=" after it, the GUID is left out); an object without an ID, or gone from the
// model, keeps its GUID.
std::string NoticesWithIds(const std::string& notices, const SpHost::Model& db);

// File names of the demo's output inside the output folder.
constexpr const char* kDemoProjectFile = "sample.spproj";
constexpr const char* kDemoCutJoinFile = "cut-join.txt";
// The add-on's notices ("Sparvik notices" palette) as they stood before its release,
// the objects they name by their IDs (NoticesWithIds).
constexpr const char* kDemoNoticesFile = "notices.txt";
// The ground floor's walls as elements, read back from the saved project, then
// their layers' edges and openings as the add-on found them ("List element edges").
constexpr const char* kDemoElementsFile = "elements.txt";
// "Check element planks" from the selection page: a line per element of the
// project with the planks of its layers that lie inside each other; elements.txt
// ends each element with its line.
constexpr const char* kDemoPlankCheckFile = "plank-check.txt";
// The boards of the elements' layers, read back from the saved project.
constexpr const char* kDemoBoardsFile = "boards.txt";
// The window and door trims of the walls, read back from the saved project.
constexpr const char* kDemoWeatherboardsFile = "weatherboards.txt";
// The trusses of the saved project, read back.
constexpr const char* kDemoTrussesFile = "trusses.txt";
// The fascia types and the roofs' fascia beams, read back from the saved project.
constexpr const char* kDemoFasciasFile = "fascias.txt";
// The roof's planks (rafters, hip rafter, ridge board) with their machinings and
// operations, read back from the saved project.
constexpr const char* kDemoRoofFile = "roof.txt";
// The upper floor's planks as the host program reads them (the scenario's `planks`):
// for each plank its ID and GUID, its machinings' copy text and its operations.
constexpr const char* kDemoMachiningsFile = "machinings.txt";
// The ground floor's planks in the same form, each with its length and bottom
// line: the tenoned post and its header, the lapped planks and the cut sill's pieces.
constexpr const char* kDemoJointsFile = "joints.txt";
// The front sill's pieces after the user slid the first one east (extents, lengths,
// machinings, operations).
constexpr const char* kDemoProjectionFile = "projection.txt";
// The porch converted into planks (posts, beam, joists, each with material, sizes
// and ends) with the beam's grooves, and the stud at the inner wall with its copies.
constexpr const char* kDemoPorchFile = "porch.txt";
// "List planks (CSV)" run from the main palette's selection page once the house is
// framed: a section each for the planks, grooves, tenons and other machinings.
constexpr const char* kDemoPlanksCsvFile = "planks.csv";
// The whole model in 3D with its planks, saved as COLLADA from the main palette's
// rendering button (Shift held: only saved), named after the project.
constexpr const char* kDemoDaeFile = "sample.dae";
std::string DemoPlanFile(int story);  // "plan-story-<n>.svg"
// The weight report of the ground floor's walls as the element weight dialog shows
// it with the gypsum at 900 kg/m3 (the scenario's `save` of the dialog's report).
constexpr const char* kDemoWeightFile = "weight.txt";
// The rows of the catalogue's script "quantities_csv" per element, from the
// selection automation "List element quantities (CSV)" (the scenario's clipboard).
constexpr const char* kDemoQuantitiesFile = "quantities.csv";

}  // namespace spapp
