// Board colours, projection-copy settings, gaps between boards and joined boards
// (Boards/BoardAppearance.hpp, CFrameBoardPanel::AddGap).
#include "Boards/BoardAppearance.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Boards/BoardPanel.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/Tolerances.hpp"
#include "Core/XmlBase.hpp"
#include "KlLua/XmlToElem.hpp"
#include "KlgeoPoly/Line2D.hpp"
#include "KlgeoPoly/Poly.hpp"
#include "KlgeoSpace/PlanePoly.hpp"
#include "KlgeoSpace/Space3D.hpp"
#include "Plank/McBase.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankFrame.hpp"
#include "Plank/Relations.hpp"

namespace {

// Boards closer than this in their box keys count as level with each other.
constexpr double kOrderQuantum = 0.0001;
// A neighbour's box is searched this far around a board, and the shared stretch
// must be longer than this (so boards touching at a corner are no neighbours).
constexpr double kNeighbourGrow = 0.01;
// Only one of the two boxes is grown, so boards touching at a corner overlap by 0.01 both ways,
// just under this limit. Boards touching along an edge overlap by 0.01 across it but by the shared
// length along it, which passes.
constexpr double kNeighbourMinOverlap = 0.0101;
// Parameters are written only when they differ by this much.
constexpr double kParamTolerance = 0.00001;

// One board taking part in a pen run: its outline and box in the face plane, and the drawing
// copies that show its pen.
struct SPenEntry {
  CklgeoPoly outline;
  KlgeoBox box;
  CFrameBoardPanel* board = nullptr;
  std::vector<CFrameBoardPanel*> copies;
  // Stays -1 until this run gives the board a slot; a board that found none free keeps -1, and
  // later neighbours then look at its first copy instead.
  Int32 pen = -1;
  std::size_t position = 0;
};

struct SPenSlot {
  Int32 pen = 0;
  XMLItem node;
};

// Returns the fallback itself when the read fails, so whatever the call may have left in v does
// not matter.
double Num(CFrameBoardPanel& board, const char* name, double fallback = 0.0) {
  double v = fallback;
  if (!board.GetParams().GetNum(name, v)) return fallback;
  return v;
}

// A parameter that cannot be read is written regardless of the value; one already within the
// tolerance is left alone.
void SetIfDiffers(CFrameBoardPanel& board, const char* name, double value) {
  double old = 0;
  if (board.GetParams().GetNum(name, old) && std::fabs(old - value) < kParamTolerance) return;
  board.GetParams().SetNum(name, value);
}

// A colour component of a "pen": its attribute, else "colChar", else 0.
double Component(const XMLItem& pen, const char* name) {
  const char* text = pen.GetAttr(name);
  if (text == nullptr) text = pen.GetAttr("colChar");
  return text != nullptr ? std::strtod(text, nullptr) : 0.0;
}

// The quantised order key: equal within the quantum.
int CompareQuantised(double a, double b) {
  if (std::fabs(a - b) <= kOrderQuantum) return 0;
  return a < b ? -1 : 1;
}

// The board projection copies that element drawings hold of the board (relation 1002).
std::vector<CFrameBoardPanel*> DrawingCopies(const CFrameCmdContext& ctx, CFrameBoardPanel& board) {
  std::vector<CFrameBoardPanel*> out;
  for (const auto& entry : board.GetRelations().Relations()) {
    const CFrameRelation& r = entry.second;
    if (r.type != kRelDrawingCopy) continue;
    auto* copy = dynamic_cast<CFrameBoardPanel*>(ctx.Container().GetElemByGuid(r.guid, kElemKindBoard));
    if (copy != nullptr && copy != &board) out.push_back(copy);
  }
  return out;
}

// An element that already has the pen is not touched.
void TakePen(CFrameElemBase& element, Int16 pen) {
  if (element.Elem().object.pen != pen) TakeElemField(element, element.Elem().object.pen, pen);
}

}  // namespace

// --- pens -----------------------------------------------------------------------------------

