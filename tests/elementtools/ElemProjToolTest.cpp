// The projections page of the element palette driven by the scripted user: "FEPR"
// byte by byte, the hot keys, the refusals of "Create projection", front and back
// drawings with the dimension line on the first only, a wall the view plane misses,
// a cut the host cannot make, the clip, a truss, attach and detach, and the fault
// sweep of the commands that change the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DG/ScriptedUser.hpp"
#include "ElemPageFixture.hpp"
#include "ElementTools/ElemProjCommands.hpp"
#include "ElementTools/ElemProjSettings.hpp"
#include "ElementTools/ElemProjTool.hpp"
#include "Elements/ElemProjection.hpp"
#include "Trusses/Truss.hpp"
#include "HostAPI/FunctionTable.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/DrawingData.hpp"
#include "SpHost/Host.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/PointInput.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

using elemtest::ElemPageFixture;
using elemtest::PagePalette;
using T = CFrameElemProjTool;

// The catalogue's types with the plank settings, two special attach types and a free
// projection.
std::string Catalogue() {
  std::string catalogue = elemtest::kCatalogue;
  catalogue.insert(catalogue.find("<elemtypes>"), R"(<settings><plank><misc minlen="0.1"/></plank>
    <presettings><spec_attachtypes><spec_attachtype id="a1" name="Nogging"/><spec_attachtype id="a2"/>
    </spec_attachtypes><freeprojections><projection id="top" name="From above"/></freeprojections></presettings>
    </settings>)");
  return catalogue;
}

struct ProjPage : ElemPageFixture {
  void SetUp() override {
    ElemPageFixture::SetUp();
    WriteCatalogue(Catalogue());
    truss = Test().AddLibPart(SpHost::MakeLibPart(
        HostLibType::Object, u"Truss", GS::Guid::Parse(kTrussPartGuid), 0.2, 0.05,
        {SpHost::NumberArrayParam("iPolyBeam", HostParType::RealNum, 1, 0, {0}),
         // Its outline: 0.2 along it, 2.7 high (its body is the outline extruded).
         SpHost::NumberArrayParam("iPolyOther", HostParType::RealNum, 12, 0,
                                  {0, 0, 0, 0.2, 0, 0, 0.2, 2.7, 0, 0, 2.7, -1}),
         SpHost::NumberParam("iWireBeam", HostParType::RealNum, 1), SpHost::NumberParam("iWireOther", HostParType::RealNum, 1),
         SpHost::NumberParam("iShowID3D", HostParType::RealNum, 1)}));
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    SpSystem::ClearMessageBoxes();
  }
  void TearDown() override {
    ProjDimDialogEntry() = nullptr;
    if (palette != nullptr) palette->SendCloseRequest();
    ElemPageFixture::TearDown();
  }
  T& Page() {
    if (palette == nullptr) palette = Open<T>();
    return palette->Current();
  }
  void Click(short id) { DG::User::Click(Page(), id); }

