// The plank table of listing and machine-file runs (Script/ListingTable.hpp).
#include "Script/ListingTable.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

#include "Core/BlocksXml.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/AcadException.hpp"
#include "Plank/PlankHandler.hpp"
#include "Script/LuaHandler.hpp"
#include "SpText/XmlEscapes.hpp"

namespace {

// Folds only the ASCII letters A to Z, so the result does not depend on the locale and the bytes
// of multi-byte UTF-8 characters pass through unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Compares byte by byte after folding, as unsigned values, so bytes above 127 sort after ASCII
// whatever the sign of char. With an equal common part the shorter text comes first: "b1" stands
// before "B10".
int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(Lower(a[i])), y = static_cast<unsigned char>(Lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A size as a whole number of steps; a size that is no number sorts last.
long long Steps(double value) {
  // Bounding the quotient keeps llround within the range of long long. Whole steps also make
  // "equal size" transitive, which a comparison by tolerance would not be and which the sort
  // needs.
  if (!std::isfinite(value) || std::fabs(value / kListingSizeStep) > 1e15) return LLONG_MAX;
  return std::llround(value / kListingSizeStep);
}

template <class T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The sort keys of one record, read once per sort.
struct Keys {
  std::string material;  // lower-cased
  long long height = 0, width = 0, length = 0;
  std::string package;  // "iCncPackage", for the ID order only
};

// Gives the Lua stack back as it was when the guard was made.
class StackGuard {
 public:
  explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~StackGuard() { lua_settop(L_, top_); }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;

 private:
  lua_State* L_;
  int top_;
};

}  // namespace

// An empty ID passes too, since there is no character to fail the test; it then compares like a
// number made of zeros.
bool IsDigitId(const std::string& id) {
  return std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// In numeric mode the digits are never converted, so an ID of any length cannot overflow. Leading
// zeros are skipped, then the longer rest is the greater number, then the digits decide: "007"
// against "12" leaves lengths 1 and 2, so -1, while "007" and "7" are equal. For "000" the search
// finds nothing and min() turns that into a rest of length 0.
int CompareListingIds(const std::string& a, const std::string& b, bool numeric) {
  if (!numeric) return CompareNoCase(a, b);
  const std::size_t za = std::min(a.find_first_not_of('0'), a.size());
  const std::size_t zb = std::min(b.find_first_not_of('0'), b.size());
  const std::size_t la = a.size() - za, lb = b.size() - zb;
  if (la != lb) return la < lb ? -1 : 1;
  const int c = a.compare(za, la, b, zb, lb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void CFrameListingTable::Clear() {
  planks_.clear();
  guids_.clear();
}

// When InsertGuid refuses the GUID, nothing is added. ID, material and frame are copied as they
// are now, but the plank is held by pointer, so it must outlive its record.
bool CFrameListingTable::AddPlank(IFramePlankHandler& plank) {
  if (!kl::InsertGuid(guids_, plank.Guid())) return false;
  CFrameListingPlank record;
  record.id = plank.GetId();
  std::string material;
  plank.GetTextProp(kTextPropMaterialId, material);
  record.material = CutUtf8(material, kListingMaterialMax);
  record.plank = &plank;
  plank.GetBottomLine3D(record.frame);
  planks_.push_back(std::move(record));
  return true;
}

void CFrameListingTable::Sort(int type) {
  if (planks_.size() < 2) return;
  bool numeric = true;
  // One ID with a non-digit switches the whole table to text comparison. Choosing per pair could
  // form a cycle: 9 < 10 as numbers, but "10" < "10a" < "9" as text, and the sort needs a
  // consistent order.
  for (const CFrameListingPlank& p : planks_) numeric = numeric && IsDigitId(p.id);
  const bool bySection = type == kListSortSectionId || type == kListSortSectionLength;
  std::vector<Keys> keys(planks_.size());
  for (std::size_t i = 0; i < planks_.size(); ++i) {
    const CFrameListingPlank& p = planks_[i];
    Keys& k = keys[i];
    if (bySection) {
      k.material = p.material;
      std::transform(k.material.begin(), k.material.end(), k.material.begin(), Lower);
      k.height = Steps(p.frame.H);
      k.width = Steps(p.frame.W);
      k.length = Steps(p.frame.L);
    } else if (p.plank->HasParams()) {
      char text[256] = {};
      p.plank->GetParams().GetStr("iCncPackage", text, sizeof text);
      k.package = text;
    }
  }
  // Indices are sorted instead of records, so that keys and planks_ stay aligned while the
  // comparison reads both.
  std::vector<std::size_t> order(planks_.size());
  std::iota(order.begin(), order.end(), std::size_t(0));
  const auto compare = [&](std::size_t ia, std::size_t ib) {
    const Keys &a = keys[ia], &b = keys[ib];
    const std::string &idA = planks_[ia].id, &idB = planks_[ib].id;
    if (!bySection) {
      if (const int c = CompareListingIds(idA, idB, numeric)) return c < 0;
      return a.package < b.package;  // UTF-8 bytes: the texts' code point order
    }
    int c = a.material.compare(b.material);
    if (c == 0) c = Order(a.height, b.height);
    if (c == 0) c = Order(a.width, b.width);
    if (type == kListSortSectionId) {
      if (c == 0) c = CompareListingIds(idA, idB, numeric);
      if (c == 0) c = Order(b.length, a.length);  // the longer first
    } else {
      if (c == 0) c = Order(b.length, a.length);
      if (c == 0) c = CompareListingIds(idA, idB, numeric);
    }
    return c < 0;
  };
  // Stable, so planks equal in all compared keys keep the order they had in the table.
  std::stable_sort(order.begin(), order.end(), compare);
  std::vector<CFrameListingPlank> sorted;
  sorted.reserve(planks_.size());
  for (std::size_t i : order) sorted.push_back(std::move(planks_[i]));
  planks_ = std::move(sorted);
}

// Walks runs of neighbouring records whose IDs match without regard to case, so equal IDs must
// already stand side by side. Each member is compared with the first of its run, and a differing
// run yields that first ID once.
std::vector<std::string> CFrameListingTable::DifferingSameIds() {
  std::vector<std::string> out;
  for (std::size_t first = 0; first < planks_.size();) {
    std::size_t end = first + 1;
    bool differs = false;
    for (; end < planks_.size() && CompareNoCase(planks_[end].id, planks_[first].id) == 0; ++end)
      differs = differs || planks_[first].plank->CompareTyped(*planks_[end].plank, 1) != 0;
    if (differs) out.push_back(planks_[first].id);
    first = end;
  }
  return out;
}

// The returned GUIDs match gTblPlanks entry by entry: element 0 is Lua index 1. A filter function
// can already read gbPlanksSel, but gTblPlanks is set only after the loop, so it does not yet see
// this run's table.
std::vector<API_Guid> CFrameListingTable::SetLuaGlobals(CFrameLuaHandler& host, const CFrameListingGlobals& globals,
                                                        std::vector<CFrameListingNote>* notes) {
  lua_State* L = host.State();
  // The new table stays on the stack during the loop; the guard removes it also when a failing
  // filter throws.
  StackGuard guard(L);
  lua_pushboolean(L, globals.fromSelection ? 1 : 0);
  lua_setglobal(L, "gbPlanksSel");
  const bool includeNoCnc = host.GetGlobalBool("gbCncIncludeNoCnc");
  std::vector<API_Guid> published;
  lua_createtable(L, static_cast<int>(planks_.size()), 0);
  const int table = lua_gettop(L);
  for (const CFrameListingPlank& record : planks_) {
    IFramePlankHandler& plank = *record.plank;
    const std::string guid = GS::Guid(plank.Guid()).ToString();
    if (!globals.filter.empty()) {
      char error[1024] = "";
      bool keep = false;
      if (!host.CallFunction(true, nullptr, error, sizeof error, globals.filter.c_str(), "s>b", guid.c_str(), &keep)) {
        kl::CAcadException e("Script " + std::string(host.ScriptName()) + ": call " + globals.filter +
                             " failed: " + error);
        e.errorCode = APIERR_GENERAL;
        e.elemGuid = plank.Guid();
        throw e;
      }
      if (!keep) continue;
    }
    if (globals.cnc) {
      double cnc = 0;
      // Without gbCncIncludeNoCnc, a plank whose property cannot be read is left out just like one
      // whose value is 0.
      if (!includeNoCnc && (!plank.GetProp(kPropCnc, cnc) || cnc == 0)) continue;
      if (plank.IsObject() && notes != nullptr) {
        const char* line = nullptr;
        if (plank.Elem().object.reflected != 0)
          line = "ERROR: PLANK [%s] MIRRORED - BAD CNC WILL OCCUR ***";
        else if (plank.ObjData().AnyMarked() && plank.Mask().object.reflected != 0)
          line =
              "WARNING: PLANK [%s] UNMIRRORED TEMPORARILY DURING THE OPERATION - WRITING CNC FROM MIRRORED "
              "PLANKS IS NOT RECOMMENDED ***";
        if (line != nullptr) {
          std::string text(line);
          // The ID is inserted as plain text, not through a format call, so percent signs in it do
          // no harm.
          text.replace(text.find("%s"), 2, record.id);
          notes->push_back({plank.Guid(), text});
        }
      }
    }
    lua_pushstring(L, guid.c_str());
    // Indexing by the published count rather than the loop position leaves no holes for skipped
    // planks, so Lua's length operator works on the table.
    lua_rawseti(L, table, static_cast<int>(published.size() + 1));
    published.push_back(plank.Guid());
  }
  lua_setglobal(L, "gTblPlanks");
  Blocks().PushMaterialsToLua(host, true);
  lua_pushstring(L, globals.scriptFolder.c_str());
  lua_setglobal(L, "gsScriptPath");
  lua_pushnumber(L, globals.allStories ? 1 : 0);
  lua_setglobal(L, "gnListingAll");
  return published;
}
