// Lintels over a layer's openings (Elements/Lintels.hpp) and the request that asks
// for them.
#include "Elements/Lintels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "Core/BlocksXml.hpp"
#include "Core/FrameSettings.hpp"
#include "Elements/ElemChecks.hpp"
#include "Elements/ElemFillTargets.hpp"
#include "Elements/ElemLua.hpp"
#include "Elements/ElemRequests.hpp"
#include "Elements/LayerPlanks.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/ParamHandler.hpp"
#include "Plank/JointParams.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankTimber.hpp"
#include "SpText/Tokens.hpp"

namespace {

constexpr double kWidthSlack = 0.0005;
constexpr double kProbe = 0.001;
constexpr double kHorizontalMax = 0.0005;  // |direction y| of a header
constexpr double kVerticalMax = 0.001;     // |direction x| of a stud
constexpr int kCountMax = 10;
constexpr Int32 kAdjustMode = 2;
constexpr Int32 kAdjustModeStuds = 1;
constexpr double kGrooveOther = 0.001;
constexpr double kGrooveDefault = 0.01;
constexpr std::size_t kMaterialMax = 31;
constexpr double kGrooveReach = 0.1;
// A plate whose face lies within this of a stud's end is one the stud stands against.
constexpr double kButtTouch = 0.005;

[[noreturn]] void Bad(const char* key) {
  throw std::runtime_error(std::string("CFrameLintel::ParseLuaSettings: bad ") + key);
}

double Number(CLuaHandler& host, int table, const char* key, bool required, double fallback) {
  double value = fallback;
  if (!host.GetFieldNumber(key, value, table)) {
    if (required) throw std::runtime_error(std::string("Lua table field ") + key + " missing");
    value = fallback;
  }
  return value;
}

double Size(CLuaHandler& host, int table, const char* key, bool required) {
  const double v = Number(host, table, key, required, 0);
  if (!std::isfinite(v) || v < 0) Bad(key);
  return v;
}

int Count(CLuaHandler& host, int table, const char* key) {
  const double v = Number(host, table, key, false, 0);
  if (!std::isfinite(v) || v < 0 || v > kCountMax) Bad(key);
  return static_cast<int>(v);
}

bool Flag(CLuaHandler& host, int table, const char* key, bool required) {
  const double v = Number(host, table, key, required, 0);
  if (std::isnan(v)) Bad(key);
  return v != 0;
}

CFrameLintel::SSettings ReadEntry(CLuaHandler& host, int table) {
  CFrameLintel::SSettings s;
  s.minWidth = Number(host, table, "minwidth", true, 0);
  if (std::isnan(s.minWidth) || std::isinf(s.minWidth)) Bad("minwidth");
  std::string material;
  if (!host.GetFieldString("mat", material, table)) throw std::runtime_error("Lua table field mat missing");
  if (material.size() > kMaterialMax) material.resize(kMaterialMax);
  s.material = material;
  s.thickness = Size(host, table, "thickness", false);
  s.height = Size(host, table, "height", false);
  s.front = Count(host, table, "front");
  s.back = Count(host, table, "back");
  s.deleteHeader = Flag(host, table, "delorg", true);
  s.studs = Count(host, table, "studs");
  s.cutAbove = Flag(host, table, "cutabove", false);
  s.extendHeader = Flag(host, table, "extorg", false);
  s.toTop = Flag(host, table, "totop", false);
  return s;
}

bool IsVertical(const CFrameElemPlanks::CPlank& p) {
  const double dx = p.x2 - p.x1, dy = p.y2 - p.y1, len = std::hypot(dx, dy);
  return len > 0 && std::fabs(dx / len) <= kVerticalMax;
}
bool IsHorizontal(const CFrameElemPlanks::CPlank& p) {
  const double dx = p.x2 - p.x1, dy = p.y2 - p.y1, len = std::hypot(dx, dy);
  return len > 0 && std::fabs(dy / len) <= kHorizontalMax;
}
bool Usable(const CFrameElemPlanks::CPlank& p) {
  return p.handler != nullptr && p.hasOutline && p.lockMask == 0 && !p.IsExternal() &&
         p.handler->DeleteState() == kDeleteNone;
}

KlgeoBox BoxOf(const CFrameElemPlanks::CPlank& p) {
  KlgeoBox box;
  p.outline.GetVertexBounds(box);
  return box;
}

bool GroupMatches(const std::string& group, const char* pattern) { return WildcardMatch(pattern, group.c_str()); }

// The run adjusting targets to operators with the cutting joint of the given mode
// (1 keeps what lies below the operator, 2 what lies above). The targets are cut:
// a stud running through a lintel is shortened to it, a piece shorter than a
// remnant is dropped. A piece split off a target is listed in the layer with it,
// so that no plank of the run is left outside the layer's list.
void Adjust(CFrameLayerPlanks& maker, const std::vector<CFrameElemPlanks::CPlank*>& targets,
            const std::vector<CFrameElemPlanks::CPlank*>& ops, Int32 mode, const CFrameElemGeo& geo) {
  if (targets.empty() || ops.empty()) return;
  CFramePlankList list;
  for (auto* t : targets) list.Add(*t->handler, kPlankRole1);
  for (auto* o : ops) list.Add(*o->handler, kPlankRole2);
  const std::size_t listed = list.Entries().size();
  CFrameAdjustSettings settings(true);
  settings.joint.type = kJointCut;
  settings.joint.removepart = mode;
  if (LintelOps().adjust) LintelOps().adjust(list, settings);
  for (auto* t : targets) t->UpdateFromBody(geo);
  for (std::size_t i = listed; i < list.Entries().size(); ++i) {
    IFramePlankHandler* piece = list.Entries()[i].plank;
    if (piece != nullptr && piece->DeleteState() == kDeleteNone) maker.AddExistingPlank(*piece, true, true);
  }
}

struct SHeaderStuds {
  CFrameElemPlanks::CPlank* left = nullptr;
  CFrameElemPlanks::CPlank* right = nullptr;
  std::vector<CFrameElemPlanks::CPlank*> standing;  // vertical planks standing on the header
};

SHeaderStuds FindStuds(CFrameElemPlanks& planks, const CFrameElemPlanks::CPlank& header, double sx, double ex,
                       double y) {
  SHeaderStuds studs;
  for (CFrameElemPlanks::CPlank& p : planks.Planks()) {
    if (&p == &header || !Usable(p) || !IsVertical(p)) continue;
    if (studs.left == nullptr && p.outline.IsPointInside(sx - kProbe, y, true)) studs.left = &p;
    if (studs.right == nullptr && p.outline.IsPointInside(ex + kProbe, y, true)) studs.right = &p;
    const double lowX = p.y1 < p.y2 ? p.x1 : p.x2, lowY = std::min(p.y1, p.y2);
    if (header.outline.IsPointInside(lowX, lowY - kProbe, true)) studs.standing.push_back(&p);
  }
  return studs;
}

// The top plates ("top_*", "2ndtop_*") whose bottoms a lintel piece's top meets
// (within the probe) over its length, by their least x: the plates beside each
// other above it.
std::vector<CFrameElemPlanks::CPlank*> PlatesMet(CFrameElemPlanks& planks, const CFrameElemPlanks::CPlank& piece) {
  const KlgeoBox l = BoxOf(piece);
  std::vector<CFrameElemPlanks::CPlank*> out;
  for (CFrameElemPlanks::CPlank& p : planks.Planks()) {
    if (&p == &piece || !Usable(p) || !(GroupMatches(p.group, "2ndtop_*") || GroupMatches(p.group, "top_*"))) continue;
    const KlgeoBox b = BoxOf(p);
    if (std::min(b.xMax, l.xMax) - std::max(b.xMin, l.xMin) <= kProbe || std::fabs(b.yMin - l.yMax) > kProbe) continue;
    out.push_back(&p);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](CFrameElemPlanks::CPlank* a, CFrameElemPlanks::CPlank* b) { return BoxOf(*a).xMin < BoxOf(*b).xMin; });
  return out;
}

