// The sample project and the demo job. The house is built through the host's own
// commands (one per element), the way a user would draw it, so the demo also shows
// that the model's undo history and notifications see every element.
#include "SpApp/Demo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "GSRoot/Memory.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "DemoAddOn.hpp"
#include "SavedBlocks.hpp"
#include "SavedPlanks.hpp"
#include "SpApp/DataLibrary.hpp"
#include "SpApp/Settings.hpp"
#include "SpDae/DaeExport.hpp"
#include "SpHost/Layouts.hpp"
#include "SpSvg/FileOut.hpp"
#include "SpSvg/ModelPlan.hpp"
#include "SpSystem/Folders.hpp"
#include "SpSystem/Reset.hpp"

namespace spapp {

namespace {

// A file's whole text; empty when it cannot be read.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Ends each element of the elements' text with its line of the plank check ("element
// <ID>: <result>" lines): the result goes at the end of the element's block, after
// the line "element <ID>: type ...". A line whose element is not listed is left out.
std::string WithPlankChecks(std::string elements, const std::string& checks) {
  std::size_t at = 0;
  while (at < checks.size()) {
    std::size_t end = checks.find('\n', at);
    if (end == std::string::npos) end = checks.size();
    const std::string line = checks.substr(at, end - at);
    at = end + 1;
    const std::size_t colon = line.find(": ");
    if (line.rfind("element ", 0) != 0 || colon == std::string::npos) continue;
    const std::string head = line.substr(0, colon) + ": type ";
    const std::size_t block = elements.rfind(head, 0) == 0 ? 0 : elements.find("\n" + head);
    if (block == std::string::npos) continue;
    std::size_t next = elements.find("\nelement ", block + 1);
    next = next == std::string::npos ? elements.size() : next + 1;
    std::string result = "  " + line.substr(colon + 2) + "\n";
    if (next > 0 && elements[next - 1] != '\n') result = "\n" + result;
    elements.insert(next, result);
  }
  return elements;
}


constexpr double kPi = GS::Pi;
constexpr double kStoryHeight = 3.0;
constexpr double kWallHeight = 2.8;
// The ground floor's walls are framed as a carpenter builds them: a 45 mm sill plate
// on the foundation, the wall's framing on it, and a 45 mm top plate on the framing
// under the upper floor's joists (its 220 mm joists and 18 mm deck under the upper
// story's level). The plates are the user's planks; the walls stand between them.
constexpr double kPlateThickness = 0.045;
constexpr double kUpperFloorDepth = 0.238;
constexpr double kGroundWallBase = kPlateThickness;
constexpr double kGroundWallHeight = kStoryHeight - kUpperFloorDepth - 2 * kPlateThickness;
// The hip roof over the upper story: its slope and how far its eaves reach past the walls.
constexpr double kRoofSlopeDegrees = 30.0;
constexpr double kRoofOverhang = 0.5;
constexpr double kOuterWall = 0.3;
constexpr double kInnerWall = 0.12;

struct OpeningSpec {
  bool door;
  double at, width;
};

struct WallSpec {
  API_Coord begin, end;
  double thickness;
  std::vector<OpeningSpec> openings;
};

struct ObjectSpec {
  const char16_t* part;
  API_Coord pos;
  double a, b, angleDeg;
};

struct StorySpec {
  const char16_t* name;
  std::vector<WallSpec> walls;
  std::vector<ObjectSpec> objects;
  bool roof;
  bool groupFirstObjects;  // the story's first two objects form a group
  bool titleDrawing;       // a title drawing stands beside the house
  bool porch;              // the porch on the south side and the stud at the inner wall
};

// Window and door sizes of the sample house.
constexpr OpeningSpec Window(double at, double width = 1.2) { return {false, at, width}; }
constexpr OpeningSpec Door(double at, double width = 0.9) { return {true, at, width}; }

// A 10 x 8 house; outer walls run counter-clockwise so their bodies (left of the
// reference line) lie inside.
const std::vector<StorySpec>& SampleStories() {
  static const std::vector<StorySpec> stories = {
      {u"Ground floor",
       {{{0, 0}, {10, 0}, kOuterWall, {Window(2), Door(5, 1.0), Window(8)}},
        {{10, 0}, {10, 8}, kOuterWall, {Window(4, 1.5)}},
        {{10, 8}, {0, 8}, kOuterWall, {Window(3), Window(7)}},
        {{0, 8}, {0, 0}, kOuterWall, {Window(4)}},
        {{6, 0.3}, {6, 7.7}, kInnerWall, {Door(2)}}},
       {{u"Table", {2, 3.5}, 1.6, 0.9, 0}, {u"Sofa", {1, 6}, 2.0, 0.9, 0}, {u"Stove", {8.5, 6.5}, 0.6, 0.6, 90}},
       false,
       true,
       true,
       true},
      {u"Upper floor",
       {{{0, 0}, {10, 0}, kOuterWall, {Window(3), Window(7)}},
        {{10, 0}, {10, 8}, kOuterWall, {Window(4, 1.5)}},
        {{10, 8}, {0, 8}, kOuterWall, {Window(3), Door(5), Window(7)}},
        {{0, 8}, {0, 0}, kOuterWall, {Window(4)}},
        {{4, 0.3}, {4, 7.7}, kInnerWall, {Door(4)}}},
       {{u"Bed", {1, 1}, 1.6, 2.0, 0}, {u"Desk", {7, 1}, 1.2, 0.6, 0}},
       true,
       false,
       false,
       false},
  };
  return stories;
}

// The porch in front of the south wall: two posts, a beam on them and three
// joists from the front wall across the beam, resting 0.04 deep in it; and a stud
// standing in the yard east of the house. Posts and the stud are columns, the beam and
// the joists beams (a beam's level is its top).
constexpr double kPostSize = 0.14;
constexpr double kPostHeight = 2.4;
constexpr double kPorchBeamWidth = 0.09;
constexpr double kPorchBeamHeight = 0.27;
constexpr double kPorchBeamY = -2.0;
constexpr double kJoistWidth = 0.045;
constexpr double kJoistHeight = 0.195;
constexpr double kJoistRest = 0.04;  // how deep the joists sit in the beam
constexpr double kJoistEndY = -2.2;  // past the beam's far face
constexpr double kStudWidth = 0.095;
constexpr double kStudDepth = 0.045;
const API_Coord kPosts[] = {{3.2, kPorchBeamY}, {6.8, kPorchBeamY}};
const double kJoistXs[] = {3.6, 5.0, 6.4};
// In the yard, 1.5 m east of the eaves, north of the title drawing (x 11 to 15, y 0
// to 2.5) and clear of the garage (x 21 to 27).
const API_Coord kStudPos = {12.0 + kStudWidth / 2.0, 3.0};
constexpr int kPorchColumns = 3;  // two posts and the stud
constexpr int kPorchBeams = 4;    // the beam and three joists

std::vector<SpHost::Element> PorchElements(Int16 story) {
  std::vector<SpHost::Element> out;
  for (const API_Coord& post : kPosts)
    out.push_back(SpHost::MakeColumn(post, kPostSize, kPostSize, kPostHeight, story));
  const double beamTop = kPostHeight + kPorchBeamHeight;
  out.push_back(SpHost::MakeBeam({kPosts[0].x - kPostSize, kPorchBeamY}, {kPosts[1].x + kPostSize, kPorchBeamY},
                                 kPorchBeamWidth, kPorchBeamHeight, beamTop, story));
  const double joistTop = beamTop - kJoistRest + kJoistHeight;
  for (double x : kJoistXs)
    out.push_back(SpHost::MakeBeam({x, 0.0}, {x, kJoistEndY}, kJoistWidth, kJoistHeight, joistTop, story));
  out.push_back(SpHost::MakeColumn(kStudPos, kStudWidth, kStudDepth, kWallHeight, story));
  return out;
}

GS::Guid PartGuid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "5A3D0000-0000-4000-8000-%012d", n);
  return GS::Guid::Parse(text);
}

