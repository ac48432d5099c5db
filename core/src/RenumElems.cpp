// The renumbering engine: the run (collect, order, give IDs) and the plain host
// element's part in it. The grouping of alike items is in RenumGroups.cpp, the
// starting ID's parsing and the ID composition in RenumIds.cpp.
#include "Core/RenumElems.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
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
  std::size_t owner = 0;               // the rank of the item's owner ID among the run's
  std::array<Int64, 4> keys{};         // the story where the order has it, then the order's keys
  std::size_t count = 0;               // keys used: the same for every item of a run
  bool byCorner = false;               // the positional orders: the box's lowest corner last,
  std::array<Int64, 3> corner{};       // as ComparePointsYXZ orders it (y, x, z on the grid)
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

void CFrameRenumElems::RenumberSelection(const CFrameServices& services, const API_Guid& libPart, DG::Item* status,
                                         const char* key, Int32 targetsTextIndex, int uniqueMode,
                                         const std::vector<API_Guid>* guids) {
  const CFrameRenumSelectionCommand& entry = RenumSelectionCommand();
  if (!entry) ThrowUnfilledEntry("RenumSelectionCommand");
  entry(services, libPart, status, key, targetsTextIndex, uniqueMode, guids);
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
  const auto known = ownerIds_.find(layer);
  if (known != ownerIds_.end()) return known->second;
  std::string id;
  if (!RenumHooks().layerId || !RenumHooks().layerId(layer, id)) id.clear();
  if (id.size() > kOwnerIdMax) id.resize(kOwnerIdMax);
  ownerIds_.emplace(layer, id);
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

std::vector<std::size_t> CFrameRenumElems::SortItems(const std::vector<SItem>& items, Int32 flags) {
  const Int32 order = flags & 0xFF;
  const bool clockwise = order == kRenumOrderClockwiseCenter || order == kRenumOrderClockwiseOrigin;
  const bool reverse = (flags & kRenumReverse) != 0;
  // The owner IDs compared as their ranks (a run has few owners).
  std::vector<const std::string*> owners;
  owners.reserve(items.size());
  for (const SItem& item : items) owners.push_back(&item.data.ownerId);
  const std::vector<std::size_t> ownerRanks = TextRanks(owners);
  std::vector<SortKey> keys(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const CFrameRenumInfo& d = items[i].data;
    SortKey& k = keys[i];
    k.index = i;
    k.guid = d.header.guid;
    k.owner = ownerRanks[i];
    const Int64 story = d.header.floorInd;
    k.corner = {OnGrid(d.box.yMin, kRenumPosTolerance), OnGrid(d.box.xMin, kRenumPosTolerance),
                OnGrid(d.box.zMin, kRenumPosTolerance)};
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
    if (first.owner != second.owner) return first.owner < second.owner;
    if (!first.KeysEqual(second)) return first.KeysLess(second);
    if (first.byCorner && first.corner != second.corner) return first.corner < second.corner;
    const int g = CompareGuids(a.guid, b.guid);
    if (g != 0) return g < 0;
    return a.index < b.index;
  };
  std::sort(keys.begin(), keys.end(), less);
  std::vector<std::size_t> places(keys.size());
  for (std::size_t j = 0; j < keys.size(); ++j) places[j] = keys[j].index;
  return places;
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
  classes_.clear();
  classOf_.clear();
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
  // What the grouping compares is held over it. Read with each item's own data
  // where reading that data changes no other item, so each item's records are read
  // in one go; else after every item's data.
  CHeldCompareData held;
  const bool holdWithData = !unique && ReadsItemsAlone();
  for (SItem& item : items) {
    item.data.ownerId = OwnerElemId(*item.object);
    GetRenumData(item, flags);
    if (holdWithData) HoldForGrouping(item, held);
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
  const std::vector<std::size_t> places = SortItems(items, flags);
  if (!unique && !holdWithData)
    for (std::size_t i : places) HoldForGrouping(items[i], held);
  std::vector<SItem*> heads = BuildGroups(items, places);
  held.Release();
  classes_.clear();
  classOf_.clear();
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
