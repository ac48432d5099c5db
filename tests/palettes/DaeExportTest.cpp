// The rendering hand-off and the stand-in DAE export: the file read back against
// the 3D model, the target path, the questions for the rendering program, the
// launch as an argument vector in the program's folder, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/SettingsBlock.hpp"
#include "DG/User.hpp"
#include "Palettes/DaeExport.hpp"
#include "Palettes/MainSelect.hpp"
#include "Palettes/ToolPaletteMain.hpp"
#include "SpDae/DaeExport.hpp"
#include "SpSystem/FileDialogs.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/ModifierKeys.hpp"
#include "SpSystem/Programs.hpp"
#include "SpSystem/Shell.hpp"
#include "SpXml/XMLItem.hpp"
#include "TimberFixture.hpp"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error, so callers check first that it
// exists.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Triangles of every drawn face of the 3D model, counted from the model itself: a
// face of n corners in all its contours with h holes makes n + 2h - 2; the kinds
// of the elements with bodies into `kinds`.
int ModelTriangles(std::set<Int32>& kinds, int& facesWithHoles) {
  int total = 0;
  facesWithHoles = 0;
  // Bodies are numbered from 1 and their number is not asked for: the first index that cannot be
  // read ends the loop.
  for (Int32 b = 1;; ++b) {
    Host3DComponent body{};
    body.header.typeID = Host3DKind::Body;
    body.header.index = b;
    if (Host3DGetComponent(&body) != NoError) break;
    HostElementRecord element{};
    element.header.guid = body.body.elemGuid;
    EXPECT_EQ(ACAPI_Element_Get(&element, 0), NoError);
    // The kind is noted before the faces are looked at, so an element counts even if all its faces
    // are invisible.
    kinds.insert(element.header.typeID);
    for (Int32 f = 1; f <= body.body.nPgon; ++f) {
      Host3DComponent face{};
      // Faces, and below them the polygon edges, are addressed by their index together with the
      // body b they belong to.
      face.header = {Host3DKind::Polygon, f, b, {}};
      EXPECT_EQ(Host3DGetComponent(&face), NoError);
      if ((face.pgon.status & Host3DStatus::Invisible) != 0) continue;
      int corners = 0, holes = 0;
      // The range includes lpedg. An entry of 0 is not an edge but the break before another
      // contour, so the number of zeros is the number of holes.
      for (Int32 k = face.pgon.fpedg; k <= face.pgon.lpedg; ++k) {
        Host3DComponent pedg{};
        pedg.header = {Host3DKind::PolyEdge, k, b, {}};
        EXPECT_EQ(Host3DGetComponent(&pedg), NoError);
        if (pedg.pedg.pedg == 0)
          ++holes;
        else
          ++corners;
      }
      // A plain rectangle gives 4 - 2 = 2 triangles. A rectangle with one rectangular hole has 8
      // corners and gives 8 + 2 - 2 = 8.
      total += corners + 2 * holes - 2;
      facesWithHoles += holes > 0 ? 1 : 0;
    }
  }
  return total;
}

