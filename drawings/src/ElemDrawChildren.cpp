// The children of an element's drawing (Drawings/ElemDrawChildren.hpp).
#include "Drawings/ElemDrawChildren.hpp"

#include "Plank/CmdContext.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/XmlBase.hpp"
#include "Drawings/ProjGroupScript.hpp"
#include "DrawingObjects.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/FramingRules.hpp"
#include "GSRoot/Memory.hpp"
#include "GSRoot/RealMath.hpp"
#include "GSRoot/UniString.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlLua/LuaHandler.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/ElemBase.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "Plank/Relations.hpp"
#include "SpText/Tokens.hpp"
#include "SpXml/XMLException.hpp"
#include "lua.hpp"

using drawobj::CFrameDrawingObject;
using drawobj::Gone;
using drawobj::kObjectMoveTolerance;

namespace {

// Compared with the z part of a unit vector, it tells whether that vector is within 45 degrees of
// the vertical.
constexpr double kCos45 = 0.7071067811865476;
constexpr double kTwoPi = 2 * GS::Pi;
constexpr double kRadPerDegree = GS::Pi / 180.0;
// A stored object closer than this to where the child puts it stands there.
constexpr double kPlaceTolerance = 1e-6;
// An object brought up to date takes the new size when A or B differ by more than
// this (model metres).
constexpr double kObjectSizeTolerance = 0.0001;
// The main list's text of a library part that is not loaded.
constexpr Int32 kStrLibPartMissing = 23;
constexpr const char* kTextScriptFunction = "GetText";
constexpr const char* kSharedScripts = "elem/settings/scripts";
constexpr const char* kProjBase = "elem/settings/misc/projections/projbase";

bool IsName(const XMLItem& node, const char* name) {
  const char* own = node.GetName();
  return own != nullptr && std::strcmp(own, name) == 0;
}

// An absent, empty or infinite value gives the fallback instead of an exception; text that atof
// cannot read as a number gives 0.
double NumAttr(const XMLItem& node, const char* name, double fallback) {
  const char* text = node.IsEmpty() ? nullptr : node.GetAttr(name);
  if (text == nullptr || text[0] == '\0') return fallback;
  const double value = std::atof(text);
  return std::isfinite(value) ? value : fallback;
}

// Whether a comma-separated list of wildcard patterns matches the text.
bool MatchesAny(const char* patterns, const char* text) {
  if (patterns == nullptr || text == nullptr) return false;
  std::string list = patterns;
  std::size_t at = 0;
  // The last item ends at list.size(), which sets at one past it and stops the loop. "core,
  // board*" gives "core" and "board*" once the spaces are trimmed, and empty items between commas
  // match nothing.
  while (at <= list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(at, end - at);
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (!item.empty() && WildcardMatch(item.c_str(), text)) return true;
    at = end + 1;
  }
  return false;
}


// The parent's master goes before the run's own layer; a run with neither cannot supply the axes a
// projection needs, so it throws.
CFrameElem& MasterOf(CFrameElemDrawing& run) {
  if (run.parent != nullptr) return run.parent->GetMasterElemX();
  if (run.master == nullptr) kl::ThrowAcadException(APIERR_GENERAL, "GetMasterElemX() - no element, type id=%s", "");
  return *run.master;
}

// The plank map's answer for a plank under a projection id: 1 a copy of it stands
// in that group (its copy's GUID out), 0 the map has no entry for the plank, −1 it
// has one without a copy in that group.
int FindKind(const CFrameElemDrawing& run, const API_Guid& plank, int projectionId, API_Guid& copy) {
  // Without a map the answer is 0, which callers treat as no objection to the plank. A known plank
  // without an environment gives -1, as no copy can be found. The projection id is compared as one
  // byte, the width of flag1.
  if (run.map == nullptr) return 0;
  auto entry = run.map->Entries().find(plank);
  if (entry == run.map->Entries().end()) return 0;
  if (run.env != nullptr)
    for (const API_Guid& related : entry->second.related)
      for (const CFrameProjItem& item : run.env->items)
        if (item.relation.type == kRelFrameProjItem && item.relation.guid == related &&
            item.relation.flag1 == UInt8(projectionId)) {
          copy = related;
          return 1;
        }
  return -1;
}

// A copy marked in its drawing: its relation 2000 carries flag bit 0.
bool IsMarkedCopy(const API_Guid& copy) {
  CFrameElemRelations relations;
  relations.OpenGuid(copy, false);
  for (const auto& [key, relation] : relations.relations.Relations())
    if (relation.type == kRelMaster && (relation.flag1 & 1) != 0) return true;
  return false;
}

// Runs the text's script and takes the text its GetText answers; false (content
// kept) when there is none or it fails.
void RunTextScript(CFrameElemDrawing& run, const XMLItem& node, const char* scriptId, std::string& content) {
  const XMLItem& root = ElemTypes().Root();
  const XMLItem scripts = root.GetChildByPath(kSharedScripts);
  XMLItem script;
  // The loop also ends at the first match, so of two scripts with the same id the earlier one
  // runs.
  for (Int32 i = 0, n = scripts.GetChildCount(); i < n && script.IsEmpty(); ++i) {
    const XMLItem child = scripts.GetChild(i);
    const char* id = child.GetAttr("id");
    if (IsName(child, "script") && id != nullptr && std::strcmp(id, scriptId) == 0) script = child;
  }
  if (script.IsEmpty()) {
    const std::string path = std::string(kSharedScripts) + "/script[@id='" + scriptId + "']";
    run.ctx->LogF(nullptr, "Cannot find referenced text element script: %s", path.c_str());
    return;
  }
  std::unique_ptr<CFrameElemLua> host;
  try {
    const ScriptLibraries libraries =
        run.master != nullptr ? ScriptLibrariesForLayer(run.master->GetLayerDef()) : ScriptLibraries::Standard;
    CFrameProjGroup* group = nullptr;
    // A text anchored to a projection runs its script against that group, any other against the
    // element's parent. Only projections created before the text are in the list, so the order of
    // the nodes matters.
    if (node.GetAttr("projanchor_id") != nullptr && !run.groups.empty()) group = FindProjAnchorGroup(run.groups, node);
    if (group != nullptr)
      host = std::make_unique<CFrameProjGroupScript>(*run.ctx, *group, libraries);
    else
      host = std::make_unique<CFrameElemParentLua>(*run.ctx, run.parent, libraries);
    host->RunFromXml(script);
    lua_State* L = host->State();
    // Everything above this height belongs to the call, so the first result is at top + 1 and both
    // exits cut the stack back to it.
    const int top = lua_gettop(L);
    try {
      const XMLItem settings = node.GetChildByName("luasettings");
      const char* argument = settings.IsEmpty() ? "" : settings.GetTextByPathOrEmpty(nullptr, true);
      lua_getglobal(L, kTextScriptFunction);
      lua_pushstring(L, argument);
      // With any number of results allowed, a function that returns nothing leaves the stack at
      // top and the content as it was.
      if (LuaPCallTraceback(L, 1, LUA_MULTRET) != 0) {
        const char* message = lua_tostring(L, -1);
        throw std::runtime_error(message != nullptr ? message : kTextScriptFunction);
      }
      if (lua_gettop(L) > top && lua_istable(L, top + 1)) {
        lua_getfield(L, top + 1, "text");
        // In the script's encoding; the drawing's texts are UTF-8.
        std::string work;
        if (lua_type(L, -1) == LUA_TSTRING) content = host->FromScriptStr(lua_tostring(L, -1), work, true);
      }
      lua_settop(L, top);
    } catch (...) {
      lua_settop(L, top);
      throw;
    }
  } catch (const std::exception& e) {
    // A failing script costs the drawing only its text: the error is logged and the child is still
    // made with the content it had.
    run.ctx->LogException(e, "Drawing text script");
  }
}

}  // namespace

