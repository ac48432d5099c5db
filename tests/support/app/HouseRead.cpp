// The house of a saved model (HouseCheck.hpp): planks by the host's own cut bodies,
// boards and layers by the host's frames of their outlines, the add-on's blocks read
// with the host program's checked reader.
#include <algorithm>
#include <cmath>
#include <regex>
#include <set>

#include "BoardPanelLook.hpp"
#include "ElementLayerLook.hpp"
#include "HouseCheck.hpp"
#include "LibPartLooks.hpp"
#include "PlankCuts.hpp"
#include "PlankLook.hpp"
#include "SavedBlocks.hpp"

namespace housecheck {

namespace {

using namespace spapp::saved;

// "FRES": the layer type name at 472, 32 bytes.
constexpr std::size_t kFresLayerType = 472;
constexpr Int32 kRelLayerPlank = 4000;
constexpr Int32 kRelLayerBoard = 4004;
// The relation flag of a plank a layer lists but does not own.
constexpr unsigned char kOfAnotherLayer = 0x2;
// A board's projection copy (a drawing of it) carries this "iProjCode".
constexpr double kProjCopy = 10;
// Board type codes from this on are insulation, filling the frame; from the other
// below it profiled (tongue and groove) panels, as is a board with a profile step
// and a sheet of a material whose "edges" are "tg".
constexpr double kInsulationCode = 200;
constexpr double kProfiledCode = 100;
constexpr double kProfileStep = 0.0005;

std::string IdOf(const SpHost::Element& e) { return e.memo().hasIdText ? Ascii(e.memo().idText) : std::string(); }

double StoryLevelOf(const SpHost::Model& db, const SpHost::Element& e) {
  const SpHost::Story* story = db.FindStory(e.rec.header().floorInd);
  return story != nullptr ? story->level : 0.0;
}

Frame FrameOf(const SpHost::ElementLayerFrame& f) {
  Frame out;
  out.origin = f.origin;
  out.x = f.x;
  out.y = f.y;
  out.normal = f.normal;
  return out;
}

bool IsPart(const SpHost::Element& e, Int32 part) {
  return part != 0 && !e.deleted && e.Type() == HostElemType::Object && e.rec.object().libInd == part;
}

// The planks and boards a layer lists: {GUID, flag byte} of its relations of the type.
std::vector<std::pair<API_Guid, unsigned char>> Listed(const SpHost::Element& layer, Int32 type) {
  std::vector<std::pair<API_Guid, unsigned char>> out;
  const Bytes frre = Chunk(layer, "FRRE");
  const UInt32 count = spapp::saved::At<UInt32>(frre, 0);
  for (UInt64 i = 0; i < count && kFrreHeader + (i + 1) * kFrreRecord <= frre.size(); ++i) {
    const std::size_t at = kFrreHeader + std::size_t(i) * kFrreRecord;
    if (spapp::saved::At<Int32>(frre, at) == type) out.emplace_back(spapp::saved::At<API_Guid>(frre, at + 8), frre[at + 5]);
  }
  return out;
}

// The insulation board's cut table ("iCutTbl", 24 values a row, a row starting with
// 1): each body's start (its values 5 to 7, along the board's x, y and normal from
// its origin) and length (value 4).
std::vector<std::pair<Point3, double>> CutTable(const SpHost::Element& e, const SpHost::LibPart& part,
                                                const SpHost::ElementLayerFrame& f) {
  std::vector<std::pair<Point3, double>> out;
  const SpHost::Param* table = SpHost::FindPartParam(e, part, "iCutTbl");
  if (table == nullptr || !table->IsArray() || table->IsText()) return out;
  constexpr std::size_t kRow = 24;
  const std::vector<double>& v = table->numbers;
  for (std::size_t at = 0; at + kRow <= v.size() && v[at] == 1; at += kRow) {
    const double* row = &v[at];
    const Point3 start{f.origin.x + f.x.x * row[5] + f.y.x * row[6] + f.normal.x * row[7],
                       f.origin.y + f.x.y * row[5] + f.y.y * row[6] + f.normal.y * row[7],
                       f.origin.z + f.x.z * row[5] + f.y.z * row[6] + f.normal.z * row[7]};
    out.emplace_back(start, row[4]);
  }
  return out;
}

void ReadOpenings(const SpHost::Model& db, House& house) {
  for (const SpHost::Element& o : db.Elements()) {
    if (o.deleted || (o.Type() != HostElemType::Window && o.Type() != HostElemType::Door)) continue;
    const SpHost::Element* wall = db.Find(o.rec.opening().owner);
    if (wall == nullptr || wall->deleted || wall->Type() != HostElemType::Wall) continue;
    const HostWallPart& w = wall->rec.wall();
    const double dx = w.endC.x - w.begC.x, dy = w.endC.y - w.begC.y, length = std::hypot(dx, dy);
    if (std::fabs(w.angle) > 1e-9 || length < 1e-6) continue;  // straight walls only
    const HostOpeningPart& op = o.rec.opening();
    Opening opening;
    char name[96];
    std::snprintf(name, sizeof name, "%s %.0f x %.0f", o.Type() == HostElemType::Window ? "window" : "door",
                  op.width * 1e3, op.height * 1e3);
    opening.name = name;
    opening.begin = {w.begC.x, w.begC.y, 0};
    opening.along = {dx / length, dy / length, 0};
    opening.halfBand = std::fabs(w.offset) + w.thickness;
    opening.u0 = op.objLoc - op.width / 2;
    opening.u1 = op.objLoc + op.width / 2;
    opening.sill = StoryLevelOf(db, *wall) + w.bottomOffset + op.lower;
    opening.head = opening.sill + op.height;
    opening.story = wall->rec.header().floorInd;
    house.openings.push_back(opening);
  }
}

}  // namespace

std::map<std::string, double> StockLengths(const std::string& materialsXml) {
  std::map<std::string, double> out;
  static const std::regex tag("<material\\b[^>]*>");
  static const std::regex id("\\bid=\"([^\"]*)\"");
  static const std::regex maxlen("\\bmaxlen=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(materialsXml.begin(), materialsXml.end(), tag); it != std::sregex_iterator();
       ++it) {
    const std::string text = it->str();
    std::smatch m, l;
    if (!std::regex_search(text, m, id) || !std::regex_search(text, l, maxlen)) continue;
    const double value = std::atof(l[1].str().c_str());
    if (value > 0) out[m[1].str()] = value;
  }
  return out;
}

std::set<std::string> TonguedMaterials(const std::string& materialsXml) {
  std::set<std::string> out;
  static const std::regex tag("<material\\b[^>]*>");
  static const std::regex id("\\bid=\"([^\"]*)\"");
  static const std::regex edges("\\bedges=\"tg\"");
  for (auto it = std::sregex_iterator(materialsXml.begin(), materialsXml.end(), tag); it != std::sregex_iterator();
       ++it) {
    const std::string text = it->str();
    std::smatch m;
    if (std::regex_search(text, m, id) && std::regex_search(text, edges)) out.insert(m[1].str());
  }
  return out;
}

House ReadHouse(const SpHost::Model& db, const std::string& materials) {
  House house;
  house.stock = StockLengths(materials);
  const std::set<std::string> tongued = TonguedMaterials(materials);
  const Int32 layerPart = db.FindLibPartByGuid(GS::Guid::Parse(SpHost::kElementLayerGuid));
  const Int32 boardPart = db.FindLibPartByGuid(GS::Guid::Parse(SpHost::kBoardPanelGuid));

  // The layers, and what each lists: planks it owns by their element, boards by layer.
  std::map<GS::Guid, std::string> plankElement;
  std::map<GS::Guid, int> boardLayer;
  for (const SpHost::Element& e : db.Elements()) {
    if (!IsPart(e, layerPart)) continue;
    const SpHost::LibPart* part = db.FindLibPart(e.rec.object().libInd);
    SpHost::ElementLayerFrame f;
    if (part == nullptr || !SpHost::ElementLayerFrameOf(e, *part, StoryLevelOf(db, e), f)) continue;
    Layer layer;
    layer.element = IdOf(e);
    layer.type = Text(Chunk(e, "FRES"), kFresLayerType, 32);
    layer.frame = FrameOf(f);
    layer.contours = f.contours;
    const int index = int(house.layers.size());
    house.layers.push_back(std::move(layer));
    for (const auto& [guid, flags] : Listed(e, kRelLayerPlank))
      if ((flags & kOfAnotherLayer) == 0) plankElement.emplace(GS::Guid(guid), IdOf(e));
    for (const auto& [guid, flags] : Listed(e, kRelLayerBoard)) boardLayer.emplace(GS::Guid(guid), index);
  }

  for (const SpHost::Element& e : db.Elements()) {
    if (e.deleted || e.Type() != HostElemType::Object) continue;
    const SpHost::LibPart* part = db.FindLibPart(e.rec.object().libInd);
    if (part == nullptr) continue;
    SpHost::PlankCutBody body;
    if (SpHost::TimberPlankBody(db, e, body)) {
      SpHost::PlankFrameOf f;
      if (!SpHost::PlankFrame(e, *part, StoryLevelOf(db, e), f) || body.cells.empty()) continue;
      Member m;
      m.id = IdOf(e);
      const auto owner = plankElement.find(GS::Guid(e.rec.header().guid));
      if (owner != plankElement.end()) m.element = owner->second;
      m.material = TextParam(e, "iMatId");
      m.length = f.length;
      m.axis = f.x;
      m.start = f.start;
      m.cells = std::move(body.cells);
      m.story = e.rec.header().floorInd;
      house.members.push_back(std::move(m));
    } else if (IsPart(e, boardPart) && SpHost::PartParamValue(e, *part, "iProjCode") != kProjCopy) {
      SpHost::ElementLayerFrame f;
      if (!SpHost::ElementLayerFrameOf(e, *part, StoryLevelOf(db, e), f, SpHost::ContourEnds::ByMarkedRow)) continue;
      Board b;
      b.id = IdOf(e);
      b.material = TextParam(e, "iMatId");
      const double code = SpHost::PartParamValue(e, *part, "iTypeCode");
      b.insulation = code >= kInsulationCode;
      b.tongued = !b.insulation && (code >= kProfiledCode || SpHost::PartParamValue(e, *part, "iPanelProfDX") > kProfileStep ||
                                    tongued.count(b.material) != 0);
      const auto layer = boardLayer.find(GS::Guid(e.rec.header().guid));
      if (layer != boardLayer.end()) {
        b.layer = layer->second;
        b.element = house.layers[std::size_t(b.layer)].element;
      }
      b.frame = FrameOf(f);
      b.thickness = f.thickness;
      b.contours = f.contours;
      if (b.insulation) b.cuts = CutTable(e, *part, f);
      house.boards.push_back(std::move(b));
    }
  }
  ReadOpenings(db, house);
  return house;
}

}  // namespace housecheck
