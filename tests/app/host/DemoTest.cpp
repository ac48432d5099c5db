// The demo: its plan pictures show what the sample project holds, counted two ways
// (the plan SVG and the model read back from the demo's project file).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ConvexCells.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "PlankCuts.hpp"
#include "PlankLook.hpp"
#include "ProgramDemo.hpp"
#include "SpApp/Demo.hpp"
#include "SpApp/Help.hpp"
#include "SpHost/DrawingData.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/PlanLook.hpp"
#include "TestFiles.hpp"
#include "XmlTree.hpp"

namespace {

// The plan picture of the story among the demo's (the foundation story's, below the
// ground floor, comes first).
std::string PlanOf(const std::vector<std::string>& files, int story) {
  const std::string name = "plan-story-" + std::to_string(story) + ".svg";
  for (const std::string& f : files)
    if (f.size() >= name.size() && f.compare(f.size() - name.size(), name.size(), name) == 0 &&
        (f.size() == name.size() || f[f.size() - name.size() - 1] == '/'))
      return f;
  return files.empty() ? std::string() : files.front();
}


using apptest::Count;

int ModelCount(const SpHost::Model& db, Int32 type, Int16 story) {
  int n = 0;
  for (const SpHost::Element& e : db.Elements())
    if (!e.deleted && IsNullGuid(e.database) && e.Type() == type && e.rec.header().floorInd == story) ++n;
  return n;
}

constexpr double kPi = 3.14159265358979323846;

const SpHost::Param* FindParam(const SpHost::Element& e, const char* name) {
  for (const SpHost::Param& p : e.memo().params)
    if (p.Name() == name) return &p;
  return nullptr;
}

double Number(const SpHost::Element& e, const char* name) {
  const SpHost::Param* p = FindParam(e, name);
  return p != nullptr && !p->IsArray() && !p->IsText() ? p->rec.value.real : 0.0;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

std::string Text(const SpHost::Element& e, const char* name) {
  const SpHost::Param* p = FindParam(e, name);
  return p != nullptr && p->IsText() && !p->IsArray() ? Utf8(std::u16string(p->rec.value.uStr)) : std::string();
}

// The demo's rafters: the tilted planks (the floors' other planks lie level) that no
// element on the upper floor made (F1, W6: their studs, plates and boards stand tilted).
// The weatherboards' window and door trims (their timbers Trim-... and Block-...).
bool IsTrim(const SpHost::Element& e) {
  const std::string id = Text(e, "iMatId");
  return id.rfind("Trim-", 0) == 0 || id.rfind("Block-", 0) == 0;
}
bool IsRafter(const SpHost::Element& e) {
  return !IsTrim(e) && std::fabs(Number(e, "iTiltAngle")) > 0.1 && e.memo().idText.rfind(u"W6", 0) != 0 &&
         e.memo().idText.rfind(u"F1", 0) != 0;
}
// A rafter of the south slope: it runs northwards up the slope.
bool IsSouthRafter(const SpHost::Element& e) {
  return IsRafter(e) && std::fabs(std::remainder(e.rec.object().angle - kPi / 2, 2 * kPi)) < 1e-3;
}

// The demo with the add-on, as a user plays it, in this process: played once per
// test program and shared by the tests that read the live host it leaves (beside its
// files), each of which would play the same steps to the same end. The tests that
// read only its files read the built program's run (ProgramDemo.hpp). What an
// earlier run left in its folder (the root's presets, the palette's tree) is there
// before it starts, for the test that checks each run starts as a new user. Never
// destroyed: the host outlives every test, whatever order the program ends them in.
struct SharedDemo {
  spapp::DemoOptions options;
  SpHost::Host host;
  spapp::DemoResult result;
};
constexpr const char* kStalePresets = "root/userdata/SparvikTenonMortPresets.xml";
const SharedDemo& PlayedDemo() {
  static const SharedDemo* played = [] {
    auto* d = new SharedDemo;
    d->options.outDir = apptest::FreshFolder("demo-shared");
    d->options.addOnPath = SPARVIK_MODULE;
    std::filesystem::create_directories(d->options.outDir + "/root/userdata");
    std::ofstream(d->options.outDir + "/" + kStalePresets) << "an earlier run's presets";
    std::ofstream(d->options.outDir + "/mc-palette.txt") << "an earlier run's tree\n\n";
    d->result = spapp::RunDemo(d->options, d->host);
    return d;
  }();
  return *played;
}

TEST(Demo, PlansShowWhatTheProjectHolds) {
  spapp::DemoOptions options;
  options.outDir = apptest::FreshFolder("demo");
  const spapp::DemoResult result = spapp::RunDemo(options);
  ASSERT_TRUE(result.status.ok) << result.status.error;

  const std::vector<spapp::DemoStoryCounts> counts = spapp::SampleProjectCounts();
  ASSERT_EQ(counts.size(), 2u) << "two stories";
  ASSERT_EQ(result.planFiles.size(), counts.size());
  SpHost::Host reread;
  std::string error;
  ASSERT_EQ(reread.LoadProject(result.projectFile, &error), NoError) << error;

  int windows = 0, doors = 0, slabs = 0, roofs = 0, objects = 0, groups = 0, drawings = 0;
  for (size_t s = 0; s < counts.size(); ++s) {
    SCOPED_TRACE("story " + std::to_string(s));
    const spapp::DemoStoryCounts& c = counts[s];
    const std::string svg = apptest::ReadFile(PlanOf(result.planFiles, int(s)));
    const Int16 story = Int16(s);
    EXPECT_EQ(Count(svg, "class=\"wall\""), size_t(c.walls));
    EXPECT_EQ(Count(svg, "class=\"opening window\""), size_t(c.windows));
    EXPECT_EQ(Count(svg, "class=\"opening door\""), size_t(c.doors));
    EXPECT_EQ(Count(svg, "class=\"swing\""), size_t(c.doors));
    EXPECT_EQ(Count(svg, "class=\"slab\""), size_t(c.slabs));
    EXPECT_EQ(Count(svg, "class=\"roof\""), size_t(c.roofs));
    EXPECT_EQ(Count(svg, "class=\"object\""), size_t(c.objects));
    EXPECT_EQ(Count(svg, "class=\"group\""), size_t(c.groups));
    EXPECT_EQ(Count(svg, "class=\"drawing\""), size_t(c.drawings));
    EXPECT_EQ(Count(svg, "class=\"column\""), size_t(c.columns));
    EXPECT_EQ(Count(svg, "class=\"beam\""), size_t(c.beams));
    // Every opening of the sample lies inside its wall: each cuts one gap, so a wall
    // with k openings is drawn as k + 1 pieces.
    EXPECT_EQ(Count(svg, "class=\"wall-part\""), size_t(c.walls + c.windows + c.doors));

    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Wall, story), c.walls);
    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Window, story), c.windows);
    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Door, story), c.doors);
    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Slab, story), c.slabs);
    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Roof, story), c.roofs);
    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Object, story), c.objects);
    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Drawing, story), c.drawings);
    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Column, story), c.columns);
    EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Beam, story), c.beams);
    windows += c.windows, doors += c.doors, slabs += c.slabs, roofs += c.roofs, objects += c.objects;
    groups += c.groups, drawings += c.drawings;
  }
  EXPECT_EQ(reread.Db().Links().groups.size(), size_t(groups));
  // What the sample project promises: windows and doors, a slab, a roof, a few objects.
  EXPECT_GT(windows, 0);
  EXPECT_GT(doors, 0);
  EXPECT_GE(slabs, 1);
  EXPECT_EQ(roofs, 1);
  EXPECT_GE(objects, 3);
  EXPECT_EQ(groups, 1);
  EXPECT_EQ(drawings, 1);
  // The porch: two posts and the stud, the beam and three joists on the ground floor.
  EXPECT_EQ(counts[0].columns, 3);
  EXPECT_EQ(counts[0].beams, 4);
}

TEST(Demo, TitleDrawingHoldsWhatWasCapturedAndPlansRepeat) {
  SpHost::Host host;
  const spapp::Status built = spapp::BuildSampleProject(host);
  ASSERT_TRUE(built.ok) << built.error;
  const std::vector<API_Guid> drawings = host.Db().ElementGuids(HostElemType::Drawing);
  ASSERT_EQ(drawings.size(), 1u);
  const SpHost::Element* drawing = host.Db().Find(drawings[0]);
  SpHost::DrawingData data;
  std::string error;
  ASSERT_TRUE(SpHost::DecodeDrawingData(drawing->memo().drafting().drawingData, data, &error)) << error;
  int lines = 0, arcs = 0, texts = 0;
  for (const SpHost::Element& e : data.elements) {
    lines += e.Type() == HostElemType::Line;
    arcs += e.Type() == HostElemType::Arc;
    texts += e.Type() == HostElemType::Text;
    EXPECT_EQ(host.Db().Find(e.rec.header().guid), nullptr) << "captured elements are not in the model";
  }
  EXPECT_GE(lines, 3);
  EXPECT_EQ(arcs, 1);
  EXPECT_EQ(texts, 1);
  EXPECT_LT(drawing->rec.drawing().bounds.xMin, drawing->rec.drawing().bounds.xMax);

  // Built twice, the sample project draws the same pictures byte for byte.
  spapp::DemoOptions first, second;
  first.outDir = apptest::FreshFolder("demo-repeat-1");
  second.outDir = apptest::FreshFolder("demo-repeat-2");
  const spapp::DemoResult a = spapp::RunDemo(first), b = spapp::RunDemo(second);
  ASSERT_TRUE(a.status.ok && b.status.ok);
  ASSERT_EQ(a.planFiles.size(), b.planFiles.size());
  for (size_t i = 0; i < a.planFiles.size(); ++i)
    EXPECT_EQ(apptest::ReadFile(a.planFiles[i]), apptest::ReadFile(b.planFiles[i])) << a.planFiles[i];
}

TEST(Demo, AddOnProblemsAreReportedAndFilesStillWritten) {
  const struct {
    const char* name;
    std::string addOn;
    bool ok;
    const char* logged;
  } cases[] = {
      {"without an add-on", "", true, "no add-on module"},
      {"the data folder's library", "", true, "library: 25 part(s) from"},
      {"with the add-on", SPARVIK_MODULE, true, "SparvikMain.cfg: FRS1 1296 bytes, main palette closed, main page 1"},
      // The demo's steps are the add-on's: another module loads but has no main palette.
      {"with the test add-on", TEST_ADDON, false, "loaded add-on \"Handshake test\""},
      {"with a broken add-on", TEST_ADDON_BAD_VERSION, false, "version word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With the add-on it is the demo the live tests share; the others play their own.
    const bool shared = c.addOn == std::string(SPARVIK_MODULE);
    SpHost::Host own;
    const SpHost::Host& host = shared ? PlayedDemo().host : own;
    const spapp::DemoResult result = shared ? PlayedDemo().result : [&] {
      spapp::DemoOptions options;
      options.outDir = apptest::FreshFolder("demo-addon");
      options.addOnPath = c.addOn;
      return spapp::RunDemo(options, own);
    }();
    EXPECT_EQ(result.status.ok, c.ok) << result.status.error;
    for (const SpHost::LoggedFault& fault : host.LoggedFaults()) ADD_FAILURE() << SpHost::FormatFault(fault);
    std::string log;
    for (const std::string& line : result.log) log += line + "\n";
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(result.projectFile));
    // The ground floor, the upper floor and, with the add-on, the drawing floor.
    // With the add-on also the foundation story below the ground floor.
    EXPECT_EQ(result.planFiles.size(), c.addOn == std::string(SPARVIK_MODULE) ? 4u : 2u);
  }
}

// The wall's footprint holds the point (a wall's body lies left of its reference
// line from its offset on, right of it when flipped).
bool InsideWall(const HostWallPart& w, API_Coord p) {
  constexpr double kTol = 1e-6;
  const double dx = w.endC.x - w.begC.x, dy = w.endC.y - w.begC.y, length = std::hypot(dx, dy);
  const double along = ((p.x - w.begC.x) * dx + (p.y - w.begC.y) * dy) / length;
  const double across = ((p.x - w.begC.x) * -dy + (p.y - w.begC.y) * dx) / length * (w.flipped ? -1 : 1);
  return along > -kTol && along < length + kTol && across > w.offset - kTol && across < w.offset + w.thickness + kTol;
}

// A plank of an element's layer: its element group is set.
bool IsElementPlank(const SpHost::Element& e) {
  for (const SpHost::Param& p : e.memo().params)
    if (p.Name() == "iElemGroup" && p.IsText() && !p.IsArray()) return p.rec.value.uStr[0] != 0;
  return false;
}

