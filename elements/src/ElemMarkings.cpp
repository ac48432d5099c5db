// The element markings of a layer's plates (Elements/ElemMarkings.hpp).
#include "Elements/ElemMarkings.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/PlankFace.hpp"
#include "Core/Tolerances.hpp"
#include "Core/XmlBase.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "Elements/Elem.hpp"
#include "Elements/ElemOpenings.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/ElemRelationMap.hpp"
#include "Elements/ElemRenum.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/UniString.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/UiServices.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr const char* kPresets = "elem/settings/presettings";
constexpr int kMaxPasses = 5;
// A plank is a wood when it leans from the layer's y axis by at least this (|dx| / length).
constexpr double kNotVertical = 0.001;
// A wood is horizontal (kind 1) when |dy| / length is below this.
constexpr double kHorizontal = 0.001;
// A stud runs along the layer's y axis within this (|dx| / length).
constexpr double kAlongY = 0.00002;
constexpr double kFaceOffset = 0.001;
constexpr double kContactDepth = 0.0001;
constexpr double kHigher = 0.0005;
constexpr double kStudMargin = 0.015;
constexpr double kLabelFactor = 0.7;
constexpr double kNeighbourFactor = 1.2;
constexpr double kNeighbourReach = 0.2;
constexpr double kLabelTextMax = 15;
constexpr double kOpeningMinOverlap = 0.1;
constexpr double kPlaceSlack = 0.001;
// The grid of the planks' box index along the layer's x.
constexpr double kCellSize = 1.0;

bool g_allPairs = false;

bool IsName(const XMLItem& node, const char* name) {
  const char* own = node.GetName();
  return own != nullptr && std::strcmp(own, name) == 0;
}

// The preset the "ref" names: a "markings" child of the presets whose "id" is the
// value as it is.
XMLItem FindPreset(const char* id) {
  const XMLItem presets = ElemTypes().Root().GetChildByPath(kPresets);
  for (Int32 i = 0, n = presets.IsEmpty() ? 0 : presets.GetChildCount(); i < n; ++i) {
    const XMLItem child = presets.GetChild(i);
    const char* own = child.GetAttr("id");
    if (IsName(child, "markings") && own != nullptr && std::strcmp(own, id) == 0) return child;
  }
  const std::string path = std::string(kPresets) + "/markings[@id='" + id + "']";
  XMLException::Throw(ElemTypes().Root(), "Path %s is missing.", path.c_str());
}

// One plank of the layer as the run sees it.
struct SPlankRec {
  CFrameElemPlanks::CPlank* plank = nullptr;
  IFramePlankHandler* handler = nullptr;
  CFramePlankBody body;
  CklgeoPoly outline;       // the plain body in the layer plane
  CklgeoPoly grownOutline;  // the body with its faces moved out by kFaceOffset
  KlgeoBox box{}, grownBox{};
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // its line in the layer plane, begin to end
  double depthLo = 0, depthHi = 0;        // its extent along the layer's normal
  double across = 0;                      // its section's extent in the layer plane
  int wood = 0;                           // 0 none, 1 horizontal, 2 sloped along the outline
  bool inside = false;                    // its line runs inside the layer outline
  bool used = false;                      // joined in a joint chain
  // The plank's markings by their start along it (built on the first marking
  // added in a pass, after its generated ones were removed), so that a new
  // marking meets only those near it; and the fit context of its list.
  std::multimap<double, CFrameMcBase*> marks;
  double widest = 0;
  bool indexed = false;
  std::unique_ptr<CFrameMcFitContext> fit;

  double Length() const { return std::hypot(x2 - x1, y2 - y1); }
  double CentreY() const { return (box.yMin + box.yMax) / 2; }
};

// The ID text of a saved element whose handler holds none: a failed read is an
// error, never an empty ID (a label would silently go missing).
std::string CheckedId(const API_Guid& guid, std::string id, bool memoHasId) {
  if (!id.empty() || memoHasId || GS::Guid(guid).IsNull()) return id;
  GS::UniString stored;
  const GSErrCode err = HostDatabase_GetElementIdText(&guid, &stored);
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "MakeElemMarkings(): the ID cannot be read");
  return GS::FromUtf16(stored.ToUtf16(), CC_Default);
}

// The region beyond a wood: from its outer edge (e1 to e2) to the line y = far,
// between the verticals through the edge's ends.
struct SBeyond {
  double x1, y1, x2, y2, far;
  bool below;

  // The length of the segment's part inside the region.
  double LengthIn(double ax, double ay, double bx, double by) const {
    double lo = 0, hi = 1;
    // a + t (b - a) must satisfy c0 + c1 t >= 0 for each side of the region.
    const auto keep = [&](double c0, double c1) {
      if (std::fabs(c1) < 1e-15) {
        if (c0 < 0) hi = -1;
        return;
      }
      const double t = -c0 / c1;
      if (c1 > 0)
        lo = std::max(lo, t);
      else
        hi = std::min(hi, t);
    };
    const double dx = bx - ax, dy = by - ay;
    const double xl = std::min(x1, x2), xr = std::max(x1, x2);
    keep(ax - xl, dx);
    keep(xr - ax, -dx);
    // Beyond the edge line: its side away from the wood (below it for a bottom wood).
    const double ex = x2 - x1, ey = y2 - y1;
    // (the cross product is positive above an edge that runs towards +x)
    const double sign = (below ? -1.0 : 1.0) * (ex < 0 ? -1.0 : 1.0);
    keep(sign * (ex * (ay - y1) - ey * (ax - x1)), sign * (ex * dy - ey * dx));
    // Short of the far line.
    keep(below ? ay - far : far - ay, below ? dy : -dy);
    return hi > lo ? (hi - lo) * std::hypot(dx, dy) : 0;
  }
};

