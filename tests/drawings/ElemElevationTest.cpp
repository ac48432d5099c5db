// The elevation drawing of an element: a frame on the drawing story with a front
// view of every plank, reused when nothing changed, made anew on the drawing story,
// removed when the type asks for none, never taken from another layer; its failures
// and its stamps' anchors.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/PaletteSet.hpp"
#include "Core/Services.hpp"
#include "Drawings/HostDimension.hpp"
#include "Drawings/Install.hpp"
#include "Drawings/PickPosition.hpp"
#include "Drawings/ProjGroupScript.hpp"
#include "DrawingFixture.hpp"
#include "ElemFixture.hpp"
#include "Drawings/ElemElevation.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Drawings/ProjDrawing.hpp"
#include "Elements/RegenerateElements.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "Plank/Relations.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Drawings/AccessoryIndex.hpp"
#include "Drawings/ViewMarkings.hpp"
#include "Elements/ProjRun.hpp"
#include "PlankImage.hpp"
#include "Script/LuaHandler.hpp"
#include "KlHost/LibParts.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/RealMath.hpp"
#include "Core/FrameSettings.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpHost/PlanLook.hpp"
#include "SpSystem/Folders.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpTest/FaultSweep.hpp"
#include "DrawingFixture.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr const char* kTypes = R"(<sparvik><elem><elemtypes>
<elemtype id="DRAWN"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front"/></group></projections></elemtype>
<elemtype id="WEIGHED2"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front" layoutmargins="0,0,1.5,0"><elemmarkings>
    <weight create="2" movey="0.3" libname="Weight marker" text="(weight) kg"/></elemmarkings>
    <contourlines/></projection></group></projections></elemtype>
<elemtype id="WEIGHED0"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front"><elemmarkings>
    <weight create="0" libname="Weight marker" text="(weight) kg"/></elemmarkings></projection></group></projections></elemtype>
<elemtype id="DIMMED"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front"><dimlines>
    <dimline side="bottom" margin="0.3" elemvecx="1" addy="1" anchormid="1" minpoints="3">
      <text content="Studs" content_fin="Tolpat" anchor="2" marg="0.2" textid="projid*10+1"/></dimline>
    <dimline side="top" elemvecx="1" addy="1" anchormid="1" minpoints="4"/>
    <dimline side="right" elemvecy="1" addy="1" anchorfirst="1" anchorlast="1"/>
  </dimlines></projection></group></projections></elemtype>
<elemtype id="PLAIN"><layers><layer type="core" thickness="0.145"/></layers></elemtype>
<elemtype id="NOGROUP"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><other/></projections></elemtype>
</elemtypes></elem></sparvik>)";
// The same catalogue after the user took the drawing out of "DRAWN".
constexpr const char* kTypesWithoutDrawing = R"(<sparvik><elem><elemtypes>
<elemtype id="DRAWN"><layers><layer type="core" thickness="0.145"/></layers></elemtype>
</elemtypes></elem></sparvik>)";

constexpr double kDrawingLevel = 20;

struct ElemElevation : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    InstallDrawings();
    if (loadFramePart) Test().LoadLibrary(SpSystem::DataFilePath("library/views/PrintFrame.xml"));
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    WriteCatalogue(kTypes);
    ASSERT_EQ(Command([&] { drawingStory = MakeDrawingStory(kDrawingLevel); }), NoError);
    SetLayerRulesEntry([this](CFrameElem&, CFrameLayerPlanks& maker, const XMLItem&) {
      for (const double x : studsAt) {
        SPlankRequest request;
        request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
        CFrameElemPlanks::CPlank* made = maker.CreatePlank(x, 0.1, x, 2.6, "stud", 0, request);
        // Measured by dimension lines, as the library's planks are.
        if (made != nullptr && made->handler != nullptr) made->handler->GetParams().SetNum("iIncludeDim", 1);
      }
    });
  }
  void TearDown() override {
    SetLayerRulesEntry({});
    ElemFixture::TearDown();
  }

  GSErrCode Regenerate(const API_Guid& layer, int kind = kRegenerateCreatePlanks, Int16* story = nullptr) {
    const Int16 on = story != nullptr ? *story : drawingStory;
    return RegenerateElements(Settings().Services(), {layer}, kind, 0, true, nullptr, &on);
  }
  // The relations of an element as stored.
  static CFrameRelationSet RelationsOf(const API_Guid& guid) {
    CFrameElemRelations r;
    r.OpenGuid(guid, false);
    return r.relations;
  }
  static std::vector<API_Guid> Related(const API_Guid& guid, Int32 type) {
    std::vector<API_Guid> out;
    const CFrameRelationSet set = RelationsOf(guid);
    for (const auto& [key, relation] : set.Relations())
      if (relation.type == type) out.push_back(relation.guid);
    return out;
  }
  bool Alive(const API_Guid& g) {
    const SpHost::Element* e = Test().Host().Db().Find(g);
    return e != nullptr && !e->deleted;
  }
  // The plan extent of an element's look.
  KlgeoBox Extent(const API_Guid& g) {
    const SpHost::Element* e = Test().Host().Db().Find(g);
    KlgeoBox box{1e9, 1e9, -1e9, -1e9};
    for (const SpHost::Primitive& prim : SpHost::ElementPrimitives(Test().Host().Db(), *e, 1.0))
      for (std::size_t i = prim.rec.header.typeID == HostPrimKind::Polygon ? 1 : 0; i < prim.coords.size(); ++i) {
        box.xMin = std::min(box.xMin, prim.coords[i].x);
        box.yMin = std::min(box.yMin, prim.coords[i].y);
        box.xMax = std::max(box.xMax, prim.coords[i].x);
        box.yMax = std::max(box.yMax, prim.coords[i].y);
      }
    return box;
  }
  // Runs the elevation update on the opened element's master, as the driver does;
  // with `wanted` in a projection context that wants those free projections.
  bool UpdateDirect(const API_Guid& layer, const std::set<int>* wanted, const XMLItem* node = nullptr,
                    const std::function<void(CFrameElem&)>& prepare = {},
                    const std::function<void(CFrameProjSettings&)>& tune = {}) {
    bool changed = false;
    const GSErrCode err = Command([&] {
      CFrameElemParent element;
      ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer));
      CFrameElem& master = *element.GetMasterElem();
      master.OpenPlanks(true, false);
      if (prepare) prepare(master);
      CFrameProjSettings settings;
      settings.story = drawingStory;
      settings.drawingContext = true;
      if (tune) tune(settings);
      CFramePlankMap map;
      std::unique_ptr<CFrameProjEnv> env;
      if (wanted != nullptr) {
        env = std::make_unique<CFrameProjEnv>(GetOpEnvX().Context());
        env->printOrder.CollectStory(drawingStory);
      }
      const XMLItem projections = node != nullptr ? *node : element.typeDef.node.GetChildByName("projections");
      changed = UpdateElemElevation(master, env.get(), settings, projections, map);
      if (changed) element.Save();
    });
    if (err != NoError) throw std::runtime_error(LogText());
    return changed;
  }

  Int16 drawingStory = 0;
  std::vector<double> studsAt{0.5, 1.5, 2.5};
  bool loadFramePart = true;
};

TEST_F(ElemElevation, ADrawingShowsEveryPlankFromTheFrontInOneFrameOnTheDrawingStory) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::vector<API_Guid> frames = Related(layers[0], kRelLayerFrame);
  ASSERT_EQ(frames.size(), 1u);
  const HostElementRecord frame = Record(frames[0]);
  EXPECT_EQ(frame.header.floorInd, drawingStory);
  EXPECT_EQ(Related(frames[0], kRelFrameLayer), std::vector<API_Guid>{layers[0]});
  const std::vector<API_Guid> items = Related(frames[0], kRelFrameProjItem);
  ASSERT_EQ(items.size(), studsAt.size());
  const KlgeoBox box{frame.object.pos.x, frame.object.pos.y, frame.object.pos.x + frame.object.xRatio,
                     frame.object.pos.y + frame.object.yRatio};
  std::vector<double> xs;
  for (const API_Guid& copy : items) {
    EXPECT_EQ(Record(copy).header.floorInd, drawingStory);
    EXPECT_EQ(Related(copy, kRelInDrawing), std::vector<API_Guid>{layers[0]});
    ASSERT_EQ(Related(copy, kRelMaster).size(), 1u);
    // A standing stud seen from the front: its width across, its length upwards.
    const KlgeoBox seen = Extent(copy);
    EXPECT_NEAR(seen.yMax - seen.yMin, 2.5, 1e-6);
    EXPECT_LT(seen.xMax - seen.xMin, 0.2);
    EXPECT_TRUE(seen.xMin > box.xMin && seen.xMax < box.xMax && seen.yMin > box.yMin && seen.yMax < box.yMax)
        << "inside the frame";
    xs.push_back(seen.xMin - box.xMin);
  }
  // The layer's copies are one host group.
  const API_Guid group = Record(items[0]).header.groupGuid;
  EXPECT_FALSE(IsNullGuid(group));
  for (const API_Guid& copy : items) EXPECT_EQ(Record(copy).header.groupGuid, group);
  std::sort(xs.begin(), xs.end());
  EXPECT_NEAR(xs[1] - xs[0], 1.0, 1e-6) << "the studs keep their spacing";
  EXPECT_NEAR(xs[2] - xs[1], 1.0, 1e-6);
  // The frame part's objects carry the kind and the name.
  const SpHost::Element* object = Test().Host().Db().Find(frames[0]);
  double kind = 0;
  std::u16string name;
  for (const SpHost::Param& p : object->memo().params) {
    if (p.Name() == "iFrameKind") kind = p.rec.value.real;
    if (p.Name() == "iFrameName") name = p.rec.value.uStr;
  }
  EXPECT_EQ(kind, 1000);
  EXPECT_EQ(name, u"Element");
}

TEST_F(ElemElevation, UpdatingAnUnchangedElementReportsNoChangeAndKeepsFrameAndItems) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  const std::vector<API_Guid> items = Related(frame, kRelFrameProjItem);
  const UInt64 stamps = Test().Host().Db().StampCounter();
  const std::set<int> env;
  EXPECT_FALSE(UpdateDirect(layers[0], &env));
  EXPECT_EQ(Test().Host().Db().StampCounter(), stamps) << "nothing written";
  // The palette's "Update" keeps them too.
  ASSERT_EQ(Regenerate(layers[0], kRegenerateUpdate), NoError) << LogText();
  EXPECT_EQ(Related(layers[0], kRelLayerFrame), std::vector<API_Guid>{frame});
  EXPECT_EQ(Related(frame, kRelFrameProjItem), items);
  // A regeneration makes the planks anew: the frame stays, its items show the new ones.
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  EXPECT_EQ(Related(layers[0], kRelLayerFrame), std::vector<API_Guid>{frame});
  const std::vector<API_Guid> now = Related(frame, kRelFrameProjItem);
  EXPECT_EQ(now.size(), items.size());
  for (const API_Guid& old : items) EXPECT_FALSE(Alive(old)) << "the old planks' copies went with them";
  for (const API_Guid& copy : now) EXPECT_TRUE(Alive(copy));
  // The new copies are one group again.
  const API_Guid group = Record(now[0]).header.groupGuid;
  EXPECT_FALSE(IsNullGuid(group));
  for (const API_Guid& copy : now) EXPECT_EQ(Record(copy).header.groupGuid, group);
}

// A frame the user sized (manual_resize 1) keeps its box through a regeneration but
// takes the drawing's name; a frame that is not sized by hand follows the drawing.
TEST_F(ElemElevation, AFrameSizedByHandKeepsItsBoxAndTakesTheName) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  const HostElementRecord made = Record(frame);
  for (const double keep : {1.0, 0.0}) {
    ASSERT_EQ(Command([&] {
                HostElementRecord record = Record(frame);
                kl::CParamHandler params;
                ASSERT_TRUE(params.OpenElem(record, true, false));
                params.SetNum("manual_resize", keep);
                params.SetStr("name", "Renamed");
                params.SetNum("A", made.object.xRatio + 3);
                record.object.xRatio = made.object.xRatio + 3;
                HostElementMask mask{};
                std::memset(&mask.object.xRatio, 0xFF, sizeof mask.object.xRatio);
                ASSERT_TRUE(params.Close(&record, &mask));
              }),
              NoError);
    ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
    EXPECT_EQ(Related(layers[0], kRelLayerFrame), std::vector<API_Guid>{frame});
    const HostElementRecord now = Record(frame);
    EXPECT_NEAR(now.object.xRatio, keep != 0 ? made.object.xRatio + 3 : made.object.xRatio, 1e-9) << keep;
    EXPECT_NEAR(now.object.pos.x, made.object.pos.x, 1e-9) << keep;
    std::u16string name;
    for (const SpHost::Param& p : Test().Host().Db().Find(frame)->memo().params)
      if (p.Name() == "name") name = p.rec.value.uStr;
    EXPECT_EQ(name, keep != 0 ? u"Element" : u"Renamed") << "only a kept frame is written to";
  }
}

