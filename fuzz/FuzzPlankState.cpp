// A damaged plank among its partners: the sample house's front sill cut in two with a scarf
// (a cut pair) and a beam grooved for its joist, in the stand-in host with the
// add-on's core. The input is a list of edits of one sill piece's whole stored
// state (its placement parameters, its machining table iMc / iMcStr, its data image
// and the blocks "FROD" and "FRRE" in it); then the user moves that piece and the
// add-on's follow-up runs and saves. Whatever the damage, the other planks lose
// nothing: the beam and the joist keep every stored byte; the other piece keeps its
// data blocks but "FROD", every operation and every machining row that the pair's
// re-applied operation does not make (a re-applied cut may move its begin, and
// with it the rows along it); and when a part of the damaged piece was refused
// (logged), the other piece keeps all of its stored bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/ChangeHandler.hpp"
#include "HouseSteps.hpp"
#include "WallPlates.hpp"
#include "Core/Lifecycle.hpp"
#include "KlHost/LibParts.hpp"
#include "KlUi/LogWnd.hpp"
#include "Operations/CutJoin.hpp"
#include "Operations/Grooves.hpp"
#include "PlankImage.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "TimberFixture.hpp"

namespace {

using damagetest::Chunk;
using damagetest::Image;

struct World {
  std::unique_ptr<SpTest::TestHost> test;
  API_Guid first{}, second{}, beam{}, joist{};
  std::string project;
};

// Made once and never destroyed: the host it holds must outlive no library's
// state at the program's exit.
World& TheWorld() {
  static World* w = new World;
  return *w;
}

SpHost::Param* FindParam(SpHost::Element& e, const char* name) {
  for (SpHost::Param& p : e.memo().params.Edit())
    if (p.Name() == name) return &p;
  return nullptr;
}

std::string LogText() {
  kl::CAcadLogWnd* log = kl::CAcadLogWnd::Get();
  return log != nullptr ? log->TextItem().GetText() : std::string();
}

// The demo's planks, built once and saved; every input starts from that file.
void Build(World& w) {
  w.test = std::make_unique<SpTest::TestHost>();
  SpTest::TestHost& t = *w.test;
  ResetLifecycleForTest(Settings());
  PaletteSet() = CFramePaletteSet();
  XMLItem::SetGlobalOptions(true, false, true);
  EnvOwn().InitLanguageRecord();
  t.AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Timber plank", GS::Guid(TimberPlankGuid()), 0.045, 0.095,
                                   coretest::TimberParams()));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  std::string blocks = coretest::kTimberBlocks;
  blocks.insert(blocks.find("</materials>"),
                "<material id=\"GL30c-90x270\" shape=\"rect\" thickness=\"0.09\" height=\"0.27\"/>\n"
                "<material id=\"C24-45x195\" shape=\"rect\" thickness=\"0.045\" height=\"0.195\"/>\n");
  coretest::TimberFixture::LoadBlocks(blocks);
  LogsNotify().AddListener(&Settings(), 1);
  if (LogsNotify().Install() != NoError) std::abort();
  Settings().ReloadTypes();
  InstallCutApplier();
  InstallGrooveApplier();
  t.Host().MutableDb().stories.push_back(SpHost::Story{1, 3.0, 3.0, u"Upper floor"});
  t.Create(SpHost::MakeWall({0, 0}, {10, 0}, 0.3, 2.5));
  t.Create(SpHost::MakeWall({6, 0.3}, {6, 3}, 0.12, 2.5));
  if (PlaceWallPlates(0, true, nullptr) != NoError || CutFrontSill(true, nullptr) != NoError ||
      LayBeamAndJoist(true, &w.beam, &w.joist) != NoError ||
      GrooveJoistIntoBeam(w.beam, w.joist, true, nullptr) != NoError)
    std::abort();
  {
    CFrameOpEnv env;
    for (const SpHost::Element& e : t.Host().Db().Elements()) {
      if (e.deleted || e.Type() != HostElemType::Object || e.rec.header().floorInd != 0) continue;
      IFramePlankHandler* plank = GetPlankX(e.rec.header().guid, true);
      if (plank == nullptr || plank->GetOps().Count() == 0) continue;
      CFramePlankFrame f;
      plank->GetBottomLine3D(f);
      (f.S.x < 1 ? w.first : w.second) = e.rec.header().guid;
    }
  }
  w.project = t.Root() + "plankstate.spproj";
  if (IsNullGuid(w.first) || IsNullGuid(w.second) || t.Host().SaveProject(w.project) != NoError) std::abort();
}

