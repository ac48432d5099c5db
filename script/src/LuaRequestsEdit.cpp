// The plank editing requests of sp_request: cutting the current plank or one of
// its ends, joining planks, deleting, editing or copying a plank, board gaps and
// the current plank's operations. Every change stays in the handlers of the
// command's environment, which saves them as one step when it closes.
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Boards/BoardPanel.hpp"
#include "Core/BlocksXml.hpp"
#include "Script/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankRefs.hpp"
#include "Plank/PlankTimber.hpp"
#include "GSRoot/Guid.hpp"
#include "KlLua/ParamValues.hpp"
#include "LuaRequestFields.hpp"
#include "Plank/McList.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/JointParams.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/OpContainer.hpp"
#include "Operations/PlankJoin.hpp"

namespace {

using luarequests::FieldNumber;
using luarequests::FieldText;

// The plane {pa, pb, pc, pd} of the table at index; false when it is no table, a
// field is missing or not a finite number.
bool ReadPlane(lua_State* L, int index, PlaneEq& plane) {
  // The fields are stored one by one, so after false the plane may be half filled: with pa and pb
  // good and pc missing, a and b are already set. Callers may use the plane only after true.
  if (!lua_istable(L, index)) return false;
  double* fields[4] = {&plane.a, &plane.b, &plane.c, &plane.d};
  const char* names[4] = {"pa", "pb", "pc", "pd"};
  for (int i = 0; i < 4; ++i)
    if (!FieldNumber(L, index, names[i], *fields[i]) || !std::isfinite(*fields[i])) return false;
  return true;
}

}  // namespace

// Cuts the current plank at the given plane. The script gets the reference of the second piece, or
// no result when nothing was cut or no single second piece came out of it.
int CFrameLuaHandler::CutPlank(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/CutPlank: missing parameter");
  IFramePlankHandler& plank = CurrentPlankX(L, "sp_request/CutPlank: ac_objectopen/plank missing");
  PlaneEq plane;
  if (!ReadPlane(L, 2, plane)) RaiseLuaError(L, "sp_request/CutPlank: bad plane");
  CFrameCutJoinData data;
  // The zeroing must come before the mode is set, or it would wipe the mode out. It gives the
  // settings not named here a defined value.
  std::memset(static_cast<void*>(&data.settings), 0, sizeof data.settings);
  data.settings.mode = kCutModeGivenPlane;
  data.pickedInFloorPlan = false;
  data.viewDir = FrameVec{0, 0, 0};
  data.pickPlane = plane;
  CFramePlankList list;
  // The plank is entry 0 of the list; after the cut a second entry is read as the new piece.
  list.Add(plank, 5);
  if (CutAndJoinPlanks(list, data, false) <= 0) return 0;
  plank.SaveAndFreeMcList();
  OnPlankChanged(plank);
  // The plank itself is already reported as changed, so this return only means there is no piece
  // to name. The count must be tested before list[1] is read.
  if (list.Count() != 2) return 0;
  IFramePlankHandler& piece = *list[1].plank;
  OnPlankAdded(piece);
  lua_pushstring(L, PlankRef(piece).c_str());
  return 1;
}

// Cuts one end of the current plank to a plane. It returns nothing on success, so a script cannot
// read an outcome from it.
int CFrameLuaHandler::AdjustBegEnd(lua_State* L, int argc) {
  if (argc < 2) RaiseLuaError(L, "sp_request/AdjustBegEnd: missing parameter");
  IFramePlankHandler& plank = CurrentPlankX(L, "sp_request/AdjustBegEnd: ac_objectopen/plank missing");
  const char* end = lua_tostring(L, 2);
  // Only "beg", in upper or lower case, picks the beginning. Any other text, and nil as well,
  // means the far end; a misspelt word is not refused.
  const bool begin = end != nullptr && strcasecmp(end, "beg") == 0;
  PlaneEq plane;
  if (!ReadPlane(L, 3, plane)) RaiseLuaError(L, "sp_request/AdjustBegEnd: bad plane");
  CutPlankEnd(plank, 0, begin, 0, plane, kCutEndAngledRemoveOld, 0, false, nullptr);
  return 0;
}

