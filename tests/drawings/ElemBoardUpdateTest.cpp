// The element model's share in keeping boards up to date: the insulation boards a
// layer owns get cut tables from the layer's planks, and a board the layer lists but
// another layer owns (as a host copy of a layer still lists its source's boards) is
// left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/SawCut.hpp"
#include "Boards/Install.hpp"
#include "Drawings/Install.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemBoardUpdate.hpp"
#include "Drawings/ElemElevation.hpp"
#include "Drawings/ProjDrawing.hpp"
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

struct ElemBoardUpdate : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    InstallDrawings();
    Test().LoadLibrary(SP_BOARD_PART);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    InstallBoards(Settings().Services());
  }
  // The element of `layer` drawn into its elevation on the drawing story `story` (one
  // command); `look` sees the opened element and its master layer first.
  GSErrCode DrawElevation(const API_Guid& layer, Int16 story,
                          const std::function<void(CFrameElemParent&, CFrameElem&)>& look = nullptr) {
    return Command([&] {
      CFrameElemParent element;
      ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
      CFrameElem& master = *element.GetMasterElem();
      master.OpenPlanks(true, false);
      if (look) look(element, master);
      CFrameProjSettings settings;
      settings.story = story;
      settings.drawingContext = true;
      CFramePlankMap map;
      CFrameProjEnv env(GetOpEnvX().Context());
      env.printOrder.CollectStory(story);
      ASSERT_TRUE(UpdateElemElevation(master, &env, settings, element.typeDef.node.GetChildByName("projections"), map));
      element.Save();
    });
  }
  // A new insulation board standing along x, owned by `owner`.
  static API_Guid Insulation(const API_Guid& owner) {
    CFrameBoardPanel board;
    board.InitNewBoard(0, 1, 0.145, true);
    board.GetParams().SetNum("iTiltAngle", 1.5707963267948966);
    board.UpdatePlane(false);
    CklgeoPoly outline;
    outline.SetRect(0, 0, 4, 2.7);
    board.SetOutline(outline);
    board.GetRelations().Add(kRelMemberOf, owner);
    EXPECT_EQ(board.SaveElem(true, false), kSaveCreated);
    return board.Guid();
  }
  // A sheet (or an insulation board) standing along x, 4 × 2.7, owned by `owner`.
  static API_Guid Sheet(const API_Guid& owner, bool insulation) {
    CFrameBoardPanel board;
    board.InitNewBoard(0, 1, insulation ? 0.145 : 0.012, insulation);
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
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    Int16 story = 0;
    EXPECT_EQ(Command([&] { story = MakeDrawingStory(20); }), NoError);
    if (drawingStory != nullptr) *drawingStory = story;
    const API_Guid layer = MakeElement("DRAWN").front();
    EXPECT_EQ(Command([&] {
                board = make(layer);
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
                element.GetMasterElemX().Relations().Add(kRelLayerBoard, board);
                element.Save();
              }),
              NoError);
    EXPECT_EQ(DrawElevation(layer, story,
                            [&](CFrameElemParent& element, CFrameElem& master) {
                              CFrameProjGroup group;
                              group.Init(master, element.typeDef.node.GetChildByPath("projections/group/projection"), 1);
                              if (axisX != nullptr) *axisX = group.axisX;
                              if (axisY != nullptr) *axisY = group.axisY;
                            }),
              NoError)
        << LogText();
    return layer;
  }
  // A sheet 4 × 2.7 standing along x in the plane y = `y` (its layer's face), owned
  // by `owner` and listed by it.
  static API_Guid SheetAt(const API_Guid& owner, double y, const char* id) {
    CFrameBoardPanel board;
    board.InitNewBoard(0, 1, 0.012, false);
    board.GetParams().SetNum("iTiltAngle", 1.5707963267948966);
    board.Elem().object.pos.y = y;
    board.UpdatePlane(false);
    CklgeoPoly outline;
    outline.SetRect(0, 0, 4, 2.7);
    board.SetOutline(outline);
    board.SetId(id);
    board.GetRelations().Add(kRelMemberOf, owner);
    EXPECT_EQ(board.SaveElem(true, false), kSaveCreated);
    CFrameElemRelations relations;
    relations.OpenGuid(owner, false);
    relations.relations.Add(kRelLayerBoard, board.Guid());
    EXPECT_EQ(relations.Save(true), NoError);
    return board.Guid();
  }
  // A wall of sheathing, studs and gypsum whose front elevation names the sheathing
  // in "boardpanels": one sheet on each face, insulation in the core, and the
  // drawing made; the layers' GUIDs (outside, core, inside).
  // "GYP2" boards both faces with one gypsum type whose own definition says
  // "boarding_int"; the composite's entries name the faces.
  std::vector<API_Guid> ThreeLayerWallDrawn(API_Guid& sheet, API_Guid& gypsum, const char* typeId = "WALL3") {
    WriteCatalogue(R"(<sparvik><elem><settings><sawcut><layer>Saw cuts</layer></sawcut>
<newelemboardprojside><objparam name="iShowID2D">1</objparam></newelemboardprojside></settings><elemtypes>
<elemtype id="L-SHEET"><layers><layer thickness="0.012"/></layers></elemtype>
<elemtype id="L-FRAME"><layers><layer thickness="0.145"/></layers></elemtype>
<elemtype id="L-GYP"><layers><layer thickness="0.013"/></layers></elemtype>
<elemtype id="WALL3"><layers>
  <layer ref="L-SHEET" type="boarding_ext" thickness="0.012"/>
  <layer ref="L-FRAME" type="core" thickness="0.145"/>
  <layer ref="L-GYP" type="boarding_int" thickness="0.013"/>
</layers>
  <projections><group><projection id="front" type="front" boardpanels="boarding_ext"/></group></projections></elemtype>
<elemtype id="L-GYP2"><layers><boarding type="boarding_int" thickness="0.013"/></layers></elemtype>
<elemtype id="GYP2"><layers>
  <boarding ref="L-GYP2" type="boarding_ext" thickness="0.013"/>
  <layer ref="L-FRAME" type="core" thickness="0.145"/>
  <boarding ref="L-GYP2" type="boarding_int" thickness="0.013"/>
</layers>
  <projections><group><projection id="front" type="front" boardpanels="boarding_ext"/></group></projections></elemtype>
<elemtype id="WALL3TWICE"><layers>
  <layer ref="L-SHEET" type="boarding_ext" thickness="0.012"/>
  <layer ref="L-FRAME" type="core" thickness="0.145"/>
  <layer ref="L-GYP" type="boarding_int" thickness="0.013"/>
</layers>
  <projections><group><projection id="front" type="front" boardpanels="boarding_ext"/>
    <projection id="again" type="front" boardpanels="boarding_ext"/></group></projections></elemtype>
</elemtypes></elem></sparvik>)");
    Test().LoadLibrary(SpSystem::DataFilePath("library/views/PrintFrame.xml"));
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    Int16 story = 0;
    EXPECT_EQ(Command([&] { story = MakeDrawingStory(20); }), NoError);
    const std::vector<API_Guid> layers = MakeElement(typeId);
    EXPECT_EQ(layers.size(), 3u);
    EXPECT_EQ(Command([&] {
                sheet = SheetAt(layers[0], 0, "E1#01");
                const API_Guid slab = Insulation(layers[1]);
                CFrameElemRelations core;
                core.OpenGuid(layers[1], false);
                core.relations.Add(kRelLayerBoard, slab);
                ASSERT_EQ(core.Save(true), NoError);
                gypsum = SheetAt(layers[2], 0.157, "E1#02");
              }),
              NoError)
        << LogText();
    EXPECT_EQ(DrawElevation(layers[1], story), NoError) << LogText();
    return layers;
  }
  static std::vector<API_Guid> DrawingCopies(const API_Guid& board) {
    CFrameElemRelations relations;
    relations.OpenGuid(board, false);
    std::vector<API_Guid> copies;
    for (const auto& [key, relation] : relations.relations.Relations())
      if (relation.type == kRelDrawingCopy) copies.push_back(relation.guid);
    return copies;
  }
  std::size_t CutRows(const API_Guid& board) {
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
              own = Insulation(layer);
              foreign = Insulation(other);  // listed by the layer, owned by the other one
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
              CFrameElem& master = element.GetMasterElemX();
              master.Relations().Add(kRelLayerBoard, own);
              master.Relations().Add(kRelLayerBoard, foreign);
              for (const API_Guid& s : studs) master.Relations().Add(kRelLayerPlank, s);
              element.Save();
            }),
            NoError)
      << LogText();
  ASSERT_EQ(Command([&] { UpdateLayerCutTables(GetOpEnvX().Context(), {layer}); }), NoError) << LogText();
  EXPECT_EQ(CutRows(own), 72u);
  EXPECT_EQ(CutRows(foreign), 1u);
}

