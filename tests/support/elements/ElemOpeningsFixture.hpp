// A 5 x 2.7 wall (0, 0)-(5, 0) with a door through its bottom (x 2..3, up to 2.1)
// and a window (x 3.5..4.5, 0.9 above the floor, 1.2 high), and layers on it: the
// layer plane runs along the wall (plane x along it, y up), outlines given by the
// test, the wall the layer's source.
#pragma once
#include <memory>
#include <vector>

#include "ElemFixture.hpp"
#include "Elements/Elem.hpp"
#include "SpHost/Model.hpp"

namespace elemtest {

// Polygon from contours of points; each contour closed.
inline CklgeoPoly Polygon(const std::vector<std::vector<std::pair<double, double>>>& contours) {
  CklgeoPoly poly;
  for (const auto& contour : contours) {
    for (const auto& [x, y] : contour) poly.AddPoint(x, y);
    poly.CloseContour();
  }
  EXPECT_TRUE(poly.Finish());
  return poly;
}

struct OpeningsFixture : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    windowPart = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Window, u"Window", GS::Guid::Generate(), 1, 1.2));
    doorPart = Test().AddLibPart(SpHost::MakeLibPart(HostLibType::Door, u"Door", GS::Guid::Generate(), 1, 2.1));
    wall = Test().Create(SpHost::MakeWall({0, 0}, {5, 0}, 0.3, 2.7));
    SpHost::Element d = SpHost::MakeOpening(HostElemType::Door, wall, doorPart, 2.5, 1.0, 2.1, 0.0);
    d.memo().hasIdText = true;
    d.memo().idText = u"D-1";
    door = Test().Create(d);
    window = Test().Create(SpHost::MakeOpening(HostElemType::Window, wall, windowPart, 4.0, 1.0, 1.2, 0.9));
  }

  // The wall with the door as a notch and the window as a hole.
  static CklgeoPoly NotchedOutline() {
    return Polygon({{{0, 0}, {2, 0}, {2, 2.1}, {3, 2.1}, {3, 0}, {5, 0}, {5, 2.7}, {0, 2.7}},
                    {{3.5, 0.9}, {4.5, 0.9}, {4.5, 2.1}, {3.5, 2.1}}});
  }
  // The same bridged under the door 0.0004 deep (a continuous element).
  static CklgeoPoly BridgedOutline() {
    return Polygon({{{0, 0}, {5, 0}, {5, 2.7}, {0, 2.7}},
                    {{2, 0.0004}, {3, 0.0004}, {3, 2.1}, {2, 2.1}},
                    {{3.5, 0.9}, {4.5, 0.9}, {4.5, 2.1}, {3.5, 2.1}}});
  }

  // A layer (not saved) in the plane through `at` along x with the normal, its
  // outline given in plane coordinates; sources as given (the wall when empty).
  std::unique_ptr<CFrameElem> Layer(const CklgeoPoly& outline, std::vector<API_Guid> sources = {},
                                    const Vec3D& at = {0, 0, 0}, const Vec3D& x = {1, 0, 0},
                                    const Vec3D& normal = {0, 1, 0}) {
    auto layer = std::make_unique<CFrameElem>();
    CFrameElemSettings settings;
    CopyToField(settings.typeId, sizeof settings.typeId, "L-CORE");
    layer->New(GetOpEnvX().Context(), "L-CORE", settings);
    if (sources.empty()) sources.push_back(wall);
    for (const API_Guid& g : sources) layer->Data().sources.insert(g);
    CFrameElemGeo& geo = layer->ModelGeoForEdit();
    geo.SetRect(at, x, normal, 5, 2.7);
    geo.outline.clear();
    geo.outline.push_back(outline);
    geo.Normalize();
    return layer;
  }

  Int32 windowPart = 0, doorPart = 0;
  API_Guid wall{}, door{}, window{};
};

}  // namespace elemtest