// The input, read from the front; zeros once it is used up.
struct Input {
  const uint8_t* data;
  size_t size;
  bool Empty() const { return size == 0; }
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  uint16_t U16() { return uint16_t(Byte() | (Byte() << 8)); }
  uint32_t U32() { return uint32_t(U16()) | (uint32_t(U16()) << 16); }
  double Double() {
    uint64_t bits = uint64_t(U32()) | (uint64_t(U32()) << 32);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  std::string Bytes(size_t n) {
    std::string s;
    while (n-- > 0 && size > 0) s += char(Byte());
    return s;
  }
};

const char* const kScalars[] = {"iBegX",
                                "iBegY",
                                "iBegZ",
                                "iEndX",
                                "iEndY",
                                "iEndZ",
                                "zzyzx",
                                "iLen",
                                "iWidth",
                                "iHeight",
                                "iTiltAngle",
                                "iRotAngle",
                                "iTiltAngleConverted",
                                "iIsProjOnly"};

// One chunk of the image, made when it is missing.
Chunk& ChunkOf(Image& image, const char* tag) {
  if (Chunk* c = image.Find(tag)) return *c;
  image.chunks.push_back({tag, 0, std::string()});
  return image.chunks.back();
}

void Overwrite(std::string& bytes, Input& in) {
  const size_t at = bytes.empty() ? 0 : in.U16() % (bytes.size() + 1);
  const std::string with = in.Bytes(in.Byte() % 32);
  if (bytes.size() < at + with.size()) bytes.resize(at + with.size());
  bytes.replace(at, with.size(), with);
}

// Applies the input's edits to the plank's stored state.
void Damage(SpHost::Element& e, Input& in) {
  auto& blocks = e.userData();
  if (blocks.empty()) return;
  std::vector<char>& raw = blocks.begin()->second.bytes;
  while (!in.Empty()) {
    switch (in.Byte() % 9) {
      case 0: {  // a placement parameter
        const char* name = kScalars[in.Byte() % (sizeof kScalars / sizeof *kScalars)];
        const double value = in.Double();
        if (SpHost::Param* p = FindParam(e, name); p != nullptr && !p->IsArray() && !p->IsText())
          p->rec.value.real = value;
        break;
      }
      case 1: {  // a cell of iMc
        SpHost::Param& mc = *FindParam(e, "iMc");
        const uint16_t at = in.U16();
        const double value = in.Double();
        if (!mc.numbers.empty()) mc.numbers[at % mc.numbers.size()] = value;
        break;
      }
      case 2: {  // iMc's shape, its numbers kept in order
        SpHost::Param& mc = *FindParam(e, "iMc");
        const Int32 rows = 1 + in.U16() % 4096, columns = 1 + in.Byte() % 32;
        mc.numbers.resize(size_t(rows) * size_t(columns), 0.0);
        mc.rec.dim1 = rows;
        mc.rec.dim2 = columns;
        break;
      }
      case 3: {  // a text of iMcStr
        SpHost::Param& texts = *FindParam(e, "iMcStr");
        const uint16_t row = in.U16();
        const std::string bytes = in.Bytes(in.Byte());
        if (!texts.texts.empty()) texts.texts[row % texts.texts.size()] = std::u16string(bytes.begin(), bytes.end());
        break;
      }
      case 4:
      case 5:
      case 6: {  // bytes, length or version of FROD or FRRE
        Image image;
        if (!image.Parse(raw)) break;
        Chunk& c = ChunkOf(image, in.Byte() % 2 == 0 ? "FROD" : "FRRE");
        const uint8_t what = in.Byte() % 3;
        if (what == 0) Overwrite(c.data, in);
        if (what == 1) c.data.resize(in.U16() % 4096);
        if (what == 2) c.version = in.U32();
        raw = image.Build();
        break;
      }
      case 7: {  // a byte of the image itself
        const uint16_t at = in.U16();
        const uint8_t value = in.Byte();
        if (!raw.empty()) raw[at % raw.size()] = char(value);
        break;
      }
      case 8: {  // an operation's partner GUID in FROD
        Image image;
        if (!image.Parse(raw)) break;
        Chunk& c = ChunkOf(image, "FROD");
        if (c.data.size() >= 16) {
          const size_t at = 16 + in.U16() % (c.data.size() - 15);
          const API_Guid guid = GS::Guid::Generate();
          const std::string with(reinterpret_cast<const char*>(&guid), sizeof guid);
          c.data.replace(at, std::min(with.size(), c.data.size() - at), with.substr(0, c.data.size() - at));
        }
        raw = image.Build();
        break;
      }
    }
  }
}

// A plank's stored state: its parameters, its data blocks and its machining rows.
struct Stored {
  std::string params, data;
  std::multimap<Int32, std::string> rows;  // by generating operation id
  double length = 0;                       // iLen
  std::map<std::string, std::string> chunks;
  std::vector<std::pair<Int32, API_Guid>> relations;  // FROD operations' ids and first targets
};

Stored Read(const SpHost::Element& e) {
  Stored s;
  for (const SpHost::Param& p : e.memo().params) {
    s.params += p.Name();
    if (!p.IsArray() && !p.IsText()) s.params.append(reinterpret_cast<const char*>(&p.rec.value.real), sizeof(double));
    s.params.append(reinterpret_cast<const char*>(p.numbers.data()), p.numbers.size() * sizeof(double));
    for (const std::u16string& t : p.texts) s.params.append(reinterpret_cast<const char*>(t.data()), t.size() * 2);
  }
  for (const auto& [name, block] : e.userData()) {
    s.data.append(block.bytes.begin(), block.bytes.end());
    Image image;
    if (!image.Parse(block.bytes)) continue;
    for (const Chunk& c : image.chunks) s.chunks[c.tag] = std::to_string(c.version) + ":" + c.data;
  }
  const SpHost::Param* mc = nullptr;
  const SpHost::Param* texts = nullptr;
  for (const SpHost::Param& p : e.memo().params) {
    if (p.Name() == "iLen") s.length = p.rec.value.real;
    if (p.Name() == "iMc") mc = &p;
    if (p.Name() == "iMcStr") texts = &p;
  }
  if (mc != nullptr && mc->rec.dim2 == 16) {
    for (size_t r = 0; r * 16 < mc->numbers.size(); ++r) {
      std::string row(reinterpret_cast<const char*>(&mc->numbers[r * 16]), 16 * sizeof(double));
      if (texts != nullptr && r < texts->texts.size())
        row.append(reinterpret_cast<const char*>(texts->texts[r].data()), texts->texts[r].size() * 2);
      s.rows.emplace(Int32(mc->numbers[r * 16 + 15]), row);
    }
  }
  return s;
}

std::string Length(const Stored& s) { return std::string(reinterpret_cast<const char*>(&s.length), sizeof s.length); }

// The ids of the partner's operations, those whose relation names the damaged
// plank into `relation`.
std::vector<Int32> OpIds(const Stored& partner, const API_Guid& damaged, std::vector<Int32>* relation) {
  std::vector<Int32> ids;
  auto it = partner.chunks.find("FROD");
  if (it == partner.chunks.end()) return ids;
  const std::string block = it->second.substr(it->second.find(':') + 1);
  size_t at = 16;
  while (at + 24 <= block.size()) {
    Int32 head[4];
    std::memcpy(head, block.data() + at, sizeof head);
    ids.push_back(head[1]);
    at += 24 + size_t(head[3]);
    for (Int32 t = 0; t < head[2] && at + 24 <= block.size(); ++t, at += 24)
      if (relation != nullptr && std::memcmp(block.data() + at, &damaged, sizeof damaged) == 0)
        relation->push_back(head[1]);
  }
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SPARVIK_DATA_DIR", SPARVIK_TREE "/data", 0);
  setenv("SPARVIK_RESOURCE_DIR", SPARVIK_TREE "/resources", 0);
  Build(TheWorld());
  return 0;
}

// Whether the log names a refused part that holds the plank. Refused machining ids
// and rows do not: rows with a refused id keep it and lose only their link, rows that
// name no machining are skipped and written back, and the plank's pairs are
// re-applied as for an intact plank.
static bool HoldsThePlank(const std::string& log) {
  for (size_t at = log.find("): kept as stored"); at != std::string::npos;
       at = log.find("): kept as stored", at + 1)) {
    const size_t line = log.rfind('\n', at);
    const std::string text = log.substr(line == std::string::npos ? 0 : line + 1, at - (line == std::string::npos ? 0 : line + 1));
    if (text.find("\": machining ids refused (") == std::string::npos &&
        text.find("\": machining rows refused (") == std::string::npos)
      return true;
  }
  return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = TheWorld();
  SpHost::Host& host = w.test->Host();
  if (host.LoadProject(w.project) != NoError) std::abort();
  Settings().ChangeHandler().ClearLastApplied();
  kl::CAcadLogWnd::CloseLog();

  SpHost::Element damaged = *host.Db().Find(w.first);
  Input in{data, size};
  Damage(damaged, in);
  host.MutableDb().Replace(damaged);
  const Stored beam = Read(*host.Db().Find(w.beam)), joist = Read(*host.Db().Find(w.joist));
  const Stored partner = Read(*host.Db().Find(w.second));

  host.UserMove({w.first}, {0.3, 0, 0});

  // The bystanders keep every byte.
  if (Read(*host.Db().Find(w.beam)).params != beam.params || Read(*host.Db().Find(w.beam)).data != beam.data ||
      Read(*host.Db().Find(w.joist)).params != joist.params || Read(*host.Db().Find(w.joist)).data != joist.data)
    std::abort();
  const Stored after = Read(*host.Db().Find(w.second));
  const std::string log = LogText();
  if (HoldsThePlank(log)) {
    // A part of the damaged plank was refused: it is held, nothing of its pairs is
    // re-applied or removed, and the partner is as stored.
    if (after.params != partner.params || after.data != partner.data) std::abort();
    return 0;
  }
  // Only the pair's re-applied operation changes the partner: its other operations,
  // rows and blocks stay.
  std::vector<Int32> relation;
  const std::vector<Int32> before = OpIds(partner, w.first, &relation);
  const std::vector<Int32> now = OpIds(after, w.first, nullptr);
  for (Int32 id : before)
    if (std::find(relation.begin(), relation.end(), id) == relation.end() &&
        std::find(now.begin(), now.end(), id) == now.end())
      std::abort();
  auto rowsOf = [&](const Stored& s) {
    std::map<Int32, size_t> count;
    for (const auto& entry : s.rows)
      if (std::find(relation.begin(), relation.end(), entry.first) == relation.end()) ++count[entry.first];
    return count;
  };
  // A cut that moved the partner's end may fit rows away from its new length; at the
  // same length none goes.
  if (Length(after) == Length(partner) && rowsOf(after) != rowsOf(partner)) std::abort();
  for (const auto& [tag, bytes] : partner.chunks)
    if (tag != "FROD" && (after.chunks.count(tag) == 0 || after.chunks.at(tag) != bytes)) std::abort();
  return 0;
}
