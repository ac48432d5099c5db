// Printing the element drawings of the floor plan one print frame at a time, or
// putting each onto a host layout of its own, creating or updating the layouts and,
// when missing, the two default master layouts.
//
// A run (PrintAndLayouts) takes the selected elements, or every object on a shown
// layer (of the current story unless the whole model is asked for), shows the
// printing dialog (Drawings/PrintDialog.hpp) and works story by story from the
// lowest: each story's drawings in print order, a container frame's members in its
// place (never the container), frames with `print_this` 0 left out.
//
// Guarantees:
//   - names are whole texts: a name cut into a fixed host field (a layout's name, a
//     drawing's name, the settings record's texts) is cut on a character boundary,
//     and a name never becomes a format;
//   - an existing layout is found again by the name a new layout of the entry gets
//     (its "<master>" replaced), so a second run updates what the first made;
//   - a view-based drawing that already shows the same place at the same scale is
//     kept; every other drawing of the layout is made anew;
//   - "FPVI" is read against the bytes present (counts in 64-bit, 1000 or more
//     refused); only entries of stories the project no longer has are dropped;
//   - each print frame is worked on once in a run, however many stories' elements
//     reach it (an element's drawing lies on the drawing story);
//   - updating the element drawings first rebuilds only the elements the frames'
//     4002 name; a frame showing anything else (a truss drawing's frame names its
//     truss) is printed or laid out as it is;
//   - a drawing's placement on its layout is all or nothing (PlaceOnLayout);
//   - any failure ends the run with an exception; what was made before it stays;
//     the floor plan is current at the end, its view and selection back, also
//     after a failure.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Elements/ProjRun.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "SpXml/XMLItem.hpp"

class CAcadElemDrawer;
class CFrameServices;
class CFrameCmdContext;
struct CFrameSettingsBlock;

// "FRS1" bytes of the run.
namespace PrintFrs1 {
constexpr std::size_t kMode = 304;        // 1 print, 0 create/update layouts
constexpr std::size_t kUpdate = 305;      // update processed element elevations first
constexpr std::size_t kScale = 376;       // int32: layout scale denominator, 0 fit to page
constexpr std::size_t kViews = 380;       // layouts through host views (without "FPVI")
}  // namespace PrintFrs1

// The placeholders of the layout name template.
constexpr const char* kPlaceholderElemId = "<elemid>";
constexpr const char* kPlaceholderMaster = "<master>";
constexpr const char* kPlaceholderChild = "<childname>";

// The node "settings/misc/print" of the materials data file, or its built-in
// defaults.
struct SFramePrintSettings {
  struct SEmptyCustom {
    std::string pattern;  // lower case, '?' and '*'
    int left = 0, top = 0, right = 0, bottom = 0;
    int halign = -2;  // 0 centre, 1 right, other left
    int valign = 2;   // 0 centre, -1 top, other bottom
  };
  std::string layoutName = "Elem drawing <elemid>";
  bool drawFrame = true;
  std::string masterLand = "A4 Wall drawing";
  std::string masterPort = "A4 Wall drawing portrait";
  double landX = 297, landY = 210, portX = 210, portY = 297;
  std::vector<GS::Guid> skipLibParts;
  std::vector<SEmptyCustom> emptyCustom;

  // From the materials data file's root; a bad GUID of "skiplibpart" is logged
  // ("Bad GUID in attribute skiplibpart: %s") and skipped.
  static SFramePrintSettings Read(const XMLItem& materialsRoot, const CFrameCmdContext* log);
  // The first "empty_custom" whose pattern matches the layout's name (lower case); null when none.
  const SEmptyCustom* MatchEmpty(const std::string& layoutName) const;
};

// The project chunk "FPVI": the host view used for each floor when layouts are made
// through views.
struct SFramePrintViews {
  static constexpr const char* kTag = "FPVI";
  static constexpr UInt32 kMaxEntries = 1000;
  struct SEntry {
    UInt32 story = 0;
    API_Guid view{};
  };
  bool useViews = false;
  std::vector<SEntry> entries;