// The "type" of a layer's definition ("core", "boarding_ext", ...); "" without one.
// The composite's own entry names it first: one layer type may serve on both faces
// (a gypsum type outside and inside), and the type it refers to says only one.
std::string LayerTypeOf(CFrameElem& layer) {
  if (!layer.layerDef.node.IsEmpty())
    if (const char* own = layer.layerDef.GetAttr("type", false); own != nullptr && own[0] != '\0') return own;
  XMLItem used;
  layer.GetLayerKind(&used);
  const char* type = used.IsEmpty() ? nullptr : used.GetAttr("type");
  if (type != nullptr) return type;
  // The type stored with the layer itself is used only when neither its own entry nor its layer
  // kind gives one.
  return layer.Data().settings.layerType;
}

// --- projection kinds -------------------------------------------------------------------

bool ProjViewVectors(const char* type, const FrameVec& x, const FrameVec& y, const FrameVec& z,
                     SProjViewVectors& out) {
  // Each row codes the view's right, up and normal axes: "top" is 1, 3, -2, so X points right, Z
  // up and the normal is -Y. In all rows right cross up equals the normal; a row breaking this
  // would show the element mirrored.
  struct Row {
    const char* name;
    int r, u, n;  // 1 X, 2 Y, 3 Z, negative the opposite
    int kind;
  };
  static const Row kRows[] = {
      {"front", 1, 2, 3, 1},        {"frontrot180", -1, -2, 3, 1}, {"back", -1, 2, -3, 1},
      {"backrot180", 1, -2, -3, 1}, {"top", 1, 3, -2, 2},          {"topflipx", -1, 3, 2, 2},
      {"bottom", 1, -3, 2, 2},      {"bottomflipx", -1, -3, -2, 2}, {"left", -3, 2, 1, 1},
      {"right", 3, 2, -1, 1},       {"rightrot180", -3, -2, -1, 1},
  };
  const auto axis = [&](int which) {
    const FrameVec& v = std::abs(which) == 1 ? x : std::abs(which) == 2 ? y : z;
    return which < 0 ? -v : v;
  };
  // An unknown or null type keeps the front row, so the output is filled in either case and the
  // return value only tells whether the name was known.
  const Row* row = &kRows[0];
  bool known = false;
  for (const Row& each : kRows)
    if (type != nullptr && std::strcmp(type, each.name) == 0) {
      row = &each;
      known = true;
      break;
    }
  out.r = axis(row->r);
  out.u = axis(row->u);
  out.n = axis(row->n);
  out.kind = row->kind;
  return known;
}

