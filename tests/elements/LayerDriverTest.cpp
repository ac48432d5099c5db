// The generation driver: the order of the layers, the layer filter and the master's
// listing, locked planks kept, update areas, missing definitions and plank layers,
// the outline check, refreshes that write nothing and repeatable regeneration.
// The rules here are a small stand-in that records what it meets and lays studs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Elements/RegenerateElements.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

constexpr const char* kTypes = R"(<sparvik><elem><elemtypes>
<elemtype id="L-A"><layers><layer type="core" thickness="0.145"/></layers></elemtype>
<elemtype id="L-B"><layers><layer type="b" thickness="0.02"/></layers></elemtype>
<elemtype id="L-C"><layers><layer type="c" thickness="0.02"/></layers></elemtype>
<elemtype id="ABC"><layers>
  <layer ref="L-A" type="core" thickness="0.145"/>
  <layer ref="L-B" type="b" studs="c" thickness="0.02"/>
  <layer ref="L-C" type="c" thickness="0.02"/>
</layers></elemtype>
<elemtype id="CIRCLE"><layers>
  <layer ref="L-A" type="core" thickness="0.145"/>
  <layer ref="L-B" type="b" studs="c" thickness="0.02"/>
  <layer ref="L-C" type="c" studs="b" thickness="0.02"/>
</layers></elemtype>
<elemtype id="MISSING"><layers>
  <layer ref="L-A" type="core" thickness="0.145"/>
  <layer ref="L-B" type="b" studs="nowhere" thickness="0.02"/>
  <layer ref="L-C" type="c" thickness="0.02"/>
</layers></elemtype>
<elemtype id="AB"><layers>
  <layer ref="L-A" type="core" thickness="0.145"/>
  <layer ref="L-B" type="b" studs="core" thickness="0.02"/>
</layers></elemtype>
<elemtype id="FRAMED"><layers><layer type="core" thickness="0.145">
  <planks group="bottom" axis="x" skipaxis="1"><material id="Flat"/>
    <force><parallel x2off="0" handleto1="-thickness"/></force></planks>
  <planks group="stud" axis="y" skipaxis="1" spacing="0.6"><material id="Flat"/></planks>
</layer></layers></elemtype>
<elemtype id="ONE"><layers><layer type="core" thickness="0.145"/></layers></elemtype>
</elemtypes></elem></sparvik>)";

using PlankRec = CFrameElemPlanks::CPlank;

// What the stand-in rules met on each call.
struct RulesVisit {
  std::string type;
  std::size_t locked = 0;  // locked planks in the layer's list when the rules began
};

