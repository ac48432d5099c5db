// Layer boarding: the board types chosen for pieces, boards laid on the studs of
// the stud layer, slivers, locked boards kept, the relations and the group, the
// definition checked before any board goes, a layer copy that leaves its source's
// boards alone, and insulation panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <cmath>
#include <string>
#include <vector>

#include "Boards/BoardOwner.hpp"
#include "Boards/BoardPanel.hpp"
#include "Boards/Install.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/Lifecycle.hpp"
#include "ElemFixture.hpp"
#include "Elements/ElemChanges.hpp"
#include "Elements/ElemShapeFromFill.hpp"
#include "Elements/ElemWeight.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerBoarding.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/ParamArray.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

constexpr const char* kTypes = R"(<sparvik><elem>
<settings><plank><misc minlen="0.1" idstr="%s-001" boardidstr="%s#01" sort="yx"/></plank></settings>
<panelings><paneling thickness="0.021" height="0.12" rot="90" id="TG">
  <panel id="spruce" thickness="0.021" height="0.12" x1="0" x2="0.12" y1="0" y2="0.021"><profile>
  <point xym="0 0 15"/><point xym="0.12 0 15"/><point xym="0.12 0.021 15"/><point xym="0 0.021 -1"/>
  </profile></panel></paneling></panelings>
<elemtypes>
<elemtype id="L-CORE"><layers><layer type="core" thickness="0.145"/></layers></elemtype>
<elemtype id="L-OSB"><layers><boarding type="out" thickness="0.012" boardingtype="1">
  <board width="1.2" height="2.7" id="OSB-1200"/>
  <board width="0.6" height="2.7" cost="1" id="OSB-600"/>
</boarding></layers></elemtype>
<elemtype id="W"><layers>
  <boarding ref="L-OSB" type="out" thickness="0.012" studs="core"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
</layers></elemtype>
<elemtype id="L-WOOL"><layers><layer type="core" thickness="0.145"><insulation create="1"/></layer></layers></elemtype>
<elemtype id="W-WOOL"><layers>
  <boarding ref="L-OSB" type="out" thickness="0.012" studs="core"/>
  <layer ref="L-WOOL" type="core" thickness="0.145"/>
</layers></elemtype>
<elemtype id="W-NOSTUDS"><layers>
  <boarding ref="L-OSB" type="out" thickness="0.012" studs="nothing"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
</layers></elemtype>
<elemtype id="L-PANEL"><layers><boarding type="in" thickness="0.021" boardingtype="2">
  <board width="1.2" height="2.7" panelingref="TG"/>
</boarding></layers></elemtype>
<elemtype id="W3"><layers>
  <boarding ref="L-OSB" type="out" thickness="0.012" studs="core"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
  <boarding ref="L-PANEL" type="in" thickness="0.021" studs="core"/>
</layers></elemtype>
<elemtype id="L-GYPSUM"><layers><boarding type="in" thickness="0.0125" boardingtype="1">
  <board width="1.2" height="2.7" id="Gypsum-12.5"/>
</boarding></layers></elemtype>
<elemtype id="W-LINED"><layers>
  <boarding ref="L-OSB" type="out" thickness="0.012" studs="core"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
  <boarding ref="L-GYPSUM" type="in" thickness="0.0125" studs="core"/>
</layers></elemtype>
<elemtype id="W-GYP"><layers>
  <boarding ref="L-OSB" type="out" thickness="0.012" studs="core"/>
  <layer ref="L-CORE" type="core" thickness="0.145"/>
  <boarding ref="L-OSB" type="in" thickness="0.012" studs="core"/>
  <boarding ref="L-OSB" type="in" thickness="0.012" studs="core"/>
</layers></elemtype>
</elemtypes></elem></sparvik>)";

using PlankRec = CFrameElemPlanks::CPlank;

struct Board {
  std::string material;
  double x0, x1, y0, y1;  // box in the layer's face plane
  double locked;
};

