// What a view carries besides its copies: the indexes of its items, weight texts and
// the stacking of two weight markers, opening texts with the IDs of their windows,
// references into the catalogue's markings (found by comparing, depth-limited), the
// frame lines around openings and along the contour reused by index, and projected
// objects brought up to date in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Drawings/Install.hpp"
#include "Drawings/ViewMarkings.hpp"
#include "ElemOpeningsFixture.hpp"
#include "Elements/Elem.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamHandler.hpp"
#include "GSRoot/Guid.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/Folders.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// --- indexes and texts, no host ---------------------------------------------------------

TEST(ViewMarkingIndexes, FrameLinesAndTextsKeepToTheirViewsRange) {
  // The expected values spell out the numbering. View v has its contour at 400 * v and its opening
  // k from 400 * v + 1 + 20 * k, so the third opening of view 2 starts at 800 + 1 + 40 = 841.
  // Texts count from 50 * v + 1, which gives 101 for view 2. An index of 0 means that the element
  // cannot be found again by index on the next run.
  struct Case {
    const char* name;
    int got, want;
  } cases[] = {
      {"contour of view 2", FrameLineIndex(800, 0), 800},
      {"third opening of view 2, its first line", FrameLineIndex(OpeningLinesFirstIndex(2, 2), 0), 841},
      {"the 20th line of a list", FrameLineIndex(800, 19), 819},
      {"the 21st line of a list is made anew", FrameLineIndex(800, 20), 0},
      {"above 32766", FrameLineIndex(32760, 7), 0},
      {"a list without an index", FrameLineIndex(0, 3), 0},
      {"the 20th opening of view 1", OpeningLinesFirstIndex(1, 19), 781},
      // Its 20th line would be 800, view 2's contour.
      {"the 20th line of the 20th opening", FrameLineIndex(781, 19, 799), 0},
      {"the 19th line of the 20th opening", FrameLineIndex(781, 18, 799), 799},
      // Opening k = 20 of view 1 would start at 801, view 2's contour.
      {"the 21st opening is made anew", OpeningLinesFirstIndex(1, 20), 0},
      {"text 1 of view 2", ViewTextIndex(2, 0, 49), 101},
      {"text 49 of view 2", ViewTextIndex(2, 48, 49), 149},
      {"50 texts: all 0", ViewTextIndex(2, 3, 50), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  // No opening's lines reach the next view's range.
  for (int k = 0; k < 40; ++k)
    for (int s = 0; s < 30; ++s) {
      // The loops go past both limits, 20 openings and 20 lines per opening, so the results of 0
      // are tried as well as the valid indexes. The last index goes in as the third argument
      // because 781 + 19 = 800 would otherwise pass as a line of view 1.
      const int index = FrameLineIndex(OpeningLinesFirstIndex(1, k), s, OpeningLinesLastIndex(1));
      EXPECT_TRUE(index == 0 || (index > 400 && index < 800)) << "opening " << k << " line " << s;
    }
}

TEST(ViewMarkingTexts, WeightInKilogramsOrPoundsRounded) {
  struct Case {
    // The raw strings use the delimiter x because a node such as text="(weight)" holds a closing
    // bracket followed by a quote, which would end a plain raw string too early.
    const char* node;
    // The weight goes in as kilograms whatever the node's units: 100 kg is 220.46 lb and is
    // written as 220. Halves round up, so 99.5 becomes 100. A node without units is written in
    // kilograms.
    double kg;
    bool written;
    const char* text;
  } cases[] = {
      {R"x(<weight text="(weight) kg"/>)x", 1072.4, true, "1072 kg"},
      {R"x(<weight text="(weight) lb" units="lb"/>)x", 100, true, "220 lb"},
      {R"x(<weight text="(weight)" units="kg"/>)x", 99.5, true, "100"},
      {R"(<weight/>)", 100, false, "unchanged"},
  };
  for (const Case& c : cases) {
    // Set afresh for each case, so that a node without a text attribute can be seen to leave the
    // caller's string alone, and no result of an earlier case can pass for a new one.
    std::string text = "unchanged";
    EXPECT_EQ(WeightMarkerText(XMLItem::Parse(c.node), c.kg, text), c.written) << c.node;
    EXPECT_EQ(text, c.text) << c.node;
  }
}

TEST(ViewMarkingTexts, OpeningTextsAndTheirIdsInPlaceOrderWhateverTheInputOrder) {
  // The doubled backslash hands over the two characters backslash and n, as they stand in a
  // catalogue attribute, and the function must turn them into a real line break. Both spellings of
  // a placeholder, in square brackets and between hash signs, are replaced.
  EXPECT_EQ(OpeningText("[width] x [height]\\n[id] #width#", "1.2", "2.1", "W1 W2"), "1.2 x 2.1\nW1 W2 1.2");
  // Three windows in one opening, given in every order: by x, then y; points
  // within 0.00001 count as equal and go by their IDs.
  std::vector<SOpeningId> ids{{2.0, 0.9, "W-3"}, {0.5, 0.9, "W-1"}, {1.25, 0.9, "W-2"}};
  // The fixed seed gives the same sequence of shuffles on every run with a given standard library,
  // so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 6; ++round) {
    std::shuffle(ids.begin(), ids.end(), random);
    EXPECT_EQ(OpeningIdText(ids), "W-1 W-2 W-3");
  }
  // The two x values differ by 0.000004, less than 0.00001, so they count as one and y decides: 1
  // comes before 2, although "upper" was given first.
  EXPECT_EQ(OpeningIdText({{1.000004, 2, "upper"}, {1.0, 1, "lower"}}), "lower upper");
  // Here y is equal too, so the IDs decide. The same pair follows with its input order swapped and
  // must give the same text.
  EXPECT_EQ(OpeningIdText({{1.000004, 1, "W-2"}, {1.0, 1, "W-1"}}), "W-1 W-2");
  EXPECT_EQ(OpeningIdText({{1.0, 1, "W-1"}, {1.000004, 1, "W-2"}}), "W-1 W-2");
  EXPECT_EQ(OpeningIdText({}), "");
}

TEST(ViewMarkingTexts, TheSecondWeightMarkerGoesUpByTheOverlapAndAGap) {
  // Box members run xMin, yMin, xMax, yMax. The lift is the overlap in height plus a gap of 0.05:
  // a second box starting at 1.2 under a top of 1.3 gives 0.1 + 0.05 = 0.15. An overlap of 0.0005,
  // as in the last case, stays within the tolerance and lifts nothing, not even by the gap.
  const KlgeoBox first{-0.25, 1.0, 0.25, 1.3};
  struct Case {
    const char* name;
    KlgeoBox second;
    double lift;
  } cases[] = {
      {"on top of each other", {-0.25, 1.0, 0.25, 1.3}, 0.35},
      {"overlapping by 0.1", {0.0, 1.2, 0.5, 1.5}, 0.15},
      {"apart in x", {0.3, 1.0, 0.8, 1.3}, 0},
      {"touching within 0.001", {-0.25, 1.2995, 0.25, 1.6}, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(WeightMarkerLift(first, c.second), c.lift, 1e-12) << c.name;
}

TEST(ProjectedObjectBoxes, ATurnedObjectTakesTheBoxOfItsCorners) {
  // The object turns counter-clockwise about its own origin at (5, 5), not about its middle. After
  // a quarter turn the corner (2, 0) lands at (0, 2) and (0, 1) at (-1, 0), so the box runs from 4
  // to 5 in x and from 5 to 7 in y.
  struct Case {
    const char* name;
    double angle, a, b;
    KlgeoBox want;
  } cases[] = {
      {"not turned", 0, 2, 1, {5, 5, 7, 6}},
      {"a quarter turn: 1 wide, 2 high", 1.5707963267948966, 2, 1, {4, 5, 5, 7}},
      {"a half turn", 3.141592653589793, 2, 1, {3, 4, 5, 5}},
  };
  for (const Case& c : cases) {
    const KlgeoBox box = ProjObjBox({5, 5}, c.angle, c.a, c.b);
    EXPECT_NEAR(box.xMin, c.want.xMin, 1e-12) << c.name;
    EXPECT_NEAR(box.yMin, c.want.yMin, 1e-12) << c.name;
    EXPECT_NEAR(box.xMax, c.want.xMax, 1e-12) << c.name;
    EXPECT_NEAR(box.yMax, c.want.yMax, 1e-12) << c.name;
  }
}

// --- with the test host -------------------------------------------------------------------

constexpr const char* kCatalogue = R"(<sparvik><elem><settings>
<elemmarkings>
  <elemmarking id="wall"><opening minheight="0.5" text="[width] x [height]\n[id]"><framelines create="1"/></opening></elemmarking>
  <elemmarking id="x']/../elemmarking[@id='wall"><opening text="taken by a path"/></elemmarking>
  <elemmarking id="loop"><m ref="loop"/></elemmarking>
  <elemmarking id="c1"><m ref="c2"/></elemmarking><elemmarking id="c2"><m ref="c3"/></elemmarking>
  <elemmarking id="c3"><m ref="c4"/></elemmarking><elemmarking id="c4"><m ref="c5"/></elemmarking>
  <elemmarking id="c5"><m ref="c6"/></elemmarking><elemmarking id="c6"><m ref="c7"/></elemmarking>
  <elemmarking id="c7"><m ref="c8"/></elemmarking><elemmarking id="c8"><m ref="c9"/></elemmarking>
  <elemmarking id="c9"><m ref="c10"/></elemmarking><elemmarking id="c10"><m ref="c11"/></elemmarking>
  <elemmarking id="c11"><m ref="wall"/></elemmarking>
</elemmarkings>
</settings><elemtypes/></elem></sparvik>)";

// The catalogue written in SetUp is built for the reference tests. Its markings c1 to c11 form a
// chain that ends at "wall", so the marking a view enters by sets the number of references
// followed. "loop" refers to itself, and one id is spelt like a path that would lead to "wall".
struct ViewMarkings : elemtest::OpeningsFixture {
  void SetUp() override {
    OpeningsFixture::SetUp();
    InstallDrawings();
    WriteCatalogue(kCatalogue);
  }

  // A window of the fixture's wall with its ID.
  API_Guid Window(double at, double width, double height, double sill, const char* id) {
    SpHost::Element w = SpHost::MakeOpening(HostElemType::Window, wall, windowPart, at, width, height, sill);
    // The iterator constructor widens the ID char by char, so it suits plain ASCII IDs only; the
    // bytes of a longer UTF-8 character would end up as separate code units.
    w.memo().hasIdText = true;
    w.memo().idText = std::u16string(id, id + std::strlen(id));
    return Test().Create(w);
  }

  // A layer of the wall whose element x runs along the wall, as the catalogue's
  // walls turn theirs (iRotY a quarter).
  std::unique_ptr<CFrameElem> WallLayer(const CklgeoPoly& outline, std::vector<API_Guid> sources = {},
                                        const Vec3D& at = {0, 0, 0}) {
    auto layer = Layer(outline, std::move(sources), at);
    layer->Params().SetNum("iRotY", 1.5707963267948966);
    return layer;
  }

  // One run over a view of the layer: its markings from `marking`, then its items.
  struct Run {
    explicit Run(CFrameCmdContext& ctx) : env(ctx) {}
    CFrameProjEnv env;
    CFrameProjSettings settings;
    CFrameElemDrawing drawing;
    CFrameProjGroup view;
  };
  // The drawing keeps the addresses of the run's own env and settings and a plain pointer to the
  // layer. So a Run must stay where it is once prepared, and the layer must outlive it; the tests
  // declare the layer first for that reason. The 1 handed to Init makes this view 1, whose frame
  // line indexes stay below 800.
  void Prepare(Run& run, CFrameElem& layer, const XMLItem& viewNode) {
    run.drawing.ctx = &run.env.ctx;
    run.drawing.master = &layer;
    run.drawing.settings = &run.settings;
    run.drawing.env = &run.env;
    run.view.Init(layer, viewNode, 1);
  }

  // The result holds copies, so a test can carry it out of the command and feed it to a later run
  // after the first env is gone.
  std::vector<CFrameProjItem> Items(const std::vector<CFrameProjItem>& items, Int32 type) {
    std::vector<CFrameProjItem> out;
    for (const CFrameProjItem& item : items)
      if (item.relation.type == type) out.push_back(item);
    return out;
  }
  std::string TextOf(const API_Guid& guid) { return Test().Host().Db().Find(guid)->memo().drafting().textContent; }
};

TEST_F(ViewMarkings, ReferencesAreFoundByComparingAndStopElevenDeep) {
  const XMLItem& root = ElemTypes().Root();
  // A reference that reads like a path is just a name.
  const XMLItem odd = FindElemMarking(root, "x']/../elemmarking[@id='wall");
  // The text tells the two candidates apart. If the name were pasted into a path query, the search
  // could step across to the "wall" marking and return its "[width] x [height]" text instead.
  ASSERT_FALSE(odd.IsEmpty());
  EXPECT_STREQ(odd.GetChildByName("opening").GetAttr("text"), "taken by a path");
  // A leading part of an existing id and a wildcard both find nothing, since the whole id has to
  // match.
  EXPECT_TRUE(FindElemMarking(root, "wal").IsEmpty());
  EXPECT_TRUE(FindElemMarking(root, "*").IsEmpty());

  // An ASSERT inside the lambda only leaves the lambda. The command then still ends and returns
  // its code, and the test goes on after it, so later steps must not count on what a failed lambda
  // was to fill in.
  ASSERT_EQ(Command([&] {
              auto layer = Layer(NotchedOutline());
              Run run(GetOpEnvX().Context());
              Prepare(run, *layer, XMLItem::Parse(R"(<projection id="front"/>)"));
              // view → c3 → … → c11 → wall: ten references, the wall's opening text made.
              CFrameViewMarkings ten(run.drawing, run.view, *layer);
              ten.DoMarkings(XMLItem::Parse(R"(<elemmarkings><m ref="c3"/></elemmarkings>)"));
              EXPECT_EQ(ten.texts.size(), 2u) << "the window and the door";
              // view → c2 → … → wall: eleven.
              CFrameViewMarkings eleven(run.drawing, run.view, *layer);
              EXPECT_THROW(eleven.DoMarkings(XMLItem::Parse(R"(<elemmarkings><m ref="c2"/></elemmarkings>)")),
                           XMLException);
              // A cycle ends the same way.
              CFrameViewMarkings loop(run.drawing, run.view, *layer);
              // A try block instead of EXPECT_THROW, because the message is checked too: the error
              // has to come from the depth limit and not from some other failure in the XML.
              try {
                loop.DoMarkings(XMLItem::Parse(R"(<elemmarkings><m ref="loop"/></elemmarkings>)"));
                ADD_FAILURE() << "a cycle must throw";
              } catch (const XMLException& e) {
                EXPECT_NE(std::string(e.what()).find("CFrameProjGroup::DoMarkings recursion"), std::string::npos)
                    << e.what();
              }
              // A reference to nothing is logged and skipped.
              CFrameViewMarkings none(run.drawing, run.view, *layer);
              none.DoMarkings(XMLItem::Parse(R"(<elemmarkings><m ref="nosuch"/></elemmarkings>)"));
              EXPECT_TRUE(none.texts.empty());
            }),
            NoError)
      << LogText();
  EXPECT_NE(LogText().find("Element marking nosuch not found"), std::string::npos) << LogText();
}

TEST_F(ViewMarkings, OpeningTextsNameTheirWindowsAndSkipLowOpenings) {
  // Three windows side by side make one opening 1.5 wide; a low one (0.4) is not
  // labelled; the fixture's window is labelled with its empty ID.
  Window(0.75, 0.5, 1.2, 0.9, "W-B");
  // Created in the order B, A, C, so the expected "W-A W-B W-C" can only come from sorting by
  // place. With centres or edges 0.5 apart and widths of 0.5 the three touch and join into one
  // opening. The window of 0.4 below stays under the marking's minheight of 0.5.
  Window(0.25, 0.5, 1.2, 0.9, "W-A");
  Window(1.25, 0.5, 1.2, 0.9, "W-C");
  Window(4.0, 0.6, 0.4, 2.2, "LOW");
  const CklgeoPoly outline = elemtest::Polygon({{{0, 0}, {5, 0}, {5, 2.7}, {0, 2.7}}});
  ASSERT_EQ(Command([&] {
              auto layer = WallLayer(outline);
              Run run(GetOpEnvX().Context());
              Prepare(run, *layer, XMLItem::Parse(R"(<projection id="front"/>)"));
              CFrameViewMarkings view(run.drawing, run.view, *layer);
              view.DoMarkings(XMLItem::Parse(R"(<elemmarkings><m ref="wall"/></elemmarkings>)"));
              // The contents are sorted so that the messages below don't depend on the order in
              // which the openings were found.
              std::vector<std::string> contents;
              for (const auto& text : view.texts) contents.push_back(text->content);
              std::sort(contents.begin(), contents.end());
              std::string all;
              for (const std::string& c : contents) all += "[" + c + "] ";
              // This has to be an ASSERT: the messages further down read contents[0] to
              // contents[2] and would run past the end of a shorter list.
              ASSERT_EQ(contents.size(), 3u) << "three windows, the fixture's window and door; not the low one: " << all;
              const auto has = [&](const char* part) {
                return std::any_of(contents.begin(), contents.end(),
                                   [&](const std::string& c) { return c.find(part) != std::string::npos; });
              };
              EXPECT_TRUE(has("\nW-A W-B W-C")) << contents[0] << " | " << contents[1] << " | " << contents[2];
              EXPECT_TRUE(has("\nD-1"));
              EXPECT_FALSE(has("LOW"));
              EXPECT_FALSE(view.frameLines.IsEmpty()) << "the marking asked for frame lines";
            }),
            NoError);
}

// A height 0.00001 short of the 2.1 asked for still counts, one 0.0001 short does not, so the
// tolerance lies between the two.
TEST_F(ViewMarkings, MinHeightCountsWithinATolerance) {
  struct Case {
    double height;
    bool labelled;
  } cases[] = {{2.09999, true}, {2.0999, false}, {2.1, true}};
  // Walls stand at y 20, 30 and 40, and each layer names just its own wall as source and lies
  // along it. The windows of earlier cases stay in the model and must not be counted in a later
  // one.
  double y = 10;
  for (const Case& c : cases) {
    // A wall of its own for each case, the layer along it.
    y += 10;
    const API_Guid own = Test().Create(SpHost::MakeWall({0, y}, {5, y}, 0.3, 2.7));
    Test().Create(SpHost::MakeOpening(HostElemType::Window, own, windowPart, 1.0, 0.8, c.height, 0.3));
    ASSERT_EQ(Command([&] {
                auto layer = WallLayer(elemtest::Polygon({{{0, 0}, {5, 0}, {5, 2.7}, {0, 2.7}}}), {own}, {0, y, 0});
                Run run(GetOpEnvX().Context());
                Prepare(run, *layer, XMLItem::Parse(R"(<projection id="front"/>)"));
                CFrameViewMarkings view(run.drawing, run.view, *layer);
                view.DoMarkings(XMLItem::Parse(R"(<m><opening minheight="2.1" text="[id]"/></m>)"));
                EXPECT_EQ(view.texts.size(), c.labelled ? 1u : 0u) << "height " << c.height << " of " << view.Records().size();
              }),
              NoError);
  }
}

TEST_F(ViewMarkings, ContourLinesFromThe21stOnAreMadeAnewTheFirst20Reused) {
  // A saw-tooth outline: 11 edges along the bottom, a point on the right side
  // (2 edges), 12 back along the top: 25 straight edges.
  std::vector<std::pair<double, double>> points;
  // Twelve points with y switching between 0 and 0.1 give the 11 bottom edges. No two neighbouring
  // edges lie in one line, so none can be merged and the count of 25 holds.
  for (int i = 0; i <= 11; ++i) points.emplace_back(0.4 * i, (i % 2) * 0.1);
  points.emplace_back(4.5, 1.35);
  points.emplace_back(4.4, 2.7);
  std::vector<std::pair<double, double>> top;
  for (int i = 11; i >= 0; --i) top.emplace_back(0.4 * i, 2.7 - (i % 2) * 0.1);
  // The first top point, (4.4, 2.6), is skipped because (4.4, 2.7) already stands there. The other
  // 11 points add 11 edges, and the closing edge down the left side is the twelfth.
  points.insert(points.end(), top.begin() + 1, top.end());
  const CklgeoPoly outline = elemtest::Polygon({points});
  std::vector<CFrameProjItem> stored;
  std::vector<API_Guid> first;
  const XMLItem viewNode = XMLItem::Parse(R"(<projection id="front"><contourlines/></projection>)");
  ASSERT_EQ(Command([&] {
              auto layer = Layer(outline, {wall});
              Run run(GetOpEnvX().Context());
              Prepare(run, *layer, viewNode);
              CFrameViewMarkings view(run.drawing, run.view, *layer);
              EXPECT_TRUE(view.CreateElems(run.settings));
              stored = Items(run.env.items, kRelFrameContourLine);
            }),
            NoError);
  ASSERT_EQ(stored.size(), 25u);
  int indexed = 0;
  // A relation stores the index in two parts, the low byte in flag1 and the high byte in flag3:
  // 400 is 144 in flag1 and 1 in flag3. Both parts have to be joined before testing for 0, as an
  // index such as 512 has a low byte of 0.
  for (const CFrameProjItem& item : stored) indexed += (item.relation.flag1 | (item.relation.flag3 << 8)) != 0;
  EXPECT_EQ(indexed, 20);

  // The next run: the 20 indexed lines kept, 5 made anew; nothing moved.
  const UInt64 before = Test().Host().Db().StampCounter();
  ASSERT_EQ(Command([&] {
              auto layer = Layer(outline, {wall});
              Run run(GetOpEnvX().Context());
              Prepare(run, *layer, viewNode);
              // The items enter the new run with keep cleared, as a run sets it again on those it
              // reuses. The loop variable is a copy, so the stored list stays as it was for the
              // comparison by guid below.
              for (CFrameProjItem item : stored) {
                item.keep = false;
                run.env.items.push_back(item);
              }
              CFrameViewMarkings view(run.drawing, run.view, *layer);
              view.CreateElems(run.settings);
              int kept = 0, made = 0;
              // The list can now hold more than 25 items: the five old lines without an index are
              // still in it with keep unset. They count neither as kept nor as made, which is why
              // both sums are needed.
              for (const CFrameProjItem& item : Items(run.env.items, kRelFrameContourLine)) {
                const bool old = std::any_of(stored.begin(), stored.end(), [&](const CFrameProjItem& s) {
                  return s.relation.guid == item.relation.guid;
                });
                kept += old && item.keep;
                made += !old;
              }
              EXPECT_EQ(kept, 20);
              EXPECT_EQ(made, 5);
            }),
            NoError);
  EXPECT_GT(Test().Host().Db().StampCounter(), before) << "the five made anew";

}

TEST_F(ViewMarkings, ALineMovedBy0_00005StaysOneMovedFurtherFollows) {
  std::vector<CFrameProjItem> stored;
  ASSERT_EQ(Command([&] {
              Run run(GetOpEnvX().Context());
              // The segment is given relative to the offset (1, 2), so the line starts at x 1. The
              // call returns true when it wrote something, here because the line is new.
              EXPECT_TRUE(CreateFrameLines(run.env, {SFrameSegment{0, 0, 0.4, 0.1}}, kRelFrameContourLine, 400, 1, 2,
                                           XMLItem{}, 0, 1, nullptr));
              stored = run.env.items;
            }),
            NoError);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].relation.flag1 | (stored[0].relation.flag3 << 8), 400);
  struct Case {
    double shift;
    bool moved;
  } cases[] = {{0.00005, false}, {0.01, true}};
  // The order of the cases matters. Both start from the line at x 1, which holds for the second
  // only because the first one writes nothing. After the second the line stands at 1.01, so a
  // further case would have to reckon with that.
  for (const Case& c : cases) {
    const UInt64 before = Test().Host().Db().StampCounter();
    ASSERT_EQ(Command([&] {
                Run run(GetOpEnvX().Context());
                run.env.items = stored;
                run.env.items[0].keep = false;
                EXPECT_EQ(CreateFrameLines(run.env, {SFrameSegment{0, 0, 0.4, 0.1}}, kRelFrameContourLine, 400,
                                           1 + c.shift, 2, XMLItem{}, 0, 1, nullptr),
                          c.moved)
                    << c.shift;
                ASSERT_EQ(run.env.items.size(), 1u) << "the stored line reused";
                EXPECT_TRUE(run.env.items[0].keep);
              }),
              NoError);
    // The stamp counter shows whether the model was written to at all, so a rewrite with unchanged
    // values would fail here too, even if the call returned false.
    EXPECT_EQ(Test().Host().Db().StampCounter() != before, c.moved) << c.shift;
    EXPECT_NEAR(Record(stored[0].relation.guid).line.begC.x, c.moved ? 1 + c.shift : 1, 1e-12) << c.shift;
  }
}