  // A drawing's free-view copy of the plank, placed at (x, y) of the drawing: the
  // wall along x seen from its front (+y, looking towards -y) or from its back.
  API_Guid DrawnCopy(const API_Guid& plank, const API_Guid& layerGuid, double x, double y, bool back = false) {
    const FrameVec d = back ? FrameVec{0, 1, 0} : FrameVec{0, -1, 0};
    const FrameVec right = back ? FrameVec{1, 0, 0} : FrameVec{-1, 0, 0};
    const CFrameCamVectors camera = FreeViewCamera(right, FrameVec{0, 0, 1}, d);
    API_Guid made{};
    EXPECT_EQ(Command([&] {
                ProjViewRecord view;
                view.kind = kProjFree;
                view.camera = camera;
                IFramePlankHandler& copy = MakeProjectionCopy(*GetPlankX(plank, true), view, 0, true);
                TakeElemField(copy, copy.Elem().object.pos, API_Coord{x, y});
                copy.GetRelations().Add(kRelInDrawing, layerGuid);
                copy.SaveElem(true, false);
                made = copy.Guid();
              }),
              NoError)
        << LogText();
    return made;
  }
  // A user's copy of the plank moved along the model's z, with no relations.
  API_Guid UserCopy(const API_Guid& of, double dz) {
    API_Guid made{};
    EXPECT_EQ(Command([&] {
                auto& source = dynamic_cast<CFramePlankHandlerPlank&>(*GetPlankX(of, true));
                auto& copy =
                    dynamic_cast<CFramePlankHandlerPlank&>(GetOpEnvX().GetContainer().Add(source.Duplicate(0)));
                const CFramePlankBody body(&copy);
                const FrameVec d{0, 0, dz};
                copy.SetBegEnd(body.frame.S + d, body.frame.E + d, body.frame.Z, false);
                copy.GetRelations().Clear();
                copy.SaveElem(true, false);
                made = copy.Guid();
              }),
              NoError);
    return made;
  }
  static std::vector<API_Guid> RelatedOf(const API_Guid& from, Int32 type) {
    CFrameElemRelations holder;
    holder.OpenGuid(from, false);
    std::vector<API_Guid> out;
    for (const auto& [key, r] : holder.relations.Relations())
      if (r.type == type) out.push_back(r.guid);
    return out;
  }
  static bool Exists(const API_Guid& guid) {
    HostElementRecord rec{};
    return kl::GetElemByGuid(0, guid, rec) == NoError;
  }
  static std::vector<API_Guid> AllOf(Int32 type) {
    kl::CElemListHolder list;
    list.Fill(type, 0, true);
    std::vector<API_Guid> out;
    for (std::size_t i = 0; i < list.Count(); ++i) out.push_back(list.GetItem(i)->guid);
    return out;
  }
  // The measured points of a dimension.
  static std::size_t DimPoints(const API_Guid& dim) {
    HostElementMemo memo{};
    EXPECT_EQ(HostElementGetMemo(&dim, &memo, HostMemoMask::Polygon), NoError);
    const std::size_t n = memo.coords != nullptr ? BMGetHandleSize(memo.coords) / sizeof(API_Coord) - 1 : 0;
    kl::DisposeElemMemo(memo);
    return n;
  }
  double Param(const API_Guid& guid, const char* name) {
    double value = -1;
    kl::CParamHandler params;
    if (params.OpenElem(0, guid, false, false)) params.GetNum(name, value);
    return value;
  }
  // An element with a stud on its core layer and the stud's copy in the front drawing.
  struct Scene {
    std::vector<API_Guid> layers;
    API_Guid stud{}, front{};
  };
  Scene MakeScene() {
    Scene s;
    s.layers = MakeElement("W3");
    s.stud = Studs(s.layers[1], {0.5})[0];
    s.front = DrawnCopy(s.stud, s.layers[1], 10, 20);
    return s;
  }
  // The wall across the element's plane, and one in front of it that no face meets.
  API_Guid CrossingWall() { return Test().Create(SpHost::MakeWall({1, -1}, {1, 1}, 0.2, 2.7)); }
  API_Guid WallInFront() { return Test().Create(SpHost::MakeWall({0, 2}, {4, 2}, 0.2, 2.7)); }
  void GetItems(const std::vector<API_Guid>& items) {
    Select(items);
    Click(T::kGetItems);
  }

  PagePalette<T>* palette = nullptr;
  Int32 truss = 0;
};

// --- "FEPR" -------------------------------------------------------------------------------------