std::vector<API_Coord> Rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Status Created(GSErrCode err, const std::string& what) {
  if (err == NoError) return {};
  return Status::Fail("the host refused the sample project's " + what + ": " + HexCode(err));
}

// A call of the host's function table, made as an add-on makes it.
template <HostAPI::Slot S, class... A>
GSErrCode Call(SpHost::Host& host, HostToken token, A... args) {
  const auto fn = reinterpret_cast<HostAPI::SlotFn<S>>(host.Table().slot[int(S)]);
  return fn == nullptr ? APIERR_MISSINGCODE : fn(token, args...);
}

GSErrCode CreateCaptured(SpHost::Host& host, HostToken token, HostElementRecord rec, const std::string& text = {}) {
  rec.header.layer = 4;  // Annotation
  HostElementMemo memo{};
  if (!text.empty()) {
    memo.textContent = BMAllocateHandle(GSSize(text.size() + 1), ALLOCATE_CLEAR, 0);
    if (memo.textContent == nullptr) return APIERR_MEMFULL;
    std::memcpy(*memo.textContent, text.c_str(), text.size() + 1);
  }
  const GSErrCode err = Call<HostAPI::Slot::HostElementCreate>(host, token, &rec, &memo);
  Call<HostAPI::Slot::HostElementMemoDispose>(host, token, &memo);
  return err;
}

// The title drawing: a frame of lines with a north arrow (a line in an arc) and the
// project's title, captured by the host ('BIDF' .. 'EIDF') into one Drawing element
// standing right of the house.
GSErrCode AddTitleDrawing(SpHost::Host& host, HostToken token, Int16 story) {
  double scale = 0.0;
  GSErrCode err = Call<HostAPI::Slot::HostDatabase>(host, token, HostSel("GSCL"), static_cast<void*>(&scale),
                                                     static_cast<void*>(nullptr), static_cast<void*>(nullptr));
  if (err == NoError)
    err = Call<HostAPI::Slot::HostDatabase>(host, token, HostSel("BIDF"), static_cast<void*>(&scale),
                                             static_cast<void*>(nullptr), static_cast<void*>(nullptr));
  if (err != NoError) return err;
  const std::vector<API_Coord> frame = {{11, 0}, {15, 0}, {15, 2.5}, {11, 2.5}};
  for (size_t i = 0; i < frame.size() && err == NoError; ++i)
    err = CreateCaptured(host, token, SpHost::MakeLine(frame[i], frame[(i + 1) % frame.size()], story).rec);
  if (err == NoError) err = CreateCaptured(host, token, SpHost::MakeLine({14.2, 1.3}, {14.2, 2.1}, story).rec);
  if (err == NoError)
    err = CreateCaptured(host, token,
                         SpHost::MakeArc({14.2, 1.7}, 0.35, kPi / 2.0 + 0.4, kPi / 2.0 + 2.0 * kPi - 0.4, story).rec);
  if (err == NoError)
    err = CreateCaptured(host, token, SpHost::MakeText({11.3, 1.0}, "Sample house", 3.5, 0.0, story).rec,
                         "Sample house");
  // The capture ends whatever happened inside it.
  HostElementRecord drawing{};
  drawing.header.typeID = HostElemType::Drawing;
  HostElementMemo memo{};
  GSErrCode defaults = Call<HostAPI::Slot::HostElementGetDefaults>(host, token, &drawing, &memo);
  const GSErrCode ended = Call<HostAPI::Slot::HostDatabase>(
      host, token, HostSel("EIDF"), static_cast<void*>(&memo.drawingData),
      static_cast<void*>(&drawing.drawing.bounds), static_cast<void*>(nullptr));
  if (err == NoError) err = defaults != NoError ? defaults : ended;
  if (err == NoError) {
    drawing.header.floorInd = story;
    drawing.header.layer = 5;  // Drawings
    drawing.drawing.drawingScale = scale;
    err = Call<HostAPI::Slot::HostElementCreate>(host, token, &drawing, &memo);
  }
  Call<HostAPI::Slot::HostElementMemoDispose>(host, token, &memo);
  return err;
}