struct P3 {
  double x = 0, y = 0, z = 0;
};
P3 Sub(const P3& a, const P3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 CrossP(const P3& a, const P3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(const P3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The area of every drawn face of the model (holes taken off: their contours run
// the other way, so Newell's sum subtracts them).
double ModelArea() {
  double total = 0;
  for (Int32 b = 1;; ++b) {
    Host3DComponent body{};
    body.header.typeID = Host3DKind::Body;
    body.header.index = b;
    if (Host3DGetComponent(&body) != NoError) break;
    // Fetches a component of the current body; b is captured by reference from the enclosing loop.
    const auto component = [&](Int32 type, Int32 index) {
      Host3DComponent c{};
      c.header = {type, index, b, {}};
      EXPECT_EQ(Host3DGetComponent(&c), NoError);
      return c;
    };
    for (Int32 f = 1; f <= body.body.nPgon; ++f) {
      const Host3DComponent face = component(Host3DKind::Polygon, f);
      if ((face.pgon.status & Host3DStatus::Invisible) != 0) continue;
      P3 newell;
      std::vector<P3> ring;
      // Adds the cross products of neighbouring corners of one contour, the last corner paired
      // with the first through the modulo, and empties the ring for the next contour. An empty
      // ring skips the loop, so the modulo never divides by zero.
      const auto close = [&] {
        for (std::size_t i = 0; i < ring.size(); ++i) {
          const P3 c = CrossP(ring[i], ring[(i + 1) % ring.size()]);
          newell = {newell.x + c.x, newell.y + c.y, newell.z + c.z};
        }
        ring.clear();
      };
      for (Int32 k = face.pgon.fpedg; k <= face.pgon.lpedg; ++k) {
        const Int32 e = component(Host3DKind::PolyEdge, k).pedg.pedg;
        // The contour has to be closed before the next one starts, or the last outer corner would
        // be linked to the first corner of the hole.
        if (e == 0) {
          close();
          continue;
        }
        const Host3DComponent edge = component(Host3DKind::Edge, std::abs(e));
        // The sign of the entry gives the direction of travel: a positive edge starts at vert1, a
        // negative one at vert2. Only the start is stored, because the end is the start of the
        // following edge.
        const Host3DComponent v = component(Host3DKind::Vertex, e > 0 ? edge.edge.vert1 : edge.edge.vert2);
        ring.push_back({v.vert.x, v.vert.y, v.vert.z});
      }
      // No zero follows the final contour, so it is closed here; a face without holes is closed
      // only by this call.
      close();
      // The sum is twice the area. For a unit square starting at the origin the four products add
      // up to 0 + 1 + 1 + 0 = 2, which gives an area of 1.
      total += Length(newell) / 2;  // rotations and moves keep areas: body coordinates will do
    }
  }
  return total;
}

// The area of the triangles of a COLLADA file.
double FileArea(const XMLItem& root) {
  const XMLItem geometries = root.GetChildByName("library_geometries");
  double total = 0;
  for (Int32 i = 0; i < geometries.GetChildCount(); ++i) {
    const XMLItem mesh = geometries.GetChild(i).GetChildByName("mesh");
    // The positions are one flat list of numbers, three to a point, so index i in the triangle
    // list means the i-th group of three.
    std::istringstream numbers(mesh.GetChildByName("source").GetChildByName("float_array").GetText(0));
    std::vector<P3> points;
    P3 p;
    while (numbers >> p.x >> p.y >> p.z) points.push_back(p);
    std::istringstream indices(mesh.GetChildByName("triangles").GetChildByName("p").GetText(0));
    int a, na, b, nb, c, nc;
    // Each corner has two indices, of which only the first refers to a position. na, nb and nc are
    // read merely to keep the stream in step. at() throws on an index outside the points, so a
    // broken file fails the test instead of giving a random area.
    while (indices >> a >> na >> b >> nb >> c >> nc)
      total += Length(CrossP(Sub(points.at(b), points.at(a)), Sub(points.at(c), points.at(a)))) / 2;
  }
  return total;
}

// A dot counts as the start of an extension only after the last slash or backslash, so
// /work.v2/house gains .dae and its folder keeps its name. Of several extensions only the last is
// replaced: house.v1.pln becomes house.v1.dae.
TEST(DaePath, TheExtensionOfTheLastComponentIsReplaced) {
  const struct {
    const char* path;
    const char* dae;
  } cases[] = {
      {"/work/house.pln", "/work/house.dae"},
      {"/work.v2/house", "/work.v2/house.dae"},
      {"C:\\a.b\\house", "C:\\a.b\\house.dae"},
      {"house.v1.pln", "house.v1.dae"},
      {"house", "house.dae"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceLastExtension(c.path, ".dae"), c.dae) << c.path;
}

struct DaeExport : coretest::TimberFixture {
  std::string exe;
  void SetUp() override {
    coretest::TimberFixture::SetUp();
    ASSERT_EQ(SpDae::Install(Host()), NoError);
    exe = Test().Root() + "Lumivar/LVPower.exe";
    // The folder has to exist first, since an ofstream creates a file but no directories.
    fs::create_directories(Test().Root() + "Lumivar");
    // The stream is a temporary, so the file is written and closed at the end of this statement
    // and exists when the export looks for it.
    std::ofstream(exe) << "program";
  }
  void TearDown() override {
    SpSystem::ReleaseAllModifierKeys();
    // A test may have made launches fail; that setting is shared and has to be put back for the
    // next test.
    SpSystem::SetStartProgramResult(true);
    SpSystem::ClearMessageBoxes();
    coretest::TimberFixture::TearDown();
  }
  // The export refuses to run from any other window, so tests that want to get beyond that check
  // call this first.
  void To3D() {
    Int32 threeD = HostDatabaseType::ThreeD;
    ASSERT_EQ(HostDoCommand(HostSel("CHWD"), &threeD, nullptr, nullptr), NoError);
  }
  // A wall with a window (faces with holes), a slab and a plank.
  void BuildModel() {
    // The wall and the library part come first because the window is created from the wall's guid
    // and the part's index.
    const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.2, 2.7));
    const Int32 part =
        Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1, 1));
    Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, part, 2.0, 1.2, 1.4, 0.9));
    Test().Create(SpHost::MakeSlab({{0, 0}, {5, 0}, {5, 4}, {0, 4}}, 0.0, 0.25));
    Place(0, {1, 2});
  }
  // Creates the folder if needed, saves the project there and returns the full path, from which
  // the export derives its own file name.
  std::string SaveProject(const std::string& name) {
    const std::string path = Test().Root() + name;
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_EQ(Host().SaveProject(path), NoError);
    return path;
  }
  // Stores the path in the settings block under the key from which the export later reads the
  // program.
  void Remember(const std::string& path) { Settings().Block().SetText(Frs1::kRenderPath, path.c_str()); }
  // Tests compare this with a count taken beforehand, so earlier entries in the log do not matter.
  std::size_t Starts() const { return SpSystem::StartedPrograms().size(); }
};

