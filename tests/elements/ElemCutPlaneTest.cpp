// The element's own cut plane: the check against the layer's height, the layer's
// and its planks' parameters, no change the second time, the projections' setting,
// the rebuild from the sources checking it again, the board-ID switch and the
// layer's 3D box.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"

namespace {

using elemtest::ElemFixture;

// The shared wall for these tests. The base set-up runs first, then the timber part gets its cut
// plane parameters, then the wall and its stud are made. Both outlive the commands that made them
// only as GUIDs, so each test opens the element again in its own command.
struct ElemCutPlane : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    // The timber part with the floor-plan cut plane the layers hand their planks.
    for (SpHost::LibPart& part : Test().Host().MutableDb().EditLibrary())
      if (part.rec.index == timber) {
        // The starting values 0 and -999 are also what the tests expect when no cut plane is in
        // force, so a plank never touched and a plank switched off read alike.
        part.params.push_back(SpHost::NumberParam("iUseCutPlane2D", HostParType::Integer, 0));
        part.params.push_back(SpHost::NumberParam("iCutPlaneGlobZ", HostParType::Length, -999));
        part.params.push_back(SpHost::NumberParam("iUseCutPlaneProj", HostParType::Integer, 0));
      }
    // A wall 4 long, standing 0 to 2.8, with one stud on its core.
    wall = MakeElement("W3", {0, 0, 0}, {1, 0, 0}, 4, 2.8);
    // An ASSERT inside the lambda leaves only the lambda. The outer ASSERT_EQ checks the command's
    // own error code, and LogText is printed if that differs from NoError.
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                element.Open(GetOpEnvX().Context(), wall[1], true, nullptr, kElemOpenPlanks | kElemOpenPlanksEditing);
                CFrameElem& core = element.GetMasterElemX();
                CFrameLayerPlanks maker(core);
                SPlankRequest request;
                request.material = Blocks().FindMaterial("C24-45x145");
                CFrameElemPlanks::CPlank* plank = maker.CreatePlank(0, 1, 2.8, 1, "", 0, request);
                ASSERT_NE(plank, nullptr);
                SaveChangedPlanks(GetOpEnvX().Context(), core);
                element.Save();
                // The element and its plank pointer are used only inside this command, so the GUID
                // is kept for later reads.
                stud = plank->handler->Guid();
              }),
              NoError)
        << LogText();
  }
  // The layer's or plank's value of the parameter, read in a command of its own.
  static double Param(const API_Guid& guid, const char* name) {
    // No test expects -1, so a read that never reaches the parameter fails the comparison instead
    // of passing for 0. The command's own result is not checked here.
    double value = -1;
    Command([&] {
      // The GUID is first looked up as one of the element kinds. When that gives null, as the else
      // branch handles, it is opened as a layer, so one helper serves studs, projection copies and
      // layers.
      if (CFrameElemBase* e = GetElemX(guid, kElemKindsOwn))
        e->GetParams().GetNum(name, value);
      else {
        CFrameElem layer;
        layer.Open(GetOpEnvX().Context(), guid);
        layer.Params().GetNum(name, value);
      }
    });
    return value;
  }
  // The two flags are independent: own may be set while use is off, which is how the case without
  // a cut plane still carries a height of 1.2.
  static CFrameElemCutPlane Setting(bool use, bool own, double height) {
    CFrameElemCutPlane s;
    s.use = use ? 1 : 0;
    s.forceHeight = own ? 1 : 0;
    s.height = height;
    return s;
  }
  // One GUID per layer: wall[1] is the core that carries the stud, wall[0] another layer of the
  // same element.
  std::vector<API_Guid> wall;
  API_Guid stud{};
};

