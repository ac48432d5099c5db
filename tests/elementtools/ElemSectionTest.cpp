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
#include "ElementTools/ElemFreeSection.hpp"
#include "ElementTools/ElemSectionCommand.hpp"
#include "Drawings/ElemDrawChildren.hpp"
#include "Drawings/FreeProjHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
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
<settings><sectionmarker libname="Section marker"><settings><objparam name="B">0.001</objparam></settings></sectionmarker>
<presettings><freeprojections><projection id="Framing section" exclude="*" include="core*" depth="0"/>
  <projection id="Nothing framed" exclude="*" include="ew*"/></freeprojections></presettings></settings>
<elemtypes>
<elemtype id="DRAWN"><layers><layer type="core" thickness="0.145"/></layers>
  <projections><group><projection id="front" type="front"/></group></projections></elemtype>
</elemtypes></elem></sparvik>)";

struct AddSection : elemtest::ElemFixture {
  // A run under the sweep starts with the user's answers afresh: the message boxes
  // answered OK, no click left from a run that failed before taking its own.
  static void FreshAnswers() {
    SpSystem::ClearMessageBoxes();
    for (int i = 0; i < 4; ++i) SpSystem::QueueMessageBoxAnswer(1);
    while (SpSystem::PendingClicks() > 0) SpSystem::TakeClick(SpSystem::InputKind::Point, "");
  }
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
    ASSERT_EQ(RegenerateElements(Settings().Services(), {layers[0]}, kRegenerateCreatePlanks, 0, true, nullptr, &on), NoError) << LogText();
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
      if (!e.deleted && e.Type() == type && (story < 0 || e.rec.header().floorInd == story)) ++n;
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
  ASSERT_TRUE(AddElemSection(Settings().Services(), request, &error)) << error << LogText();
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
    if (!e.deleted && e.Type() == HostElemType::Object && e.rec.object().libInd == markerPart) markers.push_back(&e);
  ASSERT_EQ(markers.size(), 1u);
  const HostElementRecord& m = markers[0]->rec;
  EXPECT_NEAR(m.object.pos.x, at.x + 4.0, 1e-9);
  EXPECT_NEAR(m.object.pos.y, at.y + 0.5, 1e-9);
  EXPECT_NEAR(std::fabs(m.object.angle), 3.141592653589793, 1e-9);
  EXPECT_EQ(m.header.floorInd, drawingStory);
  EXPECT_EQ(m.header.layer, Record(anchor).header.layer);
  std::u16string text;
  double length = 0;
  for (const SpHost::Param& p : markers[0]->memo().params) {
    if (p.Name() == "iText1") text = p.rec.value.uStr;
    if (p.Name() == "A") length = p.rec.value.real;
  }
  EXPECT_EQ(text, u"A");
  EXPECT_NEAR(length, 5.0, 1e-9);
  EXPECT_EQ(Live(HostElemType::Text, drawingStory), 0u) << "no text stands in for it";
  // The placed copy sits where the user clicked, right of the elevation.
  double xMin = 1e300;
  for (const SpHost::Element& e : Test().Host().Db().Elements())
    if (!e.deleted && e.Type() == HostElemType::Hatch && e.rec.header().floorInd == drawingStory)
      for (size_t i = 1; i < e.memo().poly.coords.size(); ++i) xMin = std::min(xMin, e.memo().poly.coords[i].x);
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
    if (!e.deleted && e.Type() == HostElemType::Hatch) before.push_back(e.rec.header().guid);
  std::string error;
  ASSERT_TRUE(AddElemSection(Settings().Services(), {}, &error)) << error << LogText();
  double xMin = 1e300, xMax = -1e300;
  size_t placed = 0;
  for (const SpHost::Element& e : Test().Host().Db().Elements()) {
    if (e.deleted || e.Type() != HostElemType::Hatch ||
        std::find(before.begin(), before.end(), e.rec.header().guid) != before.end())
      continue;
    ++placed;
    for (size_t i = 1; i < e.memo().poly.coords.size(); ++i) {
      xMin = std::min(xMin, e.memo().poly.coords[i].x);
      xMax = std::max(xMax, e.memo().poly.coords[i].x);
    }
  }
  EXPECT_GT(placed, 0u);
  EXPECT_LE(xMax - xMin, 0.145 + 1e-6) << "no wider than the element's layer: the wall beside it is left out";
}

