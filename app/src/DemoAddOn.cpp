// The demo's add-on steps: the module is loaded and plays a scenario (open the
// project, the menu command, page 2 of the main palette, the settings dialog from its
// settings button answered with OK, close the palette, its add-on commands "demo", "dcut",
// "dgrv", "djon", "dmcs", "djnt" and "djcs" when it registered them; then the porch:
// its posts, beam, joists and the stud selected and converted into planks of their
// sizes on the plank palette's "Convert to planks" page with the originals deleted,
// the stud plank multiplied along the inner wall at 0.6 through the main palette's
// "Multiply..." (its dialog and line answered), the beam grooved by the joists on the
// "Grooves" page; "dren", "dpcs", "dprj", the user's move of the front sill's first
// piece, "dpdp", "List planks (CSV)" from the selection page's popup with its save
// dialog answered, rafters under the roof's south slope added and numbered through
// the plank palette's "Add and edit planks" page, the whole model saved as a DAE file
// from the 3D window by the main palette's rendering button with Shift held, release),
// then the timber planks the steps placed are counted, the machinings "dmcs" copied
// are written to machinings.txt, those "djcs" copied to joints.txt, the porch "dpcs"
// copied to porch.txt and the sill's pieces "dpdp" copied to projection.txt, and the
// configuration file the add-on wrote is read back and its settings record shown.
#include "DemoAddOn.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "SpApp/Demo.hpp"
#include "SpApp/ScenarioRunner.hpp"
#include "SpDae/DaeExport.hpp"
#include "SpHost/Host.hpp"
#include "SpSvg/FileOut.hpp"
#include "SpSystem/Clipboard.hpp"
#include "SpSystem/Folders.hpp"

