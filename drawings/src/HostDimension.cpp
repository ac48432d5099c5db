// The host element of a drawing's dimension line (Drawings/HostDimension.hpp).
#include "Drawings/HostDimension.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/UiServices.hpp"
#include "KlLua/XmlToElem.hpp"
#include "SpXml/XMLException.hpp"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
// A hotspot's foot this near the point's position along the line qualifies.
constexpr double kAlongTolerance = 0.0001;
// Hotspots outside the measured outline lose to any inside it.
constexpr double kOutsidePenalty = 10000.0;
// Points of an earlier build this near along the line are the same points.
constexpr double kSamePoints = 0.0001;
// A reused line this far off the new one moves when asked.
constexpr double kLineMoved = 0.001;
// An angle's direction shorter than this has none.
constexpr double kShortDirection = 1e-5;

// A number attribute; false when absent. One that is not a finite number is an
// XMLException naming it: a turned text at an angle of no value has no place.
bool NumberAttr(const XMLItem& node, const char* name, double& value) {
  if (node.IsEmpty()) return false;
  const char* text = node.GetAttr(name);
  if (text == nullptr) return false;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || !std::isfinite(v)) XMLException::Throw(node, "Bad number in attribute %s: %s", name, text);
  value = v;
  return true;
}

// Inside the outline or on its boundary (within 1e-9).
bool InsideOrOn(const std::vector<API_Coord>& outline, double x, double y) {
  const std::size_t n = outline.size();
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const API_Coord& a = outline[i];
    const API_Coord& b = outline[j];
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len = std::hypot(ex, ey);
    if (len > 0) {
      const double t = ((x - a.x) * ex + (y - a.y) * ey) / (len * len);
      const double across = std::fabs((x - a.x) * ey - (y - a.y) * ex) / len;
      if (t >= -1e-9 && t <= 1 + 1e-9 && across <= 1e-9) return true;
    }
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * ex / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

// The element a point is attached to: the reference, else the element its head
// names as the host has it; false when there is none (or it is gone). A host that
// cannot read it fails the dimension (kl::CAcadException): the point would stay
// free where the element stands.
bool Candidate(const SFrameHostDimArgs& args, const SFrameDimPoint& p, HostElementRecord& out) {
  if (args.reference != nullptr) {
    out = *args.reference;
    return true;
  }
  if (IsNullGuid(p.elem.guid)) return false;
  const GSErrCode err = kl::GetElemByGuid(p.elem.typeID, p.elem.guid, out);
  if (err == APIERR_BADID || err == APIERR_DELETED) return false;
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, p.elem.guid, "The measured element cannot be read");
  return true;
}

// The element's hotspots as the host gives them; a host failure is thrown
// (kl::CAcadException), never taken for an element without hotspots.
void HotspotsOf(const HostElementRecord& record, std::vector<kl::ElemHotspot>& out) {
  out.clear();
  GSHandle list = nullptr;
  struct Holder {
    GSHandle& h;
    ~Holder() { BMKillHandle(&h); }
  } holder{list};
  if (record.header.typeID == HostElemType::Object) {
    Int32 count = 0;
    if (const GSErrCode err = HostLibPartGetHotspots(record.object.libInd, &record.header.guid, &count, &list);
        err != NoError)
      kl::ThrowAcadExceptionGuid(err, record.header.guid, "The measured element's hotspots cannot be read");
    const std::size_t n = list != nullptr ? std::size_t(BMGetHandleSize(list)) / sizeof(HostLibPartHotspot) : 0;
    for (std::size_t i = 0; i < n; ++i) {
      const HostLibPartHotspot& h = reinterpret_cast<const HostLibPartHotspot*>(*list)[i];
      kl::ElemHotspot e{};
      std::memcpy(e.libPartData, &h, sizeof e.libPartData);
      std::memcpy(&e.x, reinterpret_cast<const UInt8*>(&h) + 24, 2 * sizeof(double));
      e.neig = h.neig;
      if (const GSErrCode err = HostUtility_NeigToCoord(&h.neig, &e.coord); err != NoError)
        kl::ThrowAcadExceptionGuid(err, record.header.guid, "The measured element's hotspots cannot be read");
      out.push_back(e);
    }
    return;
  }
  if (const GSErrCode err = HostElementGetHotspots(&record.header.guid, &list); err != NoError)
    kl::ThrowAcadExceptionGuid(err, record.header.guid, "The measured element's hotspots cannot be read");
  const std::size_t n = list != nullptr ? std::size_t(BMGetHandleSize(list)) / sizeof(HostElemHotspot) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    const HostElemHotspot& h = reinterpret_cast<const HostElemHotspot*>(*list)[i];
    kl::ElemHotspot e{};
    e.neig = h.neig;
    e.coord = h.coord;
    e.x = h.coord.x;
    e.y = h.coord.y;
    out.push_back(e);
  }
}

