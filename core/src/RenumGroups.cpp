// The grouping of a renumbering run: alike items (equal before and after texts, and
// Compare 0) share one ID.
//
// The items are sorted for grouping with Compare, which a large run asks many times
// per item. What the comparison reads is taken once per item into a small block:
// the ranks of its before and after texts and its compare class, the items whose
// compare bytes (IFrameRenumElem::ReadCompareBytes) are equal. Items of one class
// compare 0 without asking Compare; between two pure classes Compare is asked once,
// on one item of each, and its answer kept. So a comparison reads two blocks and,
// at most, one kept answer, instead of the two items' records. Every answer is the
// one Compare gives for the pair: the groups and their order are the same as when
// every pair is asked.
#include <algorithm>
#include <cstddef>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Core/RenumElems.hpp"

namespace {

// A text put before or after the number: one beginning with "!" counts as empty.
const std::string& Effective(const std::string& text) {
  static const std::string kEmpty;
  return !text.empty() && text[0] == '!' ? kEmpty : text;
}

int SignOf(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

constexpr UInt32 kNoClass = ~UInt32(0);  // as SItem::compareClass

// What the grouping's comparison reads of one item.
struct SBlock {
  UInt32 before = 0, after = 0;  // ranks of the effective texts (their order as texts)
  UInt32 cls = kNoClass;         // the compare class; none: Compare is asked
};

// Above this many classes their answers are not kept (the table would take more
// than 4 MiB); the pairs are then asked each time.
constexpr std::size_t kMaxKeptClasses = 2048;

// Compare's answers between two pure classes, asked once per ordered pair.
class CClassAnswers {
 public:
  explicit CClassAnswers(std::size_t classes)
      : count_(classes <= kMaxKeptClasses ? classes : 0), answers_(count_ * count_, kUnasked) {}
  bool Kept() const { return count_ > 0; }
  template <class Ask>
  int Get(UInt32 a, UInt32 b, const Ask& ask) {
    signed char& answer = answers_[std::size_t(a) * count_ + b];
    if (answer == kUnasked) answer = static_cast<signed char>(SignOf(ask()));
    return answer;
  }

 private:
  static constexpr signed char kUnasked = 2;
  std::size_t count_;
  std::vector<signed char> answers_;
};

}  // namespace

std::vector<std::size_t> CFrameRenumElems::TextRanks(const std::vector<const std::string*>& texts) {
  const auto less = [](const std::string* a, const std::string* b) { return *a < *b; };
  std::vector<const std::string*> distinct(texts);
  std::sort(distinct.begin(), distinct.end(), less);
  distinct.erase(std::unique(distinct.begin(), distinct.end(),
                             [](const std::string* a, const std::string* b) { return *a == *b; }),
                 distinct.end());
  std::vector<std::size_t> ranks(texts.size(), 0);
  if (distinct.size() > 1)
    for (std::size_t i = 0; i < texts.size(); ++i)
      ranks[i] = std::size_t(std::lower_bound(distinct.begin(), distinct.end(), texts[i], less) - distinct.begin());
  return ranks;
}

void CFrameRenumElems::CHeldCompareData::Hold(IFrameRenumElem& object) {
  held_.push_back(&object);  // let go also when holding it throws
  object.HoldCompareData(true);
}

void CFrameRenumElems::CHeldCompareData::LetGoLast() {
  IFrameRenumElem* last = held_.back();
  held_.pop_back();
  last->HoldCompareData(false);
}

void CFrameRenumElems::CHeldCompareData::Release() {
  for (IFrameRenumElem* object : held_) object->HoldCompareData(false);
  held_.clear();
}

bool CFrameRenumElems::ReadCompareBytes(SItem& item, std::string& bytes, bool& pure) {
  return item.object->ReadCompareBytes(bytes, pure);
}

void CFrameRenumElems::HoldForGrouping(SItem& item, CHeldCompareData& held) {
  held.Hold(*item.object);
  // The class: the object's kind (Compare orders kinds by name first) and its bytes.
  std::string key = typeid(*item.object).name();
  key += '\0';
  bool pure = false;
  if (!ReadCompareBytes(item, key, pure)) return;
  const auto [at, added] = classOf_.emplace(std::move(key), UInt32(classes_.size()));
  if (added) classes_.push_back(SCompareClass{item.object, pure});
  SCompareClass& cls = classes_[at->second];
  cls.pure = cls.pure && pure;
  item.compareClass = at->second;
  // Compare is asked only of the sample of a pure class: another item of one is let
  // go now, while its records are at hand (were its class found not pure later,
  // the comparisons would read it afresh).
  if (cls.pure && cls.sample != item.object) held.LetGoLast();
}

// The items compare many times each over the sort: the caller holds what they
// compare for it and gives them their classes (HoldForGrouping).
std::vector<CFrameRenumElems::SItem*> CFrameRenumElems::BuildGroups(std::vector<SItem>& items,
                                                                   const std::vector<std::size_t>& order) {
  std::vector<SItem*> heads;
  const std::size_t n = items.size();
  if (unique) {
    for (std::size_t i : order) heads.push_back(&items[i]);
    return heads;
  }
  std::vector<SBlock> blocks(n);
  for (auto [text, rank] : {std::make_pair(&CFrameRenumInfo::before, &SBlock::before),
                            std::make_pair(&CFrameRenumInfo::after, &SBlock::after)}) {
    std::vector<const std::string*> texts;
    texts.reserve(n);
    for (const SItem& item : items) texts.push_back(&Effective(item.data.*text));
    const std::vector<std::size_t> ranks = TextRanks(texts);
    for (std::size_t i = 0; i < n; ++i) blocks[i].*rank = UInt32(ranks[i]);
  }
  for (std::size_t i = 0; i < n; ++i) blocks[i].cls = items[i].compareClass;
  const std::vector<SCompareClass>& classes = classes_;
  CClassAnswers answers(classes.size());
  const auto groupCompare = [&](std::size_t i, std::size_t j) -> int {
    const SBlock& a = blocks[i];
    const SBlock& b = blocks[j];
    if (a.before != b.before) return a.before < b.before ? -1 : 1;
    if (a.after != b.after) return a.after < b.after ? -1 : 1;
    if (a.cls != kNoClass && b.cls != kNoClass) {
      if (a.cls == b.cls) return 0;
      const SCompareClass& ca = classes[a.cls];
      const SCompareClass& cb = classes[b.cls];
      if (ca.pure && cb.pure && answers.Kept())
        return answers.Get(a.cls, b.cls, [&] { return Compare(*ca.sample, *cb.sample); });
    }
    return Compare(*items[i].object, *items[j].object);
  };
  // Places sorted for grouping; items in the order stay in it, so the result
  // depends only on the ordered items.
  std::vector<std::size_t> pos(order);
  std::stable_sort(pos.begin(), pos.end(), [&](std::size_t a, std::size_t b) { return groupCompare(a, b) < 0; });
  std::vector<std::size_t> runEnd(n);
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && groupCompare(pos[i], pos[j]) == 0) ++j;
    for (std::size_t k = i; k < j; ++k) {
      items[pos[k]].runStart = i;
      runEnd[k] = j;
    }
    i = j;
  }
  for (std::size_t i : order) {
    SItem& item = items[i];
    if (item.visited) continue;
    item.visited = true;
    heads.push_back(&item);
    SItem* tail = &item;
    const std::size_t from = item.runStart;
    for (std::size_t k = from; k < runEnd[from]; ++k) {
      SItem& member = items[pos[k]];
      if (member.visited) continue;
      member.visited = true;
      tail->next = &member;
      tail = &member;
    }
  }
  return heads;
}
