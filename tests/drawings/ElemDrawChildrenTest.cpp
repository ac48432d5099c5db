// The children of an element's drawing: the eleven projection kinds, the turn of a
// flat layer's views, texts with their anchors, stamp tags and scripts, the cut
// list, the element stamp, the choice of planks by "exclude", and free projection ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DrawingFixture.hpp"
#include "Drawings/Install.hpp"
#include "ElemFixture.hpp"
#include "Drawings/ElemDrawChildren.hpp"
#include "Drawings/ElemElevation.hpp"
#include "Drawings/PrintDialog.hpp"
#include "Drawings/PrintLayouts.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemWeight.hpp"
#include "Elements/RegenerateElements.hpp"
#include "Core/FrameSettings.hpp"
#include "DG/CheckItem.hpp"
#include "DG/ScriptedUser.hpp"
#include "GSRoot/RealMath.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/Folders.hpp"
#include "SpTest/FaultSweep.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr const char* kTypes = R"(<sparvik><elem>
<settings><scripts>
  <script id="count"><![CDATA[function GetText(s) return {text = s .. tostring(gnPlanks)} end]]></script>
  <script id="projid"><![CDATA[function GetText(s) return {text = "group " .. tostring(gProjId)} end]]></script>
  <script id="fails"><![CDATA[function GetText(s) error("no text today") end]]></script>
  <script id="plain"><![CDATA[function GetText(s) return "not a table" end]]></script>
  <script id="latin"><![CDATA[gScriptUtf8 = 0 function GetText(s) return {text = "W\228nde"} end]]></script>
</scripts></settings>
<elemtypes>
<elemtype id="DRAWN" idstamp="D"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group>
    <projection id="front" type="front"/>
    <cutlist/>
    <elemstamp libname="Element stamp" projanchor_id="front" projanchor_anchor="9">
      <objparam name="iLine1">#elemtype# stamp</objparam>
      <objparam name="iLine2">#id# #weightkg# kg</objparam>
    </elemstamp>
    <text content="Planks: " script="count"><luasettings>n=</luasettings></text>
    <text content="kept" script="fails"/>
    <text content="kept too" script="plain"/>
    <text content="not found" script="nosuchscript"/>
    <text content="-" script="latin"/>
  </group></projections></elemtype>
<elemtype id="TWOVIEWS"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group>
    <projection id="front" type="front"/>
    <projection id="back" type="back"/>
    <text content="-" script="projid" projanchor_id="front"/>
    <text content="-" script="projid" projanchor_id="nosuchgroup"/>
    <text content="-" script="projid"/>
    <frame><objparam name="A">1.5</objparam><objparam name="B">0.5</objparam></frame>
  </group></projections></elemtype>
<elemtype id="ODDTYPE"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="Front"/></group></projections></elemtype>
<elemtype id="EXCLUDED"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front" exclude="co*"/></group></projections></elemtype>
<elemtype id="NOTYPE"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front"/></group></projections></elemtype>
</elemtypes></elem></sparvik>)";

constexpr double kDrawingLevel = 20;

// The element's insulation made twice as heavy through the layer's own weight values
// (not saved: the caller saves the element).
void DoubleTheInsulation(CFrameElem& master) {
  CFrameElemWeightSettings w;
  master.GetWeightSettings(w);
  w.valid = 1;
  w.useOverride = 1;  // the layer's own values
  w.insulationKg *= 2;
  w.ToBytes(master.Data().settings.weight);
}

