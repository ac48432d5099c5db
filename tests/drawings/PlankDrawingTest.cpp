// Plank drawings: the machining details of a view (machining line, details across,
// angles, drilling rows and diameters, side counters), the drawing's name and
// summary, and the update that builds, keeps, marks and rebuilds drawings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Drawings/PlankDrawing.hpp"
#include "EnvTestSupport.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/ElemList.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/McBase.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpHost/PrintFrames.hpp"
#include "SpSystem/Folders.hpp"
#include "SpTest/FaultSweep.hpp"
#include "TimberFixture.hpp"

namespace {

constexpr const char* kBlocks = R"(<sparvik><materials>
<material id="C24-45x95" shape="rect" thickness="0.045" height="0.095" maxlen="5"/>
</materials>
<settings><misc>
<projections margleft="0.5" margright="0.5" margtop="1" margbottom="0.5" margproj="0.3">
  <text_summary height="1" minwidth="3"><text lang="eng">[count] pcs: [idlist]</text></text_summary>
  <text_title yoff="0.45"><side1><text lang="eng">Top</text></side1><side2><text lang="eng">Front</text></side2>
    <side3><text lang="eng"></text></side3></text_title>
  <dim_main yoff="0.3"/>
  <dim_mcmain yoff="0.15"/>
  <dim_mcdet yoff="0.1"/>
  <dim_mcdetangle yoff="-0.3"/>
  <text_mcdet yoff="-0.1" diapre="D"/>
</projections>
<printframe dimtitle="Plank "/>
</misc></settings></sparvik>)";

std::unique_ptr<CFrameMcBase> Mc(int code, std::vector<std::pair<int, double>> params) {
  std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(code);
  for (const auto& [index, value] : params) mc->par[index] = value;
  return mc;
}

struct PlankMcDetails : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    LoadBlocks(kBlocks);
    geom.W = 0.045;
    geom.H = 0.095;
    geom.L = 3;
  }
  // The view of side index `side` with the machinings, as a plank drawing builds it.
  CFramePlankView Run(int side, const std::vector<const CFrameMcBase*>& mcs, bool* removed = nullptr) {
    CFramePlankView view;
    view.number = side;
    view.valid = true;
    view.drawnHeight = side == 0 || side == 2 ? geom.W : geom.H;
    view.refLength = view.drawnLength = geom.L;
    bool remove = false;
    AddMachiningDetails(view, settings, geom, FaceAtIndex(side), "dim_mcmain", mcs, true, remove);
    if (removed != nullptr) *removed = remove;
    return view;
  }
  static const SPlankViewDim* MachiningLine(const CFramePlankView& v) {
    for (const SPlankViewDim& d : v.dims)
      if (d.machiningLine) return &d;
    return nullptr;
  }
  static std::size_t Count(const CFramePlankView& v, bool angle) {
    return std::size_t(std::count_if(v.dims.begin(), v.dims.end(),
                                     [&](const SPlankViewDim& d) { return !d.machiningLine && d.angle == angle; }));
  }
  SPlankViewGeom geom;
  CFrameProjSettings settings;
};

}  // namespace

TEST_F(PlankMcDetails, SquareEndsWithoutMachiningsGiveNoMachiningLine) {
  for (int side = 0; side < 4; ++side) {
    const CFramePlankView view = Run(side, {});
    EXPECT_EQ(MachiningLine(view), nullptr) << side;
    EXPECT_TRUE(view.dims.empty()) << side;
  }
}