  // The chunk's bytes: false (list empty, flag kept) when they are too short for
  // the header or for the entries the count names; a count of kMaxEntries or more
  // gives no entries.
  bool Parse(const unsigned char* data, std::size_t size);
  std::vector<unsigned char> Serialize() const;
  // Drops the entries of stories that are not in the list, zeroes views the
  // navigator no longer has (isView false), sorts by story.
  void Tidy(const std::vector<Int16>& stories, const std::function<bool(const API_Guid&)>& isView);
  // Adds an entry without a view for every story that has none; sorts by story.
  void AddStories(const std::vector<Int16>& stories);
  const SEntry* Find(Int16 story) const;
};

// What a run reads of a print frame.
struct SFrameFrameParams {
  std::string name;
  std::string master;
  bool printThis = true;  // `print_this` missing or not 0
};
using FramePrintParamsReader = std::function<SFrameFrameParams(const API_Guid& frame)>;

// One frame to print or lay out.
struct SFramePrintEntry {
  SFrameDrawingItem item;
  std::string name;        // at most 127 bytes, cut on a character boundary
  Int32 printOrder = 0;
  bool named = false;      // the name is the frame's own `name`
  std::string secondName;
  std::string masterName;
};

// The entries of a story's print order: its entries by print order, then by ID
// text without case; each container's members in its place; names from the
// template; those with `print_this` 0 left out; then sorted stably by print order
// and name without case.
std::vector<SFramePrintEntry> BuildPrintEntries(const std::vector<CFramePrintOrder::SEntry>& order,
                                                const std::string& layoutTemplate,
                                                const FramePrintParamsReader& readParams);
// The member's name put into the container's entry name at "<childname>" (single
// blanks around it), or after the name and a blank when it has none.
std::string PutChildName(const std::string& parentName, const std::string& childName);
// Every occurrence of `key` replaced by `value`.
std::string ReplaceAll(std::string text, const std::string& key, const std::string& value);
// The text cut to at most `bytes` bytes on a character boundary.
std::string CutName(const std::string& text, std::size_t bytes);

// Where a drawing of the content box goes on a page: fit, or at 1:n.
struct SFramePlacement {
  double scale = 0;   // paper metres per model metre
  double x = 0, y = 0;  // lower left of the placed drawing, paper metres
  double w = 0, h = 0;  // its size, paper millimetres
  bool tooLarge = false;  // at 1:n it is larger than the printable area
  double requiredScale = 0;  // 1 / the fit scale
};
// page: the layout's information (margins already adjusted); halign and valign
// as "empty_custom" gives them (-2 and 2: none given, the default 999 of the
// alignment); denominator: the fixed scale n (0: fit).
SFramePlacement PlaceOnPage(const HostLayoutInfo& page, const API_Box& content, Int32 denominator, int halign,
                            int valign, bool aligned);

// How a run places its drawings on layouts.
struct SFrameLayoutPlacing {
  const SFramePrintSettings* settings = nullptr;  // "empty_custom" margins and alignment
  Int32 scale = 0;                                // 1:n; 0 fits the sheet
  const SFramePrintViews* views = nullptr;        // the host views per story, or none
};
// Places the collected content as the entry's drawing on the layout, shown for it,
// as one undoable host command: the layout's master set, its sheet's margins from
// the master and "empty_custom", the drawing `existing` (a drawing of that layout,
// or null) replaced, unless a view drawing shows the same place already. All or
// nothing: a failure leaves the layout as it was and throws "AddNewDrawing, try
// saving the file before creating layouts."; the floor plan is in front afterwards
// either way.
void PlaceOnLayout(const CFrameServices& services, CFrameCmdContext& log, const SFrameLayoutPlacing& how,
                   const SFramePrintEntry& entry, CAcadElemDrawer& content, const API_Guid& layout,
                   const API_Guid* existing, const API_Guid& master, const API_Coord3D& offset,
                   const std::string& layoutName, Int16 story);

// The whole run: the dialog, then printing or the layouts; the number of print
// frames worked on, 0 when the dialog is cancelled. Throws what fails.
Int32 PrintAndLayouts(const CFrameServices& services, bool wholeModel);