double WidthAcross(const CFrameElemPlanks::CPlank& p) {
  const KlgeoBox b = BoxOf(p);
  return b.xMax - b.xMin;
}

// Moves the end of a plank along the layer's x axis from `from` to `to` (element x),
// along its own line: the plank grows or shrinks at that end only.
void MoveEndAlongX(CFrameElemPlanks::CPlank& p, double from, double to, const CFrameElemGeo& geo) {
  auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(p.handler);
  if (timber == nullptr) return;
  CFramePlankFrame f;
  p.handler->GetBottomLine3D(f);
  const auto elemX = [&](const FrameVec& v) { return (v - geo.origin).Dot(geo.xAxis); };
  FrameVec begin = f.S, end = f.E;
  FrameVec& moved = std::fabs(elemX(f.E) - from) < std::fabs(elemX(f.S) - from) ? end : begin;
  moved = moved + geo.xAxis * (to - from);
  timber->SetBegEnd(begin, end, f.Z, false);
  p.UpdateFromBody(geo);
}

// A copy that took the place of a common stud of the row (it gave way to the copy)
// leaves the planks that ran up to that stud's face short of the copy: a nogging
// there would end in the air. Each is lengthened to the copy's face.
void CloseUpToCopy(CFrameElemPlanks& planks, const CFrameElemPlanks::CPlank& gone,
                   const CFrameElemPlanks::CPlank& copy, const CFrameElemGeo& geo) {
  const KlgeoBox g = BoxOf(gone), c = BoxOf(copy);
  if (std::min(g.xMax, c.xMax) - std::max(g.xMin, c.xMin) <= kProbe) return;
  for (CFrameElemPlanks::CPlank& p : planks.Planks()) {
    if (&p == &copy || !Usable(p) || !IsHorizontal(p)) continue;
    const KlgeoBox b = BoxOf(p);
    if (b.yMin < g.yMin - kProbe || b.yMax > g.yMax + kProbe) continue;
    if (std::fabs(b.xMax - g.xMin) <= kProbe && c.xMin > b.xMax + kProbe)
      MoveEndAlongX(p, b.xMax, c.xMin, geo);
    else if (std::fabs(b.xMin - g.xMax) <= kProbe && c.xMax < b.xMin - kProbe)
      MoveEndAlongX(p, b.xMin, c.xMax, geo);
  }
}