struct ElemDrawChildren : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    InstallDrawings();
    Test().LoadLibrary(SpSystem::DataFilePath("library/views/PrintFrame.xml"));
    Test().LoadLibrary(SpSystem::DataFilePath("library/views/ElementStamp.xml"));
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    WriteCatalogue(kTypes);
    ASSERT_EQ(Command([&] { drawingStory = MakeDrawingStory(kDrawingLevel); }), NoError);
    SetLayerRulesEntry([this](CFrameElem&, CFrameLayerPlanks& maker, const XMLItem&) {
      for (const double x : studsAt) {
        SPlankRequest request;
        request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
        CFrameElemPlanks::CPlank* made = maker.CreatePlank(x, 0.1, x, 2.6, "stud", 0, request);
        // Listed in cut lists, but the one at 1.5.
        if (auto* base = made != nullptr ? dynamic_cast<CFrameElemBase*>(made->handler) : nullptr)
          base->GetParams().SetNum("iIncludeCutlist", x == 1.5 ? 0 : 1);
      }
    });
  }
  void TearDown() override {
    SetLayerRulesEntry({});
    ElemFixture::TearDown();
  }
  GSErrCode Regenerate(const API_Guid& layer) {
    return RegenerateElements(Settings().Services(), {layer}, kRegenerateCreatePlanks, 0, true, nullptr, &drawingStory);
  }
  static std::vector<CFrameRelation> Items(const API_Guid& frame, Int32 type) {
    std::vector<CFrameRelation> out = drawtest::RelationsOfType(frame, type);
    std::sort(out.begin(), out.end(), [](const CFrameRelation& a, const CFrameRelation& b) { return a.flag1 < b.flag1; });
    return out;
  }
  static API_Guid FrameOf(const API_Guid& layer) { return drawtest::FrameOfLayer(layer); }
  // A heavier insulation and a stud detached, the drawing left as it was.
  void EditWithoutRedraw(const API_Guid& layer) {
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layer, true));
                CFrameElem& master = *element.GetMasterElem();
                DoubleTheInsulation(master);
                const API_Guid stud = master.OpenPlanks(false, false).Planks().front().handler->Guid();
                ASSERT_TRUE(element.DetachPlank(GetOpEnvX().Context(), *GetPlankX(stud, true)));
                element.Save();
              }),
              NoError)
        << LogText();
  }
  // "Printing and layouts..." answered with "Print" and "Update processed element
  // elevations" on, for the whole model: the frames worked on.
  Int32 PrintWithUpdate() {
    DG::ScriptedUser::Reset();
    DG::ScriptedUser::Answer(EnvOwn().LangRecord().strBase + kPrintDlgRes)
        .Do("print",
            [](DG::ModalDialog& d) { static_cast<DG::RadioButton*>(d.GetItem(CFramePrintDlg::kPrint))->UserSelect(); })
        .Do("update", [](DG::ModalDialog& d) {
          static_cast<DG::CheckBox*>(d.GetItem(CFramePrintDlg::kUpdate))->UserSetState(true);
        })
        .Accept();
    struct SReset {
      ~SReset() { DG::ScriptedUser::Reset(); }
    } reset;
    return PrintAndLayouts(Settings().Services(), true);
  }
  const SpHost::Element& Elem(const API_Guid& guid) { return *Test().Host().Db().Find(guid); }
  std::u16string TextParam(const API_Guid& guid, const char* name) {
    return drawtest::TextParamOf(Test(), guid, name);
  }
  // The texts of the drawing's text children, in their order.
  std::vector<std::string> Texts(const API_Guid& frame) {
    std::vector<std::string> out;
    for (const CFrameRelation& r : Items(frame, kRelFrameText))
      out.push_back(Elem(r.guid).memo().drafting().textContent);
    return out;
  }

  Int16 drawingStory = 0;
  std::vector<double> studsAt{0.5, 1.5, 2.5};
};

// --- projection kinds ---------------------------------------------------------------------

TEST(ElemDrawProjKinds, EveryKindGivesItsTableRowAndRTimesUIsN) {
  const FrameVec x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  const struct {
    const char* type;
    FrameVec r, u, n;
    int kind;
  } cases[] = {
      {"front", x, y, z, 1},        {"frontrot180", -x, -y, z, 1}, {"back", -x, y, -z, 1},
      {"backrot180", x, -y, -z, 1}, {"top", x, z, -y, 2},          {"topflipx", -x, z, y, 2},
      {"bottom", x, -z, y, 2},      {"bottomflipx", -x, -z, -y, 2}, {"left", -z, y, x, 1},
      {"right", z, y, -x, 1},       {"rightrot180", -z, -y, -x, 1},
  };
  // Turned axes, so a row that swapped two axes would show.
  const double c = std::cos(0.3), s = std::sin(0.3);
  const FrameVec tx{c, s, 0}, ty{-s, c, 0};
  const auto turn = [&](const FrameVec& v) { return tx * v.x + ty * v.y + z * v.z; };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.type);
    SProjViewVectors v;
    EXPECT_TRUE(ProjViewVectors(row.type, tx, ty, z, v));
    EXPECT_EQ(v.kind, row.kind);
    for (const auto& [got, want] : {std::pair{v.r, turn(row.r)}, std::pair{v.u, turn(row.u)}, std::pair{v.n, turn(row.n)}})
      EXPECT_NEAR((got - want).Length(), 0, 1e-12);
    EXPECT_NEAR((v.r.Cross(v.u) - v.n).Length(), 0, 1e-12);
  }
  // Letter case counts: "Front" is no kind and is drawn as front.
  SProjViewVectors v;
  EXPECT_FALSE(ProjViewVectors("Front", x, y, z, v));
  EXPECT_FALSE(ProjViewVectors(nullptr, x, y, z, v));
  EXPECT_EQ(v.n, z);
  EXPECT_EQ(v.kind, 1);
}