struct LayerBoarding : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    Test().LoadLibrary(SP_BOARDS_LIBRARY_PART);
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    InstallBoards(Settings().Services());
    WriteCatalogue(kTypes);
    RecordingGenerationSteps().calls.clear();
    SetLayerRulesEntry([this](CFrameElem& layer, CFrameLayerPlanks& maker, const XMLItem&) {
      for (const double x : studsAt) {
        SPlankRequest request;
        request.materialNode = XMLItem::Parse(R"(<material id="C24-45x145"/>)");  // the core's whole depth
        maker.CreatePlank(x, 0, x, 2.7, "stud", 0, request);
      }
      for (const std::array<double, 3>& nogging : noggingsAt) {
        SPlankRequest request;
        request.materialNode = XMLItem::Parse(("<material id=\"" + noggingMaterial + "\"/>").c_str());
        maker.CreatePlank(nogging[0], nogging[2], nogging[1], nogging[2], "nogging", 0, request);
      }
      for (const std::array<double, 3>& plate : platesAt) {
        SPlankRequest request;
        request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
        maker.CreatePlank(plate[0], plate[2], plate[1], plate[2], "plate", 0, request);
      }
      if (insulate)
        GenerationSteps().AddInsulationPanel(GetOpEnvX().Context(), layer, layer.GetElemCoordGeo().GetFirstPolyX(), 0, 0,
                                             insulationSettings);
    });
  }
  void TearDown() override {
    SetLayerRulesEntry({});
    ElemFixture::TearDown();
  }
  GSErrCode OnElement(const API_Guid& layer, const std::function<void(CFrameElemParent&)>& work) {
    return Command([&] {
      CFrameElemParent element;
      if (!element.Open(GetOpEnvX().Context(), layer)) throw std::runtime_error("the element does not open");
      work(element);
    });
  }
  GSErrCode Regenerate(const API_Guid& layer) {
    return OnElement(layer, [&](CFrameElemParent& element) {
      CFrameProjSettings settings;
      if (UpdateLayersAndPlanks(GetOpEnvX().Context(), element, nullptr, settings, true)) element.Save();
    });
  }
  // The boards the layer owns, as boxes in its face plane, sorted by x then y.
  std::vector<Board> Boards(const API_Guid& layer) {
    std::vector<Board> out;
    EXPECT_EQ(OnElement(layer,
                        [&](CFrameElemParent& element) {
                          CFrameElem* own = element.FindLayerByGuid(layer);
                          const CPlanePoly face = LayerFacePlane(*own);
                          for (CFrameBoardPanel* b : own->Boarding().boards) {
                            CklgeoPoly mapped;
                            ASSERT_TRUE(face.ProjectPolyFrom(b->PlanePoly(), &mapped, false, true));
                            KlgeoBox box{};
                            mapped.GetVertexBounds(box);
                            std::string material;
                            b->GetTextProp(1, material);
                            double locked = 0;
                            b->GetParams().GetNum("iElemLocked", locked);
                            out.push_back({material, box.xMin, box.xMax, box.yMin, box.yMax, locked});
                          }
                        }),
              NoError)
        << LogText();
    std::sort(out.begin(), out.end(), [](const Board& a, const Board& b) {
      return std::lround(a.x0 * 1e4) != std::lround(b.x0 * 1e4) ? a.x0 < b.x0 : a.y0 < b.y0;
    });
    return out;
  }
  // The board GUIDs the layer's relations name.
  std::vector<API_Guid> BoardGuids(const API_Guid& layer) {
    std::vector<API_Guid> out;
    OnElement(layer, [&](CFrameElemParent& element) { out = element.FindLayerByGuid(layer)->Boards(); });
    return out;
  }
  bool Alive(const API_Guid& g) {
    const SpHost::Element* e = Test().Host().Db().Find(g);
    return e != nullptr && !e->deleted;
  }
  // A standing element 3.0 across its studs and 2.7 along them (its element
  // coordinates: x up the wall's height, y along its length).
  std::vector<API_Guid> Wall(const char* type) { return MakeElement(type, {0, 0, 0}, {1, 0, 0}, 2.7, 3.0); }

  // The add-on follows the user's edits in the host from here on, as the module's
  // start makes it.
  void FollowTheUsersEdits() {
    LogsNotify().AddListener(&Settings(), 1);
    ASSERT_EQ(LogsNotify().Install(), NoError);
    Settings().ReloadTypes();
    InstallElements(Settings().Services());
  }
  // The planks framing laid in the layer, in their list's order.
  std::vector<API_Guid> LaidPlanks(const API_Guid& layer) {
    std::vector<API_Guid> laid;
    EXPECT_EQ(OnElement(layer,
                        [&](CFrameElemParent& element) {
                          for (const PlankRec& p : element.FindLayerByGuid(layer)->OpenPlanks(false, false).Planks())
                            if (p.handler != nullptr) laid.push_back(p.handler->Guid());
                        }),
              NoError);
    return laid;
  }

  // Studs along the element's y, every 0.6 from the edges (edge studs centred 0.0225 in).
  std::vector<double> studsAt{0.0225, 0.6, 1.2, 1.8, 2.4, 2.9775};
  // Plates across the studs: from x, to x, at y.
  std::vector<std::array<double, 3>> platesAt;
  // Noggings across the studs: from x, to x, at y; of "Flat" (95 of the core's 145
  // deep) unless told.
  std::vector<std::array<double, 3>> noggingsAt;
  std::string noggingMaterial = "Flat";
  bool insulate = false;
  XMLItem insulationSettings;  // the insulation rule's "settings"
};

double Width(const Board& b) { return b.x1 - b.x0; }

// A move across the studs of Wall(), in the model.
const API_Coord3D kAcross{0, 0, 0.1};


TEST(LayerBoardingTypes, TheCheapestCoveringTypeWinsAndTheFirstIsTheFallback) {
  const auto types = [](const char* xml) { return ReadBoardTypes(XMLItem::Parse(xml)); };
  const auto costed = types(R"(<boarding><board width="1.2" height="2.7" id="a"/>
                                 <board width="0.6" height="2.7" cost="1" id="b"/></boarding>)");
  const auto areas = types(R"(<boarding><board width="1.2" height="2.7" id="a"/><board width="0.9" height="2.7" id="b"/>
                                <board width="0.9" height="2.7" id="c"/></boarding>)");
  const auto small = types(R"(<boarding><board width="0.6" height="2.7" id="a"/>
                                <board width="1.2" height="2.7" id="b"/></boarding>)");
  struct Case {
    const std::vector<CFrameBoardType>* types;
    double width;
    const char* expected;
  } cases[] = {
      {&costed, 0.5, "b"},  // covered and cheaper
      {&costed, 0.8, "a"},  // the cheaper one is too narrow
      {&costed, 1.5, "a"},  // none covers: the first
      {&areas, 0.5, "b"},   // no cost: the smaller area, the earlier on a tie
      {&small, 1.0, "a"},   // a later type wins only when it is cheaper as well
  };
  for (const Case& c : cases) EXPECT_EQ(FindBoardType(*c.types, c.width, 2.7).id, c.expected) << c.width;
}

TEST_F(LayerBoarding, BoardsJoinOnStudsAndBelongToTheirLayerInOneGroup) {
  const std::vector<API_Guid> layers = Wall("W");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::vector<Board> boards = Boards(layers[0]);
  // 3.0 across: 1.2, 1.2 and 0.6 (the cheaper type covers the last), full height.
  ASSERT_EQ(boards.size(), 3u);
  const double joints[] = {0, 1.2, 2.4, 3.0};
  for (std::size_t i = 0; i < boards.size(); ++i) {
    EXPECT_NEAR(boards[i].x0, joints[i], 1e-6);
    EXPECT_NEAR(boards[i].x1, joints[i + 1], 1e-6);
    EXPECT_NEAR(boards[i].y1 - boards[i].y0, 2.7, 1e-6);
  }
  EXPECT_EQ(boards[0].material, "OSB-1200");
  EXPECT_EQ(boards[2].material, "OSB-600");
  // 4004 from the layer, 1003 back, every flag 0; one group of the three.
  const std::vector<API_Guid> guids = BoardGuids(layers[0]);
  ASSERT_EQ(guids.size(), 3u);
  API_Guid group{};
  ASSERT_EQ(OnElement(layers[0],
                      [&](CFrameElemParent& element) {
                        CFrameElem& layer = *element.FindLayerByGuid(layers[0]);
                        for (const auto& [k, r] : layer.Relations().Relations())
                          if (r.type == kRelLayerBoard) {
                            EXPECT_EQ(r.flag1 | r.flag2 | r.flag3, 0);
                          }
                        for (const API_Guid& g : guids) {
                          CFrameElemBase* board = GetElemX(g, kElemKindBoard);
                          ASSERT_NE(board, nullptr);
                          API_Guid owner{};
                          ASSERT_TRUE(FindOwnerRelation(board->GetRelations(), owner));
                          EXPECT_EQ(owner, layers[0]);
                          if (IsNullGuid(group)) group = board->Elem().header.groupGuid;
                          EXPECT_EQ(board->Elem().header.groupGuid, group);
                        }
                      }),
            NoError);
  EXPECT_FALSE(IsNullGuid(group));
  // Regenerated again: the same layout, the old boards gone.
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  EXPECT_EQ(Boards(layers[0]).size(), 3u);
  for (const API_Guid& g : guids) EXPECT_FALSE(Alive(g));
}