bool BoxesMeet(const KlgeoBox& a, const KlgeoBox& b) {
  return a.xMin <= b.xMax && b.xMin <= a.xMax && a.yMin <= b.yMax && b.yMin <= a.yMax;
}

double ClippedLength(const CklgeoPoly& poly, double x1, double y1, double x2, double y2) {
  if (!poly.IsFinished()) return 0;
  std::vector<Seg2D> pieces;
  poly.ClipLine(x1, y1, x2, y2, pieces, false, true, true, 0);
  double sum = 0;
  for (const Seg2D& s : pieces) sum += std::hypot(s.x2 - s.x1, s.y2 - s.y1);
  return sum;
}

// The run: the layer, its plane and its planks.
class CMarkingRun {
 public:
  explicit CMarkingRun(CFrameElem& layer) : layer_(layer), geo_(layer.GetElemCoordGeo()) {}

  void Prepare() {
    const CPlanePoly& plane = geo_.frame;
    if (!geo_.outline.empty()) layerOutline_ = geo_.GetFirstPolyX();
    layerBox_ = geo_.Bounds();
    const Vec3D normal = plane.Normal();
    CFrameElemPlanks* planks = layer_.Planks();
    for (CFrameElemPlanks::CPlank& p : planks->Planks()) {
      if (p.handler == nullptr || p.handler->DeleteState() != kDeleteNone || p.IsExternal()) continue;
      auto rec = std::make_unique<SPlankRec>();
      rec->plank = &p;
      rec->handler = p.handler;
      rec->body.SetPlank(p.handler);
      const CFramePlankFrame& f = rec->body.frame;
      if (f.L <= 0) continue;
      if (!rec->body.GetFaceOutline(plane, rec->outline, true)) continue;
      CFramePlankBodyOffsets offsets;
      offsets.top = offsets.bottom = offsets.left = offsets.right = kFaceOffset;
      offsets.beginExtension = offsets.endExtension = kFaceOffset;
      CFramePlankBody grown;
      if (!grown.SetPlankOffset(p.handler, offsets) || !grown.GetFaceOutline(plane, rec->grownOutline, true))
        rec->grownOutline = rec->outline;
      rec->outline.GetVertexBounds(rec->box);
      rec->grownOutline.GetVertexBounds(rec->grownBox);
      const FrameVec middle = f.Z * (f.H / 2);
      plane.WorldToPlane(f.S + middle, &rec->x1, &rec->y1);
      plane.WorldToPlane(f.E + middle, &rec->x2, &rec->y2);
      rec->body.GetPlaneDistRange(plane.plane, rec->depthLo, rec->depthHi);
      // The section's extents along the layer's normal and across the plank in the plane.
      Vec3D across = normal.Cross(f.X);
      const double acrossLength = across.Length();
      if (acrossLength > 1e-12) across = across * (1 / acrossLength);
      rec->across = std::fabs(f.Y.Dot(across)) * f.W + std::fabs(f.Z.Dot(across)) * f.H;
      const double alongNormal = std::fabs(f.Y.Dot(normal)) * f.W + std::fabs(f.Z.Dot(normal)) * f.H;
      const double length = rec->Length();
      rec->inside = length > 0 && ClippedLength(layerOutline_, rec->x1, rec->y1, rec->x2, rec->y2) >= 0.001;
      if (length > 0 && std::fabs(rec->x2 - rec->x1) / length >= kNotVertical && alongNormal >= rec->across - 1e-9) {
        if (std::fabs(rec->y2 - rec->y1) / length < kHorizontal)
          rec->wood = 1;
        else if (AlongOutlineEdge(*rec))
          rec->wood = 2;
      }
      recs_.push_back(std::move(rec));
    }
    BuildIndex();
  }

  void Pass(const XMLItem& node) {
    cleaned_.clear();
    if (const XMLItem n = node.GetChildByName("bottomwood"); !n.IsEmpty()) MarkWoods(n, true);
    if (const XMLItem n = node.GetChildByName("topwood"); !n.IsEmpty()) MarkWoods(n, false);
    if (const XMLItem n = node.GetChildByName("joint"); !n.IsEmpty()) MarkJoints(n);
  }