// The wall stands from 0 to 2.8, so 1.2 cuts it, while 3.0 and 2.8 itself do not: the top edge
// counts as outside. The cases share one wall and run in order, so the last one also shows that a
// plane switched on before is switched off again.
TEST_F(ElemCutPlane, TheHeightInForceMustCutTheLayer) {
  const struct {
    const char* name;
    CFrameElemCutPlane setting;
    double use, globalZ;  // the core's and its stud's parameters after it
  } cases[] = {
      {"own height above the layer", Setting(true, true, 3.0), 0, -999},
      {"own height at its top", Setting(true, true, 2.8), 0, -999},
      {"own height inside", Setting(true, true, 1.2), 1, 1.2},
      {"the story's cut plane", Setting(true, false, 0), 1, -999},
      {"no cut plane of its own", Setting(false, true, 1.2), 0, -999},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                element.Open(GetOpEnvX().Context(), wall[1]);
                CFrameElem& core = element.GetMasterElemX();
                // The true asks for the check against the layer's height. A height of 3.0 is then
                // stored with use 0 although the setting says 1, so the repeated call must compare
                // the checked result, not the raw request, to report no change.
                core.SetCutPlane2D(c.setting, true);
                EXPECT_EQ(core.Data().settings.cutPlane2D.use, c.use) << c.name;
                // The same values again change nothing.
                EXPECT_FALSE(core.SetCutPlane2D(c.setting, true)) << c.name;
                element.Save();
              }),
              NoError)
        << LogText();
    EXPECT_EQ(Param(wall[1], "iUseCutPlane2D"), c.use) << c.name;
    // The height is written only when the layer's own height is in force. With the story's cut
    // plane, use is 1 but the height stays -999.
    EXPECT_NEAR(Param(wall[1], "iCutPlaneGlobZ"), c.globalZ, 1e-9) << c.name;
    EXPECT_EQ(Param(stud, "iUseCutPlane2D"), c.use) << c.name;
    EXPECT_NEAR(Param(stud, "iCutPlaneGlobZ"), c.globalZ, 1e-9) << c.name;
  }
}

TEST_F(ElemCutPlane, EveryLayerTakesTheSettingOnceWithoutTheCheck) {
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.Open(GetOpEnvX().Context(), wall[1]);
              // Unchecked, a height above the layer is taken as it is.
              EXPECT_TRUE(element.SetCutPlane2D(Setting(true, true, 3.0)));
              // The difference of 0.00005 is below the tolerance, so the call reports no change
              // and the stored height stays 3.0, which the stud's parameter confirms to 1e-9
              // further down.
              EXPECT_FALSE(element.SetCutPlane2D(Setting(true, true, 3.00005)));  // within 1e-4: the same
              for (auto& layer : element.layers) EXPECT_EQ(layer->Data().settings.cutPlane2D.use, 1);
              EXPECT_TRUE(element.SetProjCutPlane(Setting(true, false, 0)));
              EXPECT_FALSE(element.SetProjCutPlane(Setting(true, false, 0)));
              EXPECT_TRUE(element.SetManualBoardIds(true));
              EXPECT_FALSE(element.SetManualBoardIds(true));
              element.Save();
            }),
            NoError)
      << LogText();
  EXPECT_NEAR(Param(stud, "iCutPlaneGlobZ"), 3.0, 1e-9);
  // Opening through a different layer in a new command shows that the settings were saved and
  // reach the whole element, not just the layer it was opened by.
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.Open(GetOpEnvX().Context(), wall[0]);
              EXPECT_TRUE(element.GetNoBoardRenum());
              for (auto& layer : element.layers) {
                // The projections' setting is held in cutPlaneTop, apart from cutPlane2D, so
                // setting one must leave the other as it was.
                EXPECT_EQ(layer->Data().settings.cutPlaneTop.use, 1);
                EXPECT_EQ(layer->Data().settings.cutPlane2D.use, 1);
              }
            }),
            NoError);
}

