// The truss part's body (TrussLook.hpp).
#include "TrussLook.hpp"

#include <cmath>

#include "Bodies3D.hpp"
#include "ElementKinds.hpp"
#include "Mesh3D.hpp"
#include "Shapes3D.hpp"

namespace SpHost {

namespace {

void Bodies(const Model& m, const Element& e, const LibPart& part, std::vector<Body3D>& out) {
  if (IsDrawingOnly(m, e)) return;
  if (PartParamValue(e, part, "iWireBeam") != 0 || PartParamValue(e, part, "iWireOther") != 0) return;
  const HostObjectPart& o = e.rec.object;
  const double a = o.xRatio, b = o.yRatio, height = PartParamValue(e, part, "ZZYZX", kDefaultObjectHeight);
  MeshBuilder mesh;
  if (a <= kTiny3D || b <= kTiny3D || !AddBox(mesh, -a / 2, a / 2, -b / 2, b / 2, 0, height)) return;
  Body3D body = Finish(mesh, e);
  const double c = std::cos(o.angle), s = std::sin(o.angle);
  SetFrame(body.tranmat, o.angle,
           {o.pos.x + c * a / 2 - s * b / 2, o.pos.y + s * a / 2 + c * b / 2, StoryLevel(m, e) + o.level});
  out.push_back(std::move(body));
}

}  // namespace

LibPartLook TrussLook() {
  LibPartLook look;
  look.bodies = Bodies;
  return look;
}

}  // namespace SpHost