// The sheet the wall drawings go onto: the master layout "A1 Wall drawing" (841 ×
// 594 mm, margins 10) with a title block in its lower right corner whose texts are
// the layout's autotexts. Its elements lie in paper metres.
Status AddWallDrawingMaster(SpHost::Host& host) {
  const HostDatabaseInfo master = SpHost::AddMasterLayout(host.MutableDb(), u"A1 Wall drawing", 841.0, 594.0);
  const double x0 = 0.651, x1 = 0.831, y0 = 0.010, y1 = 0.060;
  std::vector<SpHost::Element> items = {
      SpHost::MakeLine({x0, y0}, {x1, y0}), SpHost::MakeLine({x1, y0}, {x1, y1}),
      SpHost::MakeLine({x1, y1}, {x0, y1}), SpHost::MakeLine({x0, y1}, {x0, y0}),
      SpHost::MakeLine({x0, 0.035}, {x1, 0.035}), SpHost::MakeLine({0.771, y0}, {0.771, 0.035}),
      SpHost::MakeText({x0 + 0.004, 0.045}, "<PROJECTNAME>", 5.0),
      SpHost::MakeText({x0 + 0.004, 0.020}, "<LAYOUTNAME>", 4.0),
      SpHost::MakeText({0.775, 0.026}, "No. <LAYOUTNUMBER>", 3.0),
      SpHost::MakeText({0.775, 0.014}, "Scale <DRAWINGSCALE>", 3.0),
  };
  for (SpHost::Element& e : items) {
    e.database = master.databaseUnId;
    if (Status st = Created(host.Create(e), "title block"); !st.ok) return st;
  }
  return {};
}

// The element's data blocks: a 32-byte image header, then chunks of a 24-byte header
// (tag, length, version, sign, 0, padded length, 0) and their data padded to 8.
constexpr std::size_t kImageHeader = 32;
constexpr std::size_t kChunkHeader = 24;
// The "FROD" block: a 16-byte header {0, operation id counter, n, machining id
// counter}, then n operations of a 24-byte head {type, id, t, d, 8 reserved}, d
// record bytes and t targets of 24 bytes {plank GUID, counterpart id, 0}.
constexpr std::size_t kFrodHeader = 16;
constexpr std::size_t kOpHead = 24;
constexpr std::size_t kOpTarget = 24;

struct OpKindText {
  Int32 type;
  const char* name;
  UInt32 masterSize;  // the size of a master's record; a partner's differs
};
constexpr OpKindText kOpKinds[] = {{1, "cut", 112}, {4, "tenon", 288}, {5, "lap", 72}, {6, "side cut", 160},
                                   {7, "groove", 152}};

// "302 drilling, top": the code, the kind's name and its side in words.
std::string McWords(const double* values) {
  const int code = std::isfinite(values[0]) && std::fabs(values[0]) < 1e6 ? int(values[0]) : 0;
  std::string words = std::to_string(code);
  if (const saved::McKindText* k = saved::FindMcKind(code)) {
    words += std::string(" ") + k->name;
    int side = 0;
    if (k->sidePar == 0) side = code < 200 ? 5 : 6;
    if (k->sidePar > 0 && std::isfinite(values[k->sidePar])) side = int(values[k->sidePar]);
    if (side >= 1 && side <= 6) words += std::string(", ") + saved::kSideWords[side - 1];
  }
  return words;
}

const OpKindText* FindKind(Int32 type) {
  for (const OpKindText& k : kOpKinds)
    if (k.type == type) return &k;
  return nullptr;
}

