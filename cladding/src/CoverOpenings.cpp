/*
 * Works out the outline of a window or door as lines and a polygon, together with the thickness,
 * position and anchor of its frame. GetOpeningEdgesX asks the user's Lua script first, falls back
 * to the host's rectangle, and reads the frame from the element's parameters where the script gave
 * none. The script is loaded once, on first use, and the Lua state is shared by all calls, so the
 * frame globals are set back before each one. A script that does not load throws, while a failing
 * call is logged once per script object and counts as no answer.
 */
#include "Cladding/CoverOpenings.hpp"

#include <cmath>
#include <cstring>

#include "Cladding/CoverTypes.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/CmdContext.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr const char* kChunkName = "Coverscript";
// The index of a name here is also the index of its saved value in defaults_.
constexpr const char* kFrameGlobals[4] = {"gFrameThick", "gFrameAnchor", "gFrameMove", "gForceType"};
constexpr std::size_t kScriptErrorSize = 2048;

bool IsOpening(const HostElementRecord& e) {
  return e.header.typeID == HostElemType::Window || e.header.typeID == HostElemType::Door;
}

// A kind forced by the script goes before the element's own type. Any value other than the door
// type gives a window line.
UInt8 LineKind(const CFrameCoverOpeningFrame& frame, const HostElementRecord& opening) {
  const Int32 kind = frame.forcedKind != 0 ? frame.forcedKind : opening.header.typeID;
  return kind == HostElemType::Door ? kCoverLineDoor : kCoverLineWindow;
}

// The first contour of the finished polygon as lines, each edge from a vertex to the
// next and from the last back to the first.
void LinesOfPolygon(const CklgeoPoly& poly, std::vector<CFrameCoverLine>& lines) {
  std::vector<Seg2D> segs;
  poly.GetEdgeSegments(segs, false, true, nullptr, nullptr, false);
  for (const Seg2D& s : segs) {
    CFrameCoverLine l;
    l.x1 = s.x1, l.y1 = s.y1, l.x2 = s.x2, l.y2 = s.y2;
    lines.push_back(l);
  }
}

// A missing or non-finite parameter reads as 0; has tells such a case from a real 0.
double Param(kl::CParamHandler& params, const char* name, bool* has = nullptr) {
  double v = 0;
  const bool found = params.GetNum(name, v) && std::isfinite(v);
  if (has != nullptr) *has = found;
  return found ? v : 0.0;
}

}  // namespace

CFrameCoverOpeningScript::CFrameCoverOpeningScript(const CFrameCmdContext& ctx, CFrameCoverXml& types)
    : ctx_(ctx), types_(types), lua_(ctx, false, false) {}

// The references are freed here while the Lua state still exists, as members are destroyed only
// after this body. A reference of 0 was not taken.
CFrameCoverOpeningScript::~CFrameCoverOpeningScript() {
  if (lua_State* L = lua_.State())
    for (int& ref : defaults_)
      if (ref != 0) luaL_unref(L, LUA_REGISTRYINDEX, ref), ref = 0;
}

bool CFrameCoverOpeningScript::LoadChunk() {
  if (tried_) return loaded_;
  // Set before the work, so a script that is empty or throws is not tried again; later calls then
  // just get false.
  tried_ = true;
  const std::string text = types_.OpeningsScript();
  if (text.empty()) return false;
  char error[kScriptErrorSize] = "";
  if (!lua_.LoadString(true, kChunkName, text.c_str(), error, sizeof error, true))
    XMLException::Throw(XMLItem(), "Bad script: %s", error);
  // What loading left in the frame globals: each call starts from it.
  lua_State* L = lua_.State();
  for (int i = 0; i < 4; ++i) {
    lua_getglobal(L, kFrameGlobals[i]);
    // luaL_ref pops the value. A global the script left undefined yields LUA_REFNIL, which reads
    // back as nil, so restoring clears it again.
    defaults_[i] = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  loaded_ = true;
  return true;
}

// Without this, a frame value set for one opening would leak into the next opening whose script
// call does not set it.
void CFrameCoverOpeningScript::RestoreDefaults() {
  lua_State* L = lua_.State();
  for (int i = 0; i < 4; ++i) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, defaults_[i]);
    lua_setglobal(L, kFrameGlobals[i]);
  }
}

