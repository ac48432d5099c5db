// Planks an element script asks for (Elements/ElemScriptPlanks.hpp): the entries of
// gtblCreate made through the layer's plank maker, then gxmlOperations.
#include "Elements/ElemScriptPlanks.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Core/BlocksXml.hpp"
#include "Core/Tolerances.hpp"
#include "Core/XmlBase.hpp"
#include "ElemLuaInternal.hpp"
#include "Elements/ElemRequests.hpp"
#include "Elements/LayerOpsXml.hpp"
#include "Elements/LayerPlanks.hpp"
#include "KlLua/XmlToElem.hpp"
#include "KlUi/UiHelpers.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankRefs.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// The source name an entry's XML texts carry in their parse errors.
constexpr const char* kScriptSource = "(Lua-script)";

// "mayturn" turns a plank whose end lies left of its start by more than this.
constexpr double kMayTurnSlack = 0.0005;
constexpr double kDegToRad = kPi / 180.0;
// A fixed length below this is none.
constexpr double kMinFixedLength = 1e-4;
// A line end lies on an outline edge within this distance, its foot within this
// beyond the edge's ends.
constexpr double kOnEdge = 1e-4;
// Edges shorter than this have no direction to fit a plank end to.
constexpr double kMinEdgeLength = 1e-9;
// Forcing levels of the plank maker.
constexpr int kMaxForcing = 3;

const char* const kCoordFields[4] = {"x1", "y1", "x2", "y2"};

int gRunDepth = 0;  // runs of CreatePlanksFromScript in progress
// Set when a run was refused for its depth: the outermost run reports it in its own
// words, instead of the refusal wrapped in every script error on the way out.
bool gTooDeep = false;

class CRunDepth {
 public:
  CRunDepth() { ++gRunDepth; }
  ~CRunDepth() { --gRunDepth; }
  CRunDepth(const CRunDepth&) = delete;
  CRunDepth& operator=(const CRunDepth&) = delete;
};

// Puts the Lua stack back to its height at construction, however the run ends.
class CStackKeeper {
 public:
  explicit CStackKeeper(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~CStackKeeper() { lua_settop(L_, top_); }
  int Top() const { return top_; }
  CStackKeeper(const CStackKeeper&) = delete;
  CStackKeeper& operator=(const CStackKeeper&) = delete;

 private:
  lua_State* L_;
  int top_;
};

// A table key for messages: its number or its text (reading a key never changes it,
// so the walk over the table goes on).
std::string KeyText(lua_State* L, int index) {
  char buffer[64];
  if (lua_type(L, index) == LUA_TNUMBER) {
    std::snprintf(buffer, sizeof buffer, "%.14g", lua_tonumber(L, index));
    return buffer;
  }
  if (lua_type(L, index) == LUA_TSTRING) return std::string(lua_tostring(L, index)).substr(0, 63);
  return "?";
}

// One entry of gtblCreate: its fields read from the table at a stack index.
class CEntryFields {
 public:
  CEntryFields(CFrameElemLua& host, int table, std::string key)
      : host_(host), table_(table), key_(std::move(key)) {}

  // The number of the field; false when it is absent or no number. A number that is
  // not finite fails the run naming the entry and the field.
  bool Number(const char* field, double& out) const {
    if (!host_.GetFieldNumber(field, out, table_)) return false;
    if (!std::isfinite(out)) Fail("%s is not a finite number", field);
    return true;
  }
  // The text of the field converted from the script's encoding; false when absent.
  bool Text(const char* field, std::string& out) const {
    std::string raw;
    if (!host_.GetFieldString(field, raw, table_)) return false;
    std::string work;
    out = host_.FromScriptStr(raw.c_str(), work, true);
    return true;
  }
  // A whole number of [lo, hi] from the field (truncated, clamped); 0 when absent.
  int Whole(const char* field, int lo, int hi) const {
    double v = 0;
    if (!Number(field, v)) return 0;
    v = std::trunc(v);
    return v < lo ? lo : v > hi ? hi : static_cast<int>(v);
  }
  // An XML text of the field parsed ("(Lua-script)" in its errors); empty when absent.
  XMLItem Xml(const char* field) const {
    std::string text;
    if (!Text(field, text)) return XMLItem();
    return ParseXmlText(host_.Services().Texts(), text.c_str(), nullptr, kScriptSource);
  }

  [[noreturn]] void Fail(const char* format, const char* field) const {
    char message[160];
    std::snprintf(message, sizeof message, format, field);
    XMLException::Throw(host_.ScriptNode(), "gtblCreate[%s]: %s", key_.c_str(), message);
  }

 private:
  CFrameElemLua& host_;
  int table_;
  std::string key_;
};

// The straight edges of every contour of the layer's outline, collected when first
// asked for and then kept for the run.
class COutlineEdges {
 public:
  explicit COutlineEdges(const CFrameElemGeo& geo) : geo_(geo) {}
  const std::vector<Seg2D>& Get() {
    if (!made_) {
      made_ = true;
      for (const CklgeoPoly& poly : geo_.outline) poly.GetEdgeSegments(edges_, true, false, nullptr, nullptr, true);
    }
    return edges_;
  }

