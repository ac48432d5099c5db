// Profile attributes with a vector image: reached from a profiled column or beam
// segment and from the attribute's definition, transformed by the host, kept by
// the project file; the column record's slanted flag and own rotation, a beam's
// slant and section turn, and the side a single-plane roof rises to.
#include <cmath>
#include <cstring>

#include "GSRoot/Memory.hpp"
#include "GSRoot/RealMath.hpp"
#include "SpTest/TestHost.hpp"

namespace {

template <class T>
std::vector<T> Vector(GSHandle h) {
  std::vector<T> out;
  if (h == nullptr) return out;
  out.resize(size_t(BMGetHandleSize(h)) / sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), *h, out.size() * sizeof(T));
  return out;
}

HostImageItem Item(Int32 kind, Int32 first, Int32 count) {
  HostImageItem item{};
  item.kind = kind;
  item.firstPoint = first;
  item.nPoints = count;
  item.pen = 1;
  return item;
}

struct ProfileImageTest : SpTest::HostFixture {
  void SetUp() override {
    HostFixture::SetUp();
    // A line first, then two hatches: a 0.1 x 0.2 rectangle and a triangle.
    SpHost::Attribute a;
    std::strcpy(a.rec.header.name, "Glulam 100x200");
    a.imageItems = {Item(HostImageItemKind::Line, 0, 2), Item(HostImageItemKind::Hatch, 2, 4),
                    Item(HostImageItemKind::Hatch, 6, 3)};
    a.imagePoints = {{-1, -1}, {1, 1}, {0, 0}, {0.1, 0}, {0.1, 0.2}, {0, 0.2}, {0, 0}, {1, 0}, {0, 1}};
    profile = Host().MutableDb().AddAttribute(HostAttrType::Profile, a);
  }

  // A column or beam whose first segment is profiled (or not); the segment's GUID.
  API_Guid Segment(SpHost::Element e, bool profiled) {
    std::vector<HostSegmentRecord>& segs =
        e.Type() == HostElemType::Column ? e.memo().columnSegments : e.memo().beamSegments;
    segs[0].seg.sectionKind = profiled ? 1 : 0;
    segs[0].seg.profileAttr = profile;
    const API_Guid g = Test().Create(e);
    const SpHost::Element& stored = *Host().Db().Find(g);
    return (e.Type() == HostElemType::Column ? stored.memo().columnSegments : stored.memo().beamSegments)[0].seg.guid;
  }

  Int32 profile = 0;
};

TEST_F(ProfileImageTest, AProfiledSegmentGivesItsProfilesImageItemsInOrder) {
  for (bool column : {true, false}) {
    const API_Guid seg = Segment(column ? SpHost::MakeColumn({1, 2}, 0.1, 0.2, 2.7)
                                        : SpHost::MakeBeam({0, 0}, {4, 0}, 0.1, 0.2, 2.5),
                                 true);
    HostElementMemo memo{};
    ASSERT_EQ(HostElementGetMemo(&seg, &memo, HostMemoMask::CustomProfile), NoError);
    const std::vector<HostImageItem> items = Vector<HostImageItem>(memo.customProfile.items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, HostImageItemKind::Line);
    EXPECT_EQ(items[1].kind, HostImageItemKind::Hatch);
    EXPECT_EQ(items[1].firstPoint, 2);
    EXPECT_EQ(items[1].nPoints, 4);
    const std::vector<API_Coord> points = Vector<API_Coord>(memo.customProfile.points);
    ASSERT_EQ(points.size(), 9u);
    EXPECT_DOUBLE_EQ(points[4].y, 0.2);
    ASSERT_EQ(HostElementMemoDispose(&memo), NoError);
    EXPECT_EQ(memo.customProfile.items, nullptr);
  }
  // Not profiled, or asked without the part: no image.
  const API_Guid plain = Segment(SpHost::MakeColumn({5, 5}, 0.2, 0.2, 2.7), false);
  HostElementMemo memo{};
  ASSERT_EQ(HostElementGetMemo(&plain, &memo, HostMemoMask::CustomProfile), NoError);
  EXPECT_EQ(memo.customProfile.items, nullptr);
  const API_Guid profiled = Segment(SpHost::MakeColumn({6, 5}, 0.2, 0.2, 2.7), true);
  ASSERT_EQ(HostElementGetMemo(&profiled, &memo, HostMemoMask::All), NoError);
  EXPECT_EQ(memo.customProfile.items, nullptr) << "All does not include the image";
}