// The frame lines of the 21st opening of a view would take the next view's indexes:
// they get index 0 (made anew on every run), said once per view.
TEST_F(ViewMarkings, The21stOpeningsFrameLinesAreMadeAnewAndSaidOnce) {
  const API_Guid own = Test().Create(SpHost::MakeWall({0, 30}, {25, 30}, 0.3, 2.7));
  // Windows 0.5 wide placed every 1.1 leave 0.6 between them, so they stay 21 separate openings.
  // The last is placed at 0.6 + 22 = 22.6, within the wall's length of 25.
  for (int k = 0; k < 21; ++k)
    Test().Create(SpHost::MakeOpening(HostElemType::Window, own, windowPart, 0.6 + 1.1 * k, 0.5, 1.0, 0.9));
  // The log's length is noted first, so that only what this run adds is searched below.
  const std::size_t logged = LogText().size();
  ASSERT_EQ(Command([&] {
              auto layer = WallLayer(elemtest::Polygon({{{0, 0}, {25, 0}, {25, 2.7}, {0, 2.7}}}), {own}, {0, 30, 0});
              Run run(GetOpEnvX().Context());
              Prepare(run, *layer, XMLItem::Parse(R"(<projection id="front"/>)"));
              CFrameViewMarkings view(run.drawing, run.view, *layer);
              view.DoMarkings(XMLItem::Parse(R"(<m><opening text="[width]"><framelines create="1"/></opening></m>)"));
              ASSERT_EQ(view.texts.size(), 21u);
              EXPECT_TRUE(view.CreateElems(run.settings));
              const std::vector<CFrameProjItem> lines = Items(run.env.items, kRelFrameOpeningLine);
              ASSERT_EQ(lines.size(), 21u * 4);
              // The 20th opening starts at 781 and uses four lines, so the highest index expected
              // is 784. The 21st would start at 801, beyond the view's range, and so its four
              // lines carry 0.
              int anew = 0, highest = 0;
              for (const CFrameProjItem& item : lines) {
                const int index = item.relation.flag1 | (item.relation.flag3 << 8);
                anew += index == 0;
                highest = std::max(highest, index);
              }
              EXPECT_EQ(anew, 4) << "the 21st opening's four lines";
              EXPECT_LT(highest, 800) << "within view 1's range";
            }),
            NoError);
  const std::string log = LogText().substr(logged);
  std::size_t said = 0;
  for (std::size_t at = log.find("made anew on every run"); at != std::string::npos;
       at = log.find("made anew on every run", at + 1))
    ++said;
  EXPECT_EQ(said, 1u) << log;
}