// Plates spliced on the stud where the first sheet would end (1.2): a sheet runs
// across the splice, its joints on the studs either side, the wall covered all the
// same. Whole plates keep the sheets where they were.
TEST_F(LayerBoarding, NoSheetJointFallsOnTheStudWhereThePlatesAreSpliced) {
  const struct {
    const char* name;
    std::vector<std::array<double, 3>> plates;
    std::vector<double> joints;
  } cases[] = {
      {"whole plates", {{0, 3.0, 0.0225}, {0, 3.0, 2.6775}}, {1.2, 2.4}},
      {"plates spliced at 1.2", {{0, 1.2, 0.0225}, {1.2, 3.0, 0.0225}, {0, 1.2, 2.6775}, {1.2, 3.0, 2.6775}}, {0.6, 1.8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platesAt = c.plates;
    const std::vector<API_Guid> layers = Wall("W");
    ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
    std::vector<double> joints;
    double covered = 0;
    for (const Board& b : Boards(layers[0])) {
      covered += Width(b) * (b.y1 - b.y0);
      if (b.x0 > 0.001) joints.push_back(std::round(b.x0 * 1000) / 1000);
    }
    EXPECT_EQ(joints, c.joints);
    EXPECT_NEAR(covered, 3.0 * 2.7, 1e-6);
  }
}

// Two boarding layers on one side of the studs, as a double gypsum lining: the
// outer one is fixed through the inner one, so both find the studs and join on them.
TEST_F(LayerBoarding, ASecondBoardingLayerOverTheFirstStillJoinsOnTheStuds) {
  const std::vector<API_Guid> layers = Wall("W-GYP");
  ASSERT_EQ(layers.size(), 4u);
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  for (const std::size_t at : {std::size_t(2), std::size_t(3)}) {
    const std::vector<Board> boards = Boards(layers[at]);
    ASSERT_FALSE(boards.empty()) << "layer " << at << "\n" << LogText();
    double covered = 0;
    for (const Board& b : boards) {
      covered += Width(b);
      for (const double x : {b.x0, b.x1}) {
        const bool onStud = std::any_of(studsAt.begin(), studsAt.end(),
                                        [&](double s) { return std::fabs(s - x) <= 0.0225 + 1e-6; });
        EXPECT_TRUE(onStud) << "layer " << at << ": a joint at " << x << " is on no stud";
      }
    }
    EXPECT_NEAR(covered, 3.0, 1e-6) << "layer " << at;
  }
  EXPECT_EQ(LogText().find("no stud"), std::string::npos) << LogText();
}

TEST_F(LayerBoarding, ALoneBoardFormsNoGroup) {
  studsAt = {0.0225, 0.6, 1.1775};
  const std::vector<API_Guid> layers = MakeElement("W", {0, 0, 0}, {1, 0, 0}, 2.7, 1.2);
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::vector<API_Guid> guids = BoardGuids(layers[0]);
  ASSERT_EQ(guids.size(), 1u);
  EXPECT_TRUE(IsNullGuid(Record(guids[0]).header.groupGuid));
}

TEST_F(LayerBoarding, WithoutAStudLayerAWallWiderThanABoardIsLeftAndLoggedWithTheLayersId) {
  const std::vector<API_Guid> layers = Wall("W-NOSTUDS");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  EXPECT_TRUE(Boards(layers[0]).empty());
  // The fixture's element has no ID: the layer is named by its GUID, never by nothing.
  const std::string named = "Element layer " + GS::Guid(layers[0]).ToString() + ": a polygon of";
  EXPECT_NE(LogText().find(named), std::string::npos) << LogText();
  EXPECT_EQ(LogText().find("Element layer :"), std::string::npos) << LogText();
}

TEST_F(LayerBoarding, ALockedBoardIsKeptAndTheRestIsLaidAroundIt) {
  const std::vector<API_Guid> layers = Wall("W");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::vector<API_Guid> first = BoardGuids(layers[0]);
  ASSERT_EQ(first.size(), 3u);
  // The board at x 1.2 .. 2.4 locked.
  API_Guid locked{};
  ASSERT_EQ(Command([&] {
              for (const API_Guid& g : first) {
                auto* b = dynamic_cast<CFrameBoardPanel*>(GetElemX(g, kElemKindBoard));
                if (std::fabs(b->PlanePoly().Origin().z - 1.2) > 1e-6) continue;
                b->GetParams().SetNum("iElemLocked", 1);
                b->SaveElem(true, false);
                locked = g;
              }
            }),
            NoError);
  ASSERT_FALSE(IsNullGuid(locked));
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::vector<API_Guid> second = BoardGuids(layers[0]);
  EXPECT_NE(std::find(second.begin(), second.end(), locked), second.end());
  const std::vector<Board> boards = Boards(layers[0]);
  double covered = 0;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    covered += Width(boards[i]);
    if (i > 0) {
      EXPECT_LE(boards[i - 1].x1, boards[i].x0 + 1e-6);  // no overlap
    }
  }
  EXPECT_NEAR(covered, 3.0, 1e-6);
  EXPECT_EQ(std::count_if(boards.begin(), boards.end(), [](const Board& b) { return b.locked != 0; }), 1);
}

TEST_F(LayerBoarding, ABrokenDefinitionFailsTheRegenerationAndKeepsTheBoards) {
  const std::vector<API_Guid> layers = Wall("W");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::vector<API_Guid> boards = BoardGuids(layers[0]);
  ASSERT_EQ(boards.size(), 3u);
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {R"(<board width="0.6")", R"(<board width="0")", "width must be a number above 0.01"},
      {R"(<board width="0.6")", R"(<board height="2.7" width="0.6" panelingref="nowhere")", "is missing"},
      {R"(boardingtype="1">)", R"(boardingtype="1"><!-- none -->)", ""},
  };
  for (const Case& c : cases) {
    std::string text = kTypes;
    text.replace(text.find(c.from), std::strlen(c.from), c.to);
    if (c.message[0] == '\0') {
      // No "board" left at all.
      for (std::size_t at; (at = text.find("<board ")) != std::string::npos && at < text.find("L-PANEL");)
        text.erase(at, text.find("/>", at) + 2 - at);
    }
    WriteCatalogue(text);
    EXPECT_NE(Regenerate(layers[0]), NoError) << c.to;
    EXPECT_NE(LogText().find(c.message), std::string::npos) << LogText();
    for (const API_Guid& g : boards) EXPECT_TRUE(Alive(g)) << c.to;
    EXPECT_EQ(BoardGuids(layers[0]), boards);
  }
}

