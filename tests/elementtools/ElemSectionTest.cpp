// "Add section": the section line drawn in an element's elevation mapped into the
// model (its normal towards the orientation point, the side flag), the vertical-only
// rule, and the command against the stand-in host: the drawing placed from the host
// section's window, the marker, the temporary section gone on every way out, all or
// nothing under the fault sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ElemFixture.hpp"
#include "Drawings/Install.hpp"
#include "ElementTools/ElemSectionCommand.hpp"
#include "Elements/ElemSection.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Drawings/ProjDrawing.hpp"
#include "Elements/RegenerateElements.hpp"
#include "Plank/ProjectionCopy.hpp"
#include "Plank/Relations.hpp"
#include "SpHost/Host.hpp"
#include "SpHost/Model.hpp"
#include "SpSystem/Folders.hpp"
#include "SpSystem/MessageBox.hpp"
#include "SpSystem/PointInput.hpp"
#include "HostAPI/FunctionTable.hpp"
#include "SpTest/FaultSweep.hpp"

namespace {

// --- the line in the drawing -------------------------------------------------------

// A wall's elevation: the drawing's x the model's x, its y the model's height.
CFrameDrawingFrame Elevation() {
  CFrameDrawingFrame f;
  f.ref = {10, 5, 0};
  f.originX = 100;
  f.originY = 200;
  f.xAxis = {1, 0, 0};
  f.yAxis = {0, 0, 1};
  f.viewDir = {0, 1, 0};
  return f;
}

TEST(SectionLine, TheNormalFollowsTheOrientationPointWhicheverWayTheLineIsDrawn) {
  struct Case {
    double ax, ay, bx, by, ox, oy;
    double nx, ny;
    bool left;
  } cases[] = {
      // upwards: the right is +x
      {101, 200, 101, 203, 105, 201, 1, 0, false},
      {101, 200, 101, 203, 95, 201, -1, 0, true},
      // the same line drawn downwards: the normal stays, the flag flips
      {101, 203, 101, 200, 105, 201, 1, 0, true},
      {101, 203, 101, 200, 95, 201, -1, 0, false},
      // along x: the right is -y
      {100, 201, 104, 201, 102, 190, 0, -1, false},
      {104, 201, 100, 201, 102, 190, 0, -1, true},
  };
  for (const Case& c : cases) {
    const CFrameSectionLine line = MapSectionLine(Elevation(), c.ax, c.ay, c.bx, c.by, c.ox, c.oy);
    SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " -> " << c.bx << "," << c.by);
    EXPECT_DOUBLE_EQ(line.normalX, c.nx);
    EXPECT_DOUBLE_EQ(line.normalY, c.ny);
    EXPECT_EQ(line.leftSide, c.left);
    // The model normal maps with the axes alone; the points with the anchor.
    EXPECT_DOUBLE_EQ(line.normal.x, c.nx);
    EXPECT_DOUBLE_EQ(line.normal.z, c.ny);
    EXPECT_DOUBLE_EQ(line.start.x, 10 + c.ax - 100);
    EXPECT_DOUBLE_EQ(line.start.z, c.ay - 200);
  }
  // A line too short has no normal.
  const CFrameSectionLine dot = MapSectionLine(Elevation(), 100, 200, 100.0001, 200, 100, 300);
  EXPECT_EQ(dot.normalX, 0.0);
  EXPECT_EQ(dot.normalY, 0.0);
}

TEST(SectionLine, OnlyVerticalSectionsAndATiltedNormalIsLoggedAtThreeDecimals) {
  std::string message;
  const CFrameSectionLine upright = MapSectionLine(Elevation(), 101, 200, 101, 203, 105, 201);
  EXPECT_TRUE(IsVerticalSection(upright, message));
  EXPECT_TRUE(message.empty());
  // A floor's drawing seen from above at a slope: the drawing's y rises.
  CFrameDrawingFrame floor = Elevation();
  floor.yAxis = {0, 0.6, 0.8};
  const CFrameSectionLine tilted = MapSectionLine(floor, 100, 200, 104, 200, 102, 201);
  EXPECT_FALSE(IsVerticalSection(tilted, message));
  EXPECT_EQ(message,
            "Currently only vertical sections are supported - cannot add section.\n"
            "Direction vector is (0.000, 0.600, 0.800).");
}