Int32 NearestPen(const std::vector<CFramePenColor>& table, double red, double green, double blue) {
  // Brings a 0 to 1 component to the whole-number scale of the table: 0.5 becomes 100. A value
  // that is not finite counts as 0, and the clamp comes before the cast because converting a
  // double outside the integer's range is undefined.
  const auto scaled = [](double v) {
    const double s = v * 200.0;
    return std::isfinite(s) ? static_cast<long long>(std::clamp(s, -1e9, 1e9)) : 0LL;
  };
  const long long R = scaled(red), G = scaled(green), B = scaled(blue);
  const long long M = (R + G + B) / 3;
  Int32 best = 1;
  double bestSimilarity = 0;
  for (const CFramePenColor& e : table) {
    // The score adds the squared channel differences and the squared differences after each
    // colour's own mean is taken off, so a shift in hue costs more than an equal shift in
    // brightness. For grey 100,100,100 an entry 110,110,110 scores 0.01 * 300 = 3, similarity 97;
    // an entry 110,100,100 has mean 103 and scores 0.01 * (100 + 49 + 9 + 9) = 1.67.
    const long long m = (static_cast<long long>(e.red) + e.green + e.blue) / 3;
    const auto sq = [](long long v) { return static_cast<double>(v) * static_cast<double>(v); };
    const double score = 0.01 * (sq(G - e.green) + sq(R - e.red) + sq(B - e.blue) + sq((R - M) - (e.red - m)) +
                                 sq((G - M) - (e.green - m)) + sq((B - M) - (e.blue - m)));
    const double similarity = score <= 100.0 ? 100.0 - score : 0.0;
    // Strictly greater, so the earlier of two equally similar entries wins. An entry with a score
    // of 100 or more has similarity 0 and can't win; when that holds for the whole table, or the
    // table is empty, the answer stays pen 1.
    if (similarity > bestSimilarity) {
      bestSimilarity = similarity;
      best = e.pen;
    }
  }
  return best;
}

