// The plank and selection requests of sp_request: plank information, face planes,
// the selected planks, comparisons, materials, CNC limits, language and folders.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Script/LuaHandler.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankRefs.hpp"
#include "Core/PlankFace.hpp"
#include "Core/SettingsBlock.hpp"
#include "Core/XmlBase.hpp"
#include "GSRoot/Guid.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/HostFiles.hpp"
#include "KlLua/ParamValues.hpp"
#include "KlLua/PolyPush.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "LuaRequestFields.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/BodyIntersect.hpp"
#include "Plank/PlankBody.hpp"
#include "KlgeoPoly/Angles.hpp"

namespace {

using luarequests::SetVector;

constexpr char kSeparator = '/';

// A vector of length zero comes back unchanged, so no division by zero can occur. Otherwise (0, 3,
// 4) has length 5 and becomes (0, 0.6, 0.8).
FrameVec Unit(const FrameVec& v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return n > 0 ? FrameVec{v.x / n, v.y / n, v.z / n} : v;
}

// The order of the operands sets the sign: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them
// gives (0,0,-1). The result is not brought to length 1.
FrameVec Cross(const FrameVec& a, const FrameVec& b) {
  return FrameVec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

std::string GuidText(const API_Guid& guid) { return GS::Guid(guid).ToString(); }

// Leaves one new table on the stack as the caller's result. The four numbers are the coefficients
// of a*x + b*y + c*z + d = 0, the form PlankInfo builds from a point and a normal.
void PushPlane(lua_State* L, const PlaneEq& plane) {
  lua_createtable(L, 0, 4);
  LuaSetFieldNumber(L, "pa", plane.a, -3);
  LuaSetFieldNumber(L, "pb", plane.b, -3);
  LuaSetFieldNumber(L, "pc", plane.c, -3);
  LuaSetFieldNumber(L, "pd", plane.d, -3);
}

// A whole number lo..hi from a script value (a number or a numeric text); false for
// anything else, NaN, an infinity or a value out of range, before any conversion.
bool ReadIndex(lua_State* L, int index, int lo, int hi, int& out) {
  if (lua_type(L, index) != LUA_TNUMBER && lua_type(L, index) != LUA_TSTRING) return false;
  double value = 0;
  // A number is read directly, because lua_tostring would turn the value on the Lua stack into a
  // string in place.
  if (lua_type(L, index) == LUA_TNUMBER) {
    value = lua_tonumber(L, index);
  } else {
    const char* text = lua_tostring(L, index);
    char* end = nullptr;
    // strtod skips leading blanks and also accepts texts such as "nan" and "inf"; the range test
    // below refuses those. Trailing spaces are allowed, any other rest such as in "3a" is not.
    value = std::strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ') ++end;
    if (*end != '\0') return false;
  }
  // The upper bound is hi + 1 because the cast cuts off a fraction. With 1..6, a value of 6.9
  // gives 6, while 0.9 and 7 are refused.
  if (!std::isfinite(value) || value < lo || value >= hi + 1.0) return false;
  out = static_cast<int>(value);
  return true;
}

// The folder text with the platform separator at its end; no folder stays empty
// (a lone separator would name the root).
std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != kSeparator) folder += kSeparator;
  return folder;
}

}  // namespace

// --- plank information ---------------------------------------------------------------------

