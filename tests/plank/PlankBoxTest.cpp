// Host elements as plank boxes (walls, windows, slabs, columns, beams, steel
// sections), cross-sections read from profile images, and timber planks made in
// place of host elements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "Plank/OpEnv.hpp"
#include "Plank/PlankBox.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ParamArray.hpp"
#include "TimberFixture.hpp"

namespace {

using GS::Pi;
constexpr double kEps = 1e-9;

HostImageItem Item(Int32 kind, Int32 first, Int32 count) {
  HostImageItem item{};
  item.kind = kind;
  item.firstPoint = first;
  item.nPoints = count;
  item.pen = 1;
  return item;
}

KlgeoBox Bounds(const CklgeoPoly& poly) {
  KlgeoBox b;
  poly.GetVertexBounds(b);
  return b;
}

// The stand-in host with the installed timber-plank part and materials.
struct PlankBoxTest : coretest::CoreFixture {
  void SetUp() override {
    coretest::CoreFixture::SetUp();
    XMLItem::SetGlobalOptions(true, false, true);
    EnvOwn().InitLanguageRecord();
    Test().TimberPlankPart();
    kl::BuildLibPartGuidMap(kl::GetLibPartGuidMap());
    Blocks().Load(true);
  }
  void TearDown() override {
    ResetBlocksForTest();
    coretest::CoreFixture::TearDown();
  }

  static HostElementRecord Record(const API_Guid& guid) { return coretest::TimberFixture::Record(guid); }
  static CFrameElemBox Box(const API_Guid& guid, double hint = 0) {
    CFrameElemBox box;
    EXPECT_TRUE(GetElemPlankBox(Record(guid), hint, box));
    return box;
  }
  // A profile attribute whose image is a line, then the hatch over the points.
  Int32 Profile(const std::vector<API_Coord>& hatch) {
    SpHost::Attribute a;
    std::strcpy(a.rec.header.name, "Section");
    a.imageItems = {Item(HostImageItemKind::Line, 0, 2), Item(HostImageItemKind::Hatch, 2, Int32(hatch.size()))};
    a.imagePoints = {{-9, -9}, {9, 9}};
    a.imagePoints.insert(a.imagePoints.end(), hatch.begin(), hatch.end());
    return Host().MutableDb().AddAttribute(HostAttrType::Profile, a);
  }
  // A column or beam whose first segment shows the profile (0: none).
  API_Guid Create(SpHost::Element e, Int32 profile = 0) {
    std::vector<HostSegmentRecord>& segs =
        e.Type() == HostElemType::Column ? e.memo().columnSegments : e.memo().beamSegments;
    if (profile != 0) {
      segs[0].seg.sectionKind = 1;
      segs[0].seg.profileAttr = profile;
    }
    return Test().Create(e);
  }
  // A steel section of the parameter set's part with some parameters changed
  // (numbers, or texts when the part has a text there).
  API_Guid Steel(int set, const std::map<std::string, std::string>& values, double angle = 0, bool mirrored = false) {
    const Int32 part = Test().SteelSectionPart(set);
    SpHost::Element e = SpHost::MakeObject(part, {1, 2}, angle, 3.0, 0.2);
    e.rec.object().level = 0.5;
    e.rec.object().reflected = mirrored ? 1 : 0;
    e.memo().params = Host().Db().FindLibPart(part)->params;
    for (SpHost::Param& p : e.memo().params.Edit()) {
      const auto it = values.find(p.Name());
      if (it == values.end()) continue;
      if (p.IsText()) {
        const std::u16string text(it->second.begin(), it->second.end());
        std::memset(p.rec.value.uStr, 0, sizeof p.rec.value.uStr);
        std::copy(text.begin(), text.end(), p.rec.value.uStr);
      } else {
        p.rec.value.real = std::stod(it->second);
      }
    }
    return Test().Create(e);
  }
  static std::unique_ptr<CFramePlankHandlerPlank> Convert(const API_Guid& guid, const char* material = nullptr,
                                                          int adjust = 3, bool greaterToWidth = false) {
    return ConvertHostElemToPlank(
        Record(guid), 0, material != nullptr ? Blocks().FindMaterial(material).get() : nullptr, adjust, greaterToWidth);
  }
  static CFramePlankFrame Frame(IFramePlankHandler& plank) {
    CFramePlankFrame f;
    plank.GetBottomLine3D(f);
    return f;
  }
};

TEST_F(PlankBoxTest, AWallRunsAlongItsCentreLineAndAWindowOverItsOpening) {
  SpHost::Element wall = SpHost::MakeWall({0, 0}, {5, 0}, 0.2, 2.7);
  wall.rec.wall().bottomOffset = 0.1;
  const API_Guid w = Test().Create(wall);
  // Between the faces: the wall lies right of its reference line (no offset).
  const double centre = -0.1;

  const CFrameElemBox box = Box(w);
  EXPECT_NEAR(box.begin.x, 0, kEps);
  EXPECT_NEAR(box.begin.y, centre, kEps);
  EXPECT_NEAR(box.end.x, 5, kEps);
  EXPECT_NEAR(box.end.y, centre, kEps);
  EXPECT_NEAR(box.length, 5, kEps);
  EXPECT_NEAR(box.width, 0.2, kEps);
  EXPECT_NEAR(box.height, 2.7, kEps);
  EXPECT_NEAR(box.bottom, 0.1, kEps);

  const Int32 part = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1, 1));
  const API_Guid window = Test().Create(SpHost::MakeOpening(HostElemType::Window, w, part, 2.0, 1.2, 1.4, 0.9));
  const CFrameElemBox opening = Box(window);
  EXPECT_NEAR(opening.begin.x, 1.4, kEps);
  EXPECT_NEAR(opening.end.x, 2.6, kEps);
  EXPECT_NEAR(opening.begin.y, centre, kEps);
  EXPECT_NEAR(opening.length, 1.2, kEps);
  EXPECT_NEAR(opening.width, 0.2, kEps);
  EXPECT_NEAR(opening.bottom, 1.0, kEps);
  EXPECT_NEAR(opening.height, 1.4, kEps);

  // An opening whose owner is gone has no box.
  HostElementRecord orphan = Record(window);
  orphan.opening.owner = API_Guid{};
  CFrameElemBox none;
  EXPECT_FALSE(GetElemPlankBox(orphan, 0, none));
}

