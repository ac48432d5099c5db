// Truss drawings: a dimensioned shop drawing per truss ID, laid out in a row of print
// frames. Each drawing is a print frame, a flat copy of the first truss with that ID
// (its "projectionmode2D" 1), a title text and the dimension lines the trusses file's
// "truss/dimdrawing/createdims" asks for, read off the truss outline
// (Trusses/OutlineAnalysis.hpp).
//
// What ties a drawing together, on the frame's story:
//   - every drawn truss → the frame (1001), once however often it was listed;
//   - the frame → the truss drawn (4002), the flat copy (3001), the title (3011) and
//     each dimension line (3002), so that removing a drawing removes what it owns and
//     nothing else that happens to lie inside its box.
//
// Guarantees:
//   - Load and CheckParts refuse (with the text to show) a truss without an ID, a
//     missing "truss/dimdrawing" and an old truss part before anything is changed;
//   - a truss listed more than once counts once in its group ("#count#");
//   - the groups are laid out in the order their IDs first appear in the list;
//   - marking a title as edited prepends the marker once and keeps the title's size.
#pragma once
#include <string>
#include <vector>

#include "HostAPI/Records.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "SpXml/XMLItem.hpp"

class CFrameCmdContext;
class CFrameTrussesXml;

// The print frame library part of every drawing.
constexpr const char* kTrussPrintFramePart = "{7B0E5D21-3C4A-4F6B-9E2D-1A8C6F4B2E90}";
// The frame's "name" parameter, what print lists and layouts show for a truss drawing,
// is this word and the truss ID ("Truss T1").
constexpr const char* kTrussFrameName = "Truss";
// Drawings of a row stand this far apart.
constexpr double kTrussDrawingGap = 0.5;

// The relation of a print frame to its truss drawing's title (the frame's other
// relations are the plank model's: 3001 its copy, 3002 its dimension lines, 4002 the
// truss drawn; a drawn truss's 1001 its drawing).
constexpr Int32 kRelFrameTrussTitle = 3011;

// Main list texts of the drawings.
constexpr Int32 kStrTrussEdited = 66;     // "EDITED, UPDATE\n"
constexpr Int32 kStrTrussGiveIds = 336;   // "Please use "Give IDs" before this operation."
constexpr Int32 kStrTrussOldPart = 344;   // the truss part lacks "projectionmode2D"

// A rectangle relative to a drawing's truss origin.
struct STrussFrameRect {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double Width() const { return xMax - xMin; }
};

// What the trusses file says of drawings.
struct STrussDrawingSettings {
  double left = 0, right = 0, top = 0, bottom = 0;  // frame margins around the outline
  XMLItem text;                                     // the title's node (may be empty)
  XMLItem createDims;                               // the dimension entries (may be empty)
};
// Reads "truss/dimdrawing" below the file's root: false when "truss" or "dimdrawing"
// is missing. Every "printframe" child sets the margins it names, later ones last.
bool ReadTrussDrawingSettings(const XMLItem& root, STrussDrawingSettings& settings);

// The title: "#id#" the drawn copy's ID, "#count#" the count, "#editstatus#" nothing.
std::string TrussTitleText(const std::string& pattern, const std::string& id, int count);
// Where the title of a drawing stands: anchorframe 1, 3, 7 or 9 a corner of the frame
// box, (x, y) inwards from it; any other value the truss origin (ox, oy). The text's
// anchor index (anchorframe - 1, 0 when absent) goes to `anchor`.
API_Coord TrussTitlePosition(const XMLItem& text, const STrussFrameRect& frame, double ox, double oy, int& anchor);

// A text element (the text tool's defaults, the node's element description applied) on
// the story and layer at the point, its anchor's column as the justification. Its GUID.
API_Guid CreateTrussTitleText(Int16 story, Int32 layer, const XMLItem& node, API_Coord at, int anchor,
                              const std::string& content);

class CFrameTrussDrawing {
 public:
  struct SGroup {
    std::string id;
    int count = 0;                 // distinct trusses of the list with this ID
    API_Guid source{};             // the first of them: the one drawn
    CklgeoPoly outline;            // its polygon
    std::vector<API_Guid> members; // every truss of the list with this ID, once each
    API_Guid frame{}, copy{}, title{};
    std::vector<API_Guid> dims;
  };

  // Reads the settings and groups the trusses by ID, in list order. False with the
  // reason in `why` (nothing changed): "truss/dimdrawing" missing (the file named), a
  // truss without an ID (#336). A truss that cannot be opened throws.
  bool Load(const CFrameCmdContext& ctx, const CFrameTrussesXml& xml, const std::vector<API_Guid>& trusses,
            std::string& why);
  // Whether every group's truss has "projectionmode2D" and the print frame part is
  // loaded; throws APIERR_GENERAL #344 for an old truss part, the missing part's
  // error for the frame. Changes nothing.
  void CheckParts(const CFrameCmdContext& ctx);
  // One rectangle per group in layout order, relative to its truss origin.
  std::vector<STrussFrameRect> GetFrameRects() const;
  // The drawings at the point: the first truss origin there, each next one right of
  // the one before by its frame's width plus kTrussDrawingGap. Throws
  // kl::CAcadException; the caller's command then fails whole.
  void Create(const CFrameCmdContext& ctx, API_Coord at);

  const std::vector<SGroup>& Groups() const { return groups_; }
  const STrussDrawingSettings& DrawingSettings() const { return settings_; }

 private:
  STrussFrameRect FrameRect(const SGroup& group) const;
  void CreateGroup(const CFrameCmdContext& ctx, SGroup& group, API_Coord origin, Int32 framePart);
  void CreateDims(SGroup& group, API_Coord origin, Int16 story, Int32 layer);

  STrussDrawingSettings settings_;
  std::vector<SGroup> groups_;
};

// Removes the drawings of the trusses (each truss's first 1001 leads to its frame),
// each once; the number of frames removed. A frame that cannot be read or removed is
// passed over.
int DeleteTrussDrawings(const std::vector<API_Guid>& trusses);
// Deletes the frame and what it owns on its story: its copy, title and dimension lines
// by their relations; a frame of an older drawing, that names no dimension lines,
// also loses the dimension elements wholly inside its box. Nothing else is touched.
// 0, or -1 when the frame cannot be read or its deletion is refused.
int DeleteDrawingInFrame(const API_Guid& frame);

// When the element is a truss with a drawing and (force, or its polygon differs from
// the drawn copy's) prepends main list #66 to each title of the drawing not yet
// starting with it; the title keeps its size. True when a title was marked. Throws
// APIERR_GENERAL "Stale PrintFrame object" for a title that cannot be read or written.
bool MarkTrussDrawingEdited(const CFrameCmdContext& ctx, const HostElementRecord& element, bool force);

// Both empty, or both with the same number of straight outer edges covering the same
// area.
bool IsSameTrussPolygon(const CklgeoPoly& a, const CklgeoPoly& b);