// Each piece's cut is hatched as its material's section fill says: the project's
// fill and pens by name. A fill the project lacks is told once and leaves the host's
// cut fill; a section fill naming no fill fails the section, naming the material.
TEST_F(AddSection, EachPieceIsHatchedWithItsMaterialsSectionFill) {
  const auto indexOf = [this](Int32 type, const char* name) {
    for (const SpHost::Attribute& a : Test().Host().Db().Attributes(type))
      if (std::string(a.rec.header.name) == name) return a.rec.header.index;
    ADD_FAILURE() << name;
    return Int32(0);
  };
  const Int32 timberFill = indexOf(HostAttrType::Filltype, "Timber");
  const Int16 dark = Int16(indexOf(HostAttrType::Pen, "Timber Dark"));
  const Int16 light = Int16(indexOf(HostAttrType::Pen, "Timber Light"));
  const Int32 hostFill = Record(anchor).object.cutFill;  // the pieces' own cut fill (the object tool's)
  const std::string flat = R"(<material id="Flat" shape="rect" thickness="0.045" height="0.095" density="400"/>)";
  const struct {
    const char* setting;
    bool placed;
    Int32 fill;
    Int16 pen, bgPen;
    const char* told;
  } cases[] = {
      {R"(<sectionfill fill="Timber" pen="Timber Dark" bgpen="Timber Light"/>)", true, timberFill, dark, light, ""},
      {R"(<sectionfill fill="Timber" pen="Timber Dark"/>)", true, timberFill, dark, 0, ""},
      {R"(<sectionfill fill="Oak grain" pen="Timber Dark"/>)", true, hostFill, -1, -1,
       "Material Flat: the section fill's fill \"Oak grain\" is not in the project; its cut fill is drawn"},
      {R"(<sectionfill fill="Timber" pen="No such pen"/>)", true, hostFill, -1, -1, "pen \"No such pen\""},
      {R"(<sectionfill pen="Timber Dark"/>)", false, 0, 0, 0, "Material Flat: its section fill names no fill"},
  };
  for (const auto& c : cases) {
    std::string blocks = coretest::kTimberBlocks;
    blocks.replace(blocks.find(flat), flat.size(),
                   R"(<material id="Flat" shape="rect" thickness="0.045" height="0.095" density="400"><settings>)" +
                       std::string(c.setting) + "</settings></material>");
    LoadBlocks(blocks);
    std::vector<API_Guid> before;
    for (const SpHost::Element& e : Test().Host().Db().Elements())
      if (!e.deleted && e.Type() == HostElemType::Hatch) before.push_back(e.rec.header().guid);
    const std::size_t logBefore = LogText().size();
    Test().Host().UserSelect({anchor});
    QueueSection();
    std::string error;
    if (!c.placed) {
      try {
        AddElemSection(Settings().Services(), {}, &error);
        ADD_FAILURE() << c.setting << ": a section was made";
      } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(c.told), std::string::npos) << e.what();
      }
      while (SpSystem::PendingClicks() > 0) SpSystem::TakeClick(SpSystem::InputKind::Point, "");
      EXPECT_EQ(Live(HostElemType::CutPlane), 0u);
      continue;
    }
    ASSERT_TRUE(AddElemSection(Settings().Services(), {}, &error)) << c.setting << error << LogText();
    size_t placed = 0;
    for (const SpHost::Element& e : Test().Host().Db().Elements()) {
      if (e.deleted || e.Type() != HostElemType::Hatch ||
          std::find(before.begin(), before.end(), e.rec.header().guid) != before.end())
        continue;
      ++placed;
      EXPECT_EQ(e.rec.hatch().fillInd, c.fill) << c.setting;
      if (c.pen >= 0) {
        EXPECT_EQ(e.rec.hatch().fillPen, c.pen) << c.setting;
      }
      if (c.bgPen >= 0) {
        EXPECT_EQ(e.rec.hatch().bkgPen, c.bgPen) << c.setting;
      }
    }
    EXPECT_GT(placed, 0u) << c.setting;
    const std::string log = LogText().substr(logBefore);
    if (c.told[0] != '\0') {
      ASSERT_NE(log.find(c.told), std::string::npos) << log;
      EXPECT_EQ(log.find(c.told, log.find(c.told) + 1), std::string::npos) << "told once\n" << log;
    }
  }
}