void CFrameLuaHandler::PushPlankInfo(IFramePlankHandler& plank, const CPlanePoly* plane, int quant, const char* idSep,
                                     const CFramePlankBody* body) {
  lua_State* L = State();
  std::string work;
  CFramePlankBody own;
  // Without a body from the caller, one is built from the plank; it must live as long as this
  // call, since body points to it. PlankX passes its overlap body instead, so that lengths, axes
  // and faces describe the common part while the identity fields still come from the plank.
  if (body == nullptr) {
    own.SetPlank(&plank);
    body = &own;
  }
  const CFramePlankFrame& frame = body->frame;
  // This table stays on the stack as the result. Each nested table below is stored into it with
  // lua_setfield, which pops the nested one, so the result is on top again before the next field
  // is written.
  lua_createtable(L, 0, 25);
  const std::string ref = PlankRef(plank);
  LuaSetFieldString(L, "ptr", ref.c_str(), -3);
  if (!IsNullGuid(plank.Guid())) LuaSetFieldString(L, "guid", GuidText(plank.Guid()).c_str(), -3);
  LuaSetFieldNumber(L, "type", plank.kindMask, -3);
  SetVector(L, "begc", frame.S);
  SetVector(L, "endc", frame.E);
  LuaSetFieldNumber(L, "len", frame.L, -3);
  LuaSetFieldNumber(L, "width", frame.W, -3);
  LuaSetFieldNumber(L, "height", frame.H, -3);
  // The levels add up: 0 leaves out weight and volume, 1 adds the weight, and 2 or more also asks
  // for the volume.
  if (quant >= 1) {
    // A board's weight is per litre of its layer; element layers are not opened in
    // this build, so it is asked without one.
    CFrameWeightInfo weight;
    plank.GetWeightInfo(weight);
    // The density is per litre, so for a plank it is multiplied by 1000 litres per cubic metre and
    // by the cross-section. A density of 0.5 with an area of 0.01 gives 5 kg per metre.
    if (plank.kindMask == kElemKindBoard)
      LuaSetFieldNumber(L, "kgperliter", weight.density, -3);
    else
      LuaSetFieldNumber(L, "kgpermeter", weight.density * 1000 * weight.area, -3);
  }
  double volume = 0;
  // An element without a GUID, or one whose volume cannot be read, gets no acvol field at all, so
  // a script must test for it.
  if (quant >= 2 && !IsNullGuid(plank.Guid()) && GetElemVolume(plank.Guid(), volume))
    LuaSetFieldNumber(L, "acvol", volume, -3);
  // The size text stands for both names unless a plank has a known material with a thickness other
  // than zero, which replaces both below.
  std::string sizeText = GetPlankSizeText(plank, nullptr);
  std::string matName = sizeText;
  std::string typeName = sizeText;
  if (plank.kindMask == kElemKindPlank) {
    std::string matId;
    plank.GetTextProp(kTextPropMaterialId, matId);
    CFrameMaterialRef material = Blocks().FindMaterial(matId.c_str());
    if (material != nullptr && material->thickness != 0) {
      matName = material->name;
      // When name and ID differ just in case, the ID alone is shown; otherwise both are. Name
      // "C24" with ID "c24" gives "c24", and name "Spruce" with ID "S1" gives "Spruce (S1)".
      typeName = strcasecmp(material->name.c_str(), matId.c_str()) == 0 ? matId : material->name + " (" + matId + ")";
    }
  }
  LuaSetFieldString(L, "matname", ToScriptStr(matName.c_str(), work), -3);
  LuaSetFieldString(L, "typename", ToScriptStr(typeName.c_str(), work), -3);
  SetVector(L, "vecx", frame.X);
  SetVector(L, "vecy", frame.Y);
  SetVector(L, "vecz", frame.Z);
  LuaSetFieldBool(L, "del", plank.DeleteState() != kDeleteNone, -3);
  double begOff = 0;
  // An extension that cannot be read counts as 0, so begoff is present in every result.
  if (!plank.GetProp(kPropBeginExtension, begOff)) begOff = 0;
  LuaSetFieldNumber(L, "begoff", begOff, -3);
  if (!IsNullGuid(plank.Guid())) {
    // Several relations of the same kind write to the same key, so the last one in the iteration
    // order remains.
    for (const auto& entry : plank.GetRelations().Relations()) {
      const CFrameRelation& relation = entry.second;
      if (relation.type == kRelMaster) LuaSetFieldString(L, "masterelemguid", GuidText(relation.guid).c_str(), -3);
      // A membership counts when both low bits of flag1 are clear; a master relation has been
      // handled by now and also leaves the loop here.
      if (relation.type != kRelMemberOf || (relation.flag1 & 3) != 0) continue;
      // The owning element, when it reads as a library-part object.
      HostElementRecord owner{};
      if (kl::GetElemByGuid(0, relation.guid, owner) != NoError || owner.header.typeID != HostElemType::Object)
        continue;
      std::string id;
      // Without a command context there is no ID cache to ask; ownerelemid is then an empty text,
      // while ownerelemguid is still set.
      if (ctx_ != nullptr) id = ctx_->Scope().GetElemIdCached(relation.guid);
      LuaSetFieldString(L, "ownerelemid", ToScriptStr(id.c_str(), work), -3);
      LuaSetFieldString(L, "ownerelemguid", GuidText(relation.guid).c_str(), -3);
    }
  }
  CFrameCoverData cover;
  // The hook is optional and is tested before the call. tblWeather exists just when the hook is
  // set and reports cover data for this plank.
  if (LuaHooks().coverData && LuaHooks().coverData(plank, cover)) {
    lua_createtable(L, 0, 7);
    LuaSetFieldString(L, "wbguid", GuidText(cover.guid).c_str(), -3);
    LuaSetFieldNumber(L, "pa", cover.a, -3);
    LuaSetFieldNumber(L, "pb", cover.b, -3);
    LuaSetFieldNumber(L, "pc", cover.c, -3);
    LuaSetFieldNumber(L, "pd", cover.d, -3);
    const FrameVec dir{cover.dir[0], cover.dir[1], cover.dir[2]};
    SetVector(L, "vecy", dir);
    // The operand order is normal, then direction: a normal of (0,0,1) and a vecy of (0,1,0) give
    // a vecx of (-1,0,0).
    SetVector(L, "vecx", Unit(Cross(FrameVec{cover.a, cover.b, cover.c}, dir)));
    lua_setfield(L, -2, "tblWeather");
  }
  // The six faces: index n + 1 is side n + 1 of the body.
  lua_createtable(L, 6, 0);
  for (int n = 0; n < 6; ++n) {
    const CPlanePoly& face = body->faces[n];
    lua_createtable(L, 0, 6);
    SetVector(L, "origc", face.Origin());
    // Both directions are brought to length 1, so the size of the face is found in dx and dy
    // alone.
    SetVector(L, "vecx", Unit(face.XDir()));
    SetVector(L, "vecy", Unit(face.YDir()));
    SetVector(L, "vecz", face.Normal());
    LuaSetFieldNumber(L, "dx", face.width, -3);
    LuaSetFieldNumber(L, "dy", face.height, -3);
    lua_rawseti(L, -2, n + 1);
  }
  lua_setfield(L, -2, "tblSides");
  if (plane != nullptr) {
    lua_createtable(L, 0, 8);
    double x = 0, y = 0;
    // The two ends of the axis are given in the plane's own coordinates: x and y within the plane,
    // z as the signed distance from it.
    plane->WorldToPlane(frame.S, &x, &y);
    LuaSetFieldNumber(L, "x1", x, -3);
    LuaSetFieldNumber(L, "y1", y, -3);
    LuaSetFieldNumber(L, "z1", plane->plane.SignedDistance(frame.S), -3);
    plane->WorldToPlane(frame.E, &x, &y);
    LuaSetFieldNumber(L, "x2", x, -3);
    LuaSetFieldNumber(L, "y2", y, -3);
    LuaSetFieldNumber(L, "z2", plane->plane.SignedDistance(frame.E), -3);
    CklgeoPoly outline;
    double depthMin = 0, depthMax = 0;
    // The box, the depth range and the poly field come from one call and are missing together when
    // it yields no outline, whereas x1 to z2 are set regardless.
    if (body->GetFaceOutline(*plane, outline, true, nullptr, nullptr, &depthMin, &depthMax)) {
      KlgeoBox box;
      outline.GetVertexBounds(box);
      LuaSetFieldNumber(L, "bx1", box.xMin, -3);
      LuaSetFieldNumber(L, "bx2", box.xMax, -3);
      LuaSetFieldNumber(L, "by1", box.yMin, -3);
      LuaSetFieldNumber(L, "by2", box.yMax, -3);
      LuaSetFieldNumber(L, "bz1", depthMin, -3);
      LuaSetFieldNumber(L, "bz2", depthMax, -3);
      LuaPushPoly(*this, outline, "poly", 0.01, nullptr, nullptr);
    }
    // The plank's turn about its own axis, when the axis lies in the plane.
    const FrameVec normal = plane->Normal();
    // For unit vectors the dot product is the sine of the angle between axis and plane. An axis
    // tilted by 0.5 degrees gives about 0.0087 and passes; one tilted by 2 degrees gives about
    // 0.035 and gets no rotangle. The factor turns radians into degrees.
    if (std::fabs(normal.x * frame.X.x + normal.y * frame.X.y + normal.z * frame.X.z) < kSinOneDegree)
      LuaSetFieldNumber(L, "rotangle", SignedAngle3D(normal, frame.Z, frame.X) * 57.29577951308232, -3);
    LuaSetFieldString(L, "ptr", ref.c_str(), -3);
    lua_setfield(L, -2, "elemdata");
  }
  std::string displayId;
  if (plank.HasParams() && plank.GetDisplayId(displayId, idSep))
    LuaSetFieldString(L, "idgenerated", ToScriptStr(displayId.c_str(), work), -3);
}