// The elevation drawing shows the boards a layer owns as board projection copies,
// seen from the front like its planks.
TEST_F(ElemBoardUpdate, AnElevationShowsTheLayersBoardsAsProjectionCopies) {
  API_Guid board{};
  Vec3D axisX, axisY;
  Int16 story = 0;
  DrawnElementWith([](const API_Guid& layer) { return Sheet(layer, false); }, board, &axisX, &axisY, &story);
  CFrameElemRelations relations;
  relations.OpenGuid(board, false);
  std::vector<API_Guid> copies;
  for (const auto& [key, relation] : relations.relations.Relations())
    if (relation.type == kRelDrawingCopy) copies.push_back(relation.guid);
  ASSERT_EQ(copies.size(), 1u);
  const SpHost::Element* copy = Test().Host().Db().Find(copies[0]);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->rec.header().floorInd, story);
  // Seen as the group sees the layer: the board's 4 along x and 2.7 up, through the
  // group's axes.
  const Vec3D along{4, 0, 0}, up{0, 0, 2.7};
  const double wide = std::fabs(along.Dot(axisX)) + std::fabs(up.Dot(axisX));
  const double high = std::fabs(along.Dot(axisY)) + std::fabs(up.Dot(axisY));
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

// The copies of a layer's boards form one host group; the wool in its bays is not
// drawn at all (a wall's view shows its framing and sheets).
TEST_F(ElemBoardUpdate, ALayersCopiesShareOneHostGroupAndItsWoolIsNotDrawn) {
  API_Guid insulation{};
  std::vector<API_Guid> sheets;
  DrawnElementWith(
      [&](const API_Guid& owner) {
        sheets = {SheetAt(owner, 0, "S1"), SheetAt(owner, 0, "S2")};
        return Insulation(owner);
      },
      insulation);
  const auto groupOfCopy = [&](const API_Guid& board) {
    CFrameElemRelations relations;
    relations.OpenGuid(board, false);
    const CFrameRelation* copy = relations.relations.FirstOfType(kRelDrawingCopy);
    EXPECT_NE(copy, nullptr);
    return copy != nullptr ? Test().Host().Db().Find(copy->guid)->rec.header().groupGuid : API_Guid{};
  };
  const API_Guid group = groupOfCopy(sheets[0]);
  EXPECT_FALSE(IsNullGuid(group));
  EXPECT_EQ(groupOfCopy(sheets[1]), group);
  EXPECT_TRUE(DrawingCopies(insulation).empty()) << "no copy of the wool";
}

