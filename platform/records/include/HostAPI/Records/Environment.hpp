// Neighbours, hotspots, properties, wall relations, databases, stories,
// preferences, selection, data blocks, notifications and interaction.
// Part of HostAPI/Records.hpp; include that header.
#pragma once
#include <cstddef>
#include <cstring>
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records/Element.hpp"
#include "HostAPI/Types.hpp"

// ---------------------------------------------------------------------------
// Neighbours: a point or part of an element picked by the user, or a selected element.
struct API_Neig {
  Int32 neigID;       // 0: neighbour type (1 wall, 5 column, 13 object, ...)
  UInt8 r0[4];
  API_Guid guid;      // 8
  Int32 inIndex;      // 24: the element part (vertex, edge ...) the neighbour names
  Int32 elemPartId;   // 28
  Int32 hotspotKind;  // 32: of a hotspot: 2 a drawn outline's corner, 4 an axis end, 0 any other
  UInt8 r1[12];
};
static_assert(sizeof(API_Neig) == 48, "API_Neig is 48 bytes");
static_assert(offsetof(API_Neig, guid) == 8, "neighbour guid at 8");
static_assert(offsetof(API_Neig, inIndex) == 24, "neighbour field at 24");
static_assert(offsetof(API_Neig, hotspotKind) == 32, "hotspot kind at 32");

// A library part's hotspot as the host lists it (88 bytes).
struct HostLibPartHotspot {
  Int32 libInd;            // 0
  Int32 userCode;          // 4: the code the part gave the hotspot; 0 for none
  API_Coord3D loc;         // 8: in the part's own coordinates
  UInt8 r1[8];
  API_Neig neig;           // 40
};
static_assert(sizeof(HostLibPartHotspot) == 88, "library-part hotspot is 88 bytes");
static_assert(offsetof(HostLibPartHotspot, neig) == 40, "hotspot neighbour at 40");
static_assert(offsetof(HostLibPartHotspot, userCode) == 4, "hotspot user code at 4");

// An element hotspot pair of HostElementGetHotspots.
struct HostElemHotspot {
  API_Neig neig;
  API_Coord3D coord;
};
static_assert(sizeof(HostElemHotspot) == 72, "element hotspot is 72 bytes");

// One property value of an element (640 bytes): a single value of variantType, or
// (variantType 0) an enumeration value shown by its display text.
namespace HostVariant {
constexpr Int32 None = 0, Integer = 1, Real = 2, String = 3, Boolean = 4, Guid = 5;
}

struct API_Property {
  API_Guid definition;     // 0
  Int32 variantType;       // 16: HostVariant
  Int32 intValue;          // 20
  double realValue;        // 24
  API_Guid guidValue;      // 32
  char16_t text[128];      // 48: strings, zero-terminated
  UInt8 boolValue;         // 304
  UInt8 r0[7];
  char16_t enumDisplay[40];  // 312: the enumeration value's display text
  UInt8 valueUsed;         // 392: the value is the element's own, not the definition's default
  UInt8 r1[7];
  Int32 status;            // 400: 2 = a normal value
  UInt8 r2[236];
};
static_assert(sizeof(API_Property) == 640, "property record is 640 bytes");
static_assert(offsetof(API_Property, valueUsed) == 392, "property flag at 392");
static_assert(offsetof(API_Property, status) == 400, "property status at 400");
static_assert(offsetof(API_Property, text) == 48 && offsetof(API_Property, enumDisplay) == 312,
              "property texts at 48 and 312");

// A property definition as HostPropertyDefinitionGet answers it.
struct HostPropertyDefinition {
  API_Guid guid;           // 0
  char16_t name[128];      // 16: zero-terminated
  UInt8 r0[16];
};
static_assert(sizeof(HostPropertyDefinition) == 288, "property definition is 288 bytes");

namespace HostPropertyStatus {
constexpr Int32 NotAvailable = 1, Normal = 2;
}

