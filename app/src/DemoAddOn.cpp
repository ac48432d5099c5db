// The demo's add-on steps: the module is loaded and plays the demo's scenario,
// app/scenarios/demo.scn (the user's steps on the sample house, commented there);
// then the timber planks the steps placed are counted, the element edges the
// selection automation put on the clipboard are handed on for elements.txt, and the
// configuration file the add-on wrote is read back and its settings record shown.
#include "DemoAddOn.hpp"
#include "SavedBlocks.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "GSRoot/Guid.hpp"
#include "SpApp/Demo.hpp"
#include "SpApp/ScenarioRunner.hpp"
#include "SpApp/ScenarioScript.hpp"
#include "SpDae/DaeExport.hpp"
#include "SpHost/Host.hpp"
#include "SpSvg/FileOut.hpp"
#include "SpSystem/Clipboard.hpp"
#include "SpSystem/Folders.hpp"

namespace spapp {

namespace {

// The demo's scenario, app/scenarios/demo.scn of the source tree.
constexpr const char* kDemoScenario = SPARVIK_DEMO_SCENARIO;

constexpr const char* kCfgName = "SparvikMain.cfg";
// The configuration file: a 16-byte file header, the store's 32-byte image header,
// then chunks of a 24-byte header (tag, length, version, sign, 0, padded length, 0)
// and their padded data.
constexpr std::size_t kFileHeader = 16;
constexpr std::size_t kImageHeader = 32;
constexpr std::size_t kChunkHeader = 24;
constexpr std::size_t kRecordSize = 1296;
constexpr std::size_t kMainOpen = 4;
constexpr std::size_t kMainPage = 284;

// The data folder's timber plank part (library/TimberPlank.xml), whose objects the
// demo's steps place.
constexpr const char* kTimberPlankPart = "B42736C9-1A6B-4166-BC7C-6F3634E90C73";

// The model's timber planks; -1 when the part is not loaded.
// A plank that is a projection copy: a drawing of its master, not a plank of the house.
bool ProjectionCopy(const SpHost::Element& e) {
  for (const SpHost::Param& p : e.memo().params)
    if (p.Name() == "iIsProjOnly") return !p.IsArray() && !p.IsText() && p.rec.value.real != 0.0;
  return false;
}

// A weatherboard: a plank of a window's or door's trim set (it names its set's holder, 5101).
bool Weatherboard(const SpHost::Element& e) {
  for (const auto& [type, guid] : saved::Relations(e))
    if (type == 5101) return true;
  return false;
}

// The timber planks of the model but the weatherboards, and apart the projection
// copies among them and the weatherboards; -1 when the library has no timber plank part.
int CountTimberPlanks(const SpHost::Host& host, int* copies = nullptr, int* trims = nullptr) {
  const Int32 part = host.Db().FindLibPartByGuid(GS::Guid::Parse(kTimberPlankPart));
  if (part == 0) return -1;
  int n = 0;
  for (const SpHost::Element& e : host.Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Object && e.rec.object().libInd == part) {
      if (Weatherboard(e)) {
        if (trims != nullptr) ++*trims;
        continue;
      }
      ++n;
      if (copies != nullptr && ProjectionCopy(e)) ++*copies;
    }
  return n;
}

UInt32 U32(const std::string& bytes, std::size_t at) {
  UInt32 v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

// The settings record of the file, or empty when the file has none.
std::string ReadRecord(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t at = kFileHeader + kImageHeader; at + kChunkHeader <= bytes.size();) {
    const UInt32 length = U32(bytes, at + 4);
    const UInt32 padded = U32(bytes, at + 16);
    if (padded < length || padded > bytes.size() - at - kChunkHeader) return std::string();
    if (bytes.compare(at, 4, "FRS1") == 0 && length == kRecordSize) return bytes.substr(at + kChunkHeader, length);
    at += kChunkHeader + padded;
  }
  return std::string();
}

}  // namespace

std::string NoticesWithIds(const std::string& notices, const SpHost::Model& db) {
  // "GUID=" and the 36 characters of the 8-4-4-4-12 text.
  constexpr std::string_view kField = "GUID=";
  constexpr std::size_t kGuidText = 36;
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = notices.find(kField); at != std::string::npos; at = notices.find(kField, at + 1)) {
    if (at > 0 && notices[at - 1] != ' ' && notices[at - 1] != '(') continue;
    const std::size_t value = at + kField.size();
    GS::Guid guid;
    if (notices.size() - value < kGuidText || !guid.FromString(std::string_view(notices).substr(value, kGuidText)))
      continue;
    const SpHost::Element* e = db.Find(guid);
    if (e == nullptr || e->deleted || !e->memo().hasIdText || e->memo().idText.empty()) continue;
    // The notice's own "ID=" follows the GUID in the same object text when the add-on
    // found no plank there: then the GUID alone goes.
    const std::size_t end = notices.find_first_of(")\n", value);
    const std::size_t own = notices.find(" ID=", value);
    std::size_t next = value + kGuidText;
    out.append(notices, from, at - from);
    if (own != std::string::npos && own < end) {
      if (next < notices.size() && notices[next] == ' ') ++next;
    } else {
      out += "ID=" + saved::Ascii(e->memo().idText);
    }
    from = next;
    at = next - 1;
  }
  return out + notices.substr(from);
}