TEST_F(PlankMcDetails, ARowOfDrillingsIsDimensionedOnceWhateverTheOrder) {
  // Three 16 mm drillings down through the top, 0.2 apart at the same place across,
  // and a fourth of 20 mm further on.
  std::vector<std::unique_ptr<CFrameMcBase>> own;
  for (double along : {1.0, 1.2, 1.4}) own.push_back(Mc(302, {{1, along}, {2, 0.02}, {3, 0.016}, {4, 0.095}, {5, 1}}));
  own.push_back(Mc(302, {{1, 2.5}, {2, 0.02}, {3, 0.02}, {4, 0.095}, {5, 1}}));
  std::vector<const CFrameMcBase*> order;
  for (const auto& mc : own) order.push_back(mc.get());
  const CFramePlankView first = Run(0, order);
  ASSERT_NE(MachiningLine(first), nullptr);
  EXPECT_EQ(MachiningLine(first)->positions, (std::vector<double>{0, 1.0, 1.2, 1.4, 2.5, 3}));
  EXPECT_EQ(Count(first, false), 2u) << "the row once, the far drilling its own";
  ASSERT_EQ(first.texts.size(), 2u) << "one text per diameter";
  EXPECT_EQ(first.texts[0].content.substr(0, 1), "D");
  EXPECT_EQ(first.texts[0].type, 3007);

  std::reverse(order.begin(), order.end());
  settings.drillsAcross.clear();
  const CFramePlankView shuffled = Run(0, order);
  EXPECT_EQ(Count(shuffled, false), 2u);
  EXPECT_EQ(MachiningLine(shuffled)->positions, MachiningLine(first)->positions);
}

TEST_F(PlankMcDetails, OnlyABlindDrillingGetsItsDepth) {
  // Drilled from the top: the depth shows from the front (side index 1).
  const auto through = Mc(302, {{1, 1}, {2, 0.02}, {3, 0.012}, {4, geom.H}, {5, 1}});
  const auto blind = Mc(302, {{1, 2}, {2, 0.02}, {3, 0.012}, {4, 0.05}, {5, 1}});
  EXPECT_EQ(Count(Run(1, {through.get()}), false), 0u);
  const CFramePlankView view = Run(1, {blind.get()});
  ASSERT_EQ(Count(view, false), 1u);
  const SPlankViewDim& depth = view.dims.back();
  ASSERT_EQ(depth.positions.size(), 2u);
  EXPECT_NEAR(depth.positions[1] - depth.positions[0], 0.05, 1e-9);
}

TEST_F(PlankMcDetails, AnEndAngleShowsFromOneDegree) {
  struct Case {
    double angle;
    std::size_t dims;
  } cases[] = {{90.9, 0}, {91.0, 1}, {89.0, 1}, {90.0, 0}};
  for (const Case& c : cases) {
    const auto end = Mc(101, {{1, c.angle}, {2, 90}});
    EXPECT_EQ(Count(Run(0, {end.get()}), true), c.dims) << c.angle;
    EXPECT_EQ(Count(Run(1, {end.get()}), true), 0u) << "B shows on the top only";
  }
}

TEST_F(PlankMcDetails, AnAngledJointThatLeavesNoBeginPointTakesTheMainDimension) {
  // A square joint of kind 2 keeps its points and gets its depth across.
  const auto square = Mc(110, {{2, 0.03}, {3, 0.02}, {8, 2}});
  bool removed = true;
  CFramePlankView view = Run(1, {square.get()}, &removed);
  EXPECT_FALSE(removed);
  EXPECT_EQ(Count(view, false), 1u);
  // Angled, it drops the begin point and the view's main dimension: the machining
  // line keeps the end reference alone and goes.
  const auto angled = Mc(110, {{6, 10}, {8, 2}});
  view = Run(0, {angled.get()}, &removed);
  EXPECT_TRUE(removed);
  EXPECT_EQ(MachiningLine(view), nullptr);
  EXPECT_EQ(Count(view, true), 1u);
  bool other = true;
  Run(0, {}, &other);
  EXPECT_FALSE(other) << "the next view keeps its main dimension";
}