TEST_F(DaeExport, ASavedProjectExportsBesideItAndStartsTheProgramInItsFolder) {
  BuildModel();
  To3D();
  // The dot in the folder name checks in a full run that only the file's extension is exchanged.
  const std::string project = SaveProject("projects.v2/house.pln");
  Remember(exe);
  const std::size_t before = Starts();
  ExportDaeAndRender(Settings().Services());
  const std::string dae = Test().Root() + "projects.v2/house.dae";
  ASSERT_TRUE(fs::is_regular_file(dae)) << "named after the project";
  EXPECT_TRUE(fs::is_directory(Test().Root() + "projects.v2/house_dae_textures"));
  ASSERT_EQ(Starts(), before + 1);
  // Program and file are separate arguments, so no quoting is involved even if a path contains
  // spaces.
  EXPECT_EQ(SpSystem::StartedPrograms().back(), (std::vector<std::string>{exe, dae}));
  EXPECT_EQ(SpSystem::StartedProgramFolders().back(), Test().Root() + "Lumivar");
  EXPECT_TRUE(SpSystem::MessageBoxLog().empty());

  // The file is COLLADA 1.4.1 with every drawn face of the model in triangles.
  const XMLItem root = XMLItem::Parse(ReadAll(dae).c_str(), "COLLADA");
  // Fatal on purpose: everything below reads from this root.
  ASSERT_FALSE(root.IsEmpty());
  EXPECT_STREQ(root.GetAttr("version"), "1.4.1");
  const XMLItem geometries = root.GetChildByName("library_geometries");
  int triangles = 0;
  for (Int32 i = 0; i < geometries.GetChildCount(); ++i) {
    const XMLItem list = geometries.GetChild(i).GetChildByName("mesh").GetChildByName("triangles");
    const int count = std::atoi(list.GetAttr("count"));
    // The text is tested for null first, because building a string from a null pointer is
    // undefined. A geometry without indices then counts 0 values.
    std::istringstream p(list.GetChildByName("p").GetText(0) != nullptr ? list.GetChildByName("p").GetText(0) : "");
    int values = 0, v = 0;
    while (p >> v) ++values;
    EXPECT_EQ(values, count * 6) << "three corners of two indices each";
    triangles += count;
  }
  std::set<Int32> kinds;
  EXPECT_GT(triangles, 0);
  // The triangles cover the faces exactly: the wall's faces around the window's
  // hole too (positions are written to a tenth of a millimetre).
  EXPECT_NEAR(FileArea(root), ModelArea(), 0.01);
  int facesWithHoles = 0;
  // Count and area complement each other: a triangle laid across the window opening could leave
  // the count right but would change the area.
  EXPECT_EQ(triangles, ModelTriangles(kinds, facesWithHoles));
  EXPECT_GT(facesWithHoles, 0) << "the window makes holes in the wall's faces";
  EXPECT_EQ(triangles, SpDae::LastExport().triangles);
  // One material per element kind with bodies (the wall, the slab, the plank, which
  // has no timber material); every node is named.
  EXPECT_GE(kinds.size(), 3u);
  EXPECT_TRUE(kinds.count(HostElemType::Object)) << "the plank is in the model";
  EXPECT_EQ(root.GetChildByName("library_materials").GetChildCount(), Int32(kinds.size()));
  const XMLItem scene = root.GetChildByName("library_visual_scenes").GetChildByName("visual_scene");
  for (Int32 i = 0; i < scene.GetChildCount(); ++i) EXPECT_STRNE(scene.GetChild(i).GetAttr("name"), "") << "node " << i;
}