TEST_F(LayerBoarding, ALayersCopyNeitherTakesNorDeletesItsSourcesBoards) {
  const std::vector<API_Guid> source = Wall("W");
  ASSERT_EQ(Regenerate(source[0]), NoError) << LogText();
  const std::vector<API_Guid> boards = BoardGuids(source[0]);
  ASSERT_EQ(boards.size(), 3u);
  // A copy as the host makes it: another layer whose relations still name the
  // source's boards.
  const std::vector<API_Guid> copy = MakeElement("W", {0, 5, 0}, {1, 0, 0}, 2.7, 3.0);
  ASSERT_EQ(OnElement(copy[0],
                      [&](CFrameElemParent& element) {
                        CFrameElem& layer = *element.FindLayerByGuid(copy[0]);
                        for (const API_Guid& g : boards) layer.Relations().Add(kRelLayerBoard, g);
                        layer.RefreshBoards();
                        EXPECT_TRUE(layer.Boarding().boards.empty());
                        layer.Boarding().DeleteBoards(GetOpEnvX().Context(), layer, 3);
                        element.Save();
                      }),
            NoError);
  ASSERT_EQ(Regenerate(copy[0]), NoError) << LogText();
  for (const API_Guid& g : boards) EXPECT_TRUE(Alive(g));
  EXPECT_EQ(BoardGuids(source[0]), boards);
  EXPECT_EQ(Boards(copy[0]).size(), 3u);
}

TEST_F(LayerBoarding, DeleteBoardsTakesTheDependentsWithFlag1AndTheBoardsWithFlag2) {
  const std::vector<API_Guid> layers = Wall("W");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::vector<API_Guid> boards = BoardGuids(layers[0]);
  ASSERT_FALSE(boards.empty());
  // A drawing copy of the first board.
  const API_Guid drawn = Place();
  ASSERT_EQ(Command([&] {
              CFrameElemBase* board = GetElemX(boards[0], kElemKindBoard);
              board->GetRelations().Add(kRelDrawingCopy, drawn);
              board->SaveElem(true, false);
            }),
            NoError);
  const auto remove = [&](int flags) {
    return OnElement(layers[0], [&](CFrameElemParent& element) {
      CFrameElem& layer = *element.FindLayerByGuid(layers[0]);
      layer.Boarding().DeleteBoards(GetOpEnvX().Context(), layer, flags);
      element.Save();
    });
  };
  ASSERT_EQ(remove(1), NoError) << LogText();
  EXPECT_FALSE(Alive(drawn));
  for (const API_Guid& g : boards) EXPECT_TRUE(Alive(g));
  ASSERT_EQ(remove(2), NoError) << LogText();
  for (const API_Guid& g : boards) EXPECT_FALSE(Alive(g));
  EXPECT_TRUE(BoardGuids(layers[0]).empty());
}

// A stud is the middle line of the plank's face that looks the boarding layer's way,
// running up; at the area's side it moves onto that side only when the side is a
// vertical edge (a sloped side leaves the end stud where it stands).
TEST_F(LayerBoarding, StudsSitOnTheAreasSideOnlyWhereThatSideIsVertical) {
  const std::vector<API_Guid> layers = Wall("W");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  ASSERT_EQ(OnElement(layers[0],
                      [&](CFrameElemParent& element) {
                        element.OpenPlanks(true, false);
                        CFrameElem& boarding = *element.FindLayerByGuid(layers[0]);
                        CFrameElem& core = *element.FindLayerByGuid(layers[1]);
                        const CklgeoPoly wall = boarding.GetElemCoordGeo().GetFirstPolyX();
                        KlgeoBox box{};
                        wall.GetVertexBounds(box);
                        CklgeoPoly sloped;
                        for (const auto& [x, y] : std::vector<std::pair<double, double>>{
                                 {box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin + 0.3, box.yMax}})
                          sloped.AddPoint(x, y);
                        sloped.CloseContour();
                        ASSERT_TRUE(sloped.Finish());
                        struct Case {
                          const CklgeoPoly* area;
                          double first, last;
                        } cases[] = {{&wall, box.xMin, box.xMax}, {&sloped, box.xMin + studsAt.front(), box.xMax}};
                        for (const Case& c : cases) {
                          std::vector<CFrameBoardingStud> studs =
                              MakeLayerStuds(core, LayerFacePlane(boarding), *c.area, 0.012);
                          ASSERT_EQ(studs.size(), studsAt.size());
                          std::sort(studs.begin(), studs.end(),
                                    [](const CFrameBoardingStud& a, const CFrameBoardingStud& b) { return a.X() < b.X(); });
                          EXPECT_NEAR(studs.front().X(), c.first, 1e-9);
                          EXPECT_NEAR(studs.back().X(), c.last, 1e-9);
                          for (const CFrameBoardingStud& stud : studs) {
                            EXPECT_NEAR(stud.line.x2, stud.line.x1, 1e-9);
                            EXPECT_LT(stud.line.y1, stud.line.y2) << "up";
                            EXPECT_NEAR(stud.line.y2 - stud.line.y1, 2.7, 1e-6) << "the plank's length";
                          }
                        }
                      }),
            NoError)
      << LogText();
}

TEST_F(LayerBoarding, StudsNeedTheStudLayersPlanksOpen) {
  const std::vector<API_Guid> layers = Wall("W");
  ASSERT_EQ(OnElement(layers[0],
                      [&](CFrameElemParent& element) {
                        CFrameElem& boarding = *element.FindLayerByGuid(layers[0]);
                        CFrameElem& core = *element.FindLayerByGuid(layers[1]);
                        try {
                          MakeLayerStuds(core, LayerFacePlane(boarding), boarding.GetElemCoordGeo().GetFirstPolyX(),
                                         0.012);
                          ADD_FAILURE() << "no error";
                        } catch (const std::runtime_error& e) {
                          EXPECT_STREQ(e.what(), "Internal error: boarding without planks");
                        }
                      }),
            NoError);
}

