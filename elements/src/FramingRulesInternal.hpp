// The run of one layer's framing rules over one outline polygon at a time: the
// polygon's edge lists and forced areas, and the rules' plank makers. Internal to
// the framing rules' sources.
#pragma once
#include <string>
#include <vector>

#include "Elements/ElemOpenings.hpp"
#include "Elements/FramingRules.hpp"
#include "KlgeoPoly/Seg2D.hpp"
#include "Plank/PlankFrame.hpp"

class CFrameCmdContext;
class CFrameElemGeo;

namespace framing {

// Edge planks: an edge runs along the axis when its unit direction differs from it
// (or its opposite) by less than this, summed over x and y.
constexpr double kEdgeAxisDirSum = 0.001;
// Forced planks: the same test, tighter.
constexpr double kForceAxisDirSum = 2e-5;
// Directions of lines shorter than this count as none.
constexpr double kNoDirectionLength = 0.00001;
// Two outline vertices whose cross coordinates differ by less than this share
// one axis line.
constexpr double kUsedCoordTolerance = 1e-4;
// Clipping lines to outlines: boundary included, within this.
constexpr double kClipTolerance = 0.0001;
// Edges shorter than this are no edges for forced planks.
constexpr double kMinForceEdge = 1e-4;
// An edge is horizontal for forced planks within this rise, for opening edges
// within the smaller one.
constexpr double kForceHorizontal = 0.001;
constexpr double kOpeningEdgeHorizontal = 5e-4;
// A door or window covers an outline edge when the edge is shorter than the
// opening's overlap plus this.
constexpr double kOpeningCoverSlack = 0.05;
// Pieces of an edge-plank line outside the forced areas shorter than this are
// dropped.
constexpr double kMinLinePiece = 0.001;
// Opening edges whose x direction is within this of 0 take neither the material
// below nor the one above an opening.
constexpr double kOpeningMaterialDir = 0.001;
// The gable split: spacings up to this split nothing; a line reaches the far end
// of the outline within this.
constexpr double kMinGableSpacing = 0.001;
constexpr double kFarEndSlack = 0.001;
// The material side of an edge is probed this far from its middle.
constexpr double kSideProbe = 1e-3;
// Areas below this are touching, not overlapping.
constexpr double kMinOverlapArea = 1e-8;

// Edge kinds of window and door sides (Elements/ElemOpenings.hpp).
inline bool IsOpeningSideKind(Int32 kind) { return kind >= 10 && kind <= 25; }

struct SPolygonRun {
  CklgeoPoly polygon;  // with holes
  CklgeoPoly outline;  // the outer contour alone, closed
  SEdgeList outer;
  SEdgeHoleLists holes;
  std::vector<SEdgeOpening> edgeOpenings;  // the outer edges with their kinds
  CklgeoPolyList forced;
  bool cornersApplied = false;
};

class CFramingRun {
 public:
  CFramingRun(SFramingRunContext& context, const XMLItem& layerNode);

  // All rules over all outline polygons.
  void Run();

  // --- the rules (FramingRules*.cpp) ---
  void ApplyPlanksRule(const XMLItem& rule);
  void CreateEdgePlanks(SEdgeList& edges, const CklgeoPoly* extension, double ax, double ay, int side,
                        const XMLItem& rule, const std::string& suffix, bool outlineFlag, const CklgeoPoly* clip,
                        bool sideExtend, int mode, std::vector<CFrameElemPlanks::CPlank*>* made = nullptr);
  void CreateForcedPlanks(double ax, double ay, const XMLItem& force, const XMLItem& rule, CklgeoPolyList& forced);
  void CreateFreeEdgePlanks(SEdgeList& edges, int side, const XMLItem& rule, const std::string& suffix,
                            bool outlineFlag);
  void RunCreateScript(const XMLItem& node);
  void RunOperations(const XMLItem& node);
  void CreateInsulation(const XMLItem& node);
  // Members of the rule's target groups longer than their stock cut into pieces,
  // the joints on the members of its "over" groups (FramingRulesSplice.cpp).
  void SplicePlanks(const XMLItem& rule);
  // stops: the polygon's forced areas and the footprints of the planks across
  // the rule's axis beside its openings; no spaced plank runs inside them.
  void RunSpacing(const XMLItem& rule, double ax, double ay, const std::vector<CklgeoPoly>& stops);
  // Spaced planks of the rule over the area along the axis line.
  void FillSpaced(const CklgeoPoly& area, const Seg2D& axis, double spacing, const XMLItem& rule,
                  const std::string& suffix, const std::vector<CklgeoPoly>* forced, bool referencedStuds);
  void FillStacked(const CklgeoPoly& area, const Seg2D& axis, double spacing, double offset, const XMLItem& rule,
                   const std::string& suffix, const std::vector<CklgeoPoly>* forced);
  void CopyReferenced(CFrameElem& referenced, const XMLItem& rule, const Seg2D& axis);
  // Corners of planks along free edges: two made here joined; one made here cut by
  // a side face of an existing neighbour at the corner (cx, cy).
  void JoinAtCorner(CFrameElemPlanks::CPlank& a, CFrameElemPlanks::CPlank& b);
  void CutAtNeighbour(CFrameElemPlanks::CPlank& plank, const CFrameElemPlanks::CPlank& neighbour, double cx, double cy);

