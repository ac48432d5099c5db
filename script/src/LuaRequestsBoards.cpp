// The reinforcement, board, nailing, saw-cut and accessory requests of sp_request.
// Element layers, nailing and accessories are not part of this build: their
// requests check what the script gave and then say so, changing nothing.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Boards/SawCut.hpp"
#include "Boards/BoardToPlanks.hpp"
#include "Boards/Nailing.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Script/LuaHandler.hpp"
#include "Script/ListingTable.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "Core/PlankFace.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "LuaRequestFields.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"

namespace {

using luarequests::FieldNumber;

// Where a reinforcing plank on the plank's side (index 0..3) rests: the lowest
// vertex of its side outline at the chosen end, in the plank's face coordinates;
// false when the piece has no outline on that side.
bool SupportPoint(const CFrameMcReinforce& reinforce, IFramePlankHandler& plank, int sideIndex, int begEnd, double& x,
                  double& y) {
  // The piece is a local that is not added to the container here, unlike the planks
  // McReinforce2Planks makes, so asking for the support point adds no element to the environment.
  const CFramePlankBody parent(&plank);
  CFramePlankHandlerPlank piece;
  reinforce.MakeReinforcePlank(parent, sideIndex, piece);
  const CFramePlankBody body(&piece);
  std::vector<CFrameSideOutline> sides;
  body.GetSideOutlines(sides, true);
  // The size test must come first: sides may hold fewer entries than the side index asks for, and
  // reading pieces would then run past the end.
  if (sideIndex >= static_cast<int>(sides.size()) || sides[sideIndex].pieces.empty()) return false;
  const CklgeoPoly* chosen = nullptr;
  double best = 0;
  for (const CklgeoPoly& poly : sides[sideIndex].pieces) {
    CklgeoPoly outer;
    // An empty contour has to be skipped before front() is read on the next line. If every piece
    // is skipped, chosen stays null and the function returns false.
    if (!poly.CopyOuterContour(outer) || outer.vertices.empty()) continue;
    double lo = outer.vertices.front().x, hi = lo;
    for (const CklgeoVertex& v : outer.vertices) {
      lo = std::min(lo, v.x);
      hi = std::max(hi, v.x);
    }
    // One side can have several separate pieces; the one that reaches furthest toward the chosen
    // end wins. With pieces spanning x 0..1 and 2..3, begEnd -1 compares 0 and 2 and takes the
    // first, while begEnd 1 compares 1 and 3 and takes the second. On equal keys the earlier piece
    // stays.
    const double key = begEnd < 0 ? lo : hi;
    if (chosen == nullptr || (begEnd < 0 ? key < best : key > best)) {
      chosen = &poly;
      best = key;
    }
  }
  if (chosen == nullptr) return false;
  CklgeoPoly outer;
  chosen->CopyOuterContour(outer);
  // The lowest y wins; heights within 0.0001 count as level, and then the vertex nearer the chosen
  // end is taken. For the corners (0, 0), (3, 0), (3, 0.2), (0, 0.2) with begEnd 1 the loop starts
  // at (0, 0) and moves to (3, 0).
  const CklgeoVertex* low = nullptr;
  for (const CklgeoVertex& v : outer.vertices) {
    if (low == nullptr || v.y < low->y - 0.0001 ||
        (std::fabs(v.y - low->y) <= 0.0001 && (begEnd < 0 ? v.x < low->x : v.x > low->x)))
      low = &v;
  }
  x = low->x;
  y = low->y;
  // Up to here x and y are in the coordinates of the piece's own face. The caller compares points
  // of different pieces and hands them to the script, so both must be brought to the parent
  // plank's face first.
  parent.faces[sideIndex].MapPointFrom(sides[sideIndex].face, &x, &y, false);
  return true;
}

// The script table of one saw line ("mc_sawcuts").
void PushSawLineToLua(const CFrameSawLine& line, lua_State* L) {
  // Radians to degrees, as the machine scripts read the blade angle.
  constexpr double kDegreesPerRadian = 57.29577951308232;
  // Leaves the finished table on top of the stack; the caller has to store or pop it.
  lua_createtable(L, 0, 12);
  const auto number = [L](const char* key, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
  };
  number("x1", line.x1);
  number("y1", line.y1);
  number("x2", line.x2);
  number("y2", line.y2);
  // The line keeps its angle in radians: 0.785398 comes out as 45.
  number("angledeg", line.angle * kDegreesPerRadian);
  number("depth", line.depth);
  // overCut is a bit mask: bit 1 is the beginning and bit 2 the end. A value of 2 gives overbeg 0
  // and overend 1, a value of 3 gives 1 for both.
  number("overbeg", (line.overCut & 1) != 0 ? 1 : 0);
  number("overend", (line.overCut & 2) != 0 ? 1 : 0);
  number("bladeside", line.bladeSide);
  number("ishole", line.isHole);
  number("lineindex", line.lineIndex);
  lua_pushstring(L, GS::Guid(line.guid).ToString().c_str());
  lua_setfield(L, -2, "elemguid");
}

}  // namespace