TEST(Demo, TheDemoPlacesThePlatesOfTheGroundFloorsWalls) {
  const SharedDemo& demo = PlayedDemo();
  const spapp::DemoOptions& options = demo.options;
  // What an earlier run left in the demo's root (its settings, presets) is gone: each
  // run starts as a new user.
  const std::string stale = options.outDir + "/" + kStalePresets;
  const SpHost::Host& host = demo.host;
  const spapp::DemoResult& result = demo.result;
  ASSERT_TRUE(result.status.ok) << result.status.error;
  EXPECT_NE(apptest::ReadFile(stale), "an earlier run's presets") << "the demo's root is made anew";
  // `sparvik-host --help` names every file the demo writes (a numbered or per-element
  // file by its pattern).
  for (const auto& entry : std::filesystem::recursive_directory_iterator(options.outDir)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = std::filesystem::relative(entry.path(), options.outDir).generic_string();
    const std::string file = entry.path().filename().string();
    std::string named = path;
    if (file.rfind("plan-story-", 0) == 0) named = "plan-story-<n>.svg";
    else if (file.rfind("drawing-", 0) == 0) named = "drawing-<element>.svg";
    else if (file.rfind("truss-", 0) == 0) named = "truss-<ID>.svg";
    else if (file.rfind("layout-", 0) == 0) named = "layout-<n>.svg";
    else if (file.rfind("plank-", 0) == 0) named = "plank-<ID>.svg";
    else if (path.rfind("sample_dae_textures/", 0) == 0) named = "sample_dae_textures/";
    else if (path.rfind("root/userdata/Sparvik", 0) == 0 && file != "SparvikMain.cfg") named = "root/userdata/Sparvik*.xml";
    EXPECT_NE(std::string(spapp::kHelp).find(named), std::string::npos) << path << " is not in the help";
  }
  std::string log;
  for (const std::string& line : result.log) log += line + "\n";
  // The stud attached to W5 on page 4 gets its copy in W5's elevation.
  // The plank drawings of the stud and the rafter and W2's framing section add their
  // views' copies.
  EXPECT_NE(log.find("demo steps: 586 timber planks placed, 327 of them in the house (planks.csv lists these and the weatherboards) and "
                     "259 projection copies"),
            std::string::npos)
      << log;
  EXPECT_TRUE(std::filesystem::is_regular_file(options.outDir + "/" + spapp::kDemoNoticesFile))
      << "the add-on's notices are written, even when it said nothing";
  const std::vector<std::string> steps = host.UndoNames();
  std::string names;
  for (const std::string& step : steps) names += step + "; ";
  // The host keeps the last 64 steps: the user's drag copies of W4's layers and of
  // W2's stud and their follow-ups, the element marker placed in W1's elevation, the
  // upper floor's elements, the lock of W1's first
  // sheet and the saw cuts on its sheathing, the garage's walls and roof and its
  // trusses' steps (two lines, the picks, the row, the type, spacing and shape of the
  // second line, its truss, the IDs) and the fascia steps (the boards drawn and
  // deleted, the type learned, the roof's update switched, the type laid, the overhang
  // and its follow-up), the user's drag of W1's rough openings chain on the drawing
  // floor, the listing page's two printing runs, and the plank drawings and the
  // dimensioning tool at the end, push the oldest out.
  // The printing runs: the portrait master made at OK, the views stored in the
  // project, the element drawings rebuilt, then per frame its layout and the placement
  // of its drawing; the second run finds every layout, and its rebuild, which changes
  // nothing, leaves no step.
  std::vector<std::string> printing = {"New layout", "Project data", "Sparvik"};
  for (int i = 0; i < 9; ++i) printing.insert(printing.end(), {"New layout", "Sparvik"});
  printing.push_back("Project data");
  printing.insert(printing.end(), 9, "Sparvik");
  // Then the plank drawings: the stud's, the rafter's top cut and its drawing, the
  // user's stretch of the rafter and the automatic update marking its drawing, the
  // update of every drawing, and the dimensioning tool's line through the rafters'
  // centres.
  printing.insert(printing.end(), {"Sparvik", "Sparvik", "Sparvik", "Stretch", "Sparvik", "Sparvik", "Sparvik"});
  // Then the layers before the export: two made, the sources (the add-on follows
  // the ground floor's walls' change up; the upper floor's slab and inner wall one
  // step each) and the layer objects of both floors put on them, both hidden and,
  // after the export, shown again.
  printing.insert(printing.end(), {"Layer Settings", "Layer Settings", "Layer", "Sparvik", "Layer", "Layer", "Layer",
                                   "Layer", "Layer Settings", "Layer Settings"});
  ASSERT_GE(steps.size(), printing.size()) << names;
  EXPECT_EQ(std::vector<std::string>(steps.end() - std::ptrdiff_t(printing.size()), steps.end()), printing) << names;
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "Sparvik"), 36)
      << names << "\n"
      << "one undo step named after the add-on for each of the kept steps: the garage's and its trusses' steps, the "
         "fascia steps, the drag on the drawing floor, the printing runs' rebuild and placements, and the plank "
         "drawings' and the dimensioning tool's steps, and the follow-up of the walls put on their layer";

  // The machining palette's tree after each step: the last two list the three
  // joists' drillings, the first one and the two pasted; then "Click from AC" on the
  // first joist's drilling mark selects its row alone.
  const std::string tree = apptest::ReadFile(options.outDir + "/mc-palette.txt");
  EXPECT_EQ(tree.rfind("depth\ttext\tfont style\tselected\n0\tGroove top ", 0), 0u)
      << "the run's first dump replaces the file, under the columns' header\n"
      << tree;
  EXPECT_EQ(apptest::Count(tree, "depth\t"), 1u) << "one header, however many dumps follow\n" << tree;
  const std::string drills = "0\tDrilling front 0.300\t0\t-\n0\tDrilling front 0.300\t0\t-\n";
  const std::string pasted = "0\tDrilling front 0.300\t0\t-\n" + drills + "\n";
  const std::string clicked = "0\tDrilling front 0.300\t0\tselected\n" + drills + "\n";
  ASSERT_GE(tree.size(), pasted.size() + clicked.size()) << tree;
  EXPECT_EQ(tree.substr(tree.size() - pasted.size() - clicked.size()), pasted + clicked) << tree;

  // The ridge board's list after the saw page's hip cut: the side-cut operation
  // with the sawing of the board's top under it.
  EXPECT_EQ(apptest::ReadFile(options.outDir + "/ridge-board.txt"),
            "depth\ttext\tfont style\tselected\n0\tCut side 1.000\t16\t-\n1\tSawing top 0.000\t32\t-\n\n");

  // The walls' weights as the weight dialog reports them with the outer walls' gypsum
  // at 900 kg/m3 (the type says 850): its 257.087 liters weigh 231.379 kg, the
  // inner wall's own gypsum keeps its 1100; the cores' insulation is its pieces, one
  // per cavity between the members standing through its depth and out of the
  // openings (W1's 30 pieces of 16.6819 m2 at 0.195, 3210.551 liters less the headers'
  // plies and the members lying flat in part of its depth); the front
  // door weighed by its own 40 kg, the windows by area and frame. The quantities (the selection automation "List
  // element quantities (CSV)") follow the stored density: a row per layer and a
  // total row.
  const std::string weights = apptest::ReadFile(options.outDir + "/weight.txt");
  // The six walls: W1 to W5 and W4's copy, retyped IW-95, whose gypsum (the interior
  // walls' own layer type, the 3.0 m sheet leading) keeps its type's 850.
  EXPECT_EQ(weights.rfind("TOTAL WEIGHT 4773.847 kg, CENTER=(", 0), 0u) << weights;
  EXPECT_NE(weights.find("ELEM W4 - Copy LAYER L-GYP-12.5-3000 (boarding_ext)\n"), std::string::npos) << weights;
  EXPECT_NE(weights.find("ELEM W1 LAYER L-GYP-12.5 (boarding_int)\n"
                         "Boarding center (5.000, 0.213, 1.387), 231.379 kg, 257.087 liters\n"),
            std::string::npos)
      << weights;
  EXPECT_NE(weights.find("ELEM W5 LAYER Gypsum 12.5 own (boarding_int)\n"
                         "Boarding center (5.836, 4.175, 1.411), 251.804 kg, 228.912 liters\n"),
            std::string::npos)
      << weights;
  EXPECT_NE(weights.find("ELEM W1 LAYER L-FRAME-195 (core)\n"
                         "Framing center (4.963, 0.110, 1.401), 358.566 kg, 853.729 liters\n"
                         "Boarding center (5.039, 0.110, 1.373), 96.317 kg, 3210.551 liters\n"),
            std::string::npos)
      << weights;
  EXPECT_NE(weights.find("Opening id=DOOR-01, name=Door\n\tUsing object parameter FM_ObjectWeight: 40.0000 kg"),
            std::string::npos)
      << "the door named by its ID\n"
      << weights;
  EXPECT_EQ(weights.find("Opening id=,"), std::string::npos) << "every opening has its ID\n" << weights;
  EXPECT_NE(weights.find("opening area: 1.4400 m2, weight 28.800 kg"), std::string::npos) << weights;
  const std::string quantities = apptest::ReadFile(options.outDir + "/quantities.csv");
  EXPECT_NE(quantities.find("\nW1,core,L-FRAME-195,21.6759,24.5559,"), std::string::npos) << quantities;
  EXPECT_NE(quantities.find("\nW1,boarding_int,L-GYP-12.5,20.5670,23.4470,0.0000,231.3787,"), std::string::npos)
      << quantities;
  EXPECT_NE(quantities.find("\nW1,total,EW-195,22.7278,25.0810,4.2268,988.3892,"), std::string::npos) << quantities;
  for (const char* id : {"W2", "W3", "W4", "W4 - Copy", "W5"})
    EXPECT_NE(quantities.find("\n" + std::string(id) + ",total,"), std::string::npos) << id << "\n" << quantities;
  // Then the sheets to order: W1's OSB, 8 pieces cut from full sheets and the 4
  // narrow ones (under and over one window, two 0.6 columns) from 3 half sheets; its
  // insulation a row of its own. Every row says what boards.txt says of
  // that element's material and sheet size (the add-on's count and the host
  // program's, one result two ways).
  EXPECT_NE(quantities.find("\n\nelement,kind,material,sheet,pieces,netarea,sheets,waste\n"), std::string::npos)
      << quantities;
  EXPECT_NE(quantities.find("\nW1,sheets,OSB3-12,0.6000 x 2.7000,4,4.0896,3,15.9\n"
                            "W1,sheets,OSB3-12,1.2000 x 2.7000,8,17.6504,8,31.9\n"),
            std::string::npos)
      << quantities;
  EXPECT_NE(quantities.find("\nW1,insulation,MW-195,,30,16.6819,,\n"), std::string::npos) << quantities;
  const std::string boardsListed = apptest::ReadFile(options.outDir + "/boards.txt");
  int sheetRows = 0;
  std::istringstream rows(quantities.substr(quantities.find("\n\nelement,kind,") + 2));
  for (std::string row; std::getline(rows, row);) {
    std::vector<std::string> f;
    std::istringstream fields(row);
    for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
    if (f.size() != 8 || f[1] != "sheets") continue;
    ++sheetRows;
    const std::size_t element = boardsListed.find("element " + f[0] + ": ");
    ASSERT_NE(element, std::string::npos) << row;
    const std::string block = boardsListed.substr(element, boardsListed.find("\nelement ", element + 1) + 1 - element);
    const auto plural = [](const std::string& n, const char* one) { return n + " " + one + (n == "1" ? "" : "s"); };
    EXPECT_NE(block.find("    " + f[2] + " " + f[3] + ": " + plural(f[4], "piece") + ", net area " + f[5] + ", " +
                         plural(f[6], "sheet") + ", waste " + f[7] + " %\n"),
              std::string::npos)
        << row << "\n" << block;
  }
  EXPECT_EQ(sheetRows, 19) << quantities;
  // "Mark center of gravity" on W1's three layers: the marker's cross and W1's weight
  // (its quantities' 988.389 kg) drawn at the layers' centre, x 4.990 and y 0.103
  // (the plan's y runs down), which lies between the layers' centres in weight.txt;
  // its pen and text drawn at the demo's 1:50, half their size at 1:100.
  const std::string groundPlan = apptest::ReadFile(options.outDir + "/plan-story-0.svg");
  EXPECT_NE(groundPlan.find("x1=\"4.8405\" y1=\"0.047\" x2=\"5.1405\" y2=\"-0.253\"/>\n"
                            "        <line stroke=\"#000000\" stroke-width=\"0.005\" fill=\"none\" x1=\"4.8405\" "
                            "y1=\"-0.253\" x2=\"5.1405\" y2=\"0.047\"/>\n"
                            "        <text fill=\"#000000\" font-size=\"12.5\" transform=\"translate(5.1405 -0.253) "
                            "scale(0.01)\">988 kg</text>"),
            std::string::npos)
      << "the weight marker at W1's centre of gravity";
  EXPECT_GT(groundPlan.find(">988 kg</text>"), groundPlan.find("<g class=\"notes\">"))
      << "the marker among the notes, over the framing and its labels";

  // The nailing through page 5's nailing dialog and "List nails": W1-W4's sheets and
  // gypsum boards nailed,
  // each board's nail lines on its outside face (side 2), the totals per nail gun
  // with the presets that force it (1 the sheathing preset's, which other presets of
  // the user's file share; 2 the gypsum screws'); nailing again lists the same.
  const std::string nails = apptest::ReadFile(options.outDir + "/nails.txt");
  EXPECT_EQ(nails.rfind("Nail lines of the selected boards\nBoard W1#01\n  side 2 ", 0), 0u) << nails;
  EXPECT_NE(nails.find("\n  gun 1 (presets Battens to studs, Shear wall 75/150, Sheathing to studs 100/300, "),
            std::string::npos)
      << nails;
  EXPECT_NE(nails.find("\n  gun 2 (presets Gypsum screws 200/300): "), std::string::npos) << nails;
  EXPECT_EQ(nails.find(" value "), std::string::npos) << "a line's number is its gun\n" << nails;
  EXPECT_EQ(nails.find("Board W5"), std::string::npos) << "W5 is not nailed";
  EXPECT_EQ(apptest::ReadFile(options.outDir + "/nails-again.txt"), nails) << "nailing again makes the same nails";


  SpHost::Host reread;
  std::string error;
  ASSERT_EQ(reread.LoadProject(result.projectFile, &error), NoError) << error;
  const SpHost::Model& db = reread.Db();
  const Int32 part = db.FindLibPartByGuid(GS::Guid::Parse("B42736C9-1A6B-4166-BC7C-6F3634E90C73"));
  ASSERT_GT(part, 0) << "the data folder's plank part is in the project";
  std::vector<const SpHost::Element*> walls;
  for (const SpHost::Element& e : db.Elements())
    // The house's walls; the garage east of it (x from 21) has plain walls of its own.
    if (!e.deleted && e.Type() == HostElemType::Wall && e.rec.header().floorInd == 0 && e.rec.wall().begC.x < 11 &&
        e.rec.wall().endC.x < 11)
      walls.push_back(&e);
  // The project file keeps W1's weight marker where it was placed.
  EXPECT_EQ(std::count_if(db.Elements().begin(), db.Elements().end(),
                          [](const SpHost::Element& e) {
                            return !e.deleted && e.Type() == HostElemType::Object && e.rec.header().floorInd == 0 &&
                                   std::abs(e.rec.object().pos.x - 4.9903) < 1e-3 &&
                                   std::abs(e.rec.object().pos.y - 0.103) < 1e-3;
                          }),
            1)
      << "the weight marker in the project file";
  ASSERT_EQ(walls.size(), 5u);

  std::map<std::string, int> materials;
  std::map<const SpHost::Element*, int> perWall;
  int joints = 0;  // the joint demo's planks, in the yard east of the house
  int porch = 0;   // the porch's planks, south of the front wall
  int studs = 0;   // the stud and its copies, standing in the yard west of them
  int framed = 0;  // the walls' elements' planks (page 1's "Create planks"): elements.txt lists them
  int trims = 0;   // the weatherboards' trims round the outer walls' windows and doors
  for (const SpHost::Element& e : db.Elements()) {
    if (e.deleted || e.Type() != HostElemType::Object || e.rec.object().libInd != part) continue;
    if (e.rec.header().floorInd != 0) continue;  // the upper floor's planks: a test of their own
    if (IsTrim(e)) {
      ++trims;
      continue;
    }
    if (IsElementPlank(e)) {
      ++framed;
      continue;
    }
    // Its plan footprint lies wholly inside one wall of the ground floor.
    std::vector<API_Coord> footprint;
    for (const SpHost::Primitive& prim : SpHost::ElementPrimitives(db, e, 1.0))
      if (prim.rec.header.typeID == HostPrimKind::Polygon)
        footprint.insert(footprint.end(), prim.coords.begin() + 1, prim.coords.end());
    ASSERT_GE(footprint.size(), 4u) << "the plan shows the plank";
    EXPECT_EQ(e.memo().idText.rfind(u"P-0", 0), 0u) << "the demo's renumbering gave every plank of the floor an ID";
    if (std::all_of(footprint.begin(), footprint.end(), [](const API_Coord& p) { return p.y < 1e-6; })) {
      ++porch;
      continue;
    }
    if (std::all_of(footprint.begin(), footprint.end(),
                    [](const API_Coord& p) { return p.x > 12.0 - 1e-6 && p.x < 12.1 && p.y > 2.9 && p.y < 5.5; })) {
      ++studs;
      continue;
    }
    const SpHost::Element* holder = nullptr;
    for (const SpHost::Element* w : walls) {
      bool inside = true;
      for (const API_Coord& p : footprint) inside = inside && InsideWall(w->rec.wall(), p);
      if (inside) holder = w;
    }
    if (holder == nullptr) {
      // East of the eaves (x 10.5), north of the title drawing (y 2.5), clear of the
      // garage (from x 20.6 with its eaves).
      for (const API_Coord& p : footprint)
        EXPECT_TRUE(p.x > 12.5 && p.x < 20.6 && p.y > 2.5 && p.y < 8.5)
            << "a plank at (" << p.x << ", " << p.y << ") outside every wall and outside the yard";
      ++joints;
      continue;
    }
    for (const SpHost::Param& p : e.memo().params)
      if (p.Name() == "iMatId" && p.IsText() && !p.IsArray()) {
        std::string id;
        for (const char16_t* c = p.rec.value.uStr; *c != 0; ++c) id += char(*c);
        ++materials[id];
      }
    ++perWall[holder];
  }
  EXPECT_EQ(joints, 4) << "the post, the header and the two lapped planks";
  EXPECT_EQ(porch, 6) << "the two posts, the beam and the three joists";
  EXPECT_EQ(studs, 5) << "the stud and four copies (the second attached to W5 is no generated plank)";
  EXPECT_EQ(materials, (std::map<std::string, int>{{"C24-45x145", 16}, {"C24-45x95", 4}}));
  for (const SpHost::Element* w : walls) {
    EXPECT_EQ(perWall[w], 4) << "a sill and a top plate per wall, each cut in two within its stock";
  }
  const std::string plan = apptest::ReadFile(PlanOf(result.planFiles, 0));
  EXPECT_EQ(framed, 53 + 36 + 51 + 37 + 25 + 25)
      << "W1 to W5's frames, the front and back walls through at the corners, noggings in the outer walls (short "
         "ones in the narrow bays at W3's and W4's ends too), the user's copy of a nogging of W2, W4's copy framed "
         "anew as IW-95, lintels over the openings of W1 to W5, W2's two cripples under its beam, the plates "
         "longer than their stock spliced (W1's top plate, W5's top plate and its cap, both plates of W2 to W4 and "
         "the copy)";
  // The framing step boards W1 to W5 on both faces (24, 20, 20, 16 and 14 pieces: the
  // walls, lower than a 2.7 sheet, need no strips above the sheets; a piece over and
  // one under a window where the sheets' joint lies on the cripples there) and
  // fills the cores of W1 to W4 with insulation, a piece per cavity (30, 27 with the
  // nogging the user copies into a bay of W2 cut out of it, 36 and 28). W4's copy,
  // framed anew, has its boards (16) and insulation (16 pieces).
  const std::size_t boards = 24 + 20 + 20 + 16 + 14 + 16, insulation = 30 + 27 + 36 + 28 + 16;
  EXPECT_EQ(apptest::Count(plan, "class=\"object\""),
            3u + 20u + 4u + 6u + 5u + 15u + 3u + std::size_t(framed) + boards + insulation + 1u +
                std::size_t(trims) + 2u + 10u + 2u + 2u)
      << "the plan of the ground floor draws the furniture, the plates, each cut in two, the "
         "joint demo's planks, the porch's planks, the studs, the walls' element layers and their frames, "
         "their boards and insulation, W1's weight marker, the weatherboards' trims, the garage's two "
         "placement lines and ten trusses, and the two truss drawings' frames and flat copies";
  // "Create truss drawing" with both lines selected: a drawing per truss ID, T1 of the
  // row's nine trusses, T2 of the scissor truss, each drawn from its first truss, with
  // its dimension lines and its title; each printed as a page of its own.
  const std::string trussesText = apptest::ReadFile(options.outDir + "/trusses.txt");
  for (const char* drawing : {"drawing \"T1\": frame (29.400, -0.200) 9.200 x 3.589, trusses 9, drawn \"T1\" at "
                              "(21.000, 0.021), dimension lines 11\n  title \"Truss T1, 9 pcs\"\n",
                              "drawing \"T2\": frame (39.100, -0.212) 9.200 x 3.474, trusses 1, drawn \"T2\" at "
                              "(21.000, 7.581), dimension lines 11\n  title \"Truss T2, 1 pcs\"\n"})
    EXPECT_NE(trussesText.find(drawing), std::string::npos) << drawing << "\n" << trussesText;
  const std::string t1 = apptest::ReadFile(options.outDir + "/truss-T1.svg");
  for (const char* text : {">Truss T1, 9 pcs</text>", ">6.000</text>", ">3.667</text>", ">3.400</text>",
                           ">1.589</text>", ">0.200</text>"})
    EXPECT_NE(t1.find(text), std::string::npos) << text << ": the gable's title, span, rafter, ridge, height "
                                                    "and rafter height at the eave";
  EXPECT_NE(apptest::ReadFile(options.outDir + "/truss-T2.svg").find(">Truss T2, 1 pcs</text>"), std::string::npos);
  // The framing step's element drawings on the drawing floor, a page per print
  // frame: the front wall's page holds the frame, a front view of each of its
  // planks (the wool in its bays is not drawn) and its stamp, none of another drawing,
  // and the section line of the section made on it, which reaches into the page;
  // its cut list (a header, then a row per kind of piece: its IDs, material,
  // section, length in mm and count, the planks before the sheets), the stamp's
  // text and the plank count of the catalogue's script.
  const std::string elevation = apptest::ReadFile(options.outDir + "/drawing-W1.svg");
  // ... and the saw cuts along its sheathing's outline: 8 outer edges and 4 of each
  // window's hole; the outside sheathing as the front view shows it, its 12 sheets
  // (the wall lower than a 2.7 sheet, no strip above the sheets; a piece over and one
  // under a window between the cripples there) each with its number.
  constexpr std::size_t sheets = 12;
  // Its weight markers above the front view (the element's weight, and the weight
  // without its windows and door) and the element marker the user placed in it; none
  // of its 30 pieces of insulation, in the framing view or in the sheathing view.
  EXPECT_EQ(apptest::Count(elevation, "class=\"object\""), 1u + 53u + 16u + sheets + 1u + 1u + 2u + 1u)
      << elevation;
  // (">10<" is also a count of the cut list.)
  for (const char* number : {">01<", ">02<", ">11<", ">12<"})
    EXPECT_EQ(apptest::Count(elevation, number), 1u) << number << " once, the sheet's own number";
  EXPECT_EQ(apptest::Count(elevation, ">W1#"), 17u) << "sheet numbers after the ID's \"#\", whole IDs only in "
                                                       "the cut list's 17 rows of sheets and insulation";
  // Each number on its sheet's largest rectangle: the two sheets round the door, whose
  // joint lies on the cripple over it, beside the doorway (0.2 above the foot), the
  // piece over the second window over its head (2.1 above the foot).
  EXPECT_NE(elevation.find("transform=\"translate(4.638 -8.1125) scale(0.01)\">08<"), std::string::npos);
  EXPECT_NE(elevation.find("transform=\"translate(6.288 -8.1125) scale(0.01)\">07<"), std::string::npos);
  EXPECT_NE(elevation.find("transform=\"translate(8.688 -10.2125) scale(0.01)\">04<"), std::string::npos);
  // Those saw lines as a machine script reads them ("List saw lines"): numbered by
  // outline edge, the windows' edges from 1000000, the sheet's outer corners
  // over-cut, the door's inner corners not; all 0.003 off the sheets' outline (the
  // saw move): the outline grown, the door's and windows' holes shrunk.
  const std::string sawLines = apptest::ReadFile(options.outDir + "/sawcuts.txt");
  EXPECT_EQ(sawLines.rfind("Element layer: 16 saw lines\n", 0), 0u) << sawLines;
  EXPECT_EQ(apptest::Count(sawLines, " hole "), 8u) << sawLines;
  EXPECT_NE(sawLines.find("edge 6 (5.497, 2.097) -> (4.503, 2.097) over 0/0"), std::string::npos) << sawLines;
  EXPECT_NE(sawLines.find("edge 1000009 hole (7.403, 0.903) -> (8.597, 0.903)"), std::string::npos) << sawLines;
  EXPECT_EQ(apptest::Count(elevation, ">1:50</text>"), 1u) << "one print frame, its title block at the demo's scale";
  // Every wall's elevation labels its framing alike: the first stud's ID stands on the
  // studs, not only in the cut list's row.
  for (const std::string wall : {"W1", "W2", "W3", "W4", "W5", "W6"}) {
    const std::string drawing = apptest::ReadFile(options.outDir + "/drawing-" + wall + ".svg");
    EXPECT_GT(apptest::Count(drawing, ">" + wall + "-001<"), 1u) << wall;
  }
  // ... and the texts of its markings: a size and an ID in each of the two windows and
  // the door, the two weights, the element marker's two distances; the values of the
  // framing's dimension lines (54) with their two titles. The cut list's 159: five
  // columns of the header and of each of its 31 rows (14 of planks, the top plate in
  // two pieces, 8 of gypsum, 8 of OSB and the insulation by its material, mineral
  // wool "MW", its pieces by their first and last IDs, no length: they are cut to
  // their cavities). The framing's pieces carry their IDs as on every elevation: 28 labels.
  EXPECT_EQ(apptest::Count(elevation, "<text"),
            159u + 1u + 1u + 3u + 3u + 2u + 2u + sheets + 3u + 2u + 2u + 54u + 2u + 28u)
      << elevation;
  for (const char* text : {">1.200 x 1.200<", ">1.000 x 2.100<", "WIN-01</text", "DOOR-01</text", "WIN-02</text",
                           ">988 kg<", ">843 kg<", ">1.500<", ">0.898<"})
    EXPECT_NE(elevation.find(text), std::string::npos) << text;
  // The openings' frame lines (four each) and the wall's contour (eight edges round
  // the door's notch).
  EXPECT_EQ(apptest::Count(elevation, "class=\"line\""), 3u * 4u + 8u) << elevation;
  // The stamp redrawn after "Weight...": the weight the report gives (988.389 kg).
  for (const char* text : {">W1 EW-195 Ground floor 988 kg<", ">ID<", ">material<", ">section<", ">length mm<",
                           ">pcs<", ">W1-003 W1-004<", ">45x195<", ">4488<", ">488<", ">W1#05 W1#08<", ">OSB3<",
                           ">12x1100<", ">Gypsum<", ">12.5x1100<", ">2672<", ">MW<", ">W1#13..#42<", ">195<", ">Planks: 53<"})
    EXPECT_NE(elevation.find(text), std::string::npos) << text;
  // The cut list in the letters of the dimensions and sheet numbers, header and rows
  // alike (their first column: 1 + 31).
  EXPECT_EQ(apptest::Count(elevation, "font-size=\"12.5\" transform=\"translate(0.8 "), 32u) << elevation;
  // Page 4: the front door projected into the elevation (a fill over its gap, 1.0
  // wide from 4.488 along the wall's core, 2.1 high) with the "Elevation 1:20"
  // dimension line under it, the plates' ends and the door's sides: 4.488, 1.000,
  // 4.488.
  EXPECT_NE(elevation.find("class=\"fill\""), std::string::npos) << elevation;
  EXPECT_NE(elevation.find("d=\"M 4.988 -11.447 L 5.988 -11.447 L 5.988 -13.547 L 4.988 -13.547 Z\""), std::string::npos) << elevation;
  // The page's dimensions, each its own group.
  std::vector<std::string> dimensions;
  for (std::size_t at = elevation.find("<g class=\"dimension\""); at != std::string::npos;
       at = elevation.find("<g class=\"dimension\"", at + 1))
    dimensions.push_back(elevation.substr(at, elevation.find("</g>", at) - at));
  const auto dimensionWith = [&](const std::function<bool(const std::string&)>& wanted) {
    std::size_t found = 0;
    for (const std::string& d : dimensions) found += wanted(d) ? 1 : 0;
    return found;
  };
  EXPECT_EQ(dimensionWith([](const std::string& d) {
              return apptest::Count(d, ">4.488<") == 2u && apptest::Count(d, ">1.000<") == 1u;
            }),
            1u)
      << elevation;
  // The framing's dimension lines ("wallframe"): below it the running chain of stud
  // centres from the wall's left end to its right end at 9.976, titled; above it the
  // studs beside the openings, the rough openings (titled, where the user dragged
  // them: 0.2 above their place, kept when the weight redrew the drawing) and the
  // overall length; on the right the plates', headers' and sills' heights and the
  // windows' line of sill (0.900) and head (1.200 above it); the diagonal.
  EXPECT_EQ(dimensionWith([](const std::string& d) {
              return d.find(">0.023<") != std::string::npos && d.find(">9.976<") != std::string::npos &&
                     d.find(">3.788<") != std::string::npos;
            }),
            1u)
      << "the stud centres, cumulative";
  EXPECT_EQ(dimensionWith([](const std::string& d) {
              return d.find("y1=\"-14.869\" x2=\"10.476\" y2=\"-14.869\"") != std::string::npos &&
                     apptest::Count(d, ">1.900<") == 2u && apptest::Count(d, ">1.000<") == 1u;
            }),
            1u)
      << "the rough openings where the user put them";
  EXPECT_EQ(dimensionWith([](const std::string& d) { return d.find(">10.328<") != std::string::npos; }), 1u)
      << "the diagonal";
  EXPECT_EQ(dimensionWith([](const std::string& d) {
              return d.find(">0.900<") != std::string::npos && d.find(">1.200<") != std::string::npos &&
                     d.find(">0.045<") == std::string::npos;
            }),
            1u)
      << "the windows' heights";
  for (const char* title : {">Studs c/c<", ">Rough openings<"})
    EXPECT_EQ(apptest::Count(elevation, title), 1u) << title;
  // The framing step's sheets are coloured so that neighbours differ: their copies
  // in the elevation are filled with the first two shades of the board pens.
  for (const char* shade : {"fill=\"#dbb87d\"", "fill=\"#c29961\""})
    EXPECT_NE(elevation.find(shade), std::string::npos) << shade;
  // ... and a section through the wall in the bay 1.1 along it, its cut placed right
  // of the elevation, foot level with the wall's: W1's own pieces only, the core's
  // insulation 0.195 between the sheathing and the gypsum (0.2195 in all), in two
  // pieces between the plates and the nogging, neither the host wall (0.3) nor a
  // neighbour the section line reaches; the marker "A" on the line drawn, its ticks
  // to the right, the side the section looks at.
  for (const char* wool : {"d=\"M 11.707 -12.6245 L 11.512 -12.6245 L 11.512 -11.492 L 11.707 -11.492 Z\"",
                           "d=\"M 11.707 -14.074 L 11.512 -14.074 L 11.512 -12.6695 L 11.707 -12.6695 Z\""})
    EXPECT_NE(elevation.find(wool), std::string::npos) << wool << "\n" << elevation;
  EXPECT_NE(elevation.find("d=\"M 0.5 -11.447 L 4.988 -11.447 L 4.988 -11.492 L 0.5 -11.492 Z\""), std::string::npos)
      << "the elevation's bottom plate, its foot where the door and the cut stand";
  // Each layer of the cut hatched as its material's section fill says: the OSB
  // sheathing straw with a close hatch, the nogging (and the plates) timber-coloured
  // and crossed, the insulation yellow with its zigzag, the gypsum white-grey dotted.
  const auto paintOf = [&](const std::string& d) {
    const std::size_t at = elevation.find("d=\"" + d + "\"");
    if (at == std::string::npos) return std::string("(no such cut)");
    const std::size_t open = elevation.rfind("<path", at);
    const std::size_t fill = elevation.find(" fill=\"url(#", open);
    if (fill == std::string::npos || fill > at) return std::string("(not a pattern)");
    const std::string id = elevation.substr(fill + 12, elevation.find(')', fill) - fill - 12);
    const std::size_t def = elevation.find("<pattern id=\"" + id + "\"");
    return def == std::string::npos ? std::string("(undefined)") : elevation.substr(def, elevation.find("</pattern>", def) - def);
  };
  const struct {
    const char* layer;
    const char* d;
    std::vector<std::string> look;
  } cuts[] = {
      {"OSB", "M 11.512 -14.119 L 11.5 -14.119 L 11.5 -11.447 L 11.512 -11.447 Z", {"fill=\"#e6c785\"", "<polyline"}},
      {"nogging", "M 11.707 -12.6695 L 11.512 -12.6695 L 11.512 -12.6245 L 11.707 -12.6245 Z",
       {"fill=\"#dbb87d\"", "stroke=\"#a8804d\""}},
      {"insulation", "M 11.707 -12.6245 L 11.512 -12.6245 L 11.512 -11.492 L 11.707 -11.492 Z", {"fill=\"#f2d140\"", "<polyline"}},
      {"gypsum", "M 11.7195 -14.119 L 11.707 -14.119 L 11.707 -11.447 L 11.7195 -11.447 Z", {"fill=\"#e6e6e0\"", "<circle"}},
  };
  for (const auto& cut : cuts) {
    const std::string pattern = paintOf(cut.d);
    for (const std::string& piece : cut.look) EXPECT_NE(pattern.find(piece), std::string::npos) << cut.layer << ": " << pattern;
  }
  EXPECT_EQ(apptest::Count(elevation, "<pattern "), 4u) << "a pattern per material, each defined once";
  EXPECT_EQ(elevation.find("11.8 -11.447"), std::string::npos) << "no host wall in the cut";
  EXPECT_EQ(elevation.find("11.545"), std::string::npos) << "no neighbour in the cut";
  EXPECT_GE(apptest::Count(elevation, "class=\"polyline\""), 4u) << "the cut's outlines";
  EXPECT_NE(elevation.find("x1=\"1.6\" y1=\"-11.0415\" x2=\"1.6\" y2=\"-14.5415\""), std::string::npos) << elevation;
  EXPECT_EQ(apptest::Count(elevation, "transform=\"translate(1.85 -11.0415) scale(0.01)\">A</text>") +
                apptest::Count(elevation, "transform=\"translate(1.85 -14.5415) scale(0.01)\">A</text>"),
            2u)
      << elevation;
  // W2's framing section, kept with the element and rebuilt when W2 was framed again:
  // the cut bottom plate, nogging and top plate of its core, 0.195 x 0.045 each, where
  // the user placed it above W2's drawing.
  const std::string drawingFloor = apptest::ReadFile(options.outDir + "/plan-story-2.svg");
  for (const char* cut : {"d=\"M 14.5 -18.55 L 14.695 -18.55 L 14.695 -18.595 L 14.5 -18.595 Z\"",
                          "d=\"M 14.5 -19.7275 L 14.695 -19.7275 L 14.695 -19.7725 L 14.5 -19.7725 Z\"",
                          "d=\"M 14.5 -21.177 L 14.695 -21.177 L 14.695 -21.222 L 14.5 -21.222 Z\""})
    EXPECT_EQ(apptest::Count(drawingFloor, cut), 1u) << cut;
  // The walls' elements as the saved project holds them.
  const std::string elements = apptest::ReadFile(options.outDir + "/" + spapp::kDemoElementsFile);
  for (const char* line : {"element W1: type EW-195, 3 layers", "element W2: type EW-195, 3 layers",
                           "element W3: type EW-195, 3 layers", "element W4: type EW-195, 3 layers",
                           "element W5: type EW-145 own, 3 layers"})
    EXPECT_NE(elements.find(line), std::string::npos) << line << "\n" << elements;
  EXPECT_EQ(apptest::Count(elements, "(master)"), 8u) << "W1 to W5, W4's copy, the upper floor's F1 and W6";
  // "Check element planks" on the ground floor's elements, then on the upper floor's:
  // each ends with the check's line, and no plank of theirs lies inside another.
  EXPECT_EQ(apptest::Count(elements, "\n  planks inside each other: none\n"), 8u)
      << "W1 to W5 and W4's copy, F1 and W6";
  EXPECT_EQ(apptest::ReadFile(options.outDir + "/plank-check.txt").rfind("element W1: planks inside each other: none\n", 0), 0u);
  // The plank drawings: the stretched rafter's drawing was marked and rebuilt with the
  // stud's left as it was; its main dimension is the length stretched along the
  // slope (4.594 + 0.1), its seat cut's and top cut's angles and positions and its
  // groove's position shown. The
  // dimensioning tool measured the five south rafters' centres.
  EXPECT_EQ(apptest::ReadFile(options.outDir + "/dim-drawings-status.txt"), "Updated all dimension drawings, 2 pcs");
  const std::string rafter = apptest::ReadFile(options.outDir + "/plank-R-001.svg");
  for (const char* shown : {">4.694<", ">0.238<", ">0.251<", ">60.00°<", ">30.00°<", ">R-001: C24-45x195, 1 pcs<"})
    EXPECT_NE(rafter.find(shown), std::string::npos) << shown;
  EXPECT_EQ(rafter.find("EDITED, UPDATE"), std::string::npos) << "rebuilt, no longer marked";
  EXPECT_TRUE(std::filesystem::is_regular_file(options.outDir + "/plank-W1-001.svg"));
  EXPECT_EQ(apptest::ReadFile(options.outDir + "/dimtool-status.txt"), "Worked on 5 element(s).");
  // W4's layers dragged 3 m west: the copy is its own element, retyped "IW-95" and
  // framed with 45 x 95; W4 keeps its type.
  const std::size_t copyAt = elements.find("element W4 - Copy: type IW-95, 3 layers");
  ASSERT_NE(copyAt, std::string::npos) << elements;
  const std::string copy = elements.substr(copyAt, elements.find("\nelement ", copyAt + 1) - copyAt);
  EXPECT_EQ(apptest::Count(copy, "iElemTypeId L-GYP-12.5"), 2u) << "gypsum both sides\n" << copy;
  EXPECT_NE(copy.find("plane: origin (-2.9880, 7.7930, 0.0450)"), std::string::npos) << "3 m west of W4's core";
  EXPECT_NE(copy.find("top_force, ID \"W4 - Copy-010\", C24-45x95"), std::string::npos) << copy;
  // Standing alone the copy has no corner: W4's laps are gone, its gypsum both sides
  // ends with its core (7.586), none hangs past its ends.
  EXPECT_NE(copy.find("corners: <elemcorners/>"), std::string::npos) << copy;
  EXPECT_EQ(apptest::Count(copy, "box: x 0.0000 .. 7.5860, y 0.0000 .. 2.6720"), 3u) << copy;
  EXPECT_EQ(copy.find("7.9760"), std::string::npos) << copy;
  EXPECT_NE(elements.find("element W4: type EW-195, 3 layers"), std::string::npos);
  EXPECT_NE(apptest::ReadFile(options.outDir + "/drawing-W4_-_Copy.svg").find(">W4 - Copy IW-95 Ground floor "),
            std::string::npos);
  // The upper floor: the slab made "F-220" along the joists' direction (east-west),
  // the inner wall placed with a line as "IW-95" with the wall's door, both framed;
  // F1's deck shaped tongue and groove; W6's elevation beside the others.
  const std::size_t floorAt = elements.find("element F1: type F-220, 2 layers");
  ASSERT_NE(floorAt, std::string::npos) << elements;
  const std::string floor = elements.substr(floorAt, elements.find("\nelement ", floorAt + 1) - floorAt);
  // Its rim joists (8.0) spliced behind a joist's end within their 6 m stock; the
  // joists (9.91) butted over the inner wall's top plate (x 5.94, its 95 mm under
  // both ends), where it runs under them, else cut at the stock length: the two
  // edge joists and the one just past the plate's end at y 7.7 lie over the front
  // and back walls' plates, which run along them.
  for (const auto& [piece, count] : std::vector<std::pair<const char*, std::size_t>>{
           {"ID \"F1-004\", C24-45x220, 0.0450 x 0.2200, length 5.8950", 12},
           {"ID \"F1-005\", C24-45x220, 0.0450 x 0.2200, length 4.0150", 12},
           {"ID \"F1-003\", C24-45x220, 0.0450 x 0.2200, length 6.0000", 3},
           {"ID \"F1-006\", C24-45x220, 0.0450 x 0.2200, length 3.9100", 3}})
    EXPECT_EQ(apptest::Count(floor, piece), count) << piece << "\n" << floor;
  EXPECT_EQ(floor.find("length 9.9100"), std::string::npos) << floor;
  for (const char* piece : {"rim_force, ID \"F1-001\", C24-45x220, 0.0450 x 0.2200, length 5.4225",
                            "rim_force, ID \"F1-002\", C24-45x220, 0.0450 x 0.2200, length 2.5775"})
    EXPECT_EQ(apptest::Count(floor, piece), 2u) << piece << "\n" << floor;
  const std::size_t innerUpAt = elements.find("element W6: type IW-95, 3 layers");
  ASSERT_NE(innerUpAt, std::string::npos) << elements;
  const std::string innerUp = elements.substr(innerUpAt, elements.find("\nelement ", innerUpAt + 1) - innerUpAt);
  EXPECT_EQ(apptest::Count(innerUp, "(3.5500, 2.1000) (4.4500, 2.1000)"), 3u) << "the wall's door\n" << innerUp;
  // Its frame (2.8) is taller than a 2.7 sheet but not than the 3.0 sheet that leads
  // the interior walls' gypsum: one sheet a column up to the top, no end joint over
  // the wall and so no nogging row behind one, no strip above the sheets.
  EXPECT_EQ(apptest::Count(innerUp, "    planks: 19\n"), 1u) << innerUp;
  EXPECT_EQ(apptest::Count(innerUp, "nogging, ID \"W6-"), 0u) << innerUp;
  const std::string boardList = apptest::ReadFile(options.outDir + "/boards.txt");
  const std::size_t innerUpBoardsAt = boardList.find("element W6: ");
  ASSERT_NE(innerUpBoardsAt, std::string::npos) << boardList;
  const std::string innerUpBoards = boardList.substr(innerUpBoardsAt, boardList.find("\nelement ", innerUpBoardsAt + 1) - innerUpBoardsAt);
  EXPECT_EQ(apptest::Count(innerUpBoards, "Gypsum-12.5, type 1 1.2000 x 3.0000"), 14u) << innerUpBoards;
  EXPECT_EQ(apptest::Count(innerUpBoards, ", y 0.0000 .. 2.8000,"), 14u) << "every sheet full height\n" << innerUpBoards;
  // The insulation between the studs and plates, a piece per cavity, none in the door.
  EXPECT_EQ(apptest::Count(innerUpBoards, "MW-95, type 200 1.2000 x 2.7000, thickness 0.0950, box x "), 13u)
      << innerUpBoards;
  EXPECT_EQ(apptest::Count(innerUpBoards, ", y 0.0450 .. 2.7550,"), 11u) << "beside the door full height between the plates\n"
                                                                         << innerUpBoards;
  EXPECT_NE(boardList.find("element F1: 40 boards\n"), std::string::npos) << boardList;
  // The deck's sheets lie with their 2.4 across the joists (along the layer's y): a
  // row of 1.2 along the joists from x 0, its end joints on joists' centres.
  EXPECT_EQ(apptest::Count(boardList, "OSB T&G 18, type 100 2.4000 x 1.2000, thickness 0.0180"), 40u) << boardList;
  EXPECT_NE(boardList.find("box x 0.0000 .. 1.2000, y 0.0000 .. 1.8225,"), std::string::npos) << boardList;
  // W6's drawing: its stamp and the walls' cut list: a row per plank ID with its
  // section, length in mm and count, nine studs of 2770.
  const std::string innerUpDrawing = apptest::ReadFile(options.outDir + "/drawing-W6.svg");
  for (const char* text : {">W6 IW-95 Upper floor ", ">length mm<", ">W6-001<", ">45x95<", ">2770<", ">9<", ">W6-007<"})
    EXPECT_NE(innerUpDrawing.find(text), std::string::npos) << text;
  // The front wall's frame read back: the bottom plate stops at the door (two
  // pieces), the top plate spliced on a stud (two pieces), king studs beside the door and the two windows, sills
  // of the windows, full studs at 0.6 stepped from the studs beside the openings
  // (framing rule 1), short studs above the openings (one over the door) and below
  // the windows. The frame's operations tenon the spaced studs 0.03 into the plates
  // they end on (a full stud at both ends, a short one at its plate), the plates
  // mortised. Then pages 2 and 3: the wall runs through both corners ("L through": a corner
  // stud at each end), and "Lintels by opening width" (one extra stud) puts a pair
  // of C24-45x195 lintels over each opening in place of its header, an extra stud on
  // each side: the lintels run over the studs beside the opening, which stop under
  // them, and the short studs above stand on them. A nogging at 1.2 m in each bay
  // between two studs, none across an opening. Planks are numbered from the
  // element's ID: alike studs share one.
  const std::string frontFrame = elements.substr(0, elements.find("element W2"));
  const std::pair<const char*, std::size_t> frame[] = {
      {"bottom_force, ID \"W1-003\", C24-45x195, 0.0450 x 0.1950, length 4.4880", 1},
      {"bottom_force, ID \"W1-004\", C24-45x195, 0.0450 x 0.1950, length 4.4880", 1},
      // butted on the extra stud beside the second window, not on the stud the lintel cuts under it
      {"top_force, ID \"W1-014\", C24-45x195, 0.0450 x 0.1950, length 5.5555", 1},
      {"top_force, ID \"W1-015\", C24-45x195, 0.0450 x 0.1950, length 4.4205", 1},
      {"cornerstud, ID \"W1-005\", C24-45x195, 0.0450 x 0.1950, length 2.5820\n", 2},
      {"lintel, ID \"W1-011\", C24-45x195, 0.0450 x 0.1950, length 1.2900\n", 4},
      {"lintel, ID \"W1-012\", C24-45x195, 0.0450 x 0.1950, length 1.0900\n", 2},
      {"nogging, ID \"W1-008\", C24-45x195, 0.0450 x 0.1950, length 0.5550\n", 4},
      {"nogging, ID \"W1-009\", C24-45x195, 0.0450 x 0.1950, length 0.4875\n", 4},
      // the two beside the door run up to the extra studs that took the common studs' places
      {"nogging, ID \"W1-010\", C24-45x195, 0.0450 x 0.1950, length 0.5875\n", 2},
      {"vertical_y, ID \"W1-005\", C24-45x195, 0.0450 x 0.1950, length 2.5820\n", 8},
      {"vertical_y, ID \"W1-006\", C24-45x195, 0.0450 x 0.1950, length 2.0550\n", 6},
      {"vertical_x, ID \"W1-007\", C24-45x195, 0.0450 x 0.1950, length 1.2000\n", 2},
      {"vertical_spacing, ID \"W1-001\", C24-45x195, 0.0450 x 0.1950, length 2.6420, machinings: 1 tenon or mortise at begin (112), 1 tenon or mortise at end (212)\n", 8},
      {"vertical_spacing, ID \"W1-013\", C24-45x195, 0.0450 x 0.1950, length 0.3620, machinings: 1 tenon or mortise at end (212)\n", 4},
      {"vertical_spacing, ID \"W1-002\", C24-45x195, 0.0450 x 0.1950, length 0.8400, machinings: 1 tenon or mortise at begin (112)\n", 3}};
  for (const auto& [line, count] : frame) EXPECT_EQ(apptest::Count(frontFrame, line), count) << line << "\n" << frontFrame;
  // The inner wall's ends are T junctions ("t-junction"): its layers, which stopped
  // at the outer walls' source walls, end at the outer walls' elements' inner faces
  // (y 0.2195 and 7.7805).
  const std::size_t innerAt = elements.find("element W5");
  const std::string innerWall = elements.substr(innerAt, elements.find("edges and openings") - innerAt);
  EXPECT_EQ(apptest::Count(innerWall, ", 0.2195, 0.0450), normal (-1.0000"), 3u) << innerWall;
  EXPECT_EQ(apptest::Count(innerWall, "box: x 0.0000 .. 7.5610, y 0.0000 .. 2.6720"), 3u) << innerWall;
  // The right wall's 1.5 window gets one glulam lintel raised under the top plate,
  // over the studs beside the window, which stop under it; the window's header stays
  // on its head (with the sill, two planks of 1.5).
  EXPECT_EQ(apptest::Count(elements, "lintel, ID \"W2-012\", GL30c-90x270, 0.0900 x 0.2700, length 1.5900\n"), 1u)
      << elements;
  EXPECT_EQ(apptest::Count(elements, "vertical_x, ID \"W2-007\", C24-45x195, 0.0450 x 0.1950, length 1.5000\n"), 2u)
      << elements;
  EXPECT_EQ(apptest::Count(elements, "vertical_y, ID \"W2-006\", C24-45x195, 0.0450 x 0.1950, length 2.3120\n"), 2u)
      << elements;
  // The two studs of the row over the window stand on the header as cripples up to
  // the beam, so the sheathing's joints above the window are backed.
  EXPECT_EQ(apptest::Count(elements, "vertical_spacing, ID \"W2-011\", C24-45x195, 0.0450 x 0.1950, length 0.2120\n"),
            2u)
      << elements;
  // The inner wall's own type switches the lintels on: its door (0.9, load-bearing
  // under the joists) gets a C24-45x145 pair on the studs beside it, which stop under
  // it (2.055), an extra stud running up beside each end.
  for (const auto& [line, count] :
       {std::pair<const char*, std::size_t>{"lintel, ID \"W5-005\", C24-45x145, 0.0450 x 0.1450, length 0.9900\n", 2},
        {"vertical_y, ID \"W5-004\", C24-45x145, 0.0450 x 0.1450, length 2.0550\n", 2}})
    EXPECT_EQ(apptest::Count(innerWall, line), count) << line << "\n" << innerWall;
  // The plates' machinings: their mortises among their markings (303).
  // How many machinings of a kind the plank's line counts (" 13 joint to side (400)").
  const auto machinings = [&](const std::string& plate, const char* kind) {
    const std::size_t at = frontFrame.find(plate);
    if (at == std::string::npos) return std::size_t(0);
    const std::string line = frontFrame.substr(at, frontFrame.find('\n', at) - at);
    const std::size_t named = line.find(kind);
    if (named == std::string::npos) return std::size_t(0);
    const std::size_t number = line.rfind(' ', named - 2);
    return std::size_t(std::atoi(line.c_str() + number + 1));
  };
  // The two full studs the lintels' extra studs took the place of left no mortise.
  EXPECT_EQ(machinings("top_force, ID \"W1-014\", C24", " joint to side (400)") +
                machinings("top_force, ID \"W1-015\", C24", " joint to side (400)"),
            12u)
      << "the top plate's two pieces: 8 full, 4 short studs";
  // The short studs under the windows on the grid of the studs before them: one under
  // the first window, two under the second.
  EXPECT_EQ(machinings("bottom_force, ID \"W1-003\", C24", " joint to side (400)"), 5u) << "4 full, 1 short stud";
  EXPECT_EQ(machinings("bottom_force, ID \"W1-004\", C24", " joint to side (400)"), 6u) << "4 full, 2 short studs";
  // Then the framing step marks the plates (the wall cores' "wallplates"): every
  // stud's two side lines with the part of its ID after the "-" beside it, the
  // windows above or below ("W 1.200x1.200"), the door under the top plate
  // ("D 1.000"), the neighbouring elements' IDs at the plates' ends (W4 at the
  // front wall's begin, W2 at its end).
  const std::string marks = frontFrame.substr(frontFrame.find("    markings:\n"));
  const std::string top = marks.substr(marks.find("      top_force, ID \"W1-014\", length 5.5555\n"));
  const std::string bottom = marks.substr(0, marks.find("      top_force"));
  EXPECT_EQ(apptest::Count(top, "text \"W 1.200x1.200\""), 2u) << top;
  EXPECT_EQ(apptest::Count(top, "text \"D 1.000\""), 1u) << top;
  EXPECT_EQ(apptest::Count(bottom, "text \"W 1.200x1.200\""), 2u) << "one window over each piece\n" << bottom;
  EXPECT_EQ(apptest::Count(bottom, "text \"D "), 0u) << "the bottom plate stops at the door";
  EXPECT_EQ(apptest::Count(bottom, "text \"002\""), 3u) << "the short studs under the windows (W1-002)";
  for (const std::string* plate : {&top, &bottom}) {
    EXPECT_EQ(apptest::Count(*plate, "text \"W4\""), 1u) << *plate;
    EXPECT_EQ(apptest::Count(*plate, "text \"W2\""), 1u) << *plate;
    EXPECT_GE(apptest::Count(*plate, "text \"001\""), 4u) << "the full studs (W1-001)";
    EXPECT_EQ(apptest::Count(*plate, "W1-"), 2u) << "IDs after their \"-\" only (two pieces each)";
  }
  EXPECT_EQ(apptest::Count(top, "side 2, "), machinings("top_force, ID \"W1-014\", C24", " marking (303)") +
                                                 machinings("top_force, ID \"W1-015\", C24", " marking (303)"))
      << "the top plate's marks on its lower face";
  EXPECT_EQ(apptest::Count(frontFrame, "    planks: 53\n"), 1u) << "the core layer's; the boardings list none";
  EXPECT_NE(frontFrame.find("corners: <elemcorners><corner1 id=\"L through\" cornertype=\"2\"/>"), std::string::npos)
      << frontFrame;
  for (const char* id : {"ID \"W2-001\"", "ID \"W3-001\"", "ID \"W4-001\"", "ID \"W5-001\""})
    EXPECT_NE(elements.find(id), std::string::npos) << "every element numbers its own planks: " << id;
  // Then the layers' edges and openings ("List element edges"): in every layer of the front wall
  // the front door is a notch, its head edge along the door's top over its width,
  // its jambs along its left and right sides, and the windows' holes have their
  // four sides; each layer lists the door where it stands.
  const std::size_t edges = elements.find("edges and openings of the ground floor's element layers");
  ASSERT_NE(edges, std::string::npos) << elements;
  const std::string front = elements.substr(edges, elements.find("element W2", edges) - edges);
  EXPECT_EQ(apptest::Count(front, "  layer "), 3u) << front;
  EXPECT_EQ(apptest::Count(front, ", door top, overlap 1.0000"), 3u) << front;
  EXPECT_EQ(apptest::Count(front, ", door left side, overlap 2.1000"), 3u) << front;
  EXPECT_EQ(apptest::Count(front, ", door right side, overlap 2.1000"), 3u) << front;
  for (const char* side : {", window top, ", ", window right side, ", ", window bottom, ", ", window left side, "})
    EXPECT_EQ(apptest::Count(front, side), 6u) << side << "\n" << front;
  EXPECT_EQ(apptest::Count(front, ", kind "), 0u) << "every edge's kind by its name\n" << front;
  EXPECT_EQ(apptest::Count(front, ": door, box (4.5000, 0.0000)-(5.5000, 2.1000)"), 3u) << front;
  EXPECT_EQ(apptest::Count(front, ": window, box "), 6u) << front;
  // Each element's relations: every outer corner's two walls relate (one at its
  // start, the other at its end), the inner wall's ends meet the front and back
  // walls between their ends (T junctions).
  const std::string dump = elements.substr(edges);
  EXPECT_EQ(apptest::Count(dump, ": its start meets "), 4u + 3u) << dump;
  EXPECT_EQ(apptest::Count(dump, "'s end over 0.0000 to 0.2195, angle 90.0000"), 4u) << dump;
  EXPECT_EQ(apptest::Count(dump, ": its end meets "), 4u + 3u) << dump;
  const std::string innerRelations = dump.substr(dump.find("element W5"));
  EXPECT_EQ(apptest::Count(innerRelations, "relation to \"W1\": its start meets W1's side over -0.3000 to -0.0805"), 3u)
      << innerRelations;
  EXPECT_EQ(apptest::Count(innerRelations, "relation to \"W3\": its end meets W3's side over 7.4805 to 7.7000"), 3u)
      << innerRelations;
  EXPECT_EQ(apptest::Count(plan, "class=\"column\""), 2u)
      << "the posts and the stud were converted; the columns are the two the foundation's pads stand under";
  EXPECT_EQ(apptest::Count(plan, "class=\"beam\""), 0u) << "the beam and the joists were converted";
  // W5's layers are the own composite's instances, with the expanded type's thicknesses.
  const std::size_t w5 = elements.find("element W5:");
  ASSERT_NE(w5, std::string::npos);
  const std::string inner = elements.substr(w5, std::min(elements.find("\nelement ", w5), elements.size()) - w5);
  for (const char* line : {"iElemTypeId Gypsum 12.5 own, layer type boarding_ext",
                           "iElemTypeId Studs 45x145 own, layer type core",
                           "iElemTypeId Gypsum 12.5 own, layer type boarding_int"})
    EXPECT_NE(inner.find(line), std::string::npos) << line << "\n" << inner;
  EXPECT_EQ(apptest::Count(inner, "thickness 0.1450"), 1u) << inner;
  EXPECT_NE(inner.find("    planks: 26\n      , ID \"P-009\", C24-45x95, 0.0450 x 0.0950, length 2.8000\n"),
            std::string::npos)
      << "the stud attached on page 4 is a plank of W5's core\n"
      << inner;
  // ... and W5's drawing follows: the stud in its cut list (its own section, one
  // piece of 2800), its plank count 26 (its top plate and the cap on it spliced).
  const std::string innerDrawing = apptest::ReadFile(options.outDir + "/drawing-W5.svg");
  for (const char* text : {">P-009<", ">45x95<", ">2800<", ">Planks: 26<"})
    EXPECT_NE(innerDrawing.find(text), std::string::npos) << text << "\n" << innerDrawing;

  EXPECT_EQ(apptest::Count(inner, "thickness 0.0125"), 2u) << inner;
  // The demo user's file was moved to its present name at the add-on's start.
  const std::string user = options.outDir + "/root/userdata/";
  EXPECT_TRUE(std::filesystem::exists(user + "SparvikOwnElems.xml"));
  EXPECT_FALSE(std::filesystem::exists(user + "SparvikTemplates.xml"));
  // "Own element types...": the user's own "EW-170 own" made in the type dialogs, its
  // stud layer made through "Edit/New type...", its expansion copied as XML.
  const std::string own = apptest::ReadFile(user + "SparvikOwnElems.xml");
  EXPECT_NE(own.find("<composite based=\"tpl-wall\" id=\"EW-170 own\" idstamp=\"EW-170 own\""), std::string::npos)
      << own;
  EXPECT_NE(own.find("<layer based=\"tpl-stud-layer\" id=\"Studs 45x170 own\""), std::string::npos) << own;
  const std::string copied = apptest::ReadFile(options.outDir + "/type-EW-170-own.xml");
  // Its weight text typed into the tag list, its layers' anchor names into the layer fields.
  for (const char* part : {"id=\"EW-170 own\"", "<elemweight text=\"#weightkg# kg / #weightlb# lb\"/>",
                           "<boarding ref=\"Gypsum 12.5 own\" anchorname1=\"outside\" anchorname2=\"\" type=\"boarding_ext\"",
                           "<layer ref=\"Studs 45x170 own\" anchorname1=\"frame outside\" anchorname2=\"frame inside\" type=\"core\"",
                           "<boarding ref=\"Gypsum 12.5 own\" anchorname1=\"\" anchorname2=\"inside\" type=\"boarding_int\"",
                           "<layer type=\"core\" thickness=\"0.17\"", "<material id=\"C24-45x170\"/>"})
    EXPECT_NE(copied.find(part), std::string::npos) << part << "\n" << copied;
  // "Own layer offsets...": the page's edge group duplicated as "EW-195 edges".
  EXPECT_NE(apptest::ReadFile(user + "SparvikOffsetsEdge.xml").find("<offsetgroup id=\"EW-195 edges\">"),
            std::string::npos);
  // "Custom corners...": "L butt" duplicated as "L butt own", connecting "L through".
  const std::string corners = apptest::ReadFile(user + "SparvikCorners.xml");
  EXPECT_NE(corners.find("<corner id=\"L butt own\" name=\"L corner, core butting\" otherid=\"L through\""),
            std::string::npos)
      << corners;
  // Its outer boarding's offset edited in its XML; "L butt" keeps its own.
  const std::size_t ownCorner = corners.find("<corner id=\"L butt own\"");
  EXPECT_EQ(corners.find("<offlayer type=\"boarding_ext\" index=\"-1\" dist=\"0.170000\"/>"),
            corners.find("<offlayer type=\"boarding_ext\"", ownCorner))
      << corners;
  EXPECT_EQ(apptest::Count(corners, "dist=\"0.195000\""), 1u) << corners;
  // "List own type files": each own file as the next start reads it, and the own
  // types page 1's popup lists first, the one just made before the older one.
  const std::string userFiles = apptest::ReadFile(options.outDir + "/user-files.txt");
  for (const char* part : {"SparvikOwnElems.xml: read, 5 ids\n  EW-145 own\n  EW-170 own\n  Gypsum 12.5 own\n"
                           "  Studs 45x145 own\n  Studs 45x170 own\n",
                           "SparvikOffsetsEdge.xml: read, 3 ids\n  Boards flush\n  EW-195 edges\n",
                           "SparvikCorners.xml: read, 4 ids\n  L butt\n  L butt own\n  L through\n",
                           "Own element types first on page 1's type popup:\n  EW-170 own\n  EW-145 own\n"})
    EXPECT_NE(userFiles.find(part), std::string::npos) << part << "\n" << userFiles;
  // The boards as the saved project holds them (boards.txt): W1's outer layer is
  // OSB sheets of 1200 x 2700 and the pieces over and under a window and two
  // narrow columns of half sheets, numbered from W1#01, each owned by that layer; the
  // first locked (page 5), the others not; the sheets to buy per material and size.
  const std::string boardsText = apptest::ReadFile(options.outDir + "/boards.txt");
  const std::size_t w1 = boardsText.find("element W1: ");
  ASSERT_NE(w1, std::string::npos) << boardsText;
  const std::size_t outer = boardsText.find("  layer ", w1);
  ASSERT_NE(outer, std::string::npos) << boardsText;
  const std::string outerGuid = boardsText.substr(outer + 8, 36);
  const std::size_t outerEnd = boardsText.find("\n  layer ", outer);
  const std::string outerLayer = boardsText.substr(outer, outerEnd - outer);
  EXPECT_NE(outerLayer.find(", boarding_ext: 12 boards\n"), std::string::npos) << outerLayer;
  EXPECT_NE(outerLayer.find("\n    ID \"W1#01\", OSB3-12, type 1 1.2000 x 2.7000, thickness 0.0120, box x 0.0000 .. "
                            "0.8000, y 0.0000 .. 2.6720, face 0.0000, holes 0, area 2.1376, lock 1, relations 1003 " +
                            outerGuid + "\n"),
            std::string::npos)
      << outerLayer;
  EXPECT_EQ(apptest::Count(outerLayer, "OSB3-12, type 1 1.2000 x 2.7000"), 8u) << outerLayer;
  EXPECT_EQ(apptest::Count(outerLayer, "OSB3-12, type 1 0.6000 x 2.7000"), 4u) << outerLayer;
  EXPECT_EQ(apptest::Count(outerLayer, ", lock 0, relations 1003 " + outerGuid), 11u) << outerLayer;
  // W1's 8 full-height outer pieces take a sheet each, its 4 narrow ones 3 half
  // sheets; the insulation is listed as insulation, not among the sheets.
  EXPECT_NE(boardsText.find("    OSB3-12 0.6000 x 2.7000: 4 pieces, net area 4.0896, 3 sheets, waste 15.9 %\n"
                            "    OSB3-12 1.2000 x 2.7000: 8 pieces, net area 17.6504, 8 sheets, waste 31.9 %\n",
                            w1),
            std::string::npos)
      << boardsText;
  EXPECT_NE(boardsText.find("  insulation:\n    MW-195: 30 pieces, area 16.6819\n", w1), std::string::npos)
      << boardsText;
  EXPECT_EQ(boardsText.find("MW-195 1.2000 x 2.7000"), std::string::npos) << boardsText;
}

