// The element model's share in keeping boards up to date: the insulation boards a
// layer owns get cut tables from the layer's planks, and a board the layer lists but
// another layer owns (as a host copy of a layer still lists its source's boards) is
// left alone.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/SawCut.hpp"
#include "Boards/Install.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemBoardUpdate.hpp"
#include "Elements/ElemElevation.hpp"
#include "Elements/ProjDrawing.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/PlanLook.hpp"
#include "SpSystem/Folders.hpp"
#include "KlHost/ParamArray.hpp"
#include "Plank/PlankContainer.hpp"
#include "KlHost/SelectionKeeper.hpp"
#include "SpTest/FaultSweep.hpp"
#include "Elements/ElemSawCuts.hpp"

namespace {

// Builds elements whose layers carry real boards, then checks what is derived from them: cut
// tables, elevation copies and saw cuts. The fixture creates a board with its owner, a test lists
// it in a layer and saves the element, and the step under test runs in a later command that starts
// from the saved state. Two relations carry the tests: kRelMemberOf on the board names its owner,
// while kRelLayerBoard on the layer lists it, and either can be there without the other. Results
// are looked up again by GUID.
struct ElemBoardUpdate : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    Test().LoadLibrary(SP_BOARD_PART);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    InstallBoards();
  }
  // A new insulation board standing along x, owned by `owner`.
  static API_Guid Insulation(const API_Guid& owner) {
    CFrameBoardPanel board;
    board.InitForLayer(0, 1, 0.145, true);
    // A quarter turn in radians stands the board up, so the outline's second coordinate, 0 to 2.7,
    // becomes its height. It is set ahead of UpdatePlane and the outline, which build on the tilt.
    board.GetParams().SetNum("iTiltAngle", 1.5707963267948966);
    board.UpdatePlane(false);
    CklgeoPoly outline;
    outline.SetRect(0, 0, 4, 2.7);
    board.SetOutline(outline);
    board.GetRelations().Add(kRelMemberOf, owner);
    // EXPECT, since a gtest ASSERT needs a function returning void. After a failed save the GUID
    // is still returned and the test goes on, already marked as failed.
    EXPECT_EQ(board.SaveElem(true, false), kSaveCreated);
    return board.Guid();
  }
  // A sheet (or an insulation board) standing along x, 4 × 2.7, owned by `owner`.
  static API_Guid Sheet(const API_Guid& owner, bool insulation) {
    CFrameBoardPanel board;
    // Only the thickness and the insulation flag vary, 0.145 for insulation and 0.012 for a sheet;
    // with the flag true the result is the same board that Insulation makes.
    board.InitForLayer(0, 1, insulation ? 0.145 : 0.012, insulation);
    board.GetParams().SetNum("iTiltAngle", 1.5707963267948966);
    board.UpdatePlane(false);
    CklgeoPoly outline;
    outline.SetRect(0, 0, 4, 2.7);
    board.SetOutline(outline);
    board.GetRelations().Add(kRelMemberOf, owner);
    EXPECT_EQ(board.SaveElem(true, false), kSaveCreated);
    return board.Guid();
  }
  // An element of one layer with a front elevation on a drawing story, the board
  // made by `make` listed in its layer and drawn there; the layer's GUID.
  API_Guid DrawnElementWith(const std::function<API_Guid(const API_Guid&)>& make, API_Guid& board, Vec3D* axisX = nullptr,
                            Vec3D* axisY = nullptr, Int16* drawingStory = nullptr) {
    WriteCatalogue(R"(<sparvik><elem><settings><sawcut><layer>Saw cuts</layer></sawcut></settings><elemtypes>
<elemtype id="DRAWN"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front"/></group></projections></elemtype>
</elemtypes></elem></sparvik>)");
    Test().LoadLibrary(SpSystem::DataFilePath("library/views/PrintFrame.xml"));
    // The map is built again because SetUp built it before PrintFrame was loaded.
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    Int16 story = 0;
    EXPECT_EQ(Command([&] { story = MakeDrawingStory(20); }), NoError);
    if (drawingStory != nullptr) *drawingStory = story;
    const API_Guid layer = MakeElement("DRAWN").front();
    EXPECT_EQ(Command([&] {
                // The board is made inside the command that lists it, so board and listing are
                // stored together. The layer must already exist, as its GUID becomes the board's
                // owner.
                board = make(layer);
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(layer));
                element.GetMasterElemX().Relations().Add(kRelLayerBoard, board);
                element.Save();
              }),
              NoError);
    EXPECT_EQ(Command([&] {
                // The element is opened afresh in a second command, so the drawing works from the
                // saved relations and not from the objects that wrote them.
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(layer));
                CFrameElem& master = *element.GetMasterElem();
                master.OpenPlanks(true, false);
                CFrameProjGroup group;
                // This group draws nothing here. It is set up from the same projection node only
                // to tell the caller which axes the layer is seen along; UpdateElemElevation gets
                // the projections node and makes the drawing.
                group.Init(master, element.typeDef.node.GetChildByPath("projections/group/projection"), 1);
                if (axisX != nullptr) *axisX = group.axisX;
                if (axisY != nullptr) *axisY = group.axisY;
                CFrameProjSettings settings;
                settings.story = story;
                settings.drawingContext = true;
                CFramePlankMap map;
                CFrameProjEnv env;
                env.printOrder.CollectStory(story);
                ASSERT_TRUE(UpdateElemElevation(master, &env, settings,
                                                element.typeDef.node.GetChildByName("projections"), map));
                element.Save();
              }),
              NoError)
        << LogText();
    return layer;
  }
  std::size_t CutRows(const API_Guid& board) {
    // Stays 0 when the board can't be opened or has no cut table, so an expected count of 1 also
    // proves that the board was found.
    std::size_t rows = 0;
    Command([&] {
      kl::CParamArrayRef t;
      IFramePlankHandler* b = GetOpEnvX().GetContainer().FindOrOpenPlank(board, true);
      if (b != nullptr && b->GetParams().GetArrayParam("iCutTbl", t)) rows = std::size_t(t.Rows());
    });
    return rows;
  }
};