// Attaches the point to the candidate's nearest qualifying hotspot: its foot within
// 0.0001 of the point's position along the line, the distance from the line counted
// with a penalty when the point has an outline the hotspot is not inside or on.
void Attach(const CFrameDimPoints& line, const SFrameDimPoint& p, const HostElementRecord& candidate,
            HostDimPoint& out) {
  std::vector<kl::ElemHotspot> spots;
  HotspotsOf(candidate, spots);
  const API_Coord n{-line.Direction().y, line.Direction().x};
  double best = 1e100;
  const kl::ElemHotspot* chosen = nullptr;
  for (const kl::ElemHotspot& h : spots) {
    const double x = h.coord.x, y = h.coord.y;
    if (std::fabs(line.PositionOf(x, y) - p.pos) > kAlongTolerance) continue;
    double d = std::fabs((x - line.Start().x) * n.x + (y - line.Start().y) * n.y);
    if (!p.outline.empty() && !InsideOrOn(p.outline, x, y)) d += kOutsidePenalty;
    if (d < best) {
      best = d;
      chosen = &h;
    }
  }
  if (chosen == nullptr) return;
  out.free = 0;
  out.elemType = candidate.header.typeID;
  out.elemGuid = candidate.header.guid;
  out.hotspotIndex = chosen->neig.inIndex;
  out.specialHotspot = chosen->neig.hotspotKind == 2 || chosen->neig.hotspotKind == 4 ? 1 : 0;
}

void SetCustomText(HostDimPoint& p, const std::string& text) {
  p.customText = 1;
  const std::string cut = CutUtf8(text, sizeof p.text - 1);
  std::memset(p.text, 0, sizeof p.text);
  std::memcpy(p.text, cut.data(), cut.size());
}

double DrawingScale() {
  double scale = 0;
  if (HostDatabase_GetDrawingScale(&scale) != NoError || !(scale > 0)) scale = 50;
  return scale;
}

// The texts turned by textrot and set beside the line (the default offset on the
// side a reader of a turned text expects: negated for steep lines).
void RotateTexts(const HostElementRecord& record, const CFrameDimPoints& line, const XMLItem& def, double textrot,
                 double f, std::vector<HostDimPoint>& points) {
  const double dx = line.Direction().x, dy = line.Direction().y;
  double c = 0;
  if (!NumberAttr(def, "textrotoffx", c)) {
    c = -0.75 * DrawingScale() * record.dimension.textSize * 0.001;
    if (std::fabs(dy * f) > 0.5) c = -c;
  }
  double e = 0;
  const bool along = NumberAttr(def, "textrotoffy", e);
  for (HostDimPoint& p : points) {
    const double pos = line.PositionOf(p.loc.x, p.loc.y);
    API_Coord at{line.Start().x + dx * pos + c * f * dy, line.Start().y + dy * pos - c * f * dx};
    if (along) at = API_Coord{at.x + e * f * dx, at.y + e * f * dy};
    p.fixedPos = 1;
    p.textAngle = textrot;
    p.textPos = at;
  }
}

struct Memo {
  HostElementMemo memo{};
  ~Memo() { kl::DisposeElemMemo(memo); }
};

// The positions of the points along the line, in order.
std::vector<double> Positions(const CFrameDimPoints& line, const std::vector<HostDimPoint>& points) {
  std::vector<double> out;
  for (const HostDimPoint& p : points) out.push_back(line.PositionOf(p.loc.x, p.loc.y));
  std::sort(out.begin(), out.end());
  return out;
}