TEST_F(ElemCutPlane, OnlyPlanCopiesTakeTheProjectionsCutPlane) {
  // The stud in two drawings: a plan looking down and a front view.
  API_Guid plan{}, front{};
  ASSERT_EQ(Command([&] {
              IFramePlankHandler* master = GetPlankX(stud, true);
              ASSERT_NE(master, nullptr);
              const Int16 story = MakeDrawingStory(100);
              ProjViewRecord down = MakeProjView(kProjFree, 1.0, *master);
              // The third vector points straight down. The front copy below keeps the camera
              // MakeProjView gives it, so the view direction is what separates the two copies.
              down.camera = CFrameCamVectors{FrameVec{1, 0, 0}, FrameVec{0, 1, 0}, FrameVec{0, 0, -1}};
              plan = MakeProjectionCopy(*master, down, story, true).Guid();
              front = MakeProjectionCopy(*master, MakeProjView(kProjFree, 1.0, *master), story, true).Guid();
            }),
            NoError)
      << LogText();
  ASSERT_EQ(Command([&] {
              CFrameProjGeom view;
              // This confirms that the copy really is a plan before the setting is applied;
              // otherwise a wrong camera would look like a fault in SetProjCutPlane.
              ASSERT_EQ(GetPlankX(plan, true)->IsProjection(&view), kProjFree);
              ASSERT_GE(std::fabs(view.viewDir.z), 0.999) << "the fixture's plan looks down";
              CFrameElemParent element;
              element.Open(GetOpEnvX().Context(), wall[1]);
              // There is no element.Save() in this command, yet the plan copy's parameters are
              // expected to change, so the call itself has to reach the copies. The height 1.5
              // lies inside the layer.
              EXPECT_TRUE(element.GetMasterElemX().SetProjCutPlane(Setting(true, true, 1.5)));
            }),
            NoError)
      << LogText();
  EXPECT_EQ(Param(plan, "iUseCutPlaneProj"), 1);
  EXPECT_NEAR(Param(plan, "iCutPlaneGlobZ"), 1.5, 1e-9);
  EXPECT_EQ(Param(front, "iUseCutPlaneProj"), 0);
  EXPECT_EQ(Param(stud, "iUseCutPlaneProj"), 0);  // the plank's own plan is the floor plan's
}

TEST_F(ElemCutPlane, RebuildingFromTheSourcesChecksTheCutPlaneAgain) {
  // A source wall 2.0 high: the 2.5 cut height stored on the layer no longer cuts it.
  const API_Guid source = Test().Create(SpHost::MakeWall({0, 0}, {4, 0}, 0.145, 2.0, 0));
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.Open(GetOpEnvX().Context(), wall[1]);
              element.SetCutPlane2D(Setting(true, true, 2.5));
              element.Save();
            }),
            NoError);
  // The height must be in force before the rebuild, or the -999 expected afterwards would prove
  // nothing.
  EXPECT_NEAR(Param(wall[1], "iCutPlaneGlobZ"), 2.5, 1e-9);
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.Open(GetOpEnvX().Context(), wall[1]);
              // The rebuilt layer takes its height from the source, so 2.5 is now above its top at
              // 2.0 and the plane is dropped: use goes to 0 and the height back to -999.
              element.RebuildFromSources({source});
              element.Save();
            }),
            NoError)
      << LogText();
  EXPECT_EQ(Param(wall[1], "iUseCutPlane2D"), 0);
  EXPECT_NEAR(Param(wall[1], "iCutPlaneGlobZ"), -999, 1e-9);
}

TEST_F(ElemCutPlane, TheBoxSpansTheOutlineAndItsThickness) {
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              element.Open(GetOpEnvX().Context(), wall[1]);
              // The thickness is passed in by the caller: 0.012 for the outer layer plus 0.145
              // gives the far side at 0.157.
              const API_Box3D box = element.GetMasterElemX().GetBox3D(0.145);
              // The core lies behind the 0.012 outer layer.
              const double want[6] = {0, 0.012, 0, 4, 0.157, 2.8};
              const double got[6] = {box.xMin, box.yMin, box.zMin, box.xMax, box.yMax, box.zMax};
              // The index in a failure message names the coordinate: 0 to 2 are the minimum x, y
              // and z, 3 to 5 the maximum.
              for (int i = 0; i < 6; ++i) EXPECT_NEAR(std::fabs(got[i]), want[i], 1e-9) << i;
              // A layer that was never opened has no outline, so its box stays at zero even though
              // a thickness of 1 is passed.
              CFrameElem empty;
              const API_Box3D none = empty.GetBox3D(1);
              EXPECT_EQ(none.xMin, 0);
              EXPECT_EQ(none.zMax, 0);
            }),
            NoError);
}

}  // namespace