 private:
  // A sloped plank lies along an outline edge parallel to it (1 degree) when that
  // edge, moved 0.001 into the layer, runs through its outline from below a tenth
  // of its length to beyond nine tenths.
  bool AlongOutlineEdge(const SPlankRec& rec) const {
    if (!layerOutline_.IsFinished()) return false;
    std::vector<Seg2D> edges;
    layerOutline_.GetEdgeSegments(edges, false, true, nullptr, nullptr, false);
    const double length = rec.Length();
    const double ux = (rec.x2 - rec.x1) / length, uy = (rec.y2 - rec.y1) / length;
    for (const Seg2D& e : edges) {
      const double el = std::hypot(e.x2 - e.x1, e.y2 - e.y1);
      if (el < 1e-9) continue;
      const double ex = (e.x2 - e.x1) / el, ey = (e.y2 - e.y1) / el;
      if (std::fabs(ex * ux + ey * uy) < kCosOneDegree) continue;
      // Into the layer: the side whose middle point lies inside.
      double nx = -ey * 0.001, ny = ex * 0.001;
      const double mx = (e.x1 + e.x2) / 2, my = (e.y1 + e.y2) / 2;
      if (!layerOutline_.IsPointInside(mx + nx, my + ny, false)) nx = -nx, ny = -ny;
      std::vector<Seg2D> pieces;
      rec.outline.ClipLine(e.x1 + nx, e.y1 + ny, e.x2 + nx, e.y2 + ny, pieces, false, true, true, 0);
      double lo = 1e300, hi = -1e300;
      for (const Seg2D& s : pieces)
        for (const double t : {((s.x1 - rec.x1) * ux + (s.y1 - rec.y1) * uy) / length,
                               ((s.x2 - rec.x1) * ux + (s.y2 - rec.y1) * uy) / length}) {
          lo = std::min(lo, t);
          hi = std::max(hi, t);
        }
      if (lo < 0.1 && hi > 0.9) return true;
    }
    return false;
  }

