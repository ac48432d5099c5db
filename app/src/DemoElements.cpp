// The elements of a saved model as the project file holds them (elements.txt), read
// with the host program's own reader of the layers' data blocks: every byte it
// takes from a block is checked against the block's length, and a block the add-on
// refuses as damaged is named on its layer ("damaged: FRES (why)").
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "SpApp/Demo.hpp"
#include "SavedBlocks.hpp"
#include "SavedPlanks.hpp"
#include "SpHost/Model.hpp"

namespace spapp {

namespace {

using namespace saved;

// The element layer part "FrameElement".
constexpr const char* kElementLayerPart = "62E4BE5A-8A8D-4332-BCEF-576D35CFDF77";
// "FRES": the layer's settings record.
constexpr std::size_t kFresSize = 832;
constexpr Int32 kRelLayerLayer = 4003;
constexpr Int32 kRelLayerPlank = 4000;
constexpr Int32 kRelOwner = 1003;  // a plank to the layer that owns it

constexpr Int32 kRelLayerBoard = 4004;

struct Layer {
  const SpHost::Element* e = nullptr;
  std::vector<std::string> damage;  // per damaged block: "FRES (why)"
  std::string typeId, layerType, composite;
  double origin[3] = {}, normal[3] = {};
  double key = 0;
};

std::string Point(const double* p) { return "(" + Fixed(p[0]) + ", " + Fixed(p[1]) + ", " + Fixed(p[2]) + ")"; }

// The plank's machinings ("iMc", code 0 an empty row) by kind, each with its count
// and code in the order of its first row: ", machinings: 1 tenon or mortise at begin
// (112), 1 tenon or mortise at end (212)"; empty without any.
std::string MachiningCodes(const SpHost::Element& e) {
  const auto mc = Param(e, "iMc");
  if (mc == nullptr || !mc->IsArray()) return std::string();
  const std::size_t columns = std::size_t(std::max<Int32>(mc->rec.dim2, 1));
  // Each code with its count, in the order of its first row.
  std::vector<std::pair<int, int>> counts;
  for (std::size_t row = 0; (row + 1) * columns <= mc->numbers.size(); ++row) {
    const double code = mc->numbers[row * columns];
    if (code == 0 || !std::isfinite(code) || std::fabs(code) >= 1e6) continue;
    auto at = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == int(code); });
    if (at == counts.end()) counts.emplace_back(int(code), 1);
    else ++at->second;
  }
  std::string text;
  for (const auto& [code, n] : counts) {
    const saved::McKindText* k = saved::FindMcKind(code);
    std::string name = k != nullptr ? k->name : "machining";
    if (k != nullptr && k->sidePar == 0) name += code < 200 ? " at begin" : " at end";
    text += (text.empty() ? ", machinings: " : ", ") + std::to_string(n) + " " + name + " (" + std::to_string(code) + ")";
  }
  return text;
}

// Calls visit(plank, flags) for each live plank the layer's "FRRE" lists (its 4000
// relations), flags being that relation's first flag byte.
template <class Visit>
void ForEachLayerPlank(const SpHost::Model& db, const Bytes& frre, Visit visit) {
  const UInt32 count = At<UInt32>(frre, 0);
  for (UInt64 i = 0; i < count && kFrreHeader + (i + 1) * kFrreRecord <= frre.size(); ++i) {
    const std::size_t at = kFrreHeader + i * kFrreRecord;
    if (At<Int32>(frre, at) != kRelLayerPlank) continue;
    const SpHost::Element* p = db.Find(At<API_Guid>(frre, at + 8));
    if (p == nullptr || p->deleted) continue;
    visit(*p, int(frre[at + 5]));
  }
}

// The planks a layer lists (its 4000 relations to live elements) read back: ID,
// group, material, section, length and machining codes, ordered by group, then by the text of the
// line so that the listing has one order whatever the model's.
void WritePlanks(std::ostringstream& out, const SpHost::Model& db, const Bytes& frre) {
  std::vector<std::string> lines;
  ForEachLayerPlank(db, frre, [&](const SpHost::Element& element, int flags) {
    const SpHost::Element* p = &element;
    lines.push_back(TextParam(*p, "iElemGroup") + ", ID \"" + (p->memo().hasIdText ? Ascii(p->memo().idText) : "") +
                    "\", " + TextParam(*p, "iMatId") + ", " + Fixed(Number(*p, "iWidth")) + " x " +
                    Fixed(Number(*p, "iHeight")) + ", length " + Fixed(Number(*p, "iLen")) +
                    (flags & 0x2 ? ", of another layer" : "") + MachiningCodes(*p));
  });
  std::sort(lines.begin(), lines.end());
  out << "    planks: " << lines.size() << "\n";
  for (const std::string& line : lines) out << "      " << line << "\n";
}