Int32 I32(const std::vector<unsigned char>& bytes, std::size_t at) {
  Int32 v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

// The data of the first "FROD" chunk of the image; false when there is none.
bool FindFrod(const std::vector<char>& image, std::vector<unsigned char>& out) {
  for (std::size_t at = kImageHeader; at + kChunkHeader <= image.size();) {
    UInt32 length, padded;
    std::memcpy(&length, image.data() + at + 4, sizeof length);
    std::memcpy(&padded, image.data() + at + 16, sizeof padded);
    if (padded < length || padded > image.size() - at - kChunkHeader) return false;
    if (std::memcmp(image.data() + at, "FROD", 4) == 0) {
      const char* data = image.data() + at + kChunkHeader;
      out.assign(data, data + length);
      return true;
    }
    at += kChunkHeader + padded;
  }
  return false;
}

// The operations of a "FROD" block; every count is bounded by the bytes left.
Status DecodeFrod(const std::vector<unsigned char>& frod, std::vector<DemoPieceOp>& ops) {
  if (frod.size() < kFrodHeader) return Status::Fail("FROD block of " + std::to_string(frod.size()) + " bytes");
  const Int32 n = I32(frod, 8);
  std::size_t at = kFrodHeader;
  for (Int32 i = 0; i < n; ++i) {
    if (frod.size() - at < kOpHead) return Status::Fail("FROD operation " + std::to_string(i) + " truncated");
    DemoPieceOp op;
    op.type = I32(frod, at);
    op.id = I32(frod, at + 4);
    const Int64 t = I32(frod, at + 8), d = I32(frod, at + 12);
    at += kOpHead;
    if (t < 0 || d < 0 || Int64(frod.size() - at) < d + t * Int64(kOpTarget))
      return Status::Fail("FROD operation " + std::to_string(i) + " claims more than its block holds");
    const OpKindText* kind = FindKind(op.type);
    op.master = kind != nullptr && UInt32(d) == kind->masterSize;
    at += std::size_t(d);
    for (Int64 k = 0; k < t; ++k, at += kOpTarget) {
      API_Guid plank;
      std::memcpy(&plank, frod.data() + at, sizeof plank);
      op.targets.emplace_back(GS::Guid(plank).ToString(), I32(frod, at + 16));
    }
    ops.push_back(std::move(op));
  }
  return {};
}

saved::FoundParam FindParam(const SpHost::Element& e, const char* name) { return saved::Param(e, name); }

double Number(const SpHost::Element& e, const char* name) {
  const auto p = FindParam(e, name);
  return p != nullptr && !p->IsArray() && !p->IsText() ? p->rec.value.real : 0.0;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

// The machining rows of "iMc" (type code 0: an empty row) with their "iMcStr" texts.
std::vector<std::string> MachiningRows(const SpHost::Element& e) {
  std::vector<std::string> rows;
  const auto numbers = FindParam(e, "iMc");
  const auto texts = FindParam(e, "iMcStr");
  if (numbers == nullptr || !numbers->IsArray()) return rows;
  const std::size_t columns = std::size_t(std::max<Int32>(numbers->rec.dim2, 1));
  for (std::size_t row = 0; (row + 1) * columns <= numbers->numbers.size(); ++row) {
    const double* values = numbers->numbers.data() + row * columns;
    if (values[0] == 0) continue;
    std::ostringstream line;
    line << McWords(values) << ":";
    for (std::size_t k = 1; k < columns; ++k) line << " " << values[k];
    if (texts != nullptr && row < texts->texts.size() && !texts->texts[row].empty())
      line << " \"" << Utf8(texts->texts[row]) << "\"";
    rows.push_back(line.str());
  }
  return rows;
}

}  // namespace

Status DemoPiecesOf(const SpHost::Model& db, std::vector<DemoPiece>& pieces) {
  for (const SpHost::Element& e : db.Elements()) {
    if (e.deleted || e.Type() != HostElemType::Object || e.rec.header().floorInd != 0) continue;
    DemoPiece piece;
    bool found = false;
    for (const auto& [addOn, block] : e.userData()) found = found || FindFrod(block.bytes, piece.frod);
    if (!found) continue;
    piece.guid = GS::Guid(e.rec.header().guid).ToString();
    if (Status st = DecodeFrod(piece.frod, piece.ops); !st.ok) return Status::Fail(piece.guid + ": " + st.error);
    // The cut pieces only: the joint planks keep tenons, laps and grooves.
    if (std::none_of(piece.ops.begin(), piece.ops.end(), [](const DemoPieceOp& op) { return op.type == kOpKinds[0].type; }))
      continue;
    piece.length = std::hypot(Number(e, "iEndX") - Number(e, "iBegX"), Number(e, "iEndY") - Number(e, "iBegY"),
                              Number(e, "iEndZ") - Number(e, "iBegZ"));
    piece.machinings = MachiningRows(e);
    pieces.push_back(std::move(piece));
  }
  return {};
}

std::string DemoCutJoinText(const std::vector<DemoPiece>& pieces) {
  std::ostringstream out;
  out << "# The front wall's sill, cut in two where the inner wall meets it, as the saved\n"
         "# project holds the pieces at the end of the demo. Their lengths add up to more\n"
         "# than the 10 m wall: the pieces overlap by the scarf (0.6 m long), and the user\n"
         "# later slid the first piece 0.3 m east, which the second piece's joint end\n"
         "# followed. Lengths in metres; a machining: its code, kind and side, then its\n"
         "# fifteen parameters.\n";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const DemoPiece& p = pieces[i];
    char length[32];
    std::snprintf(length, sizeof length, "%.3f", p.length);
    out << "piece " << i + 1 << " " << p.guid << "\n";
    out << "  length " << length << " m\n";
    for (const std::string& mc : p.machinings) out << "  machining " << mc << "\n";
    for (const DemoPieceOp& op : p.ops) {
      const OpKindText* kind = FindKind(op.type);
      out << "  operation " << (kind != nullptr ? kind->name : "type " + std::to_string(op.type)) << " id " << op.id
          << (op.master ? " master" : " partner");
      for (const auto& [guid, id] : op.targets) out << ", partner " << guid << " id " << id;
      out << "\n";
    }
  }
  return out.str();
}

// The roof's planks: timber planks of the upper story lying higher than this above
// its floor (the rafters hang from the roof's underside, whose eaves sit 2.5 m over
// the upper floor; the floor's beams, joists and sills lie lower), elements' framing
// left out.
constexpr double kRoofPlankMinHeight = 1.5;

