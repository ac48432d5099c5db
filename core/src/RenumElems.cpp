// The renumbering engine: the run (collect, order, group, give IDs) and the plain
// host element's part in it. The starting ID's parsing and the ID composition are in
// RenumIds.cpp.
#include "Core/RenumElems.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <numeric>
#include <set>
#include <stdexcept>
#include <typeinfo>

#include "ACAPI/HostCalls.hpp"
#include "Core/PlankSteps.hpp"
#include "Core/Program.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/LibParts.hpp"
#include "KlUi/UiHelpers.hpp"
#include "SpText/TextFormat.hpp"

namespace {

// The owner element's ID is kept to this many characters.
constexpr std::size_t kOwnerIdMax = 31;

int CompareGuids(const API_Guid& a, const API_Guid& b) { return std::memcmp(&a, &b, sizeof a); }

bool IsNull(const API_Guid& g) {
  static const API_Guid kNull{};
  return CompareGuids(g, kNull) == 0;
}

// A text put before or after the number: one beginning with "!" counts as empty.
const std::string& Effective(const std::string& text) {
  static const std::string kEmpty;
  return !text.empty() && text[0] == '!' ? kEmpty : text;
}

// A key on the grid of its tolerance: equal keys are within the tolerance of each
// other, and comparing grid numbers is a strict weak order, as comparing the values
// with a tolerance is not (a ~ b and b ~ c do not give a ~ c).
Int64 OnGrid(double value, double tolerance) { return std::llround(value / tolerance); }

}  // namespace