  // --- the box index: planks by the cells of the layer's x they cover ----------------------
  void BuildIndex() {
    cellBase_ = layerBox_.xMin;
    std::size_t cells = 1;
    for (const auto& rec : recs_)
      cells = std::max(cells, Cell(rec->grownBox.xMax) + 1);
    cells_.assign(cells, {});
    for (std::size_t i = 0; i < recs_.size(); ++i)
      for (std::size_t c = Cell(recs_[i]->grownBox.xMin); c <= Cell(recs_[i]->grownBox.xMax); ++c)
        cells_[c].push_back(i);
  }
  std::size_t Cell(double x) const {
    const double at = std::floor((x - cellBase_) / kCellSize);
    if (!(at > 0)) return 0;
    return std::size_t(std::min(at, 1e6));
  }
  // The planks whose grown box may meet the x range, in list order.
  void Near(double x1, double x2, std::vector<std::size_t>& out) {
    out.clear();
    if (g_allPairs) {
      for (std::size_t i = 0; i < recs_.size(); ++i) out.push_back(i);
      return;
    }
    const std::size_t last = std::min(Cell(x2), cells_.size() - 1);
    for (std::size_t c = std::min(Cell(x1), last); c <= last; ++c)
      out.insert(out.end(), cells_[c].begin(), cells_[c].end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

  // Position along the wood of a layer x (the wood is not vertical).
  static double Along(const SPlankRec& wood, double x) {
    return (x - wood.x1) / (wood.x2 - wood.x1) * wood.body.frame.L;
  }
  static double FaceHeight(const SPlankRec& rec, int side) {
    const PlankFace face = FaceOfSide(side);
    return face == PlankFace::Front || face == PlankFace::Back ? rec.body.frame.H : rec.body.frame.W;
  }
  // The range of the body's corners along the wood's axis from its begin.
  static void Footprint(const SPlankRec& wood, const SPlankRec& other, double& lo, double& hi) {
    const CFramePlankFrame& w = wood.body.frame;
    const CFramePlankFrame& f = other.body.frame;
    lo = 1e300, hi = -1e300;
    for (const double a : {0.0, f.L})
      for (const double b : {-f.W / 2, f.W / 2})
        for (const double c : {0.0, f.H}) {
          const double at = (f.S + f.X * a + f.Y * b + f.Z * c - w.S).Dot(w.X);
          lo = std::min(lo, at);
          hi = std::max(hi, at);
        }
  }

  void Clean(SPlankRec& rec) {
    if (!cleaned_.insert(rec.handler).second) return;
    rec.marks.clear();
    rec.widest = 0;
    rec.indexed = false;
    rec.fit.reset();
    CFrameMcList& list = rec.handler->GetMcList();
    for (std::size_t i = list.Count(); i-- > 0;) {
      const CFrameMcBase& mc = list.At(i);
      if (mc.Is(McCode::Marking) && (McInt(mc.par[10]) & kMarkBitGenerated) != 0) list.RemoveAt(i, true);
    }
  }

  static void Extent(const CFrameMcBase& mc, double& lo, double& hi) {
    lo = std::min(mc.par[1], mc.par[3]);
    hi = std::max(mc.par[1], mc.par[3]);
  }
  static void Index(SPlankRec& rec, CFrameMcBase* mc) {
    double lo, hi;
    Extent(*mc, lo, hi);
    rec.marks.emplace(lo, mc);
    rec.widest = std::max(rec.widest, hi - lo);
  }

  // Adds the marking to the plank when it fits there; true when added. A marking
  // of the plank that covers the new one takes it in (as the list's own add does),
  // looked for among the markings near it only.
  static bool AddMarking(SPlankRec& rec, std::unique_ptr<CFrameMcBase> mc, const std::string& text) {
    mc->options = GS::ToUtf16(text, CC_UTF8);
    CFrameMcList& list = rec.handler->GetMcList();
    if (rec.fit == nullptr) rec.fit = std::make_unique<CFrameMcFitContext>(list);
    if (!mc->FitsInPlank(rec.body, *rec.fit)) return false;
    if (!rec.indexed) {
      rec.indexed = true;
      for (std::size_t i = 0; i < list.Count(); ++i)
        if (list.At(i).Is(McCode::Marking)) Index(rec, &list.At(i));
    }
    double lo, hi;
    Extent(*mc, lo, hi);
    const double slack = 0.001;
    for (auto it = rec.marks.lower_bound(lo - rec.widest - slack); it != rec.marks.end() && it->first <= hi + slack;
         ++it) {
      CFrameMcBase* other = it->second;
      if (!other->Absorbs(*mc)) continue;
      rec.marks.erase(it);  // it may have grown
      Index(rec, other);
      return true;
    }
    // Added as a piece (the list's own search for a covering marking, done above,
    // is skipped), then marked new.
    CFrameMcBase* added = list.Add(std::move(mc), kMcStatePiece);
    added->stateCode = kMcStateNew;
    Index(rec, added);
    return true;
  }
  static std::unique_ptr<CFrameMcBase> NewMarking(int side, int bits) {
    std::unique_ptr<CFrameMcBase> mc = CFrameMcBase::CreateByType(McCode::Marking);
    mc->par[5] = 2;
    mc->par[6] = 2;
    mc->par[7] = 0;
    mc->par[8] = side;
    mc->par[10] = bits;
    return mc;
  }
  // The side rule: a text on a front or back side gets bit value 8.
  static void SideBit(CFrameMcBase& mc) { static_cast<CFrameMcMarking&>(mc).SetSideFlag(); }
  static int ReadOptions(CFrameMcBase& mc, const XMLItem& node) {
    return static_cast<CFrameMcMarking&>(mc).ReadMarkOptions(node);
  }

  // --- woods -----------------------------------------------------------------------------------
  void MarkWoods(const XMLItem& node, bool bottom) {
    std::vector<std::size_t> near;
    for (std::size_t j = 0; j < recs_.size(); ++j) {
      SPlankRec& wood = *recs_[j];
      if (wood.wood == 0) continue;
      // The wood's outer edge (bottom or top) and the region beyond it.
      const double length = wood.Length();
      const double ux = (wood.x2 - wood.x1) / length, uy = (wood.y2 - wood.y1) / length;
      double nx = -uy, ny = ux;  // the in-plane normal pointing up (+y)
      if (ny < 0) nx = -nx, ny = -ny;
      const double half = wood.across / 2 * (bottom ? -1 : 1);
      const double ex1 = wood.x1 + nx * half, ey1 = wood.y1 + ny * half;
      const double ex2 = wood.x2 + nx * half, ey2 = wood.y2 + ny * half;
      const double far = bottom ? layerBox_.yMin - 1 : layerBox_.yMax + 1;
      const SBeyond beyond{ex1, ey1, ex2, ey2, far, bottom};
      Clean(wood);
      CIntervalSet free;
      free.Set(wood.box.xMin, wood.box.xMax);
      bool marked = true;
      std::vector<SPlankRec*> studs;
      Near(std::min(wood.grownBox.xMin, std::min(ex1, ex2)), std::max(wood.grownBox.xMax, std::max(ex1, ex2)), near);
      for (const std::size_t k : near) {
        if (k == j) continue;
        SPlankRec& p = *recs_[k];
        if (!p.inside) continue;
        if (BoxesMeet(p.grownBox, wood.box) && CklgeoPoly::Overlaps(p.grownOutline, wood.outline)) {
          if (wood.wood == 1 && p.wood == 1) {
            const bool beyondIt = bottom ? p.box.yMax > wood.box.yMax + kHigher : p.box.yMin < wood.box.yMin - kHigher;
            if (beyondIt) {
              CIntervalSet taken;
              taken.Set(p.box.xMin, p.box.xMax);
              free.Subtract(taken);
            }
          }
          if (wood.wood == 1 && p.wood != 1 && (bottom ? p.CentreY() < wood.CentreY() : p.CentreY() > wood.CentreY()))
            marked = false;
          const double pl = p.Length();
          const bool alongY = pl > 0 && std::fabs(p.x2 - p.x1) / pl <= kAlongY;
          if (alongY && std::min(p.depthHi, wood.depthHi) - std::max(p.depthLo, wood.depthLo) > -kContactDepth)
            studs.push_back(&p);
        } else if (beyond.LengthIn(p.x1, p.y1, p.x2, p.y2) > 0.001) {
          // A plank that passes the wood into the region beyond it: the wood is no
          // outer wood of the layer.
          marked = false;
        }
        if (!marked) break;
      }
      if (!marked || free.GetCount() == 0) continue;

      std::sort(studs.begin(), studs.end(), [&](const SPlankRec* a, const SPlankRec* b) {
        double alo, ahi, blo, bhi;
        Footprint(wood, *a, alo, ahi);
        Footprint(wood, *b, blo, bhi);
        return alo + ahi < blo + bhi;
      });
      CIntervalSet freeAlong;
      for (const Interval1D& iv : free.Intervals()) freeAlong.Add(Along(wood, iv.from), Along(wood, iv.to));
      // The face whose outward normal points most along +y (bottom) or -y (top).
      const Vec3D y = geo_.frame.YDir() * (bottom ? 1.0 : -1.0);
      int face = 0;
      double best = -2;
      for (int i = 0; i < 4; ++i) {
        const double d = wood.body.faces[i].Normal().Dot(y);
        if (d > best + 1e-9) best = d, face = i;
      }
      CIntervalSet occupied;
      bool added = false;
      if (const XMLItem n = node.GetChildByName("stud"); !n.IsEmpty())
        added = CreateMarkingLines(n, wood, face, studs, occupied) || added;
      if (const XMLItem n = node.GetChildByName("opening"); !n.IsEmpty())
        added = MarkOpenings(n, wood, face, occupied, freeAlong) || added;
      if (const XMLItem n = node.GetChildByName("neighbour"); !n.IsEmpty())
        added = MarkNeighbours(n, wood, face, occupied, freeAlong) || added;
      const char* cnc = node.GetAttr("setcnc");
      if (added && (cnc == nullptr || std::strcmp(cnc, "1") == 0)) wood.handler->SetProp(kPropCnc, 1);
    }
  }

  static std::string StudId(IFramePlankHandler& stud, int mode) {
    if (mode == 0) return std::string();
    std::string id = CheckedId(stud.Guid(), stud.GetId(), stud.GetParams().Memo().elemInfoString != nullptr);
    if (mode == 2) {
      const std::size_t dash = id.rfind('-');
      if (dash != std::string::npos) id = id.substr(dash + 1);
    }
    return id;
  }

  bool CreateMarkingLines(const XMLItem& node, SPlankRec& wood, int face, const std::vector<SPlankRec*>& studs,
                          CIntervalSet& occupied) {
    const int lineBits = node.GetAttrInt("line", 3);
    const int idMode = node.GetAttrInt("id", 0);
    const int idLine = node.GetAttrInt("idline", 1);
    const int side = IndexToSide(face);
    const CPlanePoly& target = wood.body.faces[face];
    const double textHeight = GetMarkTextHeight(node);
    bool added = false;
    std::vector<SFrameMarkLabel> labels;
    for (SPlankRec* stud : studs) {
      double lo, hi;
      Footprint(wood, *stud, lo, hi);
      occupied.Add(lo - kStudMargin, hi + kStudMargin);
      const std::string id = StudId(*stud->handler, idMode);
      if (idLine == 3 && idMode != 0 && !id.empty()) {
        SFrameMarkLabel label;
        label.text = id.substr(0, std::size_t(kLabelTextMax));
        label.width = double(label.text.size() + 1) * textHeight * kLabelFactor;
        label.start = (lo + hi) / 2;
        labels.push_back(label);
      }
      // The stud's side lines on the face: of the pairs of long faces 0/2 and 1/3
      // the one that crosses the face, the longer when both do. The stud's ends
      // reach just past the face so that a stud standing on it meets it.
      CFramePlankBodyOffsets reach;
      reach.beginExtension = reach.endExtension = kFaceOffset;
      CFramePlankBody body;
      if (!body.SetPlankOffset(stud->handler, reach)) continue;
      struct Line {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      };
      Line lines[2];
      double bestLength = -1;
      for (const int first : {0, 1}) {
        Line pair[2];
        bool ok = true;
        for (int k = 0; k < 2 && ok; ++k) {
          Line& l = pair[k];
          ok = target.IntersectPlanePoly(body.faces[first + 2 * k], &l.x1, &l.y1, &l.x2, &l.y2) == 2;
          if (l.y2 < l.y1) std::swap(l.x1, l.x2), std::swap(l.y1, l.y2);
        }
        if (!ok) continue;
        const double length = std::hypot(pair[0].x2 - pair[0].x1, pair[0].y2 - pair[0].y1);
        if (length <= bestLength) continue;
        bestLength = length;
        lines[0] = pair[0];
        lines[1] = pair[1];
      }
      if (bestLength < 0) continue;
      if (lines[1].x1 < lines[0].x1) std::swap(lines[0], lines[1]);
      int drawn = 0;
      for (int k = 0; k < 2; ++k) drawn += (lineBits >> k) & 1;
      for (int k = 0; k < 2; ++k) {
        if (((lineBits >> k) & 1) == 0) continue;
        std::unique_ptr<CFrameMcBase> mc = NewMarking(side, kMarkBitGenerated | kMarkBitTextDir);
        mc->par[1] = lines[k].x1;
        mc->par[2] = lines[k].y1;
        mc->par[3] = lines[k].x2;
        mc->par[4] = lines[k].y2;
        const bool carriesId = idLine != 3 && idMode != 0 && (drawn == 1 || idLine == k + 1);
        const int forced = ReadOptions(*mc, node);
        if (forced != 0 && forced != side) {
          mc->par[2] = -10;
          mc->par[4] = 10;
        }
        added = AddMarking(wood, std::move(mc), carriesId ? id : std::string()) || added;
      }
    }
    if (labels.empty()) return added;
    ArrangeMarkLabels(labels, occupied, wood.body.frame.L);
    for (const SFrameMarkLabel& label : labels) {
      if (!label.placed) continue;
      std::unique_ptr<CFrameMcBase> mc = NewMarking(side, kMarkBitGenerated | kMarkBitTextDir | kMarkBitNoLine);
      mc->par[1] = mc->par[3] = label.start + label.width / 2;
      mc->par[2] = 0;
      mc->par[4] = FaceHeight(wood, side);
      added = AddMarking(wood, std::move(mc), label.text) || added;
    }
    return added;
  }

  static std::string Replace(std::string text, const char* key, const std::string& value) {
    const std::size_t n = std::strlen(key);
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, n, value);
    return text;
  }
  static std::string Length(double value) {
    char text[64] = {};
    FormatUnitValue(value, 0, text, sizeof text, kUnitsWorking);
    return text;
  }

  bool MarkOpenings(const XMLItem& node, SPlankRec& wood, int face, CIntervalSet& occupied,
                    const CIntervalSet& freeAlong) {
    if (!openingsRead_) {
      CollectLayerOpenings(openings_, sortedOpenings_, layer_, layer_.Data().sources);
      openingsRead_ = true;
      for (std::size_t i = 0; i < openings_.size(); ++i) {
        KlgeoBox box{};
        openings_[i].outline.GetVertexBounds(box);
        openingSpans_.push_back({box.xMin, box.xMax, i});
        widestOpening_ = std::max(widestOpening_, box.xMax - box.xMin);
      }
      std::sort(openingSpans_.begin(), openingSpans_.end(),
                [](const SSpan& a, const SSpan& b) { return a.lo < b.lo; });
    }
    const int side = IndexToSide(face);
    const double woodLo = wood.box.xMin, woodHi = wood.box.xMax;
    // The openings whose extent meets the wood's, in the layer's order of openings.
    std::vector<std::size_t> near;
    const auto first = std::lower_bound(openingSpans_.begin(), openingSpans_.end(), woodLo - widestOpening_,
                                        [](const SSpan& span, double x) { return span.lo < x; });
    for (auto it = first; it != openingSpans_.end() && it->lo <= woodHi; ++it)
      if (it->hi >= woodLo) near.push_back(it->index);
    std::sort(near.begin(), near.end());
    CIntervalSet covered;
    bool added = false;
    for (const std::size_t index : near) {
      const SFrameElemOpening& opening = openings_[index];
      KlgeoBox ob{};
      opening.outline.GetVertexBounds(ob);
      const double lo = std::max(woodLo, ob.xMin), hi = std::min(woodHi, ob.xMax);
      if (hi - lo < kOpeningMinOverlap) continue;
      CIntervalSet part, already;
      part.Set(lo, hi);
      part.IntersectTo(covered, already);
      const double before = already.GetTotalLength(), overlap = hi - lo;
      if (before > overlap / 2 && before < 1) continue;
      covered.Add(lo, hi);
      CIntervalSet along, left;
      along.Set(Along(wood, lo), Along(wood, hi));
      along.IntersectTo(freeAlong, left);
      if (left.GetTotalLength() < 0.001) continue;

      const char* own = GetXmlAttrLang(node, opening.kind == 1 ? "doortext" : "windowtext");
      std::string text = own != nullptr ? own : "Opening [width]x[height]";
      text = Replace(text, "[width]", Length(opening.width));
      text = Replace(text, "[height]", Length(opening.height));
      text = Replace(text, "[id]", opening.id);

      std::unique_ptr<CFrameMcBase> mc = NewMarking(side, kMarkBitGenerated | kMarkBitTextDir);
      const char* line = node.GetAttr("line");
      if (line != nullptr && std::strcmp(line, "0") == 0) mc->par[10] = double(McInt(mc->par[10]) | kMarkBitNoLine);
      ReadOptions(*mc, node);
      SideBit(*mc);
      const double h = FaceHeight(wood, McInt(mc->par[8])) / 2;
      mc->par[2] = mc->par[4] = h;
      // The label centred on the overlap; moved to the nearer free place when it
      // meets the studs, as long as it stays inside the overlap.
      const double size = mc->par[7] != 0 ? mc->par[7] : 1;
      const double width = double(text.size() + 1) * size * 0.01 * kLabelFactor;
      const double a = along.Intervals().front().from, b = along.Intervals().front().to;
      const double middle = (a + b) / 2;
      double start = middle - width / 2;
      CIntervalSet label, meets;
      label.Set(start, start + width);
      if (label.IntersectTo(occupied, meets) > 0) {
        const double below = occupied.FindFreePlace(start, start + width, -1);
        const double above = occupied.FindFreePlace(start, start + width, 1);
        const double pick = std::fabs(below + width / 2 - middle) <= std::fabs(above + width / 2 - middle) ? below : above;
        if (pick >= a - kPlaceSlack && pick + width <= b + kPlaceSlack) start = pick;
      }
      occupied.Add(start, start + width);
      mc->par[1] = start;
      mc->par[3] = start + width;
      added = AddMarking(wood, std::move(mc), text) || added;
    }
    return added;
  }

  // The ID texts of the elements that meet the layer's element at its begin (1) and
  // end (2), each joined with blanks.
  void ReadNeighbours() {
    neighboursRead_ = true;
    if (layer_.owner == nullptr) return;
    std::vector<CFrameElemRelation> relations;
    CollectElemRelations(GetElemRelationMap(layer_.Ctx()), *layer_.owner, layer_, relations, true, 0.001);
    std::vector<std::string> seen[2];
    for (const CFrameElemRelation& r : relations) {
      const int kind = r.self.relType;
      if (kind != 1 && kind != 2) continue;
      GS::UniString stored;
      const GSErrCode err = HostDatabase_GetElementIdText(&r.self.guid, &stored);
      if (err != NoError) kl::ThrowAcadExceptionGuid(err, r.self.guid, "MakeElemMarkings(): the ID cannot be read");
      const std::string id = GS::FromUtf16(stored.ToUtf16(), CC_Default);
      if (id.empty()) continue;
      std::vector<std::string>& list = seen[kind - 1];
      if (std::find(list.begin(), list.end(), id) != list.end()) continue;
      list.push_back(id);
      std::string& joined = neighbourIds_[kind - 1];
      if (!joined.empty()) joined += ' ';
      joined += id;
    }
  }

  bool MarkNeighbours(const XMLItem& node, SPlankRec& wood, int face, CIntervalSet& occupied,
                      const CIntervalSet& freeAlong) {
    if (!neighboursRead_) ReadNeighbours();
    const double layerLength = layerBox_.xMax - layerBox_.xMin;
    const double bx = wood.x1 - layerBox_.xMin, ex = wood.x2 - layerBox_.xMin;
    // Which neighbours each end of the wood meets (0 none, 1 begin side, 2 end side).
    int atBegin = 0, atEnd = 0;
    if (ex >= bx) {
      if (bx < kNeighbourReach) atBegin = 1;
      if (ex > layerLength - kNeighbourReach) atEnd = 2;
    } else {
      if (bx > layerLength - kNeighbourReach) atBegin = 2;
      if (ex < kNeighbourReach) atEnd = 1;
    }
    const double length = wood.body.frame.L;
    const double textHeight = GetMarkTextHeight(node);
    const int side = IndexToSide(face);
    bool added = false;
    for (const bool begin : {true, false}) {
      const int which = begin ? atBegin : atEnd;
      if (which == 0 || neighbourIds_[which - 1].empty()) continue;
      const char* pattern = GetXmlAttrLang(node, begin ? "begtext" : "endtext");
      const std::string text =
          pattern != nullptr ? Replace(pattern, "[id]", neighbourIds_[which - 1]) : neighbourIds_[which - 1];
      if (text.empty()) continue;
      const double width = double(text.size() + 1) * textHeight * kLabelFactor * kNeighbourFactor;
      double start = 0;
      if (begin) {
        for (const Interval1D& iv : occupied.Intervals())
          if (iv.from <= start + width && iv.to > start) start = iv.to;
        if (start > 2 || start > length / 2) start = 0.05;
      } else {
        double end = length;
        const std::vector<Interval1D>& ivs = occupied.Intervals();
        for (auto it = ivs.rbegin(); it != ivs.rend(); ++it)
          if (end - width <= it->to && it->from < end) end = it->from;
        if (end < length - 2 || end < length / 2) end = length - 0.05;
        start = end - width;
      }
      CIntervalSet label, within;
      label.Set(start, start + width);
      label.IntersectTo(freeAlong, within);
      if (!(width < within.GetTotalLength() + 0.01)) continue;
      std::unique_ptr<CFrameMcBase> mc = NewMarking(side, kMarkBitGenerated | kMarkBitTextDir | kMarkBitNoLine);
      ReadOptions(*mc, node);
      SideBit(*mc);
      mc->par[2] = mc->par[4] = FaceHeight(wood, McInt(mc->par[8])) / 2 + 0.0011;
      mc->par[1] = start;
      mc->par[3] = start + width;
      occupied.Add(start, start + width);
      added = AddMarking(wood, std::move(mc), text) || added;
    }
    return added;
  }

  // --- joints ----------------------------------------------------------------------------------
  static const char* JointChar(const std::string& group) {
    static const struct {
      const char* prefix;
      const char* mark;
    } kGroups[] = {{"bottom", "="}, {"2ndbottom", "#"}, {"top", "+"}, {"2ndtop", "$"}};
    for (const auto& g : kGroups)
      if (group.compare(0, std::strlen(g.prefix), g.prefix) == 0) return g.mark;
    return "*";
  }

  void MarkJoints(const XMLItem& node) {
    for (auto& rec : recs_) rec->used = false;
    const char* own = node.GetAttr("text");
    for (std::size_t i = 0; i < recs_.size(); ++i) {
      SPlankRec& base = *recs_[i];
      if (base.used) continue;
      const CFramePlankFrame& a = base.body.frame;
      // The planks on the base's axis line, by their start along it.
      struct Member {
        SPlankRec* rec;
        double at;
        bool reversed;
      };
      std::vector<Member> chain;
      for (auto& other : recs_) {
        if (other->used) continue;
        const CFramePlankFrame& f = other->body.frame;
        const double cosine = f.X.Dot(a.X);
        if (std::fabs(cosine) < kCosOneDegree) continue;
        const bool reversed = cosine < 0;
        const FrameVec start = reversed ? f.E : f.S;
        const FrameVec d = start - a.S;
        const double at = d.Dot(a.X);
        if ((d - a.X * at).Length() > 0.001) continue;
        chain.push_back(Member{other.get(), at, reversed});
      }
      if (chain.size() < 2) continue;
      std::stable_sort(chain.begin(), chain.end(), [](const Member& x, const Member& y) { return x.at < y.at; });
      int count = 0;
      for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
        SPlankRec& p = *chain[k].rec;
        SPlankRec& r = *chain[k + 1].rec;
        const double lp = p.body.frame.L, gap = chain[k + 1].at - chain[k].at;
        if (gap < 0.9 * lp || gap > lp + 0.001) continue;
        p.used = r.used = true;
        ++count;
        std::string text;
        const std::string mark = own != nullptr ? own : JointChar(p.plank->group);
        for (int c = 0; c < count; ++c) text += mark;
        Clean(p);
        Clean(r);
        MarkJoint(node, p, chain[k].reversed, r, chain[k + 1].reversed, count, text);
      }
    }
  }