// Returns radians from 0 up to, but not including, a full turn. An element lying flat and seen
// from above or below follows its own x axis in plan, unless iProjAsElem is set; other cases take
// the node's "rotate" in degrees.
double ProjRotation(CFrameElem& master, const FrameVec& n, const XMLItem& node) {
  const CFrameElemGeo& geo = master.GetElemCoordGeo();
  double asElem = 0;
  if (!master.Params().GetNum("iProjAsElem", asElem)) asElem = 0;
  double angle = 0;
  // Both normals must be within 45 degrees of the vertical. An x axis of (0, 1) in plan then gives
  // a quarter turn.
  if (asElem == 0 && std::fabs(geo.normal.z) > kCos45 && std::fabs(n.z) > kCos45)
    angle = std::atan2(geo.xAxis.y, geo.xAxis.x);
  else
    angle = NumAttr(node, "rotate", 0) * kRadPerDegree;
  // fmod keeps the sign, so a rotate of -90 stays negative here and becomes 270 degrees in the
  // next step.
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0) angle += kTwoPi;
  // A tiny negative angle plus a full turn can round to exactly a full turn, which counts as 0.
  if (angle >= kTwoPi) angle = 0;
  return angle;
}

// --- the child factory ------------------------------------------------------------------

IFrameProjChild* CreateDrawingChild(const XMLItem& node, CFrameElemDrawing& run) {
  // The returned pointer is borrowed: the run's lists own the child. Moving the unique_ptr into a
  // list does not move the object, so the reference taken before stays good.
  CFrameProjSettings& settings = *run.settings;
  if (IsName(node, "cutlist")) {
    auto list = std::make_unique<CFrameCutList>();
    CFrameCutList& made = *list;
    run.cutLists.push_back(std::move(list));
    made.layer = run.master;
    made.env = run.env;
    // The cut lists of a run share one set of scripts, made when the first list needs it.
    if (!run.cutListScripts) run.cutListScripts = std::make_shared<CFrameCutListScripts>();
    made.Build(*run.ctx, run.parent, run.drawingPlanks, settings, node, int(run.cutLists.size()) - 1,
               *run.cutListScripts);
    // Done after Build, so that a stored manual place has the last word over the place the new
    // list got.
    if (settings.RestoresManualPos()) made.RestoreManualPos(run.env);
    return &made;
  }
  if (IsName(node, "elemstamp")) {
    auto stamp = std::make_unique<CFrameElemStamp>();
    CFrameElemStamp& made = *stamp;
    run.stamps.push_back(std::move(stamp));
    made.layer = run.master;
    made.env = run.env;
    made.Init(*run.ctx, run.parent, settings, node);
    if (settings.RestoresManualPos()) made.RestoreManualPos(run.env);
    return &made;
  }
  if (IsName(node, "projection")) return &CreateElemProjection(run, node);
  if (IsName(node, "text")) return &CreateDrawingText(run, node);
  if (IsName(node, "frame")) {
    // The list's size is read before the frame is added, so the first frame gets number 1.
    auto frame = std::make_unique<CFrameSubFrame>(int(run.subFrames.size()) + 1);
    CFrameSubFrame& made = *frame;
    run.subFrames.push_back(std::move(frame));
    made.layer = run.master;
    made.env = run.env;
    made.Init(*run.ctx, nullptr, settings, node, kPrintFramePart);
    return &made;
  }
  // A node of another name makes no child, so the caller has to expect null.
  return nullptr;
}