// Gives the script two numbers, x and y of the point where the described reinforcement rests, or
// no result when the piece has no outline on that side. The request's own name takes stack index
// 1, so argument 1 is at index 2 and argc does not count the name. The code relies on
// RaiseLuaError not coming back.
int CFrameLuaHandler::McReinforceCalcSupport(lua_State* L, int argc) {
  if (argc < 1 || !lua_istable(L, 2)) RaiseLuaError(L, "sp_request/McReinforceCalcSupport: reinforce tbl");
  // The order of these names fixes the meaning of v: v[4] is the side, v[5] bothsides, v[6] the
  // thickness and v[7] begend. A new name in the middle would shift the checks and the par
  // assignments below.
  static const char* const kFields[] = {"xmid", "ymid", "width", "height", "side", "bothsides", "thickness", "begend"};
  double v[8] = {};
  for (int i = 0; i < 8; ++i)
    if (!FieldNumber(L, 2, kFields[i], v[i]))
      RaiseLuaError(L, "sp_request/McReinforceCalcSupport: missing paramtable.%s", kFields[i]);
  // The range is tested on the double because casting NaN or a huge value to int is undefined. A
  // fraction is cut off, so 4.7 counts as side 4 and 5 is refused.
  if (!std::isfinite(v[4]) || v[4] < 1 || v[4] >= 5)
    RaiseLuaError(L, "sp_request/McReinforceCalcSupport: side must be 1...4");
  // Only the sign is used later; -1.5 passes and acts as -1, while 0.5 and 2 are refused.
  if (!std::isfinite(v[7]) || std::fabs(v[7]) < 1 || std::fabs(v[7]) >= 2)
    RaiseLuaError(L, "sp_request/McReinforceCalcSupport: begend must be -1 or 1");
  IFramePlankHandler& plank = CurrentPlankX(L, "sp_request/McReinforceCalcSupport: no plank opened");
  CFrameMcReinforce reinforce;
  // The par order is not the order of kFields: thickness goes ahead of side and bothsides.
  // McReinforce2Planks reads par[6] as the side and par[7] as the both-sides switch, so the two
  // must stay in step.
  reinforce.par[0] = int(McCode::Reinforce);
  reinforce.par[1] = v[0];
  reinforce.par[2] = v[1];
  reinforce.par[3] = v[2];
  reinforce.par[4] = v[3];
  reinforce.par[5] = v[6];
  reinforce.par[6] = v[4];
  reinforce.par[7] = v[5];
  const PlankFace face = FaceOfSide(static_cast<int>(v[4]));
  const int begEnd = v[7] < 0 ? -1 : 1;
  double x = 0, y = 0;
  if (!SupportPoint(reinforce, plank, IndexOf(face), begEnd, x, y)) return 0;
  // With bothsides set, the opposite piece competes by the same rule as the vertices in
  // SupportPoint: clearly lower wins, and level within 0.0001 goes to the one nearer the chosen
  // end. With y 0.10 here and 0.05 opposite, the opposite point is returned. This is done for the
  // front and back faces only, and an opposite side without an outline leaves the first point
  // standing.
  if (v[5] != 0 && (face == PlankFace::Front || face == PlankFace::Back)) {
    double x2 = 0, y2 = 0;
    if (SupportPoint(reinforce, plank, IndexOf(Opposite(face)), begEnd, x2, y2) &&
        (y2 < y - 0.0001 || (std::fabs(y2 - y) <= 0.0001 && (begEnd < 0 ? x2 < x : x2 > x)))) {
      x = x2;
      y = y2;
    }
  }
  lua_pushnumber(L, x);
  lua_pushnumber(L, y);
  return 2;
}