TEST_F(PlankBoxTest, ASlabRunsAlongItsBoundingBoxAtMidY) {
  const CFrameElemBox box = Box(Test().Create(SpHost::MakeSlab({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 3.0, 0.25)));
  EXPECT_NEAR(box.begin.x, 0, kEps);
  EXPECT_NEAR(box.begin.y, 1.5, kEps);
  EXPECT_NEAR(box.end.x, 4, kEps);
  EXPECT_NEAR(box.end.y, 1.5, kEps);
  EXPECT_NEAR(box.width, 3, kEps);
  EXPECT_NEAR(box.height, 0.25, kEps);
  EXPECT_NEAR(box.bottom, 2.75, kEps);
  EXPECT_TRUE(box.outline.vertices.empty());

  // Types without a box.
  CFrameElemBox none;
  EXPECT_FALSE(GetElemPlankBox(Record(Test().Create(SpHost::MakeText({0, 0}, "Hall", 1))), 0, none));
}

TEST_F(PlankBoxTest, SteelSectionsReadTheirParameterSets) {
  const struct {
    int set;
    std::map<std::string, std::string> values;
    double axisRotation, tilt, width, depth, lowering;
  } cases[] = {
      // IPE: "Along axis" turns the section, "Top" hangs it below the placement point.
      {1, {}, 0, 0, 0.1, 0.2, 0.2},
      {1, {{"rotationAngle", "0.3"}, {"iRotAxis", "ALONG axis"}, {"iInsertPoint", "Bottom"}}, -0.3, 0, 0.1, 0.2, 0},
      // HEA: any other axis text tilts it; "Center" lowers by half the depth.
      {2, {{"Angle", "0.3"}}, 0, 0.3, 0.16, 0.152, 0.076},
      {2, {{"iInsertPoint", "Centre"}}, 0, 0, 0.16, 0.152, 0.076},
      // ST and GS: numbers; 3 is the bottom, 2 the centre.
      {3, {}, 0, 0, 0.064, 0.12, 0},
      {4, {{"ang", "0.2"}}, 0, 0.2, 0.073, 0.14, 0.07},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    const CFrameElemBox box = Box(Steel(c.set, c.values, 0.5));
    EXPECT_NEAR(box.axisRotation, c.axisRotation, kEps);
    EXPECT_NEAR(box.tilt, c.tilt, kEps);
    EXPECT_NEAR(box.width, c.width, kEps);
    EXPECT_NEAR(box.height, c.depth, kEps);
    EXPECT_NEAR(box.planAngle, 0.5, kEps);
    EXPECT_NEAR(box.length, 3.0 * std::cos(c.tilt), kEps);
    EXPECT_NEAR(box.columnLength, box.length, kEps);
    // Lowered along the section's height axis, which leans back with the tilt.
    const double tx = c.lowering * std::sin(c.tilt);
    EXPECT_NEAR(box.begin.x, 1 + tx * std::cos(0.5), kEps);
    EXPECT_NEAR(box.begin.y, 2 + tx * std::sin(0.5), kEps);
    EXPECT_NEAR(box.bottom, 0.5 - c.lowering * std::cos(c.tilt), kEps);
    EXPECT_NEAR(box.end.x - box.begin.x, box.length * std::cos(0.5), kEps);
    EXPECT_NEAR(box.end.y - box.begin.y, box.length * std::sin(0.5), kEps);
    // The I-section: twelve corners, as wide as the flanges, as high as the depth.
    EXPECT_EQ(box.outline.vertices.size(), 13u) << "twelve and the sentinel";
    const KlgeoBox b = Bounds(box.outline);
    EXPECT_NEAR(b.xMax - b.xMin, c.width, kEps);
    EXPECT_NEAR(b.yMin, 0, kEps);
    EXPECT_NEAR(b.yMax, c.depth, kEps);
  }
  // A mirrored section runs the other way from its placement point.
  const CFrameElemBox mirrored = Box(Steel(3, {}, 0, true));
  EXPECT_NEAR(mirrored.end.x, 1 - 3, kEps);
  // A set is read only with all of its parameters.
  CFrameElemBox box;
  const HostElementRecord gs = Record(Steel(4, {}));
  EXPECT_FALSE(GetSteelSectionBox(gs, 1, box));
  EXPECT_TRUE(GetSteelSectionBox(gs, 4, box));
  const Int32 chair = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Chair", GS::Guid::Generate(), 1, 1,
                                                            {SpHost::NumberParam("seat", HostParType::Length, 0.45)}));
  EXPECT_FALSE(GetElemPlankBox(Record(Test().Create(SpHost::MakeObject(chair, {0, 0}, 0, 1, 1))), 0, box));
}

