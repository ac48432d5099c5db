// The detail marker's plan look (DetMarkerLook.hpp).
#include "DetMarkerLook.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GSRoot/CharConv.hpp"

namespace SpHost {

namespace {

// The text's height on paper (mm).
constexpr double kTextSizeMm = 2.5;
// Lines follow each other this many text heights apart.
constexpr double kLineSpacing = 1.5;
// Text justification: left and centred.
constexpr Int32 kLeft = 0, kCentred = 1;

// Gives an empty string for a missing, numeric or array parameter, so that Look leaves the line
// out.
std::string TextOf(const Element& e, const LibPart& part, const char* name) {
  const Param* p = FindPartParam(e, part, name);
  if (p == nullptr || !p->IsText() || p->IsArray()) return std::string();
  return GS::FromUtf16(std::u16string(p->rec.value.uStr), CC_UTF8);
}

void Look(PlanBuilder& b, const LibPart& part) {
  const HostObjectPart& o = b.elem.rec.object();
  const double c = std::cos(o.angle), s = std::sin(o.angle);
  const API_Coord p = o.pos;
  // A point of the marker's own frame in the plan.
  auto at = [&](double x, double y) { return API_Coord{p.x + x * c - y * s, p.y + x * s + y * c}; };
  // The parameter arrives as a double and is rounded to be compared as a whole number. Without it
  // the type is 0, which has no outline: only leader and text are drawn.
  const int type = int(std::lround(PartParamValue(b.elem, part, "iTypeID", 0.0)));
  const double a = PartParamValue(b.elem, part, "A", o.xRatio);
  const double bSize = PartParamValue(b.elem, part, "B", o.yRatio);
  b.Style(o.pen > 0 ? o.pen : 1, 1, 0.0, kOrderModel);
  if (type == 6 || type == 8) b.Line(at(0, 0), at(a, 0));
  if (type == 4 || type == 5) {
    const API_Coord corners[] = {at(0, 0), at(a, 0), at(a, bSize), at(0, bSize)};
    for (int i = 0; i < 4; ++i) b.Line(corners[i], corners[(i + 1) % 4]);
  }
  if (type == 7) {
    const Param* table = FindPartParam(b.elem, part, "iPolyTbl");
    if (table != nullptr && table->IsArray() && !table->IsText() && table->rec.dim2 == 2) {
      const std::vector<double>& v = table->numbers;
      // Bounded by the numbers really held as well as by the stated rows: 5 rows with 8 numbers
      // give 4 vertices. A negative row count becomes 0.
      const size_t rows = std::min<size_t>(size_t(std::max(table->rec.dim1, 0)), v.size() / 2);
      for (size_t i = 0; rows >= 2 && i < rows; ++i) {
        // The last vertex joins back to the first, closing the outline.
        const size_t j = (i + 1) % rows;
        b.Line(at(v[2 * i], v[2 * i + 1]), at(v[2 * j], v[2 * j + 1]));
      }
    }
  }
  const double xoff = PartParamValue(b.elem, part, "iTextXoff", 0.0);
  const double yoff = PartParamValue(b.elem, part, "iTextYoff", 0.0);
  // The offset turns with the marker: at 90 degrees an offset of (1, 0) lands one unit above the
  // position.
  const API_Coord textAt = at(xoff, yoff);
  if (PartParamValue(b.elem, part, "iShowLine", 0.0) == 1.0) b.Line(p, textAt);
  const bool centred = PartParamValue(b.elem, part, "iCenterText", 0.0) == 1.0;
  std::vector<std::string> lines;
  for (int i = 1; i <= kDetMarkerLines; ++i) {
    const std::string text = TextOf(b.elem, part, ("iText" + std::to_string(i)).c_str());
    // Empty texts are skipped before the lines are placed, so they leave no gap in the stack.
    if (!text.empty()) lines.push_back(text);
  }
  // The outline and leader are already drawn by now, so a marker without text keeps them.
  if (lines.empty()) return;
  // The lines stand one below the other; centred, the block's middle is the text point.
  const double step = kTextSizeMm / 1000.0 * b.scale * kLineSpacing;
  // At scale 100 the step is 0.375; three centred lines stand at +0.375, 0 and -0.375 from the
  // text point, along the marker's own turned y axis.
  const double first = centred ? step * double(lines.size() - 1) / 2.0 : 0.0;
  for (size_t i = 0; i < lines.size(); ++i)
    b.Text(lines[i], at(xoff, yoff + first - step * double(i)), kTextSizeMm, o.angle, 1, 0,
           centred ? kCentred : kLeft);
}

}  // namespace

LibPartLook DetMarkerLook() {
  LibPartLook look;
  look.look = Look;
  return look;
}

}  // namespace SpHost