struct LayerDriver : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    WriteCatalogue(kTypes);
    // The timber part with the floor-plan cut plane the layers hand their planks and
  // the element group the planks are read back by.
    for (SpHost::LibPart& part : Test().Host().MutableDb().EditLibrary())
      if (part.rec.index == timber) {
        part.params.push_back(SpHost::NumberParam("iUseCutPlane2D", HostParType::Integer, 0));
        part.params.push_back(SpHost::NumberParam("iCutPlaneGlobZ", HostParType::Length, -999));
        part.params.push_back(SpHost::TextParam("iElemGroup", u""));
      }
    RecordingGenerationSteps().calls.clear();
    SetLayerRulesEntry([this](CFrameElem& layer, CFrameLayerPlanks& maker, const XMLItem&) {
      RulesVisit visit;
      const char* type = layer.layerDef.node.IsEmpty() ? "" : layer.layerDef.GetAttr("type", false);
      visit.type = type != nullptr ? type : "";
      for (const PlankRec& p : maker.List().Planks()) visit.locked += p.lockMask != 0 ? 1 : 0;
      visits.push_back(visit);
      for (const double x : studsAt) {
        SPlankRequest request;
        request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
        if (PlankRec* made = maker.CreatePlank(x, 0.1, x, 2.6, "stud", 0, request)) {
          if (checkOutline) made->handler->flags |= kPlankFlagCheckOutline;
        }
      }
    });
  }
  void TearDown() override {
    SetLayerRulesEntry({});
    ElemFixture::TearDown();
  }

  // Runs the work in one command on the opened element of the layer.
  GSErrCode OnElement(const API_Guid& layer, const std::function<void(CFrameElemParent&)>& work) {
    return Command([&] {
      CFrameElemParent element;
      ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
      work(element);
    });
  }
  // Regenerates (or refreshes) the whole element; the driver's answer.
  bool Update(const API_Guid& layer, bool regenerate, const kl::GuidSet* filter = nullptr,
              const LayerUpdateAreas* areas = nullptr) {
    bool answer = false;
    EXPECT_EQ(OnElement(layer,
                        [&](CFrameElemParent& element) {
                          CFrameProjSettings settings;
                          answer = UpdateLayersAndPlanks(GetOpEnvX().Context(), element, nullptr, settings, regenerate,
                                                         filter, areas);
                          if (answer) element.Save();
                        }),
              NoError)
        << LogText();
    return answer;
  }
  std::vector<std::string> VisitedTypes() const {
    std::vector<std::string> out;
    for (const RulesVisit& v : visits) out.push_back(v.type);
    return out;
  }
  // The planks a layer lists, as (group, rounded line), sorted; and their GUIDs.
  using Line = std::tuple<std::string, long, long, long, long>;
  std::vector<Line> Lines(const API_Guid& layer, std::vector<API_Guid>* guids = nullptr, bool skipFlagged = true) {
    std::vector<Line> lines;
    EXPECT_EQ(OnElement(layer,
                        [&](CFrameElemParent& element) {
                          CFrameElem* own = element.FindLayerByGuid(layer);
                          for (PlankRec& p : own->OpenPlanks(false, skipFlagged).Planks()) {
                            p.UpdateFromBody(own->GetElemCoordGeo());
                            const auto r = [](double v) { return std::lround(v * 1e4); };
                            lines.emplace_back(p.group, r(p.x1), r(p.y1), r(p.x2), r(p.y2));
                            if (guids != nullptr) guids->push_back(p.handler->Guid());
                          }
                        }),
              NoError);
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  std::size_t LiveTimberPlanks() {
    std::size_t n = 0;
    for (const API_Guid& g : Test().Host().Db().ElementGuids(HostElemType::Object))
      n += Record(g).object.libInd == timber ? 1 : 0;
    return n;
  }

  std::vector<RulesVisit> visits;
  std::vector<double> studsAt{0.5, 1.5, 2.5};
  bool checkOutline = false;
};

TEST_F(LayerDriver, LayersGoMasterFirstThenAfterTheLayerTheirStudsName) {
  struct Case {
    const char* type;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      // B waits in pass 0 for C; pass 1 takes it.
      {"ABC", {"core", "c", "b"}},
      // Each waits for the other: both in the last pass, in the visiting order.
      {"CIRCLE", {"core", "b", "c"}},
      // A reference no layer meets waits for the last pass; C goes first.
      {"MISSING", {"core", "c", "b"}},
  };
  for (const Case& c : cases) {
    const std::vector<API_Guid> layers = MakeElement(c.type);
    ASSERT_EQ(layers.size(), 3u);
    visits.clear();
    EXPECT_TRUE(Update(layers[0], true));
    EXPECT_EQ(VisitedTypes(), c.order) << c.type;
  }
}

// Generation reaches its steps through the entry the module fills at its start:
// with the entry emptied, a regeneration fails its command with the error in the
// log, and the element keeps the planks it had.
TEST_F(LayerDriver, WithoutItsStepsARegenerationFailsLogsAndChangesNothing) {
  const std::vector<API_Guid> layers = MakeElement("ABC");
  ASSERT_TRUE(Update(layers[0], true));
  const std::vector<Line> before = Lines(layers[0]);
  ASSERT_FALSE(before.empty());
  studsAt = {1.0};
  SetGenerationSteps(nullptr);
  const GSErrCode err = OnElement(layers[0], [](CFrameElemParent& element) {
    CFrameProjSettings settings;
    if (UpdateLayersAndPlanks(GetOpEnvX().Context(), element, nullptr, settings, true)) element.Save();
  });
  SetGenerationSteps(&RecordingGenerationSteps());
  EXPECT_NE(err, NoError);
  EXPECT_NE(LogText().find("Element generation: its steps are not installed"), std::string::npos) << LogText();
  EXPECT_EQ(Lines(layers[0]), before);
}