// Turns each usable reinforcement machining of the given plank into plank handlers in the
// command's container. The new planks carry the never-save flag, and the script gets no result.
int CFrameLuaHandler::McReinforce2Planks(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/McReinforce2Planks: missing plank guid param");
  const char* text = lua_tostring(L, 2);
  GS::Guid guid;
  IFramePlankHandler* plank = nullptr;
  // The tests run in this order so that a nil argument never reaches FromString and an unreadable
  // or null GUID never reaches the lookup; all of these end in the same error below.
  if (text != nullptr && guid.FromString(text) && !guid.IsNull()) plank = ContextX().GetPlank(guid, false);
  if (plank == nullptr) RaiseLuaError(L, "sp_request/McReinforce2Planks: cannot find given plank GUID");
  CFrameContainerBase& container = ContextX().Container();
  // Copies first: making the pieces must not walk a list it may change.
  std::vector<std::unique_ptr<CFrameMcBase>> reinforcements;
  const CFrameMcList& list = plank->GetMcList();
  for (std::size_t i = 0; i < list.Count(); ++i)
    if (list.At(i).Is(McCode::Reinforce)) reinforcements.push_back(list.At(i).Clone());
  for (const auto& mc : reinforcements) {
    const auto* reinforce = dynamic_cast<const CFrameMcReinforce*>(mc.get());
    if (reinforce == nullptr) continue;
    int sideIndex = 0;
    // A bad side skips this one reinforcement without an error, so the others are still made. The
    // test also keeps the cast below within range.
    if (!std::isfinite(mc->par[6]) || mc->par[6] < 1 || mc->par[6] >= 5) continue;
    sideIndex = static_cast<int>(mc->par[6]) - 1;
    const int count = mc->par[7] != 0 ? 2 : 1;
    // The second pass goes two sides on, wrapping at four: side 2 has index 1, and its partner is
    // index 3, which is side 4. Index 3 leads back to 1.
    for (int n = 0; n < count; ++n, sideIndex = (sideIndex + 2) % 4) {
      auto made = std::make_unique<CFramePlankHandlerPlank>();
      std::vector<IFramePlankHandler*> pieces;
      reinforce->MakeReinforcePlank(CFramePlankBody(plank), sideIndex, *made, &pieces);
      // The piece needs its own identity before it goes into the container, where elements are
      // found by GUID. This guid hides the outer one, which belongs to the parent plank.
      const GS::Guid guid = GS::Guid::Generate();
      if (guid.IsNull()) kl::ThrowAcadException(APIERR_GENERAL, "GUID create");
      made->Elem().header.guid = guid;
      made->flags |= kElemFlagNeverSave;
      // After the move made is empty, so everything that follows must go through added.
      CFrameElemBase& added = container.Add(std::move(made));
      // Taking the larger value keeps an earlier, higher save result from being lowered by this
      // call.
      added.saveResult = std::max(added.saveResult, added.SaveElem(true, false));
      // Pieces a groove split off carry the flag already; make sure of it.
      for (IFramePlankHandler* piece : pieces) piece->flags |= kElemFlagNeverSave;
    }
  }
  return 0;
}