// --- the command -------------------------------------------------------------------

// The section marker part of the data folder's library.
constexpr const char* kSectionMarkerPart = "A42F4253-0256-4130-A020-169184BA7BA8";

constexpr const char* kTypes = R"(<sparvik><elem>
<settings><sectionmarker libname="Section marker"><settings><objparam name="B">0.001</objparam></settings></sectionmarker></settings>
<elemtypes>
<elemtype id="DRAWN"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front"/></group></projections></elemtype>
</elemtypes></elem></sparvik>)";

struct AddSection : elemtest::ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    InstallDrawings();
    Test().LoadLibrary(SpSystem::DataFilePath("library/views/PrintFrame.xml"));
    Test().LoadLibrary(SpSystem::DataFilePath("library/SectionMarker.xml"));
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    WriteCatalogue(kTypes);
    ASSERT_EQ(Command([&] { drawingStory = MakeDrawingStory(20); }), NoError);
    SetLayerRulesEntry([](CFrameElem&, CFrameLayerPlanks& maker, const XMLItem&) {
      for (const double x : {0.5, 1.5, 2.5}) {
        SPlankRequest request;
        request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
        maker.CreatePlank(x, 0.1, x, 2.6, "stud", 0, request);
      }
    });
    layers = MakeElement("DRAWN");
    const Int16 on = drawingStory;
    ASSERT_EQ(RegenerateElements({layers[0]}, kRegenerateCreatePlanks, 0, true, nullptr, &on), NoError) << LogText();
    CFrameElemRelations frameRel;
    frameRel.OpenGuid(layers[0], false);
    API_Guid frame{};
    for (const auto& [key, r] : frameRel.relations.Relations())
      if (r.type == kRelLayerFrame) frame = r.guid;
    CFrameElemRelations items;
    items.OpenGuid(frame, false);
    for (const auto& [key, r] : items.relations.Relations())
      if (r.type == kRelFrameProjItem && IsNullGuid(anchor)) anchor = r.guid;
    ASSERT_FALSE(IsNullGuid(anchor));
    at = Record(anchor).object.pos;
  }
  void TearDown() override {
    SetLayerRulesEntry({});
    SpSystem::ClearMessageBoxes();
    ElemFixture::TearDown();
  }
  // The drawing's x runs up the element, its y along it: a line across the drawing
  // half a metre into the anchor's plank cuts the element upright, looking along it;
  // then the place.
  void QueueLine() {
    SpSystem::QueueClick(at.x - 1.0, at.y + 0.5);
    SpSystem::QueueClick(at.x + 4.0, at.y + 0.5);
    SpSystem::QueueClick(at.x + 1.0, at.y + 1.5);
  }
  void QueueSection(bool place = true) {
    QueueLine();
    if (place)
      SpSystem::QueueClick(at.x + 10.0, at.y);
    else
      SpSystem::QueueInputCancel();
  }
  size_t Live(Int32 type, Int16 story = -1) {
    size_t n = 0;
    for (const SpHost::Element& e : Test().Host().Db().Elements())
      if (!e.deleted && e.Type() == type && (story < 0 || e.rec.header.floorInd == story)) ++n;
    return n;
  }
  size_t SectionDatabases() {
    size_t n = 0;
    for (const HostDatabaseInfo& d : Test().Host().Db().databases) n += d.typeID == HostDatabaseType::Section;
    return n;
  }

  std::vector<API_Guid> layers;
  API_Guid anchor{};
  API_Coord at{};
  Int16 drawingStory = 0;
};