std::string DemoRoofText(const SpHost::Model& db, int* planks) {
  std::ostringstream out;
  out << "# The roof's planks as the saved project holds them at the end of the demo: the\n"
         "# rafters under the south and east slopes with their ending cuts and drip grooves,\n"
         "# the hip rafter at the south-east hip (its top sawn to both slopes) and any\n"
         "# ridge board. Per plank: its ID (\"-\" without one), material, width, height and\n"
         "# bottom line (from and to, in metres, heights above the upper floor), then each machining (code, kind and side,\n"
         "# then its fifteen parameters) and each operation.\n";
  int n = 0;
  const Int32 part = db.FindLibPartByGuid(GS::Guid::Parse("B42736C9-1A6B-4166-BC7C-6F3634E90C73"));
  for (const SpHost::Element& e : db.Elements()) {
    if (e.deleted || e.Type() != HostElemType::Object || e.rec.header().floorInd != 1 || e.rec.object().libInd != part)
      continue;
    if (Number(e, "iIsProjOnly") != 0) continue;
    // An element's framing (the upper floor's wall) is no part of the roof.
    if (const auto g = FindParam(e, "iElemGroup"); g != nullptr && g->IsText() && !g->IsArray() &&
                                                              g->rec.value.uStr[0] != 0)
      continue;
    const double begZ = e.rec.object().level + Number(e, "iBegZ");
    const double endZ = e.rec.object().level + Number(e, "iEndZ");
    if (std::min(begZ, endZ) < kRoofPlankMinHeight) continue;
    ++n;
    std::string material;
    if (const auto m = FindParam(e, "iMatId"); m != nullptr && m->IsText() && !m->IsArray())
      material = Utf8(std::u16string(m->rec.value.uStr));
    // The ends lie in the object's own axes (turned by its angle, mirrored with it).
    const double sign = e.rec.object().reflected != 0 ? -1.0 : 1.0;
    const double c = std::cos(e.rec.object().angle), s = std::sin(e.rec.object().angle);
    const auto planX = [&](double x, double y) { return e.rec.object().pos.x + c * sign * x - s * y; };
    const auto planY = [&](double x, double y) { return e.rec.object().pos.y + s * sign * x + c * y; };
    const double bx = Number(e, "iBegX"), by = Number(e, "iBegY"), ex = Number(e, "iEndX"), ey = Number(e, "iEndY");
    char line[256];
    std::snprintf(line, sizeof line, " %s width %.3f height %.3f from (%.3f, %.3f, %.3f) to (%.3f, %.3f, %.3f)",
                  material.c_str(), Number(e, "iWidth"), Number(e, "iHeight"), planX(bx, by), planY(bx, by), begZ,
                  planX(ex, ey), planY(ex, ey), endZ);
    const std::string id = e.memo().hasIdText && !e.memo().idText.empty() ? Utf8(e.memo().idText) : "-";
    out << "plank \"" << id << "\"" << line << "\n";
    for (const std::string& mc : MachiningRows(e)) out << "  machining " << mc << "\n";
    std::vector<unsigned char> frod;
    std::vector<DemoPieceOp> ops;
    for (const auto& [addOn, block] : e.userData())
      if (frod.empty()) FindFrod(block.bytes, frod);
    if (!frod.empty() && !DecodeFrod(frod, ops).ok) out << "  operations: the FROD block cannot be read\n";
    for (const DemoPieceOp& op : ops) {
      const OpKindText* kind = FindKind(op.type);
      out << "  operation " << (kind != nullptr ? kind->name : "type " + std::to_string(op.type)) << " id " << op.id
          << (op.master ? " master" : " partner");
      for (const auto& [guid, id2] : op.targets) out << ", partner " << guid << " id " << id2;
      out << "\n";
    }
  }
  if (planks != nullptr) *planks = n;
  return out.str();
}

std::vector<DemoStoryCounts> SampleProjectCounts() {
  std::vector<DemoStoryCounts> out;
  for (const StorySpec& s : SampleStories()) {
    DemoStoryCounts c;
    c.walls = int(s.walls.size());
    for (const WallSpec& w : s.walls)
      for (const OpeningSpec& o : w.openings) (o.door ? c.doors : c.windows)++;
    c.slabs = 1;
    c.roofs = s.roof ? 1 : 0;
    c.objects = int(s.objects.size());
    c.groups = s.groupFirstObjects ? 1 : 0;
    c.drawings = s.titleDrawing ? 1 : 0;
    c.columns = s.porch ? kPorchColumns : 0;
    c.beams = s.porch ? kPorchBeams : 0;
    out.push_back(c);
  }
  return out;
}