// Sets up the group's view, fills it with the planks that pass the filters below, adds the boards
// named by "boardpanels" and then creates the dimension lines. The group belongs to run.groups.
CFrameProjGroup& CreateElemProjection(CFrameElemDrawing& run, const XMLItem& node) {
  const char* type = node.GetAttrStrX("type");
  CFrameElem& master = MasterOf(run);
  const CFrameElemGeo& geo = master.GetElemCoordGeo();
  SProjViewVectors view;
  if (!ProjViewVectors(type, geo.xAxis, geo.yAxis, geo.normal, view))
    run.ctx->LogF(nullptr, "Unkown projection type %s - front used", type);
  const double rotation = ProjRotation(master, view.n, node);

  auto group = std::make_unique<CFrameProjGroup>();
  CFrameProjGroup& made = *group;
  run.groups.push_back(std::move(group));
  // Taken after the group is added, so ids start at 1 and follow the order of the projections.
  // FindKind looks for this number in the stored relations, so a projection put in before others
  // shifts their ids.
  const int projectionId = int(run.groups.size());
  made.settings = *run.settings;
  const char* exclude = node.GetAttr("exclude");
  const char* boardPanels = node.GetAttr("boardpanels");
  std::size_t items = run.parent != nullptr ? run.parent->CountItems() : run.drawingPlanks.size();
  made.Init(master, view.kind, node, view.r, view.u, view.n, rotation, projectionId, items);

  // What the view's attributes say of a layer is worked out once per layer, when
  // its first plank needs it: the planks come layer by layer, and a layer's type
  // and patterns are the same for each of them. Without a plank map nothing of a
  // plank but its record is read, so a view of thousands of planks stays cheap.
  const CFrameElem* known = nullptr;
  bool excluded = false, boardLayerHidden = false;
  for (const CFrameProjPlank& plank : run.drawingPlanks) {
    if (plank.handler == nullptr || plank.layer == nullptr) continue;
    const bool always = (plank.flags & kProjPlankAlways) != 0;
    API_Guid copy{};
    // Stays 0, and so lets the plank pass, when there is no map or the handler is not a
    // CFrameElemBase.
    int found = 0;
    if (run.map != nullptr)
      if (const CFrameElemBase* base = dynamic_cast<const CFrameElemBase*>(plank.handler))
        found = FindKind(run, base->Guid(), projectionId, copy);
    const bool marked = found == 1 && IsMarkedCopy(copy);
    // A plank the map knows but without a copy in this projection is left out, except when the
    // settings restrict planks and it is not flagged kProjPlankAlways. With found at 0 or 1 the
    // plank goes on to the layer tests.
    if (!(made.settings.RestrictsPlanks() && !always && !marked) && found == -1) continue;
    if (plank.layer != known) {
      const std::string layerType = LayerTypeOf(*plank.layer);
      excluded = exclude != nullptr && MatchesAny(exclude, layerType.c_str());
      // A layer with a kind above 0 shows its planks only when "boardpanels" matches its type, so
      // without that attribute such layers are hidden.
      boardLayerHidden = plank.layer->GetLayerKind() > 0 &&
                         (boardPanels == nullptr || !MatchesAny(boardPanels, layerType.c_str()));
      known = plank.layer;
    }
    // A marked copy or the always flag overrides "exclude", but neither overrides a hidden board
    // layer in the next test.
    if (!marked && !always && excluded) continue;
    if (boardLayerHidden) continue;
    made.AddPlank(*plank.handler, plank.layer, plank.flags);
  }
  if (boardPanels != nullptr && run.parent != nullptr) {
    const std::string list = boardPanels;
    std::size_t at = 0;
    // The patterns form the outer loop, so boards are added in the order the attribute lists them,
    // not in layer order. MatchesAny trims the single item and ignores an empty one.
    while (at <= list.size()) {
      std::size_t end = list.find(',', at);
      if (end == std::string::npos) end = list.size();
      const std::string item = list.substr(at, end - at);
      for (auto& layer : run.parent->layers) {
        if (layer == nullptr || !MatchesAny(item.c_str(), LayerTypeOf(*layer).c_str())) continue;
        for (const API_Guid& board : layer->Boards())
          made.boardPanels.push_back(CFrameProjGroup::CBoardPanel{board, layer.get(), 0});
        // A board layer the view shows is aligned like its planks' layers.
        if (!layer->Boards().empty()) made.AddRefPoint(*layer);
      }
      at = end + 1;
    }
  }
  // Comes after the planks, boards and reference points, so that the lines are created for a
  // filled group.
  made.CreateDimLines(run.ctx);
  if (made.settings.RestoresManualPos() && run.map != nullptr) made.FindPlankRef(*run.ctx, *run.map);
  return made;
}