TEST_F(ElemDrawChildren, AFlatLayerSeenFromAboveTurnsWithItUnlessProjectedAsTheElement) {
  const Vec3D along{0.6, 0.8, 0};
  const std::vector<API_Guid> floor = MakeElement("DRAWN", {0, 0, 0}, along, 4, 3, 0.0);
  const std::vector<API_Guid> wall = MakeElement("DRAWN", {0, 9, 0}, along);
  const XMLItem rotated = XMLItem::Parse(R"(<projection type="front" rotate="-90"/>)");
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), floor[0]));
              CFrameElem& master = *element.GetMasterElem();
              const FrameVec n = master.GetElemCoordGeo().normal;
              // The plan direction of the layer's x axis, which lies along or across `along`.
              const FrameVec x = master.GetElemCoordGeo().xAxis;
              ASSERT_NEAR(std::fabs(x.x * along.y - x.y * along.x) * std::fabs(x.Dot(along)), 0, 1e-9);
              const double own = std::fmod(std::atan2(x.y, x.x) + 2 * GS::Pi, 2 * GS::Pi);
              ASSERT_GT(std::fabs(n.z), 0.99);
              master.Params().SetNum("iProjAsElem", 0);
              EXPECT_NEAR(ProjRotation(master, n, rotated), own, 1e-9) << "rotate ignored";
              EXPECT_NEAR(ProjRotation(master, -n, rotated), own, 1e-9) << "from below too";
              master.Params().SetNum("iProjAsElem", 1);
              EXPECT_NEAR(ProjRotation(master, n, rotated), 1.5 * GS::Pi, 1e-9) << "rotate, in [0, 2pi)";
              CFrameElemParent standing;
              ASSERT_TRUE(standing.Open(GetOpEnvX().Context(), wall[0]));
              CFrameElem& w = *standing.GetMasterElem();
              w.Params().SetNum("iProjAsElem", 0);
              EXPECT_NEAR(ProjRotation(w, w.GetElemCoordGeo().normal, rotated), 1.5 * GS::Pi, 1e-9);
              EXPECT_NEAR(ProjRotation(w, w.GetElemCoordGeo().normal, XMLItem()), 0, 1e-12);
            }),
            NoError);
}

// --- the children of a drawing ------------------------------------------------------------

TEST_F(ElemDrawChildren, ADrawingGetsItsCutListStampAndTextsAndAnUnchangedOneWritesNothing) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = FrameOf(layers[0]);
  ASSERT_FALSE(IsNullGuid(frame));
  EXPECT_EQ(Items(frame, kRelFrameProjItem).size(), studsAt.size());

  // The cut list: one text, the description, then a line per length with the
  // count and the IDs; the stud left out of cut lists is not counted.
  const std::vector<CFrameRelation> lists = Items(frame, kRelFrameCutList);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].flag1, 1);
  const std::string list = Elem(lists[0].guid).memo().drafting().textContent;
  EXPECT_EQ(list, "Flat\n2.500\t2\t-001\n");

  // The stamp: its texts with the stamp tags replaced, anchored 9 to the view.
  const std::vector<CFrameRelation> stamps = Items(frame, kRelFrameStamp);
  ASSERT_EQ(stamps.size(), 1u);
  EXPECT_EQ(TextParam(stamps[0].guid, "iLine1"), u"DRAWN stamp");

  // The texts: the script's answer replaces the content, in UTF-8 whatever the
  // script's encoding; a failing script, an answer that is no table and a missing
  // script keep it.
  EXPECT_EQ(Texts(frame), (std::vector<std::string>{"n=3", "kept", "kept too", "not found", "W\xc3\xa4nde"}));
  EXPECT_NE(LogText().find("no text today"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("Cannot find referenced text element script: "
                           "elem/settings/scripts/script[@id='nosuchscript']"),
            std::string::npos)
      << LogText();

  // Everything inside the frame.
  const HostElementRecord f = Record(frame);
  const KlgeoBox box{f.object.pos.x, f.object.pos.y, f.object.pos.x + f.object.xRatio, f.object.pos.y + f.object.yRatio};
  const HostElementRecord stamp = Record(stamps[0].guid);
  EXPECT_GE(stamp.object.pos.x, box.xMin);
  EXPECT_GE(stamp.object.pos.y, box.yMin);
  for (const CFrameRelation& r : Items(frame, kRelFrameText)) {
    const HostElementRecord t = Record(r.guid);
    EXPECT_TRUE(t.text.loc.x > box.xMin && t.text.loc.x < box.xMax && t.text.loc.y > box.yMin && t.text.loc.y < box.yMax);
  }

  // Refreshing the unchanged element reuses every child and writes nothing.
  const UInt64 stampCounter = Test().Host().Db().StampCounter();
  bool changed = true;
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              element.OpenPlanks(false, false);
              CFrameElem& master = *element.GetMasterElem();
              CFrameProjSettings settings;
              settings.story = drawingStory;
              settings.drawingContext = true;
              CFramePlankMap map;
              CFrameProjEnv env(GetOpEnvX().Context());
              env.printOrder.CollectStory(drawingStory);
              changed = UpdateElemElevation(master, &env, settings, element.typeDef.node.GetChildByName("projections"), map);
            }),
            NoError);
  EXPECT_FALSE(changed);
  EXPECT_EQ(Test().Host().Db().StampCounter(), stampCounter) << "nothing written";

  // A regeneration with one stud fewer rewrites the cut list and the count; the
  // old texts go.
  const API_Guid oldList = lists[0].guid;
  studsAt = {0.5, 1.5};
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  EXPECT_EQ(Texts(frame)[0], "n=2");
  const std::string now = Elem(Items(frame, kRelFrameCutList).at(0).guid).memo().drafting().textContent;
  EXPECT_EQ(now, "Flat\n2.500\t1\t-001\n");
  EXPECT_EQ(Items(frame, kRelFrameCutList).size(), 1u);
  const SpHost::Element* old = Test().Host().Db().Find(oldList);
  EXPECT_TRUE(old == nullptr || old->deleted);
}

