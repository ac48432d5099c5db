// Another element type for an element: its layers matched around the master,
// surplus layers deleted with their planks, missing ones made from the master, and
// every layer moved with its planks to its new distance from the master.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Lifecycle.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemRetype.hpp"
#include "Elements/LayerDriver.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using elemtest::ElemFixture;

constexpr double kPi = 3.141592653589793;

// W3 and W3-THICK differ only in the core's thickness, 0.145 against 0.2. With the core as master
// at distance 0, the outer layer stays at -0.012 in both and the inner one goes from 0.145 to 0.2,
// a shift of 0.055 that the tests below rely on. EMPTY has no layer at all, hence no master.
constexpr const char* kTypes = R"(<sparvik><elem><elemtypes>
<elemtype id="L-OUT"><layers><layer thickness="0.012"/></layers></elemtype>
<elemtype id="L-CORE"><layers><layer type="core" thickness="0.145"/></layers></elemtype>
<elemtype id="L-IN"><layers><layer thickness="0.013"/></layers></elemtype>
<elemtype id="W3"><layers>
  <layer ref="L-OUT" type="outer" thickness="0.012"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
  <layer ref="L-IN" type="inner" thickness="0.013"/>
</layers></elemtype>
<elemtype id="W3-THICK"><layers>
  <layer ref="L-OUT" type="outer" thickness="0.012"/>
  <layer ref="L-CORE" type="core" thickness="0.2"/>
  <layer ref="L-IN" type="inner" thickness="0.013"/>
</layers></elemtype>
<elemtype id="EMPTY"><layers/></elemtype>
</elemtypes></elem></sparvik>)";

struct ElemRetype : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    LogsNotify().AddListener(&Settings(), 1);
    ASSERT_EQ(LogsNotify().Install(), NoError);
    // The catalogue has to be in place before a test calls Make or Retype, as both name their
    // types by the ids in it.
    WriteCatalogue(kTypes);
  }
  // An element of the type made by CreateLayers along (0,0)-(4,0), 2.7 high.
  std::vector<API_Guid> Make(const char* type) {
    std::vector<API_Guid> made;
    // The helpers that return a value check with EXPECT, since gtest's ASSERT macros return
    // without a value and so fit only void functions, such as the lambda given to Command.
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                CFrameElemSettings settings;
                settings.bottomLevelSet = settings.topLevelSet = 1;
                settings.topLevel = 2.7;
                element.CreateLayers(GetOpEnvX().Context(), type, settings);
                // Every layer is placed from the same line, each with its own settings; the layers
                // come apart only through what CreateLayers stored in those settings.
                for (auto& layer : element.layers)
                  layer->ModelGeoForEdit().SetFromLine(Settings().Services(), layer->Data().settings, {0, 0}, {4, 0}, kPi / 2);
                element.SetLayerIds("R1");
                element.Save();
                // The GUIDs are returned in layer order, so for W3 index 0 is the outer layer, 1
                // the core and 2 the inner one. The tests pick layers by these indexes.
                for (auto& layer : element.layers) made.push_back(layer->GetGuid());
              }),
              NoError);
    return made;
  }
  // A plank placed on the layer (listed by its 4000 relation).
  API_Guid AddPlank(const API_Guid& layerGuid, const API_Coord& at) {
    // The plank is placed first, because the command below looks it up by its GUID to list it on
    // the layer. Then the changed planks are saved, and after them the element.
    const API_Guid plank = Place(0, at);
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layerGuid));
                CFrameElem& layer = *element.FindLayerByGuid(layerGuid);
                layer.OpenPlanks(true, false).AddPlank(layer, *GetPlankX(plank, true));
                SaveChangedPlanks(GetOpEnvX().Context(), layer);
                element.Save();
              }),
              NoError);
    return plank;
  }
  // Runs ChangeElemType in a command of its own. There is no Save here: what a retype changes is
  // stored by ChangeElemType itself, and the tests read it back in a later command. An exception
  // leaves the lambda before the answer is written, so the caller's variable then keeps its old
  // value and the returned code is the only result.
  GSErrCode Retype(const API_Guid& layer, const char* type, bool checkOnly, bool* answer = nullptr) {
    return Command([&] {
      CFrameElemParent element;
      ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
      const bool a = element.ChangeElemType(GetOpEnvX().Context(), type, checkOnly);
      if (answer != nullptr) *answer = a;
    });
  }
  // The layers of the element in order: their signed distances from the master's plane.
  std::vector<double> Distances(const API_Guid& layer, std::vector<API_Guid>* guids = nullptr) {
    // Opens the element afresh, so the distances are those stored in the host and not those of an
    // object still in memory. The given layer may be any one of the element, but it must still
    // exist: after a retype that deletes layers, pass one that is left.
    std::vector<double> out;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
                const CFrameElemGeo& m = element.GetMasterElemX().ModelGeo();
                for (auto& l : element.layers) {
                  // Projecting the difference of the origins on the master's normal leaves out any
                  // shift within the plane. The master itself gives 0, a layer on the side the
                  // normal points to a positive value; W3 gives -0.012, 0 and 0.145.
                  out.push_back(m.normal.Dot(l->ModelGeo().origin - m.origin));
                  if (guids != nullptr) guids->push_back(l->GetGuid());
                }
              }),
              NoError);
    return out;
  }
  // A deleted element can still be found in the host's database with its flag set, so finding it
  // is not enough.
  bool Live(const API_Guid& g) {
    const SpHost::Element* e = Host().Db().Find(g);
    return e != nullptr && !e->deleted;
  }
};