TEST(ProjSettings, TheBlockIsReadOverTheDefaultsWithItsTextsTerminated) {
  CFrameProjToolSettings defaults;
  defaults.fill1 = 7;
  defaults.fillPen = 3;
  defaults.bkgPen = 9;
  // Every field at its offset.
  CFrameProjToolSettings s;
  s.type = 1;
  s.place = 1;
  s.autoUpdate = 1;
  s.fill1 = 11, s.fill2 = 12, s.fillPen = 13, s.bkgPen = 14, s.layer = 5;
  s.layerName = "Projections";
  s.markerId = "A";
  s.markerOn = 1;
  s.freeProjId = "top";
  const CFrameProjToolSettings::Bytes b = s.ToBytes();
  struct Field {
    std::size_t at;
    int value;
  };
  for (const Field& f : {Field{0, 1}, Field{4, 1}, Field{8, 1}, Field{16, 11}, Field{20, 12}, Field{24, 13},
                         Field{28, 14}, Field{32, 5}, Field{40, 'P'}, Field{104, 'A'}, Field{105, 0}, Field{135, 1},
                         Field{136, 't'}})
    EXPECT_EQ(b[f.at], f.value) << "byte " << f.at;

  // A block of 20 bytes keeps the defaults from byte 20 on.
  const CFrameProjToolSettings shortBlock = CFrameProjToolSettings::FromBytes(b.data(), 20, defaults);
  EXPECT_EQ(shortBlock.fill1, 11);
  EXPECT_EQ(shortBlock.fillPen, 3);
  EXPECT_EQ(shortBlock.bkgPen, 9);

  // Texts that fill their fields without a zero end inside them; a cut never splits
  // a character ("é" is two bytes).
  CFrameProjToolSettings::Bytes full = b;
  std::memset(full.data() + 40, 'x', 64);
  std::memset(full.data() + 104, 'y', 31);
  std::memset(full.data() + 136, 'z', 64);
  const CFrameProjToolSettings read = CFrameProjToolSettings::FromBytes(full.data(), full.size(), defaults);
  EXPECT_EQ(read.layerName, std::string(63, 'x'));
  EXPECT_EQ(read.markerId, std::string(30, 'y'));
  EXPECT_EQ(read.freeProjId, std::string(63, 'z'));
  CFrameProjToolSettings accented;
  accented.markerId = std::string(29, 'm') + "\xC3\xA9";
  EXPECT_EQ(CFrameProjToolSettings::FromBytes(accented.ToBytes().data(), kProjSettingsSize, {}).markerId,
            std::string(29, 'm'));
}

TEST(ProjSettings, FepdDefaultsAndAllPointsOffMeanNoDimensionLine) {
  SFrameProjDimPrefs none;
  none.ReadBytes(nullptr, 0);
  const auto* b = reinterpret_cast<const unsigned char*>(&none);
  for (std::size_t i = 0; i < sizeof none; ++i) {
    const bool one = i == 65 || i == 72 || i == 73 || i == 75 || i == 76;
    EXPECT_EQ(b[i], one ? 1 : 0) << "byte " << i;
  }
  EXPECT_TRUE(none.WantsDimensionLine());
  SFrameProjDimPrefs off = none;
  off.addMiddle = 0;
  EXPECT_FALSE(off.WantsDimensionLine());
}

TEST_F(ProjPage, TheRefreshShowsTheStoredBlockAndFallsBackToItemOne) {
  CFrameProjToolSettings s = CFrameProjToolSettings::Defaults();
  s.type = 1;
  s.place = 1;
  s.fillPen = 0;  // 0: the control keeps its own value
  s.layerName = "No such layer";
  s.freeProjId = "gone";
  s.markerOn = 1;
  s.markerId = "B";
  s.Store(Settings().Config());
  Page();
  EXPECT_EQ(static_cast<UC::UC257&>(*Page().GetItem(T::kType)).GetValue(), 2);
  EXPECT_EQ(static_cast<UC::UC257&>(*Page().GetItem(T::kPlace)).GetValue(), 2);
  EXPECT_EQ(static_cast<DG::UserControl&>(*Page().GetItem(T::kFillPen)).GetValue(), 0) << "kept, not set to 0";
  EXPECT_EQ(static_cast<DG::UserControl&>(*Page().GetItem(T::kLayer)).GetValue(), 1) << "a missing layer: item 1";
  auto& section = static_cast<UC::UC257&>(*Page().GetItem(T::kSectionType));
  EXPECT_EQ(section.GetValue(), 1) << "an unknown free projection: the line drawing";
  EXPECT_EQ(section.GetItemText(1), "Line drawing from AC section");
  EXPECT_EQ(section.GetItemText(2), "From above");
  EXPECT_EQ(static_cast<DG::TextEdit&>(*Page().GetItem(T::kMarkerId)).GetText(), "B");
  EXPECT_TRUE(Page().GetItem(T::kMarkerId)->IsEnabled());
  EXPECT_FALSE(Page().GetItem(T::kAutoUpdate)->IsEnabled());
  EXPECT_FALSE(Page().GetItem(T::kSelectItems)->IsEnabled()) << "no items";
  auto& attachProj = static_cast<DG::SplitButton&>(*Page().GetItem(T::kAttachProj));
  ASSERT_EQ(attachProj.GetItemCount(), 3);
  EXPECT_EQ(attachProj.GetItemText(2), "Nogging");
  EXPECT_EQ(attachProj.GetItemText(3), "(NULL)");

  // The known free projection is found again; unchecking the marker disables its text.
  DG::User::SetValue(Page(), T::kSectionType, 2);
  DG::User::Check(Page(), T::kMarkerOn, false);
  EXPECT_FALSE(Page().GetItem(T::kMarkerId)->IsEnabled());
  const CFrameProjToolSettings stored = CFrameProjToolSettings::Load(Settings().Config());
  EXPECT_EQ(stored.freeProjId, "top");
  EXPECT_EQ(stored.markerOn, 0);
}

