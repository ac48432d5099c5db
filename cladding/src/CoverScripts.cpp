// Scripted weatherboards and plank ends (chunk "Coverscript"):
//
//   scriptplanks: the script's Do() sees the face's planks by group ("findgroup")
//   and their crossings ("findcross") in the tables it names, and answers the planks
//   to add in gtblCreate ({group, x1, y1, x2, y2, id, usage, thickness, height, zoff,
//   rotangle, fixlen, xmlsettings, sideout}, read as the array 1..n);
//   plank ends: HandlePlank() sees gPlank (with its ends' connection codes), may set
//   gtblCutBeg / gtblCutEnd (cut planes {x, y, z, dx, dy, dz}) and gnSideOut (the side
//   to face outward), and answers whether the plank stays.
//
// Guarantees:
//   - a plank table's "guid" is the command's registry handle of the plank, never
//     an address; its "tblFace" gives the face's frame (origin o, axes x and y,
//     normal n into the wall) so that a script can place face points in the model;
//   - before each HandlePlank the three answer globals go back to what loading the
//     chunk left them: a value the script set for one plank is never applied to the
//     next unless the script sets it again;
//   - a plank-end script without text runs nothing (never the chunk loaded before).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "Cladding/CoverHandler.hpp"
#include "Cladding/CoverPlanks.hpp"
#include "Cladding/CoverTypes.hpp"
#include "Core/PlankFace.hpp"
#include "Core/Tolerances.hpp"
#include "Core/XmlBase.hpp"
#include "CoverGeom.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Operations/CutJoin.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankTimber.hpp"
#include "Script/LuaHandler.hpp"
#include "SpXml/XMLException.hpp"

using namespace covergeom;

