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
// the memo is per thread and bounded. Outlines the full regularisation had to
// rewrite are remembered the same way, with the pieces it wrote for them.
#include <array>
#include <cstring>
#include <utility>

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

namespace {

// Rewritten outlines remembered, with what the full path made of them.
constexpr size_t kRewrittenEntries = 32;

struct Rewritten {
  UInt64 hash = 0;
  double eps = 0;
  std::vector<PGEDGEEXT> records;
  Regularised answer;
};

struct RewrittenMemo {
  std::array<Rewritten, kRewrittenEntries> entries;
  size_t next = 0;  // the slot to fill next (the oldest)
  RegularisedCounts counts;
};

thread_local RewrittenMemo tRewritten;

}  // namespace

const Regularised* KnownRegularised(const std::vector<PGEDGEEXT>& records, double eps) {
  if (records.empty() || records.size() > kMaxEdges) return nullptr;
  const UInt64 h = HashRecords(records);
  for (const Rewritten& entry : tRewritten.entries) {
    if (entry.hash != h || entry.eps != eps || entry.records.size() != records.size()) continue;
    bool same = true;
    for (size_t i = 0; i < records.size() && same; ++i) same = SameRecord(entry.records[i], records[i]);
    if (same) {
      ++tRewritten.counts.found;
      return &entry.answer;
    }
  }
  return nullptr;
}

void RememberRegularised(const std::vector<PGEDGEEXT>& records, double eps, Regularised answer) {
  if (records.empty() || records.size() > kMaxEdges) return;
  Rewritten& slot = tRewritten.entries[tRewritten.next];
  tRewritten.next = (tRewritten.next + 1) % kRewrittenEntries;
  slot.hash = HashRecords(records);
  slot.eps = eps;
  slot.records.assign(records.begin(), records.end());
  slot.answer = std::move(answer);
  ++tRewritten.counts.made;
}

RegularisedCounts RegularisedStats() { return tRewritten.counts; }

void ForgetRegular() {
  tMemo = Memo();
  tRewritten = RewrittenMemo();
}

}  // namespace pg