IFrameProjElemChild& CreateDrawingText(CFrameElemDrawing& run, const XMLItem& node) {
  auto text = std::make_unique<CFrameTextElem>();
  CFrameTextElem& made = *text;
  run.texts.push_back(std::move(text));
  const CFrameProjSettings& settings = *run.settings;
  made.node = node;
  made.layer = run.master;
  made.env = run.env;
  // The attribute counts from 1 and the code from 0: anchor="1" gives 0. Without the attribute the
  // value is 5.
  const int anchor = node.GetAttr("anchor") != nullptr ? int(NumAttr(node, "anchor", 1)) - 1 : 5;
  made.content = GetXmlAttrLangOrEmpty(node, "content");
  // Tags are replaced before the script runs, so text returned by the script is taken as it stands
  // and its tags are not expanded.
  if (run.parent != nullptr) run.parent->ReplaceStampTags(*run.ctx, made.content);
  if (const char* script = node.GetAttr("script")) RunTextScript(run, node, script, made.content);
  // The finished text is kept across Init and put back afterwards, so nothing Init does to the
  // content counts. The box is fitted last because it depends on that text.
  const std::string content = made.content;
  made.Init(kRelFrameText, int(run.texts.size()), settings.layer > 0 ? settings.layer : 1, settings.story, node, 0, 0,
            0, 0, anchor, true, true);
  made.content = content;
  made.FitBoxToContent();
  return made;
}

CFrameProjGroup* FindProjAnchorGroup(const std::vector<std::unique_ptr<CFrameProjGroup>>& groups,
                                     const XMLItem& node) {
  const char* id = node.IsEmpty() ? nullptr : node.GetAttr("projanchor_id");
  if (id == nullptr || groups.empty()) return nullptr;
  for (const auto& group : groups) {
    const char* own = group->node.IsEmpty() ? nullptr : group->node.GetAttr("id");
    if (own != nullptr && std::strcmp(own, id) == 0) return group.get();
  }
  // An id that no group carries falls back to the group made last; null comes only without an id
  // or without groups.
  return groups.back().get();
}

// Returns the lowest unused number: with the first and third of the range taken, it gives the
// second. It throws when the range is full, so a returned id is never a duplicate within the list.
int FindFreeProjId(const FreeProjList& projections) {
  for (int id = kFreeProjIdFirst; id <= kFreeProjIdLast; ++id) {
    bool taken = false;
    for (const auto& item : projections) {
      Int32 number = 0;
      // The number sits in the first bytes of the values, and memcpy reads it whatever their
      // alignment. A null entry takes no number.
      if (item != nullptr) std::memcpy(&number, item->values.data(), sizeof number);
      taken = taken || (item != nullptr && number == id);
    }
    if (!taken) return id;
  }
  throw std::runtime_error("No free projection IDs - cannot add");
}

// --- placed children --------------------------------------------------------------------

void CFrameProjPlaced::SetPos(double x, double y, double, double, bool honourManual) {
  // A place set by hand stays only if the caller asks for it. The y passed in is the top edge
  // while posY is the bottom: y 10 with height 3 stores 7, and GetPos gives 10 again.
  if (honourManual && IsManual()) return;
  posX = x;
  posY = y - height;
}

void CFrameProjPlaced::GetPos(double& x, double& y) const {
  x = posX;
  y = posY + height;
}