// False means no answer: no script, a failed call, or a script that returned false. True without
// gavePoints means the script answered but left no usable gPoints table. The frame can be filled
// even when the result is false, since its globals are read before the answer is checked.
bool CFrameCoverOpeningScript::GetEdgesLua(const HostElementRecord& opening, CFrameCoverOpeningFrame& frame,
                                           std::vector<CFrameCoverLine>& lines, bool& gavePoints) {
  lines.clear();
  gavePoints = false;
  if (!LoadChunk()) return false;
  RestoreDefaults();
  const std::string guid = GS::Guid(opening.header.guid).ToString();
  char error[kScriptErrorSize] = "";
  bool answer = false;
  if (!lua_.CallFunction(true, nullptr, error, sizeof error, "GetOpeningData", "s>b", guid.c_str(), &answer)) {
    if (!failureNoted_) {
      failureNoted_ = true;
      ctx_.LogF(&opening.header.guid,
                "GetEdgesLua, running script failed (likely missing libpart, processing openings as default):\n\n%s"
                "\nRelated file: %s",
                error, types_.Path().c_str());
    }
    return false;
  }
  double thick = 0, anchor = 0, move = 0, force = 0;
  // The three values count only together. The anchor flips on the way: 0 in the script becomes 1
  // in the frame, any other value becomes 0. scriptData keeps GetOpeningEdgesX from replacing them
  // with parameters.
  if (lua_.GetGlobalNumber("gFrameThick", thick) && lua_.GetGlobalNumber("gFrameAnchor", anchor) &&
      lua_.GetGlobalNumber("gFrameMove", move)) {
    frame.thickness = thick;
    frame.position = move;
    frame.anchor = anchor == 0 ? 1 : 0;
    frame.scriptData = 1;
  }
  // The range check comes before the cast, because converting a double that does not fit into
  // Int32 is undefined.
  if (lua_.GetGlobalNumber("gForceType", force) && std::isfinite(force) && std::fabs(force) < 1e9)
    frame.forcedKind = Int32(force);
  if (!answer) return false;
  lua_State* L = lua_.State();
  lua_getglobal(L, "gPoints");
  std::vector<std::pair<double, double>> points;
  bool table = lua_istable(L, -1);
  if (table) {
    const int n = int(lua_objlen(L, -1));
    for (int i = 1; i <= n && table; ++i) {
      lua_rawgeti(L, -1, i);
      // A single entry that is not a table voids the whole list, which is then treated like a
      // missing gPoints.
      if (!lua_istable(L, -1)) {
        table = false;
      } else {
        double x = 0, y = 0;
        LuaGetFieldNumber(L, "x", x, -1);
        LuaGetFieldNumber(L, "y", y, -1);
        points.emplace_back(x, y);
      }
      // Takes the entry off so that -1 is the gPoints table again in the next round.
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  if (!table) return true;
  // Mirrored when exactly one of the two flags is set. With objLoc = 3, a point at x = -0.5 lands
  // at 2.5, or at 3.5 when mirrored.
  const bool negate = opening.opening.oside != opening.opening.reflected;
  CklgeoPoly poly;
  for (const auto& [x, y] : points)
    poly.AddPoint((negate ? -x : x) + opening.opening.objLoc, y + opening.opening.lower);
  if (!points.empty()) poly.CloseContour();
  // An empty gPoints table is an error as well and does not lead to the rectangle. The Lua stack
  // is already balanced when this throws.
  if (points.empty() || !poly.Finish())
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, opening.header.guid, "Bad polygon from coverplanks Lua-script");
  LinesOfPolygon(poly, lines);
  const UInt8 kind = LineKind(frame, opening);
  for (CFrameCoverLine& l : lines) l.source = opening.header.guid, l.kind = kind;
  gavePoints = true;
  return true;
}

// Returns false only if the script answered without points and the caller does not want the
// rectangle. Without any answer the rectangle is used whatever rectangleFallback says.
// frame.scriptData is not reset here, so a frame that comes in with it set keeps its values.
bool GetOpeningEdgesX(CFrameCoverOpeningScript& script, const HostElementRecord& opening,
                      CFrameCoverOpeningFrame& frame, std::vector<CFrameCoverLine>& lines, CklgeoPolyList& polys,
                      bool rectangleFallback) {
  if (!IsOpening(opening)) kl::ThrowAcadExceptionGuid(APIERR_GENERAL, opening.header.guid, "Not an opening");
  kl::CParamHandler params(true);
  if (!params.OpenElem(opening, false, false))
    kl::ThrowAcadExceptionGuid(params.GetErrCode(), opening.header.guid, "%s", params.GetErrContext());
  frame.forcedKind = 0;
  bool gavePoints = false;
  const bool answered = script.GetEdgesLua(opening, frame, lines, gavePoints);
  if (answered && !gavePoints && !rectangleFallback) return false;
  if (!(answered && gavePoints && !lines.empty())) {
    const HostOpeningPart& o = opening.opening;
    // objLoc is the middle of the opening. With width 1.2 at objLoc 3 the rectangle starts at 2.4;
    // tolerances of 0.02 left and 0.03 right make it start at 2.42 with width 1.15.
    double w = o.width, h = o.height, x = o.objLoc - o.width / 2, y = o.lower;
    if (Param(params, "gs_wallhole_nominal") != 0) {
      const double left = Param(params, "gs_tolerance_left"), right = Param(params, "gs_tolerance_right");
      const double lower = Param(params, "gs_tolerance_lower"), upper = Param(params, "gs_tolerance_upper");
      x += left;
      w -= left + right;
      y += lower;
      h -= lower + upper;
    }
    lines.clear();
    const double corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int i = 0; i < 4; ++i) {
      CFrameCoverLine l;
      l.x1 = corners[i][0], l.y1 = corners[i][1];
      l.x2 = corners[(i + 1) % 4][0], l.y2 = corners[(i + 1) % 4][1];
      lines.push_back(l);
    }
    const UInt8 kind = LineKind(frame, opening);
    for (CFrameCoverLine& l : lines) l.source = opening.header.guid, l.kind = kind;
  }
  if (frame.scriptData == 0) {
    frame.anchor = 0;
    frame.thickness = Param(params, "gs_frame_thk");
    bool hasSill = false;
    const double sill = Param(params, "ac_wido_sill", &hasSill);
    // A sill parameter counts even when it is 0; only if it is missing do the reveal depth and its
    // location decide.
    if (hasSill) {
      frame.position = sill;
    } else {
      frame.position = opening.opening.revealDepth;
      frame.anchor = opening.opening.revealDepthLocation == 1 ? 1 : 0;
    }
  }
  polys.clear();
  CklgeoPoly poly;
  // Start points are enough, as each line begins where the one before it ended.
  for (const CFrameCoverLine& l : lines) poly.AddPoint(l.x1, l.y1);
  poly.CloseContour();
  // If the polygon cannot be finished, polys stays empty while the lines are still returned with
  // true.
  if (poly.Finish()) polys.push_back(poly);
  return true;
}