// The owner relations (1003) of the planks the layer lists, read from each plank's
// own "FRRE": how many name this layer as the owner that counts, this layer as one
// that does not (flag 2), only another layer, or none; a plank without a counting
// owner of this layer is named.
void WriteOwners(std::ostringstream& out, const SpHost::Model& db, const Bytes& frre, const API_Guid& layer) {
  int own = 0, notCounting = 0, other = 0, none = 0;
  std::vector<std::string> named;
  ForEachLayerPlank(db, frre, [&](const SpHost::Element& element, int) {
    const SpHost::Element* p = &element;
    const Bytes plank = Chunk(*p, "FRRE");
    bool counts = false, listed = false, elsewhere = false;
    const UInt32 relations = At<UInt32>(plank, 0);
    for (UInt64 k = 0; k < relations && kFrreHeader + (k + 1) * kFrreRecord <= plank.size(); ++k) {
      const std::size_t r = kFrreHeader + k * kFrreRecord;
      if (At<Int32>(plank, r) != kRelOwner) continue;
      if (!(At<API_Guid>(plank, r + 8) == layer)) {
        elsewhere = true;
      } else if ((plank[r + 5] & 0x2) != 0) {
        listed = true;
      } else {
        counts = true;
      }
    }
    const std::string id = p->memo().hasIdText ? Ascii(p->memo().idText) : "";
    if (counts) {
      ++own;
    } else if (listed) {
      ++notCounting;
      named.push_back("ID \"" + id + "\": this layer, not counting");
    } else if (elsewhere) {
      ++other;
      named.push_back("ID \"" + id + "\": another layer");
    } else {
      ++none;
      named.push_back("ID \"" + id + "\": none");
    }
  });
  if (own + notCounting + other + none == 0) return;
  out << "    owners of its planks: " << own << " this layer";
  if (notCounting != 0) out << ", " << notCounting << " this layer not counting";
  if (other != 0) out << ", " << other << " another layer";
  if (none != 0) out << ", " << none << " none";
  out << "\n";
  std::sort(named.begin(), named.end());
  for (const std::string& line : named) out << "      " << line << "\n";
}

// The markings of the layer's planks (rows of "iMc" of type 303 with their texts in
// "iMcStr"): a block per plank that carries any, headed by its group and ID, a line
// per marking in row order (side, its line on that side, its text); the blocks
// ordered by their text.
void WriteMarkings(std::ostringstream& out, const SpHost::Model& db, const Bytes& frre) {
  std::vector<std::string> blocks;
  ForEachLayerPlank(db, frre, [&](const SpHost::Element& element, int) {
    const SpHost::Element* p = &element;
    const auto mc = Param(*p, "iMc");
    const auto texts = Param(*p, "iMcStr");
    if (mc == nullptr || !mc->IsArray()) return;
    const std::size_t columns = std::size_t(std::max<Int32>(mc->rec.dim2, 1));
    const std::size_t textColumns = texts != nullptr ? std::size_t(std::max<Int32>(texts->rec.dim2, 1)) : 1;
    std::string lines;
    for (std::size_t row = 0; columns >= 11 && (row + 1) * columns <= mc->numbers.size(); ++row) {
      const double* v = &mc->numbers[row * columns];
      if (v[0] != 303) continue;
      const std::size_t t = row * textColumns;
      const std::string text = texts != nullptr && t < texts->texts.size() ? Ascii(texts->texts[t]) : "";
      lines += "        side " + std::to_string(int(v[8])) + ", line " + Fixed(v[1]) + ", " + Fixed(v[2]) + " to " +
               Fixed(v[3]) + ", " + Fixed(v[4]) + (text.empty() ? "" : ", text \"" + text + "\"") + "\n";
    }
    if (lines.empty()) return;
    blocks.push_back("      " + TextParam(*p, "iElemGroup") + ", ID \"" +
                     (p->memo().hasIdText ? Ascii(p->memo().idText) : "") + "\", length " + Fixed(Number(*p, "iLen")) +
                     "\n" + lines);
  });
  std::sort(blocks.begin(), blocks.end());
  if (blocks.empty()) return;
  out << "    markings:\n";
  for (const std::string& block : blocks) out << block;
}