TEST_F(PlankBoxTest, AColumnStandsAtItsOriginTurnedByBothOfItsAngles) {
  SpHost::Element e = SpHost::MakeColumn({1, 2}, 0.3, 0.2, 2.7);
  e.rec.column().axisRotationAngle = 0.5;
  e.rec.column().ownRotation = 0.25;
  e.rec.column().bottomOffset = 0.1;
  e.memo().columnSegments[0].veneer.veneerThick = 0.01;
  const API_Guid column = Create(e);
  const double a = 0.75;
  for (double hint : {0.0, 0.1}) {
    const CFrameElemBox box = Box(column, hint);
    EXPECT_NEAR(box.planAngle, a, kEps);
    EXPECT_NEAR(box.tilt, Pi / 2, kEps);
    EXPECT_NEAR(box.length, 2.7, kEps);
    EXPECT_NEAR(box.columnLength, 2.7, kEps);
    EXPECT_NEAR(box.width, 0.22, kEps) << "the outer depth";
    EXPECT_NEAR(box.height, 0.32, kEps) << "the outer width";
    EXPECT_NEAR(box.bottom, 0.1, kEps);
    // Half the section (or the hint) in front of the origin along the plan angle.
    const double t = hint != 0 ? hint : 0.32;
    EXPECT_NEAR(box.begin.x, 1 + t / 2 * std::cos(a), kEps);
    EXPECT_NEAR(box.begin.y, 2 + t / 2 * std::sin(a), kEps);
    EXPECT_NEAR(box.end.x, box.begin.x, kEps);
    EXPECT_TRUE(box.outline.vertices.empty());
  }
  // A slanted column has no box.
  e.rec.column().isSlanted = 1;
  CFrameElemBox box;
  EXPECT_FALSE(GetElemPlankBox(Record(Create(e)), 0, box));
}