// To3D is not called, so the export stops at its first check, with this one message.
TEST_F(DaeExport, OnlyFromThe3DWindow) {
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  ExportDaeAndRender(Settings().Services());
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Please switch to 3D window before Lumivar export.");
}

TEST_F(DaeExport, ShiftAsksWhereAndStartsNothing) {
  To3D();
  // No program is remembered and no answer to a program question is queued: with Shift held the
  // export asks only for the file and needs no program.
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, true);
  const std::string chosen = Test().Root() + "out/model.dae";
  // The target folder is made in advance; the textures folder beside the file is expected from the
  // export itself.
  fs::create_directories(Test().Root() + "out");
  SpSystem::QueueFileDialogAnswer(chosen);
  const std::size_t before = Starts();
  ExportDaeAndRender(Settings().Services());
  ASSERT_FALSE(SpSystem::FileDialogLog().empty());
  EXPECT_EQ(SpSystem::FileDialogLog().back().request.initialPath, "") << "an unsaved project suggests nothing";
  EXPECT_TRUE(fs::is_regular_file(chosen));
  EXPECT_TRUE(fs::is_directory(Test().Root() + "out/model_dae_textures"));
  EXPECT_EQ(Starts(), before);
}

TEST_F(DaeExport, TheProgramIsFoundRememberedOrAskedFor) {
  To3D();
  SaveProject("house.pln");
  // A remembered program that is gone, and no default: the question; Cancel stops.
  Remember(Test().Root() + "gone/LVPower.exe");
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  ExportDaeAndRender(Settings().Services());
  EXPECT_FALSE(fs::exists(Test().Root() + "house.dae")) << "nothing is exported without a program";
  // No opens the information page.
  const std::size_t pages = SpSystem::ShellOpenLog().size();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDNO);
  ExportDaeAndRender(Settings().Services());
  ASSERT_EQ(SpSystem::ShellOpenLog().size(), pages + 1);
  EXPECT_EQ(SpSystem::ShellOpenLog().back(), kRendererInfoPage);
  // Yes: the chosen program is remembered and started.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDYES);
  SpSystem::QueueFileDialogAnswer(exe);
  ExportDaeAndRender(Settings().Services());
  EXPECT_EQ(std::string(Settings().Block().Text(Frs1::kRenderPath)), exe);
  ASSERT_FALSE(SpSystem::StartedPrograms().empty());
  EXPECT_EQ(SpSystem::StartedPrograms().back()[0], exe);
  // Ctrl asks although the remembered program exists.
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Ctrl, true);
  const std::size_t boxes = SpSystem::MessageBoxLog().size();
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDCANCEL);
  ExportDaeAndRender(Settings().Services());
  EXPECT_EQ(SpSystem::MessageBoxLog().size(), boxes + 1);
}