  // An expression of the rule, with the material's symbols when given and the
  // element's option symbols; a result that is not finite throws naming the rule.
  double Eval(const char* expression, const XMLItem* material, const char* what);
  // The rule's plank of a material along a line; group = the rule's "group" + suffix.
  CFrameElemPlanks::CPlank* MakePlank(const Seg2D& line, const XMLItem& material, const XMLItem& rule,
                                      const std::string& suffix, int side, const CklgeoPoly* clip, int flags,
                                      const std::vector<CklgeoPoly>* avoid = nullptr);
  // The side of the edge the polygon's material lies on, as the plank maker takes
  // a side: 1 on its left, -1 on its right; the fallback when neither is.
  int MaterialSide(const Seg2D& edge, int fallback) const;
  // The pieces of a line outside the polygon's forced areas.
  std::vector<Seg2D> OutsideForced(const Seg2D& line) const;

  std::string LayerName();
  SFramingRunContext& context;
  CFrameElem& layer;
  CFrameLayerPlanks& maker;
  IFramingRuleHooks& hooks;
  XMLItem layerNode;
  SPolygonRun* run = nullptr;  // the polygon being processed

 private:
  void RemoveShortAndDeleted();
  std::vector<IFramePlankHandler*> before_;  // planks listed before the run, sorted by address for lookup
};

// A member a splice may be centred on: its position along the spliced member from
// the member's start and how much a carpenter wants a joint there (kSupport*, the
// lowest wanted most).
struct SSpliceSupport {
  double at = 0;
  int rank = 0;
};
// A full stud at least two studs from any stud stopping short of the other plate,
// or a bearing under a level member.
constexpr int kSupportClear = 0;
// A full stud beside the jacks and cripples of an opening (the king): the sheets'
// edges are kept off it anyway, too near the opening's side to take a fixing.
constexpr int kSupportKing = 1;
// The full stud next to a king: where the sheets beside an opening end.
constexpr int kSupportBesideKing = 2;
// Anywhere between the studs of a cap plate clear of an opening: the plate under
// it carries the butt.
constexpr int kSupportFree = 3;
// A stud stopping at a header or a sill (jack, cripple): the joint over an
// opening's framing, nailed into the end grain of a short stud.
constexpr int kSupportShort = 4;
// Anywhere over an opening's head of a cap plate, where the plate under it spans
// the opening on its header.
constexpr int kSupportOverOpening = 5;

// A stretch of the member, from its start, where a joint may lie anywhere, wanted
// as much as a support of the rank.
struct SSpliceSpan {
  double from = 0, to = 0;
  int rank = 0;
};

// The joints of a member `length` long cut from stock `stock` long, measured from
// its start. The fewest joints come first: the number the farthest choice takes
// (each piece as long as the stock allows, ending on the farthest support or
// point of a span that leaves no piece shorter than minPiece, else at the stock's
// length). Within that number each joint goes on the support (or the farthest
// point of a span) of the lowest rank in reach, the farthest of those. None for a
// member within its stock.
std::vector<double> SpliceJoints(double length, double stock, double minPiece, std::vector<SSpliceSupport> supports,
                                 const std::vector<SSpliceSpan>& spans = {});

// Where a line of the layer plane from (ox1, oy1) to (ox2, oy2), square to the
// member's line, crosses it or ends against its side (within half, the member's
// half width): true with the position along the member from its start, when that
// lies inside the member.
bool CrossingAlong(const CFrameElemPlanks::CPlank& member, double half, double ox1, double oy1, double ox2,
                   double oy2, double& at);

// A timber member as the splice rule's search for bearings sees it
// (FramingRulesBearing.cpp), in model coordinates: the corners of its frame box,
// its lowest and highest point and its centre line at mid height.
struct SBearingMember {
  FrameVec corners[8];
  double bottom = 0, top = 0;
  FrameVec start, end;
};
SBearingMember BearingMemberOf(const CFramePlankFrame& frame);
// The live timber planks of the project saved before the command, other than the
// planks of the maker's list and of the element's layers (element may be null).
std::vector<SBearingMember> BearingCandidates(const CFrameCmdContext& ctx, CFrameLayerPlanks& maker,
                                              CFrameElemParent* element);
// Where the bearing carries the level member (its underside at `underside`, model
// z; geo the layer's element-coordinate geometry; half its half width) with a
// butt joint: the position along the member from its start of the bearing's centre
// line, when the bearing's top lies at the underside, it runs across the member
// and each butted end keeps kMinEndBearing of it; else a negative number.
double BearingJointAt(const CFrameElemGeo& geo, const CFrameElemPlanks::CPlank& member, double half,
                      double underside, const SBearingMember& bearing);
// A bearing's top counts as a member's underside within this.
constexpr double kBearingTouch = 0.005;
// Each end of a joint butted over a bearing rests on at least this much of it: a
// joist end shorter on its seat crushes the seat's edge and takes no skew nail.
constexpr double kMinEndBearing = 0.04;

// Insulation pieces smaller than this (m2) are slivers between members that meet.
constexpr double kMinCavityArea = 1e-6;

// The cavities a layer's insulation fills: `outline` (the polygon's outer contour,
// its sides offset) within `polygon` (so out of its openings), less the members'
// footprints; each piece an outer contour with any holes, left to right and bottom
// to top by their boxes. Slivers below kMinCavityArea are dropped; none when the
// outline lies outside the polygon.
std::vector<CklgeoPoly> InsulationCavities(const CklgeoPoly& outline, const CklgeoPoly& polygon,
                                           const std::vector<CklgeoPoly>& members);

// The clip of an infinite line through (x, y) along (dx, dy) by the polygon, its
// pieces from the line's start in the line's direction.
std::vector<Seg2D> ClipInfiniteLine(const CklgeoPoly& poly, double x, double y, double dx, double dy);

}  // namespace framing