// A square tenon on the end (laid on the top face): from the front its height shows
// with how far it stands from the bottom and the top, from above its width with
// how far it stands from either side; laid flush with the bottom, its height is
// measured from the edge and its width not at all.
TEST_F(PlankMcDetails, ASquareTenonShowsItsProjectedHeightAndWidth) {
  const CFramePlankBody body(CFramePlankFrame::FromPlacement(0, 0, 0, geom.L, 0, 0, 0, 0, 0, geom.W, geom.H));
  geom.body = &body;
  // 0.03 wide, 0.05 high, 0.05 long, 0.005 off the middle across and 0.02 up.
  const std::vector<std::pair<int, double>> tenon = {{1, 90},   {2, 90},    {4, 0.005}, {5, 0.02},
                                                     {6, 3},    {9, 0.05},  {10, 0.03}, {11, 0.05}};
  struct Case {
    const char* name;
    int code, side, joint;
    std::vector<double> positions;  // of the detail dimension, none when empty
  } cases[] = {
      {"front: 0.02 below, 0.025 above", 112, 1, 1, {0, 0.02, 0.07, 0.095}},
      {"top: 0.0125 and 0.0025 beside", 112, 0, 1, {0, 0.0125, 0.0425, 0.045}},
      {"at the end the same", 212, 1, 1, {0, 0.02, 0.07, 0.095}},
      {"flush: from the edge", 112, 1, 2, {0.07, 0.095}},
      {"flush: no width", 112, 0, 2, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, double>> params = tenon;
    params.push_back({7, c.joint});
    const auto mc = Mc(c.code, params);
    const CFramePlankView view = Run(c.side, {mc.get()});
    if (c.positions.empty()) {
      EXPECT_EQ(Count(view, false), 0u) << c.name;
      continue;
    }
    ASSERT_EQ(Count(view, false), 1u) << c.name;
    const SPlankViewDim& detail = view.dims.back();
    ASSERT_EQ(detail.positions.size(), c.positions.size()) << c.name;
    for (std::size_t i = 0; i < c.positions.size(); ++i)
      EXPECT_NEAR(detail.positions[i], c.positions[i], 1e-9) << c.name << " " << i;
    EXPECT_NEAR(detail.origin.x, c.code == 112 ? -0.2 : geom.L + 0.4, 1e-9) << c.name;
  }
  // Laid on the front face, its square end is square against the plank too: no
  // angle and no end side counted; cut at 80 against that face, the plank's top
  // shows the angle.
  for (const double angle : {90.0, 80.0}) {
    std::vector<std::pair<int, double>> params = tenon;
    params.push_back({6, 2});
    params.push_back({1, angle});
    params.push_back({7, 1});
    const auto mc = Mc(112, params);
    settings.sideCounters.fill(0);
    const std::size_t angles = Count(Run(0, {mc.get()}), true) + Count(Run(1, {mc.get()}), true);
    EXPECT_EQ(angles, angle == 90 ? 0u : 1u) << angle;
    EXPECT_EQ(settings.sideCounters[2] + settings.sideCounters[3], angle == 90 ? 0 : 2) << angle;
  }
  geom.body = nullptr;
}

TEST_F(PlankMcDetails, SidesAreCountedByCode) {
  struct Case {
    int code;
    std::vector<std::pair<int, double>> params;
    std::array<Int32, 6> counted;
  } cases[] = {
      {100, {{1, 10}, {2, 0}}, {0, 0, 0, 1, 0, 0}},
      {101, {{1, 90}, {2, 80}}, {0, 0, 1, 0, 0, 0}},
      {111, {{4, 0.1}, {11, 2}}, {1, 1, 0, 0, 0, 0}},
      {302, {{1, 1}, {2, 0.02}, {3, 0.01}, {4, 0.02}, {5, 2}}, {1, 1, 0, 0, 0, 0}},
      {304, {{1, 1}, {3, 0.1}, {6, 4}}, {0, 0, 0, 1, 0, 0}},
      {305, {{1, 3}, {2, 0.5}}, {0, 0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    settings.sideCounters.fill(0);
    const auto mc = Mc(c.code, c.params);
    Run(3, {mc.get()});
    EXPECT_EQ(settings.sideCounters, c.counted) << c.code;
  }
}

// A view's box: from (0, 0) to its drawn extent with nothing on it; a dimension
// line's points and a text's box (its corner found from its anchor) widen it.
TEST(PlankViewBox, AnEmptyViewIsItsExtentAndItsLinesAndTextsWidenIt) {
  CFramePlankView view;
  view.number = 1;
  view.drawnLength = 4;
  view.drawnHeight = 0.2;
  std::array<double, 4> box{};
  view.Bounds(box[0], box[1], box[2], box[3]);
  EXPECT_EQ(box, (std::array<double, 4>{0, 0, 4, 0.2}));
  SPlankViewDim line;
  line.origin = {0, -0.3};
  line.AddPosition(-0.1);
  line.AddPosition(4.1);
  view.dims.push_back(line);
  SPlankViewText text;
  text.x = 2;
  text.y = 0.5;
  text.w = 1;
  text.h = 0.4;
  text.anchor = 4;  // (2, 0.5) is the box's centre
  view.texts.push_back(text);
  view.Bounds(box[0], box[1], box[2], box[3]);
  const std::array<double, 4> wider{-0.1, -0.3, 4.1, 0.7};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(box[i], wider[i], 1e-12) << i;
}

TEST(PlankDrawingName, IdsSortedWithoutCaseAndCutOnce) {
  std::vector<std::string> sorted;
  EXPECT_EQ(PlankDrawingName("Plank ", {"B-2", "A-1", "a-0", "A-1"}, sorted), "Plank a-0, A-1, B-2");
  EXPECT_EQ(sorted, (std::vector<std::string>{"a-0", "A-1", "B-2"}));
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) many.push_back("P-" + std::to_string(1000 + i));
  const std::string name = PlankDrawingName("Plank ", many, sorted);
  EXPECT_LE(name.size(), 53u);
  EXPECT_EQ(name.substr(name.size() - 3), "...");
  EXPECT_EQ(name.find("..."), name.size() - 3) << "cut once";
  EXPECT_EQ(sorted.size(), 40u) << "the list keeps every ID";
}

namespace {

struct PlankDrawings : coretest::TimberFixture {
  void SetUp() override {
    TimberFixture::SetUp();
    Test().LoadLibrary(SpSystem::DataFilePath("library/views/PrintFrame.xml"));
    Test().LoadLibrary(SpSystem::DataFilePath("library/views/LogDrawingFrame.xml"));
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    LoadBlocks(kBlocks);
  }
  // The plank drawings of the planks (grouped), or of every drawn plank with none given.
  Int32 Update(const std::vector<API_Guid>& planks, bool force = false) {
    Int32 count = -1;
    CFrameOpEnv env;
    EXPECT_EQ(RunEnvCommand(env, true,
                            [&] {
                              CFrameProjSettings settings(Blocks().Root());
                              settings.forceChanged = force;
                              CFrameDrawingList list;
                              if (planks.empty()) {
                                kl::CElemListHolder all;
                                ASSERT_EQ(all.Fill(HostElemType::Object, 0, true), NoError);
                                count = CFrameProjHandler::UpdateAllFloors(env.Context(), list, settings, all);
                                return;
                              }
                              for (const API_Guid& g : planks) GroupPlank(list, *GetPlankX(g, true));
                              count = CFrameProjHandler::UpdateList(env.Context(), list, settings);
                            }),
              NoError);
    return count;
  }
  API_Guid Named(const char* id, double y) {
    const API_Guid g = Place(0, {0, y});
    CFrameOpEnv env;
    EXPECT_EQ(RunEnvCommand(env, true, [&] { Timber(GetPlankX(g, true)).SetId(id); }), NoError);
    return g;
  }
  std::size_t ElementCount() {
    std::size_t n = 0;
    for (const SpHost::Element& e : Test().Host().Db().Elements()) n += e.rec.header().guid == API_Guid{} ? 0 : 1;
    return n;
  }
  std::vector<SpHost::PrintFrame> Frames() { return SpHost::PrintFramesOf(Test().Host().Db(), 0); }
  static CFrameRelationSet Relations(const API_Guid& g) {
    CFrameElemRelations r;
    r.OpenGuid(g, false);
    return r.relations;
  }
  std::string Title(const API_Guid& frame) {
    const CFrameRelationSet relations = Relations(frame);
    const CFrameRelation* title = relations.FirstOfType(kRelFramePlankTitle);
    return title == nullptr ? std::string("(none)")
                            : Test().Host().Db().Find(title->guid)->memo().drafting().textContent;
  }
  double Force(const API_Guid& plank) {
    CFrameOpEnv env;
    double value = -1;
    GetPlankX(plank, true)->GetProp(kPropForceUpdateProj, value);
    return value;
  }
  // Marks the plank's drawing as the automatic update does; its answer.
  bool Mark(const API_Guid& plank) {
    bool marked = false;
    CFrameOpEnv env;
    EXPECT_EQ(RunEnvCommand(env, true, [&] { marked = GetPlankX(plank, true)->PrepareProjUpdate(nullptr, false); }),
              NoError);
    return marked;
  }
};

}  // namespace

TEST_F(PlankDrawings, EqualPlanksShareOneDrawingThatStaysWhileCurrent) {
  const API_Guid b = Named("B-2", 0), a = Named("a-0", 1);
  EXPECT_EQ(Update({b, a}), 2);
  std::vector<SpHost::PrintFrame> frames = Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].name, "Plank a-0, B-2");
  const CFrameRelationSet drawing = Relations(frames[0].guid);
  EXPECT_EQ(drawing.Texts(), (std::vector<std::string>{"a-0", "B-2"}));
  int shown = 0, copies = 0;
  for (const auto& [key, r] : drawing.Relations()) {
    shown += r.type == kRelDrawingSource;
    copies += r.type == kRelFrameProjItem;
  }
  EXPECT_EQ(shown, 2);
  EXPECT_GE(copies, 4) << "views 0, 1, 4 and 5 at least";
  EXPECT_EQ(Title(frames[0].guid), "2 pcs: a-0, B-2") << "the summary's placeholders";
  for (const API_Guid& plank : {a, b})
    EXPECT_NE(Relations(plank).FirstOfType(kRelProjLink), nullptr);

  // Nothing changed: counted, not rebuilt.
  const std::size_t elements = ElementCount();
  EXPECT_EQ(Update({a, b}), 2);
  EXPECT_EQ(ElementCount(), elements);
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_TRUE(Frames()[0].guid == frames[0].guid);
}