TEST_F(ProfileImageTest, TheDefinitionHoldsTheImageAndTheHostTransformsIt) {
  HostAttributeDefinition def{};
  ASSERT_EQ(HostAttributeGetDefinition(HostAttrType::Profile, profile, &def), NoError);
  HostProfileImage image{def.items, def.points};
  // A column's turn: x' = -(0.3 / 0.1) y, y' = -(0.4 / 0.2) x.
  HostTransform2D t{{0, -3, 0, -2, 0, 0}};
  ASSERT_EQ(HostProfileImageTransform(&image, &t), NoError);
  const std::vector<API_Coord> points = Vector<API_Coord>(image.points);
  ASSERT_EQ(points.size(), 9u);
  EXPECT_DOUBLE_EQ(points[4].x, -0.6);
  EXPECT_DOUBLE_EQ(points[4].y, -0.2);
  EXPECT_EQ(Vector<HostImageItem>(image.items).size(), 3u) << "the items stay";
  EXPECT_EQ(HostProfileImageTransform(nullptr, &t), APIERR_BADPARS);
  EXPECT_EQ(HostProfileImageTransform(&image, nullptr), APIERR_BADPARS);
  BMKillHandle(&image.items);
  BMKillHandle(&image.points);
  HostProfileImage none{};
  EXPECT_EQ(HostProfileImageTransform(&none, &t), NoError) << "an empty image has nothing to move";

  // Other attributes have no image.
  ASSERT_EQ(HostAttributeGetDefinition(HostAttrType::Pen, 1, &def), NoError);
  EXPECT_EQ(def.points, nullptr);
}

TEST_F(ProfileImageTest, TheProjectFileKeepsTheImage) {
  const std::string path = Test().Root() + "profiles.spproj";
  ASSERT_EQ(Host().SaveProject(path), NoError);
  Host().MutableDb().FindAttribute(HostAttrType::Profile, profile)->imagePoints.clear();
  std::string error;
  ASSERT_EQ(Host().LoadProject(path, &error), NoError) << error;
  const SpHost::Attribute* back = Host().Db().FindAttribute(HostAttrType::Profile, profile);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->imageItems.size(), 3u);
  ASSERT_EQ(back->imagePoints.size(), 9u);
  EXPECT_DOUBLE_EQ(back->imagePoints[8].y, 1.0);
}

TEST_F(ProfileImageTest, TheColumnRecordCarriesItsSlantAndOwnRotation) {
  SpHost::Element e = SpHost::MakeColumn({0, 0}, 0.2, 0.2, 2.7);
  e.rec.column().isSlanted = 1;
  e.rec.column().ownRotation = 0.25;
  e.rec.column().axisRotationAngle = 0.5;
  const API_Guid g = Test().Create(e);
  HostElementRecord rec{};
  rec.header.guid = g;
  ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
  EXPECT_EQ(rec.column.isSlanted, 1);
  EXPECT_DOUBLE_EQ(rec.column.ownRotation, 0.25);

  HostElementMask mask{};
  rec.column.isSlanted = 0;
  mask.column.isSlanted = 0xFF;
  ASSERT_EQ(HostElementChange(&rec, &mask, nullptr, 0, false), NoError);
  EXPECT_EQ(Host().Db().Find(g)->rec.column().isSlanted, 0);

  // The tools' columns and beams draw with the first pen and line type.
  for (Int32 type : {HostElemType::Column, HostElemType::Beam}) {
    HostElementRecord tool{};
    tool.header.typeID = type;
    ASSERT_EQ(HostElementGetDefaults(&tool, nullptr), NoError);
    EXPECT_EQ(type == HostElemType::Column ? tool.column.pen : tool.beam.pen, 1) << type;
    EXPECT_EQ(type == HostElemType::Column ? tool.column.ltypeInd : tool.beam.ltypeInd, 1) << type;
  }

  // A user's turn turns the column as a whole: its own rotation stays its own.
  ASSERT_EQ(Host().UserRotate({g}, {0, 0}, 1.0), NoError);
  EXPECT_NEAR(Host().Db().Find(g)->rec.column().axisRotationAngle, 1.5, 1e-12);
  EXPECT_DOUBLE_EQ(Host().Db().Find(g)->rec.column().ownRotation, 0.25);
}

}  // namespace