 private:
  const CFrameElemGeo& geo_;
  std::vector<Seg2D> edges_;
  bool made_ = false;
};

// The first edge the point lies on, else -1.
int EdgeUnder(const std::vector<Seg2D>& edges, double x, double y) {
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const Seg2D& e = edges[i];
    const double dx = e.x2 - e.x1, dy = e.y2 - e.y1;
    const double length = std::hypot(dx, dy);
    if (length < kMinEdgeLength) continue;
    const double along = ((x - e.x1) * dx + (y - e.y1) * dy) / length;
    const double across = std::fabs((x - e.x1) * dy - (y - e.y1) * dx) / length;
    if (across <= kOnEdge && along >= -kOnEdge && along <= length + kOnEdge) return int(i);
  }
  return -1;
}

// Cuts one end of the plank to the plane through the edge, standing on the layer.
// This is what the plank adjustment does for one target and a given plane (a plain
// angled end cut, no gap, no markings), without building its pair search for every
// plank of a run.
void FitEndToEdge(IFramePlankHandler& plank, const Seg2D& edge, const CFrameElemGeo& geo, bool atBegin) {
  const double dx = edge.x2 - edge.x1, dy = edge.y2 - edge.y1;
  const double length = std::hypot(dx, dy);
  // The edge's right-hand normal, in model coordinates.
  const Vec3D normal = (geo.xAxis * (dy / length) + geo.yAxis * (-dx / length));
  const Vec3D point = geo.ToModel(edge.x1, edge.y1);
  PlaneEq plane;
  plane.a = normal.x;
  plane.b = normal.y;
  plane.c = normal.z;
  plane.d = -(normal.x * point.x + normal.y * point.y + normal.z * point.z);
  CutPlankEnd(plank, 0, atBegin, 0, plane, kCutEndAngled, 0, false, nullptr);
}

// The record of the handler in the list, searched from the end where new planks are.
CFrameElemPlanks::CPlank* RecordOf(CFrameElemPlanks& planks, const IFramePlankHandler* handler) {
  CFrameElemPlanks::CList& list = planks.Planks();
  for (std::size_t i = list.size(); i > 0; --i)
    if (list[i - 1].handler == handler) return &list[i - 1];
  return nullptr;
}

[[noreturn]] void ThrowTooDeep(const XMLItem& node) {
  XMLException::Throw(node, "gtblCreate: scripts creating planks nest more than %d deep", kMaxScriptPlankNesting);
}

}  // namespace

double ScriptRuleZOffset(const XMLItem& node) {
  const char* text = node.IsEmpty() ? nullptr : node.GetAttr("zoff");
  if (text == nullptr) return 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || !std::isfinite(value)) XMLException::Throw(node, "zoff=\"%.63s\" is not a finite number", text);
  return value;
}

void CFrameElemLua::CreatePlanksFromScript(CFrameLayerPlanks& maker, double zOffset) {
  lua_State* L = State();
  if (L == nullptr || layer_ == nullptr)
    throw std::runtime_error("CFrameElemLua::CreatePlanksFromScript: no current layer");
  if (gRunDepth >= kMaxScriptPlankNesting) {
    gTooDeep = true;
    ThrowTooDeep(ScriptNode());
  }
  if (gRunDepth == 0) gTooDeep = false;
  const CRunDepth depth;
  try {
    MakePlanks(maker, zOffset);
  } catch (const XMLException&) {
    if (gRunDepth > 1 || !gTooDeep) throw;
    gTooDeep = false;
    ThrowTooDeep(ScriptNode());
  }
}