// The pieces of a plate spliced on the stud (butted on its centre line at one of
// its ends) butted on the full stud `onto` instead: the stud is cut under the
// lintel and would leave the butt of the plate above it on nothing.
void MoveButtsOnto(CFrameElemPlanks& planks, const CFrameElemPlanks::CPlank& stud,
                   const CFrameElemPlanks::CPlank& onto, const CFrameElemGeo& geo) {
  const KlgeoBox s = BoxOf(stud), o = BoxOf(onto);
  const double from = (s.xMin + s.xMax) / 2, to = (o.xMin + o.xMax) / 2;
  std::vector<CFrameElemPlanks::CPlank*> pieces;
  for (CFrameElemPlanks::CPlank& p : planks.Planks()) {
    if (&p == &stud || &p == &onto || !Usable(p) || !IsHorizontal(p)) continue;
    const KlgeoBox b = BoxOf(p);
    const bool endsOnCentre = std::fabs(b.xMax - from) <= kProbe || std::fabs(b.xMin - from) <= kProbe;
    const bool atStudEnd = std::fabs(b.yMax - s.yMin) <= kButtTouch || std::fabs(b.yMin - s.yMax) <= kButtTouch;
    if (endsOnCentre && atStudEnd) pieces.push_back(&p);
  }
  for (CFrameElemPlanks::CPlank* p : pieces) {
    CFramePlankFrame before, after;
    p->handler->GetBottomLine3D(before);
    MoveEndAlongX(*p, from, to, geo);
    p->handler->GetBottomLine3D(after);
    // The machinings lie along the piece from its begin: a begin moved takes them along.
    if ((after.S - before.S).Length() > kProbe && p->handler->ReadMcList().Count() != 0)
      p->handler->GetMcList().MoveAll(after.L - before.L, 0);
  }
}

