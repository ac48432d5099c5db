// The outlines this library wrote lately as boolean results known to be regular,
// kept by content. Callers regularise every result they keep. A result of the
// axis-parallel overlay is regular by construction (the exact boundary of one
// region, no coordinate rounded, then cleaned: outer contours counter-clockwise,
// holes clockwise, pinches split, vanishing edges and slivers dropped); a result
// of the exact overlay is kept only when certified simple in doubles (rounded,
// edges that nearly coincide could touch or leave a spike that regularisation
// removes). The differential test regularises such pieces again to hold this, so
// regularising one again needs only reading it and finding it here. Entries are
// compared field by field (every field the library reads), never by hash alone;
// the memo is per thread and bounded.
#include <array>
#include <cstring>

#include "Outline.hpp"

namespace pg {

namespace {

// Results remembered: the pieces of the last few operations.
constexpr size_t kEntries = 32;
// Larger outlines are not remembered (their copy would cost more than it saves).
constexpr size_t kMaxEdges = 512;

struct Entry {
  UInt64 hash = 0;
  double eps = 0;
  std::vector<PGEDGEEXT> edges;
};

struct Memo {
  std::array<Entry, kEntries> entries;
  size_t next = 0;
};

thread_local Memo tMemo;

}  // namespace

void RememberRegular(const std::vector<PGEDGEEXT>& edges, double eps) {
  if (edges.empty() || edges.size() > kMaxEdges) return;
  Entry& slot = tMemo.entries[tMemo.next];
  tMemo.next = (tMemo.next + 1) % kEntries;
  slot.hash = HashRecords(edges);
  slot.eps = eps;
  slot.edges.assign(edges.begin(), edges.end());  // into the slot's own memory, kept from its last use
}

bool KnownRegular(const PGPOLYEXT* poly) {
  if (poly->nEdges <= 0 || size_t(poly->nEdges) > kMaxEdges || poly->getEdge == nullptr) return false;
  // Read into a buffer kept per thread: no allocation per call.
  thread_local std::vector<PGEDGEEXT> tRead;
  std::vector<PGEDGEEXT>& edges = tRead;
  edges.resize(size_t(poly->nEdges));
  for (Int32 i = 1; i <= poly->nEdges; ++i) {
    std::memset(&edges[size_t(i - 1)], 0, sizeof(PGEDGEEXT));
    if (poly->getEdge(poly, &edges[size_t(i - 1)], i) != 0) return false;
  }
  const UInt64 h = HashRecords(edges);
  for (const Entry& entry : tMemo.entries) {
    if (entry.hash != h || entry.eps != poly->eps || entry.edges.size() != edges.size()) continue;
    bool same = true;
    for (size_t i = 0; i < edges.size() && same; ++i) same = SameRecord(entry.edges[i], edges[i]);
    if (same) return true;
  }
  return false;
}

void ForgetRegular() { tMemo = Memo(); }

}  // namespace pg