namespace {

constexpr const char* kChunkName = "Coverscript";
constexpr std::size_t kScriptErrorSize = 2048;
// PlankEndRun::defaults_ runs parallel to this array: slot k there holds the start value of name k
// here. HandlePlank also relies on the first two names being the begin cut and the end cut, in
// that order.
constexpr const char* kAnswerGlobals[3] = {"gtblCutBeg", "gtblCutEnd", "gnSideOut"};

// Codes of a plank end.
constexpr int kConnNone = 0;
constexpr int kConnTouch = 2;   // on another plank of the pass
constexpr int kConnInside = 3;  // continues into the opening

// Leaves the new table on top of the Lua stack; the caller must store it with a set call, which
// also pops it. The gx/gy/gz points and "len" are read from the plank as it stands now, while
// x1...y2 are the record's face coordinates, so the two can differ once a plank has been changed
// after its record was filled.
void PushPlankTable(lua_State* L, const CFrameCmdContext& ctx, const CFrameCoverPlane& face, CFrameCoverPlank& r,
                    int begConn, int endConn) {
  CFramePlankFrame frame;
  r.plank->GetBottomLine3D(frame);
  lua_createtable(L, 0, 16);
  LuaSetFieldString(L, "guid", ctx.Container().PlankRef(*r.plank).c_str(), -3);
  LuaSetFieldBool(L, "bDoor", r.line && r.line->kind == kCoverLineDoor, -3);
  LuaSetFieldNumber(L, "gx1", frame.S.x, -3);
  LuaSetFieldNumber(L, "gy1", frame.S.y, -3);
  LuaSetFieldNumber(L, "gz1", frame.S.z, -3);
  LuaSetFieldNumber(L, "gx2", frame.E.x, -3);
  LuaSetFieldNumber(L, "gy2", frame.E.y, -3);
  LuaSetFieldNumber(L, "gz2", frame.E.z, -3);
  LuaSetFieldNumber(L, "x1", r.x1, -3);
  LuaSetFieldNumber(L, "y1", r.y1, -3);
  LuaSetFieldNumber(L, "x2", r.x2, -3);
  LuaSetFieldNumber(L, "y2", r.y2, -3);
  LuaSetFieldNumber(L, "len", frame.L, -3);
  LuaSetFieldNumber(L, "begConn", begConn, -3);
  LuaSetFieldNumber(L, "endConn", endConn, -3);
  LuaSetFieldBool(L, "bExtR", r.reversed == 0, -3);
  LuaSetFieldString(L, "group", r.group.c_str(), -3);
  // The face's frame, so that a script can place points of face coordinates.
  lua_createtable(L, 0, 12);
  // Names and values are paired by position only, so a new entry has to go into both arrays at the
  // same index, and the loop bound has to follow.
  const char* names[12] = {"ox", "oy", "oz", "xx", "xy", "xz", "yx", "yy", "yz", "nx", "ny", "nz"};
  const double values[12] = {face.origin[0], face.origin[1], face.origin[2], face.x[0], face.x[1], face.x[2],
                             face.y[0],      face.y[1],      face.y[2],      face.a,    face.b,    face.c};
  for (int k = 0; k < 12; ++k) LuaSetFieldNumber(L, names[k], values[k], -3);
  lua_setfield(L, -2, "tblFace");
}

// The normal of the face of the plank's body.
Vec3D SideNormal(IFramePlankHandler& plank, PlankFace side) {
  // The body is built anew on each call, so the normal reflects any reversal or change of size
  // made just before it.
  CFramePlankBody body(&plank);
  return body.faces[IndexOf(side)].Normal();
}

// The face a script's side 1..6 names.
PlankFace RequireSide(double value, const char* what) {
  // The finite test comes first and the whole-number test last, so that the cast to int below only
  // sees 1, 2, 3, 4, 5 or 6. A value such as 2.5, 0 or NaN ends in the exception.
  const bool ok = std::isfinite(value) && value >= 1 && value <= 6 && value == std::floor(value);
  if (!ok) kl::ThrowAcadException(APIERR_GENERAL, "Bad %s (must be 1...6)", what);
  return FaceOfSide(int(value));
}

// --- line references ----------------------------------------------------------------

struct Crossing {
  double x = 0, y = 0;
  // Points into the plank list's records. It stays good only while that record is in the list, so
  // references are collected and published without adding or discarding planks in between.
  CFrameCoverPlank* record = nullptr;
};
struct LineRef {
  Seg seg;
  CFrameCoverPlank* record = nullptr;
  std::vector<Crossing> crossings;
};

Seg Lengthened(const Seg& s, double d) {
  if (!s.valid) return s;
  const Pt a = s.At(-d), b = s.At(s.len + d);
  return MakeSeg(a.x, a.y, b.x, b.y);
}

// Works in two modes. Without targets, each record whose group matches is appended to `out` as a
// base line. With targets, `out` is left alone and each matching record is intersected with the
// target lines, the hits being added to the targets' own crossings.
void Collect(const XMLItem& node, CFrameCoverPlankList& list, const CFrameCoverPlane& plane,
             std::vector<LineRef>& out, std::vector<LineRef>* targets) {
  const char* name = node.GetAttrStrX("name");
  const char* linepos = node.GetAttr("linepos");
  const double maxdist = node.GetAttrDouble("maxdist", 0);
  for (CFrameCoverPlank& r : list.records) {
    if (!MatchAnyOf(r.group.c_str(), name)) continue;
    Seg seg = MakeSeg(r.x1, r.y1, r.x2, r.y2);
    // Without linepos the record's stored line is used. With "mid" the plank's bottom line is
    // raised by half its height along its Z axis and projected into the face, which gives the
    // centre line as seen on the face.
    if (linepos != nullptr) {
      if (std::strcmp(linepos, "mid") != 0) XMLException::Throw(node, "Bad linepos");
      CFramePlankFrame f;
      r.plank->GetBottomLine3D(f);
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      plane.ToFace(f.S + f.Z * (f.H / 2), x1, y1);
      plane.ToFace(f.E + f.Z * (f.H / 2), x2, y2);
      seg = MakeSeg(x1, y1, x2, y2);
    }
    if (std::fabs(maxdist) > 0.0001) seg = Lengthened(seg, maxdist);
    if (targets == nullptr) {
      out.push_back({seg, &r, {}});
      continue;
    }
    for (LineRef& t : *targets) {
      // The cross node's maxdist extends both partners, so two planks that stop short of each
      // other can still meet. The target's stored segment is not changed, because the next cross
      // node may bring a different distance. It may already carry the maxdist of its own base
      // node.
      const Seg tl = std::fabs(maxdist) > 0.0001 ? Lengthened(t.seg, maxdist) : t.seg;
      double x = 0, y = 0;
      if (!tl.valid || !seg.valid || !IntersectLines(tl, seg, x, y)) continue;
      // The point already lies on both infinite lines, so a box test is enough to tell whether it
      // lies on the segments. The 0.0001 margin matters for upright and level lines: their box has
      // no width in one direction, and rounding alone would put the point outside.
      auto within = [&](const Seg& s) {
        return x >= std::min(s.bx, s.ex) - 0.0001 && x <= std::max(s.bx, s.ex) + 0.0001 &&
               y >= std::min(s.by, s.ey) - 0.0001 && y <= std::max(s.by, s.ey) + 0.0001;
      };
      if (within(tl) && within(seg)) t.crossings.push_back({x, y, &r});
    }
  }
}

// The proj fields give the line that was actually searched, raised to the middle or lengthened as
// the node asked, next to the plain x1...y2 of the plank. Connection codes are not worked out for
// these tables, so both are passed as 0.
void PushRef(lua_State* L, const CFrameCmdContext& ctx, const CFrameCoverPlane& face, LineRef& ref) {
  PushPlankTable(L, ctx, face, *ref.record, 0, 0);
  LuaSetFieldNumber(L, "projx1", ref.seg.bx, -3);
  LuaSetFieldNumber(L, "projy1", ref.seg.by, -3);
  LuaSetFieldNumber(L, "projx2", ref.seg.ex, -3);
  LuaSetFieldNumber(L, "projy2", ref.seg.ey, -3);
}

// The result is an array in the order of the base nodes and, within one node, of the plank list. A
// plank matched by two base nodes appears twice. When nothing matches, the global is still set, to
// an empty table, so a script can loop over it without a nil test.
void PublishCoverGroups(CFrameCoverPlankList& list, const XMLItem& node, CFrameLuaHandler& lua) {
  const char* table = node.GetAttrStrX("resulttbl");
  std::vector<LineRef> refs;
  for (Int32 i = 0, n = node.GetChildCount(); i < n; ++i) {
    const XMLItem child = node.GetChild(i);
    const char* name = child.GetName() != nullptr ? child.GetName() : "";
    if (std::strcmp(name, "base") != 0) XMLException::Throw(child, "Bad tag: %s", name);
    Collect(child, list, list.Face().plane, refs, nullptr);
  }
  lua_State* L = lua.State();
  lua_createtable(L, int(refs.size()), 0);
  for (std::size_t i = 0; i < refs.size(); ++i) {
    PushRef(L, list.Ctx(), list.Face().plane, refs[i]);
    lua_rawseti(L, -2, int(i + 1));
  }
  lua_setglobal(L, table);
}

// Nodes are handled in document order, and a cross node is tested against the bases collected so
// far. A base node that follows it does not take part in its search.
void PublishCoverCrossings(CFrameCoverPlankList& list, const XMLItem& node, CFrameLuaHandler& lua) {
  const char* table = node.GetAttrStrX("resulttbl");
  std::vector<LineRef> bases;
  for (Int32 i = 0, n = node.GetChildCount(); i < n; ++i) {
    const XMLItem child = node.GetChild(i);
    const char* name = child.GetName() != nullptr ? child.GetName() : "";
    if (std::strcmp(name, "base") == 0) {
      Collect(child, list, list.Face().plane, bases, nullptr);
    } else if (std::strcmp(name, "cross") == 0) {
      // Only fills the parameter; with targets given, Collect writes the hits into `bases`.
      std::vector<LineRef> unused;
      if (!bases.empty()) Collect(child, list, list.Face().plane, unused, &bases);
    } else {
      XMLException::Throw(child, "Bad tag: %s", name);
    }
  }
  lua_State* L = lua.State();
  lua_newtable(L);
  int n = 0;
  for (LineRef& ref : bases) {
    // Bases without a hit are left out. The separate counter n keeps the result dense: if only the
    // first and third base are crossed, they become entries 1 and 2.
    if (ref.crossings.empty()) continue;
    PushRef(L, list.Ctx(), list.Face().plane, ref);
    lua_createtable(L, int(ref.crossings.size()), 0);
    for (std::size_t k = 0; k < ref.crossings.size(); ++k) {
      lua_createtable(L, 0, 3);
      LuaSetFieldNumber(L, "x", ref.crossings[k].x, -3);
      LuaSetFieldNumber(L, "y", ref.crossings[k].y, -3);
      PushPlankTable(L, list.Ctx(), list.Face().plane, *ref.crossings[k].record, 0, 0);
      lua_setfield(L, -2, "tblPlankx");
      lua_rawseti(L, -2, int(k + 1));
    }
    lua_setfield(L, -2, "tblCross");
    lua_rawseti(L, -2, ++n);
  }
  lua_setglobal(L, table);
}

// A number field of the table on top of the stack, when it is a number (a boolean
// counts as 0 or 1).
std::optional<double> Field(lua_State* L, const char* name) {
  lua_getfield(L, -1, name);
  std::optional<double> out;
  // The type is tested exactly, because lua_tonumber would also convert text: "5" in quotes counts
  // as no number here. The stack is back at its former height on return.
  if (lua_type(L, -1) == LUA_TNUMBER) out = lua_tonumber(L, -1);
  if (lua_type(L, -1) == LUA_TBOOLEAN) out = lua_toboolean(L, -1) ? 1.0 : 0.0;
  lua_pop(L, 1);
  return out;
}

std::optional<std::string> TextField(lua_State* L, const char* name) {
  lua_getfield(L, -1, name);
  std::optional<std::string> out;
  // The text is copied before the pop, since Lua may free the string once it is no longer on the
  // stack. A number is not taken as text, and so reads as absent.
  if (lua_type(L, -1) == LUA_TSTRING) out = lua_tostring(L, -1);
  lua_pop(L, 1);
  return out;
}

// Sets the plank's face `side` to face along the face normal: by the reverse
// operation, or (swap) by exchanging its begin and end points alone.
void SideOut(CFrameCoverPlank& r, PlankFace side, bool swap, const Vec3D& faceNormal) {
  // An earlier reversal is taken back first, so the choice below starts from the plank's
  // unreversed position and the flag ends up describing this call alone.
  if (r.reversed != 0) {
    r.plank->Reverse();
    r.reversed = 0;
  }
  // A negative product means that the side looks against the normal and the plank has to turn. A
  // side at right angles to it gives about 0 and is normally left as it is. The swap branch keeps
  // `reversed` at 0, because only the ends were exchanged.
  if (SideNormal(*r.plank, side).Dot(faceNormal) < 0) {
    if (swap) {
      CFramePlankFrame f;
      r.plank->GetBottomLine3D(f);
      r.plank->SetBegEnd(f.E, f.S, f.Z, false);
    } else {
      r.plank->Reverse();
      r.reversed = r.reversed != 0 ? 0 : 1;
    }
  }
  r.sideOutDone = 1;
}

}  // namespace