TEST_F(ProjPage, HotKeysReachTheirCommandsAndAltEightReaches999) {
  Page();
  struct Key {
    char key;
    Int32 command;
  };
  for (const Key& k : {Key{'1', T::kGetItems}, Key{'3', T::kCreate}, Key{'8', T::kCreateWithDimLine}}) {
    DG::User::PressHotKey(*palette, k.key, DG::Key::Alt);
    EXPECT_EQ(Page().LastCommand(), k.command) << k.key;
  }
}

// --- "Create projection" ----------------------------------------------------------------------

TEST_F(ProjPage, NoItemsIsNothingDoneAndNoProjectionAsksForThem) {
  const Scene s = MakeScene();
  Page();
  Select({s.front});
  Click(T::kCreate);
  EXPECT_EQ(Page().ResultText(), "Nothing done");

  const API_Guid wall = CrossingWall();
  GetItems({wall});
  EXPECT_EQ(Page().ResultText(), "Worked on 1 element(s).");
  EXPECT_EQ(Page().GetItem(T::kAttach)->GetText(), "Set AC-owner element (4)") << "a wall among the items";
  Select({s.stud});  // a plank, but no projection
  SpSystem::QueueMessageBoxAnswer(1);
  Click(T::kCreate);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_EQ(SpSystem::MessageBoxLog()[0].text,
            "Select target projections (from element elevation the desired projections)");
  EXPECT_TRUE(AllOf(HostElemType::Hatch).empty());

  GetItems({s.stud});
  EXPECT_EQ(Page().GetItem(T::kAttach)->GetText(), "Attach plank (4)");
}

TEST_F(ProjPage, GetTakesAProjectionsMasterOnce) {
  const Scene s = MakeScene();
  Page();
  GetItems({s.front, s.stud});
  EXPECT_EQ(Page().Items(), std::vector<API_Guid>{s.stud});
  EXPECT_TRUE(Page().GetItem(T::kSelectItems)->IsEnabled());
}

TEST_F(ProjPage, FrontAndBackAreTwoDrawingsAndOnlyTheFirstGetsTheDimensionLine) {
  const Scene s = MakeScene();
  const API_Guid back = DrawnCopy(s.stud, s.layers[1], 10, 30, true);
  const API_Guid wall = CrossingWall();
  ProjDimDialogEntry() = [](SFrameProjDimPrefs& record, XMLItem&) {
    record.selectionLimits = 0;  // the selection's minimum and maximum, the piece's middle
    return true;
  };
  Page();
  GetItems({wall});
  Select({s.front, back});
  SpSystem::QueueClick(0, 25);
  SpSystem::QueueClick(20, 25);
  DG::User::PressHotKey(*palette, '8', DG::Key::Alt);
  EXPECT_EQ(Page().ResultText(), "Worked on 2 element(s).") << LogText();
  EXPECT_EQ(AllOf(HostElemType::Hatch).size(), 2u) << "one piece in each drawing";
  const std::vector<API_Guid> dims = AllOf(HostElemType::Dimension);
  ASSERT_EQ(dims.size(), 1u);
  EXPECT_EQ(DimPoints(dims[0]), 3u) << "the stud copy's two ends and the wall piece's middle, nothing of the back";

  // Without a dimension line: the same two fills again, no dimension.
  Click(T::kCreate);
  EXPECT_EQ(AllOf(HostElemType::Hatch).size(), 4u);
  EXPECT_EQ(AllOf(HostElemType::Dimension).size(), 1u);
}