TEST_F(AddSection, CancelledPlacementLeavesNoSectionAndNothingPlaced) {
  Test().Host().UserSelect({anchor});
  QueueSection(false);
  const size_t hatches = Live(HostElemType::Hatch);
  CFrameSectionRequest request;
  std::string error;
  EXPECT_FALSE(AddElemSection(Settings().Services(), request, &error));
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
    return AddElemSection(Settings().Services(), {}, &error);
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
  EXPECT_FALSE(AddElemSection(Settings().Services(), {}, &error));
  EXPECT_EQ(error, noAnchor);
  Test().Host().UserSelect({layers[0]});  // the element, not a plank of its drawing
  EXPECT_FALSE(AddElemSection(Settings().Services(), {}, &error));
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
    return true;
  };
  std::string error;
  EXPECT_TRUE(AddElemSection(Settings().Services(), request, &error)) << error;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen.anchor, anchor);
  EXPECT_EQ(seen.elemLayer, layers[0]);
  EXPECT_EQ(seen.viewNumber, 1) << "the drawing's first view";
  EXPECT_NEAR(std::fabs(seen.normal.z), 0.0, 1e-9);
  EXPECT_EQ(Live(HostElemType::CutPlane), 0u);
}

// --- free projections ----------------------------------------------------------------

struct FreeSection : AddSection {
  // The drawing's items of the free projection `id` (their 3001 from the frame).
  std::vector<API_Guid> FreeItems(int id) {
    std::vector<API_Guid> out;
    CFrameElemRelations layer;
    layer.OpenGuid(layers[0], false);
    const CFrameRelation* frame = layer.relations.FirstOfType(kRelLayerFrame);
    if (frame == nullptr) return out;
    CFrameElemRelations items;
    items.OpenGuid(frame->guid, false);
    for (const auto& [key, r] : items.relations.Relations())
      if (r.type == kRelFrameProjItem && r.flag1 == id && Alive(r.guid)) out.push_back(r.guid);
    std::sort(out.begin(), out.end(), kl::GuidLess());
    return out;
  }
  bool Alive(const API_Guid& g) {
    const SpHost::Element* e = Test().Host().Db().Find(g);
    return e != nullptr && !e->deleted;
  }
  std::vector<CFrameFreeProjHandlerSettings> Stored() {
    std::vector<CFrameFreeProjHandlerSettings> out;
    EXPECT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                for (const auto& r : element.GetMasterElemX().Data().projections) out.push_back(*r);
              }),
              NoError);
    return out;
  }
  GSErrCode Redraw() {
    const Int16 on = drawingStory;
    return RegenerateElements(Settings().Services(), {layers[0]}, 0, 0, true, nullptr, &on);
  }
  bool AddFree(const char* preset) {
    Test().Host().UserSelect({anchor});
    QueueSection();
    CFrameSectionRequest request;
    request.freeProjection = [&](const CFrameSectionPlane& plane) {
      return AddFreeSection(Settings().Services(), plane, FindFreeProjPreset(preset), true, "B");
    };
    std::string error;
    return AddElemSection(Settings().Services(), request, &error);
  }
};