  static int FirstMarkingSide(SPlankRec& rec) {
    const CFrameMcList& list = rec.handler->GetMcList();
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i).Is(McCode::Marking)) {
        const int side = McInt(list.At(i).par[8]);
        if (side >= 1 && side <= 4) return side;
      }
    return 2;
  }

  void MarkJoint(const XMLItem& node, SPlankRec& p, bool pReversed, SPlankRec& r, bool rReversed, int count,
                 const std::string& text) {
    const double k = 0.02 * count;
    const int pSide = FirstMarkingSide(p);
    const Vec3D normal = p.body.faces[SideToIndex(pSide)].Normal();
    int rSide = 2;
    double best = -2;
    for (int i = 0; i < 4; ++i) {
      const double d = r.body.faces[i].Normal().Dot(normal);
      if (d > best + 1e-9) best = d, rSide = IndexToSide(i);
    }
    const double lp = p.body.frame.L, lr = r.body.frame.L;
    const struct {
      SPlankRec* rec;
      int side;
      double start;
    } marks[2] = {{&p, pSide, pReversed ? 0.1 : lp - 0.1 - k}, {&r, rSide, rReversed ? lr - 0.1 - k : 0.1}};
    for (const auto& m : marks) {
      std::unique_ptr<CFrameMcBase> mc = NewMarking(m.side, kMarkBitGenerated | kMarkBitTextDir | kMarkBitNoLine);
      ReadOptions(*mc, node);
      SideBit(*mc);
      mc->par[2] = mc->par[4] = FaceHeight(*m.rec, McInt(mc->par[8])) / 2 - 0.0011;
      mc->par[1] = m.start;
      mc->par[3] = m.start + k;
      AddMarking(*m.rec, std::move(mc), text);
    }
  }

  CFrameElem& layer_;
  const CFrameElemGeo& geo_;
  CklgeoPoly layerOutline_;
  KlgeoBox layerBox_{};
  std::vector<std::unique_ptr<SPlankRec>> recs_;
  double cellBase_ = 0;
  std::vector<std::vector<std::size_t>> cells_;
  std::set<const IFramePlankHandler*> cleaned_;  // membership only, never walked
  std::vector<SFrameElemOpening> openings_;
  std::vector<SFrameElemOpening*> sortedOpenings_;
  struct SSpan {
    double lo, hi;
    std::size_t index;
  };
  std::vector<SSpan> openingSpans_;  // by their lowest x
  double widestOpening_ = 0;
  bool openingsRead_ = false;
  std::string neighbourIds_[2];
  bool neighboursRead_ = false;
};

}  // namespace