// "FREU": the options' text and the corners' text as a counted text list (u32
// count, u32 total size, 8 zero bytes, then per text a u32 length and its bytes;
// the whole padded to 8). Each length is checked against the bytes present; the line breaks
// of a text become blanks.
std::vector<std::string> OptionTexts(const Bytes& freu) {
  std::vector<std::string> texts;
  const UInt64 count = At<UInt32>(freu, 0);
  UInt64 at = 16;
  for (UInt64 i = 0; i < count && i < 2 && at + 4 <= freu.size(); ++i) {
    const UInt64 length = At<UInt32>(freu, std::size_t(at));
    at += 4;
    if (length > freu.size() - at) break;
    std::string text(reinterpret_cast<const char*>(freu.data() + at), std::size_t(length));
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    texts.push_back(text);
    at += length;
  }
  return texts;
}

// --- damaged blocks ------------------------------------------------------------------
// A layer's block the add-on refuses to read as it is stored (it keeps it unchanged and
// does no work on the element that depends on it), found the way the add-on finds it:
// a newer version, a length or count beyond the bytes, a number that is none or out of
// range, a text that does not end, a link that names no layer of the element (or the
// layer itself), a listed plank or board that is a layer or another element's or whose
// owner relation names no element.

// The numbers of "FRES" by offset, with the largest magnitude each may have.
constexpr std::pair<std::size_t, double> kFresNumbers[] = {
    {40, 1e5},  {48, 1e5},  {56, 1e5},  {72, 1e5},  {120, 2 * 3.14159265358979323846},
    {264, 1e5}, {280, 1e5}, {288, 1e5}, {296, 1e5}, {512, 1e5},
    {528, 1e5}, {800, 1e5}, {808, 1e5}, {816, 1e5}};
// Its texts: offset and field size.
constexpr std::pair<std::size_t, std::size_t> kFresTexts[] = {{0, 32}, {136, 128}, {312, 128}, {440, 32}, {472, 32}};
constexpr std::size_t kFresOldSize = 800;

bool IsLayer(const SpHost::Element* e, Int32 part) {
  return e != nullptr && !e->deleted && e->Type() == HostElemType::Object && e->rec.object().libInd == part;
}

std::string FresFault(const SavedChunk& c) {
  if (c.version > 0) return "version " + std::to_string(c.version) + " is newer";
  const Bytes& b = c.data;
  if (b.size() != kFresSize && b.size() != kFresOldSize) return std::to_string(b.size()) + " bytes";
  for (const auto& [at, size] : kFresTexts)
    if (std::memchr(b.data() + at, 0, size) == nullptr) return "a text at " + std::to_string(at) + " does not end";
  for (const auto& [at, limit] : kFresNumbers) {
    if (at + sizeof(double) > b.size()) continue;
    const double v = At<double>(b, at);
    if (!std::isfinite(v) || std::fabs(v) > limit) return "the number at " + std::to_string(at) + " is out of range";
  }
  return std::string();
}

std::string FretFault(const SpHost::Model& db, const SavedChunk& c) {
  if (c.version > 0) return "version " + std::to_string(c.version) + " is newer";
  const Bytes& b = c.data;
  if (b.size() < 16) return "shorter than its header";
  const UInt64 n = At<UInt32>(b, 0);
  if (n * 16 > b.size() - 16) return "source count beyond the block";
  for (UInt64 i = 0; i < n; ++i) {
    const SpHost::Element* source = db.Find(At<API_Guid>(b, std::size_t(16 + i * 16)));
    if (source == nullptr || source->deleted) continue;  // a source gone is kept, no damage
    const Int32 t = source->Type();
    if (t != HostElemType::Wall && t != HostElemType::Slab && t != HostElemType::Roof && t != HostElemType::Column)
      return "source " + Guid(source->rec.header().guid) + " is no wall, slab, roof or column";
  }
  // The free projection items behind the sources: each a u32 size (the size field and
  // its values, 160 when written), the values, then a u32 id length (at most 1023) and
  // the id's bytes.
  const UInt64 items = At<UInt32>(b, 4);
  UInt64 at = 16 + n * 16;
  if (items * 8 > b.size() - at) return "projection count beyond the block";
  for (UInt64 i = 0; i < items; ++i) {
    if (4 > b.size() - at) return "the block ends inside a projection item";
    const UInt64 size = At<UInt32>(b, std::size_t(at));
    if (size < 4) return "projection item of size below 4";
    at += size;
    if (4 > b.size() - std::min<UInt64>(at, b.size())) return "the block ends inside a projection item";
    const UInt64 id = At<UInt32>(b, std::size_t(at));
    if (id > 1023) return "a projection id longer than 1023 bytes";
    at += 4 + id;
    if (at > b.size()) return "the block ends inside a projection item";
  }
  return std::string();
}

