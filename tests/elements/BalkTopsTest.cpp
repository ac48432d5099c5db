// Balk tops: the balk over a reference plank's upper end found on the layer's list
// (passing over "balktop*" planks, planks running the other way and planks listed
// for another layer) and the adjustment each balk-top call hands on, recorded; then
// one real run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/ElemChecks.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Operations/JointAdjust.hpp"
#include "Operations/PlankJoin.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"

namespace {

using PlankRec = CFrameElemPlanks::CPlank;

// One call as the recorder saw it. The values are copied out because the settings and the list
// arrive by reference, so the tests can compare them after the call has returned. Entries keep the
// list's order, so comparing them checks order as well as flags.
struct AdjustCall {
  Int32 kind = 0, mode = 0, forcedEnd = 0;
  UInt32 targetFlags = 0;
  IFramePlankHandler* target = nullptr;
  std::vector<std::pair<IFramePlankHandler*, UInt32>> entries;
};

// Swaps the shared adjust executor for a recorder, so a test that leaves it in place sees what
// would be adjusted while no plank changes shape.
struct BalkTops : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    // Must be copied before the next statement overwrites the entry, as TearDown and the real run
    // both restore from this copy.
    saved = JoinExecutors();
    JoinExecutors().adjustTargetToCandidates = [this](CFrameCandidateMap&, const CFramePlankBody& body, UInt32 flags,
                                                      CFrameAdjustSettings& settings, CFramePlankList& list) {
      AdjustCall call;
      call.kind = settings.joint.type;
      call.mode = settings.joint.removepart;
      call.forcedEnd = settings.forcedEnd;
      call.targetFlags = flags;
      call.target = body.plank;
      for (const auto& e : list.Entries()) call.entries.emplace_back(e.plank, e.flags);
      calls.push_back(call);
    };
  }
  void TearDown() override {
    // The recorder captures this fixture, so leaving it in the shared table would give later tests
    // a dangling pointer.
    JoinExecutors() = saved;
    ElemFixture::TearDown();
  }
  static PlankRec* Make(CFrameLayerPlanks& maker, double x1, double y1, double x2, double y2, const char* group = "") {
    SPlankRequest request;
    request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
    request.forcing = 3;
    request.keep = true;
    return maker.CreatePlank(x1, y1, x2, y2, group, 0, request);
  }
  // Each call makes an element of its own, so planks from one case never lie in the list of the
  // next. The work runs inside the command with the element open, and its records and handlers are
  // used only there.
  void OnLayer(const std::function<void(CFrameElem&, CFrameLayerPlanks&)>& work) {
    const std::vector<API_Guid> layers = MakeElement("L-CORE");
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                CFrameLayerPlanks maker(*element.layers[0]);
                work(*element.layers[0], maker);
              }),
              NoError)
        << LogText();
  }
  CFrameJoinExecutors saved;
  std::vector<AdjustCall> calls;
};

// The reference stud runs from y 0 to 2 at x 1 (drawn up or down); the planks lying
// over its upper end are listed in the order of the case.
TEST_F(BalkTops, TheBalkIsTheFirstPlankOverTheUpperEndThatCounts) {
  struct Over {
    const char* group;
    bool standing;  // a stud standing on the reference (not running towards +x)
    bool external;  // listed for another layer
  };
  const struct Case {
    const char* what;
    bool downwards;
    std::vector<Over> over;
    int balk;  // index into over, -1 none
  } cases[] = {
      {"a plank over it", false, {{"top", false, false}}, 0},
      {"the stud drawn downwards", true, {{"top", false, false}}, 0},
      {"a balk top is passed over", false, {{"balktop_1", false, false}, {"top", false, false}}, 1},
      {"a stud standing on it is passed over", false, {{"top", true, false}, {"top", false, false}}, 1},
      {"another layer's plank is passed over", false, {{"top", false, true}, {"top", false, false}}, 1},
      {"only a balk top", false, {{"balktop", false, false}}, -1},
      {"nothing over it", false, {}, -1},
  };
  for (const Case& c : cases) {
    // The fixture lives through the whole loop, so without this the size check would also count
    // the calls of earlier cases.
    calls.clear();
    OnLayer([&](CFrameElem& layer, CFrameLayerPlanks& maker) {
      // Both forms cover y 0 to 2; drawn downwards, the upper end is the plank's beginning, and
      // the same balk must still be found.
      PlankRec* reference = c.downwards ? Make(maker, 1, 2, 1, 0) : Make(maker, 1, 0, 1, 2);
      PlankRec* beside = Make(maker, 0.9, 0, 0.9, 2.1);
      // Filled in creation order, so c.balk indexes it directly: for {"balktop_1", "top"} with
      // balk 1, over[1] is the expected record.
      std::vector<PlankRec*> over;
      for (const Over& o : c.over) {
        // 0.045 deep: the probe 0.001 over the stud's end lies inside.
        PlankRec* p = o.standing ? Make(maker, 1, 2, 1, 2.5, o.group) : Make(maker, 0, 2.0225, 2, 2.0225, o.group);
        if (o.external) p->relation.flag2 |= 0x1;
        over.push_back(p);
      }
      ASSERT_TRUE(reference && beside);
      PlankRec* balk = AdjustToBalkTop(layer, *beside, *reference);
      EXPECT_EQ(balk, c.balk < 0 ? nullptr : over[c.balk]) << c.what;
      if (c.balk < 0) {
        EXPECT_TRUE(calls.empty()) << c.what;
        // Leaves only this case's work, not the loop. Going on would read calls[0] from an empty
        // vector and over[-1].
        return;
      }
      ASSERT_EQ(calls.size(), 1u) << c.what;
      const AdjustCall& call = calls[0];
      EXPECT_EQ(call.kind, 1000);
      EXPECT_EQ(call.mode, 2);
      EXPECT_EQ(call.forcedEnd, 1) << "at the adjusted plank's end";
      EXPECT_EQ(call.target, beside->handler);
      EXPECT_EQ(call.targetFlags, 5u);
      // The adjusted plank itself comes first with flags 5, then the balk with flags 2.
      EXPECT_EQ(call.entries, (std::vector<std::pair<IFramePlankHandler*, UInt32>>{{beside->handler, 5u},
                                                                                   {over[c.balk]->handler, 2u}}));
    });
  }
}

