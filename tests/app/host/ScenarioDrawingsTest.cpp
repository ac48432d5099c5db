// The scenario actions "scale" and "drawings": the user's drawing scale reaches the
// pictures, and a story's print frames become pages to print, one per top-level
// frame, named after the frame's element ID and sized on paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "DG/ScriptedUser.hpp"
#include "SpApp/ScenarioRunner.hpp"
#include "SpHost/LibraryFiles.hpp"
#include "SpHost/PrintFrames.hpp"
#include "SpSystem/Folders.hpp"
#include "SpSystem/Reset.hpp"
#include "TestFiles.hpp"

namespace {

class ScenarioDrawings : public testing::Test {
 protected:
  void SetUp() override {
    SpSystem::Reset();
    DG::ScriptedUser::Reset();
    options_.inputDir = options_.outputDir = apptest::FreshFolder("drawings");
    for (const char* file : {"library/views/PrintFrame.xml", "library/views/LogDrawingFrame.xml"}) {
      const SpHost::LibraryLoad load = SpHost::LoadLibraryFile(host_.MutableDb(), SpSystem::DataFilePath(file));
      EXPECT_TRUE(load.errors.empty()) << file;
    }
  }
  void TearDown() override {
    DG::ScriptedUser::Reset();
    SpSystem::Reset();
  }

  // A frame as the drawing code leaves one: an object of the part on story 0 at
  // (x, y), a × b, carrying the element ID (none when empty) and the name given.
  void Frame(double x, double y, double a, double b, const std::u16string& id, const std::u16string& name = u"",
             const char* part = SpHost::kPrintFrameGuid) {
    SpHost::Model& m = host_.MutableDb();
    const Int32 index = m.FindLibPartByGuid(GS::Guid::Parse(part));
    ASSERT_NE(index, 0);
    SpHost::Element e = SpHost::MakeObject(index, {x, y}, 0, a, b);
    e.memo().params = m.FindLibPart(index)->params;
    for (SpHost::Param& p : e.memo().params.Edit()) {
      if (p.Name() == "A") p.rec.value.real = a;
      if (p.Name() == "B") p.rec.value.real = b;
      if (p.Name() == "name") {
        std::fill(std::begin(p.rec.value.uStr), std::end(p.rec.value.uStr), u'\0');
        name.copy(p.rec.value.uStr, name.size());
      }
    }
    e.memo().hasIdText = !id.empty();
    e.memo().idText = id;
    m.Add(e);
  }