// The front wall's sill is cut at the inner wall with a scarf; the cut pair rides
// in both pieces' "FROD" blocks through the project file byte for byte, and
// cut-join.txt shows the pieces as the reloaded project holds them.
TEST(Demo, TheFrontWallsSillIsCutAndJoinedAndItsPairSurvivesTheProjectFile) {
  const SharedDemo& demo = PlayedDemo();
  const spapp::DemoOptions& options = demo.options;
  const SpHost::Host& host = demo.host;
  const spapp::DemoResult& result = demo.result;
  ASSERT_TRUE(result.status.ok) << result.status.error;
  for (const SpHost::LoggedFault& fault : host.LoggedFaults()) ADD_FAILURE() << SpHost::FormatFault(fault);

  // The live host after the command, and the project read back.
  std::vector<spapp::DemoPiece> live, loaded;
  ASSERT_TRUE(spapp::DemoPiecesOf(host.Db(), live).ok);
  SpHost::Host reread;
  std::string error;
  ASSERT_EQ(reread.LoadProject(result.projectFile, &error), NoError) << error;
  ASSERT_TRUE(spapp::DemoPiecesOf(reread.Db(), loaded).ok);
  ASSERT_EQ(live.size(), 2u);
  ASSERT_EQ(loaded.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(loaded[i].guid, live[i].guid);
    EXPECT_EQ(loaded[i].frod, live[i].frod) << "piece " << i << ": the FROD block changed through the file";
  }
  EXPECT_EQ(live[0].frod.size() + live[1].frod.size(), 176u + 72u) << "one cut master and its partner";

  // cut-join.txt: two pieces, overlapping by the scarf, a master and its partner
  // pointing at each other with matching ids.
  const std::string text = apptest::ReadFile(options.outDir + "/" + spapp::kDemoCutJoinFile);
  EXPECT_EQ(text, spapp::DemoCutJoinText(loaded));
  std::istringstream lines(text);
  std::vector<std::string> guids;
  std::vector<double> lengths;
  struct Op {
    std::string role, partner;
    int id = 0, partnerId = 0;
  };
  std::vector<Op> ops;
  std::size_t drillings = 0, scarfEnds = 0;
  for (std::string line; std::getline(lines, line);) {
    char word[64] = "", role[16] = "", partner[40] = "";
    int id = 0, partnerId = 0;
    double length = 0;
    if (std::sscanf(line.c_str(), "piece %*d %36s", partner) == 1) guids.push_back(partner);
    if (std::sscanf(line.c_str(), " length %lf", &length) == 1) lengths.push_back(length);
    if (std::sscanf(line.c_str(), " operation cut id %d %15[a-z], partner %36s id %d", &id, role, partner,
                    &partnerId) == 4)
      ops.push_back({role, partner, id, partnerId});
    if (std::sscanf(line.c_str(), " machining %63[0-9]", word) == 1) {
      drillings += std::string(word) == "302";
      scarfEnds += std::string(word) == "113" || std::string(word) == "213";
    }
  }
  ASSERT_EQ(guids.size(), 2u) << text;
  ASSERT_EQ(lengths.size(), 2u) << text;
  // Cut at x = 5.7 (the scarf's middle), the first piece a 6 m stock length; then the
  // user slid the first piece 0.3 east and the second piece's joint end followed it.
  constexpr double kSlide = 0.3;
  EXPECT_NEAR(lengths[0] + lengths[1], 10 - kSlide + 0.6, 1e-6) << "the pieces overlap by the scarf";
  EXPECT_NEAR(std::min(lengths[0], lengths[1]), 4.6 - kSlide, 1e-6) << "the scarf's middle at x = 6";
  EXPECT_NE(text.find("the user\n# later slid the first piece 0.3 m east"), std::string::npos)
      << "it says why the pieces sum past the wall";
  EXPECT_NE(text.find("  length 6.000 m\n"), std::string::npos) << "metres, three decimals";
  EXPECT_NE(text.find("  machining 302 drilling, top: 5.6 0.0225 0.016 "), std::string::npos)
      << "the kind and side in words";
  EXPECT_NE(text.find("  machining 113 end joint, begin: "), std::string::npos) << text;
  EXPECT_EQ(drillings, 4u) << "two drillings through each piece";
  EXPECT_EQ(scarfEnds, 2u) << "a scarf end on each piece";
  ASSERT_EQ(ops.size(), 2u) << text;
  EXPECT_EQ(ops[0].role == "master", ops[1].role == "partner") << text;
  EXPECT_NE(ops[0].role, ops[1].role);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ops[i].partner, guids[1 - i]) << "each piece points at the other";
    EXPECT_EQ(ops[i].partnerId, ops[1 - i].id) << "with the other's operation id";
  }
}