// Works on the whole container, not on one plank: it gathers each plank flagged as a reinforcing
// piece, numbers them from the ID base and publishes them as the listing's globals. The script
// reads those globals, since the request itself returns nothing.
int CFrameLuaHandler::McReinforce2Tbl(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/McReinforce2Tbl: missing plank ID base str");
  std::string work;
  const char* given = lua_tostring(L, 2);
  const std::string base = given != nullptr ? FromScriptStr(given, work, true) : "";
  const auto& renumber = LuaHooks().renumberPlanks;
  if (!renumber) RaiseLuaError(L, "sp_request/McReinforce2Tbl: renumbering is not available");
  // An empty list only reads the ID base.
  std::vector<IFramePlankHandler*> planks;
  std::string error;
  // This trial call comes before any plank is gathered, so a bad ID base is only logged and ends
  // the request quietly. A failure in the real renumbering below is raised as a script error
  // instead.
  if (!renumber(base, planks, error)) {
    services_.LogF(nullptr, "RenumReinforcePlanks - bad id base (no renumbering): %s", base.c_str());
    return 0;
  }
  CFrameContainerBase& container = ContextX().Container();
  for (std::size_t i = 0; i < container.Count(); ++i) {
    IFramePlankHandler* plank = container.At(i)->ToPlank();
    if (plank != nullptr && (plank->flags & kElemFlagReinforcePlank) != 0) planks.push_back(plank);
  }
  // Without reinforcing planks the renumbering is left out, but an empty table is still published.
  if (!planks.empty() && !renumber(base, planks, error))
    RaiseLuaError(L, "sp_request/McReinforce2Tbl: %s", error.c_str());
  PublishPlankTable(planks);
  return 0;
}

// Rows are sorted after the last one is added and before the globals are set, so the script sees
// them in ID order. The planks must outlive this call, as only pointers are passed.
void CFrameLuaHandler::PublishPlankTable(std::vector<IFramePlankHandler*> planks) {
  // The listing's plank table in ID order, as a listing script receives it.
  CFrameListingTable table;
  for (IFramePlankHandler* plank : planks) table.AddPlank(*plank);
  table.Sort(kListSortId);
  table.SetLuaGlobals(*this, CFrameListingGlobals());
}