// A panel laid over the whole core before its studs were saved is cut to the bays
// between them once they are: a piece per bay, each the panel's own.
TEST_F(LayerBoarding, InsulationPanelsFillTheBaysOfTheCoreAndBelongToIt) {
  insulate = true;
  const std::vector<API_Guid> layers = Wall("W");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::vector<Board> panels = Boards(layers[1]);
  ASSERT_EQ(panels.size(), studsAt.size() - 1);
  for (std::size_t i = 0; i < panels.size(); ++i) {
    EXPECT_NEAR(panels[i].x0, std::max(studsAt[i] + 0.0225, 0.045), 1e-6) << i;
    EXPECT_NEAR(panels[i].x1, std::min(studsAt[i + 1] - 0.0225, 2.955), 1e-6) << i;
    EXPECT_NEAR(panels[i].y1 - panels[i].y0, 2.7, 1e-6);
  }
  ASSERT_EQ(OnElement(layers[1],
                      [&](CFrameElemParent& element) {
                        CFrameElem& core = *element.FindLayerByGuid(layers[1]);
                        ASSERT_EQ(core.Boarding().boards.size(), studsAt.size() - 1);
                        for (CFrameBoardPanel* panel : core.Boarding().boards) {
                          EXPECT_EQ(panel->GetBoardKind(), kBoardKindInsulation);
                          double t = 0;
                          panel->GetParams().GetNum("iThickness", t);
                          EXPECT_NEAR(t, 0.145, 1e-9);
                          EXPECT_TRUE(BoardOwnedBy(panel->GetRelations(), layers[1]));
                        }
                      }),
            NoError);
  // Regenerated: the pieces are made anew, never doubled.
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  EXPECT_EQ(Boards(layers[1]).size(), studsAt.size() - 1);
}

// The insulation rule's own "settings" reach the panel, applied after the new
// insulation's settings (they were dropped on the way to the boarding).
TEST_F(LayerBoarding, TheInsulationRulesSettingsAreAppliedToItsPanel) {
  insulate = true;
  insulationSettings = XMLItem::Parse(
      R"(<settings><objparam name="iShowID2D">1</objparam><objparam name="iFontSize">3.5</objparam></settings>)");
  const std::vector<API_Guid> layers = Wall("W");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  ASSERT_EQ(OnElement(layers[1],
                      [&](CFrameElemParent& element) {
                        CFrameElem& core = *element.FindLayerByGuid(layers[1]);
                        ASSERT_EQ(core.Boarding().boards.size(), studsAt.size() - 1) << "the pieces between the studs";
                        for (CFrameBoardPanel* panel : core.Boarding().boards) {
                          double shown = 0, size = 0;
                          panel->GetParams().GetNum("iShowID2D", shown);
                          panel->GetParams().GetNum("iFontSize", size);
                          EXPECT_EQ(shown, 1);
                          EXPECT_EQ(size, 3.5);
                        }
                      }),
            NoError);
}

// Boards take the 3D colours of their material's own pen list in the materials data
// (gypsum's white-greys, neighbours apart), an insulation panel its material's first
// pen; a board whose material has no list takes the element data's (none here).
TEST_F(LayerBoarding, BoardsAndInsulationShowTheirMaterialsOwnColours) {
  // The fixture's materials with two of their own pen lists.
  std::string materials = coretest::kTimberBlocks;
  materials.insert(materials.find("</materials>"), R"(
<material id="Gypsum-12.5" shape="plane" thickness="0.0125" height="1.2"><settings><boardpens>
  <pen r="0.93" g="0.93" b="0.91">7</pen><pen r="0.85" g="0.85" b="0.84">8</pen><pen r="0.78" g="0.78" b="0.77">9</pen>
</boardpens></settings></material>
<material id="MW-195" shape="plane" thickness="0.195" height="0.565"><settings><boardpens>
  <pen r="0.95" g="0.82" b="0.25"/><pen r="0.1" g="0.1" b="0.1"/>
</boardpens></settings></material>
)");
  std::ofstream(GetUserSettingsPath(Settings().Block(), kBlocksFileName)) << materials;
  Blocks().Load(true);
  insulate = true;
  insulationSettings = XMLItem::Parse(R"(<settings><objparam name="iMatId">MW-195</objparam></settings>)");
  const std::vector<API_Guid> layers = Wall("W-LINED");
  ASSERT_EQ(layers.size(), 3u);
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  struct Colour {
    double use, r, g, b;
  };
  const auto colours = [&](const API_Guid& layer) {
    std::vector<Colour> out;
    EXPECT_EQ(OnElement(layer,
                        [&](CFrameElemParent& element) {
                          for (CFrameBoardPanel* board : element.FindLayerByGuid(layer)->Boarding().boards) {
                            Colour c{-1, -1, -1, -1};
                            board->GetParams().GetNum("iUseRgb3D", c.use);
                            board->GetParams().GetNum("iRed", c.r);
                            board->GetParams().GetNum("iGreen", c.g);
                            board->GetParams().GetNum("iBlue", c.b);
                            out.push_back(c);
                          }
                        }),
              NoError);
    return out;
  };
  const std::vector<Colour> gypsum = colours(layers[2]);
  ASSERT_GE(gypsum.size(), 3u);
  std::set<double> reds;
  for (const Colour& c : gypsum) {
    EXPECT_EQ(c.use, 1);
    EXPECT_TRUE(c.r >= 0.75 && c.g >= 0.75 && c.b >= 0.75 && c.r - c.b < 0.05) << c.r << " " << c.g << " " << c.b;
    reds.insert(c.r);
  }
  EXPECT_GE(reds.size(), 2u) << "neighbours in other shades";
  const std::vector<Colour> wool = colours(layers[1]);
  ASSERT_EQ(wool.size(), studsAt.size() - 1) << "a piece per bay";
  for (const Colour& c : wool) {
    EXPECT_EQ(c.use, 1);
    EXPECT_NEAR(c.r, 0.95, 1e-9);
    EXPECT_NEAR(c.g, 0.82, 1e-9);
    EXPECT_NEAR(c.b, 0.25, 1e-9);
  }
  for (const Colour& c : colours(layers[0])) EXPECT_EQ(c.use, 0) << "OSB-1200 has no list of its own";
}

