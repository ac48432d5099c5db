// The dimension lines a drawing's view defines (Drawings/DimLineDefs.hpp).
#include "Drawings/DimLineDefs.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "KlHost/AcadException.hpp"
#include "KlLua/LuaHandler.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/CmdContext.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// -cos(1 degree): a direction against the view's axis by more than this is turned.
constexpr double kAgainst = -0.9998476951563913;
// The first set has depth 0, so depth 10 still passes and 11 throws. This ends the recursion of a
// set that refers to itself, directly or through others.
constexpr int kMaxDepth = 10;

// A number attribute: `fallback` when absent; an XMLException when not finite.
double Number(const XMLItem& node, const char* name, double fallback) {
  // Only an absent attribute takes the fallback; atof reads text without a number as 0.
  const char* text = node.GetAttr(name);
  if (text == nullptr) return fallback;
  const double v = std::atof(text);
  if (!std::isfinite(v)) XMLException::Throw(node, "Bad number in attribute %s: %s", name, text);
  return v;
}

// Writes the node's settings over what the record holds, so calls made one after another layer the
// settings and the last one wins. An empty node changes nothing.
void Apply(HostElementRecord& rec, const XMLItem& node) {
  if (node.IsEmpty()) return;
  kl::CAcadXmlToElem converter;
  converter.Init(&rec, nullptr);
  converter.ParseChildren(node, false);
  converter.Finish();
}

void Grow(API_Box& box, const API_Coord& p) {
  box.xMin = std::min(box.xMin, p.x);
  box.yMin = std::min(box.yMin, p.y);
  box.xMax = std::max(box.xMax, p.x);
  box.yMax = std::max(box.yMax, p.y);
}

// Keeps the Lua stack at its height on entry, whatever happens in between.
struct StackKeeper {
  explicit StackKeeper(lua_State* l) : L(l), top(lua_gettop(l)) {}
  ~StackKeeper() { lua_settop(L, top); }
  lua_State* L;
  int top;
};

// Calls fn(stack index of the value) for each value of the table at `index`: the
// items 1..n first, then the other keys in order (numbers ascending, then texts):
// the same order on every run, whatever the table's traversal order.
template <class F>
void ForEachItem(lua_State* L, int index, F fn) {
  // The index must be absolute, because the pushes below would shift a negative one. Counting
  // stops at the first nil, and keys 1 to n are then visited by number.
  int n = 0;
  while (true) {
    lua_rawgeti(L, index, n + 1);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!present) break;
    ++n;
  }
  std::vector<double> numbers;
  std::vector<std::string> texts;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    // The value goes and the key stays on top, where the next lua_next expects it.
    lua_pop(L, 1);
    // The type is tested before any conversion: lua_tostring on a number key would turn it into a
    // string in place and upset lua_next.
    if (lua_type(L, -1) == LUA_TNUMBER) {
      const double k = lua_tonumber(L, -1);
      // Keys already counted are left out: with 1, 2, 2.5 and 5 present, n is 2 and only 2.5 and 5
      // are collected.
      if (!(k >= 1 && k <= n && std::floor(k) == k)) numbers.push_back(k);
    } else if (lua_type(L, -1) == LUA_TSTRING) {
      texts.emplace_back(lua_tostring(L, -1));
    }
  }
  std::sort(numbers.begin(), numbers.end());
  std::sort(texts.begin(), texts.end());
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(L, index, i);
    // The callback gets an absolute index and must leave the stack as high as it found it, since
    // the pop after it removes one entry.
    fn(lua_gettop(L));
    lua_pop(L, 1);
  }
  for (const double k : numbers) {
    lua_pushnumber(L, k);
    lua_rawget(L, index);
    fn(lua_gettop(L));
    lua_pop(L, 1);
  }
  for (const std::string& k : texts) {
    lua_pushstring(L, k.c_str());
    lua_rawget(L, index);
    fn(lua_gettop(L));
    lua_pop(L, 1);
  }
}

}  // namespace

// Looks at direct children only and returns the first one matching both name and id; without a
// match the item is empty, which callers test with IsEmpty.
XMLItem FindById(const XMLItem& parent, const char* name, const char* id) {
  if (parent.IsEmpty() || id == nullptr) return XMLItem();
  for (Int32 i = 0; i < parent.GetChildCount(); ++i) {
    const XMLItem child = parent.GetChild(i);
    const char* childName = child.GetName();
    const char* childId = child.GetAttr("id");
    if (childName != nullptr && std::strcmp(childName, name) == 0 && childId != nullptr && std::strcmp(childId, id) == 0)
      return child;
  }
  return XMLItem();
}