// An edit that makes no new planks (the layers' weights, a plank attached or detached) redraws the
// element's drawing where it stands: the stamp's weight, the cut list and the plank
// count follow; an element whose drawing already shows it writes nothing.
TEST_F(ElemDrawChildren, ADrawingFollowsAWeightChangeAndAnAttachedPlankWithoutRegenerating) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = FrameOf(layers[0]);
  ASSERT_FALSE(IsNullGuid(frame));
  const HostElementRecord framePlace = Record(frame);
  const auto refresh = [&](const std::function<void(CFrameElemParent&)>& edit) {
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0], true));
                edit(element);
                RefreshElemDrawing(GetOpEnvX().Context(), element);
              }),
              NoError)
        << LogText();
  };
  const auto weightText = [&] {
    std::unique_ptr<CFrameOpEnv> read;
    CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(read, Settings().Services(), true);
    CFrameElemParent element;
    EXPECT_TRUE(element.Open(GetOpEnvX().Context(), layers[0], true));
    CFrameElemWeight weight;
    element.CalcWeight(env.Context(), weight);
    return weight.total;
  };

  // Unchanged: nothing written.
  const UInt64 stampCounter = Test().Host().Db().StampCounter();
  refresh([](CFrameElemParent&) {});
  EXPECT_EQ(Test().Host().Db().StampCounter(), stampCounter) << "nothing written";

  // The insulation twice as heavy: the stamp says so, nothing else of the drawing moves.
  const API_Guid stamp = Items(frame, kRelFrameStamp).at(0).guid;
  const std::u16string before = TextParam(stamp, "iLine2");
  const std::string list = Elem(Items(frame, kRelFrameCutList).at(0).guid).memo().drafting().textContent;
  refresh([](CFrameElemParent& element) {
    DoubleTheInsulation(*element.GetMasterElem());
    element.Save();
  });
  const API_Guid stampNow = Items(frame, kRelFrameStamp).at(0).guid;
  char expected[64];
  std::snprintf(expected, sizeof expected, " %.0f kg", weightText());
  const std::u16string line = TextParam(stampNow, "iLine2");
  const std::u16string tail(expected, expected + std::strlen(expected));
  EXPECT_NE(line, before);
  ASSERT_GE(line.size(), tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
  EXPECT_EQ(Elem(Items(frame, kRelFrameCutList).at(0).guid).memo().drafting().textContent, list);
  EXPECT_EQ(FrameOf(layers[0]), frame) << "the same frame";
  EXPECT_EQ(Record(frame).object.pos.x, framePlace.object.pos.x);
  EXPECT_EQ(Items(frame, kRelFrameProjItem).size(), studsAt.size()) << "the planks are not made anew";

  // A stud detached from the element (the plank stays in the model): the cut list
  // and the plank count lose it. Attaching goes the same way.
  refresh([&](CFrameElemParent& element) {
    const API_Guid stud = element.GetMasterElem()->OpenPlanks(false, false).Planks().front().handler->Guid();
    ASSERT_TRUE(element.DetachPlank(GetOpEnvX().Context(), *GetPlankX(stud, true)));
    element.Save();
  });
  EXPECT_EQ(Texts(frame)[0], "n=2");
  const std::string now = Elem(Items(frame, kRelFrameCutList).at(0).guid).memo().drafting().textContent;
  EXPECT_EQ(now, "Flat\n2.500\t1\t-001\n");
  EXPECT_EQ(FrameOf(layers[0]), frame);
}