// A plank of machinings.txt or joints.txt: its ID and GUID, the sixteen numbers of
// each machining in its copy text, its operation lines.
struct CopiedPlank {
  std::string id, guid;
  std::vector<std::array<double, 16>> mcs;
  std::vector<std::string> ops;
};

std::vector<CopiedPlank> ReadCopiedPlanks(const std::string& text) {
  std::vector<CopiedPlank> planks;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("plank \"", 0) == 0) {
      const std::size_t close = line.find('"', 7);
      planks.push_back({line.substr(7, close - 7), close == std::string::npos ? "" : line.substr(close + 2), {}, {}});
      continue;
    }
    if (planks.empty()) continue;
    if (line.rfind("operation ", 0) == 0) planks.back().ops.push_back(line);
    if (line.rfind("<mc ", 0) != 0) continue;
    std::array<double, 16> par;
    for (int k = 0; k < 16; ++k) {
      const std::string key = " par" + std::to_string(k) + "=\"";
      const std::size_t at = line.find(key);
      par[k] = at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + key.size());
    }
    planks.back().mcs.push_back(par);
  }
  return planks;
}

// The user slides the front sill's first piece 0.3 east; the follow-up of that
// edit re-makes the cut pair, so the second piece's joint end follows.
TEST(Demo, TheSecondSillPieceFollowsTheUsersMoveOfTheFirst) {
  const SharedDemo& demo = PlayedDemo();
  const spapp::DemoOptions& options = demo.options;
  const SpHost::Host& host = demo.host;
  const spapp::DemoResult& result = demo.result;
  ASSERT_TRUE(result.status.ok) << result.status.error;
  for (const SpHost::LoggedFault& fault : host.LoggedFaults()) ADD_FAILURE() << SpHost::FormatFault(fault);

  const std::string text = apptest::ReadFile(options.outDir + "/" + spapp::kDemoProjectionFile);
  struct Piece {
    double x0, x1, length;
  };
  std::vector<Piece> pieces;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    Piece p{};
    if (std::sscanf(line.c_str(), "sill piece from x %lf to %lf, length %lf", &p.x0, &p.x1, &p.length) == 3)
      pieces.push_back(p);
  }
  const std::vector<CopiedPlank> planks = ReadCopiedPlanks(text);
  ASSERT_EQ(pieces.size(), 2u) << text;
  ASSERT_GE(planks.size(), 2u) << text;
  constexpr double kScarf = 0.6, kTol = 1e-4;
  EXPECT_NEAR(pieces[0].x0, 0.3, kTol) << "the first piece where the user left it\n" << text;
  EXPECT_NEAR(pieces[0].x1, 6.3, kTol) << "a 6 m stock length\n" << text;
  EXPECT_NEAR(pieces[1].x0, pieces[0].x1 - kScarf, kTol) << "the second piece's joint end followed\n" << text;
  EXPECT_NEAR(pieces[1].x1, 10.0, kTol) << text;
  EXPECT_NEAR(pieces[1].length, 10.0 - pieces[1].x0, kTol) << text;
  for (int k = 0; k < 2; ++k) {
    int jointEnds = 0;
    for (const std::array<double, 16>& par : planks[std::size_t(k)].mcs) jointEnds += par[0] == 113 || par[0] == 213;
    EXPECT_EQ(jointEnds, 1) << "each piece keeps its re-made joint end\n" << text;
  }
}

