// Line groups: a type's "linegroup" lays planks along the lines of a face. Each line
// gets a kind name ("horizontaltop", "vertical", ...), the group's "planks" rules pick
// lines by those names, offset them, trim them to meet at the corners, lengthen them
// and make one plank per rule and line; a "jamb" group makes a second pass over the
// lines with a jamb depth for the boards inside the reveal.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Cladding/CoverHandler.hpp"
#include "Cladding/CoverPlanks.hpp"
#include "Cladding/CoverTypes.hpp"
#include "CoverGeom.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHelpers.hpp"
#include "Plank/PlankTimber.hpp"

using namespace covergeom;

namespace {

// Lines meet within this distance.
constexpr double kJoinDistance = 0.01;

// Entry i belongs to line i of the pass. It holds the shifted line and the rule that picked it
// last; the entry counts just when picked is set.
struct Laid {
  Seg seg;
  XMLItem rule;
  bool picked = false;
};

// A missing attribute reads as an empty string, so a test against "0" is met just by an explicit
// 0.
std::string Attr(const XMLItem& node, const char* name) {
  const char* v = node.GetAttr(name);
  return v != nullptr ? v : "";
}

// Every other line of the same combined-piece state starting (index + 1) or ending
// (-(index + 1)) within 0.01 of the point.
std::size_t CollectEndJoins(const Pt& p, const std::vector<CFrameCoverLine>& lines, std::size_t own,
                            std::vector<int>& out, bool clear) {
  if (clear) out.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const CFrameCoverLine& l = lines[i];
    if (i == own || l.IsCombined() != lines[own].IsCombined()) continue;
    if (std::hypot(l.x1 - p.x, l.y1 - p.y) < kJoinDistance) out.push_back(int(i + 1));
    if (std::hypot(l.x2 - p.x, l.y2 - p.y) < kJoinDistance) out.push_back(-int(i + 1));
  }
  return out.size();
}

// Every other line of the same combined-piece state whose line passes within 0.01 of
// the point, its foot at least 0.01 inside both of its ends.
std::size_t CollectLinesThrough(const Pt& p, const std::vector<CFrameCoverLine>& lines, std::size_t own,
                                std::vector<int>& out, bool clear) {
  if (clear) out.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const CFrameCoverLine& l = lines[i];
    if (i == own || l.IsCombined() != lines[own].IsCombined()) continue;
    const Seg s = SegOf(l);
    if (!s.valid || std::fabs(s.Dist(p.x, p.y)) > kJoinDistance) continue;
    const double t = s.Pos(p.x, p.y);
    // Ends are left out here because CollectEndJoins reports them, so the two functions together
    // cover a whole line.
    if (t >= kJoinDistance && t <= s.len - kJoinDistance) out.push_back(int(i + 1));
  }
  return out.size();
}

// Whether the segment lies inside or on one of the outlines without crossing it.
bool InsideOutline(const CklgeoPolyList& outlines, const Seg& s) {
  for (const CklgeoPoly& o : outlines) {
    // Both ends must lie in the same outline; a segment reaching from one outline into another
    // does not pass.
    if (!o.IsPointInside(s.bx, s.by, true) || !o.IsPointInside(s.ex, s.ey, true)) continue;
    std::vector<Seg2D> pieces;
    o.ClipLine(s.bx, s.by, s.ex, s.ey, pieces, false, true, true, 0.0);
    double inside = 0;
    for (const Seg2D& p : pieces) inside += std::hypot(p.x2 - p.x1, p.y2 - p.y1);
    // Ends alone would accept a line across a notch. With a length of 2.0 and 0.4 of it over the
    // notch, the clipped pieces add up to 1.6, and the outline is refused.
    if (inside >= s.len - 1e-6) return true;
  }
  return false;
}

// A positive d moves to the right of the direction: (0,0)-(1,0) with d = 0.1 becomes
// (0,-0.1)-(1,-0.1). A segment too short to be valid has a zero direction and stays in place.
Seg Shifted(const Seg& s, double d) {
  // Right-hand normal (uy, -ux).
  return MakeSeg(s.bx + s.uy * d, s.by - s.ux * d, s.ex + s.uy * d, s.ey - s.ux * d);
}

class LineGroupRun {
 public:
  LineGroupRun(CFrameCoverPlankList& list, const XMLItem& group, const XMLItem& type,
               const CFrameCoverToolSettings& settings)
      : list_(list), face_(list.Face()), group_(group), type_(type), settings_(settings),
        plane_(face_.plane.ToPlanePoly()) {}