// "Extend selection to whole Sparvik element layer" checked in the dialog: stored as
// byte 74, and the selection's ends on the dimension line are those of every copy of
// the layer's planks in the drawing, not only of the selected one.
TEST_F(ProjPage, ExtendingToTheWholeLayerMeasuresEveryCopyOfItsPlanksInTheDrawing) {
  const Scene s = MakeScene();
  API_Guid other{};
  for (const API_Guid& stud : Studs(s.layers[1], {1.5}))
    if (stud != s.stud) other = stud;
  // The other stud's copy where the same drawing shows it.
  API_Coord at{};
  Command([&] {
    CFrameProjTarget drawing;
    ASSERT_TRUE(GetProjTarget(*GetPlankX(s.front, true), drawing));
    const FrameVec d = CFramePlankBody(GetPlankX(other, true)).frame.S - CFramePlankBody(GetPlankX(s.stud, true)).frame.S;
    at = API_Coord{drawing.dx + d.Dot(drawing.xAxis), drawing.dy + d.Dot(drawing.yAxis)};
  });
  const API_Guid otherCopy = DrawnCopy(other, s.layers[1], at.x, at.y);  // 1 m above the first
  const API_Guid wall = CrossingWall();
  const Int32 dialogId = EnvOwn().LangRecord().strBase + kProjDimPrefsDlgRes;
  ProjDimDialogEntry() = [](SFrameProjDimPrefs& record, XMLItem& preset) {
    return RunProjDimPrefsDlg(Settings().Services(), record, &preset);
  };
  Page();
  GetItems({wall});
  double highest[2] = {};
  for (const bool extend : {false, true}) {
    DG::ScriptedUser::Answer(dialogId)
        .Check(CFrameProjDimPrefsDlg::kSelectionLimits, false)
        .Check(CFrameProjDimPrefsDlg::kExtendToLayer, extend)
        .Accept();
    Select({s.front});
    SpSystem::QueueClick(5, 0);  // the line up the drawing, along the studs
    SpSystem::QueueClick(5, 40);
    DG::User::PressHotKey(*palette, '8', DG::Key::Alt);
    EXPECT_EQ(Page().ResultText(), "Worked on 1 element(s).") << LogText();
    SFrameProjDimPrefs stored;
    stored.Read(Settings().Config());
    EXPECT_EQ(stored.extendToLayer, extend ? 1 : 0) << "byte 74";
    const std::vector<API_Guid> dims = AllOf(HostElemType::Dimension);
    ASSERT_EQ(dims.size(), extend ? 2u : 1u);
    HostElementMemo memo{};
    ASSERT_EQ(HostElementGetMemo(&dims.back(), &memo, HostMemoMask::Polygon), NoError);
    const std::size_t n = BMGetHandleSize(memo.coords) / sizeof(API_Coord);
    double high = -1e9;
    const auto* coords = reinterpret_cast<const API_Coord*>(*memo.coords);
    for (std::size_t i = 1; i < n; ++i) high = std::max(high, coords[i].y);
    kl::DisposeElemMemo(memo);
    highest[extend ? 1 : 0] = high;
  }
  EXPECT_TRUE(Exists(otherCopy));
  // The line from (5, 0) up the drawing: a position along it is a drawing y.
  KlgeoBox reach{};
  Command([&] {
    CFrameProjDimCollector line;
    line.origin = API_Coord{5, 0};
    line.direction = API_Coord{0, 1};
    ASSERT_TRUE(MeasureProjCopy(*GetPlankX(otherCopy, true), line, reach, true));
  });
  EXPECT_LT(highest[0], reach.yMax - 0.1) << "the selected copy alone ends lower";
  EXPECT_NEAR(highest[1], reach.yMax, 1e-6) << "extended: the line reaches the other stud's copy";
}

TEST_F(ProjPage, AWallTheViewPlaneMissesIsCountedAndInfiniteDepthDrawsIt) {
  const Scene s = MakeScene();
  const API_Guid inFront = WallInFront();
  Page();
  GetItems({inFront});
  Select({s.front});
  Click(T::kCreate);
  EXPECT_EQ(Page().ResultText(), "Worked on 0 element(s).");
  EXPECT_NE(LogText().find("1 elements did not intersect the projection plane"), std::string::npos) << LogText();
  EXPECT_TRUE(AllOf(HostElemType::Hatch).empty());

  DG::User::SetValue(Page(), T::kType, 2);  // "Infinite"
  Click(T::kCreate);
  EXPECT_EQ(Page().ResultText(), "Worked on 1 element(s).");
  EXPECT_EQ(AllOf(HostElemType::Hatch).size(), 1u);
}