TEST_F(LayerDriver, AFilterWithoutTheMasterStillListsTheLayersPlanksUnderIt) {
  const std::vector<API_Guid> layers = MakeElement("ABC");
  const kl::GuidSet onlyC{layers[2]};
  EXPECT_TRUE(Update(layers[0], true, &onlyC));
  EXPECT_EQ(VisitedTypes(), std::vector<std::string>{"c"}) << "only the filtered layer is rebuilt";
  std::vector<API_Guid> cPlanks;
  ASSERT_EQ(Lines(layers[2], &cPlanks).size(), 3u);
  ASSERT_EQ(OnElement(layers[0],
                      [&](CFrameElemParent& element) {
                        CFrameElem* master = element.GetMasterElem();
                        ASSERT_EQ(master->GetGuid(), layers[0]);
                        for (const API_Guid& g : cPlanks) {
                          CFrameRelation listed;
                          listed.type = kRelLayerPlank;
                          listed.guid = g;
                          const CFrameRelation* found = master->Relations().Find(listed);
                          ASSERT_NE(found, nullptr) << "listed under the master";
                          EXPECT_EQ(found->flag2, kRelFlagOtherLayer);
                        }
                        // The master's plank list keeps C as their owner.
                        element.OpenPlanks(false, false);
                        std::size_t owned = 0;
                        for (const PlankRec& p : master->Planks()->Planks()) owned += p.owner == element.layers[2].get();
                        EXPECT_EQ(owned, cPlanks.size());
                      }),
            NoError);
}

TEST_F(LayerDriver, ALockedPlankSurvivesRegenerationAsAFixedPlank) {
  const std::vector<API_Guid> layers = MakeElement("ONE");
  EXPECT_TRUE(Update(layers[0], true));
  std::vector<API_Guid> first;
  ASSERT_EQ(Lines(layers[0], &first).size(), 3u);
  // The user locks the first stud.
  ASSERT_EQ(Command([&] { GetPlankX(first[0], true)->GetParams().SetNum("iElemLocked", 1); }), NoError);
  visits.clear();
  EXPECT_TRUE(Update(layers[0], true));
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].locked, 1u) << "the rules meet the locked plank";
  std::vector<API_Guid> second;
  ASSERT_EQ(Lines(layers[0], &second).size(), 3u) << "the locked stud stands where the rules would put one";
  EXPECT_NE(std::find(second.begin(), second.end(), first[0]), second.end()) << "the same plank";
  EXPECT_EQ(std::find(second.begin(), second.end(), first[1]), second.end()) << "the others made anew";
}

TEST_F(LayerDriver, UpdateAreasNullEmptyAndPolygons) {
  std::vector<CklgeoPoly> area(1);
  area[0].SetRect(0, 0, 2, 2);
  const std::vector<CklgeoPoly> none;
  struct Case {
    const char* what;
    const std::vector<CklgeoPoly>* area;
    double x1, y1, x2, y2;
    bool inside;
  };
  for (const Case& c : {Case{"no area", nullptr, 9, 9, 9, 12, true}, Case{"an empty list", &none, 1, 0, 1, 1, false},
                        Case{"inside", &area, 1, 0.5, 1, 1.5, true},
                        Case{"along the area's edge only", &area, 2, 2, 2, 3, false},
                        Case{"a thousandth inside", &area, 1, 1.9995, 1, 3, false}})
    EXPECT_EQ(IsInUpdateArea(c.area, c.x1, c.y1, c.x2, c.y2), c.inside) << c.what;

  // A regeneration limited to the right half of the layer keeps the left stud.
  const std::vector<API_Guid> layers = MakeElement("ONE");
  EXPECT_TRUE(Update(layers[0], true));
  std::vector<API_Guid> before;
  Lines(layers[0], &before);
  LayerUpdateAreas areas;
  areas[0].resize(1);
  areas[0][0].SetRect(1, -1, 5, 4);
  studsAt = {1.5, 2.5};
  EXPECT_TRUE(Update(layers[0], true, nullptr, &areas));
  std::vector<API_Guid> after;
  ASSERT_EQ(Lines(layers[0], &after).size(), 3u);
  std::size_t kept = 0;
  for (const API_Guid& g : after) kept += std::count(before.begin(), before.end(), g);
  EXPECT_EQ(kept, 1u) << "only the stud outside the area stays";
}

