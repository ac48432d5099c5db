// First operands of booleans, kept prepared by content: a wall's sheet cut by
// twenty studs, a plank against each of its neighbours, is read and compared each
// time but converted, snapped, cleaned and turned into exact curves once.
//
// Only what does not depend on the other operand is kept. Snapping takes the first
// operand's points before the second's, each onto a point kept earlier, so the
// first operand's points snap among themselves alone and the second's snap onto
// the points it kept (see SnapSecond); where lines of both must be snapped
// together, the first operand is snapped and cleaned afresh from its kept form.
// An entry is found by its records, compared field by field (every field the
// library reads) with the same eps, never by hash alone; the memo is per thread
// (the exact numbers it holds are not shared between threads) and bounded.
#include <array>
#include <cstring>
#include <utility>

#include "Outline.hpp"

namespace pg {

namespace {

struct Entry {
  UInt64 hash = 0;
  PreparedOperand form;
};

struct Memo {
  std::array<Entry, kPreparedEntries> entries;
  size_t next = 0;  // the slot to fill next (the oldest)
  // A large operand's form, kept for the operation that asked for it only.
  PreparedOperand once;
  std::vector<PGEDGEEXT> read;  // buffer for the records read
  PreparedCounts counts;
};

thread_local Memo tMemo;

// Fills `form` from its records.
bool Make(PreparedOperand& form, double eps) {
  form.eps = eps;
  form.exact.reset();
  if (!OutlineOfRecords(form.records, form.snapped)) return false;
  PointSnapper snapper(eps, EdgeCount(form.snapped));
  snapper.Snap(form.snapped);
  form.kept = snapper.Kept();
  form.nearlyAxis = NearlyAxisParallel(form.snapped, eps);
  form.cleaned = form.snapped;
  DropClosedEdges(form.cleaned);
  form.axis = AxisParallel(form.cleaned);
  form.arcs = HasArcs(form.cleaned);
  return true;
}

}  // namespace

const PreparedOperand* PrepareOperand(const PGPOLYEXT* poly, double eps) {
  Memo& memo = tMemo;
  if (!ReadRecords(poly, memo.read)) return nullptr;
  if (memo.read.size() > kMaxPreparedEdges) {
    memo.once.records.swap(memo.read);
    ++memo.counts.made;
    return Make(memo.once, eps) ? &memo.once : nullptr;
  }
  const UInt64 h = HashRecords(memo.read);
  for (Entry& entry : memo.entries) {
    const PreparedOperand& f = entry.form;
    if (entry.hash != h || f.eps != eps || f.records.size() != memo.read.size() || f.records.empty()) continue;
    bool same = true;
    for (size_t i = 0; i < f.records.size() && same; ++i) same = SameRecord(f.records[i], memo.read[i]);
    if (same) {
      ++memo.counts.found;
      return &f;
    }
  }
  Entry& slot = memo.entries[memo.next];
  memo.next = (memo.next + 1) % kPreparedEntries;
  slot.hash = h;
  slot.form.records.swap(memo.read);
  ++memo.counts.made;
  if (Make(slot.form, eps)) return &slot.form;
  slot.form.records.clear();  // never found again
  return nullptr;
}

void ForgetPrepared() { tMemo = Memo(); }

PreparedCounts PreparedStats() { return tMemo.counts; }

}  // namespace pg