CFrameDimLineDefs::CFrameDimLineDefs(const CFrameCmdContext& ctx, SFrameDimView view)
    : ctx_(ctx), view_(std::move(view)) {}

CFrameDimLineDefs::~CFrameDimLineDefs() = default;

// Lines are added to those already held, and the box grows with each line placed, so the caller
// gets back the extent including them.
void CFrameDimLineDefs::Read(const XMLItem& dimlines, API_Box& box) {
  current_ = dimlines;
  if (!dimlines.IsEmpty()) CalcDimLines(box, dimlines, 0);
}

// Adds the node's own lines and those of the sets it refers to in document order, then the ones
// its script returns. All share one box, so later lines without marginproj are placed outside the
// earlier ones on their side.
void CFrameDimLineDefs::CalcDimLines(API_Box& box, const XMLItem& node, int depth) {
  if (depth > kMaxDepth) XMLException::Throw(node, "CFrameProjGroup::CalcDimLines recursion");
  script_.reset();
  for (Int32 i = 0; i < node.GetChildCount(); ++i) {
    const XMLItem child = node.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr || std::strcmp(name, "dimline") != 0) continue;
    if (const char* ref = child.GetAttr("ref")) {
      const XMLItem sets = view_.elementData.IsEmpty()
                               ? XMLItem()
                               : view_.elementData.GetChildByName("elem").GetChildByName("settings").GetChildByName(
                                     "dimsettings");
      const XMLItem set = FindById(sets, "dimlines", ref);
      if (set.IsEmpty()) {
        ctx_.LogF(nullptr, "Dim line set not found: %.100s\n", ref);
        continue;  // an absent set reads as an empty one
      }
      current_ = set;
      CalcDimLines(box, set, depth + 1);
    } else {
      AddDimLine(box, child);
    }
  }
  if (const char* id = node.GetAttr("script")) {
    const XMLItem scripts =
        view_.elementData.IsEmpty()
            ? XMLItem()
            : view_.elementData.GetChildByName("elem").GetChildByName("settings").GetChildByName("scripts");
    const XMLItem scriptNode = FindById(scripts, "script", id);
    if (scriptNode.IsEmpty() || !view_.makeScript) {
      ctx_.LogF(nullptr, "Cannot find referenced dim line script: elem/settings/scripts/script[@id='%.100s']\n", id);
    } else {
      script_ = view_.makeScript(scriptNode);
      if (script_ != nullptr && script_->State() != nullptr) {
        // The script's functions can read the plank count as a global, so it is set before
        // scriptcreate calls one.
        lua_pushnumber(script_->State(), view_.plankCount);
        lua_setglobal(script_->State(), "gnPlanks");
      }
    }
  }
  if (const char* fn = node.GetAttr("scriptcreate")) CalcDimLinesScript(box, fn);
}