// As the add-on reads a counted list of texts: the total at 4 within the block and at
// least the 16-byte header, no more texts than their length fields fit, and every
// text within the total.
std::string FreuFault(const SavedChunk& c) {
  if (c.version > 0) return "version " + std::to_string(c.version) + " is newer";
  const Bytes& b = c.data;
  if (b.empty()) return std::string();
  if (b.size() < 16) return "no list of texts";
  const UInt64 count = At<UInt32>(b, 0), total = At<UInt32>(b, 4);
  if (total < 16 || total > b.size() || count > (total - 16) / 4) return "no list of texts";
  UInt64 at = 16;
  for (UInt64 i = 0; i < count; ++i) {
    if (at + 4 > total) return "no list of texts";
    at += 4 + UInt64(At<UInt32>(b, std::size_t(at)));
    if (at > total) return "no list of texts";
  }
  return std::string();
}

// The relations of a "FRRE" as {type, flags, GUID}; false when the block does not read.
struct SavedRelation {
  Int32 type = 0;
  int flags = 0;
  API_Guid guid{};
};
bool ReadRelations(const SavedChunk& c, std::vector<SavedRelation>& out, std::string* fault) {
  out.clear();
  const Bytes& b = c.data;
  const std::size_t size = c.version == 0 ? 24 : kFrreRecord;
  std::string why;
  if (c.version > 1)
    why = "version " + std::to_string(c.version) + " is newer";
  else if (b.size() < kFrreHeader || UInt64(At<UInt32>(b, 0)) * size > b.size() - kFrreHeader)
    why = "relation count beyond the block";
  if (!why.empty()) {
    if (fault != nullptr) *fault = why;
    return false;
  }
  const UInt64 count = At<UInt32>(b, 0);
  for (UInt64 i = 0; i < count; ++i) {
    const std::size_t at = kFrreHeader + std::size_t(i) * size;
    out.push_back({At<Int32>(b, at), int(b[at + 5]), At<API_Guid>(b, at + 8)});
  }
  return true;
}

std::string FrreFault(const SpHost::Model& db, const SpHost::Element& e, const SavedChunk& c, Int32 part) {
  std::string fault;
  std::vector<SavedRelation> relations;
  if (!ReadRelations(c, relations, &fault)) return fault;
  const API_Guid self = e.rec.header().guid;
  std::vector<API_Guid> element = {self};  // the element's layers: this one and those it links
  for (const SavedRelation& r : relations) {
    if (r.type != kRelLayerLayer) continue;
    if (r.guid == self) return "its link names the layer itself";
    const SpHost::Element* other = db.Find(r.guid);
    if (other == nullptr || other->deleted) return "its link to " + Guid(r.guid) + " names no element";
    if (!IsLayer(other, part)) return "its link to " + Guid(r.guid) + " names no element layer";
    std::vector<SavedRelation> back;
    bool linked = false;
    if (ReadRelations(FindChunk(*other, "FRRE"), back, nullptr))
      for (const SavedRelation& b : back) linked = linked || (b.type == kRelLayerLayer && b.guid == self);
    if (!linked) return "its link to " + Guid(r.guid) + " names a layer of another element";
    element.push_back(r.guid);
  }
  for (const SavedRelation& r : relations) {
    if ((r.type != kRelLayerPlank && r.type != kRelLayerBoard) || (r.flags & 0x3) != 0) continue;
    const SpHost::Element* member = db.Find(r.guid);
    if (member == nullptr || member->deleted) continue;
    if (IsLayer(member, part)) return "it lists the layer " + Guid(r.guid) + " as a member";
    std::vector<SavedRelation> owners;
    if (!ReadRelations(FindChunk(*member, "FRRE"), owners, nullptr))
      return "the member " + Guid(r.guid) + " has relations that do not read";
    // An owner that names no element at all is damage; a deleted owner counts as none.
    for (const SavedRelation& o : owners)
      if (o.type == kRelOwner && (o.flags & 0x3) == 0 && db.Find(o.guid) == nullptr)
        return "the member " + Guid(r.guid) + " has an owner relation that names no element";
    if (r.type != kRelLayerPlank) continue;
    bool ours = true, any = false;
    for (const SavedRelation& o : owners) {
      if (o.type != kRelOwner || (o.flags & 0x3) != 0) continue;
      const SpHost::Element* owner = db.Find(o.guid);
      if (owner == nullptr || owner->deleted) continue;
      if (!any) ours = false;
      any = true;
      ours = ours || std::find(element.begin(), element.end(), o.guid) != element.end();
    }
    if (!ours) return "the plank " + Guid(r.guid) + " it lists is another element's";
  }
  return std::string();
}