void CFrameElemLua::MakePlanks(CFrameLayerPlanks& maker, double zOffset) {
  lua_State* L = State();
  const kl::CAcadWaitCursor wait;
  const CStackKeeper keeper(L);
  CFrameElem& layer = *layer_;
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  COutlineEdges outlineEdges(geo);

  double coords[4] = {0, 0, 0, 0};
  bool given[4] = {false, false, false, false};
  lua_getfield(L, LUA_GLOBALSINDEX, "gtblCreate");
  if (lua_istable(L, -1)) {
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
      if (!lua_istable(L, -1)) XMLException::Throw(ScriptNode(), "gtblCreate[i] is not a table");
      const int entry = lua_gettop(L);
      const CEntryFields fields(*this, entry, KeyText(L, entry - 1));

      std::string group;
      fields.Text("group", group);
      for (int i = 0; i < 4; ++i) {
        double v = 0;
        if (fields.Number(kCoordFields[i], v)) {
          if (std::fabs(v) > kElemScriptCoordMax) fields.Fail("%s is out of range", kCoordFields[i]);
          coords[i] = v;
          given[i] = true;
        } else if (!given[i]) {
          fields.Fail("%s is missing", kCoordFields[i]);
        }
      }
      double x1 = coords[0], y1 = coords[1], x2 = coords[2], y2 = coords[3];
      const int side = fields.Whole("lineside", -1, 1);

      SPlankRequest request;
      request.zOffset = zOffset;
      std::string text;
      if (fields.Text("guidsettings", text)) {
        // Only the environment's registry answers: a forged or stale handle finds nothing.
        IFramePlankHandler* source = FindPlankByRef(text);
        if (dynamic_cast<CFramePlankHandlerPlank*>(source) != nullptr) request.settingsPlank = source;
        double copy = 0;
        request.copyOperations = fields.Number("copyops", copy) && copy == 1;
      }
      CFrameMaterialRef material;
      if (fields.Text("id", text)) material = Blocks().FindMaterial(text.c_str());
      double thickness = 0, height = 0;
      const bool hasThickness = fields.Number("thickness", thickness);
      const bool hasHeight = fields.Number("height", height);
      if (material != nullptr) {
        auto sized = std::make_shared<CFrameMaterial>(*material);
        if (hasThickness) sized->thickness = thickness;
        if (hasHeight) sized->height = height;
        request.material = sized;
      }
      double rotation = 0;
      if (fields.Number("rotangle", rotation)) rotation *= kDegToRad;
      fields.Number("zoff", request.zOffset);
      double mayTurn = 0;
      if (fields.Number("mayturn", mayTurn) && mayTurn != 0 && material != nullptr && x2 < x1 - kMayTurnSlack) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        rotation = -rotation;
      }
      request.rotation = rotation;

      double extend = 0;
      fields.Number("extendtoelem", extend);
      std::vector<Seg2D> lines;
      if (extend > 0 && !geo.outline.empty()) {
        for (const CklgeoPoly& poly : geo.outline) poly.ClipLine(x1, y1, x2, y2, lines, true, true, false, 0);
      } else {
        lines.push_back(Seg2D{x1, y1, x2, y2});
      }
      const bool fitEnds = extend == 2;
      request.forcing = fields.Whole("force", 0, kMaxForcing);
      double fixedLength = 0;
      const bool hasFixedLength = fields.Number("fixlen", fixedLength);

      // The XML texts are read for the first plank made, and only then.
      bool xmlRead = false;
      XMLItem settings, projSettings, postScript;
      for (const Seg2D& line : lines) {
        SPlankRequest made = request;
        CFrameElemPlanks::CPlank* record = maker.CreatePlank(line.x1, line.y1, line.x2, line.y2, group, side, made);
        if (record == nullptr) continue;
        IFramePlankHandler* plank = record->handler;
        if (auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(plank)) {
          if (hasThickness) timber->SetWidth(thickness);
          if (hasHeight) timber->SetHeight(height);
          if (hasFixedLength) timber->SetFixLen(fixedLength < kMinFixedLength ? 0.0 : fixedLength);
        }
        if (!xmlRead) {
          xmlRead = true;
          settings = fields.Xml("xmlsettings");
          projSettings = fields.Xml("xmlsettingsproj");
          postScript = fields.Xml("postlua");
        }
        if (!settings.IsEmpty()) {
          kl::CAcadXmlToElem converter;
          converter.Init(&plank->Elem(), &plank->GetParams());
          converter.ParseChildren(settings, false);
          converter.Finish();
        }
        if (!projSettings.IsEmpty()) record->projSettings = projSettings;
        record->UpdateFromBody(geo);
        const double ends[4] = {record->x1, record->y1, record->x2, record->y2};
        if (!postScript.IsEmpty()) {
          // A host of its own on the layer, in the layer's command, seeing this one's
          // edges, stamp and libraries.
          CFrameElemLua post(layer.Ctx(), layer_, Libraries());
          post.PublishPolygonEdges(edges_->outer, edges_->holes);
          post.SetStampGuid(stampElem_, stampMask_, stampParams_);
          post.RunFromXml(postScript);
        }
        if (fitEnds && plank->DeleteState() == kDeleteNone) {
          const std::vector<Seg2D>& edges = outlineEdges.Get();
          const int begin = EdgeUnder(edges, ends[0], ends[1]);
          const int end = EdgeUnder(edges, ends[2], ends[3]);
          if (begin >= 0) FitEndToEdge(*plank, edges[std::size_t(begin)], geo, true);
          if (end >= 0 && end != begin) FitEndToEdge(*plank, edges[std::size_t(end)], geo, false);
          if (CFrameElemPlanks::CPlank* again = RecordOf(maker.List(), plank)) again->UpdateFromBody(geo);
        }
      }
      lua_settop(L, entry - 1);  // the key stays for the walk
    }
  }
  lua_settop(L, keeper.Top());

  lua_getfield(L, LUA_GLOBALSINDEX, "gxmlOperations");
  if (lua_type(L, -1) == LUA_TSTRING) {
    std::string work;
    const std::string text = FromScriptStr(lua_tostring(L, -1), work, true);
    lua_pop(L, 1);
    const XMLItem operations = ParseXmlText(Services().Texts(), text.c_str(), nullptr, kScriptSource);
    RunLayerOperations(layer, maker, layer.owner, operations);
  }
}