// Copies of a stud beside it, outwards (dir -1 left, +1 right); the outermost copy
// adjusted to the balk top above the stud. The copies made, innermost first.
std::vector<CFrameElemPlanks::CPlank*> ExtraStuds(CFrameLayerPlanks& maker, CFrameElemPlanks& planks,
                                                 CFrameElemPlanks::CPlank& stud, int count, int dir,
                                                 const CFrameElemGeo& geo) {
  std::vector<CFrameElemPlanks::CPlank*> made;
  // The studs a copy may take the place of.
  std::vector<CFrameElemPlanks::CPlank*> standing;
  for (CFrameElemPlanks::CPlank& p : planks.Planks())
    if (&p != &stud && Usable(p) && IsVertical(p)) standing.push_back(&p);
  const double width = WidthAcross(stud);
  const std::string group = stud.group;
  for (int k = 1; k <= count; ++k) {
    const double shift = dir * k * width;
    SPlankRequest request;
    request.settingsPlank = stud.handler;
    // A common stud of the row that the copy lands on gives way to it.
    request.forcing = 2;
    request.keep = true;
    CFrameElemPlanks::CPlank* copy =
        maker.CreatePlank(stud.x1 + shift, stud.y1, stud.x2 + shift, stud.y2, group, 0, request);
    if (copy == nullptr) break;
    copy->UpdateFromBody(geo);
    made.push_back(copy);
    for (CFrameElemPlanks::CPlank* gone : standing)
      if (gone->handler->DeleteState() != kDeleteNone) CloseUpToCopy(planks, *gone, *copy, geo);
  }
  // The copies stand in bays the layer's rules framed before the lintels: a nogging
  // that ran up to the stud now runs into its copy and is cut back to the copy's face.
  for (CFrameElemPlanks::CPlank* copy : made) {
    const KlgeoBox c = BoxOf(*copy);
    std::vector<CFrameElemPlanks::CPlank*> crossing;
    for (CFrameElemPlanks::CPlank& p : planks.Planks()) {
      if (&p == copy || !Usable(p) || !IsHorizontal(p)) continue;
      const KlgeoBox b = BoxOf(p);
      if (std::min(b.xMax, c.xMax) - std::max(b.xMin, c.xMin) > kProbe &&
          std::min(b.yMax, c.yMax) - std::max(b.yMin, c.yMin) > kProbe)
        crossing.push_back(&p);
    }
    for (CFrameElemPlanks::CPlank* p : crossing) Adjust(maker, {p}, {copy}, kAdjustMode, geo);
  }
  if (!made.empty()) {
    const double topX = stud.y1 > stud.y2 ? stud.x1 : stud.x2, topY = std::max(stud.y1, stud.y2);
    for (CFrameElemPlanks::CPlank& p : planks.Planks()) {
      if (!Usable(p) || !GroupMatches(p.group, "balktop*")) continue;
      if (p.outline.IsPointInside(topX, topY + kProbe, true)) {
        Adjust(maker, {made.back()}, {&p}, kAdjustMode, geo);
        break;
      }
    }
  }
  return made;
}

}  // namespace

CFrameLintelOps& LintelOps() {
  static CFrameLintelOps ops{
      [](CFramePlankList& list, CFrameAdjustSettings& settings) { return AdjustPlanksToOperators(list, settings); },
      [](CFramePlankList& list, CFrameGrooveParams& params, const CFramePlankBodyOffsets& groove,
         const CFramePlankBodyOffsets& search) { GroovePlanksByOperators(list, params, groove, search); }};
  return ops;
}