TEST_F(LayerDriver, AnElementWithoutItsTypesDefinitionIsLoggedAndLeft) {
  const std::vector<API_Guid> layers = MakeElement("ABC");
  WriteCatalogue(R"(<sparvik><elem><elemtypes/></elem></sparvik>)");
  EXPECT_FALSE(Update(layers[0], true));
  EXPECT_TRUE(visits.empty());
  EXPECT_NE(LogText().find("No definition for element type ABC - please check settings/data-folder. Operation skipped."),
            std::string::npos)
      << LogText();
}

TEST_F(LayerDriver, AMissingPlankLayerFailsTheCommandAndChangesNoPlank) {
  const std::vector<API_Guid> layers = MakeElement("ONE");
  EXPECT_TRUE(Update(layers[0], true));
  const std::vector<Line> before = Lines(layers[0]);
  const GSErrCode err = OnElement(layers[0], [&](CFrameElemParent& element) {
    CopyToField(element.layers[0]->Data().settings.hostLayerName, 128, "Studs of nowhere");
    CFrameProjSettings settings;
    UpdateLayersAndPlanks(GetOpEnvX().Context(), element, nullptr, settings, true);
  });
  EXPECT_EQ(err, APIERR_BADID);
  EXPECT_NE(LogText().find("Plank layer Studs of nowhere is missing"), std::string::npos) << LogText();
  EXPECT_EQ(Lines(layers[0]), before);
}

TEST_F(LayerDriver, UpdateAnswersFalseWithoutProjectionObjects) {
  const std::vector<API_Guid> layers = MakeElement("ONE");
  ASSERT_EQ(
      OnElement(layers[0],
                [&](CFrameElemParent& element) { EXPECT_FALSE(UpdateElement(GetOpEnvX().Context(), element, true)); }),
      NoError);
  EXPECT_TRUE(visits.empty()) << "nothing regenerated";
  EXPECT_TRUE(Lines(layers[0]).empty());
  EXPECT_TRUE(Update(layers[0], true)) << "called directly it regenerates";
  EXPECT_EQ(Lines(layers[0]).size(), 3u);
}

TEST_F(LayerDriver, APlankWithTheOutlineCheckOutsideTheLayerIsDeleted) {
  const std::vector<API_Guid> layers = MakeElement("ONE");  // 4 × 2.7
  checkOutline = true;
  studsAt = {1.0, 6.0};
  const std::size_t planksBefore = LiveTimberPlanks();
  EXPECT_TRUE(Update(layers[0], true));
  const std::vector<Line> lines = Lines(layers[0]);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(std::get<1>(lines[0]), 10000) << "the stud inside stays";
  EXPECT_EQ(LiveTimberPlanks(), planksBefore + 1) << "the one outside is not left in the model";
}

TEST_F(LayerDriver, ARefreshOfAnUnchangedElementWritesNothing) {
  const std::vector<API_Guid> layers = MakeElement("ABC");
  EXPECT_TRUE(Update(layers[0], true));
  const UInt64 stamps = Test().Host().Db().StampCounter();
  // "Update" on the element: a refresh through the command the palette runs.
  SFrameRegenerateResult result;
  EXPECT_EQ(RegenerateElements(Settings().Services(), {layers[1]}, kRegenerateUpdate, 0, true, &result), NoError) << LogText();
  EXPECT_EQ(result.elements, 1);
  EXPECT_EQ(result.layers, 3);
  EXPECT_EQ(Test().Host().Db().StampCounter(), stamps);
  EXPECT_EQ(visits.size(), 3u) << "a refresh runs no rules";
}

TEST_F(LayerDriver, RegeneratingTwiceGivesTheSamePlanks) {
  const std::vector<API_Guid> layers = MakeElement("ABC");
  EXPECT_TRUE(Update(layers[0], true));
  const std::vector<Line> first = Lines(layers[1]);
  const std::size_t live = LiveTimberPlanks();
  EXPECT_TRUE(Update(layers[0], true));
  EXPECT_EQ(Lines(layers[1]), first);
  EXPECT_EQ(LiveTimberPlanks(), live) << "the planks made before are gone";
  EXPECT_EQ(Lines(layers[0], nullptr, false).size(), 3u + 3u + 3u) << "the master lists its own and the other layers' planks";
}