// What the frame relates to decides whether the drawing is current as the frame's
// relations read whole (relations to elements that are gone dropped) decide it: a
// copy gone beside one still equal, or a plank shown beside the group's that is
// gone, leave the drawing current; every copy gone, or another plank still shown,
// make it stale. An owner relation naming no element changes nothing.
TEST_F(PlankDrawings, ElementsTheFrameRelatesToThatAreGoneCountForNothing) {
  enum Change { kNothing, kOneCopyGone, kEveryCopyGone, kGoneBesideShown, kOtherShown, kOwnerOfNoElement };
  const struct {
    Change change;
    bool rebuilt;
  } cases[] = {{kNothing, false},       {kOneCopyGone, false}, {kEveryCopyGone, true},
               {kGoneBesideShown, false}, {kOtherShown, true},  {kOwnerOfNoElement, false}};
  double y = 0;
  for (const auto& c : cases) {
    // Each case its own plank and drawing.
    const API_Guid p = Named(("P" + std::to_string(int(c.change))).c_str(), y);
    const API_Guid other = Place(0, {3, y});
    y += 2;
    ASSERT_EQ(Update({p}), 1);
    const CFrameRelationSet plankRelations = Relations(p);
    const CFrameRelation* link = plankRelations.FirstOfType(kRelProjLink);
    ASSERT_NE(link, nullptr);
    const API_Guid frame = link->guid;
    std::vector<API_Guid> copies;
    const CFrameRelationSet frameRelations = Relations(frame);
    for (const auto& [key, r] : frameRelations.Relations())
      if (r.type == kRelFrameProjItem) copies.push_back(r.guid);
    ASSERT_GE(copies.size(), 2u);
    // Gone as by an edit the add-on is not told of: nothing marks the drawing.
    const auto gone = [&](const std::vector<API_Guid>& guids) {
      for (const API_Guid& g : guids) Test().Host().MutableDb().MarkDeleted(g);
    };
    const auto relate = [&](Int32 type, const API_Guid& to) {
      CFrameOpEnv env;
      ASSERT_EQ(RunEnvCommand(env, true,
                              [&] {
                                CFrameElemRelations r;
                                r.OpenGuid(frame, false);
                                r.relations.Add(type, to);
                                ASSERT_EQ(r.Save(false), NoError);
                              }),
                NoError);
    };
    switch (c.change) {
      case kNothing:
        break;
      case kOneCopyGone:
        gone({copies.front()});
        break;
      case kEveryCopyGone:
        gone(copies);
        break;
      case kGoneBesideShown:
        relate(kRelDrawingSource, other);
        gone({other});
        break;
      case kOtherShown:
        relate(kRelDrawingSource, other);
        break;
      case kOwnerOfNoElement:
        relate(kRelMemberOf, GS::Guid::Parse("0000AAAA-0000-4000-8000-00000000BBBB"));
        break;
    }
    // The drawing's elements as they stand (the plank itself may drop its own
    // relations to the copies gone).
    const auto drawing = [&] {
      std::map<std::string, UInt64> stamps;
      for (const SpHost::Element& e : Test().Host().Db().Elements())
        if (!(e.rec.header().guid == p)) stamps[GS::Guid(e.rec.header().guid).ToString()] = e.rec.header().modiStamp;
      return stamps;
    };
    const std::map<std::string, UInt64> before = drawing();
    EXPECT_EQ(Update({p}), 1);
    EXPECT_EQ(drawing() != before, c.rebuilt) << "case " << int(c.change);
  }
}

