// The timber planks as the model holds them (SavedPlanks.hpp).
#include "SavedPlanks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "GSRoot/CharConv.hpp"
#include "GSRoot/Guid.hpp"
#include "SavedBlocks.hpp"

namespace spapp::saved {

namespace {

// A plank whose ends lie closer than this in plan takes its direction from the
// object's x axis; a tilt within this of upright makes a vertical plank.
constexpr double kPlanDirectionMin = 0.0005;
// One degree in radians: a tilt of 89.5 degrees counts as upright, one of 88 degrees does not.
constexpr double kVerticalTolerance = M_PI / 180.0;

// The "FROD" block: a 16-byte header {0, operation id counter, n, machining id
// counter}, then n operations of a 24-byte head {type, id, t, d, 8 reserved}, d
// record bytes and t targets of 24 bytes {plank GUID, counterpart id, 0}.
constexpr std::size_t kFrodHeader = 16;
constexpr std::size_t kOpHead = 24;
constexpr std::size_t kOpTarget = 24;

struct OpKindText {
  Int32 type;
  const char* name;
  // PlankOps compares an operation's record length with this to tell a master from a partner, so a
  // wrong size here would turn masters into partners without any error.
  UInt32 masterSize;  // the size of a master's record; a partner's differs
};
// A type without an entry is still read from the block, but it has no name and is never marked as
// master.
constexpr OpKindText kOpKinds[] = {{1, "cut", 112}, {4, "tenon", 288}, {5, "lap", 72}, {6, "side cut", 160},
                                   {7, "groove", 152}};

// The copy text as the demo's dumps show it: values to 0.0001 (0.1 mm), the options
// text of a row at most this many bytes of UTF-8.
constexpr int kValueDecimals = 4;
constexpr std::size_t kOptionsMax = 1023;

struct Vec {
  double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// v turned by the angle about the unit axis (right-handed).
Vec Turned(Vec v, Vec axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // Rodrigues' rotation formula; it holds only for an axis of length 1. The x axis turned by 90
  // degrees about z gives Cross(z, x), which is y.
  return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1 - c));
}

// The angle within [0, 2 pi).
double Reduced(double angle) {
  double a = std::fmod(angle, 2 * M_PI);
  // fmod keeps the sign of its first argument, so a negative angle is lifted by one turn: -90
  // degrees becomes 270.
  if (a < 0) a += 2 * M_PI;
  return a;
}

bool Vertical(double tilt) {
  const double t = Reduced(tilt);
  // Both uprights count, pointing up (90 degrees) and pointing down (270 degrees); a tilt of -90
  // reaches the second test through Reduced.
  return std::fabs(t - M_PI / 2) <= kVerticalTolerance || std::fabs(t - 3 * M_PI / 2) <= kVerticalTolerance;
}

// The projection kinds 1 to 6 draw a copy in a view plane: no tilt of its own.
bool FlatProjection(const SpHost::Element& e) {
  if (Number(e, "iIsProjOnly") == 0.0) return false;
  const auto table = Param(e, "iProjTbl");
  // The kind is the table's first number; a missing, non-array or empty table gives 0, which is no
  // flat projection.
  const double kind = table != nullptr && table->IsArray() && !table->numbers.empty() ? table->numbers[0] : 0.0;
  return kind >= 1.0 && kind <= 6.0;
}

// The options text as element content: the five entities escaped, blanks at either
// end as character references.
std::string EscapedOptions(const std::u16string& text) {
  std::string utf8 = GS::FromUtf16(text, CC_UTF8);
  std::size_t cut = std::min(utf8.size(), kOptionsMax);
  // The byte limit can fall inside a UTF-8 character, so step back over continuation bytes
  // (10xxxxxx) until the byte before start is the last character's lead byte.
  std::size_t start = cut;
  while (start > 0 && (static_cast<unsigned char>(utf8[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0) {
    const unsigned char lead = static_cast<unsigned char>(utf8[start - 1]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Drop the last character when its lead byte promises more bytes than remain. A two-byte
    // character starting at index 1022 has only one byte below the limit of 1023, so the cut moves
    // to 1022.
    if (cut - (start - 1) < length) cut = start - 1;
  }
  utf8.resize(cut);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  // For a text of blanks only, begin runs up to end and the second loop does not move, so the
  // blanks all count as leading and are written once.
  std::size_t begin = 0, end = utf8.size();
  while (begin < end && blank(utf8[begin])) ++begin;
  while (end > begin && blank(utf8[end - 1])) --end;
  const auto references = [](const std::string& blanks) {
    std::string out;
    for (char c : blanks) out += "&#" + std::to_string(int(c)) + ";";
    return out;
  };
  std::string middle;
  for (std::size_t i = begin; i < end; ++i) {
    switch (utf8[i]) {
      case '"': middle += "&quot;"; break;
      case '&': middle += "&amp;"; break;
      case '\'': middle += "&apos;"; break;
      case '<': middle += "&lt;"; break;
      case '>': middle += "&gt;"; break;
      default: middle += utf8[i];
    }
  }
  return references(utf8.substr(0, begin)) + middle + references(utf8.substr(end));
}

// A machining value rounded to 0.0001 (a tenth of a millimetre for a length) without
// trailing zeros: float noise such as 0.089999999999999858 reads 0.09, and a value
// that rounds to zero reads 0 whatever its sign.
std::string Rounded(double value) {
  // Room for the longest double: the largest has 309 digits before the point, and sign, point and
  // four decimals still fit.
  char buffer[400];
  const int n = std::snprintf(buffer, sizeof buffer, "%.*f", kValueDecimals, value);
  if (n <= 0 || std::size_t(n) >= sizeof buffer) return std::string();
  std::string text(buffer, std::size_t(n));
  // Zeros are stripped only behind a decimal point: "2.5000" becomes "2.5" and "3.0000" becomes
  // "3." and then "3". Infinity and NaN have no point and pass unchanged.
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  // A small negative such as -0.00001 prints as "-0.0000" and is stripped to "-0", which is why
  // the sign is removed last.
  return text == "-0" ? "0" : text;
}

}  // namespace

namespace {

// The table has no 2xx codes, because FindMcKind folds them onto the 1xx rows before it searches.
constexpr McKindText kMcKinds[] = {
    {100, "angled end (old)", 0}, {101, "angled end", 0},  {110, "end joint (old)", 0}, {111, "hidden balk joint", 0},
    {112, "tenon or mortise", 0}, {113, "end joint", 0},   {114, "V-cut end", 0},       {300, "opening", -1},
    {301, "groove", 8},           {302, "drilling", 5},    {303, "marking", 8},         {304, "reinforcement", 6},
    {305, "sawing", 1},           {306, "nail group", -1}, {307, "nail line", -1},      {400, "joint to side", 9},
    {401, "balk narrowing", -1},  {900, "beam tenon", -1}, {901, "beam mortise", 3},    {902, "edge rounding", 1},
    {903, "cut shape", 1},        {1000, "balk shoe", -1},
};

}  // namespace

const McKindText* FindMcKind(int code) {
  // Code 212 is looked up as 112, "tenon or mortise"; codes outside 200..299 are looked up as they
  // are.
  const int base = code >= 200 && code < 300 ? code - 100 : code;
  for (const McKindText& k : kMcKinds)
    if (k.code == base) return &k;
  return nullptr;
}

Int32 TimberPlankPart(const SpHost::Model& db) { return db.FindLibPartByGuid(GS::Guid::Parse(kTimberPlankPart)); }

// Takes the ends from the object's own frame into the plan for the direction, then finds tilt and
// length in one of three ways, and last runs the length along the tilted axis from the begin
// point. The end point is thus computed from direction, tilt and length, not copied from the end
// parameters.
PlankLine BottomLine(const SpHost::Model& db, const SpHost::Element& e) {
  const HostObjectPart& obj = e.rec.object();
  double tilt = Number(e, "iTiltAngle");
  double rotation = Number(e, "iRotAngle");
  double bx = Number(e, "iBegX"), ex = Number(e, "iEndX");
  const double by = Number(e, "iBegY"), ey = Number(e, "iEndY");
  const bool mirrored = obj.reflected != 0;
  // Mirroring negates x in the object's own frame, so it must come before the turn by the object's
  // angle below.
  if (mirrored) {
    bx = -bx;
    ex = -ex;
    rotation = -rotation;
  }
  if (FlatProjection(e)) tilt = 0.0;
  const double c = std::cos(obj.angle), s = std::sin(obj.angle);
  const double bwx = c * bx - s * by, bwy = s * bx + c * by;
  const double ewx = c * ex - s * ey, ewy = s * ex + c * ey;
  const double dx = ewx - bwx, dy = ewy - bwy;
  // Ends that nearly coincide give atan2 only noise: offsets of 0.0002 and 0.0002 sum to 0.0004,
  // below the limit, so the object's x axis decides. That axis points the other way in a mirrored
  // object, hence the half turn.
  const double direction = std::fabs(dx) + std::fabs(dy) >= kPlanDirectionMin ? std::atan2(dy, dx)
                           : mirrored                                         ? obj.angle + M_PI
                                                                              : obj.angle;
  const SpHost::Story* story = db.FindStory(e.rec.header().floorInd);
  // The height is the story's level plus the object's own level above it; a story that is not
  // found counts as level 0.
  Vec begin{obj.pos.x + bwx, obj.pos.y + bwy, (story != nullptr ? story->level : 0.0) + obj.level};
  const double plan = std::hypot(dx, dy);
  double length = 0.0;
  // Here the two end heights decide, and the tilt set so far is replaced: a plan length of 3 with
  // a rise of 4 gives a length of 5. The begin height is added to the start point in this branch
  // only.
  if (Number(e, "iTiltAngleConverted") != 0.0 && Number(e, "iIsProjOnly") != 1.0) {
    const double begZ = Number(e, "iBegZ");
    const double dz = Number(e, "iEndZ") - begZ;
    length = std::sqrt(plan * plan + dz * dz);
    tilt = std::atan2(dz, plan);
    begin.z += begZ;
  } else if (Vertical(tilt)) {
    // An upright plank has next to no length in plan, so its length comes from a parameter; the
    // sign is dropped because the tilt already says up or down.
    length = std::fabs(Number(e, "zzyzx"));
  } else {
    const double t = std::tan(tilt);
    // The square root equals 1 / |cos(tilt)|: a plan length of 3 at 60 degrees gives 3 * 2 = 6.
    // The branch above keeps tilts near the poles of the tangent out of here.
    length = plan * std::sqrt(1.0 + t * t);
  }
  const Vec across{-std::sin(direction), std::cos(direction), 0.0};
  // A right-handed turn about the horizontal normal lowers the axis, so the tilt is negated to
  // make a positive tilt rise: direction 0 with tilt 90 degrees gives (0, 0, 1).
  Vec axis = Turned({std::cos(direction), std::sin(direction), 0.0}, across, -tilt);
  const double norm = std::sqrt(Dot(axis, axis));
  // Removes rounding left by the turn, so that the end lies the stated length from the begin.
  if (norm > 0) axis = axis * (1 / norm);
  const Vec end = begin + axis * length;
  return {begin.x, begin.y, begin.z, end.x, end.y, end.z, length};
}

double PlankWidth(const SpHost::Element& e) {
  const double w = Number(e, "iWidth");
  return w != 0.0 ? w : e.rec.object().xRatio;
}

double PlankHeight(const SpHost::Element& e) {
  const double h = Number(e, "iHeight");
  return h != 0.0 ? h : e.rec.object().yRatio;
}

const char* OpKindName(Int32 type) {
  for (const OpKindText& k : kOpKinds)
    if (k.type == type) return k.name;
  return nullptr;
}

// Appends to ops without clearing it, so callers pass an empty vector. Operations decoded before a
// fault stay in it.
Status PlankOps(const SpHost::Element& e, std::vector<DemoPieceOp>& ops) {
  const Bytes frod = Chunk(e, "FROD");
  if (frod.empty()) return {};
  if (frod.size() < kFrodHeader) return Status::Fail("FROD block of " + std::to_string(frod.size()) + " bytes");
  // The count is not checked by itself: one too large fails below when the bytes run out, and a
  // zero or negative one reads no operations.
  const Int32 n = At<Int32>(frod, 8);
  std::size_t at = kFrodHeader;
  for (Int32 i = 0; i < n; ++i) {
    // The position never passes the block's size, since each advance follows a check of the bytes
    // left; otherwise this unsigned subtraction would wrap.
    if (frod.size() - at < kOpHead) return Status::Fail("FROD operation " + std::to_string(i) + " truncated");
    DemoPieceOp op;
    op.type = At<Int32>(frod, at);
    op.id = At<Int32>(frod, at + 4);
    // Held in 64 bits so that the target count times 24 cannot overflow in the check below.
    const Int64 t = At<Int32>(frod, at + 8), d = At<Int32>(frod, at + 12);
    at += kOpHead;
    if (t < 0 || d < 0 || Int64(frod.size() - at) < d + t * Int64(kOpTarget))
      return Status::Fail("FROD operation " + std::to_string(i) + " claims more than its block holds");
    op.master = false;
    // A cut (type 1) with a record of 112 bytes is a master; with any other length it is a
    // partner.
    for (const OpKindText& k : kOpKinds)
      if (k.type == op.type) op.master = UInt32(d) == k.masterSize;
    // The record itself is skipped undecoded; only its length was needed.
    at += std::size_t(d);
    for (Int64 k = 0; k < t; ++k, at += kOpTarget) {
      op.targets.emplace_back(Guid(At<API_Guid>(frod, at)), At<Int32>(frod, at + 16));
    }
    ops.push_back(std::move(op));
  }
  return {};
}

std::string MachiningsCopyText(const SpHost::Element& e) {
  std::string text = "<sp_opmcclip>\n";
  const auto numbers = Param(e, "iMc");
  const auto texts = Param(e, "iMcStr");
  if (numbers != nullptr && numbers->IsArray()) {
    // At least one column: with 0 the row loop's condition would hold for ever.
    const std::size_t columns = std::size_t(std::max<Int32>(numbers->rec.dim2, 1));
    // Only whole rows are read: 40 numbers in 16 columns give two rows, and the last 8 are left
    // out.
    for (std::size_t row = 0; (row + 1) * columns <= numbers->numbers.size(); ++row) {
      const double* values = numbers->numbers.data() + row * columns;
      // Skipping keeps the row index counting, so later rows still meet their own options text.
      if (values[0] == 0) continue;  // an empty row
      text += "<mc ";
      for (std::size_t k = 0; k < columns; ++k) {
        if (k > 0) text += ' ';
        text += "par" + std::to_string(k) + "=\"" + Rounded(values[k]) + '"';
      }
      text += '>';
      // A row beyond the end of the options array is written with empty content.
      if (texts != nullptr && texts->IsText() && row < texts->texts.size()) text += EscapedOptions(texts->texts[row]);
      text += "</mc>\n";
    }
  }
  return text + "</sp_opmcclip>\n";
}

namespace {

// Metres to the millimetre; a value that rounds to zero is written 0.000.
std::string Millimetres(double v) {
  char text[32];
  // Without the test a value such as -0.0002 would print as "-0.000".
  std::snprintf(text, sizeof text, "%.3f", std::fabs(v) < 0.0005 ? 0.0 : v);
  return text;
}

std::string Point(double x, double y, double z) {
  return "(" + Millimetres(x) + ", " + Millimetres(y) + ", " + Millimetres(z) + ")";
}

}  // namespace

Status PlanksText(const SpHost::Model& db, const std::vector<const SpHost::Element*>& planks, PlankHead head,
                  const std::string& label, std::string& text) {
  std::ostringstream out;
  for (const SpHost::Element* e : planks) {
    const std::string id = e->memo().hasIdText ? Ascii(e->memo().idText) : std::string();
    const PlankLine line = BottomLine(db, *e);
    if (head == PlankHead::kSizes) {
      char sizes[128];
      std::snprintf(sizes, sizeof sizes, " width %.3f height %.3f length %.3f from ", PlankWidth(*e), PlankHeight(*e),
                    line.length);
      // The sizes' own points keep a negative zero's sign, as "%.3f" writes it.
      char from[96], to[96];
      std::snprintf(from, sizeof from, "(%.3f, %.3f, %.3f)", line.sx, line.sy, line.sz);
      std::snprintf(to, sizeof to, "(%.3f, %.3f, %.3f)", line.ex, line.ey, line.ez);
      out << label << " \"" << id << "\" " << TextParam(*e, "iMatId") << sizes << from << " to " << to << "\n";
    } else if (head == PlankHead::kExtent) {
      char extent[160];
      // Ordered by x whichever way the plank runs: a plank from x 5 to x 2 reads "from x 2.0000 to
      // 5.0000".
      std::snprintf(extent, sizeof extent, " from x %.4f to %.4f, length %.4f", std::min(line.sx, line.ex),
                    std::max(line.sx, line.ex), line.length);
      out << label << extent << "\n";
    }
    out << "plank \"" << id << "\" " << Guid(e->rec.header().guid) << "\n";
    if (head == PlankHead::kLength)
      out << "length " << Millimetres(line.length) << " m, from " << Point(line.sx, line.sy, line.sz) << " to "
          << Point(line.ex, line.ey, line.ez) << "\n";
    out << MachiningsCopyText(*e);
    // Made anew for each plank, because PlankOps only appends.
    std::vector<DemoPieceOp> ops;
    if (Status st = PlankOps(*e, ops); !st.ok) return Status::Fail(Guid(e->rec.header().guid) + ": " + st.error);
    for (const DemoPieceOp& op : ops) {
      const char* kind = OpKindName(op.type);
      out << "operation " << (kind != nullptr ? kind : "operation") << " id " << op.id
          << (op.master ? " master" : " partner");
      for (const auto& [guid, id2] : op.targets) out << ", partner " << guid << " id " << id2;
      out << "\n";
    }
    out << "\n";
  }
  // Assigned only once every plank has succeeded, so a failure leaves the caller's text as it was.
  text = out.str();
  return {};
}

}  // namespace spapp::saved