TEST_F(PlankBoxTest, ProfiledColumnsAndBeamsTakeTheirSectionFromTheProfile) {
  // The image of a 0.3 x 0.2 section lying at x 0 .. 0.3, y 0 .. 0.2 of the column.
  const Int32 profile = Profile({{0, 0}, {0.3, 0}, {0.3, 0.2}, {0, 0.2}});
  const CFrameElemBox column = Box(Create(SpHost::MakeColumn({1, 2}, 0.3, 0.2, 2.7), profile));
  KlgeoBox b = Bounds(column.outline);
  EXPECT_NEAR(b.xMin, -0.1, kEps);
  EXPECT_NEAR(b.xMax, 0.1, kEps);
  EXPECT_NEAR(b.yMin, 0, kEps);
  EXPECT_NEAR(b.yMax, 0.3, kEps);
  // The section's height runs back from x = 0.3 to the origin, its width over y 0 .. 0.2.
  EXPECT_NEAR(column.begin.x, 1.3, kEps);
  EXPECT_NEAR(column.begin.y, 2.1, kEps);

  // A beam's image: 0.1 wide right of its line, 0.2 high above its level.
  const Int32 beamProfile = Profile({{0, 0}, {0.1, 0}, {0.1, 0.2}, {0, 0.2}});
  const CFrameElemBox beam = Box(Create(SpHost::MakeBeam({0, 0}, {4, 0}, 0.1, 0.2, 2.5), beamProfile));
  b = Bounds(beam.outline);
  EXPECT_NEAR(b.xMin, -0.05, kEps);
  EXPECT_NEAR(b.yMin, 0, kEps);
  EXPECT_NEAR(b.yMax, 0.2, kEps);
  EXPECT_NEAR(beam.begin.y, -0.05, kEps) << "the axis right of the reference line";
  EXPECT_NEAR(beam.bottom, 2.5, kEps);
  // Without a profile the section hangs below the level.
  const CFrameElemBox plain = Box(Create(SpHost::MakeBeam({0, 0}, {4, 0}, 0.1, 0.2, 2.5)));
  EXPECT_NEAR(plain.begin.y, 0, kEps);
  EXPECT_NEAR(plain.bottom, 2.3, kEps);
  EXPECT_TRUE(plain.outline.vertices.empty());
}