// Joins two planks that lie in one line and returns true, or no result when they could not be
// joined. Both references are resolved before the list is built, so an unknown second plank leaves
// the first untouched.
int CFrameLuaHandler::JoinPlanks(lua_State* L, int argc) {
  if (argc < 2) RaiseLuaError(L, "sp_request/JoinPlanks: missing parameter");
  IFramePlankHandler* planks[2] = {};
  for (int i = 0; i < 2; ++i) {
    const char* text = lua_tostring(L, 2 + i);
    planks[i] = text != nullptr ? FindPlank(text) : nullptr;
    if (planks[i] == nullptr)
      RaiseLuaError(L, "sp_request/JoinPlanks: Cannot find given plank (%.100s)", text != nullptr ? text : "nil");
  }
  CFramePlankList list;
  list.Add(*planks[0], 5);
  list.Add(*planks[1], 5);
  if (JoinCollinearPlanks(list) <= 0) return 0;
  // Both planks are reported, not just the first, so the script's side hears of a change to
  // either.
  OnPlankChanged(*planks[0]);
  OnPlankChanged(*planks[1]);
  lua_pushboolean(L, 1);
  return 1;
}

// Without a current plank this does nothing and raises no error. The deletion is only marked here,
// with the same two calls in the same order as for the temporary copy in EditPlank.
int CFrameLuaHandler::DelPlank(lua_State*, int) {
  IFramePlankHandler* plank = CurrentPlank();
  if (plank == nullptr) return 0;
  plank->MarkDeleted(false);  // a queued deletion stays queued
  plank->GetOwnData();
  return 0;
}

// Changes the plank named in the table, or a temporary copy of it, and returns the reference of
// the one that was changed. The steps run in a fixed order: lookup, size checks, copy, material,
// sizes, direction, element data.
int CFrameLuaHandler::EditPlank(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/EditPlank: missing parameter");
  // Arguments 1 to argc lie at indexes 2 to argc + 1, since the request's name is at 1; with three
  // arguments the table is at index 4.
  const int table = argc + 1;  // the last argument
  std::string guid;
  if (!lua_istable(L, table) || !FieldText(L, table, "guid", guid))
    RaiseLuaError(L, "sp_request/EditPlank: parameter table.guid is missing");
  IFramePlankHandler* found = FindPlank(guid.c_str());
  // Both the kind and the class must fit, and a plank that was not found falls through to null, so
  // one error covers all three cases.
  auto* timber =
      found != nullptr && found->kindMask == kElemKindPlank ? dynamic_cast<CFramePlankHandlerPlank*>(found) : nullptr;
  if (timber == nullptr)
    RaiseLuaError(L, "sp_request/EditPlank: given plank not found or not a plank (%.100s)", guid.c_str());
  // Sizes are checked before anything changes.
  double width = 0, height = 0;
  // The field "thickness" feeds the plank's width. Only a real Lua number counts: a text such as
  // "0.1" is treated as absent and leaves the size alone.
  const bool hasWidth = FieldNumber(L, table, "thickness", width);
  const bool hasHeight = FieldNumber(L, table, "height", height);
  if (hasWidth && !std::isfinite(width)) RaiseLuaError(L, "sp_request/EditPlank: bad %s", "thickness");
  if (hasHeight && !std::isfinite(height)) RaiseLuaError(L, "sp_request/EditPlank: bad %s", "height");
  double number = 0;
  // The switch is the number 1; a Lua true is not a number and is passed over, as with swapdir
  // below.
  if (FieldNumber(L, table, "createtemp", number) && number == 1) {
    // A working copy for the script only: to be deleted, so it is never created.
    CFrameElemBase& copy = ContextX().Container().Add(timber->Duplicate(0));
    copy.MarkDeleted(false);
    copy.GetOwnData();
    // From here on timber is the copy, so each later change and the returned reference belong to
    // it and the original keeps its state.
    timber = dynamic_cast<CFramePlankHandlerPlank*>(&copy);
    if (timber == nullptr) throw std::logic_error("EditPlank: the copy is no timber plank");
  }
  std::string mat;
  // The material goes on before the sizes, so a width or height given in the table has the last
  // word. A name that is not found is passed over without an error.
  if (FieldText(L, table, "mat", mat)) {
    std::string work;
    if (CFrameMaterialRef material = Blocks().FindMaterial(FromScriptStr(mat.c_str(), work, true)))
      material->ApplyToPlank(*timber);
  }
  if (hasWidth) timber->SetWidth(width);
  if (hasHeight) timber->SetHeight(height);
  if (FieldNumber(L, table, "swapdir", number) && number == 1) timber->Reverse();
  lua_getfield(L, table, "elemdata");
  // SetPlankElemData takes the table from the top of the stack, so nothing may be pushed between.
  // The pop below runs for any type, because lua_getfield pushes a value even for a missing field.
  if (lua_istable(L, -1)) SetPlankElemData(*timber);  // the table on top of the stack
  lua_pop(L, 1);
  lua_pushstring(L, PlankRef(*timber).c_str());
  return 1;
}