// Saw cuts for a layer, made from its boards as its elevation shows them, are one
// command: all of them or none.
TEST_F(ElemBoardUpdate, SawCutsForALayerAreAllOrNothing) {
  Test().LoadLibrary(SP_SAWCUT_PART);
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  API_Guid board{};
  const API_Guid layer = DrawnElementWith([](const API_Guid& owner) { return Sheet(owner, false); }, board);
  const auto saw = [&] {
    bool made = false;
    const GSErrCode err = Command([&] {
      CFrameElemParent element;
      if (!element.Open(GetOpEnvX().Context(), layer)) throw std::runtime_error("the element does not open");
      kl::CAcadElemSelect collected(0, kl::CAcadElemSelect::kSilent);
      made = element.layers.front()->CreateSawCuts(GetOpEnvX().Context(), {}, collected, 0);
    });
    return err == NoError && made;
  };
  Sweep(saw);
  ASSERT_TRUE(saw()) << LogText();
  std::size_t cuts = 0;
  for (const API_Guid& g : Test().Host().Db().ElementGuids(HostElemType::Object))
    if (IsSawCutObject(Settings().Kinds(), Test().Host().Db().Find(g)->rec)) ++cuts;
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
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers.front()));
              CFrameElem& master = element.GetMasterElemX();
              master.Relations().Add(kRelLayerBoard, Sheet(master.GetGuid(), false));  // drawn by the core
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
  ASSERT_EQ(DrawElevation(sheathing, story), NoError) << LogText();
  CFrameElemRelations sheetRelations;
  ASSERT_EQ(Command([&] { sheetRelations.OpenGuid(sheet, false); }), NoError);
  for (const auto& entry : sheetRelations.relations.Relations())
    ASSERT_NE(entry.second.type, kRelDrawingCopy) << "the drawing shows the core only";
  const auto cuts = [&] {
    std::size_t n = 0;
    for (const API_Guid& g : Test().Host().Db().ElementGuids(HostElemType::Object))
      if (IsSawCutObject(Settings().Kinds(), Test().Host().Db().Find(g)->rec)) ++n;
    return n;
  };
  bool made = false;
  ASSERT_EQ(Command([&] {
              CFrameElemParent alone;
              ASSERT_TRUE(alone.Open(GetOpEnvX().Context(), sheathing, false));
              ASSERT_EQ(alone.layers.size(), 1u);
              kl::CAcadElemSelect collected(0, kl::CAcadElemSelect::kSilent);
              made = alone.layers.front()->CreateSawCuts(GetOpEnvX().Context(), {}, collected, 0);
            }),
            NoError)
      << LogText();
  EXPECT_TRUE(made) << LogText();
  EXPECT_EQ(cuts(), 4u) << "a cut along each edge of the sheet";
}