// On the upper floor a joist sunk 0.04 into a beam is grooved into it, and the
// back wall's sill, laid in two pieces, is joined into one; machinings.txt holds
// the planks as the add-on copies their machinings, and the plan shows one sill.
TEST(Demo, TheUpperFloorsJoistIsGroovedIntoTheBeamAndTheBackSillJoined) {
  const SharedDemo& demo = PlayedDemo();
  const spapp::DemoOptions& options = demo.options;
  const SpHost::Host& host = demo.host;
  const spapp::DemoResult& result = demo.result;
  ASSERT_TRUE(result.status.ok) << result.status.error;
  for (const SpHost::LoggedFault& fault : host.LoggedFaults()) ADD_FAILURE() << SpHost::FormatFault(fault);

  const std::string text = apptest::ReadFile(options.outDir + "/" + spapp::kDemoMachiningsFile);
  const std::vector<CopiedPlank> planks = ReadCopiedPlanks(text);
  struct Groove {
    double depth = 0, width = 0;
    int side = 0, op = 0;
  };
  std::vector<Groove> grooves;
  std::vector<std::string> ops;
  for (const CopiedPlank& plank : planks) {
    ops.insert(ops.end(), plank.ops.begin(), plank.ops.end());
    for (const std::array<double, 16>& par : plank.mcs)
      if (par[0] == 301) grooves.push_back({par[5], par[6], int(par[8]), int(par[15])});
  }
  ASSERT_EQ(planks.size(), 4u) << "the beam, the joist and the joined sill cut in two\n" << text;
  ASSERT_EQ(grooves.size(), 1u) << text;
  EXPECT_NEAR(grooves[0].depth, 0.04, 1e-9);
  EXPECT_NEAR(grooves[0].width, 0.045, 1e-9);
  EXPECT_EQ(grooves[0].side, 1) << "in the beam's top";
  EXPECT_NE(grooves[0].op, 0) << "kept by a groove operation";
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(),
                          [](const std::string& l) { return l.rfind("operation groove id ", 0) == 0; }),
            2)
      << "a master on the joist and its partner on the beam\n"
      << text;

  // The joined sill, cut again within its stock, runs the whole back wall in two
  // pieces; the plan draws the bed, the desk and
  // the three planks.
  const Int32 part = host.Db().FindLibPartByGuid(GS::Guid::Parse("B42736C9-1A6B-4166-BC7C-6F3634E90C73"));
  std::vector<double> lengths;
  std::size_t upperTrims = 0;
  for (const SpHost::Element& e : host.Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Object && e.rec.object().libInd == part &&
        e.rec.header().floorInd == 1) {
      if (IsTrim(e))
        ++upperTrims;
      else if (!IsRafter(e) && e.memo().idText.rfind(u"F1-", 0) != 0 && e.memo().idText.rfind(u"W6-", 0) != 0)
        lengths.push_back(e.rec.object().xRatio);
    }
  std::sort(lengths.begin(), lengths.end());
  ASSERT_EQ(lengths.size(), 5u) << "the beam, the joist, the sill's two pieces and the ridge board";
  EXPECT_LE(lengths.back(), 6.0 + 1e-6) << "the sill from x = 10 to x = 0 cut within its stock";
  EXPECT_EQ(apptest::Count(apptest::ReadFile(PlanOf(result.planFiles, 1)), "class=\"object\""),
            2u + 5u + 5u + 2u + (2u + 34u + 40u) + (3u + 19u + 14u + 13u) + upperTrims)
      << "the bed, the desk, the beam, the joist, the sill's two pieces, the ridge board, the five south rafters, the east "
         "rafter and the hip rafter; the floor F1's layers, joists and deck, the inner wall W6's layers, planks, "
         "sheets and pieces of insulation; the weatherboards' trims";
}