TEST_F(DaeExport, FailuresGiveTheirMessages) {
  To3D();
  SaveProject("house.pln");
  Remember(exe);
  const std::size_t before = Starts();
  // The export add-on's command fails.
  Host().FailFunction(HostAPI::Slot::ACAPI_AddOnCommand_Call, APIERR_GENERAL, 1);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  ExportDaeAndRender(Settings().Services());
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  // rfind with start position 0 looks only at the beginning, so this checks that the text starts
  // this way and leaves the error description after it open.
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text.rfind("Saving file " + Test().Root() + "house.dae failed: ", 0), 0u)
      << SpSystem::MessageBoxLog()[0].text;
  EXPECT_NE(SpSystem::MessageBoxLog()[0].text.find("APIERR_GENERAL"), std::string::npos);
  EXPECT_EQ(Starts(), before) << "no launch after a failed export";

  // The program does not start.
  SpSystem::SetStartProgramResult(false);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  ExportDaeAndRender(Settings().Services());
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 2u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[1].text,
            "Launching Lumivar failed:\n\n\"" + exe + "\" \"" + Test().Root() + "house.dae\"");

  // A chosen path longer than a DAE path may be is refused whole, never cut.
  SpSystem::SetModifierKey(SpSystem::ModifierKey::Shift, true);
  const std::string longPath = Test().Root() + std::string(600, 'x') + ".dae";
  SpSystem::QueueFileDialogAnswer(longPath);
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  ExportDaeAndRender(Settings().Services());
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 3u);
  // The complete path in the message shows that it was not shortened on the way to the check.
  EXPECT_NE(SpSystem::MessageBoxLog()[2].text.find(longPath), std::string::npos);
  EXPECT_NE(SpSystem::MessageBoxLog()[2].text.find("APIERR_BADPARS"), std::string::npos);
}

TEST_F(DaeExport, TheStandInRefusesMissingParameters) {
  std::vector<HostAddOnCommandParam> params(1);
  // Only the path is passed and the command's other parameters are left out. It must refuse before
  // it opens the file, which is why the test also checks that none was created.
  ASSERT_EQ(SpHost::TextCommandParam("path", Test().Root() + "x.dae", params[0]), NoError);
  EXPECT_EQ(Host().CallAddOnCommand({SpDae::kDeveloperId, SpDae::kLocalId}, SpDae::kSaveCommand, 1, params, true),
            APIERR_BADPARS);
  EXPECT_FALSE(fs::exists(Test().Root() + "x.dae"));
}

}  // namespace

// The main palette runs the hand-off from its rendering button and multiply from
// the selection page.
namespace {

// Installs the palettes without a timber model and opens the main one. A failed ASSERT in SetUp
// keeps the test body from running, so the tests may use main without checking it for null.
struct MainPaletteTools : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    EnvOwn().InitLanguageRecord();
    InstallPaletteSet(Settings().Services());
    ASSERT_TRUE(ToggleToolPalette(kPalMain, 1));
    main = MainPalette();
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override {
    SpSystem::ClearMessageBoxes();
    coretest::CoreFixture::TearDown();
  }
  CFrameToolPaletteMain* main = nullptr;
};

TEST_F(MainPaletteTools, TheRenderingButtonAndMultiplyRun) {
  // The test is not in the 3D window, so the export's refusal is enough to prove that the button
  // reaches it.
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kRenderButton), true);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text, "Please switch to 3D window before Lumivar export.");
  EXPECT_FALSE(main->Button(4).IsChecked());

  DG::User::Check(*main, DG::ItemRef(CFrameToolPaletteMain::kSelectButton), true);
  // Nothing selected: "Multiply..." waits for a selection.
  EXPECT_FALSE(main->CurrentPage()->GetItem(CFrameMainSelect::kMultiply)->IsEnabled());
  SpSystem::QueueMessageBoxAnswer(SpSystem::IDOK);
  // Calls the command directly, past the disabled item, to show that it checks for an empty
  // selection itself.
  main->CurrentPage()->DoCommand(CFrameMainSelect::kMultiply);
  // The log still holds the message from the rendering button, so this one is the second.
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 2u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[1].text, "Please first select the objects to multiply.");
}

}  // namespace