void CFrameLintel::ParseLuaSettings(CLuaHandler& host, int argc) {
  lua_State* L = host.State();
  if (argc < 1 || L == nullptr || !lua_istable(L, 2))
    throw std::runtime_error("CFrameLintel::ParseLuaSettings: bad/missing lintel table");
  std::vector<SSettings> read;
  const int table = 2;
  const lua_Integer n = static_cast<lua_Integer>(lua_objlen(L, table));
  const auto entry = [&](int at) {
    if (!lua_istable(L, at)) throw std::runtime_error("CFrameLintel::ParseLuaSettings: bad/missing lintel table");
    read.push_back(ReadEntry(host, at));
  };
  for (lua_Integer i = 1; i <= n; ++i) {
    lua_rawgeti(L, table, i);
    const int at = lua_gettop(L);
    try {
      entry(at);
    } catch (...) {
      lua_settop(L, at - 1);
      throw;
    }
    lua_settop(L, at - 1);
  }
  // Keys outside the sequence, in the table's order.
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    const int at = lua_gettop(L);
    bool inSequence = false;
    if (lua_type(L, at - 1) == LUA_TNUMBER) {
      const lua_Number k = lua_tonumber(L, at - 1);
      inSequence = k >= 1 && k <= static_cast<lua_Number>(n) && std::floor(k) == k;
    }
    if (!inSequence) {
      try {
        entry(at);
      } catch (...) {
        lua_settop(L, at - 2);
        throw;
      }
    }
    lua_settop(L, at - 1);
  }
  settings.insert(settings.end(), read.begin(), read.end());
}

const CFrameLintel::SSettings* CFrameLintel::Choose(double length) const {
  const SSettings* best = nullptr;
  for (const SSettings& s : settings) {
    if (!(s.minWidth <= length + kWidthSlack)) continue;
    if (best == nullptr || s.minWidth > best->minWidth) best = &s;
  }
  return best;
}

void FindLintelHeaders(CFrameElem& layer, std::vector<CFrameElemPlanks::CPlank*>& headers) {
  headers.clear();
  CFrameElemPlanks* planks = layer.Planks();
  if (planks == nullptr) return;
  kl::CElemListHolder selection;
  // A selection that cannot be read is an error, not an empty selection.
  const GSErrCode err = selection.FillFromSelection(HostElemType::Object, false, false, false, true);
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "FindLintelHeaders: the selection");
  for (std::size_t i = 0; i < selection.Count(); ++i) {
    const API_Guid guid = selection.GetItem(i)->guid;
    for (CFrameElemPlanks::CPlank& p : planks->Planks()) {
      if (Usable(p) && IsHorizontal(p) && p.handler->Guid() == guid &&
          std::find(headers.begin(), headers.end(), &p) == headers.end())
        headers.push_back(&p);
    }
  }
  if (!headers.empty()) return;
  // None selected: the planks over the outline's openings and door notches, those the
  // run may change.
  std::vector<CFrameElemPlanks::CPlank*> targets;
  FindLintelTargets(layer, targets);
  for (CFrameElemPlanks::CPlank* p : targets)
    if (Usable(*p)) headers.push_back(p);
}

