/*
 * Carries a section line from a drawing's plane into the model, creates the host's section element
 * from it, and looks up the fill and pens a material asks for in sections. MapSectionLine yields
 * the line and its normal, and IsVerticalSection refuses a normal that tilts too far.
 * SectionDepthRange gathers the heights the section has to span, and CreateHostSection takes line
 * and heights to build the element. MaterialSectionFill stands apart and reads only the settings.
 * Failures of the host are thrown; a refusal comes back as false with a text.
 */
#include "Elements/ElemSection.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <utility>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Geometry3D/Geometry3D.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlLua/ElemParams.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

void Extend(double z, double& zMin, double& zMax) {
  zMin = std::min(zMin, z);
  zMax = std::max(zMax, z);
}

// The element's box heights; false when the host cannot tell it.
bool BoxHeights(const API_Guid& guid, double& zMin, double& zMax) {
  HostElementHeader head{};
  head.guid = guid;
  API_Box3D box{};
  // Nothing is written before this test, so a box the host cannot give leaves the range as it was.
  if (HostDatabase_GetElementBox(&head, &box) != NoError) return false;
  Extend(box.zMin, zMin, zMax);
  Extend(box.zMax, zMin, zMax);
  return true;
}

// A memo handle holding the points.
GSHandle CoordHandle(const std::vector<API_Coord>& points) {
  GSHandle h = BMAllocateHandle(Int32(points.size() * sizeof(API_Coord)), ALLOCATE_CLEAR, 0);
  if (h == nullptr) kl::ThrowAcadException(APIERR_MEMFULL, "Failed to create section - please check the section tool default settings");
  // The points start at index 0 of the handle. Ownership passes to the caller, who must free it.
  std::copy(points.begin(), points.end(), reinterpret_cast<API_Coord*>(*h));
  return h;
}

}  // namespace

CFrameSectionLine MapSectionLine(const CFrameDrawingFrame& frame, double ax, double ay, double bx, double by,
                                 double ox, double oy) {
  CFrameSectionLine line;
  line.start = frame.ToModel(ax, ay);
  line.end = frame.ToModel(bx, by);
  const double dx = bx - ax, dy = by - ay, length = std::hypot(dx, dy);
  // Too short a line has no direction to divide by: both end points are set, but the normal keeps
  // its initial value.
  if (length < kSectionMinLine) return line;
  // The direction turned a quarter to the right, reversed when the orientation
  // point lies on the left (its signed distance, negative on the left, below 0).
  double nx = dy / length, ny = -dx / length;
  // Example: a (0, 0), b (10, 0) gives the normal (0, -1). An orientation point (5, 2) has
  // distance -2, so the normal becomes (0, 1) and leftSide is set. A point on the line itself
  // keeps the right side.
  const double distance = (ox - ax) * nx + (oy - ay) * ny;
  if (distance < 0) {
    nx = -nx;
    ny = -ny;
    line.leftSide = true;
  }
  line.normalX = nx;
  line.normalY = ny;
  line.normal = frame.xAxis * nx + frame.yAxis * ny;
  return line;
}

bool IsVerticalSection(const CFrameSectionLine& line, std::string& message) {
  if (std::fabs(line.normal.z) <= kSectionMaxTilt) return true;
  std::ostringstream text;
  // The classic locale keeps the decimal point, so the commas in the message only separate the
  // components.
  text.imbue(std::locale::classic());
  text << std::fixed << std::setprecision(3)
       << "Currently only vertical sections are supported - cannot add section.\nDirection vector is ("
       << line.normal.x << ", " << line.normal.y << ", " << line.normal.z << ").";
  message = text.str();
  return false;
}

void SectionDepthRange(CFrameElemParent& element, const CFrameSectionLine& line, double& zMin, double& zMax) {
  // The range starts inverted so that the first height replaces both ends. If nothing yields a
  // height it stays inverted, which a caller can tell by zMin > zMax.
  zMin = 1e100;
  zMax = -1e100;
  PlaneEq plane{};
  Geometry::SetUpGenPlane(&plane, line.start, line.normal);
  for (auto& layer : element.layers) {
    const CFrameElemGeo& geo = layer->ModelGeo();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Two crossing points give the heights of the cut itself, which on a sloping layer can span
    // less than its box. Otherwise the whole box of the layer serves.
    if (!geo.Empty() && geo.frame.IntersectPlane(plane, &x1, &y1, &x2, &y2) == 2) {
      Extend(geo.frame.PlaneToWorld(x1, y1).z, zMin, zMax);
      Extend(geo.frame.PlaneToWorld(x2, y2).z, zMin, zMax);
    } else {
      BoxHeights(layer->GetGuid(), zMin, zMax);
    }
    // Planks and boards may reach beyond the layer's outline, so their boxes are added even when
    // the cut was found.
    CFrameElemPlanks& planks = layer->OpenPlanks(false, false);
    for (const auto& plank : planks.Planks())
      if (plank.handler != nullptr) BoxHeights(plank.handler->Guid(), zMin, zMax);
    for (const API_Guid& board : layer->Boards()) BoxHeights(board, zMin, zMax);
  }
}