// A drawing keeps its place while the boxes of the others overlap it by no more than
// 0.00001; by more it moves to a free place.
TEST_F(ElemElevation, ADrawingKeepsItsPlaceUnlessAnotherOverlapsItByMoreThanATolerance) {
  const std::vector<API_Guid> a = MakeElement("DRAWN");
  const std::vector<API_Guid> b = MakeElement("DRAWN", {0, 10, 0});
  ASSERT_EQ(Regenerate(a[0]), NoError) << LogText();
  ASSERT_EQ(Regenerate(b[0]), NoError) << LogText();
  const API_Guid frameA = Related(a[0], kRelLayerFrame).at(0), frameB = Related(b[0], kRelLayerFrame).at(0);
  struct Case {
    const char* name;
    double overlap;
    bool moves;
  } cases[] = {{"touching within the tolerance", 0.000005, false}, {"overlapping", 0.0001, true}};
  for (const Case& c : cases) {
    const HostElementRecord ra = Record(frameA), rb = Record(frameB);
    // B's frame moved so its left edge lies `overlap` inside A's right edge.
    const double right = ra.object.pos.x + ra.object.xRatio;
    ASSERT_EQ(Test().Host().UserMove({frameB}, {right - c.overlap - rb.object.pos.x, ra.object.pos.y - rb.object.pos.y, 0}),
              NoError);
    ASSERT_EQ(Regenerate(a[0], kRegenerateUpdate), NoError) << LogText();
    const HostElementRecord now = Record(frameA);
    EXPECT_EQ(std::fabs(now.object.pos.x - ra.object.pos.x) > 1e-9, c.moves) << c.name;
    if (c.moves) {
      EXPECT_GE(now.object.pos.x, right - c.overlap + rb.object.xRatio) << c.name << ": right of B";
    }
  }
}

// A regeneration of several elements keeps the drawing story's frames as its drawings
// leave them, rather than reading the story afresh for each: two rows of elements,
// one regenerated an element per command onto one drawing story, the other all in
// one command onto a second, take the same places, when made and when a frame the
// user moved over another makes the drawings find new places.
TEST_F(ElemElevation, DrawingsOfOneCommandTakeThePlacesTheyTakeACommandEach) {
  Int16 second = 0;
  ASSERT_EQ(Command([&] { second = MakeDrawingStory(kDrawingLevel + 20); }), NoError);
  const double lengths[] = {4, 3, 5.5};
  std::vector<API_Guid> single, together;
  for (int i = 0; i < 3; ++i) {
    single.push_back(MakeElement("DRAWN", {0, 10.0 * i, 0}, {1, 0, 0}, lengths[i]).at(0));
    together.push_back(MakeElement("DRAWN", {20, 10.0 * i, 0}, {1, 0, 0}, lengths[i]).at(0));
  }
  const auto frameOf = [&](const API_Guid& layer) { return Related(layer, kRelLayerFrame).at(0); };
  const auto expectSamePlaces = [&](const char* when) {
    for (int i = 0; i < 3; ++i) {
      const HostElementRecord a = Record(frameOf(single[std::size_t(i)]));
      const HostElementRecord b = Record(frameOf(together[std::size_t(i)]));
      EXPECT_EQ(a.header.floorInd, drawingStory);
      EXPECT_EQ(b.header.floorInd, second);
      EXPECT_EQ(a.object.pos.x, b.object.pos.x) << when << ", drawing " << i;
      EXPECT_EQ(a.object.pos.y, b.object.pos.y) << when << ", drawing " << i;
      EXPECT_EQ(a.object.xRatio, b.object.xRatio) << when << ", drawing " << i;
    }
  };
  for (const API_Guid& layer : single) ASSERT_EQ(Regenerate(layer), NoError) << LogText();
  ASSERT_EQ(RegenerateElements(Settings().Services(), together, kRegenerateCreatePlanks, 0, true, nullptr, &second),
            NoError)
      << LogText();
  expectSamePlaces("made");
  // The third frame moved by hand over the first: the first, updated before it, finds
  // a free place, and the third is left where the user put it.
  for (const auto* row : {&single, &together}) {
    const HostElementRecord first = Record(frameOf((*row)[0])), third = Record(frameOf((*row)[2]));
    ASSERT_EQ(Test().Host().UserMove({frameOf((*row)[2])}, {first.object.pos.x + 0.5 - third.object.pos.x,
                                                            first.object.pos.y - third.object.pos.y, 0}),
              NoError);
  }
  for (const API_Guid& layer : single) ASSERT_EQ(Regenerate(layer, kRegenerateUpdate), NoError) << LogText();
  ASSERT_EQ(RegenerateElements(Settings().Services(), together, kRegenerateUpdate, 0, true, nullptr, &second), NoError)
      << LogText();
  expectSamePlaces("after the move");
  const HostElementRecord first = Record(frameOf(together[0])), third = Record(frameOf(together[2]));
  EXPECT_TRUE(first.object.pos.x >= third.object.pos.x + third.object.xRatio ||
              first.object.pos.y >= third.object.pos.y + third.object.yRatio)
      << "the first drawing left the place the third was moved to";
}

// Accessories (lifting anchors, element markers) inside an element's drawing frame
// belong to that element: "mc_getacc" gives them for any of its layers; one inside
// two frames stays with the first and the conflict is logged with both IDs.
TEST_F(ElemElevation, AccessoriesBelongToTheElementWhoseFrameHoldsThem) {
  Test().LoadLibrary(SpSystem::DataFilePath("library/views/LiftingAnchor.xml"));
  Test().LoadLibrary(SpSystem::DataFilePath("library/views/ElementMarker.xml"));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  const Int32 anchorPart = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kLiftingAnchorPart));
  const Int32 markerPart = kl::LibPartIndexFromGuid(kl::GetLibPartGuidMap(), GS::Guid::Parse(kElementMarkerPart));
  ASSERT_GT(anchorPart, 0);
  ASSERT_GT(markerPart, 0);
  const std::vector<API_Guid> a = MakeElement("DRAWN");
  const std::vector<API_Guid> b = MakeElement("DRAWN", {0, 10, 0});
  ASSERT_EQ(Regenerate(a[0]), NoError) << LogText();
  ASSERT_EQ(Regenerate(b[0]), NoError) << LogText();
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), a[0]));
              element.SetLayerIds("WA");
              element.Save();
              CFrameElemParent other;
              ASSERT_TRUE(other.Open(GetOpEnvX().Context(), b[0]));
              other.SetLayerIds("WB");
              other.Save();
            }),
            NoError);
  const HostElementRecord fa = Record(Related(a[0], kRelLayerFrame).at(0));
  const HostElementRecord fb = Record(Related(b[0], kRelLayerFrame).at(0));
  const API_Coord pa = fa.object.pos, pb = fb.object.pos;
  const auto place = [&](Int32 part, double x, double y, Int16 story) {
    return Test().Create(SpHost::MakeObject(part, {x, y}, 0, 0.2, 0.2, story));
  };
  const API_Guid inA = place(anchorPart, pa.x + 1, pa.y + 1, drawingStory);
  const API_Guid onEdge = place(markerPart, pa.x, pa.y + 1, drawingStory);
  const API_Guid inB = place(anchorPart, pb.x + 1, pb.y + 1, drawingStory);
  place(anchorPart, pa.x + 1, pa.y + 1, 0);            // another story
  place(anchorPart, pa.x - 5, pa.y - 5, drawingStory);  // in no frame
  // B's frame moved over A's right part: an anchor there is in both.
  ASSERT_EQ(Test().Host().UserMove({Related(b[0], kRelLayerFrame).at(0)},
                                   {pa.x + fa.object.xRatio - 1 - pb.x, pa.y - pb.y, 0}),
            NoError);
  const API_Guid inBoth = place(anchorPart, pa.x + fa.object.xRatio - 0.5, pa.y + 0.5, drawingStory);
  std::vector<API_Guid> ofA, ofB, ofNone;
  std::string script;
  ASSERT_EQ(Command([&] {
              ASSERT_TRUE(LuaHooks().accessories) << "InstallDrawings fills the script hook";
              LuaHooks().accessories(GetOpEnvX().Context(), a.back(), ofA);
              LuaHooks().accessories(GetOpEnvX().Context(), b[0], ofB);
              LuaHooks().accessories(GetOpEnvX().Context(), inA, ofNone);
              CFrameLuaHandler lua(Settings().Services(), false, false);
              lua.SetContext(&GetOpEnvX().Context());
              char error[1024] = "";
              const std::string run = "local acc = sp_request('mc_getacc', '" + GS::Guid(a[0]).ToString() +
                                      "') count = #acc first = acc[1] none = sp_request('mc_getacc', '" +
                                      GS::Guid(inA).ToString() + "') == nil";
              EXPECT_TRUE(lua.LoadString(false, "test", run.c_str(), error, sizeof error, true)) << error;
              double count = 0;
              lua.GetGlobalNumber("count", count);
              EXPECT_EQ(count, 3);
              lua.GetGlobalString("first", script);
              lua.SetContext(nullptr);
            }),
            NoError);
  const auto sorted = [](std::vector<API_Guid> v) {
    std::sort(v.begin(), v.end(), kl::GuidLess{});
    return v;
  };
  EXPECT_EQ(sorted(ofA), sorted({inA, onEdge, inBoth})) << "any layer of A finds A's";
  EXPECT_EQ(ofB, std::vector<API_Guid>{inB});
  EXPECT_TRUE(ofNone.empty());
  EXPECT_EQ(script, GS::Guid(ofA.front()).ToString());
  EXPECT_NE(LogText().find("connected to many owners, just first collected. First elem id=WA, next elem id=WB"),
            std::string::npos)
      << LogText();
}

// "create" 2 puts the weight marker above the view (its height, 0.1 and "movey" over
// the view's top), with the element's weight; 0 makes none. A refresh of the
// unchanged element writes nothing, its marker and contour lines reused.
TEST_F(ElemElevation, AWeightMarkerStandsAboveItsViewAndIsReused) {
  Test().LoadLibrary(SpSystem::DataFilePath("library/WeightMarker.xml"));
  kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
  const std::vector<API_Guid> layers = MakeElement("WEIGHED2");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  const std::vector<API_Guid> markers = Related(frame, kRelFrameProjObj);
  ASSERT_EQ(markers.size(), 1u) << LogText();
  const std::vector<API_Guid> contour = Related(frame, kRelFrameContourLine);
  EXPECT_EQ(contour.size(), 4u) << "the layer's rectangle";
  double top = -1e9;
  for (const API_Guid& copy : Related(frame, kRelFrameProjItem)) top = std::max(top, Extent(copy).yMax);
  for (const API_Guid& line : contour) top = std::max(top, std::max(Record(line).line.begC.y, Record(line).line.endC.y));
  const HostElementRecord marker = Record(markers[0]);
  EXPECT_NEAR(marker.object.pos.y, top + 0.3 + 0.1 + 0.3, 1e-6) << "B, 0.1 and movey above the view";
  std::u16string text;
  for (const SpHost::Param& p : Test().Host().Db().Find(markers[0])->memo().params)
    if (p.Name() == "iText") text = p.rec.value.uStr;
  EXPECT_EQ(text.size() > 3 && text.substr(text.size() - 3) == u" kg", true);
  const UInt64 stamps = Test().Host().Db().StampCounter();
  const std::set<int> env;
  EXPECT_FALSE(UpdateDirect(layers[0], &env));
  EXPECT_EQ(Test().Host().Db().StampCounter(), stamps) << "nothing written";
  EXPECT_EQ(Related(frame, kRelFrameProjObj), markers);
  EXPECT_EQ(Related(frame, kRelFrameContourLine), contour);

  const std::vector<API_Guid> none = MakeElement("WEIGHED0", {0, 10, 0});
  ASSERT_EQ(Regenerate(none[0]), NoError) << LogText();
  EXPECT_TRUE(Related(Related(none[0], kRelLayerFrame).at(0), kRelFrameProjObj).empty());
}