// An element's classification in one classification system.
struct HostClassificationPair {
  API_Guid system;         // 0
  API_Guid item;           // 16
};
static_assert(sizeof(HostClassificationPair) == 32, "classification pair is 32 bytes");

// Solid operations (HostSolidLinkCreate): the four-character code of what the
// operator does to the target.
namespace HostSolidOperation {
constexpr Int32 Subtract = Int32(HostSel("SSUB")), SubtractUp = Int32(HostSel("SSUU")),
                SubtractDown = Int32(HostSel("SSUD")), Intersect = Int32(HostSel("SINT")),
                Add = Int32(HostSel("SADD"));
}

// Walls meeting a wall (160 bytes). Each list is a handle of HostWallRelationEntry,
// null when empty, with its count beside the other counts.
struct HostWallRelationEntry {
  API_Guid guid;           // the other wall
  UInt8 flag;              // 1: the other wall's start (or this wall's start, for "through")
  UInt8 r0[7];
};
static_assert(sizeof(HostWallRelationEntry) == 24, "wall relation entry is 24 bytes");

struct HostWallRelationRecord {
  UInt8 r0[56];
  GSHandle conBeg;         // 56: walls meeting this wall's start with one of their ends
  GSHandle conEnd;         // 64: ... this wall's end
  GSHandle conRef;         // 72: walls in whose interior this wall's start or end lies
  GSHandle conMid;         // 80: walls whose start or end lies in this wall's interior
  GSHandle conX;           // 88: walls crossing this one in both interiors
  UInt8 r1[20];
  Int32 nConBeg;           // 116
  Int32 nConEnd;           // 120
  Int32 nConRef;           // 124
  Int32 nConMid;           // 128
  Int32 nConX;             // 132
  UInt8 r2[24];
};
static_assert(sizeof(HostWallRelationRecord) == 160, "wall relation record is 160 bytes");
static_assert(offsetof(HostWallRelationRecord, conBeg) == 56, "start list at 56");
static_assert(offsetof(HostWallRelationRecord, conX) == 88, "crossing list at 88");
static_assert(offsetof(HostWallRelationRecord, nConBeg) == 116, "start count at 116");
static_assert(offsetof(HostWallRelationRecord, nConX) == 132, "crossing count at 132");

// ---------------------------------------------------------------------------
// Databases, windows, stories, preferences, selection.
namespace HostDatabaseType {
constexpr Int32 FloorPlan = 1, Section = 2, Detail = 3, ThreeD = 4, Layout = 5, MasterLayout = 9,
                Elevation = 10, InteriorElevation = 11, Worksheet = 12;
}

struct HostDatabaseInfo {
  Int32 typeID;             // 0: HostDatabaseType
  Int32 index;              // 4
  API_Guid databaseUnId;    // 8
  char16_t name[64];        // 24
  API_Guid masterLayoutUnId;  // 152: a layout's master layout (zero: none)
  UInt8 r0[88];
};
static_assert(sizeof(HostDatabaseInfo) == 256, "database info is 256 bytes");
static_assert(offsetof(HostDatabaseInfo, masterLayoutUnId) == 152, "master layout at 152");