void CFrameSubFrame::SetPos(double x, double y, double w, double h, bool honourManual) {
  // The size is taken before the manual test, so a frame moved by hand still follows the layout's
  // size and only its place stays. Ratios and the A and B parameters change together.
  width = w;
  height = h;
  record.object.xRatio = w;
  record.object.yRatio = h;
  if (record.header.typeID == HostElemType::Object) {
    params.SetNum("A", w);
    params.SetNum("B", h);
  }
  if (honourManual && IsManual()) return;
  posX = x;
  posY = y - h;
}

void CFrameProjPlaced::GetSize(double& w, double& h) const {
  w = width;
  h = height;
}

// Finds the object an earlier build left for this child: the first relation with the same code and
// both flags whose element still exists. Relations to deleted elements are passed over, and an
// empty GUID means there is none.
API_Guid CFrameProjPlaced::Existing() const {
  if (env == nullptr) return API_Guid{};
  for (const CFrameProjItem& item : env->items) {
    if (item.relation.type != relationCode || item.relation.flag1 != relFlag1 || item.relation.flag3 != relFlag3)
      continue;
    HostElementRecord record{};
    const GSErrCode err = kl::GetElemByGuid(0, item.relation.guid, record);
    if (err == NoError) return item.relation.guid;
    // Made anew only when it is gone: one the host cannot read would be made twice.
    if (!Gone(err)) kl::ThrowAcadExceptionGuid(err, item.relation.guid, "The drawing's item cannot be read");
  }
  return API_Guid{};
}

// Takes over the stored object's place and sets manual, which makes a later SetPos with
// honourManual leave it alone. With no object stored the child stays free for the layout. The
// environment is required and kept, as Existing searches it.
void CFrameProjPlaced::RestoreManualPos(const CFrameProjEnv* context) {
  if (context == nullptr) throw std::runtime_error("ProjGetEnvX");
  env = context;
  const API_Guid stored = Existing();
  double x = 0, y = 0;
  if (IsNullGuid(stored) || !StoredPlace(stored, x, y)) return;
  posX = x;
  posY = y;
  manual = 1;
}

// --- placed objects ---------------------------------------------------------------------

CFrameProjObj::CFrameProjObj(Int32 code, int index, UInt8 placementFlag) : placement(placementFlag) {
  relationCode = code;
  // Together with the code this is the key Existing searches by, so objects of one code need
  // different indexes, and these must fit into one byte.
  relFlag1 = UInt8(index);
}

void CFrameProjObj::Init(const CFrameCmdContext& ctx, CFrameElemParent* parent, const CFrameProjSettings& settings,
                         const XMLItem& objNode, const char* libName) {
  // Only the address is kept, so the context must outlive the object; RunObjectScript uses it
  // later and throws if Init never ran.
  ctx_ = &ctx;
  node = objNode;
  // A name passed by the caller goes before the node's "libname". A part found with an index of 0
  // or less is also reported as missing.
  const char* name = libName != nullptr ? libName : node.GetAttr("libname");
  Int32 index = 0;
  if (name == nullptr || kl::FindLibPart(name, index, nullptr, 0) != NoError || index <= 0) {
    const std::string text = ctx.Format(kStrLibPartMissing, name != nullptr ? name : "");
    kl::ThrowAcadException(kFrameError, "%s", text.c_str());
  }
  GSErrCode err = NoError;
  record = kl::NewObjectFromDefaults(index, &err);
  if (err != NoError) kl::ThrowAcadException(err, "CFrameProjObj::Init: object defaults");
  record.header.floorInd = settings.story;
  if (settings.layer > 0) record.header.layer = settings.layer;
  record.object.angle = 0;
  // The part's parameters are opened before the conversion, so the values from the XML have
  // somewhere to go.
  params.OpenLibPartX(index);
  kl::CAcadXmlToElem converter;
  converter.Init(&record, &params);
  // The shared projection base is applied first and the node second, so the node's own settings
  // win.
  const XMLItem base = ElemTypes().Root().GetChildByPath(kProjBase);
  if (!base.IsEmpty()) converter.ParseChildren(base, false);
  converter.ParseChildren(node, false);
  converter.Finish();
  // Stamp tags are replaced only in plain string parameters containing '#'. Arrays are left alone,
  // and without a parent there is nothing to take the values from.
  if (parent != nullptr)
    for (Int32 i = 0; i < params.Count(); ++i) {
      const HostAddParType* param = params.Record(i);
      if (param == nullptr || param->typeID != HostParType::CString || param->typeMod == HostParType::ArrayKind)
        continue;
      // The name may fill its field without a closing zero, so its length is bounded by the
      // field's size.
      const std::string paramName(param->name, strnlen(param->name, sizeof param->name));
      char text[1024] = "";
      if (!params.GetStr(paramName.c_str(), text, sizeof text) || std::strchr(text, '#') == nullptr) continue;
      std::string replaced = text;
      parent->ReplaceStampTags(ctx, replaced);
      params.SetStr(paramName.c_str(), replaced.c_str());
    }
  // Read after the conversion, so A and B set in the XML decide the size; a part without them
  // counts as 0.
  double a = 0, b = 0;
  if (!params.GetNum("A", a)) a = 0;
  if (!params.GetNum("B", b)) b = 0;
  record.object.xRatio = a;
  record.object.yRatio = b;
  // The layout takes the turned object's box; the object stands at its place in it.
  const KlgeoBox box = ProjObjBox(API_Coord{0, 0}, record.object.angle, a, b);
  // At 90 degrees with a 2 and b 1 the box runs from (-1, 0) to (0, 2): width 1, height 2 and
  // anchor (1, 0). The object's own origin thus stands 1 to the right of the box's left edge.
  width = box.xMax - box.xMin;
  height = box.yMax - box.yMin;
  anchorX = -box.xMin;
  anchorY = -box.yMin;
}