// The panel is laid by the rules before the layer's planks are saved: generation
// then cuts the studs out of it, a piece per bay, so that the wool weighs the bays
// between them, not the wall, and no stud is left in a piece's cut table.
TEST_F(LayerBoarding, AnInsulationPanelWeighsTheBaysBetweenTheStudsItWasLaidAmong) {
  insulate = true;
  const std::vector<API_Guid> layers = Wall("W");
  for (int pass = 0; pass < 2; ++pass) {  // regenerated: the same pieces, made anew
    ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
    ASSERT_EQ(OnElement(layers[1],
                        [&](CFrameElemParent& element) {
                          CFrameElem& core = *element.FindLayerByGuid(layers[1]);
                          ASSERT_EQ(core.Boarding().boards.size(), studsAt.size() - 1);
                          for (CFrameBoardPanel* panel : core.Boarding().boards) {
                            kl::CParamArrayRef table;
                            ASSERT_TRUE(panel->GetParams().GetArrayParam("iCutTbl", table));
                            EXPECT_EQ(table.Rows(), 1) << "no stud reaches into a bay";
                          }
                          CFrameElemWeightSettings settings;  // insulation 30 kg/m3
                          CFrameElemWeight weight;
                          core.CalcWeight(GetOpEnvX().Context(), settings, weight);
                          // Each piece's line: "Insulation <ID> (<centre>), <kg> kg, <liters> liters".
                          double liters = 0;
                          std::istringstream lines(weight.details);
                          for (std::string line; std::getline(lines, line);)
                            if (line.rfind("Insulation ", 0) == 0)
                              liters += std::atof(line.substr(line.rfind(", ") + 2).c_str());
                          const double bays = (3.0 - 0.045 * double(studsAt.size())) * 2.7 * 0.145;
                          EXPECT_NEAR(liters, bays * 1000, 0.01) << weight.details;
                        }),
              NoError);
  }
}

// A nogging filling only part of the core's depth (lying flat) leaves its bay's
// wool whole: the piece keeps the nogging's area in its outline, lists it in its
// cut table and weighs the bay less the nogging's own volume; one lying flat over
// a stud into the next bay is taken out of each piece only where it lies in it (the
// wool weighed it twice over before). One standing through the whole depth is cut
// out: the bay in two pieces, no cut table.
TEST_F(LayerBoarding, OnlyAMemberThroughTheWoolsWholeDepthIsCutOutOfItsOutline) {
  insulate = true;
  const double bays = (3.0 - 0.045 * double(studsAt.size())) * 2.7;
  const double nogging = 0.555 * 0.045;  // its footprint in the layer, in one bay
  struct Case {
    const char* material;
    double to;  // the nogging's end: the second bay's far side, or the third's
    std::size_t pieces;
    Int32 rows;  // the most a piece's cut table holds
    double area, liters;
  } cases[] = {
      {"Flat", 1.1775, studsAt.size() - 1, 24, bays, (bays * 0.145 - nogging * 0.095) * 1000},
      {"Flat", 1.7775, studsAt.size() - 1, 24, bays, (bays * 0.145 - 2 * nogging * 0.095) * 1000},
      {"C24-45x145", 1.1775, studsAt.size(), 1, bays - nogging, (bays - nogging) * 0.145 * 1000},
  };
  for (const Case& c : cases) {
    noggingMaterial = c.material;
    noggingsAt = {{0.6225, c.to, 1.35}};
    const std::vector<API_Guid> layers = Wall("W");
    ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
    ASSERT_EQ(OnElement(layers[1],
                        [&](CFrameElemParent& element) {
                          CFrameElem& core = *element.FindLayerByGuid(layers[1]);
                          ASSERT_EQ(core.Boarding().boards.size(), c.pieces) << c.material;
                          double area = 0;
                          Int32 rows = 0;
                          for (CFrameBoardPanel* panel : core.Boarding().boards) {
                            double a = 0;
                            ASSERT_TRUE(panel->Outline().GetArea(a));
                            area += std::fabs(a);
                            kl::CParamArrayRef table;
                            ASSERT_TRUE(panel->GetParams().GetArrayParam("iCutTbl", table));
                            rows = std::max(rows, table.Rows());
                          }
                          EXPECT_NEAR(area, c.area, 1e-6) << c.material << " to " << c.to;
                          EXPECT_EQ(rows, c.rows) << c.material << " to " << c.to;
                          CFrameElemWeightSettings settings;
                          CFrameElemWeight weight;
                          core.CalcWeight(GetOpEnvX().Context(), settings, weight);
                          double liters = 0;
                          std::istringstream lines(weight.details);
                          for (std::string line; std::getline(lines, line);)
                            if (line.rfind("Insulation ", 0) == 0)
                              liters += std::atof(line.substr(line.rfind(", ") + 2).c_str());
                          EXPECT_NEAR(liters, c.liters, 0.01) << c.material << " to " << c.to << "\n"
                                                              << weight.details;
                        }),
              NoError);
  }
}

// The user moves a member with the host's tool, the follow-up of the edit running
// through the change handler's passes and the step after them: the third stud (at
// 1.2) across into its neighbouring bay stands through the wool's whole depth there
// and is cut out of it (the bay in two pieces, no cut table); the nogging lying
// flat moved up its bay stays in its piece's cut table, the piece whole.
TEST_F(LayerBoarding, AMemberTheUserMovesIsCutOutOfTheWoolOnlyWhereItFillsItsDepth) {
  insulate = true;
  noggingsAt = {{0.6225, 1.1775, 1.35}};  // laid after the studs
  const std::vector<API_Guid> layers = Wall("W");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  FollowTheUsersEdits();
  const std::vector<API_Guid> laid = LaidPlanks(layers[1]);
  ASSERT_EQ(laid.size(), studsAt.size() + 1);
  const auto rows = [&] {
    std::vector<Int32> out;
    EXPECT_EQ(OnElement(layers[1],
                        [&](CFrameElemParent& element) {
                          for (CFrameBoardPanel* panel : element.FindLayerByGuid(layers[1])->Boarding().boards) {
                            kl::CParamArrayRef table;
                            ASSERT_TRUE(panel->GetParams().GetArrayParam("iCutTbl", table));
                            out.push_back(table.Rows());
                          }
                        }),
              NoError);
    std::sort(out.begin(), out.end());
    return out;
  };
  std::vector<Int32> expected(studsAt.size() - 2, 1);
  expected.push_back(24);
  EXPECT_EQ(rows(), expected) << "the flat nogging in its bay's piece";
  // Up its bay (the element's y runs along the model's x).
  ASSERT_EQ(Host().UserMove({laid.back()}, API_Coord3D{0.3, 0, 0}), NoError) << LogText();
  EXPECT_EQ(rows(), expected) << "the flat nogging still in its piece, which stays whole\n" << LogText();
  ASSERT_EQ(Host().UserMove({laid[2]}, kAcross), NoError) << LogText();
  expected.insert(expected.begin(), 1);
  EXPECT_EQ(rows(), expected) << "the stud cut out of the bay it moved into\n" << LogText();
  // The follow-up found every setting it reads in the catalogue.
  EXPECT_EQ(LogText().find("plank/misc"), std::string::npos) << LogText();
}