// Colours greedily: the boards are walked in order of their boxes, and each takes the first pen of
// the list that no earlier neighbour shows. The order of the "pen" nodes is therefore their
// priority. False is returned only for an empty board list; true does not mean that a board was
// coloured.
bool ApplyBoardPens(const CFrameCmdContext& ctx, const std::vector<CFrameBoardPanel*>& boards, const CPlanePoly& face,
                    const XMLItem& penList, const std::vector<CFramePenColor>& penTable) {
  if (boards.empty()) return false;
  std::vector<SPenEntry> entries;
  for (CFrameBoardPanel* board : boards) {
    // Profiled boards and kinds other than plain are left out entirely: they get no pen and block
    // none for their neighbours.
    if (board == nullptr || Num(*board, "iPanelProfDX") > 0.0005 || board->GetBoardKind() != kBoardKindPlain) continue;
    SPenEntry entry;
    if (!face.ProjectPolyFrom(board->PlanePoly(), &entry.outline, false, true)) continue;
    entry.outline.GetVertexBounds(entry.box);
    entry.board = board;
    entry.copies = DrawingCopies(ctx, *board);
    // Taken before the push, so it is the entry's index in input order and settles ties in the
    // sort.
    entry.position = entries.size();
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const SPenEntry& a, const SPenEntry& b) {
    if (const int c = CompareQuantised(a.box.xMin, b.box.xMin)) return c < 0;
    if (const int c = CompareQuantised(a.box.yMin, b.box.yMin)) return c < 0;
    return a.position < b.position;
  });

  std::vector<SPenSlot> slots;
  for (Int32 i = 0, n = penList.IsEmpty() ? 0 : penList.GetChildCount(); i < n; ++i) {
    const XMLItem pen = penList.GetChild(i);
    const char* name = pen.GetName();
    if (name == nullptr || std::strcmp(name, "pen") != 0) continue;
    const char* text = pen.GetTextCount() > 0 ? pen.GetText(0) : nullptr;
    SPenSlot slot;
    slot.node = pen;
    // A number in the node's text wins over its colour attributes; the table is searched only when
    // the text is missing or empty.
    if (text != nullptr && text[0] != '\0')
      slot.pen = static_cast<Int32>(std::strtol(text, nullptr, 10));
    else
      slot.pen = NearestPen(penTable, Component(pen, "rpen"), Component(pen, "gpen"), Component(pen, "bpen"));
    slots.push_back(slot);
  }

  std::vector<char> used(slots.size());
  for (std::size_t j = 0; j < entries.size(); ++j) {
    SPenEntry& entry = entries[j];
    const KlgeoBox grown{entry.box.xMin - kNeighbourGrow, entry.box.yMin - kNeighbourGrow,
                         entry.box.xMax + kNeighbourGrow, entry.box.yMax + kNeighbourGrow};
    std::fill(used.begin(), used.end(), 0);
    // Looking back is enough: a later neighbour will in turn find this board among its own
    // predecessors.
    for (std::size_t k = 0; k < j; ++k) {
      const KlgeoBox& other = entries[k].box;
      const double wide = std::min(grown.xMax, other.xMax) - std::max(grown.xMin, other.xMin);
      const double high = std::min(grown.yMax, other.yMax) - std::max(grown.yMin, other.yMin);
      // A negative overlap means the boxes are apart even after growing. Otherwise one direction
      // must reach the limit: boxes 0..1 and 1..2 in x, both 0..1 in y, give wide 0.01 and high 1
      // and count as neighbours.
      if (wide < 0 || high < 0 || (wide < kNeighbourMinOverlap && high < kNeighbourMinOverlap)) continue;
      Int32 pen = entries[k].pen;
      if (pen < 0) pen = entries[k].copies.empty() ? 0 : entries[k].copies.front()->Elem().object.pen;
      if (pen == 0) continue;
      // No early exit, because several slots may carry the same pen and all of them must be
      // blocked.
      for (std::size_t s = 0; s < slots.size(); ++s)
        if (slots[s].pen == pen) used[s] = 1;
    }
    const auto free = std::find(used.begin(), used.end(), 0);
    CFrameBoardPanel& board = *entry.board;
    // With every pen taken by neighbours, or no pens in the list, the board's own 3D colour is
    // switched off.
    if (free == used.end()) {
      SetIfDiffers(board, "iUseRgb3D", 0);
      continue;
    }
    const SPenSlot& slot = slots[static_cast<std::size_t>(free - used.begin())];
    entry.pen = slot.pen;
    // Num reads a missing parameter as 0, so a copy without iUseRgb3D keeps its pen, while one
    // without iFillFrom3D can take the new one.
    for (CFrameBoardPanel* copy : entry.copies)
      if (Num(*copy, "iUseRgb3D") > 0 && Num(*copy, "iFillFrom3D") == 0) TakePen(*copy, static_cast<Int16>(slot.pen));
    SetIfDiffers(board, "iUseRgb3D", 1);
    // The 3D colour comes from "r", "g" and "b", separate from the "rpen", "gpen" and "bpen" used
    // to look up the pen.
    SetIfDiffers(board, "iRed", slot.node.GetAttrDouble("r", 0));
    SetIfDiffers(board, "iGreen", slot.node.GetAttrDouble("g", 0));
    SetIfDiffers(board, "iBlue", slot.node.GetAttrDouble("b", 0));
  }
  return true;
}

// --- projection copies -----------------------------------------------------------------------