int ComparePointsYXZ(const API_Coord3D& first, const API_Coord3D& second) {
  for (double API_Coord3D::*c : {&API_Coord3D::y, &API_Coord3D::x, &API_Coord3D::z}) {
    const Int64 a = OnGrid(first.*c, kRenumPosTolerance), b = OnGrid(second.*c, kRenumPosTolerance);
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

namespace {

// The sorting keys of one item, in the order they are compared.
struct SortKey {
  bool start = false;                  // clockwise orders: the start object, always first
  const std::string* owner = nullptr;  // the item's owner ID, read in place
  std::array<Int64, 4> keys{};         // the story where the order has it, then the order's keys
  std::size_t count = 0;               // keys used: the same for every item of a run
  bool byCorner = false;               // the positional orders: the box's lowest corner last
  API_Coord3D corner{};
  API_Guid guid{};
  std::size_t index = 0;  // the last tie: two items of one element (extra objects)

  void SetKeys(std::initializer_list<Int64> values) {
    count = 0;
    for (Int64 v : values) keys[count++] = v;
  }
  bool KeysLess(const SortKey& other) const {
    return std::lexicographical_compare(keys.begin(), keys.begin() + std::ptrdiff_t(count), other.keys.begin(),
                                        other.keys.begin() + std::ptrdiff_t(other.count));
  }
  bool KeysEqual(const SortKey& other) const {
    return count == other.count && std::equal(keys.begin(), keys.begin() + std::ptrdiff_t(count), other.keys.begin());
  }
};

// The ID an object has now: a handler's own, else the host element's.
std::string StoredId(IFrameRenumElem& object) {
  std::string id;
  if (PlankSteps().renumStoredId && PlankSteps().renumStoredId(object, id)) return id;
  kl::GetElemInfoString(object.GetElemRecord().header, id);
  return id;
}


struct SRenumSelectionEntry {
  CFrameRenumSelectionCommand command;
};
}  // namespace

CFrameRenumHooks& RenumHooks() { return Program().Get<CFrameRenumHooks>(); }

CFrameRenumSelectionCommand& RenumSelectionCommand() { return Program().Get<SRenumSelectionEntry>().command; }

void CFrameRenumElems::RenumberSelection(const API_Guid& libPart, DG::Item* status, const char* key,
                                         Int32 targetsTextIndex, int uniqueMode, const std::vector<API_Guid>* guids) {
  const CFrameRenumSelectionCommand& entry = RenumSelectionCommand();
  if (!entry) ThrowUnfilledEntry("RenumSelectionCommand");
  entry(libPart, status, key, targetsTextIndex, uniqueMode, guids);
}

// --- a plain host element -------------------------------------------------------------

// Two host elements are never alike; the GUIDs keep the comparison a total order.
int CFrameRenumAny::Compare(IFrameRenumElem& other) {
  if (&other == this) return 0;
  const int c = CompareGuids(element_.header.guid, other.GetElemRecord().header.guid);
  if (c != 0) return c < 0 ? -1 : 1;
  return std::less<const void*>()(this, &other) ? -1 : 1;
}

void CFrameRenumAny::GetRenumInfo(CFrameRenumInfo& info) {
  info.header = element_.header;
  // An element without a 3D body has no box: it is ordered as one at the origin.
  const GSErrCode err = HostDatabase_GetElementBox(&info.header, &info.box);
  if (err == APIERR_MEMFULL) kl::ThrowAcadExceptionGuid(err, info.header.guid, "CFrameRenumAny::GetRenumData");
  if (err != NoError) info.box = API_Box3D{};
  info.length = 0;
}

// --- the engine ------------------------------------------------------------------------

CFrameRenumElems::CFrameRenumElems() = default;
CFrameRenumElems::~CFrameRenumElems() = default;

int CFrameRenumElems::Compare(IFrameRenumElem& a, IFrameRenumElem& b) {
  const int names = std::strcmp(typeid(a).name(), typeid(b).name());
  if (names != 0) return names < 0 ? -1 : 1;
  return a.Compare(b);
}

void CFrameRenumElems::GetRenumData(SItem& item, Int32) { item.object->GetRenumInfo(item.data); }

std::string CFrameRenumElems::OwnerElemId(IFrameRenumElem& object) {
  API_Guid layer{};
  if (!PlankSteps().renumOwnerLayer || !PlankSteps().renumOwnerLayer(object, layer)) return std::string();
  for (const auto& known : ownerIds_)
    if (CompareGuids(known.first, layer) == 0) return known.second;
  std::string id;
  if (!RenumHooks().layerId || !RenumHooks().layerId(layer, id)) id.clear();
  if (id.size() > kOwnerIdMax) id.resize(kOwnerIdMax);
  ownerIds_.emplace_back(layer, id);
  return id;
}

void CFrameRenumElems::Collect(kl::CElemListHolder& list, std::vector<SItem>& items) {
  std::set<const IFrameRenumElem*> taken;  // membership only: never walked for output
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const kl::CElemListHolder::CElem* entry = list.GetItem(i);
    if (entry == nullptr) continue;
    HostElementRecord element{};
    if (entry->copy != nullptr) {
      element = *entry->copy;
    } else if (const GSErrCode err = kl::GetElemByGuid(0, entry->guid, element)) {
      // An element that is gone is left out; any other failed read would number
      // an incomplete list and fails the run.
      if (err == APIERR_BADID || err == APIERR_DELETED) continue;
      kl::ThrowAcadExceptionGuid(err, entry->guid, "CFrameRenumElems::Renumber");
    }
    IFrameRenumElem* object = nullptr;
    switch (element.header.typeID) {
      case HostElemType::Object: {
        if (RenumHooks().elementOf) {
          bool isElement = false;
          std::unique_ptr<IFrameRenumElem> whole = RenumHooks().elementOf(element, openedLayers_, isElement);
          if (isElement) {
            if (whole == nullptr) continue;
            owned_.push_back(std::move(whole));
            object = owned_.back().get();
            break;
          }
        }
        if (RenumHooks().objectOf) {
          if (std::unique_ptr<IFrameRenumElem> own = RenumHooks().objectOf(element)) {
            owned_.push_back(std::move(own));
            object = owned_.back().get();
            break;
          }
        }
        bool unopened = false;
        for (const API_Guid& part : unopenedParts)
          unopened =
              unopened || kl::IsLibPartIndexOfGuid(kl::GetLibPartGuidMap(), element.object.libInd, GS::Guid(part));
        if (unopened) continue;
        bool skip = false;
        if (PlankSteps().renumPlank) object = PlankSteps().renumPlank(element, skip);
        if (skip) continue;
        if (object == nullptr) {
          owned_.push_back(std::make_unique<CFrameRenumAny>(element));
          object = owned_.back().get();
        }
        break;
      }
      case HostElemType::Wall:
      case HostElemType::Column:
      case HostElemType::Beam:
        owned_.push_back(std::make_unique<CFrameRenumAny>(element));
        object = owned_.back().get();
        break;
      default:
        continue;
    }
    if (!taken.insert(object).second) continue;
    items.emplace_back();
    items.back().object = object;
  }
}

void CFrameRenumElems::CalcClockwiseAngles(std::vector<SItem>& items, bool aroundOrigin) {
  double cx = 0, cy = 0;
  if (aroundOrigin) {
    API_Coord3D origin{};
    if (HostDatabase_GetUserOrigin(&origin) == NoError) {
      cx = origin.x;
      cy = origin.y;
    }
  } else {
    for (const SItem& item : items) {
      cx += (item.data.box.xMin + item.data.box.xMax) / 2;
      cy += (item.data.box.yMin + item.data.box.yMax) / 2;
    }
    cx /= static_cast<double>(items.size());
    cy /= static_cast<double>(items.size());
  }
  for (SItem& item : items) {
    const double dx = (item.data.box.xMin + item.data.box.xMax) / 2 - cx;
    const double dy = (item.data.box.yMin + item.data.box.yMax) / 2 - cy;
    item.data.angle = PosFmod(std::atan2(dy, dx), GS::TwoPi);
    item.data.dist2 = dx * dx + dy * dy;
  }
  const double startAngle = items.back().data.angle;
  for (SItem& item : items) item.data.angle = PosFmod(item.data.angle - startAngle, GS::TwoPi);
}

void CFrameRenumElems::SortItems(std::vector<SItem>& items, Int32 flags) {
  const Int32 order = flags & 0xFF;
  const bool clockwise = order == kRenumOrderClockwiseCenter || order == kRenumOrderClockwiseOrigin;
  const bool reverse = (flags & kRenumReverse) != 0;
  std::vector<SortKey> keys(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const CFrameRenumInfo& d = items[i].data;
    SortKey& k = keys[i];
    k.index = i;
    k.guid = d.header.guid;
    k.owner = &d.ownerId;
    const Int64 story = d.header.floorInd;
    k.corner = API_Coord3D{d.box.xMin, d.box.yMin, d.box.zMin};
    switch (order) {
      case kRenumOrderXY:
        k.SetKeys({story, OnGrid(d.box.xMin, kRenumPosTolerance), OnGrid(d.box.yMin, kRenumPosTolerance),
                   OnGrid(d.box.zMin, kRenumPosTolerance)});
        break;
      case kRenumOrderLength:  // longest first; the story after the length
        k.SetKeys({-OnGrid(d.length, kRenumPosTolerance), story});
        k.byCorner = true;
        break;
      case kRenumOrderClockwiseCenter:
      case kRenumOrderClockwiseOrigin:  // larger angles first walk clockwise
        k.start = i + 1 == items.size();
        k.SetKeys({story, -OnGrid(d.angle, kRenumAngleTolerance), -OnGrid(d.dist2, kRenumDist2Tolerance)});
        break;
      default:
        k.SetKeys({story});
        k.byCorner = true;
        break;
    }
  }
  const auto less = [&](const SortKey& a, const SortKey& b) {
    if (clockwise && a.start != b.start) return a.start;
    const SortKey& first = reverse ? b : a;
    const SortKey& second = reverse ? a : b;
    if (int c = first.owner->compare(*second.owner)) return c < 0;
    if (!first.KeysEqual(second)) return first.KeysLess(second);
    if (first.byCorner)
      if (int c = ComparePointsYXZ(first.corner, second.corner)) return c < 0;
    const int g = CompareGuids(a.guid, b.guid);
    if (g != 0) return g < 0;
    return a.index < b.index;
  };
  std::sort(keys.begin(), keys.end(), less);
  // The items put in their order in place, one cycle of the permutation at a time
  // (a key whose index is its own place is done).
  for (std::size_t j = 0; j < keys.size(); ++j) {
    if (keys[j].index == j) continue;
    SItem held = std::move(items[j]);
    for (std::size_t at = j;;) {
      const std::size_t from = keys[at].index;
      keys[at].index = at;
      if (from == j) {
        items[at] = std::move(held);
        break;
      }
      items[at] = std::move(items[from]);
      at = from;
    }
  }
}

std::vector<CFrameRenumElems::SItem*> CFrameRenumElems::BuildGroups(std::vector<SItem>& items) {
  std::vector<SItem*> heads;
  const std::size_t n = items.size();
  if (unique) {
    for (SItem& item : items) heads.push_back(&item);
    return heads;
  }
  // The items compare many times each over the sort: what they compare is read
  // once for the grouping and let go after it, also when a comparison throws.
  struct Held {
    std::vector<SItem>& items;
    explicit Held(std::vector<SItem>& list) : items(list) {
      try {
        for (SItem& item : items) item.object->HoldCompareData(true);
      } catch (...) {
        Release();
        throw;
      }
    }
    ~Held() { Release(); }
    void Release() {
      for (SItem& item : items) item.object->HoldCompareData(false);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
  } held(items);
  const auto groupCompare = [&](SItem& a, SItem& b) {
    if (int c = Effective(a.data.before).compare(Effective(b.data.before))) return c;
    if (int c = Effective(a.data.after).compare(Effective(b.data.after))) return c;
    return Compare(*a.object, *b.object);
  };
  // Positions sorted for grouping; items in the input order stay in it, so the
  // result depends only on the ordered items.
  std::vector<std::size_t> pos(n);
  std::iota(pos.begin(), pos.end(), std::size_t(0));
  std::stable_sort(pos.begin(), pos.end(),
                   [&](std::size_t a, std::size_t b) { return groupCompare(items[a], items[b]) < 0; });
  std::vector<std::size_t> runEnd(n);
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && groupCompare(items[pos[i]], items[pos[j]]) == 0) ++j;
    for (std::size_t k = i; k < j; ++k) {
      items[pos[k]].runStart = i;
      runEnd[k] = j;
    }
    i = j;
  }
  for (SItem& item : items) {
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

// Groups whose head already has an ID keep theirs, and numbering goes on above the
// highest number found after the last separator.
void CFrameRenumElems::ContinueAfterHighest(std::vector<SItem*>& heads) {
  const char separator = prefix.empty() ? '-' : prefix.back();
  std::vector<SItem*> kept;
  for (SItem* head : heads) {
    if (IsNull(head->object->GetElemRecord().header.guid)) continue;
    const std::string id = StoredId(*head->object);
    if (id.empty()) {
      kept.push_back(head);
      continue;
    }
    const std::size_t at = id.rfind(separator);
    if (at == std::string::npos) continue;
    const long long value = std::strtoll(id.c_str() + at + 1, nullptr, 10);
    if (value >= 0 && value < 0x7FFFFFFF && value + 1 > number) number = value + 1;
  }
  heads.swap(kept);
}

bool CFrameRenumElems::Renumber(kl::CElemListHolder* list, std::vector<IFrameRenumElem*>* extra, Int32 flags) {
  kl::CAcadWaitCursor wait;
  idCount = 0;
  groupCount = 0;
  owned_.clear();
  ownerIds_.clear();
  std::vector<SItem> items;
  if (list != nullptr) Collect(*list, items);
  if (extra != nullptr) {
    items.reserve(items.size() + extra->size());
    for (IFrameRenumElem* object : *extra) {
      if (object == nullptr) continue;
      items.emplace_back();
      items.back().object = object;
    }
  }
  for (SItem& item : items) {
    item.data.ownerId = OwnerElemId(*item.object);
    GetRenumData(item, flags);
  }
  if (items.empty()) return false;
  if (RenumHooks().beforeOrder) {
    std::vector<IFrameRenumElem*> objects;
    objects.reserve(items.size());
    for (const SItem& item : items) objects.push_back(item.object);
    RenumHooks().beforeOrder(objects);
  }

  const Int32 order = flags & 0xFF;
  if (order == kRenumOrderClockwiseCenter || order == kRenumOrderClockwiseOrigin)
    CalcClockwiseAngles(items, order == kRenumOrderClockwiseOrigin);
  SortItems(items, flags);
  std::vector<SItem*> heads = BuildGroups(items);
  if ((flags & kRenumContinue) != 0 && !lettersMode) ContinueAfterHighest(heads);
  PrepareIds(heads);

  bool changed = false;
  for (SItem* head : heads) {
    for (SItem* member = head; member != nullptr; member = member->next) {
      const std::string id = FormatId(false, member);
      member->data.keepRelated = (flags & kRenumKeepLocal) != 0;
      if (ApplyId(*member, id.c_str())) changed = true;
      ++idCount;
    }
    FormatId(true, head);
    ++groupCount;
  }
  return changed;
}