// The printing run's "update" redraws an element edited since its drawing was made:
// a stamp or text whose content changed is made anew and the old one goes with it
// (the run's deletions were once left to an environment that never closed, so the
// old stamp and count stood beside the new ones).
TEST_F(ElemDrawChildren, ThePrintingRunsUpdateReplacesAChangedStampAndCountAndLeavesNoOldOnes) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = FrameOf(layers[0]);
  ASSERT_FALSE(IsNullGuid(frame));
  ASSERT_EQ(Texts(frame)[0], "n=3");
  const API_Guid oldStamp = Items(frame, kRelFrameStamp).at(0).guid;
  const API_Guid oldCount = Items(frame, kRelFrameText).at(0).guid;
  const API_Guid oldList = Items(frame, kRelFrameCutList).at(0).guid;
  const std::u16string oldWeight = TextParam(oldStamp, "iLine2");
  EditWithoutRedraw(layers[0]);
  ASSERT_EQ(Texts(frame)[0], "n=3") << "not redrawn by the edit";

  EXPECT_EQ(PrintWithUpdate(), 1) << LogText();

  // One stamp, one count, one cut list, each showing the edit; what they replaced is gone.
  EXPECT_EQ(FrameOf(layers[0]), frame);
  const std::vector<CFrameRelation> stamps = Items(frame, kRelFrameStamp);
  ASSERT_EQ(stamps.size(), 1u);
  EXPECT_NE(TextParam(stamps[0].guid, "iLine2"), oldWeight);
  EXPECT_EQ(Texts(frame)[0], "n=2");
  ASSERT_EQ(Items(frame, kRelFrameCutList).size(), 1u);
  for (const API_Guid& old : {oldStamp, oldCount, oldList}) {
    const SpHost::Element* e = Test().Host().Db().Find(old);
    EXPECT_TRUE(e == nullptr || e->deleted) << "an old child left in the drawing";
  }
  std::size_t counts = 0;
  for (const SpHost::Element& e : Test().Host().Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Text && e.memo().drafting().textContent.rfind("n=", 0) == 0) ++counts;
  EXPECT_EQ(counts, 1u) << "one plank count on the host";
}

// The printing run with its update, every host call failed in turn: the run fails
// and the model is as it was (the update's step goes with the run), or the run
// succeeds with the clean run's drawing. (A frame the host did not read, a failed
// read of the selection's elements or of the current window, and the layouts' views
// not written into the project passed as success.) The run's last calls put the
// user's story and view back: no undo step holds those, so a failure there is
// neither undone nor the clean result, and it is left best-effort.
TEST_F(ElemDrawChildren, ThePrintingRunsUpdateIsAllOrNothing) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  EditWithoutRedraw(layers[0]);
  SpTest::SweepOptions options;
  options.allocations = false;
  const SpTest::SweepReport r = SpTest::RunSweep(
      Test(),
      [&] {
        SpTest::SweepOutcome outcome;
        outcome.success = PrintWithUpdate() == 1;
        return outcome;
      },
      options);
  constexpr unsigned kViewBackCalls = 8;  // the story, the zoom and the selection put back
  for (const std::string& fault : r.faults) {
    unsigned call = 0, calls = 0;
    ASSERT_EQ(std::sscanf(fault.c_str(), "call %u/%u", &call, &calls), 2) << fault;
    EXPECT_GT(call + kViewBackCalls, calls) << fault;
  }
  EXPECT_GT(r.failures, 0u);
  ASSERT_EQ(PrintWithUpdate(), 1) << LogText();
  EXPECT_EQ(Texts(FrameOf(layers[0]))[0], "n=2");
}

// "Update" and a setting applied with no drawing story named (elevations not asked
// for on the drawing story) redraw the drawing the element already has, where it
// stands: the stamp follows a weight change, the frame is the same.
TEST_F(ElemDrawChildren, AnUpdateWithoutADrawingStoryRedrawsTheElementsOwnDrawing) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = FrameOf(layers[0]);
  ASSERT_FALSE(IsNullGuid(frame));
  const API_Coord place = Record(frame).object.pos;
  const std::u16string before = TextParam(Items(frame, kRelFrameStamp).at(0).guid, "iLine2");
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0], true));
              DoubleTheInsulation(*element.GetMasterElem());
              element.Save();
            }),
            NoError);
  ASSERT_EQ(RegenerateElements(Settings().Services(), {layers[0]}, kRegenerateUpdate, 0, true, nullptr, nullptr), NoError) << LogText();
  EXPECT_EQ(FrameOf(layers[0]), frame) << "the same frame";
  EXPECT_EQ(Record(frame).object.pos.x, place.x);
  EXPECT_NE(TextParam(Items(frame, kRelFrameStamp).at(0).guid, "iLine2"), before) << "the stamp follows";
}