Status BuildSampleProject(SpHost::Host& host) {
  SpHost::Model& db = host.MutableDb();
  // Stories and the library are project settings, not drawn elements.
  db.stories.clear();
  const auto& stories = SampleStories();
  for (size_t i = 0; i < stories.size(); ++i) {
    SpHost::Story s;
    s.index = Int16(i);
    s.level = kStoryHeight * double(i);
    s.height = kStoryHeight;
    s.name = stories[i].name;
    db.stories.push_back(s);
  }
  db.currentStory = 0;
  db.projectName = u"Sample house";
  int nextPart = 1;
  auto addPart = [&](Int32 type, const std::u16string& name, double a, double b, std::vector<SpHost::Param> params) {
    const Int32 found = db.FindLibPartByGuid(PartGuid(nextPart));
    if (found != 0) return found;
    return db.AddLibPart(SpHost::MakeLibPart(type, name, PartGuid(nextPart++), a, b, std::move(params)));
  };
  // Windows and doors carry their oversizes (none), as the element layers read them.
  // The door weighs 40 kg by its own parameter; the window has none (0), so the
  // element weight computes it from its area and frame.
  // Their wall holes are the openings themselves (not nominal), the frames 70 mm
  // (doors 90 mm) thick, 50 mm in from the wall's front: what the weatherboards read.
  auto withWeight = [](double kg, double frame) {
    std::vector<SpHost::Param> params = SpHost::OpeningOversizeParams();
    params.push_back(SpHost::NumberParam("gs_wallhole_nominal", HostParType::RealNum, 0));
    for (const char* n : {"gs_tolerance_left", "gs_tolerance_right", "gs_tolerance_lower", "gs_tolerance_upper"})
      params.push_back(SpHost::NumberParam(n, HostParType::Length, 0.01));
    params.push_back(SpHost::NumberParam("gs_frame_thk", HostParType::Length, frame));
    params.push_back(SpHost::NumberParam("ac_wido_sill", HostParType::Length, 0.05));
    params.push_back(SpHost::NumberParam("FM_ObjectWeight", HostParType::RealNum, kg));
    params.push_back(SpHost::TextParam("FM_ObjectWeightUnit", u"kg"));
    return params;
  };
  const Int32 windowPart = addPart(HostLibType::Window, u"Window", 1.2, 1.2, withWeight(0, 0.07));
  const Int32 doorPart = addPart(HostLibType::Door, u"Door", 0.9, 2.1, withWeight(40, 0.09));
  std::map<std::u16string, Int32> objectParts;
  for (const StorySpec& s : stories)
    for (const ObjectSpec& o : s.objects)
      if (objectParts.count(o.part) == 0) objectParts[o.part] = addPart(HostLibType::Object, o.part, o.a, o.b, {});

  int windows = 0, doors = 0;
  for (size_t i = 0; i < stories.size(); ++i) {
    const StorySpec& s = stories[i];
    const Int16 story = Int16(i);
    SpHost::Element slab = SpHost::MakeSlab(Rectangle(0, 0, 10, 8), 0.0, 0.25, story);
    if (Status st = Created(host.Create(slab), "slab"); !st.ok) return st;
    for (const WallSpec& w : s.walls) {
      SpHost::Element wall =
          SpHost::MakeWall(w.begin, w.end, w.thickness, i == 0 ? kGroundWallHeight : kWallHeight, story);
      if (i == 0) wall.rec.wall().bottomOffset = kGroundWallBase;
      if (Status st = Created(host.Create(wall), "wall"); !st.ok) return st;
      for (const OpeningSpec& o : w.openings) {
        SpHost::Element opening =
            o.door ? SpHost::MakeOpening(HostElemType::Door, wall.rec.header().guid, doorPart, o.at, o.width, 2.1, 0.0)
                   : SpHost::MakeOpening(HostElemType::Window, wall.rec.header().guid, windowPart, o.at, o.width, 1.2,
                                         0.9);
        opening.rec.header().floorInd = story;
        // Numbered through the house as a window and door schedule numbers them:
        // "WIN-01" ..., "DOOR-01" ..., story by story, each wall's from its start.
        int& number = o.door ? doors : windows;
        char id[16];
        std::snprintf(id, sizeof id, "%s-%02d", o.door ? "DOOR" : "WIN", ++number);
        opening.memo().hasIdText = true;
        opening.memo().idText = std::u16string(id, id + std::strlen(id));
        if (Status st = Created(host.Create(opening), o.door ? "door" : "window"); !st.ok) return st;
      }
    }
    std::vector<API_Guid> objects;
    for (const ObjectSpec& o : s.objects) {
      SpHost::Element obj =
          SpHost::MakeObject(objectParts[o.part], o.pos, o.angleDeg * kPi / 180.0, o.a, o.b, story);
      if (Status st = Created(host.Create(obj), "object"); !st.ok) return st;
      objects.push_back(obj.rec.header().guid);
    }
    if (s.groupFirstObjects || s.titleDrawing) {
      // The group and the drawing are made through the function table, as an add-on makes them.
      const HostToken token = host.AttachAddOn("Sample project");
      Status st;
      if (s.groupFirstObjects && objects.size() >= 2) {
        API_Guid group{};
        st = Created(Call<HostAPI::Slot::HostGroupCreate>(host, token, static_cast<const API_Guid*>(objects.data()),
                                                          Int32(2), &group, static_cast<const API_Guid*>(nullptr)),
                     "group");
      }
      if (st.ok && s.titleDrawing) st = Created(AddTitleDrawing(host, token, story), "title drawing");
      host.DetachAddOn(token);
      if (!st.ok) return st;
    }
    if (s.porch)
      for (SpHost::Element& e : PorchElements(story))
        if (Status st = Created(host.Create(e), e.Type() == HostElemType::Column ? "column" : "beam"); !st.ok)
          return st;
    if (s.roof) {
      // The eaves overhang the walls' outer faces by kRoofOverhang; the roof stands on
      // the walls' top, so its eaves lie that overhang's rise below the top.
      const double slope = kRoofSlopeDegrees * kPi / 180.0;
      SpHost::Element roof =
          SpHost::MakeMultiPlaneRoof(Rectangle(-kRoofOverhang, -kRoofOverhang, 10 + kRoofOverhang, 8 + kRoofOverhang),
                                     kWallHeight - kRoofOverhang * std::tan(slope), slope, 0.3, story);
      if (Status st = Created(host.Create(roof), "roof"); !st.ok) return st;
    }
  }
  return AddWallDrawingMaster(host);
}

// The stand-in system's folders (the add-on's user data with "SparvikMain.cfg") lie
// in the output folder, where they can be seen, unless SPARVIK_ROOT names a root.
// That root is the demo's own and made anew each run: the settings and presets an
// earlier run saved there would otherwise change what this run's steps do.
static Status UseDemoRoot(const std::string& outDir) {
  const char* root = std::getenv("SPARVIK_ROOT");
  if (root != nullptr && *root != '\0') {
    const std::string problem = FolderProblem(root);
    if (!problem.empty()) return Status::Fail("SPARVIK_ROOT \"" + std::string(root) + "\" " + problem);
    return {};
  }
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(outDir, ec).lexically_normal().string();
  const std::string demoRoot = (ec ? outDir : absolute) + "/root";
  std::filesystem::remove_all(demoRoot, ec);
  if (ec) return Status::Fail("the demo's root \"" + demoRoot + "\" cannot be emptied: " + ec.message());
  const std::string problem = FolderProblem(demoRoot);
  if (!problem.empty()) return Status::Fail("the demo's root \"" + demoRoot + "\" " + problem);
  SpSystem::Reset(demoRoot);
  return {};
}