// Gives the upright box around an a by b rectangle turned about its corner at the given point.
// Taking the extremes of all four corners makes it hold for every angle and for negative sizes.
KlgeoBox ProjObjBox(const API_Coord& at, double angle, double a, double b) {
  const double c = std::cos(angle), s = std::sin(angle);
  const API_Coord corners[4] = {{at.x, at.y},
                                {at.x + a * c, at.y + a * s},
                                {at.x + a * c - b * s, at.y + a * s + b * c},
                                {at.x - b * s, at.y + b * c}};
  KlgeoBox box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const API_Coord& p : corners) {
    box.xMin = std::min(box.xMin, p.x);
    box.yMin = std::min(box.yMin, p.y);
    box.xMax = std::max(box.xMax, p.x);
    box.yMax = std::max(box.yMax, p.y);
  }
  return box;
}

// Subtracting the anchor turns the object's insertion point into the lower left corner of its box,
// which is what posX and posY hold. False means the object is gone; other read errors throw.
bool CFrameProjObj::StoredPlace(const API_Guid& object, double& x, double& y) const {
  HostElementRecord stored{};
  const GSErrCode err = kl::GetElemByGuid(0, object, stored);
  if (Gone(err)) return false;
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, object, "The drawing's object cannot be read");
  x = stored.object.pos.x - anchorX;
  y = stored.object.pos.y - anchorY;
  return true;
}

void CFrameProjObj::RunObjectScript(HostElementRecord& element, HostElementMask* mask,
                                    kl::CParamHandler& objectParams) {
  const XMLItem script = node.IsEmpty() ? XMLItem{} : node.GetChildByName("script");
  if (script.IsEmpty()) return;
  // A type expanded from the project's own instances runs its scripts restricted.
  const ScriptLibraries libraries =
      layer != nullptr ? ScriptLibrariesForLayer(layer->GetLayerDef()) : ScriptLibraries::Standard;
  if (ctx_ == nullptr) throw std::logic_error("CFrameProjObj::RunObjectScript: the object was never initialised");
  CFrameElemLua host(*ctx_, layer, libraries);
  // The script works on the element, mask and parameters passed in; saving what it changes is left
  // to the caller.
  host.SetStampGuid(&element, mask, &objectParams);
  host.RunFromXml(script);
}

