// The commands of the add-and-edit page that create and change planks. Each one that
// changes the model runs as one undoable host command inside an operation
// environment: a failure anywhere leaves every plank as it was.
#pragma once
#include <functional>
#include <string>

#include "Plank/PlankFrame.hpp"
#include "Plank/PlankProfile.hpp"
#include "DG/Item.hpp"
#include "GSRoot/Definitions.hpp"
#include "Palettes/AddEditSettings.hpp"
#include "Plank/CmdContext.hpp"

// Host error of a drawing plane that a vertical line does not meet.
constexpr GSErrCode kErrBadDrawingPlane = static_cast<GSErrCode>(0x81060387);

// The page's lengthwise shape: the polygon that the shape commands write into the
// planks' profiles, and the flag that makes them clear the profiles instead.
struct CFrameLengthShape {
  CklgeoPoly poly;
  bool stored = false;
  bool clear = false;
};

// What the placement of a new plank reads from the page.
struct CFrameNewPlankInput {
  double width = 0.1, height = 0.05;
  double length = 1.0;            // length or height of the page (a column's height)
  double tilt = 0, rotation = 0;  // radians
  double level = 0;               // the page's level value
  double refLevel = 0;            // level of the reference plane without a drawing plane
  int anchor = 8;                 // 1..9
  int levelPos = 3;               // 1 begin, 2 middle, 3 end
  const double* plane = nullptr;  // active drawing plane (a, b, c, d), normal up; null for none
  // The page's lengthwise shape, written by the shape change sets; null for none.
  const CFrameLengthShape* shape = nullptr;
};

struct CFrameNewPlankPlace {
  FrameVec begin, end, up;
};

// A column: no drawing plane and a tilt within 0.9 degrees of ±90 degrees.
bool IsColumnInput(const CFrameNewPlankInput& in);
// The frame of a plank placed from begin, end and up with the section's sizes.
CFramePlankFrame FrameOfPlacement(const CFrameNewPlankPlace& place, double width, double height);
// The anchor point (1..9) of the section at the level position (1 begin, 2 middle, 3 end).
FrameVec AnchorPointAt(const CFramePlankFrame& frame, int anchor, int levelPos);
// The placement of a new plank from the clicked points in the floor plan (for a
// column, end is ignored). False for degenerate input (no plank, no message);
// throws kl::CAcadException kErrBadDrawingPlane "Bad drawing plane" when a vertical
// line does not meet the drawing plane.
bool PlaceNewPlank(const CFrameNewPlankInput& in, FrameVec begin, FrameVec end, CFrameNewPlankPlace& out);

// Adds one plank from point input with the settings (the layer made usable, the
// material of the plank type found); nothing when something is selected, the input
// is cancelled or degenerate. The new plank's GUID into added when given.
// A silent command logs a failure of its undoable command instead of alerting it.
GSErrCode AddPlank(const CFrameServices& services, const CFrameAddEditSettings& settings, const CFrameNewPlankInput& in,
                   API_Guid* added = nullptr, bool silent = false);

// The reference plane's unit normal: the active drawing plane's, else vertical.
FrameVec ReferenceNormal(const CFrameNewPlankInput& in);
// The level the page shows for a plank: its anchor point (the input's, else 8) at
// the input's level position (else 3, the end), measured along the reference
// plane's normal from the drawing plane, else above the reference level.
double AnchorLevel(const CFramePlankFrame& frame, const CFrameNewPlankInput& in);
// Tilt of the axis out of the plane of normal n and rotation of the section about
// the axis (radians); false when the axis stands on the plane and no direction is left.
bool ReadTiltRotation(const CFramePlankFrame& frame, const FrameVec& n, double& tilt, double& rotation);
// The placement of the plank turned to the tilt and rotation, from its begin and with
// its length; false (the plank left alone) when no direction in the plane is left.
bool TiltRotationPlace(const CFramePlankFrame& frame, const FrameVec& n, double tilt, double rotation,
                       CFrameNewPlankPlace& out);

// Reverses the selected planks in one undoable command; the counts into swapped and
// skipped. False when there were no targets (the user was told).
bool SwapDirection(const CFrameServices& services, int& swapped, int& skipped, DG::Item* targetsText,
                   bool silent = false);

// Diagnostic dumps of the first selected element into the log: its library-part
// parameters (read only, never written back), and its relations.
void DumpSelectedParams(const CFrameServices& services);
void DumpSelectedRelations(const CFrameServices& services);

// Change-set bits of EditSelectedPlanks.
enum EditChange : UInt32 {
  kChangeType = 1,
  kChangeTypeId = 2,
  kChangeWidth = 4,
  kChangeHeight = 8,
  kChangeMaxLength = 16,
  kChangeUsage = 32,
  kChangeLength = 64,
  kChangeLevel = 128,
  kChangeTilt = 256,
  kChangeRotation = 512,
  kChangeLayer = 1024,
  kChangeShapeBegin = 2048,
  kChangeShapeMid = 4096,
  kChangeShapeEnd = 8192,
};

struct CFrameEditResult {
  int selected = 0;  // selected elements
  int edited = 0;    // planks written
  API_Guid lastEdited{};
};

// Writes the change set's properties from the settings to every selected timber
// plank in one undoable command; the anchor point of the section stays in place.
// Elements that are not timber planks are skipped and counted in the log.
GSErrCode EditSelectedPlanks(const CFrameServices& services, const CFrameAddEditSettings& settings,
                             const CFrameNewPlankInput& in, UInt32 changes, CFrameEditResult* result = nullptr,
                             bool silent = false);

// "Pick from fill": the outline of the one selected polygon-based element (a fill, a
// slab...) becomes the stored shape when it has more than one vertex; else false
// with string 191 in status.
bool PickShapeFromFill(const CFrameServices& services, CFrameLengthShape& shape, std::string& status);
// Sets (or, with clear, empties) the begin, middle or end profile of the selected
// planks from the stored shape: changes is one of kChangeShapeBegin, kChangeShapeMid
// or kChangeShapeEnd. Without a stored shape string 192 goes into status and only a
// clear goes on. The shape's clear flag is off again afterwards.
GSErrCode ApplyShape(const CFrameServices& services, const CFrameAddEditSettings& settings,
                     const CFrameNewPlankInput& in, CFrameLengthShape& shape, UInt32 changes, bool clear,
                     std::string& status, CFrameEditResult* result = nullptr, bool silent = false);
// "Pick and to fill": the named profile parameter of the last target plank becomes
// the stored shape, and after a click in the floor plan a fill of that shape, moved
// by the clicked point, is created in one undoable command. Nothing without targets
// or when the click is cancelled; the new fill's GUID into created when given.
GSErrCode ShapeToFill(const CFrameServices& services, CFrameLengthShape& shape, const char* paramName,
                      std::string& status, DG::Item* targetsText, API_Guid* created = nullptr, bool silent = false);

// The data file's machining tools (the "mctool" children of "mctools") run an element
// script with no element of its own. The element script host lives a layer above the
// plank palette, which fills this entry at start: it builds and runs the tool's script
// in the command's context and answers the script's global gsStatus as text.
class XMLItem;
using McToolScriptRun = std::function<std::string(const CFrameCmdContext& ctx, const XMLItem& tool)>;
McToolScriptRun& McToolScriptEntry();
// Runs the machining tool in one undoable command, the wait cursor shown meanwhile;
// its status text into status. A failing script fails the command (alerted unless
// silent) and leaves status empty; without the entry the command fails too.
GSErrCode RunMcTool(const CFrameServices& services, const XMLItem& tool, std::string& status, bool silent = false);