// Takes up to three arguments: a plank reference or GUID, a plane table and an options table. The
// counted arguments begin at stack index 2, so argument n is read at index n + 1. A missing or nil
// reference means the currently opened plank.
int CFrameLuaHandler::PlankInfo(lua_State* L, int argc) {
  IFramePlankHandler* plank = nullptr;
  if (argc < 1 || lua_isnil(L, 2)) {
    plank = CurrentPlank();
    if (plank == nullptr) RaiseLuaError(L, "sp_request/plankinfo: ac_objectopen not called/not plank");
  } else {
    const char* text = luaL_checkstring(L, 2);
    // References are looked up within a command context; without one, or when nothing is found,
    // the text is tried as a GUID.
    if (ctx_ != nullptr) plank = FindPlank(text);
    if (plank == nullptr) {
      GS::Guid parsed;
      // A text that is no GUID, or a null one, returns no value to the script instead of raising
      // an error as the missing current plank does.
      if (!parsed.FromString(text) || parsed.IsNull()) return 0;
      HostElementRecord element{};
      kl::GetElemByGuidX(0, parsed, element);
      CFramePlankList list;
      plank = list.AddElem(element, kListResolveCopies);
      if (plank == nullptr) return 0;
    }
  }
  // Stays null when no plane table is given, which makes PushPlankInfo leave out elemdata.
  std::unique_ptr<CPlanePoly> plane;
  if (argc >= 2 && !lua_isnil(L, 3)) {
    double begc[3], vecx[3], vecy[3], vecz[3];
    GetVector3DX(*this, 3, "begc", begc);
    GetVector3DX(*this, 3, "vecx", vecx);
    GetVector3DX(*this, 3, "vecy", vecy);
    GetVector3DX(*this, 3, "vecz", vecz);
    const FrameVec origin{begc[0], begc[1], begc[2]};
    // The normal must have length 1 for the plane equation to yield true distances.
    const FrameVec normal = Unit({vecz[0], vecz[1], vecz[2]});
    PlaneEq eq;
    eq.a = normal.x;
    eq.b = normal.y;
    eq.c = normal.z;
    // Chosen so that the equation is zero at the origin point. With vecz (0,0,2) and begc (1,1,3)
    // the normal is (0,0,1) and d is -3, so a point at z = 5 evaluates to 2.
    eq.d = -(normal.x * origin.x + normal.y * origin.y + normal.z * origin.z);
    plane = std::make_unique<CPlanePoly>();
    plane->SetRect(eq, {vecx[0], vecx[1], vecx[2]}, {vecy[0], vecy[1], vecy[2]}, origin, 1, 1);
  }
  int quant = 0;
  std::string idSep;
  bool hasIdSep = false;
  if (argc >= 3 && lua_istable(L, 4)) {
    double q = 0;
    // Converting NaN or a number beyond the int range is undefined in C++, so such values leave
    // quant at 0. A fraction is cut off: 1.9 gives 1.
    if (LuaGetFieldNumber(L, "quant", q, 4) && std::isfinite(q) && std::fabs(q) < 1e9) quant = static_cast<int>(q);
    // The flag keeps an empty separator apart from a missing one: the first is passed on as an
    // empty text, the second as null.
    hasIdSep = GetFieldString("idsep", idSep, 4);
  }
  PushPlankInfo(*plank, plane.get(), quant, hasIdSep ? idSep.c_str() : nullptr);
  return 1;
}