Status RunAddOnSteps(SpHost::Host& host, const std::string& addOnPath, const std::string& outDir,
                     std::vector<std::string>& log, std::string* elementEdges) {
  const ParseResult parsed = LoadScenario(kDemoScenario);
  if (!parsed.ok) return Status::Fail(parsed.error);
  ScenarioOptions options;
  options.outputDir = outDir;
  options.addOnPath = addOnPath;
  const int planksBefore = CountTimberPlanks(host);
  const std::size_t copiesBefore = SpSystem::ClipboardLog().size();
  const ScenarioResult played = RunScenario(parsed.script, options, host);
  log.insert(log.end(), played.log.begin(), played.log.end());
  if (!played.status.ok) return played.status;
  // The demo's own steps answer exactly what the add-on asks: an answer left over
  // means a step went otherwise than its comment says.
  if (!played.notices.empty()) return Status::Fail(played.notices.front());
  const std::string dir = outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/";
  // The add-on's notices, as its notices palette showed them, the objects they name
  // by their IDs.
  {
    const std::string path = dir + kDemoNoticesFile;
    const svg::WriteResult written = svg::WriteTextFile(path, NoticesWithIds(played.addOnNotices, host.Db()));
    if (!written.ok) return Status::Fail(written.error);
    const std::size_t lines = std::size_t(std::count(played.addOnNotices.begin(), played.addOnNotices.end(), '\n'));
    log.push_back("wrote " + path + ": the add-on's notices (\"Sparvik notices\"), " + std::to_string(lines) +
                  " line(s)");
  }
  int projectionCopies = 0, trims = 0;
  const int placed = CountTimberPlanks(host, &projectionCopies, &trims) - planksBefore;
  if (planksBefore >= 0)
    log.push_back(
        "demo steps: " + std::to_string(placed) + " timber planks placed, " +
        std::to_string(placed - projectionCopies) + " of them in the house (planks.csv lists these and the weatherboards) and " +
        std::to_string(projectionCopies) + (projectionCopies == 1 ? " projection copy" : " projection copies") +
        " on the drawing floor (the ground floor's sills and top plates each cut in two within their stock; "
        "on the upper floor a beam, a joist grooved into it and the back wall's sill joined from two pieces "
        "and cut again within its stock; on the ground floor a post tenoned "
        "into a header and two lapped planks; the porch's posts, beam and joists and the stud converted "
        "into planks, the stud multiplied along the inner wall; five rafters under the roof's south slope "
        "and one under its east slope added through "
        "the plank palette, and the hip rafter between them; a ridge board under the ridge, backed by a "
        "hip cut on the machining palette)");
  if (planksBefore >= 0 && trims > 0)
    log.push_back("weatherboards: " + std::to_string(trims) +
                  " window and door trims round the outer walls' openings (weatherboards.txt lists them)");
  const std::string csv = (outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/") + kDemoPlanksCsvFile;
  if (std::ifstream(csv).good())
    log.push_back("wrote " + csv +
                  ": \"List planks (CSV)\" of the selection page, the planks, grooves, tenons and other "
                  "machinings each in a section of its own");
  const std::string dae = (outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/") + kDemoDaeFile;
  if (std::ifstream(dae).good()) {
    const SpDae::ExportStats& exported = SpDae::LastExport();
    log.push_back("wrote " + dae + ": the 3D model as COLLADA from the main palette's rendering button, " +
                  std::to_string(exported.bodies) + " bodies, " + std::to_string(exported.triangles) + " triangles, " +
                  std::to_string(exported.materials) + " materials");
  }
  // The selection automation "List element edges" made the demo's first copy: the
  // element layers' edges and openings, which follow the elements in elements.txt.
  if (elementEdges != nullptr) {
    const std::size_t at = copiesBefore;
    *elementEdges = at < SpSystem::ClipboardLog().size() ? SpSystem::ClipboardLog()[at].text : std::string();
  }
  const std::string cfg = SpSystem::GetUserDataFolder() + kCfgName;
  const std::string record = ReadRecord(cfg);
  if (record.empty()) return Status::Fail("the add-on wrote no settings record to \"" + cfg + "\"");
  Int32 page;
  std::memcpy(&page, record.data() + kMainPage, sizeof page);
  log.push_back(std::string("wrote ") + cfg + ": FRS1 " + std::to_string(record.size()) + " bytes, main palette " +
                (record[kMainOpen] != 0 ? "open" : "closed") + ", main page " + std::to_string(page));
  return {};
}

}  // namespace spapp