// The layers a projection names in "boardpanels" are drawn in the master's
// elevation: the sheathing gets a copy that shows its master's ID after the "#"
// (the drawing settings turn the ID on), the gypsum none.
TEST_F(ElemBoardUpdate, TheSheathingABoardpanelsProjectionNamesIsDrawnWithItsId) {
  API_Guid sheet{}, gypsum{};
  ThreeLayerWallDrawn(sheet, gypsum);
  EXPECT_TRUE(DrawingCopies(gypsum).empty());
  const std::vector<API_Guid> copies = DrawingCopies(sheet);
  ASSERT_EQ(copies.size(), 1u);
  const SpHost::Element* copy = Test().Host().Db().Find(copies[0]);
  ASSERT_NE(copy, nullptr);
  std::vector<std::string> texts;
  KlgeoBox box{1e9, 1e9, -1e9, -1e9};
  for (const SpHost::Primitive& p : SpHost::ElementPrimitives(Test().Host().Db(), *copy, 1.0)) {
    if (p.rec.header.typeID == HostPrimKind::Text) {
      texts.push_back(p.text8);
      continue;
    }
    for (API_Coord c : {p.rec.line.c1, p.rec.line.c2}) {
      box.xMin = std::min(box.xMin, c.x);
      box.yMin = std::min(box.yMin, c.y);
      box.xMax = std::max(box.xMax, c.x);
      box.yMax = std::max(box.yMax, c.y);
    }
  }
  EXPECT_EQ(texts, std::vector<std::string>{"01"});
  // The sheet whole, seen square on (the layer's x may run up the wall).
  const double w = box.xMax - box.xMin, h = box.yMax - box.yMin;
  EXPECT_NEAR(std::min(w, h), 2.7, 1e-6);
  EXPECT_NEAR(std::max(w, h), 4, 1e-6);
}