namespace {

// {bx1, bx2, by1, by2} of the outline into the table on top, under the key; nothing
// for an outline without vertices.
void SetBoxOf(lua_State* L, const char* key, const CklgeoPoly& poly) {
  if (poly.vertices.empty()) return;
  KlgeoBox box;
  poly.GetVertexBounds(box);
  lua_createtable(L, 0, 4);
  LuaSetFieldNumber(L, "bx1", box.xMin, -3);
  LuaSetFieldNumber(L, "bx2", box.xMax, -3);
  LuaSetFieldNumber(L, "by1", box.yMin, -3);
  LuaSetFieldNumber(L, "by2", box.yMax, -3);
  lua_setfield(L, -2, key);
}

}  // namespace

// Projects one plank onto a side of another: the side of the target is bounded by planes of the
// check plank, and the common part of both bodies is described as well. Returns one table whose
// fields are each present just when there is something to report.
int CFrameLuaHandler::PlankX(lua_State* L, int) {
  const char* targetRef = luaL_checkstring(L, 2);
  // The value is discarded here; the call makes Lua raise its own argument error for a non-number.
  // ReadIndex then deals with the range.
  luaL_checknumber(L, 3);
  const char* checkRef = luaL_checkstring(L, 4);
  IFramePlankHandler* target = FindPlank(targetRef);
  if (target == nullptr) RaiseLuaError(L, "sp_request/plankx: cannot open target plank");
  int number = 0;
  if (!ReadIndex(L, 3, 1, 6, number)) RaiseLuaError(L, "sp_request/plankx: bad side");
  const PlankFace side = FaceOfSide(number);
  IFramePlankHandler* check = FindPlank(checkRef);
  if (check == nullptr) RaiseLuaError(L, "sp_request/plankx: cannot open check plank");
  CFramePlankBody targetBody(target);
  const CFramePlankBody checkBody(check);
  // Four face planes of the check plank bound the quad; its faces 4 and 5 take no part.
  const PlaneEq planes[4] = {checkBody.faces[0].plane, checkBody.faces[1].plane, checkBody.faces[2].plane,
                             checkBody.faces[3].plane};
  CklgeoPoly quad, clipped;
  targetBody.faces[IndexOf(side)].QuadFromPlanes(planes, &quad, &clipped);
  lua_createtable(L, 0, 3);
  SetBoxOf(L, "poly", quad);
  SetBoxOf(L, "polyclip", clipped);
  // The overlap test takes this body by non-const reference and its result is pushed below, so it
  // works on a copy and targetBody keeps its full shape.
  CFramePlankBody overlap = targetBody;
  if (ClassifyOverlap(overlap, checkBody, 0.0001) > 0) {
    // PushPlankInfo leaves its table on top of the stack, from where the next line moves it into
    // the result. Level 0 leaves out weight and volume.
    PushPlankInfo(*target, nullptr, 0, "", &overlap);
    lua_setfield(L, -2, "plankinfox");
  }
  return 1;
}