// The layer's damaged blocks, each "TAG (why)".
std::vector<std::string> LayerDamage(const SpHost::Model& db, const SpHost::Element& e, Int32 part) {
  std::vector<std::string> out;
  auto note = [&out](const char* tag, const std::string& why) {
    if (!why.empty()) out.push_back(std::string(tag) + " (" + why + ")");
  };
  if (const SavedChunk c = FindChunk(e, "FRES"); c.found) note("FRES", FresFault(c));
  if (const SavedChunk c = FindChunk(e, "FRET"); c.found) note("FRET", FretFault(db, c));
  if (const SavedChunk c = FindChunk(e, "FREU"); c.found) note("FREU", FreuFault(c));
  if (const SavedChunk c = FindChunk(e, "FRRE"); c.found) note("FRRE", FrreFault(db, e, c, part));
  return out;
}

void WriteLayer(std::ostringstream& out, const SpHost::Model& db, const Layer& l, bool master) {
  const SpHost::Element& e = *l.e;
  out << "  layer " << Guid(e.rec.header().guid) << (master ? " (master)" : "") << "\n";
  for (const std::string& damage : l.damage) out << "    damaged: " << damage << "\n";
  out << "    iElemTypeId " << TextParam(e, "iElemTypeId") << ", layer type " << l.layerType << "\n";
  out << "    plane: origin " << Point(l.origin) << ", normal " << Point(l.normal) << ", tilt "
      << Fixed(Number(e, "iTiltAngle")) << ", angle " << Fixed(e.rec.object().angle) << "\n";
  out << "    box: x " << Fixed(Number(e, "iXMin")) << " .. " << Fixed(Number(e, "iXMax")) << ", y "
      << Fixed(Number(e, "iYMin")) << " .. " << Fixed(Number(e, "iYMax")) << ", thickness "
      << Fixed(Number(e, "iThickness")) << "\n";
  out << "    outline:";
  if (const auto p = Param(e, "iPolygon"); p != nullptr && p->IsArray()) {
    const std::size_t columns = std::size_t(std::max<Int32>(p->rec.dim2, 1));
    for (std::size_t row = 0; columns >= 3 && (row + 1) * columns <= p->numbers.size(); ++row) {
      const double* v = &p->numbers[row * columns];
      out << " (" << Fixed(v[0]) << ", " << Fixed(v[1]) << (v[2] < 0 ? ", end" : "") << ")";
    }
  }
  out << "\n";
  const Bytes fres = Chunk(e, "FRES");
  if (fres.size() >= kFresSize) {
    out << "    FRES: type id " << Text(fres, 0, 32) << ", composite " << Text(fres, 440, 32) << ", layer type "
        << Text(fres, 472, 32) << ", anchor " << Fixed(At<double>(fres, 56)) << ", offset "
        << Fixed(At<double>(fres, 72)) << ", default angle " << Fixed(At<double>(fres, 120)) << ", manual plank ids "
        << int(fres[132]) << ", host layer \"" << Text(fres, 312, 128) << "\", cut plane stored " << int(fres[506])
        << ", window oversizes set " << int(fres[793]) << ", UTF-8 " << int(fres[824]) << "\n";
  } else {
    out << "    FRES: " << fres.size() << " bytes\n";
  }
  // The options and corners switched on, when the layer has any.
  const std::vector<std::string> freu = OptionTexts(Chunk(e, "FREU"));
  if (!freu.empty() && !freu[0].empty()) out << "    options: " << freu[0] << "\n";
  if (freu.size() > 1 && !freu[1].empty()) out << "    corners: " << freu[1] << "\n";
  const Bytes fret = Chunk(e, "FRET");
  out << "    sources:";
  const UInt32 n = At<UInt32>(fret, 0);
  for (UInt64 i = 0; i < n && 16 + (i + 1) * 16 <= fret.size(); ++i)
    out << " " << Guid(At<API_Guid>(fret, 16 + i * 16));
  // The element's other layers (4003) by their type id and layer type; one that is
  // not in the model by its GUID.
  out << "\n    other layers:";
  const Bytes frre = Chunk(e, "FRRE");
  const UInt32 count = At<UInt32>(frre, 0);
  for (UInt64 i = 0, named = 0; i < count && kFrreHeader + (i + 1) * kFrreRecord <= frre.size(); ++i) {
    const std::size_t at = kFrreHeader + i * kFrreRecord;
    if (At<Int32>(frre, at) != kRelLayerLayer) continue;
    const API_Guid partner = At<API_Guid>(frre, at + 8);
    const SpHost::Element* other = db.Find(partner);
    out << (named++ == 0 ? " " : ", ");
    if (other == nullptr || other->deleted)
      out << Guid(partner) << " (not in the model)";
    else
      out << TextParam(*other, "iElemTypeId") << " (" << Text(Chunk(*other, "FRES"), 472, 32) << ")";
  }
  out << "\n";
  WritePlanks(out, db, frre);
  WriteOwners(out, db, frre, e.Guid());
  WriteMarkings(out, db, frre);
}

}  // namespace