void CreateLintelPlanks(CFrameLintel& lintel) {
  if (lintel.layer == nullptr || lintel.layer->Planks() == nullptr) return;
  CFrameElem& layer = *lintel.layer;
  CFrameElemPlanks& planks = *layer.Planks();
  CFrameLayerPlanks maker(layer);
  const CFrameElemGeo& geo = layer.GetElemCoordGeo();
  double layerThickness = 0;
  layer.Params().GetNum("iThickness", layerThickness);

  for (CFrameElemPlanks::CPlank* header : lintel.headers) {
    if (header == nullptr || header->handler == nullptr) continue;
    CFrameElemPlanks::CPlank& H = *header;
    const double length = std::hypot(H.x2 - H.x1, H.y2 - H.y1);
    const CFrameLintel::SSettings* s = lintel.Choose(length);
    if (s == nullptr) continue;

    // The header runs from sx to ex (sx < ex) at height y.
    const double sx = std::min(H.x1, H.x2), ex = std::max(H.x1, H.x2), y = (H.y1 + H.y2) / 2;
    SHeaderStuds studs = FindStuds(planks, H, sx, ex, y);

    // Extra studs beside the opening. The lintel runs over as many stud widths as
    // copies were made, so it bears on the stud beside the opening, which is cut to
    // it, and the outermost copy runs up beside the lintel's end. Without a copy the
    // stud itself takes the copy's place and, without to top, bears the lintel.
    std::vector<CFrameElemPlanks::CPlank*> leftExtra, rightExtra, adjustToLintel;
    if (s->studs > 0) {
      const auto side = [&](CFrameElemPlanks::CPlank* stud, int dir, std::vector<CFrameElemPlanks::CPlank*>& extra) {
        if (stud == nullptr) return;
        extra = ExtraStuds(maker, planks, *stud, s->studs, dir, geo);
        if (!extra.empty()) {
          MoveButtsOnto(planks, *stud, *extra.back(), geo);
          adjustToLintel.push_back(stud);
        } else {
          extra.push_back(stud);
          if (!s->toTop) adjustToLintel.push_back(stud);
        }
      };
      side(studs.left, -1, leftExtra);
      side(studs.right, 1, rightExtra);
    }
    std::vector<CFrameElemPlanks::CPlank*> outermost;
    if (!leftExtra.empty()) outermost.push_back(leftExtra.back());
    if (!rightExtra.empty()) outermost.push_back(rightExtra.back());

    // Size.
    CFrameMaterialRef material = s->material.empty() ? nullptr : Blocks().FindMaterial(s->material.c_str());
    double w = 0, h = 0;
    bool sizeFromHeader = false;
    if (material != nullptr && material->thickness > 0) {
      w = material->thickness, h = material->height;
    } else if (material != nullptr) {
      w = s->thickness, h = s->height;
    } else {
      sizeFromHeader = true;
      kl::CParamHandler& params = H.handler->GetParams();
      if (!params.GetNum("iWidth", w)) w = 0;
      if (!params.GetNum("iHeight", h)) h = 0;
      if (w == 0 || h == 0) {
        CFramePlankFrame frame;
        H.handler->GetBottomLine3D(frame);
        if (w == 0) w = frame.W;
        if (h == 0) h = frame.H;
      }
    }

    // The line at the header's bottom (deleted header) or top.
    const KlgeoBox hb = BoxOf(H);
    double lx1 = sx, lx2 = ex, ly = s->deleteHeader ? hb.yMin : hb.yMax;
    if (studs.left != nullptr && studs.left->outline.IsPointInside(lx1, ly, true)) lx1 = BoxOf(*studs.left).xMax;
    if (studs.right != nullptr && studs.right->outline.IsPointInside(lx2, ly, true)) lx2 = BoxOf(*studs.right).xMin;

    CFrameElemPlanks::CPlank* topPlate = nullptr;
    if (s->toTop) {
      double lowest = std::numeric_limits<double>::max();
      for (CFrameElemPlanks::CPlank& p : planks.Planks()) {
        if (!Usable(p) || !(GroupMatches(p.group, "2ndtop_*") || GroupMatches(p.group, "top_*"))) continue;
        const KlgeoBox b = BoxOf(p);
        if (std::min(b.xMax, lx2) - std::max(b.xMin, lx1) <= kProbe) continue;
        if (b.yMin < lowest) lowest = b.yMin, topPlate = &p;
      }
      if (topPlate != nullptr) {
        const double raised = lowest - std::max(w, h);
        if (raised > ly)
          ly = raised;
        else
          topPlate = nullptr;
      }
    }
    if (!leftExtra.empty() && studs.left != nullptr) lx1 -= static_cast<double>(leftExtra.size()) * WidthAcross(*studs.left);
    if (!rightExtra.empty() && studs.right != nullptr)
      lx2 += static_cast<double>(rightExtra.size()) * WidthAcross(*studs.right);

    // Orientation and the pieces.
    const bool onEdge = h > w;
    const Vec3D up = onEdge ? geo.yAxis : geo.normal;
    const double step = onEdge ? w : h;
    double frontOffset = onEdge ? w / 2 : 0;
    double backOffset = onEdge ? layerThickness - w / 2 : layerThickness - h;
    if (!onEdge) ly += w / 2;
    const double upArray[3] = {up.x, up.y, up.z};
    const auto piece = [&](double zOffset) -> CFrameElemPlanks::CPlank* {
      SPlankRequest request;
      request.settingsPlank = H.handler;
      request.material = material != nullptr && material->thickness > 0 ? material : nullptr;
      request.zOffset = zOffset;
      request.up = upArray;
      request.forcing = 3;
      request.keep = true;
      CFrameElemPlanks::CPlank* made = maker.CreatePlank(lx1, ly, lx2, ly, "lintel", 0, request);
      if (made == nullptr) return nullptr;
      if (!sizeFromHeader && (material == nullptr || material->thickness <= 0)) {
        made->handler->GetParams().SetNum("iWidth", w);
        made->handler->GetParams().SetNum("iHeight", h);
      }
      made->UpdateFromBody(geo);
      Adjust(maker, {made}, outermost, kAdjustMode, geo);
      return made;
    };
    std::vector<CFrameElemPlanks::CPlank*> front, back;
    for (int i = 0; i < s->front; ++i) {
      if (auto* made = piece(frontOffset)) front.push_back(made);
      frontOffset += step;
    }
    for (int i = 0; i < s->back; ++i) {
      if (auto* made = piece(backOffset)) back.push_back(made);
      backOffset -= step;
    }
    CFrameElemPlanks::CPlank* first = !front.empty() ? front.front() : !back.empty() ? back.front() : nullptr;

    // The header and the planks above it.
    CFrameElemPlanks::CPlank* inCharge = first;
    if (s->deleteHeader && first != nullptr) {
      H.handler->MarkDeleted(false);
      if (!s->cutAbove) Adjust(maker, studs.standing, {first}, kAdjustMode, geo);
    } else if (!s->deleteHeader && s->extendHeader && !s->toTop) {
      Adjust(maker, {&H}, outermost, kAdjustMode, geo);
      inCharge = &H;
    }
    const bool cutApplied = s->cutAbove && first != nullptr;
    if (cutApplied) Adjust(maker, studs.standing, {first}, kAdjustMode, geo);

    std::vector<CFrameElemPlanks::CPlank*> extra = leftExtra;
    extra.insert(extra.end(), rightExtra.begin(), rightExtra.end());
    if (topPlate != nullptr && !cutApplied)
      Adjust(maker, extra, {topPlate}, kAdjustModeStuds, geo);
    else if (inCharge != nullptr)
      Adjust(maker, extra, {inCharge}, kAdjustModeStuds, geo);
    if (first != nullptr) Adjust(maker, adjustToLintel, {first}, kAdjustModeStuds, geo);

    // A lintel raised until it meets the top plate is a balk under the plate: each
    // piece is joined to the plates it meets beside each other over its length; with
    // the header kept (nothing above it adjusted yet), a plank standing on the header
    // runs up into the balk and ends under the balk over a stud that bears the
    // lintel.
    if (topPlate != nullptr && first != nullptr) {
      std::vector<CFrameElemPlanks::CPlank*> pieces = front;
      pieces.insert(pieces.end(), back.begin(), back.end());
      for (CFrameElemPlanks::CPlank* piece : pieces) {
        const std::vector<CFrameElemPlanks::CPlank*> plates = PlatesMet(planks, *piece);
        if (plates.empty()) continue;
        AdjustBalkNeighbours(*piece->handler, plates.front()->handler,
                             plates.size() > 1 ? plates.back()->handler : nullptr);
        piece->UpdateFromBody(geo);
      }
      if (!s->deleteHeader && !cutApplied && !adjustToLintel.empty())
        for (CFrameElemPlanks::CPlank* standing : studs.standing)
          for (CFrameElemPlanks::CPlank* bearing : adjustToLintel)
            if (AdjustToBalkTop(layer, *standing, *bearing) != nullptr) break;
    }

    // Grooves where the packages meet the studs.
    if (!s->cutAbove) {
      std::vector<CFrameElemPlanks::CPlank*> verticals;
      for (CFrameElemPlanks::CPlank& p : planks.Planks())
        if (Usable(p) && IsVertical(p)) verticals.push_back(&p);
      const auto groove = [&](const std::vector<CFrameElemPlanks::CPlank*>& package, bool alongNormal) {
        if (package.empty() || verticals.empty() || !LintelOps().groove) return;
        const double depth = static_cast<double>(package.size() - 1) * step;
        // Only studs that come near the package can meet it: the run tests touching
        // pairs, so the ones further away are left out of its list.
        KlgeoBox near = BoxOf(*package.front());
        const double reach = depth + kGrooveReach;
        near.xMin -= reach, near.yMin -= reach, near.xMax += reach, near.yMax += reach;
        CFramePlankList list;
        list.Add(*package.front()->handler, 2);
        std::size_t operators = 0;
        for (auto* v : verticals) {
          const KlgeoBox b = BoxOf(*v);
          if (b.xMax < near.xMin || b.xMin > near.xMax || b.yMax < near.yMin || b.yMin > near.yMax) continue;
          list.Add(*v->handler, 1);
          ++operators;
        }
        if (operators == 0) return;
        CFrameGrooveParams params;
        params.kind = 2;
        CFramePlankBodyOffsets offsets, search;
        // The facing pair: the depth on the package's face, 0.001 on the other.
        (alongNormal ? offsets.top : offsets.bottom) = depth;
        (alongNormal ? offsets.bottom : offsets.top) = kGrooveOther;
        if (s->toTop) {
          if (offsets.left == 0) offsets.left = kGrooveDefault;
        } else if (offsets.right == 0) {
          offsets.right = kGrooveDefault;
        }
        const std::size_t listed = list.Entries().size();
        LintelOps().groove(list, params, offsets, search);
        package.front()->UpdateFromBody(geo);
        for (std::size_t i = listed; i < list.Entries().size(); ++i) {
          IFramePlankHandler* piece = list.Entries()[i].plank;
          if (piece != nullptr && piece->DeleteState() == kDeleteNone) maker.AddExistingPlank(*piece, true, true);
        }
      };
      groove(front, false);
      groove(back, true);
    }
  }
}

// --- the request ----------------------------------------------------------------------------

int ElemReqElemLintels(CFrameElemLua& host, lua_State* L, int argc) {
  CFrameElem* layer = host.Layer();
  if (layer == nullptr) RaiseLuaError(L, "sp_request: no current element layer");
  std::string error;
  try {
    CFrameLintel lintel;
    lintel.layer = layer;
    lintel.ParseLuaSettings(host, argc);
    layer->OpenPlanks(true, true);
    FindLintelHeaders(*layer, lintel.headers);
    CreateLintelPlanks(lintel);
  } catch (const kl::CAcadException&) {
    throw;  // a host failure fails the script's command, not only the script
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!error.empty()) RaiseLuaError(L, "%s", error.c_str());
  return 0;
}

int ElemReqLintels(CFrameElemLua& host, lua_State* L, int argc) { return ElemReqElemLintels(host, L, argc); }