// Two drawings of one layer: each copy of the sheet carries its drawing's projection
// id on the master's relation (1002) and on its own to the layer (2002), so the saw
// cuts fall into a group per drawing (four cuts each). With the id 0 on both, the
// second drawing's copy joined the first's group and drew no cuts of its own.
TEST_F(ElemBoardUpdate, EachDrawingOfALayerKnowsItsOwnCopiesByTheirProjectionId) {
  Test().LoadLibrary(SP_SAWCUT_PART);
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  API_Guid sheet{}, gypsum{};
  const std::vector<API_Guid> layers = ThreeLayerWallDrawn(sheet, gypsum, "WALL3TWICE");
  CFrameElemRelations master;
  ASSERT_EQ(Command([&] { master.OpenGuid(sheet, false); }), NoError);
  std::vector<int> ids;
  for (const auto& [key, relation] : master.relations.Relations()) {
    if (relation.type != kRelDrawingCopy) continue;
    ids.push_back(relation.flag1);
    CFrameElemRelations copy;
    ASSERT_EQ(Command([&] { copy.OpenGuid(relation.guid, false); }), NoError);
    const CFrameRelation* drawn = nullptr;
    for (const auto& entry : copy.relations.Relations())
      if (entry.second.type == kRelInDrawing && drawn == nullptr) drawn = &entry.second;
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->guid, layers[1]);
    EXPECT_EQ(drawn->flag1, relation.flag1) << "the copy names the drawing its master names it in";
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{1, 2}));
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              kl::CAcadElemSelect collected(0, kl::CAcadElemSelect::kSilent);
              EXPECT_TRUE(element.layers.front()->CreateSawCuts(GetOpEnvX().Context(), {}, collected, 0));
            }),
            NoError)
      << LogText();
  std::size_t cuts = 0;
  for (const API_Guid& g : Test().Host().Db().ElementGuids(HostElemType::Object))
    if (IsSawCutObject(Settings().Kinds(), Test().Host().Db().Find(g)->rec)) ++cuts;
  EXPECT_EQ(cuts, 8u) << "four along the sheet in each drawing\n" << LogText();
}

// A composite boarding both faces with one layer type draws the face its entry
// names, not the one the shared type's own definition says.
TEST_F(ElemBoardUpdate, OneLayerTypeOnBothFacesIsDrawnByTheFaceItsEntryNames) {
  API_Guid outside{}, inside{};
  ThreeLayerWallDrawn(outside, inside, "GYP2");
  EXPECT_EQ(DrawingCopies(outside).size(), 1u) << LogText();
  EXPECT_TRUE(DrawingCopies(inside).empty());
}

// Saw cuts follow the layer whose sheets a drawing shows: with the sheathing drawn
// by its own copies, the gypsum behind it (no copies) does not claim that drawing
// too, and every cut along the sheet is the sheathing's.
TEST_F(ElemBoardUpdate, SawCutsStayWithTheLayerWhoseCopiesADrawingHolds) {
  Test().LoadLibrary(SP_SAWCUT_PART);
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  API_Guid sheet{}, gypsum{};
  const std::vector<API_Guid> layers = ThreeLayerWallDrawn(sheet, gypsum);
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              kl::CAcadElemSelect collected(0, kl::CAcadElemSelect::kSilent);
              EXPECT_TRUE(element.layers.front()->CreateSawCuts(GetOpEnvX().Context(), {}, collected, 0));
            }),
            NoError)
      << LogText();
  std::size_t outside = 0, inside = 0;
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              std::vector<CFrameSawLine> lines;
              GetLayerSawLines(GetOpEnvX().Context(), *element.layers[0], lines, false, 0);
              outside = lines.size();
              GetLayerSawLines(GetOpEnvX().Context(), *element.layers[2], lines, false, 0);
              inside = lines.size();
            }),
            NoError)
      << LogText();
  EXPECT_EQ(outside, 4u) << LogText();
  EXPECT_EQ(inside, 0u);
  EXPECT_EQ(LogText().find("related to"), std::string::npos) << LogText();
}

