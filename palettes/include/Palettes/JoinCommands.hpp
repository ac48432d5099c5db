// The join tools of the plank palette: join ends ("TBJE"), adjust planks to
// operators or to a plane with markings ("TBAD") and joints to the side: tenon and
// mortise, dovetail, hidden shoe, balk wedge ("TBSI"). The settings blocks, the
// values the pages show, and the commands the pages run.
//
// Blocks (little-endian, version 0). Reading copies at most the block's size over
// the defaults, so a shorter block keeps the defaults of its tail; texts read from
// a block end within their field.
//   "TBJE"  8 bytes: 0 double gap. A block under 8 bytes keeps the gap shown.
//   "TBAD" 112 bytes: 0 double gap, 8 int32 cut mode, 12 int32 end shape,
//          16 byte adjust to operators, 17 byte mark operators, 18 byte text in
//          line's direction, 19 byte trim marking lines, 20..23 zero, 24 int32
//          marking lines, 28 int32 target surface, 32 char[64] marking text,
//          96 int32 text position X, 100 int32 text position Y, 104 double font size.
//   "TBSI" 280 bytes: the joint record CFrameJointParams; the page writes type,
//          user origin, tenon length, borders, rounding, the three gaps, the angle,
//          the record-set byte (120), the material-defaults byte (121), the shoe id
//          (at most 23 characters) and the dovetail width; the rest stays as stored.
//
// Commands: each runs in the caller's command when one is open, else opens its
// own over the services handed in, and is one undoable host step; a failure
// part-way (a refused save, deletion or selection) takes back the whole step.
// Without targets nothing runs and "Please select targets with ArchiCAD selection
// tool" is shown.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "Plank/JointParams.hpp"

class CklgeoPoly;
class CFrameConfigStore;
class CFrameServices;
class CFrameTextCatalogue;

constexpr const char* kJoinEndSettingsTag = "TBJE";
constexpr const char* kJoinSideSettingsTag = "TBAD";
constexpr const char* kJoinToSideSettingsTag = "TBSI";

// Plank list flags of the join tools' targets and operators.
constexpr UInt32 kJoinTargetFlags = 0x76005;
constexpr UInt32 kJoinOperatorFlags = 0x76006;
constexpr UInt32 kJoinMarkTargetFlags = 0xF6001;      // marking host elements, not adjusting
constexpr UInt32 kJoinAllOperatorFlags = 0xFFFF6002;  // adjusting to every structural element

// "TBJE": the join-ends page.
struct CFrameJoinEndToolSettings {
  static constexpr std::size_t kSize = 8;
  double gap = 0;

  std::array<unsigned char, kSize> ToBytes() const;
  // False (gap unchanged) for a block shorter than 8 bytes.
  bool FromBytes(const void* data, std::size_t size);
};
// The blocks are kept in the configuration handed in (the services' Config()).
bool ReadJoinEndSettings(const CFrameConfigStore& config, CFrameJoinEndToolSettings& settings);
void WriteJoinEndSettings(CFrameConfigStore& config, const CFrameJoinEndToolSettings& settings);

// "TBAD": the adjust-planks page.
struct CFrameJoinSideToolSettings {
  static constexpr std::size_t kSize = 112;
  static constexpr std::size_t kMarkTextOffset = 32;
  static constexpr std::size_t kMarkTextSize = 64;

  double gap = 0;
  Int32 cutMode = 0;   // 0 to the operator, 1 upwards, 2 downwards, 3 keep the end nearer the user origin
  Int32 endShape = 0;  // 0 "Angled" .. 4 "Straight long"
  bool adjust = true;
  bool mark = false;
  bool textInLineDir = false;
  bool trimLines = false;
  Int32 markLines = 0;      // 0 to sides, 1 centre only
  Int32 targetSurface = 0;  // 0 Top, 1 Front, 2 Bottom, 3 Back, 4 Begin, 5 End
  std::string markText;     // "<ID>" target ID, "<L>" target length
  Int32 textPosX = 1;
  Int32 textPosY = 1;
  double fontSize = 0;

  std::array<unsigned char, kSize> ToBytes() const;
  // The block's first min(size, 112) bytes over these values.
  void FromBytes(const void* data, std::size_t size);
  // As the page shows the values after a refresh: an end shape below 2 as
  // "Angled remove old cuttings", the target surface back at "Top".
  void ForRefresh();
};
// The stored block over the defaults; false when none is stored.
bool ReadJoinSideSettings(const CFrameConfigStore& config, CFrameJoinSideToolSettings& settings);
void WriteJoinSideSettings(CFrameConfigStore& config, const CFrameJoinSideToolSettings& settings);

// What the join-to-side page's items show.
struct CFrameJoinToSideItems {
  Int32 type = kJointMortise;  // popup 10 entry
  double tenonLength = 0;
  double borderTop = 0;
  double borderBottom = 0;
  double sidesOrWidth = 0;  // item 18: border sides (types 1, 3) or dovetail width (2, 4)
  double rounding = 0;
  double bottomGap = 0;
  double sideGap = 0;
  double topGap = 0;
  double angle = 0;  // radians
  bool useDefaults = false;
  std::string shoeId;  // at most 23 characters are kept
};