// 'GLAY' / 'CLAY' layout information of a layout or master layout (and the page of a
// new one, 'NDAT'). Sizes in millimetres on paper. A layout's page is its master's
// page; its margins are its own (a new layout takes its master's).
struct HostLayoutInfo {
  double sizeX;             // 0: page width
  double sizeY;             // 8: page height
  double leftMargin;        // 16
  double topMargin;         // 24
  double rightMargin;       // 32
  double bottomMargin;      // 40
  UInt8 r0[256];            // 48
  UInt8 customNumbering;    // 304: 1: the layout's number is customNumber, not its place in the book
  UInt8 r1[255];            // 305
  UInt8 numbered;           // 560: 1: the layout takes a place in the book's numbering
  UInt8 inIdSequence;       // 561: 1: the layout's ID follows the book's ID sequence
  UInt8 r2[38];             // 562
  char16_t customNumber[256];  // 600: the number shown with customNumbering
  char16_t customId[256];      // 1112: an ID shown in place of the sequence's (empty: none)
};
static_assert(sizeof(HostLayoutInfo) == 1624, "layout info is 1624 bytes");
static_assert(offsetof(HostLayoutInfo, customNumbering) == 304, "custom numbering at 304");
static_assert(offsetof(HostLayoutInfo, numbered) == 560, "numbered at 560");
static_assert(offsetof(HostLayoutInfo, inIdSequence) == 561, "ID sequence at 561");
static_assert(offsetof(HostLayoutInfo, customNumber) == 600, "custom number at 600");
static_assert(offsetof(HostLayoutInfo, customId) == 1112, "custom ID at 1112");

// The navigator's items ('GNSE', 'GNCI', 'GNIT') and a view's settings ('GNVI').
namespace HostNavigatorItemType {
constexpr Int32 Folder = 0, Story = 1, StoryView = 2;
}
struct HostNavigatorItem {
  API_Guid guid;            // 0
  API_Guid parent;          // 16: zero for the set's root
  Int32 itemType;           // 32: HostNavigatorItemType
  Int16 story;              // 36: the story a view shows
  Int16 r0;                 // 38
  char16_t idText[32];      // 40
  char16_t name[128];       // 104
};
static_assert(sizeof(HostNavigatorItem) == 360, "navigator item is 360 bytes");

struct HostNavigatorView {
  double scale;             // 0: the view's scale denominator (100: 1:100)
  API_Box box;              // 8: the model region the view shows
  Int16 story;              // 40
  UInt8 r0[22];             // 42
};
static_assert(sizeof(HostNavigatorView) == 64, "navigator view is 64 bytes");

// The print request ('PRNT'). Every field not named is 0.
struct HostPrintPars {
  Int16 scale;              // 0: percent of the drawing's size
  UInt8 r0[2];              // 2
  UInt8 printArea;          // 4: 0 whole window, 1 current view, 2 the marquee
  UInt8 r1[3];              // 5
  UInt8 fitToPage;          // 8: 1: the area is fitted to the paper
  UInt8 r2[2];              // 9
  UInt8 keepPens;           // 11: 1: lines keep their pens' widths
  UInt8 r3[52];             // 12
};
static_assert(sizeof(HostPrintPars) == 64, "print parameters are 64 bytes");
static_assert(offsetof(HostPrintPars, printArea) == 4, "print area at 4");
static_assert(offsetof(HostPrintPars, keepPens) == 11, "keep pens at 11");

struct HostWindowInfo {
  Int32 typeID;             // 0: 1 floor plan, 4 3D window, ...
  Int32 index;              // 4
  API_Guid databaseUnId;    // 8
  UInt8 r0[40];
};
static_assert(sizeof(HostWindowInfo) == 64, "window info is 64 bytes");

struct HostStoryRecord {
  Int16 index;              // 0
  UInt8 r0[6];
  double level;             // 8
  double height;            // 16
  char16_t uName[64];       // 24
  UInt8 r1[24];
};
static_assert(sizeof(HostStoryRecord) == 176, "story record is 176 bytes");

struct HostStoryInfo {
  Int16 firstStory;         // 0
  Int16 lastStory;          // 2
  Int16 actStory;           // 4: the current story
  UInt8 r0[2];
  GSHandle data;            // 8: HostStoryRecord, firstStory..lastStory
  UInt8 r1[136];
};
static_assert(sizeof(HostStoryInfo) == 152, "story info is 152 bytes");
static_assert(offsetof(HostStoryInfo, actStory) == 4, "current story at 4");