TEST_F(AddSection, PlacesTheCutBesideTheElevationWithItsMarkerAndLeavesNoSection) {
  Test().Host().UserSelect({anchor});
  QueueSection();
  const size_t hatches = Live(HostElemType::Hatch, drawingStory);
  CFrameSectionRequest request;
  request.marker = true;
  request.markerText = "A";
  std::string error;
  ASSERT_TRUE(AddElemSection(request, &error)) << error << LogText();
  EXPECT_TRUE(error.empty());
  EXPECT_GT(Live(HostElemType::Hatch, drawingStory), hatches) << "the cut's fills on the drawing's floor";
  EXPECT_EQ(Live(HostElemType::CutPlane), 0u);
  EXPECT_EQ(SectionDatabases(), 0u);
  // The marker: an object of the section marker part along the line as drawn, turned
  // round so that the orientation point (above the line drawn to the right) is on
  // its right: at the line's end, pointing back, as long as the line.
  const Int32 markerPart = Test().Host().Db().FindLibPartByGuid(GS::Guid::Parse(kSectionMarkerPart));
  ASSERT_NE(markerPart, 0);
  std::vector<const SpHost::Element*> markers;
  for (const SpHost::Element& e : Test().Host().Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Object && e.rec.object.libInd == markerPart) markers.push_back(&e);
  ASSERT_EQ(markers.size(), 1u);
  const HostElementRecord& m = markers[0]->rec;
  EXPECT_NEAR(m.object.pos.x, at.x + 4.0, 1e-9);
  EXPECT_NEAR(m.object.pos.y, at.y + 0.5, 1e-9);
  EXPECT_NEAR(std::fabs(m.object.angle), 3.141592653589793, 1e-9);
  EXPECT_EQ(m.header.floorInd, drawingStory);
  EXPECT_EQ(m.header.layer, Record(anchor).header.layer);
  std::u16string text;
  double length = 0;
  for (const SpHost::Param& p : markers[0]->memo.params) {
    if (p.Name() == "iText1") text = p.rec.value.uStr;
    if (p.Name() == "A") length = p.rec.value.real;
  }
  EXPECT_EQ(text, u"A");
  EXPECT_NEAR(length, 5.0, 1e-9);
  EXPECT_EQ(Live(HostElemType::Text, drawingStory), 0u) << "no text stands in for it";
  // The placed copy sits where the user clicked, right of the elevation.
  double xMin = 1e300;
  for (const SpHost::Element& e : Test().Host().Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Hatch && e.rec.header.floorInd == drawingStory)
      for (size_t i = 1; i < e.memo.poly.coords.size(); ++i) xMin = std::min(xMin, e.memo.poly.coords[i].x);
  EXPECT_NEAR(xMin, at.x + 10.0, 1e-6);
  EXPECT_EQ(SpSystem::PendingClicks(), 0u);
}

// The section line reaches past the element (a line drawn across its elevation is
// stretched along the view); a neighbour standing there is cut by the host section
// but is not part of the element's section.
TEST_F(AddSection, TheCutShowsTheElementsOwnPiecesNotANeighbourOnTheLine) {
  const API_Guid neighbour = Test().Create(SpHost::MakeWall({-1, 0.4}, {5, 0.4}, 0.2, 2.7));
  ASSERT_FALSE(IsNullGuid(neighbour));
  Test().Host().UserSelect({anchor});
  QueueSection();
  std::vector<API_Guid> before;
  for (const SpHost::Element& e : Test().Host().Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Hatch) before.push_back(e.rec.header.guid);
  std::string error;
  ASSERT_TRUE(AddElemSection({}, &error)) << error << LogText();
  double xMin = 1e300, xMax = -1e300;
  size_t placed = 0;
  for (const SpHost::Element& e : Test().Host().Db().Elements()) {
    if (e.deleted || e.Type() != HostElemType::Hatch ||
        std::find(before.begin(), before.end(), e.rec.header.guid) != before.end())
      continue;
    ++placed;
    for (size_t i = 1; i < e.memo.poly.coords.size(); ++i) {
      xMin = std::min(xMin, e.memo.poly.coords[i].x);
      xMax = std::max(xMax, e.memo.poly.coords[i].x);
    }
  }
  EXPECT_GT(placed, 0u);
  EXPECT_LE(xMax - xMin, 0.145 + 1e-6) << "no wider than the element's layer: the wall beside it is left out";
}

TEST_F(AddSection, CancelledPlacementLeavesNoSectionAndNothingPlaced) {
  Test().Host().UserSelect({anchor});
  QueueSection(false);
  const size_t hatches = Live(HostElemType::Hatch);
  CFrameSectionRequest request;
  std::string error;
  EXPECT_FALSE(AddElemSection(request, &error));
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(Live(HostElemType::Hatch), hatches);
  EXPECT_EQ(Live(HostElemType::CutPlane), 0u);
  EXPECT_EQ(SectionDatabases(), 0u);
}