namespace {

// A slanted beam rises along its axis from its begin point and ends above its end
// point; its profile angle turns the section about the axis.
TEST_F(ProfileImageTest, TheBeamRecordCarriesItsSlantAndProfileAngleAndItsBodyFollows) {
  SpHost::Element e = SpHost::MakeBeam({0, 0}, {4, 0}, 0.1, 0.2, 2.5);
  e.rec.beam().isSlanted = 1;
  e.rec.beam().slantAngle = std::atan(0.5);
  const API_Guid g = Test().Create(e);
  API_Box3D box{};
  ASSERT_EQ(HostDatabase_GetElementBox(&Host().Db().Find(g)->rec.header(), &box), NoError);
  EXPECT_NEAR(box.zMax, 2.5 + 4 * 0.5, 1e-9) << "the top edge ends above endC";
  EXPECT_NEAR(box.xMin, 0.0, 1e-9);
  EXPECT_NEAR(box.yMax, 0.05, 1e-9);

  HostElementRecord rec{};
  rec.header.guid = g;
  ASSERT_EQ(ACAPI_Element_Get(&rec, 0), NoError);
  EXPECT_EQ(rec.beam.isSlanted, 1);
  HostElementMask mask{};
  rec.beam.isSlanted = 0;
  rec.beam.profileAngle = GS::Pi / 2;  // the 0.1 x 0.2 section on its side
  mask.beam.isSlanted = 0xFF;
  std::memset(&mask.beam.profileAngle, 0xFF, sizeof mask.beam.profileAngle);
  ASSERT_EQ(HostElementChange(&rec, &mask, nullptr, 0, false), NoError);
  EXPECT_EQ(Host().Db().Find(g)->rec.beam().isSlanted, 0);
  EXPECT_DOUBLE_EQ(Host().Db().Find(g)->rec.beam().profileAngle, GS::Pi / 2);
  EXPECT_DOUBLE_EQ(Host().Db().Find(g)->rec.beam().slantAngle, std::atan(0.5));
  ASSERT_EQ(HostDatabase_GetElementBox(&Host().Db().Find(g)->rec.header(), &box), NoError);
  EXPECT_NEAR(box.zMax - box.zMin, 0.1, 1e-9);
  EXPECT_NEAR(box.yMax - box.yMin, 0.2, 1e-9);
}

}  // namespace

namespace {

// A single-plane roof rises to the left of its pivot line, or to its right with
// risesRight; a mirror keeps it rising on the mirrored side.
TEST_F(ProfileImageTest, ASinglePlaneRoofRisesToTheSideItsRecordNames) {
  const double slope = GS::Pi / 6;
  // The outline lies 1 to 5 right of the pivot line (0, 0) -> (0, 4) ... x from 1 to 5.
  auto roof = [&](bool right) {
    SpHost::Element e = SpHost::MakeRoof({{1, 0}, {5, 0}, {5, 4}, {1, 4}}, {0, 0}, {0, 4}, 3.0, slope, 0.2);
    e.rec.roof().risesRight = right ? 1 : 0;
    return Test().Create(e);
  };
  auto box = [&](const API_Guid& g) {
    API_Box3D b{};
    EXPECT_EQ(HostDatabase_GetElementBox(&Host().Db().Find(g)->rec.header(), &b), NoError);
    return b;
  };
  const API_Box3D left = box(roof(false)), right = box(roof(true));
  const double t = std::tan(slope), thick = 0.2 / std::cos(slope);
  EXPECT_NEAR(left.zMin, 3.0 - 5 * t, 1e-9) << "falls to the right, away from the pivot line";
  EXPECT_NEAR(left.zMax, 3.0 - 1 * t + thick, 1e-9);
  EXPECT_NEAR(right.zMin, 3.0 + 1 * t, 1e-9) << "rises to the right";
  EXPECT_NEAR(right.zMax, 3.0 + 5 * t + thick, 1e-9);

  const API_Guid g = roof(true);
  ASSERT_EQ(Host().UserMirror({g}, {0, 0}, {0, 1}), NoError);  // x -> -x: the outline now left of the line
  const API_Box3D mirrored = box(g);
  EXPECT_NEAR(mirrored.xMin, -5.0, 1e-9);
  EXPECT_NEAR(mirrored.zMin, right.zMin, 1e-9) << "still rising away from the pivot line";
  EXPECT_NEAR(mirrored.zMax, right.zMax, 1e-9);
}

}  // namespace