// 'PROJ' project information.
struct HostProjectInfo {
  UInt8 untitled;             // 0: never saved
  UInt8 r0[7];
  char projectPath[1024];     // 8: UTF-8, "/" separated; empty when untitled
  char16_t projectName[256];  // 1032
};
static_assert(sizeof(HostProjectInfo) == 1544, "project info is 1544 bytes");

// 'CSTO' story command.
struct HostStoryCmd {
  Int32 action;             // 0 make index current, 1 create above, 2 delete, 3 create below
  Int16 index;              // 3: the lowest story's index
  UInt8 r0[2];
  double level;             // 1 and 3: the new story's level; 0 takes one story height above or below
  double height;
  char16_t uName[64];       // 3: the new story's name (terminated); empty takes "Story <index>"
};

// 'GPRF' preferences; the kind says which view applies.
union HostPrefs {
  struct {
    UInt8 r0[16];
    double refLevel1;       // 16
    double refLevel2;       // 24
    char16_t refName1[32];  // 32
    char16_t refName2[32];  // 96
  } refLevels;              // kind 1
  struct {
    Int32 lengthUnit;       // 0: 0 m, 1 dm, 2 cm, 3 mm, 4-8 feet and inch forms
    Int16 lengthFlag;       // 4: set beside the length decimals (decimal feet shown as fractions)
    Int16 lengthDecimals;   // 6
    Int32 angleUnit;        // 8: 0 degrees, 1 deg-min-sec, 2 grads, 3 radians
    Int32 angleDecimals;    // 12
    Int32 areaDecimals;     // 16: working units only
    Int32 volumeDecimals;   // 20: working units only
  } units;                  // kinds 0 (working units) and 2 (dimensions)
  struct {
    Int32 lengthUnit;       // 0
    Int16 lengthDecimals;   // 4
    Int16 lengthFlag;       // 6: after the length decimals in this set
    Int32 angleUnit;        // 8
    Int32 angleDecimals;    // 12
    Int32 areaUnit;         // 16: 0 m2, 1 cm2, 2 mm2, 3 sq ft, 4 sq in
    Int32 areaDecimals;     // 20
    Int32 volumeUnit;       // 24: 0 m3, 1 l, 2 cm3, 3 mm3, 4 cu ft, 5 cu in, 6 cu yd, 7 US gal
    Int32 volumeDecimals;   // 28
  } calcUnits;              // kind 3 (calculation units)
  struct {
    double cutPlaneHeight;  // 0
    double topLevel;
    double bottomLevel;
  } floorPlanCut;           // kind 9
  UInt8 bytes[256];
};
static_assert(sizeof(HostPrefs) == 256, "preferences are 256 bytes");
static_assert(offsetof(HostPrefs, refLevels.refLevel1) == 16, "reference level 1 at 16");
static_assert(offsetof(HostPrefs, refLevels.refLevel2) == 24, "reference level 2 at 24");
static_assert(offsetof(HostPrefs, units.lengthFlag) == 4, "working length flag before the decimals");
static_assert(offsetof(HostPrefs, units.lengthDecimals) == 6, "working length decimals at 6");
static_assert(offsetof(HostPrefs, calcUnits.lengthFlag) == 6, "calculation length flag after the decimals");
static_assert(offsetof(HostPrefs, calcUnits.volumeDecimals) == 28, "volume decimals at 28");

namespace HostPrefsKind {
constexpr Int32 WorkingUnits = 0, RefLevels = 1, Dimensions = 2, CalcUnits = 3, FloorPlanCut = 9;
}

// 'GGRI' the snap grid (64 bytes).
struct HostGridRecord {
  double snapStepX;         // 0
  double snapStepY;         // 8
  UInt8 snapOn;             // 16: snapping to the grid is on
  UInt8 flags;              // 17: bit 0 the grid is rotated
  UInt8 r0[6];
  double angle;             // 24: the rotated grid's angle, degrees
  double originX;           // 32: the rotated grid's origin
  double originY;           // 40
  UInt8 r1[16];
};
static_assert(sizeof(HostGridRecord) == 64, "grid record is 64 bytes");
static_assert(offsetof(HostGridRecord, snapOn) == 16, "snap flag at 16");
static_assert(offsetof(HostGridRecord, angle) == 24, "grid angle at 24");