// Both fill settings reach the fills the page makes: the pattern (item 19) and the
// outline's line type (item 20), with the pens; 0 in the block leaves the controls.
TEST_F(ProjPage, TheFillsTakeThePagesPatternOutlineTypeAndPens) {
  const Scene s = MakeScene();
  const API_Guid wall = CrossingWall();
  Page();
  GetItems({wall});
  Select({s.front});
  DG::User::SetValue(Page(), T::kFill1, 4);
  DG::User::SetValue(Page(), T::kFill2, 2);
  DG::User::SetValue(Page(), T::kFillPen, 5);
  DG::User::SetValue(Page(), T::kBkgPen, 6);
  Click(T::kCreate);
  const std::vector<API_Guid> fills = AllOf(HostElemType::Hatch);
  ASSERT_EQ(fills.size(), 1u) << LogText();
  HostElementRecord fill{};
  ASSERT_EQ(kl::GetElemByGuid(0, fills[0], fill), NoError);
  EXPECT_EQ(fill.hatch.fillInd, 4);
  EXPECT_EQ(fill.hatch.contLtype, 2) << "the second fill setting";
  EXPECT_EQ(fill.hatch.fillPen, 5);
  EXPECT_EQ(fill.hatch.contPen, 5);
  EXPECT_EQ(fill.hatch.bkgPen, 6);
  EXPECT_EQ(CFrameProjToolSettings::Load(Settings().Config()).fill2, 2) << "stored at byte 20";
}

// Fills and polylines are not cut: seen from above, they are copied into one drawing
// element of the target's drawing, a plan point at (dx + along, dy + left of the line
// through the view point along the drawing's x axis); nothing of them is missed.
TEST_F(ProjPage, PlainTwoDItemsAreCopiedIntoOneDrawingAlongTheViewsAxis) {
  const Scene s = MakeScene();
  const API_Guid fill = Test().Create(SpHost::MakeHatch({{1, 1}, {2, 1}, {2, 1.5}, {1, 1.5}}, 1));
  const API_Guid line = Test().Create(SpHost::MakePolyLine({{0, 2}, {3, 2}}));
  CFrameProjTarget target;
  CFrameProjResult r;
  ASSERT_EQ(Command([&] {
              ASSERT_TRUE(GetProjTarget(*GetPlankX(s.front, true), target));
              r = ProjectElemsToTarget(GetOpEnvX().Context(), {fill, line}, target, CFrameProjFillSettings(), nullptr,
                                       nullptr, nullptr);
              PlaceTargetOnElement(GetOpEnvX().Context(), target, 0);  // P as the projection put it: on the element's front face
            }),
            NoError)
      << LogText();
  EXPECT_EQ(r.missed, 0);
  EXPECT_EQ(r.pieces, 2);
  EXPECT_TRUE(r.fills.empty()) << "no fill is cut of a 2D item";
  ASSERT_EQ(AllOf(HostElemType::Drawing).size(), 1u);
  const SpHost::Element* drawing = Test().Host().Db().Find(r.drawing);
  ASSERT_NE(drawing, nullptr);
  EXPECT_EQ(drawing->rec.header().floorInd, Test().Host().Db().Find(s.front)->rec.header().floorInd);
  SpHost::DrawingData data;
  ASSERT_TRUE(SpHost::DecodeDrawingData(drawing->memo().drafting().drawingData, data));
  ASSERT_EQ(data.elements.size(), 2u);
  // The front view looks along -y with its x axis along -x: a plan point (x, y) lies
  // at (dx - (x - Px), dy - (y - Py)) of the drawing.
  auto expected = [&](double x, double y) {
    return API_Coord{target.dx - (x - target.point.x), target.dy - (y - target.point.y)};
  };
  const struct {
    std::size_t element;
    API_Coord plan;
  } corners[] = {{0, {1, 1}}, {1, {3, 2}}};
  for (const auto& [element, plan] : corners) {
    const std::vector<API_Coord>& coords = data.elements[element].memo().poly.coords;
    const API_Coord want = expected(plan.x, plan.y);
    bool found = false;
    for (std::size_t i = 1; i < coords.size(); ++i)
      found = found || (std::fabs(coords[i].x - want.x) < 1e-9 && std::fabs(coords[i].y - want.y) < 1e-9);
    EXPECT_TRUE(found) << "element " << element << " has no point at " << want.x << ", " << want.y;
  }
}