TEST_F(PlankBoxTest, AnImageIsReadOnlyAsFarAsItsPointsGo) {
  HostProfileImage image{BMAllocateHandle(2 * sizeof(HostImageItem), 0, 0),
                         BMAllocateHandle(4 * sizeof(API_Coord), 0, 0)};
  auto* items = reinterpret_cast<HostImageItem*>(*image.items);
  auto* points = reinterpret_cast<API_Coord*>(*image.points);
  const API_Coord square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::copy(std::begin(square), std::end(square), points);
  items[0] = Item(HostImageItemKind::Line, 0, 2);
  items[1] = Item(HostImageItemKind::Hatch, 0, 4);
  CFrameElemBox box;
  EXPECT_TRUE(GetFirstHatchOutline(image, box));
  EXPECT_EQ(box.outline.vertices.size(), 5u);
  for (const HostImageItem& bad : {Item(HostImageItemKind::Hatch, 1, 4), Item(HostImageItemKind::Hatch, -1, 2),
                                   Item(HostImageItemKind::Hatch, 0, -3)}) {
    items[1] = bad;
    EXPECT_FALSE(GetFirstHatchOutline(image, box));
    EXPECT_TRUE(box.outline.vertices.empty());
  }
  items[1] = Item(HostImageItemKind::Line, 0, 2);
  EXPECT_FALSE(GetFirstHatchOutline(image, box)) << "no hatch";
  BMKillHandle(&image.items);
  BMKillHandle(&image.points);
}

TEST_F(PlankBoxTest, AConvertedBeamPointsEastUnlessItHasAProfile) {
  CFrameOpEnv env;
  const auto plain = Convert(Create(SpHost::MakeBeam({4, 1}, {0, 1}, 0.1, 0.2, 2.5)));
  ASSERT_NE(plain, nullptr);
  CFramePlankFrame f = Frame(*plain);
  EXPECT_NEAR(f.S.x, 0, kEps);
  EXPECT_NEAR(f.S.y, 1, kEps);
  EXPECT_NEAR(f.S.z, 2.3, kEps);
  EXPECT_NEAR(f.X.x, 1, kEps);
  EXPECT_NEAR(f.L, 4, kEps);
  EXPECT_NEAR(f.W, 0.1, kEps);
  EXPECT_NEAR(f.H, 0.2, kEps);
  EXPECT_TRUE(IsNullGuid(plain->Guid())) << "not saved";

  const Int32 profile = Profile({{-0.05, -0.2}, {0.05, -0.2}, {0.05, 0}, {-0.05, 0}});
  const auto profiled = Convert(Create(SpHost::MakeBeam({4, 1}, {0, 1}, 0.1, 0.2, 2.5), profile));
  ASSERT_NE(profiled, nullptr);
  f = Frame(*profiled);
  EXPECT_NEAR(f.S.x, 4, kEps);
  EXPECT_NEAR(f.X.x, -1, kEps);
  EXPECT_NEAR(f.S.z, 2.3, kEps);
  kl::CParamArrayRef table;
  ASSERT_TRUE(profiled->GetParams().GetArrayParam("iMatProfileTbl", table));
  ASSERT_EQ(table.Rows(), 5) << "four corners and the closing row";
  EXPECT_EQ(table.GetNum(4, 2), -1);
  EXPECT_NEAR(table.GetNum(0, 1), 0, kEps) << "the section's bottom at 0";
  double lines = -1;
  profiled->GetParams().GetNum("iColLines", lines);
  EXPECT_EQ(lines, 0);

  // A material's section, its top at the beam's top.
  const auto sized = Convert(Create(SpHost::MakeBeam({0, 1}, {4, 1}, 0.1, 0.2, 2.5)), "C24-45x145", 1);
  ASSERT_NE(sized, nullptr);
  f = Frame(*sized);
  EXPECT_NEAR(f.W, 0.045, kEps);
  EXPECT_NEAR(f.H, 0.145, kEps);
  EXPECT_NEAR(f.S.z + f.H, 2.5, kEps);
  // Greater measure to width lays the section flat.
  const auto flat = Convert(Create(SpHost::MakeBeam({0, 1}, {4, 1}, 0.1, 0.2, 2.5)), nullptr, 3, true);
  f = Frame(*flat);
  EXPECT_NEAR(f.W, 0.2, kEps);
  EXPECT_NEAR(f.H, 0.1, kEps);
  // Nothing for elements without a box.
  EXPECT_EQ(Convert(Test().Create(SpHost::MakeText({0, 0}, "Hall", 1))), nullptr);
}