namespace HostSelType {
constexpr Int32 Empty = 0, Elements = 1, MarqueePoly = 2, MarqueeHorBox = 3, MarqueeRotBox = 4;
}

struct HostSelectionInfo {
  Int32 typeID;             // 0: HostSelType
  Int32 sel_nElem;          // 4: selected elements
  Int32 sel_nElemEdit;      // 8: of them editable
  UInt8 multiStory;         // 12
  UInt8 r0[3];
  GSHandle marquee;         // 16: API_Coord, 1-based, closed (as a memo polygon); the caller frees it
  UInt8 r1[40];
};
static_assert(sizeof(HostSelectionInfo) == 64, "selection info is 64 bytes");

// Handed to the selection-change handler.
struct HostSelectionChangeRecord {
  API_Guid guid;            // the element clicked; null for none
  Int32 typeID;
  Int32 selCount;
  Int32 hotspotIndex;       // a click on the plan: the clicked element's hotspot within 0.02 of the
                            // click, as a neighbour's inIndex names it (from 1); 0 for none
};

// Element user data (one untyped block per element and add-on) and project data.
struct HostElementUserData {
  Int32 dataVersion;        // 0
  UInt16 platformSign;      // 4: 0x5757 on this platform
  UInt8 r0[2];
  UInt32 flags;             // 8
  UInt8 r1[4];
  GSHandle dataHdl;         // 16
};
static_assert(sizeof(HostElementUserData) == 24, "user data record is 24 bytes");

// ---------------------------------------------------------------------------
// Notifications.
namespace HostEvent {
constexpr Int32 BatchBegin = -1, BatchEnd = -2;
constexpr Int32 New = 1, Copied = 2, Changed = 3, Edited = 4, Deleted = 5;
constexpr Int32 UndoCreated = 11, UndoModified = 12, UndoDeleted = 13;
constexpr Int32 RedoCreated = 14, RedoModified = 15, RedoDeleted = 16;
constexpr Int32 ClassificationChanged = 17;
}  // namespace HostEvent

struct HostElementEvent {
  Int32 notifID;            // HostEvent
  UInt8 r0[4];
  HostElementHeader elemHead;
};
static_assert(sizeof(HostElementEvent) == 120, "element event is 120 bytes");

// The user's edit a notification batch reports (HostNotifyGetBatchRecord): answered
// only while the batch of that edit is delivered. A move and a drag copy are 'DRAG'
// (withCopy set for the copy), a rotation 'ROTZ' about `origin` by `angle`, a mirror
// 'MIRR' on the vertical plane through `origin` along `direction`, an edit of an
// element's parameters or sizes (its settings or a hotspot drag) 'GENE'.
namespace HostEditCode {
constexpr UInt32 Drag = HostSel("DRAG"), Rotate = HostSel("ROTZ"), Mirror = HostSel("MIRR"),
                 General = HostSel("GENE");
}  // namespace HostEditCode

struct HostEditTransformation {
  UInt32 typeID;         // 0: HostEditCode
  UInt8 withCopy;        // 4: 1 when the edit made copies and left the originals
  UInt8 r0[3];
  API_Coord3D origin;    // 8: rotation centre, a point of the mirror axis; 0 for the others
  API_Coord3D offset;    // 32: the move of a drag (z included); 0 for the others
  API_Coord direction;   // 56: unit direction of the mirror axis in plan; 0 for the others
  double angle;          // 72: rotation, radians counter-clockwise; 0 for the others
  UInt8 r1[16];          // 80
};
static_assert(sizeof(HostEditTransformation) == 96, "edit transformation is 96 bytes");
SP_REC_AT(HostEditTransformation, origin, 8);
SP_REC_AT(HostEditTransformation, offset, 32);
SP_REC_AT(HostEditTransformation, direction, 56);
SP_REC_AT(HostEditTransformation, angle, 72);