// Returns false for a line that is logged and skipped, and throws for an unknown side or a bad
// number. After true the new line is lines_.back(), which CalcDimLinesScript relies on.
bool CFrameDimLineDefs::AddDimLine(API_Box& box, const XMLItem& node) {
  const char* side = node.GetAttr("side");
  const bool proj = node.GetAttr("marginproj") != nullptr;
  // The mere presence of marginproj overrides margin and measures from the fixed projBox. With
  // margin 0.5 and box.yMin 0, a bottom line starts at -0.5 and the next one at -1, because Grow
  // has moved the box.
  const double margin = proj ? Number(node, "marginproj", 0) : Number(node, "margin", 0.5);
  const API_Box& ref = proj ? view_.projBox : box;
  API_Coord start{};
  if (side == nullptr || std::strcmp(side, "bottom") == 0)
    start = {box.xMin, ref.yMin - margin};
  else if (std::strcmp(side, "top") == 0)
    start = {box.xMin, ref.yMax + margin};
  else if (std::strcmp(side, "right") == 0)
    start = {ref.xMax + margin, box.yMin};
  else if (std::strcmp(side, "left") == 0)
    start = {ref.xMin - margin, box.yMin};
  else
    XMLException::Throw(node, "Bad attribute: %s", side);
  const double ex = Number(node, "elemvecx", 0), ey = Number(node, "elemvecy", 0), ez = Number(node, "elemvecz", 0);
  // The vector is given in the element's axes and turned into drawing coordinates here. An axis
  // seen end-on gives (0, 0) and fails the length test below.
  double dx = ex * view_.elemX.x + ey * view_.elemY.x + ez * view_.elemZ.x;
  double dy = ex * view_.elemX.y + ey * view_.elemY.y + ez * view_.elemZ.y;
  const double c = std::cos(view_.rotation), s = std::sin(view_.rotation);
  // Lines running against one of the view's rotated axes are turned, so they read the same way. At
  // rotation 0, (-1, 0) becomes (1, 0) and (0, -1) becomes (0, 1), while a slanting (-0.7, -0.7)
  // stays.
  if ((dx * c + dy * s < kAgainst || -dx * s + dy * c < kAgainst) && Number(node, "allowanydir", 0) == 0) {
    dx = -dx;
    dy = -dy;
  }
  // The squared length must be 1 within 0.001. Two perpendicular axes lying in the view, both
  // given as 1, add up to 2 and are refused.
  if (std::fabs(dx * dx + dy * dy - 1) > 0.001) {
    char* xml = XMLItem::ToText(node, false);
    ctx_.LogF(nullptr, "SKIPPED: Dim line must define single elemvecx/y/z: dx = %f dy = %f, xml=%.100s\n", dx, dy,
              xml != nullptr ? xml : "");
    // The text from ToText belongs to this function and is released once it has been logged.
    std::free(xml);
    return false;
  }
  SFrameDimLineDef def;
  def.line.SetLine(start, {dx, dy});
  // The type selects the tool whose defaults are read. Layer and story are set after the read,
  // which fills the record.
  def.record.header.typeID = HostElemType::Dimension;
  if (const GSErrCode err = HostElementGetDefaults(&def.record, nullptr); err != NoError)
    kl::ThrowAcadException(err, "CFrameDimElem::Init");
  def.record.header.typeID = HostElemType::Dimension;
  def.record.header.layer = view_.layer;
  def.record.header.floorInd = view_.story;
  // The settings go from general to particular: the projection base, the view's defaults, then the
  // line's own dimlinesettings further down, so the line has the last word.
  Apply(def.record, view_.projBase);
  Apply(def.record, view_.defaults);
  def.node = node;
  def.title = node.GetChildByName("text");
  Grow(box, start);
  Apply(def.record, node.GetChildByName("dimlinesettings"));
  lines_.push_back(std::move(def));
  return true;
}

// Does nothing without a loaded script. A failure is logged, not passed on: it ends the loop, and
// the lines of the items before it stay.
void CFrameDimLineDefs::CalcDimLinesScript(API_Box& box, const char* name) {
  if (script_ == nullptr || script_->State() == nullptr) return;
  lua_State* L = script_->State();
  // Declared outside the try block, so the function's results leave the stack on every way out.
  StackKeeper keep(L);
  char error[1024] = {0};
  if (!script_->CallFunction(false, nullptr, error, sizeof error, name, ">*")) {
    ctx_.LogF(nullptr, "%s\n", error);
    return;
  }
  try {
    const int result = lua_gettop(L);
    if (!lua_istable(L, result))
      kl::ThrowAcadException(APIERR_GENERAL, "CalcDimLinesScript: return value is not a table");
    ForEachItem(L, result, [&](int item) {
      if (!lua_istable(L, item)) kl::ThrowAcadException(APIERR_GENERAL, "CalcDimLinesScript: returned item is not a table");
      std::string xml;
      if (!script_->GetFieldString("xmldim", xml, item))
        kl::ThrowAcadException(APIERR_GENERAL, "Lua table field %s missing", "xmldim");
      const XMLItem node = XMLItem::Parse(xml.c_str());
      if (node.IsEmpty()) kl::ThrowAcadException(APIERR_GENERAL, "CalcDimLinesScript: xmldim is no XML: %.100s", xml.c_str());
      const std::size_t count = lines_.size();
      // Leaves only the callback: a skipped line has no entry to attach points to, and the next
      // item is still read.
      if (!AddDimLine(box, node)) return;
      auto res = std::make_shared<CFrameProjGroupScriptRes>();
      lua_getfield(L, item, "dimpoints");
      try {
        FillDimResFromTable(L, lua_gettop(L), *res);
      } catch (...) {
        lines_.resize(count);  // the line of the failing step goes again
        throw;
      }
      lua_pop(L, 1);
      // Attached only once all points have been read, so a line never holds a partly filled
      // result.
      lines_.back().script = std::move(res);
    });
  } catch (const std::exception& e) {
    ctx_.LogF(nullptr, "CalcDimLinesScript failed: %s\n", e.what());
  }
}

