// The placed objects of one library part (Plank/LibObjIndex.hpp).
#include "Plank/LibObjIndex.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "KlHost/AcadException.hpp"
#include "KlHost/ElemVisit.hpp"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using BoxPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using Box = bg::model::box<BoxPoint>;
using TreeItem = std::pair<Box, std::size_t>;  // the footprint's box, the item's place

Box ToTree(const API_Box& box) { return Box(BoxPoint(box.xMin, box.yMin), BoxPoint(box.xMax, box.yMax)); }

}  // namespace

struct CFrameLibObjIndex::STree {
  bgi::rtree<TreeItem, bgi::quadratic<16>> boxes;
};

CFrameLibObjIndex::CFrameLibObjIndex() : tree_(std::make_unique<STree>()) {}
// The destructor is defined here, where STree is complete, since tree_ cannot delete an incomplete
// type.
CFrameLibObjIndex::~CFrameLibObjIndex() = default;

// The corner at pos and the three others are turned by angle about pos, and the box grows to take
// each of them in. When mirrored, the footprint runs to -a along its own x. With pos (10, 5), a 2,
// b 1 and a quarter turn the box is 9 to 10 by 5 to 7; mirrored it is 9 to 10 by 3 to 5.
API_Box CFrameLibObjIndex::FootprintBox(const API_Coord& pos, double a, double b, double angle, bool mirrored) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double x0 = mirrored ? -a : 0.0, x1 = mirrored ? 0.0 : a;
  API_Box box{pos.x, pos.y, pos.x, pos.y};
  for (const double x : {x0, x1}) {
    for (const double y : {0.0, b}) {
      const double px = pos.x + x * c - y * s, py = pos.y + x * s + y * c;
      box.xMin = std::min(box.xMin, px);
      box.yMin = std::min(box.yMin, py);
      box.xMax = std::max(box.xMax, px);
      box.yMax = std::max(box.yMax, py);
    }
  }
  return box;
}

// Starts the index afresh, so pointers handed out by an earlier Find are no longer valid
// afterwards.
void CFrameLibObjIndex::Build(Int32 libInd) {
  libInd_ = libInd;
  items_.clear();
  tree_ = std::make_unique<STree>();
  std::vector<TreeItem> boxes;
  // Each object is read once, as the host lists them.
  const auto see = [&](const HostElementRecord& record) {
    if (record.header.typeID != HostElemType::Object || record.object.libInd != libInd) return;
    SItem item;
    item.guid = record.header.guid;
    item.story = record.header.floorInd;
    item.pos = record.object.pos;
    item.box = FootprintBox(record.object.pos, record.object.xRatio, record.object.yRatio, record.object.angle,
                            record.object.reflected != 0);
    // The size before push_back is the place the item is about to get, so this line has to come
    // first.
    boxes.emplace_back(ToTree(item.box), items_.size());
    items_.push_back(item);
  };
  if (const GSErrCode err = kl::VisitElems(HostElemType::Object, 0, see); err != NoError) {
    // The tree is filled after the listing, so clearing the items here leaves both empty and in
    // step.
    items_.clear();
    kl::ThrowAcadException(err, "The objects of library part %d cannot be listed", int(libInd));
  }
  tree_->boxes = bgi::rtree<TreeItem, bgi::quadratic<16>>(boxes);  // bulk-loaded
}

void CFrameLibObjIndex::Find(const API_Box& box, Int16 story, std::vector<const SItem*>& found) const {
  Find(box, &story, found);
}

void CFrameLibObjIndex::Find(const API_Box& box, std::vector<const SItem*>& found) const {
  Find(box, nullptr, found);
}

// Adds to found without clearing it. The upright boxes are compared, not the turned footprints,
// and boxes that just touch count as a hit. A null story accepts all stories.
void CFrameLibObjIndex::Find(const API_Box& box, const Int16* story, std::vector<const SItem*>& found) const {
  std::vector<TreeItem> hits;
  tree_->boxes.query(bgi::intersects(ToTree(box)), std::back_inserter(hits));
  std::vector<std::size_t> places;
  for (const TreeItem& hit : hits) {
    if (story == nullptr || items_[hit.second].story == *story) places.push_back(hit.second);
  }
  // The tree returns hits in an order of its own; places were numbered during the listing, so
  // sorting them restores that order.
  std::sort(places.begin(), places.end());  // the host's order
  for (const std::size_t at : places) found.push_back(&items_[at]);
}