TEST_F(ProjPage, ACutTheHostCannotMakeFailsTheWholeCommand) {
  const Scene s = MakeScene();
  const API_Guid first = CrossingWall(), second = Test().Create(SpHost::MakeWall({3, -1}, {3, 1}, 0.2, 2.7));
  Page();
  GetItems({first, second});
  Select({s.front});
  Test().Host().FailFunction(HostAPI::Slot::HostElementGet3DInfo, APIERR_MEMFULL, 1);
  SpSystem::QueueMessageBoxAnswer(1);
  Click(T::kCreate);
  ASSERT_EQ(SpSystem::MessageBoxLog().size(), 1u);
  EXPECT_NE(SpSystem::MessageBoxLog()[0].text.find("cannot project the element"), std::string::npos);
  EXPECT_TRUE(AllOf(HostElemType::Hatch).empty()) << "the other wall's fill went with the command";
}

TEST_F(ProjPage, PiecesOutsideTheClipMakeNoFill) {
  const Scene s = MakeScene();
  const API_Guid a = CrossingWall(), b = Test().Create(SpHost::MakeWall({3, -1}, {3, 1}, 0.2, 2.7));
  CFrameProjTarget target;
  CklgeoPoly clip;
  int made = 0, pieces = 0;
  ASSERT_EQ(Command([&] {
              ASSERT_TRUE(GetProjTarget(*GetPlankX(s.front, true), target));
              // A clip around wall a's piece only: it lies 1 along the drawing's x
              // from the stud copy's begin at x 0.5 (b lies 3 along).
              const double x = target.dx + (FrameVec{1.1, 0, 0} - target.point).Dot(target.xAxis);
              clip.SetRect(x - 0.5, -100, x + 0.5, 100);
              const CFrameProjResult r = ProjectElemsToTarget(GetOpEnvX().Context(), {a, b}, target,
                                                              CFrameProjFillSettings(), &clip, nullptr, nullptr);
              made = int(r.fills.size());
              pieces = r.pieces;
            }),
            NoError)
      << LogText();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(pieces, 1);
}

TEST_F(ProjPage, ATrussGetsSolidMembersAndNoIdIn3D) {
  const Scene s = MakeScene();
  const API_Guid t = Test().Create(SpHost::MakeObject(truss, {2, 0}, 1.5707963267948966, 0.2, 0.05));
  Page();
  GetItems({t});
  Select({s.front});
  Click(T::kCreate);
  // Its wire members have no volume: the cut meets the truss only because the
  // refresh made them solid and the truss's bodies are read again after it.
  EXPECT_EQ(Page().ResultText(), "Worked on 1 element(s).") << LogText();
  EXPECT_EQ(AllOf(HostElemType::Hatch).size(), 1u);
  EXPECT_EQ(Param(t, "iWireBeam"), 0);
  EXPECT_EQ(Param(t, "iWireOther"), 0);
  EXPECT_EQ(Param(t, "iShowID3D"), 0);
  Command([&] {
    CFrameTruss stud;
    EXPECT_THROW(stud.Open(s.stud), std::runtime_error) << "CFrameTruss::Open, bad object type";
  });
}

// --- attach and detach -----------------------------------------------------------------------

TEST_F(ProjPage, AttachWithNothingPlainIsNothingDoneAndSourcesStay) {
  const Scene s = MakeScene();
  Page();
  Select({s.layers[1]});
  Click(T::kAttach);
  EXPECT_EQ(Page().ResultText(), "Nothing done") << "no items: never sources replaced by nothing";
}

TEST_F(ProjPage, AttachOfWallsSetsTheSourcesOfTheSelectedElement) {
  const Scene s = MakeScene();
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {4, 0}, 0.17, 2.7));
  Page();
  GetItems({wall});
  Select({s.layers[1]});
  Click(T::kAttach);
  EXPECT_EQ(Page().ResultText(), "Worked on 1 element(s).") << LogText();
  Command([&] {
    CFrameElemParent element;
    ASSERT_TRUE(element.Open(GetOpEnvX().Context(), s.layers[1], true));
    for (auto& layer : element.layers) EXPECT_EQ(layer->Data().sources.count(wall), 1u);
  });
}