TEST_F(PlankDrawings, AMarkedDrawingIsPrefixedOnceAndRebuiltByTheNextUpdate) {
  const API_Guid p = Named("P-1", 0);
  EXPECT_FALSE(Mark(p)) << "no drawing yet";
  EXPECT_EQ(Force(p), 0);
  Update({p});
  const API_Guid frame = Frames().at(0).guid;
  EXPECT_TRUE(Mark(p));
  EXPECT_FALSE(Mark(p)) << "the prefix once";
  EXPECT_EQ(Title(frame), "EDITED, UPDATE\n1 pcs: P-1");
  EXPECT_EQ(Force(p), 1);
  EXPECT_EQ(Update({}), 1) << "every storey's drawings";
  EXPECT_EQ(Force(p), 0);
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Title(Frames()[0].guid), "1 pcs: P-1") << "the rebuilt drawing's title is new";
}

TEST_F(PlankDrawings, APlankJoiningAnotherGroupLeavesItsOwnDrawing) {
  const API_Guid a = Named("A", 0), b = Named("B", 1);
  Update({a});
  Update({b});
  ASSERT_EQ(Frames().size(), 2u);
  // Drawn together, A's group keeps A's drawing and B's own one goes.
  EXPECT_EQ(Update({a, b}), 2);
  ASSERT_EQ(Frames().size(), 1u);
  EXPECT_EQ(Frames()[0].name, "Plank A, B");
}

