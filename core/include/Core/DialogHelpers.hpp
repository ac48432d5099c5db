// Small routines every tool page and dialog shares: popups and split buttons filled
// from the localised string lists, the plank-side popup, the show button, the
// dimension-line check boxes of a data setting, interactive input of a line and of
// a drawing plane, the text of a 3D point, the last selected element, the reference
// levels of the level input, layer names, file names and the structural elements.
//
// Guarantees:
//   - every input operation answers false when the user cancels or the host
//     refuses, and then changes nothing it was handed;
//   - only one plane input runs at a time; its state is cleared after every input;
//   - popups are filled with the range 1..count and the value 1.
#pragma once
#include <cstddef>
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/LevelUI.hpp"

class XMLItem;
class CFrameTextCatalogue;
namespace DG {
class Button;
class CheckBox;
class Item;
class SplitButton;
}  // namespace DG
namespace UC {
class UC257;
}
namespace kl {
class CElemListHolder;
class IAcadElemNotifyEvents;
}  // namespace kl

// Main-list strings these helpers show.
constexpr Int32 kStrEmpty = 16;
constexpr Int32 kStrProjectZero = 20;
constexpr Int32 kStrActiveFloor = 21;
constexpr Int32 kStrShow = 37;
constexpr Int32 kStrPlaneAngle = 90;
constexpr Int32 kStrPlankSides = 93;
constexpr Int32 kStrAutomatic = 133;
constexpr Int32 kStrPlanePoint = 136;
constexpr Int32 kStrClickPlane = 141;
constexpr Int32 kStrBeginPoint = 148;
constexpr Int32 kStrEndPoint = 149;

// Fills the popup with the comma-separated items of main-list string n (at most
// maximum, 0 = all); answers the count.
Int32 FillUcPopupRes(const CFrameTextCatalogue& texts, Int32 n, UC::UC257& control, Int32 maximum);
// "Automatic" first when asked, then "Top", "Front", "Bottom", "Back", with the
// ends also "Begin" and "End".
void FillPlankSidePopup(const CFrameTextCatalogue& texts, UC::UC257& control, bool withAutomatic, bool withEnds);
// The text up to its first "|" becomes the button's text and outText; every further
// "|"-separated part an entry ("-" a separator). Without "|" only outText is set.
// A null text takes the button's current text; at most 1023 characters are used.
void FillSplitButton(DG::SplitButton& button, std::string* outText, const char* text);
// Enabled with "Show" when the count is not 0, else disabled with "Empty".
void SetShowButtonState(const CFrameTextCatalogue& texts, Int32 count, DG::Button& button);
// Boxes checked exactly when the node's setmin, setmid, setmax is "1" (when present).
void LoadDimLineChecks(const XMLItem& node, DG::CheckBox& min, DG::CheckBox& mid, DG::CheckBox& max);
// The node's "dimlinesettings" child, when it has one, applied to the host's
// dimension tool: its defaults (element type 11) read, the child's tags applied and
// the whole record written back as the tool's defaults. True also without a child;
// false with the reason in error (may be null) when the host refuses or a tag does
// not read, the tool then as it was.
bool ApplyDimLineSettings(const XMLItem& node, std::string* error);

// A line from two clicks: the begin point, then the end point with a rubber band.
bool GetUserLine(const CFrameTextCatalogue& texts, HostGetLineRecord& line);
// The host's point input with the prompt: the clicked point, or the host's answer
// (the user's cancel included) with the point unchanged.
GSErrCode InputPoint(const std::string& prompt, API_Coord3D& point);
// The host's line input from `start` with the prompt: the line's end, or the host's
// answer with the end unchanged.
GSErrCode InputLine(const std::string& prompt, const API_Coord3D& start, API_Coord3D& end);

// A plane through point with a unit normal.
struct CFrameInputPlane {
  API_Coord3D point{};
  API_Coord3D normal{0, 0, 1};
};
// Plane input. Three-point mode: the plane through three clicks (see the source for
// the rules), rubber lines from the points picked to the cursor. One-click mode: the
// surface the host reports under the clicked point (its normal reversed with Ctrl
// held), false when the click hit no surface; its feedback marks the surface at the
// point. With a text item, the one-click prompt is shown while picking, and the
// plane's slope and normal afterwards.
bool GetDrawingPlane(const CFrameTextCatalogue& texts, CFrameInputPlane& plane, bool oneClick, DG::Item* textItem,
                     HostGetPointRecord* picked);
// The plane through three points as the three-point input makes it; false when
// two points are closer than 0.001 to the first. floorPlan: the view is the floor plan.
bool PlaneFromThreePoints(const API_Coord3D& p1, const API_Coord3D& p2, const API_Coord3D& p3, bool floorPlan,
                          CFrameInputPlane& plane);
// True while a plane input runs (a second one answers false at once).
bool IsPlaneInputRunning();

// x, y, z as lengths in the host's units: "x, y, z", or "x; y; z" with a decimal comma.
char* Point3ToText(const API_Coord3D& point, char* text, std::size_t size);
std::string JoinPoint3Texts(const std::string& x, const std::string& y, const std::string& z);

// When anything is selected, the last selected element goes to the receiver's
// selection callback with its selection item; false when nothing could be passed.
bool PickLastSelected(kl::IAcadElemNotifyEvents& receiver);
// Frees the record's marquee handle and zeroes it.
void ClearSelInfo(HostSelectionInfo& info);

// The level input's reference names from the main list; project zero is level 0.
class CFrameLevelUI : public kl::CAcadLevelUI {
 public:
  explicit CFrameLevelUI(const CFrameTextCatalogue& texts) : texts_(texts) {}
  void GetRefName(char* buffer, std::size_t size, Int32 which) override;
  double GetZeroLevel() override { return 0.0; }

 private:
  const CFrameTextCatalogue& texts_;
};

// The name of the layer attribute of that index; the host's error.
GSErrCode GetLayerName(Int32 layer, char* buffer, std::size_t size);
// The part of the path after its last separator, or the whole text.
std::string PathFileName(const char* path);
// All objects, walls, columns, beams, slabs and roofs (in that order) passing the
// host filter bits; the list starts afresh.
GSErrCode AddStructuralElems(kl::CElemListHolder& list, UInt32 filterFlags);