// Project events (codes as a bit mask for installation).
namespace HostProjectEvent {
constexpr Int32 New = 0x1, NewAndReset = 0x2, Open = 0x4, PreSave = 0x8, Save = 0x10, Close = 0x20,
                Quit = 0x40, TempSave = 0x80, AllStarted = 0x100, ChangeLibrary = 0x200;
}

using HostElementEventHandler = GSErrCode (*)(const HostElementEvent* event);
using HostProjectEventHandler = GSErrCode (*)(Int32 notifID, Int32 param);
using HostSelectionHandler = GSErrCode (*)(const HostSelectionChangeRecord* change);
using HostSimpleHandler = GSErrCode (*)(Int32 code, Int32 param);

// The menu command an add-on registers: which menu (its string list) and which item.
struct HostMenuParams {
  Int32 menuListId;  // the string list the menu was registered with
  Int32 itemIndex;   // 1-based item of that list
};
using HostMenuCommandHandler = GSErrCode (*)(const HostMenuParams* params);

// Add-on commands: an add-on (a module known by its developer and local id)
// registers commands at start, each a four-character code with a version; another
// add-on or the host calls one with a parameter list (a handle of
// HostAddOnCommandParam records, made, filled and freed through the host) and the
// silent flag (no dialogs, no alerts).
struct HostModulID {
  UInt32 developerID;
  UInt32 localID;
};
namespace HostCmdParType {
constexpr Int32 Text = 1, Integer = 2, Real = 3, Boolean = 4;
}
// The longest text value: 1023 bytes and the terminating NUL.
constexpr Int32 kAddOnCommandTextSize = 1024;
struct HostAddOnCommandParam {
  Int32 index;               // 0: 1-based position in the list (the host sets it)
  Int32 type;                // 4: HostCmdParType
  char name[32];             // 8: zero-terminated, unique in the list
  Int32 intValue;            // 40: integers and booleans
  UInt8 r0[4];
  double realValue;          // 48
  char text[kAddOnCommandTextSize];  // 56: zero-terminated within the field
};
static_assert(sizeof(HostAddOnCommandParam) == 1080, "add-on command parameter is 1080 bytes");
using HostAddOnCommandHandler = GSErrCode (*)(GSHandle params, GSPtr resultData, bool silentMode);

// Interaction: point and line input.
struct HostGetPointRecord {
  char prompt[256];         // 0
  API_Coord3D pos;          // 256: the clicked point
  API_Neig neig;            // 280
  UInt8 r0[8];
};
struct HostGetLineRecord {
  char prompt[256];
  API_Coord3D startCoord;   // 256: in: start point
  API_Coord3D pos;          // 280: out: end point
  UInt8 r0[8];
};
// The surface under the cursor as a point input reports it: a point on it and its
// unit normal; hit = 0 when the cursor is over no surface (point and normal zero).
struct HostCursorSurface {
  API_Coord3D point;   // 0
  API_Coord3D normal;  // 24
  Int32 hit;           // 48
  UInt8 r0[4];
};
// Feedback of the next point or line input ('IFBK'): before the host answers that
// input it calls, for a point input, cursor with the surface under the answered point
// and data, then rubber with the answered point and data; the lines rubber draws
// (DrawRubberLine) are the input's feedback. Used once; either callback may be null.
struct HostInputFeedback {
  void (*rubber)(const API_Coord3D* cursor, void* data);
  void* data;
  void (*cursor)(const HostCursorSurface* surface, void* data);
};
struct HostRubberLine {
  API_Coord3D c1;
  API_Coord3D c2;
  Int32 lineType;
  UInt8 r0[4];
};