TEST_F(ElemRetype, CheckModeAnswersWhetherTheTypeWouldChangeAnything) {
  const std::vector<API_Guid> w3 = Make("W3");
  // Starts as true so that the first expected false can only come from the check itself.
  bool answer = true;
  ASSERT_EQ(Retype(w3[0], "W3", true, &answer), NoError);
  EXPECT_FALSE(answer) << "its own type changes nothing";
  ASSERT_EQ(Retype(w3[0], "W3-THICK", true, &answer), NoError);
  EXPECT_TRUE(answer) << "another thickness moves a layer";
  // Checking a type without a master answers false and the command succeeds; only a real change to
  // such a type throws, as ATypeWithoutMasterIsRefusedAndNothingChanges shows.
  ASSERT_EQ(Retype(w3[0], "EMPTY", true, &answer), NoError);
  EXPECT_FALSE(answer) << "no master in the new type";
}

TEST_F(ElemRetype, AOneLayerWallGetsTheOuterLayersFromItsCore) {
  const API_Guid core = Make("L-CORE").front();
  ASSERT_EQ(Retype(core, "W3", false), NoError);
  std::vector<API_Guid> guids;
  const std::vector<double> d = Distances(core, &guids);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(guids[1], core) << "the core stays the master";
  // The outer layer lies its own thickness, 0.012, before the master, and the inner one lies the
  // core's thickness, 0.145, behind it.
  EXPECT_NEAR(d[0], -0.012, 1e-9);
  EXPECT_NEAR(d[2], 0.145, 1e-9);
  EXPECT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), core));
              const KlgeoBox box = element.layers[1]->ModelGeo().Bounds();
              for (auto& l : element.layers) {
                const KlgeoBox b = l->ModelGeo().Bounds();
                // Only the sizes of the boxes are compared, not their positions, since the layers
                // are meant to stand apart.
                EXPECT_NEAR(b.xMax - b.xMin, box.xMax - box.xMin, 1e-9) << "the core's outline";
                EXPECT_NEAR(b.yMax - b.yMin, box.yMax - box.yMin, 1e-9);
              }
              EXPECT_STREQ(element.layers[0]->Data().settings.layerType, "outer");
              EXPECT_STREQ(element.layers[2]->Data().settings.layerType, "inner");
              EXPECT_EQ(element.GetElemTypeId(), "W3");
            }),
            NoError);
}

// Each layer's stored placement is the master's again after a retype: the anchor
// side, the offsets and the default angle, the offset along the normal moved by the
// layer's distance; so the element placed again along its line from the stored
// offsets keeps every layer where the retype put it.
TEST_F(ElemRetype, TheStoredPlacementIsAppliedAgainToEveryLayer) {
  const API_Guid core = Make("L-CORE").front();
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), core));
              // L-CORE has a single layer, so layer 0 is the master here. Only its settings are
              // changed, to values unlike each other so that a mix-up would show; its geometry
              // stays where Make put it.
              CFrameElemSettings& s = element.layers[0]->Data().settings;
              s.sourceAnchorWall = 2;
              s.sourceAnchorRoof = 1;
              s.sourceOffset = 0.05;
              s.sourceOffset2 = 0.2;
              s.defaultAngle = 1.4;
              element.Save();
            }),
            NoError);
  ASSERT_EQ(Retype(core, "W3", false), NoError);
  std::vector<API_Guid> guids;
  const std::vector<double> before = Distances(core, &guids);
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), core));
              ASSERT_EQ(element.layers.size(), 3u);
              for (std::size_t i = 0; i < element.layers.size(); ++i) {
                SCOPED_TRACE(i);
                CFrameElem& layer = *element.layers[i];
                const CFrameElemSettings& s = layer.Data().settings;
                EXPECT_EQ(s.sourceAnchorWall, 2);
                EXPECT_EQ(s.sourceAnchorRoof, 1);
                EXPECT_DOUBLE_EQ(s.sourceOffset, 0.05);
                EXPECT_DOUBLE_EQ(s.defaultAngle, 1.4);
                // A layer's distance is taken off the master's offset: with 0.2 stored, the outer
                // layer gets 0.2 + 0.012 = 0.212, the core 0.2 and the inner layer 0.2 - 0.145 =
                // 0.055.
                EXPECT_NEAR(s.sourceOffset2, 0.2 - before[i], 1e-9);
                // Placed again along its line from its own stored offsets (upright,
                // as it stands).
                layer.ModelGeoForEdit().SetFromLine(Settings().Services(), s, {0, 0}, {4, 0}, kPi / 2);
              }
              element.Save();
            }),
            NoError);
  // Distances are relative to the master, so the comparison holds even if the new offsets move the
  // element as a whole; what must not change is how the layers stand to each other.
  const std::vector<double> after = Distances(core);
  ASSERT_EQ(after.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(after[i], before[i], 1e-9) << i;
}