void ApplyNewBoardProjSettings(const CFrameServices& services, CFrameBoardPanel& copy, const XMLItem& root,
                               const XMLItem& typeNode, const XMLItem& otherTypeNode, int viewKind) {
  const bool insulation = copy.GetBoardKind() == kBoardKindInsulation;
  kl::CAcadXmlToElem converter;
  converter.Init(&copy.Elem(), &copy.GetParams());
  if (viewKind != kBoardViewSide && viewKind != kBoardViewTop) {
    const XMLItem node = CFrameXmlBase::GetTagSafe(services, root, "elem/settings/newelemboard");
    if (!node.IsEmpty()) converter.ParseChildren(node, false);
    return;
  }
  const std::string name = viewKind == kBoardViewSide
                               ? (insulation ? "neweleminsuprojside" : "newelemboardprojside")
                               : (insulation ? "neweleminsuprojtop" : "newelemboardprojtop");
  // Settings go from general to specific: the global node first, then the type's, then the other
  // type's, so the later ones have the last word.
  const XMLItem global = root.IsEmpty() ? XMLItem() : root.GetChildByPath(("elem/settings/" + name).c_str());
  if (!global.IsEmpty()) converter.ParseChildren(global, false);
  // Set between the global and the type settings: it overrules the global node, yet a type node
  // can still switch the ID on for a profiled board.
  if (Num(copy, "iPanelProfDX") > 0.0005) copy.GetParams().SetNum("iShowID2D", 0);
  const std::string own = "settings/" + name;
  // Without another type the first type's node is simply applied a second time.
  for (const XMLItem* type : {&typeNode, otherTypeNode.IsEmpty() ? &typeNode : &otherTypeNode}) {
    const XMLItem node = type->IsEmpty() ? XMLItem() : type->GetChildByPath(own.c_str());
    if (!node.IsEmpty()) converter.ParseChildren(node, false);
  }
  converter.Finish();
}

// --- gaps ---------------------------------------------------------------------------------------

namespace {

// Plane, edges and box are recorded before any board is cut, so each pair is compared in its
// original state and a board changed early does not hide its edge from later ones.
struct SGapBoard {
  CFrameBoardPanel* board = nullptr;
  CPlanePoly plane;
  std::vector<CLine2D> edges;
  API_Box3D box{};
  bool changed = false;
};

std::vector<CLine2D> StraightEdges(const CklgeoPoly& outline) {
  std::vector<Seg2D> segs;
  outline.GetEdgeSegments(segs, true, true, nullptr, nullptr, true);
  std::vector<CLine2D> out;
  for (const Seg2D& s : segs) {
    CLine2D line;
    if (line.Set(s.x1, s.y1, s.x2, s.y2)) out.push_back(line);
  }
  return out;
}

// Boxes that merely touch, or lie up to the margin apart on an axis, still count as overlapping.
bool BoxesOverlap(const API_Box3D& a, const API_Box3D& b, double margin) {
  return a.xMin <= b.xMax + margin && b.xMin <= a.xMax + margin && a.yMin <= b.yMax + margin &&
         b.yMin <= a.yMax + margin && a.zMin <= b.zMax + margin && b.zMin <= a.zMax + margin;
}

}  // namespace

// Each ordered pair of boards is visited, and A gives up a strip of half the gap along each edge
// stretch it shares with B. The other half comes off when the two swap roles: a gap of 0.004 takes
// 0.002 from each.
int CFrameBoardPanel::AddGap(const CFrameCmdContext& ctx, const std::vector<API_Guid>& guids, double gap) {
  std::vector<SGapBoard> boards;
  for (const API_Guid& guid : guids) {
    auto* board = dynamic_cast<CFrameBoardPanel*>(ctx.GetElem(guid, kElemKindBoard));
    if (board == nullptr) continue;
    // A board listed twice would otherwise meet itself as a neighbour and be cut along all its own
    // edges.
    if (std::any_of(boards.begin(), boards.end(), [&](const SGapBoard& b) { return b.board == board; })) continue;
    SGapBoard entry;
    entry.board = board;
    entry.plane = board->PlanePoly();
    entry.edges = StraightEdges(board->Outline());
    entry.box = CFramePlankBody(board).GetBoundBox();
    boards.push_back(std::move(entry));
  }
  for (std::size_t a = 0; a < boards.size(); ++a) {
    SGapBoard& A = boards[a];
    CklgeoPoly outline = A.board->Outline();
    for (std::size_t b = 0; b < boards.size(); ++b) {
      const SGapBoard& B = boards[b];
      if (a == b || !BoxesOverlap(A.box, B.box, 0.001 - 0.00001)) continue;
      if (ComparePlanes(A.plane.plane, B.plane.plane, 0.001) == 0) continue;
      for (const CLine2D& e : A.edges) {
        for (const CLine2D& f : B.edges) {
          // B's edge is brought into A's plane coordinates so that the collinearity test can be
          // made in 2D.
          double x1 = f.x1, y1 = f.y1, x2 = f.x2, y2 = f.y2;
          A.plane.MapPointFrom(B.plane, &x1, &y1, false);
          A.plane.MapPointFrom(B.plane, &x2, &y2, false);
          CLine2D mapped;
          if (!mapped.Set(x1, y1, x2, y2)) continue;
          // A copy, since the projection changes the line and e is needed whole for B's remaining
          // edges.
          CLine2D merged = e;
          if (!merged.ProjectCollinear(mapped, 0.00001)) continue;
          CklgeoPoly strip;
          if (!strip.SetLineStrip(merged, -gap / 2)) continue;
          CklgeoPolyResultList pieces;
          Int16 error = 0;
          CklgeoPoly::Difference(outline, strip, pieces, error, nullptr, true);
          // The result must be exactly one piece: a cut that splits the board or leaves nothing is
          // dropped and logged, and the outline keeps the strips already taken off.
          if (error == 0 && pieces.size() == 1) {
            outline = pieces[0];
            A.changed = true;
          } else {
            ctx.LogF(&A.board->Guid(), "Board %s: Adding gap would have split the board - operation skipped\n",
                     A.board->GetId().c_str());
          }
        }
      }
    }
    // Written once, after all neighbours have been cut from the working outline.
    if (A.changed) A.board->SetOutline(outline);
  }
  return static_cast<int>(std::count_if(boards.begin(), boards.end(), [](const SGapBoard& b) { return b.changed; }));
}

