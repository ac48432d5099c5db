// The table of element kinds; see ElementKinds.hpp.
#include "ElementKinds.hpp"

#include <cmath>

namespace SpHost {

ElementKind& KindTable::Add(Int32 type) {
  ElementKind& k = kinds_.at(size_t(type));
  k.type = type;
  return k;
}

const ElementKind& KindTable::Of(Int32 type) const {
  static const ElementKind none;
  if (type < 0 || type > HostElemType::Last || kinds_[size_t(type)].type != type) return none;
  return kinds_[size_t(type)];
}

const ElementKind& KindOf(Int32 type) {
  static const KindTable table = [] {
    KindTable t;
    AddWallKinds(t);
    AddModelKinds(t);
    AddDraftingKinds(t);
    return t;
  }();
  return table.Of(type);
}

double StoryLevel(const Model& m, const Element& e) {
  const Story* s = m.FindStory(e.rec.header.floorInd);
  return s != nullptr ? s->level : 0.0;
}

WallFootprint FootprintOf(const HostWallPart& w) {
  WallFootprint f;
  f.begin = w.begC;
  const double dx = w.endC.x - w.begC.x, dy = w.endC.y - w.begC.y;
  f.length = std::hypot(dx, dy);
  if (f.length > 0.0) f.u = {dx / f.length, dy / f.length};
  f.n = {-f.u.y, f.u.x};
  // The body lies left of the reference line from `offset` on; a flipped wall mirrors it.
  const double t0 = std::fabs(w.thickness), t1 = w.thickness1 > 0.0 ? w.thickness1 : t0;
  const double side = w.flipped ? -1.0 : 1.0;
  f.near0 = f.near1 = side * w.offset;
  f.far0 = side * (w.offset + t0);
  f.far1 = side * (w.offset + t1);
  return f;
}

}  // namespace SpHost
