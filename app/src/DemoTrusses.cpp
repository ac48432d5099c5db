// The trusses of a saved model as the project file holds them (trusses.txt): per
// placement line its edge, span, levels, spacing, truss type, the main fields of its
// shape record "FTPL" and the sizes of its four lists ("FTR1"); per truss its ID,
// position, rotation, level, thickness, outline ("iPolyOther"), supports and the line
// its relation 1003 names; per truss drawing (a print frame with a title, 3011) its
// ID, the trusses it draws (those whose relation 1001 names it), the truss its flat
// copy shows (4002), its dimension lines (3002) and its title. The flat copies of the
// drawings ("projectionmode2D" 1) are no trusses of the model and are not listed as
// such. Every byte taken from a block is checked against the block's length; a
// missing field reads as zero.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "SavedBlocks.hpp"
#include "SpApp/Demo.hpp"
#include "SpHost/Model.hpp"

namespace spapp {

namespace {

using namespace saved;

// Lines, trusses and frames are all plain objects to the model; IsOf tells them apart by the GUID
// of the library part they were placed from.
constexpr const char* kTrussPart = "{46A09C3B-7574-4983-A84A-4511C3E8E76F}";
constexpr const char* kLinePart = "{09A820E1-05BE-4048-9A79-9FA8AD4B67CE}";
constexpr const char* kFramePart = "{7B0E5D21-3C4A-4F6B-9E2D-1A8C6F4B2E90}";
// These numbers are compared with the type field of the saved relation records, so they must stay
// as the file has them.
constexpr Int32 kRelLine = 1003;
constexpr Int32 kRelDrawing = 1001;
constexpr Int32 kRelDrawnTruss = 4002;
constexpr Int32 kRelDimLine = 3002;
constexpr Int32 kRelTitle = 3011;
// Indexed both by the line's "trussType" parameter and by the first integer of "FTPL"; the range
// tests in LineText rely on exactly the indices 0 to 5.
constexpr const char* kTypes[] = {"none", "gable", "mono", "clerestory", "attic", "scissor"};
// Modes run from 1 to 3. The empty first entry only makes the mode number usable as the index.
constexpr const char* kModes[] = {"", "spread", "spread (not last)", "c/c"};

// Magnitudes below half of the last printed decimal become plain zero, so -0.0004 prints "0.000"
// and not "-0.000".
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", std::fabs(v) < 5e-4 ? 0.0 : v);
  return text;
}
std::string Point(double x, double y) { return "(" + Num(x) + ", " + Num(y) + ")"; }

// An unset ID and an empty one both give "-". The result also serves as the sort key for trusses
// and drawings.
std::string Id(const SpHost::Element& e) {
  return e.memo().hasIdText && !e.memo().idText.empty() ? Ascii(e.memo().idText) : "-";
}

// Returns a copy of the array's values. An element without the parameter gives an empty vector, so
// callers can loop over it without a separate test.
std::vector<double> Numbers(const SpHost::Element& e, const char* name) {
  const auto p = Param(e, name);
  return p != nullptr ? p->numbers : std::vector<double>();
}

// Matches the story's own index, not its place in the list. An unknown index gives 0, and the
// levels printed are then just the object's own.
double StoryLevel(const SpHost::Model& db, Int16 index) {
  for (const SpHost::Story& s : db.stories)
    if (s.index == index) return s.level;
  return 0;
}

// The type is tested before the object record is read. Requiring a positive index keeps an object
// with no valid library part from matching, whatever the lookup returns for a part the model does
// not have.
bool IsOf(const SpHost::Model& db, const SpHost::Element& e, const char* guid) {
  return !e.deleted && e.Type() == HostElemType::Object && e.rec.object().libInd > 0 &&
         e.rec.object().libInd == db.FindLibPartByGuid(GS::Guid::Parse(guid));
}

// The shape record's fields the file names: offsets of CFrameTrussShape.
struct ShapeField {
  const char* name;
  // Byte offset of a double within the "FTPL" data.
  std::size_t at;
};

std::string LineText(const SpHost::Model& db, const SpHost::Element& line) {
  std::ostringstream out;
  const double c = std::cos(line.rec.object().angle), s = std::sin(line.rec.object().angle);
  // Turns a point in the line's own coordinates into plan coordinates: rotate by the object's
  // angle, then shift by its position. With a position of (10, 5) and an angle of 90 degrees, the
  // local point (3, 0) lands at (10, 8).
  const auto world = [&](double u, double v) {
    return Point(line.rec.object().pos.x + c * u - s * v, line.rec.object().pos.y + s * u + c * v);
  };
  // Both points are relative to the line's origin, and a rotation keeps lengths, so edge length
  // and span can be taken from these values directly.
  const double x2 = Number(line, "x2"), y2 = Number(line, "y2"), x3 = Number(line, "x3"), y3 = Number(line, "y3");
  // z1 and z3 are heights above the object, so story and object level are added first: story 3.0,
  // object 0.2 and z1 0.5 print as 3.700.
  const double base = StoryLevel(db, line.rec.header().floorInd) + line.rec.object().level;
  // Parameters arrive as doubles and are cast to an index only after their range test. A missing
  // spacing mode reads as 0 and prints "?", a missing truss type prints "none".
  const double mode = Number(line, "spacingMode"), type = Number(line, "trussType");
  out << "line " << Guid(line.rec.header().guid) << ": edge " << world(0, 0) << " -> " << world(x2, y2) << " ("
      << Num(std::hypot(x2, y2)) << "), span " << Num(std::hypot(x3, y3)) << " towards " << world(x3, y3) << ", levels "
      << Num(base + Number(line, "z1")) << " / " << Num(base + Number(line, "z3")) << ", spacing "
      << (mode >= 1 && mode <= 3 ? kModes[int(mode)] : "?") << " " << Num(Number(line, "spacingValue")) << ", type "
      << (type >= 0 && type <= 5 ? kTypes[int(type)] : "?") << "\n";
  const Bytes shape = Chunk(line, "FTPL");
  // The size test covers every offset used below, the last being the 8 bytes at 152. A shorter
  // chunk leaves out the shape line rather than printing zeros.
  if (shape.size() >= 496) {
    out << "  shape " << (At<Int32>(shape, 0) >= 0 && At<Int32>(shape, 0) <= 5 ? kTypes[At<Int32>(shape, 0)] : "?")
        << ":";
    // Pairs (left/right) and single values.
    const ShapeField pairs[] = {{"eaves", 8}, {"supports", 32}, {"roof angles", 64}, {"lower angles", 80}};
    // The right-hand value follows the left one directly, 8 bytes on: the supports are at 32 and
    // 40.
    for (const ShapeField& f : pairs)
      out << " " << f.name << " " << Num(At<double>(shape, f.at)) << "/" << Num(At<double>(shape, f.at + 8));
    const ShapeField singles[] = {{"rafter", 104}, {"height H", 144}, {"H2", 152}};
    for (const ShapeField& f : singles) out << " " << f.name << " " << Num(At<double>(shape, f.at));
    out << "\n";
  }
  // Four 32-bit sizes in a row. Without the chunk each one reads as zero, so the line is still
  // printed.
  const Bytes counts = Chunk(line, "FTR1");
  out << "  lists: trusses " << At<UInt32>(counts, 0) << ", shape " << At<UInt32>(counts, 4) << ", avoid "
      << At<UInt32>(counts, 8) << ", support " << At<UInt32>(counts, 12) << "\n";
  return out.str();
}

std::string TrussText(const SpHost::Model& db, const SpHost::Element& t) {
  std::ostringstream out;
  const double level = StoryLevel(db, t.rec.header().floorInd) + t.rec.object().level;
  out << "truss \"" << Id(t) << "\" at " << Point(t.rec.object().pos.x, t.rec.object().pos.y) << ", rotation "
      << Num(t.rec.object().angle * 180 / 3.14159265358979323846) << ", level " << Num(level) << ", thickness "
      << Num(t.rec.object().yRatio);
  // The first relation of type 1003 decides and the rest are ignored; if there is none, the line
  // prints as "-".
  API_Guid line{};
  for (const auto& [type, guid] : Relations(t))
    if (type == kRelLine) {
      line = guid;
      break;
    }
  out << ", line " << (line == API_Guid{} ? std::string("-") : Guid(line)) << "\n  outline";
  const std::vector<double> poly = Numbers(t, "iPolyOther");
  // The outline is stored in threes: x, y and a third value that is not printed. An incomplete
  // last group is dropped, so seven numbers give two points.
  for (std::size_t i = 0; i + 2 < poly.size(); i += 3) out << " " << Point(poly[i], poly[i + 1]);
  out << "\n  supports";
  const int supports = int(Number(t, "supportcount"));
  const std::vector<double> sx = Numbers(t, "supportx"), sy = Numbers(t, "supporty");
  // The declared count and both arrays limit the loop. A count of 4 with three x and two y values
  // prints two supports.
  for (int i = 0; i < supports && std::size_t(i) < sx.size() && std::size_t(i) < sy.size(); ++i)
    out << " " << Point(sx[std::size_t(i)], sy[std::size_t(i)]);
  out << "\n";
  return out.str();
}

// The title with its line breaks written as "\n".
std::string OneLine(const std::string& text) {
  // A raw line break in a title would split its entry over several lines of the dump, so it is
  // written as a backslash and an n.
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// Combines two directions of relations: the frame's own records name its title, dimension lines
// and drawn truss, while the trusses it draws are found through their records pointing back to the
// frame.
std::string DrawingText(const SpHost::Model& db, const SpHost::Element& frame) {
  std::ostringstream out;
  API_Guid drawn{}, title{};
  int dims = 0;
  // If a type occurs more than once, the last record wins for the drawn truss and the title.
  // Dimension lines are counted, each comparison adding 0 or 1.
  for (const auto& [type, guid] : Relations(frame)) {
    if (type == kRelDrawnTruss) drawn = guid;
    if (type == kRelTitle) title = guid;
    dims += type == kRelDimLine;
  }
  int count = 0;
  // The frame holds no list of these trusses, so the whole model is scanned for each drawing. It
  // is relation records that are counted, and IsOf leaves out deleted trusses.
  for (const SpHost::Element& e : db.Elements()) {
    if (!IsOf(db, e, kTrussPart)) continue;
    for (const auto& [type, guid] : Relations(e)) count += type == kRelDrawing && guid == frame.rec.header().guid;
  }
  const SpHost::Element* drawnTruss = db.Find(drawn);
  const SpHost::Element* text = db.Find(title);
  // A title that cannot be found or is deleted prints as empty quotes, a drawn truss that cannot
  // be found as "-".
  out << "drawing \"" << Id(frame) << "\": frame " << Point(frame.rec.object().pos.x, frame.rec.object().pos.y) << " "
      << Num(frame.rec.object().xRatio) << " x " << Num(frame.rec.object().yRatio) << ", trusses " << count
      << ", drawn "
      << (drawnTruss != nullptr ? "\"" + Id(*drawnTruss) + "\" at " +
                                      Point(drawnTruss->rec.object().pos.x, drawnTruss->rec.object().pos.y)
                                : std::string("-"))
      << ", dimension lines " << dims << "\n  title \""
      << (text != nullptr && !text->deleted ? OneLine(text->memo().drafting().textContent) : std::string()) << "\"\n";
  return out.str();
}

// A frame without a title relation is an ordinary print frame and is not reported as a truss
// drawing.
bool IsTitledFrame(const SpHost::Model& db, const SpHost::Element& e) {
  if (!IsOf(db, e, kFramePart)) return false;
  for (const auto& [type, guid] : Relations(e))
    if (type == kRelTitle) return true;
  return false;
}

}  // namespace

// Writes placement lines in the model's order, then trusses and drawings sorted by ID. The pointer
// for the number of trusses may be null.
std::string DemoTrussesText(const SpHost::Model& db, int* trusses) {
  std::ostringstream out;
  out << "# The trusses as the saved project holds them: per placement line its edge (from the\n"
         "# left end of its first truss), span, levels (left / right), spacing, truss type,\n"
         "# the main fields of its shape (eaves, supports and roof angles left/right, height\n"
         "# H, H2, lower chord angles) and the sizes of its lists; per truss its ID, position,\n"
         "# rotation, level, thickness, line, outline (x along the truss, y up) and supports;\n"
         "# per truss drawing its ID, frame (lower left corner and size), the trusses it\n"
         "# draws, the truss its flat copy shows, its dimension lines and its title.\n";
  for (const SpHost::Element& e : db.Elements())
    if (IsOf(db, e, kLinePart)) out << LineText(db, e);
  // Each text is kept with its ID so the sort need not parse it. IDs compare as text, so "T10"
  // comes before "T2".
  std::vector<std::pair<std::string, std::string>> rows;
  // A truss without "projectionmode2D" reads as 0 there and is listed; only the value 1 marks a
  // flat copy.
  for (const SpHost::Element& e : db.Elements())
    if (IsOf(db, e, kTrussPart) && Number(e, "projectionmode2D") != 1) rows.emplace_back(Id(e), TrussText(db, e));
  // By ID, then in the model's order.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& row : rows) out << row.second;
  std::vector<std::pair<std::string, std::string>> drawings;
  for (const SpHost::Element& e : db.Elements())
    if (IsTitledFrame(db, e)) drawings.emplace_back(Id(e), DrawingText(db, e));
  std::stable_sort(drawings.begin(), drawings.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& row : drawings) out << row.second;
  // Taken from the listed trusses, so flat copies and drawings do not add to it.
  if (trusses != nullptr) *trusses = int(rows.size());
  return out.str();
}

}  // namespace spapp