// --- scriptplanks --------------------------------------------------------------------

void RunCoverScriptPlanks(CFrameCoverPlankList& list, const XMLItem& given, const XMLItem& type,
                          const CFrameCoverToolSettings& settings) {
  CFrameCoverLines& face = list.Face();
  // The source opening is taken from the first line further down, so a face without lines has to
  // leave here.
  if (face.geo.lines.empty()) return;
  CFrameCoverPlankEval eval;
  eval.wallDistance = face.side.distance;
  CFrameLuaHandler lua(list.Ctx(), false, false);
  const CPlanePoly plane = face.plane.ToPlanePoly();
  XMLItem node = given;
  // With a ref, the script, the find nodes and the default material all come from the referenced
  // node; `type` is still the caller's.
  if (const char* ref = given.GetAttr("ref")) node = list.Types().Root().GetChildByPathX(ref);
  // The find nodes below work on the records' face coordinates, so these are refreshed from the
  // planks' present bottom lines first.
  for (CFrameCoverPlank& r : list.records) {
    CFramePlankFrame f;
    r.plank->GetBottomLine3D(f);
    face.plane.ToFace(f.S, r.x1, r.y1);
    face.plane.ToFace(f.E, r.x2, r.y2);
  }
  const char* script = node.GetTextByPathX("script");
  char error[kScriptErrorSize] = "";
  if (!lua.LoadString(true, kChunkName, script, error, sizeof error, true))
    XMLException::Throw(node, "Bad script: %s", error);
  // The result tables are published after the chunk is loaded and before Do() runs: Do() needs
  // them, and loading later could overwrite globals of the same name. Children with other names,
  // such as the script itself, are passed over.
  for (Int32 i = 0, n = node.GetChildCount(); i < n; ++i) {
    const XMLItem child = node.GetChild(i);
    const char* name = child.GetName();
    if (name == nullptr) continue;
    if (std::strcmp(name, "findgroup") == 0) PublishCoverGroups(list, child, lua);
    if (std::strcmp(name, "findcross") == 0) PublishCoverCrossings(list, child, lua);
  }
  if (!lua.CallFunction(false, nullptr, error, sizeof error, "Do", ""))
    XMLException::Throw(node, "Running script failed:\n\n%s", error);
  lua_State* L = lua.State();
  // The table stays on the stack until the end of the function. Each pass of the loop addresses it
  // as the top entry, so a pass must pop its row before it continues; the error exits written out
  // in the loop pop both row and table.
  lua_getglobal(L, "gtblCreate");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    XMLException::Throw(node, "gtblCreate result missing");
  }
  const XMLItem material = node.GetChildByPathX("default/material");
  HostElementRecord opening{}, wall{};
  const API_Guid& source = face.geo.lines.front().source;
  // Here a deleted opening or wall is an error like any other, since new planks need both: the
  // opening goes into AddPlank and the wall decides storey and layer.
  if (const GSErrCode err = kl::GetElemByGuid(0, source, opening); err != NoError)
    kl::ThrowAcadExceptionGuid(err, source, "RunCoverScriptPlanks: the opening");
  if (const GSErrCode err = kl::GetElemByGuid(0, opening.opening.owner, wall); err != NoError)
    kl::ThrowAcadExceptionGuid(err, opening.opening.owner, "RunCoverScriptPlanks: the wall");
  Int16 storey = 0;
  Int32 layer = 1;
  CoverPlankPlace(list.Ctx(), list.Types(), settings, wall, storey, layer);
  const Vec3D normal = face.plane.Normal();
  // Rows are read strictly from 1 to the length Lua reports. A gap inside that range is read as
  // nil and stops the command with the row's number.
  const int count = int(lua_objlen(L, -1));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, -1, i);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 2);
      XMLException::Throw(node, "gtblCreate[%d] is not a table", i);
    }
    double c[4] = {0, 0, 0, 0};
    const char* names[4] = {"x1", "y1", "x2", "y2"};
    for (int k = 0; k < 4; ++k) {
      const std::optional<double> v = Field(L, names[k]);
      if (!v || !std::isfinite(*v)) {
        lua_pop(L, 2);
        XMLException::Throw(node, "gtblCreate[%d].%s is missing or not a finite number", i, names[k]);
      }
      c[k] = *v;
    }
    const std::string group = TextField(L, "group").value_or("");
    CFrameCoverPlank* r = list.AddPlank(plane, c[0], c[1], c[2], c[3], nullptr, type, material, group, storey,
                                        layer, eval, &opening);
    // A row for which no plank came about is skipped without an error, and the rows after it are
    // still handled.
    if (r == nullptr) {
      lua_pop(L, 1);
      continue;
    }
    // The face line the segment follows best gives the plank's source.
    const Seg seg = MakeSeg(c[0], c[1], c[2], c[3]);
    // A line replaces the best one only if its direction is no worse and its score is lower. The
    // score adds the mismatch at both ends to the sideways distance. For a segment (0,0)-(2,0),
    // the line (0,0.1)-(2,0.1) scores 0 + 0 + 0.1 = 0.1, and the upright line (0,0)-(0,2) scores 2
    // + 0 + 0 = 2 with cosine 0.
    double bestCos = 0, bestScore = 1e100;
    for (const CFrameCoverLine& line : face.geo.lines) {
      const Seg ls = SegOf(line);
      if (!seg.valid || !ls.valid) continue;
      const double cosine = std::fabs(seg.ux * ls.ux + seg.uy * ls.uy);
      double a = seg.Pos(line.x1, line.y1), b = seg.Pos(line.x2, line.y2);
      // A face line may run against the segment; sorting the two positions makes its direction
      // irrelevant to the score.
      if (a > b) std::swap(a, b);
      const double score = std::fabs(b - seg.len) + std::fabs(a) + std::fabs(seg.Dist(line.x1, line.y1));
      if (cosine >= bestCos - 0.00001 && score < bestScore) {
        bestCos = cosine, bestScore = score;
        r->source = line.source;
      }
    }
    CFramePlankHandlerPlank& plank = *r->plank;
    if (const auto id = TextField(L, "id")) plank.SetMaterial(id->c_str(), "");
    if (const auto usage = TextField(L, "usage")) {
      std::string work;
      plank.GetParams().SetStr("iUsageId", lua.FromScriptStr(usage->c_str(), work, true));
    }
    if (const auto v = Field(L, "thickness")) plank.SetWidth(*v);
    if (const auto v = Field(L, "height")) plank.SetHeight(*v);
    if (const auto v = Field(L, "zoff")) MovePlankInPlane(plane, plank, 0, 0, *v);
    // The script's angle is in degrees and is added to the rotation read from the plank, which is
    // held in radians: 90 adds about 1.5708.
    if (const auto v = Field(L, "rotangle")) {
      double angle = 0;
      plank.GetParams().GetNum("iRotAngle", angle);
      plank.GetParams().SetNum("iRotAngle", angle + *v * kPi / 180.0);
    }
    if (const auto v = Field(L, "fixlen")) plank.SetFixLen(*v);
    // Applied after the single fields, so the XML works on a plank that already has its thickness,
    // height and rotation.
    if (const auto xml = TextField(L, "xmlsettings")) {
      const XMLItem settingsNode = ParseXmlText(list.Ctx().Texts(), xml->c_str(), nullptr, "(Lua-script)");
      kl::CAcadXmlToElem converter;
      converter.Init(&plank.Elem(), &plank.GetParams());
      converter.ParseChildren(settingsNode, false);
      converter.Finish();
    }
    if (const auto v = Field(L, "sideout")) {
      const double s = *v;
      // 11...16 mean sides 1...6 with the ends exchanged in place of a reversal: 13 is side 3 with
      // swap. Anything else goes to RequireSide unchanged, so 17 or 10.5 is refused. This step
      // comes last because the side's normal depends on the settings made above.
      const bool swap = s >= 11 && s <= 16;
      const PlankFace side = RequireSide(swap ? s - 10 : s, "sideout");
      SideOut(*r, side, swap, normal);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

// --- plank ends ----------------------------------------------------------------------

namespace {

// Runs the plank-end scripts over the records of the current pass. One Lua state serves the whole
// run, and the chunk is reloaded only when the script node changes between records. Of the
// globals, the class puts back just the three answers between planks.
class PlankEndRun {
 public:
  PlankEndRun(CFrameCoverPlankList& list, double reach) : list_(list), reach_(reach) {}
  // The references are released while lua_ still exists, as members are destroyed only after this
  // body has run.
  ~PlankEndRun() { DropDefaults(); }

  void Run() {
    const double minLength = list_.Types().GetMisc().minLength;
    auto it = PassBegin();
    while (it != list_.records.end()) {
      bool discard = false;
      if (!it->script.IsEmpty()) {
        Load(it->script);
        if (loaded_) {
          int beg = Code(*it, true), end = Code(*it, false);
          // Code() works on the record's own start and end, which do not follow a reversal. The
          // swap makes begConn describe the begin of the plank as it now lies: codes 3 and 0 are
          // passed as 0 and 3.
          if (it->reversed != 0) std::swap(beg, end);
          discard = !HandlePlank(*it, beg, end);
        }
      }
      if (!discard) {
        CFramePlankFrame f;
        // Measured after the script, whose cuts may have shortened the plank, and also for planks
        // without a script. With a minimum of 0.3, a length of 0.29995 stays and 0.2998 goes.
        it->plank->GetBottomLine3D(f);
        // The same allowance as at the plank's making: within 0.0001 of the minimum stays.
        discard = f.L < minLength - 0.0001 || f.W < 0.001 || f.H < 0.001;
      }
      if (discard) {
        // The successor is taken before the discard, because `it` cannot be used to step on
        // afterwards.
        auto next = std::next(it);
        list_.Discard(it);
        it = next;
      } else {
        ++it;
      }
    }
  }

 private:
  void DropDefaults() {
    if (lua_State* L = lua_.State())
      for (int& ref : defaults_)
        if (ref != 0) luaL_unref(L, LUA_REGISTRYINDEX, ref), ref = 0;
  }

  // The record's script node becomes the loaded chunk unless it is already; a node
  // without text leaves no chunk to run.
  void Load(const XMLItem& node) {
    // Consecutive records with the same node share one loaded chunk. The node is remembered even
    // when it has no text, so it is not examined again for each plank, and loaded_ stays false for
    // it.
    if (node == loadedNode_) return;
    loadedNode_ = node;
    loaded_ = false;
    DropDefaults();
    const char* text = node.GetTextByPath(nullptr);
    if (text == nullptr || *text == '\0') return;
    char error[kScriptErrorSize] = "";
    if (!lua_.LoadString(true, kChunkName, text, error, sizeof error, true))
      XMLException::Throw(node, "Bad script: %s", error);
    lua_State* L = lua_.State();
    for (int i = 0; i < 3; ++i) {
      // Read right after loading, before any HandlePlank call can change them. A global the chunk
      // left unset gives LUA_REFNIL, and fetching that later yields nil again, so "not set" is
      // restored as well.
      lua_getglobal(L, kAnswerGlobals[i]);
      defaults_[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    loaded_ = true;
  }

  // The pass's first record (the records before it stay while the pass's are discarded).
  std::list<CFrameCoverPlank>::iterator PassBegin() {
    auto it = list_.records.begin();
    std::advance(it, std::min(list_.passStart, list_.records.size()));
    return it;
  }

  // Running into the opening is tested first and wins over touching. Otherwise the end is compared
  // with the other planks of the pass, using the point of each that lies nearest.
  int Code(const CFrameCoverPlank& r, bool atStart) {
    const double px = atStart ? r.x1 : r.x2, py = atStart ? r.y1 : r.y2;
    const double qx = atStart ? r.x2 : r.x1, qy = atStart ? r.y2 : r.y1;
    if (list_.Face().geo.EndRunsInside(qx, qy, px, py, reach_ + 0.01)) return kConnInside;
    for (auto o = PassBegin(); o != list_.records.end(); ++o) {
      if (&*o == &r) continue;
      const Seg s = MakeSeg(o->x1, o->y1, o->x2, o->y2);
      double dist = std::hypot(px - o->x1, py - o->y1);
      if (s.valid) {
        // Clamping keeps the foot on the plank itself. Against (0,0)-(2,0), the end (1,0.0004) is
        // 0.0004 away and touches; the end (2.3,0) is measured to (2,0), 0.3 away, and does not. A
        // segment without a valid direction is measured to its start point only.
        const double t = std::clamp(s.Pos(px, py), 0.0, s.len);
        const Pt foot = s.At(t);
        dist = std::hypot(px - foot.x, py - foot.y);
      }
      if (dist <= 0.0005) return kConnTouch;
    }
    return kConnNone;
  }

  bool HandlePlank(CFrameCoverPlank& r, int beg, int end) {
    lua_State* L = lua_.State();
    for (int i = 0; i < 3; ++i) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, defaults_[i]);
      lua_setglobal(L, kAnswerGlobals[i]);
    }
    lua_.SetCurrentPlank(*r.plank);
    PushPlankTable(L, list_.Ctx(), list_.Face().plane, r, beg, end);
    lua_setglobal(L, "gPlank");
    char error[kScriptErrorSize] = "";
    bool stays = true;
    if (!lua_.CallFunction(true, nullptr, error, sizeof error, "HandlePlank", ">b", &stays))
      kl::ThrowAcadException(APIERR_GENERAL, "Running script failed:\n\n%s", error);
    // The cuts are made before gnSideOut may reverse the plank, so "Beg" and "End" mean the ends
    // as the script saw them in gPlank. An answer that is not a table makes no cut.
    for (int i = 0; i < 2; ++i) {
      lua_getglobal(L, kAnswerGlobals[i]);
      if (lua_istable(L, -1)) ApplyCoverCutDefinition(L, *r.plank, i == 0);
      lua_pop(L, 1);
    }
    lua_getglobal(L, "gnSideOut");
    if (lua_type(L, -1) == LUA_TNUMBER) {
      const PlankFace side = RequireSide(lua_tonumber(L, -1), "gnSideOut");
      if (SideNormal(*r.plank, side).Dot(list_.Face().plane.Normal()) < 0) r.plank->Reverse();
      r.sideOutDone = 1;
    }
    lua_pop(L, 1);
    return stays;
  }

  static void ApplyCoverCutDefinition(lua_State* L, IFramePlankHandler& plank, bool atBegin) {
    double v[6];
    const char* names[6] = {"x", "y", "z", "dx", "dy", "dz"};
    // All six numbers are required. A partly filled definition stops the run, naming the first
    // item that is missing.
    for (int k = 0; k < 6; ++k)
      if (!LuaGetFieldNumber(L, names[k], v[k], -1))
        throw std::runtime_error(std::string("Lua-err/HandlePlank: Missing table item ") + names[k] +
                                 " from cut definition");
    Vec3D n{v[3], v[4], v[5]};
    const double len = n.Length();
    if (len >= 0.00001) n = n * (1.0 / len);
    // The plane passes through (x, y, z), with the direction scaled to length 1 as its normal.
    // Point (1,0,0) and direction (2,0,0) give the normal (1,0,0) and the constant -1, that is x -
    // 1 = 0.
    const PlaneEq plane{n.x, n.y, n.z, -(n.x * v[0] + n.y * v[1] + n.z * v[2])};
    CutPlankEnd(plank, 0, atBegin, 0, plane, kCutEndAngled, 0, false, nullptr);
  }

  CFrameCoverPlankList& list_;
  double reach_;
  // Initialised from list_, so it has to stay declared after it: members are set up in the order
  // of their declaration.
  CFrameLuaHandler lua_{list_.Ctx(), false, false};
  XMLItem loadedNode_;
  bool loaded_ = false;
  int defaults_[3] = {0, 0, 0};
};

}  // namespace

void RunCoverPlankEnds(CFrameCoverPlankList& list, double offsetReach) { PlankEndRun(list, offsetReach).Run(); }