TEST_F(ElemDrawChildren, AStampMovedByHandKeepsItsPlaceWhenTheDrawingRestoresPlacements) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = FrameOf(layers[0]);
  const API_Guid stamp = Items(frame, kRelFrameStamp).at(0).guid;
  const API_Coord anchored = Record(stamp).object.pos;
  ASSERT_EQ(Test().Host().UserMove({stamp}, {1, 0.5, 0}), NoError);
  const auto refresh = [&](bool restore) {
    bool changed = false;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                element.OpenPlanks(false, false);
                CFrameProjSettings settings;
                settings.story = drawingStory;
                settings.drawingContext = true;
                settings.tbpr[133] = restore ? 1 : 0;
                CFramePlankMap map;
                CFrameProjEnv env(GetOpEnvX().Context());
                env.printOrder.CollectStory(drawingStory);
                changed = UpdateElemElevation(*element.GetMasterElem(), &env, settings,
                                              element.typeDef.node.GetChildByName("projections"), map);
              }),
              NoError);
    return changed;
  };
  // Restoring placements: the stamp stays where the user put it, untouched; the
  // children after it in its column follow it once, then nothing changes.
  refresh(true);
  EXPECT_EQ(Items(frame, kRelFrameStamp).at(0).guid, stamp);
  EXPECT_NEAR(Record(stamp).object.pos.x, anchored.x + 1, 1e-9);
  EXPECT_NEAR(Record(stamp).object.pos.y, anchored.y + 0.5, 1e-9);
  EXPECT_FALSE(refresh(true));
  // Otherwise it goes back to its anchor.
  EXPECT_TRUE(refresh(false));
  const API_Guid now = Items(frame, kRelFrameStamp).at(0).guid;
  EXPECT_NEAR(Record(now).object.pos.x, anchored.x, 1e-9);
  EXPECT_NEAR(Record(now).object.pos.y, anchored.y, 1e-9);
}

// A plank the plank map holds, but with no copy under a group's projection id, is
// left out of that group; with the drawing's restriction flag (byte 134) the map
// does not decide for a plank neither shown in every case nor marked.
TEST_F(ElemDrawChildren, APlankTheMapHoldsElsewhereIsLeftOutUnlessRestricted) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = FrameOf(layers[0]);
  const XMLItem twoViews = XMLItem::Parse(
      R"(<projections><group><projection id="front" type="front"/><projection id="back" type="back"/></group></projections>)");
  const auto update = [&](bool restrict) {
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                element.OpenPlanks(false, false);
                CFrameElem& master = *element.GetMasterElem();
                kl::GuidSet layerGuids{master.GetGuid()};
                CFramePlankMap map;
                for (const CFrameElemPlanks::CPlank& plank : master.Planks()->Planks())
                  map.AddRelatedPlanks(GetOpEnvX().Context(), plank.handler->Guid(), plank.handler->GetRelations(), layerGuids);
                CFrameProjSettings settings;
                settings.story = drawingStory;
                settings.drawingContext = true;
                settings.tbpr[134] = restrict ? 1 : 0;
                CFrameProjEnv env(GetOpEnvX().Context());
                env.printOrder.CollectStory(drawingStory);
                UpdateElemElevation(master, &env, settings, twoViews, map);
                element.Save();
              }),
              NoError);
  };
  const auto inGroup = [&](int id) {
    const std::vector<CFrameRelation> copies = Items(frame, kRelFrameProjItem);
    return std::count_if(copies.begin(), copies.end(), [&](const CFrameRelation& r) { return r.flag1 == id; });
  };
  update(false);
  EXPECT_EQ(inGroup(1), std::ptrdiff_t(studsAt.size()));
  EXPECT_EQ(inGroup(2), 0) << "the map holds each plank under the front view only";
  update(true);
  EXPECT_EQ(inGroup(1), std::ptrdiff_t(studsAt.size()));
  EXPECT_EQ(inGroup(2), std::ptrdiff_t(studsAt.size()));
}