TEST_F(ElemBoardUpdate, OnlyTheBoardsALayerOwnsGetItsPlanksAsCutBodies) {
  const API_Guid layer = MakeElement("L-CORE").front();
  const API_Guid other = MakeElement("L-CORE", {0, 5, 0}).front();
  std::vector<API_Guid> studs;
  for (double x : {0.6, 1.2, 1.8}) studs.push_back(Place(timber, {x, 0}));
  API_Guid own{}, foreign{};
  ASSERT_EQ(Command([&] {
              // Both boards come from identical calls and differ only in their owner. The studs
              // therefore lie alike to each of them, and ownership alone can explain why one gets
              // their cuts and the other doesn't.
              own = Insulation(layer);
              foreign = Insulation(other);  // listed by the layer, owned by the other one
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(layer));
              CFrameElem& master = element.GetMasterElemX();
              master.Relations().Add(kRelLayerBoard, own);
              master.Relations().Add(kRelLayerBoard, foreign);
              for (const API_Guid& s : studs) master.Relations().Add(kRelLayerPlank, s);
              element.Save();
            }),
            NoError)
      << LogText();
  // Runs after the command that saved the relations, and is given the layer only: boards and
  // planks have to be found through what the layer lists.
  ASSERT_EQ(Command([&] { UpdateLayerCutTables({layer}); }), NoError) << LogText();
  EXPECT_EQ(CutRows(own), 72u);
  // One row is what the foreign board shows when the layer's studs have not been written to it;
  // the same three studs bring the layer's own board to 72.
  EXPECT_EQ(CutRows(foreign), 1u);
}

