// A deck laid in rows (Boards/BoardLayout.hpp, the request's "stagger"): rows of the
// nominal board's height stacked along the studs (the joists) from the bottom of the
// area, each row laid from its left end with boards across the joists, every end
// joint on a joist's centre line and the end joints of neighbouring rows apart.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include "Boards/BoardLayout.hpp"

namespace {

// Joints this close are one joint.
constexpr double kSameJoint = 0.001;
// A stud this far past a board's end still takes the board (as in the column search).
constexpr double kReach = 0.002;
// A stud stopping this little short of a row's end still runs through the row: a
// joist stops at the rim or trimmer across its end, which bears the joint's end.
constexpr double kStudEndSlack = 0.1;
// Less than this across is no piece.
constexpr double kMinPiece = 0.01;
// A piece narrower than this is a strip that breaks: no joint is placed to make one,
// and a row's last piece that would be one moves the joint before it back a stud.
constexpr double kNarrowPiece = 0.1;

KlgeoBox BoxOf(const CklgeoPoly& p) { return {p.desc.xMin, p.desc.yMin, p.desc.xMax, p.desc.yMax}; }

double AreaOf(const CklgeoPoly& p) {
  double a = 0;
  return p.GetArea(a) ? std::fabs(a) : 0;
}

class CDeckRows {
 public:
  explicit CDeckRows(const CFrameLayoutRequest& req) : req_(req), studs_(req.studs) {
    KlgeoBox area{};
    if (req.areaPolygon.IsFinished()) area = BoxOf(req.areaPolygon);
    else req.toCover.GetBounds(area);
    AddEdgeStuds(studs_, area);
    w_ = req.types.front().width;
    h_ = req.types.front().height;
    stagger_ = std::isfinite(req.stagger) ? std::fmod(req.stagger, w_) : 0;
  }

  CFrameLayoutResult Run() {
    CFrameLayoutResult result;
    KlgeoBox bounds{};
    req_.toCover.GetBounds(bounds);
    double total = 0;
    for (const CklgeoPoly& p : req_.toCover) total += AreaOf(p);
    std::vector<double> previous;
    const long rows = long((bounds.yMax - bounds.yMin) / h_) + 2;
    for (long r = 0; r < rows; ++r) {
      const double y0 = bounds.yMin + double(r) * h_, y1 = std::min(y0 + h_, bounds.yMax);
      if (!(y1 - y0 >= kMinPiece)) break;
      const double phase = std::fmod(double(r) * stagger_, w_);
      std::vector<double> joints;
      for (const CklgeoPoly& part : RowParts(bounds, y0, y1)) LayPart(part, y0, y1, phase, previous, joints, result);
      previous = std::move(joints);
    }
    double placed = 0;
    for (const CklgeoPoly& p : result.pieces) placed += AreaOf(p);
    result.rating.count = int(result.pieces.size());
    result.rating.remainingArea = std::max(0.0, total - placed);
    result.complete = true;
    return result;
  }

 private:
  // The parts of the area to cover within the row, from left to right.
  std::vector<CklgeoPoly> RowParts(const KlgeoBox& bounds, double y0, double y1) const {
    CklgeoPoly strip;
    std::vector<CklgeoPoly> parts;
    if (!strip.SetRect(bounds.xMin - 1, y0, bounds.xMax + 1, y1)) return parts;
    for (const CklgeoPoly& p : req_.toCover) {
      CklgeoPolyResultList cut;
      Int16 err = 0;
      if (!CklgeoPoly::Intersection(p, strip, cut, err, nullptr, true)) continue;
      for (size_t k = 0; k < cut.size(); ++k)
        if (cut[k].desc.xMax - cut[k].desc.xMin >= kMinPiece) parts.push_back(cut[k]);
    }
    std::sort(parts.begin(), parts.end(), [](const CklgeoPoly& a, const CklgeoPoly& b) {
      return a.desc.xMin != b.desc.xMin ? a.desc.xMin < b.desc.xMin : a.desc.yMin < b.desc.yMin;
    });
    return parts;
  }