TEST_F(ElemRetype, ThreeLayersToOneDeleteTheOuterLayersWithTheirPlanks) {
  const std::vector<API_Guid> w3 = Make("W3");
  const API_Guid outerPlank = AddPlank(w3[0], {1, 0.001});
  const API_Guid corePlank = AddPlank(w3[1], {2, 0.05});
  // The retype is started from the core, the one layer that survives it, and its GUID is also the
  // one used to read the element afterwards.
  ASSERT_EQ(Retype(w3[1], "L-CORE", false), NoError);
  EXPECT_FALSE(Live(w3[0]));
  EXPECT_FALSE(Live(w3[2]));
  EXPECT_FALSE(Live(outerPlank)) << "deleted with its layer";
  EXPECT_TRUE(Live(w3[1]));
  EXPECT_TRUE(Live(corePlank));
  EXPECT_EQ(Distances(w3[1]).size(), 1u);
}

TEST_F(ElemRetype, PlanksFollowTheirLayersShift) {
  const std::vector<API_Guid> w3 = Make("W3");
  const API_Guid innerPlank = AddPlank(w3[2], {2, 0.16});
  const HostElementRecord before = Record(innerPlank);
  ASSERT_EQ(Retype(w3[1], "W3-THICK", false), NoError);
  const std::vector<double> d = Distances(w3[1]);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_NEAR(d[2], 0.2, 1e-9);
  const HostElementRecord after = Record(innerPlank);
  // The length of the move is compared, whichever way the normal points: 0.2 - 0.145 = 0.055, the
  // same shift as that of the plank's layer.
  EXPECT_NEAR(std::hypot(after.object.pos.x - before.object.pos.x, after.object.pos.y - before.object.pos.y), 0.055,
              1e-9);
}

TEST_F(ElemRetype, ATypeWithoutMasterIsRefusedAndNothingChanges) {
  const std::vector<API_Guid> w3 = Make("W3");
  std::string error;
  EXPECT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), w3[0]));
              // The exception is caught inside the command to read its text, so this command ends
              // with NoError. The second attempt, through Retype, lets it out and must fail the
              // command.
              try {
                element.ChangeElemType(GetOpEnvX().Context(), "EMPTY", false);
              } catch (const std::exception& e) {
                error = e.what();
              }
            }),
            NoError);
  EXPECT_NE(error.find("GetMasterElemX() - no element, type id="), std::string::npos) << error;
  EXPECT_NE(Retype(w3[0], "EMPTY", false), NoError) << "the run fails";
  EXPECT_EQ(Distances(w3[0]).size(), 3u);
}

// Only the end points are set, the starts keep their defaults. The expected answers follow the
// sign of the dot product of the two directions: 1*2 + 0*0 = 2 is not reversed, 1*(-2) + 0*0.1 =
// -2 is, and 0*1 + 1*0 = 0, planks at right angles, is not.
TEST_F(ElemRetype, ReversedPlanksRunAgainstEachOther) {
  struct Case {
    double ax, ay, bx, by;
    bool reversed;
  };
  CFrameElem a, b;
  for (const Case& c : {Case{1, 0, 2, 0, false}, Case{1, 0, -2, 0.1, true}, Case{0, 1, 1, 0, false}}) {
    CFrameElemPlanks::CPlank p, q;
    p.x2 = c.ax;
    p.y2 = c.ay;
    q.x2 = c.bx;
    q.y2 = c.by;
    EXPECT_EQ(CFrameElemParent::IsPlankReversed(a, p, b, q), c.reversed);
  }
}

TEST_F(ElemRetype, TheRetypeRunIsAllOrNothing) {
  const std::vector<API_Guid> w3 = Make("W3");
  // A plank on the inner layer, the one that moves, makes the run change planks as well as layers,
  // so a fault can also strike between the two.
  AddPlank(w3[2], {2, 0.16});
  AllowFaults();
  Sweep([&] {
    int changed = 0;
    // Two layers of one element are given, yet the count must be 1: the element is retyped once,
    // not once for each GUID. The counter is local to the lambda, so every run of the sweep starts
    // from 0.
    return RetypeElements(Settings().Services(), {w3[0], w3[2]}, "W3-THICK", true, &changed) == NoError && changed == 1;
  });
}

}  // namespace