TEST_F(ViewMarkings, AContourSwitchedOffMakesNoLines) {
  // Two ways to ask for no contour: the node present but switched off, and the node left out
  // altogether.
  for (const char* node : {R"(<projection><contourlines create="0"/></projection>)", R"(<projection/>)"}) {
    ASSERT_EQ(Command([&] {
                auto layer = Layer(NotchedOutline());
                Run run(GetOpEnvX().Context());
                Prepare(run, *layer, XMLItem::Parse(node));
                CFrameViewMarkings view(run.drawing, run.view, *layer);
                view.CreateElems(run.settings);
                EXPECT_TRUE(Items(run.env.items, kRelFrameContourLine).empty()) << node;
              }),
              NoError);
  }
}

TEST_F(ViewMarkings, ElementMarkersMeasureFromTheSideTheirDirectionsName) {
  // The guid map is built after the library is loaded, as the marker's index is looked up in it by
  // guid. An index of 0 or less would leave nothing to place, hence the ASSERT.
  Test().LoadLibrary(SpSystem::DataFilePath("library/views/ElementMarker.xml"));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  const Int32 part = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kElementMarkerPart));
  ASSERT_GT(part, 0);
  const CklgeoPoly outline = elemtest::Polygon({{{0, 0}, {5, 0}, {5, 2.7}, {0, 2.7}}});
  // The view's box on the plan, read from a run.
  KlgeoBox view{};
  // A run of its own comes first because the markers have to be placed in plan coordinates, and
  // where the view lies is known only once it has been initialised. The box's size is added to the
  // view's position, as its own corners are not plan coordinates.
  ASSERT_EQ(Command([&] {
              auto layer = WallLayer(outline);
              Run run(GetOpEnvX().Context());
              Prepare(run, *layer, XMLItem::Parse(R"(<projection id="front"/>)"));
              view = KlgeoBox{run.view.posX, run.view.posY, run.view.posX + run.view.box.xMax - run.view.box.xMin,
                              run.view.posY + run.view.box.yMax - run.view.box.yMin};
            }),
            NoError);
  struct Case {
    const char* name;
    // The view is 5 wide and 2.7 high. A marker at (1.25, 0.5) therefore reads 1.250 and 0.500
    // from the left and bottom, and 5 - 1.25 = 3.750 and 2.7 - 0.5 = 2.200 from the right and top.
    // With dx 6 it stands beyond the right edge.
    double dx, dy;  // from the view's lower left
    int horDir, vertDir, manual;
    const char* hor;
    const char* vert;  // the texts after the run ("" unchanged)
  } cases[] = {
      {"from the left and the bottom", 1.25, 0.5, 0, 0, 0, "1.250", "0.500"},
      {"from the right and the top", 1.25, 0.5, 1, 1, 0, "3.750", "2.200"},
      {"placed by hand", 1.25, 0.5, 0, 0, 1, "", ""},
      {"outside the view", 6, 0.5, 0, 0, 0, "", ""},
  };
  std::vector<API_Guid> markers;
  for (const Case& c : cases) {
    const API_Guid marker =
        Test().Create(SpHost::MakeObject(part, {view.xMin + c.dx, view.yMin + c.dy}, 0, 0.2, 0.2));
    ASSERT_EQ(Command([&] {
                HostElementRecord record = Record(marker);
                kl::CParamHandler params;
                ASSERT_TRUE(params.OpenElem(record, true, false));
                params.SetNum("iDimHorDir", c.horDir);
                params.SetNum("iDimVertDir", c.vertDir);
                params.SetNum("iManual", c.manual);
                ASSERT_TRUE(params.Close(&record));
              }),
              NoError);
    markers.push_back(marker);
  }
  ASSERT_EQ(Command([&] {
              auto layer = WallLayer(outline);
              Run run(GetOpEnvX().Context());
              Prepare(run, *layer, XMLItem::Parse(R"(<projection id="front"/>)"));
              CFrameViewMarkings markings(run.drawing, run.view, *layer);
              EXPECT_TRUE(markings.CreateElems(run.settings));
            }),
            NoError);
  // Returns "?" for a marker without such a parameter, which the check below accepts as unchanged.
  // The UTF-16 text is narrowed unit by unit, enough for the digits compared here.
  const auto text = [&](const API_Guid& guid, const char* name) {
    for (const SpHost::Param& p : Test().Host().Db().Find(guid)->memo().params)
      if (p.Name() == name)
        return std::string(p.rec.value.uStr, p.rec.value.uStr + std::char_traits<char16_t>::length(p.rec.value.uStr));
    return std::string("?");
  };
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const std::string hor = text(markers[i], "iDimHor"), vert = text(markers[i], "iDimVert");
    // An empty expected text means the run must have left the marker alone. Otherwise only the
    // beginning is compared, so anything after the number, such as a unit, does not matter.
    EXPECT_TRUE(cases[i].hor[0] == '\0' ? hor.empty() || hor == "?" : hor.find(cases[i].hor) == 0) << cases[i].name << ": " << hor;
    EXPECT_TRUE(cases[i].vert[0] == '\0' ? vert.empty() || vert == "?" : vert.find(cases[i].vert) == 0) << cases[i].name << ": " << vert;
  }
  // A second run writes nothing.
  const UInt64 before = Test().Host().Db().StampCounter();
  // The texts are already right by now, so the run has to notice that and return false. The stamp
  // counter then proves that no marker was written again with the same values.
  ASSERT_EQ(Command([&] {
              auto layer = WallLayer(outline);
              Run run(GetOpEnvX().Context());
              Prepare(run, *layer, XMLItem::Parse(R"(<projection id="front"/>)"));
              CFrameViewMarkings markings(run.drawing, run.view, *layer);
              EXPECT_FALSE(markings.CreateElems(run.settings));
            }),
            NoError);
  EXPECT_EQ(Test().Host().Db().StampCounter(), before);
}

