// The lengthwise shapes of the add-and-edit page: picking the shape from a fill,
// setting and clearing the planks' begin, middle and end profiles, and a fill made
// from a plank's profile at a click.
#include <gtest/gtest.h>

#include "Plank/PlankProfile.hpp"
#include "KlHost/PolyElemReaders.hpp"
#include "Palettes/PlankCommands.hpp"
#include "Palettes/ToolPalette.hpp"
#include "SpSystem/PointInput.hpp"
#include "TimberFixture.hpp"

namespace {

// PickShapeFromFill must leave exactly this text in status for every refused selection below, be
// it empty, of two fills, a lone text or a lone line.
constexpr const char* kPickFill = "Please select a fill or other polygon based element from floor plan.";

// The base SetUp runs first, because the palettes are installed with the services that Settings()
// hands out. The tests then call the palette commands directly and read the result back from the
// elements.
struct Shapes : coretest::TimberFixture {
  void SetUp() override {
    coretest::TimberFixture::SetUp();
    InstallPaletteSet(Settings().Services());
  }
  // A triangle standing on its top edge: 0.3 long, 0.05 high, at (x, y).
  API_Guid Triangle(double x, double y) {
    return Test().Create(SpHost::MakeHatch({{x, y}, {x + 0.3, y + 0.05}, {x, y + 0.05}}, 1));
  }
  // The shape picked from a triangle fill (the selection cleared afterwards).
  CFrameLengthShape PickedTriangle() {
    // The triangle lies at (10, 10), well away from the origin, so a profile that was not moved to
    // start at 0 would show at once in the bounds the tests check.
    Host().UserSelect({Triangle(10, 10)});
    CFrameLengthShape shape;
    std::string status;
    // EXPECT rather than ASSERT, since a fatal gtest assertion can only stand in a function that
    // returns void.
    EXPECT_TRUE(PickShapeFromFill(Settings().Services(), shape, status));
    Host().UserSelect({});
    return shape;
  }
  // The profile's bounds, or an empty box when the parameter holds no polygon.
  static bool Profile(const API_Guid& plank, const char* name, KlgeoBox& box) {
    CFrameOpEnv env;
    CklgeoPoly poly;
    // A failed read and a polygon without vertices both count as no profile. The box is then left
    // as the caller had it, so its values mean something only after true.
    if (!GetGdlPolyParam(*GetPlankX(plank, true), poly, name) || poly.vertices.empty()) return false;
    poly.GetVertexBounds(box);
    return true;
  }
  // Builds fresh default settings for each call, so no command sees settings changed by an earlier
  // one.
  static CFrameAddEditSettings Page() {
    CFrameAddEditSettings s;
    s.SetDefaults("");
    return s;
  }
};

TEST_F(Shapes, PickFromFillTakesOnlyOnePolygon) {
  const API_Guid fill = Triangle(2, 3);
  const API_Guid other = Triangle(5, 5);
  const API_Guid text = Test().Create(SpHost::MakeText({1, 1}, "x", 2.5, 0));
  const API_Guid line = Test().Create(SpHost::MakeLine({0, 0}, {1, 0}));
  const struct {
    std::vector<API_Guid> selected;
    bool picked;
  } cases[] = {{{fill}, true}, {{}, false}, {{fill, other}, false}, {{text}, false}, {{line}, false}};
  for (const auto& c : cases) {
    Host().UserSelect(c.selected);
    // Shape and status are new in each round. Otherwise the polygon stored by the first,
    // successful case would still be there when the refused ones check stored.
    CFrameLengthShape shape;
    std::string status;
    EXPECT_EQ(PickShapeFromFill(Settings().Services(), shape, status), c.picked) << c.selected.size();
    EXPECT_EQ(shape.stored, c.picked);
    EXPECT_EQ(status, c.picked ? "" : kPickFill);
    if (!c.picked) continue;
    KlgeoBox b;
    shape.poly.GetVertexBounds(b);
    // Picking keeps the floor plan coordinates: the triangle at (2, 3) still starts at x = 2 and
    // ends at y = 3 + 0.05. The move to 0 shows only in the profiles set on planks.
    EXPECT_NEAR(b.xMin, 2, 1e-9);
    EXPECT_NEAR(b.yMax, 3.05, 1e-9);
  }
}

TEST_F(Shapes, SetAndClearTheSelectedPlanksProfiles) {
  const API_Guid a = Place(0, {0, 0}), b = Place(0, {0, 1});
  CFrameLengthShape shape = PickedTriangle();
  // The planks must be selected after PickedTriangle, which empties the selection when it is done.
  Host().UserSelect({a, b});
  std::string status;
  CFrameEditResult r;
  ASSERT_EQ(ApplyShape(Settings().Services(), Page(), CFrameNewPlankInput{}, shape, kChangeShapeBegin, false, status, &r), NoError);
  EXPECT_EQ(r.edited, 2);
  ASSERT_EQ(ApplyShape(Settings().Services(), Page(), CFrameNewPlankInput{}, shape, kChangeShapeMid, false, status), NoError);
  EXPECT_EQ(status, "");
  // The triangle was picked from (10, 10) to (10.3, 10.05). Less its own lower corner, that gives
  // 0 to 0.3 and 0 to 0.05, the same in both planks and both profiles.
  for (const API_Guid& g : {a, b})
    for (const char* name : {"iMatProfileXzBeg", "iMatProfileXzMid"}) {
      KlgeoBox box;
      ASSERT_TRUE(Profile(g, name, box)) << name;
      EXPECT_NEAR(box.xMin, 0, 1e-6) << "moved to start at 0";
      EXPECT_NEAR(box.yMin, 0, 1e-6);
      EXPECT_NEAR(box.xMax, 0.3, 1e-6);
      EXPECT_NEAR(box.yMax, 0.05, 1e-6);
    }
  KlgeoBox box;
  EXPECT_FALSE(Profile(a, "iMatProfileXzEnd", box)) << "the end untouched";

  // The end is set first so that the clear after it has something to remove. The flag before
  // status tells the two calls apart: false sets, true clears.
  ASSERT_EQ(ApplyShape(Settings().Services(), Page(), CFrameNewPlankInput{}, shape, kChangeShapeEnd, false, status), NoError);
  ASSERT_TRUE(Profile(b, "iMatProfileXzEnd", box));
  ASSERT_EQ(ApplyShape(Settings().Services(), Page(), CFrameNewPlankInput{}, shape, kChangeShapeEnd, true, status), NoError);
  EXPECT_FALSE(shape.clear) << "the clear flag is reset";
  EXPECT_TRUE(shape.stored) << "the shape stays";
  for (const API_Guid& g : {a, b}) {
    EXPECT_FALSE(Profile(g, "iMatProfileXzEnd", box)) << "cleared";
    EXPECT_TRUE(Profile(g, "iMatProfileXzBeg", box)) << "the begin kept";
  }
}

TEST_F(Shapes, WithoutAShapeOnlyAClearGoesOn) {
  const API_Guid a = Place(0, {0, 0});
  {
    // Gives the plank a middle profile to clear later. The picked shape ends with this block,
    // while the plank stays selected for the calls that follow.
    CFrameLengthShape shape = PickedTriangle();
    Host().UserSelect({a});
    std::string status;
    ASSERT_EQ(ApplyShape(Settings().Services(), Page(), CFrameNewPlankInput{}, shape, kChangeShapeMid, false, status), NoError);
  }
  CFrameLengthShape none;
  std::string status;
  CFrameEditResult r;
  // The call returns NoError even though nothing is set. The refusal shows only in the status text
  // and in the edited count of 0.
  ASSERT_EQ(ApplyShape(Settings().Services(), Page(), CFrameNewPlankInput{}, none, kChangeShapeBegin, false, status, &r), NoError);
  EXPECT_EQ(status, "Please pick the shape first.");
  EXPECT_EQ(r.edited, 0) << "nothing set";
  KlgeoBox box;
  // The same message stands in status, yet the clear is carried out on the one selected plank, so
  // a caller cannot take the text as a sign that nothing changed.
  ASSERT_EQ(ApplyShape(Settings().Services(), Page(), CFrameNewPlankInput{}, none, kChangeShapeMid, true, status, &r), NoError);
  EXPECT_EQ(status, "Please pick the shape first.");
  EXPECT_EQ(r.edited, 1);
  EXPECT_FALSE(Profile(a, "iMatProfileXzMid", box)) << "a clear needs no shape";
  EXPECT_FALSE(none.clear);
}

TEST_F(Shapes, ShapeToFillMakesAFillAtTheClick) {
  const API_Guid a = Place(0, {0, 0});
  CFrameLengthShape shape = PickedTriangle();
  Host().UserSelect({a});
  std::string status;
  ASSERT_EQ(ApplyShape(Settings().Services(), Page(), CFrameNewPlankInput{}, shape, kChangeShapeBegin, false, status), NoError);

  CFrameLengthShape page;
  // The picked triangle is itself a hatch in the database, so the test compares with the count
  // before the command instead of with a fixed number.
  const std::size_t fills = Host().Db().ElementGuids(HostElemType::Hatch).size();
  // The click has to be queued before ShapeToFill, which takes it as its insertion point.
  SpSystem::QueueClick(5, 7);
  API_Guid fill{};
  ASSERT_EQ(ShapeToFill(Settings().Services(), page, "iMatProfileXzBeg", status, nullptr, &fill), NoError);
  EXPECT_EQ(status, "");
  EXPECT_TRUE(page.stored) << "the plank's profile is the stored shape";
  ASSERT_EQ(Host().Db().ElementGuids(HostElemType::Hatch).size(), fills + 1);
  ASSERT_EQ(SpSystem::InputLog().size(), 1u);
  EXPECT_EQ(SpSystem::InputLog()[0].prompt, "Show position in the floor plan, Esc cancels.");
  ASSERT_EQ(SpSystem::RubberLines().size(), 3u) << "the triangle's edges at the cursor";
  // The profile starts at 0, so with the cursor at x = 5 the first edge begins at 0 + 5.
  EXPECT_NEAR(SpSystem::RubberLines()[0].begin.x, 5, 1e-6);

  const HostElementRecord rec = Record(fill);
  EXPECT_EQ(rec.header.layer, 1);
  EXPECT_EQ(rec.header.floorInd, 0);
  CklgeoPoly outline;
  ASSERT_TRUE(kl::FromElemMemo(outline, &rec, false, false));
  KlgeoBox b;
  outline.GetVertexBounds(b);
  // The profile is shifted by the click at (5, 7): x runs from 5 to 5 + 0.3 and y from 7 to 7 +
  // 0.05.
  EXPECT_NEAR(b.xMin, 5, 1e-6);
  EXPECT_NEAR(b.yMin, 7, 1e-6);
  EXPECT_NEAR(b.xMax, 5.3, 1e-6);
  EXPECT_NEAR(b.yMax, 7.05, 1e-6);

  // A profile that holds no polygon asks no point; a cancelled click makes no fill.
  EXPECT_EQ(ShapeToFill(Settings().Services(), page, "iMatProfileXzEnd", status, nullptr), NoError);
  EXPECT_EQ(status, "Getting polygon failed");
  // The end profile was never set, so the command stops before it prompts and the log still holds
  // just the first request.
  EXPECT_EQ(SpSystem::InputLog().size(), 1u);
  SpSystem::QueueInputCancel();
  EXPECT_EQ(ShapeToFill(Settings().Services(), page, "iMatProfileXzBeg", status, nullptr), NoError);
  EXPECT_EQ(Host().Db().ElementGuids(HostElemType::Hatch).size(), fills + 1);
}

TEST_F(Shapes, ShapeCommandsAreAllOrNothing) {
  // Three planks give each run several edits, so a failure can also fall between two of them.
  const API_Guid a = Place(0, {0, 0}), b = Place(0, {0, 1}), c = Place(0, {0, 2});
  CFrameLengthShape shape = PickedTriangle();
  Host().UserSelect({a, b, c});
  std::string status;
  Sweep([&] {
    return ApplyShape(Settings().Services(), Page(), CFrameNewPlankInput{}, shape, kChangeShapeBegin, false, status, nullptr, true);
  });
  // Set outside a sweep, so that the clearing runs below start from planks that do have an end
  // profile.
  ASSERT_EQ(ApplyShape(Settings().Services(), Page(), CFrameNewPlankInput{}, shape, kChangeShapeEnd, false, status), NoError);
  Sweep([&] { return ApplyShape(Settings().Services(), Page(), CFrameNewPlankInput{}, shape, kChangeShapeEnd, true, status, nullptr, true); });
  // The click is queued inside the lambda because a run that gets far enough uses it up, and one
  // queued beforehand would not serve the later runs.
  Sweep([&] {
    // A run failed before its click was taken leaves it for the next.
    if (SpSystem::PendingClicks() == 0) SpSystem::QueueClick(3, 4);
    return ShapeToFill(Settings().Services(), shape, "iMatProfileXzEnd", status, nullptr, nullptr, true);
  });
}

}  // namespace