TEST_F(ElemElevation, ATypeWithoutProjectionsRemovesTheDrawingsItemsAndMakesNone) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  const std::vector<API_Guid> items = Related(frame, kRelFrameProjItem);
  WriteCatalogue(kTypesWithoutDrawing);
  const std::set<int> env;
  const XMLItem none;
  EXPECT_TRUE(UpdateDirect(layers[0], &env, &none));
  for (const API_Guid& copy : items) EXPECT_FALSE(Alive(copy));
  EXPECT_TRUE(Related(frame, kRelFrameProjItem).empty());
  EXPECT_FALSE(UpdateDirect(layers[0], &env, &none)) << "nothing left to remove";
}

// A stud the user moves 0.2 along its length (model x, the view's up): the refresh
// moves its copy up by as much and writes nothing else of the drawing.
TEST_F(ElemElevation, AMovedStudChangesOnlyItsCopy) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  const std::vector<API_Guid> copies = Related(frame, kRelFrameProjItem);
  ASSERT_EQ(copies.size(), studsAt.size());
  // The copy of the stud in the middle, by its master's place along the wall.
  std::vector<std::pair<double, API_Guid>> byPlace;
  for (const API_Guid& copy : copies) byPlace.emplace_back(Record(Related(copy, kRelMaster).at(0)).object.pos.x, copy);
  std::sort(byPlace.begin(), byPlace.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const API_Guid moved = byPlace[1].second, stud = Related(moved, kRelMaster).at(0);
  std::map<API_Guid, UInt64, kl::GuidLess> stamps;
  for (const API_Guid& g : copies) stamps[g] = Record(g).header.modiStamp;
  const UInt64 frameStamp = Record(frame).header.modiStamp;
  const KlgeoBox was = Extent(moved);
  ASSERT_EQ(Test().Host().UserMove({stud}, API_Coord3D{0.2, 0, 0}), NoError);
  const std::set<int> env;
  UpdateDirect(layers[0], &env);
  const KlgeoBox now = Extent(moved);
  EXPECT_NEAR(now.yMin - was.yMin, 0.2, 1e-6) << "its copy follows";
  EXPECT_NEAR(now.xMin - was.xMin, 0, 1e-6);
  for (const API_Guid& g : copies) {
    if (g != moved) {
      EXPECT_EQ(Record(g).header.modiStamp, stamps[g]) << "another stud's copy is left alone";
    }
  }
  EXPECT_EQ(Related(frame, kRelFrameProjItem), copies) << "no copy made anew";
  EXPECT_EQ(Record(frame).header.modiStamp, frameStamp) << "the frame is left alone";
}

TEST_F(ElemElevation, AFrameOnAnotherStoryIsMadeAgainOnTheDrawingStory) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  Int16 first = 0;
  ASSERT_EQ(Regenerate(layers[0], kRegenerateCreatePlanks, &first), NoError) << LogText();
  const API_Guid old = Related(layers[0], kRelLayerFrame).at(0);
  const std::vector<API_Guid> oldItems = Related(old, kRelFrameProjItem);
  ASSERT_EQ(Record(old).header.floorInd, 0);
  ASSERT_EQ(Regenerate(layers[0], kRegenerateUpdate), NoError) << LogText();
  const std::vector<API_Guid> frames = Related(layers[0], kRelLayerFrame);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NE(frames[0], old);
  EXPECT_EQ(Record(frames[0]).header.floorInd, drawingStory);
  EXPECT_FALSE(Alive(old));
  for (const API_Guid& copy : oldItems) EXPECT_FALSE(Alive(copy));
  EXPECT_EQ(Related(frames[0], kRelFrameProjItem).size(), studsAt.size());
}

// Taking a drawing down from another story takes with it the copies of the layer's
// planks in it, those its frame no longer lists too.
TEST_F(ElemElevation, ADrawingTakenDownFromAnotherStoryTakesItsPlanksCopiesWithIt) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  Int16 first = 0;
  ASSERT_EQ(Regenerate(layers[0], kRegenerateCreatePlanks, &first), NoError) << LogText();
  const API_Guid old = Related(layers[0], kRelLayerFrame).at(0);
  const std::vector<API_Guid> oldItems = Related(old, kRelFrameProjItem);
  ASSERT_FALSE(oldItems.empty());
  const API_Guid stray = oldItems.back();
  ASSERT_EQ(Command([&] {
              CFrameElemRelations frame;
              frame.OpenGuid(old, false);
              frame.relations.RemoveGuid(stray);
              ASSERT_EQ(frame.Save(true), NoError);
            }),
            NoError);
  ASSERT_EQ(Regenerate(layers[0], kRegenerateUpdate), NoError) << LogText();
  EXPECT_FALSE(Alive(old));
  EXPECT_FALSE(Alive(stray)) << "still its plank's copy in the drawing taken down";
}

// A host copy of a layer keeps its source's data blocks, the 4001 to the source's
// frame among them: that frame does not lead back to the copy.
TEST_F(ElemElevation, AHostCopysDrawingRelationIsNotItsDrawing) {
  const std::vector<API_Guid> source = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(source[0]), NoError) << LogText();
  const API_Guid sourceFrame = Related(source[0], kRelLayerFrame).at(0);
  const std::vector<API_Guid> sourceItems = Related(sourceFrame, kRelFrameProjItem);
  const std::vector<API_Guid> copy = MakeElement("DRAWN", {0, 5, 0});
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), copy[0]));
              element.layers[0]->Relations().Add(kRelLayerFrame, sourceFrame);
              element.Save();
            }),
            NoError);
  ASSERT_EQ(Regenerate(copy[0]), NoError) << LogText();
  const std::vector<API_Guid> own = Related(copy[0], kRelLayerFrame);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_NE(own[0], sourceFrame) << "a drawing of its own";
  EXPECT_TRUE(Alive(sourceFrame));
  EXPECT_EQ(Related(sourceFrame, kRelFrameProjItem), sourceItems) << "the source's drawing untouched";
  for (const API_Guid& item : sourceItems) EXPECT_TRUE(Alive(item));
  EXPECT_EQ(Related(sourceFrame, kRelFrameLayer), std::vector<API_Guid>{source[0]});
}

// The master's free projections are rebuilt with the drawing while the view they
// were drawn on is one of its views, at their stored offset from it; one whose view
// is gone leaves the list, logged.
TEST_F(ElemElevation, FreeProjectionsFollowTheirViews) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::set<int> env;
  std::vector<Int32> left;
  struct Stored {
    Int32 id, view;
    double dx, dy;
  };
  UpdateDirect(layers[0], &env, nullptr, [&](CFrameElem& master) {
    for (const Stored& s : {Stored{200, 1, 0, 0}, Stored{201, 1, 5, 1}, Stored{202, 3, 0, 0}}) {
      auto item = std::make_shared<CFrameFreeProjHandlerSettings>();
      item->SetProjectionId(s.id);
      item->SetViewNumber(s.view);
      item->SetOffset(s.dx, s.dy);
      const double along[3] = {1, 0, 0}, up[3] = {0, 0, 1}, at[3] = {1.5, 0, 0};
      item->SetVector(CFrameFreeProjHandlerSettings::kDirection, along);
      item->SetVector(CFrameFreeProjHandlerSettings::kXAxis, up);
      item->SetVector(CFrameFreeProjHandlerSettings::kPosition, at);
      master.Data().projections.push_back(item);
    }
  });
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              for (const auto& item : element.GetMasterElem()->Data().projections) left.push_back(item->ProjectionId());
            }),
            NoError);
  EXPECT_EQ(left, (std::vector<Int32>{200, 201}));
  EXPECT_NE(LogText().find("The free projection 202 of element"), std::string::npos) << LogText();
  // The same section at the offset (5, 1): each copy 5 right of and 1 above its twin.
  std::map<int, std::vector<API_Coord>> copies;
  for (const CFrameRelation& r : drawtest::RelationsOfType(drawtest::FrameOfLayer(layers[0]), kRelFrameProjItem))
    if (r.flag1 >= 200) copies[r.flag1].push_back(Record(r.guid).object.pos);
  ASSERT_EQ(copies[200].size(), 1u) << "the stud the section crosses";
  ASSERT_EQ(copies[201].size(), 1u);
  EXPECT_NEAR(copies[201][0].x - copies[200][0].x, 5, 1e-9);
  EXPECT_NEAR(copies[201][0].y - copies[200][0].y, 1, 1e-9);
  EXPECT_TRUE(copies[202].empty());
}

TEST_F(ElemElevation, FailuresNameWhatIsMissing) {
  const std::vector<API_Guid> drawn = MakeElement("DRAWN");
  const std::vector<API_Guid> noGroup = MakeElement("NOGROUP", {0, 5, 0});
  ASSERT_EQ(Regenerate(drawn[0], kRegenerateCreatePlanks, nullptr), NoError) << LogText();
  const auto message = [&](const std::function<void()>& run) -> std::string {
    try {
      run();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  };
  // Without a projection context (a programming error of the caller).
  EXPECT_NE(message([&] { UpdateDirect(drawn[0], nullptr); }).find("ProjGetEnvX"), std::string::npos);
  const std::set<int> env;
  // A definition without its "group".
  std::string text;
  ASSERT_EQ(Regenerate(noGroup[0]), kFrameError);
  EXPECT_NE(LogText().find("Path group is missing."), std::string::npos) << LogText();
  // A layer without type node and no definition given.
  const XMLItem none;
  text = message([&] {
    UpdateDirect(drawn[0], &env, &none, [](CFrameElem& master) { master.typeNode = XMLItem(); });
  });
  EXPECT_NE(LogText().find("CFrameElem::GetElemTypeNodeX(): No definition for element type DRAWN"), std::string::npos)
      << text << LogText();
}

struct ElemElevationWithoutFramePart : ElemElevation {
  void SetUp() override {
    loadFramePart = false;
    ElemElevation::SetUp();
  }
};

TEST_F(ElemElevationWithoutFramePart, AMissingPrintFramePartFailsTheCommandWithString23) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  const std::size_t planks = Test().Host().Db().ElementGuids(HostElemType::Object).size();
  EXPECT_EQ(Regenerate(layers[0]), kFrameError);
  EXPECT_NE(LogText().find(GS::Guid::Parse(kPrintFramePart).ToString()), std::string::npos) << LogText();
  EXPECT_EQ(Test().Host().Db().ElementGuids(HostElemType::Object).size(), planks) << "nothing made";
}

// A stamp that records where it is put.
struct RecordingStamp : IFrameProjElemChild {
  explicit RecordingStamp(XMLItem n) : node(std::move(n)) {}
  void SetPos(double nx, double ny, double, double, bool) override {
    x = nx;
    y = ny;
  }
  bool IsManual() const override { return false; }
  void GetPos(double& ox, double& oy) const override {
    ox = x;
    oy = y;
  }
  void GetSize(double& w, double& h) const override { w = h = 0; }
  XMLItem GetLayoutNode() const override { return node; }
  bool CreateElem(const CFrameProjSettings&, API_Guid& made) override {
    made = API_Guid{};
    return false;
  }
  XMLItem node;
  double x = -1, y = -1;
};