// The section picked on the elevation becomes a free projection where the user
// clicked: its copies related to the drawing, the record kept with the element; the
// next refresh of the drawing rebuilds it in place, and one whose view is gone is
// dropped with a notice.
TEST_F(FreeSection, IsPlacedStoredAndRebuiltWithTheDrawing) {
  ASSERT_TRUE(AddFree("Framing section")) << LogText();
  const std::vector<API_Guid> copies = FreeItems(kFreeProjIdFirst);
  EXPECT_EQ(copies.size(), 3u) << "the three studs the line crosses";
  std::vector<CFrameFreeProjHandlerSettings> stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].id, "Framing section");
  EXPECT_EQ(stored[0].ProjectionId(), kFreeProjIdFirst);
  EXPECT_EQ(stored[0].ViewNumber(), 1);
  EXPECT_FALSE(IsNullGuid(stored[0].Marker()));
  // The copies' leftmost point lies at the click.
  double xMin = 1e300, yMin = 1e300;
  for (const API_Guid& g : copies) {
    const API_Coord p = Record(g).object.pos;
    xMin = std::min(xMin, p.x);
    yMin = std::min(yMin, p.y);
  }
  EXPECT_GE(xMin, at.x + 10.0 - 1e-6);
  EXPECT_GE(yMin, at.y - 1e-6);

  ASSERT_EQ(Redraw(), NoError) << LogText();
  EXPECT_EQ(FreeItems(kFreeProjIdFirst), copies) << "rebuilt where it stood, nothing made anew";
  ASSERT_EQ(Stored().size(), 1u);

  // Its view is gone: dropped, its copies with it.
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              element.GetMasterElemX().Data().projections[0]->SetViewNumber(2);
              element.Save();
            }),
            NoError);
  ASSERT_EQ(Redraw(), NoError) << LogText();
  EXPECT_TRUE(Stored().empty());
  EXPECT_TRUE(FreeItems(kFreeProjIdFirst).empty());
  for (const API_Guid& g : copies) EXPECT_FALSE(Alive(g));
  EXPECT_NE(LogText().find("has no more"), std::string::npos) << LogText();
}

// A preset that left the data file rebuilds the projection from an empty
// definition: every layer, so the framing's studs still.
TEST_F(FreeSection, AGonePresetRebuildsWithAllLayers) {
  ASSERT_TRUE(AddFree("Framing section")) << LogText();
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              element.GetMasterElemX().Data().projections[0]->id = "Gone";
              element.Save();
            }),
            NoError);
  const std::vector<API_Guid> before = FreeItems(kFreeProjIdFirst);
  ASSERT_EQ(Redraw(), NoError) << LogText();
  EXPECT_EQ(FreeItems(kFreeProjIdFirst), before);
  ASSERT_EQ(Stored().size(), 1u);
  EXPECT_EQ(Stored()[0].id, "Gone") << "the record keeps its id";
}

// What a definition makes of the section: the layers taken, the turn, the
// section-only flag, the id, and which planks the plane takes near a face.
TEST_F(FreeSection, BuildFollowsTheDefinitionAndTakesWhatThePlaneTouches) {
  struct Case {
    const char* definition;  // a "projection" node; "" for none
    double shift;            // the plane's place: -1 through the middle, else this behind the first stud's low face
    std::size_t planks;
    double rotation;
    int sectionOnly;
  };
  const double kHalfPi = 1.5707963267948966;
  const std::vector<Case> cases = {
      {"", -1, 1, 0, 0},
      {R"(<projection rotate="450"/>)", -1, 1, kHalfPi, 0},
      {R"(<projection rotate="360"/>)", -1, 1, 0, 0},
      {R"(<projection rotate="-90"/>)", -1, 1, 3 * kHalfPi, 0},
      {R"(<projection depth="0"/>)", -1, 1, 0, 1},
      {R"(<projection depth="0.5"/>)", -1, 1, 0, 0},
      {R"(<projection exclude="*" include="CORE*"/>)", -1, 1, 0, 0},
      {R"(<projection exclude="*" include="ew*"/>)", -1, 0, 0, 0},
      {R"(<projection include="ew*"/>)", -1, 1, 0, 0},
      {R"(<projection exclude="Core"/>)", -1, 0, 0, 0},
      // The lowest corners 0.000005 behind the plane, the rest in front: taken.
      {"", 0.000005, 1, 0, 0},
      // Touching from one side: taken; 0.00002 clear of it: not.
      {"", 0, 1, 0, 0},
      {"", -0.00002, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.definition) + " shift " + std::to_string(c.shift));
    ASSERT_EQ(Command([&] {
                CFrameElemParent element;
                ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
                CFrameElem& master = element.GetMasterElemX();
                IFramePlankHandler* first = master.OpenPlanks(false, false).Planks().front().handler;
                FrameVec corners[8];
                ASSERT_TRUE(GetPlankBodyCorners(first, corners));
                // Looking along the layer's x, which crosses the studs one by one.
                const SFreeProjLayerFrame frame = FreeProjLayerFrame(master);
                const FrameVec dir = frame.x;
                double lo = 1e300, hi = -1e300;
                for (const FrameVec& p : corners) {
                  lo = std::min(lo, p.Dot(dir));
                  hi = std::max(hi, p.Dot(dir));
                }
                const double along = c.shift == -1 ? (lo + hi) / 2 : lo + c.shift;
                CFrameFreeProjHandler handler;
                handler.SetCamera(frame.n, dir, corners[0] + dir * (along - corners[0].Dot(dir)));
                const XMLItem node = c.definition[0] != '\0' ? XMLItem::Parse(c.definition) : XMLItem{};
                CFrameProjSettings settings;
                settings.story = drawingStory;
                handler.Build(GetOpEnvX().Context(), element, master, drawingStory, node, 0, settings);
                EXPECT_EQ(handler.group.planks.size(), c.planks);
                EXPECT_NEAR(handler.group.rotation, c.rotation, 1e-12);
                EXPECT_EQ(handler.group.sectionOnly, c.sectionOnly);
                EXPECT_EQ(handler.group.number, kFreeProjIdFirst);
                EXPECT_EQ(handler.group.zoom, 1.0);
              }),
              NoError);
  }
}