// A stud the user moves across into the next bay leaves wool to fill where it
// stood: the follow-up cuts it out of the bay it moved into and grows the bay it
// left (the piece keeps its GUID) over the cavity the layer's insulation rule would
// fill now, the sliver cut off beside the stud joining it. The wool covers the wall
// less the studs either way; moved back, the bays are those framing laid.
TEST_F(LayerBoarding, TheWoolGrowsBackWhereAMovedStudStood) {
  insulate = true;
  const std::vector<API_Guid> layers = Wall("W-WOOL");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  FollowTheUsersEdits();
  const std::vector<API_Guid> laid = LaidPlanks(layers[1]);
  ASSERT_EQ(laid.size(), studsAt.size());
  // The pieces' spans across the studs, left to right.
  const auto spans = [&] {
    std::vector<std::pair<double, double>> out;
    for (const Board& b : Boards(layers[1])) {
      EXPECT_NEAR(b.y1 - b.y0, 2.7, 1e-6) << "the wall's whole height";
      out.emplace_back(b.x0, b.x1);
    }
    return out;
  };
  const auto expectSpans = [&](const std::vector<std::pair<double, double>>& expected, const char* what) {
    const std::vector<std::pair<double, double>> got = spans();
    ASSERT_EQ(got.size(), expected.size()) << what << "\n" << LogText();
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, expected[i].first, 1e-6) << what << " " << i;
      EXPECT_NEAR(got[i].second, expected[i].second, 1e-6) << what << " " << i;
    }
  };
  const std::vector<std::pair<double, double>> framed = spans();
  ASSERT_EQ(framed.size(), studsAt.size() - 1);
  // The second bay's piece, which grows.
  API_Guid second{};
  ASSERT_EQ(OnElement(layers[1],
                      [&](CFrameElemParent& element) {
                        const CPlanePoly face = LayerFacePlane(*element.FindLayerByGuid(layers[1]));
                        for (CFrameBoardPanel* b : element.FindLayerByGuid(layers[1])->Boarding().boards) {
                          CklgeoPoly mapped;
                          ASSERT_TRUE(face.ProjectPolyFrom(b->PlanePoly(), &mapped, false, true));
                          KlgeoBox box{};
                          mapped.GetVertexBounds(box);
                          if (std::fabs(box.xMin - 0.6225) < 1e-6) second = b->Guid();
                        }
                      }),
            NoError);
  ASSERT_FALSE(IsNullGuid(second));

  ASSERT_EQ(Host().UserMove({laid[2]}, kAcross), NoError) << LogText();  // the stud at 1.2 to 1.3
  std::vector<std::pair<double, double>> moved = framed;
  moved[1].second = 1.2775;
  moved[2].first = 1.3225;
  expectSpans(moved, "moved");
  const std::vector<API_Guid> pieces = BoardGuids(layers[1]);
  EXPECT_NE(std::find(pieces.begin(), pieces.end(), second), pieces.end()) << "the grown piece is the bay's own";
  for (const API_Guid& g : pieces) EXPECT_TRUE(Alive(g));

  ASSERT_EQ(Host().UserMove({laid[2]}, API_Coord3D{0, 0, -0.1}), NoError) << LogText();
  expectSpans(framed, "moved back");
  EXPECT_EQ(BoardGuids(layers[1]).size(), studsAt.size() - 1) << "no piece left over";
}

// "Set from fill" for a board: the fill drawn over the board's laid outline becomes
// its outline in its own plane.
TEST_F(LayerBoarding, SetFromFillGivesABoardTheFillsShape) {
  const std::vector<API_Guid> layers = Wall("W");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::vector<API_Guid> guids = BoardGuids(layers[0]);
  ASSERT_FALSE(guids.empty());
  CFrameFillTargets targets;
  ASSERT_EQ(Command([&] {
              auto* board = dynamic_cast<CFrameBoardPanel*>(GetElemX(guids[0], kElemKindBoard));
              ASSERT_NE(board, nullptr);
              targets.plane = board->PlanePoly();
            }),
            NoError);
  targets.offsetX = 100, targets.offsetY = 50;
  const auto at = [](double x, double y) { return API_Coord{x + 100, y + 50}; };
  const API_Guid fill = Test().Create(SpHost::MakeHatch({at(0, 0), at(0.8, 0), at(0.8, 1.5), at(0, 1.5)}, 1));
  CFrameFillTarget target;
  target.fill = fill, target.target = guids[0], target.kind = 1;
  targets.records.push_back(target);
  Host().UserSelect({fill});
  char text[128] = "";
  ASSERT_EQ(SetShapeFromFill(Settings().Services(), targets, text, sizeof text), NoError) << LogText();
  EXPECT_STREQ(text, "Worked on 1 element(s).");
  ASSERT_EQ(Command([&] {
              auto* board = dynamic_cast<CFrameBoardPanel*>(GetElemX(guids[0], kElemKindBoard));
              ASSERT_NE(board, nullptr);
              KlgeoBox box{};
              board->PlanePoly().outline.GetVertexBounds(box);
              EXPECT_NEAR(box.xMax - box.xMin, 0.8, 1e-6);
              EXPECT_NEAR(box.yMax - box.yMin, 1.5, 1e-6);
            }),
            NoError);
}