// The elevation drawing shows the boards a layer owns as board projection copies,
// seen from the front like its planks.
TEST_F(ElemBoardUpdate, AnElevationShowsTheLayersBoardsAsProjectionCopies) {
  API_Guid board{};
  Vec3D axisX, axisY;
  Int16 story = 0;
  DrawnElementWith([](const API_Guid& layer) { return Insulation(layer); }, board, &axisX, &axisY, &story);
  CFrameElemRelations relations;
  relations.OpenGuid(board, false);
  std::vector<API_Guid> copies;
  // The board itself records its drawn copies, so they are found from its relations without
  // searching the story. One projection in the catalogue means exactly one copy.
  for (const auto& [key, relation] : relations.relations.Relations())
    if (relation.type == kRelDrawingCopy) copies.push_back(relation.guid);
  ASSERT_EQ(copies.size(), 1u);
  const SpHost::Element* copy = Test().Host().Db().Find(copies[0]);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->rec.header.floorInd, story);
  // Seen as the group sees the layer: the board's 4 along x and 2.7 up, through the
  // group's axes.
  const Vec3D along{4, 0, 0}, up{0, 0, 2.7};
  // The extent of a flat rectangle along an axis is the sum of its sides' absolute dot products
  // with that axis. With an axisX of (1, 0, 0) this gives 4 + 0 = 4, and an axisY of (0, 0, 1)
  // gives 0 + 2.7 = 2.7. The absolute values keep it right when an axis points the other way.
  const double wide = std::fabs(along.Dot(axisX)) + std::fabs(up.Dot(axisX));
  const double high = std::fabs(along.Dot(axisY)) + std::fabs(up.Dot(axisY));
  // Starts inside out so that the first point sets all four sides. If the copy had no primitives,
  // the width would come out as -2e9 and the checks below would fail.
  KlgeoBox box{1e9, 1e9, -1e9, -1e9};
  for (const SpHost::Primitive& p : SpHost::ElementPrimitives(Test().Host().Db(), *copy, 1.0))
    for (API_Coord c : {p.rec.line.c1, p.rec.line.c2}) {
      box.xMin = std::min(box.xMin, c.x);
      box.yMin = std::min(box.yMin, c.y);
      box.xMax = std::max(box.xMax, c.x);
      box.yMax = std::max(box.yMax, c.y);
    }
  EXPECT_NEAR(box.xMax - box.xMin, wide, 1e-6);
  EXPECT_NEAR(box.yMax - box.yMin, high, 1e-6);
}

// Saw cuts for a layer, made from its boards as its elevation shows them, are one
// command: all of them or none.
TEST_F(ElemBoardUpdate, SawCutsForALayerAreAllOrNothing) {
  Test().LoadLibrary(SP_SAWCUT_PART);
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  API_Guid board{};
  const API_Guid layer = DrawnElementWith([](const API_Guid& owner) { return Sheet(owner, false); }, board);
  // Success takes both halves: the command ends without error and CreateSawCuts reports that it
  // made the cuts. Either one alone counts as a failed run.
  const auto saw = [&] {
    bool made = false;
    const GSErrCode err = Command([&] {
      CFrameElemParent element;
      // Throws instead of asserting, because an ASSERT would mark the whole test as failed, while
      // saw reports a failed run through its result.
      if (!element.Open(layer)) throw std::runtime_error("the element does not open");
      kl::CAcadElemSelect collected(0, kl::CAcadElemSelect::kSilent);
      made = element.layers.front()->CreateSawCuts({}, collected, 0);
    });
    return err == NoError && made;
  };
  Sweep(saw);
  // A plain run after the sweep must still succeed, which shows that the earlier runs left the
  // element usable.
  ASSERT_TRUE(saw()) << LogText();
  std::size_t cuts = 0;
  // Counts over the whole database and not just this run's cuts, so any cut left behind during the
  // sweep would push the number above 4.
  for (const API_Guid& g : Test().Host().Db().ElementGuids(HostElemType::Object))
    if (IsSawCutObject(Test().Host().Db().Find(g)->rec)) ++cuts;
  EXPECT_EQ(cuts, 4u) << "a cut along each edge of the sheet";
}