// Adds to the result without clearing it. An item with a number in "index" names a plank, any
// other must give a point with x and y. It throws on bad input, possibly after some items have
// been added, so the caller discards the result.
void FillDimResFromTable(lua_State* L, int index, CFrameProjGroupScriptRes& result) {
  // Made absolute before anything is pushed: with five entries on the stack, -1 becomes 5.
  if (index < 0) index = lua_gettop(L) + 1 + index;
  if (!lua_istable(L, index)) throw std::runtime_error("FillDimResFromTable: return value is not a table");
  StackKeeper keep(L);
  static const char* const kFlags[6] = {"anchorfirst", "anchorfirstnextempty", "anchormid",
                                        "anchormidnextempty", "anchorlast", "anchorlastnextempty"};
  auto one = [&](int item) {
    if (!lua_istable(L, item)) throw std::runtime_error("FillDimResFromTable: returned item is not a table");
    lua_getfield(L, item, "index");
    const bool hasIndex = lua_type(L, -1) == LUA_TNUMBER;
    const double index1 = hasIndex ? lua_tonumber(L, -1) : 0;
    lua_pop(L, 1);
    if (hasIndex) {
      // Written as a negation so that NaN fails too. The upper bound keeps the conversion to int
      // within range.
      if (!(index1 >= 1 && index1 <= 2147483647.0) || std::floor(index1) != index1)
        throw std::runtime_error("FillDimResFromTable: index is not a whole number 1..2^31-1");
      std::array<UInt8, 6> flags{};
      for (int f = 0; f < 6; ++f) {
        lua_getfield(L, item, kFlags[f]);
        // Scripts may give a flag as a boolean or a number; absent fields and other types count as
        // not set.
        flags[std::size_t(f)] = lua_isboolean(L, -1) ? UInt8(lua_toboolean(L, -1) ? 1 : 0)
                                : lua_isnumber(L, -1) ? UInt8(lua_tonumber(L, -1) != 0 ? 1 : 0)
                                                      : UInt8(0);
        lua_pop(L, 1);
      }
      // Lua counts planks from 1 and the map from 0, so index 3 is stored under 2. A plank named
      // twice keeps one entry with the flags of both: anchorfirst in one item and anchorlast in
      // another leave both set.
      auto [at, added] = result.planks.emplace(int(index1) - 1, flags);
      if (!added)
        for (std::size_t f = 0; f < 6; ++f) at->second[f] |= flags[f];
      return;
    }
    API_Coord p{};
    for (const char* field : {"x", "y"}) {
      lua_getfield(L, item, field);
      if (!lua_isnumber(L, -1)) throw std::runtime_error(std::string("Lua table field ") + field + " missing");
      const double v = lua_tonumber(L, -1);
      lua_pop(L, 1);
      if (!std::isfinite(v)) throw std::runtime_error(std::string("Lua table field ") + field + " is not a finite number");
      (field[0] == 'x' ? p.x : p.y) = v;
    }
    result.points.push_back(p);
  };
  ForEachItem(L, index, one);
}

// The result is cleared at the start and again after a failed read, so false always comes with an
// empty result.
bool DoDimFindScript(const CFrameCmdContext& ctx, CLuaHandler& script, const char* name,
                     CFrameProjGroupScriptRes& result) {
  result.Clear();
  lua_State* L = script.State();
  if (L == nullptr) return false;
  StackKeeper keep(L);
  char error[1024] = {0};
  if (!script.CallFunction(false, nullptr, error, sizeof error, name, ">*")) {
    ctx.LogF(nullptr, "%s\n", error);
    return false;
  }
  try {
    FillDimResFromTable(L, lua_gettop(L), result);
  } catch (const std::exception& e) {
    ctx.LogF(nullptr, "DoDimFindScript failed: %s\n", e.what());
    result.Clear();
    return false;
  }
  return true;
}