API_Guid CreateHostSection(const CFrameCmdContext& ctx, const CFrameSectionLine& line, const Vec3D& viewDir,
                           Int16 floor, double zMin, double zMax) {
  API_Coord a{line.start.x, line.start.y}, b{line.end.x, line.end.y};
  // A line that is upright in the model shrinks to a point in plan, so it is spread along the view
  // direction. Start and end at (3, 4) with viewDir (1, 0) give (2, 4) to (4, 4).
  if (std::hypot(b.x - a.x, b.y - a.y) < kSectionMinLine) {
    a = {line.start.x - viewDir.x, line.start.y - viewDir.y};
    b = {line.end.x + viewDir.x, line.end.y + viewDir.y};
  }
  const double nLength = std::hypot(line.normal.x, line.normal.y);
  if (std::hypot(b.x - a.x, b.y - a.y) < kSectionMinLine || !(nLength > 0))
    kl::ThrowAcadException(APIERR_GENERAL, "Cannot calculate section line");
  // The depth lines on the normal's side: the section looks that way.
  const API_Coord n{line.normal.x / nLength, line.normal.y / nLength};
  // Two lines parallel to the section, 1 and 2 units along the normal. For a (0, 0), b (4, 0) and
  // n (0, 1) the points are (0, 1), (4, 1), (0, 2), (4, 2).
  std::vector<API_Coord> depth;
  for (double k : {1.0, 2.0})
    for (const API_Coord& p : {a, b}) depth.push_back({p.x + k * n.x, p.y + k * n.y});

  const char* failed = "Failed to create section - please check the section tool default settings";
  HostElementRecord rec{};
  rec.header.typeID = HostElemType::CutPlane;
  GSErrCode err = HostElementGetDefaults(&rec, nullptr);
  if (err != NoError) kl::ThrowAcadException(err, failed);
  // Set after the defaults are read, which would otherwise overwrite the floor and the height
  // limits.
  rec.header.floorInd = floor;
  rec.cutPlane.vertLimited = 1;
  rec.cutPlane.zMin = zMin;
  rec.cutPlane.zMax = zMax;
  HostElementMemo memo{};
  // Frees both handles on every way out, also when the second allocation or the creation throws.
  struct Release {
    HostElementMemo& memo;
    ~Release() {
      BMKillHandle(&memo.sectionLine);
      BMKillHandle(&memo.sectionDepth);
    }
  } release{memo};
  memo.sectionLine = CoordHandle({a, b});
  memo.sectionDepth = CoordHandle(depth);
  // The section's layer made usable for the command (shown, unlocked).
  if (CFrameOpEnv* env = ctx.Innermost()) env->CheckLayer(rec.header.layer, false, false);
  err = HostElementCreate(&rec, &memo);
  if (err != NoError) kl::ThrowAcadException(err, failed);
  return rec.header.guid;
}

// False with an empty `missing` means the material has no fill of its own; a filled `missing`
// names the attribute that was not found. `out` counts only on true, since a failing pen leaves
// the fill already set.
bool MaterialSectionFill(const char* materialId, CFrameSectionFill& out, std::string& missing) {
  out = CFrameSectionFill();
  missing.clear();
  if (materialId == nullptr || materialId[0] == '\0') return false;
  int source = 0;
  const XMLItem setting = Blocks().GetSetting("sectionfill", false, materialId, &source);
  // Only the material's own: a file-wide fill would paint every material alike.
  if (source != 2 || setting.IsEmpty()) return false;
  const char* fill = setting.GetAttr("fill");
  if (fill == nullptr || fill[0] == '\0')
    kl::ThrowAcadException(kFrameError, "Material %.100s: its section fill names no fill", materialId);
  out.fill = FindAttrIndex(HostAttrType::Filltype, fill, nullptr);
  if (out.fill <= 0) {
    missing = std::string("fill \"") + fill + "\"";
    return false;
  }
  for (const auto& [name, pen] : {std::pair<const char*, Int16*>{"pen", &out.pen}, {"bgpen", &out.bgPen}}) {
    const char* text = setting.GetAttr(name);
    if (text == nullptr || text[0] == '\0' || std::strcmp(text, "0") == 0) continue;  // none
    const Int32 index = FindAttrIndex(HostAttrType::Pen, text, nullptr);
    // Pen numbers are stored as Int16, so an index above 32767 would not survive the cast.
    if (index <= 0 || index > 0x7fff) {
      missing = std::string(name) + " \"" + text + "\"";
      return false;
    }
    *pen = Int16(index);
  }
  return true;
}
