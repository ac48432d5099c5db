// The table of element kinds: change masks take the fields its record views list,
// library parts with a registered look draw themselves in plan and 3D, every arc
// costs a bounded number of chords.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"
#include "FieldMask.hpp"
#include "GSRoot/RealMath.hpp"
#include "LibPartLooks.hpp"
#include "SpHost/ArcChords.hpp"

namespace {

using namespace SpHost;

// For every kind and every field its view lists: a mask marking the field's first
// byte takes the whole field when the field is Whole, that byte alone otherwise.
TEST(ElementKinds, MasksTakeTheFieldsTheViewsList) {
  int checked = 0;
  for (Int32 type = 1; type <= HostElemType::Last; ++type) {
    const ElementKind& kind = KindOf(type);
    for (int i = 0; i < kind.fieldCount; ++i) {
      const HostRecordField& f = kind.fields[i];
      HostElementRecord target{}, source{};
      target.header.typeID = source.header.typeID = type;
      std::memset(source.bytes + f.offset, 0x5A, f.size);
      HostElementMask mask{};
      mask.bytes[f.offset] = 0xFF;
      ApplyMask(target, source, mask);
      const size_t taken = f.mask == HostFieldMask::Whole ? f.size : 1;
      for (size_t b = 0; b < f.size; ++b)
        EXPECT_EQ(target.bytes[f.offset + b], b < taken ? 0x5A : 0) << "type " << type << " field " << f.name;
      ++checked;
    }
  }
  EXPECT_GT(checked, 150) << "the views' fields are registered with their kinds";
}

TEST(ElementKinds, TheTableIsWhole) {
  for (Int32 type = 0; type <= HostElemType::Last + 1; ++type) {
    const ElementKind& kind = KindOf(type);
    if (kind.look != nullptr) {
      EXPECT_NE(kind.plan.cls[0], 0) << "type " << type << " has a look but no class in pictures";
    }
    EXPECT_EQ(kind.segments != nullptr, kind.segmentType != 0) << "type " << type;
  }
  EXPECT_EQ(KindOf(-1).look, nullptr);
  EXPECT_EQ(KindOf(HostElemType::Last + 1).type, 0);
}

// A plank: its plan look is a line along its length, its body a thin box, both from
// its parameters (the element's A).
void PlankLook(PlanBuilder& b, const LibPart&) {
  const HostObjectPart& o = b.elem.rec.object();
  b.Line(o.pos, {o.pos.x + o.xRatio, o.pos.y});
}

void PlankBodies(const Model&, const Element& e, const LibPart&, std::vector<Body3D>& out) {
  MeshBuilder mesh;
  if (AddBox(mesh, 0, e.rec.object().xRatio, 0, 0.05, 0, 0.02)) out.push_back(Finish(mesh, e));
}

TEST(ElementKinds, RegisteredLibraryPartsDrawThemselves) {
  Model m = Model::Fresh();
  const GS::Guid plankGuid = GS::Guid::Generate();
  const Int32 plank = m.AddLibPart(MakeLibPart(HostLibType::Object, u"Plank", plankGuid, 1.0, 1.0));
  const Int32 box = m.AddLibPart(MakeLibPart(HostLibType::Object, u"Crate", GS::Guid::Generate(), 1.0, 1.0));
  Element e = MakeObject(plank, {1, 2}, 0.0, 3.0, 0.2);
  m.Add(e);
  Element other = MakeObject(box, {0, 0}, 0.0, 1.0, 1.0);
  m.Add(other);

  for (bool byName : {true, false}) {
    SCOPED_TRACE(byName ? "by name" : "by GUID");
    if (byName)
      RegisterLibPartLook("Plank", {PlankLook, PlankBodies});
    else
      RegisterLibPartLook(plankGuid, {PlankLook, PlankBodies});
    const std::vector<Primitive> prims = ElementPrimitives(m, e, 100.0);
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].rec.header.typeID, HostPrimKind::Line);
    EXPECT_DOUBLE_EQ(prims[0].rec.line.c2.x, 4.0);
    std::vector<Body3D> bodies;
    ElementBodies(m, e, {}, bodies);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].elem, e.rec.header().guid);
    // Other parts keep the box.
    ASSERT_EQ(ElementPrimitives(m, other, 100.0).size(), 1u);
    EXPECT_EQ(ElementPrimitives(m, other, 100.0)[0].rec.header.typeID, HostPrimKind::Polygon);
    EXPECT_TRUE(byName ? UnregisterLibPartLook("Plank") : UnregisterLibPartLook(plankGuid));
  }
  EXPECT_EQ(ElementPrimitives(m, e, 100.0)[0].rec.header.typeID, HostPrimKind::Polygon) << "back to the box";
  EXPECT_FALSE(UnregisterLibPartLook("Plank"));
}

TEST(ArcChords, CountIsBoundedWhateverTheAngle) {
  constexpr double kPi = GS::Pi;
  const struct {
    double angle;
    int chords;
  } cases[] = {
      {kPi, 16},
      {-kPi, 16},
      {1e-12, 1},
      {4e7, kMaxArcChords},
      {1e300, kMaxArcChords},
      {-std::numeric_limits<double>::infinity(), kMaxArcChords},
      {std::numeric_limits<double>::quiet_NaN(), kMaxArcChords},
  };
  for (const auto& c : cases) EXPECT_EQ(ArcChordCount(c.angle, kPi / 16), c.chords) << c.angle;
  EXPECT_EQ(ArcChordCount(0.0, kPi / 16, 2), 2) << "at least `least`";
  // Angles past a full turn (or not finite) make a straight edge.
  for (double angle : {4e7, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    const std::vector<API_Coord> pts = ArcEdgePoints({0, 0}, {2, 0}, angle, kPi / 16);
    ASSERT_EQ(pts.size(), 1u) << angle;
    EXPECT_EQ(pts[0].x, 2.0);
  }
  // A half circle ends on its end point with every point on the circle.
  const std::vector<API_Coord> half = ArcEdgePoints({0, 0}, {2, 0}, kPi, kPi / 16);
  ASSERT_EQ(half.size(), 16u);
  for (const API_Coord& p : half) EXPECT_NEAR(std::hypot(p.x - 1, p.y), 1.0, 1e-12);
  EXPECT_EQ(half.back().x, 2.0);
}

// Looks read a part's parameters by name: the element's own before the part's
// defaults, ASCII case not counting, and a name that fills the record's whole field
// (no terminating zero) matched exactly, neither by a prefix nor by a longer name.
TEST(LibPartLooks, PartParametersAreFoundByNameWhateverTheCase) {
  Element e;
  e.memo().params = {NumberParam("iMc", HostParType::Length, 1), NumberParam("A", HostParType::Length, 2)};
  Param whole = NumberParam("w", HostParType::Length, 5);
  std::memset(whole.rec.name, 'w', sizeof whole.rec.name);
  LibPart part;
  part.params = {NumberParam("A", HostParType::Length, 3), NumberParam("B_9", HostParType::Length, 4), whole};
  const std::string full(sizeof whole.rec.name, 'W');
  const struct {
    std::string name;
    double value;  // -1: not found
  } cases[] = {
      {"iMc", 1}, {"IMC", 1}, {"a", 2}, {"b_9", 4}, {full, 5},
      {"iM", -1}, {"iMcX", -1}, {"", -1}, {"B_", -1}, {full + "w", -1}, {full.substr(1), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(PartParamValue(e, part, c.name.c_str(), -1), c.value) << c.name;
}

}  // namespace