// A new drawing made after groups found current still finds its place among the
// story's frames: the current drawing is neither moved nor overlapped.
TEST_F(PlankDrawings, ANewDrawingAfterCurrentOnesIsPlacedClearOfThem) {
  const API_Guid a = Named("A", 0);
  Update({a});
  ASSERT_EQ(Frames().size(), 1u);
  const SpHost::PrintFrame old = Frames()[0];
  // Longer than A: a drawing of its own.
  const API_Guid b = Named("B", 1);
  CFrameOpEnv longer;
  ASSERT_EQ(RunEnvCommand(longer, true,
                          [&] {
                            CFramePlankHandlerPlank& plank = Timber(GetPlankX(b, true));
                            plank.GetParams().SetNum("iEndX", 3);
                            plank.SaveElem(true, false);
                          }),
            NoError);
  EXPECT_EQ(Update({a, b}), 2);
  const std::vector<SpHost::PrintFrame> frames = Frames();
  ASSERT_EQ(frames.size(), 2u);
  const SpHost::PrintFrame& kept = frames[0].guid == old.guid ? frames[0] : frames[1];
  const SpHost::PrintFrame& made = frames[0].guid == old.guid ? frames[1] : frames[0];
  ASSERT_TRUE(kept.guid == old.guid);
  EXPECT_EQ(made.name, "Plank B");
  EXPECT_DOUBLE_EQ(kept.box.xMin, old.box.xMin);
  EXPECT_DOUBLE_EQ(kept.box.yMin, old.box.yMin);
  const bool apart = made.box.xMin >= kept.box.xMax || made.box.xMax <= kept.box.xMin ||
                     made.box.yMin >= kept.box.yMax || made.box.yMax <= kept.box.yMin;
  EXPECT_TRUE(apart) << "B's drawing at " << made.box.xMin << ", " << made.box.yMin;
}