// Reuses the earlier build's dimension when its points lie where the new ones do
// (compared along the new line within 0.0001, each list sorted by exact position);
// moves its line onto the new one when asked and it lies off it.
bool Reuse(const HostElementRecord& record, const CFrameDimPoints& line, const std::vector<HostDimPoint>& points,
           const SFrameHostDimArgs& args, SFrameHostDimResult& out) {
  HostElementRecord old{};
  if (kl::GetElemByGuid(HostElemType::Dimension, args.previous, old) != NoError) return false;
  Memo memo;
  if (HostElementGetMemo(&args.previous, &memo.memo, HostMemoMask::DimensionPoints) != NoError) return false;
  const std::size_t n =
      memo.memo.dimPoints != nullptr ? std::size_t(BMGetHandleSize(memo.memo.dimPoints)) / sizeof(HostDimPoint) : 0;
  if (n != points.size() || Int32(n) != old.dimension.pointCount) return false;
  std::vector<HostDimPoint> oldPoints(n);
  if (n > 0) std::memcpy(oldPoints.data(), *memo.memo.dimPoints, n * sizeof(HostDimPoint));
  const std::vector<double> a = Positions(line, points), b = Positions(line, oldPoints);
  for (std::size_t i = 0; i < n; ++i)
    if (std::fabs(a[i] - b[i]) > kSamePoints) return false;
  out.reused = true;
  out.guid = args.previous;
  const API_Coord nrm{-line.Direction().y, line.Direction().x};
  const double off = (old.dimension.refC.x - line.Start().x) * nrm.x + (old.dimension.refC.y - line.Start().y) * nrm.y;
  if (!args.moveLine || std::fabs(off) <= kLineMoved) return true;
  old.dimension.refC = record.dimension.refC;
  old.dimension.direction = record.dimension.direction;
  old.dimension.dirCode = record.dimension.dirCode;
  for (std::size_t i = 1; i < n; ++i) oldPoints[i].fixedPos = 0;
  HostElementMask mask{};
  std::memset(&mask.dimension.refC, 0xFF, sizeof mask.dimension.refC);
  std::memset(&mask.dimension.direction, 0xFF, sizeof mask.dimension.direction);
  std::memset(&mask.dimension.dirCode, 0xFF, sizeof mask.dimension.dirCode);
  Memo changed;
  changed.memo.dimPoints = BMAllocateHandle(GSSize(n * sizeof(HostDimPoint)), 0, 0);
  if (changed.memo.dimPoints == nullptr) return true;  // kept as it was
  if (n > 0) std::memcpy(*changed.memo.dimPoints, oldPoints.data(), n * sizeof(HostDimPoint));
  const GSErrCode err = HostElementChange(&old, &mask, &changed.memo, HostMemoMask::DimensionPoints, true);
  if (err != NoError) out.error = err;
  return true;
}

}  // namespace

std::string CutUtf8(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  // Step back over continuation bytes to the start of the character that would be split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string DimValueText(double length) {
  char text[64] = {0};
  FormatUnitValue(length, 0, text, sizeof text, kUnitsDimensions);
  return CutUtf8(text, 63);
}

std::vector<HostDimPoint> FrameHostDimPoints(const HostElementRecord& record, const CFrameDimPoints& line,
                                             const SFrameHostDimArgs& args, Int32& unattached) {
  unattached = 0;
  const bool atScale = args.zoom == 1.0;
  const std::vector<SFrameDimPoint>& pts = line.Points();
  std::vector<HostDimPoint> out;
  for (std::size_t j = 0; j < pts.size(); ++j) {
    const SFrameDimPoint& p = pts[j];
    HostDimPoint h{};
    h.loc = API_Coord{p.x, p.y};
    h.free = 1;
    h.witnessKind = record.dimension.witnessKind;
    h.witnessGap = record.dimension.witnessGap;
    const bool emptied = j > 0 && pts[j - 1].nextEmpty;
    if (emptied) SetCustomText(h, "");
    HostElementRecord candidate{};
    if (atScale && Candidate(args, p, candidate)) Attach(line, p, candidate, h);
    if ((args.reference != nullptr || p.elem.typeID != 0) && h.free != 0) ++unattached;
    // Off scale the host would measure the drawing, not the model: the model's
    // length is written. A segment left empty on purpose stays empty.
    if (!atScale && !emptied) {
      const double from = record.dimension.cumulative == 0 && j > 0 ? pts[j - 1].pos : 0.0;
      SetCustomText(h, DimValueText((p.pos - from) / args.zoom));
    }
    out.push_back(h);
  }
  double textrot = 0;
  if (NumberAttr(args.definition, "textrot", textrot))
    RotateTexts(record, line, args.definition, textrot * kDegree, args.textOffsetFactor, out);
  return out;
}