// --- face planes -----------------------------------------------------------------------------

int CFrameLuaHandler::GetBegEndPlane(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/GetBegEndPlane: missing parameter");
  IFramePlankHandler& plank = CurrentPlankX(L, "sp_request/GetBegEndPlane: ac_objectopen/plank missing");
  PlankFace face = PlankFace::Begin;
  // The type is tested first so that a number is not converted to a string on the stack. A numeric
  // text such as "3" matches neither word and is read by ReadIndex.
  const char* text = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
  if (text != nullptr && strcasecmp(text, "beg") == 0) {
    face = PlankFace::Begin;
  } else if (text != nullptr && strcasecmp(text, "end") == 0) {
    face = PlankFace::End;
  } else {
    int number = 0;
    if (!ReadIndex(L, 2, 1, 6, number)) RaiseLuaError(L, "sp_request/GetBegEndPlane: bad side");
    face = FaceOfSide(number);
  }
  CFramePlankBody body(&plank);
  PlaneEq plane = body.faces[IndexOf(face)].plane;
  // The number 1 as second argument asks for the face of the body without regard to cuts; the text
  // "1" does not count.
  const bool plainFace = argc >= 2 && lua_type(L, 3) == LUA_TNUMBER && lua_tonumber(L, 3) == 1;
  if (IsEndFace(face) && !plainFace) {
    // GetEndCutPlane tells by its result which end a machining cuts, and it is compared with -1
    // for the begin and 1 for the end.
    const int wanted = face == PlankFace::Begin ? -1 : 1;
    CFrameMcList& list = plank.GetMcList();
    for (std::size_t i = 0; i < list.Count(); ++i) {
      PlaneEq cut;
      // The first matching machining in list order wins. When none matches, the plane of the body
      // face stays.
      if (list.At(i).GetEndCutPlane(body, cut, false) == wanted) {
        plane = cut;
        break;
      }
    }
  }
  PushPlane(L, plane);
  return 1;
}