namespace {

// The drawing command as the page runs it, swept: whatever the host refuses, it
// reports a failure and leaves the model as it was, or reports what the clean run
// reports and leaves what it leaves.
SpTest::SweepReport SweepDrawingCommand(SpTest::TestHost& test) {
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  return SpTest::Sweep(
      test,
      [&](std::string& result) {
        CFrameOpEnv env;
        return RunEnvCommand(env, false, [&] {
          CFrameProjSettings settings(Blocks().Root());
          bool all = false;
          const Int32 count = RunPlankDrawingCommand(env.Context(), settings, all);
          result = (all ? "all: " : "selected: ") + std::to_string(count);
        });
      },
      options);
}

}  // namespace

// B joins A's drawing, which is rebuilt with its frame kept and its old items
// replaced.
TEST_F(PlankDrawings, DrawingTheSelectedPlanksIsAllOrNothing) {
  const API_Guid a = Named("A", 0), b = Named("B", 1);
  Update({a});
  Test().Host().UserSelect({a, b});
  AllowUnansweredPrompts();  // each refusal is alerted
  EXPECT_GT(SweepDrawingCommand(Test()).failures, 0u);
}

// With nothing selected every storey's drawings are brought up to date: a marked
// drawing is rebuilt whole, or the command fails and keeps nothing.
TEST_F(PlankDrawings, UpdatingEveryDrawingIsAllOrNothing) {
  const API_Guid p = Named("P-1", 0);
  Update({p});
  ASSERT_TRUE(Mark(p));
  Test().Host().UserSelect({});
  AllowUnansweredPrompts();
  EXPECT_GT(SweepDrawingCommand(Test()).failures, 0u);
}