SFrameHostDimResult CreateHostDimension(HostElementRecord& record, const CFrameDimPoints& line,
                                        const SFrameHostDimArgs& args) {
  SFrameHostDimResult out;
  if (record.header.typeID != HostElemType::Dimension) {
    if (args.armLines) {
      const HostAngleDimensionPart& a = record.angleDimension;
      const XMLItem settings = args.defaults.IsEmpty() ? XMLItem() : args.defaults.GetChildByName("line");
      out.arms.push_back(CreateDrawingLine(record, a.centre, a.arm1, settings, args.projBase));
      out.arms.push_back(CreateDrawingLine(record, a.centre, a.arm2, settings, args.projBase));
    }
    return out;
  }
  SFrameHostDimArgs use = args;
  if (args.zoom != 1.0) use.reference = nullptr;
  std::vector<HostDimPoint> points;
  try {
    points = FrameHostDimPoints(record, line, use, out.unattached);
  } catch (const kl::CAcadException& e) {
    out.error = kl::ErrorCodeOr(e, APIERR_GENERAL);
    return out;
  }
  const double f = args.textOffsetFactor;
  const API_Coord dir = line.Direction();
  record.dimension.refC = line.Start();
  record.dimension.direction = API_Coord{dir.x * f, dir.y * f};
  record.dimension.dirCode = std::fabs(dir.y * f) < 0.00001   ? HostDimDir::Horizontal
                             : std::fabs(dir.x * f) < 0.00001 ? HostDimDir::Vertical
                                                              : HostDimDir::Free;
  record.dimension.pointCount = Int32(points.size());
  if (!IsNullGuid(args.previous) && Reuse(record, line, points, args, out)) return out;
  Memo memo;
  memo.memo.dimPoints = BMAllocateHandle(GSSize(points.size() * sizeof(HostDimPoint)), 0, 0);
  if (memo.memo.dimPoints == nullptr) {
    out.error = APIERR_MEMFULL;
    return out;
  }
  if (!points.empty()) std::memcpy(*memo.memo.dimPoints, points.data(), points.size() * sizeof(HostDimPoint));
  record.header.guid = API_Guid{};
  const GSErrCode err = HostElementCreate(&record, &memo.memo);
  if (err != NoError) {
    out.error = err;
    return out;
  }
  out.created = true;
  out.guid = record.header.guid;
  return out;
}

API_Guid CreateDrawingLine(const HostElementRecord& source, const API_Coord& start, const API_Coord& end,
                           const XMLItem& settings, const XMLItem& projBase) {
  HostElementRecord line{};
  line.header.typeID = HostElemType::Line;
  line.header.floorInd = source.header.floorInd;
  line.header.layer = source.header.layer;
  line.line.pen = 1;
  line.line.ltypeInd = 1;
  line.line.begC = start;
  line.line.endC = end;
  for (const XMLItem& node : {projBase, settings}) ApplyElemSettings(line, node);
  if (const GSErrCode err = HostElementCreate(&line, nullptr); err != NoError)
    kl::ThrowAcadException(err, "CreateLine");
  return line.header.guid;
}

void ApplyElemSettings(HostElementRecord& record, const XMLItem& node) {
  if (node.IsEmpty()) return;
  kl::CAcadXmlToElem converter;
  converter.Init(&record, nullptr);
  converter.ParseChildren(node, false);
  converter.Finish();
}

HostElementRecord AngleDimensionRecord(Int16 story, Int32 layer, const API_Coord& centre, const API_Coord& dir,
                                       double t, double r, const XMLItem& node, const XMLItem& projBase) {
  HostElementRecord record{};
  record.header.typeID = HostElemType::AngleDimension;
  if (const GSErrCode err = HostElementGetDefaults(&record, nullptr); err != NoError)
    kl::ThrowAcadException(err, "AngleDimensionRecord: the angle dimension's defaults");
  record.header.floorInd = story;
  if (layer > 0) record.header.layer = layer;
  HostAngleDimensionPart& a = record.angleDimension;
  a.radius = r;
  for (const XMLItem* settings : {&projBase, &node}) ApplyElemSettings(record, *settings);
  const double length = std::hypot(dir.x, dir.y);
  const API_Coord u = length < kShortDirection ? API_Coord{0, 0} : API_Coord{dir.x / length, dir.y / length};
  const auto turned = [&](double by) {
    const double c = std::cos(by), s = std::sin(by);
    return API_Coord{centre.x + r * (u.x * c - u.y * s), centre.y + r * (u.x * s + u.y * c)};
  };
  a.centre = centre;
  a.arm1 = turned(0);
  a.arm2 = turned(t);
  a.textPoint = turned(t / 2);
  return record;
}