// --- selection -------------------------------------------------------------------------------

int CFrameLuaHandler::GetSelPlanks(lua_State* L, int argc) {
  std::string mode;
  if (argc >= 1 && lua_type(L, 2) == LUA_TSTRING) mode = lua_tostring(L, 2);
  // The words are searched anywhere in the text and in lower case, so "board projok" sets both
  // options and "Board" sets none.
  const bool boards = mode.find("board") != std::string::npos;
  const bool projOk = mode.find("projok") != std::string::npos;
  CFrameOpEnv& env = ContextX().Scope();
  const UInt32 kind = boards ? kElemKindBoard : kElemKindPlank;
  // The selection is the one of the view in which the command started.
  CFrameStartViewScope view(env);
  CFramePlankList list;
  // The kind mask is shifted 16 bits up and added to the list flags, so it must not share bits
  // with them.
  list.AddSelection(HostElemType::Object, 0x4005 + kind * 0x10000 + (projOk ? kListAcceptCopies : kListResolveCopies));
  if (list.Count() == 0) return 0;
  // Keys from 0: the scripts written for this request count so.
  lua_createtable(L, static_cast<int>(list.Count()), 1);
  for (std::size_t i = 0; i < list.Count(); ++i) {
    lua_pushstring(L, GuidText(list[i].plank->Guid()).c_str());
    // The first GUID has key 0, which ipairs and the length operator pass over: three planks use
    // keys 0, 1 and 2, and # gives 2.
    lua_rawseti(L, -2, static_cast<int>(i));
  }
  return 1;
}

// Lists the selected planks with GUID, reference, ID and kind; with nothing selected it lists
// those of the whole model. No value is returned when the list ends up empty.
int CFrameLuaHandler::GetSelListing(lua_State* L, int) {
  CFrameOpEnv& env = ContextX().Scope();
  CFrameStartViewScope view(env);
  kl::CElemListHolder selection;
  selection.sectionToParent = true;  // an object selected in a section is listed as itself
  // A failed read is no empty selection: it would list the whole model instead.
  const GSErrCode err = selection.FillFromSelection(HostElemType::Object, false, false, false, true);
  // APIERR_NOSEL is the ordinary answer for an empty selection and goes on to the whole-model
  // branch; any other error ends the request.
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "sp_request/getsellisting: selection");
  CFramePlankList list;
  if (selection.Count() != 0) {
    list.AddFromList(selection, true, nullptr, nullptr, 0x76005);
  } else {
    list.AddFromList(env.GetAllObjects(), true, nullptr, nullptr, 0x76005);
  }
  if (list.Count() == 0) return 0;
  lua_createtable(L, static_cast<int>(list.Count()), 0);
  std::string work;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    IFramePlankHandler& plank = *list[i].plank;
    plank.GetParams();  // a handler without parameters has no ID to list
    lua_createtable(L, 0, 4);
    LuaSetFieldString(L, "guid", GuidText(plank.Guid()).c_str(), -3);
    LuaSetFieldString(L, "ptr", PlankRef(plank).c_str(), -3);
    LuaSetFieldString(L, "id", ToScriptStr(plank.GetId().c_str(), work), -3);
    LuaSetFieldNumber(L, "type", plank.kindMask, -3);
    // Keys start at 1 here, unlike in GetSelPlanks, so ipairs covers the whole list.
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