// Under the roof's east slope the user lays a rafter the same way; with it and the
// south slope's easternmost rafter selected, "Roof valley/hip beam" lays a
// C24-45x195 hip rafter (second top shape) along the south-east hip, and "Rafter
// endings" (shape 2, drip groove at the eave) cuts the south rafters, skipping the
// 45 x 220 one until it is done alone. Once the roof's planks are laid, the ridge
// board and the east and hip rafters get their IDs after the south rafters' (from
// R-010). roof.txt reads them back from the project.
TEST(Demo, TheHipRafterAndTheRaftersEndsAreReadBackInRoofTxt) {
  const apptest::ProgramDemo& demo = apptest::ProgramDemoPlayed();
  const spapp::DemoOptions& options = demo.options;
  const spapp::DemoResult& result = demo.result;
  ASSERT_TRUE(result.status.ok) << result.status.error;
  const std::string text = apptest::ReadFile(options.outDir + "/" + spapp::kDemoRoofFile);
  std::vector<std::string> planks;
  std::map<std::string, std::vector<std::string>> machinings;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("plank ", 0) == 0) planks.push_back(line);
    if (line.rfind("  machining ", 0) == 0 && !planks.empty()) machinings[planks.back()].push_back(line.substr(12));
  }
  ASSERT_EQ(planks.size(), 8u) << text;
  int ended = 0, hips = 0, ridges = 0;
  for (const std::string& p : planks) {
    const std::vector<std::string>& mcs = machinings[p];
    const auto count = [&](const char* prefix) {
      return std::count_if(mcs.begin(), mcs.end(), [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(p.rfind("plank \"-\"", 0), std::string::npos) << p << ": every roof plank has its ID";
    if (std::regex_search(p, std::regex("^plank \"R-00[1-5]\""))) {
      ++ended;
      EXPECT_EQ(count("101 angled end, begin"), 2) << p << ": the cut of angle C and the plumb cut at the eave";
      EXPECT_EQ(count("301 groove, bottom"), 1) << p << ": the drip groove";
      EXPECT_EQ(count("201 angled end, end"), p.rfind("plank \"R-001\"", 0) == 0 ? 1 : 0)
          << p << ": R-001's top cut at the ridge, made for its dimension drawing";
    } else if (p.find("from (4.000, 4.000, ") != std::string::npos) {
      ++ridges;
      EXPECT_EQ(count("305 sawing, top"), 1) << p << ": the ridge board's hip cut";
    } else if (count("305 sawing, top") == 1) {
      ++hips;
      EXPECT_NE(p.find("GL24h-45x195 width 0.045 height 0.195 from (10.4"), std::string::npos)
          << p << ": glulam in one length, from the south-east corner";
    }
  }
  EXPECT_EQ(ended, 5);
  EXPECT_EQ(hips, 1) << text;
  EXPECT_EQ(ridges, 1) << text;
  const std::string notices = apptest::ReadFile(options.outDir + "/" + spapp::kDemoNoticesFile);
  EXPECT_EQ(apptest::Count(notices, "Plank height different than used to set values - skipped (OBJ TYPE=Sparvik "
                                    "timber plank FLOOR=1 ID=R-003 "),
            1u)
      << "the rafter named by its ID\n"
      << notices;
}

// On the upper floor the user adds rafters through the plank palette: a drawing
// plane from three clicks on the underside of the roof's south slope, five
// C24-45x195 planks from the eave up the slope hanging from it by their top, the
// middle one changed to C24-45x220, then IDs from R-001 for the floor's planks.
TEST(Demo, TheRaftersHangUnderTheSouthSlopeWithTheirIds) {
  const apptest::ProgramDemo& demo = apptest::ProgramDemoPlayed();
  const spapp::DemoResult& result = demo.result;
  ASSERT_TRUE(result.status.ok) << result.status.error;

  SpHost::Host reread;
  std::string error;
  ASSERT_EQ(reread.LoadProject(result.projectFile, &error), NoError) << error;
  const SpHost::Model& db = reread.Db();
  const SpHost::Story* upper = db.FindStory(1);
  ASSERT_NE(upper, nullptr);
  // The underside of the south slope: it rises at 30 degrees from the eave (y =
  // -0.5) and stands on the walls' top (2.8 above the floor) at their outer face
  // (y = 0); n is its upward normal.
  const double slope = kPi / 6, ny = -std::sin(slope), nz = std::cos(slope);
  const double d = -(ny * -0.5 + nz * (upper->level + 2.8 - 0.5 * std::tan(slope)));
  for (const SpHost::Element& e : db.Elements()) {
    if (e.deleted || e.rec.header().floorInd != 1) continue;
    if (e.Type() == HostElemType::Roof) {
      EXPECT_NEAR(e.rec.roof().level + 0.5 * std::tan(e.rec.roof().mainSlope), 2.8, 1e-9) << "the roof on the walls";
    }
    if (e.Type() == HostElemType::Wall) {
      EXPECT_NEAR(e.rec.wall().height, 2.8, 1e-9) << "the walls' top";
    }
  }
  std::map<double, const SpHost::Element*> byX;
  for (const SpHost::Element& e : db.Elements())
    if (!e.deleted && e.Type() == HostElemType::Object && e.rec.header().floorInd == 1 && IsSouthRafter(e))
      byX[e.rec.object().pos.x] = &e;
  std::string found;
  for (const auto& [x, e] : byX)
    found += std::to_string(x) + " " + Utf8(e->memo().idText) + " " + Text(*e, "iElemGroup") + "\n";
  ASSERT_EQ(byX.size(), 5u) << found;
  int n = 0;
  for (const auto& [x, e] : byX) {
    ++n;
    const std::string id = Utf8(e->memo().idText);
    EXPECT_EQ(id, "R-00" + std::to_string(n)) << "numbered from the west, each its own";
    EXPECT_EQ(Text(*e, "iMatId"), n == 3 ? "C24-45x220" : "C24-45x195") << id;
    EXPECT_NEAR(Number(*e, "iTiltAngle"), slope, 1e-4) << id << ": up the slope";
    EXPECT_NEAR(std::fabs(std::remainder(e->rec.object().angle - kPi / 2, 2 * kPi)), 0, 1e-4) << id << ": northwards";
    const double height = Number(*e, "iHeight");
    EXPECT_NEAR(e->rec.object().pos.y, -0.5 + height * std::sin(slope), 1e-4) << id << ": its top from the eave";
    // In plan from the eave: R-002 to R-004 up to the ridge board's face (y 3.9775)
    // with their lower edge's square end, R-005 (east of the ridge board's end) up to
    // the hip; R-001 (west of it) 4 m, stretched 0.1 along its slope for its
    // dimension drawing.
    const double plans[] = {4 + 0.1 * std::cos(slope), 4.38, 4.3675, 4.38, 4.14};
    const double plan = plans[n - 1];
    EXPECT_NEAR(e->rec.object().xRatio, plan, 1e-4) << id << ": up the slope in plan";
    if (n >= 2 && n <= 4) {
      EXPECT_NEAR(-0.5 + plan + height * std::sin(slope), 4 - 0.0225, 1e-4) << id << ": against the ridge board";
    }
    // Its bottom line lies its height below the plane: the top touches the roof.
    const double z = upper->level + e->rec.object().level;
    EXPECT_NEAR(ny * e->rec.object().pos.y + nz * z + d, -height, 1e-4) << id;
  }
  const std::string plan = apptest::ReadFile(PlanOf(result.planFiles, 1));
  // Every rafter labelled: the joists' labels stand at the middles of their pieces
  // (x 3 and 7.9, the joists butted at x 5.94), clear of the rafters' middles.
  for (const char* id : {">R-001<", ">R-002<", ">R-003<", ">R-004<", ">R-005<"})
    EXPECT_EQ(Count(plan, id), 1u) << id << " labels its rafter in the upper floor's plan";
}

// On the ground floor a post is tenoned into a header on the machining palette's
// "Join to side", two crossing planks lapped and drilled where their middle planes
// meet and a groove added by line on the header; joints.txt holds the ground
// floor's planks as the host program reads them (their machinings in the add-on's
// copy text), and the planks' operations and machinings come back from the project
// file unchanged.
TEST(Demo, TheGroundFloorsJointsAreInJointsTxtAndSurviveTheProjectFile) {
  const SharedDemo& demo = PlayedDemo();
  const spapp::DemoOptions& options = demo.options;
  const SpHost::Host& host = demo.host;
  const spapp::DemoResult& result = demo.result;
  ASSERT_TRUE(result.status.ok) << result.status.error;
  for (const SpHost::LoggedFault& fault : host.LoggedFaults()) ADD_FAILURE() << SpHost::FormatFault(fault);

  // joints.txt: each plank's machinings by type code with the operation id they
  // carry (par15), and its operations.
  const std::string text = apptest::ReadFile(options.outDir + "/" + spapp::kDemoJointsFile);
  std::map<std::string, std::vector<std::pair<int, int>>> mcs;  // plank ID -> (type, op id)
  std::map<std::string, std::vector<std::string>> ops;
  for (const CopiedPlank& plank : ReadCopiedPlanks(text)) {
    ops[plank.id].insert(ops[plank.id].end(), plank.ops.begin(), plank.ops.end());
    for (const std::array<double, 16>& par : plank.mcs)
      mcs[plank.id].push_back({int(par[0]), std::max(0, int(par[15]))});
  }
  auto count = [&](const std::string& id, std::initializer_list<int> types) {
    int n = 0;
    for (const auto& [type, op] : mcs[id]) n += std::find(types.begin(), types.end(), type) != types.end();
    return n;
  };
  EXPECT_EQ(count("POST-1", {112, 212}), 1) << "the tenon on the post\n" << text;
  EXPECT_EQ(count("HEADER-1", {400}), 1) << "the side mortise in the header\n" << text;
  // The machining palette's steps: the drillings where the crossing planks' middle
  // planes meet, through from the top, and the groove added by line on the header.
  EXPECT_EQ(count("LAP-1", {302}), 1) << text;
  EXPECT_EQ(count("LAP-2", {302}), 1) << text;
  EXPECT_EQ(count("HEADER-1", {301}), 1) << "the groove by line\n" << text;
  ASSERT_EQ(ops["POST-1"].size(), 1u) << text;
  EXPECT_EQ(ops["POST-1"][0].rfind("operation tenon id ", 0), 0u) << text;
  for (const char* lapped : {"LAP-1", "LAP-2"}) {
    ASSERT_EQ(count(lapped, {301}), 1) << lapped << "\n" << text;
    ASSERT_EQ(ops[lapped].size(), 1u) << text;
    int id = 0;
    ASSERT_EQ(std::sscanf(ops[lapped][0].c_str(), "operation lap id %d", &id), 1) << ops[lapped][0];
    for (const auto& [type, op] : mcs[lapped])
      if (type == 301) {
        EXPECT_EQ(op, id) << lapped << ": the groove carries its lap operation's id";
      }
  }
  // The lap was made on the "Lap joint" page, its A then changed to 0.01 in edit
  // mode: the lap plane lies 0.01 off the middle, so the two grooves differ in depth.
  {
    double depth[2] = {0, 0};
    int n = 0;
    std::istringstream lines(text);
    bool lap = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("plank \"", 0) == 0) lap = line.rfind("plank \"LAP-", 0) == 0;
      const std::size_t at = line.find("par5=\"");
      if (lap && n < 2 && line.find("par0=\"301\"") != std::string::npos && at != std::string::npos)
        depth[n++] = std::atof(line.c_str() + at + 6);
    }
    ASSERT_EQ(n, 2) << text;
    EXPECT_NEAR(std::fabs(depth[0] - depth[1]), 0.02, 1e-6) << "the edited A moved the lap plane\n" << text;
  }
  // The project read back holds the same operation blocks and machinings.
  SpHost::Host reread;
  std::string error;
  ASSERT_EQ(reread.LoadProject(result.projectFile, &error), NoError) << error;
  std::map<std::string, const SpHost::Element*> before, after;
  for (const SpHost::Element& e : host.Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Object && e.rec.header().floorInd == 0)
      before[GS::Guid(e.rec.header().guid).ToString()] = &e;
  for (const SpHost::Element& e : reread.Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Object && e.rec.header().floorInd == 0)
      after[GS::Guid(e.rec.header().guid).ToString()] = &e;
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [guid, e] : before) {
    ASSERT_EQ(after.count(guid), 1u) << guid;
    ASSERT_EQ(after[guid]->userData().size(), e->userData().size()) << guid;
    for (const auto& [addOn, block] : e->userData())
      EXPECT_EQ(after[guid]->userData().at(addOn).bytes, block.bytes) << guid << ": its data block through the file";
  }
}

// The porch converted into planks of its sizes with the originals deleted, the stud
// multiplied along the inner wall at 0.6, the beam grooved by the three joists
// resting 0.04 deep in it; "List planks (CSV)" run from the main palette lists every
// plank of the project with its grooves.
TEST(Demo, ThePorchBecomesPlanksTheStudIsMultipliedAndPlanksCsvListsEveryPlank) {
  const SharedDemo& demo = PlayedDemo();
  const spapp::DemoOptions& options = demo.options;
  const SpHost::Host& host = demo.host;
  const spapp::DemoResult& result = demo.result;
  ASSERT_TRUE(result.status.ok) << result.status.error;
  for (const SpHost::LoggedFault& fault : host.LoggedFaults()) ADD_FAILURE() << SpHost::FormatFault(fault);
  SpHost::Host reread;
  std::string error;
  ASSERT_EQ(reread.LoadProject(result.projectFile, &error), NoError) << error;
  EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Column, 0), 2)
      << "the posts and the stud are gone; the two columns the foundation plan marks stay";
  EXPECT_EQ(ModelCount(reread.Db(), HostElemType::Beam, 0), 0) << "the beam and the joists are gone";

  // porch.txt: a line per plank (kind, ID, material, sizes, ends), then its copy text.
  struct Listed {
    std::string kind, id, material;
    double width = 0, height = 0, length = 0, x = 0, y = 0;
  };
  const std::string text = apptest::ReadFile(options.outDir + "/" + spapp::kDemoPorchFile);
  std::vector<Listed> listed;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("porch ", 0) != 0 && line.rfind("stud ", 0) != 0) continue;
    Listed l;
    char id[64] = "", material[64] = "";
    char kind[8] = "";
    double z = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%7s \"%63[^\"]\" %63s width %lf height %lf length %lf from (%lf, %lf, %lf)",
                          kind, id, material, &l.width, &l.height, &l.length, &l.x, &l.y, &z),
              9)
        << line;
    l.kind = kind;
    l.id = id;
    l.material = material;
    listed.push_back(l);
  }
  const std::vector<CopiedPlank> copied = ReadCopiedPlanks(text);
  ASSERT_EQ(copied.size(), listed.size()) << text;
  std::map<std::string, int> porchMaterials;
  std::vector<double> studYs;
  const CopiedPlank* beam = nullptr;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].id.rfind("P-0", 0), 0u) << "renumbered with the floor\n" << text;
    EXPECT_EQ(copied[i].id, listed[i].id);
    if (listed[i].kind == "porch") ++porchMaterials[listed[i].material];
    if (listed[i].kind == "stud") studYs.push_back(listed[i].y);
    if (listed[i].material == "GL30c-90x270") beam = &copied[i];
  }
  EXPECT_EQ(porchMaterials, (std::map<std::string, int>{{"C24-45x195", 3}, {"GL30c-140x140", 2}, {"GL30c-90x270", 1}}))
      << text;
  ASSERT_EQ(studYs.size(), 5u) << "the stud and four copies\n" << text;
  std::sort(studYs.begin(), studYs.end());
  for (std::size_t i = 1; i < studYs.size(); ++i) EXPECT_NEAR(studYs[i] - studYs[i - 1], 0.6, 1e-6) << text;
  ASSERT_NE(beam, nullptr) << text;
  int grooves = 0;
  for (const std::array<double, 16>& par : beam->mcs)
    if (par[0] == 301) {
      ++grooves;
      EXPECT_NEAR(par[5], 0.04, 1e-9) << "as deep as the joist rests";
      EXPECT_NEAR(par[6], 0.045, 1e-9) << "as wide as the joist";
    }
  EXPECT_EQ(grooves, 3) << "one per joist\n" << text;

  // planks.csv, written once the house is framed: a section per row layout (title,
  // header, rows of the header's fields), a plank row for every timber plank of the
  // house, the walls' and floors' framing and the window trims with them, sizes in
  // millimetres and the material by its id; a row per groove.
  const std::string csv = apptest::ReadFile(options.outDir + "/" + spapp::kDemoPlanksCsvFile);
  std::map<std::string, std::vector<std::vector<std::string>>> sections;
  std::map<std::string, std::size_t> headerFields;
  std::vector<std::string> titles;
  {
    std::istringstream rows(csv);
    const auto split = [](const std::string& row) {
      std::vector<std::string> fields;
      for (std::size_t from = 0;;) {
        const std::size_t semi = row.find(';', from);
        fields.push_back(row.substr(from, semi - from));
        if (semi == std::string::npos) return fields;
        from = semi + 1;
      }
    };
    std::string title;
    for (std::string row; std::getline(rows, row);) {
      if (row.empty()) {
        title.clear();
      } else if (title.empty()) {
        title = row;
        titles.push_back(title);
        std::string header;
        ASSERT_TRUE(std::getline(rows, header)) << title;
        headerFields[title] = split(header).size();
      } else {
        sections[title].push_back(split(row));
        EXPECT_EQ(sections[title].back().size(), headerFields[title]) << title << ": " << row;
      }
    }
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"planks", "grooves", "tenons", "other machinings"})) << csv;
  const Int32 part = reread.Db().FindLibPartByGuid(GS::Guid::Parse("B42736C9-1A6B-4166-BC7C-6F3634E90C73"));
  std::set<std::string> guids;
  // The house's two floors; the drawing floor's projection copies are drawings, no
  // planks to list.
  for (const SpHost::Element& e : reread.Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Object && e.rec.object().libInd == part && e.rec.header().floorInd <= 1)
      guids.insert(GS::Guid(e.rec.header().guid).ToString());
  std::set<std::string> listedGuids, ids;
  int framing = 0;
  for (const std::vector<std::string>& row : sections["planks"]) {
    ASSERT_EQ(row.size(), 7u);
    listedGuids.insert(row[1]);
    ids.insert(row[0]);
    framing += row[0].rfind("W", 0) == 0;
    EXPECT_EQ(row[2].find(' '), std::string::npos) << "the material by its id: " << row[2];
    // Sections from 22 x 45 trims to 90 x 270 beams in millimetres, of timber about
    // 0.4 to 0.5 kg/l (a trim's bevelled section lighter than its box).
    EXPECT_TRUE(std::atof(row[4].c_str()) >= 22 && std::atof(row[5].c_str()) <= 270) << row[4] << " x " << row[5];
    const double kgPerMetre = std::atof(row[6].c_str());
    EXPECT_TRUE(kgPerMetre > 0.1 && kgPerMetre < 12) << row[0] << ": " << row[6];
  }
  EXPECT_EQ(listedGuids, guids) << "a row per timber plank of the saved project";
  EXPECT_EQ(sections["planks"].size(), guids.size()) << "each plank once";
  EXPECT_GT(framing, 100) << "the walls' framing is listed";
  for (const Listed& l : listed) EXPECT_EQ(ids.count(l.id), 1u) << l.id << " in planks.csv";
  EXPECT_GE(sections["grooves"].size(), 4u) << "the porch beam's three and the upper floor's beam's one\n" << csv;

  // The listing page over the whole model: "Material list" with a row per plank ID,
  // which its status line counts; "CNC..." with nothing selected: every plank of the
  // house in the BTLx file, and never a board.
  const std::string listing = apptest::ReadFile(options.outDir + "/listing.csv");
  std::istringstream listingRows(listing);
  std::string listingHeading;
  ASSERT_TRUE(std::getline(listingRows, listingHeading)) << "the page's listing wrote the file";
  EXPECT_EQ(listingHeading, "ID;material;section;length mm;count;volume m3");
  int idRows = 0;
  for (std::string row; std::getline(listingRows, row);)
    idRows += row.rfind("subtotal;", 0) != 0 && row.rfind("total;", 0) != 0;
  EXPECT_GT(idRows, 0) << listing;
  EXPECT_EQ(apptest::ReadFile(options.outDir + "/listing-status.txt"),
            "Worked on " + std::to_string(idRows) + " element(s).");
  const std::string btlx = apptest::ReadFile(options.outDir + "/house.btlx");
  ASSERT_NE(btlx.find("<BTLx"), std::string::npos) << "the page's machine file";
  for (const std::string& guid : guids) EXPECT_NE(btlx.find(guid), std::string::npos) << guid << " in house.btlx";
  const Int32 boardPart = reread.Db().FindLibPartByGuid(GS::Guid::Parse("4C1329E6-90D9-4203-972D-7B096B3D93E6"));
  std::size_t boards = 0;
  for (const SpHost::Element& e : reread.Db().Elements()) {
    if (e.deleted || e.Type() != HostElemType::Object || e.rec.object().libInd != boardPart) continue;
    ++boards;
    EXPECT_EQ(btlx.find(GS::Guid(e.rec.header().guid).ToString()), std::string::npos) << "a board in house.btlx";
  }
  EXPECT_GT(boards, 0u) << "the walls' boards are there, and left out";
}