TEST_F(PlankBoxTest, AConvertedColumnStandsVerticalAndIsSavedByTheClose) {
  SpHost::Element e = SpHost::MakeColumn({1, 2}, 0.3, 0.2, 2.7);
  e.rec.column().axisRotationAngle = 0.5;
  const API_Guid column = Create(e);
  API_Guid made{};
  {
    CFrameOpEnv env;
    std::unique_ptr<CFramePlankHandlerPlank> plank = Convert(column);
    ASSERT_NE(plank, nullptr);
    CFramePlankHandlerPlank& p = *plank;
    env.GetContainer().Add(std::move(plank));
    ASSERT_TRUE(env.Close());
    made = p.Guid();
  }
  ASSERT_FALSE(IsNullGuid(made));
  CFrameOpEnv env;
  CFramePlankHandlerPlank& plank = coretest::TimberFixture::Timber(GetPlankX(made, true));
  const CFramePlankFrame f = Frame(plank);
  EXPECT_NEAR(f.X.z, 1, kEps) << "vertical";
  EXPECT_NEAR(f.L, 2.7, kEps);
  EXPECT_NEAR(f.S.x, 1 + 0.15 * std::cos(0.5), kEps);
  EXPECT_NEAR(f.S.y, 2 + 0.15 * std::sin(0.5), kEps);
  EXPECT_NEAR(f.W, 0.2, kEps);
  EXPECT_NEAR(f.H, 0.3, kEps);
  // The section lies where the column's does.
  API_Box3D host{}, mine{};
  const HostElementRecord columnRec = Record(column);
  ASSERT_EQ(HostDatabase_GetElementBox(&columnRec.header, &host), NoError);
  plank.GetBounds3D(mine);
  EXPECT_NEAR(mine.zMin, host.zMin, 1e-6);
  EXPECT_NEAR(mine.zMax, host.zMax, 1e-6);
}

TEST_F(PlankBoxTest, WallsAndRoofsConvertAlongTheirAxes) {
  CFrameOpEnv env;
  // A 0.1 x 2.5 wall drawn westwards: reversed, and laid with its smaller or its
  // greater measure as the width.
  const API_Guid wall = Test().Create(SpHost::MakeWall({5, 0}, {0, 0}, 0.1, 2.5));
  for (bool greaterToWidth : {false, true}) {
    SCOPED_TRACE(greaterToWidth);
    const auto plank = Convert(wall, nullptr, 3, greaterToWidth);
    ASSERT_NE(plank, nullptr);
    const CFramePlankFrame f = Frame(*plank);
    EXPECT_NEAR(f.X.x, 1, kEps) << "pointing east";
    EXPECT_NEAR(f.L, 5, kEps);
    EXPECT_NEAR(f.W, greaterToWidth ? 2.5 : 0.1, kEps);
    EXPECT_NEAR(f.H, greaterToWidth ? 0.1 : 2.5, kEps);
    // The same solid either way: it still spans the wall's height and thickness.
    API_Box3D b{};
    plank->GetBounds3D(b);
    EXPECT_NEAR(b.zMin, 0, kEps);
    EXPECT_NEAR(b.zMax, 2.5, kEps);
    EXPECT_NEAR(b.yMax - b.yMin, 0.1, kEps);
  }

  // A 30° roof over x 1 .. 5 rising right of its pivot line: its axis up the slope.
  SpHost::Element e = SpHost::MakeRoof({{1, 0}, {5, 0}, {5, 4}, {1, 4}}, {0, 0}, {0, 4}, 3.0, Pi / 6, 0.2);
  e.rec.roof().risesRight = 1;
  const API_Guid roof = Test().Create(e);
  const CFrameElemBox box = Box(roof);
  EXPECT_NEAR(box.length, 4, kEps) << "in plan";
  EXPECT_NEAR(box.columnLength, 4 / std::cos(Pi / 6), kEps);
  EXPECT_NEAR(box.tilt, Pi / 6, kEps);
  EXPECT_NEAR(box.width, 4, kEps);
  EXPECT_NEAR(box.bottom, 3 + std::tan(Pi / 6), kEps);
  const auto plank = Convert(roof, nullptr, 3, true);
  ASSERT_NE(plank, nullptr);
  const CFramePlankFrame f = Frame(*plank);
  EXPECT_NEAR(f.L, 4 / std::cos(Pi / 6), kEps);
  EXPECT_NEAR(f.S.x, 1, kEps);
  EXPECT_NEAR(f.S.z, 3 + std::tan(Pi / 6), kEps);
  EXPECT_NEAR(f.E.z, 3 + 5 * std::tan(Pi / 6), kEps);
}