// A sheathing layer that the elevation shows only through the core's drawing, opened
// alone (as the board page opens the layer of a picked sheet), still finds that
// drawing through its relations to the element's other layers and gets its cuts.
TEST_F(ElemBoardUpdate, SawCutsForALayerOpenedAloneFindTheDrawingOfItsElement) {
  WriteCatalogue(R"(<sparvik><elem><settings><sawcut><layer>Saw cuts</layer></sawcut></settings><elemtypes>
<elemtype id="TWO"><layers><layer type="boarding_ext" thickness="0.012"/><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front"/></group></projections></elemtype>
</elemtypes></elem></sparvik>)");
  Test().LoadLibrary(SpSystem::DataFilePath("library/views/PrintFrame.xml"));
  Test().LoadLibrary(SP_SAWCUT_PART);
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  Int16 story = 0;
  ASSERT_EQ(Command([&] { story = MakeDrawingStory(20); }), NoError);
  const std::vector<API_Guid> layers = MakeElement("TWO");
  ASSERT_EQ(layers.size(), 2u);
  API_Guid sheathing{}, sheet{};
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(layers.front()));
              CFrameElem& master = element.GetMasterElemX();
              // The master gets a board of its own, so the elevation has something to draw and the
              // element has a drawing to be found.
              master.Relations().Add(kRelLayerBoard, Insulation(master.GetGuid()));
              for (auto& layer : element.layers)
                if (layer.get() != &master) {
                  sheathing = layer->GetGuid();
                  sheet = Sheet(sheathing, false);
                  layer->Relations().Add(kRelLayerBoard, sheet);
                }
              element.Save();
            }),
            NoError)
      << LogText();
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              // Opening by the sheathing's GUID with the default arguments still gives access to
              // the master, which is the layer drawn here.
              ASSERT_TRUE(element.Open(sheathing));
              CFrameElem& master = *element.GetMasterElem();
              master.OpenPlanks(true, false);
              CFrameProjSettings settings;
              settings.story = story;
              settings.drawingContext = true;
              CFramePlankMap map;
              CFrameProjEnv env;
              env.printOrder.CollectStory(story);
              ASSERT_TRUE(UpdateElemElevation(master, &env, settings,
                                              element.typeDef.node.GetChildByName("projections"), map));
              element.Save();
            }),
            NoError)
      << LogText();
  CFrameElemRelations sheetRelations;
  ASSERT_EQ(Command([&] { sheetRelations.OpenGuid(sheet, false); }), NoError);
  // Guards the premise: if the sheet had a drawing copy of its own, the cuts could be made from
  // that, and the test would pass without going through the other layer.
  for (const auto& entry : sheetRelations.relations.Relations())
    ASSERT_NE(entry.second.type, kRelDrawingCopy) << "the drawing shows the core only";
  const auto cuts = [&] {
    std::size_t n = 0;
    for (const API_Guid& g : Test().Host().Db().ElementGuids(HostElemType::Object))
      if (IsSawCutObject(Test().Host().Db().Find(g)->rec)) ++n;
    return n;
  };
  bool made = false;
  ASSERT_EQ(Command([&] {
              CFrameElemParent alone;
              // The false argument opens just the one layer, as the size check confirms. The core
              // is then not among the opened layers, and its drawing has to be reached through
              // relations.
              ASSERT_TRUE(alone.Open(sheathing, false));
              ASSERT_EQ(alone.layers.size(), 1u);
              kl::CAcadElemSelect collected(0, kl::CAcadElemSelect::kSilent);
              made = alone.layers.front()->CreateSawCuts({}, collected, 0);
            }),
            NoError)
      << LogText();
  // Checked apart from the command's error code, since a command can end with NoError although
  // CreateSawCuts returned false.
  EXPECT_TRUE(made) << LogText();
  EXPECT_EQ(cuts(), 4u) << "a cut along each edge of the sheet";
}

}  // namespace