TEST_F(LayerDriver, TheStepsSeeOptionsPhasesPerLayer) {
  const std::vector<API_Guid> layers = MakeElement("ABC");
  EXPECT_TRUE(Update(layers[0], true));
  std::vector<std::pair<API_Guid, int>> seen;
  for (const SFrameGenerationCall& c : RecordingGenerationSteps().Calls("ApplyOptions")) seen.emplace_back(c.layer, c.phase);
  const std::vector<std::pair<API_Guid, int>> regenerated{{layers[0], 1}, {layers[2], 1}, {layers[1], 1}};
  EXPECT_EQ(seen, regenerated) << "phase 1 after each layer's rules, in generation order";
  EXPECT_EQ(RecordingGenerationSteps().Calls("UpdateElevation").size(), 1u);
  RecordingGenerationSteps().calls.clear();
  EXPECT_TRUE(Update(layers[0], false));
  seen.clear();
  for (const SFrameGenerationCall& c : RecordingGenerationSteps().Calls("ApplyOptions")) seen.emplace_back(c.layer, c.phase);
  const std::vector<std::pair<API_Guid, int>> refreshed{{layers[0], 2}, {layers[2], 2}, {layers[1], 2}};
  EXPECT_EQ(seen, refreshed) << "a refresh re-applies phase 2";
}

TEST_F(LayerDriver, RegeneratingATwoLayerElementOverAWallWithADoorIsAllOrNothing) {
  const Int32 doorPart = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9,
                                                               2.1, SpHost::OpeningOversizeParams()));
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {3, 0}, 0.2, 2.7, 0));
  Test().Create(SpHost::MakeOpening(HostElemType::Door, wall, doorPart, 1.2, 0.9, 2.1, 0));
  std::vector<API_Guid> layers;
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              CFrameElemTypeDef def;
              ElemTypes().GetElemType("AB", &def, true);
              for (const CFrameElemTypeLayer& layerDef : def.layers) {
                auto layer = std::make_unique<CFrameElem>(&element);
                CFrameElemSettings settings;
                CopyToField(settings.typeId, sizeof settings.typeId, layerDef.refId);
                CopyToField(settings.compositeId, sizeof settings.compositeId, "AB");
                layer->New(GetOpEnvX().Context(), layerDef.refId, settings);
                layer->layerDef = layerDef;
                element.layers.push_back(std::move(layer));
              }
              element.RebuildFromSources({wall});
              element.Save();
              for (auto& layer : element.layers) layers.push_back(layer->GetGuid());
            }),
            NoError);
  studsAt = {0.3, 1.6, 2.6};  // one in the door
  SpTest::SweepOptions options;
  options.undoable = false;     // the command makes its own undo step
  options.allocations = false;  // host calls only: an allocation sweep of a whole regeneration is too long for the suite
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(), [&] { return RegenerateElements(Settings().Services(), {layers[0]}, kRegenerateCreatePlanks, 0, true); }, options);
  EXPECT_GT(r.failures, 0u);
  // The clean run, once more: both layers' planks, all listed under the master.
  EXPECT_EQ(RegenerateElements(Settings().Services(), {layers[0]}, kRegenerateCreatePlanks, 0, true), NoError) << LogText();
  EXPECT_EQ(Lines(layers[0], nullptr, false).size(), 2u * studsAt.size());
}