// --- joining ------------------------------------------------------------------------------------

bool JoinBoardMachinings(const CFrameCmdContext& ctx, CFrameBoardPanel& board, CFrameBoardPanel& other) {
  CFramePlankFrame own, theirs;
  board.GetBottomLine3D(own);
  other.GetBottomLine3D(theirs);
  // Both axes must point the same way within the tolerance; boards turned end for end give a
  // negative product and are refused too.
  if (own.X.Dot(theirs.X) < kCosOneDegree || own.Y.Dot(theirs.Y) < kCosOneDegree) {
    ctx.Log(&board.Guid(), "Boards have different orientation - cannot join machinings");
    return false;
  }
  CklgeoPoly mapped;
  if (!board.PlanePoly().ProjectPolyFrom(other.PlanePoly(), &mapped, false, true)) return false;
  CklgeoPolyResultList united;
  Int16 error = 0;
  CklgeoPoly::Union(board.Outline(), mapped, united, error, nullptr, true);
  // Boards that don't meet unite into two pieces and are refused. Up to here nothing has been
  // changed, so each false return leaves both boards as they were.
  if (error != 0 || united.size() != 1) return false;
  // Other's machining coordinates start at its origin: taken into board's, they shift by it.
  double x = 0, y = 0;
  // If other's origin lies 1.2 along board's x axis, x is 1.2 and a machining at 0.3 on other ends
  // up at 1.5 on board.
  board.PlanePoly().InPlaneCoords(other.PlanePoly().Origin(), &x, &y);
  const CklgeoPoly joined = united[0];
  // Added before the new outline is normalised, which carries every machining along.
  CFrameMcList& from = other.GetMcList();
  CFrameMcList& to = board.GetMcList();
  // Clones are added first and the originals removed afterwards, so the list being read does not
  // change during the loop.
  for (std::size_t i = 0; i < from.Count(); ++i) {
    std::unique_ptr<CFrameMcBase> mc = from.At(i).Clone();
    mc->Move(x, y, false);
    to.Add(std::move(mc), kMcStateRead);
  }
  // Removing from the back keeps the remaining indices valid, and testing i before subtracting
  // keeps the unsigned counter from wrapping on an empty list.
  for (std::size_t i = from.Count(); i > 0; --i) from.RemoveAt(i - 1, false);
  // Only board gets the united outline; other loses its machinings but keeps its own outline, and
  // what becomes of it is left to the caller.
  board.SetOutline(joined);
  return true;
}