TEST_F(BalkTops, NeighboursAreHandedOnAsOperatorsOfThePlank) {
  OnLayer([&](CFrameElem&, CFrameLayerPlanks& maker) {
    PlankRec* plank = Make(maker, 0, 2.0225, 2, 2.0225);
    PlankRec* left = Make(maker, 0.5, 0, 0.5, 2.1);
    PlankRec* right = Make(maker, 1.5, 0, 1.5, 2.1);
    EXPECT_EQ(AdjustBalkNeighbours(*plank->handler, nullptr, nullptr), 0);
    EXPECT_TRUE(calls.empty()) << "no neighbour: nothing";
    AdjustBalkNeighbours(*plank->handler, nullptr, right->handler);
    AdjustBalkNeighbours(*plank->handler, left->handler, right->handler);
    ASSERT_EQ(calls.size(), 2u);
    for (const AdjustCall& call : calls) {
      EXPECT_EQ(call.kind, 1000);
      EXPECT_EQ(call.mode, 2);
      EXPECT_EQ(call.forcedEnd, 0);
      EXPECT_EQ(call.target, plank->handler);
    }
    using Entries = std::vector<std::pair<IFramePlankHandler*, UInt32>>;
    // A missing left neighbour is left out of the list, not entered as null; with both present,
    // left comes before right.
    EXPECT_EQ(calls[0].entries, (Entries{{plank->handler, 5u}, {right->handler, 2u}}));
    EXPECT_EQ(calls[1].entries, (Entries{{plank->handler, 5u}, {left->handler, 2u}, {right->handler, 2u}}));
  });
}

// The real run: a stud beside the reference that runs on through the balk ends
// under it.
TEST_F(BalkTops, AStudRunningIntoTheBalkEndsUnderIt) {
  // Puts the real executors in place of the recorder; otherwise the stud would keep its length and
  // the bounds below would fail.
  JoinExecutors() = saved;
  InstallJoinExecutors();
  OnLayer([&](CFrameElem& layer, CFrameLayerPlanks& maker) {
    PlankRec* reference = Make(maker, 1, 0, 1, 2);
    PlankRec* balk = Make(maker, 0, 2.0225, 2, 2.0225);
    // Its axis is 0.045 from the reference's and its top at 2.3 is well past the balk, which spans
    // 2 to 2.045 (2.0225 give or take 0.0225). The adjustment must therefore bring the top down to
    // 2.
    PlankRec* beside = Make(maker, 0.955, 0, 0.955, 2.3);
    ASSERT_TRUE(reference && balk && beside);
    KlgeoBox b;
    balk->outline.GetVertexBounds(b);
    ASSERT_EQ(AdjustToBalkTop(layer, *beside, *reference), balk);
    KlgeoBox s;
    // Read after the adjustment, while the balk's bounds were taken before it. The check on yMin
    // shows that only the upper end moved.
    beside->outline.GetVertexBounds(s);
    EXPECT_NEAR(s.yMax, b.yMin, 1e-6);
    EXPECT_NEAR(s.yMin, 0, 1e-6);
  });
}

}  // namespace