// The demo user's own element types: the data folder's file of them, under the
// name an earlier version gave it, in the user data folder of a user who has no
// file of the present name yet; the add-on moves it to that name at its start.
static Status PlaceDemoUserFiles(std::vector<std::string>& log) {
  namespace fs = std::filesystem;
  constexpr const char* kOwnElements = "SparvikOwnElems.xml";
  constexpr const char* kFormerOwnElements = "SparvikTemplates.xml";
  const fs::path user = fs::u8path(SpSystem::GetUserDataFolder());
  const fs::path shipped = fs::u8path(SpSystem::DataFilePath(kFormerOwnElements));
  std::error_code ec;
  fs::create_directories(user, ec);
  fs::remove(user / kOwnElements, ec);
  if (!fs::copy_file(shipped, user / kFormerOwnElements, fs::copy_options::overwrite_existing, ec))
    return Status::Fail("cannot place the demo user's own element types \"" + shipped.u8string() + "\": " +
                        ec.message());
  log.push_back(std::string("the demo user's own element types: ") + kFormerOwnElements + " in the user data folder");
  // The demo user's own corner types, layer offset groups, nailing presets and joint
  // presets (the shipped ones, which "Join to side" offers), read only from there.
  for (const char* own : {"SparvikCorners.xml", "SparvikOffsetsEdge.xml", "SparvikOffsetsOpening.xml",
                          "SparvikNailings.xml", "SparvikTenonMortPresets.xml"}) {
    const fs::path source = fs::u8path(SpSystem::DataFilePath(own));
    if (!fs::copy_file(source, user / own, fs::copy_options::overwrite_existing, ec))
      return Status::Fail("cannot place the demo user's file \"" + source.u8string() + "\": " + ec.message());
  }
  log.push_back("the demo user's corner types, offset groups and presets in the user data folder");
  return {};
}

// The demo user's settings from earlier use of the element palette, in the add-on's
// configuration file as the add-on keeps it: a 16-byte file header {magic, sign, 0,
// image size}, the image's 32-byte header (version 1, no element, the mark) and the
// chunks, each a 24-byte header and its data padded to 8 bytes, little-endian.
//   "FEMR" the recently used own composites: "EW-145 own".
// The add and edit page's settings ("FEAE") are not placed: the user sets them in
// the demo through "More settings..." before the framing step.
static Status PlaceDemoSettings(std::vector<std::string>& log) {
  constexpr const char* kCfgName = "SparvikMain.cfg";
  constexpr UInt32 kFileMagic = 0xB86372AF;
  constexpr UInt16 kSign = 0x5757;
  std::string image(32, '\0');
  auto put32 = [](std::string& bytes, std::size_t at, UInt32 v) { std::memcpy(&bytes[at], &v, 4); };
  put32(image, 0, 1);
  std::memcpy(&image[24], "cAcAdEd", 8);
  auto chunk = [&](const char* tag, const std::string& data) {
    const std::size_t padded = (data.size() + 7) & ~std::size_t(7);
    std::string head(24, '\0');
    std::memcpy(&head[0], tag, 4);
    put32(head, 4, UInt32(data.size()));
    std::memcpy(&head[12], &kSign, 2);
    put32(head, 16, UInt32(padded));
    image += head + data + std::string(padded - data.size(), '\0');
  };
  // A list of texts: a 16-byte header {count, total size}, then each text as
  // {length, bytes}, padded.
  const std::string recent = "EW-145 own";
  std::string list(16, '\0');
  list += std::string(4, '\0') + recent;
  put32(list, 0, 1);
  put32(list, 16, UInt32(recent.size()));
  list.resize((list.size() + 7) & ~std::size_t(7), '\0');
  put32(list, 4, UInt32(list.size()));
  chunk("FEMR", list);
  std::string file(16, '\0');
  put32(file, 0, kFileMagic);
  std::memcpy(&file[4], &kSign, 2);
  put32(file, 12, UInt32(image.size()));
  const std::string path = SpSystem::GetUserDataFolder() + "/" + kCfgName;
  const svg::WriteResult written = svg::WriteTextFile(path, file + image);
  if (!written.ok) return Status::Fail("cannot place the demo user's settings: " + written.error);
  log.push_back(std::string("the demo user's recently used own element type \"") + recent + "\" in " + kCfgName);
  return {};
}

Status PlaceDemoUser(std::vector<std::string>& log) {
  if (Status st = PlaceDemoUserFiles(log); !st.ok) return st;
  return PlaceDemoSettings(log);
}

std::string DemoPlanFile(int story) { return "plan-story-" + std::to_string(story) + ".svg"; }

DemoResult RunDemo(const DemoOptions& options) {
  SpHost::Host host;
  return RunDemo(options, host);
}