// The listing page's printing dialog, run twice in layout mode: a layout per print
// frame of the model on the A1 master with its title block, each holding its one
// drawing at 1:50; the second run found them all again.
TEST(Demo, ThePrintingDialogLaysEachDrawingOutOnAnA1SheetOfItsOwn) {
  const SharedDemo& demo = PlayedDemo();
  const spapp::DemoOptions& options = demo.options;
  const SpHost::Model& db = demo.host.Db();
  ASSERT_TRUE(demo.result.status.ok) << demo.result.status.error;
  std::vector<const HostDatabaseInfo*> layouts;
  for (const HostDatabaseInfo& d : db.databases)
    if (d.typeID == HostDatabaseType::Layout) layouts.push_back(&d);
  ASSERT_EQ(layouts.size(), 9u) << "seven wall drawings and two truss drawings, none added by the second run";
  int walls = 0;
  std::vector<std::string> trusses;
  for (size_t i = 0; i < layouts.size(); ++i) {
    const HostDatabaseInfo& layout = *layouts[i];
    std::string name;  // the demo's names are ASCII
    for (const char16_t* c = layout.name; *c != 0; ++c) name += static_cast<char>(*c);
    const HostDatabaseInfo* master = db.FindDatabase(HostDatabaseType::MasterLayout, layout.masterLayoutUnId);
    ASSERT_NE(master, nullptr) << name;
    EXPECT_EQ(std::u16string(master->name), u"A1 Wall drawing") << name;
    std::vector<const SpHost::Element*> drawings;
    for (const SpHost::Element& e : db.Elements())
      if (!e.deleted && e.database == layout.databaseUnId && e.Type() == HostElemType::Drawing) drawings.push_back(&e);
    ASSERT_EQ(drawings.size(), 1u) << name << ": the first run's drawing replaced, not kept beside the new one";
    EXPECT_DOUBLE_EQ(drawings[0]->rec.drawing().magnification, 1.0 / 50) << name;
    // Wall and truss drawings alike stand centred across the printable width (within
    // 10 mm on paper: the placement measures the content by its own box, the capture
    // by the texts' estimated extents).
    SpHost::DrawingData content;
    std::string error;
    ASSERT_TRUE(SpHost::DecodeDrawingData(drawings[0]->memo().drafting().drawingData, content, &error))
        << name << ": " << error;
    const HostLayoutInfo* page = db.FindLayoutInfo(layout.databaseUnId);
    ASSERT_NE(page, nullptr) << name;
    const HostDrawingPart& placed = drawings[0]->rec.drawing();
    const double middle = placed.origin.x + (content.box.xMin + content.box.xMax) / 2 * placed.magnification;
    EXPECT_NEAR(middle * 1000, (page->leftMargin + page->sizeX - page->rightMargin) / 2, 10.0) << name;
    // The sheet: the paper, the title block's texts filled, the drawing.
    const std::string sheet = apptest::ReadFile(options.outDir + "/layout-" + std::to_string(i + 1) + ".svg");
    if (name.rfind("Truss", 0) == 0) trusses.push_back(name);
    if (name.rfind("Elem drawing W", 0) == 0) {
      ++walls;
      // The studs' label, 2.5 mm on the plan at 1:50, is 0.125 m in the model, drawn
      // in hundredths: its letters are 2.5 mm on the sheet at 1:50.
      const size_t label = sheet.find(">Studs c/c</text>");
      ASSERT_NE(label, std::string::npos) << name;
      const size_t size = sheet.rfind("font-size=\"", label);
      ASSERT_NE(size, std::string::npos) << name;
      EXPECT_EQ(sheet.substr(size, 17), "font-size=\"12.5\" ") << name;
    }
    EXPECT_NE(sheet.find("width=\"841mm\" height=\"594mm\""), std::string::npos) << name;
    EXPECT_NE(sheet.find(">Sample house</text>"), std::string::npos) << name;
    EXPECT_NE(sheet.find(">" + name + "</text>"), std::string::npos) << name;
    EXPECT_NE(sheet.find(">Scale 1:50</text>"), std::string::npos) << name;
    EXPECT_EQ(sheet.find("<LAYOUTNAME>"), std::string::npos) << name;
    EXPECT_NE(sheet.find("class=\"drawing\""), std::string::npos) << name;
  }
  EXPECT_EQ(walls, 7);
  EXPECT_EQ(trusses, (std::vector<std::string>{"Truss T1", "Truss T2"}));
  EXPECT_FALSE(std::filesystem::exists(options.outDir + "/layout-10.svg"));
}

// The main palette's rendering button, Shift held, saved the whole model in 3D as
// COLLADA named after the project: every body in triangles, the planks among them.
TEST(Demo, TheRenderingButtonSavesTheWholeModelWithItsPlanksAsDae) {
  const SharedDemo& demo = PlayedDemo();
  const spapp::DemoOptions& options = demo.options;
  const SpHost::Host& host = demo.host;
  const spapp::DemoResult& result = demo.result;
  ASSERT_TRUE(result.status.ok) << result.status.error;
  EXPECT_EQ(std::filesystem::path(spapp::kDemoDaeFile).stem(), std::filesystem::path(result.projectFile).stem());
  const std::string dae = options.outDir + "/" + spapp::kDemoDaeFile;
  ASSERT_TRUE(std::filesystem::is_regular_file(dae));
  EXPECT_TRUE(std::filesystem::is_directory(options.outDir + "/sample_dae_textures"));

  const apptest::XmlNode root = apptest::XmlNode::Parse(apptest::ReadFile(dae), "COLLADA");
  ASSERT_FALSE(root.IsEmpty()) << "a well-formed COLLADA document";
  EXPECT_STREQ(root.GetAttr("version"), "1.4.1");
  const apptest::XmlNode geometries = root.GetChildByName("library_geometries");
  std::map<std::string, int> bodies;  // per material (element kind)
  int triangles = 0;
  for (int i = 0; i < geometries.GetChildCount(); ++i) {
    const apptest::XmlNode list = geometries.GetChild(i).GetChildByName("mesh").GetChildByName("triangles");
    ASSERT_FALSE(list.IsEmpty()) << "geometry " << i;
    const int count = std::atoi(list.GetAttr("count"));
    const char* p = list.GetChildByName("p").GetText();
    std::istringstream in(p != nullptr ? p : "");
    int values = 0, v = 0;
    while (in >> v) ++values;
    EXPECT_EQ(values, count * 6) << "three corners of two indices each, geometry " << i;
    EXPECT_GT(count, 0);
    triangles += count;
    ++bodies[list.GetAttr("material")];
  }
  EXPECT_GT(triangles, 0);
  for (const char* kind : {"kind-Wall", "kind-Slab", "kind-Roof", "kind-Object"})
    EXPECT_GT(bodies[kind], 0) << kind << " in the file";
  EXPECT_EQ(bodies["kind-Column"], 2) << "the porch went into planks; the columns are the two the foundation's pads stand under";
  EXPECT_EQ(bodies["kind-Beam"], 8) << "the porch went into planks; the beams are the roof's fascia boards";

  // Every timber plank of the house's two floors has a body of its own (one, however
  // its cuts split it), named by its ID and timber: the file is saved last, so the
  // walls' framing ("Create planks": studs, plates, noggings, lintels) and the user's
  // copy of a stud are in it.
  const Int32 part = host.Db().FindLibPartByGuid(GS::Guid::Parse("B42736C9-1A6B-4166-BC7C-6F3634E90C73"));
  std::map<std::string, int> planks;  // node name -> planks of that name
  int saved = 0;
  for (const SpHost::Element& e : host.Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Object && e.rec.object().libInd == part &&
        e.rec.header().floorInd <= 1 && !IsTrim(e)) {  // the trims show their paint's colour
      const std::string id = Utf8(e.memo().idText);
      ++planks[(id.empty() ? "" : id + " ") + Text(e, "iMatId")];
      ++saved;
    }
  EXPECT_GT(saved, 200);
  std::set<std::string> plankNames;
  for (const auto& [name, count] : planks) plankNames.insert(name);
  int timber = 0;
  for (const auto& [material, count] : bodies) timber += material.rfind("timber-", 0) == 0 ? count : 0;
  EXPECT_GE(timber, saved) << "the planks by their timber's material";

  // Every node has a name, and binds a material of a kind or a timber that the file
  // lists by name; a plank's node says its ID and its timber.
  std::map<std::string, std::string> materials;  // id -> name
  const apptest::XmlNode library = root.GetChildByName("library_materials");
  for (int i = 0; i < library.GetChildCount(); ++i)
    materials[library.GetChild(i).GetAttr("id")] = library.GetChild(i).GetAttr("name");
  const apptest::XmlNode scene = root.GetChildByName("library_visual_scenes").GetChildByName("visual_scene");
  ASSERT_EQ(scene.GetChildCount(), geometries.GetChildCount());
  bool namedPlank = false;
  std::set<std::string> nodeNames;
  for (int i = 0; i < scene.GetChildCount(); ++i) {
    const apptest::XmlNode node = scene.GetChild(i);
    const std::string name = node.GetAttr("name") != nullptr ? node.GetAttr("name") : "";
    EXPECT_FALSE(name.empty()) << "node " << i;
    const apptest::XmlNode bound = node.GetChildByName("instance_geometry")
                              .GetChildByName("bind_material")
                              .GetChildByName("technique_common")
                              .GetChildByName("instance_material");
    const std::string material = bound.GetAttr("symbol") != nullptr ? bound.GetAttr("symbol") : "";
    ASSERT_EQ(materials.count(material), 1u) << "node " << i << " binds " << material;
    EXPECT_FALSE(materials[material].empty());
    namedPlank = namedPlank || name == "P-006 C24-45x145";
    --planks[name];
    nodeNames.insert(name);
    // A timber's node says which plank it is: its ID before its material.
    if (material.rfind("timber-", 0) == 0) {
      EXPECT_NE(name, materials[material]) << "a plank without an ID, node " << i;
    }
  }
  // The user hid the framed elements' host walls and slab and the elements' layer
  // objects before the export (and showed them again after it): the file holds the
  // framing, not the solids it stands in for. The windows are bodies of their own.
  const SpHost::Model& db = host.Db();
  const Int32 sources = db.SearchAttribute(HostAttrType::Layer, "Framed sources");
  const Int32 layerObjects = db.SearchAttribute(HostAttrType::Layer, "Element layers");
  ASSERT_GT(sources, 0);
  ASSERT_GT(layerObjects, 0);
  const Int32 layerPart = db.FindLibPartByGuid(GS::Guid::Parse("62E4BE5A-8A8D-4332-BCEF-576D35CFDF77"));
  int walls = 0, hiddenWalls = 0, windows = 0, hiddenLayerObjects = 0;
  for (const SpHost::Element& e : db.Elements()) {
    if (e.deleted || !IsNullGuid(e.database)) continue;
    walls += e.Type() == HostElemType::Wall;
    hiddenWalls += e.Type() == HostElemType::Wall && e.rec.header().layer == sources;
    windows += e.Type() == HostElemType::Window;
    if (e.Type() == HostElemType::Object && e.rec.object().libInd == layerPart) {
      EXPECT_EQ(e.rec.header().layer, layerObjects) << Utf8(e.memo().idText);
      ++hiddenLayerObjects;
      EXPECT_EQ(nodeNames.count(Utf8(e.memo().idText) + " Object"), 0u) << "a layer object in the file";
    }
  }
  EXPECT_EQ(hiddenWalls, 6) << "W1 to W6's host walls";
  EXPECT_GT(hiddenLayerObjects, 20);
  EXPECT_EQ(bodies["kind-Wall"], walls - hiddenWalls);
  EXPECT_EQ(bodies["kind-Slab"], 1) << "the ground floor's slab; the upper floor's is F1's source";
  EXPECT_EQ(bodies["kind-Window"], windows);
  EXPECT_TRUE(namedPlank) << "a sill plate: its ID and its timber";
  // The sheets show their own colours in 3D too: OSB in at least two shades, each a
  // material of its own named by what it is, never by its colour's figures.
  int osbShades = 0;
  for (const auto& [id, name] : materials) {
    osbShades += id.rfind("colour-", 0) == 0 && name.rfind("OSB3-12", 0) == 0;
    EXPECT_FALSE(std::regex_search(name, std::regex("[0-9.]+ [0-9.]+ [0-9.]+"))) << "a colour in the name: " << name;
  }
  EXPECT_GE(osbShades, 2);
  // Each sheet material in its own colours, from the materials data: gypsum a
  // white-grey, OSB straw, the insulation batts yellow, no colour shared by two of
  // them; the insulation's node says its ID and its material.
  std::map<std::string, std::string> colourOf;  // material id -> its diffuse colour
  const apptest::XmlNode effects = root.GetChildByName("library_effects");
  for (int i = 0; i < effects.GetChildCount(); ++i) {
    const apptest::XmlNode effect = effects.GetChild(i);
    const char* colour = effect.GetChildByName("profile_COMMON")
                             .GetChildByName("technique")
                             .GetChildByName("lambert")
                             .GetChildByName("diffuse")
                             .GetChildByName("color")
                             .GetText();
    const std::string id = effect.GetAttr("id");
    colourOf[id.substr(0, id.size() - std::strlen("-effect"))] = colour != nullptr ? colour : "";
  }
  std::map<std::string, std::set<std::string>> sheetColours;  // material -> its shades' colours
  for (const auto& [id, name] : materials)
    if (id.rfind("colour-", 0) == 0) sheetColours[name.substr(0, name.find(" shade"))].insert(colourOf[id]);
  struct Look {
    const char* material;
    double minRed, maxRed, minGreen, maxGreen, minBlue, maxBlue;
  } looks[] = {{"Gypsum-12.5", 0.75, 1, 0.75, 1, 0.75, 1},
               {"OSB3-12", 0.6, 0.95, 0.45, 0.8, 0.25, 0.55},
               {"MW-195", 0.85, 1, 0.7, 0.9, 0, 0.4}};
  std::map<std::string, std::string> owner;  // colour -> the material showing it
  for (const Look& look : looks) {
    SCOPED_TRACE(look.material);
    EXPECT_FALSE(sheetColours[look.material].empty());
    for (const std::string& colour : sheetColours[look.material]) {
      double r = -1, g = -1, b = -1;
      std::istringstream(colour) >> r >> g >> b;
      EXPECT_TRUE(r >= look.minRed && r <= look.maxRed && g >= look.minGreen && g <= look.maxGreen &&
                  b >= look.minBlue && b <= look.maxBlue)
          << colour;
      EXPECT_TRUE(owner.emplace(colour, look.material).second) << colour << " shown by " << owner[colour] << " too";
    }
  }
  EXPECT_EQ(nodeNames.count("W1#13 MW-195"), 1u) << "W1's insulation by its ID and material";
  for (const std::string& name : nodeNames)
    EXPECT_FALSE(std::regex_search(name, std::regex("#[0-9]+ Object$"))) << "a board named by its kind: " << name;
  for (const auto& [name, missing] : planks) {
    if (plankNames.count(name) == 0) continue;
    EXPECT_EQ(missing, 0) << "planks of that name without a body (> 0) or with more than one (< 0): " << name;
  }

  // The README's 3D picture is rendered from this file: its converter reads every
  // triangle into one mesh per material.
  const std::string pov = options.outDir + "/house.pov";
  const std::string convert = "python3 '" SPARVIK_SOURCE_DIR "/scripts/dae-to-pov.py' '" + dae + "' '" + pov + "'";
  ASSERT_EQ(std::system(convert.c_str()), 0) << convert;
  const std::string pictured = apptest::ReadFile(pov);
  EXPECT_EQ(apptest::Count(pictured, "mesh2 {"), bodies.size()) << "one mesh per material";
  std::size_t faces = 0;
  for (std::size_t at = pictured.find("face_indices { "); at != std::string::npos;
       at = pictured.find("face_indices { ", at + 1))
    faces += std::size_t(std::atol(pictured.c_str() + at + 15));
  EXPECT_EQ(faces, std::size_t(triangles));
  EXPECT_NE(pictured.find("camera { orthographic"), std::string::npos);
}