TEST_F(ElemDrawChildren, ATextScriptRunsOnTheGroupItNamesTheLastOneOrTheElement) {
  const std::vector<API_Guid> layers = MakeElement("TWOVIEWS");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const API_Guid frame = FrameOf(layers[0]);
  EXPECT_EQ(Texts(frame), (std::vector<std::string>{"group 1", "group 2", "group nil"}));
  // Two views: each plank twice, each copy under its group's projection id.
  const std::vector<CFrameRelation> copies = Items(frame, kRelFrameProjItem);
  EXPECT_EQ(copies.size(), 2 * studsAt.size());
  EXPECT_EQ(std::count_if(copies.begin(), copies.end(), [](const CFrameRelation& r) { return r.flag1 == 2; }),
            std::ptrdiff_t(studsAt.size()));
  // The sub frame: a print frame stretched over the layout, the first of its kind.
  const std::vector<CFrameRelation> frames = Items(frame, kRelFrameSubFrame);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].flag1, 1);
  EXPECT_NEAR(Record(frames[0].guid).object.xRatio, Record(frame).object.xRatio - 2 * kDrawingMargin, 1e-9);
  EXPECT_NEAR(Record(frames[0].guid).object.pos.x, Record(frame).object.pos.x + kDrawingMargin, 1e-9);
}

TEST_F(ElemDrawChildren, AnUnknownTypeIsLoggedAndDrawnAsFrontAMissingOneFails) {
  const std::vector<API_Guid> odd = MakeElement("ODDTYPE");
  ASSERT_EQ(Regenerate(odd[0]), NoError) << LogText();
  EXPECT_NE(LogText().find("Unkown projection type Front - front used"), std::string::npos) << LogText();
  EXPECT_EQ(Items(FrameOf(odd[0]), kRelFrameProjItem).size(), studsAt.size());
  const std::vector<API_Guid> none = MakeElement("NOTYPE", {0, 6, 0});
  EXPECT_EQ(Regenerate(none[0]), kFrameError);
  EXPECT_NE(LogText().find("XML-Attribute type missing"), std::string::npos) << LogText();
}

// A sub frame takes the room its layout gives it as its size and its "A" and "B",
// placed by hand or not; only its position is kept when the layout honours it.
TEST_F(ElemDrawChildren, ASubFrameTakesItsRoomAsAAndBEvenWhenPlacedByHand) {
  ASSERT_EQ(Command([&](const CFrameCmdContext& ctx) {
              CFrameSubFrame frame(1);
              CFrameProjSettings settings;
              frame.Init(ctx, nullptr, settings, XMLItem::Parse("<frame/>"), kPrintFramePart);
              const auto size = [&](const char* name) {
                double value = -1;
                EXPECT_TRUE(frame.params.GetNum(name, value)) << name;
                return value;
              };
              frame.manual = 1;
              frame.posX = 2;
              frame.posY = 3;
              frame.SetPos(10, 20, 7, 8, true);
              EXPECT_EQ(size("A"), 7);
              EXPECT_EQ(size("B"), 8);
              EXPECT_EQ(frame.record.object.xRatio, 7);
              EXPECT_EQ(frame.record.object.yRatio, 8);
              EXPECT_EQ(frame.posX, 2) << "placed by hand: kept";
              EXPECT_EQ(frame.posY, 3);
              frame.SetPos(10, 20, 4, 5, false);
              EXPECT_EQ(size("A"), 4);
              EXPECT_EQ(size("B"), 5);
              EXPECT_EQ(frame.posX, 10);
              EXPECT_EQ(frame.posY, 15) << "its top-left at the place given";
            }),
            NoError);
}

TEST_F(ElemDrawChildren, AnExcludedLayerTypeShowsNoPlanks) {
  const std::vector<API_Guid> layers = MakeElement("EXCLUDED");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  EXPECT_TRUE(Items(FrameOf(layers[0]), kRelFrameProjItem).empty());
}

TEST_F(ElemDrawChildren, ARegenerationWithDrawingChildrenIsAllOrNothing) {
  studsAt = {0.5, 2.5};
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  SpTest::SweepOptions options;
  options.undoable = false;
  options.allocations = false;
  const SpTest::SweepReport r = SpTest::Sweep(Test(), [&] { return Regenerate(layers[0]); }, options);
  EXPECT_GT(r.failures, 0u);
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  EXPECT_EQ(Texts(FrameOf(layers[0]))[0], "n=2");
}

// A stud detached and the drawing redrawn in one command: all or nothing. (A read the
// host refuses inside the drawing fails the command: it was taken for an item gone
// and the item made twice, or a frame's relations saved over what was not read.)
TEST_F(ElemDrawChildren, ARedrawAfterAnEditIsAllOrNothing) {
  const std::vector<API_Guid> layers = MakeElement("DRAWN");
  ASSERT_EQ(Regenerate(layers[0]), NoError) << LogText();
  const auto detach = [&] {
    return Command([&] {
      CFrameElemParent element;
      if (!element.Open(GetOpEnvX().Context(), layers[0], true)) throw std::runtime_error("not opened");
      const API_Guid stud = element.GetMasterElem()->OpenPlanks(false, false).Planks().front().handler->Guid();
      element.DetachPlank(GetOpEnvX().Context(), *GetPlankX(stud, true));
      element.Save();
      RefreshElemDrawing(GetOpEnvX().Context(), element);
    });
  };
  SpTest::SweepOptions options;
  options.undoable = false;
  options.allocations = false;
  const SpTest::SweepReport r = SpTest::Sweep(Test(), detach, options);
  EXPECT_GT(r.failures, 0u);
  ASSERT_EQ(detach(), NoError) << LogText();
  EXPECT_EQ(Texts(FrameOf(layers[0]))[0], "n=2");
}