double GetMarkTextHeight(const XMLItem& node) {
  const double size = node.GetAttrDouble("marksize", 0);
  return size != 0 && std::isfinite(size) ? size * 0.01 : 0.01;
}

void SetMarkingsAllPairs(bool on) { g_allPairs = on; }

void ArrangeMarkLabels(std::vector<SFrameMarkLabel>& labels, CIntervalSet& occupied, double length) {
  std::stable_sort(labels.begin(), labels.end(),
                   [](const SFrameMarkLabel& a, const SFrameMarkLabel& b) { return a.start < b.start; });
  double floor = 0;  // where the next label may start: after the last one laid
  for (SFrameMarkLabel& label : labels) {
    label.placed = false;
    const double width = label.width;
    if (!(width > 0) || width > length) continue;
    const double wanted = std::max(label.start, floor);
    // The nearest free place below the wanted start (towards the plate's begin),
    // else the nearest above it; a place is valid when the label stays after the
    // last one laid and inside the plate.
    double best = 0;
    bool found = false;
    int direction = -1;
    const double below = occupied.FindFreePlace(wanted, wanted + width, -1);
    if (below >= floor - 1e-9 && below + width <= length + 1e-9) {
      best = below;
      found = true;
    } else {
      const double above = occupied.FindFreePlace(wanted, wanted + width, 1);
      if (above >= floor - 1e-9 && above + width <= length + 1e-9) {
        best = above;
        found = true;
        direction = above > label.start + 1e-9 ? 1 : -1;
      }
    }
    if (!found) continue;
    label.start = best;
    label.direction = direction;
    label.placed = true;
    occupied.Add(best, best + width);
    floor = best + width;
  }
}

void MakeElemMarkings(CFrameElem& layer, const XMLItem& markings) {
  XMLItem node = markings;
  if (const char* ref = markings.GetAttr("ref")) node = FindPreset(ref);
  if (layer.Planks() == nullptr) return;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    CMarkingRun run(layer);
    run.Prepare();
    run.Pass(node);
    // New IDs from the renumbering are marked again with the next pass.
    if (pass + 1 == kMaxPasses || !RenumberLayerPlanks(layer, 1)) break;
  }
}