int CFrameLuaHandler::CmpPlanks(lua_State* L, int argc) {
  if (argc < 2) RaiseLuaError(L, "sp_request/CmpPlanks: missing parameter(s)");
  const char* a = lua_tostring(L, 2);
  const char* b = lua_tostring(L, 3);
  IFramePlankHandler* first = a != nullptr ? FindPlank(a) : nullptr;
  IFramePlankHandler* second = b != nullptr ? FindPlank(b) : nullptr;
  // A missing plank gives nil, which a script can tell apart from any comparison number, including
  // 0.
  if (first == nullptr || second == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushnumber(L, first->Compare(*second));
  return 1;
}

// --- materials, limits, language, folders ----------------------------------------------------------

int CFrameLuaHandler::MatList(lua_State*, int) {
  // The return count of 1 relies on this call leaving exactly one value on the stack; the same
  // holds for PushToLua in SingleMat.
  Blocks().PushMaterialsToLua(*this, false);
  return 1;
}

int CFrameLuaHandler::SingleMat(lua_State* L, int argc) {
  if (argc < 1) RaiseLuaError(L, "sp_request/singlemat: missing mat id");
  const char* given = lua_tostring(L, 2);
  std::string work;
  // The converted text may lie in work, so work has to outlive the lookup.
  const char* id = given != nullptr ? FromScriptStr(given, work, true) : "";
  CFrameMaterialRef material = Blocks().FindMaterial(id);
  if (material == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  material->PushToLua(*this);
  return 1;
}

int CFrameLuaHandler::McGetEnv(lua_State* L, int) {
  // Outside a command the limits are read in an environment of the request's own.
  std::unique_ptr<CFrameOpEnv> own;
  // An environment is created just when no command is running; inside a command, the existing one
  // is used and is not ended here.
  if (Context() == nullptr) own = std::make_unique<CFrameOpEnv>(Services(), true);
  const CFrameCmdContext& ctx = own != nullptr ? own->Context() : ContextX();
  // The limits are copied into a local before End, so they can still be pushed afterwards. ctx may
  // refer to the environment's own context and must not be used after that call.
  const CFrameCncLimits limits = ctx.Scope().GetCncLimits();
  if (own != nullptr) own->End();
  lua_createtable(L, 0, 3);
  LuaSetFieldNumber(L, "gromaxdepth", limits.grooveMaxDepth, -3);
  LuaSetFieldNumber(L, "nailmindistplank", limits.nailMinDistPlank, -3);
  LuaSetFieldNumber(L, "nailmindistboard", limits.nailMinDistBoard, -3);
  return 1;
}

int CFrameLuaHandler::McGetNewMcId(lua_State* L, int) {
  IFramePlankHandler& plank = CurrentPlankX(L, "sp_request/mc_getnewmcid: ac_objectopen not called/not plank");
  lua_pushnumber(L, plank.GetOps().NewMachiningId());
  return 1;
}

int CFrameLuaHandler::SpLang(lua_State* L, int) {
  char code[8] = {};
  // At most 7 characters are copied into 8 zeroed ones, so the text stays terminated even for a
  // longer code.
  std::strncpy(code, EnvOwn().LangRecord().code, 7);
  // The cast matters because tolower is undefined for negative char values. "ENG" becomes "eng".
  for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  lua_pushstring(L, code);
  return 1;
}

int CFrameLuaHandler::SpPaths(lua_State* L, int) {
  // Zeroed so that the folder reads as empty if the call writes nothing; WithSeparator then leaves
  // it empty.
  char addOn[260] = {};
  kl::GetAddOnFolder(addOn, sizeof addOn, false);
  const CFrameSettingsBlock& block = services_.Config().Record();
  std::string user = GetUserSettingsPath(block, "");
  const std::string folders[3] = {WithSeparator(addOn), WithSeparator(block.Text(Frs1::kDataFolder)),
                                  WithSeparator(user)};
  std::string work;
  // Pushes three separate values rather than a table, in the order add-on, data and user folder.
  // lua_pushstring copies the text, so work can be reused for the next folder.
  for (const std::string& folder : folders) lua_pushstring(L, ToAnsiStr(folder.c_str(), work));
  return 3;
}