TEST(ElemElevationAnchors, AStampSitsAtItsAnchorOnTheGroupsBoxPlusItsOffsets) {
  CFrameElemDrawing layout;
  auto group = std::make_unique<CFrameProjGroup>();
  group->id = "front";
  group->box = KlgeoBox{5, 7, 9, 10};  // 4 x 3, placed at (1, 2)
  group->SetCorner(1, 2);
  layout.groups.push_back(std::move(group));
  const struct {
    const char* attrs;
    double x, y;
    bool moved;
  } cases[] = {
      {R"(projanchor_id="front")", 1, 5, true},  // anchor 1 by default
      {R"(projanchor_id="front" projanchor_anchor="2")", 3, 5, true},
      {R"(projanchor_id="front" projanchor_anchor="3")", 5, 5, true},
      {R"(projanchor_id="front" projanchor_anchor="4")", 1, 3.5, true},
      {R"(projanchor_id="front" projanchor_anchor="5")", 3, 3.5, true},
      {R"(projanchor_id="front" projanchor_anchor="6")", 5, 3.5, true},
      {R"(projanchor_id="front" projanchor_anchor="7")", 1, 2, true},
      {R"(projanchor_id="front" projanchor_anchor="8")", 3, 2, true},
      {R"(projanchor_id="front" projanchor_anchor="9")", 5, 2, true},
      {R"(projanchor_id="front" projanchor_anchor="12")", 1, 2, true},  // other: lower left
      {R"(projanchor_id="front" projanchor_anchor="5" projanchor_xoff="0.5" projanchor_yoff="-1")", 3.5, 2.5, true},
      {R"(projanchor_id="side" projanchor_anchor="5")", -1, -1, false},  // no such group: it stays
      {R"(projanchor_anchor="5")", -1, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    RecordingStamp stamp(XMLItem::Parse((std::string("<stamp ") + c.attrs + "/>").c_str()));
    EXPECT_EQ(AnchorStamp(layout, stamp), c.moved);
    EXPECT_DOUBLE_EQ(stamp.x, c.x);
    EXPECT_DOUBLE_EQ(stamp.y, c.y);
  }
}

// A new plank copy of a front view takes the plank defaults of a side view: the
// catalogue's "newelemprojside", the element type's own setting over it.
TEST_F(ElemElevation, NewCopiesTakeThePlankDefaultsOfTheirViewKind) {
  WriteCatalogue(R"(<sparvik><elem><settings>
  <newelemprojside><objparam name="iPenID">5</objparam><objparam name="iShowID">1</objparam></newelemprojside>
  <newelemprojtop><objparam name="iPenID">6</objparam></newelemprojtop>
</settings><elemtypes>
<elemtype id="OWNVIEW"><layers><layer type="core" thickness="0.145"/></layers>
  <settings><newelemprojside><objparam name="iShowID">2</objparam></newelemprojside></settings>
  <projections><group><projection id="front" type="front"/></group></projections>
</elemtype></elemtypes></elem></sparvik>)");
  const std::vector<API_Guid> layers = MakeElement("OWNVIEW");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::vector<API_Guid> frames = Related(layers[0], kRelLayerFrame);
  ASSERT_EQ(frames.size(), 1u);
  std::vector<std::pair<double, double>> shown;  // (iPenID, iShowID) of each copy
  for (const API_Guid& item : Related(frames[0], kRelFrameProjItem))
    ASSERT_EQ(Command([&] {
                auto* copy = dynamic_cast<IFramePlankHandler*>(GetElemX(item, kElemKindPlank));
                ASSERT_NE(copy, nullptr);
                double pen = 0, id = 0;
                copy->GetParams().GetNum("iPenID", pen);
                copy->GetParams().GetNum("iShowID", id);
                shown.emplace_back(pen, id);
              }),
              NoError);
  EXPECT_EQ(shown, (std::vector<std::pair<double, double>>(studsAt.size(), {5, 2})));
}

// A drawing that keeps the places the user gave (the drawing tool's byte 133): the
// view the user dragged stays where it was dragged, anchored on its first plank's
// copy; a drawing that does not keep them puts the view back.
TEST_F(ElemElevation, AViewTheUserMovedStaysWhereHePutItWhenTheDrawingKeepsPlaces) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::vector<API_Guid> frames = Related(layers[0], kRelLayerFrame);
  ASSERT_EQ(frames.size(), 1u);
  const std::vector<API_Guid> copies = Related(frames[0], kRelFrameProjItem);
  ASSERT_EQ(copies.size(), studsAt.size());
  const auto places = [&] {
    std::vector<API_Coord> out;
    for (const API_Guid& g : copies) out.push_back(Record(g).object.pos);
    return out;
  };
  const std::vector<API_Coord> drawn = places();
  ASSERT_EQ(Host().UserMove(copies, {1, 0.5, 0}), NoError);
  const auto redraw = [&](bool keepPlaces) {
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                CFrameElem& master = *element.GetMasterElem();
                master.OpenPlanks(true, false);
                CFrameProjSettings settings;
                settings.story = drawingStory;
                settings.drawingContext = true;
                settings.tbpr[133] = keepPlaces ? 1 : 0;
                CFramePlankMap map;
                const kl::GuidSet layerSet{layers[0]};
                for (CFrameElemPlanks::CPlank& plank : master.Planks()->Planks())
                  map.AddRelatedPlanks(GetOpEnvX().Context(), plank.handler->Guid(), plank.handler->GetRelations(), layerSet);
                CFrameProjEnv env(GetOpEnvX().Context());
                env.printOrder.CollectStory(drawingStory);
                if (UpdateElemElevation(master, &env, settings, element.typeDef.node.GetChildByName("projections"),
                                        map))
                  element.Save();
              }),
              NoError)
        << LogText();
  };
  redraw(true);
  std::vector<API_Coord> now = places();
  for (std::size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(now[i].x, drawn[i].x + 1, 1e-9) << "kept where the user moved it";
    EXPECT_NEAR(now[i].y, drawn[i].y + 0.5, 1e-9);
  }
  redraw(false);
  now = places();
  for (std::size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(now[i].x, drawn[i].x, 1e-9) << "put back in the drawing's layout";
    EXPECT_NEAR(now[i].y, drawn[i].y, 1e-9);
  }
}

// Relations of a type from a frame with their 16-bit indices.
std::vector<std::pair<int, API_Guid>> Indexed(const API_Guid& frame, Int32 type) {
  CFrameElemRelations r;
  r.OpenGuid(frame, false);
  std::vector<std::pair<int, API_Guid>> out;
  for (const auto& [key, relation] : r.relations.Relations())
    if (relation.type == type) out.emplace_back(int(relation.flag1) | (int(relation.flag2) << 8), relation.guid);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// The view's lines measure its copies: the stud centres below (related 3002 with
// index 1 x 25 + 0, its title 3003 with the evaluated "textid"), a line that finds
// fewer points than its "minpoints" makes nothing, the studs' ends on the right (1 x
// 25 + 2). A refresh writes nothing; a stud the user moves takes the dimension's
// point on its copy with it.
TEST_F(ElemElevation, AViewsDimensionLinesMeasureItsCopiesAndARefreshReusesThem) {
  const std::vector<API_Guid> layers = MakeElement("DIMMED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  const auto dims = Indexed(frame, kRelFrameDimLine);
  ASSERT_EQ(dims.size(), 2u) << LogText();
  EXPECT_EQ(dims[0].first, 25);
  EXPECT_EQ(dims[1].first, 27);
  const SpHost::Element* chain = Test().Host().Db().Find(dims[0].second);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->memo().drafting().dimPoints.size(), 3u);
  const std::vector<API_Guid> copies = Related(frame, kRelFrameProjItem);
  for (const HostDimPoint& p : chain->memo().drafting().dimPoints) {
    EXPECT_EQ(p.free, 0) << "attached to a copy";
    EXPECT_NE(std::find(copies.begin(), copies.end(), p.elemGuid), copies.end());
  }
  EXPECT_NEAR(chain->memo().drafting().dimPoints[1].loc.x - chain->memo().drafting().dimPoints[0].loc.x, 1.0, 1e-6);
  const auto titles = Indexed(frame, kRelFrameDimTitle);
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0].first, 11);
  EXPECT_EQ(Test().Host().Db().Find(titles[0].second)->memo().drafting().textContent, "Studs");
  ASSERT_EQ(Test().Host().Db().Find(dims[1].second)->memo().drafting().dimPoints.size(), 2u) << "the studs' two ends";

  const UInt64 stamps = Test().Host().Db().StampCounter();
  const std::set<int> none;
  EXPECT_FALSE(UpdateDirect(layers[0], &none));
  EXPECT_EQ(Test().Host().Db().StampCounter(), stamps) << "nothing written";
  EXPECT_EQ(Indexed(frame, kRelFrameDimLine), dims);

  // The user moves the middle stud's copy 0.2 to the right: the point follows.
  chain = Test().Host().Db().Find(dims[0].second);
  const API_Guid middle = chain->memo().drafting().dimPoints[1].elemGuid;
  const double before = chain->memo().drafting().dimPoints[1].loc.x;
  ASSERT_EQ(Test().Host().UserMove({middle}, API_Coord3D{0.2, 0, 0}), NoError);
  EXPECT_NEAR(Test().Host().Db().Find(dims[0].second)->memo().drafting().dimPoints[1].loc.x, before + 0.2, 1e-9);
}