// A layer's saw lines come only from the drawings the related elements stand for:
// a copy drawn with the element that looks at the layer square on. The sheathing's
// sheet, drawn in the core's elevation, gets four lines from its copy there; its
// master (no projection), a copy whose view is tilted away, or no related element
// at all give none.
TEST_F(ElemBoardUpdate, LayerSawLinesComeFromTheRelatedDrawingsThatFaceTheLayer) {
  Test().LoadLibrary(SP_SAWCUT_PART);
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  struct Case {
    const char* name;
    bool copy;    // the related element is the sheet's copy (else its master)
    double tilt;  // the copy's view tilted away from the layer by this (radians)
    bool related;
    int lines;
  };
  const Case cases[] = {
      {"the copy facing the layer", true, 0, true, 4},
      {"the copy tilted by 0.5", true, 0.5, true, 0},
      {"the copy tilted by 0.01 (under 1 degree)", true, 0.01, true, 4},
      {"the master board", false, 0, true, 0},
      {"nothing related", true, 0, false, 0},
  };
  API_Guid sheet{}, gypsum{};
  const std::vector<API_Guid> layers = ThreeLayerWallDrawn(sheet, gypsum);
  const std::vector<API_Guid> copies = DrawingCopies(sheet);
  ASSERT_EQ(copies.size(), 1u) << LogText();
  const auto sawCuts = [&] {
    std::size_t cuts = 0;
    for (const API_Guid& g : Test().Host().Db().ElementGuids(HostElemType::Object))
      if (IsSawCutObject(Settings().Kinds(), Test().Host().Db().Find(g)->rec)) ++cuts;
    return cuts;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int made = -1;
    bool found = false;
    std::size_t cuts = 0;
    // Each case in a command of its own that is then taken back.
    EXPECT_NE(Command([&] {
                auto* copy = dynamic_cast<CFrameBoardPanel*>(GetElemX(copies[0], kElemKindsAll));
                ASSERT_NE(copy, nullptr);
                if (c.tilt != 0) copy->GetParams().SetNum("iProjCamTilt", c.tilt);
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                std::vector<API_Guid> related;
                if (c.related) related.push_back(c.copy ? copies[0] : sheet);
                kl::CAcadElemSelect collected(0, kl::CAcadElemSelect::kSilent);
                made = CreateLayerSawLines(GetOpEnvX().Context(), *element.layers.front(), related, 0, collected);
                EXPECT_EQ(collected.Elements().size(), std::size_t(made));
                auto* board = dynamic_cast<CFrameBoardPanel*>(GetElemX(sheet, kElemKindsAll));
                ASSERT_NE(board, nullptr);
                found = FindProjectionInPlane(GetOpEnvX().Context(), *board,
                                              element.layers.front()->GetElemCoordGeo().frame) != nullptr;
                cuts = sawCuts();
                throw std::runtime_error("taken back");
              }),
              NoError);
    EXPECT_EQ(made, c.lines) << LogText();
    EXPECT_EQ(cuts, std::size_t(c.lines));
    EXPECT_EQ(found, c.tilt < 0.1) << "the sheet has a drawing copy in the layer's plane";
    EXPECT_EQ(sawCuts(), 0u) << "the command was taken back";
  }
}

}  // namespace