// "To fill" for boards: a board selected twice (as the user may pick it and its
// copy) is laid once, as a fill of its own outline in its own plane, the fills in
// the positive quadrant of the pick; "Set from fill" of the untouched fill gives
// the board back exactly where it stood.
TEST_F(LayerBoarding, ToFillLaysABoardAndSetFromFillGivesItBackUnchanged) {
  const std::vector<API_Guid> layers = Wall("W");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::vector<API_Guid> guids = BoardGuids(layers[0]);
  ASSERT_FALSE(guids.empty());
  // The board's outline corners in space.
  const auto corners = [&] {
    std::vector<Vec3D> out;
    EXPECT_EQ(Command([&] {
                auto* board = dynamic_cast<CFrameBoardPanel*>(GetElemX(guids[0], kElemKindBoard));
                ASSERT_NE(board, nullptr);
                const CPlanePoly& plane = board->PlanePoly();
                for (const CklgeoVertex& v : plane.outline.vertices) {
                  if ((v.status & PGEdgeSentinel) != 0) break;
                  out.push_back(plane.PlaneToWorld(v.x, v.y));
                }
              }),
              NoError);
    return out;
  };
  const std::vector<Vec3D> before = corners();
  CFrameFillTargets targets;
  std::vector<API_Guid> made;
  bool answer = false;
  SpSystem::QueueClick(100, 50);
  ASSERT_EQ(Command([&] {
              CFrameElemParentList none;
              answer = ElemOutlinesToFills(GetOpEnvX().Context(), targets, none, {guids[0], guids[0]}, made);
            }),
            NoError)
      << LogText();
  ASSERT_TRUE(answer);
  ASSERT_EQ(targets.records.size(), 1u);
  ASSERT_EQ(made.size(), 1u);
  const CFrameFillTarget& record = targets.records[0];
  EXPECT_EQ(record.kind, 1);
  EXPECT_EQ(record.target, guids[0]);
  EXPECT_EQ(record.fill, made[0]);
  KlgeoBox box{};
  record.outline.GetVertexBounds(box);
  EXPECT_GE(box.xMin, -1e-9);
  EXPECT_GE(box.yMin, -1e-9);
  EXPECT_NEAR(std::min(box.xMin, box.yMin), 0, 1e-9) << "the origin at the outline's least corner";
  ASSERT_NE(Test().Host().Db().Find(made[0]), nullptr);
  EXPECT_EQ(Test().Host().Db().Find(made[0])->rec.header().typeID, HostElemType::Hatch);

  char text[128] = "";
  ASSERT_EQ(SetShapeFromFill(Settings().Services(), targets, text, sizeof text), NoError) << LogText();
  EXPECT_STREQ(text, "Worked on 1 element(s).");
  const std::vector<Vec3D> after = corners();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR((after[i] - before[i]).Length(), 0, 1e-6);
  }
}

// The sweep runs in shards, each a ctest entry (tests/elements/CMakeLists.txt).
struct LayerBoardingSweep : LayerBoarding, SpTest::SweepShards<3> {};

TEST_P(LayerBoardingSweep, RegeneratingABoardedThreeLayerElementIsAllOrNothing) {
  const std::vector<API_Guid> layers = Wall("W3");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  ASSERT_FALSE(Boards(layers[2]).empty());
  SpTest::SweepOptions options;
  options.allocations = false;  // host calls only: an allocation sweep of a regeneration is too long for the suite
  const SpTest::SweepReport r = SpTest::Sweep(Test(), [&] { return Regenerate(layers[0]); }, Shard(options));
  EXPECT_GT(r.failures, 0u);
}
INSTANTIATE_TEST_SUITE_P(Shards, LayerBoardingSweep, LayerBoardingSweep::All());

// The boarding types of the tests' data, one per branch, each boarded in front of a
// core.
struct BoardingData : LayerBoarding {
  void SetUp() override {
    LayerBoarding::SetUp();
    std::ifstream in(SP_BOARDS_TEST_DATA "/BoardingTypes.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string catalogue = text.str();
    std::string composites;
    for (const char* type : {"B-NONODE", "B-NOBOARD", "B-WIDTH0", "B-NOID", "B-DANGLING", "B-PANEL", "B-S1", "B-S2",
                             "B-S3", "B-S3R"})
      composites += std::string("<elemtype id=\"W-") + type + "\"><layers><" +
                    (std::strcmp(type, "B-NONODE") == 0 ? "layer" : "boarding") + " ref=\"" + type +
                    "\" type=\"out\" thickness=\"0.012\" studs=\"core\"/><layer ref=\"L-CORE\" type=\"core\" "
                    "thickness=\"0.145\"/></layers></elemtype>\n";
    catalogue.insert(catalogue.find("</elemtypes>"), composites);
    WriteCatalogue(catalogue);
  }
};

TEST_F(BoardingData, EachBranchOfADefinitionBoardsOrFailsNamingWhy) {
  struct Case {
    const char* type;
    const char* error;  // empty: the regeneration succeeds
    bool boards;
  } cases[] = {
      {"B-NONODE", "", false},
      {"B-NOBOARD", "", false},
      {"B-WIDTH0", "width must be a number above 0.01", false},
      {"B-NOID", "XML-Attribute id missing.", false},
      {"B-DANGLING", "Path elem/panelings/paneling[@id='nowhere'] is missing.", false},
      {"B-PANEL", "", true},
      {"B-S1", "", true},
      {"B-S2", "", true},
      {"B-S3", "", true},
      {"B-S3R", "", true},
  };
  for (const Case& c : cases) {
    const std::vector<API_Guid> layers = MakeElement((std::string("W-") + c.type).c_str(), {0, 0, 0}, {1, 0, 0}, 2.7, 3.0);
    if (layers.empty()) continue;  // reported by MakeElement
    const GSErrCode err = Regenerate(layers[0]);
    if (c.error[0] != '\0') {
      EXPECT_NE(err, NoError) << c.type;
      EXPECT_NE(LogText().find(c.error), std::string::npos) << c.type << "\n" << LogText();
    } else {
      EXPECT_EQ(err, NoError) << c.type << "\n" << LogText();
    }
    const std::vector<Board> boards = Boards(layers[0]);
    EXPECT_EQ(!boards.empty(), c.boards) << c.type;
    if (!c.boards) continue;
    // The layer is covered once: the boards' areas add up to it.
    double area = 0;
    for (const Board& b : boards) area += Width(b) * (b.y1 - b.y0);
    EXPECT_NEAR(area, 3.0 * 2.7, 1e-6) << c.type;
  }
}

}  // namespace