// Passes the boards and the gap width to AddGap and returns the number it gives.
int CFrameLuaHandler::BoardGap(lua_State* L, int argc) {
  if (argc < 2 || !lua_istable(L, 2) || !lua_istable(L, 3))
    RaiseLuaError(L, "sp_request/BoardGap: missing or bad parameter");
  // The width: 0.003 when the options leave it out; a width that is no finite number
  // above 0 would cut nothing sensible (or everything) and is refused.
  double gap = 0.003;
  lua_getfield(L, 3, "gap");
  // The type is kept so that a missing field can be told from a wrong one: nil leaves 0.003 in
  // place, while a text such as "0.01" is refused.
  const int type = lua_type(L, -1);
  if (type == LUA_TNUMBER) gap = lua_tonumber(L, -1);
  lua_pop(L, 1);
  if ((type != LUA_TNIL && type != LUA_TNUMBER) || !std::isfinite(gap) || gap <= 0)
    RaiseLuaError(L, "sp_request/BoardGap: missing or bad parameter");
  std::vector<API_Guid> boards;
  const int count = static_cast<int>(lua_objlen(L, 2));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, 2, i);
    // FindPlank must run before the pop, because the text belongs to the Lua value and may be
    // collected once that leaves the stack. A number is not taken as a reference.
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    IFramePlankHandler* plank = text != nullptr ? FindPlank(text) : nullptr;
    lua_pop(L, 1);
    // Entries that name no plank are dropped without an error: of three entries with one unknown,
    // two go on to AddGap.
    if (plank != nullptr) boards.push_back(plank->Guid());
  }
  lua_pushnumber(L, CFrameBoardPanel::AddGap(ContextX(), boards, gap));
  return 1;
}

