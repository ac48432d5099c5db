// The cut-list part's plan look (CutListLook.hpp).
#include "CutListLook.hpp"

#include <string>
#include <vector>

#include "GSRoot/CharConv.hpp"

namespace SpHost {

namespace {

// Rows a letter and a half high; texts half a letter in from the row's left and bottom.
constexpr double kRowStep = 1.5;

// A missing parameter, a number or an array gives an empty string, which Look takes as nothing to
// draw.
std::string TextParam(PlanBuilder& b, const LibPart& part, const char* name) {
  const Param* param = FindPartParam(b.elem, part, name);
  if (param == nullptr || !param->IsText() || param->IsArray()) return std::string();
  return GS::FromUtf16(std::u16string(param->rec.value.uStr), CC_UTF8);
}

// Empty parts are kept, so "a\t\tb" gives three and an empty text gives one. The result therefore
// has at least one part, and Look can divide the width by its count.
std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find(at, from);
    parts.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) return parts;
    from = end + 1;
  }
}

void Look(PlanBuilder& b, const LibPart& part) {
  const HostObjectPart& o = b.elem.rec.object();
  const double a = PartParamValue(b.elem, part, "A", o.xRatio);
  const double h = PartParamValue(b.elem, part, "B", o.yRatio);
  const double letter = PartParamValue(b.elem, part, "iTextSize", 0.1);
  const double size = b.PaperSize(letter * 1000.0, false);
  const API_Coord p = o.pos;
  b.Style(1, 1, 0.0, o.drwIndex != 0 ? o.drwIndex : kOrderModel);
  b.Line(p, {p.x + a, p.y});
  b.Line({p.x + a, p.y}, {p.x + a, p.y + h});
  b.Line({p.x + a, p.y + h}, {p.x, p.y + h});
  b.Line({p.x, p.y + h}, p);
  const double step = letter * kRowStep;
  double top = p.y + h;
  const std::string title = TextParam(b, part, "iTitle");
  if (!title.empty()) {
    // With a letter of 0.1 the row is 0.15 high, and the text starts 0.05 from the left and 0.025
    // above the row's bottom.
    b.Text(title, {p.x + letter * 0.5, top - step + letter * 0.25}, size, 0.0, 1, 1, 0);
    top -= step;
    if (top > p.y) b.Line({p.x, top}, {p.x + a, top});
  }
  std::string rows = TextParam(b, part, "iRows");
  while (!rows.empty() && rows.back() == '\n') rows.pop_back();
  // Only line feeds at the end are dropped; a blank line between rows still takes up a row.
  if (rows.empty()) return;
  for (const std::string& row : Split(rows, '\n')) {
    // The tolerance lets a last row that fits exactly survive the rounding of the repeated
    // subtractions.
    if (top - step < p.y - 1e-9) return;  // the box is full
    const std::vector<std::string> columns = Split(row, '\t');
    // Each row is divided by its own column count, so columns line up only between rows with
    // equally many tabs.
    const double width = a / double(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c)
      if (!columns[c].empty())
        b.Text(columns[c], {p.x + width * double(c) + letter * 0.5, top - step + letter * 0.25}, size, 0.0, 1, 0, 0);
    top -= step;
    // No line is drawn where the box's bottom edge already runs.
    if (top > p.y + 1e-9) b.Line({p.x, top}, {p.x + a, top});
  }
}

}  // namespace

LibPartLook CutListLook() {
  LibPartLook look;
  look.look = Look;
  return look;
}

}  // namespace SpHost
