// An element's box as the host answers it ('CABO', a 3D info, a click in 3D) is
// kept between changes, and is always the box the element's bodies give now: each
// case asks for a box (so that it is kept), changes the element or what its box
// reads (its wall, its library part, its story), and asks again; an undo gives
// back the box of before and a redo the box of after. The bodies of the 3D model,
// kept by the same rules, follow each change too.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Bounds.hpp"
#include "ElementIndexes.hpp"
#include "GSRoot/RealMath.hpp"
#include "SpTest/TestHost.hpp"

namespace {

using namespace SpHost;

bool Same(const API_Box3D& a, const API_Box3D& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A wall with a door, a chair whose part gives no height (the part's default
// decides it when it gets one), a timber plank, and a column on a second story.
struct ElementBoxCacheTest : SpTest::HostFixture {
  void SetUp() override {
    HostFixture::SetUp();
    const Int32 door = Test().AddLibPart(MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 0.9, 2.1));
    chairPart = Test().AddLibPart(MakeLibPart(HostLibType::Object, u"Chair", GS::Guid::Generate(), 0.5, 0.5));
    Host().MutableDb().stories.push_back(Story{1, 3.0, 3.0, u"Upper"});
    wall = Test().Create(MakeWall({0, 0}, {6, 0}, 0.3, 2.7));
    doorOf = Test().Create(MakeOpening(HostElemType::Door, wall, door, 2.0, 0.9, 2.1, 0.0));
    chair = Test().Create(MakeObject(chairPart, {8, 1}, 0.0, 0.5, 0.5));
    const Int32 plankPart = Test().TimberPlankPart();
    Element e = MakeObject(plankPart, {0, 3}, 0.0, 4.0, 0.145);
    e.memo().params = Host().Db().FindLibPart(plankPart)->params;
    for (Param& p : e.memo().params.Edit()) {
      if (p.Name() == "iEndX") p.rec.value.real = 4.0;
      if (p.Name() == "iWidth") p.rec.value.real = 0.045;
      if (p.Name() == "iHeight") p.rec.value.real = 0.145;
    }
    plank = Test().Create(e);
    upper = Test().Create(MakeColumn({10, 10}, 0.3, 0.3, 2.5, 1));
  }
  // The box through the add-on's call, and derived afresh from the bodies.
  API_Box3D Asked(const API_Guid& g) {
    API_Box3D box{};
    EXPECT_EQ(HostDatabase_GetElementBox(&Host().Db().Find(g)->rec.header(), &box), NoError);
    return box;
  }
  API_Box3D Fresh(const API_Guid& g) {
    API_Box3D box{};
    EXPECT_TRUE(ElementBounds(Host().Db(), *Host().Db().Find(g), box));
    return box;
  }
  // The box of the element's bodies in the 3D model, read through the table.
  API_Box3D ModelBox(const API_Guid& g) {
    API_Box3D box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    HostElem3DInfo info{};
    EXPECT_EQ(HostElementGet3DInfo(&g, &info), NoError);
    for (Int32 b = info.fbody; b <= info.lbody; ++b) {
      Host3DComponent body{};
      body.header.typeID = Host3DKind::Body;
      body.header.index = b;
      EXPECT_EQ(Host3DGetComponent(&body), NoError);
      const auto& t = body.body.tranmat;
      for (Int32 v = 1; v <= body.body.nVert; ++v) {
        Host3DComponent c{};
        c.header.typeID = Host3DKind::Vertex;
        c.header.index = v;
        c.header.bodyIndex = b;
        EXPECT_EQ(Host3DGetComponent(&c), NoError);
        const double at[3] = {t[0][0] * c.vert.x + t[0][1] * c.vert.y + t[0][2] * c.vert.z + t[0][3],
                              t[1][0] * c.vert.x + t[1][1] * c.vert.y + t[1][2] * c.vert.z + t[1][3],
                              t[2][0] * c.vert.x + t[2][1] * c.vert.y + t[2][2] * c.vert.z + t[2][3]};
        box = {std::min(box.xMin, at[0]), std::min(box.yMin, at[1]), std::min(box.zMin, at[2]),
               std::max(box.xMax, at[0]), std::max(box.yMax, at[1]), std::max(box.zMax, at[2])};
      }
    }
    return box;
  }
  Int32 chairPart = 0;
  API_Guid wall{}, doorOf{}, chair{}, plank{}, upper{};
};

TEST_F(ElementBoxCacheTest, ABoxKeptIsTheBoxOfNowAfterEveryChangeOfWhatItReads) {
  struct Case {
    const char* name;
    API_Guid ElementBoxCacheTest::*watched;
    bool command;  // a command of its own, undone and redone; else a direct edit of the model
    std::function<void(Model&, ElementBoxCacheTest&)> change;
  };
  const Case cases[] = {
      {"the door's wall moved", &ElementBoxCacheTest::doorOf, true,
       [](Model& m, ElementBoxCacheTest& t) {
         Element w = *m.Find(t.wall);
         w.rec.wall().begC.y += 2.0;
         w.rec.wall().endC.y += 2.0;
         m.Replace(w);
       }},
      {"the door's wall made lower than the door", &ElementBoxCacheTest::doorOf, true,
       [](Model& m, ElementBoxCacheTest& t) {
         Element w = *m.Find(t.wall);
         w.rec.wall().height = 1.5;
         m.Replace(w);
       }},
      {"the plank's width parameter", &ElementBoxCacheTest::plank, true,
       [](Model& m, ElementBoxCacheTest& t) {
         Element e = *m.Find(t.plank);
         for (Param& p : e.memo().params.Edit())
           if (p.Name() == "iWidth") p.rec.value.real = 0.2;
         m.Replace(e);
       }},
      {"the chair's part given a height", &ElementBoxCacheTest::chair, true,
       [](Model& m, ElementBoxCacheTest& t) {
         m.EditLibrary()[size_t(t.chairPart - 1)].params = {NumberParam("ZZYZX", HostParType::Length, 2.5)};
       }},
      {"the chair's part edited outside a command", &ElementBoxCacheTest::chair, false,
       [](Model& m, ElementBoxCacheTest& t) {
         for (Param& p : m.EditLibrary()[size_t(t.chairPart - 1)].params.Edit()) p.rec.value.real = 0.75;
       }},
      {"the upper story raised", &ElementBoxCacheTest::upper, true,
       [](Model& m, ElementBoxCacheTest&) { m.stories[1].level = 3.2; }},
      {"the stories numbered anew, their levels kept", &ElementBoxCacheTest::upper, false,
       [](Model& m, ElementBoxCacheTest&) {
         m.stories[0].index = -1;
         m.stories[1].index = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const API_Guid g = this->*c.watched;
    const API_Box3D before = Asked(g);
    ASSERT_TRUE(Same(before, Asked(g)));
    if (c.command) {
      ASSERT_EQ(Host().Run(c.name,
                           [&](Model& m) {
                             c.change(m, *this);
                             return NoError;
                           }),
                NoError);
    } else {
      c.change(Host().MutableDb(), *this);
    }
    // 3D info asked first brings the index up to date itself.
    HostElem3DInfo info{};
    ASSERT_EQ(HostElementGet3DInfo(&g, &info), NoError);
    const API_Box3D after = Asked(g);
    EXPECT_TRUE(Same(after, Fresh(g)));
    EXPECT_FALSE(Same(after, before)) << "the change moves the box";
    EXPECT_TRUE(Same(info.bounds, after));
    ASSERT_EQ(HostElementGet3DInfo(&g, &info), NoError);
    EXPECT_TRUE(Same(info.bounds, after));
    const API_Box3D bodies = ModelBox(g);  // the 3D model's bodies follow as well
    const double got[] = {bodies.xMin, bodies.yMin, bodies.zMin, bodies.xMax, bodies.yMax, bodies.zMax};
    const double want[] = {after.xMin, after.yMin, after.zMin, after.xMax, after.yMax, after.zMax};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << "coordinate " << k;
    if (!c.command) continue;
    ASSERT_EQ(Host().Undo(), NoError);
    EXPECT_TRUE(Same(Asked(g), before)) << "undone";
    ASSERT_EQ(Host().Redo(), NoError);
    EXPECT_TRUE(Same(Asked(g), after)) << "redone";
  }
}

// A copy of an element in the making is bounded as it is, not as the stored
// element with its GUID was.
TEST_F(ElementBoxCacheTest, ACopyInTheMakingIsBoundedAsItIs) {
  const API_Box3D stored = Asked(wall);
  Element copy = *Host().Db().Find(wall);
  copy.rec.wall().height = 5.0;
  API_Box3D box{};
  ASSERT_TRUE(Host().Db().Indexes().bounds.BoundsOf(Host().Db(), copy, box));
  EXPECT_NEAR(box.zMax, 5.0, 1e-12);
  EXPECT_TRUE(Same(Asked(wall), stored));
}

}  // namespace