// Brings the stored object up to date while keeping its GUID, and returns whether the save did
// anything.
bool CFrameProjObj::UpdateStored(const CFrameProjSettings& settings, const API_Guid& old) {
  HostElementRecord stored{};
  if (const GSErrCode err = kl::GetElemByGuid(0, old, stored); err != NoError)
    kl::ThrowAcadExceptionGuid(err, old, "CFrameProjObj::CreateElem");
  CFrameDrawingObject object;
  object.OpenElem(&stored);
  kl::CParamHandler& now = object.GetParams();
  double manualValue = 0;
  if (!now.GetNum("iManual", manualValue)) manualValue = 0;
  HostObjectPart& o = object.Elem().object;
  // An object marked iManual keeps its place, story and size; its script or the listed parameters
  // below are still applied.
  if (manualValue == 0) {
    const API_Coord at = PlacePos();
    // The position is taken as a whole: a difference of 0.002 in x alone also brings y into line,
    // while 0.0005 in both leaves the object where it is.
    if (std::fabs(o.pos.x - at.x) > kObjectMoveTolerance || std::fabs(o.pos.y - at.y) > kObjectMoveTolerance)
      TakeElemField(object, o.pos, at);
    TakeElemField(object, object.Elem().header.floorInd, record.header.floorInd);
    // The size is brought up to date only for objects that follow it or under restricting
    // settings; otherwise the stored size stays.
    if (sizeFollows || settings.RestrictsPlanks()) {
      if (std::fabs(o.xRatio - record.object.xRatio) > kObjectSizeTolerance) {
        TakeElemField(object, o.xRatio, record.object.xRatio);
        now.SetNumIfChanged("A", record.object.xRatio);
      }
      if (std::fabs(o.yRatio - record.object.yRatio) > kObjectSizeTolerance) {
        TakeElemField(object, o.yRatio, record.object.yRatio);
        now.SetNumIfChanged("B", record.object.yRatio);
      }
    }
  }
  // One or the other: an object with a script leaves its parameters to the script, and only one
  // without takes those in updateNames.
  if (!node.IsEmpty() && !node.GetChildByName("script").IsEmpty())
    RunObjectScript(object.Elem(), &object.Mask(), now);
  else
    for (const std::string& name : updateNames) now.Copy(name.c_str(), params, true);
  return object.SaveElem(true, false) != kSaveNothing;
}

// Returns true when a new object was made or the stored one changed, and gives the GUID to use
// either way.
bool CFrameProjObj::CreateElem(const CFrameProjSettings& settings, API_Guid& made) {
  const API_Guid old = Existing();
  // In this mode the stored object is edited. If it is gone, unreadable or not an object element,
  // the code goes on to make a new one.
  if (updateInPlace) {
    HostElementRecord stored{};
    if (!IsNullGuid(old) && kl::GetElemByGuid(0, old, stored) == NoError &&
        stored.header.typeID == HostElemType::Object) {
      made = old;
      return UpdateStored(settings, old);
    }
  } else if (!IsNullGuid(old)) {
    HostElementRecord stored{};
    kl::CParamHandler storedParams;
    const GSErrCode err = kl::GetElemByGuid(0, old, stored);
    if (err != NoError && !Gone(err)) kl::ThrowAcadExceptionGuid(err, old, "The drawing's object cannot be read");
    // The stored object is kept only if part, story, layer, place and parameters all agree. On any
    // difference a new one is made below, and the old one is not deleted here.
    if (err == NoError && stored.object.libInd == record.object.libInd &&
        stored.header.floorInd == record.header.floorInd && stored.header.layer == record.header.layer &&
        std::fabs(stored.object.pos.x - PlacePos().x) <= kPlaceTolerance &&
        std::fabs(stored.object.pos.y - PlacePos().y) <= kPlaceTolerance) {
      // The parameters are opened only after the record itself agrees, which spares that work for
      // an object that will be replaced anyway.
      if (!storedParams.OpenElem(stored, false, false))
        kl::ThrowAcadExceptionGuid(APIERR_GENERAL, old, "The drawing's object cannot be read");
      if (params.CompareParams(storedParams) == 0) {
        made = old;
        return false;
      }
    }
  }
  CFrameDrawingObject object;
  object.OpenElem(nullptr);
  object.Elem() = record;
  // The record is copied first, as it would otherwise overwrite the place.
  object.Elem().object.pos = PlacePos();
  object.ObjData().Params().OpenLibPartX(record.object.libInd);
  object.ObjData().Params().AssignFrom(params);
  // Added before the save, so the link to the layer is stored together with the new object.
  if (layer != nullptr) object.GetRelations().Add(kRelInDrawing, layer->GetGuid());
  object.SaveElem(true, false);
  made = object.Guid();
  // The script sees the new object as its stamp once it is on the host (a stamp is
  // opened by its GUID); what it changes is saved at once.
  if (updateInPlace && !node.IsEmpty() && !node.GetChildByName("script").IsEmpty()) {
    RunObjectScript(object.Elem(), &object.Mask(), object.GetParams());
    object.SaveElem(true, false);
  }
  return true;
}