// Returns an array with the type, the id and the linked targets of each operation of the current
// plank.
int CFrameLuaHandler::OpGet(lua_State* L, int) {
  IFramePlankHandler& plank = CurrentPlankX(L, "sp_request/OpGet: ac_objectopen/plank missing");
  CFrameOpContainer& ops = plank.GetOps();
  lua_createtable(L, static_cast<int>(ops.Count()), 0);
  for (std::size_t i = 0; i < ops.Count(); ++i) {
    const CFrameOpBase& op = ops.At(i);
    lua_createtable(L, 0, 3);
    LuaSetFieldNumber(L, "typenum", op.type, -3);
    LuaSetFieldNumber(L, "opid", op.id, -3);
    lua_createtable(L, static_cast<int>(op.targets.size()), 0);
    // Counts only the links that are kept, so the array has no holes. Of three targets with the
    // second one not found, the others get keys 1 and 2; using the loop's position would leave key
    // 2 nil.
    int key = 0;
    for (const CFrameOpTarget& target : op.targets) {
      if (ContextX().GetElem(target.plank, 0xFFFF) == nullptr) continue;
      lua_createtable(L, 0, 2);
      LuaSetFieldString(L, "guid", GS::Guid(target.plank).ToString().c_str(), -3);
      LuaSetFieldNumber(L, "opid", target.id, -3);
      lua_rawseti(L, -2, ++key);
    }
    lua_setfield(L, -2, "tbllinks");
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

// Removes one operation of the current plank by its id. An id that is not there is passed over
// quietly, and the script gets no result either way.
int CFrameLuaHandler::OpDel(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/OpDel: missing parameter");
  IFramePlankHandler& plank = CurrentPlankX(L, "sp_request/OpDel: ac_objectopen/plank missing");
  const double id = lua_tonumber(L, 2);
  // The range is tested on the double because an out-of-range cast to Int32 is undefined. The type
  // test refuses texts, including numeric ones that lua_tonumber has already converted.
  if (lua_type(L, 2) != LUA_TNUMBER || !std::isfinite(id) || id < -2147483648.0 || id >= 2147483648.0)
    RaiseLuaError(L, "sp_request/OpDel: bad operation id");
  CFrameOpContainer& ops = plank.GetOps();
  std::size_t index = 0;
  // FindOp also fills in the position, which is what RemoveOp works by. The flags ask for the
  // counterparts and the machinings to go along with it.
  if (ops.FindOp(static_cast<Int32>(id), &index) != nullptr) ops.RemoveOp(index, kOpRmCounterparts | kOpRmMachinings);
  return 0;
}

namespace {

// An integer field of the adjust settings: its default when absent; a value that is
// not a finite number within the integer range is the request's error.
Int32 AdjustInt(lua_State* L, const char* key, Int32 fallback) {
  lua_getfield(L, 2, key);
  const int type = lua_type(L, -1);
  const double value = lua_tonumber(L, -1);
  lua_pop(L, 1);
  if (type == LUA_TNIL) return fallback;
  // The lower bound lies one below the smallest Int32 because the cast drops the fraction:
  // -2147483648.9 still becomes -2147483648. In the same way 2.9 gives 2 and -2.9 gives -2.
  if (type != LUA_TNUMBER || !std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0)
    RaiseLuaError(L, "sp_request/AdjustToSide: bad %s", key);
  return static_cast<Int32>(value);
}

// Milder than AdjustInt: a field that is missing or not a number quietly keeps the default, and
// only an infinite or NaN number is an error.
double AdjustNumber(lua_State* L, const char* key, double fallback) {
  double value = fallback;
  if (FieldNumber(L, 2, key, value) && !std::isfinite(value)) RaiseLuaError(L, "sp_request/AdjustToSide: bad %s", key);
  return value;
}

}  // namespace

// Cuts or extends the target plank (argument 2) by the settings table (argument 1) against the
// operator planks in the optional argument 3. It returns an array of plank references, or no
// result when nothing was adjusted.
int CFrameLuaHandler::AdjustToSide(lua_State* L, int argc) {
  if (argc < 2) RaiseLuaError(L, "sp_request/AdjustToSide: missing parameter");
  if (!lua_istable(L, 2)) RaiseLuaError(L, "sp_request/AdjustToSide: parameter 2 must be settings table");
  const char* targetRef = lua_tostring(L, 3);
  IFramePlankHandler* target = targetRef != nullptr ? FindPlank(targetRef) : nullptr;
  if (target == nullptr) RaiseLuaError(L, "sp_request/AdjustToSide: parameter 3 is not valid adjustment target");
  CFramePlankList list;
  list.Add(*target, 0x76005);
  if (argc >= 3) {
    if (!lua_istable(L, 4)) RaiseLuaError(L, "sp_request/AdjustToSide: parameter 4 must be operator planks table");
    list.AddLuaTable(L, 4, 0xFFFF6002);
  }
  CFrameAdjustSettings settings(false);
  settings.joint.type = kJointCut;
  settings.joint.extendmaxlen = 50.0;
  settings.joint.flags120[0] = 1;
  // The sense is turned round: doadjust defaults to 1, which gives dontcuttarget 0, and only
  // doadjust 0 sets it to 1.
  settings.joint.dontcuttarget = AdjustInt(L, "doadjust", 1) == 0 ? 1 : 0;
  settings.joint.jointgap = AdjustNumber(L, "gap", 0);
  settings.joint.removepart = AdjustInt(L, "cutop", 0);
  settings.joint.endshape = AdjustInt(L, "endshape", 0);
  settings.joint.expandopfind = AdjustNumber(L, "expandopfind", 0.001);
  settings.joint.toend = AdjustInt(L, "cuttoendplane", 0) != 0 ? 1 : 0;
  // A negative value wraps to a large unsigned one, so -1 sets all 32 bits.
  settings.skipOpSides = static_cast<UInt32>(AdjustInt(L, "skipopsides", 0));
  // Declared outside the condition because settings keeps only a pointer to it, which must stay
  // valid until the adjusting call below. A missing or incomplete plane is no error here, unlike
  // in CutPlank; the cut plane is then just not set.
  PlaneEq plane;
  if (ReadPlane(L, 2, plane)) settings.cutPlane = &plane;
  lua_getfield(L, 2, "keeporig");
  // Only a table is handed on to GetVector3DX; a missing field or another type leaves refPoint as
  // it was.
  const bool keep = lua_istable(L, -1);
  lua_pop(L, 1);
  if (keep) GetVector3DX(*this, 2, "keeporig", settings.joint.refPoint);
  settings.marks.domark = static_cast<unsigned char>(AdjustInt(L, "domark", 0) != 0 ? 1 : 0);
  // The marking fields are read only when marking is on, so a bad markposx raises no error while
  // domark is 0.
  if (settings.marks.domark != 0) {
    settings.marks.marklines = AdjustInt(L, "marklines", 0);
    std::string text, work;
    if (FieldText(L, 2, "marktext", text)) settings.marks.marktext = FromScriptStr(text.c_str(), work, true);
    settings.marks.markposx = AdjustInt(L, "markposx", 0);
    settings.marks.markposy = AdjustInt(L, "markposy", 0);
    settings.marks.markfontsize = AdjustNumber(L, "markfontsize", 0);
    settings.marks.markdir = AdjustInt(L, "markdir", 0) != 0 ? 1 : 0;
  }
  if (AdjustPlanksToOperators(list, settings) == 0) return 0;
  lua_createtable(L, static_cast<int>(list.Count()), 0);
  int key = 0;
  for (const CFramePlankList::Entry& entry : list.Entries()) {
    // The mask tests two bits and either one is enough: flags 4 pass, flags 2 do not. The separate
    // key keeps the result free of holes when entries are skipped.
    if ((entry.flags & 5) == 0) continue;
    lua_pushstring(L, PlankRef(*entry.plank).c_str());
    lua_rawseti(L, -2, ++key);
  }
  return 1;
}
