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

// Outlines remembered: the last few, each with what is known of it.
constexpr size_t kEntries = 32;
// Larger outlines are not remembered (their copy would cost more than it saves).
constexpr size_t kMaxEdges = 512;

// A ring of the last kEntries outlines (their records and eps) with an answer each,
// found by hash and then compared field by field.
template <class Answer>
class RecordsMemo {
 public:
  const Answer* Find(const std::vector<PGEDGEEXT>& records, double eps) const {
    if (records.empty() || records.size() > kMaxEdges) return nullptr;
    const UInt64 h = HashRecords(records);
    for (const Entry& entry : entries_) {
      if (entry.hash != h || entry.eps != eps || entry.records.size() != records.size()) continue;
      bool same = true;
      for (size_t i = 0; i < records.size() && same; ++i) same = SameRecord(entry.records[i], records[i]);
      if (same) return &entry.answer;
    }
    return nullptr;
  }
  // False (nothing kept) for an outline too large to remember.
  bool Remember(const std::vector<PGEDGEEXT>& records, double eps, Answer answer) {
    if (records.empty() || records.size() > kMaxEdges) return false;
    Entry& slot = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    slot.hash = HashRecords(records);
    slot.eps = eps;
    slot.records.assign(records.begin(), records.end());  // into the slot's own memory, kept from its last use
    slot.answer = std::move(answer);
    return true;
  }

 private:
  struct Entry {
    UInt64 hash = 0;
    double eps = 0;
    std::vector<PGEDGEEXT> records;
    Answer answer{};
  };
  std::array<Entry, kEntries> entries_;
  size_t next_ = 0;  // the slot to fill next (the oldest)
};

// Outlines known to be regular as they stand (their answer is that alone).
struct Regular {};
thread_local RecordsMemo<Regular> tRegular;
// Outlines the full regularisation had to rewrite, with what it made of them.
thread_local RecordsMemo<Regularised> tRewritten;
thread_local RegularisedCounts tRewrittenCounts;

}  // namespace

void RememberRegular(const std::vector<PGEDGEEXT>& edges, double eps) { tRegular.Remember(edges, eps, Regular{}); }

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
  return tRegular.Find(edges, poly->eps) != nullptr;
}

const Regularised* KnownRegularised(const std::vector<PGEDGEEXT>& records, double eps) {
  const Regularised* known = tRewritten.Find(records, eps);
  if (known != nullptr) ++tRewrittenCounts.found;
  return known;
}

void RememberRegularised(const std::vector<PGEDGEEXT>& records, double eps, Regularised answer) {
  if (tRewritten.Remember(records, eps, std::move(answer))) ++tRewrittenCounts.made;
}

RegularisedCounts RegularisedStats() { return tRewrittenCounts; }

void ForgetRegular() {
  tRegular = RecordsMemo<Regular>();
  tRewritten = RecordsMemo<Regularised>();
  tRewrittenCounts = RegularisedCounts();
}

}  // namespace pg