// A chain the user dragged 0.2 off its place stays there through an update of the
// element; "Create planks" makes the drawing anew, and the chain with it, where
// the view's set puts it.
TEST_F(ElemElevation, AChainTheUserDraggedStaysThroughAnUpdateNotThroughCreatePlanks) {
  const std::vector<API_Guid> layers = MakeElement("DIMMED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  const API_Guid chain = Indexed(frame, kRelFrameDimLine).at(0).second;
  const double placed = Test().Host().Db().Find(chain)->rec.dimension().refC.y;
  ASSERT_EQ(Test().Host().UserMove({chain}, API_Coord3D{0, -0.2, 0}), NoError);
  const auto chainNow = [&] {
    const auto dims = Indexed(frame, kRelFrameDimLine);
    return dims.empty() ? API_Guid{} : dims[0].second;
  };
  ASSERT_EQ(Regenerate(layers[0], kRegenerateUpdate), NoError) << LogText();
  EXPECT_EQ(chainNow(), chain) << "reused";
  EXPECT_NEAR(Test().Host().Db().Find(chain)->rec.dimension().refC.y, placed - 0.2, 1e-9) << "where the user put it";
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  ASSERT_NE(chainNow(), chain) << "made anew";
  EXPECT_FALSE(Alive(chain));
  EXPECT_NEAR(Test().Host().Db().Find(chainNow())->rec.dimension().refC.y, placed, 1e-9);
}

TEST_F(ElemElevation, ARegenerationWithItsDimensionLinesAndTitlesIsAllOrNothing) {
  const std::vector<API_Guid> layers = MakeElement("DIMMED");
  SpTest::SweepOptions options;
  options.undoable = false;
  options.allocations = false;
  const SpTest::SweepReport r = SpTest::Sweep(Test(), [&] { return Regenerate(layers[0]); }, options);
  EXPECT_GT(r.failures, 0u);
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  EXPECT_EQ(Related(Related(layers[0], kRelLayerFrame).at(0), kRelFrameDimTitle).size(), 1u);
}

// Two studs 0.08 apart whose copies show an ID 0.115 high: the labels, along the
// studs at their middles, overlap. While the run's no-cleanup flag is set they stay
// as they are; the next build spreads them across the studs through the copies' ID
// offsets (opposite ways, by the overlap), leaves the third stud's label alone, and
// a refresh after it writes nothing.
TEST_F(ElemElevation, OverlappingIdLabelsOfAViewAreSpreadUnlessTheRunSaysNot) {
  studsAt = {0.5, 0.58, 1.5};
  const XMLItem front =
      XMLItem::Parse(R"(<projections><group><projection id="front" type="front"/></group></projections>)");
  const std::set<int> none;
  const auto noCleanup = [](CFrameProjSettings& s) { s.SetNoCleanup(true); };
  const std::vector<API_Guid> layers = MakeElement("PLAIN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  ASSERT_TRUE(UpdateDirect(layers[0], &none, &front, {}, noCleanup));
  const std::vector<API_Guid> copies = Related(drawtest::FrameOfLayer(layers[0]), kRelFrameProjItem);
  ASSERT_EQ(copies.size(), 3u);
  ASSERT_EQ(Command([&] {
              for (const API_Guid& copy : copies) {
                CFrameElemBase* handler = GetOpEnvX().Context().GetElem(copy, kElemKindPlank);
                ASSERT_NE(handler, nullptr);
                handler->SetId("S1");
                handler->GetParams().SetNum("iShowID", 1);
                handler->GetParams().SetNum("iFontSizeBase", 10);
                handler->SaveElem(true, false);
              }
            }),
            NoError);
  // Each copy's place across the view and its label's offset across its stud.
  const auto labels = [&] {
    std::vector<std::pair<double, double>> out;
    for (const API_Guid& copy : copies) {
      double along = 0, across = 0;
      for (const SpHost::Param& p : Test().Host().Db().Find(copy)->memo().params) {
        if (p.Name() == "iXoffID") along = p.rec.value.real;
        if (p.Name() == "iYoffID") across = p.rec.value.real;
      }
      EXPECT_NEAR(along, 0, 1e-9) << "never along the stud";
      out.emplace_back(Extent(copy).xMin, across);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  UInt64 stamps = Test().Host().Db().StampCounter();
  EXPECT_FALSE(UpdateDirect(layers[0], &none, &front, {}, noCleanup));
  EXPECT_EQ(Test().Host().Db().StampCounter(), stamps) << "left as they are";
  for (const auto& label : labels()) EXPECT_EQ(label.second, 0);

  EXPECT_TRUE(UpdateDirect(layers[0], &none, &front));
  const auto spread = labels();
  EXPECT_LT(spread[0].second * spread[1].second, 0) << "apart, opposite ways";
  EXPECT_NEAR(std::fabs(spread[0].second) + std::fabs(spread[1].second), 10 * 0.0115 - 0.08, 1e-6) << "by the overlap";
  EXPECT_EQ(spread[2].second, 0) << "a free label stays";
  stamps = Test().Host().Db().StampCounter();
  EXPECT_FALSE(UpdateDirect(layers[0], &none, &front));
  EXPECT_EQ(Test().Host().Db().StampCounter(), stamps) << "nothing written";
}

// A view relates at most 25 lines (index view x 25 + 0..24): the 26th is logged with
// its view and line, not made; a line the host refuses is logged and the others are
// made; with the run's keep-dimension-lines flag the lines and titles stay as they are.
TEST_F(ElemElevation, DimensionLinesPastTheViewsTwentyFiveOrRefusedAreLoggedAndKeptLinesStay) {
  std::string lines;
  for (int i = 0; i < 26; ++i) lines += R"(<dimline side="bottom" margin="0.1" elemvecx="1" addy="1" anchormid="1"/>)";
  const XMLItem many = XMLItem::Parse((R"(<projections><group><projection id="front" type="front"><dimlines>)" + lines +
                                       "</dimlines></projection></group></projections>")
                                          .c_str());
  const std::vector<API_Guid> layers = MakeElement("DIMMED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::set<int> none;
  UpdateDirect(layers[0], &none, &many);
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  const auto dims = Indexed(frame, kRelFrameDimLine);
  ASSERT_EQ(dims.size(), 25u);
  EXPECT_EQ(dims.front().first, 25);
  EXPECT_EQ(dims.back().first, 49) << "never the next view's 50";
  EXPECT_NE(LogText().find("View 1: dimension line 26 is past the view's 25 lines"), std::string::npos) << LogText();

  // Kept: nothing made, nothing deleted.
  EXPECT_FALSE(UpdateDirect(layers[0], &none, &many, {}, [](CFrameProjSettings& s) { s.tbpr[135] = 1; }));
  EXPECT_EQ(Indexed(frame, kRelFrameDimLine), dims);

  // Refused: the lines gone, the host refusing every new element; the run goes on.
  ASSERT_EQ(Command([&] {
              for (const auto& [index, guid] : dims) ASSERT_EQ(HostElementDelete(&guid, 1), NoError);
            }),
            NoError);
  Test().Host().FailFunction(HostAPI::Slot::HostElementCreate, APIERR_BADPARS);
  UpdateDirect(layers[0], &none, &many);
  Test().Host().ClearFaults();
  EXPECT_NE(LogText().find("View 1: dimension line 1 was refused by the host (error"), std::string::npos) << LogText();
  EXPECT_TRUE(Indexed(frame, kRelFrameDimLine).empty());
}

// The run's keep-dimension-lines flag keeps the drawing's lines (3002) and their
// titles (3003) as they stand, though the view's set now titles its chain anew.
TEST_F(ElemElevation, KeptDimensionLinesKeepTheirTitlesToo) {
  const std::vector<API_Guid> layers = MakeElement("DIMMED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  const auto dims = Indexed(frame, kRelFrameDimLine);
  const auto titles = Indexed(frame, kRelFrameDimTitle);
  ASSERT_EQ(dims.size(), 2u);
  ASSERT_EQ(titles.size(), 1u);
  const XMLItem retitled = XMLItem::Parse(R"(<projections><group><projection id="front" type="front"><dimlines>
    <dimline side="bottom" margin="0.3" elemvecx="1" addy="1" anchormid="1" minpoints="3">
      <text content="Studs c/c" anchor="2" marg="0.2" textid="projid*10+1"/></dimline>
    <dimline side="top" elemvecx="1" addy="1" anchormid="1" minpoints="4"/>
    <dimline side="right" elemvecy="1" addy="1" anchorfirst="1" anchorlast="1"/>
  </dimlines></projection></group></projections>)");
  const std::set<int> none;
  EXPECT_FALSE(UpdateDirect(layers[0], &none, &retitled, {}, [](CFrameProjSettings& s) { s.tbpr[135] = 1; }));
  EXPECT_EQ(Indexed(frame, kRelFrameDimLine), dims);
  EXPECT_EQ(Indexed(frame, kRelFrameDimTitle), titles);
  EXPECT_EQ(Test().Host().Db().Find(titles[0].second)->memo().drafting().textContent, "Studs");
  // Without the flag the title takes the new text.
  UpdateDirect(layers[0], &none, &retitled);
  const auto now = Indexed(frame, kRelFrameDimTitle);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(Test().Host().Db().Find(now[0].second)->memo().drafting().textContent, "Studs c/c");
}

// The element page's "Update dimension lines" switch ("FRS1" byte 269) reaches an
// update as the run's keep-dimension-lines flag: set, a line the user deleted is not
// made again; cleared, the next update makes it.
TEST_F(ElemElevation, ThePagesDimensionSwitchKeepsTheLinesOfAnUpdate) {
  const std::vector<API_Guid> layers = MakeElement("DIMMED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  const auto dims = Indexed(frame, kRelFrameDimLine);
  ASSERT_EQ(dims.size(), 2u);
  ASSERT_EQ(Command([&] { ASSERT_EQ(HostElementDelete(&dims[0].second, 1), NoError); }), NoError);
  const auto alive = [&] {
    std::size_t n = 0;
    for (const auto& [index, guid] : Indexed(frame, kRelFrameDimLine)) n += Alive(guid) ? 1 : 0;
    return n;
  };
  unsigned char& keep = Settings().Block().Byte(269);
  keep = 1;
  const GSErrCode kept = Regenerate(layers[0], kRegenerateUpdate);
  keep = 0;
  ASSERT_EQ(kept, NoError) << LogText();
  EXPECT_EQ(alive(), 1u) << "kept as they were";
  ASSERT_EQ(Regenerate(layers[0], kRegenerateUpdate), NoError) << LogText();
  EXPECT_EQ(alive(), 2u) << "made again";
}

// Two front views in a column, the upper one with a dimension line on its left: the
// lower one takes the same room on its left, so each stud's copies stand at one x.
TEST_F(ElemElevation, ParallelViewsOfAColumnShowTheElementsLeftEndAtOneX) {
  WriteCatalogue(R"(<sparvik><elem><elemtypes>
<elemtype id="TWOVIEWS"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group>
    <projection id="front" type="front"><dimlines>
      <dimline side="left" margin="0.5" elemvecy="1" addy="1" anchorfirst="1" anchorlast="1"/></dimlines></projection>
    <projection id="plain" type="front"/>
  </group></projections></elemtype></elemtypes></elem></sparvik>)");
  const std::vector<API_Guid> layers = MakeElement("TWOVIEWS");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  std::map<int, std::vector<double>> xs;  // per view, its copies' x
  CFrameElemRelations r;
  r.OpenGuid(frame, false);
  for (const auto& [key, relation] : r.relations.Relations())
    if (relation.type == kRelFrameProjItem) xs[relation.flag1].push_back(Record(relation.guid).object.pos.x);
  ASSERT_EQ(xs.size(), 2u);
  ASSERT_EQ(xs[1].size(), studsAt.size());
  ASSERT_EQ(xs[2].size(), studsAt.size());
  std::sort(xs[1].begin(), xs[1].end());
  std::sort(xs[2].begin(), xs[2].end());
  for (std::size_t i = 0; i < studsAt.size(); ++i) EXPECT_NEAR(xs[1][i], xs[2][i], 1e-9) << i;
  EXPECT_EQ(Indexed(frame, kRelFrameDimLine).size(), 1u) << "the left line is there";
}

// Views looking along directions 0.5 degree apart are aligned on the reference point
// leftmost of all; 2 degrees apart each keeps its own; a view placed by hand and
// one without planks take no room.
TEST(ProjGroupAlignment, ViewsWithinOneDegreeLineUpOnTheLeftmostReferencePoint) {
  const auto view = [](double degrees, double refX, double dimLeft) {
    auto g = std::make_unique<CFrameProjGroup>();
    const double a = degrees * GS::Pi / 180;
    g->axisN = Vec3D{0, -std::cos(a), std::sin(a)};
    g->axisX = Vec3D{1, 0, 0};
    g->axisY = Vec3D{0, std::sin(a), std::cos(a)};
    g->box = KlgeoBox{refX, 0, refX + 3, 2};
    g->dimLeft = dimLeft;
    g->refPoints.push_back(CFrameProjGroup::SRefPoint{API_Guid{}, Vec3D{refX, 0, 0}});
    g->planks.resize(1);
    return g;
  };
  const struct {
    const char* name;
    double degrees, refX, dimLeft;
    bool manual, empty;
    double offset;  // the room it takes on its left
  } cases[] = {
      {"the leftmost, with the widest dimension room", 0, 1, 0.8, false, false, 0},
      {"0.5 degree off, 0.25 right, no dimension room", 0.5, 1.25, 0, false, false, 1.05},
      {"0.5 degree off, placed by hand", 0.5, 1, 0, true, false, 0},
      {"0.5 degree off, without planks", 0.5, 1, 0, false, true, 0},
      {"2 degrees off, by itself", 2, 1.5, 0, false, false, 0},
  };
  std::vector<std::unique_ptr<CFrameProjGroup>> groups;
  for (const auto& c : cases) {
    groups.push_back(view(c.degrees, c.refX, c.dimLeft));
    groups.back()->manual = c.manual ? 1 : 0;
    if (c.empty) groups.back()->planks.clear();
  }
  EXPECT_TRUE(groups[1]->LooksAlong(*groups[0]));
  EXPECT_FALSE(groups[4]->LooksAlong(*groups[0]));
  double x = 0;
  FrameVec point;
  EXPECT_FALSE(groups[4]->FindNearestLine(*groups[0], x, point)) << "another direction";
  ASSERT_TRUE(groups[1]->FindNearestLine(*groups[0], x, point));
  EXPECT_NEAR(x, 1.25, 1e-12);
  AlignParallelViews(groups);
  for (std::size_t i = 0; i < groups.size(); ++i) EXPECT_NEAR(groups[i]->ownOffset, cases[i].offset, 1e-9) << cases[i].name;
  // Placed at one x, the two aligned views show the common point (x 1) at one x.
  for (const std::size_t i : {0, 1}) groups[i]->SetPos(10, 5, 0, 0, true);
  EXPECT_NEAR(groups[0]->posX - groups[0]->box.xMin + 1, 10.8, 1e-9);
  EXPECT_NEAR(groups[1]->posX - groups[1]->box.xMin + 1, 10.8, 1e-9);
  double w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  groups[0]->GetSize(w0, h0);
  groups[1]->GetSize(w1, h1);
  EXPECT_NEAR(w1, 3 + 1.05, 1e-9) << "the room on its left counts in its width";
  double px = 0, py = 0;
  groups[1]->GetPos(px, py);
  EXPECT_NEAR(px, 10, 1e-9);
}

TEST_F(ElemElevation, ARegenerationWithItsDrawingIsAllOrNothing) {
  studsAt = {0.5, 2.5};
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  SpTest::SweepOptions options;
  options.undoable = false;
  options.allocations = false;
  const SpTest::SweepReport r = SpTest::Sweep(Test(), [&] { return Regenerate(layers[0]); }, options);
  EXPECT_GT(r.failures, 0u);
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  EXPECT_EQ(Related(Related(layers[0], kRelLayerFrame).at(0), kRelFrameProjItem).size(), 2u);
}

// A damaged link from the layer to its drawing (the frame's GUID no longer names it)
// makes no second drawing: the frame that leads back to the layer is its drawing,
// and the link names it again.
TEST_F(ElemElevation, ADamagedDrawingLinkMakesNoSecondDrawing) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  const std::vector<API_Guid> items = Related(frame, kRelFrameProjItem);
  ASSERT_EQ(items.size(), studsAt.size());
  SpHost::Element e = *Test().Host().Db().Find(layers[0]);
  damagetest::Image image;
  ASSERT_TRUE(image.Parse(e.userData().begin()->second.bytes));
  damagetest::Chunk* relations = image.Find("FRRE");
  ASSERT_NE(relations, nullptr);
  bool damaged = false;
  for (std::size_t at = kRelationsHeaderSize; at + kRelationRecordSize <= relations->data.size();
       at += kRelationRecordSize) {
    Int32 type = 0;
    std::memcpy(&type, &relations->data[at], sizeof type);
    if (type != kRelLayerFrame) continue;
    std::memset(&relations->data[at + 8], 0x5B, sizeof(API_Guid));
    damaged = true;
  }
  ASSERT_TRUE(damaged);
  e.userData().begin()->second.bytes = image.Build();
  Test().Host().MutableDb().Replace(e);

  for (const int kind : {kRegenerateUpdate, kRegenerateCreatePlanks}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(Regenerate(layers[0], kind), NoError) << LogText();
    std::size_t frames = 0;
    for (const SpHost::Element& el : Test().Host().Db().Elements())
      frames += !el.deleted && IsDrawingFrame(el.rec, false) ? 1 : 0;
    EXPECT_EQ(frames, 1u) << "one drawing";
    EXPECT_TRUE(Alive(frame));
    EXPECT_EQ(Related(layers[0], kRelLayerFrame), std::vector<API_Guid>{frame});
    EXPECT_EQ(Related(frame, kRelFrameProjItem).size(), studsAt.size());
  }
  const std::string log = LogText();
  const std::string said = "its link to its drawing named no drawing of it";
  ASSERT_NE(log.find(said), std::string::npos) << log;
  EXPECT_EQ(log.find(said, log.find(said) + 1), std::string::npos) << "said once, when it was linked again\n" << log;
}

// The drawing update of two elements, one of them damaged (its settings' tilt no
// number), is all or nothing: the damaged one is refused, the sound one drawn.
TEST_F(ElemElevation, ARegenerationWithDrawingsBesideADamagedElementIsAllOrNothing) {
  studsAt = {0.5, 2.5};
  const std::vector<API_Guid> damaged = MakeElement("DRAWN");
  const std::vector<API_Guid> sound = MakeElement("DRAWN", {0, 5, 0});
  const Int16 on = drawingStory;
  ASSERT_EQ(RegenerateElements(Settings().Services(), {damaged[0], sound[0]}, kRegenerateCreatePlanks, 0, true, nullptr, &on), NoError)
      << LogText();
  SpHost::Element e = *Test().Host().Db().Find(damaged[0]);
  damagetest::Image image;
  ASSERT_TRUE(image.Parse(e.userData().begin()->second.bytes));
  ASSERT_NE(image.Find("FRES"), nullptr);
  const double nan = std::nan("");
  std::memcpy(&image.Find("FRES")->data[120], &nan, sizeof nan);
  e.userData().begin()->second.bytes = image.Build();
  Test().Host().MutableDb().Replace(e);
  SpTest::SweepOptions options;
  options.undoable = false;
  options.allocations = false;
  for (const int kind : {kRegenerateUpdate, kRegenerateCreatePlanks}) {
    SCOPED_TRACE(kind);
    const SpTest::SweepReport r = SpTest::Sweep(
        Test(), [&] { return RegenerateElements(Settings().Services(), {damaged[0], sound[0]}, kind, 0, true, nullptr, &on); }, options);
    EXPECT_GT(r.failures, 0u);
  }
  // The drawing refreshed after an edit, as the weight and projection commands do.
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(),
      [&] {
        return Command([&] {
          for (const API_Guid& layer : {damaged[0], sound[0]}) {
            CFrameElemParent element;
            if (!element.Open(GetOpEnvX().Context(), layer, true)) throw std::runtime_error("not opened");
            RefreshElemDrawing(GetOpEnvX().Context(), element);
          }
        });
      },
      options);
  EXPECT_GT(r.calls, 0u);
}

}  // namespace

// A view's dimension script is the catalogue's, trusted; for a layer whose definition
// came with the project the same script runs restricted (no io library).
TEST_F(ElemElevation, ADimensionScriptRunsRestrictedForAProjectsOwnLayer) {
  WriteCatalogue(R"(<sparvik><elem><settings><scripts><script id="dims"><![CDATA[
function Lines()
  if io then error("dims: io is open") end
  error("dims: io is closed")
end]]></script></scripts></settings><elemtypes>
<elemtype id="SCRIPTED"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front"><dimlines script="dims" scriptcreate="Lines"/>
  </projection></group></projections></elemtype></elemtypes></elem></sparvik>)");
  const std::vector<API_Guid> layers = MakeElement("SCRIPTED");
  std::size_t logged = LogText().size();
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  EXPECT_NE(LogText().find("dims: io is open", logged), std::string::npos) << LogText();
  logged = LogText().size();
  const std::set<int> none;
  UpdateDirect(layers[0], &none, nullptr, [](CFrameElem& master) {
    master.layerDef = master.GetLayerDef();
    master.layerDef.document = XMLItem::Parse("<elemtype/>");
  });
  const std::string log = LogText().substr(logged);
  EXPECT_NE(log.find("dims: io is closed"), std::string::npos) << log;
  EXPECT_EQ(log.find("dims: io is open"), std::string::npos) << log;
}

// A view's plank settings and script: a settings node applies to the kinds its
// "objtype" names and the layers its "type" pattern matches, one without "type" is
// skipped; the script finds the view's planks by number, reads their layer's type
// and changes a copy; a refresh of the unchanged element then writes nothing.
TEST_F(ElemElevation, AViewsPlankSettingsAndScriptChangeItsCopiesOnceAndARefreshWritesNothing) {
  WriteCatalogue(R"(<sparvik><elem><elemtypes>
<elemtype id="SETVIEW"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front">
    <projplanksettings type="co*" objtype="1"><objparam name="iPenID">7</objparam></projplanksettings>
    <projplanksettings type="c?re" objtype="4"><objparam name="iShowID">8</objparam></projplanksettings>
    <projplanksettings type="boarding*"><objparam name="iShowID">9</objparam></projplanksettings>
    <projplanksettings objtype="1"><objparam name="iShowID">10</objparam></projplanksettings>
    <projplankscript><![CDATA[
function DoProjSettings()
  for i = 1, gnPlanks do
    ac_objectopen("#" .. i)
    local data = ac_objectget("#sp_elemdata")
    if i == 2 and data.typetag == "core" then ac_objectset("iShowID", 3) end
    ac_objectclose()
  end
end]]></projplankscript>
  </projection></group></projections>
</elemtype></elemtypes></elem></sparvik>)");
  const std::vector<API_Guid> layers = MakeElement("SETVIEW");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  std::vector<std::array<double, 2>> shown;  // iPenID, iShowID of each copy
  for (const API_Guid& item : Related(frame, kRelFrameProjItem))
    ASSERT_EQ(Command([&] {
                auto* copy = dynamic_cast<IFramePlankHandler*>(GetElemX(item, kElemKindPlank));
                ASSERT_NE(copy, nullptr);
                std::array<double, 2> values{};
                copy->GetParams().GetNum("iPenID", values[0]);
                copy->GetParams().GetNum("iShowID", values[1]);
                shown.push_back(values);
              }),
              NoError);
  ASSERT_EQ(shown.size(), studsAt.size());
  std::size_t filled = 0;
  for (const auto& values : shown) {
    EXPECT_EQ(values[0], 7) << "the core's planks";
    EXPECT_NE(values[1], 8) << "boards only";
    EXPECT_NE(values[1], 9) << "another layer's type";
    EXPECT_NE(values[1], 10) << "a node without a type";
    filled += values[1] == 3 ? 1 : 0;
  }
  EXPECT_EQ(filled, 1u) << "the script's plank 2";
  EXPECT_EQ(LogText().find("ApplyProjSettings failed"), std::string::npos) << LogText();

  const UInt64 stamps = Test().Host().Db().StampCounter();
  const std::set<int> env;
  EXPECT_FALSE(UpdateDirect(layers[0], &env));
  EXPECT_EQ(Test().Host().Db().StampCounter(), stamps) << "nothing written";
}

// A failing view script is logged and the drawing is made all the same.
TEST_F(ElemElevation, AFailingViewScriptIsLoggedAndTheDrawingIsMade) {
  WriteCatalogue(R"(<sparvik><elem><elemtypes>
<elemtype id="BADVIEW"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front">
    <projplankscript>function DoProjSettings() error("no lintels here") end</projplankscript>
  </projection></group></projections>
</elemtype></elemtypes></elem></sparvik>)");
  const std::vector<API_Guid> layers = MakeElement("BADVIEW");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  EXPECT_EQ(Related(frame, kRelFrameProjItem).size(), studsAt.size());
  EXPECT_NE(LogText().find("CFrameProjGroup::ApplyProjSettings failed:\n"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("no lintels here"), std::string::npos) << LogText();
}

// A view script that stops with a copy open loses nothing: the copy keeps what the
// view's plank settings gave it and what the script set before it failed, as do the
// copies it never opened; a script that forgets to close a copy keeps them too.
TEST_F(ElemElevation, AViewScriptStoppingWithACopyOpenKeepsTheCopysChanges) {
  const std::pair<const char*, const char*> scripts[] = {
      {"fails", R"(ac_objectopen("#1") ac_objectset("iPenID", 6) error("stopped here"))"},
      {"fails after a read", R"(ac_objectopen("#1") local v = ac_objectget("iShowID") error("stopped here"))"},
      {"leaves it open", R"(ac_objectopen("#1") ac_objectset("iPenID", 6))"},
  };
  for (const auto& [name, body] : scripts) {
    SCOPED_TRACE(name);
    WriteCatalogue((std::string(R"(<sparvik><elem><elemtypes>
<elemtype id="OPENVIEW"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front">
    <projplanksettings type="*" objtype="1"><objparam name="iShowID">9</objparam></projplanksettings>
    <projplankscript><![CDATA[function DoProjSettings() )") +
                    body + R"( end]]></projplankscript>
  </projection></group></projections>
</elemtype></elemtypes></elem></sparvik>)")
                       .c_str());
    const std::vector<API_Guid> layers = MakeElement("OPENVIEW");
    ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
    const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
    const std::vector<API_Guid> copies = Related(frame, kRelFrameProjItem);
    ASSERT_EQ(copies.size(), studsAt.size());
    std::size_t pens = 0;
    for (const API_Guid& item : copies)
      ASSERT_EQ(Command([&] {
                  auto* copy = dynamic_cast<IFramePlankHandler*>(GetElemX(item, kElemKindPlank));
                  ASSERT_NE(copy, nullptr);
                  double shown = 0, pen = 0;
                  copy->GetParams().GetNum("iShowID", shown);
                  copy->GetParams().GetNum("iPenID", pen);
                  EXPECT_EQ(shown, 9) << "the view's plank settings";
                  pens += pen == 6 ? 1 : 0;
                }),
                NoError);
    EXPECT_EQ(pens, std::string(name) == "fails after a read" ? 0u : 1u) << "what the script set";
  }
}

// A view at "zoom" 0.5 draws its copies half size and half as far apart, in a frame
// half as large as at full size; its dimension line measures the drawn copies and
// shows the model's lengths; the zoom changed back to 1 makes the copies anew.
TEST_F(ElemElevation, AZoomedViewDrawsItsCopiesAtTheZoomAndItsDimensionsShowModelLengths) {
  const auto catalogue = [&](const char* zoom) {
    WriteCatalogue((std::string(R"(<sparvik><elem><elemtypes>
<elemtype id="ZOOMED"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front" zoom=")") + zoom + R"("><dimlines>
    <dimline side="bottom" margin="0.3" elemvecx="1" addy="1" anchormid="1" minpoints="3"/>
    <dimspec type="cross"/></dimlines>
  </projection></group></projections></elemtype></elemtypes></elem></sparvik>)")
                       .c_str());
  };
  struct Drawn {
    KlgeoBox frame{};
    std::vector<KlgeoBox> copies;  // by x
    std::vector<API_Guid> guids;
    std::vector<HostDimPoint> chain, diagonal;
    API_Coord diagonalRef{};
  };
  std::vector<API_Guid> layers;
  const auto draw = [&](const char* zoom) {
    catalogue(zoom);
    if (layers.empty()) layers = MakeElement("ZOOMED");
    Drawn d;
    EXPECT_EQ(Regenerate(layers[0]), NoError) << LogText();
    const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
    const HostElementRecord f = Record(frame);
    d.frame = KlgeoBox{f.object.pos.x, f.object.pos.y, f.object.pos.x + f.object.xRatio, f.object.pos.y + f.object.yRatio};
    d.guids = Related(frame, kRelFrameProjItem);
    for (const API_Guid& g : d.guids) d.copies.push_back(Extent(g));
    std::sort(d.copies.begin(), d.copies.end(), [](const KlgeoBox& a, const KlgeoBox& b) { return a.xMin < b.xMin; });
    const auto dims = Indexed(frame, kRelFrameDimLine);
    if (dims.size() == 2) {
      d.chain = Test().Host().Db().Find(dims[0].second)->memo().drafting().dimPoints;
      d.diagonal = Test().Host().Db().Find(dims[1].second)->memo().drafting().dimPoints;
      d.diagonalRef = Test().Host().Db().Find(dims[1].second)->rec.dimension().refC;
    }
    return d;
  };
  const Drawn full = draw("1");
  const Drawn half = draw("0.5");
  ASSERT_EQ(full.copies.size(), studsAt.size());
  ASSERT_EQ(half.copies.size(), studsAt.size());
  for (std::size_t i = 0; i < studsAt.size(); ++i) {
    SCOPED_TRACE(i);
    const KlgeoBox& a = full.copies[i];
    const KlgeoBox& b = half.copies[i];
    EXPECT_NEAR(b.yMax - b.yMin, (a.yMax - a.yMin) / 2, 1e-6) << "half the height";
    EXPECT_NEAR(b.xMax - b.xMin, (a.xMax - a.xMin) / 2, 1e-6) << "half the width";
    EXPECT_TRUE(b.xMin > half.frame.xMin && b.xMax < half.frame.xMax && b.yMin > half.frame.yMin &&
                b.yMax < half.frame.yMax)
        << "inside its frame";
  }
  EXPECT_NEAR(half.copies[1].xMin - half.copies[0].xMin, 0.5, 1e-6) << "half as far apart";
  EXPECT_LT(half.frame.xMax - half.frame.xMin, full.frame.xMax - full.frame.xMin - 1);
  for (const API_Guid& g : full.guids) EXPECT_FALSE(Alive(g)) << "the full-size copies went";
  // The chain: measured on the drawn copies, labelled with the model's 1.000.
  ASSERT_EQ(half.chain.size(), 3u) << LogText();
  EXPECT_NEAR(half.chain[1].loc.x - half.chain[0].loc.x, 0.5, 1e-6);
  EXPECT_EQ(half.chain[1].customText, 1);
  EXPECT_EQ(std::string(half.chain[1].text), DimValueText(1.0));
  ASSERT_EQ(full.chain.size(), 3u);
  EXPECT_EQ(full.chain[1].customText, 0) << "at full size the host measures";
  // The diagonal starts where its first point is drawn, at the zoom as its points
  // are, and shows the model's length.
  ASSERT_EQ(half.diagonal.size(), 2u);
  ASSERT_EQ(full.diagonal.size(), 2u);
  const auto length = [](const std::vector<HostDimPoint>& p) {
    return std::hypot(p[1].loc.x - p[0].loc.x, p[1].loc.y - p[0].loc.y);
  };
  EXPECT_NEAR(length(half.diagonal), length(full.diagonal) / 2, 1e-6);
  EXPECT_NEAR(half.diagonalRef.x, half.diagonal[0].loc.x, 1e-9);
  EXPECT_NEAR(half.diagonalRef.y, half.diagonal[0].loc.y, 1e-9);
  EXPECT_EQ(std::string(half.diagonal[1].text), DimValueText(length(full.diagonal)));

  const Drawn back = draw("1");
  ASSERT_EQ(back.copies.size(), studsAt.size());
  for (std::size_t i = 0; i < studsAt.size(); ++i)
    EXPECT_NEAR(back.copies[i].yMax - back.copies[i].yMin, full.copies[i].yMax - full.copies[i].yMin, 1e-6);
  for (const API_Guid& g : half.guids) EXPECT_FALSE(Alive(g)) << "the half-size copies went";
}

// A view's dimension set and its script are read once per build: the room the
// lines take and the lines themselves come from the one reading, the lines where
// the view stands.
TEST_F(ElemElevation, AViewsDimensionSetAndItsScriptRunOncePerBuild) {
  WriteCatalogue(R"(<sparvik><elem><settings><scripts><script id="dims"><![CDATA[
function Lines()
  ac_objectopen("#1")
  ac_objectclose()
  error("the set's " .. "script ran")
end]]></script></scripts></settings><elemtypes>
<elemtype id="SCRIPTED"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front"><dimlines script="dims" scriptcreate="Lines">
    <dimline side="bottom" margin="0.3" elemvecx="1" addy="1" anchormid="1" minpoints="3"/></dimlines>
  </projection></group></projections></elemtype></elemtypes></elem></sparvik>)");
  const std::vector<API_Guid> layers = MakeElement("SCRIPTED");
  const std::size_t logged = LogText().size();
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const std::string log = LogText().substr(logged);
  std::size_t runs = 0;
  for (std::size_t at = log.find("the set's script ran"); at != std::string::npos;
       at = log.find("the set's script ran", at + 1))
    ++runs;
  EXPECT_EQ(runs, 1u) << log;
  // The line stands below the view's copies, as the room was measured.
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  const auto dims = Indexed(frame, kRelFrameDimLine);
  ASSERT_EQ(dims.size(), 1u) << LogText();
  const SpHost::Element* chain = Test().Host().Db().Find(dims[0].second);
  ASSERT_EQ(chain->memo().drafting().dimPoints.size(), 3u);
  double lowest = 1e9;
  for (const API_Guid& copy : Related(frame, kRelFrameProjItem)) lowest = std::min(lowest, Extent(copy).yMin);
  EXPECT_NEAR(chain->rec.dimension().refC.y, lowest - 0.3, 0.2) << "below the view";
  const KlgeoBox framed{Record(frame).object.pos.x, Record(frame).object.pos.y,
                        Record(frame).object.pos.x + Record(frame).object.xRatio,
                        Record(frame).object.pos.y + Record(frame).object.yRatio};
  EXPECT_GT(chain->rec.dimension().refC.y, framed.yMin) << "inside the frame";
}

// A wall whose top plate rises from (0, 1.6) to (4, 2.6) over studs at 1 and 3 that
// reach its axis: its view gets one line along the plate ("toptilted"), measuring
// the plate's two ends on its copy and where each stud meets its underside; the
// brace under it (covered) gets none.
TEST_F(ElemElevation, ATopPlateRisingOverItsStudsGetsALineAlongIt) {
  WriteCatalogue(R"(<sparvik><elem><elemtypes>
<elemtype id="GABLE"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front"><dimlines>
    <dimspec type="toptilted" anchormid="1" addminmax="1"/></dimlines>
  </projection></group></projections></elemtype></elemtypes></elem></sparvik>)");
  SetLayerRulesEntry([](CFrameElem&, CFrameLayerPlanks& maker, const XMLItem&) {
    SPlankRequest request;
    request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
    const auto make = [&](double x1, double y1, double x2, double y2) {
      CFrameElemPlanks::CPlank* made = maker.CreatePlank(x1, y1, x2, y2, "stud", 0, request);
      ASSERT_NE(made, nullptr);
      ASSERT_NE(made->handler, nullptr);
    };
    make(0, 1.6, 4, 2.6);    // the top plate
    make(0.5, 1.0, 3.5, 1.75);  // a brace under it
    make(1, 0.1, 1, 1.85);   // studs up to the plate's axis
    make(3, 0.1, 3, 2.35);
  });
  const std::vector<API_Guid> layers = MakeElement("GABLE");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = Related(layers[0], kRelLayerFrame).at(0);
  const auto dims = Indexed(frame, kRelFrameDimLine);
  ASSERT_EQ(dims.size(), 1u) << LogText();
  EXPECT_EQ(dims[0].first, 25);
  const SpHost::Element* line = Test().Host().Db().Find(dims[0].second);
  ASSERT_NE(line, nullptr);
  const std::vector<HostDimPoint>& points = line->memo().drafting().dimPoints;
  ASSERT_EQ(points.size(), 4u);
  const std::vector<API_Guid> copies = Related(frame, kRelFrameProjItem);
  // The plate's ends on its copy's end corners; the studs' middles on its underside
  // are no hotspot of theirs and stay free.
  for (const std::size_t end : {std::size_t(0), std::size_t(3)})
    EXPECT_NE(std::find(copies.begin(), copies.end(), points[end].elemGuid), copies.end()) << end;
  EXPECT_EQ(points[1].free, 1);
  EXPECT_NEAR(points[2].loc.x - points[1].loc.x, 2, 1e-6);
  // Along the plate: the studs 2 apart in x, so 2 x sqrt(1 + 1/16) along it.
  const auto along = [&](std::size_t i, std::size_t j) {
    return std::hypot(points[j].loc.x - points[i].loc.x, points[j].loc.y - points[i].loc.y);
  };
  EXPECT_NEAR(along(1, 2), 2 * std::sqrt(1 + 1.0 / 16), 1e-6);
  EXPECT_NEAR(along(0, 3), 4 * std::sqrt(1 + 1.0 / 16), 1e-6) << "the plate's axis ends";
}

// "zoom": 1 when absent, not a finite number or below 0.001.
TEST(ProjGroupZoom, AZoomBelowAThousandthOrNotFiniteIsOne) {
  const std::pair<const char*, double> cases[] = {
      {R"(<projection/>)", 1},           {R"(<projection zoom="0"/>)", 1},    {R"(<projection zoom="-2"/>)", 1},
      {R"(<projection zoom="0.5"/>)", 0.5}, {R"(<projection zoom="nan"/>)", 1}, {R"(<projection zoom="inf"/>)", 1},
      {R"(<projection zoom="0.0009"/>)", 1}};
  for (const auto& [text, zoom] : cases) EXPECT_EQ(CFrameProjGroup::ZoomOf(XMLItem::Parse(text)), zoom) << text;
}

// "projid" in any letter case is the group's projection id; a longer name or another
// one is not the group's.
TEST(ProjGroupSymbols, ProjidInAnyCaseIsTheGroupsNumberAndNothingElseIs) {
  CFrameProjGroup group;
  group.number = 3;
  const std::pair<const char*, bool> cases[] = {{"projid", true},   {"PROJID", true}, {"ProjId", true},
                                                {"projidx", false}, {"proj", false},  {"", false}};
  for (const auto& [name, found] : cases) {
    double value = -1;
    EXPECT_EQ(group.LookupSymbol(name, value), found ? kl::kEvalSymFound : kl::kEvalSymUnknown) << name;
    EXPECT_EQ(value, found ? 3 : -1) << name;
  }
  double value = -1;
  EXPECT_EQ(group.LookupSymbol(nullptr, value), kl::kEvalSymUnknown);
}

// A group the user placed keeps its place when the layout honours manual children and
// follows the layout when it does not; its position is its box's top-left either way.
TEST(ProjGroupPlacement, AManualGroupKeepsItsPlaceOnlyWhenTheLayoutHonoursIt) {
  CFrameProjGroup group;
  group.box = KlgeoBox{-1, 0, 2, 2};
  group.posX = 5;
  group.posY = 6;
  group.manual = 1;
  double x = 0, y = 0;
  group.SetPos(10, 20, 3, 2, true);
  group.GetPos(x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 8) << "the box's top";
  group.SetPos(10, 20, 3, 2, false);
  EXPECT_EQ(group.posX, 10);
  EXPECT_EQ(group.posY, 18) << "the box's lower left under the top-left given";
  group.GetPos(x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
}

// The view script's plank numbers: 1 .. the view's plank count, "!" for the plank
// itself; anything else (0, past the count, an overflowing number, no digits) is
// left to the element host's own lookup.
TEST_F(ElemElevation, AViewScriptsPlankNumbersStayWithinTheViewsPlanks) {
  ASSERT_EQ(Command([&] {
              CFrameProjGroup group;
              group.planks.resize(2);
              CFrameProjGroupScript host(GetOpEnvX().Context(), group, ScriptLibraries::Standard);
              const std::tuple<const char*, int, bool> cases[] = {
                  {"1", 1, false},  {"2", 2, false}, {"!1", 1, true}, {"3", 0, false},
                  {"0", 0, false},  {"!", 0, true},  {"", 0, false},  {"18446744073709551617", 0, false},
                  {"1x", 0, false}, {"-1", 0, false}};
              for (const auto& [text, n, master] : cases) {
                bool isMaster = false;
                const CFrameProjPlank* plank = host.PlankByNumber(text, isMaster);
                EXPECT_EQ(plank, n == 0 ? nullptr : &group.planks[std::size_t(n - 1)]) << text;
                EXPECT_EQ(isMaster, master) << text;
              }
            }),
            NoError);
}

// A view script of a type that came with the project ("local" 1) runs restricted;
// the catalogue's, and one outside any type, run with the trusted libraries.
TEST(ProjScriptLibraries, AProjectsTypeRunsRestrictedTheCataloguesTrusted) {
  const std::pair<const char*, ScriptLibraries> cases[] = {
      {R"(<elemtype id="P" local="1"><projections><group><projection><projplankscript/></projection></group>
          </projections></elemtype>)",
       ScriptLibraries::Embedded},
      {R"(<elemtype id="C"><projections><group><projection><projplankscript/></projection></group>
          </projections></elemtype>)",
       ScriptLibraries::Standard},
      {R"(<elemtype id="Z" local="0"><projection><projplankscript/></projection></elemtype>)",
       ScriptLibraries::Standard},
      {R"(<projection><projplankscript/></projection>)", ScriptLibraries::Standard},
  };
  for (const auto& [text, libraries] : cases) {
    const XMLItem root = XMLItem::Parse(text);
    XMLItem script;
    for (XMLItem at = root; !at.IsEmpty() && script.IsEmpty();) {
      script = at.GetChildByName("projplankscript");
      const XMLItem down = at.GetChildCount() > 0 ? at.GetChild(0) : XMLItem{};
      at = down;
    }
    ASSERT_FALSE(script.IsEmpty()) << text;
    EXPECT_EQ(ProjScriptLibraries(script), libraries) << text;
  }
}

// A drawing child 3 wide and 2 high, as the picks draw it from the cursor.
struct SizedChild : RecordingStamp {
  SizedChild() : RecordingStamp(XMLItem{}) {}
  void GetSize(double& w, double& h) const override {
    w = 3;
    h = 2;
  }
};

// Placing a drawing child by a click: refused while another palette command runs,
// nothing run when the user cancels, else the command at the click as one undo step
// with the child's box drawn from the cursor; a command's failure is logged.
TEST_F(ElemElevation, PickingADrawingsPositionRunsTheCommandOnceAtTheClick) {
  SizedChild child;
  const CFrameServices& services = Settings().Services();
  std::vector<std::pair<double, double>> ran;
  // The command places a line at the click: a change the undo step keeps.
  const auto command = [&](double x, double y) {
    ran.emplace_back(x, y);
    HostElementRecord line{};
    line.header.typeID = HostElemType::Line;
    if (HostElementGetDefaults(&line, nullptr) != NoError) return 1;
    line.line.begC = API_Coord{x, y};
    line.line.endC = API_Coord{x + 3, y};
    return HostElementCreate(&line, nullptr) == NoError ? 0 : 1;
  };
  PaletteBusyCounter() = 1;
  SpSystem::QueueClick(4, 5);
  EXPECT_FALSE(PickProjPosition(services, child, command));
  EXPECT_EQ(PaletteBusyCounter(), 1) << "the running command keeps its counter";
  PaletteBusyCounter() = 0;
  EXPECT_EQ(SpSystem::PendingClicks(), 1u) << "no input asked";

  const std::size_t steps = Test().Host().UndoDepth();
  ASSERT_TRUE(PickProjPosition(services, child, command));
  ASSERT_EQ(ran, (std::vector<std::pair<double, double>>{{4, 5}}));
  EXPECT_EQ(Test().Host().UndoDepth(), steps + 1);
  EXPECT_EQ(SpSystem::InputLog().back().prompt, "Show position in the floor plan, Esc cancels.");
  EXPECT_EQ(PaletteBusyCounter(), 0);

  SpSystem::QueueInputCancel();
  EXPECT_FALSE(PickProjPosition(services, child, command));
  EXPECT_EQ(ran.size(), 1u) << "nothing run after Esc";

  SpSystem::QueueClick(1, 1);
  EXPECT_FALSE(PickProjPosition(services, child, [](double, double) { return kPickCommandCancelled; }));
  SpSystem::QueueClick(1, 1);
  EXPECT_FALSE(PickProjPosition(services, child, [](double, double) -> int { throw std::runtime_error("no room"); }));
  EXPECT_NE(LogText().find("no room"), std::string::npos) << LogText();
  EXPECT_EQ(PaletteBusyCounter(), 0);
}

// Placing a drawing child is all or nothing: whatever host call fails (the input,
// the undo step, the command's own change), the pick either places the child as a
// clean pick does or reports a failure and leaves the model as it was.
TEST_F(ElemElevation, PickingADrawingsPositionIsAllOrNothing) {
  SizedChild child;
  const CFrameServices& services = Settings().Services();
  // The command places two lines at the click, and answers the host's error as its
  // failure.
  const auto command = [](double x, double y) {
    for (const double dy : {0.0, 2.0}) {
      HostElementRecord line{};
      line.header.typeID = HostElemType::Line;
      if (HostElementGetDefaults(&line, nullptr) != NoError) return 1;
      line.line.begC = API_Coord{x, y + dy};
      line.line.endC = API_Coord{x + 3, y + dy};
      if (HostElementCreate(&line, nullptr) != NoError) return 1;
    }
    return 0;
  };
  SpTest::SweepOptions options;
  options.allocations = false;
  const SpTest::SweepReport r = SpTest::Sweep(Test(), [&] {
    // Each run finds one click waiting (a run failed before its input leaves its own).
    if (SpSystem::PendingClicks() == 0) SpSystem::QueueClick(4, 5);
    return PickProjPosition(services, child, command);
  }, options);
  EXPECT_GT(r.failures, 0u);
  EXPECT_EQ(PaletteBusyCounter(), 0);
}

// A view script's camera is the view's plane through the layer's middle, and its
// sections are cut by that plane: one per stud of the layers the pattern list names
// (any letter case, "*" and "?") and one of the layer they belong to, none for other
// types; the pattern list must be given as a text.
TEST_F(ElemElevation, AViewScriptsSectionsAreCutByTheCamerasPlane) {
  const std::vector<API_Guid> layers = MakeElement("PLAIN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  ASSERT_EQ(Command([&] {
              CFrameCmdContext& ctx = GetOpEnvX().Context();
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(ctx, layers[0], true, nullptr, kElemOpenPlanks));
              CFrameElemDrawing drawing;
              drawing.ParseLayout(ctx, element.GetMasterElemX(),
                                  XMLItem::Parse(R"(<projections><group><projection id="front" type="front"/>
                                    </group></projections>)"));
              ASSERT_EQ(drawing.groups.size(), 1u);
              CFrameProjGroup& group = *drawing.groups[0];
              ASSERT_EQ(group.planks.size(), studsAt.size());
              CFrameProjGroupScript host(ctx, group, ScriptLibraries::Standard);
              const auto run = [&](const std::string& script) {
                char error[2048] = "";
                return host.LoadString(true, "test", script.c_str(), error, sizeof error, true) ? std::string()
                                                                                                 : std::string(error);
              };
              const auto number = [&](const char* name) {
                double value = std::nan("");
                host.GetGlobalNumber(name, value);
                return value;
              };
              ASSERT_EQ(run(R"(c = sp_request('dim_camera')
                  onPlane = c.pa * c.begc[1] + c.pb * c.begc[2] + c.pc * c.begc[3] + c.pd
                  nx, ny, nz = c.vecz[1], c.vecz[2], c.vecz[3])"),
                        "");
              EXPECT_NEAR(number("onPlane"), 0, 1e-12);
              EXPECT_NEAR(number("nx"), group.axisN.x, 1e-12);
              EXPECT_NEAR(number("ny"), group.axisN.y, 1e-12);
              EXPECT_NEAR(number("nz"), group.axisN.z, 1e-12);
              // Per section: its size, the lower end of its left edge and the right end of
              // its top edge (section x up the studs, y across them).
              const std::string matched =
                  "2.5000 0.0450 -0.5225 2.6000|"  // the first stud, then the layer it belongs to
                  "4.0000 2.7000 -2.7000 4.0000|"
                  "2.5000 0.0450 -1.5225 2.6000|"
                  "2.5000 0.0450 -2.5225 2.6000|";
              const std::pair<const char*, std::string> lists[] = {
                  {"CO*,gyp", matched}, {"core", matched}, {"c?re", matched}, {"gyp", ""}, {"c?r", ""}};
              for (const auto& [patterns, sections] : lists) {
                ASSERT_EQ(run(std::string("s = sp_request('dim_section', '") + patterns + R"(')
                    out = ''
                    for i = 1, #s do
                      local t = s[i]
                      out = out .. string.format('%.4f %.4f %.4f %.4f|', t.x2 - t.x1, t.y2 - t.y1, t.left_miny, t.top_maxx)
                    end)"),
                          "")
                    << patterns;
                std::string out;
                host.GetGlobalString("out", out);
                EXPECT_EQ(out, sections) << patterns;
              }
              EXPECT_NE(run("sp_request('dim_section')").find("dim_section: missing parameters"), std::string::npos);
              EXPECT_NE(run("sp_request('dim_section', {})").find("dim_section: the pattern list must be a text"),
                        std::string::npos);
            }),
            NoError)
      << LogText();
}

// A "projplanksettings" without "objtype" changes every kind, "?" stands for one
// letter, and a plank the drawing gives flag bit 0 keeps its copy as it is.
TEST_F(ElemElevation, PlankSettingsWithoutAKindChangeEveryCopyButThoseOfKeptPlanks) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  std::map<API_Guid, API_Guid, kl::GuidLess> copyOf;  // by master
  for (const API_Guid& copy : Related(Related(layers[0], kRelLayerFrame).at(0), kRelFrameProjItem))
    copyOf[Related(copy, kRelMaster).at(0)] = copy;
  ASSERT_EQ(copyOf.size(), studsAt.size());
  ASSERT_EQ(Command([&] {
              CFrameCmdContext& ctx = GetOpEnvX().Context();
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(ctx, layers[0], true, nullptr, kElemOpenPlanks));
              CFrameElemDrawing drawing;
              drawing.ParseLayout(ctx, element.GetMasterElemX(), XMLItem::Parse(R"(<projections><group>
                <projection id="front" type="front">
                  <projplanksettings type="c?re"><objparam name="iPenID">5</objparam></projplanksettings>
                  <projplanksettings type="c?r"><objparam name="iShowID">6</objparam></projplanksettings>
                </projection></group></projections>)"));
              ASSERT_EQ(drawing.groups.size(), 1u);
              CFrameProjGroup& group = *drawing.groups[0];
              ASSERT_EQ(group.planks.size(), studsAt.size());
              for (CFrameProjPlank& plank : group.planks) {
                const API_Guid master = dynamic_cast<CFrameElemBase&>(*plank.handler).Guid();
                plank.copy = ctx.GetElem(copyOf.at(master), kElemKindPlank);
                ASSERT_NE(plank.copy, nullptr);
              }
              group.planks[0].flags = kProjPlankKeepSettings;
              EXPECT_TRUE(group.ApplyProjSettings(ctx));
              for (std::size_t i = 0; i < group.planks.size(); ++i) {
                double pen = 0, shown = 0;
                group.planks[i].copy->GetParams().GetNum("iPenID", pen);
                group.planks[i].copy->GetParams().GetNum("iShowID", shown);
                EXPECT_EQ(pen == 5, i != 0) << i;
                EXPECT_NE(shown, 6) << i << ": \"c?r\" is not \"core\"";
              }
            }),
            NoError)
      << LogText();
}