TEST_F(ProjPage, AttachAndDetachAPlankThroughTheSelection) {
  const Scene s = MakeScene();
  const API_Guid user = UserCopy(s.stud, 0.3);
  Page();
  GetItems({user});
  Select({s.layers[1]});
  Click(T::kAttach);
  EXPECT_EQ(Page().ResultText(), "Worked on 1 element(s).") << LogText();
  ASSERT_EQ(RelatedOf(user, kRelMemberOf), std::vector<API_Guid>{s.layers[1]});

  // Detach with no items: the selected projection names the element through 2002.
  GetItems({});
  Select({s.front});
  Click(T::kDetach);
  EXPECT_EQ(Page().ResultText(), "Worked on 1 element(s).") << LogText();
  EXPECT_TRUE(RelatedOf(s.stud, kRelMemberOf).empty());
  for (const API_Guid& g : RelatedOf(s.layers[1], kRelLayerPlank)) EXPECT_NE(g, s.stud);
  EXPECT_TRUE(Exists(s.stud)) << "the plank stays";
  EXPECT_FALSE(Exists(s.front)) << "its copy in the element's drawing goes";
}

// --- all or nothing ---------------------------------------------------------------------------

TEST_F(ProjPage, ProjectionWithDimensionLineIsAllOrNothing) {
  const Scene s = MakeScene();
  const API_Guid wall = CrossingWall();
  const API_Guid fill = Test().Create(SpHost::MakeHatch({{1, 1}, {2, 1}, {2, 1.5}, {1, 1.5}}, 1));  // into a drawing
  ProjDimDialogEntry() = [](SFrameProjDimPrefs& record, XMLItem&) { return record.WantsDimensionLine(); };
  Select({s.front});
  const CFrameProjToolSettings settings = CFrameProjToolSettings::Defaults();
  SpTest::SweepOptions options;
  options.undoable = false;  // the command makes its own undo step
  const SpTest::SweepReport r = SpTest::Sweep(
      Test(),
      [&] {
        SpSystem::QueueClick(0, 25);
        SpSystem::QueueClick(20, 25);
        const CFrameProjRunResult run =
            CreateElemProjection(Settings().Services(), {wall, fill}, settings, true, nullptr);
        return run.status == EProjRun::kDone;
      },
      options);
  EXPECT_GT(r.failures, 0u);
}

TEST_F(ProjPage, AttachAndDetachAreAllOrNothing) {
  const Scene s = MakeScene();
  const API_Guid user = UserCopy(s.stud, 0.3);
  SpTest::SweepOptions options;
  options.undoable = false;
  Select({s.layers[1]});
  EXPECT_GT(SpTest::Sweep(
                Test(), [&] { return !AttachDetach(Settings().Services(), true, 0, {user}).nothingDone; }, options)
                .failures,
            0u);
  Select({s.front});
  EXPECT_GT(SpTest::Sweep(
                Test(), [&] { return !AttachDetach(Settings().Services(), false, 0, {}).nothingDone; }, options)
                .failures,
            0u);
}

// Attaching a user's plank to a damaged element (its core's tilt no number) and
// detaching a drawn copy of its stud: each all or nothing under every single host failure.
TEST_F(ProjPage, AttachAndDetachOnADamagedElementAreAllOrNothing) {
  const Scene s = MakeScene();
  const API_Guid user = UserCopy(s.stud, 0.3);
  DamageLayerTilt(s.layers[1]);
  SpTest::SweepOptions options;
  options.undoable = false;
  Select({s.layers[1]});
  SpTest::Sweep(
      Test(), [&] { return !AttachDetach(Settings().Services(), true, 0, {user}).nothingDone; }, options);
  Select({s.front});
  SpTest::Sweep(
      Test(), [&] { return !AttachDetach(Settings().Services(), false, 0, {}).nothingDone; }, options);
  AttachDetach(Settings().Services(), false, 0, {});
  EXPECT_TRUE(OpensDamaged(s.layers[1])) << "the damaged block as stored";
}

}  // namespace
