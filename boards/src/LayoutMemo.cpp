// The layout search's memo: polygons held once per content, column cuts and stud
// lines keyed by the polygons they meet (LayoutMemo.hpp).
#include "LayoutMemo.hpp"

#include <cstring>

namespace boards_layout {

namespace {

std::uint64_t Bits(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

void Mix(std::uint64_t& h, std::uint64_t v) {
  // The shifts feed the running state back in, so the same values mixed in another order normally
  // give another hash.
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

bool SameBits(double a, double b) { return Bits(a) == Bits(b); }

// Everything of an edge record the geometry reads or hands back, compared bit for
// bit (the padding is not).
bool SameEdge(const CklgeoVertex& a, const CklgeoVertex& b) {
  return a.status == b.status && a.hostValue0 == b.hostValue0 && SameBits(a.invlen, b.invlen) &&
         SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.cx, b.cx) && SameBits(a.cy, b.cy) &&
         SameBits(a.r, b.r) && SameBits(a.fi1, b.fi1) && SameBits(a.fi2, b.fi2) && a.hostValue1 == b.hostValue1 &&
         a.hostValue2 == b.hostValue2 && a.hostValue3[0] == b.hostValue3[0] && a.hostValue3[1] == b.hostValue3[1] &&
         a.hostValue3[2] == b.hostValue3[2];
}

bool SamePoly(const CklgeoPoly& a, const CklgeoPoly& b) {
  if (a.err != b.err || a.hostErr != b.hostErr || a.contourMark != b.contourMark ||
      a.vertices.size() != b.vertices.size() || a.desc.nEdges != b.desc.nEdges || !SameBits(a.desc.xMin, b.desc.xMin) ||
      !SameBits(a.desc.yMin, b.desc.yMin) || !SameBits(a.desc.xMax, b.desc.xMax) ||
      !SameBits(a.desc.yMax, b.desc.yMax) || !SameBits(a.desc.eps, b.desc.eps) ||
      !SameBits(a.desc.eps10, b.desc.eps10) || !SameBits(a.desc.epsArea, b.desc.epsArea) ||
      a.desc.constant8 != b.desc.constant8)
    return false;
  for (size_t i = 0; i < a.vertices.size(); ++i)
    if (!SameEdge(a.vertices[i], b.vertices[i])) return false;
  return true;
}

// Hashes just the vertex count, status and coordinates. Polygons that differ elsewhere, say in an
// arc's radius, share a bucket, and SamePoly tells them apart.
std::uint64_t PolyHash(const CklgeoPoly& p) {
  std::uint64_t h = p.vertices.size();
  for (const CklgeoVertex& v : p.vertices) {
    Mix(h, v.status);
    Mix(h, Bits(v.x));
    Mix(h, Bits(v.y));
  }
  return h;
}

}  // namespace

// Polygons are compared by address, which stands for content only if they came from Intern. Their
// order counts too.
bool CLayoutKey::operator==(const CLayoutKey& o) const {
  if (box != o.box || polys.size() != o.polys.size()) return false;
  for (size_t i = 0; i < polys.size(); ++i)
    if (polys[i] != o.polys[i]) return false;
  return true;
}

size_t CLayoutKeyHash::operator()(const CLayoutKey& k) const {
  std::uint64_t h = k.polys.size();
  for (std::uint64_t b : k.box) Mix(h, b);
  for (const CklgeoPoly* p : k.polys) Mix(h, std::uint64_t(reinterpret_cast<std::uintptr_t>(p)));
  return size_t(h);
}

PolyRef CLayoutMemo::Intern(const CklgeoPoly& p) {
  std::vector<PolyRef>& bucket = interned_[PolyHash(p)];
  // Equal hashes do not prove equal content, so each polygon held in the bucket is compared in
  // full.
  for (const PolyRef& held : bucket)
    if (SamePoly(*held, p)) return held;
  bucket.push_back(std::make_shared<const CklgeoPoly>(p));
  return bucket.back();
}

void CLayoutMemo::MakeRoom() {
  // Cuts and stud lines share one limit: 15000 cuts and 5000 lines reach 20000 and empty
  // everything.
  if (cuts_.size() + inside_.size() < kMaxLayoutCuts) return;
  // The keys keep their polygons alive, so the interned ones may go with them: a
  // polygon interned again is a new object and only misses the memo.
  cuts_.clear();
  inside_.clear();
  interned_.clear();
}

// The reference survives later insertions, since unordered_map keeps its elements in place, but
// not a MakeRoom that clears. Finish using it before the next Cut miss or RememberInside.
CLayoutCut& CLayoutMemo::Cut(const CLayoutKey& key, const std::vector<PolyRef>& met, bool& fresh) {
  auto it = cuts_.find(key);
  fresh = it == cuts_.end();
  if (!fresh) return it->second;
  // Must run before the emplace, or it could clear the entry about to be returned.
  MakeRoom();
  CLayoutCut& cut = cuts_.emplace(key, CLayoutCut{}).first->second;
  // The key has raw pointers only; these shared references keep their polygons alive.
  cut.held = met;
  return cut;
}

const double* CLayoutMemo::Inside(const CLayoutKey& key) const {
  const auto it = inside_.find(key);
  return it == inside_.end() ? nullptr : &it->second.length;
}

void CLayoutMemo::RememberInside(const CLayoutKey& key, const std::vector<PolyRef>& met, double length) {
  MakeRoom();
  // If the key is already held, emplace keeps the old length.
  inside_.emplace(key, CInside{met, length});
}

void MakeLayoutKey(const std::vector<PolyRef>& uncovered, const KlgeoBox& box, double margin, CLayoutKey& key,
                   std::vector<PolyRef>& met, std::vector<size_t>& at) {
  key.polys.clear();
  met.clear();
  at.clear();
  key.box = {Bits(box.xMin), Bits(box.yMin), Bits(box.xMax), Bits(box.yMax)};
  for (size_t i = 0; i < uncovered.size(); ++i) {
    const CklgeoPoly& u = *uncovered[i];
    // Touching counts as meeting. With margin 0.01 and box.xMin 10, a polygon ending at 9.995 is
    // taken and one ending at 9.98 is not.
    if (u.desc.xMax + margin >= box.xMin && u.desc.xMin - margin <= box.xMax && u.desc.yMax + margin >= box.yMin &&
        u.desc.yMin - margin <= box.yMax) {
      // The three lists grow together, so one index names the same polygon in key.polys, met and
      // at.
      key.polys.push_back(&u);
      met.push_back(uncovered[i]);
      at.push_back(i);
    }
  }
}

}  // namespace boards_layout