  spapp::ScenarioResult Run(const std::string& text) {
    const spapp::ParseResult parsed = spapp::ParseScenario(text, "s.scn");
    EXPECT_TRUE(parsed.ok) << parsed.error;
    return spapp::RunScenario(parsed.script, options_, host_);
  }
  std::string Error(const std::string& text) {
    const spapp::ScenarioResult r = Run(text);
    return r.status.ok ? "<no error>" : r.status.error;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(options_.outputDir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Page(const std::string& name) const { return apptest::ReadFile(options_.outputDir + "/" + name); }

  SpHost::Host host_;
  spapp::ScenarioOptions options_;
};

// One page per top-level frame; a frame inside another (here "Inner" in W1, and a
// log drawing frame in W2) is drawn on its container's page, not on a page of its own.
TEST_F(ScenarioDrawings, APagePerTopLevelFrameWithTheFramesInsideDrawnOnIt) {
  Frame(0, 0, 12, 7, u"W1");
  Frame(1, 1, 4, 3, u"Inner");
  Frame(13, 0, 9, 7, u"W2");
  Frame(14, 1, 3, 2, u"Log", u"", SpHost::kLogDrawingFrameGuid);
  SpHost::Element mark = SpHost::MakeText({2, 2}, "inside the inner frame", 2.5);
  host_.MutableDb().Add(mark);
  const spapp::ScenarioResult r = Run("drawings 0");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  EXPECT_EQ(Files(), (std::vector<std::string>{"drawing-W1.svg", "drawing-W2.svg"}));
  const std::string w1 = Page("drawing-W1.svg"), w2 = Page("drawing-W2.svg");
  EXPECT_NE(w1.find(">Inner</text>"), std::string::npos) << "the inner frame's title block";
  EXPECT_NE(w1.find(">inside the inner frame</text>"), std::string::npos);
  EXPECT_NE(w1.find(">W1</text>"), std::string::npos);
  EXPECT_EQ(w1.find(">W2</text>"), std::string::npos) << "the next frame is not on this page";
  EXPECT_NE(w2.find(">Log</text>"), std::string::npos);
  EXPECT_EQ(w2.find(">inside the inner frame</text>"), std::string::npos);
}

// A page's name is its frame's element ID, else its name, made safe (letters, digits,
// "-", "_" and "." kept, every other character "_"); a name taken already in the
// run, in any letter case, gets "-2", "-3" ...
TEST_F(ScenarioDrawings, PagesAreNamedByTheFramesIdSafeAndNeverTwice) {
  const struct {
    std::u16string id, name;
    const char* file;
  } frames[] = {
      {u"W1", u"Element", "drawing-W1.svg"},
      {u"W1", u"", "drawing-W1-2.svg"},
      {u"w1", u"", "drawing-w1-3.svg"},
      {u"W4-Copy", u"", "drawing-W4-Copy.svg"},
      {u"a/b c\u00e4.1", u"", "drawing-a_b_c_.1.svg"},
      {u"", u"Roof plan", "drawing-Roof_plan.svg"},
      {u"", u"", "drawing-frame.svg"},
      {u"W1-2", u"", "drawing-W1-2-2.svg"},
  };
  double x = 0;
  for (const auto& f : frames) {
    Frame(x, 0, 4, 3, f.id, f.name);
    x += 5;
  }
  const spapp::ScenarioResult r = Run("drawings 0");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  std::vector<std::string> expected;
  for (const auto& f : frames) expected.push_back(f.file);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(), expected);
  // The log says what went where, in the frames' order.
  ASSERT_EQ(r.log.size(), std::size(frames));
  for (std::size_t i = 0; i < r.log.size(); ++i) EXPECT_NE(r.log[i].find(frames[i].file), std::string::npos) << r.log[i];
  ASSERT_TRUE(Run("drawings 0 prefix=sheet_").status.ok);
  EXPECT_NE(Page("sheet_W1.svg").find(">W1</text>"), std::string::npos);
  // A name picks the frames of that name; one ending in "*" those it begins.
  for (const char* name : {"Element", "Roof plan"}) {
    std::filesystem::remove_all(options_.outputDir);
    std::filesystem::create_directories(options_.outputDir);
    ASSERT_TRUE(Run(std::string("drawings 0 name=\"") + name + "\"").status.ok) << name;
    EXPECT_EQ(Files().size(), 1u) << name;
  }
  std::filesystem::remove_all(options_.outputDir);
  std::filesystem::create_directories(options_.outputDir);
  ASSERT_TRUE(Run("drawings 0 name=Ro*").status.ok);
  EXPECT_EQ(Files(), (std::vector<std::string>{"drawing-Roof_plan.svg"}));
  EXPECT_EQ(Error("drawings 0 name=Roof"), "s.scn:1: drawings: story 0 has no print frames");
}

// A page is its frame's box in paper millimetres at the host's scale, the scale the
// user set; plan pictures follow the same scale.
TEST_F(ScenarioDrawings, PagesAndPicturesAreDrawnAtTheScaleTheUserSets) {
  Frame(0, 0, 12, 7, u"W1");
  const spapp::ScenarioResult r = Run(
      "drawings 0 prefix=default-\npicture 0 default.svg\n"
      "scale 50\ndrawings 0 prefix=half-\npicture 0 half.svg");
  ASSERT_TRUE(r.status.ok) << r.status.error;
  const std::string atDefault = Page("default-W1.svg"), at50 = Page("half-W1.svg");
  EXPECT_NE(atDefault.find("viewBox=\"0 -7 12 7\" width=\"120mm\" height=\"70mm\""), std::string::npos) << atDefault;
  EXPECT_NE(at50.find("viewBox=\"0 -7 12 7\" width=\"240mm\" height=\"140mm\""), std::string::npos) << at50;
  EXPECT_NE(atDefault.find(">1:100</text>"), std::string::npos);
  EXPECT_NE(at50.find(">1:50</text>"), std::string::npos);
  EXPECT_EQ(host_.DrawingScale(), 50.0);
  EXPECT_NE(Page("default.svg").find(">1:100</text>"), std::string::npos);
  EXPECT_NE(Page("half.svg").find(">1:50</text>"), std::string::npos);
  EXPECT_NE(r.log[3].find("240 x 140 mm at 1:50"), std::string::npos) << r.log[3];
}

TEST_F(ScenarioDrawings, BadLinesNameTheirLine) {
  Frame(0, 0, 12, 7, u"W1");
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"scale 50\ndrawings 7", "s.scn:2: drawings: no story 7"},
      {"story 1\ndrawings 1", "s.scn:2: drawings: story 1 has no print frames"},
      {"drawings", "s.scn:1: drawings: needs 1 word, got 0"},
      {"drawings 0 size=a4", "s.scn:1: drawings: unknown option \"size\""},
      {"drawings 0 prefix=../up-", "s.scn:1: drawings: path \"../up-W1.svg\" must not climb out with \"..\""},
      {"scale 50\nscale 0", "s.scn:2: scale: scale \"0\" is not above 0"},
      {"scale -50", "s.scn:1: scale: scale \"-50\" is not above 0"},
      {"scale x", "s.scn:1: scale: scale \"x\" is not a number"},
      {"scale", "s.scn:1: scale: needs 1 word, got 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.script), c.error) << c.script;
  EXPECT_EQ(host_.DrawingScale(), 50.0) << "a refused scale leaves the one set before";
}

}  // namespace