std::string DemoElementsText(const SpHost::Model& db, int* elements) {
  const Int32 part = db.FindLibPartByGuid(GS::Guid::Parse(kElementLayerPart));
  std::map<std::string, std::vector<Layer>> byId;
  for (const SpHost::Element& e : db.Elements()) {
    if (part == 0 || e.deleted || e.Type() != HostElemType::Object || e.rec.object().libInd != part) continue;
    Layer l;
    l.e = &e;
    l.damage = LayerDamage(db, e, part);
    const Bytes fres = Chunk(e, "FRES");
    l.layerType = Text(fres, 472, 32);
    l.composite = Text(fres, 440, 32);
    const SpHost::Story* story = db.FindStory(e.rec.header().floorInd);
    const double a = e.rec.object().angle, tilt = Number(e, "iTiltAngle");
    l.origin[0] = e.rec.object().pos.x;
    l.origin[1] = e.rec.object().pos.y;
    l.origin[2] = (story != nullptr ? story->level : 0.0) + e.rec.object().level;
    // The plan normal (-sin a, cos a, 0) tilted by iTiltAngle - pi/2 about the layer's x.
    l.normal[0] = -std::sin(a) * std::sin(tilt);
    l.normal[1] = std::cos(a) * std::sin(tilt);
    l.normal[2] = -std::cos(tilt);
    byId[e.memo().hasIdText ? Ascii(e.memo().idText) : std::string()].push_back(l);
  }
  std::ostringstream out;
  for (auto& [id, layers] : byId) {
    // The master: the core layer (the first layer when none is).
    std::size_t master = 0;
    for (std::size_t i = 0; i < layers.size(); ++i)
      if (layers[i].layerType == "core") master = i;
    const Layer m = layers[master];
    for (Layer& l : layers)
      l.key = m.normal[0] * (l.origin[0] - m.origin[0]) + m.normal[1] * (l.origin[1] - m.origin[1]) +
              m.normal[2] * (l.origin[2] - m.origin[2]);
    std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.key < b.key; });
    bool damaged = false;
    for (const Layer& l : layers) damaged = damaged || !l.damage.empty();
    out << "element " << (id.empty() ? "(no ID)" : id) << ": type " << m.composite << ", " << layers.size()
        << " layers, group " << Guid(layers.front().e->rec.header().groupGuid) << (damaged ? ", damaged" : "") << "\n";
    for (const Layer& l : layers) WriteLayer(out, db, l, l.e == m.e);
  }
  if (elements != nullptr) *elements = int(byId.size());
  return out.str();
}

}  // namespace spapp