// The placement fails part-way: nothing of it stays, the failure is shown, and the
// temporary section is deleted in a step of its own.
TEST_F(AddSection, AFailedPlacementIsShownAndTheSectionStillGoes) {
  Test().Host().UserSelect({anchor});
  const auto run = [&] {
    QueueSection();
    std::string error;
    return AddElemSection({}, &error);
  };
  const std::vector<int> trace = SpTest::TraceCalls(Test(), [&] {
    ASSERT_TRUE(run());
    ASSERT_EQ(Test().Host().Undo(), NoError);
    ASSERT_EQ(Test().Host().Undo(), NoError);
  });
  const UInt64 secondCreate = SpTest::NthCallOf(trace, HostAPI::Slot::HostElementCreate, 2);
  ASSERT_NE(secondCreate, 0u);
  const size_t hatches = Live(HostElemType::Hatch);
  const size_t steps = Test().Host().UndoDepth();
  SpSystem::ClearMessageBoxes();
  SpSystem::QueueMessageBoxAnswer(1);
  AllowFaults();
  Test().Host().FailNthCall(secondCreate, APIERR_GENERAL);
  EXPECT_FALSE(run());
  EXPECT_EQ(SpSystem::MessageBoxLog().size(), 1u) << "the failure is shown";
  EXPECT_EQ(Live(HostElemType::Hatch), hatches) << "nothing of the copy stays";
  EXPECT_EQ(Live(HostElemType::CutPlane), 0u);
  EXPECT_EQ(SectionDatabases(), 0u);
  EXPECT_EQ(Test().Host().UndoDepth(), steps + 2) << "the section made, and deleted on its own";
}

TEST_F(AddSection, WithoutAProjectionPlankSaysSoAndAsksNothing) {
  const std::string noAnchor = "Please select single projection plank to get the anchor point.";
  std::string error;
  Test().Host().UserSelect({});
  EXPECT_FALSE(AddElemSection({}, &error));
  EXPECT_EQ(error, noAnchor);
  Test().Host().UserSelect({layers[0]});  // the element, not a plank of its drawing
  EXPECT_FALSE(AddElemSection({}, &error));
  EXPECT_EQ(error, noAnchor);
  EXPECT_TRUE(SpSystem::InputLog().empty());
}

TEST_F(AddSection, ASpecialAttachTypeHandsThePlaneOverAndMakesNoSection) {
  Test().Host().UserSelect({anchor});
  QueueLine();
  CFrameSectionRequest request;
  CFrameSectionPlane seen;
  int calls = 0;
  request.freeProjection = [&](const CFrameSectionPlane& plane) {
    seen = plane;
    ++calls;
  };
  std::string error;
  EXPECT_TRUE(AddElemSection(request, &error)) << error;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen.anchor, anchor);
  EXPECT_EQ(seen.elemLayer, layers[0]);
  EXPECT_NEAR(std::fabs(seen.normal.z), 0.0, 1e-9);
  EXPECT_EQ(Live(HostElemType::CutPlane), 0u);
}

TEST_F(AddSection, IsAllOrNothing) {
  Test().Host().UserSelect({anchor});
  AllowFaults();
  SpTest::SweepOptions options;
  options.allocations = false;
  const SpTest::SweepReport report = Sweep(
      [&] {
        SpSystem::ClearMessageBoxes();
        for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(1);
        while (SpSystem::PendingClicks() > 0) SpSystem::TakeClick(SpSystem::InputKind::Point, "");
        QueueSection();
        CFrameSectionRequest request;
        request.marker = true;
        request.markerText = "A";
        std::string error;
        const bool placed = AddElemSection(request, &error);
        return placed && Live(HostElemType::CutPlane) == 0;
      },
      options);
  EXPECT_GT(report.failures, 0u);
  while (SpSystem::PendingClicks() > 0) SpSystem::TakeClick(SpSystem::InputKind::Point, "");
}

}  // namespace
