// A vertical section through an element, drawn in one of its drawings: the line the
// user clicks in the drawing mapped into the model, the heights the element takes
// up across the section, and the host section (25) made through that line.
//
// Guarantees:
//   - the section's normal points to the side of the orientation point, whichever
//     way the line was drawn; the side flag is set exactly when that side is on the
//     left of the line's direction in the drawing;
//   - the host section looks towards the normal: its depth lines lie on that side,
//     whichever way its line runs in plan.
#pragma once
#include <string>

#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records.hpp"
#include "KlgeoSpace/Space3D.hpp"

class CFrameCmdContext;
class CFrameElemParent;

// A drawn line shorter than this has no direction; a section line in plan shorter
// than this is none.
constexpr double kSectionMinLine = 5e-4;
// The largest vertical component of a section's unit normal.
constexpr double kSectionMaxTilt = 0.001;

// Where a drawing shows the model: the drawing point `origin` shows the model point
// `ref`, and the drawing's axes run along xAxis and yAxis in the model; viewDir is
// the direction the drawing looks in.
struct CFrameDrawingFrame {
  Vec3D ref;
  double originX = 0, originY = 0;
  Vec3D xAxis{1, 0, 0}, yAxis{0, 0, 1}, viewDir{0, 1, 0};

  Vec3D ToModel(double x, double y) const { return ref + xAxis * (x - originX) + yAxis * (y - originY); }
};

struct CFrameSectionLine {
  Vec3D start, end;         // in the model
  double normalX = 0, normalY = 0;  // the normal in the drawing (unit; zero for a line too short)
  Vec3D normal;             // the same in the model
  bool leftSide = false;    // the orientation point lies left of the line's direction
};

// The section line drawn from a to b with the orientation point o.
CFrameSectionLine MapSectionLine(const CFrameDrawingFrame& frame, double ax, double ay, double bx, double by,
                                 double ox, double oy);
// Whether the section stands upright; false leaves the message for the log window
// in `message` ("... Direction vector is (x, y, z).", three decimals, C locale).
bool IsVerticalSection(const CFrameSectionLine& line, std::string& message);
// The lowest and highest points of the element across the section plane: each
// layer's meeting with the plane (its 3D box when the plane misses its outline) and
// every plank's and board's box. Starts from 1e100 and -1e100.
void SectionDepthRange(CFrameElemParent& element, const CFrameSectionLine& line, double& zMin, double& zMax);
// Makes the host section from the section tool's defaults on the floor, its line
// from the start to the end in plan (from start - viewDir to end + viewDir when that
// is too short), its depth lines 1 and 2 away on the normal's side, limited to
// zMin..zMax; its layer made usable for the command (in the environment it runs in
// now). Throws kl::CAcadException "Cannot calculate section line" or "Failed to
// create section - please check the section tool default settings" (with the host's
// error).
API_Guid CreateHostSection(const CFrameCmdContext& ctx, const CFrameSectionLine& line, const Vec3D& viewDir,
                           Int16 floor, double zMin, double zMax);

// How the pieces of a material show where a section cuts them: a host fill and its
// two pens (the hatch's strokes; its background, 0 for none).
struct CFrameSectionFill {
  Int32 fill = 0;
  Int16 pen = 0;
  Int16 bgPen = 0;
};
// The material's section fill from its "settings/sectionfill" in the materials data
// (fill="fill name or number" pen="pen name or number" bgpen="..."; the pens
// optional), looked up among the project's fills and pens. False when the material
// has none, or when the project lacks the fill or a pen (then `missing` names it, for
// a notice; the host's own cut fill stays). Throws kl::CAcadException "Material
// <id>: its section fill names no fill" when the setting has no fill.
bool MaterialSectionFill(const char* materialId, CFrameSectionFill& out, std::string& missing);