// A plank without machinings gets views 0 and 1 stacked above the summary (0 below 1,
// the gap between), views 4 and 5 beside view 1 with the gap, at view 1's height; the
// drawing is as wide as its views (at least the summary's minimum) and as high as the
// stack, with the page margins around.
TEST_F(PlankDrawings, TheLongViewsStackAboveTheSummaryAndTheEndViewsStandBesideViewOne) {
  const API_Guid plank = Place(0, {0, 0});
  CFrameOpEnv env;
  ASSERT_EQ(RunEnvCommand(env, true,
                          [&] {
                            CFrameProjSettings settings(Blocks().Root());
                            CFramePlankDrawingRec drawing;
                            BuildPlankViews(drawing, settings, *GetPlankX(plank, true));
                            struct Box {
                              double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                            };
                            // Each view's box where the layout puts it.
                            std::array<Box, 6> at;
                            for (int n = 0; n < 6; ++n) {
                              const CFramePlankView& v = drawing.views[std::size_t(n)];
                              Box& b = at[std::size_t(n)];
                              v.Bounds(b.x0, b.y0, b.x1, b.y1);
                              b = Box{b.x0 + v.offX, b.y0 + v.offY, b.x1 + v.offX, b.y1 + v.offY};
                            }
                            for (const int n : {0, 1, 4, 5}) EXPECT_TRUE(drawing.views[std::size_t(n)].valid) << n;
                            for (const int n : {2, 3}) EXPECT_FALSE(drawing.views[std::size_t(n)].valid) << n;
                            const double gap = 0.3, summary = 1 + gap;
                            EXPECT_NEAR(at[0].y0, summary, 1e-9) << "view 0 above the summary";
                            const double row1 = std::min({at[1].y0, at[4].y0, at[5].y0});
                            EXPECT_NEAR(row1, at[0].y1 + gap, 1e-9) << "view 1's row above view 0";
                            EXPECT_EQ(drawing.views[4].offY, drawing.views[1].offY);
                            EXPECT_EQ(drawing.views[5].offY, drawing.views[1].offY);
                            EXPECT_NEAR(at[4].x1, at[1].x0 - gap, 1e-9) << "view 4 left of view 1";
                            EXPECT_NEAR(at[5].x0, at[1].x1 + gap, 1e-9) << "view 5 right of view 1";
                            const double left = std::min({at[0].x0, at[1].x0, at[4].x0});
                            const double right = std::max({at[0].x1, at[1].x1, at[5].x1});
                            const double top = std::max({at[1].y1, at[4].y1, at[5].y1});
                            EXPECT_NEAR(left, 0, 1e-9);
                            EXPECT_NEAR(drawing.width, std::max(3.0, right - left) + 0.5 + 0.5, 1e-9);
                            EXPECT_NEAR(drawing.height, top + 1 + 0.5, 1e-9);
                          }),
            NoError);
}

// The story's drawings collected with the elements they show: equal planks share one
// key of the shown map, each listed under it; without asking, the map stays empty.
TEST_F(PlankDrawings, CollectingTheStoryFilesEqualPlanksUnderOneKey) {
  const API_Guid a = Named("A-1", 0), b = Named("B-1", 1), c = Named("C-1", 2);
  CFrameOpEnv longer;
  ASSERT_EQ(RunEnvCommand(longer, true,
                          [&] {
                            CFramePlankHandlerPlank& plank = Timber(GetPlankX(c, true));
                            plank.GetParams().SetNum("iEndX", 3);
                            plank.SaveElem(true, false);
                          }),
            NoError);
  Update({a, b, c});
  ASSERT_EQ(Frames().size(), 2u);
  for (const bool shown : {true, false}) {
    CFrameOpEnv env;
    ASSERT_EQ(RunEnvCommand(env, true,
                            [&] {
                              kl::CElemListHolder all;
                              ASSERT_EQ(all.Fill(HostElemType::Object, 0, true), NoError);
                              CFrameDrawingList list;
                              list.CollectStory(env.Context(), 0, all, shown, false);
                              EXPECT_EQ(list.printOrder.Items().size(), 2u);
                              if (!shown) {
                                EXPECT_TRUE(list.shownElements.empty());
                                return;
                              }
                              std::multiset<std::size_t> groups;
                              for (const auto& [key, planks] : list.shownElements) {
                                groups.insert(planks.size());
                                EXPECT_NE(std::find(planks.begin(), planks.end(), key), planks.end())
                                    << "the key is one of its group";
                              }
                              EXPECT_EQ(groups, (std::multiset<std::size_t>{1, 2}));
                            }),
              NoError);
  }
}