TEST_F(LayerDriver, ProjectionObjectsStayWithTheirPlankAndGoWithIt) {
  const std::vector<API_Guid> layers = MakeElement("ONE");
  EXPECT_TRUE(Update(layers[0], true));
  std::vector<API_Guid> studs;
  ASSERT_EQ(Lines(layers[0], &studs).size(), 3u);
  // A drawing's copy of the first stud: 1002 from the stud, 2002 to the layer.
  const API_Guid copy = Place();
  ASSERT_EQ(Command([&] {
              IFramePlankHandler* stud = GetPlankX(studs[0], true);
              stud->GetRelations().Add(kRelDrawingCopy, copy);
              stud->SaveElem(true, false);
              IFramePlankHandler* drawn = GetPlankX(copy, true);
              drawn->GetRelations().Add(kRelInDrawing, layers[0]);
              drawn->SaveElem(true, false);
            }),
            NoError);
  const auto alive = [&](const API_Guid& g) {
    const SpHost::Element* e = Test().Host().Db().Find(g);
    return e != nullptr && !e->deleted;
  };
  // A refresh through the element's update keeps the copy: its plank stays.
  ASSERT_EQ(
      OnElement(layers[0],
                [&](CFrameElemParent& element) { EXPECT_TRUE(UpdateElement(GetOpEnvX().Context(), element, false)); }),
      NoError);
  EXPECT_TRUE(alive(copy));
  // A regeneration makes the stud anew: the old one's copy goes with it.
  EXPECT_TRUE(Update(layers[0], true));
  EXPECT_FALSE(alive(studs[0]));
  EXPECT_FALSE(alive(copy));
}

TEST_F(LayerDriver, TheFramingRulesRunThroughTheDriverWithItsSteps) {
  SetLayerRulesEntry({});  // the framing rules themselves
  std::vector<API_Guid> layers;
  ASSERT_EQ(BuildElement(layers, "FRAMED"), NoError);
  ASSERT_EQ(OnElement(layers[0], [](CFrameElemParent& element) {
              element.layers[0]->Params().SetNum("iRotY", 1.5707963267948966);  // x along the wall
              element.layers[0]->ModelGeoForEdit();
              element.Save();
            }),
            NoError);
  EXPECT_TRUE(Update(layers[0], true));
  const std::vector<Line> lines = Lines(layers[0]);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const Line& l) { return std::get<0>(l) == "bottom_force"; }),
            1);
  EXPECT_GE(std::count_if(lines.begin(), lines.end(), [](const Line& l) { return std::get<0>(l) == "stud_spacing"; }),
            6);
  EXPECT_EQ(lines.size(), 7u) << "the plate and six studs";
  // The rules' own steps: options of phase 0 before the spacing, the corners of the
  // outline polygon with its forced strip (the bottom plate's) at its corner.
  const auto phase0 = RecordingGenerationSteps().Calls("ApplyOptions");
  ASSERT_FALSE(phase0.empty());
  EXPECT_EQ(phase0.front().phase, 0);
  EXPECT_EQ(phase0.back().phase, 1);
  const auto corners = RecordingGenerationSteps().Calls("ApplyCorners");
  ASSERT_EQ(corners.size(), 1u) << "once for the outline polygon";
  EXPECT_EQ(corners[0].layer, layers[0]);
  EXPECT_EQ(corners[0].other, layers[0]) << "a lone layer is its own master";
  EXPECT_EQ(corners[0].phase, 1) << "one forced area";
  EXPECT_NEAR(corners[0].x, 0, 1e-6);
  EXPECT_NEAR(corners[0].y, 0, 1e-6);
  // Regenerated again: the same planks.
  EXPECT_TRUE(Update(layers[0], true));
  EXPECT_EQ(Lines(layers[0]), lines);
}

}  // namespace

// The drawings' host layer is made usable in the environment the command runs in
// now: one nested in the command shows a hidden layer for its own time only.
TEST_F(LayerDriver, TheDrawingLayerIsShownForTheNestedEnvironmentThatResolvedIt) {
  HostAttributeRecord layer{};
  layer.header.typeID = HostAttrType::Layer;
  std::snprintf(layer.header.name, sizeof layer.header.name, "Hidden drawings");
  layer.header.flags = HostLayerFlag::Hidden;
  ASSERT_EQ(HostAttributeCreate(&layer, nullptr), NoError);
  const auto flags = [&] {
    HostAttributeRecord now = layer;
    EXPECT_EQ(HostAttributeGet(&now), NoError);
    return now.header.flags;
  };
  EXPECT_EQ(Command([&](const CFrameCmdContext& ctx) {
              CFrameProjSettings settings;
              settings.layerName = "Hidden drawings";
              {
                CFrameOpEnv nested;
                EXPECT_EQ(settings.ResolveLayer(ctx), layer.header.index);
                EXPECT_EQ(flags(), 0) << "shown while the nested environment is open";
              }
              EXPECT_EQ(flags(), HostLayerFlag::Hidden) << "hidden again when it ended, the command going on";
            }),
            NoError);
}