  void Run() {
    // The working line set: the face's lines, or its combine group joined by the
    // group's own rules (set-type rules first, then the plain ones).
    CFrameCoverLines::CGeo working = face_.geo;
    std::vector<CFrameCoverLine> beforePlain;
    bool plainRan = false;
    const XMLItem combine = group_.GetChildByPath("combinelines");
    if (!combine.IsEmpty()) {
      CFrameCoverCombineRules rules;
      list_.Types().ReadCombineRules(combine, true, rules);
      std::vector<CFrameCoverLines::CGeo> copies;
      for (const auto& g : face_.combined) copies.push_back(*g);
      // A face without combined copies works on its own geometry; the joining loops then have
      // nothing to add.
      if (copies.empty()) copies.push_back(face_.geo);
      std::vector<bool> done(copies.size(), false);
      auto log = [&](const char* text) { list_.Ctx().Log(nullptr, text); };
      // A copy joined in this round is marked done so that the plain round below does not add it
      // again. The lines are saved between the two rounds, since the second pass of a jamb group
      // needs them without the plain joins.
      for (std::size_t k = 1; k < copies.size(); ++k)
        if (copies[0].Combine(copies[k], rules, 1, false, log)) done[k] = true;
      plainRan = copies.size() > 1;
      beforePlain = copies[0].lines;
      for (std::size_t k = 1; k < copies.size(); ++k)
        if (!done[k] && copies[0].Combine(copies[k], rules, 0, true, log)) done[k] = true;
      working = copies[0];
    }
    // Free and the lengthening in Pass ask this geometry whether an end runs on into an opening.
    // It points to a local of Run, so it is valid just until Run returns.
    working_ = &working;
    const char* kind = group_.GetAttr("type");
    jamb_ = kind != nullptr && std::strcmp(kind, "jamb") == 0;
    if (jamb_) {
      // The outlines are gathered before Pass adds planks, so they come from records already in
      // the list. Second-pass boards and boards on combined lines are left out.
      for (const CFrameCoverPlank& r : list_.records) {
        if (r.pass != 0 || (r.line && r.line->IsCombined())) continue;
        CFramePlankBody body(r.plank);
        CklgeoPoly outline;
        if (body.GetFaceOutline(plane_, outline, false)) jambOutlines_.AddMerged(outline);
      }
    }
    Pass(1, working.lines);
    if (jamb_) Pass(2, plainRan ? beforePlain : working.lines);
  }

 private:
  // Combined lines pass whatever the rule says about doors and windows; other lines are refused
  // just when the rule has an explicit "0" for their kind.
  bool Admits(const XMLItem& rule, const CFrameCoverLine& line) const {
    if (line.IsCombined()) return true;
    if (line.kind == kCoverLineDoor) return Attr(rule, "door") != "0";
    return Attr(rule, "window") != "0";
  }

  // An absent expression counts as 0. The others are evaluated with the symbols of the current
  // line, so LineSymbols must run first for each line.
  double Expr(const XMLItem& rule, const char* name) {
    const char* text = rule.GetAttr(name);
    return text != nullptr ? eval_.EvalX(text) : 0.0;
  }

  void LineSymbols(const CFrameCoverLine& line) {
    eval_.SetAngle(line.x2 - line.x1, line.y2 - line.y1);
    eval_.jambDepth = line.jamb;
    eval_.wallDistance = face_.side.distance;
  }

  // Whether the end continues into the openings or meets a grouped line or the
  // inside of another line (the end is then not free).
  bool Free(const std::vector<CFrameCoverLine>& lines, const std::vector<Laid>& laid, std::size_t i, bool atStart,
            double reach) const {
    const CFrameCoverLine& l = lines[i];
    const Pt p = atStart ? Pt{l.x1, l.y1} : Pt{l.x2, l.y2};
    const Pt q = atStart ? Pt{l.x2, l.y2} : Pt{l.x1, l.y1};
    if (working_->EndRunsInside(q.x, q.y, p.x, p.y, reach)) return false;
    std::vector<int> joins;
    CollectEndJoins(p, lines, i, joins, true);
    for (int j : joins) {
      const Laid& other = laid[std::size_t(std::abs(j) - 1)];
      if (other.picked && !Attr(other.rule, "group").empty()) return false;
    }
    return CollectLinesThrough(p, lines, i, joins, true) == 0;
  }

  bool OnOtherLine(const std::vector<CFrameCoverLine>& lines, std::size_t i, const Pt& p) const {
    std::vector<int> found;
    return CollectEndJoins(p, lines, i, found, true) != 0 || CollectLinesThrough(p, lines, i, found, true) != 0;
  }

