// Learning a fascia type from beams modelled by hand next to a roof.
#include <cmath>
#include <cstring>

#include "ACAPI/HostCalls.hpp"
#include "Cladding/FasciaTypes.hpp"
#include "Core/Services.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/Attributes.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "FasciaStory.hpp"
#include "KlHost/StoryInfo.hpp"
#include "KlUi/Messages.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "KlgeoPoly/Angles.hpp"

namespace {

// Turns beams drawn by hand beside a roof into a new eaves definition in a fascia's XML. The
// undoable command opens an operation environment, the selection step fetches one roof and its
// beams, and for each beam the learning step picks the roof edge it runs along and expresses its
// ends in that edge's own frame. The beam's attributes go into the same record, which is written
// under a fresh eaves node. That node joins the fascia after the loop over the beams, so an
// exception on the way leaves the fascia unchanged.
double Dist(const SFasciaPoint& a, const SFasciaPoint& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

bool LearnFasciaBeam(const CFramePolyRoofConverter& planes, const API_Guid& roof, const HostElementRecord& beam,
                     const HostElementMemo& memo, SFasciaBeam& out) {
  const HostBeamPart& b = beam.beam;
  const double zStart = fascia::StoryLevelX(beam.header.floorInd) + b.level;
  const double planLen = std::hypot(b.endC.x - b.begC.x, b.endC.y - b.begC.y);
  // The slant rises over the plan length, not the true length: a 4 m plan length at 45 degrees
  // from zStart 3 ends at 7.
  const double zEnd = zStart + (b.isSlanted != 0 ? planLen * std::tan(b.slantAngle) : 0.0);
  // A beam without plan length gets a zero direction instead of a division by zero; its c below is
  // then 0 for whichever edge it is compared with.
  const double ux = planLen >= 1e-5 ? (b.endC.x - b.begC.x) / planLen : 0.0;
  const double uy = planLen >= 1e-5 ? (b.endC.y - b.begC.y) / planLen : 0.0;
  const SFasciaPoint start{b.begC.x, b.begC.y, zStart}, end{b.endC.x, b.endC.y, zEnd};

  const SRoofPart* bestPart = nullptr;
  const SRoofEdge* bestEdge = nullptr;
  double best = 1e100, bestCos = 0;
  bool begAtBeg = true, endAtBeg = true, top = false, ninety = false;
  for (const SRoofPart& part : planes.Parts()) {
    // planes may hold parts of other roofs; an edge of those must not win even when it lies
    // nearer.
    if (std::memcmp(&part.element.header.guid, &roof, sizeof roof) != 0) continue;
    for (const SRoofEdge& edge : part.edges) {
      const double ex = edge.end.x - edge.beg.x, ey = edge.end.y - edge.beg.y, el = std::hypot(ex, ey);
      if (el < 1e-9) continue;  // a vertical edge has no plan direction
      const double c = (ex * ux + ey * uy) / el;
      // The absolute value lets a beam drawn against the edge direction match too; the sign
      // survives in bestCos.
      if (std::fabs(c) < kCosOneDegree) continue;
      // Each beam end picks its nearer edge end independently, so both ends of a short beam can
      // anchor to the same one.
      const bool sAtBeg = Dist(start, edge.beg) <= Dist(start, edge.end);
      const bool eAtBeg = Dist(end, edge.beg) <= Dist(end, edge.end);
      const SFasciaPoint& anchor = sAtBeg ? edge.beg : edge.end;
      const SFasciaPoint topPt{anchor.x, anchor.y, anchor.z + part.vertThickness};
      const SFasciaPoint n90{anchor.x + part.normalThickness.x, anchor.y + part.normalThickness.y,
                             anchor.z + part.normalThickness.z};
      const double dA = Dist(start, anchor), dT = Dist(start, topPt), d9 = Dist(start, n90);
      double d = dA;
      bool t = false, n = false;
      // The upper points replace the anchor when strictly nearer, and on a tie between them the
      // vertical one wins. With dA 0.25, dT 0.05 and d9 0.10 the result is top with d = 0.05.
      if (dT < dA || d9 < dA) {
        if (dT <= d9)
          t = true, d = dT;
        else
          n = true, d = d9;
      }
      // The beam's start alone decides the distance, and the strict comparison keeps the first of
      // equally near edges.
      if (d < best) {
        best = d, bestPart = &part, bestEdge = &edge, bestCos = c;
        begAtBeg = sAtBeg, endAtBeg = eAtBeg, top = t, ninety = n;
      }
    }
  }
  if (bestEdge == nullptr) return false;
  if (memo.beamSegments == nullptr || b.nSegments < 1)
    kl::ThrowAcadExceptionGuid(APIERR_GENERAL, beam.header.guid, "Beam does not have segments?");
  // The section is read from the first segment; later segments of the beam do not enter the
  // record.
  const HostSegmentRecord& seg = memo.beamSegments[0];

  char name[256] = {0};
  // A failed profile lookup leaves out.name as it was, while a failed layer lookup below empties
  // layerName.
  if (kl::GetAttrName(HostAttrType::Profile, seg.seg.profileAttr, name, sizeof name) == NoError) out.name = name;
  char layer[256] = {0};
  out.layerName = kl::GetAttrName(HostAttrType::Layer, beam.header.layer, layer, sizeof layer) == NoError ? layer : "";
  out.roofClass = bestPart->element.roof.roofClass;
  out.roofEdgeCount = bestPart->edgeCount;
  out.edge = *bestEdge;
  out.roofSideType = bestPart->element.roof.risesRight;
  out.closerToTop = top ? 1 : 0;
  out.closerTo90 = ninety ? 1 : 0;
  out.begAnchoredToEdgeBeg = begAtBeg ? 1 : 0;
  out.endAnchoredToEdgeBeg = endAtBeg ? 1 : 0;
  out.cosAngle = bestCos;
  out.height = seg.seg.height;
  out.width = seg.seg.width;
  out.roofEdgeTop = bestPart->vertThickness;
  out.vecTo90 = bestPart->normalThickness;
  out.profileAngle = b.profileAngle;
  out.slantAngle = b.isSlanted != 0 ? b.slantAngle : 0.0;
  out.holeContourOn = b.isHoleContourOn;
  out.autoOnStoryVisibility = b.isAutoOnStoryVisibility;
  out.holeHeight = b.holeHeight;
  out.holeLevel = b.holeLevel;
  out.holeWidth = b.holeWidth;
  out.viewDepthLimitation = b.viewDepthLimitation;
  out.pen = b.pen;
  out.refPen = b.refPen;
  out.ltypeInd = b.ltypeInd;
  out.sectLtype = b.sectLtype;
  out.sectPen = b.sectPen;
  out.holeType = b.holeKind;
  out.displayOption = b.displayOption;
  out.homeStoryDifference = b.homeStoryDifference;
  out.cutFillBgPen = b.cutFillBgPen;
  out.cutFillPen = b.cutFillPen;
  out.overrideCutFillBgPen = b.overrideCutFillBgPen;
  out.overrideCutFillPen = b.overrideCutFillPen;
  out.showAllAbove = b.showAllAbove;
  out.showAllBelow = b.showAllBelow;
  out.showOnHome = b.showOnHome;
  out.showRelAbove = b.showRelAbove;
  out.showRelHome = b.showRelHome;
  out.isFlipped = b.isFlipped;
  out.newCreationMode = 0;
  // The order of both arrays must follow the pairs in sideMat: material at 2k, override flag in
  // the first byte of 2k + 1. For k = 2, element 4 goes to rightMat and element 5 to
  // rightMatOverridden.
  Int32* mats[5] = {&out.botMat, &out.leftMat, &out.rightMat, &out.topMat, &out.sideMat};
  UInt8* over[5] = {&out.botMatOverridden, &out.leftMatOverridden, &out.rightMatOverridden, &out.topMatOverridden,
                    &out.sideMatOverridden};
  for (int k = 0; k < 5; ++k) {
    *mats[k] = seg.seg.sideMat[2 * k];
    std::memcpy(over[k], &seg.seg.sideMat[2 * k + 1], 1);
  }
  out.modelElemStructure = seg.seg.structureKind;
  out.buildingMaterial = seg.seg.buildingMaterial;
  out.profileAttr = seg.seg.profileAttr;
  out.profileType = seg.seg.sectionKind;
  out.roofAngle = bestPart->slope;

  // The edge frames: origin at the anchoring end, x towards the other end, y to its left.
  const SRoofEdge& e = *bestEdge;
  // el cannot be zero here, since the search skipped edges shorter than 1e-9 in plan.
  const double el = std::hypot(e.end.x - e.beg.x, e.end.y - e.beg.y);
  const double dx = (e.end.x - e.beg.x) / el, dy = (e.end.y - e.beg.y) / el;
  // Anchoring at the far end turns the frame by 180 degrees, so y changes sign for the same side.
  // On an edge from (0,0) to (10,0), the point (2,-0.3) gives (2,-0.3) from the beginning, and
  // (9,-0.3) gives (1,0.3) from the end.
  const auto frame = [&](bool atBeg, const SFasciaPoint& p, double& x, double& y) {
    const SFasciaPoint& o = atBeg ? e.beg : e.end;
    const double xx = atBeg ? dx : -dx, xy = atBeg ? dy : -dy;
    x = (p.x - o.x) * xx + (p.y - o.y) * xy;
    y = (p.x - o.x) * -xy + (p.y - o.y) * xx;
  };
  frame(begAtBeg, start, out.begX, out.begY);
  frame(endAtBeg, end, out.endX, out.endY);
  out.begZ = zStart - (begAtBeg ? e.beg.z : e.end.z);
  out.endZ = zEnd - e.beg.z;
  return true;
}

bool LearnFasciaFromSelection(const CFrameCmdContext& ctx, XMLItem& fascia) {
  kl::CElemListHolder roofs, beams;
  GSErrCode err = roofs.FillFromSelection(HostElemType::Roof, false, true, true, true);
  if (err == APIERR_NOSEL) return false;
  if (err != NoError) kl::ThrowAcadException(err, "Learning fascias: the selection");
  // Having no beams selected is not an error here: the count check below then tells the user what
  // to select.
  err = beams.FillFromSelection(HostElemType::Beam, false, true, true, true);
  if (err != NoError && err != APIERR_NOSEL) kl::ThrowAcadException(err, "Learning fascias: the selection");
  if (roofs.Count() != 1 || beams.Count() < 1) {
    kl::InfoBox("%s", "Select at least one beam and only one roof.");
    return false;
  }
  HostElementRecord roof{};
  roofs.GetElemX(0, roof);
  XMLParseStatus status;
  XMLItem doc = XMLItem::Parse("<eaves><beamprof></beamprof></eaves>", nullptr, &status);
  // The parser may hand back a nameless document node around the root; the records need the eaves
  // node itself.
  XMLItem eaves = doc.GetName() == nullptr ? doc.GetChildByName("eaves") : doc;
  CFramePolyRoofConverter planes;
  if (!planes.Collect()) return false;
  for (std::size_t i = 0; i < beams.Count(); ++i) {
    HostElementRecord beam{};
    beams.GetElemX(i, beam);
    HostElementMemo memo{};
    err = HostElementGetMemo(&beam.header.guid, &memo, HostMemoMask::BeamSegments);
    if (err != NoError) {
      kl::DisposeElemMemo(memo);
      kl::ThrowAcadExceptionGuid(err, beam.header.guid, "Learning fascias: a beam");
    }
    SFasciaBeam record;
    bool learned = false;
    // LearnFasciaBeam throws for a beam without segments, and the memo has to be released before
    // the exception travels on.
    try {
      learned = LearnFasciaBeam(planes, roof.header.guid, beam, memo, record);
    } catch (...) {
      kl::DisposeElemMemo(memo);
      throw;
    }
    kl::DisposeElemMemo(memo);
    // A beam that runs along no edge of the roof is left out without stopping the others.
    if (learned) WriteFasciaBeam(eaves, record);
  }
  // The newest definition first: it is the one used.
  const XMLItem first = fascia.GetChildByName("eaves");
  // Stays -1 when the fascia has no eaves yet; otherwise it becomes the order position of the
  // first one, so the new node goes in before it.
  Int32 position = -1;
  if (!first.IsEmpty()) {
    for (Int32 i = 0; i < fascia.GetChildCount(); ++i)
      if (fascia.GetChild(i) == first) position = fascia.GetChildOrderPos(i);
  }
  fascia.AddChildNode(eaves, position);
  (void)ctx;
  return true;
}

bool RunLearnFromSelection(const CFrameServices& services, CFrameFasciaList&, CFascia& fascia) {
  bool learned = false;
  CFrameOpEnv env(services);
  // The outcome travels through learned, because the callback also returns NoError when the
  // selection was unsuitable and nothing was learned.
  const GSErrCode err = ACAPI_CallUndoableCommand("Learn from sel", [&]() -> GSErrCode {
    try {
      env.Begin(true);
      learned = LearnFasciaFromSelection(env.Context(), fascia.node);
      env.Close();
    } catch (const kl::CAcadException& e) {
      services.AlertException(e);
      // Close can throw after learned was already set, so it is reset here.
      learned = false;
      return APIERR_CANCEL;
    }
    return NoError;
  });
  (void)err;
  return learned;
}