namespace spapp {

namespace {

// The main palette by its fixed identifier, so the log window never stands in for it.
constexpr const char* kAddOnScenario =
    "open-project\n"
    "menu\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F check 2 on\n"
    "dialog 31212 click 1\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F check 3 on\n"
    "expect answers 0\n"
    "expect messages 0\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F close\n"
    "addon-command demo optional silent\n"
    "addon-command dcut optional silent\n"
    "addon-command dgrv optional silent\n"
    "addon-command djon optional silent\n"
    "addon-command dmcs optional silent\n"
    "addon-command djnt optional silent\n"
    "addon-command djcs optional silent\n"
    "# the porch: the posts, the beam, the joists and the stud become planks of their\n"
    "# sizes on \"Convert ArchiCAD-elements into planks\" (the plank palette's page 2, opened\n"
    "# from the main palette's tools page) with \"Delete original elements\" on and the new\n"
    "# planks on their originals' layers: a run per plank type\n"
    "menu\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F check 1 on click 7/1/2 check 2 on\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F close\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 check 2 on check 12/1/6 on click 12/1/7\n"
    "select @3.2,-2.06 @6.8,-2.06\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 set 12/1/3 10 click 12/1/1\n"
    "select @4.2,-2\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 set 12/1/3 9 click 12/1/1\n"
    "select @3.6,-1 @5,-1 @6.4,-1\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 set 12/1/3 5 click 12/1/1\n"
    "select @6.0475,1\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 set 12/1/3 1 click 12/1/1\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 close\n"
    "expect columns 0\n"
    "expect beams 0\n"
    "# the stud plank multiplied north along the inner wall at 0.6 (\"Increment\") from the\n"
    "# selection page's \"Multiply...\": its dialog, then the line from the stud 2.4 long\n"
    "select @6.0475,1\n"
    "menu\n"
    "dialog 31214 click 10 set 8 0.6 click 1\n"
    "click 6.0475 1\n"
    "click 6.0475 3.4\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F click 7/1/11\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F close\n"
    "expect clicks 0\n"
    "# the porch beam grooved on \"Grooves\" (page 8) by the three joists resting 0.04 deep\n"
    "# in it: the beam, which takes the grooves, picked as the operator (\"Get operators\"),\n"
    "# then the joists selected as the male parts that pass through it\n"
    "menu\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F check 1 on click 7/1/2 check 2 on\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F close\n"
    "select @4.2,-2\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 check 8 on click 12/1/2\n"
    "select @3.6,-1 @5,-1 @6.4,-1\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 click 12/1/25 close\n"
    "addon-command dren optional silent\n"
    "addon-command dpcs optional silent\n"
    "addon-command dprj optional silent\n"
    "# the user slides the front sill's first piece (at the wall's foot) 0.3 east\n"
    "move @3,0.15,0.02 dx=0.3\n"
    "addon-command dpdp optional silent\n"
    "# rafters on the roof's south slope: the plank palette from the main palette's tools page\n"
    "select none\n"
    "story 1\n"
    "menu\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F check 1 on click 7/1/2 check 2 on\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F close\n"
    "# Add and edit planks: a drawing plane from three clicks on the slope's underside\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 check 1 on set 12/1/37 7\n"
    "click 0 -0.5 5.8\n"
    "click 10 -0.5 5.8\n"
    "click 5 3 7.820726\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 click 12/1/36\n"
    "# C24-45x195, hanging from the plane by its top, from the eave up the slope\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 set 12/1/3 5 set 12/1/11 2\n"
    "click 3.8 -0.5\nclick 3.8 3.5\npalette 1E932B26-D519-4d9b-A565-D43387BEACB7 click 12/1/1\n"
    "click 4.4 -0.5\nclick 4.4 3.5\npalette 1E932B26-D519-4d9b-A565-D43387BEACB7 click 12/1/1\n"
    "click 5.0 -0.5\nclick 5.0 3.5\npalette 1E932B26-D519-4d9b-A565-D43387BEACB7 click 12/1/1\n"
    "click 5.6 -0.5\nclick 5.6 3.5\npalette 1E932B26-D519-4d9b-A565-D43387BEACB7 click 12/1/1\n"
    "click 6.2 -0.5\nclick 6.2 3.5\npalette 1E932B26-D519-4d9b-A565-D43387BEACB7 click 12/1/1\n"
    "# the middle rafter becomes C24-45x220\n"
    "select at 5.0 1.5\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 set 12/1/3 6\n"
    "select none\n"
    "# Give IDs: every plank of the story, each its own, from R-001\n"
    "dialog 31213 text 6 R-001 check 7 on click 1\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 click 12/1/33\n"
    "expect answers 0\n"
    "palette 1E932B26-D519-4d9b-A565-D43387BEACB7 close\n"
    "# \"List planks (CSV)\" from the selection page's popup of automations, its save\n"
    "# dialog answered with planks.csv in the output folder\n"
    "select none\n"
    "menu\n"
    "file planks.csv\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F select 7/1/12 2\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F close\n"
    "# the whole model in 3D from the main palette's \"Lumivar Click N’ Go\" button with\n"
    "# Shift held: the DAE file only saved, its save dialog answered with sample.dae\n"
    "view 3d\n"
    "menu\n"
    "hold shift on\n"
    "file sample.dae\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F check 4 on\n"
    "hold shift off\n"
    "palette 0A2BF3C3-2DC0-453a-9C6B-4731F065F10F close\n"
    "view plan\n"
    "expect answers 0\n"
    "expect messages 0\n"
    "release\n";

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
// add-on's demo command places.
constexpr const char* kTimberPlankPart = "B42736C9-1A6B-4166-BC7C-6F3634E90C73";

// The model's timber planks; -1 when the part is not loaded.
int CountTimberPlanks(const SpHost::Host& host) {
  const Int32 part = host.Db().FindLibPartByGuid(GS::Guid::Parse(kTimberPlankPart));
  if (part == 0) return -1;
  int n = 0;
  for (const SpHost::Element& e : host.Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Object && e.rec.object.libInd == part) ++n;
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

Status RunAddOnSteps(SpHost::Host& host, const std::string& addOnPath, const std::string& outDir,
                     std::vector<std::string>& log) {
  const ParseResult parsed = ParseScenario(kAddOnScenario, "demo add-on steps");
  if (!parsed.ok) return Status::Fail(parsed.error);
  ScenarioOptions options;
  options.outputDir = outDir;
  options.addOnPath = addOnPath;
  const int planksBefore = CountTimberPlanks(host);
  const std::size_t copiesBefore = SpSystem::ClipboardLog().size();
  const ScenarioResult played = RunScenario(parsed.script, options, host);
  log.insert(log.end(), played.log.begin(), played.log.end());
  if (!played.status.ok) return played.status;
  if (planksBefore >= 0)
    log.push_back("demo commands: " + std::to_string(CountTimberPlanks(host) - planksBefore) +
                  " timber planks placed (the front wall's sill cut in two; on the upper floor a beam, a joist "
                  "grooved into it and the back wall's sill joined from two pieces; on the ground floor a post tenoned "
                  "into a header, two lapped planks and a wall panel joined by the rules; a projection copy of the "
                  "sill's second piece on a drawing floor; the porch's posts, beam and joists and the stud converted "
                  "into planks, the stud multiplied along the inner wall; five rafters under the roof's south slope "
                  "added through "
                  "the plank palette)");
  const std::string csv = (outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/") + kDemoPlanksCsvFile;
  if (std::ifstream(csv).good())
    log.push_back("wrote " + csv +
                  ": \"List planks (CSV)\" of the selection page, a row per plank and per groove or "
                  "tenon");
  const std::string dae = (outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/") + kDemoDaeFile;
  if (std::ifstream(dae).good()) {
    const SpDae::ExportStats& exported = SpDae::LastExport();
    log.push_back("wrote " + dae + ": the 3D model as COLLADA from the main palette's rendering button, " +
                  std::to_string(exported.bodies) + " bodies, " + std::to_string(exported.triangles) + " triangles, " +
                  std::to_string(exported.materials) + " materials");
  }
  // "dmcs" copied the upper floor's planks as the add-on copies machinings, "djcs"
  // the ground floor's, "dpcs" the porch's planks and the studs, "dpdp" the front
  // sill's pieces and their projection copy after the user's move.
  const std::string dir = outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/";
  const char* const files[][2] = {
      {kDemoMachiningsFile, "the upper floor's planks with their machinings and operations"},
      {kDemoJointsFile, "the ground floor's planks with their joints' machinings and operations"},
      {kDemoPorchFile, "the porch's planks with their sizes and the beam's grooves, the stud and its copies"},
      {kDemoProjectionFile,
       "the front sill's pieces after the user moved the first, and the second's projection copy"}};
  const std::size_t copies = std::min<std::size_t>(SpSystem::ClipboardLog().size() - copiesBefore, std::size(files));
  for (std::size_t k = 0; k < copies; ++k) {
    const std::string path = dir + files[k][0];
    const svg::WriteResult written = svg::WriteTextFile(path, SpSystem::ClipboardLog()[copiesBefore + k].text);
    if (!written.ok) return Status::Fail(written.error);
    log.push_back("wrote " + path + ": " + files[k][1]);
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
