// The boards of a saved model as the project file holds them (boards.txt): the
// board panels each element layer lists, read from their parameters and data
// blocks (every byte taken from a block is checked against the block's length), and
// per element the sheets to buy for them by material and sheet size, and the
// insulation apart.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <cstdio>
#include <sstream>
#include <tuple>

#include "SpApp/Demo.hpp"
#include "SavedBlocks.hpp"
#include "SpHost/Model.hpp"

namespace spapp {

namespace {

using namespace saved;

// The element layer part "FrameElement" and the board part.
constexpr const char* kLayerPart = "62E4BE5A-8A8D-4332-BCEF-576D35CFDF77";
constexpr const char* kBoardPart = "4C1329E6-90D9-4203-972D-7B096B3D93E6";
// "FRES": the layer type name at 472, 32 bytes.
constexpr std::size_t kFresLayerType = 472;
constexpr Int32 kRelLayerBoard = 4004;
// A board's copies in element drawings: the drawings' own, remade with them.
constexpr Int32 kRelDrawingCopy = 1002;

std::string Id(const SpHost::Element& e) { return e.memo().hasIdText ? Ascii(e.memo().idText) : std::string(); }

// The plane of a layer or board object: origin, x axis, normal (the plan normal
// tilted by iTiltAngle - pi/2 about x) and y = x cross normal.
struct Plane {
  double o[3], x[3], n[3], y[3];
  Plane(const SpHost::Model& db, const SpHost::Element& e) {
    const SpHost::Story* story = db.FindStory(e.rec.header().floorInd);
    const double a = e.rec.object().angle, tilt = Number(e, "iTiltAngle");
    o[0] = e.rec.object().pos.x;
    o[1] = e.rec.object().pos.y;
    o[2] = (story != nullptr ? story->level : 0.0) + e.rec.object().level;
    x[0] = std::cos(a);
    x[1] = std::sin(a);
    x[2] = 0;
    n[0] = -std::sin(a) * std::sin(tilt);
    n[1] = std::cos(a) * std::sin(tilt);
    n[2] = -std::cos(tilt);
    y[0] = x[1] * n[2] - x[2] * n[1];
    y[1] = x[2] * n[0] - x[0] * n[2];
    y[2] = x[0] * n[1] - x[1] * n[0];
  }
  void ToWorld(double u, double v, double* p) const {
    for (int k = 0; k < 3; ++k) p[k] = o[k] + x[k] * u + y[k] * v;
  }
  void ToPlane(const double* p, double& u, double& v) const {
    u = v = 0;
    for (int k = 0; k < 3; ++k) {
      u += (p[k] - o[k]) * x[k];
      v += (p[k] - o[k]) * y[k];
    }
  }
  double Depth(const double* p) const {
    double d = 0;
    for (int k = 0; k < 3; ++k) d += (p[k] - o[k]) * n[k];
    return d;
  }
};

// One board's line: ID, material, type, box on the layer's plane, holes, area,
// lock and relations.
std::string BoardLine(const SpHost::Model& db, const SpHost::Element& b, const Plane& layer) {
  const Plane board(db, b);
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  int contours = 0;
  bool first = true;
  if (const auto p = Param(b, "iPolygon"); p != nullptr && p->IsArray()) {
    const std::size_t columns = std::size_t(std::max<Int32>(p->rec.dim2, 1));
    for (std::size_t row = 0; columns >= 3 && (row + 1) * columns <= p->numbers.size(); ++row) {
      const double* r = &p->numbers[row * columns];
      double w[3], u = 0, v = 0;
      board.ToWorld(r[0], r[1], w);
      layer.ToPlane(w, u, v);
      u0 = first ? u : std::min(u0, u);
      u1 = first ? u : std::max(u1, u);
      v0 = first ? v : std::min(v0, v);
      v1 = first ? v : std::max(v1, v);
      first = false;
      if (r[2] < 0) ++contours;
    }
  }
  std::string relations;
  for (const auto& [type, guid] : Relations(b))
    if (type != kRelDrawingCopy) relations += " " + std::to_string(type) + " " + Guid(guid);
  const std::string material = TextParam(b, "iMatId");
  return "ID \"" + Id(b) + "\", " + (material.empty() ? "(no material)" : material) + ", type " + std::to_string(int(Number(b, "iTypeCode"))) +
         " " + Fixed(Number(b, "iWidth")) + " x " + Fixed(Number(b, "iHeight")) + ", thickness " +
         Fixed(Number(b, "iThickness")) + ", box x " + Fixed(u0) + " .. " + Fixed(u1) + ", y " + Fixed(v0) + " .. " +
         Fixed(v1) + ", face " + Fixed(layer.Depth(board.o)) + ", holes " + std::to_string(std::max(contours - 1, 0)) +
         ", area " + Fixed(Number(b, "iArea")) + ", lock " + std::to_string(int(Number(b, "iElemLocked"))) +
         ", relations" + relations;
}

// Sizes this close are one: a piece cut to the sheet's size fits it.
constexpr double kSheetFit = 1e-4;
// Board type codes from this on are insulation panels, filling the frame.
constexpr double kInsulationCode = 200;

using Piece = DemoSheetPiece;

// The pieces of one material and sheet size: their boxes and net area.
struct Sheets {
  std::vector<Piece> pieces;
  double area = 0, width = 0, height = 0;
};

bool Fits(const Piece& p, double width, double height) {
  return p.width <= width + kSheetFit && p.height <= height + kSheetFit;
}

}  // namespace

// The sheets to buy, first fit decreasing: the pieces largest first (by area, then
// their longer side), each into the first offcut it fits (in the order the offcuts
// were made), else from a new sheet, ripped along the sheet's height first: the rest
// beside the piece keeps the offcut's height, the rest above is as wide as the piece.
// A piece goes into an offcut as laid, else turned; it opens a sheet as laid where
// it fits, else turned; one larger than the sheet either way takes whole sheets of
// its own (counted in `oversize`).
int DemoSheetsToBuy(std::vector<DemoSheetPiece> pieces, double width, double height, int& oversize) {
  oversize = 0;
  if (!(width > kSheetFit) || !(height > kSheetFit)) return 0;
  int sheets = 0;
  std::vector<Piece> fitting;
  for (Piece p : pieces) {
    if (!Fits(p, width, height)) std::swap(p.width, p.height);
    if (Fits(p, width, height)) {
      fitting.push_back(p);
      continue;
    }
    ++oversize;
    const auto across = [](double size, double sheet) { return std::max(1.0, std::ceil(size / sheet - kSheetFit)); };
    sheets += int(std::min(across(p.width, width) * across(p.height, height),
                           across(p.height, width) * across(p.width, height)));
  }
  std::sort(fitting.begin(), fitting.end(), [](const Piece& a, const Piece& b) {
    return std::make_tuple(a.width * a.height, std::max(a.width, a.height), a.height) >
           std::make_tuple(b.width * b.height, std::max(b.width, b.height), b.height);
  });
  std::vector<Piece> offcuts;
  for (Piece p : fitting) {
    // The first offcut the piece fits, as laid or turned: a strip cut across one
    // sheet's rest fits lengthwise in another's.
    std::size_t at = 0;
    for (; at < offcuts.size(); ++at) {
      if (Fits(p, offcuts[at].width, offcuts[at].height)) break;
      if (Fits({p.height, p.width}, offcuts[at].width, offcuts[at].height)) {
        std::swap(p.width, p.height);
        break;
      }
    }
    if (at == offcuts.size()) {
      offcuts.push_back({width, height});
      ++sheets;
    }
    const Piece used = offcuts[at];
    offcuts.erase(offcuts.begin() + std::ptrdiff_t(at));
    std::size_t put = at;
    for (const Piece& o : {Piece{used.width - p.width, used.height}, Piece{p.width, used.height - p.height}})
      if (o.width > kSheetFit && o.height > kSheetFit) offcuts.insert(offcuts.begin() + std::ptrdiff_t(put++), o);
  }
  return sheets;
}

namespace {

// The board's box in its own plane.
Piece BoxOf(const SpHost::Element& b) {
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  bool first = true;
  if (const auto p = Param(b, "iPolygon"); p != nullptr && p->IsArray()) {
    const std::size_t columns = std::size_t(std::max<Int32>(p->rec.dim2, 1));
    for (std::size_t row = 0; columns >= 3 && (row + 1) * columns <= p->numbers.size(); ++row) {
      const double* r = &p->numbers[row * columns];
      u0 = first ? r[0] : std::min(u0, r[0]);
      u1 = first ? r[0] : std::max(u1, r[0]);
      v0 = first ? r[1] : std::min(v0, r[1]);
      v1 = first ? r[1] : std::max(v1, r[1]);
      first = false;
    }
  }
  return {u1 - u0, v1 - v0};
}

std::string Count(std::size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

std::string DemoBoardsText(const SpHost::Model& db, int* boards) {
  const Int32 layerPart = db.FindLibPartByGuid(GS::Guid::Parse(kLayerPart));
  const Int32 boardPart = db.FindLibPartByGuid(GS::Guid::Parse(kBoardPart));
  // The layers by element ID, each in the model's order.
  std::map<std::string, std::vector<const SpHost::Element*>> byId;
  for (const SpHost::Element& e : db.Elements()) {
    if (layerPart == 0 || e.deleted || e.Type() != HostElemType::Object || e.rec.object().libInd != layerPart) continue;
    byId[Id(e)].push_back(&e);
  }
  std::ostringstream out;
  int total = 0;
  for (const auto& [id, layers] : byId) {
    std::map<std::string, Sheets> sheets, insulation;
    std::ostringstream text;
    int count = 0;
    for (const SpHost::Element* l : layers) {
      const Plane plane(db, *l);
      std::vector<std::string> lines;
      for (const auto& [type, guid] : Relations(*l)) {
        if (type != kRelLayerBoard) continue;
        const SpHost::Element* b = db.Find(guid);
        if (b == nullptr || b->deleted || b->Type() != HostElemType::Object || b->rec.object().libInd != boardPart)
          continue;
        lines.push_back(BoardLine(db, *b, plane));
        const std::string material = TextParam(*b, "iMatId");
        const std::string name = material.empty() ? "(no material)" : material;
        Sheets& s = Number(*b, "iTypeCode") >= kInsulationCode
                        ? insulation[name]
                        : sheets[name + " " + Fixed(Number(*b, "iWidth")) + " x " + Fixed(Number(*b, "iHeight"))];
        s.pieces.push_back(BoxOf(*b));
        s.area += Number(*b, "iArea");
        s.width = Number(*b, "iWidth");
        s.height = Number(*b, "iHeight");
      }
      if (lines.empty()) continue;
      std::sort(lines.begin(), lines.end());
      text << "  layer " << Guid(l->rec.header().guid) << ", " << Text(Chunk(*l, "FRES"), kFresLayerType, 32) << ": "
           << lines.size() << " boards\n";
      for (const std::string& line : lines) text << "    " << line << "\n";
      count += int(lines.size());
    }
    if (count == 0) continue;
    out << "element " << (id.empty() ? "(no ID)" : id) << ": " << count << " boards\n" << text.str();
    if (!sheets.empty()) out << "  sheets to buy:\n";
    for (const auto& [type, s] : sheets) {
      int oversize = 0;
      const int bought = DemoSheetsToBuy(s.pieces, s.width, s.height, oversize);
      const double boughtArea = bought * s.width * s.height;
      char waste[32];
      std::snprintf(waste, sizeof waste, "%.1f", boughtArea > 0 ? std::max(0.0, (boughtArea - s.area) / boughtArea * 100) : 0.0);
      out << "    " << type << ": " << Count(s.pieces.size(), "piece", "pieces") << ", net area " << Fixed(s.area) << ", "
          << Count(std::size_t(bought), "sheet", "sheets") << ", waste " << waste << " %"
          << (oversize > 0 ? ", " + std::to_string(oversize) + " larger than a sheet" : std::string()) << "\n";
    }
    if (!insulation.empty()) out << "  insulation:\n";
    for (const auto& [material, s] : insulation)
      out << "    " << material << ": " << Count(s.pieces.size(), "piece", "pieces") << ", area " << Fixed(s.area) << "\n";
    total += count;
  }
  if (boards != nullptr) *boards = total;
  return out.str();
}

}  // namespace spapp