  // The farthest stud in (from, to] running through the row (up to kStudEndSlack
  // short of it) that is no end joint of the previous row; NaN when there is none.
  double JointStud(double from, double to, double y0, double y1, const std::vector<double>& previous) const {
    double best = std::numeric_limits<double>::quiet_NaN();
    for (const CFrameBoardingStud& s : studs_) {
      const double x = s.X();
      if (x <= from || x > to || !(std::isnan(best) || x > best)) continue;
      const double lo = std::max(y0, std::min(s.line.y1, s.line.y2)), hi = std::min(y1, std::max(s.line.y1, s.line.y2));
      if (hi - lo < y1 - y0 - kStudEndSlack) continue;
      if (std::any_of(previous.begin(), previous.end(), [x](double p) { return std::fabs(p - x) < kSameJoint; }))
        continue;
      best = x;
    }
    return best;
  }

  // The end joints of one part of a row: the first board reaches `phase` short of a
  // full board (the row's stagger), each joint on the farthest stud a board reaches.
  std::vector<double> Joints(double x0, double x1, double y0, double y1, double phase,
                             const std::vector<double>& previous) const {
    std::vector<double> joints;
    double x = x0, target = x0 + w_ - phase;
    for (long guard = long((x1 - x0) / kNarrowPiece) + 2; guard > 0 && x1 > target + kReach; --guard) {
      double j = JointStud(x + kNarrowPiece, target + kReach, y0, y1, previous);
      // A staggered first board that meets no stud is laid whole; a board that
      // meets none at all ends where it ends, on no stud.
      if (std::isnan(j) && target < x + w_ - kSameJoint) {
        target = x + w_;
        continue;
      }
      if (std::isnan(j)) j = target;
      joints.push_back(j);
      x = j;
      target = x + w_;
    }
    if (!joints.empty() && x1 - joints.back() < kNarrowPiece) {
      const double before = joints.size() > 1 ? joints[joints.size() - 2] : x0;
      const double j = JointStud(before + kNarrowPiece, joints.back() - kSameJoint, y0, y1, previous);
      if (!std::isnan(j) && x1 - j <= w_ + kReach) joints.back() = j;
    }
    return joints;
  }

  void LayPart(const CklgeoPoly& part, double y0, double y1, double phase, const std::vector<double>& previous,
               std::vector<double>& rowJoints, CFrameLayoutResult& result) const {
    const KlgeoBox box = BoxOf(part);
    std::vector<double> ends{box.xMin};
    for (double j : Joints(box.xMin, box.xMax, y0, y1, phase, previous)) {
      ends.push_back(j);
      rowJoints.push_back(j);
    }
    ends.push_back(box.xMax);
    for (size_t k = 0; k + 1 < ends.size(); ++k) {
      CklgeoPoly board;
      if (!board.SetRect(ends[k], y0, ends[k + 1], y1)) continue;
      CklgeoPolyResultList pieces;
      Int16 err = 0;
      if (!CklgeoPoly::Intersection(part, board, pieces, err, nullptr, true)) continue;
      for (size_t m = 0; m < pieces.size(); ++m) result.pieces.push_back(pieces[m]);
    }
  }

  const CFrameLayoutRequest& req_;
  std::vector<CFrameBoardingStud> studs_;
  double w_ = 0, h_ = 0, stagger_ = 0;
};

}  // namespace

CFrameLayoutResult RunDeckLayout(const CFrameLayoutRequest& request) {
  if (request.types.empty()) return CFrameLayoutResult();
  return CDeckRows(request).Run();
}

double ReadDeckStagger(const XMLItem& boarding) {
  const char* text = boarding.IsEmpty() ? nullptr : boarding.GetAttr("stagger");
  if (text == nullptr) return 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  while (end != nullptr && *end == ' ') ++end;
  if (end == text || end == nullptr || *end != '\0' || !std::isfinite(value) || value < 0)
    throw std::runtime_error(std::string("Boarding \"stagger\" must be a length of 0 or more, is ") + text);
  return value;
}