DemoResult RunDemo(const DemoOptions& options, SpHost::Host& host) {
  DemoResult result;
  auto fail = [&](const std::string& message) {
    result.status = Status::Fail(message);
    return result;
  };
  const std::string folder = FolderProblem(options.outDir);
  if (!folder.empty()) return fail("the output folder \"" + options.outDir + "\" " + folder);

  if (Status st = UseDemoRoot(options.outDir); !st.ok) return fail(st.error);
  if (Status st = PlaceDemoUser(result.log); !st.ok) return fail(st.error);
  if (Status st = BuildSampleProject(host); !st.ok) return fail(st.error);
  result.log.push_back("built the sample project: " + std::to_string(host.Db().ElementGuids().size()) +
                       " elements on " + std::to_string(host.Db().stories.size()) + " stories");
  LoadDataLibrary(host, result.log);

  // The host's own DAE export add-on, unless the host program installed it already.
  const std::vector<SpHost::AddOnCommandInfo> commands = host.AddOnCommands();
  const bool hasDae = std::any_of(commands.begin(), commands.end(), [](const SpHost::AddOnCommandInfo& c) {
    return c.owner.developerID == SpDae::kDeveloperId && c.owner.localID == SpDae::kLocalId &&
           c.command == SpDae::kSaveCommand;
  });
  if (!hasDae && SpDae::Install(host) != NoError) return fail("the DAE export add-on did not install");

  Status addOnStatus;
  std::string elementEdges;
  if (options.addOnPath.empty()) {
    result.log.push_back("no add-on module: the demo runs without one");
  } else {
    addOnStatus = RunAddOnSteps(host, options.addOnPath, options.outDir, result.log, &elementEdges);
    if (!addOnStatus.ok) result.log.push_back("add-on: " + addOnStatus.error);
  }

  const std::string dir = options.outDir.empty() || options.outDir.back() == '/' ? options.outDir : options.outDir + "/";
  result.projectFile = dir + kDemoProjectFile;
  if (std::string error; host.SaveProject(result.projectFile, false, &error) != NoError)
    return fail("the project file " + error);
  result.log.push_back("wrote " + result.projectFile);
  if (addOnStatus.ok && !options.addOnPath.empty()) {
    // The pieces as the saved project holds them, read back into a host of their own.
    SpHost::Host reread;
    std::string error;
    if (reread.LoadProject(result.projectFile, &error) != NoError)
      return fail("cannot read back \"" + result.projectFile + "\": " + error);
    std::vector<DemoPiece> pieces;
    if (Status st = DemoPiecesOf(reread.Db(), pieces); !st.ok) return fail(st.error);
    const std::string path = dir + kDemoCutJoinFile;
    const svg::WriteResult written = svg::WriteTextFile(path, DemoCutJoinText(pieces));
    if (!written.ok) return fail(written.error);
    std::string lengths;
    for (const DemoPiece& p : pieces) lengths += (lengths.empty() ? " " : " + ") + std::to_string(p.length);
    result.log.push_back("wrote " + path + ": " + std::to_string(pieces.size()) + " pieces with operations," + lengths);
    int elements = 0;
    const std::string elementsPath = dir + kDemoElementsFile;
    const svg::WriteResult elementsWritten =
        svg::WriteTextFile(elementsPath, WithPlankChecks(DemoElementsText(reread.Db(), &elements),
                                                         ReadWhole(dir + kDemoPlankCheckFile)) +
                                             elementEdges);
    if (!elementsWritten.ok) return fail(elementsWritten.error);
    result.log.push_back("wrote " + elementsPath + ": " + std::to_string(elements) + " elements with their layers");
    int boards = 0;
    const std::string boardsPath = dir + kDemoBoardsFile;
    const svg::WriteResult boardsWritten = svg::WriteTextFile(boardsPath, DemoBoardsText(reread.Db(), &boards));
    if (!boardsWritten.ok) return fail(boardsWritten.error);
    result.log.push_back("wrote " + boardsPath + ": " + std::to_string(boards) + " boards");
    int sets = 0;
    const std::string trimsPath = dir + kDemoWeatherboardsFile;
    const svg::WriteResult trimsWritten = svg::WriteTextFile(trimsPath, DemoWeatherboardsText(reread.Db(), &sets));
    if (!trimsWritten.ok) return fail(trimsWritten.error);
    result.log.push_back("wrote " + trimsPath + ": " + std::to_string(sets) + " weatherboard sets");
    int trusses = 0;
    const std::string trussesPath = dir + kDemoTrussesFile;
    const svg::WriteResult trussesWritten = svg::WriteTextFile(trussesPath, DemoTrussesText(reread.Db(), &trusses));
    if (!trussesWritten.ok) return fail(trussesWritten.error);
    result.log.push_back("wrote " + trussesPath + ": " + std::to_string(trusses) + " trusses");
    int fasciaBeams = 0;
    const std::string fasciasPath = dir + kDemoFasciasFile;
    const svg::WriteResult fasciasWritten = svg::WriteTextFile(fasciasPath, DemoFasciasText(reread.Db(), &fasciaBeams));
    if (!fasciasWritten.ok) return fail(fasciasWritten.error);
    result.log.push_back("wrote " + fasciasPath + ": " + std::to_string(fasciaBeams) + " fascia beams");
    int roofPlanks = 0;
    const std::string roofPath = dir + kDemoRoofFile;
    const svg::WriteResult roofWritten = svg::WriteTextFile(roofPath, DemoRoofText(reread.Db(), &roofPlanks));
    if (!roofWritten.ok) return fail(roofWritten.error);
    result.log.push_back("wrote " + roofPath + ": " + std::to_string(roofPlanks) +
                         " roof planks with their machinings and operations");
  }
  for (const SpHost::Story& s : host.Db().stories) {
    const std::string path = dir + DemoPlanFile(s.index);
    const svg::WriteResult written = svg::WriteStoryPlan(host.Db(), s.index, path, host.DrawingScale());
    if (!written.ok) return fail(written.error);
    result.planFiles.push_back(path);
    result.log.push_back("wrote " + path);
  }
  if (!addOnStatus.ok) result.status = addOnStatus;
  return result;
}

}  // namespace spapp