// Filling a plank list from host elements: an element of no plank kind is left
// out, but a host read that fails on the way (the element's parameters or memo,
// an opening's wall) fails the fill: taken for "no plank", it would quietly
// shorten the list. The sweep compares every run's list with the clean run's.
TEST_F(PlankBoxTest, AFailedReadFailsAListFillThatOnlyLeavesOutElementsOfNoKind) {
  const API_Guid wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.2, 2.7));
  const Int32 window =
      Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1, 1));
  const Int32 chair = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Object, u"Chair", GS::Guid::Generate(), 1, 1,
                                                            {SpHost::NumberParam("seat", HostParType::Length, 0.45)}));
  const std::vector<API_Guid> planks = {
      wall,
      Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, window, 2.0, 1.2, 1.4, 0.9)),
      Steel(1, {}),
      Test().Create(SpHost::MakeColumn({1, 2}, 0.3, 0.2, 2.7)),
      Test().Create(SpHost::MakeBeam({0, 0}, {4, 0}, 0.1, 0.2, 2.5)),
      Test().Create(SpHost::MakeSlab({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 3.0, 0.25))};
  std::vector<API_Guid> all = planks;
  all.push_back(Test().Create(SpHost::MakeObject(chair, {0, 0}, 0, 1, 1)));
  all.push_back(Test().Create(SpHost::MakeText({0, 0}, "Hall", 1)));
  kl::CElemListHolder list;
  ASSERT_EQ(list.AddGuidVector(all), NoError);

  const auto fill = [&](std::string& listed) {
    CFrameOpEnv env;
    CFramePlankList found;
    found.AddFromList(list, true, nullptr, nullptr, 0);
    std::set<std::string> guids;
    for (const CFramePlankList::Entry& e : found.Entries()) guids.insert(GS::Guid(e.plank->Guid()).ToString());
    for (const std::string& g : guids) listed += g + " ";
    return true;
  };
  std::string listed, expected;
  ASSERT_TRUE(fill(listed));
  std::set<std::string> guids;
  for (const API_Guid& g : planks) guids.insert(GS::Guid(g).ToString());
  for (const std::string& g : guids) expected += g + " ";
  EXPECT_EQ(listed, expected) << "every element with a box, not the chair or the text";

  EXPECT_GT(Sweep(fill).failures, 0u);

  // One element at a time: its failed read throws with the host's code.
  for (const API_Guid& g : {planks[2], planks[3], planks[5]}) {
    CFrameOpEnv env;
    CFramePlankList found;
    HostElementRecord record = Record(g);
    Host().FailFunction(HostAPI::Slot::HostElementLeaseParams, APIERR_MEMFULL, 1);  // read as before, then
    Host().FailFunction(HostAPI::Slot::HostElementGetMemo, APIERR_MEMFULL, 1);
    try {
      found.AddElem(record, 0);
      ADD_FAILURE() << "no exception";
    } catch (const kl::CAcadException& e) {
      EXPECT_EQ(e.errorCode, APIERR_MEMFULL);
    }
    Host().ClearFaults();
  }
}

}  // namespace