// --- texts, anchors and ids ---------------------------------------------------------------

// Texts take the host's text defaults: a host of their own.
struct ElemDrawTexts : SpTest::HostFixture {};

TEST_F(ElemDrawTexts, AnAnchorIsTheAttributeLessOneAndFiveWithoutIt) {
  CFrameElemDrawing run;
  CFrameProjSettings settings;
  run.settings = &settings;
  const struct {
    const char* node;
    int anchor;
  } cases[] = {{R"(<text anchor="1" content="a"/>)", 0}, {R"(<text content="a"/>)", 5}, {R"(<text anchor="9"/>)", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    auto& text = dynamic_cast<CFrameTextElem&>(CreateDrawingText(run, XMLItem::Parse(c.node)));
    EXPECT_EQ(text.anchor, c.anchor);
    EXPECT_EQ(text.kind, kProjChildText);
    EXPECT_EQ(text.relationCode, kRelFrameText);
    EXPECT_EQ(text.relFlag1, run.texts.size()) << "its 1-based place";
  }
  // A text of two lines is two lines high.
  auto& two = dynamic_cast<CFrameTextElem&>(CreateDrawingText(run, XMLItem::Parse(R"(<text content="ab&#10;c"/>)")));
  double w = 0, h = 0;
  two.GetSize(w, h);
  auto& one = dynamic_cast<CFrameTextElem&>(CreateDrawingText(run, XMLItem::Parse(R"(<text content="ab"/>)")));
  double w1 = 0, h1 = 0;
  one.GetSize(w1, h1);
  EXPECT_DOUBLE_EQ(h, 2 * h1);
  EXPECT_DOUBLE_EQ(w, w1);
  // Any other node makes nothing.
  EXPECT_EQ(CreateDrawingChild(XMLItem::Parse("<dimlines/>"), run), nullptr);
}

TEST(ElemDrawGroups, AnAnchorGroupIsFoundByItsIdElseTheLastOne) {
  std::vector<std::unique_ptr<CFrameProjGroup>> groups;
  EXPECT_EQ(FindProjAnchorGroup(groups, XMLItem::Parse(R"(<text projanchor_id="a"/>)")), nullptr);
  for (const char* id : {"a", "b", "c"}) {
    groups.push_back(std::make_unique<CFrameProjGroup>());
    groups.back()->node = XMLItem::Parse((std::string(R"(<projection id=")") + id + "\"/>").c_str());
  }
  EXPECT_EQ(FindProjAnchorGroup(groups, XMLItem::Parse(R"(<text projanchor_id="b"/>)")), groups[1].get());
  EXPECT_EQ(FindProjAnchorGroup(groups, XMLItem::Parse(R"(<text projanchor_id="B"/>)")), groups[2].get());
  EXPECT_EQ(FindProjAnchorGroup(groups, XMLItem::Parse(R"(<text/>)")), nullptr);
  // Its symbol "projid" in any letter case.
  groups[1]->number = 2;
  double value = 0;
  EXPECT_EQ(groups[1]->LookupSymbol("projid", value), kl::kEvalSymFound);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(groups[1]->LookupSymbol("PROJID", value), kl::kEvalSymFound);
  EXPECT_EQ(groups[1]->LookupSymbol("projids", value), kl::kEvalSymUnknown);
}

TEST(ElemDrawFreeIds, TheFirstFreeIdFrom200AndAnErrorWhenAllAreTaken) {
  FreeProjList list;
  const auto add = [&](Int32 number) {
    auto item = std::make_shared<CFrameFreeProjHandlerSettings>();
    std::memcpy(item->values.data(), &number, sizeof number);
    list.push_back(item);
  };
  EXPECT_EQ(FindFreeProjId(list), 200);
  add(200);
  add(202);
  EXPECT_EQ(FindFreeProjId(list), 201);
  for (Int32 id = 201; id <= 255; ++id)
    if (id != 202) add(id);
  try {
    FindFreeProjId(list);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No free projection IDs - cannot add");
  }
}

}  // namespace