  void Pass(int pass, const std::vector<CFrameCoverLine>& lines) {
    // The position of the pass's first record is kept in the list before any plank is added.
    list_.passStart = list_.records.size();
    double reach = 0;
    std::vector<Laid> laid(lines.size());
    std::vector<std::string> names(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) names[i] = face_.GetLineKindName(lines[i]);
    std::vector<XMLItem> rules;
    for (Int32 c = 0, n = group_.GetChildCount(); c < n; ++c) {
      const XMLItem child = group_.GetChild(c);
      if (child.GetName() != nullptr && std::strcmp(child.GetName(), "planks") == 0 && child.GetAttr("type") != nullptr)
        rules.push_back(child);
    }
    // The second pass takes plain lines with a jamb depth of at least 0.001; the first takes them
    // all.
    auto eligible = [&](std::size_t i) {
      return pass == 1 || (lines[i].jamb >= 0.001 && !lines[i].IsCombined());
    };
    // Picking: a later rule that picks the same line replaces the entry.
    for (const XMLItem& rule : rules) {
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!eligible(i) || !MatchAnyOf(names[i].c_str(), rule.GetAttr("type")) || !Admits(rule, lines[i])) continue;
        LineSymbols(lines[i]);
        const double off = Expr(rule, "lineoff");
        const Seg s = SegOf(lines[i]);
        laid[i].seg = s.len < 0.00001 ? MakeSeg(lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2) : Shifted(s, off);
        laid[i].rule = rule;
        laid[i].picked = true;
        // reach is the largest shift to the left, from negative offsets: a lineoff of -0.05 gives
        // 0.05. The tests for ends running into openings must look at least that far.
        reach = std::max(reach, -off);
      }
    }
    // Corners: a laid line's end on another picked line meets that line's laid line.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!laid[i].picked) continue;
      for (std::size_t j = 0; j < lines.size(); ++j) {
        if (j == i || !laid[j].picked || lines[j].IsCombined()) continue;
        const Seg m = SegOf(lines[j]);
        if (!m.valid) continue;
        auto on = [&](double x, double y) {
          const double t = m.Pos(x, y);
          return std::fabs(m.Dist(x, y)) <= 0.0005 && t >= -0.0005 && t <= m.len + 0.0005;
        };
        double x = 0, y = 0;
        if (!IntersectLines(laid[i].seg, laid[j].seg, x, y)) continue;
        Seg& l = laid[i].seg;
        if (on(lines[i].x1, lines[i].y1)) {
          l = MakeSeg(x, y, l.ex, l.ey);
        } else if (on(lines[i].x2, lines[i].y2)) {
          l = MakeSeg(l.bx, l.by, x, y);
        }
      }
    }
    // Planks.
    const double test = reach + 0.01;
    // A line that matches several rules gets a plank from each, but they all start from the
    // shifted line of the last matching rule, since Laid keeps one entry per line.
    for (const XMLItem& rule : rules) {
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const CFrameCoverLine& line = lines[i];
        if (!eligible(i) || !laid[i].picked || !MatchAnyOf(names[i].c_str(), rule.GetAttr("type")) ||
            !Admits(rule, line))
          continue;
        LineSymbols(line);
        Seg j = laid[i].seg;
        double b0 = 0, b1 = j.len;  // the laid line's begin and end positions along itself
        const double e = Expr(rule, "extend");
        // Positions may run past both ends. For a length of 1.2, extend 0.02 and extendfree 0.05
        // with just the start free, b0 is -0.07 and b1 is 1.22, so the plank is 1.29 long.
        b0 -= e, b1 += e;
        const double f = Expr(rule, "extendfree");
        if (f != 0) {
          if (Free(lines, laid, i, true, test)) b0 -= f;
          if (Free(lines, laid, i, false, test)) b1 += f;
        }
        // The end with the greater y counts as the top; a level line takes its end point. For a
        // line from y = 2 down to y = 0, extendtop therefore moves b0 and extendbot moves b1.
        const bool up = line.y2 - line.y1 >= 0;
        const bool onlyFree = Attr(rule, "extendt") == "0";
        auto lengthen = [&](double amount, bool atEnd) {
          if (amount == 0) return;
          const Pt p = atEnd ? Pt{line.x2, line.y2} : Pt{line.x1, line.y1};
          const Pt q = atEnd ? Pt{line.x1, line.y1} : Pt{line.x2, line.y2};
          // An end that runs on into an opening is not lengthened. With extendt="0" an end
          // touching another line is left alone as well.
          if (working_->EndRunsInside(q.x, q.y, p.x, p.y, test)) return;
          if (onlyFree && OnOtherLine(lines, i, p)) return;
          (atEnd ? b1 : b0) += atEnd ? amount : -amount;
        };
        lengthen(Expr(rule, "extendtop"), up);
        lengthen(Expr(rule, "extendbot"), !up);
        // A segment too short to be valid has no direction, so moving its ends along it would
        // merge them into one point.
        if (j.valid) {
          const Pt s = j.At(b0), t = j.At(b1);
          j = MakeSeg(s.x, s.y, t.x, t.y);
        }
        XMLItem material = rule.GetChildByPath("material");
        // The line's own material replaces the rule's outside jamb groups, and just where the rule
        // names one; a rule without a material makes no plank.
        if (!jamb_ && !material.IsEmpty() && !line.material.IsEmpty()) material = line.material;
        if (material.IsEmpty()) continue;
        if (pass == 2) {
          // With no outlines to check against, each board fits. Otherwise the line may also fit
          // when moved 0.03 to either side, so a board lying just off an outline's edge is still
          // accepted.
          bool fits = jambOutlines_.empty();
          for (double side : {0.0, 0.03, -0.03})
            if (!fits && InsideOutline(jambOutlines_, Shifted(j, side))) fits = true;
          if (!fits) continue;
          bool covered = false;
          for (const Seg& s : firstPass_) {
            if (std::fabs(j.Dist(s.bx, s.by)) > 0.0001 || std::fabs(j.Dist(s.ex, s.ey)) > 0.0001) continue;
            double a = j.Pos(s.bx, s.by), b = j.Pos(s.ex, s.ey);
            if (a > b) std::swap(a, b);
            // A board is covered when a first-pass line lies on the same line and overlaps it by
            // more than the tolerance. For a board from 0 to 1.0, one from 0.8 to 2.0 covers it,
            // but one from 1.0 to 2.0 merely touches its end and does not.
            if (a < j.len - 0.0001 && b > 0.0001) covered = true;
          }
          if (covered) continue;
        }
        eval_.jambDepth = line.jamb;
        eval_.wallDistance = face_.side.distance;
        // A combined line moves right by half its combineDist, after its ends have been settled.
        if (line.IsCombined()) j = Shifted(j, line.combineDist / 2);
        HostElementRecord opening{}, wall{};
        if (const GSErrCode err = kl::GetElemByGuid(0, line.source, opening); err != NoError)
          kl::ThrowAcadExceptionGuid(err, line.source, "RunCoverLineGroup: the opening");
        if (const GSErrCode err = kl::GetElemByGuid(0, opening.opening.owner, wall); err != NoError)
          kl::ThrowAcadExceptionGuid(err, opening.opening.owner, "RunCoverLineGroup: the wall");
        Int16 storey = 0;
        Int32 layer = 1;
        // Storey and layer are worked out from the wall that owns the line's source opening, so
        // both elements must be readable; otherwise the run stops with an exception.
        CoverPlankPlace(list_.Ctx(), list_.Types(), settings_, wall, storey, layer);
        std::string groupName = Attr(rule, "group");
        if (groupName.empty()) groupName = names[i];
        CFrameCoverPlank* made = list_.AddPlank(plane_, j.bx, j.by, j.ex, j.ey, &line, type_, material, groupName,
                                                storey, layer, eval_, &opening);
        // A refused plank is not entered in firstPass_, so it cannot block a jamb board in the
        // second pass.
        if (made == nullptr) continue;
        made->pass = pass == 2 ? 1 : 0;
        made->lineKind = names[i];
        if (pass == 1) firstPass_.push_back(j);
      }
    }
    // The plank ends are worked on once the whole pass is laid, when all its planks are in the
    // list.
    RunCoverPlankEnds(list_, reach);
  }

  CFrameCoverPlankList& list_;
  CFrameCoverLines& face_;
  XMLItem group_;
  XMLItem type_;
  const CFrameCoverToolSettings& settings_;
  // The plane is built from face_ in the constructor, so face_ has to stay declared before it.
  CPlanePoly plane_;
  CFrameCoverPlankEval eval_;
  const CFrameCoverLines::CGeo* working_ = nullptr;
  bool jamb_ = false;
  CklgeoPolyList jambOutlines_;
  // Filled by the first pass and read by the second, which is why both passes must run on the same
  // object.
  std::vector<Seg> firstPass_;
};

}  // namespace

void RunCoverLineGroup(CFrameCoverPlankList& list, const XMLItem& group, const XMLItem& type,
                       const CFrameCoverToolSettings& settings) {
  LineGroupRun(list, group, type, settings).Run();
}