// The house as a carpenter builds it: no two planks of the saved project share
// wood. Each plank's body is the host's, cut by its machinings, so a tenon sits in
// its mortise, a lap in its housing, an end against the face it was cut to and the
// front sill's two scarfed pieces each on the other's halving, touching and no more.
// A plank's box in the pairs' listing, in millimetres, so that a pair reads as where it lies.
std::string Box(const double lo[3], const double hi[3]) {
  char text[128];
  std::snprintf(text, sizeof text, " [x %.0f..%.0f y %.0f..%.0f z %.0f..%.0f]", lo[0] * 1e3, hi[0] * 1e3, lo[1] * 1e3,
                hi[1] * 1e3, lo[2] * 1e3, hi[2] * 1e3);
  return text;
}

TEST(Demo, NoTwoPlanksOfTheHouseShareWood) {
  const apptest::ProgramDemo& demo = apptest::ProgramDemoPlayed();
  const spapp::DemoResult& result = demo.result;
  ASSERT_TRUE(result.status.ok) << result.status.error;
  SpHost::Host reader;
  std::string error;
  ASSERT_EQ(reader.LoadProject(result.projectFile, &error), NoError) << error;
  const SpHost::Model& saved = reader.Db();
  struct Plank {
    std::string id, name;
    SpHost::PlankCutBody body;
    double lo[3], hi[3];
  };
  std::vector<Plank> planks;
  for (const SpHost::Element& e : saved.Elements()) {
    Plank p;
    if (e.deleted || !SpHost::TimberPlankBody(saved, e, p.body)) continue;
    p.id = Utf8(e.memo().idText);
    p.name = p.id + " " + Text(e, "iMatId") + " (story " + std::to_string(e.rec.header().floorInd) + ")";
    for (int k = 0; k < 3; ++k) p.lo[k] = 1e9, p.hi[k] = -1e9;
    for (const SpHost::ConvexCell& c : p.body.cells)
      for (const SpHost::Point3& v : c.Vertices()) {
        const double at[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) p.lo[k] = std::min(p.lo[k], at[k]), p.hi[k] = std::max(p.hi[k], at[k]);
      }
    planks.push_back(std::move(p));
  }
  EXPECT_GT(planks.size(), 200u);
  // A cubic millimetre: far above the rounding of faces that touch, far below any
  // joint a carpenter would notice.
  constexpr double kShared = 1e-9;
  int touching = 0;
  int sharing = 0;
  std::string found;
  for (std::size_t i = 0; i < planks.size(); ++i)
    for (std::size_t j = i + 1; j < planks.size(); ++j) {
      const Plank &a = planks[i], &b = planks[j];
      bool apart = false;
      for (int k = 0; k < 3; ++k) apart = apart || a.hi[k] <= b.lo[k] || b.hi[k] <= a.lo[k];
      if (apart) continue;
      ++touching;
      double shared = 0;
      for (const SpHost::ConvexCell& x : a.body.cells)
        for (const SpHost::ConvexCell& y : b.body.cells) shared += SpHost::CommonVolume(x, y);
      if (shared < kShared) continue;
      ++sharing;
      found += "  " + a.name + Box(a.lo, a.hi) + " and " + b.name + Box(b.lo, b.hi) + ": " +
               std::to_string(shared * 1e6) + " cm3\n";
    }
  EXPECT_GT(touching, 200) << "planks whose boxes meet (257: plates, studs, noggings and lintels that touch)";
  EXPECT_EQ(sharing, 0) << "the pairs sharing wood:\n" << found;
}

}  // namespace

namespace {

// The blocks of weatherboards.txt by opening: the line naming the opening and its sets.
std::map<std::string, std::string> TrimBlocks(const std::string& text) {
  std::map<std::string, std::string> out;
  std::string key;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  window ", 0) == 0 || line.rfind("  door ", 0) == 0) {
      key = line.substr(line.find(' ', 2) + 1, 36);
    } else if (line.rfind("wall ", 0) == 0 || line.rfind("#", 0) == 0) {
      key.clear();
      continue;
    }
    if (!key.empty()) out[key] += line + "\n";
  }
  return out;
}

// The x values of the block's face points: its lines' and its planks' ends, in order.
std::vector<double> TrimXs(const std::string& block) {
  std::vector<double> xs;
  for (const char* tag : {"line (", "from (", "to ("}) {
    for (std::size_t at = block.find(tag); at != std::string::npos; at = block.find(tag, at + 1))
      xs.push_back(std::atof(block.c_str() + at + std::strlen(tag)));
  }
  return xs;
}

}  // namespace

// Weatherboards on both floors' outer walls from the weatherboard palette; the upper
// floor's front-wall window at 7 m moved 0.4 along its wall: its trims follow it and
// every other set stays as it was (weatherboards.txt against the project saved just
// before the move).
TEST(Demo, TheMovedWindowsTrimsFollowItAndTheOtherSetsStay) {
  const apptest::ProgramDemo& demo = apptest::ProgramDemoPlayed();
  const spapp::DemoOptions& options = demo.options;
  const spapp::DemoResult& result = demo.result;
  ASSERT_TRUE(result.status.ok) << result.status.error;
  const std::string after = apptest::ReadFile(options.outDir + "/" + spapp::kDemoWeatherboardsFile);
  SpHost::Host saved;
  std::string error;
  ASSERT_EQ(saved.LoadProject(options.outDir + "/weatherboards-before.spproj", &error), NoError) << error;
  int sets = 0;
  const std::string before = spapp::DemoWeatherboardsText(saved.Db(), &sets);
  EXPECT_EQ(sets, 14) << "every opening of both floors' outer walls";
  EXPECT_EQ(apptest::Count(after, "type \"Casing 22x120 mitred\", distance 0.0470, material \"Paint - White\""), 14u)
      << after;
  const auto was = TrimBlocks(before), is = TrimBlocks(after);
  ASSERT_EQ(was.size(), 14u);
  ASSERT_EQ(is.size(), 14u);
  int moved = 0;
  for (const auto& [opening, block] : is) {
    ASSERT_EQ(was.count(opening), 1u) << opening;
    if (block == was.at(opening)) continue;
    ++moved;
    EXPECT_NE(block.find("at 7.400"), std::string::npos) << block;
    const std::vector<double> from = TrimXs(was.at(opening)), to = TrimXs(block);
    ASSERT_EQ(from.size(), to.size()) << block;
    ASSERT_FALSE(from.empty());
    for (std::size_t i = 0; i < from.size(); ++i) EXPECT_NEAR(to[i] - from[i], 0.4, 0.0015) << i << "\n" << block;
  }
  EXPECT_EQ(moved, 1) << "only the moved window's set changed";
  // "Quantity takeoff..." after the move: the listing script's weatherboard listing
  // totals every trim of both floors, and the page's status counts the planks the
  // listing was handed (the house's, trims included).
  const std::size_t trims = apptest::Count(after, "      plank \"");
  ASSERT_GT(trims, 0u) << after;
  const std::string takeoff = apptest::ReadFile(options.outDir + "/weatherboards.csv");
  const std::size_t total = takeoff.rfind("\ntotal;;;;");
  ASSERT_NE(total, std::string::npos) << takeoff;
  EXPECT_EQ(std::atoi(takeoff.c_str() + total + 10), int(trims)) << takeoff;
  const std::string status = apptest::ReadFile(options.outDir + "/weatherboard-takeoff.txt");
  ASSERT_EQ(status.rfind("Worked on ", 0), 0u) << status;
  EXPECT_GT(std::atoi(status.c_str() + 10), int(trims)) << status;
}

namespace {

// The fascia beam lines of fascias.txt by GUID: section and level.
std::map<std::string, std::string> FasciaBeams(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  beam ", 0) != 0 || line.size() < 43) continue;
    out[line.substr(7, 36)] = line.substr(45);
  }
  return out;
}

}  // namespace

// Fascias from the fascia palette: the type learned from a board and a soffit drawn at
// the south eave, laid along all four eaves of the hip roof and joined at the corners;
// a larger overhang moves the same beams out and down (fascias.txt against the
// project saved before the roof's edit).
TEST(Demo, TheFasciaBoardsFollowTheRoofsOverhang) {
  const apptest::ProgramDemo& demo = apptest::ProgramDemoPlayed();
  const spapp::DemoOptions& options = demo.options;
  const spapp::DemoResult& result = demo.result;
  ASSERT_TRUE(result.status.ok) << result.status.error;
  const std::string after = apptest::ReadFile(options.outDir + "/" + spapp::kDemoFasciasFile);
  SpHost::Host saved;
  std::string error;
  ASSERT_EQ(saved.LoadProject(options.outDir + "/fascias-before.spproj", &error), NoError) << error;
  int count = 0;
  const std::string before = spapp::DemoFasciasText(saved.Db(), &count);
  EXPECT_EQ(count, 8) << before;
  EXPECT_NE(after.find("type \"Eaves 22x195 + soffit\""), std::string::npos) << after;
  EXPECT_NE(after.find("automatic update on, types \"Eaves 22x195 + soffit\", 8 beams"), std::string::npos) << after;
  const auto was = FasciaBeams(before), is = FasciaBeams(after);
  ASSERT_EQ(was.size(), 8u) << before;
  ASSERT_EQ(is.size(), 8u) << after;
  for (const auto& [guid, line] : is) {
    ASSERT_EQ(was.count(guid), 1u) << "the same beams: " << guid;
    const bool board = line.rfind("0.022 x 0.195", 0) == 0;
    EXPECT_NE(was.at(guid).find(board ? "level 2.858" : "level 2.511"), std::string::npos) << was.at(guid);
    EXPECT_NE(line.find(board ? "level 2.742" : "level 2.396"), std::string::npos) << line;
    EXPECT_NE(line.find(board ? "-0.711" : "-0.627"), std::string::npos) << line;
  }
}

namespace {

// An ID label written on the plan, as the picture holds it: its corners (the
// picture's y down), its text's rough extent a character 0.6 of its height wide.
struct PictureLabel {
  std::string text;
  std::array<std::array<double, 2>, 4> corners;
};

std::vector<PictureLabel> IdLabelsOf(const std::string& svg) {
  std::vector<PictureLabel> out;
  const size_t group = svg.find("<g class=\"labels\">");
  if (group == std::string::npos) return out;
  const size_t end = svg.find("</g>", group);
  for (size_t at = svg.find("<text class=\"id\"", group); at < end; at = svg.find("<text class=\"id\"", at + 1)) {
    const size_t close = svg.find("</text>", at);
    const std::string tag = svg.substr(at, close - at);
    double size = 0, x = 0, y = 0, rotate = 0, scale = 0;
    const size_t f = tag.find("font-size=\""), t = tag.find("translate(");
    const size_t r = tag.find("rotate("), sc = tag.find("scale(");
    EXPECT_TRUE(f != std::string::npos && t != std::string::npos && sc != std::string::npos) << tag;
    if (f == std::string::npos || t == std::string::npos || sc == std::string::npos) continue;
    std::sscanf(tag.c_str() + f, "font-size=\"%lf\"", &size);
    std::sscanf(tag.c_str() + t, "translate(%lf %lf)", &x, &y);
    if (r != std::string::npos) std::sscanf(tag.c_str() + r, "rotate(%lf)", &rotate);
    std::sscanf(tag.c_str() + sc, "scale(%lf)", &scale);
    PictureLabel label;
    label.text = tag.substr(tag.rfind('>') + 1);
    const double h = size * scale, w = 0.6 * h * double(label.text.size());
    const double a = rotate * kPi / 180, c = std::cos(a), s = std::sin(a);
    const double box[4][2] = {{-w / 2, 0}, {w / 2, 0}, {w / 2, -h}, {-w / 2, -h}};
    for (int k = 0; k < 4; ++k)
      label.corners[size_t(k)] = {x + box[k][0] * c - box[k][1] * s, y + box[k][0] * s + box[k][1] * c};
    out.push_back(label);
  }
  return out;
}

// Whether two labels' boxes overlap: no side of either separates them.
bool Overlapping(const PictureLabel& a, const PictureLabel& b) {
  for (const PictureLabel* p : {&a, &b})
    for (size_t k = 0; k < 4; ++k) {
      const auto& u = p->corners[k];
      const auto& v = p->corners[(k + 1) % 4];
      const double nx = u[1] - v[1], ny = v[0] - u[0];
      double a0 = 1e300, a1 = -1e300, b0 = 1e300, b1 = -1e300;
      for (const auto& q : a.corners) {
        const double along = nx * q[0] + ny * q[1];
        a0 = std::min(a0, along), a1 = std::max(a1, along);
      }
      for (const auto& q : b.corners) {
        const double along = nx * q[0] + ny * q[1];
        b0 = std::min(b0, along), b1 = std::max(b1, along);
      }
      if (a1 <= b0 + 1e-9 || b1 <= a0 + 1e-9) return false;
    }
  return true;
}

}  // namespace

// The plan was unreadable: hundreds of plank IDs, every short stud's among them,
// written over each other. Its labels now lie apart on every plan and drawing of
// the demo, and the ground floor still names its planks.
TEST(Demo, NoTwoIdLabelsOfThePlansCoverEachOther) {
  const apptest::ProgramDemo& demo = apptest::ProgramDemoPlayed();
  const spapp::DemoResult& result = demo.result;
  ASSERT_TRUE(result.status.ok) << result.status.error;
  std::vector<std::string> pictures = result.planFiles;
  for (const auto& entry : std::filesystem::directory_iterator(demo.options.outDir))
    if (entry.path().filename().string().rfind("drawing-", 0) == 0 && entry.path().extension() == ".svg")
      pictures.push_back(entry.path().string());
  size_t labels = 0;
  for (const std::string& picture : pictures) {
    SCOPED_TRACE(picture);
    const std::vector<PictureLabel> written = IdLabelsOf(apptest::ReadFile(picture));
    labels += written.size();
    for (size_t i = 0; i < written.size(); ++i)
      for (size_t j = i + 1; j < written.size(); ++j)
        EXPECT_FALSE(Overlapping(written[i], written[j])) << written[i].text << " and " << written[j].text;
  }
  EXPECT_GT(IdLabelsOf(apptest::ReadFile(PlanOf(result.planFiles, 0))).size(), 20u)
      << "the ground floor's planks named";
  EXPECT_GT(labels, 0u);
}

// notices.txt names the objects of the add-on's notices by their IDs: the GUID of an
// object text gives way to the object's ID, or goes where the notice already names
// the ID; an object without an ID, one not in the model and a GUID that is no field
// of an object text keep their GUIDs.
TEST(Demo, NoticesNameObjectsByTheirIds) {
  SpHost::Host host;
  const Int32 part = host.MutableDb().AddLibPart(
      SpHost::MakeLibPart(HostLibType::Object, u"Timber plank", GS::Guid::Generate(), 0.045, 0.095));
  const auto place = [&](const char16_t* id) {
    SpHost::Element e = SpHost::MakeObject(part, {0, 0}, 0, 0.045, 0.095);
    e.memo().hasIdText = id != nullptr;
    if (id != nullptr) e.memo().idText = id;
    EXPECT_EQ(host.Create(e), NoError);
    return GS::Guid(e.rec.header().guid).ToString();
  };
  const std::string plank = place(u"P-1"), unnamed = place(nullptr), gone = GS::Guid::Generate().ToString();
  const struct {
    const char* name;
    std::string notice, shown;
  } cases[] = {
      {"a plank's object text", "skipped (OBJ TYPE=Timber plank FLOOR=1 GUID=" + plank + " X1=5.000)",
       "skipped (OBJ TYPE=Timber plank FLOOR=1 ID=P-1 X1=5.000)"},
      {"the notice gives the ID", "(OBJ TYPE=Frame FLOOR=0 GUID=" + plank + " ID=P-1 POSX=0.000)",
       "(OBJ TYPE=Frame FLOOR=0 ID=P-1 POSX=0.000)"},
      {"no ID", "(OBJ TYPE=Frame FLOOR=0 GUID=" + unnamed + " X1=0.000)",
       "(OBJ TYPE=Frame FLOOR=0 GUID=" + unnamed + " X1=0.000)"},
      {"not in the model", "(OBJ FLOOR=0 GUID=" + gone + " X1=0.000)", "(OBJ FLOOR=0 GUID=" + gone + " X1=0.000)"},
      {"no object text", "its link to the layer " + plank + " names no layer",
       "its link to the layer " + plank + " names no layer"},
      {"a longer field's name", "XGUID=" + plank, "XGUID=" + plank},
      {"two notices", "a (OBJ GUID=" + plank + ")\nb (OBJ GUID=" + plank + " X1=1)\n", "a (OBJ ID=P-1)\nb (OBJ ID=P-1 X1=1)\n"},
      {"a cut GUID at the end", "c GUID=" + plank.substr(0, 20), "c GUID=" + plank.substr(0, 20)},
  };
  for (const auto& c : cases) EXPECT_EQ(spapp::NoticesWithIds(c.notice, host.Db()), c.shown) << c.name;
}