// "TBSI" for showing: zero with the record-set byte when none is stored.
CFrameJointParams ReadJoinToSideShown(const CFrameConfigStore& config);
// "TBSI" for writing: a fresh operation record (50.0 maximum extension) when none is stored.
CFrameJointParams ReadJoinToSideForWriting(const CFrameConfigStore& config);
CFrameJoinToSideItems JoinToSideItemsFrom(const CFrameJointParams& record);
// The page's fields from the items into the record (user origin given); the others stay.
void JoinToSideItemsInto(const CFrameJoinToSideItems& items, const API_Coord3D& origin, CFrameJointParams& record);
// Writes "TBSI" from the items over the stored block, with the host's user origin.
void WriteJoinToSideSettings(CFrameConfigStore& config, const CFrameJoinToSideItems& items);

// Visibility and enabling of the join-to-side page's items 11 to 31 and the text
// of item 17, by joint type and "Use material specific defaults".
struct CFrameJoinToSideItemStates {
  std::array<bool, 32> shown{};
  std::array<bool, 32> enabled{};
  std::string sidesLabel;  // item 17
};
CFrameJoinToSideItemStates JoinToSideItemStates(const CFrameTextCatalogue& texts, Int32 type, bool useDefaults);

// "Use material specific defaults": the joint preset of the type ("mortisetenon",
// "dovetail", "balkwedge") from the Blocks file, the plank's material's own when
// the plank (may be null; opened in the running command, else in one over the
// services) has one, read into a fresh record and shown in the items; the box state
// and the page's type are kept. False (items unchanged) for the hidden shoe and
// when the file holds no such preset.
bool ReadJoinToSideDefaults(const CFrameServices& services, Int32 type, const API_Guid* plank,
                            CFrameJoinToSideItems& items);

// The shoe popup: the "balkhiddenjoints" children with an id and a name.
struct CFrameShoeEntry {
  std::string id, name;
};
std::vector<CFrameShoeEntry> ReadShoeEntries();
// The popup entry (1-based) of the stored shoe id; 1 when none matches.
Int32 ShoeEntryOf(const std::vector<CFrameShoeEntry>& entries, const std::string& id);

// The adjust page's operator choice: the picked operators, else the picked plane.
struct CFrameJoinSideOperators {
  std::vector<API_Guid> picked;
  std::array<double, 4> plane{};  // all zero: none

  bool HasPlane() const;
  // The plane is used only when no operator is picked.
  bool PlaneInUse() const { return picked.empty() && HasPlane(); }
  // A picked plane becomes the operator plane and empties the operator list.
  void PlanePicked(const std::array<double, 4>& picked);
};

// The cut-mode popup's texts from the comma-separated list (each entry one text,
// or a short text, a TAB and a long text): the long ones while a plane is in use.
std::vector<std::string> CutModeTexts(const std::string& list, bool planeInUse);

// Picking the adjust plane (the page's item 31). Refused (false, nothing changes)
// while another input waits; outside the 3D window `status` becomes "Only
// 3D-window supported". The picker asks the user for the plane; the
// interactive-input flag is held while it runs, whatever way it ends. A picked
// plane goes to `operators` and its coordinates to `status`.
bool PickAdjustPlane(const CFrameTextCatalogue& texts, CFrameJoinSideOperators& operators,
                     const std::function<bool(std::array<double, 4>& plane)>& picker, std::string& status);
// The host's plane input (three clicks, prompted in the catalogue's texts) as a
// picker: {a, b, c, d} of the plane.
bool PickPlaneFromHost(const CFrameTextCatalogue& texts, std::array<double, 4>& plane);

// What a join command did.
struct CFrameJoinToolResult {
  bool ran = false;           // targets were found and the step ran
  int first = 0;              // adjusted planks / male joints
  int second = 0;             // markings / female joints
  int operators = 0;          // operators taken
  std::string targetsText;    // "Picked selected elements (%d pcs)"
  std::string operatorsText;  // "%d elements", "Picked all elements (%d pcs)" or the plane's text
  std::string text;           // the result text
};

// Join ends (the page's item 1): `JoinPlankEnds` on the targets with {mode 1,
// maximum extension 50.0, gap, rule flag 1}, the crossings inside the marquee when
// one is given. Result "Adjusted %d pcs".
GSErrCode JoinEnds(const CFrameServices& services, const std::vector<API_Guid>& targets, double gap,
                   const CklgeoPoly* marquee, CFrameJoinToolResult* result, bool silent = false);

// Adjust planks (item 9): writes "TBAD", then cuts the targets to the operators
// (none picked and no plane in use: every structural element of the floor plan)
// or to the plane, with the markings. Result "Adjusted %d pcs, markings %d pcs".
GSErrCode AdjustPlanks(const CFrameServices& services, const CFrameJoinSideToolSettings& settings,
                       const std::vector<API_Guid>& targets, const CFrameJoinSideOperators& operators,
                       const CklgeoPoly* marquee, CFrameJoinToolResult* result, bool silent = false);

// Join to side (item 8): writes "TBSI" from the items, then joins the targets to
// the operators (none picked: every structural element). Result "Male joints %d,
// female joints %d".
GSErrCode JoinToSide(const CFrameServices& services, const CFrameJoinToSideItems& items,
                     const std::vector<API_Guid>& targets, const std::vector<API_Guid>& operators,
                     const CklgeoPoly* marquee, CFrameJoinToolResult* result, bool silent = false);

// The adjust settings the commands hand to `AdjustPlanksToOperators`, for tests
// and for callers of their own: the adjust page's values (the operator plane is
// set by the command), and the join-to-side joint from the stored "TBSI" record.
struct CFrameAdjustSettings;
void FillAdjustSettings(const CFrameJoinSideToolSettings& settings, const API_Coord3D& origin,
                        CFrameAdjustSettings& out);
void FillJoinToSideSettings(const CFrameJointParams& stored, CFrameAdjustSettings& out);