// Breaks a board up into planks and returns an array of their references, or no result when the
// board yields none.
int CFrameLuaHandler::McExplodePanel(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/McExplodePanel: missing board guid");
  const char* text = lua_tostring(L, 2);
  // A dynamic_cast of null is null, so a missing text, an unknown plank and a plank that is not a
  // board all end in the error below.
  auto* board = dynamic_cast<CFrameBoardPanel*>(text != nullptr ? FindPlank(text) : nullptr);
  if (board == nullptr) RaiseLuaError(L, "sp_request/mc_explodepanel: cannot open board");
  // The planks live in the script's environment, unsaved: saved or dropped with it.
  std::vector<CFramePlankHandlerPlank*> planks;
  // The panelings source is optional; when none is set, an empty XMLItem is passed in its place.
  PanelToPlanks(ContextX(), *board, true, planks, PanelingsSource() ? PanelingsSource()() : XMLItem());
  if (planks.empty()) return 0;
  CFrameContainerBase& container = ContextX().Container();
  lua_createtable(L, static_cast<int>(planks.size()), 0);
  for (std::size_t i = 0; i < planks.size(); ++i) {
    // Lua arrays count from 1, so planks[0] goes to index 1.
    lua_pushstring(L, container.PlankRef(*planks[i]).c_str());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

// Gathers the elements of the first two arguments in one list under different flags and nails them
// with the stored settings, overridden by the options. The third argument must be present but may
// be nil; then the stored settings stand.
int CFrameLuaHandler::McNailings(lua_State* L, int argc) {
  if (argc < 3) RaiseLuaError(L, "sp_request/McNailings: missing parameters");
  if (!lua_istable(L, 2)) RaiseLuaError(L, "sp_request/McNailings: excpected table of guids");
  CFramePlankList list;
  list.AddLuaTable(L, 2, 0xFFFF6005);
  list.AddLuaTable(L, 3, 0x16002);
  CFrameNailing job(ContextX());
  // The stored settings first: a block whose spacing or distance is unusable stops
  // the request before any change, naming the field.
  if (const char* bad = ReadNailingSettingsBlock(services_.Config(), job.settings))
    RaiseLuaError(L, "sp_request/McNailings: bad %s", bad);
  if (lua_istable(L, 4)) {
    // Each row ties an option's name to the settings member it overrides, so the loop below reads
    // and checks all options alike.
    static const struct {
      const char* key;
      double CFrameNailingPresets::SSettings::*field;
    } kOptions[] = {
        {"spacing_edge", &CFrameNailingPresets::SSettings::spacingedge},
        {"spacing_mid", &CFrameNailingPresets::SSettings::spacingmid},
        {"mindist_board", &CFrameNailingPresets::SSettings::mindistboardedge},
        {"maxdist_board", &CFrameNailingPresets::SSettings::maxdistboardedge},
        {"mindist_plank", &CFrameNailingPresets::SSettings::mindistplankedge},
        {"mindist_nails", &CFrameNailingPresets::SSettings::mindistnails},
        {"spacing_plank_cross", &CFrameNailingPresets::SSettings::plankspacingcross},
        {"spacing_plank_parallel", &CFrameNailingPresets::SSettings::plankspacingparallel},
    };
    for (const auto& option : kOptions) {
      lua_getfield(L, 4, option.key);
      // A missing option keeps the stored value, but one of the wrong type is an error. The type
      // is tested strictly: the text "0.1" is refused, although lua_tonumber would convert it.
      const bool present = !lua_isnil(L, -1);
      const bool number = lua_type(L, -1) == LUA_TNUMBER;
      const double value = number ? lua_tonumber(L, -1) : 0;
      lua_pop(L, 1);
      // A spacing or distance must be a positive length: zero would nail forever.
      if (present && (!number || !std::isfinite(value) || value <= 0))
        RaiseLuaError(L, "sp_request/McNailings: bad %s", option.key);
      if (present) job.settings.*option.field = value;
    }
  }
  // All options have been checked by now, so a bad one stops the request before a nail is touched.
  // The targets must be collected first, because the two calls after it take no list and work from
  // what the job holds.
  job.CollectTargets(list);
  job.RemoveOldNails(false);
  job.DoNailing();
  return 0;
}

// Returns an array with one table per saw line, or nil when the hook delivers none. A missing hook
// is an error here, whereas McGetAcc answers it with nil.
int CFrameLuaHandler::McSawcuts(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/McSawcuts: missing element guid");
  const CFrameCmdContext& ctx = ContextX();
  const auto& sawLines = LuaHooks().sawLines;
  if (!sawLines) RaiseLuaError(L, "sp_request/McSawcuts: element layers are not available");
  const char* text = lua_tostring(L, 2);
  GS::Guid guid;
  if (text == nullptr || !guid.FromString(text)) RaiseLuaError(L, "sp_request/McSawcuts: bad element guid");
  // Optional, and judged by Lua's own truth rule: the number 0 counts as true, only false and nil
  // do not.
  const bool reverse = argc >= 2 && lua_toboolean(L, 3) != 0;
  std::vector<CFrameSawLine> lines;
  sawLines(ctx, guid, lines, reverse);
  if (lines.empty()) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, static_cast<int>(lines.size()), 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The line's table is left on top, and lua_rawseti takes it off again into the result array
    // below it, so the stack is level after each round.
    PushSawLineToLua(lines[i], L);
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

// sp_request("elem_runscript", guid, script, global): {element, id, value} of the
// element of the layer object (or of the plank's or board's element), nil when the
// object belongs to no element.
int CFrameLuaHandler::ElemRunScript(lua_State* L, int argc) {
  if (argc < 3) RaiseLuaError(L, "sp_request/elem_runscript: missing parameters");
  const CFrameCmdContext& ctx = ContextX();
  const auto& elemScript = LuaHooks().elemScript;
  if (!elemScript) RaiseLuaError(L, "sp_request/elem_runscript: element layers are not available");
  const char* text = lua_tostring(L, 2);
  GS::Guid guid;
  if (text == nullptr || !guid.FromString(text)) RaiseLuaError(L, "sp_request/elem_runscript: bad element guid");
  // These pointers belong to the Lua values at indexes 3 and 4, which stay on the stack until the
  // hook has returned.
  const char* script = lua_tostring(L, 3);
  const char* global = lua_tostring(L, 4);
  if (script == nullptr || global == nullptr) RaiseLuaError(L, "sp_request/elem_runscript: bad script or global name");
  CFrameElemScriptOutcome outcome;
  if (!elemScript(ctx, guid, script, global, outcome)) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, 0, 3);
  lua_pushstring(L, outcome.element.c_str());
  lua_setfield(L, -2, "element");
  lua_pushstring(L, outcome.id.c_str());
  lua_setfield(L, -2, "id");
  // The value is pushed with its length, so zero bytes inside it survive; the two texts above end
  // at their first zero byte.
  lua_pushlstring(L, outcome.value.data(), outcome.value.size());
  lua_setfield(L, -2, "value");
  return 1;
}

// sp_request("elem_userfiles"): {{file, exists, loaded, ids = {...}}, ...}, {recent ids}: the
// user's own type files as a fresh start of the add-on reads them.
int CFrameLuaHandler::ElemUserFiles(lua_State* L, int) {
  // Returns two values, the array of file records and the array of recent ids. Both are always
  // pushed, even when empty.
  const auto& userFiles = LuaHooks().userFiles;
  if (!userFiles) RaiseLuaError(L, "sp_request/elem_userfiles: element types are not available");
  std::vector<CFrameUserFileIds> files;
  std::vector<std::string> recent;
  userFiles(files, recent);
  // Pushes one new array and leaves it on top, which lets the same helper serve a record's ids and
  // the second result.
  auto pushTexts = [L](const std::vector<std::string>& texts) {
    lua_createtable(L, static_cast<int>(texts.size()), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      lua_pushlstring(L, texts[i].data(), texts[i].size());
      lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
  };
  lua_createtable(L, static_cast<int>(files.size()), 0);
  for (std::size_t i = 0; i < files.size(); ++i) {
    lua_createtable(L, 0, 4);
    lua_pushstring(L, files[i].file.c_str());
    lua_setfield(L, -2, "file");
    lua_pushboolean(L, files[i].exists ? 1 : 0);
    lua_setfield(L, -2, "exists");
    lua_pushboolean(L, files[i].loaded ? 1 : 0);
    lua_setfield(L, -2, "loaded");
    // At this point the stack holds the list, the record and the ids array. The next call moves
    // the ids into the record, and only then can lua_rawseti move the record into the list.
    pushTexts(files[i].ids);
    lua_setfield(L, -2, "ids");
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  pushTexts(recent);
  return 2;
}

// Returns an array of GUID texts, or nil when the element has no accessories.
int CFrameLuaHandler::McGetAcc(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/mc_getacc: missing element guid");
  const CFrameCmdContext& ctx = ContextX();
  const auto& accessories = LuaHooks().accessories;
  const char* text = lua_tostring(L, 2);
  GS::Guid guid;
  std::vector<API_Guid> found;
  // Without the drawings (or for a text that is no GUID) the element has none.
  if (accessories && text != nullptr && guid.FromString(text)) accessories(ctx, guid, found);
  if (found.empty()) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, static_cast<int>(found.size()), 0);
  for (std::size_t i = 0; i < found.size(); ++i) {
    lua_pushstring(L, GS::Guid(found[i]).ToString().c_str());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}