// The placement step puts the view's box with its lower left at the picked point:
// the view's top-left at (x, y + h), its origin at x less the box's left.
TEST_F(FreeSection, PlacementPutsTheBoxAtThePick) {
  ASSERT_EQ(Command([&] {
              CFrameElemParent element;
              ASSERT_TRUE(element.Open(GetOpEnvX().Context(), layers[0]));
              CFrameElem& master = element.GetMasterElemX();
              CFrameFreeProjHandler handler;
              handler.SetCamera({0, 1, 0}, {1, 0, 0}, {1.5, 0, 0});
              CFrameProjSettings settings;
              settings.story = drawingStory;
              handler.Build(GetOpEnvX().Context(), element, master, drawingStory, XMLItem{}, 0, settings);
              double w = 0, h = 0;
              handler.GetSize(w, h);
              PlaceFreeProjection(GetOpEnvX().Context(), handler, element, SFreeProjSource{}, 30, 40);
              double x = 0, y = 0;
              handler.GetPos(x, y);
              EXPECT_NEAR(x, 30, 1e-9);
              EXPECT_NEAR(y, 40 + h, 1e-9);
              EXPECT_NEAR(handler.group.ToDrawing({0, 0, 0}).x - handler.group.ViewX({0, 0, 0}),
                          30 - handler.group.box.xMin, 1e-9);
              EXPECT_EQ(master.Data().projections.size(), 1u);
            }),
            NoError);
}

// Placing a free projection is all or nothing under every single host failure.
TEST_F(FreeSection, PlacementIsAllOrNothing) {
  AllowFaults();
  SpTest::SweepOptions options;
  options.allocations = false;
  const SpTest::SweepReport report = Sweep(
      [&] {
        FreshAnswers();
        return AddFree("Framing section") && FreeItems(kFreeProjIdFirst).size() == 3u;
      },
      options);
  EXPECT_GT(report.failures, 0u);
  while (SpSystem::PendingClicks() > 0) SpSystem::TakeClick(SpSystem::InputKind::Point, "");
}

// A section through the drawing of a sound element and of the same element with its
// layer damaged (its tilt no number).
TEST_F(AddSection, IsAllOrNothing) {
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "sound");
    if (damaged) DamageLayerTilt(layers[0]);
    Test().Host().UserSelect({anchor});
    AllowFaults();
    SpTest::SweepOptions options;
    options.allocations = false;
    const SpTest::SweepReport report = Sweep(
        [&] {
          FreshAnswers();
          QueueSection();
          CFrameSectionRequest request;
          request.marker = true;
          request.markerText = "A";
          std::string error;
          const bool placed = AddElemSection(Settings().Services(), request, &error);
          return placed && Live(HostElemType::CutPlane) == 0;
        },
        options);
    EXPECT_GT(report.failures, 0u);
    while (SpSystem::PendingClicks() > 0) SpSystem::TakeClick(SpSystem::InputKind::Point, "");
  }
}

}  // namespace