TEST_F(ViewMarkings, AProjectedObjectIsUpdatedInPlaceUnlessPlacedByHand) {
  Test().LoadLibrary(SpSystem::DataFilePath("library/WeightMarker.xml"));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  struct Case {
    const char* name;
    const char* node;
    double manual;
    bool sizeFollows, newDrawing;
    double moveX, newA;
    double wantX, wantA;
    const char* wantText;
  } cases[] = {
      {"moved and its text copied", R"(<weight libname="Weight marker"/>)", 0, false, false, 0.5, 0.3, 1.5, 0.3, "second"},
      {"placed by hand: its place kept, its text copied", R"(<weight libname="Weight marker"/>)", 1, false, false, 0.5,
       0.3, 1.0, 0.3, "second"},
      {"a new size kept without size-follows", R"(<weight libname="Weight marker"/>)", 0, false, false, 0, 0.6, 1.0,
       0.3, "second"},
      {"a new size taken with size-follows", R"(<weight libname="Weight marker"/>)", 0, true, false, 0, 0.6, 1.0, 0.6,
       "second"},
      {"a new size taken in a new drawing", R"(<weight libname="Weight marker"/>)", 0, false, true, 0, 0.6, 1.0, 0.6,
       "second"},
      {"a script instead of the update list",
       R"(<weight libname="Weight marker"><script>ac_objectopen(gGuidElemStamp) ac_objectset("iText", "scripted") ac_objectclose()</script></weight>)",
       0, false, false, 0, 0.3, 1.0, 0.3, "scripted"},
  };
  for (const Case& c : cases) {
    std::vector<CFrameProjItem> stored;
    // Plays one run that makes or updates the object. The first call of a case finds the stored
    // list empty and creates the object; the second gets the stored item with keep cleared and has
    // to find the same object through it.
    const auto make = [&](const char* text, double x, double a, bool again) {
      ASSERT_EQ(Command([&] {
                  Run run(GetOpEnvX().Context());
                  run.env.items = stored;
                  for (CFrameProjItem& item : run.env.items) item.keep = false;
                  // Raised only in the second call of a case that asks for a new drawing. The
                  // first call creates the object in either case.
                  run.settings.tbpr[134] = again && c.newDrawing ? 1 : 0;
                  CFrameProjObj object(kRelFrameProjObj, 1, 0);
                  object.env = &run.env;
                  object.updateInPlace = true;
                  object.sizeFollows = c.sizeFollows;
                  object.updateNames = {"iText"};
                  object.Init(run.env.ctx, nullptr, run.settings, XMLItem::Parse(c.node));
                  object.params.SetStr("iText", text);
                  // The size goes both into the record's xRatio and into the parameter A, so the
                  // two agree whichever of them the update reads.
                  object.record.object.xRatio = a;
                  object.params.SetNum("A", a);
                  object.posX = x;
                  object.posY = 2;
                  API_Guid made{};
                  object.CreateElem(run.settings, made);
                  // The relation is put together by hand and must carry the same type and numbers
                  // as the object's constructor above, kRelFrameProjObj, 1 and 0, or the second
                  // call would not find the object and would make another. After the first call
                  // the check below holds by itself; it tells something only in the second.
                  if (stored.empty()) stored.push_back(CFrameProjItem{CFrameRelation{kRelFrameProjObj, 1, 0, 0, made}, true});
                  EXPECT_EQ(made, stored[0].relation.guid) << c.name << ": the same object";
                }),
                NoError)
          << c.name << LogText();
    };
    make("first", 1.0, 0.3, false);
    const API_Guid guid = stored.at(0).relation.guid;
    // Set between the two calls, as if the user had placed the object by hand after it was made.
    // The case then expects x to stay at 1.0 although the second call asks for 1.5, while the text
    // still changes to "second".
    if (c.manual != 0) {
      ASSERT_EQ(Command([&] {
                  HostElementRecord record = Record(guid);
                  kl::CParamHandler params;
                  ASSERT_TRUE(params.OpenElem(record, true, false));
                  params.SetNum("iManual", c.manual);
                  ASSERT_TRUE(params.Close(&record));
                }),
                NoError);
    }
    // Both calls set iText, so "second" shows that the update list was applied. In the script case
    // the text must be "scripted", which shows that the script took the list's place.
    make("second", 1.0 + c.moveX, c.newA, true);
    const HostElementRecord now = Record(guid);
    EXPECT_NEAR(now.object.pos.x, c.wantX, 1e-9) << c.name;
    EXPECT_NEAR(now.object.xRatio, c.wantA, 1e-9) << c.name;
    std::u16string text;
    for (const SpHost::Param& p : Test().Host().Db().Find(guid)->memo().params)
      if (p.Name() == "iText") text = p.rec.value.uStr;
    EXPECT_EQ(std::string(text.begin(), text.end()), c.wantText) << c.name;
  }
}

}  // namespace
